// The least of the world renderer and the colour cycle that draws the loaded world: the cycle's record at the time
// of day, and every visible map entity near the camera drawn opaque through its model's scene object.
#include <cmath>
#include "Code/scene/SgRenderState.h"
#include <initializer_list>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCameraInterim.h"
#include "Code/render/EmuDraw.h"
#include "Code/render/RenderQueue.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/worldfx/EnvironmentCycleTables.h"
#include "Code/worldfx/WorldFxServicesInterim.h"

namespace {

// ---- colour cycle -------------------------------------------------------------------------------------------------

constexpr int32_t kSlotHours[CYCLE_SLOTS + 1] = {0, 5, 6, 7, 12, 19, 20, 22, 24};
constexpr uint8_t kHorizonGrey[CYCLE_SLOTS] = {30, 30, 30, 50, 60, 60, 50, 35};

// Table columns of the fields read here.
enum : int32_t {
    kColAmbient = 1,
    kColObjectAmbient = 4,
    kColSkyTop = 10,
    kColSkyBottom = 13,
    kColDirectional = 52,
};

float Column(int32_t column, int32_t slot, int32_t row, int32_t channel)
{
    return environmentCycleTables.bytes[column + channel][slot][row];
}

// The time of day's slot, the next slot and the weight of the next.
void FindSlot(int32_t* slot, int32_t* next, float* weight)
{
    float t = static_cast<float>(CTimeOfDay::hours) + static_cast<float>(CTimeOfDay::minutes) / 60.0f +
              static_cast<float>(CTimeOfDay::secondsInMinute) / 3600.0f;
    if (t > 23.999f)
        t = 23.999f;
    int32_t s = 0;
    while (s < CYCLE_SLOTS - 1 && t >= static_cast<float>(kSlotHours[s + 1]))
        ++s;
    *slot = s;
    *next = (s + 1) & 7;
    *weight = (t - static_cast<float>(kSlotHours[s])) / static_cast<float>(kSlotHours[s + 1] - kSlotHours[s]);
}

float FarClipCap()
{
    switch (CMobileSettings::GetValue(CMobileSettings::kVisualQuality)) {
    case 0: return 450.0f;
    case 1: return 625.0f;
    case 2: return 720.0f;
    default: return 800.0f;
    }
}

// ---- sky backdrop -------------------------------------------------------------------------------------------------

struct SkyVertex {
    float x, y, z;
    float colour[4];
};

SkyVertex At(const CVec3& camera, float fx, float fy, float height, const uint16_t* rgb)
{
    return {camera.x + fx * 30.0f, camera.y + fy * 30.0f, camera.z + height,
            {static_cast<float>(rgb[0]) / 255.0f, static_cast<float>(rgb[1]) / 255.0f,
             static_cast<float>(rgb[2]) / 255.0f, 1.0f}};
}

// Two triangles: a0 a1 above, b0 b1 below.
void Quad(const SkyVertex& a0, const SkyVertex& a1, const SkyVertex& b0, const SkyVertex& b1)
{
    for (const SkyVertex* v : {&a0, &a1, &b1, &a0, &b1, &b0}) {
        EmuColour4v(v->colour);
        EmuVertex3(v->x, v->y, v->z);
    }
}

// ---- world renderer -----------------------------------------------------------------------------------------------

constexpr int32_t kMaxVisible = 1000;
constexpr float kSectorScanRange = 300.0f;

CWorldEntity* visibleList[kMaxVisible];
int32_t visibleCount = 0;
CVec3 cameraPosition;
float cameraFarClip = 800.0f;
uint16_t scanMark = 0;
SgCamera* listCamera = nullptr;

bool InCurrentArea(const CWorldEntity* e) { return e->m_area == 13 || e->m_area == currentArea; }

// Lists the entity when it is in range and its model is loaded; asks for the model when it is in range and is not.
void VisitEntity(CWorldEntity* e)
{
    if (e->m_scanMark == scanMark)
        return;
    e->m_scanMark = scanMark;
    e->m_flags &= ~ENTITY_FLAG_OUT_OF_VIEW;
    if (!(e->m_flags & ENTITY_FLAG_VISIBLE) || !InCurrentArea(e) || e->m_modelIndex < 0)
        return;
    CModelDef* model = e->GetModel();
    if (!model)
        return;
    float maxDistance = model->drawDistance * CGameCamera::drawDistanceMultiplier;
    if (maxDistance > cameraFarClip)
        maxDistance = cameraFarClip;
    if ((e->GetPosition() - cameraPosition).Length() >= maxDistance)
        return;
    if (CResourceStreamer::GetRecord(e->m_modelIndex).state != RESSTATE_LOADED || !model->sceneObject) {
        CResourceStreamer::RequestResource(e->m_modelIndex, 0);
        return;
    }
    if (!e->m_renderObject && !e->CreateDrawable())
        return;
    if (visibleCount < kMaxVisible) {
        model->flags &= ~MODEL_FLAG_PREPARED;
        visibleList[visibleCount++] = e;
    }
}

void VisitList(CEntityListNode* node)
{
    for (; node; node = node->next)
        VisitEntity(static_cast<CWorldEntity*>(node->item));
}

void VisitList(CEntityDListNode* node)
{
    for (; node; node = node->next)
        VisitEntity(static_cast<CWorldEntity*>(node->item));
}

// The drawable's bounding sphere against the camera's frustum; clumps are drawn whole.
bool InView(SgCamera* camera, CWorldEntity* e)
{
    if (*reinterpret_cast<const uint8_t*>(e->m_renderObject) != SG_OBJECT_ATOMIC)
        return true;
    const SgSphere* sphere = SgAtomicGetWorldBoundingSphere(reinterpret_cast<SgAtomic*>(e->m_renderObject));
    return !sphere || SgCameraFrustumTestSphere(camera, sphere) != SG_FRUSTUM_OUTSIDE;
}

} // namespace

