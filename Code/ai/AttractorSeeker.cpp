/*
 * Searches the sectors around a ped for attractor effects on buildings, on objects at rest and in
 * the script effect table, and posts an event for the best one. Process drives it: the timer
 * decides whether to search, Reset clears the per-kind bests, Consider tightens them candidate by
 * candidate, and the final choice reads them. The last effect and entity outlive a search, and
 * Process writes them only after Post has returned an event, so a pair is not posted twice in a
 * row while one that was not stored can be tried again.
 */
#include "Code/ai/AttractorSeeker.h"

#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/AttractorRegistry.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/worldfx/ScriptEffectTable.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

constexpr uint8_t kAttractorType = 3;
constexpr int32_t kKindOffset = 52;
constexpr int32_t kFlagsOffset = 55;
constexpr int32_t kUseAttractorTask = 233;
constexpr float kSearchRadius = 15.0f;
constexpr float kRainForShelter = 0.2f;
constexpr uint32_t kObjectNoAttractors = 1u << 6;
constexpr uint32_t kObjectFlaggedAttractors = 1u << 24;

// Clamped to the grid, so a search square reaching past the map's edge still yields valid sector
// indices.
int32_t CellIndex(float v)
{
    return CWorldGrid::ClampSector(CWorldGrid::SectorColumn(v));
}

// Script-created effects stand in world space.
const CPlacementMatrix& MatrixOf(CWorldEntity* entity)
{
    // One static matrix serves the calls without an entity, so the reference stays valid after the
    // return; Process holds it through its whole loop over the ped pool.
    static CPlacementMatrix identity;
    if (entity)
        return entity->GetFullMatrix();
    identity.MakeIdentity();
    return identity;
}

// A ped without a mind or a primary task counts as not using one. Process asks this of the ped
// itself and of its rivals in the pool.
bool IsUsingAttractor(const CPedEntity* ped)
{
    const CTask* primary = ped->mind ? ped->mind->taskManager.CurrentPrimary() : nullptr;
    return primary && primary->GetTypeId() == kUseAttractorTask;
}

// A script-created effect's filter: no model listed lets every ped use it.
bool ScriptFilterAllows(const CScriptEffectEntry& entry, const CPedEntity* ped)
{
    bool filtered = false;
    for (int32_t i = 0; i < 4; ++i) {
        // A slot of -1 is blank and leaves `filtered` alone: four blanks admit any ped, while one
        // filled slot that does not match turns the ped away.
        if (entry.modelIds[i] == -1)
            continue;
        filtered = true;
        // -2 compares the ped's type instead of its model: modelIds {-2, -1, -1, -1} with
        // pedTypes[0] = 4 admits just peds of type 4.
        if (entry.modelIds[i] == -2 ? entry.pedTypes[i] == ped->pedType : entry.modelIds[i] == ped->m_modelIndex)
            return true;
    }
    return !filtered;
}

} // namespace

// The index is the offset less 16, so the kind is data[36] and the flags are data[39].
int32_t CAttractorSeeker::KindOf(const C2dEffect* effect) { return effect->data[kKindOffset - 16]; }

uint8_t CAttractorSeeker::FlagsOf(const C2dEffect* effect) { return effect->data[kFlagsOffset - 16]; }

void CAttractorSeeker::Reset()
{
    for (int32_t k = 0; k < kKinds; ++k) {
        bestEntity[k] = nullptr;
        bestEffect[k] = nullptr;
        // The starting value is also the search range, since Consider takes only a smaller square:
        // 225 (15 units) for kinds 4 and 7, 25 (5 units) for the others.
        bestDistanceSq[k] = k == kShelterKind || k == kScriptKind ? kSearchRadius * kSearchRadius : 25.0f;
    }
}

void CAttractorSeeker::Consider(CPedEntity* ped, const C2dEffect* effect, CWorldEntity* entity)
{
    const int32_t kind = KindOf(effect);
    if (kind >= kKinds)
        return;
    // Below 0.2 of rain shelters are refused, from 0.2 on everything else is. At 0.3 kind 4 goes
    // on and kind 7 returns, so one search never holds both.
    if ((kind == kShelterKind) != (CWeatherSystem::rain >= kRainForShelter))
        return;
    const CPlacementMatrix& matrix = MatrixOf(entity);
    const float d2 = (MultiplyPoint(matrix, effect->position) - ped->GetPosition()).LengthSquared();
    // The negated form also refuses a NaN distance; at an equal distance the earlier candidate
    // stays.
    if (!(d2 < bestDistanceSq[kind]))
        return;
    if (kind == kScriptKind) {
        const int32_t index = CScriptEffectTable::IndexOf(effect);
        // An effect outside the table, or an entry with a negative limit, has no limit of its own.
        // A limit of 6 refuses squares above 36.
        const float limit = index >= 0 ? CScriptEffectTable::entries[index].distanceLimit : -1.0f;
        if (limit >= 0.0f && d2 > limit * limit)
            return;
    }
    // Asked last, so only a candidate that would win pays for the room and line tests; one refused
    // here leaves the earlier best standing.
    if (!CAttractorRegistry::Instance().HasRoom(effect, entity) || !CanPedUseAttractor(effect, matrix, ped))
        return;
    bestEntity[kind] = entity;
    bestEffect[kind] = effect;
    bestDistanceSq[kind] = d2;
}

