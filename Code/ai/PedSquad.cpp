/*
 * Runs a fixed table of ped squads: who belongs to each, which event it is to answer, and when its
 * entry is taken or given back. Allocate marks an entry in use and empties it; UpdateAll then
 * updates each used entry, members before orders, and frees it once nobody is left. During play,
 * members leave through VacateSlot, which undoes what joining did to the ped. TakeEvent filters
 * offered events and leaves at most one pending for the orders. SpawnSquad builds a whole gang
 * squad by these same steps, and the free functions at the end look peds up in the table.
 */
#include "Code/ai/PedSquad.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquadTaskAllocator.h"
#include "Code/ai/PlacementQueries.h"
#include "Code/camera/GameCamera.h"
#include "Code/hud/RadarMap.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/render/GamePlugins.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/TaskLists.h"

// The entries live as long as the program and are reused, not created anew. The in-use mark at the
// same index tells whether one is taken.
CPedSquad CPedSquad::squadTable[CPedSquad::kSquads];

namespace {

constexpr int32_t kFlagLeftPlayerSquad = 52;
constexpr int32_t kFlagSquadVehicle = 64 + 25;
constexpr int32_t kFlagSquadBlip = 64 + 13;
constexpr int32_t kFlagKeepAtAnyDistance = 64 + 14;
constexpr int32_t kBlipKindPed = 2;
constexpr int32_t kFirstGangType = 7;
constexpr int32_t kMaxSpawned = 8;

CWorldEntity** TrackSlot(CPedEntity** slot) { return reinterpret_cast<CWorldEntity**>(slot); }

void ParkDecisionTable(CPedEntity* ped)
{
    // The counterpart is RestoreDecisionTable in VacateSlot: each non-player that joins has its
    // own table parked and gets it back on leaving. Players are skipped on both sides.
    if (!ped->IsPlayerType() && ped->mind)
        ped->mind->SetDecisionTable(0);
}

// The result stays below 1, at most 65535/65536, so multiplying by 8 and cutting gives 0 to 7 and
// never 8.
float Fraction16() { return static_cast<float>(GameRandom() & 0xFFFF) / 65536.0f; }

// Float rounding can lift the largest 31-bit value to exactly 1, so this suits scaling but not
// picking an index.
float Unit31() { return static_cast<float>(GameRandom()) * (1.0f / 2147483648.0f); }

float DistanceSquared(const CPedEntity* a, const CPedEntity* b)
{
    return (a->GetPosition() - b->GetPosition()).LengthSquared();
}

} // namespace

CPedSquad::CPedSquad()
{
    // Members and orders reach their squad through these back pointers, which stay valid because
    // table entries do not move.
    members.squad = this;
    orders.squad = this;
}

// At program exit the peds and the pools behind the events and templates may already be gone: the squad forgets
// them without touching them.
CPedSquad::~CPedSquad()
{
    for (CPedEntity*& slot : members.slots)
        slot = nullptr;
    orders.Forget();
}

// ---- Membership ----

void CPedSquad::VacateSlot(int32_t slot)
{
    // Empty and out-of-range slots are passed over, so callers can loop over slots without
    // checking them first.
    if (slot < 0 || slot >= kMembers || !members.slots[slot])
        return;
    CPedEntity* ped = members.slots[slot];
    // The tracking is tied to the address of this slot. Left in place, it would still link the old
    // ped to a slot that may soon hold another.
    ped->UntrackPointer(TrackSlot(&members.slots[slot]));
    if (!ped->IsPlayerType()) {
        if (ped->HasPedFlag(kFlagSquadBlip)) {
            CRadarMap::RemoveBlipsForEntity(kBlipKindPed, CEntityPools::PedHandle(ped));
            ped->SetPedFlag(kFlagSquadBlip, false);
        }
        if (ped->mind)
            ped->mind->RestoreDecisionTable();
        // The mark is set only while a leader with player data is still in the slot. That is why
        // followers should be vacated before the leader, as the rising loop of ClearMembers does
        // for the slots below kLeaderSlot.
        if (const CPedEntity* leader = LeaderPed(); leader && leader->playerData)
            ped->SetPedFlag(kFlagLeftPlayerSquad, true);
    }
    members.slots[slot] = nullptr;
}

