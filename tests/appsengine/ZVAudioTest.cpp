// The library's sound players on an OpenAL Soft loopback device: what they play is read back from the mix.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "OS/OsAudioPlayer.h"
#include "OS/ui/UiRunLoop.h"
#include "appsengine/appsengine/audio/ZVAudio.h"
#include "testkit/SoundSequenceWriter.h"
#include "testkit/TempFolders.h"
#include "testkit/Headless.h"

namespace {

// The sounds and the device share this rate, so one rendered frame plays one sample and lengths
// can be counted in samples.
constexpr int32_t kRate = 22050;
constexpr size_t kShort = 2205; // a tenth of a second
double g_now = 0.0;
double FakeNow() { return g_now; }

// Most tests run the same path: SetUp writes the sounds and ui.xml, the test opens a device and
// loads the table, a request starts a player, Render moves the playback on and returns the mix,
// and Turn lets the run loop notice what has ended. Both time lines stand still by themselves:
// without Render no sound gets older, and without Turn no player is freed after a natural end.
class ZVAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders.Install();
        UiRunLoopReset();
        UiSetClock(FakeNow);
        ZVAudio::resetForTests();
        // Constant sounds whose level tells them apart in the mix.
        WriteSound("low", std::vector<int16_t>(kShort, 4096));
        WriteSound("mid", std::vector<int16_t>(kShort, 8192));
        WriteSound("high", std::vector<int16_t>(kShort, 16384));
        WriteSound("long", std::vector<int16_t>(kShort * 20, 8192));
        // A record is name, volume in percent, loop count, category and files. Loading is left to
        // the tests, since one of them needs an empty table.
        m_folders.WriteData("ui.xml", testkit::WriteSoundSequences({
                                          {"ONE", 100, 0, "UI", {"high"}},
                                          {"HALF", 50, 0, "", {"high"}},
                                          {"TWICE", 100, 2, "", {"high"}},
                                          {"FOREVER", 100, -1, "Intro", {"high"}},
                                          {"THREE", 100, 0, "", {"high", "low", "mid"}},
                                          {"LONG", 100, 0, "", {"long"}},
                                          {"FRONT_END", 100, 0, "", {"mid", "high"}},
                                      }));
    }
    void TearDown() override
    {
        // The players are reset while the context they play in still exists; CloseDevice destroys
        // it afterwards.
        ZVAudio::resetForTests();
        UiRunLoopReset();
        UiSetClock(nullptr);
        CloseDevice();
    }
    void WriteSound(const std::string& name, const std::vector<int16_t>& samples)
    {
        const std::vector<uint8_t> caf = testkit::WriteCaf(samples, kRate);
        m_folders.WriteData(name + ".caf", caf);
    }
    // A loopback device, mono or stereo float output without the limiter, made the process's context.
    void OpenDevice(bool stereo = false)
    {
        testkit::UseNullSoundDevice();
        auto open =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        ASSERT_NE(open, nullptr);
        m_device = open(nullptr);
        ASSERT_NE(m_device, nullptr);
        m_channels = stereo ? 2 : 1;
        // Name and value pairs closed by a zero. The limiter is off because it would pull down
        // loud mixes, and the tests compare levels closely.
        const ALCint attributes[] = {ALC_FREQUENCY, kRate, ALC_FORMAT_CHANNELS_SOFT,
                                     stereo ? ALC_STEREO_SOFT : ALC_MONO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                     ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
        m_context = alcCreateContext(m_device, attributes);
        ASSERT_NE(m_context, nullptr);
        alcMakeContextCurrent(m_context);
    }
    void CloseDevice()
    {
        // The context stops being current before it is destroyed, and it goes before its device,
        // which cannot be closed while a context remains. The null checks serve tests that opened
        // no device.
        alcMakeContextCurrent(nullptr);
        if (m_context)
            alcDestroyContext(m_context);
        if (m_device)
            alcCloseDevice(m_device);
        m_context = nullptr;
        m_device = nullptr;
    }
    // Mixes the frames (interleaved channels).
    std::vector<float> Render(size_t frames)
    {
        static auto render =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        // The buffer holds a value per channel, but the call counts frames: 64 stereo frames fill
        // 128 floats.
        std::vector<float> out(frames * size_t(m_channels));
        render(m_device, out.data(), ALCsizei(frames));
        return out;
    }
    static size_t Sounding(const std::vector<float>& mix)
    {
        size_t n = 0;
        // Counts values, not frames, so a stereo frame can add two. The quietest sound used,
        // 0.0625 in the mix, lies well above the 0.001 threshold.
        for (float s : mix)
            n += std::fabs(s) > 0.001f;
        return n;
    }
    // One pass of the UI run loop a frame later.
    static void Turn()
    {
        g_now += 1.0 / 30.0;
        UiRunLoopRunDue();
    }

    testkit::TempFolders m_folders;
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    int32_t m_channels = 1;
};

