#pragma once
#include <cstdint>

// INTERIM: the help widget; the help bits of the actions the player took are kept (no help messages wait yet).
class CHelpWidget {
public:
    inline static uint32_t notifiedActions = 0;
    static void NotifyAction(uint32_t helpBit) { notifiedActions |= helpBit; }
    // INTERIM: whether the help widget exists; the touch layout builds none yet.
    static bool Exists() { return false; }
    // INTERIM: queues a help message or statistics notice; none is shown yet.
    static void AddMessage(const uint16_t*, bool, int32_t, int32_t, float, float) {}
    // INTERIM: removes the shown message (at once when immediate); none is shown yet.
    static void Clear(bool) {}
    // INTERIM: the widget's per-frame step; nothing waits yet.
    static void Process() {}
};
