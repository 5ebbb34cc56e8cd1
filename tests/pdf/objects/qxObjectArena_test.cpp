// Objects created while an arena is current live in its blocks, are still
// destroyed one by one, and copies made elsewhere do not depend on it.
#include <gtest/gtest.h>

#include "qxObjectArena.h"
#include "qxPDFObjects.h"

using namespace qx;

namespace {

// Shared by every test that uses CountedObject, so each such test must reset it first.
int destroyedCount = 0;

// Indirect objects are the family's classes open for derivation.
class CountedObject : public TqxPDFIndirectObject {
public:
    // The value is an empty array; each destruction adds one to destroyedCount.
    CountedObject() : TqxPDFIndirectObject(1, 1, 0, std::make_unique<TqxPDFArrayObject>()) {}
    ~CountedObject() override { ++destroyedCount; }
};

}  // namespace

TEST(ObjectArena, ObjectsGoWhereTheCurrentScopeSays) {
    TqxObjectArena outer, inner;
    // Made before any scope exists, so it comes from the ordinary heap.
    std::unique_ptr<TqxPDFObject> beforeAnyScope = std::make_unique<TqxPDFNullObject>();
    std::unique_ptr<TqxPDFObject> inOuter, inInner, backInOuter, onTheHeap;
    {
        TqxArenaScope outerScope(&outer);
        inOuter = std::make_unique<TqxPDFIntegerObject>(1);
        {
            TqxArenaScope innerScope(&inner);
            inInner = std::make_unique<TqxPDFNameObject>("/Inner");
            // A null scope sends allocations to the heap even inside other scopes, until it ends.
            TqxArenaScope heapScope(nullptr);
            onTheHeap = std::make_unique<TqxPDFNullObject>();
        }
        // Leaving the inner scopes brings back the outer arena.
        backInOuter = std::make_unique<TqxPDFNullObject>();
    }
    EXPECT_FALSE(outer.Owns(beforeAnyScope.get()));
    EXPECT_TRUE(outer.Owns(inOuter.get()));
    EXPECT_TRUE(inner.Owns(inInner.get()));
    EXPECT_TRUE(outer.Owns(backInOuter.get()));
    EXPECT_FALSE(outer.Owns(onTheHeap.get()) || inner.Owns(onTheHeap.get()));
    // With every scope closed, no arena is current.
    EXPECT_EQ(TqxObjectArena::Current(), nullptr);
}

TEST(ObjectArena, DeletingAnArenaObjectRunsItsDestructor) {
    TqxObjectArena arena;
    // Resets the count after the arena exists but before any CountedObject is made.
    destroyedCount = 0;
    TqxArenaScope scope(&arena);
    auto array = std::make_unique<TqxPDFArrayObject>();
    array->Add(std::make_unique<CountedObject>());
    array->Add(std::make_unique<CountedObject>());
    // Freeing arena memory alone would not count; the count shows that the destructor of the
    // deleted item runs.
    array->Delete(0);
    EXPECT_EQ(destroyedCount, 1);
    // Destroying the array runs the destructor of the one remaining item.
    array.reset();
    EXPECT_EQ(destroyedCount, 2);
}

TEST(ObjectArena, ACloneMadeOutsideOutlivesTheArena) {
    std::unique_ptr<TqxPDFObject> clone;
    {
        auto arena = std::make_unique<TqxObjectArena>();
        std::unique_ptr<TqxPDFDictObject> dict;
        {
            TqxArenaScope scope(arena.get());
            dict = std::make_unique<TqxPDFDictObject>();
            dict->AddName("/Type", "/Page");
            dict->AddValue("/Kids", std::make_unique<TqxPDFArrayObject>());
        }
        // The clone is made after the scope has ended, so it is built on the heap.
        clone = dict->Clone();
        EXPECT_FALSE(arena->Owns(clone.get()));
        // The dictionary lives in the arena's blocks, so it is destroyed while the arena still
        // exists.
        dict.reset();
    }
    // The arena is gone by now, so these reads show the clone depends on nothing inside it.
    const auto* copy = As<TqxPDFDictObject>(clone.get());
    ASSERT_TRUE(copy);
    ASSERT_TRUE(As<TqxPDFNameObject>(copy->GetValue("/Type")));
    EXPECT_EQ(As<TqxPDFNameObject>(copy->GetValue("/Type"))->Value, "/Page");
    EXPECT_TRUE(As<TqxPDFArrayObject>(copy->GetValue("/Kids")));
}

