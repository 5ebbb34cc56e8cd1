/*
 * Checks where settings live and how they are read and written. ExecutableFolder must find the
 * running test binary's folder. ChooseSettingsFile must pick conf.ini beside the executable, under
 * XDG_CONFIG_HOME, or under HOME/.config. InstalledDataFolder must find share/ferrask beside a bin
 * folder. The last two tests go through a settings-file override, which is process-wide state, so
 * their fixture clears it in TearDown.
 */
#include "Settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "IniFile.h"
#include "app/TempFolder.h"

namespace ferrask {
namespace {

using testing::ReadWholeFile;
using testing::TempFolder;

TEST(SettingsTest, ExecutableFolderIsTheFolderOfThisProgram) {
    const std::string folder = ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // app_tests is the test binary itself, so its folder must contain it.
    EXPECT_TRUE(std::filesystem::exists(folder + "app_tests"));
}

TEST(SettingsTest, SettingsFileSitsBesideTheExecutableOrInTheUsersConfigFolder) {
    TempFolder temp;
    // 80 "d" letters make a long folder name that must come back whole.
    const std::string longFolder = temp.Folder() + std::string(80, 'd') + "/";
    std::filesystem::create_directories(longFolder);
    const std::string missing = temp.Folder() + "not-there/";
    // An installed tree: bin/ beside share/ferrask/, both writable here.
    const std::string installedBin = temp.Folder() + "prefix/bin/";
    std::filesystem::create_directories(installedBin);
    std::filesystem::create_directories(temp.Folder() + "prefix/share/ferrask");
    struct Case {
        std::string exeFolder, xdgConfigHome, home, expected;
    } cases[] = {
        {temp.Folder(), "/xdg", "/home/u", temp.Folder() + "conf.ini"},
        {longFolder, "/xdg", "/home/u", longFolder + "conf.ini"},  // a long path is kept whole
        {missing, "/xdg", "/home/u", "/xdg/ferrask/conf.ini"},
        {missing, "", "/home/u", "/home/u/.config/ferrask/conf.ini"},
        {installedBin, "/xdg", "/home/u", "/xdg/ferrask/conf.ini"},
        {installedBin, "", "/home/u", "/home/u/.config/ferrask/conf.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exeFolder);
        EXPECT_EQ(ChooseSettingsFile(c.exeFolder, c.xdgConfigHome, c.home), c.expected);
    }
}

TEST(SettingsTest, InstalledDataFolderIsShareFerraskBesideBin) {
    TempFolder temp;
    for (const char* folder : {"usr/bin", "usr/share/ferrask", "build/bin", "portable"})
        std::filesystem::create_directories(temp.Folder() + folder);
    const struct {
        std::string exeFolder, expected;
    } cases[] = {
        {temp.Folder() + "usr/bin/", temp.Folder() + "usr/share/ferrask/"},
        {temp.Folder() + "build/bin/", ""},  // no data beside it
        {temp.Folder() + "portable/", ""},   // not a bin folder
    };
    // The result is empty unless the folder is a bin folder with share/ferrask beside it.
    for (const auto& c : cases) EXPECT_EQ(InstalledDataFolder(c.exeFolder), c.expected) << c.exeFolder;
}

class SettingsFileTest : public ::testing::Test {
protected:
    // The override is cleared even when an assertion ends the test early, so no later test reads a
    // removed file.
    void TearDown() override { SetSettingsFileOverride(""); }
    TempFolder temp_;
};

TEST_F(SettingsFileTest, WritesCreateTheFolderAndReadsSeeThem) {
    const std::string fileName = temp_.Folder() + "config/ferrask/conf.ini";
    SetSettingsFileOverride(fileName);
    EXPECT_EQ(SettingsFile(), fileName);
    // The file and its config/ferrask folders do not exist yet, and a missing setting reads as
    // "xyz".
    EXPECT_EQ(ReadSetting("Options", "Dir"), "xyz");
    WriteSetting("Options", "Dir", "/home/user/Документы/");
    WriteSetting("Options", "File", "");
    EXPECT_EQ(ReadSetting("Options", "Dir"), "/home/user/Документы/");
    // An empty value is stored as "File=" and reads back empty, not as the missing-key "xyz".
    EXPECT_EQ(ReadSetting("Options", "File"), "");
    EXPECT_EQ(ReadWholeFile(fileName), "[Options]\nDir=/home/user/Документы/\nFile=\n");
}

TEST_F(SettingsFileTest, EncryptionKeyChoosesAES256ElseRC4) {
    SetSettingsFileOverride(temp_.Folder() + "conf.ini");
    // With no file, the encryption is RC4-128.
    EXPECT_EQ(ReadLockEncryption(), TLockEncryption::RC4_128);  // no file
    struct Case { const char* value; TLockEncryption expected; };
    // Only AES256, in any letter case, selects AES-256; any other value, AES128 and empty
    // included, gives RC4-128.
    const Case cases[] = {{"AES256", TLockEncryption::AES256},  {"aes256", TLockEncryption::AES256},
                          {"RC4-128", TLockEncryption::RC4_128}, {"AES128", TLockEncryption::RC4_128},
                          {"", TLockEncryption::RC4_128}};
    for (const Case& c : cases) {
        // Each pass overwrites the same key, so each check sees only its own value.
        WriteSetting("Options", "Encryption", c.value);
        EXPECT_EQ(ReadLockEncryption(), c.expected) << c.value;
    }
}

}  // namespace
}  // namespace ferrask
