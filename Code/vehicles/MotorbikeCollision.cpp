// The motorbike in the collision step and when drawn: contacts with the wheel lines and the player rider's body,
// burst and missing tyres, blowing up, the lean matrix and the posing of forks, swing arm, wheels and chassis.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/GamePlugins.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/ShadowStore.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

constexpr uint32_t kPhysNoWheelLines = (1u << 12) | (1u << 15);
constexpr uint32_t kBikePhysWrecked = 1u << 29;
constexpr uint64_t kFlagWheelHeights = 1ull << 24;
constexpr uint64_t kBikeTyresProtected = 1ull << 31;
constexpr uint64_t kFlagSinking = 1ull << 30;
constexpr uint64_t kFlagPoliceLights = 1ull << 15;
constexpr uint8_t kBumpySurface = 178;
constexpr int32_t kFrontSeatDummy = 4;
constexpr int32_t kPoliceBikeModel = 523;
constexpr uint32_t kRenderFlagWrecked = 0x4000;

constexpr int32_t kChassis = 1, kForksFront = 2, kForksRear = 3, kWheelFront = 4, kWheelRear = 5, kMudguard = 6,
                  kHandlebars = 7;

// Null when the store has no such model or when the model is not a vehicle. The type is tested
// before the cast, so callers need only handle null.
const CVehicleModelDef* ModelOf(const CWorldEntity* e)
{
    CModelDef* def = CModelDefStore::Get(e->m_modelIndex);
    return def && def->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<const CVehicleModelDef*>(def) : nullptr;
}

// Gives the full wheel size, not the radius, so callers halve it. Without a vehicle model it falls
// back to 1.0, which keeps the divisions by half a wheel away from zero.
float WheelSize(const CWorldEntity* e, bool rear)
{
    const CVehicleModelDef* def = ModelOf(e);
    return def ? (rear ? def->rearWheelScale : def->frontWheelScale) : 1.0f;
}

const CVec3 kAxisX(1.0f, 0.0f, 0.0f);
const CVec3 kAxisY(0.0f, 1.0f, 0.0f);
const CVec3 kAxisZ(0.0f, 0.0f, 1.0f);

} // namespace

// Angles come in radians and are converted to degrees for the frame calls. The first rotation
// replaces the frame's matrix, so nothing builds up from one draw to the next. The optional second
// turn and then the translation are applied after it, which leaves the position unrotated.
void CMotorbikeEntity::PosePart(SgFrame* frame, const CVec3& at, const CVec3& axis, float angle, const CVec3* axis2,
                                float angle2)
{
    if (!frame)
        return;
    const SgV3d first{axis.x, axis.y, axis.z};
    SgFrameRotate(frame, &first, angle * 57.29578f, SG_COMBINE_REPLACE);
    if (axis2) {
        const SgV3d second{axis2->x, axis2->y, axis2->z};
        SgFrameRotate(frame, &second, angle2 * 57.29578f, SG_COMBINE_POST);
    }
    const SgV3d position{at.x, at.y, at.z};
    SgFrameTranslate(frame, &position, SG_COMBINE_POST);
}

