#include "Code/render/GamePipelines.h"

#include "Code/Core/TimeOfDay.h"

float gDayNightFactor = 1.0f;
float gReflectionFade = 0.0f;

float DayNightFactorAt(float t)
{
    if (t < 360.0f)
        return 1.0f;
    if (t < 420.0f)
        return (420.0f - t) / 60.0f;
    if (t < 1200.0f)
        return 0.0f;
    if (t < 1260.0f)
        return (t - 1200.0f) / 60.0f;
    return 1.0f;
}

void UpdateDayNightFactor()
{
    const float t = CTimeOfDay::hours * 60.0f + CTimeOfDay::minutes + CTimeOfDay::secondsInMinute / 60.0f;
    gDayNightFactor = DayNightFactorAt(t);
}

float ReflectionFadeFor(float d, int32_t quality)
{
    switch (quality) {
    case 0: return 0.0f;
    case 1: return (d - 5.0f) / 5.0f;
    case 2: return (d - 10.0f) / 20.0f;
    default: return (d - 20.0f) / 30.0f;
    }
}
