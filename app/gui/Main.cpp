#include "Main.h"

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QToolButton>

#include "FrameBar.h"
#include "ImageList.h"
#include "Settings.h"
#include "UnitFrameArhivator.h"
#include "UnitFrameOptions.h"

namespace {

const char* const Caption = "Tolbrek Ferrask";
const QSize ClientSize(544, 149);
constexpr int FramePanelWidth = 144;
constexpr int FieldMaxLength = 255;
constexpr int SkinItemHeight = 16;

const char* const Section = "Options";
const char* const NoSkins = "No skins available";
const char* const EmptyFieldsWarning =
    "Выберите PDF файл и каталог\n куда будет сохранен обработанный файл.";

const char* const WebAddress = "https://www.tolbrek.example/";
const char* const ClubAddress = "https://club.tolbrek.example/";

// Blanks and control characters at both ends go, as for a typed folder.
QString TrimBlanksAndControls(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= u' ') ++first;
    while (last > first && text[last - 1].unicode() <= u' ') --last;
    return text.mid(first, last - first);
}

// The folder part of a path, with its trailing "/"; empty without one.
QString FolderPart(const QString& path) { return path.left(path.lastIndexOf('/') + 1); }

QString FileNamePart(const QString& path) { return path.mid(path.lastIndexOf('/') + 1); }

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

QString Link(const QString& address) {
    return QString("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped());
}

void ShowMessageBox(TMessageKind kind, const QString& text) {
    const QMessageBox::Icon icon = kind == TMessageKind::mkWarning       ? QMessageBox::Warning
                                   : kind == TMessageKind::mkInformation ? QMessageBox::Information
                                                                         : QMessageBox::Critical;
    QMessageBox box(icon, Caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

QString DefaultSkinsFolder() {
    const QString besideExecutable = FromUtf8(ferrask::ExecutableFolder()) + "Skins";
    if (!QFileInfo(besideExecutable).isDir()) return QString::fromUtf8(FERRASK_DATA_DIR) + "/Skins";
    return besideExecutable;
}

// Skin list rows of a fixed height, whatever the skin's font.
class TFixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), SkinItemHeight};
    }
};

// A field with its browse button on one row of the grid.
QLineEdit* AddField(QGridLayout* grid, int row, const QString& name, const std::function<void()>& browse) {
    auto* field = new QLineEdit;
    field->setObjectName(name);
    field->setProperty("skinSection", "EDIT");
    field->setMaxLength(FieldMaxLength);
    auto* button = new QToolButton;
    button->setObjectName(name + "Browse");
    button->setProperty("skinSection", "EDIT");
    button->setText("…");
    QObject::connect(button, &QToolButton::clicked, field, browse);
    auto* line = new QHBoxLayout;
    line->setSpacing(2);
    line->addWidget(field);
    line->addWidget(button);
    grid->addLayout(line, row, 0);
    return field;
}


}  // namespace

TfrmMainSeams TfrmMainSeams::Defaults() {
    TfrmMainSeams seams;
    seams.LockFile = [](const std::string& inputFile, const std::string& outputFolder) {
        return ferrask::LockFile(inputFile, outputFolder, {.Encryption = ferrask::ReadLockEncryption()});
    };
    seams.ShowMessage = ShowMessageBox;
    seams.ShowApplicationError = [](const QString& text) { ShowMessageBox(TMessageKind::mkError, text); };
    seams.SkinsFolder = DefaultSkinsFolder();
    seams.StyleNames = QStyleFactory::keys();
    return seams;
}

