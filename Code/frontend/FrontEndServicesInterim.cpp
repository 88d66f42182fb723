#include "Code/frontend/FrontEndServicesInterim.h"

// INTERIM: no credits yet.
void CCreditsRoll::Draw() {}
