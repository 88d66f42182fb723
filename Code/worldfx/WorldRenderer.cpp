/*
 * Gathers the entities the scene camera may see, files them into draw lists and draws them; it
 * also answers streaming and collection queries from a point. A set-up call fills the camera
 * state, scans near sectors and then big cells, and settles which level-of-detail parents replace
 * their children. PrepareVisibleEntities then readies the listed entities, and the render methods
 * draw from the same static lists, which the next set-up empties. The point queries share the scan
 * mark, cameraPosition and farClip with the frame path and overwrite them, while the draw step
 * still reads cameraPosition for its sort distances.
 */
#include "Code/worldfx/WorldRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/GamePlugins.h"
#include "Code/render/ModelRenderCallbacks.h"
#include "Code/render/RenderLists.h"
#include "Code/render/RqCaps.h"
#include "Code/render/SceneLights.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgRenderState.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/ConvexGridScan.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/MirrorPass.h"
#include "Code/worldfx/Occlusion.h"
#include "Code/worldfx/PostProcessing.h"
#include "Code/worldfx/ShadowStore.h"

namespace {

// World units past the draw distance over which a model still shows while fading.
// PrepareVisibleEntities scales it: quality 1 makes it 13.2 and quality 0 removes the band.
constexpr float kFadeRange = 22.0f;
// How far the sector scan reaches. SetupEntityVisibility also shifts distances by it, so models
// with a longer range fade where this scan ends.
constexpr float kNearScanDepth = 300.0f;
// Squared, to spare a root: a sector whose centre is under 100 units away counts as near.
constexpr float kNearSectorDistanceSquared = 10000.0f;
// Radians to either side of the camera heading, about 20.6 degrees.
constexpr float kAheadSectorAngle = 0.36f;
// Squared again: about 283 units to the centre of a 200-unit cell.
constexpr float kNearBigCellDistanceSquared = 80000.0f;
constexpr float kAheadBigCellAngle = 0.7f;
// Camera-zone attribute bits.
constexpr uint32_t kZoneBitA = 0x80;
constexpr uint32_t kZoneBitB = 0x800;
constexpr uint32_t kHandlingHideInside = 0x40;
constexpr int32_t kVehicleKindBoat = 5;
constexpr int32_t kVehicleKindMotorbike = 9;
constexpr int32_t kFlyingPhysicsClass = 4;
// The cells the view scans keep to. Beyond the sector grid a cell still reaches its repeat sector, so the scans that
// visit those keep to the grid widened by its own width on every side; the others keep to their grid.
constexpr ConvexGridWindow kRepeatScanWindow =
    ConvexGridWindowOf(CWorldGrid::kSectorsAcross, CWorldGrid::kSectorsAcross);
constexpr ConvexGridWindow kSectorWindow = ConvexGridWindowOf(CWorldGrid::kSectorsAcross, 0);
constexpr ConvexGridWindow kBigCellWindow = ConvexGridWindowOf(CWorldGrid::kBigAcross, 0);

// Set by BeginSetup before the scan; ScanWorld dereferences it unchecked, so BeginSetup skips the
// scan when it is null.
SgCamera* frameCamera = nullptr;
// The value claimed for the running scan. An entity that carries it has been handled, so one
// linked into several sectors is processed once. The point queries claim their own value into the
// same variable.
uint16_t scanMark = 0;
// Written by ScanSector before it visits the sector's lists and read by RequestFromSector, because
// the list visitors take no sector argument.
bool sectorNearOrAhead = false;

// Area 13 matches whichever area is current.
bool InCurrentArea(const CWorldEntity* e) { return e->m_area == 13 || e->m_area == currentArea; }

// Bits 30 and 31: drawn only under the camera's attribute zones they name.
bool PassesCameraZone(const CWorldEntity* e)
{
    // The order decides when several bits are set. An entity with none of these bits also ends at
    // the last test, so it is left out while the camera stands in a zone with 0x800 but without
    // 0x80.
    if (e->m_flags & CWorldRenderer::kFlagZoneAny)
        return true;
    if (e->m_flags & CWorldRenderer::kFlagZoneA)
        return CWorldRenderer::cameraZoneFlagA;
    return CWorldRenderer::cameraZoneFlagB;
}

// Occlusion is asked only after the bounding sphere has passed the view test.
bool InViewAndNotHidden(CWorldEntity* e) { return e->IsBoundingSphereInView() && !COcclusion::IsEntityOccluded(e); }

int32_t MirrorMode() { return CMirrorPass::mirrorMode; }

// True means the caller should leave the entity out: its visible bit is clear. Model 0 is excepted
// while a mirror mode is on, so it can still show in the reflection.
bool HiddenButMirrored(const CWorldEntity* e)
{
    return !(e->m_flags & CWorldRenderer::kFlagVisible) && !(MirrorMode() != 0 && e->m_modelIndex == 0);
}

// An entity without a collision shape counts as a point, so its range is not extended past the far
// clip.
float CollisionRadius(const CWorldEntity* e)
{
    const CCollisionShape* shape = e->GetCollisionShape();
    return shape ? shape->sphere.radius : 0.0f;
}

// Builds the drawable on first need. False means there is still none, and the callers then leave
// the entity out.
bool EnsureDrawable(CWorldEntity* e) { return e->m_renderObject || e->CreateDrawable(); }

// Counts one more opaque child of this parent. The count stops at 127, and a negative value is
// left as it is, so it cannot turn into a small count.
void RaiseRenderedChildren(CWorldEntity* parent)
{
    if (parent->m_lodRenderedChildren >= 0 && parent->m_lodRenderedChildren < 127)
        ++parent->m_lodRenderedChildren;
}

// Puts off the draw decision until ResolveLodParents has seen the whole group. When the array is
// full the entity is not kept, and the callers do not file it anywhere else.
void AddLodCandidate(CWorldEntity* e, float distance)
{
    if (CWorldRenderer::lodCandidateCount < CWorldRenderer::kLodCandidateCapacity)
        CWorldRenderer::lodCandidates[CWorldRenderer::lodCandidateCount++] = {e, distance};
}

// Opaque filing: parents without bit 20 to the level-of-detail list, the rest to the visible list; full lists refuse.
void FileOpaque(CWorldEntity* e)
{
    if (e->m_lodUsers != 0 && !(e->m_flags & CWorldRenderer::kFlagOwnList)) {
        if (CWorldRenderer::lodCount < CWorldRenderer::kLodCapacity)
            CWorldRenderer::lodList[CWorldRenderer::lodCount++] = e;
    } else if (CWorldRenderer::visibleCount < CWorldRenderer::kVisibleCapacity) {
        CWorldRenderer::visibleList[CWorldRenderer::visibleCount++] = e;
    }
}

// Fading entities and those that may fade go to the alpha lists; what those refuse is drawn opaque.
void AlphaStep(CWorldEntity* e, float distance)
{
    // The insertion happens inside the condition, so a refusal falls through to the next step and
    // at last to FileOpaque. The entity thus ends in one list at most.
    if ((e->m_flags & CWorldRenderer::kFlagFading) && AddEntityToSortedList(e, distance))
        return;
    if ((e->m_flags & CWorldRenderer::kFlagMayFade) && AddEntityToSortedList(e, distance)) {
        e->m_flags &= ~CWorldRenderer::kFlagFading;
        return;
    }
    FileOpaque(e);
}

void ListVisible(CWorldEntity* e, float distance)
{
    // Clears the bit that SettleFadeAlpha tests, so a mark from this round does not hold back a
    // later reset.
    if (CModelDef* model = e->GetModel())
        model->flags &= static_cast<uint16_t>(~MODEL_FLAG_PREPARED);
    AlphaStep(e, distance);
}

// An entity out of view or hidden: its model counts as faded in unless something drew it faded this frame.
void SettleFadeAlpha(CModelDef* model)
{
    // Alpha sits on the model, which other entities may share. Resetting it while another copy is
    // fading would make that copy jump to opaque; a set bit holds the reset back once and is then
    // cleared.
    if (!(model->flags & MODEL_FLAG_PREPARED))
        model->alpha = 255;
    model->flags &= static_cast<uint16_t>(~MODEL_FLAG_PREPARED);
}

bool IsModelLoaded(const CModelDef* model) { return model->sceneObject != nullptr; }

// The hour rule of a timed model: 0 when the entity is not drawn now, else 1 with whether requests are allowed.
int32_t ApplyTimedModel(CWorldEntity* e, CModelDef* model, bool& requestsAllowed)
{
    // Take a model shown from 6 to 20, at hour 22. If its partner is loaded, or it has none, its
    // drawable is destroyed and the result is 0. If the partner is not loaded yet, the result is 1
    // with requests off: the old model may stay on screen to avoid a gap, but is not asked for
    // again.
    const CModelTimeInfo* info = model->GetTimeInfo();
    // A negative pairedModel means there is no partner, so it must not reach the store as an
    // index.
    CModelDef* other = info && info->pairedModel >= 0 ? CModelDefStore::Get(info->pairedModel) : nullptr;
    const bool otherLoaded = other && IsModelLoaded(other);
    requestsAllowed = true;
    if (!info || CTimeOfDay::IsHourBetween(info->hourOn, info->hourOff)) {
        // With the partner also in memory the change of hour is a plain swap, so the model starts
        // opaque instead of fading in.
        if (otherLoaded)
            model->alpha = 255;
        return 1;
    }
    if (!other || otherLoaded) {
        if (e->m_renderObject)
            e->DestroyDrawable();
        return 0;
    }
    requestsAllowed = false;
    return 1;
}

// The player's vehicle seen from inside: 2 withholds it (maybe for the effects pass), -1 lets the checks go on.
int32_t PlayerVehicleFromInside(CWorldEntity* e)
{
    CVehicleEntity* vehicle = CPlayerRecord::GetVehicle(-1, false);
    // A null vehicle cannot equal e, so past this line the vehicle may be dereferenced.
    if (e != vehicle || !CGameCamera::seatViewActive)
        return -1;
    // A motorbike in a high wheelie or stoppie is drawn from inside too.
    if (const auto* bike = dynamic_cast<const CMotorbikeEntity*>(vehicle);
        bike && vehicle->vehicleKind == kVehicleKindMotorbike && (bike->bikeFlags & CMotorbikeEntity::kHighWheelie))
        return -1;
    // These cases withhold the vehicle without recording it, so RenderHiddenPlayerVehicle does not
    // draw it later either.
    const int32_t side = CGameCamera::GetCurrentLookSide();
    if (side == 3 || vehicle->m_modelIndex == 432 || vehicle->m_modelIndex == 437 || CGameCamera::insideVehicleSecond)
        return 2;
    // Recording the vehicle hands it to RenderHiddenPlayerVehicle. Side 1 is recorded here; side 0
    // with the hide bit is not drawn at all.
    if (side != 0) {
        CWorldRenderer::hiddenPlayerVehicle = vehicle;
        return 2;
    }
    if (vehicle->handlingFlags & kHandlingHideInside)
        return 2;
    const int16_t m = vehicle->m_modelIndex;
    // Reached with side 0 and no hide bit. A vehicle that is not a boat, or is one of these four
    // models, is recorded for the later pass; other boats return -1 and go through the ordinary
    // checks.
    if (vehicle->vehicleKind != kVehicleKindBoat || m == 430 || m == 453 || m == 454 || m == 460) {
        CWorldRenderer::hiddenPlayerVehicle = vehicle;
        return 2;
    }
    return -1;
}

void RequestModel(int32_t model) { CResourceStreamer::RequestResource(model, 0); }

// Requests of the sector scan: near or ahead sectors first; others wait while such a request is pending.
void RequestFromSector(CWorldEntity* e)
{
    // The view test keeps requests to what the camera faces. playerHighAboveGround, decided in
    // BeginSetup, stops the sector requests for the whole scan.
    if (CResourceStreamer::IsMapStreamingOff() || !e->IsBoundingSphereInView() ||
        CWorldRenderer::playerHighAboveGround)
        return;
    // True when a less pressing request may go out now: no urgent one was made in this scan, or
    // the streamer has nothing pending.
    const bool mayWait = !CWorldRenderer::urgentModelRequested || CResourceStreamer::PendingCount() == 0;
    // A loaded model gets here when its entity is past the fade band but inside the request
    // margin. Asking again does not mark the scan urgent, so it does not hold back other sectors.
    if (CResourceStreamer::GetRecord(e->m_modelIndex).state == RESSTATE_LOADED) {
        if (sectorNearOrAhead || mayWait)
            RequestModel(e->m_modelIndex);
        return;
    }
    // A missing model in a near or ahead sector is urgent unless the entity is occluded. The flag
    // then makes requests from other sectors wait until PendingCount is zero. An occluded one
    // falls to the branch below and waits like a far one.
    if (sectorNearOrAhead && !COcclusion::IsEntityOccluded(e)) {
        CWorldRenderer::urgentModelRequested = true;
        RequestModel(e->m_modelIndex);
    } else if (mayWait) {
        RequestModel(e->m_modelIndex);
    }
}

// Handles an entity once per scan and acts on the visibility result: 1 files it for drawing, 2
// marks it off screen and may keep it nearby, 3 asks for its model. Result 0 needs nothing more,
// either because it is not drawn or because it was filed on the way.
void VisitSectorEntity(CWorldEntity* e)
{
    if (e->m_scanMark == scanMark)
        return;
    e->m_scanMark = scanMark;
    // Cleared before the test, since only result 2 sets it again below.
    e->m_flags &= ~CWorldRenderer::kFlagOffScreen;
    float distance = 0.0f;
    int32_t result = CWorldRenderer::SetupEntityVisibility(e, distance);
    // Objects of this special kind are treated as off screen even when the test rejected them,
    // which gives them the chance to enter the nearby list.
    if (result == 0 && e->GetType() == ENTITY_TYPE_OBJECT) {
        CModelDef* model = e->GetModel();
        if (model && model->AsAtomic() && model->SpecialKind() == 2)
            result = 2;
    }
    switch (result) {
    case 1:
        ListVisible(e, distance);
        break;
    case 2: {
        e->m_flags |= CWorldRenderer::kFlagOffScreen;
        // Entities out of view with this bit still need PrepareDraw, which PrepareVisibleEntities
        // calls for the nearby list.
        if (!(e->m_flags & CWorldRenderer::kFlagKeepNearby))
            break;
        float reach = 30.0f;
        if (e->GetType() == ENTITY_TYPE_VEHICLE && static_cast<CVehicleEntity*>(e)->wideRange)
            reach = 200.0f;
        // The reach is a square around the camera, 30 units to each side or 200 for wide-range
        // vehicles; height is not compared.
        const CVec3 d = e->GetPosition() - CWorldRenderer::cameraPosition;
        if (std::fabs(d.x) < reach && std::fabs(d.y) < reach &&
            CWorldRenderer::nearbyCount < CWorldRenderer::kNearbyCapacity - 1)
            CWorldRenderer::nearbyList[CWorldRenderer::nearbyCount++] = e;
        break;
    }
    case 3:
        RequestFromSector(e);
        break;
    default:
        break;
    }
}

void VisitSectorList(CEntityListNode* node)
{
    // The link is read after the visit, so nothing a visit does may free or unlink the current
    // node.
    for (; node; node = node->next)
        VisitSectorEntity(static_cast<CWorldEntity*>(node->item));
}

void VisitSectorList(CEntityDListNode* node)
{
    for (; node; node = node->next)
        VisitSectorEntity(static_cast<CWorldEntity*>(node->item));
}

// Whether the direction (dx, dy) from the camera lies within the angle of its heading.
bool IsAhead(float dx, float dy, float angle, bool inclusive)
{
    // Headings here are 0 along +y and grow towards -x. The difference must be wrapped: heading
    // 3.1 against direction -3.1 is -6.2 raw, but the two lie only about 0.08 apart.
    const float off = std::fabs(WrapAngleRadians(std::atan2(-dx, dy) - CWorldRenderer::cameraHeading));
    return inclusive ? off <= angle : off < angle;
}

// The view state both set-ups share; `mirror` scans the reversed view.
void BeginSetup(bool mirror)
{
    const CVec3 cameraAt = CGameCamera::GetPosition();
    // The camera-zone bits 0x80 and 0x800 live in the render boxes of the culling zones.
    const uint32_t zones = CAttributeZones::RenderFlagsAt(cameraAt.x, cameraAt.y, cameraAt.z);
    // With neither bit, A is false and B true. With 0x80, alone or with 0x800, both are true. With
    // 0x800 alone, A is true and B false.
    CWorldRenderer::cameraZoneFlagA = (zones & (kZoneBitA | kZoneBitB)) != 0;
    CWorldRenderer::cameraZoneFlagB = (zones & kZoneBitA) != 0 || !(zones & kZoneBitB);
    CWorldRenderer::playerHighAboveGround = false;
    const float environmentLodScale = CEnvironmentCycle::current.lodScale;
    if (mirror) {
        // The mirror view stretches the range of entities with kFlagScaledDrawDistance tenfold and
        // skips the height rules below.
        CWorldRenderer::lodDistanceScale = 10.0f * environmentLodScale;
    } else {
        CWorldRenderer::lodDistanceScale = 1.0f;
        CPedEntity* ped = CPlayerRecord::GetPed(-1);
        // The height rules apply only in area 0; elsewhere the scale stays at 1 before the
        // environment factor.
        if (ped && ped->m_area == 0) {
            const float a = CGameCamera::GetTargetGroundLevel(0);
            const float b = CGameCamera::GetTargetGroundLevel(2);
            const float z = ped->GetPosition().z;
            CVehicleEntity* vehicle = CPlayerRecord::GetVehicle(-1, false);
            // False when there is no vehicle, so a player on foot still gets the height scaling
            // below.
            const bool class4 = vehicle && vehicle->physicsClass == kFlyingPhysicsClass;
            if (z - a > 50.0f && z - b > 10.0f && vehicle && !class4)
                CWorldRenderer::playerHighAboveGround = true;
            // Grows from 1 at height 80 to 2.2 at height 250 and stays there. At 165 it is 1 + 1.2
            // * 85 / 170 = 1.6.
            if (!class4 && cameraAt.z > 80.0f)
                CWorldRenderer::lodDistanceScale = 1.0f + 1.2f * std::min((cameraAt.z - 80.0f) / 170.0f, 1.0f);
        }
        CWorldRenderer::lodDistanceScale *= environmentLodScale;
        CMirrorPass::Update();
    }
    // Must follow the scaling above, so that the entity lists work with the same factor as the
    // scan.
    gEntityListFactors.lodFactor = CWorldRenderer::lodDistanceScale;
    // The scan asks IsEntityOccluded, so the occluders for this view have to be chosen first.
    COcclusion::SelectActiveOccluders();

    // Only the counts are reset; old pointers stay in the arrays and must not be read past the
    // counts.
    CWorldRenderer::visibleCount = 0;
    CWorldRenderer::lodCount = 0;
    CWorldRenderer::nearbyCount = 0;
    CWorldRenderer::cameraPosition = cameraAt;
    const CPlacementMatrix& m = CGameCamera::cameraMatrix;
    // Negating both parts turns the heading by half a turn, so for the mirror IsAhead favours the
    // cells behind the camera.
    CWorldRenderer::cameraHeading =
        mirror ? std::atan2(m.forward.x, -m.forward.y) : std::atan2(-m.forward.x, m.forward.y);
    frameCamera = CGameCamera::sceneCamera;
    if (frameCamera)
        CWorldRenderer::farClip = SgCameraGetFarClip(frameCamera);
    CWorldRenderer::lodCandidateCount = 0;

    // Without a scene camera the lists stay empty. The parents are resolved after the whole scan
    // because their child counts are complete only then.
    if (frameCamera) {
        CWorldRenderer::ScanWorld();
        CWorldRenderer::ResolveLodParents();
    }
    CResourceStreamer::SetMissingModelThisFrame(CWorldRenderer::urgentModelRequested);
    // From here every draw moves its model to the front of the streamer's recently-drawn order.
    CResourceStreamer::ResetDrawnEntityCursor();
}

} // namespace

