#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/Core/Vec3.h"

// One record of the colour cycle.
struct CEnvironmentRecord {
    CColourRgba sky;
    float farClip;
    float fogDistance;
    // INTERIM: the record fields the scene lights read; a neutral grey day until the cycle runs.
    float ambient[3] = {0.5f, 0.5f, 0.5f};
    float objectAmbient[3] = {0.5f, 0.5f, 0.5f};
    uint16_t skyTop[3] = {128, 128, 128};
    uint16_t skyBottom[3] = {128, 128, 128};
    float directionalLightScale = 1.0f;
    // INTERIM: the corona size and brightness (tenths) the traffic-light and entity coronas read; 1.0 until the cycle
    // runs.
    float spriteSize = 10.0f;
    float spriteBrightness = 10.0f;
    // INTERIM: the water colour (red, green, blue, alpha, 0..255 each) the water surface and the camera's under-water
    // tint read; none until the cycle fills it.
    float water[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // INTERIM: the level-of-detail scale of the world renderer's draw distances; 1.0 until the cycle fills it.
    float lodScale = 1.0f;
};

class CEnvironmentCycle {
public:
    static CColourRgba skyColour;
    static CColourRgba secondSkyColour;
    static float farClip;
    static float fogDistance;
    static void Load();
    static void Update();
    static void ClearOverrides();
    static void SetSecondSkyColour(uint8_t r, uint8_t g, uint8_t b);
    static const CEnvironmentRecord* Current();
    // A colour box of a "tcyc" line of a placement file: the box from corner 1 to corner 2, far clip, extra colour
    // set, strength percent, falloff and lod value.
    static void AddColourBox(const CVec3& corner1, const CVec3& corner2, int32_t farClip, int32_t extraColourSet,
                             float strength, float falloff, float lodValue);
    // INTERIM: what the colour-box table will hold; the boxes added are counted and the last one kept.
    struct CAddedColourBox {
        CVec3 corner1, corner2;
        int32_t farClip, extraColourSet;
        float strength, falloff, lodValue;
    };
    inline static int32_t colourBoxesAdded = 0;
    inline static CAddedColourBox lastColourBox{};
    // INTERIM: the colour-cycle override (an index forced on or cleared) and the day balance surface lighting reads.
    inline static int32_t extraColourIndex = 0;
    inline static uint8_t extraColourOn = 0;
    inline static float dayBalance = 1.0f;
    static void SetExtraColours(int32_t index, int32_t) { extraColourIndex = index; extraColourOn = 1; }
    static void ClearExtraColours(int32_t) { extraColourOn = 0; }
    // INTERIM: the far clip the colour cycle gives at a point; the current one.
    static float EvaluateAt(float, float, float) { return farClip; }

    // INTERIM: the current record, the sun direction ring and the brightness option's ambient delta the scene lights
    // read; the queries answer the current record's channels (ambient scale 1).
    static CEnvironmentRecord current;
    static int32_t sunIndex;
    static float sunDirections[16][3];
    static float brightnessDelta[3];
    // INTERIM: the grey of the horizon below the sky backdrop.
    static uint8_t horizonColour[3];
    static float QueryAmbientRed();
    static float QueryAmbientGreen();
    static float QueryAmbientBlue();
    static float QueryEntityAmbientRed();
    static float QueryEntityAmbientGreen();
    static float QueryEntityAmbientBlue();
    // INTERIM: the light queries of the physics: the third colour triple times its brightness (0) and the two mixing
    // colours (white).
    static float QueryLightSum() { return 0.0f; }
    static float MixColourSum1() { return 765.0f; }
    static float MixColourSum2() { return 765.0f; }
};
