/*
 * Builds and runs the main window. A frame bar on the left switches a stacked notebook between the
 * lock page, the skin list and the info page. Each change to the lock page's two fields is written
 * to the settings file; the output folder gets a trailing slash, and an empty output field is
 * filled from the input file's folder. Run passes both paths to a TLockRunner on another thread
 * while the inputs are disabled and a progress bar shows, and its Finished signal re-enables them
 * and shows the result box. Handlers go through RunHandler so that escaped exceptions become error
 * boxes, and the collaborators come from TfrmMainSeams.
 */
#include "Main.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QMimeDatabase>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QToolButton>

#include "FailureDetails.h"
#include "FrameBar.h"
#include "ImageList.h"
#include "IniFile.h"
#include "LockRunner.h"
#include "Settings.h"
#include "UnitFrameArhivator.h"
#include "UnitFrameOptions.h"

namespace {

const char* const Caption = "Tolbrek Ferrask";
// Client area in pixels; setFixedSize in the constructor keeps the window at exactly this size.
const QSize ClientSize(544, 149);
constexpr int FramePanelWidth = 144;
// Caps the length of a typed path in both fields.
constexpr int FieldMaxLength = 255;
// Row height of the skin list, enforced by TFixedHeightDelegate whatever the skin's font.
constexpr int SkinItemHeight = 16;

// Settings section that holds the keys Skin, Dir and File.
const char* const Section = "Options";
// Shown as the only row when the skin manager returns no names; this text is not translated.
const char* const NoSkins = "No skins available";
// Only marked here; it is translated with tr when shown, under the TfrmMain context.
const char* const EmptyFieldsWarning = QT_TRANSLATE_NOOP(
    "TfrmMain", "Выберите PDF файл и каталог\n куда будет сохранен обработанный файл.");

const char* const WebAddress = "https://www.tolbrek.example/";
const char* const ClubAddress = "https://club.tolbrek.example/";

// Blanks and control characters at both ends go, as for a typed folder.
QString TrimBlanksAndControls(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= u' ') ++first;
    while (last > first && text[last - 1].unicode() <= u' ') --last;
    // Any character at or below U+0020 counts, so tabs, newlines and spaces all go; e.g. "
    // /tmp/out\n" gives "/tmp/out", and a field of blanks gives an empty string.
    return text.mid(first, last - first);
}

// The folder part of a path, with its trailing "/"; empty without one.
QString FolderPart(const QString& path) { return path.left(path.lastIndexOf('/') + 1); }

QString FileNamePart(const QString& path) { return path.mid(path.lastIndexOf('/') + 1); }

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

// The size is passed explicitly, so no terminator is needed and embedded nulls are kept.
QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

QString Link(const QString& address) {
    // The address is escaped once and used, through the repeated %1, both as the link target and
    // as the visible text.
    return QString("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped());
}

void ShowMessageBox(TMessageKind kind, const QString& text, const QString& details) {
    // Any kind other than warning or information, mkError included, gets the critical icon.
    const QMessageBox::Icon icon = kind == TMessageKind::mkWarning       ? QMessageBox::Warning
                                   : kind == TMessageKind::mkInformation ? QMessageBox::Information
                                                                         : QMessageBox::Critical;
    // The box is modal over the active window, and exec blocks until the user dismisses it.
    QMessageBox box(icon, Caption, text, QMessageBox::Ok, QApplication::activeWindow());
    // An empty details string leaves the box without a details section.
    box.setDetailedText(details);
    box.exec();
}

// The local files of a drag: a PDF file or a folder, else nothing.
QString DroppedPath(const QMimeData* data) {
    // Only exactly one local URL is accepted; several files, or a remote URL, yield an empty
    // string.
    if (!data->hasUrls() || data->urls().size() != 1 || !data->urls()[0].isLocalFile()) return {};
    const QString path = data->urls()[0].toLocalFile();
    const QFileInfo info(path);
    if (info.isDir()) return path;
    // The MIME type is judged from both the name and the contents, so subtypes that inherit
    // application/pdf pass; any other file yields an empty string.
    return info.isFile() && QMimeDatabase().mimeTypeForFile(info).inherits("application/pdf") ? path : QString();
}

// Beside the executable, else in the data folder of the tree it is installed
// in, else where the build said it would be installed.
QString DefaultSkinsFolder() {
    const std::string exeFolder = ferrask::ExecutableFolder();
    const QString besideExecutable = FromUtf8(exeFolder) + "Skins";
    if (QFileInfo(besideExecutable).isDir()) return besideExecutable;
    const std::string installed = ferrask::InstalledDataFolder(exeFolder);
    // A non-empty installed data folder wins even if it has no Skins folder; only an empty result
    // falls back to the build-time path.
    if (!installed.empty()) return FromUtf8(installed) + "Skins";
    return QString::fromUtf8(FERRASK_DATA_DIR) + "/Skins";
}

// Skin list rows of a fixed height, whatever the skin's font.
class TFixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The width comes from the style and the height is fixed, so every row is SkinItemHeight
        // pixels tall.
        return {QStyledItemDelegate::sizeHint(option, index).width(), SkinItemHeight};
    }
};

