/*
 * Lets a ped attack a vehicle on foot and lets an occupant shoot out of one. On foot, a parent
 * task gets the ped out of its own seat and picks a melee or an armed child by the weapon in hand;
 * each child alternates between approach, wait and strike, with Refresh renewing the distances
 * these choices rest on. The shooting task is driven by Perform, which must run repeatedly: it
 * picks a side, has StartAnim blend the matching clip, fires as the clip passes its fire time and
 * rewinds it for further shots. A requested command waits until the clip or timer lets it become
 * the current state. The clip's finish callback can clear the anim pointer, so code that uses the
 * clip checks it first.
 */
#include "Code/tasks/AttackVehicleTasks.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/Event.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/WeaponData.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimClip.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/AimAndFireTask.h"
#include "Code/tasks/FightTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/tasks/WeaponReactionTasks.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// Radians per degree: multiplying turns degrees into radians, dividing turns radians into degrees.
constexpr float kDegrees = kPi / 180.0f;
constexpr float kHoldBlend = 8.0f;
constexpr int32_t kStayWaitMs = 3000;
constexpr uint32_t kThrownWeapon = 0x100;
// Added to an animation block's index to form its streaming id: block 3 is requested as 25578.
constexpr int32_t kBlockResourceBase = 25575;
constexpr uint8_t kKeepRequest = 0x08;
constexpr int32_t kBoneRightHand = 24;
constexpr int32_t kSpeechDriveByMoving = 31;
constexpr int32_t kSpeechDriveByStill = 30;
constexpr uint32_t kPlayerDriveByFlag = 0x8;   // the player data's flag word, bit 3

uint32_t Now() { return CFrameClock::gameTimeMs; }

// Gives 0 up to but not including 1, since the largest value is 65535 / 65536. A product cut to an
// integer therefore never reaches its upper bound.
float Uniform() { return static_cast<float>(GameRandom() & 0xffff) / 65536.0f; }

bool StaysInPlace(const CPedEntity* ped) { return ped->HasPedFlag(PED_FLAG_STAY_IN_PLACE); }

const CWeaponData& WeaponOf(const CPedEntity* ped)
{
    return CWeaponData::Get(ped->CurrentWeaponType(), ped->CurrentWeaponSkill());
}

bool SitsInVehicle(const CPedEntity* ped) { return ped->IsInVehicle() && ped->vehicle; }

// Heading 0 points along +y and grows towards -x, that is to the left: a point straight to the +x
// side gives -90 degrees, in radians. VehicleHeading follows the same convention, so the two can
// be subtracted.
float HeadingTowards(const CVec3& from, const CVec3& to) { return std::atan2(-(to.x - from.x), to.y - from.y); }

float VehicleHeading(CVehicleEntity* vehicle)
{
    const CVec3& f = vehicle->GetFullMatrix().forward;
    return std::atan2(-f.x, f.y);
}

// An entity without a collision shape counts as a point of radius 0.
float BoundingRadius(const CWorldEntity* entity)
{
    const CCollisionShape* shape = entity->GetCollisionShape();
    return shape ? shape->sphere.radius : 0.0f;
}

CTask* SeekVehicle(CVehicleEntity* vehicle)
{
    return new CTaskComplexSeekEntityPosition(CSeekPosCalculatorEntity(), vehicle, 50000, 1000, 1.0f, 2.0f, 0.0f, 2.0f,
                                              6, CTaskComplexSeekEntity::SEEK_TIRED_ON_GIVE_UP |
                                                     CTaskComplexSeekEntity::SEEK_FACE_ON_ARRIVAL);
}

// True when the anim's play time crossed the time during its last update.
bool Passes(const CAnimBlendAssociation* anim, float time)
{
    // True for a single update per crossing: for time 0.50, a clip now at 0.52 after a step of
    // 0.03 was at 0.49 and passes; at 0.55 after the next step it was at 0.52 and does not.
    return anim->currentTime >= time && anim->currentTime - anim->timeStep < time;
}

bool IsPlaying(const CAnimBlendAssociation* anim) { return (anim->flags & ANIM_ASSOC_PLAYING) != 0; }

} // namespace

// ---- CTaskComplexAttackVehicle ----

CTaskComplexAttackVehicle::CTaskComplexAttackVehicle(CVehicleEntity* target, int32_t p1, int32_t p2, int32_t p3)
    : params{p1, p2, p3}
{
    RetargetRef(vehicle, target);
}

CTaskComplexAttackVehicle::~CTaskComplexAttackVehicle() { RetargetRef(vehicle, nullptr); }

// A polite request is refused without asking the child; the stronger ones go through the usual
// handling.
bool CTaskComplexAttackVehicle::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency == ABORT_URGENCY_ASK)
        return false;
    return CTaskComplex::RequestAbort(ped, urgency, event);
}

// The order here, type id, vehicle handle and three parameters, is the order ReadSave relies on; a
// change to one needs the same change to the other.
void CTaskComplexAttackVehicle::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 1003))
        return;
    CTaskSaveRecord::WriteVehicleHandle(vehicle);
    for (int32_t p : params)
        CTaskSaveRecord::WriteI32(p);
}

CTask* CTaskComplexAttackVehicle::ReadSave()
{
    CVehicleEntity* target = CEntityPools::VehicleFromHandle(CTaskSaveRecord::ReadI32());
    const int32_t p1 = CTaskSaveRecord::ReadI32();
    const int32_t p2 = CTaskSaveRecord::ReadI32();
    const int32_t p3 = CTaskSaveRecord::ReadI32();
    // Checked once after all the reads, so a record that breaks off anywhere yields no task.
    if (CTaskSaveRecord::ReadFailed())
        return nullptr;
    return new CTaskComplexAttackVehicle(target, p1, p2, p3);
}

CTask* CTaskComplexAttackVehicle::BuildChild(int32_t type, CPedEntity* ped)
{
    switch (type) {
    case 704:
        return new CTaskComplexGetOutOfCar(ped->vehicle, 0, 0, 1, 0);
    case 1004:
        return new CTaskComplexAttackVehicleMelee(vehicle);
    case 1005:
        return new CTaskComplexAttackVehicleArmed(vehicle, params[0], params[1], params[2]);
    default:
        return nullptr;
    }
}

// A seated ped leaves its own vehicle first; the weapon choice is then made in MakeNextChild, with
// whatever it holds once outside.
CTask* CTaskComplexAttackVehicle::MakeFirstChild(CPedEntity* ped)
{
    if (!vehicle)
        return nullptr;
    if (SitsInVehicle(ped))
        return BuildChild(704, ped);
    return BuildChild(ped->CurrentWeapon().IsMelee() ? 1004 : 1005, ped);
}

