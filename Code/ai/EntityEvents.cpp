// Whether another entity a ped notices matters to it: acquaintances, a dead body, attractors and the peds it deals
// with.
#include <cmath>
#include <cstring>

#include "Code/Core/GameRandom.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedEventResponder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/gameplay/CrimeReporter.h"
#include "Code/gameplay/WantedState.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/PedIk.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/PoliceTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

constexpr uint8_t kAttractorEffectType = 3;
// Attractor bytes of a type-3 effect record, by record offset.
constexpr int32_t kAttractorKindOffset = 52;
constexpr int32_t kUseChanceOffset = 53;
constexpr int32_t kLookChanceOffset = 54;
constexpr int32_t kNameOffset = 56;
constexpr int32_t kNameLength = 8;
constexpr int32_t kShelterKind = 4;
constexpr int32_t kScriptedKind = 5;
constexpr float kRainForShelter = 0.2f;

constexpr int32_t kPedTypeCop = 6;
constexpr int32_t kUseAttractorTask = 233;
constexpr int32_t kBeInCoupleTask = 1215;
constexpr int32_t kGunAimedAtReaction = 601;
constexpr int32_t kAttackPedTask = 1000;
constexpr int32_t kArrestPedTask = 1101;
constexpr int32_t kEntryExitTask = 932;
constexpr uint8_t kAreaEverywhere = 13;
constexpr int32_t kCrimeGunAimedAtCop = 22;

// A dead ped with this flag of its second word is noticed only close by and in front.
constexpr int32_t kPedFlag2NoticedCloseOnly = 64 + 8;
// Squared distances, compared without a square root: 400 is 20 units and 64 is 8 units.
constexpr float kBodyNoticeDistanceSq = 400.0f;
constexpr float kBodyCloseNoticeDistanceSq = 64.0f;

constexpr int32_t kRepeatSightingMs = 2000;
// A plain distance, unlike the squared limits around it.
constexpr float kRepeatSightingDistance = 1.0f;
constexpr float kFleeSpreadDistanceSq = 100.0f;

bool Living(const CPedEntity* ped) { return ped && ped->IsLiving(); }

bool IsPlayerPed(const CWorldEntity* e)
{
    const CPedEntity* ped = AsPed(e);
    return ped && ped->IsPlayerType();
}

CVec3 ForwardOf(const CWorldEntity* e)
{
    // Without a matrix the direction comes from the heading and is level: heading 0 gives (0, 1,
    // 0), and a quarter turn gives (-1, 0, 0).
    if (e->m_matrix)
        return e->m_matrix->forward;
    const float h = e->GetHeading();
    return CVec3(-std::sin(h), std::cos(h), 0.0f);
}

CTask* FindCurrentTask(const CPedEntity* ped, int32_t type)
{
    return ped && ped->mind ? ped->mind->taskManager.FindCurrentTaskOfType(type) : nullptr;
}

int32_t CurrentPrimaryType(const CPedEntity* ped)
{
    const CTask* primary = ped && ped->mind ? ped->mind->taskManager.CurrentPrimary() : nullptr;
    // -1 stands for no ped, no mind or no primary task, so comparing the result with a task type
    // needs no null test first.
    return primary ? primary->GetTypeId() : -1;
}

CTask* FindInPrimaryChains(const CPedEntity* ped, int32_t type)
{
    return ped && ped->mind ? ped->mind->FindTaskInPrimaryChains(type) : nullptr;
}

// The first of the partner tasks 1202, 1215 and 1203 the ped runs; 0 for none.
int32_t PartnerTaskType(const CPedEntity* ped)
{
    // The order decides the answer when several of these tasks run at once: 1202 wins over 1215,
    // and 1215 over 1203.
    for (int32_t type : {1202, 1215, 1203})
        if (FindCurrentTask(ped, type))
            return type;
    return 0;
}

bool IsDrivenPassenger(const CPedEntity* ped)
{
    // A passenger of a vehicle with nobody at the wheel does not count.
    return ped->IsInVehicle() && ped->vehicle && ped->vehicle->CarriesPassenger(ped) && ped->vehicle->driver;
}

