/*
 * Runs one exchange between a random ped and the player as a state machine stepped by Update.
 * While looking, it tries a few ped pool slots per call, draws a remark type and lets stats,
 * outfit or the last vehicle decide between compliment, insult and silence. A remark opens a wait
 * for yes or no from the pad, and the answer's effect depends on the remark's tone and type, up to
 * an attack. The ped is a tracked reference that can become null between calls, so later states
 * test it before use. Endings reached from Update close the player conversation and cancel look-at
 * requests.
 */
#include "Code/gameplay/PedToPlayerConversation.h"

#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/PedConversation.h"
#include "Code/gameplay/Conversations.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/WantedState.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/Outfit.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/PedIk.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kAnswerMs = 4000;
constexpr int32_t kReplyMs = 3000;
constexpr int32_t kCloseMs = 2500;
constexpr int32_t kLookAtMs = 100000;
constexpr int32_t kLookAtBone = 8;
constexpr uint8_t kLookAtPriority = 5;
constexpr int32_t kLookAtBlendMs = 500;
constexpr float kLookAtSpeed = 0.25f;
constexpr int32_t kCancelLookAtMs = 250;
constexpr float kVehicleRange = 20.0f;
constexpr float kGoodVehicleHealth = 800.0f;
constexpr int32_t kVehicleModelType = 6;
constexpr int32_t kAttackMode = 2;
constexpr int32_t kHoldBeforeAttackMs = 2000;

// Speech contexts.
constexpr int32_t kComplimentLines[7] = {57, 58, 59, 60, 61, 62, 63};
// Indexed by remark type 0 to 6, like the compliment and thanks tables, so the three must keep the
// same order.
constexpr int32_t kInsultLines[7] = {48, 49, 50, 51, 52, 53, 54};
constexpr int32_t kThanksLines[7] = {129, 130, 134, 137, 138, 139, 140};
constexpr int32_t kGreetingLines[2] = {251, 252};
constexpr int32_t kLineIgnored = 56;
constexpr int32_t kLineIdle = 88;
constexpr int32_t kLineRetort = 133;

int32_t Now() { return static_cast<int32_t>(CFrameClock::gameTimeMs); }

// Strictly later than t + ms, with the sum taken in 64 bits so that it cannot overflow.
bool Past(int32_t t, int32_t ms) { return static_cast<int64_t>(Now()) > static_cast<int64_t>(t) + ms; }

float Stat(int32_t id) { return CStatTracker::ReadValue(id); }

CVec3 ForwardOf(const CPedEntity* ped)
{
    // Without a matrix the direction comes from the heading: 0 faces along +y, and a quarter turn
    // (pi / 2) faces along -x.
    if (ped->m_matrix)
        return ped->m_matrix->forward;
    const float h = ped->GetHeading();
    return CVec3(-std::sin(h), std::cos(h), 0.0f);
}

bool HasInFront(const CPedEntity* looker, const CVec3& lookerPosition, const CVec3& other)
{
    // A positive dot product means less than 90 degrees off the forward direction. Exactly
    // sideways, or at the same spot, gives 0 and fails.
    return CVec3::Dot(ForwardOf(looker), other - lookerPosition) > 0.0f;
}

// Ped types 22 and 5 get the rougher answers.
bool IsRough(const CPedEntity* ped) { return ped->pedType == 22 || ped->pedType == 5; }

void CancelLookAtIfAny(CPedEntity* p)
{
    if (p && CPedIkRequests::HasLookAt(p))
        CPedIkRequests::CancelLookAt(p, kCancelLookAtMs);
}

void LookAt(const char* tag, CPedEntity* looker, CWorldEntity* target)
{
    CPedIkRequests::RequestLookAt(tag, looker, target, kLookAtMs, kLookAtBone, nullptr, 0, kLookAtBlendMs,
                                  kLookAtPriority, kLookAtSpeed, false);
}