// An unarmed ped joining a population squad may pick up a cigarette or a bottle.
static void GiveJoiningProp(const CPedSquad& squad, CPedEntity* ped)
{
    if (squad.scriptOwned || ped->CurrentWeaponType() != 0)
        return;
    // The roll is 0 to 99: 0 to 32 gives a cigarette, 33 to 65 a bottle, and 66 to 99 nothing.
    const int32_t roll = static_cast<int32_t>(Fraction16() * 100.0f);
    uint16_t model = CPedSquad::kNoPropModel;
    if (roll <= 32)
        model = CPedSquad::cigaretteModel;
    else if (roll <= 65)
        model = CPedSquad::bottleModel;
    if (model != CPedSquad::kNoPropModel)
        ped->GiveCarriedObject(model, false);
}

void CPedSquad::Enlist(CPedEntity* ped)
{
    if (!ped)
        return;
    // The flags are brought up to date before the membership test, so enlisting a ped that already
    // belongs still refreshes them.
    ped->SetPedFlag(kFlagSquadVehicle, false);
    if (const CPedEntity* leader = LeaderPed(); leader && leader->playerData)
        ped->SetPedFlag(kFlagLeftPlayerSquad, false);
    if (Contains(ped))
        return;
    // The first free follower slot is taken. When all are full the ped is left out without any
    // report, so a caller that needs to know must ask Contains.
    for (int32_t i = 0; i < kLeaderSlot; ++i)
        if (!members.slots[i]) {
            TrackRef(members.slots[i], ped);
            ParkDecisionTable(ped);
            GiveJoiningProp(*this, ped);
            return;
        }
}

void CPedSquad::AppointLeader(CPedEntity* ped)
{
    if (!ped)
        return;
    // A ped who was a follower leaves that slot first, or it would stand in the squad twice. This
    // also brings its decision table back, so it has to be parked again below.
    for (int32_t i = 0; i < kLeaderSlot; ++i)
        if (members.slots[i] == ped)
            VacateSlot(i);
    // The old leader leaves the squad altogether and is not moved to a follower slot.
    if (members.slots[kLeaderSlot])
        VacateSlot(kLeaderSlot);
    TrackRef(members.slots[kLeaderSlot], ped);
    ParkDecisionTable(ped);
    GiveJoiningProp(*this, ped);
}

void CPedSquad::Expel(const CPedEntity* ped)
{
    if (!ped)
        return;
    for (int32_t i = 0; i < kMembers; ++i)
        if (members.slots[i] == ped)
            VacateSlot(i);
}

void CPedSquad::ClearMembers()
{
    for (int32_t i = 0; i < kMembers; ++i)
        VacateSlot(i);
}

void CPedSquad::ExpelFollowers(bool keepMissionPeds)
{
    // Vacating by index is fine inside the loop, since slots are emptied in place and the others
    // do not shift.
    for (int32_t i = 0; i < kLeaderSlot; ++i)
        if (const CPedEntity* ped = members.slots[i]; ped && !(keepMissionPeds && ped->creatorKind == PED_CREATOR_MISSION))
            VacateSlot(i);
}

void CPedSquad::ExpelSomeFollowers(int32_t n)
{
    // Only peds actually put out count towards n. With n = 2, a mission ped in slot 0 and others
    // in slots 1 to 3, slots 1 and 2 are emptied.
    for (int32_t i = 0; i < kLeaderSlot && n > 0; ++i)
        if (const CPedEntity* ped = members.slots[i]; ped && ped->creatorKind != PED_CREATOR_MISSION) {
            VacateSlot(i);
            --n;
        }
}

void CPedSquad::PromoteFollower()
{
    if (members.slots[kLeaderSlot])
        return;
    // The occupied slot with the lowest index wins, whatever the distance or health. UpdateMembers
    // therefore removes the dead first. No joining prop is rolled for, as the ped is already a
    // member.
    for (int32_t i = 0; i < kLeaderSlot; ++i)
        if (CPedEntity* ped = members.slots[i]) {
            VacateSlot(i);
            TrackRef(members.slots[kLeaderSlot], ped);
            ParkDecisionTable(ped);
            return;
        }
}

