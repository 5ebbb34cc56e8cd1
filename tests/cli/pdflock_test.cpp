// pdflock as a user runs it: arguments, exit codes, messages, folders.
#include <gtest/gtest.h>

#include "support/Corpus.h"
#include "support/Pdflock.h"
#include "support/RunCommand.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::Pdflock;
using testsupport::PdflockRun;
using testsupport::Quoted;
using testsupport::RunCommand;
using testsupport::ScratchFolder;
using testsupport::kCorpus;
using testsupport::kOnePage;
using testsupport::kFourPages;
using testsupport::IsLocked;

// Each argument string must be refused before any work starts. The cases are: an input with no -o,
// -o with no input, -o with no folder after it, an unknown -x, zero jobs, a job count that is not
// a number, and a folder as input without -r. Each must exit with 2 and print the usage line on
// stderr.
TEST(Pdflock, UsageErrorsExitWithTwo) {
    ScratchFolder folder;
    const std::string in = Quoted(kOnePage);
    for (const std::string& arguments : {in, "-o " + Quoted(folder.File("o")), in + " -o", in + " -x -o out",
                                         "-j 0 " + in + " -o out", "-j many " + in + " -o out",
                                         Quoted(folder.Path().string()) + " -o out"}) {
        const PdflockRun run = Pdflock(arguments, folder);
        // Streaming the arguments into the expectation names the failing case in gtest's report.
        EXPECT_EQ(run.exitCode, 2) << arguments;
        EXPECT_NE(run.err.find("Usage: pdflock"), std::string::npos) << arguments;
    }
    EXPECT_TRUE(folder.Entries().empty());  // nothing was created, not even the output folder
}

TEST(Pdflock, HelpAndVersion) {
    ScratchFolder folder;
    const PdflockRun help = Pdflock("--help", folder);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: pdflock [-r] [-j N] FILE... -o DIR"), std::string::npos);
    const PdflockRun version = Pdflock("--version", folder);
    EXPECT_EQ(version.exitCode, 0);
    // rfind at position 0 only matches at the very start, so this checks that stdout begins with
    // "pdflock ".
    EXPECT_EQ(version.out.rfind("pdflock ", 0), 0u);
}

// One input of three is missing. The run still locks the other two, so one failure does not stop
// the rest.
TEST(Pdflock, LocksEachFileAndReportsTheOnesThatFail) {
    FERRASK_SKIP_WITHOUT_CORPUS();
    ScratchFolder folder;
    const std::string out = folder.File("new/out");  // created when missing
    const PdflockRun run = Pdflock(Quoted(kOnePage) + " " + Quoted(folder.File("missing.pdf")) + " " + Quoted(kFourPages) +
                                " -o " + Quoted(out),
                            folder);
    // With two successes and one failure the whole run exits with 1.
    EXPECT_EQ(run.exitCode, 1);
    // stdout has one line per input, in argument order, each naming the file by its base name
    // only. The failure's reason appears on stderr instead.
    EXPECT_EQ(run.out,
              "minimal-document.pdf успешно закрыт.\n"
              "Произошла ошибка. missing.pdf не закрыт.\n"
              "pdflatex-4-pages.pdf успешно закрыт.\n");
    EXPECT_NE(run.err.find("missing.pdf\". No such file or directory\n"), std::string::npos) << run.err;
    // The leading newline makes the summary a line of its own after the reasons, e.g. "2 locked, 1
    // failed".
    EXPECT_NE(run.err.find("\n2 locked, 1 failed\n"), std::string::npos) << run.err;
    EXPECT_TRUE(IsLocked(out + "/minimal-document.pdf"));
    EXPECT_TRUE(IsLocked(out + "/pdflatex-4-pages.pdf"));
}

TEST(Pdflock, RecursiveParallelRunMirrorsTheTree) {
    FERRASK_SKIP_WITHOUT_CORPUS();
    ScratchFolder folder;
    const auto in = folder.Path() / "in";
    std::filesystem::create_directories(in / "a" / "b");
    std::filesystem::copy_file(kOnePage, in / "top.pdf");
    std::filesystem::copy_file(kFourPages, in / "a" / "four.PDF");
    std::filesystem::copy_file(kOnePage, in / "a" / "b" / "deep.pdf");
    testsupport::WriteWholeFile((in / "a" / "notes.txt").string(), "not a pdf");

    // The output folder sits inside the tree: a second run must not take its files as inputs.
    for (int runs = 0; runs < 2; ++runs) {
        // -r walks the input tree and -j 3 asks for three jobs. Three PDFs are found, including
        // four.PDF with its upper-case extension, while notes.txt is left out.
        const PdflockRun run = Pdflock("-r -j 3 " + Quoted(in.string()) + " -o " + Quoted((in / "out").string()), folder);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "3 locked, 0 failed\n");
        // Paths in messages are relative to the input folder, as in a/b/deep.pdf.
        EXPECT_EQ(run.out.find("a/b/deep.pdf успешно закрыт.\n") != std::string::npos, true) << run.out;
        // Exactly three lines on both runs, so the second run does not list the three files
        // already written to in/out.
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3);
    }
    for (const char* locked : {"in/out/top.pdf", "in/out/a/four.PDF", "in/out/a/b/deep.pdf"})
        EXPECT_TRUE(IsLocked(folder.File(locked))) << locked;
    EXPECT_FALSE(std::filesystem::exists(folder.File("in/out/a/notes.txt")));
    // No in/out/out folder means the output folder was not mirrored into itself.
    EXPECT_FALSE(std::filesystem::exists(folder.File("in/out/out")));
}

}  // namespace
