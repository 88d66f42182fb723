/*
 * Turns the effects attached to an entity's model into coronas and short-lived lights. Process
 * filters out entities that should show nothing, places each effect in the world and hands it to
 * ProcessLight or ProcessGlint. ProcessLight narrows its result step by step through time of day,
 * flash pattern, riot state and facing, and only then makes its requests. Flash patterns come from
 * the game clock and the entity's random value rather than from stored state, so Process has to
 * run each frame for the coronas to stay requested.
 */
#include "Code/worldfx/EntityLightEffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/WorldEntity.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/RestrictedAreas.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

// Mixed into the timing of each light so that lamps on one entity do not blink together; indices
// eight apart share a key.
constexpr uint16_t kLightKeys[8] = {0, 27034, 43861, 52326, 64495, 38437, 21930, 39117};

// None requests no corona, so an existing one fades out. Black requests it with zero colour, and
// Kept only updates its position.
enum class LightOutcome { None, Lit, Black, Kept };

// Copying the bits avoids reading an integer through a float pointer.
float LightFloat(const C2dEffect* e, int32_t offset)
{
    const uint32_t bits = e->GetU32(offset);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// Offsets count from 16 bytes before the data array, so offset 16 reads data[0] and smaller ones
// are invalid.
uint8_t LightByte(const C2dEffect* e, int32_t offset) { return e->data[offset - 16]; }

// The low byte comes first: bytes 0x34, 0x12 give 0x1234.
uint16_t LightFlags(const C2dEffect* e)
{
    return static_cast<uint16_t>(LightByte(e, CEntityLightEffects::kFlagsOffset) |
                                 (LightByte(e, CEntityLightEffects::kFlagsOffset + 1) << 8));
}

uint8_t LightChannel(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

// The flicker of flash types 1, 2 and 6: black in the slices where f holds and the slow beat is 0.
bool InFlickerOffSlice(uint32_t f, uint32_t t, uint32_t u) { return f == 0 && (((t >> 11) ^ u) & 3u) == 0; }

void ProcessLight(CWorldEntity* entity, const C2dEffect* e, int32_t i, const CVec3& p, float night)
{
    using L = CEntityLightEffects;
    const uint16_t flags = LightFlags(e);
    const uint8_t flash = LightByte(e, L::kFlashTypeOffset);
    const uint32_t t = CFrameClock::gameTimeMs;
    // Constant for an entity and light index as long as m_random is, which keeps the patterns
    // steady between frames.
    const uint32_t u = (entity->m_random & 0xFFu) ^ kLightKeys[i & 7];
    // The address plus the index gives the same id each frame, so the registry can match the
    // request to the existing corona.
    const uint64_t id = reinterpret_cast<uintptr_t>(entity) + static_cast<uint64_t>(i);
    const uint8_t red = LightByte(e, L::kColourOffset);
    const uint8_t green = LightByte(e, L::kColourOffset + 1);
    const uint8_t blue = LightByte(e, L::kColourOffset + 2);
    const float coronaRange = LightFloat(e, L::kCoronaRangeOffset);
    const float lightRange = LightFloat(e, L::kLightRangeOffset);
    const float coronaSize = LightFloat(e, L::kCoronaSizeOffset);
    SgTexture* texture = static_cast<SgTexture*>(e->GetPointer(L::kCoronaTextureOffset));

    bool on = false;
    float s = 0.0f;
    // s becomes the corona's intensity. At 20:30 night is 0.5, so a light lit only by night asks
    // for 127 of 255.
    if ((flags & L::kLitByDay) && (flags & L::kLitByNight)) {
        on = true;
        s = 1.0f;
    } else if (flags & L::kLitByDay) {
        on = night < 1.0f;
        s = 1.0f - night;
    } else {
        on = (flags & L::kLitByNight) && night > 0.0f;
        s = night;
    }
    if (flash == 2 && CWeatherSystem::stormAmount > 0.5f)
        on = true;

    LightOutcome outcome = on ? LightOutcome::Lit : LightOutcome::None;
    bool offSlice = false;
    float k = 1.0f;
    if (on) {
        switch (flash) {
        case 0:
            break;
        case 1:
        case 2:
            // True for 32 ms of every 128. The light goes black only if the slow beat matches too,
            // during one 2048 ms step in four; offSlice remembers the fast part alone for the
            // facing test.
            offSlice = ((u ^ t) & 0x60u) == 0;
            outcome = InFlickerOffSlice((u ^ t) & 0x60u, t, u) ? LightOutcome::Black : LightOutcome::Lit;
            break;
        case 3:
        case 4:
        case 5: {
            // Type 3 is lit for 512 ms and then off for 512, and each following type doubles that.
            // Each index is shifted by a quarter of the lit time, so a row of lamps appears to
            // run.
            const uint32_t shift = 128u << (flash - 3);
            const uint32_t bit = 512u << (flash - 3);
            outcome = ((t + shift * static_cast<uint32_t>(i)) & bit) ? LightOutcome::Lit : LightOutcome::Kept;
            break;
        }
        case 6:
            // Only entities whose mixed value falls in 0 to 16 flicker; the others stay steadily
            // lit.
            if ((u & 255u) <= 16u) {
                offSlice = (((u * 8u) ^ t) & 0x60u) == 0;
                outcome = InFlickerOffSlice(((u * 8u) ^ t) & 0x60u, t, u) ? LightOutcome::Black : LightOutcome::Lit;
            }
            break;
        case 8: {
            // Only the first four effects of a closed barrier flash, with odd and even ones
            // alternating every 1024 ms.
            const bool closed = entity->GetType() == ENTITY_TYPE_OBJECT &&
                                (static_cast<CObjectEntity*>(entity)->objectFlags & L::kBarrierClosed);
            outcome = closed && i <= 3 && (((t >> 10) ^ static_cast<uint32_t>(i)) & 1u) ? LightOutcome::Lit : LightOutcome::None;
            break;
        }
        case 10:
            if (CWeatherSystem::rain > 0.0001f)
                k = CWeatherSystem::rain;
            else
                outcome = LightOutcome::None;
            break;
        case 11:
        case 12:
        case 13: {
            // A non-negative position in the cycle also for places west or south of the origin.
            const double inner = std::trunc(static_cast<double>(p.x) * 20.0 + static_cast<double>(t) +
                                            3333.0 * flash - 36663.0);
            int64_t v = static_cast<int64_t>(static_cast<double>(p.y) * 10.0 + inner) % 10000;
            if (v < 0)
                v += 10000;
            // Of the steps 0 to 9, step 0 fades in, 1 and 2 are full, 3 fades out and the rest are
            // dark. For v 3888, y is 3 and w about 0.5, so k is about 0.5.
            const int64_t y = v / 1111;
            const float w = static_cast<float>(v - 1111 * y) / 1111.0f;
            if (y == 0)
                k = w;
            else if (y == 3)
                k = 1.0f - w;
            else if (y >= 4)
                outcome = LightOutcome::None;
            break;
        }
        default:
            outcome = LightOutcome::None;
            break;
        }
    }

    // In a riot area one value in four of the low bits is black throughout, another is lit for
    // only 32 ms of every 128, and the other two are unaffected. Vehicles are exempt.
    if (outcome == LightOutcome::Lit && entity->GetType() != ENTITY_TYPE_VEHICLE && IsPlayerInRiotArea()) {
        if ((u & 3u) == 0 || ((u & 3u) == 1 && ((t ^ (u * 8u)) & 0x60u) != 0))
            outcome = LightOutcome::Black;
    }

    const CVec3& camera = CGameCamera::GetPosition();
    if (outcome == LightOutcome::Lit && (flags & L::kDirectional)) {
        const CVec3 local(static_cast<float>(static_cast<int8_t>(LightByte(e, L::kDirectionOffset))),
                          static_cast<float>(static_cast<int8_t>(LightByte(e, L::kDirectionOffset + 1))),
                          static_cast<float>(static_cast<int8_t>(LightByte(e, L::kDirectionOffset + 2))));
        // The stored direction is signed bytes and not of unit length, which is enough because
        // only the sign of the dot product is used. Seen from behind, the light stops being lit,
        // and the flickering types go black in their off slice.
        const CVec3 direction = MultiplyDirection(entity->GetFullMatrix(), local);
        if (CVec3::Dot(direction, camera - p) < 0.0f)
            outcome = offSlice && (flash == 1 || flash == 2 || flash == 6) ? LightOutcome::Black : LightOutcome::Kept;
    }

    if (outcome == LightOutcome::Lit) {
        // Adding u staggers the frame patterns between entities.
        const uint32_t phase = u + CFrameClock::frameCounter;
        // Random dimming between 1 and 1 - 0.012 * 31 = 0.628.
        if (flags & L::kFlicker)
            k *= 1.0f - 0.012f * static_cast<float>(GameRandom() & 31);
        if ((flags & L::kOneInFour) && (phase & 3u) != 0)
            k = 0.0f;
        if (flags & L::kOneInSixtyFour) {
            // Out of 64 frames one is at full strength, the next at half and the other 62 are
            // black.
            if ((phase & 63u) == 1)
                k *= 0.5f;
            else if ((phase & 63u) != 0)
                k = 0.0f;
        }
        const bool bright = entity->m_modelIndex == L::kBrightModel;
        // This can exceed 1, so LightChannel clamps the products: 1.9 * 200 becomes 255.
        const float brightness = k * (bright ? 1.9f : 1.0f) * CEnvironmentCycle::current.spriteBrightness / 10.0f;
        // No entity is passed because p is already a world position. The pattern strength k dims
        // the colour, while the time of day s sets the intensity.
        CCoronaRegistry::RequestCoronaWithTexture(
            id, nullptr, LightChannel(brightness * red), LightChannel(brightness * green), LightChannel(brightness * blue),
            LightChannel(s * 255.0f), p, texture, bright ? coronaSize * 2.0f : coronaSize, coronaRange, 0.0f, 0.8f, 15.0f,
            LightByte(e, L::kFlareTypeOffset), LightByte(e, L::kReflectionTypeOffset), (flags & L::kCheckObstacles) != 0,
            0, (flags & L::kFadeNearCamera) != 0, 0, (flags & L::kHiddenAbove) != 0, (flags & L::kLastFlag) != 0);
        if (lightRange != 0.0f) {
            const CVec3 none(0.0f, 0.0f, 0.0f);
            // A black light with a range stands for darkness.
            if (red == 0 && green == 0 && blue == 0) {
                CDynamicLights::QueueLight(DYNAMIC_LIGHT_DARKNESS, 0, 0, nullptr, p, none, lightRange, 0.0f, 0.0f,
                                           0.0f);
            } else {
                // Scales byte colours to fractions: brightness 1, s 0.5 and red 128 give 0.25.
                const float m = brightness * s / 256.0f;
                // Two flag bits pass straight through as the ground spot mode.
                CDynamicLights::QueueLight(DYNAMIC_LIGHT_POINT, static_cast<uint8_t>((flags >> 1) & 3), 0, nullptr, p,
                                           none, lightRange, m * red, m * green, m * blue);
                // This light already carries its ground pool, so falling through could add a
                // second one.
                return;
            }
        }
    } else if (outcome == LightOutcome::Black) {
        // Zero colour at full intensity keeps the corona requested, so it does not fade out
        // between flashes.
        CCoronaRegistry::RequestCoronaWithTexture(id, nullptr, 0, 0, 0, 255, p, texture, coronaSize, coronaRange, 0.0f,
                                                  1.5f, 15.0f, 0, 0, (flags & L::kCheckObstacles) != 0, 0,
                                                  (flags & L::kFadeNearCamera) != 0);
    } else if (outcome == LightOutcome::Kept) {
        CCoronaRegistry::UpdateCoronaPosition(id, p, coronaRange, 0.0f);
    }

    const CVec3 none(0.0f, 0.0f, 0.0f);
    // Queued whatever the outcome, and without the dimming by k or s. Radius 0 leaves only the
    // queue's 15 unit camera margin as its reach.
    if (flags & L::kPointLightB)
        CDynamicLights::QueueLight(DYNAMIC_LIGHT_GROUND_ONLY, 2, 0, nullptr, p, none, 0.0f, red / 256.0f,
                                   green / 256.0f, blue / 256.0f);
    else if (outcome == LightOutcome::Lit && (flags & L::kPointLightA) && lightRange == 0.0f)
        CDynamicLights::QueueLight(DYNAMIC_LIGHT_GROUND_ONLY_B, 1, 0, nullptr, p, none, 0.0f, red / 256.0f,
                                   green / 256.0f, blue / 256.0f);
}

// Treats the direction from the entity's origin to the point as the surface normal. The position
// is taken by value because it is moved before the request.
void ProcessGlint(CWorldEntity* entity, int32_t i, CVec3 p)
{
    if (!entity->m_renderObject)
        return;
    CVec3 n = p - entity->GetPosition();
    n.MakeUnit();
    const CVec3 c = CGameCamera::GetPosition() - p;
    const float distance = c.Length();
    if (!(distance > 0.0f))
        return;
    // The second term has length 2, so the view direction weighs twice as much as the normal.
    CVec3 h = n + c * (2.0f / distance);
    h.MakeUnit();
    const float* sun = CEnvironmentCycle::sunDirections[CEnvironmentCycle::sunIndex];
    const float w = h.x * sun[0] + h.y * sun[1] + h.z * sun[2];
    if (!(w < 0.0f))
        return;
    // Moving the glint 2 units toward the camera lifts it off the surface.
    p = p + c * (2.0f / distance);
    // With w at -0.25 and full glare, b is 0.5.
    const float b = std::sqrt(-w) * CWeatherSystem::sunGlare;
    const uint16_t* core = CEnvironmentCycle::current.sunCore;
    const uint64_t id = reinterpret_cast<uintptr_t>(entity->m_renderObject) + 1u + static_cast<uint64_t>(i);
    // Averages the sun's core colour with two parts white, so a core channel of 0 still gives 170.
    // The size grows with the root of the distance: 5 at 100 units under full glare.
    CCoronaRegistry::RequestCorona(id, nullptr, LightChannel(b * (core[0] + 510.0f) / 3.0f),
                                   LightChannel(b * (core[1] + 510.0f) / 3.0f), LightChannel(b * (core[2] + 510.0f) / 3.0f), 255,
                                   p, 0, std::sqrt(distance) * CWeatherSystem::sunGlare * 0.5f, 120.0f, 0.0f, 1.5f,
                                   15.0f);
}

} // namespace

// Takes minutes since midnight and ramps over 6:00 to 7:00 and 20:00 to 21:00; 6:15 is 375, giving
// 0.75.
float CEntityLightEffects::NightAmount(float minutes)
{
    if (minutes < 360.0f)
        return 1.0f;
    if (minutes < 420.0f)
        return (420.0f - minutes) / 60.0f;
    if (minutes < 1200.0f)
        return 0.0f;
    if (minutes < 1260.0f)
        return (minutes - 1200.0f) / 60.0f;
    return 1.0f;
}

// Seconds are included so that the fades move smoothly instead of in steps of a minute.
float CEntityLightEffects::ClockMinutes()
{
    return static_cast<float>(CTimeOfDay::hours) * 60.0f + static_cast<float>(CTimeOfDay::minutes) +
           static_cast<float>(CTimeOfDay::secondsInMinute) / 60.0f;
}

void CEntityLightEffects::Process(CWorldEntity* entity)
{
    if (!entity || !(entity->m_flags & ENTITY_FLAG_VISIBLE) || (entity->m_flags & ENTITY_FLAG_DAMAGED))
        return;
    if (entity->GetType() == ENTITY_TYPE_VEHICLE) {
        // Vehicles are tested for darkness instead of tilt, so their lights still work on slopes
        // or when overturned. Anything else leaning more than about 16 degrees shows no effects,
        // and an entity without a matrix counts as upright.
        if (static_cast<CPhysicalEntity*>(entity)->IsDark())
            return;
    } else if (entity->m_matrix && entity->m_matrix->up.z < 0.96f) {
        return;
    }
    CModelDef* model = entity->GetModel();
    if (!model)
        return;
    const float night = NightAmount(ClockMinutes());
    for (int32_t i = 0; i < model->effectCount; ++i) {
        const C2dEffect* e = model->GetEffect(i);
        if (!e || (e->type != 0 && e->type != 4))
            continue;
        const CVec3 p = MultiplyPoint(entity->GetFullMatrix(), e->position);
        if (e->type == 0)
            ProcessLight(entity, e, i, p, night);
        else
            ProcessGlint(entity, i, p);
    }
}
