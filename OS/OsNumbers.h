#pragma once
#include <cstdint>

// A number's whole part toward zero, held to the 32-bit range; 0 for one that is not a number. For values read from
// files, scripts and servers, which may hold any number.
inline int32_t OsTruncateToInt32(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}
