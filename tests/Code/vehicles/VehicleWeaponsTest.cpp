/*
 * Checks the built-in weapons of aircraft: firing intervals, missile lock, flares, muzzle points,
 * tracers and flashes, and how pilot input is read. The fixture swaps the pad reading for a hook
 * that returns g_weaponPad and drives the game clock by hand, so each shot falls on a known
 * millisecond. Armed prepares an aircraft and HoldFor steps ProcessVehicleWeapons while counting
 * shot events; missiles and flares are counted through the projectiles in flight. Clock, hook and
 * options are static, so what one test changes must be put back for the next.
 */
#include <gtest/gtest.h>

#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "testkit/ShotEvents.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/hud/TouchControls.h"
#include "Code/objects/LockOnReticles.h"
#include "Code/objects/ProjectileManager.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/vehicles/HelicopterEntity.h"
#include "Code/vehicles/PlaneEntity.h"
#include "Code/vehicles/VehicleWeapons.h"
#include "Code/worldfx/BulletTracers.h"
#include "Code/worldfx/FxCore.h"
#include "testkit/ProjectileWatch.h"
#include "testkit/TouchFakes.h"
#include "tests/Code/vehicles/CarKindTestWorld.h"
#include "testkit/WorldEffectsLog.h"

namespace {

// The projectiles the game has launched and not yet ended, and the newest of them.
int32_t Launches() { return static_cast<int32_t>(testkit::ProjectilesInFlight().size()); }
testkit::ProjectileInFlight LastLaunch()
{
    // back() may not be called on an empty list, so with nothing in flight the answer is a
    // value-initialised record.
    const std::vector<testkit::ProjectileInFlight> all = testkit::ProjectilesInFlight();
    return all.empty() ? testkit::ProjectileInFlight{} : all.back();
}

// The pad inputs the weapons read in this test; the hook hands them over.
CVehicleWeapons::PadInputs g_weaponPad{false, false, false, false, false};
// Ignores the vehicle, so every vehicle processed in a test reads the same pad.
CVehicleWeapons::PadInputs FakeWeaponPad(CVehicleEntity*) { return g_weaponPad; }

class VehicleWeaponsTest : public CarKindTestWorld {
protected:
    void SetUp() override
    {
        CarKindTestWorld::SetUp();
        // Registers the models before any vehicle is made from them: kind 3 for the helicopter
        // 497, kind 4 for the planes.
        for (int32_t m : {497, 520, 476})
            KindModel(m, m == 497 ? 3 : 4);
        g_weaponPad = {false, false, false, false, false};
        // With the hook in place the weapons take their input from g_weaponPad and not from the
        // touch controls.
        CVehicleWeapons::readPad = FakeWeaponPad;
        // Far from zero, so a vehicle whose lastShotTime is set to 0 is past its interval and may
        // fire at once.
        CFrameClock::gameTimeMs = 100000;
        CProjectileManager::RemoveAll();
        // Shots are counted from this queue, so events left by an earlier test would be added to
        // the first count.
        CGlobalEventQueue::Flush();
    }
    void TearDown() override
    {
        CVehicleWeapons::readPad = nullptr;
        CProjectileManager::RemoveAll();
        // The lock tests leave reticles behind in static storage; resetting them keeps their
        // colours out of later tests.
        CLockOnReticles::reticles[0] = CLockOnReticles::reticles[1] = {};
        CarKindTestWorld::TearDown();
    }

