// What a hit by a moving vehicle does to a ped: a hard hit (knock-down, run over, thrown, taken along), a soft hit,
// and the impulse the ped gives back to the vehicle.
#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedDamageInfo.h"
#include "Code/gameplay/CrimeReporter.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/Task.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kPhysicsCar = 0;
constexpr int32_t kPhysicsBoat = 5;
constexpr int32_t kPhysicsTwoWheeler = 9;
constexpr int32_t kKindFlyingCar = 4;
constexpr int32_t kKindTrain = 6;

constexpr int32_t kWeaponVehicleHit = 49;
constexpr int32_t kWeaponRunOver = 50;
constexpr int32_t kBodyPartTorso = 3;

constexpr int32_t kSoundRunOver = 119;
constexpr int32_t kSoundSoftHit = 121;
constexpr int32_t kSoundThrown = 122;

constexpr int32_t kSpeechHardHit = 342;
constexpr int32_t kSpeechSoftHit = 345;

constexpr int32_t kCrimeHitCop = 11;
constexpr int32_t kCrimeHitPed = 10;
constexpr int32_t kPedTypeCop = 6;

constexpr int32_t kAnimKnockDownLeft = 22;
constexpr int32_t kAnimKnockDownRight = 23;
constexpr int32_t kAnimSkidFront = 24;
constexpr int32_t kAnimSpinRight = 25;
constexpr int32_t kAnimSkidBack = 26;
constexpr int32_t kAnimSpinLeft = 27;

// How the hard hit met the ped.
enum Style : int32_t {
    STYLE_BACKING = 0,
    STYLE_THROWN = 1,
    STYLE_RUN_OVER = 2,
    STYLE_SIDE_LEFT = 3,
    STYLE_SIDE_RIGHT = 4,
};

// Hit sounds pass through here, so with the gore option off the vehicle stays silent while the hit
// itself runs on unchanged.
void VehicleSound(CVehicleEntity* vehicle, int32_t event)
{
    if (CContentOptions::AllowsGore())
        vehicle->soundEmitter.OnEvent(event, 0.0f);
}

CVec3 Horizontal(const CVec3& v) { return CVec3(v.x, v.y, 0.0f); }

// A zero vector comes back as zero instead of being divided by its length, so a vehicle at rest
// gives no direction and products built on the result vanish.
CVec3 Unit(const CVec3& v)
{
    const float length = v.Length();
    return length > 0.0f ? v * (1.0f / length) : CVec3(0.0f, 0.0f, 0.0f);
}

// Picks the fall from the side that was struck, the style and a random q from 0 to 3. A side style
// changes the fall only for sides 0 and 2, and only when q is 2 or 3, half of the draws: side 0
// with STYLE_SIDE_LEFT and q 2 gives 25, with q 1 it gives 24.
int32_t KnockDownAnim(int32_t side, int32_t style, int32_t q)
{
    switch (side) {
    case 0:
        if (style == STYLE_SIDE_LEFT && q > 1)
            return kAnimSpinRight;
        if (style == STYLE_SIDE_RIGHT && q > 1)
            return kAnimSpinLeft;
        return kAnimSkidFront;
    case 1:
        return kAnimKnockDownLeft;
    case 2:
        if (style == STYLE_SIDE_LEFT && q > 1)
            return kAnimKnockDownLeft;
        if (style == STYLE_SIDE_RIGHT && q > 1)
            return kAnimKnockDownRight;
        return kAnimSkidBack;
    default:
        return kAnimKnockDownRight;
    }
}

// Starts the hurt event's animation from group 0 at once.
void PlayHurtAnim(CPedEntity* ped, CEventHurt& hurt)
{
    SgClump* clump = ped->GetClump();
    if (!clump)
        return;
    if (CAnimBlendAssociation* a = AnimClumpBlendAnimation(clump, 0, hurt.animId, hurt.blendDelta))
        a->speed = hurt.animSpeed;
    hurt.SetAnimStarted();
}

} // namespace

// Entry for callers that hold plain entities. The type test has to come before the static_cast,
// and anything but a ped struck by a vehicle is dropped silently.
void CPedEntity::ReactToVehicleHit(CWorldEntity* ped, CWorldEntity* vehicle, int32_t playAnim, float impulse)
{
    CPedEntity* p = AsPed(ped);
    if (p && vehicle && vehicle->GetType() == ENTITY_TYPE_VEHICLE)
        p->OnStruckByVehicle(static_cast<CVehicleEntity*>(vehicle), playAnim != 0, impulse);
}

