#pragma once
#include <atomic>
#include <cstdint>

#include "Code/Core/AppCallbacks.h"
#include "Code/scene/SgEngine.h"

struct SgCamera;

// One callback slot of the application record.
struct AppCallbackSlot {
    int32_t id;
    int32_t enabled;
    AppCallbackFn function;
};

// Written by pre-initialisation and read by nothing.
struct AppAuxiliaryRecord {
    int64_t first;
    int32_t second;
};

// The application's window record: the loop's settings and the callback slots.
struct AppWindowRecord {
    const char* title = "VRX: Solvanna";
    int32_t width = 640;
    int32_t height = 480;
    int32_t frameRate = 30;                  // target frames per second of the running state
    std::atomic<int32_t> quitRequested{0};   // non-zero ends the game loop; set from the UI thread too
    AppAuxiliaryRecord* auxiliary = nullptr;
    AppCallbackSlot callbacks[3] = {{0, 0, nullptr}, {1, 0, nullptr}, {2, 0, nullptr}};
};

extern AppWindowRecord g_appWindow;

// The one path of application events. The game's handler answers 1 done, 0 failed or 2 not handled; on 2 the relay
// applies its own default. Answers 0 for failure, non-zero for success (2 for an event nobody handles).
int32_t RelayAppEvent(int32_t code, void* argument);

// The game's handler behind the relay (CGameApp::HandleEvent); tests may put their own here.
using AppEventHandlerFn = int32_t (*)(int32_t code, void* argument);
extern AppEventHandlerFn appGameHandler;

// The scene library's life-cycle calls that engine start and stop make; tests may put recorders here.
struct AppEngineCalls {
    int32_t (*init)(const SgMemoryFunctions* memoryFuncs, uint32_t flags, uint32_t resourceArenaSize);
    int32_t (*open)(void* displayParameter);
    int32_t (*start)();
    int32_t (*stop)();
    int32_t (*close)();
    int32_t (*term)();
};
extern AppEngineCalls appEngineCalls;
AppEngineCalls AppDefaultEngineCalls();

// 1 when the scene engine started, else 0 (it unwinds only as far as the failing step needs).
int32_t AppEngineStart(void* argument);
// Stops, closes and terminates the scene engine.
void AppEngineStop();
// The window record's defaults, then the application pre-initialisation (language, settings, telemetry).
int32_t AppSetWindowDefaults();
// The text language index (0 English .. 6 Japanese) for a platform language id.
int32_t AppTextLanguageFor(int32_t platformLanguage);

uint32_t AppGetTimeMilliseconds();
void AppCameraShowRaster(SgCamera* camera);
// Begins the main camera's update: 1, or 0 after relaying event 38 when the camera cannot begin.
int32_t AppCameraBeginUpdate();
// A new string from the game allocator with every "/" turned into "\\"; null when allocation fails.
char* AppCopyPath(const char* name);
void AppReleasePath(char* path);