// The ped holds still, then attacks the player.
void Attack(CPedEntity* ped, CPedEntity* player)
{
    if (!ped->mind)
        return;
    auto* list = new CTaskComplexTaskList;
    if (!list)
        return;
    list->AddStep(new CTaskSimpleHoldStill(kHoldBeforeAttackMs, 0, 0, 8.0f));
    list->AddStep(new CTaskComplexAttackPed(player, -1, 0, 0, 0, kAttackMode));
    ped->mind->eventQueue.Post(CEventScriptOrder(3, list, 0), 0);
}

} // namespace

// Closes the player conversation only if an exchange was under way. With lastRemarkTime at 0, the
// remark gap is counted from game time 0. Look-at requests and muted speech are not touched here;
// End handles those.
void CPedToPlayerConversation::Reset()
{
    if (state != STATE_LOOKING) {
        CPedConversation::EndPlayerConversation();
        state = STATE_LOOKING;
    }
    UntrackRef(ped);
    lastRemarkTime = 0;
}

// Also called by Update when the ped is lost during closing, hence the null test. The ped
// reference is kept afterwards and retargeted by the next remark.
void CPedToPlayerConversation::End()
{
    SetState(STATE_LOOKING);
    CPedConversation::EndPlayerConversation();
    if (ped)
        ped->UnmuteSpeech();
    CancelLookAtIfAny(CPlayerRecord::GetPed(-1));
    CancelLookAtIfAny(ped);
}

// Stamping the time on entry makes the timeouts of the answer, reply and closing states count from
// the moment the state began.
void CPedToPlayerConversation::SetState(int32_t next)
{
    state = next;
    stateTime = Now();
}

// The counterpart of End for a ped that no longer exists: there is nobody to unmute, and just the
// player's look-at is left to cancel.
void CPedToPlayerConversation::DropLostPed(CPedEntity* player)
{
    SetState(STATE_LOOKING);
    CPedConversation::EndPlayerConversation();
    CancelLookAtIfAny(player);
}

void CPedToPlayerConversation::Update()
{
    CPedEntity* player = CPlayerRecord::GetPed(-1);
    if (!player)
        return;
    // The reference is not cleared when the player gets out. Remark type 0 depends on that,
    // because Look refuses to run while the player is in a vehicle.
    if (player->IsInVehicle() && player->vehicle && player->vehicle != lastVehicle)
        RetargetRef(lastVehicle, player->vehicle);

    switch (state) {
    case STATE_LOOKING:
        Look(player);
        break;
    case STATE_REMARKED:
        if (!ped)
            DropLostPed(player);
        else
            Answer(player);
        break;
    case STATE_TURNED_DOWN:
        if (!ped) {
            DropLostPed(player);
        } else if (Past(stateTime, kReplyMs - 1) && !ped->IsSpeaking()) {
            // Comes 3000 ms after the refusal at the earliest, as Past is strict and is given
            // 2999, and later if the ped is still speaking.
            ped->Speak(kLineRetort);
            SetState(STATE_CLOSING);
        }
        break;
    case STATE_CLOSING:
        if (!ped || Past(stateTime, kCloseMs))
            End();
        break;
    default:
        break;
    }
}

