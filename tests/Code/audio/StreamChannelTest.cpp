#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "AlLoopback.h"
#include "BankFixtures.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/Mp3StreamDecoder.h"
#include "Code/audio/StreamChannel.h"
#include "OS/OsThread.h"
#include "OS/OsUserMusic.h"
#include "StreamFixtures.h"
#include "testkit/MpegAudioWriter.h"

namespace {

using testkit::BeatEntry;
using testkit::ToneLayer1Frames;

// Tracks 0..2 and 4: tones at 22050 Hz (0: 1500 frames, 26 s, longer than 7 buffers; 1: 400 frames, 7 s; 2: 300
// frames, 5.2 s; 4: 10 frames, a short track); track 3: a tone at 44100 Hz; track 5 has no entry in its pack; 300 is
// blocked.
class StreamChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OsMp3DecoderInit();
        m_folders.Install();
        StreamFixture f;
        f.packs = {"MUSIC", "TALK"};
        f.tracks = {{0, 1}, {0, 2}, {0, 3}, {1, 1}, {0, 4}, {1, 9}};
        f.tracks.resize(301, {1, 9});
        std::vector<BeatEntry> beats;
        for (int32_t i = 0; i < 40; ++i)
            beats.push_back({250 * i, i % 2 ? 99 : 1 + i / 2});
        beats.push_back({10000, 33});
        f.beats = {beats};
        f.Write(m_folders);
        WriteIndexedStreamPack(m_folders, "MUSIC",
                               {{"Track_001.mp3", AsText(ToneLayer1Frames(1500, 22050))},
                                {"Track_002.mp3", AsText(ToneLayer1Frames(400, 22050))},
                                {"Track_003.mp3", AsText(ToneLayer1Frames(300, 22050))},
                                {"Track_004.mp3", AsText(ToneLayer1Frames(10, 22050))}});
        WriteIndexedStreamPack(m_folders, "TALK", {{"Track_001.mp3", AsText(ToneLayer1Frames(500, 44100))}});

        BankFixture().Write(m_folders);
        UseLoopbackAudioDevice();
        ASSERT_TRUE(CAudioDevice::Initialise());
        ASSERT_EQ(CAudioDevice::AllocateChannelGroup(1), 0);
        CAudioDevice::SetChannelVolume(0, 0, 0.0f);
    }
    void TearDown() override
    {
        ReleaseLoopbackAudioDevice();
    }

    static CStreamChannel* Channel() { return CAudioDevice::streamChannel; }
    static int32_t ChannelState()
    {
        OsMutexLockGuard lock(CAudioDevice::streamThread.streamLock);
        return Channel()->state;
    }
    // One game frame: renders `samples` of the mix and runs the device's service.
    void Frame(int32_t samples = 2205)
    {
        CAudioDevice::SetChannelVolume(0, 0, 0.0f);
        const std::vector<float> out = AlLoopback::Render(static_cast<ALCdevice*>(CAudioDevice::alDevice), samples);
        m_rendered.insert(m_rendered.end(), out.begin(), out.end());
        CAudioDevice::Service();
        m_states.insert(ChannelState());
    }
    // Waits, without rendering, until the stream thread has made its decoders; generous hang guard.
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
    // Renders frames until `done`; false after 2000 frames (far beyond every track here).
    bool PlayUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 2000; ++i) {
            if (done())
                return true;
            Frame();
        }
        return false;
    }
    void Request(int32_t track, int32_t next, uint8_t loop = 0, int32_t startMs = 0)
    {
        CAudioDevice::RequestTrack(track, next, startMs, loop, 0, 0, 0);
        ASSERT_TRUE(WaitFor([] { return !CAudioDevice::streamThread.requestPending; }));
        // The tick that took the request has finished once its lock is free.
        OsMutexLockGuard lock(CAudioDevice::streamThread.streamLock);
    }
    // Playing on: -3, or -4 once the whole track is decoded and queued.
    static bool Sounding()
    {
        const int32_t s = ChannelState();
        return s == -3 || s == -4;
    }
    void RequestAndPlay(int32_t track, int32_t next, uint8_t loop = 0)
    {
        Request(track, next, loop);
        ASSERT_EQ(ChannelState(), -2);
        CAudioDevice::PlayTrack();
        ASSERT_TRUE(PlayUntil(Sounding));
    }
    // The longest run of silent samples in the rendered mix from the first sound on, up to `end`.
    size_t LongestSilence(size_t end) const
    {
        end = std::min(end, m_rendered.size());
        size_t i = 0;
        while (i < end && std::fabs(m_rendered[i]) < 1e-3f)
            ++i;
        size_t longest = 0, run = 0;
        for (; i < end; ++i) {
            run = std::fabs(m_rendered[i]) < 1e-3f ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest;
    }

    testkit::TempFolders m_folders;
    std::vector<float> m_rendered;
    std::set<int32_t> m_states;
};

