// The window running the program's real lock job on copies of corpus files;
// qpdf judges what it wrote.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>

#include <algorithm>
#include <functional>
#include <optional>

#include "Gate.h"
#include "WindowTest.h"
#include "support/Corpus.h"

namespace guitest {
namespace {

const QString FourPageFile = FERRASK_CORPUS_DIR "/004-pdflatex-4-pages/pdflatex-4-pages.pdf";

struct TToolRun {
    int exitCode = -1;
    QByteArray output;
};

TToolRun RunQpdf(const QStringList& arguments) {
    QProcess qpdf;
    qpdf.setProcessChannelMode(QProcess::MergedChannels);
    qpdf.start("qpdf", arguments);
    // No time limit: the test waits for qpdf however long it takes.
    if (!qpdf.waitForFinished(-1)) return {};
    return {qpdf.exitStatus() == QProcess::NormalExit ? qpdf.exitCode() : -1, qpdf.readAll()};
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file opens with the empty user password only, RC4 128-bit, no permission,
// every page of the input, and qpdf finds nothing wrong in it.
void ExpectLocked(const QString& path) {
    SCOPED_TRACE(path.toStdString());
    const TToolRun json = RunQpdf({"--json", "--json-key=encrypt", "--password=", path});
    // qpdf exits with 3 when it only warns; the check below fails on any warning.
    ASSERT_TRUE(json.exitCode == 0 || json.exitCode == 3) << json.output.toStdString();
    const QJsonObject encrypt = QJsonDocument::fromJson(json.output).object()["encrypt"].toObject();
    const QJsonObject parameters = encrypt["parameters"].toObject();
    EXPECT_TRUE(encrypt["encrypted"].toBool());
    EXPECT_TRUE(encrypt["userpasswordmatched"].toBool());
    EXPECT_FALSE(encrypt["ownerpasswordmatched"].toBool());
    EXPECT_EQ(parameters["method"].toString(), "RC4");
    EXPECT_EQ(parameters["bits"].toInt(), 128);
    EXPECT_EQ(parameters["V"].toInt(), 2);
    EXPECT_EQ(parameters["R"].toInt(), 3);
    EXPECT_EQ(parameters["P"].toInt(), -3904);

    const TToolRun check = RunQpdf({"--check", "--password=", path});
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    EXPECT_EQ(RunQpdf({"--show-npages", "--password=", path}).output.trimmed(), "4");
}

class WindowLockJobTest : public WindowTest {
protected:
    void SetUp() override {
        FERRASK_SKIP_WITHOUT_CORPUS();
        WindowTest::SetUp();
        ASSERT_TRUE(files_.isValid());
        lock_ = TfrmMainSeams::Defaults().LockFile;
        Start();
    }

    // A folder below the test's own, made when missing.
    QString Folder(const QString& name) const {
        QDir().mkpath(files_.filePath(name));
        return files_.filePath(name);
    }
    // The corpus file copied into folder under name.
    QString CopyOfFourPages(const QString& folder, const QString& name) const {
        const QString path = folder + "/" + name;
        EXPECT_TRUE(QFile::copy(FourPageFile, path));
        return path;
    }
    // Fills both fields as the user would, the folder first, and presses the button.
    void RunWith(const QString& file, const QString& folder) {
        FolderField()->setText(folder);
        FileField()->setText(file);
        messages_.clear();
        ClickRun();
    }
    // details: the box's details section, when the case fixes it.
    void ExpectOneMessage(TMessageKind kind, const QString& text,
                          const std::optional<QString>& details = QString()) const {
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].kind, kind);
        EXPECT_EQ(messages_[0].text, text);
        if (details) {
            EXPECT_EQ(messages_[0].details, *details);
        }
    }

