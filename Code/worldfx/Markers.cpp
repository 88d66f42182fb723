/*
 * Keeps the world's markers, checkpoints, arrows and user markers in fixed tables and draws them
 * with three shared models. A marker lives from request to request: RequestMarker finds or takes a
 * slot, Update makes requested markers visible, and RenderMarkers draws them, clears both flags
 * and releases the slots not asked for again. Checkpoints stay until removed, replaced or run out;
 * drawing one issues marker requests and may fill an arrow, which appear in the next frame. Init
 * must have loaded the models before a marker can show, and Update has to run between two calls of
 * Render.
 */
#include "Code/worldfx/Markers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Code/Core/DataNeeds.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/render/ModelRenderCallbacks.h"
#include "Code/render/SceneLights.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgRenderState.h"
#include "Code/scene/SgTexture.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/worldfx/BulletTracers.h"
#include "Code/worldfx/MirrorPass.h"
#include "Code/worldfx/SignalSprites.h"
#include "Code/worldfx/TrailStreaks.h"
#include "Code/worldfx/WaterSurface.h"
#include "OS/OsLog.h"

namespace {

constexpr float kDegrees = 3.1415927f / 180.0f;

const CVec3& PlayerFocus() { return CPlayerRecord::GetFocusPosition(CPlayerRecord::currentPlayer); }

float FlatDistance(const CVec3& a, const CVec3& b) { return CVec3(a.x - b.x, a.y - b.y, 0.0f).Length(); }

// The model of a marker type: 0 diamond, 1 cylinder, 2 hoop.
int32_t ModelOfType(int32_t type)
{
    switch (type) {
    case 1:
    case 2:
        return 1;
    case 4:
        return 2;
    default:
        return 0;
    }
}

// Null while the model is not loaded; a marker then keeps its slot but draws nothing.
SgAtomic* ModelAtomic(int32_t model)
{
    SgClump* clump = CWorldMarkers::modelClumps[model];
    return clump ? GetFirstAtomic(clump) : nullptr;
}

// The size rule of types 0, 3, 5 and 6: smaller near the player.
float ShrunkSize(float s, float d)
{
    // Full size from 25 units on, 0.7 of it within 5, and a straight line between: size 2 at
    // distance 15 gives 2 - 0.6 * 10 / 20 = 1.7.
    if (d >= 25.0f)
        return s;
    if (d > 5.0f)
        return s - 0.3f * s * (25.0f - d) / 20.0f;
    return 0.7f * s;
}

// The alpha rule of all types but 3: fainter near the player.
uint8_t FadedAlpha(uint8_t a, float s, float d)
{
    // The band moves with the size: size 2 fades from distance 14 down to 3, where 0.65 of the
    // alpha is left. Halfway, at 8.5, alpha 200 becomes about 165.
    if (d >= s + 12.0f)
        return a;
    if (d > s + 1.0f)
        return static_cast<uint8_t>(a * (1.0f - 0.35f * (s + 12.0f - d) / 11.0f));
    return static_cast<uint8_t>(0.65f * a);
}

// The whole-unit cell of a coordinate as the 16-bit value the marker keeps; a script's position past that range is
// held at its ends (NaN as 0).
int16_t SnapCell(float v)
{
    if (std::isnan(v))
        return 0;
    // Clamped before the cast, which is undefined for a value out of range. The cast cuts toward
    // zero: 12.9 gives 12, and -0.5 shares cell 0 with 0.5.
    return static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
}

// True means that SnapToGround has already dealt with this cell, so callers keep the z it left.
bool SnapCellIs(const CMarker3D& m, const CVec3& p)
{
    return m.snapX == SnapCell(p.x) && m.snapY == SnapCell(p.y);
}

// Right, forward and up rows of an orientation whose up axis is the direction.
void OrientAlong(CPlacementMatrix& m, const CVec3& direction)
{
    // An upright direction needs no turn, and its cross product with the z axis would be zero,
    // leaving no right vector.
    if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 1.0f)
        return;
    CVec3 right = CVec3::Cross(CVec3(0.0f, 0.0f, 1.0f), direction);
    right.MakeUnit();
    CVec3 forward = CVec3::Cross(direction, right);
    forward.MakeUnit();
    CPlacementMatrix turn;
    turn.MakeIdentity();
    turn.right = right;
    turn.forward = forward;
    turn.up = direction;
    // The position is set aside and put back, so the turn changes the axes alone. The direction
    // becomes the up axis as given, so it has to be of unit length for the scale to stay right.
    const CVec3 position = m.position;
    m = MultiplyMatrices(m, turn);
    m.position = position;
}

void ScaleAxes(CPlacementMatrix& m, float s, float zScale)
{
    m.right *= s;
    m.forward *= s;
    m.up *= s;
    // Applied to the world z part of each axis, so the stretch is vertical whichever way the model
    // is turned.
    m.right.z *= zScale;
    m.forward.z *= zScale;
    m.up.z *= zScale;
}

// Puts the matrix into the atomic's frame.
void PlaceAtomic(SgAtomic* atomic, const CPlacementMatrix& m)
{
    SgFrame* frame = SgAtomicGetFrame(atomic);
    if (!frame)
        return;
    m.WriteSceneMatrix(SgFrameGetMatrix(frame));
    SgMatrixMarkChanged(SgFrameGetMatrix(frame));
    SgFrameMarkDirty(frame);
}

// Null for a missing atomic, missing geometry or an empty material list, which SetMaterialColour
// accepts.
SgMaterial* FirstMaterial(SgAtomic* atomic)
{
    if (!atomic || !atomic->geometry || atomic->geometry->matList.count <= 0)
        return nullptr;
    return SgMaterialListGetMaterial(&atomic->geometry->matList, 0);
}

