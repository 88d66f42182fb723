#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/Core/FileAccess.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/audio/SoundList.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/worldfx/FxCore.h"
#include "OS/OsFile.h"
#include "testkit/FxTestEffects.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/TempFolders.h"
#include "testkit/WeaponDataWriter.h"
#include "testkit/WeaponSoundLog.h"

namespace {

using testkit::TaskTestWorld;

constexpr int32_t kColtGroup = 13;   // "colt45": aim record 2
constexpr int32_t kColtAim = kColtGroup - CWeaponData::kFirstAimGroup;

// The weapon file of these tests: the pistol's four skill rows, an M4, a shotgun, a bat, and the colt group's aim
// line with the reload sound times given.
std::string WeaponFile(const std::vector<int32_t>& coltSounds)
{
    std::vector<std::string> lines;
    for (int32_t skill : {0, 1, 2, 3}) {
        testkit::WeaponGunLine pistol;
        pistol.skill = skill;
        pistol.clipSize = 10 + skill;
        pistol.weaponRange = 30.0f;
        lines.push_back(testkit::GunLine(pistol));
    }
    testkit::WeaponGunLine m4;
    m4.name = "M4";
    m4.clipSize = 50;
    m4.flags = 0x1000;
    lines.push_back(testkit::GunLine(m4));
    testkit::WeaponGunLine shotgun;
    shotgun.name = "SHOTGUN";
    shotgun.clipSize = 1;
    lines.push_back(testkit::GunLine(shotgun));
    lines.push_back(testkit::MeleeLine({}));
    testkit::WeaponAimLine aim;
    for (size_t i = 0; i < coltSounds.size() && i < 4; ++i)
        aim.sounds[i] = coltSounds[i];
    lines.push_back(testkit::AimLine(aim));
    return testkit::WeaponDataFile(lines);
}

void ReadWeaponFile(const testkit::TempFolders& folders, const std::vector<int32_t>& coltSounds)
{
    folders.WriteData("DATA/WEAPON.DAT", WeaponFile(coltSounds));
    OsBundleIndexReset();
    CFileAccess::SelectDataFolder("");
    CExplosionManager::Init();
}

class WeaponRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.Install();
        ReadWeaponFile(folders, {350, 600, 100, 300});
    }
    void TearDown() override
    {
        CExplosionManager::Shutdown();
        OsBundleIndexReset();
    }
    testkit::TempFolders folders;
};

TEST_F(WeaponRecordsTest, LookupsFindTheSkillRowsNamesAndStatistics)
{
    struct Case {
        int32_t type, skill, record;
    };
    for (const Case& c : std::vector<Case>{{22, 0, 47}, {22, 1, 22}, {22, 2, 58}, {22, 3, 69}, {32, 2, 68},
                                           {5, 7, 47}, {200, 1, 47}, {-3, 1, 47}, {22, -1, 47}})
        EXPECT_EQ(&CWeaponData::Get(c.type, c.skill), &CWeaponData::ms_records[c.record])
            << c.type << " " << c.skill;
    // The file's skill rows landed where Get finds them.
    EXPECT_EQ(CWeaponData::Get(22, 0).clipSize, 10);
    EXPECT_EQ(CWeaponData::Get(22, 3).clipSize, 13);
    EXPECT_EQ(CWeaponData::Get(22, 2).skillLevel, 2);

    EXPECT_EQ(CWeaponData::GetTypeByName("m4"), 31);
    EXPECT_EQ(CWeaponData::GetTypeByName(""), 47);
    EXPECT_EQ(CWeaponData::GetTypeByName("LASER"), 0);

    for (int32_t type = -1; type <= 50; ++type) {
        const int32_t expected = type >= 22 && type <= 31 ? type + 47 : type == 32 ? 75 : -1;
        EXPECT_EQ(CWeaponData::GetSkillStat(type), expected) << type;
        const bool twoPlayer = !(type == 9 || type == 19 || type == 20 || (type >= 33 && type <= 36) || type == 46);
        EXPECT_EQ(CWeaponData::IsTwoPlayerType(type), twoPlayer) << type;
    }
}

// A new game forgets the last photo and its flash.
TEST_F(WeaponRecordsTest, ANewGameClearsThePhotoAndItsFlash)
{
    CWeaponData::photoTaken = 1;
    CWeaponData::photoFlash = 1;
    CWeaponData::photoFlashFrames = 2;
    CExplosionManager::Shutdown();
    ReadWeaponFile(folders, {350, 600, 100, 300});
    EXPECT_EQ(CWeaponData::photoTaken, 0);
    EXPECT_EQ(CWeaponData::photoFlash, 0);
    EXPECT_EQ(CWeaponData::photoFlashFrames, 0);
}

