/*
 * Checks how a vehicle's damage state stores part conditions and how hits move them from intact to
 * missing. The accessors, the panel and aircraft steps and the blow-up run on bare
 * CVehicleDamageState objects, while component hits go through the fixture's car, because
 * ApplyComponentDamage takes the car and also acts on its doors. Outcomes that depend on a random
 * draw are run from a fixed seed and judged by counts over many tries.
 */
#include <gtest/gtest.h>

#include "Code/Core/GameRandom.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/VehicleDamageState.h"
#include "tests/Code/vehicles/CarTestWorld.h"

namespace {

// Gives each test its own car of model 400, which the model call prepares before the car is made
// from it.
class VehicleDamageStateTest : public CarTestWorld {
protected:
    void SetUp() override
    {
        CarTestWorld::SetUp();
        Model(400);
        car = NewCar(400);
    }
    CCarEntity* car = nullptr;
};

TEST_F(VehicleDamageStateTest, AccessorsAndRanges)
{
    CVehicleDamageState d;
    // 300 is capped at 250 and not wrapped as a byte would be (300 - 256 = 44); 249 shows that
    // values under the cap pass unchanged.
    d.SetEngineDamage(300);
    EXPECT_EQ(d.EngineDamage(), 250);
    d.SetEngineDamage(249);
    EXPECT_EQ(d.EngineDamage(), 249);

    // A door number or component id out of range reads as 4, the same value a fallen door has, and
    // writes to one are dropped, so the six real doors must still be 0 afterwards.
    EXPECT_EQ(d.DoorState(6), 4);
    EXPECT_EQ(d.DoorState(-1), 4);
    EXPECT_EQ(d.DoorStateById(7), 4);
    d.SetDoorState(6, 1);
    d.SetDoorStateById(18, 1);
    for (int32_t n = 0; n < 6; ++n)
        EXPECT_EQ(d.DoorState(n), 0) << n;

    const struct {
        int32_t id, door;
    } ids[] = {{10, 2}, {8, 3}, {11, 4}, {9, 5}};
    // Uses a fresh state for each id, so a door set by an earlier row cannot make a later one
    // pass.
    for (const auto& c : ids) {
        CVehicleDamageState e;
        e.SetDoorStateById(c.id, 1);
        EXPECT_EQ(e.DoorState(c.door), 1) << c.id;
        EXPECT_EQ(e.DoorStateById(c.id), 1) << c.id;
    }

    d.SetPanelState(9, 2);   // wraps to panel 1
    EXPECT_EQ(d.PanelState(1), 2);
    // Each panel has a four-bit field, so panel 1 starts at bit 4 and state 2 gives 0x20.
    EXPECT_EQ(d.panelStates, 2u << 4);
    d.SetLightState(17, 1);  // wraps to light 1
    EXPECT_EQ(d.LightState(1), 1);
    d.SetAircraftPartState(13, 2);
    EXPECT_EQ(d.AircraftPartState(13), 2);
    // Aircraft parts live in the same word as the panels: part 13 has bits 2 and 3, so state 2
    // reads as 2 << 2 = 0x8. Those bits lie below panel 1's field.
    EXPECT_EQ(d.panelStates & 0xCu, 0x8u);

    EXPECT_EQ(CVehicleDamageState::PanelPartId(0), 15);
    EXPECT_EQ(CVehicleDamageState::PanelPartId(6), 13);
    for (int32_t n : {2, 3, 7, -1})
        EXPECT_EQ(CVehicleDamageState::PanelPartId(n), -1) << n;
    EXPECT_EQ(CVehicleDamageState::DoorPartId(0), 16);
    EXPECT_EQ(CVehicleDamageState::DoorPartId(3), 8);
    EXPECT_EQ(CVehicleDamageState::DoorPartId(6), -1);
}

TEST_F(VehicleDamageStateTest, ComponentCodesCountAboveThresholdAfterTheirFactor)
{
    // The names give the amount after the factor, which has to exceed 150: a side door takes 47 x
    // 3.2 = 150.4 and counts, while a body hit of 300 x 0.5 is exactly 150 and does not.
    struct Case {
        const char* what;
        int32_t code;
        float amount;
        int32_t counts;
    } cases[] = {
        {"side door 150.4", 7, 47.0f, 1},   {"side door 147.2", 7, 46.0f, 0},  {"body 150.5", 0, 301.0f, 1},
        {"body exactly 150", -3, 300.0f, 0}, {"wheel 151.25", 2, 121.0f, 1},    {"door 0 at 151.2", 5, 108.0f, 1},
        {"door 1 at 150", 6, 60.0f, 0},      {"code 15: 168", 15, 100.0f, 1},   {"code 15: 134.4", 15, 80.0f, 0},
        {"panel 5 at 152.5", 16, 61.0f, 1},  {"panel 0 at 148.4", 11, 53.0f, 0},
    };
    for (const Case& c : cases) {
        // Starts every row undamaged, since a counted hit may have advanced a part.
        car->damageState.Reset();
        EXPECT_EQ(car->damageState.ApplyComponentDamage(car, c.code, c.amount), c.counts) << c.what;
    }
}

TEST_F(VehicleDamageStateTest, ComponentProgressions)
{
    CVehicleDamageState& d = car->damageState;

    // A body hit counts and changes nothing.
    EXPECT_EQ(d.ApplyComponentDamage(car, 0, 1000.0f), 1);
    // One sum covers the five fields; of the doors and wheels only number 0 is in it.
    EXPECT_EQ(d.engineDamage + d.panelStates + d.lightStates + d.doorStates[0] + d.wheelStates[0], 0u);

    // Wheels: 0 -> 1 -> 2 and stay.
    for (uint8_t expected : {1, 2, 2}) {
        // Code 3 is wheel 2, and 200 x 1.25 = 250 is past the threshold, so even the third hit
        // counts although the wheel no longer changes.
        EXPECT_EQ(d.ApplyComponentDamage(car, 3, 200.0f), 1);
        EXPECT_EQ(d.WheelState(2), expected);
    }

    // An open door is swung shut, marked damaged, then swinging; each step advances the door.
    car->doors[3].openAngle = 1.2f;
    // Puts the door at its full 1.2 first, so that the angle of 0 after the hit proves it was
    // swung shut.
    car->doors[3].Open(1.0f);
    d.SetDoorState(3, 1);
    EXPECT_EQ(d.ApplyComponentDamage(car, 8, 100.0f), 1);
    EXPECT_EQ(d.DoorState(3), 2);
    EXPECT_EQ(car->doors[3].angle, 0.0f);
    EXPECT_EQ(d.ApplyComponentDamage(car, 8, 100.0f), 1);
    EXPECT_EQ(d.DoorState(3), 3);

    // A swinging door falls off one hit in eight (lowest three bits of a draw); the misses change nothing.
    GameRandomSeed(99);
    int32_t hits = 0;
    // The limit of 1000 turns a door that does not fall into a failed check below instead of an
    // endless loop.
    while (d.DoorState(3) == 3 && hits < 1000) {
        EXPECT_EQ(d.ApplyComponentDamage(car, 8, 100.0f), 1);
        ++hits;
    }
    EXPECT_EQ(d.DoorState(3), 4);
    EXPECT_EQ(d.ApplyComponentDamage(car, 8, 100.0f), 1);   // missing: nothing more

    // Code 15 breaks light 4 even when panel 4 is gone, and a detached panel shows no change.
    d.SetPanelState(4, 3);
    EXPECT_EQ(d.ApplyComponentDamage(car, 15, 100.0f), 1);
    EXPECT_EQ(d.LightState(4), 1);
    EXPECT_EQ(d.PanelState(4), 3);
    // A panel with its light: the light breaks and the panel advances with the lit update.
    EXPECT_EQ(d.ApplyComponentDamage(car, 12, 100.0f), 1);
    EXPECT_EQ(d.LightState(1), 1);
    EXPECT_EQ(d.PanelState(1), 1);
    // Code 16 reaches panel 5, which advances without breaking a light.
    EXPECT_EQ(d.ApplyComponentDamage(car, 16, 100.0f), 1);
    EXPECT_EQ(d.PanelState(5), 1);
    EXPECT_EQ(d.LightState(5), 0);
}

TEST_F(VehicleDamageStateTest, LoosePanelsFallOffByChance)
{
    // A loose panel 4 falls one time in two, the others one in eight: count over a seeded run.
    const int32_t kRuns = 4000;
    // Each pair is a panel and its odds: 4000 runs should give about 2000 falls for panel 4 and
    // 500 for panel 1, each within a fifth (400 and 100).
    for (const auto& c : {std::pair<int32_t, int32_t>{4, 2}, std::pair<int32_t, int32_t>{1, 8}}) {
        GameRandomSeed(1234);
        int32_t fell = 0;
        for (int32_t i = 0; i < kRuns; ++i) {
            CVehicleDamageState d;
            d.SetPanelState(c.first, 2);
            const int32_t advanced = d.ProgressPanelDamage(c.first);
            // The return value is 1 only when the panel really fell, so it can be summed as the
            // count.
            EXPECT_EQ(advanced, d.PanelState(c.first) == 3 ? 1 : 0);
            fell += advanced;
        }
        EXPECT_NEAR(fell, kRuns / c.second, kRuns / c.second / 5) << "panel " << c.first;
    }
    CVehicleDamageState d;
    // The steps 0 to 1 and 1 to 2 need no luck; a panel at 3 stays there and reports 0.
    EXPECT_EQ(d.ProgressPanelDamage(2), 1);
    EXPECT_EQ(d.ProgressPanelDamage(2), 1);
    EXPECT_EQ(d.PanelState(2), 2);
    d.SetPanelState(2, 3);
    EXPECT_EQ(d.ProgressPanelDamage(2), 0);
    EXPECT_EQ(d.PanelState(2), 3);

    // Aircraft parts stop one step earlier than panels, at 2.
    EXPECT_EQ(d.ProgressAircraftPartDamage(20), 1);
    EXPECT_EQ(d.ProgressAircraftPartDamage(20), 1);
    EXPECT_EQ(d.ProgressAircraftPartDamage(20), 0);
    EXPECT_EQ(d.AircraftPartState(20), 2);
}

TEST_F(VehicleDamageStateTest, BlowUpDamage)
{
    GameRandomSeed(5);
    int32_t missing[4] = {};
    for (int32_t i = 0; i < 300; ++i) {
        CVehicleDamageState d;
        // Values set beforehand show what the blow-up clears (panels and lights) and what it
        // leaves alone (the tyre grip).
        d.burstTyreGrip = 0.5f;
        d.SetPanelState(3, 2);
        d.SetLightState(2, 1);
        d.ApplyBlowUpDamage(0);
        int32_t count = 0;
        for (int32_t w = 0; w < 4; ++w)
            if (d.WheelState(w) == 2) {
                ++missing[w];
                ++count;
            }
        // Argument 0 costs exactly one wheel per blow-up; ASSERT ends the test at the first bad
        // run.
        ASSERT_EQ(count, 1);
        for (int32_t n = 0; n < 6; ++n)
            ASSERT_EQ(d.DoorState(n), 4);
        ASSERT_EQ(d.lightStates, 0u);
        ASSERT_EQ(d.panelStates, 0u);
        ASSERT_EQ(d.EngineDamage(), 250);
        ASSERT_EQ(d.burstTyreGrip, 0.5f);
    }
    // Wheel 3 is not among those that can be lost, while the other three must all turn up within
    // the 300 runs.
    EXPECT_EQ(missing[3], 0);
    EXPECT_GT(missing[0], 0);
    EXPECT_GT(missing[1], 0);
    EXPECT_GT(missing[2], 0);

    CVehicleDamageState kept;
    // With argument 3 all four wheels stay on.
    kept.ApplyBlowUpDamage(3);
    for (int32_t w = 0; w < 4; ++w)
        EXPECT_EQ(kept.WheelState(w), 0);
}

} // namespace
