#include "Code/frontend/SaveGame.h"

uint8_t CSaveGame::failed = 0;

// INTERIM: nothing is written yet.
int32_t CSaveGame::SaveToSlot(int32_t, int32_t) { return 0; }

// INTERIM: no slot files to scan yet.
void CSaveGame::ScanSlots() {}

// INTERIM: no cloud saves yet.
void CloudSaveSync() {}

uint8_t CSaveGame::loadFailed = 0;
uint8_t CSaveGame::simpleVariableBytes[2] = {};
int32_t CSaveGame::gameStateWord = 0;

// INTERIM: nothing to prepare.
int32_t CSaveGame::PrepareLoad() { return 0; }

// INTERIM: no reader yet, so a load fails.
int32_t CSaveGame::Load(uint8_t* missingMissionPack)
{
    if (missingMissionPack)
        *missingMissionPack = 0;
    return 0;
}
