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