// Returns only the body contacts written to the caller's array, the bike's own first and the
// rider's after them. Wheel line hits are not in that count; they go into the wheel members
// through TakeWheelLineHits.
int32_t CMotorbikeEntity::CollideWith(CWorldEntity* other, CCollisionContact* contacts)
{
    // This flag makes PrepareWheelsForDraw run the tyre wobble and move the hubs, so a traffic
    // bike does not get either from here.
    if (GetStatus() != VEHICLE_STATUS_TRAFFIC)
        vehicleFlags |= kFlagWheelHeights;
    // Taken before TakeWheelLineHits receives the live array, so that call has both the old and
    // the new compressions to work with.
    float before[4];
    std::copy(std::begin(wheelCompression), std::end(wheelCompression), before);

    CCollisionShape* mine = GetCollisionShape();
    CCollisionShape* theirs = other->GetCollisionShape();
    if (!mine || !theirs || !m_matrix)
        return 0;
    CCollisionShapeData* myData = mine->data;
    const uint8_t savedLines = myData ? myData->numLines : 0;
    // Lines never touch peds: peds are not driven over by the wheel lines.
    const bool linesOff = HasPhys(kPhysNoWheelLines) || other->GetType() == ENTITY_TYPE_PED;
    // With the count at zero the shape test has no wheel lines to run, and the line count read
    // further down is zero too.
    if (myData && linesOff)
        myData->numLines = 0;

    if (!other->m_matrix) {
        // The placement is copied before the matrix is made, so the matrix is built from the
        // placement as it stood before the call.
        CSimplePlacement simple = other->m_placement;
        other->EnsureMatrix();
        simple.BuildMatrix(*other->m_matrix);
    }
    // Both buffers are static and keep the results of the previous call. Only the first entries,
    // one per line, are reset to 1.0, the value that stands for a line that touched nothing, so
    // read no further than that count.
    static CCollisionContact lineContacts[256];
    static float lineValues[256];
    const int32_t lines = myData ? myData->numLines : 0;
    for (int32_t i = 0; i < lines; ++i)
        lineValues[i] = 1.0f;
    int32_t n = CCollisionTests::ShapeVsShape(*m_matrix, *mine, *other->m_matrix, *theirs, contacts, lineContacts,
                                              lineValues, false);

    // The player rider's own body, at the front seat.
    CCollisionShape* riderShape = driver ? driver->GetCollisionShape() : nullptr;
    // The rider is tested only while the frame counter is not zero and only if his shape brings no
    // lines of its own, because the line buffers handed to his test have room for just one entry.
    if (riderShape && playerRiderFrames != 0 && !(riderShape->data && riderShape->data->numLines > 0)) {
        const CVehicleModelDef* def = ModelOf(this);
        const CVec3 seat = def && def->structure ? def->structure->dummies[kFrontSeatDummy] : CVec3(0.0f, 0.0f, 0.0f);
        CPlacementMatrix at = *m_matrix;
        // With both fields cleared, the local matrix neither points at nor owns anything attached
        // to the bike's matrix. Only the orientation is kept, and the position is moved to the
        // seat.
        at.attached = nullptr;
        at.ownsAttached = 0;
        at.position = MultiplyPoint(*m_matrix, seat);
        // The body has no lines; its test keeps clear of the bike's line results.
        CCollisionContact riderContacts[CCollisionTests::NUM_CONTACT_SLOTS];
        CCollisionContact noLineContacts[1];
        float noLineValues[1] = {1.0f};
        const int32_t found = CCollisionTests::ShapeVsShape(at, *riderShape, *other->m_matrix, *theirs, riderContacts,
                                                            noLineContacts, noLineValues, false);
        if (found > 0) {
            // At a count of exactly 1, a hit drops the rider's contacts and zeroes the counter,
            // which ends the rider test until the counter is set again. With other non-zero counts
            // his contacts join the bike's.
            if (playerRiderFrames == 1) {
                playerRiderFrames = 0;
            } else {
                // Contacts are appended behind the bike's own and stop at the slot limit, so the
                // caller's array cannot overrun. Those with piece 0 on the rider's side are left
                // out.
                for (int32_t i = 0; i < found && n < CCollisionTests::NUM_CONTACT_SLOTS; ++i)
                    if (riderContacts[i].pieceA != 0)
                        contacts[n++] = riderContacts[i];
            }
        }
    }

    bool lineHit = false;
    if (myData && linesOff) {
        myData->numLines = 4;
    } else {
        lineHit = TakeWheelLineHits(other, lines, lineValues, lineContacts, before,
                                    CWheelLines{wheelCompression, wheelContacts, wheelGroundEntity, wheelGroundOffset});
        if (myData)
            myData->numLines = savedLines;
    }

    // A wheel line hit alone is enough to note the contact on both sides, though a building is not
    // told. The touching-fixed flag below needs a body contact, so wheels merely standing on a
    // building do not set it.
    if (n > 0 || lineHit) {
        NoteContactWith(other);
        if (!other->IsBuilding())
            if (CPhysicalEntity* p = AsPhysical(other))
                p->NoteContactWith(this);
        const CPhysicalEntity* po = AsPhysical(other);
        if (n > 0 && (other->IsBuilding() ||
                      (other->GetType() == ENTITY_TYPE_OBJECT && po && (po->m_physicalFlags & PHYS_FIXED))))
            m_flags |= ENTITY_FLAG_TOUCHING_FIXED;
    }
    return n;
}

