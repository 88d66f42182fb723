/*
 * Works out what happens to a ped on foot when a vehicle strikes it. The parent task sorts the
 * impact by strength and hands over to a run-down, a bump or a sidestep; the first two do all
 * their work in one Perform call. Both hit tasks measure where the ped stands against the vehicle,
 * apply damage through a hurt event, change the ped's speed and flags, and finally push the
 * vehicle back. The bump leaves its outcome in a field that the parent reads to decide whether a
 * knock-down follows.
 */
#include "Code/tasks/VehicleImpactTasks.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedDamageInfo.h"
#include "Code/ai/PedGeometry.h"
#include "Code/ai/PedMind.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/EvadeTasks.h"
#include "Code/tasks/GetUpTasks.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// Must equal the id returned by CTaskSimpleBumpedByVehicle, because MakeNextChild casts its child
// on the strength of this comparison.
constexpr int32_t kBumpedType = 507;
constexpr int32_t kHitByVehicle = 49;
constexpr int32_t kRunOver = 50;
constexpr int32_t kRunOverSound = 119;
constexpr float kHeavyMass = 1400.0f;
// Knock-down anims by the side the hit came from: front, left, back, right.
constexpr int32_t kKnockDownAnims[4] = {26, 25, 24, 27};   // "KO_skid_back", "KO_spin_R", "KO_skid_front", "KO_spin_L"

// A zero vector comes back as zero rather than being divided by its length, so a ped exactly at
// the vehicle's position causes no push.
CVec3 Unit(const CVec3& v)
{
    const float len = v.Length();
    return len > 0.0f ? v * (1.0f / len) : CVec3(0.0f, 0.0f, 0.0f);
}

void RunOverSound(CVehicleEntity* vehicle)
{
    if (CContentOptions::AllowsGore())
        vehicle->soundEmitter.OnEvent(kRunOverSound, 0.0f);
}

// Pushes the vehicle back from the ped: the full push for a vehicle heavier than 1400, less for lighter ones.
void PushBack(CVehicleEntity* vehicle, const CVec3& d, float push)
{
    // With a push of 100, a mass of 700 gives k = 0.5 and a factor of -50, while a mass of 2800 is
    // held at -100. The sign is negative because d points from the vehicle to the ped.
    const float k = vehicle->m_mass / kHeavyMass;
    const float factor = k > 1.0f ? -push : -push * k;
    vehicle->ApplyMoveImpulse(Unit(d) * factor);
}

int32_t InVehicleFlag(const CPedEntity* ped) { return ped->HasPedFlag(PED_FLAG_IN_VEHICLE) ? 1 : 0; }

void WriteVehicleRecord(const CTask& task, int32_t type, const CVehicleEntity* vehicle, float strength)
{
    CTaskSaveRecord::WriteTypeId(task);
    // On a mismatch the record ends after the type id, with neither handle nor strength.
    if (!CTaskSaveRecord::MatchesType(task, type))
        return;
    CTaskSaveRecord::WriteVehicleHandle(vehicle);
    CTaskSaveRecord::WriteF32(strength);
}

} // namespace

// ---- Hit by a vehicle (505) ----

CTaskComplexHitByVehicle::CTaskComplexHitByVehicle(CVehicleEntity* hitter, float impactStrength)
    : strength(impactStrength)
{
    TrackRef(vehicle, hitter);
}

CTaskComplexHitByVehicle::~CTaskComplexHitByVehicle() { UntrackRef(vehicle); }

// The limits are strict and higher for players. A strength of 15 runs down an ordinary ped but
// only bumps a player, and a strength of exactly 12 still bumps both. At 4 the ped sidesteps,
// unless its damage normal points steeply down, which turns the same strength into a bump.
CTask* CTaskComplexHitByVehicle::MakeFirstChild(CPedEntity* ped)
{
    if (!vehicle)
        return nullptr;
    // Kept in a field because MakeNextChild needs the side after the bump has already changed the
    // ped's speed.
    impactDirection = CPedGeometry::SideHitBy(ped, vehicle);
    const bool player = ped->IsPlayerType();
    if (strength > (player ? 20.0f : 12.0f))
        return new CTaskSimpleRunDownByVehicle(vehicle, strength);
    if (strength > (player ? 10.0f : 6.0f) || (strength > 3.0f && ped->m_damageNormal.z < -0.8f))
        return new CTaskSimpleBumpedByVehicle(vehicle, strength);
    return new CTaskComplexEvadeStep(vehicle, SideNormalOfEntityBox(ped, vehicle));
}

