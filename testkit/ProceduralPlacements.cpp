/*
 * Counts placements over the definitions in use, either by summing the lists' own counts or by
 * walking the nodes.
 */
#include "testkit/ProceduralPlacements.h"

#include "Code/objects/ProceduralObjects.h"

namespace testkit {

int32_t CountProceduralPlacements()
{
    int32_t count = 0;
    for (int32_t i = 0; i < CProceduralObjects::ms_definitionCount; ++i)
        count += CProceduralObjects::ms_definitions[i].placements.GetCount();
    return count;
}

int32_t CountProceduralPlacementsFor(const CProcSurfaceTriangle* triangle)
{
    // Triangles are compared by address, not content, so an equal copy of a triangle matches
    // nothing.
    int32_t count = 0;
    for (int32_t i = 0; i < CProceduralObjects::ms_definitionCount; ++i)
        for (const CIntrusiveListNode* n = CProceduralObjects::ms_definitions[i].placements.head; n; n = n->next)
            if (static_cast<const CProceduralPlacement*>(n)->triangle == triangle)
                ++count;
    return count;
}

} // namespace testkit
