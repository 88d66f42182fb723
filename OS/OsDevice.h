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
// The first preferred language as the platform lists it: LANGUAGE's first entry with '-' for '_' ("pt-BR"), else the
// language part of LC_ALL, LC_MESSAGES or LANG ("de" from "de_DE.UTF-8"); empty when none is set or for C and POSIX.
std::string OsPreferredLanguage();
// The current locale's country code as the locale gives it ("GB" from "en_GB.UTF-8" in LC_ALL, LC_MESSAGES or LANG);
// empty when the locale names none.
std::string OsLocaleCountry();

// Detection from given facts (the host's own detection calls these with what it reads).
void OsDeviceDetectFrom(const char* machineName, bool tabletIdiom);
int32_t OsLanguageIdFromCode(const char* preferredLanguage);

void OsSetPreferredResolution(int32_t width, int32_t height);
int32_t OsSkipKeyBindings();

// The view controller's render size in pixels (width >= height); 1024 x 768 while no view controller exists.
int32_t OsScreenWidth();
int32_t OsScreenHeight();
