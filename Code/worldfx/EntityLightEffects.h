#pragma once

class CWorldEntity;

// INTERIM: the coronas and lights of an entity's light effects; none are made yet.
class CEntityLightEffects {
public:
    static void Process(CWorldEntity*) {}
};
