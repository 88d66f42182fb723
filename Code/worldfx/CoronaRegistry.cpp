/*
 * Keeps a fixed pool of light glows that callers must ask for again before each update, and draws
 * them as additive sprites with lens flares and wet-ground reflections. A request finds or claims
 * a record by id and stores its wishes; Update then moves the shown intensity toward the wanted
 * one and frees records that have faded out. Render projects each record and notes whether it is
 * on screen, and the next Update reads that note to fade it in or out. The sun's glow goes through
 * the same path, and its glare also lowers a shared ambient scale.
 */
#include "Code/worldfx/CoronaRegistry.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/SgRenderState.h"
#include "Code/scene/SgTexture.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/WeatherSystem.h"

namespace corona_detail {

struct CTextureName {
    const char* name;
    const char* mask;
};

// The row number is the texture slot callers pass. Slot 0 also serves the sun and the lens flares
// and slot 3 the ground reflections, so the order of the rows matters.
const CTextureName kCoronaTextureNames[CCoronaRegistry::kTextureCount] = {
    {"coronastar", nullptr},    {"coronastar", nullptr},          {"coronamoon", nullptr},
    {"coronareflect", "coronareflectm"}, {"coronaheadlightline", nullptr}, {"", nullptr},
    {"", nullptr},              {"", nullptr},                    {"", nullptr},
    {"coronaringb", nullptr},
};

SgTexture* ReadCoronaTexture(const CTextureName& n)
{
    // Returns null while the texture pool does not exist, which leaves the slot empty for a later
    // Init to try again.
    if (n.name[0] == '\0' || !CTextureDictPool::IsCreated())
        return nullptr;
    return CTextureDictPool::ReadTexture(CTextureDictPool::FindSlot("particle"), n.name);
}

// Leaves height out, so a light far above or below the camera still counts as within range when it
// is near on the map.
float HorizontalDistance(const CVec3& a, const CVec3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// Packs the view index into bits 0 to 7, the camera mode into bits 8 to 23 and "look side is zero"
// into bit 24. View 1, mode 4 and look side 0 give 0x01000401. Update compares it with the last
// value, and a difference counts as a camera cut.
uint32_t ViewSignature()
{
    const CCameraView& view = CGameCamera::ActiveView();
    const uint32_t mode = static_cast<uint16_t>(view.mode);
    return (static_cast<uint32_t>(CGameCamera::activeView) & 0xFFu) | (mode << 8) |
           (static_cast<uint32_t>(CGameCamera::GetCurrentLookSide() == 0) << 24);
}

// Id 0 is what marks a record as free. The entity's reference has to be released here, since the
// slot may next serve another light.
void FreeCoronaRecord(CCorona& c)
{
    if (c.entity)
        UntrackRef(c.entity);
    c.id = 0;
    c.optionFlags = 0;
    --CCoronaRegistry::numCoronas;
}

// Works in float and stops at the target, so the byte can't wrap: 250 rising by 15 toward 255
// gives 255, and 5 falling by 15 toward 0 gives 0.
uint8_t FadeToward(uint8_t current, uint8_t target, float step)
{
    const float v = static_cast<float>(current);
    const float t = static_cast<float>(target);
    if (v < t)
        return static_cast<uint8_t>(std::min(v + step, t));
    return static_cast<uint8_t>(std::max(v - step, t));
}

// Clamps before the cast, because converting a float outside a byte's range is undefined in C++;
// 300 becomes 255.
uint8_t CoronaChannel(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

void SetCoronaTexture(SgTexture* texture)
{
    SgRenderStateSet(RS_TEXTURE_RASTER, texture ? reinterpret_cast<intptr_t>(texture->raster) : 0);
}

} // namespace corona_detail

using namespace corona_detail;

// The row is chosen by flare type minus 1. Both rows place their elements at the same positions
// along the line through the screen centre; the first is tinted with sizes 1.6 times those of the
// second, which is nearly all grey.
const CCoronaRegistry::CFlareElement CCoronaRegistry::kFlares[2][kFlareElements] = {
    {{4.0f, 8.0f, 36, 30, 24, 200},     {3.0f, 11.2f, 24, 18, 15, 200},   {2.0f, 8.0f, 24, 12, 12, 200},
     {1.5f, 9.6f, 54, 54, 48, 200},     {1.25f, 8.0f, 24, 24, 18, 200},   {0.8f, 22.4f, 36, 30, 24, 200},
     {0.6f, 6.4f, 24, 15, 12, 200},     {0.25f, 16.0f, 36, 30, 30, 200},  {0.1f, 9.6f, 18, 18, 18, 200},
     {0.05f, 22.4f, 36, 30, 24, 200},   {-0.03f, 4.8f, 18, 18, 18, 200},  {-0.1f, 9.6f, 42, 42, 42, 200},
     {-0.3f, 8.0f, 18, 6, 6, 200},      {-0.4f, 96.0f, 18, 12, 9, 200},   {-0.55f, 6.4f, 18, 18, 12, 200},
     {-0.75f, 22.4f, 42, 24, 18, 200},  {-0.9f, 8.32f, 21, 12, 18, 200},  {-1.0f, 17.6f, 42, 13, 18, 200},
     {-1.2f, 5.6f, 21, 12, 12, 200},    {-1.35f, 14.4f, 42, 42, 24, 200}, {-1.7f, 86.88f, 21, 15, 15, 200},
     {-2.0f, 8.0f, 48, 30, 30, 200},    {-2.5f, 7.2f, 21, 15, 12, 200},   {-3.0f, 22.4f, 42, 30, 24, 200},
     {-6.0f, 38.4f, 42, 42, 30, 200},   {-9.0f, 22.4f, 42, 30, 36, 200}},
    {{4.0f, 5.0f, 60, 60, 60, 200},     {3.0f, 7.0f, 40, 40, 40, 200},    {2.0f, 5.0f, 40, 40, 40, 200},
     {1.5f, 6.0f, 90, 90, 90, 200},     {1.25f, 5.0f, 40, 40, 40, 200},   {0.8f, 14.0f, 60, 60, 60, 200},
     {0.6f, 4.0f, 40, 40, 40, 200},     {0.25f, 10.0f, 60, 60, 60, 200},  {0.1f, 6.0f, 30, 30, 30, 200},
     {0.05f, 14.0f, 50, 50, 50, 200},   {-0.03f, 3.0f, 30, 30, 30, 200},  {-0.1f, 6.0f, 60, 60, 60, 200},
     {-0.3f, 5.0f, 30, 30, 30, 200},    {-0.4f, 60.0f, 30, 30, 30, 200},  {-0.55f, 4.0f, 40, 40, 40, 200},
     {-0.75f, 14.0f, 50, 50, 50, 200},  {-0.9f, 5.2f, 35, 35, 35, 200},   {-1.0f, 11.0f, 55, 55, 55, 200},
     {-1.2f, 3.5f, 35, 35, 35, 200},    {-1.35f, 9.0f, 50, 50, 50, 200},  {-1.7f, 54.3f, 35, 35, 35, 200},
     {-2.0f, 5.0f, 50, 50, 50, 200},    {-2.5f, 4.5f, 35, 35, 35, 200},   {-3.0f, 14.0f, 50, 50, 50, 200},
     {-6.0f, 24.0f, 70, 70, 70, 200},   {-9.0f, 14.0f, 70, 50, 70, 200}},
};

void CCoronaRegistry::Init()
{
    // Slots already filled are kept, so a repeated Init does not load a texture over one still
    // held.
    for (int32_t i = 0; i < kTextureCount; ++i)
        if (!textures[i])
            textures[i] = ReadCoronaTexture(kCoronaTextureNames[i]);
    for (CCorona& c : coronas) {
        // The reference must go before the record is overwritten, as the blank record no longer
        // knows the entity.
        if (c.entity)
            UntrackRef(c.entity);
        c = CCorona{};
    }
    numCoronas = 0;
    cameraCutCounter = 0;
    ambientScale = 1.0f;
}

void CCoronaRegistry::Shutdown()
{
    for (SgTexture*& t : textures) {
        if (t)
            SgTextureDestroy(t);
        // Clearing the pointer lets a later Init load the slot again and keeps TextureRaster from
        // reading a destroyed texture.
        t = nullptr;
    }
}

void CCoronaRegistry::RequestCorona(uint64_t id, CWorldEntity* entity, uint8_t red, uint8_t green, uint8_t blue,
                                    uint8_t intensity, const CVec3& position, int32_t textureSlot, float size,
                                    float range, float angle, float pullIn, float fadeSpeed, uint8_t flareType,
                                    uint8_t reflectionType, uint8_t checkObstacles, uint8_t ignored,
                                    uint8_t fadeNearCamera, uint8_t startFull, uint8_t hiddenAbove,
                                    uint8_t furtherFlag)
{
    // A slot number out of range gives a null texture rather than a refusal: the record still
    // lives and can show flares and reflections, but Render draws no glow sprite for it.
    SgTexture* texture = textureSlot >= 0 && textureSlot < kTextureCount ? textures[textureSlot] : nullptr;
    RequestCoronaWithTexture(id, entity, red, green, blue, intensity, position, texture, size, range, angle, pullIn,
                             fadeSpeed, flareType, reflectionType, checkObstacles, ignored, fadeNearCamera,
                             startFull, hiddenAbove, furtherFlag);
}

// Finds the record with this id or claims a free one, then overwrites its wishes. Leaving early
// does not remove an existing record; it goes without a renewed request, so Update fades it out.
// The id must not be 0, which stands for a free record.
void CCoronaRegistry::RequestCoronaWithTexture(uint64_t id, CWorldEntity* entity, uint8_t red, uint8_t green,
                                               uint8_t blue, uint8_t intensity, const CVec3& position,
                                               SgTexture* texture, float size, float range, float angle,
                                               float pullIn, float fadeSpeed, uint8_t flareType,
                                               uint8_t reflectionType, uint8_t checkObstacles, uint8_t,
                                               uint8_t fadeNearCamera, uint8_t startFull, uint8_t hiddenAbove,
                                               uint8_t furtherFlag)
{
    const CVec3 world = entity ? MultiplyPoint(entity->GetFullMatrix(), position) : position;
    const CVec3& camera = CGameCamera::GetPosition();
    if (HorizontalDistance(world, camera) > range)
        return;
    if (fadeNearCamera) {
        const float d = (world - camera).Length();
        if (d < 35.0f)
            return;
        // Closer than 35 the request is dropped, and from 35 to 50 the intensity ramps up: 200 at
        // distance 41 becomes 200 * 6 / 15 = 80.
        if (d < 50.0f)
            intensity = static_cast<uint8_t>(static_cast<float>(intensity) * (d - 35.0f) / 15.0f);
    }

    CCorona* record = nullptr;
    for (CCorona& c : coronas)
        if (c.id == id) {
            record = &c;
            break;
        }
    if (record) {
        // A request for zero frees the record at once only if nothing is showing any more;
        // otherwise zero becomes the target and Update fades it down.
        if (intensity == 0 && record->intensity == 0) {
            FreeCoronaRecord(*record);
            return;
        }
    } else {
        if (intensity == 0)
            return;
        for (CCorona& c : coronas)
            if (c.id == 0) {
                record = &c;
                break;
            }
        // With the pool full the new light is dropped; no existing record gives way.
        if (!record)
            return;
        record->intensity = startFull ? 255 : 0;
        // A new record counts as off screen until Render has projected it once. The first Update
        // therefore fades it instead of raising it, and justCreated keeps it from being freed at
        // zero intensity during that pass.
        record->stateFlags = kStateOffScreen;
        record->justCreated = true;
        // The slot may hold the ground height of its previous light, which must not be used for
        // this one.
        record->optionFlags &= static_cast<uint8_t>(~kOptionGroundKnown);
        record->id = id;
        ++numCoronas;
    }

    CCorona& c = *record;
    c.red = red;
    c.green = green;
    c.blue = blue;
    c.targetIntensity = intensity;
    // Stored as given: for an attached light this is an offset in the entity's frame, which
    // WorldPosition turns into a world position each time it is needed.
    c.position = position;
    c.size = size;
    c.angle = angle;
    c.requested = true;
    c.range = range;
    c.pullIn = pullIn;
    c.texture = texture;
    c.fadeSpeed = fadeSpeed;
    c.flareType = flareType;
    c.reflectionType = reflectionType;
    // Replaces just the obstacle bit; the off-screen bit belongs to Render and has to survive a
    // new request.
    c.stateFlags = static_cast<uint8_t>((c.stateFlags & ~kStateCheckObstacles) |
                                        (checkObstacles ? kStateCheckObstacles : 0));
    // The ground flag is measured by RenderReflections, so it is carried over while the other
    // options are rebuilt from the arguments.
    const uint8_t known = c.optionFlags & kOptionGroundKnown;
    c.optionFlags = static_cast<uint8_t>(known | (fadeNearCamera ? kOptionFadeNearCamera : 0) |
                                         (hiddenAbove ? kOptionHiddenAbove : 0) |
                                         (furtherFlag ? kOptionFurther : 0));
    if (c.entity != entity) {
        if (c.entity)
            UntrackRef(c.entity);
        if (entity)
            TrackRef(c.entity, entity);
    }
    // Remembers that the light had an entity. Update can then tell one whose entity has gone,
    // which it frees, from one that never had any.
    if (entity)
        c.optionFlags |= kOptionAttached;
}

// Moves an existing light but does not renew its request, so this alone will not keep it from
// fading. An unknown id or a position out of range changes nothing.
void CCoronaRegistry::UpdateCoronaPosition(uint64_t id, const CVec3& position, float range, float angle)
{
    if (HorizontalDistance(position, CGameCamera::GetPosition()) > range)
        return;
    for (CCorona& c : coronas)
        if (c.id == id) {
            c.position = position;
            c.angle = angle;
            return;
        }
}

const CCorona* CCoronaRegistry::Find(uint64_t id)
{
    // Free records carry id 0, so a search for 0 would otherwise return one of them.
    if (id == 0)
        return nullptr;
    for (const CCorona& c : coronas)
        if (c.id == id)
            return &c;
    return nullptr;
}

SgRaster* CCoronaRegistry::TextureRaster(int32_t slot)
{
    if (slot < 0 || slot >= kTextureCount || !textures[slot])
        return nullptr;
    return textures[slot]->raster;
}

CVec3 CCoronaRegistry::WorldPosition(const CCorona& c)
{
    if (!(c.optionFlags & kOptionAttached) || !c.entity)
        return c.position;
    // A motorbike's lights follow its lean matrix, so they tilt with the bike rather than with its
    // plain placement.
    if (auto* bike = dynamic_cast<CMotorbikeEntity*>(c.entity))
        return MultiplyPoint(bike->leanMatrix, c.position);
    return MultiplyPoint(c.entity->GetFullMatrix(), c.position);
}

void CCoronaRegistry::Update()
{
    const uint32_t signature = ViewSignature();
    // A changed view sets the counter to 3, and this and the next two updates let visible lights
    // jump to their target instead of fading in.
    if (signature != lastViewSignature)
        cameraCutCounter = 3;
    else if (cameraCutCounter > 0)
        --cameraCutCounter;
    lastViewSignature = signature;

    const float step = CFrameClock::timeStep;
    // The scale recovers by 0.03 per step before the glare below may take off 0.06. Under steady
    // glare it thus sinks by a net 0.03 per step once below 1, down to 0.6.
    ambientScale = std::min(ambientScale + 0.03f * step, 1.0f);
    const CVec3& camera = CGameCamera::GetPosition();
    for (CCorona& c : coronas) {
        if (c.id == 0)
            continue;
        // Not asked for since the last update: the light is let fade out rather than cut off.
        if (!c.requested)
            c.targetIntensity = 0;
        if ((c.optionFlags & kOptionAttached) && !c.entity) {
            FreeCoronaRecord(c);
            continue;
        }
        const CVec3 world = WorldPosition(c);
        bool fadeOut = false;
        if ((c.stateFlags & kStateCheckObstacles) &&
            !CWorldGrid::IsLineClear(world, camera, true, false, false, false, false))
            fadeOut = true;
        // This flag is from the last Render, so a light coming into view starts to brighten one
        // update later.
        if (c.stateFlags & kStateOffScreen)
            fadeOut = true;
        if ((c.optionFlags & kOptionHiddenAbove) && camera.z > world.z)
            fadeOut = true;
        // Fading out comes before the camera-cut case, so a cut never makes a hidden light jump to
        // full.
        if (fadeOut)
            c.intensity = FadeToward(c.intensity, 0, c.fadeSpeed * step);
        else if (cameraCutCounter > 0)
            c.intensity = c.targetIntensity;
        else
            c.intensity = FadeToward(c.intensity, c.targetIntensity, c.fadeSpeed * step);
        // The glare dims the scene only while the sun is really visible; being blocked or off
        // screen sets fadeOut and lets the scale recover.
        if (c.id == kSunGlareId && c.requested && !fadeOut && c.intensity > 0)
            ambientScale = std::max(ambientScale - 0.06f * step, 0.6f);
        if (c.intensity == 0 && !c.justCreated) {
            FreeCoronaRecord(c);
            continue;
        }
        // Cleared after use, so a caller has to ask again before the next update to keep the
        // light.
        c.requested = false;
        c.justCreated = false;
    }
}

void CCoronaRegistry::RequestSunCoronas()
{
    const float* dir = CEnvironmentCycle::sunDirections[CEnvironmentCycle::sunIndex];
    // The sun still shows its disc a little below the horizon, down to a direction height of -0.1,
    // while the glare further down needs a height above 0.
    if (!IsOutdoorArea() || dir[2] <= -0.1f)
        return;
    // Places the sun just inside the far clip distance, along its direction from the camera, so it
    // moves with the viewer.
    const float reach = 0.95f * viewFarClip;
    const CVec3 sun = CGameCamera::GetPosition() + CVec3(dir[0], dir[1], dir[2]) * reach;
    const CEnvironmentRecord& cycle = CEnvironmentCycle::current;
    // A sun size of 10 gives a disc of 27.335 and a glare of 60. The huge range keeps both clear
    // of the range test and the distance fade.
    RequestCoronaWithTexture(kSunId, nullptr, static_cast<uint8_t>(cycle.sunCore[0]),
                             static_cast<uint8_t>(cycle.sunCore[1]), static_cast<uint8_t>(cycle.sunCore[2]), 255, sun,
                             textures[0], cycle.sunSize / 10.0f * 27.335f, 999999.9f, 0.0f, 1.5f, 15.0f);
    if (dir[2] > 0.0f)
        RequestCoronaWithTexture(kSunGlareId, nullptr, static_cast<uint8_t>(cycle.sunCorona[0]),
                                 static_cast<uint8_t>(cycle.sunCorona[1]), static_cast<uint8_t>(cycle.sunCorona[2]),
                                 255, sun, textures[0], cycle.sunSize / 10.0f * 60.0f, 999999.9f, 0.0f, 1.5f, 15.0f, 1,
                                 0, 1);
}

void CCoronaRegistry::Render()
{
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_ONE);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_ONE);
    const CVec3& camera = CGameCamera::GetPosition();
    const float screenW = static_cast<float>(renderWidth);
    const float screenH = static_cast<float>(renderHeight);
    const float centreX = screenW * 0.5f, centreY = screenH * 0.5f;
    for (CCorona& c : coronas) {
        // A light at zero that is meant to brighten must still get through to the projection
        // below. Otherwise its off-screen flag would stay set and Update could never raise it.
        if (c.id == 0 || (c.intensity == 0 && c.targetIntensity == 0))
            continue;
        const CVec3 world = WorldPosition(c);
        CVec3 screen;
        float sw = 0.0f, sh = 0.0f;
        const bool onScreen = ProjectWorldToScreen(world, &screen, &sw, &sh, 1, 1) && screen.x >= 0.0f &&
                              screen.x <= screenW && screen.y >= 0.0f && screen.y <= screenH;
        if (onScreen)
            c.stateFlags &= static_cast<uint8_t>(~kStateOffScreen);
        else
            c.stateFlags |= kStateOffScreen;
        const float d = screen.z;
        if (!onScreen || c.intensity == 0 || d >= c.range)
            continue;
        const float half = c.range * 0.5f;
        // Full strength up to half the range, then a straight fall to zero: with range 100 and
        // depth 75 the factor is 0.5, and an intensity of 200 gives 100.
        const float f = d < half ? 1.0f : 1.0f - (d - half) / half;
        const int32_t k = static_cast<int32_t>(f * static_cast<float>(c.intensity));
        // Lights with the obstacle check were already tested by a line to the camera in Update, so
        // they draw without the depth test; the others rely on it to be hidden.
        const bool noDepth = (c.stateFlags & kStateCheckObstacles) != 0;
        SgRenderStateSet(RS_DEPTH_TEST, noDepth ? 0 : 1);

        if (c.texture) {
            // The sprite is drawn pullIn units nearer the camera, which helps keep it from being
            // cut by the surface it sits on. The distance fade still uses the unmoved position.
            CVec3 toCamera = camera - world;
            toCamera.MakeUnit();
            CVec3 pulled;
            float pw = 0.0f, ph = 0.0f;
            if (ProjectWorldToScreen(world + toCamera * c.pullIn, &pulled, &pw, &ph, 1, 1)) {
                // Fog dims and stretches the glow, with full effect from depth 40: a foggyness of
                // 1 gives v = 2 there, halving the colours and doubling the height but not the
                // width.
                const float v = CWeatherSystem::foggyness * std::min(d, 40.0f) / 40.0f + 1.0f;
                SetCoronaTexture(c.texture);
                CScreenSprite::QueueRotatedQuad(
                    CoronaChannel(static_cast<float>(c.red) / v), CoronaChannel(static_cast<float>(c.green) / v),
                    CoronaChannel(static_cast<float>(c.blue) / v), static_cast<uint8_t>(std::clamp(k, 0, 255)), 255,
                    pulled.x, pulled.y, pulled.z, c.size * pw, v * c.size * ph, 1.0f / pulled.z, 0.0f);
            }
        }

        if (c.flareType == 1 || c.flareType == 2) {
            CCollisionContact hit{};
            CWorldEntity* hitEntity = nullptr;
            // Flares need a clear line from light to camera, whether or not the light asked for
            // the obstacle check.
            if (CWorldGrid::TraceLine(world, camera, hit, hitEntity, true, true, false, true, false))
                continue;
            SgRenderStateSet(RS_DEPTH_TEST, 0);
            SetCoronaTexture(textures[0]);
            // The random factor makes the flares flicker from frame to frame. Dividing by 65536
            // undoes two byte-sized factors: 36 * 255 * 255 / 65536 gives about 35 at full
            // strength.
            const float q = (0.7f + 0.3f * GameRandomUnit()) * static_cast<float>(c.intensity) / 65536.0f;
            const CFlareElement* table = kFlares[c.flareType - 1];
            // In rain or fog in area 0, type 2 also gets a red and a blue copy of each element,
            // shifted 0.05 to either side, which looks like split light.
            const bool copies = c.flareType == 2 && CWeatherSystem::rainOrFog > 0.0f && currentArea == 0;
            const float m = static_cast<float>(c.intensity) * 200.0f / 256.0f / 256.0f;
            static const float kUv[8] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
            for (int32_t i = 0; i < kFlareElements; ++i) {
                const CFlareElement& e = table[i];
                // Position 1 lies on the light, 0 at the screen centre and negative values
                // opposite. For a light 100 pixels right of the centre, -0.55 puts the element 55
                // pixels to the left.
                const float x = centreX + e.position * (screen.x - centreX);
                const float y = centreY + e.position * (screen.y - centreY);
                const float h = 4.0f * e.size;
                const CColourRgba colour(CoronaChannel(q * e.red * c.red), CoronaChannel(q * e.green * c.green),
                                         CoronaChannel(q * e.blue * c.blue), 255);
                CScreenSprite::QueueQuad(CScreenRect{x - h, y + h, x + h, y - h}, colour, kUv);
                if (!copies)
                    continue;
                const float rx = centreX + (e.position + 0.05f) * (screen.x - centreX);
                const float ry = centreY + (e.position + 0.05f) * (screen.y - centreY);
                const float red = CWeatherSystem::rainOrFog * e.red * c.red / 256.0f * m;
                CScreenSprite::QueueQuad(CScreenRect{rx - e.size, ry + e.size, rx + e.size, ry - e.size},
                                         CColourRgba(CoronaChannel(red), 0, 0, 255), kUv);
                const float bx = centreX + (e.position - 0.05f) * (screen.x - centreX);
                const float by = centreY + (e.position - 0.05f) * (screen.y - centreY);
                const float blue = CWeatherSystem::rainOrFog * e.blue * c.blue / 256.0f * m;
                CScreenSprite::QueueQuad(CScreenRect{bx - e.size, by + e.size, bx + e.size, by - e.size},
                                         CColourRgba(0, 0, CoronaChannel(blue), 255), kUv);
            }
            CScreenSprite::FlushQuads();
        }
    }
    CScreenSprite::FlushBatch();
    SgRenderStateSet(RS_DEPTH_TEST, 1);
    SgRenderStateSet(RS_DEPTH_WRITE, 1);
    SgRenderStateSet(RS_VERTEX_ALPHA, 0);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
}

