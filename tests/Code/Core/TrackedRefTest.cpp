/*
 * Checks that an entity keeps a record of each registered pointer slot and, when deleted, nulls
 * the slots that still point at it. The records come from one shared store, so free counts depend
 * on what all entities hold. A record goes stale when its holder changes the slot without
 * unregistering; such records are passed over on deletion, reclaimed when the store runs out, or
 * dropped by PruneAll. The last test follows the records of a player, his vehicle and his squad
 * through a detach.
 */
#include <gtest/gtest.h>

#include "Code/Core/MobileSettings.h"
#include "Code/ai/PedSquad.h"
#include "Code/peds/PedEntity.h"
#include "WorldTestEntities.h"
#include "testkit/TaskTestWorld.h"

namespace {

class TrackedRefTest : public ::testing::Test, public WorldFixtureBase {
protected:
    void SetUp() override { SetUpWorld(); }
    void TearDown() override { TearDownWorld(); }
};

} // namespace

TEST_F(TrackedRefTest, SlotsAreClearedWhenTheEntityDies)
{
    TestPed* ped = Place<TestPed>(0, 0);
    TestPed* other = Place<TestPed>(5, 0);
    CWorldEntity* a = ped;
    CWorldEntity* b = ped;
    CWorldEntity* moved = ped;
    ped->TrackPointer(&a);
    ped->TrackPointer(&a);   // a slot is registered once
    ped->TrackPointer(&b);
    ped->TrackPointer(&moved);
    EXPECT_EQ(ped->CountTrackedPointers(), 3);
    moved = other;   // the holder pointed elsewhere without unregistering
    // Counted while the three records are in use, so deletion has to return all three, the one for
    // moved included. That slot itself must not be written, or a good pointer to other would be
    // lost.
    int32_t freeBefore = CTrackedRefStore::CountFree();
    delete ped;
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(moved, other);
    EXPECT_EQ(CTrackedRefStore::CountFree(), freeBefore + 3);

    CWorldEntity* c = other;
    other->TrackPointer(&c);
    other->UntrackPointer(&c);
    EXPECT_EQ(other->CountTrackedPointers(), 0);
    delete other;
    EXPECT_EQ(c, other);   // unregistered slots are left alone
}

TEST_F(TrackedRefTest, GenericPlacementBuildingsAreNotTracked)
{
    TestBuilding* generic = Place<TestBuilding>(0, 0);
    TestBuilding* fromFile = Place<TestBuilding>(0, 0);
    TestBuilding* flagged = Place<TestBuilding>(0, 0);
    // Either a placement slot or the flag is enough to make a building tracked; the generic one
    // has neither, and its TrackPointer call leaves no record.
    fromFile->m_placementSlot = 3;
    flagged->m_flags |= ENTITY_FLAG_TRACKED_26;
    CWorldEntity* p1 = generic;
    CWorldEntity* p2 = fromFile;
    CWorldEntity* p3 = flagged;
    generic->TrackPointer(&p1);
    fromFile->TrackPointer(&p2);
    flagged->TrackPointer(&p3);
    EXPECT_EQ(generic->CountTrackedPointers(), 0);
    EXPECT_EQ(fromFile->CountTrackedPointers(), 1);
    EXPECT_EQ(flagged->CountTrackedPointers(), 1);
    delete generic;
    delete fromFile;
    delete flagged;
    // Only p2 and p3 are checked: p1 was never registered, so nothing promises to clear it.
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(p3, nullptr);
}

TEST_F(TrackedRefTest, ExhaustedStoreReclaimsStaleRecordsFromOnePedOnly)
{
    TestPed* target = Place<TestPed>(0, 0);
    TestPed* staleA = Place<TestPed>(0, 0);
    TestPed* staleB = Place<TestPed>(0, 0);
    // A repeated address adds no record, so filling the store takes a separate slot for each one.
    // The slots must also outlive target, whose deletion writes through these addresses.
    static CWorldEntity* slots[CTrackedRefStore::kCount];
    for (int i = 0; i < CTrackedRefStore::kCount - 4; ++i) {
        slots[i] = target;
        target->TrackPointer(&slots[i]);
    }
    CWorldEntity* sa = staleA;
    CWorldEntity* sb1 = staleB;
    CWorldEntity* sb2 = staleB;
    CWorldEntity* keep = staleB;
    staleA->TrackPointer(&sa);
    staleB->TrackPointer(&sb1);
    staleB->TrackPointer(&sb2);
    staleB->TrackPointer(&keep);
    // kCount - 4 records for target, one for staleA and three for staleB use up the store exactly.
    EXPECT_EQ(CTrackedRefStore::CountFree(), 0);
    sa = nullptr;
    sb1 = nullptr;
    sb2 = nullptr;

    // The pool is walked from its highest slot: staleB (slot 2) gives up its two stale records, staleA keeps its own.
    CWorldEntity* extra = target;
    target->TrackPointer(&extra);
    // The count goes from kCount - 4 to kCount - 3. staleB gave up two records and extra took one,
    // so one is free again.
    EXPECT_EQ(target->CountTrackedPointers(), CTrackedRefStore::kCount - 3);
    EXPECT_EQ(staleB->CountTrackedPointers(), 1);
    EXPECT_EQ(staleA->CountTrackedPointers(), 1);
    EXPECT_EQ(CTrackedRefStore::GrownRecords(), 0);

    // With nothing stale left the store grows instead of dropping the registration.
    CWorldEntity* more1 = target;
    CWorldEntity* more2 = target;
    // more1 takes the record left over from staleB and more2 the one from staleA. By more3 every
    // record is live, so only growth can serve it.
    target->TrackPointer(&more1);
    target->TrackPointer(&more2);   // reclaims staleA's stale record, then grows
    CWorldEntity* more3 = target;
    target->TrackPointer(&more3);
    EXPECT_GT(CTrackedRefStore::GrownRecords(), 0);
    delete target;
    EXPECT_EQ(more3, nullptr);
    EXPECT_EQ(extra, nullptr);
    EXPECT_EQ(slots[0], nullptr);
    delete staleA;
    delete staleB;
    EXPECT_EQ(keep, nullptr);
}

