/*
 * Turns argv into a TLockCommandLine with getopt_long and reports every problem as a TUsageError
 * whose message is printed with kUsage. getopt's global state is reset on each call, and its own
 * messages are silenced.
 */
#include "LockOptions.h"

#include <getopt.h>

#include <charconv>

namespace pdflock {

const char* const kUsage =
    "Usage: pdflock [-r] [-j N] FILE... -o DIR\n"
    "Locks each PDF FILE into DIR under the same name: RC4 128-bit encryption,\n"
    "an empty user password, the owner password, no permissions.\n"
    "\n"
    "  -o, --output=DIR      output folder (created when missing); required\n"
    "  -j, --jobs=N          lock up to N files at once (1 to 256, default 1)\n"
    "  -r, --recursive       lock every .pdf below a FILE that is a folder, mirroring its tree in DIR\n"
    "      --files-from=LIST also lock the files LIST names, one a line (- reads standard input)\n"
    "      --aes256          encrypt with AES 256-bit (PDF 2.0) instead of RC4 128-bit\n"
    "      --force           lock a file with several names (hard links) in place all the same\n"
    "      --json            one JSON line per file on standard output instead of the messages\n"
    "      --info            print what a PDF holds (pdflock --info FILE)\n"
    "      --help            show this text\n"
    "      --version         show the version\n"
    "\n"
    "The owner password is FERRASK_OWNER_PASSWORD when set, else the built-in one.\n"
    "Exit status: 0 every file locked, 1 some file not locked, 2 usage error.\n";

namespace {

// Long-only codes start at 1000 so they cannot collide with short option characters or getopt's
// '?' and ':' returns; OptionText relies on this.
enum TLongOnly { kFilesFrom = 1000, kAes256, kForce, kJson, kHelp, kVersion };

const option kOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"jobs", required_argument, nullptr, 'j'},
    {"recursive", no_argument, nullptr, 'r'},
    {"files-from", required_argument, nullptr, kFilesFrom},
    {"aes256", no_argument, nullptr, kAes256},
    {"force", no_argument, nullptr, kForce},
    {"json", no_argument, nullptr, kJson},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// The whole text must be digits; a leading '+' or trailing junk is not a number. "8" gives 8,
// while "0", "300" and an integer too big for long long are reported as out of range rather than
// as not a number.
int ParseJobs(const std::string& text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    const bool number = !text.empty() && end == text.data() + text.size() &&
                        (error == std::errc() || error == std::errc::result_out_of_range);
    if (!number) throw TUsageError{"-j needs a number of jobs, not \"" + text + "\""};
    if (error != std::errc() || value < 1 || value > kMaxJobs)
        throw TUsageError{"-j " + text + " is out of range: the number of jobs is from 1 to " +
                          std::to_string(kMaxJobs)};
    return static_cast<int>(value);
}

// The option as the user wrote it, for messages.
std::string OptionText(int code, char** argv) {
    // For an unknown long option optopt is 0, and for a long-only code it is 1000 or more, so the
    // word from argv is shown instead of one character.
    if (code != 0 && code < 256) return std::string("-") + static_cast<char>(code);
    return argv[optind - 1];
}

}  // namespace

TLockCommandLine ParseLockCommandLine(int argc, char** argv) {
    TLockCommandLine line;
    bool outputGiven = false;
    opterr = 0;  // the messages are ours, followed by the usage
    // Restarting at 1 lets the parser run again in the same process.
    optind = 1;
    // The leading ':' makes a missing value return ':' instead of '?', which tells "needs a value"
    // apart from an unknown option. GNU getopt_long permutes argv, so files may come before -o.
    for (int code; (code = ::getopt_long(argc, argv, ":o:j:r", kOptions, nullptr)) != -1;) {
        switch (code) {
            case 'o': line.outputFolder = optarg; outputGiven = true; break;
            case 'j': line.jobs = ParseJobs(optarg); break;
            case 'r': line.recursive = true; break;
            case kFilesFrom: line.listFiles.push_back(optarg); break;
            case kAes256: line.aes256 = true; break;
            case kForce: line.force = true; break;
            case kJson: line.json = true; break;
            // Remaining options and all later checks are skipped.
            case kHelp: line.help = true; return line;
            case kVersion: line.version = true; return line;
            // argv[optind - 1] is the word holding the option that lacks its value.
            case ':': throw TUsageError{std::string(argv[optind - 1]) + " needs a value"};
            default: throw TUsageError{"unknown option " + OptionText(optopt, argv)};
        }
    }
    // After permutation, optind points at the first operand, and everything from there on is an
    // input.
    line.inputs.assign(argv + optind, argv + argc);
    if (!outputGiven) throw TUsageError{"the output folder is missing (-o DIR)"};
    // This is checked apart from a missing -o, because `-o ""` sets outputGiven with an empty
    // folder.
    if (line.outputFolder.empty()) throw TUsageError{"the output folder is empty"};
    // A --files-from list alone is enough; its lines are read later.
    if (line.inputs.empty() && line.listFiles.empty()) throw TUsageError{"no file to lock"};
    return line;
}

}  // namespace pdflock
