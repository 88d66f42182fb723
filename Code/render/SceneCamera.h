#pragma once
#include <cstdint>

#include "Code/render/SceneUtils.h"

struct SgCamera;

// A scene camera with a new frame, a camera raster of width x height and, when asked, a depth raster of the same size;
// null when any part cannot be made (what was made is destroyed).
SgCamera* CreateSceneCamera(int32_t width, int32_t height, bool withDepth);
// DestroyCamera (Code/render/SceneUtils.h) takes it down again.