CTask* CTaskComplexHitByVehicle::MakeNextChild(CPedEntity*)
{
    // Only a survived bump leads on to a knock-down. The type test has to come before the cast,
    // and a run-down or a sidestep ends the task here.
    if (child && child->GetTypeId() == kBumpedType && !static_cast<const CTaskSimpleBumpedByVehicle*>(child)->killed) {
        // A side outside 0 to 3 would index past the anim table, so it counts as a front hit.
        const int32_t side = impactDirection >= 0 && impactDirection <= 3 ? impactDirection : 0;
        return new CTaskComplexKnockedDown(kKnockDownAnims[side], 0, lyingTime);
    }
    return nullptr;
}

void CTaskComplexHitByVehicle::WriteSave() const { WriteVehicleRecord(*this, 505, vehicle, strength); }

// ---- Run down (506) ----

CTaskSimpleRunDownByVehicle::CTaskSimpleRunDownByVehicle(CVehicleEntity* hitter, float impactStrength)
    : strength(impactStrength)
{
    TrackRef(vehicle, hitter);
}

CTaskSimpleRunDownByVehicle::~CTaskSimpleRunDownByVehicle() { UntrackRef(vehicle); }

// Sorts the ped's place into three cases: beside the box, above the vehicle's origin, or under it.
// Each case picks the damage kind and the speed the ped is given; the shared tail then sends
// events, applies damage and pushes the vehicle.
bool CTaskSimpleRunDownByVehicle::Perform(CPedEntity* ped)
{
    CVehicleEntity* v = vehicle;
    if (!v)
        return true;
    const CPlacementMatrix& m = v->GetFullMatrix();
    const CVec3 R = m.right, F = m.forward, U = m.up, P = m.position;
    const CVec3 d = ped->GetPosition() - P;
    const float lateral = CVec3::Dot(d, R);
    const CVec3 vs = v->moveSpeed;
    const float forwardSpeed = CVec3::Dot(F, vs);
    const CCollisionShape* shape = v->GetCollisionShape();
    // Without a shape the box is all zeros, so a ped off the centre line takes the side branch and
    // counts as hit rather than run over.
    const CVec3 lo = shape ? shape->box.min : CVec3(0.0f, 0.0f, 0.0f);
    const CVec3 hi = shape ? shape->box.max : CVec3(0.0f, 0.0f, 0.0f);
    int32_t direction = CPedGeometry::SideHitBy(ped, v);

    int32_t impactKind;
    int32_t damageKind;
    if (std::fabs(lateral) > 0.99f * hi.x) {
        impactKind = lateral > 0.0f ? 3 : 1;
        const float end = forwardSpeed > 0.0f ? hi.y : lo.y;
        // The end that leads in the direction of travel is compared. With hi.y = 2.5 and the
        // vehicle moving forward the limit is 2.125: a ped 2.3 along the vehicle is hit by its
        // end, one at 1.0 is run over by its flank.
        if (std::fabs(CVec3::Dot(d, F)) >= std::fabs(0.85f * end)) {
            damageKind = kHitByVehicle;
        } else {
            ped->moveSpeed = CVec3(0.9f * vs.x, 0.9f * vs.y, 0.0f);
            RunOverSound(v);
            if (direction == 1 || direction == 3)
                direction = 0;
            damageKind = kRunOver;
        }
    } else if (CVec3::Dot(d, U) > 0.1f) {
        impactKind = 4;
        damageKind = kHitByVehicle;
        float top;
        float run;
        // On a slope the higher end of the roof sets the height to clear. For a nose-down vehicle
        // that is the rear: with P.z = 10, lo.y = -2, F.z = -0.3, hi.z = 1 and U.z = 0.95, top is
        // 10 + 0.6 + 0.95 = 11.55.
        if (F.z < -0.2f) {
            top = P.z + lo.y * F.z + hi.z * U.z;
            run = (forwardSpeed > 0.0f ? hi.y : -0.0f) - lo.y;
        } else if (F.z > 0.1f) {
            top = P.z + hi.y * F.z + hi.z * U.z;
            run = forwardSpeed > 0.0f ? hi.y : hi.y - lo.y;
        } else {
            top = P.z + hi.z * U.z;
            run = forwardSpeed > 0.0f ? hi.y : -lo.y;
        }
        // A run covered in no time (a vehicle without length) gives no rise rather than an endless one.
        const float time = run / vs.Length();
        // A run of 2.5 at speed 0.5 takes 5, so a roof 1.5 above the ped gives a rise of 0.3. A
        // vehicle at rest makes the time infinite, which the finite test turns into no rise.
        const float rise = time > 0.0f && std::isfinite(time) ? (top - ped->GetPosition().z) / time : 0.0f;
        ped->moveSpeed = Unit(vs) * rise;
        if (auto* plainCar = v->vehicleKind == 0 ? dynamic_cast<CCarEntity*>(v) : nullptr) {
            if (CPhysicalEntity* bonnet = plainCar->KnockBonnetOff()) {
                const float sign = GameRandomUnit() > 0.5f ? 1.0f : -1.0f;
                // The bonnet starts from the speed just given to the ped, so that assignment has
                // to come first. It then gets 0.1 to a random side and 0.5 upward.
                const CVec3& s = ped->moveSpeed;
                bonnet->moveSpeed = CVec3(s.x + sign * 0.1f * R.x + 0.5f * U.x, s.y + sign * 0.1f * R.y + 0.5f * U.y,
                                          s.z + sign * 0.1f * R.z + 0.5f * U.z);
                bonnet->ApplyImpulseAtPoint(U * 10.0f, F);
            }
        }
    } else {
        ped->moveSpeed = CVec3(0.9f * vs.x, 0.9f * vs.y, 0.0f);
        RunOverSound(v);
        if (direction == 1 || direction == 3)
            direction = 0;
        impactKind = 5;
        damageKind = kRunOver;
    }

    if (CGlobalEventQueue* global = CGlobalEventQueue::Instance())
        global->Post(CEventKind14(ped, v), 0);

    int32_t bodyPart = 9;
    switch (impactKind) {
    case 4: bodyPart = 4; break;
    case 5: bodyPart = 9; break;
    case 1: bodyPart = 5; break;
    case 3: bodyPart = 6; break;
    default: break;
    }
    CPedDamageInfo damage(v, damageKind, bodyPart, 0, 1000.0f);
    CEventHurt hurt(v, static_cast<int32_t>(CFrameClock::gameTimeMs), damageKind, bodyPart, direction,
                    static_cast<uint8_t>(InVehicleFlag(ped)));
    // The result inside the hurt event is passed to the damage call, so the event is posted to the
    // ped's mind only afterwards. An event that does not concern the ped is marked handled and
    // does no damage, yet is still posted.
    if (hurt.ConcernsPed(ped))
        damage.ApplyToPed(ped, hurt.result, true);
    else
        hurt.result.handled = 1;
    if (ped->mind)
        ped->mind->eventQueue.Post(hurt, 0);

    if (v == CPlayerRecord::GetVehicle(-1, false)) {
        const float mass = v->m_mass > 0.0f ? v->m_mass : 1.0f;
        // Speed 0.5 and mass 2000 give 50 + 80 = 130, and a duration argument of 40000 / 130 =
        // 307. The added 80 keeps the divisor above zero, and the cap of 250 keeps the value
        // within a byte.
        const int32_t rumble = static_cast<int32_t>(std::min(vs.Length() * 100.0f * 2000.0f / mass + 80.0f, 250.0f));
        CControlPad::ForPlayer(0)->StartRumble(static_cast<int16_t>(40000 / rumble), static_cast<uint8_t>(rumble), 0);
    }

    ped->SetPedFlag(PED_FLAG_ON_GROUND, false);
    ped->SetPedFlag(PED_FLAG_FALLING_OVER, impactKind == 4);
    PushBack(v, d, 100.0f);
    return true;
}

