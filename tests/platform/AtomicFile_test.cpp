/*
 * Tests TAtomicFileWriter, which writes to a temporary file beside the target and replaces the
 * target only on Commit. The target keeps its old contents until the rename, and when the writer
 * ends without Commit, or Commit fails, the temporary file is removed. Failures raise
 * EFCreateError or EStreamError, and no stray files are left in the folder. The last test checks
 * TemporaryFileNameFor: the name is hidden, kept within 255 bytes, and cut only between whole
 * characters.
 */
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
        // The new bytes have gone only to the temporary file so far.
        EXPECT_EQ(ReadWholeFile(target), "old contents");  // untouched until the rename
        file.Commit();
    }
    EXPECT_EQ(ReadWholeFile(target), "new contents");
    // Only the target is listed, so the temporary file did not stay behind after the rename.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.pdf"});
}

TEST(AtomicFileWriter, NewFileGetsTheModeOfAnyNewFile) {
    ScratchFolder folder;
    // umask can only be read by setting it; it is restored at once. A mask of 022 gives an
    // expected mode of 0644.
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
        // Finish ends the writing without Commit, so the target is not replaced.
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
        // With the file size limit set to 4096, a write of 10000 bytes must raise rather than
        // produce a truncated file.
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
            // The error message must name the target that was asked for.
            EXPECT_NE(std::string(error.what()).find(target), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"plain"});
}

TEST(AtomicFileWriter, ATargetThatCannotBeReplacedRaisesAndTheTemporaryFileGoes) {
    ScratchFolder folder;
    // A directory that is not empty cannot be replaced by a file rename, so Commit has to fail.
    std::filesystem::create_directory(folder.Path() / "taken.pdf");
    std::filesystem::create_directory(folder.Path() / "taken.pdf" / "inside");
    {
        TAtomicFileWriter file(folder.File("taken.pdf"));
        file.Stream().WriteString("data");
        EXPECT_THROW(file.Commit(), EFCreateError);
    }
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"taken.pdf"});
}

TEST(AtomicFileWriter, NothingShowsInTheFolderUntilCommit) {
    ScratchFolder folder;
    TAtomicFileWriter file(folder.File("quiet.pdf"));
    file.Stream().WriteString("being written");
    // TemporaryName still gives a path that reads back the bytes written so far.
    EXPECT_TRUE(folder.Entries().empty());  // an unnamed file, where the file system offers one
    EXPECT_EQ(ReadWholeFile(file.TemporaryName()), "being written");
    file.Commit();
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"quiet.pdf"});
}

TEST(TemporaryFileName, IsHiddenBesideTheTargetAndFitsTheNameLimit) {
    ScratchFolder folder;
    std::string cyrillic;
    for (int i = 0; i < 127; ++i) cyrillic += "ж";  // 254 bytes
    // The cases are a short name, a name at the 255-byte limit, 254 bytes of two-byte letters plus
    // one more byte, and the 254 bytes alone.
    for (const std::string& name : {std::string("a.pdf"), std::string(255, 'n'), cyrillic + "x", cyrillic}) {
        const std::string temporary = TemporaryFileNameFor(folder.File(name));
        const std::string folderPart = folder.File("");
        ASSERT_EQ(temporary.compare(0, folderPart.size(), folderPart), 0) << temporary;
        const std::string own = temporary.substr(folderPart.size());
        EXPECT_LE(own.size(), 255u) << name.size();
        EXPECT_EQ(own.front(), '.');
        EXPECT_EQ(own.substr(own.size() - 4), ".tmp");
        // The start of the name, cut between letters (two bytes each here).
        const size_t kept = own.size() - 14;
        EXPECT_EQ(name.compare(0, kept, own, 1, kept), 0) << own;
        // Only for names that start with the Cyrillic letters: an even kept count means no
        // two-byte letter was split.
        if (name.rfind(cyrillic.substr(0, 2), 0) == 0) EXPECT_EQ(kept % 2, 0u);
    }
}

}  // namespace
}  // namespace qx