// INTERIM: stands in for the colour cycle's interpolation: weather row 0 between the time of day's two slots.
void CEnvironmentCycle::Update()
{
    int32_t s, n;
    float f;
    FindSlot(&s, &n, &f);
    const float g = 1.0f - f;
    auto blend = [&](int32_t column, int32_t channel) {
        return Column(column, s, 0, channel) * g + Column(column, n, 0, channel) * f;
    };
    CEnvironmentRecord& r = current;
    for (int32_t c = 0; c < 3; ++c) {
        r.ambient[c] = std::floor(blend(kColAmbient, c)) / 255.0f;
        r.objectAmbient[c] = std::floor(blend(kColObjectAmbient, c)) / 255.0f;
        r.skyTop[c] = static_cast<uint16_t>(blend(kColSkyTop, c));
        r.skyBottom[c] = static_cast<uint16_t>(blend(kColSkyBottom, c));
    }
    r.directionalLightScale = blend(kColDirectional, 0) / 100.0f;
    float clip = static_cast<float>(environmentCycleTables.words[0][s][0]) * g +
                 static_cast<float>(environmentCycleTables.words[0][n][0]) * f;
    if (clip > FarClipCap())
        clip = FarClipCap();
    r.farClip = clip;
    r.fogDistance = static_cast<float>(environmentCycleTables.words[1][s][0]) * g +
                    static_cast<float>(environmentCycleTables.words[1][n][0]) * f;
    r.sky = CColourRgba(static_cast<uint8_t>(r.skyTop[0]), static_cast<uint8_t>(r.skyTop[1]),
                        static_cast<uint8_t>(r.skyTop[2]), 255);
    skyColour = r.sky;
    farClip = r.farClip;
    fogDistance = r.fogDistance;

    const uint8_t horizon = static_cast<uint8_t>(static_cast<int32_t>(g * kHorizonGrey[s] + f * kHorizonGrey[n]) & 255);
    horizonColour[0] = horizonColour[1] = horizonColour[2] = horizon;

    sunIndex = (sunIndex + 1) & 15;
    const float a = (static_cast<float>(CTimeOfDay::hours) * 60.0f + static_cast<float>(CTimeOfDay::minutes) +
                     static_cast<float>(CTimeOfDay::secondsInMinute) / 60.0f) *
                    0.004363323f;
    CVec3 sun(std::sin(a) + 0.7f, -0.7f, 0.2f - std::cos(a));
    sun.MakeUnit();
    sunDirections[sunIndex][0] = sun.x;
    sunDirections[sunIndex][1] = sun.y;
    sunDirections[sunIndex][2] = sun.z;
}

