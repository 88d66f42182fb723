/*
 * Runs hand-to-hand fighting through two cooperating tasks. The control task keeps a fight task in
 * the ped's attack slot and sends it a command each step, picked from timers, chance and distance
 * to the target. The fight task turns the pending command into a combo style and a move, plays the
 * clip and, as the clip passes the move's hit time, tests the strike against peds, vehicles and,
 * for the player, objects. Hits lead to damage, sounds, noise events and effects. Clips call back
 * into the fight task, so it has to detach them before it dies, and it holds a reference on the
 * anim block of its current group.
 */
#include "Code/tasks/FightTasks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/Event.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/CrimeReporter.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/WantedState.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedStats.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/GetUpTasks.h"
#include "Code/tasks/MeleeData.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/scene/ModelType.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/Glass.h"

const CColourRgba CTaskSimpleFight::ms_debugColours[4] = {
    CColourRgba(255, 0, 0, 255), CColourRgba(255, 255, 0, 255), CColourRgba(255, 0, 0, 100), CColourRgba(255, 0, 0, 255)};
CCollisionShape CTaskSimpleFight::ms_probeShape;
CCollisionShapeData CTaskSimpleFight::ms_probeShapeData;

namespace {

constexpr int32_t kGroupStandard = 0;
constexpr int32_t kAnimWalk = 0;
constexpr int32_t kAnimRun = 1;
constexpr int32_t kAnimIdle = 3;
constexpr int32_t kAnimShuffleFwd = 41;     // "FightSH_FWD"
constexpr int32_t kAnimShuffleLeft = 42;    // "FightSH_Left"
constexpr int32_t kAnimShuffleBwd = 43;     // "FightSH_BWD"
constexpr int32_t kAnimShuffleRight = 44;   // "FightSH_Right"
constexpr int32_t kAnimFightToIdle = 47;
constexpr int32_t kAnimWeaponCrouch = 55;   // "WEAPON_crouch"
constexpr int32_t kAnimStrikeFirst = 214;
constexpr int32_t kAnimHitReaction = 220;
constexpr int32_t kAnimBlock = 222;
constexpr int32_t kAnimStance = 223;
// Commands 3 to 10: the step anims of the standard group.
constexpr int32_t kStepAnims[8] = {41, 42, 43, 44, 45, 42, 46, 43};
constexpr int32_t kBlockResourceBase = 25575;
constexpr int32_t kKeepRequest = 0x08;
constexpr int32_t kWeaponChainsaw = 9;
constexpr int32_t kWeaponKnuckles = 1;
constexpr int32_t kSoundEventMelee = 60;

// Demands the player data as well as the type, so code behind this test may use playerData without
// checking it.
bool IsPlayer(const CPedEntity* ped) { return ped && ped->IsPlayerType() && ped->playerData; }
bool IsStrike(int32_t command) { return command >= 11 && command <= 14; }
bool IsPlaying(const CAnimBlendAssociation* a) { return (a->flags & ANIM_ASSOC_PLAYING) != 0; }
bool BlendingInOrSteady(const CAnimBlendAssociation* a) { return a->blendDelta >= 0.0f; }
float ClipLength(const CAnimBlendAssociation* a) { return a->clip ? a->clip->length : 0.0f; }

// Time passes x in this frame's step.
bool Passes(const CAnimBlendAssociation* a, float x) { return a->currentTime >= x && a->currentTime - a->timeStep < x; }

// One unit of time step is a fiftieth of a second, hence 20 ms.
int32_t StepMs() { return static_cast<int32_t>(CFrameClock::timeStep / 50.0f * 1000.0f); }
// From 0 up to but not including 1, as the top value is 65535 / 65536.
float Uniform() { return static_cast<float>(GameRandom() & 0xffff) / 65536.0f; }

// Lets go of an association: its callback no longer reaches the task.
void Detach(CAnimBlendAssociation*& a)
{
    if (a) {
        a->callback = CDefaultAnimCallback::DefaultAnimCB;
        a->callbackData = nullptr;
    }
    a = nullptr;
}

// A negative delta fades the clip and the flag has it deleted once faded, so a higher speed means
// a shorter fade.
void BlendOut(CAnimBlendAssociation* a, float speed)
{
    a->blendDelta = -speed;
    a->flags |= ANIM_ASSOC_DELETE_FADED;
}

CVec3 Forward(CPedEntity* ped) { return ped->GetFullMatrix().forward; }
CVec3 Right(CPedEntity* ped) { return ped->GetFullMatrix().right; }

// The direction a contact event pushes the ped; zero for events that carry none.
CVec3 ContactDirection(const CEvent& event)
{
    switch (event.TypeId()) {
    case 1:
        return static_cast<const CEventVehicleContact&>(event).normal;
    case 5:
        return static_cast<const CEventObjectContact&>(event).normal;
    case 6:
        return static_cast<const CEventBuildingContact&>(event).normal;
    default:
        return CVec3(0.0f, 0.0f, 0.0f);
    }
}

// Zero along +y and minus a quarter turn along +x, matching how ped headings are measured here.
float HeadingTo(const CVec3& from, const CVec3& to) { return std::atan2(-(to.x - from.x), to.y - from.y); }

// Brings a difference of headings into -pi to pi: 3.0 minus -3.0 is 6.0, which becomes about
// -0.28, the short way round.
float WrapAngle(float a)
{
    while (a > 3.14159265f)
        a -= 6.2831853f;
    while (a < -3.14159265f)
        a += 6.2831853f;
    return a;
}

// The index is written even when the block is not loaded, so callers can request or release the
// block by it.
bool BlockLoadedForGroup(int32_t group, int32_t* index)
{
    *index = CAnimLibrary::GetBlockIndex(CAnimLibrary::GetGroupBlockName(group));
    const CAnimBlock* block = CAnimLibrary::GetBlock(*index);
    return block && block->loaded;
}

bool ValidGroup(int32_t group) { return group >= 0 && group < CAnimLibrary::GroupCount(); }

CTaskSimpleFight* FightTaskOf(const CPedEntity* ped)
{
    CTask* t = ped && ped->mind ? ped->mind->SecondaryTask1016() : nullptr;
    return static_cast<CTaskSimpleFight*>(t);
}

// Styles 5 to 7 only have the moves the ped's fight moves mask allows.
uint16_t MoveFlags(const CPedEntity* ped, int32_t style)
{
    const uint16_t flags = CTaskSimpleFight::Combo(style).flags;
    return style >= 5 && style <= 7 ? static_cast<uint16_t>(flags & ped->fightMoves) : flags;
}

// A dead ped counts as lying. A living one does when its bone 3 is more than 0.2 below the
// attacker's position, so the answer depends on the attacker's height too.
bool IsLying(CPedEntity* ped, const CVec3& attackerPos)
{
    if (!ped->IsLiving() || ped->health <= 0.0f)
        return true;
    CVec3 bone;
    ped->BoneWorldPosition(bone, 3, false);
    return bone.z < attackerPos.z - 0.2f;
}

// The offset from the ped to the point within the box along the other ped's axes.
bool InsideBox(CPedEntity* body, const CVec3& from, float along, float across)
{
    // Both limits are half-widths measured along the body's own axes; an offset along the body's
    // up axis is not looked at.
    const CVec3 d = from - body->GetPosition();
    return std::fabs(CVec3::Dot(d, Forward(body))) <= along && std::fabs(CVec3::Dot(d, Right(body))) <= across;
}

} // namespace

// ---- CTaskSimpleFight ----

CTaskSimpleFight::CTaskSimpleFight(CWorldEntity* targetEntity, int32_t firstCommand, uint32_t idleLimitMs)
    : idleLimit(static_cast<uint16_t>(std::min<uint32_t>(idleLimitMs, kMaxIdleLimit))),
      requestedCommand(static_cast<int8_t>(firstCommand))
{
    SetTarget(targetEntity);
}

// Clips may outlive the task, and a callback left on one would reach freed memory.
CTaskSimpleFight::~CTaskSimpleFight()
{
    ReleaseBlock();
    Detach(strikeAnim);
    Detach(stanceAnim);
    SetTarget(nullptr);
}

