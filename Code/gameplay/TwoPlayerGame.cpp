#include "Code/gameplay/TwoPlayerGame.h"

#include "Code/gameplay/RestrictedAreas.h"
#include "Code/gameplay/StatTracker.h"

// INTERIM: two-player mode never runs yet; the flag stays as set.
bool CTwoPlayerGame::IsActive() { return active != 0; }

// INTERIM: two-player mode never runs yet.
void CTwoPlayerGame::Init() {}
// INTERIM: two-player mode never runs yet; only the script's byte is cleared.
void CTwoPlayerGame::Reset(int32_t) { scriptSwitch = 0; }
// INTERIM: only the first step, which runs in every game: the two refreshed statistics and the restricted-area
// check; the cutscene stop and the two-player steps after it come with two-player mode.
void CTwoPlayerGame::Update()
{
    CStatTracker::UpdateStanding(false);
    CStatTracker::UpdateAppeal();
    CRestrictedAreas::Check(false);
}
