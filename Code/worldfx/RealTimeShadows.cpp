/*
 * Draws silhouettes of entities into textures for their shadows, from a fixed pool of records that
 * each hold at most one entity, with a fade, a light and a camera. RequestShadow gives an entity a
 * record or marks the one it holds as used; Update then sorts the records by distance, shares out
 * the cameras, moves the fades and renders what the shadow store accepts. An entity stores its
 * record's number plus one, and RecordOf follows it back. Requests must come again before each
 * Update, or the shadow fades out and its record is freed. Init needs a started scene engine.
 */
#include "Code/worldfx/RealTimeShadows.h"

#include <algorithm>

#include "Code/Core/MobileSettings.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/WorldEntity.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/GamePipelines.h"
#include "Code/render/ModelRenderCallbacks.h"
#include "Code/render/RenderLists.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgLight.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgRenderState.h"
#include "Code/scene/SgTexture.h"
#include "Code/tasks/JetpackTasks.h"
#include "Code/worldfx/ShadowStore.h"

namespace {

constexpr int32_t kRasterTypeDepth = 1;
constexpr int32_t kBlendZero = 1, kBlendSrcColour = 3, kBlendInvDestColour = 10;
constexpr int32_t kFilterLinear = 2;
// Geometry flags cleared while a silhouette is drawn (texturing, prelighting, lighting, material colour; an atomic
// also loses its normals), so the object draws black.
constexpr uint32_t kClumpSilhouetteOff = 0x04 | 0x08 | 0x20 | 0x40 | 0x80;
constexpr uint32_t kAtomicSilhouetteOff = 0x04 | 0x08 | 0x10 | 0x20 | 0x40 | 0x80;

// The render layer's screen vertex: pixels, depth, reciprocal depth, colour, texture coordinates.
struct ScreenVertex {
    float x, y, z, recipZ;
    uint8_t colour[4];
    float u, v;
};
// 16 bytes of floats, 4 of colour and 8 of texture coordinates. The vertices are passed on as raw
// memory, so padding or a new field would shift what is read.
static_assert(sizeof(ScreenVertex) == 28);

// A quad from (x0, y0) to (x1, y1) in pixels, grey `top` along y0 and grey `bottom` along y1.
void DrawQuad(float x0, float y0, float x1, float y1, float depth, float recipDepth, float t, uint8_t top,
              uint8_t bottom)
{
    ScreenVertex v[4] = {
        {x0, y0, depth, recipDepth, {top, top, top, 255}, t, t},
        {x1, y0, depth, recipDepth, {top, top, top, 255}, t + 1.0f, t},
        {x0, y1, depth, recipDepth, {bottom, bottom, bottom, 255}, t, t + 1.0f},
        {x1, y1, depth, recipDepth, {bottom, bottom, bottom, 255}, t + 1.0f, t + 1.0f},
    };
    Im2DRenderPrimitive(SG_PRIM_TRI_STRIP, v, 4);
}

// Flat 2D drawing: no depth test, no texture, blending through vertex alpha.
void BeginFlatDrawing(int32_t srcBlend, int32_t destBlend)
{
    SgRenderStateSet(RS_DEPTH_TEST, 0);
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    // Clears any texture, so a caller that wants one, as ApplyGradient does, has to set it after
    // this call.
    SgRenderStateSet(RS_TEXTURE_RASTER, 0);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    SgRenderStateSet(RS_SRC_BLEND, srcBlend);
    SgRenderStateSet(RS_DEST_BLEND, destBlend);
}

// Puts back fixed values, not those found by BeginFlatDrawing, and leaves the texture raster
// alone, so ApplyGradient clears its own.
void EndFlatDrawing()
{
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
    SgRenderStateSet(RS_VERTEX_ALPHA, 0);
    SgRenderStateSet(RS_DEPTH_WRITE, 1);
    SgRenderStateSet(RS_DEPTH_TEST, 1);
}

// Begins the camera on white with alpha 0 (colour and depth), fog off.
bool BeginSilhouette(SgCamera* camera)
{
    // On true the camera is left begun, and the caller has to finish with SgCameraEndUpdate; on
    // false nothing was begun.
    if (!camera || !SgCameraBeginUpdate(camera))
        return false;
    // InvertRaster later turns this white to black, so untouched pixels end up dark and only the
    // object bright.
    const uint8_t clear[4] = {255, 255, 255, 0};
    SgCameraClear(camera, clear, 3);
    SgRenderStateSet(RS_FOG_ENABLE, 0);
    SgRenderStateSet(RS_DEPTH_TEST, 1);
    SgRenderStateSet(RS_DEPTH_WRITE, 1);
    return true;
}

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

// The camera and the texture share one raster, so what the camera draws can be sampled through the
// texture. A sizeLog2 of 9 gives 1 << 9, or 512 pixels a side. If a part is missing, Destroy takes
// the others down and the result is false.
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

// Measures the object's sphere in its own space, notes the record's number in the entity and
// places the camera. The record has to be free, since a former entity's number is not taken back
// here; RequestShadow passes only empty ones. An entity that is not physical, or whose object is
// neither atomic nor clump, empties the record and gives false.
bool CRealTimeShadow::SetEntity(CWorldEntity* e)
{
    // Only a physical entity keeps the pointer back to its record.
    CPhysicalEntity* physical = AsPhysical(e);
    SgObject* object = physical ? e->m_renderObject : nullptr;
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
        // Through the frames' world matrices, so that atomics on frames below the clump's own (the player's built
        // body hangs one frame down) are measured in the clump's space too.
        CalcClumpBoundingSphere(reinterpret_cast<SgClump*>(object), &s, true);
    }
    sphere[0] = s.center.x, sphere[1] = s.center.y, sphere[2] = s.center.z, sphere[3] = s.radius;
    entity = e;
    // Plus one keeps 0 free to mean no record: record 5 is stored as 6, and the highest, 39, as
    // 40.
    physical->m_realTimeShadow = static_cast<uint8_t>(number + 1);
    SetupCamera();
    usedThisFrame = 1;
    return true;
}

