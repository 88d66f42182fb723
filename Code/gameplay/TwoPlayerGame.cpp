#include "Code/gameplay/TwoPlayerGame.h"

// INTERIM: two-player mode never runs yet.
bool CTwoPlayerGame::IsActive() { return false; }