TEST_F(StreamChannelTest, ATrackIsPreparedStartedPlayedAndDrainedToTheEnd)
{
    Request(0, -1);
    EXPECT_EQ(ChannelState(), -2);
    EXPECT_EQ(CAudioDevice::GetStreamState(), -2);
    EXPECT_EQ(CAudioDevice::GetLoadedTrackId(), 0);
    EXPECT_EQ(CAudioDevice::GetPlayingTrackId(), -1);
    EXPECT_NEAR(CAudioDevice::GetTrackLength(), 1500 * 384 * 1000 / 22050 - 500, 30);

    CAudioDevice::PlayTrack();
    EXPECT_GE(CAudioDevice::GetStreamState(), 0) << "a started stream answers a position";
    int32_t lastPosition = 0;
    ASSERT_TRUE(PlayUntil([&] {
        const int32_t s = CAudioDevice::GetStreamState();
        if (s >= 0) {
            EXPECT_GE(s, lastPosition);
            lastPosition = s;
        }
        return s == -6;
    }));
    EXPECT_TRUE(m_states.count(-3));
    EXPECT_TRUE(m_states.count(-4));
    EXPECT_FALSE(m_states.count(-8));
    // The ending begins when the last buffer is decoded, 7 buffers ahead of the end.
    EXPECT_GT(lastPosition, 3000);
    // The whole track played: no silence inside it, and it ended within a frame or two of its length.
    const size_t samples = 1500 * 384;
    EXPECT_LT(LongestSilence(samples - 1000), 30u);
    EXPECT_NEAR(static_cast<double>(m_rendered.size()), samples, 3 * 2205.0);
    // The thread's next tick publishes that nothing plays.
    EXPECT_TRUE(WaitFor([] { return CAudioDevice::GetPlayingTrackId() == -1; }));
}

TEST_F(StreamChannelTest, ALoopingTrackPlaysOnAndNeverDrains)
{
    RequestAndPlay(2, -1, 1);
    for (int i = 0; i < 150; ++i)   // 15 s: more than 3 times the track
        Frame();
    EXPECT_FALSE(m_states.count(-4));
    EXPECT_FALSE(m_states.count(-6));
    EXPECT_GE(CAudioDevice::GetStreamState(), 0);
    EXPECT_EQ(CAudioDevice::GetPlayingTrackId(), 2);
}

TEST_F(StreamChannelTest, StopGoesThroughStoppingToStopped)
{
    RequestAndPlay(0, -1);
    for (int i = 0; i < 5; ++i)
        Frame();
    CAudioDevice::StopTrack();
    m_states.clear();
    ASSERT_TRUE(PlayUntil([] { return ChannelState() == -6; }));
    EXPECT_TRUE(m_states.count(-5) || ChannelState() == -6);
    EXPECT_EQ(CAudioDevice::GetStreamState(), -6);
    m_rendered.clear();
    Frame();
    EXPECT_EQ(LongestSilence(m_rendered.size()), 0u);
    EXPECT_LT(std::fabs(m_rendered.back()), 1e-3f);
}

