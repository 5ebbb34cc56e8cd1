// What pdflock says of a file it had to repair: the file is locked, and each
// repair is a warning line on standard error and an entry of --info's line.
#include <gtest/gtest.h>

#include "support/Corpus.h"
#include "support/Pdflock.h"

namespace {

using testsupport::Pdflock;
using testsupport::Quoted;
using testsupport::ScratchFolder;

const std::string kOnePage = std::string(FERRASK_CORPUS_DIR) + "/001-trivial/minimal-document.pdf";

TEST(PdflockRepair, WarningsGoToStandardErrorAndIntoInfo) {
    ScratchFolder folder;
    // Mail headers before the PDF header shift every offset of the file.
    const std::string input = folder.File("mailed.pdf");
    testsupport::WriteWholeFile(input, "From: scanner\r\n\r\n" + testsupport::ReadWholeFile(kOnePage));

    const auto lock = Pdflock(Quoted(input) + " -o " + Quoted(folder.File("out")), folder);
    EXPECT_EQ(lock.exitCode, 0) << lock.err;
    EXPECT_EQ(lock.out, "mailed.pdf успешно закрыт.\n");
    EXPECT_NE(lock.err.find("pdflock: " + input + ": warning: 17 bytes before the PDF header ignored\n"),
              std::string::npos)
        << lock.err;

    const auto info = Pdflock("--info " + Quoted(input), folder);
    EXPECT_NE(info.out.find("\"warning_messages\":[\"17 bytes before the PDF header ignored\""),
              std::string::npos)
        << info.out;
}

}  // namespace
