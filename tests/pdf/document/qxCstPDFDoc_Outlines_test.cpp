/*
 * Tests how outlines are read into a linked TqxPDFOutline tree and how BuildOutlines writes that
 * tree into a fresh object store. Reading removes the link keys from each item's dictionary, marks
 * an item closed from a negative /Count and resolves named destinations. Building writes new link
 * entries, drops items whose page is not written and numbers items that have none. TwoPageDocument
 * supplies the file; Shape, StoreOrder and Built read the store that a build filled.
 */
#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "qxCstPDFDoc.h"

namespace qx {
namespace {

// Assumes the object holds a dictionary; there is no null check.
const TqxPDFDictObject& Dict(const TqxPDFIndirectObject* object) { return *As<TqxPDFDictObject>(object->Value.get()); }

// The keys of a built item and the values of its links, such as
// "/Title /Parent=20 /Next=22".
std::string Shape(const TqxPDFDictObject& dict) {
    std::string shape;
    for (int i = 0; i < dict.Count(); ++i) {
        shape += (i ? " " : "") + dict.GetKey(i)->Value;
        // Only references and integers get a value, so links show their target number and /Count
        // its number, while other entries show just their key.
        if (const auto* reference = As<TqxPDFIndirectReference>(dict.GetValueAt(i)))
            shape += "=" + std::to_string(reference->ObjectNumber);
        else if (const auto* number = As<TqxPDFIntegerObject>(dict.GetValueAt(i)))
            shape += "=" + number->AsText();
    }
    return shape;
}

std::vector<int> StoreOrder(const TqxPDFObjectStore& store) {
    std::vector<int> numbers;
    for (int i = 0; i < store.Count(); ++i) numbers.push_back(store.GetObject(i)->ObjectNumber);
    return numbers;
}

const TqxPDFIndirectObject* Built(const TqxPDFObjectStore& store, int number) {
    // Searches by object number only and returns the first match, or null.
    for (int i = 0; i < store.Count(); ++i)
        if (store.GetObject(i)->ObjectNumber == number) return store.GetObject(i);
    return nullptr;
}

test::TPdfFixture TwoPageDocument(const std::string& outlineObjects) {
    test::TPdfFixture pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 20 0 R /Names << /Dests << /Names [(Sec1) [4 0 R /FitH 100]] >> >> >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>")
        .Object(3, "<< /Type /Page /MediaBox [0 0 10 10] >>")
        .Object(4, "<< /Type /Page /MediaBox [0 0 10 10] >>")
        .Object(5, "<< /URI (http://example.org) >>");
    // outlineObjects: "number|body" lines
    std::size_t start = 0;
    // Each line splits at its first bar into number and body; the last line may lack a newline, so
    // find gives npos, substr takes the rest and start jumps to the end.
    while (start < outlineObjects.size()) {
        std::size_t end = outlineObjects.find('\n', start);
        std::string line = outlineObjects.substr(start, end - start);
        std::size_t bar = line.find('|');
        pdf.Object(std::stoi(line.substr(0, bar)), line.substr(bar + 1));
        start = end == std::string::npos ? outlineObjects.size() : end + 1;
    }
    return pdf;
}

// Root 20 has top items 21, 22 and 23; 22 has children 24 and 25 with /Count -2, so it is closed;
// 25 holds only links, and 22's (Sec1) names the destination on page 4.
const char* kThreeItems =
    "20|<< /Type /Outlines /First 21 0 R /Last 23 0 R /Count 3 >>\n"
    "21|<< /Title (One) /Parent 20 0 R /Next 22 0 R /Dest [3 0 R /Fit] >>\n"
    "22|<< /Title (Two) /Parent 20 0 R /Prev 21 0 R /Next 23 0 R /First 24 0 R /Last 25 0 R /Count -2 /Dest (Sec1) >>\n"
    "24|<< /Title (Two.A) /Parent 22 0 R /Next 25 0 R /Dest [3 0 R /Fit] /C [1 0 0] >>\n"
    "25|<< /Parent 22 0 R /Prev 24 0 R >>\n"
    "23|<< /Title (Three) /Parent 20 0 R /Prev 22 0 R /A << /S /URI /URI 5 0 R >> >>";

TEST(OutlineReading, BuildsTheTreeAndCleansItsLinks) {
    TqxCustomPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(TwoPageDocument(kThreeItems).WriteTo("outline-read.pdf")));
    ASSERT_NE(doc.OutlineRoot, nullptr);
    // Reading removes the links: the root keeps only /Type, and item 22 only /Title and /Dest.
    EXPECT_EQ(Shape(*As<TqxPDFDictObject>(doc.OutlineRoot->Value.get())), "/Type");
    TqxPDFOutline* one = doc.OutlineRoot->FirstChild.get();
    ASSERT_NE(one, nullptr);
    TqxPDFOutline* two = one->Next.get();
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->Prev, one);
    // Closed comes from the negative /Count of 22; 21 has no /Count.
    EXPECT_TRUE(two->Closed);
    EXPECT_FALSE(one->Closed);
    EXPECT_EQ(Shape(*As<TqxPDFDictObject>(two->Value.get())), "/Title /Dest");
    ASSERT_NE(two->FirstChild, nullptr);
    EXPECT_EQ(two->FirstChild->Parent, two);
    ASSERT_NE(two->FirstChild->Next, nullptr);
    EXPECT_EQ(two->FirstChild->Next->Value, nullptr);  // it held only links
    ASSERT_NE(two->Next, nullptr);
    EXPECT_EQ(two->Next->Next, nullptr);
    // The named destination of the /Names tree became the explicit array.
    const auto* dest = As<TqxPDFArrayObject>(As<TqxPDFDictObject>(two->Value.get())->GetValue("/Dest"));
    ASSERT_NE(dest, nullptr);
    EXPECT_EQ(As<TqxPDFIndirectReference>(dest->GetItem(0))->ObjectNumber, 4);
    // The action's URI object is loaded for the writer.
    const int uri = doc.ObjectStore->IndexOf(doc.DocumentID(), 5, 0);
    ASSERT_GE(uri, 0);
    EXPECT_GT(doc.ObjectStore->GetObject(uri)->UseCount, 0);
}

