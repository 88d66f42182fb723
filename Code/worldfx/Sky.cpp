#include "Code/worldfx/Sky.h"

#include <initializer_list>

#include "Code/camera/GameCamera.h"
#include "Code/render/EmuDraw.h"
#include "Code/render/RenderQueue.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgRenderState.h"
#include "Code/worldfx/EnvironmentCycle.h"

namespace {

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

} // namespace

// INTERIM: nothing loaded or drawn yet.
void CSky::Update() {}
// INTERIM: nothing loaded or drawn yet.
void CSky::UpdateRotation() {}
// INTERIM: nothing loaded or drawn yet.
void CSky::Render() {}
// INTERIM: nothing loaded or drawn yet.
void CSky::RenderHorizon() {}
// INTERIM: nothing loaded or drawn yet.
void CSky::RenderSun() {}
// INTERIM: nothing loaded or drawn yet.
void CSky::Shutdown() {}

// INTERIM: stands in for the sky's backdrop: the sky colours in bands around the camera, without the floor.
void CSky::DrawBackground()
{
    // Nothing reaches a screen without the render queue.
    if (!gRenderQueue)
        return;
    const CEnvironmentRecord& r = CEnvironmentCycle::current;
    const CVec3 camera = CGameCamera::GetPosition();
    // The camera's horizontal forward f; s its side, 1.4 times as wide.
    CVec3 f = CGameCamera::cameraMatrix.forward;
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
