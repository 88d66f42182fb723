/*
 * Checks the event classes as a set and then some of their rules. One table builds an event of
 * each type, compares its priority and copies it, and two sets of type numbers together must
 * account for 1 to 94. The later tests put peds into particular states or tasks and ask the events
 * whom they concern, which of two goes first and how long they stay valid. Expected priorities
 * live in the table, so a changed priority or a new event class has to be entered there too.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/EventShotLine.h"
#include "Code/ai/EventThrownOffBike.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "testkit/TaskTestWorld.h"
#include "tests/Code/ai/TypedLeaf.h"

namespace {

using testkit::TaskTestWorld;

// GoogleTest builds a new fixture for each test, so peds, tasks and states set up in one test
// don't reach the next.
class EventTypesTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp skips the test body, so no test runs on a world that didn't come
    // up.
    void SetUp() override { ASSERT_TRUE(world.Ok()); }
    TaskTestWorld world;
};

TEST_F(EventTypesTest, EveryTypeHasItsPriority)
{
    const CVec3 p(0, 0, 0);
    // The rows give no type number; the loop reads it from the event. Priorities can't identify a
    // row because they repeat: the ped contact and types 3 and 4 share 60. The test owns these
    // events and deletes each at the end of its turn.
    const std::vector<std::pair<CEvent*, int32_t>> table = {
        {new CEventVehicleContact(0, nullptr, p, p, 1, 0, 1.0f), 58},
        {new CEventPedContact(0, nullptr, p, p, 1, 1, 1.0f), 60},
        {new CEventKind3(0, nullptr, p, p, 1, 1, 1.0f), 60},
        {new CEventKind4(0, nullptr, p, p, 1, 1, 1.0f), 60},
        {new CEventObjectContact(0, nullptr, p, p, 1, 1.0f), 57},
        {new CEventBuildingContact(0, nullptr, p, p, 1, 1.0f), 59},
        {new CEventPulledOutOfVehicle(nullptr, nullptr, 1), 40}, {new CEventThrownOffBike(nullptr, 49), 70},
        {new CEventHurt(nullptr, 0, 0, 0, 0), 65}, {new CEventKind10(0), 73},
        {new CEventDeadBody(nullptr, 0, 0), 15}, {new CEventVehicleComing(nullptr), 51},
        {new CEventPedComing(nullptr, p, 4), 28}, {new CEventKind14(nullptr, nullptr), 14},
        {new CEventShotFired(nullptr, false, CVec3(0, 0, 0), CVec3(0, 1, 0)), 35}, {new CEventPoliceCarEntered(nullptr, nullptr), 38},
        {new CEventVehicleBoarded(nullptr, nullptr, 8), 39}, {new CEventKind18, 74},
        {new CEventTalkPartner(0, nullptr), 5}, {new CEventKind20(nullptr), 4},
        {new CEventAttractiveVehicle(nullptr), 3}, {new CEventKind25(nullptr), 1}, {new CEventKind26(nullptr), 2},
        {new CEventAttractor(nullptr, nullptr), 0}, {new CEventKind28(nullptr), 7}, {new CEventKind31(nullptr), 50},
        {new CEventScriptOrder(3, nullptr, 0), 53}, {new CEventKind33, 61},
        {new CEventVehicleWrecked(nullptr), 72}, {new CEventKind36(nullptr, 200), 26},
        {new CEventKind37(nullptr), 24}, {new CEventKind38(nullptr), 22}, {new CEventKind39(nullptr), 23},
        {new CEventKind41(nullptr, nullptr, 0), 49}, {new CEventKind43(nullptr), 37},
        {new CEventKind44(nullptr, 4), 27}, {new CEventKind45(nullptr), 18}, {new CEventKind46(p, 4, 1.0f), 31},
        {new CEventForGroup(nullptr, new CEventKind55), 41}, {new CEventKind48(nullptr, nullptr), 0},
        {new CEventShotLine(nullptr, CVec3(0, 0, 0), CVec3(0, 1, 0), false), 36}, {new CEventKind50, 33}, {new CEventKind51, 34},
        {new CEventKind52, 69}, {new CEventKind53, 68}, {new CEventKind54(nullptr), 46}, {new CEventKind55, 47},
        {new CEventKind56(nullptr, 4), 29}, {new CEventKind57, 48}, {new CEventKind58, 66}, {new CEventKind59(p), 17},
        {new CEventNoise(nullptr, 60), 8}, {new CEventKind63(nullptr), 25}, {new CEventKind64(p, p), 64},
        {new CEventKind65(nullptr), 13}, {new CEventKind66(0), 62}, {new CEventKind67(nullptr), 55},
        {new CEventKind70(0, nullptr, 0, 0), 6}, {new CEventKind71(0, nullptr), 44}, {new CEventKind72(nullptr), 21},
        {new CEventKind73(nullptr, nullptr, 0), 49}, {new CEventKind74, 56}, {new CEventKind75(nullptr, 1), 20},
        {new CEventKind76(0, nullptr), 45}, {new CEventKind77(nullptr), 55}, {new CEventVehicleBurning(nullptr), 54},
        {new CEventKind81(nullptr, nullptr, 0, 0), 9}, {new CEventKind89(nullptr, 0), 11},
        {new CEventKind90(nullptr), 42}, {new CEventKind92(nullptr, 0), 12}, {new CEventKind93(nullptr), 63},
        {new CEventKind94(nullptr), 43},
    };
    // Type numbers that have no class. Giving one of them a class means taking it out here and
    // adding a row above, otherwise the overlap check in the loop or the gap check after it fails.
    const std::set<int32_t> none = {22, 23, 24, 29, 30, 34, 40, 42, 60, 61, 68, 69, 78, 80, 82, 83, 84, 85, 86, 87, 88, 91};
    std::set<int32_t> seen;
    for (const auto& [event, priority] : table) {
        ASSERT_NE(event, nullptr);
        const int32_t type = event->TypeId();
        EXPECT_EQ(event->PriorityLevel(), priority) << type;
        EXPECT_EQ(event->MaxAge(), 0) << type;
        // The insert reports false for a number already present, which catches two classes that
        // return the same type.
        EXPECT_TRUE(seen.insert(type).second) << "type " << type << " twice";
        EXPECT_FALSE(none.count(type)) << type;
        // Copies are of the same class.
        CEvent* copy = event->Copy();
        // Fatal, because the next line dereferences the copy.
        ASSERT_NE(copy, nullptr) << type;
        EXPECT_EQ(copy->TypeId(), type);
        // Deleting both objects relies on Copy returning a separate one; an event that returned
        // itself would be freed twice.
        delete copy;
        delete event;
    }
    // The loop above catches overlaps, this one gaps: a number found neither in a row nor in the
    // list fails. The bound has to grow with the highest type number.
    for (int32_t type = 1; type <= 94; ++type)
        EXPECT_TRUE(seen.count(type) || none.count(type)) << "no class for type " << type;
}

TEST_F(EventTypesTest, WhomTheTableRowsConcern)
{
    CPedEntity* living = world.AddPed(4);
    CPedEntity* dead = world.AddPed(4);
    dead->pedState = PED_DEAD;
    // Differs from the plain dead ped in its creator, so the type-18 cases show that the creator
    // decides between true and false.
    CPedEntity* mission = world.AddPed(4);
    mission->creatorKind = PED_CREATOR_MISSION;
    mission->pedState = PED_DEAD;
    CPedEntity* knocked = world.AddPed(4);
    // TypedLeaf stands in for a running task with the given type number; the rules under test look
    // at that number, so no real knock-down is needed.
    knocked->mind->taskManager.AssignPrimary(new TypedLeaf(208), 3);
    CPedEntity* busy = world.AddPed(4);
    busy->mind->taskManager.AssignPrimary(new TypedLeaf(268), 3);
    // Carries the same task 268 as the ped before it, so the opposite answers for type 66 come
    // from one being a player.
    CPedEntity* busyPlayer = world.AddPed(0);
    busyPlayer->mind->taskManager.AssignPrimary(new TypedLeaf(268), 3);

    const CVec3 p(0, 0, 0);
    CEventKind18 e18;
    CEventKind54 e54(living);
    CEventKind64 e64(p, p);
    // Below 1 on purpose; the rank checks at the end set it against a type-66 event of 1.5.
    CEventKind66 e66(0.5f);
    CEventTalkPartner talk(0, living), talkAlone(0, nullptr);
    struct Case {
        const char* what;
        const CEvent* event;
        CPedEntity* ped;
        bool concerns;
    } cases[] = {
        {"18: a dead ped", &e18, dead, true},
        {"18: a living ped", &e18, living, false},
        {"18: a dead mission ped", &e18, mission, false},
        {"54: squads only", &e54, living, false},
        {"64: living", &e64, living, true},
        {"64: dead", &e64, dead, false},
        {"64: knocked down", &e64, knocked, false},
        {"66: living", &e66, living, true},
        {"66: a non-player in task 268", &e66, busy, false},
        {"66: a player in task 268", &e66, busyPlayer, true},
        {"19: with a partner", &talk, living, true},
        {"19: without one", &talkAlone, living, false},
    };
    // The same ped serves several cases, which works because asking whom an event concerns is
    // expected to depend on the ped's state and not on earlier questions.
    for (const Case& c : cases)
        EXPECT_EQ(c.event->ConcernsPed(c.ped), c.concerns) << c.what;

    // Type 66 outranks hits and throws, and the type-93 event when its value is above 1.
    CEventHurt hurt(nullptr, 0, 0, 0, 0);
    CEventKind93 e93(nullptr);
    CEventKind66 strong(1.5f);
    CEventKind10 urgent(0);
    // The table priorities alone would say no, 62 against 65, so this passes through a rule of
    // type 66's own. Against the 73 of type 10 that rule gives no help.
    EXPECT_TRUE(e66.Outranks(hurt));
    EXPECT_FALSE(e66.Outranks(urgent));
    EXPECT_FALSE(e66.Outranks(e93)) << "62 against 63";
    // Still 62 against 63, but the value 1.5 is above 1 and turns the answer round.
    EXPECT_TRUE(strong.Outranks(e93));
}

TEST_F(EventTypesTest, TimedEventsLiveWhileTheirPedLives)
{
    CPedEntity* ped = world.AddPed(4);
    // Built without a ped, as is the script order below, while the other two get one. All four
    // must answer alike, so validity follows the ped passed to IsStillValid.
    CEventKind81 e81(nullptr, nullptr, 0, 0);
    CEventKind89 e89(ped, 0);
    CEventKind92 e92(ped, 0);
    CEventScriptOrder order(3, nullptr, 0);
    for (CEvent* e : std::initializer_list<CEvent*>{&e81, &e89, &e92, &order}) {
        // Well past the MaxAge of 0 that the table test expects from these types, so a pass can't
        // come from the event being fresh.
        e->age = 50;
        EXPECT_TRUE(e->IsStillValid(ped)) << e->TypeId() << ": any age while the ped lives";
        EXPECT_FALSE(e->IsStillValid(nullptr)) << e->TypeId() << ": the base rule without a ped";
        ped->pedState = PED_DEAD;
        EXPECT_FALSE(e->IsStillValid(ped)) << e->TypeId();
        // The ped is shared by all four events and has to be alive again before the next one is
        // tried.
        ped->pedState = PED_IDLE;
    }
}

} // namespace
