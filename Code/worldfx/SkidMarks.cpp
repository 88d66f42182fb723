#include "Code/worldfx/SkidMarks.h"

// INTERIM: nothing loaded or drawn yet.
void CSkidMarks::Init() {}
// INTERIM: nothing loaded or drawn yet.
void CSkidMarks::Update() {}
// INTERIM: nothing loaded or drawn yet.
void CSkidMarks::Render() {}
// INTERIM: nothing loaded or drawn yet.
void CSkidMarks::Shutdown() {}