void CWorldRenderer::SetupFrame() { BeginSetup(false); }

// Fills the same lists and counts as SetupFrame, so one view must be drawn before the other is set
// up.
void CWorldRenderer::SetupMirrorFrame() { BeginSetup(true); }

void CWorldRenderer::ScanWorld()
{
    // Cleared before the scan, which records the vehicle again if it is still to be held back.
    // Otherwise an old pointer would reach RenderHiddenPlayerVehicle.
    hiddenPlayerVehicle = nullptr;
    ClearFrameLists();
    scanMark = CWorldGrid::ClaimScanValue();

    // The camera, the four far corners and the same corners at depth 300, in the world.
    const float f = farClip;
    // The half extents of the view at depth 1. With 0.7 and a far clip of 800, the far corner lies
    // 560 to the side; at depth 300 it lies 210 to the side.
    const float w = frameCamera->viewWindow.x;
    const float h = frameCamera->viewWindow.y;
    const SgMatrix* world = SgFrameGetWorldMatrix(SgCameraGetFrame(frameCamera));
    const float corners[4][2] = {{-w, h}, {w, h}, {w, -h}, {-w, -h}};
    auto toWorld = [&](float x, float y, float z) {
        return CVec3(world->pos.x + world->right.x * x + world->up.x * y + world->at.x * z,
                     world->pos.y + world->right.y * x + world->up.y * y + world->at.y * z,
                     world->pos.z + world->right.z * x + world->up.z * y + world->at.z * z);
    };
    const CVec3 origin = toWorld(0.0f, 0.0f, 0.0f);
    CVec2 nearPolygon[5];
    CVec2 farPolygon[5];
    // Turns world units into fractional cells, with the world origin at sector 60 and big cell 15.
    // For 50-unit sectors x = 125 gives 62.5, the middle of column 62.
    nearPolygon[0] = {origin.x / CWorldGrid::kSectorSize + 60.0f, origin.y / CWorldGrid::kSectorSize + 60.0f};
    farPolygon[0] = {origin.x / CWorldGrid::kBigCellSize + 15.0f, origin.y / CWorldGrid::kBigCellSize + 15.0f};
    // Scales the far corners to depth 300: 0.375 for a far clip of 800. A clip below 300 gives
    // more than 1, so the near polygon then reaches past it. A zero clip shrinks it to the camera
    // point instead of dividing by zero.
    const float nearScale = f > 0.0f ? kNearScanDepth / f : 0.0f;
    for (int32_t i = 0; i < 4; ++i) {
        const CVec3 farCorner = toWorld(corners[i][0] * f, corners[i][1] * f, f);
        const CVec3 nearCorner = toWorld(corners[i][0] * f * nearScale, corners[i][1] * f * nearScale, f * nearScale);
        nearPolygon[i + 1] = {nearCorner.x / CWorldGrid::kSectorSize + 60.0f,
                              nearCorner.y / CWorldGrid::kSectorSize + 60.0f};
        farPolygon[i + 1] = {farCorner.x / CWorldGrid::kBigCellSize + 15.0f,
                             farCorner.y / CWorldGrid::kBigCellSize + 15.0f};
    }

    urgentModelRequested = false;
    // Sectors go before big cells because sector entities raise the child counts of their parents,
    // and SetupBigEntityVisibility reads those counts.
    ScanConvexGridCells(nearPolygon, 5, kRepeatScanWindow,
                        [](int32_t column, int32_t row) { ScanSector(column, row); });
    ScanConvexGridCells(farPolygon, 5, kBigCellWindow, [](int32_t column, int32_t row) { ScanBigCell(column, row); });
}