// The old target is unregistered before the field is overwritten, because both registrations use
// the address of the same field. Null just clears the target.
void CTaskSimpleFight::SetTarget(CWorldEntity* entity)
{
    if (target)
        target->UntrackPointer(&target);
    target = entity ? entity->TrackPointer(&target) : nullptr;
}

// Finds the block again through heldGroup, so that field must still name the group whose reference
// was added when this is called.
void CTaskSimpleFight::ReleaseBlock()
{
    if (blockHeld) {
        int32_t index = -1;
        BlockLoadedForGroup(heldGroup, &index);
        if (index >= 0)
            CAnimLibrary::RemoveBlockRef(index);
    }
    blockHeld = false;
    heldGroup = kNoGroup;
}

int32_t CTaskSimpleFight::StyleFromName(const char* name)
{
    static const struct {
        const char* word;
        int32_t style;
    } kStyles[] = {{"UNARMED", 4}, {"BBALLBAT", 8}, {"KNIFE", 9},  {"GOLFCLUB", 10},
                   {"SWORD", 11},  {"CHAINSAW", 12}, {"DILDO", 13}, {"FLOWERS", 14}};
    if (name)
        for (const auto& s : kStyles)
            if (std::strcmp(s.word, name) == 0)
                return s.style;
    // Null and unknown words fall back to the unarmed style.
    return 4;
}

const CMeleeCombo& CTaskSimpleFight::Combo(int32_t style)
{
    // Style bytes come from scripts and saves too: anything outside the table fights unarmed.
    if (style < STYLE_UNARMED || style > STYLE_GUN_STRIKE)
        style = STYLE_UNARMED;
    // The table starts at STYLE_UNARMED, so the style is shifted down to index it.
    return CMeleeCombo::ms_combos[style - STYLE_UNARMED];
}

// The highest pending number wins until a move consumes it: a strike 11 followed by a step 3 stays
// 11. The commanded mark lasts until the end of the next Perform, which does little without it.
bool CTaskSimpleFight::SetCommand(CWorldEntity* targetEntity, int32_t command)
{
    commanded = true;
    if (targetEntity != target)
        SetTarget(targetEntity);
    requestedCommand = static_cast<int8_t>(std::max<int32_t>(requestedCommand, command));
    return true;
}

void CTaskSimpleFight::ZeroFightMove(CPedEntity* ped)
{
    if (IsPlayer(ped)) {
        ped->playerData->fightMoveX = 0.0f;
        ped->playerData->fightMoveY = 0.0f;
    }
}

// A polite request just queues the leave command and is refused, so the fight winds down by
// itself. Otherwise an event of priority below 32, or of exactly 60, is refused; without an event
// the abort is taken.
bool CTaskSimpleFight::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency == ABORT_URGENCY_ASK) {
        SetCommand(target, FIGHT_LEAVE);
        return false;
    }
    if (event && (event->PriorityLevel() < 32 || event->PriorityLevel() == 60))
        return false;
    const bool immediate = urgency == ABORT_URGENCY_IMMEDIATE;
    // Such a steep fade removes the strike almost at once. It has to be set before Detach clears
    // the pointer.
    if (strikeAnim && immediate)
        strikeAnim->blendDelta = -1000.0f;
    Detach(strikeAnim);
    if (stanceAnim) {
        // Read before Detach, which clears the pointer. A stance that is already fading out gets
        // no idle clip to replace it.
        const bool wasIn = BlendingInOrSteady(stanceAnim);
        Detach(stanceAnim);
        SgClump* clump = ped->GetClump();
        if (wasIn && clump)
            AnimClumpBlendAnimation(clump, ped->animGroup, kAnimIdle, immediate ? 1000.0f : 16.0f);
    }
    // The shuffle clips are put on the clump by UpdateShuffle and have no pointer in the task, so
    // they are looked up and faded by id.
    if (IsPlayer(ped)) {
        ZeroFightMove(ped);
        if (SgClump* clump = ped->GetClump())
            for (int32_t id = kAnimShuffleFwd; id <= kAnimShuffleRight; ++id)
                if (CAnimBlendAssociation* a = AnimClumpGetAssociation(clump, id))
                    BlendOut(a, 8.0f);
    }
    finished = true;
    return true;
}

// Serves as both finish and delete callback. Comparing the association keeps a clip the task has
// let go of from clearing a newer one.
void CTaskSimpleFight::AnimCB(CAnimBlendAssociation* association, void* data)
{
    auto* task = static_cast<CTaskSimpleFight*>(data);
    if (!task)
        return;
    if (association == task->stanceAnim)
        task->stanceAnim = nullptr;
    if (association == task->strikeAnim) {
        // A strike or step that ran to its end fades out on its own.
        if (association->blendDelta >= 0.0f)
            BlendOut(association, 8.0f);
        association->callback = CDefaultAnimCallback::DefaultAnimCB;
        association->callbackData = nullptr;
        task->strikeAnim = nullptr;
        // NextMove takes a set striking mark, together with a live clip, as a chain in progress.
        task->striking = 0;
    }
}

void CTaskSimpleFight::PlayMoveSound(CPedEntity* ped, bool second, float volume)
{
    const CMeleeCombo& c = Combo(style);
    const int32_t m = std::clamp<int32_t>(move, 0, 4);
    const int32_t sound = second ? c.secondSound[m] : c.firstSound[m];
    ped->soundEmitter.OnEvent(kSoundEventMelee, nullptr, 0, sound, 0, volume, 1.0f);
    // Style 5 repeats the sound for its first three moves, with 300, 400 or 500 as the fifth
    // argument.
    if (style == 5 && m <= 2)
        ped->soundEmitter.OnEvent(kSoundEventMelee, nullptr, 0, sound, 300 + 100 * m, volume, 1.0f);
}

