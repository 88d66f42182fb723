// The car made ready for drawing: wheel heights, spin and steering, hinged parts, moving model parts, lights,
// light bars and per-frame effects; and the draw itself.
#include <algorithm>
#include <cmath>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/scene/EntityClump.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgTexture.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/ShadowStore.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

constexpr int32_t kCheatWheelsOnly = 34;
constexpr int32_t kCheatWaterHover = 41;
constexpr uint64_t kFlagWheelLinesHit = 1ull << 24;
constexpr uint64_t kFlagSinking = 1ull << 30;
constexpr uint64_t kFlagNoLights = 1ull << 39;
constexpr uint64_t kFlagNoExhaust = 1ull << 55;
constexpr int32_t kRenderStateCulling = 30;
constexpr int32_t kBonnetPart = 16;
// Fade time at each end of a 512 ms half-cycle. LightBarAt writes the matching limits 100 and 413
// as plain numbers, so a change here must be made there too.
constexpr float kBarFadeMs = 100.0f;

// Checks the model type before the cast, so an index that belongs to another kind of model gives
// null instead of a wrongly typed pointer. The callers replace null with size 1, the origin or no
// movement.
CVehicleModelDef* DrawModelOf(const CWorldEntity* e)
{
    CModelDef* model = CModelDefStore::Get(e->m_modelIndex);
    return model && model->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<CVehicleModelDef*>(model) : nullptr;
}

float DrawWheelSize(const CWorldEntity* e, bool rear)
{
    const CVehicleModelDef* def = DrawModelOf(e);
    return def ? (rear ? def->rearWheelScale : def->frontWheelScale) : 1.0f;
}

// Returns the suspension lines only when the shape has at least the needed number of them and
// holds no discs. Null is a normal answer here, and each caller then leaves out the work that
// depends on the lines. Four lines serve the ordinary wheels, twelve the road wheels of model 432.
const CCollisionLine* WheelLinesOf(CWorldEntity* e, int32_t needed)
{
    const CCollisionShape* shape = e->GetCollisionShape();
    const CCollisionShapeData* data = shape ? shape->data : nullptr;
    if (!data || !data->lines || data->HasDiscs() || data->numLines < needed)
        return nullptr;
    return data->Lines();
}

CVec3 FramePosition(SgFrame* frame)
{
    const SgV3d& p = SgFrameGetMatrix(frame)->pos;
    return CVec3(p.x, p.y, p.z);
}

// The position comes from the model definition, not from the live frame, so it does not change as
// the wheels move. The origin is returned when the index is not a vehicle model.
CVec3 ModelWheelPosition(const CWorldEntity* e, int32_t wheel)
{
    CVec3 at(0.0f, 0.0f, 0.0f);
    if (CVehicleModelDef* def = DrawModelOf(e))
        def->GetWheelPosition(wheel, &at, 0);
    return at;
}

// Renders every atomic hanging from the frame.
void RenderFrameAtomics(SgFrame* frame)
{
    ForEachAtomicOf(frame, [](SgAtomic* atomic) {
        if (atomic->renderCallback)
            atomic->renderCallback(atomic);
        else
            SgAtomicRender(atomic);
    });
}

// Sets one value of a part frame's axis row (0 right, 1 forward, 2 up) and marks the frame changed.
void SetFrameAxisZ(SgFrame* frame, int32_t row, float z)
{
    if (!frame)
        return;
    // The scene matrix keeps the car's forward axis in its up row and the car's up axis in its at
    // row, hence the shifted names. Only z is written and the row is not normalised again, so the
    // part is sheared rather than truly rotated.
    SgMatrix* m = SgFrameGetMatrix(frame);
    (row == 0 ? m->right : row == 1 ? m->up : m->at).z = z;
    SgFrameMarkDirty(frame);
}

// The emergency light bar of a model; false for models without one.
struct CLightBar {
    // The ends of the bar across the car, then its forward and upward place, in the car's own
    // space.
    float x0, x1, y, z;
    // Colour levels: a feeds both red and green and b feeds blue in one half of the cycle, c feeds
    // red alone in the other. With 0, 255, 255 the bar swaps between blue and red; with 255, 255,
    // 255 between white and red.
    int32_t a, b, c;
};

bool LightBarOf(int32_t model, CLightBar& bar)
{
    switch (model) {
    case 407: bar = {-0.9f, 0.9f, 3.2f, 1.3f, 255, 0, 255}; return true;
    case 416: bar = {-0.6f, 0.6f, 0.9f, 1.2f, 255, 255, 255}; return true;
    case 427: bar = {-0.55f, 0.55f, 1.1f, 1.4f, 0, 255, 255}; return true;
    case 596: case 597: case 598: bar = {-0.7f, 0.7f, -0.4f, 1.0f, 0, 255, 255}; return true;
    case 599: bar = {-0.7f, 0.7f, -0.1f, 1.2f, 0, 255, 255}; return true;
    default: return false;
    }
}

// Clamping comes before the cast because a float outside 0 to 255 has no defined value as a byte.
// Bright settings therefore saturate at 255 instead of wrapping round.
uint8_t ColourByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

float CoronaBrightness()
{
    const CEnvironmentRecord* cycle = &CEnvironmentCycle::current;
    return cycle ? cycle->spriteBrightness / 10.0f : 1.0f;
}

// Builds a key for one corona of one car from the low 32 bits of its address plus an offset. The
// light bar uses offsets 21 to 24, while the taxi sign and the lamp of model 490 use 21 alone;
// those models have no entry in LightBarOf, so the keys of one car do not collide.
uint32_t OwnerId(const void* car, int32_t offset)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(car)) + static_cast<uint32_t>(offset);
}

// The tyre-width factor of the handling flags: front bits 8-11, rear bits 12-15; the lowest set bit wins.
float TyreWidthFactor(uint32_t handlingFlags, bool rear)
{
    static const float kFactors[4] = {0.65f, 0.8f, 1.1f, 1.25f};
    // For example, flags 0x2100 have bits 8 and 13 set, so the front tyres get 0.65 and the rear
    // ones 0.8. With no bit set in the group the width stays unchanged.
    const int32_t first = rear ? 12 : 8;
    for (int32_t i = 0; i < 4; ++i)
        if (handlingFlags & (1u << (first + i)))
            return kFactors[i];
    return 1.0f;
}

