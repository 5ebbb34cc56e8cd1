// The window's settings file conf.ini: where it lives and the one-value reads
// and writes of its "Options".
#pragma once

#include <string>

#include "LockJob.h"

namespace ferrask {

// The value read for a missing settings file, section or key.
inline constexpr const char* DefaultSettingValue = "xyz";

// The folder of the running executable (from /proc/self/exe), ending in "/".
std::string ExecutableFolder();

// The data folder of an installed program, ending in "/": share/ferrask/
// beside the bin folder that holds the executable in exeFolder. Empty when
// there is none: the program runs from its build or a folder of its own.
std::string InstalledDataFolder(const std::string& exeFolder);

// Where conf.ini lives for an executable in exeFolder (ending in "/"): beside
// the executable when that folder is writable and the program is not
// installed, else in xdgConfigHome/ferrask/, or homeFolder/.config/ferrask/
// when xdgConfigHome is empty. An installed program never writes into its bin
// folder, not even when run by a user who may.
std::string ChooseSettingsFile(const std::string& exeFolder, const std::string& xdgConfigHome,
                               const std::string& homeFolder);

// The settings file of this process: the override when one is set, else the
// choice above for this executable and environment.
std::string SettingsFile();

// Points every later read and write at fileName; an empty name restores the
// normal location. Tests and portable setups use it.
void SetSettingsFileOverride(std::string fileName);

// Reads one value, "xyz" when it is missing. Opens and closes the file.
std::string ReadSetting(const std::string& section, const std::string& key);

// Writes one value, creating the file (and its fallback folder), the section
// or the key as needed. Raises EIniFileException when the system refuses.
void WriteSetting(const std::string& section, const std::string& key, const std::string& value);

// The cipher the window locks with: [Options] Encryption=AES256 chooses
// AES-256; anything else, or no value, RC4-128.
TLockEncryption ReadLockEncryption();

}  // namespace ferrask
