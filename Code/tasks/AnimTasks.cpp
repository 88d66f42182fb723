/*
 * Plays anims on a ped's clump as tasks: by group and id, with a time limit, by clip and block
 * name, and as gang hand signs with separate hand models. The leaf tasks start their anim from
 * Perform, keep the association and register a callback with the task as its data; when the
 * callback has marked the task finished, the next Perform reports it. The hand sign sequence first
 * holds the ped still while SuperviseChild streams in the hand models and their anim block. It
 * then swaps in a list with a random wait and the sign itself, and its destructor gives back the
 * references taken on the way.
 */
#include "Code/tasks/AnimTasks.h"

#include <cstring>

#include "Code/Core/GameRandom.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/PedIk.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/TaskSaveRecord.h"

namespace {

constexpr uint16_t kAssocLooping = 0x0002;
constexpr int32_t kLeftArm = 1;
constexpr int32_t kAnimBlockResourceBase = 25575;
constexpr uint8_t kKeepRequest = 0x08;

// Hand-sign anim groups: body with both hands free, body with one hand busy, left hand model, right hand model.
constexpr int32_t kGroupSignBothHands = 77;
constexpr int32_t kGroupSignOneHand = 78;
constexpr int32_t kGroupLeftHand = 79;
constexpr int32_t kGroupRightHand = 80;
constexpr int32_t kFirstSignBodyAnim = 320;
constexpr float kHoldBlend = 8.0f;
constexpr int32_t kMaxSignWaitMs = 1500;

// The result lies in 0 to 65535/65536 and never reaches 1, so a product with n cut to an integer
// stays within 0 to n - 1.
float RandomUnit() { return static_cast<float>(GameRandom() & 0xffff) / 65536.0f; }

// Copies at most size - 1 characters and always terminates.
void CopyName(char* to, const char* from, size_t size)
{
    // Clearing the whole field leaves no stray bytes behind a short name, and makes a null source
    // an empty name.
    std::memset(to, 0, size);
    if (from)
        std::memcpy(to, from, strnlen(from, size - 1));
}

bool BlockLoaded(int32_t index)
{
    // An unknown block counts as not loaded.
    const CAnimBlock* block = CAnimLibrary::GetBlock(index);
    return block && block->loaded;
}

// The clip's root translation at the time: the first sequence's translation keys, interpolated.
CVec3 RootTranslationAt(const CAnimClip* clip, float time)
{
    if (!clip || !clip->sequences || clip->numSequences <= 0)
        return {};
    const CAnimSequence& seq = clip->sequences[0];
    if (!seq.HasTranslation() || seq.numKeys <= 0 || !seq.keys)
        return {};
    // Compressed and plain keys are laid out differently, so both time and translation go through
    // these helpers.
    auto keyTime = [&](int32_t i) { return seq.IsCompressed() ? seq.UnpackTime(i) : seq.Time(i); };
    auto keyTrans = [&](int32_t i) { return seq.IsCompressed() ? seq.UnpackTranslation(i) : seq.Translation(i); };
    // Times before the first key give the first translation; times after the last key fall through
    // the loop to the last one.
    if (time <= keyTime(0))
        return keyTrans(0);
    for (int32_t i = 1; i < seq.numKeys; ++i) {
        const float t1 = keyTime(i);
        if (time <= t1) {
            const float t0 = keyTime(i - 1);
            // With keys at 0.2 and 0.4 s and x values of 1 and 2, a time of 0.3 gives a factor of
            // 0.5 and x = 1.5.
            const float f = t1 > t0 ? (time - t0) / (t1 - t0) : 1.0f;
            const CVec3 a = keyTrans(i - 1);
            const CVec3 b = keyTrans(i);
            return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
        }
    }
    return keyTrans(seq.numKeys - 1);
}

SgClump* ObjectClump(CWorldEntity* entity)
{
    // The first byte of the render object tells its kind. The cast below holds just for kind 2, so
    // anything else is turned away here.
    if (!entity || !entity->m_renderObject || *reinterpret_cast<const uint8_t*>(entity->m_renderObject) != 2)
        return nullptr;
    return reinterpret_cast<SgClump*>(entity->m_renderObject);
}

CPedHeldObject* CreateHandObject(int32_t model, CPedEntity* ped, bool left, int32_t handGroup, int32_t sign)
{
    auto* object = new CPedHeldObject(model, ped, left);
    if (!object)
        return nullptr;
    CWorldGrid::AddEntity(object);
    // Without a clump or a template for the sign the hand object is still made, but gets no anim.
    if (SgClump* clump = ObjectClump(object))
        if (const CAnimAssocTemplate* tmpl = CAnimLibrary::GetTemplate(handGroup, sign))
            AnimClumpAddClip(clump, tmpl->clip, 0);
    // Counts toward the limit that CTaskSimpleGangHandSign::Perform checks before it starts a
    // sign.
    ++CObjectEntity::temporaryCount;
    return object;
}

void DestroyHandObject(CPedHeldObject*& object)
{
    if (!object)
        return;
    // The grid must let go of the object before it is freed, or it would keep a dangling pointer.
    // The caller's pointer is cleared afterwards, so a second call does nothing.
    CWorldGrid::RemoveEntity(object);
    delete object;
    object = nullptr;
}

} // namespace

