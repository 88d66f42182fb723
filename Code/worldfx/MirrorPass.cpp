/*
 * Shares one set of static state, the mirror mode, plane and rasters, between the steps of a
 * frame. Update chooses the mode and hands the plane to the game camera, RenderMirror fills the
 * mirror raster, and DrawMirrorSurfaces puts it on screen. The last two return at once while the
 * mode is 0 or the colour raster is null, so they depend on an earlier Update. RenderCarReflection
 * stands apart: it borrows the mode for its own pass and puts the old value back. Both render
 * passes use the main camera with its two buffers swapped, so every change to the camera has to be
 * undone before normal drawing goes on.
 */
#include "Code/worldfx/MirrorPass.h"

#include <cmath>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/ColourRgba.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/camera/GameCamera.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/EmuState.h"
#include "Code/render/RenderLists.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgRenderState.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgRaster.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/Birds.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/RealTimeShadows.h"
#include "Code/worldfx/WorldRenderer.h"

// The upper corners come first in each quad. The second runs the opposite way along y because the
// two face each other: seen from between them, the picture has the same handedness on both.
const CVec3 CMirrorPass::kMonitorQuads[2][4] = {
    {{-1331.953f, -221.898f, 1079.141f},
     {-1331.953f, -189.898f, 1079.141f},
     {-1331.953f, -189.898f, 1067.141f},
     {-1331.953f, -221.898f, 1067.141f}},
    {{-1479.345f, -189.969f, 1079.141f},
     {-1479.345f, -221.969f, 1079.141f},
     {-1479.345f, -221.969f, 1067.141f},
     {-1479.345f, -189.969f, 1067.141f}},
};

namespace {

constexpr int32_t kDepthRasterType = 1;

// Leaves the rasters allocated, so entering the next mirror zone does not have to create them
// again.
void NoMirror()
{
    CMirrorPass::mirrorMode = 0;
    CMirrorPass::mirrorZoneFlags = 0;
    CGameCamera::SetMirrorPlane(false, nullptr, 0.0f, 0.0f, 0.0f, 0.0f);
}

// A missing ped or a player on foot counts as not flying, so Update goes on to look for a zone.
bool PlayerFlies()
{
    const CPedEntity* ped = CPlayerRecord::GetPed(CPlayerRecord::currentPlayer);
    if (!ped || !ped->IsInVehicle() || !ped->vehicle)
        return false;
    const int32_t kind = ped->vehicle->physicsClass;
    return kind == 3 || kind == 4;
}

// The sum of the corners times 0.25 is the centre: for quad 0 that is (-1331.953, -205.898,
// 1073.141).
bool MonitorInView(int32_t quad)
{
    CVec3 centre(0.0f, 0.0f, 0.0f);
    for (const CVec3& corner : CMirrorPass::kMonitorQuads[quad])
        centre += corner;
    return CGameCamera::SphereInView(centre * 0.25f, 8.0f);
}

// The off-screen rasters take the depth of the scene's own frame buffer; 0 is passed on while
// there is no scene camera or it has no buffer.
int32_t SceneRasterDepth()
{
    SgCamera* camera = CGameCamera::sceneCamera;
    return camera && camera->frameBuffer ? camera->frameBuffer->depth : 0;
}

// Takes the pointer by reference and clears it, so a second call does nothing and the null tests
// in CreateTargets see that the raster has to be made again.
void Destroy(SgRaster*& raster)
{
    if (raster)
        SgRasterDestroy(raster);
    raster = nullptr;
}

} // namespace

