/*
 * Lets a ped lift, carry, throw and set down an entity. The fetch task walks the ped to the
 * object, turns it, runs the lift, then puts a separate hold task in secondary slot 4 and ends.
 * The hold, lift and put-down share one class: Perform starts the anim and reacts to its end,
 * while AlignPed places the entity on the bone or leaves it alone according to the anim's current
 * time. A put-down made without an entity takes over the one held in slot 4. The entity is
 * tracked, so the code checks it for null before each use, and a referenced anim block is given
 * back in the destructor.
 */
#include "Code/tasks/HoldObjectTasks.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimClip.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/SgMatrix.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/PlayerControlTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/frontend/SaveGame.h"

namespace {

// Added to an anim block index to get the id the streamer wants: block 3 is requested as 25578.
// StartAnim and SuperviseChild both rely on this mapping.
constexpr int32_t kAnimBlockResourceBase = 25575;
constexpr uint8_t kHoldObjectKeepRequest = 0x08;
constexpr uint16_t kAnimDeleteAtBlendOut = 0x4;
// First of the three groups 81 to 83, which share the lift and put-down ids below and differ by
// the height the ped reaches to.
constexpr int32_t kCarryGroup = 81;
constexpr int32_t kAnimLift = 317;
constexpr int32_t kAnimCarry = 318;
constexpr int32_t kAnimPutDown = 319;
constexpr uint64_t kEntityVisible = 0x80;

// The type is tested before the cast, so null and entities that are not objects both give null,
// and callers can skip the object-only steps with one check.
CObjectEntity* AsObject(CWorldEntity* e)
{
    return e && e->GetType() == ENTITY_TYPE_OBJECT ? static_cast<CObjectEntity*>(e) : nullptr;
}

// Only an exact 307 counts. A lift or put-down found in slot 4 gives null, although both derive
// from the hold.
CTaskSimpleHoldEntity* HoldInSlot4(CPedEntity* ped)
{
    CTask* t = ped->mind ? ped->mind->taskManager.GetSecondary(4) : nullptr;
    return t && t->GetTypeId() == 307 ? static_cast<CTaskSimpleHoldEntity*>(t) : nullptr;
}

float HeadingOf(const CWorldEntity* e) { return e->GetHeading(); }

int32_t GroupBlockIndex(int32_t group)
{
    return CAnimLibrary::GetBlockIndex(CAnimLibrary::GetGroupBlockName(group));
}

// An index without a block counts as not loaded.
bool BlockLoaded(int32_t index)
{
    const CAnimBlock* block = CAnimLibrary::GetBlock(index);
    return block && block->loaded;
}

}   // namespace

// ---- 307, 308, 309 ----

CTaskSimpleHoldEntity::CTaskSimpleHoldEntity(CWorldEntity* entity, const CVec3* offset, uint8_t bone,
                                             uint8_t holdFlags, int32_t animId, int32_t animGroup, bool keepAnim)
    : bone(bone), holdFlags(holdFlags), animId(animId), animGroup(animGroup), keepAnim(keepAnim)
{
    if (offset)
        this->offset = *offset;
    // The entity is marked as held here, on construction, not when the task first runs.
    TakeEntity(entity);
}

CTaskSimpleHoldEntity::CTaskSimpleHoldEntity(CWorldEntity* entity, const CVec3* offset, uint8_t bone,
                                             uint8_t holdFlags, const char* clipName, const char* blockName,
                                             int32_t animFlags)
    : bone(bone), holdFlags(holdFlags), animFlags(animFlags)
{
    if (offset)
        this->offset = *offset;
    // Without a block name the index stays -1, so no clip is looked up and no reference is taken.
    const int32_t index = blockName ? CAnimLibrary::GetBlockIndex(blockName) : -1;
    if (index >= 0 && clipName) {
        clip = CAnimLibrary::FindClipInBlock(clipName, index);
        CAnimLibrary::AddBlockRef(index);
        animBlock = index;
    }
    TakeEntity(entity);
}

