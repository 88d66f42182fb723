// A full build of the player's clump from a ten-part outfit: the part models streamed from the player archive,
// blended and merged, and the player textures composed from 256 x 256 sources. The baseline copies the same vertex
// and texel bytes; "frame share" is the build's time against a 33 ms frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Code/peds/OutfitBuilder.h"
#include "Code/render/GamePlugins.h"
#include "Code/render/TextureDatabase.h"
#include "Code/scene/ClumpSkin.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAnim.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgSkin.h"
#include "Code/scene/SgStream.h"
#include "Code/scene/SgTexture.h"
#include "Code/streaming/ArchiveDirectory.h"
#include "Code/streaming/ArchiveReader.h"
#include "Code/streaming/ResourceConverter.h"
#include "Code/streaming/ResourceStreamer.h"
#include "OS/OsFile.h"
#include "bench/BenchRatio.h"
#include "testkit/ArchiveWriter.h"
#include "testkit/OutfitWriter.h"
#include "testkit/SceneDevice.h"
#include "testkit/TempFolders.h"
#include "testkit/WorldTeardown.h"

namespace {

constexpr int32_t kVertices = 600;
constexpr int32_t kTextureSize = 256;
// The index is the model slot. The same names label the parts in the archive and the models in the
// outfit, so the two always agree.
constexpr const char* kModels[COutfit::kModelSlots] = {"torso", "head", "hands", "legs", "feet",
                                                       "chain", "watch", "specs", "cap",  "bag"};

// Lays 600 vertices out as 20 rows of 30. The offset moves x, and with it z and u, so the three
// shapes of a part differ in their vertices while their counts and bone data match.
testkit::PlayerPartShape GridShape(float offset)
{
    testkit::PlayerPartShape s;
    for (int32_t v = 0; v < kVertices; ++v) {
        const float x = static_cast<float>(v % 30) + offset, y = static_cast<float>(v / 30);
        s.positions.insert(s.positions.end(), {x, y, 0.1f * x});
        s.normals.insert(s.normals.end(), {0, 0.6f, 0.8f});
        s.uvs.insert(s.uvs.end(), {x / 30.0f, y / 20.0f});
        // Two bone indices are packed into one word, the first in the low byte, and go with the
        // weights 0.7 and 0.3. Vertex 31 has 31 % 4 = 3 and 32 % 4 = 0, so its word is 0x0003.
        s.bones.push_back(static_cast<uint32_t>(v % 4) | (static_cast<uint32_t>((v + 1) % 4) << 8));
        s.weights.push_back({0.7f, 0.3f, 0, 0});
    }
    return s;
}

testkit::PlayerPartRecord GridPart()
{
    testkit::PlayerPartRecord part;
    part.boneIds = {1, 2, 3, 4};
    // Each triangle starts one vertex after the last, which gives 598 of them for 600 vertices.
    // The indices fit 16 bits. All three shapes share this one list, so they need the same vertex
    // count and order.
    for (int32_t t = 0; t + 2 < kVertices; ++t)
        part.triangles.push_back({static_cast<uint16_t>(t), static_cast<uint16_t>(t + 1),
                                  static_cast<uint16_t>(t + 2), 0});
    part.normal = GridShape(0);
    part.fat = GridShape(0.5f);
    part.ripped = GridShape(0.25f);
    return part;
}

// Takes the bytes by value so that they outlive the stream, which is opened on their address and
// closed before the return. The result is null if the stream does not open or holds no clump
// chunk; otherwise the caller destroys the clump.
SgClump* ReadClump(std::vector<uint8_t> bytes)
{
    SgMemoryArg arg = {bytes.data(), static_cast<uint32_t>(bytes.size())};
    SgStream* stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
    SgClump* clump = nullptr;
    if (stream && SgStreamFindChunk(stream, SG_CHUNK_CLUMP, nullptr, nullptr))
        clump = SgClumpStreamRead(stream);
    if (stream)
        SgStreamClose(stream, nullptr);
    return clump;
}

// Fills a 32-bit raster with wrapping byte ramps, shifted by the seed so that textures differ. A
// nonzero alpha is used for every texel. Zero asks for a ramp instead: texel 300 gets 300 - 256 =
// 44, so each row of 256 runs through all alpha values.
SgTexture* NoiseTexture(uint8_t seed, uint8_t alpha)
{
    SgRaster* raster = SgRasterCreate(kTextureSize, kTextureSize, 32, 0x500 | SG_RASTER_TYPE_TEXTURE);
    uint8_t* p = SgRasterLock(raster, 0, SG_RASTER_LOCK_WRITE);
    for (int32_t i = 0; i < kTextureSize * kTextureSize; ++i) {
        p[i * 4 + 0] = static_cast<uint8_t>(i * 7 + seed);
        p[i * 4 + 1] = static_cast<uint8_t>(i * 13 + seed);
        p[i * 4 + 2] = static_cast<uint8_t>(i * 3 + seed);
        p[i * 4 + 3] = alpha ? alpha : static_cast<uint8_t>(i);
    }
    SgRasterUnlock(raster);
    return SgTextureCreate(raster);
}

// The scene library on the test device, the streamer over a temporary data folder holding the player archive, and
// a "player" texture database of 256 x 256 textures.
struct OutfitWorld {
    testkit::TempFolders folders;
    int display = 0;
    testkit::SceneDevice* device = nullptr;
    SgClump* base = nullptr;
    SgTexDictionary* dictionary = nullptr;
    TextureDatabase* database = nullptr;
    std::vector<SgTexture*> textures;
    COutfit outfit{};
    // Ten parts of three shapes, 600 vertices and 52 bytes a vertex make 936000 bytes.
    size_t vertexBytes = 0;
    // Each texture counts 256 x 256 x 4 = 262144 bytes, so the 18 names below come to 4718592.
    size_t texelBytes = 0;

