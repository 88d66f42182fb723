// Vehicle lights: whether they are wanted, the head- and tail-light coronas, the headlight shadows, the dynamic
// lights and the headlight beam.
#include <algorithm>
#include <cmath>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgRenderState.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/ScriptEngine.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/worldfx/ShadowStore.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

constexpr int32_t kPopUpLampModel = 477;
constexpr float kPopUpLampUp = 0.69813174f;
constexpr int32_t kWideShadowModel = 532;
constexpr int32_t kShortShadowModel = 471;
// The headlight pools' keys in the shadow store, after the vehicle's own blob shadow (1); the pool is kept while
// its centre lies less than its length behind the camera.
constexpr uint32_t kWideLampSpotKey = 2;
constexpr uint32_t kRightLampSpotKey = 3;
constexpr uint32_t kLeftLampSpotKey = 4;
constexpr int32_t kBeamUpModel = 530;
constexpr int32_t kSmallLampTrain = 449;
constexpr int32_t kCameraModeFirstPerson = 16;
constexpr uint32_t kBlueGlowFlag = 1u << 22;   // handling flags
constexpr uint8_t kBlueWhiteLamps = 1u << 6;   // handling light byte
constexpr int32_t kFrontLeftLight = 0, kFrontRightLight = 1, kRearLight = 3;

const CVehicleModelDef* VehicleModelOf(const CVehicleEntity* v)
{
    // The model type is checked before the cast; a missing model or one of another type gives
    // null, which the lamp code treats as having no lamps.
    CModelDef* def = CModelDefStore::Get(v->m_modelIndex);
    return def && def->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<const CVehicleModelDef*>(def) : nullptr;
}

// The lamp of a pair in the vehicle's space: the structure point, or its mirror in x for the left lamp; false when
// the model has no such pair.
bool LampPoint(const CVehicleEntity* v, int32_t pair, bool right, CVec3& out)
{
    const CVehicleModelDef* model = VehicleModelOf(v);
    if (!model || !model->structure || pair < 0 || pair > 3)
        return false;
    const CVec3& p = model->structure->dummies[pair];
    // A point at exactly the origin stands for a pair the model does not have.
    if (p.x == 0.0f && p.y == 0.0f && p.z == 0.0f)
        return false;
    out = CVec3(right ? p.x : -p.x, p.y, p.z);
    return true;
}

CVec3 ToWorld(const CPlacementMatrix& m, const CVec3& p)
{
    return m.position + m.right * p.x + m.forward * p.y + m.up * p.z;
}

// Clamping comes first because converting a float outside the range of a byte is undefined;
// fractions are cut, so 89.6 becomes 89.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

// True for every vehicle that is not kind 6 as well, so only the other models of kind 6 get the
// enlarged, brighter coronas.
bool IsSmallLampTrain(const CVehicleEntity* v) { return v->vehicleKind != 6 || v->m_modelIndex == kSmallLampTrain; }

// A lamp's corona owner id: the vehicle's address plus the pair, side and source/glow.
uint32_t CoronaId(const CVehicleEntity* vehicle, int32_t pair, bool right, int32_t which)
{
    // The offsets 0 to 15 are distinct for the four pairs, two sides and two layers, and stay the
    // same from frame to frame. Pair 2, left, glow gives 8 + 1 + 2 = 11.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(vehicle)) +
           static_cast<uint32_t>(pair * 4 + (right ? 0 : 1) + which * 2);
}

} // namespace

