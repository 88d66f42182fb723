/*
 * Derives the state of every light from the game clock and the cheat and riot overrides, storing
 * nothing per light, so drivers, pedestrians and drawing agree without being told of changes.
 * LightState serves the drawing, while ShouldStop tests the same phase limits itself against the
 * light type held in a road link. The limits are written out in both, and in PedestrianState, so a
 * change to the cycle must be made in all three. DrawLights picks a direction from the object's
 * heading, asks for its state and queues the effects for one frame.
 */
#include "Code/gameplay/TrafficLights.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/WorldEntity.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/RestrictedAreas.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/render/GamePipelines.h"
#include "Code/scene/ModelDef.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/ShadowStore.h"
#include "Code/worldfx/SignalSprites.h"

namespace {

constexpr CModelIdTable::Name kLightModels[] = {
    CModelIdTable::Trafficlight1,      CModelIdTable::MTraffic4,          CModelIdTable::MTraffic1,
    CModelIdTable::Vgsstriptlights1,   CModelIdTable::MTraffic2,          CModelIdTable::TrafficLightExtra1,
    CModelIdTable::TrafficLightExtra2, CModelIdTable::TrafficLightExtra3, CModelIdTable::TrafficLightExtra4,
};

// Indexed by lamp state. STATE_DARK has no row, so it must be ruled out before a lookup.
constexpr uint8_t kStateColours[3][3] = {{0, 255, 0}, {255, 128, 0}, {255, 0, 0}};

// Light-effect record offsets: colour, corona range, direction.
constexpr int32_t kLampColourOffset = 16;
constexpr int32_t kLampRangeOffset = 20;
constexpr int32_t kLampDirectionOffset = 43;
// The glow texture ("shad_exp") in the shadow store's texture order.
constexpr int32_t kGlowTexture = CShadowStore::TEX_EXP;

uint32_t Phase() { return CFrameClock::gameTimeMs % CTrafficLights::kCycleMs; }

// Lights let everything pass: the all-green cheat or the riot's flashing amber.
bool AllLightsOpen()
{
    return CCheatCodes::flags[CTrafficLights::kAllGreenCheat] != 0 || IsPlayerInRiotArea();
}

int32_t LinkLightType(const CNavLink& link)
{
    // The type sits in bits 11 and 12: lane bits of 0x1000 give 4096 >> 11 = 2.
    return (link.laneBits & NAVLINK_LIGHT_TYPE_MASK) >> NAVLINK_LIGHT_TYPE_SHIFT;
}

bool GuardsDirection(const CNavLink& link, int32_t direction)
{
    const bool backward = (link.laneBits & NAVLINK_LIGHT_GUARDS_BACKWARD) != 0;
    // A direction other than -1 counts as driving along the link.
    return backward == (direction == -1);
}

// Which lamp a light effect is, by its colour.
int32_t LampState(const C2dEffect& lamp)
{
    // The offsets count from the start of the effect record, while data begins 16 bytes in, hence
    // the subtraction here and in the two readers below.
    const uint8_t r = lamp.data[kLampColourOffset - 16];
    const uint8_t g = lamp.data[kLampColourOffset + 1 - 16];
    // Red below 201 means green; otherwise the green channel decides, so 255, 128, 0 is amber and
    // 255, 0, 0 is red.
    if (r < 201)
        return CTrafficLights::STATE_GREEN;
    return g < 101 ? CTrafficLights::STATE_RED : CTrafficLights::STATE_AMBER;
}

float LampRange(const C2dEffect& lamp)
{
    float range;
    // Copied byte by byte, since data need not be aligned for a float.
    std::memcpy(&range, lamp.data + (kLampRangeOffset - 16), 4);
    return range;
}

CVec3 LampDirection(const C2dEffect& lamp)
{
    // Signed bytes in hundredths: -50 becomes -0.5.
    const int8_t* d = reinterpret_cast<const int8_t*>(lamp.data + (kLampDirectionOffset - 16));
    return CVec3(d[0] / 100.0f, d[1] / 100.0f, d[2] / 100.0f);
}

// Clamped first, because converting a float outside the byte range is undefined.
uint8_t Channel(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

bool HasPedestrianSignal(int32_t model)
{
    const int16_t id = CModelIdTable::ids[CModelIdTable::Trafficlight1];
    return CModelIdTable::IsSet(id) && id == model;
}

// The walk signal: one quad on each face of the pole, red while pedestrians wait, white otherwise, the white one
// blinking while it flashes.
void QueuePedestrianSignal(CPlacementMatrix& m)
{
    const int32_t state = CTrafficLights::PedestrianState();
    // Bit 0x100 flips every 256 ms, so the flashing signal is hidden for half of each 512 ms.
    if (state == 1 && (CFrameClock::gameTimeMs & 0x100))
        return;
    // Used for both green and blue, which gives pure red at 0 and white at 255.
    const uint8_t g = state == 2 ? 0 : 255;
    static constexpr float kUv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const float side : {1.0f, -1.0f}) {
        const CVec3 centre = MultiplyPoint(m, CVec3(0.0f, 0.2f * side, 2.5f));
        // Flipped together with the side, so the quad on the far face is turned round and not just
        // shifted.
        const CVec3 across = m.right * (0.3f * side);
        const CVec3 up = m.up * 0.3f;
        const CVec3 corners[4] = {centre - across + up, centre + across + up, centre - across - up,
                                  centre + across - up};
        CSignalSprites::Queue(1, 255, g, g, corners, kUv, 60.0f);
    }
}

} // namespace

