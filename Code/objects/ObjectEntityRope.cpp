#include <cstdint>

#include "Code/gameplay/RopeManager.h"
#include "Code/objects/ObjectEntity.h"

namespace {

// The rope the object owns, or null.
CRope* ObjectOwnRope(const CObjectEntity* object)
{
    const int32_t rope = CRopeManager::FindRopeForEntity(reinterpret_cast<uintptr_t>(object));
    return rope >= 0 ? &CRopeManager::ropes[rope] : nullptr;
}

} // namespace

CPhysicalEntity* CObjectEntity::GetRopeAttachment() const
{
    const CRope* rope = ObjectOwnRope(this);
    return rope ? rope->held : nullptr;
}

void CObjectEntity::ReleaseRopeAttachment()
{
    CRopeManager::ReleaseAttached(CRopeManager::FindRopeForEntity(reinterpret_cast<uintptr_t>(this)));
}

float CObjectEntity::GetRopeExtension() const
{
    const CRope* rope = ObjectOwnRope(this);
    return rope ? rope->extension : 0.0f;
}

void CObjectEntity::SetRopeExtension(float extension)
{
    if (CRope* rope = ObjectOwnRope(this))
        rope->extension = extension;
}
