#pragma once
#include <cstdint>

class CPedEntity;

// INTERIM: the list of injured and dead peds that medics attend; the peds added are counted and the last one kept,
// nothing is listed or tracked yet.
class CAccidentList {
public:
    static CAccidentList& Get()
    {
        static CAccidentList list;
        return list;
    }
    int32_t added = 0;
    const CPedEntity* lastAdded = nullptr;
    void AddPed(CPedEntity* ped)
    {
        ++added;
        lastAdded = ped;
    }
};
