#pragma once
#include <cstdint>

struct SgClump;
struct SgMaterial;
struct SgTexture;

// Registration plates: each vehicle model gets a random text rendered from the "platecharset" glyph atlas into a
// 64 x 16 texture on its "carplate" materials, and one of three backgrounds on its "carpback" materials.
class CNumberPlates {
public:
    // Glyph atlases are four 8 x 16 glyphs wide: 32 bytes of a 32-bit row per glyph, 16 rows.
    static constexpr int32_t kGlyphBytes = 32;
    static constexpr int32_t kGlyphRows = 16;
    static constexpr int32_t kAtlasWidth = 32;
    static constexpr int32_t kCharSetRows = 10;
    static constexpr int32_t kPlateChars = 8;
    static constexpr uint32_t kCharSetFilterAddressing = 0x3301;
    static constexpr uint32_t kBackgroundFilterAddressing = 0x3302;
    static constexpr int32_t kPlateRasterFlags = 0x1504;
    static constexpr uint8_t kTypeByRegion = 255;
    // The textures read at start-up, from this dictionary.
    static constexpr const char* kDictionary = "vehicle";
    static constexpr const char* kCharSetName = "platecharset";
    static constexpr const char* kBackgroundNames[3] = {"plateback1", "plateback2", "plateback3"};

    // The character set stays locked for reading while the game runs.
    inline static SgTexture* charSet = nullptr;
    inline static uint8_t* charSetPixels = nullptr;
    inline static SgTexture* backgrounds[3] = {};

    // Reads the character set and the three backgrounds from "vehicle" and locks the character set; false when the
    // lock fails (or the atlas is too small for its glyph table).
    static bool Init();
    static void Shutdown();
    // Random text: letter, letter, digit, digit, then per further group of four a space, a digit and two letters.
    // 0 (buffer untouched) when count < 4.
    static int32_t GenerateText(char* buffer, int32_t count);
    // Puts a plate texture of the text on every "carplate" material of the clump and the background on every
    // "carpback" one; answers the last "carplate" material, or null.
    static SgMaterial* SetupModelPlate(SgClump* clump, const char* text, uint8_t backgroundType);
    // An instance clump or fitted part: its "carplate" materials become the model's plate material and its "carpback"
    // ones get the background. 0 when the model has no plate material.
    static int32_t ApplyToVehicle(SgClump* clump, SgMaterial* plateMaterial, uint8_t backgroundType);
    // A new 64 x 16 texture showing the text's first 8 characters (blanks after its end); null on failure.
    static SgTexture* BuildPlateTexture(const char* text);

    // Byte offset of a character's glyph in the atlas at the given row stride.
    static int32_t GlyphOffset(char c, int32_t stride);
    // The background of a type (255: by the weather region); null when not loaded.
    static SgTexture* Background(uint8_t type);
};
