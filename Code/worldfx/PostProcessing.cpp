/*
 * Builds one 3 x 4 colour matrix per frame and hands it to the renderer: rows are output red,
 * green and blue, and the fourth column is an offset. Render starts from the colour cycle and
 * applies tint, script fade, vision modes, brightness, camera flash and pause in that order, so
 * later steps act on earlier results. Fades, light level and flash carry over between calls. The
 * lighting helpers rely on the suppressed flag from the latest Render, and each set or force call
 * is paired with its restore call.
 */
#include "Code/worldfx/PostProcessing.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/render/Emu3DTarget.h"
#include "Code/render/GamePipelines.h"
#include "Code/render/SceneLights.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/streaming/StreamingSettings.h"
#include "Code/worldfx/EnvironmentCycle.h"

namespace {

// The game time a ped died: a dead ped's time of death shares its field with the bloody-footprint count of the
// living; the dying task records it as the death anim starts.
uint32_t TimeOfDeath(const CPedEntity* ped) { return static_cast<uint32_t>(ped->bloodyFootprintCountdown); }

// A colour-cycle filter as bytes.
void FilterBytes(const float* in, float* out)
{
    for (int32_t c = 0; c < 4; ++c)
        out[c] = std::clamp(std::trunc(in[c]), 0.0f, 255.0f);
}

} // namespace

void CPostProcessing::Reset()
{
    nightVision = 0;
    infrared = 0;
    spareEffectFlag = 0;
    filterFadeOn = 0;
}

void CPostProcessing::SetNightVision(bool on)
{
    // Switching one vision mode on switches the other off, so the two are not active together
    // through these setters; switching one off leaves the other alone.
    nightVision = on ? 1 : 0;
    if (on)
        infrared = 0;
}

void CPostProcessing::SetInfrared(bool on)
{
    infrared = on ? 1 : 0;
    if (on)
        nightVision = 0;
}

