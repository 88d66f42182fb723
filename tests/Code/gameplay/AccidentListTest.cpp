/*
 * Checks the list that records dead peds as accidents, working on the shared list directly through
 * its slots. The fixture sets up the world, empties the list and owns each ped it creates, so a
 * test just adds peds and then reads slots, counts or nearest-patient searches. The tests cover
 * which peds get a slot, which patients the searches pass over and what happens to a slot when its
 * ped is destroyed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/PlayerRecord.h"
#include "Code/gameplay/AccidentList.h"
#include "Code/peds/PedEntity.h"
#include "tests/Code/Core/WorldTestEntities.h"

namespace {

// Dead peds placed along x; the list emptied before and after.
class AccidentListTest : public ::testing::Test, public WorldFixtureBase {
protected:
    std::vector<CPedEntity*> peds;

    void SetUp() override
    {
        SetUpWorld();
        CAccidentList::Get().Clear();
    }
    void TearDown() override
    {
        // The list is a singleton that outlives the test, so it is emptied before its peds go, and
        // the peds go before the world they were made in.
        CAccidentList::Get().Clear();
        for (CPedEntity* p : peds)
            delete p;
        TearDownWorld();
    }
    CPedEntity* Dead(float x)
    {
        CPedEntity* p = new CPedEntity(4);
        p->SetPosition(CVec3(x, 0.0f, 0.0f));
        peds.push_back(p);
        return p;
    }
    static int32_t Listed()
    {
        int32_t n = 0;
        for (const CAccident& a : CAccidentList::Get().slots)
            n += a.ped != nullptr;
        return n;
    }
};

TEST_F(AccidentListTest, SixteenPedsEachOnceAndOnlyRandomOnesWithTheFlag)
{
    CAccidentList& list = CAccidentList::Get();
    CPedEntity* mission = Dead(1.0f);
    mission->creatorKind = PED_CREATOR_MISSION;
    CPedEntity* unflagged = Dead(2.0f);
    unflagged->accidentFlag = 0;
    list.AddPed(mission);
    list.AddPed(unflagged);
    list.AddPed(nullptr);
    EXPECT_EQ(Listed(), 0);

    CPedEntity* first = Dead(3.0f);
    list.AddPed(first);
    list.AddPed(first);
    EXPECT_EQ(Listed(), 1);
    // Peds 1 to 15 fill the slots after the first ped, and ped 16 finds none left. The last slot
    // therefore holds the second newest ped, not the newest.
    for (int32_t i = 1; i < 17; ++i)
        list.AddPed(Dead(10.0f + static_cast<float>(i)));
    EXPECT_EQ(Listed(), 16);
    EXPECT_EQ(list.slots[0].ped, first);
    EXPECT_EQ(list.slots[15].ped, peds[peds.size() - 2]);
    for (const CAccident& a : list.slots)
        EXPECT_NE(a.ped, peds.back()) << "the 17th accident is not recorded";
}

TEST_F(AccidentListTest, ClaimedTreatedAndPassedOverPatientsAreInvisible)
{
    CAccidentList& list = CAccidentList::Get();
    CPedEntity* near = Dead(1.0f);
    CPedEntity* mid = Dead(5.0f);
    CPedEntity* far = Dead(9.0f);
    CPedEntity* tie = Dead(9.0f);
    for (CPedEntity* p : {near, mid, far, tie})
        list.AddPed(p);
    const CVec3 origin(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(list.CountUnattended(), 4);
    EXPECT_EQ(list.FindNearest(origin, false)->ped, near);
    EXPECT_EQ(list.FindNearestOther(origin, &list.slots[0], false)->ped, mid);

    list.slots[0].claimed = 1;
    list.slots[1].treated = 1;
    // Near and mid drop out, one claimed and one treated, which leaves far and tie, both 9 units
    // away in slots 2 and 3.
    EXPECT_EQ(list.CountUnattended(), 2);
    EXPECT_EQ(list.FindNearest(origin, false)->ped, far) << "ties keep the earlier slot";

    far->m_flags |= ENTITY_FLAG_BIT40;
    EXPECT_EQ(list.CountUnattended(), 1);
    EXPECT_EQ(list.FindNearest(origin, false)->ped, tie);
    tie->SetPedFlag(PED_FLAG_BODY_PART_REMOVED, true);
    EXPECT_EQ(list.FindNearest(origin, false)->ped, tie);
    EXPECT_EQ(list.FindNearest(origin, true), nullptr) << "marked patients are skipped when asked";
    // Slot 3 holds the last patient still visible, so excluding it leaves nothing to find.
    EXPECT_EQ(list.FindNearestOther(origin, &list.slots[3], false), nullptr);
}

TEST_F(AccidentListTest, ADeletedPatientFreesItsSlot)
{
    CAccidentList& list = CAccidentList::Get();
    CPedEntity* gone = Dead(1.0f);
    list.AddPed(gone);
    list.slots[0].claimed = 1;
    // Taken out of the fixture's vector first, or TearDown would delete the ped a second time.
    peds.pop_back();
    delete gone;
    EXPECT_EQ(list.slots[0].ped, nullptr);
    CPedEntity* next = Dead(2.0f);
    list.AddPed(next);
    EXPECT_EQ(list.slots[0].ped, next);
    EXPECT_EQ(list.slots[0].claimed, 0) << "a new accident starts unclaimed";
}

} // namespace
