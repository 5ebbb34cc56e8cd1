// Streams whose /Length is missing, unusable or wrong, in files whose
// cross-reference table is sound: the strict read keeps their data, found by
// the keyword "endstream" as a token (never inside a string, a comment or a
// longer word), and says so in a warning. The page's text "NEW" stands after
// a string holding the keyword, so a stream cut at the first match loses it.
#include <gtest/gtest.h>

#include <algorithm>

#include "Locking.h"
#include "pdf/support/PdfFileBuilder.h"
#include "pdf/security/RunTool.h"
#include "qxPDFDoc.h"

using namespace qx;
using qx::test::PdfFileBuilder;
using qx::test::RunTool;

namespace {

const std::string kContent = "BT /F1 24 Tf 20 150 Td (see endstream here) Tj 0 -60 Td (NEW) Tj ET";

struct DamagedStream {
    const char* name;
    std::string dict;     // the content stream's dictionary entries
    const char* keyword;  // what stands where "endstream" belongs
};

const DamagedStream kCases[] = {
    {"NoLength", "", "endstream"},
    {"LengthZero", "/Length 0", "endstream"},
    {"IndirectLengthThatNamesNothing", "/Length 9 0 R", "endstream"},
    {"IndirectLengthThatIsNoInteger", "/Length 6 0 R", "endstream"},
    {"LengthOneByteShort", "/Length " + std::to_string(kContent.size() - 1), "endstream"},
    {"LengthFarTooLong", "/Length " + std::to_string(kContent.size() + 200), "endstream"},
    {"EndstreamMisspelt", "/Length " + std::to_string(kContent.size()), "enxstream"},
};

std::string FileWith(const DamagedStream& c) {
    PdfFileBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 5 0 R "
                  "/Resources << /Font << /F1 4 0 R >> >> >>");
    pdf.Object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.RawObject(5, "5 0 obj\n<< " + c.dict + " >>\nstream\n" + kContent + "\n" + c.keyword + "\nendobj\n");
    pdf.Object(6, "(forty)");
    pdf.Table("<< /Size 7 /Root 1 0 R >>");
    return pdf.Save(std::string(c.name) + ".pdf").string();
}

class StreamRecovery : public testing::TestWithParam<DamagedStream> {};

TEST_P(StreamRecovery, TheStrictReadKeepsTheDataAndWarns) {
    const DamagedStream& c = GetParam();
    TqxPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(FileWith(c)));
    const auto& warnings = doc.Warnings();
    EXPECT_TRUE(std::none_of(warnings.begin(), warnings.end(), [](const std::string& w) {
        return w.find("cross-reference table rebuilt") != std::string::npos;
    }));
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const std::string& w) {
        return w.rfind("stream in object 5: ", 0) == 0;
    })) << (warnings.empty() ? "no warning" : warnings.front());
}

TEST_P(StreamRecovery, TheLockedFileShowsAllTheText) {
    if (RunTool({"pdftotext", "-v"}).status != 0) GTEST_SKIP() << "pdftotext is not installed";
    const DamagedStream& c = GetParam();
    const std::string out = qx::test::LockedCopy(FileWith(c), c.name);
    const std::string text = RunTool({"pdftotext", "-q", "-enc", "UTF-8", out, "-"}).output;
    EXPECT_NE(text.find("see endstream here"), std::string::npos) << text;
    EXPECT_NE(text.find("NEW"), std::string::npos) << text;
    EXPECT_EQ(RunTool({"qpdf", "--check", "--password=", out}).status, 0);
}

INSTANTIATE_TEST_SUITE_P(Damaged, StreamRecovery, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DamagedStream>& info) { return std::string(info.param.name); });

}  // namespace
