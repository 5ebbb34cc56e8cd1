// What a desktop user expects of the window: drops, the active skin marked,
// Qt's own texts in Russian, English for an English locale.
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTranslator>
#include <QUrl>

#include "FailureDetails.h"
#include "Translations.h"
#include "WindowTest.h"

namespace guitest {
namespace {

// Adds drag-and-drop and files of its own, kept in a temporary folder that lives as long as the
// test.
class WindowDesktopTest : public WindowTest {
protected:
    // Drags urls over the window and drops them; whether the window took them.
    bool Drop(const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint centre = window_->rect().center();
        // The enter event goes first, as in a real drag. A window that refuses the enter never
        // gets the drop, and false is returned without sending it.
        QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &drop);
        return drop.isAccepted();
    }
    // Writes content into files_ and returns the full path. A failed open is recorded by
    // EXPECT_TRUE, but the path is still returned.
    QString MakeFile(const QString& name, const QByteArray& content) const {
        QFile file(files_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }

    QTemporaryDir files_;
};

TEST_F(WindowDesktopTest, DroppedPdfFillsTheFileFieldAndAFolderTheFolderField) {
    const QString pdf = MakeFile("Отчёт.pdf", "%PDF-1.4\n%%EOF\n");
    const QString notes = MakeFile("notes.txt", "just words\n");
    const QString folder = files_.filePath("Выход");
    ASSERT_TRUE(QDir().mkdir(folder));
    Start();
    FileField()->setText("/in/a.pdf");
    FolderField()->setText("/out/");

    // Cases run in order against the fields left by earlier ones. A text file, two urls at once, a
    // remote url and a file that does not exist are all refused and leave both fields as set. Then
    // the PDF replaces the file field, and the folder fills the folder field with "/" appended.
    const struct {
        QList<QUrl> urls;
        bool taken;
        QString file, folder;
    } cases[] = {
        {{QUrl::fromLocalFile(notes)}, false, "/in/a.pdf", "/out/"},
        {{QUrl::fromLocalFile(pdf), QUrl::fromLocalFile(folder)}, false, "/in/a.pdf", "/out/"},
        {{QUrl("https://www.tolbrek.example/a.pdf")}, false, "/in/a.pdf", "/out/"},
        {{QUrl::fromLocalFile(files_.filePath("gone.pdf"))}, false, "/in/a.pdf", "/out/"},
        {{QUrl::fromLocalFile(pdf)}, true, pdf, "/out/"},
        {{QUrl::fromLocalFile(folder)}, true, pdf, folder + "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.urls.first().toString().toStdString());
        EXPECT_EQ(Drop(c.urls), c.taken);
        EXPECT_EQ(FileField()->text(), c.file);
        EXPECT_EQ(FolderField()->text(), c.folder);
    }
    // Accepted drops are also saved, under Options as File and Dir.
    EXPECT_EQ(QString::fromStdString(ferrask::ReadSetting("Options", "File")), pdf);
    EXPECT_EQ(QString::fromStdString(ferrask::ReadSetting("Options", "Dir")), folder + "/");
}

TEST_F(WindowDesktopTest, FileGivenToTheProgramFillsTheFileField) {
    Start();
    // A file handed to the window through OpenFile fills the field and is saved just like a
    // dropped one.
    window_->OpenFile("/home/u/Загрузки/счёт.pdf");
    EXPECT_EQ(FileField()->text(), "/home/u/Загрузки/счёт.pdf");
    EXPECT_EQ(QString::fromStdString(ferrask::ReadSetting("Options", "File")), "/home/u/Загрузки/счёт.pdf");
}

TEST_F(WindowDesktopTest, ActiveSkinIsSelectedInTheListAtStart) {
    const struct {
        QByteArray skin;
        QString selected;  // empty: none, the name is no skin of the list
    } cases[] = {{"Graphite", "Graphite"}, {"Fusion", "Fusion"}, {"Gone", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skin.toStdString());
        // Each case writes a fresh settings file before Start, so every start reads that case's
        // skin.
        WriteConf("[Options]\nSkin=" + c.skin + "\nDir=/out/\nFile=/in/a.pdf\n");
        Start();
        const QList<QListWidgetItem*> selected = SkinList()->selectedItems();
        if (c.selected.isEmpty()) {
            EXPECT_TRUE(selected.isEmpty());
        } else {
            ASSERT_EQ(selected.size(), 1);
            EXPECT_EQ(selected[0]->text(), c.selected);
            EXPECT_EQ(SkinList()->currentItem(), selected[0]);
        }
    }
}

// The four arguments are checked in order language, lcAll, lcMessages, lang, and the first
// non-empty one decides. For example, "ru:en" before an English lang gives Russian because only
// its first entry counts. "C" in lcMessages before an English lang also gives Russian, since a set
// variable that asks for no language still wins. A lone "de_DE.UTF-8" gives Russian as well.
TEST(LanguageTest, EnglishOnlyWhenTheFirstLocaleVariableSetAsksForIt) {
    const struct {
        QString language, lcAll, lcMessages, lang;
        TUiLanguage expected;
    } cases[] = {
        {"", "", "", "", TUiLanguage::Russian},
        {"", "", "", "C", TUiLanguage::Russian},
        {"", "", "", "C.UTF-8", TUiLanguage::Russian},
        {"", "", "", "ru_RU.UTF-8", TUiLanguage::Russian},
        {"", "", "", "de_DE.UTF-8", TUiLanguage::Russian},
        {"", "", "", "en_US.UTF-8", TUiLanguage::English},
        {"en_GB:en", "", "", "ru_RU.UTF-8", TUiLanguage::English},
        {"ru:en", "", "", "en_US.UTF-8", TUiLanguage::Russian},
        {"", "en_US.UTF-8", "", "ru_RU.UTF-8", TUiLanguage::English},
        {"", "", "C", "en_US.UTF-8", TUiLanguage::Russian},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.language + "|" + c.lcAll + "|" + c.lcMessages + "|" + c.lang).toStdString());
        EXPECT_EQ(LanguageFor(c.language, c.lcAll, c.lcMessages, c.lang), c.expected);
    }
}

// Installs a language's translators for one test and removes them after it.
class TranslatedWindowTest : public WindowDesktopTest {
protected:
    // Keeps the translators that were installed so that TearDown can remove them.
    void Install(TUiLanguage language) { translators_ = InstallTranslations(language); }
    void TearDown() override {
        // Removing and deleting the translators before the base TearDown lets the next test start
        // with no translations installed.
        for (QTranslator* translator : translators_) QCoreApplication::removeTranslator(translator);
        qDeleteAll(translators_);
        WindowDesktopTest::TearDown();
    }
    QList<QTranslator*> translators_;
};

TEST_F(TranslatedWindowTest, QtsOwnTextsAreRussian) {
    Install(TUiLanguage::Russian);
    // Exactly one translator is expected. The message points at Qt's Russian files when none could
    // be installed.
    ASSERT_EQ(translators_.size(), 1) << "Qt's Russian translations are not installed";
    // Qt's buttons, dialogs and the message box's details button.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Отмена");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Перейти к:");
    EXPECT_EQ(QCoreApplication::translate("QMessageBox", "Show Details..."), "Показать подробности...");
    // Our own texts stay as they are.
    Start();
    // The window's own button text is untouched by Qt's translator, including the space before the
    // line break.
    EXPECT_EQ(Find<QPushButton>("btnRun")->text(), "Закрыть \nPDF файл");
}

TEST_F(TranslatedWindowTest, AnEnglishLocaleGetsEnglishTexts) {
    Install(TUiLanguage::English);
    ASSERT_EQ(translators_.size(), 1);
    Start();
    // With English installed, the window's labels, FailureDetails and the result message of a run
    // are all in English.
    EXPECT_EQ(Find<QPushButton>("btnRun")->text(), "Lock\nPDF file");
    EXPECT_EQ(Find<QLabel>("lbl1")->text(), "Choose the PDF file to lock");
    EXPECT_EQ(FailureDetails(ferrask::TLockFailure::Internal, "a.pdf"), "Internal error: a.pdf");
    FileField()->setText("/in/a.pdf");
    ClickRun();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "a.pdf locked.");
    // Qt's own strings stay English under the English translator.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

}  // namespace
}  // namespace guitest
