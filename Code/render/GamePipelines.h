#pragma once
#include <cstdint>

// The game's render pipelines' shared values: the day/night colour factor that drives night vertex colours, and the
// reflection fade each vehicle sets before it is drawn.

enum : int32_t {
    GAME_PIPELINE_BUILDING_DAY_NIGHT = 0x53F20098,
    GAME_PIPELINE_REFLECTIVE = 0x53F2009A,
    GAME_PIPELINE_BUILDING = 0x53F2009C,
};

// 1 at night, 0 by day.
extern float gDayNightFactor;
extern float gReflectionFade;

// The factor for a time of day in minutes: 1 before 06:00, down to 0 by 07:00, 0 until 20:00, up to 1 by 21:00.
float DayNightFactorAt(float minutes);
// Once per world update, from the game clock.
void UpdateDayNightFactor();
// The reflection fade for a vehicle at distance d from the camera under visual quality 0..3.
float ReflectionFadeFor(float distance, int32_t quality);
