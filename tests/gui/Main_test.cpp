// The window driven through its controls, with a fake lock job.
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <stdexcept>

#include "Exception.h"
#include "WindowTest.h"

namespace guitest {
namespace {

// The warning holds one line break followed by a space; a later check counts its two lines.
const QString EmptyFieldsWarning = "Выберите PDF файл и каталог\n куда будет сохранен обработанный файл.";

TEST_F(WindowTest, LooksAsDesigned) {
    TfrmMain& window = Start();
    EXPECT_EQ(window.windowTitle(), "Tolbrek Ferrask");
    // Minimum, maximum and current size are all 544x149, so the window cannot be resized. Only the
    // minimise hint is set, not maximise.
    EXPECT_EQ(window.minimumSize(), QSize(544, 149));
    EXPECT_EQ(window.maximumSize(), QSize(544, 149));
    EXPECT_EQ(window.size(), QSize(544, 149));
    EXPECT_EQ(Find<QFrame>("spnlFrame")->width(), 144);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window.font().family(), "DejaVu Sans");
    EXPECT_EQ(window.font().pixelSize(), 11);

    const struct {
        const char* name;
        QString text;
    } texts[] = {
        {"sFrameBarMainItem0", "PDF файл"},
        {"sFrameBarMainItem1", "Настройки"},
        {"sFrameBarMainItem2", "О программе"},
        {"btnCompress", "на замок"},
    };
    for (const auto& t : texts) EXPECT_EQ(Find<QToolButton>(t.name)->text(), t.text) << t.name;
    EXPECT_EQ(Find<QLabel>("lbl1")->text(), "Выберите PDF файл который надо закрыть");
    EXPECT_EQ(Find<QLabel>("lbl2")->text(), "Выберите каталог куда сохранится файл");
    EXPECT_EQ(Find<QPushButton>("btnRun")->text(), "Закрыть \nPDF файл");
    EXPECT_TRUE(Find<QLabel>("lWeb1")->text().startsWith("Сайт компании Tolbrek. <br>"));
    // Both path fields accept at most 255 characters.
    EXPECT_EQ(FileField()->maxLength(), 255);
    EXPECT_EQ(FolderField()->maxLength(), 255);
    EXPECT_EQ(Find<QToolButton>("sFrameBarMainItem0")->iconSize(), QSize(24, 24));
    const QStackedWidget* notebook = Find<QStackedWidget>("sNoteMain");
    ASSERT_EQ(notebook->count(), 3);
    const char* const pages[] = {"Compress", "OptionsAll", "Info"};
    // The notebook pages sit in the order Compress, OptionsAll, Info, matching the indices 0 to 2
    // that CurrentPage reports.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(notebook->widget(i)->objectName(), pages[i]);

