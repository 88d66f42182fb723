/*
 * Keeps deadlines as absolute seconds of a replaceable clock, so a timer needs no stepping and is
 * compared with the time when asked.
 */
#include "online/QxEggTimer.h"

#include <chrono>

namespace {

QxWallClock g_clock = nullptr;

} // namespace

void eggtimerSetClock(QxWallClock clock) { g_clock = clock; }

uint64_t eggtimerNow()
{
    if (g_clock)
        return g_clock();
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return uint64_t(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

void eggtimerInit(QxEggTimer* timer)
{
    timer->Last = eggtimerNow();
    timer->Alarm = 0;
}

void eggtimerSet(QxEggTimer* timer, int32_t seconds)
{
    const uint64_t now = eggtimerNow();
    timer->Last = now;
    // Zero seconds ring at once; a negative count wraps to an earlier second, so 1000 with -5
    // gives 995.
    timer->Alarm = now + uint64_t(int64_t(seconds));
}

bool eggtimerIsAlarm(const QxEggTimer* timer) { return timer->Alarm != 0 && eggtimerNow() >= timer->Alarm; }
