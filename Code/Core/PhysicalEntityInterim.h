#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/Core/WorldEntity.h"

struct CEntityDListNode;

// INTERIM: the physical entity (vehicles, peds, objects), only its moving-list membership and touched list, which
// the world grid drives; the full class replaces this header.
class CPhysicalEntity : public CWorldEntity {
public:
    CEntityDListNode* m_movingListNode = nullptr;
    CWorldEntity* m_touched[6] = {};
    uint8_t m_touchedCount = 0;
    // INTERIM: the speeds, attachment and physical flag word the world update and the player records read.
    CVec3 moveSpeed{0.0f, 0.0f, 0.0f};
    CVec3 turnSpeed{0.0f, 0.0f, 0.0f};
    CWorldEntity* attachedTo = nullptr;
    CWorldEntity* ignoredEntity = nullptr;
    uint32_t m_physicalFlags = 0;

    // Joins the head of the moving list unless listed already or at rest (bit 0x40000).
    void JoinMovingList();
    void LeaveMovingList();
    void RemoveTouched(const CWorldEntity* entity);
    // INTERIM: moves the entity by its move speed x time step; no turning yet.
    void ApplyMoveSpeed();
    // INTERIM: turning by the turn speed; nothing turns yet.
    void ApplyTurnSpeed() {}
    // INTERIM: placement at the attachment; the position is left as it is.
    void UpdateAttachment() {}
};
