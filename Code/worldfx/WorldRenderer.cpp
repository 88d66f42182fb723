// The least of the world renderer that draws the loaded world: every visible map entity near the camera drawn opaque
// through its model's scene object.
#include "Code/worldfx/WorldRenderer.h"

#include "Code/Core/CurrentArea.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgRenderState.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/EnvironmentCycle.h"

namespace {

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
    float maxDistance = model->drawDistance * CGameCamera::lodDistanceScale;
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

// INTERIM: stands in for the world renderer's set-up: the lists are emptied and the camera taken.
void CWorldRenderer::SetupFrame()
{
    // This frame's drawn entities line up at the newest end of the streamer's list, in draw order.
    CResourceStreamer::ResetDrawnEntityCursor();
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
        RenderEntity(e);
        if (!culled)
            SgRenderStateSet(RS_CULL_MODE, CULL_BACK);
    }
    // The lists hold for one frame: entities and the camera may be gone by the next.
    visibleCount = 0;
    listCamera = nullptr;
}

// INTERIM: stands in for the world renderer's entity draw: no lighting set-up yet.
void CWorldRenderer::RenderEntity(CWorldEntity* e)
{
    if (e->GetType() != ENTITY_TYPE_VEHICLE) {
        e->Draw();
        return;
    }
    CVehicleEntity* vehicle = static_cast<CVehicleEntity*>(e);
    vehicle->BeginRender();
    vehicle->Draw();
    vehicle->EndRender();
    vehicle->DrawOccupants();
}

// INTERIM: nothing fades yet.
void CWorldRenderer::RenderTransparent(SgCamera*) {}
// INTERIM: level-of-detail buildings are drawn with the others.
void CWorldRenderer::RenderLodBuildings() {}
// INTERIM: no overlays yet.
void CWorldRenderer::RenderOverlays() {}
