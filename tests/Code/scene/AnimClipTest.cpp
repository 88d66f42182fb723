/*
 * Checks how animation clips are normalised, expanded and played, using keys generated in memory.
 * Key records are written into a clip's sequences; uncompressed clips are normalised at once,
 * while compressed ones wait for Prepare, which expands them into a cache slot or leaves them in
 * 16-bit form when directCompressed is set. A channel is then bound to one sequence, placed by a
 * seek and moved by an advance, which reads flags, blend amount and time step from its
 * association. The clip cache is static, so the fixture starts it before each test and shuts it
 * down afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimClip.h"
#include "testkit/AnimWriter.h"

namespace {

using testkit::ClipKeyRecord;

// Owns the clips a test makes and brackets each test with the cache's Init and Shutdown.
class AnimClipTest : public ::testing::Test {
protected:
    void SetUp() override { CAnimClipCache::Init(); }
    void TearDown() override
    {
        // Clips go first: a prepared clip still holds a cache entry, which must be given back
        // while the cache exists.
        for (CAnimClip& c : m_clips)
            c.Destroy();
        CAnimClipCache::Shutdown();
    }

    // A clip of one sequence per key list, keys written in the file layouts.
    CAnimClip& MakeClip(const std::vector<std::vector<ClipKeyRecord>>& tracks, bool translation, bool compressed)
    {
        m_clips.emplace_back();
        CAnimClip& clip = m_clips.back();
        EXPECT_TRUE(clip.AllocateSequences(static_cast<int32_t>(tracks.size())));
        for (size_t s = 0; s < tracks.size(); s++) {
            CAnimSequence& seq = clip.sequences[s];
            // Sizes the key buffer that the copy below fills. The same two layout switches go to
            // SetNumKeys and ClipKeyData, otherwise the byte count would not match the buffer.
            EXPECT_TRUE(seq.SetNumKeys(static_cast<int32_t>(tracks[s].size()), translation, compressed));
            const std::vector<uint8_t> bytes = testkit::ClipKeyData(tracks[s], translation, compressed);
            memcpy(seq.keys, bytes.data(), bytes.size());
        }
        clip.compressed = compressed ? 1 : 0;
        // Does the load-time work for float keys: neighbouring rotations are aligned and absolute
        // key times become intervals. Compressed clips keep absolute times here, because Prepare
        // does this for them.
        if (!compressed) {
            clip.AlignQuaternions();
            clip.ComputeLength();
        }
        return clip;
    }

    std::vector<CAnimClip> m_clips = std::vector<CAnimClip>();

public:
    // Tests hold references and pointers to clips while making more, and cache entries point back
    // at them. The reserve keeps the vector from moving them; the largest test makes 51, and a
    // test needing more than 64 must raise it.
    AnimClipTest() { m_clips.reserve(64); }
};

// Builds a key turned about z and moved along x. A quaternion holds half the angle, hence the
// division by 360: 90 degrees gives z and w of about 0.707.
ClipKeyRecord ClipKey(float time, float zDegrees, float x)
{
    const float h = zDegrees * 3.14159265f / 360.0f;
    return {{0, 0, std::sin(h), std::cos(h)}, time, {x, 0, 0}};
}

constexpr uint16_t kPlay = ANIM_ASSOC_PLAYING;
constexpr uint16_t kLoop = ANIM_ASSOC_PLAYING | ANIM_ASSOC_LOOPING;

TEST_F(AnimClipTest, LoadNormalisationGivesIntervalsLengthAndAlignedKeys)
{
    // A negated quaternion is the same rotation, but interpolating towards it would take the long
    // way round. At 20 degrees w is about 0.985, so the flipped key starts at -0.985.
    ClipKeyRecord flipped = ClipKey(2.0f, 20, 0);
    for (float& v : flipped.q)
        v = -v;
    CAnimClip& clip = MakeClip({{ClipKey(0, 0, 0), ClipKey(0.5f, 10, 0), flipped}, {ClipKey(0.25f, 0, 0), ClipKey(3.0f, 0, 0)}},
                               true, false);
    // The longest sequence sets the length: the first ends at 2 seconds, the second at 3.
    EXPECT_FLOAT_EQ(clip.length, 3.0f);
    const CAnimSequence& a = clip.sequences[0];
    EXPECT_FLOAT_EQ(a.Time(0), 0.0f);
    EXPECT_FLOAT_EQ(a.Time(1), 0.5f);
    EXPECT_FLOAT_EQ(a.Time(2), 1.5f);
    EXPECT_GT(a.Rotation(2).w, 0.0f) << "negated to lie on the side of its predecessor";
    EXPECT_FLOAT_EQ(clip.sequences[1].Time(0), 0.25f) << "key 0 keeps its absolute time";
    EXPECT_FLOAT_EQ(clip.sequences[1].Time(1), 2.75f);
}

// The cursor over keys at 0, 1 and 2 seconds moving by x 0, 10, 20.
TEST_F(AnimClipTest, ChannelTable)
{
    // One row seeks to a time, advances once with the drive values and lists the cursor expected
    // afterwards. timeLeft is the time still to go to the next key; seekResult is 0 when a
    // non-looping seek runs off the end.
    struct Case {
        const char* what;
        std::vector<ClipKeyRecord> keys;
        float seek;
        bool looping;
        struct {
            uint16_t flags;
            float blendAmount;
            float timeStep;
        } drive;
        float normalise;
        int32_t seekResult;
        bool wrapped;
        int16_t prev, next;
        float timeLeft;
        float x;   // weighted translation
    };
    const std::vector<ClipKeyRecord> three = {ClipKey(0, 0, 0), ClipKey(1, 0, 10), ClipKey(2, 0, 20)};
    // For the looping row, the seek to 1.5 leaves 0.5 s before key 2. A step of 0.7 overshoots by
    // 0.2, so the cursor returns to keys 0 and 1 with 0.8 left and x = 2. In the weight row the
    // halfway value 5 becomes 5 x 0.5 x 0.5 = 1.25, while a partial skips the normaliser and gives
    // 2.5.
    const Case cases[] = {
        {"one key never advances", {ClipKey(0, 30, 7)}, 0.7f, false, {kPlay, 1, 0.5f}, 1, 1, false, 0, 0, -0.5f, 7},
        {"seek between keys", three, 0.25f, false, {kPlay, 1, 0}, 1, 1, false, 0, 1, 0.75f, 2.5f},
        {"seek across a key", three, 1.5f, false, {kPlay, 1, 0}, 1, 1, false, 1, 2, 0.5f, 15},
        {"non-looping past the end holds the last pair", three, 1.5f, false, {kPlay, 1, 5}, 1, 1, false, 1, 2, 0, 20},
        {"non-looping seek past the end stops", three, 9, false, {kPlay, 1, 0}, 1, 0, false, 1, 2, 0, 20},
        {"looping crosses the end and wraps", three, 1.5f, true, {kLoop, 1, 0.7f}, 1, 1, true, 0, 1, 0.8f, 2},
        {"looping seek wraps", three, 2.5f, true, {kLoop, 1, 0}, 1, 1, false, 0, 1, 0.5f, 5},
        {"paused channels do not move", three, 0.25f, false, {0, 1, 5}, 1, 1, false, 0, 1, 0.75f, 2.5f},
        {"weight is blend x normaliser", three, 0.5f, false, {kPlay, 0.5f, 0}, 0.5f, 1, false, 0, 1, 0.5f, 1.25f},
        {"partials ignore the normaliser", three, 0.5f, false, {kPlay | ANIM_ASSOC_PARTIAL, 0.5f, 0}, 0.5f, 1, false,
         0, 1, 0.5f, 2.5f},
        {"no weight gives nothing", three, 0.5f, false, {kPlay, 0, 0}, 1, 1, false, 0, 1, 0.5f, 0},
        {"zero interval gives factor 0", {ClipKey(0, 0, 3), ClipKey(0, 0, 6), ClipKey(1, 0, 9)}, 0, false, {0, 1, 0}, 1, 1,
         false, 0, 1, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAnimClip& clip = MakeClip({c.keys}, true, false);
        CAnimChannel ch;
        ch.sequence = &clip.sequences[0];
        EXPECT_EQ(ch.Seek(c.seek, c.looping), c.seekResult);
        CAnimChannelSample out;
        CAnimBlendAssociation assoc;
        assoc.flags = c.drive.flags;
        assoc.blendAmount = c.drive.blendAmount;
        assoc.timeStep = c.drive.timeStep;
        ch.association = &assoc;
        // The return value tells whether this step passed the end of a loop; a wrap during Seek
        // does not count.
        EXPECT_EQ(ch.Advance(c.normalise, &out), c.wrapped);
        EXPECT_EQ(ch.prevKey, c.prev);
        EXPECT_EQ(ch.nextKey, c.next);
        EXPECT_NEAR(ch.timeLeft, c.timeLeft, 1e-5f);
        EXPECT_NEAR(out.translation.x, c.x, 1e-4f);
        // Reads the same weighted value at the cursor without moving it, so it has to follow
        // Advance.
        EXPECT_NEAR(ch.GetTranslation(c.normalise).x, c.x, 1e-4f);
    }
}

// The channel read of its association: flags, blend amount and time step.
CAnimBlendAssociation g_drive;
// Points the channel at one shared association and returns the channel, so a call can be chained.
// Each use overwrites the values for every channel driven earlier.
CAnimChannel& Drive(CAnimChannel& ch, uint16_t flags, float blendAmount, float timeStep)
{
    g_drive.flags = flags;
    g_drive.blendAmount = blendAmount;
    g_drive.timeStep = timeStep;
    ch.association = &g_drive;
    return ch;
}

TEST_F(AnimClipTest, ChannelSlerpsRotationsAndReportsTheEndTranslation)
{
    CAnimClip& clip = MakeClip({{ClipKey(0, 0, 0), ClipKey(1, 90, 4)}}, true, false);
    CAnimChannel ch;
    ch.sequence = &clip.sequences[0];
    ch.Seek(0.5f, false);
    CAnimChannelSample out;
    Drive(ch, kPlay, 0.5f, 0).Advance(1, &out);
    // Halfway from 0 to 90 degrees is 45, and the result is scaled by the blend amount, so the
    // sampled quaternion has length 0.5 rather than 1.
    const float h = 45.0f * 3.14159265f / 360.0f;
    EXPECT_NEAR(out.rotation.z, 0.5f * std::sin(h), 1e-5f);
    EXPECT_NEAR(out.rotation.w, 0.5f * std::cos(h), 1e-5f);
    // The end translation ignores the cursor: the last key's 4 times the blend of 0.5 gives 2.
    EXPECT_NEAR(Drive(ch, kPlay, 0.5f, 0).GetEndTranslation(1).x, 2.0f, 1e-6f);

    // A single key yields its own rotation.
    CAnimClip& single = MakeClip({{ClipKey(0, 60, 0)}}, false, false);
    ch.sequence = &single.sequences[0];
    // A new sequence needs a new seek, since the key indices and the slerp angle still belong to
    // the old one.
    ch.Seek(0, true);
    EXPECT_EQ(ch.slerpAngle, 0.0f);
    Drive(ch, kLoop, 1, 0.3f).Advance(1, &out);
    EXPECT_NEAR(out.rotation.z, std::sin(60.0f * 3.14159265f / 360.0f), 1e-6f);
    // The sample is reused and held x = 1 from the first clip, so zero here also shows that
    // Advance clears it.
    EXPECT_EQ(out.translation.x, 0.0f) << "rotation-only sequence";
}

// With every interval zero, going round the loop uses up no time, so a walk that waits for the
// time to run out would not end.
TEST_F(AnimClipTest, ZeroLengthLoopsEndTheWalk)
{
    CAnimClip& clip = MakeClip({{ClipKey(0, 0, 0), ClipKey(0, 0, 1), ClipKey(0, 0, 2)}}, true, false);
    CAnimChannel ch;
    ch.sequence = &clip.sequences[0];
    EXPECT_EQ(ch.Seek(1.0f, true), 1);
    CAnimChannelSample out;
    Drive(ch, kLoop, 1, 0.5f).Advance(1, &out);
    EXPECT_EQ(ch.timeLeft, 0.0f);
}

// Keys far closer together than the time a seek or a step covers: the walk lands where walking every cycle would,
// without walking them (a clip of such sequences once held the game thread for seconds a frame).
TEST_F(AnimClipTest, CyclesOfCloseKeysAreSkippedNotWalked)
{
    // 0.5 ms keys in a 4000-second clip: millions of cycles per seek and per step.
    std::vector<std::vector<ClipKeyRecord>> tracks = {{ClipKey(0, 0, 0), ClipKey(4000, 90, 1)}};
    // Each short track repeats every 0.001 s, so the seek below spans about four million cycles
    // and the step about 2.5 million. Track 0 is there to make the clip 4000 seconds long.
    for (int i = 0; i < 40; i++)
        tracks.push_back({ClipKey(0, 0, 0), ClipKey(0.0005f, 10, 1), ClipKey(0.001f, 20, 2)});
    CAnimClip& clip = MakeClip(tracks, true, false);
    ASSERT_FLOAT_EQ(clip.length, 4000.0f);
    // Walking the cycles would take minutes: the test run's own time-out is the hang guard.
    for (int32_t s = 1; s < clip.numSequences; s++) {
        CAnimChannel ch;
        ch.sequence = &clip.sequences[s];
        ASSERT_EQ(ch.Seek(3999.25f, true), 1);
        EXPECT_GE(ch.timeLeft, 0.0f);
        // Floats near 4000 lie about 0.00024 apart, half of a 0.0005 interval. The exact place in
        // the cycle is therefore lost, and only bounds are checked.
        EXPECT_LE(ch.timeLeft, 0.001f) << "within the cycle, give or take the rounding of 4000 s";
        CAnimChannelSample out;
        Drive(ch, kLoop, 1, 2500.5f).Advance(1, &out);
        EXPECT_GT(ch.timeLeft, 0.0f);
        EXPECT_LE(ch.timeLeft, 0.001f) << "within the cycle, give or take the rounding of 2500 s";
    }
}

TEST_F(AnimClipTest, CompressedKeysExpandWithinOneQuantisationStep)
{
    const std::vector<std::vector<ClipKeyRecord>> tracks = {
        {ClipKey(0, 0, 0.5f), ClipKey(0.5f, 40, -1.25f), ClipKey(1.25f, 100, 3.0f)}, {ClipKey(0, 10, 0), ClipKey(2.0f, 20, 0)}};
    CAnimClip& clip = MakeClip(tracks, true, true);
    ASSERT_TRUE(clip.Prepare());
    EXPECT_EQ(clip.compressed, 0);
    ASSERT_NE(clip.cacheEntry, nullptr);
    EXPECT_NEAR(clip.length, 2.0f, 1.0f / 60);

    // Compares the expanded keys with the source records; run twice to show that a round trip
    // through 16 bits adds no visible drift.
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (size_t s = 0; s < tracks.size(); s++) {
            const CAnimSequence& seq = clip.sequences[s];
            // The mask covers both flags, so this asks for shared keys and, at the same time, for
            // the compressed flag to be clear.
            EXPECT_EQ(seq.flags & (ANIM_SEQ_COMPRESSED | ANIM_SEQ_SHARED_KEYS), ANIM_SEQ_SHARED_KEYS);
            float previous = 0;
            for (int32_t i = 0; i < seq.numKeys; i++) {
                const ClipKeyRecord& k = tracks[s][i];
                for (int c = 0; c < 4; c++)
                    EXPECT_NEAR((&seq.Rotation(i).x)[c], k.q[c], 1.0f / 4096) << s << " " << i;
                EXPECT_NEAR(seq.Translation(i).x, k.t[0], 1.0f / 1024);
                // The records hold absolute times and the sequence holds intervals: the key at
                // 1.25 after the one at 0.5 must read 0.75.
                EXPECT_NEAR(seq.Time(i), i == 0 ? k.time : k.time - previous, 1.0f / 60);
                previous = k.time;
            }
        }
    };
    check("first expansion");
    // Recompress reads the expanded keys, so it comes before the cache slot is released. The times
    // it writes are already intervals, and the next Prepare must not subtract them again.
    ASSERT_TRUE(clip.Recompress());
    EXPECT_EQ(clip.compressed, 1);
    clip.ReleaseCache();
    ASSERT_TRUE(clip.Prepare());
    check("after re-quantising");
}

TEST_F(AnimClipTest, TheFiftyFirstClipEvictsTheLeastRecentlyPrepared)
{
    std::vector<CAnimClip*> clips;
    // One clip more than the cache's 50 slots, each marked by its own x in key 0.
    for (int i = 0; i < 51; i++)
        clips.push_back(&MakeClip({{ClipKey(0, 0, float(i)), ClipKey(1, 30, 1)}}, true, true));
    for (int i = 0; i < 50; i++)
        ASSERT_TRUE(clips[i]->Prepare());
    EXPECT_EQ(CAnimClipCache::UsedCount(), 50);
    EXPECT_EQ(CAnimClipCache::LeastRecent()->clip, clips[0]);
    // Preparing an expanded clip only moves it to the recent end, which leaves clip 1 as the
    // oldest.
    ASSERT_TRUE(clips[0]->Prepare());   // now the most recent
    EXPECT_EQ(CAnimClipCache::MostRecent()->clip, clips[0]);

    ASSERT_TRUE(clips[50]->Prepare());
    EXPECT_EQ(CAnimClipCache::UsedCount(), 50);
    EXPECT_EQ(clips[1]->compressed, 1);
    EXPECT_EQ(clips[1]->cacheEntry, nullptr);
    EXPECT_EQ(clips[0]->compressed, 0);
    EXPECT_EQ(clips[50]->compressed, 0);
    EXPECT_EQ(CAnimClipCache::MostRecent()->clip, clips[50]);
    // The evicted clip keeps interval times in its 16-bit form and comes back unchanged.
    EXPECT_EQ(clips[1]->sequences[0].TimeCompressed(1), 60);
    ASSERT_TRUE(clips[1]->Prepare());
    EXPECT_NEAR(clips[1]->sequences[0].Translation(0).x, 1.0f, 1.0f / 1024);
    // Bringing clip 1 back needed a slot again, and clip 2 was next in line.
    EXPECT_EQ(clips[2]->compressed, 1);
}

TEST_F(AnimClipTest, DirectCompressedChannelsPlayTheSixteenBitKeys)
{
    ClipKeyRecord far = ClipKey(1.0f, 60, 2);
    for (float& v : far.q)
        v = -v;
    CAnimClip& clip = MakeClip({{ClipKey(0, 0, 0), far, ClipKey(3.0f, 0, 8)}}, true, true);
    // Must be set before Prepare, which then turns the times into intervals but leaves the keys in
    // 16 bits and takes no cache slot.
    clip.directCompressed = 1;
    ASSERT_TRUE(clip.Prepare());
    EXPECT_EQ(clip.compressed, 1) << "never expanded";
    EXPECT_EQ(clip.cacheEntry, nullptr);
    EXPECT_NEAR(clip.length, 3.0f, 1e-5f);
    CAnimSequence& seq = clip.sequences[0];
    EXPECT_EQ(seq.TimeCompressed(2), 120);

    CAnimChannel ch;
    ch.sequence = &seq;
    ch.SeekCompressed();
    EXPECT_EQ(ch.nextKey, 1);
    EXPECT_NEAR(ch.timeLeft, 1.0f, 1e-5f);
    EXPECT_GT(seq.RotationCompressed(1)[3], 0) << "the far key is negated in place";

    CAnimChannelSample out;
    // The first second reaches key 1 and the other is half of the 2 s interval that follows, so x
    // = 2 + 0.5 x 6 = 5.
    EXPECT_FALSE(Drive(ch, kPlay, 1, 2.0f).AdvanceCompressed(1, &out));   // 2.0 s: halfway between keys 1 and 2
    EXPECT_EQ(ch.prevKey, 1);
    EXPECT_EQ(ch.nextKey, 2);
    EXPECT_NEAR(out.translation.x, 5.0f, 2.0f / 1024);
    EXPECT_NEAR(Drive(ch, kPlay, 1, 0).GetTranslationCompressed(1).x, 5.0f, 2.0f / 1024);
    EXPECT_NEAR(Drive(ch, kPlay, 0.5f, 0).GetEndTranslationCompressed(1).x, 4.0f, 1.0f / 1024);
    // One second is left before the last key, so a step of 1.5 passes the end and lands 0.5 s into
    // the first interval.
    EXPECT_TRUE(Drive(ch, kLoop, 1, 1.5f).AdvanceCompressed(1, &out));
    EXPECT_EQ(ch.nextKey, 1);
}

// Fractions are cut towards zero, so -4096.9 gives -4096 and not -4097. Large values stop at the
// 16-bit limits and NaN becomes 0, because converting a float that does not fit the integer type
// is undefined in C++.
TEST(AnimQuantise, KeepsSixteenBits)
{
    EXPECT_EQ(AnimQuantise(4096.9f), 4096);
    EXPECT_EQ(AnimQuantise(-4096.9f), -4096);
    EXPECT_EQ(AnimQuantise(1e9f), 32767);
    EXPECT_EQ(AnimQuantise(-1e9f), -32768);
    EXPECT_EQ(AnimQuantise(NAN), 0);
}

} // namespace
