#pragma once
#include <cstdint>

#include "Code/ai/AttractorPoint.h"

class CWorldEntity;
class CPedEntity;
class CPlacementMatrix;
struct C2dEffect;

// The one registry of live attractor points, one list per kind. A point is made when the first ped registers at its
// attractor and deleted when the last one leaves.
class CAttractorRegistry {
public:
    static constexpr int32_t kKinds = 10;

    static int32_t usedCount;   // attractors in use

    CAttractorArray<CAttractorPoint*> lists[kKinds];

    static CAttractorRegistry& Instance();

    // Joins the ped to the attractor of the effect on the entity: the point, made on the first registration (a full
    // point still answers itself without taking the ped); null for an effect that is no attractor of the entity, a
    // ped registered there already or a full point pool.
    CAttractorPoint* Register(CPedEntity* ped, const C2dEffect* effect, CWorldEntity* entity,
                              int32_t approachMoveState);
    // The ped's walk reached its slot.
    bool PedArrived(CPedEntity* ped, CAttractorPoint* point);
    // The ped is done using the attractor and leaves the queue; an empty point is deleted.
    bool ReleasePed(CPedEntity* ped, CAttractorPoint* point);
    // The ped leaves wherever it is at the point; an empty point is deleted.
    bool Deregister(CPedEntity* ped, CAttractorPoint* point);
    // Whether another ped may come: no point yet, or fewer peds than its most.
    bool HasRoom(const C2dEffect* effect, const CWorldEntity* entity) const;
    // Whether the last queued ped stands in its place: using the attractor at the front, else waiting with its
    // queue index.
    bool IsQueueSettled(const C2dEffect* effect, const CWorldEntity* entity) const;
    CPedEntity* FrontPedAt(const C2dEffect* effect, const CWorldEntity* entity) const;
    CAttractorPoint* FindPointOfPed(const CPedEntity* ped, const C2dEffect* effect, const CWorldEntity* entity) const;
    bool IsPedRegistered(const CPedEntity* ped) const;
    bool IsPedAtAttractor(const CPedEntity* ped, const C2dEffect* effect, const CWorldEntity* entity) const;
    // The filter of the entities' random effect pick: the attractor has room.
    bool AcceptsEffect(const C2dEffect* effect, const CWorldEntity* entity) const { return HasRoom(effect, entity); }

    // The point of that effect and entity, or null.
    CAttractorPoint* FindPoint(const C2dEffect* effect, const CWorldEntity* entity) const;
    // Whether the point is listed; the point itself is not looked at, so it may be one that is gone.
    bool IsListed(const CAttractorPoint* point) const;

    // The nearest attractor effect of the kind on a building or object of the model (-1 any) within the radius of
    // the point, among the first 1024 entities there: its name equal to `name` without regard to case (null or
    // empty: any name), not `excluded`, and with room when `registryTest` is set. False when none.
    static bool FindNearest(const CVec3& point, int32_t model, int32_t kind, const char* name, bool registryTest,
                            const C2dEffect* excluded, const C2dEffect** outEffect, CWorldEntity** outEntity,
                            float radius);

private:
    // Takes the point off its list and deletes it once no ped is at it.
    void DeleteIfEmpty(CAttractorPoint* point);
};

// Whether the ped may walk up to the attractor: a shelter (kind 4) needs a clear line to it, any other kind the ped
// in front of it, facing it and a walkable line. The matrix is that of the effect's entity.
bool CanPedUseAttractor(const C2dEffect* effect, const CPlacementMatrix& matrix, const CPedEntity* ped);
// Puts the ped on the ground the distance in front of the attractor, facing its use direction.
void PlacePedAtAttractor(const C2dEffect* effect, CWorldEntity* entity, CPedEntity* ped, float distance);
