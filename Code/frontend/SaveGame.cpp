#include "Code/frontend/SaveGame.h"

uint8_t CSaveGame::failed = 0;

// INTERIM: nothing is written yet.
int32_t CSaveGame::SaveToSlot(int32_t, int32_t) { return 0; }

// INTERIM: no slot files to scan yet.
void CSaveGame::ScanSlots() {}

// INTERIM: no cloud saves yet.
void CloudSaveSync() {}
