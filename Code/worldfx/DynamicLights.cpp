/*
 * Gathers the frame's lights into a fixed array and spends them in two ways. QueueLight dims each
 * light by its camera distance before storing it, so both consumers work with colours that are
 * already faded. ApplyToEntity turns the lights reaching a point into extra lights for drawing,
 * and RemoveFromEntity takes them away again afterwards. RenderGroundSpots walks the same array
 * and draws additive sprites on the ground, using a small ring of remembered ground heights for
 * round pools.
 */
#include "Code/worldfx/DynamicLights.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/render/SceneLights.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgRenderState.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/worldfx/Sky.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

// Sprite sizes of the pool points, picked by the point's lattice position.
constexpr float kPoolSpriteSizes[8] = {1.3f, 2.0f, 1.7f, 2.0f, 1.4f, 2.1f, 1.5f, 2.3f};
constexpr float kPoolCameraReach = 15.0f;
// Beyond this (either way) a light casts no pool.
constexpr float kPoolLatticeLimit = 1.0e6f;
// The lengthwise falloff of a spot pool reaches zero at this distance.
constexpr float kSpotReach = 12.0f;
// The square of 5 units, compared with a squared sideways distance so that no root is needed.
constexpr float kSpotHalfWidthSq = 25.0f;

// Keeps the low eight bits of the truncated value, so 300 gives 44; callers keep their products
// within a byte.
uint8_t Channel(float value) { return static_cast<uint8_t>(static_cast<int32_t>(value)); }

// Blending is additive, so brightness comes from multiplying the colour by the intensity. The
// division by screen.z means this is called only after a successful projection.
void QueuePoolSprite(const CVec3& screen, float widthScale, float heightScale, float intensity,
                     const CDynamicLight& light, float sizeX, float sizeY, float angle)
{
    CScreenSprite::QueueRotatedSquare(Channel(intensity * light.red), Channel(intensity * light.green),
                                      Channel(intensity * light.blue), Channel(intensity), 255, screen.x, screen.y,
                                      screen.z, sizeX * widthScale, sizeY * heightScale, 1.0f / screen.z, angle);
}

// A round pool on the ground below the light: a checkerboard of sprites 2 units apart.
void RenderRoundPool(const CDynamicLight& light, float g, const CVec3& camera)
{
    const float reach = light.groundSpotMode == 1 ? 9.0f : 3.0f;
    const CVec3& p = light.position;
    // A light far out (or not at a number) has no pool: its lattice would not fit the integers.
    if (!(std::fabs(p.x) < kPoolLatticeLimit && std::fabs(p.y) < kPoolLatticeLimit))
        return;
    // One height serves the whole pool, so its sprites lie level even on a slope.
    float ground = 0.0f;
    if (!CDynamicLights::GetGroundHeight(p.x, p.y, p.z, ground))
        return;
    const int32_t xEnd = static_cast<int32_t>(p.x + reach) + 2;
    const int32_t yEnd = static_cast<int32_t>(p.y + reach) + 2;
    // Dividing and multiplying by 2 snaps the start to even world coordinates, so sprites stay in
    // place while the light moves. With p.x 10.5 and reach 3, x runs over 6, 8, 10, 12 and 14; the
    // distance test drops the surplus.
    for (int32_t x = static_cast<int32_t>(p.x - reach) / 2 * 2; x <= xEnd; x += 2) {
        for (int32_t y = static_cast<int32_t>(p.y - reach) / 2 * 2; y <= yEnd; y += 2) {
            // Odd when exactly one halved coordinate is odd: (2, 0) is drawn, (2, 2) is not.
            const int32_t cell = (x / 2) ^ (y / 2);
            if (!(cell & 1))
                continue;
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            const float d = std::sqrt((fx - p.x) * (fx - p.x) + (fy - p.y) * (fy - p.y));
            if (!(d < reach))
                continue;
            const float e = std::sqrt((fx - camera.x) * (fx - camera.x) + (fy - camera.y) * (fy - camera.y));
            if (!(e < kPoolCameraReach))
                continue;
            CVec3 screen;
            float w = 0.0f, h = 0.0f;
            if (!ProjectWorldToScreen(CVec3(fx, fy, ground + 1.6f), &screen, &w, &h, 1, 1))
                continue;
            // Halfway out, three quarters of the strength remains: g 0.4 gives 37 * 0.4 * 0.75 =
            // 11.1.
            float intensity = 37.0f * g * (1.0f - (d / reach) * (d / reach));
            if (e >= 7.5f)
                intensity *= 1.0f - (e - 7.5f) / 7.5f;
            // The lowest bit is 1 for every drawn cell, so it is dropped before picking one of
            // eight sizes. The mask also keeps negative cells inside the table.
            const int32_t k = (cell >> 1) & 7;
            const float size = kPoolSpriteSizes[k];
            // 32768 ms times the factor is 6.28, about one full turn, so the wrap does not show.
            // The 2300 ms steps keep neighbours out of phase.
            const float angle = static_cast<float>((CFrameClock::gameTimeMs + 2300u * static_cast<uint32_t>(k)) &
                                                   0x7FFF) * 0.000191650390625f;
            QueuePoolSprite(screen, w, h, intensity, light, size, size * 0.7f, angle);
        }
    }
}

