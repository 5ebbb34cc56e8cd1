// Damaged files that other readers repair: the load rebuilds what is broken
// from the objects themselves, says so in a warning, and the locked copy
// shows what poppler shows of the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "Locking.h"
#include "pdf/support/PdfFileBuilder.h"
#include "pdf/security/RunTool.h"
#include "qxPDFDoc.h"

using namespace qx;
using qx::test::PdfFileBuilder;
using qx::test::RunTool;
using qx::test::XRefEntry;

namespace {

// Page 3 draws stream 5 with font 4. The PageTreeWithoutTypes case strips "/Type /Page " from it,
// and PageGivenDirectlyAsAKid inlines it as a kid.
const char kPage[] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R "
                     "/Resources << /Font << /F1 4 0 R >> >> >>";

// Catalog 1, page tree 2, page 3, font 4 and the page's text 5 ("NEW").
void Objects(PdfFileBuilder& pdf) {
    // Writes the bodies only; each case then adds its own cross-reference data, damaged or absent.
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, kPage);
    pdf.Object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.Stream(5, "", "BT /F1 24 Tf 20 100 Td (NEW) Tj ET");
}

// Replaces the first match only, and throws when the text is missing, so a change in the builder's
// output cannot quietly leave a fixture undamaged.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("fixture text not found: " + from);
    return text.replace(at, from.size(), to);
}

// The first warning of a load that rebuilt the table must start with this. The test also uses it
// to decide when WasRepaired must be true.
constexpr char kRebuilt[] = "cross-reference table rebuilt";

struct DamageCase {
    const char* name;
    std::function<std::string()> bytes;
    // Matched as a prefix. "" means the load must give no warning at all.
    const char* firstWarning = kRebuilt;  // its start; "" when the damage needs no word
};

