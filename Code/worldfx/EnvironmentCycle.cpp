/*
 * Builds the record of colours, distances and light values that the renderer uses for a given
 * point, time and weather. Load fills the tables, Update then evaluates the camera position into
 * the shared current record, and the Query functions read that record. Interpolate does the work:
 * it blends table entries by time, weather and camera height, then lets colour boxes, the override
 * set, water and enclosed spaces pull the result towards their own values. Ambient stays in 0..255
 * until those blends are done, so brightness, map edge and vision modes must come last. EvaluateAt
 * runs the same path on a scratch record and returns just the far clip.
 */
#include "Code/worldfx/EnvironmentCycle.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/DataFileLoader.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/camera/GameCamera.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "Code/worldfx/EnvironmentCycleTables.h"
#include "Code/worldfx/PostProcessing.h"
#include "Code/worldfx/ShadowStore.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

// Nine boundaries close eight slots: slot s runs from entry s up to, but not including, entry s +
// 1. The final 24 gives the last slot a width to divide by.
constexpr int32_t kSlotHours[CYCLE_SLOTS + 1] = {0, 5, 6, 7, 12, 19, 20, 22, 24};
// One grey level per slot, blended between neighbouring slots for the horizon colour.
constexpr uint8_t kHorizon[CYCLE_SLOTS] = {30, 30, 30, 50, 60, 60, 50, 35};

// Table columns by record field.
enum : int32_t {
    // A colour takes consecutive columns from the one named here: three for most, four for water
    // and the two filters, so water fills 37 to 40 and the first filter starts at 41.
    kColAmbient = 1,
    kColObjectAmbient = 4,
    kColSkyTop = 10,
    kColSkyBottom = 13,
    kColSunCore = 16,
    kColSunCorona = 19,
    kColSunSize = 22,
    kColSpriteSize = 23,
    kColSpriteBrightness = 24,
    kColShadow = 25,
    kColLightShadow = 26,
    kColPoleShadow = 27,
    kColGroundLights = 30,
    kColLowCloud = 31,
    kColBottomCloud = 34,
    kColWater = 37,
    kColFilter1 = 41,
    kColFilter2 = 45,
    kColCloudAlpha = 49,
    kColSpare = 50,
    kColWeatherEffect = 51,
    kColDirectional = 52,
};

uint8_t Byte(int32_t column, int32_t slot, int32_t row) { return environmentCycleTables.bytes[column][slot][row]; }

// A signed byte column kept in its tenths: its readers divide by 10.
float Tenths(int32_t column, int32_t slot, int32_t row)
{
    // The cast to a signed byte comes first, so a stored 255 reads as -1 and not 255. No division
    // happens here: a stored 15 returns 15.0.
    return static_cast<float>(static_cast<int8_t>(Byte(column, slot, row)));
}

// For integer fields the result is truncated, not rounded: 10 and 11 at half weight each give 10.
// Weights are expected to add up to 1, which keeps a byte result within range.
template <typename T>
T Mix(T a, T b, float wa, float wb)
{
    return static_cast<T>(static_cast<float>(a) * wa + static_cast<float>(b) * wb);
}

float FarClipCap()
{
    // The upper limit that Blend puts on the far clip, by quality setting. Values other than 0, 1
    // and 2 get the longest distance.
    switch (CMobileSettings::GetValue(CMobileSettings::kVisualQuality)) {
    case 0: {
        // The lowest quality has two limits, and being in a vehicle of physics class 3 or 4 raises
        // it to that of setting 1. The null test covers a player on foot.
        const CVehicleEntity* vehicle = CPlayerRecord::GetVehicle(0, false);
        return vehicle && (vehicle->physicsClass == 3 || vehicle->physicsClass == 4) ? 625.0f : 450.0f;
    }
    case 1: return 625.0f;
    case 2: return 720.0f;
    default: return 800.0f;
    }
}

// A fully black sky top marks a set without sky colours of its own. Callers pass the result to
// Blend as skipColours, so the sky, sun and cloud colours already in the record survive.
bool SkyIsBlack(const CEnvironmentRecord& r) { return r.skyTop[0] == 0 && r.skyTop[1] == 0 && r.skyTop[2] == 0; }

