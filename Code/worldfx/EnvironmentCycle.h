#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// The frame's colours and numbers for one point: one table entry, or the blend the cycle computes from several.
struct CEnvironmentRecord {
    float ambient[3] = {};
    float objectAmbient[3] = {};
    float rawAmbient[3] = {};
    uint16_t skyTop[3] = {};
    uint16_t skyBottom[3] = {};
    uint16_t sunCore[3] = {};
    uint16_t sunCorona[3] = {};
    float sunSize = 0.0f;
    float spriteSize = 0.0f;
    float spriteBrightness = 0.0f;
    uint16_t shadowStrength = 0;
    uint16_t lightShadowStrength = 0;
    uint16_t poleShadowStrength = 0;
    float farClip = 0.0f;
    float fogStart = 0.0f;
    float lightsOnGroundBrightness = 0.0f;
    uint16_t lowCloud[3] = {};
    uint16_t bottomCloud[3] = {};
    float water[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float colourFilter1[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float colourFilter2[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float cloudAlpha = 0.0f;
    uint32_t spareValue = 0;
    uint16_t weatherEffectValue = 0;
    float directionalLightScale = 0.0f;
    float lodScale = 1.0f;
    float colourMatrix[3][4] = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
};

// A box of the placement files that changes the record near it.
struct CColourBox {
    float minX, minY, minZ, maxX, maxY, maxZ;
    int16_t farClip;     // 0 = none
    uint8_t lod;         // lod value x 32; 32 = no change
    int32_t extraColourSet;  // -1 = none
    float strength;      // 0..1
    float falloff;
};

// The day and weather colour cycle: interpolates the colour table by time, weather and camera into `current`.
class CEnvironmentCycle {
public:
    static constexpr int32_t kBoxCapacity = 32;
    static constexpr int32_t kSunRing = 16;
    static constexpr int32_t kViewDownMax = 64;

    static CEnvironmentRecord current;
    inline static CColourBox colourBoxes[kBoxCapacity] = {};
    inline static int32_t colourBoxCount = 0;
    inline static int32_t extraHourSlot = 0;
    inline static int32_t extraRow = 0;
    inline static int32_t extraActive = 0;
    inline static float extraBlend = 0.0f;
    inline static int32_t viewDownCounter = 0;
    inline static int32_t sunIndex = 0;
    static float sunDirections[kSunRing][3];
    // The sun shadow rings the shadow store fills: offset x, offset y, front x, front y, side x, side y.
    inline static float sunShadowRings[6][kSunRing] = {};
    inline static uint8_t horizonColour[3] = {};
    inline static float brightnessDelta[3] = {};
    inline static CVec3 lightDirection{0.0f, 0.0f, 0.0f};

    // The tables come from the colour-cycle files.
    static void Load();
    static void Update();
    static void Interpolate(CEnvironmentRecord* record, float x, float y, float z);
    // The far clip at a point without the override.
    static float EvaluateAt(float x, float y, float z);
    static void SetExtraColours(int32_t index, int32_t fadeIn);
    static void ClearExtraColours(int32_t keepBlend);
    static void ResetOverride();
    static void Shutdown() {}
    // A colour box of a "tcyc" line of a placement file: the box from corner 1 to corner 2, far clip, extra colour
    // set, strength percent, falloff and lod value. Boxes beyond the table's 32 are dropped.
    static void AddColourBox(const CVec3& corner1, const CVec3& corner2, int32_t farClip, int32_t extraColourSet,
                             float strength, float falloff, float lodValue);

    static float QueryAmbientRed();
    static float QueryAmbientGreen();
    static float QueryAmbientBlue();
    static float QueryEntityAmbientRed();
    static float QueryEntityAmbientGreen();
    static float QueryEntityAmbientBlue();
    static float QueryLightRed();
    static float QueryLightGreen();
    static float QueryLightBlue();

    static void GetEntry(CEnvironmentRecord* record, int32_t slot, int32_t row);
    static void Blend(CEnvironmentRecord* out, const CEnvironmentRecord& a, const CEnvironmentRecord& b,
                      bool skipColours, float wa, float wb);
    static const CColourBox* FindColourBox(float* weight, bool skipLodNeutral, bool farClipOnly,
                                           const CColourBox* excluded, float x, float y, float z);
};