void CMirrorPass::Update()
{
    if (PlayerFlies()) {
        NoMirror();
        return;
    }
    const CVec3& at = CGameCamera::GetPosition();
    const CMirrorZone* zone = CAttributeZones::FindMirrorZone(at.x, at.y, at.z);
    if (!zone) {
        NoMirror();
        return;
    }
    // A screen zone matters only while one of its monitors can be seen; dropping it here saves
    // drawing the whole feed scene.
    const bool screen = (zone->mirrorFlags & kScreenKind) != 0;
    if (screen && !MonitorInView(0) && !MonitorInView(1)) {
        NoMirror();
        return;
    }
    mirrorPlaneDistance = zone->planeOffset;
    // The zone stores its normal in hundredths: a stored (0, 0, 100) becomes (0, 0, 1), whose z is
    // above 0.7 and gives mode 2, while (100, 0, 0) gives mode 1. The absolute value lets a plane
    // facing down count like one facing up.
    mirrorPlaneNormal = CVec3(zone->normalX / 100.0f, zone->normalY / 100.0f, zone->normalZ / 100.0f);
    mirrorZoneFlags = zone->mirrorFlags;
    CMirrorPass::mirrorMode = std::fabs(mirrorPlaneNormal.z) > 0.7f ? 2 : 1;
    // Runs on each frame with an active mirror, so rasters that were destroyed in between come
    // back here.
    CreateTargets();
    const CVec3& n = mirrorPlaneNormal;
    if (screen) {
        CPlacementMatrix feed;
        BuildFeedCameraMatrix(feed);
        CGameCamera::SetMirrorPlane(true, &feed, n.x, n.y, n.z, mirrorPlaneDistance);
    } else {
        CGameCamera::SetMirrorPlane(true, nullptr, n.x, n.y, n.z, mirrorPlaneDistance);
    }
}

// Cuts between four shots in a cycle of 32 seconds: seconds 0 to 3, 10 to 13 and 22 to 25 have
// their own, and the rest share the turning one. It depends on the game time alone, so equal times
// give equal views.
void CMirrorPass::BuildFeedCameraMatrix(CPlacementMatrix& out)
{
    const uint32_t t = CFrameClock::gameTimeMs;
    const uint32_t s = (t / 1000) & 31;
    const float f = static_cast<float>(t % 1000) / 1000.0f;
    CVec3 position;
    CVec3 forward;
    if (s <= 3) {
        // Slides along x while aiming at the fixed point (-1265.4, -207.5, 1053.2). At 2500 ms, s
        // is 2 and f is 0.5, so x is 2.5 * 6 - 1249.3 = -1234.3 and forward.x is -31.1.
        const float x = (f + static_cast<float>(s)) * 6.0f - 1249.3f;
        position = CVec3(x, -224.5f, 1064.2f);
        forward = CVec3(-1265.4f - x, 17.0f, -11.0f);
    } else if (s >= 10 && s <= 13) {
        position = CVec3(-1406.4f, -135.3f, 1045.65f);
        forward = CVec3(3.9f, -11.5f, -2.5500488f);
    } else if (s >= 22 && s <= 25) {
        // q is the height aimed at: it climbs from 1057.3 to 1069.3 over the four seconds while
        // the position stays put, which tilts the view upwards.
        const float q = (f + static_cast<float>(s) - 22.0f) * 3.0f + 1057.3f;
        position = CVec3(-1479.0f, -290.5f, 1099.54f);
        forward = CVec3(51.0f, 33.8f, q - 1099.54f);
    } else {
        position = CVec3(-1397.0f, -219.0f, 1054.0f);
        // One full turn takes 16384 ms, as the factor is 2 pi / 16384. At 4096 ms the heading is a
        // quarter turn and forward is about (-1, 0, 0). The mask also keeps the angle small, so
        // the float stays precise however long the game runs.
        const float heading = static_cast<float>(t & 16383) * 0.0003834952f;
        forward = CVec3(-std::sin(heading), std::cos(heading), 0.0f);
    }
    // The order matters: right needs scaling because world up and forward are not perpendicular in
    // general, but the final up is the product of two perpendicular unit vectors and is already of
    // unit length. None of the shots looks straight up or down, where the first product would
    // vanish. For forward along +y, right comes out as -x.
    forward.MakeUnit();
    CVec3 up(0.0f, 0.0f, 1.0f);
    CVec3 right = CVec3::Cross(up, forward);
    right.MakeUnit();
    up = CVec3::Cross(forward, right);
    out.MakeIdentity();
    out.right = right;
    out.forward = forward;
    out.up = up;
    out.position = position;
}

