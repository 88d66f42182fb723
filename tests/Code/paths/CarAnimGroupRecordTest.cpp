/*
 * Checks how a CCarAnimGroupRecord turns its stored settings into an anim group, a ramp value and
 * a displacement for a given anim. Get returns a reference into a shared table, so the tests write
 * the fields in place and then ask the record. Displacements come through the replaceable reader
 * ms_readRootTranslation and are cached in the record, which the tests follow by counting reads in
 * s_clipReads. The last test runs the clip reading itself on clips built by hand.
 */
#include <gtest/gtest.h>

#include "Code/scene/AnimClip.h"
#include "tests/Code/paths/CarDoorFixture.h"

namespace {

using CarAnimGroupRecordTest = CarDoorFixture;

TEST_F(CarAnimGroupRecordTest, StepBitsChooseGroupB)
{
    CCarAnimGroupRecord& r = CCarAnimGroupRecord::Get(3);
    r.groupA = 88;
    r.groupB = 101;
    struct Case {
        int32_t anim;
        int32_t bit;
    };
    const Case cases[] = {{351, 0}, {352, 0}, {354, 0}, {355, 1}, {358, 2}, {359, 3}, {363, 3}, {361, 4},
                          {366, 5}, {367, 6}, {370, 7}, {372, 8}, {374, 9}, {376, 10}, {377, 0}, {379, 11},
                          {381, 12}, {383, 13}, {384, 14}, {386, 15}, {388, 16}, {390, 17}, {391, 0}, {3, 0}};
    // Anims without a step bit of their own, such as 377, 391 and 3, fall back to bit 0. Note that
    // 361 has bit 4 although 359 and 363 on either side share bit 3.
    for (const Case& c : cases) {
        r.stepFlags = 1u << c.bit;
        EXPECT_EQ(r.GroupForAnim(c.anim), 101) << c.anim;
        // With every other bit set the answer must be group A. Together with the check above this
        // ties the anim to exactly one bit.
        r.stepFlags = ~(1u << c.bit);
        EXPECT_EQ(r.GroupForAnim(c.anim), 88) << c.anim;
    }
}

TEST_F(CarAnimGroupRecordTest, RampValuesByAnim)
{
    // The five ramps all differ, so a value taken from the wrong field shows up.
    CCarAnimGroupRecord& r = CCarAnimGroupRecord::Get(0);
    r.rampEnter = 1.0f;
    r.rampRollOut = 2.0f;
    r.rampGetOut = 3.0f;
    r.rampJacked = 4.0f;
    r.rampFallOut = 5.0f;
    const std::pair<int32_t, float> cases[] = {{351, 1.0f}, {363, 1.0f}, {364, 0.0f}, {373, 3.0f}, {376, 3.0f},
                                               {377, 0.0f}, {378, 4.0f}, {379, 4.0f}, {384, 2.0f}, {385, 2.0f},
                                               {386, 0.0f}, {387, 5.0f}, {388, 5.0f}, {389, 0.0f}};
    // The cases sit at the edges of the anim ranges: 363 still uses rampEnter, while 364 belongs
    // to no range and gives 0.
    for (const auto& [anim, ramp] : cases)
        EXPECT_EQ(r.RampValue(anim), ramp) << anim;
}

TEST_F(CarAnimGroupRecordTest, DisplacementIsReadOnceFromTheClipOfItsGroup)
{
    CCarAnimGroupRecord& r = CCarAnimGroupRecord::Get(2);
    r.groupA = 88;
    r.groupB = 95;
    r.stepFlags = 1u << 9;   // get-out front (373) from group B
    // Static variables can be used in the lambda without a capture, so it stays convertible to a
    // plain function pointer.
    static int32_t s_group, s_anim;
    CCarAnimGroupRecord::ms_readRootTranslation = [](int32_t group, int32_t anim, CVec3* out) {
        ++s_clipReads;
        s_group = group;
        s_anim = anim;
        *out = CVec3(0.25f, -0.5f, 0.125f);
        return true;
    };
    // Slot 3 stands for anim 373, whose step bit is set, so the clip is looked up in group B, 95.
    EXPECT_EQ(r.Displacement(3), CVec3(0.25f, -0.5f, 0.125f));
    EXPECT_EQ(s_anim, 373);
    EXPECT_EQ(s_group, 95);
    EXPECT_EQ(r.Displacement(3), CVec3(0.25f, -0.5f, 0.125f));
    EXPECT_EQ(s_clipReads, 1);   // cached
    // Slot 5 maps to anim 378, whose step bit is clear, so its clip comes from group A.
    r.Displacement(5);
    EXPECT_EQ(s_anim, 378);
    EXPECT_EQ(s_group, 88);
    EXPECT_EQ(r.Displacement(7), CVec3(0.0f, 0.0f, 0.0f));   // outside the table: nothing read or written
    EXPECT_EQ(r.Displacement(-1), CVec3(0.0f, 0.0f, 0.0f));
    // One read for slot 3 and one for slot 5: neither the repeat nor the two slots outside the
    // table reached the reader.
    EXPECT_EQ(s_clipReads, 2);
}

TEST_F(CarAnimGroupRecordTest, ZeroDisplacementIsReadAgainAndClearAllForgetsEverything)
{
    CCarAnimGroupRecord& r = CCarAnimGroupRecord::Get(1);
    // A zero displacement doubles as the mark for a slot not read yet, so a clip that really gives
    // zero is read on each call.
    EXPECT_EQ(r.Displacement(0), CVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(r.Displacement(0), CVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(s_clipReads, 2);
    s_clipTranslation = CVec3(1.0f, 2.0f, 3.0f);
    r.options = 7;
    EXPECT_EQ(r.Displacement(0), CVec3(1.0f, 2.0f, 3.0f));
    // The reference r stays usable after this, since the record is reset in place.
    CCarAnimGroupRecord::ClearAll();
    EXPECT_EQ(r.options, 0);
    EXPECT_EQ(r.displacement[0], CVec3(0.0f, 0.0f, 0.0f));
}

TEST_F(CarAnimGroupRecordTest, RootTranslationComesFromTheLastKeyOfTheRootTrack)
{
    CAnimClip clip;
    ASSERT_TRUE(clip.AllocateSequences(2));
    CAnimSequence& root = clip.sequences[0];
    ASSERT_TRUE(root.SetNumKeys(3, true, false));
    for (int32_t i = 0; i < 3; ++i) {
        root.Rotation(i) = CQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
        root.Time(i) = 0.5f * float(i);
        // Each key differs, so the expected result can only be key 2: (0.2, 1, -1).
        root.Translation(i) = CVec3(0.1f * float(i), 1.0f, -0.5f * float(i));
    }
    ASSERT_TRUE(clip.sequences[1].SetNumKeys(1, false, false));
    // The odd starting value shows whether the call really wrote its result.
    CVec3 out(9.0f, 9.0f, 9.0f);
    ASSERT_TRUE(CCarAnimGroupRecord::RootTranslationOfClip(&clip, &out));
    EXPECT_EQ(out, CVec3(0.2f, 1.0f, -1.0f));

    // Compressed keys: translation in 1/1024 units.
    CAnimClip packed;
    ASSERT_TRUE(packed.AllocateSequences(1));
    ASSERT_TRUE(packed.sequences[0].SetNumKeys(2, true, true));
    // Key 1 is the last of the two: 512 / 1024 = 0.5 and -1024 / 1024 = -1.
    int16_t* t = packed.sequences[0].TranslationCompressed(1);
    t[0] = 512;
    t[1] = -1024;
    t[2] = 0;
    ASSERT_TRUE(CCarAnimGroupRecord::RootTranslationOfClip(&packed, &out));
    EXPECT_EQ(out, CVec3(0.5f, -1.0f, 0.0f));

    // A root track of rotations only gives none.
    CAnimClip still;
    ASSERT_TRUE(still.AllocateSequences(1));
    ASSERT_TRUE(still.sequences[0].SetNumKeys(2, false, false));
    EXPECT_FALSE(CCarAnimGroupRecord::RootTranslationOfClip(&still, &out));
    EXPECT_FALSE(CCarAnimGroupRecord::RootTranslationOfClip(nullptr, &out));
    clip.Destroy();
    packed.Destroy();
    still.Destroy();
}

} // namespace
