#pragma once
#include <cstdint>

class CPedEntity;

// INTERIM: two-player mode; only the query the game core makes.
class CTwoPlayerGame {
public:
    static bool IsActive();
    // INTERIM: the shared-view setting (0 follows player 1, 1 player 2, other values both); kept as set.
    inline static int32_t twoPlayerViewSetting = 2;
    // INTERIM: whether two-player mode runs; kept as set, nothing starts it yet.
    inline static uint8_t active = 0;
    // INTERIM: a byte of the two-player state that a script command sets; cleared by the mission's end.
    inline static uint8_t scriptSwitch = 0;
    // INTERIM: two-player mode's reset, end and per-frame update.
    static void Init();
    static void Reset(int32_t flag);
    static void Update();
    // INTERIM: whether the leash between the two players lets the ped move in the direction; no leash yet, so yes.
    static bool CanPlayerMoveInDirection(const CPedEntity*, float, float, float) { return true; }
};
