// Document information entries and the text strings they are stored as.
#include "qxDocumentModel.h"

#include <cctype>

#include "CodePage.h"
#include "qxHexText.h"
#include "qxLiteralStrings.h"

namespace qx {

namespace {

// Reads big-endian 16-bit units, high byte first; an odd trailing byte is dropped, so
// "\x00\x41\x20" gives one unit, 0x0041.
std::u16string FromUtf16BE(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>((static_cast<uint8_t>(bytes[i]) << 8) | static_cast<uint8_t>(bytes[i + 1])));
    return text;
}

// True when the bytes open with 0xFE 0xFF, the UTF-16BE byte order mark; fewer than two bytes give
// false.
bool StartsWithMarker(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFE && static_cast<uint8_t>(bytes[1]) == 0xFF;
}

// Matches the first four characters against "FEFF" ignoring case: "feFF0041" passes, while "FEF"
// fails for being too short.
bool StartsWithHexMarker(std::string_view text) {
    if (text.size() < 4) return false;
    for (std::size_t i = 0; i < 4; ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != "FEFF"[i]) return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Text strings

std::string TqxPDFInfo::TextStringBytes(const std::u16string& text) {
    // The marker comes first, then each unit high byte first: u"A" gives "\xFE\xFF\x00A". Empty
    // text gives just the marker, which TextOfString reads back as empty.
    std::string bytes = "\xFE\xFF";
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit >> 8));
        bytes.push_back(static_cast<char>(unit & 0xFF));
    }
    return bytes;
}

// After UnescapeLiteralString, strips the outer delimiters and a leading byte order mark, then
// picks one decoding. Hex text beginning FEFF goes to HexToWideText with the prefix included. ANSI
// is used when no marker was dropped and the first byte is above 32, or nothing is left. Anything
// else is read as big-endian pairs.
std::u16string TqxPDFInfo::DecodeTextString(const std::string& token) {
    if (token.empty() || token == "()" || token == "<>") return {};
    std::string bytes = UnescapeLiteralString(token);
    // A leading '(' or '<' removes the first and last byte together; a single delimiter byte
    // leaves nothing.
    if (!bytes.empty() && (bytes.front() == '(' || bytes.front() == '<')) bytes = bytes.substr(1, bytes.size() >= 2 ? bytes.size() - 2 : 0);
    bool markerDropped = false;
    if (StartsWithMarker(bytes)) {
        bytes.erase(0, 2);
        markerDropped = true;
    }
    if (!bytes.empty() && bytes != "()" && bytes != "<>" && StartsWithHexMarker(bytes)) return HexToWideText(bytes);
    if (!markerDropped && (bytes.empty() || static_cast<uint8_t>(bytes[0]) > 32)) return AnsiToWide(bytes);
    // UTF-16BE pairs; a "." at the start of a pair stands for itself and is skipped.
    std::u16string text;
    std::size_t i = 0;
    // Unmarked bytes starting at or below 32 also land here: "\x00A.\x00B" gives u"AB", because
    // the '.' opens a pair and is skipped. A lone trailing byte is dropped.
    while (i < bytes.size()) {
        if (bytes[i] == '.') {
            ++i;
            continue;
        }
        if (i + 1 >= bytes.size()) break;
        text.push_back(static_cast<char16_t>((static_cast<uint8_t>(bytes[i]) << 8) | static_cast<uint8_t>(bytes[i + 1])));
        i += 2;
    }
    return text;
}

// Hex content goes to HexToWideText; literal content with the marker is read as UTF-16BE after it,
// and anything else as ANSI.
std::u16string TqxPDFInfo::TextOfString(const TqxPDFStringObject& string) {
    std::string content = string.GetContent();
    if (string.IsHex) return HexToWideText(content);
    if (StartsWithMarker(content)) return FromUtf16BE(std::string_view(content).substr(2));
    return AnsiToWide(content);
}

// ---------------------------------------------------------------------------
// TqxPDFInfo

