/*
 * Computes name keys byte by byte through the compile-time table, with the plain form built on the
 * continuing one.
 */
#include "Code/Core/NameKey.h"

#include <cctype>

static_assert(CrcTable[1] == 0x77073096u && CrcTable[2] == 0xEE0E612Cu && CrcTable[3] == 0x990951BAu);

// A key is also the running state, so continuing NameKey("ab") over "c" equals NameKey("abc").
uint32_t NameKeyContinue(uint32_t value, const char* text)
{
    if (!text)
        return value;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        value = CrcTable[(value ^ *p) & 0xFF] ^ (value >> 8);
    return value;
}

uint32_t NameKey(const char* text) { return NameKeyContinue(0xFFFFFFFFu, text); }

uint32_t NameKeyUpperCase(const char* text)
{
    uint32_t value = 0xFFFFFFFFu;
    if (!text)
        return value;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        // toupper needs an unsigned char value, and its result follows the C locale.
        const unsigned char ch = static_cast<unsigned char>(toupper(*p));
        value = CrcTable[(value ^ ch) & 0xFF] ^ (value >> 8);
    }
    return value;
}
