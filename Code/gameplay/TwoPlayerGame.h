#pragma once
#include <cstdint>

// INTERIM: two-player mode; only the query the game core makes.
class CTwoPlayerGame {
public:
    static bool IsActive();
    // INTERIM: two-player mode's reset, end and per-frame update.
    static void Init();
    static void Reset(int32_t flag);
    static void Update();
};
