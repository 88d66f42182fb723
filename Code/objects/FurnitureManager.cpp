#include "Code/objects/FurnitureManager.h"

// INTERIM: nothing exists yet.
void CFurnitureManager::Load() {}
