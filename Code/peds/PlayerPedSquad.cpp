/*
 * Turns the squad buttons, scripted locks and combat events into orders for the followers the
 * player leads. ProcessSquadCommands reads the buttons and passes on to TryRecruit, SetSquadOrder,
 * a dismissal or a dropped lock-on. Events for the squad are copied, wrapped by GiveSquad and
 * offered to it, except attack orders, which go through TakeEventAbout. The squad's followFlag is
 * shared state: while it is zero, OrderSquadToAttack and ForwardEventToSquad do nothing.
 * MakeSquadNonTargetable and RestoreSquadTargetable work as a pair through squadTargetableBits.
 */
#include <algorithm>
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/SprayTagRegistry.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/RadarMap.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/tasks/TaskLists.h"

namespace {

constexpr uint32_t kFlagSquadBlocked = 1u << 8;
// While set, SetSquadOrder refuses hold orders; the next bit is the mirror image and makes it
// refuse follow orders.
constexpr uint32_t kFlagFollowLocked = 1u << 9;
constexpr uint32_t kFlagHoldLocked = 1u << 10;
constexpr int32_t kRecruitGang = 8;
constexpr int32_t kPolice = 6;
constexpr int32_t kHoldToDismissMs = 1200;
constexpr int32_t kPlayerOrdersAllocator = 5;
constexpr int32_t kFlagLeftPlayerSquad = 52;
constexpr int32_t kFlagSquadBlip = 64 + 13;
constexpr int32_t kFlagUntargetableFollower = 64 + 14;
constexpr int32_t kFlagSpeechTrigger = 64 + 42;
constexpr uint64_t kEntityCollides = 1ull << 0;
constexpr uint64_t kEntityVisible = 1ull << 7;
constexpr uint32_t kObjectTargetable = 1u << 9;

// One raised flag is enough for TryRecruit to take peds of other types and to allow up to seven
// followers whatever the earned limit is.
bool AnyRecruitCheat() { return CCheatCodes::flags[84] || CCheatCodes::flags[85] || CCheatCodes::flags[86]; }

bool IsGangType(int32_t type) { return type >= 7 && type <= 16; }

// A step of 1.0 is 20 ms, so 1.5 gives 30; fractions of a millisecond are cut off.
int32_t RawStepMs() { return static_cast<int32_t>(CFrameClock::timeStepRaw / 50.0f * 1000.0f); }

void AddHeldMs(uint16_t& timer)
{
    // The sum is capped at 65535 because a 16-bit timer that wrapped would fall back below the
    // dismissal time during a long hold. A negative step adds nothing.
    timer = static_cast<uint16_t>(std::min(static_cast<int32_t>(timer) + std::max(RawStepMs(), 0), 0xFFFF));
}

// Hands the squad an event from the player wrapped for squads; false when the pool is full or the squad refuses it.
bool GiveSquad(CPedEntity* player, CPedSquad* squad, CEvent* event)
{
    if (!event)
        return false;
    // The wrapper is a local, so it is gone once TakeEvent has returned.
    CEventForGroup wrapper(player, event);
    return squad->TakeEvent(&wrapper);
}

float DistanceToSegment2D(const CVec3& point, const CVec3& a, const CVec3& b)
{
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float px = point.x - a.x, py = point.y - a.y;
    const float lengthSq = ex * ex + ey * ey;
    // Clamping t keeps the nearest point on the segment. With a = (0,0), b = (10,0) and point
    // (12,3), t is 1.2, becomes 1, and the distance is about 3.6. A segment of zero length
    // measures from a.
    float t = lengthSq > 0.0f ? (px * ex + py * ey) / lengthSq : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float dx = px - ex * t, dy = py - ey * t;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

// ---- The squad buttons ----

void CPlayerPedEntity::ProcessSquadCommands(CControlPad* pad)
{
    // Each button has its own hold timer in playerData: a short press becomes an order on release,
    // a long one a dismissal.
    if (!playerData)
        return;
    CPlayerData& data = *playerData;
    const bool blocked = (data.flags & kFlagSquadBlocked) != 0;
    // Without a squad there is nothing to command.
    if (CPedSquad* squad = Squad(); squad && pad) {
        // The lock wins over the second target; the free-aim target counts only on device kind 2.
        CWorldEntity* t = target ? target : secondTarget;
        if (!t && CInputDevices::GetActiveDeviceKind() == 2)
            t = freeAimTarget;
        const int32_t n = squad->FollowerTotal();
        const bool onFoot = CPlayerRecord::GetVehicle(-1, false) == nullptr;
        // Every follower place is looked at: places emptied by a dismissal leave gaps before the followers that stay.
        bool gang = false;
        if (onFoot)
            for (int32_t i = 0; i < CPedSquad::kLeaderSlot; ++i)
                if (const CPedEntity* m = squad->members.slots[i])
                    gang = gang || m->pedType == kRecruitGang;
        // An empty squad counts as having a target, which keeps the dismissal timers from running
        // with nobody to dismiss.
        const bool hasTarget = n == 0 || t;
        CPedEntity* targetPed = AsPed(t);
        auto dismiss = [&]() {
            Speak(n == 1 ? 150 : 149);
            squad->ExpelFollowers(true);
        };

        if (onFoot) {
            if (!hasTarget && pad->IsGangFollowPressed(gang, true)) {
                // At 20 ms a frame the sixtieth frame reaches 1200. The timer also runs while
                // blocked, so a block lifted during the hold lets the dismissal through at once.
                AddHeldMs(data.followWidgetTimer);
                if (data.followWidgetTimer >= kHoldToDismissMs && !blocked)
                    dismiss();
            } else {
                if (t) {
                    if (targetPed && !squad->HasFollower(targetPed) &&
                        (targetPed->pedType == kRecruitGang || AnyRecruitCheat()) &&
                        pad->IsGangFollowPressed(true, false) && !blocked)
                        TryRecruit(targetPed);
                } else if (n > 0 && pad->IsGangFollowReleased(gang)) {
                    // This path does not test blocked: a blocked squad can still be told to
                    // follow, but not to hold.
                    SetSquadOrder(true, true, false);
                }
                data.followWidgetTimer = 0;
            }
        }
        // Leaves before the hold button and the police pass; holdWidgetTimer keeps its value until
        // the block ends.
        if (blocked)
            return;
        if (onFoot) {
            if (!hasTarget && pad->IsGangHoldPressed(gang, true)) {
                AddHeldMs(data.holdWidgetTimer);
                if (data.holdWidgetTimer >= kHoldToDismissMs)
                    dismiss();
            } else {
                if (t) {
                    // Holding at a recruitable ped outside the squad drops the lock-on instead of
                    // giving an order.
                    if (targetPed && targetPed->pedType == kRecruitGang && !squad->HasFollower(targetPed) &&
                        pad->IsGangHoldPressed(true, false))
                        DropLockOn(this);
                } else if (n > 0 && pad->IsGangHoldReleased(gang)) {
                    SetSquadOrder(false, true, false);
                }
                data.holdWidgetTimer = 0;
            }
        }
    } else if (blocked) {
        return;
    }

    // The player's gang hates the police while the player is wanted.
    if ((CFrameClock::frameCounter & 31) != 6)
        return;
    // Only frames whose counter leaves 6 when divided by 32 get this far, so relations can trail
    // the wanted level by that many frames.
    const CWantedState* wanted = CPlayerRecord::GetWanted(-1);
    const bool isWanted = wanted && wanted->level >= 1;
    const uint32_t police = CPedTypeRelations::TypeBit(kPolice);
    const int32_t count = CEntityPools::ms_pedPool ? CEntityPools::ms_pedPool->m_count : 0;
    for (int32_t i = 0; i < count; ++i) {
        CPedEntity* ped = static_cast<CPedEntity*>(CEntityPools::PedAt(i));
        if (!ped || ped->pedType != kRecruitGang)
            continue;
        // The relation sits on each ped, not on the type, so it is written again on every pass to
        // reach peds that have entered the pool since.
        if (isWanted)
            CPedTypeRelations::AddRelation(ped->relationWords, 4, police);
        else
            CPedTypeRelations::RemoveRelation(ped->relationWords, 4, police);
    }
}

// Checks run from silent refusals to spoken ones, and nothing about the ped's membership changes
// until all have passed. The ped then leaves its old squad, gets a follow task and is enlisted,
// and only after that is the squad told of it.
void CPlayerPedEntity::TryRecruit(CPedEntity* ped)
{
    if (!ped)
        return;
    if (ped->HasPedFlag(kFlagSpeechTrigger)) {
        Speak(82);
        return;
    }
    if (ped->mind && ped->mind->taskManager.FindCurrentTaskOfType(1000))
        return;
    if (ped->pedType != kRecruitGang && !AnyRecruitCheat())
        return;
    // Squad() is null without playerData, so this test also covers the use of playerData below.
    CPedSquad* squad = Squad();
    if (!squad || squad->Contains(ped))
        return;

    voiceEmitter.ForcePlayerMood(-1, 10000, 1, -1, -1);
    Speak(127, 0, 1);

    const int32_t n = squad->FollowerTotal();
    // The smaller limit counts: with 4 and 2, a third follower is refused because 2 is not below
    // 2.
    int32_t limit = std::min(CStatTracker::GetRecruitLevel(), playerData->RecruitLimit());
    const float stat181 = CStatTracker::ReadValue(181);
    if (stat181 == 1.0f || stat181 == 2.0f)
        limit = 0;
    if (!((AnyRecruitCheat() && n < 7) || n < limit)) {
        ped->Speak(125, 2500, 1);
        if (ped->mind)
            ped->mind->eventQueue.Post(CEventKind94(this), 0);
        return;
    }

    // Done before Enlist so that the ped is not listed in two squads at once.
    if (CPedSquad* other = FindSquadOfPed(ped); other && other != squad)
        other->Expel(ped);
    if (ped->mind) {
        if (CTask* follow = new CTaskComplexFollowGroupOrders(CPedSquad::IndexOf(squad), 0)) {
            CEventScriptOrder order(3, follow, 0);
            ped->mind->eventQueue.Post(order, 0);
        }
    }
    squad->Enlist(ped);
    squad->Update();
    ped->ArmWithDefaultWeapon();
    GiveSquad(this, squad, CEventKind90(ped).Copy());
    ped->SetPedFlag(kFlagLeftPlayerSquad, false);
    ped->SetPedFlag(kFlagSquadBlip, true);
    CStatTracker::AddValue(238, 1.0f);
    CStatTracker::DisplayStatIncrease(0, 336, 1.0f);
    const int32_t blip =
        CRadarMap::AddBlipForEntity(BLIP_PED, CEntityPools::PedHandle(ped), CHudColours::GetPacked(1), 2, "CODEPLR");
    CRadarMap::SetBlipScale(blip, 2);
    CRadarMap::SetBlipFriendly(blip, true);
    squad->recruitValue = 120.0f;
    ped->Speak(126, 2500, 1);
}

// ---- Orders ----

void CPlayerPedEntity::SetSquadOrder(bool follow, bool speak, bool forced)
{
    // The forced argument skips only the empty-squad test, so a lock can set the order before
    // anyone has joined; the locks themselves still apply.
    CPedSquad* squad = Squad();
    if (!squad || !playerData)
        return;
    const uint32_t flags = playerData->flags;
    // Each lock refuses the opposite order, so with both set every order is refused, forced or
    // not.
    if ((!follow && (flags & kFlagFollowLocked)) || (follow && (flags & kFlagHoldLocked)))
        return;
    const int32_t n = squad->FollowerTotal();
    if (!forced && n == 0)
        return;
    squad->followFlag = follow ? 1 : 0;
    squad->SetDefaultTaskAllocator(kPlayerOrdersAllocator);
    if (follow) {
        // The probe is never sent. It only lets the squad choose a response, whose type is then
        // carried by the event that is sent.
        CEventKind71 probe(0, nullptr);
        probe.ChooseSquadResponse(squad);
        if (probe.HasResponse()) {
            CEventKind76 answer(2, this);
            answer.responseTaskType = probe.responseTaskType;
            GiveSquad(this, squad, answer.Copy());
        }
    }
    if (!speak || n == 0)
        return;
    if (!follow) {
        Speak(n == 1 ? 160 : 159);
        return;
    }
    const float x = squad->FarthestFollowerDistance();
    const int32_t band = x < 3.0f ? 0 : (x < 10.0f ? 1 : 2);
    static const int32_t kOne[3] = {156, 154, 152};
    static const int32_t kSeveral[3] = {155, 153, 151};
    Speak(n == 1 ? kOne[band] : kSeveral[band]);
}

// Locking gives a silent forced follow order, which a hold lock would refuse. Unlocking only
// clears the flag and leaves the current order standing.
void CPlayerPedEntity::SetSquadFollowLocked(bool on)
{
    if (!playerData)
        return;
    if (!on) {
        playerData->flags &= ~kFlagFollowLocked;
        return;
    }
    playerData->flags |= kFlagFollowLocked;
    SetSquadOrder(true, false, true);
}

void CPlayerPedEntity::SetSquadHoldLocked(bool on)
{
    if (!playerData)
        return;
    if (!on) {
        playerData->flags &= ~kFlagHoldLocked;
        return;
    }
    playerData->flags |= kFlagHoldLocked;
    CPedSquad* squad = Squad();
    // A follow lock already in place wins: the hold flag is stored, but the squad goes on
    // following.
    if (squad && !(playerData->flags & kFlagFollowLocked)) {
        squad->followFlag = 0;
        squad->SetDefaultTaskAllocator(kPlayerOrdersAllocator);
    }
}

void CPlayerPedEntity::OrderSquadToAttack()
{
    CPedSquad* squad = Squad();
    if (!squad || squad->FollowerTotal() == 0 || !squad->followFlag)
        return;
    // The old responses are cleared even when no victim is found afterwards.
    squad->orders.ClearResponseTables();
    CWorldEntity* t = target;
    if (!t && CInputDevices::GetActiveDeviceKind() == 2)
        t = freeAimTarget;
    CPedEntity* victim = AsPed(t);
    if (t && !victim) {
        const bool targetableObject = t->GetType() == ENTITY_TYPE_OBJECT &&
                                      (static_cast<CObjectEntity*>(t)->objectFlags & kObjectTargetable);
        // Aiming at a tag or a targetable object cancels the order. Other non-ped targets, such as
        // vehicles, fall through to the search.
        if (CSprayTagRegistry::IsTagEntity(t) || targetableObject)
            return;
    }
    if (!victim)
        victim = FindSquadTarget();
    if (!victim)
        return;
    squad->TakeEventAbout(this, victim);
}

CPedEntity* CPlayerPedEntity::FindSquadTarget()
{
    const CVec3 from = CPlayerRecord::GetPosition(-1);
    const CVec3& front = CGameCamera::GetViewDirection();
    const float length = std::sqrt(front.x * front.x + front.y * front.y);
    if (length <= 0.0f)
        return nullptr;
    const CVec3 to(from.x + front.x / length * 100.0f, from.y + front.y / length * 100.0f, from.z);
    const CPedSquad* squad = Squad();
    CPedEntity* best = nullptr;
    float bestScore = 99999.9f;
    const int32_t count = CEntityPools::ms_pedPool ? CEntityPools::ms_pedPool->m_count : 0;
    for (int32_t i = 0; i < count; ++i) {
        CPedEntity* ped = static_cast<CPedEntity*>(CEntityPools::PedAt(i));
        if (!ped || !ped->IsLiving() || ped->IsPlayerType() || ped->pedType == kRecruitGang ||
            (squad && squad->Contains(ped)))
            continue;
        const CVec3& at = ped->GetPosition();
        float d = DistanceToSegment2D(at, from, to);
        const float away = std::sqrt((at.x - from.x) * (at.x - from.x) + (at.y - from.y) * (at.y - from.y));
        // A ped 4 off the line and 30 away scores 4 + 10 * 0.2 = 6. If it is of a gang type, this
        // becomes 6 * 0.5 - 2 = 1, ahead of a nearby civilian 2 off the line.
        if (away > 20.0f)
            d += (away - 20.0f) * 0.2f;
        if (IsGangType(ped->pedType))
            d = std::max(d * 0.5f - 2.0f, 0.0f);
        if (d < bestScore) {
            bestScore = d;
            best = ped;
        }
    }
    return best;
}

void CPlayerPedEntity::ForwardEventToSquad(const CEvent& event)
{
    CPedSquad* squad = Squad();
    if (!squad || !event.SourceEntity() || squad->FollowerTotal() == 0 || !squad->followFlag)
        return;
    // The caller keeps its event; the squad is given a copy.
    GiveSquad(this, squad, event.Copy());
}

void CPlayerPedEntity::MakeSquadNonTargetable()
{
    CPedSquad* squad = Squad();
    if (!squad)
        return;
    for (int32_t i = 0; i < CPedSquad::kLeaderSlot; ++i) {
        CPedEntity* m = squad->members.slots[i];
        if (!m || m->creatorKind == PED_CREATOR_MISSION)
            continue;
        m->m_flags &= ~(kEntityCollides | kEntityVisible);
        // The old flag is saved before it is overwritten. Calls must alternate with
        // RestoreSquadTargetable, since a second one in a row would save the value set here.
        squadTargetableBits[i] = m->HasPedFlag(kFlagUntargetableFollower) ? 1 : 0;
        m->SetPedFlag(kFlagUntargetableFollower, true);
    }
}

// Saved bits are matched by slot, so followers must still be in the places they had when the bits
// were stored.
void CPlayerPedEntity::RestoreSquadTargetable()
{
    CPedSquad* squad = Squad();
    if (!squad)
        return;
    for (int32_t i = 0; i < CPedSquad::kLeaderSlot; ++i) {
        CPedEntity* m = squad->members.slots[i];
        if (!m || m->creatorKind == PED_CREATOR_MISSION)
            continue;
        m->m_flags |= kEntityVisible;
        // Followers in a vehicle become visible again but do not get their collision bit back
        // here.
        if (!m->IsInVehicle())
            m->m_flags |= kEntityCollides;
        m->SetPedFlag(kFlagUntargetableFollower, squadTargetableBits[i] != 0);
    }
}
