#pragma once
#include <cstdint>

class CPedEntity;

// INTERIM: the timed event scanners of a ped: their start time and the attractor scanner's switch; no scanner runs
// yet.
struct CPedEventScanners {
    int32_t startTime = 0;
    uint8_t attractorScannerEnabled = 0;

    // INTERIM: the scanners' step; nothing is scanned yet.
    void Process(CPedEntity* ped) { (void)ped; }
    // INTERIM: the attractor scanner's best tables; none are kept yet.
    void ResetAttractorTables() {}
};
