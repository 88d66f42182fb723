/*
 * Moves a ped out of the way of an entity, by a step back or a dive, through short chains of child
 * tasks. A complex task picks its first child, then chooses each later one from the type id of the
 * child that has just ended, until it returns null. The simple tasks start an anim and wait for
 * its finish callback, which holds a raw pointer to the task, so a task that goes away first hands
 * the callback back to the default. Entities are held as tracked pointers and are tested for null
 * before use, since one may go while a chain is running.
 */
#include "Code/tasks/EvadeTasks.h"

#include <cmath>

#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedGeometry.h"
#include "Code/gameplay/WantedState.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/tasks/GetUpTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kStepAnim = 126;   // "EV_step"
constexpr int32_t kDiveAnim = 127;   // "EV_dive"
constexpr int32_t kEvadeSpeech = 74;
constexpr float kBlendIn = 8.0f;
constexpr float kFadeOut = -4.0f;
constexpr float kAtOnce = -1000.0f;
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kFullArc = 6.2831855f;
constexpr int32_t kPedTypeCop = 6;
constexpr int32_t kHeadingType = 902;
constexpr int32_t kDiveType = 503;
constexpr int32_t kWaitType = 202;

CTask* FaceHeading(float x, float y) { return new CTaskSimpleAchvHeading(DirectionAngleRadians(x, y, 0.0f, 0.0f), 2.0f, 0.2f); }

// Front, left, back and right outward normals of the entity's box.
CVec3 SideNormal(const CWorldEntity* entity, int32_t side)
{
    CVec3 sides[4];
    CPedGeometry::EntitySideDirections(entity, sides);
    // A side outside 0 to 3 gives the zero vector instead of an index past the four normals.
    return side >= 0 && side <= 3 ? sides[side] : CVec3(0.0f, 0.0f, 0.0f);
}

} // namespace

CVec3 SideNormalOfEntityBox(const CPedEntity* ped, const CWorldEntity* entity)
{
    return SideNormal(entity, CPedGeometry::SideOfEntityBox(ped->GetPosition(), entity));
}

// ---- Evade step (501, 502) ----

CTaskSimpleEvadeStep::CTaskSimpleEvadeStep(CWorldEntity* from) { TrackRef(entity, from); }

CTaskSimpleEvadeStep::~CTaskSimpleEvadeStep()
{
    // The anim can outlive the task; without this its callback would write into freed memory.
    if (anim)
        anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
    UntrackRef(entity);
}

void CTaskSimpleEvadeStep::OnAnimFinished(CAnimBlendAssociation* association, void* task)
{
    auto* t = static_cast<CTaskSimpleEvadeStep*>(task);
    // Perform cleared this flag so that the last frame holds; it is set again here so that the
    // anim is removed once faded. A blend already falling keeps its own rate.
    association->flags |= ANIM_ASSOC_DELETE_FADED;
    if (association->blendDelta >= 0.0f)
        association->blendDelta = kFadeOut;
    t->finished = true;
    // The association may now be deleted by the anim system, so neither the destructor nor an
    // abort may touch it again.
    t->anim = nullptr;
}

bool CTaskSimpleEvadeStep::Perform(CPedEntity* ped)
{
    // Losing the entity ends the step even in mid anim; the destructor then detaches the callback.
    if (finished || !entity)
        return true;
    if (anim)
        return false;
    if (entity->GetType() == ENTITY_TYPE_VEHICLE)
        ped->Speak(kEvadeSpeech);
    if (SgClump* clump = ped->GetClump())
        anim = AnimClumpBlendAnimation(clump, 0, kStepAnim, kBlendIn);
    if (anim) {
        anim->flags &= static_cast<uint16_t>(~ANIM_ASSOC_DELETE_FADED);
        anim->SetFinishCallback(OnAnimFinished, this);
    }
    return false;
}

bool CTaskSimpleEvadeStep::RequestAbort(CPedEntity*, AbortUrgency urgency, const CEvent*)
{
    // A polite request is refused and the step plays on; at the other urgencies it fades out and
    // lets the anim go.
    if (urgency == ABORT_URGENCY_ASK)
        return false;
    if (anim) {
        anim->blendDelta = kFadeOut;
        anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
        anim = nullptr;
    }
    return true;
}