const DamageCase kDamage[] = {
    {"NoCrossReferenceDataAtAll",
     [] {
         PdfFileBuilder pdf;
         Objects(pdf);
         // Neither a table nor startxref exists, only a trailer that names the root.
         return pdf.Bytes() + "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
     }},
    {"StartXRefPointsNowhere",
     [] {
         PdfFileBuilder pdf;
         Objects(pdf);
         pdf.Table("<< /Size 6 /Root 1 0 R >>", true);
         // A "9" is put before the real offset, so for example 512 becomes 9512 and startxref no
         // longer points at the table.
         return Replaced(pdf.Bytes(), "startxref\n", "startxref\n9");
     }},
    {"JunkBeforeTheHeaderShiftsEveryOffset",
     [] {
         PdfFileBuilder pdf;
         Objects(pdf);
         pdf.Table("<< /Size 6 /Root 1 0 R >>");
         // The prepended bytes move every object and the table away from the offsets the table
         // records.
         return "From: scanner@example.org\r\n\r\n" + pdf.Bytes();
     }},
    {"PrevOfAnUpdatePointsNowhere",
     [] {
         PdfFileBuilder pdf;
         Objects(pdf);
         pdf.Table("<< /Size 6 /Root 1 0 R >>");
         pdf.Object(3, kPage);
         // The update's /Prev 3 points into the header, where no table can start.
         pdf.XRefTable(pdf.PendingEntries(), "<< /Size 6 /Root 1 0 R /Prev 3 >>");
         return pdf.Bytes();
     }},
    {"NoTrailerNamesTheRoot",
     [] {
         PdfFileBuilder pdf;
         Objects(pdf);
         // Without /Root in the trailer, the catalog has to be found among the objects themselves.
         pdf.Table("<< /Size 6 >>");
         return pdf.Bytes();
     }},
    {"RootNamesAnObjectThatIsNoCatalog",
     [] {
         PdfFileBuilder pdf;
         Objects(pdf);
         // /Root names the font, not the catalog.
         pdf.Table("<< /Size 6 /Root 4 0 R >>");
         return pdf.Bytes();
     }},
    {"EntriesSwapped",
     [] {
         PdfFileBuilder pdf;
         Objects(pdf);
         std::vector<XRefEntry> entries = pdf.PendingEntries();
         // The first and third pending entries trade offsets, so each points at the other's body.
         // The free entry 0 is then put at the front.
         std::swap(entries[0].offset, entries[2].offset);
         entries.insert(entries.begin(), {0, 'f', 0, 65535});
         pdf.XRefTable(entries, "<< /Size 6 /Root 1 0 R >>");
         return pdf.Bytes();
     }},
    {"EntriesOfOtherWidthsAndLineEnds",
     [] {
         PdfFileBuilder pdf;
         Objects(pdf);
         // Entries are written without zero padding and with a one-byte end of line. The case
         // expects no warning, so such a table must be read as it is, without a rebuild.
         std::string table = "xref\n0 6\n0 65535 f\n";
         for (const XRefEntry& e : pdf.PendingEntries()) table += std::to_string(e.offset) + " 0 n \n";
         const int64_t at = pdf.Offset();
         pdf.Raw(table + "trailer\n<< /Size 6 /Root 1 0 R >>\n");
         pdf.StartXRef(at);
         return pdf.Bytes();
     },
     ""},
    {"ObjectStreamWithAWrongType",
     [] {
         PdfFileBuilder pdf;
         pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
         pdf.Object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
         pdf.Stream(5, "", "BT /F1 24 Tf 20 100 Td (NEW) Tj ET");
         int first = 0;
         const std::string body =
             qx::test::ObjectStreamBody({{2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}, {3, kPage}}, first);
         pdf.Stream(10, "/Type /Potato /N 2 /First " + std::to_string(first), body);
         std::vector<XRefEntry> entries = pdf.PendingEntries();
         // Objects 2 and 3 live in object stream 10 at indexes 0 and 1. The entries are then put
         // in object-number order for the stream.
         entries.push_back({2, 'c', 0, 0, 10, 0});
         entries.push_back({3, 'c', 0, 0, 10, 1});
         std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.number < b.number; });
         pdf.XRefStream(11, entries, "/Size 12 /Root 1 0 R");
         return pdf.Bytes();
     },
     "object stream 10 has the wrong /Type"},
    {"PageTreeLost",
     [] {
         PdfFileBuilder pdf;
         Objects(pdf);
         // The catalog's /Pages names object 9, which does not exist.
         pdf.Object(1, "<< /Type /Catalog /Pages 9 0 R >>");
         pdf.Table("<< /Size 6 /Root 1 0 R >>");
         return pdf.Bytes();
     }},
    {"PageTreeWithoutTypes",
     [] {
         PdfFileBuilder pdf;
         Objects(pdf);
         pdf.Object(2, "<< /Kids [3 0 R] /Count 1 >>");
         pdf.Object(3, Replaced(kPage, "/Type /Page ", ""));
         pdf.Table("<< /Size 6 /Root 1 0 R >>");
         return pdf.Bytes();
     },
     "page tree node 2 has no /Type"},
    {"PageGivenDirectlyAsAKid",
     [] {
         PdfFileBuilder pdf;
         Objects(pdf);
         pdf.Object(2, std::string("<< /Type /Pages /Kids [") + kPage + "] /Count 1 >>");
         pdf.Table("<< /Size 6 /Root 1 0 R >>");
         return pdf.Bytes();
     },
     "page tree node 2 has a kid given directly"},
    {"StrayTokensWhereADictionaryKeyBelongs",
     [] {
         PdfFileBuilder pdf;
         Objects(pdf);
         // "0 R" is left over where a key belongs, after /X 4 0 R.
         pdf.Object(1, "<< /X 4 0 R 0 R /Type /Catalog /Pages 2 0 R >>");
         pdf.Table("<< /Size 6 /Root 1 0 R >>");
         return pdf.Bytes();
     }},
    {"FormFieldsNotAnArray",
     [] {
         PdfFileBuilder pdf;
         Objects(pdf);
         pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields /potato >> >>");
         pdf.Table("<< /Size 6 /Root 1 0 R >>");
         return pdf.Bytes();
     },
     "the form's /Fields is not an array"},
    {"NoEndobjAnywhere",
     [] {
         PdfFileBuilder pdf;
         Objects(pdf);
         pdf.Table("<< /Size 6 /Root 1 0 R >>");
         std::string bytes = pdf.Bytes();
         // The search restarts at the same position because the erase has already moved the rest
         // of the text back.
         for (size_t at = bytes.find("endobj"); at != std::string::npos; at = bytes.find("endobj", at))
             bytes.erase(at, 6);
         return bytes;
     }},
    {"SubsectionCountTooSmall",  // the entries past the count would be read as a header "n 0"
     [] {
         PdfFileBuilder pdf;
         Objects(pdf);
         pdf.Table("<< /Size 6 /Root 1 0 R >>");
         // With a count of 4, the last two entries fall outside the subsection.
         return Replaced(pdf.Bytes(), "xref\n0 6", "xref\n0 4");
     }},
    {"TokensThatAreNoNumbers",  // kept as strings of their bytes, the rest of the font stays
     [] {
         PdfFileBuilder pdf;
         Objects(pdf);
         pdf.Object(4, "<< /Type /Font /Subtype /Type1 /X --5 /Y 1-2 /BaseFont /Helvetica >>");
         pdf.Table("<< /Size 6 /Root 1 0 R >>");
         return pdf.Bytes();
     }},
    {"IntegerBeyondEveryRange",
     [] {
         PdfFileBuilder pdf;
         Objects(pdf);
         // A twenty-digit value overflows any 64-bit integer, yet the case expects no warning.
         pdf.Object(4, "<< /Type /Font /Subtype /Type1 /X 99999999999999999999 /BaseFont /Helvetica >>");
         pdf.Table("<< /Size 6 /Root 1 0 R >>");
         return pdf.Bytes();
     },
     ""},
    {"IdentifierNotAnArray",
     [] {
         PdfFileBuilder pdf;
         Objects(pdf);
         pdf.Table("<< /Size 6 /Root 1 0 R /ID (abc) >>");
         return pdf.Bytes();
     },
     "the trailer's /ID is not an array"},
};

