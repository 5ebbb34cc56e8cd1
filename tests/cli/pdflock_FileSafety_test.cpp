// pdflock's file handling as users and hostile testers meet it: folders with
// blanks, two files for one output, options as Linux tools take them,
// unreadable trees, lists and JSON for batch tools, full disks and signals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/Corpus.h"
#include "support/Pdflock.h"
#include "support/RunCommand.h"
#include "support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Pdflock;
using testsupport::PdflockRun;
using testsupport::PdflockShell;
using testsupport::Quoted;
using testsupport::ReadWholeFile;
using testsupport::RunCommand;
using testsupport::ScratchFolder;
using testsupport::WriteWholeFile;
using testsupport::kCorpus;
using testsupport::kOnePage;
using testsupport::kFourPages;
using testsupport::IsLocked;

// Opened with an empty password so that locked outputs can be counted too; -1 when qpdf prints
// nothing, as for a missing or unreadable file.
int Pages(const std::string& file) {
    const std::string out = RunCommand("qpdf --password= --show-npages " + Quoted(file) + " 2>/dev/null").output;
    return out.empty() ? -1 : std::stoi(out);
}

// A command line run as an ordinary user: root reads every folder, so tests of
// refused folders drop to "nobody" with setpriv.
std::string AsOrdinaryUser(const std::string& commandLine) {
    // A non-root user runs the line unchanged; root runs it as user and group 65534 with no
    // supplementary groups, the whole line handed quoted to sh -c.
    if (::geteuid() != 0) return commandLine;
    return "setpriv --reuid=65534 --regid=65534 --clear-groups -- sh -c " + Quoted(commandLine);
}

// Skips only when both hold, running as root and no setpriv, the one case AsOrdinaryUser cannot
// serve.
#define SKIP_AS_ROOT_WITHOUT_SETPRIV()                                                   \
    if (::geteuid() == 0 && RunCommand("command -v setpriv >/dev/null").exitCode != 0) \
    GTEST_SKIP() << "running as root and setpriv (util-linux) is missing: cannot act as an ordinary user"

// A folder anybody may use, so that the ordinary user of the test can too.
fs::path OpenFolder(const ScratchFolder& folder, const std::string& name) {
    // The scratch folder is opened as well, since the ordinary user must pass through it;
    // intermediate folders of a nested name are not, so their parents must be opened first, as
    // tree is before tree/closed.
    const fs::path path = folder.Path() / name;
    fs::create_directories(path);
    fs::permissions(folder.Path(), fs::perms::all);
    fs::permissions(path, fs::perms::all);
    return path;
}

// A valid one-page PDF whose content stream is about `bytes` long: large
// enough that writing its locked copy takes a while.
void WriteLargePdf(const std::string& path, size_t bytes) {
    std::string content;
    // Each step is 14 bytes, so the content may end up to 13 bytes past the size asked, within the
    // 64 reserved; for example, 20 bytes asked gives 28.
    content.reserve(bytes + 64);
    const std::string step = "0 0 m 1 1 l S\n";
    while (content.size() < bytes) content += step;
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    // Records where "N 0 obj" starts before appending it, so each object's number is its 1-based
    // place in offsets: the catalog is object 1 at offset 9, right after the 9-byte header.
    auto object = [&](const std::string& body) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
    object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    const size_t xref = pdf.size();
    // The subsection starts at object 0, so its count is the objects plus one (5 here), and entry
    // 0 heads the free list with generation 65535.
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        // Each entry is exactly 20 bytes, as the xref format requires: a 10-digit offset, a
        // 5-digit generation, the n flag, then a space and a newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    WriteWholeFile(path, pdf);
}

class PdflockFileSafety : public ::testing::Test {
protected:
    void SetUp() override { FERRASK_SKIP_WITHOUT_CORPUS(); }
    // Copies the source under the scratch folder, creating its parents; copy_file throws if that
    // name already exists. Mode 0644 lets an ordinary user read the copy.
    std::string Copy(const std::string& source, const std::string& name) {
        const std::string path = folder.File(name);
        fs::create_directories(fs::path(path).parent_path());
        fs::copy_file(source, path);
        fs::permissions(path, fs::perms::owner_write | fs::perms::owner_read | fs::perms::group_read |
                                  fs::perms::others_read);
        return path;
    }
    ScratchFolder folder;
};

