// Parsing PDF objects: the four constructs, keywords, numbers, references and
// indirect-object headers.
#include <algorithm>
#include <charconv>
#include <string_view>

#include "qxHexText.h"
#include "qxLiteralStrings.h"
#include "qxNumberText.h"
#include "qxObjectErrors.h"
#include "qxPDFParsers.h"
#include "qxPDFParsers_Bytes.h"
#include "qxReadErrors.h"

namespace qx {

using namespace parserbytes;

namespace {

// An optional sign, then one or more decimal digits and nothing else.
bool IsSignedDigits(std::string_view token) {
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) token.remove_prefix(1);
    return !token.empty() && std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

[[noreturn]] void RaiseNotAnInteger(const std::string& token) {
    throw EConvertError(FormatMessage("'%s' is not a valid integer value", token));
}

int32_t TokenToInt(const std::string& token) {
    int32_t value = 0;
    if (!TryTextToInt(token, value)) RaiseNotAnInteger(token);
    return value;
}

// An optional sign, then decimal digits within the signed 64-bit range.
bool TryTextToInt64(std::string_view text, int64_t& value) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return false;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

bool EqualsIgnoreCase(std::string_view text, std::string_view lowerWord) {
    if (text.size() != lowerWord.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != lowerWord[i]) return false;
    }
    return true;
}

// The offending byte for a message; the data may also have ended.
std::string ByteText(uint8_t b, bool present) { return present ? std::string(1, static_cast<char>(b)) : "end of data"; }

// The reusable member list of one nesting level, emptied.
template <class T>
std::vector<T>& MembersAt(std::deque<std::vector<T>>& lists, int level) {
    while (static_cast<int>(lists.size()) <= level) lists.emplace_back();
    std::vector<T>& members = lists[static_cast<size_t>(level)];
    members.clear();  // what a failed parse left behind
    return members;
}

// Moves the members into a block of exactly their number.
template <class T, class List>
void MoveMembers(std::vector<T>& members, List& into) {
    into.reserve(members.size());
    for (T& member : members) into.push_back(std::move(member));
    members.clear();
}

}  // namespace

