/*
 * Brings two peds together and has them act out a deal, greeting, chat or shove. Each ped runs its
 * own task with the other as partner, and the two tasks read and write each other's state, spot
 * and role directly. The leader works out both standing spots; then both walk there, turn to each
 * other, settle the spacing and run the act lists that the derived class builds. MakeNextChild
 * moves the states on whenever a child ends, while SuperviseChild watches for a lost partner and
 * loads the anims. Chat lines pair up across the two peds in the same way.
 */
#include "Code/tasks/PartnerTasks.h"

#include <cmath>
#include <cstring>

#include "Code/Core/FixedText.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PlayerSightings.h"
#include "Code/audio/PedConversation.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/PedIk.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/FaceTargetTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/NamedAnimTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kGangsGroup = 52;
// A spot closer than 0.7 is pushed out to 0.75, a little past the limit, so that rounding doesn't
// make the next pass fail again.
constexpr float kRoomDistance = 0.7f;
constexpr float kPushTo = 0.75f;
constexpr int32_t kRoomPasses = 11;
constexpr float kSlideStep = 0.02f;

CTask* Pause() { return new CTaskSimpleHoldStill(CTaskComplexPartnerBase::kPauseMs, 0, 0, 8.0f); }

float GroundDistance(const CVec3& a, const CVec3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Falls back on the heading when the ped has no matrix: heading 0 gives forward (0, 1) and, in
// RightOf, right (1, 0).
CVec3 ForwardOf(const CPedEntity* ped)
{
    return ped->m_matrix ? ped->m_matrix->forward : CVec3(-std::sin(ped->heading), std::cos(ped->heading), 0.0f);
}

CVec3 RightOf(const CPedEntity* ped)
{
    return ped->m_matrix ? ped->m_matrix->right : CVec3(std::cos(ped->heading), std::sin(ped->heading), 0.0f);
}

// Takes over the step in either case: it goes into the list, or is deleted when there is no list
// to hold it. Callers can therefore chain calls without testing what new returned.
void Add(CTaskComplexTaskList* list, CTask* step)
{
    if (list && step)
        list->AddStep(step);
    else
        delete step;
}

} // namespace

bool CanStreamGangAnims()
{
    // The limit is on the squared speed, so 0.04 stands for a speed of 0.2. A player on foot or in
    // a slower vehicle doesn't block streaming.
    if (CPedEntity* player = CPlayerRecord::GetPed(-1))
        if (player->IsInVehicle() && player->vehicle && player->vehicle->moveSpeed.LengthSquared() > 0.04f)
            return false;
    return !CResourceStreamer::IsBusy();
}

// Made to be called repeatedly with the same flag. A call may merely request the block; a later
// one that finds it loaded takes a single reference and sets the flag. When streaming isn't
// allowed, the reference is given back.
void HoldGangAnims(uint8_t& held)
{
    if (!CanStreamGangAnims()) {
        ReleaseGangAnims(held);
        return;
    }
    if (held)
        return;
    const int32_t index = CAnimLibrary::GetBlockIndex("gangs");
    const CAnimBlock* block = CAnimLibrary::GetBlock(index);
    if (block && block->loaded) {
        CAnimLibrary::AddBlockRef(index);
        held = 1;
    } else if (index >= 0) {
        CResourceStreamer::RequestResource(kFirstAnimBlockId + index, 8);
    }
}

void ReleaseGangAnims(uint8_t& held)
{
    // The flag stands for exactly one reference, so a second call does nothing and the count stays
    // balanced.
    if (!held)
        return;
    CAnimLibrary::RemoveBlockRef(CAnimLibrary::GetBlockIndex("gangs"));
    held = 0;
}

// ---- The meeting ----

CTaskComplexPartnerBase::CTaskComplexPartnerBase(int32_t type, CPedEntity* other, uint8_t leaderFlag, float fraction,
                                                 const CVec3& spot)
    : partnerType(type), meetingFraction(fraction), standPoint(spot), leader(leaderFlag)
{
    TrackRef(partner, other);
}