CPedSquad* CurrentPlayerSquad()
{
    const CPedEntity* player = CPlayerRecord::GetPed(-1);
    // -1 covers both a missing player ped and a player without a squad, and the range test below
    // turns it into null.
    const int32_t index = player && player->playerData ? player->playerData->squadIndex : -1;
    return index >= 0 && index < 8 ? &CPedSquad::squadTable[index] : nullptr;
}

const CWorldEntity* GroundOf(const CPedEntity* ped) { return ped->groundEntity; }

bool StandsOnArea(const CPedEntity* ped, uint8_t area)
{
    const CWorldEntity* ground = GroundOf(ped);
    return ground && ground->m_area == area;
}

} // namespace

// ---- Acquaintances ----

bool CEventWithEntity::ConcernsPed(CPedEntity* ped) const
{
    const CPedEntity* other = AsPed(entity.Get());
    if (!entity || !ped || ped->fire || !ped->IsLiving())
        return false;
    // The living test here and the squad test below apply only to peds. An entity that is not a
    // ped leaves other null and passes both.
    if (other && !other->IsLiving())
        return false;
    return !other || !ArePedsInSameSquad(ped, other);
}

bool CEventWithEntity::ConcernsSquad(CPedSquad* squad) const
{
    const CPedEntity* other = AsPed(entity.Get());
    if (!squad || !entity || (other && squad->Contains(other)))
        return false;
    // Types 38 and 39 face further tests; for other types it is enough that the entity is not a
    // member of the squad.
    if (TypeId() != 38 && TypeId() != 39)
        return true;
    const CPedEntity* leader = squad->LeaderPed();
    const CPedSquad* playerSquad = CurrentPlayerSquad();
    // A 38 or 39 event is refused if its entity is the ped last greeted, if a player leads this
    // squad, or if the entity belongs to the current player's squad.
    return entity.Get() != squad->lastGreetedPed && !(leader && leader->IsPlayerType()) &&
           !(playerSquad && other && playerSquad->Contains(other));
}

bool CEventWithEntity::Outranks(const CEvent& other) const
{
    if (other.TypeId() != TypeId())
        return CEventEditableResponse::Outranks(other);
    // Between two events of one type only a player's replaces another's. Two player events, or two
    // without a player, give false, whereas the base rule would let equal priorities win. The cast
    // relies on the type test above.
    return IsPlayerPed(entity) && !IsPlayerPed(static_cast<const CEventWithEntity&>(other).entity);
}

bool CEventKind63::ConcernsPed(CPedEntity* ped) const
{
    if (!CEventWithEntity::ConcernsPed(ped))
        return false;
    const CEvent* held = ped->mind ? ped->mind->responder.CurrentEvent() : nullptr;
    if (!held || held->TypeId() != TypeId())
        return true;
    const auto& answered = static_cast<const CEventKind63&>(*held);
    if (answered.entity.Get() != entity.Get())
        return true;
    // A repeat sighting of the same entity needs both the time and the distance to count as new.
    // After 2500 ms and a move of 0.5 it is ignored; after 2500 ms and a move of 1.5 it concerns
    // the ped again.
    return time - answered.time >= kRepeatSightingMs &&
           (position - answered.position).Length() >= kRepeatSightingDistance;
}

// ---- Dead body ----

bool CEventDeadBody::ConcernsPed(CPedEntity* ped) const
{
    const CPedEntity* body = AsPed(deadPed.Get());
    if (!body || !ped || body == ped || !ped->IsLiving())
        return false;
    // A ped already looking at the body is not made to notice it a second time.
    if (CPedIkRequests::GetLookAtTarget(ped) == body)
        return false;
    if (body->HasPhys(PHYS_IN_WATER))
        return false;
    const CVec3 offset = body->GetPosition() - ped->GetPosition();
    const float distanceSq = offset.LengthSquared();
    if (!body->HasPedFlag(kPedFlag2NoticedCloseOnly))
        return distanceSq < kBodyNoticeDistanceSq;
    // Only the sign of the dot product matters, so the offset needs no normalising: zero or more
    // means the body is level with the ped or ahead of it. A body exactly 8 units away still
    // counts here, while the ordinary limit above excludes exactly 20.
    return distanceSq <= kBodyCloseNoticeDistanceSq && CVec3::Dot(offset, ForwardOf(ped)) >= 0.0f;
}