// A spot's pool along its direction, up to 12 units ahead: sprites 4 units apart where the ground is found.
void RenderSpotPool(const CDynamicLight& light, float g)
{
    const CVec3& p = light.position;
    const CVec3& dir = light.direction;
    const float endX = p.x + kSpotReach * dir.x, endY = p.y + kSpotReach * dir.y;
    const int32_t xEnd = static_cast<int32_t>(std::max(p.x, endX) + 5.0f) + 4;
    const int32_t yEnd = static_cast<int32_t>(std::max(p.y, endY) + 5.0f) + 4;
    // The box around the spot's axis is widened by 5 units, the pool's half width, and starts on a
    // multiple of 4.
    for (int32_t x = static_cast<int32_t>(std::min(p.x, endX) - 5.0f) / 4 * 4; x <= xEnd; x += 4) {
        for (int32_t y = static_cast<int32_t>(std::min(p.y, endY) - 5.0f) / 4 * 4; y <= yEnd; y += 4) {
            if (!((x ^ y) & 4))
                continue;
            // A horizontal test comes first to spare ground traces; the same limits are checked
            // again once the ground height is known.
            const float vx = static_cast<float>(x) - p.x, vy = static_cast<float>(y) - p.y;
            const float along = vx * dir.x + vy * dir.y;
            if (!(along > 0.0f && along < kSpotReach) || !(vx * vx + vy * vy - along * along < kSpotHalfWidthSq))
                continue;
            CCollisionContact hit{};
            CWorldEntity* entity = nullptr;
            // Each sprite traces its own ground, from 10 units above the light to 10 below, so the
            // pool follows slopes.
            if (!CWorldGrid::TraceVertical(CVec3(static_cast<float>(x), static_cast<float>(y), p.z + 10.0f), hit,
                                           entity, true, false, false, false, true, p.z - 10.0f))
                continue;
            const CVec3 point(static_cast<float>(x), static_cast<float>(y), hit.point.z + 1.3f);
            const CVec3 v = point - p;
            // With a direction of unit length, i is the distance along the axis and k the squared
            // distance from it: 8 ahead and 3 aside gives 73 - 64 = 9.
            const float i = CVec3::Dot(v, dir);
            const float distanceSq = v.LengthSquared();
            const float k = distanceSq - i * i;
            if (!(i > 0.0f && i < kSpotReach) || !(k < kSpotHalfWidthSq))
                continue;
            CVec3 screen;
            float w = 0.0f, h = 0.0f;
            if (!ProjectWorldToScreen(point, &screen, &w, &h, 1, 1))
                continue;
            // Rounding can leave k slightly below zero, which would make the root a NaN.
            const float axis = std::sqrt(std::max(k, 0.0f)) / 5.0f;
            // Fades with the angle off the axis, the distance along it and the distance aside. At
            // 6 ahead, 3 aside and g 1 this is 50 * 0.894 * 0.75 * 0.64, about 21.5.
            const float intensity = 50.0f * g * (i / std::sqrt(distanceSq)) *
                                    (1.0f - (i / kSpotReach) * (i / kSpotReach)) * (1.0f - axis * axis);
            // The low three bits are the same for every drawn sprite, so the shift skips them.
            const float size = kPoolSpriteSizes[((x ^ y) >> 3) & 7];
            const float angle = static_cast<float>(CFrameClock::gameTimeMs & 0x1FFF) * 0.0007666015625f;
            QueuePoolSprite(screen, w, h, intensity, light, size, size, angle);
        }
    }
}

} // namespace

void CDynamicLights::QueueLight(uint8_t kind, uint8_t groundSpotMode, uint8_t castsVehicleShadow,
                                CWorldEntity* entity, const CVec3& position, const CVec3& direction, float radius,
                                float red, float green, float blue)
{
    const CVec3& camera = CGameCamera::GetPosition();
    const float reach = radius + kCameraReachMargin;
    const float dx = position.x - camera.x, dy = position.y - camera.y;
    // The box test avoids a root for distant lights, and its negated form also rejects NaN
    // positions.
    if (!(-reach < dx && dx < reach && -reach < dy && dy < reach) || lightCount >= kMaxLights)
        return;
    const float d = (position - camera).Length();
    if (!(d < reach))
        return;
    float fade = 1.0f;
    // Only the last quarter of the reach fades. Radius 5 gives reach 20: full up to 15, and 1 - 4
    // * (0.9 - 0.75) = 0.4 at 18.
    if (d >= 0.75f * reach)
        fade = 1.0f - 4.0f * (d / reach - 0.75f);
    lights[lightCount++] = CDynamicLight{position, direction, radius,  red * fade,     green * fade,
                                         blue * fade, entity,   kind,   groundSpotMode, castsVehicleShadow};
}

