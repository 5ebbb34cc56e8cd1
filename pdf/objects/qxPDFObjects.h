// The PDF value classes: every value the engine reads, builds or writes is one
// of the twelve kinds below. Containers own their members; references own
// nothing. The classes hold data only; the writer lays them out as file text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "Stream.h"
#include "qxMemberList.h"
#include "qxObjectArena.h"

namespace qx {

// The one-byte kind code every object carries; code dispatches on it.
enum class TqxPDFObjectType : uint8_t {
    otBoolean = 0,
    otInteger = 1,
    otInt64 = 2,
    otReal = 3,
    otString = 4,
    otName = 5,
    otArray = 6,
    otDict = 7,
    otStream = 8,
    otNull = 9,
    otIndirectReference = 10,
    otIndirectObject = 11,
};

// The family has no virtual table of its own: a large document holds
// millions of these objects, and a table pointer would be a third of the
// smaller ones. Deleting and cloning dispatch on the kind code instead. Only
// indirect objects, which other classes derive from, are polymorphic.
class TqxPDFObject {
public:
    // Objects come from the thread's current object arena when there is one
    // (see qxObjectArena.h), else from the heap.
    static void* operator new(std::size_t size);
    // Runs the destructor of the object's own class; the memory goes back to
    // the heap unless an arena holds it.
    static void operator delete(TqxPDFObject* object, std::destroying_delete_t);
    // For a constructor that fails inside a new-expression.
    static void operator delete(void* memory);

    // A deep copy owned by the caller that shares nothing with this object,
    // made by the class of its kind.
    std::unique_ptr<TqxPDFObject> Clone() const;

    TqxPDFObjectType ObjectType() const { return objectType_; }
    // The kind as text for messages ("Dictionary Object").
    const char* GetObjectTypeName() const;

    bool IsBoolean() const { return objectType_ == TqxPDFObjectType::otBoolean; }
    bool IsInteger() const { return objectType_ == TqxPDFObjectType::otInteger; }
    bool IsInt64() const { return objectType_ == TqxPDFObjectType::otInt64; }
    bool IsReal() const { return objectType_ == TqxPDFObjectType::otReal; }
    bool IsString() const { return objectType_ == TqxPDFObjectType::otString; }
    bool IsName() const { return objectType_ == TqxPDFObjectType::otName; }
    bool IsArray() const { return objectType_ == TqxPDFObjectType::otArray; }
    bool IsDict() const { return objectType_ == TqxPDFObjectType::otDict; }
    bool IsStream() const { return objectType_ == TqxPDFObjectType::otStream; }
    bool IsNull() const { return objectType_ == TqxPDFObjectType::otNull; }
    bool IsIndirectReference() const { return objectType_ == TqxPDFObjectType::otIndirectReference; }
    bool IsIndirectObject() const { return objectType_ == TqxPDFObjectType::otIndirectObject; }

    // Not virtual: deleting through this class goes to operator delete,
    // which destroys the object as the class of its kind.
    ~TqxPDFObject() = default;

protected:
    explicit TqxPDFObject(TqxPDFObjectType type) : objectType_(type), inArena_(MadeInCurrentArena(this)) {}
    // Where an object lives is its own: copies and assignments do not take it over.
    TqxPDFObject(const TqxPDFObject& other) : objectType_(other.objectType_), inArena_(MadeInCurrentArena(this)) {}
    TqxPDFObject(TqxPDFObject&& other) noexcept : objectType_(other.objectType_), inArena_(MadeInCurrentArena(this)) {}
    TqxPDFObject& operator=(const TqxPDFObject& other) {
        objectType_ = other.objectType_;
        return *this;
    }
    TqxPDFObject& operator=(TqxPDFObject&& other) noexcept {
        objectType_ = other.objectType_;
        return *this;
    }
    // Whether an arena holds this object's memory.
    bool InArena() const { return inArena_; }

private:
    // Whether the current arena holds the memory at self.
    static bool MadeInCurrentArena(const void* self) noexcept;