bool CVehicleEntity::LightsWanted() const
{
    // Each vehicle has its own threshold, so lights come on one by one as the weather worsens: a
    // random value of 25000 needs fog or rain above 0.5.
    const float threshold = static_cast<float>(m_random) / 50000.0f;
    const bool weather = CWeatherSystem::foggyness > threshold || CWeatherSystem::rain > threshold;
    const int32_t h = CTimeOfDay::hours, m = CTimeOfDay::minutes;
    // Spreads the switching over the hour. With a value of 20 the lights go off at 6:20 and come
    // on at 20:21; values of 60 to 63 wait for the full hour, 7:00 and 21:00. Bad weather keeps
    // them on in between.
    const int32_t minute = m_random & 63;
    bool wanted;
    if (h >= 7 && h <= 19)
        wanted = weather;
    else if (h == 6)
        wanted = m >= minute ? weather : true;
    else if (h == 20)
        wanted = minute >= m ? weather : true;
    else
        wanted = true;
    // Covers dark places in daytime: a dimly lit vehicle while the camera is in a zone without
    // weather.
    if (!wanted && m_lightLevel < 0.05f && CAttributeZones::CameraInNoWeatherZone())
        wanted = true;
    if (!wanted)
        return false;
    // Comes last, so it overrides night and weather alike; the lowest random bit picks about half
    // of the drivers of these types.
    if (driver && driver->pedType >= 7 && driver->pedType <= 16 && (driver->m_random & 1) &&
        CCheatCodes::gangLightsSwitch)
        return false;
    return true;
}