// A single slot shared by all cars: it holds the material's own texture between
// ApplyReplacementTexture and RestoreReplacementTexture. It has room for one material, so each
// apply must be followed by its restore before the next apply.
SgTexture* s_savedTexture = nullptr;

} // namespace

// Works out the light bar purely from the model number and the time, and changes nothing on the
// car. For a model without a bar, everything stays zeroed and present is false, which the caller
// must test first.
CCarEntity::CLightBarState CCarEntity::LightBarAt(int32_t model, uint32_t t)
{
    CLightBarState out{};
    CLightBar bar;
    if (!LightBarOf(model, bar))
        return out;
    out.present = true;
    // Bit 9 of the time flips every 512 ms, so the cast light shows colours a and b for one half
    // of a 1024 ms cycle and c for the other.
    const bool phase = (t & 512u) != 0;
    float r = phase ? bar.a / 6.0f : bar.c / 6.0f;
    float g = phase ? bar.a / 6.0f : 0.0f;
    float b = phase ? bar.b / 6.0f : 0.0f;
    // The light rises from dark at the start of each half and falls again at its end, so the
    // colour changes while it is nearly out. At 50 ms the fade is 0.5, from 100 to 412 it is 1,
    // and at 511 it is 0.01.
    const uint32_t inPhase = t & 511u;
    float fade = 1.0f;
    if (inPhase < 100)
        fade = static_cast<float>(inPhase) / kBarFadeMs;
    else if (inPhase >= 413)
        fade = static_cast<float>(512u - inPhase) / kBarFadeMs;
    // For a level of 255 at full fade this gives 255 / 6 / 200, about 0.21, so the light thrown on
    // the surroundings stays weak beside the coronas, which use the level undivided.
    out.light[0] = r * fade / 200.0f;
    out.light[1] = g * fade / 200.0f;
    out.light[2] = b * fade / 200.0f;
    for (int32_t i = 0; i < 4; ++i) {
        CLightBarState::Corona& corona = out.coronas[i];
        // Spreads the four coronas evenly from x0 to x1. For a bar from -0.7 to 0.7 they sit at
        // about -0.7, -0.23, 0.23 and 0.7.
        corona.x = (bar.x1 * static_cast<float>(i) + bar.x0 * static_cast<float>(3 - i)) / 3.0f;
        corona.y = bar.y;
        corona.z = bar.z;
        // Each corona steps through four 256 ms slots: c, dark, a and b, dark. The offset of 64 ms
        // per index makes every corona run ahead of the one before, so the flash travels along the
        // bar. At t = 200 corona 0 is in slot 0 and lit, while corona 1 is at 264, in slot 1 and
        // dark.
        switch (((t + 64u * static_cast<uint32_t>(i)) >> 8) & 3u) {
        case 2:
            corona.lit = true;
            corona.r = bar.a, corona.g = bar.a, corona.b = bar.b;
            break;
        case 0:
            corona.lit = true;
            corona.r = bar.c, corona.g = 0, corona.b = 0;
            break;
        default:
            break;
        }
    }
    return out;
}

// Turns each wheel's compression along its probe line into the height at which the hub is drawn.
// PlaceWheel, the axle parts and the tilting arms read wheelHubHeight later in the frame, so this
// has to run before them. Without four usable lines the old heights stand.
void CCarEntity::UpdateHubHeights()
{
    const CCollisionLine* lines = WheelLinesOf(this, 4);
    if (!lines)
        return;
    for (int32_t i = 0; i < 4; ++i) {
        // A line of no length would cause a division by zero below, so that wheel keeps its last
        // height.
        if (probeLineLength[i] == 0.0f)
            continue;
        // r is the share of the line that lies beyond the suspension travel, and f rescales the
        // compression above r to 0 to 1. With length 1, travel 0.5 and compression 0.75, r is 0.5
        // and f is 0.5, so the hub sits 0.25 below the start of the line.
        const float r = 1.0f - suspensionTravel[i] / probeLineLength[i];
        // A wheel without travel has no compressed height to reach: it stays at the line's start.
        const float f = r < 1.0f ? (wheelCompression[i] - r) / (1.0f - r) : 0.0f;
        const float start = lines[i].start.z;
        const float target = f > 0.0f ? start - suspensionTravel[i] * f : start;
        // A hub whose target is higher jumps there at once, so the wheel is not drawn sunk into
        // the ground. Otherwise it covers three quarters of the gap on each call: a gap of 0.4
        // becomes 0.1, then 0.025. This easing is per call and does not depend on the time step.
        if (wheelCompression[i] < 1.0f && target > wheelHubHeight[i])
            wheelHubHeight[i] = target;
        else
            wheelHubHeight[i] += (target - wheelHubHeight[i]) * 0.75f;
    }
}