TEST(OutlineBuilding, RebuildsLinksCountsAndStoreOrder) {
    TqxCustomPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(TwoPageDocument(kThreeItems).WriteTo("outline-build.pdf")));
    TqxPDFObjectStore store;
    doc.BuildOutlines(store);

    // This is depth-first order (20, 21, 22, 24, 25, 23) reversed.
    EXPECT_EQ(StoreOrder(store), (std::vector<int>{23, 25, 24, 22, 21, 20}));
    // The item's own entries come first, then links in the order Parent, Prev, Next, First, Last,
    // Count. The root's /Count is 3 because 22 is closed and its two children are not added; 22
    // keeps -2.
    EXPECT_EQ(Shape(Dict(Built(store, 20))), "/First=21 /Last=23 /Count=3");
    EXPECT_EQ(Shape(Dict(Built(store, 21))), "/Dest /Title /Parent=20 /Next=22");
    EXPECT_EQ(Shape(Dict(Built(store, 22))), "/Dest /Title /Parent=20 /Prev=21 /Next=23 /First=24 /Last=25 /Count=-2");
    EXPECT_EQ(Shape(Dict(Built(store, 24))), "/Dest /Title /C /Parent=22 /Next=25");
    EXPECT_EQ(Shape(Dict(Built(store, 25))), "/Parent=22 /Prev=24");
    EXPECT_EQ(Shape(Dict(Built(store, 23))), "/Title /A /Parent=20 /Prev=22");
    // Each built object is used exactly once.
    for (int i = 0; i < store.Count(); ++i) EXPECT_EQ(store.GetObject(i)->UseCount, 1);
    const auto* root = As<TqxPDFIndirectReference>(doc.Catalog->Outlines.get());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->ObjectNumber, 20);

    // Every save builds afresh from the unchanged tree.
    const std::vector<int> firstOrder = StoreOrder(store);
    TqxPDFObjectStore again;
    doc.BuildOutlines(again);
    EXPECT_EQ(StoreOrder(again), firstOrder);
}

TEST(OutlineBuilding, DropsItemsWhosePageIsNotWritten) {
    TqxCustomPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(TwoPageDocument(
                                     "20|<< /Type /Outlines /First 21 0 R /Last 23 0 R /Count 3 >>\n"
                                     "21|<< /Title (One) /Next 22 0 R /Dest [4 0 R /Fit] >>\n"
                                     "22|<< /Title (Two) /Prev 21 0 R /Next 23 0 R /First 24 0 R /Dest [3 0 R /Fit] >>\n"
                                     "24|<< /Title (Two.A) /Dest [4 0 R /Fit] >>\n"
                                     "23|<< /Title (Three) /Prev 22 0 R /Dest [4 0 R /Fit] >>")
                                     .WriteTo("outline-drop.pdf")));
    // Items 21, 24 and 23 point at page 4 and are dropped; 22 points at page 3 and stays, but its
    // only child is gone, so it gets no /First, /Last or /Count and the root counts one item.
    doc.PageList.at(1)->UseCount = 0;  // page 4 is not written
    TqxPDFObjectStore store;
    doc.BuildOutlines(store);

    EXPECT_EQ(StoreOrder(store), (std::vector<int>{22, 20}));
    EXPECT_EQ(Shape(Dict(Built(store, 20))), "/First=22 /Last=22 /Count=1");
    // No link points at a dropped item: it would be written as null.
    EXPECT_EQ(Shape(Dict(Built(store, 22))), "/Dest /Title /Parent=20");
}