// The mirror pair is made only while the colour raster is null, so a change of effects quality has
// no effect on it until DestroyMirrorTargets has run. The car pair is checked against its option
// on every call.
void CMirrorPass::CreateTargets()
{
    const int32_t depth = SceneRasterDepth();
    if (!mirrorColourRaster) {
        if (CFxSystem::GetEffectsQuality() > 0) {
            mirrorColourRaster = SgRasterCreate(1024, 512, depth, SG_RASTER_TYPE_CAMERA_TEXTURE);
            if (mirrorColourRaster) {
                mirrorDepthRaster = SgRasterCreate(1024, 512, depth, kDepthRasterType);
                // A colour raster without its depth partner is dropped again; the null it leaves
                // is what sends the code on to the smaller size below.
                if (!mirrorDepthRaster)
                    Destroy(mirrorColourRaster);
            }
        }
        if (!mirrorColourRaster) {
            mirrorColourRaster = SgRasterCreate(512, 256, depth, SG_RASTER_TYPE_CAMERA_TEXTURE);
            mirrorDepthRaster = SgRasterCreate(512, 256, depth, kDepthRasterType);
        }
    }

    const int32_t option = CMobileSettings::GetValue(CMobileSettings::kCarReflections);
    // Size 0 means the option wants no car reflection, and the pair is then released. Going from
    // option 2 to 3 finds a width of 256 against 512, so both rasters are destroyed and made anew.
    const int32_t size = option >= 3 ? 512 : option == 2 ? 256 : 0;
    SgRaster*& colour = CMirrorPass::carReflectionColourRaster;
    if (colour && (size == 0 || colour->width != size)) {
        Destroy(colour);
        Destroy(carReflectionDepthRaster);
    }
    if (size != 0 && !colour) {
        colour = SgRasterCreate(size, size, depth, SG_RASTER_TYPE_CAMERA_TEXTURE);
        carReflectionDepthRaster = SgRasterCreate(size, size, depth, kDepthRasterType);
        if (carReflectionDistance == 0.0f)
            carReflectionDistance = option >= 3 ? 60.0f : 40.0f;
    }
}

void CMirrorPass::DestroyMirrorTargets()
{
    Destroy(mirrorColourRaster);
    Destroy(mirrorDepthRaster);
}

void CMirrorPass::DestroyTargets()
{
    DestroyMirrorTargets();
    Destroy(CMirrorPass::carReflectionColourRaster);
    Destroy(carReflectionDepthRaster);
}

namespace {

// Points the camera at two rasters, keeping the old ones.
struct RasterSwap {
    SgCamera* camera;
    SgRaster* colour;
    SgRaster* depth;
    // The old buffers are saved in the initialiser list, which runs before the body overwrites
    // them. There is no destructor to undo the swap: each user has to call Restore.
    RasterSwap(SgCamera* c, SgRaster* newColour, SgRaster* newDepth)
        : camera(c), colour(c->frameBuffer), depth(c->zBuffer)
    {
        c->frameBuffer = newColour;
        c->zBuffer = newDepth;
    }
    void Restore() const
    {
        camera->frameBuffer = colour;
        camera->zBuffer = depth;
    }
};

// A textured world quad of four corners, drawn as (0, 1, 2), (0, 2, 3).
void DrawWorldQuad(const CVec3 (&corners)[4], const float (&uv)[4][2])
{
    SgIm3DVertex v[4] = {};
    for (int32_t i = 0; i < 4; ++i) {
        v[i].position = SgV3d{corners[i].x, corners[i].y, corners[i].z};
        // White, opaque corners, so the vertex colour adds no tint of its own.
        v[i].colour[0] = v[i].colour[1] = v[i].colour[2] = v[i].colour[3] = 255;
        v[i].u = uv[i][0];
        v[i].v = uv[i][1];
    }
    static const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    // The end call belongs to a successful transform, so a failed one skips both it and the draw.
    if (SgIm3DTransform(v, 4, nullptr, SG_IM3D_VERTEX_UV)) {
        SgIm3DRenderIndexedPrimitive(SG_PRIM_TRI_LIST, kIndices, 6);
        SgIm3DEnd();
    }
}

// Corner 0 takes the texture's origin. With the monitors' upper corners listed first, v grows
// downwards, from 0 at z 1079.141 to 1 at z 1067.141.
constexpr float kQuadUv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};

} // namespace

