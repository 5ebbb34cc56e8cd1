// A reader over a few bytes in memory, for the parser tests.
#pragma once

#include <string>

#include "qxPDFParsers.h"

namespace qx {

struct ReaderOver {
    static constexpr int32_t kDocumentID = 101;

    explicit ReaderOver(std::string bytes) : stream(std::move(bytes)), reader(kDocumentID, &stream) {}

    TMemoryStream stream;
    TqxPDFStreamReader reader;
};

// The message of the exception of type E that fn raises; fails the test when
// fn raises nothing or something else.
template <class E, class Fn>
std::string MessageOf(Fn&& fn) {
    try {
        fn();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("wrong exception: ") + e.what();
    }
    return "no exception";
}

}  // namespace qx
