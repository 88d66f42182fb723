/*
 * Drives single helicopters through their flight, rotor, searchlight, gun, rope and wreck code and
 * checks the state each call leaves behind. The fixture puts its own wanted state under player 0
 * and fixes the clock, and the tests then move that clock by hand, because trail samples, shot
 * delays and loss of sight are all measured against it. Effects that leave the helicopter are read
 * back from logs, the rope table, the ped pool and the frame's light list. Most of that state is
 * static, so what a test changes has to be put back before the next one runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Code/Core/TimeOfDay.h"
#include "Code/Core/WorldGrid.h"
#include "Code/audio/AudioSystem.h"
#include "Code/gameplay/RopeManager.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/paths/DriveMissions.h"
#include "Code/peds/PolicePed.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/AbseilTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/HelicopterEntity.h"
#include "Code/vehicles/PoliceHeliManager.h"
#include "Code/worldfx/WeatherSystem.h"
#include "testkit/ExplosionLog.h"
#include "testkit/TouchFakes.h"
#include "testkit/WeaponSoundLog.h"
#include "testkit/WorldEffectsLog.h"
#include "tests/Code/vehicles/CarTestWorld.h"
#include "testkit/SpeechLog.h"
#include "Code/camera/GameCamera.h"

namespace {

// Fakes the streaming result by writing the record's state directly, so no model data is loaded.
// GetRecord hands out a const reference, hence the cast. Clearing the flags also drops any request
// bits an earlier test left on the record.
void SetModelLoaded(int32_t id, bool loaded)
{
    CResourceRecord& r = const_cast<CResourceRecord&>(CResourceStreamer::GetRecord(id));
    r.state = loaded ? RESSTATE_LOADED : RESSTATE_NOT_LOADED;
    r.flags = 0;
}

class HelicopterTest : public CarTestWorld {
protected:
    // The base world is set up first, and the pointer to the previous wanted state is saved before
    // it is overwritten, since TearDown has to hand that same pointer back.
    void SetUp() override
    {
        CarTestWorld::SetUp();
        std::destroy_at(&wanted), std::construct_at(&wanted);   // a fresh state (the radio emitter is not copied)
        savedWanted = CPlayerRecord::ms_players[0].playerData.wanted;   // a player made earlier owns it
        CPlayerRecord::ms_players[0].playerData.wanted = &wanted;
        CRopeManager::RemoveAll();
        TracerLog::Clear();
        // The clock starts well above zero because tests set times in the past by subtraction.
        // With 100000, going back 20500 ms gives 79500; from a small value the unsigned result
        // would wrap.
        CFrameClock::gameTimeMs = 100000;
    }
    // The player record must stop pointing at the wanted member and at the test's ped before
    // either goes away. Peds leave the world grid before they are deleted, so the grid never holds
    // a dangling pointer, and all of this happens while the base world still exists.
    void TearDown() override
    {
        CPlayerRecord::ms_players[0].playerData.wanted = savedWanted;
        CPlayerRecord::ms_players[0].ped = nullptr;
        for (CPedEntity* p : peds) {
            CWorldGrid::RemoveEntity(p);
            delete p;
        }
        peds.clear();
        CRopeManager::RemoveAll();
        SetModelLoaded(CHelicopterEntity::kAbseilerModel, false);
        CarTestWorld::TearDown();
    }

    // A helicopter of the model at the origin, upright, flying under AI physics.
    CHelicopterEntity* NewHeli(int32_t model = 497)
    {
        // A model is defined once and reused, so a test can make several helicopters of the same
        // model.
        if (!CModelDefStore::Get(model))
            Model(model);
        CHelicopterEntity* heli = new CHelicopterEntity(model, 1);
        m_cars.push_back(heli);
        heli->EnsureMatrix();
        heli->m_mass = 1000.0f;
        heli->m_turnMass = 2000.0f;
        heli->SetStatus(VEHICLE_STATUS_PHYSICS);
        return heli;
    }
    // Puts the ped on the list that TearDown removes from the grid and deletes, so a test must not
    // delete it itself.
    CPedEntity* PedAt(const CVec3& at, int32_t type = 4)
    {
        CPedEntity* p = Ped(type);
        p->SetPosition(at);
        peds.push_back(p);
        return p;
    }
    // Makes a ped of type 0 the ped of player 0. A second call replaces the pointer, while the
    // earlier ped stays on the list until TearDown.
    CPedEntity* PlayerAt(const CVec3& at)
    {
        CPedEntity* p = PedAt(at, 0);
        CPlayerRecord::ms_players[0].ped = p;
        return p;
    }
    // Fills the light's trail with one point, as if it had rested there for seconds.
    static void SettleTrail(CHelicopterEntity* heli, const CVec3& at)
    {
        // Filling every sample makes the light point equal to the given position whatever part of
        // the trail is read. Stamping the trail with the current time means the next update finds
        // no gap and shifts nothing in.
        for (int32_t i = 0; i < CHelicopterEntity::kTrailSamples; ++i) {
            heli->lightTrailX[i] = at.x;
            heli->lightTrailY[i] = at.y;
        }
        heli->lightTrailTime = CFrameClock::gameTimeMs;
    }

    // Lives in the fixture while the player record points at it, so tests set the level and flags
    // here and the helicopter code sees them through the player.
    CWantedState wanted;
    CWantedState* savedWanted = nullptr;
    std::vector<CPedEntity*> peds;
};

TEST_F(HelicopterTest, ConstructionSetsTheKindFlagsAndDefaults)
{
    CHelicopterEntity* heli = NewHeli(425);
    EXPECT_EQ(heli->vehicleKind, 3);
    EXPECT_TRUE(heli->HasVehicleFlag(VehicleFlag::chasingCop));
    EXPECT_EQ(heli->ropeDescentsLeft, 4);
    EXPECT_FLOAT_EQ(heli->flightHeight, 10.0f);
    EXPECT_EQ(heli->lightTrailTime, CFrameClock::gameTimeMs);
    // A range is checked instead of a value, so the rate may differ from one helicopter to the
    // next as long as it stays within 2 to 8.
    EXPECT_GE(heli->crashYawRate, 2.0f);
    EXPECT_LE(heli->crashYawRate, 8.0f);
    EXPECT_FLOAT_EQ(heli->doors[2].openAngle, 0.9424778f);
    EXPECT_EQ(heli->doors[2].doorFlags, 19);
    EXPECT_EQ(heli->doors[2].axis, 1);
    EXPECT_FLOAT_EQ(heli->RotorStrikeFactor(), 0.5f);
    EXPECT_FLOAT_EQ(NewHeli(501)->RotorStrikeFactor(), 0.9f);
    EXPECT_FLOAT_EQ(NewHeli(497)->RotorStrikeFactor(), 1.0f);
}

// The flight model runs unless the helicopter rests: throttle 0, still, and all wheels down (or an amphibious model
// floating).
TEST_F(HelicopterTest, AtRestOnTheGroundOrFloatingTheFlightModelIsSkipped)
{
    struct Case {
        int32_t model;
        bool wheelsDown, inWater;
        float throttle;
        bool flies;
    };
    // Each row changes one condition of rest. Throttle 0.5 or lifted wheels is enough to fly, and
    // water counts as rest for models 447 and 417 but not for 497, which flies in the last row
    // although it floats.
    const Case cases[] = {
        {497, true, false, 0.0f, false},
        {497, true, false, 0.5f, true},
        {497, false, false, 0.0f, true},
        {447, false, true, 0.0f, false},
        {417, false, true, 0.0f, false},
        {497, false, true, 0.0f, true},
    };
    for (const Case& c : cases) {
        CHelicopterEntity* heli = NewHeli(c.model);
        heli->rotorSpeed = 0.2f;
        heli->throttleControl = c.throttle;
        // A compression of 1.0 stands for a wheel off the ground and 0.5 for one pressed down.
        for (float& w : heli->wheelCompression)
            w = c.wheelsDown ? 0.5f : 1.0f;
        if (c.inWater)
            heli->m_physicalFlags |= 1u << 8;
        // Starting from zero makes the vertical speed a clean sign: any value other than zero
        // after ProcessFlight can only come from the flight model having run.
        heli->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        heli->ProcessFlight();
        EXPECT_EQ(heli->moveSpeed.z != 0.0f, c.flies) << c.model << " " << c.wheelsDown << " " << c.throttle;
    }
}

// One call adds 0.001 to the rotor speed of model 497 and 0.003 to that of model 501. The steps
// build on each other: the floating call leaves 0.101 unchanged, and the abandoned helicopter then
// loses 0.00055 from that same value.
TEST_F(HelicopterTest, TheRotorSpinsUpWhileDrivenAndDownWhenLeft)
{
    CHelicopterEntity* heli = NewHeli(497);
    heli->rotorSpeed = 0.1f;
    heli->UpdateRotorSpeed();
    EXPECT_FLOAT_EQ(heli->rotorSpeed, 0.101f);
    CHelicopterEntity* toy = NewHeli(501);
    toy->rotorSpeed = 0.1f;
    toy->UpdateRotorSpeed();
    EXPECT_FLOAT_EQ(toy->rotorSpeed, 0.103f);
    heli->m_physicalFlags |= 1u << 8;
    heli->UpdateRotorSpeed();
    EXPECT_FLOAT_EQ(heli->rotorSpeed, 0.101f) << "no spin-up while floating";

    heli->SetStatus(VEHICLE_STATUS_ABANDONED);
    Handling().modelFlags |= 2u << 16;
    heli->vehicleFlags |= VehicleFlag::engineOn;
    heli->UpdateRotorSpeed();
    EXPECT_NEAR(heli->rotorSpeed, 0.101f - 0.00055f, 1e-6f);
    EXPECT_FALSE(heli->HasVehicleFlag(VehicleFlag::engineOn));
}

// Samples are one second apart and index 0 is the newest. After 3500 ms three samples are due, so
// old samples 0, 1 and 2 move to 3, 4 and 5 and the target's position fills the first three.
TEST_F(HelicopterTest, AGapOfThreeAndAHalfSecondsShiftsTheTrailByThreeSamples)
{
    CHelicopterEntity* heli = NewHeli();
    CPedEntity* target = PedAt(CVec3(10.0f, 20.0f, 0.0f));
    heli->driveState.driveMission = DriveMission::HeliFollowEntity;
    heli->driveState.SetTargetEntity(target);
    heli->heliFlags |= CHelicopterEntity::kSearchLightOnTarget;
    for (int32_t i = 0; i < CHelicopterEntity::kTrailSamples; ++i) {
        heli->lightTrailX[i] = static_cast<float>(i);
        heli->lightTrailY[i] = static_cast<float>(-i);
    }
    heli->lightTrailTime = CFrameClock::gameTimeMs - 3500;
    heli->ProcessSearchLightAndGun();

    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(heli->lightTrailX[i], 10.0f) << i;
        EXPECT_FLOAT_EQ(heli->lightTrailY[i], 20.0f) << i;
    }
    for (int32_t i = 3; i < 6; ++i)
        EXPECT_FLOAT_EQ(heli->lightTrailX[i], static_cast<float>(i - 3)) << i;
    // The time advances by whole samples only. The 500 ms left over stay in the timestamp and
    // count towards the next sample, so uneven frames do not slow the trail down.
    EXPECT_EQ(heli->lightTrailTime, CFrameClock::gameTimeMs - 500);
    // The older samples hold x values of 0 to 2, so an exact 10 shows that they have no part in
    // the aim.
    EXPECT_FLOAT_EQ(heli->lightPoint.x, 10.0f);
    EXPECT_FLOAT_EQ(heli->lightPoint.y, 20.0f);
    EXPECT_TRUE(heli->searchLightOn);
    EXPECT_TRUE(TracerLog::Tracers().empty()) << "following is not hunting";

    // A gap longer than the trail refills all six samples and no more.
    target->SetPosition(CVec3(-4.0f, 7.0f, 0.0f));
    // Twenty samples are due but the trail holds six, so the fill has to stop at the array's end
    // while the time still advances by all twenty seconds.
    heli->lightTrailTime = CFrameClock::gameTimeMs - 20500;
    heli->ProcessSearchLightAndGun();
    for (int32_t i = 0; i < CHelicopterEntity::kTrailSamples; ++i)
        EXPECT_FLOAT_EQ(heli->lightTrailX[i], -4.0f) << i;
    EXPECT_EQ(heli->lightTrailTime, CFrameClock::gameTimeMs - 500);
}

TEST_F(HelicopterTest, TheLightFadesBetweenFortyAndSixtyUnitsAndLosesTheTargetBelowNineTenths)
{
    struct Case {
        float distance, intensity;
        bool lost;
    };
    // The helicopter sits at the origin, so the ped's x is the distance. Between 40 and 60 the
    // intensity is 1 - (d - 40) / 20: at 59 that gives 1 - 19 / 20 = 0.05, which is below 0.9 and
    // counts as losing the target.
    for (const Case& c : {Case{30.0f, 1.0f, false}, Case{40.0f, 1.0f, false}, Case{59.0f, 0.05f, true},
                          Case{60.0f, 0.0f, true}, Case{80.0f, 0.0f, true}}) {
        CHelicopterEntity* heli = NewHeli();
        CPedEntity* target = PedAt(CVec3(c.distance, 0.0f, 0.0f));
        heli->driveState.driveMission = DriveMission::HeliFollowEntity;
        heli->driveState.SetTargetEntity(target);
        heli->heliFlags |= CHelicopterEntity::kSearchLightOnTarget;
        SettleTrail(heli, target->GetPosition());
        // A value that differs from the clock, so equality afterwards proves that this call
        // recorded the loss of sight.
        heli->lastLostSightTime = 1;
        heli->ProcessSearchLightAndGun();
        EXPECT_NEAR(heli->lightIntensity, c.intensity, 1e-5f) << c.distance;
        EXPECT_EQ(heli->lastLostSightTime == CFrameClock::gameTimeMs, c.lost) << c.distance;
    }
}

TEST_F(HelicopterTest, AHuntedPlayerIsFirstShotTwoSecondsAfterTheLastLossOfSightAtLevelSix)
{
    WeaponSoundLog weaponSounds;
    wanted.level = 6;
    CPedEntity* player = PlayerAt(CVec3(20.0f, 0.0f, 0.0f));
    CHelicopterEntity* heli = NewHeli();
    heli->driveState.driveMission = DriveMission::HeliToEntity;
    heli->driveState.SetTargetEntity(player);
    // With no descents left the hunt cannot send officers down a rope, which leaves the light and
    // the gun as the things under test.
    heli->ropeDescentsLeft = 0;
    SettleTrail(heli, player->GetPosition());
    const uint32_t start = CFrameClock::gameTimeMs;
    heli->lastLostSightTime = start;
    heli->nextShotTime = start;
    // The announcer, heard from the helicopter.
    SpeechLog speech;
    CAudioSystem::globalVoice.Setup();
    CGameCamera::cameraMatrix.position = heli->GetPosition();

    // The step has to agree with the clock moved by hand: 1.0 stands for 20 ms elsewhere in these
    // tests, so 10 ms frames need 0.5.
    CFrameClock::timeStep = 0.5f;   // 10 ms frames
    std::vector<uint32_t> shots;
    for (uint32_t t = start; t <= start + 4000; t += 10) {
        CFrameClock::gameTimeMs = t;
        const size_t before = TracerLog::Tracers().size();
        heli->ProcessSearchLightAndGun();
        // A shot is recognised by the tracer log growing during the call, and its time is stored
        // relative to the start.
        if (TracerLog::Tracers().size() != before)
            shots.push_back(t - start);
    }
    ASSERT_GE(shots.size(), 3u);
    EXPECT_EQ(shots[0], 2010u) << "the first frame past 2000 ms";
    for (size_t i = 1; i < shots.size(); ++i) {
        const uint32_t gap = shots[i] - shots[i - 1];
        EXPECT_TRUE(gap == 160 || gap == 410) << gap;
    }
    const TracerLog::Tracer& tracer = TracerLog::Tracers().back();
    EXPECT_EQ(tracer.lifetimeMs, 750) << "a vehicle-gun bullet's tracer";
    EXPECT_EQ(tracer.alpha, 150);
    ASSERT_FALSE(weaponSounds.Sounds().empty());
    EXPECT_EQ(weaponSounds.Sounds()[0]->soundIndex, 33) << "the M4's first near layer";
    EXPECT_EQ(weaponSounds.Sounds()[0]->entity, heli);
    EXPECT_TRUE(CAudioSystem::globalVoice.IsSpeaking());
    EXPECT_EQ(CAudioSystem::globalVoice.context, 174);
    // The voice is static and would otherwise still be speaking in the next test.
    CAudioSystem::globalVoice.Reset();
}

// The wait since the last loss of sight shrinks as the level rises: 10000, 5000 and 3500 ms for
// levels 3, 4 and 5. It must be exceeded, not just reached, so with 20 ms frames level 5 fires at
// 3520. Level 2 never fires, and neither does level 6 with flag 1 set.
TEST_F(HelicopterTest, ShootingWaitsLongerAtLowerLevelsAndNeverWhilePoliceAreSuppressed)
{
    struct Case {
        int32_t level;
        uint32_t flags;
        uint32_t firstShot;   // 0: none within 12 s
    };
    for (const Case& c : {Case{3, 0, 10020}, Case{4, 0, 5020}, Case{5, 0, 3520}, Case{6, 1, 0}, Case{2, 0, 0}}) {
        wanted.level = c.level;
        wanted.flags = c.flags;
        CPedEntity* player = PlayerAt(CVec3(20.0f, 0.0f, 0.0f));
        CHelicopterEntity* heli = NewHeli();
        heli->driveState.driveMission = DriveMission::HeliToEntity;
        heli->ropeDescentsLeft = 0;
        SettleTrail(heli, player->GetPosition());
        const uint32_t start = CFrameClock::gameTimeMs;
        heli->lastLostSightTime = start;
        heli->nextShotTime = start;
        uint32_t first = 0;
        // Ends at the first shot. The 12000 ms limit leaves room for the longest wait of 10020 and
        // bounds the cases that expect no shot.
        for (uint32_t t = start; t <= start + 12000 && first == 0; t += 20) {
            CFrameClock::gameTimeMs = t;
            const size_t before = TracerLog::Tracers().size();
            heli->ProcessSearchLightAndGun();
            if (TracerLog::Tracers().size() != before)
                first = t - start;
        }
        EXPECT_EQ(first, c.firstShot) << c.level;
        // Rewinds the clock so that every case starts from the same time.
        CFrameClock::gameTimeMs = start;
    }
}

TEST_F(HelicopterTest, APlayerFlyingAnAircraftIsNeverHunted)
{
    wanted.level = 6;
    CPedEntity* player = PlayerAt(CVec3(20.0f, 0.0f, 0.0f));
    CHelicopterEntity* own = NewHeli();
    player->vehicle = own;
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    CHelicopterEntity* heli = NewHeli();
    heli->driveState.driveMission = DriveMission::HeliToEntity;
    heli->ropeDescentsLeft = 0;
    heli->searchLightOn = 1;
    // Both times lie 100 seconds back, so no delay can hold the gun: it stays silent because the
    // player is flying. The light starts switched on, so finding it off shows that the call turned
    // it off.
    heli->lastLostSightTime = 0;
    heli->nextShotTime = 0;
    heli->ProcessSearchLightAndGun();
    EXPECT_FALSE(heli->searchLightOn);
    EXPECT_TRUE(TracerLog::Tracers().empty());
    // Takes the player out of the helicopter before TearDown deletes the ped, so that the ped is
    // not destroyed while still marked as seated.
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    player->vehicle = nullptr;
}

// Lit helicopters add their light to the frame's list at night only; the list takes four and drops the rest.
TEST_F(HelicopterTest, PrepareDrawListsLitSearchLightsAtNightAndTurnsTheRotors)
{
    // Empties the shared light list, so the counts below start from zero. The call at the end
    // keeps these lights out of later tests.
    CPoliceHeliManager::Init();
    const uint8_t hour = CTimeOfDay::hours;
    CTimeOfDay::hours = 12;
    CHelicopterEntity* heli = NewHeli(497);
    heli->searchLightOn = 1;
    heli->lightIntensity = 0.5f;
    heli->lightPoint = CVec3(1.0f, 2.0f, 3.0f);
    heli->rotorSpeed = 0.2f;
    heli->PrepareDraw();
    EXPECT_EQ(CPoliceHeliManager::searchLightCount, 0u);
    // One draw turns the main rotor by the rotor speed times 1.66, here -0.332, and the tail rotor
    // by the speed times 2.3, here -0.46.
    EXPECT_NEAR(heli->mainRotorAngle, -0.2f * 1.66f, 1e-5f);
    EXPECT_NEAR(heli->tailRotorAngle, -0.2f * 2.3f, 1e-5f);
    // After 21 draws the unwrapped angle would be 21 x -0.332 = -6.972, past a full turn, so the
    // bounds below hold only if the angle is wrapped.
    for (int32_t i = 0; i < 20; ++i)
        heli->PrepareDraw();
    EXPECT_GT(heli->mainRotorAngle, -6.2831853f);
    EXPECT_LE(heli->mainRotorAngle, 0.0f);

    CTimeOfDay::hours = 22;
    heli->PrepareDraw();
    ASSERT_EQ(CPoliceHeliManager::searchLightCount, 1u);
    const CSearchLightRecord& r = CPoliceHeliManager::searchLights[0];
    EXPECT_EQ(r.aim, heli->lightPoint);
    EXPECT_FLOAT_EQ(r.intensity, 0.5f);
    EXPECT_FLOAT_EQ(r.farRadius, 20.0f);
    // The helicopter stands upright at the origin, so these are the lamp's offsets in the model's
    // own space.
    EXPECT_NEAR(r.origin.y, 3.5f, 1e-5f);
    EXPECT_NEAR(r.origin.z, -0.3f, 1e-5f);
    EXPECT_EQ(r.drawSpot, 1);
    for (int32_t i = 0; i < 5; ++i)
        heli->PrepareDraw();
    EXPECT_EQ(CPoliceHeliManager::searchLightCount, 4u) << "a fifth light is dropped";
    CTimeOfDay::hours = hour;
    CPoliceHeliManager::Init();
}

// No input is given. The widget test below gets a yaw of 0 in that situation, so the 0.5 here
// comes from the low health of 200, as does the throttle that makes the helicopter sink.
TEST_F(HelicopterTest, ADamagedHelicopterSinksAndTurnsWhateverThePilotAsks)
{
    CPedEntity* player = PlayerAt(CVec3(0.0f, 0.0f, 0.0f));
    (void)player;
    CHelicopterEntity* heli = NewHeli(497);
    heli->SetStatus(VEHICLE_STATUS_PLAYER);
    heli->health = 200.0f;
    heli->ProcessPlayerControls(0);
    EXPECT_FLOAT_EQ(heli->throttleControl, -0.1f);
    EXPECT_FLOAT_EQ(heli->yawControl, 0.5f);
    EXPECT_FLOAT_EQ(heli->brakePedal, 1.0f);
    EXPECT_FLOAT_EQ(heli->gasPedal, 0.0f);
}

TEST_F(HelicopterTest, TheTurretWidgetsYawThePlayersHelicopterUnlessHisPadIsDisabled)
{
    PlayerAt(CVec3(0.0f, 0.0f, 0.0f));
    CHelicopterEntity* heli = NewHeli(497);
    heli->SetStatus(VEHICLE_STATUS_PLAYER);
    testkit::FakeTouchWidget left, right;
    // The global table points at widgets on this test's stack, so both entries must be null again
    // before the test returns.
    CTouchControls::widgets[26] = &left;
    CTouchControls::widgets[27] = &right;
    // Left gives -1 and right gives +1, and holding both cancels to 0. In the last row the left
    // widget is held, but a set bit in the pad's disable flags suppresses it.
    struct Case {
        uint8_t left, right;
        uint16_t disable;
        float yaw;
    } cases[] = {{1, 0, 0, -1.0f}, {0, 1, 0, 1.0f}, {1, 1, 0, 0.0f}, {0, 0, 0, 0.0f}, {1, 0, 1, 0.0f}};
    for (const Case& c : cases) {
        left.held = c.left;
        right.held = c.right;
        CControlPad::ForPlayer(0)->disableFlags = c.disable;
        heli->ProcessPlayerControls(0);
        EXPECT_FLOAT_EQ(heli->yawControl, c.yaw) << int(c.left) << int(c.right) << c.disable;
    }
    CControlPad::ForPlayer(0)->disableFlags = 0;
    CTouchControls::widgets[26] = CTouchControls::widgets[27] = nullptr;
}

class AbseilTest : public HelicopterTest {
protected:
    // A hunting helicopter hovering 10 above a player standing on flat ground at 0.
    CHelicopterEntity* HuntingHeli()
    {
        // The officer's model has to count as loaded before a drop is tried.
        // HelicopterTest::TearDown marks it as not loaded again.
        SetModelLoaded(CHelicopterEntity::kAbseilerModel, true);
        CPedEntity* player = PlayerAt(CVec3(0.0f, 0.0f, 0.0f));
        CHelicopterEntity* heli = NewHeli();
        heli->GetFullMatrix().position = CVec3(0.0f, 0.0f, 10.0f);
        heli->driveState.driveMission = DriveMission::HeliToEntity;
        heli->driveState.SetTargetEntity(player);
        return heli;
    }
    // Tries until an officer goes down or the tries run out.
    static bool DropWithin(CHelicopterEntity* heli, int32_t tries)
    {
        // One refused call proves nothing, so callers pass a large number of tries and treat only
        // a full run of refusals as a failure to drop.
        for (int32_t i = 0; i < tries; ++i)
            if (heli->TryDropAbseiler())
                return true;
        return false;
    }
};

TEST_F(AbseilTest, EachHelicopterSendsAtMostFourOfficersDownTheirRopes)
{
    CHelicopterEntity* heli = HuntingHeli();
    const int32_t pedsBefore = CEntityPools::ms_pedPool->CountInUse();
    for (int32_t n = 0; n < 4; ++n) {
        ASSERT_TRUE(DropWithin(heli, 2000)) << n;
        // Slots are used from the top down, following the descents left: the first officer takes
        // slot 3 and the fourth takes slot 0.
        const int32_t slot = 3 - n;
        EXPECT_EQ(heli->ropeTimers[slot], CHelicopterEntity::kRopeFrames);
        // A rope is keyed by the helicopter's address plus the slot number, which gives the four
        // ropes of one helicopter different keys. The sum is a lookup key and is never
        // dereferenced.
        EXPECT_GE(CRopeManager::FindRopeForEntity(reinterpret_cast<uintptr_t>(heli) + slot), 0);
    }
    EXPECT_EQ(heli->ropeDescentsLeft, 0);
    EXPECT_FALSE(DropWithin(heli, 2000)) << "no fifth officer";
    EXPECT_EQ(CEntityPools::ms_pedPool->CountInUse() - pedsBefore, 4);

    // Each officer's primary task is the abseil on its rope, then a roam.
    for (int32_t i = 0; i < CEntityPools::ms_pedPool->m_count; ++i) {
        if (!CEntityPools::ms_pedPool->IsInUse(i))
            continue;
        CPedEntity* officer = static_cast<CPedEntity*>(CEntityPools::ms_pedPool->Slot(i));
        if (officer->pedType != 6)
            continue;
        // The cast yields null if the primary task is of another type, and the assertion then
        // stops the test before the steps are read.
        auto* list = dynamic_cast<CTaskComplexTaskList*>(officer->mind->taskManager.GetPrimary(3));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->steps[0]->GetTypeId(), CTaskComplexAbseil::kTypeId);
        EXPECT_EQ(static_cast<CTaskComplexAbseil*>(list->steps[0])->helicopter, heli);
        EXPECT_EQ(list->steps[1]->GetTypeId(), 912);
        EXPECT_FALSE(officer->HasFlag(ENTITY_FLAG_USES_COLLISION));
        // Police kind 3: its weapon, aim and armour.
        EXPECT_EQ(static_cast<CPolicePed*>(officer)->policeKind, 3);
        EXPECT_EQ(officer->pendingWeaponType, 28);
        EXPECT_EQ(officer->accuracy, 70);
        EXPECT_EQ(officer->armour, 50.0f);
        // Hands the officer to the fixture, which deletes it in TearDown.
        peds.push_back(officer);
    }

    // The ropes hang for 170 frames and are then let go with a small outward push on their tops.
    for (int32_t f = 0; f < CHelicopterEntity::kRopeFrames; ++f)
        heli->ProcessSearchLightAndGun();
    // The rope is still found under its key after its timer has run out: letting go changes its
    // motion and does not remove it.
    const int32_t rope3 = CRopeManager::FindRopeForEntity(reinterpret_cast<uintptr_t>(heli) + 3);
    ASSERT_GE(rope3, 0);
    const CVec3 push = CRopeManager::ropes[rope3].velocities[0];
    EXPECT_NEAR(push.x, 0.06f, 1e-6f);
    EXPECT_NEAR(push.y, 0.05f, 1e-6f);
    EXPECT_NEAR(push.z, -0.025f, 1e-6f);
    EXPECT_EQ(CRopeManager::ropes[rope3].owner, heli);
}

TEST_F(AbseilTest, AFullPedPoolReleasesTheRopeAndKeepsTheDescent)
{
    CHelicopterEntity* heli = HuntingHeli();
    std::vector<void*> taken;
    // Takes raw slots until the pool returns null. No ped is constructed in them, so they are
    // released below without a destructor call. The helicopter and the player are made before the
    // pool is drained.
    while (void* slot = CEntityPools::ms_pedPool->Allocate())
        taken.push_back(slot);
    EXPECT_FALSE(DropWithin(heli, 2000));
    EXPECT_EQ(heli->ropeDescentsLeft, 4);
    // Type 0 marks a free rope, so no rope may stay behind from any of the failed tries.
    for (const CRope& r : CRopeManager::ropes)
        EXPECT_EQ(r.type, 0);
    for (void* slot : taken)
        CEntityPools::ms_pedPool->Release(slot);
    // With slots free again the same helicopter succeeds, which shows that the failures cost it
    // neither a descent nor a rope slot.
    EXPECT_TRUE(DropWithin(heli, 2000));
    EXPECT_EQ(heli->ropeDescentsLeft, 3);
    for (int32_t i = 0; i < CEntityPools::ms_pedPool->m_count; ++i) {
        CPedEntity* p = static_cast<CPedEntity*>(CEntityPools::ms_pedPool->Slot(i));
        // The slot's address may belong to a free slot, so the in-use test must come before the
        // ped type is read.
        if (CEntityPools::ms_pedPool->IsInUse(i) && p->pedType == 6)
            peds.push_back(p);
    }
}

// Here the ped can be made but its tasks cannot, so the drop fails halfway. Everything made up to
// then has to be undone: the ped count returns to its earlier value, the ropes are free and the
// descent is not spent.
TEST_F(AbseilTest, AFullTaskPoolLetsTheOfficerAndTheRopeGo)
{
    CHelicopterEntity* heli = HuntingHeli();
    const int32_t pedsBefore = CEntityPools::ms_pedPool->CountInUse();
    std::vector<void*> taken;
    while (void* slot = CEntityPools::ms_taskPool->Allocate())
        taken.push_back(slot);
    EXPECT_FALSE(DropWithin(heli, 2000));
    EXPECT_EQ(heli->ropeDescentsLeft, 4);
    EXPECT_EQ(CEntityPools::ms_pedPool->CountInUse(), pedsBefore) << "the half-made officer is gone";
    for (const CRope& r : CRopeManager::ropes)
        EXPECT_EQ(r.type, 0);
    for (void* slot : taken)
        CEntityPools::ms_taskPool->Release(slot);
}

TEST_F(HelicopterTest, AShotDownAiHelicopterFallsInMissionFiftyEightAndExplodesWhenWreckedAgain)
{
    CHelicopterEntity* heli = NewHeli();
    heli->vehicleFlags |= VehicleFlag::canBeDamaged;
    heli->driveState.driveMission = DriveMission::HeliToEntity;
    // The log counts across calls, so explosions are compared with this starting value.
    const int32_t explosions = ExplosionLog::Count();
    // The first call turns the wreck into a fall: health drops to 0 and the mission changes, but
    // the status stays on physics and nothing explodes. The second call, made while it is falling,
    // produces the wrecked status and the explosion.
    heli->Wreck(nullptr, false);
    EXPECT_EQ(heli->driveState.driveMission, DriveMission::FallingSpinB);
    EXPECT_FLOAT_EQ(heli->health, 0.0f);
    EXPECT_EQ(heli->GetStatus(), VEHICLE_STATUS_PHYSICS) << "still flying";
    EXPECT_EQ(ExplosionLog::Count(), explosions);

    // A script's light override (bits 3-4) and the rope kind beside it: the wreck clears only the first.
    heli->SetHeadlightOverride(2);
    heli->SetRopeKind(1);
    heli->Wreck(nullptr, false);
    EXPECT_EQ(heli->GetStatus(), VEHICLE_STATUS_WRECKED);
    EXPECT_TRUE(heli->IsWrecked());
    EXPECT_EQ(ExplosionLog::Count(), explosions + 1);
    EXPECT_EQ(ExplosionLog::Last().kind, 7);
    EXPECT_EQ(heli->HeadlightOverride(), 0);
    EXPECT_EQ(heli->RopeKind(), 1);

    // A remote-controlled toy blows up at once with the small explosion.
    CHelicopterEntity* toy = NewHeli(501);
    toy->vehicleFlags |= VehicleFlag::canBeDamaged;
    toy->SetHeadlightOverride(1);
    // One call is enough here. The toy skips the falling stage that the larger AI helicopter goes
    // through.
    toy->Wreck(nullptr, false);
    EXPECT_EQ(toy->GetStatus(), VEHICLE_STATUS_WRECKED);
    EXPECT_EQ(ExplosionLog::Last().kind, 12);
    EXPECT_EQ(toy->HeadlightOverride(), 0);
}

// Under player status a single Wreck call finishes the job: the override is cleared and the
// helicopter is stopped dead, with no falling stage in between. The permission is static, so it is
// set to 1 first to make the change to 0 visible.
TEST_F(HelicopterTest, WreckingANewsHelicopterWithdrawsTheNewsPermission)
{
    CWantedState::helicopterPermission = 1;
    CHelicopterEntity* news = NewHeli(488);
    news->vehicleFlags |= VehicleFlag::canBeDamaged;
    news->SetStatus(VEHICLE_STATUS_PLAYER);
    news->SetHeadlightOverride(2);
    news->Wreck(nullptr, false);
    EXPECT_EQ(news->HeadlightOverride(), 0);
    EXPECT_EQ(CWantedState::helicopterPermission, 0);
    EXPECT_EQ(news->moveSpeed, CVec3(0.0f, 0.0f, 0.0f));
}

} // namespace