// Distance of a coordinate beyond the map's -3000..3000.
float BeyondEdge(float v) { return std::max(0.0f, std::fabs(v) - 3000.0f); }

} // namespace

// Update rewrites this record in place, so readers see values from the latest evaluation.
CEnvironmentRecord CEnvironmentCycle::current;
float CEnvironmentCycle::sunDirections[kSunRing][3] = {};

void CEnvironmentCycle::Load()
{
    CDataFileLoader::LoadTimeCycle();
    lightDirection = CVec3(environmentCycleTables.lightDirection[0], environmentCycleTables.lightDirection[1],
                           environmentCycleTables.lightDirection[2]);
    // Interpolate steps this counter up while the camera looks steeply down, a no-weather zone
    // applies or a cutscene runs, and down otherwise. It sets a floor under the far clip of
    // 10.15625 per step, so a count of 64 forces at least 650, even past the quality limit.
    viewDownCounter = 0;
    extraActive = 0;
}

void CEnvironmentCycle::Update()
{
    const CVec3& camera = CGameCamera::GetPosition();
    Interpolate(&current, camera.x, camera.y, camera.z);
}

// Copies one slot and row into a record without blending. Ambient is left in 0..255 and rawAmbient
// is not set; Interpolate handles both at its end.
void CEnvironmentCycle::GetEntry(CEnvironmentRecord* r, int32_t slot, int32_t row)
{
    for (int32_t c = 0; c < 3; ++c) {
        r->ambient[c] = Byte(kColAmbient + c, slot, row);
        r->objectAmbient[c] = Byte(kColObjectAmbient + c, slot, row);
        r->skyTop[c] = Byte(kColSkyTop + c, slot, row);
        r->skyBottom[c] = Byte(kColSkyBottom + c, slot, row);
        r->sunCore[c] = Byte(kColSunCore + c, slot, row);
        r->sunCorona[c] = Byte(kColSunCorona + c, slot, row);
        r->lowCloud[c] = Byte(kColLowCloud + c, slot, row);
        r->bottomCloud[c] = Byte(kColBottomCloud + c, slot, row);
    }
    r->sunSize = Tenths(kColSunSize, slot, row);
    r->spriteSize = Tenths(kColSpriteSize, slot, row);
    r->spriteBrightness = Tenths(kColSpriteBrightness, slot, row);
    r->shadowStrength = Byte(kColShadow, slot, row);
    r->lightShadowStrength = Byte(kColLightShadow, slot, row);
    r->poleShadowStrength = Byte(kColPoleShadow, slot, row);
    r->farClip = environmentCycleTables.words[0][slot][row];
    r->fogStart = environmentCycleTables.words[1][slot][row];
    r->lightsOnGroundBrightness = static_cast<float>(Byte(kColGroundLights, slot, row));
    for (int32_t c = 0; c < 4; ++c) {
        r->water[c] = Byte(kColWater + c, slot, row);
        r->colourFilter1[c] = Byte(kColFilter1 + c, slot, row);
        r->colourFilter2[c] = Byte(kColFilter2 + c, slot, row);
    }
    r->cloudAlpha = Byte(kColCloudAlpha, slot, row);
    r->spareValue = Byte(kColSpare, slot, row);
    r->weatherEffectValue = Byte(kColWeatherEffect, slot, row);
    // Stored as a percentage: a byte of 150 becomes 1.5.
    r->directionalLightScale = static_cast<float>(Byte(kColDirectional, slot, row)) / 100.0f;
    // Neutral start, since the scale comes from colour boxes and the map edge instead of the
    // table.
    r->lodScale = 1.0f;
    for (int32_t m = 0; m < 3; ++m) {
        const CColourCycleGroup& g = environmentCycleTables.colourSets[m][slot][row];
        r->colourMatrix[m][0] = g.red;
        r->colourMatrix[m][1] = g.green;
        r->colourMatrix[m][2] = g.blue;
        r->colourMatrix[m][3] = g.alpha;
    }
}

