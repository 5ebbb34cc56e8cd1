// The cross-reference data of a damaged file, rebuilt from the objects
// themselves, as other readers do: the whole file is scanned for "n g obj",
// and the definition that stands last in the file wins; object streams and
// cross-reference streams found there place the objects they hold, again
// by where they stand. The trailer values come from the newest trailer or
// cross-reference stream that has them; without a usable /Root, the last
// catalog in the file is the root.
#include "qxDocumentLoader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>

#include "qxCstPDFDocErrors.h"
#include "qxPDFParsers_Bytes.h"
#include "qxObjectHelpers.h"

namespace qx {

namespace {

constexpr int64_t kMaxObjectNumber = 8388607;
// How far past an object header its dictionary is searched for the names
// that mark a catalog or a stream of objects, when no "endobj" ends it.
constexpr size_t kHeadSearch = 64 * 1024;

// White space as the reader knows it.
bool IsWhite(char c) { return parserbytes::IsWhiteSpace(static_cast<uint8_t>(c)); }
bool IsDelimiter(char c) { return c != '\0' && std::strchr("()<>[]{}/%", c) != nullptr; }
bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }
bool EndsWord(std::string_view bytes, size_t at) {
    return at >= bytes.size() || IsWhite(bytes[at]) || IsDelimiter(bytes[at]);
}

struct TqxScannedObject {
    int64_t number = 0;
    int32_t generation = 0;
    int64_t offset = 0;     // of its header
    std::string_view head;  // the text between "obj" and "stream" or "endobj"
};

// The header whose keyword "obj" starts at `at`, when digits, white space
// and digits stand before it.
std::optional<TqxScannedObject> HeaderAt(std::string_view bytes, size_t at) {
    if (!EndsWord(bytes, at + 3)) return std::nullopt;
    size_t i = at;
    while (i > 0 && IsWhite(bytes[i - 1])) --i;
    const size_t generationEnd = i;
    while (i > 0 && IsDigitChar(bytes[i - 1])) --i;
    const size_t generationStart = i;
    if (generationStart == generationEnd || generationEnd - generationStart > 5) return std::nullopt;
    while (i > 0 && IsWhite(bytes[i - 1])) --i;
    const size_t numberEnd = i;
    if (numberEnd == generationStart) return std::nullopt;
    while (i > 0 && IsDigitChar(bytes[i - 1])) --i;
    if (i == numberEnd || numberEnd - i > 10) return std::nullopt;
    if (i > 0 && !IsWhite(bytes[i - 1]) && !IsDelimiter(bytes[i - 1])) return std::nullopt;
    TqxScannedObject object;
    std::from_chars(bytes.data() + i, bytes.data() + numberEnd, object.number);
    std::from_chars(bytes.data() + generationStart, bytes.data() + generationEnd, object.generation);
    if (object.number < 1 || object.number > kMaxObjectNumber || object.generation > 65535) return std::nullopt;
    object.offset = static_cast<int64_t>(i);
    return object;
}

// Where the first object header after pos and before limit starts, or limit.
size_t NextHeaderOffset(std::string_view bytes, size_t pos, size_t limit) {
    for (size_t at = bytes.find("obj", pos); at != std::string_view::npos && at < limit; at = bytes.find("obj", at + 3))
        if (std::optional<TqxScannedObject> next = HeaderAt(bytes, at); next && static_cast<size_t>(next->offset) >= pos)
            return static_cast<size_t>(next->offset);
    return limit;
}

// Whether the name (such as "/Catalog") stands in text as a whole name.
bool HasName(std::string_view text, std::string_view name) {
    for (size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1))
        if (EndsWord(text, at + name.size())) return true;
    return false;
}

struct TqxFileScan {
    std::vector<TqxScannedObject> objects;  // in file order
    std::vector<int64_t> trailers;          // offsets of the keyword "trailer"
};

// Every object header of the file. A stream's data is passed over up to its
// "endstream", so that the bytes of an image or an embedded file do not count
// as objects.
TqxFileScan ScanFile(std::string_view bytes) {
    TqxFileScan scan;
    size_t pos = 0;
    for (size_t at = bytes.find("obj"); at != std::string_view::npos; at = bytes.find("obj", pos)) {
        std::optional<TqxScannedObject> object = HeaderAt(bytes, at);
        pos = at + 3;
        if (!object) continue;
        const size_t endobj = bytes.find("endobj", pos);
        size_t limit = endobj == std::string_view::npos ? std::min(bytes.size(), pos + kHeadSearch) : endobj;
        // Objects without "endobj" end where the next one begins.
        limit = std::min(limit, NextHeaderOffset(bytes, pos, limit));
        size_t stream = bytes.substr(pos, limit - pos).find("stream");
        while (stream != std::string_view::npos &&
               (!EndsWord(bytes, pos + stream + 6) || (stream > 0 && !IsWhite(bytes[pos + stream - 1]) &&
                                                       bytes[pos + stream - 1] != '>')))
            stream = bytes.substr(pos, limit - pos).find("stream", stream + 1);
        object->head = bytes.substr(pos, (stream == std::string_view::npos ? limit - pos : stream));
        scan.objects.push_back(*object);
        // The next header is at limit or later: what lies before it was searched already.
        if (stream == std::string_view::npos) {
            pos = limit;
            continue;
        }
        const size_t endstream = bytes.find("endstream", pos + stream + 6);
        if (endstream != std::string_view::npos) pos = endstream + 9;
    }
    for (size_t at = bytes.find("trailer"); at != std::string_view::npos; at = bytes.find("trailer", at + 7))
        if ((at == 0 || IsWhite(bytes[at - 1])) && EndsWord(bytes, at + 7)) scan.trailers.push_back(static_cast<int64_t>(at));
    return scan;
}

}  // namespace

