// A loader over bytes in memory, reading into a model and security state of
// its own, as a load makes them: no document around it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qxDocumentLoader.h"

namespace qx::test {

struct ParsedBytes {
    static constexpr int32_t kDocumentID = 7;

    // Parses the header, the cross-reference data and the trailer values.
    explicit ParsedBytes(const std::string& bytes) : stream(bytes) {
        model.Clear();
        loader.ParseFile(stream);
    }

    TMemoryStream stream;  // declared first: the reader refers to it until the loader goes
    TqxDocumentModel model;
    TqxDocumentSecurity security;
    std::vector<std::string> warnings;
    bool encrypted = false;  // what the loader said of the trailer's /Encrypt
    TqxDocumentLoader loader{model, security, kDocumentID, Events()};

private:
    TqxLoadEvents Events() {
        TqxLoadEvents events;
        events.Warning = [this](const std::string& warning) { warnings.push_back(warning); };
        events.EncryptionFound = [this](bool found) { encrypted = found; };
        return events;
    }
};

}  // namespace qx::test
