/*
 * Builds and runs yes/no dialogues between the player and peds. StartSettingUp, then AddNode for
 * each step, then FinishSettingUp turn a batch of named steps into index-linked nodes of a shared
 * pool, with one slot tying the tree to its ped. Each Update moves a slot on: the ped's line is
 * asked, the pad's answer picks the next node, and after a pause that node is asked in turn.
 * Mission audio is shared by all slots, so while it loads or plays no conversation advances.
 */
#include "Code/gameplay/Conversations.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/audio/AudioSystem.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/PedEntity.h"

namespace {

constexpr int32_t kBriefStyleQuestion = 1;
constexpr int32_t kBriefStyleAnswer = 3;
constexpr int32_t kMissionAudioSlot = 0;
constexpr float kStillSpeed = 0.01f;
constexpr int32_t kDamageCalmMs = 6000;
constexpr int32_t kChatTaskType = 1204;
constexpr int32_t kBlockingEventType = 19;
constexpr int32_t kNameChars = 6;

int32_t Now() { return static_cast<int32_t>(CFrameClock::gameTimeMs); }

// now > t + ms, without overflow.
bool Past(int32_t t, int32_t ms) { return static_cast<int64_t>(Now()) > static_cast<int64_t>(t) + ms; }

// At most six characters, upper case; a missing name stays empty.
void CopyName(char (&to)[8], const char* from)
{
    // The zero fill supplies the terminator: strncpy writes none when the source has six or more
    // characters.
    std::memset(to, 0, sizeof to);
    if (!from)
        return;
    std::strncpy(to, from, kNameChars);
    AsciiToUpper(to);
}

// Without a matrix the direction comes from the heading; heading 0 gives (0, 1, 0).
CVec3 ForwardOf(const CPedEntity* ped)
{
    if (ped->m_matrix)
        return ped->m_matrix->forward;
    const float h = ped->GetHeading();
    return CVec3(-std::sin(h), std::cos(h), 0.0f);
}

// An empty name is what marks a pool node as free, so clearing a node also releases it. Links
// become -1 because 0 is a valid index.
void ClearNode(CConversationNode& n)
{
    std::memset(n.name, 0, sizeof n.name);
    n.yesNext = n.noNext = -1;
    n.pedLine = n.yesLine = n.noLine = 0;
}

void ShowText(const char* key, bool now, int32_t style)
{
    const uint16_t* text = CTextTable::Lookup(key);
    if (now)
        CScreenMessages::ShowBriefNow(key, text, CConversations::kStepMs, style, true);
    else
        CScreenMessages::QueueBrief(key, text, CConversations::kStepMs, style, true);
}

} // namespace

void CConversations::Init()
{
    for (CConversation& c : slots) {
        UntrackRef(c.ped);
        c = {};
        c.startNode = c.currentNode = -1;
    }
    for (CConversationNode& n : nodes)
        ClearNode(n);
    UntrackRef(pendingPed);
    pendingCount = 0;
    building = 0;
    missionAudioState = AUDIO_NONE;
}

// Resetting the count drops the steps of a batch that was begun but not finished.
void CConversations::StartSettingUp(CPedEntity* ped)
{
    RetargetRef(pendingPed, ped);
    pendingCount = 0;
    building = 1;
}

void CConversations::EndSettingUp()
{
    UntrackRef(pendingPed);
    pendingCount = 0;
    building = 0;
}

// Branches are given by name, so a step may refer to one added later. One step too many abandons
// the whole batch: building goes to 0, and further AddNode and FinishSettingUp calls do nothing
// until the next StartSettingUp.
void CConversations::AddNode(const char* name, const char* yesName, const char* noName, int32_t pedLine,
                             int32_t yesLine, int32_t noLine)
{
    if (!building)
        return;
    if (pendingCount >= kPendingNodes) {
        EndSettingUp();
        return;
    }
    CPendingConversationNode& p = pending[pendingCount++];
    CopyName(p.name, name);
    CopyName(p.yesName, yesName);
    CopyName(p.noName, noName);
    p.poolIndex = -1;
    p.yesIndex = p.noIndex = -1;
    p.pedLine = pedLine;
    p.yesLine = yesLine;
    p.noLine = noLine;
}