// Takes the number back only if the entity still names this record, so a claim on another record
// survives. The zeroed fade lets the next holder fade in from nothing.
void CRealTimeShadow::ClearEntity()
{
    if (CPhysicalEntity* physical = AsPhysical(entity))
        if (physical->m_realTimeShadow == number + 1)
            physical->m_realTimeShadow = 0;
    entity = nullptr;
    fade = 0;
    usedThisFrame = 0;
    objectKind = -1;
}

// Centres the camera on the entity's bounding sphere without choosing its direction: that comes
// from the axes already in the frame, which SetLightDirection can set. Before Update has handed
// out a camera, the record's own one is used.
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
    // A tenth of margin around the sphere. For radius 2, r is 2.2 and the far clip 4.4, so the
    // depth range just spans the enlarged sphere.
    const float r = 1.1f * sphere[3];
    SgCameraSetFarClip(camera, 2.0f * r);
    SgCameraSetNearClip(camera, 0.001f * r);
    const SgV2d window{r, -r};
    SgCameraSetViewWindow(camera, &window);
    SgMatrix& m = frame->modelling;
    // Half the far clip equals r, so stepping back that far along the at axis puts the sphere's
    // centre in the middle of the depth range.
    const float half = SgCameraGetFarClip(camera) * 0.5f;
    m.pos.x = worldCentre.x - m.at.x * half;
    m.pos.y = worldCentre.y - m.at.y * half;
    m.pos.z = worldCentre.z - m.at.z * half;
    SgMatrixOrthonormalise(&m, &m);
    SgFrameMarkDirty(frame);
}

// The first rotation replaces the frame's old one, so angles do not add up over repeated calls;
// the second turns about the x axis as the first left it. Only the axes are copied to the camera,
// so its position still fits the old direction until SetupCamera runs again, as it does at the
// start of Render.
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

