#include "Code/ai/PedEventResponder.h"

#include "Code/Core/WorldEntity.h"
#include "Code/ai/Event.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/peds/PedEntity.h"

// INTERIM: the contact-class test of the event responder.
bool IsCollisionClassEvent(const CEvent* event)
{
    if (!event)
        return false;
    switch (event->TypeId()) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 12: case 13: case 33: case 44: case 46: case 56: case 59:
    case 67: case 74: case 93:
        return true;
    default:
        return false;
    }
}

bool CPedEventResponder::HasEventOfType(int32_t type) const { return currentEvent && currentEvent->TypeId() == type; }

void CPedEventResponder::ClearEvents()
{
    delete currentEvent;
    currentEvent = nullptr;
}

void CPedEventResponder::ForgetTasks()
{
    for (CTask*& t : builtTasks)
        t = nullptr;
    awaitedTask = nullptr;
}

int32_t EventSourceKind(const CEvent& event, const CPedEntity* ped)
{
    const CWorldEntity* source = event.SourceEntity();
    if (!ped || !source || source->GetType() != ENTITY_TYPE_PED)
        return 0;
    const auto* other = static_cast<const CPedEntity*>(source);
    const uint32_t bit = CPedTypeRelations::TypeBit(other->pedType);
    if ((ped->relationWords[3] | ped->relationWords[4]) & bit)
        return 3;
    if (((ped->relationWords[0] | ped->relationWords[1]) & bit) || other->pedType == ped->pedType)
        return 2;
    return other->IsPlayerType() ? 1 : 0;
}
