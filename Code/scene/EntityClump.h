#pragma once
#include "Code/Core/WorldEntity.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgEngine.h"

// An entity's render object as a clump; null for no entity, no render object or an atomic.
inline SgClump* ClumpOf(const CWorldEntity* e)
{
    if (!e || !e->m_renderObject || e->m_renderObject->type != SG_OBJECT_CLUMP)
        return nullptr;
    return reinterpret_cast<SgClump*>(e->m_renderObject);
}

// Calls f with each atomic hanging directly from a frame (none for a null frame).
template <typename F>
void ForEachAtomicOf(SgFrame* frame, const F& f)
{
    if (!frame)
        return;
    for (SgLink* l = frame->objects.next; l != &frame->objects; l = l->next) {
        SgFrameObject* object = SG_LINK_OWNER(l, SgFrameObject, inFrame);
        if (object->object.type == SG_OBJECT_ATOMIC)
            f(reinterpret_cast<SgAtomic*>(object));
    }
}

// The first atomic hanging directly from a frame; null when the frame is null or has none.
inline SgAtomic* FirstAtomicOf(SgFrame* frame)
{
    if (!frame)
        return nullptr;
    for (SgLink* l = frame->objects.next; l != &frame->objects; l = l->next) {
        SgFrameObject* object = SG_LINK_OWNER(l, SgFrameObject, inFrame);
        if (object->object.type == SG_OBJECT_ATOMIC)
            return reinterpret_cast<SgAtomic*>(object);
    }
    return nullptr;
}