// Returns true only when the tyre goes from intact to burst. Protected or wrecked bikes, unknown
// tyre numbers and tyres already burst or missing return false and change nothing.
bool CMotorbikeEntity::PunctureTyre(int32_t tyre, bool jolt)
{
    if (HasVehicleFlag(kBikeTyresProtected) || HasPhys(kBikePhysWrecked))
        return false;
    // Part numbers 13 and 15 map to the front tyre (0) and the rear tyre (1); 0 and 1 pass through
    // as they are. A value such as 7 stays 7 and is refused by the range test.
    const int32_t index = tyre == 15 ? 1 : tyre == 13 ? 0 : tyre;
    if (index < 0 || index > 1 || tyreState[index] != 0)
        return false;
    tyreState[index] = 1;
    soundEmitter.OnEvent(90, 0.0f);
    if (GetStatus() == VEHICLE_STATUS_TRAFFIC)
        CTrafficControl::SwitchToPhysicalDriving(this);
    if (jolt && m_matrix) {
        const CPlacementMatrix& m = *m_matrix;
        // Each factor is centred on zero: a random 0.75 gives 0.03 - 0.02 = 0.01. The first
        // impulse pushes the bike sideways, the second pushes sideways at a point ahead of the
        // centre and so turns it.
        const float u = GameRandomUnit() * 0.04f - 0.02f;
        const float u2 = GameRandomUnit() * 0.04f - 0.02f;
        ApplyMoveImpulse(m.right * (m_mass * u));
        ApplyImpulseAtPoint(m.right * (m_turnMass * u2), m.forward);
    }
    return true;
}

// Alters the wheel compressions, where 1.0 means no ground contact and lower values mean a more
// compressed line. For each wheel a burst tyre, a missing tyre or a bumpy surface comes first;
// soft ground is considered only when none of these applied.
void CMotorbikeEntity::ApplyTyreWobble()
{
    const float f = m_matrix ? std::fabs(CVec3::Dot(moveSpeed, m_matrix->forward)) : 0.0f;
    const int32_t c = static_cast<int32_t>(f * 40.0f) + 98;
    const uint32_t modelFlags = handling ? handling->modelFlags : 0u;
    // The part k of a line's length that is not suspension travel, as a fraction of the whole
    // line. With length 0.5, travel 0.3 and k 0.2 it is 0.2 * 0.2 / 0.5 = 0.08. A line of zero
    // length gives 0 instead of dividing by it.
    auto share = [this](int32_t line, float k) {
        return probeLineLength[line] != 0.0f
                   ? (probeLineLength[line] - suspensionTravel[line]) * k / probeLineLength[line]
                   : 0.0f;
    };
    for (int32_t w = 0; w < 2; ++w) {
        const int32_t a = 2 * w, b = 2 * w + 1;
        bool handled[2] = {false, false};
        if (tyreState[w] == 1) {
            const float r = static_cast<float>(GameRandom() & 0xFFFF) / 65536.0f;
            // The faster the bike, the more often the flat tyre misses its drop. At a forward
            // speed of 1.0, c is 138 and the test passes for r below about 0.72; at very low speed
            // c is at most 100 and it passes every time.
            if (static_cast<int32_t>(r * static_cast<float>(c)) < 100)
                for (int32_t i : {a, b})
                    wheelCompression[i] = std::min(wheelCompression[i] + share(i, 0.2f), 1.0f);
            handled[0] = handled[1] = true;
        } else if (tyreState[w] == 2) {
            // Both lines are set to the no-contact value, so a missing tyre carries nothing.
            wheelCompression[a] = wheelCompression[b] = 1.0f;
            handled[0] = handled[1] = true;
        } else {
            const bool bumpy = (wheelCompression[a] < 1.0f && wheelContacts[a].surfaceB == kBumpySurface) ||
                               (wheelCompression[b] < 1.0f && wheelContacts[b].surfaceB == kBumpySurface);
            const float half = WheelSize(this, w == 1) * 0.5f;
            if (bumpy && half > 0.0f) {
                // The wheel angle between two bumps. A radius of 0.3 gives 5 radians, which is 1.5
                // units of rolled ground; above speed 0.3 the spacing grows, so at 0.6 it is 10
                // radians.
                float l = 1.5f / half;
                if (f > 0.3f)
                    l *= f / 0.3f;
                const float now = wheelRotation[w];
                const float before = now - wheelSpinRate[w] * CFrameClock::timeStep;
                // A bump falls in the frame in which the rotation passes a multiple of l: with l =
                // 5, going from 4.8 to 5.1 triggers it. Comparing floors works for either
                // direction of spin. The wheel counts as handled in the frames between bumps too,
                // so it never also sinks.
                if (std::floor(now / l) != std::floor(before / l))
                    for (int32_t i : {a, b})
                        wheelCompression[i] = std::max(wheelCompression[i] - share(i, 0.3f), 0.2f);
                handled[0] = handled[1] = true;
            }
        }
        for (int32_t k = 0; k < 2; ++k) {
            const int32_t i = a + k;
            if (handled[k] || !(wheelCompression[i] < 1.0f) || m_modelIndex == 432 ||
                CSurfaceTable::ms_table.AdhesionClassOf(wheelContacts[i].surfaceB) != 4)
                continue;
            const float sink = (modelFlags & (1u << 21)) ? 0.1f : (modelFlags & (1u << 20)) ? 0.15f : 0.25f;
            // The sinking lessens with speed and rain but keeps at least 0.4 of its strength. Dry
            // at speed 0.1 the factor is about 0.77; at speed 0.3 the sum gives 0.3 and the floor
            // of 0.4 takes over.
            const float depth = std::max(1.0f - 2.333f * f - 0.7f * CWeatherSystem::rain, 0.4f);
            wheelCompression[i] = std::min(wheelCompression[i] + share(i, sink * depth), 1.0f);
        }
    }
}

