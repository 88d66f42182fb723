// Model files (scene streams of clumps, with an optional UV-animation dictionary ahead), converted by the game's
// converter into atomic, damageable, clump, vehicle and ped model definitions as the streamer converts them, each
// instanced once and released again.
#include <cstdint>

#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/streaming/ResourceConverter.h"
#include "fuzz/FuzzSupport.h"

namespace {

void Convert(int32_t id, const uint8_t* data, size_t size)
{
    CModelDef* def = CModelDefStore::Get(id);
    CResourceConverter& converter = GameResourceConverter();
    if (!def || !converter.Convert(RESOURCE_MODEL, id, data, static_cast<uint32_t>(size), ""))
        return;
    if (SgObject* instance = def->CreateInstance()) {
        if (instance->type == SG_OBJECT_ATOMIC) {
            auto* atomic = reinterpret_cast<SgAtomic*>(instance);
            SgFrame* frame = SgAtomicGetFrame(atomic);
            SgAtomicDestroy(atomic);
            SgFrameDestroy(frame);
        } else
            SgClumpDestroy(reinterpret_cast<SgClump*>(instance));
    }
    converter.Release(RESOURCE_MODEL, id);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::WorldStarted())
        return 0;
    CAnimLibrary::StaticInit();
    CAnimLibrary::Initialise();
    CModelDefStore::AddAtomic(300)->SetName("crate");
    CModelDefStore::AddDamageable(301)->SetName("door");
    CModelDefStore::AddClump(302)->SetName("lamp");
    CModelDefStore::AddVehicle(303)->SetName("car");
    CModelDefStore::AddPed(304)->SetName("ped");
    for (int32_t id = 300; id <= 304; id++)
        Convert(id, data, size);
    CModelDefStore::ShutdownAll();
    CAnimLibrary::Shutdown();
    CAnimLibrary::StaticInit();
    fuzz::ResetWorld(fuzz::WORLD_MODELS);
    return 0;
}