// A field with its browse button on one row of the grid.
QLineEdit* AddField(QGridLayout* grid, int row, const QString& name, const std::function<void()>& browse) {
    // The widgets are created without a parent; adding the layout to the grid reparents them to
    // the page.
    auto* field = new QLineEdit;
    field->setObjectName(name);
    field->setProperty("skinSection", "EDIT");
    field->setMaxLength(FieldMaxLength);
    auto* button = new QToolButton;
    // The name is the field's name plus "Browse", which CreateCompressPage relies on when it finds
    // the button with findChild.
    button->setObjectName(name + "Browse");
    button->setProperty("skinSection", "EDIT");
    button->setText("…");
    // The field is the context object, so the connection ends when the field is destroyed.
    QObject::connect(button, &QToolButton::clicked, field, browse);
    auto* line = new QHBoxLayout;
    line->setSpacing(2);
    line->addWidget(field);
    line->addWidget(button);
    grid->addLayout(line, row, 0);
    return field;
}


}  // namespace

// Wires in the real lock job, the message boxes, the skins folder and the installed Qt style
// names.
TfrmMainSeams TfrmMainSeams::Defaults() {
    TfrmMainSeams seams;
    // The cipher is a setting of the file, read when the job starts.
    seams.LockFile = [](const std::string& inputFile, const std::string& outputFolder,
                        ferrask::TLockOptions options) {
        // The lambda takes the options by value, so the cipher is set on its own copy. It runs on
        // the worker thread at each start, so a changed setting applies to the next job.
        options.Encryption = ferrask::ReadLockEncryption();
        return ferrask::LockFile(inputFile, outputFolder, options);
    };
    seams.ShowMessage = ShowMessageBox;
    // Application errors never carry details.
    seams.ShowApplicationError = [](const QString& text) { ShowMessageBox(TMessageKind::mkError, text, {}); };
    seams.SkinsFolder = DefaultSkinsFolder();
    seams.StyleNames = QStyleFactory::keys();
    return seams;
}

TfrmMain::TfrmMain(TfrmMainSeams seams, QWidget* parent)
    : QWidget(parent), seams_(std::move(seams)), sknmngrMain(seams_.StyleNames) {
    setObjectName("frmMain");
    setProperty("skinSection", "FORM");
    setWindowTitle(Caption);
    // With no maximize hint, the title bar offers no maximize button, in keeping with the fixed
    // size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QFont font("DejaVu Sans");
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(ClientSize);
    // Centres the window on the primary screen when there is one; otherwise the window stays where
    // the system places it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    setAcceptDrops(true);
    // The controls must exist before the runner's signals are connected and FormCreate reads the
    // fields.
    CreateControls();
    // The runner is a child of the window, but the destructor waits for it explicitly before the
    // children are destroyed.
    lockRunner_ = new TLockRunner(seams_.LockFile, this);
    connect(lockRunner_, &TLockRunner::Progress, this, &TfrmMain::LockProgress);
    connect(lockRunner_, &TLockRunner::Finished, this, &TfrmMain::LockFinished);
    // Installed before FormCreate configures the skin manager.
    sknmngrMain.OnBeforeChange = [this] { sknmngrMainBeforeChange(); };
    // Runs through RunHandler, so a failure while reading settings shows an error box instead of
    // escaping the constructor.
    RunHandler(&TfrmMain::FormCreate);
}

// A job still running finishes before the window goes.
TfrmMain::~TfrmMain() { lockRunner_->WaitForFinished(); }

