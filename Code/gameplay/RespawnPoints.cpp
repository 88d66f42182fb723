#include "Code/gameplay/RespawnPoints.h"

// INTERIM: no respawn points yet.
void CRespawnPoints::Reset() {}
