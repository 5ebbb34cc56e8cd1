// Reads the document model from what the loader finds: the catalog and the
// entries kept from it, the page tree, named destinations, the information
// dictionary, outlines and the interactive form. One reader per load; it
// fills the model it is given and loads objects through the loader.
//   qxModelReader.cpp           catalog, page tree, destinations, names
//   qxModelReader_Outlines.cpp  outline items
//   qxModelReader_Form.cpp      the form and its fields
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "qxDocumentLoader.h"
#include "qxDocumentModel.h"
#include "qxPDFObjects.h"

namespace qx {

// An object found by LoadArray or LoadDict. Owner holds the indirect object it
// belongs to when that was read from the file and not kept; otherwise the
// object belongs to the store or to the value it was found in.
template <class T>
struct TqxLoaded {
    T* Object = nullptr;
    std::unique_ptr<TqxPDFIndirectObject> Owner;
    bool WrongKind = false;  // something else was found, and passed over
};

class TqxModelReader {
public:
    // Objects made for the model are stored under documentID; events gives
    // warnings, status and progress (the other events are not raised).
    // structureOnly: the catalog and the page tree only, every object's
    // header checked (see TqxCustomPDFDocument::SetStructureOnly).
    TqxModelReader(TqxDocumentModel& model, TqxDocumentLoader& loader, int32_t documentID, const TqxLoadEvents& events,
                   bool structureOnly);

    // Reads the whole model; the loader lets go of the file however it ends.
    void Read();
    // The catalog's page mode and layout, once read.
    TqxPageMode PageMode() const { return pageMode_; }
    TqxPageLayout PageLayout() const { return pageLayout_; }

    // The kind of a form field from its /FT and /Ff.
    static uint8_t GetFieldKind(std::string_view fieldType, int32_t fieldFlags);

private:
    // ---- catalog, page tree, destinations, names (qxModelReader.cpp)
    void TakeOverInfoDictionary();
    void ReadPageTreeOf(const TqxPDFDictObject& catalog);
    void ReadCatalogEntries(TqxPDFDictObject& catalog);
    void KeepOtherCatalogEntries(TqxPDFDictObject& catalog);
    void ReadPageTree(int32_t objectNumber, const TqxPDFDictObject* inherited);
    void ReadPageTreeNode(int32_t objectNumber, const TqxPDFDictObject* inherited,
                          std::vector<int32_t>& visitedNodes, int depth);
    // ReadPageTreeNode without naming the node in what it raises.
    void ReadPageTreeNodeOf(int32_t objectNumber, const TqxPDFDictObject* inherited,
                            std::vector<int32_t>& visitedNodes, int depth);
    std::string_view PageTreeNodeKind(TqxPDFDictObject& node, int32_t objectNumber);
    int32_t KidObjectNumber(TqxPDFObject* kid, int32_t parentNumber);
    void ReadDests(int32_t objectNumber);
    void ReadDests(TqxPDFDictObject& dests);
    void ReadNames(int32_t objectNumber);
    void ReadNames(TqxPDFDictObject& names);
    void ReadNamesDests(TqxPDFDictObject& names);
    void ReadNameTree(TqxPDFDictObject& node);
    void AddNamedDestination(const std::string& name, TqxPDFObject* value);
    // The loader's FetchObject, counted; its value must be a dictionary.
    TqxPDFDictObject* FetchCountedDict(int32_t objectNumber, std::unique_ptr<TqxPDFIndirectObject>& fresh);
    // The stored object, or the object read from the file, counted and stored.
    TqxPDFIndirectObject* LoadObject(int32_t objectNumber);
    // Follow references to an array or a dictionary (keep: add objects read
    // from the file to the store). Another kind is passed over with a
    // warning, as other readers pass it over: the entry is not interpreted,
    // and stays in the file as it was.
    TqxLoaded<TqxPDFArrayObject> LoadArray(TqxPDFObject* object, bool keep);
    TqxLoaded<TqxPDFDictObject> LoadDict(TqxPDFObject* object, bool keep);
    // Copies of the string or name an object is or refers to; another kind
    // is passed over likewise.
    std::unique_ptr<TqxPDFStringObject> LoadString(TqxPDFObject* object);
    std::unique_ptr<TqxPDFNameObject> LoadName(TqxPDFObject* object);
    // The warning for an object of another kind than the reading expects.
    void PassOver(const TqxPDFObject& found, std::string_view expected, std::string_view where = "");

    // ---- outlines (qxModelReader_Outlines.cpp)
    void ReadOutlines(TqxPDFDictObject& catalog);
    std::unique_ptr<TqxPDFOutline> ReadOutlineItem(int32_t objectNumber, TqxPDFOutline* parent,
                                                   TqxPDFOutline* prev, int32_t& first, int32_t& next);
    std::unique_ptr<TqxPDFObject> ResolveOutlineDest(TqxPDFObject& value);
    void ResolveDestEntry(TqxPDFDictObject& dict, std::string_view key);
    void PrepareOutlineAction(TqxPDFDictObject& action);

    // ---- interactive form (qxModelReader_Form.cpp)
    void ReadAcroForm(int32_t objectNumber);
    // `form` is the catalog record's AcroForm dictionary, which becomes an
    // indirect object of the store.
    void ReadAcroForm(TqxPDFDictObject& form);
    void ReadFormFields(TqxPDFDictObject& form);
    // Each field is read once however often it is listed (shared kids, loops):
    // visited holds the fields read so far, depth the kid's level.
    void ReadFormField(TqxAcroFormField* parent, const std::string& parentName, const std::string& appearance,
                       const TqxPDFDictObject* fonts, const TqxPDFIndirectReference& reference,
                       std::unordered_set<int32_t>& visited, int depth);
    void ReadFieldValue(TqxAcroFormField& field, TqxPDFDictObject& fieldDict);
    void ReadFieldOptions(TqxAcroFormField& field, TqxPDFDictObject& fieldDict);
    std::unique_ptr<TqxFontInfo> ReadFieldFont(const std::string& appearance, const TqxPDFDictObject* fonts);

    void Warning(const std::string& message) const;
    void Status(const std::string& message) const;
    void Progress(int percentage) const;

    TqxDocumentModel& model_;
    TqxDocumentLoader& loader_;
    const int32_t documentID_;
    const TqxLoadEvents& events_;
    const bool structureOnly_;
    TqxPageMode pageMode_ = TqxPageMode::pmNone;
    TqxPageLayout pageLayout_ = TqxPageLayout::plNone;
};

}  // namespace qx