// ---- Play anim (400) ----

CTaskSimplePlayAnim::CTaskSimplePlayAnim(int32_t group, int32_t anim, bool keepAnim, float blend)
    : CTaskSimpleWithAnim(keepAnim), animGroup(group), animId(anim), blendDelta(blend), typeId(400)
{
}

// The caller chooses the type id, so a parent task can tell this anim from others when it picks
// the next child. The name tag is not used.
CTaskSimplePlayAnim::CTaskSimplePlayAnim(int32_t group, int32_t anim, int32_t type, const char* nameTag,
                                         bool keepAnim, float blend)
    : CTaskSimpleWithAnim(keepAnim), animGroup(group), animId(anim), blendDelta(blend),
      typeId(static_cast<uint16_t>(type))
{
    (void)nameTag;
}

CTask* CTaskSimplePlayAnim::Duplicate() const
{
    return new CTaskSimplePlayAnim(animGroup, animId, (flags & ANIM_TASK_KEEP_ANIM) != 0, blendDelta);
}

bool CTaskSimplePlayAnim::Perform(CPedEntity* ped)
{
    if (IsFinished())
        return true;
    SgClump* clump = ped ? ped->GetClump() : nullptr;
    // If the same anim is already on the clump, nothing is started and the task stays open; a
    // later Perform tries again once that anim has gone.
    if (!anim && clump && !AnimClumpGetAssociation(clump, animId)) {
        anim = AnimClumpBlendAnimation(clump, animGroup, animId, blendDelta);
        if (anim)
            anim->SetFinishCallback(AnimFinishedCB, this);
    }
    return IsFinished();
}

// ---- Timed anim (402) ----

CTaskSimplePlayAnimTimed::CTaskSimplePlayAnimTimed(int32_t group, int32_t anim, int32_t durationMs, bool keepAnim,
                                                   float blend, float blendOut)
    : CTaskSimplePlayAnimTimed(group, anim, durationMs, 402, nullptr, keepAnim, blend, blendOut)
{
}

CTaskSimplePlayAnimTimed::CTaskSimplePlayAnimTimed(int32_t group, int32_t anim, int32_t durationMs, int32_t type,
                                                   const char* nameTag, bool keepAnim, float blend, float blendOut)
    : CTaskSimpleWithAnim(keepAnim), animGroup(group), animId(anim), blendDelta(blend), blendOutDelta(blendOut),
      duration(durationMs), typeId(static_cast<uint16_t>(type))
{
    (void)nameTag;
}

CTask* CTaskSimplePlayAnimTimed::Duplicate() const
{
    return new CTaskSimplePlayAnimTimed(animGroup, animId, duration, (flags & ANIM_TASK_KEEP_ANIM) != 0, blendDelta,
                                        blendOutDelta);
}