CTaskComplexPartnerBase::~CTaskComplexPartnerBase()
{
    // Named with its class because virtual calls no longer reach a derived class from here. It
    // must run while animBlockName and animsReady still exist.
    CTaskComplexPartnerBase::ReleaseAnimBlock();
    UntrackRef(partner);
}

CTaskComplexPartnerBase* CTaskComplexPartnerBase::PartnerTask(const CPedEntity* ped) const
{
    if (!partner || !partner->mind)
        return nullptr;
    auto* task = static_cast<CTaskComplexPartnerBase*>(partner->mind->taskManager.FindCurrentTaskOfType(partnerType));
    // The partner has to be running the same kind of task and name this ped as its partner. A
    // partner busy with somebody else counts as having no task.
    return task && task->partner == ped ? task : nullptr;
}

// Places the two spots 1 unit apart on the line between the peds. With peds at x = 0 and x = 2 and
// a fraction of 0.5, the middle is 1 and the spots are 0.5 and 1.5. With a fraction of 0 the
// middle is first pushed to 0.75, giving 0.25 and 1.25.
void CTaskComplexPartnerBase::ComputeStandPoints(const CPedEntity* ped)
{
    const CVec3 a = ped->GetPosition();
    const CVec3 b = partner->GetPosition();
    const CVec3 along = b - a;
    const float length = along.Length();
    // Two peds on the same point give a zero direction instead of a division by zero.
    const CVec3 u = length > 0.0f ? along * (1.0f / length) : CVec3(0.0f, 0.0f, 0.0f);
    CVec3 m = a + along * meetingFraction;
    // Chat skips the room test, so peds who already stand close can still talk.
    if (partnerType != 1204) {
        bool clear = false;
        // Pushing away from one ped can bring the middle too near the other. Peds 1 unit apart
        // can't satisfy both limits, so the middle swings to and fro until the passes run out and
        // noRoom is set.
        for (int32_t pass = 0; pass < kRoomPasses && !clear; ++pass) {
            clear = true;
            const float toA = GroundDistance(m, a);
            if (toA < kRoomDistance) {
                m = m + u * (kPushTo - toA);
                clear = false;
            }
            const float toB = GroundDistance(m, b);
            if (toB < kRoomDistance) {
                m = m - u * (kPushTo - toB);
                clear = false;
            }
        }
        if (!clear) {
            noRoom = 1;
            return;
        }
    }
    standPoint = m - u * 0.5f;
    partnerStandPoint = m + u * 0.5f;
}

CTask* CTaskComplexPartnerBase::MakeFirstChild(CPedEntity* ped)
{
    ped->AbortGangHandSign();
    return Pause();
}

