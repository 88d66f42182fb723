#include "Code/Core/PlayerRecord.h"

// INTERIM: the player's per-frame process (fares, stunts, hunger, vehicle entry and exit); nothing runs yet.
void CPlayerRecord::Process() {}
