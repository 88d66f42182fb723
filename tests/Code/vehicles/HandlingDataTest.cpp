#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Code/Core/FrameClock.h"
#include "Code/vehicles/HandlingData.h"

namespace {

class HandlingDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CHandlingData::RestoreNames();
        ResetHandlingData();
        CFrameClock::timeStep = 1.0f;
    }
    void TearDown() override
    {
        CHandlingData::RestoreNames();
        ResetHandlingData();
    }

    // A car record as the reader leaves it: value 13 already x 0.4.
    static CCarHandling Line(int32_t id, float value12, float value13, char driveType = 'R', float value3 = 2.0f)
    {
        CCarHandling r{};
        r.id = id;
        r.mass = 1600.0f;
        r.value3 = value3;
        r.value7 = 80;
        r.value17 = 10.0f;
        r.value29 = 0.8f;
        r.transmission.gearCount = 5;
        r.transmission.topSpeed = value12;
        r.transmission.engineAcceleration = value13 * 0.4f;
        r.transmission.engineInertia = 10.0f;
        r.transmission.driveType = static_cast<uint8_t>(driveType);
        return r;
    }

    static CTransmission FiveGears(float top = 1.0f)
    {
        CTransmission t{};
        t.gearCount = 5;
        t.topSpeed = top;
        t.reverseTopSpeed = -0.3f;
        t.engineAcceleration = 0.01f;
        t.engineInertia = 2.0f;
        t.Setup();
        return t;
    }
};

TEST_F(HandlingDataTest, NameTableLookups)
{
    const std::string row0 = CHandlingData::ms_names[0];
    ASSERT_FALSE(row0.empty());
    for (int32_t id = 0; id < HANDLING_COUNT; ++id) {
        const char* name = CHandlingData::ms_names[id];
        ASSERT_EQ(FindHandlingId(name), id) << name;
        ASSERT_EQ(FindHandlingIdByPrefix(name, CHandlingData::ms_names, HANDLING_NAME_SIZE, HANDLING_COUNT), id);
    }
    const std::string longer = row0 + "X";
    EXPECT_EQ(FindHandlingIdByPrefix(longer.c_str(), CHandlingData::ms_names, HANDLING_NAME_SIZE, HANDLING_COUNT), 0);
    EXPECT_EQ(FindHandlingId(longer.c_str()), HANDLING_COUNT);
    EXPECT_EQ(FindHandlingIdByPrefix("?NOTHING", CHandlingData::ms_names, HANDLING_NAME_SIZE, HANDLING_COUNT),
              HANDLING_COUNT);
    EXPECT_EQ(FindHandlingId("?NOTHING"), HANDLING_COUNT);
    // The prefix lookup honours the count and width it is given.
    EXPECT_EQ(FindHandlingIdByPrefix(CHandlingData::ms_names[5], CHandlingData::ms_names, HANDLING_NAME_SIZE, 5), 5);
}

