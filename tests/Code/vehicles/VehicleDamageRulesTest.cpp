/*
 * Fires weapon hits at vehicles and checks what follows: how much health is lost, who is recorded
 * as the culprit, and whether the vehicle wrecks, starts a timer, loses a tyre, alerts its
 * occupants or raises the player's wanted level. Most tests use a vehicle whose wreck and puncture
 * methods only take notes, so the rules that lead to them can be checked alone. Bombs, repair and
 * engine smoke are tested on the same vehicle, while engine fire needs a real car and has its own
 * fixture. Scripts, statistics, models and the player record are global, so the main fixture
 * resets what its tests touch.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Code/ai/Event.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/CrimeReporter.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/gameplay/WantedState.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/vehicles/CarEntity.h"
#include "tests/Code/vehicles/CarTestWorld.h"
#include "tests/Code/vehicles/VehicleTestWorld.h"
#include "testkit/WantedWatch.h"

namespace {

// A vehicle that records its wrecks and tyre punctures.
class RecordingVehicle : public CVehicleEntity {
public:
    explicit RecordingVehicle(uint8_t source = 1) : CVehicleEntity(source) {}
    // Does not call the base class, so the vehicle keeps its status and can be hit again. A count
    // rather than a flag lets the tests catch a second wreck.
    void Wreck(CWorldEntity* culprit, bool) override
    {
        ++wrecks;
        wreckCulprit = culprit;
    }
    // Keeps the last tyre asked for and always reports success.
    bool PunctureTyre(int32_t tyre, bool) override
    {
        punctured = tyre;
        return true;
    }
    int32_t wrecks = 0;
    CWorldEntity* wreckCulprit = nullptr;
    // 0 stands for no puncture; the tyre numbers expected by the tests are 13, 14 and 15.
    int32_t punctured = 0;
};

// Has static lifetime because the global script list points to it while a test runs. SetUp and
// TearDown both empty that list.
CScriptThread g_mission;

// Provides a player ped registered as player 0 and two other peds, one of them used as the police
// attacker. Tests delete the vehicles they create themselves.
class VehicleDamageRulesTest : public VehicleTestWorld {
protected:
    void SetUp() override
    {
        VehicleTestWorld::SetUp();
        CStatTracker::WriteValue(1, 0.0f);   // no progress total: 0 % complete
        CCrimeReporter::Reset();
        CScriptEngine::activeList = nullptr;
        player = new CPlayerPedEntity(0);
        CPlayerRecord::ms_players[0].ped = player;
        police = Ped(6);
        other = Ped(4);
    }
    void TearDown() override
    {
        // Undoes the globals in an order that leaves no pointer to freed objects: the model slot
        // may hold a test's local model, and the player record is cleared before the ped is
        // deleted. The base world goes last because the peds were made in it.
        CScriptEngine::activeList = nullptr;
        CModelDefStore::ms_models[400] = nullptr;
        CStatTracker::WriteValue(1, 0.0f);   // no progress total: 0 % complete
        delete other;
        delete police;
        CPlayerRecord::ms_players[0].ped = nullptr;
        delete player;
        VehicleTestWorld::TearDown();
    }
    // Builds a vehicle with only the model index set, so masses are given by hand and no model is
    // needed. Status 0 is used for the player's vehicle and 3 for one driven by AI. The caller
    // owns the result.
    static RecordingVehicle* Vehicle(uint8_t status, float health, int32_t kind = 0)
    {
        auto* v = new RecordingVehicle(1);
        v->SetModelIndexOnly(400);
        v->m_mass = 1000.0f;
        v->m_turnMass = 2000.0f;
        v->SetStatus(status);
        v->health = health;
        v->vehicleKind = kind;
        // Kind 9, the two-wheeler, carries the same number as its physics class; the other kinds
        // used here get class 0.
        v->physicsClass = kind == 9 ? 9 : 0;
        return v;
    }
    static void RunMission(const char* name)
    {
        g_mission.Reset();
        g_mission.next = nullptr;
        // The name is copied without its terminator, so the zeroed buffer supplies it. The name
        // has to be shorter than the field.
        std::memset(g_mission.name, 0, sizeof(g_mission.name));
        std::memcpy(g_mission.name, name, std::strlen(name));
        g_mission.isMission = 1;
        CScriptEngine::activeList = &g_mission;
    }
    int32_t Wanted() const { return player->playerData->wanted->level; }

    CPlayerPedEntity* player = nullptr;
    CPedEntity* police = nullptr;
    CPedEntity* other = nullptr;
};

TEST_F(VehicleDamageRulesTest, WeaponDamageByAttackerStateAndWeapon)
{
    enum Who { kPlayer, kPolice, kNobody };
    // Expected is the health left. A player's car at 500 shot for 100 loses 95 and keeps 405; a
    // plane at 900 hit by a bullet loses 40 and keeps 860. At 200 the player's car refuses bullets
    // and explosions but still takes a punch.
    struct Case {
        const char* what;
        uint8_t status;
        float health;
        int32_t kind;
        Who who;
        int32_t weapon;
        float damage;
        float expected;
    } cases[] = {
        {"player's car at 200 shot by police: refused", 0, 200.0f, 0, kPolice, 22, 100.0f, 200.0f},
        {"player's car at 200 punched: scaled 0.95", 0, 200.0f, 0, kPolice, 1, 100.0f, 105.0f},
        {"player's car at 200 in an explosion: refused", 0, 200.0f, 0, kNobody, 19, 100.0f, 200.0f},
        {"player's car at 500 shot: scaled", 0, 500.0f, 0, kPolice, 22, 100.0f, 405.0f},
        {"AI car at 200 shot: full", 3, 200.0f, 0, kPolice, 22, 100.0f, 100.0f},
        {"plane hit by a rocket: full", 3, 900.0f, 4, kPolice, 19, 100.0f, 800.0f},
        {"plane hit by a bullet: 0.4", 3, 900.0f, 4, kPolice, 22, 100.0f, 860.0f},
        {"helicopter hit by a missile (20): full", 3, 900.0f, 3, kPolice, 20, 100.0f, 800.0f},
        {"helicopter hit by a free missile (35): 0.4", 3, 900.0f, 3, kPolice, 35, 100.0f, 860.0f},
        {"player ped's hit on an AI car", 3, 900.0f, 0, kPlayer, 22, 100.0f, 800.0f},
    };
    for (const Case& c : cases) {
        RecordingVehicle* v = Vehicle(c.status, c.health, c.kind);
        CWorldEntity* attacker = c.who == kPlayer ? static_cast<CWorldEntity*>(player)
                                 : c.who == kPolice ? static_cast<CWorldEntity*>(police)
                                                    : nullptr;
        v->TakeWeaponDamage(attacker, c.weapon, c.damage, v->GetPosition());
        EXPECT_NEAR(v->health, c.expected, 1e-3f) << c.what;
        // A refused hit must leave no trace: no attacker is recorded and the weapon keeps 255, its
        // value for none. An accepted hit records both, even when the attacker is null.
        if (c.expected == c.health) {
            EXPECT_EQ(v->lastDamageEntity, nullptr) << c.what;
            EXPECT_EQ(v->lastDamageWeapon, 255) << c.what;
        } else {
            EXPECT_EQ(v->lastDamageEntity, attacker) << c.what;
            EXPECT_EQ(v->lastDamageWeapon, c.weapon) << c.what;
        }
        delete v;
    }

    // Vehicles that cannot be damaged, and those the player alone may damage.
    RecordingVehicle* v = Vehicle(3, 500.0f);
    v->SetVehicleFlag(VehicleFlag::canBeDamaged, false);
    v->TakeWeaponDamage(police, 22, 100.0f, v->GetPosition());
    EXPECT_EQ(v->health, 500.0f);
    v->SetVehicleFlag(VehicleFlag::canBeDamaged, true);
    // With this bit set only the player's hits count: the police shot leaves 500, the player's
    // brings it to 400.
    v->m_physicalFlags |= 1u << 22;
    v->TakeWeaponDamage(police, 22, 100.0f, v->GetPosition());
    EXPECT_EQ(v->health, 500.0f);
    v->TakeWeaponDamage(player, 22, 100.0f, v->GetPosition());
    EXPECT_EQ(v->health, 400.0f);
    // The player's ped cannot harm the vehicle it stands attached to.
    player->attachedTo = v;
    v->TakeWeaponDamage(player, 22, 100.0f, v->GetPosition());
    EXPECT_EQ(v->health, 400.0f);
    // Cleared before the vehicle is deleted, so the player is not left attached to freed memory.
    player->attachedTo = nullptr;
    delete v;
}

TEST_F(VehicleDamageRulesTest, PlayerScalingDuringTheProtectedMission)
{
    // Completion alone gives 0.95 at 50 % and 0.42 at 100 %. The mission strap3 quarters either
    // value: 0.95 / 4 = 0.2375 and 0.42 / 4 = 0.105. Any other mission name changes nothing.
    struct Case {
        const char* mission;
        float completion;
        float factor;
    } cases[] = {
        {"strap3", 50.0f, 0.2375f}, {"strap3", 100.0f, 0.105f}, {"other", 50.0f, 0.95f}, {nullptr, 100.0f, 0.42f},
    };
    for (const Case& c : cases) {
        if (c.mission)
            RunMission(c.mission);
        else
            CScriptEngine::activeList = nullptr;
        // Statistic 0 is the progress made and statistic 1 the total, so 50 of 100 is 50 %. SetUp
        // leaves the total at 0, which counts as 0 % complete.
        CStatTracker::WriteValue(0, c.completion);
        CStatTracker::WriteValue(1, 100.0f);
        RecordingVehicle* v = Vehicle(0, 1000.0f);
        v->TakeWeaponDamage(police, 1, 100.0f, v->GetPosition());
        EXPECT_NEAR(v->health, 1000.0f - 100.0f * c.factor, 1e-3f) << (c.mission ? c.mission : "none");
        float impact = 100.0f;
        // The scaling is also called directly, since it changes its argument in place and must use
        // the same factor as a weapon hit.
        v->ScaleDamageForPlayer(impact);
        EXPECT_NEAR(impact, 100.0f * c.factor, 1e-4f);
        delete v;
    }
    // Only player-driven vehicles are scaled.
    RunMission("strap3");
    RecordingVehicle* ai = Vehicle(3, 1000.0f);
    float impact = 100.0f;
    ai->ScaleDamageForPlayer(impact);
    EXPECT_EQ(impact, 100.0f);
    delete ai;
}

TEST_F(VehicleDamageRulesTest, WreckingDelayedBlowUpAndCrimes)
{
    // Weapon 51 at the end of the health starts the blow-up timer instead of wrecking.
    RecordingVehicle* v = Vehicle(3, 50.0f);
    // The damage exceeds the health of 50, and health stops at 0 instead of going negative.
    v->TakeWeaponDamage(police, 51, 100.0f, v->GetPosition());
    EXPECT_EQ(v->health, 0.0f);
    EXPECT_EQ(v->wrecks, 0);
    EXPECT_GE(v->blowUpTimer, 1000);
    EXPECT_LE(v->blowUpTimer, 3047);
    EXPECT_EQ(v->blowUpCulprit, police);
    int32_t steps = 0;
    // The step limit keeps the test from hanging if the timer never runs out. At about 16.67 ms a
    // step, 1000 to 3047 ms takes roughly 60 to 183 steps; the 17 ms of slack below allows for one
    // step of rounding.
    while (v->wrecks == 0 && steps < 1000) {
        v->UpdateBlowUpTimer();
        ++steps;
    }
    EXPECT_EQ(v->wrecks, 1);
    EXPECT_EQ(v->wreckCulprit, police);
    EXPECT_GE(steps * 16.666666f, 1000.0f - 17.0f);
    EXPECT_LE(steps * 16.666666f, 3047.0f + 17.0f);
    // Nothing more is recorded once health is 0.
    v->TakeWeaponDamage(other, 22, 10.0f, v->GetPosition());
    EXPECT_EQ(v->lastDamageEntity, police);
    EXPECT_EQ(v->wrecks, 1);
    delete v;

    // Other weapons wreck at once; the player's kills are reported by kind.
    struct Case {
        int32_t kind;
        uint64_t flags;
        int32_t crime;
    } cases[] = {{4, 0, 16}, {3, 0, 12}, {0, 0, 20}, {0, VehicleFlag::isRemoteControlModel, 20}};
    CWantedState& wanted = *player->playerData->wanted;
    for (const Case& c : cases) {
        // Emptied for each case, so that the last queued crime can only come from this wreck.
        wanted.ClearQueuedCrimes();
        RecordingVehicle* w = Vehicle(3, 100.0f, c.kind);
        w->vehicleFlags |= c.flags;
        w->TakeWeaponDamage(player, 19, 500.0f, w->GetPosition());
        EXPECT_EQ(w->wrecks, 1);
        EXPECT_EQ(w->wreckCulprit, player);
        EXPECT_EQ(testkit::LastQueuedKind(wanted), c.crime) << c.kind;
        delete w;
    }
    wanted.ClearQueuedCrimes();
    RecordingVehicle* w = Vehicle(3, 100.0f);
    // A wreck caused by someone other than the player queues no crime.
    w->TakeWeaponDamage(police, 19, 500.0f, w->GetPosition());
    EXPECT_EQ(testkit::QueuedCrimeCount(wanted), 0);
    delete w;
}

TEST_F(VehicleDamageRulesTest, OccupantsHearOfDamageAndWrecks)
{
    RecordingVehicle* v = Vehicle(3, 900.0f);
    CPedEntity* driver = Ped(4);
    CPedEntity* rider = Ped(4);
    ASSERT_NE(driver->mind, nullptr);
    v->SetDriver(driver);
    ASSERT_TRUE(v->AddPassengerAtSeat(rider, 0));
    // Seating alone is not enough here: each ped also gets its vehicle pointer and the in-vehicle
    // flag by hand.
    for (CPedEntity* p : {driver, rider}) {
        p->SetVehicle(v);
        p->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    }
    // Not for a non-ped attacker.
    v->TakeWeaponDamage(nullptr, 19, 10.0f, v->GetPosition());
    EXPECT_EQ(driver->mind->topEventTypeSinceScript, 0);
    // The weapon-damage event concerns the driver; a passenger of a driven car leaves it to him.
    v->TakeWeaponDamage(police, 22, 10.0f, v->GetPosition());
    EXPECT_EQ(driver->mind->topEventTypeSinceScript, 41);
    EXPECT_EQ(rider->mind->topEventTypeSinceScript, 0);

    // Unlike the damage event, news of the wreck goes to the driver and the passenger alike.
    v->NotifyOccupantsWrecked();
    EXPECT_NE(driver->mind->eventQueue.FindByType(35), nullptr);
    EXPECT_NE(rider->mind->eventQueue.FindByType(35), nullptr);

    // A ped getting in when the car blows up is hurt for 1000, which kills it.
    CPedEntity* entering = Ped(4);
    entering->health = 100.0f;
    // The car-entry task aimed at this vehicle is what marks the ped as getting in. The bystander
    // has no such task and must keep its 100 health.
    entering->mind->taskManager.AssignPrimary(new CTaskComplexCarEntry701(v), 3);
    CPedEntity* bystander = Ped(4);
    v->HurtPedsEnteringOnBlowUp();
    EXPECT_EQ(entering->health, 0.0f);
    // The cast rests on the type number: 9 is the hurt event. The null check follows because the
    // search may find nothing.
    const auto* hurt = static_cast<const CEventHurt*>(entering->mind->eventQueue.FindByType(9));
    ASSERT_NE(hurt, nullptr);
    EXPECT_EQ(hurt->result.killed, 1);
    EXPECT_EQ(bystander->health, 100.0f);

    // Both seats are emptied before the peds are deleted, so the vehicle holds no pointer to a
    // dead ped.
    v->DropPassenger(rider);
    v->DropDriver(false);
    delete bystander;
    delete entering;
    delete rider;
    delete driver;
    delete v;
}

TEST_F(VehicleDamageRulesTest, ShootingAPoliceCarRaisesTheWantedLevel)
{
    RecordingVehicle* v = Vehicle(3, 900.0f);
    v->SetCountedAsPolice(true);
    ASSERT_TRUE(v->HasVehicleFlag(VehicleFlag::countedAsPolice));
    // A hit of 0 damage costs no health, yet it still raises the wanted level: shooting at the car
    // is enough.
    v->TakeWeaponDamage(player, 22, 0.0f, v->GetPosition());
    EXPECT_EQ(v->health, 900.0f);
    EXPECT_EQ(Wanted(), 1);
    player->playerData->wanted->level = 0;
    // The rule also holds for a car with no health left, where the hit itself changes nothing.
    v->health = 0.0f;
    v->TakeWeaponDamage(player, 22, 10.0f, v->GetPosition());
    EXPECT_EQ(Wanted(), 1);
    // The level is raised to at least 1, not set to 1, so an existing 3 stays.
    player->playerData->wanted->level = 3;
    v->TakeWeaponDamage(player, 22, 10.0f, v->GetPosition());
    EXPECT_EQ(Wanted(), 3);
    player->playerData->wanted->level = 0;
    v->TakeWeaponDamage(police, 22, 10.0f, v->GetPosition());
    EXPECT_EQ(Wanted(), 0);
    delete v;
}

TEST_F(VehicleDamageRulesTest, WeakPointTakesTheHealthOfAPlayersShot)
{
    CVehicleStructure structure{};
    structure.dummies[8] = CVec3(0.5f, -1.5f, 0.2f);
    CVehicleModelDef model;
    model.structure = &structure;
    // Points at locals of this test, so the vehicles using the model are deleted before the test
    // ends, and TearDown clears the slot.
    CModelDefStore::ms_models[400] = &model;

    // The model's point (0.5, -1.5, 0.2) moved by the vehicle's position (10, 0, 0).
    const CVec3 weak(10.5f, -1.5f, 0.2f);
    struct Case {
        const char* what;
        bool byPlayer;
        float health;
        CVec3 hit;
        float expected;
    } cases[] = {
        {"player at 900 on the point", true, 900.0f, weak, 0.0f},
        {"player at 1000: capped at 1100, wrecks", true, 1000.0f, weak, 0.0f},
        {"player 0.3 away", true, 900.0f, weak + CVec3(0.3f, 0.0f, 0.0f), 800.0f},
        {"another ped on the point", false, 900.0f, weak, 800.0f},
    };
    for (const Case& c : cases) {
        RecordingVehicle* v = Vehicle(3, c.health);
        v->SetPosition(CVec3(10.0f, 0.0f, 0.0f));
        v->TakeWeaponDamage(c.byPlayer ? static_cast<CWorldEntity*>(player) : police, 22, 100.0f, c.hit);
        EXPECT_NEAR(v->health, c.expected, 1e-3f) << c.what;
        EXPECT_EQ(v->wrecks, c.expected == 0.0f ? 1 : 0) << c.what;
        delete v;
    }
    RecordingVehicle* v = Vehicle(3, 900.0f);
    v->SetPosition(CVec3(10.0f, 0.0f, 0.0f));
    // Without this flag the same shot on the same point costs only its plain 100.
    v->SetVehicleFlag(VehicleFlag::hasWeakPoint, false);
    v->TakeWeaponDamage(player, 22, 100.0f, weak);
    EXPECT_EQ(v->health, 800.0f);
    delete v;
}

TEST_F(VehicleDamageRulesTest, TyrePuncturesByTheTable)
{
    // Weapon 24 punctures half the time (64 of 128), the tyre by the sides of the hit: ahead and right is 14.
    // Cars of other handling categories have none.
    for (const bool categoryOne : {true, false}) {
        int32_t hits = 0;
        // Both passes start from the same seed, which makes the counts repeatable. Of 400 shots
        // about 200 should puncture; the spread is about 10, so a tolerance of 40 is wide.
        GameRandomSeed(3);
        for (int32_t i = 0; i < 400; ++i) {
            RecordingVehicle* v = Vehicle(3, 900.0f);
            // With an identity matrix the hit offset is the same in world and vehicle space, so
            // (0.5, 1, 0) is to the right and ahead.
            v->GetFullMatrix().MakeIdentity();
            v->handling = categoryOne ? &CHandlingData::Store().cars[0] : nullptr;
            v->TakeWeaponDamage(police, 24, 1.0f, CVec3(0.5f, 1.0f, 0.0f));
            if (v->punctured) {
                EXPECT_EQ(v->punctured, 14);
                ++hits;
            }
            delete v;
        }
        EXPECT_NEAR(hits, categoryOne ? 200 : 0, 40);
    }

    // A two-wheeler: the tyre ahead (13) or behind (15) the centre.
    GameRandomSeed(3);
    int32_t front = 0, rear = 0;
    for (int32_t i = 0; i < 400; ++i) {
        RecordingVehicle* b = Vehicle(3, 900.0f, 9);
        b->GetFullMatrix().MakeIdentity();
        // Odd shots land ahead and even ones behind, 200 each, so half of them gives about 100
        // punctures per tyre.
        b->TakeWeaponDamage(police, 24, 1.0f, CVec3(0.0f, (i & 1) ? 1.0f : -1.0f, 0.0f));
        if (b->punctured == 13)
            ++front;
        if (b->punctured == 15)
            ++rear;
        delete b;
    }
    EXPECT_NEAR(front, 100, 35);
    EXPECT_NEAR(rear, 100, 35);
    // Hits by the player or by nobody never puncture through this rule. At a chance of one half,
    // 50 tries without a puncture could hardly be luck.
    for (CWorldEntity* who : {static_cast<CWorldEntity*>(player), static_cast<CWorldEntity*>(nullptr)}) {
        for (int32_t i = 0; i < 50; ++i) {
            RecordingVehicle* b = Vehicle(3, 900.0f, 9);
            b->TakeWeaponDamage(who, 24, 1.0f, b->GetPosition());
            EXPECT_EQ(b->punctured, 0);
            delete b;
        }
    }
    RecordingVehicle* flagged = Vehicle(3, 900.0f, 9);
    // Bit 31 rules out punctures. The one vehicle takes all 50 hits of 1 damage and is still far
    // from wrecked, so health plays no part.
    flagged->vehicleFlags |= 1ull << 31;
    for (int32_t i = 0; i < 50; ++i)
        flagged->TakeWeaponDamage(police, 24, 1.0f, flagged->GetPosition());
    EXPECT_EQ(flagged->punctured, 0);
    delete flagged;
}

TEST_F(VehicleDamageRulesTest, BombStatesUnderTheClock)
{
    // Timed bomb: 1 -> 4 on arming, blows up 7 s later blaming the player.
    RecordingVehicle* v = Vehicle(0, 1000.0f);
    v->bombState = 1;
    v->ArmBomb();
    // The state is kept in the low three bits, so the checks mask out the rest.
    EXPECT_EQ(v->bombState & 7, 4);
    EXPECT_EQ(v->blowUpTimer, 7000);
    EXPECT_EQ(v->blowUpCulprit, player);
    EXPECT_STREQ(CGarageManager::messageKey, "GA_12");
    EXPECT_EQ(CGarageManager::messageEnd - CGarageManager::messageStart, 3000u);
    // Larger steps shorten the loop: 7000 ms at 50 ms each is exactly 140 steps. The step length
    // is global and is set back to 1 below, before the ignition bomb is tested.
    CFrameClock::timeStep = 3.0f;   // 50 ms a step
    int32_t steps = 0;
    while (v->wrecks == 0 && steps < 1000) {
        v->UpdateBlowUpTimer();
        ++steps;
    }
    EXPECT_EQ(steps, 140);
    EXPECT_EQ(v->wreckCulprit, player);
    delete v;
    CFrameClock::timeStep = 1.0f;

    // Ignition bomb: 2 -> 5, then 1 s after someone takes the wheel, blaming the fitter.
    CPedEntity* fitter = Ped(4);
    RecordingVehicle* w = Vehicle(3, 1000.0f);
    w->bombState = 2;
    // Track sets the pointer and registers it, so that it becomes null when the ped is deleted. A
    // plain assignment would not do that.
    CVehicleEntity::Track(w->bombOwner, fitter);
    w->ArmBomb();
    EXPECT_EQ(w->bombState & 7, 5);
    // Arming an ignition bomb does not start the timer, and neither does an update while nobody is
    // at the wheel.
    EXPECT_EQ(w->blowUpTimer, 0);
    w->UpdateIgnitionBomb();
    EXPECT_EQ(w->blowUpTimer, 0);
    CPedEntity* thief = Ped(4);
    w->SetDriver(thief);
    w->UpdateIgnitionBomb();
    EXPECT_EQ(w->blowUpTimer, 1000);
    EXPECT_EQ(w->blowUpCulprit, fitter);
    // Staying at the wheel does not restart it.
    w->blowUpTimer = 500;
    w->UpdateIgnitionBomb();
    EXPECT_EQ(w->blowUpTimer, 500);
    // Once the seat is empty, the update clears the flag that remembers a driver, so the next one
    // to sit down counts as new. It also frees the thief to drive the next vehicle.
    w->DropDriver(false);
    w->UpdateIgnitionBomb();
    EXPECT_FALSE(w->HasVehicleFlag(VehicleFlag::hadDriver));

    // A fitter who dies first leaves no dangling reference: the blow-up blames nobody.
    RecordingVehicle* x = Vehicle(3, 1000.0f);
    x->bombState = 5;
    CVehicleEntity::Track(x->bombOwner, fitter);
    delete fitter;
    EXPECT_EQ(x->bombOwner, nullptr);
    x->SetDriver(thief);
    x->UpdateIgnitionBomb();
    EXPECT_EQ(x->blowUpTimer, 1000);
    EXPECT_EQ(x->blowUpCulprit, nullptr);
    // Less than one step is left, so a single update sets off the blow-up.
    x->blowUpTimer = 1;
    x->UpdateBlowUpTimer();
    EXPECT_EQ(x->wrecks, 1);
    EXPECT_EQ(x->wreckCulprit, nullptr);

    // Other states do not arm.
    CGarageManager::messageKey[0] = 0;
    x->bombState = 3;
    // State 3 is neither changed nor announced with a garage message.
    x->ArmBomb();
    EXPECT_EQ(x->bombState & 7, 3);
    EXPECT_STREQ(CGarageManager::messageKey, "");

    x->DropDriver(false);
    delete x;
    delete thief;
    delete w;
}

TEST_F(VehicleDamageRulesTest, RepairAndEngineSmoke)
{
    // The smoke effect is created from a loaded blueprint, so the effects must be in place before
    // the update below.
    LoadEffects({"overheat_car", "overheat_car_electric"});
    RecordingVehicle* v = Vehicle(3, 100.0f);
    CFireInstance fire;
    fire.fireFlags = 3;
    v->fire = &fire;
    v->ExtinguishAndRepair();
    EXPECT_EQ(v->health, 300.0f);
    EXPECT_EQ(v->fire, nullptr);
    EXPECT_EQ(fire.fireFlags, 0x10);   // the script bit cleared, then put out
    // Repair only lifts health to 300; a vehicle already above that keeps what it has.
    v->health = 700.0f;
    v->ExtinguishAndRepair();
    EXPECT_EQ(v->health, 700.0f);
    // A wreck is not brought back: its health stays at 0.
    v->SetStatus(VEHICLE_STATUS_WRECKED);
    v->health = 0.0f;
    v->ExtinguishAndRepair();
    EXPECT_EQ(v->health, 0.0f);

    // Smoke is held at 1 - (health - 250) / 400 and stops outside 250..650.
    CFxSystem::Reset();
    // An empty render object is enough for the smoke to start. It is local to the test, so it is
    // detached again before the vehicle is deleted.
    SgObject drawable{};
    v->m_renderObject = &drawable;
    v->SetStatus(VEHICLE_STATUS_PHYSICS);
    v->health = 450.0f;
    // The effect moves with the vehicle: a speed of 0.1 per step times 50 is 5 per second.
    v->moveSpeed = CVec3(0.1f, 0.0f, 0.0f);
    v->UpdateEngineSmoke();
    ASSERT_NE(v->engineSmokeFx, nullptr);
    EXPECT_EQ(v->engineSmokeFx->blueprint, gFxCore.HasBlueprint("overheat_car"));
    EXPECT_EQ(v->engineSmokeFx->frozen, 1);
    EXPECT_EQ(v->engineSmokeFx->frozenTime, 128) << "0.5 x 256";
    EXPECT_FLOAT_EQ(v->engineSmokeFx->velocity.x, 5.0f);
    EXPECT_EQ(v->engineSmokeFx->ReadPlayState(), 0);
    // The vehicle drops its pointer when the smoke stops, so the effect is kept here to check that
    // it was marked to fade rather than removed at once.
    const CFxEffectInstance* smoke = v->engineSmokeFx;
    // Exactly 650 already counts as outside the range.
    v->health = 650.0f;
    v->UpdateEngineSmoke();
    EXPECT_EQ(v->engineSmokeFx, nullptr);
    EXPECT_EQ(smoke->killState, 2) << "marked: it goes once its particles are gone";
    v->health = 240.0f;
    v->UpdateEngineSmoke();
    EXPECT_EQ(v->engineSmokeFx, nullptr);
    // Health 450 gave smoke before; kind 4, the plane, gets none at the same value.
    v->vehicleKind = 4;
    v->health = 450.0f;
    v->UpdateEngineSmoke();
    EXPECT_EQ(v->engineSmokeFx, nullptr);
    v->m_renderObject = nullptr;
    delete v;
}

// A car's engine catches fire when its health falls below 250, and a repair puts the fire out.
class VehicleDamageRulesCarTest : public CarTestWorld {
protected:
    // The model is set up on the first call in a test and shared by later cars. Damage is enabled
    // explicitly so that the hits are not refused.
    CCarEntity* Car(float health)
    {
        if (!CModelDefStore::ms_models[kModel])
            Model(kModel);
        CCarEntity* car = NewCar(kModel);
        car->EnsureMatrix();
        car->SetStatus(VEHICLE_STATUS_PHYSICS);
        car->SetVehicleFlag(VehicleFlag::canBeDamaged, true);
        car->health = health;
        return car;
    }
    static constexpr int32_t kModel = 400;
};

TEST_F(VehicleDamageRulesCarTest, EngineDamageOnceWhenCrossingBurningHealth)
{
    CPedEntity* police = Ped(6);
    CCarEntity* v = Car(260.0f);
    // 260 - 20 = 240 crosses 250, which sets the engine damage to 225 and names the shooter as
    // fire culprit.
    v->TakeWeaponDamage(police, 22, 20.0f, v->GetPosition());
    EXPECT_EQ(v->damageState.EngineDamage(), 225);
    EXPECT_EQ(v->fireCulprit, police);
    // A lower value is planted to show that the next hit, from 240 to 230, does not set the engine
    // damage again: only the crossing does.
    v->damageState.SetEngineDamage(100);
    v->TakeWeaponDamage(police, 22, 10.0f, v->GetPosition());
    EXPECT_EQ(v->damageState.EngineDamage(), 100);

    // The culprit is a tracked reference.
    CCarEntity* u = Car(260.0f);
    CPedEntity* shooter = Ped(4);
    u->TakeWeaponDamage(shooter, 22, 20.0f, u->GetPosition());
    EXPECT_EQ(u->fireCulprit, shooter);
    // Deleting the shooter must clear both references the car holds to him.
    delete shooter;
    EXPECT_EQ(u->fireCulprit, nullptr);
    EXPECT_EQ(u->lastDamageEntity, nullptr);
    delete police;
}

TEST_F(VehicleDamageRulesCarTest, RepairCoolsABurningEngine)
{
    CCarEntity* v = Car(100.0f);
    // 240 is above the burning value of 225, so repair lowers it to 215, just under that value,
    // and stops the burn timer.
    v->damageState.SetEngineDamage(240);
    v->burnTimer = 3000.0f;
    v->ExtinguishAndRepair();
    EXPECT_EQ(v->health, 300.0f);
    EXPECT_EQ(v->damageState.EngineDamage(), 215);
    EXPECT_EQ(v->burnTimer, 0.0f);
    // An engine below the burning damage keeps it.
    v->health = 700.0f;
    // 200 is not burning, so repair leaves both the engine damage and the timer as they are.
    v->damageState.SetEngineDamage(200);
    v->burnTimer = 100.0f;
    v->ExtinguishAndRepair();
    EXPECT_EQ(v->damageState.EngineDamage(), 200);
    EXPECT_EQ(v->burnTimer, 100.0f);
}

} // namespace
