// Tolbrek Ferrask: the window that locks PDF files. "ferrask FILE" opens with
// FILE in the input field, as the desktop's "Open with" does.
#include <QApplication>
#include <QFileInfo>
#include <QIcon>

#include "Main.h"
#include "Translations.h"

namespace {

// The name of the desktop entry and of the icon in the icon theme.
const char* const ApplicationId = "example.tolbrek.Ferrask";

// The installed theme icon, else the sizes built into the program.
QIcon ApplicationIcon() {
    QIcon builtIn;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        builtIn.addFile(QString(":/icons/%1-%2.png").arg(ApplicationId).arg(size), QSize(size, size));
    return QIcon::fromTheme(ApplicationId, builtIn);
}

}  // namespace

int main(int argc, char* argv[]) {
    ferrask::PrepareProcessForLockJobs();
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(ApplicationId);
    QApplication::setWindowIcon(ApplicationIcon());
    InstallTranslations(LanguageOfEnvironment());
    TfrmMain frmMain(TfrmMainSeams::Defaults());
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) frmMain.OpenFile(QFileInfo(arguments[1]).absoluteFilePath());
    frmMain.show();
    return application.exec();
}