TEST(OutlineBuilding, WarnsAboutADestinationThatIsNoPageReference) {
    TqxCustomPDFDocument doc;
    // The destination starts with the integer 0, not a page reference; the build warns once and
    // still keeps the item.
    ASSERT_TRUE(doc.LoadFromFile(TwoPageDocument("20|<< /First 21 0 R >>\n21|<< /Title (P) /Dest [0 /Fit] >>")
                                     .WriteTo("outline-warn.pdf")));
    std::vector<std::string> warnings;
    doc.OnWarning = [&](TqxCustomPDFDocument&, const std::string& w) { warnings.push_back(w); };
    TqxPDFObjectStore store;
    doc.BuildOutlines(store);
    EXPECT_EQ(warnings, std::vector<std::string>{"Expected Page Indirect Reference in Outline Destination!"});
    EXPECT_EQ(Shape(Dict(Built(store, 20))), "/First=21 /Last=21 /Count=1");
}

TEST(OutlineBuilding, NumbersNewItems) {
    TqxCustomPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(TwoPageDocument("20|<< /First 21 0 R >>\n21|<< /Title (P) >>").WriteTo("outline-new.pdf")));
    // The item added below comes from memory, not the file; the build numbers it next after the
    // highest number in the document's store.
    const int32_t next = doc.ObjectStore->LastObjectNumber() + 1;
    auto title = std::make_unique<TqxPDFDictObject>();
    title->AddValue("/Title", std::make_unique<TqxPDFStringObject>("(New)"));
    auto added = std::make_unique<TqxPDFOutline>(0, 0, 0, std::move(title));
    // Parent and Prev are plain pointers, while Next owns the item, so the move hands it to the
    // tree.
    added->Parent = doc.OutlineRoot.get();
    added->Prev = doc.OutlineRoot->FirstChild.get();
    doc.OutlineRoot->FirstChild->Next = std::move(added);
    TqxPDFObjectStore store;
    doc.BuildOutlines(store);
    EXPECT_EQ(Shape(Dict(Built(store, 20))), "/First=21 /Last=" + std::to_string(next) + " /Count=2");
}

// Hostile chains: a cycle is cut with a warning, and a very long chain is
// read and built without deep recursion.
TEST(OutlineReading, CutsCyclesAndHandlesLongChains) {
    TqxCustomPDFDocument cyclic;
    std::vector<std::string> warnings;
    cyclic.OnWarning = [&](TqxCustomPDFDocument&, const std::string& w) { warnings.push_back(w); };
    // 21 and 22 point at each other through /Next, and 22 names itself as /First; each loop is cut
    // with its own warning, two in all.
    ASSERT_TRUE(cyclic.LoadFromFile(TwoPageDocument("20|<< /First 21 0 R >>\n21|<< /Title (A) /Next 22 0 R >>\n"
                                                    "22|<< /Title (B) /Next 21 0 R /First 22 0 R >>")
                                        .WriteTo("outline-cycle.pdf")));
    ASSERT_NE(cyclic.OutlineRoot->FirstChild->Next, nullptr);
    EXPECT_EQ(cyclic.OutlineRoot->FirstChild->Next->Next, nullptr);
    EXPECT_EQ(cyclic.OutlineRoot->FirstChild->Next->FirstChild, nullptr);
    EXPECT_EQ(warnings.size(), 2u);

    // Objects 100 to 30099 are chained by /Next under root 20.
    constexpr int kItems = 30000;
    std::string objects = "20|<< /First 100 0 R >>";
    for (int i = 0; i < kItems; ++i)
        objects += "\n" + std::to_string(100 + i) + "|<< /Title (I) " +
                   (i + 1 < kItems ? "/Next " + std::to_string(101 + i) + " 0 R" : std::string()) + " >>";
    TqxCustomPDFDocument chain;
    ASSERT_TRUE(chain.LoadFromFile(TwoPageDocument(objects).WriteTo("outline-long.pdf")));
    TqxPDFObjectStore store;
    chain.BuildOutlines(store);
    // The store gets every item plus the root, 30001 objects; the root's /Last is 30099 and its
    // /Count 30000.
    EXPECT_EQ(store.Count(), kItems + 1);
    EXPECT_EQ(Shape(Dict(Built(store, 20))), "/First=100 /Last=" + std::to_string(99 + kItems) + " /Count=" + std::to_string(kItems));
}

}  // namespace
}  // namespace qx
