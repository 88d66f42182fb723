/*
 * Checks the memory layer of the scene code: a block-based free list, a size-limited resource
 * arena and a growing array. The free-list tests compare returned addresses and block counts, so
 * they pin the hand-out order as well as success. The arena tests give each allocation a local
 * owner pointer, which the arena sets to null when the entry goes, so those pointers show what was
 * evicted. The arena tests share one destroy counter, so each resets it just before the part it
 * measures.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/scene/SgMemory.h"
#include "tests/Code/scene/SceneFixture.h"

namespace {

class SgMemoryTest : public SceneTest {};

TEST_F(SgMemoryTest, FreeListOpensAndReleasesBlocks)
{
    SgFreeList* list = SgFreeListCreateDefault(16, 4, 8);
    ASSERT_NE(list, nullptr);
    std::vector<uint8_t*> first;
    for (int i = 0; i < 4; i++)
        first.push_back(static_cast<uint8_t*>(SgFreeListAlloc(list)));
    for (int i = 1; i < 4; i++)
        EXPECT_EQ(first[i], first[0] + 16 * i) << "entries 0-3 of the first block in order";
    EXPECT_EQ(SgFreeListBlockCount(list), 1);

    // The first block holds four entries, so the fifth allocation has to open another.
    void* second = SgFreeListAlloc(list);
    EXPECT_EQ(SgFreeListBlockCount(list), 2);
    EXPECT_EQ(SgFreeListFree(list, second), list);
    EXPECT_EQ(SgFreeListBlockCount(list), 1) << "an emptied second block is released";

    for (uint8_t* p : first)
        EXPECT_EQ(SgFreeListFree(list, p), list);
    EXPECT_EQ(SgFreeListBlockCount(list), 1) << "the only block stays";

    int outside = 0;
    EXPECT_EQ(SgFreeListFree(list, &outside), nullptr);
    EXPECT_EQ(SgFreeListAlloc(list), first[0]) << "the lowest free entry is handed out first";
    SgFreeListDestroy(list);
}

TEST_F(SgMemoryTest, FreeListRoundsEntriesAndVisitsUsedOnes)
{
    // Ten bytes with alignment 0 become 12-byte entries aligned to 4. Fifty entries need 50 bits,
    // or 7 bytes, and the bitmap takes 8.
    SgFreeList* list = SgFreeListCreateDefault(10, 50, 0);
    EXPECT_EQ(list->entrySize, 12u);
    EXPECT_EQ(list->alignment, 4u);
    EXPECT_EQ(list->bitmapBytes, 8u);
    void* a = SgFreeListAlloc(list);
    void* b = SgFreeListAlloc(list);
    void* c = SgFreeListAlloc(list);
    SgFreeListFree(list, b);
    std::vector<void*> seen;
    SgFreeListForAllUsed(list, [](void* e, void* data) { static_cast<std::vector<void*>*>(data)->push_back(e); }, &seen);
    EXPECT_EQ(seen, (std::vector<void*>{a, c}));
    SgFreeListDestroy(list);
}

TEST_F(SgMemoryTest, CallerRecordIsNotFreed)
{
    // The record lives on the stack, so destroying the list must leave the record itself alone.
    // Both blocks exist before the first allocation because two are requested up front.
    SgFreeList record;
    ASSERT_EQ(SgFreeListCreate(32, 8, 16, 2, &record), &record);
    EXPECT_EQ(SgFreeListBlockCount(&record), 2);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(SgFreeListAlloc(&record)) % 16, 0u);
    SgFreeListDestroy(&record);
}

int s_destroyed = 0;
void CountDestroy(SgResourceEntry*) { s_destroyed++; }

TEST_F(SgMemoryTest, ArenaEvictsLeastRecentlyUsedFirst)
{
    SgResourceArena* arena = SgResourceGetArena();
    arena->limit = 100;
    SgResourceEntry* slotOld = nullptr;
    SgResourceEntry* slot30 = nullptr;
    SgResourceEntry* slot40 = nullptr;
    SgResourceEntry* slot80 = nullptr;
    ASSERT_NE(SgResourceAlloc(60, nullptr, &slotOld, CountDestroy), nullptr);
    SgResourceNextGeneration();
    ASSERT_NE(SgResourceAlloc(30, nullptr, &slot30, CountDestroy), nullptr);
    s_destroyed = 0;

    // 60 + 30 are in use and 40 more would make 130. Dropping the 60 leaves 30 + 40 = 70, so the
    // 30-byte entry can stay.
    ASSERT_NE(SgResourceAlloc(40, nullptr, &slot40, CountDestroy), nullptr);
    EXPECT_EQ(slotOld, nullptr) << "the older generation goes first";
    EXPECT_NE(slot30, nullptr);
    EXPECT_EQ(arena->used, 70u);
    EXPECT_EQ(s_destroyed, 1);

    // 70 + 80 is 150. Evicting the 30 still leaves 120, so the 40 goes too. The evicted figure is
    // then 30 + 40, without the 60 from the earlier allocation.
    ASSERT_NE(SgResourceAlloc(80, nullptr, &slot80, CountDestroy), nullptr);
    EXPECT_EQ(slot30, nullptr);
    EXPECT_EQ(slot40, nullptr);
    EXPECT_EQ(arena->evicted, 70u);
    EXPECT_EQ(arena->used, 80u);
    EXPECT_EQ(s_destroyed, 3);

    SgResourceEntry* slot20 = nullptr;
    ASSERT_NE(SgResourceAlloc(20, nullptr, &slot20, nullptr), nullptr);
    EXPECT_EQ(arena->used, 100u) << "filling the limit exactly evicts nothing";
    EXPECT_NE(slot80, nullptr);

    SgResourceUse(slot80);   // now the most recent: the 20-byte entry goes first
    SgResourceEntry* slot10 = nullptr;
    ASSERT_NE(SgResourceAlloc(10, nullptr, &slot10, nullptr), nullptr);
    EXPECT_EQ(slot20, nullptr);
    EXPECT_NE(slot80, nullptr);

    // Starts non-null so the check proves that a failed allocation clears the owner pointer. 101
    // can't fit a limit of 100, yet the other entries are already gone when the call fails, since
    // used drops to 0.
    SgResourceEntry* tooBig = reinterpret_cast<SgResourceEntry*>(&s_destroyed);
    EXPECT_EQ(SgResourceAlloc(101, nullptr, &tooBig, nullptr), nullptr);
    EXPECT_EQ(tooBig, nullptr);
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_ARENA_FULL}));
    EXPECT_EQ(arena->used, 0u);
    SgResourceEmpty();   // the owner slots live on this stack
}

TEST_F(SgMemoryTest, ArenaFreeAndEmptyCallTheDestroyCallbacks)
{
    SgResourceEntry* a = nullptr;
    SgResourceEntry* b = nullptr;
    SgResourceAlloc(8, nullptr, &a, CountDestroy);
    SgResourceAlloc(8, nullptr, &b, CountDestroy);
    s_destroyed = 0;
    SgResourceFree(a);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(s_destroyed, 1);
    SgResourceEmpty();
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(s_destroyed, 2);
    EXPECT_EQ(SgResourceGetArena()->used, 0u);
}

TEST_F(SgMemoryTest, ArrayGrowsByAQuarter)
{
    SgArray* array = SgArrayCreate(sizeof(int32_t));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->capacity, 20u);
    // Growth adds a quarter, rounded down: 20 + 5 = 25, then 25 + 6 = 31. The steps come with the
    // 21st and 26th items.
    for (int32_t i = 0; i < 31; i++) {
        auto* slot = static_cast<int32_t*>(SgArrayAppend(array));
        ASSERT_NE(slot, nullptr);
        *slot = i;
        if (i == 19) {
            EXPECT_EQ(array->capacity, 20u);
        } else if (i == 20) {
            EXPECT_EQ(array->capacity, 25u);
        } else if (i == 25) {
            EXPECT_EQ(array->capacity, 31u);
        }
    }
    EXPECT_EQ(SgArrayGetCount(array), 31u);
    EXPECT_EQ(*static_cast<int32_t*>(SgArrayGetItem(array, 30)), 30);
    SgArrayRemoveLast(array, 11);
    EXPECT_EQ(SgArrayGetCount(array), 20u);
    // The end is one past the last item, so with 20 items it is the address of index 20.
    EXPECT_EQ(SgArrayGetEnd(array), SgArrayGetItem(array, 20));
    SgArrayDestroy(array);
}

} // namespace
