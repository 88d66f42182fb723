/*
 * Checks how the control task turns weapon type, input and target into a command, a task, a camera
 * view or a kill. A test arms the player through Arm(), sets fake touch widgets or a fake gamepad,
 * and calls HandleWeapon directly. Results are often read from secondary slot 0 (fight, gun or
 * throw) or primary slot 3 (goggles, stealth kill). Weapon records, widgets and the player record
 * are static, so Arm() copies a record before changing it and TearDown puts it back. Several tests
 * call HandleWeapon repeatedly because a later call depends on state from an earlier one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CrimeReporter.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/LockOnReticles.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/PedIk.h"
#include "Code/script/ScriptEngine.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/FightTasks.h"
#include "Code/tasks/IkTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/PlayerControlTasks.h"
#include "Code/tasks/UseGunTask.h"
#include "Code/tasks/WeaponReactionTasks.h"
#include "testkit/InputFakes.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/TouchFakes.h"
#include "testkit/WantedWatch.h"
#include "testkit/WeaponSoundLog.h"
#include "Code/gameplay/WantedState.h"
#include "testkit/SpeechLog.h"

namespace {

using testkit::TaskTestWorld;
using Control = CTaskSimplePlayerControl;

constexpr int32_t kGunGroup = 13;     // "colt45": the reload anims 226 and 227
constexpr int32_t kKnifeGroup = 87;   // "stealth_kn": the stealth-ready anim 347
// These ids index both CTouchControls::widgets and the fixture's own array of fakes; W() joins the
// two.
constexpr int32_t kWidgetFire = 1;
constexpr int32_t kWidgetBlock = 19;
constexpr int32_t kWidgetScopeFire = 21;
// Stands for a fire burning on the ped; the pointer is only tested against null.
int burningMarker = 0;

class PlayerWeaponTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        TaskTestWorld::SetTimeStep(1.0f);
        // The settings table is static and may have been filled by an earlier test; an empty first
        // key means that Init has not run yet.
        if (!CMobileSettings::rows[0].key)
            CMobileSettings::Init();
        targetingSetting = CMobileSettings::rows[CMobileSettings::FindRow("MOB_TAR")].value;
        CMobileSettings::rows[CMobileSettings::FindRow("MOB_TAR")].value = 0;
        savedData = CPlayerRecord::ms_players[0].playerData;
        // The ped's playerData will point at this static record, so the record is cleared first,
        // and the earlier contents go back only after the ped has been detached.
        CPlayerRecord::ms_players[0].playerData = CPlayerData{};
        player = world.AddPed(0);
        player->playerData = &CPlayerRecord::ms_players[0].playerData;
        CPlayerRecord::ms_players[0].ped = player;
        CPlayerRecord::currentPlayer = 0;
        CGameCamera::weaponViewMode = 0;
        CGameCamera::views[CGameCamera::activeView].mode = 0;
        CLockOnReticles::reticles[0] = {};
        CCrimeReporter::Reset();
    }
    void TearDown() override
    {
        for (CTouchWidget*& w : CTouchControls::widgets)
            w = nullptr;
        CInputDevices::Shutdown();
        for (auto& [data, record] : savedRecords)
            *data = record;
        CScriptEngine::playerModeWord = 0;
        CGameCamera::weaponViewMode = 0;
        CGameCamera::views[CGameCamera::activeView].mode = 0;
        player->SetTargetEntity(nullptr);
        player->playerData = nullptr;
        CPlayerRecord::ms_players[0].ped = nullptr;
        CPlayerRecord::ms_players[0].playerData = savedData;
        CMobileSettings::rows[CMobileSettings::FindRow("MOB_TAR")].value = targetingSetting;
    }

    testkit::FakeTouchWidget& W(int32_t id)
    {
        CTouchControls::widgets[id] = &widgets[id];
        return widgets[id];
    }
    testkit::FakeInputDevice* Device(int32_t kind)
    {
        // The test does not delete the device itself; CInputDevices::Shutdown() ends its use,
        // between the rows of a table or in TearDown.
        auto* d = new testkit::FakeInputDevice(kind);
        CInputDevices::handler[0] = d;
        return d;
    }
    // The player holds a weapon of the type, drawn, with these weapon data.
    CWeaponData& Arm(int32_t type, int32_t fireType, uint32_t flags = 0, int32_t animGroup = 0)
    {
        // Slot 2 is used whatever the weapon type is, and chosenWeaponSlot is set to match, so
        // that the weapon counts as the drawn one. The test about letting go of the aim breaks
        // this match on purpose.
        player->weapons[2].weaponType = static_cast<uint32_t>(type);
        player->weapons[2].state = CWeaponInstance::STATE_READY;
        player->currentSlot = 2;
        Data().chosenWeaponSlot = 2;
        // The record of the ped's skill, and the skill 1 record some steps read, alike.
        for (CWeaponData* data : {&CWeaponData::Get(type, player->CurrentWeaponSkill()), &CWeaponData::Get(type, 1)}) {
            // Only the first copy is kept. A test may arm the same type several times, and at
            // skill 1 both pointers are the same record; a later copy would hold the test's own
            // values.
            if (!savedRecords.count(data))
                savedRecords[data] = *data;
            data->fireType = fireType;
            data->flags = flags;
            data->animGroup = animGroup;
            data->targetRange = 30.0f;
        }
        return CWeaponData::Get(type, player->CurrentWeaponSkill());
    }
    CPlayerData& Data() { return *player->playerData; }
    // Sets the two marks that the control task itself clears when the aim is let go: bit 0x8 and
    // aimingFlag.
    void Aim()
    {
        Data().flags |= 0x8;
        Data().aimingFlag = 1;
    }
    CTask* Slot0() const { return player->mind->taskManager.GetSecondary(0); }
    // A ped standing a few units in front of the player (the player faces +y), facing it.
    CPedEntity* PedAhead(float distance)
    {
        CPedEntity* ped = world.AddPed(4);
        ped->SetPosition(CVec3(0.0f, distance, 0.0f));
        ped->heading = ped->desiredHeading = 3.14159265f;
        ped->ApplyHeading();
        return ped;
    }
    // A ped close in front of the player with its back to it: a bystander within reach.
    CPedEntity* VictimAhead()
    {
        // At distance 1.0 it is inside the 2.5 reach, and heading 0 is the player's own direction,
        // so the player is behind it. The stealth kill needs both.
        CPedEntity* ped = PedAhead(1.0f);
        ped->heading = ped->desiredHeading = 0.0f;
        ped->ApplyHeading();
        return ped;
    }

    // Declared first and so destroyed last: the task, the fakes and the saved records go while the
    // world's peds still exist.
    TaskTestWorld world{{{Control::kStealthReadyAnim, 1.0f}, {226, 0.5f}, {227, 0.5f}}, {kGunGroup, kKnifeGroup}};
    testkit::FakeTouchWidget widgets[CTouchControls::kWidgetSlots];
    std::map<CWeaponData*, CWeaponData> savedRecords;
    CPlayerData savedData;
    int32_t targetingSetting = 0;
    CPedEntity* player = nullptr;
    Control task;
};

TEST_F(PlayerWeaponTest, FireTypesAndInputsGiveTheirCommands)
{
    struct Row {
        const char* what;
        int32_t weaponType, fireType;
        bool reloading, aiming;
        int32_t device;             // 0 touch, 1 gamepad
        bool fireHeld, blockHeld, targetingHeld, scopeFireReleased;
        int32_t slotType;           // -1 empty
        int32_t command;
    } rows[] = {
        {"melee strike", 1, WEAPON_FIRE_MELEE, false, false, 0, true, false, false, false, 1016, 11},
        {"melee strike while targeting", 1, WEAPON_FIRE_MELEE, false, false, 1, true, false, true, false, 1016, 12},
        {"melee block", 1, WEAPON_FIRE_MELEE, false, false, 1, false, true, false, false, 1016, 2},
        {"melee without input", 1, WEAPON_FIRE_MELEE, false, false, 0, false, false, false, false, -1, 0},
        {"gun fires while aiming", 22, WEAPON_FIRE_INSTANT_HIT, false, true, 0, true, false, false, false, 1017, 2},
        {"reloading gun only aims", 22, WEAPON_FIRE_INSTANT_HIT, true, true, 0, true, false, false, false, 1017, 1},
        {"first touch of a gun aims", 22, WEAPON_FIRE_INSTANT_HIT, false, false, 0, true, false, false, false, 1017, 1},
        {"area weapon fires", 37, WEAPON_FIRE_AREA_EFFECT, false, true, 0, true, false, false, false, 1017, 2},
        {"grenade is thrown", 16, WEAPON_FIRE_PROJECTILE, false, false, 0, true, false, false, false, 1018, 0},
        {"rocket fires", 35, WEAPON_FIRE_PROJECTILE, false, true, 0, false, false, false, true, 1017, 2},
    };
    // slotType is the type number of the task expected in secondary slot 0: 1016 fight, 1017 gun,
    // 1018 throw. The command column is compared only for the first two, so the 0 in the throw row
    // is a filler. The rows for weapon 22 differ by state alone: with fire held the gun gets 2
    // while aiming, but 1 when it is reloading or not yet aimed.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The slot, the devices and the player data are emptied for each row, so a task or an aim
        // left by one row cannot answer for the next.
        player->mind->taskManager.AssignSecondary(nullptr, 0);
        CInputDevices::Shutdown();
        Data() = CPlayerData{};
        Arm(r.weaponType, r.fireType);
        // Has to follow Arm(), which sets the weapon to ready.
        if (r.reloading)
            player->CurrentWeapon().state = CWeaponInstance::STATE_RELOADING;
        if (r.aiming)
            Aim();
        testkit::FakeInputDevice* device = r.device ? Device(r.device) : nullptr;
        // All three values are written in each row, because the fakes keep what the row before has
        // set.
        W(kWidgetFire).held = r.fireHeld;
        W(kWidgetBlock).held = r.blockHeld;
        W(kWidgetScopeFire).released = r.scopeFireReleased;
        if (device && r.blockHeld)
            device->down[HID_MAPPING_BLOCK] = 1.0f;
        if (device && r.targetingHeld)
            device->down[MAPPING_ENTER_AND_EXIT_TARGETING] = 1.0f;

        task.HandleWeapon(player);

        CTask* slot = Slot0();
        // Stops the test on a wrong type, since the static casts below check nothing at run time.
        // A task type here also rules out null, which gives -1.
        ASSERT_EQ(slot ? slot->GetTypeId() : -1, r.slotType);
        if (r.slotType == 1016) {
            EXPECT_EQ(static_cast<CTaskSimpleFight*>(slot)->requestedCommand, r.command);
        } else if (r.slotType == 1017) {
            EXPECT_EQ(static_cast<CTaskSimpleUseGun*>(slot)->requestedCommand, r.command);
        }
    }
}

TEST_F(PlayerWeaponTest, ThrowIsReleasedWhenFireLetsGo)
{
    Arm(16, WEAPON_FIRE_PROJECTILE);
    W(kWidgetFire).held = 1;
    task.HandleWeapon(player);
    ASSERT_TRUE(Slot0() && Slot0()->GetTypeId() == 1018);
    auto* throwTask = static_cast<CTaskSimpleThrowProjectile*>(Slot0());
    // The clock is moved by hand, so that the hold time can be checked exactly: 200 ms between the
    // press and the release.
    TaskTestWorld::SetTime(TaskTestWorld::Time() + 200);
    task.HandleWeapon(player);
    EXPECT_EQ(throwTask->released, 0);   // still held

    W(kWidgetFire).held = 0;
    task.HandleWeapon(player);
    EXPECT_EQ(throwTask->released, 1);
    EXPECT_EQ(throwTask->holdTime, 200);

    // A task of another kind in slot 0 is asked to give way, not replaced.
    player->mind->taskManager.AssignSecondary(nullptr, 0);
    player->mind->taskManager.AssignSecondary(new CTaskSimpleFight(nullptr, 0, 2000), 0);
    W(kWidgetFire).held = 1;
    task.HandleWeapon(player);
    // An empty slot and a remaining fight both pass; what must not happen is a throw appearing in
    // the same call.
    EXPECT_NE(Slot0() ? Slot0()->GetTypeId() : -1, 1018);
}

TEST_F(PlayerWeaponTest, TargetPressEntersTheWeaponViewOfTheWeapon)
{
    struct Row {
        int32_t type;
        uint16_t mode;
    } rows[] = {{34, 7}, {35, 8}, {36, 51}, {43, 46}, {33, 34}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        CGameCamera::weaponViewMode = 0;
        // The row before leaves the ped in PED_SNIPER_MODE, which would make the state check below
        // pass by itself.
        player->ChangeState(PED_IDLE);
        Data() = CPlayerData{};
        // Nonzero on purpose, so that the clearing by weapon 36 is visible.
        Data().scopeWords[0] = Data().scopeWords[1] = 9;
        Arm(r.type, WEAPON_FIRE_INSTANT_HIT, r.type == 33 ? 0u : 0x4u);
        W(kWidgetBlock).released = 1;   // the target widget of the scoped weapons on touch
        task.HandleWeapon(player);
        EXPECT_EQ(CGameCamera::weaponViewMode, r.mode);
        EXPECT_EQ(player->pedState, PED_SNIPER_MODE);
        EXPECT_EQ(Slot0(), nullptr);   // the frame's handling ended there
        if (r.type == 36) {
            EXPECT_EQ(Data().scopeTimer, static_cast<int32_t>(TaskTestWorld::Time()));
            EXPECT_EQ(Data().scopeWords[0], 0);
        }
    }

    // Without the press a scoped weapon lowers the gun and drops the lock-on flag.
    CGameCamera::weaponViewMode = 0;
    W(kWidgetBlock).released = 0;
    Arm(34, WEAPON_FIRE_INSTANT_HIT, 0x4);
    auto* gun = new CTaskSimpleUseGun(nullptr, 1, 1, false, 0.0f, 0.0f, 0.0f);
    player->mind->taskManager.AssignSecondary(gun, 0);
    Data().flags |= 0x4;
    task.HandleWeapon(player);
    EXPECT_EQ(gun->requestedCommand, USEGUN_STOP);
    EXPECT_EQ(Data().flags & 0x4, 0u);

    // A ped on fire enters no view and loses the scope timer of weapon 36.
    Arm(36, WEAPON_FIRE_PROJECTILE, 0x4);
    Data().scopeTimer = 5;
    CFireInstance* burning = reinterpret_cast<CFireInstance*>(&burningMarker);
    // Set only around the one call: the pointer does not lead to a real fire, and clean-up code
    // must not find it.
    player->fire = burning;
    W(kWidgetBlock).released = 1;
    task.HandleWeapon(player);
    player->fire = nullptr;
    EXPECT_EQ(CGameCamera::weaponViewMode, 0);
    EXPECT_EQ(Data().scopeTimer, 0);
}

TEST_F(PlayerWeaponTest, UseWeaponsPutOnGogglesOrFire)
{
    Arm(44, WEAPON_FIRE_USE);
    W(kWidgetFire).released = 1;
    task.HandleWeapon(player);
    CTask* primary = player->mind->taskManager.GetPrimary(3);
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->GetTypeId(), 1604);
    EXPECT_EQ(Data().actionTaken, 1);

    Arm(40, WEAPON_FIRE_USE);
    CWeaponInstance& detonator = player->CurrentWeapon();
    detonator.ammoTotal = detonator.ammoInClip = 1;
    // The fire widget is still released from the goggles part, so this call uses up the single
    // round. With the release gone, the refilled round must stay.
    task.HandleWeapon(player);
    EXPECT_EQ(detonator.ammoTotal, 0) << "the detonator went off";
    W(kWidgetFire).released = 0;
    detonator.ammoTotal = detonator.ammoInClip = 1;
    task.HandleWeapon(player);
    EXPECT_EQ(detonator.ammoTotal, 1);
}

TEST_F(PlayerWeaponTest, CameraFiresFromAboveThePedOnlyInItsViewAfterItsTimer)
{
    Arm(43, WEAPON_FIRE_CAMERA);
    Aim();
    W(kWidgetScopeFire).released = 1;
    player->SetPosition(CVec3(1.0f, 2.0f, 3.0f));
    player->CurrentWeapon().ammoTotal = player->CurrentWeapon().ammoInClip = 10;
    // Photos taken count in statistic 166.
    const float firedBefore = CStatTracker::ReadValue(166);
    // The three calls add one condition at a time: a released fire button alone, then view mode
    // 46, then a timer in the past. A nextShotTime equal to the current time still blocks the
    // shot.
    task.HandleWeapon(player);
    EXPECT_EQ(CStatTracker::ReadValue(166), firedBefore);   // not in the camera view
    CGameCamera::views[CGameCamera::activeView].mode = 46;
    player->CurrentWeapon().nextShotTime = TaskTestWorld::Time();
    task.HandleWeapon(player);
    EXPECT_EQ(CStatTracker::ReadValue(166), firedBefore);   // the timer is not past yet
    player->CurrentWeapon().nextShotTime = TaskTestWorld::Time() - 1;
    task.HandleWeapon(player);
    EXPECT_EQ(CStatTracker::ReadValue(166), firedBefore + 1.0f);
    EXPECT_EQ(CWeaponData::photoFlashFrames, 2);
    CWeaponData::photoTaken = CWeaponData::photoFlash = CWeaponData::photoFlashFrames = 0;
}

TEST_F(PlayerWeaponTest, StealthKillNeedsTheReadyAnimMoreThanHalfIn)
{
    CWantedState wanted;   // the player's, for the crime the kill reports
    // The record points at a local object, so the pointer is cleared again before the test ends.
    CPlayerRecord::ms_players[0].playerData.wanted = &wanted;
    WeaponSoundLog sounds;
    Arm(4, WEAPON_FIRE_MELEE, 0, kKnifeGroup);
    CPedEntity* victim = VictimAhead();
    player->SetTargetEntity(victim);

    // With fire up, the first call only starts the ready anim. The kill needs a later call with
    // fire held and the anim blended in by more than half, so 0.5 fails and 0.51 passes.
    task.HandleWeapon(player);
    CAnimBlendAssociation* ready = TaskTestWorld::Anim(player, Control::kStealthReadyAnim);
    ASSERT_NE(ready, nullptr);
    ready->blendAmount = 0.5f;
    W(kWidgetFire).held = 1;
    task.HandleWeapon(player);
    EXPECT_EQ(player->mind->taskManager.GetPrimary(3), nullptr);
    EXPECT_EQ(testkit::QueuedCrimeCount(wanted), 0);

    ready->blendAmount = 0.51f;
    task.HandleWeapon(player);
    CTask* kill = player->mind->taskManager.GetPrimary(3);
    ASSERT_NE(kill, nullptr);
    EXPECT_EQ(kill->GetTypeId(), 1027);
    EXPECT_EQ(testkit::LastQueuedKind(wanted), 18);
    EXPECT_EQ(wanted.crimes[0].victim, victim);
    CPlayerRecord::ms_players[0].playerData.wanted = nullptr;
    EXPECT_EQ(sounds.SoundIndices(), (std::vector<int16_t>{81, 47})) << "the knife kill's two sounds";
    EXPECT_NE(victim->mind->eventQueue.FindByType(9), nullptr);
    EXPECT_EQ(player->target, nullptr);
}

TEST_F(PlayerWeaponTest, StealthReadyAnimFadesWhenTheKillIsNoLongerPossible)
{
    Arm(4, WEAPON_FIRE_MELEE, 0, kKnifeGroup);
    CPedEntity* victim = VictimAhead();
    player->SetTargetEntity(victim);
    task.HandleWeapon(player);
    CAnimBlendAssociation* ready = TaskTestWorld::Anim(player, Control::kStealthReadyAnim);
    ASSERT_NE(ready, nullptr);
    player->mind->taskManager.AssignSecondary(nullptr, 0);
    Data().moveBlend = 1.9f;   // running: no kill
    task.HandleWeapon(player);
    // The anim is not cut off: a blend delta of -2 lets it fade, and the amount must not have gone
    // below zero.
    EXPECT_FLOAT_EQ(ready->blendDelta, -2.0f);
    EXPECT_GE(ready->blendAmount, 0.0f);
}

TEST_F(PlayerWeaponTest, NoStealthKillOnAPedThatIsNotABystanderInReach)
{
    // Rows failing the quick test never start the ready anim; the others start it but the attack kills nobody.
    struct Row {
        const char* what;
        void (*change)(CPedEntity* player, CPedEntity* victim);
        bool readies;
    } rows[] = {
        {"in a vehicle", [](CPedEntity*, CPedEntity* v) { v->SetPedFlag(PED_FLAG_IN_VEHICLE, true); }, false},
        {"flag 26", [](CPedEntity*, CPedEntity* v) { v->SetPedFlag(26, true); }, false},
        {"head below", [](CPedEntity*, CPedEntity* v) { v->GetFullMatrix().up = CVec3(0.0f, 0.0f, -1.0f); }, false},
        {"beyond 2.5", [](CPedEntity*, CPedEntity* v) { v->SetPosition(CVec3(0.0f, 2.6f, 0.0f)); }, true},
        {"facing the player",
         [](CPedEntity*, CPedEntity* v) {
             v->heading = 3.14159265f;
             v->ApplyHeading();
         },
         true},
        {"attacking the player",
         [](CPedEntity* p, CPedEntity* v) {
             v->mind->taskManager.AssignPrimary(new CTaskComplexAttackPed(p, -1, 0, 0, 0, 0), 2);
         },
         true},
        {"hostile, holding an event the player caused",
         [](CPedEntity* p, CPedEntity* v) {
             // Two parts are set together: the relation bit for the player's ped type makes the
             // victim hostile, and the event names the player as its cause. The squad row below
             // does the same with another relation word and the squad's event.
             v->relationWords[4] |= CPedTypeRelations::TypeBit(p->pedType);
             v->mind->responder.currentEvent = new CEventHurt(p, 0, 0, 0, 0);
         },
         true},
        {"hostile, its squad answering an event the player caused",
         [](CPedEntity* p, CPedEntity* v) {
             v->relationWords[3] |= CPedTypeRelations::TypeBit(p->pedType);
             const int32_t index = CPedSquad::Allocate();
             CPedSquad& squad = CPedSquad::squadTable[index];
             squad.Enlist(v);
             squad.orders.currentEvent = new CEventForGroup(v, new CEventHurt(p, 0, 0, 0, 0));
         },
         true},
    };
    Arm(4, WEAPON_FIRE_MELEE, 0, kKnifeGroup);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The last row allocates a squad and enlists its victim, so the table is emptied for each
        // row and once more after the loop.
        testkit::ResetPedSquads();
        CPedEntity* victim = VictimAhead();
        r.change(player, victim);
        player->SetTargetEntity(victim);
        // The first call runs without fire, so it can only start the ready anim, which separates
        // the rows that fail the quick test from the rest.
        W(kWidgetFire).held = 0;
        task.HandleWeapon(player);
        CAnimBlendAssociation* ready = TaskTestWorld::Anim(player, Control::kStealthReadyAnim);
        ASSERT_EQ(ready != nullptr, r.readies);
        // Fully blended in, the anim cannot be the reason for a refusal; only the row's own change
        // is left.
        if (ready)
            ready->blendAmount = 1.0f;
        W(kWidgetFire).held = 1;
        task.HandleWeapon(player);
        EXPECT_EQ(player->mind->taskManager.GetPrimary(3), nullptr);
        EXPECT_EQ(victim->mind->eventQueue.FindByType(9), nullptr);
        player->SetTargetEntity(nullptr);
        player->mind->taskManager.AssignSecondary(nullptr, 0);
        W(kWidgetFire).held = 0;
        // The next row must start without the anim, or its check would see this one. For rows that
        // did not start it the pointer is null, and deleting null does nothing.
        delete TaskTestWorld::Anim(player, Control::kStealthReadyAnim);
    }
    testkit::ResetPedSquads();
}

TEST_F(PlayerWeaponTest, LockOnUpkeepAccuracyAndReloadAnim)
{
    Arm(22, WEAPON_FIRE_INSTANT_HIT, 0x1);
    Data().flags |= 0x4;   // lock-on active without a target
    CGameCamera::weaponViewMode = 53;
    task.HandleWeapon(player);
    // The active lock-on keeps the first reticle alive for 400 ms from now. Bit 0x1 of the weapon
    // flags goes with accuracy 95, and without it the value is 100.
    EXPECT_EQ(CLockOnReticles::reticles[0].expiry, CFrameClock::gameTimeMs + 400);
    EXPECT_EQ(player->accuracy, 95);
    EXPECT_EQ(Data().flags & 0x4, 0u);   // follows the missing target
    Arm(22, WEAPON_FIRE_INSTANT_HIT, 0x0);
    task.HandleWeapon(player);
    EXPECT_EQ(player->accuracy, 100);

    Arm(22, WEAPON_FIRE_INSTANT_HIT, 0x1000, kGunGroup);
    player->CurrentWeapon().state = CWeaponInstance::STATE_RELOADING;
    task.HandleWeapon(player);
    EXPECT_NE(TaskTestWorld::Anim(player, CTaskSimpleUseGun::kAnimReload), nullptr);
    // The call before left the reload anim on the ped; now that a gun task holds slot 0, the
    // reload must also reach it as a command.
    auto* gun = new CTaskSimpleUseGun(nullptr, 1, 1, false, 0.0f, 0.0f, 0.0f);
    player->mind->taskManager.AssignSecondary(gun, 0);
    task.HandleWeapon(player);
    EXPECT_EQ(gun->requestedCommand, USEGUN_RELOAD);
}

TEST_F(PlayerWeaponTest, AimingAtAPedThatSeesThePlayerThreatensIt)
{
    struct Row {
        int32_t weaponType, fireType;
        float distance;
        bool told, speaks;
    } rows[] = {
        {22, WEAPON_FIRE_INSTANT_HIT, 5.0f, true, true},
        {23, WEAPON_FIRE_INSTANT_HIT, 5.0f, true, false},   // the silenced pistol says nothing
        {22, WEAPON_FIRE_INSTANT_HIT, 40.0f, false, false}, // beyond the ped's sight
        {37, WEAPON_FIRE_AREA_EFFECT, 5.0f, false, false},
    };
    SpeechLog speech;
    SpeechLog::Voice(player);
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.weaponType << " at " << r.distance);
        Arm(r.weaponType, r.fireType);
        CPedEntity* target = PedAhead(r.distance);
        SpeechLog::Hush();
        // The event and the speech are separate outcomes: at 5 units weapon 22 gives both and
        // weapon 23 the event alone, while weapon 37, or weapon 22 at 40 units, gives neither.
        task.ThreatenTarget(player, target);
        // Without decision tables the ped keeps no response, but the event reached it.
        EXPECT_EQ(target->mind->topEventTypeSinceScript == 31, r.told);
        EXPECT_EQ(SpeechLog::Said(player) == 176, r.speaks);
    }
}

TEST_F(PlayerWeaponTest, LockedOnGunAimsAtItsTargetAndLooksAtIt)
{
    Arm(22, WEAPON_FIRE_INSTANT_HIT, 0x2);
    CPedEntity* target = PedAhead(6.0f);
    player->SetTargetEntity(target);
    // One call has to join several parts: the camera gets its view mode and aim point, the gun
    // task its target, and the look-at task in the IK manager of secondary slot 5 is started for
    // the same ped.
    task.HandleWeapon(player);
    EXPECT_EQ(CGameCamera::weaponViewMode, 53);
    EXPECT_FLOAT_EQ(CGameCamera::playerAimPoint.y, 6.0f);
    ASSERT_TRUE(Slot0() && Slot0()->GetTypeId() == 1017);
    EXPECT_EQ(static_cast<CTaskSimpleUseGun*>(Slot0())->targetEntity, target);
    EXPECT_EQ(Data().flags & 0x4, 0x4u);
    EXPECT_EQ(CPedIkRequests::GetLookAtTarget(player), target);
    EXPECT_EQ(task.lookTarget, target);
    auto* ik = static_cast<CTaskSimpleIkManager*>(player->mind->taskManager.GetSecondary(5));
    ASSERT_NE(ik, nullptr);
    auto* look = static_cast<CTaskSimpleIkLookAt*>(ik->IkTaskAt(CTaskSimpleIkManager::kLookAtPlace));
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->duration, 9999999);
    EXPECT_EQ(look->blendingOut, 0);

    // Once the target is behind the player the look-at blends out.
    target->SetPosition(CVec3(0.0f, -6.0f, 0.0f));
    // At y = -6 the target is behind a player who faces +y. The look-at task is not removed but
    // told to blend out, so the pointer can still be read.
    task.HandleWeapon(player);
    EXPECT_EQ(look->blendingOut, 1);
}

TEST_F(PlayerWeaponTest, LettingGoOfTheAimLowersTheGunAndDropsTheTargets)
{
    Arm(22, WEAPON_FIRE_INSTANT_HIT);
    CPedEntity* target = PedAhead(6.0f);
    player->SetTargetEntity(target);
    auto* gun = new CTaskSimpleUseGun(nullptr, 1, 1, false, 0.0f, 0.0f, 0.0f);
    player->mind->taskManager.AssignSecondary(gun, 0);
    player->currentSlot = 3;   // the drawn weapon is not the current one: no targeting
    player->weapons[3].weaponType = 22;
    Aim();
    task.HandleWeapon(player);
    EXPECT_EQ(gun->requestedCommand, USEGUN_STOP);
    EXPECT_EQ(player->target, nullptr);
    EXPECT_EQ(Data().flags & 0x8, 0u);
    EXPECT_EQ(Data().aimingFlag, 0);

    // A second target alone is let go as well.
    player->secondTarget = target->TrackPointer(&player->secondTarget);
    // The first call already cleared target, so this one shows that a second target alone is
    // enough to trigger the release.
    task.HandleWeapon(player);
    EXPECT_EQ(player->secondTarget, nullptr);
    player->weapons[3].weaponType = 0;
}

}   // namespace

namespace {

TEST_F(PlayerWeaponTest, DeadLockOnTargetIsDroppedAtOnceWithoutGoreElseAfter300Ms)
{
    struct Row {
        bool gore;
        uint32_t deadFor;
        bool dropped;
    } rows[] = {{false, 0, true}, {true, 300, false}, {true, 301, true}};
    const uint8_t keptGore = CContentOptions::goreAllowed;
    // Without gore a dead target goes in the same call. With gore the limit is strict: 300 ms dead
    // keeps the lock and 301 drops it.
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "gore " << r.gore << " dead for " << r.deadFor);
        Arm(22, WEAPON_FIRE_INSTANT_HIT, 0x1);
        CContentOptions::goreAllowed = r.gore ? 1 : 0;
        CPedEntity* target = PedAhead(6.0f);
        target->pedState = PED_DEAD;
        // For a dead ped this field is read as the time of death, so now minus deadFor makes the
        // ped dead for exactly that long.
        target->bloodyFootprintCountdown = static_cast<int32_t>(TaskTestWorld::Time() - r.deadFor);
        player->SetTargetEntity(target);
        // HandleWeapon is called without Perform, which keeps this stamp, so the test itself marks
        // the previous frame as handled.
        task.lastFrame = CFrameClock::frameCounter - 1;
        task.HandleWeapon(player);
        EXPECT_EQ(player->target == nullptr, r.dropped);
    }
    CContentOptions::goreAllowed = keptGore;
}

}   // namespace

namespace {

TEST_F(PlayerWeaponTest, GunStrikesAPedLowCloseAhead)
{
    Arm(22, WEAPON_FIRE_INSTANT_HIT);
    Aim();
    W(kWidgetFire).held = 1;
    CPedEntity* down = PedAhead(0.8f);
    down->SetPosition(CVec3(0.0f, 0.8f, 0.5f));   // its head just above the player's feet
    player->SetTargetEntity(down);
    // The same input, held fire while aiming, gave command 2 in the table of inputs. A target this
    // close and low turns it into a strike in place of a shot.
    task.HandleWeapon(player);
    ASSERT_TRUE(Slot0() && Slot0()->GetTypeId() == 1017);
    EXPECT_EQ(static_cast<CTaskSimpleUseGun*>(Slot0())->requestedCommand, USEGUN_STRIKE);
}

}   // namespace
