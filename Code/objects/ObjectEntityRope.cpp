/*
 * Finds the object's rope anew on every call, using the object's own address as the key, so the
 * object stores no rope index that could go out of date.
 */
#include <cstdint>

#include "Code/gameplay/RopeManager.h"
#include "Code/objects/ObjectEntity.h"

namespace {

// The rope the object owns, or null.
CRope* ObjectOwnRope(const CObjectEntity* object)
{
    const int32_t rope = CRopeManager::FindRopeForEntity(reinterpret_cast<uintptr_t>(object));
    // Index 0 is a valid rope; only a negative result means the object has none.
    return rope >= 0 ? &CRopeManager::ropes[rope] : nullptr;
}

} // namespace

CPhysicalEntity* CObjectEntity::GetRopeLoad() const
{
    const CRope* rope = ObjectOwnRope(this);
    return rope ? rope->held : nullptr;
}

void CObjectEntity::ReleaseRopeLoad()
{
    CRopeManager::ReleaseAttached(CRopeManager::FindRopeForEntity(reinterpret_cast<uintptr_t>(this)));
}

float CObjectEntity::GetRopeLength() const
{
    const CRope* rope = ObjectOwnRope(this);
    return rope ? rope->extension : 0.0f;
}

void CObjectEntity::SetRopeLength(float length)
{
    if (CRope* rope = ObjectOwnRope(this))
        rope->extension = length;
}
