// Where a failure arose: the object number and the file offset an exception
// carries besides its message.
#include <gtest/gtest.h>

#include "Exception.h"

namespace qx {
namespace {

TEST(ExceptionLocation, UnknownUntilSetAndApartFromTheMessage) {
    Exception error("Error reading PDF string (unterminated)");
    EXPECT_EQ(error.ObjectNumber(), std::nullopt);
    EXPECT_EQ(error.Offset(), std::nullopt);
    error.SetObjectNumberIfUnknown(0);  // a number like any other, not "unknown"
    error.SetOffsetIfUnknown(0);
    EXPECT_EQ(error.ObjectNumber(), 0);
    EXPECT_EQ(error.Offset(), 0);
    EXPECT_STREQ(error.what(), "Error reading PDF string (unterminated)");
    EXPECT_EQ(error.Message(), "Error reading PDF string (unterminated)");
}

// Layers on the way out of a nested parse: the innermost site that knows a
// part keeps it, an outer one adds only the part still unknown.
TEST(ExceptionLocation, TheInnermostSiteThatKnowsWinsEachPartOnItsOwn) {
    std::optional<int32_t> object;
    std::optional<int64_t> offset;
    try {
        try {
            try {
                throw Exception("Expected PDF null object");
            } catch (Exception& e) {
                e.SetOffsetIfUnknown(4100000000);  // beyond 32 bits
                throw;
            }
        } catch (Exception& e) {
            e.SetObjectNumberIfUnknown(12);
            e.SetOffsetIfUnknown(4000);
            throw;
        }
    } catch (Exception& e) {
        e.SetObjectNumberIfUnknown(3);
        e.SetOffsetIfUnknown(17);
        object = e.ObjectNumber();
        offset = e.Offset();
    }
    EXPECT_EQ(offset, 4100000000);
    EXPECT_EQ(object, 12);
}

// An exception raised in place of another takes over what that one knew,
// without giving up what it knew itself.
TEST(ExceptionLocation, AddLocationOfFillsOnlyWhatIsUnknown) {
    struct Case {
        std::optional<int32_t> ownObject, innerObject, object;
        std::optional<int64_t> ownOffset, innerOffset, offset;
    } cases[] = {
        {std::nullopt, 5, 5, std::nullopt, 900, 900},
        {7, 5, 7, std::nullopt, 900, 900},
        {std::nullopt, 5, 5, 40, 900, 40},
        {7, std::nullopt, 7, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        Exception inner("inner");
        if (c.innerObject) inner.SetObjectNumberIfUnknown(*c.innerObject);
        if (c.innerOffset) inner.SetOffsetIfUnknown(*c.innerOffset);
        Exception outer("outer");
        if (c.ownObject) outer.SetObjectNumberIfUnknown(*c.ownObject);
        if (c.ownOffset) outer.SetOffsetIfUnknown(*c.ownOffset);
        outer.AddLocationOf(inner);
        EXPECT_EQ(outer.ObjectNumber(), c.object);
        EXPECT_EQ(outer.Offset(), c.offset);
        EXPECT_STREQ(outer.what(), "outer");
    }
}

}  // namespace
}  // namespace qx