// Advances the fight by one step and returns true when it is over. The order matters: the stance
// and the block reference are settled first, then either the running clip is followed or, with
// none running, a new move is started, and last the ped is turned to the target. A move ended by
// its callback is thus followed up on a later step.
bool CTaskSimpleFight::Perform(CPedEntity* ped)
{
    SgClump* clump = ped->GetClump();
    const bool player = IsPlayer(ped);

    if (finished) {
        if (stanceAnim) {
            const bool wasIn = BlendingInOrSteady(stanceAnim);
            Detach(stanceAnim);
            if (wasIn && clump)
                AnimClumpBlendAnimation(clump, ped->animGroup, kAnimIdle, 8.0f);
        }
        return true;
    }

    if (style != STYLE_STANCE && commanded) {
        idleTime = 0;
    } else {
        // Stops at the top of the 16-bit range instead of wrapping, which would make a long idle
        // look short.
        idleTime = static_cast<uint16_t>(std::min<int32_t>(idleTime + StepMs(), UINT16_MAX));
        // A step without a command goes on only for a request still pending, and not while the
        // fight-to-idle clip plays. Returning here also skips the hit test and the turn to the
        // target, so the owner has to command the task each step.
        if (!commanded && (requestedCommand <= 0 || (strikeAnim && strikeAnim->animId == kAnimFightToIdle)))
            return false;
    }

    if (!stanceAnim) {
        // The stance clip is gone and the last command was to leave: AnimCB cleared the pointer
        // when the clip was deleted, which is the normal end of a fight that StartMove was told to
        // leave.
        if (lastCommand == FIGHT_LEAVE || (lastCommand >= FIGHT_LEAVE_IDLE && lastCommand <= FIGHT_LEAVE_RUNNING)) {
            finished = true;
            return true;
        }
        if (!strikeAnim && (!player || ped->requestedMoveState < 5) && clump) {
            // Sets the style just to find the group with the stance clip; the style is put back to
            // stance below.
            ChooseCombo(ped, FIGHT_STANCE);
            stanceAnim = AnimClumpBlendAnimation(clump, Combo(style).animGroup, kAnimStance, 4.0f);
            if (stanceAnim)
                stanceAnim->SetDeleteCallback(AnimCB, this);
            ped->RequestMoveState(1);
            style = STYLE_STANCE;
            lastCommand = FIGHT_STANCE;
        }
    }

    // The player is not held in a stance or a shuffle the data has no clip for: once no move plays and none is asked
    // for, he leaves the fight, walking on when he pushes on.
    if (player && stanceAnim && !strikeAnim && requestedCommand != FIGHT_BLOCK && !IsStrike(requestedCommand) &&
        lastCommand < FIGHT_LEAVE_IDLE) {
        const bool pushing = requestedCommand >= FIGHT_STEP_FIRST && requestedCommand <= FIGHT_STEP_LAST;
        if (!stanceAnim->clip || (pushing && ShuffleMissing()))
            requestedCommand = pushing ? FIGHT_LEAVE_WALKING : FIGHT_LEAVE_IDLE;
    }

    // ChooseCombo could not take the reference while the block was still loading, so it is taken
    // here once the block has arrived.
    if (heldGroup != kNoGroup && !blockHeld) {
        int32_t index = -1;
        if (BlockLoadedForGroup(heldGroup, &index)) {
            CAnimLibrary::AddBlockRef(index);
            blockHeld = true;
        }
    }

    if (strikeAnim) {
        if (ped->CurrentWeaponType() == kWeaponChainsaw)
            ped->weaponSoundEmitter.OnPedWeaponEvent(154);
        if (style >= 0 && style < STYLE_UNARMED) {
            // Step 3 keeps going while it is asked for again; swallowing the repeated request
            // stops it from starting a second move. Another request fades the clip.
            if (lastCommand == 3) {
                if (requestedCommand == 3)
                    requestedCommand = 0;
                else
                    BlendOut(strikeAnim, 4.0f);
            } else if ((lastCommand == 8 || lastCommand == 10) && strikeAnim->currentTime >= 0.4f * ClipLength(strikeAnim)) {
                // Steps 8 and 10 are cut at 40 percent: a clip of 1.0 s starts to fade at 0.4 s.
                BlendOut(strikeAnim, 4.0f);
            }
        } else if (lastCommand == FIGHT_BLOCK) {
            const CMeleeCombo& c = Combo(style);
            if (requestedCommand == FIGHT_BLOCK) {
                // Freezes the raised guard at blockStart. Blocks sets the clip playing again when
                // a strike is stopped; it then runs on to blockEnd and is wound back here, ready
                // for the next strike.
                if (IsPlaying(strikeAnim) && (Passes(strikeAnim, c.blockStart) || Passes(strikeAnim, c.blockEnd))) {
                    strikeAnim->flags &= static_cast<uint16_t>(~ANIM_ASSOC_PLAYING);
                    strikeAnim->SetCurrentTime(c.blockStart);
                }
                requestedCommand = 0;
            } else {
                if (!IsPlaying(strikeAnim) && BlendingInOrSteady(strikeAnim))
                    BlendOut(strikeAnim, 4.0f);
                // With the pointer cleared, the next step finds no clip and starts the pending
                // request.
                if (requestedCommand > FIGHT_STEP_LAST)
                    Detach(strikeAnim);
            }
        } else if (move >= 0 && move <= 4 && strikeAnim->blendAmount > 0.9f && BlendingInOrSteady(strikeAnim)) {
            const CMeleeCombo& c = Combo(style);
            // The clip crosses this time once per run, which gives one hit test per move unless
            // the clip is wound back.
            if (Passes(strikeAnim, c.moveStart[move])) {
                PlayMoveSound(ped, false, 0.0f);
                // A strike asked for before the hit moment is dropped; a follow-up has to be asked
                // for after it.
                if (IsStrike(requestedCommand))
                    requestedCommand = 0;
                const int32_t level = c.hitLevel[move];
                // A level past the table makes the move a swing without a hit test.
                if (level < CMeleeCombo::kLevelCount) {
                    const float* o = CMeleeCombo::ms_levels[level];
                    // The level holds an offset in the ped's own space, which the matrix turns
                    // into a world position.
                    CVec3 point = MultiplyPoint(ped->GetFullMatrix(), CVec3(o[0], o[1], o[2]));
                    // Move 4 is made on the run, so the point is carried ahead by one step of the
                    // ped's movement.
                    if (move == 4)
                        point += ped->moveSpeed * CFrameClock::timeStep;
                    HitTest(ped, point);
                }
            } else if (strikeAnim->currentTime >= c.moveEnd[move] && IsStrike(requestedCommand)) {
                // A strike still wanted after the move's end time. The ground move repeats for the
                // player while NextMove goes on choosing it, and move 2 closes a chain and has no
                // successor.
                if (move == 3) {
                    if (player && NextMove(ped) == 3)
                        StartMove(ped, 3);
                } else if (move == 4 && player && style == 12) {
                    // Winding back to 0.01 before the hit time makes the test above pass again, so
                    // the strike goes on hitting while it is asked for.
                    strikeAnim->SetCurrentTime(c.moveStart[4] - 0.01f);
                } else if (move != 2) {
                    // A ped other than the player walks the chain in order, from 0 to 1 to 2,
                    // without asking NextMove.
                    const int32_t current = move;
                    ChooseCombo(ped, requestedCommand);
                    StartMove(ped, player ? NextMove(ped) : current + 1);
                }
            }
        }
    } else {
        if (player && idleTime > idleLimit && requestedCommand <= 0 && style == STYLE_STANCE)
            requestedCommand = FIGHT_LEAVE;
        // Once the fight is being left, no further move may start; the task then just waits for
        // its stance clip to go.
        if ((requestedCommand > 0 || style != STYLE_STANCE) && lastCommand != FIGHT_LEAVE_WALKING) {
            ChooseCombo(ped, requestedCommand);
            // The player's commands 3 to 6 blend the shuffle clips by stick direction, while other
            // peds play whole step clips through StartMove.
            if (!player)
                StartMove(ped, ChooseAiMove(ped));
            else if (requestedCommand >= 3 && requestedCommand <= 6)
                UpdateShuffle(ped);
            else
                StartMove(ped, NextMove(ped));
        }
    }

    // Repeated on each step that gets here, so the ped keeps turning with a moving target.
    if (target)
        ped->desiredHeading = HeadingTo(ped->GetPosition(), target->GetPosition());
    // The mark counts for one step; the owner has to set it again through SetCommand.
    commanded = false;
    return false;
}

// The held weapon decides the style, except that the second strike uses the ped's own style, as do
// stance and block when the weapon's style is unarmed. Commands that are neither stance, block nor
// strike get the stance style and load nothing.
int32_t CTaskSimpleFight::ChooseCombo(CPedEntity* ped, int32_t command)
{
    if (command != FIGHT_STANCE && command != FIGHT_BLOCK && !IsStrike(command)) {
        style = STYLE_STANCE;
        return style;
    }
    const int32_t weaponStyle = CWeaponData::Get(ped->CurrentWeaponType(), 1).fightStyle;
    int32_t s;
    if (command == FIGHT_STRIKE_SECOND)
        s = ped->fightStyle;
    else if (weaponStyle == STYLE_UNARMED && (command == FIGHT_STANCE || command == FIGHT_BLOCK))
        s = ped->fightStyle;
    else
        s = weaponStyle;
    if (s < STYLE_UNARMED || s > STYLE_GUN_STRIKE)
        s = STYLE_UNARMED;
    // Combos without flag 0x400 borrow the unarmed stance.
    if (command == FIGHT_STANCE && !(Combo(s).flags & 0x400))
        s = STYLE_UNARMED;

    const int32_t group = Combo(s).animGroup;
    // A style without a usable group has no block to load, so it is accepted as it is.
    if (group == kNoGroup || !ValidGroup(group)) {
        style = static_cast<int8_t>(s);
        return style;
    }
    if (group != heldGroup) {
        // Must come before heldGroup changes, because ReleaseBlock finds the block by that field.
        ReleaseBlock();
        heldGroup = group;
    }
    int32_t index = -1;
    if (BlockLoadedForGroup(group, &index)) {
        if (!blockHeld) {
            CAnimLibrary::AddBlockRef(index);
            blockHeld = true;
        }
        style = static_cast<int8_t>(s);
    } else {
        // While the block loads, the ped fights unarmed, and a strike becomes the first kind.
        // Perform or a later call takes the reference when the block is in.
        if (index >= 0)
            CResourceStreamer::RequestResource(index + kBlockResourceBase, kKeepRequest);
        if (IsStrike(requestedCommand))
            requestedCommand = FIGHT_STRIKE_FIRST;
        style = STYLE_UNARMED;
    }
    return style;
}

