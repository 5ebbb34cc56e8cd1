// The reader's byte-level scans: white space and comments, tokens.
#include "qxPDFParsers.h"
#include "qxPDFParsers_Bytes.h"

namespace qx {

using namespace parserbytes;

namespace qxPDFParsers {
ENestingError::ENestingError(int limit)
    : Exception(FormatMessage("PDF objects nested more than %d levels deep", limit)) {}
}  // namespace qxPDFParsers

TqxPDFStreamReader::TqxPDFStreamReader(int32_t documentID, TStream* stream)
    : TqxRandomAccessFilter(stream), documentID_(documentID) {}

void TqxPDFStreamReader::SkipWhiteSpaceAndComments() {
    while (HasByte()) {
        const uint8_t b = *cur_;
        if (IsWhiteSpace(b)) {
            ++cur_;
        } else if (b == '%') {
            // A comment runs to the end of the line; the line end is white space.
            ScanWhile([](uint8_t c) { return !IsEndOfLineByte(c); }, nullptr);
        } else {
            return;
        }
    }
}

void TqxPDFStreamReader::ReadTokenInto(std::string& token) {
    // A token that ends inside the window is taken in one piece.
    if (cur_ < end_) {
        const uint8_t* stop = cur_ + 1;
        while (stop < end_ && !IsTokenDelimiter(*stop)) ++stop;
        if (stop < end_) {
            token.assign(reinterpret_cast<const char*>(cur_), static_cast<size_t>(stop - cur_));
            cur_ = stop;
            SkipWhiteSpace();
            return;
        }
    }
    token.clear();
    if (HasByte()) {
        token.push_back(static_cast<char>(*cur_++));
        ScanWhile([](uint8_t c) { return !IsTokenDelimiter(c); }, &token);
    }
    SkipWhiteSpace();
}

std::string TqxPDFStreamReader::ReadToken() {
    std::string token;
    ReadTokenInto(token);
    return token;
}

std::string TqxPDFStreamReader::PeekToken() {
    SkipWhiteSpace();
    const int64_t start = Position();
    std::string token;
    ScanWhile([](uint8_t c) { return !IsNameTerminator(c); }, &token);
    SetPosition(start);
    return token;
}

bool TqxPDFStreamReader::IsEndOfLine() { return IsEndOfLineByte(PeekChar()); }

}  // namespace qx
