#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/Core/PlayerRecord.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/tasks/FightTasks.h"
#include "Code/tasks/MeleeData.h"
#include "Code/tasks/UseGunTask.h"
#include "testkit/TaskTestWorld.h"
#include "TaskTestNames.h"

namespace {

using testkit::TaskTestWorld;
using Gun = CTaskSimpleUseGun;

constexpr int32_t kOtherGunType = 34;
constexpr int32_t kGunGroup = 13;      // "colt45"
constexpr float kLoopStart = 0.2f;
constexpr float kFireTime = 0.3f;
constexpr float kLoopEnd = 0.6f;

// An instant-hit gun of the pistol's group, fired on its clip's times.
void SetUpGun(CWeaponData& w)
{
    w.fireType = WEAPON_FIRE_INSTANT_HIT;
    w.flags = 0;
    w.animGroup = kGunGroup;
    w.animLoopStart = w.anim2LoopStart = kLoopStart;
    w.animFireTime = w.anim2FireTime = kFireTime;
    w.animLoopEnd = w.anim2LoopEnd = kLoopEnd;
    w.animBreakoutTime = 0.5f;
}

// The weapon in the ped's slot 0, ready, with rounds to spare, and that slot in hand.
void ArmSlot0(CPedEntity* ped, int32_t type)
{
    ped->weapons[0].weaponType = static_cast<uint32_t>(type);
    ped->weapons[0].state = CWeaponInstance::STATE_READY;
    ped->weapons[0].ammoTotal = 1000;
    ped->weapons[0].ammoInClip = 500;
    ped->currentSlot = 0;
}

class UseGunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        for (int32_t type : {kGunType, kOtherGunType}) {
            CWeaponData& w = CWeaponData::ms_records[type];
            SetUpGun(w);
            w.speedFactor = 1.0f;
        }
        CMeleeCombo::ResetAll();
        CMeleeCombo& strike = CMeleeCombo::ms_combos[12];
        strike.animGroup = 33;
        strike.moveStart[0] = 0.2f;
        strike.moveRadius[0] = 0.4f;
        strike.hitLevel[0] = 0;
        CGlobalEventQueue::Flush();
        ped = world.AddPed();
        Arm(kGunType);
    }
    void TearDown() override
    {
        CGlobalEventQueue::Flush();
        ped->playerData = nullptr;
    }

    CWeaponData& Weapon() { return CWeaponData::ms_records[kGunType]; }
    void Arm(int32_t type) { ArmSlot0(ped, type); }
    Gun* Give(int32_t command, uint16_t burst = 1, CVec3 point = CVec3(0.0f, 0.0f, 0.0f))
    {
        auto* gun = new Gun(nullptr, command, burst, false, point.x, point.y, point.z);
        ped->mind->taskManager.AssignSecondary(gun, 0);
        return gun;
    }
    Gun* Current() { return static_cast<Gun*>(ped->mind->UseGunTask()); }

    struct Shot {
        int32_t hands;   // fire event bits
        float time;      // the fire anim's time when fired
    };
    // One game frame: the command (negative: none), the task pass, the anims, then the shots in AlignPed.
    void Frame(int32_t command)
    {
        if (Gun* gun = Current(); gun && command >= 0)
            gun->SetCommand(ped, commandTarget, command);
        world.Frame();
        Gun* gun = Current();
        if (gun && gun->fireEvents)
            shots.push_back({gun->fireEvents, gun->anim ? gun->anim->currentTime - gun->anim->timeStep : -1.0f});
        ped->mind->AfterAnimation();
        if (gun && gun->anim)
            maxTime = std::max(maxTime, gun->anim->currentTime);
    }

    TaskTestWorld world{{{224, 1.0f}, {225, 1.0f}, {226, 0.5f}, {227, 0.5f}, {214, 0.6f}}, {kGunGroup, 33}};
    CPedEntity* ped = nullptr;
    CWorldEntity* commandTarget = nullptr;   // the owner's target
    std::vector<Shot> shots;
    float maxTime = 0.0f;
};