// Runs in three stages: early returns for cases that are no hit at all, then the hard or the soft
// reaction, then the impulse given back to the vehicle. That last stage reads
// PED_FLAG_THROWN_BY_VEHICLE, so both reactions have to leave the flag set or cleared.
void CPedEntity::OnStruckByVehicle(CVehicleEntity* vehicle, bool playAnim, float impulse)
{
    if (!vehicle)
        return;
    const CTask* leaf = mind ? mind->taskManager.CurrentLeaf() : nullptr;
    const int32_t leafType = leaf ? leaf->GetTypeId() : -1;
    // During these two leaf tasks the ped does not react again. The vehicle is just noted as
    // damage source, if none is known yet or its status is 0.
    if (leafType == 207 || leafType == 212) {
        if (!lastDamageSource || vehicle->GetStatus() == 0)
            SetDamageEntity(vehicle);
        return;
    }
    if (leafType == 218)
        return;

    const bool player = IsPlayerType();
    const CVehicleEntity* standingOn =
        groundEntity && groundEntity->GetType() == ENTITY_TYPE_VEHICLE ? static_cast<CVehicleEntity*>(groundEntity)
                                                                       : nullptr;
    // This looks at the vehicle underfoot, not the one that struck: a player standing on any
    // vehicle, or any ped standing on a boat, takes no hit from either.
    if (standingOn && (standingOn->physicsClass == kPhysicsBoat || player))
        return;
    if (!standingOn && IsInVehicle() && this->vehicle == vehicle &&
        (vehicle->physicsClass == kPhysicsBoat || vehicle->vehicleKind == kKindFlyingCar))
        return;
    // The limit is squared to spare a root: 0.0225 is a speed of 0.15. Below it, the vehicle that
    // task 1004 is aimed at may touch the ped without a reaction.
    if (TaskTarget(1004) == vehicle && vehicle->moveSpeed.LengthSquared() < 0.0225f)
        return;

    // Offset from vehicle to ped, taken before a throw may lift the ped, so the impulse at the end
    // still works from the place of contact.
    const CVec3 d = GetPosition() - vehicle->GetPosition();
    const float normalZ = m_damageNormal.z;
    const bool hard = impulse > 12.0f && !player;
    // A player never gets the hard reaction. An impulse of 8 is a soft hit for other peds but
    // nothing for a player, unless the contact normal points down steeper than -0.8; at 13 a
    // player gets the soft hit and others the hard one.
    const bool soft = (impulse > 3.0f && normalZ < -0.8f) || impulse > 10.0f || (impulse > 6.0f && !player);
    if (!hard && !soft)
        return;

    const CVec3 v = vehicle->moveSpeed;
    const float speed = v.Length();
    const bool isTrain = vehicle->vehicleKind == kKindTrain;
    const uint32_t now = CFrameClock::gameTimeMs;

    if (hard) {
        const int32_t r = GameRandom();
        if (vehicle == CPlayerRecord::GetVehicle(-1, false)) {
            const float mass = vehicle->m_mass > 0.0f ? vehicle->m_mass : 1.0f;
            // Strength runs from 80 to 250, so it fits the uint8_t and the division below cannot
            // meet zero. Speed 0.5 with mass 2000 gives 50 + 80 = 130, and 40000 / 130 = 307; a
            // harder hit has a larger strength and a smaller first argument.
            const int32_t strength = static_cast<int32_t>(std::min(speed * 100.0f * 2000.0f / mass + 80.0f, 250.0f));
            CControlPad::ForPlayer(0)->StartRumble(static_cast<int16_t>(40000 / strength),
                                                   static_cast<uint8_t>(strength), 0);
        }
        SetPedFlag(PED_FLAG_ON_GROUND, false);
        // The vehicle's travel is reversed and flattened to get the direction the blow came from,
        // as seen by the ped.
        int32_t side = GetSideOfDirection(Horizontal(v * -1.0f));
        // For a ped that is run over, a blow from side 1 or 3 counts as 2, which leaves just the
        // falls for 0 and 2.
        const int32_t sideOrBack = side == 1 || side == 3 ? 2 : side;

        const CPlacementMatrix& m = vehicle->GetFullMatrix();
        const CCollisionShape* shape = vehicle->GetCollisionShape();
        // Without a shape the box is empty, so nearly any sideways offset counts as a side hit,
        // and the length of 0 further down prevents a launch.
        const CVec3 boxMin = shape ? shape->box.min : CVec3(0.0f, 0.0f, 0.0f);
        const CVec3 boxMax = shape ? shape->box.max : CVec3(0.0f, 0.0f, 0.0f);
        const float across = CVec3::Dot(d, m.right);
        int32_t weapon;
        int32_t style;
        // The order of these cases matters: a train runs the ped over whatever the angle, and
        // reversing is tested before the side and front cases, which assume forward travel.
        if (isTrain) {
            moveSpeed = CVec3(v.x * 0.9f, v.y * 0.9f, 0.0f);
            VehicleSound(vehicle, kSoundRunOver);
            side = sideOrBack;
            weapon = kWeaponRunOver;
            style = STYLE_RUN_OVER;
        } else if (CVec3::Dot(v, m.forward) < 0.0f) {
            VehicleSound(vehicle, kSoundRunOver);
            weapon = kWeaponVehicleHit;
            style = STYLE_BACKING;
        } else if (std::fabs(across) > boxMax.x * 0.99f) {
            weapon = kWeaponVehicleHit;
            // The ped is beside the body here. Within 85% of the front length it is dragged along
            // as run over: with boxMax.y at 2.5 the limit is 2.125, so an offset of 2.0 gives
            // weapon 50 and one of 2.3 keeps 49.
            if (std::fabs(CVec3::Dot(d, m.forward)) < boxMax.y * 0.85f) {
                moveSpeed = CVec3(v.x * 0.9f, v.y * 0.9f, 0.0f);
                side = sideOrBack;
                weapon = kWeaponRunOver;
            }
            style = across > 0.0f ? STYLE_SIDE_RIGHT : STYLE_SIDE_LEFT;
            VehicleSound(vehicle, kSoundRunOver);
        } else if ((r & 3) == 1 || ((r & 3) >= 2 && CVec3::Dot(d, m.up) <= 0.1f) || (vehicle->handling && (vehicle->handling->handlingFlags & 0x8))) {
            // One draw in four lands here outright, and two in four do if the ped's centre is no
            // more than 0.1 above the vehicle's along its up axis. The remaining draw throws the
            // ped, unless handling flag 0x8 forces this case.
            moveSpeed = CVec3(v.x * 0.9f, v.y * 0.9f, 0.0f);
            VehicleSound(vehicle, kSoundRunOver);
            side = sideOrBack;
            weapon = kWeaponRunOver;
            style = STYLE_RUN_OVER;
        } else {
            // Thrown over the bonnet: launched to clear the top of the vehicle in the time it takes to pass under.
            float length = boxMax.y;
            const float pitch = m.forward.z;
            const float base = vehicle->GetPosition().z;
            float top;
            // With the nose well down the tail is the highest part, so the whole length has to
            // pass and the tail's height is added: boxMin.y -2.5 times pitch -0.3 raises top by
            // 0.75.
            if (pitch < -0.2f) {
                length = boxMax.y - boxMin.y;
                top = base + boxMax.z * m.up.z + boxMin.y * pitch;
            } else {
                top = base + boxMax.z * m.up.z;
            }
            // A reference, so the lift below moves the ped at once and the launch is worked out
            // from the raised height.
            CVec3& position = GetPosition();
            if (pitch > 0.1f) {
                top += boxMax.y * pitch;
                if (top > position.z) {
                    // The ped is moved up half the gap, then top grows by a quarter of what is
                    // left. With top at 2.0 and the ped at 1.0, the ped goes to 1.5 and top to
                    // 2.125.
                    position.z += (top - position.z) * 0.5f;
                    top += (top - position.z) * 0.25f;
                }
            }
            // A box without length (or a still vehicle) gives no time to pass under: no launch.
            const float passTime = speed > 0.0f ? length / speed : 0.0f;
            // The random factor lies between 1.5 and 2.01. A gap of 0.6, a length of 2.5 and a
            // speed of 0.5 give a pass time of 5 and a launch of at least 0.18.
            const float launch =
                passTime > 0.0f
                    ? (0.002f * static_cast<float>(GameRandom() & 255) + 1.5f) * (top - position.z) / passTime
                    : 0.0f;
            moveSpeed = Unit(v) * (0.2f * launch);
            moveSpeed.z += launch;
            // Turns the side half round, 0 to 2 and 1 to 3, so the thrown ped gets the opposite
            // fall.
            side = (side + 2) & 3;
            auto* car = vehicle->physicsClass == kPhysicsCar ? dynamic_cast<CCarEntity*>(vehicle) : nullptr;
            if (car) {
                if (CObjectEntity* bonnet = car->KnockBonnetOff()) {
                    const float sign = (GameRandom() & 1) ? 1.0f : -1.0f;
                    // The bonnet starts with the ped's launch speed plus a sideways push to a
                    // random side, which parts the two in the air.
                    bonnet->moveSpeed = moveSpeed + m.right * (0.1f * sign) + m.up * 0.5f;
                    bonnet->ApplyImpulse(true, m.up * 10.0f, m.forward);
                }
            }
            VehicleSound(vehicle, kSoundThrown);
            weapon = kWeaponVehicleHit;
            style = STYLE_THROWN;
        }

        if (CPedEntity* driver = vehicle->driver)
            CCrimeReporter::Report(pedType == kPedTypeCop ? kCrimeHitCop : kCrimeHitPed, this, driver);

        CPedDamageInfo damage(vehicle, weapon, kBodyPartTorso, 0, 1000.0f);
        CEventHurt hurt(vehicle, now, weapon, kBodyPartTorso, side, HasPedFlag(PED_FLAG_IN_VEHICLE) ? 1 : 0);
        const int32_t anim = KnockDownAnim(side, style, GameRandom() & 3);
        // If the event does not concern the ped there is no damage, animation or queued event, but
        // the speed set above, the speech and the push on the vehicle remain.
        if (hurt.ConcernsPed(this)) {
            damage.ApplyToPed(this, hurt.result, false);
            hurt.animId = anim;
            // Faster hits blend in faster: at speed 0.5 a plain hit gets 8 and a run over 10, with
            // the latter's animation played at 9 times its speed.
            hurt.blendDelta = speed * (weapon == kWeaponVehicleHit ? 8.0f : 12.0f) + 4.0f;
            hurt.animSpeed = weapon == kWeaponVehicleHit ? 1.0f : speed * 16.0f + 1.0f;
            if (playAnim)
                PlayHurtAnim(this, hurt);
            if (mind)
                mind->eventQueue.Post(hurt, 0);
            if (!lastDamageSource)
                SetDamageEntity(vehicle);
            SetPedFlag(PED_FLAG_THROWN_BY_VEHICLE, style == STYLE_THROWN);
            if (mind)
                mind->hitByVehicleThisFrame = 1;
        } else {
            SetPedFlag(PED_FLAG_THROWN_BY_VEHICLE, false);
        }
        Speak(kSpeechHardHit);
    } else {
        SetPedFlag(PED_FLAG_ON_GROUND, false);
        const int32_t side = GetSideOfDirection(Horizontal(v * -1.0f));
        CPedDamageInfo damage(vehicle, kWeaponVehicleHit, kBodyPartTorso, 0, player && isTrain ? 150.0f : 30.0f);
        CEventHurt hurt(vehicle, now, kWeaponVehicleHit, kBodyPartTorso, side);
        // Tells whether the ped is pressed against something fixed; it decides below whether the
        // vehicle can carry the ped along.
        const bool touchingFixed = HasFlag(ENTITY_FLAG_TOUCHING_FIXED);
        if (hurt.ConcernsPed(this)) {
            damage.ApplyToPed(this, hurt.result, false);
            // The four soft animations follow each other in side order, so side 0 gives 24 and
            // side 3 gives 27. Changing those constants breaks this sum.
            hurt.animId = kAnimSkidFront + side;
            hurt.blendDelta = 8.0f;
            hurt.animSpeed = 1.0f;
            if (playAnim)
                PlayHurtAnim(this, hurt);
            if (mind)
                mind->eventQueue.Post(hurt, 0);
            // For a player the vehicle becomes the damage source only if the player is pinned,
            // struck by a train or hit from above.
            if (!player || touchingFixed || isTrain || normalZ < -0.8f)
                SetDamageEntity(vehicle);
            if (mind)
                mind->hitByVehicleThisFrame = 1;
        }
        SetPedFlag(PED_FLAG_THROWN_BY_VEHICLE, false);
        if (!touchingFixed) {
            if (isTrain) {
                const CVec3 travel = Unit(v);
                // The ped's own speed along the track is replaced by 0.3 of the train's, while its
                // speed across the track is kept: 0.1 along a train moving at 1.0 becomes 0.3.
                moveSpeed = moveSpeed - travel * CVec3::Dot(moveSpeed, travel) + v * 0.3f;
            } else {
                moveSpeed = v * 0.75f;
            }
        } else if (isTrain) {
            moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        }
        moveSpeed.z = 0.0f;
        VehicleSound(vehicle, kSoundSoftHit);
        Speak(kSpeechSoftHit);
    }

    // The vehicle takes the push back, along the ground, at a quarter of the way to the ped.
    const CVec3 up = vehicle->GetFullMatrix().up;
    CVec3 n = Unit(d - up * CVec3::Dot(d, up));
    const float mass = vehicle->m_mass;
    // The factor is negative, so a vehicle moving towards the ped is pushed back. Light vehicles
    // count less than their mass: 800 gives 800 * 0.5 = 400, while anything from 1600 up gives
    // 1600. With 0.5 of speed towards the ped, the 400 makes k -100.
    const float k = CVec3::Dot(n, v) * (vehicle->physicsClass == kPhysicsTwoWheeler ? -0.75f : -0.5f) *
                    std::min(mass, 1600.0f) * std::min(mass / 1600.0f, 1.0f);
    // As k is negative for an approaching vehicle, lowering n.z yields a lift: k of -100 adds 20
    // upwards. It must follow the computation of k, which uses the level direction.
    if (!HasPedFlag(PED_FLAG_THROWN_BY_VEHICLE))
        n.z -= 0.2f;
    vehicle->ApplyImpulse(true, n * k, d * 0.25f);
}
