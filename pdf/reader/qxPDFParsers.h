// The lexer and object parser: turns the bytes of a PDF file, or of a decoded
// object stream, into PDF objects, and reads the header, the startxref offset,
// trailers and the raw data of streams.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Exception.h"
#include "qxPDFObjects.h"
#include "qxPDFParsers_Bytes.h"
#include "qxPDFTypes.h"
#include "qxReadDecryption.h"
#include "qxReadFilters.h"

namespace qx {

namespace qxPDFParsers {

// Arrays, dictionaries or object headers nested deeper than the reader's
// limit: refused before they can exhaust the stack.
class ENestingError : public Exception {
public:
    explicit ENestingError(int limit);
};

}  // namespace qxPDFParsers

// Works directly on the stream position: look-ahead is done by stepping back
// or by returning to a remembered position. Every object it returns is new and
// owned by the caller.
//
// The scans (white space, tokens, names, strings) stop at the real end of the
// data; they do not depend on a flag left behind by an earlier peek.
//
// Damaged input: a dictionary key directly followed by ">>", ")" or "]" has no
// value and its entry is dropped; an object header directly followed by one
// of them gives an indirect object holding null; data that ends inside a string raises
// EStringReadError "Error reading PDF string (unterminated)" instead of giving
// a cut-off string; a token with a "." that is no number ("1.2.3") is a
// string of its bytes; a stream whose length is wrong or missing is read to
// its "endstream".
class TqxPDFStreamReader : public TqxRandomAccessFilter {
public:
    // Deepest nesting of arrays, dictionaries and object headers accepted.
    static constexpr int kMaxNesting = 1000;

    // stream is not owned; a null stream raises EInvalidStream.
    TqxPDFStreamReader(int32_t documentID, TStream* stream);

    int32_t DocumentID() const { return documentID_; }

    // Attached once a password has been accepted; not owned. Strings and
    // stream data read from then on are decrypted with the numbers of the
    // last object header parsed.
    template <class TDecryptor>
    void SetDecryptor(const TDecryptor* decryptor) {
        decryptor_ = decryptor ? TqxReadDecryption(decryptor) : TqxReadDecryption();
    }
    // Strings then keep the bytes of the file even with a Decryptor attached.
    void SetStringsUndecrypted(bool undecrypted) { stringsUndecrypted_ = undecrypted; }
    // Stream data that needs no decrypting then refers to the bytes of the
    // underlying stream instead of copying them, when those lie in memory;
    // whoever sets it keeps those bytes alive and unchanged as long as any
    // such data is read.
    void SetStreamDataBorrowed(bool borrowed) { streamDataBorrowed_ = borrowed; }
    // A damaged file read again from its objects: what would fail the whole
    // object is taken as other readers take it. A dictionary entry whose key
    // is not a name (stray tokens, as in "/X 1 0 R 0 R") is passed over; a
    // token that is no number, name or keyword ("--5", "1-2") is kept as a
    // string of its bytes.
    void SetDamageTolerated(bool tolerated) { damageTolerated_ = tolerated; }
    // The exceptions the reader raises carry the offset where they arose
    // (Exception::Offset): the start of the innermost object being parsed,
    // or of the header, or of the keyword "trailer", "stream" or "startxref"
    // before what it failed to read; and the number of the innermost object
    // header they arose in, or of the stream whose data was read. The offset
    // is a file offset only when the data is the file: over decoded data (an
    // object stream) the reader is told so and leaves the offset unknown.
    void SetDataIsDecoded(bool decoded) { dataIsDecoded_ = decoded; }

    // Number and generation of the last object header parsed; 0 before the first.
    int32_t CurrentObjectNumber() const { return currentObjectNumber_; }
    int32_t CurrentGenerationNumber() const { return currentGenerationNumber_; }

    // One object at the position; nullptr when the next byte closes an
    // enclosing construct (")", ">", "]", "}"), which is then not consumed.
    std::unique_ptr<TqxPDFObject> ParseObject();
    std::unique_ptr<TqxPDFStringObject> ParseString();
    std::unique_ptr<TqxPDFNameObject> ParseName();
    std::unique_ptr<TqxPDFArrayObject> ParseArray();
    std::unique_ptr<TqxPDFDictObject> ParseDictionary();

    // Skips white space (NUL, HT, LF, CR, SP) and comments. Called between
    // every two tokens: the usual blank or two inside the window is passed
    // here, anything else by SkipWhiteSpaceAndComments.
    void SkipWhiteSpace() {
        while (cur_ < end_ && parserbytes::IsWhiteSpace(*cur_)) ++cur_;
        if (cur_ < end_ && *cur_ != '%') return;
        SkipWhiteSpaceAndComments();
    }
    // The bytes up to the next delimiter (the first byte is taken whatever it
    // is), then the white space behind them.
    std::string ReadToken();
    // Skips white space, then returns the bytes up to the next name terminator
    // without consuming them.
    std::string PeekToken();
    // True when the next byte is CR or LF.
    bool IsEndOfLine();

    // A length not known (no usable /Length): the data is found by its end.
    static constexpr int64_t kUnknownLength = -1;

    // The raw bytes between "stream" and "endstream", still filter-encoded,
    // decrypted when a Decryptor is attached and decrypt is true (the data of
    // a cross-reference stream is never encrypted). Expects the position before
    // the keyword "stream". A length that is wrong or unknown (any negative
    // one) is replaced by the distance to the first "endstream" that stands as
    // a token followed by "endobj"; when the object ends ("endobj") before any
    // such keyword, the data is the given length, or all up to "endobj" when
    // that length does not fit. StreamRepair then says what was repaired.
    std::unique_ptr<TMemoryStream> ReadStreamData(int64_t length, int32_t objectNumber, int32_t generationNumber,
                                                  bool decrypt = true);
    // Moves past the stream's data as ReadStreamData does, with the same
    // length correction and errors, without copying or decrypting it.
    void SkipStreamData(int64_t length);
    // What the last stream read or skipped needed repairing ("" when its
    // length was right), for a warning.
    const std::string& StreamRepair() const { return streamRepair_; }