void CAttractorSeeker::Process(CPedEntity* ped)
{
    if (!enabled || (ped->vehicle && ped->IsInVehicle()))
        return;
    const uint32_t now = CFrameClock::gameTimeMs;
    if (IsUsingAttractor(ped)) {
        // The 3000 ms start anew with each call during use, so the next search waits that long
        // after the ped has finished.
        timer.Set(now, kBusyInterval);
        return;
    }
    if (!timer.enabled)
        timer.Set(now, kInterval);
    if (!timer.HasRunOut(now))
        return;
    timer.Set(now, kInterval);
    Reset();

    const CVec3& p = ped->GetPosition();
    const int32_t firstColumn = CellIndex(p.x - kSearchRadius), lastColumn = CellIndex(p.x + kSearchRadius);
    const int32_t firstRow = CellIndex(p.y - kSearchRadius), lastRow = CellIndex(p.y + kSearchRadius);
    auto considerModel = [&](CWorldEntity* e, bool isObject) {
        CModelDef* model = e->GetModel();
        if (!model)
            return;
        // The cast is reached only for objects, as a building has no objectFlags.
        const bool flaggedAllowed =
            isObject && (static_cast<CObjectEntity*>(e)->objectFlags & kObjectFlaggedAttractors);
        for (int32_t i = 0; i < model->effectCount; ++i) {
            const C2dEffect* effect = model->GetEffect(i);
            if (!effect || effect->type != kAttractorType)
                continue;
            // An effect with flag bit 0 counts only on an object whose own flags carry bit 24; on
            // a building it is skipped.
            if ((FlagsOf(effect) & 1) && !flaggedAllowed)
                continue;
            Consider(ped, effect, e);
        }
    };
    // An entity met in two sectors does no harm: the second time its distance is no smaller, so
    // Consider returns.
    for (int32_t row = firstRow; row <= lastRow; ++row) {
        for (int32_t column = firstColumn; column <= lastColumn; ++column) {
            for (CEntityListNode* n = CWorldGrid::GetSector(column, row)->buildings; n; n = n->next)
                considerModel(static_cast<CWorldEntity*>(n->item), false);
            for (CEntityDListNode* n = CWorldGrid::GetRepeatSector(column, row)->objects; n; n = n->next) {
                auto* object = static_cast<CObjectEntity*>(n->item);
                if (!(object->objectFlags & kObjectNoAttractors) && object->HasFlag(ENTITY_FLAG_AT_REST_MASK))
                    considerModel(object, true);
            }
        }
    }
    for (const CScriptEffectEntry& entry : CScriptEffectTable::entries)
        if (entry.inUse && ScriptFilterAllows(entry, ped))
            Consider(ped, &entry.effect, nullptr);

    int32_t chosen = -1;
    // The entity is tested, not the effect: a shelter from the script table has no entity, so it
    // is picked by the distance loop instead.
    if (bestEntity[kShelterKind]) {
        chosen = kShelterKind;
    } else {
        for (int32_t k = 0; k < kKinds; ++k)
            if (bestEffect[k] && (chosen < 0 || bestDistanceSq[k] < bestDistanceSq[chosen]))
                chosen = k;
    }
    if (chosen < 0)
        return;
    const C2dEffect* effect = bestEffect[chosen];
    CWorldEntity* entity = bestEntity[chosen];
    // Both halves are compared because effects belong to the model: two entities of one model
    // share the effect pointer.
    if (effect == lastEffect && entity == lastEntity)
        return;
    CEvent* stored = nullptr;
    if (chosen != kScriptKind) {
        stored = ped->mind->eventQueue.Post(CEventAttractor(effect, entity), 0);
    } else {
        // Only the nearest ped that could use it goes.
        const CPlacementMatrix& matrix = MatrixOf(entity);
        const CVec3 at = MultiplyPoint(matrix, effect->position);
        const int32_t index = CScriptEffectTable::IndexOf(effect);
        CPedEntity* nearest = nullptr;
        float nearestSq = 0.0f;
        CEntityPool* pool = CEntityPools::ms_pedPool;
        // Without a pool the index starts at -1, nobody is nearest and no event is posted.
        for (int32_t i = pool ? pool->m_count - 1 : -1; i >= 0; --i) {
            if (!pool->IsInUse(i))
                continue;
            auto* other = static_cast<CPedEntity*>(pool->Slot(i));
            if (IsUsingAttractor(other) ||
                (index >= 0 && !ScriptFilterAllows(CScriptEffectTable::entries[index], other)) ||
                !CanPedUseAttractor(effect, matrix, other))
                continue;
            const float d2 = (other->GetPosition() - at).LengthSquared();
            if (!nearest || d2 < nearestSq) {
                nearest = other;
                nearestSq = d2;
            }
        }
        // The loop meets this ped too. One that is not the nearest posts nothing and keeps its
        // last pair, so it asks again at the next search and may win once the nearer ped is using
        // the attractor.
        if (nearest == ped)
            stored = ped->mind->eventQueue.Post(CEventKind48(effect, entity), 0);
    }
    if (!stored)
        return;
    lastEffect = effect;
    lastEntity = entity;
}
