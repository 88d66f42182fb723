#include "Code/worldfx/MirrorPass.h"

#include <cmath>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgRaster.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxSystem.h"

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

void NoMirror()
{
    CVehicleReflection::mode = 0;
    CMirrorPass::mirrorZoneFlags = 0;
    CGameCamera::SetMirrorPlane(false, nullptr, 0.0f, 0.0f, 0.0f, 0.0f);
}

bool PlayerFlies()
{
    const CPedEntity* ped = CPlayerRecord::GetPed(CPlayerRecord::currentPlayer);
    if (!ped || !ped->IsInVehicle() || !ped->vehicle)
        return false;
    const int32_t kind = ped->vehicle->physicsClass;
    return kind == 3 || kind == 4;
}

bool MonitorInView(int32_t quad)
{
    CVec3 centre(0.0f, 0.0f, 0.0f);
    for (const CVec3& corner : CMirrorPass::kMonitorQuads[quad])
        centre += corner;
    return CGameCamera::SphereInView(centre * 0.25f, 8.0f);
}

int32_t SceneRasterDepth()
{
    SgCamera* camera = CGameCamera::sceneCamera;
    return camera && camera->frameBuffer ? camera->frameBuffer->depth : 0;
}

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
    const bool screen = (zone->mirrorFlags & kScreenKind) != 0;
    if (screen && !MonitorInView(0) && !MonitorInView(1)) {
        NoMirror();
        return;
    }
    mirrorPlaneDistance = zone->planeOffset;
    mirrorPlaneNormal = CVec3(zone->normalX / 100.0f, zone->normalY / 100.0f, zone->normalZ / 100.0f);
    mirrorZoneFlags = zone->mirrorFlags;
    CVehicleReflection::mode = std::fabs(mirrorPlaneNormal.z) > 0.7f ? 2 : 1;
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

void CMirrorPass::BuildFeedCameraMatrix(CPlacementMatrix& out)
{
    const uint32_t t = CFrameClock::gameTimeMs;
    const uint32_t s = (t / 1000) & 31;
    const float f = static_cast<float>(t % 1000) / 1000.0f;
    CVec3 position;
    CVec3 forward;
    if (s <= 3) {
        const float x = (f + static_cast<float>(s)) * 6.0f - 1249.3f;
        position = CVec3(x, -224.5f, 1064.2f);
        forward = CVec3(-1265.4f - x, 17.0f, -11.0f);
    } else if (s >= 10 && s <= 13) {
        position = CVec3(-1406.4f, -135.3f, 1045.65f);
        forward = CVec3(3.9f, -11.5f, -2.5500488f);
    } else if (s >= 22 && s <= 25) {
        const float q = (f + static_cast<float>(s) - 22.0f) * 3.0f + 1057.3f;
        position = CVec3(-1479.0f, -290.5f, 1099.54f);
        forward = CVec3(51.0f, 33.8f, q - 1099.54f);
    } else {
        position = CVec3(-1397.0f, -219.0f, 1054.0f);
        const float heading = static_cast<float>(t & 16383) * 0.0003834952f;
        forward = CVec3(-std::sin(heading), std::cos(heading), 0.0f);
    }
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

void CMirrorPass::CreateTargets()
{
    const int32_t depth = SceneRasterDepth();
    if (!mirrorColourRaster) {
        if (CFxSystem::GetEffectsQuality() > 0) {
            mirrorColourRaster = SgRasterCreate(1024, 512, depth, SG_RASTER_TYPE_CAMERA_TEXTURE);
            if (mirrorColourRaster) {
                mirrorDepthRaster = SgRasterCreate(1024, 512, depth, kDepthRasterType);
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
    const int32_t size = option >= 3 ? 512 : option == 2 ? 256 : 0;
    SgRaster*& colour = CVehicleReflection::carReflectionColourRaster;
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
    Destroy(CVehicleReflection::carReflectionColourRaster);
    Destroy(carReflectionDepthRaster);
}