// INTERIM: stands in for the sky's backdrop: the sky colours in bands around the camera, without the floor.
void CSky::DrawBackground()
{
    // Nothing reaches a screen without the render queue.
    if (!gRenderQueue)
        return;
    const CEnvironmentRecord& r = CEnvironmentCycle::current;
    const CVec3 camera = CGameCamera::GetPosition();
    // The camera's horizontal forward f; s its side, 1.4 times as wide.
    CVec3 f = CGameCamera::streakDirection;
    if (SgCamera* sceneCamera = CGameCamera::sceneCamera)
        if (SgFrame* frame = SgCameraGetFrame(sceneCamera)) {
            const SgV3d& at = SgFrameGetWorldMatrix(frame)->at;
            if (at.x != 0.0f || at.y != 0.0f)
                f = CVec3(at.x, at.y, 0.0f);
        }
    f.z = 0.0f;
    f.MakeUnit();
    const float sx = f.y * 1.4f, sy = -f.x * 1.4f;
    float u = (camera.z - 25.0f) / 80.0f;
    u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
    uint16_t low[3];
    for (int32_t c = 0; c < 3; ++c)
        low[c] = static_cast<uint16_t>(CEnvironmentCycle::horizonColour[c] * (1.0f - u) + r.skyBottom[c] * u);
    const float lowHeight = -4.5f;

    SgRenderStateSet(RS_TEXTURE_RASTER, 0);    // no texture
    SgRenderStateSet(RS_DEPTH_TEST, 0);
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_VERTEX_ALPHA, 0);
    SgRenderStateSet(RS_FOG_ENABLE, 0);
    SgRenderStateSet(RS_CULL_MODE, CULL_NONE);
    EmuBegin(4);
    const float lx = f.x - sx, ly = f.y - sy, rx = f.x + sx, ry = f.y + sy;
    Quad(At(camera, lx, ly, 15.0f, r.skyTop), At(camera, rx, ry, 15.0f, r.skyTop), At(camera, lx, ly, 0.0f, r.skyBottom),
         At(camera, rx, ry, 0.0f, r.skyBottom));
    Quad(At(camera, lx, ly, 0.0f, r.skyBottom), At(camera, rx, ry, 0.0f, r.skyBottom),
         At(camera, lx, ly, -1.5f, r.skyBottom), At(camera, rx, ry, -1.5f, r.skyBottom));
    Quad(At(camera, lx, ly, -1.5f, r.skyBottom), At(camera, rx, ry, -1.5f, r.skyBottom),
         At(camera, lx, ly, lowHeight, low), At(camera, rx, ry, lowHeight, low));
    // The ceiling over the camera, from the front edge to behind it.
    const float bx = -f.x - sx, by = -f.y - sy, cx = -f.x + sx, cy = -f.y + sy;
    Quad(At(camera, lx, ly, 15.0f, r.skyTop), At(camera, rx, ry, 15.0f, r.skyTop), At(camera, bx, by, 15.0f, r.skyTop),
         At(camera, cx, cy, 15.0f, r.skyTop));
    EmuEnd();
    SgRenderStateSet(RS_DEPTH_TEST, 1);
    SgRenderStateSet(RS_DEPTH_WRITE, 1);
}

