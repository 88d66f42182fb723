/*
 * Blends two weather types across each game hour and turns the blend into the rain, fog, wind,
 * glare and lightning amounts held in static members. Update drives it: an hour rollover makes the
 * entered type the one being left and picks the next from a forced type or the region's 64-entry
 * cycle. Lightning, thunder, weights, wind and particles then run in that order, since later steps
 * read what earlier ones wrote. RenderRainStreaks is a separate draw step that reads the rain and
 * wind left by Update and keeps its own drop slots between calls.
 */
#include "Code/worldfx/WeatherSystem.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxInstance.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/render/RenderQueue.h"
#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgRenderState.h"
#include "Code/input/ControlPad.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/Markers.h"
#include "Code/worldfx/RenderScratchBuffer.h"

// Indexed by weather type. Type 19 at 1.5 is the only entry above 1.0, and the storm types 8 and
// 16 reach exactly 1.0.
const float CWeatherSystem::kWindByType[kTypeCount] = {0.0f, 0.25f, 0.0f, 0.2f, 0.7f, 0.25f, 0.0f, 0.7f,
                                                        1.0f, 0.0f,  0.2f, 0.0f, 0.4f, 0.0f,  0.3f, 0.7f,
                                                        1.0f, 0.0f,  0.3f, 1.5f, 0.0f, 0.0f,  0.0f};

// Rows are indexed by RegionAt's result, columns by cycleIndex. Types 20 to 22 appear in no row,
// so they come up only when forced. Every entry must stay below kTypeCount.
const uint8_t CWeatherSystem::kRegionCycles[kRegionCount][kCycleLength] = {
    {13, 13, 13, 13, 13, 13, 13, 13, 14, 15, 9,  9,  15, 14, 13, 14, 14, 13, 13, 13, 13, 14,
     14, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 14, 14, 14, 14, 14, 14, 15, 9,  9,  15,
     16, 16, 16, 16, 15, 14, 14, 14, 14, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13},
    {2, 2, 0, 0, 0, 2, 2, 2, 3, 0, 3, 2, 0, 0, 3, 3, 3, 4, 4, 0, 0, 1, 1, 0, 2, 2, 2, 2, 2, 2, 2, 2,
     2, 2, 3, 3, 3, 3, 3, 3, 2, 2, 3, 3, 0, 0, 16, 0, 4, 1, 1, 1, 1, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2},
    {5, 5, 5, 5, 5, 7, 7, 9, 9, 7, 5, 5, 5, 5, 5, 7, 7, 7, 8, 8, 7, 7, 5, 5, 5, 5, 6, 6, 5, 7, 9, 9,
     7, 5, 5, 7, 5, 5, 6, 6, 5, 5, 5, 7, 7, 8, 8, 7, 7, 9, 9, 5, 5, 6, 6, 6, 5, 5, 6, 7, 7, 6, 6, 5},
    {11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 10, 10, 10,
     10, 10, 11, 11, 11, 11, 11, 11, 11, 11, 11, 10, 11, 11, 11, 11, 10, 11, 11, 11, 11, 11,
     11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 10, 10, 12, 12, 10, 12, 10, 10},
    {17, 17, 17, 19, 19, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 18, 18, 18,
     18, 18, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 19, 19, 19, 17, 17, 17, 17,
     17, 17, 17, 17, 17, 17, 18, 18, 18, 17, 17, 17, 17, 17, 17, 17, 19, 19, 19, 17},
};

