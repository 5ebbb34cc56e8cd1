/*
 * Keeps (key, object) pairs in insertion order without owning the objects, and looks a key up by a
 * linear scan for the first match. capacity_ is the list's own growth count: Insert calls Grow
 * when the count reaches it, and Grow reserves that much in the vector.
 */
#include "qxObjectList.h"

namespace qx {

int TqxObjectList::Add(int32_t key, TqxPDFObject* object) {
    Insert(Count(), key, object);
    return Count() - 1;
}

void TqxObjectList::Insert(int index, int32_t key, TqxPDFObject* object) {
    if (key < 0) throw qxClasses::EInvalidID(key);
    if (index < 0 || index > Count()) throw EListError(index);
    if (Count() == capacity_) Grow();
    entries_.insert(entries_.begin() + index, Entry{key, object});
}

int TqxObjectList::IndexOfKey(int32_t key) const {
    for (int i = 0; i < Count(); ++i)
        if (entries_[static_cast<size_t>(i)].key == key) return i;
    return -1;
}

TqxPDFObject* TqxObjectList::GetObject(int index) const {
    if (index < 0 || index >= Count()) throw EListError(index);
    return entries_[static_cast<size_t>(index)].object;
}

void TqxObjectList::Clear() {
    entries_.clear();
    entries_.shrink_to_fit();
    capacity_ = 0;
}

// From empty the capacity runs 4, 8, 12, then +16 to 28, 44, 60, 76, then grows by a quarter, so
// 76 becomes 95.
void TqxObjectList::Grow() {
    if (capacity_ > 64)
        capacity_ += capacity_ / 4;
    else if (capacity_ > 8)
        capacity_ += 16;
    else
        capacity_ += 4;
    entries_.reserve(static_cast<size_t>(capacity_));
}

}  // namespace qx
