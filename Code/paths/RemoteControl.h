#pragma once
#include <cstdint>

// INTERIM: the end of remote control for the current player.
struct CRemoteControl {
    static void BeginEnd(int32_t blowUp);
};
