#include "Code/worldfx/Glass.h"

// INTERIM: nothing loaded or drawn yet.
void CGlass::Init() {}
// INTERIM: nothing loaded or drawn yet.
void CGlass::Update() {}
// INTERIM: nothing loaded or drawn yet.
void CGlass::Render() {}