// Consumes the pending request and records it as the last command. A negative move leaves both the
// running clip and the request untouched, so the request can be tried again on a later step.
void CTaskSimpleFight::StartMove(CPedEntity* ped, int32_t nextMove)
{
    if (nextMove < 0)
        return;
    Detach(strikeAnim);
    SgClump* clump = ped->GetClump();
    const bool player = IsPlayer(ped);
    // Kept in a local because UpdateShuffle may clear requestedCommand before the switch below
    // reads it.
    const int32_t command = requestedCommand;

    if (command == FIGHT_STANCE) {
        style = STYLE_STANCE;
        move = 0;
        striking = 0;
        // A player who is already moving on leaves the fight instead of being put back in the
        // stance.
        if (player && ped->currentMoveState > 3) {
            finished = true;
        } else {
            ChooseCombo(ped, FIGHT_STANCE);
            // A stance that is fully in, or still blending in, is left alone, so repeated stance
            // commands do not restart it.
            if (clump && (!stanceAnim || (stanceAnim->blendAmount < 1.0f && stanceAnim->blendDelta <= 0.0f))) {
                stanceAnim = AnimClumpBlendAnimation(clump, Combo(style).animGroup, kAnimStance, 8.0f);
                if (stanceAnim)
                    stanceAnim->SetDeleteCallback(AnimCB, this);
            }
            if (player) {
                // Zeroing the stick values first makes UpdateShuffle fade the shuffle clips out.
                // It also resets the style, which is why the style is set again afterwards.
                ZeroFightMove(ped);
                UpdateShuffle(ped);
            }
            style = STYLE_STANCE;
        }
    } else if (command == FIGHT_BLOCK) {
        move = 0;
        striking = 0;
        // Combos without flag 0x200 borrow the unarmed block clip.
        if (!(Combo(style).flags & 0x200))
            style = STYLE_UNARMED;
        if (clump && (strikeAnim = AnimClumpBlendAnimation(clump, Combo(style).animGroup, kAnimBlock, 8.0f)))
            strikeAnim->SetFinishCallback(AnimCB, this);
    } else if (command >= FIGHT_STEP_FIRST && command <= FIGHT_STEP_LAST) {
        if (!player) {
            striking = 0;
            style = STYLE_STEPPING;
            move = static_cast<int8_t>(command - FIGHT_STEP_FIRST);
            // The table starts at command 3, so command 7 gives move 4 and anim 45.
            if (clump && (strikeAnim = AnimClumpBlendAnimation(clump, kGroupStandard, kStepAnims[move], 8.0f))) {
                // Step 3 may loop until Perform fades it, so it reports its deletion. The others
                // play once, with looping and movement sync taken off, and report their end.
                if (command == 3) {
                    strikeAnim->flags |= ANIM_ASSOC_DELETE_FADED;
                    strikeAnim->SetDeleteCallback(AnimCB, this);
                } else {
                    strikeAnim->flags &= static_cast<uint16_t>(~(ANIM_ASSOC_LOOPING | ANIM_ASSOC_MOVEMENT_SYNC));
                    strikeAnim->flags |= ANIM_ASSOC_DELETE_AT_END;
                    strikeAnim->SetFinishCallback(AnimCB, this);
                }
            }
        }
    } else if (IsStrike(command)) {
        move = static_cast<int8_t>(std::clamp(nextMove, 0, 4));
        striking = 1;
        const CMeleeCombo& c = Combo(style);
        // Strike clips lie in a row from 214, so move 2 plays 216 of the combo's group.
        if (clump && (strikeAnim = AnimClumpBlendAnimation(clump, c.animGroup, kAnimStrikeFirst + move, 8.0f))) {
            strikeAnim->SetFinishCallback(AnimCB, this);
            // A ground clip handed back partway through is set to the replay time rather than
            // played from its start.
            if (move == 3 && strikeAnim->currentTime != 0.0f)
                strikeAnim->SetCurrentTime(c.replayTime);
            if (player) {
                strikeAnim->speed = CStatTracker::GetAbilityModifier(3);
                // The running move 4 keeps the player's speed; the others bring him to move state
                // 1.
                if (move <= 3)
                    ped->RequestMoveState(1);
            }
        }
    } else if (command == FIGHT_LEAVE || (command >= FIGHT_LEAVE_IDLE && command <= FIGHT_LEAVE_CROUCH)) {
        if (player) {
            ZeroFightMove(ped);
            UpdateShuffle(ped);
        }
        if (clump) {
            // Blends in the clip for how the ped goes on after the fight. The player continues
            // through moveBlend, other peds through a requested move state.
            switch (command) {
            case FIGHT_LEAVE_IDLE:
                AnimClumpBlendAnimation(clump, ped->animGroup, kAnimIdle, 4.0f);
                break;
            case FIGHT_LEAVE_WALKING:
                AnimClumpBlendAnimation(clump, ped->animGroup, kAnimWalk, 8.0f);
                if (player)
                    ped->playerData->moveBlend = 1.0f;
                else
                    ped->RequestMoveState(4);
                break;
            case FIGHT_LEAVE_RUNNING:
                AnimClumpBlendAnimation(clump, ped->animGroup, kAnimRun, 8.0f);
                if (player)
                    ped->playerData->moveBlend = 2.0f;
                else
                    ped->RequestMoveState(6);
                break;
            case FIGHT_LEAVE_CROUCH: {
                CTaskSimpleCrouch* crouch = ped->mind ? ped->mind->CrouchTask(false) : nullptr;
                if (ped->HasPedFlag(PED_FLAG_CROUCHING) && crouch)
                    AnimClumpBlendAnimation(clump, kGroupStandard, kAnimWeaponCrouch, 4.0f);
                else
                    AnimClumpBlendAnimation(clump, ped->animGroup, kAnimIdle, 2.0f);
                break;
            }
            default:
                AnimClumpBlendAnimation(clump, ped->animGroup, kAnimIdle, 2.0f);
                break;
            }
        }
        if (!player && (command == FIGHT_LEAVE || command == FIGHT_LEAVE_IDLE || command == FIGHT_LEAVE_CROUCH))
            ped->RequestMoveState(1);
        // The stance is frozen while the new clip takes over from it. Its deletion then reaches
        // AnimCB, and Perform ends the task; without a stance there is nothing to wait for.
        if (stanceAnim)
            stanceAnim->flags &= static_cast<uint16_t>(~ANIM_ASSOC_PLAYING);
        else
            finished = true;
        // Whichever way out was asked for, this one value is recorded, and Perform tests it before
        // starting another move.
        requestedCommand = FIGHT_LEAVE_WALKING;
    }
    lastCommand = requestedCommand;
    requestedCommand = 0;
}

// Gives 0 to 2 for a chain, 3 for a ground strike, 4 for a strike on the run and -1 when nothing
// may start now.
int32_t CTaskSimpleFight::NextMove(CPedEntity* ped)
{
    const int32_t request = requestedCommand;
    // StartMove uses the number for strikes alone; for other commands it just must not be
    // negative.
    if (!IsStrike(request))
        return 1;
    if (!target)
        TurnToNearestPed(ped);
    const uint16_t flags = MoveFlags(ped, style);
    if (style >= STYLE_UNARMED && strikeAnim && striking && move != 3 && move != 4) {
        ped->RequestMoveState(1);
        // A target that goes down during the chain ends it. The ground move can be chosen once the
        // present clip is over.
        if (IsLyingTargetInReach(ped))
            return -1;
        // The number of the last move the combo allows in a chain: 2, 1 or 0.
        const int32_t length = (flags & 0x2) ? 2 : (flags & 0x1) ? 1 : 0;
        if (request != lastCommand && chainCount <= 2) {
            ++chainCount;
            // Changing strike kind midway: from 11 to 12 at move 0 the sum is 1, odd, so the chain
            // restarts at 0. At move 1 the sum is 2, giving move 1. From 12 to 11 at move 1 the
            // sum is 0, giving move 2. A result beyond the combo's length becomes 0.
            const int32_t sum = request + move - lastCommand;
            int32_t g = (sum & 1) ? 0 : 2 - ((sum >> 1) & 1);
            if (length < g)
                g = 0;
            return g;
        }
        // The same strike kind again goes one further and stops after the last: with length 1,
        // move 0 leads to 1 and move 1 to -1.
        return move < length ? move + 1 : -1;
    }
    if (ped->currentMoveState < 6) {
        if (IsLyingTargetInReach(ped)) {
            if (strikeAnim && request != lastCommand)
                return -1;
            const CPedEntity* t = AsPed(target);
            // The unarmed ground move stands in for a combo that has none, and is used on a
            // crouching living target as well.
            if (!(flags & 0x4) || (t && t->IsLiving() && t->HasPedFlag(PED_FLAG_CROUCHING)))
                style = STYLE_UNARMED;
            return 3;
        }
        // A fresh chain may change strike kind three times again.
        chainCount = 0;
        return 0;
    }
    if (!(flags & 0x8))
        style = STYLE_UNARMED;
    return 4;
}