void CConversations::FinishSettingUp(bool silent)
{
    if (!building)
        return;
    const int32_t count = pendingCount;
    CConversation* slot = nullptr;
    for (CConversation& c : slots)
        if (!c.ped) {
            slot = &c;
            break;
        }
    int32_t freeNodes = 0;
    for (const CConversationNode& n : nodes)
        freeNodes += n.name[0] == 0;
    // All conditions are tested before a pool node is claimed, so a refused batch leaves pool and
    // slots as they were.
    if (!pendingPed || count == 0 || !slot || freeNodes < count) {
        EndSettingUp();
        return;
    }

    for (int32_t i = 0; i < count; ++i) {
        CPendingConversationNode& p = pending[i];
        p.yesIndex = p.noIndex = -1;
        // A branch name without a match stays -1. With duplicate names the last one wins, and a
        // step may name itself.
        for (int32_t j = 0; j < count; ++j) {
            if (std::strcmp(p.yesName, pending[j].name) == 0)
                p.yesIndex = static_cast<int16_t>(j);
            if (std::strcmp(p.noName, pending[j].name) == 0)
                p.noIndex = static_cast<int16_t>(j);
        }
    }
    // Pool places are fixed for the whole batch before linking, since links can point forward. The
    // placeholder name keeps the next step from taking the same node. If steps 0 and 1 get nodes 4
    // and 7, a yesIndex of 1 becomes a yesNext of 7.
    for (int32_t i = 0; i < count; ++i)
        for (int32_t n = 0; n < kNodes; ++n)
            if (nodes[n].name[0] == 0) {
                std::strcpy(nodes[n].name, "X");
                pending[i].poolIndex = n;
                break;
            }
    for (int32_t i = 0; i < count; ++i) {
        const CPendingConversationNode& p = pending[i];
        CConversationNode& n = nodes[p.poolIndex];
        std::memcpy(n.name, p.name, sizeof n.name);
        n.yesNext = static_cast<int16_t>(p.yesIndex >= 0 ? pending[p.yesIndex].poolIndex : -1);
        n.noNext = static_cast<int16_t>(p.noIndex >= 0 ? pending[p.noIndex].poolIndex : -1);
        n.pedLine = p.pedLine;
        n.yesLine = p.yesLine;
        n.noLine = p.noLine;
    }

    // The step added first opens the conversation.
    slot->startNode = slot->currentNode = pending[0].poolIndex;
    TrackRef(slot->ped, pendingPed);
    slot->enabled = 1;
    slot->silent = silent ? 1 : 0;
    slot->state = CConversation::STATE_IDLE;
    // Zero counts as long unseen, so once game time exceeds kResumeMs the first update that may
    // converse asks the opening line.
    slot->seenTime = 0;
    slot->stepTime = Now();
    EndSettingUp();
}

CConversation* CConversations::FindForPed(const CPedEntity* ped)
{
    // Free slots hold a null ped, so a null argument would otherwise match one of them.
    if (!ped)
        return nullptr;
    for (CConversation& c : slots)
        if (c.ped == ped)
            return &c;
    return nullptr;
}

// Upper-cases the caller's buffer in place, so it must be writable. Stored names have at most six
// characters; a longer one never matches. After an answer currentNode already points at the next
// step, which has not been asked yet, hence false in that state.
bool CConversations::IsAtNode(char* name, const CPedEntity* ped)
{
    AsciiToUpper(name);
    const CConversation* c = FindForPed(ped);
    if (!c || c->currentNode < 0 || c->state == CConversation::STATE_ANSWERED)
        return false;
    return std::strcmp(nodes[c->currentNode].name, name) == 0;
}