// INTERIM: stands in for the world renderer's set-up: the lists are emptied and the camera taken.
void CWorldRenderer::SetupFrame()
{
    visibleCount = 0;
    cameraPosition = CGameCamera::GetPosition();
}

// INTERIM: stands in for the world renderer's scan: every 50-unit sector within the scan range of the camera and
// every big cell within the far clip, no level-of-detail, fading or occlusion.
void CWorldRenderer::BuildLists(SgCamera* camera)
{
    visibleCount = 0;
    listCamera = camera;
    cameraFarClip = camera ? SgCameraGetFarClip(camera) : CEnvironmentCycle::farClip;
    scanMark = CWorldGrid::ClaimScanValue();
    const float range = cameraFarClip < kSectorScanRange ? cameraFarClip : kSectorScanRange;
    const int32_t c0 = CWorldGrid::SectorColumn(cameraPosition.x - range);
    const int32_t c1 = CWorldGrid::SectorColumn(cameraPosition.x + range);
    const int32_t r0 = CWorldGrid::SectorRow(cameraPosition.y - range);
    const int32_t r1 = CWorldGrid::SectorRow(cameraPosition.y + range);
    for (int32_t row = r0; row <= r1; ++row) {
        for (int32_t column = c0; column <= c1; ++column) {
            const bool inside = row >= 0 && row < CWorldGrid::kSectorsAcross && column >= 0 &&
                                column < CWorldGrid::kSectorsAcross;
            if (inside)
                VisitList(CWorldGrid::GetSector(column, row)->buildings);
            CRepeatSector* repeat = CWorldGrid::GetRepeatSector(column, row);
            VisitList(repeat->objects);
            VisitList(repeat->vehicles);
            VisitList(repeat->peds);
        }
    }
    for (int32_t row = 0; row < CWorldGrid::kBigAcross; ++row) {
        for (int32_t column = 0; column < CWorldGrid::kBigAcross; ++column) {
            const float dx = (static_cast<float>(column - 15) + 0.5f) * CWorldGrid::kBigCellSize - cameraPosition.x;
            const float dy = (static_cast<float>(row - 15) + 0.5f) * CWorldGrid::kBigCellSize - cameraPosition.y;
            const float reach = cameraFarClip + CWorldGrid::kBigCellSize;
            if (dx * dx + dy * dy < reach * reach)
                VisitList(*CWorldGrid::GetBigCell(column, row));
        }
    }
    for (int32_t i = 0; i < visibleCount; ++i)
        visibleList[i]->PrepareDraw();
}

// INTERIM: roads are drawn with the other map entities.
void CWorldRenderer::RenderRoads() {}

// INTERIM: stands in for the render-list drawing: every listed entity in view, opaque, without per-entity lighting.
void CWorldRenderer::RenderVisibleEntities()
{
    SgCamera* camera = listCamera;
    SgRenderStateSet(RS_FOG_ENABLE, 1);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    SgRenderStateSet(RS_CULL_MODE, CULL_BACK);
    for (int32_t i = 0; i < visibleCount; ++i) {
        CWorldEntity* e = visibleList[i];
        if (!e->m_renderObject)
            continue;
        if (camera && !InView(camera, e)) {
            e->m_flags |= ENTITY_FLAG_OUT_OF_VIEW;
            continue;
        }
        const bool culled = (e->m_flags & ENTITY_FLAG_BIT27) != 0;
        if (!culled)
            SgRenderStateSet(RS_CULL_MODE, CULL_NONE);
        e->Draw();
        if (!culled)
            SgRenderStateSet(RS_CULL_MODE, CULL_BACK);
    }
    // The lists hold for one frame: entities and the camera may be gone by the next.
    visibleCount = 0;
    listCamera = nullptr;
}

// INTERIM: nothing fades yet.
void CWorldRenderer::RenderTransparent(SgCamera*) {}
// INTERIM: level-of-detail buildings are drawn with the others.
void CWorldRenderer::RenderLodBuildings() {}
// INTERIM: no overlays yet.
void CWorldRenderer::RenderOverlays() {}
