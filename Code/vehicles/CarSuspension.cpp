// The car's wheels on the ground: wheel-line collisions, springs and dampers, axle forces and tyre effects.
#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/PlaneEntity.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/worldfx/WeatherSystem.h"
#include "OS/OsLog.h"

namespace {

// The hover-pad craft, whose lift stiffens the springs; null for every other car.
const CPlaneEntity* HoverPad(const CCarEntity* car)
{
    // The model number is compared first, so the cast runs for that one model only and still gives
    // null if the object is not a CPlaneEntity.
    return car->m_modelIndex == CPlaneEntity::kHoverPadModel ? dynamic_cast<const CPlaneEntity*>(car) : nullptr;
}

constexpr uint32_t kPhysNoWheelLines = (1u << 12) | (1u << 15);
// Indexed by wheel: 0 left front, 1 left rear, 2 right front, 3 right rear. BuildWheelSpheres uses
// the same piece numbers, so both must change together.
constexpr int32_t kWheelPieces[4] = {13, 15, 14, 16};
constexpr uint8_t kTyreSurface = 60;
constexpr uint8_t kSuspensionWaterSurface = 39;
constexpr uint8_t kBumpySurface = 178;

// Even wheel numbers are front wheels and odd ones rear, on both sides of the car.
bool IsFront(int32_t wheel) { return wheel == 0 || wheel == 2; }

// Null when the model is not loaded or is not a vehicle model, so callers need a fallback.
CVehicleModelDef* SuspensionModelOf(const CWorldEntity* e)
{
    CModelDef* model = CModelDefStore::Get(e->m_modelIndex);
    return model && model->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<CVehicleModelDef*>(model) : nullptr;
}

// The result is halved wherever a radius is needed. Without a vehicle model it is 1.0, which keeps
// later divisions by it away from zero.
float WheelSize(const CWorldEntity* e, bool rear)
{
    const CVehicleModelDef* def = SuspensionModelOf(e);
    return def ? (rear ? def->rearWheelScale : def->frontWheelScale) : 1.0f;
}

CVec3 Normalised(const CVec3& v)
{
    // A zero vector comes back unchanged instead of being divided by its own length.
    const float l = v.Length();
    return l > 0.0f ? v * (1.0f / l) : v;
}

// A handling whose values would divide by zero is named once in the log; the term it feeds is skipped.
void SuspensionReportBadHandling(const CCarHandling* h, const char* what)
{
    // There is one flag per handling, shared by all cars and not split by reason, so after one
    // report a different zero term in the same handling stays silent.
    static bool reported[HANDLING_COUNT] = {};
    const int32_t id = h ? h->id : -1;
    // With no handling, or an id outside the table, nothing is remembered and the line is logged
    // on each call.
    if (id >= 0 && id < HANDLING_COUNT) {
        if (reported[id])
            return;
        reported[id] = true;
    }
    OsLogFormat("car handling %d: %s is zero, its term is skipped\n", id, what);
}

} // namespace

bool CCarEntity::IsAxleDriven(int32_t axle) const
{
    // A car without handling counts as four-wheel drive. Axle 1 is the front one: type 'R' gives
    // false for it and true for the other axle, 'F' the reverse, and any other letter drives both.
    const uint8_t type = handling ? CarHandling::DriveType(*handling) : '4';
    return axle == 1 ? type != 'R' : type != 'F';
}