TfrmMain::TfrmMain(TfrmMainSeams seams, QWidget* parent)
    : QWidget(parent), seams_(std::move(seams)), sknmngrMain(seams_.StyleNames) {
    setObjectName("frmMain");
    setProperty("skinSection", "FORM");
    setWindowTitle(Caption);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QFont font("DejaVu Sans");
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(ClientSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    CreateControls();
    sknmngrMain.OnBeforeChange = [this] { sknmngrMainBeforeChange(); };
    RunHandler(&TfrmMain::FormCreate);
}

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
    sFrameBarMain->AddItem("PDF файл", DrawFrameBarIcon(TFrameBarIcon::fiPdfFile),
                           [this](QWidget* host) { return sFrameBarMainItems0CreateFrame(host); });
    sFrameBarMain->AddItem("Настройки", DrawFrameBarIcon(TFrameBarIcon::fiOptions),
                           [this](QWidget* host) { return sfrmbr1Items0CreateFrame(host); });
    sFrameBarMain->AddItem("О программе", DrawFrameBarIcon(TFrameBarIcon::fiAbout), {});
    frameLayout->addWidget(sFrameBarMain);
    connect(sFrameBarMain, &TFrameBar::ItemClicked, this, [this](int index) {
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
    sNoteMain->addWidget(CreateCompressPage());
    sNoteMain->addWidget(CreateOptionsPage());
    sNoteMain->addWidget(CreateInfoPage());
    notebookLayout->addWidget(sNoteMain);

    layout->addWidget(spnlFrame);
    layout->addWidget(spnlNotebook);
    sFrameBarMain->OpenItem(0);
}

QWidget* TfrmMain::CreateCompressPage() {
    auto* page = new QWidget;
    page->setObjectName("Compress");
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setVerticalSpacing(3);
    lbl1 = new QLabel("Выберите PDF файл который надо закрыть");
    lbl1->setObjectName("lbl1");
    grid->addWidget(lbl1, 0, 0);
    CompressFileIn = AddField(grid, 1, "CompressFileIn", [this] { BrowseInputFile(); });
    lbl2 = new QLabel("Выберите каталог куда сохранится файл");
    lbl2->setObjectName("lbl2");
    grid->addWidget(lbl2, 2, 0);
    DirFileOut = AddField(grid, 3, "DirFileOut", [this] { BrowseOutputFolder(); });
    btnRun = new QPushButton("Закрыть \nPDF файл");
    btnRun->setObjectName("btnRun");
    btnRun->setProperty("skinSection", "BUTTON");
    btnRun->setFixedSize(88, 48);
    grid->addWidget(btnRun, 0, 1, 4, 1, Qt::AlignCenter);
    grid->setRowStretch(4, 1);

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
        "Tolbrek Ferrask закрывает PDF файл от печати, копирования и изменения. "
        "Документ по-прежнему открывается без пароля, но только для чтения.");
    lbl3->setObjectName("lbl3");
    lbl3->setWordWrap(true);
    lWeb1 = new QLabel("Сайт компании Tolbrek. <br>" + Link(WebAddress));
    lWeb1->setObjectName("lWeb1");
    lWeb2 = new QLabel("Клуб Tolbrek в социальной сети: <br>" + Link(ClubAddress));
    lWeb2->setObjectName("lWeb2");
    for (QLabel* link : {lWeb1, lWeb2}) {
        link->setTextFormat(Qt::RichText);
        link->setOpenExternalLinks(true);
    }
    layout->addWidget(lbl3);
    layout->addWidget(lWeb1);
    layout->addWidget(lWeb2);
    layout->addStretch();
    return page;
}

void TfrmMain::ShowNotebookPage(int index) { sNoteMain->setCurrentIndex(index); }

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
    if (field->text() == text) return;
    {
        const QSignalBlocker quiet(field);
        field->setText(text);
    }
    (this->*changeHandler)();
}

void TfrmMain::FormCreate() {
    sknmngrMain.SetSkinDirectory(seams_.SkinsFolder);
    sknmngrMain.SetSkinName(FromUtf8(ferrask::ReadSetting(Section, "Skin")));
    sknmngrMain.SetActive(true);
    SetFieldText(DirFileOut, FromUtf8(ferrask::ReadSetting(Section, "Dir")), &TfrmMain::DirFileOutChange);
    SetFieldText(CompressFileIn, FromUtf8(ferrask::ReadSetting(Section, "File")), &TfrmMain::CompressFileInChange);
    FillSkinList();
}