// ---- Attractors ----

bool IsAttractorEffectOfEntity(const C2dEffect* effect, const CWorldEntity* entity)
{
    CModelDef* model = entity && effect ? entity->GetModel() : nullptr;
    if (!model || effect->type != kAttractorEffectType)
        return false;
    // Effects are matched by address, so a record with equal contents from another model does not
    // pass.
    for (int32_t i = 0; i < model->effectCount; ++i)
        if (model->GetEffect(i) == effect)
            return true;
    return false;
}

bool CEventAttractor::ConcernsPed(CPedEntity* ped) const
{
    if (!Living(ped) || !effect)
        return false;
    const bool modelAttractor = TypeId() == 27;
    // A type 27 event must name an entity whose model carries the effect. Other types may come
    // without an entity, and the effect position is then used as it stands.
    if (modelAttractor && (!entity || !IsAttractorEffectOfEntity(effect, entity)))
        return false;
    if (FindInPrimaryChains(ped, kBeInCoupleTask))
        return false;
    // The offset constants count from the start of the record, while data begins 16 bytes into it,
    // so the kind is read from data[36].
    const int32_t kind = effect->data[kAttractorKindOffset - 16];
    if (ped->pedType == kPedTypeCop && modelAttractor) {
        const CWantedState* wanted = CPlayerRecord::GetWanted(-1);
        // Cops leave model attractors alone while the player is wanted, and otherwise accept only
        // the scripted kind that suits their model.
        if (wanted && wanted->level > 0)
            return false;
        // The extra byte ends the string even when the name fills all eight bytes.
        char name[kNameLength + 1] = {};
        std::memcpy(name, effect->data + (kNameOffset - 16), kNameLength);
        if (kind != kScriptedKind || !CPedSpawner::IsAttractorModelSuitable(ped->m_modelIndex, name[0] ? name : nullptr))
            return false;
    }
    if (CurrentPrimaryType(ped) == kUseAttractorTask && !forced)
        return false;
    if (kind == kShelterKind && CWeatherSystem::rain < kRainForShelter)
        return false;
    // Forcing skips the random draws and the test for an attractor already in use; the partner,
    // cop and rain tests above still apply.
    if (forced)
        return true;
    // Two draws decide, so repeated calls can give different answers. With a use chance of 50 and
    // a look chance of 20, about half of the calls stop here, 40 percent accept the attractor and
    // 10 percent end in a glance.
    if (GameRandomBelow(100) >= effect->data[kUseChanceOffset - 16])
        return false;
    if (GameRandomBelow(100) >= effect->data[kLookChanceOffset - 16])
        return true;
    // Tempted but not taken: the ped only glances at it.
    if (!CPedIkRequests::HasLookAt(ped)) {
        CWorldEntity* owner = entity;
        // With an owner the effect position is local to it and has to be moved into the world;
        // without one it is already a world position.
        const CVec3 at = owner ? MultiplyPoint(owner->GetFullMatrix(), effect->position) : effect->position;
        const SgV3d offset{at.x, at.y, at.z};
        const int32_t timeMs = 2000 + static_cast<int32_t>(2000.0f * GameRandomUnit());
        CPedIkRequests::RequestLookAt("CEventAttractor", ped, nullptr, timeMs, -1, &offset, 0, 500, 3, 0.25f, false);
    }
    return false;
}

// ---- Peds the ped deals with ----