// Does nothing unless the bike can be damaged. The wrecked status, the physics flag and the zero
// health are set before the explosion starts, so whatever the explosion does to this bike meets it
// as a wreck.
void CMotorbikeEntity::Wreck(CWorldEntity* culprit, bool flag)
{
    if (!HasVehicleFlag(VehicleFlag::canBeDamaged))
        return;
    moveSpeed.z += 0.13f;
    SetStatus(VEHICLE_STATUS_WRECKED);
    m_physicalFlags |= kBikePhysWrecked;
    // The first byte of a render object tells its kind, and only kind 2 is a clump. Without this
    // test the cast below could walk the atomic list of something that has none.
    if (m_renderObject && *reinterpret_cast<const uint8_t*>(m_renderObject) == 2) {
        SgClump* clump = reinterpret_cast<SgClump*>(m_renderObject);
        // The list is circular, so the walk ends on returning to the head link in the clump. The
        // wrecked bit is added to each atomic's flags and the others are kept.
        for (SgLink* l = clump->atomics.next; l != &clump->atomics; l = l->next) {
            SgAtomic* atomic = SG_LINK_OWNER(l, SgAtomic, inClump);
            SetAtomicFlagsValue(atomic, static_cast<uint16_t>(GetAtomicFlags(atomic) | kRenderFlagWrecked));
        }
    }
    health = 0.0f;
    blowUpTimer = 0;
    const CVec3 pos = GetPosition();
    CGameCamera::ShakeFromPoint(0.4f, pos.x, pos.y, pos.z);
    NotifyOccupantsWrecked();
    bombState = static_cast<uint8_t>(bombState & ~0x18u);
    vehicleFlags &= ~(VehicleFlag::engineOn | VehicleFlag::lightsOn);
    SetCountedAsPolice(false);
    CExplosionManager::StartExplosion(this, culprit, 4, pos, 0, true, flag);
    CKillFrenzy::RegisterVehicleDestroyed(this, 0);
}

// Builds the leaning matrix once per frame; the bike's own matrix stays upright.
// PrepareWheelsForDraw clears leanApplied to force a new one, and later calls return at once.
void CMotorbikeEntity::ApplyLean()
{
    if (leanApplied)
        return;
    const float lean = riderState.leanAngle;
    CPlacementMatrix r;
    r.MakeRotationX(-0.05f * std::fabs(lean));
    r.TurnAboutY(lean);
    const CPlacementMatrix& placement = GetFullMatrix();
    leanMatrix = MultiplyMatrices(placement, r);
    const CCollisionShape* shape = GetCollisionShape();
    const float low = shape ? shape->box.min.z : 0.0f;
    // Rolling about the origin would lift the underside off the ground, so the body is lowered by
    // what the tilt takes away. With the box bottom at -0.6 and a lean of 0.5 radians the shift is
    // -0.6 * 0.12, about -0.07.
    leanMatrix.position += placement.up * (low * (1.0f - std::cos(lean)));
    leanApplied = 1;
}

void CMotorbikeEntity::PrepareDraw()
{
    // PoseParts reads the hub heights and wheel rotations that this call updates. In the other
    // order the parts would be drawn with the previous frame's values.
    PrepareWheelsForDraw(false);
    PoseParts(false);
}