CTask* CTaskComplexAttackVehicle::MakeNextChild(CPedEntity* ped)
{
    const int32_t type = child ? child->GetTypeId() : -1;
    if (type == 703 || type == 704)
        return BuildChild(ped->CurrentWeapon().IsMelee() ? 1004 : 1005, ped);
    return nullptr;
}

// A vehicle that is gone or has no health left ends the attack by a null answer, without asking
// the child.
CTask* CTaskComplexAttackVehicle::SuperviseChild(CPedEntity* ped)
{
    if (!vehicle || vehicle->health <= 0.0f)
        return nullptr;
    if (!child)
        return child;
    const int32_t type = child->GetTypeId();
    if (type == 1005) {
        // Out of ammunition: the lowest loaded slot is taken and the armed child simply goes on
        // with it. Only without a loaded slot does the ped select weapon 0 and change to the melee
        // child. Players keep their own weapon choice.
        if (ped->CurrentWeapon().ammoTotal <= 0 && !ped->IsPlayerType()) {
            int32_t loaded = -1;
            for (int32_t slot = 0; slot < CPedEntity::kWeaponSlots && loaded < 0; ++slot)
                if (ped->weapons[slot].ammoTotal > 0)
                    loaded = slot;
            if (loaded >= 0) {
                ped->SwitchToSlot(loaded);
            } else {
                ped->SelectWeapon(0);
                if (child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
                    return BuildChild(1004, ped);
            }
        }
    } else if (type == 1004) {
        // The reverse change: once a ped in the melee child holds a gun, the armed child takes
        // over if the melee one agrees to abort.
        if (!ped->CurrentWeapon().IsMelee() && child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
            return BuildChild(1005, ped);
    }
    return child;
}

// ---- CTaskComplexAttackVehicleMelee ----

CTaskComplexAttackVehicleMelee::CTaskComplexAttackVehicleMelee(CVehicleEntity* target) { RetargetRef(vehicle, target); }

CTaskComplexAttackVehicleMelee::~CTaskComplexAttackVehicleMelee() { RetargetRef(vehicle, nullptr); }

// Renews the position, strike distance and heading towards the vehicle, and tells whether the ped
// is close enough to strike. The vehicle must be set. Some callers ignore the answer and want only
// the fresh values.
bool CTaskComplexAttackVehicleMelee::Refresh(CPedEntity* ped)
{
    vehiclePosition = vehicle->GetPosition();
    // Measured from the vehicle's centre, so the bounding radius is included: a radius of 2.5 lets
    // the ped strike from 2.85.
    strikeDistance = BoundingRadius(vehicle) + 0.35f;
    const CVec3 pos = ped->GetPosition();
    strikeHeading = std::atan2(pos.x - vehiclePosition.x, -(pos.y - vehiclePosition.y));
    strikeDistanceCopy = strikeDistance;
    return (pos - vehiclePosition).Length() <= strikeDistance;
}

CTask* CTaskComplexAttackVehicleMelee::BuildChild(int32_t type, CPedEntity* ped)
{
    if (type == 202) {
        CTaskSimpleHoldStill settle(0, 0, 0, kHoldBlend);
        settle.Perform(ped);
        // Set by the first wait only. Waits last 100 ms and are renewed one after another, so this
        // keeps the start of the whole series.
        if (waitStart == -1)
            waitStart = static_cast<int32_t>(Now());
        return new CTaskSimpleTimedWait(100);
    }
    // Any child other than a wait ends the series, and a later wait counts from zero.
    waitStart = -1;
    switch (type) {
    case 903:
        return new CTaskComplexReachPointAndWait(6, vehiclePosition, 0, 0, 0.25f, 0.5f);
    case 907:
        return SeekVehicle(vehicle);
    case 1019:
        return new CTaskSimpleFightControl(vehicle, static_cast<int32_t>(strikeHeading), strikeDistance);
    default:
        return nullptr;
    }
}

CTask* CTaskComplexAttackVehicleMelee::MakeFirstChild(CPedEntity* ped)
{
    if (!vehicle)
        return nullptr;
    // Out of reach, a ped that must stay in place waits and any other walks up; in reach it turns
    // to the vehicle before the fight child starts.
    if (!Refresh(ped))
        return BuildChild(StaysInPlace(ped) ? 202 : 907, ped);
    ped->desiredHeading = HeadingTowards(ped->GetPosition(), vehiclePosition);
    return BuildChild(1019, ped);
}

CTask* CTaskComplexAttackVehicleMelee::MakeNextChild(CPedEntity* ped)
{
    // A polite abort request was noted earlier; it takes effect here, when the current child has
    // ended.
    if (finishRequested || !vehicle || !child)
        return nullptr;
    switch (child->GetTypeId()) {
    case 202:
    case 1019:
        if (StaysInPlace(ped)) {
            // The time is checked as each wait ends: for a series begun at 10000, the first end
            // later than 13000 stops the task.
            if (waitStart != -1 && static_cast<int32_t>(Now()) - waitStart > kStayWaitMs) {
                waitStart = -1;
                return nullptr;
            }
            return BuildChild(202, ped);
        }
        Refresh(ped);
        // After a strike round a ped free to move always gets the approach child; if it is still
        // in reach, SuperviseChild swaps that straight back for the fight.
        return BuildChild(907, ped);
    case 903:
        if (Refresh(ped))
            return BuildChild(1019, ped);
        return BuildChild(StaysInPlace(ped) ? 202 : 907, ped);
    case 907:
        return BuildChild(1019, ped);
    default:
        return nullptr;
    }
}

CTask* CTaskComplexAttackVehicleMelee::SuperviseChild(CPedEntity* ped)
{
    if (!vehicle || vehicle->health <= 0.0f)
        return nullptr;
    if (!child)
        return child;
    switch (child->GetTypeId()) {
    case 903:
    case 907:
        return Refresh(ped) ? BuildChild(1019, ped) : child;
    case 1019: {
        Refresh(ped);
        // The fight starts within strikeDistance but is dropped only 0.6 beyond it. With a strike
        // distance of 2.85 the ped breaks off past 3.45, so small shifts do not make it switch
        // back and forth.
        if ((ped->GetPosition() - vehiclePosition).Length() > strikeDistance + 0.6f)
            return BuildChild(907, ped);
        auto* fight = static_cast<CTaskSimpleFightControl*>(child);
        // The running fight child gets the new heading and reach directly, since the vehicle may
        // move or turn between runs.
        fight->creatorValue = static_cast<int32_t>(strikeHeading);
        fight->reach = strikeDistance;
        return child;
    }
    default:
        return child;
    }
}

bool CTaskComplexAttackVehicleMelee::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency == ABORT_URGENCY_ASK) {
        // The request is refused but remembered, so the child can finish its action and no further
        // one follows.
        finishRequested = 1;
        return false;
    }
    // Only urgent requests with an event about the attacked vehicle can be turned down here;
    // immediate ones and those about anything else go on to the usual handling.
    if (urgency == ABORT_URGENCY_URGENT && event && vehicle) {
        if (event->TypeId() == 1 && static_cast<const CEventVehicleContact*>(event)->other.Get() == vehicle) {
            // A car touching the ped while it stands or drifts off slowly is part of the attack.
            CVec3 toPed = ped->GetPosition() - vehicle->GetPosition();
            // Dropping the height before normalising leaves a purely horizontal direction, so a
            // ped higher or lower than the vehicle's centre does not distort the comparison.
            toPed.z = 0.0f;
            toPed.MakeUnit();
            const float speed = vehicle->moveSpeed.Length();
            if (speed == 0.0f || CVec3::Dot(vehicle->moveSpeed, toPed) * -1.0f < 0.15f)
                return false;
        }
        if (event->TypeId() == 56 && static_cast<const CEventKind56*>(event)->entity.Get() == vehicle)
            return false;
    }
    return CTaskComplex::RequestAbort(ped, urgency, event);
}

