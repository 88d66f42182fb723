#pragma once
#include <cstdint>

// INTERIM: crime reports; the count of reports made and the last one's kind, victim and offender.
struct CCrimeReporter {
    inline static int32_t reports = 0;
    inline static int32_t lastKind = -1;
    inline static const void* lastVictim = nullptr;
    inline static const void* lastOffender = nullptr;
    static void Report(int32_t kind, const void* victim, const void* offender)
    {
        ++reports;
        lastKind = kind;
        lastVictim = victim;
        lastOffender = offender;
    }
    static void Reset()
    {
        reports = 0;
        lastKind = -1;
        lastVictim = lastOffender = nullptr;
    }
};