// Order matters here: hub heights come first, then wheel spin, then PlaceWheel, which uses both,
// and PoseModelParts comes last because its axles and arms follow the hub heights. The hinged
// parts must run before the previous speeds are overwritten near the end.
void CCarEntity::PrepareDraw()
{
    const CPlacementMatrix& m = GetFullMatrix();
    const uint8_t status = GetStatus();
    const float dt = CFrameClock::timeStep;
    const uint32_t modelFlags = handling ? handling->modelFlags : 0u;

    // 1, 2.
    CVehicleEntity::PrepareDraw();
    if (CCheatCodes::flags[kCheatWaterHover])
        WheelsInWater();

    // 3. Tyre effects and hub heights.
    if (HasVehicleFlag(kFlagWheelLinesHit) && vehicleKind != 1) {
        UpdateWheelsForDraw();
        UpdateHubHeights();
    }

    // 4. Wheel ground effects.
    const float speed = moveSpeed.Length();
    if (m_modelIndex != -2 && m_modelIndex != 441 && m_modelIndex != 539) {
        if (status == VEHICLE_STATUS_TRAFFIC) {
            // Pairs each wheel index with its part frame, using the same mapping as PlaceWheel:
            // wheel 3 with part 4, 1 with 7, 2 with 2 and 0 with 5.
            static const int32_t kWheels[4] = {3, 1, 2, 0};
            static const int32_t kParts[4] = {4, 7, 2, 5};
            for (int32_t k = 0; k < 4; ++k) {
                SgFrame* frame = partFrames[kParts[k]];
                if (!frame)
                    continue;
                const int32_t i = kWheels[k];
                const CVec3 at = FramePosition(frame);
                // For traffic status, the contact point is rebuilt from the drawn wheel frame, at
                // one and a half times the hub height in car space, and the surface is set to 0.
                // This must precede the effects below, which take their position from
                // wheelContacts.
                wheelContacts[i].point = MultiplyPoint(m, CVec3(at.x, at.y, 1.5f * wheelHubHeight[i]));
                wheelContacts[i].surfaceA = wheelContacts[i].surfaceB = 0;
            }
        }
        // This comparison depends on the order of the status values, so adding or moving one
        // changes which cars leave wheel effects.
        if (status <= VEHICLE_STATUS_PHYSICS) {
            const bool rearSkids = wheelState[1] == 2 || wheelState[3] == 2;
            for (int32_t i = 0; i < 4; ++i) {
                uint32_t flags = wheelFlags[i];
                // Bit 2 is added for the front wheels 0 and 2 as long as neither rear wheel is in
                // state 2. It goes only into the local copy; the stored wheelFlags are passed on
                // unchanged as a separate argument.
                if ((i == 0 || i == 2) && !rearSkids)
                    flags |= 4u;
                if (wheelOnSoftGround[i])
                    flags |= 2u;
                ProcessWheelEffects(wheelState[i], damageState.WheelState(i) == 1, wheelContacts[i], wheelContacts[i].point,
                                    i, wheelSkidKind[i], wheelFlags[i], prevWheelCompression[i], speed, flags);
            }
        }
    }
    if (partFrames[3]) {
        // The middle wheels of a six-wheeler leave their marks 2 units ahead of the rear wheels.
        for (int32_t k = 0; k < 2; ++k) {
            const int32_t i = k == 0 ? 1 : 3;
            // A copy, because the shifted point must not reach the rear wheel's own contact, which
            // the spin step still reads. The indices 5 and 6 passed below keep these wheels apart
            // from wheels 0 to 3.
            CCollisionContact contact = wheelContacts[i];
            contact.point += m.forward * 2.0f;
            uint32_t flags = wheelFlags[i];
            if (wheelOnSoftGround[i])
                flags |= 2u;
            ProcessWheelEffects(wheelState[i], damageState.WheelState(i) == 1, contact, contact.point, k == 0 ? 5 : 6,
                                wheelSkidKind[i], wheelFlags[i], prevWheelCompression[i], speed, flags);
        }
    }

    // 5. Weather and engine effects.
    const float forward = CVec3::Dot(moveSpeed, m.forward);
    // This multiplies the forward speed by 180, so the limits of 20 and 130 below stand for about
    // 0.11 and 0.72 in moveSpeed units. The rain test takes the absolute value and also stops when
    // reversing fast, while the exhaust test is signed and lets any reverse speed pass.
    const float s = forward / 0.00555556f;
    if (!CAttributeZones::CameraInNoWeatherZone() && !CAttributeZones::PlayerInNoWeatherZone() &&
        std::fabs(s) < 20.0f && CWeatherSystem::rain > 0.02f && CWeatherSystem::forcedWeatherType < 0)
        EmitRainOnBody();
    if (HasVehicleFlag(VehicleFlag::engineOn) && !HasVehicleFlag(kFlagSinking) && !HasVehicleFlag(kFlagNoExhaust) &&
        s < 130.0f && !(modelFlags & (1u << 12)))
        EmitExhaust();
    UpdateEngineSmoke();

    // 6. Emergency light bars.
    const uint32_t t = CFrameClock::gameTimeMs;
    if (HasVehicleFlag(VehicleFlag::sirenOn)) {
        const CLightBarState bar = LightBarAt(m_modelIndex, t);
        if (bar.present) {
            // The light is placed in world space, 2 units above the car, while the coronas below
            // are given the car as owner and an offset in its own space.
            CDynamicLights::QueueLight(DYNAMIC_LIGHT_POINT, 0, 0, nullptr, m.position + m.up * 2.0f,
                                       CVec3(0.0f, 0.0f, 0.0f), 10.0f, bar.light[0], bar.light[1], bar.light[2]);
            const float b = CoronaBrightness();
            for (int32_t i = 0; i < 4; ++i) {
                const CLightBarState::Corona& c = bar.coronas[i];
                if (!c.lit)
                    continue;
                CCoronaRegistry::RequestCorona(OwnerId(this, 21 + i), this, ColourByte(c.r * b), ColourByte(c.g * b),
                                               ColourByte(c.b * b), 255, CVec3(c.x, c.y, c.z), 0, 0.4f,
                                               150.0f * CCoronaRegistry::distanceSetting, 0.0f, 1.5f, 15.0f);
            }
        }
    }

    // 7. Taxi lights.
    if (carFlags & kCarFlagScript0) {
        const bool taxi420 = m_modelIndex == 420 && ms_drawHooks.visualQuality() >= 2;
        if (taxi420 || m_modelIndex == 438) {
            const CVec3 local = taxi420 ? CVec3(0.0f, -0.4f, 0.95f) : CVec3(0.0f, 0.0f, 0.85f);
            const CVec3 at = MultiplyPoint(m, local);
            const uint8_t v = ColourByte(CoronaBrightness() * 100.0f);
            CCoronaRegistry::RequestCorona(OwnerId(this, 21), this, v, v, 0, 255, local, 0, 0.8f,
                                           150.0f * CCoronaRegistry::distanceSetting, 0.0f, 1.5f, 15.0f);
            CDynamicLights::QueueLight(DYNAMIC_LIGHT_POINT, 0, 0, nullptr, at, CVec3(0.0f, 0.0f, 0.0f), 10.0f, 0.1f,
                                       0.1f, 0.05f);
        }
    }

    // 8. Model 490's blue lamp, seen from in front.
    if (m_modelIndex == 490 && HasVehicleFlag(VehicleFlag::sirenOn) && (t & 256u) &&
        CVec3::Dot(CGameCamera::GetViewDirection(), m.forward) < 0.0f)
        CCoronaRegistry::RequestCorona(OwnerId(this, 21), this, 0, 0, 255, 255, CVec3(0.0f, 1.2f, 0.5f), 0, 0.4f,
                                       150.0f * CCoronaRegistry::distanceSetting, 0.0f, 1.5f, 15.0f);

    // 9. Head and tail lights.
    if (HasOwnLamps())
        ProcessLights(m, m_modelIndex == 532 || m_modelIndex == 471 ? 0u : 3u);

    // 10. Shadow.
    if (!(this == CPlayerRecord::GetVehicle(-1, false) && CGameCamera::IsSeatViewLookingAhead()))
        CShadowStore::QueueVehicleShadow(this, HasVehicleFlag(kFlagNoLights) && vehicleKind != 0 ? 4 : 0);

    // 11.
    if (m_modelIndex == 432)
        SetFrameRotation(partFrames[16], 2, true, turretHeading);

    // 12. Steered directions.
    CVec3 directions[4];
    {
        // The directions must agree with WheelSteerAngle, or the wheels would roll along a line
        // other than the one they are drawn on. Handling bit 5 moves the steering to the rear axle
        // with the opposite sign; bit 6 lets the rear axle steer by its own angle as well.
        const float st = steerAngle;
        CVec3 front = MultiplyDirection(m, CVec3(-std::sin(st), std::cos(st), 0.0f));
        CVec3 rear = m.forward;
        if (handlingFlags & (1u << 5)) {
            front = m.forward;
            rear = MultiplyDirection(m, CVec3(std::sin(st), std::cos(st), 0.0f));
        } else if ((handlingFlags & (1u << 6)) && rearSteerAngle != 0.0f) {
            rear = MultiplyDirection(m, CVec3(-std::sin(rearSteerAngle), std::cos(rearSteerAngle), 0.0f));
        }
        directions[0] = directions[2] = front;
        directions[1] = directions[3] = rear;
    }

    // 13. Wheel spin from the ground.
    for (int32_t i = 0; i < 4; ++i) {
        if (!(wheelContactTimer[i] > 0.0f))
            continue;
        // With model flag bit 25 set, only the front wheels 0 and 2 take their spin from the
        // ground here.
        if ((modelFlags & (1u << 25)) && i != 0 && i != 2)
            continue;
        const float half = DrawWheelSize(this, i == 1 || i == 3) * 0.5f;
        if (half == 0.0f)
            continue;
        // The speed is taken at the contact point, not at the car's centre, so the car's turning
        // counts too and the wheels of one axle can spin at different rates.
        const CVec3 v = GetSpeedAtPoint(wheelContacts[i].point - GetPosition());
        const float rate = WheelAngularSpeed(wheelState[i], directions[i], v, half);
        wheelSpinRate[i] = rate;
        wheelRotation[i] += rate * dt;
    }

    // 14.
    for (int32_t part : {2, 5, 4, 7})
        PlaceWheel(part, 0);
    if (partFrames[3])
        PlaceWheel(3, 0);
    if (partFrames[6])
        PlaceWheel(6, 0);

    // 15. Hinged parts, loose panels and the model's extra swinging part.
    if (m_modelIndex != 432) {
        // Model 432 skips this block because its part 16 was turned to the turret heading above,
        // whereas part 16 is the bonnet here.
        ProcessHingedPart(10, 2);
        ProcessHingedPart(8, 3);
        ProcessHingedPart(11, 4);
        ProcessHingedPart(9, 5);
        ProcessHingedPart(kBonnetPart, 0);
        ProcessHingedPart(17, 1);
        for (int32_t i = 0; i < kSwingingPanelCount; ++i) {
            CVehicleLoosePanel& panel = swingingPanels[i];
            if (panel.partId < kPartCount && partFrames[panel.partId])
                panel.Process(this, partFrames[panel.partId], prevMoveSpeed, prevTurnSpeed, -1.0f, -1.0f);
        }
        const int32_t extraPart = m_modelIndex == 544 ? 21 : 1;
        if (extraSwingPart.stopState == 1 && partFrames[extraPart]) {
            SgFrame* frame = partFrames[extraPart];
            extraSwingPart.Process(this, prevMoveSpeed, prevTurnSpeed, MultiplyDirection(m, FramePosition(frame)));
            SetFrameRotation(frame, extraSwingPart.axis, true, extraSwingPart.angle);
            if (m_modelIndex == 544)
                SetFrameRotation(frame, 0, false, static_cast<float>(partAngle) * -0.0001f);
        }
    }

    // 16.
    prevMoveSpeed = moveSpeed + m_moveCorrection;
    // Saved only after the doors, panels and swinging part have used the old values, since they
    // need the speeds of the previous frame to react to a change. The corrections are included so
    // that the saved speed is the complete one.
    prevTurnSpeed = turnSpeed + m_turnCorrection;

    // 17.
    PoseModelParts();
}