namespace {

// A non-empty setter cache wins. Otherwise only a string entry is decoded; a missing or other-kind
// entry gives empty text, as does the stored "(\xFE\xFF)" after setting u"".
std::u16string ReadTextEntry(const TqxPDFDictObject& dict, std::string_view key, const std::u16string& cached) {
    if (!cached.empty()) return cached;
    if (const auto* string = As<TqxPDFStringObject>(dict.GetValue(key)))
        return TqxPDFInfo::TextOfString(*string);
    return {};
}

// Same precedence as ReadTextEntry, but it returns bytes: hex content through HexToBytes, literal
// content as is, or a name's GetContent.
std::string ReadDateEntry(const TqxPDFDictObject& dict, std::string_view key, const std::string& cached) {
    if (!cached.empty()) return cached;
    const TqxPDFObject* value = dict.GetValue(key);
    if (const auto* string = As<TqxPDFStringObject>(value))
        return string->IsHex ? HexToBytes(string->GetContent()) : string->GetContent();
    if (const auto* name = As<TqxPDFNameObject>(value)) return name->GetContent();
    return {};
}

}  // namespace

TqxPDFInfo::TqxPDFInfo() : infoDict_(std::make_unique<TqxPDFDictObject>()) {}

void TqxPDFInfo::SetInfoDict(std::unique_ptr<TqxPDFDictObject> dict) {
    // A null dictionary becomes an empty one, so the getters can always dereference infoDict_.
    // Setter caches are not cleared, so values set earlier still win over the new dictionary's
    // entries.
    infoDict_ = dict ? std::move(dict) : std::make_unique<TqxPDFDictObject>();
    setKeys_.clear();
}

std::u16string TqxPDFInfo::Title() const { return ReadTextEntry(*infoDict_, "/Title", title_); }
std::u16string TqxPDFInfo::Author() const { return ReadTextEntry(*infoDict_, "/Author", author_); }
std::u16string TqxPDFInfo::Subject() const { return ReadTextEntry(*infoDict_, "/Subject", subject_); }
std::u16string TqxPDFInfo::Keywords() const { return ReadTextEntry(*infoDict_, "/Keywords", keywords_); }
std::u16string TqxPDFInfo::Creator() const { return ReadTextEntry(*infoDict_, "/Creator", creator_); }
std::u16string TqxPDFInfo::Producer() const { return ReadTextEntry(*infoDict_, "/Producer", producer_); }
std::string TqxPDFInfo::CreationDate() const { return ReadDateEntry(*infoDict_, "/CreationDate", creationDate_); }
std::string TqxPDFInfo::ModDate() const { return ReadDateEntry(*infoDict_, "/ModDate", modDate_); }

// Replaces or adds the entry as a literal token with the TextStringBytes output unchanged between
// the parentheses, and records the key in setKeys_.
void TqxPDFInfo::StoreText(std::string_view key, const std::u16string& value) {
    const std::string token = "(" + TextStringBytes(value) + ")";
    infoDict_->SetValue(key, std::make_unique<TqxPDFStringObject>(token));
    setKeys_.emplace(key);
}

void TqxPDFInfo::SetTitle(const std::u16string& value) { title_ = value; StoreText("/Title", value); }
void TqxPDFInfo::SetAuthor(const std::u16string& value) { author_ = value; StoreText("/Author", value); }
void TqxPDFInfo::SetSubject(const std::u16string& value) { subject_ = value; StoreText("/Subject", value); }
void TqxPDFInfo::SetKeywords(const std::u16string& value) { keywords_ = value; StoreText("/Keywords", value); }
void TqxPDFInfo::SetCreator(const std::u16string& value) { creator_ = value; StoreText("/Creator", value); }
void TqxPDFInfo::SetProducer(const std::u16string& value) { producer_ = value; StoreText("/Producer", value); }

// The getter returns the cached date exactly as given, while the dictionary gets it widened by
// AnsiToWide and stored as a marked UTF-16BE text string.
void TqxPDFInfo::SetCreationDate(const std::string& value) {
    creationDate_ = value;
    StoreText("/CreationDate", AnsiToWide(value));
}

void TqxPDFInfo::SetModDate(const std::string& value) {
    modDate_ = value;
    StoreText("/ModDate", AnsiToWide(value));
}

}  // namespace qx
