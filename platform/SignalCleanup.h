// Named temporary files that an interrupted process removes before it ends.
#pragma once

#include <string>

namespace qx {

// While alive, the file `path` is removed when SIGINT, SIGTERM or SIGHUP ends
// the process; the process then still dies of that signal, so that its parent
// (a shell reports 128 + the signal's number) sees why. A signal the process
// ignores (nohup) stays ignored, and one that already has a handler keeps it.
class TRemoveOnSignal {
public:
    explicit TRemoveOnSignal(std::string path);
    ~TRemoveOnSignal();
    TRemoveOnSignal(const TRemoveOnSignal&) = delete;
    TRemoveOnSignal& operator=(const TRemoveOnSignal&) = delete;

private:
    std::string path_;
    int slot_ = -1;  // -1 when every slot was taken: the file is then not covered
};

}  // namespace qx
