/*
 * Checks the radio's state machine by calling its update by hand, with no stream behind it. A test
 * queues a station in nextSequence, then feeds CRadio::Update stream values that take it from
 * requested (0) through prepared (1) to playing (2), and through stopping (3) back to idle. Tracks
 * and lengths are written straight into CAudioDevice::streamThread, and time passes when a test
 * moves the frame clocks. The radio, clocks, camera and stream are static and shared by the tests,
 * so the fixtures reset them before and after each one. The last fixture runs on the audio emitter
 * fixture instead, to count the sounds a retune starts.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "AudioEmitterFixture.h"

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/FrontEndSoundEmitter.h"
#include "Code/audio/Radio.h"
#include "Code/audio/UserMusicLibrary.h"
#include "Code/audio/VehicleSoundEmitter.h"
#include "Code/camera/GameCamera.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/TextRenderer.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/vehicles/VehicleEntity.h"
#include "OS/OsUserMusic.h"
#include "testkit/PlayerPools.h"

namespace {

// The radio over a scripted stream: the test sets what the stream reports (loaded and playing tracks, length) and
// hands the stream value to each update.
class RadioStationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clean();
        // Comes after the reset in Clean. A playing radio whose radioSettings is null stops itself
        // at the next update, so tests that call StartStation directly need some vehicle settings
        // in place.
        CRadio::radioSettings = &m_car;
    }
    void TearDown() override
    {
        // Pause, time scale and volumes are not covered by Clean, so they are put back here.
        // TearDown also runs after a failed ASSERT, which may leave a test while the clock is
        // paused.
        Unpause();
        CFrameClock::timeScale = 1.0f;
        CAudioDevice::SetMusicVolume(1.0f);
        CAudioDevice::SetEffectsVolume(1.0f);
        Clean();
    }
    static void Clean()
    {
        // A fixed seed makes the songs, adverts and lines drawn by a test the same on every run.
        GameRandomSeed(3);
        CFrameClock::gameTimeMs = 10000;
        CFrameClock::realTimeMs = 10000;
        CTimeOfDay::month = 5;
        CTimeOfDay::day = 4;
        CTimeOfDay::hours = 12;
        // Indoors, stations other than 0 say no line outside the news, which keeps idents from
        // turning up at random in the sequences checked below.
        currentArea = 1;
        CGameCamera::cinemaBorders = false;
        CGameCamera::averageSpeed = 0.0f;
        CRadio::Reset();
        // The clock goes back to 10000 here, so a start time left by a test that ran for minutes
        // could otherwise lie in the future.
        CRadio::playStartTime = 0;
        Stream(-1, -1, -1);
    }
    CVehicleAudioSettings m_car = Settings(1, 0);

    // Sets what the next update sees. A loaded track equal to items[1] makes the sequence move on,
    // so tests that want it to stay put pass -1 or items[0]; -1 stands for no track or no known
    // length.
    static void Stream(int32_t loaded, int32_t playing, int32_t length)
    {
        CAudioDevice::streamThread.loadedTrack = loaded;
        CAudioDevice::streamThread.playingTrack = playing;
        CAudioDevice::streamThread.lengthMs = length;
    }
    // Clears the ordinary pause and codePause, so that neither reaches the next test.
    static void Unpause()
    {
        CFrameClock::Unpause();
        CFrameClock::codePause.store(0);
    }
    // Zeroes the whole struct first so that no field is left indeterminate. The tests use type 0
    // for a working radio, 1 for a vehicle without one, 2 for a radio switched off and 3 for an
    // emergency vehicle.
    static CVehicleAudioSettings Settings(int32_t station, int32_t type)
    {
        CVehicleAudioSettings s;
        std::memset(&s, 0, sizeof(s));
        s.radioStation = static_cast<uint8_t>(station);
        s.radioType = static_cast<int8_t>(type);
        return s;
    }
    // Brings a started station to playing: requested, prepared, started.
    static void PlayUp()
    {
        // A positive argument is the play position in milliseconds, a negative one a stream
        // status: -6 is stopped, -2 ready, -8 failed. A failed ASSERT leaves this helper but not
        // the calling test, which then goes on with the radio in the wrong state.
        CRadio::Update(-6);
        ASSERT_EQ(CRadio::state, 1);
        CRadio::Update(-2);
        ASSERT_EQ(CRadio::state, 2);
    }
    // Stops and lets the stream report stopped until the radio is idle.
    static void StopDown(CVehicleAudioSettings* settings)
    {
        // The settings passed in receive the station to come back to; with nullptr nothing is
        // handed back to a vehicle. Stopping may take several updates, and the loop is bounded so
        // that a radio that never gets idle fails the assert instead of hanging.
        CRadio::Stop(settings, true);
        for (int32_t i = 0; i < 4 && CRadio::state != CRadio::kIdle; ++i)
            CRadio::Update(-6);
        ASSERT_EQ(CRadio::state, CRadio::kIdle);
    }
};

TEST_F(RadioStationTest, KeysAndTheUserStationRule)
{
    // The number in the key is one less than the station, so station 1 has key 0 and station 11
    // key 10. Stations 12 (user tracks) and 13 (off) have keys of their own.
    EXPECT_STREQ(CRadio::GetStationTextKey(1), "FEA_R0");
    EXPECT_STREQ(CRadio::GetStationTextKey(11), "FEA_R10");
    EXPECT_STREQ(CRadio::GetStationTextKey(12), "FEA_MP3");
    EXPECT_STREQ(CRadio::GetStationTextKey(13), "FEA_NON");
    EXPECT_EQ(CRadio::GetStation(), 13);
    EXPECT_FALSE(CRadio::IsBusy());
    CUserMusicLibrary::available = false;
    // Without user tracks station 12 cannot be chosen, and the request becomes 13, off.
    CRadio::SetStation(12);
    EXPECT_EQ(CRadio::request, 13);
    CRadio::SetStation(4);
    EXPECT_EQ(CRadio::request, 4);
    CFrameClock::Pause();
    // A press during a pause goes to pausedRequest and leaves the earlier request of 4 untouched.
    CRadio::SetStation(5);
    CFrameClock::Unpause();
    EXPECT_EQ(CRadio::pausedRequest, 5);
    EXPECT_EQ(CRadio::request, 4);
}

TEST_F(RadioStationTest, ReturningAfterTwoMinutesResumesTheSameItemWhereItWouldBe)
{
    CRadio::StartStation(3, 0, false, 0.0f);
    EXPECT_TRUE(CRadio::IsBusy());
    PlayUp();
    EXPECT_EQ(CRadio::GetStation(), 3);
    const int32_t item = CRadio::currentSequence.items[0];
    ASSERT_GE(item, 0);
    // The length of 400 s leaves room for the two minutes away: 50 s played plus 120 s is still
    // inside the track. The loaded track stays -1 so that the sequence does not move on.
    Stream(-1, item, 400000);
    CRadio::Update(50000);
    StopDown(nullptr);
    const RadioContinuity& record = CRadio::continuity[3];
    EXPECT_EQ(record.items[0], item);
    EXPECT_EQ(record.stopPosition, 50000);
    // The remembered rest is cut by a further 100 ms: 400000 - 50000 - 100 = 349900.
    EXPECT_EQ(record.remaining, 400000 - 50000 - 100);

    CFrameClock::gameTimeMs += 120000;
    CRadio::StartStation(3, 0, false, 0.0f);
    EXPECT_EQ(CRadio::nextSequence.items[0], item);
    // The programme runs on while nobody listens: stopped at 50000 and away for 120000 gives
    // 170000.
    EXPECT_EQ(CRadio::nextSequence.position, 170000);
    CRadio::Update(-6);
    // StartStation filled nextSequence; this update with the stream stopped makes it the current
    // sequence and requests its track.
    EXPECT_EQ(CRadio::currentSequence.items[0], item);
    EXPECT_EQ(CRadio::state, 1);

    // Long away: a new programme.
    StopDown(nullptr);
    // The in-game hour stays at 12, so it is the 600 s of game time that rules out a resume.
    // StartStation then falls back to a new programme.
    CFrameClock::gameTimeMs += 400000 + 200000;
    EXPECT_FALSE(CRadio::ResumeProgramme(3, false));
    CRadio::StartStation(3, 0, false, 0.0f);
    EXPECT_TRUE(CRadio::startPending);
    EXPECT_NE(CRadio::nextSequence.items[0], -1);
}

TEST_F(RadioStationTest, AutoRetuneKeepsTheStationOfACarLeftWithinAMinute)
{
    struct Case {
        bool autoRetune;
        uint32_t away;
        int32_t expected;
    };
    // The second car is set to 7, so 5 means the station was carried over. The minute is
    // inclusive: 60000 ms still keeps station 5, 60001 does not.
    const Case cases[] = {{true, 30000, 5}, {true, 60000, 5}, {true, 60001, 7}, {false, 30000, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.autoRetune << " " << c.away);
        Clean();
        CVehicleAudioSettings first = Settings(5, 0);
        CVehicleAudioSettings second = Settings(7, 0);
        CRadio::SetAutoRetune(c.autoRetune);
        CRadio::StartForVehicle(&first);
        PlayUp();
        EXPECT_EQ(CRadio::GetStation(), 5);
        StopDown(&first);
        EXPECT_EQ(first.radioStation, 5);
        EXPECT_EQ(CRadio::lastStation, 5);
        // StopDown does not move the clock, so this is the exact time since the radio was stopped.
        CFrameClock::gameTimeMs += c.away;
        CRadio::StartForVehicle(&second);
        // No update has run since the start, so the choice is still in nextSequence.
        EXPECT_EQ(CRadio::nextSequence.station, c.expected);
    }
    // An emergency radio plays station 0 and hands back a random music station; a vehicle without radio starts none.
    Clean();
    // The stored station 9 is ignored while type 3 plays, and stopping writes a new value over it.
    CVehicleAudioSettings emergency = Settings(9, 3);
    CRadio::StartForVehicle(&emergency);
    PlayUp();
    EXPECT_EQ(CRadio::GetStation(), 0);
    StopDown(&emergency);
    EXPECT_GE(emergency.radioStation, 1);
    EXPECT_LE(emergency.radioStation, 13);
    CVehicleAudioSettings none = Settings(4, 1);
    CRadio::StartForVehicle(&none);
    EXPECT_FALSE(CRadio::startPending);
}

TEST_F(RadioStationTest, AFailedTrackIsReplacedByAnAdvertAndASongBlock)
{
    CRadio::StartStation(2, 0, false, 0.0f);
    CRadio::Update(-6);
    ASSERT_EQ(CRadio::state, 1);
    // Item 1 is reported loaded, but the failure takes precedence over moving on: the sequence is
    // rebuilt from slot 0 and goes back to being requested, on the same station.
    Stream(CRadio::currentSequence.items[1], -1, -1);
    CRadio::Update(-8);
    EXPECT_EQ(CRadio::state, 0);
    const RadioSequence& s = CRadio::currentSequence;
    EXPECT_EQ(s.kinds[0], kRadioAdvert);
    EXPECT_GE(s.items[0], CRadio::kFirstAdvert);
    EXPECT_LE(s.items[0], CRadio::kLastAdvert);
    EXPECT_EQ(s.kinds[1], kRadioSong);
    EXPECT_EQ(s.kinds[2], kRadioOutro);
    EXPECT_EQ(s.station, 2);
    CRadio::Update(-6);
    EXPECT_EQ(CRadio::state, 1);
}

TEST_F(RadioStationTest, PlayingRecordsItemsAndMovesOnWithTheStream)
{
    CRadio::StartStation(4, 0, false, 0.0f);
    PlayUp();
    // s refers to the live sequence and changes with each update, so the tracks to compare with
    // are copied out first.
    RadioSequence& s = CRadio::currentSequence;
    const int32_t first = s.items[0], second = s.items[1];
    ASSERT_GE(second, 0);
    Stream(first, first, 100000);
    CRadio::Update(1000);
    EXPECT_EQ(s.lastKind, s.kinds[0]);
    // The stream loads the next track: the sequence moves on and is topped up.
    Stream(second, first, 100000);
    // The old track still plays with a second to go. It is the loading of the next track that
    // moves the sequence, not the end of the playing one.
    CRadio::Update(99000);
    EXPECT_EQ(s.items[0], second);
    EXPECT_EQ(s.previousItem, first);
    EXPECT_NE(s.items[1], -1);
    // The stream stopped on item 0: item 1 moves up, a song block follows and the request is made again.
    const int32_t current = s.items[0], next = s.items[1];
    Stream(current, -1, -1);
    // Item 0 is the loaded track and nothing plays, so it counts as done and is dropped instead of
    // being requested again.
    CRadio::Update(-6);
    EXPECT_EQ(CRadio::state, 0);
    EXPECT_EQ(s.items[0], next);
    EXPECT_EQ(s.kinds[1], kRadioSong);
    // Stopped elsewhere: item 0 stays and two song blocks follow it.
    CRadio::Update(-6);
    CRadio::Update(-2);
    ASSERT_EQ(CRadio::state, 2);
    Stream(-1, -1, -1);
    // With no track loaded nothing shows that item 0 was reached, so it is kept for a new request
    // and slots 1 to 4 are refilled as song, outro, song, outro.
    CRadio::Update(-6);
    EXPECT_EQ(s.items[0], next);
    EXPECT_EQ(s.kinds[1], kRadioSong);
    EXPECT_EQ(s.kinds[2], kRadioOutro);
    EXPECT_EQ(s.kinds[3], kRadioSong);
    EXPECT_EQ(s.kinds[4], kRadioOutro);
}

TEST_F(RadioStationTest, VolumeFollowsSlowMotionPausesAndTheFilter)
{
    CRadio::StartStation(6, 0, false, 0.0f);
    PlayUp();
    struct Case {
        float timeScale;
        float music;
        int32_t filterMode;
        bool filterOn;
        bool bars;
        float expected;
    };
    // The camera's cut-scene bars give -16 dB, below slow motion and above the music volume rule.
    const Case cases[] = {
        {1.0f, 1.0f, 0, true, false, -4.0f},   {0.5f, 1.0f, 0, true, false, -100.0f},
        {1.0f, 0.0f, 0, true, false, -4.0f},   {1.0f, 1.0f, 2, true, false, -2.5f},
        {1.0f, 1.0f, 1, true, false, -6.0f},   {1.0f, 1.0f, 1, false, false, -4.0f},
        {0.5f, 1.0f, 2, true, false, -98.5f},  {1.0f, 1.0f, 0, true, true, -16.0f},
        {0.5f, 1.0f, 0, true, true, -100.0f},  {1.0f, 0.0f, 0, true, true, -16.0f},
        {1.0f, 1.0f, 2, true, true, -14.5f},
    };
    // The base level is -100 in slow motion, else -16 under the bars, else -4; a music volume of 0
    // does not change it. An enabled filter is added on top: mode 1 takes off 2 dB and mode 2 adds
    // 1.5. So slow motion with mode 2 gives -100 + 1.5 = -98.5, and bars with mode 2 give -16 +
    // 1.5 = -14.5.
    for (const Case& c : cases) {
        CFrameClock::timeScale = c.timeScale;
        CAudioDevice::SetMusicVolume(c.music);
        CRadio::SetFilter(c.filterMode, 0.0f);
        CRadio::SetFilterEnabled(c.filterOn);
        CGameCamera::cinemaBorders = c.bars;
        EXPECT_FLOAT_EQ(CRadio::UpdateVolume(), c.expected)
            << c.timeScale << " " << c.music << " " << c.filterMode << " " << c.filterOn << " " << c.bars;
    }
}

TEST_F(RadioStationTest, WithoutARadioVehicleThePlayingRadioStopsItself)
{
    CRadio::StartStation(6, 0, false, 0.0f);
    PlayUp();
    CRadio::radioSettings = nullptr;
    CRadio::Update(1000);
    EXPECT_EQ(CRadio::state, 3);
    CVehicleAudioSettings off = Settings(6, 2);
    CRadio::radioSettings = &off;   // a radio switched off still lets it play
    // Asked for while the old sequence is still stopping. The three stopped reports below give
    // that stop time to finish before the usual two updates bring the station up to playing.
    CRadio::StartStation(6, 0, false, 0.0f);
    for (int32_t i = 0; i < 3; ++i)
        CRadio::Update(-6);
    CRadio::Update(-6);
    CRadio::Update(-2);
    ASSERT_EQ(CRadio::state, 2);
    CRadio::Update(1000);
    EXPECT_EQ(CRadio::state, 2);
}

TEST_F(RadioStationTest, AStationAskedForWhilePausedStartsAfter700Ms)
{
    CRadio::StartStation(6, 0, false, 0.0f);
    PlayUp();
    CFrameClock::Pause();
    CRadio::SetStation(8);
    EXPECT_EQ(CRadio::pausedRequest, 8);
    // The delay is counted on realTimeMs; gameTimeMs does not move in this test. At 699 ms the
    // request still waits, at 700 it is taken and pausedRequest goes back to -1, none.
    CFrameClock::realTimeMs += 699;
    CRadio::Update(-6);
    EXPECT_FALSE(CRadio::startPending);
    EXPECT_EQ(CRadio::pausedRequest, 8);
    CFrameClock::realTimeMs += 1;
    CRadio::Update(-6);
    EXPECT_EQ(CRadio::pausedRequest, -1);
    EXPECT_EQ(CRadio::nextSequence.station, 8);
    EXPECT_TRUE(CRadio::startedWhilePaused);
    // Started while paused: it plays at the options page's level.
    for (int32_t i = 0; i < 4 && CRadio::state != 1; ++i)
        CRadio::Update(-6);
    // Station 6 was playing and has to come down first, which is why the loop above allows several
    // updates before 8 is prepared.
    ASSERT_EQ(CRadio::state, 1);
    CRadio::Update(-2);
    EXPECT_EQ(CRadio::state, 2);
    EXPECT_EQ(CRadio::GetStation(), 8);
    EXPECT_FLOAT_EQ(CRadio::UpdateVolume(), -4.0f);
    // Asking for off while paused switches off at once.
    CRadio::SetStation(13);
    CRadio::Update(-2);
    EXPECT_TRUE(CRadio::startPending);
    // Off is queued like a station, as a sequence for 13, without the 700 ms wait.
    EXPECT_EQ(CRadio::nextSequence.station, 13);
    EXPECT_EQ(CRadio::pausedRequest, -1);
}

TEST_F(RadioStationTest, RetuningWrapsPastElevenToTwelveOnlyWithUserTracks)
{
    struct Case {
        int32_t from, asked;
        bool userTracks;
        int32_t expected;
    };
    // A request of station s gives the offset s - current; 12 without tracks moves one further.
    const Case cases[] = {{11, 12, true, 12}, {11, 12, false, 13}, {1, 13, false, 13}, {5, 9, false, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.asked << " tracks " << c.userTracks);
        Clean();
        CRadio::radioSettings = &m_car;
        CUserMusicLibrary::available = c.userTracks;
        CRadio::StartStation(c.from, 0, false, 0.0f);
        PlayUp();
        // Five seconds is past the longest wait on the running item, so the 1500 ms after the
        // press is the one delay left.
        CFrameClock::gameTimeMs += 5000;   // well into the item
        CRadio::SetStation(c.asked);
        CRadio::Update(1000);
        EXPECT_TRUE(CRadio::IsRetuning());
        EXPECT_TRUE(CRadio::IsBusy());
        // Switching off does not wait: the update that saw the press has already queued station
        // 13.
        if (c.expected != 13) {
            // The new station waits 1500 ms after the press.
            EXPECT_FALSE(CRadio::startPending);
            CFrameClock::gameTimeMs += 1499;
            CRadio::Update(-6);
            EXPECT_FALSE(CRadio::startPending);
            CFrameClock::gameTimeMs += 1;
            CRadio::Update(-6);
        }
        EXPECT_EQ(CRadio::nextSequence.station, c.expected);
        EXPECT_EQ(CRadio::retuneOffset, 0);
    }
    // A press early in an item waits until the item has run 2000 ms, 4000 ms while the camera moves more than 0.9
    // units a frame.
    const struct {
        float cameraSpeed;
        uint32_t itemWait;
    } waits[] = {{0.0f, 2000}, {0.9f, 2000}, {0.95f, 4000}};
    for (const auto& w : waits) {
        SCOPED_TRACE(w.cameraSpeed);
        Clean();
        // Set after Clean, which puts the speed back to 0.
        CGameCamera::averageSpeed = w.cameraSpeed;
        CRadio::radioSettings = &m_car;
        CRadio::StartStation(3, 0, false, 0.0f);
        PlayUp();
        CFrameClock::gameTimeMs += 100;
        CRadio::SetStation(4);
        CRadio::Update(1000);
        // The press came 100 ms into the item, so this stops one millisecond short of the wait:
        // 100 + 2000 - 101 = 1999. By then the 1500 ms after the press are over, which shows that
        // the item's own wait is holding the station back. A speed of exactly 0.9 still gets the
        // shorter wait.
        CFrameClock::gameTimeMs += w.itemWait - 101;
        CRadio::Update(-6);
        EXPECT_FALSE(CRadio::startPending);
        CFrameClock::gameTimeMs += 1;
        CRadio::Update(-6);
        EXPECT_EQ(CRadio::nextSequence.station, 4);
    }
    // Clean does not touch the user library, so tests that change it put it back themselves.
    CUserMusicLibrary::available = false;
    // Station 0 never retunes.
    Clean();
    CVehicleAudioSettings emergency = Settings(0, 3);
    CRadio::StartForVehicle(&emergency);
    PlayUp();
    CRadio::SetStation(4);
    CRadio::Update(1000);
    EXPECT_EQ(CRadio::GetStation(), 0);
    // The request is stored, but the update leaves the emergency radio on station 0.
    EXPECT_EQ(CRadio::request, 4);
}

TEST_F(RadioStationTest, TheNameShowsFor2500MsAfterGettingInAndWhileRetuning)
{
    // The ped and the car are created after the pools are started and deleted before they are
    // stopped; keep that order.
    testkit::StartPlayerPools();
    auto* ped = new CPedEntity(0);
    auto* car = new CVehicleEntity;
    CPlayerRecord::Get(-1).ped = ped;
    ped->vehicle = car;
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    const int32_t savedW = renderWidth, savedH = renderHeight;
    renderWidth = 896;
    renderHeight = 448;
    // Whether this frame's call drew: the text scale is set only when it draws.
    auto drew = [] {
        CTextRenderer::current.scaleY = -1.0f;
        // This probe has side effects: the first draw uses up showName, and the 2500 ms display
        // time runs from there. Adding or moving a call to drew() can therefore change later
        // results.
        CRadio::DrawStationName();
        return CTextRenderer::current.scaleY > 0.0f;
    };

    CVehicleAudioSettings settings = Settings(4, 0);
    CRadio::StartForVehicle(&settings);
    CRadio::Update(-6);
    EXPECT_TRUE(CRadio::showName);
    EXPECT_TRUE(drew());
    EXPECT_FLOAT_EQ(CTextRenderer::current.scaleY, 0.9f);
    EXPECT_EQ(CRadio::nameDisplayEnd, CFrameClock::gameTimeMs + 2500);
    EXPECT_FALSE(CRadio::showName);
    const CColourRgba tuned = CHudColours::GetColour(7);
    EXPECT_EQ(CTextRenderer::current.colour.r, tuned.r);
    EXPECT_EQ(CTextRenderer::current.colour.g, tuned.g);
    // The end is exclusive: the name is drawn at 2499 ms and gone at 2500. From here on a drawn
    // name can only come from the retune.
    CFrameClock::gameTimeMs += 2499;
    EXPECT_TRUE(drew());
    CFrameClock::gameTimeMs += 1;
    EXPECT_FALSE(drew());
    // Retuning shows it again, in the retuning colour.
    CRadio::Update(-2);
    CRadio::SetStation(6);
    CRadio::Update(1000);
    EXPECT_TRUE(drew());
    const CColourRgba retuning = CHudColours::GetColour(9);
    EXPECT_EQ(CTextRenderer::current.colour.r, retuning.r);
    EXPECT_EQ(CTextRenderer::current.colour.b, retuning.b);
    // Not under cut-scene bars, not while paused, not on foot.
    CGameCamera::cinemaBorders = true;
    EXPECT_FALSE(drew());
    CGameCamera::cinemaBorders = false;
    // Drawn again once the bars are gone, which proves that they hid the name and that it had not
    // simply run out.
    EXPECT_TRUE(drew());
    CFrameClock::Pause();
    EXPECT_FALSE(drew());
    CFrameClock::Unpause();
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    ped->vehicle = nullptr;
    EXPECT_FALSE(drew());

    renderWidth = savedW;
    renderHeight = savedH;
    // The static player record must not keep pointing at a ped that is about to be deleted.
    CPlayerRecord::Get(-1).ped = nullptr;
    delete car;
    delete ped;
    testkit::StopPlayerPools();
}

}   // namespace

namespace {

// The user station skips to another track when player 0's next-track button goes down; a held button and the other
// stations do nothing.
TEST_F(RadioStationTest, TheNextTrackButtonSkipsTheUserStationToAnotherTrack)
{
    CControlPad* pad = CControlPad::ForPlayer(0);
    ASSERT_NE(pad, nullptr);
    struct Case {
        int32_t station;
        int16_t previous;
        bool skips;
    } const cases[] = {{12, 0, true}, {12, 1, false}, {3, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "station " << c.station << " held " << c.previous);
        Clean();
        CRadio::radioSettings = &m_car;
        CUserMusicLibrary::available = true;
        // More than one track is needed, since the skip is expected to land on a different one.
        CUserMusicLibrary::trackCount = 4;
        CRadio::StartStation(c.station, 0, false, 0.0f);
        PlayUp();
        const int32_t played = CRadio::currentSequence.items[0];
        Stream(played, played, 200000);
        CRadio::Update(1000);
        ASSERT_EQ(CRadio::state, 2);
        pad->currentState.Button[19] = 1;
        // A press is a button down now and up in the previous state; with both at 1 it is held and
        // must not skip again.
        pad->previousState.Button[19] = c.previous;
        CRadio::Update(2000);
        // Released before the checks, because the continue below would otherwise carry the press
        // into the next case.
        pad->currentState.Button[19] = pad->previousState.Button[19] = 0;
        if (!c.skips) {
            EXPECT_EQ(CRadio::state, 2);
            EXPECT_FALSE(CRadio::startPending);
            continue;
        }
        EXPECT_EQ(CRadio::state, CRadio::kIdle) << "stopped and waited for";
        EXPECT_TRUE(CRadio::startPending);
        EXPECT_EQ(CRadio::nextSequence.station, 12);
        EXPECT_EQ(CRadio::nextSequence.kinds[0], kRadioUserTrack);
        EXPECT_NE(CRadio::nextSequence.items[0], played);
        // The track that was cut off is remembered for the station, as with any other stop.
        EXPECT_EQ(CRadio::continuity[12].items[0], played);
    }
    CUserMusicLibrary::available = false;
    CUserMusicLibrary::trackCount = 0;
}

// The user station asks for its track again once the platform player has not played for more than 10 updates.
TEST_F(RadioStationTest, AUserStationWhosePlayerStopsIsRequestedAgain)
{
    // The test depends on the platform player being silent while the scripted stream still reports
    // a position.
    ASSERT_FALSE(OsUserMusicIsPlaying());
    CUserMusicLibrary::available = true;
    CUserMusicLibrary::trackCount = 4;
    CRadio::StartStation(12, 0, false, 0.0f);
    PlayUp();
    const int32_t played = CRadio::currentSequence.items[0];
    Stream(played, played, 200000);
    for (int32_t i = 0; i < 10; ++i) {
        CRadio::Update(1000);
        ASSERT_EQ(CRadio::state, 2) << i;
    }
    // The eleventh update in a row without the player running is the first to exceed 10. It
    // returns to the request state with the sequence unchanged, and the count is back at 0 once
    // the track has been requested.
    CRadio::Update(1000);
    EXPECT_EQ(CRadio::state, 0);
    EXPECT_EQ(CRadio::currentSequence.items[0], played) << "the same track";
    CRadio::Update(-6);
    EXPECT_EQ(CRadio::state, 1);
    EXPECT_EQ(CRadio::userNotPlaying, 0);
    CUserMusicLibrary::available = false;
    CUserMusicLibrary::trackCount = 0;
}

// Retuning away from off: the switch-on click plays once, then only the retune noise until the new station starts.
class RadioClickTest : public AudioEmitterTest {
protected:
    void SetUp() override
    {
        AudioEmitterTest::SetUp();
        PlaceBank(0, 59, 29, 0);
        LoadEventVolumes({});
        CAudioSystem::frontEnd.Initialise(1);
        CRadio::Reset();
        // The start of the last item is not part of the reset; the retune waits on it too.
        CRadio::playStartTime = 0;
        CRadio::radioSettings = &m_car;
    }
    void TearDown() override
    {
        CRadio::Reset();
        CRadio::playStartTime = 0;
        // The front end is static and outlives the fixture, so its sounds are taken out of the
        // list before the base class tears down.
        List().StopEmitter(&CAudioSystem::frontEnd, true);
        AudioEmitterTest::TearDown();
    }
    // Counts the clicks in the list at this moment, not all that were ever started. Entries
    // already asked to stop are left out, as are front-end sounds with another slot or index.
    static int32_t Clicks()
    {
        int32_t n = 0;
        for (const CSoundInstance& s : List().entries)
            n += s.active && !s.stopRequested && s.emitter == &CAudioSystem::frontEnd && s.bankSlot == 0 &&
                 s.soundIndex == 23;
        return n;
    }
    // Station 13 with everything else zero: a working radio that is switched off. The lambda lets
    // the struct be zeroed before the station is set.
    CVehicleAudioSettings m_car = [] {
        CVehicleAudioSettings settings;
        std::memset(&settings, 0, sizeof(settings));
        settings.radioStation = 13;
        return settings;
    }();
};

TEST_F(RadioClickTest, RetuningFromOffClicksOnceAndLandsOnTheStationAsked)
{
    // Needed for the case of station 12, which would otherwise turn into off.
    CUserMusicLibrary::available = true;
    for (const int32_t asked : {1, 12, 7}) {
        SCOPED_TRACE(asked);
        CRadio::Reset();
        CRadio::radioSettings = &m_car;
        List().StopAll();
        for (int32_t i = 0; i < 3; ++i)
            Frame();
        ASSERT_EQ(CRadio::GetStation(), CRadio::kOffStation);
        CRadio::SetStation(asked);
        const uint32_t pressed = CFrameClock::gameTimeMs;
        CRadio::Update(-6);
        EXPECT_EQ(Clicks(), 1);
        // Steps of 100 ms reach the 1500 ms wait on the fifteenth pass, and the loop ends as soon
        // as the station changes. The limit of 30 ends a retune that never lands.
        for (int32_t frame = 0; frame < 30 && CRadio::GetStation() == CRadio::kOffStation; ++frame) {
            CFrameClock::gameTimeMs += 100;
            CRadio::Update(-6);
        }
        EXPECT_EQ(CFrameClock::gameTimeMs - pressed, 1500u) << "the new station waits 1500 ms after the press";
        EXPECT_EQ(Clicks(), 1) << "no click for every frame of the wait";
        EXPECT_EQ(CRadio::GetStation(), asked);
    }
    // The same on the options page while the game is paused, 700 ms of running time after the request.
    CRadio::Reset();
    CRadio::radioSettings = &m_car;
    List().StopAll();
    for (int32_t i = 0; i < 3; ++i)
        Frame();
    CFrameClock::Pause();
    CRadio::SetStation(5);
    const uint32_t asked = CFrameClock::realTimeMs;
    for (int32_t frame = 0; frame < 30 && CRadio::GetStation() == CRadio::kOffStation; ++frame) {
        CRadio::Update(-6);
        CFrameClock::realTimeMs += 100;
    }
    CFrameClock::Unpause();
    // Here the update runs before the clock step. The one at 700 ms starts the station, and 100 ms
    // more are added before the loop condition is tested, which gives 800.
    EXPECT_EQ(CFrameClock::realTimeMs - asked, 800u);
    EXPECT_EQ(Clicks(), 1);
    EXPECT_EQ(CRadio::GetStation(), 5);
    CUserMusicLibrary::available = false;
}

} // namespace