CTask* CTaskComplexPartnerBase::MakeNextChild(CPedEntity* ped)
{
    CTaskComplexPartnerBase* other = PartnerTask(ped);
    // Without a partner task that points back here there is nobody to meet, and a null child ends
    // the sequence.
    if (!other)
        return nullptr;
    const int32_t finished = child ? child->GetTypeId() : -1;
    switch (state) {
    case STATE_START:
        if (finished != 203)
            return nullptr;
        // Just the leader computes, so both peds work from one middle point. The other ped waits
        // in the next state until its spot has been written.
        if (leader) {
            ComputeStandPoints(ped);
            other->standPoint = partnerStandPoint;
        }
        state = STATE_WAIT_SPOT;
        return Pause();
    case STATE_WAIT_SPOT:
        if (finished != 203)
            return nullptr;
        // Zero x and y mean that no spot has been given yet, so the ped pauses and looks again.
        if (standPoint.x == 0.0f && standPoint.y == 0.0f)
            return Pause();
        state = STATE_APPROACH;
        approachFrames = 0;
        return new CTaskComplexReachPointAndWait(4, standPoint, false, true, 0.1f, 0.0f);
    case STATE_APPROACH:
        // The approach has two legs: when the walk (903) ends the ped turns to its partner, and
        // when the turn (920) ends it has arrived.
        if (finished == 903)
            return new CTaskComplexFaceTarget(partner, 0.5f, 0.2f);
        if (finished == 920) {
            state = STATE_ARRIVED;
            return Pause();
        }
        return nullptr;
    case STATE_ARRIVED:
        // Roles are settled by arrival. The first ped finds its partner still on the way, takes
        // role 1 and gives the partner role 0; when the second arrives, both keep those roles. The
        // -1 tests stop either side from overwriting a role already given.
        if (other->state == STATE_ARRIVED || other->state == STATE_BOTH_THERE) {
            if (role == -1)
                role = 0;
            if (other->role == -1)
                other->role = 1;
            state = STATE_BOTH_THERE;
        } else {
            if (role == -1)
                role = 1;
            if (other->role == -1)
                other->role = 0;
            if (leader)
                other->standPoint = partnerStandPoint;
        }
        return Pause();
    case STATE_BOTH_THERE:
        if (!exactSpacing) {
            // Compares states by number, so the order of the enumerators matters: anything past
            // STATE_ARRIVED means the partner has noticed this ped too.
            if (other->state > STATE_ARRIVED) {
                state = STATE_ACTING;
                CPedTaskManager& tasks = ped->mind->taskManager;
                CTask* roam = tasks.GetPrimary(CPedTaskManager::kSlotDefault);
                // Swaps an ordinary roam in the default slot for one that heads opposite to the
                // way the ped now faces, so that it walks away from its partner afterwards. The
                // next scan is put 100000 ms ahead.
                if (roam && roam->GetTypeId() == 912 &&
                    static_cast<CTaskComplexRoam*>(roam)->GetVariantKind() == CTaskComplexRoam::KIND_NORMAL) {
                    const CVec3 forward = ForwardOf(ped);
                    if (auto* away = new CTaskComplexRoamNormal(4, CompassSector(-forward.x, -forward.y), true, 0.5f)) {
                        away->SetNextScanTime(static_cast<int32_t>(CFrameClock::gameTimeMs) + 100000);
                        tasks.AssignPrimary(away, CPedTaskManager::kSlotDefault);
                    }
                }
            }
            return Pause();
        }
        // With exact spacing one ped stands still while the other does the adjusting. Role 1
        // starts acting once role 0 has reached STATE_ACTING, so the two don't both slide.
        if (role == 1) {
            if (other->state == STATE_ACTING)
                state = STATE_ACTING;
            return Pause();
        }
        {
            const CVec3 own = ped->GetPosition();
            const CVec3 their = partner->GetPosition();
            const float d = GroundDistance(own, their);
            if (d > 0.99f && d < 1.01f) {
                state = STATE_ACTING;
                return Pause();
            }
            // Aims for the point 1 unit from the partner on the ped's own side. At a distance of
            // 1.3 the step needed is 0.3, cut to 0.02 for this round, and the pause that follows
            // leads to another round. Peds on the same point part along x.
            const float dirX = d > 0.0f ? (own.x - their.x) / d : 1.0f;
            const float dirY = d > 0.0f ? (own.y - their.y) / d : 0.0f;
            float stepX = their.x + dirX - own.x;
            float stepY = their.y + dirY - own.y;
            const float stepLength = std::hypot(stepX, stepY);
            if (stepLength > kSlideStep) {
                stepX *= kSlideStep / stepLength;
                stepY *= kSlideStep / stepLength;
            }
            const CVec3 right = RightOf(ped);
            const CVec3 forward = ForwardOf(ped);
            // Root motion is in the ped's own frame, so the world step is projected on its right
            // and forward directions.
            ped->rootMotion.x = stepX * right.x + stepY * right.y;
            ped->rootMotion.y = stepX * forward.x + stepY * forward.y;
        }
        return Pause();
    case STATE_ACTING:
        // The count drops before the act is built, so MakeActTask sees the acts left after this
        // one. If the anims aren't ready by now, the meeting ends without an act.
        if (animsReady && actsLeft > 0) {
            --actsLeft;
            return MakeActTask(ped);
        }
        return nullptr;
    default:
        return nullptr;
    }
}

