#pragma once
#include <cstdint>

#include "Code/scene/SgLight.h"

struct SgWorld;

// The scene's fixed lights: one ambient, one directional and up to three extra directional lights, coloured each frame
// from the colour cycle and switched between presets while the world and effects are drawn. Game thread only.

struct SceneLightState {
    SgLight* ambient;
    SgLight* directional;
    SgLight* extra[3];
    int32_t extraCount;
    float extraStrength[3];
    SgColourF ambientFrame;     // A1
    SgColourF entityAmbient;    // A2
    SgColourF directionalFrame; // D
    SgColourF savedAmbient;
    SgColourF savedDirectional;
    float lightMultiplier = 1.0f; // the model pipelines' lighting multiplier for the entity being drawn
};

extern SceneLightState gSceneLights;

// Per frame, before the scene is drawn: colours and the directional light's orientation from the colour cycle, and
// the emulation's camera-normals ambient.
void UpdateSceneLighting();
// Removes each light from its world and destroys it with its frame.
void DestroySceneLights();
void SetAmbientGrey(float value);
void AddExtraLight(float x, float y, float z, float r, float g, float b);
void ClearExtraLights();
void SetDimLighting();
void RestoreFrameLighting();
void SetDirectionalOff();
void SetDirectionalOn();
void SetAmbientFrame();
void SetAmbientColour(const SgColourF* colour);
void SetDirectionalColour(const SgColourF* colour);
void SetEntityBrightness(float brightness);
void SetLightMultiplier(float value);
void PushRedLighting();
void PopLighting();
void SetBlueLighting();
void SetGreenLighting();

// The game application's names: the per-frame update and the shut-down release (null world: nothing).
void UpdateSceneWorldLights(SgWorld* world);
void ReleaseSceneWorldLights(SgWorld* world);
