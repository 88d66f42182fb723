/*
 * Forwards seeding and draws to the OsRandom functions, keeping no state here.
 */
#include "Code/Core/GameRandom.h"

#include "OS/OsRandom.h"

void GameRandomSeed(uint32_t seed) { OsRandomSeed(seed); }

int32_t GameRandom() { return OsRandom(); }

int32_t GameRandomFirstDraw(uint32_t seed) { return OsRandomFirstDraw(seed); }