// The move vector ramps by 0.07 a frame while the input lasts, so that it passes the 0.1 the move anims need; a
// frame without input starts the ramp over.
TEST_F(UseGunTest, TheMoveVectorRampsWhileMovingAndRestartsWithoutInput)
{
    TaskTestWorld::SetTimeStep(1.0f);
    Give(USEGUN_AIM);
    Frame(-1);
    for (int32_t f = 1; f <= 5; ++f) {
        Current()->SetMoveVector(1.0f, -1.0f);
        Frame(USEGUN_AIM);   // commanded each frame, as its owner does
        ASSERT_NE(Current(), nullptr);
        EXPECT_NEAR(Current()->moveX, 0.07f * static_cast<float>(f), 1e-5f) << "frame " << f;
        EXPECT_NEAR(Current()->moveY, -0.07f * static_cast<float>(f), 1e-5f) << "frame " << f;
    }
    Frame(USEGUN_AIM);
    EXPECT_EQ(Current()->moveX, 0.0f);
    EXPECT_EQ(Current()->moveY, 0.0f);
}

TEST_F(UseGunTest, ATaskNeverCommandedAgainEndsOnTheTwoHundredFiftySixthFrameWithout)
{
    Give(USEGUN_AIM);
    Frame(-1);   // the creation counts as commanded
    for (int32_t f = 1; f <= 255; ++f)
        Frame(-1);
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->keepAlive, 0);
    Frame(-1);
    EXPECT_EQ(Current(), nullptr);

    // Each command restores the count.
    Gun* gun = Give(USEGUN_AIM);
    Frame(-1);
    for (int32_t f = 0; f < 100; ++f)
        Frame(-1);
    Frame(USEGUN_AIM);
    EXPECT_EQ(gun->keepAlive, 255);
}

TEST_F(UseGunTest, FireEveryFrameShootsOncePerLoopAtTheFireTime)
{
    Give(USEGUN_FIRE);
    for (int32_t f = 0; f < 150; ++f)   // three seconds
        Frame(USEGUN_FIRE);
    // 0.4 s loops after the first pass from 0 to the loop end: one shot each, right hand only.
    ASSERT_GE(shots.size(), 7u);
    EXPECT_LE(shots.size(), 8u);
    for (const Shot& s : shots) {
        EXPECT_EQ(s.hands, 1);
        EXPECT_GT(s.time, kFireTime + 0.01f);
        EXPECT_LE(s.time, kFireTime + 0.01f + 0.021f);
    }
    EXPECT_EQ(1000 - ped->weapons[0].ammoTotal, static_cast<int32_t>(shots.size())) << "a round a shot";
    EXPECT_LT(maxTime, kLoopEnd + 0.021f);   // the anim jumps back at the loop end
    EXPECT_EQ(Current()->state, USEGUN_FIRE);
}

