/*
 * Tests how loading reads an interactive form. FormDocument builds one file with a nested text
 * field, a radio group, a check box, a choice list and a text field whose value is a stream, and
 * each test changes only the catalog's /AcroForm entry or adds one object. The document's
 * FormFields gets one record per /Fields entry, and the catalog's /AcroForm ends as an indirect
 * reference in both the direct and the indirect case.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ModelFixture.h"
#include "qxCstPDFDoc.h"

namespace qx {
namespace {

using Options = std::vector<std::string>;

// Object numbers are fixed for the tests: the page's /Annots lists 32 and 38, 30 is parent of 32,
// 31 is a radio group with kids 34 and 35, 33 a check box, 36 a choice field, 38 has stream 39 as
// /V. A non-empty extraNumber goes through std::stoi, so it must be decimal.
test::TPdfFixture FormDocument(const std::string& form, const std::string& extraNumber = "",
                               const std::string& extraBody = "") {
    test::TPdfFixture pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm " + form + " >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /MediaBox [0 0 10 10] /Annots [32 0 R 38 0 R] >>")
        .Object(30, "<< /T (Form) /Kids [32 0 R] >>")
        .Object(32, "<< /T (Name) /FT /Tx /Parent 30 0 R /V (John) /DA (0 0 1 rg /Helv 12 Tf) "
                    "/Ff 4097 /MaxLen 20 /Q 1 /F 4 /Subtype /Widget >>")
        .Object(31, "<< /FT /Btn /Ff 49152 /T (Choice) /Kids [34 0 R 35 0 R] /V /B >>")
        .Object(34, "<< /Parent 31 0 R /AP << /N << /A 50 0 R /Off 51 0 R >> >> >>")
        .Object(35, "<< /Parent 31 0 R /AP << /N << /B 50 0 R /Off 51 0 R >> >> /AS /B >>")
        .Object(33, "<< /FT /Btn /T <FEFF0410> /V /Yes /AP << /N << /Yes 50 0 R /Off 51 0 R >> >> >>")
        .Object(36, "<< /FT /Ch /T (List) /Opt [(a) [(bx) (b)] (c)] /Kids [37 0 R] >>")
        .Object(37, "<< /Parent 36 0 R /Subtype /Widget >>")
        .Object(38, "<< /FT /Tx /T (Note) /V 39 0 R >>")
        .Stream(39, "/Filter /ASCIIHexDecode", "48 65 6C 6C 6F>")
        .Object(40, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-BoldOblique >>")
        .Stream(50, "", "q Q")
        .Stream(51, "", "q Q");
    if (!extraNumber.empty()) pdf.Object(std::stoi(extraNumber), extraBody);
    return pdf;
}

// The form as a dictionary inside the catalog; its /DR maps /Helv to font 40, whose /BaseFont
// gives the text field's font name and weight.
const char* kDirectForm =
    "<< /Fields [30 0 R 31 0 R 33 0 R 36 0 R 38 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 40 0 R >> >> >>";

TEST(FormReading, ListsFieldsWithFullNamesKindsAndOptions) {
    TqxCustomPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(FormDocument(kDirectForm).WriteTo("form.pdf")));
    ASSERT_NE(doc.FormFields, nullptr);
    const auto& fields = *doc.FormFields;
    // Field 30 and its kid 32 make a single record, so there are five records, not six.
    ASSERT_EQ(fields.size(), 5u);

    const TqxAcroFormField& text = *fields[0];
    // The full name joins the ancestors' /T values with a dot: 30 (Form), then 32 (Name).
    EXPECT_EQ(text.FullName, "Form.Name");
    EXPECT_EQ(text.Kind, 3);
    EXPECT_EQ(text.FieldValue, "John");
    // /Ff 4097 is 4096 + 1, the multiline and read-only field flags.
    EXPECT_TRUE(text.ReadOnly);
    EXPECT_TRUE(text.Multiline);
    EXPECT_EQ(text.MaxLen, 20);
    EXPECT_EQ(text.Quadding, 1);
    EXPECT_EQ(text.AnnotFlags, 4);
    ASSERT_NE(text.FontInfo, nullptr);
    // Taken from the field's own /DA, not the form's default: size 12 and colour 0 0 1 rg, kept
    // with a leading space.
    EXPECT_EQ(text.FontInfo->ResourceName, "/Helv");
    EXPECT_EQ(text.FontInfo->FontSize, 12);  // the copy on the record keeps the size in the platform font only
    EXPECT_EQ(text.FontInfo->ColorText, " 0 0 1 rg");
    EXPECT_EQ(text.FontInfo->FontName, "Helvetica");
    EXPECT_TRUE(text.FontInfo->Bold);
    EXPECT_FALSE(text.FontInfo->Italic);

    const TqxAcroFormField& radio = *fields[1];
    EXPECT_EQ(radio.FullName, "Choice");
    // /Ff 49152 is 32768 + 16384 and holds the radio bit, so the kind is 1.
    EXPECT_EQ(radio.Kind, 1);
    // Options are the kids' appearance state names other than /Off; the value is the /V name
    // without its slash.
    EXPECT_EQ(radio.Options, (Options{"A", "B"}));
    EXPECT_EQ(radio.FieldValue, "B");

    const TqxAcroFormField& check = *fields[2];
    EXPECT_EQ(check.FullName, "\xC0");  // U+0410 in the single-byte code page
    EXPECT_EQ(check.Kind, 2);
    // Unlike the radio group, the check box keeps /Off among its options.
    EXPECT_EQ(check.Options, (Options{"Off", "Yes"}));

    // A widget kid without /Opt leaves the choice list as it is.
    const TqxAcroFormField& choice = *fields[3];
    EXPECT_EQ(choice.Kind, 4);
    // The two-string entry [(bx) (b)] gives its first string.
    EXPECT_EQ(choice.Options, (Options{"a", "bx", "c"}));

    // A value given as a stream (loaded with the page's annotations) is decoded through its filters.
    EXPECT_EQ(fields[4]->FieldValue, "Hello");
}

TEST(FormReading, DirectFormBecomesAnIndirectObject) {
    TqxCustomPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(FormDocument(kDirectForm).WriteTo("form-direct.pdf")));
    // The inline dictionary is replaced by a reference to a new object numbered above 51, the
    // highest number in the file.
    const auto* reference = As<TqxPDFIndirectReference>(doc.Catalog->AcroForm.get());
    ASSERT_NE(reference, nullptr);
    TqxPDFIndirectObject* form = doc.ObjectStore->Find(reference);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->UseCount, 2);
    EXPECT_GT(form->ObjectNumber, 51);
    const auto* dict = As<TqxPDFDictObject>(form->Value.get());
    ASSERT_NE(dict, nullptr);
    EXPECT_NE(dict->GetValue("/Fields"), nullptr);
    // Objects reached from the form must be loaded and in use for the writer: fields and kids 30
    // to 35, font 40 and appearance stream 50.
    for (int number : {30, 31, 32, 33, 34, 35, 40, 50}) {
        const int index = doc.ObjectStore->IndexOf(doc.DocumentID(), number, 0);
        ASSERT_GE(index, 0) << number;
        EXPECT_GT(doc.ObjectStore->GetObject(index)->UseCount, 0) << number;
    }
}

TEST(FormReading, IndirectFormStaysAReference) {
    TqxCustomPDFDocument doc;
    // Object 60 holds the same dictionary as kDirectForm, so only how the catalog holds it
    // differs.
    ASSERT_TRUE(doc.LoadFromFile(FormDocument("60 0 R", "60", kDirectForm).WriteTo("form-indirect.pdf")));
    const auto* reference = As<TqxPDFIndirectReference>(doc.Catalog->AcroForm.get());
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->ObjectNumber, 60);
    ASSERT_NE(doc.FormFields, nullptr);
    EXPECT_EQ(doc.FormFields->size(), 5u);
}

// A loop back to an ancestor is read once, with a warning, as other readers do.
TEST(FormReading, FieldThatIsItsOwnAncestorIsReadOnce) {
    TqxCustomPDFDocument doc;
    const std::string path =
        FormDocument("<< /Fields [60 0 R] >>", "60", "<< /T (Loop) /FT /Tx /Kids [60 0 R] >>").WriteTo("form-cycle.pdf");
    ASSERT_TRUE(doc.LoadFromFile(path));
    ASSERT_NE(doc.FormFields, nullptr);
    EXPECT_EQ(doc.FormFields->size(), 1u);
    EXPECT_NE(std::find(doc.Warnings().begin(), doc.Warnings().end(), "form field 60 is listed more than once; read once"),
              doc.Warnings().end());
}

TEST(FormReading, FieldsThatAreNoArrayAreLeftAsTheyAre) {
    TqxCustomPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(FormDocument("<< /Fields /potato >>").WriteTo("form-fields-name.pdf")));
    // Both a null and an empty FormFields are accepted.
    EXPECT_TRUE(doc.FormFields == nullptr || doc.FormFields->empty());
    EXPECT_NE(std::find(doc.Warnings().begin(), doc.Warnings().end(), "the form's /Fields is not an array; no fields read"),
              doc.Warnings().end());
}

TEST(FormReading, FieldKinds) {
    struct KindCase {
        const char* type;
        int32_t flags;
        uint8_t kind;
    };
    // /Btn with 65536 gives 0 even with 32768 also set; 32768 alone gives 1, no flags or -1 give
    // 2; /Tx gives 3 whatever the flags.
    for (const KindCase& c : {KindCase{"/Btn", 65536, 0}, KindCase{"/Btn", 65536 | 32768, 0}, KindCase{"/Btn", 32768, 1},
                              KindCase{"/Btn", 0, 2}, KindCase{"/Btn", -1, 2}, KindCase{"/Tx", 65536, 3},
                              KindCase{"/Ch", 0, 4}, KindCase{"/Unknown", 0, 4}, KindCase{"/Sig", 0, 5}})
        EXPECT_EQ(TqxCustomPDFDocument::GetFieldKind(c.type, c.flags), c.kind) << c.type << " " << c.flags;
}

}  // namespace
}  // namespace qx
