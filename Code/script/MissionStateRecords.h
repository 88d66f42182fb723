#pragma once
#include <cstdint>

// The two records of the mission clean-up code's vehicle watches that a mid-mission save keeps byte for byte.
// First (64 bytes): the 6 upside-down watches as {i32 vehicle handle, u32 ms upside down}, then the 16 stuck
// watches' road-node counts (i8 each). Second (272 bytes): the 16 stuck watches as 17 bytes each: i32 vehicle
// handle, u32 last check time, f32 radius, u32 interval, u8 flags (bit 0 stuck, 1 warp enabled, 2 warp when stuck,
// 3 warp when upside down, 4 warp when flagged). A restored stuck watch measures from its vehicle's loaded
// position.
struct MissionStateRecords {
    static constexpr int32_t kFirstSize = 64;
    static constexpr int32_t kSecondSize = 272;
    static void Pack(uint8_t* first, uint8_t* second);
    static void Unpack(const uint8_t* first, const uint8_t* second);
};