TEST_F(HandlingDataTest, GettersFallBackToTheFirstRecordOfTheirKind)
{
    CHandlingData& h = CHandlingData::Store();
    struct Case {
        const char* what;
        const void* got;
        const void* expected;
    } cases[] = {
        {"flying 5", h.FlyingHandlingFor(5), &h.flying[0]},
        {"flying 186", h.FlyingHandlingFor(186), &h.flying[0]},
        {"flying 209", h.FlyingHandlingFor(209), &h.flying[23]},
        {"flying 210", h.FlyingHandlingFor(210), &h.flying[0]},
        {"boat 186", h.BoatHandlingFor(186), &h.boats[11]},
        {"boat 187", h.BoatHandlingFor(187), &h.boats[0]},
        {"boat 175", h.BoatHandlingFor(175), &h.boats[0]},
        {"bike 174", h.BikeHandlingFor(174), &h.bikes[12]},
        {"bike 175", h.BikeHandlingFor(175), &h.bikes[0]},
        {"car 209", h.CarHandlingFor(209), &h.cars[209]},
        {"car 210 (an unmatched name)", h.CarHandlingFor(HANDLING_COUNT), &h.cars[0]},
        {"car -1", h.CarHandlingFor(-1), &h.cars[0]},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST_F(HandlingDataTest, ExtraRecordsAreTheBoatRecordsAndGiveTheirHeight)
{
    CHandlingData& h = CHandlingData::Store();
    h.boats[0].values[8 - 1] = 1.5f;
    h.boats[11].values[8 - 1] = -0.25f;
    struct Case {
        int32_t index;
        const CBoatHandling* record;
        float height;
    } const cases[] = {
        {175, &h.boats[0], 1.5f}, {186, &h.boats[11], -0.25f}, {174, nullptr, 0.0f}, {187, nullptr, 0.0f},
        {0, nullptr, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CHandlingData::GetExtraRecord(c.index), c.record) << c.index;
        EXPECT_EQ(CHandlingData::ExtraRecordHeight(c.index), c.height) << c.index;
    }
}

TEST_F(HandlingDataTest, ConvertCarHandlingUnitsAndSpeedRules)
{
    // Id 38 keeps the file's top speed: value 12 of 180 is one unit per step.
    CCarHandling own = Line(38, 180.0f, 10.0f);
    ConvertCarHandling(&own);
    EXPECT_FLOAT_EQ(own.transmission.topSpeed, 180.0f * 0.00555556f);
    EXPECT_FLOAT_EQ(own.transmission.cruiseSpeed, own.transmission.topSpeed);
    EXPECT_FLOAT_EQ(own.transmission.reverseTopSpeed, -own.transmission.topSpeed);
    EXPECT_FLOAT_EQ(own.inverseMass, 1.0f / 1600.0f);
    EXPECT_FLOAT_EQ(own.buoyancy, 1600.0f * 0.008f * 100.0f / 80.0f);
    EXPECT_FLOAT_EQ(own.value29, 0.8f * 2000.0f / 1600.0f);
    EXPECT_FLOAT_EQ(own.value17, 10.0f * 0.0004f);
    EXPECT_FLOAT_EQ(own.transmission.engineAcceleration, 10.0f * 0.4f * 0.0004f * 0.5f);

    // Drive type "4" halves the engine acceleration of "R".
    CCarHandling rear = Line(3, 180.0f, 10.0f, 'R');
    CCarHandling all = Line(3, 180.0f, 10.0f, '4');
    ConvertCarHandling(&rear);
    ConvertCarHandling(&all);
    EXPECT_FLOAT_EQ(all.transmission.engineAcceleration * 2.0f, rear.transmission.engineAcceleration);

    // Cruise search: a = 0.0016, so the drag d^2 x 0.001 must fall to a / 6: the first step at or below 0.5164.
    EXPECT_NEAR(rear.transmission.cruiseSpeed, 0.51f, 1e-4f);
    EXPECT_NEAR(rear.transmission.topSpeed, 0.51f * 1.2f, 1e-4f);
    EXPECT_FLOAT_EQ(rear.transmission.reverseTopSpeed, -0.2f);   // d x -0.3 is above -0.2
    EXPECT_NEAR(rear.transmission.gears[5].maxSpeed, rear.transmission.topSpeed, 1e-6f);

    // The search subtracts at least once, even when the engine beats the drag at once; small drag uses the
    // saturating law.
    CCarHandling strong = Line(3, 180.0f, 1.0e6f, 'R', 0.001f);
    ConvertCarHandling(&strong);
    EXPECT_NEAR(strong.transmission.cruiseSpeed, 0.99f, 1e-5f);
    EXPECT_NEAR(strong.transmission.reverseTopSpeed, 0.99f * -0.3f, 1e-5f);

    // Flag bit 24 keeps the top speed and derives cruise and reverse from it.
    CCarHandling kept = Line(7, 180.0f, 10.0f);
    kept.handlingFlags = 1u << 24;
    ConvertCarHandling(&kept);
    const float b = 180.0f * 0.00555556f;
    EXPECT_FLOAT_EQ(kept.transmission.topSpeed, b);
    EXPECT_FLOAT_EQ(kept.transmission.cruiseSpeed, b / 1.2f);
    EXPECT_FLOAT_EQ(kept.transmission.reverseTopSpeed, b / 1.2f * -0.25f);

    // Two-wheelers reverse at -0.05; a top speed of 0 skips the search.
    CCarHandling bike = Line(165, 180.0f, 10.0f);
    ConvertCarHandling(&bike);
    EXPECT_FLOAT_EQ(bike.transmission.reverseTopSpeed, -0.05f);
    CCarHandling still = Line(4, 0.0f, 10.0f);
    ConvertCarHandling(&still);
    EXPECT_FLOAT_EQ(still.transmission.cruiseSpeed, 0.0f);
    EXPECT_FLOAT_EQ(still.transmission.reverseTopSpeed, -0.2f);
}

// Top speeds whose float cannot take the search's 0.01 step (or infinite ones) end the search where it stands
// instead of looping for ever.
TEST_F(HandlingDataTest, CruiseSearchEndsForTopSpeedsPastTheFloatStep)
{
    for (const float top : {1.0e9f, 1.0e30f, INFINITY}) {
        SCOPED_TRACE(top);
        CCarHandling r = Line(3, top, 10.0f);
        ConvertCarHandling(&r);
        const float b = top * 0.00555556f;
        EXPECT_EQ(r.transmission.cruiseSpeed, b);
        EXPECT_EQ(r.transmission.topSpeed, b * 1.2f);
    }
}

TEST_F(HandlingDataTest, ConvertBikeHandlingTurnsDegreesIntoSinesAndRadians)
{
    CBikeHandling r{};
    r.id = 162;
    r.values[4] = 30.0f;   // value 5
    r.values[5] = 90.0f;   // value 6
    r.values[10] = 90.0f;  // value 11
    r.values[11] = 0.0f;   // value 12
    r.values[6] = 45.0f;   // value 7 is untouched
    ConvertBikeHandling(&r);
    EXPECT_NEAR(r.values[4], 0.5f, 1e-6f);
    EXPECT_NEAR(r.values[5], 3.1415927f / 2.0f, 1e-6f);
    EXPECT_NEAR(r.values[10], 1.0f, 1e-6f);
    EXPECT_NEAR(r.values[11], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(r.values[6], 45.0f);
}

TEST_F(HandlingDataTest, SetupBuildsTheGearTable)
{
    const CTransmission t = FiveGears();
    const float maxima[6] = {-0.3f, 0.28f, 0.46f, 0.64f, 0.82f, 1.0f};
    for (int32_t g = 0; g < 6; ++g)
        EXPECT_NEAR(t.gears[g].maxSpeed, maxima[g], 1e-6f) << g;
    EXPECT_NEAR(t.gears[1].upShiftSpeed, 0.28f * 0.6667f, 1e-6f);
    EXPECT_NEAR(t.gears[2].downShiftSpeed, 0.28f * 0.42f, 1e-6f);
    EXPECT_NEAR(t.gears[3].downShiftSpeed, 0.28f + 0.18f * 0.42f, 1e-6f);
    EXPECT_FLOAT_EQ(t.gears[5].upShiftSpeed, 1.0f);
    EXPECT_FLOAT_EQ(t.gears[0].upShiftSpeed, -0.01f);
    EXPECT_FLOAT_EQ(t.gears[0].downShiftSpeed, -0.3f);
    EXPECT_FLOAT_EQ(t.gears[1].downShiftSpeed, -0.01f);

    // More gears than the table holds stay within it.
    CTransmission many{};
    many.gearCount = 9;
    many.topSpeed = 1.0f;
    many.Setup();
    EXPECT_FLOAT_EQ(many.gears[5].maxSpeed, 1.0f);
}

TEST_F(HandlingDataTest, UpdateGearMovesOneStep)
{
    CTransmission t = FiveGears();
    struct Case {
        uint8_t gear;
        float speed;
        uint8_t expected;
    } cases[] = {
        {1, 0.19f, 2}, {1, 0.1f, 1}, {2, 0.1f, 1}, {1, -0.02f, 0}, {0, 0.0f, 1},
        {0, -0.02f, 0}, {5, 1.1f, 5}, {5, 0.5f, 4}, {3, 0.9f, 4},
    };
    for (const Case& c : cases) {
        uint8_t gear = c.gear;
        t.UpdateGear(gear, c.speed);
        EXPECT_EQ(gear, c.expected) << int(c.gear) << " at " << c.speed;
        EXPECT_FLOAT_EQ(t.currentSpeed, c.speed);
    }
}

TEST_F(HandlingDataTest, DriveForceShiftsMultipliesAndLimits)
{
    CTransmission t = FiveGears();
    uint8_t gear = 1;
    // Gear 1 of 5: multiplier 1 + 1 x 3.
    EXPECT_FLOAT_EQ(t.DriveForce(1.0f, gear, 0.1f, nullptr, nullptr, false, 0), 4.0f * 0.01f / 2.5f);
    EXPECT_FLOAT_EQ(t.DriveForce(1.0f, gear, 0.1f, nullptr, nullptr, false, 1), 1.2f * 4.0f * 0.01f / 2.5f);
    EXPECT_FLOAT_EQ(t.DriveForce(1.0f, gear, 0.1f, nullptr, nullptr, false, 2), 2.0f * 4.0f * 0.01f / 2.5f);
    CFrameClock::timeStep = 0.5f;
    EXPECT_FLOAT_EQ(t.DriveForce(1.0f, gear, 0.1f, nullptr, nullptr, false, 0), 0.5f * 4.0f * 0.01f / 2.5f);
    CFrameClock::timeStep = 1.0f;
    t.transmissionFlags = 1;   // multiplier 1 + 5
    EXPECT_FLOAT_EQ(t.DriveForce(1.0f, gear, 0.1f, nullptr, nullptr, false, 0), 6.0f * 0.01f / 2.5f);
    t.transmissionFlags = 2;   // 1 + 4
    EXPECT_FLOAT_EQ(t.DriveForce(1.0f, gear, 0.1f, nullptr, nullptr, false, 0), 5.0f * 0.01f / 2.5f);
    t.transmissionFlags = 0;

    // Above the top speed or below the reverse top speed: nothing, whatever the gas.
    EXPECT_EQ(t.DriveForce(1.0f, gear, 1.01f, nullptr, nullptr, false, 0), 0.0f);
    EXPECT_EQ(t.DriveForce(-1.0f, gear, -0.31f, nullptr, nullptr, false, 0), 0.0f);

    // Released gas below gear 1's down-shift speed stays in 1; negative gas drops into reverse (multiplier 4.5).
    gear = 1;
    t.DriveForce(0.0f, gear, -0.02f, nullptr, nullptr, false, 0);
    EXPECT_EQ(gear, 1);
    EXPECT_FLOAT_EQ(t.DriveForce(-1.0f, gear, -0.02f, nullptr, nullptr, false, 0), -4.5f * 0.01f / 2.5f);
    EXPECT_EQ(gear, 0);
    // Reverse with no gas stays in reverse; with gas it climbs, shifting until the speed fits.
    t.DriveForce(0.0f, gear, 0.0f, nullptr, nullptr, false, 0);
    EXPECT_EQ(gear, 0);
    t.DriveForce(1.0f, gear, 0.5f, nullptr, nullptr, false, 0);
    EXPECT_EQ(gear, 3);

    // The limiter beyond a gear's maximum (a table whose up-shift lies past the maximum).
    CTransmission l = FiveGears();
    l.gears[2].upShiftSpeed = 0.9f;
    const float full = 0.01f * (1.0f + 0.75f * 0.75f * 3.0f) / 2.5f;
    struct Case {
        float speed;
        float factor;
    } cases[] = {{0.46f, 1.0f}, {0.485f, 0.5f}, {0.51f, 0.0f}, {0.6f, 0.0f}};
    for (const Case& c : cases) {
        gear = 2;
        EXPECT_NEAR(l.DriveForce(1.0f, gear, c.speed, nullptr, nullptr, false, 0), full * c.factor, 1e-6f) << c.speed;
        EXPECT_EQ(gear, 2);
    }
    // Boost 1 raises the limit by 1.2.
    gear = 2;
    EXPECT_NEAR(l.DriveForce(1.0f, gear, 0.55f, nullptr, nullptr, false, 1), full * 1.2f, 1e-6f);
}

TEST_F(HandlingDataTest, DriveForceClutch)
{
    CTransmission t = FiveGears();
    uint8_t gear = 1;
    const float plain = 4.0f * 0.01f / 2.5f;

    // Disengaged: the clutch creeps in and the force is not scaled.
    float position = 0.5f, factor = 1.0f;
    EXPECT_FLOAT_EQ(t.DriveForce(-0.5f, gear, 0.1f, &position, &factor, false, 0), -0.5f * plain);
    EXPECT_FLOAT_EQ(position, 0.5f + 0.5f * 0.1f / 2.0f);
    EXPECT_FLOAT_EQ(factor, 0.1f);
    position = 0.99f;
    t.DriveForce(1.0f, gear, 0.1f, &position, &factor, false, 0);
    EXPECT_FLOAT_EQ(position, 1.0f);

    // Engaged in gear 1: band position (v + h) / (up + h), h = top / gears / 3.
    position = 0.5f;
    factor = 1.0f;
    const float h = 1.0f / 5.0f * 0.3333f;
    const float r = (0.1f + h) / (t.gears[1].upShiftSpeed + h);
    const float a = 1.0f - (r - 0.5f) * 2.0f;
    const float expectedFactor = 0.85f + 0.15f * a;
    EXPECT_NEAR(t.DriveForce(1.0f, gear, 0.1f, &position, &factor, true, 0), plain * expectedFactor, 1e-6f);
    EXPECT_NEAR(factor, expectedFactor, 1e-6f);
    EXPECT_NEAR(position, r, 1e-6f);

    // A shift drops the clutch values for the rest of the call.
    position = 0.25f;
    factor = 0.7f;
    gear = 1;
    t.DriveForce(1.0f, gear, 0.3f, &position, &factor, true, 0);
    EXPECT_EQ(gear, 2);
    EXPECT_EQ(position, 0.25f);
    EXPECT_EQ(factor, 0.7f);
}

} // namespace
