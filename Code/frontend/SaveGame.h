#pragma once
#include <cstdint>

// INTERIM: the save-game writer; only the checkpoint save the game flow makes.
class CSaveGame {
public:
    static uint8_t failed;   // set when a save failed
    // Answers 0 when done, 2 when it failed.
    static int32_t SaveToSlot(int32_t slot, int32_t flag);
    static void ScanSlots();
};

// INTERIM: the per-frame cloud-save synchroniser step.
void CloudSaveSync();