void TfrmMain::CreateControls() {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    spnlFrame = new QFrame(this);
    spnlFrame->setObjectName("spnlFrame");
    spnlFrame->setProperty("skinSection", "PANEL");
    spnlFrame->setFixedWidth(FramePanelWidth);
    auto* frameLayout = new QVBoxLayout(spnlFrame);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    sFrameBarMain = new TFrameBar(spnlFrame);
    sFrameBarMain->setObjectName("sFrameBarMain");
    sFrameBarMain->setProperty("skinSection", "BAR");
    // Item order must match the clicks table and the page order below: 0 is lock, 1 is options, 2
    // is info.
    sFrameBarMain->AddItem(tr("PDF файл"), DrawFrameBarIcon(TFrameBarIcon::fiPdfFile),
                           [this](QWidget* host) { return sFrameBarMainItems0CreateFrame(host); });
    sFrameBarMain->AddItem(tr("Настройки"), DrawFrameBarIcon(TFrameBarIcon::fiOptions),
                           [this](QWidget* host) { return sfrmbr1Items0CreateFrame(host); });
    // This item has no factory, so it never shows a frame; its click only switches the page.
    sFrameBarMain->AddItem(tr("О программе"), DrawFrameBarIcon(TFrameBarIcon::fiAbout), {});
    frameLayout->addWidget(sFrameBarMain);
    connect(sFrameBarMain, &TFrameBar::ItemClicked, this, [this](int index) {
        // Indexed by the clicked item; ItemClicked carries only the indices of the three items
        // added above.
        void (TfrmMain::*const clicks[])() = {&TfrmMain::sFrameBarMainItems0Click, &TfrmMain::sFrameBarMainItems1Click,
                                               &TfrmMain::sFrameBarMainItems2Click};
        RunHandler(clicks[index]);
    });

    spnlNotebook = new QFrame(this);
    spnlNotebook->setObjectName("spnlNotebook");
    spnlNotebook->setProperty("skinSection", "PANEL");
    auto* notebookLayout = new QVBoxLayout(spnlNotebook);
    notebookLayout->setContentsMargins(0, 0, 0, 0);
    sNoteMain = new QStackedWidget(spnlNotebook);
    sNoteMain->setObjectName("sNoteMain");
    sNoteMain->setProperty("skinSection", "CHECKBOX");
    // The order of the pages sets the stack indices that ShowNotebookPage receives.
    sNoteMain->addWidget(CreateCompressPage());
    sNoteMain->addWidget(CreateOptionsPage());
    sNoteMain->addWidget(CreateInfoPage());
    notebookLayout->addWidget(sNoteMain);

    layout->addWidget(spnlFrame);
    layout->addWidget(spnlNotebook);
    // Opening the first item creates its frame and checks its title; OpenItem emits no
    // ItemClicked, so the first page stays current.
    sFrameBarMain->OpenItem(0);
}

QWidget* TfrmMain::CreateCompressPage() {
    auto* page = new QWidget;
    page->setObjectName("Compress");
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setVerticalSpacing(3);
    lbl1 = new QLabel(tr("Выберите PDF файл который надо закрыть"));
    lbl1->setObjectName("lbl1");
    grid->addWidget(lbl1, 0, 0);
    CompressFileIn = AddField(grid, 1, "CompressFileIn", [this] { BrowseInputFile(); });
    lbl2 = new QLabel(tr("Выберите каталог куда сохранится файл"));
    lbl2->setObjectName("lbl2");
    grid->addWidget(lbl2, 2, 0);
    DirFileOut = AddField(grid, 3, "DirFileOut", [this] { BrowseOutputFolder(); });
    btnRun = new QPushButton(tr("Закрыть \nPDF файл"));
    btnRun->setObjectName("btnRun");
    btnRun->setProperty("skinSection", "BUTTON");
    btnRun->setFixedSize(88, 48);
    // The button spans the four field rows in the second column.
    grid->addWidget(btnRun, 0, 1, 4, 1, Qt::AlignCenter);
    // Shown only while a job runs, in the free space below the fields.
    pbLock = new QProgressBar;
    pbLock->setObjectName("pbLock");
    pbLock->setRange(0, 100);
    pbLock->setFixedHeight(14);
    pbLock->setTextVisible(false);
    pbLock->hide();
    // Row 4 takes all the spare height, and the bar sits at its bottom across both columns.
    grid->addWidget(pbLock, 4, 0, 1, 2, Qt::AlignBottom);
    grid->setRowStretch(4, 1);

    for (QLineEdit* field : {CompressFileIn, DirFileOut}) {
        // Drops go to the window, which tells a file from a folder.
        field->setAcceptDrops(false);
        // A field and its browse button are disabled together while a job runs; findChild finds
        // the button by the name AddField gave it.
        lockInputs_ << field << page->findChild<QWidget*>(field->objectName() + "Browse");
        // Pressing Enter in either field starts a lock, just as the button does.
        connect(field, &QLineEdit::returnPressed, this, Guarded(&TfrmMain::btnRunClick));
    }
    lockInputs_ << btnRun;

    // textChanged fires on programmatic edits as well as typed ones, so OpenFile, drops and
    // browsing also store and complete the paths.
    connect(CompressFileIn, &QLineEdit::textChanged, this, Guarded(&TfrmMain::CompressFileInChange));
    connect(DirFileOut, &QLineEdit::textChanged, this, Guarded(&TfrmMain::DirFileOutChange));
    connect(btnRun, &QPushButton::clicked, this, Guarded(&TfrmMain::btnRunClick));
    return page;
}