void CTaskSimplePlayAnimTimed::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 402))
        return;
    CTaskSaveRecord::WriteI32(animGroup);
    CTaskSaveRecord::WriteI32(animId);
    CTaskSaveRecord::WriteF32(blendDelta);
    CTaskSaveRecord::WriteF32(blendOutDelta);
}

bool CTaskSimplePlayAnimTimed::Perform(CPedEntity* ped)
{
    if (IsFinished())
        return true;
    // A timer that has not been started must not count as run out, since the anim may still be
    // waiting for its turn.
    if (timer.started && timer.IsDone())
        RequestAbort(ped, ABORT_URGENCY_ASK, nullptr);
    SgClump* clump = ped ? ped->GetClump() : nullptr;
    // Finished is tested again because the abort above can have ended the task; without the test
    // the anim could be started anew at once.
    if (!IsFinished() && !anim && clump && !AnimClumpGetAssociation(clump, animId)) {
        // The duration counts from the start of the anim, so waiting for an earlier association of
        // the same anim uses up none of it.
        timer.Start(duration);
        anim = AnimClumpBlendAnimation(clump, animGroup, animId, blendDelta);
        // A delete callback, not a finish callback: reaching the end of the clip does not end the
        // task, the removal of the association does.
        if (anim)
            anim->SetDeleteCallback(AnimFinishedCB, this);
    }
    return IsFinished();
}

// ---- Named anim (401) ----

CTaskSimplePlayNamedAnim::CTaskSimplePlayNamedAnim(const char* anim, const char* block, int32_t flagsIn,
                                                   int32_t timeLimitMs, bool notInterruptible, bool endAtAnimEnd,
                                                   bool applyRootOffset, float blend, bool keepAnim)
    : CTaskSimpleWithAnim(keepAnim), blendDelta(blend), clip(nullptr), timeLimit(timeLimitMs), rootOffset{},
      animFlags(flagsIn), animId(-1)
{
    CopyName(animName, anim, sizeof animName);
    CopyName(blockName, block, sizeof blockName);
    if (notInterruptible)
        flags |= ANIM_TASK_NOT_INTERRUPTIBLE;
    if (endAtAnimEnd)
        flags |= NAMED_ANIM_END_AT_ANIM_END;
    if (applyRootOffset)
        flags |= NAMED_ANIM_APPLY_ROOT_OFFSET;
    // The clip is looked up once, here. It stays null when the block is unknown, and Perform then
    // ends the task without playing anything.
    if (CAnimLibrary::FindBlock(blockName))
        clip = CAnimLibrary::FindClipInBlock(animName, CAnimLibrary::GetBlockIndex(blockName));
}

CTask* CTaskSimplePlayNamedAnim::Duplicate() const
{
    return new CTaskSimplePlayNamedAnim(animName, blockName, animFlags, timeLimit,
                                        (flags & ANIM_TASK_NOT_INTERRUPTIBLE) != 0,
                                        (flags & NAMED_ANIM_END_AT_ANIM_END) != 0,
                                        (flags & NAMED_ANIM_APPLY_ROOT_OFFSET) != 0, blendDelta,
                                        (flags & ANIM_TASK_KEEP_ANIM) != 0);
}

void CTaskSimplePlayNamedAnim::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 401))
        return;
    CTaskSaveRecord::WriteText(animName, kAnimNameSize);
    CTaskSaveRecord::WriteText(blockName, kBlockNameSize);
    CTaskSaveRecord::WriteI32(animFlags);
    CTaskSaveRecord::WriteF32(blendDelta);
    CTaskSaveRecord::WriteI32(timeLimit);
}

