#pragma once
#include <cstdint>

class CWorldEntity;

// One registration: the address of a holder's pointer to an entity.
struct CTrackedRef {
    CTrackedRef* next;
    CWorldEntity** slot;
};

// The shared store of registrations: 3000 static records, grown by extra blocks rather than dropping a
// registration (a dropped one would leave a dangling pointer when its entity dies).
class CTrackedRefStore {
public:
    static constexpr int32_t kCount = 3000;
    static constexpr int32_t kGrowBlock = 500;

    static void Init();
    static void PruneAll();
    // A record off the free list, reclaiming stale records of peds, vehicles and objects and then growing the
    // store when none is free.
    static CTrackedRef* Take();
    static void Give(CTrackedRef* r);
    static int32_t CountFree();
    static int32_t GrownRecords() { return ms_grownRecords; }

    // Start-up and shut-down hooks of the module: nothing to do.
    static void StartupHook() {}
    static void ShutdownHook() {}
    // Whether the visual-quality settings row ("MOB_VS") is non-zero; read by the device raster code.
    static bool IsVisualQualitySet();

    static CTrackedRef ms_records[kCount];
    static CTrackedRef* ms_freeList;

private:
    static int32_t ms_grownRecords;
    static bool ReclaimFromPool(CWorldEntity* (*at)(int32_t), int32_t count);
    static void Grow();
};
