#include "SignalCleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace qx {

namespace {

// The handler may only read plain memory and call async-signal-safe functions:
// the names sit in a fixed table of lock-free pointers.
constexpr int kSlots = 512;
std::atomic<const char*> gNames[kSlots];
static_assert(std::atomic<const char*>::is_always_lock_free);

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveNamesAndDie(int signalNumber) {
    for (auto& name : gNames)
        if (const char* path = name.load()) ::unlink(path);
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);  // delivered when the handler returns: the default action ends the process
}

void InstallHandlers() {
    for (int signalNumber : kSignals) {
        struct sigaction current {};
        if (::sigaction(signalNumber, nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) continue;
        struct sigaction ours {};
        ours.sa_handler = RemoveNamesAndDie;
        sigemptyset(&ours.sa_mask);
        ::sigaction(signalNumber, &ours, nullptr);
    }
}

}  // namespace

TRemoveOnSignal::TRemoveOnSignal(std::string path) : path_(std::move(path)) {
    static std::once_flag installed;
    std::call_once(installed, InstallHandlers);
    for (int i = 0; i < kSlots; ++i) {
        const char* empty = nullptr;
        if (gNames[i].compare_exchange_strong(empty, path_.c_str())) {
            slot_ = i;
            break;
        }
    }
}

TRemoveOnSignal::~TRemoveOnSignal() {
    if (slot_ >= 0) gNames[slot_].store(nullptr);
}

}  // namespace qx