// Fills contacts with the body hits against other and returns their number; wheel-line hits go
// into the wheel members instead. The line and sphere counts are changed inside the shape data
// during the call, so any new return after that point must restore them first.
int32_t CCarEntity::CollideWith(CWorldEntity* other, CCollisionContact* contacts)
{
    if (GetStatus() != VEHICLE_STATUS_TRAFFIC)
        vehicleFlags |= 1ull << 24;
    // The values from before this test are needed further down, to measure how much deeper this
    // one collision pushed each wheel.
    float kept[4];
    std::copy(std::begin(wheelCompression), std::end(wheelCompression), kept);

    CCollisionShape* mine = GetCollisionShape();
    CCollisionShape* theirs = other->GetCollisionShape();
    // Leaving here is fine for the shapes, because no count has been changed yet.
    if (!mine || !theirs || !m_matrix)
        return 0;
    CCollisionShapeData* myData = mine->data;
    const uint8_t savedLines = myData ? myData->numLines : 0;
    // With a line count of zero the wheels find no ground on this entity, so a car does not ride
    // up on a ped.
    if (myData && (HasPhys(kPhysNoWheelLines) || other->GetType() == ENTITY_TYPE_PED))
        myData->numLines = 0;

    CVehicleEntity* otherVehicle =
        other->GetType() == ENTITY_TYPE_VEHICLE ? static_cast<CVehicleEntity*>(other) : nullptr;
    const bool towPartner = otherVehicle && (otherVehicle == tower || otherVehicle == towed);
    const int16_t savedSpheres[2] = {myData ? myData->numSpheres : int16_t(0),
                                     theirs->data ? theirs->data->numSpheres : int16_t(0)};
    // Two vehicles joined by a tow overlap at the hitch, so neither one's spheres take part in the
    // test. The wheel lines are not touched by this step.
    if (towPartner) {
        if (myData)
            myData->numSpheres = 0;
        if (theirs->data)
            theirs->data->numSpheres = 0;
    }

    // Static buffers are overwritten by the next call, so nothing may keep a pointer into them,
    // and the function must not be entered again while they are in use.
    static CCollisionContact lineContacts[256];
    static float lineValues[256];
    const int32_t lines = myData ? myData->numLines : 0;
    // A value of 1.0 means the line reached its end without a hit; smaller values are the fraction
    // of the line at which it struck something.
    for (int32_t i = 0; i < lines; ++i)
        lineValues[i] = 1.0f;
    int32_t n = 0;
    // For a frozen car the test is skipped: n stays 0 and every line keeps 1.0, so the code below
    // sees no hits from it.
    if (GetStatus() != VEHICLE_STATUS_PHYSICS_FROZEN) {
        if (!other->m_matrix) {
            // The placement is copied before EnsureMatrix and the new matrix is filled from that
            // copy, so the test sees the entity where it stood. The matrix stays with the entity
            // afterwards.
            CSimplePlacement simple = other->m_placement;
            other->EnsureMatrix();
            simple.BuildMatrix(*other->m_matrix);
        }
        n = CCollisionTests::ShapeVsShape(*m_matrix, *mine, *other->m_matrix, *theirs, contacts, lineContacts,
                                          lineValues, false);
    }
    if (towPartner) {
        if (myData)
            myData->numSpheres = savedSpheres[0];
        if (theirs->data)
            theirs->data->numSpheres = savedSpheres[1];
    }

    const bool wheelHit =
        TakeWheelLineHits(other, lines, lineValues, lineContacts, wheelCompression,
                          CWheelLines{wheelCompression, wheelContacts, wheelGroundEntity, wheelGroundOffset});
    if (m_modelIndex == 432)
        for (int32_t j = 0; j < 8 && 4 + j < lines; ++j)
            roadWheelCompression[j] = std::min(roadWheelCompression[j], lineValues[4 + j]);

    // While the moving part rests at angle 0, now and in the previous step, contacts of surface 65
    // with objects are dropped. The rest are moved down in place and keep their order.
    if (m_modelIndex == 530 && other->GetType() == ENTITY_TYPE_OBJECT && partAngle == 0 && prevPartAngle == 0) {
        int32_t kept2 = 0;
        for (int32_t i = 0; i < n; ++i)
            if (contacts[i].surfaceA != 65)
                contacts[kept2++] = contacts[i];
        n = kept2;
    }

    if (n > 0 || wheelHit) {
        NoteContactWith(other);
        if (!other->IsBuilding())
            if (CPhysicalEntity* p = AsPhysical(other))
                p->NoteContactWith(this);
        const CPhysicalEntity* po = AsPhysical(other);
        if (other->IsBuilding() ||
            (other->GetType() == ENTITY_TYPE_OBJECT && po && (po->m_physicalFlags & PHYS_FIXED)))
            m_flags |= ENTITY_FLAG_TOUCHING_FIXED;
    }

    // Bottoming out: a wheel pressed further than its travel allows pushes the body up.
    const float bottoming = handling ? CarHandling::SuspensionBottoming(*handling) : 0.0f;
    // Example with a line of 1.0 and travel of 0.4: r is 0.6, and a previous compression of 0.5
    // maps back to 0.6 + 0.5 * 0.4 = 0.8 of the line. If the wheel now stands at 0.55 and kept was
    // 0.9, sink is 0.25, which passes the 0.1 limit.
    if (wheelHit && other->IsBuilding() && bottoming > 0.0f) {
        const CPlacementMatrix& m = *m_matrix;
        const float forwardSpeed = std::fabs(CVec3::Dot(moveSpeed, m.forward));
        for (int32_t i = 0; i < 4; ++i) {
            const float len = probeLineLength[i];
            if (len == 0.0f) {
                SuspensionReportBadHandling(handling, "the probe-line length");
                continue;
            }
            const float r = 1.0f - suspensionTravel[i] / len;
            // The higher of the two earlier wheel positions is the reference, so only the extra
            // push from this collision counts, not what the last step or an earlier entity already
            // caused.
            const float c = std::min(r + prevWheelCompression[i] * (1.0f - r), kept[i]);
            const float sink = c - wheelCompression[i];
            const CCollisionContact& w = wheelContacts[i];
            // Burst or lost wheels, adhesion class 4 and the bumpy surface are left out; in those
            // cases UpdateWheelsForDraw moves the compression itself.
            if (len * sink > 0.1f && damageState.WheelState(i) == 0 &&
                CSurfaceTable::ms_table.AdhesionClassOf(w.surfaceB) != 4 && w.surfaceB != kBumpySurface) {
                CCollisionContact extra = w;
                // Depth counts at most 0.2 of sink and grows with forward speed up to 0.3. At half
                // that speed on flat ground, a sink of 0.25 gives bottoming * 0.2 * 0.5; a
                // standing car gets 0.
                extra.depth = bottoming * std::min(0.2f, sink * len) * std::fabs(CVec3::Dot(w.normal, m.up)) *
                              std::min(forwardSpeed, 0.3f) / 0.3f;
                extra.pieceA = static_cast<uint8_t>(kWheelPieces[i]);
                extra.surfaceA = kTyreSurface;
                extra.surfaceB = kTyreSurface;
                // When the list is full the last slot is overwritten, so n never passes
                // NUM_CONTACT_SLOTS here. The caller's array must have at least that many entries.
                const int32_t at = std::min(n, CCollisionTests::NUM_CONTACT_SLOTS - 1);
                contacts[at] = extra;
                n = at + 1;
            }
        }
    }

    if (myData)
        myData->numLines = savedLines;
    return n;
}

