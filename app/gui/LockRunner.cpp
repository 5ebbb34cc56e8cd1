#include "LockRunner.h"

#include <QtConcurrent/QtConcurrentRun>

namespace {

// What an exception that escaped the job becomes: an internal failure, never
// the exception's own text.
ferrask::TLockResult EscapedFailure() {
    ferrask::TLockResult result;
    result.Success = false;
    result.Failure = ferrask::TLockFailure::Internal;
    return result;
}

}  // namespace

TLockRunner::TLockRunner(TLockFunction lockFile, QObject* parent) : QObject(parent), lockFile_(std::move(lockFile)) {
    connect(&watcher_, &QFutureWatcher<ferrask::TLockResult>::finished, this, &TLockRunner::JobFinished);
}

TLockRunner::~TLockRunner() { watcher_.waitForFinished(); }

bool TLockRunner::Start(const std::string& inputFile, const std::string& outputFolder) {
    if (busy_) return false;
    busy_ = true;
    watcher_.setFuture(QtConcurrent::run([this, inputFile, outputFolder] {
        ferrask::TLockOptions options;
        // Emitted on the job's thread; receivers in the window's thread get
        // it queued.
        options.OnProgress = [this](int percent) { emit Progress(percent); };
        try {
            return lockFile_(inputFile, outputFolder, options);
        } catch (...) {
            return EscapedFailure();
        }
    }));
    return true;
}

void TLockRunner::WaitForFinished() { watcher_.waitForFinished(); }

void TLockRunner::JobFinished() {
    busy_ = false;
    emit Finished(watcher_.result());
}
