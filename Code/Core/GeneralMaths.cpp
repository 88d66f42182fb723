/*
 * Converts 2D directions to angles and sectors, wraps angles into one turn and solves quadratics,
 * without shared state. The direction helpers build on DirectionAngleRadians, which measures from
 * -y with +x at about pi/2; HeadingOfXY instead measures from +x towards +y, so their results are
 * not interchangeable.
 */
#include "Code/Core/GeneralMaths.h"

#include <cmath>

#include "Code/Core/MathConstants.h"

namespace {
constexpr float kHalfPi = 1.5707964f;
constexpr float kThreeHalfPi = kPi + kHalfPi;
constexpr float kEighthPi = 0.3926991f;
constexpr float kDegreesPerRadian = 57.295776f;
} // namespace

float DirectionAngleRadians(float x1, float y1, float x2, float y2)
{
    const float dx = x2 - x1;
    float dy = y2 - y1;
    if (dy == 0.0f)
        dy = 0.0001f;
    const float a = atanf(dx / dy);
    if (dy <= 0.0f)
        return -a;
    // A dx of 0 takes the negative side, so straight +y yields -pi, not pi.
    return dx > 0.0f ? kPi - a : -kPi - a;
}

float DirectionAngleDegrees(float x1, float y1, float x2, float y2)
{
    return DirectionAngleRadians(x1, y1, x2, y2) * kDegreesPerRadian;
}

float WrapAngleDegrees(float angle)
{
    // Infinity would never leave the loops below, since subtracting 360 leaves it infinite.
    if (!std::isfinite(angle))
        return angle;
    // Far out, subtracting 360 no longer changes a float: reduce first so the loops end.
    if (fabsf(angle) > 1.0e6f)
        angle = fmodf(angle, 360.0f);
    while (angle >= 180.0f)
        angle -= 360.0f;
    while (angle < -180.0f)
        angle += 360.0f;
    return angle;
}

float WrapAngleToPi(float angle)
{
    while (angle > kPi)
        angle -= kTwoPi;
    while (angle < -kPi)
        angle += kTwoPi;
    return angle;
}

float WrapAngleRadians(float angle)
{
    // The clamp bounds the loops to four turns: 25 ends near -0.13, and 100 gives the same.
    if (angle > 25.0f)
        angle = 25.0f;
    else if (angle < -25.0f)
        angle = -25.0f;
    while (angle >= kPi)
        angle -= kTwoPi;
    while (angle < -kPi)
        angle += kTwoPi;
    return angle;
}

float HeadingOfXY(float x, float y)
{
    if (x == 0.0f && y == 0.0f)
        return 0.0f;
    // Dividing by the larger component keeps the ratio within 1 and the divisor non-zero.
    if (fabsf(x) < fabsf(y)) {
        if (y > 0.0f)
            return x > 0.0f ? kHalfPi - atanf(x / y) : kHalfPi + atanf(-x / y);
        return x > 0.0f ? kThreeHalfPi + atanf(-x / y) : kThreeHalfPi - atanf(x / y);
    }
    if (y > 0.0f)
        return x > 0.0f ? atanf(y / x) : kPi - atanf(y / -x);
    return x > 0.0f ? kTwoPi - atanf(y / -x) : kPi + atanf(y / x);
}

int32_t DirectionOctant(float x, float y)
{
    float c = DirectionAngleRadians(x, y, 0.0f, 0.0f);
    if (c < 0.0f)
        c += kTwoPi;
    // The added half sector centres each sector on its direction: (1, 0) gives c = 3pi/2, then
    // 2.5, so sector 2.
    float d = kTwoPi - c + kEighthPi;
    if (d >= kTwoPi)
        d -= kTwoPi;
    // Rounding can land exactly on 8, which is sector 0 again.
    return static_cast<int32_t>(floorf(d / kTwoPi * 8.0f)) & 7;
}

uint8_t CompassSector(float dx, float dy)
{
    if (dy == 0.0f)
        dy = 0.0001f;
    // Clockwise from +y, in (-pi, pi].
    const float angle = atan2f(dx, dy);
    // The mask wraps negative sectors: -x gives -2, which becomes 6.
    return static_cast<uint8_t>(static_cast<int32_t>(floorf(angle / (kEighthPi + kEighthPi) + 0.5f)) & 7);
}

// Leaves both outputs untouched when returning 0. Requires a non-zero a, the divisor; a negative a
// puts the larger root first.
int32_t SolveQuadratic(float* first, float* second, float a, float b, float c)
{
    const float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f)
        return 0;
    const float root = sqrtf(disc);
    *first = (-b - root) * 0.5f / a;
    *second = (root - b) * 0.5f / a;
    return 1;
}
