#include "qxObjectArena.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>

#include "qxPDFObjects.h"

namespace qx {

namespace {

thread_local TqxObjectArena* currentArena = nullptr;

// Every value object's members fit this alignment (pointers, 64-bit numbers).
constexpr std::size_t kAlignment = 8;

}  // namespace

TqxObjectArena::TqxObjectArena() = default;

TqxObjectArena::~TqxObjectArena() = default;

const TqxPDFNameObject* TqxObjectArena::InternName(std::string_view text) {
    if (auto found = names_.find(text); found != names_.end()) return found->second.get();
    // Made inside this arena whichever arena is current right now.
    TqxArenaScope scope(this);
    auto name = std::make_unique<TqxPDFNameObject>(std::string(text));
    const TqxPDFNameObject* result = name.get();
    names_.emplace(std::string_view(name->Value), std::move(name));
    return result;
}

void* TqxObjectArena::Allocate(std::size_t size) {
    if (size > kLargest) return nullptr;
    size = (size + kAlignment - 1) & ~(kAlignment - 1);
    if (static_cast<std::size_t>(end_ - next_) < size) {
        // Plain pages, not huge ones: on a virtual machine a fresh huge page
        // can cost several times what its 512 small pages cost together.
        void* block = std::malloc(kBlockSize);
        if (!block) throw std::bad_alloc();
        blocks_.emplace_back(static_cast<std::byte*>(block));
        next_ = blocks_.back().get();
        end_ = next_ + kBlockSize;
    }
    void* result = next_;
    next_ += size;
    return result;
}

void TqxObjectArena::TFreeBlock::operator()(std::byte* block) const { std::free(block); }

bool TqxObjectArena::Owns(const void* address) const {
    const std::less<const void*> before;
    auto inBlock = [&](const std::byte* block) { return !before(address, block) && before(address, block + kBlockSize); };
    // Asked for every object made while the arena is current: nearly always
    // the newest block holds it.
    if (blocks_.empty()) return false;
    if (inBlock(blocks_.back().get())) return true;
    for (const auto& block : blocks_)
        if (inBlock(block.get())) return true;
    return false;
}

TqxObjectArena* TqxObjectArena::Current() { return currentArena; }

void TqxObjectArena::ReplaceCurrent(const TqxObjectArena* from, TqxObjectArena* to) {
    if (currentArena == from) currentArena = to;
}

TqxArenaScope::TqxArenaScope(TqxObjectArena* arena) : previous_(currentArena) { currentArena = arena; }

TqxArenaScope::~TqxArenaScope() { currentArena = previous_; }

}  // namespace qx