// ---- CTaskComplexAttackVehicleArmed ----

CTaskComplexAttackVehicleArmed::CTaskComplexAttackVehicleArmed(CVehicleEntity* target, int32_t p1, int32_t p2,
                                                               int32_t p3)
    : params{p1, p2, p3}
{
    RetargetRef(vehicle, target);
}

CTaskComplexAttackVehicleArmed::~CTaskComplexAttackVehicleArmed() { RetargetRef(vehicle, nullptr); }

// Derives two limits from half the weapon's range: for a range of 40, half is 20, near is 18 and
// far is 22. For a very short range near is raised to 0.8. It reads the weapon each time, so a
// change of weapon moves the limits.
void CTaskComplexAttackVehicleArmed::Refresh(CPedEntity* ped)
{
    pedPosition = ped->GetPosition();
    vehiclePosition = vehicle->GetPosition();
    difference = vehiclePosition - pedPosition;
    distance = difference.Length();
    const float halfRange = 0.5f * WeaponOf(ped).weaponRange;
    nearDistance = std::max(0.9f * halfRange, 0.8f);
    farDistance = 1.1f * halfRange;
}

CTask* CTaskComplexAttackVehicleArmed::BuildChild(int32_t type, CPedEntity* ped)
{
    switch (type) {
    case 202:
        return new CTaskSimpleTimedWait(100);
    case 903:
        return new CTaskComplexReachPointAndWait(6, vehiclePosition, 0, 0, 0.5f, 2.0f);
    case 907:
        return SeekVehicle(vehicle);
    case 1020:
        // Thrown weapons need their own aim task; all others fire repeated bursts. Both aim at the
        // vehicle itself, not at a stored position.
        if (WeaponOf(ped).flags & kThrownWeapon)
            return new CTaskSimpleAimAndThrow(vehicle, nullptr);
        return new CTaskSimpleAimAndFire(vehicle, nullptr, nullptr, AIMFIRE_REPEATED_BURSTS, 5, 5000);
    default:
        return nullptr;
    }
}

CTask* CTaskComplexAttackVehicleArmed::MakeFirstChild(CPedEntity* ped)
{
    if (!vehicle)
        return nullptr;
    Refresh(ped);
    // Shooting starts at once only inside the near limit. Beyond it the ped approaches, and
    // SuperviseChild stops the approach as soon as the far limit is undercut.
    if (distance > nearDistance)
        return BuildChild(StaysInPlace(ped) ? 202 : 907, ped);
    ped->desiredHeading = HeadingTowards(pedPosition, vehiclePosition);
    return BuildChild(1020, ped);
}

CTask* CTaskComplexAttackVehicleArmed::MakeNextChild(CPedEntity* ped)
{
    if (!vehicle || !child)
        return nullptr;
    switch (child->GetTypeId()) {
    case 202:
        if (StaysInPlace(ped)) {
            Refresh(ped);
            // A ped that must stay shoots as soon as the vehicle comes within the weapon's target
            // range, and otherwise waits another 100 ms; this wait has no time limit.
            return BuildChild(distance <= WeaponOf(ped).targetRange ? 1020 : 202, ped);
        }
        Refresh(ped);
        return BuildChild(907, ped);
    case 903:
    case 907:
        return BuildChild(1020, ped);
    case 1020:
    case 1021:
        // After a burst or throw a ped in place pauses first, so its range is tested again before
        // the next one. Others go through the approach child, which ends at once when the vehicle
        // is still closer than the far limit.
        if (StaysInPlace(ped))
            return BuildChild(202, ped);
        Refresh(ped);
        return BuildChild(907, ped);
    default:
        return nullptr;
    }
}

CTask* CTaskComplexAttackVehicleArmed::SuperviseChild(CPedEntity* ped)
{
    if (!vehicle || vehicle->health <= 0.0f)
        return nullptr;
    if (!child)
        return child;
    const int32_t type = child->GetTypeId();
    if (type == 907 || type == 903) {
        Refresh(ped);
        // The stay-in-place flag can be set while the ped is walking; it then shoots from where it
        // stands instead of going on.
        if (distance < farDistance || StaysInPlace(ped)) {
            ped->RequestMoveState(1);
            return BuildChild(1020, ped);
        }
    }
    return child;
}

// ---- CTaskSimpleShootFromVehicle ----

CTaskSimpleShootFromVehicle::CTaskSimpleShootFromVehicle(CWorldEntity* target, const CVec3* point,
                                                         int32_t fireFrequency, int32_t side, uint8_t right,
                                                         float giveUp)
    : rightSide(right), sideMode(static_cast<int8_t>(side)), frequency(static_cast<int8_t>(fireFrequency)),
      giveUpDistance(giveUp)
{
    // Tracks the target, so the pointer must be set through SetTarget and released in the
    // destructor.
    SetTarget(target);
    if (point)
        targetPoint = *point;
}

