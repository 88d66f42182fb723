#include "Code/peds/PedSpawner.h"

#include "Code/Core/DataFileLoader.h"
#include "Code/streaming/ResourceStreamer.h"

namespace {

// The fixed driver models of a vehicle model; the count.
int32_t FixedDriverModels(int32_t vehicleModel, int32_t (&out)[2])
{
    switch (vehicleModel) {
    case 409: out[0] = 255; return 1;
    case 420:
    case 438: out[0] = CResourceStreamer::ChooseTownPairPedModel(); return out[0] >= 0 ? 1 : 0;
    case 423: out[0] = 264; return 1;
    case 428: out[0] = 71; return 1;
    case 448: out[0] = 155; return 1;
    case 463: out[0] = 247; out[1] = 248; return 2;
    case 481: out[0] = 23; return 1;
    default: return 0;
    }
}

} // namespace

// INTERIM: removes the ped from the world and deletes it.
void CPedSpawner::DestroyPed(CPedEntity* ped)
{
    ped->RemoveFromWorld();
    ped->LeaveMovingList();
    delete ped;
}

void CPedSpawner::Init()
{
    CDataFileLoader::LoadPedGroups();
    CDataFileLoader::LoadCarGroups();
}

void CPedSpawner::RequestFixedDriverModel(int32_t vehicleModel)
{
    int32_t models[2];
    const int32_t n = FixedDriverModels(vehicleModel, models);
    for (int32_t i = 0; i < n; ++i)
        CResourceStreamer::RequestResource(models[i], RESFLAG_GAME_HOLD | RESFLAG_KEEP);
}

void CPedSpawner::ReleaseFixedDriverModel(int32_t vehicleModel)
{
    int32_t models[2];
    const int32_t n = FixedDriverModels(vehicleModel, models);
    for (int32_t i = 0; i < n; ++i) {
        CResourceStreamer::ReleaseGameHold(models[i]);
        CResourceStreamer::AfterGameHoldReleased(models[i]);
    }
}

namespace {

// The count a ped type belongs to, or null for types that are marked but not counted.
int32_t* CounterOf(int32_t type)
{
    switch (type) {
    case 4:
    case 20:
        return &CPedSpawner::civilianMen;
    case 5:
    case 22:
        return &CPedSpawner::civilianWomen;
    case 6:
        return &CPedSpawner::police;
    case 17:
        return &CPedSpawner::dealers;
    case 18:
    case 19:
        return &CPedSpawner::emergency;
    default:
        return type >= 7 && type <= 16 ? &CPedSpawner::gangCounts[type - 7] : nullptr;
    }
}

} // namespace

// INTERIM: the population's counting of one ped.
void CPedSpawner::CountPed(CPedEntity* ped, bool remove)
{
    if (!ped || ped->HasPedFlag(PED_FLAG2_POPULATION_COUNTED) != remove)
        return;
    ped->SetPedFlag(PED_FLAG2_POPULATION_COUNTED, !remove);
    if (int32_t* counter = CounterOf(ped->pedType))
        *counter += remove ? -1 : 1;
}
