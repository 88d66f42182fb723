#pragma once

struct CVec3;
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
    static void Update();
    static void Shutdown();
};
