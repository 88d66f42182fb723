#pragma once

#include "Code/Core/DummyEntity.h"

class CObjectEntity;

// A placed dummy that stands in for a movable object until the population turns it into one.
class CDummyObjectEntity : public CDummyEntity {
public:
    // INTERIM: the object made from the dummy (its model and placement, owner kind 1, immovable until object
    // tuning is applied), or null when the object pool is full; the dummy loses its collision and visible flags.
    // No render object, effect or brain script is handed over yet.
    static CObjectEntity* ConvertToObject(CDummyEntity* dummy);
    // INTERIM: the dummy takes its collision and visible flags back; no render object or damage state is handed
    // over yet.
    static void TakeBackFromObject(CDummyEntity* dummy, CObjectEntity* object);
};