// Both ProcessLights in PrepareDraw and the headlight beams in Draw are gated by this test, so a
// model excluded here loses both.
bool CCarEntity::HasOwnLamps() const
{
    return m_modelIndex != -2 && m_modelIndex != 432 && m_modelIndex != 441 && !HasVehicleFlag(kFlagNoLights) &&
           HandlingCategory() != 3;
}

// Runs after the wheels have been placed, once per PrepareDraw. Some fields serve several models
// in different ways: turretHeading is the turret of model 432 but the smoothed lean of model 532.
void CCarEntity::PoseModelParts()
{
    const float dt = CFrameClock::timeStep;
    const float upper = handling ? CarHandling::SuspensionUpperLimit(*handling) : 0.0f;
    const CCollisionLine* lines = WheelLinesOf(this, 4);
    SgFrame** f = partFrames;
    // A part that tilts with a wheel: the z of its axis row becomes (h - (s.z - U)) / (s.c - p.c).
    auto tiltWithWheel = [&](int32_t part, int32_t wheel, int32_t row) {
        if (!f[part] || !lines)
            return;
        const CVec3 s = lines[wheel].start;
        const CVec3 p = FramePosition(f[part]);
        // Row 0 measures the arm across the car and row 1 along it. With the hub at -0.3, the line
        // start at 0, the upper limit at 0.1 and an arm of 0.5, the row's z becomes -0.4. An arm
        // of zero length has no slope and is left alone.
        const float d = row == 0 ? s.x - p.x : s.y - p.y;
        if (d != 0.0f)
            SetFrameAxisZ(f[part], row, (wheelHubHeight[wheel] - (s.z - upper)) / d);
    };
    // Each call adds a small step scaled by the time step instead of setting an angle. The second
    // part turns one and a half times as fast as the first, and any pedal value other than zero,
    // reverse included, selects the faster pair of rates. A negative second index means there is
    // no second part.
    auto spinPair = [&](int32_t first, int32_t second) {
        const bool gas = gasPedal != 0.0f;
        SetFrameRotation(f[first], 1, false, dt * (gas ? 0.5f : 0.3f));
        if (second >= 0)
            SetFrameRotation(f[second], 1, false, dt * (gas ? 0.75f : 0.45f));
    };

    switch (m_modelIndex) {
    case 407:
        SetFrameRotation(f[20], 0, true, cannonPitch);
        SetFrameRotation(f[20], 2, false, cannonHeading);
        break;
    case 424: {
        spinPair(20, 24);
        tiltWithWheel(21, 0, 1);
        tiltWithWheel(22, 2, 1);
        const CVec3 rear = ModelWheelPosition(this, 1);
        AimFrameBetween(f[23], false, wheelHubHeight[1], wheelHubHeight[3], rear.x, rear.y, rear.z);
        break;
    }
    case 432:
        SetFrameRotation(f[20], 2, true, turretHeading);
        SetFrameRotation(f[21], 0, true, turretPitch);
        break;
    case 601:
        SetFrameRotation(f[20], 2, true, cannonHeading);
        SetFrameRotation(f[21], 0, true, cannonPitch);
        break;
    case 434:
    case 568:
        tiltWithWheel(20, 0, 0);
        tiltWithWheel(22, 1, 0);
        tiltWithWheel(21, 2, 0);
        tiltWithWheel(23, 3, 0);
        spinPair(24, -1);
        break;
    case 443: SetFrameRotation(f[20], 0, true, static_cast<float>(partAngle) * -0.0001f); break;
    case 477: SetFrameRotation(f[20], 0, true, specialPartAngle); break;
    case 486: SetFrameRotation(f[20], 0, true, static_cast<float>(partAngle) * 0.0002f); break;
    case 524:
        if (GetStatus() != VEHICLE_STATUS_WRECKED) {
            SetFrameRotation(f[20], 0, true, -0.17453294f);
            // The turning rate grows with partAngle: 0.01 per unit of time at 0 and 0.03 at 2500.
            // The fixed angle of -0.17453294 is ten degrees, applied after the spin so that the
            // part turns about its own tilted axis.
            specialPartAngle += dt * (static_cast<float>(partAngle) / 2500.0f + 0.5f) * 0.02f;
            SetFrameRotation(f[21], 1, true, specialPartAngle);
            SetFrameRotation(f[21], 0, false, -0.17453294f);
        }
        break;
    case 525: {
        // At a partAngle of 20000 the arm stands at 0.4 radians. The hook part takes the same
        // angle off again, which keeps it level while nothing is towed; with a car in tow it also
        // leans towards the coupling.
        const float e = 0.4f * static_cast<float>(partAngle) / 20000.0f;
        SetFrameRotation(f[20], 0, true, e);
        CVec3 hook, coupling;
        CVehicleEntity* towedCar = towed;
        if (towedCar && towedCar->TowHookPosition(hook, true) && TowCouplingPosition(coupling, true, towedCar)) {
            const CPlacementMatrix& m = GetFullMatrix();
            const CVec3 d = hook - coupling;
            constexpr float kArm = 1.0f;
            // The hook may stray further than the arm's length for a moment; the angles then stop at a right angle.
            const float pitch = std::asin(std::clamp(CVec3::Dot(d, m.forward) / kArm, -1.0f, 1.0f));
            const float yaw = std::asin(std::clamp(-CVec3::Dot(d, m.right) / kArm, -1.0f, 1.0f));
            SetFrameRotation(f[21], 0, true, pitch - e);
            SetFrameRotation(f[21], 1, false, yaw);
        } else {
            SetFrameRotation(f[21], 0, true, -e);
        }
        break;
    }
    case 530:
        if (f[20]) {
            CVec3 rest;
            CVehicleModelDef* def = DrawModelOf(this);
            if (def && def->GetFramePosition(&rest, 20)) {
                SgMatrix* fm = SgFrameGetMatrix(f[20]);
                // The height is built from the model's rest position each time, so the offset does
                // not pile up from frame to frame. A partAngle of 500 lifts the part by 0.3.
                fm->pos = {rest.x, rest.y, rest.z + static_cast<float>(partAngle) * 0.0006f};
                SgFrameMarkDirty(f[20]);
            }
        }
        break;
    case 531: SetFrameRotation(f[20], 0, true, 0.4f * static_cast<float>(partAngle) / 20000.0f); break;
    case 532: {
        if (specialPartAngle > 2.0f * kPi)
            specialPartAngle -= 2.0f * kPi;
        // Only forward motion turns this part: the clamp drops reverse speed to zero and caps the
        // rate at 0.1 per unit of time.
        specialPartAngle -= dt * std::clamp(CVec3::Dot(moveSpeed, GetFullMatrix().forward), 0.0f, 0.1f);
        SetFrameRotation(f[21], 0, true, specialPartAngle);
        const CVec3 front = ModelWheelPosition(this, 0);
        AimFrameBetween(f[20], true, wheelHubHeight[0], wheelHubHeight[2], front.x, front.y, front.z);
        const CPlacementMatrix& m = GetFullMatrix();
        // The lean follows the car's sideways slope, limited to 30 degrees either way. When the
        // car's up axis no longer points upwards the target is zero, so the part eases back to
        // level.
        float a = 0.0f;
        if (m.up.z > 0.0f)
            a = std::clamp(std::asin(std::clamp(m.right.z, -1.0f, 1.0f)), -0.5235988f, 0.5235988f);
        // Raising 0.95 to the time step makes the smoothing independent of the frame rate: a step
        // of 1 keeps 95 percent of the old lean, and two steps of 1 keep as much as one step of 2.
        const float k = std::pow(0.95f, dt);
        turretHeading = k * turretHeading + a * (1.0f - k);
        SetFrameRotation(f[1], 1, true, turretHeading);
        break;
    }
    default:
        break;
    }

    if (m_modelIndex == 495 ||
        ((handlingFlags & (1u << 16)) && (handlingFlags & (1u << 17)) && vehicleKind != 1)) {
        // The axle parts 20 and 21 are aimed between the hub heights of the two wheels on each
        // axle, using one wheel's model position for the place of the axle.
        const CVec3 front = ModelWheelPosition(this, 0), rear = ModelWheelPosition(this, 1);
        AimFrameBetween(f[20], true, wheelHubHeight[0], wheelHubHeight[2], front.x, front.y, front.z);
        AimFrameBetween(f[21], false, wheelHubHeight[1], wheelHubHeight[3], rear.x, rear.y, rear.z);
    }
}

