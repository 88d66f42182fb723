#pragma once
#include <cstdint>

struct SgWorld;

// Application event 21: the engine start, then the fixed scene; 1 when both succeed, else 0.
int32_t OnEngineStart(void* argument);
// Builds the fixed scene: texture databases, the main camera, the world, the lights, the fixed sprite dictionaries,
// the player-skin dictionary, the effect texture and the two spare scene matrices.
// 1 on success, 0 when the camera or the world cannot be created.
int32_t StartGameEngine();
// The five scene lights (ambient, directional, three extra directional ones switched off) added to the world; returns
// the world (nothing for a null world).
SgWorld* CreateSceneLights(SgWorld* world);
// The button sprite dictionary and the text renderer's defaults.
void LoadButtonTextures();
// The HUD sprite dictionary, then the HUD display.
void LoadHudTextures();