// Writes a * wa + b * wb field by field. out may be the same record as a or b, because each field
// is read before it is written and no other field depends on it. With skipColours the skipped
// fields of out are left untouched, so out must already hold the values to keep; callers that skip
// pass the same record as out and a.
void CEnvironmentCycle::Blend(CEnvironmentRecord* out, const CEnvironmentRecord& a, const CEnvironmentRecord& b,
                              bool skipColours, float wa, float wb)
{
    for (int32_t c = 0; c < 3; ++c) {
        out->ambient[c] = Mix(a.ambient[c], b.ambient[c], wa, wb);
        out->objectAmbient[c] = Mix(a.objectAmbient[c], b.objectAmbient[c], wa, wb);
        if (!skipColours) {
            out->skyTop[c] = Mix(a.skyTop[c], b.skyTop[c], wa, wb);
            out->skyBottom[c] = Mix(a.skyBottom[c], b.skyBottom[c], wa, wb);
            out->sunCore[c] = Mix(a.sunCore[c], b.sunCore[c], wa, wb);
            out->sunCorona[c] = Mix(a.sunCorona[c], b.sunCorona[c], wa, wb);
            out->lowCloud[c] = Mix(a.lowCloud[c], b.lowCloud[c], wa, wb);
            out->bottomCloud[c] = Mix(a.bottomCloud[c], b.bottomCloud[c], wa, wb);
        }
    }
    if (!skipColours)
        out->sunSize = Mix(a.sunSize, b.sunSize, wa, wb);
    out->spriteSize = Mix(a.spriteSize, b.spriteSize, wa, wb);
    out->spriteBrightness = Mix(a.spriteBrightness, b.spriteBrightness, wa, wb);
    out->shadowStrength = Mix(a.shadowStrength, b.shadowStrength, wa, wb);
    out->lightShadowStrength = Mix(a.lightShadowStrength, b.lightShadowStrength, wa, wb);
    out->poleShadowStrength = Mix(a.poleShadowStrength, b.poleShadowStrength, wa, wb);
    // The limit applies on every blend, so a later blend into the same record also cuts back a
    // distance that the view-down floor had raised.
    out->farClip = std::min(Mix(a.farClip, b.farClip, wa, wb), FarClipCap());
    out->fogStart = Mix(a.fogStart, b.fogStart, wa, wb);
    out->lightsOnGroundBrightness = Mix(a.lightsOnGroundBrightness, b.lightsOnGroundBrightness, wa, wb);
    for (int32_t c = 0; c < 4; ++c) {
        out->water[c] = Mix(a.water[c], b.water[c], wa, wb);
        out->colourFilter1[c] = Mix(a.colourFilter1[c], b.colourFilter1[c], wa, wb);
        out->colourFilter2[c] = Mix(a.colourFilter2[c], b.colourFilter2[c], wa, wb);
    }
    out->cloudAlpha = Mix(a.cloudAlpha, b.cloudAlpha, wa, wb);
    out->spareValue = Mix(a.spareValue, b.spareValue, wa, wb);
    out->weatherEffectValue = Mix(a.weatherEffectValue, b.weatherEffectValue, wa, wb);
    out->directionalLightScale = Mix(a.directionalLightScale, b.directionalLightScale, wa, wb);
    out->lodScale = Mix(a.lodScale, b.lodScale, wa, wb);
    for (int32_t m = 0; m < 3; ++m) {
        for (int32_t c = 0; c < 4; ++c)
            out->colourMatrix[m][c] = Mix(a.colourMatrix[m][c], b.colourMatrix[m][c], wa, wb);
    }
}

