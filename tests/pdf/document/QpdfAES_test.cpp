// Files that qpdf encrypted with AES-128 (revision 4) and AES-256 (revisions
// 5 and 6) open as qpdf says they do, and every string and stream decrypts
// to the bytes qpdf decrypts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "pdf/support/PdfFileBuilder.h"
#include "pdf/security/RunTool.h"
#include "qxPDFDoc.h"

namespace qx {
namespace {

using test::RunTool;
using L = TqxPDFEncryptionLevel;

// The page's text; it is deflated into object 4, and the decrypted stream must inflate back to
// exactly these bytes.
const std::string kContent = "BT /F1 24 Tf 20 100 Td (Hello, world) Tj ET";
// Written uncompressed as object 7, and Encrypt turns stream compression off, so the decrypted
// metadata must equal this string byte for byte.
const std::string kMetadata = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'/>";

// One page with a compressed content stream, metadata and a title.
std::filesystem::path PlainDocument() {
    // Builds a new unencrypted source for each call with fixed numbers: catalog 1, pages 2, page
    // 3, contents 4, info 5, font 6, metadata 7.
    test::PdfFileBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Metadata 7 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                  "/Resources << /Font << /F1 6 0 R >> >> >>");
    pdf.Stream(4, "/Filter /FlateDecode", test::Deflate(kContent));
    pdf.Object(5, "<< /Title (Secret title) /Producer (PdfFileBuilder) >>");
    pdf.Object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.Stream(7, "/Type /Metadata /Subtype /XML", kMetadata);
    // /Size 8 covers objects 0 to 7, and /Info 5 carries the title that ExpectDecryptedLikeQpdf
    // reads back as a decrypted string.
    pdf.Table("<< /Size 8 /Root 1 0 R /Info 5 0 R >>");
    return pdf.Save("aes-plain.pdf");
}

enum class Opens { AsOwner, AsUser, Refused };

// One qpdf encryption setup, the access the empty password must give, and the level the document
// must then report.
struct AESCase {
    std::string name;
    std::vector<std::string> qpdfOptions;  // key length and options, before "--"
    std::string user, owner;
    Opens withEmptyPassword;
    L level;
    // When set, qpdf packs objects into object streams, so the page tree and page are reached only
    // through decrypted object streams.
    bool objectStreams = false;
};

// Makes gtest print only the case's name in failure messages, not the raw bytes of the struct.
void PrintTo(const AESCase& c, std::ostream* out) { *out << c.name; }

// Writes TempDir/<name>.pdf and returns its path when qpdf exits with 0 or 3; any other status
// gives "", which each test asserts against before it goes on.
std::string Encrypt(const AESCase& c) {
    const std::string out = (test::TempDir() / (c.name + ".pdf")).string();
    // The user and owner passwords follow --encrypt as positional arguments; an empty string is
    // passed on as an empty password.
    std::vector<std::string> args = {"qpdf", "--allow-weak-crypto", PlainDocument().string(), out,
                                     "--encrypt", c.user, c.owner};
    args.insert(args.end(), c.qpdfOptions.begin(), c.qpdfOptions.end());
    // "--" closes the --encrypt group, so the case's key length and options must come before it
    // and general options after it.
    args.push_back("--");
    args.push_back("--compress-streams=n");  // the metadata stays as it was written
    if (c.objectStreams) args.push_back("--object-streams=generate");
    const int status = RunTool(args).status;
    return status == 0 || status == 3 ? out : "";
}

// Asks qpdf for one object's stream. --raw-stream-data gives the bytes decrypted but still
// filtered, and --filtered-stream-data gives them decoded as well.
std::string QpdfStream(const std::string& file, const std::string& password, int32_t number, const char* mode) {
    return RunTool({"qpdf", "--password=" + password, "--show-object=" + std::to_string(number), mode, file}).output;
}

// Sets number from the reference before the lookup, so callers can ask qpdf for the same object.
// Returns null for a direct value, an object the store lacks, or a value that is no stream.
TqxPDFStreamObject* StreamOf(TqxPDFDocument& doc, TqxPDFObject* reference, int32_t& number) {
    auto* ref = As<TqxPDFIndirectReference>(reference);
    if (!ref) return nullptr;
    number = ref->ObjectNumber;
    TqxPDFIndirectObject* object = doc.ObjectStore->Find(ref);
    return object ? As<TqxPDFStreamObject>(object->Value.get()) : nullptr;
}

// Everything the document decrypted against what qpdf decrypts with the same password.
void ExpectDecryptedLikeQpdf(TqxPDFDocument& doc, const std::string& file, const std::string& password) {
    ASSERT_EQ(doc.PageCount(), 1);
    auto* page = As<TqxPDFDictObject>(doc.PageList.at(0)->Value.get());
    ASSERT_TRUE(page);
    int32_t number = 0;
    TqxPDFStreamObject* contents = StreamOf(doc, page->GetValue("/Contents"), number);
    ASSERT_TRUE(contents && contents->Data);
    // The document keeps the content stream deflated, so its bytes must equal qpdf's raw data, and
    // only after inflating do they match qpdf's filtered data and kContent.
    const std::string raw(contents->Data->Bytes());
    EXPECT_EQ(raw, QpdfStream(file, password, number, "--raw-stream-data"));
    EXPECT_EQ(test::Inflate(raw), QpdfStream(file, password, number, "--filtered-stream-data"));
    EXPECT_EQ(test::Inflate(raw), kContent);

    ASSERT_TRUE(doc.Catalog->Metadata);
    // number is reused for the metadata object. With --cleartext-metadata this stream was never
    // encrypted, so equality also shows that it is not decrypted a second time.
    TqxPDFStreamObject* metadata = StreamOf(doc, doc.Catalog->Metadata.get(), number);
    ASSERT_TRUE(metadata && metadata->Data);
    EXPECT_EQ(metadata->Data->Bytes(), QpdfStream(file, password, number, "--filtered-stream-data"));
    EXPECT_EQ(metadata->Data->Bytes(), kMetadata);

    // The title is an encrypted string, not a stream, so this checks string decryption apart from
    // stream decryption.
    EXPECT_EQ(doc.DocInfo().Title(), u"Secret title");
}

class QpdfAESFiles : public ::testing::TestWithParam<AESCase> {
protected:
    void SetUp() override {
        if (!test::ToolAvailable("qpdf")) GTEST_SKIP() << "qpdf is not installed (scripts/install-deps installs it)";
    }
};

TEST_P(QpdfAESFiles, OpenWithTheEmptyPasswordAsQpdfSaysAndDecryptLikeQpdf) {
    const AESCase& c = GetParam();
    const std::string file = Encrypt(c);
    ASSERT_FALSE(file.empty()) << "qpdf could not encrypt";

    // qpdf's own verdict on the empty password.
    const std::string shown = RunTool({"qpdf", "--password=", "--show-encryption", file}).output;
    // qpdf's verdict is asserted against the case first, so a wrong entry in the table fails here
    // before the document is judged. Owner access must also report the user password, because
    // qpdfUser is expected for every case except Refused.
    const bool qpdfOwner = shown.find("Supplied password is owner password") != std::string::npos;
    const bool qpdfUser = shown.find("Supplied password is user password") != std::string::npos;
    ASSERT_EQ(c.withEmptyPassword == Opens::AsOwner, qpdfOwner) << shown;
    ASSERT_EQ(c.withEmptyPassword != Opens::Refused, qpdfUser) << shown;

    TqxPDFDocument doc;
    doc.SetShowSetupDialog(false);
    const bool loaded = doc.LoadFromFile(file);
    // No password handler is set, so the load must succeed exactly when the empty password opens
    // the file.
    ASSERT_EQ(loaded, c.withEmptyPassword != Opens::Refused);
    if (!loaded) return;
    EXPECT_EQ(doc.IsOwner(), c.withEmptyPassword == Opens::AsOwner);
    // Changing the encryption is allowed only with owner access.
    EXPECT_EQ(doc.Encryption().CanChange(), doc.IsOwner());
    EXPECT_EQ(doc.Encryption().Level(), c.level);
    ExpectDecryptedLikeQpdf(doc, file, "");
}

TEST_P(QpdfAESFiles, OpenWithTheirPasswordsThroughTheHandler) {
    const AESCase& c = GetParam();
    const std::string file = Encrypt(c);
    ASSERT_FALSE(file.empty()) << "qpdf could not encrypt";
    struct Try { std::string password; bool owner; };
    // The first try uses the user password, which gives owner access only when no owner password
    // is set. The second uses the owner password, or the user password again when there is none,
    // and must give owner access. For example, aes128-user tries "secret" and expects no owner
    // access, then "owner" and expects it.
    for (const Try& t : {Try{c.user, c.owner.empty()}, Try{c.owner.empty() ? c.user : c.owner, true}}) {
        SCOPED_TRACE("password '" + t.password + "'");
        TqxPDFDocument doc;
        doc.SetShowSetupDialog(false);
        // continueTrying is true only when tries is 0, so the handler hands over its password on
        // the first call and then asks to stop.
        doc.OnPassword = [&t](TqxCustomPDFDocument&, std::string& password, bool& continueTrying, int tries) {
            password = t.password;
            continueTrying = tries == 0;
        };
        ASSERT_TRUE(doc.LoadFromFile(file));
        EXPECT_EQ(doc.IsOwner(), t.owner);
        ExpectDecryptedLikeQpdf(doc, file, t.password);
    }
}

// aes256-revision5 forces revision 5 and the rest of the 256-bit cases get qpdf's default.
// rc4-crypt-filters uses V4 crypt filters with RC4 and must still report el128bit.
INSTANTIATE_TEST_SUITE_P(
    Revisions, QpdfAESFiles,
    ::testing::Values(
        AESCase{"aes128-no-passwords", {"128", "--use-aes=y"}, "", "", Opens::AsOwner, L::el128bit},
        AESCase{"aes128-empty-user", {"128", "--use-aes=y"}, "", "owner", Opens::AsUser, L::el128bit},
        AESCase{"aes128-user", {"128", "--use-aes=y"}, "secret", "owner", Opens::Refused, L::el128bit},
        AESCase{"aes128-clear-metadata", {"128", "--use-aes=y", "--cleartext-metadata"}, "", "", Opens::AsOwner,
                L::el128bit},
        AESCase{"aes128-object-streams", {"128", "--use-aes=y"}, "", "owner", Opens::AsUser, L::el128bit, true},
        AESCase{"rc4-crypt-filters", {"128", "--use-aes=n", "--force-V4"}, "", "", Opens::AsOwner, L::el128bit},
        AESCase{"aes256-no-passwords", {"256"}, "", "", Opens::AsOwner, L::elAES256},
        AESCase{"aes256-empty-user", {"256"}, "", "owner", Opens::AsUser, L::elAES256},
        AESCase{"aes256-user", {"256"}, "secret", "owner", Opens::Refused, L::elAES256},
        AESCase{"aes256-clear-metadata", {"256", "--cleartext-metadata"}, "", "owner", Opens::AsUser, L::elAES256},
        AESCase{"aes256-object-streams", {"256"}, "", "owner", Opens::AsUser, L::elAES256, true},
        AESCase{"aes256-revision5", {"256", "--force-R5"}, "", "owner", Opens::AsUser, L::elAES256}),
    [](const auto& info) {
        // gtest parameter names may hold only letters, digits and underscores, so each '-' becomes
        // '_'.
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == '-') ch = '_';
        return name;
    });