TEST_F(StreamChannelTest, PitchScaleZeroPausesAndANonZeroScaleResumes)
{
    RequestAndPlay(0, -1);
    for (int i = 0; i < 5; ++i)
        Frame();
    CAudioDevice::SetChannelPitchScale(0, 0, 0.0f);
    Frame();
    ASSERT_EQ(CAudioDevice::GetStreamState(), -7);
    const size_t before = m_rendered.size();
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(CAudioDevice::GetStreamState(), -7);
    for (size_t i = before + 2205; i < m_rendered.size(); ++i)
        ASSERT_LT(std::fabs(m_rendered[i]), 1e-3f) << "paused";
    EXPECT_TRUE(Channel()->IsPlaying());

    CAudioDevice::SetChannelPitchScale(0, 0, 1.0f);
    Frame();
    EXPECT_GE(CAudioDevice::GetStreamState(), 0);
    ASSERT_TRUE(PlayUntil([] { return ChannelState() == -3; }));
    const size_t resumed = m_rendered.size();
    Frame();
    Frame();
    float peak = 0;
    for (size_t i = resumed; i < m_rendered.size(); ++i)
        peak = std::max(peak, std::fabs(m_rendered[i]));
    EXPECT_GT(peak, 0.2f);
}

// A track requested while the stream is paused replaces the paused one: what the old track still had queued never
// plays. Track 4 is 3840 samples of tone, padded to one buffer.
TEST_F(StreamChannelTest, ATrackRequestedWhilePausedPlaysWithoutThePausedQueue)
{
    RequestAndPlay(0, -1);
    for (int i = 0; i < 5; ++i)
        Frame();
    CAudioDevice::SetChannelPitchScale(0, 0, 0.0f);
    Frame();
    ASSERT_EQ(CAudioDevice::GetStreamState(), -7);
    Request(4, -1);
    EXPECT_EQ(ChannelState(), -2);
    CAudioDevice::SetChannelPitchScale(0, 0, 1.0f);
    m_rendered.clear();
    CAudioDevice::PlayTrack();
    ASSERT_TRUE(PlayUntil([] { return ChannelState() == -6; }));
    // Its one buffer plays whole and ends the stream: the paused queue neither plays first nor cuts it short.
    EXPECT_NEAR(static_cast<double>(m_rendered.size()), 73728.0, 3 * 2205.0);
    float peak = 0.0f, after = 0.0f;
    for (size_t i = 0; i < m_rendered.size(); ++i) {
        float& part = i < 8000 ? peak : after;
        part = std::max(part, std::fabs(m_rendered[i]));
    }
    EXPECT_GT(peak, 0.2f) << "the new track";
    EXPECT_LT(after, 1e-3f) << "nothing of the old one";
}

// A source that runs out of queued buffers while it plays (decoding fell behind) ends the stream, also after the
// channel itself stopped the source for an earlier track.
TEST_F(StreamChannelTest, AStreamWhoseQueueRunsDryEnds)
{
    RequestAndPlay(2, -1);
    CAudioDevice::StopTrack();
    ASSERT_TRUE(PlayUntil([] { return ChannelState() == -6; }));
    RequestAndPlay(0, -1);
    ASSERT_EQ(ChannelState(), -3);
    {
        // The stream thread refills nothing while the mix plays more than the queue holds.
        OsMutexLockGuard lock(CAudioDevice::streamThread.streamLock);
        AlLoopback::Render(static_cast<ALCdevice*>(CAudioDevice::alDevice),
                           (CStreamChannel::kMaxQueued + 1) * CStreamChannel::kBufferBytes / 2);
    }
    ASSERT_TRUE(WaitFor([] { return ChannelState() != -3; }));
    EXPECT_EQ(ChannelState(), -6);
    EXPECT_EQ(CAudioDevice::GetStreamState(), -6);
}

