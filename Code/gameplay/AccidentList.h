#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CPedEntity;

// One listed accident: the patient and whether a medic has claimed or treated it.
struct CAccident {
    CPedEntity* ped = nullptr;   // tracked; null: the slot is free
    uint8_t claimed = 0;
    uint8_t treated = 0;
};

// The list of injured and dead peds that medics attend.
// INTERIM: every added ped is listed (no creator or flag filters yet) and the searches skip no entity flags; the
// peds added are also counted and the last one kept.
class CAccidentList {
public:
    static constexpr int32_t kSlots = 16;

    static CAccidentList& Get()
    {
        static CAccidentList list;
        return list;
    }
    int32_t added = 0;
    const CPedEntity* lastAdded = nullptr;
    CAccident slots[kSlots];

    void AddPed(CPedEntity* ped);
    // The unclaimed, untreated accident whose patient is nearest to the point in 3-D (ties keep the earlier slot);
    // with skipMarked, patients with a body part shot off are passed over.
    CAccident* FindNearest(const CVec3& point, bool skipMarked);
    CAccident* FindNearestOther(const CVec3& point, const CAccident* excluded, bool skipMarked);
    // Empties every slot.
    void Clear();
};
