// A small reader and writer of INI files: "[Section]" lines, then "Key=Value"
// lines. Values are plain text without quoting or escaping. The file is never
// held open: every read opens and closes it, every write replaces it whole.
#pragma once

#include <string>

#include "Exception.h"

namespace ferrask {

// A write the system refused: "Unable to write to %s" with the file's path.
class EIniFileException : public qx::Exception {
public:
    explicit EIniFileException(const std::string& path);
};

class TIniFile {
public:
    // The longest value ReadString returns, in characters.
    static constexpr std::size_t MaxValueLength = 2047;

    explicit TIniFile(std::string fileName);

    const std::string& FileName() const { return fileName_; }

    // The value of key in section, or defaultValue when the file, the section
    // or the key is missing. Section and key names match without regard to
    // ASCII case; blanks around names and values are ignored. A longer value
    // is cut to MaxValueLength characters.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;

    // Sets key in section to value, creating the file, the section or the key
    // as needed and keeping every other line. The file is replaced atomically:
    // the new content goes to a temporary file in the same folder, which is
    // flushed and renamed over the old one. A file without any write
    // permission is left untouched. Raises EIniFileException on any failure.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);

private:
    std::string fileName_;
};

}  // namespace ferrask
