// The writer's object text (TqxObjectTextBuilder): every value appended
// straight to one output string, strings and stream data encrypted on the way
// in, and the stream compression a save may apply.
#include <string_view>

#include "qxCstPDFDocErrors.h"
#include "qxDocumentWriter.h"
#include "qxFilters.h"
#include "qxHexText.h"
#include "qxLiteralStrings.h"
#include "qxNumberText.h"
#include "qxObjectHelpers.h"
#include "qxObjectTextBuilder.h"

namespace qx {

namespace {

constexpr std::string_view CRLF = "\r\n";

// A string token without its delimiters; empty for a token shorter than two.
std::string_view WithoutDelimiters(const std::string& token) {
    return token.size() < 2 ? std::string_view() : std::string_view(token).substr(1, token.size() - 2);
}

// The dictionary's /Length is a number (not a reference) equal to size.
bool HasDirectLength(const TqxPDFDictObject& dict, size_t size) {
    const TqxPDFObject* length = dict.GetValue("/Length");
    if (const auto* i = As<TqxPDFIntegerObject>(length)) return i->Value >= 0 && static_cast<size_t>(i->Value) == size;
    if (const auto* i = As<TqxPDFInt64Object>(length)) return i->Value >= 0 && static_cast<size_t>(i->Value) == size;
    return false;
}

bool IsNameValue(const TqxPDFObject* object, const char* name) {
    const auto* asName = As<TqxPDFNameObject>(object);
    return asName && asName->Value == name;
}

}  // namespace

std::string TqxObjectTextBuilder::ObjectToText(int32_t objectNumber, const TqxPDFObject* object) const {
    std::string text;
    AppendObjectText(text, objectNumber, object);
    return text;
}

void TqxObjectTextBuilder::AppendObjectText(std::string& out, int32_t objectNumber, const TqxPDFObject* object) const {
    if (!object) return;
    switch (object->ObjectType()) {
        case TqxPDFObjectType::otBoolean:
            out.append(static_cast<const TqxPDFBooleanObject*>(object)->Value ? "true" : "false");
            return;
        case TqxPDFObjectType::otInteger:
            AppendDecimal(out, static_cast<const TqxPDFIntegerObject*>(object)->Value);
            return;
        case TqxPDFObjectType::otInt64:
            AppendDecimal(out, static_cast<const TqxPDFInt64Object*>(object)->Value);
            return;
        case TqxPDFObjectType::otReal: out.append(static_cast<const TqxPDFRealObject*>(object)->AsText()); return;
        case TqxPDFObjectType::otString:
            AppendStringText(out, objectNumber, *static_cast<const TqxPDFStringObject*>(object));
            return;
        case TqxPDFObjectType::otName: out.append(static_cast<const TqxPDFNameObject*>(object)->Value); return;
        case TqxPDFObjectType::otArray:
            AppendArrayText(out, objectNumber, *static_cast<const TqxPDFArrayObject*>(object));
            return;
        case TqxPDFObjectType::otDict:
            AppendDictText(out, objectNumber, *static_cast<const TqxPDFDictObject*>(object));
            return;
        case TqxPDFObjectType::otStream:
            AppendStreamText(out, objectNumber, *static_cast<const TqxPDFStreamObject*>(object));
            return;
        case TqxPDFObjectType::otNull: out.append("null"); return;
        case TqxPDFObjectType::otIndirectReference:
            AppendReferenceText(out, *static_cast<const TqxPDFIndirectReference*>(object));
            return;
        case TqxPDFObjectType::otIndirectObject: {
            // A value that is itself an indirect object (an object header
            // read inside another object's value) is written as its value:
            // written apart, its table entry would move every later entry.
            const auto* nested = static_cast<const TqxPDFIndirectObject*>(object);
            if (nested->Value) AppendObjectText(out, objectNumber, nested->Value.get());
            else out.append("null");
            return;
        }
    }
}

void TqxObjectTextBuilder::AppendIndirectObjectText(std::string& out, const TqxPDFIndirectObject& object) const {
    const int32_t number = object.NewObjectNumber;
    out.append(CRLF);
    AppendDecimal(out, number);
    out.append(" 0 obj").append(CRLF);
    AppendObjectText(out, number, object.Value.get());
    out.append(CRLF).append("endobj").append(CRLF);
}

// Encrypted, every string becomes a hex string of its encrypted bytes: the
// bytes are decoded (or copied) into out, encrypted there and turned into
// digits in place, one pass each.
void TqxObjectTextBuilder::AppendStringText(std::string& out, int32_t objectNumber,
                                            const TqxPDFStringObject& string) const {
    const std::string_view content = WithoutDelimiters(string.Value);
    if (encryptor_ && objectNumber != -1) {
        out.push_back('<');
        const size_t start = out.size();
        if (string.IsHex) {
            out.append(content);
            HexToBytesInPlace(out, start);
            const size_t length = out.size() - start;
            out.resize(start + encryptor_->EncryptedSize(length));
            encryptor_->EncryptInPlace(out.data() + start, length, objectNumber, 0);
        } else {
            out.resize(start + encryptor_->EncryptedSize(content.size()));
            encryptor_->EncryptTo(content.data(), out.data() + start, content.size(), objectNumber, 0);
        }
        BytesToHexInPlace(out, start);
        out.push_back('>');
        return;
    }
    if (string.IsHex) {
        out.append(string.Value);
        return;
    }
    out.push_back('(');
    out.append(EscapeLiteralString(content));
    out.push_back(')');
}

std::string TqxObjectTextBuilder::LiteralText(int32_t objectNumber, std::string_view bytes) const {
    return "(" + (encryptor_ ? EscapeLiteralString(encryptor_->EncryptData(std::string(bytes), objectNumber, 0))
                             : EscapeLiteralString(bytes)) + ")";
}

void TqxObjectTextBuilder::AppendArrayText(std::string& out, int32_t objectNumber,
                                           const TqxPDFArrayObject& array) const {
    out.append("[ ");
    for (const auto& item : array.Items) {
        AppendObjectText(out, objectNumber, item.get());
        out.push_back(' ');
    }
    out.push_back(']');
}

void TqxObjectTextBuilder::AppendDictText(std::string& out, int32_t objectNumber, const TqxPDFDictObject& dict) const {
    out.append("<<").append(CRLF);
    for (const auto& entry : dict.Entries) {
        out.append(entry.Key->Value).push_back(' ');
        AppendObjectText(out, objectNumber, entry.Value.get());
        out.append(CRLF);
    }
    // Pages lose their /Parent when read; the one-level tree is their parent now.
    if (IsNameValue(dict.GetValue("/Type"), "/Page")) {
        out.append("/Parent ");
        AppendDecimal(out, TqxDocumentWriter::PagesObjectNumber);
        out.append(" 0 R").append(CRLF);
    }
    out.append(">>");
}

void TqxObjectTextBuilder::AppendReferenceText(std::string& out, const TqxPDFIndirectReference& reference) const {
    const TqxPDFIndirectObject* target = loaded_.Find(&reference);
    if (!target && saved_) target = saved_->Find(&reference);
    if (target && target->NewObjectNumber != 0) {
        AppendDecimal(out, target->NewObjectNumber);
        out.append(" 0 R");
    } else {
        out.append("null");  // an object that is not written
    }
}

void TqxObjectTextBuilder::AppendStreamText(std::string& out, int32_t objectNumber,
                                            const TqxPDFStreamObject& stream) const {
    const std::string_view stored = stream.Data ? stream.Data->Bytes() : std::string_view();
    // The stored dictionary is never changed by a save: a changed one is a copy.
    std::unique_ptr<TqxPDFDictObject> dict;
    std::string compressed;
    if (compression_.Enabled) {
        dict = CloneOf(*stream.Dict);
        compressed = CompressStreamData(*dict, std::string(stored));
    }
    const std::string_view data = compression_.Enabled ? std::string_view(compressed) : stored;
    // Readers take the data of a cross-reference stream as it is, even in an
    // encrypted file.
    const bool encrypted = encryptor_ && !IsCrossReferenceStream(*stream.Dict);
    const size_t written = encrypted ? encryptor_->EncryptedSize(data.size()) : data.size();
    // /Length tells the size of the data written: the stored value may refer
    // to a length object or be a length the reader had to correct.
    if (dict || !HasDirectLength(*stream.Dict, written)) {
        if (!dict) dict = CloneOf(*stream.Dict);
        dict->SetValue("/Length", std::make_unique<TqxPDFInt64Object>(static_cast<int64_t>(written)));
    }
    AppendObjectText(out, objectNumber, dict ? dict.get() : stream.Dict.get());
    out.append(CRLF).append("stream").append(CRLF);
    // Encrypted straight from the stored bytes into out.
    if (encrypted) {
        const size_t start = out.size();
        out.resize(start + written);
        encryptor_->EncryptTo(data.data(), out.data() + start, data.size(), objectNumber, 0);
    } else {
        out.append(data);
    }
    out.append(CRLF).append("endstream");
}

// ---- compression on save

std::string TqxObjectTextBuilder::CompressStreamData(TqxPDFDictObject& dict, std::string data) const {
    const char* chosen = compression_.Filter == 0 ? "/FlateDecode" : "/RunLengthDecode";
    const TqxPDFObject* filter = loaded_.Resolve(dict.GetValue("/Filter"));

    bool skip = false;
    if (filter && filter->IsName()) {
        if (IsNameValue(filter, "/DCTDecode") || IsNameValue(filter, "/JBIG2Decode")) return data;
        skip = IsNameValue(filter, chosen) || IsNameValue(filter, "/CCITTFaxDecode");
    } else if (const auto* filters = As<TqxPDFArrayObject>(filter)) {
        for (int i = 0; i < filters->Count() && !skip; ++i) {
            const TqxPDFObject* item = loaded_.Resolve(filters->GetItem(i));
            skip = IsNameValue(item, "/FlateDecode") || IsNameValue(item, "/RunLengthDecode") ||
                   IsNameValue(item, "/CCITTFaxDecode");
        }
    } else if (filter) {
        throw qxCstPDFDoc::EUnexpectedObjectError(
            FormatMessage("Unexpected filter object, found (%s)", filter->GetObjectTypeName()));
    }
    if (skip) return data;

    std::string encoded = compression_.Filter == 0 ? TqxFlateFilter().CompressString(data, compression_.Level)
                                                   : TqxRLEFilter().EncodeString(data);
    dict.SetInteger("/Length", static_cast<int32_t>(encoded.size()));
    PrependFilter(dict, filter, chosen);
    return encoded;
}

// Puts the chosen filter in front of the stream's own, with an empty parameter
// slot in front of its /DecodeParms so each filter keeps its own parameters.
// The values may be shared through references: they are copied, never changed.
void TqxObjectTextBuilder::PrependFilter(TqxPDFDictObject& dict, const TqxPDFObject* filter, const char* chosen) const {
    if (!filter) {
        dict.SetValue("/Filter", std::make_unique<TqxPDFNameObject>(chosen));
        return;
    }
    dict.SetValue("/Filter", PrependItem(*filter, std::make_unique<TqxPDFNameObject>(chosen)));
    const TqxPDFObject* params = loaded_.Resolve(dict.GetValue("/DecodeParms"));
    if (params && !params->IsNull())
        dict.SetValue("/DecodeParms", PrependItem(*params, std::make_unique<TqxPDFNullObject>()));
}

// An array holding first, then the items of an array value, or the value itself.
std::unique_ptr<TqxPDFArrayObject> TqxObjectTextBuilder::PrependItem(const TqxPDFObject& value,
                                                                     std::unique_ptr<TqxPDFObject> first) {
    std::unique_ptr<TqxPDFArrayObject> result;
    if (const auto* array = As<TqxPDFArrayObject>(&value)) {
        result = CloneOf(*array);
    } else {
        result = std::make_unique<TqxPDFArrayObject>();
        result->Add(value.Clone());
    }
    result->Insert(0, std::move(first));
    return result;
}

}  // namespace qx
