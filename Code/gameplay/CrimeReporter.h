#pragma once
#include <cstdint>

// INTERIM: crime reports; the count of reports made.
struct CCrimeReporter {
    inline static int32_t reports = 0;
    static void Report(int32_t, const void*, const void*) { ++reports; }
    static void Reset() { reports = 0; }
};
