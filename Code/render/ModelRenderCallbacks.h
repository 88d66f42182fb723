#pragma once
#include <cstdint>

#include "Code/scene/SgMatrix.h"

struct SgAtomic;
struct SgCamera;
struct SgClump;

// Squared distance thresholds of the current render pass, and the clump being drawn.
struct RenderDistanceState {
    float nearFacing;
    float farFacing;
    float vehicleDetail;
    float vehicleDraw;
    float largeVehicleDraw;
    float pedDraw;
    float drawMultiplier;       // m1
    SgCamera* camera;
    SgV3d cameraPosition;
    float worldFarDistance;     // the camera's far clip at the start of the pass
    float clumpDistance2;       // d2
    float clumpDistanceScale = 1.0f;   // d2 is scaled by it (a helicopter's rotors are seen from nearer)
    float clumpElevation;
};

extern RenderDistanceState gRenderDistances;

// Vehicle part flags the callbacks read and set.
constexpr uint16_t PART_FACE_UP = 0x0030;
constexpr uint16_t PART_FACE_RIGHT = 0x000C;
constexpr uint16_t PART_FACE_NEGATE = 0x0024;
constexpr uint16_t PART_FACE_ALWAYS = 0x0080;
constexpr uint16_t PART_FACE_VERTICAL = 0x0300;
constexpr uint16_t PART_FACE_DOWN = 0x0100;
constexpr uint16_t PART_FACE_UPWARD = 0x0200;
constexpr uint16_t PART_NO_FACING_SKIP = 0x0400;
constexpr uint16_t PART_LOW_DETAIL = 0x2000;
constexpr uint16_t PART_BOAT_ALPHA = 0x0040;
constexpr uint16_t PART_FACE_AT = 0x8000;

// Installs an atomic's render callback; null restores the scene library's plain render.
void SetAtomicRenderCallback(SgAtomic* atomic, SgAtomic* (*callback)(SgAtomic*));

// Thresholds from a camera position, the camera's two distance multipliers and the device detail setting.
void SetupRenderDistancesAt(const SgV3d& cameraPosition, float m1, float m2, int32_t detailSetting);
// At the start of each 3-D pass: the camera, its position and the thresholds.
void SetupRenderDistances(SgCamera* camera);
// d2 and elevation of the clump's frame from the camera.
void SetupClumpDistance(SgClump* clump);
void SetupClumpDistanceAt(const SgV3d& framePosition);

// The facing value of a vehicle part: v = part position - camera position, the clump's world matrix, the part flags.
float VehiclePartFacing(const SgV3d& v, const SgMatrix& clump, uint16_t flags);
// Whether a part turned away from the camera is skipped; `ratioTest` off for the types 4 and 8 opaque parts.
bool VehiclePartFacingSkip(float d2, float threshold, uint16_t flags, float elevation, float facing, bool ratioTest);

// Draws the atomic, with the global alpha multiplier alpha / 255 when alpha is below 255.
void RenderAtomicAlpha(SgAtomic* atomic, int32_t alpha);

// Atomic render callbacks.
SgAtomic* RenderAtomicPlain(SgAtomic* atomic);
SgAtomic* RenderVehicleLowDetail(SgAtomic* atomic);
SgAtomic* RenderVehicleOpaque(SgAtomic* atomic);
SgAtomic* RenderVehicleAlpha(SgAtomic* atomic);
SgAtomic* RenderRotor(SgAtomic* atomic);
SgAtomic* RenderRotor2(SgAtomic* atomic);
SgAtomic* RenderType6Opaque(SgAtomic* atomic);
SgAtomic* RenderType6Alpha(SgAtomic* atomic);
SgAtomic* RenderLargeLowDetail(SgAtomic* atomic);
SgAtomic* RenderType48Opaque(SgAtomic* atomic);
SgAtomic* RenderType48Alpha(SgAtomic* atomic);
SgAtomic* RenderBoatLowDetail(SgAtomic* atomic);
SgAtomic* RenderBoatOpaque(SgAtomic* atomic);
SgAtomic* RenderBoatAlpha(SgAtomic* atomic);
SgAtomic* RenderPedWithAlpha(SgAtomic* atomic);
SgAtomic* RenderWithClumpAlpha(SgAtomic* atomic);
SgAtomic* RenderWithinModelDistance(SgAtomic* atomic);

// Draws and empties list A (the alpha parts of the vehicle just drawn).
void RenderVehicleAlphaParts();
// After the scene: alpha parts still deferred (of clumps drawn outside an entity) drawn blended, then the list is
// emptied.
void RenderDeferredAtomics();
void FreeDeferredAtomics();