    // The second item's frame exists once the item is opened.
    QTest::mouseClick(Find<QToolButton>("sFrameBarMainItem1"), Qt::LeftButton);
    // This button belongs to the settings frame and exists only after its bar item has been
    // clicked.
    EXPECT_EQ(Find<QToolButton>("sSpeedBOptionsAll")->text(), "внешний вид");
}

TEST_F(WindowTest, FrameBarAndFramesChooseTheNotebookPage) {
    TfrmMain& window = Start();
    EXPECT_EQ(CurrentPage(), 0);
    // Before any click the settings frame has not been created, so its button cannot be found.
    EXPECT_EQ(window.findChild<QToolButton*>("sSpeedBOptionsAll"), nullptr) << "frame made before it was needed";

    const struct {
        const char* title;
        const char* frameButton;  // nullptr for the item without frame
        int page;
    } items[] = {
        {"sFrameBarMainItem2", nullptr, 2},
        {"sFrameBarMainItem1", "sSpeedBOptionsAll", 1},
        {"sFrameBarMainItem0", "btnCompress", 0},
    };
    // Items are visited in the order 2, 1, 0. For each item that has a frame, the test first moves
    // the notebook elsewhere ((page + 1) % 3, e.g. from 1 to 2). It then clicks the frame's button
    // to show that the button alone brings back its page.
    for (const auto& item : items) {
        SCOPED_TRACE(item.title);
        QTest::mouseClick(Find<QToolButton>(item.title), Qt::LeftButton);
        EXPECT_EQ(CurrentPage(), item.page);
        if (!item.frameButton) continue;
        window.ShowNotebookPage((item.page + 1) % 3);
        QToolButton* button = Find<QToolButton>(item.frameButton);
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(CurrentPage(), item.page);
    }
}

TEST_F(WindowTest, FirstStartWritesTheDefaults) {
    Start();
    // With no settings file the fields start as "xyz" and "xyz/", the folder getting its slash.
    // All three values are written in the order Skin, Dir, File.
    EXPECT_EQ(FileField()->text(), "xyz");
    EXPECT_EQ(FolderField()->text(), "xyz/");
    EXPECT_EQ(window_->SkinManager().SkinName(), "xyz");
    EXPECT_EQ(ReadConf(), "[Options]\nSkin=xyz\nDir=xyz/\nFile=xyz\n");
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(applicationErrors_.isEmpty());
}

TEST_F(WindowTest, StartRestoresSkinAndFields) {
    WriteConf("[Options]\nSkin=Fjord\nDir=/data/Выход/\nFile=/data/in/Отчёт.pdf\n");
    TfrmMain& window = Start();
    EXPECT_EQ(FolderField()->text(), "/data/Выход/");
    EXPECT_EQ(FileField()->text(), "/data/in/Отчёт.pdf");
    EXPECT_EQ(window.SkinManager().SkinName(), "Fjord");
    // The active skin's style sheet starts with a comment naming it.
    EXPECT_TRUE(qApp->styleSheet().startsWith("/* Fjord"));
    // Restored settings are written back unchanged.
    EXPECT_EQ(ReadConf(), "[Options]\nSkin=Fjord\nDir=/data/Выход/\nFile=/data/in/Отчёт.pdf\n");
}

TEST_F(WindowTest, FolderFieldIsTrimmedAndCompleted) {
    Start();
    const struct {
        QString typed;
        QString shown;
    } cases[] = {
        {"/data/out", "/data/out/"},
        {"  /data/out/ \t", "/data/out/"},
        {" /data/a b ", "/data/a b/"},
        {"   ", "   "},  // nothing left to complete: the blanks stay and count as filled
        {"", ""},
    };
    // Every change is trimmed, has "/" appended when missing, and is saved to Dir at once. A
    // blank-only value stays as typed because nothing is left to complete.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        FolderField()->setText(c.typed);
        EXPECT_EQ(FolderField()->text(), c.shown);
        EXPECT_TRUE(ReadConf().contains(("\nDir=" + c.shown + "\n").toUtf8())) << ReadConf().toStdString();
    }

    FolderField()->clear();
    // Typing key by key still ends with a single trailing slash, e.g. "/tmp/out/".
    QTest::keyClicks(FolderField(), "/tmp/out");
    EXPECT_EQ(FolderField()->text(), "/tmp/out/");
}

TEST_F(WindowTest, InputFieldFillsAnEmptyFolderField) {
    Start();
    FolderField()->clear();
    // The file field fills the folder field only while it is empty. "report.pdf" has no folder
    // part, so nothing is filled. "/data/in/report.pdf" gives "/data/in/". The later file then
    // leaves the filled field alone.
    FileField()->setText("report.pdf");  // no folder part to take
    EXPECT_EQ(FolderField()->text(), "");
    FileField()->setText("/data/in/report.pdf");
    EXPECT_EQ(FolderField()->text(), "/data/in/");
    FileField()->setText("/elsewhere/other.pdf");
    EXPECT_EQ(FolderField()->text(), "/data/in/");
    EXPECT_EQ(ReadConf(), "[Options]\nSkin=xyz\nDir=/data/in/\nFile=/elsewhere/other.pdf\n");
}

