#pragma once
#include "Code/scene/SgTexture.h"
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgWorld.h"

struct SgCamera;
struct SgWorld;

#include "Code/scene/PedIk.h"

// Plug-in registrations of skinning, the animation toolkit, clump animation and the keyframe scheme.
// INTERIM: all but clump animation answer 1 without registering anything.
int32_t SkinPluginAttach();
int32_t AnimToolkitPluginAttach();
int32_t ClumpAnimPluginAttach();
int32_t KeyframePluginAttach();

// The skin plug-in's atomic side.
#include "Code/scene/SgSkin.h"

// INTERIM: the animation debug text of the front-end frame.
void DrawAnimDebugInfo();

// INTERIM: the texture module's two mipmapping switches.
