#pragma once
#include <atomic>
#include <cstdint>

// The application's window record and the one path of application events.
struct AppWindowRecord {
    const char* title = "VRX: Solvanna";
    int32_t width = 640;
    int32_t height = 480;
    int32_t frameRate = 30;                  // target frames per second of the running state
    std::atomic<int32_t> quitRequested{0};   // non-zero ends the game loop; set from the UI thread too
};

extern AppWindowRecord g_appWindow;

// Handlers answer 1 done, 0 failed, 2 not handled.
// INTERIM: the application event relay with the game's handler behind it.
int32_t RelayAppEvent(int32_t code, void* argument);
