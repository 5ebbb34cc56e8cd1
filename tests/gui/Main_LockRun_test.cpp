// The lock job as the window runs it: on a thread of its own, one at a time,
// with progress, and a failure box that says why in Russian.
#include <QCursor>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <atomic>
#include <thread>

#include "Gate.h"
#include "WindowTest.h"

namespace guitest {
namespace {

using ferrask::TLockFailure;

// Lists the five controls that must be disabled while a job runs, so they can be checked before
// and after it.
class WindowLockRunTest : public WindowTest {
protected:
    QList<QWidget*> LockInputs() const {
        return {FileField(), FolderField(), Find<QWidget>("CompressFileInBrowse"), Find<QWidget>("DirFileOutBrowse"),
                Find<QPushButton>("btnRun")};
    }
    QProgressBar* ProgressBar() const { return Find<QProgressBar>("pbLock"); }
};

TEST_F(WindowLockRunTest, JobRunsOffTheWindowThreadWhileTheWindowAnswers) {
    TGate gate;
    std::atomic<std::thread::id> jobThread;
    // The fake job reports 5 and 30, then blocks on the gate until the test opens it. This lets
    // the test look at the window mid-job. It also records its thread so that it can be compared
    // with the test's thread.
    lock_ = [&](const std::string&, const std::string&, const TLockOptions& options) {
        jobThread = std::this_thread::get_id();
        options.OnProgress(5);
        options.OnProgress(30);
        gate.Wait();
        options.OnProgress(100);
        return Succeeded("a.pdf успешно закрыт.");
    };
    Start();
    FileField()->setText("/in/a.pdf");
    FolderField()->setText("/out/");
    QList<int> shown;
    QObject::connect(ProgressBar(), &QProgressBar::valueChanged, [&shown](int value) { shown << value; });

    PressRun();
    // The progress reported so far arrives while the job still waits.
    ASSERT_TRUE(WaitUntil([&] { return ProgressBar()->value() == 30; }));
    EXPECT_TRUE(window_->Locking());
    for (QWidget* input : LockInputs()) EXPECT_FALSE(input->isEnabled()) << input->objectName().toStdString();
    EXPECT_TRUE(ProgressBar()->isVisible());
    // A busy override cursor is expected during the job. It must be gone afterwards, not left
    // stacked.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    // The window answers: another page opens, and nothing starts a second job.
    QTest::mouseClick(Find<QToolButton>("sFrameBarMainItem2"), Qt::LeftButton);
    EXPECT_EQ(CurrentPage(), 2);
    QTest::keyClick(FileField(), Qt::Key_Return);
    EXPECT_TRUE(messages_.empty());

    // Opening the gate lets the blocked job report 100 and finish.
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return !window_->Locking(); }));
    EXPECT_NE(jobThread.load(), std::this_thread::get_id());
    EXPECT_EQ(lockCalls_.size(), 1u);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "a.pdf успешно закрыт.");
    for (QWidget* input : LockInputs()) EXPECT_TRUE(input->isEnabled()) << input->objectName().toStdString();
    EXPECT_FALSE(ProgressBar()->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The bar received exactly 5, 30 and 100, with no other value emitted between them.
    EXPECT_EQ(shown, (QList<int>{5, 30, 100}));

    // A second job starts from an empty bar.
    shown.clear();
    // The gate stays open, so the second job runs straight through and must show the same three
    // values again.
    ClickRun();
    EXPECT_EQ(lockCalls_.size(), 2u);
    EXPECT_EQ(shown, (QList<int>{5, 30, 100}));
}

// For every failure kind the box shows the job's message as its text, and a fixed Russian sentence
// as details. The job's English Reason never appears. Internal and an unknown kind such as 250
// both fall back to the internal-error text with the file's base name.
TEST_F(WindowLockRunTest, FailureBoxKeepsItsTextAndSaysWhyInRussian) {
    const QString name = "Отчёт за май.pdf";
    const struct {
        TLockFailure failure;
        QString details;
    } cases[] = {
        {TLockFailure::Damaged, "Это не PDF файл, или он повреждён и не читается."},
        {TLockFailure::NeedsPassword, "Файл защищён паролем: без пароля его не открыть."},
        {TLockFailure::AlreadyLocked, "Файл уже закрыт: изменить его защиту может только владелец."},
        {TLockFailure::NoSpace, "На диске не хватает места для файла."},
        {TLockFailure::NoPermission, "Нет прав на запись в каталог."},
        {TLockFailure::FolderMissing, "Каталог не существует, и его нельзя создать."},
        {TLockFailure::InputUnreadable, "Файл не найден или его нельзя прочитать."},
        {TLockFailure::HardLinks, "У файла есть другие имена: закрыть его на месте нельзя, они остались бы открытыми."},
        {TLockFailure::UnsupportedEncryption, "Файл зашифрован способом, который программа не умеет открывать."},
        {TLockFailure::Internal, "Внутренняя ошибка: " + name},
        // A kind this window does not know yet.
        {static_cast<TLockFailure>(250), "Внутренняя ошибка: " + name},
    };
    Start();
    // The field holds "/in/" plus the name, but the internal-error details expect the base name
    // only.
    FileField()->setText("/in/" + name);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.details.toStdString());
        messages_.clear();
        // The lambda captures c by reference; the loop item lives through the click that calls it.
        lock_ = [&c](const std::string&, const std::string&, const TLockOptions&) {
            TLockResult result;
            result.Message = "Произошла ошибка. Отчёт за май.pdf не закрыт.";
            result.Reason = "Invalid PDF header (English, technical)";
            result.Failure = c.failure;
            return result;
        };
        ClickRun();
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].kind, TMessageKind::mkError);
        EXPECT_EQ(messages_[0].text, "Произошла ошибка. " + name + " не закрыт.");
        EXPECT_EQ(messages_[0].details, c.details);
    }

    // Success has nothing to explain.
    messages_.clear();
    lock_ = [](const std::string&, const std::string&, const TLockOptions&) {
        return Succeeded("Отчёт за май.pdf успешно закрыт.");
    };
    ClickRun();
    ASSERT_EQ(messages_.size(), 1u);
    // A successful result leaves the details section empty.
    EXPECT_EQ(messages_[0].details, "");
}

TEST_F(WindowLockRunTest, EnterInEitherFieldRunsTheLock) {
    Start();
    FileField()->setText("/in/a.pdf");
    FolderField()->setText("/out/");
    for (QLineEdit* field : {FileField(), FolderField()}) {
        SCOPED_TRACE(field->objectName().toStdString());
        lockCalls_.clear();
        messages_.clear();
        // keyClick does not wait for the job, so WaitUntil holds until Locking ends. Then exactly
        // one call with both field values is checked.
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(WaitUntil([&] { return !window_->Locking(); }));
        EXPECT_EQ(lockCalls_, (std::vector<std::pair<std::string, std::string>>{{"/in/a.pdf", "/out/"}}));
        EXPECT_EQ(messages_.size(), 1u);
    }
}

}  // namespace
}  // namespace guitest
