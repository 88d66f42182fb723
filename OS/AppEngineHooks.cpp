#include "OS/AppEngineHooks.h"

#include <ctime>

// INTERIM: wall clock of the shell's engine hooks; the plain system date until the shell is built.
double AppGetUnixTimeSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// INTERIM: profile-statistics hand-over to the online service through the main view controller; dropped.
void AppSendProfileStats(const uint8_t* /*bytes*/, int32_t /*length*/) {}
