// The store of a document's indirect objects, the trailer values kept after
// loading, and the header version.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "qxPDFObjects.h"

namespace qx {

// The version a file header declares. 1.7 and 2.0 are read like the others;
// the writer always writes 1.4 whatever was read.
enum class TqxPDFVersion : uint8_t { pvPDF10, pvPDF11, pvPDF12, pvPDF13, pvPDF14, pvPDF15, pvPDF16, pvPDF17, pvPDF20 };

// The trailer values that matter after loading. Owns Encrypt, Info and ID.
class TqxPDFTrailer {
public:
    int32_t RootObjectNumber = -1;  // until a trailer supplies /Root
    std::unique_ptr<TqxPDFObject> Encrypt;
    std::unique_ptr<TqxPDFIndirectReference> Info;
    std::unique_ptr<TqxPDFArrayObject> ID;
};

// Every indirect object of a document, in load order then creation order.
// The store owns them and destroys them in that order. Lookups go by the full
// (document, number, generation) triple and give the entry added first with
// it, in constant time. The decimal key of MakeObjectKey is not used for
// lookups by object: it collides ((101, 1, 23) and (101, 12, 3)) and wraps
// for large object numbers, which would find the wrong object or refuse it.
//
// Nearly every object of a store belongs to one document and has generation
// 0; those are indexed by object number in a plain array, the rest in a hash
// map. The array grows only in step with the number of objects or up to
// LastObjectNumber, within a bound, so a huge object number in a damaged
// file cannot make it large.
class TqxPDFObjectStore {
public:
    // Longest chain of references to references that the resolvers follow;
    // anything longer is a loop or a hostile file.
    static constexpr int kMaxReferenceChain = 64;

    TqxPDFObjectStore() = default;
    TqxPDFObjectStore(const TqxPDFObjectStore&) = delete;
    TqxPDFObjectStore& operator=(const TqxPDFObjectStore&) = delete;
    ~TqxPDFObjectStore();

    // Takes ownership; nullptr raises ENullObjectError. Duplicates are kept.
    void Add(std::unique_ptr<TqxPDFIndirectObject> indirectObject);
    // obj is a reference or an indirect object; the first stored object with
    // its key, or nullptr (also for nullptr and for other kinds).
    TqxPDFIndirectObject* Find(const TqxPDFObject* obj) const;
    int IndexOf(int32_t documentID, int32_t objectNumber, int32_t generationNumber) const;
    int IndexOfKey(int64_t key) const;
    int Count() const { return static_cast<int>(objects_.size()); }
    // EListError outside 0..Count()-1.
    TqxPDFIndirectObject* GetObject(int index) const;

    int32_t LastObjectNumber() const { return lastObjectNumber_; }
    void SetLastObjectNumber(int32_t value) { lastObjectNumber_ = value; }
    // LastObjectNumber + 1, which becomes the new LastObjectNumber.
    int32_t GetNextObjectNumber() { return ++lastObjectNumber_; }

    // The resolvers follow references through the store (they never load
    // anything): nullptr, a null object and a reference to an object not
    // stored give nullptr.
    // The result is the stored object itself. A kind they cannot return raises
    // qxPDFUtils::EUnexpectedObjectError "Unexpected PDF object encountered".
    TqxPDFDictObject* ResolveDict(TqxPDFObject* obj) const;
    TqxPDFIntegerObject* ResolveInteger(TqxPDFObject* obj) const;
    TqxPDFNameObject* ResolveName(TqxPDFObject* obj) const;
    TqxPDFStringObject* ResolveString(TqxPDFObject* obj) const;
    // A name gives a one-element array holding a copy of
    // that name. The store owns that array and keeps it until it is destroyed
    // (one per name text, shared by every caller): callers read it and never
    // destroy or change it, and the caller's own name object stays theirs.
    TqxPDFArrayObject* ResolveArray(TqxPDFObject* obj);
    // Follows references and unwraps indirect objects down to a value; never
    // raises for a kind.
    TqxPDFObject* Resolve(TqxPDFObject* obj) const;

private:
    // obj with every reference replaced by the value of the stored object it names.
    TqxPDFObject* FollowReferences(TqxPDFObject* obj) const;
    template <class T>
    T* ResolveAs(TqxPDFObject* obj) const;