CTaskSimpleShootFromVehicle::~CTaskSimpleShootFromVehicle()
{
    // The block reference is given back only if StartAnim took one; the group has to be known as
    // well, because the block is found through its name.
    if (blockReferenced && animGroup != 0) {
        const int32_t index = CAnimLibrary::GetBlockIndex(CAnimLibrary::GetGroupBlockName(animGroup));
        if (index >= 0)
            CAnimLibrary::RemoveBlockRef(index);
    }
    // The clip can outlive the task, and its callback holds a pointer to the task; it must be
    // detached before the task goes.
    DetachAnim();
    SetTarget(nullptr);
}

CTask* CTaskSimpleShootFromVehicle::Duplicate() const
{
    auto* copy = new CTaskSimpleShootFromVehicle(targetEntity, &targetPoint, frequency, sideMode, rightSide,
                                                 giveUpDistance);
    // Carried over so that a copy made after the target came close still gives up when it moves
    // away again.
    if (copy)
        copy->wasClose = wasClose;
    return copy;
}

void CTaskSimpleShootFromVehicle::SetTarget(CWorldEntity* entity)
{
    // Tracking is tied to the address of this member, so the old target has to drop it before the
    // member is overwritten.
    if (targetEntity)
        targetEntity->UntrackPointer(&targetEntity);
    targetEntity = entity ? entity->TrackPointer(&targetEntity) : nullptr;
}

// Lets go of the clip without stopping it: the default callback replaces this task's, and the clip
// plays or fades on by itself.
void CTaskSimpleShootFromVehicle::DetachAnim()
{
    if (!anim)
        return;
    anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
    anim = nullptr;
}

// Runs when the clip ends. A null pointer afterwards is how Perform learns that the clip is gone
// and the task may finish.
void CTaskSimpleShootFromVehicle::AnimFinishedCB(CAnimBlendAssociation*, void* task)
{
    static_cast<CTaskSimpleShootFromVehicle*>(task)->anim = nullptr;
}

// ReadSave takes the fields in this same order. The commands, timer and clip state are not
// written, so a restored task begins its animation anew.
void CTaskSimpleShootFromVehicle::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 1022))
        return;
    CTaskSaveRecord::WriteEntityRef(targetEntity, CTaskSaveRecord::KINDS_VEHICLE_PED);
    CTaskSaveRecord::WriteVec3(targetPoint);
    CTaskSaveRecord::WriteF32(giveUpDistance);
    CTaskSaveRecord::WriteI8(frequency);
    CTaskSaveRecord::WriteI8(sideMode);
    CTaskSaveRecord::WriteU8(rightSide);
}

CTask* CTaskSimpleShootFromVehicle::ReadSave()
{
    CWorldEntity* target = CTaskSaveRecord::ReadEntityRef(CTaskSaveRecord::KINDS_VEHICLE_PED);
    CVec3 point;
    point = CTaskSaveRecord::ReadVec3();
    const float giveUp = CTaskSaveRecord::ReadF32();
    // Written as a signed byte and read as an unsigned one; the cast restores the sign, so 255
    // becomes -1 again.
    const int8_t fireFrequency = static_cast<int8_t>(CTaskSaveRecord::ReadU8());
    const int8_t side = static_cast<int8_t>(CTaskSaveRecord::ReadU8());
    const uint8_t right = CTaskSaveRecord::ReadU8();
    if (CTaskSaveRecord::ReadFailed())
        return nullptr;
    return new CTaskSimpleShootFromVehicle(target, &point, fireFrequency, side, right, giveUp);
}

int32_t CTaskSimpleShootFromVehicle::QuarterAnim(int32_t quarter, bool right)
{
    // Rows are the quarters front, left, back and right, and the second column serves a shooter
    // with the right-side flag: quarter 3 with the flag gives 235. The mask keeps the index inside
    // the table.
    static constexpr int32_t kAnims[4][2] = {{233, 237}, {231, 236}, {234, 238}, {232, 235}};
    return kAnims[quarter & 3][right ? 1 : 0];
}

// Frequency 50 gives 200 + r * 4800, so 200 to just under 5000 ms; frequency 0 reaches almost
// 10000 ms; frequency 100 shrinks from 200 towards 0. For 0 to 100 the result fits the 16-bit
// timer.
int32_t CTaskSimpleShootFromVehicle::CommandDelay(int32_t fireFrequency, float r)
{
    return 200 + static_cast<int32_t>(r * static_cast<float>((100 - fireFrequency) * 100 - 200));
}

// With a target entity the point is an offset in its own frame and moves and turns with it;
// without one it is a world position.
CVec3 CTaskSimpleShootFromVehicle::AimPosition() const
{
    if (targetEntity)
        return MultiplyPoint(targetEntity->GetFullMatrix(), targetPoint);
    return targetPoint;
}

// The clip being played decides, since the wanted side may already have changed; fireQuarter
// counts only when there is no clip. Front is the answer when nothing else matches.
int32_t CTaskSimpleShootFromVehicle::FiringQuarter() const
{
    const int32_t id = anim ? anim->animId : -1;
    if (id == 231 || id == 236 || (!anim && fireQuarter == 1))
        return 1;
    if (id == 232 || id == 235 || (!anim && fireQuarter == 3))
        return 3;
    if (id == 234 || id == 238 || (!anim && fireQuarter == 2))
        return 2;
    return 0;
}

bool CTaskSimpleShootFromVehicle::HasLineOfFire(CPedEntity* ped)
{
    const uint32_t now = Now();
    // The line test is done at intervals and its answer kept in between. The next test is due 1750
    // ms later plus a random part, so peds do not fall into step.
    if (now >= lineTestTime) {
        lineBlocked = 0;
        // Without a target entity nothing is tested and the line counts as clear.
        if (targetEntity) {
            // The line starts inside the shooter's own vehicle, which is therefore left out of the test.
            CVehicleEntity* own = SitsInVehicle(ped) ? ped->vehicle : nullptr;
            const uint64_t savedFlags = own ? own->m_flags : 0;
            // Clearing bit 0 takes the own vehicle out of the test; the saved word is put back
            // right after it, so nothing may return between the two steps.
            if (own)
                own->m_flags &= ~uint64_t{1};
            CWorldGrid::lineTestIgnoredEntity = targetEntity;
            lineBlocked = !CWorldGrid::IsLineClear(ped->GetPosition() + CVec3(0.0f, 0.0f, 0.5f), AimPosition(), true,
                                                   true, false, true, false);
            // The ignored entity is global, so it must be reset or later line tests would skip the
            // target too.
            CWorldGrid::lineTestIgnoredEntity = nullptr;
            if (own)
                own->m_flags = savedFlags;
        }
        lineTestTime = now + 1750 + static_cast<uint32_t>(GameRandomBelow(500));
    }
    return !lineBlocked;
}