// Tries up to eight pool slots per call, so a pool of 140 is covered in 18 calls. The first remark
// or idle line ends the call.
void CPedToPlayerConversation::Look(CPedEntity* player)
{
    if (!Past(lastRemarkTime, kRemarkGapMs) || player->IsInVehicle())
        return;
    const CWantedState* wanted = CPlayerRecord::GetWanted(-1);
    if (wanted && wanted->level != 0)
        return;
    // One busy conversation slot holds remarks back, whoever is talking in it.
    for (const CConversation& c : CConversations::slots)
        if (c.state != CConversation::STATE_IDLE)
            return;
    if (!CConversations::CanTalk(player, true) || CGangWarManager::enabled)
        return;

    const int32_t poolSize = CEntityPools::ms_pedPool ? CEntityPools::ms_pedPool->m_count : 0;
    if (poolSize <= 0)
        return;
    const CVec3 playerPosition = CPlayerRecord::GetPosition(-1);
    for (int32_t tries = 0; tries < kSlotsPerFrame; ++tries) {
        // Advancing before use resumes the scan where the last call stopped. The comparison also
        // brings the index back to 0 if it lies beyond the pool's present size.
        scanIndex = scanIndex + 1 >= poolSize ? 0 : scanIndex + 1;
        auto* candidate = static_cast<CPedEntity*>(CEntityPools::PedAt(scanIndex));
        if (!candidate || candidate == player || candidate->creatorKind != PED_CREATOR_RANDOM ||
            !CConversations::CanTalk(candidate, true) || candidate->HasPedFlag(PED_FLAG2_BRAIN_RUNNING) ||
            !candidate->IsBoundingSphereInView())
            continue;
        const CVec3 pedPosition = candidate->GetPosition();
        // Each must have the other in front, so a remark is not made behind the player's back or
        // by a ped looking away.
        if (!HasInFront(candidate, pedPosition, playerPosition) || !HasInFront(player, playerPosition, pedPosition) ||
            (playerPosition - pedPosition).Length() >= kRange)
            continue;

        const int32_t t = candidate->pedType;
        // Ped types 7 and 9 to 16 draw a greeting, 8 or 9; the others draw 0 to 6. Remark type 7
        // never occurs.
        const int32_t type = t == 7 || (t >= 9 && t <= 16) ? 8 + GameRandomBelow(2) : GameRandomBelow(7);
        if (!candidate->voiceEmitter.CanSayResponse(type))
            continue;
        const int32_t line = ChooseRemark(candidate, player, type);
        // ChooseRemark may already have written positive when the conversation fails to start.
        // That does no harm, since Answer reads it only after a Remark.
        if (line != 0 && CPedConversation::StartPlayerConversation(candidate)) {
            Remark(candidate, player, type, line);
            return;
        }
        // One value in 4096 lets an eligible ped say an idle line, without opening a conversation
        // or starting the remark gap.
        if ((GameRandom() & 0xFFF) == 3) {
            candidate->Speak(kLineIdle);
            return;
        }
    }
}

int32_t CPedToPlayerConversation::ChooseRemark(CPedEntity* candidate, const CPedEntity* player, int32_t type)
{
    // Taken from the ped and not drawn anew, so the same ped keeps the same taste. With 9 bits the
    // shift is -256 to 255: a stat of 400 becomes 544 for low bits of 400, a compliment, and 144
    // for 0, an insult.
    const int32_t seed = candidate->m_random;
    const COutfit* outfit = player->playerData ? player->playerData->outfit : nullptr;
    bool compliment = false;
    bool insult = false;
    switch (type) {
    case 0: {
        if (!lastVehicle)
            return 0;
        if ((lastVehicle->GetPosition() - candidate->GetPosition()).Length2D() >= kVehicleRange)
            return 0;
        // The model type is tested before the cast because vehicleClass belongs to vehicle models
        // alone.
        CModelDef* def = CModelDefStore::Get(lastVehicle->m_modelIndex);
        if (!def || def->GetModelType() != kVehicleModelType)
            return 0;
        const int32_t c = static_cast<CVehicleModelDef*>(def)->vehicleClass;
        // The liked classes also need health above 800; a damaged one earns silence, not an
        // insult.
        compliment = (c == 2 || c == 3 || c == 9) && lastVehicle->health > kGoodVehicleHealth;
        insult = c == 1 || c == 4 || c == 5 || c == 6;
        break;
    }
    case 1: {
        const float v = Stat(66) + static_cast<float>(seed & 0x1FF) - 256.0f;
        compliment = v >= 501.0f;
        insult = v <= 149.0f;
        break;
    }
    case 2: {
        if (!outfit || !outfit->HasVisibleHairStyle(false))
            return 0;
        const float v = Stat(66) + static_cast<float>(seed & 0x1FF) - 256.0f;
        compliment = v >= 501.0f;
        // Between 150 and 501 the remark would be silence, but a stat 31 below 5 turns it into an
        // insult.
        insult = v < 150.0f || (v < 501.0f && Stat(31) < 5.0f);
        break;
    }
    case 3: {
        // Both values get the same shift, so it cancels out in a - b. Stats of 300 and 450 with
        // low bits of 200 give 372 and 522, a difference of -150: an insult.
        const float a = Stat(23) + static_cast<float>(seed & 0xFF) - 128.0f;
        const float b = Stat(21) + static_cast<float>(seed & 0xFF) - 128.0f;
        compliment = a >= 401.0f && b <= 249.0f;
        insult = b >= 501.0f && a - b <= 199.0f;
        break;
    }
    case 4: {
        // Ten bits spread the result twice as far: a stat of 500 lands between -12 and 1011, so
        // any outcome is possible.
        const float v = Stat(66) + static_cast<float>(seed & 0x3FF) - 512.0f;
        compliment = v >= 701.0f;
        insult = v <= 299.0f;
        break;
    }
    case 5: {
        const float v = Stat(25) + static_cast<float>(seed & 0x1FF) - 256.0f;
        compliment = v >= 701.0f;
        insult = v <= 299.0f;
        break;
    }
    case 6: {
        if (!outfit || !outfit->HasOverlayTextures())
            return 0;
        // No stat counts here: a fresh draw gives 299 in 1000 compliments, 300 insults and silence
        // for the rest.
        const int32_t v = GameRandomBelow(1000);
        compliment = v >= 701;
        insult = v <= 299;
        break;
    }
    case 8:
    case 9:
        positive = 1;
        return kGreetingLines[type - 8];
    default:
        return 0;
    }
    if (compliment) {
        positive = 1;
        return kComplimentLines[type];
    }
    if (insult) {
        positive = 0;
        return kInsultLines[type];
    }
    return 0;
}