// Settles the lightsOn flag first, then the override, the flashing, the pop-up lamps and the
// damage, and only then requests coronas, shadows and lights. The low four bits of lightBits are
// rebuilt here from what the corona calls return: 1 and 2 for the right and left headlight, 4 and
// 8 for the right and left tail lamp.
void CVehicleEntity::ProcessLights(const CPlacementMatrix& matrix, uint32_t options)
{
    if (!CCheatCodes::vehicleLightsSwitch)
        return;
    const uint8_t status = GetStatus();
    const bool wrecked = status == VEHICLE_STATUS_WRECKED;
    // While the script holds the lights, headlights and lamps keep their state: only their drawing follows.
    const bool held = CScriptEngine::vehicleLightHold != 0;

    // 1. Follow the wish, an abandoned vehicle only switching off out of the camera's sight.
    const bool wanted = !held && LightsWanted();
    if (!held && wanted != HasVehicleFlag(VehicleFlag::lightsOn) && !wrecked) {
        if (status != VEHICLE_STATUS_ABANDONED || vehicleKind == 6) {
            SetVehicleFlag(VehicleFlag::lightsOn, wanted);
        } else if (!wanted) {
            const CVec3 d = GetPosition() - CGameCamera::GetPosition();
            // The distance is the sum of both axes, not the straight line: 60 and 50 give 110 and
            // switch the lights off, though the vehicle is about 78 away.
            if (std::fabs(d.x) + std::fabs(d.y) > 100.0f)
                SetVehicleFlag(VehicleFlag::lightsOn, false);
        }
    }

    // 2. Script override and the alarm's flashing.
    const int32_t override = HeadlightOverride();
    if (override == 1 && !held)
        SetVehicleFlag(VehicleFlag::lightsOn, false);
    // The override 2 lights the lamps without touching the flag, so the vehicle falls back to its
    // own state when it ends.
    const bool forced = override == 2;
    // Both 0 and 0xFFFF mean that no alarm is flashing.
    const bool flashing = hornTimer != 0 && hornTimer != 0xFFFF && !wrecked;
    // Bit 8 of the millisecond clock flips every 256 ms, which gives equal lit and dark halves.
    const bool litHalf = flashing && (CFrameClock::gameTimeMs & 0x100u) != 0;
    const bool darkHalf = flashing && !litHalf;
    const bool engineOn = HasVehicleFlag(VehicleFlag::engineOn);

    // 3. Pop-up lamps rise before they shine.
    bool lampsDown = false;
    // While the script holds the lights the lamps keep their angle; lamps that are not fully up
    // stay dark.
    if (m_modelIndex == kPopUpLampModel && !wrecked && engineOn && held) {
        lampsDown = popUpLampAngle < kPopUpLampUp;
    } else if (m_modelIndex == kPopUpLampModel && !wrecked && engineOn) {
        const float rate = CFrameClock::timeStep * 0.01f;
        if (HasVehicleFlag(VehicleFlag::lightsOn) || forced || flashing) {
            // The clamp lands exactly on the upper angle, so the comparison on the next line can
            // turn false. At a time step of 1 the full rise takes 70 frames.
            popUpLampAngle = std::min(popUpLampAngle + rate, kPopUpLampUp);
            lampsDown = popUpLampAngle < kPopUpLampUp;
        } else {
            popUpLampAngle = std::max(popUpLampAngle - rate, 0.0f);
        }
    }

    // 4. Lamp availability.
    lightBits = static_cast<uint8_t>(lightBits & ~0x0Fu);
    bool frontRight = true, frontLeft = true, rear = true;
    // Lamp damage is known for cars only; other vehicles keep all lamps intact.
    const auto* car = physicsClass == 0 ? dynamic_cast<const CCarEntity*>(this) : nullptr;
    if (!(options & kLightsAllIntact) && car) {
        frontRight = car->damageState.LightState(kFrontRightLight) == 0;
        frontLeft = car->damageState.LightState(kFrontLeftLight) == 0;
        rear = car->damageState.LightState(kRearLight) == 0;
    }
    // The lamp bits were cleared above, so a vehicle with its engine off leaves with none set.
    if (!engineOn)
        return;

    const bool fourLamps = (options & kLightsFourLamps) != 0;
    const bool tailShines = rear && !(options & kLightsNoTailLights);
    // The second tail pair is requested only when the first one shows red, and the left lamp only
    // with four lamps. dim keeps a weak red without the brake; without dim an unbraked lamp stays
    // black and sets no bit.
    auto tails = [&](bool dim) {
        if (AddTailLightCorona(1, matrix, true, !tailShines, dim)) {
            lightBits |= 4u;
            AddTailLightCorona(3, matrix, true, !tailShines, dim);
        }
        if (fourLamps && AddTailLightCorona(1, matrix, false, !tailShines, dim)) {
            lightBits |= 8u;
            AddTailLightCorona(3, matrix, false, !tailShines, dim);
        }
    };

    // The dark half of the flashing still takes the branch for lights on if the flag or the
    // override is set; headHidden then hides the headlights while the tail lamps stay lit.
    if (!(HasVehicleFlag(VehicleFlag::lightsOn) || forced || litHalf)) {
        // 6. Off: the tail lamps show only as brake lights.
        tails(false);
        return;
    }

    // 5. On.
    const bool noHeadlights = (options & kLightsNoHeadlights) != 0;
    const bool rightShines = frontRight && !noHeadlights;
    const bool leftShines = fourLamps && frontLeft && !noHeadlights;
    const bool headHidden = darkHalf || lampsDown;
    if (AddHeadlightCorona(0, matrix, true, !rightShines || headHidden)) {
        lightBits |= 1u;
        AddHeadlightCorona(2, matrix, true, !rightShines || headHidden);
    }
    if (AddHeadlightCorona(0, matrix, false, !leftShines || headHidden)) {
        lightBits |= 2u;
        AddHeadlightCorona(2, matrix, false, !leftShines || headHidden);
    }
    tails(true);

    if (!darkHalf && !lampsDown && vehicleKind != 6) {
        // Two working headlights share one wide pool; a single working one gets its own on its
        // side.
        if (fourLamps) {
            if (rightShines && leftShines)
                AddWideHeadlightShadow(matrix);
            else if (rightShines || leftShines)
                AddHeadlightShadow(matrix, rightShines);
        } else if (rightShines) {
            if (m_modelIndex == kWideShadowModel)
                AddWideHeadlightShadow(matrix);
            else
                AddHeadlightShadow(matrix, true);
        }
    }
    if (!noHeadlights && (frontRight || frontLeft))
        CDynamicLights::QueueLight(DYNAMIC_LIGHT_SPOT, moveSpeed.Length() < 0.45f ? 1 : 0, 0, this, GetPosition(),
                                   matrix.forward, 20.0f, 1.0f, 1.0f, 1.0f);
    // The red spot starts 4 units behind the position and points backwards. It needs a driver on
    // the pedal, so a handbraked or empty vehicle casts none.
    if (brakePedal > 0.0f && !HasVehicleFlag(VehicleFlag::handbrake) && driver && tailShines)
        CDynamicLights::QueueLight(DYNAMIC_LIGHT_SPOT, 0, 0, this, GetPosition() - matrix.forward * 4.0f,
                                   matrix.forward * -1.0f, 10.0f, 0.1f, 0.02f, 0.02f);
}

