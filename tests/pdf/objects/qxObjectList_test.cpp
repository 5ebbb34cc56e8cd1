/*
 * Checks TqxObjectList, a list of (unique ID, object pointer) pairs that supports appending,
 * inserting and lookup by ID. Its capacity grows in fixed steps, Clear releases all storage, and
 * bad IDs or indexes throw exceptions with the offending value in the message.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "pdf/TestSupport.h"
#include "qxObjectList.h"

namespace qx {
namespace {

using test::MessageOf;

// Gives distinct, non-null, 8-aligned pointer values that the list stores but never dereferences.
TqxPDFObject* Fake(uintptr_t n) { return reinterpret_cast<TqxPDFObject*>(n * 8); }

TEST(ObjectList, GrowsByTheRule) {
    TqxObjectList list;
    EXPECT_EQ(list.Capacity(), 0);
    // Pairs of (adds so far, expected capacity). The numbers grow by 4 up to capacity 8, by 16 up
    // to 64, then by a quarter, e.g. 76 + 76/4 = 95 and 95 + 95/4 = 118.
    const std::vector<std::pair<int, int>> afterAdds = {{1, 4}, {4, 4}, {5, 8}, {9, 12}, {13, 28}, {29, 44},
                                                        {45, 60}, {61, 76}, {77, 95}, {96, 118}};
    int added = 0;
    for (auto [count, capacity] : afterAdds) {
        // Add returns the index of the new entry, which is the count before the add.
        for (; added < count; ++added) EXPECT_EQ(list.Add(added, Fake(added + 1)), added);
        EXPECT_EQ(list.Capacity(), capacity) << "after " << count << " adds";
    }
    EXPECT_EQ(list.Count(), 96);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // Clear drops the storage as well, not just the entries.
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(ObjectList, InsertLookupAndErrors) {
    TqxObjectList list;
    list.Add(10, Fake(1));
    list.Add(20, Fake(2));
    // Inserting at 0 shifts the earlier entries down by one; inserting at 3, which equals Count,
    // appends.
    list.Insert(0, 20, Fake(3));
    list.Insert(3, 30, Fake(4));
    EXPECT_EQ(list.IndexOfKey(20), 0) << "first match wins";
    EXPECT_EQ(list.IndexOfKey(30), 3);
    EXPECT_EQ(list.IndexOfKey(99), -1);
    EXPECT_EQ(list.GetObject(1), Fake(1));
    EXPECT_EQ(list.GetObject(2), Fake(2));

    // Negative IDs are refused with EInvalidID. Index errors use a separate message, and an index
    // equal to Count is valid only for Insert.
    EXPECT_EQ(MessageOf<qxClasses::EInvalidID>([&] { list.Add(-5, Fake(1)); }), "Invalid unique ID (-5)");
    EXPECT_EQ(MessageOf<Exception>([&] { list.GetObject(4); }), "List index out of bounds (4)");
    EXPECT_EQ(MessageOf<Exception>([&] { list.GetObject(-1); }), "List index out of bounds (-1)");
    EXPECT_EQ(MessageOf<Exception>([&] { list.Insert(5, 1, Fake(1)); }), "List index out of bounds (5)");
    // None of the failing calls changed the list.
    EXPECT_EQ(list.Count(), 4);
}

}  // namespace
}  // namespace qx