    TqxPDFObjectType objectType_;
    bool inArena_;
};

// The object as the class T when its kind code is T's, else nullptr
// (also for nullptr): `if (auto* dict = As<TqxPDFDictObject>(obj)) ...`.
template <class T>
T* As(TqxPDFObject* obj) {
    return obj && obj->ObjectType() == T::Kind ? static_cast<T*>(obj) : nullptr;
}
template <class T>
const T* As(const TqxPDFObject* obj) {
    return obj && obj->ObjectType() == T::Kind ? static_cast<const T*>(obj) : nullptr;
}

// Clone with the static type kept: CloneOf(dict) is a std::unique_ptr<TqxPDFDictObject>.
template <class T>
std::unique_ptr<T> CloneOf(const T& obj) {
    return std::unique_ptr<T>(static_cast<T*>(obj.Clone().release()));
}

class TqxPDFBooleanObject : public TqxPDFObject {
public:
    static constexpr TqxPDFObjectType Kind = TqxPDFObjectType::otBoolean;
    explicit TqxPDFBooleanObject(bool value) : TqxPDFObject(Kind), Value(value) {}
    std::unique_ptr<TqxPDFObject> Clone() const;
    // "true" or "false".
    std::string AsText() const { return Value ? "true" : "false"; }

    bool Value;
};

class TqxPDFIntegerObject : public TqxPDFObject {
public:
    static constexpr TqxPDFObjectType Kind = TqxPDFObjectType::otInteger;
    explicit TqxPDFIntegerObject(int32_t value) : TqxPDFObject(Kind), Value(value) {}
    std::unique_ptr<TqxPDFObject> Clone() const;
    std::string AsText() const;

    int32_t Value;
};

class TqxPDFInt64Object : public TqxPDFObject {
public:
    static constexpr TqxPDFObjectType Kind = TqxPDFObjectType::otInt64;
    explicit TqxPDFInt64Object(int64_t value) : TqxPDFObject(Kind), Value(value) {}
    std::unique_ptr<TqxPDFObject> Clone() const;
    std::string AsText() const;

    int64_t Value;
};

class TqxPDFRealObject : public TqxPDFObject {
public:
    static constexpr TqxPDFObjectType Kind = TqxPDFObjectType::otReal;
    explicit TqxPDFRealObject(double value) : TqxPDFObject(Kind), Value(value) {}
    std::unique_ptr<TqxPDFObject> Clone() const;
    // Ten decimals ("612.0000000000"), or every digit needed in plain form
    // when more than ten digits stand before the point; see FormatPDFReal.
    std::string AsText() const;

    double Value;
};

// Value keeps the delimiters: "(" raw bytes ")" for a literal string (escapes
// already resolved), "<" hex digits ">" for a hex string (IsHex true).
class TqxPDFStringObject : public TqxPDFObject {
public:
    static constexpr TqxPDFObjectType Kind = TqxPDFObjectType::otString;
    explicit TqxPDFStringObject(std::string value, bool isHex = false)
        : TqxPDFObject(Kind), Value(std::move(value)), IsHex(isHex) {}
    std::unique_ptr<TqxPDFObject> Clone() const;

    // Value without its first and last character; empty for an empty Value.
    std::string GetContent() const;
    // A hex string through HexToWideText ("FEFF" marks UTF-16), a literal
    // string through the single-byte code page.
    std::u16string GetWideText() const;

    std::string Value;
    bool IsHex;
};

// Value is the name as written, leading "/" included, "#" escapes not decoded.
// The writer also parks a complete literal string "(...)" in a name object
// so that it is written verbatim; GetContent reads it back.
class TqxPDFNameObject : public TqxPDFObject {
public:
    static constexpr TqxPDFObjectType Kind = TqxPDFObjectType::otName;
    explicit TqxPDFNameObject(std::string value) : TqxPDFObject(Kind), Value(std::move(value)) {}
    std::unique_ptr<TqxPDFObject> Clone() const;

    // Value without its leading "/".
    std::string GetBareName() const;
    // Value without its first and last character, as for a string object.
    std::string GetContent() const;

    std::string Value;
};

class TqxPDFArrayObject : public TqxPDFObject {
public:
    static constexpr TqxPDFObjectType Kind = TqxPDFObjectType::otArray;
    TqxPDFArrayObject() : TqxPDFObject(Kind) {}
    std::unique_ptr<TqxPDFObject> Clone() const;

