/*
 * Runs one ped's decision making around each physics and animation step. Process refreshes the
 * lists of nearby entities, lets the responder answer queued events, then updates the task
 * manager, so a chosen task can run in the same pass. ProcessBeforePhysics reads the ped's
 * collision record, while AfterPhysics and AfterAnimation let running tasks correct the ped's
 * placement and hands. Scripts and squads come in through the event queue or the squad's orders.
 * The remaining methods query running tasks and relations, or rebuild the task slots when
 * everything is flushed.
 */
#include "Code/ai/PedMind.h"
#include "Code/worldfx/FxCore.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/tasks/ReachPointTasks.h"

#include <cctype>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/DriveTasks.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/ClimbTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimClip.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/PedIk.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/PlayerControlTasks.h"
#include "Code/tasks/UseGunTask.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// Ped flags share one running numbering, written here as 64 plus an offset: offset 46 gives flag
// 110.
constexpr int32_t kFlag2HeadOnHit = 64 + 46;
constexpr int32_t kFlag2ClearedBeforePhysics = 64 + 48;
constexpr int32_t kFlag2NoGlancing = 64 + 22;
constexpr int32_t kFlag2ClearedAfterPhysics = 64 + 10;

// A 16-bit random fraction in [0, 1).
float RandomFraction() { return static_cast<float>(GameRandom() & 0xFFFF) / 65536.0f; }

// The move mode a straight-line go-to requests.
int32_t ReachPointMoveState(const CTask* task)
{
    // A task that is not a CTaskSimpleReachBase counts as mode 4, which UpdateStuckCount watches,
    // so it is still checked for being stuck.
    const auto* reach = dynamic_cast<const CTaskSimpleReachBase*>(task);
    return reach ? reach->moveMode : 4;
}

// Without a matrix the direction comes from the heading, counter-clockwise from +y: heading 0
// gives (0, 1, 0) and a quarter turn gives (-1, 0, 0).
CVec3 MindForwardOf(const CWorldEntity* e)
{
    if (e->m_matrix)
        return e->m_matrix->forward;
    const float h = e->GetHeading();
    return CVec3(-std::sin(h), std::cos(h), 0.0f);
}

constexpr int32_t kWeaponParachute = 46;
constexpr int32_t kFlagNotBystander = 26;
constexpr int32_t kBoneHead = 5;

bool SameNameIgnoringCase(const char* a, const char* b)
{
    // The casts matter because tolower is undefined for negative char values.
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // The loop also stops when just one name ends, so both must be at their terminator here:
    // "para" against "parachute" compares 0 with 'c' and fails.
    return *a == *b;
}

// Whether the ped's current primary is an attack (type 1000) on the victim.
bool IsAttackingPed(const CPedEntity* attacker, const CPedEntity* victim)
{
    const CTask* primary = attacker->mind ? attacker->mind->taskManager.CurrentPrimary() : nullptr;
    // The type id is tested first because it is what makes the static_cast valid.
    return primary && primary->GetTypeId() == 1000 &&
           static_cast<const CTaskComplexAttackPed*>(primary)->target == victim;
}

// Whether the squad event names the ped as its source: the member it was heard for, or the wrapped event's cause.
bool SquadEventFromPed(const CEventForGroup* event, const CPedEntity* ped)
{
    if (!event)
        return false;
    return event->sourcePed == ped || (event->wrapped && event->wrapped->SourceEntity() == ped);
}

// Time of the mind's passes: frame statistics timer 0.
struct AiTimerSection {
    // Tying the section to the object's lifetime closes it on every return path. Copying is
    // deleted because a copy would end the same section twice.
    AiTimerSection() { CFrameStats::ms_stats.BeginSection(0); }
    ~AiTimerSection() { CFrameStats::ms_stats.EndSection(0); }
    AiTimerSection(const AiTimerSection&) = delete;
    AiTimerSection& operator=(const AiTimerSection&) = delete;
};

// The cast is unchecked, so pass only what UseGunTask returns. Null is allowed and does nothing.
void ResetGunStance(CTask* gun, CPedEntity* ped)
{
    if (gun)
        static_cast<CTaskSimpleUseGun*>(gun)->DropAnim(ped);
}

} // namespace

