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

// The dead peds that ambulance medics may come to treat: 16 slots, kept for the process's life.
class CAccidentList {
public:
    static constexpr int32_t kSlots = 16;

    static CAccidentList& Get()
    {
        static CAccidentList list;
        return list;
    }
    CAccident slots[kSlots];

    // Lists a dead ped: not one made by a mission, one without the accident flag or one already listed; nothing
    // when all slots are used.
    void AddPed(CPedEntity* ped);
    // Listed patients that no medic has claimed or treated.
    int32_t CountUnattended() const;
    // The unclaimed, untreated accident whose patient is nearest to the point in 3-D (ties keep the earlier slot);
    // with skipMarked, patients with a body part shot off are passed over.
    CAccident* FindNearest(const CVec3& point, bool skipMarked);
    CAccident* FindNearestOther(const CVec3& point, const CAccident* excluded, bool skipMarked);
    // Empties every slot.
    void Clear();
};