void CWorldRenderer::ScanSector(int32_t column, int32_t row)
{
    // The centre of the sector relative to the camera: column 62 spans 100 to 150, so its centre
    // is 125.
    const float dx = static_cast<float>((column - 60) * 50 + 25) - cameraPosition.x;
    const float dy = static_cast<float>((row - 60) * 50 + 25) - cameraPosition.y;
    sectorNearOrAhead = dx * dx + dy * dy < kNearSectorDistanceSquared || IsAhead(dx, dy, kAheadSectorAngle, false);
    // The repeat window also yields columns and rows outside the grid. They have no sector of
    // their own, so GetSector must not be called for them.
    const bool inside =
        column >= 0 && column < CWorldGrid::kSectorsAcross && row >= 0 && row < CWorldGrid::kSectorsAcross;
    if (inside)
        VisitSectorList(CWorldGrid::GetSector(column, row)->buildings);
    // Read for outside cells as well. Should an entity turn up again through another cell, the
    // scan mark keeps it to one visit.
    CRepeatSector* repeat = CWorldGrid::GetRepeatSector(column, row);
    VisitSectorList(repeat->objects);
    VisitSectorList(repeat->vehicles);
    VisitSectorList(repeat->peds);
    if (inside)
        VisitSectorList(CWorldGrid::GetSector(column, row)->dummies);
}

