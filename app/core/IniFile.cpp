#include "IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <vector>

namespace ferrask {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
    std::size_t first = 0;
    std::size_t last = s.size();
    while (first < last && IsBlank(s[first])) ++first;
    while (last > first && IsBlank(s[last - 1])) --last;
    return s.substr(first, last - first);
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Cuts UTF-8 text after maxChars characters, never inside a character.
std::string CutToCharacters(const std::string& s, std::size_t maxChars) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool startsCharacter = (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
        if (startsCharacter && ++chars > maxChars) return s.substr(0, i);
    }
    return s;
}

// One line of the file as the reader sees it.
struct TIniLine {
    enum class Kind { Other, Section, Entry } kind = Kind::Other;
    std::string name;   // section or key name, trimmed
    std::string value;  // entry value, trimmed
};

TIniLine ParseLine(const std::string& raw) {
    TIniLine line;
    const std::string text = Trim(raw);
    if (text.empty() || text[0] == ';' || text[0] == '#') return line;
    if (text[0] == '[') {
        const std::size_t close = text.find(']');
        if (close != std::string::npos) {
            line.kind = TIniLine::Kind::Section;
            line.name = Trim(text.substr(1, close - 1));
        }
        return line;
    }
    const std::size_t eq = text.find('=');
    if (eq != std::string::npos) {
        line.kind = TIniLine::Kind::Entry;
        line.name = Trim(text.substr(0, eq));
        line.value = Trim(text.substr(eq + 1));
    }
    return line;
}

// The file's lines without their line breaks; empty when the file cannot be read.
std::vector<std::string> ReadLines(const std::string& fileName) {
    std::vector<std::string> lines;
    std::ifstream in(fileName, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Puts key=value into lines: replaces the key's line in the section, or adds
// the key after the section's last entry, or adds the section at the end.
void SetEntry(std::vector<std::string>& lines, const std::string& section, const std::string& key,
              const std::string& value) {
    const std::string entry = key + "=" + value;
    bool inSection = false;
    std::size_t insertAt = lines.size();
    bool sectionFound = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TIniLine line = ParseLine(lines[i]);
        if (line.kind == TIniLine::Kind::Section) {
            if (inSection) break;  // the section ended without the key
            inSection = SameName(line.name, section);
            if (inSection) {
                sectionFound = true;
                insertAt = i + 1;
            }
        } else if (inSection && line.kind == TIniLine::Kind::Entry) {
            if (SameName(line.name, key)) {
                lines[i] = entry;
                return;
            }
            insertAt = i + 1;
        }
    }
    if (!sectionFound) {
        if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
        lines.push_back("[" + section + "]");
        insertAt = lines.size();
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
}

bool WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Replaces fileName with content through a temporary file in the same folder,
// so that a crash leaves either the old or the new file, never a mix.
void ReplaceFile(const std::string& fileName, const std::string& content) {
    struct stat old {};
    const bool exists = ::stat(fileName.c_str(), &old) == 0;
    // The rename would go through a file that the user made read-only; such a
    // file is a refusal to write, whoever runs the program.
    if (exists && (::access(fileName.c_str(), W_OK) != 0 || (old.st_mode & 0222) == 0))
        throw EIniFileException(fileName);

    std::string tempName = fileName + ".XXXXXX";
    const int fd = ::mkstemp(tempName.data());
    if (fd < 0) throw EIniFileException(fileName);
    const mode_t mode = exists ? (old.st_mode & 07777) : NewFileMode();
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tempName.c_str(), fileName.c_str()) == 0;
    if (!ok) {
        ::unlink(tempName.c_str());
        throw EIniFileException(fileName);
    }
}

}  // namespace

EIniFileException::EIniFileException(const std::string& path)
    : qx::Exception(qx::FormatMessage("Unable to write to %s", path)) {}

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
    bool inSection = false;
    for (const std::string& raw : ReadLines(fileName_)) {
        const TIniLine line = ParseLine(raw);
        if (line.kind == TIniLine::Kind::Section)
            inSection = SameName(line.name, section);
        else if (inSection && line.kind == TIniLine::Kind::Entry && SameName(line.name, key))
            return CutToCharacters(line.value, MaxValueLength);
    }
    return CutToCharacters(defaultValue, MaxValueLength);
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    // Rewriting a file that exists but cannot be read would drop its other lines.
    if (::access(fileName_.c_str(), F_OK) == 0 && ::access(fileName_.c_str(), R_OK) != 0)
        throw EIniFileException(fileName_);
    std::vector<std::string> lines = ReadLines(fileName_);
    SetEntry(lines, section, key, value);
    std::string content;
    for (const std::string& line : lines) content += line + "\n";
    ReplaceFile(fileName_, content);
}

}  // namespace ferrask
