/*
 * Checks the day/night factor set from the game clock and the reflection fade by distance and
 * quality, each against a table. The factor is 1 at night and 0 by day, falls from 6:00 to 7:00
 * and rises from 20:00 to 21:00.
 */
#include <gtest/gtest.h>

#include "Code/Core/TimeOfDay.h"
#include "Code/render/GamePipelines.h"

namespace {

TEST(DayNightFactorTest, FollowsTheGameClockWithHourLongRamps)
{
    // Seconds count too: 6:45:30 is 45.5 minutes into the ramp, so 1 - 45.5 / 60 = 0.2416667.
    struct Case {
        uint8_t hours, minutes;
        uint16_t seconds;
        float factor;
    } cases[] = {
        {0, 0, 0, 1.0f},   {5, 59, 59, 1.0f}, {6, 0, 0, 1.0f},  {6, 30, 0, 0.5f},  {6, 45, 30, 0.2416667f},
        {7, 0, 0, 0.0f},   {12, 0, 0, 0.0f},  {19, 59, 0, 0.0f}, {20, 0, 0, 0.0f}, {20, 15, 0, 0.25f},
        {20, 59, 30, 0.9916667f}, {21, 0, 0, 1.0f}, {23, 59, 59, 1.0f},
    };
    // The clock is shared static state and is put back at the end; EXPECT_NEAR lets a failing case
    // still reach that restore.
    const uint8_t h = CTimeOfDay::hours, m = CTimeOfDay::minutes;
    const uint16_t s = CTimeOfDay::secondsInMinute;
    for (const Case& c : cases) {
        CTimeOfDay::hours = c.hours;
        CTimeOfDay::minutes = c.minutes;
        CTimeOfDay::secondsInMinute = c.seconds;
        UpdateDayNightFactor();
        EXPECT_NEAR(gDayNightFactor, c.factor, 1e-5f) << int(c.hours) << ":" << int(c.minutes) << ":" << c.seconds;
    }
    CTimeOfDay::hours = h;
    CTimeOfDay::minutes = m;
    CTimeOfDay::secondsInMinute = s;
}

TEST(DayNightFactorTest, ReflectionFadeRangesByQuality)
{
    // Quality 3 fades in from 20 to 50, so 35 gives 15 / 30 = 0.5.
    struct Case {
        int32_t quality;
        float distance, fade;
    } cases[] = {
        {0, 100.0f, 0.0f}, {1, 5.0f, 0.0f}, {1, 10.0f, 1.0f}, {2, 10.0f, 0.0f},
        {2, 30.0f, 1.0f},  {3, 20.0f, 0.0f}, {3, 50.0f, 1.0f}, {3, 35.0f, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ReflectionFadeFor(c.distance, c.quality), c.fade) << c.quality << " " << c.distance;
}

} // namespace
