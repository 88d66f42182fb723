#include "Code/worldfx/RealTimeShadows.h"

#include <algorithm>

#include "Code/Core/MobileSettings.h"
#include "Code/Core/WorldEntity.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgLight.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgTexture.h"
#include "Code/worldfx/ShadowStore.h"

namespace {

constexpr int32_t kRasterTypeDepth = 1;

int32_t ShadowOption() { return CMobileSettings::GetValue(CMobileSettings::kShadows); }

bool IsFirstPlayerPed(const CWorldEntity* e)
{
    return e->GetType() == ENTITY_TYPE_PED && static_cast<const CPedEntity*>(e)->pedType == 0;
}

SgFrame* RenderObjectFrame(const CWorldEntity* e) { return static_cast<SgFrame*>(e->m_renderObject->parent); }

float DistanceSquaredToCamera(const CWorldEntity* e)
{
    const CVec3& p = e->GetPosition();
    const CVec3& c = CGameCamera::GetPosition();
    return (p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) + (p.z - c.z) * (p.z - c.z);
}

} // namespace

bool CShadowCamera::Create(int32_t sizeLog2)
{
    const int32_t size = 1 << sizeLog2;
    camera = SgCameraCreate();
    if (!camera)
        return false;
    camera->frameBuffer = nullptr;
    camera->zBuffer = nullptr;
    if (SgFrame* frame = SgFrameCreate())
        SgCameraSetFrame(camera, frame);
    SgCameraSetProjection(camera, SG_CAMERA_PARALLEL);
    camera->frameBuffer = SgRasterCreate(size, size, 0, SG_RASTER_TYPE_CAMERA_TEXTURE);
    camera->zBuffer = SgRasterCreate(size, size, 0, kRasterTypeDepth);
    if (camera->frameBuffer)
        texture = SgTextureCreate(camera->frameBuffer);
    if (!SgCameraGetFrame(camera) || !camera->zBuffer || !texture) {
        Destroy();
        return false;
    }
    return true;
}

void CShadowCamera::Destroy()
{
    if (texture) {
        // The texture takes the camera's raster down with it.
        camera->frameBuffer = nullptr;
        SgTextureDestroy(texture);
        texture = nullptr;
    }
    if (camera)
        DestroyCamera(camera);
    camera = nullptr;
}

int32_t CShadowCamera::Size() const
{
    return camera && camera->frameBuffer ? camera->frameBuffer->width : 0;
}

SgTexture* CRealTimeShadow::GetTexture() const { return shadowCamera ? shadowCamera->texture : nullptr; }

bool CRealTimeShadow::SetEntity(CWorldEntity* e)
{
    SgObject* object = e->m_renderObject;
    objectKind = !object ? -1 : object->type == SG_OBJECT_ATOMIC ? 1 : object->type == SG_OBJECT_CLUMP ? 2 : -1;
    if (objectKind < 0) {
        ClearEntity();
        return false;
    }
    SgSphere s{};
    if (objectKind == 1) {
        SgAtomic* atomic = reinterpret_cast<SgAtomic*>(object);
        if (atomic->interpolator.flags & 0x02)
            SgAtomicUpdateMorphBounds(atomic);
        s = atomic->boundingSphere;
    } else {
        CalcClumpBoundingSphere(reinterpret_cast<SgClump*>(object), &s, false);
    }
    sphere[0] = s.center.x, sphere[1] = s.center.y, sphere[2] = s.center.z, sphere[3] = s.radius;
    entity = e;
    SetupCamera();
    usedThisFrame = 1;
    return true;
}

void CRealTimeShadow::ClearEntity()
{
    entity = nullptr;
    fade = 0;
    usedThisFrame = 0;
    objectKind = -1;
}

void CRealTimeShadow::SetupCamera()
{
    if (!entity || objectKind < 0)
        return;
    if (SgFrame* frame = RenderObjectFrame(entity)) {
        const SgMatrix& m = frame->ltm;
        worldCentre = CVec3(m.right.x * sphere[0] + m.up.x * sphere[1] + m.at.x * sphere[2] + m.pos.x,
                            m.right.y * sphere[0] + m.up.y * sphere[1] + m.at.y * sphere[2] + m.pos.y,
                            m.right.z * sphere[0] + m.up.z * sphere[1] + m.at.z * sphere[2] + m.pos.z);
    } else {
        worldCentre = entity->GetPosition();
    }
    CShadowCamera* cam = shadowCamera ? shadowCamera : &ownCamera;
    SgCamera* camera = cam->camera;
    SgFrame* frame = camera ? SgCameraGetFrame(camera) : nullptr;
    if (!frame)
        return;
    const float r = 1.1f * sphere[3];
    SgCameraSetFarClip(camera, 2.0f * r);
    SgCameraSetNearClip(camera, 0.001f * r);
    const SgV2d window{r, -r};
    SgCameraSetViewWindow(camera, &window);
    SgMatrix& m = frame->modelling;
    const float half = SgCameraGetFarClip(camera) * 0.5f;
    m.pos.x = worldCentre.x - m.at.x * half;
    m.pos.y = worldCentre.y - m.at.y * half;
    m.pos.z = worldCentre.z - m.at.z * half;
    SgMatrixOrthonormalise(&m, &m);
    SgFrameMarkDirty(frame);
}

