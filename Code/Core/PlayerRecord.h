#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CPedEntity;
class CWorldEntity;

// INTERIM: the player records; only the ped queries, clearing and texture release the game core makes.
class CPlayerRecord {
public:
    static int32_t currentPlayer;   // used for a negative index
    // A negative index means the current player.
    static CPedEntity* GetPed(int32_t index);
    // The player's ped as a world entity, or null.
    static CWorldEntity* PedEntity(int32_t index);
    static void SetPedEntity(int32_t index, CWorldEntity* ped);
    static void ForgetPed(int32_t index);
    static CVec3 GetPosition(int32_t index);
    static void Clear(int32_t index);
    static void ReleaseTexture(int32_t index);
};
