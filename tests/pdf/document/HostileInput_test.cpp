// Damaged and hostile files that were mishandled (most found by fuzzing): the
// strict read must refuse each with an engine exception (and, under the
// sanitizers, without any memory fault on the way out); the load then either
// rebuilds the table from the objects, which are all there, or refuses too.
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

// Catalog 1 and page tree 2 inside object stream 10 with the given header
// and body, page 3 outside, listed by a cross-reference stream.
std::string WithObjectStream(const std::string& streamDict, const std::string& body) {
    PdfFileBuilder pdf;
    pdf.Stream(10, "/Type /ObjStm " + streamDict, body);
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R >>");
    std::vector<XRefEntry> entries = pdf.PendingEntries();
    entries.push_back({1, 'c', 0, 0, 10, 0});
    entries.push_back({2, 'c', 0, 0, 10, 1});
    std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.number < b.number; });
    pdf.XRefStream(11, entries, "/Size 12 /Root 1 0 R");
    return pdf.Bytes();
}

// Catalog 1, page tree 2 and page 3, then the cross-reference data that make
// writes after them.
std::string WithXRef(const std::function<int64_t(PdfFileBuilder&)>& xref) {
    PdfFileBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R >>");
    pdf.StartXRef(xref(pdf));
    return pdf.Bytes();
}

const char kBeyondTheLimit[] = "Cross-reference entries beyond the highest object number";

struct HostileCase {
    const char* name;
    std::function<std::string()> bytes;
    const char* messagePart;  // a part of the refusal's message
    bool rebuilt;             // the load reads the objects without the table
};

const HostileCase kCases[] = {
    // The object stream's reader outlived the decoded data it reads when the
    // header of the stream failed to parse.
    {"ObjectStreamHeaderNotANumber",
     [] { return WithObjectStream("/N 2 /First 8", "1 0 two 9 << /Type /Catalog /Pages 2 0 R >>"); },
     "is not a valid integer value", false},
    // Counts near the 64-bit limit overflowed the check of the last object number.
    {"SubsectionCountNearTheLimit",
     [] {
         return WithXRef([](PdfFileBuilder& pdf) {
             int64_t at = pdf.Offset();
             pdf.Raw("xref\n1 9223372036854775807\n0000000009 00000 n\r\ntrailer\n<< /Size 2 /Root 1 0 R >>\n");
             return at;
         });
     },
     kBeyondTheLimit, true},
    {"SubsectionStartNearTheLimit",
     [] {
         return WithXRef([](PdfFileBuilder& pdf) {
             int64_t at = pdf.Offset();
             pdf.Raw("xref\n9223372036854775807 2\n0000000009 00000 n\r\ntrailer\n<< /Size 2 /Root 1 0 R >>\n");
             return at;
         });
     },
     "Invalid object number in cross-reference data", true},
    {"IndexNearTheLimit",
     [] {
         return WithXRef([](PdfFileBuilder& pdf) {
             return pdf.Stream(20, "/Type /XRef /Size 21 /Root 1 0 R /W [1 2 1] "
                                   "/Index [9223372036854775807 9223372036854775807]",
                               std::string(8, '\0'));
         });
     },
     "Invalid object number in cross-reference data", true},
    {"SizeOfBillions",
     [] {
         return WithXRef([](PdfFileBuilder& pdf) {
             return pdf.Stream(20, "/Type /XRef /Size 4000000000 /Root 1 0 R /W [1 2 1]", std::string(8, '\0'));
         });
     },
     kBeyondTheLimit, true},
};

class HostileInput : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, IsRefusedStrictlyThenRebuiltOrRefused) {
    const HostileCase& c = GetParam();
    const std::string bytes = c.bytes();
    try {
        TMemoryStream stream(bytes);
        TqxPDFDocument strict;
        strict.MakeLoader()->ParseFile(stream);
        FAIL() << "parsed";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
    }

