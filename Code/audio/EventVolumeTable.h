#pragma once
#include <cstdint>

// The base volume in dB of every audio event (0..1999) and of every script audio id (from 2000), one signed byte
// each, read whole from "AUDIO\\CONFIG\\EVENTVOL.DAT".
class CEventVolumeTable {
public:
    static constexpr int32_t kSize = 45401;

    // False when the file is missing or shorter than the table; the table is then left empty.
    static bool Load();
    static void Free();
    static bool IsLoaded() { return table != nullptr; }
    // The dB of an event; 0 for an event outside the table or while it is not loaded.
    static float Get(int32_t event)
    {
        return table && event >= 0 && event < kSize ? static_cast<float>(table[event]) : 0.0f;
    }

    inline static int8_t* table = nullptr;
};
