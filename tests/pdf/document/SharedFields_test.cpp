// Form fields that list the same kid twice at every level: walked once per
// object, not once per path (2^30 paths here), and written once each. The
// field's value "NEW" must reach the locked file.
#include <gtest/gtest.h>

#include "Locking.h"
#include "pdf/support/PdfFileBuilder.h"
#include "pdf/security/RunTool.h"
#include "qxPDFDoc.h"

using namespace qx;
using qx::test::PdfFileBuilder;
using qx::test::RunTool;

namespace {

constexpr int kLevels = 30;
constexpr int kFirstNode = 10;
constexpr int kLeaf = kFirstNode + kLevels;

std::string Ref(int number) { return std::to_string(number) + " 0 R"; }

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(SharedFields, AreReadOnceAndStayShared) {
    PdfFileBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + Ref(kFirstNode) + "] >> >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [" + Ref(kLeaf) + "] >>");
    for (int n = kFirstNode; n < kLeaf; ++n) {
        const std::string parent = n == kFirstNode ? "" : " /Parent " + Ref(n - 1);
        pdf.Object(n, "<< /Kids [" + Ref(n + 1) + " " + Ref(n + 1) + "]" + parent + " >>");
    }
    pdf.Object(kLeaf, "<< /FT /Tx /T (Leaf) /V (NEW) /Parent " + Ref(kLeaf - 1) +
                          " /Subtype /Widget /Rect [10 10 100 30] /P 3 0 R >>");
    pdf.Table("<< /Size " + std::to_string(kLeaf + 1) + " /Root 1 0 R >>");
    const std::string in = pdf.Save("shared-fields.pdf").string();

    TqxPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(in));
    ASSERT_NE(doc.FormFields, nullptr);
    EXPECT_EQ(doc.FormFields->size(), 1u);
    EXPECT_EQ(doc.Warnings().size(), static_cast<size_t>(kLevels));  // one per repeated kid

    const std::string out = qx::test::LockedCopy(in, "shared-fields");
    EXPECT_EQ(RunTool({"qpdf", "--check", "--password=", out}).status, 0);
    const std::string fields = RunTool({"qpdf", "--password=", "--json", "--json-key=acroform", out}).output;
    EXPECT_NE(fields.find("\"u:NEW\""), std::string::npos) << fields;
    // Every node is one object of the output: the page tree's /Kids and one per level.
    const std::string plain = RunTool({"qpdf", "--password=", "--qdf", "--object-streams=disable", out, "-"}).output;
    EXPECT_EQ(Count(plain, "/Kids"), static_cast<size_t>(kLevels + 1));
}

}  // namespace
