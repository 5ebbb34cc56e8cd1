// Object loading: stream data with its /Length fallbacks, the reference walk
// with use counts, warnings, cycles and chains too long for any call stack.
#include <gtest/gtest.h>

#include <functional>

#include "ParsedBytes.h"
#include "pdf/support/PdfFileBuilder.h"
#include "qxCstPDFDocErrors.h"

using namespace qx;
using qx::test::PdfFileBuilder;

namespace {

struct Parsed : test::ParsedBytes {
    using ParsedBytes::ParsedBytes;
    TqxPDFIndirectObject* Stored(int n) {
        int index = model.ObjectStore->IndexOf(kDocumentID, n, 0);
        return index < 0 ? nullptr : model.ObjectStore->GetObject(index);
    }
    int StoredCount(int n) {
        int count = 0;
        for (int i = 0; i < model.ObjectStore->Count(); ++i) count += model.ObjectStore->GetObject(i)->ObjectNumber == n;
        return count;
    }
    // Walks a reference to object n as the model reading does.
    void Load(int n) {
        TqxPDFIndirectReference ref(kDocumentID, n, 0);
        loader.LoadReferencedObjects(&ref);
    }
};

std::string WithTable(PdfFileBuilder& pdf) {
    pdf.Table("<< /Size 100 /Root 1 0 R >>");
    return pdf.Bytes();
}

std::string DataOf(TqxPDFIndirectObject* object) {
    auto* stream = As<TqxPDFStreamObject>(object->Value.get());
    if (!stream) return "(not a stream)";
    return stream->Data ? std::string(stream->Data->Bytes()) : "(no data)";
}

}  // namespace

TEST(StreamData, LengthFallbacks) {
    struct Case {
        std::string dict;
        std::string expected;
        const char* warning;  // a part of the one warning expected, or nullptr for none
    };
    // The data "12345" is followed by CR LF before endstream in every fixture;
    // data found by its keyword keeps that line end.
    std::vector<Case> cases = {
        {"/Length 5", "12345", nullptr},
        {"/Length 2 0 R", "12345", nullptr},           // indirect, loaded by the dictionary walk
        {"/Length /Five /Length1 5", "12345", nullptr},  // not an integer: /Length1 helps
        {"/Length 3 0 R /Length1 5", "12345", nullptr},  // names nothing loadable
        {"/Length /Five", "12345\r\n", "stream in object 4: no usable /Length; the data runs to endstream"},
        {"/Length 3 0 R", "12345\r\n", "no usable /Length"},
        {"", "12345\r\n", "no usable /Length"},
        {"/Length 0", "12345\r\n", "stream in object 4: /Length 0 is wrong; the data runs to endstream"},
        {"/Length 4", "12345\r\n", "/Length 4 is wrong"},
    };
    for (const Case& c : cases) {
        PdfFileBuilder pdf;
        pdf.Object(1, "<< /Type /Catalog /S 4 0 R >>");
        pdf.Object(2, "5");
        pdf.RawObject(4, "4 0 obj\n<< " + c.dict + " >>\nstream\r\n12345\r\nendstream\nendobj\n");
        Parsed parsed(WithTable(pdf));
        parsed.Load(4);
        ASSERT_TRUE(parsed.Stored(4)) << c.dict;
        EXPECT_EQ(DataOf(parsed.Stored(4)), c.expected) << c.dict;
        if (!c.warning) {
            EXPECT_TRUE(parsed.warnings.empty()) << c.dict;
            continue;
        }
        ASSERT_EQ(parsed.warnings.size(), 1u) << c.dict;
        EXPECT_NE(parsed.warnings[0].find(c.warning), std::string::npos) << parsed.warnings[0];
    }
}

TEST(StreamData, DataThatCannotBeFoundIsLeftOutWithAWarning) {
    PdfFileBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /S 4 0 R >>");
    pdf.RawObject(4, "4 0 obj\n<< /Length 5 >>\nstream\r\n12345");
    Parsed parsed(WithTable(pdf));
    parsed.Load(4);
    ASSERT_TRUE(parsed.Stored(4));
    EXPECT_EQ(DataOf(parsed.Stored(4)), "(no data)");
    ASSERT_EQ(parsed.warnings.size(), 1u);
    EXPECT_EQ(parsed.warnings[0], "stream in object 4: Expected PDF endstream; the stream is left without data");
}

