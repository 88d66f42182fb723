/*
 * Checks how parked car spots are stored, when a scan turns one into a vehicle, and how spots and
 * plate texts survive a save block. The first fixture lays ground under a spot, moves the frame
 * clock on and runs four updates, since a single update covers only part of the table. The vehicle
 * is then found through the handle kept in the spot. The second fixture works on bytes without a
 * world. The tables are static, so both fixtures run Init before and after a test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "Code/Core/TimeOfDay.h"
#include "Code/vehicles/ParkedCarSpawners.h"
#include "OS/OsByteReader.h"
#include "tests/Code/paths/TrafficFixture.h"

namespace {

// Spots around the player at the origin over flat ground at height 0, by day, with the zone's car list holding
// model 400 (a 4.6-unit car whose base height is 0.5).
class ParkedSpots : public TrafficFixture {
protected:
    void SetUp() override
    {
        TrafficFixture::SetUp();
        // The base has to create its models first, as this walks the list of them.
        SetFrequencies();
        CParkedCarSpawners::Init();
        m_savedHours = CTimeOfDay::hours;
        // Noon selects the day rules for the parked limit and the tractors; tests of the night
        // change the hour themselves.
        CTimeOfDay::hours = 12;
        CTrafficControl::parkedVehicleCount = 0;
    }
    void TearDown() override
    {
        CParkedCarSpawners::Init();
        CTimeOfDay::hours = m_savedHours;
        CTrafficControl::focusFollowsCamera = 0;
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
        TrafficFixture::TearDown();
    }

    // Every vehicle model may be drawn from the zone's list.
    void SetFrequencies()
    {
        // This reaches just the models present now, so a test that adds one and wants it drawn at
        // random has to call it again.
        for (Model& m : m_models)
            m.def->frequency = 10;
    }
    // An enabled spot of a fixed model (or -1) at (x, 0, z) with ground under it.
    int32_t Spot(float x, int32_t model = kCar, bool anywhere = false, bool ignoreLimit = false, float z = 0.0f)
    {
        // The ground stays at height 0 whatever z is, so a raised spot hangs above it.
        AddGround(x, 0.0f, 0.0f, 10.0f);
        const int32_t i = CParkedCarSpawners::Add(model, 255, 255, anywhere, 0, 0, 0, 0, 0, ignoreLimit, x, 0.0f, z,
                                                  90.0f);
        // A spot starts disabled and would be passed over by the scan.
        CParkedCarSpawners::Enable(i);
        return i;
    }
    // One full scan (four frames) a little later than the spots' timers.
    static void Scan()
    {
        // A new spot is due 1 ms after it was added, so without this step the scan would find it
        // not yet due.
        CFrameClock::gameTimeMs += 10;
        for (int32_t f = 0; f < 4; ++f)
            CParkedCarSpawners::Update();
    }
    static void DeleteAllVehicles()
    {
        // Walking the pool by slot stays valid while vehicles are deleted. A vehicle is taken out
        // of the grid first, so the grid keeps no pointer to freed memory.
        for (int32_t i = 0; i < CEntityPools::ms_vehiclePool->m_count; ++i)
            if (CEntityPools::ms_vehiclePool->IsInUse(i)) {
                auto* v = static_cast<CVehicleEntity*>(CEntityPools::ms_vehiclePool->Slot(i));
                CWorldGrid::RemoveEntity(v);
                delete v;
            }
    }
    // Gives null when the spot holds no vehicle, which the tests take as "did not spawn".
    static CVehicleEntity* VehicleOf(int32_t spot)
    {
        return CEntityPools::VehicleFromHandle(CParkedCarSpawners::spots[spot].vehicleHandle);
    }
    // Moves the player's focus to a point through the camera.
    static void FocusAt(float x, float y)
    {
        // While this flag is set, the distance is measured from the camera. TearDown resets both
        // the flag and the camera, as they are static.
        CTrafficControl::focusFollowsCamera = 1;
        CGameCamera::cameraMatrix.position = CVec3(x, y, 0.0f);
    }

    uint8_t m_savedHours = 0;
};

TEST_F(ParkedSpots, AddTakesFreeSlotsForValidModelsOnly)
{
    struct Case {
        int32_t model;
        bool taken;
    };
    // The accepted ids run from 400 to 630, so the rows take both ends and their neighbours. -1 is
    // the one valid negative and asks for a random model.
    for (const Case& c : {Case{399, false}, Case{631, false}, Case{-2, false}, Case{-1, true}, Case{400, true},
                          Case{630, true}}) {
        CParkedCarSpawners::Init();
        EXPECT_EQ(CParkedCarSpawners::Add(c.model, 1, 2, false, 0, 0, 0, 0, 0, false, 0, 0, 0, 0) >= 0, c.taken)
            << c.model;
    }

    CParkedCarSpawners::Init();
    // The file number alternates, so file 1 owns the odd slots 1 to 499. That makes slot 1 the
    // first one free once the file is unloaded, while the spots of file 0 stay in place.
    for (int32_t i = 0; i < CParkedCarSpawners::kSpotCount; ++i)
        ASSERT_EQ(CParkedCarSpawners::Add(400, 1, 2, false, 0, 0, 0, 0, static_cast<uint8_t>(i % 2), false, 0, 0, 0,
                                          0),
                  i);
    EXPECT_EQ(CParkedCarSpawners::Add(400, 1, 2, false, 0, 0, 0, 0, 0, false, 0, 0, 0, 0), -1);
    EXPECT_EQ(CParkedCarSpawners::spotCount, 500);

    // Unloading file 1 frees its 250 spots; the next spot takes the first of them.
    CParkedCarSpawners::RemoveForFile(1);
    EXPECT_EQ(CParkedCarSpawners::spotCount, 250);
    EXPECT_EQ(CParkedCarSpawners::Add(400, 1, 2, false, 0, 0, 0, 0, 0, false, 0, 0, 0, 0), 1);
}

TEST_F(ParkedSpots, HeadingsAreKeptInTurnsOf256)
{
    struct Case {
        float degrees;
        uint8_t stored;
    };
    // A full turn of 360 degrees is 256 steps: 90 gives 64, -90 wraps round to 192 and 450 is 90
    // again. 359 gives 255.3, which is cut to 255 and does not spill over to 0.
    for (const Case& c : {Case{90.0f, 64}, Case{-90.0f, 192}, Case{0.0f, 0}, Case{360.0f, 0}, Case{450.0f, 64},
                          Case{359.0f, 255}})
        EXPECT_EQ(CParkedCarSpawners::HeadingToByte(c.degrees), c.stored) << c.degrees;
    EXPECT_NEAR(CParkedCarSpawners::HeadingFromByte(64), 1.5708f, 1e-4f);

    const int32_t i = CParkedCarSpawners::Add(400, 1, 2, false, 0, 0, 0, 0, 0, false, 12.34f, -5.0f, -100.0f, -90.0f);
    const CParkedCarSpawner& s = CParkedCarSpawners::spots[i];
    EXPECT_EQ(s.heading, 192);
    EXPECT_EQ(s.x, 98);   // 12.34 x 8, truncated
    // Positions are kept in eighths of a unit: -100 x 8 = -800.
    EXPECT_EQ(s.z, -800);
    // A count of 0 means disabled. Enabling sets it to -1, and a spawn does not count that down.
    EXPECT_EQ(s.spawnsLeft, 0);
    EXPECT_EQ(s.vehicleHandle, -1);
    EXPECT_EQ(s.nextTime, CFrameClock::gameTimeMs + 1);
}

// A placement line may carry any number: positions beyond the 16-bit eighths and values that are not numbers are
// held to the record's range, and a heading that is not a number counts as 0.
TEST_F(ParkedSpots, PositionsAndHeadingsOutsideTheRecordAreHeld)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x, heading;
        int16_t storedX;
        uint8_t storedHeading;
    };
    // In eighths the largest position is 32767, or 4095.875 units, so 4095 still fits as 32760.
    // Converting a larger float or a NaN straight to 16 bits is undefined in C++, which is why the
    // value has to be held first.
    for (const Case& c : {Case{1.0e9f, 90.0f, 32767, 64}, Case{-1.0e9f, 0.0f, -32768, 0}, Case{nan, nan, -32768, 0},
                          Case{4095.0f, std::numeric_limits<float>::infinity(), 32760, 0}}) {
        const int32_t i = CParkedCarSpawners::Add(400, 1, 2, false, 0, 0, 0, 0, 0, false, c.x, 0.0f, 0.0f, c.heading);
        ASSERT_GE(i, 0) << c.x;
        EXPECT_EQ(CParkedCarSpawners::spots[i].x, c.storedX) << c.x;
        EXPECT_EQ(CParkedCarSpawners::spots[i].heading, c.storedHeading) << c.heading;
    }
}

TEST_F(ParkedSpots, AnEnabledSpotInTheOuterBandMakesAParkedVehicle)
{
    AddGround(150.0f, 0.0f, 0.0f, 10.0f);
    const int32_t i = CParkedCarSpawners::Add(kCar, 3, 7, false, 0, 0, 0, 0, 0, false, 150.0f, 0.0f, 0.0f, 90.0f);
    // Ground, distance and time are already right here, so the disabled state is the only thing
    // that holds the spot back.
    Scan();
    EXPECT_EQ(LiveVehicles(), 0) << "a new spot is disabled";

    CParkedCarSpawners::Enable(i);
    // The spot is enabled now and due, which leaves the cut-scene as the only obstacle. Clearing
    // it lets the very next scan spawn.
    CCutscenePlayer::cutsceneRunning = 1;
    Scan();
    EXPECT_EQ(LiveVehicles(), 0) << "no spawning during a cut-scene";
    CCutscenePlayer::cutsceneRunning = 0;

    Scan();
    CVehicleEntity* v = VehicleOf(i);
    ASSERT_NE(v, nullptr);
    // Source 3 marks a parked vehicle, in contrast to the 1 of a tractor that drives off. It goes
    // together with the abandoned status, the engine off and one more on the parked count.
    EXPECT_EQ(v->creationSource, 3);
    EXPECT_EQ(CTrafficControl::parkedVehicleCount, 1);
    EXPECT_EQ(v->GetStatus(), VEHICLE_STATUS_ABANDONED);
    EXPECT_EQ(v->doorLock, DOOR_LOCK_UNLOCKED);
    EXPECT_EQ(v->colours[0], 3);
    EXPECT_EQ(v->colours[1], 7);
    EXPECT_FALSE(v->HasVehicleFlag(VehicleFlag::engineOn));
    EXPECT_NEAR(v->GetPosition().x, 150.0f, 1e-3f);
    EXPECT_NEAR(v->GetPosition().z, 0.5f, 1e-3f);   // ground + base height
    EXPECT_NEAR(v->GetFullMatrix().forward.x, -1.0f, 1e-3f);   // a quarter turn from +y
    EXPECT_EQ(CParkedCarSpawners::spots[i].spawnsLeft, -1);

    // The spot keeps its vehicle: no second one.
    Scan();
    EXPECT_EQ(LiveVehicles(), 1);
}

TEST_F(ParkedSpots, DistanceBandDecidesWhoSpawns)
{
    struct Case {
        float distance;
        bool anywhere;
        bool spawns;
    };
    // The rows bracket the band: its near edge lies between 100 and 141 and its far edge between
    // 150 and 165. The anywhere option lifts the near edge only, so 165 stays out of reach.
    for (const Case& c : {Case{150.0f, false, true}, Case{141.0f, false, true}, Case{100.0f, false, false},
                          Case{100.0f, true, true}, Case{165.0f, true, false}}) {
        const int32_t i = Spot(c.distance, kCar, c.anywhere);
        Scan();
        EXPECT_EQ(VehicleOf(i) != nullptr, c.spawns) << c.distance << " anywhere " << c.anywhere;
        // The vehicle is deleted before the next row, where it could stand in the way, and Init
        // then forgets the spot that held its handle.
        DeleteAllVehicles();
        CParkedCarSpawners::Init();
    }

    // A spot far above or below the player never spawns.
    const int32_t high = Spot(150.0f, kCar, false, false, 60.0f);
    Scan();
    EXPECT_EQ(VehicleOf(high), nullptr);
}

TEST_F(ParkedSpots, ParkedVehicleLimitByDayAndNight)
{
    struct Case {
        uint8_t hours;
        int32_t parked;
        bool ignoreLimit;
        bool spawns;
    };
    // The count must be below the limit, 5 by day and 10 at night, so 4 spawns and 5 does not. At
    // 21 hours the day limit still holds, at 23 the night one, and a spot that ignores the limit
    // spawns at 5.
    for (const Case& c : {Case{12, 4, false, true}, Case{12, 5, false, false}, Case{12, 5, true, true},
                          Case{21, 5, false, false}, Case{23, 9, false, true}, Case{23, 10, false, false}}) {
        CTimeOfDay::hours = c.hours;
        const int32_t i = Spot(150.0f, kCar, false, c.ignoreLimit);
        // The count is static and goes up with a spawn, so it is set afresh right before the scan.
        CTrafficControl::parkedVehicleCount = c.parked;
        Scan();
        EXPECT_EQ(VehicleOf(i) != nullptr, c.spawns) << int(c.hours) << "h with " << c.parked;
        DeleteAllVehicles();
        CParkedCarSpawners::Init();
    }
}

TEST_F(ParkedSpots, RandomSpotsTakeASuitableZoneModelAndKeepIt)
{
    constexpr int32_t kBoat = 472;
    AddModel(kBoat, 5, 6.0f);
    SetFrequencies();
    // A boat or a model longer than 8 units is not parked.
    for (int32_t model : {kBoat, kBus}) {
        m_ordinary.Clear();
        // With a single entry in the zone's list the random draw can only return this model, which
        // makes the result certain.
        m_ordinary.ids[0] = static_cast<int16_t>(model);
        const int32_t i = Spot(150.0f, -1);
        Scan();
        EXPECT_EQ(VehicleOf(i), nullptr) << model;
        // A refused model is not written to the spot, so -1 remains and a later scan may draw
        // again.
        EXPECT_EQ(CParkedCarSpawners::spots[i].model, -1) << model;
        CParkedCarSpawners::Init();
    }

    m_ordinary.Clear();
    m_ordinary.ids[0] = kCar;
    const int32_t i = Spot(150.0f, -1);
    Scan();
    CVehicleEntity* v = VehicleOf(i);
    ASSERT_NE(v, nullptr);
    const CParkedCarSpawner& s = CParkedCarSpawners::spots[i];
    // The drawn model is stored negated, -400 for model 400. The spot keeps to that model from now
    // on and can still be told apart from one with a fixed model.
    EXPECT_EQ(s.model, -kCar);
    // The colours the vehicle chose are written back for the next spawn.
    EXPECT_EQ(s.colour1, v->colours[0]);
    EXPECT_EQ(s.colour2, v->colours[1]);
}

TEST_F(ParkedSpots, AnythingInTheVehiclesHeightSpanBlocksTheSpot)
{
    // The new car would span -0.5 .. 1. A car standing at height h spans h - 0.5 .. h + 1, widened by 1 each way:
    // it blocks below h = 2.5 although its bounds still touch the spot's sphere at 2.6.
    struct Case {
        float height;
        bool blocks;
    };
    // Worked at the edge: at 2.4 the widened span starts at 2.4 - 0.5 - 1 = 0.9, below the new
    // car's top at 1, so it blocks. At 2.6 it starts at 1.1 and leaves the spot free.
    for (const Case& c : {Case{0.0f, true}, Case{2.4f, true}, Case{2.6f, false}}) {
        const int32_t i = Spot(150.0f);
        CVehicleEntity* standing = MovingVehicle(kCar, 1, 0, 150.0f, 0.0f, 1.0f, 0.0f, 0.0f);
        standing->SetPosition(CVec3(150.0f, 0.0f, c.height));
        CWorldGrid::AddEntity(standing);
        // Copied beforehand because the scan overwrites the time when it finds the spot blocked.
        const uint32_t before = CParkedCarSpawners::spots[i].nextTime;
        Scan();
        const CParkedCarSpawner& s = CParkedCarSpawners::spots[i];
        EXPECT_EQ(VehicleOf(i) == nullptr, c.blocks) << c.height;
        if (c.blocks) {
            // A blocked spot is put off by 4 ms and marked as handled, and the mark makes it wait
            // until the player has gone away once.
            EXPECT_EQ(s.nextTime, before + 4);
            EXPECT_NE(s.spawnerFlags & CParkedCarSpawners::kFlagHandled, 0);
        }
        DeleteAllVehicles();
        CParkedCarSpawners::Init();
    }
}

TEST_F(ParkedSpots, ThePlayerTakingTheCarRestsTheSpotForAMinute)
{
    const int32_t i = Spot(150.0f);
    Scan();
    CVehicleEntity* v = VehicleOf(i);
    ASSERT_NE(v, nullptr);
    const uint32_t spawnedNext = CParkedCarSpawners::spots[i].nextTime;

    // The player drives it off.
    v->SetStatus(VEHICLE_STATUS_PLAYER);
    // The grid files an entity by its position, so the car has to come out before it is moved. It
    // is not put back, as only its distance from the spot matters here.
    CWorldGrid::RemoveEntity(v);
    v->SetPosition(CVec3(1000.0f, 1000.0f, 0.0f));
    Scan();
    const CParkedCarSpawner& s = CParkedCarSpawners::spots[i];
    EXPECT_EQ(s.vehicleHandle, -1);
    // The minute is added to the spot's own next time, not to the current clock, so the time read
    // after the spawn is the base of the check.
    EXPECT_EQ(s.nextTime, spawnedNext + 60000);
    EXPECT_EQ(v->cullDistance, 0);

    // The spot rests until its time; then it still waits until the player has left the radius once.
    CFrameClock::gameTimeMs = s.nextTime - 100;
    Scan();
    EXPECT_EQ(s.vehicleHandle, -1);
    CFrameClock::gameTimeMs = s.nextTime;
    Scan();
    EXPECT_EQ(s.vehicleHandle, -1);
    // This puts the focus 850 units from the spot, far outside the radius. The scan there only
    // clears the mark; the car appears once the focus is back in the band.
    FocusAt(1000.0f, 0.0f);
    Scan();
    EXPECT_EQ(s.spawnerFlags & CParkedCarSpawners::kFlagHandled, 0);
    FocusAt(0.0f, 0.0f);
    Scan();
    EXPECT_NE(VehicleOf(i), nullptr);
    // The first car still exists, so a different pointer proves that a new one was made.
    EXPECT_NE(VehicleOf(i), v);
}

TEST_F(ParkedSpots, TractorsDriveAwayByDayWhenARoadIsNear)
{
    constexpr int32_t kTractor = 531;
    AddModel(kTractor, 0, 4.0f);
    // The road runs 4 units beside the spot, from a node level with it to one 40 units further on.
    // The tractor should start at the first node and head for the second.
    const int32_t a = w.AddCarNode(-150.0f, 4.0f, 0.0f);
    const int32_t b = w.AddCarNode(-190.0f, 4.0f, 0.0f);
    Road(a, b);
    Load();
    // Only the hour differs between the two runs. By day the tractor comes out driving with source
    // 1, at 23 hours the same spot gives an ordinary parked one with source 3.
    for (uint8_t hours : {12, 23}) {
        CTimeOfDay::hours = hours;
        const int32_t i = Spot(-150.0f, kTractor);
        Scan();
        CVehicleEntity* v = VehicleOf(i);
        ASSERT_NE(v, nullptr) << int(hours);
        if (hours == 12) {
            EXPECT_EQ(v->creationSource, 1);
            EXPECT_EQ(v->GetStatus(), VEHICLE_STATUS_PHYSICS);
            EXPECT_EQ(v->driveState.cruiseSpeed, 7);
            EXPECT_EQ(v->driveState.driveMission, 1);
            EXPECT_EQ(v->driveState.currentNode, A(a));
            EXPECT_EQ(v->driveState.nextNode, A(b));
            EXPECT_TRUE(v->HasVehicleFlag(VehicleFlag::chasingCop));
            EXPECT_EQ(v->cullDistance, 255);
        } else {
            EXPECT_EQ(v->creationSource, 3);
            EXPECT_EQ(v->GetStatus(), VEHICLE_STATUS_ABANDONED);
        }
        DeleteTraffic();
        DeleteAllVehicles();
        CParkedCarSpawners::Init();
    }
}

TEST_F(ParkedSpots, PlateTableHoldsFifteenTexts)
{
    // Sixteen texts are offered for fifteen places under the even numbers 0 to 30. The last, under
    // 30, is refused, and 28 is found at index 14.
    for (int32_t i = 0; i < 16; ++i) {
        char text[24];
        std::snprintf(text, sizeof text, "PLATE%02d", i % 100);
        CParkedCarSpawners::AddPlateText(i * 2, text);
    }
    EXPECT_EQ(CParkedCarSpawners::plateCount, 15);
    char out[CParkedCarSpawners::kPlateTextSize];
    EXPECT_EQ(CParkedCarSpawners::FindPlateText(28, out), 14);
    EXPECT_STREQ(out, "PLATE14");
    // A failed search also empties the output, so the PLATE14 from the call before does not
    // linger.
    EXPECT_EQ(CParkedCarSpawners::FindPlateText(30, out), -1);
    EXPECT_STREQ(out, "");
    // An overlong text is cut inside its 12 bytes.
    CParkedCarSpawners::Init();
    // The 12 bytes include the terminator, so 11 of the 16 letters remain.
    CParkedCarSpawners::AddPlateText(3, "ABCDEFGHIJKLMNOP");
    CParkedCarSpawners::FindPlateText(3, out);
    EXPECT_EQ(std::string(out, strnlen(out, sizeof out)), "ABCDEFGHIJK");
}

// Save blocks: the script's spots with their slot indices and the plate table.
class ParkedSpotSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        CParkedCarSpawners::Init();
        // A fixed clock makes the times inside the saved bytes predictable.
        CFrameClock::gameTimeMs = 1000;
    }
    void TearDown() override { CParkedCarSpawners::Init(); }

    static std::vector<uint8_t> Block()
    {
        std::vector<uint8_t> out;
        CParkedCarSpawners::WriteSaveBlock(out);
        return out;
    }
    static bool Read(const std::vector<uint8_t>& bytes)
    {
        OsByteReader in(bytes.data(), bytes.size());
        return CParkedCarSpawners::ReadSaveBlock(in);
    }
    // Overwrites n bytes in place, lowest byte first as in the save block. The vector is not
    // grown, so the range has to lie inside it.
    static void PutLE(std::vector<uint8_t>& b, size_t at, uint32_t v, int32_t n)
    {
        for (int32_t k = 0; k < n; ++k)
            b[at + k] = static_cast<uint8_t>(v >> (8 * k));
    }
};

TEST_F(ParkedSpotSave, ScriptSpotsAndPlatesComeBackAtTheirSlots)
{
    // This spot takes slot 0, so the saved spots a and b land in slots 1 and 2 and their indices
    // differ from their order in the block.
    CParkedCarSpawners::Add(400, 1, 2, false, 0, 0, 0, 0, 7, false, 0, 0, 0, 0);   // a file's spot: not saved
    const int32_t a = CParkedCarSpawners::Add(-1, 255, 255, true, 30, 40, 0x1234, 0xBEEF, 0, true, -10.5f, 20.0f,
                                              -100.0f, 90.0f);
    const int32_t b = CParkedCarSpawners::Add(522, 3, 4, false, 0, 0, 0, 0, 0, false, 1.0f, 2.0f, 3.0f, 0.0f);
    CParkedCarSpawners::Enable(b);
    // A made-up handle is enough, since the test only follows the number through the bytes and
    // does not look the vehicle up.
    CParkedCarSpawners::spots[b].vehicleHandle = 0x1234;
    CParkedCarSpawners::AddPlateText(b, "VRX_0001");
    CParkedCarSpawners::scanPhase = 2;
    CParkedCarSpawners::spawnAllFrames = 9;

    std::vector<uint8_t> bytes = Block();
    // The parts are the spot count, scan phase and spawn-all counter, two spots of index plus
    // record, the plate count and the plate table: 4 + 2 + 68 + 4 + 240 = 318 bytes. The table is
    // written whole, although one plate is in use.
    ASSERT_EQ(bytes.size(), 4u + 2u + 2u * (2u + 32u) + 4u + 15u * 16u);
    EXPECT_EQ(OsReadLE32(&bytes[0]), 2u);
    EXPECT_EQ(bytes[4], 2);
    EXPECT_EQ(bytes[5], 9);
    // Spot b's record: its index, then the fields at their offsets, padding zero.
    const uint8_t* rb = &bytes[6 + 34 + 2];
    EXPECT_EQ(OsReadLE16(rb - 2), static_cast<uint16_t>(b));
    EXPECT_EQ(OsReadLE16(rb + 0), 522u);
    EXPECT_EQ(OsReadLE16(rb + 4), 8u);
    EXPECT_EQ(OsReadLE32(rb + 20), 1004u);
    EXPECT_EQ(OsReadLE16(rb + 24), 0x1234u);
    // The spawn count of -1 as 16 bits.
    EXPECT_EQ(OsReadLE16(rb + 26), 0xFFFFu);
    EXPECT_EQ(rb[28], 0);
    EXPECT_EQ(rb[29], 1);
    EXPECT_EQ(rb[18] | rb[19] | rb[30] | rb[31], 0);
    const uint8_t* ra = &bytes[6 + 2];
    EXPECT_EQ(OsReadLE16(ra + 14), 0x1234u);
    EXPECT_EQ(OsReadLE16(ra + 16), 0xBEEFu);

    // A copy by value, because Init is about to clear the table.
    const CParkedCarSpawner savedA = CParkedCarSpawners::spots[a];
    CParkedCarSpawners::Init();
    ASSERT_TRUE(Read(bytes));
    EXPECT_EQ(CParkedCarSpawners::spotCount, 2);
    // Spots return to their own slots and do not close up. That matters because plate texts refer
    // to a spot by its slot number.
    EXPECT_EQ(CParkedCarSpawners::spots[0].inUse, 0);
    EXPECT_EQ(std::memcmp(&CParkedCarSpawners::spots[a], &savedA, sizeof savedA), 0);
    EXPECT_EQ(CParkedCarSpawners::spots[b].model, 522);
    EXPECT_EQ(CParkedCarSpawners::spots[b].spawnsLeft, -1);
    EXPECT_EQ(CParkedCarSpawners::scanPhase, 2);
    EXPECT_EQ(CParkedCarSpawners::spawnAllFrames, 9);
    char out[CParkedCarSpawners::kPlateTextSize];
    EXPECT_EQ(CParkedCarSpawners::FindPlateText(b, out), 0);
    EXPECT_STREQ(out, "VRX_0001");
    // Writing again must give the same bytes, which also covers fields that have no check of their
    // own. It works only because the padding is written as zero.
    EXPECT_EQ(Block(), bytes);
}

TEST_F(ParkedSpotSave, CountsAndIndicesOutsideTheTablesFailTheRead)
{
    CParkedCarSpawners::Add(400, 1, 2, false, 0, 0, 0, 0, 0, false, 0, 0, 0, 0);
    CParkedCarSpawners::AddPlateText(0, "ABC");
    const std::vector<uint8_t> good = Block();
    // The plate count follows the 6 header bytes and the single spot's 2 + 32 bytes, so it sits at
    // offset 40.
    const size_t plateCountAt = 6 + 34;
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        int32_t bytes;
    };
    // The values lie just outside: 501 spots for 500 places, index 500 where 499 is the last, 16
    // plates for 15 places. The -1 rows catch a check that tests only the upper bound.
    for (const Case& c : {Case{"spot count 501", 0, 501, 4}, Case{"spot count -1", 0, 0xFFFFFFFF, 4},
                          Case{"slot index 500", 6, 500, 2}, Case{"plate count 16", plateCountAt, 16, 4},
                          Case{"plate count -1", plateCountAt, 0xFFFFFFFF, 4}}) {
        std::vector<uint8_t> bad = good;
        PutLE(bad, c.at, c.value, c.bytes);
        // A spot is added before the bad read, so the zeros below prove that a failed read empties
        // the tables and leaves nothing half loaded.
        CParkedCarSpawners::Add(400, 1, 2, false, 0, 0, 0, 0, 0, false, 0, 0, 0, 0);
        EXPECT_FALSE(Read(bad)) << c.what;
        EXPECT_EQ(CParkedCarSpawners::spotCount, 0) << c.what;
        EXPECT_EQ(CParkedCarSpawners::plateCount, 0) << c.what;
        EXPECT_EQ(CParkedCarSpawners::spots[0].inUse, 0) << c.what;
    }
    // One byte short, with the counts and indices still valid, so only the check for the end of
    // the data can refuse it. The full block then loads, which shows that earlier failures leave
    // no trace.
    const std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    EXPECT_FALSE(Read(cut));
    EXPECT_TRUE(Read(good));
    EXPECT_EQ(CParkedCarSpawners::spotCount, 1);
}

} // namespace
