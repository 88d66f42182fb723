/*
 * Feeds contact and coming-vehicle events to the ped responder functions and checks which main
 * task, complaint or partial animation each one leaves. A test places peds, cars or buildings,
 * builds an event by hand and passes it to Run, which calls one responder function on a fresh
 * CPedEventResponder and reports task type numbers, with -1 for none. Run deletes the side tasks
 * but keeps the main task in lastMain, so that a test can look inside it before it calls DropMain.
 * Where the answer depends on chance, the test searches for a seed whose first draw fits and
 * reseeds with it just before Run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventResponses.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedEventResponder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedStats.h"
#include "Code/tasks/ClimbTasks.h"
#include "Code/tasks/EvadeTasks.h"
#include "Code/tasks/FaceTargetTasks.h"
#include "Code/tasks/GangTasks.h"
#include "Code/tasks/FleeTasks.h"
#include "Code/tasks/GetUpTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/VehicleImpactTasks.h"
#include "Code/tasks/WallTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"
#include "tests/Code/ai/TypedLeaf.h"

namespace {

using testkit::TaskTestWorld;

// Heading 0 faces +y, so this half turn makes a ped or car face -y.
constexpr float kContactPi = 3.14159265f;

// Maps a null task to -1, so that a table row can expect "no task" in the same column as a type
// number.
int32_t ContactTaskType(const CTask* t) { return t ? t->GetTypeId() : -1; }

// A seed whose first draw passes the test; the search is bounded and the caller asserts it found one.
bool SeedFirstDraw(const std::function<bool(int32_t)>& wanted, uint32_t& seed)
{
    // On failure the seed is left at 2000000 and the result is false, so the seed may be used only
    // after the result is checked.
    for (seed = 1; seed < 2000000; ++seed) {
        // The test consumes the draw it looks at. Callers must seed again with the value found, or
        // the code under test would get the second draw.
        GameRandomSeed(seed);
        if (wanted(GameRandom()))
            return true;
    }
    return false;
}

// The player's group orders with a plain child, so that the chain stands without the squad's templates.
class ContactGroupOrders : public CTaskComplexFollowGroupOrders {
public:
    // Only the chain's shape matters here: a task of this class with a leaf of type 203 below it.
    ContactGroupOrders() : CTaskComplexFollowGroupOrders(0, 0) {}
    CTask* MakeFirstChild(CPedEntity*) override { return new TypedLeaf(203); }
};

// A follower's chain that stands without its squad: the follower, a seek of the leader whose second distance is
// given, and a run straight on.
class ComingSeek : public CTaskComplexSeekEntity {
public:
    // Only the leader and the second distance vary. Duplicate passes on the same two values, so a
    // copy seeks the same leader at the same distance.
    ComingSeek(CWorldEntity* leader, float q) : CTaskComplexSeekEntity(leader, -1, 1000, 1.0f, q, 0.0f, 2.0f, 6, 0) {}
    CTask* Duplicate() const override { return new ComingSeek(entity, slowDownDistance); }
    int32_t SubType() const override { return 1; }
    // Returns a reference to the member below, so the point lives exactly as long as the task that
    // hands it out.
    const CSeekTargetPoint& TargetPoint() const override { return point; }
    // Mode 6 is a run, and the target at y 20 lies straight ahead of a ped at the origin with
    // heading 0.
    CTask* MakeFirstChild(CPedEntity*) override { return new CTaskSimpleReachPoint(6, CVec3(0, 20, 0), 0.5f); }
    CSeekPosCalculatorEntity point;
};

class ComingFollower : public CTaskComplexGangFollower {
public:
    // The squad argument is null, so the followed ped is given directly. The distance is stored
    // because the seek that needs it is made later, in MakeFirstChild.
    ComingFollower(CPedEntity* followed, float q)
        : CTaskComplexGangFollower(nullptr, followed, 0, CVec3(0, 0, 0), 10.0f), seekDistance(q)
    {
    }
    CTask* MakeFirstChild(CPedEntity*) override { return new ComingSeek(leader, seekDistance); }
    float seekDistance;
};

// What a builder left in the responder: the main task's type and whether a complaint was made.
struct ContactOutcome {
    // -1 when the builder left no main task.
    int32_t main;
    bool complains;
};

// Peds on the ground at the origin; built tasks are deleted after each check.
class ContactResponsesTest : public ::testing::Test {
protected:
    // A failed assertion here makes gtest skip the test body, so tests can rely on the world being
    // usable.
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        world.AddGround(-1.0f);
        GameRandomSeed(3);
        // Peds are weak unless asked otherwise, so a strong ped meets a weak one at 2 to 1, and
        // two default peds are equal at 1 to 1.
        strong.value4 = 2.0f;
        weak.value4 = 1.0f;
    }
    void TearDown() override
    {
        // Squads are emptied while the peds enlisted in them still exist, because the squad table
        // is static and outlives this test.
        testkit::ResetPedSquads();
        // The members strong and weak are declared after world and so are destroyed before it.
        // Putting the original pointers back keeps the peds from pointing at dead records while
        // the world is torn down.
        for (size_t i = 0; i < peds.size(); ++i)
            peds[i]->pedStats = ownStats[i];
        for (CVehicleEntity* v : vehicles) {
            // The driver belongs to the world and not to the car, so he is taken out before the
            // car is deleted.
            v->SetDriver(nullptr);
            delete v;
        }
    }
    // A ped at the point facing along the heading (0: +y), its stats record giving S.
    CPedEntity* Ped(int32_t type, const CVec3& at, float heading, bool isStrong = false)
    {
        CPedEntity* p = world.AddPed(type);
        p->SetPosition(at);
        // The heading is written to the matrix and to both heading fields, so that they agree and
        // the ped has no turn left to make.
        p->GetFullMatrix().SetHeadingRotation(heading);
        p->heading = heading;
        p->desiredHeading = heading;
        // Grows in step with peds, one entry for each ped, because TearDown pairs the two lists by
        // index. A ped added to one list only would get another ped's stats back.
        ownStats.push_back(p->pedStats);
        p->pedStats = isStrong ? &strong : &weak;
        peds.push_back(p);
        return p;
    }
    // Gives the ped a destination through a reach-point task in primary slot 3. The mode is 4 for
    // a walk and 6 for a run. The move states inside an event are set separately and need not
    // match it.
    static void Walk(CPedEntity* p, const CVec3& to, int32_t mode = 4)
    {
        p->mind->taskManager.AssignPrimary(new CTaskSimpleReachPoint(mode, to, 0.5f), 3);
    }
    // The box model is made on the first call and shared by later cars: 2 wide, 5 long and 1.5
    // high, with its origin at the middle of the underside. A car at y 3 therefore has its near
    // face at y 0.5. The fixture owns the car until TearDown.
    CVehicleEntity* Car(const CVec3& at, float heading)
    {
        auto* v = new CVehicleEntity;
        v->SetModelIndexOnly(carModel >= 0 ? carModel : (carModel = world.BoxModel(CVec3(-1, -2.5f, 0),
                                                                                   CVec3(1, 2.5f, 1.5f))));
        v->GetFullMatrix().MakeIdentity();
        v->GetFullMatrix().SetHeadingRotation(heading);
        v->SetPosition(at);
        vehicles.push_back(v);
        return v;
    }
    // Calls one builder directly on a new responder and takes over what it leaves. The main task
    // stays alive in lastMain for the caller. Since lastMain is overwritten without a delete,
    // DropMain must come before the next Run whenever a main task was left.
    template <class Event, class Builder>
    ContactOutcome Run(CPedEntity* me, const Event& event, Builder builder, std::vector<int32_t>* steps = nullptr)
    {
        CPedEventResponder r(me);
        builder(r, event);
        ContactOutcome out{ContactTaskType(r.eventResponseTask), r.speechTask != nullptr};
        // Checked here for every Run, so the rows need only say whether there is a complaint: each
        // one must be speech 28.
        if (r.speechTask) {
            EXPECT_EQ(static_cast<const CTaskSimpleSpeakLine*>(r.speechTask)->speechId, 28);
        }
        // Type 244 is the task list, and only then is the cast valid. Empty steps are skipped, so
        // the result holds just the types in order.
        if (steps && out.main == 244)
            for (const CTask* s : static_cast<const CTaskComplexTaskList*>(r.eventResponseTask)->steps)
                if (s)
                    steps->push_back(s->GetTypeId());
        // The type has to be read now, because the loop below deletes the partial animation task.
        lastPartial = ContactTaskType(r.partialAnimTask);
        lastMain = r.eventResponseTask;
        for (CTask* t : {r.physicalResponseTask, r.speechTask, r.attackTask, r.partialAnimTask})
            delete t;
        // Comes before the responder goes out of scope: the side tasks are already deleted, and
        // the main task now belongs to the fixture.
        r.ForgetTasks();
        return out;
    }
    void DropMain()
    {
        // Deleting null does nothing, so a test may call this after a Run that left no main task.
        delete lastMain;
        lastMain = nullptr;
    }

    // Declared first, so it is destroyed last, after the stats records and the lists below.
    TaskTestWorld world;
    CPedStats strong{};
    CPedStats weak{};
    // -1 until the first car is made.
    int32_t carModel = -1;
    int32_t lastPartial = -1;
    // Owned by the fixture from Run until DropMain.
    CTask* lastMain = nullptr;
    std::vector<CPedEntity*> peds;
    std::vector<CPedStats*> ownStats;
    std::vector<CVehicleEntity*> vehicles;
};

// The other ped O: in front of me (0, 1) or behind (0, -1), facing toward me or away.
struct ContactPlace {
    // In front means y 1 and behind means y -1, with me at the origin facing +y.
    bool ahead;
    bool towardMe;
};

TEST_F(ContactResponsesTest, PedContactRowsByMoveStatesAndPlacing)
{
    struct Case {
        // m1 is my move state and m2 is O's: 1 stands, 4 walks, 6 runs and 7 sprints.
        int32_t m1, m2;
        ContactPlace place;
        bool meStrong;
        int32_t main;
        bool complains;
        const char* row;
    } cases[] = {
        {4, 1, {false, true}, false, -1, true, "1 walked into from behind"},
        {4, 1, {true, true}, false, 905, true, "2 detour round a standing ped"},
        {4, 4, {true, false}, false, 905, true, "3 two walkers, O ahead"},
        {4, 4, {false, true}, false, -1, true, "4 O behind coming at me"},
        {4, 4, {false, false}, false, -1, false, "5 O behind going away"},
        {1, 6, {true, true}, true, 208, false, "6 a runner into a standing ped that yields"},
        {1, 6, {true, true}, false, 230, true, "7 the standing ped stumbles"},
        {1, 4, {true, true}, true, -1, true, "7 a walker only draws a complaint"},
        {6, 1, {true, true}, false, 230, true, "8 running into a standing ped"},
        {1, 1, {true, true}, false, -1, false, "9 nobody moves"},
        {6, 7, {true, true}, true, 208, false, "10 head-on runners, me yielding"},
        {7, 6, {true, true}, false, 230, true, "11 head-on runners"},
        {6, 6, {false, false}, false, -1, false, "12 running apart"},
        {6, 6, {true, false}, false, -1, true, "13 any other run-in"},
    };
    // Each row makes a new pair, and the pairs of earlier rows stay in the world. The event names
    // the ped it is about.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        CPedEntity* me = Ped(4, CVec3(0, 0, 0), 0.0f, c.meStrong);
        Walk(me, CVec3(0, 10, 0));
        const float y = c.place.ahead ? 1.0f : -1.0f;
        // Facing me takes the half turn from in front but heading 0 from behind. With O at y 1 and
        // towardMe set, both sides of the comparison are true, which gives pi, facing -y. With O
        // at y -1 and towardMe set they differ, which gives 0, facing +y.
        const float heading = (y > 0.0f) == c.place.towardMe ? kContactPi : 0.0f;
        CPedEntity* o = Ped(4, CVec3(0, y, 0), heading);
        // The normal and the last number are the same in each row, so the results differ only
        // through move states, placing and strength.
        const ContactOutcome out =
            Run(me, CEventPedContact(0, o, CVec3(0, -1, 0), CVec3(), static_cast<int16_t>(c.m1),
                                     static_cast<int16_t>(c.m2), 1.0f),
                RespondToPedContact);
        EXPECT_EQ(out.main, c.main);
        EXPECT_EQ(out.complains, c.complains);
        DropMain();
    }
}

TEST_F(ContactResponsesTest, TwoWalkersMeetingFaceToFaceBothDetour)
{
    CPedEntity* a = Ped(4, CVec3(0, 0, 0), 0.0f);
    CPedEntity* b = Ped(4, CVec3(0, 1, 0), kContactPi);
    Walk(a, CVec3(0, 10, 0));
    Walk(b, CVec3(0, -10, 0));
    // Each ped gets its own event with the normal turned round, as one collision looks from either
    // side. Neither detour depends on the other having been made.
    EXPECT_EQ(Run(a, CEventPedContact(0, b, CVec3(0, -1, 0), CVec3(), 4, 4, 1.0f), RespondToPedContact).main, 905);
    DropMain();
    EXPECT_EQ(Run(b, CEventPedContact(0, a, CVec3(0, 1, 0), CVec3(), 4, 4, 1.0f), RespondToPedContact).main, 905);
    DropMain();
    // Without walks there is nothing to detour to: only the complaint.
    CPedEntity* c = Ped(4, CVec3(10, 0, 0), 0.0f);
    CPedEntity* d = Ped(4, CVec3(10, 1, 0), kContactPi);
    const ContactOutcome out = Run(c, CEventPedContact(0, d, CVec3(0, -1, 0), CVec3(), 4, 4, 1.0f), RespondToPedContact);
    EXPECT_EQ(out.main, -1);
    EXPECT_TRUE(out.complains);
}

TEST_F(ContactResponsesTest, ContactAsPlayerRows)
{
    struct Case {
        int32_t m1, m2;
        ContactPlace place;
        bool meStrong;
        int32_t main;
        bool complains;
        const char* row;
    } cases[] = {
        {4, 4, {true, false}, false, -1, true, "1"},
        {4, 4, {false, true}, false, -1, true, "2"},
        {4, 4, {false, false}, false, -1, false, "3"},
        {6, 6, {true, true}, true, 208, false, "4 yielding"},
        {6, 4, {true, true}, true, -1, true, "5 a walker is never knocked down"},
        {7, 6, {true, true}, false, 230, true, "5 sprinting: a stumble"},
        {6, 6, {true, false}, false, -1, true, "6"},
        {6, 6, {false, true}, false, -1, true, "7"},
        {6, 6, {false, false}, false, -1, false, "8"},
        {1, 6, {true, true}, false, 230, true, "9"},
        {1, 4, {true, true}, false, -1, true, "9 walked into"},
        {7, 1, {true, true}, false, -1, true, "10"},
        {4, 1, {true, true}, false, -1, false, "11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        CPedEntity* me = Ped(0, CVec3(0, 0, 0), 0.0f, c.meStrong);
        const float y = c.place.ahead ? 1.0f : -1.0f;
        const float heading = (y > 0.0f) == c.place.towardMe ? kContactPi : 0.0f;
        CPedEntity* o = Ped(4, CVec3(0, y, 0), heading);
        const ContactOutcome out = Run(me,
                                       CEventKind4(0, o, CVec3(0, -1, 0), CVec3(), static_cast<int16_t>(c.m1),
                                                   static_cast<int16_t>(c.m2), 1.0f),
                                       RespondToContactAsPlayer);
        EXPECT_EQ(out.main, c.main);
        EXPECT_EQ(out.complains, c.complains);
        DropMain();
    }
}

TEST_F(ContactResponsesTest, APlayersGroupMemberIgnoresThePlayerWhileTheGroupHasTwoMembers)
{
    CPedEntity* player = Ped(0, CVec3(0, 1, 0), kContactPi);
    CPedEntity* member = Ped(4, CVec3(0, 0, 0), 0.0f);
    // A slot of the static squad table is used directly; TearDown resets the table.
    CPedSquad& group = CPedSquad::squadTable[0];
    group.AppointLeader(player);
    group.Enlist(member);
    member->mind->taskManager.AssignPrimary(new ContactGroupOrders, 4);
    // The leader counts as a member, so the player and one follower already make two.
    ASSERT_EQ(group.MemberTotal(), 2);
    // The player walking head-on into a member: nothing while the group has two members.
    const CEventKind3 bump(0, player, CVec3(0, -1, 0), CVec3(), 4, 4, 1.0f);
    ContactOutcome out = Run(member, bump, RespondToPlayerContact);
    EXPECT_EQ(out.main, -1);
    EXPECT_FALSE(out.complains);
    DropMain();
    // A third member: the member complains and steps aside from the player that is still walking.
    CPedEntity* third = Ped(4, CVec3(5, 0, 0), 0.0f);
    group.Enlist(third);
    // Set on the ped itself, besides the state carried by the event, because stepping aside
    // depends on the player still walking now.
    player->currentMoveState = 4;
    out = Run(member, bump, RespondToPlayerContact);
    EXPECT_TRUE(out.complains);
    EXPECT_EQ(out.main, 502);
    DropMain();
}

// Only the first row slows to a walk. It needs three things together: a leader to follow, the
// leader near, and the leader standing. Each later row takes one of them away, and the ped keeps
// its running mode 6.
TEST_F(ContactResponsesTest, ARunningFollowerWalksRoundAComingPedNearItsStillLeader)
{
    struct Case {
        bool follows;
        float leaderDistance;
        int32_t leaderMode;   // 1 standing
        int32_t mode;
        const char* what;
    } cases[] = {
        {true, 2.0f, 1, 4, "the leader is near: walk"},
        {true, 5.0f, 1, 6, "the leader is far: run on"},
        {true, 2.0f, 6, 6, "the leader runs as well"},
        {false, 2.0f, 1, 6, "no leader to keep to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPedEntity* leader = Ped(4, CVec3(c.leaderDistance, 0, 0), 0.0f);
        // A standing leader is simply one without a walk task.
        if (c.leaderMode != 1)
            Walk(leader, CVec3(20, 20, 0), c.leaderMode);
        CPedEntity* me = Ped(4, CVec3(0, 0, 0), 0.0f);
        // With the distance at 2.0, a leader 2.0 away counts as near and one 5.0 away as far.
        if (c.follows)
            me->mind->taskManager.AssignPrimary(new ComingFollower(leader, 2.0f), 3);
        else
            Walk(me, CVec3(0, 20, 0), 6);
        CPedEntity* coming = Ped(4, CVec3(0, 3, 0), kContactPi);
        CEventPedComing e(coming, CVec3(0, 20, 0), 6);
        // The type is filled in by hand because the test calls the builder directly. The builder
        // must then leave a task of this same type.
        e.responseTaskType = 917;
        ASSERT_EQ(Run(me, e, RespondToPedComing).main, 917);
        const auto* avoid = static_cast<const CTaskComplexAvoidOthPed*>(lastMain);
        EXPECT_EQ(avoid->moveMode, c.mode);
        // The flag depends on following alone. Rows two and three keep formation although they run
        // on at mode 6.
        EXPECT_EQ((avoid->flags & CTaskComplexAvoidOthPed::AVOID_KEEP_FORMATION) != 0, c.follows);
        DropMain();
    }
}

TEST_F(ContactResponsesTest, BuildingContactsByShapeFacingAndTarget)
{
    // The wall is 20 wide and 10 high, while the bollard is 0.6 square and 1 high. Only the
    // bollard is small enough to be walked round with task 510; contact with the wall leads along
    // it with 509.
    const int32_t wall = world.BoxModel(CVec3(-10, -0.5f, 0), CVec3(10, 0.5f, 10));
    const int32_t bollard = world.BoxModel(CVec3(-0.3f, -0.3f, 0), CVec3(0.3f, 0.3f, 1));
    CBuildingEntity* big = world.AddBuilding(wall, CVec3(0, 3, 0));
    CBuildingEntity* small = world.AddBuilding(bollard, CVec3(20, 3, 0));
    struct Case {
        CWorldEntity* building;
        CVec3 normal;
        // My move state as the event gives it: 1 stands, 4 walks, 6 runs.
        int16_t k;
        bool walks;
        int32_t main;
        const char* what;
    } cases[] = {
        {small, CVec3(0, -1, 0), 4, true, 510, "a small obstacle is walked round"},
        {small, CVec3(0, -1, 0), 4, false, -1, "only when walking somewhere"},
        {big, CVec3(0, -1, 0), 1, true, -1, "standing still"},
        {big, CVec3(0, -0.5f, 0.8f), 4, true, -1, "a floor under a ped on the ground"},
        {big, CVec3(1, 0, 0), 4, true, 509, "brushing a wall: along it"},
        {big, CVec3(0, -1, 0), 4, true, 509, "head-on: along it either way"},
        {big, CVec3(0, -1, 0), 6, false, 500, "running head-on with nowhere to go"},
        {big, CVec3(0, -1, 0), 4, false, -1, "walking head-on with nowhere to go"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPedEntity* me = Ped(4, CVec3(c.building == small ? 20.0f : 0.0f, 2, 0.5f), 0.0f);
        me->SetPedFlag(PED_FLAG_ON_GROUND, true);
        // The head-on draw never has its low four bits all set here.
        uint32_t seed = 0;
        // The low 16 bits of the draw are scaled to 0..1023. A draw of 960 gives 15, whose low
        // four bits are all set, so it is rejected; a draw of 64 gives 1 and passes.
        ASSERT_TRUE(SeedFirstDraw([](int32_t d) { return (((d % 65536) * 1024 / 65536) & 0xF) != 0xF; }, seed));
        GameRandomSeed(seed);
        // The leaf fills the same primary slot 3 as a walk would, so the ped is busy but has
        // nowhere to go.
        if (c.walks)
            Walk(me, me->GetPosition() + CVec3(0, 10, 0));
        else
            me->mind->taskManager.AssignPrimary(new TypedLeaf(203), 3);
        const ContactOutcome out =
            Run(me, CEventBuildingContact(0, c.building, c.normal, me->GetPosition(), c.k, 1.0f),
                RespondToBuildingContact);
        EXPECT_EQ(out.main, c.main);
        if (out.main == 509) {
            const auto* along = static_cast<const CTaskComplexWalkRoundBuilding*>(lastMain);
            // Head-on has a normal y of -1, below -0.9, so both sides are searched. Brushing along
            // the wall has a normal y of 0 and does not set the flag.
            EXPECT_EQ(along->Has(CTaskComplexWalkRoundBuilding::SEARCH_BOTH_SIDES), c.normal.y < -0.9f);
            EXPECT_EQ(along->moveState, c.k);
        }
        DropMain();
    }
}

// A member of the player's squad seeking someone runs head-on into a wall with no landing beyond; a standing train's
// ledge found ahead is climbed, its mode set by the ledge's height in the world (the point found is in the train's
// frame).
TEST_F(ContactResponsesTest, ASquadMemberClimbsAVehicleLedgeByItsWorldHeight)
{
    // The surface table is static, so the old bits are kept to be put back once the rows are done.
    const uint64_t keptBits = CSurfaceTable::ms_table.records[0].bits;
    CSurfaceTable::ms_table.records[0].bits |= 1ull << 41;   // climbable
    const int32_t wall = world.BoxModel(CVec3(-10, -0.5f, 0), CVec3(10, 0.5f, 10));
    // The wall spans x 90 to 110, far from the member at x 0. The event reports it as hit, but the
    // only thing standing ahead of the member is the train.
    CBuildingEntity* big = world.AddBuilding(wall, CVec3(100, 3, 0));
    // The top of this box is at z 0 of its own frame and its near face at y 0.6. A train placed at
    // z 10 + 1.9 therefore has its ledge 1.9 above a ped standing at z 10.
    const int32_t deck = world.BoxModel(CVec3(-2.0f, 0.6f, -3.0f), CVec3(2.0f, 3.0f, 0.0f));
    CPedEntity* player = Ped(0, CVec3(50, 0, 0), 0.0f);
    CPedSquad& group = CPedSquad::squadTable[0];
    group.AppointLeader(player);
    struct Case {
        float top;   // the ledge above me
        int8_t mode;
    } cases[] = {{1.9f, 1}, {1.2f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        // High above the ground: nowhere to land beyond the wall.
        CPedEntity* me = Ped(4, CVec3(0, 0, 10), 0.0f);
        group.Enlist(me);
        // Makes the member one who is seeking the player.
        me->mind->taskManager.AssignPrimary(new ComingSeek(player, 2.0f), 3);
        auto* train = new CVehicleEntity;
        train->vehicleKind = 6;
        train->SetModelIndexOnly(deck);
        train->SetPosition(CVec3(0, 0, 10 + c.top));
        // The climb looks for its ledge in the world, so the train has to be in the grid; the
        // event does not name it.
        CWorldGrid::AddEntity(train);
        const ContactOutcome out = Run(me, CEventBuildingContact(0, big, CVec3(0, -1, 0), me->GetPosition(), 4, 1.0f),
                                       RespondToBuildingContact);
        ASSERT_EQ(out.main, 254);
        const auto* climb = static_cast<const CTaskSimpleClimb*>(lastMain);
        EXPECT_EQ(climb->entity, train);
        EXPECT_NEAR(climb->grabPoint.z, 0.0f, 0.35f) << "the point in the train's frame";
        // The point's z in the train's frame is near 0 in both rows, so only the height in the
        // world can tell 1.9 from 1.2 and give modes 1 and 2.
        EXPECT_EQ(climb->targetStage, c.mode);
        // The climb points at the train, so it is deleted first.
        DropMain();
        // Leaves the player alone in the squad again, so that each row starts from the same
        // membership.
        group.Expel(me);
        // The grid must let go of the train before it is deleted, or it would keep a dangling
        // pointer for the next row's search.
        CWorldGrid::RemoveEntity(train);
        delete train;
    }
    CSurfaceTable::ms_table.records[0].bits = keptBits;
}

// A player's impact is capped at 20, then lessened by his forward speed times his mass. With
// impact 10, speed 0.1 and mass 70 the strength is 10 - 7 = 3. With impact 5 and speed 0.2 it
// would be 5 - 14, so it stops at 0.
TEST_F(ContactResponsesTest, AMovingCarHitsAPlayerAtMostTwentyLessItsOwnRunIntoTheCar)
{
    struct Case {
        int32_t type;
        float impact;
        float forwardSpeed;   // the ped's own, toward the car when positive
        float strength;
    } cases[] = {
        {0, 50.0f, 0.0f, 20.0f},      // capped for a player
        {4, 50.0f, 0.0f, 50.0f},      // anyone else takes it all
        {0, 10.0f, 0.1f, 3.0f},       // 10 less 0.1 x 70 mass
        {0, 5.0f, 0.2f, 0.0f},        // never below 0
        {0, 10.0f, -0.1f, 10.0f},     // moving away changes nothing
    };
    for (const Case& c : cases) {
        CPedEntity* me = Ped(c.type, CVec3(0, 0, 0), 0.0f);
        me->m_mass = 70.0f;
        me->SetPedFlag(PED_FLAG_ON_GROUND, true);
        // Index 1 is the forward part of the ped's own movement; the ped faces +y, where the car
        // is.
        me->animVelocity[1] = c.forwardSpeed;
        CVehicleEntity* car = Car(CVec3(0, 3, 0), 0.0f);
        // The car must be moving toward the ped for this path; a parked one is covered by the next
        // test.
        car->moveSpeed = CVec3(0, -0.5f, 0);
        const ContactOutcome out =
            Run(me, CEventVehicleContact(0, car, CVec3(0, -1, 0), CVec3(0, 1, 0), 1, 0, c.impact),
                RespondToVehicleContact);
        ASSERT_EQ(out.main, 505);
        EXPECT_NEAR(static_cast<const CTaskComplexHitByVehicle*>(lastMain)->strength, c.strength, 1e-4f)
            << "type " << c.type << " impact " << c.impact << " speed " << c.forwardSpeed;
        DropMain();
    }
}

// The gesture, partial task 302, needs a driver in the car and a suitable weapon slot. Weapon 22
// gestures from slot 2 but not from slot 3, so the slot decides and not the weapon type.
TEST_F(ContactResponsesTest, APlayerTouchedByAParkedCarLooksAndMaybeGestures)
{
    CPedEntity* driver = Ped(4, CVec3(0, 30, 0), 0.0f);
    struct Case {
        int32_t weapon;
        int32_t slot;
        bool driven;
        int32_t partial;
    } cases[] = {{0, 0, true, 302}, {22, 2, true, 302}, {22, 3, true, -1}, {0, 0, false, -1}};
    for (const Case& c : cases) {
        CPedEntity* me = Ped(0, CVec3(0, 0, 0), 0.0f);
        // Lives for one pass of the loop, while the ped stays until the test ends. The pointer is
        // therefore cleared at the end of the pass.
        CPlayerData data;
        me->playerData = &data;
        me->weapons[c.slot].weaponType = static_cast<uint32_t>(c.weapon);
        me->currentSlot = static_cast<uint8_t>(c.slot);
        CVehicleEntity* car = Car(CVec3(0, 3, 0), 0.0f);
        if (c.driven)
            car->SetDriver(driver);
        car->moveSpeed = CVec3(0, 0, 0);   // parked, whatever taking a driver did
        const ContactOutcome out =
            Run(me, CEventVehicleContact(0, car, CVec3(0, -1, 0), CVec3(0, 1, 0), 1, 0, 1.0f),
                RespondToVehicleContact);
        EXPECT_EQ(out.main, -1) << "no main task";
        EXPECT_EQ(lastPartial, c.partial) << "weapon " << c.weapon << " slot " << c.slot;
        me->playerData = nullptr;
    }
}

// The draw out of 1000 picks the answer: below 25 flee (909), below 100 a list of 902 and 302,
// below 200 just 902, and nothing from there on. The rows sit on both sides of each edge. A ped of
// type 6 gets the list even at 24.
TEST_F(ContactResponsesTest, TheFarHornDrawsItsBandsAtTheirEdges)
{
    struct Case {
        int32_t n;   // the draw scaled to 0..999
        int32_t pedType;
        int32_t main;
        std::vector<int32_t> steps;
    } cases[] = {
        {24, 4, 909, {}},      {24, 6, 244, {902, 302}}, {25, 4, 244, {902, 302}}, {99, 4, 244, {902, 302}},
        {100, 4, 902, {}},     {199, 4, 902, {}},        {200, 4, -1, {}},         {399, 4, -1, {}},
        {400, 4, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "draw " << c.n << " ped type " << c.pedType);
        CPedEntity* me = Ped(c.pedType, CVec3(0, 0, 0), kContactPi);
        CVehicleEntity* car = Car(CVec3(0, 30, 0), kContactPi);
        car->SetStatus(0);   // driven by the player
        car->moveSpeed = CVec3(0, -0.1f, 0);   // 27 ahead at 5 a second: more than five seconds away
        car->hornLevel = 1;   // the player honks
        uint32_t seed = 0;
        // A draw whose low 16 bits are 1638 gives 24, and 1639 gives 25. Each value of n takes
        // about one draw in a thousand, well within the bounded search.
        ASSERT_TRUE(SeedFirstDraw([&](int32_t d) { return (d % 65536) * 1000 / 65536 == c.n; }, seed));
        // Seeded after the ped and the car are made, so that the builder gets the wanted draw
        // first.
        GameRandomSeed(seed);
        std::vector<int32_t> steps;
        const ContactOutcome out = Run(me, CEventVehicleComing(car), RespondToVehicleComing, &steps);
        EXPECT_EQ(out.main, c.main);
        EXPECT_EQ(steps, c.steps);
        if (c.main == 909) {
            // The flight lasts a drawn time within 250 ms of one second.
            const int32_t ms = static_cast<const CTaskComplexFleeEntity*>(lastMain)->duration;
            EXPECT_GE(ms, 750);
            EXPECT_LT(ms, 1250);
        }
        DropMain();
    }
    // A silent car, or a ped not created at random, draws nothing; an armed alarm's timer is no horn.
    CPedEntity* me = Ped(4, CVec3(0, 0, 0), kContactPi);
    // The car honks here, so the ped's creator kind is what must silence the response. The next
    // run restores the kind and drops the horn instead.
    me->creatorKind = PED_CREATOR_MISSION;
    CVehicleEntity* car = Car(CVec3(0, 30, 0), kContactPi);
    car->SetStatus(0);
    car->moveSpeed = CVec3(0, -0.1f, 0);
    car->hornLevel = 1;
    EXPECT_EQ(Run(me, CEventVehicleComing(car), RespondToVehicleComing).main, -1);
    me->creatorKind = PED_CREATOR_RANDOM;
    car->hornLevel = 0;
    EXPECT_EQ(Run(me, CEventVehicleComing(car), RespondToVehicleComing).main, -1);
    car->hornTimer = 0xFFFF;
    EXPECT_EQ(Run(me, CEventVehicleComing(car), RespondToVehicleComing).main, -1);
}

// For a car from ahead, a first draw below the odds gives the gentle answer and one at or above
// them the bodily one. From behind it is the other way round: low draws act and high ones ignore
// the car. Speed 0.5 gives pS 0.2 and pI 0.1, and speed 0.2 halves both.
TEST_F(ContactResponsesTest, ANearCarIsDivedFromSteppedFromOrIgnoredByItsOdds)
{
    struct Case {
        float speed;      // the car's forward speed per step
        // The car is 1 wide to either side of its middle, so an offset of 1.2 puts me just beside
        // its path.
        float x;          // me's offset across the car's path
        bool ahead;       // the car in front of me
        int32_t horn;     // 0 silent, 1 honking, 2 silent with its alarm armed
        // lo is included and hi is not. Neighbouring ranges leave a gap round a limit, such as
        // 0.04 to 0.06 round 0.05, so rounding at the limit cannot change a row.
        float lo, hi;     // the range the first draw is taken from, as a fraction
        int32_t main;
        const char* what;
    } cases[] = {
        {0.5f, 0.0f, true, 0, 0.2f, 0.25f, 504, "in the path of a fast car: dive at pS"},
        {0.5f, 0.0f, true, 0, 0.15f, 0.19f, 413, "hands up below pS"},
        {0.2f, 0.0f, true, 0, 0.1f, 0.15f, 504, "a slower car: pS is 0.1"},
        {0.2f, 0.0f, true, 0, 0.05f, 0.09f, 413, ""},
        {0.5f, 1.2f, true, 0, 0.1f, 0.15f, 502, "beside the path: a step at pS / 2"},
        {0.5f, 1.2f, true, 0, 0.05f, 0.09f, 302, "a gesture below it"},
        {0.5f, 0.0f, false, 0, 0.11f, 0.2f, -1, "from behind, beyond pI: ignored"},
        {0.5f, 0.0f, false, 1, 0.11f, 0.2f, 502, "unless the horn sounds"},
        {0.5f, 0.0f, false, 2, 0.11f, 0.2f, -1, "an armed alarm is no horn"},
        {0.5f, 0.0f, false, 0, 0.06f, 0.09f, 502, "within pI: a step"},
        {0.5f, 0.0f, false, 0, 0.0f, 0.04f, 504, "within pD: a dive"},
        {0.2f, 0.0f, false, 0, 0.06f, 0.09f, -1, "slow from behind: pI is 0.05"},
        {0.04f, 0.0f, true, 0, 0.0f, 1.0f, -1, "too slow to matter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The car comes along -y toward me from y = 2 (ahead) with me facing +y, or from behind me facing -y.
        CPedEntity* me = Ped(4, CVec3(c.x, 0, 0), c.ahead ? 0.0f : kContactPi);
        // The car's place and direction are the same in each row; only my heading decides whether
        // it comes from ahead or from behind.
        CVehicleEntity* car = Car(CVec3(0, 4, 0), kContactPi);
        car->moveSpeed = CVec3(0, -c.speed, 0);
        car->hornLevel = c.horn == 1 ? 1 : 0;
        car->hornTimer = c.horn == 2 ? 0xFFFF : 0;
        uint32_t seed = 0;
        ASSERT_TRUE(SeedFirstDraw(
            [&](int32_t d) {
                // Dividing by 2 to the 31st maps a draw to a fraction from 0 up to 1, so a draw of
                // 1073741824 becomes 0.5.
                const float r = static_cast<float>(d) / 2147483648.0f;
                return r >= c.lo && r < c.hi;
            },
            seed));
        GameRandomSeed(seed);
        EXPECT_EQ(Run(me, CEventVehicleComing(car), RespondToVehicleComing).main, c.main);
        DropMain();
    }
}

} // namespace