// Picks the clip for the side of the vehicle the target is on and sets inRange and inArc for
// Perform. It needs weaponData set and a ped seated in a vehicle.
void CTaskSimpleShootFromVehicle::ChooseSide(CPedEntity* ped)
{
    CVehicleEntity* vehicle = ped->vehicle;
    const CVec3 aim = AimPosition();
    const CVec3 d = aim - ped->GetPosition();
    // The angle is relative to the vehicle's nose and positive to the left: 90 degrees is straight
    // out of the left side.
    const float angle = WrapAngleToPi(std::atan2(-d.x, d.y) - VehicleHeading(vehicle));
    const float distance = d.Length();
    inArc = 0;
    inRange = distance < weaponData->weaponRange ? 1 : 0;
    // Giving up needs a target that came close first. With a limit of 30, a target starting at 50
    // is kept; once it has been at 25, moving out to 31 requests the finish.
    if (distance <= giveUpDistance)
        wasClose = 1;
    else if (wasClose)
        requestedCommand = COMMAND_FINISH;
    if (targetEntity) {
        const uint8_t type = targetEntity->GetType();
        if ((type == ENTITY_TYPE_VEHICLE && static_cast<CVehicleEntity*>(targetEntity)->health <= 0.0f) ||
            (type == ENTITY_TYPE_PED && static_cast<CPedEntity*>(targetEntity)->health <= 0.0f))
            requestedCommand = COMMAND_FINISH;
    }
    // A blocked line keeps the earlier clip and leaves inArc at 0, so no new burst starts. The
    // range and finish checks above have already been made by then.
    if (!HasLineOfFire(ped))
        return;

    const float deg = angle / kDegrees;
    const bool chosen = animId != kNoAnim;
    const bool chosenLeft = animId == QuarterAnim(1, rightSide);
    const bool chosenBack = animId == QuarterAnim(2, rightSide);
    int32_t quarter = -1;
    switch (sideMode) {
    case SIDE_LEFT:
        quarter = 1;
        break;
    case SIDE_RIGHT:
        quarter = 3;
        break;
    // The first choice is fixed by the mode; once a clip is chosen, the sign of the angle decides
    // and the shooter may change sides.
    case SIDE_LEFT_THEN_TARGET:
    case SIDE_RIGHT_THEN_TARGET:
        if (!chosen)
            quarter = sideMode == SIDE_LEFT_THEN_TARGET ? 1 : 3;
        else
            quarter = deg > 0.0f ? 1 : 3;
        break;
    case SIDE_BY_TARGET:
        // Within 15 degrees of straight ahead or behind, the earlier side is kept, so a target
        // near the centre line does not make the shooter swing to and fro: at 10 degrees a left
        // choice stays left. Without an earlier choice no side is picked yet.
        if (deg > 15.0f && deg < 165.0f)
            quarter = 1;
        else if (deg < -15.0f && deg > -165.0f)
            quarter = 3;
        else if (chosen)
            quarter = chosenLeft ? 1 : 3;
        break;
    case SIDE_FRONT:
        quarter = 0;
        break;
    case SIDE_BACK:
        quarter = 2;
        break;
    case SIDE_FRONT_OR_BACK:
        // Between 75 and 105 degrees the earlier choice is kept in the same way, with front as the
        // result unless back was chosen.
        if (std::fabs(deg) < 75.0f)
            quarter = 0;
        else if (std::fabs(deg) > 105.0f)
            quarter = 2;
        else if (chosen)
            quarter = chosenBack ? 2 : 0;
        break;
    case SIDE_ANY:
        if (std::fabs(deg) < 45.0f)
            quarter = 0;
        else if (deg >= 45.0f && deg <= 135.0f)
            quarter = 1;
        else if (deg <= -45.0f && deg >= -135.0f)
            quarter = 3;
        else
            quarter = 2;
        break;
    default:
        break;
    }
    // No side could be picked, so animId keeps its value and inArc stays 0.
    if (quarter < 0)
        return;
    // A fixed side is taken even if the target is elsewhere. For SIDE_LEFT and a target at 20
    // degrees the left clip is used, but the wedge test from 45 to 135 fails and inArc stays 0.
    animId = QuarterAnim(quarter, rightSide);
    bool inWedge = false;
    switch (quarter) {
    case 0:
        inWedge = deg > -45.0f && deg < 45.0f;
        break;
    case 1:
        inWedge = deg >= 45.0f && deg <= 135.0f;
        break;
    case 2:
        inWedge = deg > 135.0f || deg < -135.0f;
        break;
    default:
        inWedge = deg <= -45.0f && deg >= -135.0f;
        break;
    }
    inArc = inWedge && inRange ? 1 : 0;
}

void CTaskSimpleShootFromVehicle::ChoosePlayerSide(CPedEntity* ped)
{
    const int16_t mode = CGameCamera::GetActiveMode();
    if (mode == 55 || mode == 49) {
        const CVec3 view = CGameCamera::GetViewDirection();
        // Adding 45 degrees centres each quarter on its direction: looking straight ahead gives 45
        // / 90, quarter 0; 90 degrees left gives 135 / 90, quarter 1; 90 degrees right gives -45,
        // wrapped to 315, quarter 3.
        const float angle =
            WrapAngleToPi(std::atan2(-view.x, view.y) - VehicleHeading(ped->vehicle) + 45.0f * kDegrees);
        float turns = angle < 0.0f ? angle + 2.0f * kPi : angle;
        const int32_t quarter = static_cast<int32_t>(turns / (90.0f * kDegrees)) & 3;
        animId = QuarterAnim(quarter, rightSide);
        inArc = 1;
        inRange = 1;
    } else {
        // Outside the two aiming modes no side is chosen and looping shots is not allowed, while
        // inRange stays 1 because the player has no range limit here.
        inArc = 0;
        inRange = 1;
    }
    if (!CTwoPlayerGame::IsActive())
        CGameCamera::SetWeaponViewMode(55, 0.0f, 0.0f);
    if (ped->playerData)
        ped->playerData->flags |= kPlayerDriveByFlag;
    if (CPlayerRecord* record = CPlayerRecord::ForPed(ped))
        record->driveByMark = 0;
}