    QTemporaryDir files_;
};

TEST_F(WindowLockJobTest, LocksACorpusFileIntoTheOutputFolder) {
    const QString input = CopyOfFourPages(Folder("in"), "Отчёт за год.pdf");
    const QString output = Folder("out");
    QList<int> progress;
    QObject::connect(Find<QProgressBar>("pbLock"), &QProgressBar::valueChanged,
                     [&progress](int value) { progress << value; });
    RunWith(input, output);  // typed without the closing "/"

    ExpectOneMessage(TMessageKind::mkInformation, "Отчёт за год.pdf успешно закрыт.");
    // The bar rose with the job, to the end.
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(std::adjacent_find(progress.begin(), progress.end(), std::greater_equal<int>()), progress.end());
    EXPECT_GT(progress.size(), 2);
    EXPECT_EQ(progress.last(), 100);
    ExpectLocked(output + "/Отчёт за год.pdf");
    EXPECT_EQ(ReadFile(input), ReadFile(FourPageFile)) << "the input was changed";
    EXPECT_EQ(QDir(output).entryList(QDir::Files), QStringList{"Отчёт за год.pdf"});
    EXPECT_TRUE(applicationErrors_.isEmpty());
}

TEST_F(WindowLockJobTest, LocksInPlaceThenRefusesToLockTwice) {
    const QString folder = Folder("both");
    const QString input = CopyOfFourPages(folder, "twice.pdf");
    // An empty folder field takes the input's folder.
    RunWith(input, "");
    ASSERT_EQ(FolderField()->text(), folder + "/");

    ExpectOneMessage(TMessageKind::mkInformation, "twice.pdf успешно закрыт.");
    ExpectLocked(input);
    const QByteArray locked = ReadFile(input);
    EXPECT_NE(locked, ReadFile(FourPageFile)) << "the input was not replaced";

    messages_.clear();
    ClickRun();
    ExpectOneMessage(TMessageKind::mkError, "Произошла ошибка. twice.pdf не закрыт.",
                     "Файл уже закрыт: изменить его защиту может только владелец.");
    EXPECT_EQ(ReadFile(input), locked) << "the failed run changed the file";
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"twice.pdf"}) << "a temporary file was left";
}

TEST_F(WindowLockJobTest, AFailedJobNamesTheFileAndWritesNothing) {
    const QString input = Folder("in");
    QFile notPdf(input + "/notes.pdf");
    ASSERT_TRUE(notPdf.open(QIODevice::WriteOnly));
    notPdf.write("Just a few words, no PDF at all.\n");
    notPdf.close();
    const QString damaged = "Это не PDF файл, или он повреждён и не читается.";
    const struct {
        QString file;
        QString message;
        std::optional<QString> details;
    } cases[] = {
        // A reason of its own for a missing file belongs to the job.
        {input + "/missing.pdf", "Произошла ошибка. missing.pdf не закрыт.", std::nullopt},
        {input + "/notes.pdf", "Произошла ошибка. notes.pdf не закрыт.", damaged},
    };
    const QString output = Folder("out");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        RunWith(c.file, output);
        ExpectOneMessage(TMessageKind::mkError, c.message, c.details);
        EXPECT_TRUE(QDir(output).isEmpty());
    }
    EXPECT_TRUE(applicationErrors_.isEmpty());
}

TEST_F(WindowLockJobTest, ClosingTheWindowDuringAJobLetsItFinishTheFile) {
    const QString input = CopyOfFourPages(Folder("in"), "late.pdf");
    const QString output = Folder("out");
    // The job stops at its first progress until the window is being closed.
    TGate closing;
    lock_ = [&closing](const std::string& file, const std::string& folder, const TLockOptions& options) {
        TLockOptions held;
        bool first = true;
        held.OnProgress = [&](int percent) {
            if (std::exchange(first, false)) closing.Wait();
            options.OnProgress(percent);
        };
        return ferrask::LockFile(file, folder, held);
    };
    struct THideWatch : QObject {
        TGate& gate;
        explicit THideWatch(TGate& g) : gate(g) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Hide) gate.Open();
            return false;
        }
    } hideWatch(closing);
    window_->installEventFilter(&hideWatch);

    FolderField()->setText(output);
    FileField()->setText(input);
    PressRun();
    ASSERT_TRUE(window_->Locking());
    window_->close();
    // close() came back only once the locked file was in place.
    const bool writtenWhenClosed = QFileInfo::exists(output + "/late.pdf");
    EXPECT_TRUE(writtenWhenClosed);
    EXPECT_FALSE(window_->isVisible());
    ExpectLocked(output + "/late.pdf");
    EXPECT_EQ(QDir(output).entryList(QDir::Files), QStringList{"late.pdf"});
    ASSERT_TRUE(WaitUntil([this] { return !window_->Locking(); }));
    EXPECT_TRUE(messages_.empty()) << "a result box for a closed window";
}

}  // namespace
}  // namespace guitest
