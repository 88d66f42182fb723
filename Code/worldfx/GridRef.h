#pragma once
#include <cstdint>

struct SgCamera;

// Names of the 10 x 10 map grid squares (columns A to J, rows 1 to 10), read once at start-up.
class CGridRef {
public:
    static constexpr int32_t kColumns = 10;
    static constexpr int32_t kRows = 10;
    static constexpr int32_t kNameSize = 32;

    // Reads "DATA\\GRIDREF.DAT": lines "%c%d %s" (letter, number, one-word name) store the lower-cased name in the
    // square's entry; empty lines and lines starting with '#' are skipped. Squares off the grid and names that do not
    // fit an entry are rejected.
    static void Load();
    // The entry of a square: (letter - 'A') * 10 + (number - 1); -1 off the grid.
    static int32_t SquareIndex(char letter, int32_t number);

    inline static char gridSquareNames[kColumns * kRows][kNameSize] = {};
};

// Camera-effect hooks of the game camera; they do nothing.
class CCameraEffectHooks {
public:
    static int32_t Init() { return 1; }
    static int32_t SetCamera(SgCamera*) { return 1; }
    static void Apply(SgCamera*, float, float, float, float, int32_t, float) {}
};