CTaskSimpleHoldEntity::CTaskSimpleHoldEntity(CWorldEntity* entity, const CVec3* offset, uint8_t bone,
                                             uint8_t holdFlags, int32_t blockIndex, CAnimClip* clip,
                                             int32_t animFlags)
    : bone(bone), holdFlags(holdFlags), animFlags(animFlags), clip(clip)
{
    if (offset)
        this->offset = *offset;
    // The reference is taken only when the block exists. Otherwise animBlock stays -1 and the
    // destructor has nothing to give back.
    if (CAnimLibrary::GetBlock(blockIndex)) {
        CAnimLibrary::AddBlockRef(blockIndex);
        animBlock = blockIndex;
    }
    TakeEntity(entity);
}

CTaskSimpleHoldEntity::~CTaskSimpleHoldEntity()
{
    if (entity) {
        // A task that never ran leaves the flags as TakeEntity set them. One that ran swaps held
        // for released, but only if it still owns the entity, so a put-down that has taken the
        // entity over is not disturbed when the old hold dies.
        if (!firstFrame) {
            entity->m_flags &= ~kEntityHeld;
            entity->m_flags |= kEntityReleased;
        }
        // Untracked in every case: the entity must not write into a freed task.
        UntrackRef(entity);
    }
    // The anim can outlive the task. A finish callback that still pointed here would run on freed
    // memory.
    if (anim)
        anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
    anim = nullptr;
    if (animBlock >= 0)
        CAnimLibrary::RemoveBlockRef(animBlock);
}

// Drops the old reference before it takes a new one, so calling it with null simply leaves the
// task without an entity.
void CTaskSimpleHoldEntity::TakeEntity(CWorldEntity* e)
{
    UntrackRef(entity);
    if (!e)
        return;
    e->m_flags |= kEntityHeld;
    TrackRef(entity, e);
}

// Drops the reference only; the entity's flags stay as they are. Once this has run, the destructor
// no longer touches the entity.
void CTaskSimpleHoldEntity::ForgetEntity() { UntrackRef(entity); }

// Cuts the link to a playing anim without stopping it, so a fade already set on it can run out
// after the task is gone.
void CTaskSimpleHoldEntity::ForgetAnim()
{
    if (anim)
        anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
    anim = nullptr;
}

// The copy starts afresh: it marks and tracks the entity itself and takes its own block reference.
// The playing anim, heading offset and ended flag are not carried over, since its first Perform
// works them out again.
CTask* CTaskSimpleHoldEntity::Duplicate() const
{
    if (clip)
        return new CTaskSimpleHoldEntity(entity, &offset, bone, holdFlags, animBlock, clip, animFlags);
    return new CTaskSimpleHoldEntity(entity, &offset, bone, holdFlags, animId, animGroup, keepAnim);
}

CTask* CTaskSimplePickUpEntity::Duplicate() const
{
    // The constructor has no parameter for the grab point, so it is copied separately below.
    auto* copy = new CTaskSimplePickUpEntity(entity, &offset, bone, holdFlags, animId, animGroup, pickTime);
    if (copy)
        copy->grabOffset = grabOffset;
    return copy;
}

CTask* CTaskSimplePutDownEntity::Duplicate() const
{
    return new CTaskSimplePutDownEntity(entity, &offset, bone, holdFlags, animId, animGroup, dropTime);
}

void CTaskSimpleHoldEntity::SetAnim(int32_t id, int32_t group)
{
    animId = id;
    animGroup = group;
}

// Both limits are measured down from the ped's height and are inclusive. With the ped at 10.0,
// ground at 9.9 gives group 83 and 0.433, ground at 9.5 gives 82 and 0.367, and ground at 9.0, or
// none found, gives 81 and 0.6.
void CTaskSimpleHoldEntity::PutDownForGround(float pedZ, const float* groundZ, int32_t& group, float& dropTime)
{
    if (groundZ && *groundZ >= pedZ - 0.2f) {
        group = 83;
        dropTime = 0.4333333f;
    } else if (groundZ && *groundZ >= pedZ - 0.7f) {
        group = 82;
        dropTime = 0.3666667f;
    } else {
        group = 81;
        dropTime = 0.6f;
    }
}

