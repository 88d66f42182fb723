#pragma once
#include <cstdint>
#include <cstring>

// The text lists a script builds for the list widgets: four lists of up to 256 rows of 8-character keys, one of
// them current.
struct CScriptListTexts {
    static constexpr int32_t kLists = 4;
    static constexpr int32_t kRows = 256;
    static constexpr int32_t kKeySize = 8;

    inline static char keys[kLists][kRows][kKeySize + 1] = {};
    inline static int32_t rowCount[kLists] = {};
    inline static int32_t current = 0;

    // Makes list 1-4 current and empties it; other numbers change nothing.
    static void Begin(int32_t list)
    {
        if (list < 1 || list > kLists)
            return;
        current = list - 1;
        rowCount[current] = 0;
    }
    // Appends the key as the next row of the current list; a full list takes no more.
    static void Append(const char* key)
    {
        int32_t& n = rowCount[current];
        if (n >= kRows)
            return;
        std::memcpy(keys[current][n], key, kKeySize);
        keys[current][n][kKeySize] = 0;
        ++n;
    }
};
