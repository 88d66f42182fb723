/*
 * Keeps a fixed set of lights and their colours in one shared state, gSceneLights.
 * UpdateSceneLighting works out the frame's colours, stores them and applies them; the presets
 * then recolour the lights but leave those stored values alone, so RestoreFrameLighting can bring
 * them back. Colour and the on/off flag are separate, and restoring colours does not switch a
 * light on. Extra lights collect through AddExtraLight until ClearExtraLights turns them off and
 * empties the count.
 */
#include "Code/render/SceneLights.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/Vec3.h"
#include "Code/render/EmuState.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgWorld.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/WeatherSystem.h"

// Static storage starts every light pointer at null; the colour and on/off helpers skip null
// lights, so the presets can run before the lights exist.
SceneLightState gSceneLights;

namespace {

constexpr uint8_t kLightsAtomics = 1;

SgColourF Colour(float r, float g, float b) { return {r, g, b, 1.0f}; }

void SetColour(SgLight* light, const SgColourF& colour)
{
    if (light)
        SgLightSetColour(light, &colour);
}

// Assigns the whole flags value rather than a single bit; the light keeps its colour while it is
// off.
void SetOn(SgLight* light, bool on)
{
    if (light)
        light->base.object.flags = on ? kLightsAtomics : 0;
}

// A zero-length vector gives the x axis instead of a division by zero, which UpdateSceneLighting
// needs when the sun is straight overhead.
SgV3d Normalised(const SgV3d& v)
{
    const float length = std::sqrt(SgV3dDot(v, v));
    if (length == 0.0f)
        return {1.0f, 0.0f, 0.0f};
    return SgV3dScale(v, 1.0f / length);
}

// Takes the pointer by reference and nulls it, so destroying twice does nothing and later setters
// skip the light.
void DestroyLight(SgLight*& light)
{
    if (!light)
        return;
    if (SgWorld* world = SgLightGetWorld(light))
        SgWorldRemoveLight(world, light);
    // Fetched while the light still exists, because it cannot be asked for its frame once
    // destroyed.
    SgFrame* frame = SgLightGetFrame(light);
    SgLightDestroy(light);
    if (frame)
        SgFrameDestroy(frame);
    light = nullptr;
}

} // namespace

void UpdateSceneLighting()
{
    SceneLightState& s = gSceneLights;
    // A flash replaces both ambient colours with white; the directional colour below still comes
    // from the cycle.
    if (CWeatherSystem::lightningFlash) {
        s.ambientFrame = Colour(1, 1, 1);
        s.entityAmbient = Colour(1, 1, 1);
    } else {
        s.ambientFrame = Colour(CEnvironmentCycle::QueryAmbientRed(), CEnvironmentCycle::QueryAmbientGreen(),
                                CEnvironmentCycle::QueryAmbientBlue());
        s.entityAmbient = Colour(CEnvironmentCycle::QueryEntityAmbientRed() * 1.5f,
                                 CEnvironmentCycle::QueryEntityAmbientGreen() * 1.5f,
                                 CEnvironmentCycle::QueryEntityAmbientBlue() * 1.5f);
    }
    SetColour(s.ambient, s.ambientFrame);

    const CEnvironmentRecord& record = CEnvironmentCycle::current;
    // A scale of 1.0 gives 255 / 256 * 1.5, about 1.494, so this colour can go above 1.
    const float i = record.directionalLightScale * 255.0f / 256.0f * 1.5f;
    s.directionalFrame = Colour(i, i, i);
    SetColour(s.directional, s.directionalFrame);

    static const float kTarget[3] = {0.33f, 0.23f, 0.23f};
    static const float kWeight[3] = {0.65f, 0.75f, 0.75f};
    for (int c = 0; c < 3; c++) {
        const float v = record.skyTop[c] / 255.0f;
        // Pulls the sky colour towards a fixed tint: a red of 255 becomes 1 + (0.33 - 1) * 0.65 =
        // 0.5645, and a red of 0 becomes 0.2145.
        gEmu.cameraNormalsAmbient[c] = v + (kTarget[c] - v) * kWeight[c];
    }

    if (s.directional) {
        if (SgFrame* frame = SgLightGetFrame(s.directional)) {
            // The mask keeps the index within 0..15; the light's at axis is the chosen vector
            // reversed.
            const float* sun = CEnvironmentCycle::sunDirections[CEnvironmentCycle::sunIndex & 15];
            const SgV3d at = Normalised({-sun[0], -sun[1], -sun[2]});
            const SgV3d worldUp = {0.0f, 0.0f, 1.0f};
            // When at is vertical the cross product is zero and Normalised supplies (1, 0, 0). For
            // at = (0, 0, -1), up then becomes (0, -1, 0), still a valid basis.
            const SgV3d right = Normalised(SgV3dCross(worldUp, at));
            const SgV3d up = Normalised(SgV3dCross(at, right));
            SgMatrix* m = SgFrameGetMatrix(frame);
            m->right = right;
            m->up = up;
            m->at = at;
            m->pos = {0.0f, 0.0f, 0.0f};
            // The axes are unit length and perpendicular by construction, so the type bits may say
            // orthonormal; the other flag bits are kept.
            m->flags = (m->flags & ~SG_MATRIX_TYPE_MASK) | SG_MATRIX_ORTHONORMAL;
            SgFrameMarkDirty(frame);
        }
    }
}