float CDynamicLights::ApplyToEntity(const CVec3& position, float* brightness, const CWorldEntity* entity)
{
    float factor = 1.0f;
    for (int32_t i = 0; i < lightCount; ++i) {
        const CDynamicLight& light = lights[i];
        if (light.kind == DYNAMIC_LIGHT_GROUND_ONLY || light.kind == DYNAMIC_LIGHT_GROUND_ONLY_B)
            continue;
        const float r = light.radius;
        const CVec3 v = light.position - position;
        if (!(std::fabs(v.x) < r && std::fabs(v.y) < r && std::fabs(v.z) < r))
            continue;
        const float length = v.Length();
        if (!(length < r))
            continue;
        // Darkness multiplies, from 0 at the light's centre to 1 at its edge; two such lights at
        // half their radius give 0.25.
        if (light.kind == DYNAMIC_LIGHT_DARKNESS) {
            factor *= length / r;
            continue;
        }
        // Brightness uses this linear falloff and the mean of the channels; the directional light
        // below uses its square.
        float a = 1.0f - length / r;
        if (brightness) {
            *brightness += a * light.red / 3.0f;
            *brightness += a * light.green / 3.0f;
            *brightness += a * light.blue / 3.0f;
        }
        // At the light's own position there is no direction to normalise, but the brightness has
        // already been counted.
        if (length == 0.0f)
            continue;
        const CVec3 n = v * (1.0f / length);
        a *= a;
        // n points back to the light, so the cone factor is 1 on the axis and 0 from 60 degrees
        // outward. The spot's own entity skips this factor and is lit as by a point light.
        if (light.kind == DYNAMIC_LIGHT_SPOT && light.entity != entity)
            a *= std::max(2.0f * (-0.5f - CVec3::Dot(n, light.direction)), 0.0f);
        if (a > 0.0f)
            AddExtraLight(n.x, n.y, n.z, a * light.red, a * light.green, a * light.blue);
    }
    return factor;
}

void CDynamicLights::RemoveFromEntity() { ClearExtraLights(); }

// Entries do not expire with time, so changed ground keeps its old height until this runs or the
// ring overwrites it.
void CDynamicLights::ClearGroundCache()
{
    for (GroundHeight& entry : groundCache)
        entry = GroundHeight{};
    groundCacheNext = 0;
}

bool CDynamicLights::GetGroundHeight(float x, float y, float z, float& height)
{
    // The match is exact, so it helps lights that stand still; a moving light traces anew.
    for (const GroundHeight& entry : groundCache) {
        if (entry.valid && entry.x == x && entry.y == y && entry.z == z) {
            height = entry.height;
            return true;
        }
    }
    CCollisionContact hit{};
    CWorldEntity* entity = nullptr;
    // A miss is not stored, so a light without ground below traces on every call.
    if (!CWorldGrid::TraceVertical(CVec3(x, y, z), hit, entity, true, false, false, false, true, z - 20.0f))
        return false;
    groundCache[groundCacheNext] = GroundHeight{x, y, z, hit.point.z, true};
    groundCacheNext = (groundCacheNext + 1) % kGroundCacheSize;
    height = hit.point.z;
    return true;
}

void CDynamicLights::RenderGroundSpots()
{
    if (CCutscenePlayer::cutsceneRunning)
        return;
    // Depth writes are off so that overlapping sprites add up, while the depth test still hides
    // them behind walls. These states are not restored at the end.
    SgRenderStateSet(RS_FOG_ENABLE, 0);
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_DEPTH_TEST, 1);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_ONE);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_ONE);
    SgRenderStateSet(RS_TEXTURE_RASTER, reinterpret_cast<intptr_t>(CSky::CloudRaster()));
    CScreenSprite::CacheDepthRange();
    const CVec3 camera = CGameCamera::GetPosition();
    for (int32_t i = 0; i < lightCount; ++i) {
        const CDynamicLight& light = lights[i];
        if (light.groundSpotMode != 1 && light.groundSpotMode != 2)
            continue;
        const float g = light.groundSpotMode == 1 ? CWeatherSystem::foggyness : 0.4f;
        if (g == 0.0f)
            continue;
        // Darkness lights are left out because additive sprites can only brighten.
        if (light.kind == DYNAMIC_LIGHT_SPOT)
            RenderSpotPool(light, g);
        else if (light.kind != DYNAMIC_LIGHT_DARKNESS)
            RenderRoundPool(light, g, camera);
    }
    // The batch must go out while the states set above still hold.
    CScreenSprite::FlushBatch();
}
