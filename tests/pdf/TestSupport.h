// Small helpers shared by the engine's tests.
#pragma once

#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>

namespace qx::test {

// The message of the E that f raises, or a note that nothing was raised.
template <typename E>
std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "(nothing raised)";
}

// The bytes of a file under tests/fixtures.
inline std::string Fixture(const std::string& relativePath) {
    const std::string path = std::string(FERRASK_SOURCE_DIR) + "/tests/fixtures/" + relativePath;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bytes written as hexadecimal digits, spaces allowed: Bytes("FF 61") is "\xFF" "a".
inline std::string Bytes(const std::string& hex) {
    std::string out;
    int held = -1;
    for (const char c : hex) {
        if (c == ' ') continue;
        const int v = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        if (held < 0) {
            held = v;
        } else {
            out.push_back(static_cast<char>(held << 4 | v));
            held = -1;
        }
    }
    return out;
}

}  // namespace qx::test