void SetMaterialColour(SgMaterial* material, int32_t r, int32_t g, int32_t b, int32_t a)
{
    if (!material)
        return;
    material->colour.red = static_cast<uint8_t>(r);
    material->colour.green = static_cast<uint8_t>(g);
    material->colour.blue = static_cast<uint8_t>(b);
    material->colour.alpha = static_cast<uint8_t>(a);
}

// Draws a marker model's own atomic (the clump's) at the matrix in the colour.
void DrawModel(int32_t model, const CPlacementMatrix& m, int32_t r, int32_t g, int32_t b, int32_t a)
{
    SgAtomic* atomic = ModelAtomic(model);
    if (!atomic)
        return;
    // The atomic is shared by everything drawn this way: its frame and material hold one placement
    // and colour, so it is rendered before the next call overwrites them.
    PlaceAtomic(atomic, m);
    SetMaterialColour(FirstMaterial(atomic), r, g, b, a);
    if (atomic->renderCallback)
        atomic->renderCallback(atomic);
}

// Camera-space test with a margin of 2 units on the near, far and four side planes.
bool InMarkerFrustum(const CVec3& position)
{
    // Tests the position alone in camera space, where y is the depth. The margin keeps a marker
    // whose middle is just past an edge from vanishing too early.
    const CVec3 p = MultiplyPoint(CGameCamera::inverseMatrix, position);
    const CVec3* planes = CGameCamera::frustumPlanes;
    constexpr float q = 2.0f;
    return p.y + q >= viewNearClip && p.y - q <= viewFarClip && q >= p.x * planes[0].x + p.y * planes[0].y &&
           q >= p.x * planes[1].x + p.y * planes[1].y && q >= p.y * planes[2].y + p.z * planes[2].z &&
           q >= p.y * planes[3].y + p.z * planes[3].z;
}

// Loads a marker model; -1 with what failed in `why` when it cannot be had.
int32_t LoadModel(int32_t slot, const char** why)
{
    int32_t id = -1;
    CModelDef* def = CModelDefStore::FindByName(CWorldMarkers::kModelNames[slot], &id);
    if (!def) {
        *why = "is not defined in the level's definition files";
        return -1;
    }
    CResourceStreamer::RequestResource(id, 2);
    CResourceStreamer::LoadRequestedNow(false);
    if (!def->sceneObject) {
        *why = "did not load: its file is in no archive, or it does not read";
        return -1;
    }
    // The instance is cast to an atomic below, so another kind of model must be turned away here.
    if (def->GetSceneObjectKind() != 1) {
        *why = "is not a model of one atomic";
        return -1;
    }
    auto* atomic = reinterpret_cast<SgAtomic*>(def->CreateInstance());
    if (!atomic) {
        *why = "gave no atomic";
        return -1;
    }
    // Holds the definition while the clump uses its instance; Shutdown gives the reference back.
    def->AddRef();
    SgClump* clump = SgClumpCreate();
    SgFrame* frame = SgFrameCreate();
    SgFrameSetIdentity(frame);
    SgClumpSetFrame(clump, frame);
    SgAtomicSetFrame(atomic, frame);
    SgClumpAddAtomic(clump, atomic);
    // Filled in last: a failure leaves the slot null, and the next Init tries again.
    CWorldMarkers::modelClumps[slot] = clump;
    return id;
}