void CMotorbikeEntity::PrepareWheelsForDraw(bool bicycle)
{
    CVehicleEntity::PrepareDraw();
    const CCollisionShape* shape = GetCollisionShape();
    // Lines stay null unless the shape has at least four real lines and no discs. Hub heights and
    // wheel spin are then left as they were.
    const CCollisionShapeData* data = shape ? shape->data : nullptr;
    const CCollisionLine* lines =
        data && data->lines && !data->HasDiscs() && data->numLines >= 4 ? data->Lines() : nullptr;
    const float dt = CFrameClock::timeStep;

    // 2. Wheel heights follow the suspension.
    if (HasVehicleFlag(kFlagWheelHeights)) {
        ApplyTyreWobble();
        for (int32_t w = 0; w < 2 && lines; ++w) {
            const int32_t a = 2 * w;
            if (probeLineLength[a] == 0.0f)
                continue;
            // j is the compression at which the spring is fully pushed in. With travel 0.3 on a
            // line of 0.5, j is 0.4; a compression of 0.7 gives b = 0.5 and a hub 0.15 below the
            // line's start. Below j the hub stays at the start. Zero travel makes j 1, which would
            // divide by zero.
            const float j = 1.0f - suspensionTravel[a] / probeLineLength[a];
            const float b = j != 1.0f ? (std::min(wheelCompression[a], wheelCompression[a + 1]) - j) / (1.0f - j)
                                      : 0.0f;
            const float target = b > 0.0f ? lines[a].start.z - suspensionTravel[a] * b : lines[a].start.z;
            // Each frame closes three quarters of the gap, so a gap of 0.1 shrinks to 0.025 and
            // the hub does not snap.
            wheelHubHeight[w] += (target - wheelHubHeight[w]) * 0.75f;
        }
    }

    // 3. Skid marks, dust and sparks.
    const CPlacementMatrix& m = GetFullMatrix();
    const float lean = riderState.leanAngle;
    if (GetStatus() < VEHICLE_STATUS_ABANDONED) {
        const float low = shape ? shape->box.min.z : 0.0f;
        for (int32_t w = 0; w < 2; ++w) {
            int32_t line;
            if (w == 0)
                line = !(prevWheelCompression[0] < 1.0f) && prevWheelCompression[1] < 1.0f ? 1 : 0;
            else
                line = !(prevWheelCompression[3] < 1.0f) && prevWheelCompression[2] < 1.0f ? 2 : 3;
            // The contact was found for the upright bike, so marks are moved sideways to sit under
            // the leaning wheel. With a box bottom of -0.6 and a lean of 0.3 the shift is about
            // -0.14 along the right axis.
            const CVec3 point = wheelContacts[line].point + m.right * (0.8f * low * std::sin(lean));
            uint32_t flags = wheelFlags[w];
            if (wheelOnSoftGround[w])
                flags |= 2u;
            if (bicycle ? w == 0 || wheelState[1] == 3 : w == 0 && wheelState[1] != 2)
                flags |= 4u;
            ProcessWheelEffects(wheelState[w], tyreState[w] == 1, wheelContacts[line], point, w, wheelSkidKind[w],
                                wheelFlags[w], prevWheelCompression[line], moveSpeed.Length(), flags);
        }
    }

    // 4. The lean matrix of this frame.
    leanApplied = 0;
    // Without the reset just above, ApplyLean would return at once and keep the last frame's
    // matrix.
    ApplyLean();

    // 5 to 7. Exhaust and overheat smoke, the police bike's flashing lights, the lamps on the leaning body; a
    // bicycle has none of them.
    if (!bicycle) {
        // Speed is held per step of a fiftieth of a second, so 50 * 3.6 = 180 turns it into km/h.
        // The exhaust limit of 130 is a forward speed of about 0.72.
        const float forwardKmh = CVec3::Dot(moveSpeed, m.forward) * 180.0f;
        if (HasVehicleFlag(VehicleFlag::engineOn) && !HasVehicleFlag(kFlagSinking) && !(handlingFlags & (1u << 12)) &&
            forwardKmh < 130.0f)
            EmitExhaust();
        UpdateEngineSmoke();
        if (m_modelIndex == kPoliceBikeModel && HasVehicleFlag(VehicleFlag::engineOn) &&
            HasVehicleFlag(kFlagPoliceLights) && HasVehicleFlag(VehicleFlag::sirenOn) && !HasPhys(kBikePhysWrecked)) {
            // A cycle of 512 ms: one corona shows in the first half, the other in the second, each
            // under its own id.
            const int32_t t = static_cast<int32_t>(CFrameClock::gameTimeMs & 511u);
            const uint8_t intensity = static_cast<uint8_t>(CEnvironmentCycle::current.spriteBrightness / 10.0f * 255.0f);
            const uint64_t self = reinterpret_cast<uintptr_t>(this);
            if (t <= 255)
                CCoronaRegistry::RequestCorona(self + 21, nullptr, intensity, 0, 0, 255,
                                               MultiplyPoint(m, CVec3(-0.28f, 0.6f, 0.3f)), 0, 0.4f, 40.0f, 0.0f, 1.5f,
                                               30.0f);
            else
                CCoronaRegistry::RequestCorona(self + 22, nullptr, 0, 0, intensity, 255,
                                               MultiplyPoint(m, CVec3(0.28f, 0.6f, 0.3f)), 0, 0.4f, 40.0f, 0.0f, 1.5f,
                                               30.0f);
            // The masked value climbs in the first half and falls in the second. At t = 300, -300
            // & 255 is 212, which gives 0.207 for the first colour value and 0.042 for the last.
            const int32_t x = t <= 255 ? t : -t;
            CDynamicLights::QueueLight(DYNAMIC_LIGHT_POINT, 0, 0, nullptr,
                                       m.position + m.forward + CVec3(0.0f, 0.0f, 0.5f), CVec3(0.0f, 0.0f, 0.0f),
                                       10.0f, static_cast<float>(x & 255) / 1024.0f, 0.0f,
                                       static_cast<float>(255 - (x & 255)) / 1024.0f);
        }
        ProcessLights(leanMatrix, kLightsAllIntact);
    }
    CShadowStore::QueueVehicleShadow(this, 1);

    // 8. Wheel spin from the ground contact.
    if (lines) {
        const float frontSize = WheelSize(this, false), rearSize = WheelSize(this, true);
        if ((wheelContactTimer[0] > 0.0f || wheelContactTimer[1] > 0.0f) && frontSize > 0.0f) {
            // The point where the tyre meets the ground, in the bike's frame: down the line by the
            // compressed travel, then by the wheel's radius. The speed there, along the steered
            // direction, sets the spin. A wheel whose contact timers have run out is not turned
            // here.
            const CVec3 local(0.0f, (lines[0].start.y + lines[1].start.y) * 0.5f,
                              lines[0].start.z - suspensionTravel[0] * std::min(wheelCompression[0], wheelCompression[1]) -
                                  frontSize * 0.5f);
            const float st = steerAngle;
            const CVec3 s = MultiplyDirection(m, CVec3(-std::sin(st), std::cos(st), 0.0f));
            wheelSpinRate[0] = WheelAngularSpeed(0, s, GetSpeedAtPoint(MultiplyDirection(m, local)), frontSize * 0.5f);
            wheelRotation[0] += wheelSpinRate[0] * dt;
        }
        if ((wheelContactTimer[2] > 0.0f || wheelContactTimer[3] > 0.0f) && rearSize > 0.0f) {
            const CVec3 local(0.0f, (lines[2].start.y + lines[3].start.y) * 0.5f,
                              lines[2].start.z - suspensionTravel[2] * std::min(wheelCompression[2], wheelCompression[3]) -
                                  rearSize * 0.5f);
            wheelSpinRate[1] =
                WheelAngularSpeed(wheelState[1], m.forward, GetSpeedAtPoint(MultiplyDirection(m, local)), rearSize * 0.5f);
            wheelRotation[1] += wheelSpinRate[1] * dt;
        }
    }
}