TEST_F(WeaponRecordsTest, ReloadTimeFollowsTheFlagsThenTheFirstLongSound)
{
    struct Case {
        uint32_t flags;
        std::vector<int32_t> sounds;   // standing 1, 2, crouched 1, 2 as the aim line gives them
        uint32_t expected;
    };
    for (const Case& c : std::vector<Case>{
             {0x1800, {}, 2000},
             {0x1000, {}, 1000},
             {0x8000, {900}, 1000},
             {0x8800, {}, 1000},
             {0, {250, 320, 0, 0}, 420},     // the rule's order: standing 1, crouched 1, standing 2
             {0, {250, 500, 301, 0}, 401},   // crouched 1 comes before standing 2
             {0, {300, 300, 300, 300}, 400},
             {0, {}, 400},
         }) {
        ReadWeaponFile(folders, c.sounds);
        CWeaponData& pistol = CWeaponData::ms_records[22];
        ASSERT_EQ(pistol.aimRecordIndex, kColtAim);
        pistol.flags = c.flags;
        EXPECT_EQ(CWeaponData::GetReloadTime(pistol), c.expected) << std::hex << c.flags;
    }
    // The lock-on distance grows with the row's skill: 30 x 0.04 x (skill + 2).
    EXPECT_FLOAT_EQ(CWeaponData::GetSkillScaledRange(CWeaponData::Get(22, 2)), 4.8f);
    EXPECT_FLOAT_EQ(CWeaponData::GetSkillScaledRange(CWeaponData::Get(22, 0)), 2.4f);
}

TEST_F(WeaponRecordsTest, SlotsClampTheirAmmoAndHoldTheirModelsWhileInitialised)
{
    CWeaponInstance full(22, 150000);
    EXPECT_EQ(full.ammoTotal, 99999);
    EXPECT_EQ(full.ammoInClip, 11);
    CWeaponInstance empty(22, 0);
    EXPECT_EQ(empty.ammoInClip, 0);

    CModelDefStore::Clear();
    CWeaponModelDef* first = CModelDefStore::AddWeapon(346);
    CWeaponModelDef* second = CModelDefStore::AddWeapon(347);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    CWeaponData::ms_records[22].modelId1 = 346;
    CWeaponData::ms_records[22].modelId2 = 347;
    CWeaponInstance slot;
    slot.Initialise(22, 30, nullptr);
    EXPECT_EQ(first->refCount, 1);
    EXPECT_EQ(second->refCount, 1);
    EXPECT_EQ(slot.ammoInClip, 11);
    slot.Shutdown();
    EXPECT_EQ(first->refCount, 0);
    EXPECT_EQ(second->refCount, 0);
    EXPECT_EQ(slot.weaponType, 0u);
    EXPECT_EQ(slot.ammoTotal, 0);
    CModelDefStore::Clear();
}

// The slot's state machine on a ped of the task world, whose clock and anims the tests advance frame by frame.
class WeaponSlotUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        folders.Install();
        ReadWeaponFile(folders, {250, 600, 100, 300});
        for (CWeaponData* r : {&CWeaponData::ms_records[22], &CWeaponData::ms_records[31], &CWeaponData::ms_records[25]})
            r->animGroup = kColtGroup;
        ped = world.AddPed(4);
        ASSERT_NE(ped, nullptr);
        TaskTestWorld::SetTimeStep(1.0f);   // 20 ms frames
        TaskTestWorld::SetTime(10000);
        CFrameClock::history[0] = 10000;
    }
    void TearDown() override
    {
        CPlayerRecord::ms_players[0].fastReload = 0;
        CExplosionManager::Shutdown();
        OsBundleIndexReset();
    }

    // One frame (anims and clock) then the slot's update; the sound events of that update are returned.
    std::vector<int32_t> Step(CWeaponInstance& slot)
    {
        world.AdvanceAnims();
        // The sounds play for the ped's current weapon: the slot's.
        ped->weapons[ped->currentSlot].weaponType = slot.weaponType;
        sounds.Clear();
        slot.Update(ped);
        // The reload sounds (first, second) of the weapons used here.
        static constexpr struct {
            uint32_t type;
            int16_t first, second;
        } kReloads[] = {{22, 55, 66}, {25, 71, 72}, {31, 31, 32}};
        std::vector<int32_t> events;
        for (const CSoundInstance* s : sounds.Sounds())
            for (const auto& r : kReloads)
                if (r.type == slot.weaponType && (s->soundIndex == r.first || s->soundIndex == r.second))
                    events.push_back(s->soundIndex == r.first ? 146 : 147);
        EXPECT_LE(events.size(), 1u);
        return events;
    }

    // The game times at which each event played until the slot left the state or the step limit.
    struct Run {
        std::vector<std::pair<int32_t, uint32_t>> events;
        uint32_t endTime = 0;   // time of the step that left the state; 0 when it did not
    };
    Run RunUntilStateChanges(CWeaponInstance& slot, int32_t steps)
    {
        Run run;
        const uint32_t state = slot.state;
        for (int32_t i = 0; i < steps && slot.state == state; ++i) {
            for (int32_t e : Step(slot))
                run.events.push_back({e, CFrameClock::gameTimeMs});
            if (slot.state != state)
                run.endTime = CFrameClock::gameTimeMs;
        }
        return run;
    }

    CWeaponInstance Reloading(int32_t type, int32_t total, uint32_t reloadEnd)
    {
        CWeaponInstance slot(type, total);
        slot.ammoInClip = 0;
        slot.state = CWeaponInstance::STATE_RELOADING;
        slot.nextShotTime = reloadEnd;
        return slot;
    }

    TaskTestWorld world{{{226, 0.5f}, {227, 0.5f}}, {kColtGroup}};
    WeaponSoundLog sounds;
    testkit::TempFolders folders;
    CPedEntity* ped = nullptr;
};

