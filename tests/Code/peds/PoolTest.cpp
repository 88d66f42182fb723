/*
 * Runs the ped pool and the task pool through the same hand-out, free, exhaustion and handle
 * checks, then tests claiming slots by saved handle on the ped pool alone. A table row gives a
 * pool's expected shape and its take and give functions; the fixtures create the pools before a
 * test and destroy them after it. A flag byte is 0x80 for a free slot plus a 7-bit generation, and
 * a live block's handle is index * 256 + that byte.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/Task.h"

namespace {

// The ped pool and the task pool hand out raw slots through their classes' allocation functions; no object is built.
struct PoolCase {
    const char* name;
    int32_t capacity;
    int32_t slotSize;
    // Points at the static pool pointer, not at a pool: the table exists before SetUp creates the
    // pools, so the pool is looked up at each use.
    CEntityPool** pool;
    void* (*take)();
    void (*give)(void*);
};

const PoolCase kPools[] = {
    {"peds", 140, 2504, &CEntityPools::ms_pedPool, [] { return CPedEntity::operator new(sizeof(CPedEntity)); },
     [](void* p) { CPedEntity::operator delete(p); }},
    {"tasks", 500, 168, &CEntityPools::ms_taskPool, [] { return CTask::operator new(sizeof(CTask)); },
     [](void* p) { CTask::operator delete(p); }},
};

class PoolTest : public ::testing::TestWithParam<PoolCase> {
protected:
    void SetUp() override { CEntityPools::Create(); }
    void TearDown() override { CEntityPools::Destroy(); }
    CEntityPool& Pool() const { return **GetParam().pool; }
    int32_t Index(const void* p) const { return Pool().IndexOf(p); }
    // Needs a fresh pool: then taken[i] is slot i, which the tests rely on when they free by
    // index.
    std::vector<void*> Fill()
    {
        std::vector<void*> taken;
        for (int32_t i = 0; i < GetParam().capacity; ++i)
            taken.push_back(GetParam().take());
        return taken;
    }
};

TEST_P(PoolTest, ShapeIsFixed)
{
    EXPECT_EQ(Pool().m_count, GetParam().capacity);
    EXPECT_EQ(Pool().m_elementSize, GetParam().slotSize);
    EXPECT_EQ(Pool().m_lastIndex, -1);
    for (int32_t i = 0; i < Pool().m_count; ++i)
        ASSERT_EQ(Pool().m_flags[i], 0x80) << i;
}

TEST_P(PoolTest, HandsOutInOrderAndResumesAfterTheLastTaken)
{
    std::vector<void*> taken;
    for (int32_t i = 0; i < 10; ++i) {
        taken.push_back(GetParam().take());
        EXPECT_EQ(taken.back(), Pool().Slot(i));
        EXPECT_EQ(Pool().m_flags[i], 1) << "in use, generation 1";
    }
    // Slots 2 to 9 are still in use, so a search that starts after index 1 finds slot 10 first;
    // slot 1 is free but would come up only after a wrap.
    GetParam().give(taken[1]);
    EXPECT_EQ(Pool().m_lastIndex, 1);
    EXPECT_EQ(Index(GetParam().take()), 10) << "the search begins after the freed block";
}

TEST_P(PoolTest, FullPoolAnswersNullAndRefillsFromTheFront)
{
    std::vector<void*> taken = Fill();
    ASSERT_EQ(Index(taken.back()), GetParam().capacity - 1);
    EXPECT_EQ(GetParam().take(), nullptr);
    EXPECT_EQ(Pool().m_lastIndex, 0);

    GetParam().give(taken.back());
    EXPECT_EQ(Index(GetParam().take()), GetParam().capacity - 1);

    // Slot 5 is now the only free one, so the search has to wrap past the pool's end to reach it.
    GetParam().give(taken[5]);
    EXPECT_EQ(GetParam().take(), taken[5]);
}

TEST_P(PoolTest, GenerationCountsHandOutsAndWrapsAt128)
{
    std::vector<void*> taken = Fill();
    void* block = taken[7];
    const int32_t handle = Pool().HandleOf(block);
    EXPECT_EQ(handle, 7 * 256 + 1);
    EXPECT_EQ(Pool().FromHandle(handle), block);
    // With the other slots taken, each free and take returns slot 7 with its generation one
    // higher. Handle 1793 (7 * 256 + 1) goes stale at the first free, and n = 128 masks to 0,
    // which gives handle 1792.
    for (int32_t n = 2; n <= 128; ++n) {
        GetParam().give(block);
        EXPECT_EQ(Pool().FromHandle(handle), nullptr) << "a freed block's handle is stale";
        ASSERT_EQ(GetParam().take(), block) << n;
        ASSERT_EQ(Pool().m_flags[7], n & 0x7f) << n;
    }
    EXPECT_EQ(Pool().m_flags[7], 0) << "128 hand-outs: generation 0 again, free bit clear";
    EXPECT_EQ(Pool().HandleOf(block), 7 * 256);
    EXPECT_EQ(Pool().FromHandle(handle), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothPools, PoolTest, ::testing::ValuesIn(kPools),
                         [](const auto& info) { return std::string(info.param.name); });

class PedPoolSlots : public ::testing::Test {
protected:
    void SetUp() override { CEntityPools::Create(); }
    void TearDown() override { CEntityPools::Destroy(); }
};

TEST_F(PedPoolSlots, ClaimTakesTheSavedHandleAndRejectsOneOutsideThePool)
{
    CEntityPool& pool = *CEntityPools::ms_pedPool;
    // Handle 1289 is index 5 with generation 9; the claim stores that generation as given, so the
    // saved handle resolves again.
    ASSERT_TRUE(CPedEntity::ClaimPoolSlot(5 * 256 + 9));
    EXPECT_EQ(pool.m_flags[5], 9);
    EXPECT_EQ(pool.m_lastIndex, 0) << "the first free slot from 0";
    EXPECT_EQ(CEntityPools::PedFromHandle(5 * 256 + 9), pool.Slot(5));
    EXPECT_EQ(pool.IndexOf(CPedEntity::operator new(sizeof(CPedEntity))), 1);

    EXPECT_FALSE(CPedEntity::ClaimPoolSlot(140 * 256 + 1));
    EXPECT_FALSE(CPedEntity::ClaimPoolSlot(-1));

    for (int32_t i = 0; i < 140; ++i) {
        if (pool.m_flags[i] & 0x80) {
            ASSERT_TRUE(CPedEntity::ClaimPoolSlot(i * 256 + 1));
        }
    }
    EXPECT_EQ(pool.m_lastIndex, 140) << "no free slot: the pool's end";
    EXPECT_EQ(CPedEntity::operator new(sizeof(CPedEntity)), nullptr);

    // Release sets the free bit and keeps generation 9; the next take counts on to 10, so handle
    // 1289 no longer matches.
    CPedEntity::ReleasePoolSlot(static_cast<CPedEntity*>(pool.Slot(5)));
    EXPECT_EQ(pool.m_flags[5], 0x80 | 9);
    EXPECT_EQ(pool.IndexOf(CPedEntity::operator new(sizeof(CPedEntity))), 5);
    EXPECT_EQ(CEntityPools::PedFromHandle(5 * 256 + 9), nullptr);
}

} // namespace
