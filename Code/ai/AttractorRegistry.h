#pragma once
#include <cstdint>

class CWorldEntity;
class CPedEntity;
class CPlacementMatrix;
class CAttractorPoint;
struct C2dEffect;

// INTERIM: the ped-attractor filter of PickRandomEffect; every effect is accepted.
struct CAttractorRegistry {
    static int32_t usedCount;   // attractors in use
    static bool AcceptsEffect(const C2dEffect*, const CWorldEntity*) { return true; }
    // INTERIM: whether the attractor takes another ped; no attractor points exist yet, so every ped attractor has
    // room.
    static bool HasRoom(const C2dEffect* effect, const CWorldEntity*);
    // INTERIM: queues the ped at the attractor; no queues yet.
    static void Register(const C2dEffect*, const CWorldEntity*, CWorldEntity*, float) {}
    // Whether the ped may walk up to the attractor: a shelter (kind 4) needs a clear line to it, any other kind the
    // ped in front of it, facing it and a walkable line. The matrix is that of the effect's entity.
    static bool CanPedUseAttractor(const C2dEffect* effect, const CPlacementMatrix& matrix, const CPedEntity* ped);

    // INTERIM: the registry's lists of live points; a point lists itself while it exists, at most 64 at once.
    static void AddPoint(CAttractorPoint* point);
    // INTERIM: see AddPoint.
    static void RemovePoint(const CAttractorPoint* point);
    // INTERIM: the front ped of the queue of the live point of that effect and entity, or null.
    static CPedEntity* FrontPedAt(const C2dEffect* effect, const CWorldEntity* entity);
    // INTERIM: the ped is done using the attractor and leaves its queue; no task is handed to the peds behind it.
    static bool ReleasePed(CPedEntity* ped, CAttractorPoint* point);
};
