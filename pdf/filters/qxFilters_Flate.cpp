#include "qxFilters.h"
#include "qxZLib.h"

namespace qx {

namespace {
// Level 0..3 to zlib's levels: none, fastest, zlib's default, maximum.
int ZLibLevel(int level) {
    static constexpr int kLevels[] = {0, 1, -1, 9};
    if (level < 0 || level > 3)
        throw qxZLib::EZCompressionError(FormatMessage("Invalid compression level (%d)", level));
    return kLevels[level];
}
}  // namespace

std::unique_ptr<TMemoryStream> TqxFlateFilter::CompressStream(TStream& source, int level) {
    std::string storage;
    return std::make_unique<TMemoryStream>(CompressString(AllBytes(source, storage), level));
}

std::string TqxFlateFilter::CompressString(std::string_view data, int level) {
    return qxZLib::ZCompress(data, ZLibLevel(level));
}

std::string TqxFlateFilter::DecodeString(std::string_view data) {
    // One byte beyond the limit tells a result that was cut from one that fits.
    const int64_t limit = MaxDecodedSize();
    std::string out = qxZLib::ZDecompress(data, limit < INT64_MAX ? limit + 1 : limit);
    CheckDecodedSize(out.size());
    return out;
}

}  // namespace qx
