// What a document holds: the objects read from its file and the model built
// over them (pages, information, outlines, form). The loader fills the store
// and the trailer, the model reading builds the rest, the writer writes it.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qxPDFObjects.h"
#include "qxPDFTypes.h"

namespace qx {

enum class TqxPageMode : uint8_t { pmNone, pmUseOutlines, pmUseThumbs, pmFullScreen, pmUseAttachments };
enum class TqxPageLayout : uint8_t { plNone, plSinglePage, plOneColumn, plTwoColumnLeft, plTwoColumnRight };

// The page mode and layout names of the catalog; unknown names give pmNone / plNone.
TqxPageMode PageModeOfName(std::string_view name);
TqxPageLayout PageLayoutOfName(std::string_view name);
std::string_view NameOfPageMode(TqxPageMode mode);
std::string_view NameOfPageLayout(TqxPageLayout layout);

// ---------------------------------------------------------------------------
// Document information (the /Info dictionary) with its eight standard entries.
// It holds plain text: a saved file gets its entries encrypted by the writer.
class TqxPDFInfo {
public:
    TqxPDFInfo();

    TqxPDFDictObject& InfoDict() { return *infoDict_; }
    const TqxPDFDictObject& InfoDict() const { return *infoDict_; }
    // Takes over the file's information dictionary.
    void SetInfoDict(std::unique_ptr<TqxPDFDictObject> dict);

    std::u16string Title() const;
    std::u16string Author() const;
    std::u16string Subject() const;
    std::u16string Keywords() const;
    std::u16string Creator() const;
    std::u16string Producer() const;
    std::string CreationDate() const;
    std::string ModDate() const;

    void SetTitle(const std::u16string& value);
    void SetAuthor(const std::u16string& value);
    void SetSubject(const std::u16string& value);
    void SetKeywords(const std::u16string& value);
    void SetCreator(const std::u16string& value);
    void SetProducer(const std::u16string& value);
    void SetCreationDate(const std::string& value);
    void SetModDate(const std::string& value);

    // ---- text strings
    // The bytes of a text string: the FE FF marker, then the text in UTF-16BE.
    static std::string TextStringBytes(const std::u16string& text);
    // The text of a string token as it stands in a file (delimiters, escapes, a marker).
    static std::u16string DecodeTextString(const std::string& token);
    // The text a string object holds: a hex string through HexToWideText, a
    // literal string as UTF-16BE after an FE FF marker, else in the code page.
    static std::u16string TextOfString(const TqxPDFStringObject& string);

    // Whether key holds a text string one of the setters stored; the writer
    // writes those as literal strings, and every other value as it is.
    bool IsSetText(std::string_view key) const { return setKeys_.count(std::string(key)) != 0; }

private:
    // Stores a value as a text string (UTF-16BE after its marker) under key.
    void StoreText(std::string_view key, const std::u16string& value);

    std::unique_ptr<TqxPDFDictObject> infoDict_;
    std::set<std::string> setKeys_;  // see IsSetText
    std::u16string title_, author_, subject_, keywords_, creator_, producer_;
    std::string creationDate_, modDate_;
};

// ---------------------------------------------------------------------------
// Outline item: an indirect object (its own copy of the item's dictionary, or
// none) linked into a tree. Owns its first child and its next sibling.
class TqxPDFOutline : public TqxPDFIndirectObject {
public:
    TqxPDFOutline(int32_t documentID, int32_t objectNumber, uint16_t generationNumber,
                  std::unique_ptr<TqxPDFObject> value);
    ~TqxPDFOutline() override;

    bool Closed = false;
    TqxPDFOutline* Parent = nullptr;              // not owned
    std::unique_ptr<TqxPDFOutline> FirstChild;    // owned
    TqxPDFOutline* Prev = nullptr;                // not owned
    std::unique_ptr<TqxPDFOutline> Next;          // owned
};

// The font of a form field's default appearance.
struct TqxFontInfo {
    std::string ResourceName;                    // such as /Helv
    std::unique_ptr<TqxPDFObject> FontReference; // copy of the /DR font entry
    std::string FontName;                        // platform font description
    int FontSize = 0;
    bool Bold = false;
    bool Italic = false;
    double Size = 0;
    std::string ColorText;                       // such as " 0 0 1 rg"
    // A copy of everything but Size (the platform font keeps the size).
    std::unique_ptr<TqxFontInfo> Copy() const;
};

// One field of the interactive form, as the form features see it.
struct TqxAcroFormField {
    TqxPDFObjectStore* ObjectStore = nullptr;     // not owned
    TqxPDFIndirectObject* FieldObject = nullptr;  // not owned
    std::string FullName;
    std::string FieldValue;
    std::string DefaultValue;
    uint8_t Kind = 4;  // 0 push button, 1 radio, 2 check box, 3 text, 4 choice/other, 5 signature
    std::unique_ptr<TqxFontInfo> FontInfo;
    bool ReadOnly = false;
    int32_t AnnotFlags = 0;
    bool Multiline = false;
    int32_t MaxLen = 0;
    std::vector<std::string> Options;
    int32_t FieldFlags = 0;
    uint8_t Quadding = 0;
};

// ---------------------------------------------------------------------------
struct TqxDocumentModel {
    std::unique_ptr<TqxPDFObjectStore> ObjectStore;
    std::vector<TqxPDFIndirectObject*> PageList;  // entries belong to ObjectStore
    std::unique_ptr<TqxPDFCatalog> Catalog;
    std::unique_ptr<TqxPDFTrailer> Trailer;
    std::unique_ptr<TqxPDFInfo> Information;
    std::unique_ptr<TqxPDFOutline> OutlineRoot;
    // Named destinations in collection order: name text and its destination.
    std::vector<std::pair<std::string, std::unique_ptr<TqxPDFObject>>> NamedDestinations;
    std::unique_ptr<std::vector<std::unique_ptr<TqxAcroFormField>>> FormFields;

    // Empty parts, as before a load: a store, catalog, trailer and
    // information of their own, and no pages, outlines, form or destinations.
    void Clear();
    // A copy of the destination collected under name; none when there is none.
    std::unique_ptr<TqxPDFObject> FindNamedDestination(const std::string& name) const;
};

}  // namespace qx
