#pragma once
#include <cstdint>

class CPedEntity;
class CWorldEntity;

// A ped's nearest entities of one class (0 vehicles, 1 peds, 2 objects) within its sensing range, nearest first, as
// tracked references. A scan runs on the first call and then once every interval + 1 calls.
class CNearbyEntityScan {
public:
    static constexpr int32_t kEntries = 16;
    enum : int32_t { SCAN_VEHICLES = 0, SCAN_PEDS = 1, SCAN_OBJECTS = 2 };

    int32_t frameCounter = 0;
    int32_t interval = 16;
    CWorldEntity* entities[kEntries] = {};
    CWorldEntity* nearest = nullptr;

    CNearbyEntityScan() = default;
    CNearbyEntityScan(const CNearbyEntityScan&) = delete;
    CNearbyEntityScan& operator=(const CNearbyEntityScan&) = delete;
    virtual ~CNearbyEntityScan() { ReleaseAll(); }

    // Refreshes the lists when due; answers the nearest entity (of this scan or an earlier one).
    virtual CWorldEntity* Scan(int32_t selector, CPedEntity* ped);
    CWorldEntity* Nearest() const { return nearest; }
    CWorldEntity* Closest() const { return nearest; }
    // Makes the entity the nearest (tracked), replacing what the scan found there.
    void SetNearest(CWorldEntity* entity);
    // Untracks and clears every entry and the nearest.
    void ReleaseAll();
};