// Returns true only if a corona was requested, so the lamp bit in ProcessLights also depends on
// the camera standing in front of the vehicle and the lamp not being hidden.
bool CVehicleEntity::AddHeadlightCorona(int32_t pair, const CPlacementMatrix& matrix, bool right, bool hidden)
{
    CVec3 local;
    if (ms_drawHooks.visualQuality() == 0 || !LampPoint(this, pair, right, local))
        return false;
    CVec3 lamp = ToWorld(matrix, local) + matrix.forward * 0.05f;
    lamp.z += matrix.forward.z * 0.05f;
    const CVec3 toCamera = CGameCamera::GetPosition() - lamp;
    const float distance = toCamera.Length();
    CVec3 direction = toCamera;
    direction.MakeUnit();
    const float f = CVec3::Dot(direction, matrix.forward);
    if (hidden || f <= 0.0f)
        return false;
    // From the first-person view the player would look straight into the coronas of their own
    // vehicle.
    if (this == CPlayerRecord::GetVehicle(-1, false) && CGameCamera::ActiveView().mode == kCameraModeFirstPerson)
        return false;

    // The root weakens the falloff with the angle: a cosine of 0.25 still gives 0.5.
    const float root = std::sqrt(f);
    const bool smallLamp = IsSmallLampTrain(this);
    const bool blueWhite = handling && (handling->value33 & kBlueWhiteLamps);
    const float farDistance = CCoronaRegistry::distanceSetting * 150.0f;
    // The corona goes with the vehicle: the lamp in the matrix's frame.
    const CVec3 offset = MultiplyDirectionTransposed(lamp - matrix.position, matrix);
    // The extra glow needs a close camera almost in line with the lamp: a root above 0.85 means a
    // cosine above about 0.72.
    if (distance < 40.0f && root > (smallLamp ? 0.9f : 0.85f)) {
        CCoronaRegistry::RequestCorona(CoronaId(this, pair, right, 1), this, blueWhite ? 150 : 160,
                                       blueWhite ? 150 : 160, blueWhite ? 195 : 140, 255, offset, 4,
                                       smallLamp ? 0.075f : 0.3f, farDistance, root, 0.3f);
    }
    // Shrinks with distance and reaches zero at 150; at distance 75 and root 0.5 the size is 0.1.
    float size = (1.0f - distance / 150.0f) * root * 0.4f;
    float b = root * 0.5f + 0.3f;
    if (!smallLamp) {
        size *= 4.0f;
        b = std::min(2.0f * b, 1.0f);
    }
    const bool blueGlow = (handlingFlags & kBlueGlowFlag) != 0;
    // Red and green above blue make a warm light, while the blue-glow flag turns this round. Seen
    // head-on, a small lamp has b 0.8 and a red of 168.
    CCoronaRegistry::RequestCorona(CoronaId(this, pair, right, 0), this, Byte(b * (blueGlow ? 190.0f : 210.0f)),
                                   Byte(b * (blueGlow ? 190.0f : 210.0f)), Byte(b * (blueGlow ? 255.0f : 195.0f)), 128,
                                   offset, 1, size, farDistance, 1.0f, 0.5f);
    return true;
}

