#pragma once
#include <cstdint>

// Shell functions the engine calls.

// Seconds since 1 January 1970 from the system date, with fractions.
double AppGetUnixTimeSeconds();
// Hands a profile-statistics blob to the online service through the main view controller.
void AppSendProfileStats(const uint8_t* bytes, int32_t length);
// Signed in and not playing offline; false before the application delegate has finished launching.
bool AppIsSignedIn();
// The process-wide account-id buffer (16 bytes, NUL-terminated, empty while nobody is signed in). The online
// service writes it at sign-in and empties it at sign-out; the address never changes.
char* AppGetAccountId();
constexpr int32_t kAppAccountIdSize = 16;
// Prefix put before an engine path that the bundle index does not resolve: empty in this shell.
const char* AppGetDataRootPrefix();
// Refreshes the online service's screens after a language change. Game thread only: it waits for the UI thread.
void AppUpdateServiceViews();
