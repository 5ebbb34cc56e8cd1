// The PNG predictor of cross-reference streams: the first two bytes give
// the column count, the rest are the rows.
#include "FuzzSupport.h"
#include "qxDocumentLoader.h"

using namespace qx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int columns = data[0] << 8 | data[1];
    TMemoryStream rows(fuzz::Bytes(data + 2, size - 2));
    fuzz::Refused([&] { TqxDocumentLoader::DecodePNGPrediction(rows, columns); });
    return 0;
}
