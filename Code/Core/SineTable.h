#pragma once
#include <cstdint>

// 256 steps to a full turn; cosine of step i is SineTable[(i + 64) & 255].
extern float SineTable[256];

void InitSineTable();

inline float SineOfStep(uint8_t step) { return SineTable[step]; }
inline float CosineOfStep(uint8_t step) { return SineTable[(step + 64) & 255]; }
