// The whole load of a document: header, cross-reference data, object
// streams, decryption with the empty password, the model (pages, names,
// outlines, form). A load either succeeds or raises an engine exception.
#include "FuzzFile.h"
#include "FuzzSupport.h"
#include "qxPDFDoc.h"

using namespace qx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteScratchFile("load.pdf", data, size);
    TqxPDFDocument document;
    document.SetShowSetupDialog(false);
    fuzz::Refused([&] { document.LoadFromFile(path); });
    return 0;
}
