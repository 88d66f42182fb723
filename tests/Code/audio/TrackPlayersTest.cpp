/*
 * Steps the ambient and mission track players frame by frame, with the test playing the part of
 * the stream. The value given to an update is a play position when it is 0 or more, and otherwise
 * a stream state: -2 prepared, -6 stopped, -8 failed. The players, the radio, the sound zones and
 * the world values they read are static, so what one test leaves behind would reach the next
 * unless it is reset. Several tests also step the radio, since a player may have to wait until the
 * radio has let go of the stream.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/GameRandom.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/Radio.h"
#include "Code/audio/SoundList.h"
#include "Code/audio/SoundZones.h"
#include "Code/audio/TrackPlayers.h"
#include "Code/audio/VehicleSoundEmitter.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/RestrictedAreas.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

using Ambient = CAmbientTrackPlayer;
using Mission = CMissionTrackPlayer;

// The players over a scripted stream: each update is handed the stream value the test chooses. The listener stands
// at the origin; zones are added around it as a case needs.
class TrackPlayersTest : public ::testing::Test {
protected:
    // Cleaning before as well as after a test also clears what tests outside this fixture left in
    // the static state.
    void SetUp() override { Clean(); }
    void TearDown() override
    {
        // The pause and the riot flag are not covered by Clean, so they are put back here.
        CFrameClock::Unpause();
        CCheatCodes::flags[CRestrictedAreas::kRiotCheat] = 0;
        Clean();
    }
    static void Clean()
    {
        // A fixed seed makes the random start positions the same on every run.
        GameRandomSeed(5);
        CFrameClock::gameTimeMs = 100000;
        currentArea = 0;
        CWeatherSystem::rain = 0.0f;
        CAttributeZones::playerZoneFlags = CAttributeZones::cameraZoneFlags = 0;
        CWaterSurface::nearestWaterDistance = CWaterSurface::kNoWaterDistance;
        CWaterSurface::nearestWaterHeight = 0.0f;
        cameraUnderwaterFactor = 0.0f;
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
        CAudioSystem::radioHoldSet = 0;
        CAudioSystem::resumeRadioAfterTrack = 0;
        CGameFlow::firstStartPending = 0;
        CGameCamera::cinemaBorders = false;
        CSoundZones::Clear();
        CRadio::Reset();
        CRadio::playStartTime = 0;
        // A busy mission player keeps the ambient player from choosing a track, so it has to be
        // reset too.
        Mission::Init(0);
        Ambient::Init(0);
        Ambient::Reset();
    }
    // A box zone of the id around the listener.
    static void InZone(int32_t id)
    {
        // Zones from an earlier call are removed first, which leaves the listener in this one
        // zone.
        CSoundZones::Clear();
        CSoundZones::AddBox("zone", id, true, -10.0f, -10.0f, -10.0f, 10.0f, 10.0f, 10.0f);
        CSoundZones::Update(1, 0.0f, 0.0f, 0.0f);
    }
    static void OutOfZones()
    {
        CSoundZones::Clear();
        CSoundZones::Update(1, 0.0f, 0.0f, 0.0f);
    }
    // Ambient frames: requested, prepared, playing.
    static void AmbientUp()
    {
        // The first frame both chooses and requests the track, and the step from prepared to
        // playing takes a frame of its own. A failing ASSERT leaves just this helper, and the
        // calling test runs on.
        Ambient::Update(-6);
        ASSERT_EQ(Ambient::state, 1);
        Ambient::Update(-2);
        ASSERT_EQ(Ambient::state, 2);
        Ambient::Update(-2);
        ASSERT_EQ(Ambient::state, 3);
    }
    // The stream reports stopped until the ambient player is idle.
    static void AmbientDown(int32_t position)
    {
        // Up to state 4 the player is given a position, beyond that a stopped stream. The limit of
        // 6 frames keeps a player that is stuck from hanging the test.
        for (int32_t i = 0; i < 6 && Ambient::state != Ambient::kIdle; ++i)
            Ambient::Update(Ambient::state <= 4 ? position : -6);
        ASSERT_EQ(Ambient::state, Ambient::kIdle);
    }
};

// Distance lowers the volume through the roll-off of a fifth of it, on top of a base of -6: 700
// units give -100 - 6 = -106. Zone 4 goes by the height instead, and the zones with a station have
// no track.
TEST_F(TrackPlayersTest, TheZoneTableGivesTracksVolumesFlagsAndStations)
{
    // Zone 30 answers with station 7 in the table below because of this listening time.
    CStatTracker::radioListenTimes[7] = 5000;
    struct Case {
        int32_t zone;
        float distance, height;
        int32_t track;
        float volume;
        bool silence, atZero;
        int32_t station;
    } const cases[] = {
        {8, 0, 0, 165, -6, false, false, -1},         {21, 0, 0, 135, -6, false, false, -1},
        {28, 0, 0, 147, -6, false, false, -1},        {29, 0, 0, 147, -6, false, false, -1},
        {37, 0, 0, 144, -6, false, true, -1},         {41, 0, 0, 169, -6, true, false, -1},
        {67, 0, 0, 171, -6, false, false, -1},        {13, 0, 0, 157, -6, true, false, -1},
        {13, 700, 0, 157, -106, true, false, -1},     {5, 0, 0, 140, -6, false, false, -1},
        {10, 700, 0, 139, -106, false, false, -1},    {4, 0, 1400, 143, -6, false, false, -1},
        {4, 0, 1371, 143, -15, false, false, -1},     {52, 0, 0, -1, -6, false, false, 1},
        {62, 0, 0, -1, -6, false, false, 11},         {30, 0, 0, -1, -6, false, false, 7},
        {63, 0, 0, -1, -6, false, false, -1},         {0, 0, 0, -1, -6, false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zone " << c.zone << " at " << c.distance);
        const Ambient::ZoneChoice z = Ambient::ForZone(c.zone, c.distance, c.height);
        EXPECT_EQ(z.track, c.track);
        // Rows without a track have no meaningful volume, so their -6 is not compared.
        if (c.track >= 0) {
            EXPECT_NEAR(z.volume, c.volume, 1e-4f);
        }
        EXPECT_EQ(z.silenceRadio, c.silence);
        EXPECT_EQ(z.startAtZero, c.atZero);
        EXPECT_EQ(z.station, c.station);
    }
    // The roll-off of a zone centre 20 units away (4 after the divide by 5).
    EXPECT_FLOAT_EQ(Ambient::ForZone(5, 20.0f, 0.0f).volume, AudioDistanceRolloff(4.0f) - 6.0f);
    CStatTracker::radioListenTimes[7] = 0;
}

TEST_F(TrackPlayersTest, AZoneTrackFadesInToItsVolumeAndComesBackAtLeastSevenSecondsOn)
{
    InZone(8);
    AmbientUp();
    EXPECT_EQ(Ambient::track, 165);
    EXPECT_GE(Ambient::startMs, 0);
    EXPECT_LE(Ambient::startMs, 600000);
    EXPECT_FLOAT_EQ(Ambient::volume, -32.0f) << "-34 at the start, 1 dB a frame after";
    // From -32 at 1 dB a frame the target of -6 is reached after 26 frames. The remaining frames
    // show that the volume stays there and does not overshoot.
    for (int32_t i = 0; i < 40; ++i)
        Ambient::Update(1000);
    EXPECT_FLOAT_EQ(Ambient::volume, -6.0f);
    EXPECT_EQ(Ambient::state, 3);

    // Out of the zone without rain: it stops at once, keeping where it was.
    OutOfZones();
    // The position reported in the frame that stops the track is the one that is kept.
    Ambient::Update(50000);
    EXPECT_EQ(Ambient::state, 7);
    AmbientDown(50000);
    EXPECT_EQ(Ambient::keptPosition, 50000);
    EXPECT_EQ(Ambient::keptTime, 100000u);
    EXPECT_FLOAT_EQ(Ambient::volume, -100.0f);

    struct Case {
        uint32_t away;
        int32_t start;
    } const cases[] = {{2000, 57000}, {7000, 57000}, {20000, 70000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.away);
        // Set again for each case. The track resumes at the kept position plus the time away, but
        // at least 7000 ms on: 2000 ms away gives 57000, 20000 ms away gives 70000.
        Ambient::keptPosition = 50000;
        Ambient::keptTime = 100000;
        CFrameClock::gameTimeMs = 100000 + c.away;
        InZone(8);
        Ambient::Update(-6);
        EXPECT_EQ(Ambient::state, 1);
        EXPECT_EQ(Ambient::startMs, c.start);
        OutOfZones();
        // Forced to idle instead of being played down, so the next case starts from the same
        // point.
        Ambient::state = Ambient::kIdle;
    }
}

// A zone's distance volume is taken from the listener, which stands 2 units behind the camera in the close views,
// not from the camera.
TEST_F(TrackPlayersTest, AZoneFadesByItsDistanceFromTheListener)
{
    // The camera looks along +y from the origin, which puts the listener at y = -2. The zone
    // centre at y = 30 is then 32 units from the listener and 30 from the camera, and the two
    // distances give different volumes.
    CGameCamera::cameraMatrix.forward = CVec3(0.0f, 1.0f, 0.0f);
    const int16_t savedMode = CGameCamera::views[0].mode;
    const uint8_t savedActive = CGameCamera::activeView;
    CGameCamera::activeView = 0;
    CGameCamera::views[0].mode = 16;
    CSoundZones::Clear();
    CSoundZones::AddSphere("zone", 5, true, 0.0f, 30.0f, 0.0f, 40.0f);
    CSoundZones::Update(1, 0.0f, -2.0f, 0.0f);
    AmbientUp();
    EXPECT_EQ(Ambient::track, 140);
    for (int32_t i = 0; i < 60; ++i)
        Ambient::Update(1000);
    EXPECT_FLOAT_EQ(Ambient::volume, AudioDistanceRolloff(32.0f / 5.0f) - 6.0f);
    EXPECT_NE(Ambient::volume, AudioDistanceRolloff(30.0f / 5.0f) - 6.0f) << "the camera's distance";
    // Clean does not touch the camera views, so the test restores them itself.
    CGameCamera::views[0].mode = savedMode;
    CGameCamera::activeView = savedActive;
}

// The game flow's start-up flag keeps a zone track from being chosen and silences one that plays; the camera's
// cut-scene bars hold the chosen track before its request.
TEST_F(TrackPlayersTest, StartUpAndCutsceneBarsKeepTheZoneTrackBack)
{
    // No device is set up in this fixture, so group 0 is given its one channel by hand. The speed
    // the player sets on it is read from speed[0] below.
    const uint16_t savedSize = CAudioDevice::groupSize[0];
    CAudioDevice::groupSize[0] = 1;
    InZone(8);
    CGameFlow::firstStartPending = 1;
    Ambient::Update(-6);
    EXPECT_EQ(Ambient::state, Ambient::kIdle);
    EXPECT_EQ(Ambient::track, -1);

    CGameFlow::firstStartPending = 0;
    CGameCamera::cinemaBorders = true;
    EXPECT_TRUE(CAudioSystem::IsRadioHeld());
    for (int32_t i = 0; i < 3; ++i)
        Ambient::Update(-6);
    EXPECT_EQ(Ambient::track, 165);
    EXPECT_EQ(Ambient::state, 0) << "chosen, not requested under the bars";
    CGameCamera::cinemaBorders = false;
    EXPECT_FALSE(CAudioSystem::IsRadioHeld());
    AmbientUp();
    Ambient::Update(1000);
    EXPECT_FLOAT_EQ(CAudioDevice::speed[0], 1.0f);
    // Raised during play, the flag sets the speed to 0 and leaves the state at 3, so the track
    // carries on once the flag is cleared.
    CGameFlow::firstStartPending = 1;
    Ambient::Update(1000);
    EXPECT_EQ(Ambient::state, 3) << "the playing track is not stopped";
    EXPECT_FLOAT_EQ(CAudioDevice::speed[0], 0.0f);
    CGameFlow::firstStartPending = 0;
    Ambient::Update(1000);
    EXPECT_FLOAT_EQ(CAudioDevice::speed[0], 1.0f);
    CAudioDevice::groupSize[0] = savedSize;
}

TEST_F(TrackPlayersTest, AScriptTrackStartsAtZeroAndKeepsNoPosition)
{
    InZone(8);
    Ambient::SetScriptTrack(190);
    // A kept position that must be ignored: a zone track would resume from it at 30000 + 10000 =
    // 40000, whereas the script track starts at 0.
    Ambient::keptPosition = 30000;
    Ambient::keptTime = 90000;
    AmbientUp();
    EXPECT_EQ(Ambient::track, 190);
    EXPECT_EQ(Ambient::startMs, 0);
    // The script track stands at its full volume as soon as it plays, without the fade-in of a
    // zone track.
    EXPECT_FLOAT_EQ(Ambient::volume, -2.0f);
    EXPECT_TRUE(Ambient::silenceRadio);
    // Clearing stops the track within the call itself, with no update needed to reach state 7.
    Ambient::ClearScriptTrack();
    EXPECT_EQ(Ambient::state, 7);
    EXPECT_EQ(Ambient::scriptTrack, -1);
    Ambient::Update(40000);
    EXPECT_EQ(Ambient::keptPosition, -1) << "cleared by the script, its track still keeps no position";
    EXPECT_EQ(Ambient::keptTime, 0u);

    // Stopped while the script still names it.
    Ambient::Update(-6);
    ASSERT_EQ(Ambient::state, Ambient::kIdle);
    Ambient::SetScriptTrack(190);
    AmbientUp();
    // Here the script track is still set when the stop comes, unlike above where it was cleared
    // first. Neither way may keep a position.
    Ambient::StopForMenu();
    Ambient::Update(40000);
    EXPECT_EQ(Ambient::state, 7);
    EXPECT_EQ(Ambient::keptPosition, -1);
}

TEST_F(TrackPlayersTest, APlayingRadioKeepsZoneTracksOutUnlessTheZoneSilencesIt)
{
    // The start is only pending until the next update, which sends the request and makes the radio
    // busy.
    CRadio::StartStation(3, 0, false, 0.0f);
    CRadio::Update(-6);
    ASSERT_EQ(CRadio::state, 1);

    InZone(8);
    for (int32_t i = 0; i < 5; ++i)
        Ambient::Update(-6);
    EXPECT_EQ(Ambient::state, Ambient::kIdle) << "a zone track that leaves the radio on never starts";
    EXPECT_FALSE(Ambient::radioSilenced);

    // Both zones silence the radio. That takes several frames: the ambient player first stops the
    // radio and stays idle, and it requests its own track once the radio is no longer busy.
    for (const int32_t zone : {13, 41}) {
        SCOPED_TRACE(zone);
        CRadio::Reset();
        CRadio::StartStation(3, 0, false, 0.0f);
        CRadio::Update(-6);
        ASSERT_TRUE(CRadio::IsBusy());
        InZone(zone);
        Ambient::Update(-6);
        EXPECT_TRUE(Ambient::radioSilenced);
        EXPECT_EQ(CRadio::state, 3) << "the radio is stopped";
        EXPECT_EQ(Ambient::state, Ambient::kIdle);
        // The radio needs two stopped frames to get from state 3 to idle.
        CRadio::Update(-6);
        CRadio::Update(-6);
        ASSERT_FALSE(CRadio::IsBusy());
        Ambient::Update(-6);
        EXPECT_EQ(Ambient::state, 1) << "started and requested";
        EXPECT_EQ(Ambient::track, zone == 13 ? 157 : 169);
        Ambient::state = Ambient::kIdle;
    }
}

// A zone with a station has no track of its own, so the ambient player stays idle and drives the
// radio instead.
TEST_F(TrackPlayersTest, ZonesHandTheirStationToTheRadio)
{
    InZone(52);
    Ambient::Update(-6);
    EXPECT_TRUE(Ambient::HasZoneStation());
    EXPECT_EQ(Ambient::state, Ambient::kIdle) << "no ambient track";
    EXPECT_TRUE(CRadio::startPending);
    EXPECT_EQ(CRadio::nextSequence.station, 1);
    EXPECT_EQ(CRadio::nextSequence.filterMode, 2);
    EXPECT_FALSE(CAudioSystem::VehicleHasRadio());
    // These two frames take the radio from requested to prepared. The position reported after them
    // must not make it stop for want of a vehicle.
    CRadio::Update(-6);
    CRadio::Update(-2);
    ASSERT_EQ(CRadio::state, 2);
    CRadio::Update(1000);
    EXPECT_EQ(CRadio::state, 2) << "the zone lets the radio play without a vehicle";

    // Another zone station: the radio is stopped and started with it on a later frame.
    InZone(55);
    Ambient::Update(-6);
    EXPECT_EQ(CRadio::state, 3);
    CRadio::Update(-6);
    CRadio::Update(-6);
    Ambient::Update(-6);
    EXPECT_EQ(CRadio::nextSequence.station, 4);

    // Leaving the zone stops the radio.
    CRadio::Update(-6);
    // The radio has to be busy again at this point, otherwise leaving the zone would have nothing
    // to stop.
    ASSERT_TRUE(CRadio::IsBusy());
    OutOfZones();
    Ambient::Update(-6);
    EXPECT_FALSE(Ambient::HasZoneStation());
    EXPECT_EQ(CRadio::state, 3);
}

TEST_F(TrackPlayersTest, AMissionTrackLoadsPlaysEndsAndKeepsTheOthersOff)
{
    // The mapping does not follow the order of the script numbers: 10 gives 184, 12 gives 182 and
    // 13 gives 181. Numbers without a track, such as 14 and 16, give 0.
    EXPECT_EQ(Mission::ScriptTrack(0), 180);
    EXPECT_EQ(Mission::ScriptTrack(10), 184);
    EXPECT_EQ(Mission::ScriptTrack(13), 181);
    EXPECT_EQ(Mission::ScriptTrack(14), 0);
    EXPECT_EQ(Mission::ScriptTrack(16), 0);

    Mission::LoadScriptTrack(12, false);
    EXPECT_EQ(Mission::track, 182);
    // The stage is 1 straight after the load, before any update has run, so a script that polls it
    // sees the track as loading from the start.
    EXPECT_EQ(Mission::GetStage(), 1);
    EXPECT_TRUE(CAudioSystem::IsRadioHeld());

    // While it is busy: no ambient choice, no radio start.
    InZone(8);
    Ambient::Update(-6);
    EXPECT_EQ(Ambient::state, Ambient::kIdle);
    CAudioSystem::PlayRadioStation(3, 0);
    EXPECT_FALSE(CRadio::startPending);
    CAudioSystem::SetRadioStation(3);
    EXPECT_EQ(CRadio::request, -1);
    CVehicleAudioSettings car{};
    car.radioStation = 4;
    CAudioSystem::StartVehicleRadio(&car);
    EXPECT_FALSE(CRadio::startPending);
    // With this flag set the same call that was refused above is let through, although the mission
    // track is still busy.
    CAudioSystem::resumeRadioAfterTrack = 1;
    CAudioSystem::StartVehicleRadio(&car);
    EXPECT_TRUE(CRadio::startPending) << "the radio that comes back after the track may be started";
    CRadio::Reset();

    Mission::Update(-6);
    EXPECT_EQ(Mission::state, 1);
    Mission::Update(-8);
    EXPECT_EQ(Mission::GetStage(), 1) << "a track that fails stays requested until stopped";
    Mission::Update(-2);
    EXPECT_EQ(Mission::GetStage(), 2);
    Mission::Update(-2);
    EXPECT_EQ(Mission::GetStage(), 2) << "waits to be told to play";
    // Play just records the wish. The next update that finds the stream prepared starts the track
    // and clears the request.
    Mission::Play();
    Mission::Update(-2);
    EXPECT_EQ(Mission::GetStage(), 3);
    EXPECT_FALSE(Mission::playRequested);
    Mission::Update(5000);
    EXPECT_EQ(Mission::GetStage(), 3);
    Mission::Update(-6);
    EXPECT_EQ(Mission::GetStage(), 0) << "the end of the track";

    // A stop runs 4 -> 7 and ends on stopped, or on a failed request that has nothing to stop.
    for (const int32_t last : {-6, -8}) {
        SCOPED_TRACE(last);
        Mission::Load(175, false);
        Mission::Update(-6);
        // Stopped while its request is still under way. A prepared stream does not end the stop,
        // so the player stays in state 7 until the stream reports stopped or failed.
        Mission::Stop();
        EXPECT_EQ(Mission::GetStage(), 4);
        Mission::Update(-2);
        EXPECT_EQ(Mission::state, 7);
        Mission::Update(-2);
        EXPECT_EQ(Mission::state, 7);
        Mission::Update(last);
        EXPECT_EQ(Mission::GetStage(), 0);
    }
}

// Without a stream channel the stream reports -8 at once: a load that waits ends there instead of looping.
TEST_F(TrackPlayersTest, ALoadThatWaitsEndsWhenTheTrackFails)
{
    Mission::Load(178, true);
    EXPECT_EQ(Mission::state, 1);
    // The failed wait returns with the player still busy, as a failed track stays requested until
    // it is stopped.
    EXPECT_TRUE(Mission::IsBusy());
}

// Takes the open-air cases in turn: rain, riot, water near by and under water. The ambient player
// keeps its state from one part to the next, so their order matters.
TEST_F(TrackPlayersTest, OpenAirRowsRainRiotAndWater)
{
    // Rain outdoors beats the zone; indoors or in a no-weather zone the zone's track plays.
    InZone(8);
    CWeatherSystem::rain = 0.5f;
    AmbientUp();
    EXPECT_EQ(Ambient::track, 167);
    for (int32_t i = 0; i < 40; ++i)
        Ambient::Update(1000);
    // Rain sets the volume by its strength: 0.5 gives about -6.02, and the base of -6 brings it to
    // about -12.02.
    EXPECT_NEAR(Ambient::volume, 20.0f * std::log10(0.5f) - 6.0f, 1e-4f);
    for (const int32_t way : {0, 1}) {
        // Forced to idle so that the track is chosen afresh under the new conditions. The rain is
        // still at 0.5 here, so getting the zone's track shows that it was passed over.
        Ambient::state = Ambient::kIdle;
        currentArea = way == 0 ? 3 : 0;
        CAttributeZones::playerZoneFlags = way == 1 ? 0x0008 : 0;
        Ambient::Update(-6);
        EXPECT_EQ(Ambient::track, 165) << way;
    }
    currentArea = 0;
    CAttributeZones::playerZoneFlags = 0;
    CWeatherSystem::rain = 0.0f;
    OutOfZones();

    // A riot outdoors.
    Ambient::state = Ambient::kIdle;
    CCheatCodes::flags[CRestrictedAreas::kRiotCheat] = 1;
    AmbientUp();
    EXPECT_EQ(Ambient::track, 166);
    for (int32_t i = 0; i < 40; ++i)
        Ambient::Update(1000);
    EXPECT_FLOAT_EQ(Ambient::volume, -12.0f);
    CCheatCodes::flags[CRestrictedAreas::kRiotCheat] = 0;

    // Water near by: the riot track fades out and stops, then the water track starts and moves to its target.
    Ambient::volume = -39.8f;
    CWaterSurface::nearestWaterDistance = 3.0f;
    CWaterSurface::nearestWaterHeight = 0.0f;
    // The distance to water is divided by 1.75 before the roll-off, not by 5 as for the zones, and
    // the base is -12.
    const float target = AudioDistanceRolloff(3.0f / 1.75f) - 12.0f;
    Ambient::Update(1000);
    EXPECT_NEAR(Ambient::volume, -40.2f, 1e-4f);
    Ambient::Update(1000);
    EXPECT_EQ(Ambient::state, 7);
    AmbientDown(1000);
    AmbientUp();
    EXPECT_EQ(Ambient::track, 174);
    for (int32_t i = 0; i < 60; ++i)
        Ambient::Update(1000);
    EXPECT_FLOAT_EQ(Ambient::volume, target);
    EXPECT_FLOAT_EQ(Ambient::pitch, 1.0f);

    // Under water: 14 dB, the pitch moves 0.25 a frame down to 1/16.
    cameraUnderwaterFactor = 1.0f;
    Ambient::Update(1000);
    EXPECT_FLOAT_EQ(Ambient::pitch, 0.75f);
    // The pitch goes 0.75, 0.5, 0.25 and then stops at its floor of 0.0625 instead of reaching 0.
    for (int32_t i = 0; i < 60; ++i)
        Ambient::Update(1000);
    EXPECT_FLOAT_EQ(Ambient::volume, 14.0f);
    EXPECT_FLOAT_EQ(Ambient::pitch, 0.0625f);

    // Far from the water: silenced and stopped.
    cameraUnderwaterFactor = 0.0f;
    CWaterSurface::nearestWaterDistance = CWaterSurface::kNoWaterDistance;
    // Volume and pitch jump within this one frame, where the riot track above was faded out before
    // it stopped.
    Ambient::Update(1000);
    EXPECT_FLOAT_EQ(Ambient::volume, -100.0f);
    EXPECT_EQ(Ambient::state, 7);
    EXPECT_FLOAT_EQ(Ambient::pitch, 1.0f);
}

} // namespace
