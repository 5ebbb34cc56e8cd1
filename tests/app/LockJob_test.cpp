// The lock job on real files, judged by qpdf and poppler.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "LockJob.h"
#include "support/Corpus.h"
#include "support/RunCommand.h"
#include "support/ScratchFolder.h"
#include "support/SmallPdf.h"

namespace ferrask {
namespace {

using testsupport::Quoted;
using testsupport::ReadWholeFile;
using testsupport::RunCommand;
using testsupport::ScratchFolder;
using testsupport::kCorpus;
using testsupport::kFourPages;

// The owner password the lock job uses when FERRASK_OWNER_PASSWORD is not set.
const std::string kDefaultOwner = "93R.;p.Wdxz>mku27";

std::string Qpdf(const std::string& arguments, const std::string& file) {
    // Standard error is merged into the returned text; the exit code is dropped.
    return RunCommand("qpdf " + arguments + " " + Quoted(file) + " 2>&1").output;
}

class LockJob : public ::testing::Test {
protected:
    void SetUp() override { FERRASK_SKIP_WITHOUT_CORPUS(); }

    // A copy of a corpus file in the scratch folder under the given name.
    std::string Input(const std::string& source, const std::string& name) {
        const std::string path = folder.File(name);
        // copy_file fails if the name already exists, so each name may be used once per test;
        // every test gets a fresh ScratchFolder.
        std::filesystem::copy_file(source, path);
        return path;
    }
    ScratchFolder folder;
};

TEST_F(LockJob, LocksIntoTheOutputFolderUnderTheSameName) {
    // The name holds Cyrillic letters and spaces, and the output must keep it byte for byte.
    const std::string input = Input(kFourPages, "Отчёт за год.pdf");
    std::filesystem::create_directory(folder.Path() / "out");
    const TLockResult result = LockFile(input, folder.File("out"));
    ASSERT_TRUE(result.Success) << result.Reason;
    EXPECT_EQ(result.Message, "Отчёт за год.pdf успешно закрыт.");
    // A successful lock leaves Reason empty; only failures fill it.
    EXPECT_EQ(result.Reason, "");
    EXPECT_EQ(result.OutputPath, folder.File("out/Отчёт за год.pdf"));

    const std::string encryption = Qpdf("--show-encryption --password=", result.OutputPath);
    // R = 3 and an empty user password are what an RC4-128 lock must show when no encryption is
    // chosen.
    for (const char* expected : {"R = 3", "P = -3904", "User password = \n", "extract for any purpose: not allowed",
                                 "modify anything: not allowed", "print low resolution: not allowed"})
        EXPECT_NE(encryption.find(expected), std::string::npos) << expected << "\n" << encryption;
    EXPECT_NE(Qpdf("--show-encryption-key --show-encryption --password=" + Quoted(kDefaultOwner), result.OutputPath)
                  .find("Supplied password is owner password"),
              std::string::npos);
    const std::string info = RunCommand("pdfinfo " + Quoted(result.OutputPath)).output;
    // The Title is taken from the input's file name: here the copy's name, and in the AES test the
    // corpus file's name.
    EXPECT_NE(info.find("Title:           Отчёт за год.pdf\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           4\n"), std::string::npos);
    EXPECT_NE(info.find("Producer:        Tolbrek Ombraset V2.5\n"), std::string::npos);
    EXPECT_EQ(RunCommand("qpdf --check --password= " + Quoted(result.OutputPath) + " >/dev/null 2>&1").exitCode, 0);
}

TEST_F(LockJob, OwnerPasswordComesFromTheEnvironmentWhenSet) {
    ::setenv("FERRASK_OWNER_PASSWORD", "another secret", 1);
    std::filesystem::create_directory(folder.Path() / "out");
    const TLockResult result = LockFile(Input(kFourPages, "env.pdf"), folder.File("out"));
    ::unsetenv("FERRASK_OWNER_PASSWORD");
    ASSERT_TRUE(result.Success) << result.Reason;
    EXPECT_NE(Qpdf("--show-encryption --password='another secret'", result.OutputPath)
                  .find("Supplied password is owner password"), std::string::npos);
    // With the variable set, the default password is no longer the owner password.
    EXPECT_EQ(Qpdf("--show-encryption --password=" + Quoted(kDefaultOwner), result.OutputPath)
                  .find("Supplied password is owner password"), std::string::npos);
}

TEST_F(LockJob, LockingALockedFileFailsAndLeavesItAsItWas) {
    const std::string input = Input(kFourPages, "twice.pdf");
    // The scratch folder is the input's own folder, so the lock replaces the input and OutputPath
    // is the input path.
    const TLockResult first = LockFile(input, folder.Path().string());  // replaces the input itself
    ASSERT_TRUE(first.Success) << first.Reason;
    EXPECT_EQ(first.OutputPath, input);
    const std::string locked = ReadWholeFile(input);

    const TLockResult second = LockFile(input, folder.Path().string());
    EXPECT_FALSE(second.Success);
    EXPECT_EQ(second.Message, "Произошла ошибка. twice.pdf не закрыт.");
    EXPECT_EQ(second.Failure, TLockFailure::AlreadyLocked);
    EXPECT_NE(second.Reason.find("already locked"), std::string::npos) << second.Reason;
    // The refused second lock leaves the locked bytes unchanged and no temporary file beside them.
    EXPECT_EQ(ReadWholeFile(input), locked);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"twice.pdf"});
}