CTask* CTaskComplexPartnerBase::SuperviseChild(CPedEntity* ped)
{
    // A missing partner task is tolerated in STATE_START, since the other ped may not have been
    // given its task yet. Later it breaks the meeting off, as soon as the child agrees to abort.
    const bool broken = !partner || noRoom || (state >= STATE_WAIT_SPOT && !PartnerTask(ped));
    if (broken && child && child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
        return nullptr;
    // Counts the frames of the walk, so a ped that can't reach its spot gives up.
    if (child && child->GetTypeId() == 903 && ++approachFrames > kMaxApproachFrames &&
        child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
        return nullptr;
    ped->DropCarriedObject(true);
    RequestAnimBlock();
    if (CPedIkRequests::HasLookAt(ped))
        CPedIkRequests::CancelLookAt(ped, 500);
    return child;
}

void CTaskComplexPartnerBase::AcquireAnimBlock()
{
    const int32_t index = CAnimLibrary::GetBlockIndex(animBlockName);
    const CAnimBlock* block = CAnimLibrary::GetBlock(index);
    if (block && block->loaded) {
        CAnimLibrary::AddBlockRef(index);
        animsReady = 1;
    } else if (index >= 0) {
        CResourceStreamer::RequestResource(kFirstAnimBlockId + index, 8);
    }
}

void CTaskComplexPartnerBase::RequestAnimBlock()
{
    if (animsReady)
        return;
    // A task without a block name counts as ready and holds no reference; ReleaseAnimBlock makes
    // the same distinction.
    if (!animBlockName[0]) {
        animsReady = 1;
        return;
    }
    AcquireAnimBlock();
}

void CTaskComplexPartnerBase::ReleaseAnimBlock()
{
    if (!animsReady)
        return;
    if (animBlockName[0])
        CAnimLibrary::RemoveBlockRef(CAnimLibrary::GetBlockIndex(animBlockName));
    animsReady = 0;
}

CTaskComplexTaskList* CTaskComplexPartnerBase::NewActList(CPedEntity* partnerPed, float tolerance)
{
    auto* list = new CTaskComplexTaskList;
    Add(list, new CTaskComplexFaceTarget(partnerPed, 0.5f, tolerance));
    return list;
}

// ---- Deal ----

CTaskComplexPartnerDeal::CTaskComplexPartnerDeal(const char*, CPedEntity* other, uint8_t leaderFlag, float fraction,
                                                 const CVec3& spot)
    : CTaskComplexPartnerBase(1202, other, leaderFlag, fraction, spot)
{
    // Asks for the slide to a distance of 1 unit, within 0.01, before the paired clips start.
    exactSpacing = 1;
    std::strcpy(animBlockName, "gangs");
}

CTask* CTaskComplexPartnerDeal::Duplicate() const
{
    return new CTaskComplexPartnerDeal(nullptr, partner, leader, meetingFraction, standPoint);
}

void CTaskComplexPartnerDeal::RequestAnimBlock()
{
    if (!CanStreamGangAnims()) {
        // Also gives up a block that was already held, so animsReady can drop back to 0 partway
        // through the meeting.
        ReleaseAnimBlock();
        return;
    }
    CTaskComplexPartnerBase::RequestAnimBlock();
}

CTask* CTaskComplexPartnerDeal::MakeActTask(CPedEntity*)
{
    CTaskComplexTaskList* list = NewActList(partner, 0.02f);
    Add(list, new CTaskSimplePlayAnim(kGangsGroup, leader ? 287 : 288, false, 4.0f));
    return list;
}

// ---- Greet ----

CTaskComplexPartnerGreet::CTaskComplexPartnerGreet(const char*, CPedEntity* other, uint8_t leaderFlag, int32_t kind,
                                                   float fraction, const CVec3& spot)
    : CTaskComplexPartnerBase(1203, other, leaderFlag, fraction, spot), greetKind(kind)
{
    exactSpacing = 1;
    std::strcpy(animBlockName, "gangs");
}

CTask* CTaskComplexPartnerGreet::Duplicate() const
{
    return new CTaskComplexPartnerGreet(nullptr, partner, leader, greetKind, meetingFraction, standPoint);
}

void CTaskComplexPartnerGreet::RequestAnimBlock()
{
    if (!CanStreamGangAnims()) {
        ReleaseAnimBlock();
        return;
    }
    CTaskComplexPartnerBase::RequestAnimBlock();
}

CTask* CTaskComplexPartnerGreet::MakeActTask(CPedEntity*)
{
    CTaskComplexTaskList* list = NewActList(partner, 0.001f);
    static constexpr int32_t kHandshakes[6] = {289, 290, 291, 293, 294, 295};
    if (greetKind >= 0 && greetKind <= 5) {
        // Kind 2 has a clip for each side, 291 for the leader and 292 for the partner; the other
        // kinds use one clip for both. A kind outside 0 to 5 skips the handshake but still talks.
        const int32_t anim = greetKind == 2 && !leader ? 292 : kHandshakes[greetKind];
        Add(list, new CTaskSimplePlayAnim(kGangsGroup, anim, false, 4.0f));
    }
    int32_t r[4];
    // Times run from 3000 to 6999 ms. Each ped rolls its own, so the turns of talking and
    // listening below match roughly, not exactly.
    for (int32_t& value : r)
        value = 3000 + GameRandomBelow(4000);
    const int32_t r5 = GameRandom() & 0xFFFF;
    if (leader) {
        Add(list, new CTaskSimpleHandSignal);
        Add(list, new CTaskSimpleHoldStill(1000, 0, 0, 8.0f));
        Add(list, new CTaskSimpleHoldStill(r[0], 0, 0, 8.0f));
        Add(list, new CTaskSimpleChat(r[1]));
    } else {
        Add(list, new CTaskSimpleHoldStill(1000, 0, 0, 8.0f));
        Add(list, new CTaskSimpleHandSignal);
        Add(list, new CTaskSimpleChat(r[0]));
        Add(list, new CTaskSimpleHoldStill(r[1], 0, 0, 8.0f));
    }
    // One ped in two, on average, adds a further round of waiting and talking.
    if (r5 & 1) {
        Add(list, new CTaskSimpleHoldStill(r[2], 0, 0, 8.0f));
        Add(list, new CTaskSimpleChat(r[3]));
    }
    return list;
}

// ---- Chat ----

CTaskComplexChatWithPartner::CTaskComplexChatWithPartner(const char* tag, CPedEntity* other, uint8_t leaderFlag,
                                                         uint8_t acts, uint8_t conversationFlag, uint8_t fallbackFlag,
                                                         float fraction, const CVec3& spot)
    : CTaskComplexPartnerBase(1204, other, leaderFlag, fraction, spot), conversation(conversationFlag),
      fallback(fallbackFlag)
{
    CopyTerminated(requesterTag, tag);
    // A conversation overrides the caller's count with 4 acts, one for each line pair that
    // MakeActTask can number from 0 to 3.
    actsLeft = conversation ? 4 : acts;
}

CTaskComplexChatWithPartner::~CTaskComplexChatWithPartner()
{
    if (conversation && conversationStarted)
        CPedConversation::EndPedConversation();
}

CTask* CTaskComplexChatWithPartner::Duplicate() const
{
    return new CTaskComplexChatWithPartner(requesterTag, partner, leader, actsLeft, conversation, fallback,
                                           meetingFraction, standPoint);
}

bool CTaskComplexChatWithPartner::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    const bool agreed = CTaskComplex::RequestAbort(ped, urgency, event);
    if (agreed && conversation && conversationStarted) {
        CPedConversation::EndPedConversation();
        // Cleared so that the destructor doesn't end the conversation a second time.
        conversationStarted = 0;
    }
    return agreed;
}

void CTaskComplexChatWithPartner::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 1204))
        return;
    // A loader has to read these fields in exactly this order and width, because the record
    // carries no field names.
    CTaskSaveRecord::WritePedHandle(partner);
    CTaskSaveRecord::WriteText(requesterTag, sizeof(requesterTag));
    CTaskSaveRecord::WriteU8(leader);
    CTaskSaveRecord::WriteF32(meetingFraction);
    CTaskSaveRecord::WriteU8(actsLeft);
    CTaskSaveRecord::WriteU8(conversation);
    CTaskSaveRecord::WriteU8(fallback);
    CTaskSaveRecord::WriteVec3(standPoint);
}

