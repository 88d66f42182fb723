/*
 * Checks the aligned allocator, which over-allocates, moves the start up to a multiple of the
 * alignment and keeps the real pointer just before the block for the matching free.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Code/render/GameAlloc.h"

namespace {

TEST(GameAlloc, AlignedBlocksAreAlignedAtLeastOneStepInAndFreeTheRealBlock)
{
    for (size_t alignment : {8u, 16u, 64u, 2048u}) {
        for (size_t size : {1u, 16u, 1000u}) {
            uint8_t* block = static_cast<uint8_t*>(GameMallocAligned(size, alignment));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u);
            void* real;
            // The step of at least 8 bytes is what makes room for this pointer.
            std::memcpy(&real, block - sizeof(void*), sizeof(void*));
            uintptr_t offset = reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(real);
            EXPECT_GT(offset, 0u);
            EXPECT_LE(offset, alignment);
            // A start that is already aligned still moves one whole step in.
            if (reinterpret_cast<uintptr_t>(real) % alignment == 0) {
                EXPECT_EQ(offset, alignment);
            }
            std::memset(block, 0xAB, size); // the whole size is usable (ASan checks)
            GameFreeAligned(block);
        }
    }
}

TEST(GameAlloc, BadAlignmentsAndHugeSizesFailCleanly)
{
    EXPECT_EQ(GameMallocAligned(16, 4), nullptr);
    // 24 is not a power of two.
    EXPECT_EQ(GameMallocAligned(16, 24), nullptr);
    // Adding the alignment would wrap: SIZE_MAX - 8 + 64 comes out as 55.
    EXPECT_EQ(GameMallocAligned(SIZE_MAX - 8, 64), nullptr);
    GameFreeAligned(nullptr);
}

} // namespace