namespace {

// Sixteen entries, to match the & 15 used on lookup; resizing the table means changing that mask
// too.
constexpr float kNoise[16] = {0.5f, -0.3f, 0.8f, 0.0f, -0.4f, -0.8f, 0.3f, -0.1f,
                              -0.9f, -0.5f, 0.7f, 0.7f, 0.3f, 0.7f, 0.0f, -0.5f};
// Strength multipliers that UpdateWind eases between. The 0.0 entry makes the wind die away
// completely for a moment once in each round of the table.
constexpr float kGust[16] = {1.0f, 0.5f, 1.0f, 0.2f, 0.4f, 1.0f, 1.0f, 1.0f,
                             1.0f, 0.8f, 0.0f, 1.0f, 1.0f, 0.7f, 1.0f, 1.0f};
constexpr float kPi = 3.14159265f;

bool IsStorm(uint32_t t) { return t == 8 || t == 16; }
// Everything this rejects, including 20 to 22, counts as cloud cover in UpdateWeights.
bool IsClear(uint32_t t)
{
    switch (t) {
    case 0: case 1: case 2: case 3: case 5: case 6: case 10: case 11: case 13: case 14: case 17: case 18: return true;
    default: return false;
    }
}
bool IsExtraSunny(uint32_t t) { return t == 0 || t == 2 || t == 6 || t == 11 || t == 13 || t == 17; }
bool IsSunny(uint32_t t) { return t == 1 || t == 3 || t == 5 || t == 10 || t == 14 || t == 18; }
bool IsCloudy(uint32_t t) { return t == 4 || t == 7 || t == 12 || t == 15; }
// Type 19 counts as fog here as well as driving the sandstorm amount; fogOnly leaves it out.
bool IsFog(uint32_t t) { return t == 9 || t == 19; }

// (1 - f when old is in the set) + (f when new is).
template <typename Set>
float Weight(Set in, uint32_t o, uint32_t n, float f)
{
    // With only the old type in the set and f = 0.25 this gives 0.75; with both in the set it
    // stays at 1, so a change between two storm types causes no dip.
    return (in(o) ? 1.0f - f : 0.0f) + (in(n) ? f : 0.0f);
}

float Noise(uint32_t i) { return kNoise[i & 15]; }

// Never overshoots: from 0.98 toward 1.0 with a step of 0.05 the result is exactly 1.0. Callers
// can therefore compare a faded value with zero.
float MoveToward(float value, float target, float step)
{
    if (value < target)
        return std::min(value + step, target);
    return std::max(value - step, target);
}

// Distance in the plane from point p to the segment a..b.
float DistanceToSegment2D(float px, float py, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax;
    const float dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    // A segment of zero length is treated as its point a, which avoids dividing by zero.
    float t = len2 > 0.0f ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0f;
    // The clamp keeps the nearest point between the ends, so a point behind a is measured to a
    // itself and not to the endless line.
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = ax + t * dx - px;
    const float ey = ay + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

bool ValidType(int32_t type) { return type >= 0 && type < CWeatherSystem::kTypeCount; }

} // namespace

// The boxes do not overlap, so the order of the tests does not matter. Bounds are exclusive: x =
// 1000 at y = 2000 matches neither of the first two boxes and gives region 0, the fallback for
// everything outside them.
uint16_t CWeatherSystem::RegionAt(float x, float y)
{
    if (x > 1000.0f && y > 910.0f)
        return 3;
    if (y > 1280.0f && x > -850.0f && x < 1000.0f)
        return 4;
    if (y < 1430.0f && x < -1430.0f && y > -580.0f)
        return 2;
    if (x > 250.0f && x < 3000.0f && y > -3000.0f && y < -850.0f)
        return 1;
    return 0;
}

void CWeatherSystem::Init()
{
    oldWeatherType = newWeatherType = 0;
    weatherRegion = 0;
    // Zero keeps the first Update from seeing an hour rollover, because the hour fraction cannot
    // be below it.
    interpolation = 0.0f;
    cycleIndex = 0;
    forcedWeatherType = -1;
    thunderTime = 0;
    rain = 0.0f;
    sandstorm = 0.0f;
    rainStreakCount = 0;
    enclosedAmount = 0.0f;
    lightningBurst = 0;
    lightningFlash = 0;
    burstLength = 0;
}

// The type takes effect at the next hour rollover and then holds until released. An invalid type,
// -1 included, leaves the current setting alone.
void CWeatherSystem::ForceWeather(int16_t type)
{
    if (ValidType(type))
        forcedWeatherType = type;
}

void CWeatherSystem::SetWeatherImmediately(int16_t type)
{
    if (!ValidType(type))
        return;
    forcedWeatherType = type;
    // Setting both ends to the same type makes the blend constant whatever the interpolation is,
    // so no fade is seen. The forced type above keeps it from changing at the next hour.
    oldWeatherType = newWeatherType = static_cast<uint16_t>(type);
}

// The blend in progress is left to finish. The cycle resumes at the next rollover from where it
// stood, since cycleIndex does not advance while a type is forced.
void CWeatherSystem::ReleaseWeather() { forcedWeatherType = -1; }

void CWeatherSystem::ResetToPlayerRegion()
{
    // Uses the player's position, whereas Update picks the region from the camera.
    const CVec3 pos = CPlayerRecord::GetPosition(0);
    weatherRegion = RegionAt(pos.x, pos.y);
    forcedWeatherType = -1;
    oldWeatherType = newWeatherType = kRegionCycles[weatherRegion][0];
}

// Looks only at the current region's cycle and takes no account of a forced type. The current
// entry is included, so hours = 0 tests just that one.
bool CWeatherSystem::IsWeatherDueSoon(int32_t type, int32_t hours)
{
    if (hours < 0)
        return false;
    // One full round is enough, so larger values are capped at 63 further entries.
    const int32_t count = std::min(hours, kCycleLength - 1);
    // The mask wraps the index and relies on kCycleLength being a power of two: from index 62 with
    // hours = 3 the entries read are 62, 63, 0 and 1.
    for (int32_t i = 0; i <= count; ++i)
        if (kRegionCycles[weatherRegion][(cycleIndex + i) & (kCycleLength - 1)] == type)
            return true;
    return false;
}

void CWeatherSystem::ValidateRestored()
{
    const bool forcedOk = forcedWeatherType == -1 || ValidType(forcedWeatherType);
    // One bad field resets the types, the forced type and the index together, so that no mix of
    // restored and default values remains. These values later index the tables.
    if (!ValidType(oldWeatherType) || !ValidType(newWeatherType) || !forcedOk || cycleIndex < 0 ||
        cycleIndex >= kCycleLength) {
        oldWeatherType = newWeatherType = 0;
        forcedWeatherType = -1;
        cycleIndex = 0;
    }
    // Written as a negated range test so that NaN, which fails every comparison, is also replaced
    // by zero. The rain test below works the same way.
    if (!(interpolation >= 0.0f && interpolation <= 1.0f))
        interpolation = 0.0f;
    if (!(rain >= 0.0f && rain <= 1.0f))
        rain = 0.0f;
}

void CWeatherSystem::AddDownwashSource(int32_t kind, const CVec3& position, float strength)
{
    // When the list is full, further sources are dropped without notice until the count is
    // cleared.
    if (downwashSourceCount >= kDownwashCapacity)
        return;
    // Sources far from the camera are skipped so that they do not use up the few slots.
    if ((position - CGameCamera::GetPosition()).Length() > 200.0f)
        return;
    downwashSources[downwashSourceCount++] = {position, kind, strength};
}

// Adds to x and y only when a source of kind 1 is in reach; otherwise it returns false and leaves
// both as they were. The push is not summed over sources: the last one in reach decides it.
bool CWeatherSystem::GetDownwashPush(float* x, float* y, const CVec3& point)
{
    bool applied = false;
    float px = 0.0f;
    float py = 0.0f;
    for (int32_t i = 0; i < downwashSourceCount; ++i) {
        const CDownwashSource& s = downwashSources[i];
        if (s.kind != 1)
            continue;
        // The height term is strongest 15 units below the source, where dz is 0, and fades out 40
        // units above or below that level.
        const float dz = std::fabs(point.z + 15.0f - s.position.z);
        const float r = (point - s.position).Length();
        if (dz >= 40.0f || r >= 50.0f)
            continue;
        // Full strength within 20 units, then linear down to zero at 50. At r = 35 the falloff is
        // 0.5, so with dz = 0 and strength 1 the gain g is 0.1.
        const float falloff = r < 20.0f ? 1.0f : 1.0f - (r - 20.0f) / 30.0f;
        const float g = (1.0f - dz / 40.0f) * 0.2f * falloff * s.strength;
        // Straight under a source the push has no direction.
        px = r > 0.0f ? (point.x - s.position.x) * g / r : 0.0f;
        py = r > 0.0f ? (point.y - s.position.y) * g / r : 0.0f;
        applied = true;
    }
    if (!applied)
        return false;
    // Varies the push by under one percent, from 0.992 to 1.0075, on each call.
    const float jitter = 1.0f + static_cast<float>((GameRandom() & 31) - 16) * 0.0005f;
    *x += px * jitter;
    *y += py * jitter;
    return true;
}

void CWeatherSystem::Update()
{
    // The region is refreshed only every sixteenth frame; the rollover below looks it up again so
    // that the new type comes from the right row.
    if ((CFrameClock::frameCounter & 15u) == 0) {
        const CVec3& cam = CGameCamera::GetPosition();
        weatherRegion = RegionAt(cam.x, cam.y);
    }

    // Fraction of the current hour: 45 minutes and 30 seconds give about 0.758.
    const float h = (static_cast<float>(CTimeOfDay::secondsInMinute) / 60.0f + static_cast<float>(CTimeOfDay::minutes)) /
                    60.0f;
    // The fraction falls only when the hour wraps or the clock is set back within the hour, and
    // either one starts a new blend. The old blend had nearly reached its new type, so moving that
    // type to the old side keeps the amounts continuous at a normal wrap.
    if (h < interpolation) {
        const CVec3& cam = CGameCamera::GetPosition();
        weatherRegion = RegionAt(cam.x, cam.y);
        oldWeatherType = newWeatherType;
        if (forcedWeatherType >= 0) {
            newWeatherType = static_cast<uint16_t>(forcedWeatherType);
        } else if (cam.z < 950.0f) {
            cycleIndex = (cycleIndex + 1) & (kCycleLength - 1);
            newWeatherType = kRegionCycles[weatherRegion][cycleIndex];
        }
    }
    interpolation = h;

    // Needs the types chosen above. Thunder runs after it but cannot sound in the frame that ends
    // a burst, because it waits until the time is strictly past thunderTime.
    UpdateLightning();
    UpdateThunder();
    UpdateWeights();
    UpdateWind();

    // Must follow UpdateWeights, which moves rain toward its target. Under water the cap pulls it
    // down at once, and it climbs back gradually afterwards.
    rain = std::min(rain, 1.0f - underwaterness);
    float night = 0.0f;
    const float minuteFraction = static_cast<float>(CTimeOfDay::minutes) / 60.0f;
    // Full from 21:00 to 5:59, with an hour's fade on each side: 20:45 gives 0.75 and 6:15 also
    // gives 0.75.
    if (CTimeOfDay::hours < 6 || CTimeOfDay::hours >= 21)
        night = 1.0f;
    else if (CTimeOfDay::hours == 6)
        night = 1.0f - minuteFraction;
    else if (CTimeOfDay::hours == 20)
        night = minuteFraction;
    rainOrFog = std::min(std::max(rain, foggyness), 1.0f);
    lampAmount = std::max({rain, foggyness, stormAmount, night});

    AddRainEffects();
    UpdateEnclosedAmount();
    soundEmitter.Update();
}

void CWeatherSystem::UpdateLightning()
{
    // Both ends of the blend must be storms, so there is no lightning in the hour that leads into
    // or out of one.
    const bool outdoorsStorm = IsStorm(oldWeatherType) && IsStorm(newWeatherType) &&
                               !CAttributeZones::CameraInNoWeatherZone() &&
                               !CAttributeZones::PlayerInNoWeatherZone() && underwaterness <= 0.0f && currentArea == 0;
    // Stops the flash at once but leaves thunderTime alone, so thunder already due is still heard.
    if (!outdoorsStorm) {
        lightningBurst = 0;
        lightningFlash = 0;
        return;
    }
    const uint32_t r = static_cast<uint32_t>(GameRandom());
    const uint32_t now = CFrameClock::gameTimeMs;
    if (!lightningBurst) {
        // Starts a burst when the low 16 bits are below 200. This is rolled once per frame, so the
        // rate of bursts depends on the frame rate.
        if ((r & 0xFFF8u) < 200u) {
            lightningBurst = 1;
            burstStartFrame = CFrameClock::frameCounter;
            lightningFlash = 1;
            flashToggleTime = now;
        } else {
            lightningFlash = 0;
        }
    } else if ((r & 0xF8u) < 24u) {
        lightningBurst = 0;
        // The cap at 20 frames also keeps the unsigned subtraction in the next line from wrapping.
        burstLength = std::min(CFrameClock::frameCounter - burstStartFrame, 20u);
        // A longer burst brings its thunder sooner: 5 frames give a delay of 2250 ms, 20 or more
        // give none.
        thunderTime = now + (20u - burstLength) * 150u;
        lightningFlash = 0;
    } else if (now - flashToggleTime > 50u) {
        const uint8_t flash = static_cast<uint8_t>(GameRandom() & 1);
        if (flash != lightningFlash)
            flashToggleTime = now;
        lightningFlash = flash;
    }
}

void CWeatherSystem::UpdateThunder()
{
    // Zero means no thunder is pending, which is why it is put back to zero after playing.
    if (thunderTime == 0 || CFrameClock::gameTimeMs <= thunderTime)
        return;
    soundEmitter.PlayThunder();
    if (CControlPad* pad = CControlPad::ForPlayer(0))
        pad->StartRumble(static_cast<int16_t>(burstLength * 40u + 100u),
                         static_cast<uint8_t>((burstLength * 2u + 80u) & ~1u), 0);
    thunderTime = 0;
}

void CWeatherSystem::UpdateWeights()
{
    const float f = interpolation;
    const uint32_t o = oldWeatherType;
    const uint32_t n = newWeatherType;
    // Scaled by the time step, so rain takes 200 time-step units to go from 0 to 1 whatever the
    // frame rate.
    const float step = 0.005f * CFrameClock::timeStep;

    stormAmount = Weight(IsStorm, o, n, f);
    // Steps through 0.7, 0.8, 0.9 and 1.0, changing every 8192 ms, so a steady storm still swells
    // and eases.
    const float v = static_cast<float>((CFrameClock::gameTimeMs >> 13) & 3u) * 0.1f + 0.7f;
    rain = MoveToward(rain, stormAmount * v, step);
    sandstorm = MoveToward(sandstorm, Weight([](uint32_t t) { return t == 19; }, o, n, f) * v, step);
    cloudCoverage = Weight([](uint32_t t) { return !IsClear(t); }, o, n, f);
    foggyness = Weight(IsFog, o, n, f);
    fogOnly = Weight([](uint32_t t) { return t == 9; }, o, n, f);
    extraSunny = Weight(IsExtraSunny, o, n, f);

    rainbow = 0.0f;
    // Only when cloud gives way to sun, and only in the first half of that hour. It rises from 0
    // to 1 at f = 0.25 and is back to 0 at 0.5; f = 0.125 gives 0.5.
    if (IsCloudy(o) && IsSunny(n) && f < 0.5f && CTimeOfDay::hours >= 7 && CTimeOfDay::hours <= 20)
        rainbow = 1.0f - 4.0f * std::fabs(f - 0.25f);

    sunGlare = Weight(IsClear, o, n, f);
    if (sunGlare > 0.0f) {
        const float sunHeight = std::clamp(CEnvironmentCycle::sunDirections[CEnvironmentCycle::sunIndex & 15][2], 0.0f, 1.0f);
        // Fades the glare in as the sun rises: it is full once the height passes one seventh, and
        // zero at or below the horizon.
        sunGlare *= std::min(7.0f * sunHeight, 1.0f);
        if (!CWorldMarkers::noMinimumStep)
            sunGlare *= 1.0f - 0.007f * static_cast<float>(GameRandom() & 31);
    }
}

void CWeatherSystem::UpdateWind()
{
    const float f = interpolation;
    // Clamps the types so that an out-of-range value cannot read past the wind table.
    const uint32_t o = std::min<uint32_t>(oldWeatherType, kTypeCount - 1);
    const uint32_t n = std::min<uint32_t>(newWeatherType, kTypeCount - 1);
    wind = kWindByType[n] * f + kWindByType[o] * (1.0f - f);
    // The unclamped value can reach 1.5 and is kept for the sand test and the rain slant; the
    // vector is built from the clamped one.
    windClamped = std::min(wind, 1.0f);
    const float c = windClamped;

    const uint32_t t = CFrameClock::gameTimeMs;
    const uint32_t k = t >> 10;
    // A cosine ease from 0 to 1 over 1024 ms. As k steps up, the entry just reached becomes the
    // starting one, so the wind does not jump.
    const float s = 0.5f - 0.5f * std::cos(kPi * static_cast<float>(t & 1023u) / 1024.0f);
    // The steady part outweighs the noise: at c = 1 the lowest entry, -0.9, still leaves 0.34, so
    // x and y do not reverse. The axes read the table at offsets of 0, 3 and 6 so that they do not
    // move in step.
    float x = 0.7f * c + 0.4f * c * (Noise(k + 1) * s + Noise(k) * (1.0f - s));
    float y = 0.7f * c + 0.4f * c * (Noise(k + 4) * s + Noise(k + 3) * (1.0f - s));
    float z = 0.2f * c * (Noise(k + 6) * (1.0f - s) + Noise(k + 7) * s);

    // Faster turbulence on 256 ms steps, present only above half wind; at c = 1 its weight is 0.2.
    const float l = (c - 0.5f) * 0.4f;
    if (l > 0.0f) {
        const uint32_t m = t >> 8;
        const float u = static_cast<float>(t & 255u) / 256.0f;
        x += l * ((1.0f - u) * Noise(m) + u * Noise(m + 1));
        y += l * ((1.0f - u) * Noise(m + 3) + u * Noise(m + 4));
        z += l * ((1.0f - u) * Noise(m + 6) + u * Noise(m + 7));
    }

    const uint32_t j = t >> 11;
    const float g = 0.5f - 0.5f * std::cos(kPi * static_cast<float>(t & 2047u) / 2048.0f);
    // Scales all three axes alike on 2048 ms steps, changing the strength but not the direction.
    // Halfway between the entries 0.8 and 0.0 the factor is 0.4.
    const float factor = (1.0f - g) * kGust[j & 15] + g * kGust[(j + 1) & 15];
    windVector = CVec3(x * factor, y * factor, z * factor);
    waveScale = std::min(c + 0.3f, 1.0f);
}

void CWeatherSystem::UpdateEnclosedAmount()
{
    // Without the zone flag the target is 0, so the amount fades out after the camera leaves
    // instead of dropping.
    float target = 0.0f;
    if (CAttributeZones::cameraZoneFlags & 0x2000u) {
        const CPlacementMatrix& cam = CGameCamera::cameraMatrix;
        float fx = cam.forward.x;
        float fy = cam.forward.y;
        const float len = std::sqrt(fx * fx + fy * fy);
        // A camera looking straight up or down has no heading; the segment then shrinks to the
        // camera's own position.
        if (len > 0.0f) {
            fx /= len;
            fy /= len;
        }
        const float ax = cam.position.x;
        const float ay = cam.position.y;
        const float bx = ax + fx * 100.0f;
        const float by = ay + fy * 100.0f;
        const float d1 = DistanceToSegment2D(85.0f, -1020.0f, ax, ay, bx, by);
        const float d2 = DistanceToSegment2D(1683.0f, -1956.0f, ax, ay, bx, by);
        // Distance from the nearer of two fixed points to a flat 100-unit line of sight: 30 units
        // give 0.3, and 100 or more give 1.
        target = std::min({d1, d2, 100.0f}) / 100.0f;
    }
    enclosedAmount = MoveToward(enclosedAmount, target, 0.01f * CFrameClock::timeStep);
}

namespace {

float RainUniform(float low, float high) { return low + GameRandomUnit() * (high - low); }

// Weather particles are emitted with the same trailing arguments.
void EmitWeatherParticle(CFxEffectInstance* effect, const CVec3& at, const CVec3& velocity,
                         const CFxParticleParams& params)
{
    effect->EmitParticle(at, velocity, params, 0, 0.0f, -1.0f, 1.2f, 0.6f);
}

// A point ahead of the camera, up to 20 units aside and from 2 below to 5 above it.
CVec3 DriftPoint()
{
    const CVec3 camera = CGameCamera::GetPosition();
    const CVec3& forward = CGameCamera::cameraMatrix.forward;
    const float x = camera.x + forward.x * 10.0f + RainUniform(-20.0f, 20.0f);
    const float y = camera.y + forward.y * 10.0f + RainUniform(-20.0f, 20.0f);
    return CVec3(x, y, camera.z + RainUniform(-2.0f, 5.0f));
}

} // namespace

// Depends on this frame's rain, wind and windVector, so it has to run after UpdateWeights and
// UpdateWind.
void CWeatherSystem::AddRainEffects()
{
    const CVec3 camera = CGameCamera::GetPosition();
    const bool noWeatherZone = CAttributeZones::CameraInNoWeatherZone() || CAttributeZones::PlayerInNoWeatherZone();
    if (noWeatherZone || underwaterness > 0.0f || currentArea != 0 || camera.z > 900.0f)
        return;
    CPedEntity* player = CPlayerRecord::GetPed(-1);
    if (player && player->m_area != 0)
        return;
    if (CGameCamera::IsSeatViewLookingAway() && player && player->IsInVehicle() && player->vehicle &&
        player->vehicle->HasRoof())
        return;

    // Tested before the rain check so that sand can blow in dry weather. Only a blend that
    // includes type 19 lifts the wind this high.
    if (wind > 1.01f)
        AddSandParticles();
    // Carries on while mist is left, so that it can fade out after the rain has stopped.
    if (rain <= 0.1f && rainMist == 0.0f)
        return;

    if (CFxEffectInstance* splash = CFxSystem::PreCreated(CFxSystem::FX_SPLASH)) {
        // The counts grow with rain: 0.5 gives 2 places of 16 splashes, 1.0 gives 5 places of 17.
        // Below 0.2 there are none.
        const int32_t places = static_cast<int32_t>(rain * 5.0f);
        const int32_t perPlace = static_cast<int32_t>(rain * 2.0f) + 15;
        const CFxParticleParams params(1.0f, 1.0f, 1.0f, 0.25f, 0.02f, 0.0f, 0.03f);
        for (int32_t i = 0; i < places; ++i) {
            const int32_t pick = GameRandom();
            float angle;
            if (pick & 1)
                angle = static_cast<float>(GameRandom() & 255) * 2.0f * kPi / 256.0f;
            else
                angle = CGameCamera::viewHeading + static_cast<float>((pick & 255) - 128) * 0.00625f;
            const float distance = GameRandomUnit() * std::max(rain * 10.0f, 40.0f) * 0.5f;
            const CVec3 top(camera.x + std::sin(angle) * distance, camera.y + std::cos(angle) * distance, 40.0f);
            CCollisionContact ground;
            CWorldEntity* hit = nullptr;
            // One ground trace serves all splashes of a place, which share its height. A place
            // where nothing is hit is skipped.
            if (!CWorldGrid::TraceVertical(top, ground, hit, true, false, false, false, false, -40.0f))
                continue;
            const float z = ground.point.z + 0.1f;
            for (int32_t n = 0; n < perPlace; ++n) {
                const float x = top.x + RainUniform(-15.0f, 15.0f);
                const float y = top.y + RainUniform(-15.0f, 15.0f);
                EmitWeatherParticle(splash, CVec3(x, y, z), CVec3(0.0f, 0.0f, 0.0f), params);
            }
        }
    }

    // The step is per call, not scaled by the time step. The mist settles at a fifth of the rain
    // amount.
    rainMist = std::clamp(MoveToward(rainMist, rain * 0.2f, 0.0025f), 0.0f, 1.0f);
    if (GameRandom() % 3 == 0)
        if (CFxEffectInstance* mist = CFxSystem::PreCreated(CFxSystem::FX_SAND2))
            EmitWeatherParticle(mist, DriftPoint(), windVector * 15.0f,
                                CFxParticleParams(0.9f, 0.9f, 1.0f, rainMist, 1.0f, 0.0f, 0.2f));
}

void CWeatherSystem::AddSandParticles()
{
    // At visual quality 0 about half the calls stop here, before the one-in-three roll below.
    if (CMobileSettings::GetValue(CMobileSettings::kVisualQuality) == 0 && (GameRandom() & 1) == 0)
        return;
    if (GameRandom() % 3 != 0)
        return;
    if (CFxEffectInstance* sand = CFxSystem::PreCreated(CFxSystem::FX_SAND2))
        EmitWeatherParticle(sand, DriftPoint(), windVector * 25.0f,
                            CFxParticleParams(0.67f, 0.65f, 0.55f, 0.25f, 1.0f, 0.0f, 0.2f));
}

namespace {

void RainVertex(SgIm3DVertex& v, float x, float y, float z, uint8_t alpha)
{
    v = SgIm3DVertex{};
    v.position = SgV3d{x, y, z};
    v.colour[0] = 210;
    v.colour[1] = 210;
    v.colour[2] = 230;
    v.colour[3] = alpha;
}

} // namespace

void CWeatherSystem::RenderRainStreaks()
{
    if (CFrameClock::codePause)
        return;
    const int32_t down = CEnvironmentCycle::viewDownCounter;
    // At full rain the target is 110, and a viewDownCounter of 32 halves it to 55.
    const int32_t target = static_cast<int32_t>(static_cast<float>(64 - down) / 64.0f *
                                                static_cast<float>(static_cast<int32_t>(rain * 110.0f)));
    // Moves by one per draw, so streaks fade in and out. This comes before the zone checks so that
    // the count keeps following the rain while nothing is drawn.
    if (rainStreakCount < target)
        ++rainStreakCount;
    else if (rainStreakCount > target)
        --rainStreakCount;
    rainStreakCount = std::max(rainStreakCount, 0);
    if (rainStreakCount == 0)
        return;
    const CVec3 camera = CGameCamera::GetPosition();
    if (CAttributeZones::CameraInNoWeatherZone() || CAttributeZones::PlayerInNoWeatherZone() || underwaterness > 0.0f ||
        currentArea != 0 || camera.z > 900.0f)
        return;
    // The count sets the opacity of new streaks, not how many slots are used: 110 gives an alpha
    // of 66.
    const uint8_t fullAlpha = static_cast<uint8_t>(std::min(static_cast<int32_t>(rainStreakCount * 0.6f), 255));
    if (!rainDropsReady) {
        for (CRainDrop& d : rainDrops) {
            // A zeroed slot has z = 0, so the loop below places it near the camera before its
            // first use.
            d = CRainDrop{};
            d.alpha = fullAlpha;
        }
        rainDropsReady = true;
    }
    const CVec3& forward = CGameCamera::cameraMatrix.forward;
    // At quality 0 only the even slots are used, which halves the streaks.
    const int32_t step = CMobileSettings::GetValue(CMobileSettings::kVisualQuality) == 0 ? 2 : 1;
    // The lines are collected in the shared batch of the world effects.
    CRenderScratchBuffer& batch = RenderScratchBuffer;
    // Remembered so that the lines can be taken back if there is no queue to draw them.
    const int32_t keptVertices = batch.vertexCount, keptIndices = batch.indexCount;
    for (int32_t i = 0; i < kRainDropCount; i += step) {
        CRainDrop& d = rainDrops[i];
        const CVec3 at(static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z));
        // A slot is reused once its drop reaches z 0, fades out or is more than 8 units from the
        // camera. The new place is about 6 units ahead, so few slots serve a moving view.
        if (d.z <= 0 || d.alpha == 0 || (at - camera).Length() > 8.0f) {
            d.x = static_cast<int32_t>(camera.x + forward.x * 6.0f + RainUniform(-2.5f, 2.5f));
            d.y = static_cast<int32_t>(camera.y + forward.y * 6.0f + RainUniform(-2.5f, 2.5f));
            d.z = static_cast<int32_t>(camera.z + forward.z * 6.0f + RainUniform(-2.5f, 2.5f));
            d.alpha = fullAlpha;
        }
        const float t = (i & 1) ? wind * 0.1f : rain * 0.1f * wind;
        const float jx = RainUniform(-0.2f, 0.2f), jy = RainUniform(-0.2f, 0.2f), jz = RainUniform(-0.1f, 0.1f);
        const float x = static_cast<float>(d.x), y = static_cast<float>(d.y), z = static_cast<float>(d.z);
        // The tail sits higher and upwind of the head, which slants the streak along its fall; its
        // halved alpha makes it fade.
        const float tailZ = z - t * windVector.z + RainUniform(0.1f, 0.5f) + jz;
        // With the batch full the streak is not drawn, but its drop still falls and fades below.
        if (batch.HasRoom(2, 2)) {
            const int32_t first = batch.vertexCount;
            RainVertex(batch.vertices[first], x + jx, y + jy, z + jz, d.alpha);
            RainVertex(batch.vertices[first + 1], x - windVector.x * t + jx, y - windVector.y * t + jy, tailZ,
                       static_cast<uint8_t>(d.alpha / 2));
            batch.indices[batch.indexCount++] = static_cast<uint16_t>(first);
            batch.indices[batch.indexCount++] = static_cast<uint16_t>(first + 1);
            batch.vertexCount += 2;
        }
        // Truncation makes the fall a whole unit for positive heights: 12 minus 0.05 is stored as
        // 11.
        d.z = static_cast<int32_t>(z - RainUniform(0.01f, 0.1f));
        // Loses at least 2 per draw, so a streak starting at 66 lasts at most 33 draws.
        d.alpha = static_cast<uint8_t>(std::max(0, d.alpha - (2 + static_cast<int32_t>(GameRandomUnit() * 3.0f))));
    }
    if (!gRenderQueue) {
        batch.vertexCount = keptVertices;
        batch.indexCount = keptIndices;
        return;
    }
    // Blended, untextured lines that are hidden by nearer geometry but write no depth, so they do
    // not block what is drawn later.
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_DEPTH_TEST, 1);
    SgRenderStateSet(RS_FOG_ENABLE, 0);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    SgRenderStateSet(RS_TEXTURE_RASTER, 0);
    FlushImmediateBatch(SG_PRIM_LINE_LIST);
    SgRenderStateSet(RS_DEPTH_WRITE, 1);
    SgRenderStateSet(RS_DEPTH_TEST, 1);
    SgRenderStateSet(RS_VERTEX_ALPHA, 0);
}
