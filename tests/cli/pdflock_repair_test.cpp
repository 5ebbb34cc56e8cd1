// What pdflock says of a damaged file: one it repaired is locked, and each
// repair is a warning line on standard error and an entry of --info's line;
// one beyond repair is refused with where in it the reading failed.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "support/Corpus.h"
#include "support/Pdflock.h"
#include "support/SmallPdf.h"

namespace {

using testsupport::Pdflock;
using testsupport::PdfWithObjects;
using testsupport::Quoted;
using testsupport::ScratchFolder;
using testsupport::kOnePage;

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

TEST(PdflockRepair, AFileBeyondRepairIsRefusedWithWhereTheReadingFailed) {
    const std::string pages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>";
    const struct {
        std::string name, bytes;
        std::string damage;   // the bytes the offset points at; "" when there is no offset
        std::string failure;  // the line on standard error after "pdflock: FILE: "
        std::string json;     // the part of the --json line from the reason to the warnings
    } cases[] = {
        // The catalog cannot be read, so repair finds none either.
        {"string.pdf",
         PdfWithObjects("%PDF-1.4\n", {"<< /Type /Catalog /Pages 2 0 R /Outlines << /First (x >> >>", pages, page}),
         "(x >>", "Error reading PDF string (unterminated) (object 1, offset 68)",
         R"j("reason":"Error reading PDF string (unterminated)","object":1,"offset":68,"warnings")j"},
        {"header.pdf",
         PdfWithObjects("mail%PDF-3.0\n", {"<< /Type /Catalog /Pages 2 0 R >>", pages, page}), "%PDF-3.0",
         "Invalid PDF Header (%PDF-3.) (offset 4)",
         R"j("reason":"Invalid PDF Header (%PDF-3.)","object":null,"offset":4,"warnings")j"},
        // Nothing in it to point at: the line stays as it was.
        {"nothing.pdf", "%PDF-1.4\nnot really a PDF\n", "", "Invalid PDF File",
         R"j("reason":"Invalid PDF File","object":null,"offset":null,"warnings")j"},
    };
    ScratchFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.damage.empty()) {
            // The offset in the expected texts is where the damage stands.
            const std::string offset = "offset " + std::to_string(c.bytes.find(c.damage)) + ")";
            ASSERT_NE(c.failure.find(offset), std::string::npos) << offset;
        }
        const std::string input = folder.File(c.name);
        testsupport::WriteWholeFile(input, c.bytes);
        const auto run = Pdflock("--json " + Quoted(input) + " -o " + Quoted(folder.File("out")), folder);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("pdflock: " + input + ": " + c.failure + "\n"), std::string::npos) << run.err;
        EXPECT_NE(run.out.find(c.json), std::string::npos) << run.out;
    }
}

// Encrypted data that does not decrypt is not repaired: the failure names the
// stream, by its number and the offset of its keyword.
TEST(PdflockRepair, EncryptedDataThatDoesNotDecryptIsRefusedWithItsStream) {
    FERRASK_SKIP_WITHOUT_CORPUS();
    ScratchFolder folder;
    const auto lock = Pdflock("--aes256 " + Quoted(kOnePage) + " -o " + Quoted(folder.File("aes")), folder);
    ASSERT_EQ(lock.exitCode, 0) << lock.err;
    std::string pdf = testsupport::ReadWholeFile(folder.File("aes/minimal-document.pdf"));
    // A /Length one block short of the first stream's data: the data is then
    // found by its "endstream" with the line end before it, no whole blocks.
    const size_t keyword = pdf.find(">>\r\nstream\r\n") + 4;
    const size_t length = pdf.rfind("/Length ", keyword) + 8;
    const size_t lengthEnd = pdf.find_first_not_of("0123456789", length);
    const std::string shorter = std::to_string(std::stoi(pdf.substr(length, lengthEnd - length)) - 16);
    ASSERT_EQ(shorter.size(), lengthEnd - length);  // no offset moves
    pdf.replace(length, shorter.size(), shorter);
    const size_t header = pdf.rfind(" 0 obj", keyword);
    const std::string number = pdf.substr(pdf.rfind('\n', header) + 1, header - pdf.rfind('\n', header) - 1);
    const std::string input = folder.File("damaged.pdf");
    testsupport::WriteWholeFile(input, pdf);

    const auto run = Pdflock("--json " + Quoted(input) + " -o " + Quoted(folder.File("out")), folder);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("not an initialization vector followed by whole blocks (object " + number + ", offset " +
                           std::to_string(keyword) + ")\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("\"object\":" + number + ",\"offset\":" + std::to_string(keyword) + ","), std::string::npos)
        << run.out;
}

}  // namespace