// Traces down from a point 0.65 ahead of the ped and 0.2 above its position, over a depth of 1.5,
// and picks the group from the height it hits. A surface higher than the start of the trace is
// therefore not found.
void CTaskSimpleHoldEntity::ChoosePutDownAnim(CPedEntity* ped)
{
    const CPlacementMatrix& m = ped->GetFullMatrix();
    const CVec3 pos = ped->GetPosition();
    CVec3 start = pos + m.forward * 0.65f;
    start.z = m.forward.z * 0.65f + pos.z + 0.2f;
    CCollisionContact hit{};
    CWorldEntity* found = nullptr;
    const bool ground =
        CWorldGrid::TraceVertical(start, hit, found, true, true, false, true, false, start.z - 1.5f);
    int32_t group = kCarryGroup;
    float dropTime = 0.6f;
    PutDownForGround(pos.z, ground ? &hit.point.z : nullptr, group, dropTime);
    animGroup = group;
    // Only a put-down has a drop time, so the type must be checked before this cast.
    if (GetTypeId() == 309)
        static_cast<CTaskSimplePutDownEntity*>(this)->dropTime = dropTime;
}

// May return with anim still null, when there is no clump or the block is not loaded. Perform then
// calls it again on the next frame, so it acts as its own retry.
void CTaskSimpleHoldEntity::StartAnim(CPedEntity* ped)
{
    SgClump* clump = ped->GetClump();
    if (!clump)
        return;
    if (clip) {
        anim = AnimClumpBlendClip(clump, clip, animFlags | 0x414, 4.0f);
    } else {
        const int32_t index = GroupBlockIndex(animGroup);
        // The block is referenced once and kept for the life of the task; a later anim start finds
        // animBlock set and skips this step.
        if (animBlock < 0 && index >= 0) {
            if (!BlockLoaded(index)) {
                // Nothing waits here. The request is repeated each frame until the block is in
                // memory.
                CResourceStreamer::RequestResource(index + kAnimBlockResourceBase, kHoldObjectKeepRequest);
                return;
            }
            CAnimLibrary::AddBlockRef(index);
            animBlock = index;
        }
        anim = AnimClumpBlendAnimation(clump, animGroup, animId, 4.0f);
        if (anim)
            anim->flags |= kAnimDeleteAtBlendOut | (GetTypeId() == 307 ? 0x400 : 0);
    }
    if (!anim)
        return;
    // The lift listens for its anim being deleted, the others for it finishing, so a lift counts
    // as ended only once its anim has been removed.
    if (GetTypeId() == 308)
        anim->SetDeleteCallback(OnAnimEnded, this);
    else
        anim->SetFinishCallback(OnAnimEnded, this);
}

void CTaskSimpleHoldEntity::OnAnimEnded(CAnimBlendAssociation* association, void* data)
{
    auto* task = static_cast<CTaskSimpleHoldEntity*>(data);
    (void)association;
    // With keepAnim the end of the anim does not end the task. Clearing the id stops Perform from
    // starting it again, and the entity stays on the bone.
    if (task->keepAnim) {
        task->anim = nullptr;
        task->animId = kNoAnim;
        return;
    }
    // A lift anim removed while it still has weight was cut off, so the task lets go of the entity
    // instead of carrying it on.
    if (task->GetTypeId() == 308 && task->anim && task->anim->blendAmount > 0.0f)
        task->ForgetEntity();
    task->anim = nullptr;
    task->animEnded = true;
}