// Speaks before muting the ped, so that the remark comes ahead of the mute. lastRemarkTime copies
// stateTime and must therefore follow SetState; the gap runs from the start of the remark.
void CPedToPlayerConversation::Remark(CPedEntity* candidate, CPedEntity* player, int32_t type, int32_t line)
{
    remarkType = type;
    candidate->Speak(line, 0, 0, 0, 0, 0, 1.0f);
    SetState(STATE_REMARKED);
    RetargetRef(ped, candidate);
    lastRemarkTime = stateTime;
    candidate->MuteSpeech(false);
    LookAt("Ped2Pl_Conversation", candidate, player);
    LookAt("Ped2Pl_ConversationP", player, candidate);
}

void CPedToPlayerConversation::Answer(CPedEntity* player)
{
    // No answer in time. The cleanup matches End, except that a ped still looking at the player
    // comments on an ignored compliment, after its speech has been unmuted.
    if (Past(stateTime, kAnswerMs)) {
        SetState(STATE_LOOKING);
        CPedConversation::EndPlayerConversation();
        ped->UnmuteSpeech();
        CancelLookAtIfAny(player);
        if (CPedIkRequests::HasLookAt(ped)) {
            CPedIkRequests::CancelLookAt(ped, kCancelLookAtMs);
            if (positive)
                ped->Speak(kLineIgnored);
        }
        return;
    }
    CControlPad* pad = CControlPad::ForPlayer(0);
    if (!pad)
        return;
    // Yes is tested first and wins if both are reported in the same frame.
    if (pad->ConversationYes()) {
        if (!positive) {
            player->Speak(IsRough(ped) ? 131 : 132);
            SetState(STATE_CLOSING);
        } else if (remarkType <= 6) {
            player->Speak(kThanksLines[remarkType]);
            SetState(STATE_CLOSING);
        } else {
            player->Speak(remarkType == 8 ? 236 : 107);
            // Draws 0 to 74 pass, so a yes to a greeting leads to an attack 75 times in 100.
            if (GameRandomBelow(100) <= 74)
                Attack(ped, player);
            End();
        }
    } else if (pad->ConversationNo()) {
        if (!positive) {
            player->Speak(IsRough(ped) ? 135 : 136);
            // 40 times in 100, and never for ped type 8.
            if (ped->pedType != 8 && GameRandomBelow(100) <= 39)
                Attack(ped, player);
            SetState(STATE_CLOSING);
        } else if (remarkType == 9 || remarkType == 8) {
            player->Speak(remarkType == 9 ? 106 : 235);
            End();
        } else {
            // The ped still owes a retort to a refused compliment, so this goes through the reply
            // state before closing.
            player->Speak(IsRough(ped) ? 131 : 132);
            SetState(STATE_TURNED_DOWN);
        }
    }
}