void CPedSquad::UpdateMembers()
{
    // The order matters: dead followers go first so that none can be promoted, then a dead leader,
    // then the promotion, and only then the distance check, which needs a leader to measure from.
    // A dead player keeps the lead.
    for (int32_t i = 0; i < kLeaderSlot; ++i)
        if (const CPedEntity* ped = members.slots[i]; ped && !ped->IsLiving())
            VacateSlot(i);
    if (const CPedEntity* leader = LeaderPed(); leader && !leader->IsLiving() && !leader->IsPlayerType())
        VacateSlot(kLeaderSlot);
    if (!LeaderPed()) {
        PromoteFollower();
        if (!LeaderPed())
            return;
    }
    const CPedEntity* leader = LeaderPed();
    // Squared once here so that each follower can be compared without a square root.
    const float limit = members.separationDistance * members.separationDistance;
    for (int32_t i = 0; i < kLeaderSlot; ++i) {
        const CPedEntity* ped = members.slots[i];
        // Peds in different areas (an interior and the street) are never dropped for distance.
        if (ped && !ped->HasPedFlag(kFlagKeepAtAnyDistance) && DistanceSquared(ped, leader) > limit &&
            ped->m_area == leader->m_area)
            VacateSlot(i);
    }
}

bool CPedSquad::HasFollower(const CPedEntity* ped) const
{
    if (!ped)
        return false;
    for (int32_t i = 0; i < kLeaderSlot; ++i)
        if (members.slots[i] == ped)
            return true;
    return false;
}

bool CPedSquad::Contains(const CPedEntity* ped) const
{
    return ped && (HasFollower(ped) || LeaderPed() == ped);
}

int32_t CPedSquad::FollowerTotal() const
{
    int32_t n = 0;
    for (int32_t i = 0; i < kLeaderSlot; ++i)
        n += members.slots[i] != nullptr;
    return n;
}

int32_t CPedSquad::MemberTotal() const { return FollowerTotal() + (LeaderPed() != nullptr); }

// ---- The table ----

static void Empty(CPedSquad& squad)
{
    // Clearing scriptOwned makes a reused entry start as a population squad, whatever it was
    // before.
    squad.ClearMembers();
    squad.orders.Clear();
    squad.scriptOwned = 0;
}

int32_t CPedSquad::Allocate()
{
    // The lowest free index is handed out, and -1 means that the table is full.
    for (int32_t i = 0; i < kSquads; ++i)
        if (!squadInUse[i]) {
            squadInUse[i] = 1;
            Empty(squadTable[i]);
            return i;
        }
    return -1;
}

void CPedSquad::Disband(int32_t index)
{
    if (index < 0 || index >= kSquads || !squadInUse[index])
        return;
    squadInUse[index] = 0;
    Empty(squadTable[index]);
}

void CPedSquad::DismissFollowers(int32_t index)
{
    if (index >= 0 && index < kSquads && squadInUse[index])
        squadTable[index].ExpelFollowers(false);
}

void CPedSquad::ClearAll()
{
    // The generation goes back to 1 for each entry, including those not in use.
    for (int32_t i = 0; i < kSquads; ++i) {
        if (squadInUse[i]) {
            squadInUse[i] = 0;
            Empty(squadTable[i]);
        }
        squadHandleGeneration[i] = 1;
    }
}

void CPedSquad::InitAll()
{
    // Empties each entry but leaves the in-use marks as they are; ClearAll is the one that resets
    // those.
    for (CPedSquad& squad : squadTable)
        Empty(squad);
}

int32_t CPedSquad::IndexOf(const CPedSquad* squad)
{
    // Compares addresses, so null or a squad outside the table gives -1.
    for (int32_t i = 0; i < kSquads; ++i)
        if (squad == &squadTable[i])
            return i;
    return -1;
}

void CPedSquad::SetDefaultTaskAllocator(int32_t index)
{
    // The index names a kind of allocator, not a squad. The old tasks are cleared even when no
    // allocator is found, which leaves the squad without default tasks.
    orders.defaultAllocator = CPedSquadTaskAllocator::OfKind(index);
    CPedSquadOrders::ClearTable(orders.defaultTasks);
    if (orders.defaultAllocator)
        orders.defaultAllocator->Assign(this, nullptr);
}

