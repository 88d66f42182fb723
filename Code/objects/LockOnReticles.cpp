/*
 * Keeps one lock-on reticle per player and draws them over the scene, together with a crosshair
 * and target marker in one camera mode. Callers fill a record with SetReticle and end it with one
 * of the expire methods; Draw retires expired records and hands live ones to the ring or triangle
 * drawing. The triangle animation is stored in the record and in the per-player spread and
 * advances with each drawn frame, while the ring rotation and the marker's zoom follow game time.
 * Init must run with the texture dictionaries present before anything can be drawn with textures.
 */
#include "Code/objects/LockOnReticles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldEntity.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgRenderState.h"
#include "Code/script/ScriptEngine.h"
#include "Code/vehicles/VehicleEntity.h"

CLockOnReticles::Reticle CLockOnReticles::reticles[2] = {};

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr int32_t kMarkerViewMode = 49;
enum : int32_t { TEX_TARGET = 0, TEX_LOCKON = 1, TEX_LOCKON_FIRE = 2 };

float Width() { return static_cast<float>(renderWidth); }
float Height() { return static_cast<float>(renderHeight); }

// The rings' turn: one every 1024 ms.
float RingRotation(uint32_t now) { return static_cast<float>(now % 1024) * kTwoPi / 1024.0f; }

// Angles are in radians; as screen y grows downward, a growing angle turns clockwise.
CVec2 Along(CVec2 from, float angle, float distance)
{
    return CVec2(from.x + std::cos(angle) * distance, from.y + std::sin(angle) * distance);
}

// A factor of 1 leaves the point in place and 0 moves it onto the centroid.
CVec2 Shrunk(CVec2 p, CVec2 centroid, float f)
{
    return CVec2(centroid.x + (p.x - centroid.x) * f, centroid.y + (p.y - centroid.y) * f);
}

void Triangle(uint8_t r, uint8_t g, uint8_t b, uint8_t a, CVec2 p1, CVec2 p2, CVec2 p3, float z)
{
    CScreenSprite::DrawTriangleNow(r, g, b, a, a, p1, p2, p3, z, 1.0f);
}

} // namespace

void CLockOnReticles::Init()
{
    for (Reticle& r : reticles)
        r = Reticle{0, 0, CVec3(0.0f, 0.0f, 0.0f), 255, 0, 0, 127, 1.0f, 0.0f, 0.0f, 0.0f, 0};
    for (int32_t p = 0; p < 2; ++p) {
        spread[p] = 0.0f;
        breathing[p] = 1;
    }
    // The marker's target is a tracked reference, so it is released through UntrackRef and not
    // just overwritten.
    UntrackRef(markerTarget);
    markerTargetTime = 0;
    // The records are reset even when no dictionaries exist yet; only the texture loading is
    // skipped.
    if (!CTextureDictPool::IsCreated())
        return;
    // The current dictionary is global state, so it is saved here and restored after the lookups
    // in "particle".
    CTextureDictPool::PushCurrent();
    CTextureDictPool::SetCurrent(CTextureDictPool::FindSlot("particle"), nullptr);
    textures[TEX_TARGET].SetTextureWithMask("target256", "target256m");
    textures[TEX_LOCKON].SetTextureWithMask("lockon", "lockonA");
    textures[TEX_LOCKON_FIRE].SetTextureWithMask("lockonFire", "lockonFireA");
    CTextureDictPool::PopCurrent();
}

void CLockOnReticles::Shutdown()
{
    for (CScreenSprite& t : textures)
        t.Delete();
    UntrackRef(markerTarget);
}

// Shows or refreshes a reticle. Setting kNever cancels a pending expiry. Spin, spread and lock
// level are left alone, so repeated calls with a moving target do not restart the animation. A
// player other than 0 or 1 is ignored.
void CLockOnReticles::SetReticle(int32_t player, uint8_t r, uint8_t g, uint8_t b, uint8_t a, int32_t kind,
                                 const CVec3& target, float size)
{
    if (player < 0 || player > 1)
        return;
    Reticle& t = reticles[player];
    t.active = 1;
    t.r = r;
    t.g = g;
    t.b = b;
    t.a = a;
    t.kind = static_cast<uint8_t>(kind);
    t.target = target;
    t.size = size;
    t.expiry = kNever;
}