void CWorldRenderer::ScanBigCell(int32_t column, int32_t row)
{
    if (column < 0 || column >= CWorldGrid::kBigAcross || row < 0 || row >= CWorldGrid::kBigAcross)
        return;
    // The centre of a 200-unit cell: column 16 spans 200 to 400, so its centre is 300.
    const float dx = static_cast<float>((column - 15) * 200 + 100) - cameraPosition.x;
    const float dy = static_cast<float>((row - 15) * 200 + 100) - cameraPosition.y;
    // Limits model requests only; entities in other cells are still tested and drawn.
    const bool requests = dx * dx + dy * dy < kNearBigCellDistanceSquared || IsAhead(dx, dy, kAheadBigCellAngle, true);
    for (CEntityListNode* node = *CWorldGrid::GetBigCell(column, row); node; node = node->next) {
        auto* e = static_cast<CWorldEntity*>(node->item);
        if (e->m_scanMark == scanMark)
            continue;
        e->m_scanMark = scanMark;
        float distance = 0.0f;
        const int32_t result = SetupBigEntityVisibility(e, distance);
        if (result == 1) {
            e->m_flags &= ~kFlagOffScreen;
            // The added 0.01 makes a big entity count as slightly farther than a sector entity at
            // the same distance, so the two do not tie when sorted.
            ListVisible(e, distance + 0.01f);
        } else if (result == 3 && requests && !CResourceStreamer::IsMapStreamingOff()) {
            RequestModel(e->m_modelIndex);
        }
    }
}

// Returns 0 for nothing further, 1 to file the entity, 2 for out of view or withheld, 3 to request
// its model. Some paths file the entity themselves and return 0, so the caller must not file it
// again. distance is set only on some paths and otherwise keeps the caller's value.
int32_t CWorldRenderer::SetupEntityVisibility(CWorldEntity* e, float& distance)
{
    CModelDef* model = e->GetModel();
    if (!model)
        return 0;
    // Vehicles are tested here because those with their own model type return below, before
    // TestEntityDistance makes this check.
    if (e->GetType() == ENTITY_TYPE_VEHICLE && !PassesCameraZone(e))
        return 0;
    bool requestsAllowed = true;
    if (model->AsAtomic()) {
        if (model->GetModelType() == MODEL_TYPE_TIMED) {
            if (!ApplyTimedModel(e, model, requestsAllowed))
                return 0;
        } else if (e->m_flags & kFlagViewTestOnly) {
            // Such entities skip the distance rules: they need an existing drawable and the view
            // test, and nothing is created or requested for them.
            if (!e->m_renderObject || HiddenButMirrored(e))
                return 0;
            if (!InViewAndNotHidden(e))
                return 2;
            if (!(e->m_flags & kFlagMayFade))
                return 1;
            AddEntityToSortedList(e, (e->GetPosition() - cameraPosition).Length());
            e->m_flags &= ~kFlagFading;
            return 0;
        }
    } else {
        const int32_t type = model->GetModelType();
        // Models that are neither atomic, plain clump nor weapon have no draw-distance test here;
        // view and occlusion decide.
        if (type != MODEL_TYPE_CLUMP && type != MODEL_TYPE_WEAPON) {
            if (PlayerVehicleFromInside(e) == 2)
                return 2;
            if (!e->m_renderObject || HiddenButMirrored(e))
                return 0;
            if (!InCurrentArea(e) && e->GetType() == ENTITY_TYPE_VEHICLE)
                return 0;
            if (!InViewAndNotHidden(e))
                return 2;
            if (!(e->m_flags & kFlagMayFade))
                return 1;
            // Clearing the bit first sends the entity through the may-fade step of AlphaStep. The
            // result is 0 because ListVisible has already filed it.
            e->m_flags &= ~kFlagFading;
            distance = (e->GetPosition() - cameraPosition).Length();
            ListVisible(e, distance);
            return 0;
        }
    }

    if (!InCurrentArea(e))
        return 0;
    // Measured to the parent when there is one, so children of one parent change over at the same
    // camera distance, not one by one.
    const CVec3& at = e->m_lod ? e->m_lod->GetPosition() : e->GetPosition();
    float d = (at - cameraPosition).Length();
    const float scaled = model->drawDistance * CGameCamera::lodDistanceScale;
    // Moves the end of a long range to where the sector scan ends. With a scaled range of 500, an
    // entity at 310 is treated as at 510, ten units past its range, and so fades out around 300
    // instead of vanishing there.
    if (d > kNearScanDepth && scaled > kNearScanDepth && d < scaled + kFadeRange * fadeRangeScale)
        d = d + scaled - kNearScanDepth;
    distance = d;
    return TestEntityDistance(e, model, requestsAllowed, d);
}