// Applies a pending root offset first, then handles the finished state, the event queue and the
// time limit, and starts the anim last. The order matters because a callback can set the offset
// and the finished flag together.
bool CTaskSimplePlayNamedAnim::Perform(CPedEntity* ped)
{
    if (!ped)
        return true;
    // RootOffsetCB just records the offset and the ped is moved here. This has to come before the
    // finished test, which would otherwise return with the move still undone.
    if (flags & NAMED_ANIM_ROOT_OFFSET_PENDING) {
        ped->UpdateSkeleton();
        // The offset is in the ped's own axes, so it is turned by the ped's matrix as a direction,
        // without the matrix position.
        const CVec3 moved = MultiplyDirection(ped->GetFullMatrix(), rootOffset);
        const CVec3 at = ped->GetPosition();
        ped->SetPosition({at.x + moved.x, at.y + moved.y, at.z + moved.z});
        ped->WritePlacementToRenderObject();
        flags &= ~NAMED_ANIM_ROOT_OFFSET_PENDING;
    }

    SgClump* clump = ped->GetClump();
    if (IsFinished()) {
        // The root offset has already moved the ped to where the anim left it, so the check below
        // is not needed.
        if (flags & NAMED_ANIM_APPLY_ROOT_OFFSET)
            return true;
        CAnimBlendAssociation* assoc = clump && clip ? AnimClumpGetAssociationByClip(clump, clip) : nullptr;
        // Applies to near-instant blends. If bone 3 ended more than 1 unit from the ped's
        // position, the anim still on the clump is faded out at the same fast rate.
        if (assoc && blendDelta > 100.0f) {
            CVec3 bone;
            ped->BoneWorldPosition(bone, 3, false);
            const CVec3& at = ped->GetPosition();
            const float dx = bone.x - at.x, dy = bone.y - at.y, dz = bone.z - at.z;
            // Compares squares: offsets of 0.9, 0.5 and 0 give 1.06 and pass, while 0.8, 0.5 and 0
            // give 0.89 and do not.
            if (dx * dx + dy * dy + dz * dz > 1.0f) {
                assoc->flags |= ANIM_ASSOC_DELETE_FADED;
                assoc->blendDelta = -blendDelta;
            }
        }
        return true;
    }

    // The block can be unloaded while the task exists, so this is checked on each unfinished call
    // and not just in the constructor.
    if (!clip || !clip->sequences || !BlockLoaded(clip->blockIndex))
        return true;

    // An anim that is deleted at its end and does not loop leaves the queue untouched, even when
    // marked as not interruptible.
    if ((flags & ANIM_TASK_NOT_INTERRUPTIBLE) && !((animFlags & ANIM_ASSOC_DELETE_AT_END) && !(animFlags & kAssocLooping))) {
        if (ped->mind) {
            // Only script orders that still hold survive.
            ped->mind->eventQueue.RemoveExpired(true);
            ped->mind->eventQueue.Compact();
        }
    }

    if (timer.started && timer.IsDone()) {
        // An anim that deletes itself is aborted when time is up. Otherwise it stays on the clump
        // and the task merely detaches from it.
        if (animFlags & ANIM_ASSOC_DELETE_AT_END) {
            RequestAbort(ped, ABORT_URGENCY_ASK, nullptr);
        } else {
            // The association outlives the task here, so its callback must no longer point at this
            // task.
            if (anim)
                anim->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
            flags |= ANIM_TASK_FINISHED;
            anim = nullptr;
            return true;
        }
    }

    if (!anim && !IsFinished() && clump) {
        const CAnimBlendAssociation* playing = AnimClumpGetAssociationByClip(clump, clip);
        // Callback data means that someone else is waiting on this clip. Starting it here would
        // take over that callback, so the task ends instead.
        if (playing && playing->callbackData)
            return true;
        StartAnim(ped);
    }
    return IsFinished();
}

