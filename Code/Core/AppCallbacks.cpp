/*
 * Keeps callbacks in slots 0 to 2 of g_appWindow and passes input codes to slot 2, answering 2
 * while that slot is empty or disabled.
 */
#include "Code/Core/AppCallbacks.h"

#include "Code/Core/AppEvents.h"

int32_t AppRegisterCallback(int32_t slot, AppCallbackFn fn)
{
    if (slot < 0 || slot > 2)
        return 0;
    g_appWindow.callbacks[slot].function = fn;
    g_appWindow.callbacks[slot].enabled = 1;
    return 1;
}

int32_t AppInvokeInputCallback(int32_t code, void* argument)
{
    const AppCallbackSlot& slot = g_appWindow.callbacks[2];
    if (!slot.enabled || !slot.function)
        return 2;
    return slot.function(code, argument);
}
