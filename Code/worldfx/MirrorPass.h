#pragma once
#include <cstdint>

#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/Vec3.h"

struct SgRaster;

// The mirror and car-reflection passes: the world drawn a second time into off-screen rasters, either reflected in
// the plane of the mirror zone the camera stands in, or (screen-kind zones) from a moving security camera shown on
// two monitors, or around the player for the vehicles' reflection map.
class CMirrorPass {
public:
    // The reflecting plane n.p = d of the current mirror zone.
    inline static float mirrorPlaneDistance = 0.0f;
    inline static CVec3 mirrorPlaneNormal{0.0f, 0.0f, 0.0f};
    // The zone's flag byte; bit 1 marks the screen kind.
    inline static int32_t mirrorZoneFlags = 0;
    static constexpr int32_t kScreenKind = 0x2;
    // Set while either off-screen scene is drawn.
    inline static uint8_t renderingReflection = 0;
    inline static SgRaster* mirrorColourRaster = nullptr;
    inline static SgRaster* mirrorDepthRaster = nullptr;
    inline static SgRaster* carReflectionDepthRaster = nullptr;
    // 40 for the car-reflection option at 2, 60 at 3; fixed the first time it is needed.
    inline static float carReflectionDistance = 0.0f;

    // The two monitor quads of the screen kind, four world corners each.
    static const CVec3 kMonitorQuads[2][4];

    // 0 no mirror, 1 a wall mirror, 2 a floor or ceiling mirror, 3 while the car reflection is rendered.
    inline static int32_t mirrorMode = 0;
    // The car reflection texture (a colour raster of the car-reflection render); null while none is made.
    inline static SgRaster* carReflectionColourRaster = nullptr;
    static bool IsRenderingReflection() { return mirrorMode == 3; }

    // Per frame from the world renderer's frame set-up: finds the mirror zone at the camera and sets the mode, the
    // plane and the camera's mirror.
    static void Update();
    // The security camera of the screen kind, moving with the game time.
    static void BuildFeedCameraMatrix(CPlacementMatrix& out);
    // The mirror rasters once, and the car-reflection rasters in line with the "CAR_REF" option.
    static void CreateTargets();
    // The car reflection, first in the frame: the world around the player drawn into the car-reflection raster with
    // the reversed view (car-reflection option 2 or above).
    static void RenderCarReflection();
    // The mirror's view of the world into the mirror raster, after the visible entities were prepared.
    static void RenderMirror();
    // The mirror raster on screen: behind the scene (0, before it) or on the two monitors (1, after it).
    static void DrawMirrorSurfaces(int32_t afterScene);
    // Destroys the two mirror rasters.
    static void DestroyMirrorTargets();
    // Destroys every raster of the pass.
    static void DestroyTargets();
};