void CPedSquad::RefreshDefaultTask(CPedEntity* ped)
{
    // Only this ped's default tasks are dropped and assigned again, whereas
    // SetDefaultTaskAllocator clears the whole table and passes null for the ped.
    CPedSquadOrders::ClearTasks(orders.defaultTasks, ped);
    if (orders.defaultAllocator)
        orders.defaultAllocator->Assign(this, ped);
}

bool CPedSquad::TakeEvent(CEvent* event)
{
    // The type test is what makes the cast below valid: only a wrapper of type 47 is taken.
    if (!event || event->TypeId() != 47)
        return false;
    CEventForGroup* offered = static_cast<CEventForGroup*>(event);
    CEvent* wrapped = offered->wrapped;
    if (!wrapped || !offered->ConcernsSquad(this) || !wrapped->ConcernsSquad(this))
        return false;
    // A squad does not answer its own members.
    const CWorldEntity* source = wrapped->SourceEntity();
    if (source && source->GetType() == ENTITY_TYPE_PED && Contains(static_cast<const CPedEntity*>(source)))
        return false;
    // The response is chosen before the event is ranked, so one that the squad has no answer to is
    // refused and cannot push out the pending event.
    if (wrapped->UsesDecisionTables()) {
        CEventEditableResponse* editable = static_cast<CEventEditableResponse*>(wrapped);
        editable->ChooseSquadResponse(this);
        if (!editable->HasResponse())
            return false;
    }
    if (orders.pendingEvent) {
        // Only one event waits at a time. A new one must outrank it, and the old one, which the
        // squad owns, is deleted before the pointer is overwritten.
        if (!offered->OutranksForSquad(*orders.pendingEvent))
            return false;
        delete orders.pendingEvent;
        orders.pendingEvent = nullptr;
    }
    // A copy is stored, so the caller's event may be a local, as in TakeEventAbout. If the copy
    // fails, nothing is pending any more and the answer is false.
    orders.pendingEvent = static_cast<CEventForGroup*>(offered->Copy());
    return orders.pendingEvent != nullptr;
}

bool CPedSquad::TakeEventAbout(CPedEntity* source, CPedEntity* other)
{
    CEvent* about = CEventKind71(0, other).Copy();
    if (!about)
        return false;
    CEventForGroup wrapper(source, about);
    if (!TakeEvent(&wrapper))
        return false;
    if (source && other && other->pedType != 8)
        source->Speak(other->pedType >= 7 && other->pedType <= 16 ? 147 : 148);
    return true;
}

void CPedSquad::Update()
{
    // Members come first so that the orders run on a squad already rid of its dead and its
    // stragglers.
    UpdateMembers();
    orders.Update();
}

void CPedSquad::UpdateAll()
{
    for (int32_t i = 0; i < kSquads; ++i) {
        if (!squadInUse[i])
            continue;
        CPedSquad& squad = squadTable[i];
        squad.Update();
        // This also gives back an entry that SpawnSquad took but could not fill with any ped.
        if (squad.MemberTotal() == 0) {
            squadInUse[i] = 0;
            Empty(squad);
        }
    }

    // Population squads answer from the mission table while a mission runs, except at exactly 8 player kills.
    const bool onMission = CScriptEngine::IsOnMission();
    bool apply = true;
    int32_t table = -1;
    // The first pass after a mission begins or ends resets the kill count and changes the table
    // once. During the mission the table is chosen anew on each pass: 7 kills give 9, 8 give -1,
    // and 9 give 9 again.
    if (onMission && !wasOnMission) {
        playerKillsThisMission = 0;
        table = 9;
    } else if (!onMission && wasOnMission) {
        playerKillsThisMission = 0;
        table = -1;
    } else if (onMission) {
        table = playerKillsThisMission == 8 ? -1 : 9;
    } else {
        // Outside missions the tables are left alone, so a choice made elsewhere is not
        // overwritten on each pass.
        apply = false;
    }
    if (apply)
        for (int32_t i = 0; i < kSquads; ++i)
            if (squadInUse[i] && squadTable[i].scriptOwned == 0)
                squadTable[i].orders.decisionTable = table;
    wasOnMission = onMission ? 1 : 0;
    if (!onMission)
        playerKillsThisMission = 0;
}

void CPedSquad::CountPlayerKill()
{
    // This reads the state stored by the last UpdateAll, so kills count only once that pass has
    // seen the mission begin.
    if (wasOnMission)
        ++playerKillsThisMission;
}

