// Tolbrek Ferrask: the window that locks PDF files.
#include <QApplication>

#include "LockJob.h"
#include "Main.h"

int main(int argc, char* argv[]) {
    ferrask::PrepareProcessForLockJobs();
    QApplication application(argc, argv);
    TfrmMainSeams seams = TfrmMainSeams::Defaults();
    seams.LockFile = ferrask::LockFile;
    TfrmMain frmMain(std::move(seams));
    frmMain.show();
    return application.exec();
}
