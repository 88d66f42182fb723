/*
 * Compares the table-driven name hash with a slow bit-by-bit CRC-32 and with known results. Keys
 * are the raw CRC state with no final inversion, so an empty name gives the start value and a key
 * can be continued with more text. The upper-case form must equal the plain key of the upper-cased
 * name.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "Code/Core/NameKey.h"

namespace {

// Bit-by-bit CRC-32 without the final inversion, independent of the table.
uint32_t BitwiseKey(const std::string& s, uint32_t value = 0xFFFFFFFFu)
{
    for (unsigned char ch : s) {
        value ^= ch;
        // 0 - 1 is all ones and 0 - 0 is zero, so the polynomial is applied only when the low bit
        // is set.
        for (int k = 0; k < 8; ++k)
            value = (value >> 1) ^ (0xEDB88320u & (0u - (value & 1u)));
    }
    return value;
}

TEST(NameKey, KnownValues)
{
    EXPECT_EQ(NameKey("abc"), 0xCADBBE3Du);
    EXPECT_EQ(NameKeyUpperCase("abc"), 0x5C7CFCB7u);
    EXPECT_EQ(NameKey(""), 0xFFFFFFFFu);
    EXPECT_EQ(NameKeyUpperCase(""), 0xFFFFFFFFu);
    EXPECT_EQ(NameKey("123456789"), ~0xCBF43926u);   // the standard check value, not inverted
    EXPECT_EQ(CrcTable[0], 0u);
    EXPECT_EQ(CrcTable[255], 0x2D02EF8Du);
}

TEST(NameKey, AgreesWithABitwiseCrc)
{
    const char* names[] = {"player", "PLAYER", "infernus", "FEM_OK", "vrx3.ini", "a", "\x80\xFF high bytes",
                           "a much longer model name used by the streaming tables_01"};
    for (const char* n : names) {
        EXPECT_EQ(NameKey(n), BitwiseKey(n)) << n;
        std::string upper(n);
        for (char& c : upper)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(NameKeyUpperCase(n), BitwiseKey(upper)) << n;
    }
    EXPECT_EQ(NameKeyUpperCase("Infernus"), NameKey("INFERNUS"));
    EXPECT_EQ(NameKeyContinue(NameKey("model_"), "name"), NameKey("model_name"));
    EXPECT_EQ(NameKeyContinue(0x1234u, nullptr), 0x1234u);
}

} // namespace