bool CVehicleEntity::AddTailLightCorona(int32_t pair, const CPlacementMatrix& matrix, bool right, bool hidden,
                                        bool dim)
{
    // On these two models the tail lamps go with panel 6: any state other than 0 removes them.
    if (m_modelIndex == 475 || m_modelIndex == 439) {
        const auto* car = dynamic_cast<const CCarEntity*>(this);
        if (car && car->damageState.PanelState(6) != 0)
            return false;
    }
    CVec3 local;
    if (hidden || !LampPoint(this, pair, right, local))
        return false;
    const CVec3 lamp = ToWorld(matrix, local);
    const CVec3 fromCamera = lamp - CGameCamera::GetPosition();
    const float distance = fromCamera.Length();
    CVec3 direction = fromCamera;
    direction.MakeUnit();
    // The direction runs from the camera to the lamp, the reverse of the headlights, so it is
    // positive when the camera is behind the vehicle.
    const float f = CVec3::Dot(direction, matrix.forward);
    if (f <= 0.0f)
        return false;
    float size = (1.0f - distance / 150.0f) * f * 0.2f;
    float b = f * 0.5f + 0.2f;
    if (!IsSmallLampTrain(this)) {
        size *= 4.0f;
        b = std::min(3.0f * b, 1.0f);
    }
    const bool braking = brakePedal > 0.0f && !HasVehicleFlag(VehicleFlag::handbrake) && driver;
    // Braking wins over dim. Seen from straight behind, b is 0.7, which gives a red of 89 under
    // the brake and 67 when dim.
    const float red = braking ? b * 128.0f : dim ? b * 96.0f : 0.0f;
    CCoronaRegistry::RequestCorona(CoronaId(this, pair, right, 0), this, Byte(red), 0, 0, 128,
                                   MultiplyDirectionTransposed(lamp - matrix.position, matrix), 1, size,
                                   CCoronaRegistry::distanceSetting * 150.0f, 1.0f, 0.5f);
    // The corona is requested even when black, but then false is returned, so ProcessLights sets
    // no bit and skips the second pair.
    return red > 0.0f;
}

void CVehicleEntity::AddHeadlightShadow(const CPlacementMatrix& matrix, bool right)
{
    CVec3 lamp;
    // The right lamp is always looked up and its x mirrored for the left side, so the size does
    // not depend on the side.
    if (!LampPoint(this, 0, true, lamp))
        return;
    const float x = right ? lamp.x : -lamp.x;
    // The pool grows with the lamp's distance from the middle: 0.7 gives 2.8. The fixed value
    // keeps a lamp near the centre line from shrinking the pool to nothing.
    const float l = IsTwoWheeler() || m_modelIndex == kShortShadowModel ? 1.25f : std::fabs(lamp.x) * 4.0f;
    // The pool begins beyond the lamp: with the lamp at y 2 and l 1.25 its centre lies 5.5 ahead
    // of the vehicle's position.
    CVec3 centre = GetPosition() + matrix.forward * (lamp.y + 2.0f * l + 1.0f) + matrix.right * x;
    centre.z += 2.0f;
    // The length runs along the forward axis; the width of one lamp's pool is its own length.
    CShadowStore::UpdateVehicleLightSpot(this, right ? kRightLampSpotKey : kLeftLampSpotKey,
                                         CShadowStore::textures[CShadowStore::TEX_HEADLIGHT], centre, 45, 45, 45,
                                         matrix.forward.x * l, matrix.forward.y * l, matrix.right.x * l * 0.5f,
                                         matrix.right.y * l * 0.5f, 2.0f * l);
}