CShadowCamera* CRealTimeShadow::SetLightDirection(bool copyToCamera, float heading, float elevation)
{
    SgFrame* frame = light ? static_cast<SgFrame*>(light->base.object.parent) : nullptr;
    if (!frame)
        return shadowCamera;
    const SgV3d yAxis{0.0f, 1.0f, 0.0f};
    SgFrameRotate(frame, &yAxis, -heading, SG_COMBINE_REPLACE);
    const SgV3d xAxis = frame->modelling.right;
    SgFrameRotate(frame, &xAxis, elevation, SG_COMBINE_POST);
    SgFrame* cameraFrame = shadowCamera && shadowCamera->camera ? SgCameraGetFrame(shadowCamera->camera) : nullptr;
    if (copyToCamera && cameraFrame) {
        SgMatrix& m = cameraFrame->modelling;
        m.right = frame->modelling.right;
        m.up = frame->modelling.up;
        m.at = frame->modelling.at;
        SgFrameMarkDirty(cameraFrame);
    }
    return shadowCamera;
}

// INTERIM: the silhouette is not drawn into the camera's raster yet; the camera is only placed.
void CRealTimeShadow::Render() { SetupCamera(); }

void CRealTimeShadowManager::Init()
{
    // The cameras and lights belong to the running scene engine.
    if (initialised || !sgEngine || sgEngine->state != SG_ENGINE_STARTED)
        return;
    const SgColourF grey{0.8f, 0.8f, 0.8f, 1.0f};
    for (int32_t i = 0; i < kRecords; ++i) {
        CRealTimeShadow* r = new CRealTimeShadow;
        r->ownCamera.Create(SizeLog2Of(i));
        r->light = SgLightCreate(SG_LIGHT_DIRECTIONAL);
        if (r->light) {
            SgLightSetColour(r->light, &grey);
            if (SgFrame* frame = SgFrameCreate())
                SgObjectSetFrame(&r->light->base, frame);
        }
        records[i] = r;
    }
    spareCameras[0].Create(7);
    // INTERIM: the second spare camera's grey gradient is not drawn until the silhouettes are.
    spareCameras[1].Create(7);
    initialised = true;
}

void CRealTimeShadowManager::Shutdown()
{
    for (CRealTimeShadow*& r : records) {
        if (!r)
            continue;
        r->ownCamera.Destroy();
        if (r->light) {
            SgFrame* frame = static_cast<SgFrame*>(r->light->base.object.parent);
            SgObjectSetFrame(&r->light->base, nullptr);
            SgLightDestroy(r->light);
            if (frame)
                SgFrameDestroy(frame);
        }
        delete r;
        r = nullptr;
    }
    spareCameras[0].Destroy();
    spareCameras[1].Destroy();
    initialised = false;
}

CRealTimeShadow* CRealTimeShadowManager::RecordOf(const CWorldEntity* entity)
{
    for (CRealTimeShadow* r : records)
        if (r && r->entity == entity)
            return r;
    return nullptr;
}

bool CRealTimeShadowManager::RequestShadow(CWorldEntity* entity)
{
    if (!entity)
        return false;
    const bool player = IsFirstPlayerPed(entity);
    if (!player && ShadowOption() != 2)
        return false;
    if (CRealTimeShadow* r = RecordOf(entity)) {
        r->usedThisFrame = 1;
        return true;
    }
    if (!initialised)
        return false;
    CRealTimeShadow* record = nullptr;
    if (player) {
        record = records[0];
    } else {
        for (int32_t i = kRecords - 1; i >= 1 && !record; --i)
            if (!records[i]->entity)
                record = records[i];
    }
    if (!record || record->entity)
        return false;
    return record->SetEntity(entity);
}

void CRealTimeShadowManager::Update()
{
    if (!initialised || ShadowOption() == 0)
        return;
    CShadowCamera* cameras[kRecords];
    for (int32_t i = 0; i < kRecords; ++i)
        cameras[i] = &records[i]->ownCamera;
    std::stable_sort(cameras, cameras + kRecords,
                     [](const CShadowCamera* a, const CShadowCamera* b) { return a->Size() > b->Size(); });

    std::stable_sort(records + 1, records + kRecords, [](const CRealTimeShadow* a, const CRealTimeShadow* b) {
        if (!a->entity || !b->entity)
            return a->entity && !b->entity;
        return DistanceSquaredToCamera(a->entity) < DistanceSquaredToCamera(b->entity);
    });

    int32_t next = 0;
    for (CRealTimeShadow* r : records)
        r->shadowCamera = nullptr;
    for (CRealTimeShadow* r : records)
        if (next < kVehicleCameras && r->entity && r->entity->GetType() == ENTITY_TYPE_VEHICLE)
            r->shadowCamera = cameras[next++];
    for (CRealTimeShadow* r : records)
        if (!r->shadowCamera)
            r->shadowCamera = cameras[next++];

    for (int32_t j = 0; j < kRecords; ++j) {
        CRealTimeShadow* r = records[j];
        if (!r->entity)
            continue;
        if (j < kNearRecords && r->usedThisFrame)
            r->fade = static_cast<uint8_t>(std::min(r->fade + 10, 100));
        else
            r->fade = static_cast<uint8_t>(std::max(r->fade - 10, 0));
        if (r->fade > 0 && r->shadowCamera) {
            if (CShadowStore::QueueRealTimeShadow(r->entity) == 1)
                r->Render();
        }
        if (r->fade == 0)
            r->ClearEntity();
    }
    for (CRealTimeShadow* r : records)
        r->usedThisFrame = 0;
}

void CRealTimeShadowManager::ReleaseEntity(CWorldEntity* entity)
{
    if (!initialised || !entity)
        return;
    if (CRealTimeShadow* r = RecordOf(entity))
        r->ClearEntity();
}
