#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "qxCstPDFDoc.h"
#include "qxLiteralStrings.h"
#include "qxObjectTextBuilder.h"

namespace qx {
namespace {

using namespace std::string_literals;

// The literal-string token the writer writes for a stored entry, with the
// given encryptor (none: a file without encryption).
std::string StoredToken(TqxCustomPDFDocument& doc, const char* key, const TqxPDFEncryption* encryptor = nullptr) {
    const auto* string = As<TqxPDFStringObject>(doc.DocInfo().InfoDict().GetValue(key));
    if (!string || !doc.DocInfo().IsSetText(key)) return "<missing>";
    const TqxObjectTextBuilder text(*doc.ObjectStore, nullptr, encryptor, doc.Compression());
    return text.LiteralText(2, string->GetContent());
}

struct TitleCase {
    const char* name;
    std::u16string title;
    std::string token;  // the literal-string token stored for /Title
};

class InfoTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(InfoTitle, IsStoredAsMarkedUtf16LiteralAndReadBack) {
    TqxCustomPDFDocument doc;
    doc.DocInfo().SetTitle(GetParam().title);
    EXPECT_EQ(StoredToken(doc, "/Title"), GetParam().token);
    EXPECT_EQ(doc.DocInfo().Title(), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InfoTitle,
    ::testing::Values(
        TitleCase{"Latin", u"Report", "(\xFE\xFF\0R\0e\0p\0o\0r\0t)"s},
        TitleCase{"Empty", u"", "(\xFE\xFF)"},
        // U+0409 gives the bytes 04 09; the 09 must survive as an escape, not as spaces.
        TitleCase{"CyrillicTabByte", u"\u0409", "(\xFE\xFF\x04\\t)"},
        TitleCase{"Delimiters", u"a(b)\\", "(\xFE\xFF\0a\0\\(\0b\0\\)\0\\\\)"s}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InfoDates, AreStoredAsTextStringsAndReadBackFromTheCache) {
    TqxCustomPDFDocument doc;
    doc.DocInfo().SetCreationDate("D:20240102030405");
    EXPECT_EQ(StoredToken(doc, "/CreationDate"), "(\xFE\xFF\0D\0:\0002\0000\0002\0004\0000\0001\0000\0002\0000\0003\0000\0004\0000\0005)"s);
    EXPECT_EQ(doc.DocInfo().CreationDate(), "D:20240102030405");
    EXPECT_EQ(doc.DocInfo().ModDate(), "");
}

// The title is kept plain whatever the settings; the writer encrypts it for object 2.
TEST(InfoEncryption, StoredTitleStaysPlainAndIsWrittenEncryptedForObjectTwo) {
    TqxCustomPDFDocument doc;
    doc.Encryption().SetEnabled(true);
    doc.Encryption().SetOwnerPassword("owner");
    doc.DocInfo().SetTitle(u"Ab");
    EXPECT_EQ(StoredToken(doc, "/Title"), "(\xFE\xFF\0A\0b)"s);
    const TqxPDFEncryption encryptor("Output1.pdf", doc.Encryption(), "");
    const std::string token = StoredToken(doc, "/Title", &encryptor);
    ASSERT_GE(token.size(), 2u);
    const std::string encrypted = UnescapeLiteralString(token.substr(1, token.size() - 2));
    EXPECT_NE(encrypted, "\xFE\xFF\0A\0b"s);
    // RC4 is its own inverse with the same object key.
    EXPECT_EQ(encryptor.EncryptData(encrypted, 2, 0), "\xFE\xFF\0A\0b"s);
    EXPECT_EQ(doc.DocInfo().Title(), u"Ab");
}

struct DecodeCase {
    const char* name;
    std::string token;
    std::u16string text;
};

class TextStringDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TextStringDecoding, FollowsTheMarkerHexAndCodePageRules) {
    TqxCustomPDFDocument doc;
    EXPECT_EQ(doc.DecodeTextString(GetParam().token), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextStringDecoding,
    ::testing::Values(DecodeCase{"EmptyToken", "", u""}, DecodeCase{"EmptyLiteral", "()", u""},
                      DecodeCase{"EmptyHex", "<>", u""},
                      DecodeCase{"MarkedLiteral", "(\xFE\xFF\0A\0B)"s, u"AB"},
                      DecodeCase{"EscapedTabInMarkedLiteral", "(\xFE\xFF\x04\\t)", u"\u0409"},
                      DecodeCase{"MarkedHex", "<feff00410042>", u"AB"},
                      DecodeCase{"CodePageLiteral", "(Plan \xC0)", u"Plan \u0410"},
                      DecodeCase{"LeadingControlByteIsUtf16", "(\x04\x10\x04\x11)", u"\u0410\u0411"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextStrings, EncodeThenDecodeGivesTheTextBack) {
    TqxCustomPDFDocument doc;
    for (const std::u16string& text : {u""s, u"Report 2024"s, u"\u0409\u0430\u0434 (\\)"s, u"\u5C31\u5C0F"s})
        EXPECT_EQ(doc.DecodeTextString("(" + EscapeLiteralString(TqxCustomPDFDocument::TextStringBytes(text)) + ")"),
                  text);
}

// Information read from a file: string values are decoded from the bytes the
// parser already unescaped, never unescaped a second time.
TEST(InfoFromFile, ReadsLiteralHexAndMarkedValues) {
    test::TPdfFixture pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [] /Count 0 >>")
        .Object(3, "<< /Title (Plain) /Author <FEFF04100411> /Subject (\\376\\377\\\\1) "
                   "/Keywords 4 0 R /CreationDate (D:20200101) /ModDate <443A32303231> /Creator 7 >>")
        .Object(4, "(Indirect)")
        .Trailer("/Root 1 0 R /Info 3 0 R");
    TqxCustomPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(pdf.WriteTo("info.pdf")));
    EXPECT_EQ(doc.DocInfo().Title(), u"Plain");
    EXPECT_EQ(doc.DocInfo().Author(), u"\u0410\u0411");
    EXPECT_EQ(doc.DocInfo().Subject(), u"\u5C31");  // bytes FE FF 5C 31
    EXPECT_EQ(doc.DocInfo().Keywords(), u"");        // a reference is not a string
    EXPECT_EQ(doc.DocInfo().Creator(), u"");
    EXPECT_EQ(doc.DocInfo().CreationDate(), "D:20200101");
    EXPECT_EQ(doc.DocInfo().ModDate(), "D:2021");
    // The referenced value is loaded so that the writer can write it with the dictionary.
    const int index = doc.ObjectStore->IndexOf(doc.DocumentID(), 4, 0);
    ASSERT_GE(index, 0);
    EXPECT_GT(doc.ObjectStore->GetObject(index)->UseCount, 0);
}

}  // namespace
}  // namespace qx
