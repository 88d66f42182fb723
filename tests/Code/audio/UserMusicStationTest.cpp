#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AlLoopback.h"
#include "BankFixtures.h"
#include "Code/Core/GameRandom.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/StreamChannel.h"
#include "Code/audio/Radio.h"
#include "Code/audio/UserMusicLibrary.h"
#include "Code/frontend/FrontEndOptions.h"
#include "OS/OsThread.h"
#include "OS/OsUserMusic.h"
#include "StreamFixtures.h"
#include "testkit/MpegAudioWriter.h"
#include "testkit/TempFolders.h"

namespace {

// A mix peak that only the playlist's tone reaches.
constexpr float kLoud = 0.01f;

// The "VRXQZ" playlist in the user folder's music library, read by the platform player in queue mode.
class UserMusicLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OsMp3DecoderInit();
        m_folders.Install();
        OsUserMusicReset();
        GameRandomSeed(11);
        CFrontEndOptions::userPlayMode = 0;
        CFrontEndOptions::lastUserTrack = 0;
    }
    void TearDown() override
    {
        OsUserMusicReset();
        CUserMusicLibrary::available = false;
        CUserMusicLibrary::trackCount = 0;
        CFrontEndOptions::userPlayMode = 0;
        CFrontEndOptions::lastUserTrack = 0;
        CRadio::request = -1;
        CRadio::currentSequence.station = CRadio::kOffStation;
    }
    void WritePlaylist(int32_t tracks, const std::vector<uint8_t>& mp3 = testkit::SilentLayer3Frames(4))
    {
        for (int32_t i = 0; i < tracks; ++i)
            m_folders.WriteUser("Music/VRXQZ/" + std::to_string(i) + ".mp3", mp3);
    }

    testkit::TempFolders m_folders;
};

TEST_F(UserMusicLibraryTest, WithoutThePlaylistNoUserTrackIsPickedMadeOrTunedTo)
{
    m_folders.WriteUser("Music/Other/0.mp3", testkit::SilentLayer3Frames(4));
    CUserMusicLibrary::Init();
    EXPECT_FALSE(CUserMusicLibrary::available);
    EXPECT_EQ(CUserMusicLibrary::trackCount, 0);
    EXPECT_EQ(CUserMusicLibrary::PickNextTrack(), -1);
    EXPECT_EQ(CUserMusicLibrary::CreateDecoder(0), nullptr);
    CAudioSystem::SetRadioStation(12);
    EXPECT_EQ(CRadio::request, 13);
    CAudioSystem::SetRadioStation(4);
    EXPECT_EQ(CRadio::request, 4);
}

TEST_F(UserMusicLibraryTest, DecodersCarryTheIndexAndNoAudioUntilThePlaylistEmpties)
{
    WritePlaylist(2);
    CUserMusicLibrary::Init();
    ASSERT_TRUE(CUserMusicLibrary::available);
    EXPECT_EQ(CUserMusicLibrary::trackCount, 2);
    CAudioSystem::SetRadioStation(12);
    EXPECT_EQ(CRadio::request, 12);

    std::unique_ptr<CStreamDecoder> d(CUserMusicLibrary::CreateDecoder(7));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isUserTrack);
    EXPECT_EQ(d->source, nullptr);
    EXPECT_TRUE(d->Open());
    uint8_t pcm[16] = {};
    bool ended = false;
    EXPECT_EQ(d->Decode(pcm, 16, &ended), 0);
    EXPECT_EQ(d->GetLengthMs(), 0);
    EXPECT_EQ(d->GetDecodedMs(), 0);
    EXPECT_EQ(d->GetSampleRate(), 22050);
    EXPECT_EQ(d->GetTrackId(), 7);
    EXPECT_EQ(d->GetBeatTable(), nullptr);

    // The playlist is emptied after start-up: the platform's count is asked again and no decoder is made.
    std::filesystem::remove_all(m_folders.UserFolder() + "/Music/VRXQZ");
    OsUserMusicSetPlaylist("VRXQZ");
    EXPECT_TRUE(CUserMusicLibrary::available);
    EXPECT_EQ(CUserMusicLibrary::CreateDecoder(0), nullptr);
}

TEST_F(UserMusicLibraryTest, PicksFollowThePlayMode)
{
    WritePlaylist(3);
    CUserMusicLibrary::Init();
    ASSERT_EQ(CUserMusicLibrary::trackCount, 3);

    // Random order never repeats the last index and reaches every track.
    for (uint8_t mode : {0, 1}) {
        CFrontEndOptions::userPlayMode = mode;
        EXPECT_EQ(CUserMusicLibrary::GetPlayMode(), mode);
        int32_t last = CFrontEndOptions::lastUserTrack;
        bool seen[3] = {};
        for (int i = 0; i < 200; ++i) {
            const int32_t pick = CUserMusicLibrary::PickNextTrack();
            ASSERT_GE(pick, 0);
            ASSERT_LT(pick, 3);
            EXPECT_NE(pick, last) << "mode " << int(mode) << " draw " << i;
            EXPECT_EQ(CFrontEndOptions::lastUserTrack, pick);
            seen[pick] = true;
            last = pick;
        }
        EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
    }

    // Playlist order runs on from the last index and wraps.
    CFrontEndOptions::userPlayMode = 2;
    CUserMusicLibrary::SetLastTrack(2);
    std::vector<int32_t> picks;
    for (int i = 0; i < 5; ++i)
        picks.push_back(CUserMusicLibrary::PickNextTrack());
    EXPECT_EQ(picks, (std::vector<int32_t>{0, 1, 2, 0, 1}));

    // -1 keeps the last index; other modes pick nothing and keep it too.
    CUserMusicLibrary::SetLastTrack(-1);
    EXPECT_EQ(CFrontEndOptions::lastUserTrack, 1);
    for (uint8_t mode : {3, 255}) {
        CFrontEndOptions::userPlayMode = mode;
        EXPECT_EQ(CUserMusicLibrary::PickNextTrack(), -1);
        EXPECT_EQ(CFrontEndOptions::lastUserTrack, 1);
    }
}

