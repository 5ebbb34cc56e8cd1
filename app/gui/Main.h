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
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QFrame;
class TFrameBar;
class TLockRunner;

enum class TMessageKind { mkWarning, mkInformation, mkError };

// Everything the window reaches outside itself, replaceable by tests.
struct TfrmMainSeams {
    // The lock job: input file and output folder as typed, and its progress
    // callback. It runs on a thread of its own.
    std::function<ferrask::TLockResult(const std::string&, const std::string&, const ferrask::TLockOptions&)>
        LockFile;
    // A modal box with one OK button; details, when not empty, go to the
    // box's details section.
    std::function<void(TMessageKind, const QString& text, const QString& details)> ShowMessage;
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
    ~TfrmMain() override;

    void ShowNotebookPage(int index);
    TSkinManager& SkinManager() { return sknmngrMain; }

    // Puts a file into the input field, as picking it would (a file given on
    // the command line, "Open with" of the desktop).
    void OpenFile(const QString& fileName);

    // Whether a lock job is running.
    bool Locking() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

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
    // Writes one setting. A refused write is shown once per run, then only
    // skipped: the window stays usable without its settings file.
    void StoreSetting(const char* key, const QString& value);
    void SelectActiveSkin();
    // The lock job's start and end as the window shows them.
    void SetLocking(bool locking);
    void LockProgress(int percent);
    void LockFinished(const ferrask::TLockResult& result);

    TfrmMainSeams seams_;
    TSkinManager sknmngrMain;
    TLockRunner* lockRunner_ = nullptr;
    // The input file of the running job, for its result box.
    QString lockedFile_;
    bool settingsErrorShown_ = false;
    bool closing_ = false;
    QFrame* spnlFrame = nullptr;
    TFrameBar* sFrameBarMain = nullptr;
    QFrame* spnlNotebook = nullptr;
    QStackedWidget* sNoteMain = nullptr;
    QLabel* lbl1 = nullptr;
    QLineEdit* CompressFileIn = nullptr;
    QLabel* lbl2 = nullptr;
    QLineEdit* DirFileOut = nullptr;
    QPushButton* btnRun = nullptr;
    QProgressBar* pbLock = nullptr;
    // What a running job disables: the fields, their browse buttons, btnRun.
    QList<QWidget*> lockInputs_;
    QListWidget* SkinsListBox = nullptr;
    QLabel* lbl3 = nullptr;
    QLabel* lWeb1 = nullptr;
    QLabel* lWeb2 = nullptr;
};
