/*
 * Checks TIniFile against files in a fresh TempFolder, one per test, so no two tests share a file.
 * Reads must match section and key names in any letter case, trim blanks, split at the first "=",
 * and fall back to the caller's default. Long values must be cut at whole UTF-8 characters. Writes
 * must replace a key's line, join the end of its section or add a new section, and replace the
 * file as a new inode that keeps its mode. A refused write must throw EIniFileException and leave
 * the file and folder as they were.
 */
#include "IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/TempFolder.h"

namespace ferrask {
namespace {

using testing::ReadWholeFile;
using testing::TempFolder;
using testing::WriteWholeFile;

// Each line here feeds one case below: a comment, an earlier section whose Dir must not leak into
// [options], a lower-case section name, a key padded with blanks, an empty value, and a value that
// holds "=" and ends in CRLF.
const char* const Sample =
    "; kept as written\n"
    "[Other]\n"
    "Dir=/elsewhere/\n"
    "\n"
    "[options]\n"
    "  skin  =  Graphite  \n"
    "Empty=\n"
    "File=/home/user/report=final.pdf\r\n";

TEST(IniFileTest, ReadsValuesAndFallsBackToTheDefault) {
    TempFolder folder;
    WriteWholeFile(folder.File("conf.ini"), Sample);
    struct Case {
        const char* fileName;
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"conf.ini", "Options", "Skin", "Graphite"},  // names match in any case, blanks trimmed
        {"conf.ini", "Options", "File", "/home/user/report=final.pdf"},  // first "=" splits, CR dropped
        {"conf.ini", "Options", "Empty", ""},
        {"conf.ini", "Options", "Dir", "xyz"},  // key of another section
        {"conf.ini", "Missing", "Skin", "xyz"},
        {"absent.ini", "Options", "Skin", "xyz"},
    };
    // "xyz" is the default a lookup gets when nothing matches, which tells a missing key apart
    // from the real empty value of "Empty=".
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fileName) + " " + c.section + "/" + c.key);
        EXPECT_EQ(TIniFile(folder.File(c.fileName)).ReadString(c.section, c.key, "xyz"), c.expected);
    }
}

TEST(IniFileTest, CutsLongValuesAtWholeCharacters) {
    TempFolder folder;
    const std::string cyrillic = "Ж";  // two bytes in UTF-8
    std::string value;
    // 3000 two-byte letters make 6000 bytes of value.
    for (int i = 0; i < 3000; ++i) value += cyrillic;
    WriteWholeFile(folder.File("conf.ini"), "[Options]\nFile=" + value + "\n");
    const std::string read = TIniFile(folder.File("conf.ini")).ReadString("Options", "File", "");
    std::string expected;
    // The expected value is MaxValueLength letters, that is 2 × MaxValueLength bytes, so the cut
    // falls between letters and never inside one; a cut shows here only while MaxValueLength is
    // below 3000.
    for (std::size_t i = 0; i < TIniFile::MaxValueLength; ++i) expected += cyrillic;
    EXPECT_EQ(read, expected);
}

TEST(IniFileTest, WriteCreatesTheFileAndKeepsOtherLines) {
    TempFolder folder;
    TIniFile created(folder.File("new.ini"));
    // The first write creates the missing file; the second puts Dir after Skin under the same
    // header instead of opening a second [Options].
    created.WriteString("Options", "Skin", "xyz");
    created.WriteString("Options", "Dir", "xyz/");
    EXPECT_EQ(ReadWholeFile(folder.File("new.ini")), "[Options]\nSkin=xyz\nDir=xyz/\n");

    WriteWholeFile(folder.File("conf.ini"), Sample);
    TIniFile ini(folder.File("conf.ini"));
    ini.WriteString("Options", "Skin", "Fjord");  // replaces the line in place
    ini.WriteString("Other", "New", "1");          // joins the end of its section
    ini.WriteString("Third", "Key", "v");          // a new section at the end
    // The write rewrites each line it touches in normalised form: the padded skin line becomes
    // "Skin=Fjord" in the caller's spelling, and the CRLF ending becomes LF. The comment, the
    // blank line and the lower-case header stay. New lands before the blank line that ends
    // [Other], and [Third] comes after a blank line.
    EXPECT_EQ(ReadWholeFile(folder.File("conf.ini")),
              "; kept as written\n"
              "[Other]\n"
              "Dir=/elsewhere/\n"
              "New=1\n"
              "\n"
              "[options]\n"
              "Skin=Fjord\n"
              "Empty=\n"
              "File=/home/user/report=final.pdf\n"
              "\n"
              "[Third]\n"
              "Key=v\n");
}

TEST(IniFileTest, WriteReplacesTheFileAndKeepsItsPermissions) {
    TempFolder folder;
    const std::string fileName = folder.File("conf.ini");
    WriteWholeFile(fileName, "[Options]\nSkin=a\n");
    ::chmod(fileName.c_str(), 0640);
    struct stat before {};
    ::stat(fileName.c_str(), &before);

    TIniFile(fileName).WriteString("Options", "Skin", "b");

    struct stat after {};
    ::stat(fileName.c_str(), &after);
    // A new inode means the text went to another file that was then renamed over the old one, so
    // the 0640 mode must be carried over on purpose.
    EXPECT_NE(before.st_ino, after.st_ino) << "written in place instead of replaced";
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadWholeFile(fileName), "[Options]\nSkin=b\n");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Folder())) ++entries;
    // Only conf.ini may remain, which shows the temporary file was renamed, not left beside it.
    EXPECT_EQ(entries, 1) << "a temporary file was left behind";
}

TEST(IniFileTest, RefusedWritesRaiseAndTouchNothing) {
    TempFolder folder;
    const std::string readOnly = folder.File("conf.ini");
    WriteWholeFile(readOnly, "[Options]\nSkin=a\n");
    ::chmod(readOnly.c_str(), 0444);
    const std::string inMissingFolder = folder.File("missing/conf.ini");

    // Two refusals: a read-only file, and a path under a folder that does not exist. A write that
    // returns normally counts as a failure.
    for (const std::string& fileName : {readOnly, inMissingFolder}) {
        SCOPED_TRACE(fileName);
        try {
            TIniFile(fileName).WriteString("Options", "Skin", "b");
            ADD_FAILURE() << "the write was not refused";
        } catch (const EIniFileException& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + fileName);
        }
    }
    // The refused file keeps its text, and no temporary file or folder is left in the scratch
    // folder.
    EXPECT_EQ(ReadWholeFile(readOnly), "[Options]\nSkin=a\n");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Folder())) ++entries;
    EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace ferrask