    PdfFileBuilder file("");
    file.Raw(bytes);
    const std::string path = file.Save(std::string(c.name) + ".pdf").string();
    TqxPDFDocument doc;
    try {
        ASSERT_TRUE(doc.LoadFromFile(path));
        EXPECT_TRUE(c.rebuilt) << "loaded";
        EXPECT_EQ(doc.PageCount(), 1);
        ASSERT_FALSE(doc.Warnings().empty());
        EXPECT_NE(doc.Warnings().front().find("cross-reference table rebuilt"), std::string::npos);
        EXPECT_NE(doc.Warnings().front().find(c.messagePart), std::string::npos) << doc.Warnings().front();
    } catch (const Exception& e) {
        EXPECT_FALSE(c.rebuilt) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Damaged, HostileInput, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// Damage the load survives, found by fuzzing: references to objects that
// exist nowhere are written as null, and the lock's output must then load
// again with every page.
struct SurvivingCase {
    const char* name;
    const char* catalogExtra;  // entries added to the catalog
    const char* object6 = "null";
};

const SurvivingCase kSurviving[] = {
    {"DanglingFontOfAFormField", "/AcroForm << /Fields [4 0 R] /DR << /Font 5 0 R >> >>"},
    {"DanglingCatalogEntries", "/Metadata 9 0 R /Dests 9 0 R /OpenAction 9 0 R /Outlines 9 0 R /Names 9 0 R"},
    // An object header read as another object's value (a lost line break
    // or a pasted file) gives a nested object with no number of its own.
    {"ObjectHeaderInsideAnObject", "/Metadata 6 0 R", "7 0 obj << /Type /Pages /Count 0 >> endobj"},
};

class HostileInputThatLocks : public testing::TestWithParam<SurvivingCase> {};

TEST_P(HostileInputThatLocks, SurvivesTheLockAndTheReload) {
    const SurvivingCase& c = GetParam();
    PdfFileBuilder pdf;
    pdf.Object(1, std::string("<< /Type /Catalog /Pages 2 0 R ") + c.catalogExtra + " >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>");
    pdf.Object(4, "<< /FT /Tx /T (Name) /DA (0 g /F5 0 Tf) /Rect [0 0 10 10] /P 3 0 R >>");
    pdf.Object(5, "<< /F5 9 0 R >>");  // object 9 exists nowhere
    pdf.Object(6, c.object6);
    pdf.Table("<< /Size 7 /Root 1 0 R >>");
    const std::string out = qx::test::LockedCopy(pdf.Save(std::string(c.name) + ".pdf").string(), c.name);

    TqxPDFDocument reloaded;
    ASSERT_TRUE(reloaded.LoadFromFile(out));
    EXPECT_EQ(reloaded.PageCount(), 1);
    const auto check = RunTool({"qpdf", "--check", "--password=", out});
    EXPECT_EQ(check.status, 0) << check.output;
}

INSTANTIATE_TEST_SUITE_P(Damaged, HostileInputThatLocks, testing::ValuesIn(kSurviving),
                         [](const testing::TestParamInfo<SurvivingCase>& info) { return std::string(info.param.name); });

// A cross-reference stream that is also a page's content is written with
// its data unencrypted, as readers leave such data alone: qpdf and our own
// reload both see the data of the input.
TEST(HostileInputThatLocks, CrossReferenceStreamAsPageContentStaysUnencrypted) {
    if (!qx::test::ToolAvailable("qpdf")) GTEST_SKIP() << "qpdf is not installed";
    PdfFileBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 20 0 R >>");
    std::vector<XRefEntry> entries = pdf.PendingEntries();
    entries.push_back({20, 'n', pdf.Offset()});
    pdf.XRefStream(20, entries, "/Size 21 /Root 1 0 R");
    const std::string in = pdf.Save("xref-stream-as-contents.pdf").string();
    const std::string out = qx::test::LockedCopy(in, "xref-stream-as-contents");

    TqxPDFDocument input;
    ASSERT_TRUE(input.LoadFromFile(in));
    TqxPDFDocument reloaded;
    ASSERT_TRUE(reloaded.LoadFromFile(out));
    ASSERT_EQ(reloaded.PageCount(), 1);
    auto contentsOf = [](TqxPDFDocument& doc) -> const TqxPDFIndirectObject* {
        auto* page = As<TqxPDFDictObject>(doc.PageList.at(0)->Value.get());
        return page ? doc.ObjectStore->Find(As<TqxPDFIndirectReference>(page->GetValue("/Contents"))) : nullptr;
    };
    const TqxPDFIndirectObject* original = contentsOf(input);
    const TqxPDFIndirectObject* written = contentsOf(reloaded);
    ASSERT_TRUE(original && written);
    auto* originalStream = As<TqxPDFStreamObject>(original->Value.get());
    auto* writtenStream = As<TqxPDFStreamObject>(written->Value.get());
    ASSERT_TRUE(originalStream && originalStream->Data && writtenStream && writtenStream->Data);
    EXPECT_EQ(writtenStream->Data->Bytes(), originalStream->Data->Bytes());

    const int check = RunTool({"qpdf", "--check", "--password=", out}).status;
    EXPECT_TRUE(check == 0 || check == 3) << "qpdf --check status " << check;
    auto filtered = [](const std::string& file, int32_t number) {
        return RunTool({"qpdf", "--password=", "--show-object=" + std::to_string(number), "--filtered-stream-data",
                        file});
    };
    const auto expected = filtered(in, original->ObjectNumber);
    ASSERT_EQ(expected.status, 0);
    ASSERT_FALSE(expected.output.empty());
    EXPECT_EQ(filtered(out, written->ObjectNumber).output, expected.output);
}

}  // namespace
