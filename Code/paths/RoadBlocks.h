#pragma once
#include <cstdint>

// INTERIM: the police road blocks.
class CRoadBlocks {
public:
    static void Init();
    static void Update();
    // INTERIM: marks the 16 road-block slots free; no slot is kept yet, so the calls are only counted.
    inline static int32_t slotClears = 0;
    static void ClearSlots() { ++slotClears; }
    // INTERIM: the crew of a road-block vehicle; the calls are counted.
    inline static int32_t crewsCreated = 0;
    static void CreateCrew(void*, int32_t, int32_t) { ++crewsCreated; }
};
