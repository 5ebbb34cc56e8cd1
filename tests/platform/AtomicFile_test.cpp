#include <gtest/gtest.h>

#include <sys/stat.h>

#include "AtomicFile.h"
#include "support/ScratchFolder.h"

namespace qx {
namespace {

using testsupport::ReadWholeFile;
using testsupport::ScratchFolder;
using testsupport::WriteWholeFile;

TEST(AtomicFileWriter, CommitReplacesTheTargetAndLeavesNothingElse) {
    ScratchFolder folder;
    const std::string target = folder.File("out.pdf");
    WriteWholeFile(target, "old contents");
    {
        TAtomicFileWriter file(target);
        file.Stream().WriteString("new contents");
        EXPECT_EQ(ReadWholeFile(target), "old contents");  // untouched until the rename
        file.Commit();
    }
    EXPECT_EQ(ReadWholeFile(target), "new contents");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.pdf"});
}

TEST(AtomicFileWriter, NewFileGetsTheModeOfAnyNewFile) {
    ScratchFolder folder;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    TAtomicFileWriter file(folder.File("new.pdf"));
    file.Commit();
    struct stat st {};
    ASSERT_EQ(::stat(folder.File("new.pdf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(AtomicFileWriter, WithoutCommitTheTemporaryFileGoesAndTheTargetStays) {
    ScratchFolder folder;
    const std::string target = folder.File("keep.pdf");
    WriteWholeFile(target, "precious");
    {
        TAtomicFileWriter file(target);
        file.Stream().WriteString("half a docu");
        file.Finish();
    }
    EXPECT_EQ(ReadWholeFile(target), "precious");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"keep.pdf"});
}

TEST(AtomicFileWriter, FullDiskMakesTheWriteRaiseAndLeavesNothing) {
    ScratchFolder folder;
    const std::string target = folder.File("big.pdf");
    WriteWholeFile(target, "before");
    {
        testsupport::FileSizeLimit limit(4096);
        TAtomicFileWriter file(target);
        EXPECT_THROW(file.Stream().WriteString(std::string(10000, 'x')), EStreamError);
    }
    EXPECT_EQ(ReadWholeFile(target), "before");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"big.pdf"});
}

TEST(AtomicFileWriter, UnwritableFolderRaisesNamingTheTarget) {
    ScratchFolder folder;
    WriteWholeFile(folder.File("plain"), "a file, not a folder");
    // Places where nobody, not even root, can create a file.
    for (const std::string& target : {folder.File("missing/x.pdf"), folder.File("plain/x.pdf"), std::string("/proc/x.pdf")}) {
        try {
            TAtomicFileWriter file(target);
            ADD_FAILURE() << "created a file for " << target;
        } catch (const EFCreateError& error) {
            EXPECT_NE(std::string(error.what()).find(target), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"plain"});
}

TEST(AtomicFileWriter, ATargetThatCannotBeReplacedRaisesAndTheTemporaryFileGoes) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.Path() / "taken.pdf");
    std::filesystem::create_directory(folder.Path() / "taken.pdf" / "inside");
    {
        TAtomicFileWriter file(folder.File("taken.pdf"));
        file.Stream().WriteString("data");
        EXPECT_THROW(file.Commit(), EFCreateError);
    }
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"taken.pdf"});
}

}  // namespace
}  // namespace qx