// Returns true when the task is over. The first call does the set-up, and later calls start the
// anim, watch for its end and run the part special to each type.
bool CTaskSimpleHoldEntity::Perform(CPedEntity* ped)
{
    const int32_t type = GetTypeId();
    if (firstFrame) {
        firstFrame = false;
        // This is the put-down made by the drop button: it has no entity or anim yet and fills
        // both in from the hold. If nothing is held, or the hold has no anim group, it ends at
        // once.
        if (type == 309 && !entity && animId == kNoAnim && !clip) {
            CTaskSimpleHoldEntity* hold = HoldInSlot4(ped);
            if (!hold || !hold->entity || !hold->animGroup)
                return true;
            // The entity is taken before the hold forgets it. Forgetting matters because the hold
            // is aborted further down, and it would throw the entity if it still had it.
            TakeEntity(hold->entity);
            offset = hold->offset;
            animGroup = hold->animGroup;
            animId = kAnimPutDown;
            ChoosePutDownAnim(ped);
            hold->ForgetEntity();
        }
        if (!entity || animEnded)
            return true;
        // Collision is off for the whole carry and is turned on again by ReleaseEntity or at the
        // drop time in AlignPed.
        entity->m_flags &= ~ENTITY_FLAG_USES_COLLISION;
        if (CObjectEntity* object = AsObject(entity)) {
            // A resting object is woken and put on the moving list before it is attached.
            if (object->m_flags & ENTITY_FLAG_AT_REST_MASK) {
                object->SetAtRest(false);
                object->JoinMovingList();
            }
            object->m_physicalFlags |= PHYS_ATTACHED_OBJECT;
            // Its rest count starts again.
            object->m_counterByte = 0;
        }
        // Kept so that the entity holds its angle to the ped as the ped turns. An entity at 2.0
        // with the ped at 0.5 gives 1.5, which AlignPed adds to the ped's orientation each frame.
        headingOffset = WrapAngleRadians(HeadingOf(entity) - ped->heading);
    }

    // The lift, the put-down and a hold without keep anim end with their anim.
    if (animEnded)
        return true;
    // A negative blend delta means the anim is fading out, through an abort or because another
    // anim replaces it. The entity is then thrown, and the next AlignPed finds none and aborts the
    // task.
    if (animId != kNoAnim || clip) {
        if (!anim)
            StartAnim(ped);
        else if (anim->blendDelta < 0.0f && !keepAnim)
            ReleaseEntity(ped, true);
    }

    if (entity) {
        // The old hold must go while the put-down runs. If its entity was taken over, this abort
        // only fades the carry anim.
        if (type == 309) {
            if (CTaskSimpleHoldEntity* hold = HoldInSlot4(ped))
                hold->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr);
            else if (!ped->mind || !ped->mind->taskManager.GetSecondary(4))
                return false;
        } else if (type == 308) {
            auto* lift = static_cast<CTaskSimplePickUpEntity*>(this);
            // Until the pick time the ped is drawn towards the grab point. A grab point with x and
            // y both zero switches this off.
            if ((!anim || anim->currentTime < lift->pickTime) &&
                (lift->grabOffset.x != 0.0f || lift->grabOffset.y != 0.0f)) {
                const CVec3 point = MultiplyPoint(entity->GetFullMatrix(), lift->grabOffset);
                const CPlacementMatrix& m = ped->GetFullMatrix();
                const CVec3 d = point - ped->GetPosition();
                // The floor keeps the division below finite when the time step is zero.
                const float step = std::max(CFrameClock::timeStep, 0.001f);
                // Moves the ped by a tenth of the remaining gap per frame: a gap of 0.5 at a step
                // of 1.0 adds 0.05. The pull weakens as the gap closes, so the ped does not
                // overshoot.
                ped->rootMotion.x += CVec3::Dot(d, m.right) * 0.1f / step;
                ped->rootMotion.y += CVec3::Dot(d, m.forward) * 0.1f / step;
                const CVec3 to = entity->GetPosition() - ped->GetPosition();
                // Heading zero points along +y and grows anticlockwise, hence the negated x: an
                // object straight along +x gives -pi/2. Current and desired heading are set
                // together so that the ped does not turn back.
                ped->heading = std::atan2(-to.x, to.y);
                ped->desiredHeading = ped->heading;
            }
        } else if (type == 307 && animGroup >= 81 && animGroup <= 83 && ped->IsPlayerType()) {
            CControlPad* pad = ped->GetControlPad();
            if (pad && pad->IsDropItemPressed()) {
                // Made without entity or anim on purpose: its first Perform takes both from this
                // hold. It goes through the event queue, so the hold stays in charge until the
                // order is handled.
                if (CTask* putDown = new CTaskSimplePutDownEntity(nullptr, nullptr, 6, 1, kNoAnim, 0, 0.6f)) {
                    const CEventScriptOrder order(3, putDown, 0);
                    if (ped->mind)
                        ped->mind->eventQueue.Post(order, 0);
                }
                CPlayerRecord::ms_pickupCooldown = 2000;
            }
        }
    }
    return false;
}

