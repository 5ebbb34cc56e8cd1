// Files changed by incremental updates: every object is read as the file
// last defined it, whatever mix of classic tables, cross-reference streams
// and object streams says so (a free entry's effect is shown by the index's
// own tests: poppler and qpdf disagree on it). Each fixture holds an old version of a page
// (its text "OLD") and the newest one ("NEW"); poppler, reading the input,
// sees NEW, and so must it in the locked output.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Locking.h"
#include "pdf/support/PdfFileBuilder.h"
#include "pdf/security/RunTool.h"
#include "qxPDFDoc.h"

using namespace qx;
using qx::test::PdfFileBuilder;
using qx::test::RunTool;
using qx::test::XRefEntry;

namespace {

const char kPageOld[] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R "
                        "/Resources << /Font << /F1 4 0 R >> >> >>";
const char kPageNew[] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 6 0 R "
                        "/Resources << /Font << /F1 4 0 R >> >> >>";
const char kPages[] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";

// Catalog 1, the font 4 and the two contents 5 (OLD) and 6 (NEW), each a
// plain object; the page tree and the page are the cases' business.
void CommonObjects(PdfFileBuilder& pdf) {
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.Stream(5, "", "BT /F1 24 Tf 20 100 Td (OLD) Tj ET");
    pdf.Stream(6, "", "BT /F1 24 Tf 20 100 Td (NEW) Tj ET");
}

int64_t ObjectStream(PdfFileBuilder& pdf, int number, const std::vector<std::pair<int, std::string>>& objects) {
    int first = 0;
    const std::string body = qx::test::ObjectStreamBody(objects, first);
    return pdf.Stream(number, "/Type /ObjStm /N " + std::to_string(objects.size()) + " /First " + std::to_string(first),
                      body);
}

std::vector<XRefEntry> Sorted(std::vector<XRefEntry> entries) {
    std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.number < b.number; });
    return entries;
}

XRefEntry InStream(int number, int stream, int index) { return {number, 'c', 0, 0, stream, index}; }

struct RevisionCase {
    const char* name;
    std::function<void(PdfFileBuilder&)> build;
};

const RevisionCase kRevisions[] = {
    // The page lives in object stream 10; an update redefines it as a plain
    // object, listed by a cross-reference stream or by a classic table.
    {"ObjectStreamMemberRedefinedPlainByAStream",
     [](PdfFileBuilder& pdf) {
         CommonObjects(pdf);
         ObjectStream(pdf, 10, {{2, kPages}, {3, kPageOld}});
         auto entries = pdf.PendingEntries();
         entries.push_back(InStream(2, 10, 0));
         entries.push_back(InStream(3, 10, 1));
         const int64_t first = pdf.XRefStream(11, Sorted(entries), "/Size 12 /Root 1 0 R", {1, 4, 2}, true, false);
         pdf.Object(3, kPageNew);
         pdf.XRefStream(12, pdf.PendingEntries(), "/Size 13 /Root 1 0 R /Prev " + std::to_string(first));
     }},
    {"ObjectStreamMemberRedefinedPlainByATable",
     [](PdfFileBuilder& pdf) {
         CommonObjects(pdf);
         ObjectStream(pdf, 10, {{2, kPages}, {3, kPageOld}});
         auto entries = pdf.PendingEntries();
         entries.push_back(InStream(2, 10, 0));
         entries.push_back(InStream(3, 10, 1));
         const int64_t first = pdf.XRefStream(11, Sorted(entries), "/Size 12 /Root 1 0 R", {1, 4, 2}, true, false);
         pdf.Object(3, kPageNew);
         pdf.XRefTable(pdf.PendingEntries(), "<< /Size 12 /Root 1 0 R /Prev " + std::to_string(first) + " >>");
     }},
    // The new page goes into a newer object stream 13, while the page tree
    // still lives in the old one.
    {"ObjectStreamMemberMovedToANewerObjectStream",
     [](PdfFileBuilder& pdf) {
         CommonObjects(pdf);
         ObjectStream(pdf, 10, {{2, kPages}, {3, kPageOld}});
         auto entries = pdf.PendingEntries();
         entries.push_back(InStream(2, 10, 0));
         entries.push_back(InStream(3, 10, 1));
         const int64_t first = pdf.XRefStream(11, Sorted(entries), "/Size 12 /Root 1 0 R", {1, 4, 2}, true, false);
         ObjectStream(pdf, 13, {{3, kPageNew}});
         entries = pdf.PendingEntries();
         entries.push_back(InStream(3, 13, 0));
         pdf.XRefStream(14, Sorted(entries), "/Size 15 /Root 1 0 R /Prev " + std::to_string(first));
     }},
    // One object stream holds the page twice; the entry picks one by index.
    {"ObjectStreamWithTheSameNumberTwiceNewerLast",
     [](PdfFileBuilder& pdf) {
         CommonObjects(pdf);
         ObjectStream(pdf, 10, {{2, kPages}, {3, kPageOld}, {3, kPageNew}});
         auto entries = pdf.PendingEntries();
         entries.push_back(InStream(2, 10, 0));
         entries.push_back(InStream(3, 10, 2));
         pdf.XRefStream(11, Sorted(entries), "/Size 12 /Root 1 0 R");
     }},
    {"ObjectStreamWithTheSameNumberTwiceNewerFirst",
     [](PdfFileBuilder& pdf) {
         CommonObjects(pdf);
         ObjectStream(pdf, 10, {{2, kPages}, {3, kPageNew}, {3, kPageOld}});
         auto entries = pdf.PendingEntries();
         entries.push_back(InStream(2, 10, 0));
         entries.push_back(InStream(3, 10, 1));
         pdf.XRefStream(11, Sorted(entries), "/Size 12 /Root 1 0 R");
     }},
    // A classic table, then an update whose cross-reference stream moves the page.
    {"StreamSectionNewerThanAClassicTable",
     [](PdfFileBuilder& pdf) {
         CommonObjects(pdf);
         pdf.Object(2, kPages);
         pdf.Object(3, kPageOld);
         const int64_t first = pdf.Table("<< /Size 7 /Root 1 0 R >>");
         pdf.Object(3, kPageNew);
         pdf.XRefStream(11, pdf.PendingEntries(), "/Size 12 /Root 1 0 R /Prev " + std::to_string(first));
     }},
    // A hybrid file of one section: the object stream is listed by the
    // table, its members only by the hidden stream, and there is no /Prev.
    {"HybridFileOfOneSection",
     [](PdfFileBuilder& pdf) {
         CommonObjects(pdf);
         ObjectStream(pdf, 10, {{2, kPages}, {3, kPageNew}});
         auto tableEntries = pdf.PendingEntries();
         tableEntries.push_back({0, 'f', 0, 65535});
         const int64_t hidden = pdf.XRefStream(11, {InStream(2, 10, 0), InStream(3, 10, 1)}, "/Size 12", {1, 4, 2},
                                               true, false);
         pdf.XRefTable(Sorted(tableEntries), "<< /Size 12 /Root 1 0 R /XRefStm " + std::to_string(hidden) + " >>");
     }},
};