CPedMind::CPedMind(CPedEntity* owner) : ped(owner), taskManager(owner), responder(owner), eventQueue(owner)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    bumpWatch.bumpTimer.Set(now, 0);
    // A random delay of 0 to 2999 ms keeps peds created in the same frame from having the same
    // scanner start time.
    scanners.startTime = static_cast<int32_t>(now) + static_cast<int32_t>(RandomFraction() * 3000.0f);
    scanners.attractors.enabled = 1;
    scanners.attractors.Reset();
    // Ped types 7 to 16 get their own range for both perception and sight; the others keep the
    // member defaults.
    if (owner && owner->pedType >= 7 && owner->pedType <= 16) {
        perceptionRange = kGangAndCopRange;
        sightRange = kGangAndCopRange;
    }
}

CPedMind::~CPedMind()
{
    vehicleScanner.ReleaseAll();
    pedScanner.ReleaseAll();
}

// Keeps the strongest event noted so far. Type 32 is ignored, and type 0 overwrites whatever is
// held, which acts as a reset. An equal priority does not replace: with 40 held, another 40 is
// dropped and 41 is taken. Both values are stored in a byte.
void CPedMind::NoteTopEvent(int32_t type, int32_t priority)
{
    if (type == 32)
        return;
    if (type == 0 || priority > topEventPrioritySinceScript) {
        topEventTypeSinceScript = static_cast<uint8_t>(type);
        topEventPrioritySinceScript = static_cast<uint8_t>(priority);
    }
}

void CPedMind::ProcessBeforePhysics()
{
    AiTimerSection timer;
    UpdateStuckCount();
    // Collision events are handled only when the stuck watch reports nothing for this pass.
    if (!stuckWatch.Process(ped, eventQueue))
        ProcessCollisionEvents();
    CWorldEntity* other = ped->m_damageEntity;
    // With unit vectors, a dot product below -0.5 means the surface hit lies within 60 degrees of
    // straight ahead. Hits on other peds don't count.
    if (ped->m_damageImpulse > 0.0f && other && other->GetType() != ENTITY_TYPE_PED &&
        CVec3::Dot(ped->m_damageNormal, MindForwardOf(ped)) < -0.5f)
        ped->SetPedFlag(kFlag2HeadOnHit, true);
    // Both grips are zeroed before physics; AfterAnimation places the rider's hands later through
    // PlaceRiderHands.
    if (ped->IsInVehicle() && ped->vehicle && ped->vehicle->physicsClass == 9)
        if (auto* bike = dynamic_cast<CMotorbikeEntity*>(ped->vehicle))
            bike->gripHands[0] = bike->gripHands[1] = 0;
    ped->SetPedFlag(kFlag2ClearedBeforePhysics, false);
}

// Counts the passes in which a ped that is trying to move stays in place while touching something.
// stillPosition is the anchor the movement is measured from, and framesSinceCollision bridges
// short gaps between contacts.
void CPedMind::UpdateStuckCount()
{
    // Counts up, never wrapping back into 0..3.
    auto stepFramesSinceCollision = [this] {
        framesSinceCollision = framesSinceCollision == -2 ? 4 : framesSinceCollision + 1;
    };
    const CTask* leaf = taskManager.CurrentLeaf();
    // Any leaf that is not a reach-point task gives -1, which falls into the reset below, so
    // standing still on purpose never counts as stuck.
    const int32_t moveState = IsReachPointTask(leaf) ? ReachPointMoveState(leaf) : -1;
    if (moveState != 4 && moveState != 6 && moveState != 7) {
        stepFramesSinceCollision();
        stuckFrames = 0;
        return;
    }
    if (ped->m_damageEntity) {
        // Only a contact after a gap of five or more steps sets a new anchor; contacts closer
        // together belong to the same obstruction. Read as unsigned, a negative count is a very
        // large gap.
        if (static_cast<uint32_t>(framesSinceCollision) >= 5)
            stillPosition = ped->GetPosition();
        framesSinceCollision = 0;
    } else {
        stepFramesSinceCollision();
        // Up to four steps without contact still count as touching; the fifth clears the stuck
        // count.
        if (static_cast<uint32_t>(framesSinceCollision) >= 5) {
            stuckFrames = 0;
            return;
        }
    }
    // 0.0625 is 0.25 squared: a shift of 0.2 gives 0.04 and counts as still, while 0.3 gives 0.09
    // and starts over. The anchor stays put while the ped is still, so slow creeping adds up until
    // it passes the limit.
    if ((ped->GetPosition() - stillPosition).LengthSquared() < 0.0625f) {
        ++stuckFrames;
    } else {
        stuckFrames = 0;
        stillPosition = ped->GetPosition();
    }
}