// Returns true only when it has placed the entity this frame. Before the pick time and after the
// drop time it returns false and leaves the entity where it is.
bool CTaskSimpleHoldEntity::AlignPed(CPedEntity* ped)
{
    const int32_t type = GetTypeId();
    if (type == 308 && (!anim || anim->currentTime < static_cast<CTaskSimplePickUpEntity*>(this)->pickTime))
        return false;
    // Before the first Perform the anim is still null, which would read as past the drop time, so
    // that frame is left out.
    if (type == 309 && !firstFrame) {
        // A missing anim also counts as the drop time, so the entity is let go even if the anim
        // was lost. Later frames come back through here with no entity and return false without
        // aborting, which lets the anim play to its end.
        if (!anim || anim->currentTime >= static_cast<CTaskSimplePutDownEntity*>(this)->dropTime) {
            if (entity) {
                entity->m_flags |= ENTITY_FLAG_USES_COLLISION;
                if (CObjectEntity* object = AsObject(entity)) {
                    object->SetLastToucher(ped);
                    object->m_physicalFlags &= ~PHYS_ATTACHED_OBJECT;
                    object->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
                    object->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
                }
                ForgetEntity();
            }
            return false;
        }
    }
    // The entity was deleted or let go elsewhere, so there is nothing left to hold.
    if (!entity) {
        RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr);
        return false;
    }
    // The entity copies the ped's visible bit each frame, so both appear and vanish together.
    entity->m_flags = (entity->m_flags & ~kEntityVisible) | (ped->m_flags & kEntityVisible);

    CPlacementMatrix& em = entity->GetFullMatrix();
    const CPlacementMatrix& pm = ped->GetFullMatrix();
    const SgMatrix* boneMatrix = ped->GetClump() ? ped->BoneMatrix(bone) : nullptr;
    if (boneMatrix && (holdFlags & kHoldBoneMatrix)) {
        // The bone matrix names its axes differently: its up becomes forward here and its at
        // becomes up. The offset is then in bone space, so the entity follows every tilt of the
        // bone.
        CPlacementMatrix b;
        b.right = CVec3(boneMatrix->right.x, boneMatrix->right.y, boneMatrix->right.z);
        b.forward = CVec3(boneMatrix->up.x, boneMatrix->up.y, boneMatrix->up.z);
        b.up = CVec3(boneMatrix->at.x, boneMatrix->at.y, boneMatrix->at.z);
        b.position = CVec3(boneMatrix->pos.x, boneMatrix->pos.y, boneMatrix->pos.z);
        em.right = b.right;
        em.forward = b.forward;
        em.up = b.up;
        em.position = MultiplyPoint(b, offset);
    } else if (boneMatrix) {
        // Without the flag only the bone's position is used. Offset and orientation follow the
        // ped's own matrix, so the load stays level while the hand rocks.
        CVec3 at(0.0f, 0.0f, 0.0f);
        ped->BoneWorldPosition(at, bone, false);
        CVec3 turned(0.0f, 0.0f, 0.0f);
        RotateVectorInto(turned, pm, offset);
        em.right = pm.right;
        em.forward = pm.forward;
        em.up = pm.up;
        em.position = at + turned;
        // The position is put back after the turn, so that the heading offset changes the
        // orientation only.
        const CVec3 keep = em.position;
        em.TurnAboutZ(headingOffset);
        em.position = keep;
    } else {
        em.position = ped->GetPosition();
    }
    entity->SyncRenderFrame();
    return true;
}

bool CTaskSimpleHoldEntity::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent*)
{
    // A polite request only starts the fade and refuses. Perform later sees the negative blend
    // delta and releases the entity, unless keepAnim is set.
    if (urgency == ABORT_URGENCY_ASK) {
        if (anim)
            anim->blendDelta = -4.0f;
        return false;
    }
    if (anim) {
        anim->blendDelta = -4.0f;
        // The callback is cut at once because the task may be gone before the fade is over.
        ForgetAnim();
    }
    ReleaseEntity(ped, true);
    return true;
}

