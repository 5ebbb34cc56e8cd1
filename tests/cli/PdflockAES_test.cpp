// pdflock --aes256 chooses AES-256 for the locked file, and --info tells how
// an input is encrypted: handler, revision, method and key length.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/Corpus.h"
#include "support/RunCommand.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::Quoted;
using testsupport::RunCommand;
using testsupport::ScratchFolder;
using testsupport::kFourPages;

std::string Pdflock(const std::string& arguments) {
    // Standard error is merged into the returned text so that messages can be searched too; the
    // exit code is not looked at.
    return RunCommand(Quoted(FERRASK_PDFLOCK) + " " + arguments + " 2>&1").output;
}

std::string ShownEncryption(const std::string& file) {
    // Opened with an empty password, so files whose user password is empty can be shown.
    return RunCommand("qpdf --show-encryption --password= " + Quoted(file) + " 2>&1").output;
}

TEST(PdflockAES, TheFlagChoosesAES256AndRC4StaysTheDefault) {
    FERRASK_SKIP_WITHOUT_CORPUS();
    ScratchFolder folder;
    // The two runs differ only in --aes256; inside each -o folder the locked file keeps the
    // input's name.
    Pdflock(Quoted(kFourPages) + " --aes256 -o " + Quoted(folder.File("aes")));
    Pdflock(Quoted(kFourPages) + " -o " + Quoted(folder.File("rc4")));
    const std::string aes = ShownEncryption(folder.File("aes/pdflatex-4-pages.pdf"));
    // Revision 6 with AESv3 means AES-256; the newline keeps a longer number such as 60 from
    // matching.
    EXPECT_NE(aes.find("R = 6\n"), std::string::npos) << aes;
    EXPECT_NE(aes.find("file encryption method: AESv3"), std::string::npos) << aes;
    const std::string rc4 = ShownEncryption(folder.File("rc4/pdflatex-4-pages.pdf"));
    EXPECT_NE(rc4.find("R = 3\n"), std::string::npos) << rc4;
    EXPECT_EQ(rc4.find("AESv3"), std::string::npos) << rc4;
}

TEST(PdflockAES, InfoTellsHandlerRevisionMethodAndKeyLength) {
    FERRASK_SKIP_WITHOUT_CORPUS();
    ScratchFolder folder;
    // Each case names the file to make, the arguments after qpdf's --encrypt (user password, owner
    // password, key length, options) and the fields the --info line must hold in that order.
    struct Case { const char* name; const char* encrypt; const char* fields; };
    // The expected "opened" is owner where both passwords are empty, user where only the user
    // password is empty, and refused where the user password is set; a refused file still reports
    // its encryption.
    const Case cases[] = {
        {"rc4-40.pdf", "'' '' 40",
         R"("opened":"owner","handler":"/Standard","revision":2,"method":"RC4","key_bits":40)"},
        {"rc4-128.pdf", "'' owner 128 --use-aes=n",
         R"("opened":"user","handler":"/Standard","revision":3,"method":"RC4","key_bits":128)"},
        {"aes-128.pdf", "'' '' 128 --use-aes=y",
         R"("opened":"owner","handler":"/Standard","revision":4,"method":"AES-128","key_bits":128)"},
        {"aes-256.pdf", "'' owner 256",
         R"("opened":"user","handler":"/Standard","revision":6,"method":"AES-256","key_bits":256)"},
        {"aes-256-user.pdf", "secret owner 256",
         R"("opened":"refused","handler":"/Standard","revision":6,"method":"AES-256","key_bits":256)"},
        {"aes-256-r5.pdf", "'' owner 256 --force-R5",
         R"("opened":"user","handler":"/Standard","revision":5,"method":"AES-256","key_bits":256)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder.File(c.name);
        // An ASSERT, because without the encrypted file the checks below mean nothing;
        // --allow-weak-crypto lets qpdf write the RC4 cases.
        ASSERT_EQ(RunCommand("qpdf --allow-weak-crypto " + Quoted(kFourPages) + " " + Quoted(file) + " --encrypt " +
                             c.encrypt + " -- 2>&1")
                      .exitCode,
                  0);
        const std::string line = Pdflock("--info " + Quoted(file));
        EXPECT_NE(line.find(c.fields), std::string::npos) << line;
    }
    const std::string plain = Pdflock("--info " + Quoted(kFourPages));
    // An unencrypted input reports no handler field at all.
    EXPECT_EQ(plain.find("\"handler\""), std::string::npos) << plain;
}

}  // namespace