void CPedMind::UpdateVehicleScanner()
{
    // A ped that is no longer living keeps its last list instead of scanning again.
    if (!ped->IsLiving())
        return;
    if (!ped->vehicle || !ped->IsInVehicle()) {
        vehicleScanner.Scan(CNearbyEntityScan::SCAN_VEHICLES, ped);
        return;
    }
    // A mission ped keeps its list fresh for the scripts even while seated.
    if (ped->creatorKind == PED_CREATOR_MISSION)
        vehicleScanner.Scan(CNearbyEntityScan::SCAN_VEHICLES, ped);
    // Comes after the scan so that the ped's own vehicle is the one left as nearest.
    vehicleScanner.SetNearest(ped->vehicle);
}

void CPedMind::UpdatePedScanner()
{
    if (ped->IsLiving())
        pedScanner.Scan(CNearbyEntityScan::SCAN_PEDS, ped);
}

void CPedMind::Process()
{
    AiTimerSection timer;
    UpdateVehicleScanner();
    UpdatePedScanner();
    scanners.Process(ped);
    // The responder must come before the task manager's update, or a task chosen for an event
    // would wait until the next pass. ApplyDefaultTaskNow relies on the same order.
    responder.Process();
    taskManager.Update();
    GlanceAtInterestingEntities();
}

void CPedMind::RunResponder() { responder.Process(); }

void CPedMind::GlanceAtInterestingEntities()
{
    if (ped->HasPedFlag(kFlag2NoGlancing))
        return;
    if (!interestingEntities[0] && !interestingEntities[1] && !interestingEntities[2])
        return;
    // A look-at already under way is not replaced, and a ped out of view is not worth the world
    // search below.
    if (CPedIkRequests::HasLookAt(ped) || !ped->IsBoundingSphereInView())
        return;
    // One value in a hundred passes, so an eligible ped searches on about 1% of its passes.
    if (static_cast<int32_t>(RandomFraction() * 100.0f) != 50)
        return;
    // Static, so the large array stays off the stack. All peds share it, and its contents are
    // meaningless after the call.
    static CWorldEntity* found[1024];
    int16_t count = 0;
    CWorldGrid::GatherInRadius(ped->GetPosition(), 15.0f, false, &count, 1024, found, false, true, true, true, false);
    int32_t n = 0;
    // Packs the matches to the front of the same array. n never runs ahead of i, so no unread
    // entry is overwritten, and the break keeps an entity listed in two slots from being taken
    // twice.
    for (int32_t i = 0; i < count; ++i)
        for (CWorldEntity* e : interestingEntities)
            if (e && found[i] == e) {
                found[n++] = found[i];
                break;
            }
    if (n == 0)
        return;
    const float r = RandomFraction();
    // The fraction stays below 1, so the index stays below n: with three matches, 0.99 gives 2.
    CWorldEntity* target = found[static_cast<int32_t>(r * static_cast<float>(n))];
    // Gives a look of 3000 to 4999 ms.
    const int32_t duration = static_cast<int32_t>(RandomFraction() * 2000.0f) + 3000;
    CPedIkRequests::RequestLookAt("InterestingEntities", ped, target, duration, -1, nullptr, 0, 500, 3, 0.25f, false);
}

void CPedMind::AfterPhysics()
{
    AiTimerSection timer;
    CTask* leaf = taskManager.CurrentLeaf();
    if (leaf && leaf->IsLeaf()) {
        CTask* slot4 = taskManager.LeafOfPrimary(4);
        // Slot 4's leaf is asked only when the active leaf made no correction. The IsLeaf tests
        // guard the casts to CTaskSimple.
        if (static_cast<CTaskSimple*>(leaf)->AlignPed(ped) ||
            (slot4 && slot4->IsLeaf() && static_cast<CTaskSimple*>(slot4)->AlignPed(ped))) {
            // The ped was moved after physics, so its render object and frame have to be brought
            // in line again.
            ped->WritePlacementToRenderObject();
            ped->SyncRenderFrame();
        }
    }
    ped->SetPedFlag(kFlag2ClearedAfterPhysics, false);
}