void CCarEntity::ResolveCollisions(bool applySpeed)
{
    ResolveWheelCollisions(applySpeed, wheelCompression);
}

void CCarEntity::ClearWheelContacts()
{
    // Compression 1.0 stands for a wheel hanging free, which SpringPass skips, and a zero contact
    // timer makes ProcessAxle treat the wheel as airborne.
    for (int32_t i = 0; i < 4; ++i) {
        wheelCompression[i] = 1.0f;
        wheelContactTimer[i] = 0.0f;
        wheelRotation[i] = 0.0f;
        wheelState[i] = 0;
    }
}

// Handles one axle with wheels a and b. groundSpeeds and contactOffsets are indexed by wheel
// number, not by position on the axle. A steerAngle of -100 or less means the wheels do not steer.
void CCarEntity::ProcessAxle(int32_t a, int32_t b, const CVec3* groundSpeeds, const CVec3* contactOffsets, int32_t axle,
                             float steerAngle, float traction, float driveForce, float brakeForce)
{
    if (!handling || !m_matrix)
        return;
    const CCarHandling& h = *handling;
    const bool front = axle == 1;
    const bool driven = IsAxleDriven(axle);
    const bool nitroFitted = (handlingFlags & (1u << 19)) != 0;
    const float suspensionBias = CarHandling::SuspensionBias(h);
    // The front and rear shares add up to 2: a bias of 0.6 gives 1.2 in front and 0.8 at the rear.
    // The brake and traction shares below follow the same pattern.
    const float loadShare = front ? 2.0f * suspensionBias : 2.0f - 2.0f * suspensionBias;
    const CPlacementMatrix& m = *m_matrix;
    const float dt = CFrameClock::timeStep;

    float brake = brakeForce;
    if (!front) {
        // The handbrake is tested before burnout, so it wins when both are on, and it replaces the
        // pedal's brake force instead of adding to it.
        if (HasVehicleFlag(VehicleFlag::handbrake) && !(handlingFlags & (1u << 6))) {
            brake = 20000.0f;
        } else if (driven && burnout) {
            // The last factor caps the turn mass at 3000. With 6000 it is 0.5, so a steer angle of
            // 0.5 gives 0.5 * 3000 * -0.002 = -3, a sideways push at the rear that swings the car
            // round.
            const float j = steerAngle * m_turnMass * -0.002f * std::min(3000.0f / m_turnMass, 1.0f);
            ApplyImpulseAtPoint(m.right * j, contactOffsets[a]);
            traction = 0.0f;
            brake = 0.0f;
        } else if (!nitroFitted && CarHandling::DriveType(h) != 'F') {
            // nitroTimer acts as a multiplier on rear traction, with 1.0 as the neutral value; the
            // end of this function raises it to at most 3 and lets it fall back.
            traction *= nitroTimer;
        }
    }

    const int32_t wheels[2] = {a, b};
    if (wheelContactTimer[a] > 0.0f || wheelContactTimer[b] > 0.0f) {
        const uint8_t status = GetStatus();
        float brakeShare, tractionShare;
        if (status != VEHICLE_STATUS_PLAYER && status != VEHICLE_STATUS_REMOTE && (handlingFlags & (1u << 3))) {
            brakeShare = tractionShare = 1.0f;
        } else if (front) {
            brakeShare = 2.0f * CarHandling::BrakeBias(h);
            tractionShare = 2.0f * CarHandling::TractionBias(h);
        } else {
            brakeShare = 2.0f - 2.0f * CarHandling::BrakeBias(h);
            tractionShare = 2.0f - 2.0f * CarHandling::TractionBias(h);
        }
        // Kept at 1 or more, since a contact timer can still be running when wheelsOnGround is 0.
        const float sharing = static_cast<float>(std::max<uint8_t>(wheelsOnGround, 1));
        for (int32_t w : wheels) {
            if (!(wheelContactTimer[w] > 0.0f))
                continue;
            const float drive = driven ? driveForce : 0.0f;
            CCollisionContact& contact = wheelContacts[w];
            const CVec3 n = contact.normal;
            // The car's forward axis is flattened onto the ground plane, so the tyre forces act
            // along the slope and not into it.
            CVec3 fwd = Normalised(m.forward - n * CVec3::Dot(m.forward, n));
            CVec3 side = Normalised(CVec3::Cross(fwd, n));
            if (steerAngle > -100.0f && !(w == a && m_modelIndex == 520)) {
                const float c = std::cos(steerAngle), s = std::sin(steerAngle);
                // f2 is held apart because the new side vector still needs the old fwd.
                const CVec3 f2 = fwd * c - side * s;
                side = side * c + fwd * s;
                fwd = f2;
            }
            // Must be set before GetAdhesion, which is handed the whole contact.
            contact.surfaceA = kTyreSurface;
            float grip = traction * CSurfaceTable::ms_table.GetAdhesion(contact);
            if (status == VEHICLE_STATUS_PLAYER) {
                grip *= CSurfaceTable::ms_table.GetWetGripFactor(contact.surfaceB);
                // Load on the wheel scales the player's grip. With a share and force level of 1,
                // compression 0.75 gives 0.25 * 4 = 1.0, compression 0.5 reaches the cap of 2.0,
                // and a fully extended wheel gives 0.
                grip *= std::min(2.0f, loadShare * (1.0f - wheelCompression[w]) * 4.0f *
                                           CarHandling::SuspensionForceLevel(h));
                const uint32_t adhesionClass = CSurfaceTable::ms_table.AdhesionClassOf(contact.surfaceB);
                // Both tests mean class 3 or higher, and bit 21 takes precedence when both bits
                // are set.
                if ((handlingFlags & (1u << 21)) && adhesionClass > 2)
                    grip *= 1.4f;
                else if ((handlingFlags & (1u << 20)) && adhesionClass >= 3)
                    grip *= 1.15f;
            }
            const uint8_t tyre = damageState.WheelState(w);
            if (tyre == 1)
                grip *= damageState.burstTyreGrip;
            int32_t state = wheelState[w];
            ApplyWheelFriction(fwd, side, groundSpeeds[w], contactOffsets[w], sharing, w, drive, brake * brakeShare,
                               grip * tractionShare, state, tyre);
            // Reversing clears state 1 on a driven wheel, which also stops the burnout step below
            // from counting it.
            if (driven && state == 1 && gasPedal < 0.0f)
                state = 0;
            wheelState[w] = state;
        }
    }

    // Runs after the wheel loop because it reads the states written there. Growth is 0.001 per
    // time unit, so going from 1 to 3 takes 2000 units. Otherwise the part above 1 shrinks: 3.0
    // becomes 2.99 after one unit.
    if (!front && !nitroFitted) {
        if (driven && burnout && (wheelState[a] == 1 || wheelState[b] == 1))
            nitroTimer = std::min(3.0f, nitroTimer + 0.001f * dt);
        else if (nitroTimer > 1.0f)
            nitroTimer = 1.0f + (nitroTimer - 1.0f) * std::pow(0.995f, dt);
    }

    if (!(h.modelFlags & (1u << 25))) {
        for (int32_t w : wheels) {
            if (wheelContactTimer[w] > 0.0f)
                continue;
            if (driven && driveForce > 0.0f) {
                if (wheelSpinRate[w] < 1.0f)
                    wheelSpinRate[w] -= 0.1f;
            } else if (driven && driveForce < 0.0f) {
                if (wheelSpinRate[w] > -1.0f)
                    wheelSpinRate[w] += 0.05f;
            } else {
                // An undriven wheel, or a driven one without drive force, loses 5% of its spin per
                // call, whatever the time step.
                wheelSpinRate[w] *= 0.95f;
            }
            wheelRotation[w] += wheelSpinRate[w] * dt;
        }
    }
}