TEST_F(ZVAudioTest, SequenceFilesFillTheTableAndStopAtTheFirstBrokenRecord)
{
    struct Case {
        const char* what;
        std::string xml;
        bool loads;
        const char* name;     // a record expected in the table afterwards
        int32_t volume;       // its volume
        size_t files;         // its number of files
    };
    const std::string head = "<Sequences>";
    // The cases share one table, which is not cleared in between, so each uses record names of its
    // own. A record without a Volume reads as 0, as B shows.
    const std::vector<Case> cases = {
        {"a later record replaces an earlier one",
         testkit::WriteSoundSequences({{"A", 10, 0, "", {"low"}}, {"A", 20, 0, "", {"low", "mid"}}}), true, "A", 20,
         2},
        {"a File before Files is looked up but not kept",
         head + "<SoundData><Name>B</Name><File>low</File><Files><File>mid</File></Files></SoundData></Sequences>",
         true, "B", 0, 1},
        {"a missing sound file fails the load, records before stay",
         head + "<SoundData><Name>C</Name><Volume>7</Volume></SoundData>"
                "<SoundData><Name>D</Name><Files><File>nothere</File></Files></SoundData></Sequences>",
         false, "C", 7, 0},
        {"malformed XML fails, records before stay",
         head + "<SoundData><Name>E</Name><Volume>3</Volume></SoundData><SoundData><Name>F</Name></Sequen", false,
         "E", 3, 0},
        {"integers read their leading digits", head + "<SoundData><Name>G</Name><Volume> 42x</Volume></SoundData>"
                                                      "</Sequences>",
         true, "G", 42, 0},
    };
    for (const Case& c : cases) {
        m_folders.WriteData("case.xml", c.xml);
        EXPECT_EQ(ZVAudio::loadAudioSequence("case"), c.loads) << c.what;
        const std::shared_ptr<SoundData> record = ZVAudio::findSequence(c.name);
        ASSERT_NE(record, nullptr) << c.what;
        EXPECT_EQ(record->mVolume, c.volume) << c.what;
        // A record without files may have no map at all, which counts as zero files.
        EXPECT_EQ(record->mPaths ? record->mPaths->size() : 0u, c.files) << c.what;
    }
    // The record at which a load stops is not entered, though its name had already been read.
    EXPECT_EQ(ZVAudio::findSequence("D"), nullptr);
    EXPECT_EQ(ZVAudio::findSequence("F"), nullptr);
    EXPECT_FALSE(ZVAudio::loadAudioSequence("nofile"));
    ASSERT_TRUE(ZVAudio::loadAudioSequence("ui"));
    const std::shared_ptr<SoundData> forever = ZVAudio::findSequence("FOREVER");
    ASSERT_NE(forever, nullptr);
    EXPECT_EQ(forever->mLoopCount, -1);
    EXPECT_EQ(forever->mCategory, "Intro");
    EXPECT_EQ(forever->mPaths->at("high"), m_folders.DataFolder() + "/high.caf");
}

TEST_F(ZVAudioTest, VolumesLoopsAndPanReachTheMix)
{
    OpenDevice();
    ASSERT_TRUE(ZVAudio::loadAudioSequence("ui"));
    const float high = 16384.0f / 32768.0f;
    struct Case {
        const char* sequence;
        float relativeVolume;
        float level;
    };
    // A player's volume is half the record's percentage times the relative volume. HALF gives 0.5
    // * 50/100 * 0.5 = 0.125, and with the sound's own level of 0.5 the mix shows 0.0625.
    for (const Case& c : {Case{"ONE", 1.0f, high * 0.5f}, Case{"HALF", 0.5f, high * 0.125f}}) {
        ZVAudio* player = ZVAudio::playAudioSequence(c.sequence, 0.0f, c.relativeVolume);
        ASSERT_NE(player, nullptr);
        EXPECT_FLOAT_EQ(player->player()->volume(), c.level / high) << c.sequence;
        const std::vector<float> mix = Render(kShort * 2);
        EXPECT_NEAR(mix[kShort / 2], c.level, 1e-4f) << c.sequence;
        player->stop();
    }
    // Loop counts: 0 plays once, 2 three times, -1 until stopped.
    for (const auto& [sequence, plays] : {std::pair{"ONE", 1u}, std::pair{"TWICE", 3u}}) {
        ZVAudio* player = ZVAudio::playAudioSequence(sequence);
        EXPECT_NEAR(double(Sounding(Render(kShort * 5))), double(kShort * plays), 4.0) << sequence;
        // The playback ends inside the mix, but the player's claim is dropped only in the next
        // Turn.
        EXPECT_FALSE(player->isPlaying());
        Turn();
        EXPECT_FALSE(player->isInUse());
    }
    ZVAudio* forever = ZVAudio::playAudioSequence("FOREVER");
    EXPECT_EQ(Sounding(Render(kShort * 10)), kShort * 10);
    Turn();
    EXPECT_TRUE(forever->isPlaying());
    EXPECT_TRUE(forever->isInUse());
    // Stopping drops the claim at once and lets go of the underlying player, whereas a natural end
    // frees the claim on the run loop and keeps that player until the next request.
    ZVAudio::stopAllAudio();
    EXPECT_FALSE(forever->isInUse());
    EXPECT_EQ(forever->player(), nullptr);
    EXPECT_EQ(Sounding(Render(kShort)), 0u);
}