// Sorts the entity by distance into full range, fade band, request margin or nothing, with the
// result codes of SetupEntityVisibility. It may create the drawable, change the fading bit and
// raise the parent's child count.
int32_t CWorldRenderer::TestEntityDistance(CWorldEntity* e, CModelDef* model, bool requestsAllowed, float distance)
{
    float maxDist =
        std::min(model->drawDistance * CGameCamera::lodDistanceScale, farClip + CollisionRadius(e));
    if (!PassesCameraZone(e))
        return 0;
    const float fadeRange = kFadeRange * fadeRangeScale;
    CWorldEntity* parent = e->m_lod;
    const bool loaded = IsModelLoaded(model);
    float fadeLen = fadeRange;
    bool fadeBand = false;
    bool testRange = loaded;
    if (parent) {
        // A missing child of a shared parent still becomes a candidate, so that ResolveLodParents
        // can learn that the group is incomplete.
        if (!loaded && parent->m_lodUsers >= 2 && distance < maxDist) {
            AddLodCandidate(e, distance);
            return 3;
        }
    } else {
        // A longer range starts fading earlier. With a range of 300 and a fade range of 22, the
        // length is 30, so full range ends at 292 and the band runs on to 322. Up to 150 the full
        // range ends at the draw distance itself. The length is worked out before the scale below
        // stretches maxDist.
        const float m = std::min(model->drawDistance, maxDist);
        fadeLen = m > 150.0f ? m / 15.0f + 10.0f : fadeRange;
        if (e->m_flags & kFlagScaledDrawDistance)
            maxDist *= lodDistanceScale;
    }

    if (testRange) {
        if (distance + fadeLen - fadeRange < maxDist) {
            if (!EnsureDrawable(e) || !(e->m_flags & kFlagVisible))
                return 0;
            if (!InViewAndNotHidden(e)) {
                SettleFadeAlpha(model);
                return 2;
            }
            // Alpha below 255 means the model is still fading in, so AlphaStep must sort it with
            // the blended entities.
            if (model->alpha != 255)
                e->m_flags |= kFlagFading;
            else
                e->m_flags &= ~kFlagFading;
            if (!parent)
                return 1;
            // Only an opaque child counts; while it fades in, the parent has to stay behind it.
            if (model->alpha == 255)
                RaiseRenderedChildren(parent);
            // A parent with several users is swapped for the group as a whole, so the child waits
            // as a candidate. With a single user the child can be filed at once.
            if (parent->m_lodUsers >= 2) {
                AddLodCandidate(e, distance);
                return 0;
            }
            return 1;
        }
        fadeBand = true;
    }

    // These entities end at their range, with neither fade band nor request.
    if (e->m_flags & kFlagViewTestOnly)
        return 0;
    if (fadeBand && distance - fadeRange < maxDist) {
        if (!EnsureDrawable(e) || !(e->m_flags & kFlagVisible))
            return 0;
        if (!InViewAndNotHidden(e)) {
            SettleFadeAlpha(model);
            return 0;
        }
        // In the band the child does not raise the parent's count, so it does not help to hide the
        // parent while it fades out.
        e->m_flags |= kFlagFading;
        if (parent && parent->m_lodUsers >= 2) {
            AddLodCandidate(e, distance);
            return 0;
        }
        ListVisible(e, distance);
        return 0;
    }
    if (!(e->m_flags & kFlagVisible))
        return 0;
    // Asks for the model ahead of need: with a fade range of 22 the margin is 54, so a range of
    // 300 requests from just under 354. At fade scale 0 the margin is 10.
    if (distance - (2.0f * fadeRange + 10.0f) < maxDist && requestsAllowed) {
        if (!e->m_renderObject)
            e->CreateDrawable();
        return 3;
    }
    return 0;
}

// The big-cell counterpart of SetupEntityVisibility. It relies on the sector scan having raised
// m_lodRenderedChildren, and puts entities with two or more users off to ResolveLodParents.
int32_t CWorldRenderer::SetupBigEntityVisibility(CWorldEntity* e, float& distance)
{
    if (!InCurrentArea(e))
        return 0;
    CModelDef* model = e->GetModel();
    if (!model)
        return 0;
    bool requestsAllowed = true;
    const int32_t type = model->GetModelType();
    if (type == MODEL_TYPE_TIMED) {
        if (!ApplyTimedModel(e, model, requestsAllowed))
            return 0;
    } else if (type == MODEL_TYPE_VEHICLE) {
        // Vehicle models take the view and occlusion tests alone, and distance keeps the caller's
        // value.
        return e->IsDrawnAndInView() && !COcclusion::IsEntityOccluded(e) ? 1 : 0;
    }
    CWorldEntity* parent = e->m_lod;
    const CVec3& at = parent ? parent->GetPosition() : e->GetPosition();
    distance = (at - cameraPosition).Length();

    // Some children are already drawn opaque, so this entity may not be needed. It counts as
    // present for its own parent, which carries the result up a chain of levels.
    if (e->m_lodRenderedChildren > 0) {
        if (parent)
            RaiseRenderedChildren(parent);
        // ResolveLodParents clears the counts of candidates only. An entity with fewer than two
        // users does not become one, so its count is cleared here for the next frame.
        if (e->m_lodUsers < 2)
            e->m_lodRenderedChildren = 0;
        else
            AddLodCandidate(e, distance);
        // Keeps the replaced model ready and requested, so it can return without a gap when the
        // children go.
        if (!e->m_renderObject)
            e->CreateDrawable();
        return 3;
    }
    const int32_t result = TestEntityDistance(e, model, requestsAllowed, distance);
    if (result != 1)
        return result;
    if (e->m_lodUsers < 2)
        return 1;
    if (parent && model->alpha == 255)
        RaiseRenderedChildren(parent);
    AddLodCandidate(e, distance);
    return 0;
}

// Candidates are both children of shared parents and the parents themselves. Unneeded ones are
// dropped, the rest are filed, and the child count of each candidate is back at zero at the end,
// as the next scan expects.
void CWorldRenderer::ResolveLodParents()
{
    // Drops candidate i, keeping the order of the rest.
    auto drop = [](int32_t i) {
        lodCandidates[i].entity->m_lodRenderedChildren = 0;
        // Copying forwards onto an overlapping range is valid because the target starts before the
        // source.
        std::copy(lodCandidates + i + 1, lodCandidates + lodCandidateCount, lodCandidates + i);
        --lodCandidateCount;
    };
    // The index stays put after a drop, since the next candidate has moved into its place.
    for (int32_t i = 0; i < lodCandidateCount;) {
        if (!(lodCandidates[i].entity->m_flags & kFlagVisible))
            drop(i);
        else
            ++i;
    }
    // Repeats because dropping or resetting one candidate can change the answer for another
    // already passed. It ends because a change either removes a candidate or zeroes a count that
    // was not zero.
    for (bool changed = true; changed;) {
        changed = false;
        for (int32_t i = 0; i < lodCandidateCount;) {
            CWorldEntity* e = lodCandidates[i].entity;
            // A parent with 4 users is dropped at a count of 4 but not at 3. The test for zero
            // users protects plain children, whose 0 of 0 would otherwise match.
            if (e->m_lodUsers != 0 && e->m_lodRenderedChildren == static_cast<int32_t>(e->m_lodUsers)) {
                drop(i);
                changed = true;
                continue;
            }
            if (CWorldEntity* parent = e->m_lod) {
                const CModelDef* model = e->GetModel();
                // A child still fading in cancels the count of a parent marked as drawn, so the
                // parent stays on screen beneath it. A count marked missing is left alone.
                if (model && model->alpha != 255 && parent->m_lodRenderedChildren != kLodChildMissing &&
                    (parent->m_flags & kFlagLodDrawn) && parent->m_lodRenderedChildren != 0) {
                    parent->m_lodRenderedChildren = 0;
                    changed = true;
                }
                // A child that cannot be drawn keeps an already drawn parent on screen through the
                // missing mark, is requested, and leaves the list.
                if (!e->m_renderObject) {
                    if (parent->m_flags & kFlagLodDrawn)
                        parent->m_lodRenderedChildren = kLodChildMissing;
                    RequestModel(e->m_modelIndex);
                    drop(i);
                    changed = true;
                    continue;
                }
            }
            ++i;
        }
    }
    for (int32_t i = 0; i < lodCandidateCount;) {
        // A count above zero that survived the loop means the children take over. So 3 of 4 also
        // drops the parent, unless a fading or missing child changed its count above.
        if (lodCandidates[i].entity->m_lodRenderedChildren > 0) {
            lodCandidates[i].entity->m_flags &= ~kFlagLodDrawn;
            drop(i);
        } else
            ++i;
    }
    for (int32_t i = 0; i < lodCandidateCount; ++i) {
        CWorldEntity* e = lodCandidates[i].entity;
        if (e->m_lodRenderedChildren == 0 || e->m_lodRenderedChildren == kLodChildMissing) {
            // Remembered across frames: the loop above reads this bit to tell whether the parent
            // was on screen while its children load or fade.
            e->m_flags |= kFlagLodDrawn;
            CModelDef* model = e->GetModel();
            if (model && model->alpha != 255)
                e->m_flags |= kFlagFading;
            ListVisible(e, lodCandidates[i].distance);
        }
        e->m_lodRenderedChildren = 0;
    }
}