    // An armed aircraft, visible, level at `height` facing +y; the AI's flag asks it to fire.
    template <class T>
    T* Armed(int32_t model, uint8_t weapon, bool aiFire, float height = 50.0f)
    {
        T* v = NewKind<T>(model);
        v->SetPosition(CVec3(0, 0, height));
        // The weapons stay silent on an aircraft without this flag, as the hidden plane below
        // shows.
        v->m_flags |= ENTITY_FLAG_VISIBLE;
        v->SetStatus(VEHICLE_STATUS_PHYSICS);
        v->builtInWeapon = weapon;
        // Starts the interval now, so the first shot has to wait a full interval. The bullet
        // counts of the timing test depend on it.
        v->lastShotTime = CFrameClock::gameTimeMs;
        if (aiFire)
            v->vehicleFlags |= CVehicleWeapons::kAiWantsToFire;
        return v;
    }
    // Runs the weapons once a millisecond for `ms` milliseconds; answers the shots fired.
    static int32_t HoldFor(CVehicleEntity* v, uint32_t ms)
    {
        // Moves the clock before each step, so a call with 18 covers the times 1 to 18 after the
        // start. The flush after each count keeps a shot from being counted again in the next
        // millisecond.
        int32_t shots = 0;
        for (uint32_t i = 0; i < ms; ++i) {
            ++CFrameClock::gameTimeMs;
            CVehicleWeapons::ProcessVehicleWeapons(v);
            shots += testkit::CountShotsFired();
            CGlobalEventQueue::Flush();
        }
        return shots;
    }
};

TEST_F(VehicleWeaponsTest, GunsFireAtTheirIntervalDividedByTheRate)
{
    // A shot needs more than the interval since the last: 17 ms shoots on every 18th millisecond.
    const struct {
        // Rate 16 leaves the interval as it is and 32 halves it in whole numbers, so 17 becomes 8
        // and not 8.5. For model 497 at rate 16, nine shots need 9 * 61 = 549 ms and a tenth would
        // need 610, so 600 ms gives 9.
        int32_t model;
        uint8_t rate;
        uint32_t ms;
        int32_t bullets;
    } cases[] = {
        {520, 16, 180, 20},   // twin guns: two bullets a shot, ten shots
        {520, 32, 180, 40},   // 17 / 2 = 8 ms: a shot every 9
        {497, 16, 600, 9},    // 60 ms: every 61
        {497, 32, 600, 19},   // 30 ms: every 31
    };
    for (const auto& c : cases) {
        // Each kind is armed through its own type because fireRate is set there; the base pointer
        // then lets both share the check below.
        CVehicleEntity* v;
        if (c.model == 497) {
            auto* h = Armed<CHelicopterEntity>(c.model, CVehicleWeapons::kGun, true);
            h->fireRate = c.rate;
            v = h;
        } else {
            auto* p = Armed<CPlaneEntity>(c.model, CVehicleWeapons::kGun, true);
            p->fireRate = c.rate;
            v = p;
        }
        EXPECT_EQ(HoldFor(v, c.ms), c.bullets) << "model " << c.model << " rate " << int(c.rate);
    }
}

TEST_F(VehicleWeaponsTest, AHelicopterFiresFromItsControlStep)
{
    CHelicopterEntity* h = Armed<CHelicopterEntity>(497, CVehicleWeapons::kGun, true);
    // One more than the helicopter's 60 ms interval, the earliest moment at which a shot may fall.
    CFrameClock::gameTimeMs += 61;
    h->ProcessSearchLightAndGun();
    EXPECT_EQ(testkit::CountShotsFired(), 1);
    // The shot must store its own time, because the next interval is measured from it.
    EXPECT_EQ(h->lastShotTime, CFrameClock::gameTimeMs);
}

TEST_F(VehicleWeaponsTest, NoShotWithoutTheWishOrWhileNotDrawn)
{
    CPlaneEntity* idle = Armed<CPlaneEntity>(520, CVehicleWeapons::kGun, false);
    // 100 ms is more than five of the plane's 18 ms steps, so the silence can't come from the
    // interval.
    EXPECT_EQ(HoldFor(idle, 100), 0);
    CPlaneEntity* hidden = Armed<CPlaneEntity>(520, CVehicleWeapons::kGun, true);
    hidden->m_flags &= ~ENTITY_FLAG_VISIBLE;
    EXPECT_EQ(HoldFor(hidden, 100), 0);
}

TEST_F(VehicleWeaponsTest, TheJetsTapFiresAFreeMissileUntilTheLockIsOlderThan1500Ms)
{
    CPlaneEntity* jet = Armed<CPlaneEntity>(520, CVehicleWeapons::kNone, false);
    jet->SetStatus(VEHICLE_STATUS_PLAYER);
    // The target is another plane 120 units along +y at the jet's own height.
    CPlaneEntity* quarry = Armed<CPlaneEntity>(476, CVehicleWeapons::kNone, false);
    quarry->SetPosition(CVec3(0, 120, 50));   // straight ahead along the jet's forward axis

    g_weaponPad.latched = true;
    CVehicleWeapons::ProcessVehicleWeapons(jet);
    // Stops the test without a lock, since the cases below measure their times from its start.
    ASSERT_EQ(jet->lockTarget, quarry);
    const uint32_t lockStart = jet->lockStartTime;
    EXPECT_EQ(CLockOnReticles::reticles[0].g, 255);   // white while locking

    // The free missile is two rockets of a type-35 weapon from both launchers; the homing one a launch at the target.
    const struct {
        // 1000 ms lies before the limit of 1500 and gives two launches of type 19. 1600 ms lies
        // beyond it and gives a single launch of type 20.
        uint32_t after;
        int32_t launches, launchType;
    } cases[] = {{1000, 2, 19}, {1600, 1, 20}};
    for (const auto& c : cases) {
        // Runs one step a millisecond early without a tap. It shows that a held lock doesn't
        // restart its timer, so the tap then comes at exactly lockStart + after.
        CFrameClock::gameTimeMs = lockStart + c.after - 1;
        CVehicleWeapons::ProcessVehicleWeapons(jet);   // the lock holds on the same target
        EXPECT_EQ(jet->lockStartTime, lockStart);
        ++CFrameClock::gameTimeMs;
        g_weaponPad.secondaryTap = true;
        // Rockets from the first case may still be in flight, so the difference is compared and
        // not the total.
        const int32_t before = Launches();
        CVehicleWeapons::ProcessVehicleWeapons(jet);
        // Released right after one step, so that the tap counts as a single press.
        g_weaponPad.secondaryTap = false;
        EXPECT_EQ(Launches() - before, c.launches) << c.after;
        EXPECT_EQ(LastLaunch().type, c.launchType) << c.after;
        if (c.launchType == 19) {
            EXPECT_NEAR(LastLaunch().position.x, -3.7f, 1e-4f) << "the second shot leaves the mirrored side";
        }
    }
    EXPECT_EQ(LastLaunch().target, quarry);
    EXPECT_EQ(jet->builtInWeapon, CVehicleWeapons::kHomingMissile);
    CVehicleWeapons::ProcessVehicleWeapons(jet);
    EXPECT_EQ(CLockOnReticles::reticles[0].g, 0);   // red once locked

    // Letting go of the latch drops the lock.
    g_weaponPad.latched = false;
    CVehicleWeapons::ProcessVehicleWeapons(jet);
    EXPECT_EQ(jet->lockTarget, nullptr);
}

TEST_F(VehicleWeaponsTest, FlaresDropAtMostEveryTwoSeconds)
{
    CPlaneEntity* jet = Armed<CPlaneEntity>(520, CVehicleWeapons::kNone, false);
    jet->SetStatus(VEHICLE_STATUS_PLAYER);
    // Lets the first frame drop a flare without waiting.
    jet->lastShotTime = 0;
    g_weaponPad.flare = true;
    int32_t flares = 0;
    for (int32_t frame = 0; frame < 50; ++frame) {   // five seconds in 100 ms frames
        const int32_t before = Launches();
        CVehicleWeapons::ProcessVehicleWeapons(jet);
        // The button is held the whole time, so the cooldown alone decides. More than 2000 ms must
        // have passed: the frame at 2000 is still too early and the one at 2100 drops the flare.
        // The next falls at 4200, and the loop ends before a fourth.
        if (Launches() != before) {
            ++flares;
            EXPECT_EQ(LastLaunch().type, 58);
        }
        CFrameClock::gameTimeMs += 100;
    }
    EXPECT_EQ(flares, 3);   // at 0, 2100 and 4200 ms

    // The missile warning asks for a flare once and is cleared either way.
    g_weaponPad.flare = false;
    // The clock now stands at 5000 ms, just 800 after the last flare. The request must be dropped
    // instead of waiting for the cooldown, or a flare would follow later without a new warning.
    jet->flareRequest = 1;
    const int32_t before = Launches();
    CVehicleWeapons::ProcessVehicleWeapons(jet);
    EXPECT_EQ(Launches(), before);   // too soon after the last
    EXPECT_EQ(jet->flareRequest, 0);
}

TEST_F(VehicleWeaponsTest, TargetingValuesAndMuzzlePointsByModel)
{
    const struct {
        int32_t model, flashes;
        float targeting;
    } cases[] = {{425, 1, 25.0f}, {447, 1, 10.0f}, {464, 1, 30.0f}, {476, 6, 15.0f},
                 {520, 2, 15.0f}, {564, 0, 20.0f}, {400, 0, 0.0f}};
    for (const auto& c : cases) {
        CVehicleEntity* v = Car(c.model);
        EXPECT_EQ(CVehicleWeapons::MuzzleFlashCount(v), c.flashes) << c.model;
        EXPECT_FLOAT_EQ(CVehicleWeapons::WeaponTargetingValue(v), c.targeting) << c.model;
        delete v;
    }
    CVehicleEntity* bomber = Car(476);
    // Guns 0 and 2 of the bomber lie 0.4 apart in x. The same spread shows up again below around
    // the model's own gun point.
    EXPECT_FLOAT_EQ(CVehicleWeapons::MuzzlePoint(bomber, 0).x, 1.99f);
    EXPECT_FLOAT_EQ(CVehicleWeapons::MuzzlePoint(bomber, 2).x, 2.39f);
    delete bomber;
    CVehicleEntity* jet = Car(520);
    EXPECT_FLOAT_EQ(CVehicleWeapons::LaunchPoint(jet, 2).x, 3.92f);
    delete jet;

    // A model's own gun point replaces the table's; model 476 still spreads its three guns from it.
    auto structureOf = [](int32_t model) {
        return static_cast<CVehicleModelDef*>(CModelDefStore::Get(model))->structure;
    };
    // Writes into the structure that the cars of this model share, so it has to come after the
    // checks on the table's values above.
    structureOf(476)->dummies[CVehicleWeapons::kGunPointDummy] = CVec3(1.0f, 2.0f, 3.0f);
    structureOf(497)->dummies[CVehicleWeapons::kGunPointDummy] = CVec3(0.0f, 3.0f, -1.0f);
    // With a gun point at x = 1.0 the bomber's guns 0 and 2 sit at 0.8 and 1.2. Model 497 uses its
    // point unchanged, and 520, which was given none, keeps the table's value.
    const struct {
        int32_t model, gun;
        CVec3 muzzle;
    } own[] = {{476, 0, CVec3(0.8f, 2.0f, 3.0f)}, {476, 2, CVec3(1.2f, 2.0f, 3.0f)}, {497, 0, CVec3(0.0f, 3.0f, -1.0f)},
               {520, 0, CVec3(1.48f, 0.44f, -0.52f)}};
    for (const auto& c : own) {
        CVehicleEntity* v = Car(c.model);
        const CVec3 p = CVehicleWeapons::MuzzlePoint(v, c.gun);
        EXPECT_NEAR(p.x, c.muzzle.x, 1e-5f) << c.model << " " << c.gun;
        EXPECT_NEAR(p.y, c.muzzle.y, 1e-5f) << c.model;
        EXPECT_NEAR(p.z, c.muzzle.z, 1e-5f) << c.model;
        delete v;
    }
}

TEST_F(VehicleWeaponsTest, TheRemotePlaneFiresWithTheAlternativeInputOnlyWhileTheSwitchIsSet)
{
    // The last case shows that the switch alone fires nothing; it merely lets the alternative
    // input count.
    const struct {
        bool fire, alt, sw, fires;
    } cases[] = {
        {true, false, false, true}, {false, true, false, false}, {false, true, true, true}, {false, false, true, false},
    };
    for (const auto& c : cases) {
        CVehicleEntity* v = NewKind<CPlaneEntity>(464);
        g_weaponPad = {c.fire, false, false, false, c.alt};
        CVehicleWeapons::remoteAltFire = c.sw;
        bool fire = false;
        int32_t kind = -1;
        CVehicleWeapons::ReadWeaponInput(v, &fire, &kind);
        EXPECT_EQ(fire, c.fires) << c.fire << c.alt << c.sw;
    }
    // The switch is static and the fixture doesn't reset it, so the test has to.
    CVehicleWeapons::remoteAltFire = false;
}

TEST_F(VehicleWeaponsTest, EachGunShotDrawsATraceWhileTheOptionIsOn)
{
    for (bool on : {false, true}) {
        CHelicopterEntity* heli = Armed<CHelicopterEntity>(497, CVehicleWeapons::kGun, true);
        // The clock starts at 100000, so the 60 ms interval is long over and a single step is
        // enough for one shot.
        heli->lastShotTime = 0;
        CVehicleWeapons::traceShots = on;
        TracerLog::Clear();
        CGlobalEventQueue::Flush();
        CVehicleWeapons::ProcessVehicleWeapons(heli);
        EXPECT_EQ(testkit::CountShotsFired(), 1);
        // Stops on a wrong count, because back() below needs a tracer to be there.
        ASSERT_EQ(TracerLog::Tracers().size(), on ? 1u : 0u);
        if (on) {
            ASSERT_NE(testkit::LastShotFired(), nullptr);
            const TracerLog::Tracer& t = TracerLog::Tracers().back();
            // The trace has to begin at the point reported by the shot event and run 200 units
            // along +y, the way the helicopter faces.
            EXPECT_EQ(t.start, testkit::LastShotFired()->shotStart);
            EXPECT_NEAR(t.end.y - t.start.y, 200.0f, 1e-3f);
        }
    }
    CVehicleWeapons::traceShots = false;
}

TEST_F(VehicleWeaponsTest, MuzzleFlashesRideOnTheAircraftsCurrentFrame)
{
    LoadEffects({"gunflash"});
    SgFrame* first = SgFrameCreate();
    SgFrame* second = SgFrameCreate();
    // A bare object on the stack is enough here: its parent pointer decides which frame the
    // flashes follow.
    SgObject drawable{};
    drawable.parent = first;
    auto* jet = Armed<CPlaneEntity>(520, CVehicleWeapons::kGun, true);
    jet->m_renderObject = &drawable;
    // Just long enough for one shot of the 17 ms gun, which creates both flashes.
    HoldFor(jet, 18);
    ASSERT_NE(jet->weaponFxArray, nullptr);
    ASSERT_EQ(jet->weaponFxCount, 2);
    for (int32_t i = 0; i < 2; ++i) {
        ASSERT_NE(jet->weaponFxArray[i], nullptr) << i;
        EXPECT_EQ(jet->weaponFxArray[i]->blueprint, gFxCore.HasBlueprint("gunflash"));
        // The flash holds the address of the frame's matrix and not a copy, so it moves with the
        // frame without further calls.
        EXPECT_EQ(jet->weaponFxArray[i]->parent, &first->ltm);
    }
    // The drawable moves to a new frame: the flashes follow on the next step, fired or not.
    drawable.parent = second;
    // Taking away the wish to fire shows that the flashes are moved to the new frame by the step
    // itself and not by a shot.
    jet->vehicleFlags &= ~CVehicleWeapons::kAiWantsToFire;
    CVehicleWeapons::ProcessVehicleWeapons(jet);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(jet->weaponFxArray[i]->parent, &second->ltm);
    // The drawable is a local variable, so the jet must let go of it before the test ends.
    jet->m_renderObject = nullptr;
    SgFrameDestroy(first);
    SgFrameDestroy(second);
}

// Without the test hook a player pilot's secondary tap is the rocket button's release (widget 24), asked only by
// the models that carry a secondary weapon.
TEST_F(VehicleWeaponsTest, ThePilotsSecondaryTapIsTheRocketButton)
{
    // SetUp installed the hook; without it ReadWeaponInput takes the path through the touch
    // widgets.
    CVehicleWeapons::readPad = nullptr;
    testkit::FakeTouchWidget rocketButton;
    CTouchControls::widgets[24] = &rocketButton;
    CPedEntity* pilot = Player();
    const struct {
        int32_t model;
        bool released;
        int32_t kind;
    } cases[] = {{476, true, 1}, {476, false, 0}, {520, true, 1}, {497, true, 0}};
    for (const auto& c : cases) {
        // Both branches need a common type, so one of them is cast to the base class and the other
        // converts to it.
        CVehicleEntity* v = c.model == 497 ? static_cast<CVehicleEntity*>(NewKind<CHelicopterEntity>(c.model))
                                           : NewKind<CPlaneEntity>(c.model);
        v->driver = pilot;
        v->SetStatus(VEHICLE_STATUS_PLAYER);
        rocketButton.released = c.released ? 1 : 0;
        // Starts as true, so the later check proves that the call writes the value even when
        // nothing is pressed.
        bool fire = true;
        int32_t kind = -1;
        CVehicleWeapons::ReadWeaponInput(v, &fire, &kind);
        EXPECT_EQ(kind, c.kind) << c.model << " " << c.released;
        EXPECT_FALSE(fire);
        // The pilot is shared by the four vehicles and deleted at the end, so no vehicle may keep
        // pointing to him.
        v->driver = nullptr;
    }
    // The widget is a local variable, so the static table must forget it before the test returns.
    // The player record is cleared for the same reason before the pilot is deleted.
    CTouchControls::widgets[24] = nullptr;
    CPlayerRecord::ms_players[0].ped = nullptr;
    delete pilot;
}

} // namespace
