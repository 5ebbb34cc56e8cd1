// Encrypted input: files that qpdf encrypted open with the empty password as
// owner or user, and what we decrypt equals what qpdf decrypts; a file with a
// user password is refused without a handler and opened with one.
#include <gtest/gtest.h>

#include <filesystem>

#include "pdf/support/PdfFileBuilder.h"
#include "pdf/security/RunTool.h"
#include "qxPDFDoc.h"

using namespace qx;
using qx::test::PdfFileBuilder;
using qx::test::RunTool;

namespace {

// A one-page document with a compressed content stream and an information
// dictionary, for qpdf to encrypt.
std::filesystem::path PlainDocument() {
    // Six numbered objects: catalog, page tree, page, compressed content, information dictionary
    // and font. /Size 7 covers them plus object 0. The content text is checked again after
    // decryption.
    PdfFileBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                  "/Resources << /Font << /F1 6 0 R >> >> >>");
    pdf.Stream(4, "/Filter /FlateDecode", qx::test::Deflate("BT /F1 24 Tf 20 100 Td (Hello, world) Tj ET"));
    pdf.Object(5, "<< /Title (Secret title) /Producer (PdfFileBuilder) /CreationDate (D:20240102030405) >>");
    pdf.Object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.Table("<< /Size 7 /Root 1 0 R /Info 5 0 R >>");
    return pdf.Save("plain.pdf");
}

struct EncryptedCase {
    std::string name;
    int bits;
    std::string owner;
    bool objectStreams;
    bool opensAsOwner;
    bool restricted = false;  // printing and changing denied
};

// The user password is always empty and c.owner is the owner password. --static-id keeps the file
// ID fixed between runs, and --allow-weak-crypto lets qpdf write RC4. The restriction flags differ
// because qpdf's 40-bit and 128-bit modes spell their values differently. Exit status 3 is qpdf's
// success with warnings. An empty result tells the test that encryption failed.
std::string Encrypt(const EncryptedCase& c) {
    std::string out = (qx::test::TempDir() / (c.name + ".pdf")).string();
    std::vector<std::string> args = {"qpdf", "--allow-weak-crypto", "--static-id", PlainDocument().string(), out,
                                     "--encrypt", "", c.owner, std::to_string(c.bits)};
    // At 128 bits qpdf would otherwise choose AES, so this forces RC4.
    if (c.bits == 128) args.push_back("--use-aes=n");
    if (c.restricted) {
        args.push_back(c.bits == 128 ? "--print=none" : "--print=n");
        args.push_back(c.bits == 128 ? "--modify=none" : "--modify=n");
    }
    // "--" ends the encryption options; object stream generation is a general option that must
    // follow it.
    args.push_back("--");
    if (c.objectStreams) args.push_back("--object-streams=generate");
    int status = RunTool(args).status;
    if (status != 0 && status != 3) return "";
    return out;
}

class QpdfEncrypted : public ::testing::TestWithParam<EncryptedCase> {};

}  // namespace

