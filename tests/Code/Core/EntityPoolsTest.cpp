/*
 * Checks the slot pools that entities, list nodes and tasks are allocated from, first as bare
 * CEntityPool objects and then through the shared set that CEntityPools::Create makes and Destroy
 * frees. A pool keeps one flag byte per slot, and a handle joins the slot index with that byte, so
 * a handle kept past a release stops matching when the slot is reused. The list tests draw nodes
 * from the shared pools and count the slots in use to show that they come back. The last tests put
 * real objects in a test world, empty a chosen object slot and follow the pointers, matrix and
 * world links.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/objects/ObjectEntity.h"
#include "WorldTestEntities.h"

// The top bit of a flag byte marks a free slot and the low seven bits count its uses, so a first
// allocation leaves 0x01.
TEST(EntityPool, AllocationOrderFlagsAndExhaustion)
{
    CEntityPool pool(3, 16);
    EXPECT_EQ(pool.m_lastIndex, -1);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    void* c = pool.Allocate();
    EXPECT_EQ(pool.IndexOf(a), 0);
    EXPECT_EQ(pool.IndexOf(b), 1);
    EXPECT_EQ(pool.IndexOf(c), 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pool.m_flags[i], 0x01);
    EXPECT_EQ(pool.Allocate(), nullptr);
    // A scan that finds nothing returns null and leaves the scan position at 0, no longer at the
    // last slot handed out.
    EXPECT_EQ(pool.m_lastIndex, 0);

    // The index sits above the flag byte: slot 1 with byte 0x01 gives 257. After a release and a
    // new allocation the byte is 0x02, so the slot answers to 258 and the old 257 resolves to null
    // although the address is the same.
    int32_t oldHandle = pool.HandleOf(b);
    EXPECT_EQ(oldHandle, (1 << 8) | 0x01);
    pool.Release(b);
    EXPECT_EQ(pool.FromHandle(oldHandle), nullptr);   // free slot
    void* again = pool.Allocate();
    EXPECT_EQ(again, b);
    EXPECT_EQ(pool.m_flags[1], 0x02);
    EXPECT_EQ(pool.FromHandle(oldHandle), nullptr);   // stale
    EXPECT_EQ(pool.FromHandle(pool.HandleOf(again)), again);
}

// Allocation starts one past m_lastIndex, so a release that lowers the index to the freed slot
// does not make that slot the next one given out.
TEST(EntityPool, ReleaseRewindsTheScanStart)
{
    CEntityPool pool(4, 8);
    void* s0 = pool.Allocate();
    pool.Allocate();
    pool.Allocate();
    EXPECT_EQ(pool.m_lastIndex, 2);
    pool.Release(s0);
    EXPECT_EQ(pool.m_lastIndex, 0);
    // Slot 1 is busy, so the scan probes 1, 2 and lands on 3 before wrapping back to 0.
    EXPECT_EQ(pool.IndexOf(pool.Allocate()), 3);
    // The scan goes on from slot 3, wraps and takes slot 0, the one released above.
    EXPECT_EQ(pool.IndexOf(pool.Allocate()), 0);
}

// The use count has seven bits, so a stale handle is told apart for 127 reuses only. Starting at
// 1, the count runs through 127 and 0 and is back at 1 after 128 reuses, and the very first handle
// is valid again.
TEST(EntityPool, CounterWrapsAfter128Reuses)
{
    CEntityPool pool(1, 8);
    void* p = pool.Allocate();
    int32_t first = pool.HandleOf(p);
    for (int i = 0; i < 128; ++i) {
        pool.Release(p);
        p = pool.Allocate();
    }
    EXPECT_EQ(pool.HandleOf(p), first);
    // The wrap must not carry into the top bit, or a slot in use would read as free.
    EXPECT_EQ(pool.m_flags[0] & 0x80, 0);
}

// Handles can hold any 32-bit value, so the index has to be range checked before the flag byte is
// read. With five slots, index 5 is just past the end, 0x7fffff01 is far past it and 0x80000001
// has the sign bit set; h + 1 names the right slot with the wrong count.
TEST(EntityPool, HandlesFromOutsideResolveToNull)
{
    CEntityPool pool(5, 32);
    void* p = pool.Allocate();
    int32_t h = pool.HandleOf(p);
    struct Case {
        int32_t handle;
        bool live;
    } cases[] = {
        {h, true},         {-1, false},           {h + 1, false},         {(5 << 8) | 1, false},
        {(1 << 8) | 0, false}, {0x7fffff01, false}, {static_cast<int32_t>(0x80000001u), false},
        {(2 << 8) | 0x80, false}, {(2 << 8) | 0x81, false},   // free slots, whatever their flag byte
    };
    for (const Case& c : cases)
        EXPECT_EQ(pool.FromHandle(c.handle) != nullptr, c.live) << std::hex << c.handle;
    // Only the exact start of a slot has a handle: an address one byte into it, or one outside the
    // pool's storage, gives -1.
    EXPECT_EQ(pool.HandleOf(static_cast<char*>(p) + 1), -1);
    EXPECT_EQ(pool.HandleOf(&pool), -1);
}

TEST(EntityPool, TheNextSlotInUseIsFoundAcrossRunsOfFreeOnes)
{
    // 90 slots: in use at 0, 9, 20 and 85 (free runs shorter and longer than the 8- and 32-flag steps between them).
    CEntityPool pool(90, 16);
    // A new pool hands out slots in rising order, so slots[i] is the address of slot i.
    std::vector<void*> slots;
    for (int i = 0; i < 90; ++i)
        slots.push_back(pool.Allocate());
    const int used[] = {0, 9, 20, 85};
    for (int i = 0; i < 90; ++i)
        if (i != 0 && i != 9 && i != 20 && i != 85)
            pool.Release(slots[static_cast<size_t>(i)]);
    // The search includes its starting slot (9 gives 9), treats a negative start as 0 and answers
    // the slot count, 90, when nothing further is in use. From 21 it has to cross 64 free slots to
    // reach 85.
    const struct {
        int32_t from, next;
    } cases[] = {{-5, 0}, {0, 0}, {1, 9}, {8, 9}, {9, 9}, {10, 20}, {16, 20}, {20, 20},
                 {21, 85}, {32, 85}, {84, 85}, {85, 85}, {86, 90}, {90, 90}, {400, 90}};
    for (const auto& c : cases)
        EXPECT_EQ(pool.NextInUse(c.from), c.next) << c.from;
    EXPECT_TRUE(pool.AnyInUse());
    for (int i : used)
        pool.Release(slots[static_cast<size_t>(i)]);
    EXPECT_EQ(pool.NextInUse(0), 90);
    EXPECT_FALSE(pool.AnyInUse());
}

TEST(EntityPool, TheNextFreeSlotIsFoundAcrossRunsOfOnesInUse)
{
    // 90 slots, free at 5, 30 and 89 only: runs in use shorter and longer than eight flags, and a wrap to the start.
    CEntityPool pool(90, 16);
    std::vector<void*> slots;
    for (int i = 0; i < 90; ++i)
        slots.push_back(pool.Allocate());
    const int freed[] = {5, 30, 89};
    for (int i : freed)
        pool.Release(slots[static_cast<size_t>(i)]);
    // The search for a free slot excludes the last index: from 5 it passes over free slot 5 and
    // finds 30. From 89, or from 90 outside the pool, it wraps to 5.
    const struct {
        int32_t last;
        int32_t found;
    } cases[] = {{-1, 5}, {4, 5}, {5, 30}, {16, 30}, {29, 30}, {30, 89}, {80, 89}, {88, 89}, {89, 5}, {90, 5}};
    for (const auto& c : cases) {
        pool.m_lastIndex = c.last;
        void* p = pool.Allocate();
        EXPECT_EQ(pool.IndexOf(p), c.found) << c.last;
        EXPECT_EQ(pool.m_lastIndex, c.found) << c.last;
        // Giving the slot back keeps 5, 30 and 89 free for the next case, which sets m_lastIndex
        // again and so is not affected by the rewind.
        pool.Release(p);
    }
    // From 40 the free slots come in the order 89, 5, 30, after which the pool is full.
    pool.m_lastIndex = 40;
    EXPECT_EQ(pool.IndexOf(pool.Allocate()), 89);
    EXPECT_EQ(pool.IndexOf(pool.Allocate()), 5);
    EXPECT_EQ(pool.IndexOf(pool.Allocate()), 30);
    EXPECT_EQ(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.m_lastIndex, 0);
}

TEST(EntityPools, SeventeenPoolsAndTypedHandles)
{
    CEntityPools::Create();
    EXPECT_EQ(CEntityPools::ms_listNodePool->m_count, 75000);
    EXPECT_EQ(CEntityPools::ms_dlistNodePool->m_count, 6000);
    EXPECT_EQ(CEntityPools::ms_buildingPool->m_count, 14000);
    EXPECT_EQ(CEntityPools::ms_taskPool->m_elementSize, 168);
    EXPECT_EQ(CEntityPools::ms_eventPool->m_elementSize, 88);
    EXPECT_EQ(CEntityPools::ms_attractorPool->m_count, 64);

    EXPECT_EQ(CEntityPools::PedFromHandle(-1), nullptr);
    EXPECT_EQ(CEntityPools::PedFromHandle(140 << 8), nullptr);
    // This is raw slot memory with no constructor run, so it may serve only as an address; the
    // casts below never read through it.
    void* ped = CEntityPools::ms_pedPool->Allocate();
    int32_t h = CEntityPools::PedHandle(static_cast<CPedEntity*>(ped));
    EXPECT_EQ(CEntityPools::PedFromHandle(h), ped);
    // A handle does not say which pool it came from. It fails here because nothing has been
    // allocated from the vehicle pool.
    EXPECT_EQ(CEntityPools::VehicleFromHandle(h), nullptr);
    EXPECT_EQ(CEntityPools::ObjectHandle(static_cast<CObjectEntity*>(ped)), -1);
    EXPECT_EQ(CEntityPools::IsDebugKeyDown(32), 0);
    CEntityPools::Destroy();
    EXPECT_FALSE(CEntityPools::IsCreated());
    // Lookups must still answer null once the pools are gone, as a handle can outlive them.
    EXPECT_EQ(CEntityPools::PedFromHandle(h), nullptr);
}

TEST(EntityPools, ListOperationsAndNodeExhaustion)
{
    CEntityPools::Create();
    int items[3];
    CEntityListNode* list = nullptr;
    for (int& i : items)
        ASSERT_TRUE(PushEntityList(list, &i));
    EXPECT_TRUE(EntityListContains(list, &items[1]));
    EXPECT_TRUE(RemoveFromEntityList(list, &items[1]));
    EXPECT_FALSE(EntityListContains(list, &items[1]));
    FreeEntityList(list);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(CEntityPools::ms_listNodePool->CountInUse(), 0);

    // Pushing puts the new node at the head, so items[2] is first. Removing the head has to move
    // the caller's pointer to items[1] and clear that node's prev.
    CEntityDListNode* dlist = nullptr;
    for (int& i : items)
        ASSERT_TRUE(PushEntityDoubleList(dlist, &i));
    EXPECT_EQ(dlist->prev, nullptr);
    EXPECT_EQ(dlist->next->prev, dlist);
    EXPECT_TRUE(RemoveFromEntityDoubleList(dlist, &items[2]));   // the head
    EXPECT_EQ(dlist->item, &items[1]);
    EXPECT_EQ(dlist->prev, nullptr);
    FreeEntityDoubleList(dlist);
    EXPECT_EQ(CEntityPools::ms_dlistNodePool->CountInUse(), 0);

    // A full node pool refuses without a crash.
    for (int i = 0; i < 6000; ++i)
        ASSERT_TRUE(PushEntityDoubleList(dlist, &items[0]));
    EXPECT_FALSE(PushEntityDoubleList(dlist, &items[1]));
    // Must run while the pool is still full: the node's own operator new draws from it and gives
    // null where the global one would throw.
    EXPECT_EQ(new CEntityDListNode, nullptr);
    FreeEntityDoubleList(dlist);

    // Nodes are linked by hand at the front, and the old head's prev has to be set before links
    // moves on to the new node.
    CSectorLinkNode* links = nullptr;
    for (int i = 0; i < 3; ++i) {
        CSectorLinkNode* n = new CSectorLinkNode;
        ASSERT_NE(n, nullptr);
        n->prev = nullptr;
        n->next = links;
        if (links)
            links->prev = n;
        links = n;
    }
    FreeSectorLinkList(links);
    EXPECT_EQ(links, nullptr);
    EXPECT_EQ(CEntityPools::ms_sectorLinkPool->CountInUse(), 0);
    EXPECT_EQ(PoolPassThrough(&items[0]), &items[0]);
    CEntityPools::Destroy();
}

namespace {

class ClearObjectSlotTest : public ::testing::Test, public WorldFixtureBase {
protected:
    void SetUp() override { SetUpWorld(); }
    void TearDown() override { TearDownWorld(); }
    static int32_t SlotOf(const CWorldEntity* e) { return CEntityPools::ms_objectPool->IndexOf(e); }
};

} // namespace

TEST_F(ClearObjectSlotTest, AFreeSlotIsLeftAsItIs)
{
    const int32_t before = CEntityPools::ms_objectPool->CountInUse();
    CEntityPools::ClearObjectSlot(7);
    EXPECT_EQ(CEntityPools::ms_objectPool->CountInUse(), before);
}

TEST_F(ClearObjectSlotTest, ATemporaryObjectIsDeleted)
{
    CObjectEntity* furniture = Place<CObjectEntity>(10, 10);
    furniture->ownerKind = 3;
    CWorldGrid::AddEntity(furniture);
    CWorldEntity* holder = furniture;
    furniture->TrackPointer(&holder);
    // The slot number is taken first, as the object cannot be asked once its slot has been
    // cleared.
    const int32_t slot = SlotOf(furniture);
    CEntityPools::ClearObjectSlot(slot);
    EXPECT_FALSE(CEntityPools::ms_objectPool->IsInUse(slot));
    EXPECT_EQ(holder, nullptr);
    // A count of 0 shows that the object was destroyed and not moved to another slot, as happens
    // with ownerKind 2 in the next test.
    EXPECT_EQ(CEntityPools::ms_objectPool->CountInUse(), 0);
}

TEST_F(ClearObjectSlotTest, AnyOtherObjectMovesToAnotherSlotWithItsState)
{
    TestBuilding* ground = Place<TestBuilding>(0, 0);
    ground->m_placementSlot = 3;   // a building from a streamed file has its references tracked
    CObjectEntity* crate = Place<CObjectEntity>(20, 30, 1);
    crate->m_matrix->SetHeadingRotation(0.5f);
    crate->m_matrix->position = CVec3(20, 30, 1);
    crate->moveSpeed = CVec3(1, 2, 3);
    crate->SetAtRest(false);   // moving: in the moving list
    crate->health = 321.0f;
    crate->ownerKind = 2;
    // Static because the object keeps only a pointer to it, which the moved copy goes on using.
    static CObjectTuning tuning{};
    tuning.value6 = 55.0f;
    crate->tuning = &tuning;
    CWorldGrid::AddEntity(crate);
    // The crate holds a tracked pointer to what hit it, and someone holds one to the crate.
    crate->m_damageEntity = ground;
    ground->TrackPointer(&crate->m_damageEntity);
    CWorldEntity* holder = crate;
    crate->TrackPointer(&holder);
    const int32_t slot = SlotOf(crate);
    const CPlacementMatrix* matrix = crate->m_matrix;

    CEntityPools::ClearObjectSlot(slot);

    EXPECT_FALSE(CEntityPools::ms_objectPool->IsInUse(slot));
    ASSERT_EQ(CEntityPools::ms_objectPool->CountInUse(), 1);
    CObjectEntity* moved = nullptr;
    // The crate was the only object, so the first slot that gives a non-null object holds the
    // copy.
    for (int32_t i = 0; i < CEntityPools::ms_objectPool->m_count && !moved; ++i)
        moved = static_cast<CObjectEntity*>(CEntityPools::ObjectAt(i));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(SlotOf(moved), slot);
    // Same placement (the very matrix), state, record and world links.
    EXPECT_EQ(moved->m_matrix, matrix);
    // The matrix keeps a link back to its owner, which has to be turned to the copy when the
    // matrix changes hands.
    EXPECT_EQ(moved->GetMatrixLink()->owner, moved);
    EXPECT_EQ(moved->GetPosition(), CVec3(20, 30, 1));
    EXPECT_EQ(moved->moveSpeed, CVec3(1, 2, 3));
    EXPECT_EQ(moved->health, 321.0f);
    EXPECT_EQ(moved->m_modelIndex, kModel);
    EXPECT_EQ(moved->UprootLimit(), 55.0f);
    EXPECT_NE(moved->m_sectorLinks, nullptr);
    EXPECT_NE(moved->m_movingListNode, nullptr);
    // References to the old object were cleared with it; the copy's own tracked pointer follows it.
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(moved->CountTrackedPointers(), 0);
    EXPECT_EQ(moved->m_damageEntity, ground);
    // Deleting the building clears the copy's field, which proves that the tracked address moved
    // along with the object. If the old address were still registered, the delete would write into
    // the emptied slot.
    delete ground;
    EXPECT_EQ(moved->m_damageEntity, nullptr);
    CWorldGrid::RemoveEntity(moved);
    delete moved;
}
