/*
 * Moves three distant aircraft along fixed ellipses worked out from the game clock, with blinking
 * night lights and fading trails. Update places each aircraft, handles its corona and records
 * trail points; RenderTrails turns those points into lines through the shared scratch batch. Both
 * do nothing below visual quality 2. A push time of 0 marks an empty point throughout, and
 * FillTrailBatch sets it on points that have grown too old.
 */
#include "Code/worldfx/Aircraft.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgRenderState.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/RenderScratchBuffer.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

// One circuit of the map per 131072 ms.
constexpr float kAircraftRadiansPerMs = 4.79369e-5f;
constexpr float kAircraftLightRange = 2000.0f;

bool AircraftShown() { return CMobileSettings::GetValue(CMobileSettings::kVisualQuality) >= 2; }

} // namespace

void CAircraft::ClearTrails()
{
    for (CAircraftRecord& a : aircraft) {
        for (int32_t k = 0; k < CAircraftRecord::kTrailPoints; ++k) {
            a.trail[k] = CVec3(0.0f, 0.0f, 0.0f);
            a.trailTimes[k] = 0;
        }
    }
}

void CAircraft::Update()
{
    if (!AircraftShown())
        return;
    const uint32_t t = CFrameClock::gameTimeMs;
    // The mask wraps the time just where the angle reaches a full turn, so the aircraft do not
    // jump, and it keeps the float exact. At t = 32768 the angle is about 1.5708, which puts the
    // first aircraft near (2590, 0, 550).
    const float a = static_cast<float>(t & 0x1FFFF) * kAircraftRadiansPerMs;
    const float s = std::sin(a), c = std::cos(a);
    const int32_t hour = CTimeOfDay::hours;
    struct Light {
        CVec3 position;
        uint8_t red, green, blue;
        bool lit;
    };
    // Bit 512 of the time switches each light on and off every 512 ms; the shifts by 162 and 200
    // keep the three out of step. The hour tests span midnight: below 7 or above 22 means 23:00 to
    // 6:59.
    const Light lights[kCount] = {
        {CVec3(2590.0f * s, 2200.0f * c, 550.0f), 255, 0, 0, (hour < 7 || hour > 22) && (t & 512) != 0},
        {CVec3(2000.0f * s, -2600.0f * c, 500.0f), 255, 255, 128, (hour < 7 || hour > 21) && ((t - 162) & 512) == 0},
        {CVec3(2100.0f * c, 1300.0f * s, 600.0f), 255, 255, 255, (hour < 6 || hour > 20) && ((t + 200) & 512) != 0},
    };
    for (int32_t i = 0; i < kCount; ++i) {
        const Light& l = lights[i];
        CAircraftRecord& plane = aircraft[i];
        plane.position = l.position;
        // Ids 101 to 103 stay with the same aircraft, so the request and the position update
        // address the same corona.
        const uint64_t id = 101 + static_cast<uint64_t>(i);
        if (l.lit)
            CCoronaRegistry::RequestCorona(id, nullptr, l.red, l.green, l.blue, 255, l.position, 1, 5.0f,
                                           kAircraftLightRange, 0.0f, 1.5f, 15.0f);
        else
            CCoronaRegistry::UpdateCoronaPosition(id, l.position, kAircraftLightRange, 0.0f);

        if (plane.trailTimes[0] == 0) {
            plane.trail[0] = plane.position;
            plane.trailTimes[0] = t;
        } else if (t - plane.trailTimes[0] > kTrailPushMs) {
            // Shifts from the oldest end so that no point is overwritten before it has been
            // copied.
            for (int32_t k = CAircraftRecord::kTrailPoints - 1; k > 0; --k) {
                plane.trail[k] = plane.trail[k - 1];
                plane.trailTimes[k] = plane.trailTimes[k - 1];
            }
            plane.trail[0] = plane.position;
            plane.trailTimes[0] = t;
        } else {
            // Between pushes the newest point follows the aircraft but keeps its push time, so the
            // trail stays attached and the interval still runs out.
            plane.trail[0] = plane.position;
        }
    }
}

float CAircraft::TrailVisibility()
{
    const uint16_t* sky = CEnvironmentCycle::current.skyBottom;
    const float brightest = static_cast<float>(std::max({sky[0], sky[1], sky[2]})) / 256.0f;
    // The worst condition decides: cloud cover of 0.25 in otherwise clear weather with a brightest
    // sky channel of 128 gives 0.5.
    return std::min({1.0f - CWeatherSystem::cloudCoverage, 1.0f - CWeatherSystem::foggyness,
                     1.0f - CWeatherSystem::rain, brightest});
}

int32_t CAircraft::FillTrailBatch(int32_t index, int32_t alpha)
{
    CAircraftRecord& plane = aircraft[index];
    CRenderScratchBuffer& batch = RenderScratchBuffer;
    const uint32_t now = CFrameClock::gameTimeMs;
    const int32_t base = batch.vertexCount;
    int32_t added = 0;
    for (int32_t k = 0; k < CAircraftRecord::kTrailPoints; ++k) {
        if (plane.trailTimes[k] == 0)
            continue;
        const uint32_t age = now - plane.trailTimes[k];
        if (age > kTrailLifeMs) {
            plane.trailTimes[k] = 0;
            continue;
        }
        if (!batch.HasRoom(1, 2))
            break;
        // Opaque for the first 20 seconds, then fading over the last ten: an age of 25000 gives
        // 0.5, and with alpha 110 the vertex gets 55.
        const float fade = std::min(static_cast<float>(kTrailLifeMs - age) / 10000.0f, 1.0f);
        SgIm3DVertex& v = batch.vertices[base + added];
        v = SgIm3DVertex{};
        v.position = {plane.trail[k].x, plane.trail[k].y, plane.trail[k].z};
        v.colour[0] = v.colour[1] = v.colour[2] = 255;
        v.colour[3] = static_cast<uint8_t>(static_cast<int32_t>(fade * static_cast<float>(alpha)));
        // Joins each point to the one added before it, so the first point adds no indices and a
        // lone point draws no line.
        if (added > 0) {
            batch.indices[batch.indexCount++] = static_cast<uint16_t>(base + added - 1);
            batch.indices[batch.indexCount++] = static_cast<uint16_t>(base + added);
        }
        ++added;
    }
    batch.vertexCount += added;
    return added;
}

void CAircraft::RenderTrails()
{
    if (!AircraftShown())
        return;
    const float v = TrailVisibility();
    if (v <= 0.0001f)
        return;
    // Even at full visibility the alpha is 110 of 255, so the trails stay translucent.
    const int32_t alpha = static_cast<int32_t>(v * 110.0f);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
    SgRenderStateSet(RS_TEXTURE_RASTER, 0);
    for (int32_t i = 0; i < kCount; ++i) {
        FillTrailBatch(i, alpha);
        FlushImmediateBatch(SG_PRIM_LINE_LIST);
    }
}