// ---- Spawning a gang squad ----

bool CPedSquad::SpawnSquad(int32_t pedType, int32_t count, const CVec3& centre)
{
    // At least two are needed for the ring: a count of 1 would make the step a full turn, its
    // cosine 1, and the division below one by zero.
    if (count < 2)
        return false;
    const int32_t index = Allocate();
    if (index < 0)
        return false;
    CPedSquad& squad = squadTable[index];

    constexpr float kTwoPi = 6.2831855f;
    const float step = kTwoPi / static_cast<float>(count);
    // Chosen so that neighbours on the ring stand 1 unit apart before the random shift. Four peds
    // give a step of 90 degrees and a radius of about 0.71, eight a radius of about 1.31.
    const float ring = std::sqrt(0.5f / (1.0f - std::cos(step)));

    // A ring in view is refused only when the player is also near, measured on the ground plane.
    // Far off, or out of view, the squad may appear.
    if (CGameCamera::SphereInView(centre, ring)) {
        if (const CPedEntity* player = CPlayerRecord::GetPed(-1)) {
            const CVec3 d = player->GetPosition() - centre;
            if (std::sqrt(d.x * d.x + d.y * d.y) < 42.5f * CPedSpawner::SpawnDistanceFactor())
                return false;
        }
    }
    if (!IsAreaClearOfEntities(centre, -1, nullptr, true, true, true, ring))
        return false;

    CPedEntity* made[kMaxSpawned] = {};
    int32_t madeCount = 0;
    CVec3 first(0.0f, 0.0f, 0.0f);
    for (int32_t k = 0; k < count && madeCount < kMaxSpawned; ++k) {
        const float u1 = Unit31();
        const float u2 = Unit31();
        // Shifts each place by up to a fifth of the step and of the radius, so the ring looks less
        // regular. With four peds that is 18 degrees either way and a radius between about 0.57
        // and 0.85.
        const float angle = step * static_cast<float>(k) + step * (u1 * 0.4f - 0.2f);
        const float radius = ring + ring * (u2 * 0.4f - 0.2f);
        CVec3 spot(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle), centre.z);
        uint8_t found = 0;
        const float ground = CWorldGrid::GroundHeightBelow(&found, nullptr, spot.x, spot.y, centre.z + 1.0f);
        if (!found)
            continue;
        // The spot is 1 above the ground but never lower than the centre. With ground at 10 and
        // the centre at 10.5 it becomes 11.
        spot.z = std::max(centre.z, ground + 1.0f);
        if (k == 0)
            first = spot;

        const int32_t model = CPedSpawner::GangModelForRow(pedType - kFirstGangType);
        if (model < 0 || !CResourceStreamer::IsModelLoaded(model))
            continue;
        const CModelDef* def = CModelDefStore::Get(model);
        const float modelRadius = def && def->colShape ? def->colShape->sphere.radius : 0.0f;
        CWorldEntity* hits[9] = {};
        bool blocked = false;
        // Peds of this squad made a moment ago stand about 1 unit away and must not block the
        // spot, so only other entities count. At most seven are made by then, which leaves room
        // for others among the nine hits.
        if (!IsAreaClearOfEntities(spot, 9, hits, true, true, true, modelRadius))
            for (const CWorldEntity* hit : hits)
                if (hit && std::find(made, made + madeCount, hit) == made + madeCount)
                    blocked = true;
        if (blocked)
            continue;
        // Later peds need a clear line to the first spot and a height within 1 of it, which keeps
        // the squad from being split by a wall or a ledge.
        if (k > 0 && (!CWorldGrid::IsLineClear(spot, first, true, true, false, true, false) ||
                      !(std::fabs(spot.z - first.z) < 1.0f)))
            continue;

        CPedEntity* ped = CPedSpawner::CreatePed(pedType, model, spot, false);
        if (!ped)
            continue;
        ped->heading = ped->desiredHeading = DirectionAngleRadians(centre.x, centre.y, spot.x, spot.y);
        // The ped starts fully transparent, so it does not pop into sight at once.
        if (SgClump* clump = ped->GetClump())
            SetClumpAlpha(clump, 0);
        made[madeCount++] = ped;
    }
    if (madeCount == 0)
        return false;

    // The allocator is in place before anyone joins, so the updates in the loop below already run
    // with it.
    squad.orders.defaultAllocator = CPedSquadTaskAllocator::OfKind(5);
    CPedSquadOrders::ClearTable(squad.orders.defaultTasks);
    squad.orders.defaultAllocator->Assign(&squad, nullptr);
    for (int32_t i = 0; i < madeCount; ++i) {
        CPedEntity* ped = made[i];
        // The first ped made must lead. Had a follower been added first, the Update in this loop
        // would have promoted it.
        if (i == 0)
            squad.AppointLeader(ped);
        else
            squad.Enlist(ped);
        squad.Update();
        if (!ped->mind)
            continue;
        const uint8_t direction = static_cast<uint8_t>(Fraction16() * 8.0f);
        // Roaming goes in primary slot 4 and following the squad's orders in slot 3, so assigning
        // one does not replace the other.
        if (CTask* roam = new CTaskComplexRoamTimed(4, direction, 5000, true, 0.5f))
            ped->mind->taskManager.AssignPrimary(roam, 4);
        if (CTask* follow = new CTaskComplexFollowGroupOrders(index, 0))
            ped->mind->taskManager.AssignPrimary(follow, 3);
    }
    return true;
}

