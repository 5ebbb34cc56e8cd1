/*
 * Runs the lock mode: RunLockCommand parses the command line, answers --help or --version at once,
 * and otherwise collects the tasks, passes them to RefuseSameOutputs, then hands them to TBatch.
 * TBatch shares one atomic index among up to `jobs` workers, the calling thread among them, so
 * each task is taken exactly once. Each worker either locks its file or builds the result of a
 * failure already recorded on the task. It then reports under one mutex, which keeps the counters
 * and each file's output lines together. The exit code comes from the failed count; a TUsageError
 * prints the usage and returns kExitUsage.
 */
#include "LockCommand.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BatchTasks.h"
#include "Json.h"
#include "LockJob.h"
#include "LockOptions.h"
#include "OutputPath.h"

namespace pdflock {

namespace {

// Fixed notation with three decimals, e.g. 1.23456 becomes "1.235".
std::string Seconds(double seconds) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 3).ptr;
    return std::string(text, end);
}

// An absent value becomes the JSON literal null and a present one its decimal text, e.g. 42 gives
// "42".
template <class Number>
std::string JsonNumber(const std::optional<Number>& value) {
    return value ? std::to_string(*value) : "null";
}

// A failed file's line also says where in it the failure arose, null for what is not known.
std::string JsonLine(const TTask& task, const ferrask::TLockResult& result, double seconds) {
    // The object and offset keys appear only on failed lines; a locked line has neither.
    const std::string location = result.Success ? "" : ",\"object\":" + JsonNumber(result.FailedObject) +
                                                           ",\"offset\":" + JsonNumber(result.FailedOffset);
    return "{\"input\":" + JsonString(task.input) + ",\"output\":" + JsonString(result.OutputPath) +
           ",\"status\":" + JsonString(result.Success ? "locked" : "failed") +
           ",\"reason\":" + JsonString(result.Reason) + location + ",\"warnings\":" + JsonStringArray(result.Warnings) +
           ",\"seconds\":" + Seconds(seconds) + "}";
}

// " (object N, offset M)" with the parts the engine knew; "" when it knew neither.
std::string FailureLocation(const ferrask::TLockResult& result) {
    // Object 12 alone gives " (object 12)", offset 345 alone gives " (offset 345)", and both give
    // " (object 12, offset 345)".
    std::string parts;
    if (result.FailedObject) parts = "object " + std::to_string(*result.FailedObject);
    if (result.FailedOffset) parts += (parts.empty() ? "offset " : ", offset ") + std::to_string(*result.FailedOffset);
    return parts.empty() ? "" : " (" + parts + ")";
}

// The result of a file or folder that failed before any locking.
ferrask::TLockResult KnownFailure(const TTask& task, const std::string& outputFolder) {
    ferrask::TLockResult result;
    result.Failure = task.failure;
    result.Reason = task.reason;
    // Only a task marked as a PDF gets an output path and a message, named by its shown name or
    // else by its file name part.
    if (task.isPdf) {
        result.OutputPath = ferrask::OutputPathFor(task.input, outputFolder, task.subfolder);
        result.Message =
            ferrask::FailedMessage(task.shownName.empty() ? ferrask::FileNamePart(task.input) : task.shownName);
    }
    return result;
}

class TBatch {
public:
    TBatch(const TLockCommandLine& line, const std::vector<TTask>& tasks) : line_(line), tasks_(tasks) {}

    // Locks the tasks on up to `jobs` threads, each job with its own document.
    void Run() {
        std::vector<std::thread> threads;
        // With jobs 4 and 2 tasks, count is 2: one extra thread plus the caller. With no tasks, no
        // thread starts, and the caller's Work returns at once.
        const size_t count = std::min<size_t>(static_cast<size_t>(line_.jobs), tasks_.size());
        for (size_t t = 1; t < count; ++t) threads.emplace_back([this] { Work(); });
        Work();
        for (auto& thread : threads) thread.join();
    }

    int Locked() const { return locked_; }
    int Failed() const { return failed_; }

private:
    void Work() {
        // Each fetch-add of next_ hands out one index, so faster workers simply take more tasks,
        // and the loop ends once the index passes the end.
        for (size_t i = next_++; i < tasks_.size(); i = next_++) {
            const TTask& task = tasks_[i];
            const auto start = std::chrono::steady_clock::now();
            ferrask::TLockResult result;
            if (task.failure != ferrask::TLockFailure::None) {
                result = KnownFailure(task, line_.outputFolder);
            } else {
                ferrask::TLockOptions options;
                options.Force = line_.force;
                if (line_.aes256) options.Encryption = ferrask::TLockEncryption::AES256;
                options.Subfolder = task.subfolder;
                options.DisplayName = task.shownName;
                result = ferrask::LockFile(task.input, line_.outputFolder, options);
            }
            // Timing stops before Report, so waiting for the output mutex is not counted.
            const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
            Report(task, result, seconds.count());
        }
    }

    void Report(const TTask& task, const ferrask::TLockResult& result, double seconds) {
        std::lock_guard<std::mutex> guard(outputLock_);
        // The conditional picks which counter to increment; both are guarded by outputLock_.
        ++(result.Success ? locked_ : failed_);
        if (line_.json)
            std::cout << JsonLine(task, result, seconds) << std::endl;
        else if (!result.Message.empty())
            std::cout << result.Message << std::endl;
        for (const std::string& warning : result.Warnings)
            std::cerr << "pdflock: " << task.input << ": warning: " << warning << std::endl;
        if (!result.Success) {
            std::cerr << "pdflock: " << task.input << ": " << result.Reason << FailureLocation(result);
            // A refusal for hard links gets a hint that --force overrides it.
            if (result.Failure == ferrask::TLockFailure::HardLinks) std::cerr << " (--force locks it all the same)";
            std::cerr << std::endl;
        }
    }

    // Held by reference: the command line and the tasks must outlive the batch, as they do in
    // RunLockCommand.
    const TLockCommandLine& line_;
    const std::vector<TTask>& tasks_;
    std::atomic<size_t> next_{0};
    std::mutex outputLock_;
    int locked_ = 0;
    int failed_ = 0;
};

}  // namespace

int RunLockCommand(int argc, char** argv) {
    try {
        const TLockCommandLine line = ParseLockCommandLine(argc, argv);
        // --help and --version exit with kExitLocked before any file is looked at.
        if (line.help) {
            std::cout << kUsage;
            return kExitLocked;
        }
        if (line.version) {
            std::cout << "pdflock " << PDFLOCK_VERSION << std::endl;
            return kExitLocked;
        }
        std::vector<TTask> tasks = CollectTasks(line);
        RefuseSameOutputs(tasks, line.outputFolder);
        TBatch batch(line, tasks);
        batch.Run();
        // The summary is printed only for more than one task.
        if (tasks.size() > 1) std::cerr << batch.Locked() << " locked, " << batch.Failed() << " failed" << std::endl;
        return batch.Failed() == 0 ? kExitLocked : kExitFailed;
    } catch (const TUsageError& error) {
        std::cerr << "pdflock: " << error.message << "\n" << kUsage;
        return kExitUsage;
    }
}

}  // namespace pdflock
