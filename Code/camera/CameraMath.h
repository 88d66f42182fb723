#pragma once
#include <cmath>

#include "Code/Core/Vec3.h"
#include "Code/Core/WorldEntity.h"

// Angle, vector and entity helpers the camera's views share.
namespace CameraMath {

inline constexpr float kPi = 3.14159265f;

// An angle moved by whole turns into [-pi, pi).
inline float Wrap(float a)
{
    while (a >= kPi)
        a -= 2.0f * kPi;
    while (a < -kPi)
        a += 2.0f * kPi;
    return a;
}

// An angle moved by whole turns into [-pi, pi].
inline float WrapClosed(float a)
{
    while (a > kPi)
        a -= 2.0f * kPi;
    while (a < -kPi)
        a += 2.0f * kPi;
    return a;
}

// Shifts a by whole turns to lie within pi of b.
inline float Near(float a, float b)
{
    if (a - b > kPi)
        a -= 2.0f * kPi;
    else if (a - b < -kPi)
        a += 2.0f * kPi;
    return a;
}

inline CVec3 Unit(CVec3 v)
{
    v.MakeUnit();
    return v;
}

// The view direction of an orbit heading and pitch.
inline CVec3 FrontOf(float heading, float pitch)
{
    return CVec3(-std::cos(heading) * std::cos(pitch), -std::sin(heading) * std::cos(pitch), std::sin(pitch));
}

// Rounds each coordinate to the nearest multiple of 0.0001, halves away from zero.
inline void Quantise(CVec3& p)
{
    p.x = std::round(p.x * 10000.0f) / 10000.0f;
    p.y = std::round(p.y * 10000.0f) / 10000.0f;
    p.z = std::round(p.z * 10000.0f) / 10000.0f;
}

inline bool IsPed(const CWorldEntity* e) { return e && e->GetType() == ENTITY_TYPE_PED; }
inline bool IsVehicle(const CWorldEntity* e) { return e && e->GetType() == ENTITY_TYPE_VEHICLE; }

} // namespace CameraMath
