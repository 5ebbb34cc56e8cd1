/*
 * The base filter's compress and encode calls give a null stream or empty string unless a
 * descendant overrides them. Stream decoding and encoding collect the source's bytes and pass them
 * to the string forms. Decoded output is held to maxDecodedSize_.
 */
#include "qxFilters.h"

#include <algorithm>

#include "qxGrowStorage.h"

namespace qx {

namespace qxFilters {
EDecodedSizeError::EDecodedSizeError(int64_t limit)
    : Exception(FormatMessage("Decoded stream data exceeds the limit of %d bytes", limit)) {}
}  // namespace qxFilters

std::unique_ptr<TMemoryStream> TqxFilter::CompressStream(TStream&, int) { return nullptr; }
std::string TqxFilter::CompressString(std::string_view, int) { return {}; }
std::unique_ptr<TMemoryStream> TqxFilter::EncodeStream(TStream&) { return nullptr; }
std::string TqxFilter::EncodeString(std::string_view) { return {}; }

void TqxFilter::CheckDecodedSize(size_t size) const {
    // A size equal to the limit passes.
    if (static_cast<uint64_t>(size) > static_cast<uint64_t>(maxDecodedSize_))
        throw qxFilters::EDecodedSizeError(maxDecodedSize_);
}

void TqxFilter::GrowDecoded(std::string& out, size_t needed) const {
    CheckDecodedSize(needed);
    // The check above keeps needed within the cap passed here.
    GrowStorage(out, needed, static_cast<size_t>(maxDecodedSize_));
}

void TqxFilter::ReserveDecodedUpTo(std::string& out, size_t size) const {
    // Reserves no more than the limit, however large the expected size.
    out.reserve(std::min(size, static_cast<size_t>(maxDecodedSize_)));
}

std::string_view TqxFilter::AllBytes(TStream& source, std::string& storage) {
    // A stream already in memory is used in place. Otherwise it is read from its start into
    // storage, trimmed to the bytes actually read.
    if (const auto bytes = source.BytesInMemory()) return *bytes;
    source.Seek(0, TSeekOrigin::soBeginning);
    storage.assign(static_cast<size_t>(std::max<int64_t>(source.Size(), 0)), '\0');
    storage.resize(static_cast<size_t>(source.Read(storage.data(), static_cast<int64_t>(storage.size()))));
    return storage;
}

std::unique_ptr<TMemoryStream> TqxFilter::DecodeStream(TStream& source) {
    std::string storage;
    // storage must outlive the call, since the view may point into it.
    return std::make_unique<TMemoryStream>(DecodeString(AllBytes(source, storage)));
}

std::unique_ptr<TMemoryStream> TqxFilter::EncodeThroughString(TStream& source) {
    std::string storage;
    return std::make_unique<TMemoryStream>(EncodeString(AllBytes(source, storage)));
}

}  // namespace qx
