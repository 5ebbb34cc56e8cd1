/*
 * Maps object numbers to cross-reference entries through a vector indexed by number that grows on
 * demand; Offer keeps the first entry a number gets, Set overwrites it, and Find and OffsetOf
 * answer numbers outside the table with an unset entry or 0.
 */
#include "qxXRefIndex.h"

#include <algorithm>

namespace qx {

namespace {

// Lives for the whole program, so the reference Find returns for any number outside the table
// stays valid.
const TqxXRefEntry kUnset{};

}  // namespace

bool TqxXRefIndex::Offer(int64_t number, const TqxXRefEntry& entry) {
    const auto slot = static_cast<size_t>(number);
    if (slot < entries_.size() && entries_[slot].Kind != TqxXRefEntry::TKind::Unset) return false;
    Set(number, entry);
    return true;
}

void TqxXRefIndex::Set(int64_t number, const TqxXRefEntry& entry) {
    const auto slot = static_cast<size_t>(number);
    if (slot >= entries_.size()) {
        Reserve(number + 1);
        entries_.resize(slot + 1);
    }
    entries_[slot] = entry;
}

const TqxXRefEntry& TqxXRefIndex::Find(int64_t number) const {
    if (number < 0 || number >= Size()) return kUnset;
    return entries_[static_cast<size_t>(number)];
}

int64_t TqxXRefIndex::OffsetOf(int64_t number) const {
    const TqxXRefEntry& entry = Find(number);
    return entry.Kind == TqxXRefEntry::TKind::InFile ? entry.OffsetOrStream : 0;
}

void TqxXRefIndex::Reserve(int64_t end) {
    const size_t capacity = entries_.capacity();
    // Grows by at least half again: a capacity of 100 asked to hold 101 reserves 150.
    if (end > static_cast<int64_t>(capacity))
        entries_.reserve(std::max(static_cast<size_t>(end), capacity + capacity / 2));
}

// Swapping with an empty vector gives back the capacity, which clear would keep.
void TqxXRefIndex::Clear() { std::vector<TqxXRefEntry>().swap(entries_); }

}  // namespace qx