TEST(ReferenceWalk, LoadsEachObjectOnceAndCountsEveryVisit) {
    PdfFileBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog >>");
    pdf.Object(3, "<< /Type /Page /Annots [4 0 R] /Res 5 0 R >>");
    pdf.Object(4, "<< /Subtype /Link /P 3 0 R /Missing 40 0 R >>");  // back to the page; 40 exists nowhere
    pdf.Object(5, "<< /Font 6 0 R /Again 6 0 R >>");
    pdf.Object(6, "(font)");
    Parsed parsed(WithTable(pdf));
    parsed.Load(3);
    EXPECT_EQ(parsed.StoredCount(3), 1);
    EXPECT_EQ(parsed.Stored(3)->UseCount, 2);  // the walk and the annotation's /P
    EXPECT_EQ(parsed.Stored(4)->UseCount, 1);
    EXPECT_EQ(parsed.Stored(6)->UseCount, 2);
    EXPECT_FALSE(parsed.Stored(40));
    EXPECT_TRUE(parsed.warnings.empty());
}

TEST(ReferenceWalk, Warnings) {
    PdfFileBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog >>");
    pdf.Object(3, "<< /Bad 0 0 R /Worse -2 0 R /List [1 0 R] >>");
    Parsed parsed(WithTable(pdf));
    parsed.Load(3);
    EXPECT_EQ(parsed.warnings,
              (std::vector<std::string>{"Invalid Object number in PDF (0)", "Invalid Object number in PDF (-2)"}));

    // A stream is never a direct array item in a file; the walk meets one in objects built in memory.
    auto array = std::make_unique<TqxPDFArrayObject>();
    array->Add(std::make_unique<TqxPDFStreamObject>(std::make_unique<TqxPDFDictObject>()));
    parsed.warnings.clear();
    parsed.loader.LoadReferencedObjects(array.get());
    EXPECT_EQ(parsed.warnings, std::vector<std::string>{"Stream Object found inside Array!"});
}

TEST(ReferenceWalk, SelfReferencesEnd) {
    PdfFileBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog >>");
    pdf.Object(3, "<< /Length 2 /Self 3 0 R >>\nstream\nab\nendstream");
    Parsed parsed(WithTable(pdf));
    parsed.Load(3);
    EXPECT_EQ(parsed.StoredCount(3), 1);
    EXPECT_EQ(parsed.Stored(3)->UseCount, 2);
    EXPECT_EQ(DataOf(parsed.Stored(3)), "ab");
}

// An entry that leads to a header of another number means the table is
// wrong: the strict read says so (and the load then rebuilds the table).
TEST(ReferenceWalk, AHeaderOfAnotherNumberIsAWrongTable) {
    PdfFileBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog >>");
    pdf.RawObject(5, "7 0 obj\n<< /Back 5 0 R >>\nendobj\n");
    Parsed parsed(WithTable(pdf));
    try {
        parsed.Load(5);
        FAIL() << "no exception";
    } catch (const qxCstPDFDoc::ECrossReferenceError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Object 5 is not at its offset", 0), 0u) << e.what();
    }
    EXPECT_EQ(parsed.StoredCount(7), 0);
}

// Chains far deeper than a recursive walk could follow on an 8 MiB stack.
TEST(ReferenceWalk, LongChainsAreWalkedWithoutRecursion) {
    constexpr int kLength = 200000;
    for (bool direct : {false, true}) {
        PdfFileBuilder pdf;
        pdf.Object(1, "<< /Type /Catalog >>");
        for (int n = 2; n < kLength; ++n) {
            std::string next = std::to_string(n + 1) + " 0 R";
            pdf.Object(n, direct ? next : "[" + next + "]");
        }
        pdf.Object(kLength, "(end)");
        Parsed parsed(WithTable(pdf));
        parsed.Load(2);
        EXPECT_EQ(parsed.model.ObjectStore->Count(), kLength - 1) << direct;
        ASSERT_TRUE(parsed.Stored(kLength));
        EXPECT_EQ(parsed.Stored(kLength)->UseCount, 1);
    }
}

TEST(LoadObjectCopy, FollowsReferencesToReferencesAndStopsAtLoops) {
    PdfFileBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog >>");
    pdf.Object(2, "3 0 R");
    pdf.Object(3, "[1 2]");
    pdf.Object(4, "5 0 R");
    pdf.Object(5, "4 0 R");
    Parsed parsed(WithTable(pdf));
    TqxPDFIndirectReference two(Parsed::kDocumentID, 2, 0);
    std::unique_ptr<TqxPDFObject> copy = parsed.loader.LoadObjectCopy(&two);
    auto* array = As<TqxPDFArrayObject>(copy.get());
    ASSERT_TRUE(array);
    EXPECT_EQ(array->Count(), 2);
    EXPECT_EQ(parsed.model.ObjectStore->Count(), 0);  // read once, not stored

    TqxPDFIndirectReference four(Parsed::kDocumentID, 4, 0);
    EXPECT_THROW(parsed.loader.LoadObjectCopy(&four), qxCstPDFDoc::EPDFException);
    TqxPDFIndirectReference absent(Parsed::kDocumentID, 60, 0);
    EXPECT_EQ(parsed.loader.LoadObjectCopy(&absent), nullptr);
}