// Ends the hold in one of three ways: the object flies off, stays where it is with no speed, or is
// set at the ped's feet. Entities that are not objects just get their collision back.
void CTaskSimpleHoldEntity::ReleaseEntity(CPedEntity* ped, bool thrown)
{
    if (!entity)
        return;
    entity->m_flags |= ENTITY_FLAG_USES_COLLISION;
    CObjectEntity* object = AsObject(entity);
    if (!object) {
        ForgetEntity();
        return;
    }
    object->SetLastToucher(ped);
    bool settle = false;
    const bool scriptLocked = (object->objectFlags & CObjectEntity::kScriptLocked) != 0;
    // The script lock matters only for a throw; a gentle release treats each object alike.
    if (!scriptLocked || !thrown) {
        object->m_physicalFlags &= ~PHYS_ATTACHED_OBJECT;
        if (thrown) {
            if (object->m_flags & ENTITY_FLAG_AT_REST_MASK) {
                object->SetAtRest(false);
                object->JoinMovingList();
            }
            const CPlacementMatrix& m = ped->GetFullMatrix();
            // A small random push on top of the ped's own velocity. A random value of 0.5 gives
            // 0.045 forward and no sideways push; the upward part is fixed at 0.01.
            const float forward = 0.03f + 0.03f * GameRandomUnit();
            const float side = -0.03f + 0.06f * GameRandomUnit();
            object->moveSpeed = ped->moveSpeed + m.forward * forward + m.right * side + m.up * 0.01f;
            // If the probe reports a collision, the throw is given up and the object is set down
            // at the feet instead.
            settle = object->ProbeCollisions(true);
        } else {
            object->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
            object->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
        }
    } else if (object->objectFlags & CObjectEntity::kRemembered) {
        // Locked objects that are remembered or owned by a script are not thrown but set down, so
        // they stay close to the ped.
        settle = true;
    } else if (object->ownerKind == OBJECT_OWNER_MISSION || object->ownerKind == OBJECT_OWNER_OTHER_SCRIPT) {
        settle = true;
    } else {
        // Anything else becomes a temporary object, counted as one, whose time is up.
        if (object->ownerKind != OBJECT_OWNER_TEMPORARY)
            ++CObjectEntity::temporaryCount;
        object->ownerKind = OBJECT_OWNER_TEMPORARY;
        object->savedWord = 0;
        object->objectFlags &= ~0x81u;
    }
    // Thrown furniture makes a noise.
    if (thrown && (object->objectFlags & CObjectEntity::kRemembered) && ped->IsPlayerType()) {
        const CEventNoise noise(ped, 60.0f);
        CGlobalEventQueue::Instance()->Post(noise, 0);
    }
    // Speeds are cleared before the object is put to rest and taken off the moving list, so it
    // does not drift.
    if (settle) {
        object->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        object->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
        object->SetAtRest(true);
        object->LeaveMovingList();
        const CCollisionShape* shape = object->GetCollisionShape();
        const float bottom = shape ? shape->box.min.z : 0.0f;
        CVec3 at = ped->GetPosition();
        // Puts the bottom of the box one unit below the ped's position. With the ped at 10.0 and a
        // box bottom of -0.4 the object goes to 9.6 - 0.2 less that, in other words 10.0 - 1.0 +
        // 0.4 = 9.4, and its base rests at 9.0.
        at.z = at.z - 1.0f - bottom;
        object->SetPosition(at);
        object->SyncRenderFrame();
    }
    ForgetEntity();
}

// ---- 310 ----

CTaskComplexFetchObject::CTaskComplexFetchObject(CWorldEntity* object, int32_t animGroup) : animGroup(animGroup)
{
    TrackRef(this->object, object);
}

CTaskComplexFetchObject::~CTaskComplexFetchObject()
{
    UntrackRef(object);
    if (blockReferenced) {
        // The block is found again from animGroup, so the group must not change once the reference
        // has been taken.
        const int32_t index = GroupBlockIndex(animGroup);
        if (index >= 0)
            CAnimLibrary::RemoveBlockRef(index);
    }
}

void CTaskComplexFetchObject::WriteSave() const
{
    // The fields go out in a fixed order: type id, kind, handle, anim group. Code that loads the
    // task has to read them in the same order.
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 310))
        return;
    // Kind and handle are both written; without an object both are 0 (the kind says there is none).
    int32_t handle = 0;
    switch (object ? object->GetType() : 0) {
    case ENTITY_TYPE_VEHICLE:
        handle = CSaveGame::GetVehicleHandle(static_cast<const CVehicleEntity*>(object));
        break;
    case ENTITY_TYPE_PED:
        handle = CSaveGame::GetPedHandle(static_cast<const CPedEntity*>(object));
        break;
    case ENTITY_TYPE_OBJECT:
        handle = CSaveGame::GetObjectHandle(static_cast<const CObjectEntity*>(object));
        break;
    default:
        break;
    }
    CTaskSaveRecord::WriteI32(object ? object->GetType() : 0);
    CTaskSaveRecord::WriteI32(handle);
    CTaskSaveRecord::WriteI32(animGroup);
}