bool CTrafficLights::IsTrafficLightModel(int32_t model)
{
    for (CModelIdTable::Name name : kLightModels) {
        // Names whose id is not set are passed over, so they cannot match a model by accident.
        const int16_t id = CModelIdTable::ids[name];
        if (CModelIdTable::IsSet(id) && id == model)
            return true;
    }
    return false;
}

int32_t CTrafficLights::LightState(int32_t direction)
{
    // Tested before the riot, so the cheat's green wins when both apply.
    if (CCheatCodes::flags[kAllGreenCheat])
        return STATE_GREEN;
    if (IsPlayerInRiotArea())
        return (CFrameClock::gameTimeMs & 0x200) == 0 ? STATE_AMBER : STATE_DARK;
    // At phase 11000 direction 1 is amber and direction 2 red; at 23000 it is the other way round.
    // From 24000 to the end of the cycle both are red, which is when pedestrians walk.
    const uint32_t phase = Phase();
    if (direction == 1)
        return phase < 10000 ? STATE_GREEN : (phase < 12000 ? STATE_AMBER : STATE_RED);
    if (phase < 12000)
        return STATE_RED;
    return phase < 22000 ? STATE_GREEN : (phase < 24000 ? STATE_AMBER : STATE_RED);
}

int32_t CTrafficLights::PedestrianState()
{
    const uint32_t phase = Phase();
    // The walk signal lasts 6768 ms and then flashes for the last 2000 ms of the cycle. The cheat
    // and the riot do not change it.
    return phase < 24000 ? 2 : (phase < 30768 ? 0 : 1);
}

bool CTrafficLights::ShouldStop(const CVehicleEntity* vehicle, bool alwaysStop)
{
    const int32_t category = vehicle->HandlingCategory();
    if (category == 3 || category == 5)
        return false;
    const CVehicleDriveState& s = vehicle->driveState;
    struct Step {
        uint16_t link;
        int8_t direction;
        float range;
    };
    // Order matters: the first guarded link whose light is open answers for the vehicle, and the
    // links after it are not looked at.
    const Step steps[3] = {{s.currentNavLink, s.currentLinkDir, kStopRange},
                           {s.nextNavLink, s.nextLinkDir, kStopRange},
                           {s.previousNavLink, s.previousLinkDir, kThirdLinkStopRange}};
    const int32_t count = vehicle->GetStatus() == 3 ? 3 : 2;
    const CVec3& p = vehicle->GetPosition();
    const uint32_t phase = Phase();
    for (int32_t i = 0; i < count; ++i) {
        const CNavLink* link = CRoadNetwork::NavLinkAt(CNavLinkAddress{steps[i].link});
        if (!link)
            continue;
        const int32_t type = LinkLightType(*link);
        if (type == 0 || !GuardsDirection(*link, steps[i].direction))
            continue;
        if (!alwaysStop) {
            if (type == 3)
                return false;
            // Only the green part of the phase lets traffic through, so amber holds a vehicle just
            // as red does.
            if (type == 1 && (phase < 10000 || AllLightsOpen()))
                return false;
            if (type == 2 && ((phase >= 12000 && phase < 22000) || AllLightsOpen()))
                return false;
        }
        // Signed distance from the link's point along its direction, with positions stored in
        // eighths and directions in hundredths. With posX 800 and dirX 100, dirY 0, a vehicle at x
        // 95 gets d = -5, which holds it when driving along the link. Against the link the
        // approach is from the positive side. Once past the point, the sign changes and the light
        // no longer holds it.
        const float d = (p.x - link->posX * 0.125f) * (link->dirX * 0.01f) +
                        (p.y - link->posY * 0.125f) * (link->dirY * 0.01f);
        const float range = steps[i].range;
        if (steps[i].direction == -1 ? (d > 0.0f && d < range) : (d > -range && d < 0.0f))
            return true;
    }
    return false;
}

