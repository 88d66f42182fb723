/*
 * Checks the buffer, source and channel classes of the OpenAL layer by playing short ramps on a
 * loopback device and comparing samples, sizes and reference counts. Playing time passes in Render
 * alone, while CAlObject::ServiceFrame marks a game frame: it carries out releases that were put
 * off and lets a source ask OpenAL for its state anew. Buffers are shared by reference count, so a
 * test can drop its own reference once a source has the buffer. Sources must be released before a
 * test ends, because the fixture's teardown runs one more ServiceFrame and expects no live source.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "AlLoopback.h"
#include "Code/audio/AlSource.h"
#include "Code/audio/AudioChannel.h"

namespace {

ALint BufferSize(ALuint name)
{
    // Starting from 0 makes a failed query show up as a wrong size, since OpenAL leaves the value
    // untouched on an error.
    ALint size = 0;
    alGetBufferi(name, AL_SIZE, &size);
    return size;
}

// Copies the samples in memory order, so that a test can cut a part at any byte, even in the
// middle of a sample as with 399 bytes.
std::vector<uint8_t> Bytes(const std::vector<int16_t>& pcm)
{
    std::vector<uint8_t> bytes(pcm.size() * 2);
    std::memcpy(bytes.data(), pcm.data(), bytes.size());
    return bytes;
}

// The mix of `samples` samples that an intro followed by an endlessly repeated loop part gives.
std::vector<float> IntroThenLoop(const std::vector<uint8_t>& intro, const std::vector<uint8_t>& loop, size_t samples)
{
    std::vector<uint8_t> stream(intro);
    // Whole loop parts are appended until the stream is long enough, so it may overshoot. The loop
    // part must not be empty, or this would never end.
    while (stream.size() < samples * 2)
        stream.insert(stream.end(), loop.begin(), loop.end());
    std::vector<float> out(samples);
    for (size_t i = 0; i < samples; ++i) {
        int16_t s = 0;
        // Samples are read from the joined stream and not from each part, because with an odd part
        // size one sample takes its two bytes from both sides of a seam.
        std::memcpy(&s, stream.data() + i * 2, 2);
        out[i] = static_cast<float>(s) / 32768.0f;
    }
    return out;
}

using AlBufferTest = AlLayerTest;

// A loop part below 400 bytes is stored as four copies: 398 gives 1592 and 2 gives 8, while 400
// and 401 are stored once.
TEST_F(AlBufferTest, LoopPartShorterThan400BytesIsStoredFourTimes)
{
    const std::vector<uint8_t> intro(100, 1);
    const std::vector<uint8_t> loop(1000, 2);
    struct Case {
        uint32_t loopBytes;
        ALint stored;
    } const cases[] = {{398, 1592}, {399, 1596}, {400, 400}, {401, 401}, {2, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loopBytes);
        auto* buffer = new CAlBuffer(intro.data(), 100, loop.data(), c.loopBytes, 22050, 1);
        // The sound's own size counts the loop part once, however often it is stored: 100 + 398 is
        // 498, not 1692.
        EXPECT_EQ(buffer->sizeBytes, 100 + c.loopBytes);
        EXPECT_EQ(BufferSize(buffer->introBuffer), 100);
        // OpenAL refuses a mono 16-bit buffer of an odd size; four copies are always whole samples.
        if (c.stored % 2 == 0) {
            EXPECT_EQ(BufferSize(buffer->loopBuffer), c.stored);
        }
        buffer->Release();
    }
    // Without an intro the whole sound sits in the loop buffer and the intro name stays 0, which
    // is how the two kinds of buffer can be told apart.
    auto* single = new CAlBuffer(loop.data(), 600, 22050, 2);
    EXPECT_EQ(single->introBuffer, 0u);
    EXPECT_EQ(single->sizeBytes, 600u);
    ALint channels = 0;
    alGetBufferi(single->loopBuffer, AL_CHANNELS, &channels);
    EXPECT_EQ(channels, 2);
    single->Release();
}

// Compares one second of the mix with the expected stream sample by sample, with loop sizes on
// both sides of the 400-byte limit. A loop of 400 bytes lasts 200 samples, so a frame of 735
// passes through it more than three times with no service in between.
TEST_F(AlBufferTest, IntroAndLoopSoundPlaysItsIntroThenLoopsWithoutEnd)
{
    const std::vector<uint8_t> intro = Bytes(Ramp(150, -20000, 11));
    for (uint32_t loopBytes : {200u, 398u, 399u, 400u, 402u, 1000u}) {
        SCOPED_TRACE(loopBytes);
        const std::vector<uint8_t> loopData = Bytes(Ramp(501, 3000, -13));
        std::vector<uint8_t> loop(loopData.begin(), loopData.begin() + loopBytes);
        auto* buffer = new CAlBuffer(intro.data(), static_cast<uint32_t>(intro.size()), loop.data(), loopBytes, 22050, 1);
        auto* source = new CAlSource;
        source->SetBuffer(buffer);
        // The source holds its own reference from SetBuffer on, so the sound must keep playing
        // after the test lets go.
        buffer->Release();
        source->Play();
        std::vector<uint8_t> stored;
        for (int copy = 0; copy < (loopBytes < 400 ? 4 : 1); ++copy)
            stored.insert(stored.end(), loop.begin(), loop.end());
        // Thirty frames of a 30 Hz game, the frame service between them.
        std::vector<float> mixed;
        for (int frame = 0; frame < 30; ++frame) {
            const std::vector<float> part = Render(735);
            mixed.insert(mixed.end(), part.begin(), part.end());
            CAlObject::ServiceFrame();
            ASSERT_EQ(source->GetState(), AL_PLAYING) << "starved in frame " << frame;
        }
        const std::vector<float> expected = IntroThenLoop(intro, stored, mixed.size());
        size_t wrong = 0;
        // Exact equality is possible because the gains are 1 and the expected values use the same
        // division by 32768 as the mix.
        while (wrong < mixed.size() && mixed[wrong] == expected[wrong])
            ++wrong;
        EXPECT_EQ(wrong, mixed.size()) << "first difference at sample " << wrong;
        source->Release();
        // Carries out the put-off release now, so that each loop size starts without the previous
        // source.
        CAlObject::ServiceFrame();
    }
}

TEST_F(AlBufferTest, BufferReleasedOnAnotherThreadLivesUntilTheNextFrameService)
{
    const std::vector<int16_t> pcm = Ramp(100, 0);
    auto* buffer = new CAlBuffer(pcm.data(), 200, 22050, 1);
    // The name is copied first, because the buffer object may no longer be read once the last
    // reference is gone.
    const ALuint name = buffer->loopBuffer;
    std::thread loader([buffer] { buffer->Release(); });
    // Joining before the checks ensures that the release has been recorded and that no thread is
    // racing with the count.
    loader.join();
    EXPECT_EQ(CAlObject::PendingReleaseCount(), 1u);
    EXPECT_TRUE(alIsBuffer(name));
    CAlObject::ServiceFrame();
    EXPECT_EQ(CAlObject::PendingReleaseCount(), 0u);
    EXPECT_FALSE(alIsBuffer(name));
}

using AlSourceTest = AlLayerTest;

// The gain is 2^(dB/6) capped at 1, so -12 dB gives 2^-2 = 0.25 and +3 dB gives 1. The tolerance
// is relative, as a fixed one would let nearly any value pass for the tiny gain at -100 dB.
TEST_F(AlSourceTest, GainIsTwoToTheDbOverSixNeverAboveOne)
{
    struct Case {
        float db;
        float gain;
    } const cases[] = {{3.0f, 1.0f}, {0.0f, 1.0f}, {-6.0f, 0.5f}, {-12.0f, 0.25f}, {-100.0f, 9.62e-6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.db);
        auto* source = new CAlSource;
        source->SetGainDb(c.db);
        EXPECT_NEAR(source->gain, c.gain, c.gain * 1e-3f);
        ALfloat al = 0.0f;
        alGetSourcef(source->sourceName, AL_GAIN, &al);
        EXPECT_NEAR(al, c.gain, c.gain * 1e-3f);
        // The level is read back from the capped gain, so a request of 3 dB returns 0.
        EXPECT_NEAR(source->GetGainDb(), std::fmin(c.db, 0.0f), 0.01f);
        source->Release();
    }
}

TEST_F(AlSourceTest, StateIsAskedOfOpenAlOncePerFrame)
{
    const std::vector<int16_t> pcm = Ramp(200, 0);
    auto* buffer = new CAlBuffer(pcm.data(), 400, 22050, 1);
    auto* source = new CAlSource;
    source->SetBuffer(buffer);
    buffer->Release();
    source->Play();
    // Taken after Play, so that the differences below count just the queries made by GetState.
    const uint32_t before = CAlSource::ms_stateQueries;
    EXPECT_EQ(source->GetState(), AL_PLAYING);
    EXPECT_EQ(CAlSource::ms_stateQueries, before);   // Play knows the state
    Render(300);                                     // the sound ends
    // Ends the validity of the known state. The five calls that follow share one query, and the
    // next ServiceFrame allows one more.
    CAlObject::ServiceFrame();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(source->GetState(), AL_STOPPED);
    EXPECT_EQ(CAlSource::ms_stateQueries, before + 1);
    CAlObject::ServiceFrame();
    source->GetState();
    source->GetState();
    EXPECT_EQ(CAlSource::ms_stateQueries, before + 2);
    source->Release();
}

TEST_F(AlSourceTest, QueuedBuffersAreReleasedOnceWhenPlayedOrWhenTheSourceGoes)
{
    const std::vector<int16_t> pcm = Ramp(100, 0);
    CAlBuffer* buffers[4];
    for (CAlBuffer*& b : buffers)
        b = new CAlBuffer(pcm.data(), 200, 22050, 1);
    auto* source = new CAlSource;
    source->SetStreaming();
    for (int i = 0; i < 3; ++i)
        source->QueueBuffer(buffers[i]);
    // A queued buffer has two references, the test's and the queue's. The fourth is not queued yet
    // and has one.
    for (CAlBuffer* b : buffers)
        EXPECT_EQ(b->refCount, b == buffers[3] ? 1 : 2);
    source->Play();
    Render(150);   // the first buffer is played
    // Queueing is also what takes finished buffers back. After 150 samples the first buffer of 100
    // is done and the second is half played, so 200 bytes count as played, and two old buffers
    // plus the new one make three.
    source->QueueBuffer(buffers[3]);
    EXPECT_EQ(buffers[0]->refCount, 1);
    EXPECT_EQ(source->playedBytes, 200u);
    EXPECT_EQ(source->queuedCount, 3u);
    source->Release();
    CAlObject::ServiceFrame();
    for (CAlBuffer* b : buffers) {
        EXPECT_EQ(b->refCount, 1);
        b->Release();
    }
}

// The smallest channel on the base: one source, started by Play.
class TestChannel : public CAudioChannel {
public:
    // Takes its behaviour from the base class, so the tests below exercise the base's pausing,
    // pitch and byte conversions.
    TestChannel() : CAudioChannel(5, 1) {}
    void Service() override {}
    bool IsPlaying() override { return IsSourcePlaying(); }
    int16_t GetPositionMs() override { return BytesToMs(GetPlayedBytes()); }
    int16_t GetLengthMs() override { return 0; }
    void Play(int32_t, int32_t, float) override { source->Play(); }
    void Start() override {}
    void Stop() override { source->Stop(); }
};

// A pitch scale of 0 stops the source and forgets its position, so a later scale of 1 plays from
// sample 0 and not from sample 700.
TEST_F(AlSourceTest, ChannelPausedByPitchScaleZeroRestartsItsSoundFromTheBeginning)
{
    const std::vector<int16_t> pcm = Ramp(2000, -7000);
    const std::vector<uint8_t> bytes = Bytes(pcm);
    for (bool introLoop : {false, true}) {
        SCOPED_TRACE(introLoop);
        // Both forms hold the same 2000 samples. With an intro the seam lies at sample 500, so the
        // 1500 samples rendered after the restart cross it but do not reach the first repeat.
        CAlBuffer* buffer = introLoop ? new CAlBuffer(bytes.data(), 1000, bytes.data() + 1000, 3000, 22050, 1)
                                      : new CAlBuffer(bytes.data(), 4000, 22050, 1);
        {
            // The inner scope destroys the channel before the last count, which shows that its
            // destructor gives up the source and with it the buffer.
            TestChannel channel;
            channel.SetBaseFrequency(22050);
            channel.source = new CAlSource;
            channel.source->SetBuffer(buffer);
            channel.Play(0, 0, 1.0f);
            Render(700);
            channel.SetPitchScale(0.0f);
            EXPECT_TRUE(channel.paused);
            EXPECT_EQ(channel.source->stopped.load(), 1);
            EXPECT_EQ(channel.source->playedBytes, 0u);
            EXPECT_FALSE(channel.IsPlaying());
            for (float s : Render(100))
                EXPECT_EQ(s, 0.0f);
            CAlObject::ServiceFrame();
            channel.SetPitchScale(0.0f);   // already paused: nothing
            channel.SetPitchScale(1.0f);
            EXPECT_FALSE(channel.paused);
            const std::vector<float> resumed = Render(1500);
            for (size_t i = 0; i < resumed.size(); ++i)
                ASSERT_EQ(resumed[i], static_cast<float>(pcm[i]) / 32768.0f) << i;
            CAlObject::ServiceFrame();
            // One reference is the test's and one the source's: stopping and restarting must
            // neither lose nor add one.
            EXPECT_EQ(buffer->refCount, 2);
            // A frequency from the pitch scale is the base frequency scaled.
            channel.SetPitchScale(0.5f);
            EXPECT_EQ(channel.frequency, 11025u);
        }
        CAlObject::ServiceFrame();
        EXPECT_EQ(buffer->refCount, 1);
        buffer->Release();
        CAlObject::ServiceFrame();
    }
}

// Sounds are 16-bit mono, so a second is twice the frequency in bytes. MsToBytes drops the
// fraction and then raises an odd result to the next even number, which keeps positions on whole
// samples.
TEST_F(AlSourceTest, ChannelConvertsBetweenBytesAndMilliseconds)
{
    TestChannel channel;
    channel.SetBaseFrequency(22050);
    EXPECT_EQ(channel.BytesToMs(44100), 1000);
    EXPECT_EQ(channel.BytesToMs(44), 0);
    EXPECT_EQ(channel.MsToBytes(1000), 44100u);
    EXPECT_EQ(channel.MsToBytes(1), 44u);    // 44.1 -> 44
    EXPECT_EQ(channel.MsToBytes(3), 132u);   // 132.3 -> 132, already even
    channel.SetBaseFrequency(11025);
    EXPECT_EQ(channel.MsToBytes(1), 22u);
    EXPECT_EQ(channel.MsToBytes(3), 66u);
    channel.SetBaseFrequency(8000);
    EXPECT_EQ(channel.MsToBytes(1), 16u);
    channel.SetBaseFrequency(12345);
    EXPECT_EQ(channel.MsToBytes(1), 24u);    // 24.69 -> 24
    EXPECT_EQ(channel.MsToBytes(3), 74u);    // 74.07 -> 74
    EXPECT_EQ(channel.MsToBytes(5), 124u);   // 123.45 -> 123 -> 124
    EXPECT_EQ(channel.GetPlayedBytes(), 0u); // no source
}

} // namespace