    int Count() const { return static_cast<int>(Items.size()); }
    // The item, or nullptr for an index outside the array; never raises.
    TqxPDFObject* GetItem(int index) const;
    // Appends and returns the new index.
    int Add(std::unique_ptr<TqxPDFObject> obj);
    int AddInteger(int32_t value);
    // Inserts before index (index == Count appends); EListError outside 0..Count.
    void Insert(int index, std::unique_ptr<TqxPDFObject> obj);
    // Overwrites the slot and hands the previous item back to the caller;
    // EListError outside the list.
    std::unique_ptr<TqxPDFObject> PutItem(int index, std::unique_ptr<TqxPDFObject> obj);
    // Removes and destroys the item; EListError outside the list.
    void Delete(int index);

    // The owned items in order; a slot may be empty (nullptr).
    TqxMemberList<std::unique_ptr<TqxPDFObject>> Items;
};

// A dictionary key: a read-only name object. Made while an object arena is
// current, it is that arena's shared name with this text (a large file's
// dictionaries repeat a few dozen keys endlessly); made outside one, it is
// the key's own. Copies follow the same rule where they are made, so a key
// never outlives the name it points to.
class TqxPDFDictKey {
public:
    explicit TqxPDFDictKey(std::string_view text);
    TqxPDFDictKey(const TqxPDFDictKey& other) : TqxPDFDictKey(std::string_view(other->Value)) {}
    TqxPDFDictKey(TqxPDFDictKey&& other) noexcept : bits_(std::exchange(other.bits_, 0)) {}
    TqxPDFDictKey& operator=(const TqxPDFDictKey& other) {
        if (this != &other) *this = TqxPDFDictKey(other);
        return *this;
    }
    TqxPDFDictKey& operator=(TqxPDFDictKey&& other) noexcept {
        std::swap(bits_, other.bits_);
        return *this;
    }
    ~TqxPDFDictKey();

    const TqxPDFNameObject& operator*() const { return *Name(); }
    const TqxPDFNameObject* operator->() const { return Name(); }

private:
    static constexpr std::uintptr_t kOwned = 1;
    const TqxPDFNameObject* Name() const { return reinterpret_cast<const TqxPDFNameObject*>(bits_ & ~kOwned); }

    // The name's address, its lowest bit set when this key owns the name.
    std::uintptr_t bits_;
};

struct TqxPDFDictEntry {
    TqxPDFDictKey Key;
    std::unique_ptr<TqxPDFObject> Value;
};

// Entries keep their insertion order (the writer's order). Keys are compared
// byte for byte with the "/" ("/Type"); duplicates are kept and the first
// match wins for every lookup, replace and remove.
class TqxPDFDictObject : public TqxPDFObject {
public:
    static constexpr TqxPDFObjectType Kind = TqxPDFObjectType::otDict;
    TqxPDFDictObject() : TqxPDFObject(Kind) {}
    std::unique_ptr<TqxPDFObject> Clone() const;

    int Count() const { return static_cast<int>(Entries.size()); }
    // Index of the first entry with this key, or -1.
    int IndexOf(std::string_view key) const;
    // Value of the first entry with this key, or nullptr.
    TqxPDFObject* GetValue(std::string_view key) const;
    // EListError outside the list. Keys are read-only: a different key is a
    // different entry.
    const TqxPDFNameObject* GetKey(int index) const;
    TqxPDFObject* GetValueAt(int index) const;

    // Appending, without a duplicate check. Add takes both objects; the key's
    // text is moved into the entry and the key object itself is released.
    void Add(std::unique_ptr<TqxPDFNameObject> key, std::unique_ptr<TqxPDFObject> value);
    void AddValue(std::string key, std::unique_ptr<TqxPDFObject> value);
    // Adds nothing when nameText is empty.
    void AddName(std::string key, std::string nameText);
    void AddInteger(std::string key, int32_t value);
    void AddInt64(std::string key, int64_t value);
    void AddReal(std::string key, double value);

    // Replaces (and destroys) the value of the first entry with this key,
    // keeping its position, or appends a new entry.
    void SetValue(std::string_view key, std::unique_ptr<TqxPDFObject> value);
    // The same with the key text of a name object that stays the caller's.
    void SetValue(const TqxPDFNameObject& key, std::unique_ptr<TqxPDFObject> value);
    void SetName(std::string_view key, std::string nameText);
    void SetBoolean(std::string_view key, bool value);
    void SetInteger(std::string_view key, int32_t value);

