#include "Code/ai/NearbyEntityScan.h"

#include "Code/Core/WorldEntity.h"

void CNearbyEntityScan::ReleaseAll()
{
    for (CWorldEntity*& e : entries) {
        if (e)
            e->UntrackPointer(&e);
        e = nullptr;
    }
}
