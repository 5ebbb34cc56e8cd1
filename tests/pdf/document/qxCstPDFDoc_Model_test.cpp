/*
 * Tests how loading turns a file's catalog and page tree into the document model. The page tree is
 * flattened into PageList with inherited attributes copied onto each page, while tree nodes and
 * objects reached only through dropped keys are not loaded. Catalog entries go to typed accessors,
 * to OtherEntries, or into the named destination lookup. Broken trees and reference loops make
 * LoadFromFile throw, whereas entries of a wrong kind are passed over with a warning. Text,
 * PageDict and Stored let the tests inspect the result.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ModelFixture.h"
#include "qxCstPDFDoc.h"

namespace qx {
namespace {

// The text of a small value, enough to compare arrays, names and numbers.
std::string Text(const TqxPDFObject* object) {
    // Text covers only the kinds these tests compare; anything else prints as null or its type
    // name, so a mismatch still shows in the failure message.
    if (!object) return "<none>";
    if (const auto* name = As<TqxPDFNameObject>(object)) return name->Value;
    if (const auto* number = As<TqxPDFIntegerObject>(object)) return number->AsText();
    if (const auto* string = As<TqxPDFStringObject>(object)) return string->Value;
    // Generation is left out: 3 0 R prints as 3 R.
    if (const auto* reference = As<TqxPDFIndirectReference>(object)) return std::to_string(reference->ObjectNumber) + " R";
    if (const auto* array = As<TqxPDFArrayObject>(object)) {
        std::string text = "[";
        for (int i = 0; i < array->Count(); ++i) text += (i ? " " : "") + Text(array->GetItem(i));
        return text + "]";
    }
    if (object->IsNull()) return "null";
    return object->GetObjectTypeName();
}

TqxPDFDictObject& PageDict(TqxCustomPDFDocument& doc, int index) {
    // at() throws past the last page; the page value is assumed to be a dictionary, with no null
    // check.
    return *As<TqxPDFDictObject>(doc.PageList.at(index)->Value.get());
}

TqxPDFIndirectObject* Stored(TqxCustomPDFDocument& doc, int number) {
    // Only generation 0 is looked up; null means the object was never loaded.
    const int index = doc.ObjectStore->IndexOf(doc.DocumentID(), number, 0);
    return index < 0 ? nullptr : doc.ObjectStore->GetObject(index);
}

TEST(PageTree, FlattensThreeLevelsWithInheritedAttributes) {
    test::TPdfFixture pdf;
    // Root 2 has kids 3 (a node with pages 5 and 6 and /Rotate 90) and page 4; flattening is
    // depth-first, giving 5, 6, then 4.
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /PageMode /UseOutlines >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 /MediaBox [0 0 612 792] >>")
        .Object(3, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 /Rotate 90 >>")
        .Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /B [8 0 R] /Contents 7 0 R >>")
        .Object(5, "<< /Type /Page /Parent 3 0 R /Contents 7 0 R >>")
        .Object(6, "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 200 200] >>")
        .Stream(7, "", "0 0 m 10 10 l S")
        .Object(8, "<< /Type /Bead >>");
    TqxCustomPDFDocument doc;
    std::vector<int> progress;
    doc.OnIOProgress = [&](TqxCustomPDFDocument&, int percentage) { progress.push_back(percentage); };
    ASSERT_TRUE(doc.LoadFromFile(pdf.WriteTo("pagetree.pdf")));

    ASSERT_EQ(doc.PageCount(), 3);
    EXPECT_EQ(doc.PageList[0]->ObjectNumber, 5);
    EXPECT_EQ(doc.PageList[1]->ObjectNumber, 6);
    EXPECT_EQ(doc.PageList[2]->ObjectNumber, 4);
    // Page 5 inherits /MediaBox from 2 and /Rotate from 3; page 6 keeps its own /MediaBox but
    // inherits /Rotate; page 4 is under 2 only, which has no /Rotate.
    EXPECT_EQ(Text(PageDict(doc, 0).GetValue("/MediaBox")), "[0 0 612 792]");
    EXPECT_EQ(Text(PageDict(doc, 0).GetValue("/Rotate")), "90");
    EXPECT_EQ(Text(PageDict(doc, 1).GetValue("/MediaBox")), "[0 0 200 200]");
    EXPECT_EQ(Text(PageDict(doc, 1).GetValue("/Rotate")), "90");
    EXPECT_EQ(Text(PageDict(doc, 2).GetValue("/MediaBox")), "[0 0 100 100]");
    EXPECT_EQ(PageDict(doc, 2).GetValue("/Rotate"), nullptr);
    for (int i = 0; i < 3; ++i) {
        // /Parent and /B are removed from every flattened page, which is why object 8 is never
        // loaded.
        EXPECT_EQ(PageDict(doc, i).GetValue("/Parent"), nullptr);
        EXPECT_EQ(PageDict(doc, i).GetValue("/B"), nullptr);
        EXPECT_GT(doc.PageList[i]->UseCount, 0);
    }
    ASSERT_NE(Stored(doc, 7), nullptr);
    EXPECT_GT(Stored(doc, 7)->UseCount, 0);
    EXPECT_EQ(Stored(doc, 8), nullptr);  // reachable only through /B
    EXPECT_EQ(Stored(doc, 2), nullptr);  // page-tree nodes are not kept
    EXPECT_EQ(doc.PageMode(), TqxPageMode::pmUseOutlines);
    EXPECT_EQ(doc.PageLayout(), TqxPageLayout::plNone);
    // Every percentage reported during the load, in the order reported; the sequence goes up and
    // down and is checked exactly.
    EXPECT_EQ(progress, (std::vector<int>{10, 75, 30, 90, 60, 100}));
    // The reading state is reset once LoadFromFile returns.
    EXPECT_FALSE(doc.Loader().IsReading());
}

struct BrokenTreeCase {
    const char* name;
    const char* root;  // object 2
    const char* kid;   // object 3
};

class BrokenPageTree : public ::testing::TestWithParam<BrokenTreeCase> {};

// Each case gives the tree root as object 2 and one other object, 3, and expects LoadFromFile to
// throw rather than return false.
TEST_P(BrokenPageTree, FailsTheLoadCleanly) {
    test::TPdfFixture pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>").Object(2, GetParam().root).Object(3, GetParam().kid);
    TqxCustomPDFDocument doc;
    EXPECT_THROW(doc.LoadFromFile(pdf.WriteTo(std::string("broken-") + GetParam().name + ".pdf")), Exception);
}

// Cases: a two-node cycle, a node listing itself, a node listed twice, a root without /Type whose
// kid is null, a kid typed as a catalog, and /Type as a string instead of a name.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenPageTree,
    ::testing::Values(
        BrokenTreeCase{"KidsCycle", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >>"},
        BrokenTreeCase{"SelfKid", "<< /Type /Pages /Kids [2 0 R] /Count 1 >>", "null"},
        BrokenTreeCase{"NodeReachedTwice", "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>",
                       "<< /Type /Pages /Kids [] /Count 0 >>"},
        BrokenTreeCase{"NoTypeAndAMissingKid", "<< /Kids [3 0 R] >>", "null"},
        BrokenTreeCase{"UnknownType", "<< /Type /Pages /Kids [3 0 R] >>", "<< /Type /Catalog >>"},
        BrokenTreeCase{"TypeNotName", "<< /Type (Pages) /Kids [] >>", "null"}),
    [](const auto& info) { return std::string(info.param.name); });

// Too deep to walk: the pages are taken as found in the file instead.
TEST(PageTree, TreeDeeperThanTheLimitIsRebuiltFromItsPages) {
    test::TPdfFixture pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // 300 nested /Pages nodes (objects 2 to 301) above one page, object 302, exceed the depth
    // limit; loading then collects the pages it finds and puts its warning last.
    constexpr int kLevels = 300;
    for (int n = 2; n < 2 + kLevels; ++n)
        pdf.Object(n, "<< /Type /Pages /Kids [" + std::to_string(n + 1) + " 0 R] /Count 1 >>");
    pdf.Object(2 + kLevels, "<< /Type /Page >>");
    TqxCustomPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(pdf.WriteTo("deep.pdf")));
    EXPECT_EQ(doc.PageCount(), 1);
    ASSERT_FALSE(doc.Warnings().empty());
    EXPECT_NE(doc.Warnings().back().find("page tree rebuilt from the pages found"), std::string::npos)
        << doc.Warnings().back();
}

TEST(PageTree, EmptyKidsGiveNoPages) {
    test::TPdfFixture pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /PageLayout /TwoPageLeft /PageMode /UseOC >>")
        .Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    TqxCustomPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(pdf.WriteTo("empty.pdf")));
    // Empty /Kids is not an error: the load succeeds with no pages.
    EXPECT_EQ(doc.PageCount(), 0);
    // Names the enumerations have no value for read as none.
    EXPECT_EQ(doc.PageMode(), TqxPageMode::pmNone);
    EXPECT_EQ(doc.PageLayout(), TqxPageLayout::plNone);
}

// The writer names the values with the same table; unknown names never reach it.
TEST(Catalog, PageModeAndLayoutNamesMapBothWays) {
    // Every name with an enumeration value maps back to the same name.
    for (const char* name : {"/UseNone", "/UseOutlines", "/UseThumbs", "/FullScreen", "/UseAttachments"})
        EXPECT_EQ(TqxCustomPDFDocument::NameOfPageMode(TqxCustomPDFDocument::PageModeOfName(name)), name);
    for (const char* name : {"/None", "/SinglePage", "/OneColumn", "/TwoColumnLeft", "/TwoColumnRight"})
        EXPECT_EQ(TqxCustomPDFDocument::NameOfPageLayout(TqxCustomPDFDocument::PageLayoutOfName(name)), name);
    // Names without a value, and names in another case, map to none: lookup is case-sensitive.
    EXPECT_EQ(TqxCustomPDFDocument::PageModeOfName("/UseOC"), TqxPageMode::pmNone);
    EXPECT_EQ(TqxCustomPDFDocument::PageModeOfName("/useoutlines"), TqxPageMode::pmNone);
    EXPECT_EQ(TqxCustomPDFDocument::PageLayoutOfName("/TwoPageLeft"), TqxPageLayout::plNone);
}

TEST(Catalog, PagesOrMetadataOfAWrongKindFail) {
    // A direct /Pages dictionary and a direct /Metadata dictionary each make the load throw.
    for (const char* catalog : {"<< /Type /Catalog /Pages << /Type /Pages /Kids [] >> >>",
                                "<< /Type /Catalog /Pages 2 0 R /Metadata << /Type /Metadata >> >>"}) {
        test::TPdfFixture pdf;
        pdf.Object(1, catalog).Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
        TqxCustomPDFDocument doc;
        EXPECT_THROW(doc.LoadFromFile(pdf.WriteTo("wrongkind.pdf")), Exception) << catalog;
    }
}

// Entries of another kind than expected are not interpreted, as other
// readers do; what they refer to is still read and kept.
TEST(Catalog, EntriesOfAWrongKindArePassedOver) {
    test::TPdfFixture pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /PageMode (UseOutlines) /Dests 5 /Names [1] "
                  "/AcroForm << /Fields [3 0 R] >> >>")
        .Object(2, "<< /Type /Pages /Kids [] /Count 0 >>")
        .Object(3, "<< /T /name /FT (Tx) /Kids 4 0 R >>")
        .Object(4, "<< /T (kid) /Rect [0 0 10 10] /V (VALUE) >>");
    TqxCustomPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(pdf.WriteTo("wrongkinds.pdf")));
    EXPECT_EQ(doc.PageMode(), TqxPageMode::pmNone);
    // One warning per wrong-kind entry: /PageMode as a string, /Dests as an integer, field 3's /T
    // as a name and /FT as a string, its /Kids as a dictionary, and /Names as an array. Each is
    // searched for by itself, so their order does not matter.
    const std::vector<std::string> expected = {
        "String Object where a name was expected; passed over",
        "Integer Object where a dictionary (/Dests) was expected; passed over",
        "Name Object where a string was expected; passed over",
        "String Object where a name was expected; passed over",
        "Dictionary Object where an array was expected; passed over",
        "Array Object where a dictionary (/Names) was expected; passed over",
    };
    for (const std::string& warning : expected)
        EXPECT_NE(std::find(doc.Warnings().begin(), doc.Warnings().end(), warning), doc.Warnings().end()) << warning;
    const TqxPDFIndirectReference kid(doc.DocumentID(), 4, 0);
    EXPECT_TRUE(doc.ObjectStore->Find(&kid)) << "the kid given as a dictionary is kept";
}

TEST(Catalog, ReferenceLoopFailsCleanly) {
    test::TPdfFixture pdf;
    // /ViewerPreferences resolves 4 to 5 and back to 4; the load throws the corruption error
    // instead of following the loop.
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /ViewerPreferences 4 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [] /Count 0 >>")
        .Object(4, "5 0 R")
        .Object(5, "4 0 R");
    TqxCustomPDFDocument doc;
    EXPECT_THROW(doc.LoadFromFile(pdf.WriteTo("refloop.pdf")), qxCstPDFDoc::EPDFFileCorruptedError);
}

TEST(Catalog, KeepsEveryOtherEntryInOrderButPermsAndVersion) {
    test::TPdfFixture pdf;
    pdf.Object(1, "<< /Type /Catalog /Lang (de) /Pages 2 0 R /Version /1.7 /PageLabels 4 0 R "
                  "/Perms << /DocMDP 5 0 R >> /ViewerPreferences << /FitWindow true >> /Metadata 6 0 R "
                  "/MarkInfo << /Marked true >> >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /MediaBox [0 0 10 10] >>")
        .Object(4, "<< /Nums [0 << /S /r >>] >>")
        .Object(5, "<< /Type /Sig >>")
        .Stream(6, "/Type /Metadata /Subtype /XML", "<x/>");
    TqxCustomPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(pdf.WriteTo("others.pdf")));
    // OtherEntries keeps, in file order, the entries without handling of their own: /Type, /Pages,
    // /Version, /Perms, /ViewerPreferences and /Metadata are left out, leaving /Lang, /PageLabels
    // and /MarkInfo.
    const TqxPDFDictObject& kept = *doc.Catalog->OtherEntries;
    ASSERT_EQ(kept.Count(), 3);
    EXPECT_EQ(kept.GetKey(0)->Value, "/Lang");
    EXPECT_EQ(kept.GetKey(1)->Value, "/PageLabels");
    EXPECT_EQ(kept.GetKey(2)->Value, "/MarkInfo");
    ASSERT_NE(Stored(doc, 4), nullptr);
    EXPECT_GT(Stored(doc, 4)->UseCount, 0);
    EXPECT_EQ(Stored(doc, 5), nullptr);  // reachable only through /Perms
    // /ViewerPreferences is read into its own accessor, and /Metadata stays a reference to 6, with
    // 6 loaded.
    EXPECT_TRUE(doc.ViewerPreferences().FitWindow());
    EXPECT_EQ(Text(doc.Catalog->Metadata.get()), "6 R");
    ASSERT_NE(Stored(doc, 6), nullptr);
    EXPECT_GT(Stored(doc, 6)->UseCount, 0);
}

// Names of the catalog's /Dests are known when the annotations are loaded,
// names of the /Names tree only afterwards (for the outlines).
TEST(NamedDestinations, ReplaceNamesInLinksAndOutlines) {
    test::TPdfFixture pdf;
    // /Dests (8) holds an array, a dictionary with /D and a reference to an array; the /Names tree
    // (9, leaf 15) holds an array, a reference to a dictionary with /D, and null.
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Dests 8 0 R /Names << /Dests 9 0 R >> /Outlines 20 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /MediaBox [0 0 10 10] /Annots [10 0 R 12 0 R 13 0 R] >>")
        .Object(8, "<< /Chap1 [3 0 R /Fit] /Chap2 << /D [3 0 R /XYZ 0 0 0] >> /Chap3 14 0 R >>")
        .Object(9, "<< /Kids [15 0 R] >>")
        .Object(15, "<< /Names [(Sec1) [3 0 R /FitH 100] (Sec2) 11 0 R (Sec3) null] /Limits [(Sec1) (Sec3)] >>")
        .Object(10, "<< /Type /Annot /Subtype /Link /Dest /Chap1 >>")
        .Object(11, "<< /D [3 0 R /FitV 5] >>")
        .Object(12, "<< /Type /Annot /Subtype /Link /A << /S /GoTo /D (Sec1) >> >>")
        .Object(13, "<< /Type /Annot /Subtype /Link /Dest (Nowhere) >>")
        .Object(14, "[3 0 R /FitB]")
        .Object(20, "<< /Type /Outlines /First 21 0 R /Last 21 0 R /Count 1 >>")
        .Object(21, "<< /Title (One) /Parent 20 0 R /Dest (Sec2) >>");
    TqxCustomPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(pdf.WriteTo("dests.pdf")));

    // Lookups follow references and unwrap /D, so every found name yields its array: Chap2 gives
    // its /D array and Chap3 the array in 14.
    EXPECT_EQ(Text(doc.FindNamedDestination("Chap1").get()), "[3 R /Fit]");
    EXPECT_EQ(Text(doc.FindNamedDestination("Chap2").get()), "[3 R /XYZ 0 0 0]");
    EXPECT_EQ(Text(doc.FindNamedDestination("Chap3").get()), "[3 R /FitB]");
    EXPECT_EQ(Text(doc.FindNamedDestination("Sec2").get()), "[3 R /FitV 5]");
    EXPECT_EQ(Text(doc.FindNamedDestination("Sec3").get()), "null");
    // Sec1 exists but lookup is case-sensitive.
    EXPECT_EQ(doc.FindNamedDestination("sec1"), nullptr);

    auto annotation = [&](int number) { return As<TqxPDFDictObject>(Stored(doc, number)->Value.get()); };
    // Annotation 10 names a /Dests entry and gets its array; 12 names a /Names-tree entry, not yet
    // known when annotations load, and stays a string; 13 names nothing and stays.
    EXPECT_EQ(Text(annotation(10)->GetValue("/Dest")), "[3 R /Fit]");
    EXPECT_EQ(Text(As<TqxPDFDictObject>(annotation(12)->GetValue("/A"))->GetValue("/D")), "(Sec1)");
    EXPECT_EQ(Text(annotation(13)->GetValue("/Dest")), "(Nowhere)");

    ASSERT_NE(doc.OutlineRoot, nullptr);
    ASSERT_NE(doc.OutlineRoot->FirstChild, nullptr);
    const auto* item = As<TqxPDFDictObject>(doc.OutlineRoot->FirstChild->Value.get());
    // Outlines are read after the /Names tree, so (Sec2) becomes the array from object 11.
    EXPECT_EQ(Text(item->GetValue("/Dest")), "[3 R /FitV 5]");

    // /Dests is carried over with what it reaches; the name tree is written through /Names.
    EXPECT_EQ(doc.Catalog->OtherEntries->IndexOf("/Dests"), 0);
    ASSERT_NE(Stored(doc, 8), nullptr);
    EXPECT_GT(Stored(doc, 8)->UseCount, 0);
    ASSERT_NE(Stored(doc, 15), nullptr);
    EXPECT_GT(Stored(doc, 15)->UseCount, 0);
}

}  // namespace
}  // namespace qx
