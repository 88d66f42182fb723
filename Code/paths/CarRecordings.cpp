#include "Code/paths/CarRecordings.h"

// INTERIM: no recordings yet.
void CCarRecordings::Init() {}
// INTERIM: no recordings yet.
void CCarRecordings::FreeAll() {}
