#include <gtest/gtest.h>

#include "Code/audio/SoundList.h"

namespace {

TEST(SoundRolloffTest, FallsThroughItsRowsToSilenceAt128Units)
{
    const std::pair<float, float> rows[] = {{0.0f, 0.0f},      {4.95f, 0.0f},    {5.0f, -0.38f},    {10.0f, -14.57f},
                                            {10.05f, -14.57f}, {50.0f, -55.42f}, {100.0f, -76.37f}, {125.0f, -83.54f},
                                            {127.9f, -84.29f}, {127.99f, -84.29f}, {128.0f, -100.0f}, {5000.0f, -100.0f},
                                            {-3.0f, 0.0f}};
    for (const auto& [distance, db] : rows)
        EXPECT_NEAR(AudioDistanceRolloff(distance), db, 0.005f) << distance;
    float previous = 0.0f;
    for (int i = 0; i < 1290; ++i) {
        const float db = AudioDistanceRolloff(static_cast<float>(i) / 10.0f + 0.01f);
        EXPECT_LE(db, previous) << i;
        if (i >= 50 && i < 1280) {
            EXPECT_LT(db, previous) << i;
        }
        previous = db;
    }
}

} // namespace