TEST_F(PdflockFileSafety, AFolderWithBlanksAtItsEndsIsTrimmedOnceAndATreesBlanksStay) {
    // The output "docs " with its trailing blank names the folder the input already sits in, so
    // pdflock writes over the input and no second folder appears.
    const std::string input = Copy(kFourPages, "docs/r.pdf");
    PdflockRun run = Pdflock(Quoted(input) + " -o " + Quoted(folder.File("docs ")), folder);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(IsLocked(input));  // written where the output path says: in place
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"docs"});

    Copy(kOnePage, "tree/sub /inner.pdf");
    // The output's two trailing blanks are trimmed, but the blank in the tree's "sub " stays in
    // the relative path written below out.
    run = Pdflock("-r " + Quoted(folder.File("tree")) + " -o " + Quoted(folder.File("out") + "  "), folder);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "sub /inner.pdf успешно закрыт.\n");
    EXPECT_TRUE(IsLocked(folder.File("out/sub /inner.pdf")));
    EXPECT_FALSE(fs::exists(folder.File("out/sub")));
}

TEST_F(PdflockFileSafety, TwoFilesForOneOutputPathLockTheFirstOnly) {
    Copy(kFourPages, "a/report.pdf");
    Copy(kOnePage, "b/report.pdf");
    // Runs once with one job and once with two, clearing out before each so that the first run's
    // output cannot satisfy the second.
    for (const char* jobs : {"-j1", "-j2"}) {
        fs::remove_all(folder.File("out"));
        const PdflockRun run =
            Pdflock(std::string(jobs) + " " + Quoted(folder.File("a/report.pdf")) + " " +
                        Quoted(folder.File("b/report.pdf")) + " -o " + Quoted(folder.File("out")),
                    folder);
        EXPECT_EQ(run.exitCode, 1) << jobs;
        EXPECT_NE(run.out.find("report.pdf успешно закрыт.\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Произошла ошибка. report.pdf не закрыт.\n"), std::string::npos) << run.out;
        EXPECT_NE(run.err.find("pdflock: " + folder.File("b/report.pdf") + ": same output path as " +
                               folder.File("a/report.pdf") + " in this batch: " + folder.File("out/report.pdf")),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("1 locked, 1 failed\n"), std::string::npos) << run.err;
        // Four pages means the output kept is a/report.pdf, the first one given, whatever the
        // number of jobs.
        EXPECT_EQ(Pages(folder.File("out/report.pdf")), 4) << jobs;  // the first one's
    }
}

TEST_F(PdflockFileSafety, OptionsAreTakenAsLinuxToolsTakeThem) {
    Copy(kOnePage, "tree/x.pdf");
    Copy(kOnePage, "-dash.pdf");
    const std::string tree = Quoted(folder.File("tree")), out = folder.File("out");
    // Each case gives the arguments and the file, relative to the scratch folder, that must be
    // locked; they cover -jN, --jobs=N, --output=, the joined short options -rj4 and -oVALUE, and
    // -- before a name that starts with a dash.
    struct Case {
        std::string arguments, locked;
    } cases[] = {
        {"-j4 " + tree + "/x.pdf -o " + Quoted(out), "out/x.pdf"},
        {"--jobs=4 --output=" + Quoted(out) + " " + tree + "/x.pdf", "out/x.pdf"},
        {"-rj4 " + tree + " -o" + Quoted(out), "out/x.pdf"},
        {"--recursive " + tree + " --output " + Quoted(out), "out/x.pdf"},
        {"-o " + Quoted(out) + " -- -dash.pdf", "out/-dash.pdf"},
    };
    for (const Case& c : cases) {
        fs::remove_all(out);
        const PdflockRun run = PdflockShell("cd " + Quoted(folder.Path().string()) + " && \"$PDFLOCK\" " + c.arguments, folder);
        EXPECT_EQ(run.exitCode, 0) << c.arguments << "\n" << run.err;
        EXPECT_TRUE(IsLocked(folder.File(c.locked))) << c.arguments;
    }
}