TEST_P(QpdfEncrypted, OpensWithTheEmptyPasswordAndDecryptsLikeQpdf) {
    if (!qx::test::ToolAvailable("qpdf")) GTEST_SKIP() << "qpdf not installed";
    const EncryptedCase& c = GetParam();
    std::string file = Encrypt(c);
    ASSERT_FALSE(file.empty()) << "qpdf could not encrypt";

    TqxPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(file));
    EXPECT_TRUE(doc.IsEncrypted());
    // With an empty owner password the empty password opens as owner; with "secret" it opens only
    // as user.
    EXPECT_EQ(doc.IsOwner(), c.opensAsOwner);
    EXPECT_EQ(doc.PageCount(), 1);
    TqxPDFEncryptionSettings& settings = doc.Encryption();
    EXPECT_TRUE(settings.Enabled());
    EXPECT_EQ(settings.Level(), c.bits == 40 ? TqxPDFEncryptionLevel::el40bit : TqxPDFEncryptionLevel::el128bit);
    EXPECT_EQ(settings.CanChange(), c.opensAsOwner);
    using P = TqxUserPermissionsType;
    if (c.opensAsOwner) {
        // The restricted owner case checks that the owner keeps every permission whatever /P says.
        EXPECT_EQ(settings.UserPermissions(), TqxUserPermissions::Full());  // /P does not narrow the owner
    } else {
        TqxUserPermissions granted = settings.UserPermissions();
        EXPECT_EQ(granted.Contains(P::AllowPrint), !c.restricted);
        EXPECT_EQ(granted.Contains(P::AllowModify), !c.restricted);
        EXPECT_TRUE(granted.Contains(P::AllowCopy));
        // Opened as user, the owner password reads as empty, and any attempt to change the
        // settings must throw with the message below.
        EXPECT_EQ(settings.OwnerPassword(), "");  // generated, and hidden while locked
        try {
            settings.SetEnabled(false);
            FAIL() << "locked settings changed";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "User cannot change encryption settings");
        }
    }

    // The content stream: its raw (still compressed) bytes as qpdf decrypts them.
    auto* page = As<TqxPDFDictObject>(doc.PageList.at(0)->Value.get());
    ASSERT_TRUE(page);
    auto* contentsRef = As<TqxPDFIndirectReference>(page->GetValue("/Contents"));
    ASSERT_TRUE(contentsRef);
    TqxPDFIndirectObject* contents = doc.ObjectStore->Find(contentsRef);
    ASSERT_TRUE(contents);
    auto* stream = As<TqxPDFStreamObject>(contents->Value.get());
    ASSERT_TRUE(stream && stream->Data);
    // --raw-stream-data makes qpdf print the stream decrypted but still compressed, the same stage
    // as Data. Inflating it afterwards must recover the text that PlainDocument wrote.
    std::string expected = RunTool({"qpdf", "--password=", "--show-object=" + std::to_string(contentsRef->ObjectNumber),
                                    "--raw-stream-data", file})
                               .output;
    EXPECT_EQ(stream->Data->Bytes(), expected);
    // A borrowing buffer would still point into the file's encrypted bytes, so decrypted data has
    // to own its bytes.
    EXPECT_FALSE(stream->Data->IsBorrowing());  // decrypted: the bytes are its own
    EXPECT_EQ(qx::test::Inflate(std::string(stream->Data->Bytes())), "BT /F1 24 Tf 20 100 Td (Hello, world) Tj ET");

    // The title string, decrypted, against qpdf's view of the information dictionary.
    EXPECT_EQ(doc.DocInfo().Title(), u"Secret title");
    ASSERT_TRUE(doc.Trailer->Info);
    // The title must read as plain text both through DocInfo and in qpdf's decrypted view of the
    // information dictionary.
    std::string info =
        RunTool({"qpdf", "--password=", "--show-object=" + std::to_string(doc.Trailer->Info->ObjectNumber), file})
            .output;
    EXPECT_NE(info.find("/Title (Secret title)"), std::string::npos) << info;
}

// The structure alone, as the lock job checks a written file: the same pages
// and the same password verdict as a full load, and nothing the pages refer
// to is read.
TEST_P(QpdfEncrypted, StructureOnlyGivesTheSamePagesAndAccessWithoutContent) {
    if (!qx::test::ToolAvailable("qpdf")) GTEST_SKIP() << "qpdf not installed";
    const EncryptedCase& c = GetParam();
    std::string file = Encrypt(c);
    ASSERT_FALSE(file.empty()) << "qpdf could not encrypt";

    TqxPDFDocument doc;
    // Structure-only mode must be set before loading; it must still decide owner or user access as
    // a full load does.
    doc.SetStructureOnly(true);
    ASSERT_TRUE(doc.LoadFromFile(file));
    EXPECT_TRUE(doc.IsEncrypted());
    EXPECT_EQ(doc.IsOwner(), c.opensAsOwner);
    ASSERT_EQ(doc.PageCount(), 1);
    auto* page = As<TqxPDFDictObject>(doc.PageList.at(0)->Value.get());
    ASSERT_TRUE(page);
    const auto* contents = As<TqxPDFIndirectReference>(page->GetValue("/Contents"));
    ASSERT_TRUE(contents);
    // Object streams are read whole, with what their objects refer to.
    if (!c.objectStreams) {
        EXPECT_FALSE(doc.ObjectStore->Find(contents));
    }
}

