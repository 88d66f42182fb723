#pragma once
#include <cstdint>

// INTERIM: the game application's start, shut-down and reload sequences; only what the game flow calls.
class CGameApp {
public:
    static void StartNewGame();
    static int32_t ShutDownGame();
    static void ResetForReload();
    static void ReloadGame();
};