TEST_F(PdflockFileSafety, JobCountsOutOfRangeAreUsageErrorsThatSaySo) {
    // 0 and 257 lie just outside 1 to 256, the 20-digit value exceeds any 64-bit integer, and 4x
    // has trailing letters.
    struct Case {
        std::string jobs, says;
    } cases[] = {
        {"0", "-j 0 is out of range: the number of jobs is from 1 to 256"},
        {"257", "-j 257 is out of range"},
        {"99999999999999999999", "-j 99999999999999999999 is out of range"},
        {"4x", "-j needs a number of jobs, not \"4x\""},
    };
    for (const Case& c : cases) {
        const PdflockRun run = Pdflock("-j " + c.jobs + " " + Quoted(kOnePage) + " -o " + Quoted(folder.File("o")), folder);
        EXPECT_EQ(run.exitCode, 2) << c.jobs;
        EXPECT_EQ(run.err.rfind("pdflock: " + c.says, 0), 0u) << run.err;
    }
    // An option given last, with no value after it, is a usage error too.
    EXPECT_EQ(Pdflock("--output", folder).err.rfind("pdflock: --output needs a value\n", 0), 0u);
}

TEST_F(PdflockFileSafety, WhatCannotBeReadIsAFailureWithItsReason) {
    SKIP_AS_ROOT_WITHOUT_SETPRIV();
    // The layout is tree/readable.pdf, tree/closed holding hidden.pdf, tree/secret.pdf and an
    // empty folder, each folder opened to the ordinary user before anything is closed.
    const fs::path tree = OpenFolder(folder, "tree");
    const fs::path out = OpenFolder(folder, "out");
    fs::copy_file(kOnePage, tree / "readable.pdf");
    OpenFolder(folder, "tree/closed");
    fs::copy_file(kOnePage, tree / "closed" / "hidden.pdf");
    // Access is taken away only after hidden.pdf was copied in, since the copy needs it.
    fs::permissions(tree / "closed", fs::perms::none);
    fs::copy_file(kOnePage, tree / "secret.pdf");
    fs::permissions(tree / "secret.pdf", fs::perms::none);
    OpenFolder(folder, "empty");

    const auto run = [&](const std::string& arguments) {
        return PdflockShell(AsOrdinaryUser("\"$PDFLOCK\" " + arguments + " -o " + Quoted(out.string())), folder);
    };
    PdflockRun tried = run("-r " + Quoted(tree.string()));
    EXPECT_EQ(tried.exitCode, 1);
    // Only files that were tried get a line on standard output; the closed folder shows up only on
    // standard error, and hidden.pdf nowhere.
    EXPECT_EQ(tried.out, "readable.pdf успешно закрыт.\nПроизошла ошибка. secret.pdf не закрыт.\n");
    EXPECT_NE(tried.err.find("Cannot read folder \"" + (tree / "closed").string() + "\". Permission denied\n"),
              std::string::npos)
        << tried.err;
    EXPECT_NE(tried.err.find("Cannot open file \"" + (tree / "secret.pdf").string() + "\". Permission denied\n"),
              std::string::npos)
        << tried.err;
    EXPECT_NE(tried.err.find("1 locked, 2 failed\n"), std::string::npos) << tried.err;

    tried = run("-r " + Quoted((tree / "closed").string()));
    EXPECT_EQ(tried.exitCode, 1);
    EXPECT_NE(tried.err.find("Permission denied"), std::string::npos) << tried.err;

    // A folder with no .pdf below it is a failure, not an empty success.
    tried = run("-r " + Quoted(folder.File("empty")));
    EXPECT_EQ(tried.exitCode, 1);
    EXPECT_NE(tried.err.find(folder.File("empty") + ": no .pdf file below it\n"), std::string::npos) << tried.err;
}

