#include "Code/Core/AppCallbacks.h"

namespace {
struct CallbackSlot {
    AppCallbackFn fn = nullptr;
    int32_t enabled = 0;
};
CallbackSlot g_slots[3];
} // namespace

// INTERIM: the application record's callback slots of the application event relay.
int32_t AppRegisterCallback(int32_t slot, AppCallbackFn fn)
{
    if (slot < 0 || slot > 2)
        return 0;
    g_slots[slot].fn = fn;
    g_slots[slot].enabled = 1;
    return 1;
}

// INTERIM: the application event relay's input callback call.
int32_t AppInvokeInputCallback(int32_t code, void* argument)
{
    if (!g_slots[2].enabled || !g_slots[2].fn)
        return 2;
    return g_slots[2].fn(code, argument);
}