TEST_F(WeaponSlotUpdateTest, FiringEndsAfterTheShotTimeInReadyOrOutOfAmmo)
{
    struct Case {
        int32_t type, total;
        uint32_t expected;
    };
    for (const Case& c : std::vector<Case>{{22, 5, CWeaponInstance::STATE_READY},
                                           {22, 0, CWeaponInstance::STATE_OUT_OF_AMMO},
                                           {5, 0, CWeaponInstance::STATE_READY}}) {
        CWeaponInstance slot(c.type, c.total);
        slot.state = CWeaponInstance::STATE_FIRING;
        slot.nextShotTime = CFrameClock::gameTimeMs + 20;   // the next frame reaches it but does not pass it
        Step(slot);
        EXPECT_EQ(slot.state, CWeaponInstance::STATE_FIRING) << c.type;
        Step(slot);
        EXPECT_EQ(slot.state, c.expected) << c.type << " " << c.total;
    }
    CWeaponInstance slot(22, 5);
    slot.state = CWeaponInstance::STATE_BACK_TO_READY;
    slot.Update(nullptr);
    EXPECT_EQ(slot.state, CWeaponInstance::STATE_READY);
    slot.state = CWeaponInstance::STATE_OUT_OF_AMMO;
    slot.Update(ped);
    EXPECT_EQ(slot.state, CWeaponInstance::STATE_OUT_OF_AMMO);
}

// The pistol reloads by the timer: 700 ms (the first sound above 300 is standing 2 = 600), the sounds at the start +
// the standing times, or the crouched ones.
TEST_F(WeaponSlotUpdateTest, TimedReloadPlaysItsSoundsAtTheStartPlusThePoseTimes)
{
    TaskTestWorld::SetTimeStep(0.5f);   // 10 ms frames: every sound time is a frame's time
    for (bool crouched : {false, true}) {
        ped->SetPedFlag(PED_FLAG_CROUCHING, crouched);
        const uint32_t start = CFrameClock::gameTimeMs;
        CWeaponInstance slot = Reloading(22, 30, start + 700);
        const Run run = RunUntilStateChanges(slot, 100);
        const uint32_t t1 = crouched ? 100 : 250, t2 = crouched ? 300 : 600;
        ASSERT_EQ(run.events.size(), 2u) << crouched;
        EXPECT_EQ(run.events[0], std::make_pair(146, start + t1)) << crouched;
        EXPECT_EQ(run.events[1], std::make_pair(147, start + t2)) << crouched;
        EXPECT_EQ(run.endTime, start + 710) << crouched;
        EXPECT_EQ(slot.state, CWeaponInstance::STATE_READY);
        EXPECT_EQ(slot.ammoInClip, 11);
    }
    ped->SetPedFlag(PED_FLAG_CROUCHING, false);
    // A reload that ends with nothing left leaves the slot ready with its clip empty.
    CWeaponInstance spent = Reloading(22, 0, CFrameClock::gameTimeMs + 100);
    RunUntilStateChanges(spent, 100);
    EXPECT_EQ(spent.state, CWeaponInstance::STATE_READY);
    EXPECT_EQ(spent.ammoInClip, 0);
}