class Damaged : public testing::TestWithParam<DamageCase> {};

TEST_P(Damaged, IsReadAndLockedSayingWhatWasRepaired) {
    const DamageCase& c = GetParam();
    PdfFileBuilder file("");
    file.Raw(c.bytes());
    const std::string in = file.Save(std::string(c.name) + ".pdf").string();

    TqxPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(in));
    EXPECT_EQ(doc.PageCount(), 1);
    const std::string expected = c.firstWarning;
    // Cases with another first warning load without a rebuild, so only the kRebuilt cases may
    // report one.
    EXPECT_EQ(doc.WasRepaired(), expected == kRebuilt);
    if (expected.empty()) {
        EXPECT_TRUE(doc.Warnings().empty());
    } else {
        ASSERT_FALSE(doc.Warnings().empty());
        // rfind at position 0 tests only whether the warning starts with the expected text.
        EXPECT_EQ(doc.Warnings().front().rfind(expected, 0), 0u) << doc.Warnings().front();
    }

    const std::string out = qx::test::LockedCopy(in, c.name);
    const std::string text = RunTool({"pdftotext", "-q", out, "-"}).output;
    EXPECT_NE(text.find("NEW"), std::string::npos) << text;
    // The page's font is kept too: a repair must not leave out an object it can read.
    const std::string fonts = RunTool({"pdffonts", out}).output;
    EXPECT_NE(fonts.find("Helvetica"), std::string::npos) << fonts;
    // The locked copy must also pass qpdf's structural check with the empty password.
    EXPECT_EQ(RunTool({"qpdf", "--check", "--password=", out}).status, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, Damaged, testing::ValuesIn(kDamage),
                         [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// A sound file takes the strict path only: nothing to say, nothing rebuilt.
TEST(Damaged, ASoundFileIsNotRepaired) {
    PdfFileBuilder pdf;
    Objects(pdf);
    pdf.Table("<< /Size 6 /Root 1 0 R >>");
    TqxPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(pdf.Save("sound.pdf").string()));
    EXPECT_FALSE(doc.WasRepaired());
    EXPECT_TRUE(doc.Warnings().empty());
}

// What cannot be read even from its objects keeps the strict read's reason.
TEST(Damaged, BeyondRepairTheFirstReasonIsGiven) {
    // The catalog names a page tree 2 that no part of the file defines, so even a rebuild finds no
    // pages, and the load throws and leaves the document unloaded.
    PdfFileBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Table("<< /Size 2 /Root 1 0 R >>");
    TqxPDFDocument doc;
    EXPECT_THROW(doc.LoadFromFile(pdf.Save("no-pages.pdf").string()), Exception);
    EXPECT_FALSE(doc.IsLoaded());
}

}  // namespace