TEST_F(ZVAudioTest, PanPutsTheSoundOnItsSide)
{
    OpenDevice(true);
    ASSERT_TRUE(ZVAudio::loadAudioSequence("ui"));
    for (float pan : {-1.0f, 1.0f}) {
        ZVAudio* player = ZVAudio::playAudioSequence("LONG", pan, 1.0f);
        const std::vector<float> mix = Render(kShort);
        float left = 0.0f, right = 0.0f;
        for (size_t i = 0; i < mix.size(); i += 2) {
            left += std::fabs(mix[i]);
            right += std::fabs(mix[i + 1]);
        }
        // The factor of four leaves room for a little sound on the far side.
        if (pan < 0.0f)
            EXPECT_GT(left, 4.0f * right);
        else
            EXPECT_GT(right, 4.0f * left);
        player->stop();
    }
}

TEST_F(ZVAudioTest, FilesAreChosenByNumberOrByASharedRandomStep)
{
    OpenDevice();
    ASSERT_TRUE(ZVAudio::loadAudioSequence("ui"));
    // The files in name order: high, low, mid.
    auto levelOf = [&](ZVAudio* player) {
        // One sample out of 64 frames is enough to tell the file, and the stop ends the sound
        // before the next request.
        const float level = Render(64)[32];
        player->stop();
        return level;
    };
    const float high = 0.25f, low = 0.0625f, mid = 0.125f;
    ZVAudio* player = AudioManager::instance().getFreeInstance();
    for (int i = 0; i < 5; i++) {
        player->playSequence("ONE");
        EXPECT_NEAR(levelOf(player), high, 1e-4f); // a single file answers every random request
    }
    const uint32_t last = ZVAudio::lastRandomValue();
    // An explicit file number leaves the shared random value as it was.
    player->playSequence("THREE", 0.0f, 1.0f, 4); // 4 mod 3: the second file
    EXPECT_NEAR(levelOf(player), low, 1e-4f);
    EXPECT_EQ(ZVAudio::lastRandomValue(), last);

    ZVAudio::resetForTests();
    // With a constant draw each later step is 1 + 7 mod 5 = 3, a multiple of the three files, so
    // THREE keeps landing on index 1: 7, 10 and 16 all leave a remainder of 1.
    ZVAudio::setRandomSource([]() -> uint32_t { return 7; });
    ASSERT_TRUE(ZVAudio::loadAudioSequence("ui"));
    player->playSequence("THREE"); // no earlier choice: the draw itself, 7 mod 3
    EXPECT_NEAR(levelOf(player), low, 1e-4f);
    EXPECT_EQ(ZVAudio::lastRandomValue(), 7u);
    player->playSequence("THREE"); // 7 + 1 + 7 mod 5 = 10: still the second file
    EXPECT_EQ(ZVAudio::lastRandomValue(), 10u);
    EXPECT_NEAR(levelOf(player), low, 1e-4f);
    // A sequence with a single file also moves the shared value on, although there is nothing to
    // choose, so the next request for another sequence starts from 13.
    player->playSequence("ONE"); // 10 + 3 = 13, shared by every sequence
    EXPECT_EQ(ZVAudio::lastRandomValue(), 13u);
    player->stop();
    player->playSequence("THREE"); // 16 mod 3: the second file
    EXPECT_NEAR(levelOf(player), low, 1e-4f);
    (void)high;
    (void)mid;
}