// A stream whose last cipher block is damaged decrypts to a wrong padding:
// the load fails and says so, it neither crashes nor drops the stream.
TEST(QpdfAESDamage, AWrongPaddingFailsTheLoadWithAClearMessage) {
    if (!test::ToolAvailable("qpdf")) GTEST_SKIP() << "qpdf is not installed";
    for (const char* bits : {"128", "256"}) {
        SCOPED_TRACE(std::string("bits ") + bits);
        const std::string file = (test::TempDir() / (std::string("aes-damaged-") + bits + ".pdf")).string();
        // Fixed ID and IV give the same file on each run. Both passwords are empty, so the load
        // needs no handler. Object streams are disabled so the content stream stands in the file
        // as a plain object.
        std::vector<std::string> args = {"qpdf", "--static-id", "--static-aes-iv", PlainDocument().string(), file,
                                         "--encrypt", "", "", bits};
        // At 128 bits qpdf needs --use-aes=y to use AES, while 256 bits is AES regardless.
        if (std::string(bits) == "128") args.push_back("--use-aes=y");
        for (const char* option : {"--", "--object-streams=disable", "--compress-streams=n"}) args.push_back(option);
        ASSERT_EQ(RunTool(args).status, 0);
        std::string bytes;
        {
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        // The last byte before the content stream's last cipher block.
        const std::size_t end = bytes.find("endstream", bytes.find("/FlateDecode"));
        ASSERT_NE(end, std::string::npos);
        std::size_t last = end;
        while (bytes[last - 1] == '\n' || bytes[last - 1] == '\r') --last;
        // last-17 is the final byte of the next-to-last 16-byte block. In CBC, flipping one of its
        // bits flips the same bit of the last plaintext byte, which is the padding length. For
        // example, 0x05 becomes 0x04 while the padding bytes still hold 0x05.
        bytes[last - 17] ^= 0x01;
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

        TqxPDFDocument doc;
        doc.SetShowSetupDialog(false);
        // A load that returns counts as a failure, and an exception of another type escapes the
        // test and fails it too.
        try {
            doc.LoadFromFile(file);
            ADD_FAILURE() << "loaded";
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find("padding"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// Files of qpdf's own collection whose metadata stream says how it is
// encrypted itself: /Filter /Crypt with the /Identity crypt filter (named, or
// by default). The stream is read in clear, loses its /Crypt filter (the data
// is kept decrypted) and equals what qpdf decodes.
TEST(QpdfAESFiles, StreamsWithTheirOwnCryptFilterAreReadInClear) {
    if (!test::ToolAvailable("qpdf")) GTEST_SKIP() << "qpdf is not installed";
    // A folder next to the source tree. GTEST_SKIP inside the loop ends the whole test, so the
    // second file is not checked when the first is absent.
    const std::string folder = FERRASK_SOURCE_DIR "/../shared/corpus-qpdf/";
    for (const char* name : {"metadata-crypt-filter.pdf", "minimal-signed-restricted.pdf"}) {
        SCOPED_TRACE(name);
        const std::string file = folder + name;
        if (!std::filesystem::exists(file)) GTEST_SKIP() << "qpdf's collection is not present";
        TqxPDFDocument doc;
        doc.SetShowSetupDialog(false);
        ASSERT_TRUE(doc.LoadFromFile(file));
        // The /Identity crypt filter must be handled without a warning.
        EXPECT_TRUE(doc.Warnings().empty());
        ASSERT_TRUE(doc.Catalog->Metadata);
        int32_t number = 0;
        TqxPDFStreamObject* metadata = StreamOf(doc, doc.Catalog->Metadata.get(), number);
        ASSERT_TRUE(metadata && metadata->Data);
        // The data is kept already decoded, so neither the filter nor its parameters may remain on
        // the stream.
        EXPECT_EQ(metadata->Dict->GetValue("/Filter"), nullptr);
        EXPECT_EQ(metadata->Dict->GetValue("/DecodeParms"), nullptr);
        EXPECT_EQ(metadata->Data->Bytes(), QpdfStream(file, "", number, "--filtered-stream-data"));
    }
}

}  // namespace
}  // namespace qx