QWidget* TfrmMain::CreateOptionsPage() {
    auto* page = new QWidget;
    page->setObjectName("OptionsAll");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    SkinsListBox = new QListWidget;
    SkinsListBox->setObjectName("SkinsListBox");
    SkinsListBox->setProperty("skinSection", "EDIT");
    // The delegate is parented to the list, so it is destroyed with it.
    SkinsListBox->setItemDelegate(new TFixedHeightDelegate(SkinsListBox));
    layout->addWidget(SkinsListBox);
    // A click, or Enter on the keyboard, picks the skin.
    connect(SkinsListBox, &QListWidget::itemClicked, this, Guarded(&TfrmMain::SkinsListBoxClick));
    connect(SkinsListBox, &QListWidget::itemActivated, this, Guarded(&TfrmMain::SkinsListBoxClick));
    return page;
}

QWidget* TfrmMain::CreateInfoPage() {
    auto* page = new QWidget;
    page->setObjectName("Info");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(10, 8, 10, 8);
    lbl3 = new QLabel(
        tr("Tolbrek Ferrask закрывает PDF файл от печати, копирования и изменения. "
           "Документ по-прежнему открывается без пароля, но только для чтения."));
    lbl3->setObjectName("lbl3");
    lbl3->setWordWrap(true);
    lWeb1 = new QLabel(tr("Сайт компании Tolbrek. ") + "<br>" + Link(WebAddress));
    lWeb1->setObjectName("lWeb1");
    lWeb2 = new QLabel(tr("Клуб Tolbrek в социальной сети: ") + "<br>" + Link(ClubAddress));
    lWeb2->setObjectName("lWeb2");
    for (QLabel* link : {lWeb1, lWeb2}) {
        link->setTextFormat(Qt::RichText);
        // A click opens the address in the system browser instead of emitting linkActivated.
        link->setOpenExternalLinks(true);
    }
    layout->addWidget(lbl3);
    layout->addWidget(lWeb1);
    layout->addWidget(lWeb2);
    layout->addStretch();
    return page;
}

void TfrmMain::ShowNotebookPage(int index) { sNoteMain->setCurrentIndex(index); }

// Catches everything, so no exception crosses into Qt's event loop; a std::exception shows its own
// text, and anything else shows a fixed message.
void TfrmMain::RunHandler(void (TfrmMain::*handler)()) {
    try {
        (this->*handler)();
    } catch (const std::exception& e) {
        seams_.ShowApplicationError(QString::fromUtf8(e.what()));
    } catch (...) {
        seams_.ShowApplicationError("Unknown error");
    }
}

std::function<void()> TfrmMain::Guarded(void (TfrmMain::*handler)()) {
    return [this, handler] { RunHandler(handler); };
}

void TfrmMain::SetFieldText(QLineEdit* field, const QString& text, void (TfrmMain::*changeHandler)()) {
    // If the text is the same, nothing is written and the change handler does not run.
    if (field->text() == text) return;
    {
        // Blocks textChanged so the guarded handler does not also run; the handler is then called
        // directly, once, and its exceptions reach the caller's RunHandler.
        const QSignalBlocker quiet(field);
        field->setText(text);
    }
    (this->*changeHandler)();
}

// Order matters here. The folder is restored before the file, so CompressFileInChange finds a
// non-empty output field and keeps the saved folder. Each restore also writes its value back to
// the settings file.
void TfrmMain::FormCreate() {
    sknmngrMain.SetSkinDirectory(seams_.SkinsFolder);
    sknmngrMain.SetSkinName(FromUtf8(ferrask::ReadSetting(Section, "Skin")));
    sknmngrMain.SetActive(true);
    SetFieldText(DirFileOut, FromUtf8(ferrask::ReadSetting(Section, "Dir")), &TfrmMain::DirFileOutChange);
    SetFieldText(CompressFileIn, FromUtf8(ferrask::ReadSetting(Section, "File")), &TfrmMain::CompressFileInChange);
    FillSkinList();
    SelectActiveSkin();
}

