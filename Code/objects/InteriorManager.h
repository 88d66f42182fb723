#pragma once

struct CVec3;
class CInterior;
class CInteriorGroup;
class CPedEntity;
class CWorldEntity;

class CInteriorManager {
public:
    // INTERIM: whether the entity carries the interior-furniture flag; no procedural interior places furniture yet.
    static bool IsFurniture(const CWorldEntity* entity)
    {
        (void)entity;
        return false;
    }
    // INTERIM: the footprint corners of the furniture group holding the entity; no group exists yet.
    static bool FurnitureFootprint(const CWorldEntity* entity, CVec3 corners[4])
    {
        (void)entity;
        (void)corners;
        return false;
    }
    // INTERIM: the active interior group whose peds include the ped; no group exists yet.
    static CInteriorGroup* FindGroupOfPed(const CPedEntity* ped)
    {
        (void)ped;
        return nullptr;
    }
    // INTERIM: the room of the ped's group that holds the ped; no room exists yet.
    static CInterior* FindInteriorOfPed(const CPedEntity* ped)
    {
        (void)ped;
        return nullptr;
    }
    // INTERIM: the first room of the active groups that holds the point; no room exists yet.
    static CInterior* FindInteriorAt(const CVec3& point)
    {
        (void)point;
        return nullptr;
    }
    static void Update();
    static void Shutdown();
};