// Returns the box with the greatest influence at the point, or null with a weight of 0. Influence
// is 1 inside a box and falls linearly to 0 across its falloff margin. Passing the first result as
// excluded finds the runner-up.
const CColourBox* CEnvironmentCycle::FindColourBox(float* weight, bool skipLodNeutral, bool farClipOnly,
                                                   const CColourBox* excluded, float x, float y, float z)
{
    const CColourBox* best = nullptr;
    float bestWeight = 0.0f;
    for (int32_t i = 0; i < colourBoxCount; ++i) {
        const CColourBox& box = colourBoxes[i];
        // A lod of 32 means a scale of 1.0 and a farClip of 0 means the box sets none, so such
        // boxes must not hide one that has an effect.
        if (&box == excluded || (skipLodNeutral && box.lod == 32) || (farClipOnly && box.farClip == 0))
            continue;
        const float f = box.falloff;
        // Cheap rejection against the box grown by its falloff. The vertical margin is a third of
        // the horizontal one, which matches the factor 9 in the distance below.
        if (x < box.minX - f || x > box.maxX + f || y < box.minY - f || y > box.maxY + f || z < box.minZ - f / 3.0f ||
            z > box.maxZ + f / 3.0f)
            continue;
        float w = 1.0f;
        if (x < box.minX || x > box.maxX || y < box.minY || y > box.maxY || z < box.minZ || z > box.maxZ) {
            const float dx = std::max({box.minX - x, x - box.maxX, 0.0f});
            const float dy = std::max({box.minY - y, y - box.maxY, 0.0f});
            const float dz = std::max({box.minZ - z, z - box.maxZ, 0.0f});
            // Height counts three times: with a falloff of 30, a point 5 above the top has d = 15
            // and weight 0.5, and at 10 above the weight is 0. Near the grown corners d can exceed
            // the falloff, and the negative weight then loses the comparison below.
            const float d = std::sqrt(dx * dx + dy * dy + 9.0f * dz * dz);
            w = f > 0.0f ? 1.0f - d / f : 0.0f;
        }
        // Ties depend on table order: among boxes that contain the point the last one added wins,
        // while among equal partial weights the first one stays.
        if (w >= 1.0f ? w >= bestWeight : w > bestWeight) {
            best = &box;
            bestWeight = w;
        }
    }
    *weight = best ? bestWeight : 0.0f;
    return best;
}

