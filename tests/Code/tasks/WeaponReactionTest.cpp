/*
 * Checks throwing, choking, being hit and stealth killing by their anims, timing, speech and
 * damage. A task is either put in a slot of the ped's task manager and run by frames, or called
 * directly when only one choice matters. TimeWhen turns a condition into a game time, and
 * durations are the difference of two such readings. SetUp arms the first ped with a grenade and
 * stands the second three units ahead of it; the second serves as target, attacker, killer or
 * victim.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/frontend/SerialStream.h"
#include "Code/objects/ProjectileManager.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/tasks/TaskFactory.h"
#include "Code/tasks/WeaponReactionTasks.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SaveStream.h"
#include "testkit/ProjectileWatch.h"
#include "testkit/SpeechLog.h"

namespace {

using testkit::TaskTestWorld;

// The first three are anim groups and the last two are weapon types; all are plain ints, so the
// compiler will not notice a mix-up.
constexpr int32_t kGrenadeGroup = 28;
constexpr int32_t kKnifeGroup = 87;       // "stealth_kn"
constexpr int32_t kNeverLoaded = 40;      // "sword_1": its block is not in the test world
constexpr int32_t kGrenade = 16;
constexpr int32_t kSatchel = 39;

class WeaponReactionTest : public ::testing::Test {
protected:
    SpeechLog speech;
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        testkit::savestream::StartWriting();
        // Both weapons get the same group and fire times, so any difference in the chosen throw
        // comes from the weapon type.
        for (int32_t type : {kGrenade, kSatchel}) {
            CWeaponData& w = CWeaponData::ms_records[type];
            w.flags = 0x100;
            w.animGroup = kGrenadeGroup;
            w.animFireTime = w.anim2FireTime = 0.3f;
        }
        ped = world.AddPed();
        other = world.AddPed();
        ped->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        other->SetPosition(CVec3(0.0f, 3.0f, 0.0f));
        // Speech is read back for this ped only.
        SpeechLog::Voice(ped);
        Arm(kGrenade);
    }
    void TearDown() override
    {
        // The world is a member and is destroyed after TearDown, so both peds lose their player
        // data and player type while they still exist.
        ped->playerData = nullptr;
        ped->pedType = 4;
        other->playerData = nullptr;
        other->pedType = 4;
        testkit::savestream::StartWriting();
    }
    void Arm(int32_t type)
    {
        // Slot 0 is refilled and set ready each time, so a test can change weapons between cases.
        ped->weapons[0].weaponType = static_cast<uint32_t>(type);
        ped->weapons[0].state = CWeaponInstance::STATE_READY;
        ped->currentSlot = 0;
    }
    CPedTaskManager& Tasks() { return ped->mind->taskManager; }
    // Frames until the predicate holds, at most the limit; the game time then, or 0 when it never held.
    template <class F>
    uint32_t TimeWhen(F pred, int32_t limit)
    {
        // The condition is tested before each frame, so one that already holds returns the current
        // time without advancing. A frame is 20 ms, so a limit of 200 covers 4 seconds. Callers
        // take 0 as failure, which relies on the clock being past 0.
        for (int32_t f = 0; f < limit; ++f) {
            if (pred())
                return TaskTestWorld::Time();
            world.Frame();
        }
        return 0;
    }

    // Each pair begins with an anim id; 229 and 230 are the throws and 32 is a hit anim. The
    // second list holds the loaded groups, and kNeverLoaded is left out on purpose.
    TaskTestWorld world{{{228, 0.2f}, {229, 0.6f}, {230, 0.6f}, {348, 1.0f}, {349, 0.4f}, {350, 1.0f}, {32, 0.5f}},
                        {kGrenadeGroup, kKnifeGroup}};
    CPedEntity* ped = nullptr;
    CPedEntity* other = nullptr;
};

TEST_F(WeaponReactionTest, AHeldThrowIsCappedAt533MsOfPower)
{
    // Type 0 with player data makes this ped a player, and the power of the throw is read from
    // that data.
    ped->pedType = 0;
    ped->playerData = &CPlayerRecord::ms_players[0].playerData;
    ped->weapons[0].ammoTotal = ped->weapons[0].ammoInClip = 5;
    // Projectiles are held statically, so earlier ones are removed to make the count of one below
    // mean this throw.
    CProjectileManager::RemoveAll();
    auto* thrown = new CTaskSimpleThrowProjectile(nullptr, CVec3(0.0f, 20.0f, 0.0f));
    Tasks().AssignSecondary(thrown, 0);
    world.Frames(40);   // 800 ms held
    // The throw is held until this call releases it; the loop then gives it up to 100 frames, or 2
    // seconds, to leave its slot.
    thrown->Update(true, nullptr, nullptr);
    for (int32_t f = 0; f < 100 && Tasks().GetSecondary(0); ++f)
        world.Frame();
    EXPECT_EQ(Tasks().GetSecondary(0), nullptr) << "ends with its throw anim";
    EXPECT_EQ(testkit::ProjectilesInFlight().size(), 1u);
    CProjectileManager::RemoveAll();
    // 533 ms times 0.05 is 26.65. The full 800 ms would have given 40, so the cap shows in the
    // value.
    EXPECT_FLOAT_EQ(ped->playerData->throwPower, 26.65f);
}

TEST_F(WeaponReactionTest, TheThrowAnimFollowsDistanceAndWeapon)
{
    struct Case {
        const char* name;
        float targetY;         // the target entity's distance; 0 none
        float pointY;          // the point's distance; 0 none
        bool released;
        int32_t weapon;
        int32_t anim;
    };
    // At 12 units the throw is 230. At 3 units a satchel gives 229 even when held, while a grenade
    // gives 229 only once released. With no entity and a zero point there is no target, and the
    // result is 230.
    const Case cases[] = {
        {"far entity", 12.0f, 0.0f, true, kSatchel, 230},  {"far point", 0.0f, 12.0f, true, kSatchel, 230},
        {"near satchel", 3.0f, 0.0f, false, kSatchel, 229}, {"near, released", 3.0f, 0.0f, true, kGrenade, 229},
        {"near, held", 3.0f, 0.0f, false, kGrenade, 230},   {"nothing", 0.0f, 0.0f, false, kGrenade, 230},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arm(c.weapon);
        other->SetPosition(CVec3(0.0f, c.targetY, 0.0f));
        CTaskSimpleThrowProjectile thrown(c.targetY > 0.0f ? other : nullptr, CVec3(0.0f, c.pointY, 0.0f));
        // Both flags are set by hand so that StartAnim can be called alone, without frames that
        // lead up to it.
        thrown.started = 1;
        thrown.released = c.released ? 1 : 0;
        thrown.StartAnim(ped);
        ASSERT_NE(thrown.anim, nullptr);
        EXPECT_EQ(thrown.anim->animId, c.anim);
    }
}

TEST_F(WeaponReactionTest, TheAiThrowKeepsTheThrowInSlotZeroAndFacesTheTarget)
{
    // Heading 0 looks along +y and grows counterclockwise, so a target on the -x side needs a
    // heading of pi/2, the 1.5707964 below.
    other->SetPosition(CVec3(-5.0f, 0.0f, 0.0f));
    auto* aim = new CTaskSimpleAimAndThrow(other, nullptr);
    Tasks().AssignPrimary(aim, 3);
    world.Frame();
    ASSERT_NE(Tasks().GetSecondary(0), nullptr);
    EXPECT_EQ(Tasks().GetSecondary(0)->GetTypeId(), 1018);
    EXPECT_NEAR(ped->desiredHeading, 1.5707964f, 1e-5f);
    EXPECT_GT(TimeWhen([&] { return Tasks().GetPrimary(3) == nullptr; }, 200), 0u);
}

TEST_F(WeaponReactionTest, ACoughLastsOneToTwoSecondsThenTheTiredStandAsLongAndGasRestartsIt)
{
    auto* choke = new CTaskSimpleChoke(nullptr, 0);
    const uint32_t start = TaskTestWorld::Time();
    Tasks().AssignPrimary(choke, 3);
    // An anim that is fading out can still be found on the ped; a negative blendDelta marks it,
    // and it does not count as playing.
    const auto plays = [this](int32_t id) {
        const CAnimBlendAssociation* a = TaskTestWorld::Anim(ped, id);
        return a && a->blendDelta >= 0.0f;
    };
    const uint32_t tired = TimeWhen([&] { return plays(CTaskSimpleChoke::kAnimTired); }, 200);
    ASSERT_GT(tired, 0u);
    EXPECT_GE(tired - start, 1000u);
    // The longest cough is 2 seconds, with 40 ms, two frames, allowed for the switch to be seen.
    EXPECT_LE(tired - start, 2040u);
    EXPECT_EQ(SpeechLog::Said(ped), 340);

    choke->Retrigger(ped, nullptr, 0);
    EXPECT_EQ(choke->anim->animId, CTaskSimpleChoke::kAnimCough);
    const uint32_t again = TaskTestWorld::Time();
    // The tired anim was playing just before the retrigger. It has to be fading by now, or this
    // search would return at once and fail the one-second minimum.
    const uint32_t tiredAgain = TimeWhen([&] { return plays(CTaskSimpleChoke::kAnimTired); }, 200);
    ASSERT_GT(tiredAgain, 0u);
    EXPECT_GE(tiredAgain - again, 1000u);
    EXPECT_LE(tiredAgain - again, 2040u);
    // 1000 frames are 20 seconds, well beyond the 12.5 seconds allowed, so the bound below is what
    // decides.
    const uint32_t end = TimeWhen([&] { return Tasks().GetPrimary(3) == nullptr; }, 1000);
    ASSERT_GT(end, 0u);
    EXPECT_LE(end - tiredAgain, 12000u + 500u);
}

TEST_F(WeaponReactionTest, ASavedChokeKeepsItsSourceAndTearGas)
{
    CTaskSimpleChoke saved(other, 1);
    saved.WriteSave();
    // Turns the stream from writing to reading; the factory then builds the task from the record
    // just written.
    testkit::savestream::ReadBack();
    std::unique_ptr<CTask, void (*)(CTask*)> back{CTaskFactory::CreateFromSave(), [](CTask* t) { delete t; }};
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetTypeId(), 263);
    EXPECT_EQ(static_cast<const CTaskSimpleChoke*>(back.get())->source, other);
    EXPECT_EQ(static_cast<const CTaskSimpleChoke*>(back.get())->tearGas, 1);
}

TEST_F(WeaponReactionTest, TheHitAnimFollowsBodyPartDirectionAndStrength)
{
    struct Case {
        int32_t bodyPart, direction, strength;
        int32_t anim;
    };
    // For body part 5 the anim is 32 plus the direction, so directions 0 to 3 give 32 to 35.
    // Direction 0 changes to 37 when strength goes from 5 to 6. Body part 3 gives 32 even with
    // direction 2.
    const Case cases[] = {
        {5, 2, 3, 34}, {5, 0, 5, 32}, {5, 0, 6, 37}, {5, 1, 9, 33}, {5, 3, 9, 35}, {3, 2, 9, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bodyPart << " " << c.direction << " " << c.strength);
        CTaskSimpleBeHit hit(nullptr, c.bodyPart, c.direction, c.strength);
        hit.StartAnim(ped);
        EXPECT_EQ(hit.animId, c.anim);
        EXPECT_EQ(hit.animGroup, 0);
    }
}

TEST_F(WeaponReactionTest, AGangTwoPedHitByThePlayerAsksForItsOwnLine)
{
    struct Case {
        int32_t victimType;
        bool byPlayer;
        int32_t speech;
    };
    for (const Case& c : {Case{8, true, 16}, Case{8, false, 345}, Case{7, true, 345}}) {
        ped->pedType = c.victimType;
        other->pedType = c.byPlayer ? 0 : 4;
        // Two rows in a row expect 345, so the last line is cleared or the third could pass on the
        // second's speech.
        SpeechLog::Hush();
        Tasks().AssignPrimary(new CTaskSimpleBeHit(other, 5, 0, 3), 3);
        world.Frame();
        EXPECT_EQ(SpeechLog::Said(ped), c.speech) << c.victimType << " " << c.byPlayer;
        EXPECT_GT(TimeWhen([&] { return Tasks().GetPrimary(3) == nullptr; }, 100), 0u) << "ends with its anim";
    }
}

TEST_F(WeaponReactionTest, TheKillerClosesToOneUnitAndTheVictimDies)
{
    struct Case {
        float distance;
        float step;   // root delta y
    };
    // The step aims to leave one unit between the two. From 3 units the gap is 2, but a step
    // forward is held to 0.05; from 0.5 the killer moves back the whole 0.5 at once.
    for (const Case& c : {Case{3.0f, 0.05f}, Case{0.5f, -0.5f}}) {
        other->SetPosition(CVec3(0.0f, c.distance, 0.0f));
        CTaskSimpleStealthKill killer(1, other, kKnifeGroup);
        // Root motion is zeroed before each run so that the step read below is this call's alone.
        ped->rootMotion = CVec3(0.0f, 0.0f, 0.0f);
        EXPECT_FALSE(killer.Perform(ped));
        EXPECT_NEAR(ped->rootMotion.y, c.step, 1e-5f);
        EXPECT_NE(ped->ikFlags & 0x08, 0);
        EXPECT_NE(killer.anim, nullptr);
    }

    other->SetPosition(CVec3(0.0f, 1.0f, 0.0f));
    const float health = ped->health;
    // The first argument picks the role, 1 for the killer and 0 for the victim, so from here ped
    // is the one being killed.
    auto* victim = new CTaskSimpleStealthKill(0, other, kKnifeGroup);
    Tasks().AssignPrimary(victim, 3);
    world.Frame();
    EXPECT_EQ(ped->pedState, 56);
    EXPECT_EQ(victim->anim->animId, CTaskSimpleStealthKill::kAnimVictimHit);
    // The killer stands along +y, so facing away is a half turn. Plus and minus pi are the same
    // heading, hence the absolute value.
    EXPECT_NEAR(std::fabs(ped->desiredHeading), 3.1415927f, 1e-4f) << "faces away from the killer";
    int32_t hurtGroup = -1;
    EXPECT_GT(TimeWhen(
                  [&] {
                      // The hurt event is looked up in the queue before every health test, so its
                      // group is noted while the event is still there.
                      if (const auto* hurt = static_cast<const CEventHurt*>(ped->mind->eventQueue.FindByType(9)))
                          hurtGroup = hurt->animGroup;
                      return ped->health < health;
                  },
                  100),
              0u);
    EXPECT_EQ(ped->health, 0.0f) << "the 5555.55 of the kill takes all the health";
    EXPECT_EQ(hurtGroup, kKnifeGroup) << "the hurt carries the kill's anim group";

    // The hurt from the killer while dying lets the task go; anything else does not.
    const CEventHurt fromKiller(other, 0, 4, 3, 0);
    const CEventHurt fromElse(ped, 0, 4, 3, 0);
    EXPECT_FALSE(victim->RequestAbort(ped, ABORT_URGENCY_URGENT, &fromElse));
    EXPECT_TRUE(victim->RequestAbort(ped, ABORT_URGENCY_URGENT, &fromKiller));
    // The killer refuses even the event that frees the victim, and gives way only to an immediate
    // abort.
    CTaskSimpleStealthKill killer(1, other, kKnifeGroup);
    EXPECT_FALSE(killer.RequestAbort(ped, ABORT_URGENCY_URGENT, &fromKiller));
    EXPECT_FALSE(killer.RequestAbort(ped, ABORT_URGENCY_ASK, nullptr));
    EXPECT_TRUE(killer.RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr));
}

TEST_F(WeaponReactionTest, AVictimWhoseAnimsNeverStreamIsReleasedAfterTenSeconds)
{
    const uint32_t start = TaskTestWorld::Time();
    Tasks().AssignPrimary(new CTaskSimpleStealthKill(0, other, kNeverLoaded), 3);
    // 600 frames are 12 seconds, enough to see the release at 10 seconds; the upper bound below
    // leaves five frames of slack.
    const uint32_t end = TimeWhen([&] { return Tasks().GetPrimary(3) == nullptr; }, 600);
    ASSERT_GT(end, 0u);
    EXPECT_GE(end - start, 10000u);
    EXPECT_LE(end - start, 10100u);
}

} // namespace