// Picks the living ped within 2 units that needs the smallest turn, whatever its distance, so a
// ped straight ahead beats a closer one at the side. It sets just the wanted heading; the task's
// target stays empty.
void CTaskSimpleFight::TurnToNearestPed(CPedEntity* ped)
{
    if (!ped->mind)
        return;
    const CVec3 pos = ped->GetPosition();
    // Larger than any wrapped angle, so the first ped that qualifies is taken.
    float best = 10.0f;
    CPedEntity* choice = nullptr;
    for (CWorldEntity* e : ped->mind->pedScanner.entities) {
        CPedEntity* other = AsPed(e);
        if (!other || other == ped || !other->IsLiving())
            continue;
        const CVec3 d = other->GetPosition() - pos;
        if (d.LengthSquared() > 4.0f)
            continue;
        const float off = std::fabs(WrapAngle(HeadingTo(pos, other->GetPosition()) - ped->heading));
        if (off < best) {
            best = off;
            choice = other;
        }
    }
    if (choice)
        ped->desiredHeading = HeadingTo(pos, choice->GetPosition());
}

// One draw decides everything. With flags 0x1 and 0x2 set, 0x40 clear and the target on its feet,
// move 2 comes up in 20 percent of cases, move 1 in 30 and move 0 in 50.
int32_t CTaskSimpleFight::ChooseAiMove(CPedEntity* ped)
{
    const float r = Uniform();
    const uint16_t flags = MoveFlags(ped, style);
    if (r > 0.8f && (flags & 0x2)) {
        const CPedEntity* t = AsPed(target);
        // With flag 0x40, a wanted player with more than 20 health gets an earlier move of the
        // chain in place of move 2.
        if ((flags & 0x40) && t && t->playerData && t->playerData->wanted &&
            t->playerData->wanted->level >= 1 && t->health > 20.0f)
            return (flags & 0x1) ? 1 : 0;
        return 2;
    }
    if ((flags & 0x4) && IsLyingTargetInReach(ped))
        return 3;
    return r > 0.5f && (flags & 0x1) ? 1 : 0;
}

// Tells whether a ground strike can be made. For a player without a target it also turns him to
// the ped he would strike, so calling it can change the wanted heading.
bool CTaskSimpleFight::IsLyingTargetInReach(CPedEntity* ped)
{
    if (!CContentOptions::AllowsGore())
        return false;
    // The reach is the forward offset of level 2 plus the radius of move 3. With 0.6 and 0.4 the
    // box would reach 1.4 along the body and 1.2 across it.
    const float levelReach = CMeleeCombo::ms_levels[2][1];
    const float radius = Combo(style).moveRadius[3];
    const float along = levelReach + radius + 0.4f;
    const float across = levelReach + radius + 0.2f;
    const CVec3 pos = ped->GetPosition();

    if (CPedEntity* t = AsPed(target)) {
        float reach = along;
        if (!IsLying(t, pos)) {
            if (!t->HasPedFlag(PED_FLAG_CROUCHING))
                return false;
            // A crouching ped counts too, but has to be 0.4 closer along its length.
            reach -= 0.4f;
        }
        // A ped still falling from a knock-down is not on the ground yet; once its anim is over it lies there.
        const CTask* leaf = t->mind ? t->mind->taskManager.CurrentLeaf() : nullptr;
        if (leaf && leaf->GetTypeId() == 207 && !static_cast<const CTaskSimpleKnockedDown*>(leaf)->animFinished)
            return false;
        return InsideBox(t, pos, reach, across);
    }
    // A target that is not a ped is in reach when the ped stands on it.
    if (target)
        return ped->groundEntity == target;

    if (IsPlayer(ped) && ped->mind) {
        CPedEntity* choice = nullptr;
        bool choiceLiving = false;
        float bestAngle = 10.0f;
        for (CWorldEntity* e : ped->mind->pedScanner.entities) {
            CPedEntity* other = AsPed(e);
            if (!other || other == ped)
                continue;
            if (!IsLying(other, pos) && other->pedState != PED_DEAD)
                continue;
            if (!InsideBox(other, pos, along, across))
                continue;
            const float angle = std::fabs(WrapAngle(HeadingTo(pos, other->GetPosition()) - ped->heading));
            // Beyond 60 degrees from the present heading a body is left out.
            if (angle > 1.0471976f)
                continue;
            const bool living = other->IsLiving();
            // A living ped beats a dead one whatever the angle; between two alike the smaller turn
            // wins.
            if ((living && !choiceLiving) || (living == choiceLiving && angle < bestAngle)) {
                choice = other;
                choiceLiving = living;
                bestAngle = angle;
            }
        }
        if (choice) {
            ped->desiredHeading = HeadingTo(pos, choice->GetPosition());
            return true;
        }
        // With no body in reach, a player standing on a vehicle of kind 0 may still make the
        // ground move.
        const CWorldEntity* ground = ped->groundEntity;
        if (ground && ground->GetType() == ENTITY_TYPE_VEHICLE &&
            static_cast<const CVehicleEntity*>(ground)->vehicleKind == 0)
            return true;
    }
    return false;
}

