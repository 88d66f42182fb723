#include "Code/worldfx/EnvironmentCycle.h"

#include <cmath>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/Vec3.h"
#include "Code/worldfx/EnvironmentCycleTables.h"

namespace {

constexpr int32_t kSlotHours[CYCLE_SLOTS + 1] = {0, 5, 6, 7, 12, 19, 20, 22, 24};
constexpr uint8_t kHorizonGrey[CYCLE_SLOTS] = {30, 30, 30, 50, 60, 60, 50, 35};

// Table columns of the fields read here.
enum : int32_t {
    kColAmbient = 1,
    kColObjectAmbient = 4,
    kColSkyTop = 10,
    kColSkyBottom = 13,
    kColDirectional = 52,
};

float Column(int32_t column, int32_t slot, int32_t row, int32_t channel)
{
    return environmentCycleTables.bytes[column + channel][slot][row];
}

// The time of day's slot, the next slot and the weight of the next.
void FindSlot(int32_t* slot, int32_t* next, float* weight)
{
    float t = static_cast<float>(CTimeOfDay::hours) + static_cast<float>(CTimeOfDay::minutes) / 60.0f +
              static_cast<float>(CTimeOfDay::secondsInMinute) / 3600.0f;
    if (t > 23.999f)
        t = 23.999f;
    int32_t s = 0;
    while (s < CYCLE_SLOTS - 1 && t >= static_cast<float>(kSlotHours[s + 1]))
        ++s;
    *slot = s;
    *next = (s + 1) & 7;
    *weight = (t - static_cast<float>(kSlotHours[s])) / static_cast<float>(kSlotHours[s + 1] - kSlotHours[s]);
}

float FarClipCap()
{
    switch (CMobileSettings::GetValue(CMobileSettings::kVisualQuality)) {
    case 0: return 450.0f;
    case 1: return 625.0f;
    case 2: return 720.0f;
    default: return 800.0f;
    }
}

} // namespace

CColourRgba CEnvironmentCycle::skyColour = {0, 0, 0, 255};
CColourRgba CEnvironmentCycle::secondSkyColour = {0, 0, 0, 255};
float CEnvironmentCycle::farClip = 800.0f;
float CEnvironmentCycle::fogDistance = 100.0f;
// The tables come from the colour-cycle files; a failure has been reported by the reader.
void CEnvironmentCycle::Load() { CDataFileLoader::LoadTimeCycle(); }
// INTERIM: nothing loaded or drawn yet.
void CEnvironmentCycle::ClearOverrides() {}
// INTERIM: nothing loaded or drawn yet.
void CEnvironmentCycle::SetSecondSkyColour(uint8_t r, uint8_t g, uint8_t b) { secondSkyColour = CColourRgba(r, g, b, 255); }
// INTERIM: the record Update last computed.
const CEnvironmentRecord* CEnvironmentCycle::Current() { return &current; }

// INTERIM: the colour cycle's current record and queries the scene lights read.
CEnvironmentRecord CEnvironmentCycle::current = {CColourRgba(0, 0, 0, 255), 800.0f, 100.0f};
// INTERIM: the colour cycle's sun direction ring; the sun stands high in the south-east.
int32_t CEnvironmentCycle::sunIndex = 0;
// INTERIM: the colour cycle's sun direction ring.
float CEnvironmentCycle::sunDirections[16][3] = {{0.5f, -0.5f, 0.7071068f}};
// INTERIM: the brightness option adds nothing.
float CEnvironmentCycle::brightnessDelta[3] = {0, 0, 0};
// INTERIM: the horizon's grey, set by the cycle's update.
uint8_t CEnvironmentCycle::horizonColour[3] = {0, 0, 0};
// INTERIM: the colour cycle's queries.
float CEnvironmentCycle::QueryAmbientRed() { return current.ambient[0]; }
// INTERIM: the colour cycle's queries.
float CEnvironmentCycle::QueryAmbientGreen() { return current.ambient[1]; }
// INTERIM: the colour cycle's queries.
float CEnvironmentCycle::QueryAmbientBlue() { return current.ambient[2]; }
// INTERIM: the colour cycle's queries.
float CEnvironmentCycle::QueryEntityAmbientRed() { return current.objectAmbient[0]; }
// INTERIM: the colour cycle's queries.
float CEnvironmentCycle::QueryEntityAmbientGreen() { return current.objectAmbient[1]; }
// INTERIM: the colour cycle's queries.
float CEnvironmentCycle::QueryEntityAmbientBlue() { return current.objectAmbient[2]; }

// INTERIM: stands in for the colour cycle's interpolation: weather row 0 between the time of day's two slots.
void CEnvironmentCycle::Update()
{
    int32_t s, n;
    float f;
    FindSlot(&s, &n, &f);
    const float g = 1.0f - f;
    auto blend = [&](int32_t column, int32_t channel) {
        return Column(column, s, 0, channel) * g + Column(column, n, 0, channel) * f;
    };
    CEnvironmentRecord& r = current;
    for (int32_t c = 0; c < 3; ++c) {
        r.ambient[c] = std::floor(blend(kColAmbient, c)) / 255.0f;
        r.objectAmbient[c] = std::floor(blend(kColObjectAmbient, c)) / 255.0f;
        r.skyTop[c] = static_cast<uint16_t>(blend(kColSkyTop, c));
        r.skyBottom[c] = static_cast<uint16_t>(blend(kColSkyBottom, c));
    }
    r.directionalLightScale = blend(kColDirectional, 0) / 100.0f;
    float clip = static_cast<float>(environmentCycleTables.words[0][s][0]) * g +
                 static_cast<float>(environmentCycleTables.words[0][n][0]) * f;
    if (clip > FarClipCap())
        clip = FarClipCap();
    r.farClip = clip;
    r.fogDistance = static_cast<float>(environmentCycleTables.words[1][s][0]) * g +
                    static_cast<float>(environmentCycleTables.words[1][n][0]) * f;
    r.sky = CColourRgba(static_cast<uint8_t>(r.skyTop[0]), static_cast<uint8_t>(r.skyTop[1]),
                        static_cast<uint8_t>(r.skyTop[2]), 255);
    skyColour = r.sky;
    farClip = r.farClip;
    fogDistance = r.fogDistance;

    const uint8_t horizon = static_cast<uint8_t>(static_cast<int32_t>(g * kHorizonGrey[s] + f * kHorizonGrey[n]) & 255);
    horizonColour[0] = horizonColour[1] = horizonColour[2] = horizon;

    sunIndex = (sunIndex + 1) & 15;
    const float a = (static_cast<float>(CTimeOfDay::hours) * 60.0f + static_cast<float>(CTimeOfDay::minutes) +
                     static_cast<float>(CTimeOfDay::secondsInMinute) / 60.0f) *
                    0.004363323f;
    CVec3 sun(std::sin(a) + 0.7f, -0.7f, 0.2f - std::cos(a));
    sun.MakeUnit();
    sunDirections[sunIndex][0] = sun.x;
    sunDirections[sunIndex][1] = sun.y;
    sunDirections[sunIndex][2] = sun.z;
}

// INTERIM: no colour-box table yet; the box is counted and kept as the last one.
void CEnvironmentCycle::AddColourBox(const CVec3& corner1, const CVec3& corner2, int32_t farClip,
                                     int32_t extraColourSet, float strength, float falloff, float lodValue)
{
    lastColourBox = {corner1, corner2, farClip, extraColourSet, strength, falloff, lodValue};
    ++colourBoxesAdded;
}
