/*
 * Hands out room by moving a pointer through the last block and starting a new block when an item
 * does not fit; blocks are freed only when the arena goes.
 */
#include "core/system/LargePageArena.h"

#include "core/system/Platform.h"

#include <cstdint>
#include <new>

TLargePageArena::~TLargePageArena()
{
    for (void* block : FBlocks)
        FreeLargeBlocks(block);
}

void* TLargePageArena::Room(std::size_t size, std::size_t alignment)
{
    // For example, free space at an address ending in 3 with alignment 4 needs 1 byte of padding.
    const std::size_t padding = (alignment - reinterpret_cast<std::uintptr_t>(FFree) % alignment) % alignment;
    if (FFree == nullptr || padding + size > FLeft) {
        // Blocks are aligned to far more than any item: a new one needs no padding.
        const std::size_t blockSize = (size + LargeBlockSize - 1) / LargeBlockSize * LargeBlockSize;
        // Reserving first means push_back cannot throw once the block is taken, which would leak
        // it.
        FBlocks.reserve(FBlocks.size() + 1);
        void* block = AllocateLargeBlocks(blockSize);
        if (!block)
            throw std::bad_alloc();
        FBlocks.push_back(block);
        FFree = static_cast<std::byte*>(block);
        FLeft = blockSize;
    } else {
        FFree += padding;
        FLeft -= padding;
    }
    void* room = FFree;
    FFree += size;
    FLeft -= size;
    return room;
}
