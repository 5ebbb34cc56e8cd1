// Load and save with the lock job's encryption: what loads must be written as
// a locked file that loads again with every page; what fails raises an
// engine exception and leaves no output behind.
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

#include "FuzzFile.h"
#include "FuzzSupport.h"
#include "qxPDFDoc.h"

using namespace qx;

namespace {

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "lock_fuzzer: %s\n", why.c_str());
    std::abort();
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The lock job's settings: RC4 128-bit, an owner password, empty user
// password, no permissions, the file name as title.
void Lock(TqxPDFDocument& document) {
    TqxPDFEncryptionSettings& encryption = document.Encryption();
    encryption.SetEnabled(true);
    encryption.SetLevel(TqxPDFEncryptionLevel::el128bit);
    encryption.SetOwnerPassword("fuzz-owner");
    encryption.SetUserPassword("");
    encryption.SetUserPermissions(TqxUserPermissions());
    document.DocInfo().SetTitle(u"fuzz.pdf");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz::WriteScratchFile("lock-in.pdf", data, size);
    const std::string output = fuzz::ScratchPath("lock-out.pdf");
    std::remove(output.c_str());

    TqxPDFDocument document;
    document.SetShowSetupDialog(false);
    bool loaded = false;
    if (fuzz::Refused([&] { loaded = document.LoadFromFile(input); }) || !loaded) return 0;
    const int pages = document.PageCount();
    const bool saved = !fuzz::Refused([&] {
        Lock(document);
        document.SaveToFile(output, TqxNeedAppearances::naKeep);
    });
    if (!saved) {
        if (Exists(output)) Fail("a failed save left its output behind");
        return 0;
    }
    // What was written must load again, locked, with every page.
    TqxPDFDocument check;
    check.SetShowSetupDialog(false);
    try {
        if (!check.LoadFromFile(output)) Fail("the locked file does not open with the empty password");
    } catch (const Exception& e) {
        Fail(std::string("the locked file does not load: ") + e.what());
    }
    if (!check.IsEncrypted()) Fail("the locked file is not encrypted");
    if (check.PageCount() != pages)
        Fail("the locked file has " + std::to_string(check.PageCount()) + " pages, the input " + std::to_string(pages));
    std::remove(output.c_str());
    return 0;
}
