#include "InfoCommand.h"

#include <algorithm>
#include <vector>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "CodePage.h"
#include "Json.h"
#include "qxPDFDoc.h"

namespace pdflock {

namespace {

std::string VersionText(qx::TqxPDFVersion version) {
    switch (version) {
        case qx::TqxPDFVersion::pvPDF17: return "1.7";
        case qx::TqxPDFVersion::pvPDF20: return "2.0";
        default: return "1." + std::to_string(static_cast<int>(version));
    }
}

// The readable name of an exception's class, such as qx::qxPDFUtils::EInvalidHeader.
std::string ClassName(const std::exception& e) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? name.get() : typeid(e).name();
}

// Outline items below the root, counted without recursion.
int CountOutlineItems(const qx::TqxPDFOutline* root) {
    if (!root) return 0;
    int count = 0;
    std::vector<const qx::TqxPDFOutline*> pending;
    if (root->FirstChild) pending.push_back(root->FirstChild.get());
    while (!pending.empty()) {
        const qx::TqxPDFOutline* item = pending.back();
        pending.pop_back();
        ++count;
        if (item->Next) pending.push_back(item->Next.get());
        if (item->FirstChild) pending.push_back(item->FirstChild.get());
    }
    return count;
}

// How an encrypted file is encrypted: handler, revision, method (one for
// strings and streams, or each) and key length.
std::string SecurityFields(const qx::TqxSecurityHandlerInfo& security) {
    using Doc = qx::TqxCustomPDFDocument;
    std::string method(Doc::CryptMethodName(security.StreamMethod));
    if (security.StringMethod != security.StreamMethod)
        method = "streams " + method + ", strings " + std::string(Doc::CryptMethodName(security.StringMethod));
    return ",\"handler\":" + JsonString(security.Handler) + ",\"revision\":" + std::to_string(security.Revision) +
           ",\"method\":" + JsonString(method) + ",\"key_bits\":" + std::to_string(security.KeyBits);
}

// Loads one file and writes its line; true when it loaded.
bool InfoLine(const std::string& file, std::ostream& out) {
    qx::TqxPDFDocument document;
    std::vector<std::string> warnings;
    document.OnWarning = [&warnings](qx::TqxCustomPDFDocument&, const std::string& warning) {
        // A repaired read starts again and may say the same thing twice.
        if (std::find(warnings.begin(), warnings.end(), warning) == warnings.end()) warnings.push_back(warning);
    };
    // The header version as parsed: a refused file is reset afterwards. Status
    // messages come only after the header has been read.
    qx::TqxPDFVersion version = document.PDFVersion();
    document.OnStatusMessage = [&version](qx::TqxCustomPDFDocument& sender, const std::string&) {
        version = sender.PDFVersion();
    };
    // The encryption is known once the load asks for the password; a file
    // the empty password does not open is reset afterwards.
    qx::TqxSecurityHandlerInfo security;
    document.OnPassword = [&security](qx::TqxCustomPDFDocument& sender, std::string& password, bool& continueTrying,
                                      int tries) {
        security = sender.SecurityHandler();
        password.clear();
        continueTrying = tries == 0;
    };
    std::string line = "{\"file\":" + JsonString(file);
    bool loaded = false;
    try {
        loaded = document.LoadFromFile(file);
        std::string opened = !loaded ? "refused" : document.IsOwner() ? "owner" : "user";
        line += ",\"version\":" + JsonString(VersionText(version));
        line += ",\"pages\":" + std::to_string(document.PageCount());
        line += std::string(",\"encrypted\":") + (document.IsEncrypted() ? "true" : "false");
        line += ",\"opened\":" + JsonString(opened);
        if (document.IsEncrypted() || !security.Handler.empty()) line += SecurityFields(security);
        if (loaded) {
            line += ",\"title\":" + JsonString(qx::WideToUtf8(document.DocInfo().Title()));
            line += ",\"producer\":" + JsonString(qx::WideToUtf8(document.DocInfo().Producer()));
            line += ",\"outlines\":" + std::to_string(CountOutlineItems(document.OutlineRoot.get()));
            line += ",\"fields\":" + std::to_string(document.FormFields ? document.FormFields->size() : 0);
        }
    } catch (const std::exception& e) {
        line += ",\"error\":" + JsonString(ClassName(e)) + ",\"message\":" + JsonString(e.what());
        loaded = false;
    }
    line += ",\"warnings\":" + std::to_string(warnings.size()) + ",\"warning_messages\":[";
    for (size_t i = 0; i < warnings.size(); ++i) line += (i ? "," : "") + JsonString(warnings[i]);
    line += "]}";
    out << line << '\n';
    return loaded;
}

}  // namespace

int RunInfo(const std::vector<std::string>& files, std::ostream& out) {
    bool all = true;
    for (const std::string& file : files) all = InfoLine(file, out) && all;
    out.flush();
    return all ? 0 : 1;
}

}  // namespace pdflock
