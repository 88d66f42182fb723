#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "AudioEmitterFixture.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/Radio.h"
#include "Code/audio/VehicleSoundEmitter.h"
#include "Code/audio/WeaponSoundEmitter.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/CutscenePlayer.h"
#include "OS/OsLog.h"

namespace {

// The audio system initialised on the loopback device with a full event volume table.
class AudioSystemTest : public AudioEmitterTest {
protected:
    void SetUp() override
    {
        AudioEmitterTest::SetUp();
        // The fixture's own list and device make way for the system's.
        List().Free();
        List().channelBase = -1;
        CAudioDevice::Shutdown();
        CAudioDevice::ResetState();
        UseLoopbackAudioDevice();
        WriteEventVolumes({{31, -6}});
        ASSERT_TRUE(CAudioSystem::Initialise());
        ASSERT_EQ(CAudioSystem::streamGroup, 0);
        ASSERT_EQ(List().channelBase, 1);
    }
    void TearDown() override
    {
        OsLogSetSink(nullptr, nullptr);
        CFrameClock::userPause = 0;
        CCutscenePlayer::cutsceneRunning = 0;
        CAudioSystem::Shutdown();
        // A track load holds the radio for 30 s of real time, past the end of the test.
        CAudioSystem::radioHoldSet = 0;
        CAudioDevice::musicFade = CAudioDevice::effectsFade = CAudioDevice::worldFactor = 1.0f;
        AudioEmitterTest::TearDown();
    }
    static void Log(const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); }
};

TEST_F(AudioSystemTest, TheEventVolumeTableMustBeWhole)
{
    struct Case {
        int32_t size;   // -1 missing
        bool initialises;
    };
    const Case cases[] = {{45401, true}, {45400, false}, {0, false}, {-1, false}, {46000, true}};
    for (const Case& c : cases) {
        CAudioSystem::Shutdown();
        UseLoopbackAudioDevice();
        if (c.size < 0)
            std::remove((m_folders.DataFolder() + "/AUDIO/CONFIG/EVENTVOL.DAT").c_str());
        else
            WriteEventVolumes({}, static_cast<size_t>(c.size));
        EXPECT_EQ(CAudioSystem::Initialise(), c.initialises) << c.size;
        EXPECT_EQ(CAudioSystem::eventTableMissing, c.initialises ? 0 : 1) << c.size;
        EXPECT_EQ(CAudioSystem::active, c.initialises ? 1 : 0) << c.size;
        if (!c.initialises) {
            List().Free();
            List().channelBase = -1;
            CAudioDevice::Shutdown();
        }
    }
    EXPECT_EQ(CAudioDevice::effectsFade, 0.0f) << "effects start silent until the camera fades them in";

    // A device that does not open leaves the game silent: every operation does nothing.
    CAudioSystem::Shutdown();
    CAudioDevice::ResetState();
    std::remove((m_folders.DataFolder() + "/AUDIO/CONFIG/BANKSLOT.DAT").c_str());
    EXPECT_FALSE(CAudioSystem::Initialise());
    EXPECT_EQ(CAudioSystem::eventTableMissing, 0);
    CAudioSystem::Start();
    CAudioSystem::Update();
    CAudioSystem::StopAllSounds();
    CAudioSystem::ResetForMenu();
    CAudioSystem::Shutdown();
    EXPECT_EQ(List().useRealTime, 0);
}

TEST_F(AudioSystemTest, StartWaitsForTheCoreBanksAndGivesUpOnAMissingOne)
{
    const int32_t core[][2] = {{39, 2}, {27, 3}, {138, 19}, {0, 41}, {59, 0}, {52, 4},
                               {143, 5}, {51, 31}, {105, 6}, {74, 17}, {128, 32}};   // (13, 18) never comes
    for (const auto& b : core)
        PlaceBank(b[1], b[0], 1);
    std::vector<std::string> log;
    OsLogSetSink(&AudioSystemTest::Log, &log);
    const auto begin = std::chrono::steady_clock::now();
    CAudioSystem::Start();
    const auto waited = std::chrono::steady_clock::now() - begin;
    OsLogSetSink(nullptr, nullptr);
    // A hang guard only: the wait for a missing bank is bounded.
    EXPECT_LT(waited, std::chrono::seconds(60)) << "bounded";
    // A lower bound: a busy machine only makes the wait longer.
    EXPECT_GE(waited, std::chrono::seconds(4)) << "it waited for the bank";
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "audio: bank 13 never arrived in slot 18");

    // With every core bank there it does not wait.
    PlaceBank(18, 13, 1);
    log.clear();
    OsLogSetSink(&AudioSystemTest::Log, &log);
    const auto again = std::chrono::steady_clock::now();
    CAudioSystem::Start();
    OsLogSetSink(nullptr, nullptr);
    EXPECT_TRUE(log.empty()) << "no bank is reported missing";
    // A hang guard only.
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::seconds(60));
}