void CLockOnReticles::ExpireSoon(int32_t player)
{
    if (player >= 0 && player <= 1)
        reticles[player].expiry = CFrameClock::gameTimeMs + 400;
}

// Hides the reticle at once; the expiry placed 100 ms in the past lets the next Draw return the
// record to idle and clear its spread.
void CLockOnReticles::ExpireNow(int32_t player)
{
    if (player < 0 || player > 1)
        return;
    reticles[player].expiry = CFrameClock::gameTimeMs - 100;
    reticles[player].active = 0;
}

void CLockOnReticles::ExpireAll()
{
    ExpireNow(0);
    ExpireNow(1);
}

// Unlike ExpireAll, this leaves the expiry times untouched.
void CLockOnReticles::HideAll()
{
    reticles[0].active = 0;
    reticles[1].active = 0;
}

// The cast drops the fraction, so a level below 1 reads as 0. Hiding or expiring a reticle does
// not lower the level; among these methods only Init resets it.
int32_t CLockOnReticles::GetLockLevel(int32_t player)
{
    return player >= 0 && player <= 1 ? static_cast<int32_t>(reticles[player].lockLevel) : 0;
}

bool CLockOnReticles::AnyTargetQualifies()
{
    const char* running = CScriptEngine::GetRunningScriptName();
    if (!running)
        return false;
    // Binding by reference keeps the array type, so sizeof gives 8. The comparison covers at most
    // 8 characters, and a name that fills its slot needs no terminator.
    for (const char (&name)[8] : anyTargetScripts)
        if (name[0] && std::strncmp(name, running, sizeof name) == 0)
            return true;
    return false;
}

CWorldEntity* CLockOnReticles::FindTargetNearScreenPoint(float* outX, float* outY, float screenX, float screenY,
                                                         float range, float x, float y, float z)
{
    const bool any = AnyTargetQualifies();
    const float w = Width(), h = Height();
    // Maps -1..1 to pixels: at a width of 640, screenX 0 becomes 320.
    const float px = (screenX + 1.0f) / 2.0f * w;
    const float py = (screenY + 1.0f) / 2.0f * h;
    // The search radius in pixels, about 42 at a width of 640. Each accepted entity lowers it to
    // its own distance, so the nearest one wins and the first one keeps a tie.
    float best = w / 15.0f;
    const CVec3 reference(x, y, z);
    CWorldEntity* found = nullptr;
    auto consider = [&](CWorldEntity* e) {
        CVec3 s;
        float sw = 0.0f, sh = 0.0f;
        if (!ProjectWorldToScreen(e->GetPosition(), &s, &sw, &sh, 1, 1))
            return;
        const float d = std::hypot(s.x - px, s.y - py);
        // The pixel distance picks the nearest, while the range is a world distance from the
        // reference point. The outs are written on acceptance only, so they stay untouched when
        // null is returned.
        if (!(d < best) || !((e->GetPosition() - reference).Length() < range))
            return;
        best = d;
        found = e;
        if (outX)
            *outX = s.x / (w / 2.0f) - 1.0f;
        if (outY)
            *outY = s.y / (h / 2.0f) - 1.0f;
    };
    const int32_t peds = CEntityPools::ms_pedPool ? CEntityPools::ms_pedPool->m_count : 0;
    for (int32_t i = 0; i < peds; ++i) {
        CPedEntity* p = static_cast<CPedEntity*>(CEntityPools::PedAt(i));
        if (!p || p->pedState == PED_DEAD || !p->HasFlag(ENTITY_FLAG_VISIBLE))
            continue;
        if (any || CKillFrenzy::IsTargetPed(p))
            consider(p);
    }
    // The player's own vehicle is excluded. Vehicles compete with the best ped found above, so one
    // must be strictly nearer on screen to replace it.
    const CVehicleEntity* own = CPlayerRecord::GetVehicle(-1, false);
    const int32_t vehicles = CEntityPools::ms_vehiclePool ? CEntityPools::ms_vehiclePool->m_count : 0;
    for (int32_t i = 0; i < vehicles; ++i) {
        CVehicleEntity* v = static_cast<CVehicleEntity*>(CEntityPools::VehicleAt(i));
        if (!v || v == own)
            continue;
        if (any || CKillFrenzy::IsTargetVehicle(v))
            consider(v);
    }
    return found;
}