CTask* CTaskComplexChatWithPartner::MakeFirstChild(CPedEntity* ped)
{
    // The leader alone opens the conversation. If that fails, the fallback flag turns the chat
    // into wordless small talk; without it the task ends before it begins.
    if (leader && conversation) {
        if (CPedConversation::StartPedConversation(ped, partner))
            conversationStarted = 1;
        else if (fallback)
            conversation = 0;
        else
            return nullptr;
    }
    return CTaskComplexPartnerBase::MakeFirstChild(ped);
}

CTask* CTaskComplexChatWithPartner::MakeActTask(CPedEntity*)
{
    // The leader may have dropped to small talk after both tasks were made, so the partner takes
    // over the leader's current flag before choosing its act.
    if (!leader && partner && partner->mind)
        if (auto* theirs = static_cast<CTaskComplexChatWithPartner*>(partner->mind->FindTaskInPrimaryChains(1204)))
            conversation = theirs->conversation;
    CTaskComplexTaskList* list = NewActList(partner, 0.001f);
    // The count was already lowered: 3 acts left gives pair 0, and 0 left gives pair 3.
    const int32_t line = 3 - actsLeft;
    if (conversation && line >= 0 && line < CPedConversation::kLines / 2) {
        // Line pair n of the script: the leader's line, then its partner's; the last pair ends the chat.
        const PedConversation& chat = CPedConversation::ms_ped;
        // Must come before the lines are built, since they receive actsLeft and compare it with
        // the partner's.
        if (line == chat.exchanges)
            actsLeft = 0;
        const auto speech = static_cast<int16_t>(chat.lines[2 * line + (leader ? 0 : 1)]);
        Add(list, new CTaskComplexChatLine(leader ? 1 : 0, partner, actsLeft, speech));
        Add(list, new CTaskComplexChatLine(leader ? 0 : 1, partner, actsLeft, speech));
        return list;
    }
    // Derives the times from the spot and the act instead of rolling them. A sum of 32 gives f =
    // 0.25, so t1 is 4250 ms and t2 is 5750 ms; together they make about 10 seconds. The mask
    // keeps f in 0 to 127/128 even for a negative sum.
    const float sum = standPoint.x + standPoint.y + standPoint.z + 16.0f * static_cast<float>(actsLeft);
    const float f = static_cast<float>(static_cast<int32_t>(sum) & 127) / 128.0f;
    const int32_t t1 = static_cast<int32_t>(f * 3000.0f + 3500.0f);
    const int32_t t2 = static_cast<int32_t>((1.0f - f) * 3000.0f + 3500.0f);
    if (leader) {
        Add(list, new CTaskSimpleChat(t1));
        Add(list, new CTaskSimpleHoldStill(t2, 0, 0, 8.0f));
    } else {
        Add(list, new CTaskSimpleHoldStill(t1, 0, 0, 8.0f));
        Add(list, new CTaskSimpleChat(t2));
    }
    return list;
}

