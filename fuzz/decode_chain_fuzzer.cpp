// The decode chain: the input's first line is the /Filter value in PDF
// syntax (a name or an array of names), the rest is the stream data.
#include "FuzzSupport.h"
#include "qxDecodeChain.h"
#include "qxPDFParsers.h"

using namespace qx;

namespace {
// Keeps a run's memory use well below the fuzzer's limit (a Flate stage
// inside a Flate stage reaches the default limit from a few kilobytes); the
// limit itself is what is checked here, not its default size.
constexpr int64_t kMaxHeld = 64 << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz::Bytes(data, size);
    const size_t eol = input.find('\n');
    if (eol == std::string::npos) return 0;
    TMemoryStream filterText(input.substr(0, eol));
    TqxPDFStreamReader reader(1, &filterText);
    std::unique_ptr<TqxPDFObject> filterObj;
    if (fuzz::Refused([&] { filterObj = reader.ParseObject(); })) return 0;

    const TMemoryStream streamData(input.substr(eol + 1));
    fuzz::Refused([&] { DecodeStreamData(streamData, filterObj.get(), kMaxHeld); });
    // A single filter through the string form as well.
    if (const auto* name = As<TqxPDFNameObject>(filterObj.get())) {
        fuzz::Refused([&] { DecodeStringData(GetDecodeFilter(name->Value), std::string(streamData.Bytes())); });
    }
    return 0;
}
