#pragma once

#include "Code/Core/DummyEntity.h"

class CObjectEntity;

// A placed dummy that stands in for a movable object until the population turns it into one.
class CDummyObjectEntity : public CDummyEntity {
public:
    CDummyObjectEntity() = default;

    // The object made from the dummy (it takes the dummy's render object, placement-file index, area, damaged flag
    // and low-detail link and is offered to the brain scripts), or null when the object pool stays full; the dummy
    // loses its collision and visible flags.
    static CObjectEntity* ConvertToObject(CDummyEntity* dummy);
    // The dummy takes the object's render object and low-detail link back and, when its placement file is loaded,
    // the object's damaged, visible and collision flags.
    static void TakeBackFromObject(CDummyEntity* dummy, CObjectEntity* object);
};
static_assert(sizeof(CDummyObjectEntity) == sizeof(CDummyEntity), "a slot of the dummy pool");