bool CConversations::CanConverseWithPed(const CPedEntity* ped, bool strict)
{
    const CConversation* c = FindForPed(ped);
    return c && CanConverse(*c, strict);
}

void CConversations::SetEnabled(const CPedEntity* ped, bool enabled)
{
    if (CConversation* c = FindForPed(ped))
        c->enabled = enabled ? 1 : 0;
}

void CConversations::RemoveForPed(const CPedEntity* ped)
{
    if (!ped)
        return;
    for (CConversation& c : slots) {
        if (c.ped != ped)
            continue;
        // Starts from the opening node, not the current one, so that steps already passed are
        // released too.
        FreeNodeTree(c.startNode);
        UntrackRef(c.ped);
        c = {};
        c.startNode = c.currentNode = -1;
    }
}

// Walks the links with an explicit stack. The seen marks let looping dialogues end and push each
// index at most once, so kNodes entries suffice. Links are read before ClearNode wipes them.
void CConversations::FreeNodeTree(int32_t index)
{
    bool seen[kNodes] = {};
    int32_t stack[kNodes];
    int32_t depth = 0;
    if (index >= 0 && index < kNodes) {
        seen[index] = true;
        stack[depth++] = index;
    }
    while (depth > 0) {
        CConversationNode& n = nodes[stack[--depth]];
        for (const int32_t next : {static_cast<int32_t>(n.yesNext), static_cast<int32_t>(n.noNext)})
            if (next >= 0 && next < kNodes && !seen[next]) {
                seen[next] = true;
                stack[depth++] = next;
            }
        ClearNode(n);
    }
}

bool CConversations::CanTalk(const CPedEntity* ped, bool strict)
{
    if (!ped || ped->IsInVehicle())
        return false;
    if (ped->mind && ped->mind->SecondaryTask1016())
        return false;
    if (strict) {
        const CWantedState* wanted = CPlayerRecord::GetWanted(-1);
        if (wanted && wanted->level != 0)
            return false;
    }
    if (ped->currentMoveState >= 5 && ped->currentMoveState <= 7)
        return false;
    // Mission peds skip the task and event checks below.
    if (ped->creatorKind == PED_CREATOR_MISSION)
        return true;
    if (ped->mind && (ped->mind->FindSecondaryTask(kChatTaskType) || ped->mind->eventQueue.FindByType(kBlockingEventType)))
        return false;
    return true;
}

bool CConversations::CanConverse(const CConversation& c, bool strict)
{
    CPedEntity* player = CPlayerRecord::GetPed(-1);
    const CPedEntity* ped = c.ped;
    if (!player || !ped)
        return false;
    if ((CPlayerRecord::GetPosition(-1) - ped->GetPosition()).Length() > kRange)
        return false;
    // Compares facing directions: opposite (-1) and perpendicular (0) pass, anything closer to the
    // same direction fails.
    if (CVec3::Dot(ForwardOf(player), ForwardOf(ped)) > 0.0f)
        return false;
    if (player->moveSpeed.Length2D() > kStillSpeed)
        return false;
    // After the player hurts the ped, talk is refused for 6000 ms: a hit at 10000 blocks up to
    // 15999 and 16000 is allowed.
    if (ped->lastDamageSource == player && !Past(ped->lastDamageTime, kDamageCalmMs - 1))
        return false;
    if (strict) {
        const int32_t squad = player->playerData ? player->playerData->squadIndex : -1;
        if (squad >= 0 && squad < CPedSquad::kSquads && CPedSquad::squadTable[squad].FollowerTotal() != 0)
            return false;
    }
    return CanTalk(player, strict) && CanTalk(ped, strict);
}

void CConversations::Update()
{
    if (missionAudioState == AUDIO_LOADING) {
        if (CAudioSystem::IsMissionAudioLoaded(kMissionAudioSlot)) {
            CAudioSystem::PlayMissionAudio(kMissionAudioSlot);
            missionAudioState = AUDIO_PLAYING;
        }
        return;
    }
    if (missionAudioState == AUDIO_PLAYING) {
        if (!CAudioSystem::HasMissionAudioFinished(kMissionAudioSlot))
            return;
        missionAudioState = AUDIO_NONE;
    }
    for (CConversation& c : slots)
        UpdateConversation(c);
}

