/*
 * Checks how a ped's mind turns collisions, lost health and hanging in place into events, and how
 * those events judge and rank themselves. The early tests write a collision record or a health
 * value straight onto a ped, run a single step by hand (ProcessCollisionEvents, bumpWatch.Update
 * or stuckWatch.Process), and read the event types left in the ped's queue or in the global one.
 * The later tests build event objects directly and ask them ConcernsPed, PriorityLevel, Outranks
 * and similar questions. The clock, the noise times, the global queue and the decision tables are
 * shared by the whole process, so the fixture sets them before each test. Within a test, a queue
 * has to be flushed between steps, or an earlier post would pass for a new one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "Code/Core/NameKey.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/Outfit.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/WalkRoundTasks.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/ai/TypedLeaf.h"

namespace {

constexpr float kPi = 3.14159265f;

// Returns the type ids in slot order and skips null slots. Comparing the result with an expected
// list therefore checks the order and number of events as well, so an unexpected extra post fails
// the test.
std::vector<int32_t> TypesIn(const CPedEventQueue& queue)
{
    std::vector<int32_t> types;
    for (int32_t i = 0; i < queue.count; ++i)
        if (queue.events[i])
            types.push_back(queue.events[i]->TypeId());
    return types;
}

// PedTestWorld is inherited as protected so that the test bodies, which derive from this class,
// can call its builders (Ped, Vehicle, Building, Keep) directly.
class ContactEventsTest : public ::testing::Test, protected PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        // The clock starts far above zero while both noise times below are set to 0. The first
        // noise of a test therefore comes 100000 ms after the "last" one and is not held back by
        // the interval between noises.
        CFrameClock::gameTimeMs = 100000;
        CGlobalEventQueue::Flush();
        CPedMind::lastTurningObjectNoiseTime = 0;
        CPedMind::lastBumpNoiseTime = 0;
        // Editable events are kept only when the ped's table offers a response for them.
        CDecisionTableStore& store = CDecisionTableStore::Instance();
        store.Init();
        const float weights[4] = {100.0f, 100.0f, 100.0f, 100.0f};
        // Rows are handed out in list order from 1: type 36 gets row 1, 50 row 2, 51 row 3, 52 row
        // 4 and 53 row 5. The same row is filled in both the ped and the player table, so either
        // kind of ped has a response. A test that expects another editable event needs its type
        // added to this list.
        int32_t row = 1;
        for (int32_t type : {36, 50, 51, 52, 53}) {
            store.rowOfEvent[type] = row;
            store.defaultPed.rows[row].AddResponse(1000, weights, 1, 1);
            store.defaultPlayer.rows[row].AddResponse(1000, weights, 1, 1);
            ++row;
        }
    }
    // The test body has already returned here, so a playerData pointer to one of its locals, as
    // the balaclava test sets, no longer points at a live object. These pointers must be cleared
    // before TearDownWorld handles the peds.
    void TearDown() override
    {
        for (CWorldEntity* e : entities)
            if (CPedEntity* ped = AsPed(e)) {
                ped->m_damageEntity = nullptr;
                ped->playerData = nullptr;
            }
        // The global queue and the decision tables outlive the fixture, so anything this test left
        // in them would otherwise reach the next one.
        CGlobalEventQueue::Flush();
        CDecisionTableStore::Instance().Init();
        TearDownWorld();
    }

    // A ped at the point facing the heading, walking (move state 4) to the target when one is given.
    CPedEntity* Walker(int32_t type, const CVec3& at, float heading, const CVec3* target = nullptr)
    {
        CPedEntity* ped = Ped(type, at);
        Face(ped, heading);
        if (target)
            ped->mind->taskManager.AssignPrimary(new CTaskSimpleReachPoint(4, *target, 0.5f), 3);
        return ped;
    }
    // Sets both the heading field and the matrix, so code that reads either sees the same
    // direction. Heading 0 faces +y, kPi / 2 faces -x and kPi faces -y. The position is saved
    // first and written back after the rotation, which keeps the ped in place whatever the
    // rotation call does to the translation.
    static void Face(CPedEntity* ped, float heading)
    {
        ped->heading = heading;
        const CVec3 p = ped->GetPosition();
        ped->GetFullMatrix().SetHeadingRotation(heading);
        ped->GetFullMatrix().position = p;
    }
    // Fakes the record a collision leaves on a ped; nothing is moved and the other entity is not
    // told. The normal points from the other entity toward the ped: for something ahead on +y it
    // is (0, -1, 0). The record stays until it is overwritten or m_damageEntity is cleared, so
    // another ProcessCollisionEvents call would see it again.
    static void Touch(CPedEntity* ped, CWorldEntity* other, const CVec3& normal, float impulse)
    {
        ped->m_damageEntity = other;
        ped->m_damageImpulse = impulse;
        ped->m_damageNormal = normal;
        ped->m_damagePoint = ped->GetPosition();
    }
    // A parked car: 2 wide, 5 long, 1.5 high, facing +y.
    CVehicleEntity* Car(const CVec3& at) { return Vehicle(BoxModel(CVec3(-1, -2.5f, 0), CVec3(1, 2.5f, 1.5f)), at); }
};

// ---- Watches ----

TEST_F(ContactEventsTest, HealthWatchPostsWhenHealthFallsThroughItsThresholds)
{
    struct Step {
        float health;
        int32_t posted;   // 0: nothing
    };
    // The opening step of each case gives a fresh watch its first look and posts nothing, even at
    // 40 health, though a fall from 100 to 40 posts 53. What counts is a fall seen between two
    // updates. Staying at 40, or going from 5 to 3, posts nothing more, and a fall past both
    // limits at once posts 52 without 53.
    struct Case {
        const char* what;
        bool inVehicle;
        std::vector<Step> steps;
    } cases[] = {
        {"100 to 40 on foot", false, {{100, 0}, {40, 53}, {40, 0}}},
        {"40 to 5 on foot", false, {{40, 0}, {5, 52}, {3, 0}}},
        {"100 to 5 on foot: only the worse", false, {{100, 0}, {5, 52}}},
        {"9.9 truncates to 9", false, {{60, 0}, {9.9f, 52}}},
        {"1000 to 500 in a vehicle", true, {{1000, 0}, {500, 53}, {200, 52}}},
        {"1000 to 200 in a vehicle: only the worse", true, {{1000, 0}, {200, 52}}},
    };
    // One car serves both vehicle cases. The first leaves it at 200 health, and the opening 1000
    // step of the second restores it before a new ped's watch looks at it.
    CVehicleEntity* car = Car(CVec3(20, 20, 0));
    for (const Case& c : cases) {
        CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, c.inVehicle);
        ped->SetVehicle(c.inVehicle ? car : nullptr);
        // For a ped in a vehicle the health written, and the one the watch is expected to follow,
        // is the car's; on foot it is the ped's own.
        for (size_t i = 0; i < c.steps.size(); ++i) {
            (c.inVehicle ? car->health : ped->health) = c.steps[i].health;
            // Flushing before the update leaves in the queue just what this step posts.
            ped->mind->eventQueue.FlushAll(false);
            ped->mind->bumpWatch.Update(ped);
            const std::vector<int32_t> expected =
                c.steps[i].posted ? std::vector<int32_t>{c.steps[i].posted} : std::vector<int32_t>{};
            EXPECT_EQ(TypesIn(ped->mind->eventQueue), expected) << c.what << ", step " << i;
        }
        ped->SetVehicle(nullptr);
    }
}

TEST_F(ContactEventsTest, PlayerBumpsCountOncePerThreeSecondsAndPostAtTheFourthAndSeventh)
{
    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    CPedBumpWatch& watch = ped->mind->bumpWatch;
    const uint32_t start = CFrameClock::gameTimeMs;
    // The interval runs from the last bump that counted, not from the last one that happened. The
    // bump at 9500 is ignored and does not restart the wait: 12000 is 2500 ms after it but 3000 ms
    // after the counted one at 9000, so it becomes number 5. The update at 9500 also shows that a
    // count still standing at 4 does not post type 50 again.
    struct Bump {
        uint32_t at;   // ms after the start
        int32_t count;
        int32_t posted;
    } bumps[] = {{0, 1, 0},     {2999, 1, 0},  {3000, 2, 0},  {6000, 3, 0},  {9000, 4, 50},
                 {9500, 4, 0},  {12000, 5, 0}, {15000, 6, 0}, {18000, 7, 51}, {21000, 8, 0}};
    for (const Bump& b : bumps) {
        CFrameClock::gameTimeMs = start + b.at;
        ped->mind->eventQueue.FlushAll(false);
        watch.CountPlayerBump();
        watch.Update(ped);
        EXPECT_EQ(watch.playerBumps, b.count) << b.at;
        const std::vector<int32_t> expected = b.posted ? std::vector<int32_t>{b.posted} : std::vector<int32_t>{};
        EXPECT_EQ(TypesIn(ped->mind->eventQueue), expected) << b.at;
    }
}

// ---- The collision step ----

TEST_F(ContactEventsTest, APlayerAndAPedBumpingTellBothSides)
{
    // The type lists are what each side hears: 4 goes to the player, 3 to a civilian bumped by or
    // bumping into the player, and 2 to both of two civilians. A ped that hates the player gets 36
    // in place of 3, yet the bump is still counted on its watch.
    struct Case {
        const char* what;
        int32_t firstType, secondType;   // the first one's collision raises the events
        bool secondHatesFirst;
        std::vector<int32_t> first, second;
        int32_t bumpsCounted;   // on the civilian's watch
    } cases[] = {
        {"player into a civilian", 0, 4, false, {4}, {3}, 1},
        {"player into a hater", 0, 4, true, {4}, {36}, 1},
        {"civilian into the player", 4, 0, false, {3}, {4}, 1},
        {"two civilians", 4, 4, false, {2}, {2}, 0},
    };
    for (const Case& c : cases) {
        // Each walks toward the other.
        const CVec3 ahead(0, 10, 1), behind(0, -10, 1);
        CPedEntity* first = Walker(c.firstType, CVec3(0, 0, 1), 0.0f, &ahead);
        CPedEntity* second = Walker(c.secondType, CVec3(0, 0.8f, 1), kPi, &behind);
        // Hatred is set up by adding the bit of the first ped's type to the second ped's relation
        // word 4. It is set on one side, so the player's own list stays {4}.
        if (c.secondHatesFirst)
            second->relationWords[4] |= CPedTypeRelations::TypeBit(first->pedType);
        // The collision is recorded on the first ped alone. Whatever the second one hears must
        // come from the first one's processing, since its own step is never run.
        Touch(first, second, CVec3(0, -1, 0), 1.0f);

        first->mind->ProcessCollisionEvents();
        EXPECT_EQ(TypesIn(first->mind->eventQueue), c.first) << c.what;
        EXPECT_EQ(TypesIn(second->mind->eventQueue), c.second) << c.what;
        CPedEntity* civilian = first->IsPlayerType() ? second : first;
        EXPECT_EQ(civilian->mind->bumpWatch.playerBumps, c.bumpsCounted) << c.what;
        // Type 36 is left out because the cast below is meant for the bump types. If the event is
        // missing altogether, the list comparison above has already failed and this block is
        // skipped.
        if (const CEvent* told = second->mind->eventQueue.FindByType(c.second[0]); told && c.second[0] != 36) {
            const auto& contact = static_cast<const CEventPedContact&>(*told);
            EXPECT_EQ(contact.other.Get(), first) << c.what;
            EXPECT_EQ(contact.normal, CVec3(0, 1, 0)) << c.what << ": the normal turned toward the other";
        }
        first->m_damageEntity = nullptr;
    }

    // An other ped that collided itself this frame hears only its own collision.
    CPedEntity* player = Walker(0, CVec3(10, 0, 1), 0.0f);
    CPedEntity* busy = Walker(4, CVec3(10, 0.8f, 1), kPi);
    CBuildingEntity* wall = Ground(-50.0f);
    Touch(player, busy, CVec3(0, -1, 0), 1.0f);
    // This record of its own is what keeps the ped from being told about the player. Its step is
    // not run here, so its queue must stay empty and its bump count at 0.
    Touch(busy, wall, CVec3(0, -1, 0), 1.0f);
    player->mind->ProcessCollisionEvents();
    EXPECT_EQ(busy->mind->eventQueue.count, 0);
    EXPECT_EQ(busy->mind->bumpWatch.playerBumps, 0);
}

TEST_F(ContactEventsTest, VehiclesTouchSlowlyOrHit)
{
    struct Case {
        const char* what;
        int32_t pedType;
        float speed;
        float impulse;
        bool alreadyHit;
        std::vector<int32_t> posted;
        bool hurt;
    } cases[] = {
        {"a random ped against a parked car", 4, 0.0f, 1.0f, false, {1}, false},
        {"the player against a parked car", 0, 0.0f, 1.0f, false, {}, false},
        {"a random ped hit by a moving car", 4, 0.1f, 8.0f, false, {9}, true},
        {"already hit by a vehicle this frame", 4, 0.1f, 8.0f, true, {}, false},
    };
    // Each case moves 10 units along x, so its car and ped stand clear of those left by earlier
    // cases.
    float x = 0.0f;
    for (const Case& c : cases) {
        x += 10.0f;
        CVehicleEntity* car = Car(CVec3(x, 3.5f, 0));
        // The car's box reaches from y 1 to y 6 with the ped at y 0, so a negative y speed drives
        // it toward the ped. At speed 0 the contact is a mere touch: type 1 for the random ped,
        // nothing for the player.
        car->moveSpeed = CVec3(0, -c.speed, 0);
        CPedEntity* ped = Walker(c.pedType, CVec3(x, 0, 1), 0.0f);
        ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
        Touch(ped, car, CVec3(0, -1, 0), c.impulse);
        // With this mark set, the same hit that otherwise posts type 9 and costs health does
        // neither.
        ped->mind->hitByVehicleThisFrame = c.alreadyHit ? 1 : 0;
        ped->mind->ProcessCollisionEvents();
        EXPECT_EQ(TypesIn(ped->mind->eventQueue), c.posted) << c.what;
        EXPECT_EQ(ped->health < 100.0f, c.hurt) << c.what;
        // The step clears the mark even when it was set beforehand, so it holds for one call of
        // ProcessCollisionEvents and the next hit counts again.
        EXPECT_EQ(ped->mind->hitByVehicleThisFrame, 0) << c.what;
        ped->m_damageEntity = nullptr;
    }
}

TEST_F(ContactEventsTest, APlayerInABalaclavaIsHeardBumpingIntoThings)
{
    COutfit outfit;
    outfit.Clear();
    CPlayerData data;
    data.outfit = &outfit;
    CPedEntity* player = Walker(0, CVec3(0, 0, 1), 0.0f);
    player->playerData = &data;
    CBuildingEntity* wall = Building(BoxModel(CVec3(-5, 0, 0), CVec3(5, 1, 3)), CVec3(0, 0.5f, 0));
    CObjectEntity* wheel = Keep(new CObjectEntity);
    // The flag and the spin about z make this object count as a turning one. It is heard at 40 on
    // an impulse of 0.5, while the wall stays silent even at 1.0.
    wheel->m_physicalFlags |= PHYS_VERTICAL_AXIS_ONLY;
    wheel->turnSpeed = CVec3(0, 0, 0.05f);

    // Noises need more than 1000 ms between them: the wall is heard at 0 and 1001 but not at 500,
    // and the wheel at 5000 and 7001 but not at 6000, exactly 1000 ms later. The silent
    // bare-headed bump does not start the interval, since the next bump at the same time is heard.
    // Against the wall the level grows with the impulse, 30 at 2.0 and 40 at 4.0.
    struct Bump {
        uint32_t at;
        CWorldEntity* what;
        float impulse;
        bool balaclava;
        float level;   // 0: no noise
    } bumps[] = {
        {0, wall, 2.0f, false, 0.0f},   // bare-headed: silent
        {0, wall, 2.0f, true, 30.0f},   {500, wall, 4.0f, true, 0.0f},     {1001, wall, 4.0f, true, 40.0f},
        {5000, wall, 1.0f, true, 0.0f}, {5000, wheel, 0.5f, true, 40.0f},  {6000, wheel, 0.5f, true, 0.0f},
        {7001, wheel, 0.5f, true, 40.0f},
    };
    const uint32_t start = CFrameClock::gameTimeMs;
    for (const Bump& b : bumps) {
        CFrameClock::gameTimeMs = start + b.at;
        outfit.modelKeys[9] = b.balaclava ? NameKeyUpperCase("balaclava") : 0;
        // Without this flush, FindByType could return the noise of an earlier bump and a silent
        // step would seem loud.
        CGlobalEventQueue::Flush();
        Touch(player, b.what, CVec3(0, -1, 0), b.impulse);
        player->mind->ProcessCollisionEvents();
        const CEvent* noise = CGlobalEventQueue::Instance()->FindByType(62);
        EXPECT_EQ(noise ? noise->SoundLevel() : 0.0f, b.level) << b.at << " " << b.impulse;
        if (noise) {
            EXPECT_EQ(noise->SourceEntity(), player);
        }
    }
}

TEST_F(ContactEventsTest, AHeavyObjectHurtsAndALightOneIsAContact)
{
    // Harm and contact exclude each other here: a hit that costs health posts no type 5, and a
    // harmless touch does. An impulse of 1.5 takes 15 from the ped and leaves 85; the player loses
    // 15 * 0.33 = 4.95 and keeps 95.05.
    struct Case {
        const char* what;
        int32_t pedType;
        float impulse;
        uint64_t entityFlags;
        float health;   // after
        bool contact;
    } cases[] = {
        {"a ped hit at 1.5", 4, 1.5f, 0, 85.0f, false},
        {"a ped touched at 1.0", 4, 1.0f, 0, 100.0f, true},
        {"the player hit at 3: damage 15, of which a player takes 0.33", 0, 3.0f, 0, 100.0f - 15.0f * 0.33f, false},
        {"a static object never hurts", 4, 5.0f, ENTITY_FLAG_AT_REST, 100.0f, true},
    };
    for (const Case& c : cases) {
        CPedEntity* ped = Walker(c.pedType, CVec3(0, 0, 1), 0.0f);
        ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
        CObjectEntity* crate = Keep(new CObjectEntity);
        crate->SetAtRest(false);   // objects are made at rest; this one flies
        // Puts the at-rest flag back for the last case, where even an impulse of 5.0 does no harm.
        // The other cases pass 0, which changes nothing.
        crate->m_flags |= c.entityFlags;
        Touch(ped, crate, CVec3(0, -1, 0), c.impulse);
        ped->mind->ProcessCollisionEvents();
        EXPECT_FLOAT_EQ(ped->health, c.health) << c.what;
        EXPECT_EQ(ped->mind->eventQueue.FindByType(5) != nullptr, c.contact) << c.what;
        ped->m_damageEntity = nullptr;
    }
}

// ---- The stuck watch ----

TEST_F(ContactEventsTest, APedHangingOnALedgeIsPushedOntoItAfterHalfASecond)
{
    // A ledge on the -x side, its top at 4.8; the ped hangs beside it, shuffling along +y.
    CBuildingEntity* ledge = Building(BoxModel(CVec3(-5, -5, 0), CVec3(-0.5f, 5, 4.8f)), CVec3(0, 0, 0));
    CPedEntity* ped = Walker(4, CVec3(0, 0, 5), 0.0f);
    ped->m_flags |= ENTITY_FLAG_USES_COLLISION;
    ped->m_touched[0] = ledge;
    ped->m_touchedCount = 1;
    Touch(ped, ledge, CVec3(1, 0, 0), 0.5f);
    CPedStuckWatch& watch = ped->mind->stuckWatch;
    bool posted = false;
    int32_t frame = 0;
    // The cap of 40 ends the loop if the watch never fires; the check on the frame number then
    // fails instead of the test hanging.
    while (!posted && frame < 40) {
        ++frame;
        // The first frame is at y 0 and each later one 0.05 further, so on frame 26 the ped has
        // shuffled 1.25 along the ledge. That slow movement must not stop the watch from counting.
        ped->SetPosition(CVec3(0, 0.05f * static_cast<float>(frame - 1), 5));
        posted = watch.Process(ped, ped->mind->eventQueue);
    }
    EXPECT_EQ(frame, 26) << "past 25 frames at a time step of 1";
    EXPECT_EQ(watch.result, CPedStuckWatch::RESULT_PUSHED_FREE);
    EXPECT_NE(ped->mind->eventQueue.FindByType(93), nullptr);
    // Onto the ledge (1.0 above its top), then a quarter of the push back toward the open side.
    const CVec3 k = CVec3(-1.25f, 0, 1) * (1.0f / std::sqrt(1.25f * 1.25f + 1.0f));
    // The length of (-1.25, 0, 1) is about 1.601, so k.x is about -0.781. Giving a quarter of it
    // back leaves x at about -0.586, still over the ledge, whose edge is at -0.5. The height below
    // comes to 4.8 + 1.0 + 0.25 = 6.05.
    EXPECT_NEAR(ped->GetPosition().x, k.x + 0.25f * -k.x, 1e-3f);
    EXPECT_NEAR(ped->GetPosition().z, 4.8f + 1.0f + 0.25f, 1e-3f);
    EXPECT_GT(ped->moveSpeed.z, 0.0f);
    // Since kPi / 2 faces -x, this heading faces +x, away from the ledge.
    EXPECT_NEAR(ped->heading, -kPi / 2, 1e-3f) << "turned along the push";
    ped->m_touched[0] = nullptr;
    ped->m_touchedCount = 0;

    // A ped standing on the ground is not watched.
    ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
    // Being on the ground both refuses the event and resets the frame count, so a later hang
    // starts counting from zero.
    EXPECT_FALSE(watch.Process(ped, ped->mind->eventQueue));
    EXPECT_EQ(watch.frames, 0);
}

TEST_F(ContactEventsTest, AStillPedOffTheGroundIsStuckUntilItsProbeFrameSettlesIt)
{
    // The floor's top is at 0.8 and the ped starts at 1.5. Settling it puts its origin 1.0 above
    // the floor, which is the 1.8 checked below.
    Building(BoxModel(CVec3(-5, -5, 0), CVec3(5, 5, 0.8f)), CVec3(0, 0, 0));
    CBuildingEntity* wall = Building(BoxModel(CVec3(-5, 1, 0), CVec3(5, 2, 3)), CVec3(0, 0, 0));
    CPedEntity* ped = Walker(4, CVec3(0, 0, 1.5f), 0.0f);
    ped->m_flags |= ENTITY_FLAG_USES_COLLISION;
    // Fixed because the frames on which a ped probes depend on it; another value would move the
    // expected answers.
    ped->m_random = 0;
    Touch(ped, wall, CVec3(0, -1, 0), 0.5f);
    CPedStuckWatch& watch = ped->mind->stuckWatch;
    // The counter is 7 on the first pass and grows by one each time, so the frames 7 and 15 named
    // here are passes of the loop, at counter values 13 and 21.
    CFrameClock::frameCounter = 7;   // this ped probes on frames 7 and 15
    std::vector<bool> answers;
    // The loop ends once the ped is put on the ground. That happens on pass 15, so the expected
    // list has 15 entries, and a ped that never settles would give a sixteenth.
    for (int32_t frame = 1; frame <= 16 && !ped->HasPedFlag(PED_FLAG_ON_GROUND); ++frame) {
        answers.push_back(watch.Process(ped, ped->mind->eventQueue));
        ++CFrameClock::frameCounter;
    }
    // Frames 13 and 14 report it stuck; frame 15 probes, finds the floor and settles it.
    const std::vector<bool> expected = {false, false, false, false, false, false, false,
                                        false, false, false, false, false, true,  true,  false};
    EXPECT_EQ(answers, expected);
    EXPECT_NEAR(ped->GetPosition().z, 1.8f, 1e-4f);
    EXPECT_EQ(watch.frames, 0);
    EXPECT_EQ(watch.result, CPedStuckWatch::RESULT_NONE);
    ped->mind->eventQueue.FlushAll(false);

    // A strong type-66 event waiting keeps the stuck event back and lifts the ped off its feet.
    ped->SetPedFlag(PED_FLAG_ON_GROUND, false);
    // Starts the watch beyond the 13 frames at which it reported the ped stuck above, with the ped
    // still at its reference point, so a single call is enough to reach the verdict.
    watch.frames = 20;
    watch.referencePosition = ped->GetPosition();
    // Keeps this call off the probing beat, which falls on counter values 13 and 21, eight apart.
    // A probe would find the floor and settle the ped again.
    CFrameClock::frameCounter = 8;
    ped->mind->eventQueue.Post(CEventKind66(1.5f), 0);
    EXPECT_FALSE(watch.Process(ped, ped->mind->eventQueue));
    // The watch still records that the ped is stuck; it is just the posting of type 93 that is
    // held back.
    EXPECT_EQ(watch.result, CPedStuckWatch::RESULT_STUCK);
    EXPECT_EQ(ped->mind->eventQueue.FindByType(93), nullptr);
}

// ---- Whether a collision-class event concerns the ped ----

TEST_F(ContactEventsTest, CollisionClassEventsConcernOnlyPedsHeadingIntoTheObstacle)
{
    const CVec3 o(0, 0, 0);
    // Parked at the origin, facing +y: sides 0 front (+y), 1 left (-x), 2 back, 3 right (+x).
    CVehicleEntity* car = Car(CVec3(0, 0, 0));
    // Beside the car on its right, walking toward it (facing -x).
    auto besideCar = [&](const CVec3& target) { return Walker(4, CVec3(3, 0, 1), kPi / 2, &target); };
    // The car covers x from -1 to 1. A straight walk from (3, 0) to the first point stays clear of
    // it, while the way to the second leads through it.
    const CVec3 sameSide(3, 2, 1), farSide(-3, 0, 1);

    // Two peds face to face; the first one's partner task type and the second one's.
    auto pair = [&](int32_t firstTask, int32_t secondTask) {
        // A task type of 0 leaves that ped without a task. The answer is asked of the first ped
        // about the second, so "only one has a partner task" means the asking ped has it.
        CPedEntity* a = Walker(4, CVec3(20, 0, 1), 0.0f);
        CPedEntity* b = Walker(4, CVec3(20, 0.8f, 1), kPi);
        if (firstTask)
            a->mind->taskManager.AssignPrimary(new TypedLeaf(firstTask), 3);
        if (secondTask)
            b->mind->taskManager.AssignPrimary(new TypedLeaf(secondTask), 3);
        return CEventPedContact(0, b, CVec3(0, -1, 0), o, 4, 4, 1.0f).ConcernsPed(a);
    };

    // A building face seen by a ped facing +y, with the building's small-obstacle flag or without.
    auto buildingFace = [&](const CVec3& normal, bool flagged, int16_t moveState) {
        // The near face of the wall is at y 1, straight ahead of the ped. The normal is passed in
        // separately, so the cases can tilt it without changing the building.
        CBuildingEntity* b = Building(BoxModel(CVec3(-5, -1, 0), CVec3(5, 1, 3)), CVec3(40, 2, 0));
        if (flagged)
            b->m_flags |= ENTITY_FLAG_BIT6;
        CPedEntity* ped = Walker(4, CVec3(40, 0, 1), 0.0f);
        return CEventBuildingContact(0, b, normal, o, moveState, 1.0f).ConcernsPed(ped);
    };

    // A fire of strength 1.5 at the point, against a ped walking from (60, 0) to (60, 10).
    auto fireOnRoute = [&](const CVec3& fire, int32_t moveState) {
        // A strength of 1.5 gives a radius of 1.35, as the radius test further down checks. The
        // fire at x 61.4 is 1.4 from the straight route along x 60, just outside it, and is
        // expected to be ignored.
        const CVec3 target(60, 10, 1);
        CPedEntity* ped = Walker(4, CVec3(60, 0, 1), 0.0f, &target);
        return CEventKind46(fire, moveState, 1.5f).ConcernsPed(ped);
    };

    // A ped walking to the target past a car parked at (80, 0).
    auto nearRoute = [&](int32_t pedType, const CVec3& target, int32_t flag) {
        // The car covers x from 79 to 81 and the ped starts at x 83. A target at x 77 puts the car
        // in between, while one at (83, 2) does not.
        CVehicleEntity* other = Car(CVec3(80, 0, 0));
        CPedEntity* ped = Walker(pedType, CVec3(83, 0, 1), kPi / 2, &target);
        return CEventKind56(other, flag).ConcernsPed(ped);
    };

    auto objectAhead = [&](const CVec3& size, bool walkingRoundIt) {
        // The height of the box decides the flat case: at 0.005 it no longer concerns the ped,
        // although it lies just as much in the way.
        CObjectEntity* box = Keep(new CObjectEntity);
        box->SetModelIndexOnly(BoxModel(CVec3(0, 0, 0), size));
        box->SetPosition(CVec3(100, 1, 0));
        CPedEntity* ped = Walker(4, CVec3(100, 0, 1), 0.0f);
        if (walkingRoundIt)
            ped->mind->taskManager.AssignPrimary(new CTaskComplexWalkRoundObject(4, CVec3(100, 5, 1), box), 3);
        return CEventKind44(box, 4).ConcernsPed(ped);
    };

    // The number before each colon is the type of the event under test. The checks are stored as
    // functions so that each ped is created when its case runs. Facing is judged by the dot
    // product of the normal and the ped's forward direction, (0, 1, 0) in most cases: (0.866,
    // -0.5, 0) gives -0.5 and is accepted for a car, while a building normal of (0.9075, -0.42, 0)
    // gives -0.42 and is refused.
    struct Case {
        const char* what;
        std::function<bool()> concerns;
        bool expected;
    } cases[] = {
        {"1: walking into the car (dot -0.5)",
         [&] { return CEventVehicleContact(0, car, CVec3(0.866f, -0.5f, 0), o, 4, 0, 1.0f)
                   .ConcernsPed(Walker(4, CVec3(0, -3, 1), 0.0f)); },
         true},
        {"1: walking away from the car",
         [&] { return CEventVehicleContact(0, car, CVec3(0, 1, 0), o, 4, 0, 1.0f)
                   .ConcernsPed(Walker(4, CVec3(0, 3, 1), 0.0f)); },
         false},
        {"1: walking away, but forced",
         [&] { return CEventVehicleContact(0, car, CVec3(0, 1, 0), o, 4, 1, 1.0f)
                   .ConcernsPed(Walker(4, CVec3(0, 3, 1), 0.0f)); },
         true},
        {"1: on the way to a point on the same side",
         [&] { return CEventVehicleContact(0, car, CVec3(1, 0, 0), o, 4, 0, 1.0f).ConcernsPed(besideCar(sameSide)); },
         false},
        {"1: on the way to a point on the far side",
         [&] { return CEventVehicleContact(0, car, CVec3(1, 0, 0), o, 4, 0, 1.0f).ConcernsPed(besideCar(farSide)); },
         true},
        {"1: already walking round this car",
         [&] {
             // The same place, heading and far-side target as in the case before, which concerned
             // the ped. The walk-round task for this very car is what turns the answer to false.
             CPedEntity* ped = Walker(4, CVec3(3, 0, 1), kPi / 2);
             ped->mind->taskManager.AssignPrimary(new CTaskComplexWalkRoundCar(4, farSide, car, false, 0), 3);
             return CEventVehicleContact(0, car, CVec3(1, 0, 0), o, 4, 0, 1.0f).ConcernsPed(ped);
         },
         false},
        {"2: the same partner task on both", [&] { return pair(1202, 1202); }, false},
        {"2: different partner tasks", [&] { return pair(1202, 1203); }, true},
        {"2: only one has a partner task", [&] { return pair(1202, 0); }, true},
        {"2: standing (move state 1)",
         [&] {
             // The peds stand face to face as in the pair cases; the answer changes because the
             // event carries move state 1 for the asking ped instead of 4.
             CPedEntity* a = Walker(4, CVec3(30, 0, 1), 0.0f);
             CPedEntity* b = Walker(4, CVec3(30, 0.8f, 1), kPi);
             return CEventPedContact(0, b, CVec3(0, -1, 0), o, 1, 4, 1.0f).ConcernsPed(a);
         },
         false},
        {"6: a wall ahead", [&] { return buildingFace(CVec3(0, -1, 0), false, 4); }, true},
        {"6: a floor-like face (z 0.8)", [&] { return buildingFace(CVec3(0, -0.6f, 0.8f), false, 4); }, false},
        {"6: a floor-like face with flag 0x40", [&] { return buildingFace(CVec3(0, -0.6f, 0.8f), true, 4); }, true},
        {"6: a wall ahead while standing", [&] { return buildingFace(CVec3(0, -1, 0), false, 1); }, false},
        {"6: a wall at the side (x -0.42)",
         [&] { return buildingFace(CVec3(0.9075f, -0.42f, 0), false, 4); }, false},
        {"46: a fire on the route", [&] { return fireOnRoute(CVec3(60, 5, 1), 4); }, true},
        {"46: a fire 1.4 beside the route", [&] { return fireOnRoute(CVec3(61.4f, 5, 1), 4); }, false},
        {"46: a fire on the route of a standing ped", [&] { return fireOnRoute(CVec3(60, 5, 1), 1); }, false},
        {"56: a car between the ped and its target", [&] { return nearRoute(4, CVec3(77, 0, 1), 4); }, true},
        {"56: the target on the ped's side", [&] { return nearRoute(4, CVec3(83, 2, 1), 4); }, false},
        {"56: disabled by its flag", [&] { return nearRoute(4, CVec3(77, 0, 1), 1); }, false},
        {"44: an object in the way", [&] { return objectAhead(CVec3(1, 1, 1), false); }, true},
        {"44: a flat object", [&] { return objectAhead(CVec3(1, 1, 0.005f), false); }, false},
        {"44: already walking round it", [&] { return objectAhead(CVec3(1, 1, 1), true); }, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.concerns(), c.expected) << c.what;
}

TEST_F(ContactEventsTest, FireRadiusStuckPriorityAndRanking)
{
    // The radius follows the fire's strength, also on copies.
    for (const auto& [strength, radius] : {std::pair{0.5f, 1.05f}, {1.0f, 1.35f}, {1.5f, 1.35f}, {2.0f, 1.85f}}) {
        // The radius goes up in steps rather than in proportion: strengths 1.0 and 1.5 both give
        // 1.35.
        const CEventKind46 fire(CVec3(0, 0, 0), 4, strength);
        EXPECT_FLOAT_EQ(fire.radius, radius) << strength;
        CEvent* copy = fire.Copy();
        ASSERT_NE(copy, nullptr);
        EXPECT_FLOAT_EQ(static_cast<CEventKind46*>(copy)->radius, radius) << strength;
        // Copy returns a new event that the caller must delete. The ASSERT_NE above leaves the
        // test on null, before the pointer is used.
        delete copy;
    }

    // The forced flag counts only for the event as raised.
    const CEventVehicleContact forced(0, nullptr, CVec3(0, 1, 0), CVec3(0, 0, 0), 4, 1, 1.0f);
    CEvent* queued = forced.Copy();
    ASSERT_NE(queued, nullptr);
    EXPECT_EQ(static_cast<CEventVehicleContact*>(queued)->forced, 0);
    delete queued;

    // Type 93: 75 while other events wait and no type-93 event is being answered, else 63.
    CPedEntity* ped = Walker(4, CVec3(0, 0, 1), 0.0f);
    // This event is never posted itself, so the queue counts below come from the two posted events
    // alone: with one waiting the level stays at 63, with two it rises to 75.
    const CEventKind93 stuck(ped);
    EXPECT_EQ(stuck.PriorityLevel(), 63);
    ped->mind->eventQueue.Post(CEventKind10(0), 0);
    EXPECT_EQ(stuck.PriorityLevel(), 63) << "one event waiting";
    ped->mind->eventQueue.Post(CEventKind10(0), 0);
    EXPECT_EQ(stuck.PriorityLevel(), 75);
    // Both posted events are still waiting, so the drop back to 63 is due to the type-93 copy the
    // responder now holds.
    ped->mind->responder.currentContactEvent = stuck.Copy();
    EXPECT_EQ(stuck.PriorityLevel(), 63) << "already answering one";
    EXPECT_EQ(CEventKind93(nullptr).PriorityLevel(), 63);
    EXPECT_FALSE(stuck.ConcernsPed(ped)) << "the watch found nothing";
    // ConcernsPed depends on the ped's own watch as well as on the event: it is false while the
    // result is none and true once it is stuck. Standing on the ground then overrides a result
    // that still says stuck.
    ped->mind->stuckWatch.result = CPedStuckWatch::RESULT_STUCK;
    EXPECT_TRUE(stuck.ConcernsPed(ped));
    ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
    EXPECT_FALSE(stuck.ConcernsPed(ped)) << "back on its feet";

    // Ranking: contact events against each other and against the rest.
    const CVec3 z(0, 0, 0);
    const CEventPedContact bump(0, nullptr, z, z, 4, 4, 1.0f);
    const CEventBuildingContact wall(0, nullptr, z, z, 4, 1.0f);
    const CEventObjectContact crate(0, nullptr, z, z, 4, 1.0f);
    const CEventHurt hurt(nullptr, 0, 0, 0, 0);   // 65, no collision-class event
    const CEventKind74 escalator;                 // 56
    // Each row asks one direction only, whether a outranks b. The wall against itself shows that
    // an event does not win over its equal.
    struct Rank {
        const char* what;
        const CEvent& a;
        const CEvent& b;
        bool outranks;
    } ranks[] = {
        {"a ped bump over the stuck event (75)", bump, stuck, true},
        {"a ped bump under a hit (65)", bump, hurt, false},
        {"an object contact over a hit", crate, hurt, true},
        {"a wall over another type", wall, crate, true},
        {"a wall not over a wall", wall, wall, false},
        {"the stuck event over the escalator (56)", stuck, escalator, true},
        {"the stuck event over anything ranked 73 or less", stuck, hurt, true},
    };
    for (const Rank& r : ranks)
        EXPECT_EQ(r.a.Outranks(r.b), r.outranks) << r.what;
    EXPECT_TRUE(wall.RestartsOnRepeat());
    EXPECT_TRUE(stuck.RestartsOnRepeat());
    EXPECT_FALSE(bump.RestartsOnRepeat());
}

TEST_F(ContactEventsTest, ObjectAndBuildingContactTests)
{
    CPedEntity* ped = Walker(4, CVec3(0, 0, 1), 0.0f);   // facing +y
    // The horizontal part has length 1 and the z of 0.3 must not affect the angle. Scaling the
    // whole vector to unit length would turn cos 19 = 0.946 into 0.906, about 25 degrees, and the
    // 19 degree check would fail. The pairs of checks place the limits between 19 and 21 degrees
    // for objects and between 29 and 31 for buildings.
    auto normalAt = [](float degrees) {
        const float a = degrees * kPi / 180.0f;
        return CVec3(std::sin(a), -std::cos(a), 0.3f);   // 0 degrees: straight against the ped
    };
    const CVec3 z(0, 0, 0);
    EXPECT_TRUE(CEventObjectContact(0, nullptr, normalAt(19), z, 4, 1.0f).IsFacing(ped));
    EXPECT_FALSE(CEventObjectContact(0, nullptr, normalAt(21), z, 4, 1.0f).IsFacing(ped));
    EXPECT_TRUE(CEventBuildingContact(0, nullptr, normalAt(29), z, 4, 1.0f).IsHeadOn(ped));
    EXPECT_FALSE(CEventBuildingContact(0, nullptr, normalAt(31), z, 4, 1.0f).IsHeadOn(ped));

    // A narrow 5 by 5 footprint counts as small even at a height of 10. With one side of 10 the
    // building must also be low: 1 passes and 3 does not. With both sides at 10 a height of 1 is
    // not enough, but the flag makes even a 10 by 10 by 10 block small.
    struct Small {
        CVec3 size;
        bool flagged;
        bool small;
    } sizes[] = {
        {{5, 5, 10}, false, true},  {{10, 5, 1}, false, true},   {{10, 5, 3}, false, false},
        {{10, 10, 1}, false, false}, {{10, 10, 10}, true, true},
    };
    for (const Small& s : sizes) {
        CBuildingEntity* b = Building(BoxModel(CVec3(0, 0, 0), s.size), CVec3(50, 50, 0));
        if (s.flagged)
            b->m_flags |= ENTITY_FLAG_BIT6;
        EXPECT_EQ(CEventBuildingContact(0, b, z, z, 4, 1.0f).IsSmallObstacle(), s.small)
            << s.size.x << " x " << s.size.y << " x " << s.size.z;
    }
}

} // namespace
