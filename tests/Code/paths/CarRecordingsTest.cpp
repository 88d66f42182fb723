/*
 * Checks the recorded car drives from loading to playback. A recording is registered under a file
 * name, its 32-byte frames are loaded into that entry, and a playback slot then moves a vehicle
 * along them, either by itself on each update or through the AI driving law. Entry, slot and
 * vehicle are tied together: the entry counts its users, the vehicle holds its slot number or -1,
 * and when the last user stops, the frames are unloaded. For that reason tests that loop over
 * cases load the frames again each time. The streaming fixture at the end does the same with a
 * real archive.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/paths/CarRecordings.h"
#include "Code/paths/DriveMissions.h"
#include "Code/scene/SgStream.h"
#include "Code/streaming/ArchiveReader.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "TrafficFixture.h"
#include "testkit/ArchiveWriter.h"
#include "testkit/CarRecordingWriter.h"
#include "testkit/TempFolders.h"
#include "testkit/WorldTeardown.h"

namespace {

using testkit::CarRecordingFile;
using testkit::CarRecordingFrame;
using testkit::StraightCarDrive;

constexpr uint32_t kWreckedBit = 1u << 29;

// Loads `bytes` into entry `index` as the streamer would, offering `size` bytes (all by default).
void LoadInto(int32_t index, std::vector<uint8_t> bytes, int32_t size = -1)
{
    // The stream reads from the local copy of the bytes, which is gone when this function returns.
    // The entry must therefore hold its own copy of the frames by then.
    SgMemoryArg arg{bytes.data(), static_cast<uint32_t>(bytes.size())};
    SgStream stream;
    EXPECT_TRUE(SgStreamInit(&stream, 0, SG_STREAM_MEMORY, SG_STREAM_READ, &arg));
    CCarRecordings::LoadRecording(&stream, index, size < 0 ? static_cast<int32_t>(bytes.size()) : size);
}

// Registers `name` and loads `bytes` into it.
int32_t LoadedRecording(const char* name, const std::vector<uint8_t>& bytes, int32_t size = -1)
{
    const int32_t index = CCarRecordings::RegisterRecording(name);
    LoadInto(index, bytes, size);
    return index;
}

std::vector<uint32_t> TimesOf(int32_t index)
{
    std::vector<uint32_t> times;
    const CCarRecordingEntry& e = CCarRecordings::entries[index];
    // Walks whole frames only. An entry of size 0 gives an empty list, and bytes that do not fill
    // a frame are not read.
    for (int32_t f = 0; f + 32 <= e.size; f += 32)
        times.push_back(CCarRecordings::FrameTime(e.frames + f));
    return times;
}

std::vector<CarRecordingFrame> FramesAt(const std::vector<uint32_t>& times)
{
    std::vector<CarRecordingFrame> frames(times.size());
    for (size_t i = 0; i < times.size(); ++i) {
        frames[i].timeMs = times[i];
        // The frame's number doubles as its y, so a vehicle's position tells a test which frame it
        // was put on.
        frames[i].position[1] = static_cast<float>(i);
    }
    return frames;
}

class CarRecordingsTest : public TrafficFixture {
protected:
    void SetUp() override
    {
        TrafficFixture::SetUp();
        CCarRecordings::Init();
        // Tick overwrites this clock entry, which other tests share, so it is saved here and put
        // back in TearDown.
        m_savedHistory = CFrameClock::history[3];
    }
    // The recordings are freed before the base fixture takes the world down, because freeing ends
    // running playbacks and that writes to the vehicles.
    void TearDown() override
    {
        CCarRecordings::FreeAll();
        CCarRecordings::Init();
        CFrameClock::history[3] = m_savedHistory;
        TrafficFixture::TearDown();
    }

    // The default y of -50 lies off every recording used here, so a vehicle still there has not
    // been moved.
    static CCarEntity* Car(float x = 0.0f, float y = -50.0f) { return MovingVehicle(kCar, 2, 0, x, y, 0, 1, 0.0f); }

    // One update after four frames of `frameMs` each.
    static void Tick(uint32_t frameMs = 20)
    {
        // The update takes the mean of the last four frames: with 20 ms each, the oldest time is
        // 80 ms back and 80 / 4 = 20. The game time itself stays put, yet every call moves a
        // playback on by the same amount.
        CFrameClock::history[3] = CFrameClock::gameTimeMs - 4 * frameMs;
        CCarRecordings::Update();
    }

    // Valid only for a vehicle that is playing something; without a slot the number is -1 and
    // would index in front of the table.
    static CCarPlaybackSlot& SlotOf(const CVehicleEntity* v) { return CCarRecordings::slots[v->driveState.recordingSlot]; }

    uint32_t m_savedHistory = 0;
};

TEST_F(CarRecordingsTest, NamesGiveNumbersAndTheTableHoldsAtMost475)
{
    // The number is read only when the prefix is written all in one case: the mixed "CarRec12"
    // gives 850, as do a name without digits and one with another prefix. A number too large for
    // 32 bits stops at the largest value instead of wrapping.
    const struct {
        const char* name;
        int32_t number;
    } cases[] = {{"carrec12.rrr", 12}, {"CARREC12.RRR", 12}, {"carrec-3.rrr", -3}, {"CarRec12.rrr", 850},
                 {"carrec.rrr", 850},  {"intro7.rrr", 850},  {"carrec99999999999.rrr", 2147483647}};
    int32_t expectedIndex = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(CCarRecordings::RegisterRecording(c.name), expectedIndex) << c.name;
        EXPECT_EQ(CCarRecordings::entries[expectedIndex].number, c.number) << c.name;
        ++expectedIndex;
    }
    // Registering the same name again adds a further entry instead of returning the old one, which
    // is how the table is filled here.
    while (CCarRecordings::entryCount < 475)
        CCarRecordings::RegisterRecording("carrec1.rrr");
    EXPECT_EQ(CCarRecordings::RegisterRecording("carrec2.rrr"), -1) << "a 476th name";
    EXPECT_EQ(CCarRecordings::entryCount, 475);
    // The first entry with a number answers for it; an unknown number falls back to entry 0.
    EXPECT_EQ(CCarRecordings::FindEntry(850), 3);
    // A number nobody registered yields 0, the same answer as a real hit on the first entry.
    EXPECT_EQ(CCarRecordings::FindEntry(77), 0);
}

TEST_F(CarRecordingsTest, LoadingKeepsWholeFramesUpToTheFirstLaterTimeZeroAndSmoothsTheTimes)
{
    const struct {
        const char* what;
        std::vector<uint32_t> times;
        int32_t extraBytes;   // bytes offered beyond the frames (a part frame)
        int32_t offered;      // bytes the loader may read, -1 for everything
        // Each inner time becomes the mean of its neighbours, working forwards with the earlier
        // one already smoothed: 0, 100, 300, 300 gives (0 + 300) / 2 = 150, then (150 + 300) / 2 =
        // 225. The first and last times stay. In the last row the sum of two neighbours does not
        // fit into 32 bits, so the mean has to be formed without overflow.
        std::vector<uint32_t> loaded;
    } cases[] = {
        {"smoothed", {0, 100, 300, 300}, 0, -1, {0, 150, 225, 300}},
        {"cut at frame 5", {0, 10, 20, 30, 40, 0, 60, 70}, 0, -1, {0, 10, 20, 30, 40}},
        {"two frames stay", {0, 500}, 0, -1, {0, 500}},
        {"a part frame is dropped", {0, 10, 30}, 17, -1, {0, 15, 30}},
        {"only the offered bytes are read", {0, 100, 200, 300, 400}, 0, 3 * 32 + 5, {0, 100, 200}},
        {"times at the top of the range", {UINT32_MAX, UINT32_MAX, UINT32_MAX}, 0, -1,
         {UINT32_MAX, UINT32_MAX, UINT32_MAX}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = CarRecordingFile(FramesAt(c.times));
        // The extra bytes are not zero, so the part frame can only be dropped for its length and
        // not because it looks like padding.
        bytes.resize(bytes.size() + static_cast<size_t>(c.extraBytes), 0xAB);
        const int32_t index = LoadedRecording("carrec1.rrr", bytes, c.offered);
        EXPECT_EQ(TimesOf(index), c.loaded) << c.what;
        EXPECT_EQ(CCarRecordings::entries[index].size, static_cast<int32_t>(c.loaded.size()) * 32) << c.what;
    }

    // A sector's zero padding after the frames ends the recording.
    std::vector<uint8_t> padded = CarRecordingFile(FramesAt({0, 100, 200}));
    // Padding reads as a frame with time 0. Only the first frame may have that time, so the
    // recording ends after three frames, 3 x 32 = 96 bytes.
    padded.resize(2048, 0);
    EXPECT_EQ(CCarRecordings::entries[LoadedRecording("carrec2.rrr", padded)].size, 96);

    // Under one frame: loaded, but with nothing in it.
    const int32_t tiny = LoadedRecording("carrec3.rrr", std::vector<uint8_t>(20, 7));
    // Loaded and empty are two different states: the entry holds a delivery, but a playback of it
    // has no frame to use.
    EXPECT_TRUE(CCarRecordings::IsRecordingLoaded(3));
    EXPECT_EQ(CCarRecordings::entries[tiny].size, 0);
}

TEST_F(CarRecordingsTest, PurePlaybackMovesTheVehicleByTheMeanFrameTimeTimesTheSpeed)
{
    // y = 0.005 x time along the recording: frames 100 ms apart at 0.1 units per frame.
    const std::vector<uint8_t> drive = CarRecordingFile(StraightCarDrive(6, 100, 10.0f, 0.0f, 1.0f, 0.1f));
    const int32_t entry = CCarRecordings::RegisterRecording("carrec5.rrr");
    const struct {
        const char* what;
        // The factor applies to the passing of time only. Three ticks of 20 ms at factor 2 bring
        // the playback to 120 ms, while the speed written to the vehicle stays the recorded 0.1.
        float speed;
        bool paused;
        int32_t ticks;
        float time;
    } cases[] = {{"speed 1", 1.0f, false, 3, 60.0f},
                 {"speed 2", 2.0f, false, 3, 120.0f},
                 {"paused after one tick", 1.0f, true, 3, 20.0f},
                 {"into the fourth frame", 1.0f, false, 16, 320.0f}};
    for (const auto& c : cases) {
        LoadInto(entry, drive);   // the last playback's stop unloaded it
        CCarEntity* v = Car();
        CCarRecordings::StartPlayback(v, 5, false, false);
        // Slot 0 every time, because the stop at the end of the previous case gave it back.
        ASSERT_EQ(v->driveState.recordingSlot, 0) << c.what;
        EXPECT_TRUE(v->HasPhys(PHYS_FIXED)) << c.what;
        EXPECT_FALSE(v->HasPhys(PHYS_COLLIDES_AS_FIXED)) << c.what;
        CCarRecordings::SetPlaybackSpeed(v, c.speed);
        for (int32_t i = 0; i < c.ticks; ++i) {
            Tick();
            // Paused after the first tick, so the remaining two leave the time at 20 ms.
            if (c.paused && i == 0)
                CCarRecordings::PausePlayback(v);
        }
        const CCarPlaybackSlot& slot = SlotOf(v);
        EXPECT_FLOAT_EQ(slot.time, c.time) << c.what;
        // The offset counts bytes to the frame last passed: at 320 ms that is frame 3, so 96. The
        // rest of the way, 20 of 100 ms, is blended, which gives y = 1.6.
        EXPECT_EQ(slot.frameOffset, static_cast<int32_t>(c.time) / 100 * 32) << c.what;
        EXPECT_NEAR(v->GetPosition().y, 0.005f * c.time, 1e-4f) << c.what;
        EXPECT_NEAR(v->GetPosition().x, 10.0f, 1e-5f) << c.what;
        EXPECT_NEAR(v->moveSpeed.y, 0.1f, 1e-4f) << c.what;
        CCarRecordings::StopPlayback(v);
        EXPECT_EQ(v->driveState.recordingSlot, -1) << c.what;
        EXPECT_FALSE(v->HasPhys(PHYS_FIXED)) << c.what;
        EXPECT_FALSE(CCarRecordings::IsRecordingLoaded(5)) << c.what;
    }
}

TEST_F(CarRecordingsTest, TheEndStopsOrLoopsAndTheLastUserUnloadsTheEntry)
{
    const int32_t entry = LoadedRecording("carrec6.rrr", CarRecordingFile(StraightCarDrive(3, 100, 0, 0, 0, 0.1f)));
    CCarEntity* looping = Car(5.0f);
    CCarEntity* once = Car(-5.0f);
    CCarRecordings::StartPlayback(looping, 6, false, true);
    CCarRecordings::StartPlayback(once, 6, false, false);
    // Both vehicles share one loaded entry, each counted once. Neither may unload it while the
    // other still plays.
    EXPECT_EQ(CCarRecordings::entries[entry].users, 2);

    // 200 ms reach the last frame: there is no next frame to blend towards.
    for (int32_t i = 0; i < 11; ++i)
        Tick();
    EXPECT_FALSE(CCarRecordings::IsPlayingBack(once));
    EXPECT_EQ(once->driveState.recordingSlot, -1);
    EXPECT_FALSE(once->HasPhys(PHYS_FIXED));
    ASSERT_TRUE(CCarRecordings::IsPlayingBack(looping));
    // Ten ticks reach 200 ms and the eleventh finds the end. The loop starts again at exactly 0,
    // so time beyond the end is not carried into the next round.
    EXPECT_EQ(SlotOf(looping).time, 0.0f) << "restarted";
    EXPECT_EQ(SlotOf(looping).frameOffset, 0);
    EXPECT_TRUE(CCarRecordings::IsRecordingLoaded(6)) << "still used by the loop";

    // Neither way of releasing may take the frames from under the looping vehicle.
    CCarRecordings::ReleaseUnused();
    CCarRecordings::ReleaseIfUnused(6);
    EXPECT_TRUE(CCarRecordings::IsRecordingLoaded(6)) << "a used entry stays";
    CCarRecordings::StopPlayback(looping);
    EXPECT_FALSE(CCarRecordings::IsRecordingLoaded(6));
    EXPECT_EQ(CCarRecordings::entries[entry].users, 0);

    // An entry without a complete frame ends at the first update.
    LoadedRecording("carrec8.rrr", std::vector<uint8_t>(20, 1));
    CCarRecordings::StartPlayback(once, 8, false, false);
    ASSERT_TRUE(CCarRecordings::IsPlayingBack(once));
    Tick();
    EXPECT_FALSE(CCarRecordings::IsPlayingBack(once));

    // Two frames of one time: the first frame's pose, not a division by zero.
    LoadedRecording("carrec10.rrr", CarRecordingFile(FramesAt({100, 100})));
    CCarRecordings::StartPlayback(once, 10, false, false);
    Tick();
    // Frame 0 lies at y = 0 and frame 1 at y = 1, so the position shows which of the two was used.
    // The span between them is 0 ms, so no share can be worked out from it.
    EXPECT_EQ(once->GetPosition(), CVec3(0.0f, 0.0f, 0.0f));
}

TEST_F(CarRecordingsTest, SixteenSlotsAndOnlyLoadedRecordingsStart)
{
    LoadedRecording("carrec1.rrr", CarRecordingFile(StraightCarDrive(3, 100, 0, 0, 0, 0.1f)));
    CCarRecordings::RegisterRecording("carrec2.rrr");   // never delivered: no archive holds it
    CCarEntity* first = Car();
    // A start asks for the recording to be loaded. Since that brings nothing, the vehicle must be
    // left exactly as it was, without a slot and not fixed.
    CCarRecordings::StartPlayback(first, 2, false, false);
    EXPECT_EQ(first->driveState.recordingSlot, -1);
    EXPECT_FALSE(first->HasPhys(PHYS_FIXED));
    EXPECT_FALSE(CCarRecordings::IsPlaybackRunning(0));

    for (int32_t i = 0; i < 16; ++i) {
        CCarEntity* v = Car(static_cast<float>(i) * 10.0f);
        CCarRecordings::StartPlayback(v, 1, false, false);
        // The numbers begin at 0, which also shows that the refused start above did not use up a
        // slot.
        EXPECT_EQ(v->driveState.recordingSlot, i);
    }
    CCarEntity* seventeenth = Car(-20.0f);
    // Asked for with AI steering, so a refused start that still changed the driving mission would
    // be noticed. The user count stays at 16 as well.
    CCarRecordings::StartPlayback(seventeenth, 1, true, false);
    EXPECT_EQ(seventeenth->driveState.recordingSlot, -1);
    EXPECT_NE(seventeenth->driveState.driveMission, DriveMission::FollowRecording);
    EXPECT_EQ(CCarRecordings::entries[0].users, 16);
}

TEST_F(CarRecordingsTest, AWreckedOrDeletedVehicleFreesItsSlot)
{
    LoadedRecording("carrec4.rrr", CarRecordingFile(StraightCarDrive(5, 100, 0, 0, 0, 0.1f)));
    CCarEntity* wrecked = Car(3.0f);
    CCarEntity* deleted = Car(-3.0f);
    CCarRecordings::StartPlayback(wrecked, 4, false, false);
    CCarRecordings::StartPlayback(deleted, 4, false, false);
    // The started order gives the wrecked vehicle slot 0 and the deleted one slot 1. The wreck is
    // only marked here; its slot is freed by the next update.
    wrecked->m_physicalFlags |= kWreckedBit;
    CWorldGrid::RemoveEntity(deleted);
    delete deleted;
    // The slot lost its vehicle through deletion and has no pointer left to clean up. The update
    // must free the slot and the entry's user all the same, or the frames would never be unloaded.
    EXPECT_EQ(CCarRecordings::slots[1].vehicle, nullptr) << "the tracked reference is cleared";
    Tick();
    EXPECT_FALSE(CCarRecordings::IsPlaybackRunning(0));
    EXPECT_FALSE(CCarRecordings::IsPlaybackRunning(1));
    EXPECT_EQ(wrecked->driveState.recordingSlot, -1);
    EXPECT_FALSE(wrecked->HasPhys(PHYS_FIXED)) << "it can be pushed again";
    EXPECT_FALSE(CCarRecordings::IsRecordingLoaded(4));
}

TEST_F(CarRecordingsTest, SkipDistanceWalksTheRecordedPointsWithinItsLimits)
{
    // Twelve frames one unit apart along y, 100 ms apart.
    const std::vector<uint8_t> frames =
        CarRecordingFile(FramesAt({0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100}));
    const int32_t entry = CCarRecordings::RegisterRecording("carrec9.rrr");
    const struct {
        int32_t fromFrame;
        float distance;
        int32_t toFrame;
    } cases[] = {{10, -1000.0f, 1}, {0, -1000.0f, 0}, {0, 1000.0f, 11}, {0, 2.5f, 3}, {6, -2.0f, 4}, {5, 0.0f, 5}};
    for (const auto& c : cases) {
        LoadInto(entry, frames);
        CCarEntity* v = Car();
        CCarRecordings::StartPlayback(v, 9, false, false);
        CCarPlaybackSlot& slot = CCarRecordings::slots[v->driveState.recordingSlot];
        // The starting frame is set by hand; the skip measures from there and not from where the
        // vehicle stands.
        slot.frameOffset = c.fromFrame * 32;
        CCarRecordings::SkipDistance(v, c.distance);
        EXPECT_EQ(slot.frameOffset, c.toFrame * 32) << c.fromFrame << " by " << c.distance;
        // The time has to move along with the frame, or the next update would carry on from the
        // old moment. Frames are 100 ms apart, so frame 3 means 300.
        EXPECT_EQ(slot.time, static_cast<float>(c.toFrame * 100)) << c.fromFrame << " by " << c.distance;
        EXPECT_EQ(v->GetPosition().y, -50.0f) << "pure playback moves at the next update";
        CCarRecordings::StopPlayback(v);
    }

    // An AI-steered vehicle is placed at once.
    LoadInto(entry, frames);
    CCarEntity* v = Car();
    CCarRecordings::StartPlayback(v, 9, true, false);
    CCarRecordings::SkipDistance(v, 4.5f);
    // The vehicle at y = -50 starts at its nearest frame, 0. A skip of 4.5 units then ends at
    // frame 5, and the AI car is moved there straight away.
    EXPECT_EQ(SlotOf(v).frameOffset, 5 * 32);
    EXPECT_FLOAT_EQ(v->GetPosition().y, 5.0f);
}

TEST_F(CarRecordingsTest, HandingOverAndJumpingToTheEnd)
{
    LoadedRecording("carrec3.rrr", CarRecordingFile(FramesAt({0, 100, 200, 300, 400})));
    // Started under the AI: mission 34 from the nearest frame, and the update leaves the vehicle alone.
    CCarEntity* ai = Car(0.0f, 2.8f);
    CCarRecordings::StartPlayback(ai, 3, true, false);
    // The frame is picked by distance: y = 2.8 lies nearest to frame 3. The vehicle is not fixed,
    // since the driving law has to move it by its physics.
    EXPECT_EQ(ai->driveState.driveMission, DriveMission::FollowRecording);
    EXPECT_EQ(SlotOf(ai).frameOffset, 3 * 32);
    EXPECT_FALSE(ai->HasPhys(PHYS_FIXED));
    Tick();
    EXPECT_EQ(ai->GetPosition().y, 2.8f);
    // The time stands still too: under the AI the vehicle's own progress selects the frame, not
    // the clock.
    EXPECT_EQ(SlotOf(ai).time, 0.0f);

    // Pure playback handed to the AI.
    CCarEntity* pure = Car(0.0f, 1.2f);
    pure->SetStatus(VEHICLE_STATUS_PLAYER);
    CCarRecordings::StartPlayback(pure, 3, false, false);
    // Handing over looks for the nearest frame again, here frame 1 for y = 1.2, gives up the fixed
    // state and sets the status to physics, although the vehicle had the player status.
    CCarRecordings::SwitchToAI(pure);
    EXPECT_TRUE(SlotOf(pure).steeredByAI);
    EXPECT_EQ(SlotOf(pure).frameOffset, 32);
    EXPECT_EQ(pure->driveState.driveMission, DriveMission::FollowRecording);
    EXPECT_EQ(pure->GetStatus(), VEHICLE_STATUS_PHYSICS);
    EXPECT_FALSE(pure->HasPhys(PHYS_FIXED));

    // The end: placed at the last frame, the slot freed.
    CCarRecordings::SkipToEndAndStop(pure);
    EXPECT_EQ(pure->GetPosition().y, 4.0f);
    EXPECT_EQ(pure->driveState.recordingSlot, -1);
    EXPECT_FALSE(CCarRecordings::IsPlayingBack(pure));

    // A vehicle that plays nothing is left as it is.
    CCarEntity* idle = Car(7.0f, 7.0f);
    // These four calls are made on a vehicle whose slot is -1. Each must notice that before it
    // touches the slot table.
    CCarRecordings::SkipToEndAndStop(idle);
    CCarRecordings::SkipDistance(idle, 3.0f);
    CCarRecordings::SwitchToAI(idle);
    CCarRecordings::PausePlayback(idle);
    EXPECT_EQ(idle->GetPosition(), CVec3(7.0f, 7.0f, 0.0f));
    EXPECT_NE(idle->driveState.driveMission, DriveMission::FollowRecording);
}

TEST_F(CarRecordingsTest, AFrameSetsPoseSpeedAndControls)
{
    // The car is turned a quarter to the left: its right points along +y and its forward along -x.
    // Up is not given here; the value expected below is right x forward = (0, 0, 1).
    CarRecordingFrame f;
    f.right[0] = 0.0f;
    f.right[1] = 1.0f;
    f.forward[0] = -1.0f;
    f.forward[1] = 0.0f;
    f.velocity[0] = -0.25f;
    f.steer = 0.5f;
    f.gas = -0.3f;
    f.brake = 0.2f;
    f.handbrake = true;
    f.position[0] = 3.0f;
    f.position[1] = 4.0f;
    f.position[2] = 5.0f;
    const std::vector<uint8_t> bytes = CarRecordingFile({f});
    for (const bool stopped : {false, true}) {
        CCarEntity* v = Car();
        v->turnSpeed = CVec3(0.1f, 0.1f, 0.1f);
        // With the stop flag the pose and the steering angle are still taken over, but speed,
        // pedals and handbrake are set to rest. The turn speed is zeroed either way.
        CCarRecordings::ApplyFrame(v, bytes.data(), stopped);
        const CPlacementMatrix& m = v->GetFullMatrix();
        EXPECT_EQ(m.up, CVec3(0.0f, 0.0f, 1.0f));
        EXPECT_EQ(m.position, CVec3(3.0f, 4.0f, 5.0f));
        EXPECT_EQ(v->turnSpeed, CVec3(0.0f, 0.0f, 0.0f));
        EXPECT_FLOAT_EQ(v->steerAngle, 0.5f);
        // The speed is stored in coarse steps, so it comes back only roughly; hence a tolerance
        // here, where the floats beside it match closely.
        EXPECT_NEAR(v->moveSpeed.x, stopped ? 0.0f : -0.25f, 1e-4f) << "in steps of 1/16383.5";
        EXPECT_FLOAT_EQ(v->gasPedal, stopped ? 0.0f : -0.3f);
        EXPECT_FLOAT_EQ(v->brakePedal, stopped ? 0.0f : 0.2f);
        EXPECT_EQ(v->HasVehicleFlag(VehicleFlag::handbrake), !stopped);
    }
    // A two-wheeler's two playback bits are cleared.
    auto* bike = new CMotorbikeEntity(kCar, 2);
    bike->bikeFlags = 0xFF;
    CCarRecordings::ApplyFrame(bike, bytes.data(), false);
    // 0xFF becomes 0xE7: bits 3 and 4 are cleared, the other six are kept.
    EXPECT_EQ(bike->bikeFlags, 0xE7);

    // Blending halfway: rows and speed are the means, not renormalised.
    CCarEntity* v = Car();
    v->GetFullMatrix().position = CVec3(1.0f, 2.0f, 3.0f);
    CCarRecordings::BlendTowardsFrame(v, bytes.data(), 0.5f);
    EXPECT_EQ(v->GetFullMatrix().position, CVec3(2.0f, 3.0f, 4.0f));
    // Halfway between (0, 1) and (-1, 0) is (-0.5, 0.5), a row about 0.71 long. The matrix is
    // therefore not a pure rotation while blending.
    EXPECT_FLOAT_EQ(v->GetFullMatrix().forward.x, -0.5f);
    EXPECT_FLOAT_EQ(v->GetFullMatrix().forward.y, 0.5f);
    EXPECT_NEAR(v->moveSpeed.x, -0.125f, 1e-4f);
}

TEST_F(CarRecordingsTest, FreeingEverythingEndsThePlaybacks)
{
    LoadedRecording("carrec2.rrr", CarRecordingFile(StraightCarDrive(4, 100, 0, 0, 0, 0.1f)));
    CCarEntity* v = Car();
    CCarRecordings::StartPlayback(v, 2, false, true);
    // Freed while the playback is still running and looping. The vehicle must lose its slot and
    // its fixed state first, since the update would otherwise follow frames that are gone.
    CCarRecordings::FreeAll();
    EXPECT_FALSE(CCarRecordings::IsRecordingLoaded(2));
    EXPECT_FALSE(CCarRecordings::IsPlayingBack(v));
    EXPECT_EQ(v->driveState.recordingSlot, -1);
    EXPECT_FALSE(v->HasPhys(PHYS_FIXED));
    Tick();   // nothing reads the freed frames
    EXPECT_EQ(v->GetPosition().y, -50.0f);

    // A restart keeps the registered names.
    CCarRecordings::ResetPlayback();
    // The names come from the archive's directory and are needed for the next playback, so a reset
    // may end playbacks but not empty the table.
    EXPECT_EQ(CCarRecordings::entryCount, 1);
    EXPECT_EQ(CCarRecordings::entries[0].number, 2);
}

// The AI law of mission 34 along a recording.
TEST_F(CarRecordingsTest, TheFollowingLawAimsAtTheCurrentFrameAndEndsAfterTheLast)
{
    // Forty frames 2 units apart along +y at 0.1 units per frame (6 units per second at playback speed 1).
    const std::vector<uint8_t> drive = CarRecordingFile(StraightCarDrive(40, 400, 0.0f, 0.0f, 0.0f, 0.1f));
    const int32_t entry = CCarRecordings::RegisterRecording("carrec7.rrr");
    const struct {
        const char* what;
        float y;           // the vehicle's position along the recording, just short of a frame
        float speed;       // its own speed, units per frame
        float playback;
        // The point aimed at is the first frame at least 10 units ahead. From y = 19.5 that is
        // 29.5 or more, so frame 15 at y = 30; from 49.5 it is frame 30 at y = 60.
        int32_t frame;     // the slot's frame after the step: the first 10 units or more ahead
        float gas, brake;
    } cases[] = {
        {"early frames want at least 5", 19.5f, 0.05f, 0.5f, 15, 0.25f, 0.0f},
        {"later frames want the recorded speed", 49.5f, 0.04f, 0.5f, 30, 0.075f, 0.0f},
        {"slow vehicles accelerate harder", 19.5f, 0.02f, 0.5f, 15, 0.95f, 0.0f},
        {"too fast brakes", 19.5f, 0.2f, 1.0f, 15, 0.0f, 0.3f},
    };
    CCarEntity* v = Car();
    v->m_physicalFlags |= PHYS_NO_COLLISION_WAIT;
    // The wanted speed is 6 times the playback factor, but at least 5 early on. At 60 frames per
    // second 0.05 is 3, so 2 are missing and the gas of 0.25 is an eighth of that. At 0.02 the
    // shortfall is 5 - 1.2 = 3.8 and the gas of 0.95 is a quarter. Driving 12 where 6 is wanted
    // gives a brake of 0.3, a twentieth of the excess.
    for (const auto& c : cases) {
        v->SetPosition(CVec3(0.0f, c.y, 0.0f));
        v->moveSpeed = CVec3(0.0f, c.speed, 0.0f);
        LoadInto(entry, drive);
        // The start puts the slot on the frame nearest to the vehicle, frame 10 for y = 19.5. The
        // step to the frame ahead is then made by the driving law itself.
        CCarRecordings::StartPlayback(v, 7, true, false);
        CCarRecordings::SetPlaybackSpeed(v, c.playback);
        // All outputs start away from the expected values, so one that the law does not write is
        // caught.
        float steer = 1, gas = 1, brake = 1;
        bool handbrake = true;
        CTrafficControl::FollowRecording(v, &steer, &gas, &brake, &handbrake);
        EXPECT_EQ(SlotOf(v).frameOffset, c.frame * 32) << c.what;
        EXPECT_NEAR(gas, c.gas, 1e-4f) << c.what;
        EXPECT_NEAR(brake, c.brake, 1e-4f) << c.what;
        EXPECT_NEAR(steer, 0.0f, 1e-4f) << c.what;
        EXPECT_FALSE(handbrake) << c.what;
        EXPECT_EQ(v->driveState.driveMission, DriveMission::FollowRecording) << c.what;
        CCarRecordings::StopPlayback(v);
    }

    // Paused: it brakes gently.
    LoadInto(entry, drive);
    CCarRecordings::StartPlayback(v, 7, true, false);
    CCarRecordings::PausePlayback(v);
    float steer = 1, gas = 1, brake = 1;
    bool handbrake = true;
    // A paused playback still runs through the driving law. It returns half brake with no gas or
    // steering, so the car comes to rest instead of rolling on.
    CTrafficControl::FollowRecording(v, &steer, &gas, &brake, &handbrake);
    EXPECT_EQ(brake, 0.5f);
    EXPECT_EQ(gas + steer, 0.0f);

    // By the last frame the recording ends: mission 11, no slot.
    CCarRecordings::ResumePlayback(v);
    // The last of the 40 frames is number 39 at y = 78, one unit ahead of the car. With the slot
    // on that frame there is nothing left to follow.
    v->SetPosition(CVec3(0.0f, 77.0f, 0.0f));
    SlotOf(v).frameOffset = 39 * 32;
    CTrafficControl::FollowRecording(v, &steer, &gas, &brake, &handbrake);
    EXPECT_EQ(v->driveState.driveMission, DriveMission::Arrived);
    // The law ends the playback itself: slot and vehicle are both released, and the controls come
    // back at zero for this frame.
    EXPECT_EQ(v->driveState.recordingSlot, -1);
    EXPECT_FALSE(CCarRecordings::IsPlaybackRunning(0));
    EXPECT_EQ(gas + brake + steer, 0.0f);
}

// Recordings in an archive, streamed through the game's own converter.
class CarRecordingStreamingTest : public ::testing::Test, public WorldFixtureBase {
protected:
    // The order matters: the recordings are emptied and the folders put in place first, then the
    // archive is written and added, and only then is the streamer started. Starting it reads the
    // archive's directory, which is what registers the recordings.
    void SetUp() override
    {
        SetUpWorld();
        CCarRecordings::Init();
        m_folders.Install();
        ASSERT_TRUE(CArchiveReader::Init(5));
        CArchiveReader::SetLastReadEnd(0);
        CResourceStreamer::ClearArchiveList();
        CResourceStreamer::SetConverter(nullptr);
        testkit::ArchiveWriter archive;
        archive.Add("carrec3.rrr", CarRecordingFile(StraightCarDrive(3, 100, 0, 0, 0, 0.1f)));
        // Seventy frames make 2240 bytes, more than one sector of 2048, so the file takes up two
        // sectors in the archive and ends in padding.
        archive.Add("CARREC9.RRR", CarRecordingFile(StraightCarDrive(70, 100, 0, 0, 0, 0.1f)));
        archive.Add("chase.rrr", CarRecordingFile(StraightCarDrive(2, 100, 0, 0, 0, 0.1f)));
        m_folders.WriteData("TEXDB/VRX3.IMG", archive.Build());
        ASSERT_GE(CResourceStreamer::AddArchive("TEXDB\\VRX3.IMG", 1), 0);
        CResourceStreamer::Init();
    }
    // The recordings are given up before the streamer is stopped, and the world goes last.
    void TearDown() override
    {
        CCarRecordings::FreeAll();
        CCarRecordings::Init();
        testkit::StopStreamer();
        CResourceStreamer::SetConverter(nullptr);
        TearDownWorld();
    }
    testkit::TempFolders m_folders;
};

TEST_F(CarRecordingStreamingTest, TheArchiveRegistersItsRecordingsAndTheStreamerLoadsThem)
{
    ASSERT_EQ(CCarRecordings::entryCount, 3);
    EXPECT_EQ(CCarRecordings::entries[0].number, 3);
    EXPECT_EQ(CCarRecordings::entries[1].number, 9);
    EXPECT_EQ(CCarRecordings::entries[2].number, 850);

    CCarRecordings::RequestRecording(9);
    // A recording's streaming id is the first recording id plus its place in the table, and number
    // 9 is the second entry. The record is held by reference, so the states read later on are the
    // current ones.
    const CResourceRecord& record = CResourceStreamer::GetRecord(kFirstCarRecordingId + 1);
    EXPECT_EQ(record.flags & (RESFLAG_MISSION_HOLD | RESFLAG_KEEP), RESFLAG_MISSION_HOLD | RESFLAG_KEEP);
    CResourceStreamer::LoadRequestedNow(false);
    ASSERT_TRUE(CCarRecordings::IsRecordingLoaded(9));
    EXPECT_EQ(CCarRecordings::entries[1].size, 70 * 32) << "the sector padding is cut";
    EXPECT_EQ(record.state, RESSTATE_LOADED);
    // The request put two holding flags on the record, but no playback uses the entry, so this
    // call unloads it nevertheless. The entry and the streamer's record have to agree afterwards.
    CCarRecordings::ReleaseIfUnused(9);
    EXPECT_FALSE(CCarRecordings::IsRecordingLoaded(9));
    EXPECT_EQ(record.state, RESSTATE_NOT_LOADED);

    // A playback loads its recording at once and unloads it when it stops.
    CVehicleEntity* v = new CVehicleEntity;
    // Nothing was requested beforehand. The start has to load the recording itself and wait for
    // it, since it cannot pick a frame without it.
    CCarRecordings::StartPlayback(v, 3, false, false);
    EXPECT_EQ(v->driveState.recordingSlot, 0);
    EXPECT_EQ(CCarRecordings::entries[0].size, 3 * 32);
    EXPECT_EQ(CResourceStreamer::GetRecord(kFirstCarRecordingId).state, RESSTATE_LOADED);
    CCarRecordings::StopPlayback(v);
    EXPECT_FALSE(CCarRecordings::IsRecordingLoaded(3));
    EXPECT_EQ(CResourceStreamer::GetRecord(kFirstCarRecordingId).state, RESSTATE_NOT_LOADED);
    delete v;
}

} // namespace
