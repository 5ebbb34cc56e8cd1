// The values of the RC4-encrypted files that qpdf wrote, as recorded by
// scripts/make-qpdf-crypt-fixtures in tests/fixtures/security/qpdf-rc4.txt.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestHex.h"
#include "qxPDFCrypt.h"

namespace qx::test {

struct QpdfCryptCase {
    std::map<std::string, std::string> values;  // as written: hex for bytes and passwords

    const std::string& Text(const std::string& key) const {
        const auto it = values.find(key);
        if (it == values.end()) throw std::runtime_error("fixture has no " + key);
        return it->second;
    }
    std::string Bytes(const std::string& key) const { return FromHex(Text(key)); }
    std::string Name() const { return Text("case"); }
    TqxPDFEncryptionLevel Level() const {
        return Text("bits") == "40" ? TqxPDFEncryptionLevel::el40bit : TqxPDFEncryptionLevel::el128bit;
    }
    int64_t P() const { return std::stoll(Text("P")); }
    // qpdf, like the handler, takes the user password as owner password when none is given.
    std::string OwnerPassword() const { return Text("owner").empty() ? Bytes("user") : Bytes("owner"); }
    bool Allowed(const std::string& capability) const {
        std::istringstream words(Text("allowed"));
        for (std::string word; words >> word;)
            if (word == capability) return true;
        return false;
    }
};

inline std::vector<QpdfCryptCase> LoadQpdfCryptCases() {
    std::ifstream in(FERRASK_SOURCE_DIR "/tests/fixtures/security/qpdf-rc4.txt");
    if (!in) throw std::runtime_error("qpdf-rc4.txt not found");
    std::vector<QpdfCryptCase> cases;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const auto space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "case") cases.emplace_back();
        if (cases.empty()) throw std::runtime_error("value before the first case: " + line);
        cases.back().values[key] = value;
    }
    return cases;
}

// A decryptor fed with the file's values the way the document feeds it.
inline TqxPDFDecrypt DecryptorFor(const QpdfCryptCase& c) {
    TqxPDFDecrypt d;
    d.SetLevel(c.Level());
    d.SetFileId(c.Text("ID"));
    d.SetOwnerKey("<" + c.Text("O") + ">");
    d.SetUserKey("<" + c.Text("U") + ">");
    d.SetPermissionValue(c.P());
    return d;
}

}  // namespace qx::test