// Gives a wheel part's turn about the car's up axis, in radians. Bit 1 of flags removes the
// steering but not the half turn of the left-hand wheels.
float CCarEntity::WheelSteerAngle(int32_t partId, int32_t flags) const
{
    const bool front = partId == 2 || partId == 5;
    const bool left = partId == 5 || partId == 6 || partId == 7;
    float angle = 0.0f;
    if (front)
        angle = (handlingFlags & (1u << 5)) ? 0.0f : steerAngle;
    else if (handlingFlags & (1u << 5))
        angle = -steerAngle;
    else if (handlingFlags & (1u << 6))
        angle = rearSteerAngle;
    if (flags & 2)
        angle = 0.0f;
    else if (angle != 0.0f) {
        const bool inner = front ? (left ? angle < 0.0f : angle > 0.0f) : (left ? angle > 0.0f : angle < 0.0f);
        if (inner)
            angle *= 0.6f;
    }
    // Left-hand wheels are turned round by half a turn so that their outer face points away from
    // the car. That also reverses their axle, which is why PlaceWheel uses a side of -1 for their
    // spin.
    if (left)
        angle += kPi;
    return angle;
}

CCarEntity::CWheelSize CCarEntity::WheelDrawSize(int32_t partId) const
{
    const bool rear = partId != 2 && partId != 5;
    const CVehicleModelDef* def = DrawModelOf(this);
    const float frontSize = def ? def->frontWheelScale : 1.0f;
    const float rearSize = def ? def->rearWheelScale : 1.0f;
    CWheelSize out{};
    // Without a wheel model of its own, the front wheel is sized by upgradeFactor and the rear one
    // by the ratio of the two model sizes. With a factor of 1, a front size of 0.7 and a rear size
    // of 0.84, the rear scale is 1.2 and the width 1. The zero checks guard both divisions.
    if (def && def->wheelModelId == -1) {
        const float scale = upgradeFactor;
        out.scale = rear && frontSize != 0.0f ? scale * rearSize / frontSize : scale;
        out.width = scale != 0.0f ? frontSize / (0.7f * scale) : 1.0f;
    } else {
        out.scale = rear ? rearSize : frontSize;
        out.width = 1.0f;
    }
    if (vehicleKind != 1 && vehicleKind != 2)
        out.width *= TyreWidthFactor(handlingFlags, rear);
    if (m_modelIndex == 571)
        out.width *= 3.0f;
    return out;
}

