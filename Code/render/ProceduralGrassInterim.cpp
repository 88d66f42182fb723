#include "Code/render/ProcSurfaceManager.h"

// INTERIM: the procedural grass drawing; the objects on the scanned triangles are placed by the procedural objects.
void CProceduralGrass::Render() {}