TEST_F(ZVAudioTest, StopsReachOnlyPlayingPlayersOfTheCategory)
{
    OpenDevice();
    ASSERT_TRUE(ZVAudio::loadAudioSequence("ui"));
    ZVAudio* intro = ZVAudio::playAudioSequence("FOREVER"); // category "Intro"
    ZVAudio* plain = ZVAudio::playAudioSequence("LONG");    // no category
    ZVAudio* ui = ZVAudio::playAudioSequence("ONE");        // category "UI"
    ZVAudio::stopAudioSequenceWithCategory("Nothing");
    // An empty category matches nothing, not even a player whose record has no category.
    ZVAudio::stopAudioSequenceWithCategory("");
    // Nothing is rendered in this test, so even the short ONE cannot end by itself and a stopped
    // player was stopped by a call.
    EXPECT_TRUE(intro->isPlaying());
    EXPECT_TRUE(plain->isPlaying());
    EXPECT_TRUE(ui->isPlaying());
    ZVAudio::stopAudioSequenceWithCategory("Intro");
    EXPECT_FALSE(intro->isPlaying());
    EXPECT_FALSE(intro->isInUse());
    EXPECT_TRUE(plain->isPlaying() && ui->isPlaying());
    // A claimed player that is not playing keeps its claim.
    ZVAudio* claimed = AudioManager::instance().getFreeInstance();
    // getFreeInstance only finds a player; claiming it is a separate step.
    claimed->setInUse(true);
    ZVAudio::stopAllAudio();
    EXPECT_FALSE(plain->isInUse() || ui->isInUse());
    EXPECT_TRUE(claimed->isInUse());
    // The shared player is not in the pool.
    ZVAudio::instance()->playSequence("LONG");
    ZVAudio::stopAllAudio();
    EXPECT_TRUE(ZVAudio::instance()->isPlaying());
    claimed->stop();
}

TEST_F(ZVAudioTest, ThePoolHasThirtyPlayersAndFailedRequestsGiveTheirsBack)
{
    OpenDevice();
    ASSERT_TRUE(ZVAudio::loadAudioSequence("ui"));
    // A request that cannot play gives its player back.
    ZVAudio* first = ZVAudio::playAudioSequence("NO_SUCH");
    // A failed request still returns its player, and null means that none was free, so isInUse is
    // what tells a failure from a success.
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isInUse());
    first->playSoundInSeqence("FRONT_END", "NO_SOUND");
    EXPECT_FALSE(first->isInUse());
    first->playSoundInSeqence("NO_SUCH", "NAV_UP");
    EXPECT_FALSE(first->isInUse());
    EXPECT_EQ(AudioManager::instance().getFreeInstance(), first);

    std::set<ZVAudio*> players;
    for (size_t i = 0; i < AudioManager::kPlayers; i++)
        players.insert(ZVAudio::playAudioSequence("LONG"));
    // A set holds each pointer once, so 30 entries show that no player was given out twice.
    EXPECT_EQ(players.size(), 30u);
    EXPECT_EQ(players.count(nullptr), 0u);
    EXPECT_EQ(ZVAudio::playAudioSequence("LONG"), nullptr);
    EXPECT_EQ(AudioManager::instance().getFreeInstance(), nullptr);
    // Once a playback ends, its player takes the next request.
    Render(kShort * 21);
    // The 21 lengths rendered outlast the 20 of the sound, but the players stay claimed until the
    // loop runs.
    Turn();
    EXPECT_NE(ZVAudio::playAudioSequence("LONG"), nullptr);
}

class CountingDelegate : public ZVAudioDelegate {
public:
    // A success adds 1 and a failure 100, so a total of 1 can only mean one successful call.
    void audioPlayerDidFinishPlaying(OsAudioPlayer*, bool successfully) override { told += successfully ? 1 : 100; }
    int32_t told = 0;
};

TEST_F(ZVAudioTest, AFinishedPlaybackFreesItsPlayerAndTellsItsDelegateOnce)
{
    OpenDevice();
    ASSERT_TRUE(ZVAudio::loadAudioSequence("ui"));
    ZVAudio* player = AudioManager::instance().getFreeInstance();
    auto delegate = std::make_shared<CountingDelegate>();
    player->setDelegate(delegate);
    player->playSoundInSeqence("FRONT_END", "mid");
    EXPECT_TRUE(player->isInUse());
    Turn();
    EXPECT_EQ(delegate->told, 0);
    Render(kShort * 2);
    EXPECT_TRUE(player->isInUse()); // noticed on the run loop
    Turn();
    EXPECT_FALSE(player->isInUse());
    EXPECT_NE(player->player(), nullptr); // kept until the next request
    Turn();
    EXPECT_EQ(delegate->told, 1);
    // A repeating sequence never ends by itself.
    player->playSequence("FOREVER");
    Render(kShort * 3);
    Turn();
    EXPECT_TRUE(player->isInUse());
    player->stop();
}