bool CTaskSimpleShootFromVehicle::StartAnim(CPedEntity* ped)
{
    const int32_t index = CAnimLibrary::GetBlockIndex(CAnimLibrary::GetGroupBlockName(animGroup));
    const CAnimBlock* block = CAnimLibrary::GetBlock(index);
    if (!block || !block->loaded) {
        // A block that is not loaded is requested and the method gives up for now; the next call
        // checks again.
        if (index >= 0)
            CResourceStreamer::RequestResource(index + kBlockResourceBase, kKeepRequest);
        return false;
    }
    // One reference per task keeps the block in memory while its clips are used; the flag tells
    // the destructor to release it.
    if (!blockReferenced) {
        CAnimLibrary::AddBlockRef(index);
        blockReferenced = 1;
    }
    if (animId == kNoAnim && !anim)
        return false;
    SgClump* clump = ped->GetClump();
    if (!clump)
        return false;
    // Kept because both branches below clear requestedCommand, while the burst length further down
    // still depends on it.
    const int8_t request = requestedCommand;
    bool blended = false;
    if (anim && anim->animId != animId && request >= COMMAND_AIM && request <= COMMAND_BURST &&
        state <= COMMAND_BURST) {
        // The clip of the earlier side stops where it is and is let go; the wanted one blends over it.
        anim->flags &= ~ANIM_ASSOC_PLAYING;
        // Must come before anim is overwritten: otherwise the old clip's end would call back and
        // clear the pointer to the new one.
        DetachAnim();
        if ((anim = AnimClumpBlendAnimation(clump, animGroup, animId, 4.0f))) {
            anim->SetFinishCallback(AnimFinishedCB, this);
            // The ped was already aiming, so the new side's clip starts at the aim pose and is
            // held there instead of raising the weapon again.
            anim->SetCurrentTime(kAimTime);
            anim->flags &= ~ANIM_ASSOC_PLAYING;
            blended = true;
        }
        requestedCommand = COMMAND_NONE;
        state = COMMAND_AIM;
        if (!ped->IsPlayerType())
            commandTimer = 100;
    } else if (!anim && commandTimer <= 0 && inRange) {
        // The first clip starts only when the timer has run out and the target is in range; the
        // pending command becomes the current state at that moment.
        if ((anim = AnimClumpBlendAnimation(clump, animGroup, animId, 4.0f))) {
            anim->SetFinishCallback(AnimFinishedCB, this);
            blended = true;
        }
        state = requestedCommand;
        requestedCommand = COMMAND_NONE;
    }
    if (blended && request == COMMAND_BURST && shotsLeft <= 1)
        shotsLeft = static_cast<int8_t>(2 + static_cast<int32_t>(Uniform() * static_cast<float>(weaponData->clipSize - 2)));
    return anim && anim->blendAmount > 0.9f && anim->blendDelta >= 0.0f;
}

void CTaskSimpleShootFromVehicle::Fire(CPedEntity* ped)
{
    if (!weaponData)
        weaponData = &WeaponOf(ped);
    // The muzzle offset is given relative to the hand, so it has to be moved by the right-hand
    // bone to get its place in the world.
    CVec3 start(weaponData->fireOffset[0], weaponData->fireOffset[1], weaponData->fireOffset[2]);
    ped->TransformByBone(start, kBoneRightHand, false);
    CVec3 direction;
    const CVec3 aim = AimPosition();
    if (ped->IsPlayerType()) {
        // A player shoots along the camera's crosshair line, and outside the two aiming modes no
        // shot is fired at all.
        const int16_t mode = CGameCamera::GetActiveMode();
        if (mode != 55 && mode != 49)
            return;
        float range = 20.0f;
        // In mode 49 the distance from camera to ped is added, so the range still counts from
        // about the ped and not from the camera.
        if (mode == 49)
            range += (CGameCamera::GetPosition() - ped->GetPosition()).Length();
        CVec3 lineStart, lineEnd;
        CGameCamera::GetCrosshairAimLine(lineStart, lineEnd, range, start.x, start.y, start.z);
        direction = lineEnd - lineStart;
        if (ped->playerData)
            ped->playerData->aimBuildUp = 0.0f;
    } else {
        direction = aim - start;
    }
    direction.MakeUnit();

    // Out through the face of the vehicle's box on the firing side, 0.2 beyond it.
    CVec3 moved = start;
    CVehicleEntity* vehicle = SitsInVehicle(ped) ? ped->vehicle : nullptr;
    const CCollisionShape* shape = vehicle ? vehicle->GetCollisionShape() : nullptr;
    if (shape) {
        const CPlacementMatrix& m = vehicle->GetFullMatrix();
        CVec3 axis;
        float face;
        switch (FiringQuarter()) {
        case 1:
            axis = m.right * -1.0f;
            // The box minimum is negated because the axis points the other way: a minimum x of -1
            // puts the left face 1 unit out along the left axis.
            face = -shape->box.min.x;
            break;
        case 3:
            axis = m.right;
            face = shape->box.max.x;
            break;
        case 2:
            axis = m.forward * -1.0f;
            face = -shape->box.min.y;
            break;
        default:
            axis = m.forward;
            face = shape->box.max.y;
            break;
        }
        const float along = CVec3::Dot(direction, axis);
        // Skipped for a direction nearly parallel to the face or pointing back in, where the
        // division would give a huge or negative shift.
        if (along > 0.1f) {
            const float local = CVec3::Dot(start - m.position, axis);
            // With the face at 1.0, the start at 0.3 and along 0.8 the start moves (1.0 + 0.2 -
            // 0.3) / 0.8 = 1.125 along the shot, which ends exactly 0.2 outside the face.
            moved = start + direction * ((face + 0.2f - local) / along);
        }
    }
    // The point is handed on by itself only without a target entity and when x or y is set; a
    // point with only a height counts as no point.
    const bool pointSet = !targetEntity && (targetPoint.x != 0.0f || targetPoint.y != 0.0f);
    ped->CurrentWeapon().Fire(ped, &start, &start, targetEntity, pointSet ? &aim : nullptr, &moved);
    ped->StartGunFlash(250, false);
    ped->ikFlags |= 0x1;
}

