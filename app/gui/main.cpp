// Tolbrek Ferrask: the window that locks PDF files.
#include <QApplication>

#include "Main.h"

int main(int argc, char* argv[]) {
    ferrask::PrepareProcessForLockJobs();
    QApplication application(argc, argv);
    TfrmMain frmMain(TfrmMainSeams::Defaults());
    frmMain.show();
    return application.exec();
}