// Besides filling R, a call advances shared state: the sun ring, the override fade and the
// view-down counter. The number of calls therefore affects how fast these move. The box tests and
// the map edge use x, y and z, but the height steps use the game camera.
void CEnvironmentCycle::Interpolate(CEnvironmentRecord* R, float x, float y, float z)
{
    // Boxes.
    float wL = 0.0f, wF1 = 0.0f, wF2 = 0.0f, wX = 0.0f;
    const CColourBox* L = FindColourBox(&wL, true, false, nullptr, x, y, z);
    const CColourBox* F1 = FindColourBox(&wF1, false, true, nullptr, x, y, z);
    const CColourBox* F2 = nullptr;
    if (F1) {
        F2 = FindColourBox(&wF2, false, true, F1, x, y, z);
        // Puts the box that is wider along x first. The far-clip loop applies them in this order,
        // so the narrower box acts last on the result.
        if (F2 && F1->maxX - F1->minX < F2->maxX - F2->minX) {
            std::swap(F1, F2);
            std::swap(wF1, wF2);
        }
    }
    // No filter here: the strongest box wins even if it has no extra colour set, and then no set
    // is applied.
    const CColourBox* X = FindColourBox(&wX, false, false, nullptr, x, y, z);

    // Time.
    const float t = std::min(static_cast<float>(CTimeOfDay::hours) + static_cast<float>(CTimeOfDay::minutes) / 60.0f +
                                 static_cast<float>(CTimeOfDay::secondsInMinute) / 3600.0f,
                             23.999f);
    // Finds the slot containing t. At 09:30 the slot is 3 (7 to 12), the next is 4 and f is 2.5 /
    // 5 = 0.5. Keeping t below 24 keeps f below 1 in the last slot.
    int32_t s = 0;
    while (s < CYCLE_SLOTS - 1 && t >= static_cast<float>(kSlotHours[s + 1]))
        ++s;
    // The mask wraps slot 7 to 0, so the late evening blends towards the midnight entry.
    const int32_t n = (s + 1) & 7;
    const float f = (t - static_cast<float>(kSlotHours[s])) / static_cast<float>(kSlotHours[s + 1] - kSlotHours[s]);

    // Weather.
    const int32_t o = CWeatherSystem::oldWeatherType;
    const int32_t w = CWeatherSystem::newWeatherType;
    const float i = CWeatherSystem::interpolation;
    // A is the old weather and B the new one; 0 is the current slot and 1 the next.
    CEnvironmentRecord A0, A1, B0, B1;
    GetEntry(&A0, s, o);
    GetEntry(&A1, n, o);
    GetEntry(&B0, s, w);
    GetEntry(&B1, n, w);

    // Height.
    const float cameraZ = CGameCamera::GetPosition().z;
    // Grows from 0 at a camera height of 20 to 1 at 220, so a height of 120 gives 0.5.
    const float h = std::clamp((cameraZ - 20.0f) / 200.0f, 0.0f, 1.0f);
    if (h > 0.0f) {
        auto lift = [&](int32_t type, CEnvironmentRecord& e0, CEnvironmentRecord& e1) {
            // Just weather types 2 and 3 change with height, moving towards rows 0 and 1
            // respectively. Both slots are changed before the time blend so that the two ends stay
            // consistent.
            if (type != 3 && type != 2)
                return;
            const int32_t row = type == 3 ? 1 : 0;
            CEnvironmentRecord t0, t1;
            GetEntry(&t0, s, row);
            GetEntry(&t1, n, row);
            Blend(&e0, e0, t0, false, 1.0f - h, h);
            Blend(&e1, e1, t1, false, 1.0f - h, h);
        };
        lift(o, A0, A1);
        lift(w, B0, B1);
    }

    CEnvironmentRecord A, B;
    // Time is blended within each weather first, then the two weathers are blended by the
    // interpolation amount.
    Blend(&A, A0, A1, false, 1.0f - f, f);
    Blend(&B, B0, B1, false, 1.0f - f, f);
    Blend(R, A, B, false, 1.0f - i, i);

    // View-down floor.
    if (viewDownCounter != 0)
        R->farClip = std::max(R->farClip, static_cast<float>(viewDownCounter) * 10.15625f);

    // Sun.
    sunIndex = (sunIndex + 1) & 15;
    // The factor is a full turn divided by 1440 minutes. Before normalising, midnight gives (0.7,
    // -0.7, -0.8), 06:00 gives (1.7, -0.7, 0.2) and noon gives (0.7, -0.7, 1.2), so the sun is
    // highest at noon.
    const float a = (static_cast<float>(CTimeOfDay::hours) * 60.0f + static_cast<float>(CTimeOfDay::minutes) +
                     static_cast<float>(CTimeOfDay::secondsInMinute) / 60.0f) *
                    0.004363323f;
    CVec3 sun(std::sin(a) + 0.7f, -0.7f, 0.2f - std::cos(a));
    sun.MakeUnit();
    sunDirections[sunIndex][0] = sun.x;
    sunDirections[sunIndex][1] = sun.y;
    sunDirections[sunIndex][2] = sun.z;

    // Extra-colour box.
    if (X && X->extraColourSet >= 0) {
        const int32_t e = X->extraColourSet;
        // The set's share is the box strength times its distance weight: strength 0.5 at weight
        // 0.5 gives 0.25, leaving 0.75 of the existing value.
        const float O = X->strength * wX;
        const float P = 1.0f - O;
        // The set number picks a row and a slot in place of weather and hour: set 10 is slot 2 of
        // row 22.
        const int32_t row = e < 8 ? 21 : 22;
        const int32_t slot = e % 8;
        // A first byte of 255 marks the whole group as unset and leaves the field alone, so a set
        // cannot give a group whose first channel really is 255.
        auto bytes = [&](auto& field, int32_t column, int32_t count) {
            if (Byte(column, slot, row) == 255)
                return;
            for (int32_t c = 0; c < count; ++c)
                field[c] = static_cast<std::remove_reference_t<decltype(field[c])>>(
                    P * static_cast<float>(field[c]) + O * static_cast<float>(Byte(column + c, slot, row)));
        };
        bytes(R->skyTop, kColSkyTop, 3);
        bytes(R->skyBottom, kColSkyBottom, 3);
        bytes(R->water, kColWater, 4);
        bytes(R->ambient, kColAmbient, 3);
        bytes(R->objectAmbient, kColObjectAmbient, 3);
        // Here -1 means unset. The minimum below lets a set shorten the far clip but not extend
        // it, whereas the fog start can move either way.
        const int16_t clip = environmentCycleTables.words[0][slot][row];
        if (clip != -1)
            R->farClip = P * R->farClip + O * std::min(R->farClip, static_cast<float>(clip));
        const int16_t fog = environmentCycleTables.words[1][slot][row];
        if (fog != -1)
            R->fogStart = P * R->fogStart + O * static_cast<float>(fog);
        bytes(R->colourFilter1, kColFilter1, 4);
        bytes(R->colourFilter2, kColFilter2, 4);
        for (int32_t m = 0; m < 3; ++m) {
            // The colour groups have no unset marker, so they are blended whenever a set applies.
            const CColourCycleGroup& g = environmentCycleTables.colourSets[m][slot][row];
            const float v[4] = {g.red, g.green, g.blue, g.alpha};
            for (int32_t c = 0; c < 4; ++c)
                R->colourMatrix[m][c] = P * R->colourMatrix[m][c] + O * v[c];
        }
    }

    // Lod box.
    if (L)
        R->lodScale = R->lodScale * (1.0f - wL) + wL * (static_cast<float>(L->lod) * 0.03125f);

    // Far-clip boxes.
    for (const auto& [box, bw] : {std::pair{F1, wF1}, std::pair{F2, wF2}}) {
        // The minimum means a box can only bring the far clip closer: 800 with a box of 400 at
        // weight 0.5 gives 600.
        if (box)
            R->farClip = R->farClip * (1.0f - bw) + bw * std::min(R->farClip, static_cast<float>(box->farClip));
    }

    // Override fade.
    const float step = CFrameClock::timeStep / 120.0f;
    bool blendOverride = true;
    if (extraActive) {
        // A full fade takes 120 units of timeStep in either direction. While inactive, the last
        // set keeps being blended until the amount reaches 0, so its slot and row must stay valid
        // after the override is cleared.
        extraBlend = std::min(extraBlend + step, 1.0f);
    } else {
        extraBlend -= step;
        if (extraBlend <= 0.0f) {
            extraBlend = 0.0f;
            blendOverride = false;
        }
    }
    if (blendOverride && extraBlend > 0.0f) {
        CEnvironmentRecord extra;
        GetEntry(&extra, extraHourSlot, extraRow);
        Blend(R, *R, extra, SkyIsBlack(extra), 1.0f - extraBlend, extraBlend);
    }

    // Underwater and enclosed.
    const float u = CWeatherSystem::underwaterness;
    if (u > 0.0f) {
        // Row 20 follows the hour like a weather, so it needs its own time blend before being
        // mixed in by depth.
        CEnvironmentRecord U0, U1, U;
        GetEntry(&U0, s, 20);
        GetEntry(&U1, n, 20);
        Blend(&U, U0, U1, false, 1.0f - f, f);
        Blend(R, *R, U, false, 1.0f - u, u);
    }
    const float enclosed = CWeatherSystem::enclosedAmount;
    if (enclosed > 0.0f) {
        CEnvironmentRecord E;
        // A fixed entry, whatever the hour; it is the same one that extra colour set 9 selects.
        GetEntry(&E, 1, 22);
        Blend(R, *R, E, SkyIsBlack(E), 1.0f - enclosed, enclosed);
    }

    // Conversions.
    for (int32_t c = 0; c < 3; ++c) {
        // Runs after the last blend because table values are in 0..255. Truncating first keeps the
        // result on whole 255ths.
        R->ambient[c] = std::trunc(R->ambient[c]) / 255.0f;
        R->objectAmbient[c] = std::trunc(R->objectAmbient[c]) / 255.0f;
    }
    CShadowStore::ComputeSunShadowVectors(sunShadowRings[0][sunIndex], sunShadowRings[1][sunIndex],
                                          sunShadowRings[2][sunIndex], sunShadowRings[3][sunIndex],
                                          sunShadowRings[4][sunIndex], sunShadowRings[5][sunIndex],
                                          sunDirections[sunIndex][0], sunDirections[sunIndex][1]);

    // View-down counter.
    if (CGameCamera::cameraMatrix.forward.z < -0.9f || CAttributeZones::PlayerInNoWeatherZone() ||
        CAttributeZones::CameraInNoWeatherZone() || CCutscenePlayer::cutsceneRunning)
        viewDownCounter = std::min(viewDownCounter + 1, kViewDownMax);
    else
        viewDownCounter = std::max(viewDownCounter - 1, 0);

    // Camera altitude.
    if (cameraZ >= 200.0f) {
        // Between heights 200 and 500 a longer far clip eases towards 1000, so there is no jump
        // where the hard limit begins. At 350, a far clip of 1600 becomes 1300.
        if (cameraZ > 500.0f) {
            R->farClip = std::min(R->farClip, 1000.0f);
        } else if (R->farClip > 1000.0f) {
            const float g = (cameraZ - 200.0f) / 300.0f;
            R->farClip = g * 1000.0f + (1.0f - g) * R->farClip;
        }
    }

    // Horizon colour.
    const int32_t v = static_cast<int32_t>((1.0f - f) * kHorizon[s] + f * kHorizon[n]) & 255;
    for (int32_t c = 0; c < 3; ++c)
        horizonColour[c] = static_cast<uint8_t>((1.0f - u) * static_cast<float>(v) + u * current.skyBottom[c]);

    // Brightness option.
    for (int32_t c = 0; c < 3; ++c)
        R->rawAmbient[c] = R->ambient[c];
    // rawAmbient has just been copied, so the QueryLight functions return ambient without this
    // option. 60 is the neutral setting.
    const float value = static_cast<float>(CMobileSettings::GetValue(CMobileSettings::kBrightness));
    float* amb = R->ambient;
    if (value <= 59.0f) {
        // Below neutral the channels are scaled alike, which keeps the hue: 0 gives 0.2 and 30
        // gives 0.6.
        const float k = value / 60.0f * 0.8f + 0.2f;
        for (int32_t c = 0; c < 3; ++c)
            amb[c] *= k;
    } else {
        // From 60 to 100, k runs from 1 to 3. The same amount, (k - 1) times the largest channel,
        // is added to each channel, so the colour also moves towards grey.
        const float k = (value - 60.0f) * 2.0f / 40.0f + 1.0f;
        const float top = std::max({amb[0], amb[1], amb[2]});
        for (int32_t c = 0; c < 3; ++c)
            amb[c] += k * top - top;
        if (k > 1.0f) {
            // Black would stay black under this lift and make the division by largest below divide
            // by zero.
            if (amb[0] == 0.0f && amb[1] == 0.0f && amb[2] == 0.0f)
                amb[0] = amb[1] = amb[2] = 0.001f;
            // Sets a minimum for the brightest channel, reaching 0.12 at setting 100. Darker
            // ambient is scaled up to it with its hue kept.
            const float g = (k - 1.0f) * 0.12f * 0.5f;
            const float largest = std::max({amb[0], amb[1], amb[2]});
            if (g > largest) {
                for (int32_t c = 0; c < 3; ++c)
                    amb[c] *= g / largest;
            }
            for (int32_t c = 0; c < 3; ++c)
                brightnessDelta[c] = amb[c] - R->rawAmbient[c];
        }
    }

    // Map edge.
    const float edge = BeyondEdge(x) + BeyondEdge(y);
    // Beyond the edge the lod scale grows, up to double: at x = 3300 and y = -3200 the excess is
    // 500 and the factor 1.5.
    R->lodScale *= edge >= 1000.0f ? 2.0f : 1.0f + edge / 1000.0f;

    // Vision modes.
    if (CPostProcessing::IsVisionModeOn()) {
        CEnvironmentRecord& c = current;
        // Night vision makes ambient and sky pure green. Infrared comes second and makes them
        // blue, so it wins if both are on.
        if (CPostProcessing::nightVision) {
            c.shadowStrength = c.lightShadowStrength = c.poleShadowStrength = 0;
            for (int32_t k = 0; k < 3; ++k) {
                c.ambient[k] = c.objectAmbient[k] = k == 1 ? 0.4f : 0.0f;
                c.skyTop[k] = c.skyBottom[k] = k == 1 ? 128 : 0;
            }
        }
        if (CPostProcessing::infrared) {
            c.shadowStrength = c.lightShadowStrength = c.poleShadowStrength = 0;
            c.lightsOnGroundBrightness = 0.0f;
            c.spareValue = 0;
            c.weatherEffectValue = 0;
            for (int32_t k = 0; k < 3; ++k) {
                c.ambient[k] = c.objectAmbient[k] = k == 2 ? 1.0f : 0.0f;
                c.skyTop[k] = c.skyBottom[k] = k == 2 ? 128 : 0;
            }
        }
    }
}

