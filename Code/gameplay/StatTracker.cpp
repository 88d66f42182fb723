#include "Code/gameplay/StatTracker.h"

// INTERIM: statistics are not kept yet.
void CStatTracker::AddValue(int32_t, float) {}

// INTERIM: statistics are not kept yet.
void CStatTracker::Init() {}
