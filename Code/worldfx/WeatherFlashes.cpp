/*
 * Start only records its arguments, and each call overwrites the previous request.
 */
#include "Code/worldfx/WeatherFlashes.h"

void CWeatherFlashes::Start(int32_t count, int32_t kind, bool check, const CVec3& from, const CVec3& to)
{
    (void)check;
    lastRequest = Request{count, kind, from, to};
}
