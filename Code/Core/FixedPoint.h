#pragma once
#include <cstdint>

// A coordinate in eighths of a unit as the 16-bit records keep it: truncated toward zero, held to the 16-bit range
// (a value read from a file may be out of range or not a number; those give the lowest value).
inline int16_t ToEighths(float v)
{
    const float e = v * 8.0f;
    if (!(e > -32768.0f))
        return -32768;
    if (e > 32767.0f)
        return 32767;
    return static_cast<int16_t>(e);
}
