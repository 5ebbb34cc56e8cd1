// Runs pdflock as a user runs it, from a shell, with its two outputs apart.
#pragma once

#include <filesystem>
#include <string>

#include "support/RunCommand.h"
#include "support/ScratchFolder.h"

namespace testsupport {

struct PdflockRun {
    int exitCode;
    std::string out, err;
};

// A shell command line that starts pdflock as "$PDFLOCK".
inline PdflockRun PdflockShell(const std::string& commandLine, const ScratchFolder& folder) {
    const std::string errFile = folder.File(".stderr");
    const auto result = RunCommand("export PDFLOCK=" + Quoted(FERRASK_PDFLOCK) + "; " + commandLine + " 2>" +
                                   Quoted(errFile));
    PdflockRun run{result.exitCode, result.output, ReadWholeFile(errFile)};
    std::filesystem::remove(errFile);
    return run;
}

// pdflock with the arguments, quoted as the caller wrote them.
inline PdflockRun Pdflock(const std::string& arguments, const ScratchFolder& folder) {
    return PdflockShell("\"$PDFLOCK\" " + arguments, folder);
}

}  // namespace testsupport
