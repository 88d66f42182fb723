#include "Code/frontend/CreditsRoll.h"

// INTERIM: no credits yet.
void CCreditsRoll::Draw() {}