TEST_F(WindowTest, EmptyFieldWarnsAndLocksNothing) {
    Start();
    const struct {
        QString file, folder;
    } cases[] = {{"", "/out/"}, {"/in/a.pdf", ""}, {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString() + "|" + c.folder.toStdString());
        messages_.clear();
        FolderField()->setText(c.folder);
        FileField()->setText(c.file);
        // The folder is set again after the file, because setting the file can fill an empty
        // folder field. This restores the case's value, e.g. empty.
        FolderField()->setText(c.folder);
        ClickRun();
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].kind, TMessageKind::mkWarning);
        EXPECT_EQ(messages_[0].text, EmptyFieldsWarning);
        EXPECT_EQ(messages_[0].text.split('\n').size(), 2);
    }
    // No warning case reaches the job.
    EXPECT_TRUE(lockCalls_.empty());
}

TEST_F(WindowTest, RunShowsTheJobsMessageOnly) {
    const struct {
        TLockResult result;
        TMessageKind kind;
    } cases[] = {
        {{true, "Отчёт.pdf успешно закрыт.", "", "/out/Отчёт.pdf"}, TMessageKind::mkInformation},
        {{false, "Произошла ошибка. Отчёт.pdf не закрыт.", "File not found: /in/Отчёт.pdf", "/out/Отчёт.pdf"},
         TMessageKind::mkError},
    };
    Start();
    FileField()->setText("/in/Отчёт.pdf");
    FolderField()->setText("   ");  // blanks pass the check and reach the job untrimmed
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result.Message);
        messages_.clear();
        lock_ = [&c](const std::string&, const std::string&, const TLockOptions&) { return c.result; };
        ClickRun();
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].kind, c.kind);
        EXPECT_EQ(messages_[0].text, QString::fromStdString(c.result.Message));
    }
    ASSERT_EQ(lockCalls_.size(), 2u);
    // The job got the blank folder untrimmed.
    EXPECT_EQ(lockCalls_[0], (std::pair<std::string, std::string>{"/in/Отчёт.pdf", "   "}));
}

TEST_F(WindowTest, AnExceptionFromTheJobNeverShowsItsText) {
    // Three throws are tried: a standard exception, a qx::Exception, and an int that is no
    // exception class. Each must end in the generic error with the base name, and none is reported
    // as an application error.
    const std::function<void()> failures[] = {
        [] { throw std::runtime_error("secret reason"); },
        [] { throw qx::Exception("Invalid PDF Header (secret)"); },
        [] { throw 42; },
    };
    Start();
    FileField()->setText("/in/sub dir/Отчёт за май.pdf");
    for (const auto& fail : failures) {
        messages_.clear();
        lock_ = [&fail](const std::string&, const std::string&, const TLockOptions&) -> TLockResult {
            fail();
            // Never reached, because fail() throws. It gives the lambda a TLockResult return path.
            return {};
        };
        ClickRun();
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].kind, TMessageKind::mkError);
        EXPECT_EQ(messages_[0].text, "Произошла ошибка. Отчёт за май.pdf не закрыт.");
    }
    EXPECT_TRUE(applicationErrors_.isEmpty());
}

