/*
 * Checks how a ped on foot fights another, by hand or with a gun. A fight or shoot task is given a
 * child of a chosen type, distances, flags and times are set around it, and SuperviseChild,
 * MakeNextChild or BuildChild is asked what follows; a single test runs whole frames. Choices that
 * involve chance are repeated over fixed seeds, so the results can be reproduced. Area, load
 * level, clock and weapon records are global, which is why tests write them before use and the
 * fixture or the test puts several of them back.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/GameRandom.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/ai/CoverPoints.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/AimAndFireTask.h"
#include "Code/tasks/AttackOnFootTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/UseGunTask.h"
#include "Code/tasks/CrouchTasks.h"
#include "AttackTestSetup.h"
#include "TaskTestTasks.h"
#include "testkit/SightingsWatch.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;
using Fight = CTaskComplexFightPedOnFoot;
using Shoot = CTaskComplexShootPedOnFoot;

// The bit in m_physicalFlags that makes the fight task treat its target as down.
constexpr uint32_t kTargetDown = 0x100;

class AttackOnFootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        SetUpTestGun(kGunType);
        ped = world.AddPed();
        target = world.AddPed();
        ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        target->SetPosition(CVec3(0.0f, 10.0f, 0.0f));
        // Each test starts from the same random state, whatever ran before it.
        GameRandomSeed(11);
    }
    void TearDown() override
    {
        // Both are globals that the line-of-fire test changes. Left as they were, they would alter
        // the test period or movement tolerance for whatever runs next.
        currentArea = 0;
        CFrameStats::ms_stats.loadLevel = 0;
    }
    // Fills slot 0 and makes it the current one. The tests in which a shoot task builds or picks
    // its next child call this first; the line-of-fire and abort tests do without a gun.
    void ArmPed()
    {
        ped->weapons[0].weaponType = kGunType;
        ped->weapons[0].ammoTotal = 100;
        ped->weapons[0].ammoInClip = 30;
        ped->currentSlot = 0;
    }
    // The ped stands at the origin, so the target's y is the distance between them.
    void PlaceTarget(float distance) { target->SetPosition(CVec3(0.0f, distance, 0.0f)); }
    CTask* Primary() const { return ped->mind->taskManager.GetPrimary(3); }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
    CPedEntity* target = nullptr;
};

TEST_F(AttackOnFootTest, MeleeAttackerStayingInPlaceWaitsAtMostThreeSeconds)
{
    // At 20 units the target is far past the 8-unit chase limit, so without this flag the ped
    // would walk after it and not wait.
    ped->SetPedFlag(PED_FLAG_STAY_IN_PLACE, true);
    PlaceTarget(20.0f);
    // Created before the task is assigned, so it is in place for whatever the task reports.
    testkit::SightingsWatch sightings;
    ped->mind->taskManager.AssignPrimary(new Fight(target), 3);
    const uint32_t start = TaskTestWorld::Time();
    uint32_t ended = 0;
    // The cap of 400 frames keeps a task that never ends from hanging the test. Zero in ended
    // means still running, and the check after the loop relies on that.
    for (int32_t f = 0; f < 400 && !ended; ++f) {
        world.Frame();
        if (!Primary())
            ended = TaskTestWorld::Time();
        else
            ASSERT_EQ(TypeOf(Primary()->GetChild()), 202) << "it waits in place, never walks";
    }
    ASSERT_NE(ended, 0u);
    // The end is noticed at frame boundaries only, hence the 200 ms of slack above the 3000.
    EXPECT_GE(ended - start, 3000u);
    EXPECT_LE(ended - start, 3200u);
    // Read together, the two counts say that there was one sighting in all, and that it was a 19
    // about this ped.
    EXPECT_EQ(sightings.Listed(), 1);
    EXPECT_EQ(sightings.Count(19, ped), 1);
}

TEST_F(AttackOnFootTest, MeleeChildFollowsDistanceAndTargetState)
{
    // A fight is kept at 7 units and broken off at 9, on either side of the limit of 8. A target
    // that is down takes precedence over distance, both at 1 unit and at 15. The hold at 15 units
    // turns into a 1019 and not straight into a chase: distance is weighed once a 1019 is the
    // child, as in the second row.
    struct Case {
        const char* name;
        int32_t childType;
        float distance;
        bool targetDown;
        bool stay;
        int32_t expected;   // -2: the child is kept
    } cases[] = {
        {"a fight goes on within the chase distance", 1019, 7.0f, false, false, -2},
        {"a target beyond 8 units is chased again", 1019, 9.0f, false, false, 907},
        {"staying in place it waits instead", 1019, 9.0f, false, true, 202},
        {"a target that is down is taunted", 1019, 1.0f, true, false, 244},
        {"a walk is taunted too", 907, 15.0f, true, false, 244},
        {"a hold still ends once the target is up", 203, 15.0f, false, false, 1019},
        {"the taunt goes on while it is down", 244, 1.0f, true, false, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fight = std::make_unique<Fight>(target);
        PlaceTarget(c.distance);
        // Changes the one bit and leaves the other physical flags alone. It has to be cleared as
        // well as set, because all rows share the same target.
        target->m_physicalFlags = c.targetDown ? (target->m_physicalFlags | kTargetDown)
                                               : (target->m_physicalFlags & ~kTargetDown);
        ped->SetPedFlag(PED_FLAG_STAY_IN_PLACE, c.stay);
        // The fight judges its child by type id, so a leaf that merely reports the wanted id is
        // enough to place it in any state.
        fight->SetChild(new TestLeaf(-1, true, c.childType));
        CTask* answer = fight->SuperviseChild(ped);
        if (c.expected == -2) {
            EXPECT_EQ(answer, fight->child);
        } else {
            // The answer must be a new task before it may be deleted: the current child belongs to
            // fight.
            ASSERT_NE(answer, fight->child);
            EXPECT_EQ(TypeOf(answer), c.expected);
            delete answer;
        }
    }
    // A dead target ends the fight.
    auto fight = std::make_unique<Fight>(target);
    fight->SetChild(new TestLeaf(-1, true, 1019));
    target->health = 0.0f;
    EXPECT_EQ(fight->SuperviseChild(ped), nullptr);
}

TEST_F(AttackOnFootTest, LineOfFireCacheKeepsABlockedAnswer)
{
    // The plain outdoor rows put the period at 10 s and the tolerance between 2.9 and 3.1 units.
    // An interior shortens the period to 5 s and makes a move of 2.1 too much, while under load
    // 2.9 passes again. The last three rows use 6000 ms, which lies between the two periods, so
    // cached tells which one applied: the short one for a player target inside an area or facing a
    // mission ped, the long one for a mission ped against another ped.
    struct Case {
        const char* name;
        uint8_t pedArea;
        bool targetPlayer;
        int32_t area;
        bool missionPed;
        int32_t loadLevel;
        uint32_t blockedAgo;   // ms
        float pedMoved;
        float targetMoved;
        bool cached;           // the blocked answer is reused, no line test
    } cases[] = {
        {"outdoors: 10 s period", 0, false, 0, false, 0, 9999, 0.0f, 0.0f, true},
        {"outdoors: retested after 10 s", 0, false, 0, false, 0, 10001, 0.0f, 0.0f, false},
        {"outdoors: small moves are tolerated", 0, false, 0, false, 0, 5000, 2.9f, 2.9f, true},
        {"outdoors: the ped moved", 0, false, 0, false, 0, 5000, 3.1f, 0.0f, false},
        {"outdoors: the target moved", 0, false, 0, false, 0, 5000, 0.0f, 3.1f, false},
        {"in an interior area: 5 s period", 3, false, 0, false, 0, 5001, 0.0f, 0.0f, false},
        {"in an interior area: within 5 s", 3, false, 0, false, 0, 4999, 0.0f, 0.0f, true},
        {"in an interior area: smaller tolerance", 3, false, 0, false, 0, 1000, 2.1f, 0.0f, false},
        {"in an interior area under load: larger tolerance", 3, false, 0, false, 2, 1000, 2.9f, 0.0f, true},
        {"a player target inside an area code", 0, true, 5, false, 0, 6000, 0.0f, 0.0f, false},
        {"a mission ped against a player", 0, true, 0, true, 0, 6000, 0.0f, 0.0f, false},
        {"a mission ped against another ped", 0, false, 0, true, 0, 6000, 0.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ped->m_area = c.pedArea;
        target->pedType = c.targetPlayer ? 0 : 4;
        currentArea = c.area;
        ped->creatorKind = c.missionPed ? PED_CREATOR_MISSION : PED_CREATOR_RANDOM;
        CFrameStats::ms_stats.loadLevel = c.loadLevel;
        Shoot shoot(nullptr, 0, 0, 0, 0, 0);
        shoot.target = target;   // not tracked: the task is dropped before the target
        const uint32_t now = TaskTestWorld::Time();
        shoot.lastBlockedTime = now - c.blockedAgo;
        // The remembered places are shifted and the peds left where they are, which gives the same
        // difference. The ped's shift runs along x and the target's along z, so the 3.1 row also
        // shows that a change in height counts as movement.
        shoot.pedPositionAtBlock = ped->GetPosition() - CVec3(c.pedMoved, 0.0f, 0.0f);
        shoot.targetPositionAtBlock = target->GetPosition() - CVec3(0.0f, 0.0f, c.targetMoved);
        // The world holds nothing that blocks: a test that runs finds the line clear.
        EXPECT_EQ(shoot.HasLineOfFire(ped), !c.cached);
        if (!c.cached) {
            // A clear result replaces the blocked one: its time is noted and the blocked time
            // falls back to 0, so the old answer cannot be reused.
            EXPECT_EQ(shoot.lastClearTime, now);
            EXPECT_EQ(shoot.lastBlockedTime, 0u);
        }
        // Put back to null so that the destructor finds no target, just as the constructor left
        // it.
        shoot.target = nullptr;
    }
    // A clear answer holds for its period without a test.
    Shoot shoot(target, 0, 0, 0, 0, 0);
    // The last row left both peds outdoors, where the period is 10 s, so an answer 9000 ms old
    // still holds.
    shoot.lastClearTime = TaskTestWorld::Time() - 9000;
    EXPECT_TRUE(shoot.HasLineOfFire(ped));
    // A test run now would also find the line clear, so the true answer proves nothing by itself.
    // The unchanged time is what shows that no test was made.
    EXPECT_EQ(shoot.lastClearTime, TaskTestWorld::Time() - 9000);
}

TEST_F(AttackOnFootTest, GunmanAfterShootingKeepsItsDistance)
{
    ArmPed();
    // The ped advances past the smaller of 23 units and 0.8 x the gun's range, and stops at the
    // smaller of 20 and 0.6 x. For a range of 35 these are 28 and 21, so the fixed 23 and 20
    // apply, and 24 units leads to a seek to 20. For a range of 20 they are 16 and 12, so 17 units
    // is already too far and the seek goes to 12.
    struct Case {
        const char* name;
        float distance;
        float targetRange;
        bool noAdvance;
        bool stay;
        bool aimBlocked;
        int32_t expected;
        float seekRadius;
    } cases[] = {
        {"within 3 units it keeps shooting", 2.5f, 35.0f, false, false, false, 1020, 0.0f},
        {"beyond 23 units it seeks to 20", 24.0f, 35.0f, false, false, false, 907, 20.0f},
        {"beyond 0.8 x a short range it seeks to 0.6 x", 17.0f, 20.0f, false, false, false, 907, 12.0f},
        {"not allowed to advance it waits", 24.0f, 35.0f, true, false, false, 202, 0.0f},
        {"staying in place it waits", 24.0f, 35.0f, false, true, false, 202, 0.0f},
        {"a blocked aim approaches to 2 units", 15.0f, 35.0f, false, false, true, 907, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The range belongs to the weapon record and not to the ped, so each row must write its
        // own or it would inherit the previous row's.
        CWeaponData::ms_records[kGunType].targetRange = c.targetRange;
        PlaceTarget(c.distance);
        ped->SetPedFlag(22, c.noAdvance);
        ped->SetPedFlag(PED_FLAG_STAY_IN_PLACE, c.stay);
        auto shoot = std::make_unique<Shoot>(target, 0, 0, 0, 0, 0);
        auto* aim = new CTaskSimpleAimAndFire(target, nullptr, nullptr, 3, 5, -1);
        // MakeNextChild reads this from the child that has just finished. At 15 units the distance
        // alone would not call for an advance, so the seek to 2 units in the last row comes from
        // the blocked aim.
        aim->aimBlocked = c.aimBlocked;
        shoot->SetChild(aim);
        std::unique_ptr<CTask> next(shoot->MakeNextChild(ped));
        // Must hold before the cast below, which is valid for a 907 only.
        ASSERT_EQ(TypeOf(next.get()), c.expected);
        if (c.expected == 907) {
            EXPECT_FLOAT_EQ(static_cast<CTaskComplexSeekEntity*>(next.get())->arrivalRadius, c.seekRadius);
        }
    }
}

TEST_F(AttackOnFootTest, ShootingChildIsToldToFinishFourToEightSecondsIn)
{
    ArmPed();
    // The moment to stop is drawn at random, so eight seeds are tried against the same bounds.
    for (int32_t round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        GameRandomSeed(100 + round);
        PlaceTarget(10.0f);
        auto shoot = std::make_unique<Shoot>(target, 0, 0, 0, 0, 0);
        const uint32_t start = TaskTestWorld::Time();
        // Building the 1020 child also draws stopAimingTime, which is why start is read first.
        shoot->SetChild(shoot->BuildChild(1020, ped));
        auto* aim = static_cast<CTaskSimpleAimAndFire*>(shoot->child);
        ASSERT_EQ(TypeOf(aim), 1020);
        EXPECT_GE(shoot->stopAimingTime, start + 4000);
        EXPECT_LT(shoot->stopAimingTime, start + 8000);
        // The child-time rule (half the range after 2.5 s) does not apply at 10 of 35 units.
        TaskTestWorld::SetTime(shoot->stopAimingTime);
        // The clock stands exactly at stopAimingTime and the pattern does not change yet: the time
        // has to be past, not merely reached.
        shoot->SuperviseChild(ped);
        EXPECT_EQ(aim->firePattern, AIMFIRE_REPEATED_BURSTS);
        // A close target keeps it shooting past the time.
        PlaceTarget(3.5f);
        TaskTestWorld::SetTime(shoot->stopAimingTime + 1);
        shoot->SuperviseChild(ped);
        EXPECT_EQ(aim->firePattern, AIMFIRE_REPEATED_BURSTS);
        PlaceTarget(10.0f);
        // Any nonzero value would do; it is there so that the reset to 0, which comes with the
        // order to finish, can be seen.
        aim->nextBurstTime = 1234;
        shoot->SuperviseChild(ped);
        EXPECT_EQ(aim->firePattern, AIMFIRE_FINISH);
        EXPECT_EQ(aim->nextBurstTime, 0u);
        // The clock is global, so it is wound back and the next round starts from the same time.
        TaskTestWorld::SetTime(start);
    }
}

TEST_F(AttackOnFootTest, ACrouchedGunmanStrafingForwardShufflesUpToFullSpeed)
{
    ArmPed();
    PlaceTarget(10.0f);
    // The task manager takes ownership; the plain pointer is kept to read what the shoot task
    // feeds into the crouch.
    auto* crouch = new CTaskSimpleCrouch(CTaskSimpleCrouch::MODE_NEEDS_INPUT, 0, -1);
    ped->mind->taskManager.AssignSecondary(crouch, CPedTaskManager::kSlotCrouch);
    ped->mind->taskManager.AssignSecondary(new CTaskSimpleUseGun(target, USEGUN_AIM, 5, false, 0.0f, 0.0f, 0.0f),
                                           CPedTaskManager::kSlotAttack);
    auto shoot = std::make_unique<Shoot>(target, 0, 0, 0, 0, 0);
    shoot->SetChild(shoot->BuildChild(1020, ped));
    ASSERT_EQ(TypeOf(shoot->child), 1020);
    // Direction and end time are set by hand, so no random choice is involved. The loop below
    // calls SuperviseChild without advancing the clock, so the 5000 ms cannot run out during the
    // 30 calls.
    shoot->strafeDirection = Shoot::STRAFE_FORWARD;
    shoot->strafeUntil = TaskTestWorld::Time() + 5000;
    for (int32_t frame = 0; frame < 30; ++frame)
        shoot->SuperviseChild(ped);
    EXPECT_TRUE(crouch->inputFed) << "the crouch is kept going";
    // Forward is negative on this axis and full speed is close to -1. One call is not meant to get
    // there, hence the repeated calls.
    EXPECT_LE(crouch->forwardInput, -0.99f) << "the forward input ramps up over the frames";
    // Frees the crouch and gun tasks, after which the crouch pointer must not be used. The shoot
    // task was never assigned to the manager and is freed by its own unique_ptr.
    ped->mind->taskManager.DeleteAll();
}

TEST_F(AttackOnFootTest, GunmanRefusesPoliteAbortsAndWarningsAboutItsTarget)
{
    Shoot shoot(target, 0, 0, 0, 0, 0);
    shoot.SetChild(new TestLeaf(-1, true, 1020));
    // One task serves all four calls, so the two refusals that matter come before the first abort
    // that is accepted.
    EXPECT_FALSE(shoot.RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
    const CEventKind31 aboutTarget(target);
    // About the ped itself, since any entity other than the target will do to show that the
    // refusal depends on whom the event concerns.
    const CEventKind31 aboutOther(ped);
    EXPECT_FALSE(shoot.RequestAbort(ped, ABORT_URGENCY_URGENT, &aboutTarget));
    EXPECT_TRUE(shoot.RequestAbort(ped, ABORT_URGENCY_URGENT, &aboutOther));
    // The same event was refused two calls earlier at the lower urgency, so immediate urgency
    // overrides the loyalty to the target.
    EXPECT_TRUE(shoot.RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, &aboutTarget));
}

// Beside an upright object or a parked car the ped steps out to shoot; at a cover-point effect it crouches behind.
TEST_F(AttackOnFootTest, AHeldCoverPlaceIsSteppedOutOfOrCrouchedBehindByItsKind)
{
    ArmPed();
    // A target with a gun, 8 units off along +y; the ped stands at the cover spot facing it.
    target->weapons[0].weaponType = kGunType;
    target->currentSlot = 0;
    PlaceTarget(8.0f);
    // A 1 x 1 crate 0.9 units ahead: its cover spot (half its width plus 0.4 short of it) is where the ped stands.
    CObjectEntity crate;
    crate.SetModel(world.BoxModel(CVec3(-0.5f, -0.5f, 0.0f), CVec3(0.5f, 0.5f, 1.0f)));
    crate.EnsureMatrix();
    crate.SetPosition(ped->GetPosition() + CVec3(0.0f, 0.9f, 0.0f));
    for (const uint8_t kind : {CCoverPlace::KIND_EFFECT, CCoverPlace::KIND_OBJECT}) {
        SCOPED_TRACE(kind);
        CCoverPlace place;
        place.kind = kind;
        place.heading = kind == CCoverPlace::KIND_EFFECT ? 0 : 255;
        place.entity = kind == CCoverPlace::KIND_EFFECT ? static_cast<CWorldEntity*>(world.AddGround(-1.0f)) : &crate;
        place.position = ped->GetPosition();
        int32_t aims = 0;
        int32_t crouches = 0;
        // What follows a burst is partly chance, so 40 seeds are tried and the outcomes counted.
        for (uint32_t seed = 0; seed < 40; ++seed) {
            GameRandomSeed(seed * 7 + 3);
            // Ped and place refer to each other, and the release at the end of each pass undoes
            // the hold, so both sides are joined again for every seed.
            ped->coverPoint = &place;
            place.user1 = ped;
            Shoot shoot(target, 0, 0, 0, 1, 0);
            shoot.SetChild(new CTaskSimpleAimAndFire(target, nullptr, nullptr, 3, 5, -1));
            std::unique_ptr<CTask> next(shoot.MakeNextChild(ped));
            // A 1020 alone could be ordinary shooting. It counts as stepping out only if the place
            // is still held and strafeFlip is set.
            if (ped->coverPoint && TypeOf(next.get()) == 1020 && shoot.strafeFlip) {
                ++aims;
                EXPECT_EQ(shoot.strafeDirection, Shoot::STRAFE_LEFT) << "kind 1 steps out to the left";
            }
            if (ped->coverPoint && TypeOf(next.get()) == 415)
                ++crouches;
            ped->ReleaseCoverPoint();
            // Whatever the choice left in secondary slot 1 is removed, so the next seed starts
            // from the same state.
            if (ped->mind->taskManager.GetSecondary(1))
                ped->mind->taskManager.AssignSecondary(nullptr, 1);
        }
        if (kind == CCoverPlace::KIND_EFFECT) {
            // Each kind needs both checks: the count above zero shows that the cover was used at
            // all, which gives the zero for the other behaviour its meaning.
            EXPECT_EQ(aims, 0);
            EXPECT_GT(crouches, 0);
        } else {
            EXPECT_GT(aims, 0);
            EXPECT_EQ(crouches, 0);
        }
    }
}

// The crouch at even odds follows every choice after shooting, also the early ones (here: a close target).
TEST_F(AttackOnFootTest, TheCrouchAfterShootingFollowsEveryChoice)
{
    ArmPed();
    PlaceTarget(2.5f);
    int32_t crouched = 0;
    for (uint32_t seed = 0; seed < 20; ++seed) {
        GameRandomSeed(seed * 5 + 1);
        // Removes the crouch of the previous seed. If it stayed, one crouch would be counted again
        // in every later pass.
        ped->mind->taskManager.AssignSecondary(nullptr, CPedTaskManager::kSlotCrouch);
        Shoot shoot(target, 0, 0, 0, 1, 0);
        shoot.SetChild(new CTaskSimpleAimAndFire(target, nullptr, nullptr, 3, 5, -1));
        std::unique_ptr<CTask> next(shoot.MakeNextChild(ped));
        // At 2.5 units the choice is settled early, by the rule that the ped keeps shooting within
        // 3 units. The crouch is added beside that 1020, in its own secondary slot, and does not
        // replace it.
        ASSERT_EQ(TypeOf(next.get()), 1020);
        crouched += ped->mind->taskManager.GetSecondary(CPedTaskManager::kSlotCrouch) != nullptr;
    }
    // The bounds rule out never and always without fixing an exact share, so the test does not
    // depend on how the 20 seeds happen to split.
    EXPECT_GT(crouched, 0);
    EXPECT_LT(crouched, 20);
    ped->mind->taskManager.AssignSecondary(nullptr, CPedTaskManager::kSlotCrouch);
}

} // namespace
