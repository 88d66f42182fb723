#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CPedEntity;

// INTERIM: two-player mode; only the query the game core makes.
class CTwoPlayerGame {
public:
    static bool IsActive();
    // INTERIM: the shared-view setting (0 follows player 1, 1 player 2, other values both); kept as set.
    inline static int32_t twoPlayerViewSetting = 2;
    // INTERIM: the time before which no further distance warning shows (game ms) and the warnings shown so far,
    // which the camera's shared view also counts with; kept as set.
    inline static uint32_t twoPlayerWarningTime = 0;
    inline static int32_t twoPlayerWarningCount = 0;
    // INTERIM: whether two-player mode runs; kept as set, nothing starts it yet.
    inline static uint8_t active = 0;
    // INTERIM: a byte of the two-player state that a script command sets; cleared by the mission's end.
    inline static uint8_t scriptSwitch = 0;
    // Where a two-player game ends, and the heading there (radians); set by the two-player start pickup.
    inline static CVec3 restartPoint{0.0f, 0.0f, 0.0f};
    inline static float restartHeading = 0.0f;
    // 0 none, 1 wasted, 2 busted, 3 two-player game failed, 4 two-player game passed; the game time it was set. While
    // it is non-zero the player is not free to act.
    inline static uint8_t restartState = 0;
    inline static int32_t restartTime = 0;
    // INTERIM: the copy of the first player's weapon slots (and, with the flag, their hand-over to the second
    // player); nothing is copied yet, the calls are counted.
    inline static int32_t weaponSaves = 0;
    static void SaveFirstPlayerWeapons(bool) { ++weaponSaves; }
    // INTERIM: two-player mode's reset, end and per-frame update.
    static void Init();
    static void Reset(int32_t flag);
    static void Update();
    // INTERIM: whether the leash between the two players lets the ped move in the direction; no leash yet, so yes.
    static bool CanPlayerMoveInDirection(const CPedEntity*, float, float, float) { return true; }
};