// Runs after a set-up and before drawing. The fade scale it picks is read by the visibility tests,
// so a changed quality setting takes effect at the next scan.
void CWorldRenderer::PrepareVisibleEntities()
{
    fadeRangeScale = 1.0f;
    const int32_t quality = CMobileSettings::GetValue(CMobileSettings::kVisualQuality);
    if (quality == 0)
        fadeRangeScale = 0.0f;
    else if (quality == 1)
        fadeRangeScale = 0.6f;
    gEntityListFactors.fadeFactor = fadeRangeScale;

    for (int32_t i = 0; i < lodCount; ++i)
        lodList[i]->PrepareDraw();
    for (int32_t i = 0; i < visibleCount; ++i)
        visibleList[i]->PrepareDraw();
    for (int32_t i = 0; i < nearbyCount; ++i)
        nearbyList[i]->PrepareDraw();
    // The alpha lists after the water, then the one before it.
    for (const int32_t id : {RENDER_LIST_FADED, RENDER_LIST_SPECIAL_MODELS, RENDER_LIST_FLAGGED}) {
        const RenderList* list = GetRenderList(id);
        // A null first link means there is nothing to walk; an empty list that is set up links its
        // head straight to the tail.
        if (!list || !list->head.next)
            continue;
        for (const RenderListNode* node = list->head.next; node != &list->tail; node = node->next) {
            // The lists may hold items with other draw functions. Only this one marks the item as
            // an entity, so the cast below depends on the check.
            if (node->draw != RenderListedEntity)
                continue;
            auto* e = static_cast<CWorldEntity*>(node->item);
            e->m_flags &= ~kFlagOffScreen;
            e->PrepareDraw();
        }
    }
    if (CMobileSettings::GetValue(CMobileSettings::kShadows) != 2)
        CShadowStore::QueueVehicleShadowsFromLights();
}

namespace {

// Model flag bit 8 of buildings: drawn before everything else, unlit.
constexpr uint16_t kModelFlagDrawFirst = 0x100;
constexpr int32_t kAlphaRefWorld = 140;
constexpr int32_t kAlphaRefHiddenVehicle = 80;
constexpr int32_t kWeaponMicroUzi = 28;
constexpr int32_t kCameraModeBehindBoat = 14;
constexpr int32_t kCameraModeSeat = 16;
constexpr uint32_t kPhysicalFloating = 0x8000000;

bool IsPhysicalType(const CWorldEntity* e)
{
    const uint8_t t = e->GetType();
    return t == ENTITY_TYPE_VEHICLE || t == ENTITY_TYPE_PED || t == ENTITY_TYPE_OBJECT;
}

bool DrawsFirst(const CWorldEntity* e)
{
    const CModelDef* model = e->GetModel();
    return model && (model->flags & kModelFlagDrawFirst);
}

// An entity without a clump reads as opaque, so DrawPed draws it at once and does not sort it.
int32_t ClumpAlphaOf(const CWorldEntity* e)
{
    if (!e->m_renderObject || e->m_renderObject->type != SG_OBJECT_CLUMP)
        return 255;
    return GetClumpAlpha(reinterpret_cast<const SgClump*>(e->m_renderObject));
}

float CameraDistance(const CWorldEntity* e) { return (e->GetPosition() - CWorldRenderer::cameraPosition).Length(); }

// The alpha lists draw their entities through the world renderer.
void DrawListedWorldEntity(CWorldEntity* e) { CWorldRenderer::RenderEntity(e); }
// The initialiser runs for its side effect while the program's static objects are set up. The
// variable that receives the pointer must therefore be ready without a start-up step of its own,
// which could overwrite it.
[[maybe_unused]] const bool kListedDrawInstalled = (SetListedEntityDraw(DrawListedWorldEntity), true);

// Into the alpha list the entity's bit 20 picks; drawn at once when that list is full.
void InsertOrDraw(CWorldEntity* e)
{
    if (!AddEntityToSortedList(e, CameraDistance(e)))
        CWorldRenderer::RenderEntity(e);
}

void InsertBeforeWaterOrDraw(CWorldEntity* e)
{
    if (!InsertAlphaEntityBeforeWater(e, CameraDistance(e)))
        CWorldRenderer::RenderEntity(e);
}

// A partly transparent ped has to blend over what lies behind it, so it waits in a sorted list.
void DrawPed(CWorldEntity* e)
{
    if (ClumpAlphaOf(e) == 255)
        CWorldRenderer::RenderEntity(e);
    else
        InsertOrDraw(e);
}

// Vehicles are filed, and drawn at once only if their list refuses them. An opaque boat goes
// before the water unless the view looks away from it, and other floating vehicles always do. A
// boat with alpha 200 takes the ordinary list.
void FileVehicle(CVehicleEntity* v)
{
    if (v->vehicleKind == kVehicleKindBoat) {
        const int32_t mode = CGameCamera::GetActiveMode();
        const int32_t side = CGameCamera::GetCurrentLookSide();
        const bool lookingAway = mode == kCameraModeBehindBoat || (mode == kCameraModeSeat && (side == 1 || side == 2));
        if (ClumpAlphaOf(v) == 255 && !lookingAway) {
            InsertBeforeWaterOrDraw(v);
            return;
        }
    } else if (v->m_physicalFlags & kPhysicalFloating) {
        InsertBeforeWaterOrDraw(v);
        return;
    }
    InsertOrDraw(v);
}

// The key of the level-of-detail order: the first material's texture of the (first) atomic.
const void* FirstTexture(const CWorldEntity* e)
{
    SgObject* object = e->m_renderObject;
    if (!object)
        return nullptr;
    SgAtomic* atomic = object->type == SG_OBJECT_CLUMP
                           ? GetFirstAtomic(reinterpret_cast<SgClump*>(object))
                           : reinterpret_cast<SgAtomic*>(object);
    // A missing link gives a null key, so entities without a texture compare as equal and end up
    // side by side.
    if (!atomic || !atomic->geometry || atomic->geometry->matList.count < 1 || !atomic->geometry->matList.materials[0])
        return nullptr;
    return atomic->geometry->matList.materials[0]->texture;
}

void SetWorldStates()
{
    SgRenderStateSet(RS_FOG_ENABLE, 1);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    SgRenderStateSet(RS_CULL_MODE, CULL_BACK);
}

void DrawVisionBracketed(CWorldEntity* e)
{
    // Read once, so the restore matches the force even if the mode were to change during the draw.
    const bool vision = CPostProcessing::IsVisionModeOn();
    if (vision)
        CPostProcessing::ForceNightLook();
    e->Draw();
    if (vision)
        CPostProcessing::RestoreNightLook();
}

// Steps the scene camera's frame along its view direction and begins the camera again.
void StepCamera(SgCamera* camera, const SgV3d& position)
{
    SgFrame* frame = SgCameraGetFrame(camera);
    // The update has to end before the frame moves: the new position reaches drawing when the
    // camera begins again, and the dirty mark makes the frame's matrices be rebuilt.
    SgCameraEndUpdate(camera);
    frame->modelling.pos = position;
    SgFrameMarkDirty(frame);
    SgCameraBeginUpdate(camera);
}

void DrawLodList()
{
    SgCamera* camera = CGameCamera::sceneCamera;
    SgFrame* frame = camera ? SgCameraGetFrame(camera) : nullptr;
    SgV3d saved = {0.0f, 0.0f, 0.0f};
    if (frame) {
        saved = frame->modelling.pos;
        const float step = gRqCaps.hasDepth24 ? CWorldRenderer::kLodCameraStep24 : CWorldRenderer::kLodCameraStep16;
        const SgV3d& at = frame->modelling.at;
        // Subtracting moves the camera back for a positive step, so these models land slightly
        // deeper and detailed ones in the same place win the depth test. The step depends on the
        // precision of the depth buffer.
        StepCamera(camera, {saved.x - at.x * step, saved.y - at.y * step, saved.z - at.z * step});
    }
    // Sorts in place so that models with the same texture follow one another; the order from the
    // scan is lost.
    std::qsort(CWorldRenderer::lodList, static_cast<size_t>(CWorldRenderer::lodCount), sizeof(CWorldEntity*),
               CWorldRenderer::CompareByTexture);
    for (int32_t i = 0; i < CWorldRenderer::lodCount; ++i)
        CWorldRenderer::RenderEntity(CWorldRenderer::lodList[i]);
    // Without this, later drawing would use the shifted camera.
    if (frame)
        StepCamera(camera, saved);
}

} // namespace