void CTaskSimplePlayNamedAnim::StartAnim(CPedEntity* ped)
{
    SgClump* clump = ped ? ped->GetClump() : nullptr;
    if (!clump)
        return;
    // A negative limit means no limit: the timer is never started and Perform ignores it.
    if (timeLimit >= 0)
        timer.Start(timeLimit);
    // An anim that does not delete itself at its end has to go once it has faded out, or it would
    // stay on the clump and a delete callback would not come.
    if (!(animFlags & ANIM_ASSOC_DELETE_AT_END))
        animFlags |= ANIM_ASSOC_DELETE_FADED;
    anim = AnimClumpBlendClip(clump, clip, animFlags, blendDelta);
    if (!anim) {
        // Nothing can play: end rather than try again every frame.
        flags |= ANIM_TASK_FINISHED;
        return;
    }
    // The root offset is read at the end of the clip, while the association still exists. The
    // other anims end the task at the clip's end if that was asked for or if they delete
    // themselves there, and otherwise on removal of the association.
    if (flags & NAMED_ANIM_APPLY_ROOT_OFFSET)
        anim->SetFinishCallback(RootOffsetCB, this);
    else if ((flags & NAMED_ANIM_END_AT_ANIM_END) || (animFlags & ANIM_ASSOC_DELETE_AT_END))
        anim->SetFinishCallback(AnimFinishedCB, this);
    else
        anim->SetDeleteCallback(AnimFinishedCB, this);
    animId = anim->animId;
}

void CTaskSimplePlayNamedAnim::RootOffsetCB(CAnimBlendAssociation* association, void* data)
{
    auto* task = static_cast<CTaskSimplePlayNamedAnim*>(data);
    task->rootOffset = RootTranslationAt(association->clip, association->currentTime);
    task->flags |= NAMED_ANIM_ROOT_OFFSET_PENDING;
    // The ped itself will be moved by this translation, so the clip must stop adding it as well,
    // or the body would be displaced twice.
    association->flags |= ANIM_ASSOC_IGNORE_ROOT_TRANSLATION;
    // An association being deleted (its blend ran out) cannot carry a new callback: the task lets go of it now.
    const bool beingDeleted = (association->flags & ANIM_ASSOC_DELETE_FADED) && association->blendAmount <= 0.0f;
    // In these cases the association is on its way out, so the task finishes now and drops its
    // pointer. Otherwise it stays open until the delete callback comes.
    if ((association->flags & ANIM_ASSOC_DELETE_AT_END) || association->callbackKind == ANIM_CALLBACK_DELETE ||
        beingDeleted) {
        task->flags |= ANIM_TASK_FINISHED;
        task->anim = nullptr;
    } else {
        association->SetDeleteCallback(AnimFinishedCB, task);
    }
}

// ---- Gang hand sign (425) ----

CTaskSimpleGangHandSign::CTaskSimpleGangHandSign(int32_t signAnim, bool secondPair, bool keepAnim, float blend)
    : CTaskSimpleWithAnim(keepAnim), sign(signAnim), blendDelta(blend), secondModelPair(secondPair ? 1 : 0)
{
}

CTaskSimpleGangHandSign::~CTaskSimpleGangHandSign()
{
    // The hand objects belong to this task and disappear with it, whether the sign ran to its end
    // or was cut short.
    DestroyHandObject(leftHand);
    DestroyHandObject(rightHand);
}

CTask* CTaskSimpleGangHandSign::Duplicate() const
{
    return new CTaskSimpleGangHandSign(sign, secondModelPair != 0, (flags & ANIM_TASK_KEEP_ANIM) != 0, blendDelta);
}

void CTaskSimpleGangHandSign::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 425))
        return;
    CTaskSaveRecord::WriteI32(sign);
    CTaskSaveRecord::WriteF32(blendDelta);
    CTaskSaveRecord::WriteU8(secondModelPair);
    CTaskSaveRecord::WriteU8((flags & ANIM_TASK_KEEP_ANIM) ? 1 : 0);
}

bool CTaskSimpleGangHandSign::Perform(CPedEntity* ped)
{
    if (CPedIkRequests::HasPointArm(kLeftArm, ped) || IsFinished())
        return true;
    // While the anim is set there is nothing to do; its finish callback ends the task.
    if (anim)
        return false;
    // A sign can add two temporary objects, so none is started once the limit is reached.
    if (CObjectEntity::temporaryCount >= kMaxTemporaryObjects)
        return true;
    StartSign(ped);
    return IsFinished();
}