void CPedMind::AfterAnimation()
{
    AiTimerSection timer;
    CTask* upper = taskManager.GetSecondary(4);
    CTask* attack = taskManager.GetSecondary(0);
    // The slot 0 task is aligned only after the slot 4 task reports a correction, and only if it
    // is itself of type 307.
    if (upper && upper->IsLeaf() && static_cast<CTaskSimple*>(upper)->AlignPed(ped) && attack &&
        attack->GetTypeId() == 307)
        static_cast<CTaskSimple*>(attack)->AlignPed(ped);
    if (CTask* gun = UseGunTask())
        static_cast<CTaskSimple*>(gun)->AlignPed(ped);
    if (ped->IsInVehicle() && ped->vehicle && ped->vehicle->physicsClass == 9)
        if (auto* bike = dynamic_cast<CMotorbikeEntity*>(ped->vehicle))
            bike->PlaceRiderHands(ped);
    // A molotov's flame sits on the hand.
    CWeaponInstance& weapon = ped->CurrentWeapon();
    if (weapon.weaponType == 18 && weapon.effect) {
        weapon.effect->AttachToBone(ped, 24);
        weapon.effect->SetLocalPosition(CVec3(0.05f, 0.05f, 0.14f));
    }
}

int32_t CPedMind::ActiveTask254SubState() const
{
    const CTask* climb = ActiveTask254();
    // -1 means that no such task is active, which keeps it apart from a real stage.
    return climb ? static_cast<const CTaskSimpleClimb*>(climb)->currentStage : -1;
}

CTask* CPedMind::JetpackTask() const { return ped && ped->IsPlayerType() ? ActiveOfType(1303) : nullptr; }

// Type 307 is looked for only in secondary slot 4, while 308 and 309 count only as the active
// leaf. A 307 running as the active leaf is therefore not returned.
CTaskSimpleHoldEntity* CPedMind::Task307To309(bool secondaryOnly) const
{
    if (CTask* t = SecondaryOfType(4, 307))
        return static_cast<CTaskSimpleHoldEntity*>(t);
    CTask* active = taskManager.CurrentLeaf();
    if (secondaryOnly || !active)
        return nullptr;
    const int32_t type = active->GetTypeId();
    // The lift and put-down steps derive from the hold step.
    return type == 308 || type == 309 ? static_cast<CTaskSimpleHoldEntity*>(active) : nullptr;
}

CTaskSimpleCrouch* CPedMind::CrouchTask(bool secondaryOnly) const
{
    // The crouch slot takes precedence over a crouch running as the active task.
    if (CTask* t = SecondaryOfType(1, 415))
        return static_cast<CTaskSimpleCrouch*>(t);
    if (secondaryOnly)
        return nullptr;
    return static_cast<CTaskSimpleCrouch*>(ActiveOfType(415));
}

CTask* CPedMind::FindTaskInPrimaryChains(int32_t type) const
{
    // The order decides which task wins when several chains hold the type. Slot 0 is not searched.
    for (int32_t slot : {4, 3, 1, 2})
        if (CTask* t = taskManager.FindInPrimaryChainOfType(slot, type))
            return t;
    return nullptr;
}

// Unlike CarEntryTaskVehicle, this also accepts the driving task 709. The first task found decides
// the result, even if its vehicle is null.
CVehicleEntity* CPedMind::VehicleOfVehicleTask() const
{
    if (const CTask* t = taskManager.FindCurrentTaskOfType(701))
        return static_cast<const CTaskComplexCarEntry*>(t)->vehicle;
    if (const CTask* t = taskManager.FindCurrentTaskOfType(700))
        return static_cast<const CTaskComplexCarEntry*>(t)->vehicle;
    if (const CTask* t = taskManager.FindCurrentTaskOfType(709))
        return static_cast<const CTaskSimpleDriveCar*>(t)->vehicle;
    return nullptr;
}

CWorldEntity* CPedMind::CarEntryTaskVehicle() const
{
    for (int32_t type : {701, 700})
        if (const CTask* t = taskManager.FindCurrentTaskOfType(type))
            return static_cast<const CTaskComplexCarEntry*>(t)->vehicle;
    return nullptr;
}

bool CPedMind::IsInTask800() const
{
    const CTask* t = taskManager.CurrentLeaf();
    // Looks at the leaf, its parent and its grandparent; a type 800 task higher up is not found.
    for (int32_t depth = 0; t && depth < 3; ++depth, t = t->parent)
        if (t->GetTypeId() == 800)
            return true;
    return false;
}