// Draws a still outer ring and a turning inner one at the projected target. A target that cannot
// be projected leaves the lock level as it was.
void CLockOnReticles::DrawRings(Reticle& r, uint32_t now)
{
    CVec3 s;
    float sw = 0.0f, sh = 0.0f;
    if (!ProjectWorldToScreen(r.target, &s, &sw, &sh, 1, 1))
        return;
    const float w = std::min(std::max(sw * r.size, 20.0f), 28.0f);
    const float h = std::min(std::max(sh * r.size, 20.0f), 20.0f);
    // With depth testing off, the rings show through whatever stands in front of the target; depth
    // is switched on again at the end.
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_DEPTH_TEST, 0);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
    const float rotation = RingRotation(now);
    const struct {
        int32_t texture;
        float factor;
        float angle;
    } layers[] = {{TEX_LOCKON, 1.8f, 0.0f}, {TEX_LOCKON_FIRE, 0.8f, rotation}};
    for (const auto& layer : layers) {
        textures[layer.texture].SetRenderTexture();
        const float f = layer.factor;
        // Two black copies, 5 percent smaller and larger, lie under the coloured one and show as
        // an outline on both of its edges.
        CScreenSprite::QueueRotatedQuad(0, 0, 0, 255, 255, s.x, s.y, s.z, w * f * 0.95f, h * f * 0.95f, 1.0f / s.z,
                                        layer.angle);
        CScreenSprite::QueueRotatedQuad(0, 0, 0, 255, 255, s.x, s.y, s.z, w * f * 1.05f, h * f * 1.05f, 1.0f / s.z,
                                        layer.angle);
        CScreenSprite::QueueRotatedQuad(r.r, r.g, r.b, 255, r.a, s.x, s.y, s.z, w * f, h * f, 1.0f / s.z,
                                        layer.angle);
        // Flushed per layer because the next layer binds another texture.
        CScreenSprite::FlushBatch();
    }
    SgRenderStateSet(RS_DEPTH_WRITE, 1);
    SgRenderStateSet(RS_DEPTH_TEST, 1);
    SgRenderStateSet(RS_VERTEX_ALPHA, 0);
    r.lockLevel = 1.0f;
}

// Points to an off-screen target from the screen's edge. Angle a, seen from the camera, places the
// tip; angle b, seen from the player's ped, turns the arrow and falls back to a when there is no
// ped.
void CLockOnReticles::DrawArrow(int32_t player, const Reticle& r)
{
    const CPlacementMatrix& camera = CGameCamera::cameraMatrix;
    const CVec3 fromCamera = r.target - camera.position;
    const float a = std::atan2(CVec3::Dot(fromCamera, camera.up), CVec3::Dot(fromCamera, camera.right));
    float b = a;
    if (const CPedEntity* ped = CPlayerRecord::GetPed(player)) {
        const CVec3 fromPed = r.target - ped->GetPosition();
        b = std::atan2(CVec3::Dot(fromPed, camera.up), CVec3::Dot(fromPed, camera.right));
    }
    const float w = Width(), h = Height();
    // Puts the tip on the ellipse that touches the screen's edges: a = 0 gives the middle of the
    // left edge, a quarter turn the middle of the top.
    const CVec2 apex((1.0f - std::cos(a)) * w / 2.0f, (1.0f - std::sin(a)) * h / 2.0f);
    auto arrow = [&](CVec2 tip, float length, float halfWidth, uint8_t cr, uint8_t cg, uint8_t cb) {
        const CVec2 base = Along(tip, b, length);
        const CVec2 side(-std::sin(b) * halfWidth, std::cos(b) * halfWidth);
        Triangle(cr, cg, cb, r.a, tip, CVec2(base.x + side.x, base.y + side.y), CVec2(base.x - side.x, base.y - side.y),
                 2.5f);
    };
    arrow(apex, 15.0f, 7.5f, 0, 0, 0);
    // The coloured arrow starts 1.5 further in and is 12 long, so it ends at 13.5 of the black
    // one's 15, leaving a border of 1.5 at both ends.
    arrow(Along(apex, b, 1.5f), 15.0f * 0.8f, 7.5f * 0.8f, r.r, r.g, r.b);
}

