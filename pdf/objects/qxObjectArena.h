// Bulk storage for the value objects a document reads. A large file holds
// hundreds of thousands of small objects; taken one by one from the heap,
// their bookkeeping costs as much memory and time as their contents, and
// freeing them one by one costs as much again. While an arena is the current
// one on a thread, objects created there are carved out of its large blocks,
// deleting such an object only runs its destructor, and the blocks go back
// to the heap all at once with the arena.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qx {

class TqxPDFNameObject;

class TqxObjectArena {
public:
    TqxObjectArena();
    ~TqxObjectArena();
    TqxObjectArena(const TqxObjectArena&) = delete;
    TqxObjectArena& operator=(const TqxObjectArena&) = delete;

    // Room for size bytes, aligned for any value object; nullptr when the
    // request is too large for a block (the caller takes it from the heap).
    void* Allocate(std::size_t size);
    // Whether the address lies in one of this arena's blocks.
    bool Owns(const void* address) const;
    // The arena's one name object with this text, made on first request.
    // A document repeats a few dozen dictionary keys hundreds of thousands
    // of times; its dictionaries share these instead of a copy each.
    const TqxPDFNameObject* InternName(std::string_view text);

    // The arena objects are created in on this thread, or nullptr for the heap.
    static TqxObjectArena* Current();

    // When `from` is the current arena, `to` takes its place (an arena
    // replaced while objects are being created in it).
    static void ReplaceCurrent(const TqxObjectArena* from, TqxObjectArena* to);

private:
    friend class TqxArenaScope;
    static constexpr std::size_t kBlockSize = std::size_t{2} << 20;
    static constexpr std::size_t kLargest = 4096;

    struct TFreeBlock {
        void operator()(std::byte* block) const;
    };
    std::vector<std::unique_ptr<std::byte, TFreeBlock>> blocks_;
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
    // Keyed by the name's own text; destroyed before the blocks they live in.
    std::unordered_map<std::string_view, std::unique_ptr<TqxPDFNameObject>> names_;
};

// Makes an arena the current one on this thread for the scope's lifetime
// (nullptr: the heap); the previous one is current again afterwards.
class TqxArenaScope {
public:
    explicit TqxArenaScope(TqxObjectArena* arena);
    ~TqxArenaScope();
    TqxArenaScope(const TqxArenaScope&) = delete;
    TqxArenaScope& operator=(const TqxArenaScope&) = delete;

private:
    TqxObjectArena* previous_;
};

}  // namespace qx