void CTaskSimpleGangHandSign::StartSign(CPedEntity* ped)
{
    SgClump* clump = ped ? ped->GetClump() : nullptr;
    // Gives 0 to 4, so the body anim is one of 320 to 324; a random value of 0.5 gives 2 and anim
    // 322.
    const int32_t variant = static_cast<int32_t>(RandomUnit() * 5.0f);
    // A carried object, a pointing left arm or a weapon in hand selects the one-handed body anim
    // and leaves out the right hand model.
    const bool oneHandBusy =
        ped->GetCarriedObject() || CPedIkRequests::HasPointArm(kLeftArm, ped) || ped->CurrentWeaponType() != 0;
    const bool second = secondModelPair != 0;
    anim = clump ? AnimClumpBlendAnimation(clump, oneHandBusy ? kGroupSignOneHand : kGroupSignBothHands,
                                           kFirstSignBodyAnim + variant, blendDelta)
                 : nullptr;
    if (!anim) {
        // The body anim is missing: no sign to show.
        flags |= ANIM_TASK_FINISHED;
        return;
    }
    // The body anim alone decides when the task ends; the hand anims get no callback.
    anim->SetFinishCallback(AnimFinishedCB, this);
    // With no sign chosen the body anim plays without hand models.
    if (sign == -1)
        return;
    leftHand = CreateHandObject(CTaskComplexGangHandSign::LeftHandModel(second), ped, true, kGroupLeftHand, sign);
    if (!oneHandBusy)
        rightHand =
            CreateHandObject(CTaskComplexGangHandSign::RightHandModel(second), ped, false, kGroupRightHand, sign);
}

// ---- Gang hand sign sequence (426) ----

int32_t CTaskComplexGangHandSign::ms_handsBlock = -1;

CTaskComplexGangHandSign::CTaskComplexGangHandSign(int32_t signAnim, float blend) : sign(signAnim), blendDelta(blend)
{
}

// A flag bit stands for a reference this task has taken, so it gives back exactly those and leaves
// the references of other peds alone.
CTaskComplexGangHandSign::~CTaskComplexGangHandSign()
{
    const bool second = (handFlags & HAND_SIGN_SECOND_PAIR) != 0;
    CModelDef* left = CModelDefStore::Get(LeftHandModel(second));
    CModelDef* right = CModelDefStore::Get(RightHandModel(second));
    if ((handFlags & HAND_SIGN_LEFT_MODEL_REF) && left)
        left->RemoveRef();
    if ((handFlags & HAND_SIGN_RIGHT_MODEL_REF) && right)
        right->RemoveRef();
    if (handFlags & HAND_SIGN_BLOCK_REF) {
        CAnimLibrary::RemoveBlockRef(ms_handsBlock);
    } else if (ms_handsBlock >= 0) {
        // Reached when this task holds no reference on the block, for instance when it ended while
        // the block was still loading. Its own model references are already dropped, so the counts
        // show other users. The block is removed if nobody references it and at least one hand
        // model is unreferenced.
        const bool bothReferenced = left && right && left->refCount > 0 && right->refCount > 0;
        if (!bothReferenced && CAnimLibrary::GetBlockRefCount(ms_handsBlock) <= 0)
            CResourceStreamer::RemoveResource(ms_handsBlock + kAnimBlockResourceBase);
    }
    handFlags = 0;
}

void CTaskComplexGangHandSign::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 426))
        return;
    CTaskSaveRecord::WriteI32(sign);
    CTaskSaveRecord::WriteF32(blendDelta);
}

