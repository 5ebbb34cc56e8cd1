/*
 * Run-length coding: a length byte below 128 is followed by that value plus one literal bytes, one
 * above 128 by a byte repeated 257 minus its value times, and 128 ends the data. The encoder
 * gathers short runs into a pending literal that is written before each repeat and always appends
 * the end marker; the decoder needs that marker last and rejects any earlier one.
 */
#include "qxFilters.h"

namespace qx {

namespace {

constexpr uint8_t kEndMarker = 128;

void WriteLiteral(std::string_view bytes, std::string& out) {
    // Literals are cut into pieces of at most 128 bytes; length byte 127 stands for 128.
    while (bytes.size() > 128) {
        out.push_back(127);
        out.append(bytes.substr(0, 128));
        bytes.remove_prefix(128);
    }
    out.push_back(static_cast<char>(bytes.size() - 1));
    out.append(bytes);
}

void WriteRepeat(char b, size_t n, std::string& out) {
    for (; n > 128; n -= 128) {
        out.push_back(static_cast<char>(129));
        out.push_back(b);
    }
    // A count n of 2 to 128 becomes 257-n: 2 gives 255, 128 gives 129.
    out.push_back(static_cast<char>((257 - n) % 256));
    out.push_back(b);
}

}  // namespace

std::string TqxRLEFilter::EncodeString(std::string_view data) {
    std::string out;
    std::string literal;  // bytes decided to go into a literal, not yet written
    if (!data.empty()) {
        char current = data[0];
        size_t run = 1;
        for (size_t i = 1; i < data.size(); ++i) {
            const char b = data[i];
            if (b == current) {
                // A third equal byte makes this a repeat, so the pending literal is written first
                // to keep the output in order.
                if (++run == 3 && !literal.empty()) {
                    WriteLiteral(literal, out);
                    literal.clear();
                }
                continue;
            }
            // Runs of three or more, and pairs with no literal pending, are written as repeats.
            if (run >= 3 || (run == 2 && literal.empty())) {
                WriteRepeat(current, run, out);
            } else if (run == 2) {
                // A pair joins the literal unless a new run starts right after it.
                if (i + 1 == data.size() || data[i + 1] != b) {
                    literal.append(2, current);
                } else {
                    WriteLiteral(literal, out);
                    literal.clear();
                    WriteRepeat(current, 2, out);
                }
            } else {
                literal.push_back(current);
            }
            current = b;
            run = 1;
        }
        // A single last byte joins the literal, which goes out before any final run.
        if (run == 1) literal.push_back(current);
        if (!literal.empty()) WriteLiteral(literal, out);
        if (run >= 2) WriteRepeat(current, run, out);
    }
    // Empty input gives only the marker.
    out.push_back(static_cast<char>(kEndMarker));
    return out;
}

std::string TqxRLEFilter::DecodeString(std::string_view data) {
    if (data.empty() || static_cast<uint8_t>(data.back()) != kEndMarker)
        throw Exception("EndOfData Marker is wrong");
    const size_t end = data.size() - 1;  // the final marker
    std::string out;
    size_t i = 0;
    while (i < end) {
        const auto length = static_cast<uint8_t>(data[i++]);
        if (length == kEndMarker) throw Exception("Premature EndOfData Marker found");
        if (length < kEndMarker) {
            // A literal that needs more bytes than remain before the marker is rejected.
            if (end - i < size_t{length} + 1) throw Exception("Unexpected EndOfFile found");
            ReserveDecoded(out, length + 1u);
            out.append(data.substr(i, length + 1u));
            i += length + 1u;
        } else {
            if (i >= end) throw Exception("Unexpected EndOfFile found");
            ReserveDecoded(out, 257u - length);
            // Length bytes 129 to 255 repeat the next byte 257 minus length times: 255 gives 2
            // copies.
            out.append(257u - length, data[i++]);
        }
    }
    return out;
}

}  // namespace qx