void CMotorbikeEntity::PoseParts(bool bicycle)
{
    const CCollisionShape* shape = GetCollisionShape();
    const CCollisionShapeData* data = shape ? shape->data : nullptr;
    const CCollisionLine* lines =
        data && data->lines && !data->HasDiscs() && data->numLines >= 4 ? data->Lines() : nullptr;
    const float lean = riderState.leanAngle;
    // A bicycle's handlebars take the mudguard's part id; it has no mudguard.
    const int32_t handlebars = bicycle ? kMudguard : kHandlebars;
    const CVehicleModelDef* def = ModelOf(this);
    const float rake = def ? def->bikeSteering * 0.017453292f : 0.0f;
    // The steering axis points down the fork and tilts with the rake: 0 degrees gives (0, 0, -1),
    // 30 degrees gives (0, 0.5, -0.87). As it points downwards, the steering angle is negated.
    const CVec3 steerAxis(0.0f, std::sin(rake), -std::cos(rake));
    PosePart(partFrames[kForksFront], partRestPositions[kForksFront], steerAxis, -riderState.wheelSteer);
    if (GetStatus() == VEHICLE_STATUS_ABANDONED || GetStatus() == VEHICLE_STATUS_WRECKED)
        PosePart(partFrames[handlebars], partRestPositions[handlebars], steerAxis, -riderState.wheelSteer);
    else
        PosePart(partFrames[handlebars], partRestPositions[handlebars], kAxisX, 0.0f);
    // The clamp keeps a hub beyond the swing arm's reach from making the angle NaN.
    if (partFrames[kForksRear] && swingArmLength != 0.0f) {
        // The hub's rise over the arm's length is the sine of the swing: 0.1 on an arm of 0.5
        // gives about 0.2 radians.
        const float sine = std::clamp((wheelHubHeight[1] - wheelPartHeight[1]) / swingArmLength, -1.0f, 1.0f);
        PosePart(partFrames[kForksRear], partRestPositions[kForksRear], kAxisX, -std::asin(sine));
    }
    const CVec3* rest = partRestPositions;
    // A burst tyre wobbles its wheel about z; a bicycle's wheels wobble less.
    const float frontWobble = bicycle ? 0.02f : 0.05f, rearWobble = bicycle ? 0.04f : 0.07f;
    if (SgFrame* wheel = partFrames[kWheelFront]) {
        // A bicycle's front wheel stays where the model put it.
        CVec3 at = rest[kWheelFront];
        if (!bicycle) {
            const float y = lines ? (lines[0].start.y + lines[1].start.y) * 0.5f : rest[kWheelFront].y;
            // The wheel slides along the raked fork, so as the hub rises it also moves back. A
            // rise of 0.1 with a tangent of 0.5 shifts it by 0.05. The pivot is subtracted because
            // the frame is placed relative to the fork.
            at = CVec3(rest[kWheelFront].x,
                       y - forkPivot[0] - (wheelHubHeight[0] - wheelPartHeight[0]) * forkRakeTangent,
                       wheelHubHeight[0] - forkPivot[1] + rest[kWheelFront].z);
        }
        PosePart(wheel, at, kAxisX, wheelRotation[0], tyreState[0] == 1 ? &kAxisZ : nullptr,
                 std::sin(wheelRotation[0]) * frontWobble);
        if (SgFrame* guard = partFrames[kMudguard]; guard && !bicycle)
            PosePart(guard, CVec3(rest[kMudguard].x, at.y, at.z), kAxisX, 0.0f);
    }
    if (SgFrame* wheel = partFrames[kWheelRear])
        PosePart(wheel, rest[kWheelRear], kAxisX, wheelRotation[1], tyreState[1] == 1 ? &kAxisZ : nullptr,
                 std::sin(wheelRotation[1]) * rearWobble);
    // The bicycle poses its own chassis.
    if (SgFrame* chassis = partFrames[kChassis]; chassis && !bicycle) {
        // The chassis frame gets the same pitch and roll as ApplyLean, but only 0.9 of its drop.
        // It starts from the rest position each time, so the drop cannot add up.
        CVec3 at = rest[kChassis];
        at.z += 0.9f * (shape ? shape->box.min.z : 0.0f) * (1.0f - std::cos(lean));
        PosePart(chassis, at, kAxisX, -0.05f * std::fabs(lean), &kAxisY, lean);
    }
}

void CMotorbikeEntity::Draw()
{
    // The state's value is kept and put back at the end, so later drawing finds it unchanged.
    const intptr_t kept = ms_drawHooks.getRenderState(30);
    ms_drawHooks.setRenderState(30, 1);
    lastDrawTime = CFrameClock::gameTimeMs + 3000;
    CVehicleEntity::Draw();
    if (m_flags & 1ull) {
        // Does nothing if PrepareDraw already built this frame's lean matrix; otherwise it is
        // built here before the glow hook runs.
        ApplyLean();
        ms_drawHooks.lightGlow(this);
    }
    ms_drawHooks.setRenderState(30, kept);
}