// Turns the upper body to the target on top of the clip. The clip already faces out of one side,
// so that side's angle is taken off the heading again.
void CTaskSimpleShootFromVehicle::AimIk(CPedEntity* ped)
{
    ped->ikFlags &= ~0x4;
    const CVec3 pos = ped->GetPosition();
    CVec3 aim = AimPosition();
    if (ped->IsPlayerType()) {
        const int16_t mode = CGameCamera::GetActiveMode();
        if (mode != 55 && mode != 49)
            return;
        float range = 20.0f;
        if (mode == 49)
            range += (CGameCamera::GetPosition() - pos).Length();
        CVec3 lineStart;
        CGameCamera::GetCrosshairAimLine(lineStart, aim, range, pos.x, pos.y, pos.z + 0.7f);
    }
    float heading = HeadingTowards(pos, aim);
    float pitch = 0.0f;
    CVehicleEntity* vehicle = ped->vehicle;
    if (vehicle && vehicle->IsTwoWheeler()) {
        const CVec3 d = aim - pos;
        const float elevation = std::atan2(d.z, d.Length2D());
        const float relative = heading - VehicleHeading(vehicle);
        // Rounding could push the value just outside -1 to 1, where the arcsine is undefined.
        const float forwardZ = std::clamp(vehicle->GetFullMatrix().forward.z, -1.0f, 1.0f);
        const auto* bike = dynamic_cast<CMotorbikeEntity*>(vehicle);
        const float lean = bike ? bike->riderState.leanAngle : 0.0f;
        // Makes up for the tilt of a two-wheeler. Aiming straight ahead adds the full climb angle
        // and none of the lean; aiming 90 degrees to the side adds the lean and none of the climb;
        // in between the two are mixed.
        pitch = elevation + std::sin(relative) * lean + std::cos(relative) * std::asin(forwardZ);
    }
    bool overShoulder = false;
    // The playing clip counts before the wanted one, since the body still follows the old clip
    // during a change of sides.
    switch (anim ? anim->animId : animId) {
    case 232:
    case 235:
        // A target straight to the right lies at -90 degrees from the vehicle's heading; adding 90
        // gives a turn of 0, because the right-hand clip already points there.
        heading += 90.0f * kDegrees;
        overShoulder = true;
        break;
    case 231:
    case 236:
        heading -= 90.0f * kDegrees;
        pitch = -pitch;
        overShoulder = true;
        break;
    case 234:
    case 238:
        heading -= 180.0f * kDegrees;
        pitch = -pitch;
        break;
    default:
        break;
    }
    ped->bodyPose.SetAim(overShoulder, WrapAngleToPi(heading), pitch, -1.0f);
}