void CTaskSimpleRunDownByVehicle::WriteSave() const { WriteVehicleRecord(*this, 506, vehicle, strength); }

// ---- Bumped (507) ----

CTaskSimpleBumpedByVehicle::CTaskSimpleBumpedByVehicle(CVehicleEntity* hitter, float impactStrength)
    : strength(impactStrength)
{
    TrackRef(vehicle, hitter);
}

CTaskSimpleBumpedByVehicle::~CTaskSimpleBumpedByVehicle() { UntrackRef(vehicle); }

bool CTaskSimpleBumpedByVehicle::Perform(CPedEntity* ped)
{
    CVehicleEntity* v = vehicle;
    if (!v)
        return true;
    const int32_t direction = CPedGeometry::SideHitBy(ped, v);
    CPedDamageInfo damage(v, kHitByVehicle, 3, 0, 30.0f);
    CEventHurt hurt(v, static_cast<int32_t>(CFrameClock::gameTimeMs), kHitByVehicle, 3, direction,
                    static_cast<uint8_t>(InVehicleFlag(ped)));
    if (hurt.ConcernsPed(ped))
        damage.ApplyToPed(ped, hurt.result, true);
    // The parent's MakeNextChild reads this once the bump is over. The event is posted to the mind
    // only on death; a survivor gets the knock-down task instead.
    killed = hurt.result.killed != 0;
    if (killed && ped->mind)
        ped->mind->eventQueue.Post(hurt, 0);

    ped->SetPedFlag(PED_FLAG_ON_GROUND, false);
    ped->SetPedFlag(PED_FLAG_FALLING_OVER, false);
    // The ped is carried along at three quarters of the vehicle's horizontal speed, with any
    // vertical speed dropped.
    ped->moveSpeed = CVec3(0.75f * v->moveSpeed.x, 0.75f * v->moveSpeed.y, 0.0f);
    PushBack(v, ped->GetPosition() - v->GetPosition(), 60.0f);
    return true;
}

void CTaskSimpleBumpedByVehicle::WriteSave() const { WriteVehicleRecord(*this, 507, vehicle, strength); }