TEST_F(AudioSystemTest, UpdateRunsTheFrontEndAndSetsTheVolumesByPauseAndCutscene)
{
    PlaceBank(0, 59, 29, 1u << 8);
    struct Case {
        bool paused, cutscene;
        float fade, world;
    };
    const Case cases[] = {{false, false, 0.25f, 1.0f}, {false, true, 0.25f, 0.0f}, {true, false, 1.0f, 1.0f},
                          {true, true, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        CFrameClock::userPause = c.paused ? 1 : 0;
        CCutscenePlayer::cutsceneRunning = c.cutscene ? 1 : 0;
        CAudioSystem::SetMusicFade(0.25f);
        CAudioSystem::SetEffectsFade(0.25f);
        CAudioDevice::worldFactor = 0.5f;
        CAudioSystem::Update();
        EXPECT_EQ(CAudioDevice::musicFade, c.fade) << c.paused << c.cutscene;
        EXPECT_EQ(CAudioDevice::effectsFade, c.fade) << c.paused << c.cutscene;
        EXPECT_EQ(CAudioDevice::worldFactor, c.world) << c.paused << c.cutscene;
    }
    // The continuous front-end sound is in the list once.
    const auto sounds = SoundsOf(&CAudioSystem::frontEnd);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]->soundIndex, 8);
    EXPECT_EQ(sounds[0]->bankSlot, 0);
    EXPECT_EQ(sounds[0]->volume, -6.0f);

    EXPECT_EQ(CAudioSystem::SetMusicVolume(32), 0.5f);
    EXPECT_EQ(CAudioDevice::musicVolume, 0.5f);
    EXPECT_EQ(CAudioSystem::SetEffectsVolume(64), 1.0f);
}

// A front-end sound of the game plays the event's pair from the front-end emitter at its offset and speed; with
// audio shut down it does nothing.
TEST_F(AudioSystemTest, PlayFrontEndSoundPlaysTheEventOnTheFrontEndEmitter)
{
    PlaceBank(0, 59, 29, 0);
    CAudioSystem::PlayFrontEndSound(32, -2.0f, 1.25f);
    const auto sounds = SoundsOf(&CAudioSystem::frontEnd);
    ASSERT_EQ(sounds.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sounds[i]->bankSlot, 0);
        EXPECT_EQ(sounds[i]->soundIndex, static_cast<int16_t>(14 + i));
        EXPECT_EQ(sounds[i]->volume, -2.0f);
        EXPECT_EQ(sounds[i]->speed, 1.25f);
    }

    CAudioSystem::Shutdown();
    CAudioSystem::PlayFrontEndSound(32, 0.0f, 1.0f);
    EXPECT_TRUE(SoundsOf(&CAudioSystem::frontEnd).empty());
}

TEST_F(AudioSystemTest, StopAllSoundsAndResetForMenuStopTheSoundsAndRunOnRealTime)
{
    PlaceBank(0, 59, 29, 1u << 8);
    for (const bool reset : {false, true}) {
        CAudioSystem::Update();
        CAudioSystem::frontEnd.OnEvent(34, 0.0f, 1.0f);
        CAudioSystem::savedStation = 4;
        CAudioSystem::resumeRadioAfterTrack = 1;
        ASSERT_FALSE(SoundsOf(&CAudioSystem::frontEnd.gameLoop).empty());
        reset ? CAudioSystem::ResetForMenu() : CAudioSystem::StopAllSounds();
        EXPECT_FALSE(CAudioSystem::frontEnd.gameLoop.active) << reset;
        EXPECT_TRUE(SoundsOf(&CAudioSystem::frontEnd).empty()) << reset;
        EXPECT_EQ(List().useRealTime, 1) << reset;
        EXPECT_EQ(CAudioSystem::savedStation, reset ? -1 : 4);
        EXPECT_EQ(CAudioSystem::resumeRadioAfterTrack, reset ? 0 : 1);
        CAudioSystem::UseGameClock();
        EXPECT_EQ(List().useRealTime, 0);
        Frame();
        Frame();
    }
}