bool CTaskSimpleShootFromVehicle::Perform(CPedEntity* ped)
{
    // Ends the task at once for a weapon that is not instant-hit, a vehicle that does not allow
    // this ped to shoot out, or a task already finished.
    const CWeaponData& weapon = WeaponOf(ped);
    if (weapon.fireType != WEAPON_FIRE_INSTANT_HIT || (SitsInVehicle(ped) && !ped->vehicle->AllowsDriveByFor(ped)) ||
        finished)
        return true;
    const uint32_t now = Now();
    // A null pointer marks the first run. The first line test is put off by a random part of a
    // second, and the weapon data noted here is used for the rest of the task.
    if (!weaponData) {
        lineTestTime = now + static_cast<uint32_t>(GameRandomBelow(1000));
        weaponData = &weapon;
    }
    if (!SitsInVehicle(ped) || ped->health < 1.0f) {
        RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr);
        return true;
    }
    const bool player = ped->IsPlayerType();
    if (!player)
        ped->SetPedFlag(PED_FLAG2_SHOOTING_FROM_VEHICLE, true);
    CVehicleEntity* vehicle = ped->vehicle;
    // Group 0 means not chosen yet, so the group, the side flag and the seat are worked out once.
    // The group also tells the destructor and RequestAbort whether there is an animation to deal
    // with.
    if (animGroup == 0) {
        if (vehicle->vehicleKind == 2) {
            animGroup = kGroupQuad;
            rightSide = 0;
        } else if (vehicle->physicsClass == 9) {
            const bool policeBike = static_cast<CMotorbikeEntity*>(vehicle)->IsPoliceBike();
            animGroup = policeBike && vehicle->IsDrivenBy(ped) ? kGroupCopBike : kGroupBike;
            rightSide = 0;
        } else {
            animGroup = kGroupDriveBys;
            if (vehicle->vehicleKind == 0) {
                // Passenger seats 0 and 2 set the right-side flag and seat 1 clears it. A driver
                // matches no seat and keeps the flag given at construction.
                static constexpr uint8_t kSeatRight[3] = {1, 0, 1};
                static constexpr int32_t kSeatDoor[3] = {8, 11, 9};
                for (int32_t seat = 0; seat < 3; ++seat)
                    if (vehicle->passengers[seat] == ped) {
                        rightSide = kSeatRight[seat];
                        vehicle->MarkPartAtomics(kSeatDoor[seat]);
                    }
            }
        }
        if (!player && !ped->weaponClump)
            ped->AttachWeaponClump(weapon.modelId1);
    }
    if (player)
        ChoosePlayerSide(ped);
    else
        ChooseSide(ped);
    if (animGroup == kGroupCopBike && vehicle->physicsClass == 9)
        static_cast<CMotorbikeEntity*>(vehicle)->riderShooting = 1;

    if (StartAnim(ped) && anim) {
        const bool playing = IsPlaying(anim);
        const bool wanted = anim->animId == animId;
        // Shots are tied to the clip: one is fired in the update where play crosses kFireTime, so
        // each pass through the loop fires once.
        if (playing && (state == COMMAND_FIRE || state == COMMAND_BURST) && Passes(anim, kFireTime))
            Fire(ped);
        if (anim && !IsPlaying(anim)) {
            const bool fireRequested =
                requestedCommand == COMMAND_FIRE || requestedCommand == COMMAND_BURST;
            const bool runOut = anim->clip && anim->currentTime >= anim->clip->length && anim->blendDelta < 0.0f;
            // A clip held in the aim pose stays held until the delay is over and a shot is
            // requested. A finish request or a change of side lets it play on to its end instead.
            if (commandTimer > 0 || !fireRequested || runOut) {
                if (requestedCommand == COMMAND_FINISH) {
                    anim->flags |= ANIM_ASSOC_PLAYING;
                    state = COMMAND_FINISH;
                } else if (!wanted) {
                    anim->flags |= ANIM_ASSOC_PLAYING;
                }
            } else {
                anim->flags |= ANIM_ASSOC_PLAYING;
                shotsLeft = static_cast<int8_t>(
                    1 + static_cast<int32_t>(Uniform() * static_cast<float>(weaponData->clipSize / 2 - 1)));
                state = requestedCommand;
                requestedCommand = COMMAND_NONE;
            }
        } else if (anim && state == COMMAND_AIM && wanted && Passes(anim, kAimTime)) {
            anim->SetCurrentTime(kAimTime);
            anim->flags &= ~ANIM_ASSOC_PLAYING;
        }
        if (anim && IsPlaying(anim) && anim->animId == animId && Passes(anim, kLoopEnd)) {
            const bool reloading = ped->CurrentWeapon().state == CWeaponInstance::STATE_RELOADING;
            if (reloading && requestedCommand < COMMAND_BURST) {
                requestedCommand = COMMAND_FIRE;
                commandTimer = 2000;
            } else if ((requestedCommand == COMMAND_FIRE || requestedCommand == COMMAND_BURST ||
                        (state == COMMAND_BURST && shotsLeft > 0)) &&
                       inArc) {
                // Rewinding to the aim pose makes the clip cross the fire time again. With
                // shotsLeft at 2 a burst fires once, rewinds to 1, fires, rewinds to 0, fires, and
                // then plays on: three shots.
                anim->SetCurrentTime(kAimTime);
                // The commands are ordered by value, so a pending none does not downgrade a
                // running burst.
                state = std::max(state, requestedCommand);
                requestedCommand = COMMAND_NONE;
                shotsLeft = state == COMMAND_BURST ? static_cast<int8_t>(shotsLeft - 1) : 0;
            } else if (requestedCommand == COMMAND_AIM) {
                anim->SetCurrentTime(kAimTime);
                anim->flags &= ~ANIM_ASSOC_PLAYING;
                state = COMMAND_AIM;
                requestedCommand = COMMAND_NONE;
                // A negative timer makes the block below draw a fresh delay in this same run, so
                // the pause between bursts begins now.
                commandTimer = -1;
            }
        }
        if (anim && state >= COMMAND_AIM && state <= COMMAND_BURST &&
            (anim->blendAmount > 0.5f || (anim->blendDelta > 0.0f && !IsPlaying(anim))))
            AimIk(ped);
    }

    bool ranOut = false;
    if (commandTimer >= 0) {
        // The time step counts fiftieths of a second, so a step of 1 takes 20 ms off. From 30 the
        // timer goes to 10 and then to -10; ranOut is true only in that last run, and the next one
        // draws a new delay.
        commandTimer = static_cast<int16_t>(commandTimer - static_cast<int32_t>(CFrameClock::timeStep / 50.0f * 1000.0f));
        ranOut = commandTimer < 0;
    } else {
        commandTimer = static_cast<int16_t>(CommandDelay(frequency, Uniform()));
    }

    if (player) {
        if (requestedCommand <= COMMAND_BURST) {
            // A player's shots do not wait for the random delay: the timer is held at 0 and the
            // aim button alone decides between firing and aiming. A stop or finish request is not
            // overwritten.
            commandTimer = 0;
            CControlPad* pad = ped->GetControlPad();
            requestedCommand = pad && pad->GetAimTargeting(ped) ? COMMAND_FIRE : COMMAND_AIM;
        }
    } else if (requestedCommand == COMMAND_NONE && ranOut) {
        switch (state) {
        case COMMAND_AIM:
            // Frequency 0 with the target in range keeps aiming and never asks for a burst.
            if (frequency == 0 && inRange)
                requestedCommand = COMMAND_AIM;
            else if (!inArc)
                commandTimer = static_cast<int16_t>(2 * static_cast<int32_t>(CFrameClock::timeStep / 50.0f * 1000.0f));
            else
                requestedCommand = COMMAND_BURST;
            break;
        case COMMAND_STOP:
        case COMMAND_FINISH:
            requestedCommand = COMMAND_FINISH;
            break;
        default:
            if (inRange)
                requestedCommand = COMMAND_AIM;
            break;
        }
    }
    // A finish request alone is not enough: the clip must have ended and cleared the pointer, so
    // the ped is not left halfway through the movement.
    if (state != 4 && !anim && (state == COMMAND_FINISH || requestedCommand == COMMAND_FINISH))
        finished = 1;
    if (player)
        ped->CurrentWeapon().Update(ped);
    const float speed2 = vehicle->moveSpeed.x * vehicle->moveSpeed.x + vehicle->moveSpeed.y * vehicle->moveSpeed.y;
    // Compared with squared horizontal speed: above about 0.71 one line is used, below 0.1 the
    // other, and in between the ped says nothing.
    if (speed2 > 0.5f)
        ped->Speak(kSpeechDriveByMoving);
    else if (speed2 < 0.01f)
        ped->Speak(kSpeechDriveByStill);
    return finished != 0;
}

bool CTaskSimpleShootFromVehicle::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    // A polite request only leaves a stop command behind and reports that the task goes on.
    if (urgency == ABORT_URGENCY_ASK) {
        requestedCommand = COMMAND_STOP;
        return false;
    }
    if (event && event->TypeId() == 9) {
        const auto* hurt = static_cast<const CEventHurt*>(event);
        // A hit that did no damage or calls for no response does not break off the shooting,
        // whatever the urgency.
        if (!hurt->result.damageApplied || !hurt->HasResponse())
            return false;
    }
    requestedCommand = COMMAND_FINISH;
    if (animGroup != 0 && StartAnim(ped) && anim) {
        state = COMMAND_FINISH;
        // An immediate abort drops the clip's weight practically at once; otherwise the clip plays
        // on, so the ped moves back into its seat.
        if (urgency == ABORT_URGENCY_IMMEDIATE)
            anim->blendDelta = -1000.0f;
        else
            anim->flags |= ANIM_ASSOC_PLAYING;
    }
    if (ped->playerData)
        ped->playerData->flags |= kPlayerDriveByFlag;
    // Sets the mark that ChoosePlayerSide holds at 0 while the player is shooting.
    if (ped->IsPlayerType())
        if (CPlayerRecord* record = CPlayerRecord::ForPed(ped))
            record->driveByMark = 1;
    // A held clip that is still blending in would never reach its end by itself, so it is faded
    // out before the task lets go of it.
    if (anim && !IsPlaying(anim) && anim->blendDelta > 0.0f)
        anim->blendDelta = -8.0f;
    // The task ends here while the clip may still be playing; without this its callback would
    // later write into a task that is gone.
    DetachAnim();
    finished = 1;
    return true;
}