void CCoronaRegistry::RenderReflections()
{
    const float storm = CWeatherSystem::stormAmount;
    if (storm <= 0.0f) {
        // Without a storm nothing is drawn, and the measured heights are forgotten so that the
        // next storm starts with fresh ones.
        for (CCorona& c : coronas)
            c.optionFlags &= static_cast<uint8_t>(~kOptionGroundKnown);
        return;
    }
    SgRenderStateSet(RS_DEPTH_TEST, 0);
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_FOG_ENABLE, 0);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_ONE);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_ONE);
    SetCoronaTexture(textures[3]);
    const CVec3& camera = CGameCamera::GetPosition();
    for (int32_t slot = 0; slot < kCoronaCount; ++slot) {
        CCorona& c = coronas[slot];
        if (c.id == 0 || (c.intensity == 0 && c.targetIntensity == 0) || c.reflectionType == 0)
            continue;
        const CVec3 world = WorldPosition(c);
        // The ground is traced again every 16 frames, with the slot number spreading the cost:
        // slot 3 comes up when the frame counter is 13, 29 and so on. A trace that finds nothing
        // leaves an earlier height in use.
        if (!(c.optionFlags & kOptionGroundKnown) ||
            ((CFrameClock::frameCounter + static_cast<uint32_t>(slot)) & 15u) == 0) {
            CCollisionContact hit{};
            CWorldEntity* hitEntity = nullptr;
            if (CWorldGrid::TraceVertical(world, hit, hitEntity, true, false, false, false, false, -1000.0f)) {
                c.heightAboveGround = world.z - hit.point.z;
                c.optionFlags |= kOptionGroundKnown;
            }
        }
        if (!(c.optionFlags & kOptionGroundKnown))
            continue;
        const float h = c.heightAboveGround;
        const float ground = world.z - h;
        if (h >= 20.0f || camera.z < ground)
            continue;
        CVec3 screen;
        float sw = 0.0f, sh = 0.0f;
        // The light is mirrored in the ground: at height 12 and 5 above ground, the ground is at 7
        // and the image at 2.
        if (!ProjectWorldToScreen(CVec3(world.x, world.y, world.z - 2.0f * h), &screen, &sw, &sh, 1, 1))
            continue;
        const float d = screen.z;
        // Reflections reach three quarters of the range but at most 55, so range 60 gives 45 and
        // range 100 gives 55.
        const float f = std::min(c.range * 0.75f, 55.0f);
        if (d >= f)
            continue;
        const float a = d < f * 0.5f ? 1.0f : std::clamp(1.0f - (d - f * 0.5f) / (f * 0.5f), 0.0f, 1.0f);
        // Weakens as the light sits higher, reaching zero at 20 above ground: a height of 5 with a
        // and storm at 1 gives 172. A red of 200 then shows as about 134.
        const int32_t b = static_cast<int32_t>((20.0f - h) * a * storm * 230.0f / 20.0f);
        CScreenSprite::QueueClippedQuad(CoronaChannel(static_cast<float>(c.red * b) / 256.0f),
                                        CoronaChannel(static_cast<float>(c.green * b) / 256.0f),
                                        CoronaChannel(static_cast<float>(c.blue * b) / 256.0f), 128, 255, screen.x,
                                        screen.y, CScreenSprite::cachedNearDepth, 0.75f * c.size * sw,
                                        2.0f * c.size * sh, 1.0f / screen.z);
    }
    // The queued quads have to be drawn before the blend and depth states are put back, as they
    // rely on additive blending without a depth test.
    CScreenSprite::FlushBatch();
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
    SgRenderStateSet(RS_VERTEX_ALPHA, 0);
    SgRenderStateSet(RS_DEPTH_WRITE, 1);
    SgRenderStateSet(RS_DEPTH_TEST, 1);
}
