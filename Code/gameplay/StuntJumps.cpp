#include "Code/gameplay/StuntJumps.h"

// INTERIM: no stunt jumps yet.
void CStuntJumps::Update() {}
// INTERIM: no stunt jumps yet.
void CStuntJumps::ResetFound() {}
// INTERIM: no stunt jumps yet.
void CStuntJumps::ResetState() {}
// INTERIM: no stunt jumps yet.
void CStuntJumps::Shutdown() {}