float CEnvironmentCycle::EvaluateAt(float x, float y, float z)
{
    // The override is switched off for the call and restored afterwards, so the result ignores
    // extra colours and a running fade is not disturbed.
    const int32_t savedActive = extraActive;
    const float savedBlend = extraBlend;
    extraActive = 0;
    extraBlend = 0.0f;
    CEnvironmentRecord scratch;
    Interpolate(&scratch, x, y, z);
    extraActive = savedActive;
    extraBlend = savedBlend;
    return scratch.farClip;
}

void CEnvironmentCycle::SetExtraColours(int32_t index, int32_t fadeIn)
{
    // Sets 0..15 live in rows 21 and 22.
    if (index < 0 || index > 15)
        return;
    // Set 11 becomes slot 3 of row 22.
    extraHourSlot = index % 8;
    extraRow = index / 8 + 21;
    extraActive = 1;
    // A fade restarts from 0 on each call, so calling this every frame with fadeIn set would hold
    // the override near the start. Without fadeIn it applies in full at once.
    extraBlend = fadeIn != 0 ? 0.0f : 1.0f;
}

// Bit 0 of keepBlend lets the override fade out in Interpolate; without it the override ends at
// once. Other bits are ignored.
void CEnvironmentCycle::ClearExtraColours(int32_t keepBlend)
{
    extraActive = 0;
    if (!(keepBlend & 1))
        extraBlend = 0.0f;
}