TEST_F(UseGunTest, ABurstFiresItsLengthThenFallsBackToAimOrNone)
{
    struct Case {
        const char* what;
        int32_t after;   // the owner's command after the burst request
    };
    const Case cases[] = {{"aim held", USEGUN_AIM}, {"nothing asked", USEGUN_NONE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shots.clear();
        Give(USEGUN_BURST, 3);
        for (int32_t f = 0; f < 150 && Current(); ++f)
            Frame(c.after);
        EXPECT_EQ(shots.size(), 3u);
        if (c.after == USEGUN_AIM) {
            ASSERT_NE(Current(), nullptr);
            EXPECT_EQ(Current()->state, USEGUN_AIM);
            ASSERT_NE(Current()->anim, nullptr);
            EXPECT_FLOAT_EQ(Current()->anim->currentTime, kLoopStart);
            EXPECT_EQ(Current()->anim->flags & ANIM_ASSOC_PLAYING, 0);
        } else {
            EXPECT_EQ(Current(), nullptr);
        }
    }
}

TEST_F(UseGunTest, TwoGunsFireTheLeftHandHalfALoopLaterAndReloadTwice)
{
    Weapon().flags = 0x800;
    Give(USEGUN_FIRE);
    for (int32_t f = 0; f < 60; ++f)
        Frame(USEGUN_FIRE);
    ASSERT_GE(shots.size(), 4u);
    EXPECT_EQ(shots[0].hands, 1);
    EXPECT_EQ(shots[1].hands, 2);
    EXPECT_NEAR(shots[1].time - shots[0].time, (kLoopEnd - kLoopStart) * 0.5f, 0.021f);

    // A reload plays the reload anim twice, then the owner's aim takes over.
    int32_t reloads = 0;
    float lastReloadTime = 1e9f;
    Frame(USEGUN_RELOAD);
    for (int32_t f = 0; f < 150; ++f) {
        const CAnimBlendAssociation* a = Current()->anim;
        if (a && a->animId == Gun::kAnimReload) {
            reloads += a->currentTime < lastReloadTime ? 1 : 0;
            lastReloadTime = a->currentTime;
        }
        Frame(USEGUN_AIM);
    }
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(Current()->state, USEGUN_AIM);

    // The second gun stays quiet while its aim is blocked.
    shots.clear();
    ped->SetPedFlag(PED_FLAG2_AIM_CONTACT_FIRST + 1, true);
    for (int32_t f = 0; f < 60; ++f)
        Frame(USEGUN_FIRE);
    ASSERT_FALSE(shots.empty());
    for (const Shot& s : shots)
        EXPECT_EQ(s.hands, 1);
}

TEST_F(UseGunTest, AChangedWeaponEndsTheTaskWithoutAShotFromTheOldRecord)
{
    Gun* gun = Give(USEGUN_FIRE);
    Frame(USEGUN_FIRE);
    ASSERT_EQ(gun->weaponData, &Weapon());

    // A pending shot is not fired once the weapon changed.
    gun->fireEvents = 1;
    Arm(kOtherGunType);
    const int32_t rounds = ped->weapons[0].ammoTotal;
    EXPECT_FALSE(gun->AlignPed(ped));
    EXPECT_EQ(ped->weapons[0].ammoTotal, rounds);

    Frame(USEGUN_FIRE);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(ped->weapons[0].ammoTotal, rounds);
}

TEST_F(UseGunTest, AWeaponTheTaskCannotUseEndsItOnTheFirstFrame)
{
    struct Case {
        const char* what;
        int32_t fireType;
        uint32_t flags;
    };
    const Case cases[] = {{"no firearm", WEAPON_FIRE_MELEE, 0}, {"flag 0x100", WEAPON_FIRE_INSTANT_HIT, 0x100}};
    for (const Case& c : cases) {
        Weapon().fireType = c.fireType;
        Weapon().flags = c.flags;
        Give(USEGUN_FIRE);
        Frame(USEGUN_FIRE);
        EXPECT_EQ(Current(), nullptr) << c.what;
    }
}

TEST_F(UseGunTest, APoliteAbortStopsThroughCommandSix)
{
    Gun* gun = Give(USEGUN_AIM);
    for (int32_t f = 0; f < 20; ++f)
        Frame(USEGUN_AIM);
    ASSERT_EQ(gun->state, USEGUN_AIM);
    EXPECT_FALSE(gun->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
    EXPECT_EQ(gun->requestedCommand, USEGUN_STOP);
    EXPECT_FALSE(gun->finished);
    int32_t frames = 0;
    while (Current() && frames < 100) {
        Frame(USEGUN_NONE);
        ++frames;
    }
    EXPECT_EQ(Current(), nullptr);
    EXPECT_GT(frames, 1);

    // An urgent abort stops at once.
    gun = Give(USEGUN_AIM);
    Frame(USEGUN_AIM);
    EXPECT_TRUE(gun->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr));
    EXPECT_TRUE(gun->finished);
    EXPECT_EQ(gun->anim, nullptr);
}

TEST_F(UseGunTest, BlockedAimDropsTheAim)
{
    struct Case {
        const char* what;
        bool crouching;
        int32_t contactBit;   // 16 standing piece, 18 crouching piece
        uint32_t weaponFlags;
        bool blocked;
    };
    const Case cases[] = {
        {"standing, piece 6 in contact", false, 16, 0, true},
        {"standing, arms-aiming weapon", false, 16, 0x2, false},
        {"crouching, piece 8 in contact", true, 18, 0, true},
        {"crouching, arms-aiming weapon", true, 18, 0x2, true},
        {"crouching, standing piece only", true, 16, 0, false},
        {"standing, crouching piece only", false, 18, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Weapon().flags = c.weaponFlags;
        ped->SetPedFlag(PED_FLAG_CROUCHING, c.crouching);
        for (int32_t bit = 16; bit <= 18; ++bit)
            ped->SetPedFlag(64 + bit, false);
        Gun* gun = Give(USEGUN_BURST, 5);
        for (int32_t f = 0; f < 12; ++f)
            Frame(USEGUN_BURST);
        ASSERT_EQ(gun->state, USEGUN_BURST);
        ASSERT_NE(gun->anim, nullptr);
        ped->bodyPose.state |= 0x10;
        ped->SetPedFlag(64 + c.contactBit, true);
        Frame(USEGUN_AIM);
        EXPECT_EQ(gun->aimBlocked, c.blocked);
        if (c.blocked) {
            EXPECT_EQ(gun->state, USEGUN_AIM);
            ASSERT_NE(gun->anim, nullptr);
            EXPECT_EQ(gun->anim->flags & ANIM_ASSOC_PLAYING, 0);
            EXPECT_EQ(gun->anim->blendDelta, -4.0f);
            EXPECT_EQ(ped->bodyPose.state & 0x10, 0u);
        }
        ped->mind->taskManager.DeleteAll();
    }
    ped->SetPedFlag(PED_FLAG_CROUCHING, false);
}

TEST_F(UseGunTest, TheAimArcStopsTheArmsBehindThePed)
{
    // A point at an angle to the ped's right (negative: left), 5 units away; the ped faces +y.
    auto pointAt = [](float degreesRight) {
        const float a = degreesRight * 3.14159265f / 180.0f;
        return CVec3(5.0f * std::sin(a), 5.0f * std::cos(a), 0.0f);
    };
    struct Case {
        float degreesRight;
        bool lying;
        bool outOfArc;
    };
    const Case cases[] = {
        {110.0f, false, false}, {120.0f, false, true},  {-125.0f, false, false}, {-135.0f, false, true},
        {0.0f, false, false},   {70.0f, true, false},   {80.0f, true, true},     {-85.0f, true, false},
        {-95.0f, true, true},
    };
    Weapon().flags = 0x2;   // arms aiming, the arc applies
    ped->heading = 0.0f;
    ped->GetFullMatrix().SetHeadingRotation(0.0f);
    ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
    CPedEntity* target = world.AddPed();
    for (const Case& c : cases) {
        Gun* gun;
        if (c.lying) {
            target->SetPosition(pointAt(c.degreesRight));
            target->SetPedFlag(PED_FLAG2_LYING, true);
            gun = new Gun(target, USEGUN_AIM, 1, false, 0.0f, 0.0f, 0.0f);
        } else {
            const CVec3 p = pointAt(c.degreesRight);
            gun = new Gun(nullptr, USEGUN_AIM, 1, false, p.x, p.y, p.z);
        }
        ped->mind->taskManager.AssignSecondary(gun, 0);
        commandTarget = c.lying ? target : nullptr;
        for (int32_t f = 0; f < 10; ++f)
            Frame(USEGUN_AIM);
        ASSERT_NE(ped->bodyPose.state & 0x4, 0u);
        EXPECT_EQ(gun->outOfArc, c.outOfArc) << c.degreesRight << (c.lying ? " lying" : "");
        EXPECT_EQ(gun->armsPointing, !c.outOfArc);
        EXPECT_NE(gun->anim, nullptr);   // the anim goes on either way
        ped->mind->taskManager.DeleteAll();
    }

    commandTarget = nullptr;
    // A point (0, 0, z) is no point: nothing to be out of arc with.
    Gun* gun = Give(USEGUN_AIM, 1, CVec3(0.0f, 0.0f, 5.0f));
    EXPECT_FALSE(gun->HasTargetPoint());
    for (int32_t f = 0; f < 10; ++f)
        Frame(USEGUN_AIM);
    EXPECT_FALSE(gun->outOfArc);
}

TEST_F(UseGunTest, TheGunStrikeRunsTheMeleeHitTestAtItsStartTime)
{
    CPlayerData data;
    ped->pedType = 0;
    ped->playerData = &data;
    ped->heading = 0.0f;
    ped->GetFullMatrix().SetHeadingRotation(0.0f);
    ped->SetPosition(CVec3(1.0f, 1.0f, 0.0f));
    ped->lastMeleeHitPoint = CVec3(0.0f, 0.0f, 0.0f);
    Gun* gun = Give(USEGUN_STRIKE);
    Frame(USEGUN_STRIKE);
    ASSERT_EQ(gun->state, USEGUN_STRIKE);
    ASSERT_NE(gun->anim, nullptr);
    EXPECT_EQ(gun->anim->animId, 214);
    for (int32_t f = 0; f < 8; ++f)
        Frame(USEGUN_NONE);
    EXPECT_EQ(ped->lastMeleeHitPoint, CVec3(0.0f, 0.0f, 0.0f));
    for (int32_t f = 0; f < 6; ++f)
        Frame(USEGUN_NONE);
    // Level 0's offset (0, 0.75, 0) ahead of the ped; the player missed, so a noise went out.
    EXPECT_NEAR(ped->lastMeleeHitPoint.x, 1.0f, 1e-4f);
    EXPECT_NEAR(ped->lastMeleeHitPoint.y, 1.75f, 1e-4f);
    EXPECT_NE(CGlobalEventQueue::Instance()->FindByType(62), nullptr);
    ped->pedType = 4;
}

} // namespace

namespace {

// The data without the gun group's clips: a fire, reload or strike that has no clip is over at once, fires nothing,
// and the task stops as soon as its owner lets go, as it does with the clips once they have played.
TEST(UseGunWithoutClipsTest, ACommandWithoutItsClipIsOverAtOnceAndTheTaskStopsWhenLetGo)
{
    TaskTestWorld world({{224, -1.0f}, {225, -1.0f}, {226, -1.0f}, {227, -1.0f}, {214, -1.0f}}, {kGunGroup, 33});
    ASSERT_TRUE(world.Ok());
    SetUpGun(CWeaponData::ms_records[kGunType]);
    CMeleeCombo::ResetAll();
    CMeleeCombo::ms_combos[12].animGroup = 33;
    CPedEntity* ped = world.AddPed();
    ArmSlot0(ped, kGunType);
    for (const int32_t command : {USEGUN_FIRE, USEGUN_RELOAD, USEGUN_STRIKE}) {
        auto* gun = new Gun(nullptr, command, 1, false, 0.0f, 0.0f, 0.0f);
        ped->mind->taskManager.AssignSecondary(gun, 0);
        auto current = [&] { return static_cast<Gun*>(ped->mind->UseGunTask()); };
        // Held for a few frames, then let go as the player's control lets go of the fire button.
        for (int32_t f = 0; f < 5 && current(); ++f) {
            current()->SetCommand(ped, nullptr, command);
            world.Frame();
            ped->mind->AfterAnimation();
        }
        ASSERT_NE(current(), nullptr) << command;
        EXPECT_EQ(current()->anim, nullptr) << command << ": the clipless anim is over";
        int32_t frames = 0;
        for (; frames < 60 && current(); ++frames) {
            current()->SetCommand(ped, nullptr, USEGUN_STOP_AT_BREAKOUT);
            world.Frame();
            ped->mind->AfterAnimation();
        }
        EXPECT_EQ(current(), nullptr) << command << ": still there after " << frames;
        EXPECT_LE(frames, 5) << command;
    }
    EXPECT_EQ(ped->weapons[0].ammoTotal, 1000) << "the shot is timed by the fire clip";
}

} // namespace
