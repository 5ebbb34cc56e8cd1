// pdflock: the lock job from a terminal. This file only picks the mode; each
// mode lives in a file of its own.
#include <iostream>
#include <string>
#include <vector>

#include "InfoCommand.h"

namespace {

const char* const kUsage =
    "usage: pdflock --info FILE...\n"
    "  --info   load each file and print what was read, one JSON line per file\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string& mode = args.front();
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (mode == "--help" || mode == "-h") {
        std::cout << kUsage;
        return 0;
    }
    if (mode == "--info") {
        if (rest.empty()) {
            std::cerr << kUsage;
            return 2;
        }
        return pdflock::RunInfo(rest, std::cout);
    }
    std::cerr << "pdflock: unknown option " << mode << "\n" << kUsage;
    return 2;
}