bool CTrafficLights::IsEnteringLightJunction(const CVehicleEntity* vehicle)
{
    const int32_t category = vehicle->HandlingCategory();
    if (category == 3 || category == 5)
        return false;
    const CNavLink* current = CRoadNetwork::NavLinkAt(CNavLinkAddress{vehicle->driveState.currentNavLink});
    const CNavLink* next = CRoadNetwork::NavLinkAt(CNavLinkAddress{vehicle->driveState.nextNavLink});
    if (!current || !next)
        return false;
    // True only on the step from an unmarked link to a marked one, so not between two marked
    // links.
    return (next->laneBits & NAVLINK_JUNCTION_LIGHT) && !(current->laneBits & NAVLINK_JUNCTION_LIGHT);
}

int32_t CTrafficLights::LightDirection(const CWorldEntity* light)
{
    // Turned into degrees from 0 to 360: a heading of -1.5708 becomes -90, then 270, which is
    // direction 1.
    float heading = light->GetHeading() * 57.29578f;
    if (heading < 0.0f)
        heading += 360.0f;
    if ((heading > 60.0f && heading < 150.0f) || (heading >= 240.0f && heading < 330.0f))
        return 1;
    return 2;
}

float CTrafficLights::DrawLights(CWorldEntity* light)
{
    CPlacementMatrix& m = light->GetFullMatrix();
    // A light leaning more than about 16 degrees, such as one knocked over, draws nothing.
    if (m.up.z < 0.96f)
        return 0.0f;
    CModelDef* model = light->GetModel();
    if (!model)
        return 0.0f;
    const int32_t state = LightState(LightDirection(light));
    const CEnvironmentRecord& cycle = CEnvironmentCycle::current;
    const CVec3& cameraForward = CGameCamera::cameraMatrix.forward;
    CVec3 lampSum(0.0f, 0.0f, 0.0f);
    int32_t lamps = 0;
    for (int32_t i = 0; i < model->effectCount; ++i) {
        const C2dEffect* lamp = model->GetEffect(i);
        if (!lamp || lamp->type != 0)
            continue;
        const CVec3 at = MultiplyPoint(m, lamp->position);
        // Summed over the unlit lamps too, so the centre used below stays put when the state
        // changes.
        lampSum = lampSum + at;
        ++lamps;
        if (state == STATE_DARK || CFxSystem::GetEffectsQuality() < 2 || LampState(*lamp) != state)
            continue;
        const CVec3 facing = MultiplyDirection(m, LampDirection(*lamp));
        // A lamp pointing the same way as the camera is seen from behind and gets no corona.
        if (facing.x * cameraForward.x + facing.y * cameraForward.y + facing.z * cameraForward.z >= 0.0f)
            continue;
        const float scale = 0.7f * cycle.spriteBrightness / 10.0f;
        const uint8_t* c = kStateColours[state];
        // The address plus the effect index gives each lamp of this light its own id, the same on
        // every frame.
        CCoronaRegistry::RequestCorona(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(light)) + i, nullptr,
                                       Channel(c[0] * scale), Channel(c[1] * scale), Channel(c[2] * scale), 255, at, 0,
                                       1.75f * cycle.spriteSize / 10.0f, LampRange(*lamp), 0.0f, 0.0f);
    }
    // Stands before the dark return, so the walk signal is still drawn in the dark half of the
    // riot flash.
    if (HasPedestrianSignal(light->m_modelIndex))
        QueuePedestrianSignal(m);
    // Also keeps the division below from running with zero lamps.
    if (lamps == 0 || state == STATE_DARK)
        return 0.0f;
    const CVec3 centre = lampSum * (1.0f / static_cast<float>(lamps));
    const uint8_t* c = kStateColours[state];
    const float factor = gDayNightFactor;
    // The point light waits for a factor above 0.5, while the ground glow starts above 0.05.
    // Channels are raised to at least 50, so red 255, 0, 0 becomes about 0.4, 0.08, 0.08.
    if (factor > 0.5f)
        CDynamicLights::QueueLight(DYNAMIC_LIGHT_POINT, 0, 0, nullptr, centre, CVec3(0.0f, 0.0f, 0.0f), 14.0f,
                                   std::max<float>(c[0], 50.0f) * 0.0015686f,
                                   std::max<float>(c[1], 50.0f) * 0.0015686f,
                                   std::max<float>(c[2], 50.0f) * 0.0015686f);
    if (factor > 0.05f) {
        // At factor 1 and brightness 10 this is 0.125, so a full channel of 255 glows at 31.
        const float glow = factor * (cycle.spriteBrightness / 10.0f) * 0.125f;
        CShadowStore::UpdateStaticShadow(CShadowStore::KeyOf(light), 2, CShadowStore::textures[kGlowTexture], centre,
                                         128, Channel(c[0] * glow),
                                         Channel(c[1] * glow), Channel(c[2] * glow), 8.0f, 0.0f, 0.0f, -8.0f, 12.0f,
                                         1.0f, 40.0f, 0.0f, false);
    }
    return factor;
}