bool CPedMind::CanSeePointInFront(const CVec3& point) const
{
    const CVec3 offset = point - ped->GetPosition();
    // Compares squared lengths to avoid a square root. The strict test leaves out points exactly
    // to the side and the ped's own position. Obstacles in between are not considered.
    return offset.LengthSquared() <= sightRange * sightRange && CVec3::Dot(offset, MindForwardOf(ped)) > 0.0f;
}

bool CPedMind::IsUsingParachute() const
{
    // A parachute in hand is not enough: the ped must also be off the ground with its collision
    // flag cleared, and be playing an animation from the parachute block.
    if (ped->CurrentWeaponType() != kWeaponParachute || ped->HasPedFlag(PED_FLAG_ON_GROUND) ||
        (ped->m_flags & ENTITY_FLAG_USES_COLLISION))
        return false;
    const SgClump* clump = ped->GetClump();
    for (CAnimBlendAssociation* a = clump ? AnimClumpGetAssociationWithFlags(clump, 16) : nullptr; a;
         a = a->GetNext()) {
        // GetNext is not given the flag, so each further association has to be tested for it
        // again.
        if (!(a->flags & 16) || !a->clip)
            continue;
        const CAnimBlock* block = CAnimLibrary::GetBlock(a->clip->blockIndex);
        if (block && SameNameIgnoringCase(block->name, "parachute"))
            return true;
    }
    return false;
}

// Table 0 works as an override that keeps the regular table in savedDecisionTable. From table 3,
// setting 0 saves 3; setting 5 after that changes only the saved index and 0 stays current. This
// method therefore never leaves table 0 by itself.
void CPedMind::SetDecisionTable(int32_t index)
{
    if (decisionTable == 0) {
        savedDecisionTable = index;
        return;
    }
    if (index == 0) {
        savedDecisionTable = decisionTable;
        decisionTable = 0;
        return;
    }
    decisionTable = index;
    // These values are applied only when table 7 becomes current, not when it is merely saved.
    if (index == 7) {
        informCount = 15;
        informRadius = 5.0f;
    }
}

bool CPedMind::RespectsOrLikes(const CPedEntity* other) const
{
    if (!other)
        return false;
    const uint32_t bit = CPedTypeRelations::TypeBit(other->pedType);
    // Relation words are bit masks with one bit per ped type. Peds of the same type pass even when
    // neither word has their bit.
    return ((ped->relationWords[0] | ped->relationWords[1]) & bit) || other->pedType == ped->pedType;
}

bool CPedMind::DislikesOrHates(const CPedEntity* other) const
{
    return other && ((ped->relationWords[3] | ped->relationWords[4]) & CPedTypeRelations::TypeBit(other->pedType));
}

bool CPedMind::Respects(const CPedEntity* other) const
{
    return other && (ped->relationWords[0] & CPedTypeRelations::TypeBit(other->pedType));
}

bool CPedMind::HasRespectedPedWithinInformRadius() const
{
    for (CWorldEntity* e : pedScanner.entities) {
        // The scanner's list can have empty slots.
        if (!e || e->GetType() != ENTITY_TYPE_PED)
            continue;
        const CPedEntity* other = static_cast<const CPedEntity*>(e);
        if (Respects(other) && (other->GetPosition() - ped->GetPosition()).Length() < informRadius)
            return true;
    }
    return false;
}

// Tests whether the target is an upright, living ped on foot that stands close by with its back to
// this ped and is not already dealing with it. With quick set, distance, facing and hostility are
// left out.
bool CPedMind::IsBystanderInReach(CPedEntity* target, bool quick) const
{
    if (!target || target->IsInVehicle() || target->HasPedFlag(kFlagNotBystander) || target->health < 1.0f)
        return false;
    CVec3 head;
    target->BoneWorldPosition(head, kBoneHead, false);
    // A head bone below the target's own position means that it is not upright.
    if (head.z < target->GetPosition().z)
        return false;
    if (quick)
        return true;
    const CVec3 offset = target->GetPosition() - ped->GetPosition();
    // The offset runs from this ped to the target, so a positive dot with the target's forward
    // means this ped is behind it. With this ped at the origin and the target at (0, 2, 0) facing
    // +y, the dot is 2 and the test passes.
    if (target->currentMoveState > 5 || offset.LengthSquared() > 2.5f * 2.5f ||
        CVec3::Dot(offset, MindForwardOf(target)) <= 0.0f)
        return false;
    if (IsAttackingPed(target, ped))
        return false;
    // A target that dislikes or hates this ped's type and answers an event it caused stays out of reach.
    if (!target->mind || !target->mind->DislikesOrHates(ped))
        return true;
    // The event may be held by the target's own responder or by its squad, so both are checked.
    const CEvent* held = target->mind->responder.CurrentEvent();
    if (held && held->SourceEntity() == ped)
        return false;
    const CPedSquad* squad = FindSquadOfPed(target);
    return !(squad && SquadEventFromPed(squad->orders.currentEvent, ped));
}