TEST_F(PdflockFileSafety, AFolderThatMayNotBeCreatedIsNamed) {
    SKIP_AS_ROOT_WITHOUT_SETPRIV();
    const fs::path closed = OpenFolder(folder, "closed");
    // Mode 0555: the ordinary user may list and enter closed but not create anything in it.
    fs::permissions(closed, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const PdflockRun run = PdflockShell(
        AsOrdinaryUser("\"$PDFLOCK\" " + Quoted(kOnePage) + " -o " + Quoted((closed / "new" / "deeper").string())),
        folder);
    EXPECT_EQ(run.exitCode, 1);
    // The message names closed/new, the first folder that could not be made, not the deeper one
    // asked for.
    EXPECT_NE(run.err.find("Cannot create folder \"" + (closed / "new").string() + "\". Permission denied\n"),
              std::string::npos)
        << run.err;
}

TEST_F(PdflockFileSafety, AFailureLeavesNoEmptyOutputFolder) {
    WriteWholeFile(folder.File("broken.pdf"), "%PDF-1.4\nnot really a PDF\n");
    // The output new/out is two levels that do not exist yet.
    const PdflockRun run = Pdflock(Quoted(folder.File("broken.pdf")) + " -o " + Quoted(folder.File("new/out")), folder);
    EXPECT_EQ(run.exitCode, 1);
    // Afterwards the scratch folder holds only broken.pdf, so no folder made for the output is
    // left behind.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"broken.pdf"});
}

TEST_F(PdflockFileSafety, ListsAndJsonDriveBatches) {
    const std::string first = Copy(kOnePage, "in/first.pdf");
    const std::string second = Copy(kFourPages, "in/second.pdf");
    // The list holds the first file, a blank line and a missing file; the second file comes from
    // standard input through --files-from=-.
    WriteWholeFile(folder.File("list.txt"), first + "\n\n" + folder.File("in/missing.pdf") + "\n");
    const PdflockRun run = PdflockShell("printf '%s\\n' " + Quoted(second) + " | \"$PDFLOCK\" --json --files-from " +
                                     Quoted(folder.File("list.txt")) + " --files-from=- -o " + Quoted(folder.File("out")),
                                 folder);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("2 locked, 1 failed\n"), std::string::npos) << run.err;
    // Each line is JSON of its own; python says what it holds.
    WriteWholeFile(folder.File("lines.json"), run.out);
    // For each line, python prints the status, the last parts of input and output, whether reason
    // is non-empty, and the type names of warnings and seconds.
    const std::string fields =
        RunCommand("python3 -c 'import json,sys\n"
                   "for line in open(sys.argv[1]):\n"
                   "  d = json.loads(line)\n"
                   "  print(d[\"status\"], d[\"input\"].split(\"/\")[-1], d[\"output\"].split(\"/\")[-1],"
                   " bool(d[\"reason\"]), type(d[\"warnings\"]).__name__, type(d[\"seconds\"]).__name__)' " +
                   Quoted(folder.File("lines.json")))
            .output;
    // The lines follow the list first and standard input after it, and the blank line yields none;
    // a missing input still names its output.
    EXPECT_EQ(fields,
              "locked first.pdf first.pdf False list float\n"
              "failed missing.pdf missing.pdf True list float\n"
              "locked second.pdf second.pdf False list float\n")
        << run.out;
    EXPECT_TRUE(IsLocked(folder.File("out/second.pdf")));
}

