#pragma once
#include <cstdint>

struct CProcSurfaceTriangle;

namespace testkit {

// The procedural placements the definitions hold: all of them, or those made on one triangle.
int32_t CountProceduralPlacements();
int32_t CountProceduralPlacementsFor(const CProcSurfaceTriangle* triangle);

} // namespace testkit