CTaskSimpleCrouch* CPedMind::StartCrouching(int32_t durationMs)
{
    // A crouch in MODE_KEEP is returned untouched, so the duration given here has no effect on it.
    if (CTaskSimpleCrouch* held = CrouchTask(true); held && held->mode == CTaskSimpleCrouch::MODE_KEEP)
        return held;
    auto* crouch = new CTaskSimpleCrouch(CTaskSimpleCrouch::MODE_NEEDS_INPUT, durationMs, -1);
    if (!crouch)
        return nullptr;
    taskManager.AssignSecondary(crouch, CPedTaskManager::kSlotCrouch);
    ResetGunStance(UseGunTask(), ped);
    // The pointer may be used only while the slot still holds this very task.
    if (taskManager.GetSecondary(CPedTaskManager::kSlotCrouch) != crouch)
        return nullptr;
    // Performed at once, so the crouch starts in this call and not at the next task update.
    crouch->Perform(ped);
    return crouch;
}

void CPedMind::StopCrouching()
{
    // This only asks the task to end, so it can stay in the slot for a while after this call.
    if (CTask* crouch = taskManager.GetSecondary(CPedTaskManager::kSlotCrouch))
        crouch->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr);
    if (ped->IsPlayerType() && ped->playerData)
        ped->playerData->moveBlend = 0.0f;
    else
        ped->RequestMoveState(1);
    ResetGunStance(UseGunTask(), ped);
}

// Takes ownership of the task, so the caller must not use or delete it afterwards.
void CPedMind::GiveTaskViaScriptOrder(CTask* task, int32_t mode)
{
    // A task the pool could not make orders nothing (and must not clear a squad template).
    if (!task)
        return;
    if (CPedSquad* squad = FindSquadOfPed(ped); squad && !ped->IsPlayerType()) {
        // The squad has to work from its own copy, because the task is deleted right after. The
        // player is left out of this path and gets the event even as a squad member.
        squad->orders.SetScriptTask(ped, task);
        delete task;
        return;
    }
    eventQueue.Post(CEventScriptOrder(3, task, static_cast<uint8_t>(mode)), 0);
}

void CPedMind::ResetAll(bool deleteFlag)
{
    (void)deleteFlag;
    // Tasks are deleted here without the abort that FlushAll gives them. The responder must then
    // forget its references, which would otherwise point to deleted tasks.
    taskManager.DeleteAll();
    responder.ForgetTasks();
    responder.ClearEvents();
    eventQueue.FlushAll(false);
    vehicleScanner.ReleaseAll();
    pedScanner.ReleaseAll();
    scanners.attractors.Reset();
}

