#include "Code/Core/PlayerRecord.h"

// INTERIM: no player ped exists yet.
CPedEntity* CPlayerRecord::GetPed(int32_t) { return nullptr; }
