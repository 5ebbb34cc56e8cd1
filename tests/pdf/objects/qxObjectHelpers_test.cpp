/*
 * Checks the object helpers. MakeObjectKey joins the decimal digits of the document, object and
 * generation numbers into one key, and DigitCount gives the length of those digit runs.
 * GetNumberValue and ReadRectangle turn numeric PDF objects into doubles and throw
 * EUnexpectedObjectError for anything else. CreateReference builds a reference from an indirect
 * object's numbers and leaves the object itself unchanged.
 */
#include <gtest/gtest.h>

#include "qxObjectHelpers.h"

namespace qx {
namespace {

// Each key is the three numbers written one after another, e.g. 101, 5, 65535 gives "101" "5"
// "65535" = 101565535; so 101/12/3 and 101/1/23 both give 101123.
TEST(ObjectKeys, MakeObjectKeyAndDigitCount) {
    const struct {
        int32_t document, object, generation, key;
    } cases[] = {
        {101, 0, 0, 10100},  {101, 5, 0, 10150},   {101, 5, 65535, 101565535},
        {101, 10, 0, 101100}, {101, 12, 3, 101123}, {101, 1, 23, 101123},
        // Keys past 32 bits keep their low 32 bits: "1000" "1000000" "0" is 100010000000.
        {1000, 1000000, 0, static_cast<int32_t>(100010000000LL % 4294967296LL)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeObjectKey(c.document, c.object, c.generation), c.key) << c.document << " " << c.object;

    const struct {
        int64_t n;
        int digits;
    } counts[] = {{0, 1}, {9, 1}, {10, 2}, {65535, 5}, {-123, 3}, {INT64_MIN, 19}, {INT64_MAX, 19}};
    for (const auto& c : counts) EXPECT_EQ(DigitCount(c.n), c.digits) << c.n;
}

TEST(ObjectHelpers, GetNumberValueAndReadRectangle) {
    EXPECT_EQ(GetNumberValue(std::make_unique<TqxPDFIntegerObject>(7).get()), 7.0);
    EXPECT_EQ(GetNumberValue(std::make_unique<TqxPDFRealObject>(-1.25).get()), -1.25);
    // A name, an Int64 object and a null pointer must each throw, so only Integer and Real objects
    // count as numbers here.
    for (auto&& obj : {std::unique_ptr<TqxPDFObject>(std::make_unique<TqxPDFNameObject>("/A")),
                       std::unique_ptr<TqxPDFObject>(std::make_unique<TqxPDFInt64Object>(7)),
                       std::unique_ptr<TqxPDFObject>()}) {
        try {
            GetNumberValue(obj.get());
            ADD_FAILURE();
        } catch (const qxPDFUtils::EUnexpectedObjectError& e) {
            EXPECT_STREQ(e.what(), "Unexpected PDF object encountered");
        }
    }

    // The box mixes integer and real items to show that both are read as doubles.
    TqxPDFArrayObject box;
    box.AddInteger(0);
    box.Add(std::make_unique<TqxPDFRealObject>(-10.5));
    box.AddInteger(612);
    EXPECT_THROW(ReadRectangle(&box), qxPDFUtils::EUnexpectedObjectError);  // only three items
    box.Add(std::make_unique<TqxPDFRealObject>(792.25));
    box.AddInteger(1);  // items after the fourth are ignored
    // Only the first four items are read; the fifth item, 1, is ignored.
    EXPECT_EQ(ReadRectangle(&box), (std::array<double, 4>{0, -10.5, 612, 792.25}));
    box.PutItem(2, std::make_unique<TqxPDFNameObject>("/X"));
    EXPECT_THROW(ReadRectangle(&box), qxPDFUtils::EUnexpectedObjectError);
    EXPECT_THROW(ReadRectangle(nullptr), qxPDFUtils::EUnexpectedObjectError);
}

// The reference gets the same three numbers, and the object's UseCount stays 0, so making a
// reference does not count as a use.
TEST(ObjectHelpers, CreateReferenceCopiesTheNumbersOnly) {
    TqxPDFIndirectObject obj(4, 17, 2, std::make_unique<TqxPDFNullObject>());
    auto ref = CreateReference(obj);
    EXPECT_EQ(ref->DocumentID, 4);
    EXPECT_EQ(ref->ObjectNumber, 17);
    EXPECT_EQ(ref->GenerationNumber, 2);
    EXPECT_TRUE(ref->IsIndirectReference());
    EXPECT_EQ(obj.UseCount, 0);
}

// The two unexpected-object errors are different types: a handler for one
// must not catch the other.

}  // namespace
}  // namespace qx