// Here m and c are the ped's direction along the object's right and forward axes; the larger one
// picks the side, and a tie goes to front or back. With max.x at 0.5, m at 0.9 and c at 0.3 the
// point lies at x 0.9, which is 0.4 outside the box.
CVec3 CTaskComplexFetchObject::ApproachSide(const CVec3& min, const CVec3& max, float m, float c)
{
    CVec3 p(0.0f, 0.0f, min.z + 1.0f);
    if (m > std::fabs(c))
        p.x = max.x + 0.4f;
    else if (m < -std::fabs(c))
        p.x = min.x - 0.4f;
    else
        p.y = c > 0.0f ? max.y + 0.4f : min.y - 0.4f;
    return p;
}

// Prepares the object before the ped sets off: it turns it, stops it and works out both offsets,
// which the later children reuse.
CTask* CTaskComplexFetchObject::MakeFirstChild(CPedEntity* ped)
{
    if (!object)
        return nullptr;
    startTime = static_cast<int32_t>(CFrameClock::gameTimeMs);
    const CCollisionShape* shape = object->GetCollisionShape();
    const CVec3 min = shape ? shape->box.min : CVec3(0.0f, 0.0f, 0.0f);
    const CVec3 max = shape ? shape->box.max : CVec3(0.0f, 0.0f, 0.0f);
    CVec3 d = ped->GetPosition() - object->GetPosition();
    d.z = 0.0f;
    d.MakeUnit();
    // Lifts the origin so that the bottom of the box is level with the bone, and shifts it by the
    // box depth. A min of -0.3 in y and -0.5 in z gives (-0.2, 0.1, 0.5).
    holdOffset = CVec3(-0.2f, -0.2f - min.y, -min.z);

    CPlacementMatrix& m = object->GetFullMatrix();
    const CVec3 keep = m.position;
    // A long object is turned so that its long side faces the ped: its forward axis if it is wide
    // in x, its side axis if it is long in y. Others are only stood upright when tipped over.
    // Without a shape both sizes are zero and neither long case applies.
    if (max.x > 2.0f * max.y) {
        m.SetHeadingRotation(std::atan2(-d.x, d.y));
    } else if (max.y > 2.0f * max.x) {
        m.SetHeadingRotation(std::atan2(-d.x, d.y) - kPi / 2.0f);
    } else if (m.up.z < 0.9f) {
        m.SetHeadingRotation(std::atan2(-m.forward.x, m.forward.y));
    }
    m.position = keep;
    if (CPhysicalEntity* body = object->GetType() == ENTITY_TYPE_OBJECT ? static_cast<CPhysicalEntity*>(object)
                                                                         : nullptr) {
        body->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        body->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
        body->SetAtRest(true);
    }
    object->SyncRenderFrame();

    // Must come after the turn, since it measures against the new axes.
    approachOffset = ApproachSide(min, max, CVec3::Dot(d, m.right), CVec3::Dot(d, m.forward));
    const CVec3 point = MultiplyPoint(m, approachOffset);
    auto* walk = new CTaskComplexReachPointAndWait(4, point, false, true, 0.2f, 0.0f);
    return walk;
}