int32_t ReadI32(const uint8_t* p)
{
    // Least significant byte first on any platform: bytes 4, 3, 2, 1 read as 0x01020304. The
    // shifts are done unsigned, so a high top byte does not overflow a signed value.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void WriteI32(uint8_t* p, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

float ReadF32(const uint8_t* p)
{
    const auto u = static_cast<uint32_t>(ReadI32(p));
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

void WriteF32(uint8_t* p, float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    WriteI32(p, static_cast<int32_t>(u));
}

} // namespace

// ---- life cycle ----

void CWorldMarkers::ResetMarker(CMarker3D& m)
{
    // Detached first, so the identity below is not tied to an atomic's matrix. The atomic pointer
    // is simply dropped here: a marker that still owns one must go through ReleaseMarker before.
    m.placement.Detach();
    m.placement.MakeIdentity();
    m.atomic = nullptr;
    m.material = nullptr;
    m.type = CMarker3D::kFree;
    m.requested = 0;
    m.visible = 0;
    m.ownerId = 0;
    m.r = m.g = m.b = m.a = 255;
    m.pulsePeriod = 1024;
    m.pulseFraction = 0.25f;
    m.rotationRate = 5;
    m.created = 0;
    m.size = m.drawnSize = 1.0f;
    m.distance = 0.0f;
    m.direction = CVec3(0.0f, 0.0f, 1.0f);
    m.snapX = m.snapY = CMarker3D::kNoSnap;
    m.groundHeight = CMarker3D::kNoGround;
    m.lastProbePoint = CVec3(0.0f, 0.0f, 0.0f);
    m.lastProbeTime = 0;
}

void CWorldMarkers::ReleaseMarker(CMarker3D& m)
{
    m.ownerId = 0;
    m.created = 0;
    m.type = CMarker3D::kFree;
    m.requested = 0;
    m.visible = 0;
    // The placement is bound to the frame's matrix and must let go of it before the frame is
    // destroyed.
    m.placement.Detach();
    if (m.atomic) {
        // Fetched while the atomic still has it; CreateMarkerAtomic made the frame for this marker
        // alone, so it is destroyed along with the atomic.
        SgFrame* frame = SgAtomicGetFrame(m.atomic);
        SgAtomicSetFrame(m.atomic, nullptr);
        SgAtomicDestroy(m.atomic);
        if (frame)
            SgFrameDestroy(frame);
    }
    m.atomic = nullptr;
    m.material = nullptr;
}

void CWorldMarkers::Init()
{
    CBulletTracers::Clear();
    for (CUserMarker& u : userMarkers)
        u = CUserMarker{};
    for (CCheckpointArrow& arrow : arrows)
        arrow = CCheckpointArrow{};
    CTrailStreaks::Clear();
    CSignalSprites::Clear();
    for (CCheckpoint& c : checkpoints)
        c = CCheckpoint{};
    // A restart can find markers still holding their atomics: free them before the slots are reset.
    for (CMarker3D& m : markers) {
        if (m.atomic)
            ReleaseMarker(m);
        ResetMarker(m);
    }
    markerAngle = 0.0f;
    // A missing model is told once a run, though every new game looks for it again.
    static bool told[3] = {};
    for (int32_t i = 0; i < 3; ++i) {
        // Models that loaded stay over a restart, so they are neither loaded nor referenced twice.
        if (modelClumps[i])
            continue;
        const char* why = nullptr;
        modelIds[i] = LoadModel(i, &why);
        if (modelIds[i] < 0 && !told[i]) {
            told[i] = true;
            if (const CDataNeeds::Need* need = CDataNeeds::Find(kModelNames[i]))
                OsLogString(CDataNeeds::MissingLine(*need, why).c_str());
        }
    }
    if (!finishFlag && CTextureDictPool::IsCreated())
        finishFlag = CTextureDictPool::ReadTexture(CTextureDictPool::FindSlot("particle"), "finishFlag");
    CMirrorPass::mirrorMode = 0;
    CMirrorPass::mirrorZoneFlags = 0;
}

void CWorldMarkers::Shutdown()
{
    for (CMarker3D& m : markers)
        if (m.atomic)
            ReleaseMarker(m);
    for (int32_t i = 0; i < 3; ++i) {
        if (!modelClumps[i])
            continue;
        SgClumpDestroy(modelClumps[i]);
        modelClumps[i] = nullptr;
        if (CModelDef* def = modelIds[i] >= 0 ? CModelDefStore::Get(modelIds[i]) : nullptr)
            def->RemoveRef();
        modelIds[i] = -1;
    }
    if (finishFlag) {
        SgTextureDestroy(finishFlag);
        finishFlag = nullptr;
    }
    CMirrorPass::DestroyTargets();
}

void CWorldMarkers::Update()
{
    CTrailStreaks::Update();
    CBulletTracers::Update();
    UpdateCheckpointMotion();
    // In degrees and not wrapped; the bobs here take its sine, so one full bob lasts 72 time-step
    // units (360 / 5).
    markerAngle += CFrameClock::timeStep * 5.0f;
    for (CMarker3D& m : markers) {
        if (!m.requested)
            continue;
        m.placement.PushToSceneMatrix();
        if (m.atomic)
            if (SgFrame* frame = SgAtomicGetFrame(m.atomic))
                SgFrameMarkDirty(frame);
        // A new request must come before this pass: one made between Update and RenderMarkers is
        // not yet visible and is released undrawn.
        m.visible = 1;
    }
}

void CWorldMarkers::Render()
{
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
    SgRenderStateSet(RS_CULL_MODE, CULL_NONE);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    SgRenderStateSet(RS_TEXTURE_RASTER, 0);
    CTrailStreaks::Render();
    if (CMobileSettings::GetValue(CMobileSettings::kVisualQuality) == 3)
        CBulletTracers::Render();
    CSignalSprites::Render();
    // Markers come before checkpoints: RenderCheckpoint's requests must last into the next frame,
    // and RenderMarkers would clear or release them if it ran afterwards.
    RenderMarkers();
    for (CCheckpoint& c : checkpoints)
        if (c.active && c.type != CCheckpoint::kFree)
            RenderCheckpoint(c);
    SgRenderStateSet(RS_CULL_MODE, CULL_BACK);
}

// ---- requests ----

void CWorldMarkers::CreateMarkerAtomic(CMarker3D& m, int32_t type, float size, float pulseFraction, uint8_t r,
                                       uint8_t g, uint8_t b, uint8_t a, uint16_t pulsePeriod, int16_t rotationRate)
{
    // Cleared first, so a marker whose model is not loaded is still filled in, and RenderMarker
    // skips it.
    m.atomic = nullptr;
    m.material = nullptr;
    if (SgAtomic* model = ModelAtomic(ModelOfType(type))) {
        if (SgAtomic* atomic = SgAtomicClone(model)) {
            SgFrame* frame = SgFrameCreate();
            // The new frame starts where the placement stands, so that reading it back keeps the position.
            m.placement.WriteSceneMatrix(SgFrameGetMatrix(frame));
            SgMatrixMarkChanged(SgFrameGetMatrix(frame));
            SgAtomicSetFrame(atomic, frame);
            SetAtomicRenderCallback(atomic, nullptr);
            if (atomic->geometry)
                atomic->geometry->flags |= SG_GEOMETRY_MODULATE_MATERIAL_COLOUR;
            m.atomic = atomic;
            m.material = FirstMaterial(atomic);
            m.placement.BindTo(SgFrameGetMatrix(frame), 0);
        }
    }
    m.size = size;
    m.drawnSize = size;
    m.pulseFraction = pulseFraction;
    m.r = r;
    m.g = g;
    m.b = b;
    m.a = a;
    m.pulsePeriod = pulsePeriod;
    m.rotationRate = rotationRate;
    m.created = CFrameClock::gameTimeMs;
    m.type = static_cast<int16_t>(type);
    m.groundHeight = CMarker3D::kNoGround;
    m.lastProbePoint = CVec3(0.0f, 0.0f, 0.0f);
    // Counts as a probe just made, so RequestMarker normally waits two seconds before its first
    // ground trace.
    m.lastProbeTime = CFrameClock::gameTimeMs;
}

void CWorldMarkers::SnapToGround(CMarker3D& m, const CVec3& reference, float size)
{
    CVec3& p = m.placement.position;
    // One search per cell: within the same whole-unit square the height found stays.
    if (SnapCellIs(m, p))
        return;
    // Returns without recording the cell, so the search is tried again on a later request, when
    // the reference is nearer or the collision is loaded.
    if (FlatDistance(p, reference) >= 100.0f || !CCollisionFiles::IsLoadedAt(p, 0))
        return;
    uint8_t found = 0;
    CWorldEntity* entity = nullptr;
    // Starts 1 unit higher, to find ground that lies slightly above the given point. A marker of
    // size 4 then sinks 0.2 into it.
    const float ground = CWorldGrid::GroundHeightBelow(&found, &entity, p.x, p.y, p.z + 1.0f);
    if (found)
        p.z = ground - 0.05f * size;
    // Recorded even when no ground was found, so the search is not repeated until the marker
    // enters another cell.
    m.snapX = SnapCell(p.x);
    m.snapY = SnapCell(p.y);
}

// Has to be called anew each frame for as long as the marker is wanted. The position is also an
// output: for types 0 and 5 its z is set near the ground when some was found. Null means a type
// outside 0 to 6 or no slot to be had.
CMarker3D* CWorldMarkers::RequestMarker(uint64_t ownerId, int32_t type, CVec3& position, uint8_t r, uint8_t g,
                                        uint8_t b, uint8_t a, uint16_t pulsePeriod, float size, float pulseFraction,
                                        float dirX, float dirY, float dirZ, int16_t rotationRate, uint32_t flags)
{
    if (type < 0 || type > 6)
        return nullptr;
    const CVec3& focus = PlayerFocus();
    float d = FlatDistance(position, focus);
    // Quarters the distance for everything below, so type 2 passes the 150-unit limit of
    // RenderMarkers up to 600 units away.
    if (type == 2)
        d *= 0.25f;
    const bool takesOver = type == 0 || type == 3 || type == 5 || type == 6;

    CMarker3D* m = nullptr;
    // An owner may have several markers: each call takes its next slot not yet requested this
    // frame, so calls pair up with slots by order.
    for (CMarker3D& candidate : markers)
        if (candidate.type != CMarker3D::kFree && candidate.ownerId == ownerId && !candidate.requested) {
            m = &candidate;
            break;
        }
    for (int32_t i = 0; !m && i < kMarkers; ++i)
        if (markers[i].type == CMarker3D::kFree)
            m = &markers[i];
    if (!m && takesOver) {
        // Gives up the farthest marker of the same four types, and just when it is farther than
        // the new one, so near markers win.
        float farthest = d;
        for (CMarker3D& candidate : markers) {
            const int16_t t = candidate.type;
            if ((t == 0 || t == 3 || t == 5 || t == 6) && candidate.distance > farthest) {
                farthest = candidate.distance;
                m = &candidate;
            }
        }
    }
    if (!m)
        return nullptr;

    const float bob = std::sin(markerAngle * kDegrees);
    const bool shrinks = takesOver;
    if (m->ownerId == ownerId && m->type == type) {
        // The same marker again: follow the request.
        float s = size;
        if (type == 0 || type == 5) {
            const bool moved = !(m->lastProbePoint == position);
            // A trace needs both a changed position and two seconds since the last one. It reaches
            // 1.5 units down.
            const bool due = m->lastProbeTime == 0 || CFrameClock::gameTimeMs - m->lastProbeTime >= 2000;
            if (moved && due) {
                CCollisionContact hit{};
                CWorldEntity* entity = nullptr;
                m->groundHeight =
                    CWorldGrid::TraceLine(position, position - CVec3(0.0f, 0.0f, 1.5f), hit, entity, true, false,
                                          false, false, false)
                        ? hit.point.z
                        : CMarker3D::kNoGround;
                // Kept before z is set to the ground, so a caller that passes its original point
                // again counts as unmoved.
                m->lastProbePoint = position;
                m->lastProbeTime = CFrameClock::gameTimeMs;
            }
            if (m->groundHeight != CMarker3D::kNoGround) {
                const float radius = m->atomic ? m->atomic->boundingSphere.radius : 0.0f;
                position.z = m->groundHeight - 0.1f * radius;
                s *= 0.5f;
            }
        }
        CVec3 at = position;
        // The bob is halved once ground is known. Type 6 is not probed, so it keeps the full 0.3.
        if (type == 5 || type == 6)
            at.z += bob * (m->groundHeight != CMarker3D::kNoGround ? 0.15f : 0.3f);
        // Size and alpha follow each request, except that type 3 keeps its alpha; the colour stays
        // as it was when the marker was made.
        m->size = shrinks ? ShrunkSize(s, d) : s;
        if (type != 3)
            m->a = FadedAlpha(a, s, d);
        m->drawnSize = m->size;
        CVec3& p = m->placement.position;
        if (rotationRate != 0) {
            const CVec3 before = p;
            // The rate is in degrees per time-step unit. x and y are put back afterwards, so the
            // turn changes the axes alone.
            m->placement.TurnAboutZ(CFrameClock::timeStep * rotationRate * kDegrees);
            p.x = before.x;
            p.y = before.y;
            if (!SnapCellIs(*m, p))
                p.z = before.z;
        }
        switch (type) {
        case 0:
        case 5:
        case 6:
            p.x = at.x;
            p.y = at.y;
            if (!SnapCellIs(*m, at))
                p.z = at.z;
            break;
        case 1: {
            p.x = at.x;
            p.y = at.y;
            // In a cell already searched the stored z stays; otherwise it is taken from the
            // request, then raised to the water or set on the ground.
            if (!SnapCellIs(*m, at))
                p.z = at.z;
            float water = 0.0f;
            if (CWaterSurface::SampleBaseHeight(p.x, p.y, p.z, &water) && water >= p.z)
                p.z = water;
            else
                SnapToGround(*m, focus, size);
            break;
        }
        case 2:
        case 4:
            p.x = at.x;
            p.y = at.y;
            // The high half of flags asks for the ground. Passing the marker's own position as
            // reference makes the distance 0, so the player's distance does not hold the search
            // back; the size of 10 sinks it by 0.5.
            if (type == 2 && flags > 0xFFFF) {
                if (!SnapCellIs(*m, at))
                    p.z = at.z;
                SnapToGround(*m, p, 10.0f);
            } else {
                p.z = at.z;
            }
            break;
        // Type 3 ends here: it stays where it was first placed.
        default:
            break;
        }
    } else {
        // A new marker, or a slot taken from another owner or type.
        if (m->type != CMarker3D::kFree)
            ReleaseMarker(*m);
        // An old snap cell could match the new place and stop the ground search.
        m->snapX = m->snapY = CMarker3D::kNoSnap;
        CVec3 at = position;
        if (type == 5 || type == 6)
            at.z += bob * 0.3f;
        // Must be set before CreateMarkerAtomic, which starts the new frame from the placement.
        m->placement.MakeTranslation(at.x, at.y, at.z);
        CreateMarkerAtomic(*m, type, size, pulseFraction, r, g, b, a, pulsePeriod, rotationRate);
        m->ownerId = ownerId;
        if (type == 1) {
            CVec3& p = m->placement.position;
            float water = 0.0f;
            if (CWaterSurface::SampleBaseHeight(p.x, p.y, p.z, &water) && water >= p.z)
                p.z = water;
            else
                SnapToGround(*m, focus, size);
        }
        if (shrinks)
            m->size = m->drawnSize = ShrunkSize(size, d);
        if (type != 3)
            m->a = FadedAlpha(a, size, d);
    }
    m->distance = d;
    m->direction = CVec3(dirX, dirY, dirZ);
    m->requested = 1;
    return m;
}

CMarker3D* CWorldMarkers::RequestSimpleMarker(uint64_t ownerId, int32_t type, const CVec3& position, uint8_t r,
                                              uint8_t g, uint8_t b, uint8_t a, uint16_t pulsePeriod, float size,
                                              float pulseFraction)
{
    CVec3 at = position;
    // Passes on a third of the alpha, so 255 becomes 85. The local copy keeps RequestMarker's
    // change of z from the caller.
    return RequestMarker(ownerId, type, at, r, g, b, static_cast<uint8_t>(a / 3), pulsePeriod, size, pulseFraction,
                         0.0f, 0.0f, 0.0f, 1, 0);
}

CMarker3D* CWorldMarkers::RequestLinkMarker(uint64_t ownerId, const CVec3& position, uint8_t r, uint8_t g,
                                            uint8_t b, uint16_t pulsePeriod, float size, float pulseFraction,
                                            uint8_t kindFlag)
{
    // Too close to the camera: no request is made, so a marker from earlier frames is released.
    if ((CGameCamera::GetPosition() - position).Length() < 1.6f)
        return nullptr;
    CVec3 at = position;
    // Alpha 0 does not hide it, since RenderMarker draws types 5 and 6 at 255.
    return RequestMarker(ownerId, kindFlag ? 5 : 6, at, r, g, b, 0, pulsePeriod, size, pulseFraction, 0.0f, 0.0f,
                         0.0f, 0, 0);
}

void CWorldMarkers::RequestTripleRing(uint64_t ownerId, const CVec3& position, float halfX, float halfY)
{
    const float s = halfX > halfY ? halfX : halfY;
    // Three requests under one owner: the requested flag sends each to a slot of its own, and
    // keeping their order keeps each size in its slot.
    RequestSimpleMarker(ownerId, 1, position, 255, 0, 0, 255, 2048, 0.8f * s, 0.2f);
    RequestSimpleMarker(ownerId, 1, position, 255, 0, 0, 255, 2048, 0.9f * s, 0.2f);
    RequestSimpleMarker(ownerId, 1, position, 255, 0, 0, 255, 2048, s, 0.2f);
}

// ---- drawing ----

void CWorldMarkers::RenderMarkers()
{
    SetDirectionalOn();
    const SgColourF black{0.0f, 0.0f, 0.0f, 0.0f};
    SetAmbientColour(&black);
    SetDirectionalColour(&black);
    RenderUserMarkers();
    for (CMarker3D& m : markers) {
        if (m.visible) {
            // A marker out of range or view is not drawn, but its flags are still cleared below,
            // so it keeps its slot as long as requests go on.
            if ((m.distance < 150.0f || showFarMarkers || m.type == 4) && InMarkerFrustum(m.placement.position))
                RenderMarker(m);
            m.requested = 0;
            m.visible = 0;
        } else if (m.type != CMarker3D::kFree) {
            // Not requested last frame.
            ReleaseMarker(m);
        }
    }
    RenderArrows();
}

void CWorldMarkers::RenderMarker(CMarker3D& m)
{
    if (!m.atomic)
        return;
    SgRenderStateSet(RS_CULL_MODE, m.type == 1 || m.type == 3 ? CULL_NONE : CULL_BACK);
    m.placement.PushToSceneMatrix();
    // Turn and scale go into a copy; done on the placement itself they would add up frame after
    // frame.
    CPlacementMatrix matrix;
    matrix.CopyRows(m.placement);
    if (m.type == 3 || m.type == 4)
        OrientAlong(matrix, m.direction);
    // Type 2 becomes a tall column: size 3 gives a vertical factor of 60.
    ScaleAxes(matrix, m.drawnSize, m.type == 2 ? 20.0f : 1.0f);
    PlaceAtomic(m.atomic, matrix);
    // Types 0, 5 and 6 are drawn opaque, so the faded alpha stored for them has no effect here.
    const int32_t alpha = m.type == 0 || m.type == 5 || m.type == 6 ? 255 : m.a;
    SetMaterialColour(m.material, m.r, m.g, m.b, alpha);
    const SgColourF grey{0.6f, 0.6f, 0.6f, 1.0f};
    const SgColourF white{1.0f, 1.0f, 1.0f, 1.0f};
    const SgColourF black{0.0f, 0.0f, 0.0f, 0.0f};
    SetAmbientColour(&grey);
    SetDirectionalColour(&white);
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    RenderAtomicAlpha(m.atomic, alpha);
    SgRenderStateSet(RS_DEPTH_WRITE, 1);
    SetAmbientColour(&black);
    SetDirectionalColour(&black);
}

void CWorldMarkers::RenderUserMarkers()
{
    intptr_t cull = 0, depthTest = 0, depthWrite = 0;
    SgRenderStateGet(RS_CULL_MODE, &cull);
    SgRenderStateGet(RS_DEPTH_TEST, &depthTest);
    SgRenderStateGet(RS_DEPTH_WRITE, &depthWrite);
    for (const CUserMarker& u : userMarkers) {
        if (!u.active)
            continue;
        SgRenderStateSet(RS_CULL_MODE, CULL_NONE);
        SgRenderStateSet(RS_DEPTH_TEST, 1);
        SgRenderStateSet(RS_DEPTH_WRITE, 0);
        CPlacementMatrix m;
        m.MakeTranslation(u.position.x, u.position.y,
                          u.position.z + 0.25f * std::sin(markerAngle * kDegrees));
        DrawModel(0, m, u.r, u.g, u.b, 255);
    }
    SgRenderStateSet(RS_CULL_MODE, cull);
    SgRenderStateSet(RS_DEPTH_TEST, depthTest);
    SgRenderStateSet(RS_DEPTH_WRITE, depthWrite);
}

void CWorldMarkers::RenderCheckpoint(CCheckpoint& c)
{
    const uint16_t period = c.pulsePeriod;
    switch (c.type) {
    case 0:
    case 1:
    case 2: {
        float water = 0.0f;
        const bool onWater =
            CWaterSurface::SampleBaseHeight(c.position.x, c.position.y, c.position.z, &water) && water >= c.position.z;
        // Written into the checkpoint itself, so it stays at the water's height until it is moved
        // or placed again.
        if (onWater)
            c.position.z = water;
        if (c.type == 1) {
            SgRenderStateSet(RS_TEXTURE_RASTER,
                             finishFlag ? reinterpret_cast<intptr_t>(finishFlag->raster) : 0);
            SgRenderStateSet(RS_DEPTH_WRITE, 0);
            SgRenderStateSet(RS_DEPTH_TEST, 1);
            SgRenderStateSet(RS_VERTEX_ALPHA, 1);
            SgRenderStateSet(RS_TEXTURE_FILTER, 1);
            CVec3 screen;
            float sw = 0.0f, sh = 0.0f;
            if (ProjectWorldToScreen(c.position + CVec3(0.0f, 0.0f, 3.0f), &screen, &sw, &sh, 1, 1))
                CScreenSprite::DrawClippedQuadNow(c.r, c.g, c.b, 255, c.a, screen.x, screen.y, screen.z,
                                                  c.size * sw * 0.5f, c.size * sh * 0.5f, 1.0f / screen.z, 0.0f,
                                                  0.0f, false, false);
            SgRenderStateSet(RS_TEXTURE_RASTER, 0);
            SgRenderStateSet(RS_DEPTH_WRITE, 1);
        }
        CVec3 at = c.position;
        // On water the flags stay below 0x10000, so the marker keeps the water's height; elsewhere
        // 0x10001 asks for the ground search.
        RequestMarker(c.id, 2, at, c.r, c.g, c.b, c.a, period, c.size * 1.5f, c.pulseFraction, 0.0f, 0.0f, 0.0f, 0,
                      onWater ? 1u : 0x10001u);
        if (c.type == 0)
            for (CCheckpointArrow& arrow : arrows) {
                if (arrow.active)
                    continue;
                arrow.active = 1;
                arrow.position = c.position + CVec3(0.0f, 0.0f, 3.0f);
                arrow.scale = c.size / 1.6f;
                // OrientAlong makes this the up axis, so the model's lower end points along the
                // checkpoint's own direction.
                arrow.direction = CVec3(-c.direction.x, -c.direction.y, -c.direction.z);
                arrow.r = 255;
                arrow.g = 64;
                arrow.b = 64;
                arrow.a = 255;
                break;
            }
        return;
    }
    case 3:
        // The hoop goes once the player is within twice its size; without a request its marker is
        // released.
        if ((PlayerFocus() - c.position).Length() < 2.0f * c.size)
            return;
        break;
    case 6:
        for (int32_t k = 1; k <= 3; ++k) {
            CVec3 at = c.position + c.direction * (static_cast<float>(k) * c.motionValue);
            // Echoes of the hoop, spaced by motionValue: alpha 200 gives 184, 168 and 152. The
            // added 256 drops out again in the cast to eight bits.
            RequestMarker(c.id, 4, at, c.r, c.g, c.b, static_cast<uint8_t>(c.a + 256 - 16 * k), period, c.size,
                          c.pulseFraction, c.direction.x, c.direction.y, c.direction.z, c.rotationRate, 0);
        }
        break;
    default:
        break;
    }
    CVec3 at = c.position;
    RequestMarker(c.id, 4, at, c.r, c.g, c.b, c.a, period, c.size, c.pulseFraction, c.direction.x, c.direction.y,
                  c.direction.z, c.rotationRate, 0);
}

void CWorldMarkers::RenderArrows()
{
    intptr_t cull = 0, depthTest = 0, depthWrite = 0, vertexAlpha = 0;
    SgRenderStateGet(RS_CULL_MODE, &cull);
    SgRenderStateGet(RS_DEPTH_TEST, &depthTest);
    SgRenderStateGet(RS_DEPTH_WRITE, &depthWrite);
    SgRenderStateGet(RS_VERTEX_ALPHA, &vertexAlpha);
    SgRenderStateSet(RS_CULL_MODE, CULL_NONE);
    SgRenderStateSet(RS_DEPTH_TEST, 1);
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_VERTEX_ALPHA, 0);
    for (CCheckpointArrow& arrow : arrows) {
        if (!arrow.active)
            continue;
        CPlacementMatrix m;
        m.MakeTranslation(arrow.position.x, arrow.position.y, arrow.position.z);
        OrientAlong(m, arrow.direction);
        // A black copy at full scale goes first, then the coloured one at 0.8 over it, which
        // leaves a dark rim. The copy is taken before m is scaled.
        CPlacementMatrix outline;
        outline.CopyRows(m);
        ScaleAxes(outline, arrow.scale, 1.0f);
        DrawModel(0, outline, 0, 0, 0, 255);
        ScaleAxes(m, arrow.scale * 0.8f, 1.0f);
        DrawModel(0, m, arrow.r, arrow.g, arrow.b, arrow.a);
        // An arrow lasts for one drawing; RenderCheckpoint has to fill it again each frame.
        arrow.active = 0;
    }
    SgRenderStateSet(RS_CULL_MODE, cull);
    SgRenderStateSet(RS_DEPTH_TEST, depthTest);
    SgRenderStateSet(RS_DEPTH_WRITE, depthWrite);
    SgRenderStateSet(RS_VERTEX_ALPHA, vertexAlpha);
}