void TqxDocumentLoader::RebuildXRef() {
    Status("Rebuilding Cross-Reference Table");
    const std::optional<std::string_view> bytes = reader_->Stream()->BytesInMemory();
    if (!bytes) throw qxCstPDFDoc::EPDFFileCorruptedError();
    const TqxFileScan scan = ScanFile(*bytes);

    // By object number: where the definition the index holds stands.
    std::vector<int64_t> definedAt;
    auto define = [&](int64_t number, const TqxXRefEntry& entry, int64_t position) {
        const auto slot = static_cast<size_t>(number);
        if (slot >= definedAt.size()) definedAt.resize(slot + 1, -1);
        if (position < definedAt[slot]) return;
        definedAt[slot] = position;
        xrefIndex_.Set(number, entry);
        if (entry.Kind == TqxXRefEntry::TKind::InStream) hasObjectStreamEntries_ = true;
    };
    for (const TqxScannedObject& object : scan.objects)
        define(object.number, TqxXRefEntry::InFile(object.offset, object.generation), object.offset);

    // Trailer dictionaries by where they stand; the newest gives its values first.
    std::vector<std::pair<int64_t, std::unique_ptr<TqxPDFDictObject>>> trailers;
    for (int64_t at : scan.trailers) {
        try {
            reader_->SetPosition(at);
            trailers.emplace_back(at, reader_->ReadTrailer());
        } catch (const Exception&) {
        }
    }
    for (const TqxScannedObject& object : scan.objects) {
        if (!HasName(object.head, "/XRef")) continue;
        try {
            reader_->SetPosition(object.offset);
            std::unique_ptr<TqxPDFIndirectObject> read = ReadIndirectObject(static_cast<int32_t>(object.number));
            auto* stream = read ? As<TqxPDFStreamObject>(read->Value.get()) : nullptr;
            if (!stream || !IsCrossReferenceStream(*stream->Dict)) continue;
            ReadXRefStreamEntries(*stream, [&](int64_t number, const TqxXRefEntry& entry) {
                if (entry.Kind == TqxXRefEntry::TKind::InStream) define(number, entry, object.offset);
            });
            trailers.emplace_back(object.offset, CloneOf(*stream->Dict));
        } catch (const Exception&) {
        }
    }
    std::sort(trailers.begin(), trailers.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    const bool encrypted = std::any_of(trailers.begin(), trailers.end(),
                                       [](const auto& t) { return t.second->GetValue("/Encrypt") != nullptr; });
    for (const auto& [at, dict] : trailers) {
        try {
            TakeTrailerValues(*dict);
        } catch (const Exception&) {
        }
    }

    // The streams of objects list their members in the clear only when the
    // file is not encrypted; otherwise the cross-reference streams above
    // are all there is.
    if (!encrypted) {
        for (const TqxScannedObject& object : scan.objects) {
            if (!HasName(object.head, "/ObjStm")) continue;
            try {
                const std::vector<int64_t> members = ObjectStreamMembers(static_cast<int32_t>(object.number));
                for (size_t i = 0; i < members.size(); ++i)
                    define(members[i], TqxXRefEntry::InStream(object.number, static_cast<int32_t>(i)), object.offset);
            } catch (const Exception&) {
            }
        }
    }
    std::vector<int64_t> catalogs;
    for (const TqxScannedObject& object : scan.objects) {
        if (HasName(object.head, "/Catalog")) catalogs.push_back(object.number);
        if (HasName(object.head, "/Page") && xrefIndex_.OffsetOf(object.number) == object.offset &&
            std::find(pageCandidates_.begin(), pageCandidates_.end(), object.number) == pageCandidates_.end())
            pageCandidates_.push_back(static_cast<int32_t>(object.number));
    }
    FindCatalogIfMissing(catalogs);
}

// The trailer's /Root must name a dictionary with pages; otherwise the last
// of the candidates (objects whose text names /Catalog, in file order) that
// is a catalog becomes the root. Without one, a catalog in an object stream
// may still become it (see ReadObjectStream).
void TqxDocumentLoader::FindCatalogIfMissing(const std::vector<int64_t>& candidates) {
    auto isCatalog = [this](int64_t number, bool mustSayCatalog) {
        const TqxXRefEntry& entry = xrefIndex_.Find(number);
        if (entry.Kind == TqxXRefEntry::TKind::InStream) return true;  // read with its stream, later
        if (entry.Kind != TqxXRefEntry::TKind::InFile) return false;
        reader_->SetPosition(entry.OffsetOrStream);
        std::unique_ptr<TqxPDFIndirectObject> object = ParseIndirectObject(static_cast<int32_t>(number));
        auto* dict = object ? As<TqxPDFDictObject>(object->Value.get()) : nullptr;
        if (!dict || !dict->GetValue("/Pages")) return false;
        auto* type = As<TqxPDFNameObject>(dict->GetValue("/Type"));
        return !mustSayCatalog || (type && type->Value == "/Catalog");
    };
    if (model_.Trailer->RootObjectNumber > 0 && isCatalog(model_.Trailer->RootObjectNumber, false)) return;
    model_.Trailer->RootObjectNumber = -1;
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        if (!isCatalog(*it, true)) continue;
        Warning(FormatMessage("catalog taken from object %d", *it));
        model_.Trailer->RootObjectNumber = static_cast<int32_t>(*it);
        return;
    }
}

}  // namespace qx