TEST(ObjectArena, LargeRequestsAreLeftToTheHeap) {
    TqxObjectArena arena;
    void* small = arena.Allocate(64);
    EXPECT_TRUE(small && arena.Owns(small));
    // 1 << 16 is 65536 bytes; the arena returns null, and the caller must fall back to the heap.
    EXPECT_EQ(arena.Allocate(1 << 16), nullptr);
}

// Member lists made in an arena stay there; a list that grows after the
// scope moves to the heap and is freed from there.
TEST(ObjectArena, MemberListsFollowTheirScope) {
    TqxObjectArena arena;
    std::unique_ptr<TqxPDFDictObject> dict;
    std::unique_ptr<TqxPDFArrayObject> array;
    {
        TqxArenaScope scope(&arena);
        dict = std::make_unique<TqxPDFDictObject>();
        dict->AddInteger("/A", 1);
        array = std::make_unique<TqxPDFArrayObject>();
        array->AddInteger(1);
        EXPECT_TRUE(arena.Owns(dict->Entries.data()));
        EXPECT_TRUE(arena.Owns(array->Items.data()));
    }
    // Growing to 101 entries forces a reallocation with no arena current, so the storage moves to
    // the heap.
    for (int i = 0; i < 100; ++i) {
        dict->AddInteger("/K" + std::to_string(i), i);
        array->AddInteger(i);
    }
    EXPECT_FALSE(arena.Owns(dict->Entries.data()));
    EXPECT_FALSE(arena.Owns(array->Items.data()));
    EXPECT_EQ(dict->Count(), 101);
    // Item 100 is the last one added, with value 99, after the item added inside the scope.
    EXPECT_EQ(As<TqxPDFIntegerObject>(array->GetItem(100))->Value, 99);
}

// Keys made in an arena are its shared names (long ones too, which hold heap
// text); keys made elsewhere are each dictionary's own.
TEST(ObjectArena, DictionaryKeysAreSharedWithinTheArena) {
    const std::string longKey = "/AKeyFarLongerThanAnyShortStringBuffer";
    std::unique_ptr<TqxPDFDictObject> first, second, outside;
    auto arena = std::make_unique<TqxObjectArena>();
    {
        TqxArenaScope scope(arena.get());
        first = std::make_unique<TqxPDFDictObject>();
        second = std::make_unique<TqxPDFDictObject>();
        for (auto* dict : {first.get(), second.get()}) {
            dict->AddName("/Type", "/Page");
            dict->AddInteger(longKey, 1);
        }
    }
    outside = std::make_unique<TqxPDFDictObject>();
    outside->AddName("/Type", "/Page");
    // Merging outside the arena gives the outside dictionary its own copy of the long key; "/Type"
    // is already present, so it is only replaced.
    outside->Merge(first.get());

    // Equal key pointers show that the two dictionaries share one name object per key text.
    EXPECT_EQ(first->GetKey(0), second->GetKey(0));
    EXPECT_EQ(first->GetKey(1), second->GetKey(1));
    EXPECT_TRUE(arena->Owns(first->GetKey(1)));
    EXPECT_NE(outside->GetKey(0), first->GetKey(0));
    EXPECT_FALSE(arena->Owns(outside->GetKey(0)) || arena->Owns(outside->GetKey(1)));

    // The dictionaries go before their arena; the outside dictionary must still work after the
    // arena is gone.
    first.reset();
    second.reset();
    arena.reset();
    // "/Type" plus the long key from the merge.
    ASSERT_EQ(outside->Count(), 2);
    EXPECT_EQ(outside->GetKey(1)->Value, longKey);
    EXPECT_EQ(outside->IndexOf(longKey), 1);
}
