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

// A float read from a file truncated toward zero to an integer; one past the 32-bit range or not a number gives 0
// (past that range a float is a whole multiple of 256, so the bytes cut from it are 0 as well).
inline int32_t TruncateToInt(float v)
{
    if (!(v > -2147483648.0f && v < 2147483648.0f))
        return 0;
    return static_cast<int32_t>(v);
}
