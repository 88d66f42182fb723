#pragma once
#include <cstdint>

// INTERIM: the help widget; the help bits of the actions the player took are kept (no help messages wait yet).
class CHelpWidget {
public:
    inline static uint32_t notifiedActions = 0;
    static void NotifyAction(uint32_t helpBit) { notifiedActions |= helpBit; }
};