TEST_F(TrackedRefTest, PruneAllDropsOnlyStaleRecords)
{
    TestVehicle* car = Place<TestVehicle>(0, 0);
    CWorldEntity* live = car;
    CWorldEntity* stale = car;
    car->TrackPointer(&live);
    car->TrackPointer(&stale);
    stale = nullptr;
    // A record is stale once its slot no longer holds the entity. Only the record goes; live stays
    // registered and is still cleared by the delete below.
    CTrackedRefStore::PruneAll();
    EXPECT_EQ(car->CountTrackedPointers(), 1);
    delete car;
    EXPECT_EQ(live, nullptr);
}

TEST(TrackedRefStore, VisualQualityQueryReadsTheFirstSettingsRow)
{
    // The settings row is global, so its value is put back at the end. EXPECT lets the test run on
    // after a failed check, so the restore is still reached.
    int32_t saved = CMobileSettings::rows[CMobileSettings::kVisualQuality].value;
    CMobileSettings::rows[CMobileSettings::kVisualQuality].value = 0;
    EXPECT_FALSE(CTrackedRefStore::IsVisualQualitySet());
    CMobileSettings::rows[CMobileSettings::kVisualQuality].value = 2;
    EXPECT_TRUE(CTrackedRefStore::IsVisualQualitySet());
    CMobileSettings::rows[CMobileSettings::kVisualQuality].value = saved;
}

TEST_F(TrackedRefTest, DetachingThePlayerClearsEveryReferenceToItsVehicleAndPed)
{
    ResetPlayerRecords();
    EXPECT_EQ(CWorldEntity::DetachPlayerReferences(), nullptr);   // no player ped

    CPedEntity* player = Place<CPedEntity>(0, 0);
    CVehicleEntity* car = Place<CVehicleEntity>(0, 0);
    TestPed* bystander = Place<TestPed>(5, 0);
    // Flag and vehicle are both set so that the player counts as seated before the detach.
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    player->SetVehicle(car);
    // Assigned directly, not through TrackPointer, so deleting the player would not clear it; the
    // test does so by hand at the end.
    CPlayerRecord::ms_players[0].ped = player;
    CWorldEntity* toCar = car;
    CWorldEntity* toPlayer = player;
    CWorldEntity* toBystander = bystander;
    car->TrackPointer(&toCar);
    player->TrackPointer(&toPlayer);
    bystander->TrackPointer(&toBystander);

    // The player follows in its squad; it is made the leader again, the leader slot its one tracked reference.
    CPedSquad& squad = CPedSquad::squadTable[0];
    // The squad is set up by hand: its slot is marked in use before the player is enlisted as a
    // follower.
    CPedSquad::squadInUse[CPedSquad::IndexOf(&squad)] = 1;
    squad.scriptOwned = 1;
    squad.Enlist(player);

    EXPECT_EQ(CWorldEntity::DetachPlayerReferences(), player);
    EXPECT_EQ(squad.LeaderPed(), player);
    EXPECT_EQ(toCar, nullptr);
    EXPECT_EQ(toPlayer, nullptr);
    EXPECT_EQ(toBystander, bystander);
    EXPECT_EQ(player->vehicle, car);   // the player keeps his seat, registered again
    // toCar is gone and player->vehicle is the one record left on the car. In the same way the
    // player is left with the squad's leader slot alone.
    EXPECT_EQ(car->CountTrackedPointers(), 1);
    EXPECT_EQ(player->CountTrackedPointers(), 1);
    EXPECT_EQ(squad.FollowerTotal(), 0);

    // The squad table is static and still names the player as leader, so it is emptied before he
    // is deleted.
    testkit::ResetPedSquads();
    CPlayerRecord::ms_players[0].ped = nullptr;
    delete bystander;
    // The car goes first while the player still exists, because its deletion writes null into
    // player->vehicle.
    delete car;
    delete player;
}
