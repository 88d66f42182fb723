#pragma once
#include <cstdint>

// The screen-shape tests layouts choose by: their cache is fixed by the first IsTallLargeScreen.
inline int32_t screenShapeAnswer = 0;
inline uint8_t screenShapeCached = 0;
inline float screenShapeAspect = 0.0f;   // long side / short side; 0 until measured

// 1 when the screen is elongated (aspect above 1.6) and dense (a long side above 1200 pixels).
int32_t IsTallLargeScreen();
// 1 when the measured aspect is at least 2; never measures the screen itself.
int32_t IsExtraTallScreen();