void CWorldRenderer::RenderEarlyBuildings()
{
    SetWorldStates();
    SetDirectionalOff();
    SetAmbientFrame();
    for (int32_t i = 0; i < visibleCount; ++i) {
        CWorldEntity* e = visibleList[i];
        // RenderVisibleEntities skips entities by the same two tests, so the two must stay in step
        // or a building is drawn twice or not at all.
        if (!IsPhysicalType(e) && DrawsFirst(e))
            DrawVisionBracketed(e);
    }
}

// Draws the visible list in passes: player peds, buildings, other peds, objects, then vehicles,
// with the level-of-detail models last. Blended entities are only filed here and appear when the
// alpha lists are drawn.
void CWorldRenderer::RenderVisibleEntities()
{
    SetWorldStates();
    if (currentArea == 0)
        SgRenderStateSet(RS_ALPHA_REF, kAlphaRefWorld);
    for (int32_t i = 0; i < visibleCount; ++i) {
        CWorldEntity* e = visibleList[i];
        if (e->GetType() == ENTITY_TYPE_PED && static_cast<CPedEntity*>(e)->IsPlayerType())
            DrawPed(e);
    }
    for (int32_t i = 0; i < visibleCount; ++i) {
        CWorldEntity* e = visibleList[i];
        if (!IsPhysicalType(e) && !DrawsFirst(e))
            RenderEntity(e);
    }
    for (int32_t i = 0; i < visibleCount; ++i) {
        CWorldEntity* e = visibleList[i];
        if (e->GetType() == ENTITY_TYPE_PED && !static_cast<CPedEntity*>(e)->IsPlayerType())
            DrawPed(e);
    }
    const int32_t mode = CGameCamera::GetActiveMode();
    const bool objectsBlended = mode == 15 || mode == 17;
    for (int32_t i = 0; i < visibleCount; ++i) {
        CWorldEntity* e = visibleList[i];
        if (e->GetType() != ENTITY_TYPE_OBJECT)
            continue;
        // In these two modes objects go through the sorted lists, so they blend with what is
        // behind them.
        if (objectsBlended)
            InsertOrDraw(e);
        else
            RenderEntity(e);
    }
    for (int32_t i = 0; i < visibleCount; ++i) {
        CWorldEntity* e = visibleList[i];
        if (e->GetType() == ENTITY_TYPE_VEHICLE)
            FileVehicle(static_cast<CVehicleEntity*>(e));
    }
    DrawLodList();
}

// Descending address order, which only serves to group equal textures; null keys come last. The
// integer casts give a defined order, which comparing unrelated pointers does not.
int CWorldRenderer::CompareByTexture(const void* a, const void* b)
{
    const auto ka = reinterpret_cast<uintptr_t>(FirstTexture(*static_cast<CWorldEntity* const*>(a)));
    const auto kb = reinterpret_cast<uintptr_t>(FirstTexture(*static_cast<CWorldEntity* const*>(b)));
    if (kb < ka)
        return -1;
    return ka < kb ? 1 : 0;
}

void CWorldRenderer::RenderEntity(CWorldEntity* e)
{
    // A driving ped is skipped here, as vehicles draw their occupants themselves below.
    const uint8_t type = e->GetType();
    if (type == ENTITY_TYPE_PED && static_cast<CPedEntity*>(e)->pedState == PED_DRIVING)
        return;
    const bool lit = e->ApplyLighting();
    CVehicleEntity* vehicle = type == ENTITY_TYPE_VEHICLE ? static_cast<CVehicleEntity*>(e) : nullptr;
    const bool keepCulling = (e->m_flags & ENTITY_FLAG_BIT27) != 0;
    if (vehicle) {
        if (vehicle->m_renderObject && vehicle->m_renderObject->type == SG_OBJECT_CLUMP)
            SetupClumpDistance(reinterpret_cast<SgClump*>(vehicle->m_renderObject));
        // Emptied before the body is drawn, so that RenderVehicleAlphaParts afterwards handles
        // this vehicle's parts and none left from another.
        ClearVehicleAlphaList();
        vehicle->DrawOccupants();
        vehicle->BeginRender();
    } else if (!keepCulling) {
        // Back faces are drawn too unless bit 27 is set; the matching branch after the draw
        // restores culling for the next entity.
        SgRenderStateSet(RS_CULL_MODE, CULL_NONE);
    }
    // Comes after ApplyLighting, which would otherwise replace the tint.
    if (CPostProcessing::IsVisionModeOn()) {
        CPostProcessing::TintEntityLights();
        CPostProcessing::SetColdLights();
    }
    DrawVisionBracketed(e);
    if (vehicle) {
        vehicle->m_flags |= ENTITY_FLAG_BEING_DRAWN;
        RenderVehicleAlphaParts();
        // The complement is taken in 64 bits, so the upper half of the flags survives the mask.
        vehicle->m_flags &= ~static_cast<uint64_t>(ENTITY_FLAG_BEING_DRAWN);
        vehicle->EndRender();
    } else if (!keepCulling) {
        SgRenderStateSet(RS_CULL_MODE, CULL_BACK);
    }
    // The result of ApplyLighting is handed back so that the reset matches what was applied.
    e->ResetLighting(lit);
}

void CWorldRenderer::RenderAlphaListBeforeWater()
{
    SetDirectionalOff();
    SetAmbientFrame();
    RenderFlaggedEntityList();
}

void CWorldRenderer::RenderAlphaLists()
{
    SetWorldStates();
    SetDirectionalOff();
    SetAmbientFrame();
    RenderBoatAndFadedLists();
    RenderSpecialModelList();
}