void CShadowCamera::DrawScreenQuad(float x0, float y0, float x1, float y1, float depth, float recipDepth, float t,
                                   const CColourRgba& colour, bool mirrored)
{
    const uint8_t c[4] = {colour.r, colour.g, colour.b, colour.a};
    const float u0 = mirrored ? t + 1.0f : t, u1 = mirrored ? t : t + 1.0f;
    ScreenVertex v[4] = {
        {x0, y0, depth, recipDepth, {c[0], c[1], c[2], c[3]}, u0, t},
        {x1, y0, depth, recipDepth, {c[0], c[1], c[2], c[3]}, u1, t},
        {x0, y1, depth, recipDepth, {c[0], c[1], c[2], c[3]}, u0, t + 1.0f},
        {x1, y1, depth, recipDepth, {c[0], c[1], c[2], c[3]}, u1, t + 1.0f},
    };
    Im2DRenderPrimitive(SG_PRIM_TRI_STRIP, v, 4);
}

// Draws white weighted by one minus the raster's colour and drops the old value: 255 becomes 0 and
// 0 becomes 255. The quad overshoots each side by 10 pixels to cover the edges. The camera has to
// be begun.
void CShadowCamera::InvertRaster()
{
    const float size = static_cast<float>(Size());
    BeginFlatDrawing(kBlendInvDestColour, kBlendZero);
    DrawScreenQuad(-10.0f, -10.0f, size + 10.0f, size + 10.0f, 0.0f, 1.0f, 0.0f);
    EndFlatDrawing();
}

void CShadowCamera::DrawBorder(float width)
{
    const float size = static_cast<float>(Size());
    BeginFlatDrawing(BLEND_ONE, kBlendZero);
    DrawQuad(0.0f, 0.0f, width, size, 0.0f, 1.0f, 0.0f, 0, 0);
    DrawQuad(size - width, 0.0f, size, size, 0.0f, 1.0f, 0.0f, 0, 0);
    DrawQuad(0.0f, 0.0f, size, width, 0.0f, 1.0f, 0.0f, 0, 0);
    DrawQuad(0.0f, size - width, size, size, 0.0f, 1.0f, 0.0f, 0, 0);
    EndFlatDrawing();
}

void CShadowCamera::RenderAtomic(SgAtomic* atomic)
{
    if (!atomic || !BeginSilhouette(camera))
        return;
    SgGeometry* geometry = atomic->geometry;
    // Geometry can be shared with other atomics, so the flags are saved here and put back once the
    // silhouette is drawn.
    const uint32_t flags = geometry ? geometry->flags : 0;
    if (geometry)
        geometry->flags &= ~kAtomicSilhouetteOff;
    SgAtomicRender(atomic);
    if (geometry)
        geometry->flags = flags;
    InvertRaster();
    SgCameraEndUpdate(camera);
}

// Everything that belongs to the silhouette, weapon and jetpack included, is drawn before
// InvertRaster; the border follows it, since a black border drawn earlier would come out white. If
// the camera cannot begin, no flag or state has been changed yet.
void CShadowCamera::RenderClump(SgClump* clump, const CWorldEntity* entity, CPedEntity* ped)
{
    if (!clump || !BeginSilhouette(camera))
        return;
    const bool vehicle = entity && entity->GetType() == ENTITY_TYPE_VEHICLE;
    if (vehicle) {
        // The vehicle pipeline measures from this clump and draws it without reflections, fully opaque.
        SgRenderStateSet(RS_CULL_MODE, CULL_NONE);
        SetupClumpDistance(clump);
        gReflectionFade = 1.0f;
    }
    SgGeometry* first = nullptr;
    if (clump->atomics.next != &clump->atomics)
        first = SG_LINK_OWNER(clump->atomics.next, SgAtomic, inClump)->geometry;
    const uint32_t flags = first ? first->flags : 0;
    if (first)
        first->flags &= ~kClumpSilhouetteOff;
    for (SgLink* l = clump->atomics.next; l != &clump->atomics; l = l->next) {
        SgAtomic* atomic = SG_LINK_OWNER(l, SgAtomic, inClump);
        // A vehicle's visible parts go through their own callbacks (level of detail by distance); other clumps draw
        // every atomic plainly.
        if (!vehicle)
            SgAtomicRender(atomic);
        else if ((atomic->base.object.flags & SG_ATOMIC_RENDER) && atomic->renderCallback)
            atomic->renderCallback(atomic);
    }
    if (ped) {
        const int32_t weaponType = ped->CurrentWeaponType();
        if (ped->weaponClump) {
            if (const SgMatrix* hand = ped->BoneMatrix(weaponType == 46 ? 3 : 24))
                DrawHeldWeapon(ped->weaponClump, weaponType, *hand);
        }
        if (CTask* jet = ped->mind ? ped->mind->JetpackTask() : nullptr)
            static_cast<CTaskSimpleJetpackFlight*>(jet)->Render(ped);
    }
    InvertRaster();
    DrawBorder(1.5f);
    if (vehicle)
        SgRenderStateSet(RS_CULL_MODE, CULL_BACK);
    if (first)
        first->flags = flags;
    SgCameraEndUpdate(camera);
}

