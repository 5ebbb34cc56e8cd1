// The writer's object text: values and streams as the bytes a saved file
// holds for them. A builder only reads: the stores, the encryptor and the
// compression settings are const, so the writer's two threads share one and
// the compiler, not a convention, keeps them from changing anything.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "qxPDFCrypt.h"
#include "qxPDFObjects.h"
#include "qxPDFTypes.h"

namespace qx {

// Stream compression applied by the writer; off after every reset.
struct TqxCompression {
    bool Enabled = false;
    int Filter = 0;  // 0 = /FlateDecode, 1 = /RunLengthDecode
    int Level = 2;   // Flate: 0 none, 1 fastest, 2 zlib's default, 3 maximum
};

class TqxObjectTextBuilder {
public:
    // References resolve in loaded, then in saved (may be null); encryptor is
    // null when the file is written without encryption. All must outlive the
    // builder.
    TqxObjectTextBuilder(const TqxPDFObjectStore& loaded, const TqxPDFObjectStore* saved,
                         const TqxPDFEncryption* encryptor, const TqxCompression& compression)
        : loaded_(loaded), saved_(saved), encryptor_(encryptor), compression_(compression) {}

    // The text of a value written inside object objectNumber (-1: never encrypted).
    std::string ObjectToText(int32_t objectNumber, const TqxPDFObject* object) const;
    // The same appended to out.
    void AppendObjectText(std::string& out, int32_t objectNumber, const TqxPDFObject* object) const;
    // "\r\nN 0 obj\r\n", the value's text, "\r\nendobj\r\n".
    void AppendIndirectObjectText(std::string& out, const TqxPDFIndirectObject& object) const;
    // bytes as a literal string token, encrypted for objectNumber when the file is.
    std::string LiteralText(int32_t objectNumber, std::string_view bytes) const;

private:
    void AppendStringText(std::string& out, int32_t objectNumber, const TqxPDFStringObject& string) const;
    void AppendArrayText(std::string& out, int32_t objectNumber, const TqxPDFArrayObject& array) const;
    void AppendDictText(std::string& out, int32_t objectNumber, const TqxPDFDictObject& dict) const;
    void AppendReferenceText(std::string& out, const TqxPDFIndirectReference& reference) const;
    void AppendStreamText(std::string& out, int32_t objectNumber, const TqxPDFStreamObject& stream) const;
    std::string CompressStreamData(TqxPDFDictObject& dict, std::string data) const;
    void PrependFilter(TqxPDFDictObject& dict, const TqxPDFObject* filter, const char* chosen) const;
    static std::unique_ptr<TqxPDFArrayObject> PrependItem(const TqxPDFObject& value,
                                                          std::unique_ptr<TqxPDFObject> first);

    const TqxPDFObjectStore& loaded_;
    const TqxPDFObjectStore* saved_;
    const TqxPDFEncryption* encryptor_;
    const TqxCompression compression_;
};

}  // namespace qx