TEST_F(PdflockFileSafety, AFullDiskIsSaidAndLeavesNothing) {
    // Mounting a tmpfs needs root; unshare -m gives the mount a namespace of its own, so the
    // host's mounts stay untouched.
    if (::geteuid() != 0 || RunCommand("command -v unshare >/dev/null").exitCode != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root and unshare (util-linux)";
    // A content stream of 1 MiB against a tmpfs of 256 KiB, so the locked copy cannot fit.
    WriteLargePdf(folder.File("big.pdf"), 1 << 20);
    fs::create_directory(folder.File("small"));
    // Inside sh, $1 is the small folder, $2 pdflock and $3 the input; exit 99 marks a failed
    // mount, and the status and listing are taken inside the namespace, where the mount can be
    // seen.
    const PdflockRun run = PdflockShell(
        "unshare -m sh -c 'mount -t tmpfs -o size=256k tmpfs \"$1\" || exit 99; \"$2\" \"$3\" -o \"$1\"; "
        "echo status=$?; ls -A \"$1\"' sh " +
            Quoted(folder.File("small")) + " \"$PDFLOCK\" " + Quoted(folder.File("big.pdf")),
        folder);
    if (run.exitCode == 99) GTEST_SKIP() << "this machine does not let tests mount a tmpfs: " << run.err;
    EXPECT_EQ(run.out, "Произошла ошибка. big.pdf не закрыт.\nstatus=1\n");  // and nothing listed in it
    EXPECT_NE(run.err.find(folder.File("small/big.pdf") + "\". No space left on device\n"), std::string::npos)
        << run.err;
}

// SIGINT, SIGTERM and SIGHUP while the locked copy is being written, with the
// unnamed temporary file and with the named one of other file systems.
TEST_F(PdflockFileSafety, ASignalMidWriteLeavesNoFile) {
    // 96 MiB of content (100663296 bytes), so that writing lasts long enough to be caught partway.
    WriteLargePdf(folder.File("big.pdf"), size_t{96} << 20);
    const std::string out = folder.File("out");
    const std::string temporaryFolder = folder.File("tmp");
    for (const bool named : {false, true}) {
        for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(named ? "named" : "unnamed") + " temporary file, signal " +
                         std::to_string(signalNumber));
            fs::create_directories(out);
            fs::create_directories(temporaryFolder);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            // The child points TMPDIR at the scratch tmp folder so that any leftover there can be
            // seen; named runs preload the library that FERRASK_NO_UNNAMED_FILES names, and
            // verify_asan_link_order=0 lets a sanitized build start with that preload.
            if (child == 0) {
                ::setenv("TMPDIR", temporaryFolder.c_str(), 1);
                if (named) {
                    ::setenv("LD_PRELOAD", FERRASK_NO_UNNAMED_FILES, 1);
                    ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
                }
                // Standard output goes to /dev/null while standard error stays; _exit(127) ends
                // the child if execl fails, so it never goes on into the test's own code.
                const int quiet = ::open("/dev/null", O_WRONLY);
                ::dup2(quiet, 1);
                ::execl(FERRASK_PDFLOCK, "pdflock", folder.File("big.pdf").c_str(), "-o", out.c_str(), nullptr);
                ::_exit(127);
            }
            // Waits (without a deadline that could fail the test on a slow
            // machine) until the temporary file exists: a hidden name in the
            // output folder, or a descriptor of an unnamed file in it.
            bool writing = false;
            int status = 0;
            // With WNOHANG, waitpid returns 0 while the child runs; if the child ends first, the
            // loop stops with writing false and the ASSERT below fails.
            while (!writing && ::waitpid(child, &status, WNOHANG) == 0) {
                if (named) {
                    for (const auto& entry : fs::directory_iterator(out))
                        writing = writing || entry.path().filename().string().rfind(".big.pdf.", 0) == 0;
                } else {
                    std::error_code ignored;
                    // The child's descriptors are symlinks under /proc, and an unnamed file's link
                    // begins with the output folder and "/#"; the error_code forms let the loop go
                    // on if the child ends between checks.
                    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(child) + "/fd", ignored))
                        writing = writing || fs::read_symlink(entry.path(), ignored).string().rfind(out + "/#", 0) == 0;
                }
                if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_TRUE(writing) << "pdflock ended before it wrote";
            ::kill(child, signalNumber);
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            // Killed by the signal: a shell reports 128 + its number.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << "status " << status;
            // Both the output folder and the TMPDIR folder must be empty: no locked file and no
            // temporary file.
            EXPECT_TRUE(fs::is_empty(out));
            EXPECT_TRUE(fs::is_empty(temporaryFolder));
            fs::remove_all(out);
            fs::remove_all(temporaryFolder);
        }
    }
}

}  // namespace