// ---- user markers ----

int32_t CWorldMarkers::AddUserMarker(int32_t colourIndex, float x, float y, float z)
{
    // The result is the slot number to pass to RemoveUserMarker; -1 means a colour index outside
    // the table or no free slot.
    if (colourIndex < 0 || colourIndex >= CVehicleColourTable::kCapacity)
        return -1;
    for (int32_t slot = 0; slot < kUserMarkers; ++slot) {
        CUserMarker& u = userMarkers[slot];
        if (u.active)
            continue;
        const uint8_t* colour = CVehicleColourTable::ms_colours[colourIndex];
        u.active = 1;
        u.position = CVec3(x, y, z);
        u.r = colour[0];
        u.g = colour[1];
        u.b = colour[2];
        return slot;
    }
    return -1;
}

void CWorldMarkers::RemoveUserMarker(int32_t index)
{
    if (index >= 0 && index < kUserMarkers)
        userMarkers[index].active = 0;
}

void CWorldMarkers::WriteUserMarkerBlock(uint8_t* out)
{
    // Zeroed first, so the three bytes after the active byte, which no write below touches, have a
    // fixed value.
    std::memset(out, 0, kUserMarkerBlockSize);
    for (int32_t i = 0; i < kUserMarkers; ++i) {
        const CUserMarker& u = userMarkers[i];
        uint8_t* record = out + i * kUserMarkerRecordSize;
        record[0] = u.active;
        WriteF32(record + 4, u.position.x);
        WriteF32(record + 8, u.position.y);
        WriteF32(record + 12, u.position.z);
        WriteI32(record + 16, u.r);
        WriteI32(record + 20, u.g);
        WriteI32(record + 24, u.b);
    }
}

