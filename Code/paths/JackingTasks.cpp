#include "Code/paths/JackingTasks.h"

#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

void Track(CVehicleEntity** slot, CVehicleEntity* v)
{
    *slot = v ? static_cast<CVehicleEntity*>(v->TrackPointer(reinterpret_cast<CWorldEntity**>(slot))) : nullptr;
}

void Untrack(CVehicleEntity** slot)
{
    if (*slot)
        (*slot)->UntrackPointer(reinterpret_cast<CWorldEntity**>(slot));
    *slot = nullptr;
}

void TakeOut(CVehicleEntity* v, CPedEntity* occupant)
{
    if (!v || !occupant || !occupant->IsInVehicle() || occupant->vehicle != v)
        return;
    CTaskSimpleRemoveFromCar remove(v, CCarDoorAccess::DoorOfOccupant(v, occupant), 1);
    remove.Perform(occupant);
}

} // namespace

CTaskSimpleCarPullOut::CTaskSimpleCarPullOut(CVehicleEntity* v, int32_t d, CCarPedPlacement* p, bool f)
    : door(d), placement(p), flag(f)
{
    Track(&vehicle, v);
}

CTaskSimpleCarPullOut::~CTaskSimpleCarPullOut() { Untrack(&vehicle); }

bool CTaskSimpleCarPullOut::Perform(CPedEntity*)
{
    if (vehicle)
        TakeOut(vehicle, CCarDoorAccess::OccupantOfDoor(vehicle, door));
    return true;
}

CTaskSimpleCarKnockedOffBike::CTaskSimpleCarKnockedOffBike(CVehicleEntity* v, int32_t d, int32_t time,
                                                           CWorldEntity* j, int32_t value)
    : door(d), jackTime(time), jacker(j), eventValue(value)
{
    Track(&vehicle, v);
}

CTaskSimpleCarKnockedOffBike::~CTaskSimpleCarKnockedOffBike() { Untrack(&vehicle); }

bool CTaskSimpleCarKnockedOffBike::Perform(CPedEntity* ped)
{
    TakeOut(vehicle, ped);
    return true;
}