// ---- Shove ----

CTaskComplexPartnerShove::CTaskComplexPartnerShove(const char*, CPedEntity* other, uint8_t leaderFlag, uint8_t acts,
                                                   float fraction, const CVec3& spot)
    : CTaskComplexPartnerBase(1209, other, leaderFlag, fraction, spot)
{
    actsLeft = acts;
}

CTask* CTaskComplexPartnerShove::Duplicate() const
{
    return new CTaskComplexPartnerShove(nullptr, partner, leader, actsLeft, meetingFraction, standPoint);
}

CTask* CTaskComplexPartnerShove::MakeActTask(CPedEntity*)
{
    CTaskComplexTaskList* list = NewActList(partner, 0.001f);
    Add(list, new CTaskSimplePlayAnim(0, leader ? 164 : 142, false, 4.0f));
    return list;
}

// ---- One line of a conversation ----

CTaskComplexChatLine::CTaskComplexChatLine(uint8_t speakerFlag, CPedEntity* other, int32_t lines, int16_t speech)
    : speaker(speakerFlag), linesLeft(lines), speechId(speech)
{
    TrackRef(partner, other);
}

CTaskComplexChatLine::~CTaskComplexChatLine() { UntrackRef(partner); }

CTask* CTaskComplexChatLine::Duplicate() const
{
    // The copy keeps done but starts its count of silent frames from zero.
    auto* copy = new CTaskComplexChatLine(speaker, partner, linesLeft, speechId);
    if (copy)
        copy->done = done;
    return copy;
}

