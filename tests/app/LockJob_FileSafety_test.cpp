// Where and how the lock job writes: the typed folder trimmed once, rights
// and owners kept, links followed or refused, long names, nothing left behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "LockJob.h"
#include "support/Corpus.h"
#include "support/RunCommand.h"
#include "support/ScratchFolder.h"

namespace ferrask {
namespace {

namespace fs = std::filesystem;
using testsupport::Quoted;
using testsupport::ReadWholeFile;
using testsupport::RunCommand;
using testsupport::ScratchFolder;
using testsupport::kCorpus;
using testsupport::kOnePage;
using testsupport::IsLocked;

struct stat StatusOf(const std::string& path) {
    struct stat st {};
    // lstat reports a symbolic link itself, not its target. A failed call is recorded as a test
    // failure and returns a zeroed struct.
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Sets the umask for one test and puts the old one back.
class UmaskFor {
public:
    // umask returns the mask it replaces, which the destructor puts back so that later tests see
    // the usual mask.
    explicit UmaskFor(mode_t mask) : old_(::umask(mask)) {}
    ~UmaskFor() { ::umask(old_); }

private:
    mode_t old_;
};

class LockJobFileSafety : public ::testing::Test {
protected:
    void SetUp() override { FERRASK_SKIP_WITHOUT_CORPUS(); }

    std::string Input(const std::string& name, mode_t mode = 0644) {
        const std::string path = folder.File(name);
        fs::create_directories(fs::path(path).parent_path());
        fs::copy_file(kOnePage, path);
        ::chmod(path.c_str(), mode);
        return path;
    }
    ScratchFolder folder;
};

// The typed output folder loses its leading and trailing blanks, tab and newline included. So
// "docs " names the input's own folder and locks the input in place, while the Subfolder "sub " is
// used as given and keeps its blank under "tree".
TEST_F(LockJobFileSafety, TheTypedFolderIsTrimmedOnceAndASubfolderIsTakenAsItIs) {
    const std::string input = Input("docs/r.pdf");
    struct Case {
        std::string typed, subfolder, written;
    } cases[] = {
        {folder.File("docs "), "", "docs/r.pdf"},             // locked in place, no "docs " made
        {" \t" + folder.File("out") + " \n", "", "out/r.pdf"},
        {folder.File("tree "), "sub ", "tree/sub /r.pdf"},  // a mirrored "sub " keeps its blank
    };
    for (const Case& c : cases) {
        TLockOptions options;
        options.Subfolder = c.subfolder;
        const TLockResult result = LockFile(input, c.typed, options);
        ASSERT_TRUE(result.Success) << c.typed << ": " << result.Reason;
        EXPECT_EQ(result.OutputPath, folder.File(c.written));
        EXPECT_TRUE(IsLocked(folder.File(c.written))) << c.written;
        // Outputs outside docs are removed, and the input is restored unlocked before the next
        // case, since a locked input would fail as already locked.
        if (c.written != "docs/r.pdf") fs::remove(folder.File(c.written));
        fs::copy_file(kOnePage, input, fs::copy_options::overwrite_existing);
    }
    // No folder named with a blank was created, so each typed folder was trimmed before use.
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"docs", "out", "tree"}));
    EXPECT_TRUE(fs::is_directory(folder.File("tree/sub ")));
}

TEST_F(LockJobFileSafety, ANewFileGetsTheInputsModeUnderTheUmaskAndAReplacedFileKeepsItsOwn) {
    const UmaskFor mask(022);
    struct Case {
        mode_t input, expected;
    } cases[] = {{0600, 0600}, {0444, 0444}, {0666, 0644}, {0640, 0640}};
    for (const Case& c : cases) {
        const std::string name = "m" + std::to_string(c.input) + ".pdf";
        const std::string input = Input(name, c.input);
        const TLockResult copy = LockFile(input, folder.File("out"));
        ASSERT_TRUE(copy.Success) << copy.Reason;
        EXPECT_EQ(StatusOf(copy.OutputPath).st_mode & 07777, c.expected) << name;
        // The copy above left the input unlocked, so it can now be locked in place, and the
        // replaced file keeps its own mode with no umask applied.
        const TLockResult inPlace = LockFile(input, folder.Path().string());
        ASSERT_TRUE(inPlace.Success) << inPlace.Reason;
        EXPECT_EQ(StatusOf(input).st_mode & 07777, c.input) << name << " in place";
    }
}