// The mission-audio slots start unplaced; every way of stopping the game's sounds stops them and the script's
// machine loop.
TEST_F(AudioSystemTest, TheMissionAudioSlotsStartUnplacedAndStopWithTheGameSounds)
{
    CScriptSoundEmitter& script = CAudioSystem::script;
    for (int32_t slot = 0; slot < 4; ++slot)
        EXPECT_EQ(script.GetSlotStoredPosition(slot), CVec3(-1000.0f, -1000.0f, -1000.0f)) << slot;
    PlaceBank(29, 352, 3, 0);
    for (const int32_t way : {0, 1, 2}) {
        SCOPED_TRACE(way);
        if (way == 2) {
            CAudioSystem::Shutdown();
            UseLoopbackAudioDevice();
            ASSERT_TRUE(CAudioSystem::Initialise());
            PlaceBank(29, 352, 3, 0);
        }
        ASSERT_EQ(CAudioSystem::LoadMissionAudio(3, 1800), 1);
        CAudioSystem::SetMissionAudioPosition(3, CVec3(5.0f, 5.0f, 5.0f));
        script.scratch.Init(29, 1, &script, 0, SOUND_EMITTER_UPDATES, 0, 5.0f, 5.0f, 5.0f, 0.0f, 1.0f, 1.0f, 1.0f,
                            0.0f);
        ASSERT_NE(List().AddSound(script.scratch), nullptr);
        script.loopActive = 1;
        script.fadeState = 1.0f;
        if (way == 0)
            CAudioSystem::StopAllSounds();
        else if (way == 1)
            CAudioSystem::ResetForMenu();
        else
            CAudioSystem::Shutdown();
        EXPECT_TRUE(SoundsOf(&script).empty());
        EXPECT_EQ(CAudioSystem::GetMissionAudioPosition(3), nullptr);
        EXPECT_EQ(CAudioSystem::GetMissionAudioId(3), 1800) << "the loaded id stays";
        EXPECT_EQ(script.loopActive, 0);
        EXPECT_EQ(script.fadeState, 2.0f);
        if (way < 2) {
            Frame();
            Frame();
            EXPECT_TRUE(CAudioSystem::HasMissionAudioFinished(3));
        }
    }
    UseLoopbackAudioDevice();
    ASSERT_TRUE(CAudioSystem::Initialise());
}

TEST_F(AudioSystemTest, TheRadioHoldRunsOnRealTime)
{
    EXPECT_FALSE(CAudioSystem::IsRadioHeld());
    CFrameClock::userPause = 1;
    CAudioSystem::HoldRadio(60);
    EXPECT_TRUE(CAudioSystem::IsRadioHeld());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(CAudioSystem::IsRadioHeld());
}

// The cut-scene track plays on the mission track player, which holds the radio; a stop without wait leaves the radio
// to come back once the stream has stopped, a stop with wait drops the kept station when no vehicle has a radio.
// There is no track 700: the load's wait ends when the stream reports the failure, and the stop of the failed track
// ends too.
TEST_F(AudioSystemTest, TheCutsceneTrackHoldsTheRadioUntilItStops)
{
    const auto begin = std::chrono::steady_clock::now();
    CAudioSystem::PreloadCutsceneTrack(700, true);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(60)) << "hang guard";
    EXPECT_EQ(CAudioDevice::GetStreamState(), -8);
    EXPECT_EQ(CAudioSystem::IsMissionTrackPlaying(), 1) << "requested, never prepared";
    CAudioSystem::PlayCutsceneTrack();
    EXPECT_TRUE(CAudioSystem::IsMissionTrackBusy());
    EXPECT_TRUE(CAudioSystem::IsRadioHeld());
    CAudioSystem::resumeRadioAfterTrack = 1;
    CAudioSystem::StopCutsceneTrack(false);
    EXPECT_EQ(CAudioSystem::IsMissionTrackPlaying(), 4);
    EXPECT_EQ(CAudioSystem::radioResumePending, 1);
    EXPECT_EQ(CAudioSystem::resumeRadioAfterTrack, 0);
    EXPECT_TRUE(CAudioSystem::IsRadioHeld()) << "the load holds the radio for 30 s";
    CAudioSystem::radioResumePending = 0;

    CAudioSystem::savedStation = 4;
    CAudioSystem::StopCutsceneTrack(true);
    EXPECT_EQ(CAudioSystem::savedStation, -1);
    EXPECT_EQ(CAudioSystem::radioResumePending, 0);
    EXPECT_EQ(CAudioSystem::IsMissionTrackPlaying(), 0);
    EXPECT_FALSE(CAudioSystem::IsMissionTrackBusy());
}

