/*
 * Plays generated MPEG tracks from a temporary music library and checks the PCM that comes out,
 * then checks the shell bridges with recording hooks. The music player is process-wide state: the
 * fixture installs the folders, resets the player and seeds the random draw before each test. A
 * music test adds tracks, selects a playlist, calls play and then pulls samples, and it is this
 * pulling that moves playback from track to track.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Code/Core/GameRandom.h"
#include "OS/OsShellBridges.h"
#include "OS/OsUserMusic.h"
#include "testkit/MpegAudioWriter.h"
#include "testkit/TempFolders.h"

namespace {

constexpr int kFrames = 4;   // Layer III frames per track
// Sample frames in one track, counted once for both channels; reading exactly this many uses up a
// track without starting the next.
constexpr int32_t kTrackSamples = kFrames * testkit::kLayer3SamplesPerFrame;

class OsUserMusicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders.Install();
        OsUserMusicReset();
        // A fixed seed makes the track draws the same on every run.
        GameRandomSeed(7);
    }
    void TearDown() override { OsUserMusicReset(); }

    void AddTrack(const std::string& playlist, const std::string& name, int frames = kFrames)
    {
        m_folders.WriteUser(std::string("Music/") + playlist + "/" + name, testkit::SilentLayer3Frames(frames));
    }
    // Pulls up to `frames` frames; returns how many came.
    static int32_t Pull(int32_t frames)
    {
        // Each read writes to the start of the buffer again, as only the count matters; no read
        // asks for more than the frames still due, so it fits.
        std::vector<int16_t> pcm(static_cast<size_t>(frames) * kUserMusicChannels);
        int32_t total = 0;
        // Reads at most 1000 frames at a time. A read of 0 ends the loop, and the guard ends it
        // even if the reads bring too little.
        for (int guard = 0; total < frames && guard < 1000; ++guard) {
            const int32_t got = OsUserMusicReadPcm(pcm.data(), std::min<int32_t>(frames - total, 1000));
            if (got == 0)
                break;
            total += got;
        }
        return total;
    }

    testkit::TempFolders m_folders;
};

TEST_F(OsUserMusicTest, PlaylistIsChosenByNameIgnoringCase)
{
    AddTrack("Road", "a.mp3");
    AddTrack("vrxqz", "1.mp3");
    AddTrack("vrxqz", "2.MP3");
    AddTrack("vrxqz", "3.mp3");
    m_folders.WriteUser("Music/vrxqz/cover.jpg", "not a track");

    OsUserMusicSetPlaylist("VRXQZ");
    // The 2.MP3 file counts despite its capitals, the picture does not.
    EXPECT_EQ(OsUserMusicTrackCount(), 3);
    // The name comes back as it was asked for, not as the folder spells it.
    EXPECT_STREQ(OsUserMusicPlaylistName(), "VRXQZ");

    // A second playlist of that name, first in library order, is taken once the library reports the change.
    AddTrack("VRXQZ", "only.mp3");
    OsUserMusicCheckLibrary();
    EXPECT_EQ(OsUserMusicTrackCount(), 1);

    OsUserMusicSetPlaylist("Nowhere");
    EXPECT_EQ(OsUserMusicTrackCount(), 0);

    const std::string longName(100, 'x');
    OsUserMusicSetPlaylist(longName.c_str());
    // A long name is cut to kUserMusicNameSize - 1 characters, which leaves room for the closing
    // zero.
    EXPECT_EQ(std::string(OsUserMusicPlaylistName()), longName.substr(0, kUserMusicNameSize - 1));
}

TEST_F(OsUserMusicTest, QueuePlayerDecodesTracksAndDrawsTheNext)
{
    AddTrack("VRXQZ", "1.mp3");
    AddTrack("VRXQZ", "2.mp3");
    AddTrack("VRXQZ", "3.mp3");
    OsUserMusicSetPlaylist("VRXQZ");
    // Room for 16 frames of two channels.
    int16_t pcm[2 * 16];
    EXPECT_EQ(OsUserMusicReadPcm(pcm, 16), 0);   // nothing plays yet
    EXPECT_FALSE(OsUserMusicIsPlaying());

    OsUserMusicPlay();
    ASSERT_TRUE(OsUserMusicIsPlaying());
    const int32_t first = OsUserMusicCurrentTrack();
    ASSERT_GE(first, 0);
    EXPECT_EQ(Pull(kTrackSamples), kTrackSamples);   // the whole of the first track
    std::vector<int32_t> seen{first};
    for (int i = 0; i < 6; ++i) {
        // Each pull uses up one more whole track, so the current track afterwards is the one drawn
        // for that pull.
        EXPECT_EQ(Pull(kTrackSamples), kTrackSamples);
        seen.push_back(OsUserMusicCurrentTrack());
    }
    // Only neighbours must differ; a track may come back later, as seven entries from three tracks
    // have to.
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_NE(seen[i], seen[i - 1]);   // redrawn away from the last track

    OsUserMusicPause();
    EXPECT_FALSE(OsUserMusicIsPlaying());
    EXPECT_EQ(OsUserMusicReadPcm(pcm, 16), 0);
    OsUserMusicStop();
    OsUserMusicPlay();   // a new queue player
    EXPECT_TRUE(OsUserMusicIsPlaying());
}

TEST_F(OsUserMusicTest, SingleTrackPlaylistRepeatsItsTrack)
{
    AddTrack("VRXQZ", "only.mp3");
    OsUserMusicSetPlaylist("VRXQZ");
    OsUserMusicPlay();
    // Runs over the end of the track three times and 100 frames into the fourth pass. With one
    // track there is no other to draw, so it must start again.
    EXPECT_EQ(Pull(3 * kTrackSamples + 100), 3 * kTrackSamples + 100);
    EXPECT_EQ(OsUserMusicCurrentTrack(), 0);
}

TEST_F(OsUserMusicTest, VolumeScalesTheQueuePlayersSamples)
{
    m_folders.WriteUser("Music/VRXQZ/tone.mp3", testkit::ToneLayer1Frames(8));
    OsUserMusicSetPlaylist("VRXQZ");
    OsUserMusicPlay();
    std::vector<int16_t> full(2 * 1024), half(2 * 1024);
    ASSERT_EQ(OsUserMusicReadPcm(full.data(), 1024), 1024);
    // Stopping and playing again starts the tone from its beginning, so sample i of both buffers
    // is the same moment of the tone.
    OsUserMusicStop();
    OsUserMusicPlay();
    OsUserMusicSetVolume(false, 0.5f);
    ASSERT_EQ(OsUserMusicReadPcm(half.data(), 1024), 1024);
    int peak = 0;
    for (size_t i = 0; i < full.size(); ++i) {
        peak = std::max(peak, std::abs(full[i]));
        // The tolerance of 1 allows either way of rounding: a sample of 1001 halves to 500.5, and
        // 500 or 501 will do.
        EXPECT_NEAR(half[i], full[i] * 0.5f, 1.0f) << i;
    }
    EXPECT_GT(peak, 1000);   // the tone really was decoded
}

TEST_F(OsUserMusicTest, SystemPlayerResumesThePausedItem)
{
    AddTrack("VRXQZ", "1.mp3");
    AddTrack("VRXQZ", "2.mp3");
    AddTrack("VRXQZ", "3.mp3");
    AddTrack("Other", "x.mp3");
    OsUserMusicSetMode(0);
    EXPECT_EQ(OsUserMusicTrackCount(), 0);   // no system player without a playlist
    OsUserMusicSetPlaylist("VRXQZ");
    // In this mode the count is 1 for a playlist of three files, so it cannot be used as the
    // number of tracks.
    EXPECT_EQ(OsUserMusicTrackCount(), 1);

    OsUserMusicPlay();
    ASSERT_TRUE(OsUserMusicIsPlaying());
    // Stops partway into the item, so that resuming can be told from starting over.
    EXPECT_EQ(Pull(1000), 1000);
    const int32_t track = OsUserMusicCurrentTrack();
    OsUserMusicPause();
    EXPECT_FALSE(OsUserMusicIsPlaying());

    // A library change that leaves the playlist's size alone does not reset the queue.
    AddTrack("Other", "y.mp3");
    OsUserMusicCheckLibrary();

    OsUserMusicPlay();
    EXPECT_EQ(OsUserMusicCurrentTrack(), track);
    EXPECT_EQ(Pull(kTrackSamples - 1000), kTrackSamples - 1000);   // the rest of the same item
    // Using up the item does not yet move on; only the next frame asked for does.
    EXPECT_EQ(OsUserMusicCurrentTrack(), track);
    EXPECT_EQ(Pull(1), 1);
    EXPECT_NE(OsUserMusicCurrentTrack(), track);   // then the next in the shuffled queue
}

TEST_F(OsUserMusicTest, BrokenTracksDoNotPlay)
{
    // Three kinds of damage: filler bytes, a file without content and one of four bytes only.
    m_folders.WriteUser("Music/VRXQZ/bad.mp3", std::string(5000, '\x5a'));
    m_folders.WriteUser("Music/VRXQZ/empty.mp3", "");
    m_folders.WriteUser("Music/VRXQZ/cut.mp3", std::string("\xff\xfb\x90\xc4", 4));
    // Both kinds of player meet the same files; the reset keeps the first from leaving anything to
    // the second.
    for (uint8_t mode : {uint8_t(1), uint8_t(0)}) {
        OsUserMusicReset();
        OsUserMusicSetMode(mode);
        OsUserMusicSetPlaylist("VRXQZ");
        OsUserMusicPlay();
        int16_t pcm[2 * 256];
        // Twenty reads must all return, none reporting more frames than the buffer holds.
        for (int i = 0; i < 20; ++i)
            EXPECT_LE(OsUserMusicReadPcm(pcm, 256), 256);
    }
}

// Writes each call it receives into one log, so a single comparison checks the calls, their
// arguments and their order.
struct FakeHooks : StatEventProtocol, CustomCommandProtocol {
    std::vector<std::string> log;
    void SendStatEventValue(const char* e, const char* n, const char* v) override
    {
        // The name may be null, as the test passes it, and a std::string must not be built from a
        // null pointer.
        log.push_back(std::string(e) + "|" + (n ? n : "(null)") + "|" + v);
    }
    void SendStatEventFlush() override { log.push_back("flush"); }
    int32_t SendCommandValue(const char* c, const char* v) override
    {
        log.push_back(std::string("cmd ") + c + " " + v);
        // Not 0, so the hook's answer can be told from the 0 given when no hook is set.
        return 7;
    }
};

TEST(OsShellBridgesTest, BridgesReachTheHooksOnlyWhenSet)
{
    // Without hooks the events are dropped and the command answers 0.
    OsSendStatEvent("usage", nullptr, "{}");
    OsFlushStatEvents();
    EXPECT_EQ(OsSendCustomCommand("Analytic", "x"), 0);

    FakeHooks hooks;
    OsSetStatEventHook(&hooks);
    OsSetCustomCommandHook(&hooks);
    OsSendStatEvent("usage", nullptr, "{\"a\":1}");
    OsFlushStatEvents();
    EXPECT_EQ(OsSendCustomCommand("Analytic", "menu"), 7);
    // Both answer 0 even with the hooks set, and the log compared below has no entry for them.
    EXPECT_EQ(OsGetCustomState("GetDownloadState", ""), 0);
    EXPECT_EQ(OsShellQuery(10), 0);
    // The hooks object is local, so the bridges must let go of it before the test ends.
    OsSetStatEventHook(nullptr);
    OsSetCustomCommandHook(nullptr);
    EXPECT_EQ(hooks.log, (std::vector<std::string>{"usage|(null)|{\"a\":1}", "flush", "cmd Analytic menu"}));

    BaseCustomCommand base;   // answers no command
    OsSetCustomCommandHook(&base);
    EXPECT_EQ(OsSendCustomCommand("Analytic", "menu"), 0);
    OsSetCustomCommandHook(nullptr);
}

TEST(OsShellBridgesTest, StorePageNeedsARegisteredId)
{
    // Without a registered id no page is requested, and the last request stays empty.
    OsOpenStoreRatingPage("edition");
    EXPECT_STREQ(OsLastStorePageRequest(), "");
    OsSetStoreAppId("12345");
    OsOpenStoreRatingPage("edition");
    EXPECT_NE(std::string(OsLastStorePageRequest()).find("12345"), std::string::npos);
}

} // namespace