TEST_F(LockJobFileSafety, AFileReplacedByRootKeepsItsOwnerAndGroup) {
    // Only root can chown a file to another owner.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file another owner";
    const std::string input = Input("theirs.pdf", 0640);
    ASSERT_EQ(::chown(input.c_str(), 4321, 8765), 0);
    const TLockResult result = LockFile(input, folder.Path().string());
    ASSERT_TRUE(result.Success) << result.Reason;
    const struct stat st = StatusOf(input);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(IsLocked(input));
}

TEST_F(LockJobFileSafety, SymbolicLinksAreFollowedAndStay) {
    const std::string real = Input("real.pdf");
    fs::create_symlink("real.pdf", folder.File("link.pdf"));
    // The link as input, locked in place: the file it points to is locked.
    const TLockResult inPlace = LockFile(folder.File("link.pdf"), folder.Path().string());
    ASSERT_TRUE(inPlace.Success) << inPlace.Reason;
    EXPECT_TRUE(fs::is_symlink(folder.File("link.pdf")));
    EXPECT_EQ(fs::read_symlink(folder.File("link.pdf")), "real.pdf");
    EXPECT_TRUE(IsLocked(real));

    // A link as target in the output folder, pointing out of it.
    const std::string input = Input("in/other.pdf");
    fs::create_directory(folder.File("out"));
    fs::create_directory(folder.File("elsewhere"));
    // The target name in the output folder is a link that points out of it. The job writes through
    // the link into elsewhere/kept.pdf and leaves the link in place.
    fs::create_symlink("../elsewhere/kept.pdf", folder.File("out/other.pdf"));
    testsupport::WriteWholeFile(folder.File("elsewhere/kept.pdf"), "old");
    const TLockResult target = LockFile(input, folder.File("out"));
    ASSERT_TRUE(target.Success) << target.Reason;
    EXPECT_TRUE(fs::is_symlink(folder.File("out/other.pdf")));
    EXPECT_TRUE(IsLocked(folder.File("elsewhere/kept.pdf")));
}

TEST_F(LockJobFileSafety, AFileWithOtherNamesIsLockedInPlaceOnlyWhenForced) {
    const std::string input = Input("shared.pdf");
    fs::create_hard_link(input, folder.File("other-name.pdf"));
    const std::string before = ReadWholeFile(input);

    // With a second hard link, replacing the input would leave the other name on the old unlocked
    // bytes. So an in-place lock is refused, and neither the content nor the link count changes.
    const TLockResult refused = LockFile(input, folder.Path().string());
    EXPECT_FALSE(refused.Success);
    EXPECT_EQ(refused.Failure, TLockFailure::HardLinks);
    EXPECT_EQ(refused.Message, "Произошла ошибка. shared.pdf не закрыт.");
    EXPECT_NE(refused.Reason.find("2 names (hard links)"), std::string::npos) << refused.Reason;
    EXPECT_EQ(ReadWholeFile(input), before);
    EXPECT_EQ(StatusOf(input).st_nlink, 2u);

    // A copy into another folder is no replacement: nothing to refuse.
    EXPECT_TRUE(LockFile(input, folder.File("out")).Success);

    TLockOptions force;
    force.Force = true;
    // Force accepts the split: the input name gets the locked file, and other-name.pdf keeps the
    // original bytes, as checked below.
    const TLockResult forced = LockFile(input, folder.Path().string(), force);
    ASSERT_TRUE(forced.Success) << forced.Reason;
    EXPECT_TRUE(IsLocked(input));
    EXPECT_EQ(ReadWholeFile(folder.File("other-name.pdf")), before);  // what --force accepts
}

