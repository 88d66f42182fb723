/*
 * Keeps a fixed pool of streaks that shrink toward the far end of their line as they age, and
 * draws them turned to the camera. AddShotTracer picks a random stretch of a shot's path and hands
 * it to Add, which fills a free slot and judges the sound from the camera's placement. Update has
 * to run before Render at the same game time, because Render turns age into the share of life left
 * and relies on expired slots being closed.
 */
#include "Code/worldfx/BulletTracers.h"

#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgRenderState.h"
#include "Code/vehicles/VehicleEntity.h"

CBulletTracer CBulletTracers::tracers[kTracers] = {};

namespace {

constexpr int32_t kFlyBySound = 27;
// Four triangles over the six corners Render builds, two on each side of the centre line. Each
// touches corner 3, the one corner with opacity, so the glow dies away toward the tail and both
// edges.
constexpr uint16_t kTracerIndices[12] = {4, 1, 3, 1, 0, 3, 0, 2, 3, 3, 2, 5};
// The camera modes of aiming through a scope or sight.
constexpr int16_t kScopeModes[] = {7, 8, 34, 39, 40, 42, 45, 46, 51, 52};

CVec3 Unit(const CVec3& v)
{
    // A zero vector stays zero instead of dividing by zero, so a shot of no length gives a streak
    // of no size.
    const float l = v.Length();
    return l > 0.0f ? v * (1.0f / l) : CVec3(0.0f, 0.0f, 0.0f);
}

} // namespace

void CBulletTracers::Clear()
{
    for (CBulletTracer& t : tracers)
        t.active = 0;
}

void CBulletTracers::Add(const CVec3& start, const CVec3& end, int32_t lifetimeMs, uint8_t alpha, float width)
{
    int32_t active = 0;
    for (const CBulletTracer& t : tracers)
        active += t.active ? 1 : 0;
    // A request for 300 ms gets 300 with up to four others active, 150 with five to nine and 75
    // from ten on. With every slot taken no streak is stored, but the sound below is still
    // considered.
    const uint32_t lifetime = static_cast<uint32_t>(active < 5 ? lifetimeMs : active < 10 ? lifetimeMs / 2 : lifetimeMs / 4);
    for (CBulletTracer& t : tracers)
        if (!t.active) {
            t = CBulletTracer{start, end, 1, CFrameClock::gameTimeMs, lifetime, width, alpha};
            break;
        }

    // The fly-by: where the shot crosses the camera's plane, and how near the camera that is.
    const CPlacementMatrix& m = CGameCamera::cameraMatrix;
    const CVec3 a = start - m.position, b = end - m.position;
    const float p = CVec3::Dot(m.forward, a), q = CVec3::Dot(m.forward, b);
    // The signed distances along the view direction share a sign when both ends lie on one side of
    // the camera.
    if (p * q >= 0.0f)
        return;
    // The crossing's share of the way along the shot: p = 3 and q = -1 give 0.75.
    const float t = std::fabs(p) / (std::fabs(p) + std::fabs(q));
    const float ra = CVec3::Dot(m.right, a), rb = CVec3::Dot(m.right, b);
    const float ua = CVec3::Dot(m.up, a), ub = CVec3::Dot(m.up, b);
    const float x = ra + t * (rb - ra), y = ua + t * (ub - ua);
    const float d = std::sqrt(x * x + y * y);
    if (d >= 2.0f)
        return;
    const float level = 1.0f - d / 2.0f;
    const float db = level > 0.0f ? 20.0f * std::log10(level) : -100.0f;
    // Adds 2 when the shot passes on the negative side of the right axis and 1 when it starts
    // ahead of the camera, so the number runs from 27 to 30.
    CAudioSystem::PlayFrontEndSound(kFlyBySound + (x < 0.0f ? 2 : 0) + (p > 0.0f ? 1 : 0), db, 1.0f);
}

void CBulletTracers::AddShotTracer(const CVec3& start, const CVec3& end, CWorldEntity* shooter)
{
    const CPedEntity* player = CPlayerRecord::ms_players[CPlayerRecord::currentPlayer].ped;
    CVehicleEntity* playerVehicle = CPlayerRecord::GetVehicle(-1, false);
    if (shooter && (shooter == player || shooter == playerVehicle)) {
        const int16_t mode = CGameCamera::GetActiveMode();
        bool scope = false;
        for (int16_t s : kScopeModes)
            scope = scope || mode == s;
        const CPhysicalEntity* mover = playerVehicle ? static_cast<const CPhysicalEntity*>(playerVehicle) : player;
        if (scope && mover && mover->moveSpeed.Length() < 0.05f)
            return;
    }
    const CVec3 shot = end - start;
    const float length = shot.Length();
    const CVec3 dir = Unit(shot);
    // With a length of 40 and a draw of 0.25 the streak begins 10 along and 30 remain; that is
    // over the limit of 2 to 5, so a separate draw from 2 to 5 replaces it.
    const float gap = length * GameRandomUnit();
    float tracerLength = length - gap;
    const float limit = 2.0f + 3.0f * GameRandomUnit();
    const float replacement = 2.0f + 3.0f * GameRandomUnit();
    if (tracerLength > limit)
        tracerLength = replacement;
    const CVec3 from = start + dir * gap;
    Add(from, from + dir * tracerLength, 300, 70, 0.01f);
}

void CBulletTracers::Update()
{
    const uint32_t now = CFrameClock::gameTimeMs;
    // Unsigned subtraction keeps the age right when the clock wraps past zero.
    for (CBulletTracer& t : tracers)
        if (t.active && now - t.created >= t.lifetime)
            t.active = 0;
}

void CBulletTracers::Render()
{
    const uint32_t now = CFrameClock::gameTimeMs;
    const CVec3& camera = CGameCamera::GetPosition();
    for (const CBulletTracer& t : tracers) {
        if (!t.active || t.lifetime == 0)
            continue;
        const float v = 1.0f - static_cast<float>(now - t.created) / static_cast<float>(t.lifetime);
        const CVec3 along = t.end - t.start;
        const CVec3 e = Unit(along);
        const CVec3 s = Unit(t.start - camera);
        const CVec3 w = Unit(CVec3::Cross(s, e)) * (v * t.width);
        // The far end stays put while the tail closes in: at v = 0.25 a quarter of the length and
        // of the width is left.
        const CVec3 tail = t.end - e * (along.Length() * v);
        const CVec3 corners[6] = {tail, tail + w, tail - w, t.end, t.end + w, t.end - w};
        SgIm3DVertex vertices[6] = {};
        for (int32_t i = 0; i < 6; ++i) {
            vertices[i].position = {corners[i].x, corners[i].y, corners[i].z};
            vertices[i].colour[0] = 255;
            vertices[i].colour[1] = 255;
            vertices[i].colour[2] = 128;
            vertices[i].colour[3] = i == 3 ? static_cast<uint8_t>(v * static_cast<float>(t.alpha)) : 0;
        }
        if (SgIm3DTransform(vertices, 6, nullptr, 16)) {
            SgIm3DRenderIndexedPrimitive(SG_PRIM_TRI_LIST, kTracerIndices, 12);
            SgIm3DEnd();
        }
    }
    SgRenderStateSet(RS_DEPTH_WRITE, 1);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
    SgRenderStateSet(RS_CULL_MODE, CULL_BACK);
}