// Rebuilds one wheel frame from scratch out of size, spin, tilt, steering and hub height. Parts 3
// and 6 have no wheel data of their own and borrow that of the rear wheels 3 and 1. An absent
// frame or a part that is not a wheel is ignored.
void CCarEntity::PlaceWheel(int32_t partId, int32_t flags)
{
    if (partId < 0 || partId >= kPartCount || !partFrames[partId])
        return;
    SgFrame* frame = partFrames[partId];
    int32_t wheel;
    switch (partId) {
    case 2: wheel = 2; break;
    case 5: wheel = 0; break;
    case 3: case 4: wheel = 3; break;
    case 6: case 7: wheel = 1; break;
    default: return;
    }
    const bool front = wheel == 0 || wheel == 2;
    const float side = wheel <= 1 ? -1.0f : 1.0f;
    const uint32_t modelFlags = handling ? handling->modelFlags : 0u;
    // Must be read before the transforms below, because the first one replaces the whole matrix,
    // position included. The x and y kept here are put back by the final translation.
    const CVec3 at = FramePosition(frame);

    // 1, 2, 3.
    float steer = WheelSteerAngle(partId, flags);
    CWheelSize size = WheelDrawSize(partId);
    float spin = side * wheelRotation[wheel];
    float raise = 0.0f;
    // These two parts of model 532 are drawn as larger wheels of size 1.7: they spin at half the
    // rate and are raised to suit. With a rear size of 0.7 the raise is 0.45.
    if (m_modelIndex == 532 && (partId == 3 || partId == 6)) {
        const CVehicleModelDef* def = DrawModelOf(this);
        const float frontSize = def ? def->frontWheelScale : 1.0f;
        const float rearSize = def ? def->rearWheelScale : 1.0f;
        if (frontSize != 0.0f)
            size.scale *= 1.7f / frontSize;
        raise = (1.7f - rearSize) * 0.45f;
        spin *= 0.5f;
    }
    // A wheel in damage state 1 wobbles by up to 0.3 radians either way, once per turn, because
    // the sine follows its own rotation. Part 5 of model 513 is held at zero instead and takes no
    // wobble.
    if (m_modelIndex == 513 && partId == 5)
        steer = 0.0f;
    else if (vehicleKind != 3 && damageState.WheelState(wheel) == 1)
        steer += std::sin(wheelRotation[wheel]) * 0.3f;

    // 5. Tilt about y.
    float tilt = 0.0f;
    // Flipping bit 1 gives the wheel across the same axle: 0 with 2, and 1 with 3.
    const int32_t other = wheel ^ 2;
    const bool hover = (CCheatCodes::flags[kCheatWaterHover] || m_modelIndex == 539) && wheelCompression[wheel] < 1.0f &&
                       !HasVehicleFlag(kFlagSinking);
    // Model flag bits 16 to 19 concern the front wheels and 20 to 23 the rear. Bits 17 and 21
    // choose the tilt of a joined axle, 16 and 20 switch off the tilt from ride height, and 19 and
    // 23 reverse it. The joined axle is tested first and wins over hovering.
    if ((carFlags & kCarFlagRawProbeFractions) || (handlingFlags & (1u << 17)) ||
        (modelFlags & (1u << (front ? 17 : 21)))) {
        // The angle comes from the height gap between the two hubs over the distance between them,
        // twice the frame's x. A gap of 0.1 across 1.6 gives about 0.06 radians.
        tilt = std::atan2(-(side * (wheelHubHeight[wheel] - wheelHubHeight[other])), 2.0f * std::fabs(at.x));
    } else if (hover) {
        // A quarter turn lays the wheel flat for hovering. Bit 2 of flags suppresses this tilt and
        // bit 3 the spray, each without affecting the other.
        if (!(flags & 4))
            tilt = side * -kPi / 2.0f;
        if (!(flags & 8))
            HoverSpray(wheel, side);
    } else if (!(flags & 1) && !(modelFlags & (1u << (front ? 16 : 20)))) {
        const float half = DrawWheelSize(this, !front) * 0.5f;
        const float ride = rideHeightFront + wheelHubHeight[wheel] - half;
        // The clamp keeps the arcsine defined when the offset is larger than 1.
        tilt = std::asin(std::clamp(-(side * ride), -1.0f, 1.0f));
        if (modelFlags & (1u << (front ? 19 : 23)))
            tilt = -tilt;
    }

    // 4, 6. Scale, spin about the axle, tilt, steer, then the hub's place.
    SgMatrix scale{};
    // The axle lies along x, so the width factor stretches the wheel only sideways and leaves it
    // round.
    scale.right.x = size.scale * size.width;
    scale.up.y = size.scale;
    scale.at.z = size.scale;
    SgFrameTransform(frame, &scale, SG_COMBINE_REPLACE);
    const SgV3d x{1.0f, 0.0f, 0.0f}, y{0.0f, 1.0f, 0.0f}, z{0.0f, 0.0f, 1.0f};
    if (vehicleKind != 3) {
        // The angles are kept in radians and the rotate call takes degrees, hence the factor. Spin
        // has to come before tilt and steering, otherwise the wheel would roll about the car's
        // axis instead of its own axle.
        SgFrameRotate(frame, &x, spin * 57.29578f, SG_COMBINE_POST);
        if (tilt != 0.0f)
            SgFrameRotate(frame, &y, tilt * 57.29578f, SG_COMBINE_POST);
    }
    if (steer != 0.0f)
        SgFrameRotate(frame, &z, steer * 57.29578f, SG_COMBINE_POST);
    const SgV3d hub{at.x, at.y, wheelHubHeight[wheel] + raise};
    SgFrameTranslate(frame, &hub, SG_COMBINE_POST);
}