TEST_F(UserMusicLibraryTest, AOneTrackPlaylistPicksItsTrackEveryTime)
{
    WritePlaylist(1);
    CUserMusicLibrary::Init();
    ASSERT_EQ(CUserMusicLibrary::trackCount, 1);
    for (uint8_t mode : {0, 1, 2}) {
        CFrontEndOptions::userPlayMode = mode;
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(CUserMusicLibrary::PickNextTrack(), 0) << "mode " << int(mode);
    }
}

// A user track through the stream channel on the loopback device: the platform player's samples sound on the
// channel's own user source, at the channel's volume, and stop with its pause and stop.
class UserTrackStreamTest : public UserMusicLibraryTest {
protected:
    void SetUp() override
    {
        UserMusicLibraryTest::SetUp();
        StreamFixture f;
        f.packs = {"MUSIC"};
        f.tracks = {{0, 1}};
        f.Write(m_folders);
        BankFixture().Write(m_folders);
        // A loud tone of 2 s at the platform player's rate.
        WritePlaylist(1, testkit::ToneLayer1Frames(230, kUserMusicSampleRate, true));
        UseLoopbackAudioDevice();
        ASSERT_TRUE(CAudioDevice::Initialise());
        ASSERT_EQ(CAudioDevice::AllocateChannelGroup(1), 0);
    }
    void TearDown() override
    {
        ReleaseLoopbackAudioDevice();
        UserMusicLibraryTest::TearDown();
    }
    static CStreamChannel* Channel() { return CAudioDevice::streamChannel; }
    static int32_t ChannelState()
    {
        OsMutexLockGuard lock(CAudioDevice::streamThread.streamLock);
        return Channel()->state;
    }
    // One game frame at `db` on the stream channel; answers the loudest sample of the mix it rendered.
    float Frame(float db = 0.0f)
    {
        CAudioDevice::SetChannelVolume(0, 0, db);
        const std::vector<float> out = AlLoopback::Render(static_cast<ALCdevice*>(CAudioDevice::alDevice), 2205);
        CAudioDevice::Service();
        float peak = 0.0f;
        for (float s : out)
            peak = std::max(peak, std::fabs(s));
        return peak;
    }
    // Frames until `done`, at most 200 (hang guard); waits a little for the stream thread between frames.
    bool FramesUntil(const std::function<bool()>& done, float db = 0.0f)
    {
        for (int i = 0; i < 200; ++i) {
            if (done())
                return true;
            OsSleepMicroseconds(5000);
            m_peak = Frame(db);
        }
        return false;
    }
    static bool WaitFor(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            OsSleepMicroseconds(1000);
        }
        return true;
    }

    float m_peak = 0.0f;
};

TEST_F(UserTrackStreamTest, TheChannelStartsPollsPausesAndStopsThePlatformPlayer)
{
    ASSERT_TRUE(CUserMusicLibrary::available);
    // The radio plays the user station.
    CRadio::currentSequence.station = CRadio::kUserStation;
    CAudioDevice::RequestTrack(0, -1, 0, 0, 0, 1, 0);
    ASSERT_TRUE(WaitFor([] { return !CAudioDevice::streamThread.requestPending; }));
    ASSERT_TRUE(FramesUntil([] { return CAudioDevice::GetLoadedTrackId() == 0; }));
    EXPECT_FALSE(OsUserMusicIsPlaying());

    CAudioDevice::PlayTrack();
    EXPECT_TRUE(OsUserMusicIsPlaying());
    ASSERT_TRUE(FramesUntil([] { return ChannelState() == -3; }));
    EXPECT_EQ(CAudioDevice::GetPlayingTrackId(), 0);
    ASSERT_TRUE(FramesUntil([this] { return m_peak > kLoud; })) << "the platform player's samples sound";

    // The channel's volume carries over to the user source.
    ASSERT_TRUE(FramesUntil([this] { return m_peak < 1e-4f; }, -100.0f));
    ASSERT_TRUE(FramesUntil([this] { return m_peak > kLoud; }));

    // A pause of the stream's channel pauses the platform player; the channel then reads paused and falls silent.
    CAudioDevice::SetChannelPitchScale(0, 0, 0.0f);
    ASSERT_TRUE(FramesUntil([this] { return !OsUserMusicIsPlaying() && ChannelState() == -7 && m_peak < 1e-4f; }));
    CAudioDevice::SetChannelPitchScale(0, 0, 1.0f);
    ASSERT_TRUE(FramesUntil([this] { return OsUserMusicIsPlaying() && ChannelState() == -3 && m_peak > kLoud; }));

    // A stop pauses the player, drops the decoder and silences the source.
    CAudioDevice::StopTrack();
    ASSERT_TRUE(FramesUntil([this] { return ChannelState() == -6 && m_peak < 1e-4f; }));
    EXPECT_FALSE(OsUserMusicIsPlaying());
    EXPECT_EQ(CAudioDevice::GetLoadedTrackId(), -1);
}

} // namespace