// Fields in order: name, key bits, owner password, object streams, whether the empty password
// gives owner access, and restrictions.
INSTANTIATE_TEST_SUITE_P(
    Levels, QpdfEncrypted,
    ::testing::Values(EncryptedCase{"rc4-40-owner", 40, "", false, true},
                      EncryptedCase{"rc4-40-user", 40, "secret", false, false},
                      EncryptedCase{"rc4-128-owner", 128, "", false, true},
                      EncryptedCase{"rc4-128-user", 128, "secret", false, false},
                      EncryptedCase{"rc4-128-user-objstm", 128, "secret", true, false},
                      EncryptedCase{"rc4-40-restricted-user", 40, "secret", false, false, true},
                      EncryptedCase{"rc4-128-restricted-user", 128, "secret", false, false, true},
                      EncryptedCase{"rc4-128-restricted-owner", 128, "", false, true, true}),
    [](const auto& info) {
        // Google Test accepts only letters, digits and underscores in parameter names, so each "-"
        // becomes "_".
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == '-') ch = '_';
        return name;
    });

namespace {

const std::string kPasswordFile =
    FERRASK_CORPUS_DIR "/005-libreoffice-writer-password/libreoffice-writer-password.pdf";

}  // namespace

// Without OnPassword the user password cannot be supplied. The load fails and leaves no pages, yet
// the document still reports encryption and the loader has stopped reading.
TEST(UserPassword, RefusedWithoutAHandler) {
    if (!std::filesystem::exists(kPasswordFile)) GTEST_SKIP() << "corpus not present";
    TqxPDFDocument doc;
    EXPECT_FALSE(doc.LoadFromFile(kPasswordFile));
    EXPECT_FALSE(doc.IsLoaded());
    EXPECT_EQ(doc.PageCount(), 0);
    EXPECT_TRUE(doc.IsEncrypted());
    EXPECT_FALSE(doc.Loader().IsReading());
}

TEST(UserPassword, OpenedThroughTheHandler) {
    if (!std::filesystem::exists(kPasswordFile)) GTEST_SKIP() << "corpus not present";
    TqxPDFDocument doc;
    std::vector<int> tries;
    // The handler is called with attempts 0 and 1: "wrong" is refused and "openpassword" opens the
    // file, with user access only.
    doc.OnPassword = [&](TqxCustomPDFDocument&, std::string& password, bool&, int attempt) {
        tries.push_back(attempt);
        password = attempt == 0 ? "wrong" : "openpassword";
    };
    EXPECT_TRUE(doc.LoadFromFile(kPasswordFile));
    EXPECT_EQ(tries, (std::vector<int>{0, 1}));
    EXPECT_FALSE(doc.IsOwner());
    EXPECT_FALSE(doc.Encryption().CanChange());
    EXPECT_EQ(doc.Encryption().UserPassword(), "openpassword");
    EXPECT_GT(doc.PageCount(), 0);
}

// continueTrying is true after attempts 0 and 1 and false after 2, giving three calls. The
// password grows by "x" each time, showing the handler sees its own last value. Giving up resets
// the document to unloaded with no pages.
TEST(UserPassword, AHandlerThatGivesUpResetsTheDocument) {
    if (!std::filesystem::exists(kPasswordFile)) GTEST_SKIP() << "corpus not present";
    TqxPDFDocument doc;
    int calls = 0;
    doc.OnPassword = [&](TqxCustomPDFDocument&, std::string& password, bool& continueTrying, int attempt) {
        ++calls;
        password += "x";  // the password keeps the handler's last value
        continueTrying = attempt < 2;
    };
    EXPECT_FALSE(doc.LoadFromFile(kPasswordFile));
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(doc.IsLoaded());
    EXPECT_EQ(doc.PageCount(), 0);
}

// The password is "Qxlocked" followed only by digits. The test takes the 14 characters after the
// word as fixed width and the number from index 22 as up to 10 digits with no leading zero. Length
// 23 allows a one-digit number, which may be "0".
TEST(GeneratedOwnerPassword, WordDateAndRandomNumber) {
    std::string a = TqxCustomPDFDocument::GenerateOwnerPassword();
    std::string b = TqxCustomPDFDocument::GenerateOwnerPassword();
    for (const std::string& p : {a, b}) {
        EXPECT_GE(p.size(), 23u);
        EXPECT_LE(p.size(), 32u);
        EXPECT_EQ(p.substr(0, 8), "Qxlocked");
        EXPECT_EQ(p.substr(8).find_first_not_of("0123456789"), std::string::npos) << p;
        EXPECT_TRUE(p[22] != '0' || p.size() == 23) << p;  // no leading zeros in the number
    }
    // Two calls in a row must differ.
    EXPECT_NE(a, b);  // two draws from the system's random source
}
