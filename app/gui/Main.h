// The program's one window: pick a PDF file and an output folder, press one
// button, and the lock job writes the locked file.
#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <string>

#include "LockJob.h"
#include "SkinManager.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QFrame;
class TFrameBar;

enum class TMessageKind { mkWarning, mkInformation, mkError };

// Everything the window reaches outside itself, replaceable by tests.
struct TfrmMainSeams {
    // The lock job: input file and output folder as typed.
    std::function<ferrask::TLockResult(const std::string&, const std::string&)> LockFile;
    // A modal box with one OK button.
    std::function<void(TMessageKind, const QString&)> ShowMessage;
    // The application's display of an error that no handler caught.
    std::function<void(const QString&)> ShowApplicationError;
    // Where the *.qss skins are and which Qt styles count as skins.
    QString SkinsFolder;
    QStringList StyleNames;

    // The program's own: the real lock job, message boxes, the skins folder
    // beside the executable (else the installed one) and Qt's styles.
    static TfrmMainSeams Defaults();
};

class TfrmMain : public QWidget {
    Q_OBJECT
public:
    enum TNotebookPage { pgCompress = 0, pgOptionsAll = 1, pgInfo = 2 };

    // Builds the window and runs its start-up (FormCreate).
    explicit TfrmMain(TfrmMainSeams seams, QWidget* parent = nullptr);

    void ShowNotebookPage(int index);
    TSkinManager& SkinManager() { return sknmngrMain; }

private:
    void CreateControls();
    QWidget* CreateCompressPage();
    QWidget* CreateOptionsPage();
    QWidget* CreateInfoPage();

    // Handlers.
    void FormCreate();
    void btnRunClick();
    void CompressFileInChange();
    void DirFileOutChange();
    void sFrameBarMainItems0Click();
    void sFrameBarMainItems1Click();
    void sFrameBarMainItems2Click();
    QWidget* sFrameBarMainItems0CreateFrame(QWidget* host);
    QWidget* sfrmbr1Items0CreateFrame(QWidget* host);
    void FillSkinList();
    void SkinsListBoxClick();
    void sknmngrMainBeforeChange();

    // Runs a handler called by Qt; what it raises goes to the application's
    // error display, since exceptions must not cross Qt's event dispatch.
    void RunHandler(void (TfrmMain::*handler)());
    // The handler as a slot for Qt's signals, run through RunHandler.
    std::function<void()> Guarded(void (TfrmMain::*handler)());
    // Sets a field's text by program and, when it changed, runs its handler
    // as typing would.
    void SetFieldText(QLineEdit* field, const QString& text, void (TfrmMain::*changeHandler)());
    void BrowseInputFile();
    void BrowseOutputFolder();

    TfrmMainSeams seams_;
    TSkinManager sknmngrMain;
    QFrame* spnlFrame = nullptr;
    TFrameBar* sFrameBarMain = nullptr;
    QFrame* spnlNotebook = nullptr;
    QStackedWidget* sNoteMain = nullptr;
    QLabel* lbl1 = nullptr;
    QLineEdit* CompressFileIn = nullptr;
    QLabel* lbl2 = nullptr;
    QLineEdit* DirFileOut = nullptr;
    QPushButton* btnRun = nullptr;
    QListWidget* SkinsListBox = nullptr;
    QLabel* lbl3 = nullptr;
    QLabel* lWeb1 = nullptr;
    QLabel* lWeb2 = nullptr;
};
