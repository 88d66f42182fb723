#include "Code/ai/PedGroupIntelligence.h"

// INTERIM: no ped groups yet.
void CPedGroupIntelligence::Shutdown() {}
