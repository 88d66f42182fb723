#pragma once
// Constants shared by tests of several folders.
#include <numbers>

inline constexpr float kPi = std::numbers::pi_v<float>;
