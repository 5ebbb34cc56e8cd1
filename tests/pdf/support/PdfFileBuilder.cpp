/*
 * Writes PDF fixture bytes into one growing string and records the start offset of each object in
 * a map keyed by object number. A cross-reference call drains that map into entries in ascending
 * number order and emits either a classic text table or a binary cross-reference stream built from
 * them. Callers write objects first and then a section, because PendingEntries empties the map and
 * later objects go into the next section. The zlib helpers compress cross-reference streams and
 * let tests inspect streams, and TempDir gives each test process one scratch folder that is
 * removed at exit.
 */
#include "pdf/support/PdfFileBuilder.h"

#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <stdexcept>

namespace qx::test {

namespace {

// Left-pads with zeros and never truncates: Pad(17, 10) gives "0000000017", and a value with more
// digits than width comes back unchanged.
std::string Pad(int64_t value, int width) {
    std::string digits = std::to_string(value);
    return std::string(width > static_cast<int>(digits.size()) ? width - digits.size() : 0, '0') + digits;
}

// Most significant byte first: 0x1234 at width 4 gives 00 00 12 34, width 0 writes nothing, and
// bytes above width are dropped.
void AppendBigEndian(std::string& out, int64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// PNG "Up" rows: each row is tagged 2 and holds its difference to the row above.
std::string PngUpRows(const std::string& data, size_t columns) {
    std::string out;
    // The row above the first row counts as all zeros, so the first row is stored as it is.
    std::string prior(columns, '\0');
    for (size_t pos = 0; pos < data.size(); pos += columns) {
        // The last row may be shorter than columns; only its own bytes are encoded.
        std::string row = data.substr(pos, columns);
        out += '\x02';
        // Byte subtraction wraps modulo 256. For columns 2 and data 05 07 06 09 the output is 02
        // 05 07 02 01 02.
        for (size_t i = 0; i < row.size(); ++i) out += static_cast<char>(row[i] - prior[i]);
        prior = row;
    }
    return out;
}

}  // namespace

// Returns the offset of the "n g obj" line. Writing the same number again replaces the offset that
// the next section lists.
int64_t PdfFileBuilder::Object(int number, const std::string& body, int generation) {
    int64_t at = Offset();
    pending_[number] = at;
    bytes_ += std::to_string(number) + " " + std::to_string(generation) + " obj\n" + body + "\nendobj\n";
    return at;
}

int64_t PdfFileBuilder::RawObject(int number, const std::string& text) {
    int64_t at = Offset();
    pending_[number] = at;
    bytes_ += text;
    return at;
}

int64_t PdfFileBuilder::Stream(int number, const std::string& extraDict, const std::string& data, int generation) {
    std::string dict = "<< ";
    // The automatic /Length is the raw size of data as passed in, so compressed data is measured
    // after compression.
    if (extraDict.find("/Length") == std::string::npos) dict += "/Length " + std::to_string(data.size()) + " ";
    dict += extraDict + " >>\nstream\n" + data + "\nendstream";
    return Object(number, dict, generation);
}

std::vector<XRefEntry> PdfFileBuilder::PendingEntries() {
    std::vector<XRefEntry> entries;
    for (auto [number, offset] : pending_) entries.push_back({number, 'n', offset});
    // Clearing the map starts the next section empty; entries come out in ascending number order
    // because the map is ordered.
    pending_.clear();
    return entries;
}

int64_t PdfFileBuilder::XRefTable(const std::vector<XRefEntry>& entries, const std::string& trailer,
                              bool withStartXRef) {
    int64_t at = Offset();
    bytes_ += "xref\n";
    // Entries whose numbers rise by one share a subsection: 0, 1, 2, 5 gives the headers "0 3" and
    // "5 1". Entries are not sorted here.
    for (size_t i = 0; i < entries.size();) {
        size_t j = i + 1;
        while (j < entries.size() && entries[j].number == entries[j - 1].number + 1) ++j;
        bytes_ += std::to_string(entries[i].number) + " " + std::to_string(j - i) + "\n";
        for (; i < j; ++i) {
            const XRefEntry& e = entries[i];
            // Each line is exactly 20 bytes: 10 digits, space, 5 digits, space, type, CR LF. Any
            // type other than 'f', including 'c', is written as 'n'.
            bytes_ += Pad(e.offset, 10) + " " + Pad(e.generation, 5) + " " + (e.type == 'f' ? 'f' : 'n') + "\r\n";
        }
    }
    bytes_ += "trailer\n" + trailer + "\n";
    if (withStartXRef) StartXRef(at);
    return at;
}

int64_t PdfFileBuilder::Table(const std::string& trailer, bool withHead) {
    std::vector<XRefEntry> entries;
    // The free head entry: object 0, generation 65535. It precedes the pending entries, which
    // start from their lowest number.
    if (withHead) entries.push_back({0, 'f', 0, 65535});
    for (const XRefEntry& e : PendingEntries()) entries.push_back(e);
    return XRefTable(entries, trailer);
}

int64_t PdfFileBuilder::XRefStream(int number, const std::vector<XRefEntry>& entries, const std::string& trailer,
                               std::vector<int> w, bool compressed, bool withStartXRef) {
    std::string data;
    std::string index;
    for (size_t i = 0; i < entries.size();) {
        size_t j = i + 1;
        while (j < entries.size() && entries[j].number == entries[j - 1].number + 1) ++j;
        index += std::to_string(entries[i].number) + " " + std::to_string(j - i) + " ";
        for (; i < j; ++i) {
            const XRefEntry& e = entries[i];
            // Field 1 of a stream entry is 0 for 'f', 1 for 'n' and 2 for any other type.
            int type = e.type == 'f' ? 0 : e.type == 'n' ? 1 : 2;
            // Compressed entries store the object stream number and the index inside it; the other
            // entries store the offset and the generation.
            int64_t field2 = e.type == 'c' ? e.stream : e.offset;
            int64_t field3 = e.type == 'c' ? e.index : e.generation;
            AppendBigEndian(data, type, w[0]);
            AppendBigEndian(data, field2, w[1]);
            AppendBigEndian(data, field3, w[2]);
        }
    }
    std::string dict = "/Type /XRef /W [" + std::to_string(w[0]) + " " + std::to_string(w[1]) + " " +
                       std::to_string(w[2]) + "] /Index [" + index + "] " + trailer;
    // The row width of the PNG predictor is the sum of the three field widths, 7 for the default
    // {1, 4, 2}.
    size_t columns = static_cast<size_t>(w[0] + w[1] + w[2]);
    if (compressed) {
        // Predictor 12 is the PNG Up predictor, which matches the rows PngUpRows produces.
        data = Deflate(PngUpRows(data, columns));
        dict += " /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns " + std::to_string(columns) + " >>";
    }
    int64_t at = Stream(number, dict, data);
    // Stream recorded the cross-reference stream itself as pending; removing it keeps it out of
    // the next section.
    pending_.erase(number);
    if (withStartXRef) StartXRef(at);
    return at;
}

void PdfFileBuilder::StartXRef(int64_t offset) { bytes_ += "startxref\n" + std::to_string(offset) + "\n%%EOF\n"; }

std::filesystem::path PdfFileBuilder::Save(const std::string& name) const {
    std::filesystem::path path = TempDir() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
    // A failure to open or to write shows only as a failed stream state, so one check after the
    // write covers both cases.
    if (!out) throw std::runtime_error("cannot write " + path.string());
    return path;
}

std::string ObjectStreamBody(const std::vector<std::pair<int, std::string>>& objects, int& first) {
    std::string head, body;
    for (const auto& [number, text] : objects) {
        // Each object's offset is counted from the start of the body, and each object is followed
        // by a newline.
        head += std::to_string(number) + " " + std::to_string(body.size()) + " ";
        body += text + "\n";
    }
    head += "\n";
    // /First is the length of the header. For objects (5, "<<>>") and (6, "42") the header is "5 0
    // 6 5 \n", so first is 9.
    first = static_cast<int>(head.size());
    return head + body;
}

std::string Deflate(const std::string& data) {
    // compressBound gives a buffer that compress cannot overflow; size then holds the real length,
    // which the string is cut down to.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                 static_cast<uLong>(data.size())) != Z_OK)
        throw std::runtime_error("deflate failed");
    out.resize(size);
    return out;
}

std::string Inflate(const std::string& data) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw std::runtime_error("inflateInit failed");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    std::string out;
    char buffer[16384];
    int rc = Z_OK;
    // Inflates in 16 KiB chunks, appending whatever each call produced, until zlib reports the end
    // of the stream or an error.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    // Input that is truncated or corrupt stops the loop with a code other than Z_STREAM_END and
    // raises; the z_stream has already been released.
    if (rc != Z_STREAM_END) throw std::runtime_error("inflate failed");
    return out;
}

namespace {

// The folder of one test process, removed when the process ends.
struct ScratchFolder {
    // The process id in the name keeps test processes that run in parallel from sharing a folder.
    ScratchFolder() : path(std::filesystem::temp_directory_path() / ("qxpdf-tests-" + std::to_string(::getpid()))) {
        // Removes anything left under the same name from an earlier process with the same id.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    // Errors are ignored because a destructor that runs at exit must not throw.
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

}  // namespace

std::filesystem::path TempDir() {
    // A function-local static is created once, on first use, and destroyed when the program exits.
    static const ScratchFolder folder;
    return folder.path;
}

}  // namespace qx::test