// Counts the open arrays, dictionaries and object headers, each of which
// recurses into ParseObject.
class TqxPDFStreamReader::NestingGuard {
public:
    explicit NestingGuard(TqxPDFStreamReader& reader) : reader_(reader) {
        if (reader_.nesting_ >= kMaxNesting) throw qxPDFParsers::ENestingError(kMaxNesting);
        ++reader_.nesting_;
    }
    ~NestingGuard() { --reader_.nesting_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    TqxPDFStreamReader& reader_;
};

std::unique_ptr<TqxPDFObject> TqxPDFStreamReader::ParseObject() {
    SkipWhiteSpace();
    // Every construct recurses through here, so a failure is given the start
    // of the innermost object it arose in.
    const int64_t start = Position();
    try {
        switch (PeekChar()) {
            case '[': return ParseArray();
            case '/': return ParseName();
            case '(': return ParseString();
            case '<':
                if (NextBytesAre("<<")) return ParseDictionary();
                return ParseString();
            case ')':
            case '>':
            case ']':
            case '}': return nullptr;
            case 't': return ParseBoolean("true");
            case 'f': return ParseBoolean("false");
            case 'n': return ParseNull();
            default: return ParseNumberOrReference();
        }
    } catch (Exception& error) {
        NoteOffset(error, start);
        throw;
    }
}

std::unique_ptr<TqxPDFObject> TqxPDFStreamReader::ParseBoolean(std::string_view word) {
    if (!ReadWord(word)) {
        throw qxPDFUtils::EBooleanError(FormatMessage("Expected boolean (%s) object", std::string(word)));
    }
    return std::make_unique<TqxPDFBooleanObject>(word == "true");
}

std::unique_ptr<TqxPDFObject> TqxPDFStreamReader::ParseNull() {
    if (!ReadWord("null")) throw qxPDFUtils::ENullObjectError("Expected PDF null object");
    return std::make_unique<TqxPDFNullObject>();
}

std::unique_ptr<TqxPDFObject> TqxPDFStreamReader::ParseNumberOrReference() {
    SkipWhiteSpace();
    ReadTokenInto(token1_);
    const int64_t afterFirst = Position();
    ReadTokenInto(token2_);
    // Only a third token beginning with R, o or O can make a reference or an
    // object header: most numbers are known without reading it.
    const bool thirdMayMatter = HasByte() && (*cur_ == 'R' || *cur_ == 'o' || *cur_ == 'O');
    if (thirdMayMatter) {
        ReadTokenInto(token3_);
    } else {
        token3_.clear();
    }
    if (token3_ == "R") {
        const int32_t objectNumber = TokenToInt(token1_);
        const int32_t generationNumber = TokenToInt(token2_);
        return std::make_unique<TqxPDFIndirectReference>(documentID_, objectNumber,
                                                         static_cast<uint16_t>(generationNumber));
    }
    if (EqualsIgnoreCase(token3_, "obj")) {
        const int32_t objectNumber = TokenToInt(token1_);
        const int32_t generationNumber = TokenToInt(token2_);
        return ParseIndirectObject(objectNumber, generationNumber);
    }
    // A plain number: the two tokens after it were only looked at.
    SetPosition(afterFirst);
    return NumberFromToken(token1_);
}

std::unique_ptr<TqxPDFObject> TqxPDFStreamReader::ParseIndirectObject(int32_t objectNumber, int32_t generationNumber) {
    try {
        NestingGuard guard(*this);
        currentObjectNumber_ = objectNumber;
        currentGenerationNumber_ = generationNumber;
        std::unique_ptr<TqxPDFObject> value = ParseObject();
        const auto generation = static_cast<uint16_t>(generationNumber);
        // Parsing stops at the keyword "stream"; ReadStreamData consumes it later.
        if (PeekToken() == "stream") {
            auto* dict = As<TqxPDFDictObject>(value.get());
            if (!dict) {
                throw ETypeError(std::string("Expected Dictionary Object before stream, found ") +
                                 (value ? value->GetObjectTypeName() : "nothing"));
            }
            value.release();
            auto stream = std::make_unique<TqxPDFStreamObject>(std::unique_ptr<TqxPDFDictObject>(dict));
            return std::make_unique<TqxPDFIndirectObject>(documentID_, objectNumber, generation, std::move(stream));
        }
        // A header directly followed by a closing delimiter has no value: the
        // object is null, so that no indirect object is ever left without one.
        if (!value) value = std::make_unique<TqxPDFNullObject>();
        return std::make_unique<TqxPDFIndirectObject>(documentID_, objectNumber, generation, std::move(value));
    } catch (Exception& error) {
        // The innermost header wins: an object nested in another names itself.
        error.SetObjectNumberIfUnknown(objectNumber);
        throw;
    }
}

std::unique_ptr<TqxPDFObject> TqxPDFStreamReader::NumberFromToken(const std::string& token) {
    if (token.find('.') != std::string::npos) {
        try {
            return std::make_unique<TqxPDFRealObject>(StrToFloatDot(token));
        } catch (const EConvertError&) {
            // Not a number after all ("1.2.3"): a string of the token's bytes,
            // as other readers take it, so that it is written back unchanged.
            return std::make_unique<TqxPDFStringObject>("(" + token + ")");
        }
    }
    int32_t value = 0;
    if (TryTextToInt(token, value)) return std::make_unique<TqxPDFIntegerObject>(value);
    int64_t wide = 0;
    if (TryTextToInt64(token, wide)) return std::make_unique<TqxPDFInt64Object>(wide);
    // Digits beyond every integer's range: the number they write, as a real.
    if (IsSignedDigits(token)) return std::make_unique<TqxPDFRealObject>(StrToFloatDot(token));
    if (damageTolerated_ && !token.empty()) return std::make_unique<TqxPDFStringObject>("(" + token + ")");
    RaiseNotAnInteger(token);
}

void TqxPDFStreamReader::ScanStringRun(uint8_t open, uint8_t close, std::string& body) {
    while (HasByte()) {
        // The room grows so that the closing delimiter still fits without
        // moving a long string's bytes again.
        const uint8_t* stop = FindFirstOf(cur_, end_, '\\', open, close);
        const auto count = static_cast<size_t>(stop - cur_);
        if (body.capacity() < body.size() + count + 1) body.reserve(std::max(body.size() + count + 1, 2 * body.capacity()));
        body.append(reinterpret_cast<const char*>(cur_), count);
        cur_ = stop;
        if (cur_ < end_) return;
    }
}

void TqxPDFStreamReader::ReadStringBody(uint8_t open, uint8_t close, std::string& body) {
    int depth = 1;
    for (;;) {
        ScanStringRun(open, close, body);
        // Data that ends inside a string is damaged: refused rather than cut short.
        if (!HasByte()) throw qxPDFUtils::EStringReadError(FormatMessage("Error reading PDF string (%s)", "unterminated"));
        const uint8_t b = *cur_++;
        if (b == '\\') {
            if (!HasByte()) continue;  // reported as unterminated above
            const uint8_t c = *cur_++;
            // A backslash before CR or LF continues the line; an LF after
            // that CR stays in the string.
            if (IsEndOfLineByte(c)) continue;
            body.push_back(static_cast<char>(b));
            body.push_back(static_cast<char>(c));
            continue;
        }
        if (b == open) {
            ++depth;
        } else if (--depth == 0) {
            return;
        }
        body.push_back(static_cast<char>(b));
    }
}

std::unique_ptr<TqxPDFStringObject> TqxPDFStreamReader::ParseString() {
    SkipWhiteSpace();
    const bool present = HasByte();
    const uint8_t open = ReadChar();
    if (open != '(' && open != '<') {
        throw qxPDFUtils::EStringReadError(FormatMessage("Error reading PDF string (%s)", ByteText(open, present)));
    }
    bool isHex = open == '<';
    // The value is built in place: the opening delimiter, the body after it,
    // then the closing delimiter; large strings are not copied around.
    std::string value(1, static_cast<char>(open));
    ReadStringBody(open, isHex ? '>' : ')', value);
    const auto body = [&value] { return std::string_view(value).substr(1); };
    // A hex string keeps its digits as read, white space included; a literal
    // string without a backslash has nothing to unescape.
    if (!isHex && body().find('\\') != std::string_view::npos) value = "(" + UnescapeLiteralString(body());
    if (decryptor_ && !stringsUndecrypted_ && !body().empty()) {
        if (isHex) {
            // Half the digits' room is enough for the bytes the string keeps.
            HexToBytesInPlace(value, 1);
            value.shrink_to_fit();
            value[0] = '(';
            isHex = false;
        }
        value.resize(1 + decryptor_.DecryptInPlace(value.data() + 1, value.size() - 1, currentObjectNumber_,
                                                   currentGenerationNumber_));
    }
    value.push_back(isHex ? '>' : ')');
    return std::make_unique<TqxPDFStringObject>(std::move(value), isHex);
}

std::unique_ptr<TqxPDFNameObject> TqxPDFStreamReader::ParseName() {
    return std::make_unique<TqxPDFNameObject>(ReadNameText());
}

std::string TqxPDFStreamReader::ReadNameText() {
    SkipWhiteSpace();
    const bool present = HasByte();
    const uint8_t first = ReadChar();
    if (first != '/') {
        throw qxPDFUtils::ENameReadError(FormatMessage("Error reading PDF name string (%s)", ByteText(first, present)));
    }
    std::string name = "/";
    ScanWhile([](uint8_t c) { return !IsNameTerminator(c); }, &name);
    // A white-space terminator belongs to the name; a delimiter starts the next token.
    if (HasByte() && IsWhiteSpace(*cur_)) ++cur_;
    return name;
}

std::unique_ptr<TqxPDFArrayObject> TqxPDFStreamReader::ParseArray() {
    SkipWhiteSpace();
    const bool present = HasByte();
    const uint8_t first = ReadChar();
    if (first != '[') throw qxPDFUtils::EArrayReadError(FormatMessage("Error reading PDF array (%s)", ByteText(first, present)));
    NestingGuard guard(*this);
    auto& items = MembersAt(arrayItems_, nesting_);
    SkipWhiteSpace();
    for (;;) {
        std::unique_ptr<TqxPDFObject> item = ParseObject();
        if (!item) break;
        items.push_back(std::move(item));
        SkipWhiteSpace();
        if (PeekChar() == ']') break;
    }
    ReadChar();  // normally the "]"
    auto array = std::make_unique<TqxPDFArrayObject>();
    MoveMembers(items, array->Items);
    return array;
}

std::unique_ptr<TqxPDFDictObject> TqxPDFStreamReader::ParseDictionary() {
    SkipWhiteSpace();
    for (int i = 0; i < 2; ++i) {
        const bool present = HasByte();
        const uint8_t b = ReadChar();
        if (b != '<') {
            throw qxPDFUtils::EDictionaryReadError(FormatMessage("Error reading PDF dictionary (%s)", ByteText(b, present)));
        }
    }
    NestingGuard guard(*this);
    auto& entries = MembersAt(dictEntries_, nesting_);
    for (;;) {
        SkipWhiteSpace();
        if (NextBytesAre(">>")) {
            Skip(2);
            auto dict = std::make_unique<TqxPDFDictObject>();
            MoveMembers(entries, dict->Entries);
            return dict;
        }
        if (damageTolerated_ && PeekChar() != '/') {
            SkipStrayToken();
            continue;
        }
        std::string key = ReadNameText();
        std::unique_ptr<TqxPDFObject> value = ParseObject();
        // A key directly followed by ">>", ")" or "]" has no value: the entry is
        // dropped, as a PDF entry whose value is null counts as absent.
        if (value) entries.push_back({TqxPDFDictKey(key), std::move(value)});
    }
}

// One token or object where a dictionary key belongs. Always moves on, so
// that the entry loop ends at ">>" or at the end of the data.
void TqxPDFStreamReader::SkipStrayToken() {
    if (!HasByte()) throw qxPDFUtils::EDictionaryReadError("Error reading PDF dictionary (end of data)");
    const uint8_t* before = cur_;
    if (!IsTokenDelimiter(*cur_))
        ScanWhile([](uint8_t c) { return !IsTokenDelimiter(c); }, nullptr);
    else
        ParseObject();
    if (cur_ == before) ++cur_;
}

}  // namespace qx
