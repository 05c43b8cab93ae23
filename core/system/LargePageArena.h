#pragma once

#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

// Room for data read once and kept as long as the arena, looked up at random: many arrays
// placed side by side in large blocks (see AllocateLargeBlocks), never moved or freed one by
// one. Used from one thread.
class TLargePageArena {
public:
    TLargePageArena() = default;
    TLargePageArena(const TLargePageArena&) = delete;
    TLargePageArena& operator=(const TLargePageArena&) = delete;
    ~TLargePageArena();

    // A copy of the items, kept until the arena goes. Throws std::bad_alloc without memory.
    template <typename T>
    std::span<const T> Kept(std::span<const T> items)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        if (items.empty())
            return {};
        void* room = Room(items.size_bytes(), alignof(T));
        std::memcpy(room, items.data(), items.size_bytes());
        return {static_cast<const T*>(room), items.size()};
    }

private:
    void* Room(std::size_t size, std::size_t alignment);

    std::vector<void*> FBlocks;
    std::byte* FFree = nullptr; // in the last block
    std::size_t FLeft = 0;
};