bool CEventKind20::ConcernsPed(CPedEntity* p) const
{
    const CPedEntity* e = AsPed(ped.Get());
    if (!Living(p) || !Living(e))
        return false;
    if (CPedIkRequests::GetLookAtTarget(p) == e)
        return false;
    const int32_t mine = PartnerTaskType(p);
    const int32_t theirs = mine ? PartnerTaskType(e) : 0;
    // Refused only when both peds run the same partner task; if either runs none, the event
    // concerns the ped.
    return !mine || !theirs || mine != theirs;
}

bool CEventKind31::ConcernsPed(CPedEntity* p) const
{
    const CPedEntity* e = AsPed(ped.Get());
    if (!p || p->IsPlayerType() || CurrentPrimaryType(p) == kGunAimedAtReaction || !ped)
        return false;
    if (!p->mind || !p->mind->CanSeePointInFront(ped->GetPosition()) || !p->IsLiving())
        return false;
    if ((e && ArePedsInSameSquad(p, e)) || IsDrivenPassenger(p))
        return false;
    // The report is a side effect of this query. It comes after all the refusals, so a cop that
    // the event does not concern reports nothing.
    if (p->pedType == kPedTypeCop)
        CCrimeReporter::Report(kCrimeGunAimedAtCop, p, CPlayerRecord::GetPed(-1));
    return true;
}

bool CEventKind31::IsPlayerCrime() const { return IsPlayerPed(ped); }

bool CEventKind31::Outranks(const CEvent& other) const
{
    const int32_t type = other.TypeId();
    // A player's event beats types 9, 36 and 39 from any other source whatever their priorities;
    // all else falls back to comparing priority.
    if (IsPlayerPed(ped) && other.SourceEntity() != ped.Get() && (type == 9 || type == 36 || type == 39))
        return true;
    return CEventEditableResponse::Outranks(other);
}

bool CEventKind65::ConcernsPed(CPedEntity* p) const
{
    const CPedEntity* e = AsPed(ped.Get());
    if (!p || p->IsPlayerType() || !e || e == p)
        return false;
    const CEvent* held = e->mind ? e->mind->responder.CurrentEvent() : nullptr;
    // The event spreads only while the other ped is still answering an event that has a source.
    if (!held || !held->SourceEntity())
        return false;
    return (p->GetPosition() - e->GetPosition()).LengthSquared() < kFleeSpreadDistanceSq;
}

bool CEventKind67::ConcernsPed(CPedEntity* p) const
{
    CPedEntity* e = AsPed(ped.Get());
    if (!e)
        return false;
    // A null p finds no task and leaves here, so the code below can use p freely.
    const auto* attack = static_cast<const CTaskComplexAttackPed*>(FindCurrentTask(p, kAttackPedTask));
    if (!attack || !attack->target)
        return false;
    // When the attack is aimed at someone else, an arrest task aimed at this ped also qualifies.
    if (attack->target != e) {
        const auto* arrest = static_cast<const CTaskComplexArrestPed*>(FindCurrentTask(p, kArrestPedTask));
        if (!arrest || arrest->target != e)
            return false;
    }
    // A target in the middle of an entry or exit counts at once, before areas or life are
    // compared.
    if (FindInPrimaryChains(e, kEntryExitTask))
        return true;
    const CWorldEntity* mine = GroundOf(p);
    const CWorldEntity* theirs = GroundOf(e);
    // If either ped has no ground entity the areas cannot be compared, and the decision passes to
    // the tests below.
    if (mine && theirs && mine->m_area == theirs->m_area)
        return false;
    if (!e->IsLiving() || !p->IsLiving())
        return false;
    if (StandsOnArea(p, kAreaEverywhere))
        return false;
    // Ground in area 13 under either ped rules the event out. With p on area 0, a target on area 5
    // gives true and one on area 13 gives false.
    return !StandsOnArea(e, kAreaEverywhere);
}

bool CEventKind77::ConcernsSquad(CPedSquad* squad) const
{
    // The test of ped keeps a squad without a leader from matching an event whose ped is gone,
    // since both pointers would be null.
    return squad && ped && squad->LeaderPed() == ped.Get();
}