// References to references: every way of following them, in the loader and
// in the store, stops at the same length of chain.
TEST(References, EveryResolverFollowsChainsToTheSameLimit) {
    constexpr int kLimit = TqxPDFObjectStore::kMaxReferenceChain;
    for (int length : {kLimit, kLimit + 1}) {
        SCOPED_TRACE(length);
        // The reference to object 2 is the first of the chain; objects 2 to
        // length hold the others, and object length + 1 the value.
        PdfFileBuilder pdf;
        pdf.Object(1, "<< /Type /Catalog >>");
        for (int n = 2; n <= length; ++n) pdf.Object(n, std::to_string(n + 1) + " 0 R");
        pdf.Object(length + 1, "(end)");
        pdf.Table("<< /Size " + std::to_string(length + 2) + " /Root 1 0 R >>");
        Parsed parsed(pdf.Bytes());
        TqxPDFIndirectReference start(Parsed::kDocumentID, 2, 0);
        std::unique_ptr<TqxPDFIndirectObject> owner;
        const std::vector<std::function<const TqxPDFObject*()>> resolvers = {
            [&] { return parsed.loader.FollowReferences(&start, false, owner); },
            [&] { owner = std::make_unique<TqxPDFIndirectObject>(0, 0, 0, parsed.loader.LoadObjectCopy(&start));
                  return owner->Value.get(); },
            [&] { owner = std::make_unique<TqxPDFIndirectObject>(0, 0, 0, parsed.loader.ResolveObjectCopy(&start));
                  return owner->Value.get(); },
            [&] { parsed.loader.LoadReferencedObjects(&start);
                  return parsed.model.ObjectStore->Resolve(&start); },
        };
        for (size_t i = 0; i < resolvers.size(); ++i) {
            SCOPED_TRACE(i);
            if (length == kLimit) {
                const auto* value = As<TqxPDFStringObject>(resolvers[i]());
                ASSERT_TRUE(value);
                EXPECT_EQ(value->GetContent(), "end");
                continue;
            }
            try {
                resolvers[i]();
                ADD_FAILURE() << "followed";
            } catch (const Exception& e) {
                EXPECT_STREQ(e.what(), FormatMessage("Reference chain too long or circular (object %d)",
                                                     kLimit + 2).c_str());
            }
        }
    }
}

TEST(ResolveObjectCopy, ReferenceLoopsFailCleanly) {
    PdfFileBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog >>");
    pdf.Object(2, "<< /Next 3 0 R >>");
    pdf.Object(3, "<< /Next 2 0 R >>");
    Parsed parsed(WithTable(pdf));
    TqxPDFIndirectReference two(Parsed::kDocumentID, 2, 0);
    EXPECT_THROW(parsed.loader.ResolveObjectCopy(&two), qxCstPDFDoc::EPDFException);
}

// Every level lists the next one twice: 2^30 paths, each resolved anew by a
// copy, are refused instead of copied.
TEST(ResolveObjectCopy, SharedObjectsOnEveryLevelFailCleanly) {
    PdfFileBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog >>");
    for (int n = 2; n < 32; ++n)
        pdf.Object(n, "[" + std::to_string(n + 1) + " 0 R " + std::to_string(n + 1) + " 0 R]");
    pdf.Object(32, "(end)");
    Parsed parsed(WithTable(pdf));
    TqxPDFIndirectReference two(Parsed::kDocumentID, 2, 0);
    EXPECT_THROW(parsed.loader.ResolveObjectCopy(&two), qxCstPDFDoc::EPDFException);
}

TEST(ReadIndirectObject, NeedsAnIndirectObjectAtTheOffset) {
    PdfFileBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog >>");
    int64_t at = pdf.RawObject(2, "<< /Not /AnObject >>\n");
    Parsed parsed(WithTable(pdf));
    EXPECT_THROW(parsed.loader.ReadIndirectObjectAt(at), ETypeError);
    EXPECT_EQ(parsed.loader.ReadIndirectObjectAt(0), nullptr);
}