// Runs in two loops because damping needs the spring amounts from the first. All arrays hold one
// entry per wheel, and offsets are measured from the car's position. The caller must have checked
// handling and m_matrix.
void CCarEntity::SpringPass(const float* compression, const CVec3* contactOffsets, const CVec3* normals)
{
    const CCarHandling& h = *handling;
    const CPlacementMatrix& m = *m_matrix;
    const CVec3 springDir = -m.up;
    const float forwardSpeed = CVec3::Dot(moveSpeed, m.forward);
    const uint8_t status = GetStatus();
    const bool slowSuspension = forwardSpeed < 0.15f && (handlingFlags & (1u << 17)) && (handlingFlags & (1u << 16));
    float amount[4] = {};
    for (int32_t i = 0; i < 4; ++i) {
        if (!(compression[i] < 1.0f))
            continue;
        const float bias = CarHandling::SuspensionBias(h);
        float share = IsFront(i) ? bias : 1.0f - bias;
        // With all three handling bits set, a car in the physics status carries the same share on
        // each wheel, whatever its bias.
        if ((handlingFlags & ((1u << 3) | (1u << 16) | (1u << 17))) == ((1u << 3) | (1u << 16) | (1u << 17)) &&
            status == VEHICLE_STATUS_PHYSICS)
            share = 0.5f;
        float level = CarHandling::SuspensionForceLevel(h);
        if (slowSuspension)
            level *= 1.5f;
        else if (const CPlaneEntity* pad = HoverPad(this))
            level *= std::fabs(pad->HoverLift()) * 0.25f + 1.0f;
        if (CCheatCodes::flags[41] || m_modelIndex == 539) {
            ApplySpringForce(springDir, contactOffsets[i], &amount[i], level, compression[i], share);
        } else {
            CVec3 n = normals[i];
            ApplySpringForceOpposing(springDir, contactOffsets[i], n, &amount[i], level, compression[i], share);
        }
    }
    for (int32_t i = 0; i < 4; ++i) {
        CVec3 speed = GetSpeedAtPoint(contactOffsets[i]);
        // Subtracting the ground's own speed means a car standing on a moving object is damped
        // relative to it, not to the world.
        if (const CPhysicalEntity* ground = wheelGroundEntity[i] ? AsPhysical(wheelGroundEntity[i]) : nullptr)
            speed -= ground->GetSpeedAtPoint(wheelGroundOffset[i]);
        CVec3 dampDir = springDir;
        // A wheel on ground that is not too steep is damped along the ground normal; otherwise the
        // car's own down axis is used.
        if (compression[i] < 1.0f && normals[i].z > 0.35f)
            dampDir = -normals[i];
        // WheelsInWater sets exactly 0.99999 for a wheel just above the water. If that value
        // arrives here unchanged, the wheel gets a spring force but no damping.
        if (compression[i] < 0.99999f && !(carFlags & kCarFlagRawProbeFractions)) {
            float level = CarHandling::SuspensionDampingLevel(h);
            if ((handlingFlags & (1u << 17)) && forwardSpeed < 0.15f && level > 0.1f)
                level = 0.1f;
            ApplySpringDamping(dampDir, contactOffsets[i], speed, level, amount[i]);
        }
    }
}

