// A non-owning list of objects by store key.
#pragma once

#include <cstdint>
#include <vector>

#include "qxClassesErrors.h"

namespace qx {

class TqxPDFObject;

// A list of (key, object) pairs that does not own the objects; keys are the
// store keys of MakeObjectKey. Capacity grows
// by 4 up to 8, by 16 up to 64, then by a quarter.
class TqxObjectList {
public:
    TqxObjectList() = default;
    TqxObjectList(const TqxObjectList&) = delete;
    TqxObjectList& operator=(const TqxObjectList&) = delete;

    // Appends and returns the new entry's index.
    int Add(int32_t key, TqxPDFObject* object);
    // A negative key raises EInvalidID; index must lie in 0..Count() (else EListError).
    void Insert(int index, int32_t key, TqxPDFObject* object);
    // The first entry with that key, or -1.
    int IndexOfKey(int32_t key) const;
    // EListError "List index out of bounds (%d)" outside 0..Count()-1.
    TqxPDFObject* GetObject(int index) const;
    int Count() const { return static_cast<int>(entries_.size()); }
    int Capacity() const { return capacity_; }
    // Removes every entry and releases the storage.
    void Clear();

private:
    struct Entry {
        int32_t key;
        TqxPDFObject* object;
    };
    void Grow();

    std::vector<Entry> entries_;
    int capacity_ = 0;
};

}  // namespace qx
