#pragma once
#include <cstdint>
#include <cstdlib>
#include <type_traits>

// A growable array of plain records in order of addition: the first allocation holds 4, then the array grows to
// (count + 1) x 4 / 3 + 3. Clear keeps the storage.
template <class T>
struct CGrowArray {
    static_assert(std::is_trivially_copyable_v<T>);

    uint32_t capacity = 0;
    uint32_t count = 0;
    T* items = nullptr;

    CGrowArray() = default;
    ~CGrowArray() { std::free(items); }
    CGrowArray(const CGrowArray&) = delete;
    CGrowArray& operator=(const CGrowArray&) = delete;

    // False (nothing added) when the storage cannot grow.
    bool Append(const T& item)
    {
        if (count == capacity) {
            const uint32_t grown = capacity == 0 ? 4 : (count + 1) * 4 / 3 + 3;
            auto* bigger = static_cast<T*>(std::realloc(items, grown * sizeof(T)));
            if (!bigger)
                return false;
            items = bigger;
            capacity = grown;
        }
        items[count++] = item;
        return true;
    }
    void Clear() { count = 0; }
    // Takes the other array's contents; the other is left empty.
    void TakeFrom(CGrowArray& other)
    {
        std::free(items);
        items = other.items;
        capacity = other.capacity;
        count = other.count;
        other.items = nullptr;
        other.capacity = other.count = 0;
    }

    T* begin() { return items; }
    T* end() { return items ? items + count : items; }
    const T* begin() const { return items; }
    const T* end() const { return items ? items + count : items; }
    T& operator[](uint32_t i) { return items[i]; }
    const T& operator[](uint32_t i) const { return items[i]; }
};
