/*
 * Finds conf.ini and reads or writes single values in it through TIniFile, which opens the file
 * anew on each call. The location is worked out again on each call, unless an override is set.
 */
#include "Settings.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "IniFile.h"

namespace ferrask {

namespace {

// A function-local static; empty means no override is set.
std::string& Override() {
    static std::string fileName;
    return fileName;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::string ExecutableFolder() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // When the link cannot be read, the current folder is used.
    if (error) return "./";
    return exe.parent_path().string() + "/";
}

std::string InstalledDataFolder(const std::string& exeFolder) {
    // exeFolder ends in "/", so parent_path drops only that slash: "/usr/bin/" gives "/usr/bin",
    // whose file name is "bin", and the data folder is "/usr/share/ferrask".
    const std::filesystem::path bin = std::filesystem::path(exeFolder).parent_path();
    if (bin.filename() != "bin") return "";
    const std::filesystem::path data = bin.parent_path() / "share" / "ferrask";
    std::error_code error;
    return std::filesystem::is_directory(data, error) ? data.string() + "/" : "";
}

std::string ChooseSettingsFile(const std::string& exeFolder, const std::string& xdgConfigHome,
                               const std::string& homeFolder) {
    if (InstalledDataFolder(exeFolder).empty() && ::access(exeFolder.c_str(), W_OK) == 0)
        return exeFolder + "conf.ini";
    // An empty XDG_CONFIG_HOME falls back to HOME/.config; with HOME empty too, the result is
    // "/.config/ferrask/conf.ini".
    const std::string configHome = xdgConfigHome.empty() ? homeFolder + "/.config" : xdgConfigHome;
    return configHome + "/ferrask/conf.ini";
}

std::string SettingsFile() {
    if (!Override().empty()) return Override();
    return ChooseSettingsFile(ExecutableFolder(), Environment("XDG_CONFIG_HOME"), Environment("HOME"));
}

void SetSettingsFileOverride(std::string fileName) { Override() = std::move(fileName); }

std::string ReadSetting(const std::string& section, const std::string& key) {
    return TIniFile(SettingsFile()).ReadString(section, key, DefaultSettingValue);
}

void WriteSetting(const std::string& section, const std::string& key, const std::string& value) {
    const std::string fileName = SettingsFile();
    // The fallback folder may not exist yet; when it cannot be made, the write
    // below reports the failure.
    std::error_code ignored;
    // Errors are ignored here on purpose: TIniFile's write fails with EIniFileException when the
    // folder is missing.
    std::filesystem::create_directories(std::filesystem::path(fileName).parent_path(), ignored);
    TIniFile(fileName).WriteString(section, key, value);
}

TLockEncryption ReadLockEncryption() {
    std::string value = ReadSetting("Options", "Encryption");
    // Upper-cased byte by byte, so "aes256" also chooses AES-256; a missing key reads as "xyz",
    // which chooses RC4-128.
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::toupper(c); });
    return value == "AES256" ? TLockEncryption::AES256 : TLockEncryption::RC4_128;
}

}  // namespace ferrask