    struct ObjectId {
        int32_t documentID;
        int32_t objectNumber;
        int32_t generationNumber;
        bool operator==(const ObjectId&) const = default;
    };
    struct ObjectIdHash {
        size_t operator()(const ObjectId& id) const noexcept;
    };

    // The slot of the array index for id, or nullptr when id is not indexed there.
    const int* DenseSlot(const ObjectId& id) const;

    std::vector<std::unique_ptr<TqxPDFIndirectObject>> objects_;
    // Index of the first object with generation 0 of denseDocumentID_, by
    // object number; -1 for none.
    std::vector<int> firstIndexOfNumber_;
    int32_t denseDocumentID_ = 0;
    // Every other first object, and those whose number the array did not
    // reach when they were added.
    std::unordered_map<ObjectId, int, ObjectIdHash> firstIndexOfId_;
    // Built on the first IndexOfKey call: few callers look up by decimal key.
    mutable std::unordered_map<int64_t, int> firstIndexOfKey_;
    std::unordered_map<std::string, std::unique_ptr<TqxPDFArrayObject>> nameArrays_;
    int32_t lastObjectNumber_ = 0;
};

// ---------------------------------------------------------------------------
// Catalog record and viewer preferences

// The /ViewerPreferences dictionary with six of its flags as properties.
class TqxPDFViewerPreferences {
public:
    TqxPDFViewerPreferences() : PrefsDict(std::make_unique<TqxPDFDictObject>()) {}

    bool HideToolbar() const { return Flag("/HideToolbar"); }
    bool HideMenubar() const { return Flag("/HideMenubar"); }
    bool HideWindowUI() const { return Flag("/HideWindowUI"); }
    bool FitWindow() const { return Flag("/FitWindow"); }
    bool CenterWindow() const { return Flag("/CenterWindow"); }
    bool DisplayDocTitle() const { return Flag("/DisplayDocTitle"); }

    void SetHideToolbar(bool value) { SetFlag("/HideToolbar", value); }
    void SetHideMenubar(bool value) { SetFlag("/HideMenubar", value); }
    void SetHideWindowUI(bool value) { SetFlag("/HideWindowUI", value); }
    void SetFitWindow(bool value) { SetFlag("/FitWindow", value); }
    void SetCenterWindow(bool value) { SetFlag("/CenterWindow", value); }
    void SetDisplayDocTitle(bool value) { SetFlag("/DisplayDocTitle", value); }

    // The value the writer gives /ViewerPreferences in the new catalog: the
    // known keys that hold true or a name, in a fixed order, or empty when
    // none does (then no entry is written).
    std::string GetDictionaryText() const;

    std::unique_ptr<TqxPDFDictObject> PrefsDict;

private:
    // True only for a Boolean object holding true.
    bool Flag(std::string_view key) const;
    // A false flag is never stored: it is removed.
    void SetFlag(std::string_view key, bool value);
};

// The catalog as the document keeps it after loading. The catalog object
// itself is not kept: the writer builds a new one from these entries.
class TqxPDFCatalog {
public:
    TqxPDFCatalog()
        : ViewerPreferences(std::make_unique<TqxPDFViewerPreferences>()),
          OtherEntries(std::make_unique<TqxPDFDictObject>()) {}

    std::unique_ptr<TqxPDFViewerPreferences> ViewerPreferences;
    std::unique_ptr<TqxPDFObject> Names;              // copy of /Names
    std::unique_ptr<TqxPDFObject> Outlines;           // reference to the rebuilt outline root
    std::unique_ptr<TqxPDFObject> OpenAction;         // copy of /OpenAction
    std::unique_ptr<TqxPDFObject> AcroForm;           // copy of /AcroForm, a reference after reading
    std::unique_ptr<TqxPDFObject> Metadata;           // copy of /Metadata (a reference)
    std::unique_ptr<TqxPDFObject> AdditionalActions;  // copy of /AA
    // Copies of every other catalog entry (/Dests, /StructTreeRoot, /Lang,
    // /PageLabels, ...) in catalog order, which the writer writes after its
    // own entries. /Perms and /Version are not kept: a rewritten file
    // invalidates them.
    std::unique_ptr<TqxPDFDictObject> OtherEntries;
};

}  // namespace qx
