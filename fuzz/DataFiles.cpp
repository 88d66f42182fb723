// The start-up data files read line by line (cycles, handling, ped, weapon and group data, object data, car colours
// and upgrades, surface tables, decision event index, shop data, furniture definitions): the input's first byte picks the file, the rest is
// its content. The other files of the pair a reader needs come from the sample world, written once.
#include <cstdint>
#include <string>
#include <vector>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/gameplay/Shops.h"
#include "Code/objects/FurnitureManager.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/vehicles/HandlingData.h"
#include "fuzz/FuzzSupport.h"
#include "testkit/SampleWorld.h"
#include "testkit/TempFolders.h"

namespace {

// What a reader writes besides its own tables, to be put back after each input.
enum Writes { WRITES_OWN_TABLES, WRITES_MODELS, WRITES_ANIMATIONS };

struct Reader {
    const char* path;   // in the data folder
    void (*read)();
    Writes writes = WRITES_OWN_TABLES;
};

// Models the group, colour and upgrade files name.
constexpr const char* kDefinitions = "objs\n"
                                     "4000, smp_ground, smp_world, 299, 0\n"
                                     "end\n"
                                     "cars\n"
                                     "400, car, car, car, CAR, CAR, null, normal, 10, 0, 0, -1, 0.7, 0.7, -1\n"
                                     "end\n"
                                     "peds\n"
                                     "7, ped, ped, CIVMALE, STAT_COWARD, man, 1fff, 0, null, 1, 9, PED_TYPE_GEN, "
                                     "VOICE_GEN_1, VOICE_GEN_2\n"
                                     "end\n";

const Reader kReaders[] = {
    {"data/TIMECYC.DAT", [] { CDataFileLoader::LoadTimeCycle(); }},
    {"data/colorcycle.dat", [] { CDataFileLoader::LoadTimeCycle(); }},
    {"data/POPCYCLE.DAT", [] { CDataFileLoader::LoadPopulationCycle(); }},
    {"data/HANDLING.CFG", [] { CDataFileLoader::LoadHandling(&CHandlingData::Store()); }},
    {"data/PEDSTATS.DAT", [] { CDataFileLoader::LoadPedStats(); }},
    {"data/ANIMGRP.DAT", [] { CDataFileLoader::LoadAnimGroups(); }, WRITES_ANIMATIONS},
    {"data/WEAPON.DAT", [] { CDataFileLoader::LoadWeaponData(); }},
    {"data/PEDGRP.DAT", [] { CDataFileLoader::LoadPedGroups(); }},
    {"data/CARGRP.DAT", [] { CDataFileLoader::LoadCarGroups(); }},
    {"data/OBJECT.DAT", [] { CDataFileLoader::LoadObjectTuning("DATA\\OBJECT.DAT"); }, WRITES_MODELS},
    {"data/CARCOLS.DAT", [] { CDataFileLoader::LoadCarColours(); }, WRITES_MODELS},
    {"data/CARMODS.DAT", [] { CDataFileLoader::LoadCarMods(); }, WRITES_MODELS},
    {"data/surface.dat", [] { CSurfaceTable::ms_table.Load(); }},
    {"data/surfinfo.dat", [] { CSurfaceTable::ms_table.Load(); }},
    {"data/surfaud.dat", [] { CSurfaceTable::ms_table.Load(); }},
    {"data/decision/fuzz.txt", [] {
         static int32_t table[96];
         CDataFileLoader::LoadEventIndex(table, "fuzz.txt");
     }},
    {"data/shopping.dat", [] {
         CShops::Init();
         CShops::LoadShopItems("smpcloth");
         CShops::LoadShopItems("bought");
         CShops::LoadShopAnimations("Weapons");
         CShops::LeaveShop();
     }, WRITES_ANIMATIONS},
    {"data/furnitur.dat", [] { CFurnitureManager::Init(); }},
};

// The files of the sample world a reader may read beside the fuzzed one, kept whole.
struct PairFile {
    const char* path;
    std::vector<uint8_t> bytes;
};

std::vector<PairFile> WritePairFiles()
{
    testkit::TempFolders sample;
    std::string error;
    testkit::WriteSampleWorld(sample.DataFolder(), testkit::kSampleSeed, &error);
    std::vector<PairFile> files;
    for (const char* rel : {"data/TIMECYC.DAT", "data/colorcycle.dat", "data/POPCYCLE.DAT", "data/surface.dat",
                            "data/surfinfo.dat", "data/surfaud.dat"}) {
        files.push_back({rel, testkit::ReadFile(sample.DataFolder() + "/" + rel)});
        fuzz::WriteDataFile(rel, files.back().bytes.data(), files.back().bytes.size());
    }
    fuzz::WriteDataFile("data/FUZZ.IDE", kDefinitions);
    return files;
}

// The animation library as the game has it when it reads these files: the built-in groups, no blocks, no clips
// (none of these readers reads a clip).
void ResetAnimations()
{
    CAnimLibrary::Shutdown();
    CAnimLibrary::Initialise();
}

// The animation library and the models the readers name.
bool DefineModels()
{
    CAnimLibrary::StaticInit();
    CAnimLibrary::Initialise();
    CDataFileLoader::LoadObjectDefs("DATA\\FUZZ.IDE");
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<PairFile> pairFiles = WritePairFiles();
    static const bool defined = fuzz::WorldStarted() && DefineModels();
    if (size < 1 || !defined)
        return 0;
    const Reader& reader = kReaders[data[0] % (sizeof(kReaders) / sizeof(kReaders[0]))];
    fuzz::WriteDataFile(reader.path, data + 1, size - 1);
    reader.read();
    // The group and shop readers change only the animation library's groups (no block is registered here, so the
    // shops request nothing from the streamer); the model readers change the models, which are defined again.
    if (reader.writes == WRITES_ANIMATIONS) {
        ResetAnimations();
    } else if (reader.writes == WRITES_MODELS) {
        ResetAnimations();
        fuzz::ResetWorld(fuzz::WORLD_MODELS);
        CDataFileLoader::LoadObjectDefs("DATA\\FUZZ.IDE");
    }
    // A pair file the input replaced is put back whole.
    for (const PairFile& file : pairFiles)
        if (std::string(file.path) == reader.path)
            fuzz::WriteDataFile(file.path, file.bytes.data(), file.bytes.size());
    return 0;
}