// Draws three triangles pointing at the target, or the arrow in a two-player game when the target
// is off screen. The animation below runs in both cases, one step per call, so its speed follows
// the frame rate.
void CLockOnReticles::DrawTriangles(int32_t player, Reticle& r)
{
    const bool twoPlayer = CTwoPlayerGame::IsActive();
    CVec3 s;
    float sw = 0.0f, sh = 0.0f;
    const bool projected = ProjectWorldToScreen(r.target, &s, &sw, &sh, 1, twoPlayer ? 0 : 1);
    const bool onScreen = projected && s.x >= 0.0f && s.x <= Width() && s.y >= 0.0f && s.y <= Height() && s.z > 0.0f;
    if (!onScreen) {
        if (twoPlayer)
            DrawArrow(player, r);
    } else {
        // The size is written back to the record, so the shrinking further down cannot take a
        // drawn reticle below 0.3.
        r.size = std::clamp(r.size, 0.3f, 1.2f);
        const float depth = std::max(s.z, 2.5f);
        float aim = 0.0f;
        if (const CPedEntity* ped = CPlayerRecord::GetPed(player); ped && ped->IsPlayerType())
            aim = static_cast<const CPlayerPedEntity*>(ped)->GetReticleSpread();
        float e, d;
        // A positive weapon spread pushes the triangles outward but keeps their length at 20 times
        // the size. At size 1, a spread of 0.5 gives radii 15 and 35; without spread they are 5
        // and 25.
        if (aim > 0.0f) {
            e = 30.0f * aim;
            d = e + 20.0f * r.size;
        } else {
            e = 5.0f * r.size;
            d = 25.0f * r.size;
        }
        const CVec2 centre(s.x, s.y);
        constexpr float kSide = 15.0f * kTwoPi / 360.0f;
        for (int32_t k = 0; k < 3; ++k) {
            const float angle = r.spin + static_cast<float>(k) * kTwoPi / 3.0f;
            const CVec2 tip = Along(centre, angle, e + spread[player]);
            const CVec2 left = Along(centre, angle + kSide, d + spread[player]);
            const CVec2 right = Along(centre, angle - kSide, d + spread[player]);
            // The black triangle goes first; the coloured one, shrunk to 75 percent about the same
            // centroid, leaves its rim visible.
            Triangle(0, 0, 0, r.a, tip, left, right, depth);
            const CVec2 c((tip.x + left.x + right.x) / 3.0f, (tip.y + left.y + right.y) / 3.0f);
            Triangle(r.r, r.g, r.b, r.a, Shrunk(tip, c, 0.75f), Shrunk(left, c, 0.75f), Shrunk(right, c, 0.75f),
                     depth);
        }
    }
    // A reticle about to expire spins fifteen times faster and loses a tenth of its size per
    // frame. A steady one needs about 126 frames for a full turn.
    if (r.expiry != kNever && r.expiry != 0) {
        r.spin += 0.75f;
        spread[player] += 2.0f;
        r.size *= 0.9f;
    } else {
        r.spin += 0.05f;
    }
    if (r.spin > kTwoPi)
        r.spin = 0.0f;
    if (r.expiry == 0) {
        if (breathing[player]) {
            spread[player] += 2.0f * r.size;
            if (spread[player] > 20.0f * r.size)
                breathing[player] = 0;
        } else {
            spread[player] -= 2.0f;
            if (spread[player] < 0.0f)
                breathing[player] = 1;
        }
    }
}