// A one-page file with a cross-reference table; trailerExtra goes into its trailer.
std::string SmallPdf(const std::string& trailerExtra) {
    // The pieces become objects 1, 2 and 3, and the catalog, page tree and page refer to them by
    // those numbers.
    return testsupport::PdfWithObjects("%PDF-1.7\n",
                                       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
                                       trailerExtra);
}

TEST_F(LockJob, FailuresNameTheFileAndLeaveNothingBehind) {
    const std::string input = Input(kFourPages, "in.pdf");
    // Encrypted for certificate holders: a handler this program does not have.
    testsupport::WriteWholeFile(folder.File("certificates.pdf"),
                                SmallPdf("/Encrypt << /Filter /Adobe.PubSec /V 4 /Length 128 >>"));
    testsupport::WriteWholeFile(folder.File("plain"), "not a folder");
    testsupport::WriteWholeFile(folder.File("broken.pdf"), "%PDF-1.4\nnot really a PDF\n");
    struct Case {
        std::string input, outputFolder, message;
        std::optional<TLockFailure> failure = std::nullopt;  // where the kind is already known
    } cases[] = {
        {folder.File("missing.pdf"), folder.File("out"), "Произошла ошибка. missing.pdf не закрыт.",
         TLockFailure::InputUnreadable},
        {input, folder.File("plain"), "Произошла ошибка. in.pdf не закрыт.", TLockFailure::FolderMissing},
        {input, folder.File("plain/below/it"), "Произошла ошибка. in.pdf не закрыт.", TLockFailure::FolderMissing},
        {folder.File("broken.pdf"), folder.File("out"), "Произошла ошибка. broken.pdf не закрыт.",
         TLockFailure::Damaged},
        {kCorpus + "/005-libreoffice-writer-password/libreoffice-writer-password.pdf", folder.File("out"),
         "Произошла ошибка. libreoffice-writer-password.pdf не закрыт.", TLockFailure::NeedsPassword},
        {folder.File("certificates.pdf"), folder.File("out"), "Произошла ошибка. certificates.pdf не закрыт.",
         TLockFailure::UnsupportedEncryption},
    };
    std::filesystem::create_directory(folder.Path() / "out");
    for (const Case& c : cases) {
        const TLockResult result = LockFile(c.input, c.outputFolder);
        EXPECT_FALSE(result.Success) << c.input;
        EXPECT_EQ(result.Message, c.message);
        // Every failure needs a reason and a failure kind, even where the case does not fix which
        // kind.
        EXPECT_FALSE(result.Reason.empty());
        EXPECT_NE(result.Failure, TLockFailure::None);
        if (c.failure) {
            EXPECT_EQ(result.Failure, *c.failure) << c.input << ": " << result.Reason;
        }
    }
    // No case may leave a partial output in out, or any new entry in the scratch folder.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path() / "out"));
    EXPECT_EQ(folder.Entries(),
              (std::vector<std::string>{"broken.pdf", "certificates.pdf", "in.pdf", "out", "plain"}));
}

TEST_F(LockJob, AFullDiskKeepsTheInputWhenItIsAlsoTheTarget) {
    const std::string input = Input(kFourPages, "full.pdf");
    const std::string before = ReadWholeFile(input);
    TLockResult result;
    {
        // The limit lasts only for this block; the lock writes more than it allows, so the write
        // fails partway.
        testsupport::FileSizeLimit limit(16384);  // well below the locked file's size
        result = LockFile(input, folder.Path().string());
    }
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.Message, "Произошла ошибка. full.pdf не закрыт.");
    // The input is also the target, yet it keeps its bytes: the failed write never reached it, and
    // nothing else is left beside it.
    EXPECT_EQ(ReadWholeFile(input), before);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"full.pdf"});
}

}  // namespace
}  // namespace ferrask