TEST_F(ZVAudioTest, AnInterruptionPausesThePoolAndItsEndReplaysFinishedSounds)
{
    OpenDevice();
    ASSERT_TRUE(ZVAudio::loadAudioSequence("ui"));
    ZVAudio* finished = ZVAudio::playAudioSequence("ONE");
    ZVAudio* looping = ZVAudio::playAudioSequence("FOREVER");
    Render(kShort * 2);
    Turn();
    ASSERT_FALSE(finished->isInUse());
    ASSERT_TRUE(looping->isPlaying());

    // One player receives the interruption, but the flag and the pause cover the whole pool; its
    // end may arrive at another player.
    looping->audioPlayerBeginInterruption();
    EXPECT_TRUE(ZVAudio::interrupted());
    EXPECT_FALSE(looping->isPlaying());
    EXPECT_EQ(Sounding(Render(kShort)), 0u);
    // A request now gets a free player that neither plays nor is claimed.
    ZVAudio* during = ZVAudio::playAudioSequence("ONE");
    ASSERT_NE(during, nullptr);
    EXPECT_FALSE(during->isInUse());
    EXPECT_FALSE(during->isPlaying());
    EXPECT_EQ(AudioManager::instance().getFreeInstance(), during);

    finished->audioPlayerEndInterruption();
    EXPECT_FALSE(ZVAudio::interrupted());
    EXPECT_TRUE(looping->isPlaying());
    // This playback had ended and given up its claim before the interruption, yet it is started
    // again.
    EXPECT_TRUE(finished->isPlaying()); // from its start again
    const std::vector<float> mix = Render(kShort / 2);
    EXPECT_NEAR(mix[10], 0.5f, 1e-3f); // both at 0.25
    looping->stop();
    finished->stop();
}

TEST_F(ZVAudioTest, WithoutASequenceFileEveryRequestIsDroppedAndThePoolStaysFree)
{
    // Forty turns exceed the pool of 30, so requests that kept their claims would use it up before
    // the loop ends. No device is opened either.
    for (int i = 0; i < 40; i++) {
        ZVAudio* player = AudioManager::instance().getFreeInstance();
        ASSERT_NE(player, nullptr) << i;
        player->playSoundInSeqence("FRONT_END", "NAV_UP");
        EXPECT_NE(ZVAudio::playAudioSequence("Tock"), nullptr);
    }
    EXPECT_EQ(AudioManager::instance().getFreeInstance(), AudioManager::instance().mAudioInstances()[0].get());
}

TEST(CafReaderTest, ReadsLinearPcmAndRefusesTheRest)
{
    OsCafSound sound;
    // The last two arguments are the channel count and whether samples are little-endian; both
    // byte orders must read back as the same numbers.
    const std::vector<uint8_t> big = testkit::WriteCaf({1, -2, 300}, 8000, 1, false);
    ASSERT_TRUE(OsReadCaf(big.data(), big.size(), sound));
    EXPECT_EQ(sound.sampleRate, 8000);
    EXPECT_EQ(sound.samples, (std::vector<int16_t>{1, -2, 300}));
    const std::vector<uint8_t> little = testkit::WriteCaf({5, 6, -7, 8}, 44100, 2, true);
    ASSERT_TRUE(OsReadCaf(little.data(), little.size(), sound));
    EXPECT_EQ(sound.channels, 2);
    EXPECT_EQ(sound.samples, (std::vector<int16_t>{5, 6, -7, 8}));
    // The cuts fall in the 8-byte file header (0 and 7), right after the 12-byte header of the
    // description chunk (20), and inside the header of the chunk that follows its 32-byte body
    // (60, as 8 + 12 + 32 = 52).
    for (size_t cut : {size_t(0), size_t(7), size_t(20), size_t(60)})
        EXPECT_FALSE(OsReadCaf(big.data(), cut, sound)) << cut;
    std::vector<uint8_t> compressed = big;
    // The format name sits at byte 28: 8 for the file header, 12 for the chunk header and 8 for
    // the sample rate. The other bytes stay as they were, so the refusal comes from the format
    // alone.
    std::copy_n("aac ", 4, compressed.begin() + 28);
    EXPECT_FALSE(OsReadCaf(compressed.data(), compressed.size(), sound));
}

} // namespace