// ---- Queries ----

CPedEntity* CPedSquad::NearestMemberTo(const CPedEntity* ped, float* distanceSquared) const
{
    CPedEntity* nearest = nullptr;
    // This is also the search limit, 10000 units squared. When no member is nearer, the result is
    // null and the caller reads 1e8 as the distance.
    float best = 1e8f;
    if (ped)
        for (CPedEntity* member : members.slots)
            if (member && member != ped) {
                const float d = DistanceSquared(member, ped);
                if (d < best) {
                    best = d;
                    nearest = member;
                }
            }
    if (distanceSquared)
        *distanceSquared = best;
    return nearest;
}

float CPedSquad::FarthestFollowerDistance() const
{
    const CPedEntity* leader = LeaderPed();
    // Without a leader or followers the distance is 0, which a caller cannot tell from a squad
    // standing on one spot.
    float farthest = 0.0f;
    if (leader)
        for (int32_t i = 0; i < kLeaderSlot; ++i)
            if (const CPedEntity* ped = members.slots[i])
                farthest = std::max(farthest, std::sqrt(DistanceSquared(ped, leader)));
    return farthest;
}

float CPedSquad::NearestFollowerDistance(CPedEntity** out) const
{
    const CPedEntity* leader = LeaderPed();
    // Without a leader or followers this huge value is returned and out is left untouched, so the
    // caller should set it beforehand.
    float nearest = 1e10f;
    if (leader)
        for (int32_t i = 0; i < kLeaderSlot; ++i)
            if (CPedEntity* ped = members.slots[i]) {
                nearest = std::min(nearest, std::sqrt(DistanceSquared(ped, leader)));
                // The last follower visited, as callers have always read it; not necessarily the nearest.
                if (out)
                    *out = ped;
            }
    return nearest;
}

bool CPedSquad::UsesVehicle(const CWorldEntity* vehicle) const
{
    if (!vehicle)
        return false;
    for (const CPedEntity* ped : members.slots) {
        if (!ped)
            continue;
        // A member already sitting in the vehicle counts, and so does one whose primary chains
        // hold an entry task aimed at it. A ped without a mind can only pass the first test.
        if (ped->IsInVehicle() && reinterpret_cast<const CWorldEntity*>(ped->vehicle) == vehicle)
            return true;
        if (!ped->mind)
            continue;
        for (int32_t type : {701, 700})
            if (const CTask* entry = ped->mind->FindTaskInPrimaryChains(type);
                entry && reinterpret_cast<const CWorldEntity*>(static_cast<const CTaskComplexCarEntry*>(entry)->vehicle) == vehicle)
                return true;
    }
    return false;
}

bool CPedSquad::CanTakeOn(const CPedEntity* ped) const
{
    // The answer is no only when a squad not owned by a script, with nothing but melee weapons,
    // faces a ped whose weapon is not melee. A null ped is treated like such an opponent.
    if (scriptOwned == 1 || (ped && ped->CurrentWeapon().IsMelee()))
        return true;
    for (const CPedEntity* member : members.slots)
        if (member && !member->CurrentWeapon().IsMelee())
            return true;
    return false;
}

