#include "Code/gameplay/TwoPlayerGame.h"

// INTERIM: two-player mode never runs yet; the flag stays as set.
bool CTwoPlayerGame::IsActive() { return active != 0; }

// INTERIM: two-player mode never runs yet.
void CTwoPlayerGame::Init() {}
// INTERIM: two-player mode never runs yet; only the script's byte is cleared.
void CTwoPlayerGame::Reset(int32_t) { scriptSwitch = 0; }
// INTERIM: two-player mode never runs yet.
void CTwoPlayerGame::Update() {}