void CCarEntity::HoverSpray(int32_t wheel, float side)
{
    const CCollisionContact& contact = wheelContacts[wheel];
    const CPlacementMatrix& m = GetFullMatrix();
    const CVec3 velocity = moveSpeed * 0.5f + m.right * side;
    const uint8_t surface = contact.surfaceB;
    // Over water the two effects take turns by frame number, and the one for even frames starts 2
    // units higher. Surfaces of adhesion class 4 throw up sand, and other surfaces nothing. The
    // velocity combines half the car's speed with a push out to the wheel's side.
    if (CSurfaceTable::ms_table.GetFlagBit15(surface)) {
        const bool even = (CFrameClock::frameCounter & 1u) == 0;
        if (CFxEffectInstance* fx = CFxSystem::PreCreated(even ? CFxSystem::FX_WATERSPLASH : CFxSystem::FX_SPLASH))
            fx->EmitParticle(even ? contact.point + CVec3(0.0f, 0.0f, 2.0f) : contact.point, velocity,
                             CFxParticleParams(), 0, 0.0f, -1.0f, 1.2f, 0.6f);
    } else if (CSurfaceTable::ms_table.AdhesionClassOf(surface) == 4) {
        if (CFxEffectInstance* fx = CFxSystem::PreCreated(CFxSystem::FX_SAND))
            fx->EmitParticle(contact.point, velocity, CFxParticleParams(0.81f, 0.67f, 0.57f, 0.35f, 1.0f, 1.0f, 1.0f),
                             0, 0.0f, -1.0f, 1.2f, 0.6f);
    }
}

// Handles one door, bonnet or boot per call. The lowest bit of the damage state marks a part that
// hangs loose: 0 becomes 1 and 2 becomes 3 when it is knocked open, and shutting takes the 1 off
// again, so the damage recorded by the rest is kept.
void CCarEntity::ProcessHingedPart(int32_t partId, int32_t door)
{
    if (partId < 0 || partId >= kPartCount || !partFrames[partId] || door < 0 || door > 5)
        return;
    SgFrame* frame = partFrames[partId];
    CVehicleDoor& d = doors[door];
    const CPlacementMatrix& m = GetFullMatrix();
    const CVec3 hinge = MultiplyDirection(m, FramePosition(frame));
    const uint8_t status = GetStatus();

    // 1. Knocked open.
    uint8_t state = damageState.DoorState(door);
    if ((state == 0 || state == 2) && door != 0 &&
        (status == VEHICLE_STATUS_PLAYER || status == VEHICLE_STATUS_PHYSICS) && m_damageImpulse > 100.0f &&
        DoorsCanSwingOpen()) {
        // Door 0, the bonnet, is never knocked open here; the others need a hit above 100 on a car
        // under player or physics status. The hit point is passed relative to the car's position.
        if (d.ShouldSwingOpen(this, prevMoveSpeed, prevTurnSpeed, m_damagePoint - GetPosition())) {
            ++state;
            damageState.SetDoorState(door, state);
        }
    }
    if (state != 1 && state != 3)
        return;

    // 2. Swinging.
    if (door == 0 && d.stopState == 1)
        d.angularSpeed += (std::sin(d.angle) + 0.1f) * 0.05f * CVec3::Dot(moveSpeed, m.forward);
    // A true result means the part has fallen shut, so its state drops back, 3 to 2 for example,
    // and it stops swinging from the next call. The sound events run from 84 for door 0 to 89 for
    // door 5.
    if (d.Process(this, prevMoveSpeed, prevTurnSpeed, hinge)) {
        damageState.SetDoorState(door, static_cast<uint8_t>(state - 1));
        soundEmitter.OnEvent(84 + door, 0.0f);
    }
    SetFrameRotation(frame, d.axis, true, d.angle);

    // 3. A fully open bonnet tears off at speed.
    if (door == 0 && d.stopState == 1 && CVec3::Dot(moveSpeed, m.forward) > 0.4f) {
        CObjectEntity* bonnet = DetachPart(kBonnetPart, 2);
        if (bonnet) {
            soundEmitter.PlayDetachedPartSound(93, bonnet);
            const float sign = GameRandomUnit() > 0.5f ? 1.0f : -1.0f;
            // The loose bonnet keeps 0.4 of the car's speed, so it falls behind, and it is thrown
            // upwards and slightly to a random side.
            bonnet->moveSpeed = moveSpeed * 0.4f + m.up * 0.5f + m.right * (0.1f * sign);
            bonnet->ApplyImpulse(true, m.up * 10.0f, m.forward);
        }
        // Done whether or not an object could be created, so the bonnet on the car disappears
        // either way.
        ShowPartState(frame, 0);
        damageState.SetDoorState(0, CVehicleDamageState::kDoorMissing);
    }
}