TEST_F(StreamChannelTest, RequestsKeepTheTrackThatPlaysOrFallBackToTheNextOne)
{
    RequestAndPlay(0, 1);
    for (int i = 0; i < 10; ++i)
        Frame();
    const int32_t position = CAudioDevice::GetStreamState();
    ASSERT_GT(position, 0);
    // The same track again: it plays on, only the queued next decoder is replaced.
    Request(0, 2);
    EXPECT_GE(CAudioDevice::GetStreamState(), position);
    EXPECT_EQ(CAudioDevice::GetPlayingTrackId(), 0);
    {
        OsMutexLockGuard lock(CAudioDevice::streamThread.streamLock);
        ASSERT_NE(Channel()->next, nullptr);
        EXPECT_EQ(Channel()->next->GetTrackId(), 2);
    }

    // A track without an entry is replaced by its next track.
    Request(5, 1);
    EXPECT_EQ(CAudioDevice::GetLoadedTrackId(), 1);
    EXPECT_EQ(CAudioDevice::GetStreamState(), -2);

    // Neither opens: the request fails and the cached ids name it until a request succeeds.
    Request(5, -1);
    EXPECT_EQ(CAudioDevice::GetStreamState(), -8);
    EXPECT_EQ(CAudioDevice::GetLoadedTrackId(), 5);
    EXPECT_EQ(CAudioDevice::GetPlayingTrackId(), 5);
    Request(5, 250);
    EXPECT_EQ(CAudioDevice::GetStreamState(), -8);
    EXPECT_EQ(CAudioDevice::GetLoadedTrackId(), 250);
    Request(2, -1);
    EXPECT_EQ(CAudioDevice::GetStreamState(), -2);
    EXPECT_EQ(CAudioDevice::GetLoadedTrackId(), 2);

    // A blocked track never reaches the thread.
    CAudioDevice::RequestTrack(300, -1, 0, 0, 0, 0, 0);
    EXPECT_FALSE(CAudioDevice::streamThread.requestPending);
    for (int32_t t : {294, 300, 1118, 1813})
        EXPECT_TRUE(IsTrackBlocked(t)) << t;
    for (int32_t t : {293, 301, 1117, 1814})
        EXPECT_FALSE(IsTrackBlocked(t)) << t;
    // A user track: the library is not available, so the request fails.
    CAudioDevice::RequestTrack(0, -1, 0, 0, 0, 1, 0);
    ASSERT_TRUE(WaitFor([] { return !CAudioDevice::streamThread.requestPending; }));
    { OsMutexLockGuard lock(CAudioDevice::streamThread.streamLock); }
    EXPECT_EQ(CAudioDevice::GetStreamState(), -8);
}

TEST_F(StreamChannelTest, TracksAtTheSameRateJoinWithoutAGap)
{
    RequestAndPlay(1, 2);
    ASSERT_TRUE(PlayUntil([] { return CAudioDevice::GetLoadedTrackId() == 2; }));
    ASSERT_TRUE(PlayUntil([] { return ChannelState() == -6; }));
    EXPECT_FALSE(m_states.count(-7)) << "the source never stopped between the tracks";
    // Both tracks, less the quiet tail and lead-in, with no silence where they join.
    const size_t both = 700 * 384;
    EXPECT_LT(LongestSilence(both - 2000), 30u);
    EXPECT_NEAR(static_cast<double>(m_rendered.size()), both, 3 * 2205.0);
}