void CPostProcessing::Render()
{
    const float step = CFrameClock::timeStep;
    float(&M)[3][4] = matrix;
    const CEnvironmentRecord& cycle = CEnvironmentCycle::current;
    // Copied afresh on every call, because the steps below change the matrix in place and would
    // otherwise pile up from frame to frame.
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 4; ++c)
            M[r][c] = cycle.colourMatrix[r][c];

    // Filters.
    float F1[4], F2[4];
    FilterBytes(cycle.colourFilter1, F1);
    FilterBytes(cycle.colourFilter2, F2);
    const bool visionMode = nightVision || infrared;
    if (visionMode) {
        // Equal channels make the tint below neutral, so a vision mode is not coloured by the
        // weather.
        for (int32_t c = 0; c < 3; ++c)
            F1[c] = F2[c] = 64.0f;
    }
    for (int32_t c = 0; c < 3; ++c)
        F1[c] *= CPedSpawner::riotAmbientFactor;

    // Light adaptation.
    float k = 1.0f;
    if (const CPedEntity* player = CPlayerRecord::GetPed(0)) {
        const float t = player->ComputeLightLevel(0);
        const float rate = CStreamingSettings::peLightChangeRate * step;
        // Moves toward the measured level by at most one step and lands on it exactly, so it does
        // not swing around the target.
        if (std::fabs(t - lightLevel) < rate)
            lightLevel = t;
        else
            lightLevel += t > lightLevel ? rate : -rate;
        const float cap = CStreamingSettings::peLightingBaseCap;
        lightLevel = std::min(lightLevel, cap);
        // Darkness raises the factor to 1 plus the multiplier, and a level at the cap brings it
        // down to 1. A cap of zero or less would break the division, so it gives 1.
        k = cap > 0.0f ? CStreamingSettings::peLightingBaseMult * (1.0f - lightLevel / cap) + 1.0f : 1.0f;
    }
    for (int32_t c = 0; c < 3; ++c) {
        F1[c] = std::clamp(F1[c] * k, 0.0f, 255.0f);
        F2[c] = std::clamp(F2[c] * k, 0.0f, 255.0f);
    }

    // Filter tint. Filters of no colour at all leave the matrix as a neutral one does.
    const float J = F1[0] * F1[3] + F2[0] * F2[3];
    const float L = F1[1] * F1[3] + F2[1] * F2[3];
    const float K = F1[2] * F1[3] + F2[2] * F2[3];
    const float length = std::sqrt(J * J + L * L + K * K);
    if (length > 0.0f) {
        const float s = 1.0f / length;
        M[0][0] *= 0.4f * (1.5f + 1.732f * s * J);
        M[1][1] *= 0.4f * (1.5f + 1.732f * s * L);
        M[2][2] *= 0.4f * (1.5f + 1.732f * s * K);
    }

    // Script fade.
    if (filterFadeOn && !visionMode) {
        // An amount of 0 changes nothing and 255 brings the whole matrix to zero, which is black.
        const float fade = static_cast<float>(255 - filterFadeAmount) / 255.0f;
        for (auto& row : M)
            for (float& v : row)
                v *= fade;
    }

    suppressed = CCutscenePlayer::cutsceneRunning != 0 || CCutscenePlayer::IsProcessing();
    float g = 0.0f;
    if (!suppressed) {
        if (nightVision) {
            // The fade runs down while the mode is on and climbs back at half speed when off.
            // Green is therefore strongest just after switching on: a fade of 50 doubles it, and 0
            // leaves it as it was.
            nightVisionFade = std::max(nightVisionFade - step, 0.0f);
            for (int32_t c = 0; c < 4; ++c) {
                M[0][c] *= 0.125f;
                M[2][c] *= 0.125f;
            }
            const float S = 1.0f + 0.02f * nightVisionFade;
            for (int32_t c = 0; c < 3; ++c)
                M[1][c] *= S;
            M[1][3] = S * M[1][3] + 0.007f * nightVisionFade;
        } else {
            nightVisionFade = std::min(nightVisionFade + 0.5f * step, kFadeRest);
            // After switching off, a glow remains that shrinks to zero as the fade returns to
            // rest.
            if (nightVisionFade < kFadeRest && !filterFadeOn)
                g = (kFadeRest - nightVisionFade) / 100.0f;
        }
        if (infrared) {
            infraredFade = std::max(infraredFade - step, 0.0f);
            for (int32_t c = 0; c < 4; ++c)
                M[1][c] *= 0.125f;
            for (int32_t r : {0, 2}) {
                for (int32_t c = 0; c < 3; ++c)
                    M[r][c] *= 6.0f;
                M[r][3] = 6.0f * M[r][3] + 0.017f * infraredFade;
            }
        } else {
            infraredFade = std::min(infraredFade + 0.5f * step, kFadeRest);
            if (infraredFade < kFadeRest && !filterFadeOn)
                g = (kFadeRest - infraredFade) / 180.0f;
        }
        if (g != 0.0f) {
            for (int32_t r = 0; r < 3; ++r) {
                M[r][r] += 2.6f * g;
                M[r][3] += 0.4f * g;
            }
        }
    }

    // Brightness option.
    const int32_t brightness = CMobileSettings::GetValue(CMobileSettings::kBrightness);
    // 60 is neutral. Lower values scale, with 0 giving 0.75; higher ones add an offset, with 100
    // giving 0.125.
    if (brightness < 60) {
        const float scale = 1.0f + static_cast<float>(brightness - 60) / 240.0f;
        for (auto& row : M)
            for (float& v : row)
                v *= scale;
    } else if (brightness > 60) {
        for (auto& row : M)
            row[3] += static_cast<float>(brightness - 60) / 320.0f;
    }

    // Camera flash: full while the request lasts (the player's frame counts its frames down), then decaying.
    if (CWeaponData::photoFlash)
        flashLevel = 3.0f;
    if (flashLevel > 0.0f) {
        // From 3.0 the level runs 1.52, 0.74, 0.33, 0.11 and 0, one step per call. The subtraction
        // lets it reach zero, and the offset is capped at 1.
        flashLevel = std::max(flashLevel / 1.9f - 0.06f, 0.0f);
        for (auto& row : M)
            row[3] += std::min(flashLevel, 1.0f);
    }

    // Pause.
    if ((CFrameClock::userPause.load() || CFrameClock::codePause.load()) &&
        !CMobileSettings::GetValue(CMobileSettings::kDebugDisplay)) {
        // Reaches 0.8 after 25 calls, but drops to 0 at once when the pause ends.
        pauseBlend = std::min(pauseBlend + 0.032f, 0.8f);
        static constexpr float kGrey[3][4] = {
            {0.54f, 0.33f, 0.33f, 0.0f}, {0.33f, 0.54f, 0.33f, 0.0f}, {0.33f, 0.33f, 0.54f, 0.0f}};
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t c = 0; c < 4; ++c)
                M[r][c] = (1.0f - pauseBlend) * M[r][c] + pauseBlend * kGrey[r][c];
    } else {
        pauseBlend = 0.0f;
    }

    // Hand-over.
    if (CMobileSettings::GetValue(CMobileSettings::kVisualQuality) > 2) {
        Emu3DTargetSetGrade(M[0], M[1], M[2]);
        Emu3DTargetSetBlur(3.4f * pauseBlend);
    } else {
        // This path takes only one scale and one offset per channel. The row sum is used as the
        // scale because it gives the same result as the full matrix for grey input.
        Emu3DTargetSetContrast(M[0][0] + M[0][1] + M[0][2], M[1][0] + M[1][1] + M[1][2], M[2][0] + M[2][1] + M[2][2],
                               M[0][3], M[1][3], M[2][3]);
    }
}

void CPostProcessing::TintEntityLights()
{
    if (!suppressed && nightVision)
        SetGreenLighting();
}

void CPostProcessing::SetColdLights()
{
    if (!suppressed && infrared)
        SetBlueLighting();
}

void CPostProcessing::SetPedHeatLights(const CPedEntity* ped)
{
    // Remembered so that RestorePedLights pops only what was pushed here, even if the mode changes
    // in between.
    lightsHeated = !suppressed && infrared;
    if (!lightsHeated)
        return;
    SgColourF colour{hotColour[0], hotColour[1], hotColour[2], hotColour[3]};
    if (ped && ped->pedState == PED_DEAD) {
        // A body cools from red to blue over ten seconds: after 4000 ms, red is 0.6 and blue 0.4.
        const float e = static_cast<float>(CFrameClock::gameTimeMs - TimeOfDeath(ped)) / 10000.0f;
        colour = SgColourF{std::max(1.0f - e, 0.0f), 0.0f, std::min(e, 1.0f), 1.0f};
    }
    PushRedLighting();
    SetAmbientColour(&colour);
    SetDirectionalColour(&colour);
}

void CPostProcessing::RestorePedLights()
{
    if (lightsHeated)
        PopLighting();
    lightsHeated = false;
}

void CPostProcessing::ForceNightLook()
{
    nightLookForced = !suppressed;
    if (!nightLookForced)
        return;
    // Calls must not nest: a second one before the restore would save the forced 1.0 as the
    // original.
    savedNightFactor = gDayNightFactor;
    gDayNightFactor = 1.0f;
}

void CPostProcessing::RestoreNightLook()
{
    if (nightLookForced)
        gDayNightFactor = savedNightFactor;
    nightLookForced = false;
}
