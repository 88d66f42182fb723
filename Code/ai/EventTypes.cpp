#include "Code/ai/EventTypes.h"

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

bool Living(const CPedEntity* ped) { return ped && ped->IsLiving(); }

int32_t CurrentPrimaryType(const CPedEntity* ped)
{
    const CTask* primary = ped && ped->mind ? ped->mind->taskManager.CurrentPrimary() : nullptr;
    return primary ? primary->GetTypeId() : -1;
}

CWorldEntity* DriverOf(CWorldEntity* vehicle)
{
    return vehicle && vehicle->GetType() == ENTITY_TYPE_VEHICLE ? static_cast<CVehicleEntity*>(vehicle)->driver
                                                                : nullptr;
}

// With a ped: valid exactly while it lives; without one, the base rule.
bool ValidWhileLiving(const CEvent& event, CPedEntity* ped)
{
    if (ped)
        return ped->IsLiving();
    return event.keepAlive || event.MaxAge() >= event.age;
}

} // namespace

bool CEventPulledOutOfVehicle::ConcernsPed(CPedEntity* ped) const { return Living(ped) && puller; }

bool CEventPulledOutOfVehicle::ConcernsSquad(CPedSquad* squad) const
{
    const CPedEntity* player = CPlayerRecord::GetPed(-1);
    return squad && player && squad->Leader() == player;
}

CEventKind10::CEventKind10(uint8_t flag) : flag(flag), time(CFrameClock::gameTimeMs) {}

bool CEventVehicleComing::ConcernsPed(CPedEntity* ped) const
{
    if (!Living(ped) || ped->attachedTo || ped->IsInVehicle() || !vehicle)
        return false;
    return vehicle->GetType() != ENTITY_TYPE_VEHICLE || static_cast<CVehicleEntity*>(vehicle.Get())->physicsClass != 5;
}

CWorldEntity* CEventVehicleComing::SourceEntity() const { return DriverOf(vehicle); }

bool CEventKind14::ConcernsPed(CPedEntity* p) const { return Living(p); }

bool CEventKind18::ConcernsPed(CPedEntity* ped) const
{
    if (!ped || ped->creatorKind == PED_CREATOR_MISSION)
        return false;
    return !ped->IsLiving();
}

bool CEventTalkPartner::ConcernsPed(CPedEntity* ped) const { return Living(ped) && partner; }
bool CEventAttractiveVehicle::ConcernsPed(CPedEntity* ped) const { return Living(ped) && vehicle; }
bool CEventKind25::ConcernsPed(CPedEntity* ped) const { return Living(ped); }
bool CEventKind26::ConcernsPed(CPedEntity* ped) const { return Living(ped); }
bool CEventKind50::ConcernsPed(CPedEntity* ped) const { return Living(ped); }
bool CEventKind51::ConcernsPed(CPedEntity* ped) const { return Living(ped); }
bool CEventKind52::ConcernsPed(CPedEntity* ped) const { return Living(ped); }
bool CEventKind53::ConcernsPed(CPedEntity* ped) const { return Living(ped); }

bool CEventKind43::ConcernsPed(CPedEntity* ped) const { return vehicle && ped && !ped->IsPlayerType() && Living(ped); }
CWorldEntity* CEventKind43::SourceEntity() const { return DriverOf(vehicle); }

CEventForGroup::CEventForGroup(const CEventForGroup& other)
    : CEvent(other), sourcePed(other.sourcePed), wrapped(other.wrapped ? other.wrapped->Copy() : nullptr)
{
}

bool CEventKind64::ConcernsPed(CPedEntity* ped) const { return Living(ped) && CurrentPrimaryType(ped) != 208; }

bool CEventKind66::ConcernsPed(CPedEntity* ped) const
{
    if (ped && !ped->IsPlayerType() && CurrentPrimaryType(ped) == 268)
        return false;
    return Living(ped);
}

bool CEventKind66::Outranks(const CEvent& other) const
{
    const int32_t type = other.TypeId();
    if (type == 8 || type == 9 || (type == 93 && value > 1.0f))
        return true;
    return CEvent::Outranks(other);
}

bool CEventKind81::IsStillValid(CPedEntity* ped) const { return ValidWhileLiving(*this, ped); }
bool CEventKind89::IsStillValid(CPedEntity* ped) const { return ValidWhileLiving(*this, ped); }
bool CEventKind92::IsStillValid(CPedEntity* ped) const { return ValidWhileLiving(*this, ped); }

bool CEventHurt::ConcernsPed(CPedEntity* ped) const { return Living(ped); }