bool CWorldMarkers::ReadUserMarkerBlock(const uint8_t* block, int32_t length)
{
    if (!block || length != kUserMarkerBlockSize)
        return false;
    // Read into a local table first: one bad record rejects the whole block and leaves the live
    // markers as they were.
    CUserMarker read[kUserMarkers];
    for (int32_t i = 0; i < kUserMarkers; ++i) {
        const uint8_t* record = block + i * kUserMarkerRecordSize;
        CUserMarker& u = read[i];
        u.active = record[0];
        u.position = CVec3(ReadF32(record + 4), ReadF32(record + 8), ReadF32(record + 12));
        u.r = ReadI32(record + 16);
        u.g = ReadI32(record + 20);
        u.b = ReadI32(record + 24);
        if (u.active > 1 || !std::isfinite(u.position.x) || !std::isfinite(u.position.y) ||
            !std::isfinite(u.position.z))
            return false;
        for (const int32_t channel : {u.r, u.g, u.b})
            if (channel < 0 || channel > 255)
                return false;
    }
    for (int32_t i = 0; i < kUserMarkers; ++i)
        userMarkers[i] = read[i];
    return true;
}

// ---- checkpoints ----

CCheckpoint* CWorldMarkers::PlaceCheckpoint(uint32_t id, uint16_t type, const CVec3& position, const CVec3& next,
                                            uint8_t r, uint8_t g, uint8_t b, uint8_t a, float size,
                                            float pulseFraction, uint32_t periodAndRotation)
{
    const CVec3& focus = PlayerFocus();
    const float e = FlatDistance(position, focus);
    CCheckpoint* slot = nullptr;
    // The same id keeps its slot, and its motion values go on undisturbed. The stored position,
    // not the new one, decides whether the player has reached it.
    for (CCheckpoint& c : checkpoints)
        if (c.active && c.id == id) {
            slot = &c;
            // Reached: a hoop of type 3 or 5 is collected (6), a type-7 one sinks (8).
            if ((type == 3 || type == 5 || type == 7) && FlatDistance(c.position, focus) < 2.0f)
                type = type == 7 ? 8 : 6;
            break;
        }
    for (int32_t i = 0; !slot && i < kCheckpoints; ++i)
        if (checkpoints[i].type == CCheckpoint::kFree)
            slot = &checkpoints[i];
    if (!slot) {
        // Gives up the checkpoint farthest from the player, by the distance noted at its last
        // placing, and just if it lies beyond the new one.
        float farthest = e;
        for (CCheckpoint& c : checkpoints)
            if (c.distance > farthest) {
                farthest = c.distance;
                slot = &c;
            }
    }
    if (!slot)
        return nullptr;
    slot->size = size;
    slot->distance = e;
    slot->r = r;
    slot->g = g;
    slot->b = b;
    slot->a = a;
    // The low 16 bits are the period and the high 16 the rate: 0x00050400 gives 1024 and 5.
    slot->pulsePeriod = static_cast<uint16_t>(periodAndRotation & 0xFFFF);
    slot->rotationRate = static_cast<int16_t>(periodAndRotation >> 16);
    slot->position = position;
    CVec3 direction = next - position;
    direction.MakeUnit();
    slot->direction = direction;
    slot->pulseFraction = pulseFraction;
    slot->active = 1;
    slot->id = id;
    slot->type = static_cast<int16_t>(type);
    return slot;
}

