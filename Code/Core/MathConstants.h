#pragma once

// Angles in single precision, shared so that every file uses the same rounding.
inline constexpr float kPi = 3.14159265f;
inline constexpr float kTwoPi = 6.2831853f;
