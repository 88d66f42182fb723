#pragma once
#include <cstdint>

// A deadline in whole wall-clock seconds, embedded by value wherever a module needs one.
struct QxEggTimer {
    uint64_t Last;    // second at which the timer was last set
    uint64_t Alarm;   // second at or after which it rings; 0: never
};

// Seconds since 1970.
uint64_t eggtimerNow();
void eggtimerInit(QxEggTimer* timer);
void eggtimerSet(QxEggTimer* timer, int32_t seconds);
// True when the alarm is set and due; asking does not reset it.
bool eggtimerIsAlarm(const QxEggTimer* timer);

// The wall clock the timers read; null restores the system's. Tests set their own.
using QxWallClock = uint64_t (*)();
void eggtimerSetClock(QxWallClock clock);