void CWorldMarkers::MoveCheckpoint(uint32_t id, const CVec3& point)
{
    for (CCheckpoint& c : checkpoints) {
        if (c.type == CCheckpoint::kFree || c.id != id)
            continue;
        // Type 7 keeps its swing on top of the point's height, and type 8 keeps its own height
        // because it is sinking.
        const float z = c.type == 7 ? point.z + c.motionValue : c.type == 8 ? c.position.z : point.z;
        c.position = CVec3(point.x, point.y, z);
        return;
    }
}

void CWorldMarkers::RemoveCheckpoint(uint32_t id, int32_t type)
{
    // Both must match, and the type compared is the present one, which PlaceCheckpoint or
    // UpdateCheckpointMotion may have changed since. The reset also clears the motion.
    for (CCheckpoint& c : checkpoints)
        if (c.type != CCheckpoint::kFree && c.id == id && c.type == type)
            c = CCheckpoint{};
}

void CWorldMarkers::UpdateCheckpointMotion()
{
    const CVec3& focus = PlayerFocus();
    for (CCheckpoint& c : checkpoints) {
        // The meaning of q depends on the type, while a set flag means that q is rising. Steps are
        // added once per call.
        float& q = c.motionValue;
        uint8_t& m = c.motionFlag;
        switch (c.type) {
        case 5: {
            // Swings between about -0.5 and 0.5 in steps of 0.1 and adds the same step to each
            // part of the direction, so the hoop wobbles.
            if (q > 0.5f && m)
                m = 0;
            if (q < -0.5f)
                m = 1;
            const float step = q < -0.5f ? 0.1f : m ? 0.1f : -0.1f;
            q += step;
            c.direction += CVec3(step, step, step);
            c.direction.MakeUnit();
            break;
        }
        case 6:
            // Here q is the spacing of the echo hoops: with the flag set it rises to just over
            // 0.75, then falls, and below zero the checkpoint ends. The active byte and id stay,
            // so PlaceCheckpoint with the same id can find the slot again.
            if (q > 0.75f && m)
                m = 0;
            q += q < 0.0f ? 0.01f : m ? 0.01f : -0.01f;
            if (q < 0.0f)
                c.type = CCheckpoint::kFree;
            break;
        case 7:
            // Here q is a vertical speed between about -0.2 and 0.2, changed by 0.02 a call, so
            // the hoop floats up and down. With the player within its size it turns into type 8.
            if (FlatDistance(c.position, focus) > c.size) {
                if (q > 0.2f && m)
                    m = 0;
                if (q < -0.2f)
                    m = 1;
                q += q < -0.2f ? 0.02f : m ? 0.02f : -0.02f;
                c.position.z += q;
            } else {
                c.type = 8;
                q = -0.1f;
            }
            break;
        case 8:
            // Moves by q a call until 0.75 below the player: a focus at height 10 stops it at 9.25
            // or just under. When the player leaves, it goes back to type 7, rising.
            if (FlatDistance(c.position, focus) > c.size) {
                c.type = 7;
                m = 1;
                q = 0.02f;
            } else if (c.position.z > focus.z - 0.75f) {
                c.position.z += q;
            }
            break;
        default:
            break;
        }
    }
}

void CWorldMarkers::SetCheckpointHeading(uint32_t id, float degrees)
{
    const float h = degrees * 3.1415927f / 180.0f;
    for (CCheckpoint& c : checkpoints)
        if (c.type != CCheckpoint::kFree && c.id == id) {
            // 0 degrees points along x and 90 along y. The z part is kept and the whole made unit
            // again; the next PlaceCheckpoint for this id replaces the direction.
            c.direction.x = std::cos(h);
            c.direction.y = std::sin(h);
            c.direction.MakeUnit();
        }
}
