// The procedural scenery definitions ("data\\procobj.dat"): the input is the file, read as the game reads it at
// start; then the scenery of each surface the first definitions name is placed on two triangles near the camera (a
// flat one and a steep one) and taken away again, as the near set takes triangles in and drops them.
#include <cstdint>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/ProceduralObjects.h"
#include "Code/render/ProcSurfaceManager.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/ObjectTuning.h"
#include "fuzz/FuzzSupport.h"

namespace {

// A model placed as a building and one placed as an object (it has tuning data).
bool DefineModels()
{
    CObjectTuningStore::WriteDefaults();
    CModelDefStore::AddAtomic(600)->SetName("rock");
    CAtomicModelDef* litter = CModelDefStore::AddAtomic(601);
    litter->SetName("litter");
    litter->objectTuning = 0;
    return true;
}

CProcSurfaceTriangle Triangle(CVec3 a, CVec3 b, CVec3 c, uint8_t surface)
{
    CProcSurfaceTriangle t{};
    t.vertices[0] = a;
    t.vertices[1] = b;
    t.vertices[2] = c;
    t.surface = surface;
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EntityPoolsCreated();
    static const bool defined = DefineModels();
    (void)defined;
    fuzz::WriteDataFile("data/procobj.dat", data, size);
    CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
    currentArea = 0;
    CObjectEntity::temporaryCount = 0;
    GameRandomSeed(1);
    CProceduralObjects::Init();
    // The surfaces of the first definitions, each once.
    uint8_t surfaces[3];
    int32_t surfaceCount = 0;
    for (int32_t i = 0; i < CProceduralObjects::ms_definitionCount && surfaceCount < 3; ++i) {
        const uint8_t surface = CProceduralObjects::ms_definitions[i].surface;
        bool seen = false;
        for (int32_t k = 0; k < surfaceCount; ++k)
            seen = seen || surfaces[k] == surface;
        if (!seen)
            surfaces[surfaceCount++] = surface;
    }
    for (int32_t k = 0; k < surfaceCount; ++k) {
        CProcSurfaceTriangle triangles[] = {
            Triangle({10, 10, 0}, {10, 22, 0}, {22, 10, 0}, surfaces[k]),
            Triangle({40, -40, 0}, {40, -36, 12}, {46, -40, 0.5f}, surfaces[k])};
        for (CProcSurfaceTriangle& t : triangles)
            CProceduralObjects::PlaceOnTriangle(&t);
        for (CProcSurfaceTriangle& t : triangles)
            CProceduralObjects::RemoveForTriangle(&t);
    }
    CProceduralObjects::Shutdown();
    if (CObjectEntity::temporaryCount != 0 || CProceduralObjects::ms_alignedCount != 0)
        __builtin_trap();
    fuzz::RemoveListedEntities();
    return 0;
}
