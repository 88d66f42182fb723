/*
 * Moves a ped to a point while its weapon stays aimed at an entity, and lets the shooting variant
 * fire on the way. MakeFirstChild chooses by weapon: with one that aims on the move, a walking
 * child runs beside a gun task in secondary slot 0; with one that aims standing, an aim-and-fire
 * child is steered by a move vector; otherwise the ped just walks. SuperviseChild then keeps the
 * walk, the gun command or the move vector up to date. SetTarget only marks a change, and the next
 * supervised step restarts the choice.
 */
#include "Code/tasks/ReachPointAimingTasks.h"

#include <cmath>

#include "Code/Core/GameRandom.h"
#include "Code/ai/PedMind.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/AimAndFireTask.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/tasks/UseGunTask.h"

namespace {

constexpr uint32_t kWeaponAimsOnTheMove = 0x02;   // weapon flag bit 1
constexpr uint32_t kWeaponAimsStanding = 0x01;    // weapon flag bit 0
// SuperviseChild hands these two to the walking child in place of the task's own radius and
// slow-down distance.
constexpr float kLaterRadius = 0.5f;
constexpr float kLaterSlowDown = 2.0f;
constexpr int32_t kAimFireDurationMs = 600000;

// The data depends on the ped's skill as well as on the weapon, so the same gun can allow aiming
// on the move for one ped and not for another.
const CWeaponData& ReachPointAimingWeaponOf(const CPedEntity* ped)
{
    return CWeaponData::Get(ped->CurrentWeaponType(), ped->CurrentWeaponSkill());
}

} // namespace

CTaskComplexReachPointAiming::CTaskComplexReachPointAiming(int32_t mode, const CVec3& target, CWorldEntity* entity,
                                                           float offsetX, float offsetY, float offsetZ, float arrival,
                                                           float slowDown)
    : moveMode(mode), aimOffset(offsetX, offsetY, offsetZ)
{
    // The tracked pointer is registered by the address of this member, so the destructor must
    // unregister the same address. Each copy made by Duplicate registers its own.
    aimEntity = entity ? entity->TrackPointer(&aimEntity) : nullptr;
    SetTarget(target, arrival, slowDown);
}

CTaskComplexReachPointAiming::~CTaskComplexReachPointAiming()
{
    if (aimEntity)
        aimEntity->UntrackPointer(&aimEntity);
}

void CTaskComplexReachPointAiming::SetTarget(const CVec3& target, float arrival, float slowDown)
{
    // Exact comparison: a caller may repeat the same values on each step without restarting the
    // task.
    if (target.x != point.x || target.y != point.y || target.z != point.z || arrival != radius ||
        slowDown != slowDownDistance) {
        point = target;
        radius = arrival;
        slowDownDistance = slowDown;
        flags |= AIMING_TARGET_CHANGED;
    }
}

CTask* CTaskComplexReachPointAiming::Duplicate() const
{
    return new CTaskComplexReachPointAiming(moveMode, point, aimEntity, aimOffset.x, aimOffset.y, aimOffset.z, radius,
                                            slowDownDistance);
}

CTask* CTaskComplexReachPointShooting::Duplicate() const
{
    // The shooting type needs its own copy function. A copy of the base type would report 924, and
    // Shoots would then turn the firing off.
    return new CTaskComplexReachPointShooting(moveMode, point, aimEntity, aimOffset.x, aimOffset.y, aimOffset.z,
                                              radius, slowDownDistance);
}

void CTaskComplexReachPointAiming::WriteSave() const
{
    using R = CTaskSaveRecord;
    R::WriteTypeId(*this);
    if (!R::MatchesType(*this, 924))
        return;
    // This record holds neither radius nor slow-down distance, and its order differs from that of
    // 901. A reader must take the fields in the order written here.
    R::WriteI32(moveMode);
    R::WriteEntityRef(aimEntity, R::KINDS_VEHICLE_PED_OBJECT);
    R::WriteVec3(aimOffset);
    R::WriteVec3(point);
}

void CTaskComplexReachPointShooting::WriteSave() const
{
    using R = CTaskSaveRecord;
    R::WriteTypeId(*this);
    if (!R::MatchesType(*this, 901))
        return;
    R::WriteI32(moveMode);
    R::WriteVec3(point);
    R::WriteEntityRef(aimEntity, R::KINDS_VEHICLE_PED_OBJECT);
    R::WriteVec3(aimOffset);
    R::WriteF32(radius);
    R::WriteF32(slowDownDistance);
}