// Steps through walk, turn, lift and hold by the type of the child that just ended. A null result
// ends the fetch.
CTask* CTaskComplexFetchObject::MakeNextChild(CPedEntity* ped)
{
    if (!child || !object)
        return nullptr;
    switch (child->GetTypeId()) {
    case 903: {
        const CVec3 to = object->GetPosition() - ped->GetPosition();
        return new CTaskSimpleAchvHeading(std::atan2(-to.x, to.y), 1.0f, 0.001f);
    }
    case 902: {
        int32_t group = animGroup;
        float pickTime = 0.6f;
        // Only the default group adapts to height, using the bottom of the object. With the ped at
        // 10.0, a bottom at 10.2 gives group 83, 9.6 gives 82, and 9.0 keeps 81 with a pick time
        // of 0.6.
        if (animGroup == kCarryGroup) {
            const CCollisionShape* shape = object->GetCollisionShape();
            const float h = object->GetPosition().z + (shape ? shape->box.min.z : 0.0f);
            const float pedZ = ped->GetPosition().z;
            if (pedZ < h) {
                group = 83;
                pickTime = 0.2f;
            } else if (pedZ < h + 0.55f) {
                group = 82;
                pickTime = 0.26666668f;
            }
        }
        // Bone, flags and offset match those of the hold made later, so the object does not jump
        // when the hold takes over.
        auto* lift = new CTaskSimplePickUpEntity(object, &holdOffset, 6, 1, kAnimLift, group, pickTime);
        if (lift)
            lift->grabOffset = approachOffset;
        return lift;
    }
    case 308:
        startTime = static_cast<int32_t>(CFrameClock::gameTimeMs);
        // An occupied slot 4 is left alone. The hold runs on its own after this task has ended.
        if (ped->mind && !ped->mind->taskManager.GetSecondary(4)) {
            if (CTask* hold = new CTaskSimpleHoldEntity(object, &holdOffset, 6, 1, kAnimCarry, kCarryGroup, false))
                ped->mind->taskManager.AssignSecondary(hold, 4);
        }
        return nullptr;
    default:
        return nullptr;
    }
}

CTask* CTaskComplexFetchObject::SuperviseChild(CPedEntity* ped)
{
    // The block is requested from the walk onwards, so that it is likely to be in memory when the
    // lift starts. The flag makes sure it is referenced only once.
    if (!blockReferenced) {
        const int32_t index = GroupBlockIndex(animGroup);
        if (index >= 0) {
            if (BlockLoaded(index)) {
                CAnimLibrary::AddBlockRef(index);
                blockReferenced = true;
            } else {
                CResourceStreamer::RequestResource(index + kAnimBlockResourceBase, kHoldObjectKeepRequest);
            }
        }
    }
    if (!child)
        return nullptr;
    // Counted from the start of the walk, so time spent walking and turning is part of the limit
    // for the lift as well.
    const int32_t elapsed = static_cast<int32_t>(CFrameClock::gameTimeMs) - startTime;
    const int32_t type = child->GetTypeId();
    bool giveUp = false;
    if (type == 308) {
        const auto* lift = static_cast<const CTaskSimplePickUpEntity*>(child);
        // A lift is given up only if its anim has neither started nor ended; one that is playing
        // is never cut off by the clock.
        giveUp = elapsed > 5000 && !lift->anim && !lift->animEnded;
    } else if (type == 903) {
        giveUp = elapsed > 8000;
        // A player can break off the walk with the jump button or by steering away; other peds
        // have only the time limit.
        CControlPad* pad = ped->IsPlayerType() ? ped->GetControlPad() : nullptr;
        if (pad && object && !giveUp) {
            if (pad->IsJumpPressed() || pad->IsJumpReleased()) {
                giveUp = true;
            } else {
                const float x = static_cast<float>(pad->GetPedMoveX()) / 128.0f;
                const float y = static_cast<float>(pad->GetPedMoveY()) / 128.0f;
                // Small stick movements are ignored: an axis value of 96 gives exactly 0.75 and
                // does not count, 100 does.
                if (x * x + y * y > 0.75f * 0.75f) {
                    const float stick = CTaskSimplePlayerControl::StickHeading(pad->GetPedMoveX(), pad->GetPedMoveY(),
                                                                                  CGameCamera::viewHeading);
                    const CVec3 to = MultiplyPoint(object->GetFullMatrix(), approachOffset) - ped->GetPosition();
                    const float way = std::atan2(-to.x, to.y);
                    // Gives up when the stick points more than 45 degrees off the way to the
                    // object. The wrap matters near pi: headings of 3.0 and -3.0 differ by about
                    // 0.28, not 6.0.
                    giveUp = std::fabs(WrapAngleRadians(stick - way)) > 0.7853982f;
                }
            }
        }
    }
    if (giveUp) {
        child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr);
        return nullptr;
    }
    return child;
}
