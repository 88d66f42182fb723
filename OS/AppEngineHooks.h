#pragma once
#include <cstdint>

// Shell functions the engine calls.

// Seconds since 1 January 1970 from the system date, with fractions.
double AppGetUnixTimeSeconds();
// Hands a profile-statistics blob to the online service.
void AppSendProfileStats(const uint8_t* bytes, int32_t length);
