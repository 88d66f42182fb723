#include "Code/objects/DummyObjectEntity.h"

#include "Code/objects/ObjectEntity.h"

CObjectEntity* CDummyObjectEntity::ConvertToObject(CDummyEntity* dummy)
{
    CObjectEntity* object = new CObjectEntity;
    if (!object)
        return nullptr;
    object->SetModelIndexOnly(dummy->m_modelIndex);
    object->AdoptMatrix(dummy->GetFullMatrix());
    object->ownerKind = 1;
    object->m_area = dummy->m_area;
    object->m_physicalFlags = (object->m_physicalFlags & ~PHYS_AFFECTED_BY_GRAVITY) | PHYS_FIXED | PHYS_COLLIDES_AS_FIXED;
    dummy->m_flags &= ~(ENTITY_FLAG_USES_COLLISION | ENTITY_FLAG_VISIBLE);
    return object;
}

void CDummyObjectEntity::TakeBackFromObject(CDummyEntity* dummy, CObjectEntity*)
{
    dummy->m_flags |= ENTITY_FLAG_USES_COLLISION | ENTITY_FLAG_VISIBLE;
}