    OutfitWorld()
    {
        folders.Install();
        CArchiveReader::Init(5);
        CArchiveReader::SetLastReadEnd(0);
        CResourceStreamer::ClearArchiveList();
        // The engine calls keep a fixed order: init, then all plugins, then open and start. No
        // clump, raster or texture is made before the last plugin is attached.
        SgEngineInit(nullptr, 0, 0x400000);
        testkit::AttachSceneObjectModules();
        SgAnimToolkitPluginAttach();
        SgAnimPluginAttach();
        SgSkinPluginAttach();
        AttachFrameNodeNamePlugin();
        AttachGamePlugins();
        SgEngineOpen(&display);
        SgEngineStart();
        device = new testkit::SceneDevice;
        CModelDefStore::Clear();
        CResourceStreamer::SetConverter(&GameResourceConverter());
        // Each slot gets its own clump model, on consecutive ids from kFirstPartModel.
        for (int32_t slot = 0; slot < COutfit::kModelSlots; ++slot)
            CModelDefStore::AddClump(COutfitBuilder::kFirstPartModel + slot);

        std::vector<std::pair<std::string, testkit::PlayerPartRecord>> parts;
        // One record serves all ten names, so every part has the same size and costs alike to
        // stream and merge.
        const testkit::PlayerPartRecord part = GridPart();
        for (const char* model : kModels)
            parts.push_back({model, part});
        folders.WriteData("texdb/PLAYER.IMG", testkit::PlayerArchive(parts));
        // A level's archive: its largest file sizes the streamer's read buffer.
        folders.WriteData("texdb/VRX3.IMG", testkit::ArchiveWriter().AddPattern("big.dat", 64, 1).Build());
        folders.WriteData("data/CLOTHES.DAT", testkit::ClothesRulesFile({{"tex cap cap"}}));
        OsBundleIndexReset();
        // By now the two archives and the rules file have been written to the temporary folder.
        // The streamer starts before the outfit builder.
        CResourceStreamer::AddArchive("TEXDB\\VRX3.IMG", 1);
        CResourceStreamer::Init();
        COutfitBuilder::Init();
        // Positions, normals, texture coordinates, weights and bone indices of three shapes per part.
        vertexBytes = size_t(COutfit::kModelSlots) * 3 * kVertices * (12 + 12 + 8 + 16 + 4);

        base = ReadClump(testkit::ClumpFile({testkit::SkinnedClump("player", {1, 2, 3, 4})}));
        BindClumpSkins(base, false);
        dictionary = SgTexDictionaryCreate();

        const char* names[] = {"player_torso_torso", "player_torso_torso_fat", "player_torso_torso_ripped",
                               "player_legs_legs",   "player_legs_legs_fat",   "player_legs_legs_ripped",
                               "player_face_face",   "player_face_face_fat",   "player_feet_a",
                               "tattoo_a",           "scar_a",                 "vest_a",
                               "jeans_a",            "chain_a",                "watch_a",
                               "specs_a",            "cap_a",                  "bag_a"};
        database = new TextureDatabase("player");
        std::string description;
        for (const char* name : names)
            description += std::string(name) + "\n";
        database->ParseDescription(description.c_str(), description.size());
        database->BuildIndex();
        uint8_t seed = 1;
        for (TextureDatabaseEntry& e : database->entries) {
            // Names that begin with "player_" are the base textures and are made opaque. The
            // others, such as "vest_a", get the alpha ramp, so their texels run from clear to
            // solid.
            const bool layer = std::strncmp(e.name, "player_", 7) != 0;
            e.texture = NoiseTexture(seed++, layer ? 0 : 255);
            // A second list of the textures, because the destructor empties the database's entries
            // before it deletes the database.
            textures.push_back(e.texture);
        }
        TextureDatabase::loaded.push_back(database);
        texelBytes = textures.size() * kTextureSize * kTextureSize * 4;

        outfit.Clear();
        outfit.fat = 650;
        outfit.muscle = 0;
        // The position is the texture part: 0 is the vest, 2 the jeans, 4 the tattoo, 17 the bag.
        // The loop below reads one entry per part, so the list must be at least kTextureParts
        // long. A null passes no name for that part.
        const char* clothes[] = {"vest", nullptr, "jeans", nullptr, "tattoo", "scar", nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, "chain", "watch", "specs", "cap", "bag"};
        for (int32_t part = 0; part < COutfit::kTextureParts; ++part)
            outfit.SetPart(clothes[part], nullptr, part);
        for (int32_t slot = 0; slot < COutfit::kModelSlots; ++slot)
            outfit.SetModelName(kModels[slot], slot);
    }

