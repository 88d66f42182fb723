/*
 * Checks the gauge and button widgets by placing each under a fixed id, feeding it fake touches or
 * direct values, and reading its fields after a Frame or Update. The widgets work on shared
 * statics such as the touch slots, statistics and frame time, so the fixture saves and restores
 * the statistics, rates and time step. A Down or Up is followed by a Frame, which lets the widgets
 * see it. Widgets are placed in screen units and touches in pixels at twice the scale: a widget at
 * (320, 224) has its centre at pixel (640, 448).
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Code/Core/FrameClock.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/widgets/GaugeWidgets.h"
#include "tests/Code/hud/WidgetFixture.h"

namespace {

using testkit::FakeTouchPlatform;

// Statistics, ability values and the skill rate table are put back after each test.
class GaugeWidgetsTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the saving and restoring run
        // while its world exists.
        WidgetFixture::SetUp();
        for (int32_t id : kStats)
            saved[id] = CStatTracker::ReadValue(id);
        savedRates[0] = CStatTracker::rates[46];
        savedRates[1] = CStatTracker::rates[12];
        savedStep = CFrameClock::timeStep;
        CFrameClock::timeStep = 1.0f;
    }
    void TearDown() override
    {
        for (int32_t id : kStats)
            CStatTracker::WriteValue(id, saved[id]);
        CStatTracker::rates[46] = savedRates[0];
        CStatTracker::rates[12] = savedRates[1];
        CFrameClock::timeStep = savedStep;
        // A test may point this at a CPlayerData on its own stack, which is gone by now; the base
        // tear-down must not find the stale pointer.
        if (ped)
            ped->playerData = nullptr;
        WidgetFixture::TearDown();
    }
    // A test that writes another statistic has to add its id here, or the value leaks into later
    // tests.
    static constexpr int32_t kStats[] = {22, 23, 69};
    // Indexed by statistic id, so the size must stay above the largest id in kStats, now 69.
    float saved[70] = {};
    float savedRates[2] = {};
    float savedStep = 1.0f;
};

// The target window widens with statistic 23; a tap exactly at its top counts, and the needle rests one frame.
TEST_F(GaugeWidgetsTest, TapMeterWindowAndNeedleRest)
{
    auto* meter = Place(163, new CTapMeterWidget({320.0f, 224.0f, 20.0f, 80.0f}));
    struct Window {
        float stat, high;
    };
    // The top runs from 0.1 at 50 to 0.3 at 1000 and stays at 0.1 below 50. Halfway, 525 gives 0.1
    // + 475 / 950 x 0.2 = 0.2.
    for (const Window& w : {Window{1000.0f, 0.3f}, Window{50.0f, 0.1f}, Window{0.0f, 0.1f}, Window{525.0f, 0.2f}}) {
        CStatTracker::WriteValue(23, w.stat);
        meter->Update();
        EXPECT_FLOAT_EQ(meter->windowHigh, w.high) << w.stat;
        EXPECT_FLOAT_EQ(meter->windowLow, 0.0f);
    }

    // The last case left the top at 0.2, where a needle at 0.1001 would count as a hit, so the
    // window is narrowed again first.
    CStatTracker::WriteValue(23, 50.0f);
    meter->Update();
    // Writing the slot directly stands for a finger lifted from the meter, with no platform events
    // needed.
    CTouchControls::slots[0].released = meter;
    meter->touchIndex = 0;
    meter->needle = 0.1001f;
    EXPECT_FALSE(meter->IsReleased()) << "just above the window";
    meter->needle = meter->windowHigh;
    EXPECT_TRUE(meter->IsReleased());
    // The slot still names the meter and the needle has not moved, so only the remembered hit can
    // refuse this second call.
    EXPECT_FALSE(meter->IsReleased()) << "one hit per tap frame";
    CTouchControls::slots[0].released = nullptr;

    CTouchControls::frameTime = 0.02;
    meter->needleDir = 1.0f;
    meter->Update();
    EXPECT_FLOAT_EQ(meter->needle, 0.1f) << "the needle rests in the frame after a hit";
    EXPECT_EQ(meter->tapped, 0);
    // The resting Update has cleared the hit, so this one moves the needle by the frame time: 0.1
    // + 0.02.
    meter->Update();
    EXPECT_FLOAT_EQ(meter->needle, 0.12f);
    meter->SetValue(8.0f);
    // Even a plain 0.02 step from here would pass 1, so the needle must be held at the end as it
    // turns.
    meter->needle = 0.99f;
    meter->needleDir = 1.0f;
    meter->Update();
    EXPECT_FLOAT_EQ(meter->needle, 1.0f);
    EXPECT_FLOAT_EQ(meter->needleDir, -1.0f) << "reverses at the top";
}

// Once round the nub through the eight octants raises the gauge by 8 x 0.125 x 0.75; stopping lets it drain.
TEST_F(GaugeWidgetsTest, ThumbCircleFillsByOctantsAndDrains)
{
    auto* circle = Place(164, new CThumbCircleWidget("hud_circle", {320.0f, 224.0f, 60.0f, 60.0f}));
    // Without decay no gain drains away between frames, and the sum stays exact.
    circle->gaugeDecay = 0.0f;
    CTouchControls::IsWidgetTouched(164, nullptr, 1000);
    Frame();
    const float cx = 640.0f, cy = 448.0f, radius = 40.0f;
    const float pi = 3.14159265f;
    auto at = [&](int32_t octant) {
        // Aims at the middle of an octant, so that cutting to whole pixels cannot slip into the
        // next one. Octant 0 begins straight up and the count runs clockwise, as y grows
        // downwards: at(0) is -67.5 degrees, pixel (655, 411).
        const float a = (static_cast<float>(octant) + 0.5f) * pi / 4.0f - pi / 2.0f;
        FakeTouchPlatform::Down(0, static_cast<int32_t>(cx + radius * std::cos(a)),
                                static_cast<int32_t>(cy + radius * std::sin(a)));
        Frame();
    };
    at(0);
    EXPECT_FLOAT_EQ(circle->GetValue(), 0.0f) << "octant 0 is where it started";
    // The last step wraps to octant 0, which makes eight changes of octant and closes the circle.
    for (int32_t k = 1; k <= 8; ++k)
        at(k % 8);
    EXPECT_FLOAT_EQ(CTouchControls::GetWidgetValue(164), 0.75f);
    at(0);
    EXPECT_FLOAT_EQ(circle->GetValue(), 0.75f) << "no change of octant, no gain";

    // Setting 0 does not empty the gauge but brings the decay to 0.5. One frame of 0.02 s then
    // drains 0.01, from 0.75 to 0.74.
    CTouchControls::SetWidgetValue(164, 0.0f);
    EXPECT_FLOAT_EQ(circle->gaugeDecay, 0.5f);
    Frame();
    EXPECT_NEAR(circle->GetValue(), 0.74f, 1e-5f);
}

// A flick beyond 0.004883 of the screen width steers fully that way until the finger lifts.
TEST_F(GaugeWidgetsTest, FlickSteersOnceBeyondTheThreshold)
{
    auto* flick = Place(173, new CFlickSteerRegion({320.0f, 224.0f, 200.0f, 200.0f}));
    CTouchControls::IsWidgetTouched(173, nullptr, 1000);
    Frame();
    FakeTouchPlatform::Down(0, 640, 448);
    Frame();
    CVec2 out;
    // The screen is 1280 pixels wide, and 1280 x 0.004883 gives the 6.25.
    FakeTouchPlatform::Down(0, 646, 448);   // 6 pixels; the threshold is 6.25
    Frame();
    EXPECT_TRUE(flick->IsTouched(&out));
    EXPECT_EQ(flick->flickValue, 0);
    EXPECT_FLOAT_EQ(out.x, 0.0f);
    FakeTouchPlatform::Down(0, 633, 448);   // 7 pixels left
    Frame();
    EXPECT_EQ(flick->flickValue, -128);
    EXPECT_EQ(CFlickSteerRegion::flickLeft, 1);
    // This is 60 pixels to the right of the first touch, far enough for a flick the other way if
    // one were still accepted.
    FakeTouchPlatform::Down(0, 700, 448);
    Frame();
    EXPECT_EQ(flick->flickValue, -128) << "the value holds while the finger moves back";
    EXPECT_TRUE(CTouchControls::IsWidgetTouched(173, &out, 1));
    EXPECT_FLOAT_EQ(out.x, -128.0f);
    FakeTouchPlatform::Up(0);
    Frame();
    EXPECT_EQ(flick->flickValue, 0);
    EXPECT_EQ(CFlickSteerRegion::flickLeft, 0);

    // A device that binds steering answers with its axes.
    IconDevice& pad = UseDevice(1);
    pad.down[24] = 0.5f;
    // No finger is down and flickValue is 0, so the 64 comes from the device alone: 0.5 x 128.
    EXPECT_TRUE(flick->IsTouched(&out));
    EXPECT_FLOAT_EQ(out.x, 64.0f);
}

// Dragging down and holding still for just over two seconds locks the lean; a quick tap unlocks it and clears the
// direction.
TEST_F(GaugeWidgetsTest, HydraulicsLockByHoldingAndUnlockByTap)
{
    SeatPlayer(0, 400, VehicleFlag::hydraulicsFitted);
    auto* hyd = Place(12, new CHydraulicsButton("fadeinbox", {100.0f, 100.0f, 30.0f, 30.0f}));
    CTouchControls::IsWidgetTouched(12, nullptr, 100000);
    Frame();
    FakeTouchPlatform::Down(0, 200, 200);
    Frame();
    FakeTouchPlatform::Down(0, 200, 240);
    Frame();
    EXPECT_EQ(hyd->leanDirection, 2) << "dragged below the centre";
    // A frame lasts 0.02 s, so these 95 make 1.9 s and the next ten bring the hold to 2.1 s, past
    // the two seconds.
    for (int32_t i = 0; i < 95; ++i)
        Frame();
    EXPECT_EQ(hyd->leanLocked, 0) << "1.9 s still";
    for (int32_t i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(hyd->leanLocked, 1);
    FakeTouchPlatform::Up(0);
    Frame();
    EXPECT_EQ(hyd->leanDirection, 2) << "the lock keeps the lean after the finger lifts";
    // The slot is shared by the class and must be given up even though the lean stays locked.
    EXPECT_EQ(CHydraulicsButton::hydraulicsTouchSlot, -1);

    FakeTouchPlatform::Down(0, 200, 200);
    Frame();
    FakeTouchPlatform::Up(0);
    Frame();
    EXPECT_EQ(hyd->leanLocked, 0);
    EXPECT_EQ(hyd->leanDirection, 0);

    // Dragged to the left of the centre and let go without the lock: the lean ends with the touch.
    FakeTouchPlatform::Down(0, 200, 200);
    Frame();
    FakeTouchPlatform::Down(0, 160, 200);
    Frame();
    EXPECT_EQ(hyd->leanDirection, 3);
    // Half a second is too short to lock, so the lean has nothing to keep it once the finger
    // lifts.
    Frame(0.5);
    FakeTouchPlatform::Up(0);
    Frame();
    EXPECT_EQ(hyd->leanDirection, 0);

    vehicle->vehicleFlags = 0;
    // Set by hand so that the 0 below proves that hiding the button clears the lean.
    hyd->leanDirection = 4;
    Frame();
    EXPECT_EQ(hyd->shown, 0) << "hidden in a car without hydraulics";
    EXPECT_EQ(hyd->leanDirection, 0);
}

// The fill shows the used share of the sprint energy; without a player the last amount stays.
TEST_F(GaugeWidgetsTest, SprintAndSwimButtonsFillByUsedEnergy)
{
    auto* sprint = Place(31, new CSprintButton("hud_circle", {100.0f, 300.0f, 20.0f, 20.0f}));
    auto* swim = Place(34, new CSwimButton("hud_circle", {100.0f, 300.0f, 20.0f, 20.0f}));
    EXPECT_STREQ(TextureName(sprint->fillSprite), "sprint");
    EXPECT_STREQ(TextureName(swim->fillSprite), "hud_swim");
    EXPECT_FLOAT_EQ(swim->fillFrom, 0.25f);
    EXPECT_FLOAT_EQ(sprint->fillTo, 0.88f);
    // No player exists yet, so an Update that computed anything would change this value.
    sprint->fillAmount = 0.4f;
    sprint->Update();
    EXPECT_FLOAT_EQ(sprint->fillAmount, 0.4f);

    MakePlayer();
    CPlayerData data;
    ped->playerData = &data;
    CStatTracker::WriteValue(22, 100.0f);   // stamina 100: ability 7 is 450
    struct Case {
        float energy, used;
    };
    // The used share is (450 - energy) / 600, as the energy may fall to -150: 300 gives 150 / 600
    // = 0.25. At 900 the result would be negative and is held at 0.
    for (const Case& c : {Case{450.0f, 0.0f}, Case{300.0f, 0.25f}, Case{-150.0f, 1.0f}, Case{900.0f, 0.0f}}) {
        data.statValue7 = c.energy;
        sprint->Update();
        swim->Update();
        EXPECT_FLOAT_EQ(sprint->fillAmount, c.used) << c.energy;
        EXPECT_FLOAT_EQ(swim->fillAmount, c.used) << c.energy;
    }
}

// Six rows with the vehicle-kind row and the weapon-skill row; the skill bar moves in whole steps and is empty
// when the steps are zero.
TEST_F(GaugeWidgetsTest, VitalStatsRowsAndSkillSteps)
{
    CVitalStatsWidget::Row rows[6];
    EXPECT_EQ(CVitalStatsWidget::ChooseRows(rows), 6) << "no player: the default rows";
    EXPECT_STREQ(rows[1].key, "STAT022");

    MakePlayer();
    struct WeaponCase {
        uint32_t type;
        int32_t count;
        const char* key;
        int32_t stat;
    };
    for (const WeaponCase& c : {WeaponCase{0, 5, "STAT025", 25}, WeaponCase{22, 6, "CURWSKL", 69},
                                WeaponCase{31, 6, "CURWSKL", 78}, WeaponCase{32, 6, "CURWSKL", 75},
                                WeaponCase{33, 5, "STAT025", 25}}) {
        ped->weapons[ped->currentSlot].weaponType = c.type;
        ASSERT_EQ(CVitalStatsWidget::ChooseRows(rows), c.count) << c.type;
        EXPECT_STREQ(rows[c.count - 1].key, c.key) << c.type;
        // With five rows the sixth entry is not part of the answer, so it is read only when the
        // count covers it.
        if (c.count == 6) {
            EXPECT_EQ(rows[5].stat, c.stat);
        }
    }
    ped->weapons[ped->currentSlot].weaponType = 0;
    struct KindCase {
        int32_t kind;
        const char* key;
    };
    for (const KindCase& c : {KindCase{3, "STAT223"}, KindCase{4, "STAT223"}, KindCase{9, "STAT229"},
                              KindCase{10, "STAT230"}, KindCase{0, "STAT160"}}) {
        SeatPlayer(c.kind, 400, 0);
        CVitalStatsWidget::ChooseRows(rows);
        EXPECT_STREQ(rows[1].key, c.key) << c.kind;
        // Each pass seats the player in a new vehicle, so the old one is detached before it is
        // deleted, and the fixture's pointer is cleared so that it is not used again.
        ped->SetVehicle(nullptr);
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
        delete vehicle;
        vehicle = nullptr;
    }

    CStatTracker::WriteValue(22, 500.0f);
    EXPECT_FLOAT_EQ(CVitalStatsWidget::BarFill({"STAT022", 22}), 50.0f);
    const CVitalStatsWidget::Row skill{"CURWSKL", 69};
    CStatTracker::rates[46] = 2.0f;    // A: entry 69 - 23
    CStatTracker::rates[12] = 100.0f;  // B: entry 69 - 57
    struct FillCase {
        float value, fill;
    };
    // With these rates the fill moves in steps of 20, and a step is reached 10 points early: 389
    // still gives 20 while 390 gives 40.
    for (const FillCase& c : {FillCase{450.0f, 40.0f}, FillCase{389.0f, 20.0f}, FillCase{390.0f, 40.0f},
                              FillCase{999.0f, 100.0f}, FillCase{1000.0f, 100.0f}}) {
        CStatTracker::WriteValue(69, c.value);
        EXPECT_FLOAT_EQ(CVitalStatsWidget::BarFill(skill), c.fill) << c.value;
    }
    CStatTracker::rates[46] = 0.0f;
    CStatTracker::WriteValue(69, 450.0f);
    EXPECT_FLOAT_EQ(CVitalStatsWidget::BarFill(skill), 0.0f) << "no steps: an empty bar";
    // A full skill fills the bar even when the rates give no steps.
    CStatTracker::WriteValue(69, 1000.0f);
    EXPECT_FLOAT_EQ(CVitalStatsWidget::BarFill(skill), 100.0f);
}

} // namespace
