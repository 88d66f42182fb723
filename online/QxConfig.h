#pragma once
#include <cstdint>

// The service's configuration record: environment, interface version, platform ids and names of the title and
// the application. One per process, from cfgInit to cfgShutdown; the getters return pointers into it (an empty text
// while there is none).

struct cfgContext {
    char Environment[8];
    char Protocol[8];
    char Version[8];
    char Platform[8];
    char PlatformName[16];
    char AppName[16];
    char CurrentAppName[16];
    char Title[16];
    bool PlatformChanged;
};

// 1, or 0 when the record exists already or cannot be allocated.
int32_t cfgInit(const char* title, const char* appName, const char* platformName, const char* environment);
void cfgShutdown();
void cfgUpdate();

const char* cfgGetEnvironment();
const char* cfgGetProtocol();
const char* cfgGetVersion();
const char* cfgGetPlatformName();
const char* cfgGetAppName();
const char* cfgGetCurrentAppName();
const char* cfgGetTitle();

// Copies at most 15 characters when the name differs from the current one.
void cfgSetCurrentAppName(const char* name);
// Copies at most 7 characters and marks the platform changed when the id differs from the current one.
void cfgSetPlatform(const char* id);
bool cfgHasPlatform();
// The platform id; an empty one is a caller's fault (logged; callers test cfgHasPlatform first).
const char* cfgGetAppPlatform();
bool cfgIsPlatformChanged();
void cfgClearPlatformChanged();