std::string TextOf(const std::string& path) {
    return RunTool({"pdftotext", "-q", "-enc", "UTF-8", path, "-"}).output;
}

class Revisions : public testing::TestWithParam<RevisionCase> {};

TEST_P(Revisions, TheLockedFileShowsTheNewestVersion) {
    if (RunTool({"pdftotext", "-v"}).status != 0) GTEST_SKIP() << "pdftotext is not installed";
    const RevisionCase& c = GetParam();
    PdfFileBuilder pdf;
    c.build(pdf);
    const std::string in = pdf.Save(std::string(c.name) + ".pdf").string();
    const std::string textIn = TextOf(in);
    ASSERT_NE(textIn.find("NEW"), std::string::npos) << "the fixture must show NEW to poppler";
    ASSERT_EQ(textIn.find("OLD"), std::string::npos) << "the fixture must not show OLD to poppler";

    const std::string out = qx::test::LockedCopy(in, c.name);
    EXPECT_EQ(TextOf(out), textIn);
    const int check = RunTool({"qpdf", "--check", "--password=", out}).status;
    EXPECT_EQ(check, 0);
}

INSTANTIATE_TEST_SUITE_P(Updates, Revisions, testing::ValuesIn(kRevisions),
                         [](const testing::TestParamInfo<RevisionCase>& info) { return std::string(info.param.name); });

// The information dictionary follows the same rule: the newest /Author is kept.
TEST(Revisions, TheNewestInformationDictionaryWins) {
    PdfFileBuilder pdf;
    CommonObjects(pdf);
    pdf.Object(2, kPages);
    pdf.Object(3, kPageNew);
    ObjectStream(pdf, 10, {{7, "<< /Author (Old author) >>"}});
    auto entries = pdf.PendingEntries();
    entries.push_back(InStream(7, 10, 0));
    const int64_t first = pdf.XRefStream(11, Sorted(entries), "/Size 12 /Root 1 0 R /Info 7 0 R", {1, 4, 2}, true,
                                         false);
    pdf.Object(7, "<< /Author (New author) >>");
    pdf.XRefStream(12, pdf.PendingEntries(), "/Size 13 /Root 1 0 R /Info 7 0 R /Prev " + std::to_string(first));
    const std::string in = pdf.Save("newest-info.pdf").string();

    TqxPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(in));
    EXPECT_EQ(doc.DocInfo().Author(), u"New author");
    EXPECT_TRUE(doc.Warnings().empty());
}

}  // namespace
