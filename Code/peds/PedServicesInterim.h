#pragma once
#include <cstdint>

#include "Code/Core/WorldEntity.h"

// INTERIM: the ped entity; only the statics and the living test the game application uses.
class CPedEntity : public CWorldEntity {
public:
    static void InitStatics();
    // False while the ped is dying or dead.
    static bool IsLiving(const CWorldEntity* ped);
};

// INTERIM: the player ped's statics and its HUD drawing.
class CPlayerPedEntity {
public:
    static void InitStatics();
    static void DrawHud(CWorldEntity* ped);
    static void DrawTargetInfo(CWorldEntity* ped, int32_t mode, float x, float y);
    static void RenderTargeting(CWorldEntity* ped);
};

// INTERIM: the ped population.
class CPedSpawner {
public:
    static void Init();
    static void Update(int32_t allowSpawning);
    static void UpdateGroups();
};