// Tears the bonnet off only if it already hangs loose and stands open by more than 0.4 of its full
// angle; otherwise it returns null and changes nothing. Absolute values are compared because a
// hinge may open towards negative angles.
CObjectEntity* CCarEntity::KnockBonnetOff()
{
    SgFrame* frame = partFrames[kBonnetPart];
    const CVehicleDoor& d = doors[0];
    const uint8_t state = damageState.DoorState(0);
    if (!frame || (state != 1 && state != 3) || !(std::fabs(d.angle) > 0.4f * std::fabs(d.openAngle)))
        return nullptr;
    CObjectEntity* bonnet = DetachPart(kBonnetPart, 2);
    soundEmitter.PlayDetachedPartSound(93, bonnet);
    ShowPartState(frame, 0);
    damageState.SetDoorState(0, CVehicleDamageState::kDoorMissing);
    return bonnet;
}

void CCarEntity::Draw()
{
    // The stamp lies 3000 ms ahead of the present, so it must not be read as the moment of the
    // last draw.
    lastDrawTime = CFrameClock::gameTimeMs + 3000;
    // The old state is put back at the very end, so an early return added in between would leave
    // the changed state on for whatever is drawn next.
    const intptr_t kept = ms_drawHooks.getRenderState(kRenderStateCulling);
    ms_drawHooks.setRenderState(kRenderStateCulling, 1);

    // 3. The whole clump, or under the cheat only the wheels.
    static const int32_t kWheelParts[6] = {2, 5, 4, 7, 3, 6};
    if (CCheatCodes::flags[kCheatWheelsOnly]) {
        for (int32_t part : kWheelParts)
            RenderFrameAtomics(partFrames[part]);
    } else {
        CVehicleEntity::Draw();
    }

    // 4. Model 432's road wheels along their lines.
    const CCollisionLine* lines = WheelLinesOf(this, 12);
    if (m_modelIndex == 432 && lines && probeLineLength[0] != 0.0f) {
        // The part of the line beyond the suspension travel is taken off the compression. With
        // length 1 and travel 0.3, free is 0.7, so a compression of 0.9 puts the wheel 0.2 of the
        // way along its line, and anything below 0.7 leaves it at the start.
        const float free = (probeLineLength[0] - suspensionTravel[0]) / probeLineLength[0];
        for (int32_t line = 4; line < 12; ++line) {
            SgFrame* frame = partFrames[line < 8 ? 7 : 4];
            if (!frame)
                continue;
            const float f = std::max(roadWheelCompression[line - 4] - free, 0.0f);
            const CVec3 p = lines[line].start + (lines[line].end - lines[line].start) * f;
            SgMatrix* fm = SgFrameGetMatrix(frame);
            const SgV3d kept = fm->pos;
            fm->pos = {p.x, p.y, p.z};
            SgFrameMarkDirty(frame);
            RenderFrameAtomics(frame);
            // Puts the frame back where PlaceWheel left it, since the next PrepareDraw reads x and
            // y from this frame and would otherwise keep the last road wheel's place.
            fm->pos = kept;
            SgFrameMarkDirty(frame);
        }
    }

    // 5. Headlight beams.
    if (HasOwnLamps()) {
        const CPlacementMatrix& m = GetFullMatrix();
        if (lightBits & 1u)
            DrawHeadlightBeam(0, m, true);
        if (lightBits & 2u)
            DrawHeadlightBeam(0, m, false);
    }
    ms_drawHooks.setRenderState(kRenderStateCulling, kept);
}

// Swaps the car's replacement texture into a material just before drawing. The material is
// returned on every path, and one without a texture is left as it is.
SgMaterial* CCarEntity::ApplyReplacementTexture(SgMaterial* material, void* car)
{
    if (!material || !material->texture || !car)
        return material;
    s_savedTexture = material->texture;
    // The extra reference keeps the original texture alive while the material points to another
    // one. RestoreReplacementTexture gives it up again, so the two calls must stay in pairs.
    SgTextureAddRef(s_savedTexture);
    SgMaterialSetTexture(material, static_cast<CCarEntity*>(car)->replacementTexture);
    return material;
}

SgMaterial* CCarEntity::RestoreReplacementTexture(SgMaterial* material, void*)
{
    // Nothing has been saved when the apply step skipped this material, and then there is nothing
    // to undo.
    if (!material || !s_savedTexture)
        return material;
    // The texture goes back into the material before the extra reference is released, so the count
    // cannot reach zero in between. Clearing the slot keeps a later call from restoring it twice.
    SgMaterialSetTexture(material, s_savedTexture);
    SgTextureDestroy(s_savedTexture);
    s_savedTexture = nullptr;
    return material;
}