void CMirrorPass::RenderMirror()
{
    SgCamera* camera = CGameApp::mainCamera;
    if (CMirrorPass::mirrorMode == 0 || !camera || !mirrorColourRaster)
        return;
    const RasterSwap swap(camera, mirrorColourRaster, mirrorDepthRaster);
    CGameCamera::ApplyMirror();
    const CColourRgba black(0, 0, 0, 255);
    SgCameraClear(camera, &black, 3);
    // The window is read after ApplyMirror, so the values negated are those in force for the
    // mirrored view. The negative height flips the picture top to bottom.
    SgV2d window = camera->viewWindow;
    window.y = -window.y;
    SgCameraSetViewWindow(camera, &window);
    if (SgCameraBeginUpdate(camera)) {
        // The flag is raised only around the scene drawing, so it is never left set when the
        // update cannot begin.
        renderingReflection = 1;
        SetDefaultRenderStates();
        CGameApp::RenderScene(1);
        RenderPedWeapons();
        renderingReflection = 0;
        SgCameraEndUpdate(camera);
    }
    // Outside the test above, so the camera gets its own buffers back and loses the mirror even if
    // nothing was drawn.
    swap.Restore();
    CGameCamera::RemoveMirror();
}

// Meant to be called on both sides of the scene: the screen kind draws only with a non-zero
// argument and the other kind only with 0. The call that draws nothing still passes through the
// state reset at the end.
void CMirrorPass::DrawMirrorSurfaces(int32_t afterScene)
{
    if (CMirrorPass::mirrorMode == 0 || !mirrorColourRaster)
        return;
    SetDefaultRenderStates();
    SgRenderStateSet(RS_TEXTURE_FILTER, 2);
    SgRenderStateSet(RS_FOG_ENABLE, 0);
    SgRenderStateSet(RS_DEPTH_TEST, 0);
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_TEXTURE_RASTER, reinterpret_cast<intptr_t>(mirrorColourRaster));
    SgRenderStateSet(RS_VERTEX_ALPHA, 0);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_ONE);
    SgRenderStateSet(RS_DEST_BLEND, 1);
    bool drawn = false;
    if (mirrorZoneFlags & kScreenKind) {
        if (afterScene) {
            // The monitors are objects within the finished scene, so the depth test goes back on
            // and nearer things hide them.
            SgRenderStateSet(RS_DEPTH_WRITE, 1);
            SgRenderStateSet(RS_DEPTH_TEST, 1);
            SgRenderStateSet(RS_VERTEX_ALPHA, 0);
            SgRenderStateSet(RS_FOG_ENABLE, 1);
            DrawWorldQuad(kMonitorQuads[0], kQuadUv);
            DrawWorldQuad(kMonitorQuads[1], kQuadUv);
            drawn = true;
        }
    } else if (!afterScene) {
        // Behind the scene, mirrored left to right; the scene covers it but where the mirror leaves a gap.
        SgCamera* camera = CGameApp::mainCamera;
        const SgRaster* target = camera ? camera->frameBuffer : nullptr;
        const float w = target ? static_cast<float>(target->width) : 0.0f;
        const float h = target ? static_cast<float>(target->height) : 0.0f;
        const float z = CScreenSprite::cachedNearDepth;
        // For a near plane of 0.5 this gives 2. Without a camera or with a near plane of 0 it
        // falls back to 1 and avoids the division.
        const float recipW = camera && camera->nearPlane > 0.0f ? 1.0f / camera->nearPlane : 1.0f;
        CShadowCamera::DrawScreenQuad(0.0f, 0.0f, w, h, z, recipW, 0.0f, CColourRgba(220, 220, 255, 255), true);
        drawn = true;
    }
    // Needs a surface drawn in this same call and the camera within 50 units of (216, -42, 1003),
    // which is the centre of the quad below. The mirror raster is still the bound texture here.
    if (drawn && (CGameCamera::GetPosition() - CVec3(216.0f, -42.0f, 1003.0f)).Length() < 50.0f) {
        SgRenderStateSet(RS_DEPTH_WRITE, 1);
        SgRenderStateSet(RS_VERTEX_ALPHA, 0);
        SgRenderStateSet(RS_SRC_BLEND, 1);
        SgRenderStateSet(RS_DEST_BLEND, BLEND_ONE);
        const CVec3 quad[4] = {{216.0f, -45.0f, 1006.0f},
                               {216.0f, -39.0f, 1006.0f},
                               {216.0f, -39.0f, 1000.0f},
                               {216.0f, -45.0f, 1000.0f}};
        DrawWorldQuad(quad, kQuadUv);
    }
    // Reached by both kinds whether or not they drew, so later drawing does not inherit the
    // disabled depth test or the bound mirror raster.
    SgRenderStateSet(RS_FOG_ENABLE, 0);
    SgRenderStateSet(RS_DEPTH_TEST, 1);
    SgRenderStateSet(RS_DEPTH_WRITE, 1);
    SgRenderStateSet(RS_TEXTURE_RASTER, 0);
    SgRenderStateSet(RS_VERTEX_ALPHA, 0);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
}

