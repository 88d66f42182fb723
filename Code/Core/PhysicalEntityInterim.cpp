#include "Code/Core/PhysicalEntityInterim.h"

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/WorldGrid.h"

// INTERIM: moving-list join of the physical entity.
void CPhysicalEntity::JoinMovingList()
{
    if (m_movingListNode || (m_flags & 0x40000))
        return;
    if (PushEntityDoubleList(CWorldGrid::movingList, this))
        m_movingListNode = CWorldGrid::movingList;
}

// INTERIM: moving-list leave of the physical entity.
void CPhysicalEntity::LeaveMovingList()
{
    if (!m_movingListNode)
        return;
    UnlinkEntityDoubleNode(CWorldGrid::movingList, m_movingListNode);
    delete m_movingListNode;
    m_movingListNode = nullptr;
}

// INTERIM: removal of one entity from the touched list, keeping the order of the rest.
void CPhysicalEntity::RemoveTouched(const CWorldEntity* entity)
{
    uint8_t kept = 0;
    for (uint8_t i = 0; i < m_touchedCount && i < 6; ++i)
        if (m_touched[i] != entity)
            m_touched[kept++] = m_touched[i];
    for (uint8_t i = kept; i < 6; ++i)
        m_touched[i] = nullptr;
    m_touchedCount = kept;
}

// INTERIM: integration of the move speed over one time step.
void CPhysicalEntity::ApplyMoveSpeed()
{
    GetPosition() += moveSpeed * CFrameClock::timeStep;
}
