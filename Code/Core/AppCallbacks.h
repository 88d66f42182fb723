#pragma once
#include <cstdint>

// Callback slots of the application record (0..2); slot 2 is the game's input callback.
using AppCallbackFn = int32_t (*)(int32_t code, void* argument);
int32_t AppRegisterCallback(int32_t slot, AppCallbackFn fn);
int32_t AppInvokeInputCallback(int32_t code, void* argument);
