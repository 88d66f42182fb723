/*
 * Checks how a ped receives, switches, stows and loses weapons, and the things that hang on them:
 * skill, muzzle flash, gunner mounts, carried objects and arming by ped type. The fixture joins
 * the shared ped world with a weapon table of its own: it saves the global records, blanks them,
 * fills in a few types with known slots and clips, and restores the originals after the test. A
 * type has to be given a slot there before a ped can receive it. Tests act on peds from Ped() or
 * Player() and then read the ped's fields directly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/camera/GameCamera.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "testkit/SceneEngine.h"

namespace {

// Weapon records for the tests: slots and clips as the data file gives them, no models unless a test sets some.
class PedWeaponsTest : public ::testing::Test, public PedTestWorld {
protected:
    CWeaponData saved[CWeaponData::kRecordCount];

    void SetUp() override
    {
        SetUpWorld();
        // A blanked record has slot -1, which makes the type impossible to receive, and no model
        // ids, so handing out a weapon does not have to wait for streaming. The extra skill rows
        // lie in the same array and are blanked too.
        for (int32_t i = 0; i < CWeaponData::kRecordCount; ++i) {
            saved[i] = CWeaponData::ms_records[i];
            CWeaponData::ms_records[i].slot = -1;
            CWeaponData::ms_records[i].modelId1 = CWeaponData::ms_records[i].modelId2 = -1;
            CWeaponData::ms_records[i].clipSize = 0;
            CWeaponData::ms_records[i].statThreshold = 0;
            CWeaponData::ms_records[i].flags = 0;
        }
        // Slot 0 is bare hands, where a ped ends up after losing its current weapon.
        Weapon(0, 0, 0);
        Weapon(4, 1, 0);      // knife
        Weapon(22, 2, 17);    // pistol
        Weapon(25, 3, 1);     // shotgun
        Weapon(26, 3, 2);     // sawn-off
        Weapon(28, 4, 50);    // micro uzi
        Weapon(29, 4, 30);    // mp5
        Weapon(30, 5, 30);    // ak47
        Weapon(31, 5, 50);    // m4
        Weapon(33, 6, 1);     // rifle
        Weapon(34, 6, 1);     // sniper
        Weapon(43, 10, 36);   // camera
        Weapon(46, 11, 1);    // parachute
        Weapon(44, 10, 1);    // night vision
        Weapon(45, 10, 1);    // thermal vision
        // Pistol skill rows: the standard threshold 40, the pro threshold 500; the poor row's clip is smaller.
        CWeaponData::ms_records[22].statThreshold = 40;
        // The skill rows sit at fixed distances from the type: 22 + 25 = 47 is the poor pistol row
        // and 22 + 36 = 58 the pro row. The fields not written here keep the blank values of the
        // loop.
        CWeaponData::ms_records[22 + 36].statThreshold = 500;
        CWeaponData::ms_records[22 + 25].clipSize = 7;
        CStatTracker::Init();
    }
    void TearDown() override
    {
        // The world goes first, so that the peds are destroyed while the records they were armed
        // from are still in place.
        TearDownWorld();
        for (int32_t i = 0; i < CWeaponData::kRecordCount; ++i)
            CWeaponData::ms_records[i] = saved[i];
        CStatTracker::Init();
    }
    static void Weapon(int32_t type, int32_t slot, int16_t clip)
    {
        CWeaponData::ms_records[type].slot = slot;
        CWeaponData::ms_records[type].clipSize = clip;
    }
    // Links a ped of type 0 and the first player record in both directions. Its playerData points
    // into the record, while the ped itself belongs to the world's entity list and is deleted
    // there.
    CPedEntity* Player()
    {
        CPedEntity* p = Ped(0, CVec3(0, 0, 1));
        CPlayerRecord::ms_players[0].ped = p;
        p->playerData = &CPlayerRecord::ms_players[0].playerData;
        return p;
    }
};

TEST_F(PedWeaponsTest, ReceivingFillsSlotsAndCapsTheAmmunition)
{
    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    EXPECT_EQ(ped->ReceiveWeapon(22, 50000), 2);
    // The second gift adds to the first: 50000 + 50000 = 100000 is cut to the limit of 99999. The
    // clip holds no more than the record's 17.
    EXPECT_EQ(ped->ReceiveWeapon(22, 50000), 2);
    EXPECT_EQ(ped->weapons[2].ammoTotal, 99999);
    EXPECT_EQ(ped->weapons[2].ammoInClip, 17);
    EXPECT_EQ(ped->weapons[2].state, CWeaponInstance::STATE_READY);

    // The slot of type 40 is still -1 from the set-up. The refusal is reported as 0, the
    // bare-hands slot, so HasWeapon is what tells the two apart.
    EXPECT_EQ(ped->ReceiveWeapon(40, 10), 0) << "a type without a slot";
    EXPECT_FALSE(ped->HasWeapon(40));

    // An empty weapon is ready again once it gets ammunition.
    ped->weapons[2].state = CWeaponInstance::STATE_OUT_OF_AMMO;
    ped->SetAmmo(22, 0);
    ped->ReceiveWeapon(22, 5);
    EXPECT_EQ(ped->weapons[2].state, CWeaponInstance::STATE_READY);
    EXPECT_EQ(ped->weapons[2].ammoTotal, 5);

    // The camera's slot keeps what it has.
    EXPECT_EQ(ped->ReceiveWeapon(43, 36), 10);
    // Ammunition for a camera already held is not added up: the total stays 36 and does not become
    // 536.
    EXPECT_EQ(ped->ReceiveWeapon(43, 500), 10);
    EXPECT_EQ(ped->weapons[10].ammoTotal, 36);
}

// In a sharing slot the new weapon adds the old one's ammunition to its own, 10 + 20 = 30 for the
// shotguns. In slot 6 the rifle's 10 rounds are lost and the sniper rifle starts with its own 20.
TEST_F(PedWeaponsTest, AReplacingWeaponTakesOverTheSharedAmmunition)
{
    struct Case {
        const char* what;
        int32_t oldType, oldAmmo, newType, newAmmo, slot, total;
    } cases[] = {
        {"shotguns share slot 3", 25, 10, 26, 20, 3, 30},
        {"submachine guns share slot 4", 28, 10, 29, 60, 4, 70},
        {"rifles share slot 5", 30, 10, 31, 5, 5, 15},
        {"slot 6 does not share", 33, 10, 34, 20, 6, 20},
    };
    for (const Case& c : cases) {
        // A fresh ped for each case, so no slot carries ammunition over from the case before.
        CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
        ped->ReceiveWeapon(c.oldType, c.oldAmmo);
        EXPECT_EQ(ped->ReceiveWeapon(c.newType, c.newAmmo), c.slot) << c.what;
        EXPECT_EQ(static_cast<int32_t>(ped->weapons[c.slot].weaponType), c.newType) << c.what;
        EXPECT_EQ(ped->weapons[c.slot].ammoTotal, c.total) << c.what;
    }
}

TEST_F(PedWeaponsTest, SwitchingRemovingAndAmmunition)
{
    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    ped->ReceiveWeapon(22, 30);
    ped->ReceiveWeapon(29, 60);
    ped->SelectWeapon(29);
    EXPECT_EQ(ped->currentSlot, 4);
    EXPECT_EQ(ped->CurrentWeaponType(), 29);
    // 60 + 99990 = 100050, cut to 99999.
    ped->AddAmmo(29, 99990);
    EXPECT_EQ(ped->weapons[4].ammoTotal, 99999);
    ped->SetAmmo(29, 10);
    EXPECT_EQ(ped->weapons[4].ammoTotal, 10);
    // The clip held 30 rounds; it is cut along with the total, since it cannot hold more than the
    // ped has.
    EXPECT_EQ(ped->weapons[4].ammoInClip, 10);

    ped->RemoveWeapon(22);
    EXPECT_FALSE(ped->HasWeapon(22));
    ped->RemoveWeapon(29);
    EXPECT_EQ(ped->currentSlot, 0) << "the current weapon's removal leaves bare hands";
    ped->SwitchToSlot(-1);
    EXPECT_EQ(ped->currentSlot, 0);

    ped->ReceiveWeapon(30, 30);
    ped->SelectWeapon(30);
    ped->RemoveAllWeapons();
    EXPECT_EQ(ped->currentSlot, 0);
    for (const CWeaponInstance& w : ped->weapons)
        EXPECT_EQ(w.weaponType, 0u);
}

// A weapon whose model is not loaded is parked in pendingWeaponType and pendingAmmo, and
// GivePendingWeapon hands it over once the model is there. Type 55 marks that nothing is pending.
TEST_F(PedWeaponsTest, APendingWeaponWaitsForItsModels)
{
    // The fixture does not start the streamer, so this test starts it and shuts it down itself.
    CResourceStreamer::Init();
    CWeaponData::ms_records[22].modelId1 = 346;
    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    ped->SetPendingWeapon(22, 40);
    EXPECT_EQ(ped->pendingWeaponType, 22);
    EXPECT_FALSE(ped->HasWeapon(22));

    ped->SetPendingWeapon(30, 90);
    EXPECT_EQ(ped->pendingWeaponType, 22) << "a second request meanwhile is ignored";
    EXPECT_EQ(ped->pendingAmmo, 40);

    ped->GivePendingWeapon();
    EXPECT_FALSE(ped->HasWeapon(22));
    // Marks model 346 as loaded without reading anything. The accessor returns a const record,
    // hence the cast.
    const_cast<CResourceRecord&>(CResourceStreamer::GetRecord(346)).state = 1;
    ped->GivePendingWeapon();
    EXPECT_TRUE(ped->HasWeapon(22));
    EXPECT_EQ(ped->weapons[2].ammoTotal, 40);
    EXPECT_EQ(ped->pendingWeaponType, 55);
    CResourceStreamer::Shutdown();
}

// Mode 1 is the jetpack and mode 0 a vehicle. Slot 0 in the table marks the cases where no switch
// to the received weapon takes place: the knife stays current and no weapon type is remembered. In
// the others the knife is remembered and comes back on restore.
TEST_F(PedWeaponsTest, StowingChoosesTheWeaponByMode)
{
    struct Case {
        const char* what;
        int32_t type, mode;
        bool allowed;
        int32_t slot;
    } cases[] = {
        {"jetpack, sawn-off", 26, 1, true, 3},
        {"jetpack, pistol", 22, 1, true, 2},
        {"jetpack, mp5 is put away", 29, 1, true, 0},
        {"vehicle, mp5", 29, 0, true, 4},
        {"vehicle, micro uzi", 28, 0, true, 4},
        {"vehicle, pistol is put away", 22, 0, true, 0},
        {"vehicle, weapons not allowed", 29, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPedEntity* player = Player();
        CPlayerRecord::ms_players[0].weaponsInVehicles = c.allowed ? 1 : 0;
        player->ReceiveWeapon(4, 1);
        player->SelectWeapon(4);
        player->ReceiveWeapon(c.type, 30);
        player->StowWeaponForVehicle(c.mode);
        // Bit 11 of the player flags is set whether or not a weapon was switched, and
        // RestoreStowedWeapon clears it.
        EXPECT_TRUE(player->playerData->flags & (1u << 11));
        if (c.slot != 0) {
            EXPECT_EQ(player->currentSlot, c.slot);
            EXPECT_EQ(player->stowedWeaponType, 4);
            player->RestoreStowedWeapon();
            EXPECT_EQ(player->CurrentWeaponType(), 4) << "the stowed weapon comes back";
            EXPECT_EQ(player->stowedWeaponType, 55);
            EXPECT_FALSE(player->playerData->flags & (1u << 11)) << "after the restore";
        } else {
            EXPECT_EQ(player->CurrentWeaponType(), 4);
            EXPECT_EQ(player->stowedWeaponType, 55);
        }
        // Rebuilds the world, so each case starts with an unarmed player. The loop ends on a
        // SetUp, which leaves a live world for the street ped below and for the framework's own
        // TearDown.
        TearDown();
        SetUp();
    }

    // A street ped only puts its weapon out of sight.
    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    ped->ReceiveWeapon(29, 30);
    ped->SelectWeapon(29);
    ped->StowWeaponForVehicle(0);
    EXPECT_EQ(ped->currentSlot, 4);
    EXPECT_EQ(ped->stowedWeaponType, 55);
}

// Skill 0 is poor, 1 standard, 2 pro and 3 police. A ped's own weaponSkill counts for guns, a cop
// has the police skill with the pistol, and a player's skill is worked out from a statistic.
TEST_F(PedWeaponsTest, SkillsByPedKindAndStatistic)
{
    CPedEntity* cop = Ped(6, CVec3(0, 0, 1));
    EXPECT_EQ(cop->WeaponSkillFor(22), 3);
    EXPECT_EQ(cop->WeaponSkillFor(29), 1) << "the police skill is the pistol's only";
    CPedEntity* ped = Ped(4, CVec3(2, 0, 1));
    ped->weaponSkill = 2;
    EXPECT_EQ(ped->WeaponSkillFor(22), 2);
    EXPECT_EQ(ped->WeaponSkillFor(4), 1) << "not a gun";

    CPedEntity* player = Player();
    struct Case {
        float stat;
        int32_t skill;
    } cases[] = {{0, 0}, {39, 0}, {40, 1}, {499, 1}, {500, 2}, {1000, 2}};
    for (const Case& c : cases) {
        // The thresholds 40 and 500 from the set-up are inclusive: 39 is still poor and 40
        // standard, 499 is still standard and 500 pro.
        CStatTracker::WriteValue(CWeaponData::GetSkillStat(22), c.stat);
        EXPECT_EQ(player->WeaponSkillFor(22), c.skill) << c.stat;
    }
    // A poor shot's clip comes from the poor row.
    CStatTracker::WriteValue(CWeaponData::GetSkillStat(22), 0);
    player->ReceiveWeapon(22, 100);
    EXPECT_EQ(player->weapons[2].ammoInClip, 7);
}

// The flash starts at 10000 and its step is 10000 divided by the duration, rounded down: 30 ms
// gives 333 and 7 ms gives 1428. A duration of 0 gives a step of 0 and no division. The left hand
// has a timer and step of its own.
TEST_F(PedWeaponsTest, MuzzleFlashStepsBy10000OverItsDuration)
{
    testkit::SceneEngineScope engine{true};
    ASSERT_TRUE(engine.Ok());
    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    EXPECT_EQ(ped->StartGunFlash(50, false), 0) << "no weapon clump";
    ped->weaponClump = SgClumpCreate();
    ped->muzzleFlashFrame = SgFrameCreate();
    struct Case {
        int32_t ms;
        bool left;
        int16_t step;
    } cases[] = {{50, false, 200}, {30, true, 333}, {0, false, 0}, {7, false, 1428}};
    for (const Case& c : cases) {
        ASSERT_EQ(ped->StartGunFlash(c.ms, c.left), 1);
        EXPECT_EQ(c.left ? ped->leftMuzzleFlashTime : ped->muzzleFlashTime, 10000) << c.ms;
        EXPECT_EQ(c.left ? ped->leftMuzzleFlashStep : ped->muzzleFlashStep, c.step) << c.ms;
    }
    // A step of 1.0 is 20 ms: a 50 ms flash loses 4000 a step and stops at 0.
    ped->StartGunFlash(50, false);
    const int16_t expected[] = {6000, 2000, 0, 0};
    for (int16_t e : expected) {
        ped->ControlStep();
        EXPECT_EQ(ped->muzzleFlashTime, e);
    }
    // The clump and the frame have to go here, while the engine scope is still open. The ped
    // outlives this test body and is deleted in TearDown, so its pointers are cleared as well.
    SgFrameDestroy(ped->muzzleFlashFrame);
    ped->muzzleFlashFrame = nullptr;
    SgClumpDestroy(ped->weaponClump);
    ped->weaponClump = nullptr;
}

TEST_F(PedWeaponsTest, MountingAGunnerOnAVehicle)
{
    CVehicleEntity* truck = Vehicle(BoxModel(CVec3(-1, -3, -1), CVec3(1, 3, 1)), CVec3(10, 0, 1));
    CPedEntity* gunner = Ped(4, CVec3(0, 0, 1));
    gunner->ReceiveWeapon(22, 12);
    gunner->SelectWeapon(22);
    // Outside the arc on purpose: the left side is pi/2 = 1.5708 and the arc 0.5, so the mount has
    // to pull 3.0 back to 2.0708.
    gunner->heading = 3.0f;
    EXPECT_EQ(gunner->MountOnEntity(truck, 1, 30, 0, -2, 1.5f, 0.5f), truck);
    EXPECT_EQ(gunner->attachedTo, truck);
    EXPECT_EQ(gunner->CurrentWeaponType(), 30);
    EXPECT_EQ(gunner->weapons[5].ammoTotal, 30000);
    EXPECT_EQ(gunner->stowedWeaponType, 22);
    EXPECT_EQ(gunner->stowedAmmo, 12);
    // The offset (0, -2, 1.5) is added to the unrotated truck at (10, 0, 1).
    EXPECT_EQ(gunner->GetPosition(), CVec3(10, -2, 2.5f));
    // Facing left of the truck (+pi/2), within the arc of 0.5.
    EXPECT_NEAR(gunner->heading, 1.5707964f + 0.5f, 1e-5f);
    EXPECT_TRUE(gunner->IsStanding());
    EXPECT_EQ(gunner->m_damageEntity, truck);

    // Dismounting undoes the mount: the mounted weapon loses its ammunition, the pistol returns
    // with its 12 rounds, and the ped uses collision again.
    gunner->DismountFromEntity();
    EXPECT_EQ(gunner->attachedTo, nullptr);
    EXPECT_EQ(gunner->CurrentWeaponType(), 22);
    EXPECT_EQ(gunner->weapons[2].ammoTotal, 12);
    EXPECT_EQ(gunner->weapons[5].ammoTotal, 0);
    EXPECT_EQ(gunner->stowedWeaponType, 55);
    EXPECT_TRUE(gunner->HasFlag(ENTITY_FLAG_USES_COLLISION));

    // A mount is refused with null when there is no entity, and also when the ped already sits in
    // a vehicle.
    EXPECT_EQ(gunner->MountOnEntity(nullptr, 0, 30, 0, 0, 0, 1), nullptr);
    gunner->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    EXPECT_EQ(gunner->MountOnEntity(truck, 0, 30, 0, 0, 0, 1), nullptr);
}

TEST_F(PedWeaponsTest, AMountedPlayerGetsTheViewOfItsWeapon)
{
    CVehicleEntity* truck = Vehicle(BoxModel(CVec3(-1, -3, -1), CVec3(1, 3, 1)), CVec3(10, 0, 1));
    CPedEntity* player = Player();
    ASSERT_EQ(player->MountOnEntity(truck, 0, 43, 0, 0, 1, 1), truck);
    EXPECT_EQ(CGameCamera::weaponViewMode, 46);
    EXPECT_EQ(player->pedState, PED_SNIPER_MODE);
    EXPECT_FALSE(player->HasFlag(ENTITY_FLAG_USES_COLLISION));
    player->DismountFromEntity();
    ASSERT_EQ(player->MountOnEntity(truck, 0, 30, 0, 0, 1, 1), truck);
    EXPECT_EQ(CGameCamera::weaponViewMode, 45);
    // This is a global that the shared set-up does not reset, so it must not leak into the next
    // test.
    CGameCamera::weaponViewMode = 0;
}

TEST_F(PedWeaponsTest, CarriedObjectsComeAndGoWithTheCarryTask)
{
    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    // A baseline to compare with: the later counts show whether a replaced or dropped object was
    // really removed from the pool.
    const int32_t objects = CEntityPools::ms_objectPool->CountInUse();
    CWorldEntity* box = ped->GiveCarriedObject(400, false);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ped->GetCarriedObject(), box);
    ASSERT_NE(ped->GetCarryTask(), nullptr);
    EXPECT_EQ(ped->GetCarryTask()->bone, 6);
    EXPECT_EQ(ped->mind->taskManager.GetSecondary(4), ped->GetCarryTask());
    EXPECT_EQ(ped->GiveCarriedObject(401, false), nullptr) << "already carrying";
    // With true as the second argument the load is exchanged, where false refuses a ped whose
    // hands are full.
    CWorldEntity* other = ped->GiveCarriedObject(401, true);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(ped->GetCarriedObject(), other);
    EXPECT_EQ(CEntityPools::ms_objectPool->CountInUse(), objects + 1) << "the replaced object is gone";

    // Picking up a weapon makes a street ped drop its kind-6 load.
    ped->SetPendingWeapon(22, 10);
    EXPECT_EQ(ped->GetCarriedObject(), nullptr);
    EXPECT_EQ(CEntityPools::ms_objectPool->CountInUse(), objects);
}

TEST_F(PedWeaponsTest, ArmingByPedTypeAndSeed)
{
    struct Case {
        int32_t type;
        uint16_t seed;
        int32_t current;
        bool pistol, knife;
    } cases[] = {
        {7, 0x000, 22, true, false},    // gang member with a low seed: pistol
        {7, 0x3f0, 0, false, false},    // a high seed: unarmed
        {17, 0x000, 22, true, true},    // a dealer gets both, the pistol last
        {17, 0x0c8, 22, true, false},   // seed & 0x3f8 = 200: no knife
        {4, 0x000, 0, false, false},    // civilians are not armed
    };
    for (const Case& c : cases) {
        CPedEntity* ped = Ped(c.type, CVec3(0, 0, 1));
        // The draw is taken from m_random, so overwriting the value given at construction fixes
        // the outcome. Seed 0x0c8 is 200 after the mask 0x3f8: enough to cost the dealer the knife
        // but not the pistol.
        ped->m_random = c.seed;
        ped->ArmIfUnarmed();
        EXPECT_EQ(ped->CurrentWeaponType(), c.current) << c.type << "/" << c.seed;
        EXPECT_EQ(ped->HasWeapon(22), c.pistol) << c.type << "/" << c.seed;
        EXPECT_EQ(ped->HasWeapon(4), c.knife) << c.type << "/" << c.seed;
    }
    CPedEntity* mission = Ped(7, CVec3(0, 0, 1));
    // A gang member created by a mission is left unarmed, since its weapons are the mission's
    // affair.
    mission->creatorKind = PED_CREATOR_MISSION;
    mission->ArmIfUnarmed();
    EXPECT_EQ(mission->CurrentWeaponType(), 0);

    CPedEntity* player = Player();
    player->ArmWithDefaultWeapon();
    EXPECT_EQ(player->CurrentWeaponType(), 22);
    EXPECT_EQ(player->weapons[2].ammoTotal, 200);
}

} // namespace
