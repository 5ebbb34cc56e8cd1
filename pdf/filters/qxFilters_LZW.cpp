#include "qxFilters.h"

namespace qx {

namespace {

constexpr uint16_t kClearCode = 256;
constexpr uint16_t kEndCode = 257;
constexpr uint16_t kFirstFreeCode = 258;
// Reaching this next code resets the table without a clear code.
constexpr uint16_t kTableFull = 4095;

// Codes, most significant bit first.
class CodeReader {
public:
    explicit CodeReader(std::string_view data) : data_(data) {}

    // False when fewer than width bits are left.
    bool Next(int width, uint16_t& code) {
        while (bits_ < width && pos_ < data_.size()) {
            acc_ = acc_ << 8 | static_cast<uint8_t>(data_[pos_++]);
            bits_ += 8;
        }
        if (bits_ < width) return false;
        bits_ -= width;
        code = static_cast<uint16_t>(acc_ >> bits_ & ((1u << width) - 1));
        return true;
    }

private:
    std::string_view data_;
    size_t pos_ = 0;
    uint32_t acc_ = 0;
    int bits_ = 0;
};

// Early change: one code before the table needs the wider codes.
int CodeWidth(size_t nextCode) {
    if (nextCode >= 2047) return 12;
    if (nextCode >= 1023) return 11;
    if (nextCode >= 511) return 10;
    return 9;
}

}  // namespace

void TqxLZWFilter::ResetTable() {
    table_.resize(kFirstFreeCode);
    for (unsigned b = 0; b < 256; ++b) table_[b] = Entry{0, static_cast<uint8_t>(b), static_cast<uint8_t>(b), 1};
    table_[kClearCode] = table_[kEndCode] = Entry{0, 0, 0, 0};
}

void TqxLZWFilter::AppendEntry(uint16_t code, std::string& out) const {
    ReserveDecoded(out, table_[code].length);
    const size_t at = out.size();
    out.resize(at + table_[code].length);
    for (size_t i = table_[code].length; i > 0; --i) {
        out[at + i - 1] = static_cast<char>(table_[code].last);
        code = table_[code].prefix;
    }
}

std::string TqxLZWFilter::DecodeString(std::string_view data) {
    std::string out;
    CodeReader reader(data);
    ResetTable();
    table_.reserve(kTableFull + 1);
    int width = 9;
    // After the table filled up by itself, codes stay 12 bits wide until a clear code.
    bool stayWide = false;
    int previous = -1;  // none right after initialisation or a clear code
    uint16_t code = 0;
    while (reader.Next(width, code) && code != kEndCode) {
        if (code == kClearCode) {
            ResetTable();
            width = 9;
            stayWide = false;
            previous = -1;
            continue;
        }
        const size_t nextCode = table_.size();
        uint8_t first = 0;
        if (code < nextCode) {
            AppendEntry(code, out);
            first = table_[code].first;
        } else if (code == nextCode && previous >= 0) {
            // The code being defined by this very step: previous entry + its first byte.
            first = table_[static_cast<size_t>(previous)].first;
            AppendEntry(static_cast<uint16_t>(previous), out);
            ReserveDecoded(out, 1);
            out.push_back(static_cast<char>(first));
        } else {
            throw Exception(FormatMessage("Invalid LZW code (%d)", code));
        }

        if (previous >= 0) {
            const Entry& p = table_[static_cast<size_t>(previous)];
            table_.push_back(Entry{static_cast<uint16_t>(previous), first, p.first, p.length + 1});
        }
        previous = code;
        if (table_.size() >= kTableFull) {
            ResetTable();
            previous = -1;
            stayWide = true;
        }
        width = stayWide ? 12 : CodeWidth(table_.size());
    }
    return out;
}

}  // namespace qx