// Goes through textChanged, so the file is stored and an empty output folder is filled from it.
void TfrmMain::OpenFile(const QString& fileName) { CompressFileIn->setText(fileName); }

bool TfrmMain::Locking() const { return lockRunner_->Busy(); }

void TfrmMain::StoreSetting(const char* key, const QString& value) {
    try {
        ferrask::WriteSetting(Section, key, Utf8(value));
    } catch (const ferrask::EIniFileException& error) {
        // Only the first error while writing settings is shown; later ones are swallowed, so
        // typing does not raise a box per keystroke.
        if (settingsErrorShown_) return;
        settingsErrorShown_ = true;
        seams_.ShowApplicationError(QString::fromUtf8(error.what()));
    }
}

void TfrmMain::DirFileOutChange() {
    const QString text = DirFileOut->text();
    const QString trimmed = TrimBlanksAndControls(text);
    // An empty or all-blank field is left as typed; anything else ends with exactly one slash.
    const QString completed = trimmed.isEmpty() || trimmed.endsWith('/') ? trimmed : trimmed + '/';
    if (!completed.isEmpty() && completed != text) {
        // Keeps the caret where the user types, before the added "/".
        const qsizetype leadingRemoved = text.indexOf(trimmed);
        // E.g. " /tmp/out" with the caret at 9: leadingRemoved is 1, the caret becomes 8 (within 0
        // to 8), and in "/tmp/out/" it sits before the added slash.
        const int caret = int(std::clamp<qsizetype>(DirFileOut->cursorPosition() - leadingRemoved, 0, trimmed.size()));
        const QSignalBlocker quiet(DirFileOut);
        DirFileOut->setText(completed);
        DirFileOut->setCursorPosition(caret);
    }
    // Stores whatever the field now holds, including an all-blank field that was left untouched.
    StoreSetting("Dir", DirFileOut->text());
}

void TfrmMain::CompressFileInChange() {
    StoreSetting("File", CompressFileIn->text());
    // Only an empty output folder is filled, so a folder the user chose is never replaced.
    if (DirFileOut->text().isEmpty())
        SetFieldText(DirFileOut, FolderPart(CompressFileIn->text()), &TfrmMain::DirFileOutChange);
}

void TfrmMain::btnRunClick() {
    // Catches Enter or a click while a job runs, even though the inputs are also disabled.
    if (lockRunner_->Busy()) return;
    const QString inputFile = CompressFileIn->text();
    const QString outputFolder = DirFileOut->text();
    // Untrimmed on purpose: a folder of blanks counts as filled.
    if (inputFile.isEmpty() || outputFolder.isEmpty()) {
        seams_.ShowMessage(TMessageKind::mkWarning, tr(EmptyFieldsWarning), {});
        return;
    }
    // Remembered so that the result box names the file that was locked.
    lockedFile_ = inputFile;
    SetLocking(true);
    // Start cannot refuse here, because Busy was ruled out above on the same thread.
    lockRunner_->Start(Utf8(inputFile), Utf8(outputFolder));
}

