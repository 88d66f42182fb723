#pragma once
#include <cstdint>

struct SgClump;
struct SgMaterial;
struct SgTexture;

class CNumberPlates {
public:
    // INTERIM: the plate tables and the plate set-up; nothing is built yet, so both succeed unless a caller has
    // marked the set-up as failing.
    inline static bool setupFails = false;
    static bool Init() { return true; }
    static bool Setup() { return !setupFails; }
    static void Shutdown();
    // INTERIM: a plate text of `length` characters; blanks until the plates are built.
    static void MakeRandomText(char* text, int32_t length)
    {
        for (int32_t i = 0; i < length; ++i)
            text[i] = ' ';
    }
    // INTERIM: the number-plate material of a clump; none is found until the plates are built.
    static SgMaterial* FindPlateMaterial(SgClump*, const char*, uint8_t) { return nullptr; }
    // INTERIM: puts the model's plate material on the "carplate" materials of a vehicle clump (or of its fitted
    // parts) and the background on its "carpback" ones; nothing is swapped yet: the calls are counted and the last
    // arguments kept. 0 when the model has no plate material.
    inline static int32_t applyCalls = 0;
    inline static SgClump* lastApplyClump = nullptr;
    inline static SgMaterial* lastApplyMaterial = nullptr;
    static int32_t ApplyToVehicle(SgClump* clump, SgMaterial* plateMaterial, uint8_t backgroundType)
    {
        (void)backgroundType;
        ++applyCalls;
        lastApplyClump = clump;
        lastApplyMaterial = plateMaterial;
        return plateMaterial ? 1 : 0;
    }
    // INTERIM: a vehicle's own 64 x 16 plate texture with the 8 characters in the style: none is drawn yet.
    static SgTexture* BuildPlateTexture(const char*, uint8_t) { return nullptr; }
};
