#pragma once
#include <cstdint>

struct SgMeshHeader;
struct SgTriangleList;

// Builds one triangle strip per material from a triangle list: greedy strips over shared edges (a triangle neighbours
// another only across an edge the two traverse in opposite directions), joined per material with repeated indices so
// that every triangle keeps its winding. Null when the header cannot be allocated.
SgMeshHeader* SgStripBuildMeshHeader(const SgTriangleList* list);
