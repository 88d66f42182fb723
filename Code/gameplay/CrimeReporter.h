#pragma once
#include <cstdint>

// INTERIM: crime reports; the count of reports made and the last kind.
struct CCrimeReporter {
    inline static int32_t reports = 0;
    inline static int32_t lastKind = -1;
    static void Report(int32_t kind, const void*, const void*)
    {
        ++reports;
        lastKind = kind;
    }
    static void Reset()
    {
        reports = 0;
        lastKind = -1;
    }
};
