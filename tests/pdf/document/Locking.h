// A file locked as the lock job locks it (RC4 128-bit, an owner password,
// the empty user password), through the document alone.
#pragma once

#include <string>

#include "pdf/support/PdfFileBuilder.h"
#include "qxPDFDoc.h"

namespace qx::test {

// Returns the locked copy's path, under the test's temporary folder.
inline std::string LockedCopy(const std::string& in, const std::string& name) {
    const std::string out = (TempDir() / (name + "-locked.pdf")).string();
    TqxPDFDocument doc;
    if (!doc.LoadFromFile(in)) throw Exception("not loaded: " + in);
    doc.Encryption().SetEnabled(true);
    doc.Encryption().SetLevel(TqxPDFEncryptionLevel::el128bit);
    doc.Encryption().SetOwnerPassword("owner");
    doc.Encryption().SetUserPassword("");
    doc.SaveToFile(out, TqxNeedAppearances::naKeep);
    return out;
}

}  // namespace qx::test
