#pragma once
#include <cstdint>

#include "Code/Core/WorldEntity.h"

struct CEntityDListNode;

// INTERIM: the physical entity (vehicles, peds, objects), only its moving-list membership and touched list, which
// the world grid drives; the full class replaces this header.
class CPhysicalEntity : public CWorldEntity {
public:
    CEntityDListNode* m_movingListNode = nullptr;
    CWorldEntity* m_touched[6] = {};
    uint8_t m_touchedCount = 0;

    // Joins the head of the moving list unless listed already or at rest (bit 0x40000).
    void JoinMovingList();
    void LeaveMovingList();
    void RemoveTouched(const CWorldEntity* entity);
};