CTask* CTaskComplexReachPointAiming::BuildChild(int32_t type) const
{
    switch (type) {
    case 903: return new CTaskComplexReachPointAndWait(moveMode, point, false, false, radius, slowDownDistance);
    case 1020:
        // The type decides between bursts and mere aiming. The duration of 600000 ms is ten
        // minutes.
        return new CTaskSimpleAimAndFire(aimEntity, nullptr, &aimOffset,
                                         Shoots() ? AIMFIRE_REPEATED_BURSTS : AIMFIRE_AIM_ONLY, 1, kAimFireDurationMs);
    default: return nullptr;
    }
}

CTask* CTaskComplexReachPointAiming::MakeFirstChild(CPedEntity* ped)
{
    // Cleared first, because SuperviseChild calls this method whenever the flag is set and would
    // otherwise start over on each step.
    flags &= static_cast<uint8_t>(~AIMING_TARGET_CHANGED);
    const CWeaponData& weapon = ReachPointAimingWeaponOf(ped);
    if (weapon.flags & kWeaponAimsOnTheMove) {
        CPedTaskManager& tasks = ped->mind->taskManager;
        // A task already in the slot is asked to stop, and no gun task is assigned on this step.
        // SuperviseChild fills the slot once it is empty.
        if (CTask* current = tasks.GetSecondary(0)) {
            current->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr);
        } else {
            const int32_t command = Shoots() ? USEGUN_BURST : USEGUN_AIM;
            tasks.AssignSecondary(new CTaskSimpleUseGun(aimEntity, command, static_cast<uint16_t>(command), false,
                                                        aimOffset.x, aimOffset.y, aimOffset.z),
                                  0);
        }
        return BuildChild(903);
    }
    // Weapons that aim standing qualify only with instant-hit or area-effect fire. The rest fall
    // through to a plain walk without a gun task.
    if ((weapon.flags & kWeaponAimsStanding) &&
        (weapon.fireType == WEAPON_FIRE_INSTANT_HIT || weapon.fireType == WEAPON_FIRE_AREA_EFFECT))
        return BuildChild(1020);
    return BuildChild(903);
}

CTask* CTaskComplexReachPointAiming::SuperviseChild(CPedEntity* ped)
{
    if (flags & AIMING_TARGET_CHANGED)
        return MakeFirstChild(ped);
    const int32_t type = child ? child->GetTypeId() : -1;
    if (type == 1020) {
        if (auto* gun = static_cast<CTaskSimpleUseGun*>(ped->mind->UseGunTask())) {
            // The way to the point is split into the ped's own right and forward parts, since the
            // move vector is relative to the ped, which keeps facing its aim.
            const CVec3 d = point - ped->GetPosition();
            const auto& m = ped->GetFullMatrix();
            const float a = CVec3::Dot(d, m.right);
            const float f = CVec3::Dot(d, m.forward);
            const float lengthSq = a * a + f * f;
            if (lengthSq > radius * radius) {
                const float length = std::sqrt(lengthSq);
                // Forward is negative in the move vector. A point 3 to the right and 4 ahead gives
                // (0.6, -0.8). The length cannot be zero here, because its square is greater than
                // radius squared.
                gun->SetMoveVector(a / length, -f / length);
            } else {
                // Inside the radius the strafing stops, but the ped goes on aiming through the
                // same child.
                gun->SetMoveVector(0.0f, 0.0f);
            }
        }
    } else if (type == 903) {
        // On the first supervised step this changes the child's radius to 0.5 and its slow-down
        // distance to 2.0 if they differ, which restarts its walk. After that the values are equal
        // and the call has no effect until the point moves.
        static_cast<CTaskComplexReachPointAndWait*>(child)->SetTarget(point, kLaterRadius, kLaterSlowDown);
        if (ReachPointAimingWeaponOf(ped).flags & kWeaponAimsOnTheMove) {
            CPedTaskManager& tasks = ped->mind->taskManager;
            if (auto* gun = static_cast<CTaskSimpleUseGun*>(ped->mind->UseGunTask())) {
                int32_t command = USEGUN_AIM;
                // One draw in 64 turns the step's command from aiming into firing, so shots fall
                // at random moments.
                if (Shoots() && (GameRandom() & 63) == 0)
                    command = USEGUN_FIRE;
                gun->SetCommand(ped, aimEntity, command);
            } else if (CTask* other = tasks.GetSecondary(0)) {
                // The slot is held by some other task: ask it to stop and assign the gun task on a
                // later step, when the slot is free.
                other->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr);
            } else {
                tasks.AssignSecondary(new CTaskSimpleUseGun(aimEntity, USEGUN_AIM, 1, false, aimOffset.x, aimOffset.y,
                                                            aimOffset.z),
                                      0);
            }
        }
    }
    return child;
}
