// The object store: ownership, lookups that follow the first-added rule (key
// collisions included), the resolvers, and a million objects.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

#include "qxObjectErrors.h"
#include "qxPDFTypes.h"

namespace qx {
namespace {

// Document id given to every object the helpers make. Lookups match it as well as the object
// number and generation, so kDoc + 1 names another document.
constexpr int32_t kDoc = 101;

// Wraps a value in an indirect object of document kDoc. A null value is allowed and gives an
// object without a value.
std::unique_ptr<TqxPDFIndirectObject> Obj(int32_t number, uint16_t generation, std::unique_ptr<TqxPDFObject> value) {
    return std::make_unique<TqxPDFIndirectObject>(kDoc, number, generation, std::move(value));
}

std::unique_ptr<TqxPDFObject> Int(int32_t v) { return std::make_unique<TqxPDFIntegerObject>(v); }

// Gives a reference by value rather than on the heap, so tests pass its address and it lives until
// the end of the test.
TqxPDFIndirectReference Ref(int32_t number, uint16_t generation = 0) { return {kDoc, number, generation}; }

// Two objects with the same document, number and generation are both kept. Every kind of lookup
// lands on index 0, the first one added.
TEST(ObjectStore, AddKeepsDuplicatesAndLookupsFindTheFirst) {
    TqxPDFObjectStore store;
    store.Add(Obj(5, 0, Int(1)));
    store.Add(Obj(5, 0, Int(2)));
    EXPECT_EQ(store.Count(), 2);
    auto ref = Ref(5);
    EXPECT_EQ(store.Find(&ref), store.GetObject(0));
    // Passing the second stored object itself still finds the first, because Find goes by its
    // numbers and not by its address.
    EXPECT_EQ(store.Find(store.GetObject(1)), store.GetObject(0));
    EXPECT_EQ(store.IndexOf(kDoc, 5, 0), 0);
    // 10150 is the decimal key of (101, 5, 0): the digits of document, number and generation
    // written one after another.
    EXPECT_EQ(store.IndexOfKey(10150), 0);
    // Generation and document both take part in the match, and changing either one alone misses.
    EXPECT_EQ(store.IndexOf(kDoc, 5, 1), -1);
    EXPECT_EQ(store.IndexOf(kDoc + 1, 5, 0), -1);
    auto missing = Ref(6);
    EXPECT_EQ(store.Find(&missing), nullptr);
    EXPECT_EQ(store.Find(nullptr), nullptr);
    TqxPDFNameObject name("/X");
    // A name is neither a reference nor an indirect object, so Find gives null instead of raising.
    EXPECT_EQ(store.Find(&name), nullptr);
}

TEST(ObjectStore, ObjectsWhoseDecimalKeysCollideAreToldApart) {
    // (101, 1, 23) and (101, 12, 3) both make the decimal key 101123; finding
    // the first for the second would write the wrong object.
    TqxPDFObjectStore store;
    store.Add(Obj(1, 23, Int(123)));
    store.Add(Obj(12, 3, Int(1203)));
    auto ref = Ref(12, 3);
    EXPECT_EQ(store.Find(&ref), store.GetObject(1));
    EXPECT_EQ(store.IndexOf(kDoc, 1, 23), 0);
    EXPECT_EQ(store.IndexOf(kDoc, 12, 3), 1);
    // The key alone cannot tell the two apart, so IndexOfKey gives the first object with that key,
    // index 0. IndexOf compares the three numbers and does tell them apart.
    EXPECT_EQ(store.IndexOfKey(101123), 0);
}

TEST(ObjectStore, LargeObjectNumbersAndDocumentIdsAreFound) {
    // Their decimal keys wrap past 32 bits and would turn negative.
    TqxPDFObjectStore store;
    // For document 2000000000 the key digits are 2000000000, 9999999 and 0, an 18-digit number.
    for (int32_t doc : {101, 250, 2000000000}) {
        auto o = std::make_unique<TqxPDFIndirectObject>(doc, 9999999, 0, Int(doc));
        store.Add(std::move(o));
    }
    for (int i = 0; i < 3; ++i) {
        const auto* o = store.GetObject(i);
        EXPECT_EQ(store.IndexOf(o->DocumentID, 9999999, 0), i);
    }
}

TEST(ObjectStore, TheFirstObjectWinsWhateverIndexItLandedIn) {
    // A number far beyond the objects seen so far is indexed apart from the
    // rest; once many objects have arrived, a duplicate of it must still lose.
    TqxPDFObjectStore store;
    store.Add(Obj(50000, 0, Int(1)));
    store.Add(std::make_unique<TqxPDFIndirectObject>(kDoc + 1, 7, 0, Int(2)));  // another document
    store.Add(Obj(7, 2, Int(3)));                                              // another generation
    // Fills indices 3 to 20002 with objects numbered 100000 to 119999, all without a value.
    for (int n = 0; n < 20000; ++n) store.Add(Obj(100000 + n, 0, nullptr));
    // Each of these repeats one of the first three triples and is added last, so the lookups below
    // must still give 0, 1 and 2.
    store.Add(Obj(50000, 0, Int(4)));
    store.Add(std::make_unique<TqxPDFIndirectObject>(kDoc + 1, 7, 0, Int(5)));
    store.Add(Obj(7, 2, Int(6)));
    store.Add(Obj(7, 0, Int(7)));
    EXPECT_EQ(store.IndexOf(kDoc, 50000, 0), 0);
    EXPECT_EQ(store.IndexOf(kDoc + 1, 7, 0), 1);
    EXPECT_EQ(store.IndexOf(kDoc, 7, 2), 2);
    // (kDoc, 7, 0) appears only in the final Add, so the answer is the last index: 3 + 20000 + 4 -
    // 1 = 20006.
    EXPECT_EQ(store.IndexOf(kDoc, 7, 0), store.Count() - 1);
    EXPECT_EQ(store.IndexOf(kDoc, 100000 + 19999, 0), 3 + 19999);
    // 99999 lies just below the filled range, and -1 was never added.
    EXPECT_EQ(store.IndexOf(kDoc, 99999, 0), -1);
    EXPECT_EQ(store.IndexOf(kDoc, -1, 0), -1);
}

TEST(ObjectStore, ErrorsAndNumbering) {
    TqxPDFObjectStore store;
    // A null object raises and is not stored, so the count stays 0.
    EXPECT_THROW(store.Add(nullptr), qxPDFUtils::ENullObjectError);
    EXPECT_EQ(store.Count(), 0);
    store.Add(Obj(1, 0, Int(1)));
    EXPECT_THROW(store.GetObject(-1), EListError);
    try {
        store.GetObject(1);
        ADD_FAILURE();
    } catch (const EListError& e) {
        // The message holds the index that was asked for.
        EXPECT_STREQ(e.what(), "List index out of bounds (1)");
    }
    // Adding object 1 leaves the counter at 0. Add does not raise it; only SetLastObjectNumber and
    // GetNextObjectNumber change it.
    EXPECT_EQ(store.LastObjectNumber(), 0);
    store.SetLastObjectNumber(40);
    // GetNextObjectNumber raises the counter first and returns the new value: from 40 it gives 41,
    // then 42, and the counter ends at 42.
    EXPECT_EQ(store.GetNextObjectNumber(), 41);
    EXPECT_EQ(store.GetNextObjectNumber(), 42);
    EXPECT_EQ(store.LastObjectNumber(), 42);
}

// Records the order in which stored objects are destroyed.
class RecordingObject : public TqxPDFIndirectObject {
public:
    // Holds a reference to the caller's log, so the log must outlive the store that deletes this
    // object.
    RecordingObject(int32_t number, std::vector<int>& log) : TqxPDFIndirectObject(kDoc, number, 0, nullptr), log_(log) {}
    // Appends its own object number when deleted, which lets the test read off the deletion order.
    ~RecordingObject() override { log_.push_back(ObjectNumber); }

private:
    std::vector<int>& log_;
};

TEST(ObjectStore, DestroysItsObjectsInListOrder) {
    std::vector<int> log;
    {
        TqxPDFObjectStore store;
        for (int n : {3, 1, 2}) store.Add(std::make_unique<RecordingObject>(n, log));
    }
    // Objects go in as 3, 1, 2 and are deleted as 3, 1, 2. Deletion follows the list, not the
    // object numbers.
    EXPECT_EQ(log, (std::vector<int>{3, 1, 2}));
}

class Resolvers : public testing::Test {
protected:
    // Objects 1 to 11 are added in number order, so object n sits at index n - 1. Each holds a
    // different kind of value for the resolvers to meet.
    void SetUp() override {
        store.Add(Obj(1, 0, Int(7)));
        store.Add(Obj(2, 0, std::make_unique<TqxPDFInt64Object>(7)));
        auto array = std::make_unique<TqxPDFArrayObject>();
        array->AddInteger(1);
        store.Add(Obj(3, 0, std::move(array)));
        store.Add(Obj(4, 0, std::make_unique<TqxPDFNullObject>()));
        store.Add(Obj(5, 0, std::make_unique<TqxPDFIndirectReference>(Ref(1))));  // a reference to a reference
        store.Add(Obj(6, 0, std::make_unique<TqxPDFIndirectReference>(Ref(6))));  // a loop
        store.Add(Obj(7, 0, std::make_unique<TqxPDFDictObject>()));
        store.Add(Obj(8, 0, std::make_unique<TqxPDFStreamObject>(std::make_unique<TqxPDFDictObject>())));
        store.Add(Obj(9, 0, std::make_unique<TqxPDFNameObject>("/N")));
        store.Add(Obj(10, 0, std::make_unique<TqxPDFStringObject>("(s)")));
        store.Add(Obj(11, 0, nullptr));
    }
    // Gives the value held by stored object n of kDoc. For a number that was not added, IndexOf
    // gives -1 and GetObject raises EListError.
    TqxPDFObject* ValueOf(int n) { return store.GetObject(store.IndexOf(kDoc, n, 0))->Value.get(); }

