// What pdflock says of a file it had to repair: the file is locked, and each
// repair is a warning line on standard error and an entry of --info's line.
#include <gtest/gtest.h>

#include "support/Corpus.h"
#include "support/RunCommand.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::Quoted;
using testsupport::RunCommand;
using testsupport::ScratchFolder;

const std::string kOnePage = std::string(FERRASK_CORPUS_DIR) + "/001-trivial/minimal-document.pdf";

TEST(PdflockRepair, WarningsGoToStandardErrorAndIntoInfo) {
    ScratchFolder folder;
    // Mail headers before the PDF header shift every offset of the file.
    const std::string input = folder.File("mailed.pdf");
    testsupport::WriteWholeFile(input, "From: scanner\r\n\r\n" + testsupport::ReadWholeFile(kOnePage));
    const std::string errFile = folder.File("stderr.txt");

    const auto lock = RunCommand(Quoted(FERRASK_PDFLOCK) + " " + Quoted(input) + " -o " +
                                 Quoted(folder.File("out")) + " 2>" + Quoted(errFile));
    EXPECT_EQ(lock.exitCode, 0) << lock.output;
    EXPECT_EQ(lock.output, "mailed.pdf успешно закрыт.\n");
    const std::string err = testsupport::ReadWholeFile(errFile);
    EXPECT_NE(err.find("pdflock: " + input + ": warning: 17 bytes before the PDF header ignored\n"), std::string::npos)
        << err;

    const auto info = RunCommand(Quoted(FERRASK_PDFLOCK) + " --info " + Quoted(input) + " 2>/dev/null");
    EXPECT_NE(info.output.find("\"warning_messages\":[\"17 bytes before the PDF header ignored\""),
              std::string::npos)
        << info.output;
}

}  // namespace
