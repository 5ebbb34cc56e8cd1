#include "LockCommand.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LockJob.h"

namespace fs = std::filesystem;

namespace pdflock {

namespace {

const char* const kUsage =
    "Usage: pdflock [-r] [-j N] FILE... -o DIR\n"
    "Locks each PDF FILE into DIR under the same name: RC4 128-bit encryption,\n"
    "an empty user password, the owner password, no permissions.\n"
    "\n"
    "  -o DIR     output folder (created when missing); required\n"
    "  -j N       lock up to N files at once (default 1)\n"
    "  -r         lock every .pdf below a FILE that is a folder, mirroring its tree in DIR\n"
    "  --aes256   encrypt with AES 256-bit (PDF 2.0) instead of RC4 128-bit\n"
    "  --info     print what a PDF holds (pdflock --info FILE)\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "The owner password is FERRASK_OWNER_PASSWORD when set, else the built-in one.\n"
    "Exit status: 0 every file locked, 1 some file not locked, 2 usage error.\n";

struct TOptions {
    std::vector<std::string> inputs;
    std::string outputFolder;
    bool outputGiven = false;
    bool recursive = false;
    int jobs = 1;
    ferrask::TLockEncryption encryption = ferrask::TLockEncryption::RC4_128;
};

// One file to lock and the folder its locked copy goes to.
struct TTask {
    std::string input;
    std::string outputFolder;
};

struct TUsageError {
    std::string message;
};

std::optional<int> ParsePositive(const std::string& text) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
    return value;
}

TOptions ParseOptions(int argc, char** argv) {
    TOptions options;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* what) {
            if (i + 1 >= argc) throw TUsageError{arg + " needs " + what};
            return std::string(argv[++i]);
        };
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            options.inputs.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-o") {
            options.outputFolder = value("a folder");
            options.outputGiven = true;
        } else if (arg == "-j") {
            const auto jobs = ParsePositive(value("a number"));
            if (!jobs) throw TUsageError{"-j needs a number of at least 1"};
            options.jobs = *jobs;
        } else if (arg == "-r") {
            options.recursive = true;
        } else if (arg == "--aes256") {
            options.encryption = ferrask::TLockEncryption::AES256;
        } else {
            throw TUsageError{"unknown option " + arg};
        }
    }
    if (!options.outputGiven) throw TUsageError{"the output folder is missing (-o DIR)"};
    if (options.outputFolder.empty()) throw TUsageError{"the output folder is empty"};
    if (options.inputs.empty()) throw TUsageError{"no file to lock"};
    return options;
}

bool HasPdfExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".pdf";
}

// Every .pdf below folder, each going to the matching subfolder of outputFolder.
// An output folder inside the tree is not walked: its files are earlier results.
std::vector<TTask> TasksBelow(const fs::path& folder, const fs::path& outputFolder) {
    std::vector<TTask> tasks;
    const fs::path output = fs::weakly_canonical(outputFolder);
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied);
         it != fs::recursive_directory_iterator(); ++it) {
        const fs::directory_entry& entry = *it;
        if (entry.is_directory() && fs::weakly_canonical(entry.path()) == output) {
            it.disable_recursion_pending();
            continue;
        }
        if (!entry.is_regular_file() || !HasPdfExtension(entry.path())) continue;
        const fs::path relative = entry.path().parent_path().lexically_relative(folder);
        tasks.push_back({entry.path().string(), (outputFolder / relative).lexically_normal().string()});
    }
    std::sort(tasks.begin(), tasks.end(), [](const TTask& a, const TTask& b) { return a.input < b.input; });
    return tasks;
}

std::vector<TTask> CollectTasks(const TOptions& options) {
    std::vector<TTask> tasks;
    for (const std::string& input : options.inputs) {
        std::error_code error;
        if (!fs::is_directory(input, error)) {
            tasks.push_back({input, options.outputFolder});
        } else if (options.recursive) {
            auto below = TasksBelow(input, options.outputFolder);
            tasks.insert(tasks.end(), below.begin(), below.end());
        } else {
            throw TUsageError{input + " is a folder (use -r to lock the files below it)"};
        }
    }
    return tasks;
}

// Locks the tasks on up to `jobs` threads; each job has its own document.
bool LockAll(const std::vector<TTask>& tasks, int jobs, ferrask::TLockEncryption encryption) {
    std::atomic<size_t> next{0};
    std::atomic<bool> allLocked{true};
    std::mutex outputLock;
    auto worker = [&] {
        for (size_t i = next++; i < tasks.size(); i = next++) {
            const TTask& task = tasks[i];
            std::error_code error;
            fs::create_directories(task.outputFolder, error);
            const ferrask::TLockResult result =
                ferrask::LockFile(task.input, task.outputFolder, {.Encryption = encryption});
            std::lock_guard<std::mutex> guard(outputLock);
            std::cout << result.Message << std::endl;
            for (const std::string& warning : result.Warnings)
                std::cerr << "pdflock: " << task.input << ": warning: " << warning << std::endl;
            if (!result.Success) {
                allLocked = false;
                std::cerr << "pdflock: " << task.input << ": " << result.Reason << std::endl;
            }
        }
    };
    std::vector<std::thread> threads;
    const size_t count = std::min<size_t>(static_cast<size_t>(jobs), tasks.size());
    for (size_t t = 1; t < count; ++t) threads.emplace_back(worker);
    worker();
    for (auto& thread : threads) thread.join();
    return allLocked;
}

}  // namespace

int RunLockCommand(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") break;
        if (arg == "--help") {
            std::cout << kUsage;
            return kExitLocked;
        }
        if (arg == "--version") {
            std::cout << "pdflock " << PDFLOCK_VERSION << std::endl;
            return kExitLocked;
        }
    }
    try {
        const TOptions options = ParseOptions(argc, argv);
        const std::vector<TTask> tasks = CollectTasks(options);
        return LockAll(tasks, options.jobs, options.encryption) ? kExitLocked : kExitFailed;
    } catch (const TUsageError& error) {
        std::cerr << "pdflock: " << error.message << "\n" << kUsage;
        return kExitUsage;
    } catch (const fs::filesystem_error& error) {
        std::cerr << "pdflock: " << error.what() << std::endl;
        return kExitFailed;
    }
}

}  // namespace pdflock
