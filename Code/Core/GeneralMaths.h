#pragma once
#include <cstdint>

// Small angle and equation helpers shared by the game systems (single precision throughout).

// Direction angle from point 1 to point 2 in radians, in [-pi, pi].
float DirectionAngleRadians(float x1, float y1, float x2, float y2);
float DirectionAngleDegrees(float x1, float y1, float x2, float y2);
// Into [-180, 180).
float WrapAngleDegrees(float angle);
// Clamped to [-25, 25], then into [-pi, pi).
float WrapAngleRadians(float angle);
// Into [-pi, pi], unclamped: pi and -pi stay as they are.
float WrapAngleToPi(float angle);
// Heading of (x, y) in [0, 2pi]; a positive x with y exactly 0 gives 2pi, the zero vector 0.
float HeadingOfXY(float x, float y);
// Eight-way sector 0..7 of the direction from (x, y) to the origin.
int32_t DirectionOctant(float x, float y);
// Compass sector 0..7 of the ground direction (dx, dy), each centred on its direction: 0 = +y, 2 = +x, 4 = -y,
// 6 = -x, clockwise in 45-degree steps. A zero dy is taken as 0.0001.
uint8_t CompassSector(float dx, float dy);
// 0 when there is no real root; else both roots and 1.
int32_t SolveQuadratic(float* first, float* second, float a, float b, float c);
