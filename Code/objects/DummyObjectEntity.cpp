/*
 * Swaps a placed dummy for a real object and back, so that one of the two at a time carries the
 * drawable and the low-detail link. Both directions end in MoveLod.
 */
#include "Code/objects/DummyObjectEntity.h"

#include "Code/objects/ObjectEntity.h"
#include "Code/script/ScriptBrains.h"
#include "Code/streaming/PlacementFiles.h"

namespace {

constexpr uint64_t kBeingConverted = 1ull << 13;

// The low-detail link moves from one entity to the other.
void MoveLod(CWorldEntity* from, CWorldEntity* to)
{
    // The low-detail entity tracks the address of the field that points to it, so the old address
    // is untracked before the field changes and the new one is tracked after.
    CWorldEntity* lod = from->m_lod;
    if (lod)
        lod->UntrackPointer(&from->m_lod);
    from->m_lod = nullptr;
    if (to->m_lod)
        to->m_lod->UntrackPointer(&to->m_lod);
    to->m_lod = lod;
    if (lod)
        lod->TrackPointer(&to->m_lod);
}

} // namespace

CObjectEntity* CDummyObjectEntity::ConvertToObject(CDummyEntity* dummy)
{
    dummy->m_flags |= kBeingConverted;
    CObjectEntity* object = CObjectEntity::CreateFromDummy(dummy);
    dummy->m_flags &= ~kBeingConverted;
    // On failure the dummy keeps its link and its collision and visible flags.
    if (!object)
        return nullptr;
    CScriptBrains::TryStartForEntity(object, 1);
    dummy->m_flags &= ~(ENTITY_FLAG_USES_COLLISION | ENTITY_FLAG_VISIBLE);
    MoveLod(dummy, object);
    return object;
}

void CDummyObjectEntity::TakeBackFromObject(CDummyEntity* dummy, CObjectEntity* object)
{
    dummy->m_flags |= ENTITY_FLAG_USES_COLLISION | ENTITY_FLAG_VISIBLE;
    if (object->m_renderObject) {
        object->m_flags |= kBeingConverted;
        dummy->AttachDrawable(object->m_renderObject, false);
        dummy->WritePlacementToRenderObject();
        object->DetachDrawable();
    }
    const CPlacementSlot* file = object->m_placementSlot != 0 ? CPlacementFiles::GetSlot(object->m_placementSlot) : nullptr;
    if (file && file->loaded) {
        // These bits are replaced, not merged: a damaged, hidden object leaves the dummy damaged
        // and hidden, despite the flags set above.
        constexpr uint64_t kCarried = ENTITY_FLAG_DAMAGED | ENTITY_FLAG_VISIBLE | ENTITY_FLAG_USES_COLLISION;
        dummy->m_flags = (dummy->m_flags & ~kCarried) | (object->m_flags & kCarried);
    }
    MoveLod(object, dummy);
}
