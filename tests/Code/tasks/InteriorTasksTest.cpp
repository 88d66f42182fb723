/*
 * Exercises the tasks that send peds to interior info points by calling their child-making methods
 * by hand, so no frame loop runs. A fixture builds a two-room group with one ped and activates it
 * with the interior manager, and each test then fills the rooms with the points it needs. A
 * group-level task picks a point and returns a point task, which marks the point as in use, makes
 * a go-to child and then the step that suits the point's type. Points are freed when their task is
 * destroyed, so the tests must delete each returned task before the same point can be chosen
 * again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <set>
#include <vector>

#include "Code/Core/GameRandom.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/objects/Interior.h"
#include "Code/objects/InteriorGroup.h"
#include "Code/objects/InteriorManager.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/PedIk.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/FurnitureTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/InteriorTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

// A group of two rooms side by side (x 0..10 and 10..20) with typed info points added by the test.
class InteriorTasksTest : public ::testing::Test {
protected:
    InteriorTasksTest() : world({}, {84, 85, 86}) {}
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        // A fixed seed makes random choices repeat from run to run; the tests that study the draws
        // reseed for themselves.
        GameRandomSeed(11);
        for (int32_t i = 0; i < 2; ++i) {
            rooms[i].group = &group;
            rooms[i].info.width = rooms[i].info.depth = rooms[i].info.height = 10;
            rooms[i].roomMatrix.pos = {10.0f * i + 5.0f, 5.0f, 0.0f};
            // The low 16 bits hold 40 + i and the high 16 bits 3 + i, so room 0 gets 40 + 3 *
            // 65536 = 196648. The rooms must differ here, because the walking test tells by this
            // value which door was planned from.
            rooms[i].entryNode = static_cast<uint32_t>(40 + i) | (static_cast<uint32_t>(3 + i) << 16);
            group.interiors[i] = &rooms[i];
        }
        group.interiorCount = 2;
        ped = world.AddPed();
        ped->SetPosition(CVec3(2.0f, 2.0f, 0.0f));
        group.peds[group.pedCount++] = ped;
        ASSERT_TRUE(CInteriorManager::ActivateGroup(&group));
    }
    // Runs before the fixture's members are destroyed, so the group and its rooms still exist
    // while they are deactivated.
    void TearDown() override { CInteriorManager::DeactivateGroup(&group); }

    // Takes the next slot of the room's array without a bounds check. The pointer stays good while
    // the fixture lives, but once a test sets pointCount to 0 the next call hands out the same
    // slot again.
    CInteriorInfoPoint* AddPoint(int32_t room, uint8_t type, const CVec3& at)
    {
        CInterior& r = rooms[room];
        CInteriorInfoPoint& p = r.points[r.pointCount++];
        p.type = type;
        p.position = at;
        p.direction = CVec3(1.0f, 0.0f, 0.0f);
        return &p;
    }
    // The type of the point a point task was made for (-1 none) and its duration.
    static std::pair<int32_t, int32_t> Chosen(CTask* task)
    {
        // The cast is unchecked, so the caller must know that this is a point task. A null task
        // gives -1 and -99, and -99 fits neither duration check, so it cannot pass for an untimed
        // stay.
        auto* use = static_cast<CTaskComplexUseInteriorPoint*>(task);
        return {use && use->point ? use->point->type : -1, use ? use->duration : -99};
    }

    TaskTestWorld world;
    CInteriorGroup group;
    CInterior rooms[2];
    CPedEntity* ped = nullptr;
};

// The choice is random, so each case runs over 30 seeds: whatever is chosen must be in the allowed
// set, and the highest allowed type must turn up at least once.
TEST_F(InteriorTasksTest, HousePointChoice)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> types;
        int32_t pedType;
        std::set<int32_t> chosen;
        std::function<bool(int32_t)> duration;
    };
    const auto untimed = [](int32_t d) { return d == -1; };
    const auto longStay = [](int32_t d) { return d >= 5000 && d <= 30000; };
    const Case cases[] = {
        {"beds and sofas first", {3, 4, 1, 5, 2}, 4, {1, 3, 4}, untimed},
        {"gang peds skip the furniture", {3, 4, 1}, 7, {1}, untimed},
        {"then the timed spot", {2, 5}, 4, {5}, longStay},
        {"the standing spot last", {2}, 4, {2}, untimed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the points of the case before; only the count decides which slots are live.
        rooms[0].pointCount = 0;
        for (const uint8_t t : c.types)
            AddPoint(0, t, CVec3(3.0f, 3.0f, 0.0f));
        ped->pedType = c.pedType;
        std::set<int32_t> seen;
        for (uint32_t seed = 1; seed <= 30; ++seed) {
            GameRandomSeed(seed);
            CTaskComplexBeInHouse house(&group);
            CTask* first = house.MakeFirstChild(ped);
            ASSERT_TRUE(first);
            const auto [type, duration] = Chosen(first);
            seen.insert(type);
            EXPECT_TRUE(c.duration(duration)) << duration;
            EXPECT_EQ(static_cast<CTaskComplexUseInteriorPoint*>(first)->firstFlag, 1);
            // Frees the point again; otherwise it would still be in use when the next seed
            // chooses.
            delete first;
        }
        for (const int32_t t : seen)
            EXPECT_TRUE(c.chosen.count(t)) << "chose type " << t;
        // A std::set is sorted, so rbegin is the largest number: type 4 for the set {1, 3, 4}.
        // Rows added here must keep the likeliest type as the largest.
        EXPECT_TRUE(seen.count(*c.chosen.rbegin())) << "the most likely type was never chosen";
    }
    ped->pedType = 4;

    // A later choice walks there and marks the ped.
    rooms[0].pointCount = 0;
    AddPoint(0, 2, CVec3(3.0f, 3.0f, 0.0f));
    CTaskComplexBeInHouse house(&group);
    CTask* next = house.MakeNextChild(ped);
    EXPECT_EQ(static_cast<CTaskComplexUseInteriorPoint*>(next)->firstFlag, 0);
    EXPECT_TRUE(ped->HasPedFlag(PED_FLAG2_IN_SHOP));
    delete next;
}

// One office task is kept through the first half because it remembers whether a desk or a break is
// due next. Each child is deleted before the next is asked for, so that the desk is free again.
TEST_F(InteriorTasksTest, OfficeAlternatesDeskAndBreakAndNeverLoops)
{
    AddPoint(0, 6, CVec3(3.0f, 3.0f, 0.0f));
    CTaskComplexBeInOffice office(&group);
    // Only desks: a break is wanted after the desk, none exists, so the desk again.
    for (int32_t i = 0; i < 3; ++i) {
        CTask* use = i == 0 ? office.MakeFirstChild(ped) : office.MakeNextChild(ped);
        EXPECT_EQ(Chosen(use).first, 6);
        delete use;
    }
    // With a break point the two alternate; a break lasts 5 to 10 s.
    AddPoint(1, 7, CVec3(13.0f, 3.0f, 0.0f));
    // The break point lies in room 1 and the desk in room 0, so this also shows that the search
    // covers the whole group.
    CTask* use = office.MakeNextChild(ped);
    EXPECT_EQ(Chosen(use).first, 7);
    EXPECT_GE(Chosen(use).second, 5000);
    EXPECT_LE(Chosen(use).second, 10000);
    delete use;
    use = office.MakeNextChild(ped);
    EXPECT_EQ(Chosen(use).first, 6);
    delete use;

    // No free point at all: the office worker, the resident and the shopkeeper hold still a second and look again
    // (a point task for no point would end at once and be asked for again without end).
    rooms[0].pointCount = 0;
    // Both rooms have to be emptied, since a point left in either one would still be found.
    rooms[1].pointCount = 0;
    CTaskComplexBeInOffice empty(&group);
    CTaskComplexBeInHouse house(&group);
    CTaskComplexShopkeeper keeper(&group, 0);
    for (CTaskComplex* idle : std::initializer_list<CTaskComplex*>{&empty, &house, &keeper})
        for (const bool first : {true, false}) {
            CTask* none = first ? idle->MakeFirstChild(ped) : idle->MakeNextChild(ped);
            ASSERT_TRUE(none);
            EXPECT_EQ(none->GetTypeId(), 203);
            EXPECT_EQ(static_cast<CTaskSimpleHoldStill*>(none)->duration, 1000);
            delete none;
        }
    // A point freed meanwhile is taken on the next look.
    CInteriorInfoPoint* counter = AddPoint(0, 10, CVec3(1.0f, 8.0f, 0.0f));
    // This is the same keeper that has just found nothing, so an earlier empty look must not stop
    // later ones.
    CTask* again = keeper.MakeNextChild(ped);
    EXPECT_EQ(Chosen(again).first, 10);
    EXPECT_EQ(counter->inUse, 1);
    delete again;
}

// Compares the shop task's random decision with a draw predicted from the same seed, for a counter
// point (9) and a shelf point (8).
TEST_F(InteriorTasksTest, CustomerNearACounterOrShelf)
{
    struct Case {
        uint8_t type;
        // The limit itself does not post: with 80, a draw of 80 gives no event and 81 does.
        int32_t postAbove;   // the percent draw above which the event is posted
        bool stopsBrowsing;
    };
    for (const Case& c : {Case{9, 80, true}, Case{8, 50, false}}) {
        SCOPED_TRACE(c.type);
        rooms[0].pointCount = 0;
        AddPoint(0, c.type, CVec3(3.0f, 3.0f, 0.0f));
        int32_t posts = 0;
        for (uint32_t seed = 1; seed <= 60; ++seed) {
            // The seed is set three times: before the constructor, before the peek at the draw,
            // and again before the scan, so that the scan's first draw equals the peeked one. The
            // cast cuts off the fraction, so 0.805 counts as 80. A new draw placed earlier in the
            // scan would break this prediction.
            GameRandomSeed(seed);
            CTaskComplexBeInShop shop(&group);
            GameRandomSeed(seed);
            const int32_t draw = static_cast<int32_t>(GameRandomUnit() * 100.0f);
            GameRandomSeed(seed);
            shop.ScanSurroundings(ped);
            CEvent* posted = ped->mind->eventQueue.FindByType(81);
            const bool expected = draw > c.postAbove;
            ASSERT_EQ(posted != nullptr, expected) << "draw " << draw;
            if (posted) {
                ++posts;
                const auto* visit = static_cast<const CEventKind81*>(posted);
                EXPECT_EQ(visit->point, &rooms[0].points[0]);
                EXPECT_EQ(visit->interior, &rooms[0]);
                EXPECT_EQ(visit->duration, 0);
                EXPECT_EQ(visit->firstFlag, 0);
            } else if (c.type == 8) {
                EXPECT_TRUE(CPedIkRequests::HasLookAt(ped)) << "looks at the shelf instead";
                // Removes the look-at so that the next seed's check cannot pass on a leftover one.
                CPedIkRequests::CancelLookAt(ped, 0);
            }
            EXPECT_EQ(shop.browsing, (expected && c.stopsBrowsing) ? 0 : 1);
            EXPECT_EQ(shop.lastPoint, &rooms[0].points[0]);
            // Empties the queue so that an event found below could only come from the second scan.
            ped->mind->eventQueue.FlushAll(false);
            // The same point again: nothing.
            shop.browsing = 1;
            // Browsing was put back to 1 first, so the silence comes from the remembered lastPoint
            // and not from browsing having ended.
            shop.ScanSurroundings(ped);
            EXPECT_FALSE(ped->mind->eventQueue.FindByType(81));
        }
        // Guards against a run in which no seed draws above the limit and the posting branch goes
        // unchecked.
        EXPECT_GT(posts, 0);
    }
    // Out of reach (2.0) nothing is seen.
    ped->SetPosition(CVec3(6.0f, 3.0f, 0.0f));
    CTaskComplexBeInShop shop(&group);
    shop.ScanSurroundings(ped);
    EXPECT_EQ(shop.lastPoint, nullptr);
}

TEST_F(InteriorTasksTest, PointTaskPlacesOrWalksAndRunsTheStep)
{
    CInteriorInfoPoint* chair = AddPoint(0, 1, CVec3(4.0f, 6.0f, 0.0f));
    {
        // Placed directly: the go-to ends at once and the chair step starts seated.
        CTaskComplexUseInteriorPoint use(chair, &rooms[0], -1, 1);
        use.SetChild(use.MakeFirstChild(ped));
        EXPECT_EQ(chair->inUse, 1);
        ASSERT_TRUE(use.child);
        auto* go = static_cast<CTaskComplex*>(use.child);
        // Null means the go-to has nothing left to do: it has already moved the ped onto the point
        // and turned him.
        EXPECT_EQ(go->MakeFirstChild(ped), nullptr);
        EXPECT_FLOAT_EQ(ped->GetPosition().y, 6.0f);
        EXPECT_NEAR(ped->heading, -1.5707964f, 1e-5f) << "facing +x";
        use.SetChild(use.MakeNextChild(ped));
        ASSERT_TRUE(use.child);
        EXPECT_EQ(use.child->GetTypeId(), 1407);
        EXPECT_EQ(static_cast<CTaskSimpleSitInChair*>(use.child)->startSeated, 1);
    }
    EXPECT_EQ(chair->inUse, 0) << "freed with the task";

    // In the point's room: a straight walk; from the other room: to the door node first, planned from the door of
    // the room the ped is in.
    CInteriorInfoPoint* far = AddPoint(1, 2, CVec3(15.0f, 5.0f, 0.0f));
    // Placing moved the ped onto the chair, so he is put back at a known spot inside room 0 before
    // the walks are planned.
    ped->SetPosition(CVec3(2.0f, 2.0f, 0.0f));
    CTaskComplexGoToInteriorPoint here(chair, &rooms[0], 0);
    CTask* walk = here.MakeFirstChild(ped);
    ASSERT_TRUE(walk);
    EXPECT_EQ(walk->GetTypeId(), 900);
    EXPECT_FLOAT_EQ(static_cast<CTaskSimpleReachPoint*>(walk)->radius, 0.2f);
    delete walk;
    CTaskComplexGoToInteriorPoint there(far, &rooms[1], 0);
    there.SetChild(there.MakeFirstChild(ped));
    ASSERT_TRUE(there.child);
    ASSERT_EQ(there.child->GetTypeId(), 906);
    // The ped stands in room 0 and the point is in room 1, so the node must be room 0's and not
    // the destination's.
    EXPECT_EQ(static_cast<CTaskComplexReachPointOrWarp*>(there.child)->currentNode.Raw(), rooms[0].entryNode);
    // Arrived at the door, still far from the point: on to the point; close to it: turn to its facing.
    there.SetChild(there.MakeNextChild(ped));
    // The ped was never moved, so he is still about 13 from the point and has to be sent on.
    ASSERT_TRUE(there.child);
    EXPECT_EQ(there.child->GetTypeId(), 906);
    EXPECT_FLOAT_EQ(static_cast<CTaskComplexReachPointOrWarp*>(there.child)->target.x, 15.0f);
    // About 0.14 from the point, which counts as arrived, so only the turn is left.
    ped->SetPosition(CVec3(15.1f, 5.1f, 0.0f));
    there.SetChild(there.MakeNextChild(ped));
    ASSERT_TRUE(there.child);
    EXPECT_EQ(there.child->GetTypeId(), 902);
}

TEST_F(InteriorTasksTest, StepNeedingAnUnloadedBlockEndsAndFreesThePoint)
{
    struct Case {
        uint8_t type;
        const char* block;
    };
    for (const Case& c : {Case{5, "int_house"}, Case{7, "int_office"}, Case{8, "int_shop"}}) {
        SCOPED_TRACE(c.type);
        rooms[0].pointCount = 0;
        CInteriorInfoPoint* p = AddPoint(0, c.type, CVec3(3.0f, 3.0f, 0.0f));
        CAnimBlock* block = CAnimLibrary::FindBlock(c.block);
        ASSERT_TRUE(block);
        // Loaded comes first, to show that the same point does give a step when its block is
        // there.
        for (const uint8_t loaded : {1, 0}) {
            block->loaded = loaded;
            auto* use = new CTaskComplexUseInteriorPoint(p, &rooms[0], 1000, 0);
            use->SetChild(use->MakeFirstChild(ped));
            EXPECT_EQ(p->inUse, 1);
            CTask* step = use->MakeNextChild(ped);
            EXPECT_EQ(step != nullptr, loaded == 1);
            // The step was never handed over with SetChild, so the test owns it. Deleting null is
            // harmless in the unloaded round.
            delete step;
            delete use;
            EXPECT_EQ(p->inUse, 0);
        }
        // The block belongs to the shared library, so it is left loaded for whatever runs next.
        block->loaded = 1;
    }
}

TEST_F(InteriorTasksTest, ShopkeeperKeepsItsCounterAndServes)
{
    CInteriorInfoPoint* counter = AddPoint(0, 10, CVec3(1.0f, 8.0f, 0.0f));
    CInteriorInfoPoint* till = AddPoint(0, 9, CVec3(1.0f, 7.0f, 0.0f));
    CPedEntity* keeper = ped;
    auto* duty = new CTaskComplexShopkeeper(&group, 0);
    // The task manager owns the duty from here on, so it is not deleted by hand; clearing the slot
    // at the end destroys it and frees the counter.
    keeper->mind->taskManager.AssignPrimary(duty, CPedTaskManager::kSlotDefault);
    // Makes the first child only if assigning the task has not already done so.
    if (!duty->child)
        duty->SetChild(duty->MakeFirstChild(keeper));
    auto* use = static_cast<CTaskComplexUseInteriorPoint*>(duty->child);
    ASSERT_TRUE(use);
    EXPECT_EQ(use->point, counter);
    EXPECT_EQ(use->firstFlag, 1);
    EXPECT_EQ(counter->inUse, 1);
    // The new child is made while the old one still holds the counter, so the keeper must be given
    // his own point again although it is marked in use.
    duty->SetChild(duty->MakeNextChild(keeper));
    EXPECT_EQ(static_cast<CTaskComplexUseInteriorPoint*>(duty->child)->point, counter);
    EXPECT_EQ(static_cast<CTaskComplexUseInteriorPoint*>(duty->child)->firstFlag, 0);

    // A customer at the till: the keeper is told to serve and plays the serving anim.
    CPedEntity* customer = world.AddPed();
    customer->SetPosition(CVec3(1.0f, 6.0f, 0.0f));
    CTaskComplexUseInteriorPoint pay(till, &rooms[0], 0, 0);
    pay.SetChild(pay.MakeFirstChild(customer));
    pay.SetChild(pay.MakeNextChild(customer));
    ASSERT_TRUE(pay.child);
    EXPECT_EQ(pay.child->GetTypeId(), 244) << "a list of the paying anim";
    // Making the customer's paying step is what sets this flag on the keeper's task.
    EXPECT_EQ(duty->served, 1);
    CTask* serving = duty->SuperviseChild(keeper);
    ASSERT_TRUE(serving);
    EXPECT_EQ(static_cast<CTaskSimplePlayAnim*>(serving)->animId, 327);
    // The request is used up when the serving anim is handed out, so one customer is served once.
    EXPECT_EQ(duty->served, 0);
    delete serving;
    keeper->mind->taskManager.AssignPrimary(nullptr, CPedTaskManager::kSlotDefault);
    EXPECT_EQ(counter->inUse, 0);
}

} // namespace
