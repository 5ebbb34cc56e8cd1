// Numbers that the writer must give back as other readers read them: a real
// of more than ten integer digits in plain decimal form (PDF has no
// exponent, so "1.23456789E10" would be read as something else), and a
// token that only looks like a number ("1.2.3") as the string of its bytes.
// qpdf, reading the locked file, must see the input's values.
#include <gtest/gtest.h>

#include "Locking.h"
#include "pdf/support/PdfFileBuilder.h"
#include "pdf/security/RunTool.h"
#include "qxPDFDoc.h"

using namespace qx;
using qx::test::PdfFileBuilder;
using qx::test::RunTool;

namespace {

TEST(NumberForms, LargeRealsAndMalformedNumbersReadBackAsTheInputHasThem) {
    if (RunTool({"qpdf", "--version"}).status != 0) GTEST_SKIP() << "qpdf is not installed";
    PdfFileBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Big 12345678901234.5 "
                  "/Low -340282346600000000000000000000000000000.0 /Version 1.2.3 >>");
    pdf.Table("<< /Size 4 /Root 1 0 R >>");
    const std::string in = pdf.Save("number-forms.pdf").string();
    const std::string out = qx::test::LockedCopy(in, "number-forms");

    // qpdf writes each value as it read it: decrypted, in plain form.
    const std::string page = RunTool({"qpdf", "--password=", "--qdf", "--object-streams=disable", out, "-"}).output;
    EXPECT_NE(page.find("/Big 12345678901234.5"), std::string::npos) << page;
    EXPECT_NE(page.find("/Low -340282346600000000000000000000000000000.0"), std::string::npos) << page;
    EXPECT_NE(page.find("/Version (1.2.3)"), std::string::npos) << page;
}

}  // namespace
