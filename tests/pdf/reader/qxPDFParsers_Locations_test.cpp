// Where the reader's failures arose: the offset of the innermost object (or
// header, or stream keyword) and the number of the innermost object header,
// carried by the exception beside its unchanged message.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "qxPDFParsers_ReaderFixture.h"

namespace qx {
namespace {

struct LocationCase {
    const char* input;
    std::function<void(TqxPDFStreamReader&)> read;
    const char* message;
    const char* damage;  // the bytes the offset points at; nullptr when it is unknown
    std::optional<int32_t> object;
};

TEST(ReaderErrorLocations, PointAtTheInnermostObjectThatFailed) {
    const auto parse = [](TqxPDFStreamReader& reader) { reader.ParseObject(); };
    const LocationCase cases[] = {
        // Not the dictionary nor the array around it: the string.
        {"%junk\n1 0 obj\n<< /A [1 2 (x] >>", parse, "Error reading PDF string (unterminated)", "(x]", 1},
        // The innermost header names the object, also inside another one.
        {"5 0 obj << /K [ 6 0 obj nul ] >>", parse, "Expected PDF null object", "nul ]", 6},
        // Data without its end: the stream as a whole, with the number it is read for.
        {"7 0 obj << /Length 5 >>\nstream\nabc",
         [](TqxPDFStreamReader& reader) {
             reader.ParseObject();
             reader.ReadStreamData(5, 7, 0);
         },
         "Expected PDF endstream", "stream\n", 7},
        {"mail%PDF-3.0\n", [](TqxPDFStreamReader& reader) { reader.ReadHeader(); }, "Invalid PDF Header (%PDF-3.)",
         "%PDF-3", std::nullopt},
        // Decoded data (an object stream) has no file offsets to give.
        {"1 0 obj (x",
         [](TqxPDFStreamReader& reader) {
             reader.SetDataIsDecoded(true);
             reader.ParseObject();
         },
         "Error reading PDF string (unterminated)", nullptr, 1},
    };
    for (const LocationCase& c : cases) {
        SCOPED_TRACE(c.input);
        ReaderOver r(c.input);
        try {
            c.read(r.reader);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), c.message);
            const std::string input = c.input;
            EXPECT_EQ(e.Offset(), c.damage ? std::optional<int64_t>(input.find(c.damage)) : std::nullopt);
            EXPECT_EQ(e.ObjectNumber(), c.object);
        }
    }
}

}  // namespace
}  // namespace qx
