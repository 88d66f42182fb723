#pragma once
#include <cstdint>

class CPedEntity;
class CWorldEntity;

// INTERIM: a ped's 16 nearest vehicles or peds as tracked references; no scan fills them yet.
struct CNearbyEntityScan {
    static constexpr int32_t kEntries = 16;
    CWorldEntity* entries[kEntries] = {};
    int32_t counter = 0;
    int32_t interval = 16;

    CNearbyEntityScan() = default;
    CNearbyEntityScan(const CNearbyEntityScan&) = delete;
    CNearbyEntityScan& operator=(const CNearbyEntityScan&) = delete;
    ~CNearbyEntityScan() { ReleaseAll(); }

    // INTERIM: the scan of the nearest entities; nothing is scanned yet.
    void Scan(CPedEntity* ped, bool peds)
    {
        (void)ped;
        (void)peds;
    }
    // Untracks and clears every entry.
    void ReleaseAll();
};
