// Runs the lock job on a thread of its own, one job at a time, so that the
// window keeps drawing and answering while a large file is locked.
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <functional>
#include <string>

#include "LockJob.h"

class TLockRunner : public QObject {
    Q_OBJECT
public:
    // The job itself: input file and output folder as typed, and the options
    // through which it reports its progress.
    using TLockFunction = std::function<ferrask::TLockResult(const std::string& inputFile,
                                                             const std::string& outputFolder,
                                                             const ferrask::TLockOptions& options)>;

    explicit TLockRunner(TLockFunction lockFile, QObject* parent = nullptr);
    // Waits for a running job: its file is never left half-written.
    ~TLockRunner() override;

    bool Busy() const { return busy_; }

    // Starts a job; refused (false) while another one runs.
    bool Start(const std::string& inputFile, const std::string& outputFolder);

    // Blocks until the running job, if any, has finished. Finished is still
    // delivered afterwards, through the event loop.
    void WaitForFinished();

signals:
    // The share of the job done, 0 to 100, never falling; delivered in the
    // runner's thread.
    void Progress(int percent);
    // The job's result; delivered in the runner's thread.
    void Finished(const ferrask::TLockResult& result);

private:
    void JobFinished();

    TLockFunction lockFile_;
    QFutureWatcher<ferrask::TLockResult> watcher_;
    bool busy_ = false;
};
