// The real window on Qt's offscreen platform with recording seams: every
// message box and application error is kept for the test to read, and
// conf.ini lives in a folder of the test's own.
#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Main.h"
#include "Settings.h"

namespace guitest {

using ferrask::TLockOptions;
using ferrask::TLockResult;

struct TShownMessage {
    TMessageKind kind;
    QString text;
    QString details;
};

// What a job reports for a file it locked.
inline TLockResult Succeeded(const std::string& message) {
    TLockResult result;
    result.Success = true;
    result.Message = message;
    return result;
}

// Processes the window's events until done() holds. The deadline only keeps a
// broken build from hanging: nothing here measures speed.
inline bool WaitUntil(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(std::chrono::minutes(2));
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QTest::qWait(5);
    }
    return true;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        ferrask::SetSettingsFileOverride(ConfIni().toStdString());
        qApp->setStyleSheet(QString());
    }
    void TearDown() override { ferrask::SetSettingsFileOverride(""); }

    QString ConfIni() const { return temp_.filePath("conf.ini"); }
    QByteArray ReadConf() const {
        QFile file(ConfIni());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void WriteConf(const QByteArray& content) const {
        QFile file(ConfIni());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    ino_t ConfInode() const {
        struct stat info {};
        ::stat(ConfIni().toLocal8Bit().constData(), &info);
        return info.st_ino;
    }

    // Builds and shows the real window with recording seams.
    TfrmMain& Start(const QString& skinsFolder = FERRASK_SKINS_DIR, const QStringList& styles = {"Fusion"}) {
        TfrmMainSeams seams;
        seams.LockFile = [this](const std::string& input, const std::string& folder, const TLockOptions& options) {
            lockCalls_.push_back({input, folder});
            return lock_(input, folder, options);
        };
        seams.ShowMessage = [this](TMessageKind kind, const QString& text, const QString& details) {
            messages_.push_back({kind, text, details});
        };
        seams.ShowApplicationError = [this](const QString& text) { applicationErrors_ << text; };
        seams.SkinsFolder = skinsFolder;
        seams.StyleNames = styles;
        window_ = std::make_unique<TfrmMain>(std::move(seams));
        window_->show();
        return *window_;
    }

    template <class T>
    T* Find(const char* name) const {
        T* child = window_->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QLineEdit* FileField() const { return Find<QLineEdit>("CompressFileIn"); }
    QLineEdit* FolderField() const { return Find<QLineEdit>("DirFileOut"); }
    QListWidget* SkinList() const { return Find<QListWidget>("SkinsListBox"); }
    int CurrentPage() const { return Find<QStackedWidget>("sNoteMain")->currentIndex(); }

    // Presses the button and waits for the job it started, if any.
    void ClickRun() {
        PressRun();
        ASSERT_TRUE(WaitUntil([this] { return !window_->Locking(); }));
    }
    // Presses the button and returns while the job runs.
    void PressRun() { QTest::mouseClick(Find<QPushButton>("btnRun"), Qt::LeftButton); }

    void ClickSkin(const QString& name) {
        const QList<QListWidgetItem*> items = SkinList()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        const QRect rect = SkinList()->visualItemRect(items[0]);
        QTest::mouseClick(SkinList()->viewport(), Qt::LeftButton, {}, rect.center());
    }

    QTemporaryDir temp_;
    std::unique_ptr<TfrmMain> window_;
    // The fake lock job, run on the job's thread.
    std::function<TLockResult(const std::string&, const std::string&, const TLockOptions&)> lock_ =
        [](const std::string&, const std::string&, const TLockOptions&) {
            return Succeeded("report.pdf успешно закрыт.");
        };
    std::vector<std::pair<std::string, std::string>> lockCalls_;
    std::vector<TShownMessage> messages_;
    QStringList applicationErrors_;
};

}  // namespace guitest