    // Reads "%PDF-1.0" to "%PDF-1.7" and "%PDF-2.0" at the start of the data,
    // or where it stands within the first kilobyte; later minor versions of
    // 1 and 2 as 1.7 and 2.0.
    TqxPDFVersion ReadHeader();
    // Whether the header read last named a version newer than the one returned.
    bool HeaderVersionGuessed() const { return headerVersionGuessed_; }
    // Where the header read last stood.
    int64_t HeaderOffset() const { return headerOffset_; }
    // The offset after the last "startxref" of the data.
    int64_t FindStartXRef();
    // Scans forward to the keyword "trailer" and reads the dictionary after it.
    std::unique_ptr<TqxPDFDictObject> ReadTrailer();

private:
    class NestingGuard;

    // Gives error the offset, unless it knows one or the data is not the file.
    void NoteOffset(Exception& error, int64_t offset) const {
        if (!dataIsDecoded_) error.SetOffsetIfUnknown(offset);
    }

    void SkipWhiteSpaceAndComments();
    // Makes the window hold the next byte; false at the end of the data.
    bool HasByte() {
        if (cur_ < end_) return true;
        Attach();
        return Refill();
    }
    // Advances while keep(byte) holds, appending the bytes to out when given.
    template <class Keep>
    void ScanWhile(Keep keep, std::string* out);
    void ReadTokenInto(std::string& token);
    // Whether the next bytes are word, without moving.
    bool NextBytesAre(std::string_view word) {
        if (end_ - cur_ >= static_cast<int64_t>(word.size()))
            return std::string_view(reinterpret_cast<const char*>(cur_), word.size()) == word;
        return PeekString(static_cast<int64_t>(word.size())) == word;
    }
    // Consumes exactly the bytes of word when they come next; otherwise reads
    // as many bytes as word has (the caller then reports the mismatch).
    bool ReadWord(std::string_view word) {
        if (end_ - cur_ >= static_cast<int64_t>(word.size()) &&
            std::string_view(reinterpret_cast<const char*>(cur_), word.size()) == word) {
            cur_ += word.size();
            readCharFailed_ = false;
            return true;
        }
        return ReadString(static_cast<int64_t>(word.size())) == word;
    }
    // A name's text, "/" included; the first byte must be "/".
    std::string ReadNameText();
    void SkipStrayToken();

    // "true" or "false", exactly; the keyword's bytes are consumed either way.
    std::unique_ptr<TqxPDFObject> ParseBoolean(std::string_view word);
    std::unique_ptr<TqxPDFObject> ParseNull();
    std::unique_ptr<TqxPDFObject> ParseNumberOrReference();
    std::unique_ptr<TqxPDFObject> ParseIndirectObject(int32_t objectNumber, int32_t generationNumber);
    std::unique_ptr<TqxPDFObject> NumberFromToken(const std::string& token);
    // The body of a string after its opening delimiter, up to the matching
    // closing one (not included), appended to body.
    void ReadStringBody(uint8_t open, uint8_t close, std::string& body);
    // Appends the bytes up to the next backslash, open or close byte (not
    // included) to body.
    void ScanStringRun(uint8_t open, uint8_t close, std::string& body);

    // Where a stream's data lies and where reading goes on after it.
    struct StreamSpan {
        int64_t start;   // the first data byte
        int64_t length;  // of the data
        int64_t resume;  // after "endstream", or at "endobj" when that keyword is missing
    };
    // At the keyword "stream" (white space before it skipped by the caller):
    // the span of the data, its length corrected when needed.
    StreamSpan LocateStreamData(int64_t length);
    // How a stream may end where an "end" keyword stands.
    enum class StreamEnd { kNone, kEndStream, kEndObj };
    StreamEnd StreamEndAt(int64_t position);
    // The first position from `from` on where a stream ends, and how; -1 and
    // kNone when nothing ends it.
    std::pair<int64_t, StreamEnd> FindStreamEnd(int64_t from);

    int32_t documentID_;
    int64_t headerOffset_ = 0;
    bool headerVersionGuessed_ = false;
    TqxReadDecryption decryptor_;
    bool stringsUndecrypted_ = false;
    bool streamDataBorrowed_ = false;
    bool damageTolerated_ = false;
    bool dataIsDecoded_ = false;
    int32_t currentObjectNumber_ = 0;
    int32_t currentGenerationNumber_ = 0;
    int nesting_ = 0;
    std::string streamRepair_;
    // Reused for the up to three tokens of a number, reference or object header,
    // so that parsing numbers allocates nothing once they have grown.
    std::string token1_, token2_, token3_;
    // Members of the arrays and dictionaries being parsed, one list per
    // nesting level and reused: a container's members are moved into it in
    // one right-sized block at its end instead of growing it step by step.
    std::deque<std::vector<std::unique_ptr<TqxPDFObject>>> arrayItems_;
    std::deque<std::vector<TqxPDFDictEntry>> dictEntries_;
};

template <class Keep>
void TqxPDFStreamReader::ScanWhile(Keep keep, std::string* out) {
    // Runs over the adapter's window directly: the hot loop of the reader.
    while (HasByte()) {
        const uint8_t* start = cur_;
        while (cur_ < end_ && keep(*cur_)) ++cur_;
        if (out) out->append(reinterpret_cast<const char*>(start), static_cast<size_t>(cur_ - start));
        if (cur_ < end_) return;
    }
}

}  // namespace qx
