#include "Code/worldfx/MovingScenery.h"

// INTERIM: nothing loaded or drawn yet.
void CMovingScenery::Init() {}
// INTERIM: nothing loaded or drawn yet.
void CMovingScenery::Update() {}
// INTERIM: nothing loaded or drawn yet.
void CMovingScenery::Render() {}
// INTERIM: nothing loaded or drawn yet.
void CMovingScenery::Shutdown() {}