void CCarEntity::ProcessWheels()
{
    if (!handling || !m_matrix)
        return;
    const CPlacementMatrix& m = *m_matrix;
    CVec3 offsets[4];
    CVec3 normals[4];
    for (int32_t i = 0; i < 4; ++i) {
        offsets[i] = wheelCompression[i] < 1.0f ? wheelContacts[i].point - m.position : CVec3(0.0f, 0.0f, 0.0f);
        normals[i] = wheelContacts[i].normal;
    }
    SpringPass(wheelCompression, offsets, normals);

    // Model 432's road wheels: lines 4, 7, 8, 11, then 5, 6, 9, 10, standing for wheels 0..3.
    if (m_modelIndex == 432) {
        const CCollisionShape* shape = GetCollisionShape();
        const int32_t passes[2][4] = {{4, 7, 8, 11}, {5, 6, 9, 10}};
        for (const auto& pass : passes) {
            float comp[4];
            for (int32_t i = 0; i < 4; ++i) {
                comp[i] = 1.0f;
                offsets[i] = CVec3(0.0f, 0.0f, 0.0f);
                const float len = probeLineLength[i];
                const float c = roadWheelCompression[pass[i] - 4];
                // Road wheels without a usable line stay at 1.0, so the pass gives them no force.
                if (len == 0.0f || !shape || !shape->data || shape->data->numLines <= pass[i])
                    continue;
                const float r = 1.0f - suspensionTravel[i] / len;
                if (r >= 1.0f)
                    continue;
                // Turns a fraction of the whole line into a fraction of the travel. With r 0.6, a
                // hit at 0.8 becomes 0.5, and one at 0.5 becomes -0.25, pressed past the travel.
                // The check above keeps the divisor positive.
                comp[i] = c >= 1.0f ? 1.0f : (c - r) / (1.0f - r);
                const CVec3 start = shape->data->Lines()[pass[i]].start - CVec3(0.0f, 0.0f, c * len);
                // Turned into world axes without adding the position, to match the offsets of the
                // main wheels.
                offsets[i] = m.right * start.x + m.forward * start.y + m.up * start.z;
            }
            // The main wheels' normals are reused here, and SpringPass also reads the main wheels'
            // ground entities.
            SpringPass(comp, offsets, normals);
        }
    }

    // A car lying steeply on its side with one side's wheels free is pushed upright.
    const float s = std::fabs(CVec3::Dot(moveSpeed, m.forward));
    const uint8_t status = GetStatus();
    const float limit = status == VEHICLE_STATUS_PLAYER || status == VEHICLE_STATUS_REMOTE ? 0.02f : 0.04f;
    if (s >= limit)
        return;
    float d = 0.0025f;
    if (status != VEHICLE_STATUS_PLAYER && status != VEHICLE_STATUS_REMOTE)
        d *= 2.0f;
    float g = 0.0f;
    // Comparing with exactly 1.0 works because that value is assigned, not computed, for a free
    // wheel. g is 1 when the left wheels hang free and a right one touches, and -1 for the
    // reverse.
    if (wheelCompression[0] == 1.0f && wheelCompression[1] == 1.0f &&
        (wheelCompression[2] < 1.0f || wheelCompression[3] < 1.0f))
        g = 1.0f;
    else if (wheelCompression[2] == 1.0f && wheelCompression[3] == 1.0f &&
             (wheelCompression[0] < 1.0f || wheelCompression[1] < 1.0f))
        g = -1.0f;
    if (g == 0.0f)
        return;
    const CVec3 worldUp(0.0f, 0.0f, 1.0f);
    // For a car with a level nose the product is the cosine of its roll, so 0.6 means about 53
    // degrees. A car nearer to level, or nearly flat on its roof, is left alone.
    if (std::fabs(CVec3::Dot(CVec3::Cross(m.forward, worldUp), m.right)) >= 0.6f)
        return;
    const CCollisionShape* shape = GetCollisionShape();
    const float halfWidth = shape ? shape->box.max.x : 1.0f;
    ApplyImpulseAtPoint(m.up * (d * g * m_turnMass), m.right * halfWidth);
    // For g = 1 and a car facing along +y this points to -x, away from the wheels that touch.
    ApplyMoveImpulse(CVec3::Cross(worldUp, m.forward) * (d * g * m_mass));
}