// Tries the strike as a sphere against nearby peds, then vehicles, then objects; it can hit
// several of them. The point is a copy because a strike at a lying ped may move it forward on the
// way.
void CTaskSimpleFight::HitTest(CPedEntity* ped, CVec3 point)
{
    const CMeleeCombo& c = Combo(style);
    const int32_t m = std::clamp<int32_t>(move, 0, 4);
    const float radius = c.moveRadius[m];
    const int32_t level = c.hitLevel[m];
    const bool lyingLevel = level >= 4 && level <= 6;
    const bool player = IsPlayer(ped);

    if (player && ped->CurrentWeaponType() != 0)
        CGlass::HitPanesInSphere(point.x, point.y, point.z, radius);

    bool hitSomething = false;
    CPedEntity* hitVictim = nullptr;
    if (ped->mind) {
        for (CWorldEntity* e : ped->mind->pedScanner.entities) {
            CPedEntity* victim = AsPed(e);
            // Collision off means the ped is not in the open to be struck (riding, attached and the like).
            if (!victim || victim == ped || !victim->HasFlag(ENTITY_FLAG_USES_COLLISION) || !victim->IsLiving())
                continue;
            // A rider of a vehicle of kind 9 is passed over even with collision on.
            if (victim->vehicle && victim->IsInVehicle() && victim->vehicle->vehicleKind == 9)
                continue;
            CModelDef* model = victim->GetModel();
            auto* def = model && model->GetModelType() == MODEL_TYPE_PED ? static_cast<CPedModelDef*>(model) : nullptr;
            const CCollisionShape* shape = victim->GetCollisionShape();
            float reach = radius + (shape ? shape->sphere.radius : 0.0f);
            // Levels 4 to 6 search half a radius wider, which leaves room for the second try
            // further ahead.
            if (lyingLevel)
                reach += radius * 0.5f;
            const CVec3 d = victim->GetPosition() - point;
            // A cheap test on the ground plane before the bone spheres are worked out; height is
            // left to the exact test below.
            if (d.x * d.x + d.y * d.y > reach * reach || !def)
                continue;
            // Has to come before the spheres are read, since the strike point they are compared
            // with is in world space.
            def->UpdateBoneSpheresWorld(victim->GetClump());
            if (!def->hitSpheres || !def->hitSpheres->data)
                continue;
            auto touches = [&](const CVec3& at) {
                const CCollisionShapeData& s = *def->hitSpheres->data;
                for (int32_t i = 0; i < s.numSpheres; ++i) {
                    const float r = s.spheres[i].radius + radius;
                    if ((s.spheres[i].centre - at).LengthSquared() < r * r)
                        return true;
                }
                return false;
            };
            bool touched = touches(point);
            if (!touched && lyingLevel) {
                // A miss at a lying ped is tried again 1.5 radii ahead. The moved point is kept
                // for the remaining peds and for the vehicle and object tests.
                point += Forward(ped) * (1.5f * radius);
                touched = touches(point);
            }
            if (touched) {
                hitSomething = true;
                // A blocked or refused strike still counts as having hit something, but gives no
                // victim.
                if (CPedEntity* struck = HitPed(ped, victim, point))
                    hitVictim = struck;
            }
        }

        CCollisionSphere sphereRecord;
        // The strike sphere sits at the origin, and the matrix below moves it to the strike point.
        sphereRecord.Set(CVec3(0.0f, 0.0f, 0.0f), radius, 0, 0, 0);
        CCollisionShapeData sphereData;
        sphereData.numSpheres = 1;
        sphereData.spheres = &sphereRecord;
        CCollisionShape strikeShape;
        strikeShape.data = &sphereData;
        strikeShape.flags = COLSHAPE_NOT_EMPTY;
        strikeShape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), radius);
        strikeShape.box.Set(CVec3(-radius, -radius, -radius), CVec3(radius, radius, radius));
        CPlacementMatrix at;
        at.MakeTranslation(point.x, point.y, point.z);
        auto contact = [&](CWorldEntity* e, CCollisionContact& out) {
            CCollisionShape* theirs = e->GetCollisionShape();
            if (!theirs || !theirs->data)
                return false;
            // Bounding spheres are compared first to spare the full shape test. Of up to 32
            // contacts, just the first is used.
            const float reach = radius + theirs->sphere.radius;
            if ((e->GetBoundingSphereCentre() - point).LengthSquared() > reach * reach)
                return false;
            CCollisionContact contacts[32];
            if (CCollisionTests::ShapeVsShape(at, strikeShape, e->GetFullMatrix(), *theirs, contacts, nullptr,
                                              nullptr, false) <= 0)
                return false;
            out = contacts[0];
            return true;
        };

        for (CWorldEntity* e : ped->mind->vehicleScanner.entities) {
            if (!e || e->GetType() != ENTITY_TYPE_VEHICLE)
                continue;
            auto* vehicle = static_cast<CVehicleEntity*>(e);
            CCollisionContact hit;
            if (vehicle->vehicleKind != 0 || !contact(vehicle, hit))
                continue;
            hitSomething = true;
            HitVehicle(ped, vehicle, hit.point, hit.normal, hit.pieceB);
        }

        if (player) {
            CWorldEntity* objects[16] = {};
            int16_t count = 0;
            CWorldGrid::GatherInRadius(point, 5.0f, false, &count, 16, objects, false, false, false, true, false);
            // The count is held to the array size as well, so the loop cannot read past the 16
            // entries.
            for (int16_t i = 0; i < count && i < 16; ++i) {
                CWorldEntity* e = objects[i];
                CCollisionContact hit;
                if (!e || e->GetType() != ENTITY_TYPE_OBJECT || !e->HasFlag(ENTITY_FLAG_USES_COLLISION) ||
                    !contact(e, hit))
                    continue;
                hitSomething = true;
                HitObject(ped, static_cast<CObjectEntity*>(e), hit.point, hit.normal);
            }
        }
        // The data lies on this stack frame, so the shape lets go of it before being destroyed.
        strikeShape.data = nullptr;
    }

    // A swing of the player's that meets nothing is still heard, though less far than a strike
    // that lands on a ped, which uses 55.
    if (player && !hitSomething)
        CGlobalEventQueue::Instance()->Post(CEventNoise(ped, 40.0f), 0);

    // Move 1 of style 7 plays on just when its victim took the hit and shows the hit reaction;
    // otherwise the clip is stopped and faded.
    if (style == 7 && move == 1 && strikeAnim &&
        (!hitVictim || !hitVictim->GetClump() || !AnimClumpGetAssociation(hitVictim->GetClump(), kAnimHitReaction))) {
        BlendOut(strikeAnim, 4.0f);
        strikeAnim->flags &= static_cast<uint16_t>(~ANIM_ASSOC_PLAYING);
    }
    ped->lastMeleeHitPoint = point;
}

// The result is cut to a whole number: a base of 15 with weapon 1 in another ped's hand gives
// 22.5, returned as 22. The player's damage follows his ability, or is a flat 50 with flag 0x2,
// whatever he holds.
int32_t CTaskSimpleFight::StrikeDamage(const CPedEntity* attacker) const
{
    const CMeleeCombo& c = Combo(style);
    const float base = c.damage[std::clamp<int32_t>(move, 0, 4)];
    float damage;
    if (IsPlayer(attacker)) {
        damage = (attacker->playerData->flags & 0x2) ? 50.0f : base * CStatTracker::GetAbilityModifier(4);
    } else {
        const int32_t weapon = attacker->CurrentWeaponType();
        if (weapon == 0)
            damage = base * (attacker->pedStats ? attacker->pedStats->value3 : 1.0f);
        else if (weapon == kWeaponKnuckles)
            damage = base * 1.5f;
        else
            damage = base;
    }
    return static_cast<int32_t>(damage);
}

// Returns the victim only when the damage event was accepted, which HitTest uses to decide how the
// clip goes on.
CPedEntity* CTaskSimpleFight::HitPed(CPedEntity* attacker, CPedEntity* victim, const CVec3& point)
{
    if (IsPlayer(victim) && victim->mind) {
        const CTask* primary = victim->mind->taskManager.CurrentPrimary();
        // A player busy with primary task 205 is not struck: no sound, no damage and no noise.
        if (primary && primary->GetTypeId() == 205)
            return nullptr;
    }
    // Asked before damage is worked out, since a blocked strike costs the victim nothing and makes
    // just a quieter sound.
    if (Blocks(victim, attacker, style, move)) {
        PlayMoveSound(attacker, true, -9.0f);
        return nullptr;
    }
    const int32_t damage = StrikeDamage(attacker);
    const CVec3 fromVictim = attacker->GetPosition() - victim->GetPosition();
    const int32_t weapon = attacker->CurrentWeaponType();
    const bool accepted = CWeaponInstance::RaiseDamageEvent(victim, attacker, weapon, static_cast<float>(damage), 3,
                                                            victim->GetSideOfDirection(fromVictim));
    if (weapon == kWeaponChainsaw)
        attacker->weaponSoundEmitter.OnPedWeaponEvent(155);
    const int32_t side = victim->GetSideOfDirection(fromVictim);
    PlayMoveSound(attacker, side != 0, 0.0f);
    if (style == 7 && move == 1)
        attacker->soundEmitter.OnEvent(kSoundEventMelee, nullptr, 0, Combo(7).firstSound[1], 1120, 0.0f, 1.0f);
    if (IsPlayer(attacker))
        attacker->Speak(89);
    CGlobalEventQueue::Instance()->Post(CEventNoise(attacker, 55.0f), 0);

    const bool heavy = style >= 8 && style <= 12;
    // The weaker the victim, the more often it bleeds: at 70 health the chance is 30 percent.
    // Styles 8 to 12 draw blood each time, as the draw stays below 100.
    float chance = heavy ? 100.0f : 100.0f - victim->health;
    if (style == STYLE_UNARMED && move == 4)
        chance = 0.0f;
    if (Uniform() * 100.0f < chance) {
        // From a dead victim the blood goes upward instead of toward the attacker.
        CVec3 dir = victim->IsLiving() ? fromVictim : CVec3(0.0f, 0.0f, 2.0f);
        if (victim->IsLiving())
            dir.MakeUnit();
        if (heavy)
            CFxSystem::EmitBlood(point, dir * 1.5f, 16, 1.0f);
        else
            CFxSystem::EmitBlood(point, dir, 8, 1.0f);
    }
    return accepted ? victim : nullptr;
}

