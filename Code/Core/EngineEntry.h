#pragma once
#include <cstdint>

// The engine's entry points reached by the platform's display-link routine and lifecycle calls.
int32_t AppStartupHook(int32_t mode);
int32_t EngineStartFirstFrame();
int32_t EnsureMainThread();
void EngineHandlePlatformEvent(uint32_t code, const void* record);
