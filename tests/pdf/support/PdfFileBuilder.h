// Builds small PDF files for tests: objects are written as text, and the
// cross-reference data (classic tables or cross-reference streams) is
// generated from the offsets the builder recorded, so fixtures stay readable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qx::test {

// One entry of a cross-reference section: type 'n' (in use at an offset),
// 'f' (free) or 'c' (compressed: inside object stream `stream` at `index`).
struct XRefEntry {
    int number = 0;
    char type = 'n';
    int64_t offset = 0;  // for 'n'
    int generation = 0;  // for 'n' and 'f'
    int stream = 0;      // for 'c'
    int index = 0;       // for 'c'
};

class PdfFileBuilder {
public:
    explicit PdfFileBuilder(const std::string& header = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n") : bytes_(header) {}

    int64_t Offset() const { return static_cast<int64_t>(bytes_.size()); }
    const std::string& Bytes() const { return bytes_; }
    void Raw(const std::string& text) { bytes_ += text; }

    // "n g obj" body "endobj"; the offset is remembered for the next section.
    int64_t Object(int number, const std::string& body, int generation = 0);
    // Text written as it is, listed as object `number` in the next section
    // whatever it holds (for broken or unusual objects).
    int64_t RawObject(int number, const std::string& text);
    // A stream object whose /Length is the data's size unless extraDict sets one.
    int64_t Stream(int number, const std::string& extraDict, const std::string& data, int generation = 0);

    // The entries of every object written since the previous section, in number order.
    std::vector<XRefEntry> PendingEntries();

    // A classic table of the given entries (consecutive numbers share a
    // subsection) followed by "trailer" and the dictionary, and startxref
    // when withStartXRef. Returns the offset of "xref".
    int64_t XRefTable(const std::vector<XRefEntry>& entries, const std::string& trailer,
                      bool withStartXRef = true);
    // Shorthand: the pending entries plus the free head entry 0 when
    // withHead, then the trailer.
    int64_t Table(const std::string& trailer, bool withHead = true);

    // A cross-reference stream object with field widths w and the entries
    // (an /Index is written from them); deflated with PNG Up rows when
    // compressed. Returns its offset.
    int64_t XRefStream(int number, const std::vector<XRefEntry>& entries, const std::string& trailer,
                       std::vector<int> w = {1, 4, 2}, bool compressed = true, bool withStartXRef = true);

    void StartXRef(int64_t offset);

    // The file written under the test's temporary folder.
    std::filesystem::path Save(const std::string& name) const;

private:
    std::string bytes_;
    std::map<int, int64_t> pending_;
};

// Body of an object stream holding the given (number, text) objects; fills
// first with the /First value.
std::string ObjectStreamBody(const std::vector<std::pair<int, std::string>>& objects, int& first);

// zlib helpers for the tests.
std::string Deflate(const std::string& data);
std::string Inflate(const std::string& data);

// A scratch folder for files a test writes, removed and recreated per process.
std::filesystem::path TempDir();

}  // namespace qx::test
