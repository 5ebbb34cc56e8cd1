// The decode chain: from a /Filter value to decoded stream data.
#include "qxDecodeChain.h"

#include <algorithm>
#include <memory>

#include "qxFilters.h"
#include "qxReadErrors.h"

namespace qx {

// Indexed by the enum's value, so this order must stay that of TqxDecodeFilter; kKnown below keeps
// its own order.
const std::array<std::string_view, 7> DecodeFilterNames = {
    "/ASCIIHexDecode", "/ASCII85Decode", "/FlateDecode", "/RunLengthDecode",
    "/LZWDecode",      "/CCITTFaxDecode", "/DCTDecode",
};

namespace {

// The decoder of a filter, or nullptr when the data stays as stored.
std::unique_ptr<TqxFilter> CreateDecoder(TqxDecodeFilter filter) {
    // CCITT and DCT get no decoder, so their bytes are kept as they stand.
    switch (filter) {
        case TqxDecodeFilter::ftASCIIHexDecode: return std::make_unique<TqxAsciiHexFilter>();
        case TqxDecodeFilter::ftASCII85Decode: return std::make_unique<TqxAscii85Filter>();
        case TqxDecodeFilter::ftFlateDecode: return std::make_unique<TqxFlateFilter>();
        case TqxDecodeFilter::ftRunLengthDecode: return std::make_unique<TqxRLEFilter>();
        case TqxDecodeFilter::ftLZWDecode: return std::make_unique<TqxLZWFilter>();
        case TqxDecodeFilter::ftCCITTFaxDecode:
        case TqxDecodeFilter::ftDCTDecode: return nullptr;
    }
    // Reached only for a value outside the named members, which then also keeps its bytes.
    return nullptr;
}

// True for exactly the filters CreateDecoder gives no decoder for.
bool StaysAsStored(TqxDecodeFilter filter) {
    return filter == TqxDecodeFilter::ftCCITTFaxDecode || filter == TqxDecodeFilter::ftDCTDecode;
}

// Trailing end-of-line bytes go before any decoder sees the data.
size_t LengthWithoutTrailingEol(std::string_view bytes) {
    // Example: "AB\r\n" gives 2; bytes made only of CR and LF give 0.
    size_t n = bytes.size();
    while (n > 0 && (bytes[n - 1] == '\n' || bytes[n - 1] == '\r')) --n;
    return n;
}

// Empty data needs the end marker too, so it becomes ">".
bool NeedsHexEnd(TqxDecodeFilter filter, std::string_view bytes) {
    return filter == TqxDecodeFilter::ftASCIIHexDecode && (bytes.empty() || bytes.back() != '>');
}

}  // namespace

TqxDecodeFilter GetDecodeFilter(std::string_view nameText) {
    struct Known {
        std::string_view name;
        TqxDecodeFilter filter;
    };
    static constexpr Known kKnown[] = {
        {"/ASCIIHexDecode", TqxDecodeFilter::ftASCIIHexDecode},   {"/ASCII85Decode", TqxDecodeFilter::ftASCII85Decode},
        {"/LZWDecode", TqxDecodeFilter::ftLZWDecode},             {"/FlateDecode", TqxDecodeFilter::ftFlateDecode},
        {"/RunLengthDecode", TqxDecodeFilter::ftRunLengthDecode}, {"/DCTDecode", TqxDecodeFilter::ftDCTDecode},
        {"/CCITTFaxDecode", TqxDecodeFilter::ftCCITTFaxDecode},
        // The abbreviations of inline images, which some writers use for streams too.
        {"/AHx", TqxDecodeFilter::ftASCIIHexDecode}, {"/A85", TqxDecodeFilter::ftASCII85Decode},
        {"/LZW", TqxDecodeFilter::ftLZWDecode},      {"/Fl", TqxDecodeFilter::ftFlateDecode},
        {"/RL", TqxDecodeFilter::ftRunLengthDecode}, {"/CCF", TqxDecodeFilter::ftCCITTFaxDecode},
        {"/DCT", TqxDecodeFilter::ftDCTDecode},
    };
    // Exact, case-sensitive match including the slash: "FlateDecode" or "/flatedecode" is refused.
    for (const Known& k : kKnown)
        if (k.name == nameText) return k.filter;
    throw qxPDFUtils::EUnsupportedFilterError(FormatMessage("Unsupported filter (%s)", std::string(nameText)));
}

TqxDecodeFilters GetDecodeFilters(const TqxPDFObject& filterObj) {
    if (const auto* name = As<TqxPDFNameObject>(&filterObj)) return {GetDecodeFilter(name->Value)};
    const auto* array = As<TqxPDFArrayObject>(&filterObj);
    if (!array)
        throw qxPDFUtils::EUnexpectedFilterObject(
            FormatMessage("Unexpected filter object, found (%s)", filterObj.GetObjectTypeName()));
    TqxDecodeFilters filters;
    // An empty array gives no filters, so the data is later returned as a plain copy; order is
    // kept, the first listed being decoded first.
    for (const auto& item : array->Items) {
        const auto* name = As<TqxPDFNameObject>(item.get());
        if (!name)
            throw ETypeError(FormatMessage("Invalid type conversion: expected Name Object in the filter array, found %s",
                                           item ? item->GetObjectTypeName() : "nothing"));
        filters.push_back(GetDecodeFilter(name->Value));
    }
    return filters;
}

void ApplyDecodeFilter(TqxDecodeFilter filter, TMemoryStream& data, int64_t maxHeld) {
    // Trimming comes before every filter, including JPEG and CCITT, whose shortened bytes are then
    // kept.
    data.SetSize(static_cast<int64_t>(LengthWithoutTrailingEol(data.Bytes())));
    if (NeedsHexEnd(filter, data.Bytes())) {
        // The ">" must land after the last byte, whatever the position is.
        data.Seek(0, TSeekOrigin::soEnd);
        data.WriteString(">");
    }
    const auto decoder = CreateDecoder(filter);
    if (!decoder) return;
    // The input stays in memory while the output grows: both count.
    decoder->SetMaxDecodedSize(std::max<int64_t>(maxHeld - data.Size(), 0));
    try {
        data.SetBytes(decoder->DecodeStream(data)->TakeBytes());
    } catch (const qxFilters::EDecodedSizeError&) {
        throw qxFilters::EDecodedSizeError(maxHeld);
    }
}

std::string DecodeStringData(TqxDecodeFilter filter, std::string bytes) {
    bytes.resize(LengthWithoutTrailingEol(bytes));
    if (NeedsHexEnd(filter, bytes)) bytes.push_back('>');
    // CCITT raises here, while DCT falls through and returns its trimmed bytes unchanged.
    if (filter == TqxDecodeFilter::ftCCITTFaxDecode) throw qxPDFUtils::EUnsupportedFilterError("Unsupported filter");
    const auto decoder = CreateDecoder(filter);
    return decoder ? decoder->DecodeString(bytes) : bytes;
}

std::unique_ptr<TMemoryStream> DecodeStreamData(const TMemoryStream& data, const TqxPDFObject* filterObj,
                                                int64_t maxHeld) {
    // Works on a copy so the caller's data keeps its bytes.
    auto working = std::make_unique<TMemoryStream>(std::string(data.Bytes()));
    if (!filterObj) return working;
    // JPEG and CCITT stages are skipped whole, not even trimmed; each other stage measures maxHeld
    // against its own input size, so the limit does not accumulate across stages.
    for (const TqxDecodeFilter filter : GetDecodeFilters(*filterObj))
        if (!StaysAsStored(filter)) ApplyDecodeFilter(filter, *working, maxHeld);
    return working;
}

}  // namespace qx