void CTaskSimpleEvadeStep::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 501))
        return;
    CTaskSaveRecord::WriteEntityRef(entity, CTaskSaveRecord::KINDS_VEHICLE_PED_OBJECT);
}

CTaskComplexEvadeStep::CTaskComplexEvadeStep(CWorldEntity* from, const CVec3& away) : direction(away)
{
    TrackRef(entity, from);
}

CTaskComplexEvadeStep::~CTaskComplexEvadeStep() { UntrackRef(entity); }

// The direction points away from the entity, so its negative faces it: with the entity to the
// east, (-1, 0) becomes (1, 0).
CTask* CTaskComplexEvadeStep::MakeFirstChild(CPedEntity*) { return FaceHeading(-direction.x, -direction.y); }

CTask* CTaskComplexEvadeStep::MakeNextChild(CPedEntity*)
{
    // If the entity has gone during the turn, the new step gets null and ends at its first
    // Perform.
    if (child && child->GetTypeId() == kHeadingType)
        return new CTaskSimpleEvadeStep(entity);
    return nullptr;
}

void CTaskComplexEvadeStep::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 502))
        return;
    CTaskSaveRecord::WriteEntityRef(entity, CTaskSaveRecord::KINDS_VEHICLE_PED_OBJECT);
    CTaskSaveRecord::WriteVec3(direction);
}

// ---- Evade dive (503, 504, 513) ----

CTaskSimpleEvadeDive::CTaskSimpleEvadeDive(CVehicleEntity* danger) { TrackRef(vehicle, danger); }

CTaskSimpleEvadeDive::~CTaskSimpleEvadeDive()
{
    if (anim)
        anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
    UntrackRef(vehicle);
}

// Unlike the step, this leaves flags and blend alone, so the pose is not faded here while the ped
// goes on to lie down.
void CTaskSimpleEvadeDive::OnAnimFinished(CAnimBlendAssociation*, void* task)
{
    auto* t = static_cast<CTaskSimpleEvadeDive*>(task);
    t->finished = true;
    t->anim = nullptr;
}

bool CTaskSimpleEvadeDive::Perform(CPedEntity* ped)
{
    if (finished)
        return true;
    if (anim)
        return false;
    ped->Speak(kEvadeSpeech);
    if (SgClump* clump = ped->GetClump())
        anim = AnimClumpBlendAnimation(clump, 0, kDiveAnim, kBlendIn);
    if (anim)
        anim->SetFinishCallback(OnAnimFinished, this);
    // A cop who dives from a player's vehicle reports crimes 8 and 9 at his own position. Once the
    // anim runs, the early return above keeps later calls from reporting again.
    if (vehicle && ped->pedType == kPedTypeCop && vehicle->driver && vehicle->driver->IsPlayerType()) {
        if (CWantedState* wanted = CPlayerRecord::GetWanted(-1)) {
            wanted->ReportCrimeNow(8, ped->GetPosition(), ped, false);
            wanted->ReportCrimeNow(9, ped->GetPosition(), ped, false);
        }
    }
    return false;
}

bool CTaskSimpleEvadeDive::RequestAbort(CPedEntity*, AbortUrgency urgency, const CEvent* event)
{
    if (urgency == ABORT_URGENCY_IMMEDIATE) {
        if (anim)
            anim->blendDelta = kAtOnce;
        return true;
    }
    // Short of an immediate abort, the dive yields just to being hurt by a vehicle with weapon
    // type 49 or 50. The type id must be tested before the cast to the hurt event.
    if (!event || event->TypeId() != 9)
        return false;
    const auto* hurt = static_cast<const CEventHurt*>(event);
    const CWorldEntity* source = hurt->source;
    return source && source->GetType() == ENTITY_TYPE_VEHICLE && (hurt->weaponType == 49 || hurt->weaponType == 50);
}

void CTaskSimpleEvadeDive::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 503))
        return;
    CTaskSaveRecord::WriteVehicleHandle(vehicle);
}

CTaskComplexEvadeDive::CTaskComplexEvadeDive(CVehicleEntity* danger, int32_t lyingMs, const CVec3& diveDirection,
                                             uint8_t turn)
    : lyingTime(lyingMs), direction(diveDirection), turnFirst(turn)
{
    TrackRef(vehicle, danger);
}

CTaskComplexEvadeDive::~CTaskComplexEvadeDive() { UntrackRef(vehicle); }