TEST_F(StreamChannelTest, ARateChangeEndsInSilenceAndRestartsTheSource)
{
    RequestAndPlay(1, 3);
    ASSERT_TRUE(PlayUntil([] { return CAudioDevice::GetLoadedTrackId() == 3; }));
    const size_t switched = m_rendered.size();
    ASSERT_TRUE(PlayUntil(Sounding));
    EXPECT_EQ(Channel()->baseFrequency, 44100u);
    // The first track ran out into the zeroed rest of its last buffer.
    EXPECT_GT(LongestSilence(switched), 2000u);
    const size_t start = m_rendered.size();
    for (int i = 0; i < 10; ++i)
        Frame();
    float peak = 0;
    for (size_t i = start; i < m_rendered.size(); ++i)
        peak = std::max(peak, std::fabs(m_rendered[i]));
    EXPECT_GT(peak, 0.2f);
    EXPECT_EQ(CAudioDevice::GetPlayingTrackId(), 3);
}

TEST_F(StreamChannelTest, ASpliceWhoseNextDecoderWasWithdrawnDrains)
{
    RequestAndPlay(1, 3);
    ASSERT_TRUE(PlayUntil([] {
        OsMutexLockGuard lock(CAudioDevice::streamThread.streamLock);
        return Channel()->switchNow;
    }));
    {
        OsMutexLockGuard lock(CAudioDevice::streamThread.streamLock);
        Channel()->SetNextDecoder(nullptr);
    }
    m_states.clear();
    ASSERT_TRUE(PlayUntil([] { return ChannelState() == -6; }));
    EXPECT_TRUE(m_states.count(-4));
    EXPECT_EQ(CAudioDevice::GetLoadedTrackId(), 1);
}

TEST_F(StreamChannelTest, AShortTrackIsPaddedToAFullBufferAndStopped)
{
    RequestAndPlay(4, -1);
    EXPECT_TRUE(Channel()->shortTrack);
    ASSERT_TRUE(PlayUntil([] { return ChannelState() == -6; }));
    EXPECT_LE(m_rendered.size(), 73728u + 3 * 2205);
}

TEST_F(StreamChannelTest, TheBeatWindowFollowsThePlayPositionAndHoldsWhilePaused)
{
    RequestAndPlay(0, -1);
    ASSERT_TRUE(PlayUntil([] { return CAudioDevice::GetStreamState() >= 1100; }));
    TrackBeatWindow w;
    CAudioDevice::GetTrackBeats(&w);
    const int32_t p = CAudioDevice::GetStreamState();
    // The compacted table holds markers every 500 ms with values 1, 2, 3...
    EXPECT_EQ(w.changed, 1u);
    EXPECT_EQ(w.pairs[10][1], 4);   // the marker at 1500 ms
    EXPECT_EQ(w.pairs[9][1], 3);    // the marker at 1000 ms
    EXPECT_EQ(w.pairs[10][0] - w.pairs[9][0], 500);
    EXPECT_NEAR(w.pairs[10][0], 1500 - p, 150);
    EXPECT_EQ(w.currentIndex, 3);

    CAudioDevice::SetChannelPitchScale(0, 0, 0.0f);
    Frame();
    ASSERT_EQ(CAudioDevice::GetStreamState(), -7);
    TrackBeatWindow paused;
    CAudioDevice::GetTrackBeats(&paused);
    EXPECT_EQ(paused.pairs[10][1], w.pairs[10][1]);
    EXPECT_EQ(paused.currentIndex, w.currentIndex);

    CAudioDevice::StopTrack();
    ASSERT_TRUE(PlayUntil([] { return ChannelState() == -6; }));
    CAudioDevice::GetTrackBeats(&w);
    EXPECT_EQ(w.changed, 0u);
}

TEST(StreamDeviceTest, InitialisationFailsWithoutTheStreamTables)
{
    testkit::TempFolders folders;
    folders.Install();
    BankFixture().Write(folders);
    CAudioDevice::ResetState();
    CAlDeviceHooks::openDevice = &AlLoopback::OpenForDevice;
    EXPECT_FALSE(CAudioDevice::Initialise());
    CAudioDevice::Shutdown();
    CAlDeviceHooks::openDevice = nullptr;
    CAudioDevice::ResetState();
}

} // namespace
