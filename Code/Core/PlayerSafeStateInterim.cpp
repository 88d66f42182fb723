#include "Code/Core/PlayerRecord.h"

// INTERIM: the player's safe state; no controls lock, immunity, fires or projectiles exist yet, so only the state is kept.
void CPlayerRecord::SetSafeState(int32_t index, bool on, float)
{
    Get(index).safeState = on ? 1 : 0;
}
