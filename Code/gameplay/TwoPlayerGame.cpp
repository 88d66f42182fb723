#include "Code/gameplay/TwoPlayerGame.h"

// INTERIM: two-player mode never runs yet.
bool CTwoPlayerGame::IsActive() { return false; }

// INTERIM: two-player mode never runs yet.
void CTwoPlayerGame::Init() {}
// INTERIM: two-player mode never runs yet.
void CTwoPlayerGame::Reset(int32_t) {}
// INTERIM: two-player mode never runs yet.
void CTwoPlayerGame::Update() {}