// Decides whether the defender's guard stops this strike, and if it does sets the guard clip
// moving, so it has to be called once per strike.
bool CTaskSimpleFight::Blocks(CPedEntity* defender, CPedEntity* attacker, int32_t attackStyle, int32_t attackMove)
{
    CTaskSimpleFight* fight = FightTaskOf(defender);
    if (!fight || fight->lastCommand != FIGHT_BLOCK || !fight->strikeAnim)
        return false;
    CAnimBlendAssociation* block = fight->strikeAnim;
    // The guard is up only while Perform holds the clip frozen. While it is being raised or is
    // recoiling from an earlier strike, blows get through.
    if (block->animId != kAnimBlock || IsPlaying(block) || block->currentTime >= ClipLength(block))
        return false;
    const CVec3 offset = attacker->GetPosition() - defender->GetPosition();
    // The attacker has to be at least 0.3 units ahead, measured along the defender's forward
    // direction.
    if (CVec3::Dot(offset, Forward(defender)) < 0.3f)
        return false;
    // This one move cannot be blocked by any style.
    if (attackStyle == 7 && attackMove == 1)
        return false;
    const int32_t own = fight->style;
    // Style 9 is stopped by a guard of styles 8 to 12, but a guard of style 9 does not stop 8, 10,
    // 11 or 12. Other attacks are stopped by whatever guard is up.
    if (attackStyle == 9) {
        if (own < 8 || own > 12)
            return false;
    } else if (attackStyle == 8 || attackStyle == 10 || attackStyle == 11 || attackStyle == 12) {
        if (own != 8 && own != 10 && own != 11 && own != 12)
            return false;
    }
    // Lets the clip run from its held pose as the recoil; Perform freezes it again at blockEnd.
    block->flags |= ANIM_ASSOC_PLAYING;
    return true;
}

void CTaskSimpleFight::HitVehicle(CPedEntity* attacker, CVehicleEntity* vehicle, const CVec3& point,
                                  const CVec3& normal, int32_t piece)
{
    const int32_t weapon = attacker->CurrentWeaponType();
    float factor = 0.01f;
    if (weapon == kWeaponChainsaw) {
        CVec3 hand;
        attacker->BoneWorldPosition(hand, 24, false);
        CFxSystem::EmitSparks(hand, normal, 0, 0, 0.0f, CVec3(0.0f, 0.0f, 0.0f), 0.0f, 0.0f);
        // For damage 10 and mass 1500, an ordinary blow gives 10 * 1500 * 0.01 = 150 and this one
        // 11.25.
        factor = 0.00075f;
    }
    // Remembered so that weapon and attacker are recorded as the last damage only if health really
    // fell.
    const float before = vehicle->health;
    const float mass = vehicle->handling ? vehicle->handling->mass : vehicle->m_mass;
    vehicle->ApplyImpactDamage(piece, attacker, point, normal, weapon,
                               static_cast<float>(StrikeDamage(attacker)) * mass * factor);
    CCrimeReporter::Report(21, vehicle, attacker);
    auto harm = [&](CPedEntity* occupant) {
        if (occupant && occupant->mind)
            occupant->mind->eventQueue.Post(CEventKind41(vehicle, attacker, weapon), 0);
    };
    harm(vehicle->driver);
    for (CPedEntity* passenger : vehicle->passengers)
        harm(passenger);
    if (vehicle->health < before) {
        vehicle->lastDamageWeapon = static_cast<uint8_t>(weapon);
        CVehicleEntity::Track(vehicle->lastDamageEntity, static_cast<CWorldEntity*>(attacker));
    }
    PlayMoveSound(attacker, false, 0.0f);
    CFxSystem::EmitSmallSmokePuff(point, normal);
}

void CTaskSimpleFight::HitObject(CPedEntity* attacker, CObjectEntity* object, const CVec3& point, const CVec3& normal)
{
    const int32_t weapon = attacker->CurrentWeaponType();
    const float damage = static_cast<float>(StrikeDamage(attacker));
    // Pushed unless immovable, breaking into pieces, or of a damage multiplier of 99.9 or more.
    if (!object->HasPhys(PHYS_FIXED) && object->breakKind < 200 && object->Tuning().value7 < 99.9f) {
        // A static object is first made dynamic; then, as any dynamic one, it takes the push.
        if ((object->m_flags & ENTITY_FLAG_AT_REST_MASK) == ENTITY_FLAG_AT_REST_MASK && object->UprootLimit() <= 0.0f) {
            // Clearing the mask here makes the next test succeed, so the object takes its push in
            // the same step.
            object->m_flags &= ~ENTITY_FLAG_AT_REST_MASK;
            object->JoinMovingList();
        }
        if (!(object->m_flags & ENTITY_FLAG_AT_REST_MASK)) {
            const float push = object->HasPhys(0x80) ? 0.1f : 0.5f;
            // The normal is reversed to push away from the striker, and the offset from the
            // object's position lets an off-centre blow turn it.
            object->ApplyImpulse(true, normal * -push, point - object->GetPosition());
        }
    }
    // Objects take ten times what the same strike gives a ped.
    object->TakeDamage(&point, normal, attacker, weapon, damage * 10.0f);
    if (weapon == kWeaponChainsaw)
        attacker->weaponSoundEmitter.OnPedWeaponEvent(155);
    PlayMoveSound(attacker, false, 0.0f);
    CFxSystem::EmitSmallSmokePuff(point, normal);
}

bool CTaskSimpleFight::ShuffleMissing()
{
    bool missing = false;
    // The lookup stands before the OR so that it runs for all four clips, even after one was found
    // missing.
    for (int32_t id = kAnimShuffleFwd; id <= kAnimShuffleRight; ++id)
        missing = CAnimLibrary::TellIfClipMissing(kGroupStandard, id) || missing;
    return missing;
}

// Turns the player's stick into weights for the shuffle clips, or fades them and resets the move
// state when the stick is let go. StartMove relies on that reset after zeroing the values.
void CTaskSimpleFight::UpdateShuffle(CPedEntity* ped)
{
    SgClump* clump = ped->GetClump();
    if (!IsPlayer(ped) || !clump)
        return;
    CPlayerData& data = *ped->playerData;
    const float x = data.fightMoveX;
    const float y = data.fightMoveY;
    if ((requestedCommand != 0 || style != 0) && std::sqrt(x * x + y * y) >= 0.1f) {
        // Dividing by the sum makes the weights add up to 1: x 0.3 and y -0.9 give 0.25 to the
        // right and 0.75 forward. The length test above rules out a zero sum.
        const float sum = std::fabs(x) + std::fabs(y);
        const float nx = x / sum;
        const float ny = y / sum;
        // The weight is set directly with no fade, so it follows the stick at once, and the
        // opposite clip is silenced so the two do not cancel out.
        auto drive = [&](int32_t id, int32_t opposite, float weight) {
            CAnimBlendAssociation* a = AnimClumpGetAssociation(clump, id);
            if (!a)
                a = AnimClumpAddAssociation(clump, kGroupStandard, id);
            if (a) {
                a->blendAmount = weight;
                a->blendDelta = 0.0f;
                a->flags |= ANIM_ASSOC_PLAYING;
            }
            if (CAnimBlendAssociation* o = AnimClumpGetAssociation(clump, opposite))
                o->blendAmount = 0.0f;
        };
        if (nx > 0.0f)
            drive(kAnimShuffleRight, kAnimShuffleLeft, nx);
        else if (nx < 0.0f)
            drive(kAnimShuffleLeft, kAnimShuffleRight, -nx);
        if (ny < 0.0f)
            drive(kAnimShuffleFwd, kAnimShuffleBwd, -ny);
        else if (ny > 0.0f)
            drive(kAnimShuffleBwd, kAnimShuffleFwd, ny);
        style = STYLE_STEPPING;
        lastCommand = requestedCommand;
    } else {
        for (int32_t id = kAnimShuffleFwd; id <= kAnimShuffleRight; ++id)
            if (CAnimBlendAssociation* a = AnimClumpGetAssociation(clump, id))
                BlendOut(a, 8.0f);
        style = 0;
        move = 0;
        requestedCommand = 0;
        lastCommand = 0;
    }
}

// ---- CTaskSimpleFightControl ----

CTaskSimpleFightControl::CTaskSimpleFightControl(CWorldEntity* targetEntity, int32_t value, float reachDistance)
    : creatorValue(value), reach(reachDistance)
{
    target = targetEntity ? targetEntity->TrackPointer(&target) : nullptr;
}