// The radio that comes back after a track is that of the vehicle the player hears now: one got into while the track
// played starts its own station, and a station the track stopped comes back on the vehicle, which was handed it.
TEST_F(AudioSystemTest, AfterATrackTheRadioComesBackOnThePlayersVehicle)
{
    const auto settings = [](int32_t station) {
        CVehicleAudioSettings s;
        std::memset(&s, 0, sizeof s);
        s.radioStation = static_cast<uint8_t>(station);
        s.radioType = 0;
        return s;
    };
    CVehicleAudioSettings entered = settings(7);
    CVehicleSoundEmitter::RadioVehicleSettings = &entered;
    ASSERT_EQ(CRadio::radioSettings, nullptr) << "its radio was refused while the track played";
    CAudioSystem::StopCutsceneTrack(true);
    EXPECT_TRUE(CRadio::startPending);
    EXPECT_EQ(CRadio::nextSequence.station, 7);
    EXPECT_EQ(CRadio::radioSettings, &entered);

    CRadio::Reset();
    CVehicleAudioSettings car = settings(2);
    CVehicleSoundEmitter::RadioVehicleSettings = &car;
    CRadio::radioSettings = &car;
    CRadio::currentSequence.station = 5;
    CRadio::state = 2;
    CAudioSystem::PreloadCutsceneTrack(700, true);
    EXPECT_EQ(CAudioSystem::savedStation, 5);
    EXPECT_FALSE(CAudioSystem::IsRadioBusy());
    EXPECT_EQ(car.radioStation, 5) << "the stopped station goes back to the vehicle";
    CAudioSystem::StopCutsceneTrack(true);
    EXPECT_EQ(CAudioSystem::savedStation, -1);
    EXPECT_TRUE(CRadio::startPending);
    EXPECT_EQ(CRadio::nextSequence.station, 5);
    EXPECT_EQ(CRadio::radioSettings, &car) << "the station plays for the vehicle";
    CVehicleSoundEmitter::RadioVehicleSettings = nullptr;
}

// The shooting-range and crowd ambience runs only while the player has a ped.
TEST_F(AudioSystemTest, TheWeaponAmbienceWaitsForThePlayersPed)
{
    CEntityPools::Create();
    CMatrixLinkPool::Init();
    for (CPlayerRecord& r : CPlayerRecord::ms_players)
        r.Clear();
    CPlayerRecord::currentPlayer = 0;
    CAudioSystem::globalWeapon = new CGlobalWeaponSoundEmitter;
    CAudioSystem::Update();
    EXPECT_EQ(CAudioSystem::globalWeapon->ambienceStarted, 0);
    auto* ped = new CPedEntity(0);
    CPlayerRecord::Get(0).ped = ped;
    CAudioSystem::Update();
    EXPECT_EQ(CAudioSystem::globalWeapon->ambienceStarted, 1);
    for (CPlayerRecord& r : CPlayerRecord::ms_players)
        r.Clear();
    delete ped;
    CAudioSystem::Shutdown();
    CMatrixLinkPool::Shutdown();
    CEntityPools::Destroy();
}

// A wait for the stream to go idle polls until it is; one that never settles (the platform has taken the context
// away) gives up, logs it and lets the game thread go on.
TEST_F(AudioSystemTest, TheWaitForAnIdleStreamIsBounded)
{
    static int32_t polls;
    polls = 0;
    EXPECT_TRUE(CAudioSystem::WaitUntilIdle(+[] { return ++polls < 3; }));
    EXPECT_EQ(polls, 3);

    std::vector<std::string> log;
    OsLogSetSink(&AudioSystemTest::Log, &log);
    polls = 0;
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(CAudioSystem::WaitUntilIdle(+[] { return ++polls > 0; }));
    OsLogSetSink(nullptr, nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(60)) << "hang guard";
    EXPECT_EQ(polls, 2501) << "2500 steps of 2 ms, then a last look";
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "audio: the stream did not go idle, carrying on");
}

} // namespace