CTask* CTaskComplexGangHandSign::MakeFirstChild(CPedEntity* ped)
{
    if (!ped || CPedIkRequests::HasPointArm(kLeftArm, ped))
        return nullptr;
    if (sign == -1) {
        // Sign -1 means the sign of the ped's own gang: ped type 9, for example, gives 322. The
        // choice is stored in sign, so it is also what WriteSave writes from then on. Other ped
        // types show no sign.
        switch (ped->pedType) {
        case 7: sign = 320; break;    // "GANG1"
        case 8: sign = 321; break;    // "GANG2"
        case 9: sign = 322; break;    // "GANG3"
        case 11: sign = 324; break;   // "GANG5"
        case 14: sign = 323; break;   // "GANG8"
        default: return nullptr;
        }
    }
    const int32_t model = ped->m_modelIndex;
    // These three ped models use the second pair of hand models. The flag must be settled before
    // SuperviseChild takes references, because the destructor uses it to find the same models
    // again.
    if (model == 103 || model == 105 || model == 107)
        handFlags |= HAND_SIGN_SECOND_PAIR;
    else
        handFlags &= ~HAND_SIGN_SECOND_PAIR;
    // The ped holds still until SuperviseChild has what the sign needs.
    return BuildChild(203);
}

CTask* CTaskComplexGangHandSign::SuperviseChild(CPedEntity*)
{
    const bool second = (handFlags & HAND_SIGN_SECOND_PAIR) != 0;
    // Takes one reference per model, with the bit as its record. Loaded is tested again after the
    // request because streaming may need several frames; until then the next call tries again.
    auto holdModel = [this](int32_t model, uint8_t bit) {
        if (handFlags & bit)
            return;
        if (!CResourceStreamer::IsModelLoaded(model))
            CResourceStreamer::RequestResource(model, kKeepRequest);
        if (CResourceStreamer::IsModelLoaded(model))
            if (CModelDef* def = CModelDefStore::Get(model)) {
                def->AddRef();
                handFlags |= bit;
            }
    };
    holdModel(LeftHandModel(second), HAND_SIGN_LEFT_MODEL_REF);
    holdModel(RightHandModel(second), HAND_SIGN_RIGHT_MODEL_REF);

    const uint8_t bothModels = HAND_SIGN_LEFT_MODEL_REF | HAND_SIGN_RIGHT_MODEL_REF;
    // The anim block is asked for after both models are held, so a task still waiting for a model
    // does not request it.
    if ((handFlags & bothModels) == bothModels && !(handFlags & HAND_SIGN_BLOCK_REF)) {
        // The index is shared by all hand sign tasks, so one successful lookup serves every later
        // one.
        if (ms_handsBlock == -1)
            ms_handsBlock = CAnimLibrary::GetBlockIndex("ghands");
        if (ms_handsBlock >= 0) {
            if (!BlockLoaded(ms_handsBlock))
                CResourceStreamer::RequestResource(ms_handsBlock + kAnimBlockResourceBase, kKeepRequest);
            if (BlockLoaded(ms_handsBlock)) {
                // This reference keeps the block in use until the destructor drops it, so the hand
                // anims stay available throughout the sign.
                CAnimLibrary::AddBlockRef(ms_handsBlock);
                handFlags |= HAND_SIGN_BLOCK_REF;
            }
        }
    }
    // The type test limits the swap to the waiting child. Without it a new list would replace the
    // running one on each call.
    if ((handFlags & HAND_SIGN_BLOCK_REF) && child && child->GetTypeId() == 203)
        return BuildChild(425);
    return child;
}

CTask* CTaskComplexGangHandSign::BuildChild(int32_t type)
{
    if (type == 203)
        return new CTaskSimpleHoldStill(0, 1, 0, kHoldBlend);
    auto* list = new CTaskComplexTaskList;
    if (!list)
        return nullptr;
    // The wait is 0 to 1499 ms; a random value of 0.5 gives 750. Peds that start together
    // therefore seldom sign in step.
    const int32_t waitMs = static_cast<int32_t>(RandomUnit() * static_cast<float>(kMaxSignWaitMs));
    list->AddStep(new CTaskSimpleHoldStill(waitMs, 0, 0, kHoldBlend));
    // The sign was settled in MakeFirstChild, so the leaf task gets a definite one and not -1.
    list->AddStep(new CTaskSimpleGangHandSign(sign, (handFlags & HAND_SIGN_SECOND_PAIR) != 0, false, blendDelta));
    return list;
}
