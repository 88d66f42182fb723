/*
 * Passes start-up and per-frame calls on to the aircraft and escalators, holding no state.
 */
#include "Code/worldfx/MovingScenery.h"

#include "Code/worldfx/Aircraft.h"
#include "Code/worldfx/Escalators.h"

void CMovingScenery::Init()
{
    CAircraft::ClearTrails();
    CEscalators::RemoveAll();
}

void CMovingScenery::Update()
{
    CAircraft::Update();
    CEscalators::Update();
}