// A bright 255 becomes about 128 at the top and 64 at the bottom, while 0 stays 0. The overlay
// camera borrows this camera's raster as its target for the drawing and gets its own back at the
// end, also when it cannot begin.
void CShadowCamera::ApplyGradient(CShadowCamera& overlay, const CShadowCamera& gradient)
{
    SgCamera* through = overlay.camera;
    if (!through || !camera || !gradient.texture)
        return;
    SgRaster* saved = through->frameBuffer;
    through->frameBuffer = camera->frameBuffer;
    if (SgCameraBeginUpdate(through)) {
        const float size = static_cast<float>(Size());
        BeginFlatDrawing(kBlendZero, kBlendSrcColour);
        SgRenderStateSet(RS_TEXTURE_RASTER, reinterpret_cast<intptr_t>(gradient.texture->raster));
        SgRenderStateSet(RS_TEXTURE_FILTER, kFilterLinear);
        DrawScreenQuad(0.0f, 0.0f, size, size, 0.0f, 1.0f, 0.0f);
        SgRenderStateSet(RS_TEXTURE_RASTER, 0);
        EndFlatDrawing();
        SgCameraEndUpdate(through);
    }
    through->frameBuffer = saved;
}

void CRealTimeShadow::Render()
{
    // The camera is placed anew each time, as the entity may have moved and Update may have
    // assigned another camera.
    SetupCamera();
    if (!entity || !shadowCamera)
        return;
    const bool high = CMobileSettings::GetValue(CMobileSettings::kShadows) == 2;
    CPedEntity* ped = high && IsFirstPlayerPed(entity) ? static_cast<CPedEntity*>(entity) : nullptr;
    if (objectKind == 2)
        shadowCamera->RenderClump(reinterpret_cast<SgClump*>(entity->m_renderObject), entity, ped);
    else if (objectKind == 1)
        shadowCamera->RenderAtomic(reinterpret_cast<SgAtomic*>(entity->m_renderObject));
    // The overlay camera is looked at only if checkOverlayCamera is not 0; the gradient is left
    // out at shadow option 2.
    const bool overlay = !checkOverlayCamera || CRealTimeShadowManager::spareCameras[0].camera;
    if (useGradient && overlay && !high)
        shadowCamera->ApplyGradient(CRealTimeShadowManager::spareCameras[0], CRealTimeShadowManager::spareCameras[1]);
}

