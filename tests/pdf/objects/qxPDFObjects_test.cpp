/*
 * Checks the PDF object family: kind codes and tests, the As cast, the text form of each scalar,
 * array and dictionary editing with its index errors, and deep cloning. Small helpers build
 * integers, names and numbered dictionaries, and read them back. Many tests rely on ownership
 * passing through std::unique_ptr: PutItem and SetValueAt hand the replaced object back to the
 * caller, while Delete and Remove destroy it. Clones share nothing with their source, so each can
 * be changed or destroyed without affecting the other.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "CodePage.h"
#include "qxObjectErrors.h"
#include "qxPDFObjects.h"

namespace qx {
namespace {

std::unique_ptr<TqxPDFNameObject> Name(const std::string& text) { return std::make_unique<TqxPDFNameObject>(text); }
std::unique_ptr<TqxPDFIntegerObject> Int(int32_t n) { return std::make_unique<TqxPDFIntegerObject>(n); }

// Records a test failure and returns INT_MIN when the object is missing or is not an Integer, so
// one bad item does not crash the rest of a test.
int IntAt(const TqxPDFObject* obj) {
    const auto* integer = As<TqxPDFIntegerObject>(obj);
    EXPECT_NE(integer, nullptr);
    return integer ? integer->Value : INT_MIN;
}

// A dictionary holding the given keys with integer values 0, 1, 2, ... in order.
std::unique_ptr<TqxPDFDictObject> DictOf(std::initializer_list<const char*> keys) {
    auto dict = std::make_unique<TqxPDFDictObject>();
    int n = 0;
    for (const char* key : keys) dict->AddValue(key, Int(n++));
    return dict;
}

// Joins the key texts with no separator; since each key keeps its leading slash, {"/A","/B"} gives
// "/A/B".
std::string KeysOf(const TqxPDFDictObject& dict) {
    std::string keys;
    for (int i = 0; i < dict.Count(); ++i) keys += dict.GetKey(i)->Value;
    return keys;
}

// ---- Kinds ---------------------------------------------------------------------

TEST(PDFObjects, KindCodesTestsAndNames) {
    struct Case {
        std::unique_ptr<TqxPDFObject> obj;
        uint8_t code;
        const char* name;
        // A member-function pointer, so that every object can be asked every kind test.
        bool (TqxPDFObject::*test)() const;
    };
    Case cases[] = {
        {std::make_unique<TqxPDFBooleanObject>(true), 0, "Boolean Object", &TqxPDFObject::IsBoolean},
        {Int(1), 1, "Integer Object", &TqxPDFObject::IsInteger},
        {std::make_unique<TqxPDFInt64Object>(1), 2, "Int64 Object", &TqxPDFObject::IsInt64},
        {std::make_unique<TqxPDFRealObject>(1.5), 3, "Real Object", &TqxPDFObject::IsReal},
        {std::make_unique<TqxPDFStringObject>("(a)"), 4, "String Object", &TqxPDFObject::IsString},
        {Name("/A"), 5, "Name Object", &TqxPDFObject::IsName},
        {std::make_unique<TqxPDFArrayObject>(), 6, "Array Object", &TqxPDFObject::IsArray},
        {std::make_unique<TqxPDFDictObject>(), 7, "Dictionary Object", &TqxPDFObject::IsDict},
        {std::make_unique<TqxPDFStreamObject>(std::make_unique<TqxPDFDictObject>()), 8, "Stream Object",
         &TqxPDFObject::IsStream},
        {std::make_unique<TqxPDFNullObject>(), 9, "Null Object", &TqxPDFObject::IsNull},
        {std::make_unique<TqxPDFIndirectReference>(1, 2, 0), 10, "IndirectReference Object",
         &TqxPDFObject::IsIndirectReference},
        {std::make_unique<TqxPDFIndirectObject>(1, 2, 0, nullptr), 11, "Indirect Object",
         &TqxPDFObject::IsIndirectObject},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The codes run from 0 to 11 in the order of the table.
        EXPECT_EQ(static_cast<uint8_t>(c.obj->ObjectType()), c.code);
        EXPECT_STREQ(c.obj->GetObjectTypeName(), c.name);
        // Exactly one of the twelve tests holds.
        int holding = 0;
        // Applies all twelve kind tests to each object, so an object that answered true to two
        // kinds would be caught.
        for (const Case& other : cases) holding += (c.obj.get()->*other.test)() ? 1 : 0;
        EXPECT_EQ(holding, 1);
        EXPECT_TRUE((c.obj.get()->*c.test)());
        // A clone is of the same kind and a different object.
        auto copy = c.obj->Clone();
        EXPECT_EQ(copy->ObjectType(), c.obj->ObjectType());
        EXPECT_NE(copy.get(), c.obj.get());
    }
}

TEST(PDFObjects, AsCastsOnlyToTheMatchingKind) {
    TqxPDFIndirectObject obj(1, 1, 0, nullptr);
    TqxPDFObject* base = &obj;
    EXPECT_EQ(As<TqxPDFIndirectObject>(base), &obj);
    EXPECT_EQ(As<TqxPDFIndirectReference>(base), nullptr);
    // A null input gives null rather than failing.
    EXPECT_EQ(As<TqxPDFDictObject>(static_cast<TqxPDFObject*>(nullptr)), nullptr);
}

// ---- Text forms ------------------------------------------------------------------

TEST(PDFObjects, IntegerAndBooleanText) {
    // INT32_MIN is printed in full, with no overflow when negated.
    EXPECT_EQ(TqxPDFIntegerObject(INT32_MIN).AsText(), "-2147483648");
    EXPECT_EQ(TqxPDFIntegerObject(0).AsText(), "0");
    EXPECT_EQ(TqxPDFIntegerObject(-7).AsText(), "-7");
    EXPECT_EQ(TqxPDFInt64Object(int64_t{1} << 32).AsText(), "4294967296");
    EXPECT_EQ(TqxPDFInt64Object(INT64_MIN).AsText(), "-9223372036854775808");
    EXPECT_EQ(TqxPDFBooleanObject(true).AsText(), "true");
    EXPECT_EQ(TqxPDFBooleanObject(false).AsText(), "false");
}

// Values with at most ten integer digits are rounded to ten significant digits, then printed with
// exactly ten decimals. Larger values switch to a plain decimal form with a single ".0" or their
// own fraction.
TEST(PDFObjects, RealTextHasTenDecimalsAfterRoundingToTenSignificantDigits) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.5, "1.5000000000"},
        {612, "612.0000000000"},
        {-0.25, "-0.2500000000"},
        {1234.56789012345, "1234.5678900000"},  // ten significant digits first
        {0, "0.0000000000"},
        {0.5, "0.5000000000"},
        {-3, "-3.0000000000"},
        {0.00000000004, "0.0000000000"},
        {0.00000000006, "0.0000000001"},         // rounded at the tenth decimal
        {0.012345678912345, "0.0123456789"},     // ten significant digits, then ten decimals
        {-0.00000000004, "0.0000000000"},        // no sign on a printed zero
        {9999999999.4, "9999999999.0000000000"}, // ten integer digits stay fixed
        // Past ten integer digits: plain decimal form (PDF has no exponent),
        // with every digit the value needs and no rounding.
        {9999999999.5, "9999999999.5"},
        {2.5e11, "250000000000.0"},
        {1e15, "1000000000000000.0"},
        {-1.234e12, "-1234000000000.0"},
        {12345678901.0, "12345678901.0"},
        {12345678901234.5, "12345678901234.5"},
        {-3.402823466e38, "-340282346600000000000000000000000000000.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(TqxPDFRealObject(c.value).AsText(), c.text) << c.value;
}

TEST(PDFObjects, StringContentWideTextAndBareName) {
    // GetContent strips the outer delimiters, "()" or "<>"; an empty string with no delimiters
    // also gives empty content.
    EXPECT_EQ(TqxPDFStringObject("()").GetContent(), "");
    EXPECT_EQ(TqxPDFStringObject("").GetContent(), "");
    // An embedded NUL byte survives, so the content is length-counted rather than read up to the
    // first NUL.
    EXPECT_EQ(TqxPDFStringObject(std::string("(a\0b)", 5)).GetContent(), std::string("a\0b", 3));
    // Hex content comes back as the raw text between the angle brackets, spaces included, without
    // being decoded.
    EXPECT_EQ(TqxPDFStringObject("<48 65>", true).GetContent(), "48 65");
    EXPECT_EQ(TqxPDFNameObject("(Title text)").GetContent(), "Title text");
    EXPECT_EQ(TqxPDFNameObject("/Type").GetBareName(), "Type");

    // The Cyrillic expectations below only hold under this ANSI code page, so the test stops if
    // the machine uses another one.
    ASSERT_EQ(AnsiCodePage(), kCodePageCyrillic);
    EXPECT_EQ(TqxPDFStringObject("(\xCF\xF0\xE8)").GetWideText(), u"При");
    // A hex string that starts with FEFF is read as UTF-16 big-endian after the marker; without
    // the marker, the bytes go through the code page.
    EXPECT_EQ(TqxPDFStringObject("<FEFF041F0440>", true).GetWideText(), u"Пр");
    EXPECT_EQ(TqxPDFStringObject("<CFF0>", true).GetWideText(), u"Пр");
    // A literal starting with FE FF is bytes of the code page, not UTF-16.
    EXPECT_EQ(TqxPDFStringObject("(\xFE\xFF)").GetWideText(), u"юя");
}

// ---- Array -------------------------------------------------------------------------

TEST(PDFArray, AddInsertGetAndIndexErrors) {
    TqxPDFArrayObject array;
    // Add and AddInteger return the index of the new item.
    EXPECT_EQ(array.Add(Int(10)), 0);
    EXPECT_EQ(array.AddInteger(30), 1);
    array.Insert(1, Int(20));
    array.Insert(3, Int(40));  // Count appends
    ASSERT_EQ(array.Count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(IntAt(array.GetItem(i)), 10 * (i + 1));

    // GetItem returns null for a bad index, while Insert, PutItem and Delete throw EListError.
    EXPECT_EQ(array.GetItem(-1), nullptr);
    EXPECT_EQ(array.GetItem(4), nullptr);

    const std::function<void()> outOfRange[] = {
        [&] { array.Insert(5, Int(0)); },
        [&] { array.Insert(-1, Int(0)); },
        [&] { array.PutItem(4, Int(0)); },
        [&] { array.Delete(4); },
        [&] { array.Delete(-1); },
    };
    // Insert accepts 0..Count, but PutItem and Delete accept only 0..Count-1, so index 4 fails for
    // them.
    for (const auto& call : outOfRange) EXPECT_THROW(call(), EListError);
    try {
        array.Delete(7);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (7)");
    }
    // No failed call changed the array.
    EXPECT_EQ(array.Count(), 4);
}

TEST(PDFArray, PutItemHandsBackThePreviousItemAndDeleteDestroys) {
    TqxPDFArrayObject array;
    array.Add(Int(1));
    array.Add(Int(2));
    TqxPDFObject* first = array.GetItem(0);
    // PutItem hands back ownership of the replaced object rather than destroying it.
    std::unique_ptr<TqxPDFObject> previous = array.PutItem(0, Name("/X"));
    EXPECT_EQ(previous.get(), first);  // the very object, still alive and ours
    EXPECT_EQ(IntAt(previous.get()), 1);
    EXPECT_TRUE(array.GetItem(0)->IsName());
    // Delete destroys the item and moves the later items up.
    array.Delete(0);
    ASSERT_EQ(array.Count(), 1);
    EXPECT_EQ(IntAt(array.GetItem(0)), 2);
}

// ---- Dictionary -----------------------------------------------------------------------

TEST(PDFDict, KeysKeepTheirSlashAndCase) {
    auto dict = DictOf({"/Type"});
    // Lookup is exact: without the slash, or with different case, the key is not found.
    EXPECT_EQ(dict->GetValue("Type"), nullptr);
    EXPECT_EQ(dict->GetValue("/type"), nullptr);
    EXPECT_EQ(IntAt(dict->GetValue("/Type")), 0);
    EXPECT_EQ(dict->IndexOf("/Missing"), -1);
}

TEST(PDFDict, DuplicateKeysFirstMatchWins) {
    // Adding by value does not check for duplicates, so the dictionary holds three entries.
    auto dict = DictOf({"/A", "/B", "/A"});
    EXPECT_EQ(dict->Count(), 3);
    EXPECT_EQ(IntAt(dict->GetValue("/A")), 0);

    // SetValue changes only the first "/A", at index 0; the second "/A" keeps its value 2.
    dict->SetValue("/A", Int(99));
    EXPECT_EQ(KeysOf(*dict), "/A/B/A");
    EXPECT_EQ(IntAt(dict->GetValueAt(0)), 99);
    EXPECT_EQ(IntAt(dict->GetValueAt(2)), 2);

    // Remove takes out only the first match, so the second "/A" then becomes the one found.
    dict->Remove("/A");
    EXPECT_EQ(KeysOf(*dict), "/B/A");
    EXPECT_EQ(IntAt(dict->GetValue("/A")), 2);
    // Removing a missing key does nothing and does not throw.
    dict->Remove("/Missing");
    EXPECT_EQ(dict->Count(), 2);
}

TEST(PDFDict, AddingAndSetting) {
    TqxPDFDictObject dict;
    // An empty name value adds no entry at all.
    dict.AddName("/Subtype", "");
    EXPECT_EQ(dict.Count(), 0);
    dict.AddName("/Subtype", "/Image");
    dict.Add(Name("/Width"), Int(5));
    dict.AddInt64("/Big", int64_t{1} << 40);
    dict.AddReal("/Scale", 0.5);
    dict.AddInteger("/Width", 6);  // no duplicate check
    EXPECT_EQ(KeysOf(dict), "/Subtype/Width/Big/Scale/Width");

    // Setters replace the value of the first matching key where it stands, or append the key if it
    // is absent; the second "/Width" stays as it was.
    dict.SetInteger("/Width", 7);  // existing key: replaced in place
    dict.SetBoolean("/Mask", true);  // new key: appended
    dict.SetName("/Subtype", "/Form");
    TqxPDFNameObject key("/Scale");
    // The name-object overload of SetValue only reads the key.
    dict.SetValue(key, Int(2));
    EXPECT_EQ(key.Value, "/Scale");  // the key object stays the caller's, untouched
    EXPECT_EQ(KeysOf(dict), "/Subtype/Width/Big/Scale/Width/Mask");
    EXPECT_EQ(As<TqxPDFNameObject>(dict.GetValue("/Subtype"))->Value, "/Form");
    EXPECT_EQ(IntAt(dict.GetValue("/Width")), 7);
    EXPECT_EQ(As<TqxPDFInt64Object>(dict.GetValue("/Big"))->Value, int64_t{1} << 40);
    EXPECT_EQ(IntAt(dict.GetValue("/Scale")), 2);
    EXPECT_TRUE(As<TqxPDFBooleanObject>(dict.GetValue("/Mask"))->Value);
}

TEST(PDFDict, SetValueAtHandsBackThePreviousValueAndChecksTheIndex) {
    auto dict = DictOf({"/A", "/B"});
    TqxPDFObject* old = dict->GetValueAt(1);
    std::unique_ptr<TqxPDFObject> previous = dict->SetValueAt(1, Int(42));
    EXPECT_EQ(previous.get(), old);
    EXPECT_EQ(IntAt(previous.get()), 1);
    EXPECT_EQ(IntAt(dict->GetValue("/B")), 42);

    // SetValueAt throws EInvalidIndex with its own message, which is a different type from the
    // EListError thrown by GetKey, GetValueAt and Delete.
    for (int index : {2, 5, -1}) {
        try {
            dict->SetValueAt(index, Int(0));
            ADD_FAILURE() << index;
        } catch (const qxPDFUtils::EInvalidIndex& e) {
            EXPECT_STREQ(e.what(), "Index Out Of Bounds!");
        }
    }
    const std::function<void()> outOfRange[] = {
        [&] { dict->GetKey(2); },
        [&] { dict->GetValueAt(-1); },
        [&] { dict->Delete(2); },
    };
    for (const auto& call : outOfRange) EXPECT_THROW(call(), EListError);
    dict->Delete(0);
    EXPECT_EQ(KeysOf(*dict), "/B");
}

TEST(PDFDict, MergeReplacesInPlaceAppendsNewKeysAndLeavesTheOtherAlone) {
    auto dict = DictOf({"/A", "/B"});
    auto other = DictOf({"/C", "/B", "/D"});
    TqxPDFObject* otherB = other->GetValue("/B");
    // "/B" is replaced where it stands, with a clone of other's value 1, and "/C" and "/D" are
    // appended in the other's order.
    dict->Merge(other.get());
    EXPECT_EQ(KeysOf(*dict), "/A/B/C/D");
    EXPECT_EQ(IntAt(dict->GetValue("/B")), 1);
    EXPECT_NE(dict->GetValue("/B"), otherB);  // a copy, not the other's object
    EXPECT_EQ(KeysOf(*other), "/C/B/D");
    EXPECT_EQ(other->GetValue("/B"), otherB);
    // A null dictionary to merge is ignored.
    dict->Merge(nullptr);
    EXPECT_EQ(dict->Count(), 4);
}

// ---- Clone and ownership -----------------------------------------------------------------

std::unique_ptr<TqxPDFStreamObject> StreamOf(const std::string& bytes) {
    // "/Length" is the byte count, e.g. 5 for "data0".
    auto dict = std::make_unique<TqxPDFDictObject>();
    dict->AddInteger("/Length", static_cast<int32_t>(bytes.size()));
    return std::make_unique<TqxPDFStreamObject>(std::move(dict), std::make_unique<TMemoryStream>(bytes));
}

TEST(PDFClone, ArrayOfDictionariesOfStreamsIsIndependentOfTheSource) {
    auto source = std::make_unique<TqxPDFArrayObject>();
    for (int i = 0; i < 3; ++i) {
        auto dict = std::make_unique<TqxPDFDictObject>();
        dict->AddValue("/S", StreamOf("data" + std::to_string(i)));
        dict->AddValue("/S", StreamOf("second"));  // duplicate keys are copied too
        dict->AddValue("/R", std::make_unique<TqxPDFIndirectReference>(7, 12, 3));
        source->Add(std::move(dict));
    }
    // A null slot is copied as null.
    source->Add(nullptr);  // an empty slot stays empty
    auto* firstStream = As<TqxPDFStreamObject>(As<TqxPDFDictObject>(source->GetItem(0))->GetValue("/S"));
    // Moves the read position of the source stream, to show that the copy still starts from byte
    // 0.
    firstStream->Data->SetPosition(3);  // the copy starts from the first byte whatever the position

    // A deep copy: every dictionary, stream dictionary, data stream and reference is a new object.
    std::unique_ptr<TqxPDFArrayObject> copy = CloneOf(*source);

    // Nothing is shared.
    for (int i = 0; i < 3; ++i) {
        auto* from = As<TqxPDFDictObject>(source->GetItem(i));
        auto* to = As<TqxPDFDictObject>(copy->GetItem(i));
        ASSERT_NE(to, nullptr);
        EXPECT_NE(to, from);
        EXPECT_EQ(KeysOf(*to), "/S/S/R");
        for (int k = 0; k < 2; ++k) {
            auto* a = As<TqxPDFStreamObject>(from->GetValueAt(k));
            auto* b = As<TqxPDFStreamObject>(to->GetValueAt(k));
            EXPECT_NE(a, b);
            EXPECT_NE(a->Dict.get(), b->Dict.get());
            EXPECT_NE(a->Data.get(), b->Data.get());
        }
    }
    EXPECT_EQ(copy->Count(), 4);
    EXPECT_EQ(copy->GetItem(3), nullptr);

    // Changing and then destroying the source leaves the copy whole.
    firstStream->Data->SetBytes("changed");
    As<TqxPDFDictObject>(source->GetItem(1))->SetValue("/S", Int(0));
    source.reset();

    for (int i = 0; i < 3; ++i) {
        auto* dict = As<TqxPDFDictObject>(copy->GetItem(i));
        auto* stream = As<TqxPDFStreamObject>(dict->GetValue("/S"));
        ASSERT_NE(stream, nullptr);
        // The bytes are as they were when cloned, the position is back at 0, and the duplicate
        // second "/S" is intact.
        EXPECT_EQ(stream->Data->Bytes(), "data" + std::to_string(i));
        EXPECT_EQ(stream->Data->Position(), 0);
        EXPECT_EQ(IntAt(stream->Dict->GetValue("/Length")), 5);
        EXPECT_EQ(As<TqxPDFStreamObject>(dict->GetValueAt(1))->Data->Bytes(), "second");
        auto* ref = As<TqxPDFIndirectReference>(dict->GetValue("/R"));
        ASSERT_NE(ref, nullptr);
        EXPECT_EQ(ref->DocumentID, 7);
        EXPECT_EQ(ref->ObjectNumber, 12);
        EXPECT_EQ(ref->GenerationNumber, 3);
    }
    // And the copy can be destroyed on its own.
    copy.reset();
}

TEST(PDFClone, ScalarsStreamsWithoutDataAndIndirectObjects) {
    auto hex = CloneOf(TqxPDFStringObject("<00FF>", true));
    EXPECT_EQ(hex->Value, "<00FF>");
    EXPECT_TRUE(hex->IsHex);
    EXPECT_EQ(CloneOf(TqxPDFRealObject(-2.5))->Value, -2.5);
    EXPECT_EQ(CloneOf(TqxPDFInt64Object(INT64_MAX))->Value, INT64_MAX);
    EXPECT_EQ(CloneOf(TqxPDFNameObject("/N"))->Value, "/N");
    EXPECT_FALSE(CloneOf(TqxPDFBooleanObject(false))->Value);

    // A stream made from a dictionary alone has no data, and its clone keeps Data null.
    TqxPDFStreamObject bare(DictOf({"/Length"}));
    auto bareCopy = CloneOf(bare);
    EXPECT_EQ(bareCopy->Data, nullptr);
    EXPECT_EQ(KeysOf(*bareCopy->Dict), "/Length");

    // With the extra boolean set to true, the object starts with UseCount 1, and IncUseCount
    // raises it to 2.
    TqxPDFIndirectObject obj(3, 14, 2, true, DictOf({"/K"}));
    EXPECT_EQ(obj.UseCount, 1);
    obj.IncUseCount();
    obj.NewObjectNumber = 9;
    auto objCopy = CloneOf(obj);
    EXPECT_EQ(objCopy->DocumentID, 3);
    EXPECT_EQ(objCopy->ObjectNumber, 14);
    EXPECT_EQ(objCopy->GenerationNumber, 2);
    EXPECT_EQ(objCopy->NewObjectNumber, 9);
    // The clone keeps the use count and the new object number, but gets its own copy of the value.
    EXPECT_EQ(objCopy->UseCount, 2);
    EXPECT_NE(objCopy->Value.get(), obj.Value.get());
    // With false, or with the four-argument constructor, the counters start at 0.
    EXPECT_EQ(TqxPDFIndirectObject(1, 1, 0, false, nullptr).UseCount, 0);
    EXPECT_EQ(TqxPDFIndirectObject(1, 1, 0, nullptr).NewObjectNumber, 0);
}

TEST(PDFClone, IndirectObjectValueCanBeDetachedAndSwapped) {
    TqxPDFIndirectObject obj(1, 5, 0, Name("/Old"));
    // Value is a public unique_ptr, so moving it out takes ownership away from the indirect
    // object, which is then given a new value.
    std::unique_ptr<TqxPDFObject> detached = std::move(obj.Value);
    obj.Value = Int(1);
    EXPECT_EQ(As<TqxPDFNameObject>(detached.get())->Value, "/Old");
    EXPECT_EQ(IntAt(obj.Value.get()), 1);
}

}  // namespace
}  // namespace qx