// Clears events and tasks but carries over up to three of them: the follow-orders task 243, a held
// entity and the facial task 305. They are copied first because AbortAndDeleteAll destroys the
// originals.
void CPedMind::FlushAll(bool giveDefaultTask)
{
    CTask* followOrders = nullptr;
    CTask* carry = nullptr;
    CTask* facial = nullptr;
    if (CTask* t = taskManager.GetPrimary(3); t && t->GetTypeId() == 243)
        followOrders = t->Duplicate();
    // A carried object's script byte and shown flag, put back before the copy takes it again.
    CObjectEntity* carried = nullptr;
    uint8_t carriedScriptByte = 0;
    uint64_t carriedShown = 0;
    if (CTask* t = SecondaryOfType(4, 307); t && static_cast<CTaskSimpleHoldEntity*>(t)->entity) {
        carry = t->Duplicate();
        CWorldEntity* entity = static_cast<CTaskSimpleHoldEntity*>(t)->entity;
        if (carry && entity->GetType() == ENTITY_TYPE_OBJECT) {
            carried = static_cast<CObjectEntity*>(entity);
            carriedScriptByte = carried->scriptByte;
            carriedShown = carried->m_flags & ENTITY_FLAG_VISIBLE;
        }
    }
    if (CTask* t = SecondaryOfType(3, 305))
        facial = t->Duplicate();

    eventQueue.FlushAll(true);
    responder.ClearEvents();
    taskManager.AbortAndDeleteAll();
    // Refreshed before anything is put back, so the table takes note that the old tasks are gone.
    CScriptTaskStatusTable::Refresh();

    if (followOrders) {
        CPedSquad* squad = FindSquadOfPed(ped);
        // The copy is useful only to a ped that is in a squad and is not the player; otherwise it
        // is deleted so that it does not leak.
        if (squad && !ped->IsPlayerType()) {
            squad->RefreshDefaultTask(ped);
            taskManager.AssignPrimary(followOrders, 3);
        } else {
            delete followOrders;
        }
    }
    if (carry) {
        if (carried) {
            carried->scriptByte = carriedScriptByte;
            // Replaces just the visible bit: it is cleared, then the saved value is put in. An
            // object hidden before the flush stays hidden, and its other flags keep their present
            // state.
            carried->m_flags = (carried->m_flags & ~ENTITY_FLAG_VISIBLE) | carriedShown;
        }
        taskManager.AssignSecondary(carry, 4);
        static_cast<CTaskSimple*>(carry)->Perform(ped);
    }
    if (facial)
        taskManager.AssignSecondary(facial, 3);

    if (!giveDefaultTask)
        return;
    CTask* task = nullptr;
    // The order of the tests matters: the player gets player control whatever its creator kind, a
    // mission ped holds still for its script, and the rest roam.
    if (ped->IsPlayerType())
        task = new CTaskSimplePlayerControl;
    else if (ped->creatorKind == PED_CREATOR_MISSION)
        task = new CTaskSimpleHoldStill(0, 1, 0, 8.0f);
    else
        task = CTaskComplexRoam::CreateForPed(ped);
    if (task)
        taskManager.AssignPrimary(task, 4);
}

void CPedMind::ApplyDefaultTaskNow(bool apply, bool clearSecondaries)
{
    if (apply) {
        if (ped->IsInVehicle() && ped->vehicle) {
            // An order of this type already waiting in the queue is left to do the job, so
            // repeated calls don't pile up orders.
            if (!eventQueue.HasScriptOrderOfTaskType(709)) {
                const CTask* slot4 = taskManager.GetPrimary(4);
                CTask* drive = slot4 && slot4->GetTypeId() == 709
                                   ? static_cast<CTask*>(new CTaskSimpleCar719(ped->vehicle, 0))
                                   : new CTaskSimpleDriveCar(ped->vehicle, nullptr, 0);
                eventQueue.Post(CEventScriptOrder(3, drive, 0), 0);
            }
        } else if (!eventQueue.HasScriptOrderOfTaskType(203)) {
            eventQueue.Post(CEventScriptOrder(3, new CTaskSimpleHoldStill(0, 0, 0, 8.0f), 0), 0);
        }
        // Runs the responder and the tasks right away, so the order takes effect, and the status
        // table shows it, before this call returns.
        responder.Process();
        taskManager.Update();
        CScriptTaskStatusTable::Refresh();
    }
    if (clearSecondaries) {
        // Slot 3 is spared; it is where FlushAll keeps the facial task.
        for (int32_t slot : {0, 1, 2, 4, 5}) {
            CTask* t = taskManager.GetSecondary(slot);
            if (!t)
                continue;
            // A task that refuses the urgent abort stays in its slot and is asked to end by
            // itself; clearing the slot under it would cut it off midway.
            if (t->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
                taskManager.AssignSecondary(nullptr, slot);
            else
                t->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr);
        }
    }
}

float CPedMind::LookValue(const CWorldEntity* entity, int32_t mode) const
{
    (void)mode;
    // The null test comes first because a ped looking at nothing could otherwise match a null
    // entity and give 1. The mode does not affect the result.
    return entity && CPedIkRequests::GetLookAtTarget(ped) == entity ? 1.0f : 0.0f;
}
