/*
 * Exercises keyframe animation from the scheme registry down to the arithmetic of the standard
 * rotation-and-translation keyframe. Several tests share one hand-built animation, bind it to an
 * interpolator, add time and read the per-node results back through Node(). The streaming tests
 * compare written bytes with a chunk assembled separately by testkit, then feed damaged payloads
 * to the reader. The standard scheme has to be registered before such an animation can be created,
 * so the fixture does that ahead of each test. Keyframe pair tracking is a switch shared by all
 * interpolators, and the fixture turns it off again afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/scene/SgAnim.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgStdKeyFrame.h"
#include "Code/scene/SgStream.h"
#include "tests/Code/scene/SceneFixture.h"
#include "testkit/AnimWriter.h"

namespace {

class SgAnimToolkitTest : public SceneTest {
protected:
    void RegisterPlugins() override { ASSERT_EQ(SgAnimToolkitPluginAttach(), 1); }
    void SetUp() override
    {
        SceneTest::SetUp();
        // Takes type id 1 and the first slot of the scheme registry; the registry test counts on
        // both.
        ASSERT_EQ(SgStdKeyFrameRegister(), 1);
    }
    void TearDown() override
    {
        // The switch belongs to no interpolator, so left on it would carry over into
        // WithoutPairTrackingNodesKeepTheirTimeZeroValues, which expects it off.
        SgAnimSetKeyFramePairTracking(false);
        SceneTest::TearDown();
    }
};

SgQuat ZRotation(float degrees)
{
    // A quaternion holds the half angle, hence 360 and not 180: 90 degrees gives h = 0.785, so z
    // and w are both about 0.707.
    const float h = degrees * 3.14159265f / 360.0f;
    return {0, 0, std::sin(h), std::cos(h)};
}

// Two nodes; node 0 turns about z from 0 to 90 degrees over [0, 1] and back to 0 at 2, node 1 moves along x from 0
// to 10 over [0, 2]. Keyframes: node firsts, node seconds, then node 0's third.
SgAnimAnimation* MakeTwoNodeAnimation()
{
    SgAnimAnimation* anim = SgAnimAnimationCreate(SG_STD_KEYFRAME_TYPE, 5, 0, 2.0f);
    if (!anim)
        return nullptr;
    auto* f = static_cast<SgStdKeyFrame*>(anim->frames);
    // The first keyframes of both nodes link to f[1], not to f[0]. The node count is the index of
    // the first keyframe that links to f[0], here f[2], so a first keyframe must not point there.
    f[0] = {&f[1], 0.0f, ZRotation(0), {0, 0, 0}};
    f[1] = {&f[1], 0.0f, ZRotation(0), {0, 0, 0}};
    f[2] = {&f[0], 1.0f, ZRotation(90), {0, 0, 0}};
    // Keyframes are stored in the order playback needs them, not node by node. Node 1's second
    // keyframe comes before node 0's third because node 1 needs it from time 0 on, while node 0
    // needs f[4] only after time 1.
    f[3] = {&f[1], 2.0f, ZRotation(0), {10, 0, 0}};
    f[4] = {&f[2], 2.0f, ZRotation(0), {0, 0, 0}};
    return anim;
}

// The cast holds only for interpolators created with sizeof(SgStdInterpFrame) per node, as those
// passed here are.
SgStdInterpFrame* Node(SgAnimInterpolator* interp, int32_t i)
{
    return static_cast<SgStdInterpFrame*>(SgAnimInterpolatorGetFrame(interp, i));
}

struct CallCounts {
    int time = 0;
    int loop = 0;
    // Decides what CountTime returns, and so whether the time callback stays installed.
    bool keep = true;
};

SgAnimInterpolator* CountTime(SgAnimInterpolator* interp, void* data)
{
    auto* c = static_cast<CallCounts*>(data);
    c->time++;
    // The return value is a request: the interpolator keeps the callback installed, null removes
    // it after this call.
    return c->keep ? interp : nullptr;
}

SgAnimInterpolator* CountLoop(SgAnimInterpolator* interp, void* data)
{
    static_cast<CallCounts*>(data)->loop++;
    return interp;
}

TEST_F(SgAnimToolkitTest, RegistryRefusesDuplicatesAndASeventeenthScheme)
{
    // Works on a copy, so changing typeId below leaves the registered scheme alone and the new
    // entries differ in their id alone.
    SgAnimScheme scheme = *SgStdKeyFrameGetScheme();
    EXPECT_EQ(SgAnimRegisterScheme(&scheme), 0) << "type 1 is taken";
    // The standard scheme and these fifteen, ids 100 to 114, fill sixteen slots. Id 200 is unused,
    // so its refusal below comes from the full table and not from a duplicate.
    for (int32_t i = 0; i < 15; i++) {
        scheme.typeId = 100 + i;
        EXPECT_EQ(SgAnimRegisterScheme(&scheme), 1) << i;
    }
    scheme.typeId = 200;
    EXPECT_EQ(SgAnimRegisterScheme(&scheme), 0);
    EXPECT_EQ(SgAnimGetScheme(200), nullptr);
    EXPECT_EQ(SgAnimAnimationCreate(200, 4, 0, 1.0f), nullptr);
    // The last scheme that fitted is still found after the refused registration.
    ASSERT_NE(SgAnimGetScheme(114), nullptr);
}

TEST_F(SgAnimToolkitTest, NodeCountComesFromTheKeyframeLinks)
{
    SgAnimAnimation* anim = MakeTwoNodeAnimation();
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(SgAnimAnimationGetNumNodes(anim), 2);
    auto* f = static_cast<SgStdKeyFrame*>(anim->frames);
    // With the very first keyframe linking to f[0], the search for such a link ends at index 0, so
    // the count drops from 2 to 0.
    f[0].prevFrame = &f[0];
    EXPECT_EQ(SgAnimAnimationGetNumNodes(anim), 0);
    SgAnimAnimationDestroy(anim);
}

TEST_F(SgAnimToolkitTest, SettingAnAnimationInterpolatesTheFirstPairsAtTimeZero)
{
    SgAnimAnimation* anim = MakeTwoNodeAnimation();
    SgAnimInterpolator* interp = SgAnimInterpolatorCreate(2, sizeof(SgStdInterpFrame));
    ASSERT_NE(interp, nullptr);
    EXPECT_EQ(interp->callBackTime, -1.0f);
    EXPECT_EQ(interp->parentAnimation, interp);
    ASSERT_EQ(SgAnimInterpolatorSetCurrentAnim(interp, anim), 1);
    // Binding uses up two keyframes per node, f[0] to f[3], so the next one waiting is index 4.
    EXPECT_EQ(interp->nextFrame, SgAnimAnimationGetFrame(anim, 4));
    EXPECT_NEAR(Node(interp, 0)->q.w, 1.0f, 1e-6f);
    EXPECT_EQ(Node(interp, 1)->t.x, 0.0f);

    SgMatrix m;
    SgStdKeyFrameApply(&m, Node(interp, 0));
    EXPECT_EQ(m.flags, static_cast<uint32_t>(SG_MATRIX_ORTHONORMAL));
    // Node 0 starts unrotated, so its matrix has the identity's right vector.
    EXPECT_NEAR(m.right.x, 1.0f, 1e-6f);

    // An interpolator too small for the animation is refused.
    SgAnimInterpolator* wide = SgAnimInterpolatorCreate(3, sizeof(SgStdInterpFrame));
    // Three nodes against the animation's two is refused as well: spare nodes do not make an
    // interpolator fit.
    EXPECT_EQ(SgAnimInterpolatorSetCurrentAnim(wide, anim), 0);
    // The node count matches here, but each node has room for the header alone and none for a
    // rotation and translation.
    SgAnimInterpolator* narrow = SgAnimInterpolatorCreate(2, sizeof(SgAnimInterpFrameHeader));
    EXPECT_EQ(SgAnimInterpolatorSetCurrentAnim(narrow, anim), 0);
    SgAnimInterpolatorDestroy(wide);
    SgAnimInterpolatorDestroy(narrow);
    SgAnimInterpolatorDestroy(interp);
    SgAnimAnimationDestroy(anim);
}

TEST_F(SgAnimToolkitTest, AddTimeWrapsAndFiresBothCallbacks)
{
    SgAnimAnimation* anim = MakeTwoNodeAnimation();
    // Shortens the loop without touching the keyframes, which still run to time 2. Wrapping
    // follows duration, not the last keyframe.
    anim->duration = 1.0f;
    SgAnimInterpolator* interp = SgAnimInterpolatorCreate(2, sizeof(SgStdInterpFrame));
    ASSERT_EQ(SgAnimInterpolatorSetCurrentAnim(interp, anim), 1);
    CallCounts counts;
    SgAnimInterpolatorSetCallBack(interp, CountTime, 0.5f, &counts);
    SgAnimInterpolatorSetLoopCallBack(interp, CountLoop, &counts);

    // A zero or negative step is ignored: time stays at 0 and neither callback runs.
    SgAnimInterpolatorAddTime(interp, 0.0f);
    SgAnimInterpolatorAddTime(interp, -1.0f);
    EXPECT_EQ(interp->currentTime, 0.0f);
    EXPECT_EQ(counts.time + counts.loop, 0);

    // Sets the time directly, so nothing fires yet. The step then reaches 0.9 + 2.3 = 3.2, which
    // wraps to 0.2. It passes the end of the animation three times, yet each callback runs once
    // per call.
    interp->currentTime = 0.9f;
    SgAnimInterpolatorAddTime(interp, 2.3f);
    EXPECT_NEAR(interp->currentTime, 0.2f, 1e-5f);
    EXPECT_EQ(counts.time, 1);
    EXPECT_EQ(counts.loop, 1);

    // Crossing 0.5 again fires again while the callback keeps itself installed...
    SgAnimInterpolatorAddTime(interp, 0.4f);
    EXPECT_EQ(counts.time, 2);
    // ...and once more, for the last time, when it removes itself.
    counts.keep = false;
    SgAnimInterpolatorAddTime(interp, 0.5f);   // 1.1 wraps to 0.1
    SgAnimInterpolatorAddTime(interp, 0.5f);   // 0.6
    EXPECT_EQ(counts.time, 3);
    EXPECT_EQ(interp->callBack, nullptr);
    // 0.6 + 1.0 = 1.6 wraps once more, the third loop in all after those at 3.2 and 1.1. The time
    // callback is gone, so its count stays at 3.
    SgAnimInterpolatorAddTime(interp, 1.0f);
    EXPECT_EQ(counts.time, 3);
    EXPECT_EQ(counts.loop, 3);

    SgAnimInterpolatorDestroy(interp);
    SgAnimAnimationDestroy(anim);
}

TEST_F(SgAnimToolkitTest, WithoutPairTrackingNodesKeepTheirTimeZeroValues)
{
    SgAnimAnimation* anim = MakeTwoNodeAnimation();
    SgAnimInterpolator* interp = SgAnimInterpolatorCreate(2, sizeof(SgStdInterpFrame));
    ASSERT_EQ(SgAnimInterpolatorSetCurrentAnim(interp, anim), 1);
    // The clock advances to 0.5 but the node values are not recomputed. With tracking on, the same
    // step would give node 1 an x of 2.5.
    SgAnimInterpolatorAddTime(interp, 0.5f);
    EXPECT_EQ(interp->currentTime, 0.5f);
    EXPECT_NEAR(Node(interp, 0)->q.z, 0.0f, 1e-6f);
    EXPECT_EQ(Node(interp, 1)->t.x, 0.0f);
    SgAnimInterpolatorDestroy(interp);
    SgAnimAnimationDestroy(anim);
}

TEST_F(SgAnimToolkitTest, PairTrackingWalksEachNodeThroughItsKeyframes)
{
    SgAnimSetKeyFramePairTracking(true);
    SgAnimAnimation* anim = MakeTwoNodeAnimation();
    SgAnimInterpolator* interp = SgAnimInterpolatorCreate(2, sizeof(SgStdInterpFrame));
    ASSERT_EQ(SgAnimInterpolatorSetCurrentAnim(interp, anim), 1);
    auto* f = static_cast<SgStdKeyFrame*>(anim->frames);
    // Node 0's pair is f[0] and f[2], since the keyframes of the two nodes alternate at the start
    // of the array.
    EXPECT_EQ(Node(interp, 0)->keyFrame2, &f[2]);

    SgAnimInterpolatorAddTime(interp, 0.5f);
    // Halfway from 0 to 90 degrees is 45. Node 1 is a quarter of the way through its two seconds,
    // so x = 10 * 0.5 / 2 = 2.5.
    const SgQuat q45 = ZRotation(45);
    EXPECT_NEAR(Node(interp, 0)->q.z, q45.z, 1e-5f);
    EXPECT_NEAR(Node(interp, 1)->t.x, 2.5f, 1e-5f);

    SgAnimInterpolatorAddTime(interp, 1.0f);   // 1.5: node 0 now between keyframes 2 and 4
    EXPECT_EQ(Node(interp, 0)->keyFrame1, &f[2]);
    EXPECT_EQ(Node(interp, 0)->keyFrame2, &f[4]);
    // Node 0 is halfway back from 90 to 0 degrees, so the expected rotation is 45 again; the
    // keyframe pointers above tell the two moments apart.
    EXPECT_NEAR(Node(interp, 0)->q.z, q45.z, 1e-5f);
    EXPECT_NEAR(Node(interp, 1)->t.x, 7.5f, 1e-5f);
    // One past the last keyframe: all five are in use or spent.
    EXPECT_EQ(interp->nextFrame, SgAnimAnimationGetFrame(anim, 5));
    SgAnimInterpolatorDestroy(interp);
    SgAnimAnimationDestroy(anim);
}

TEST_F(SgAnimToolkitTest, StandardAnimationsRoundTripThroughTheChunk)
{
    SgAnimAnimation* anim = MakeTwoNodeAnimation();
    anim->flags = 0x55;
    // Each keyframe takes 36 bytes: 4 for the time, 16 for the rotation, 12 for the translation
    // and 4 for the link.
    EXPECT_EQ(SgAnimAnimationStreamGetSize(anim), 20 + 5 * 36);

    // Starts without a buffer; closing the stream hands the written memory back through the second
    // argument, and the caller has to free it. The bytes are therefore copied out before SgFree.
    SgMemoryArg arg = {nullptr, 0};
    SgStream* out = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_WRITE, &arg);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(SgAnimAnimationStreamWrite(anim, out), anim);
    SgMemoryArg written = {};
    SgStreamClose(out, &written);
    std::vector<uint8_t> bytes(written.start, written.start + written.length);
    SgFree(written.start);

    testkit::ChunkWriter w;
    const auto* f = static_cast<SgStdKeyFrame*>(anim->frames);
    // In the stream a link is the index of the earlier keyframe, so the pointers are turned into
    // offsets from the array start: f[4] links to f[2] and is written as 2.
    std::vector<testkit::StdKeyFrameRecord> records;
    for (int32_t i = 0; i < 5; i++)
        records.push_back({f[i].time, {f[i].q.x, f[i].q.y, f[i].q.z, f[i].q.w}, {f[i].t.x, f[i].t.y, f[i].t.z},
                           static_cast<int32_t>(f[i].prevFrame - f)});
    testkit::AnimationChunk(w, 1, 5, 0x55, 2.0f, testkit::StdKeyFrameData(records));
    EXPECT_EQ(bytes, w.Take());

    ReadStream in(bytes);
    uint32_t length = 0, version = 0;
    // The reader expects to stand just after the chunk header, which finding the chunk consumes.
    ASSERT_EQ(SgStreamFindChunk(in, SG_CHUNK_ANIMATION, &length, &version), 1);
    SgAnimAnimation* back = SgAnimAnimationStreamRead(in);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->numFrames, 5);
    EXPECT_EQ(back->flags, 0x55);
    EXPECT_EQ(back->duration, 2.0f);
    EXPECT_EQ(SgAnimAnimationGetNumNodes(back), 2);
    const auto* g = static_cast<SgStdKeyFrame*>(back->frames);
    for (int32_t i = 0; i < 5; i++) {
        // The two arrays lie at different addresses, so links are compared as offsets within their
        // own array.
        EXPECT_EQ(g[i].prevFrame - g, f[i].prevFrame - f) << i;
        EXPECT_EQ(g[i].q.z, f[i].q.z) << i;
        EXPECT_EQ(g[i].t.x, f[i].t.x) << i;
    }
    SgAnimAnimationDestroy(back);
    SgAnimAnimationDestroy(anim);
}

TEST_F(SgAnimToolkitTest, BadAnimationPayloadsReadAsNull)
{
    const std::vector<testkit::StdKeyFrameRecord> good = {
        {0, {0, 0, 0, 1}, {0, 0, 0}, 1}, {1, {0, 0, 0, 1}, {1, 0, 0}, 0}};
    std::vector<testkit::StdKeyFrameRecord> farLink = good;
    // Valid links are 0 and 1 for two keyframes, so 2 is the first index past the end.
    farLink[1].prev = 2;
    std::vector<testkit::StdKeyFrameRecord> negativeLink = good;
    negativeLink[0].prev = -1;
    std::vector<uint8_t> truncated = testkit::StdKeyFrameData(good);
    truncated.resize(truncated.size() - 4);

    const struct {
        const char* what;
        std::vector<uint8_t> payload;
    } cases[] = {
        {"good", testkit::AnimationPayload(1, 2, 0, 1.0f, testkit::StdKeyFrameData(good))},
        {"version", testkit::AnimationPayload(1, 2, 0, 1.0f, testkit::StdKeyFrameData(good), 0x101)},
        {"unregistered scheme", testkit::AnimationPayload(7, 2, 0, 1.0f, testkit::StdKeyFrameData(good))},
        {"link past the keyframes", testkit::AnimationPayload(1, 2, 0, 1.0f, testkit::StdKeyFrameData(farLink))},
        {"negative link", testkit::AnimationPayload(1, 2, 0, 1.0f, testkit::StdKeyFrameData(negativeLink))},
        {"short keyframes", testkit::AnimationPayload(1, 2, 0, 1.0f, truncated)},
        {"negative count", testkit::AnimationPayload(1, -2, 0, 1.0f, testkit::StdKeyFrameData(good))},
        {"huge count", testkit::AnimationPayload(1, 0x7FFFFFFF, 0, 1.0f, testkit::StdKeyFrameData(good))},
        {"short header", std::vector<uint8_t>(12, 0)},
    };
    for (const auto& c : cases) {
        ReadStream in(c.payload);
        SgAnimAnimation* anim = SgAnimAnimationStreamRead(in);
        // The unmodified payload has to read, which ties each refusal to the one thing changed in
        // that case.
        if (std::string(c.what) == "good") {
            EXPECT_NE(anim, nullptr);
        } else {
            EXPECT_EQ(anim, nullptr) << c.what;
        }
        SgAnimAnimationDestroy(anim);
    }
    TakeError();
}

TEST_F(SgAnimToolkitTest, StandardMixNegatesTheFarQuaternionWhereItIsStored)
{
    const SgQuat q = ZRotation(60);
    SgStdKeyFrame k1 = {nullptr, 0.0f, q, {0, 0, 0}};
    // The negated quaternion is the same rotation with opposite sign. Mixing the two directly
    // would pass through zero, so the interpolation flips the second key first.
    SgStdKeyFrame k2 = {&k1, 1.0f, {-q.x, -q.y, -q.z, -q.w}, {4, 0, 0}};
    // The flip is written into k2 itself, so the first pass meets opposite signs and the later
    // ones find the keys already aligned.
    for (float t : {0.0f, 0.3f, 1.0f}) {
        SgStdInterpFrame out;
        SgStdKeyFrameInterpolate(&out, &k1, &k2, t, nullptr);
        EXPECT_NEAR(out.q.z, q.z, 1e-6f) << t;
        EXPECT_NEAR(out.q.w, q.w, 1e-6f) << t;
        EXPECT_NEAR(out.t.x, 4.0f * t, 1e-6f) << t;
        EXPECT_EQ(k2.q.z, q.z) << "stored negated";
    }
    // Keys a few degrees apart mix linearly: the result is not renormalised.
    SgStdKeyFrame near1 = {nullptr, 0.0f, ZRotation(0), {0, 0, 0}};
    SgStdKeyFrame near2 = {&near1, 1.0f, ZRotation(4), {0, 0, 0}};
    SgStdInterpFrame mid;
    SgStdKeyFrameInterpolate(&mid, &near1, &near2, 0.5f, nullptr);
    // The midpoint is the plain average of the components. For 4 degrees it is about (0.01745,
    // 0.99970) in z and w, with length 0.99985, not quite 1.
    EXPECT_FLOAT_EQ(mid.q.z, 0.5f * ZRotation(4).z);
    EXPECT_FLOAT_EQ(mid.q.w, 0.5f * (1.0f + ZRotation(4).w));
    // Two keys at one time hold the first.
    SgStdKeyFrame same = {&near1, 0.0f, ZRotation(40), {9, 9, 9}};
    SgStdKeyFrameInterpolate(&mid, &near1, &same, 0.0f, nullptr);
    EXPECT_EQ(mid.t.x, 0.0f);
}

TEST_F(SgAnimToolkitTest, StandardAddAndReciprocal)
{
    SgStdInterpFrame a = {nullptr, nullptr, ZRotation(30), {1, 2, 3}};
    SgStdInterpFrame d = {nullptr, nullptr, ZRotation(45), {1, 1, 1}};
    SgStdInterpFrame sum;
    // Rotations are composed and translations summed: 30 + 45 = 75 degrees, and z is 3 + 1 = 4.
    SgStdKeyFrameAdd(&sum, &a, &d);
    EXPECT_NEAR(sum.q.z, ZRotation(75).z, 1e-6f);
    EXPECT_EQ(sum.t.z, 4.0f);

    SgStdKeyFrame start = {nullptr, 0.0f, ZRotation(30), {1, 2, 3}};
    SgStdKeyFrame k = {nullptr, 1.0f, ZRotation(75), {2, 2, 2}};
    // Rewrites k in place relative to start: 75 - 30 = 45 degrees, and y is 2 - 2 = 0.
    SgStdKeyFrameMulRecip(&k, &start);
    EXPECT_NEAR(k.q.z, ZRotation(45).z, 1e-6f);
    EXPECT_NEAR(k.q.w, ZRotation(45).w, 1e-6f);
    EXPECT_EQ(k.t.y, 0.0f);
    // A zero quaternion has no inverse. The rotation of k, already 45 degrees from the step above,
    // has to come through unchanged.
    SgStdKeyFrame zero = {nullptr, 0.0f, {0, 0, 0, 0}, {0, 0, 0}};
    SgStdKeyFrameMulRecip(&k, &zero);
    EXPECT_NEAR(k.q.z, ZRotation(45).z, 1e-6f) << "a zero start rotation leaves the rotation alone";
}

} // namespace