bool CTaskComplexEvadeDive::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    const bool agreed = CTaskComplex::RequestAbort(ped, urgency, event);
    if (urgency == ABORT_URGENCY_IMMEDIATE && agreed) {
        // The anim is looked up on the clump because the dive child may be long gone, with the ped
        // lying in the wait step while the pose is still blended in.
        if (SgClump* clump = ped->GetClump())
            if (CAnimBlendAssociation* dive = AnimClumpGetAssociation(clump, kDiveAnim))
                dive->blendDelta = kAtOnce;
    }
    return agreed;
}

CTask* CTaskComplexEvadeDive::MakeFirstChild(CPedEntity*)
{
    // Without the turn the ped dives along its present heading and the direction goes unused.
    if (!turnFirst)
        return new CTaskSimpleEvadeDive(vehicle);
    return FaceHeading(direction.x, direction.y);
}

CTask* CTaskComplexEvadeDive::MakeNextChild(CPedEntity* ped)
{
    // The chain runs turn, dive, wait, stand up. The stand-up has no case of its own, so its end,
    // like a missing child, reaches the default and finishes the task.
    switch (child ? child->GetTypeId() : -1) {
    case kHeadingType:
        return new CTaskSimpleEvadeDive(vehicle);
    case kDiveType:
        return new CTaskSimpleTimedWait(lyingTime);
    case kWaitType: {
        // Heading and desired heading are set together so that the ped does not turn back while
        // rising. A heading of 0.5 becomes about -1.07; the result is not wrapped again.
        const float turned = WrapAngleRadians(ped->heading) - kQuarterTurn;
        ped->heading = turned;
        ped->desiredHeading = turned;
        return new CTaskSimpleStandUp;
    }
    default:
        return nullptr;
    }
}

void CTaskComplexEvadeDive::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 504))
        return;
    CTaskSaveRecord::WriteVehicleHandle(vehicle);
    CTaskSaveRecord::WriteI32(lyingTime);
    CTaskSaveRecord::WriteVec3(direction);
    CTaskSaveRecord::WriteU8(turnFirst);
}

// Replaces the zero direction given by the constructor, then lets the base class make the turn, as
// turnFirst is 1 for this type.
CTask* CTaskComplexDiveAway::MakeFirstChild(CPedEntity* ped)
{
    CWorldEntity* mount = ped->attachedTo;
    if (mount) {
        const CVec3& p = ped->GetPosition();
        const int32_t side = CPedGeometry::SideOfEntityBox(p, mount);
        direction = SideNormal(mount, side);
        // At the front or back of a vehicle moving toward that side, diving outward would land the
        // ped in its path. With front normal (0, 1) and speed (0, 0.3) the dot product is 0.3, so
        // a flank is taken instead; at the back it is -0.3 and the back normal stays.
        if ((side == 0 || side == 2) && mount->GetType() == ENTITY_TYPE_VEHICLE &&
            CVec3::Dot(static_cast<const CVehicleEntity*>(mount)->moveSpeed, direction) > 0.0f) {
            CVec3 normals[4];
            float offsets[4];
            CPedGeometry::EntityBoxEdgePlanes(mount, normals, offsets, p.z);
            // Distance from the ped to a side plane of the box. With 0.4 to the left and 1.2 to
            // the right the ped goes left; a tie goes right.
            auto distance = [&](int32_t i) { return std::fabs(normals[i].x * p.x + normals[i].y * p.y + offsets[i]); };
            direction = distance(1) < distance(3) ? SideNormal(mount, 1) : SideNormal(mount, 3);
        }
        // Set while the ped is still mounted, because the turn child runs before the dismount in
        // MakeNextChild.
        ped->mountArc = kFullArc;
    } else {
        direction = ped->GetFullMatrix().forward;
    }
    return CTaskComplexEvadeDive::MakeFirstChild(ped);
}

CTask* CTaskComplexDiveAway::MakeNextChild(CPedEntity* ped)
{
    // The dismount falls between turn and dive, so the dive starts with the ped off its mount.
    if (child && child->GetTypeId() == kHeadingType)
        ped->DismountFromEntity();
    return CTaskComplexEvadeDive::MakeNextChild(ped);
}

void CTaskComplexDiveAway::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 513))
        return;
    // The lying time is enough, since MakeFirstChild works out the direction afresh.
    CTaskSaveRecord::WriteI32(lyingTime);
}
