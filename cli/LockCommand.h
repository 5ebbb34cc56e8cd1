// pdflock's lock mode: pdflock [-r] [-j N] FILE... -o DIR
#pragma once

namespace pdflock {

// Exit codes of the lock mode.
constexpr int kExitLocked = 0;    // every file was locked
constexpr int kExitFailed = 1;    // at least one file was not
constexpr int kExitUsage = 2;     // the command line was wrong

int RunLockCommand(int argc, char** argv);

}  // namespace pdflock
