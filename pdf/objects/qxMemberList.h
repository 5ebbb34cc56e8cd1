// The member list of an array or a dictionary: the vector operations they
// need in two words instead of four. A large document holds hundreds of
// thousands of small arrays and dictionaries, so the list's own size counts.
// Its storage comes from the current object arena when there is one (the
// list remembers which), else from the heap.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "qxObjectArena.h"

namespace qx {

template <class T>
class TqxMemberList {
public:
    static_assert(alignof(T) <= 8, "arena blocks are aligned for 8-byte values");
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<T*>;
    using const_reverse_iterator = std::reverse_iterator<const T*>;

    TqxMemberList() = default;
    TqxMemberList(const TqxMemberList&) = delete;
    TqxMemberList& operator=(const TqxMemberList&) = delete;
    ~TqxMemberList() {
        clear();
        Release();
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return capacity_; }
    T* data() { return data_; }
    const T* data() const { return data_; }

    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    T& operator[](std::size_t index) { return data_[index]; }
    const T& operator[](std::size_t index) const { return data_[index]; }
    T& at(std::size_t index) {
        if (index >= size_) throw std::out_of_range("member list index");
        return data_[index];
    }

    void reserve(std::size_t count) {
        if (count > capacity_) MoveTo(count);
    }
    void push_back(T&& value) {
        if (size_ == capacity_) MoveTo(capacity_ == 0 ? 1 : 2 * static_cast<std::size_t>(capacity_));
        new (data_ + size_) T(std::move(value));
        ++size_;
    }
    void insert(const T* position, T&& value) {
        const std::size_t index = static_cast<std::size_t>(position - data_);
        push_back(std::move(value));
        std::rotate(data_ + index, data_ + size_ - 1, data_ + size_);
    }
    void erase(const T* position) {
        T* target = data_ + (position - data_);
        std::move(target + 1, end(), target);
        data_[--size_].~T();
    }
    void clear() {
        std::destroy(begin(), end());
        size_ = 0;
    }

private:
    static constexpr std::size_t kMaxCount = UINT32_MAX >> 1;

    // Moves the members into storage for count of them.
    void MoveTo(std::size_t count) {
        if (count > kMaxCount) throw std::bad_array_new_length();
        const std::size_t bytes = count * sizeof(T);
        T* storage = nullptr;
        bool inArena = false;
        if (TqxObjectArena* arena = TqxObjectArena::Current()) {
            storage = static_cast<T*>(arena->Allocate(bytes));
            inArena = storage != nullptr;
        }
        if (!storage) storage = static_cast<T*>(::operator new(bytes));
        std::uninitialized_move(begin(), end(), storage);
        std::destroy(begin(), end());
        Release();
        data_ = storage;
        capacity_ = static_cast<uint32_t>(count);
        inArena_ = inArena;
    }
    void Release() {
        if (data_ && !inArena_) ::operator delete(data_);
        data_ = nullptr;
    }

    T* data_ = nullptr;
    uint32_t size_ = 0;
    uint32_t capacity_ : 31 = 0;
    uint32_t inArena_ : 1 = 0;  // where data_ lives
};

}  // namespace qx
