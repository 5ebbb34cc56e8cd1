// The lock job with AES: AES-256 output on request, judged by qpdf, poppler
// and MuPDF, and AES-encrypted inputs locked like any other encrypted input.
#include <gtest/gtest.h>

#include <filesystem>

#include "LockJob.h"
#include "support/Corpus.h"
#include "support/RunCommand.h"
#include "support/ScratchFolder.h"

namespace ferrask {
namespace {

using testsupport::Quoted;
using testsupport::RunCommand;
using testsupport::ScratchFolder;
using testsupport::kFourPages;

// The owner password the lock job uses when the environment gives none; the tests prove it only by
// qpdf naming it the owner password.
const std::string kDefaultOwner = "93R.;p.Wdxz>mku27";

std::string Qpdf(const std::string& arguments, const std::string& file) {
    // Standard error is merged into the returned text so that both streams can be searched; the
    // exit code is dropped, so callers judge by the text alone.
    return RunCommand("qpdf " + arguments + " " + Quoted(file) + " 2>&1").output;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The pages rendered by poppler at a low resolution, one hash per page.
std::string RenderedPages(const std::string& file, const std::string& prefix) {
    // Each page becomes a prefix-numbered PPM at 20 dpi, and the pages are hashed together, so two
    // files whose pages draw alike give equal strings. Because of "&&", a failed render skips the
    // hash. Each call needs its own prefix, or the glob would also take the other file's pages.
    return RunCommand("pdftoppm -r 20 " + Quoted(file) + " " + Quoted(prefix) + " && cat " + Quoted(prefix) +
                      "*.ppm | md5sum")
        .output;
}

class LockJobAES : public ::testing::Test {
protected:
    // Every test is skipped when the corpus is absent.
    void SetUp() override { FERRASK_SKIP_WITHOUT_CORPUS(); }
    std::string Lock(const std::string& input, const std::string& outName, TLockEncryption encryption) {
        // The output folder is made first, since the tests lock into a folder that does not exist
        // yet.
        std::filesystem::create_directories(folder.Path() / outName);
        // The designated initializer sets only Encryption; every other lock option keeps its
        // default.
        const TLockResult result = LockFile(input, folder.File(outName), {.Encryption = encryption});
        // A failed lock is recorded with its reason but still returns, so the later checks show
        // what the output looks like.
        EXPECT_TRUE(result.Success) << result.Reason;
        return result.OutputPath;
    }
    ScratchFolder folder;
};

TEST_F(LockJobAES, AES256OutputOpensInQpdfPopplerAndMuPDF) {
    const std::string output = Lock(kFourPages, "out", TLockEncryption::AES256);

    // An empty user password must open the file, and qpdf must see revision 6 with AESv3 for
    // streams, strings and embedded files, the given P value and every permission denied.
    const std::string asUser = Qpdf("--show-encryption --password=", output);
    for (const char* expected :
         {"R = 6\n", "P = -3904\n", "User password = \n", "Supplied password is user password",
          "stream encryption method: AESv3", "string encryption method: AESv3", "file encryption method: AESv3",
          "extract for accessibility: not allowed", "extract for any purpose: not allowed",
          "print low resolution: not allowed", "print high resolution: not allowed",
          "modify document assembly: not allowed", "modify forms: not allowed", "modify annotations: not allowed",
          "modify other: not allowed", "modify anything: not allowed"})
        EXPECT_TRUE(Has(asUser, expected)) << expected << "\n" << asUser;
    EXPECT_TRUE(Has(Qpdf("--show-encryption --password=" + Quoted(kDefaultOwner), output),
                    "Supplied password is owner password"));
    // Only the exit code of the structural check counts here; its text is thrown away.
    EXPECT_EQ(RunCommand("qpdf --check --password= " + Quoted(output) + " >/dev/null 2>&1").exitCode, 0);
    // The /Encrypt dictionary itself is never encrypted; the writer puts one entry on a line.
    const std::string bytes = testsupport::ReadWholeFile(output);
    // The /Encrypt dictionary is stored in clear, so its entries can be found in the raw bytes.
    // The CRLF after each value pins the writer's layout, and a layout change fails here even if
    // the file stays valid.
    for (const char* expected : {"/V 5\r\n", "/R 6\r\n", "/Length 256\r\n", "/CFM /AESV3\r\n",
                                 "/StmF /StdCF\r\n", "/StrF /StdCF\r\n", "/Perms <"})
        EXPECT_TRUE(Has(bytes, expected)) << expected;
    // Any mention of Perms in qpdf's check output is taken as qpdf rejecting the /Perms entry.
    EXPECT_FALSE(Has(Qpdf("--check --password=", output), "Perms")) << "qpdf finds /Perms wrong";

    const std::string info = RunCommand("pdfinfo " + Quoted(output)).output;
    EXPECT_TRUE(Has(info, "Pages:           4\n")) << info;
    EXPECT_TRUE(Has(info, "Title:           pdflatex-4-pages.pdf\n")) << info;
    EXPECT_TRUE(Has(info, "AES-256")) << info;
    // The locked file must draw exactly like the unlocked input once the empty user password opens
    // it.
    EXPECT_EQ(RenderedPages(output, folder.File("locked")), RenderedPages(kFourPages, folder.File("input")));

    // The MuPDF part comes last because GTEST_SKIP ends the test there, after the qpdf and poppler
    // checks have already counted.
    if (RunCommand("command -v mutool >/dev/null").exitCode != 0) GTEST_SKIP() << "MuPDF (mutool) is not installed";
    const auto drawn = RunCommand("mutool draw -q -r 20 -o " + Quoted(folder.File("mu-%d.png")) + " " +
                                  Quoted(output) + " 2>&1");
    EXPECT_EQ(drawn.exitCode, 0) << drawn.output;
    EXPECT_FALSE(Has(drawn.output, "error")) << drawn.output;
    // Pages are numbered from 1 in the output pattern, so mu-4.png exists only if all four pages
    // were drawn.
    EXPECT_TRUE(std::filesystem::exists(folder.File("mu-4.png")));
}

// Every file gets its own key, salts and initialization vectors.
TEST_F(LockJobAES, EachAES256FileHasAFreshKey) {
    const std::string first = Lock(kFourPages, "first", TLockEncryption::AES256);
    const std::string second = Lock(kFourPages, "second", TLockEncryption::AES256);
    const std::string keyOf = "--show-encryption --show-encryption-key --password=";
    const auto key = [&](const std::string& file) {
        const std::string shown = Qpdf(keyOf, file);
        const auto at = shown.find("Encryption key = ");
        // The result is the 17-character label "Encryption key = " plus the next 64 characters,
        // the hex of a 256-bit key; a missing label gives an empty string.
        return at == std::string::npos ? std::string() : shown.substr(at, 17 + 64);
    };
    // The size check fails when the label is absent or fewer than 64 characters follow it, so the
    // comparison below never compares two empty strings.
    ASSERT_EQ(key(first).size(), 17u + 64u) << Qpdf(keyOf, first);
    EXPECT_NE(key(first), key(second));
    // The whole files must differ as well, not just the keys.
    EXPECT_NE(testsupport::ReadWholeFile(first), testsupport::ReadWholeFile(second));
}

// qpdf-encrypted AES inputs: an empty owner password locks (with RC4-128, the
// default), an empty user password alone is "already locked".
TEST_F(LockJobAES, AESInputsLockWhenTheirOwnerPasswordIsEmpty) {
    struct Case { const char* name; const char* bits; const char* owner; bool locks; };
    // qpdf's --encrypt takes the user password, then the owner password; "''" is an empty shell
    // argument. "128 --use-aes=y" asks for AES-128 and "256" for AES-256.
    const Case cases[] = {
        {"aes128-open.pdf", "128 --use-aes=y", "''", true},
        {"aes256-open.pdf", "256", "''", true},
        {"aes128-owned.pdf", "128 --use-aes=y", "owner", false},
        {"aes256-owned.pdf", "256", "owner", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = folder.File(c.name);
        ASSERT_EQ(RunCommand("qpdf " + Quoted(kFourPages) + " " + Quoted(input) + " --encrypt '' " + c.owner + " " +
                             c.bits + " -- 2>&1")
                      .exitCode,
                  0);
        // Making the folder again on later passes is harmless; each pass's output replaces the
        // last one's.
        std::filesystem::create_directories(folder.Path() / "locked");
        const TLockResult result = LockFile(input, folder.File("locked"));
        // An input whose owner password is empty opens with full rights, so it can be relocked.
        // One with a real owner password opens only as user and must be refused.
        EXPECT_EQ(result.Success, c.locks) << result.Reason;
        if (c.locks) {
            // R = 3 shows that the relock uses the default RC4-128 instead of keeping the input's
            // AES.
            EXPECT_TRUE(Has(Qpdf("--show-encryption --password=", result.OutputPath), "R = 3\n"));
            EXPECT_EQ(RenderedPages(result.OutputPath, folder.File("l")), RenderedPages(kFourPages, folder.File("i")));
        } else {
            EXPECT_EQ(result.Failure, TLockFailure::AlreadyLocked);
            // A refused input leaves no output file behind.
            EXPECT_FALSE(std::filesystem::exists(result.OutputPath));
        }
    }
}

}  // namespace
}  // namespace ferrask