// Draws the player's own vehicle held back by the scan, and does nothing when none was recorded.
// It sets the states it needs, then sets fog and the alpha reference to 0 instead of to their
// earlier values.
void CWorldRenderer::RenderHiddenPlayerVehicle()
{
    if (!hiddenPlayerVehicle)
        return;
    CPedEntity* ped = CPlayerRecord::GetPed(0);
    const bool uzi = ped && ped->CurrentWeaponType() == kWeaponMicroUzi;
    if (uzi)
        SgRenderStateSet(RS_ALPHA_REF, kAlphaRefHiddenVehicle);
    SgRenderStateSet(RS_FOG_ENABLE, 1);
    SgRenderStateSet(RS_DEPTH_WRITE, 1);
    SgRenderStateSet(RS_DEPTH_TEST, 1);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
    RenderEntity(hiddenPlayerVehicle);
    SgRenderStateSet(RS_FOG_ENABLE, 0);
    if (uzi)
        SgRenderStateSet(RS_ALPHA_REF, 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Queries from a point

namespace {

// The cell callbacks are plain function pointers without a context argument, so
// CollectEntitiesInView hands its buffer to Collect through these.
CWorldEntity** collectOut = nullptr;
int32_t collectCapacity = 0;
int32_t collectCount = 0;

// The triangle {position, two corners at `depth`} of a view in sector cells: the upper corners for a level or
// downward view, the lower ones for an upward view.
void ScanViewTriangle(const SgMatrix& view, float depth, const ConvexGridWindow& window,
                      void (*visit)(int32_t, int32_t))
{
    SgCamera* camera = CGameCamera::sceneCamera;
    const float w = camera ? camera->viewWindow.x : 1.0f;
    const float h = camera ? camera->viewWindow.y : 1.0f;
    // Picks the corners that reach farther across the ground. Only x and y are kept below, so the
    // triangle is the view seen from above.
    const float y = view.at.z <= 0.0f ? h * depth : -h * depth;
    auto cell = [&](float x, float z, float up) {
        const float px = view.pos.x + view.right.x * x + view.up.x * up + view.at.x * z;
        const float py = view.pos.y + view.right.y * x + view.up.y * up + view.at.y * z;
        return CVec2{px / CWorldGrid::kSectorSize + 60.0f, py / CWorldGrid::kSectorSize + 60.0f};
    };
    CVec2 triangle[3] = {cell(0.0f, 0.0f, 0.0f), cell(-w * depth, depth, y), cell(w * depth, depth, y)};
    ScanConvexGridCells(triangle, 3, window, [visit](int32_t column, int32_t row) { visit(column, row); });
}

const SgMatrix* GameCameraView()
{
    SgCamera* camera = CGameCamera::sceneCamera;
    SgFrame* frame = camera ? SgCameraGetFrame(camera) : nullptr;
    return frame ? SgFrameGetWorldMatrix(frame) : nullptr;
}

bool InsideGrid(int32_t column, int32_t row)
{
    return column >= 0 && column < CWorldGrid::kSectorsAcross && row >= 0 && row < CWorldGrid::kSectorsAcross;
}

template <typename Node, typename F>
void ForUnmarked(Node* node, F&& visit)
{
    for (; node; node = node->next) {
        auto* e = static_cast<CWorldEntity*>(node->item);
        // Relies on the caller having claimed a fresh scan value. The mark is set before the
        // visit, so a rejected entity is not tested again in this scan.
        if (e->m_scanMark == scanMark)
            continue;
        e->m_scanMark = scanMark;
        visit(e);
    }
}

void RequestIfNeeded(CWorldEntity* e)
{
    // Reads the position, depth and flags that RequestModelsInView stored just before the scan.
    if (CWorldRenderer::IsModelNeededFrom(e, CWorldRenderer::cameraPosition, CWorldRenderer::farClip))
        CResourceStreamer::RequestResource(e->m_modelIndex, CWorldRenderer::queryRequestFlags);
}

void Collect(CWorldEntity* e)
{
    // Entities past the capacity are ignored, so the count cannot run beyond the buffer.
    if (collectCount < collectCapacity)
        collectOut[collectCount++] = e;
}

template <typename F>
void VisitCollectLists(int32_t column, int32_t row, F&& visit)
{
    const bool inside = InsideGrid(column, row);
    if (inside)
        ForUnmarked(CWorldGrid::GetSector(column, row)->buildings, visit);
    CRepeatSector* repeat = CWorldGrid::GetRepeatSector(column, row);
    ForUnmarked(repeat->objects, visit);
    ForUnmarked(repeat->vehicles, visit);
    ForUnmarked(repeat->peds, visit);
    if (inside)
        ForUnmarked(CWorldGrid::GetSector(column, row)->dummies, visit);
}

} // namespace

void CWorldRenderer::RequestModelsVisibleFrom(const CVec3& position, int32_t requestFlags, float headingRadians)
{
    (void)requestFlags;   // the requests carry 32 in any case
    // A quarter turn about x (the view looks along -y, up along z), a turn about z by the heading + 180 degrees, then
    // the move to the position.
    const float turn = headingRadians + 3.14159265f;
    // Heading 0 gives a cosine of -1 and a sine of about 0, so the view looks along +y, in line
    // with cameraHeading.
    const float c = std::cos(turn);
    const float s = std::sin(turn);
    SgMatrix view{};
    view.right = {c, s, 0.0f};
    view.up = {0.0f, 0.0f, 1.0f};
    view.at = {s, -c, 0.0f};
    view.pos = {position.x, position.y, position.z};
    RequestModelsInView(&view, 32);
}

void CWorldRenderer::RequestModelsInView(const SgMatrix* view, int32_t requestFlags)
{
    scanMark = CWorldGrid::ClaimScanValue();
    // A null view stands for the scene camera; with no camera either, nothing is requested.
    if (!view)
        view = GameCameraView();
    if (!view)
        return;
    // Replaces the values of the last frame set-up, because RequestIfNeeded measures from here.
    cameraPosition = CVec3(view->pos.x, view->pos.y, view->pos.z);
    farClip = kQueryDepth;
    queryRequestFlags = requestFlags;
    ScanViewTriangle(*view, kQueryDepth, kSectorWindow, RequestSectorModels);
}

void CWorldRenderer::RequestSectorModels(int32_t column, int32_t row)
{
    if (!InsideGrid(column, row))
        return;
    CWorldSector* sector = CWorldGrid::GetSector(column, row);
    // Buildings, dummies and objects are asked for; vehicles and peds are left out.
    ForUnmarked(sector->buildings, RequestIfNeeded);
    ForUnmarked(sector->dummies, RequestIfNeeded);
    ForUnmarked(CWorldGrid::GetRepeatSector(column, row)->objects, RequestIfNeeded);
}

// A simpler test than the frame's: no fade band, no request margin, and the distance is to the
// entity itself, not its parent. With a draw distance of 200 at scale 1, a model at 190 is needed
// if the far limit allows, one at 210 is not.
bool CWorldRenderer::IsModelNeededFrom(CWorldEntity* e, const CVec3& position, float farDistance)
{
    if (!InCurrentArea(e))
        return false;
    CModelDef* model = e->GetModel();
    if (!model)
        return false;
    if (const CModelTimeInfo* info = model->GetTimeInfo())
        if (!CTimeOfDay::IsHourBetween(info->hourOn, info->hourOff))
            return false;
    const float distance = (e->GetPosition() - position).Length();
    if (distance > CollisionRadius(e) + farDistance)
        return false;
    return distance < model->drawDistance * CGameCamera::lodDistanceScale;
}

// Returns how many entities were stored, at most the capacity, so a full buffer may mean that more
// were found. A null buffer gives 0.
int32_t CWorldRenderer::CollectEntitiesInView(CWorldEntity** out, int32_t capacity, const SgMatrix* view,
                                              float distance)
{
    scanMark = CWorldGrid::ClaimScanValue();
    // Noted before the null view is replaced: the game camera's own view collects only entities
    // drawn and in view, a given view takes what its cells hold in the current area.
    const bool drawnOnly = view == nullptr;
    if (!view)
        view = GameCameraView();
    cameraPosition = CGameCamera::GetPosition();
    farClip = kQueryDepth;
    collectOut = out;
    collectCapacity = out ? capacity : 0;
    collectCount = 0;
    if (view)
        ScanViewTriangle(*view, distance, kRepeatScanWindow,
                         drawnOnly ? CollectSectorEntitiesInView : CollectSectorEntities);
    return collectCount;
}

void CWorldRenderer::CollectSectorEntities(int32_t column, int32_t row)
{
    VisitCollectLists(column, row, [](CWorldEntity* e) {
        if (InCurrentArea(e))
            Collect(e);
    });
}

void CWorldRenderer::CollectSectorEntitiesInView(int32_t column, int32_t row)
{
    // Tests the entity itself for being drawn and in view, and does not compare areas as the other
    // collector does.
    VisitCollectLists(column, row, [](CWorldEntity* e) {
        if (e->IsDrawnAndInView())
            Collect(e);
    });
}
