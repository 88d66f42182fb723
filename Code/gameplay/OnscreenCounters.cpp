#include "Code/gameplay/OnscreenCounters.h"

// INTERIM: no script counters yet.
void COnscreenCounters::Draw() {}