void CVehicleEntity::AddWideHeadlightShadow(const CPlacementMatrix& matrix)
{
    CVec3 lamp;
    if (!LampPoint(this, 0, true, lamp))
        return;
    const float l = IsTwoWheeler() || m_modelIndex == kShortShadowModel ? 1.25f : std::fabs(lamp.x) * 4.0f;
    CVec3 centre = GetPosition() + matrix.forward * (lamp.y + 2.0f * l + 1.0f);
    centre.z += 2.0f;
    // One pool covers both lamps, so its half width is four times the lamp's x, where a single
    // lamp takes half its own length.
    const float halfWidth = std::fabs(lamp.x) * 8.0f * 0.5f;
    CShadowStore::UpdateVehicleLightSpot(this, kWideLampSpotKey, CShadowStore::textures[CShadowStore::TEX_HEADLIGHT],
                                         centre, 45, 45, 45, matrix.forward.x * l, matrix.forward.y * l,
                                         matrix.right.x * halfWidth, matrix.right.y * halfWidth, 2.0f * l);
}

// Draws at once rather than queueing, so it has to run while the scene is being rendered.
void CVehicleEntity::DrawHeadlightBeam(int32_t pair, const CPlacementMatrix& matrix, bool right)
{
    CVec3 local;
    if (!LampPoint(this, pair, right, local))
        return;
    const CVec3 lamp = ToWorld(matrix, local);
    CVec3 beam = matrix.forward - matrix.up * (m_modelIndex == kBeamUpModel ? 0.5f : 0.15f);
    beam.MakeUnit();
    CVec3 toCamera = CGameCamera::GetPosition() - lamp;
    toCamera.MakeUnit();
    // The beam is strongest seen from the side, at 32, and fades to nothing when the camera looks
    // along it from the front or the back.
    const uint8_t alpha = Byte((1.0f - std::fabs(CVec3::Dot(toCamera, matrix.forward))) * 32.0f);

    const CVec3 side = matrix.right * 0.05f;
    const CVec3 back = lamp - beam * 0.1f;
    const CVec3 far = lamp + beam * 3.0f;
    // A sheet widening from 0.05 to 1 on each side; the far corners have alpha 0, so it fades out
    // along its length, and the fifth point is the shared middle.
    const CVec3 points[5] = {back - side, back + side, far - side * 20.0f, far + side * 20.0f, lamp + beam * 0.2f};
    const uint8_t alphas[5] = {alpha, alpha, 0, 0, alpha};
    SgIm3DVertex vertices[5] = {};
    for (int32_t i = 0; i < 5; ++i) {
        vertices[i].position = SgV3d{points[i].x, points[i].y, points[i].z};
        vertices[i].colour[0] = vertices[i].colour[1] = vertices[i].colour[2] = 255;
        vertices[i].colour[3] = alphas[i];
    }
    // Four triangles around vertex 4 with no common winding, which is why culling is turned off
    // for the draw.
    static const uint16_t kIndices[12] = {0, 1, 4, 0, 2, 4, 1, 3, 4, 2, 3, 4};

    // The beam's states, each set back afterwards to what it was.
    static constexpr int32_t kStates[6] = {RS_TEXTURE_RASTER, RS_VERTEX_ALPHA, RS_SRC_BLEND,
                                           RS_DEST_BLEND,     RS_DEPTH_WRITE,  RS_CULL_MODE};
    const intptr_t beamStates[6] = {0, 1, BLEND_SRC_ALPHA, BLEND_ONE, 0, CULL_NONE};
    intptr_t kept[6];
    // All six old states are read before the first is changed, so setting one cannot alter a value
    // still to be kept.
    for (int32_t i = 0; i < 6; ++i)
        kept[i] = ms_drawHooks.getRenderState(kStates[i]);
    for (int32_t i = 0; i < 6; ++i)
        ms_drawHooks.setRenderState(kStates[i], beamStates[i]);
    // The end call belongs to a successful transform; the render states are put back in either
    // case.
    if (SgIm3DTransform(vertices, 5, nullptr, 0)) {
        SgIm3DRenderIndexedPrimitive(SG_PRIM_TRI_LIST, kIndices, 12);
        SgIm3DEnd();
    }
    for (int32_t i = 5; i >= 0; --i)
        ms_drawHooks.setRenderState(kStates[i], kept[i]);
}