TEST_F(LockJobFileSafety, ANameOfTheFullLengthLocks) {
    // 125 two-byte letters and "x.pdf": 255 bytes, the longest legal name.
    std::string name;
    for (int i = 0; i < 125; ++i) name += "я";
    name += "x.pdf";
    // 125 letters × 2 bytes + 5 bytes of "x.pdf" = 255 bytes.
    ASSERT_EQ(name.size(), 255u);
    const std::string input = Input(name);
    // The name is tried both copied into a new folder and locked in place.
    for (const std::string& output : {folder.File("out"), folder.Path().string()}) {
        const TLockResult result = LockFile(input, output);
        ASSERT_TRUE(result.Success) << result.Reason;
        EXPECT_EQ(result.Message, name + " успешно закрыт.");
        EXPECT_TRUE(IsLocked(result.OutputPath));
    }
    // Only the output folder and the locked file remain, so neither run left a temporary file.
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"out", name}));
}

TEST_F(LockJobFileSafety, AFailedJobLeavesNoFolderItMade) {
    testsupport::WriteWholeFile(folder.File("broken.pdf"), "%PDF-1.4\nnot really a PDF\n");
    fs::create_directory(folder.File("out"));
    // The two missing levels new/deeper would be made for the output, but the input is damaged.
    const TLockResult result = LockFile(folder.File("broken.pdf"), folder.File("out/new/deeper"));
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.Failure, TLockFailure::Damaged);
    // out must be empty, so every folder the job made was removed on failure.
    EXPECT_TRUE(fs::is_empty(folder.File("out")));  // the folder that was there stays
}

TEST_F(LockJobFileSafety, AFullDiskIsSaidInTheSystemsWords) {
    const std::string input = Input("full.pdf");
    TLockResult result;
    {
        // The 1024-byte limit lasts only for this block, so the checks after it can read files
        // freely.
        testsupport::FileSizeLimit limit(1024);
        result = LockFile(input, folder.File("out"));
    }
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.Failure, TLockFailure::NoSpace);
    // The reason names the target path and ends with the system's own error text for a write past
    // the size limit.
    EXPECT_NE(result.Reason.find(folder.File("out/full.pdf") + "\". File too large"), std::string::npos)
        << result.Reason;
    // Only the input remains: the out folder the job made and its partial file are both gone.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"full.pdf"});
}

TEST_F(LockJobFileSafety, ReasonsInPlainWords) {
    const std::string input = Input("twice.pdf");
    // The first in-place lock succeeds, so the second call meets an already locked input.
    ASSERT_TRUE(LockFile(input, folder.Path().string()).Success);
    EXPECT_EQ(LockFile(input, folder.Path().string()).Reason,
              "already locked: it opens only as user, the owner password is needed to lock it again");
    EXPECT_EQ(LockFile(kCorpus + "/005-libreoffice-writer-password/libreoffice-writer-password.pdf",
                       folder.File("out"))
                  .Reason,
              "needs a password to open");
    EXPECT_EQ(LockFile(folder.File("missing.pdf"), folder.File("out")).Reason,
              "Cannot open file \"" + folder.File("missing.pdf") + "\". No such file or directory");
    testsupport::WriteWholeFile(folder.File("plain"), "a file");
    // The reason names "plain", the first part of the path that is not a folder, not the full
    // "plain/sub".
    EXPECT_EQ(LockFile(Input("fresh.pdf"), folder.File("plain/sub")).Reason,
              "Cannot create folder \"" + folder.File("plain") + "\". Not a directory");
}

}  // namespace
}  // namespace ferrask