void CEnvironmentCycle::ResetOverride()
{
    extraActive = 0;
    extraBlend = 0.0f;
}

// The corners may come in any order, as they are sorted per axis. Boxes are kept in the order they
// are added, which decides ties in FindColourBox.
void CEnvironmentCycle::AddColourBox(const CVec3& corner1, const CVec3& corner2, int32_t farClip,
                                     int32_t extraColourSet, float strength, float falloff, float lodValue)
{
    // The table is full: colour boxes come from placement files, so a 33rd is dropped rather than written past it.
    if (colourBoxCount >= kBoxCapacity)
        return;
    CColourBox& box = colourBoxes[colourBoxCount++];
    box.minX = std::min(corner1.x, corner2.x);
    box.minY = std::min(corner1.y, corner2.y);
    box.minZ = std::min(corner1.z, corner2.z);
    box.maxX = std::max(corner1.x, corner2.x);
    box.maxY = std::max(corner1.y, corner2.y);
    box.maxZ = std::max(corner1.z, corner2.z);
    box.farClip = static_cast<int16_t>(farClip);
    // Stored in 32nds: 1.0 becomes 32 and 1.5 becomes 48. Values above 4 are held at 128, which
    // also keeps large ones from overflowing the byte.
    box.lod = lodValue > 4.0f ? 128 : static_cast<uint8_t>(static_cast<int32_t>(lodValue * 32.0f));
    box.extraColourSet = extraColourSet;
    // Arrives as a percentage, so 50 is stored as 0.5.
    box.strength = strength * 0.01f;
    box.falloff = falloff;
}

// These three include the brightness option and any vision mode, and are scaled by the registry's
// ambient factor. The entity versions below are not scaled.
float CEnvironmentCycle::QueryAmbientRed() { return current.ambient[0] * CCoronaRegistry::ambientScale; }
float CEnvironmentCycle::QueryAmbientGreen() { return current.ambient[1] * CCoronaRegistry::ambientScale; }
float CEnvironmentCycle::QueryAmbientBlue() { return current.ambient[2] * CCoronaRegistry::ambientScale; }
float CEnvironmentCycle::QueryEntityAmbientRed() { return current.objectAmbient[0]; }
float CEnvironmentCycle::QueryEntityAmbientGreen() { return current.objectAmbient[1]; }
float CEnvironmentCycle::QueryEntityAmbientBlue() { return current.objectAmbient[2]; }
float CEnvironmentCycle::QueryLightRed() { return current.rawAmbient[0] * CCoronaRegistry::ambientScale; }
float CEnvironmentCycle::QueryLightGreen() { return current.rawAmbient[1] * CCoronaRegistry::ambientScale; }
float CEnvironmentCycle::QueryLightBlue() { return current.rawAmbient[2] * CCoronaRegistry::ambientScale; }