void DestroySceneLights()
{
    SceneLightState& s = gSceneLights;
    DestroyLight(s.ambient);
    DestroyLight(s.directional);
    for (SgLight*& light : s.extra)
        DestroyLight(light);
    s.extraCount = 0;
}

// Also switches the directional light off, so going back takes SetDirectionalOn as well as
// RestoreFrameLighting.
void SetAmbientGrey(float value)
{
    SetColour(gSceneLights.ambient, Colour(value, value, value));
    SetOn(gSceneLights.directional, false);
}

// Uses a free slot if there is one, otherwise replaces the weakest light that is weaker than the
// new one. With two slots holding 0.9 and 0.4, a light of strength 0.6 takes the second slot,
// while one of 0.3 is dropped.
void AddExtraLight(float x, float y, float z, float r, float g, float b)
{
    SceneLightState& s = gSceneLights;
    const int32_t available = currentArea != 0 ? 3 : 2;
    const float strength = std::max(r, std::max(g, b));
    int32_t slot = -1;
    if (s.extraCount < available) {
        slot = s.extraCount;
    } else {
        for (int32_t i = 0; i < s.extraCount; i++)
            if (s.extraStrength[i] < strength && (slot < 0 || s.extraStrength[i] < s.extraStrength[slot]))
                slot = i;
        if (slot < 0)
            return;
    }
    SgLight* light = s.extra[slot];
    if (light) {
        SetColour(light, Colour(r, g, b));
        if (SgFrame* frame = SgLightGetFrame(light)) {
            SgMatrix* m = SgFrameGetMatrix(frame);
            m->at = {-x, -y, -z};
            SgMatrixMarkChanged(m);
            SgFrameMarkDirty(frame);
        }
        SetOn(light, true);
    }
    s.extraStrength[slot] = strength;
    // The cap keeps the count at the limit when a slot was replaced rather than added.
    s.extraCount = std::min(s.extraCount + 1, available);
}

void ClearExtraLights()
{
    for (SgLight* light : gSceneLights.extra)
        SetOn(light, false);
    gSceneLights.extraCount = 0;
}

void SetDimLighting()
{
    SetColour(gSceneLights.ambient, Colour(0.6f, 0.6f, 0.6f));
    SetColour(gSceneLights.directional, Colour(1, 1, 1));
}

void RestoreFrameLighting()
{
    SetColour(gSceneLights.ambient, gSceneLights.ambientFrame);
    SetColour(gSceneLights.directional, gSceneLights.directionalFrame);
}

void SetDirectionalOff() { SetOn(gSceneLights.directional, false); }

void SetDirectionalOn() { SetOn(gSceneLights.directional, true); }

void SetAmbientFrame() { SetColour(gSceneLights.ambient, gSceneLights.ambientFrame); }

void SetAmbientColour(const SgColourF* colour) { SetColour(gSceneLights.ambient, *colour); }

void SetDirectionalColour(const SgColourF* colour) { SetColour(gSceneLights.directional, *colour); }

// Scales the stored frame colours, not the lights' current ones, so repeated calls do not build
// up.
void SetEntityBrightness(float brightness)
{
    const SceneLightState& s = gSceneLights;
    SetColour(s.directional, Colour(s.directionalFrame.red * brightness, s.directionalFrame.green * brightness,
                                    s.directionalFrame.blue * brightness));
    float ambient[3] = {s.entityAmbient.red * brightness + CEnvironmentCycle::brightnessDelta[0],
                        s.entityAmbient.green * brightness + CEnvironmentCycle::brightnessDelta[1],
                        s.entityAmbient.blue * brightness + CEnvironmentCycle::brightnessDelta[2]};
    // The floor comes after the brightness delta: 0.1 * 0.5 + 0 = 0.05 is raised to 0.2 when
    // currentArea is not 0.
    if (currentArea != 0)
        for (float& c : ambient)
            c = std::max(c, 0.2f);
    SetColour(s.ambient, Colour(ambient[0], ambient[1], ambient[2]));
}

void SetLightMultiplier(float value) { gSceneLights.lightMultiplier = value; }

// Saves what the lights show now, which may be a preset rather than the frame colours. There is
// one saved set, so each push needs its PopLighting before the next push.
void PushRedLighting()
{
    SceneLightState& s = gSceneLights;
    if (s.ambient)
        s.savedAmbient = s.ambient->colour;
    if (s.directional)
        s.savedDirectional = s.directional->colour;
    SetColour(s.ambient, Colour(1, 0, 0));
    SetColour(s.directional, Colour(1, 0, 0));
}

void PopLighting()
{
    SetColour(gSceneLights.ambient, gSceneLights.savedAmbient);
    SetColour(gSceneLights.directional, gSceneLights.savedDirectional);
}

void SetBlueLighting()
{
    SetColour(gSceneLights.ambient, Colour(0, 0, 1));
    SetColour(gSceneLights.directional, Colour(0, 0, 1));
}

void SetGreenLighting()
{
    SetColour(gSceneLights.ambient, Colour(0, 1, 0));
    SetColour(gSceneLights.directional, Colour(0, 1, 0));
}

void UpdateSceneWorldLights(SgWorld*) { UpdateSceneLighting(); }

// The world only decides whether to act; each light is removed from the world it reports itself.
void ReleaseSceneWorldLights(SgWorld* world)
{
    if (world)
        DestroySceneLights();
}