void CRealTimeShadowManager::Init()
{
    // The cameras and lights belong to the running scene engine.
    if (initialised || !sgEngine || sgEngine->state != SG_ENGINE_STARTED)
        return;
    const SgColourF grey{0.8f, 0.8f, 0.8f, 1.0f};
    for (int32_t i = 0; i < kRecords; ++i) {
        CRealTimeShadow* r = new CRealTimeShadow;
        r->number = static_cast<uint8_t>(i);
        byNumber[i] = r;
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
    // The gradient: grey 128 along the top row down to 64 along the bottom.
    if (spareCameras[1].Create(7) && SgCameraBeginUpdate(spareCameras[1].camera)) {
        const uint8_t black[4] = {0, 0, 0, 255};
        SgCameraClear(spareCameras[1].camera, black, 3);
        const float size = static_cast<float>(spareCameras[1].Size());
        BeginFlatDrawing(BLEND_ONE, kBlendZero);
        DrawQuad(0.0f, 0.0f, size, size, 0.0f, 1.0f, 0.0f, 128, 64);
        EndFlatDrawing();
        SgCameraEndUpdate(spareCameras[1].camera);
    }
    initialised = true;
}

void CRealTimeShadowManager::Shutdown()
{
    for (CRealTimeShadow*& r : records) {
        if (!r)
            continue;
        // An entity that outlives the records must not keep pointing at one.
        r->ClearEntity();
        r->ownCamera.Destroy();
        if (r->light) {
            // Read before the light is detached, since afterwards nothing here leads to the frame
            // and it could not be freed.
            SgFrame* frame = static_cast<SgFrame*>(r->light->base.object.parent);
            SgObjectSetFrame(&r->light->base, nullptr);
            SgLightDestroy(r->light);
            if (frame)
                SgFrameDestroy(frame);
        }
        delete r;
        r = nullptr;
    }
    for (CRealTimeShadow*& r : byNumber)
        r = nullptr;
    spareCameras[0].Destroy();
    spareCameras[1].Destroy();
    initialised = false;
}

// A stored 6 leads to byNumber[5]; records would not do, because Update reorders it. The last test
// rejects a number whose record now holds another entity.
CRealTimeShadow* CRealTimeShadowManager::RecordOf(const CWorldEntity* entity)
{
    if (!entity || !entity->IsPhysical())
        return nullptr;
    const int32_t held = static_cast<const CPhysicalEntity*>(entity)->m_realTimeShadow;
    CRealTimeShadow* record = held > 0 && held <= kRecords ? byNumber[held - 1] : nullptr;
    return record && record->entity == entity ? record : nullptr;
}

// Gives true if the entity has a record at the end, new or already held. Entities other than the
// first player get one only at shadow option 2. A holder is never pushed out, so a full pool gives
// false.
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
        // Empty records gather at the back in Update's sort, so the search starts there. Slot 0 is
        // left out, as it is kept for the first player.
        for (int32_t i = kRecords - 1; i >= 1 && !record; --i)
            if (!records[i]->entity)
                record = records[i];
    }
    if (!record || record->entity)
        return false;
    return record->SetEntity(entity);
}

// At shadow option 0 it returns at once, so fades, holders and used marks stay as they are.
void CRealTimeShadowManager::Update()
{
    if (!initialised || ShadowOption() == 0)
        return;
    CShadowCamera* cameras[kRecords];
    for (int32_t i = 0; i < kRecords; ++i)
        cameras[i] = &records[i]->ownCamera;
    // Only pointers are sorted, largest texture first; each record still owns its camera. One that
    // could not be made has size 0 and goes last.
    std::stable_sort(cameras, cameras + kRecords,
                     [](const CShadowCamera* a, const CShadowCamera* b) { return a->Size() > b->Size(); });

    // Nearest first, with empty records last. Sorting starts at 1 so that the first player stays
    // in slot 0 at whatever distance.
    std::stable_sort(records + 1, records + kRecords, [](const CRealTimeShadow* a, const CRealTimeShadow* b) {
        if (!a->entity || !b->entity)
            return a->entity && !b->entity;
        return DistanceSquaredToCamera(a->entity) < DistanceSquaredToCamera(b->entity);
    });

    int32_t next = 0;
    for (CRealTimeShadow* r : records)
        r->shadowCamera = nullptr;
    // The four nearest vehicles take the largest cameras ahead of all others. With four of them,
    // the player's record gets the fifth camera, of 256 pixels; with two, the third, of 512.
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
        // A shadow takes ten frames to reach 100 and as many to vanish. Beyond the first 12 slots
        // it fades even if requested, so a new record that sorts there stays at 0 and is freed in
        // the same pass.
        if (j < kNearRecords && r->usedThisFrame)
            r->fade = static_cast<uint8_t>(std::min(r->fade + 10, 100));
        else
            r->fade = static_cast<uint8_t>(std::max(r->fade - 10, 0));
        if (r->fade > 0 && r->shadowCamera) {
            // The silhouette is rendered only if the store answers 1, which spares the drawing for
            // any other answer.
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