void CCarEntity::UpdateWheelsForDraw()
{
    const float s = m_matrix ? std::fabs(CVec3::Dot(moveSpeed, m_matrix->forward)) : 0.0f;
    // Used below as the range of a random draw: 98 at rest and 118 at a speed of 0.5.
    const int32_t c = static_cast<int32_t>(40.0f * s) + 98;
    const float k = 1.0f - 0.7f * s / 0.3f;
    for (int32_t i = 0; i < 4; ++i) {
        const float len = probeLineLength[i];
        const uint8_t tyre = damageState.WheelState(i);
        if (tyre == 2) {
            wheelCompression[i] = 1.0f;
            continue;
        }
        if (len == 0.0f) {
            SuspensionReportBadHandling(handling, "the probe-line length");
            continue;
        }
        // The part of the line beyond the suspension travel, 0.6 for a line of 1.0 with travel
        // 0.4. It scales the wheel movements below.
        const float free = (len - suspensionTravel[i]) / len;
        const bool touching = wheelCompression[i] < 1.0f;
        const uint8_t ground = wheelContacts[i].surfaceB;
        if (tyre == 1) {
            const float r = static_cast<float>(GameRandom() & 0xFFFF) / 65536.0f;
            // At rest the draw never exceeds 97, so the burst tyre shifts on every call; at a
            // speed of 0.5 it does so in about 85% of calls.
            if (static_cast<int32_t>(r * static_cast<float>(c)) <= 99)
                wheelCompression[i] = std::min(1.0f, wheelCompression[i] + 0.25f * free);
        } else if (touching && CSurfaceTable::ms_table.AdhesionClassOf(ground) == 4 && m_modelIndex != 432) {
            const float f = (handlingFlags & (1u << 21)) ? 0.15f : (handlingFlags & (1u << 20)) ? 0.2f : 0.3f;
            // Example at rest: free 0.6, f 0.3 and no rain add 0.18. With rain at 1 the last
            // factor would be 0.3, so the floor of 0.4 applies and 0.072 is added.
            wheelCompression[i] = std::min(
                1.0f, wheelCompression[i] + free * f * std::max(k - 0.7f * CWeatherSystem::rain, 0.4f));
        } else if (touching && ground == kBumpySurface) {
            const float half = WheelSize(this, !IsFront(i)) * 0.5f;
            if (half == 0.0f) {
                SuspensionReportBadHandling(handling, "the wheel size");
                continue;
            }
            // An angle times the radius is the distance rolled, so p is the turn that covers 1.5
            // units. Above a speed of 0.3 the spacing grows in step with speed, which stops the
            // bumps from coming ever faster.
            float p = 1.5f / half;
            if (s > 0.3f)
                p *= s / 0.3f;
            const float now = wheelRotation[i];
            const float before = now - wheelSpinRate[i] * CFrameClock::timeStep;
            // The rotation before this step is worked out from the spin rate. A bump comes when a
            // multiple of p was crossed in between, in either direction of rolling.
            if (std::floor(now / p) != std::floor(before / p))
                wheelCompression[i] = std::max(0.2f, wheelCompression[i] - 0.3f * free);
        }
    }
}

