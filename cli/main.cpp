// pdflock: the lock job from a terminal. This file only picks the mode; each
// mode lives in a file of its own.
#include <iostream>
#include <string>
#include <vector>

#include "InfoCommand.h"
#include "LockCommand.h"
#include "LockJob.h"

int main(int argc, char** argv) {
    ferrask::PrepareProcessForLockJobs();
    if (argc > 1 && std::string(argv[1]) == "--info") {
        std::vector<std::string> files(argv + 2, argv + argc);
        if (files.empty()) {
            std::cerr << "usage: pdflock --info FILE...\n";
            return pdflock::kExitUsage;
        }
        return pdflock::RunInfo(files, std::cout);
    }
    return pdflock::RunLockCommand(argc, argv);
}
