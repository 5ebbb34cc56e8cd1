// The escapes of PDF literal strings.
#include "qxLiteralStrings.h"

namespace qx {

namespace {
bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

// The byte a one-letter escape stands for, or -1 when the letter is not an
// escape. Backspace and form feed are known only to the full unescaper.
int EscapedByte(char letter, bool knowsBackspaceAndFormFeed) {
    switch (letter) {
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        case '(': return '(';
        case ')': return ')';
        case '\\': return '\\';
        case 'b': return knowsBackspaceAndFormFeed ? '\b' : -1;
        case 'f': return knowsBackspaceAndFormFeed ? '\f' : -1;
        default: return -1;
    }
}

// Walks the text and hands every resulting byte to emit, which returns false
// to stop early.
template <class Emit>
void Unescape(std::string_view text, bool knowsBackspaceAndFormFeed, Emit emit) {
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '\\' || i + 1 == text.size()) {
            if (!emit(static_cast<uint8_t>(c))) return;
            ++i;
            continue;
        }
        const char next = text[i + 1];
        if (IsOctalDigit(next)) {
            std::size_t end = i + 1;
            while (end < text.size() && end < i + 4 && IsOctalDigit(text[end])) ++end;
            uint8_t value;
            OctalToByte(text.substr(i + 1, end - i - 1), value);
            if (!emit(value)) return;
            i = end;
            continue;
        }
        const int escaped = EscapedByte(next, knowsBackspaceAndFormFeed);
        if (escaped >= 0) {
            if (!emit(static_cast<uint8_t>(escaped))) return;
            i += 2;
        } else {
            // An unknown escape keeps its backslash; the next character is handled by itself.
            if (!emit('\\')) return;
            ++i;
        }
    }
}
}  // namespace

std::string EscapeLiteralString(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8 + 2);
    for (char c : bytes) {
        switch (c) {
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '(': out += "\\("; break;
            case ')': out += "\\)"; break;
            case '\\': out += "\\\\"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

std::string UnescapeLiteralString(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    Unescape(text, true, [&](uint8_t b) {
        out.push_back(static_cast<char>(b));
        return true;
    });
    return out;
}

std::size_t UnescapeLiteralStringToBuffer(std::string_view text, std::span<uint8_t> buffer) {
    std::size_t written = 0;
    if (buffer.empty()) return 0;
    Unescape(text, false, [&](uint8_t b) {
        buffer[written++] = b;
        return written < buffer.size();
    });
    return written;
}

bool OctalToByte(std::string_view text, uint8_t& value) {
    value = 0;
    for (char c : text)
        if (!IsOctalDigit(c)) return false;
    for (char c : text) value = static_cast<uint8_t>(value * 8 + (c - '0'));
    return true;
}

}  // namespace qx