// The M4 (flag bit 12) waits for its reload animation until it is 90 % through (0.45 of 0.5 s), its sounds at the
// animation's times; without the animation, or with the current player's fast reload, the timer rules.
TEST_F(WeaponSlotUpdateTest, AnimatedReloadWaitsForTheAnimationUnlessFastReload)
{
    SgClump* clump = ped->GetClump();
    ASSERT_NE(clump, nullptr);
    CAnimBlendAssociation* anim = AnimClumpBlendAnimation(clump, kColtGroup, 226, 8.0f);
    ASSERT_NE(anim, nullptr);
    anim->Start(0.0f);
    const uint32_t start = CFrameClock::gameTimeMs;
    CWeaponInstance slot = Reloading(31, 100, start + 60);   // the timer alone would end at once
    const Run run = RunUntilStateChanges(slot, 100);
    EXPECT_EQ(slot.state, CWeaponInstance::STATE_READY);
    EXPECT_EQ(slot.ammoInClip, 50);
    // Ready on the frame the animation passes 0.45 s: frame 23 of 20 ms.
    EXPECT_EQ(run.endTime, start + 23 * 20);
    // Standing sounds at 0.25 s and 0.6 s of the animation: only the first is reached.
    ASSERT_EQ(run.events.size(), 1u);
    EXPECT_EQ(run.events[0].first, 146);
    EXPECT_EQ(run.events[0].second, start + 13 * 20);

    // The fast-reload player does not wait.
    CPedEntity* player = world.AddPed(0);
    ASSERT_NE(player, nullptr);
    CPlayerRecord::ms_players[CPlayerRecord::currentPlayer].fastReload = 1;
    CAnimBlendAssociation* playerAnim = AnimClumpBlendAnimation(player->GetClump(), kColtGroup, 226, 8.0f);
    ASSERT_NE(playerAnim, nullptr);
    playerAnim->Start(0.0f);
    CWeaponInstance fast = Reloading(31, 100, CFrameClock::gameTimeMs + 40);
    for (int32_t i = 0; i < 3; ++i) {
        world.AdvanceAnims();
        fast.Update(player);
    }
    EXPECT_EQ(fast.state, CWeaponInstance::STATE_READY);

    // Without an animation (and no use-gun task) the timer rule ends it too.
    ped->SetPedFlag(PED_FLAG_CROUCHING, false);
    CWeaponInstance plain = Reloading(31, 100, CFrameClock::gameTimeMs + 40);
    TaskTestWorld::SetTime(CFrameClock::gameTimeMs + 2000);   // past the animation above
    world.AdvanceAnims();
    ASSERT_EQ(TaskTestWorld::Anim(ped, 226) == nullptr || TaskTestWorld::Anim(ped, 226)->currentTime >= 0.45f, true);
    plain.Update(ped);
    EXPECT_EQ(plain.state, CWeaponInstance::STATE_READY);
}

// A shotgun plays its reload sounds while still firing, after the shot time.
TEST_F(WeaponSlotUpdateTest, ShotgunPlaysReloadSoundsWhileFiring)
{
    const uint32_t shot = CFrameClock::gameTimeMs;
    CWeaponInstance slot(25, 10);
    slot.state = CWeaponInstance::STATE_FIRING;
    slot.nextShotTime = shot;
    std::vector<int32_t> all;
    for (int32_t i = 0; i < 40; ++i) {
        // Hold the state: the sounds are timed from nextShotTime while firing.
        for (int32_t e : Step(slot))
            all.push_back(e);
        slot.state = CWeaponInstance::STATE_FIRING;
    }
    EXPECT_EQ(all, (std::vector<int32_t>{146, 147}));
}

TEST_F(WeaponSlotUpdateTest, OnlyFiringKeepsTheEffectAndAMolotovAlwaysKeepsIt)
{
    testkit::FxTestEffects fx(std::vector<std::string>{"flamethrower", "molotov_flame"}, &folders);
    ASSERT_TRUE(fx.Ok());
    CWeaponInstance flamer(37, 100);
    flamer.effect = gFxCore.CreateEffectByName("flamethrower", CVec3(0.0f, 0.0f, 0.0f), nullptr, true);
    ASSERT_NE(flamer.effect, nullptr);
    CFxEffectInstance* flame = flamer.effect;
    flamer.state = CWeaponInstance::STATE_FIRING;
    flamer.nextShotTime = CFrameClock::gameTimeMs + 1000;
    Step(flamer);
    EXPECT_NE(flamer.effect, nullptr);
    flamer.nextShotTime = 0;
    Step(flamer);   // back to ready: the effect is left running this step
    EXPECT_EQ(flamer.state, CWeaponInstance::STATE_READY);
    EXPECT_NE(flamer.effect, nullptr);
    Step(flamer);
    EXPECT_EQ(flamer.effect, nullptr);
    EXPECT_EQ(flame->killState, 2) << "marked: it goes once its particles are gone";

    CWeaponInstance molotov(18, 5);
    molotov.effect = gFxCore.CreateEffectByName("molotov_flame", CVec3(0.0f, 0.0f, 0.0f), nullptr, true);
    ASSERT_NE(molotov.effect, nullptr);
    Step(molotov);
    EXPECT_NE(molotov.effect, nullptr);
    EXPECT_EQ(molotov.effect->killState, 0);
}

} // namespace
