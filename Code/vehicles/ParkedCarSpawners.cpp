#include "Code/vehicles/ParkedCarSpawners.h"

// INTERIM: no parked-car spawners yet.
void CParkedCarSpawners::Init(int32_t) {}
// INTERIM: no parked-car spawners yet.
void CParkedCarSpawners::Update() {}
// INTERIM: empty hook.
void CParkedCarSpawners::UpdateHook() {}
// INTERIM: no spawner is registered.
int32_t CParkedCarSpawners::Add(int32_t, int16_t, int16_t, uint32_t, uint8_t, uint8_t, uint16_t, uint16_t, float, float,
                                float, float, int32_t, uint32_t)
{
    ++addCalls;
    return -1;
}
// INTERIM: no spawners to ready.
void CParkedCarSpawners::ResetSpawner(int32_t) {}
// INTERIM: no spawners to clear.
void CParkedCarSpawners::RemoveForSlot(int32_t) {}