void CMirrorPass::RenderCarReflection()
{
    if (CMobileSettings::GetValue(CMobileSettings::kCarReflections) < 2)
        return;
    CreateTargets();
    SgCamera* camera = CGameApp::mainCamera;
    CPedEntity* ped = CPlayerRecord::GetPed(CPlayerRecord::currentPlayer);
    // Leaves before any camera or mode change, so there is nothing to undo on this path.
    if (!ped || !camera || !CMirrorPass::carReflectionColourRaster)
        return;
    CGameCamera::SetSphereTestRadius(carReflectionDistance);
    // Mode 3 is what IsRenderingReflection tests. The mode chosen by Update has to survive this
    // pass, so it is kept and put back at the end.
    const int32_t savedMode = CMirrorPass::mirrorMode;
    CMirrorPass::mirrorMode = 3;
    const RasterSwap swap(camera, CMirrorPass::carReflectionColourRaster, carReflectionDepthRaster);
    EmuSetReflectionPass(1);
    const uint16_t* top = CEnvironmentCycle::current.skyTop;
    // Each channel is held at 64 or above, so the reflection keeps some light under a dark sky:
    // (10, 40, 120) clears to (64, 64, 120).
    const CColourRgba clear(static_cast<uint8_t>(top[0] > 64 ? top[0] : 64),
                            static_cast<uint8_t>(top[1] > 64 ? top[1] : 64),
                            static_cast<uint8_t>(top[2] > 64 ? top[2] : 64), 255);
    SgCameraClear(camera, &clear, 3);
    const float savedFar = camera->farPlane;
    const float savedFog = camera->fogPlane;
    if (SgCameraBeginUpdate(camera)) {
        // Fog starts at three quarters of the range, at 30 for a distance of 40 and 45 for 60, so
        // the scene fades before the far plane cuts it off.
        SgCameraSetFarClip(camera, carReflectionDistance);
        SgCameraSetFogDistance(camera, 0.75f * carReflectionDistance);
        renderingReflection = 1;
        CVec3 point;
        // In a cutscene the reflection is taken from the camera's position; otherwise from the
        // ped's bone 4, lowered by 2 units.
        if (CGameCamera::cutsceneCameraStarted) {
            point = CGameCamera::GetPosition();
        } else {
            ped->BoneWorldPosition(point, 4, false);
            point.z -= 2.0f;
        }
        const float xyz[3] = {point.x, point.y, point.z};
        EmuSetCameraPosition(xyz);
        SetDefaultRenderStates();
        CWorldRenderer::SetupMirrorFrame();
        CGameApp::RenderScene(0);
        CBirds::Render();
        renderingReflection = 0;
        SgCameraEndUpdate(camera);
        // Both distances are changed only after a successful begin, so they are restored inside
        // the same branch.
        SgCameraSetFarClip(camera, savedFar);
        SgCameraSetFogDistance(camera, savedFog);
    }
    // These undo the changes made before the update began, and so must run even when it failed.
    EmuSetReflectionPass(0);
    swap.Restore();
    CMirrorPass::mirrorMode = savedMode;
    CGameCamera::SetSphereTestRadius(0.0f);
}
