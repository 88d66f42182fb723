#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

// The value forms of the arithmetic and compare commands. Integer results wrap as 32-bit words.
namespace script_arith {

inline int32_t LoadInt(const void* var)
{
    int32_t v;
    std::memcpy(&v, var, 4);
    return v;
}
inline float LoadFloat(const void* var)
{
    float v;
    std::memcpy(&v, var, 4);
    return v;
}
inline void StoreInt(void* var, int32_t v) { std::memcpy(var, &v, 4); }
inline void StoreFloat(void* var, float v) { std::memcpy(var, &v, 4); }
inline float AsFloat(int32_t bits)
{
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

inline int32_t Add(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t Sub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t Mul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// A divisor of 0 gives 0; -1 negates (the most negative value stays); otherwise truncated toward zero.
inline int32_t Div(int32_t a, int32_t b)
{
    if (b == 0)
        return 0;
    if (b == -1)
        return Sub(0, a);
    return a / b;
}
inline int32_t Abs(int32_t a) { return a < 0 ? Sub(0, a) : a; }
// Float to integer toward zero; values beyond the integer range saturate and NaN gives 0.
inline int32_t Truncate(float f)
{
    if (std::isnan(f))
        return 0;
    if (f >= 2147483648.0f)
        return INT32_MAX;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(f);
}

} // namespace script_arith
