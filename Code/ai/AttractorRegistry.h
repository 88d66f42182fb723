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
    // INTERIM: the ped is done using the attractor and leaves its queue. At a point RegisterPed made, a new front
    // ped that is not walking to its place is handed the activity, and a point left empty is deleted.
    static bool ReleasePed(CPedEntity* ped, CAttractorPoint* point);
    // INTERIM: finds or creates the point of a ped attractor (kinds 0..9) and queues the ped there; it is handed the
    // walk to its place in the queue (HandOverPed follows on arrival). Null when the effect is no ped attractor, the
    // ped is registered there already or the queue is full.
    static CAttractorPoint* RegisterPed(CPedEntity* ped, const C2dEffect* effect, CWorldEntity* entity, int32_t mode);
    // INTERIM: the ped reached its place at the point: the front ped is handed the activity (the script attractor
    // task for kind 7), the others the queue wait. False for a point no longer listed or a ped not queued there.
    static bool HandOverPed(CPedEntity* ped, CAttractorPoint* point);
    // INTERIM: takes the ped out of the point; a point left empty is deleted.
    static bool RemovePed(CPedEntity* ped, CAttractorPoint* point);
    // INTERIM: the point of that effect and entity the ped is queued at, or null.
    static CAttractorPoint* FindForPed(const CPedEntity* ped, const C2dEffect* effect, const CWorldEntity* entity);
};