    ~OutfitWorld()
    {
        // Scene objects are destroyed while the device and engine still run, and the engine is
        // stopped, closed and terminated last.
        SgTexDictionaryDestroy(dictionary);
        // Clearing the entries leaves this class the only owner of the textures, which are then
        // destroyed once each through the list.
        for (TextureDatabaseEntry& e : database->entries)
            e.texture = nullptr;
        delete database;
        for (SgTexture* t : textures)
            SgTextureDestroy(t);
        SgClumpDestroy(base);
        testkit::StopStreamer();
        CResourceStreamer::SetConverter(nullptr);
        // The builder's directory and archive index are static and would outlive this world, so
        // they go back to null and -1 for the next one.
        delete COutfitBuilder::directory;
        COutfitBuilder::directory = nullptr;
        COutfitBuilder::archiveIndex = -1;
        CModelDefStore::ShutdownAll();
        CModelDefStore::Clear();
        delete device;
        SgEngineStop();
        SgEngineClose();
        SgEngineTerm();
    }
};

void BM_OutfitFullBuild(benchmark::State& state)
{
    OutfitWorld world;
    // Both buffers are allocated and written here, outside the timed copy.
    std::vector<uint8_t> source(world.vertexBytes + world.texelBytes, 1), copy(source.size());
    SgClump* built = nullptr;
    int32_t vertices = 0;
    bench::AgainstBaseline(
        state, 1,
        [&] {
            // BuildClump takes the outfit through a non-const pointer, so every build works on a
            // fresh copy and starts from the same state.
            COutfit outfit = world.outfit;
            built = COutfitBuilder::BuildClump(world.base, world.dictionary, &outfit, nullptr, false);
        },
        [&] {
            std::memcpy(copy.data(), source.data(), source.size());
            benchmark::DoNotOptimize(copy.data());
        },
        [&] {
            // The vertex count has to be read before the clump is destroyed. Clearing the pointer
            // afterwards keeps a second call from destroying it twice.
            if (built) {
                vertices = GetFirstAtomic(built)->geometry->numVertices;
                SgClumpDestroy(built);
            }
            built = nullptr;
        });
    state.counters["vertices"] = vertices;
    // Read only after AgainstBaseline, which fills in "ns/item". One item is one build, so 3.3e6
    // ns over 33e6 ns gives a share of 0.1.
    state.counters["frame share"] = state.counters["ns/item"].value / 33e6;
}
BENCHMARK(BM_OutfitFullBuild)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
