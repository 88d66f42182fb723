/*
 * Draws single model parts by distance, facing and transparency, as render callbacks of atomics.
 * SetupRenderDistances first fills gRenderDistances from the camera, then SetupClumpDistance
 * stores the distance and elevation of the clump about to be drawn, and the vehicle callbacks
 * compare those shared values with the thresholds. Opaque parts draw at once, while most alpha
 * parts wait in a keyed list for RenderVehicleAlphaParts or RenderDeferredAtomics. The ped and
 * model-distance callbacks measure their own distance and need only the pass setup.
 */
#include "Code/Core/MobileSettings.h"
#include "Code/render/ModelRenderCallbacks.h"

#include <cmath>

#include "Code/camera/GameCamera.h"
#include "Code/render/EmuState.h"
#include "Code/render/GamePlugins.h"
#include "Code/render/RenderLists.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"

RenderDistanceState gRenderDistances = {};

namespace {

float Dot(const SgV3d& a, const SgV3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Square(float x) { return x * x; }

// The part's position relative to the camera, and its clump's world matrix (null without a clump frame).
const SgMatrix* PartView(SgAtomic* atomic, SgV3d* v)
{
    SgFrame* frame = SgAtomicGetFrame(atomic);
    SgFrame* clumpFrame = atomic->clump ? SgClumpGetFrame(atomic->clump) : nullptr;
    // On null, v is left unwritten, so callers may read it only when a matrix comes back.
    if (!frame || !clumpFrame)
        return nullptr;
    const SgV3d& p = SgFrameGetWorldMatrix(frame)->pos;
    const SgV3d& c = gRenderDistances.cameraPosition;
    *v = {p.x - c.x, p.y - c.y, p.z - c.z};
    return SgFrameGetWorldMatrix(clumpFrame);
}

constexpr int32_t kRenderStateVertexAlpha = 12;

// Sets or clears the flag on every call, so a part loses it again when the camera comes closer.
// With m2 = 1 the switch lies at 2 * 45 * 45 = 4050.
void SetDetailFlag(SgAtomic* atomic, float d2)
{
    if (d2 >= gRenderDistances.vehicleDetail)
        SetAtomicFlags(atomic, PART_LOW_DETAIL);
    else
        ClearAtomicFlags(atomic, PART_LOW_DETAIL);
}

int32_t ClumpAlphaOf(SgAtomic* atomic) { return atomic->clump ? GetClumpAlpha(atomic->clump) : 255; }

// Runs when the list is drawn, so the clump's alpha is read then and not at insertion; the atomic
// must still exist.
void DrawListedAtomic(void* item, float)
{
    auto* atomic = static_cast<SgAtomic*>(item);
    RenderAtomicAlpha(atomic, ClumpAlphaOf(atomic));
}

// Measures from the clump's frame where there is one, so all atomics of a clump get the same
// distance. Without a frame the result is 0, inside any positive limit.
float ClumpFrameDistance2(SgAtomic* atomic)
{
    SgFrame* frame = atomic->clump ? SgClumpGetFrame(atomic->clump) : SgAtomicGetFrame(atomic);
    if (!frame)
        return 0.0f;
    const SgV3d& p = SgFrameGetWorldMatrix(frame)->pos;
    const SgV3d& c = gRenderDistances.cameraPosition;
    return Square(p.x - c.x) + Square(p.y - c.y) + Square(p.z - c.z);
}

} // namespace

void SetupRenderDistancesAt(const SgV3d& cameraPosition, float m1, float m2, int32_t detailSetting)
{
    // The detail setting shortens only the ped distance: with m1 = 1, pedDraw is 2 * 60 * 60 =
    // 7200, or 2 * 45 * 45 = 4050 at setting 0.
    const float k = detailSetting != 0 ? 1.0f : 0.75f;
    gRenderDistances.cameraPosition = cameraPosition;
    gRenderDistances.drawMultiplier = m1;
    gRenderDistances.nearFacing = Square(20.0f * m1);
    gRenderDistances.farFacing = Square(50.0f * m1);
    gRenderDistances.vehicleDetail = 2.0f * Square(45.0f * m2);
    gRenderDistances.vehicleDraw = 2.0f * Square(70.0f * m2);
    gRenderDistances.largeVehicleDraw = 2.0f * Square(150.0f * m2);
    gRenderDistances.pedDraw = 2.0f * Square(60.0f * k * m1);
}

void SetAtomicRenderCallback(SgAtomic* atomic, SgAtomic* (*callback)(SgAtomic*))
{
    if (atomic)
        atomic->renderCallback = callback ? callback : SgAtomicRender;
}

void SetupRenderDistances(SgCamera* camera)
{
    gRenderDistances.camera = camera;
    SgV3d position = {0.0f, 0.0f, 0.0f};
    // A camera without a frame measures from the origin; with no camera at all, the far distance
    // of the last pass also stays.
    if (camera && SgCameraGetFrame(camera))
        position = SgFrameGetWorldMatrix(SgCameraGetFrame(camera))->pos;
    if (camera)
        gRenderDistances.worldFarDistance = SgCameraGetFarClip(camera);
    SetupRenderDistancesAt(position, CGameCamera::lodDistanceScale, CGameCamera::lodScale,
                           CMobileSettings::GetValue(CMobileSettings::kVisualQuality));
}

// Needs the camera position of the current pass. Elevation is positive when the camera is above
// the clump; the scale changes the distance alone, not this angle.
void SetupClumpDistanceAt(const SgV3d& p)
{
    const SgV3d& c = gRenderDistances.cameraPosition;
    const float dx = c.x - p.x;
    const float dy = c.y - p.y;
    const float dz = c.z - p.z;
    gRenderDistances.clumpDistance2 = (dx * dx + dy * dy + dz * dz) * gRenderDistances.clumpDistanceScale;
    gRenderDistances.clumpElevation = std::atan2(dz, std::sqrt(dx * dx + dy * dy));
}

void SetupClumpDistance(SgClump* clump)
{
    if (!clump || !SgClumpGetFrame(clump))
        return;
    SetupClumpDistanceAt(SgFrameGetWorldMatrix(SgClumpGetFrame(clump))->pos);
}

// Dots v, which points from the camera to the part, with the clump's axes, so a positive result
// means the chosen side is turned away. PART_FACE_NEGATE shares one bit with each axis mask: 0x10
// is up and 0x20 its opposite, 0x08 is right and 0x04 its opposite.
float VehiclePartFacing(const SgV3d& v, const SgMatrix& clump, uint16_t f)
{
    float s = 0.0f;
    if (f & PART_FACE_UP)
        s = Dot(v, clump.up);
    else if (f & PART_FACE_RIGHT)
        s = Dot(v, clump.right);
    if (f & PART_FACE_NEGATE)
        s = -s;
    if (f & PART_FACE_AT) {
        const float t = Dot(v, clump.at);
        if (!(f & PART_FACE_VERTICAL))
            return s + 2.5f * t;
        s += 0.25f * t;
    }
    if (!(f & PART_FACE_VERTICAL))
        return s;
    // The two sides add up only when their signs agree: s = 3 and t = 2 give 5, -3 and -2 give -5,
    // while 3 and -2 give 3, and -3 and 2 give -3.
    const float t = (f & PART_FACE_DOWN) ? -Dot(v, clump.up) : Dot(v, clump.up);
    const float e = (t < 0.0f && s < 0.0f) ? s + t : s;
    return (t > 0.0f && e > 0.0f) ? t + e : e;
}

// A part is kept when it is near, flagged, seen from 0.2 radians or more above, or not turned
// away. The ratio test also demands a large enough angle: at d2 = 1000, g must exceed 10, since g
// * g is compared with 100.
bool VehiclePartFacingSkip(float d2, float threshold, uint16_t flags, float elevation, float g, bool ratioTest)
{
    if (d2 <= threshold || (flags & PART_NO_FACING_SKIP) || elevation >= 0.2f || g <= 0.0f)
        return false;
    if (!ratioTest)
        return true;
    return (flags & PART_FACE_ALWAYS) || g * g > 0.1f * d2;
}

void RenderAtomicAlpha(SgAtomic* atomic, int32_t alpha)
{
    if (alpha >= 255) {
        SgAtomicRender(atomic);
        return;
    }
    EmuSetAlphaModulate(static_cast<float>(alpha) / 255.0f);
    SgAtomicRender(atomic);
    EmuEndAlphaModulate();
}

SgAtomic* RenderAtomicPlain(SgAtomic* atomic) { return SgAtomicRender(atomic); }

// Tests the same threshold as RenderVehicleOpaque with the opposite comparison, so at any distance
// just one of the two can draw, without gap or overlap.
SgAtomic* RenderVehicleLowDetail(SgAtomic* atomic)
{
    if (gRenderDistances.clumpDistance2 >= gRenderDistances.vehicleDraw) {
        SetAtomicFlags(atomic, PART_LOW_DETAIL);
        RenderAtomicAlpha(atomic, ClumpAlphaOf(atomic));
    }
    return atomic;
}

namespace {

enum class PartKind { Opaque, Alpha, Type6Alpha };

// The high-detail vehicle part: drawn below `limit`, skipped when turned away beyond `facingThreshold`, alpha parts
// deferred into list A.
SgAtomic* RenderVehiclePart(SgAtomic* atomic, float limit, float facingThreshold, bool ratioTest, PartKind kind)
{
    const float d2 = gRenderDistances.clumpDistance2;
    if (d2 >= limit)
        return atomic;
    SetDetailFlag(atomic, d2);
    const uint16_t flags = GetAtomicFlags(atomic);
    float g = 0.0f;
    SgV3d v;
    // Without both frames g stays 0, so the part is never skipped for its facing.
    if (const SgMatrix* clump = PartView(atomic, &v)) {
        g = VehiclePartFacing(v, *clump, flags);
        if (VehiclePartFacingSkip(d2, facingThreshold, flags, gRenderDistances.clumpElevation, g, ratioTest))
            return atomic;
    }
    if (kind == PartKind::Opaque) {
        SgAtomicRender(atomic);
        return atomic;
    }
    // Parts of one vehicle share d2, so g sets them apart: with d2 = 400, facings of 6 and -6 give
    // keys 406 and 394.
    float key = d2 + g;
    if (flags & PART_BOAT_ALPHA)
        key = kind == PartKind::Type6Alpha ? d2 : d2 - 0.0001f;
    // A part the list does not take must not be lost, so it is drawn at once.
    if (!RenderListInsert(GetRenderList(RENDER_LIST_VEHICLE_ALPHA), atomic, DrawListedAtomic, key))
        RenderAtomicAlpha(atomic, ClumpAlphaOf(atomic));
    return atomic;
}

void DeferOrDraw(int32_t list, SgAtomic* atomic, float key)
{
    if (!RenderListInsert(GetRenderList(list), atomic, DrawListedAtomic, key))
        RenderAtomicAlpha(atomic, ClumpAlphaOf(atomic));
}

} // namespace

SgAtomic* RenderVehicleOpaque(SgAtomic* atomic)
{
    return RenderVehiclePart(atomic, gRenderDistances.vehicleDraw, gRenderDistances.nearFacing, true,
                             PartKind::Opaque);
}

SgAtomic* RenderVehicleAlpha(SgAtomic* atomic)
{
    return RenderVehiclePart(atomic, gRenderDistances.vehicleDraw, gRenderDistances.nearFacing, true,
                             PartKind::Alpha);
}

SgAtomic* RenderType6Opaque(SgAtomic* atomic)
{
    return RenderVehiclePart(atomic, gRenderDistances.largeVehicleDraw, gRenderDistances.nearFacing, true,
                             PartKind::Opaque);
}

SgAtomic* RenderType6Alpha(SgAtomic* atomic)
{
    return RenderVehiclePart(atomic, gRenderDistances.largeVehicleDraw, gRenderDistances.nearFacing, true,
                             PartKind::Type6Alpha);
}

// Passes ratioTest as false: beyond farFacing even a slight turn away is enough for a skip.
SgAtomic* RenderType48Opaque(SgAtomic* atomic)
{
    return RenderVehiclePart(atomic, gRenderDistances.largeVehicleDraw, gRenderDistances.farFacing, false,
                             PartKind::Opaque);
}

SgAtomic* RenderType48Alpha(SgAtomic* atomic)
{
    return RenderVehiclePart(atomic, gRenderDistances.largeVehicleDraw, gRenderDistances.farFacing, true,
                             PartKind::Alpha);
}

SgAtomic* RenderLargeLowDetail(SgAtomic* atomic)
{
    if (gRenderDistances.clumpDistance2 >= gRenderDistances.largeVehicleDraw)
        SgAtomicRender(atomic);
    return atomic;
}

// Rotors are not tested for facing. The key is shifted along the clump's at axis: d2 = 900 and an
// offset of 2 give 940.
SgAtomic* RenderRotor(SgAtomic* atomic)
{
    const float d2 = gRenderDistances.clumpDistance2;
    if (d2 >= gRenderDistances.largeVehicleDraw)
        return atomic;
    SgV3d v;
    float key = d2;
    if (const SgMatrix* clump = PartView(atomic, &v))
        key += 20.0f * Dot(v, clump->at);
    DeferOrDraw(RENDER_LIST_VEHICLE_ALPHA, atomic, key);
    return atomic;
}

SgAtomic* RenderRotor2(SgAtomic* atomic)
{
    const float d2 = gRenderDistances.clumpDistance2;
    if (d2 >= gRenderDistances.vehicleDraw)
        return atomic;
    SgV3d v;
    float key = d2;
    if (const SgMatrix* clump = PartView(atomic, &v))
        key -= Dot(v, clump->right) + Dot(v, clump->up);
    DeferOrDraw(RENDER_LIST_VEHICLE_ALPHA, atomic, key);
    return atomic;
}

SgAtomic* RenderBoatLowDetail(SgAtomic* atomic) { return RenderVehicleLowDetail(atomic); }

SgAtomic* RenderBoatOpaque(SgAtomic* atomic)
{
    const float d2 = gRenderDistances.clumpDistance2;
    if (d2 < gRenderDistances.vehicleDraw) {
        SetDetailFlag(atomic, d2);
        SgAtomicRender(atomic);
    }
    return atomic;
}

// Flagged parts wait in the boat list, which RenderVehicleAlphaParts neither draws nor empties;
// the rest are drawn immediately.
SgAtomic* RenderBoatAlpha(SgAtomic* atomic)
{
    const float d2 = gRenderDistances.clumpDistance2;
    if (d2 >= gRenderDistances.vehicleDraw)
        return atomic;
    SetDetailFlag(atomic, d2);
    if (GetAtomicFlags(atomic) & PART_BOAT_ALPHA)
        DeferOrDraw(RENDER_LIST_BOAT_ALPHA, atomic, d2);
    else
        RenderAtomicAlpha(atomic, ClumpAlphaOf(atomic));
    return atomic;
}

SgAtomic* RenderPedWithAlpha(SgAtomic* atomic)
{
    if (ClumpFrameDistance2(atomic) < gRenderDistances.pedDraw)
        RenderAtomicAlpha(atomic, ClumpAlphaOf(atomic));
    return atomic;
}

SgAtomic* RenderWithClumpAlpha(SgAtomic* atomic)
{
    RenderAtomicAlpha(atomic, ClumpAlphaOf(atomic));
    return atomic;
}

SgAtomic* RenderWithinModelDistance(SgAtomic* atomic)
{
    CModelDef* def = atomic->clump ? GetClumpModelDef(atomic->clump) : nullptr;
    if (!def)
        def = GetAtomicModelDef(atomic);
    if (!def)
        return SgAtomicRender(atomic);
    // drawDistance is not squared, unlike the stored thresholds: 100 with a multiplier of 1.5
    // gives 150, tested as 22500. With no model definition there is no limit.
    const float limit = def->drawDistance * gRenderDistances.drawMultiplier;
    if (ClumpFrameDistance2(atomic) < limit * limit)
        SgAtomicRender(atomic);
    return atomic;
}

// Clearing after the draw keeps one vehicle's parts from being drawn again with the next.
void RenderVehicleAlphaParts()
{
    RenderList* list = GetRenderList(RENDER_LIST_VEHICLE_ALPHA);
    RenderListDraw(list);
    RenderListClear(list);
}

void RenderDeferredAtomics()
{
    RenderList* list = GetRenderList(RENDER_LIST_VEHICLE_ALPHA);
    if (RenderListCount(list) == 0)
        return;
    SgRenderStateSet(kRenderStateVertexAlpha, 1);
    RenderListDraw(list);
    SgRenderStateSet(kRenderStateVertexAlpha, 0);
}

void FreeDeferredAtomics() { ClearVehicleAlphaList(); }