// Draws the crosshair and, over the entity nearest to it, a marker that zooms in. The shooter is
// player 0's ped, or player 1's while player 0 is driving; without a shooter nothing is drawn.
void CLockOnReticles::DrawMarker(uint32_t now)
{
    CPedEntity* first = CPlayerRecord::GetPed(0);
    CPedEntity* shooter = first;
    if (first && first->vehicle && first->vehicle->driver == first)
        shooter = CPlayerRecord::GetPed(1);
    if (!shooter)
        return;
    const float rotation = RingRotation(now);
    const float cx = crosshairPosition[0] * Width(), cy = crosshairPosition[1] * Height();
    textures[TEX_TARGET].SetRenderTexture();
    const CWeaponInstance& weapon = shooter->CurrentWeapon();
    // The crosshair appears only while the weapon has ammunition, but the target search below runs
    // either way.
    if (weapon.ammoTotal > 0 || weapon.ammoInClip > 0)
        CScreenSprite::QueueRotatedQuad(255, 128, 0, 255, 128, cx, cy, 10.0f, 10.0f, 10.0f, 0.1f, rotation);
    const CWeaponData& data = CWeaponData::Get(shooter->CurrentWeaponType(), shooter->CurrentWeaponSkill());
    const CVec3 at = shooter->GetPosition();
    CWorldEntity* target = FindTargetNearScreenPoint(nullptr, nullptr, crosshairPosition[0] * 2.0f - 1.0f,
                                                     crosshairPosition[1] * 2.0f - 1.0f, 2.0f * data.weaponRange,
                                                     at.x, at.y, at.z);
    // A change of target, including to none, restarts the marker's timer, so a target lost and
    // found again zooms in afresh.
    if (target != markerTarget) {
        RetargetRef(markerTarget, target);
        markerTargetTime = now;
    }
    if (target) {
        CVec3 s;
        float sw = 0.0f, sh = 0.0f;
        if (ProjectWorldToScreen(target->GetPosition(), &s, &sw, &sh, 1, 1)) {
            const uint32_t t = now - markerTargetTime;
            // Brightness and alpha rise from 70 and reach 255 at 740 ms. The limit of 744 guards
            // the cast, since 744 / 4 + 70 is 256 and would wrap to 0.
            const uint8_t i = t < 744 ? static_cast<uint8_t>(t / 4 + 70) : 255;
            // Shrinks from triple size to normal within 1024 ms; at 512 ms the scale is 2.
            const float scale = std::max(3.0f - static_cast<float>(t) / 512.0f, 1.0f);
            CScreenSprite::QueueRotatedQuad(i, 0, 0, 255, i, s.x, s.y, s.z, 10.0f * scale, 10.0f * scale, 1.0f / s.z,
                                            rotation);
        }
    }
    CScreenSprite::FlushBatch();
}

void CLockOnReticles::Draw()
{
    if (CGameCamera::hideMarkers)
        return;
    const uint32_t now = CFrameClock::gameTimeMs;
    for (int32_t player = 0; player < 2; ++player) {
        Reticle& r = reticles[player];
        // Idle is tested first, because 0 would otherwise count as a time already passed. A
        // pending expiry holds the spread at 0, and only a kNever reticle keeps its spread between
        // frames.
        if (r.expiry == 0) {
            spread[player] = 0.0f;
        } else if (r.expiry != kNever && now > r.expiry) {
            r.active = 0;
            r.expiry = 0;
            spread[player] = 0.0f;
        } else if (r.expiry != kNever) {
            spread[player] = 0.0f;
        }
        // A reticle without a player ped is switched off for good, until SetReticle is called
        // again.
        if (!CPlayerRecord::GetPed(player))
            r.active = 0;
        if (!r.active)
            continue;
        if (r.kind == 1)
            DrawRings(r, now);
        else
            DrawTriangles(player, r);
    }
    if (CGameCamera::ActiveView().mode == kMarkerViewMode)
        DrawMarker(now);
    CPlayerRecord::DrawTurretAim(CPlayerRecord::ms_players[0].turretAim, 0);
    CPlayerRecord::DrawTurretAim(CPlayerRecord::ms_players[1].turretAim, 1);
}