void CCarEntity::WheelsInWater()
{
    // An up.z of 0.3 is a tilt of about 73 degrees; beyond that the wheels are not tested against
    // the water.
    if (!m_matrix || m_matrix->up.z < 0.3f || HasVehicleFlag(1ull << 30))
        return;
    const CCollisionShape* shape = GetCollisionShape();
    if (!shape || !shape->data || shape->data->HasDiscs())
        return;
    const CPlacementMatrix& m = *m_matrix;
    for (int32_t i = 0; i < std::min<int32_t>(shape->data->numLines, 4); ++i) {
        const CCollisionLine& line = shape->data->Lines()[i];
        const CVec3 start = MultiplyPoint(m, line.start);
        const CVec3 end = MultiplyPoint(m, line.end);
        float water = 0.0f;
        if (!CWaterSurface::SampleHeight(end.x, end.y, end.z, &water))
            continue;
        // -100 stands in for the ground height of a free wheel. Water counts only when it is above
        // the ground contact and less than 1 unit below the line's end.
        const float current = wheelCompression[i] < 1.0f ? wheelContacts[i].point.z : -100.0f;
        if (!(water > current) || water == end.z - 1.0f || water < end.z - 1.0f)
            continue;
        float f;
        if (end.z >= water)
            f = 0.99999f;
        else if (start.z < water)
            f = 0.0f;
        else
            f = (start.z - water) / (start.z - end.z);
        wheelCompression[i] = f;
        CCollisionContact& c = wheelContacts[i];
        c.point = start + (end - start) * f;
        // Needed for the two fixed fractions, where the point on the line is not at water height.
        c.point.z = water;
        c.normal = CVec3(0.0f, 0.0f, 1.0f);
        c.surfaceB = kSuspensionWaterSurface;
    }
}