    TqxPDFObjectStore store;
};

// Each resolver returns the pointer to the value inside the store, not a copy, so its result
// compares equal to ValueOf.
TEST_F(Resolvers, GiveTheStoredObjectsThemselves) {
    auto r1 = Ref(1), r3 = Ref(3), r5 = Ref(5), r7 = Ref(7), r9 = Ref(9), r10 = Ref(10);
    EXPECT_EQ(store.ResolveInteger(&r1), ValueOf(1));
    EXPECT_EQ(store.ResolveInteger(&r5), ValueOf(1));  // references are followed to the end
    EXPECT_EQ(store.ResolveArray(&r3), ValueOf(3));
    EXPECT_EQ(store.ResolveDict(&r7), ValueOf(7));
    EXPECT_EQ(store.ResolveName(&r9), ValueOf(9));
    EXPECT_EQ(store.ResolveString(&r10), ValueOf(10));
    TqxPDFIntegerObject direct(3);
    // An object that is not a reference comes back as it is, from the typed resolver and from
    // Resolve alike.
    EXPECT_EQ(store.ResolveInteger(&direct), &direct);
    EXPECT_EQ(store.Resolve(&direct), &direct);
}

TEST_F(Resolvers, NoneAndMissingObjectsGiveNone) {
    auto missing = Ref(99), r4 = Ref(4), r11 = Ref(11);
    EXPECT_EQ(store.ResolveDict(nullptr), nullptr);
    EXPECT_EQ(store.ResolveDict(&missing), nullptr);
    EXPECT_EQ(store.ResolveInteger(&missing), nullptr);
    EXPECT_EQ(store.ResolveName(&missing), nullptr);
    EXPECT_EQ(store.ResolveString(&missing), nullptr);
    EXPECT_EQ(store.ResolveArray(&missing), nullptr);
    EXPECT_EQ(store.Resolve(&missing), nullptr);
    EXPECT_EQ(store.Resolve(nullptr), nullptr);
    // A null gives none from every resolver: our own writer turns references
    // to objects it leaves out into nulls, and the written file must load again.
    EXPECT_EQ(store.ResolveArray(&r4), nullptr);
    EXPECT_EQ(store.ResolveDict(&r4), nullptr);
    EXPECT_EQ(store.ResolveInteger(&r4), nullptr);
    EXPECT_EQ(store.ResolveName(&r4), nullptr);
    EXPECT_EQ(store.ResolveString(&r4), nullptr);
    EXPECT_EQ(store.ResolveDict(&r11), nullptr);  // an object without a value
}

TEST_F(Resolvers, OtherKindsRaise) {
    auto r2 = Ref(2), r8 = Ref(8), r9 = Ref(9), r10 = Ref(10);
    const std::string message = "Unexpected PDF object encountered";
    // True only if fn raises EUnexpectedObjectError with exactly this message. If fn returns
    // normally the result is false, and any other exception leaves the lambda and fails the test.
    auto raises = [&](auto fn) {
        try {
            fn();
        } catch (const qxPDFUtils::EUnexpectedObjectError& e) {
            return e.what() == message;
        }
        return false;
    };
    EXPECT_TRUE(raises([&] { store.ResolveInteger(&r2); }));  // a 64-bit integer is no integer here
    EXPECT_TRUE(raises([&] { store.ResolveDict(&r8); }));     // nor is a stream a dictionary
    EXPECT_TRUE(raises([&] { store.ResolveString(&r9); }));
    EXPECT_TRUE(raises([&] { store.ResolveName(&r10); }));
    EXPECT_TRUE(raises([&] { store.ResolveArray(&r2); }));
    // Only Resolve unwraps an indirect object handed in directly.
    EXPECT_TRUE(raises([&] { store.ResolveInteger(store.GetObject(0)); }));
    // Resolve unwraps the same stored object to the integer 7 that object 1 holds.
    EXPECT_EQ(store.Resolve(store.GetObject(0)), ValueOf(1));
}

TEST_F(Resolvers, ResolveUnwrapsIndirectObjectsAndReferencesToOthers) {
    auto r5 = Ref(5);
    // This indirect object is not in the store. Resolve unwraps it anyway and follows its
    // reference to object 1.
    TqxPDFIndirectObject wrapper(kDoc, 50, 0, std::make_unique<TqxPDFIndirectReference>(Ref(1)));
    EXPECT_EQ(store.Resolve(&wrapper), ValueOf(1));
    EXPECT_EQ(store.Resolve(&r5), ValueOf(1));
    EXPECT_EQ(store.Resolve(store.GetObject(store.IndexOf(kDoc, 5, 0))), ValueOf(1));
}

// Object 6 refers to itself, so following it would never end. Both Resolve and the typed resolvers
// raise instead.
TEST_F(Resolvers, AReferenceLoopIsRefusedInsteadOfHanging) {
    auto r6 = Ref(6);
    EXPECT_THROW(store.Resolve(&r6), Exception);
    try {
        store.ResolveDict(&r6);
        ADD_FAILURE();
    } catch (const Exception& e) {
        // The message names the object at which the chain was refused.
        EXPECT_STREQ(e.what(), "Reference chain too long or circular (object 6)");
    }
}

TEST_F(Resolvers, ANameBecomesAOneElementArrayThatTheStoreOwns) {
    TqxPDFArrayObject* wrapped = nullptr;
    {
        TqxPDFNameObject name("/FlateDecode");
        wrapped = store.ResolveArray(&name);
        ASSERT_NE(wrapped, nullptr);
        ASSERT_EQ(wrapped->Count(), 1);
        // The array holds its own name object, not the caller's, which is destroyed at the end of
        // this block.
        EXPECT_NE(wrapped->GetItem(0), &name);  // the caller's name stays the caller's
        auto r9 = Ref(9);
        // A reference that leads to a stored name is wrapped the same way.
        EXPECT_EQ(As<TqxPDFNameObject>(store.ResolveArray(&r9)->GetItem(0))->Value, "/N");
        TqxPDFNameObject again("/FlateDecode");
        // A second name object with the same text gets the same array back, not a new one.
        EXPECT_EQ(store.ResolveArray(&again), wrapped);  // one wrapper per name
    }
    // Still valid after the caller's name is gone; the store frees it.
    EXPECT_EQ(As<TqxPDFNameObject>(wrapped->GetItem(0))->Value, "/FlateDecode");
}

TEST(ObjectStore, AMillionObjectsAreFoundByTheirFirstEntry) {
    constexpr int kCount = 1000000;
    TqxPDFObjectStore store;
    const auto start = std::chrono::steady_clock::now();
    // Object n lands at index n, which the check below relies on.
    for (int n = 0; n < kCount; ++n) store.Add(Obj(n, 0, nullptr));
    for (int n = 0; n < 1000; ++n) store.Add(Obj(n, 0, nullptr));  // later duplicates never win
    const auto added = std::chrono::steady_clock::now();
    int64_t wrong = 0;
    for (int n = 0; n < kCount; ++n) {
        const TqxPDFIndirectReference ref(kDoc, n, 0);
        const TqxPDFIndirectObject* found = store.Find(&ref);
        // A miss counts as wrong, just as finding a later duplicate does.
        if (!found || found != store.GetObject(n)) ++wrong;
    }
    const auto looked = std::chrono::steady_clock::now();
    EXPECT_EQ(wrong, 0);
    // Numbers run from 0 to kCount - 1, so kCount itself is absent.
    EXPECT_EQ(store.IndexOf(kDoc, kCount, 0), -1);
    // The timings are only printed; no limit on them is checked.
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::cout << "[ figures  ] " << store.Count() << " objects added in " << ms(added - start) << " ms; " << kCount
              << " Find calls in " << ms(looked - added) << " ms\n";
}

}  // namespace
}  // namespace qx