void CPedSquad::TeleportTo(const CVec3& point)
{
    CPedEntity* leader = LeaderPed();
    if (leader && leader->IsLiving())
        leader->Teleport(point.x, point.y, point.z);
    // While the squad is answering an event of type 77 only the leader is moved, and the followers
    // stay where they are.
    if (orders.currentEvent && orders.currentEvent->wrapped && orders.currentEvent->wrapped->TypeId() == 77)
        return;
    // With the leader on foot, followers are first taken out of their vehicles. Mission peds are
    // left seated by this step.
    if (leader && !leader->IsInVehicle())
        for (int32_t i = 0; i < kLeaderSlot; ++i) {
            CPedEntity* ped = members.slots[i];
            if (!ped || !ped->IsInVehicle() || !ped->vehicle || ped->creatorKind == PED_CREATOR_MISSION ||
                !ped->IsLiving())
                continue;
            // The task is a local run at once and not handed to the task manager, so the ped is
            // out before the loop below moves it.
            CTaskSimpleRemoveFromCar out(ped->vehicle, CCarDoorAccess::DoorOfOccupant(ped->vehicle, ped), 0);
            out.keepSpeed = 1;
            out.Perform(ped);
        }
    for (int32_t i = 0; i < kLeaderSlot; ++i) {
        CPedEntity* ped = members.slots[i];
        if (!ped || !ped->IsLiving())
            continue;
        // Each follower slot has its own offset, so followers do not land on one another. The
        // search for a free spot comes after the move because it starts from the new place.
        ped->Teleport(point.x + kSquadFormationOffsets[i][0], point.y + kSquadFormationOffsets[i][1], point.z);
        ped->FindFreeSpotNearby();
        if (!ped->mind)
            continue;
        // Slots 0 to 2 hold the physical, contact and event responses. Only the first one found is
        // asked to stop, and slots 3 and 4 are not touched, so squad orders and roaming carry on.
        for (int32_t slot = 0; slot < 3; ++slot)
            if (CTask* task = ped->mind->taskManager.GetPrimary(slot)) {
                task->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr);
                break;
            }
    }
}

// ---- Squads seen from outside ----

CPedSquad* FindSquadOfPed(const CPedEntity* ped)
{
    if (!ped)
        return nullptr;
    // The first squad in table order wins if a ped should be in more than one.
    for (int32_t i = 0; i < CPedSquad::kSquads; ++i)
        if (CPedSquad::squadInUse[i] && CPedSquad::squadTable[i].Contains(ped))
            return &CPedSquad::squadTable[i];
    return nullptr;
}

bool ArePedsInSameSquad(const CPedEntity* a, const CPedEntity* b)
{
    if (!a || !b)
        return false;
    // Both must be in the same entry. A ped compared with itself gives true if it is in a squad at
    // all.
    for (int32_t i = 0; i < CPedSquad::kSquads; ++i)
        if (CPedSquad::squadInUse[i] && CPedSquad::squadTable[i].Contains(a) && CPedSquad::squadTable[i].Contains(b))
            return true;
    return false;
}

bool IsLeaderOfAnySquad(const CPedEntity* ped)
{
    if (!ped)
        return false;
    for (int32_t i = 0; i < CPedSquad::kSquads; ++i)
        if (CPedSquad::squadInUse[i] && CPedSquad::squadTable[i].IsLedBy(ped))
            return true;
    return false;
}

bool IsMemberOfSquadZero(const CPedEntity* ped)
{
    // The in-use mark is not read here. An entry given back has been emptied first or in the same
    // call, so it matches nobody.
    return ped && !ped->playerData && CPedSquad::squadTable[0].Contains(ped);
}

bool IsInPlayerSquad(const CPedEntity* ped)
{
    if (!ped || ped->IsPlayerType())
        return false;
    const CPedEntity* player = CPlayerRecord::GetPed(-1);
    // A missing player or missing player data gives -1, which the range test below turns into
    // false before the table is indexed.
    const int32_t index = player && player->playerData ? player->playerData->squadIndex : -1;
    return index >= 0 && index < CPedSquad::kSquads && CPedSquad::squadTable[index].Contains(ped);
}
