/*
 * Runs the whole audio device on a loopback device, from starting it and handing out channel
 * groups to mixing levels and giving sources back. A test takes the groups, starts sounds and sets
 * flags and levels through CAudioDevice, and then calls Service, which works out the levels and
 * passes them to the sources. Sounds advance in AlLoopback::Render alone, so frames served without
 * it keep every sound at the same position. The device state is static, so the fixture resets it
 * before and after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "AlLoopback.h"
#include "BankFixtures.h"
#include "Code/Core/Vec3.h"
#include "Code/audio/AlSource.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/SoundBankLoader.h"
#include "Code/audio/SoundChannel.h"
#include "OS/OsLifecycle.h"
#include "StreamFixtures.h"

namespace {

constexpr int32_t kSlot = 3;
constexpr int32_t kSound = 7;

// The device started on a loopback device, with the stream group (entry 0) and the sound group (entries 1..24)
// taken as the audio front end takes them, and one second of sound loaded as sound 7 of bank slot 3.
class AudioDeviceTest : public ::testing::Test {
protected:
    // The loopback hooks and the stream and bank files must be in place before Initialise, which
    // opens the device and reads the files. The sound goes in afterwards, because the bank loader
    // it is placed in exists from then on.
    void SetUp() override
    {
        UseLoopbackAudioDevice();
        m_folders.Install();
        StreamFixture stream;
        stream.packs = {"P"};
        stream.tracks = {{0, 1}};
        stream.Write(m_folders);
        BankFixture().Write(m_folders);
        ASSERT_TRUE(CAudioDevice::Initialise());
        const std::vector<int16_t> pcm = Ramp(22050, -10000, 1);
        // 22050 samples of two bytes make 44100 bytes, one second, so positions in milliseconds
        // are easy to predict. The final -1 means that the sound does not loop.
        PlaceSound(CAudioDevice::bankLoader, kSlot, kSound, new CAlBuffer(pcm.data(), 44100, 22050, 1), 22050, -1);
    }
    void TearDown() override
    {
        ReleaseLoopbackAudioDevice();
    }
    // A group is named by its first device entry, so the groups start at 0 and 1. Calls for device
    // entry n of the sound group therefore use base 1 and offset n - 1.
    static void TakeGroups()
    {
        ASSERT_EQ(CAudioDevice::AllocateChannelGroup(1), 0);
        ASSERT_EQ(CAudioDevice::AllocateChannelGroup(24), 1);
    }
    testkit::TempFolders m_folders;

    static ALCdevice* Device() { return static_cast<ALCdevice*>(CAudioDevice::alDevice); }
    static CSoundChannel* Channel(int32_t index) { return static_cast<CSoundChannel*>(CAudioDevice::channels[index]); }
    static float SourceGain(int32_t index)
    {
        // No gain is negative, so -1 reveals a failed query. The channel must have a source, which
        // an idle one lacks.
        ALfloat g = -1.0f;
        alGetSourcef(Channel(index)->source->sourceName, AL_GAIN, &g);
        return g;
    }

    struct Request {
        int32_t channel;   // device entry, 1..24
        float db;
        int32_t flags = 0;
    };
    // One frame: the requests' channels start the loaded sound when idle and get their flags and levels, then the
    // device serves the frame. Answers the level each channel was given, after checking that its source got the
    // matching gain.
    static std::vector<float> Frame(const std::vector<Request>& requests)
    {
        for (const Request& r : requests) {
            // A channel that is still playing is not restarted, so successive calls continue the
            // same sound and just change its flags and level.
            if (!Channel(r.channel)->IsPlaying()) {
                EXPECT_TRUE(CAudioDevice::PlayOnChannel(1, r.channel - 1, kSlot, kSound, 0, r.flags, 1.0f));
            }
            CAudioDevice::SetChannelFlags(1, r.channel - 1, r.flags);
            CAudioDevice::SetChannelVolume(1, r.channel - 1, r.db);
        }
        // Levels take effect here and not in the setters, so the applied values can be read after
        // this call alone.
        CAudioDevice::Service();
        std::vector<float> applied;
        for (const Request& r : requests) {
            const float db = Channel(r.channel)->volumeDb;
            // The source turns the level into a gain of 2^(dB/6) capped at 1, so a channel at -12
            // dB must have a gain of 0.25.
            EXPECT_NEAR(SourceGain(r.channel), std::fmin(std::exp2(db / 6.0f), 1.0f), 1e-4f) << r.channel;
            applied.push_back(db);
        }
        return applied;
    }
};

TEST_F(AudioDeviceTest, InitialiseOpensTheDeviceWithItsListenerAndChannels)
{
    ALCint frequency = 0;
    alcGetIntegerv(Device(), ALC_FREQUENCY, 1, &frequency);
    EXPECT_EQ(frequency, 22050);
    EXPECT_EQ(OsAudioGetContext(), CAudioDevice::alContext);
    EXPECT_EQ(alcGetCurrentContext(), CAudioDevice::alContext);
    ALfloat value = 0.0f;
    alGetListenerf(AL_GAIN, &value);
    EXPECT_FLOAT_EQ(value, 0.5f);
    // Filled with ones so that a query that writes nothing cannot pass for a position at the
    // origin.
    ALfloat v3[3] = {1, 1, 1};
    alGetListenerfv(AL_POSITION, v3);
    EXPECT_EQ(v3[0] + v3[1] + v3[2], 0.0f);
    alGetListenerfv(AL_VELOCITY, v3);
    EXPECT_EQ(v3[0] + v3[1] + v3[2], 0.0f);
    ALfloat orientation[6] = {};
    alGetListenerfv(AL_ORIENTATION, orientation);
    // The first three numbers are the forward direction, along +y, and the last three the up
    // direction, along +z.
    const ALfloat expected[6] = {0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(orientation[i], expected[i]) << i;
    EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_NONE);

    EXPECT_EQ(CAudioDevice::initialised, 1);
    EXPECT_EQ(CAudioDevice::channelCount, 25);
    EXPECT_EQ(CAudioDevice::freeChannels, 25);
    EXPECT_EQ(CAudioDevice::channels[0], CAudioDevice::streamChannel);
    // 0x37 joins the bits 0x01, 0x02, 0x04, 0x10 and 0x20, which the mixer tests below try one at
    // a time on sound channels.
    EXPECT_EQ(CAudioDevice::channelFlags[0], 0x37);
    EXPECT_EQ(CAudioDevice::streamChannel->volumeDb, -100.0f);
    for (int32_t i = 1; i < 25; ++i) {
        ASSERT_NE(CAudioDevice::channels[i], nullptr);
        EXPECT_EQ(CAudioDevice::channels[i]->number, i);
        EXPECT_EQ(CAudioDevice::channels[i]->frequency, 1u);
        EXPECT_FALSE(CAudioDevice::channels[i]->IsPlaying());
    }
    // The table has 30 places, of which the device fills 25. The rest must stay null.
    for (int32_t i = 25; i < 30; ++i)
        EXPECT_EQ(CAudioDevice::channels[i], nullptr);

    // The fixture's teardown calls Shutdown again, so a second call on a device already shut down
    // has to be harmless.
    CAudioDevice::Shutdown();
    EXPECT_EQ(CAudioDevice::initialised, 0);
    for (CAudioChannel* channel : CAudioDevice::channels)
        EXPECT_EQ(channel, nullptr);
    EXPECT_EQ(CAudioDevice::bankLoader, nullptr);
    EXPECT_EQ(CAudioDevice::streamTables, nullptr);
    EXPECT_EQ(OsAudioGetContext(), nullptr);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_EQ(CAlSource::LiveSourceCount(), 0u);
}

// Handing out 1 + 24 channels uses up all 25, after which a request gets -1. A call must name the
// base of a group and an offset inside it, or it changes nothing.
TEST_F(AudioDeviceTest, GroupsAreHandedOutUntilTheChannelsRunOutAndCallsOutsideThemDoNothing)
{
    TakeGroups();
    EXPECT_EQ(CAudioDevice::GetFreeChannelCount(), 0);
    EXPECT_EQ(CAudioDevice::AllocateChannelGroup(1), -1);
    EXPECT_EQ(CAudioDevice::AllocateChannelGroup(24), -1);

    const float before = CAudioDevice::volumeDb[1];
    // These cover a missing base, offsets just before and after the sound group, an offset past
    // the one-channel stream group that would land on entry 1, an entry that exists but starts no
    // group, and bases at and past the end of the table.
    const std::pair<int32_t, int32_t> outside[] = {{-1, 0}, {1, -1}, {1, 24}, {0, 1}, {2, 0}, {29, 0}, {30, 0}};
    for (auto [base, offset] : outside) {
        SCOPED_TRACE(testing::Message() << base << "," << offset);
        CAudioDevice::SetChannelVolume(base, offset, 3.0f);
        CAudioDevice::SetChannelPitchScale(base, offset, 2.0f);
        CAudioDevice::SetChannelFlags(base, offset, 0x80);
        EXPECT_FALSE(CAudioDevice::PlayOnChannel(base, offset, kSlot, kSound, 0, 0, 1.0f));
        CAudioDevice::StopChannel(base, offset);
        CAudioDevice::SetChannelPosition(base, offset, CVec3(1, 2, 3));
    }
    for (int32_t i = 0; i < 30; ++i) {
        EXPECT_EQ(CAudioDevice::volumeDb[i], i == 0 ? CAudioDevice::volumeDb[0] : before) << i;
        EXPECT_EQ(CAudioDevice::speed[i], 1.0f) << i;
        EXPECT_EQ(CAudioDevice::channelFlags[i], i == 0 ? 0x37 : 0) << i;
    }
    EXPECT_FALSE(Channel(1)->IsPlaying());

    // Offset 23 is the last of the group and so is accepted as entry 24. NaN is turned into the
    // silent level, which keeps it out of the mixer's sums.
    CAudioDevice::SetChannelVolume(1, 23, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(CAudioDevice::volumeDb[24], -100.0f);
    CAudioDevice::SetChannelPitchScale(1, 23, 0.5f);
    EXPECT_EQ(CAudioDevice::speed[24], 0.5f);

    // Entries run from 0 to 299. The rejected calls carry 9, a value that the accepted ones do not
    // use, so a stray write would show in the loop below.
    for (int32_t entry : {-1, 300, 1000})
        CAudioDevice::RegisterEntry(entry, 9, 9);
    CAudioDevice::RegisterEntry(299, 4, 5);
    CAudioDevice::RegisterEntry(0, 6, 7);
    for (int32_t i = 0; i < 300; ++i) {
        EXPECT_EQ(CAudioDevice::entrySlot[i], i == 299 ? 4 : i == 0 ? 6 : -1) << i;
        EXPECT_EQ(CAudioDevice::entrySound[i], i == 299 ? 5 : i == 0 ? 7 : -1) << i;
    }
}

// The start is in milliseconds, or in percent of the length with flag 0x008: 25 percent of 1000 ms
// is 250. Negative starts become 0, and adding flag 0x100 leaves the position alone, as 0x108 with
// 50 gives 500.
TEST_F(AudioDeviceTest, PlayOnChannelStartsTheLoadedSoundWhereAsked)
{
    TakeGroups();
    // Nothing is loaded at the next index, so the call must fail and leave the channel idle, which
    // the positions of -1 then confirm.
    EXPECT_FALSE(CAudioDevice::PlayOnChannel(1, 0, kSlot, kSound + 1, 0, 0, 1.0f));
    EXPECT_FALSE(CAudioDevice::PlayOnChannel(0, 0, kSlot, kSound, 0, 0, 1.0f)) << "the stream channel";
    int32_t positions[24] = {};
    CAudioDevice::GetChannelPositions(1, positions);
    for (int32_t p : positions)
        EXPECT_EQ(p, -1);

    struct Case {
        int32_t startMs;
        int32_t flags;
        int32_t position;
    } const cases[] = {{0, 0, 0},           {250, 0, 250},      {-50, 0, 0},        {25, 0x008, 250},
                       {-25, 0x008, 0},     {999, 0, 999},      {50, 0x108, 500},   {99, 0x008, 990}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startMs << " flags " << c.flags);
        ASSERT_TRUE(CAudioDevice::PlayOnChannel(1, 4, kSlot, kSound, c.startMs, c.flags, 1.0f));
        EXPECT_EQ(CAudioDevice::channelFlags[5], c.flags);
        EXPECT_EQ(Channel(5)->flags, c.flags);
        EXPECT_EQ(Channel(5)->GetLengthMs(), 1000);
        // Nothing is rendered between this and the reading, so the reported position is the
        // starting point itself.
        CAudioDevice::Service();
        CAudioDevice::GetChannelPositions(1, positions);
        EXPECT_NEAR(positions[4], c.position, 1);
        CAudioDevice::StopChannel(1, 4);
        EXPECT_FALSE(Channel(5)->IsPlaying());
    }
}

// The loudest request above 0 dB is the reference, and its level is subtracted from the others:
// beside a sound at 6, one at 3 ends at -3. The reference never goes below 0, so a lone sound at
// -10 stays there. After that, amplitudes adding up to more than 3 are scaled down to fit.
TEST_F(AudioDeviceTest, MixerNormalisesAndSharesTheHeadroom)
{
    TakeGroups();
    // Four sounds of amplitude 1 have to fit into 3, so each gets 0.75, which is about -2.5 dB.
    const float quarterDown = 20.0f * std::log10(0.75f);   // four at 0 dB share 3 of 4
    struct Case {
        const char* name;
        std::vector<Request> requests;
        std::vector<float> applied;
    } const cases[] = {
        {"quiet sound keeps its level", {{1, -10}}, {-10}},
        {"loud sound normalised", {{1, 6}}, {0}},
        {"three fit", {{1, 0}, {2, 0}, {3, 0}}, {0, 0, 0}},
        {"four share", {{1, 0}, {2, 0}, {3, 0}, {4, 0}}, {quarterDown, quarterDown, quarterDown, quarterDown}},
        {"front end against its own reference", {{1, 6}, {2, 3, 0x001}, {3, -3, 0x001}}, {0, 0, -6}},
        {"not normalised only capped", {{1, 6, 0x004}, {2, 3}}, {0, -3}},
        {"fixed level keeps its level and takes headroom",
         {{1, -6, 0x002}, {2, 0}, {3, 0}, {4, 0}, {5, 0}},
         {-6, 20 * std::log10(0.65f), 20 * std::log10(0.65f), 20 * std::log10(0.65f), 20 * std::log10(0.65f)}},
        {"fixed level not normalised by a louder sound", {{1, -6, 0x002}, {2, 6}}, {-6, 0}},
    };
    // Flag 0x001 gives its sounds a reference of their own: 3 and -3 become 0 and -6 despite the 6
    // dB sound beside them. A sound with 0x004 is capped at 0 but still sets the reference for the
    // others. One with 0x002 keeps its -6 and leaves less for the rest: four at 0.65 add up to 2.6
    // instead of 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> applied = Frame(c.requests);
        for (size_t i = 0; i < applied.size(); ++i)
            EXPECT_NEAR(applied[i], c.applied[i], 0.02f) << "channel " << c.requests[i].channel;
        // The channels are stopped so that the next case starts its sounds afresh. A reference of
        // 6 dB falling by 1.2 per frame needs five frames, so eight are enough.
        for (const Request& r : c.requests)
            CAudioDevice::StopChannel(1, r.channel - 1);
        // The reference level of a stopped loud sound falls back to 0 dB before the next case.
        for (int frame = 0; frame < 8; ++frame)
            CAudioDevice::Service();
    }
}

// Volumes, fades and factors multiply as amplitudes and are then turned into decibels: music at
// 0.5 with a fade of 0.5 gives 0.25, about -12 dB. Flag 0x010 picks the music pair and its absence
// the effects pair.
TEST_F(AudioDeviceTest, MixerAppliesVolumesFadesAndFactors)
{
    TakeGroups();
    CAudioDevice::SetMusicVolume(0.5f);
    CAudioDevice::SetMusicFade(0.5f);
    CAudioDevice::SetEffectsVolume(0.5f);
    EXPECT_EQ(CAudioDevice::GetMusicVolume(), 0.5f);
    EXPECT_EQ(CAudioDevice::GetEffectsVolume(), 0.5f);
    std::vector<float> applied = Frame({{1, 0, 0x010}, {2, 0}});
    EXPECT_NEAR(applied[0], 20 * std::log10(0.25f), 0.02f);
    EXPECT_NEAR(applied[1], 20 * std::log10(0.5f), 0.02f);
    CAudioDevice::SetEffectsFade(0.5f);
    applied = Frame({{1, 0, 0x010}, {2, 0}});
    EXPECT_NEAR(applied[1], 20 * std::log10(0.25f), 0.02f);

    // Set back to 1 so that the world factor is the sole cause of the levels that follow.
    CAudioDevice::SetMusicVolume(1.0f);
    CAudioDevice::SetMusicFade(1.0f);
    CAudioDevice::SetEffectsVolume(1.0f);
    CAudioDevice::SetEffectsFade(1.0f);
    // A factor of 0 has no finite level in decibels, so the result is the floor of -100. Flag
    // 0x020 exempts a sound from this factor.
    CAudioDevice::SetWorldFactor(0.0f);
    applied = Frame({{1, 0, 0x020}, {2, 0}});
    EXPECT_NEAR(applied[0], 0.0f, 0.02f);
    EXPECT_EQ(applied[1], -100.0f);
    CAudioDevice::SetWorldFactor(0.5f);
    applied = Frame({{1, 0, 0x020}, {2, 0}});
    EXPECT_NEAR(applied[0], 0.0f, 0.02f);
    EXPECT_NEAR(applied[1], 20 * std::log10(0.5f), 0.02f);

    // NaN is silence; the stream channel, idle, is mixed as silent too.
    CAudioDevice::SetWorldFactor(1.0f);
    applied = Frame({{1, std::numeric_limits<float>::quiet_NaN()}});
    EXPECT_EQ(applied[0], -100.0f);
    EXPECT_EQ(CAudioDevice::volumeDb[0], -100.0f);
}

// Flag 0x040 makes a sound count for less in the shared headroom as it runs out. With half of it
// left it counts 0.5, so the four add up to 3.5 and each is scaled by 3 / 3.5, about -1.3 dB.
TEST_F(AudioDeviceTest, ShareOfASoundNearItsEndShrinks)
{
    TakeGroups();
    Frame({{1, 0, 0x040}, {2, 0}, {3, 0}, {4, 0}});
    AlLoopback::Render(Device(), 11025);   // half of the one-second sound
    CAudioDevice::Service();
    const float db = Channel(2)->volumeDb;
    EXPECT_NEAR(db, 20 * std::log10(3.0f / 3.5f), 0.05f);
    // The flagged sound gets the same level as its neighbours: its shrinking share makes room for
    // the others but does not fade the sound itself.
    EXPECT_NEAR(Channel(1)->volumeDb, db, 1e-4f) << "its own gain is not shrunk";
}

// The reference is 6 while the loud sound plays, which puts the one at -4 down to -10. Once the
// loud sound stops, the reference falls by 1.2 dB per frame, or by 0.5 if that sound had flag
// 0x080, so the quiet one rises step by step and does not jump.
TEST_F(AudioDeviceTest, ReferenceLevelOfAStoppedLoudSoundFallsGradually)
{
    TakeGroups();
    for (bool slow : {false, true}) {
        SCOPED_TRACE(slow);
        EXPECT_NEAR(Frame({{1, 6, slow ? 0x080 : 0}, {2, -4}})[1], -10.0f, 0.01f);
        CAudioDevice::StopChannel(1, 0);
        const float step = slow ? 0.5f : 1.2f;
        float expected = -10.0f;
        // The way back is 6 dB, five frames at 1.2 or twelve at 0.5, so sixteen frames also show
        // that the level then stays at -4.
        for (int frame = 0; frame < 16; ++frame) {
            expected = std::fmin(expected + step, -4.0f);
            EXPECT_NEAR(Frame({{2, -4}})[0], expected, 0.01f) << frame;
        }
        CAudioDevice::StopChannel(1, 1);
    }
}

TEST_F(AudioDeviceTest, ReleasesFromOtherThreadsWaitForTheNextService)
{
    TakeGroups();
    auto* source = new CAlSource;
    // Creates the OpenAL source right away, so that there is a name to watch after the object has
    // been released.
    source->EnsureSource();
    const ALuint name = source->sourceName;
    std::thread other([source] { source->Release(); });
    other.join();
    EXPECT_TRUE(alIsSource(name));
    CAudioDevice::Service();
    EXPECT_FALSE(alIsSource(name));
}

// Whether the channel is stopped, paused or destroyed, the buffer's count must return to the
// bank's single reference.
TEST_F(AudioDeviceTest, IntroAndLoopSoundOnAChannelGivesItsBufferBackHoweverItEnds)
{
    TakeGroups();
    const std::vector<int16_t> pcm = Ramp(3000, 0, 3);
    // The pointer counts samples, so 1000 samples further on is exactly where the 2000 bytes of
    // the intro end. The loop part is the remaining 2000 samples.
    auto* buffer = new CAlBuffer(pcm.data(), 2000, pcm.data() + 1000, 4000, 22050, 1);
    // The bank takes over the test's reference, so the count is 1 when idle and 2 while a source
    // plays it, and the test never releases the buffer itself.
    PlaceSound(CAudioDevice::bankLoader, kSlot, kSound, buffer, 22050, 0);
    for (int ending = 0; ending < 3; ++ending) {
        SCOPED_TRACE(ending);
        ASSERT_TRUE(CAudioDevice::PlayOnChannel(1, 0, kSlot, kSound, 0, 0, 1.0f));
        CAudioDevice::SetChannelVolume(1, 0, 0.0f);
        CAudioDevice::Service();
        EXPECT_EQ(Channel(1)->source->kind, CAlSource::KIND_INTRO_LOOP);
        EXPECT_EQ(buffer->refCount, 2);
        // Five frames of 735 samples are 3675, more than the 3000 stored, so the loop part has
        // already started over.
        for (int frame = 0; frame < 5; ++frame) {
            AlLoopback::Render(Device(), 735);
            CAudioDevice::Service();
            ASSERT_TRUE(Channel(1)->IsPlaying()) << "a looped sound plays on";
        }
        if (ending == 0) {
            CAudioDevice::StopChannel(1, 0);
        } else if (ending == 1) {
            // Paused by a pitch scale of 0, the channel lets its stopped source go.
            CAudioDevice::SetChannelPitchScale(1, 0, 0.0f);
            CAudioDevice::Service();
            CAudioDevice::SetChannelPitchScale(1, 0, 1.0f);
            CAudioDevice::Service();
        } else {
            // The destructor has to give up the source of a channel that is still playing. A new
            // channel takes the place at once, because Service and Shutdown go on using the table.
            delete CAudioDevice::channels[1];
            CAudioDevice::channels[1] = new CSoundChannel(1, 1);
        }
        // Released sources are deleted by the service, so the counts are right after this call and
        // not before it.
        CAudioDevice::Service();
        EXPECT_EQ(buffer->refCount, 1);
        EXPECT_EQ(CAlSource::LiveSourceCount(), 1u) << "only the stream channel's source is left";
    }
}

// Drives a sound channel without the mixer, in the order it needs: SetSound, Play, Start and
// finally Stop. SetSound is repeated for each run.
TEST_F(AudioDeviceTest, SoundChannelSeeksLoopsHoldsAndReleasesItsSound)
{
    TakeGroups();
    const std::vector<int16_t> pcm = Ramp(22050, -10000, 1);
    auto* buffer = new CAlBuffer(pcm.data(), 44100, 22050, 1);
    CSoundChannel* channel = Channel(2);
    // A rate of 0 is refused before anything is taken, so the channel is left without source or
    // buffer.
    EXPECT_FALSE(channel->SetSound(buffer, 3, 9, 100, 0)) << "rate 0";
    EXPECT_EQ(channel->source, nullptr);
    EXPECT_EQ(channel->buffer, nullptr);

    struct Case {
        int32_t loopStartSample;
        int32_t startMs;
        uint32_t loopStart;
        bool loops;
        bool seeks;
    } const cases[] = {{-1, 0, 0, false, false},  {-1, 500, 0, false, true},     {0, 500, 0, true, true},
                       {0, 0, 0, true, false},     {1000, 500, 2000, true, false}, {1000, 0, 2000, true, false}};
    // A negative loop start means no loop, and sample 1000 becomes byte 2000. The start time is
    // obeyed when the sound does not loop or loops from 0. With a later loop start, asking for 500
    // ms still begins at 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.loopStartSample << " from " << c.startMs);
        ASSERT_TRUE(channel->SetSound(buffer, 3, 9, c.loopStartSample, 22050));
        EXPECT_EQ(channel->bankSlot, 3);
        EXPECT_EQ(channel->soundIndex, 9);
        EXPECT_EQ(channel->loop != 0, c.loops);
        EXPECT_EQ(channel->loopStart, c.loopStart);
        EXPECT_EQ(channel->loopEnd, c.loops ? 44100u : 0u);
        // A new sound is silent until it is given a level, so it cannot be heard at the level of
        // the previous one.
        EXPECT_EQ(channel->volumeDb, -100.0f);
        EXPECT_EQ(channel->GetLengthMs(), 1000);
        channel->Play(c.startMs, 0, 1.0f);
        EXPECT_EQ(channel->startedAtOffset, c.seeks);
        channel->Start();
        EXPECT_FALSE(channel->startPending);
        ALint looping = -1;
        alGetSourcei(channel->source->sourceName, AL_LOOPING, &looping);
        EXPECT_EQ(looping != 0, c.loops);
        EXPECT_NEAR(channel->GetPositionMs(), c.seeks ? c.startMs : 0, 1);
        channel->Stop();
        EXPECT_FALSE(channel->IsPlaying());
        EXPECT_EQ(channel->GetPositionMs(), -1);
    }

    // Held (level 0): never started, never released, playing until stopped.
    ASSERT_TRUE(channel->SetSound(buffer, 3, 9, -1, 22050));
    // A level of 0 holds the sound: Start leaves it pending and the source does not run, yet
    // IsPlaying stays true so that the channel does not pass for a free one.
    channel->Play(0, 0, 0.0f);
    channel->Start();
    EXPECT_TRUE(channel->startPending);
    for (int frame = 0; frame < 3; ++frame) {
        AlLoopback::Render(Device(), 735);
        CAlObject::ServiceFrame();
        channel->Service();
        ASSERT_NE(channel->source, nullptr);
        EXPECT_TRUE(channel->IsPlaying());
        EXPECT_NE(channel->source->GetState(), AL_PLAYING);
    }
    channel->Stop();
    EXPECT_FALSE(channel->held);
    EXPECT_EQ(channel->source, nullptr);

    // A sound that has finished gives its source back on the next service.
    const std::vector<int16_t> shortPcm = Ramp(441, -10000, 1);
    auto* shortBuffer = new CAlBuffer(shortPcm.data(), 882, 22050, 1);
    ASSERT_TRUE(channel->SetSound(shortBuffer, 3, 9, -1, 22050));
    channel->Play(0, 0, 1.0f);
    channel->Start();
    channel->Service();
    EXPECT_NE(channel->source, nullptr) << "still playing";
    // The sound has 441 samples, 20 ms, so rendering 8820 goes well past its end.
    AlLoopback::Render(Device(), 44100 / 5);
    // Must come before Service: until a new frame begins, the source answers with the playing
    // state known from its start, and the channel would keep it.
    CAlObject::ServiceFrame();
    channel->Service();
    EXPECT_EQ(channel->source, nullptr);
    EXPECT_FALSE(channel->IsPlaying());
    // These buffers were never placed in a bank, so the test has to drop the first references
    // itself.
    buffer->Release();
    shortBuffer->Release();
}

} // namespace