CTaskSimpleFightControl::~CTaskSimpleFightControl()
{
    if (target)
        target->UntrackPointer(&target);
}

// A polite request is refused, an urgent one has to pass the event tests and then the fight task,
// and an immediate one ends the control at once.
bool CTaskSimpleFightControl::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency == ABORT_URGENCY_ASK)
        return false;
    if (urgency == ABORT_URGENCY_URGENT && event) {
        const int32_t type = event->TypeId();
        if (event->PriorityLevel() < 22 || (type >= 2 && type <= 4))
            return false;
        if (type == 1 || type == 5 || type == 6) {
            // A contact with nothing to fight is taken at once; the fight task is not asked.
            if (!target) {
                finished = true;
                return true;
            }
            const CVec3 away = ContactDirection(*event);
            CVec3 toTarget = target->GetPosition() - ped->GetPosition();
            toTarget.MakeUnit();
            // A contact matters only if it pushes the ped away from the target, within about 45
            // degrees of straight back, so that the thing touched stands in the way.
            if (CVec3::Dot(away, toTarget) > -0.707f)
                return false;
        }
    }
    // An urgent abort goes on to the fight task; the control ends only when the abort is taken.
    bool accepted = true;
    if (urgency == ABORT_URGENCY_URGENT)
        if (CTask* fight = ped->mind ? ped->mind->SecondaryTask1016() : nullptr)
            accepted = fight->RequestAbort(ped, urgency, event);
    if (accepted)
        finished = true;
    return accepted;
}

// Ends when the target is gone or an abort was taken. Otherwise it picks a command for this step,
// in order of a due strike, a running or newly drawn block and the stance; a step chosen further
// down replaces it.
bool CTaskSimpleFightControl::Perform(CPedEntity* ped)
{
    if (!target || finished)
        return true;
    int32_t skill = ped->accuracy;
    // For a ped not made by a mission and not of type 6, an accuracy of 40 gives way to the value
    // from its stats.
    if (ped->creatorKind != PED_CREATOR_MISSION && ped->pedType != 6 && skill == 40 && ped->pedStats)
        skill = ped->pedStats->value5;
    ped->ArmIfUnarmed();
    if (!ped->mind)
        return false;

    CPedTaskManager& tasks = ped->mind->taskManager;
    CTask* slot = tasks.GetSecondary(CPedTaskManager::kSlotAttack);
    if (slot && slot->GetTypeId() != 1016) {
        // Another task in the attack slot is asked to go, and the fight waits for a later step to
        // find the slot free.
        slot->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr);
        return false;
    }
    const int32_t now = static_cast<int32_t>(CFrameClock::gameTimeMs);
    int32_t command = CTaskSimpleFight::FIGHT_STANCE;
    auto* fight = static_cast<CTaskSimpleFight*>(slot);
    if (!fight) {
        fight = new CTaskSimpleFight(target, CTaskSimpleFight::FIGHT_STANCE, 60000);
        if (!fight)
            return false;
        tasks.AssignSecondary(fight, CPedTaskManager::kSlotAttack);
        // Zero means that no strike is planned, and the code below then draws a time.
        nextAttackTime = 0;
    } else if (nextAttackTime != 0 && now >= nextAttackTime) {
        // Cleared so that the next strike is timed below, in this same step.
        nextAttackTime = 0;
        const bool unarmed = ped->CurrentWeaponType() == 0;
        command = (!unarmed || ped->fightStyle == CTaskSimpleFight::STYLE_UNARMED)
                      ? CTaskSimpleFight::FIGHT_STRIKE_FIRST
                      : CTaskSimpleFight::FIGHT_STRIKE_SECOND;
    } else if (target->GetType() == ENTITY_TYPE_PED) {
        if (blockTimeLeft > 0) {
            blockTimeLeft -= static_cast<int32_t>(CFrameClock::timeStep / 50.0f * 1000.0f);
            // The block lasts as long as this command is repeated; Perform of the fight task
            // lowers the guard at the first step without it.
            command = CTaskSimpleFight::FIGHT_BLOCK;
        } else if (static_cast<float>(GameRandom() & 0xffff) / 65536.0f * 100.0f <
                   static_cast<float>(skill) * 2.0f / 40.0f) {
            // A block lasts 500 to 1999 ms. The chance is drawn afresh each step: skill 40 gives 2
            // percent.
            blockTimeLeft = 500 + static_cast<int32_t>(static_cast<float>(GameRandom() & 0xffff) / 65536.0f * 1500.0f);
            command = CTaskSimpleFight::FIGHT_BLOCK;
        }
    } else if (blockTimeLeft > 0) {
        command = CTaskSimpleFight::FIGHT_BLOCK;
    }

    // Follows the style in use, so ChooseStep keeps the distance that fits the present combo.
    reach = CTaskSimpleFight::Combo(fight->style).range;
    if (nextAttackTime == 0) {
        const float r = static_cast<float>(GameRandom() & 0xffff) / 65536.0f;
        // Skill 40 with factor 1 gives a rate of 1.0 and a wait of 500 to 2500 ms; skill 0 gives
        // 0.3 and a wait of about 1667 to 8333 ms.
        const float rate = static_cast<float>(skill) * skillFactor / 40.0f * 0.7f + 0.3f;
        nextAttackTime = now + static_cast<int32_t>((r + 0.25f) / rate * 2000.0f);
    }
    // Steps are chosen just between moves. A step, or the 0 returned while turning, takes the
    // place of the command chosen above.
    if (fight->style == CTaskSimpleFight::STYLE_STANCE || fight->style == CTaskSimpleFight::STYLE_STEPPING) {
        const int32_t step = ChooseStep(ped);
        if (step >= 0)
            command = step;
    }
    fight->SetCommand(target, command);
    return false;
}

// Returns a step command from 3 to 10, 0 while the ped still has to turn, or -1 to keep the
// command already chosen.
int32_t CTaskSimpleFightControl::ChooseStep(CPedEntity* ped)
{
    const CVec3 pos = ped->GetPosition();
    const CVec3 to = target->GetPosition();
    // More than 15 degrees off the target. The planned strike is put back by the length of this
    // step, so the wait does not run out while the ped turns.
    if (std::fabs(WrapAngle(HeadingTo(pos, to) - ped->heading)) > 0.2617994f) {
        nextAttackTime += static_cast<int32_t>(CFrameClock::timeStep / 50.0f * 1000.0f);
        return 0;
    }
    const float d = (to - pos).Length2D();
    if (target->GetType() == ENTITY_TYPE_VEHICLE) {
        CCollisionShape* shape = target->GetCollisionShape();
        if (!shape)
            return -1;
        // Distance outside the box on the ped's side, in the vehicle's frame.
        CPlacementMatrix& m = target->GetFullMatrix();
        const CVec3 rel = pos - m.position;
        const float lx = CVec3::Dot(rel, m.right);
        const float ly = CVec3::Dot(rel, m.forward);
        // Positive outside the box, negative within: with a half-width of 1 and the ped at 2.5,
        // this is the larger of 1.5 and -3.5. The larger axis then decides whether to close in.
        const float outX = std::max(lx - shape->box.max.x, shape->box.min.x - lx);
        const float outY = std::max(ly - shape->box.max.y, shape->box.min.y - ly);
        return std::max(outX, outY) > 0.7f ? 3 : -1;
    }
    if (target->GetType() == ENTITY_TYPE_PED) {
        // With a reach of 1.5, the ped closes in from beyond 1.6 units. Between 1.4 and 1.6 it
        // takes step 7 in one draw of 16, and under 0.8 step 9 as often. In between, steps 8 and
        // 10 come up in about one draw of 64 each.
        if (d - reach > 0.1f)
            return 3;
        if (d - reach > -0.1f)
            return (GameRandom() & 15) == 0 ? 7 : -1;
        if (d < 0.8f)
            return (GameRandom() & 15) == 0 ? 9 : -1;
        if ((GameRandom() & 63) == 0)
            return 8;
        if ((GameRandom() & 63) == 0)
            return 10;
        return -1;
    }
    return d - reach > 0.3f ? 3 : -1;
}
