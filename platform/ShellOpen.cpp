#include "ShellOpen.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace qx {

void ShellOpen(const std::string& fileName) {
    std::string program = "xdg-open";
    std::string argument = fileName;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    if (::posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) == 0) {
        // xdg-open hands the file over and ends quickly; reap it so no zombie stays.
        ::waitpid(child, nullptr, 0);
    }
}

}  // namespace qx