TEST_F(WindowTest, SkinListNamesEverySkinOrSaysThereIsNone) {
    QTemporaryDir skins;
    for (const char* name : {"b.qss", "A.qss", "notes.txt"}) {
        QFile file(skins.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const struct {
        QString folder;
        QStringList styles;
        QStringList listed;
    } cases[] = {
        {skins.path(), {"Windows", "Fusion"}, {"A", "b", "Fusion", "Windows"}},
        {skins.filePath("missing"), {}, {"No skins available"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listed.join(",").toStdString());
        Start(c.folder, c.styles);
        QStringList listed;
        for (int i = 0; i < SkinList()->count(); ++i) listed << SkinList()->item(i)->text();
        EXPECT_EQ(listed, c.listed);
    }

    // The placeholder is a name like any other.
    QTest::mouseClick(Find<QToolButton>("sFrameBarMainItem1"), Qt::LeftButton);
    // The placeholder can be clicked and is saved as a skin name.
    ClickSkin("No skins available");
    EXPECT_EQ(window_->SkinManager().SkinName(), "No skins available");
    EXPECT_EQ(QString::fromStdString(ferrask::ReadSetting("Options", "Skin")), "No skins available");
}

TEST_F(WindowTest, ClickingASkinChangesItOnlyWhenItIsNotActive) {
    WriteConf("[Options]\nSkin=Birch\nDir=/out/\nFile=/in/a.pdf\n");
    TfrmMain& window = Start();
    QTest::mouseClick(Find<QToolButton>("sFrameBarMainItem1"), Qt::LeftButton);
    window.SkinManager().SetHueOffset(30);
    window.SkinManager().SetSaturation(-10);
    // An unchanged inode of the settings file is taken as proof that it was not written again.
    const ino_t before = ConfInode();

    // Clicking the active skin keeps the hue offset at 30.
    ClickSkin("Birch");
    EXPECT_EQ(ConfInode(), before) << "the active skin was written again";
    EXPECT_EQ(window.SkinManager().HueOffset(), 30);

    // A different skin resets hue and saturation to 0 and saves Skin.
    ClickSkin("Graphite");
    EXPECT_EQ(window.SkinManager().SkinName(), "Graphite");
    EXPECT_EQ(window.SkinManager().HueOffset(), 0);
    EXPECT_EQ(window.SkinManager().Saturation(), 0);
    EXPECT_TRUE(qApp->styleSheet().startsWith("/* Graphite"));
    EXPECT_EQ(ReadConf(), "[Options]\nSkin=Graphite\nDir=/out/\nFile=/in/a.pdf\n");

    // Fusion comes from the style list and not from a .qss file, so the style sheet is cleared and
    // Qt's fusion style is set instead.
    ClickSkin("Fusion");
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(QApplication::style()->name(), "fusion");
}

TEST_F(WindowTest, ReadOnlySettingsFileIsReportedOnceAndTheWindowStaysUsable) {
    const QByteArray content = "[Options]\nSkin=Fjord\nDir=/out/\nFile=/in/a.pdf\n";
    WriteConf(content);
    // 0444 makes the settings file read-only for everyone; chmod returns 0 on success.
    ASSERT_EQ(::chmod(ConfIni().toLocal8Bit().constData(), 0444), 0);
    const QStringList once{"Unable to write to " + ConfIni()};

    Start();
    // The refused write of the skin at start-up is reported; the start-up
    // still restores the fields and lists the skins.
    EXPECT_EQ(applicationErrors_, once);
    EXPECT_EQ(FolderField()->text(), "/out/");
    EXPECT_EQ(FileField()->text(), "/in/a.pdf");
    EXPECT_EQ(window_->SkinManager().SkinName(), "Fjord");
    EXPECT_GT(SkinList()->count(), 1);

    // Typing and picking a skin go on without a box at every change.
    FolderField()->setText("/new/");
    // keyClicks appends at the end of the existing text, giving "/in/a.pdfx".
    QTest::keyClicks(FileField(), "x");
    QTest::mouseClick(Find<QToolButton>("sFrameBarMainItem1"), Qt::LeftButton);
    ClickSkin("Birch");
    // After several more refused writes the list still holds its one entry. The file keeps its
    // first content.
    EXPECT_EQ(applicationErrors_, once);
    EXPECT_EQ(FolderField()->text(), "/new/");
    EXPECT_EQ(FileField()->text(), "/in/a.pdfx");
    EXPECT_EQ(window_->SkinManager().SkinName(), "Birch");
    EXPECT_EQ(ReadConf(), content);
    EXPECT_TRUE(messages_.empty());
}

}  // namespace
}  // namespace guitest
