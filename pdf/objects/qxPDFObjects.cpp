/*
 * Implements the object kinds: cloning, their text forms, and the member operations of arrays and
 * dictionaries. Storage follows the current arena. TqxPDFObject::operator new takes room from the
 * arena when it can. The destroying delete runs the destructor of the kind named by the type tag,
 * through WithKind, and frees memory only when it came from the heap, leaving arena memory to go
 * with the arena's blocks. Dictionary keys share the arena's interned names when an arena is
 * current and own a heap name otherwise. Array items and dictionary values are cloned in turn, and
 * stream data is copied as bytes.
 */
#include "qxPDFObjects.h"

#include <charconv>
#include <cstddef>
#include <functional>
#include <type_traits>

#include "CodePage.h"
#include "qxHexText.h"
#include "qxNumberText.h"
#include "qxObjectArena.h"
#include "qxObjectErrors.h"

namespace qx {

namespace {

template <class Integer>
std::string IntegerText(Integer value) {
    // 24 characters hold any 64-bit integer with its sign. to_chars writes no terminator, so the
    // string spans up to result.ptr.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::unique_ptr<TqxPDFObject> CloneOrNone(const TqxPDFObject* obj) {
    // Keeps a null item null in a clone instead of dereferencing it.
    return obj ? obj->Clone() : nullptr;
}

// Value without its delimiters; shared by string objects and by name objects
// that carry a literal string.
std::string WithoutDelimiters(const std::string& value) {
    // "(abc)" gives "abc"; a value shorter than two characters gives an empty string.
    return value.size() < 2 ? std::string() : value.substr(1, value.size() - 2);
}

template <class List>
void CheckListIndex(const List& list, int index) {
    // An index outside 0..size()-1 raises EListError(index).
    if (index < 0 || index >= static_cast<int>(list.size())) throw EListError(index);
}

}  // namespace

// ---- Storage -------------------------------------------------------------------

void* TqxPDFObject::operator new(std::size_t size) {
    // The arena refuses requests above its kLargest of 4096 bytes; those fall through to the
    // global heap, as does every request made when no arena is current.
    if (TqxObjectArena* arena = TqxObjectArena::Current())
        if (void* block = arena->Allocate(size)) return block;
    return ::operator new(size);
}

namespace {

// Calls f with the object as the class of its kind.
template <class Object, class F>
decltype(auto) WithKind(Object* object, F&& f) {
    // The cast keeps the pointer's const so Clone can pass a const object. otIndirectObject, and
    // any tag outside the listed ones, reach the final call.
    auto as = [object]<class T>(std::type_identity<T>) {
        return static_cast<std::conditional_t<std::is_const_v<Object>, const T*, T*>>(object);
    };
    switch (object->ObjectType()) {
        case TqxPDFObjectType::otBoolean: return f(as(std::type_identity<TqxPDFBooleanObject>()));
        case TqxPDFObjectType::otInteger: return f(as(std::type_identity<TqxPDFIntegerObject>()));
        case TqxPDFObjectType::otInt64: return f(as(std::type_identity<TqxPDFInt64Object>()));
        case TqxPDFObjectType::otReal: return f(as(std::type_identity<TqxPDFRealObject>()));
        case TqxPDFObjectType::otString: return f(as(std::type_identity<TqxPDFStringObject>()));
        case TqxPDFObjectType::otName: return f(as(std::type_identity<TqxPDFNameObject>()));
        case TqxPDFObjectType::otArray: return f(as(std::type_identity<TqxPDFArrayObject>()));
        case TqxPDFObjectType::otDict: return f(as(std::type_identity<TqxPDFDictObject>()));
        case TqxPDFObjectType::otStream: return f(as(std::type_identity<TqxPDFStreamObject>()));
        case TqxPDFObjectType::otNull: return f(as(std::type_identity<TqxPDFNullObject>()));
        case TqxPDFObjectType::otIndirectReference: return f(as(std::type_identity<TqxPDFIndirectReference>()));
        case TqxPDFObjectType::otIndirectObject: break;
    }
    return f(as(std::type_identity<TqxPDFIndirectObject>()));
}

}  // namespace

void TqxPDFObject::operator delete(TqxPDFObject* object, std::destroying_delete_t) {
    // Indirect objects go through their own destroying delete, which finds the allocation's start
    // before destroying the object.
    if (auto* indirect = As<TqxPDFIndirectObject>(object)) {
        delete indirect;
        return;
    }
    // InArena is read before the destructor runs, because the object can no longer be asked once
    // destroyed. Arena memory is left in place and goes with the arena's blocks.
    const bool inArena = object->InArena();
    // Calls the destructor of the class that the type tag names.
    WithKind(object, []<class T>(T* typed) { typed->~T(); });
    if (!inArena) ::operator delete(object);
}

void TqxPDFIndirectObject::operator delete(TqxPDFIndirectObject* object, std::destroying_delete_t) {
    // dynamic_cast<void*> gives the start of the whole object, which is the address operator new
    // returned. It must be taken while the object still exists.
    void* block = dynamic_cast<void*>(object);
    const bool inArena = object->InArena();
    object->~TqxPDFIndirectObject();
    if (!inArena) ::operator delete(block);
}

std::unique_ptr<TqxPDFObject> TqxPDFObject::Clone() const {
    // Dispatches on the type tag to the kind's own Clone; each kind defines one below.
    return WithKind(this, [](const auto* typed) { return typed->Clone(); });
}

// Frees memory that holds no object, as after a constructor throws inside a new-expression. Memory
// the current arena owns is left in place; the rest returns to the heap.
void TqxPDFObject::operator delete(void* memory) {
    const TqxObjectArena* arena = TqxObjectArena::Current();
    if (arena && arena->Owns(memory)) return;
    ::operator delete(memory);
}

bool TqxPDFObject::MadeInCurrentArena(const void* self) noexcept {
    // Asked of the arena rather than told by operator new: a constructor may
    // create other objects before this part of it is made.
    const TqxObjectArena* arena = TqxObjectArena::Current();
    // True only when the current arena's blocks hold self; an object from another arena or from
    // the heap gives false.
    return arena && arena->Owns(self);
}

const char* TqxPDFObject::GetObjectTypeName() const {
    switch (objectType_) {
        case TqxPDFObjectType::otBoolean: return "Boolean Object";
        case TqxPDFObjectType::otInteger: return "Integer Object";
        case TqxPDFObjectType::otInt64: return "Int64 Object";
        case TqxPDFObjectType::otReal: return "Real Object";
        case TqxPDFObjectType::otString: return "String Object";
        case TqxPDFObjectType::otName: return "Name Object";
        case TqxPDFObjectType::otArray: return "Array Object";
        case TqxPDFObjectType::otDict: return "Dictionary Object";
        case TqxPDFObjectType::otStream: return "Stream Object";
        case TqxPDFObjectType::otNull: return "Null Object";
        case TqxPDFObjectType::otIndirectReference: return "IndirectReference Object";
        case TqxPDFObjectType::otIndirectObject: return "Indirect Object";
    }
    // A tag outside the listed ones gives "Unknown Object".
    return "Unknown Object";
}

// ---- Scalars -------------------------------------------------------------------

std::unique_ptr<TqxPDFObject> TqxPDFBooleanObject::Clone() const {
    return std::make_unique<TqxPDFBooleanObject>(Value);
}

std::unique_ptr<TqxPDFObject> TqxPDFIntegerObject::Clone() const {
    return std::make_unique<TqxPDFIntegerObject>(Value);
}
std::string TqxPDFIntegerObject::AsText() const { return IntegerText(Value); }

std::unique_ptr<TqxPDFObject> TqxPDFInt64Object::Clone() const {
    return std::make_unique<TqxPDFInt64Object>(Value);
}
std::string TqxPDFInt64Object::AsText() const { return IntegerText(Value); }

std::unique_ptr<TqxPDFObject> TqxPDFRealObject::Clone() const {
    return std::make_unique<TqxPDFRealObject>(Value);
}
std::string TqxPDFRealObject::AsText() const { return FormatPDFReal(Value); }

std::unique_ptr<TqxPDFObject> TqxPDFStringObject::Clone() const {
    return std::make_unique<TqxPDFStringObject>(Value, IsHex);
}
std::string TqxPDFStringObject::GetContent() const { return WithoutDelimiters(Value); }
std::u16string TqxPDFStringObject::GetWideText() const {
    // Hex content is decoded by HexToWideText and literal content by AnsiToWide, with no check for
    // a byte order mark.
    return IsHex ? HexToWideText(GetContent()) : AnsiToWide(GetContent());
}

std::unique_ptr<TqxPDFObject> TqxPDFNameObject::Clone() const {
    return std::make_unique<TqxPDFNameObject>(Value);
}
std::string TqxPDFNameObject::GetBareName() const {
    // "/Type" gives "Type"; a value without the leading slash is returned whole.
    return !Value.empty() && Value[0] == '/' ? Value.substr(1) : Value;
}
std::string TqxPDFNameObject::GetContent() const { return WithoutDelimiters(Value); }

std::unique_ptr<TqxPDFObject> TqxPDFNullObject::Clone() const {
    return std::make_unique<TqxPDFNullObject>();
}

std::unique_ptr<TqxPDFObject> TqxPDFIndirectReference::Clone() const {
    return std::make_unique<TqxPDFIndirectReference>(DocumentID, ObjectNumber, GenerationNumber);
}

// ---- Array -----------------------------------------------------------------------

std::unique_ptr<TqxPDFObject> TqxPDFArrayObject::Clone() const {
    // Reserves once, then clones each item in order; null items stay null.
    auto copy = std::make_unique<TqxPDFArrayObject>();
    copy->Items.reserve(Items.size());
    for (const auto& item : Items) copy->Items.push_back(CloneOrNone(item.get()));
    return copy;
}

TqxPDFObject* TqxPDFArrayObject::GetItem(int index) const {
    // Returns nullptr out of range instead of raising, so ReadRectangle relies on GetNumberValue
    // to raise.
    return index >= 0 && index < Count() ? Items[index].get() : nullptr;
}

int TqxPDFArrayObject::Add(std::unique_ptr<TqxPDFObject> obj) {
    Items.push_back(std::move(obj));
    // Returns the new item's index.
    return Count() - 1;
}

int TqxPDFArrayObject::AddInteger(int32_t value) {
    return Add(std::make_unique<TqxPDFIntegerObject>(value));
}

void TqxPDFArrayObject::Insert(int index, std::unique_ptr<TqxPDFObject> obj) {
    // An index equal to Count() appends; anything beyond raises EListError.
    if (index < 0 || index > Count()) throw EListError(index);
    Items.insert(Items.begin() + index, std::move(obj));
}

std::unique_ptr<TqxPDFObject> TqxPDFArrayObject::PutItem(int index, std::unique_ptr<TqxPDFObject> obj) {
    CheckListIndex(Items, index);
    // Swaps the new object in and hands the replaced one back to the caller.
    Items[index].swap(obj);
    return obj;
}

void TqxPDFArrayObject::Delete(int index) {
    CheckListIndex(Items, index);
    Items.erase(Items.begin() + index);
}

// ---- Dictionary --------------------------------------------------------------------

TqxPDFDictKey::TqxPDFDictKey(std::string_view text) {
    // With a current arena, the key points at the arena's shared name for this text and owns
    // nothing. Otherwise a heap name is made, and the kOwned bit in the stored bits tells the
    // destructor to delete it.
    if (TqxObjectArena* arena = TqxObjectArena::Current())
        bits_ = reinterpret_cast<std::uintptr_t>(arena->InternName(text));
    else
        bits_ = reinterpret_cast<std::uintptr_t>(new TqxPDFNameObject(std::string(text))) | kOwned;
}

TqxPDFDictKey::~TqxPDFDictKey() {
    // Interned names belong to the arena and are never deleted here.
    if (bits_ & kOwned) delete const_cast<TqxPDFNameObject*>(Name());
}

std::unique_ptr<TqxPDFObject> TqxPDFDictObject::Clone() const {
    // Values are cloned deeply, and keys are copied as TqxPDFDictKey; the entries keep their
    // order.
    auto copy = std::make_unique<TqxPDFDictObject>();
    copy->Entries.reserve(Entries.size());
    for (const auto& entry : Entries)
        copy->Entries.push_back({entry.Key, CloneOrNone(entry.Value.get())});
    return copy;
}

// Returns the first match of a linear scan. The key is compared with the full name text, so
// "/Title" and "Title" are different keys.
int TqxPDFDictObject::IndexOf(std::string_view key) const {
    for (std::size_t i = 0; i < Entries.size(); ++i)
        if (Entries[i].Key->Value == key) return static_cast<int>(i);
    return -1;
}

TqxPDFObject* TqxPDFDictObject::GetValue(std::string_view key) const {
    const int index = IndexOf(key);
    // A missing key gives nullptr.
    return index < 0 ? nullptr : Entries[index].Value.get();
}

const TqxPDFNameObject* TqxPDFDictObject::GetKey(int index) const {
    CheckListIndex(Entries, index);
    return &*Entries[index].Key;
}

TqxPDFObject* TqxPDFDictObject::GetValueAt(int index) const {
    CheckListIndex(Entries, index);
    return Entries[index].Value.get();
}

void TqxPDFDictObject::Add(std::unique_ptr<TqxPDFNameObject> key, std::unique_ptr<TqxPDFObject> value) {
    // A null key becomes the empty key. The name's text is moved out, and the passed name object
    // is discarded.
    AddValue(key ? std::move(key->Value) : std::string(), std::move(value));
}

void TqxPDFDictObject::AddValue(std::string key, std::unique_ptr<TqxPDFObject> value) {
    // Appends even when the key is already present; IndexOf, and so every lookup, then finds the
    // earlier entry.
    Entries.push_back({TqxPDFDictKey(key), std::move(value)});
}

void TqxPDFDictObject::AddName(std::string key, std::string nameText) {
    // An empty name text adds nothing.
    if (!nameText.empty()) AddValue(std::move(key), std::make_unique<TqxPDFNameObject>(std::move(nameText)));
}

void TqxPDFDictObject::AddInteger(std::string key, int32_t value) {
    AddValue(std::move(key), std::make_unique<TqxPDFIntegerObject>(value));
}

void TqxPDFDictObject::AddInt64(std::string key, int64_t value) {
    AddValue(std::move(key), std::make_unique<TqxPDFInt64Object>(value));
}

void TqxPDFDictObject::AddReal(std::string key, double value) {
    AddValue(std::move(key), std::make_unique<TqxPDFRealObject>(value));
}

void TqxPDFDictObject::SetValue(std::string_view key, std::unique_ptr<TqxPDFObject> value) {
    // Replaces the value of the first entry with that key, keeping its position, or appends a new
    // entry.
    const int index = IndexOf(key);
    if (index < 0) AddValue(std::string(key), std::move(value));
    else Entries[index].Value = std::move(value);  // the old value is destroyed here
}

void TqxPDFDictObject::SetValue(const TqxPDFNameObject& key, std::unique_ptr<TqxPDFObject> value) {
    SetValue(std::string_view(key.Value), std::move(value));
}

void TqxPDFDictObject::SetName(std::string_view key, std::string nameText) {
    SetValue(key, std::make_unique<TqxPDFNameObject>(std::move(nameText)));
}

void TqxPDFDictObject::SetBoolean(std::string_view key, bool value) {
    SetValue(key, std::make_unique<TqxPDFBooleanObject>(value));
}

void TqxPDFDictObject::SetInteger(std::string_view key, int32_t value) {
    SetValue(key, std::make_unique<TqxPDFIntegerObject>(value));
}

std::unique_ptr<TqxPDFObject> TqxPDFDictObject::SetValueAt(int index, std::unique_ptr<TqxPDFObject> value) {
    // Raises EInvalidIndex rather than EListError, and returns the replaced value to the caller.
    if (index < 0 || index >= Count()) throw qxPDFUtils::EInvalidIndex();
    Entries[index].Value.swap(value);
    return value;
}

void TqxPDFDictObject::Delete(int index) {
    CheckListIndex(Entries, index);
    Entries.erase(Entries.begin() + index);
}

void TqxPDFDictObject::Remove(std::string_view key) {
    // Removes only the first matching entry; a missing key changes nothing.
    const int index = IndexOf(key);
    if (index >= 0) Delete(index);
}

void TqxPDFDictObject::Merge(const TqxPDFDictObject* other) {
    // Clones each of other's entries and sets it by key: existing keys are overwritten in place,
    // and new ones are appended in other's order.
    if (other == nullptr) return;
    for (const auto& entry : other->Entries) SetValue(*entry.Key, CloneOrNone(entry.Value.get()));
}

// ---- Stream and indirect object -------------------------------------------------------

std::unique_ptr<TqxPDFObject> TqxPDFStreamObject::Clone() const {
    auto dict = Dict ? CloneOf(*Dict) : nullptr;
    // Data is copied through its bytes; a missing dictionary or missing data stays missing in the
    // clone.
    auto data = Data ? std::make_unique<TMemoryStream>(std::string(Data->Bytes())) : nullptr;
    return std::make_unique<TqxPDFStreamObject>(std::move(dict), std::move(data));
}

std::unique_ptr<TqxPDFObject> TqxPDFIndirectObject::Clone() const {
    auto copy = std::make_unique<TqxPDFIndirectObject>(DocumentID, ObjectNumber, GenerationNumber,
                                                       CloneOrNone(Value.get()));
    // The clone keeps NewObjectNumber and UseCount along with its identity numbers.
    copy->NewObjectNumber = NewObjectNumber;
    copy->UseCount = UseCount;
    return copy;
}

}  // namespace qx
