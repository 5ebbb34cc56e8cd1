// qpdf as the judge of the writing side: a small PDF whose /O, /U, /P, /ID and
// encrypted string and stream come from TqxPDFEncryption must open in qpdf
// with the same passwords, file key and plain bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "RunTool.h"
#include "TestHex.h"
#include "qxPDFCrypt.h"

namespace qx {
namespace {

using namespace test;
using L = TqxPDFEncryptionLevel;
using P = TqxUserPermissionsType;

// qpdf's filtered stream data for object 4 must equal this text byte for byte.
const std::string kContent = "BT /F1 12 Tf 20 100 Td (Locked by Ferrask) Tj ET\n";
const std::string kTitle = "Ferrask title";

// Hex digits in upper case for the PDF hex strings written below, two digits per byte.
std::string UpperHex(const std::string& bytes) {
    std::string hex = ToHex(bytes);
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

// One page whose content stream is object 4 and whose /Info (object 5) has a title.
std::string EncryptedPdf(const TqxPDFEncryption& e) {
    // Chooses the dictionary entries /V 2 /R 3 /Length 128 for 128 bits, and /V 1 /R 2 /Length 40
    // otherwise.
    const bool r3 = e.Level() == L::el128bit;
    // Encrypted with object number 4, generation 0, because that is the stream's object. The title
    // below uses 5 for the same reason; any other number would make qpdf derive another key.
    const std::string cipher = e.EncryptData(kContent, 4, 0);
    // Array order sets the object numbers: index i becomes object i + 1. The 4, the 5 and the
    // trailer's references all rely on this order.
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
        "<< /Length " + std::to_string(cipher.size()) + " >>\r\nstream\r\n" + cipher + "\r\nendstream",
        "<< /Title <" + UpperHex(e.EncryptData(kTitle, 5, 0)) + "> >>",
        "<< /Filter /Standard /O <" + UpperHex(e.GetOwnerKey()) + "> /U <" + UpperHex(e.GetUserKey()) +
            "> /P " + std::to_string(e.GetPermissionValue()) + (r3 ? " /V 2 /R 3 /Length 128" : " /V 1 /R 2 /Length 40") +
            " >>",
    };
    std::string pdf = "%PDF-1.4\r\n";
    // The table declares 7 entries: the free object 0 plus the six objects below.
    std::string xref = "xref\r\n0 7\r\n0000000000 65535 f\r\n";
    int number = 1;
    for (const auto& body : objects) {
        // Each xref entry is exactly 20 bytes: a 10-digit offset, space, 5-digit generation,
        // space, 'n', CR LF. The 21st byte holds snprintf's terminator.
        char entry[21];
        // The offset is taken before the object is appended, so it points at the object's "N 0
        // obj" line.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", pdf.size());
        xref += entry;
        pdf += std::to_string(number++) + " 0 obj\r\n" + body + "\r\nendobj\r\n";
    }
    // startxref must point at the "xref" keyword, which begins right after the last object.
    const std::size_t xrefOffset = pdf.size();
    // Both /ID elements are the same 16 bytes from GetFileId, as hex.
    const std::string id = "<" + UpperHex(e.GetFileId()) + ">";
    pdf += xref + "trailer\r\n<< /Size 7 /Root 1 0 R /Info 5 0 R /Encrypt 6 0 R /ID [" + id + id +
           "] >>\r\nstartxref\r\n" + std::to_string(xrefOffset) + "\r\n%%EOF\r\n";
    return pdf;
}

// The whole suite is skipped when qpdf cannot be found. The file name carries the process id, and
// TearDown deletes the file after each test.
class QpdfReadsOurEncryption : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ToolAvailable("qpdf")) GTEST_SKIP() << "qpdf is not installed (scripts/install-deps installs it)";
    }
    void TearDown() override { std::filesystem::remove(path_); }

    void Write(const std::string& pdf) { std::ofstream(path_, std::ios::binary) << pdf; }
    ToolResult Qpdf(std::vector<std::string> args, const std::string& password) {
        args.insert(args.begin(), "qpdf");
        args.push_back("--password=" + password);
        args.push_back(path_.string());
        return RunTool(args);
    }

    std::filesystem::path path_ =
        std::filesystem::temp_directory_path() / ("ferrask-crypt-" + std::to_string(::getpid()) + ".pdf");
};

// Eight files, one per level, password pair and permission set. Each must open in qpdf with both
// passwords and give qpdf the same key, /P and plain data.
TEST_F(QpdfReadsOurEncryption, PasswordsKeysPermissionsAndDataAtBothLevels) {
    struct Passwords { std::string owner, user; };
    const Passwords passwords[] = {{"93R.;p.Wdxz>mku27", ""}, {"owner", "user"}};
    const TqxUserPermissions permissionSets[] = {
        {}, {P::AllowPrint, P::AllowCopy, P::AllowFormFill, P::AllowHighResPrint}};
    for (L level : {L::el40bit, L::el128bit}) {
        for (const auto& pw : passwords) {
            for (const auto permissions : permissionSets) {
                SCOPED_TRACE("level " + std::to_string(int(level)) + " user '" + pw.user + "' permissions " +
                             std::to_string(permissions.Bits()));
                TqxPDFEncryptionSettings s;
                s.SetLevel(level);
                s.SetOwnerPassword(pw.owner);
                s.SetUserPassword(pw.user);
                s.SetUserPermissions(permissions);
                const TqxPDFEncryption e("Output1.pdf", s, "D:20240229120000");
                Write(EncryptedPdf(e));

                // These are lines exactly as qpdf's --show-encryption output prints them, each
                // ending in a newline.
                const std::string expectKey = "Encryption key = " + ToHex(e.FileKey()) + "\n";
                const std::string expectP = "P = " + std::to_string(e.GetPermissionValue()) + "\n";
                const ToolResult asOwner = Qpdf({"--show-encryption", "--show-encryption-key"}, pw.owner);
                EXPECT_EQ(asOwner.status, 0);
                EXPECT_NE(asOwner.output.find("Supplied password is owner password"), std::string::npos) << asOwner.output;
                // With the owner password, qpdf must recover the user password from /O.
                EXPECT_NE(asOwner.output.find("User password = " + pw.user + "\n"), std::string::npos) << asOwner.output;
                EXPECT_NE(asOwner.output.find(expectKey), std::string::npos) << asOwner.output;
                EXPECT_NE(asOwner.output.find(expectP), std::string::npos) << asOwner.output;

                const ToolResult asUser = Qpdf({"--show-encryption", "--show-encryption-key"}, pw.user);
                EXPECT_EQ(asUser.status, 0);
                EXPECT_NE(asUser.output.find("Supplied password is user password"), std::string::npos) << asUser.output;
                EXPECT_NE(asUser.output.find(expectKey), std::string::npos) << asUser.output;

                // A wrong password must make qpdf exit with status 2.
                EXPECT_EQ(Qpdf({"--show-object=1"}, "wrong").status, 2);
                EXPECT_EQ(Qpdf({"--show-object=4", "--filtered-stream-data"}, pw.user).output, kContent);
                // The decrypted title must show as a literal string in qpdf's output for object 5.
                EXPECT_NE(Qpdf({"--show-object=5"}, pw.user).output.find("(" + kTitle + ")"), std::string::npos);
                // qpdf's structural check must pass with the user password.
                EXPECT_EQ(Qpdf({"--check"}, pw.user).status, 0);
            }
        }
    }
}

}  // namespace
}  // namespace qx