CTask* CTaskComplexChatLine::MakeFirstChild(CPedEntity* ped)
{
    if (!partner)
        return nullptr;
    // The listener's wait is practically endless; SuperviseChild cuts it short once the line is
    // done.
    if (!speaker)
        return new CTaskSimpleHoldStill(999999, 0, 0, 8.0f);
    if (speechId >= 0)
        ped->Speak(speechId, 0, 0, 0, 0, 0, 1.0f);
    CPlayerSightings::Offer(1, ped);
    // These three lines are spoken with one of the clips 166 to 168, picked at random, in place of
    // the usual chat clip.
    if (speechId == 164 || speechId == 167 || speechId == 168)
        return new CTaskSimplePlayAnim(0, 166 + GameRandomBelow(3), false, 4.0f);
    return new CTaskSimpleChat(999999);
}

CTask* CTaskComplexChatLine::SuperviseChild(CPedEntity* ped)
{
    if (!partner)
        return nullptr;
    // Acts on a flag set in an earlier frame, by this ped or by its partner. If the child refuses
    // to abort, the request is repeated next frame.
    if (done && child && child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
        return nullptr;
    auto* other = partner->mind ? static_cast<CTaskComplexChatLine*>(partner->mind->FindTaskInPrimaryChains(1218))
                                : nullptr;
    if (other) {
        // A partner with fewer lines left is already further on, so this line ends to catch up.
        // Two peds in the same role have also slipped out of step, and the check below ends this
        // one.
        if (other->linesLeft < linesLeft)
            done = 1;
        if (!other->done && other->speaker == speaker)
            done = 1;
    }
    if (speaker && !ped->IsSpeaking()) {
        // The speaker has fallen silent and the partner is listening, so both lines end together
        // and the roles can swap.
        if (other && !other->done && !other->speaker) {
            done = 1;
            other->done = 1;
        }
        // Covers a partner who isn't listening. The count is compared before it rises, so
        // kSilentFrames silent frames pass and the next one ends the line.
        if (frames++ > kSilentFrames - 1) {
            done = 1;
            if (other)
                other->done = 1;
        }
    }
    return child;
}

// ---- Hand signal step ----

CTask* CTaskSimpleHandSignal::Duplicate() const
{
    auto* copy = new CTaskSimpleHandSignal;
    if (copy)
        copy->started = started;
    return copy;
}

bool CTaskSimpleHandSignal::Perform(CPedEntity* ped)
{
    // A signal that can't be seen is skipped by reporting the step as finished.
    if (!ped->IsBoundingSphereInView() || !ped->mind)
        return true;
    CPedTaskManager& tasks = ped->mind->taskManager;
    CTask* signing = tasks.GetSecondary(4);
    // The sign runs as a secondary task, so this step waits until slot 4 no longer holds type 426.
    if (started)
        return !signing || signing->GetTypeId() != 426;
    if (signing) {
        if (signing->GetTypeId() == 426)
            return true;
        // Another task in the slot is asked to stop, and the sign is assigned in a later frame
        // once the slot is empty.
        signing->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr);
        return false;
    }
    tasks.AssignSecondary(new CTaskComplexGangHandSign(-1, 4.0f), 4);
    started = 1;
    return false;
}
