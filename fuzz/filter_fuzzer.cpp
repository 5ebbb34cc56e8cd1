// One decoder over raw bytes; built once per filter class (FUZZ_FILTER).
// What decodes must encode and decode back to the same bytes where the
// filter has an encoder.
#include <cstdlib>

#include "FuzzSupport.h"
#include "qxFilters.h"

using namespace qx;

namespace {

// Keeps a run's memory use well below the fuzzer's limit; the cap itself is
// what is checked here, not its default size.
constexpr int64_t kMaxDecoded = 64 << 20;

template <class Filter>
void CheckRoundTrip(Filter& filter, const std::string& decoded) {
    if constexpr (!std::is_same_v<Filter, TqxLZWFilter> && !std::is_same_v<Filter, TqxFlateFilter>) {
        if (filter.DecodeString(filter.EncodeString(decoded)) != decoded) std::abort();
    } else if constexpr (std::is_same_v<Filter, TqxFlateFilter>) {
        if (filter.DecodeString(filter.CompressString(decoded, 1)) != decoded) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FUZZ_FILTER filter;
    filter.SetMaxDecodedSize(kMaxDecoded);
    const std::string input = fuzz::Bytes(data, size);
    std::string decoded;
    if (fuzz::Refused([&] { decoded = filter.DecodeString(input); })) return 0;
    // The stream form must agree with the string form.
    TMemoryStream source(input);
    if (filter.DecodeStream(source)->Bytes() != decoded) std::abort();
    CheckRoundTrip(filter, decoded);
    return 0;
}
