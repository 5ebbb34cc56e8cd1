// pdflock's command line in lock mode, parsed as Linux tools parse theirs (getopt_long).
#pragma once

#include <string>
#include <vector>

namespace pdflock {

struct TLockCommandLine {
    std::vector<std::string> inputs;
    std::vector<std::string> listFiles;  // --files-from: files naming one input a line ("-" is standard input)
    std::string outputFolder;
    bool recursive = false;
    bool aes256 = false;  // AES 256-bit instead of RC4 128-bit
    bool force = false;
    bool json = false;
    bool help = false;
    bool version = false;
    int jobs = 1;
};

constexpr int kMaxJobs = 256;

// A command line that cannot be run; the message says why.
struct TUsageError {
    std::string message;
};

extern const char* const kUsage;

// Raises TUsageError. --help and --version end the checks: nothing else is required with them.
TLockCommandLine ParseLockCommandLine(int argc, char** argv);

}  // namespace pdflock