void TfrmMain::SetLocking(bool locking) {
    // Disables the fields, the browse buttons and Run, but not the frame bar or the skin list.
    for (QWidget* input : lockInputs_) input->setEnabled(!locking);
    // reset clears the previous job's value, so the never-falling maximum in LockProgress starts
    // over.
    if (locking) pbLock->reset();
    pbLock->setVisible(locking);
    // Override cursors stack, so each true must be paired with exactly one false, which
    // LockFinished provides.
    if (locking)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

// The bar never moves back: a late value of 40 after 55 leaves it at 55.
void TfrmMain::LockProgress(int percent) { pbLock->setValue(std::max(pbLock->value(), percent)); }

// The box names the input file, as the job's own message does, in the
// window's language; a failure's reason goes to the box's details.
void TfrmMain::LockFinished(const ferrask::TLockResult& result) {
    // Runs before the closing check, so the inputs and the cursor are restored even when no box
    // follows.
    SetLocking(false);
    if (closing_) return;
    // Boxes show only the file name, e.g. report.pdf for /data/report.pdf.
    const QString name = FileNamePart(lockedFile_);
    if (result.Success)
        seams_.ShowMessage(TMessageKind::mkInformation, tr("%1 успешно закрыт.").arg(name), {});
    else
        seams_.ShowMessage(TMessageKind::mkError, tr("Произошла ошибка. %1 не закрыт.").arg(name),
                           FailureDetails(result.Failure, name));
}

// Closing during a job hides the window at once and lets the job finish, so
// that no half-written file is left; its result box is not shown.
void TfrmMain::closeEvent(QCloseEvent* event) {
    if (lockRunner_->Busy()) {
        closing_ = true;
        // Hidden first, so the window disappears while WaitForFinished blocks the GUI thread; the
        // queued Finished arrives later, and closing_ then suppresses the box.
        hide();
        lockRunner_->WaitForFinished();
    }
    event->accept();
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
    // Without acceptProposedAction the drag is refused, so content that was rejected here does not
    // reach dropEvent.
    if (!lockRunner_->Busy() && !DroppedPath(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* event) {
    const QString path = DroppedPath(event->mimeData());
    // Checked again, because a job may have started between the drag entering and the drop.
    if (path.isEmpty() || lockRunner_->Busy()) return;
    // A folder goes to the output field and a PDF to the input field; textChanged then stores it.
    if (QFileInfo(path).isDir())
        DirFileOut->setText(path);
    else
        CompressFileIn->setText(path);
    event->acceptProposedAction();
}

void TfrmMain::sFrameBarMainItems0Click() { ShowNotebookPage(pgCompress); }

void TfrmMain::sFrameBarMainItems1Click() { ShowNotebookPage(pgOptionsAll); }

void TfrmMain::sFrameBarMainItems2Click() { ShowNotebookPage(pgInfo); }

// The frame gets the window by reference and is created only when its item first opens.
QWidget* TfrmMain::sFrameBarMainItems0CreateFrame(QWidget* host) { return new TFrameArhivator(*this, host); }

QWidget* TfrmMain::sfrmbr1Items0CreateFrame(QWidget* host) { return new TFrameOptions(*this, host); }

void TfrmMain::FillSkinList() {
    const QStringList names = sknmngrMain.GetSkinNames();
    // Updates are paused so that clearing and refilling repaints the list once.
    SkinsListBox->setUpdatesEnabled(false);
    SkinsListBox->clear();
    SkinsListBox->addItems(names);
    // An empty skin folder still gives a list with one row.
    if (SkinsListBox->count() == 0) SkinsListBox->addItem(NoSkins);
    SkinsListBox->setUpdatesEnabled(true);
}

// Marks the skin in use, so that the list shows it after a restart too.
void TfrmMain::SelectActiveSkin() {
    // Exact, case-sensitive match; a stored name that is no longer among the skins selects
    // nothing.
    const QList<QListWidgetItem*> active = SkinsListBox->findItems(sknmngrMain.SkinName(), Qt::MatchExactly);
    if (!active.isEmpty()) SkinsListBox->setCurrentItem(active.first());
}

void TfrmMain::SkinsListBoxClick() {
    const QListWidgetItem* selected = SkinsListBox->currentItem();
    // With no current item, or with the skin already in use, nothing changes and nothing is
    // stored.
    if (!selected || selected->text() == sknmngrMain.SkinName()) return;
    sknmngrMain.SetSkinName(selected->text());
}

void TfrmMain::sknmngrMainBeforeChange() {
    // Hue and saturation go back to 0 before the name is stored under Skin.
    sknmngrMain.SetHueOffset(0);
    sknmngrMain.SetSaturation(0);
    StoreSetting("Skin", sknmngrMain.SkinName());
}

void TfrmMain::BrowseInputFile() {
    const QString current = FolderPart(CompressFileIn->text());
    // Starts in the current file's folder if it exists, else in the home folder.
    const QString start = QFileInfo(current).isDir() ? current : QDir::homePath();
    // Only names ending in .pdf are listed.
    const QString file = QFileDialog::getOpenFileName(this, QString(), start, "All files (*.pdf)");
    if (!file.isEmpty()) CompressFileIn->setText(file);
}

void TfrmMain::BrowseOutputFolder() {
    const QString current = TrimBlanksAndControls(DirFileOut->text());
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // An empty or missing folder falls back to the desktop.
    const QString start = !current.isEmpty() && QFileInfo(current).isDir() ? current : desktop;
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), start);
    // The chosen folder comes back without a trailing slash; the textChanged handler adds it.
    if (!folder.isEmpty()) DirFileOut->setText(folder);
}
