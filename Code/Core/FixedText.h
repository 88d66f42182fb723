#pragma once

#include <cstddef>
#include <cstring>

// Copies into fixed-size character fields, padding the rest with zeros (a null source clears the field).

// At most N - 1 characters: the field always ends in a terminator.
template <size_t N>
inline void CopyTerminated(char (&dst)[N], const char* src)
{
    const size_t n = src ? strnlen(src, N - 1) : 0;
    std::memcpy(dst, src ? src : "", n);
    std::memset(dst + n, 0, N - n);
}

// Up to N characters: a name that fills the field has no terminator, as the field's stored form allows.
template <size_t N>
inline void CopyPadded(char (&dst)[N], const char* src)
{
    const size_t n = src ? strnlen(src, N) : 0;
    std::memcpy(dst, src ? src : "", n);
    std::memset(dst + n, 0, N - n);
}