void TfrmMain::DirFileOutChange() {
    const QString text = DirFileOut->text();
    const QString trimmed = TrimBlanksAndControls(text);
    const QString completed = trimmed.isEmpty() || trimmed.endsWith('/') ? trimmed : trimmed + '/';
    if (!completed.isEmpty() && completed != text) {
        // Keeps the caret where the user types, before the added "/".
        const qsizetype leadingRemoved = text.indexOf(trimmed);
        const int caret = int(std::clamp<qsizetype>(DirFileOut->cursorPosition() - leadingRemoved, 0, trimmed.size()));
        const QSignalBlocker quiet(DirFileOut);
        DirFileOut->setText(completed);
        DirFileOut->setCursorPosition(caret);
    }
    ferrask::WriteSetting(Section, "Dir", Utf8(DirFileOut->text()));
}

void TfrmMain::CompressFileInChange() {
    ferrask::WriteSetting(Section, "File", Utf8(CompressFileIn->text()));
    if (DirFileOut->text().isEmpty())
        SetFieldText(DirFileOut, FolderPart(CompressFileIn->text()), &TfrmMain::DirFileOutChange);
}

void TfrmMain::btnRunClick() {
    const QString inputFile = CompressFileIn->text();
    const QString outputFolder = DirFileOut->text();
    // Untrimmed on purpose: a folder of blanks counts as filled.
    if (inputFile.isEmpty() || outputFolder.isEmpty()) {
        seams_.ShowMessage(TMessageKind::mkWarning, EmptyFieldsWarning);
        return;
    }
    ferrask::TLockResult result;
    try {
        result = seams_.LockFile(Utf8(inputFile), Utf8(outputFolder));
    } catch (...) {
        // The job reports its own failures; whatever still escapes it is shown
        // the same way, never with its own text.
        result.Success = false;
        result.Message = Utf8("Произошла ошибка. " + FileNamePart(inputFile) + " не закрыт.");
    }
    seams_.ShowMessage(result.Success ? TMessageKind::mkInformation : TMessageKind::mkError, FromUtf8(result.Message));
}

void TfrmMain::sFrameBarMainItems0Click() { ShowNotebookPage(pgCompress); }

void TfrmMain::sFrameBarMainItems1Click() { ShowNotebookPage(pgOptionsAll); }

void TfrmMain::sFrameBarMainItems2Click() { ShowNotebookPage(pgInfo); }

QWidget* TfrmMain::sFrameBarMainItems0CreateFrame(QWidget* host) { return new TFrameArhivator(*this, host); }

QWidget* TfrmMain::sfrmbr1Items0CreateFrame(QWidget* host) { return new TFrameOptions(*this, host); }

void TfrmMain::FillSkinList() {
    const QStringList names = sknmngrMain.GetSkinNames();
    SkinsListBox->setUpdatesEnabled(false);
    SkinsListBox->clear();
    SkinsListBox->addItems(names);
    if (SkinsListBox->count() == 0) SkinsListBox->addItem(NoSkins);
    SkinsListBox->setUpdatesEnabled(true);
}

void TfrmMain::SkinsListBoxClick() {
    const QListWidgetItem* selected = SkinsListBox->currentItem();
    if (!selected || selected->text() == sknmngrMain.SkinName()) return;
    sknmngrMain.SetSkinName(selected->text());
}

void TfrmMain::sknmngrMainBeforeChange() {
    sknmngrMain.SetHueOffset(0);
    sknmngrMain.SetSaturation(0);
    ferrask::WriteSetting(Section, "Skin", Utf8(sknmngrMain.SkinName()));
}

void TfrmMain::BrowseInputFile() {
    const QString current = FolderPart(CompressFileIn->text());
    const QString start = QFileInfo(current).isDir() ? current : QDir::homePath();
    const QString file = QFileDialog::getOpenFileName(this, QString(), start, "All files (*.pdf)");
    if (!file.isEmpty()) CompressFileIn->setText(file);
}

void TfrmMain::BrowseOutputFolder() {
    const QString current = TrimBlanksAndControls(DirFileOut->text());
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString start = !current.isEmpty() && QFileInfo(current).isDir() ? current : desktop;
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), start);
    if (!folder.isEmpty()) DirFileOut->setText(folder);
}
