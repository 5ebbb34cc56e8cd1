// Where each object of a file is now: one entry per object number, taken from
// the newest cross-reference section that mentions the number. Sections are
// offered newest first, so an entry that arrives for a number that already
// has one is older and is dropped; a free entry hides every older definition.
#pragma once

#include <cstdint>
#include <vector>

namespace qx {

struct TqxXRefEntry {
    enum class TKind : uint8_t { Unset, Free, InFile, InStream };

    TKind Kind = TKind::Unset;
    int32_t GenerationOrIndex = 0;  // generation (in file, free) or index within the object stream
    int64_t OffsetOrStream = 0;     // byte offset (in file) or number of the object stream

    static TqxXRefEntry Free(int32_t generation) { return {TKind::Free, generation, 0}; }
    static TqxXRefEntry InFile(int64_t offset, int32_t generation) { return {TKind::InFile, generation, offset}; }
    static TqxXRefEntry InStream(int64_t stream, int32_t index) { return {TKind::InStream, index, stream}; }
};

class TqxXRefIndex {
public:
    // The newest entry so far wins: takes entry only when number has none
    // yet. number must be at least 0.
    bool Offer(int64_t number, const TqxXRefEntry& entry);
    // Replaces whatever number has (a rebuilt table: a later definition in
    // the file wins).
    void Set(int64_t number, const TqxXRefEntry& entry);

    // The entry of number; an Unset one when it has none.
    const TqxXRefEntry& Find(int64_t number) const;
    // The offset of an object stored directly in the file; 0 when it is not.
    int64_t OffsetOf(int64_t number) const;
    // One past the highest number that has an entry.
    int64_t Size() const { return static_cast<int64_t>(entries_.size()); }
    bool Empty() const { return entries_.empty(); }

    // Room for numbers below end without regrowing, when a section says how
    // many it lists; small sections still grow the list geometrically.
    void Reserve(int64_t end);
    // Gives the memory back (the index means nothing once the file is closed).
    void Clear();

private:
    std::vector<TqxXRefEntry> entries_;  // slot = object number
};

}  // namespace qx
