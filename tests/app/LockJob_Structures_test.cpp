// What a reader sees of outlines, links, form fields, page labels and the
// other catalog entries is the same before and after the lock.
#include <gtest/gtest.h>

#include "LockJob.h"
#include "support/Corpus.h"
#include "support/RunCommand.h"
#include "support/ScratchFolder.h"

namespace ferrask {
namespace {

using testsupport::Quoted;
using testsupport::RunCommand;

// The differences a reader sees between two files; empty when there are none.
std::string StructureDifferences(const std::string& file, const std::string& copy) {
    const auto result =
        RunCommand("python3 " + Quoted(std::string(FERRASK_SOURCE_DIR) + "/tests/support/pdf_structure.py") + " " +
                   Quoted(file) + " " + Quoted(copy) + " 2>&1");
    return result.exitCode == 0 ? std::string() : result.output + "(exit " + std::to_string(result.exitCode) + ")";
}

TEST(LockJobStructures, SurviveTheLock) {
    FERRASK_SKIP_WITHOUT_CORPUS();
    // Each file carries some of: outlines, links, named destinations, form
    // fields, page labels, /Lang, /Dests, /OCProperties, /OutputIntents.
    const char* files[] = {
        "006-pdflatex-outline/pdflatex-outline.pdf",   "009-pdflatex-geotopo/GeoTopo-komprimiert.pdf",
        "010-pdflatex-forms/pdflatex-forms.pdf",       "011-google-doc-document/google-doc-document.pdf",
        "012-libreoffice-form/libreoffice-form.pdf",   "014-outlines/mistitled_outlines_example.pdf",
        "016-libre-office-link/libre-office-link.pdf", "018-base64-image/base64image.pdf",
        "021-pdfa/crazyones-pdfa.pdf",                 "024-annotations/annotated_pdf.pdf",
        "025-attachment/with-attachment.pdf",
    };
    testsupport::ScratchFolder folder;
    for (const char* file : files) {
        const std::string input = std::string(FERRASK_CORPUS_DIR) + "/" + file;
        const TLockResult result = LockFile(input, folder.Path().string());
        ASSERT_TRUE(result.Success) << file << ": " << result.Reason;
        EXPECT_EQ(StructureDifferences(input, result.OutputPath), "") << file;
    }
}

}  // namespace
}  // namespace ferrask