void CConversations::UpdateConversation(CConversation& c)
{
    if (!c.ped || !c.enabled || !CanConverse(c, false)) {
        c.state = CConversation::STATE_IDLE;
        return;
    }
    const int32_t now = Now();
    // seenTime is renewed only while talking is possible. A short interruption therefore carries
    // on, while one longer than kResumeMs makes the ped repeat the current step.
    if (Past(c.seenTime, kResumeMs)) {
        Ask(c);
        return;
    }
    CControlPad* pad = CControlPad::ForPlayer(0);
    const bool no = pad && pad->ConversationNo();
    const bool yes = pad && pad->ConversationYes();
    // The next step is asked when the pause runs out, or earlier if either button is pressed.
    if (c.state == CConversation::STATE_ANSWERED && (Past(c.stepTime, kStepMs) || no || yes)) {
        Ask(c);
        return;
    }
    // Presses within kAnswerDelayMs of the question are not taken as answers.
    if (Past(c.stepTime, kAnswerDelayMs) && c.currentNode >= 0) {
        if (c.state == CConversation::STATE_ANSWERED || c.state > CConversation::STATE_UNANSWERED) {
            c.seenTime = now;
            return;
        }
        const CConversationNode& n = nodes[c.currentNode];
        // An answer counts only if its branch leads to a node, and No wins when both are pressed.
        // With yesNext 7 and noNext -1, pressing No does nothing.
        const bool answerNo = n.noNext >= 0 && no;
        if (answerNo || (n.yesNext >= 0 && yes)) {
            if (!c.silent) {
                char key[9];
                // The answer's text key is the node name plus a letter: "ASK1" gives "ASK1N" for
                // No. Six characters, the letter and the zero fit in the buffer.
                std::snprintf(key, sizeof key, "%s%s", n.name, answerNo ? "N" : "Y");
                CScreenMessages::ClearBriefs();
                ShowText(key, true, kBriefStyleAnswer);
            }
            Say(CPlayerRecord::GetPed(-1), answerNo ? n.noLine : n.yesLine);
            c.currentNode = answerNo ? n.noNext : n.yesNext;
            c.stepTime = now;
            if (!c.silent)
                ShowText(nodes[c.currentNode].name, false, kBriefStyleQuestion);
            c.state = CConversation::STATE_ANSWERED;
            c.seenTime = now;
            return;
        }
    }
    c.seenTime = now;
    // Only the state changes here; a late answer is still accepted.
    if (c.state == CConversation::STATE_ASKED && Past(c.stepTime, kStepMs))
        c.state = CConversation::STATE_UNANSWERED;
}

void CConversations::Ask(CConversation& c)
{
    const int32_t now = Now();
    if (c.currentNode >= 0) {
        const CConversationNode& n = nodes[c.currentNode];
        if (!c.silent) {
            CScreenMessages::ClearBriefs();
            ShowText(n.name, true, kBriefStyleQuestion);
        }
        Say(c.ped, n.pedLine);
    }
    c.state = CConversation::STATE_ASKED;
    c.stepTime = c.seenTime = now;
}

// The sign of the line picks the channel: positive is ped speech, zero is silence, and negative is
// mission audio, so -1200 loads 1200. The loading state then makes Update wait, start the sound
// and hold all conversations until it ends.
void CConversations::Say(CPedEntity* speaker, int32_t line)
{
    if (!speaker || line == 0)
        return;
    if (line > 0) {
        speaker->Speak(line, 0, 0, 0, 0, 0, 1.0f);
        return;
    }
    CAudioSystem::LoadMissionAudio(kMissionAudioSlot, -line);
    CAudioSystem::AttachMissionAudioToPed(kMissionAudioSlot, speaker);
    missionAudioState = AUDIO_LOADING;
}
