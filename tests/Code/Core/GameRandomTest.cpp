/*
 * Draws 4000 raw and 4000 unit values from a fixed seed to check their range and spread, then
 * reseeds with one value twice to check that the sequence repeats.
 */
#include <gtest/gtest.h>

#include "Code/Core/GameRandom.h"

namespace {

TEST(GameRandom, DrawsSpanThirtyOneBitsAndRepeatForASeed)
{
    GameRandomSeed(12345);
    int32_t highest = 0;
    float highestHalf = 0.0f;
    float highestUnit = 0.0f;
    for (int i = 0; i < 4000; ++i) {
        const int32_t r = GameRandom();
        ASSERT_GE(r, 0);
        highest = r > highest ? r : highest;
        // The draws' 16-bit fractions reach the upper half (a 15-bit draw never does).
        const float half = static_cast<float>(r & 0xffff) / 65536.0f;
        highestHalf = half > highestHalf ? half : highestHalf;
        const float unit = GameRandomUnit();
        ASSERT_GE(unit, 0.0f);
        ASSERT_LT(unit, 1.0f);
        highestUnit = unit > highestUnit ? unit : highestUnit;
    }
    // 0x40000000 is the middle of the 31-bit range, so passing it needs the top bit, bit 30, set
    // in at least one draw.
    EXPECT_GT(highest, 0x40000000);
    EXPECT_GT(highestHalf, 0.9f);
    EXPECT_GT(highestUnit, 0.99f);

    GameRandomSeed(77);
    const int32_t a = GameRandom(), b = GameRandom();
    GameRandomSeed(77);
    EXPECT_EQ(GameRandom(), a);
    EXPECT_EQ(GameRandom(), b);
}

} // namespace
