#pragma once
#include <cstdint>
#include <string>

// Device facts: model id, performance tier, phone or tablet, and the preferred language, detected once at start-up.

void OsDeviceDetect();
int32_t OsDevicePerformanceTier();
int32_t OsDeviceIsPhone();
int32_t OsDeviceModelId();
const char* OsGetMachineName();
int32_t OsGetLanguage();
// The host's preferred language as a locale string ("de_DE.UTF-8"); empty when none is set.
const char* OsPreferredLocale();

// Detection from given facts (the host's own detection calls these with what it reads).
void OsDeviceDetectFrom(const char* machineName, bool tabletIdiom);
int32_t OsLanguageIdFromCode(const char* preferredLanguage);

void OsSetPreferredResolution(int32_t width, int32_t height);
int32_t OsSkipKeyBindings();

// The view controller's render size in pixels (width >= height); 1024 x 768 while no view controller exists.
int32_t OsScreenWidth();
int32_t OsScreenHeight();