    // Overwrites the value slot and hands the previous value back to the
    // caller; EInvalidIndex "Index Out Of Bounds!" outside the list.
    std::unique_ptr<TqxPDFObject> SetValueAt(int index, std::unique_ptr<TqxPDFObject> value);
    // Removes the entry and destroys its key and value; EListError outside the list.
    void Delete(int index);
    // Deletes the first entry with this key; nothing when it is absent.
    void Remove(std::string_view key);
    // SetValue(key, clone of value) for each entry of other in order; other
    // is not changed; nothing happens for nullptr.
    void Merge(const TqxPDFDictObject* other);

    TqxMemberList<TqxPDFDictEntry> Entries;
};

// Dict and Data are owned. Data holds the bytes as they stand in the file
// (still encoded) and is absent until the loader attaches them.
class TqxPDFStreamObject : public TqxPDFObject {
public:
    static constexpr TqxPDFObjectType Kind = TqxPDFObjectType::otStream;
    explicit TqxPDFStreamObject(std::unique_ptr<TqxPDFDictObject> dict,
                                std::unique_ptr<TMemoryStream> data = nullptr)
        : TqxPDFObject(Kind), Dict(std::move(dict)), Data(std::move(data)) {}
    // Copies the dictionary and all bytes of Data; a stream without Data
    // gives a clone without Data.
    std::unique_ptr<TqxPDFObject> Clone() const;

    std::unique_ptr<TqxPDFDictObject> Dict;
    std::unique_ptr<TMemoryStream> Data;
};

class TqxPDFNullObject : public TqxPDFObject {
public:
    static constexpr TqxPDFObjectType Kind = TqxPDFObjectType::otNull;
    TqxPDFNullObject() : TqxPDFObject(Kind) {}
    std::unique_ptr<TqxPDFObject> Clone() const;
};

// Names an indirect object of a document; owns nothing.
class TqxPDFIndirectReference : public TqxPDFObject {
public:
    static constexpr TqxPDFObjectType Kind = TqxPDFObjectType::otIndirectReference;
    TqxPDFIndirectReference(int32_t documentID, int32_t objectNumber, uint16_t generationNumber)
        : TqxPDFObject(Kind),
          DocumentID(documentID),
          ObjectNumber(objectNumber),
          GenerationNumber(generationNumber) {}
    std::unique_ptr<TqxPDFObject> Clone() const;

    int32_t DocumentID;
    int32_t ObjectNumber;
    uint16_t GenerationNumber;
};

// A numbered object of a document; owns its Value. Other classes (outline
// items) derive from it, so it stays open for derivation.
class TqxPDFIndirectObject : public TqxPDFObject {
public:
    static constexpr TqxPDFObjectType Kind = TqxPDFObjectType::otIndirectObject;
    TqxPDFIndirectObject(int32_t documentID, int32_t objectNumber, uint16_t generationNumber,
                         std::unique_ptr<TqxPDFObject> value)
        : TqxPDFObject(Kind),
          DocumentID(documentID),
          ObjectNumber(objectNumber),
          GenerationNumber(generationNumber),
          Value(std::move(value)) {}
    // inUse: the object is created already referenced (UseCount 1).
    TqxPDFIndirectObject(int32_t documentID, int32_t objectNumber, uint16_t generationNumber,
                         bool inUse, std::unique_ptr<TqxPDFObject> value)
        : TqxPDFIndirectObject(documentID, objectNumber, generationNumber, std::move(value)) {
        UseCount = inUse ? 1 : 0;
    }
    virtual ~TqxPDFIndirectObject() = default;
    // Runs the destructor of the object's own class and frees the whole of
    // it, which for a derived class begins before this class's object part.
    static void operator delete(TqxPDFIndirectObject* object, std::destroying_delete_t);
    static void operator delete(void* memory) { TqxPDFObject::operator delete(memory); }
    // Copies the numbers and the use count, and clones Value.
    std::unique_ptr<TqxPDFObject> Clone() const;

    void IncUseCount() { ++UseCount; }

    int32_t DocumentID;
    int32_t ObjectNumber;
    uint16_t GenerationNumber;
    // 0 until the writer numbers the object for output.
    int32_t NewObjectNumber = 0;
    // How often the object was found referenced; only objects above 0 are written.
    int32_t UseCount = 0;
    std::unique_ptr<TqxPDFObject> Value;
};

}  // namespace qx
