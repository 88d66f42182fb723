#include "Code/gameplay/StuntJumps.h"

// INTERIM: no stunt jumps yet.
void CStuntJumps::Update() {}
// INTERIM: no stunt jumps yet.
void CStuntJumps::ResetFound() {}
// INTERIM: no stunt jumps yet.
void CStuntJumps::ResetState() {}
// INTERIM: no stunt jumps yet.
void CStuntJumps::Shutdown() {}

// INTERIM: no jump pool yet; the jump is counted and kept as the last one.
int32_t CStuntJumps::AddJump(const CVec3& takeOffMin, const CVec3& takeOffMax, const CVec3& landingMin,
                             const CVec3& landingMax, const CVec3& camera, int32_t reward)
{
    lastAdded = {takeOffMin, takeOffMax, landingMin, landingMax, camera, reward};
    return jumpsAdded++;
}
