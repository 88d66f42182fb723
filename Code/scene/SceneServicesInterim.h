#pragma once
#include "Code/scene/SgTexture.h"
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgWorld.h"

struct SgCamera;
struct SgWorld;

#include "Code/scene/PedIk.h"

// The skin plug-in's atomic side.
#include "Code/scene/SgSkin.h"

// INTERIM: the animation debug text of the front-end frame.
void DrawAnimDebugInfo();