float CCarEntity::WheelWidth(bool rear)
{
    // A wheel of size 0.7 is 0.25 wide. The lowest set bit of the four picks the factor, so bit 10
    // alone makes a front wheel 0.275; with no bit set the width is unchanged.
    float w = WheelSize(this, rear) / 0.7f * 0.25f;
    const uint32_t bits = (handlingFlags >> (rear ? 12 : 8)) & 0xF;
    static const float kFactors[4] = {0.65f, 0.8f, 1.1f, 1.25f};
    for (int32_t b = 0; b < 4; ++b) {
        if (bits & (1u << b)) {
            w *= kFactors[b];
            break;
        }
    }
    if (m_modelIndex == 571)
        w *= 1.5f;
    return w;
}

// On success the shape holds four or six wheel spheres. On false it must not be used as a wheel
// shape: either the model is excluded or there is no data.
bool CCarEntity::BuildWheelSpheres(CCollisionShape& shape)
{
    if (m_modelIndex == 531 || m_modelIndex == 532 || m_modelIndex == 571)
        return false;
    const CCollisionShape* model = GetCollisionShape();
    // Both middle frames must exist, otherwise neither gets a sphere.
    const bool middle = partFrames[3] && partFrames[6];
    const int32_t count = middle ? 6 : 4;
    shape.AllocateData(count, 0, 0, 0, 0, false);
    if (!shape.data)
        return false;
    if (model) {
        shape.box = model->box;
        shape.sphere = model->sphere;
    }
    // Left front, left rear, right front, right rear, then the middle pair.
    const int32_t frames[6] = {5, 7, 2, 4, 6, 3};
    // The middle pair takes the rear wheels' piece numbers, and below also their radius.
    const int32_t pieces[6] = {13, 15, 14, 16, 15, 16};
    const float front = WheelSize(this, false) * 0.5f, rear = WheelSize(this, true) * 0.5f;
    for (int32_t i = 0; i < count; ++i) {
        CVec3 at(0.0f, 0.0f, 0.0f);
        // A missing frame still fills its slot, with the sphere at the origin, so all allocated
        // spheres are set.
        if (SgFrame* f = partFrames[frames[i]]) {
            const SgV3d& p = SgFrameGetMatrix(f)->pos;
            at = CVec3(p.x, p.y, p.z);
        }
        const bool isFront = i == 0 || i == 2;
        shape.data->spheres[i].Set(at, isFront ? front : rear, 67, static_cast<uint8_t>(pieces[i]), 0);
    }
    return true;
}

void CCarEntity::PlaceAt(float x, float y, float z, bool resetOrientation)
{
    // Taken out before the position changes and added again at the end, so the world files the car
    // under its new place. The wheel contacts are cleared in between because they belong to the
    // old one.
    RemoveFromWorld();
    GetFullMatrix();   // a matrix that keeps the car's turn
    m_matrix->position = CVec3(x, y, z);
    if (resetOrientation) {
        m_matrix->right = CVec3(1.0f, 0.0f, 0.0f);
        m_matrix->forward = CVec3(0.0f, 1.0f, 0.0f);
        m_matrix->up = CVec3(0.0f, 0.0f, 1.0f);
    }
    moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
    ClearWheelContacts();
    AddToWorld();
}

float CCarEntity::RollDegrees()
{
    const CPlacementMatrix m = GetFullMatrix();
    const float flat = std::sqrt(m.right.x * m.right.x + m.right.y * m.right.y);
    // Flipping the sign of flat when the car is upside down carries the angle past 90: a right.z
    // of 0.5 gives 30 degrees upright and 150 inverted.
    return std::atan2(m.right.z, m.up.z < 0.0f ? -flat : flat) * 180.0f / 3.14159265f;
}

float CCarEntity::PitchRadians()
{
    const CPlacementMatrix m = GetFullMatrix();
    const float flat = std::sqrt(m.forward.x * m.forward.x + m.forward.y * m.forward.y);
    // Works like RollDegrees but on the forward axis and in radians: a forward.z of 0.5 gives
    // about 0.52 upright and 2.62 inverted.
    return std::atan2(m.forward.z, m.up.z < 0.0f ? -flat : flat);
}
