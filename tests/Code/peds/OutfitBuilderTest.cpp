// The outfit builder: body weights, texture blends on small rasters, part shapes and skins, and whole builds from
// a player archive streamed through the game's converter.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "Code/Core/NameKey.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/peds/OutfitBuilder.h"
#include "Code/render/GamePlugins.h"
#include "Code/render/TextureDictPool.h"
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
#include "Code/streaming/ModelFileLoader.h"
#include "OS/OsFile.h"
#include "testkit/OutfitWriter.h"
#include "testkit/SceneDevice.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/ClumpAnimState.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/streaming/StreamerFixture.h"

namespace {

using Px = std::array<uint8_t, 4>;
using Weights = COutfitBuilder::Weights;

uint32_t BuilderKey(const char* name) { return NameKeyUpperCase(name); }

// A 2 x 2 (or w x h) texture of 32-bit pixels in the test device's memory.
SgTexture* PixelTexture(const std::vector<Px>& pixels, int32_t w = 2, int32_t h = 2)
{
    // Pixels are taken in turn and wrap around, so one colour fills the whole texture and two
    // colours make columns: in a 2 x 2 texture the second is at indices 1 and 3. The list must not
    // be empty, since its size is the divisor. Rows are placed by the raster's stride, which may
    // be wider than w x 4. The caller owns the texture returned.
    SgRaster* raster = SgRasterCreate(w, h, 32, 0x500 | SG_RASTER_TYPE_TEXTURE);
    uint8_t* p = SgRasterLock(raster, 0, SG_RASTER_LOCK_WRITE);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            std::memcpy(p + y * raster->stride + x * 4, pixels[static_cast<size_t>(y * w + x) % pixels.size()].data(),
                        4);
    SgRasterUnlock(raster);
    return SgTextureCreate(raster);
}

std::vector<Px> PixelsOf(SgTexture* texture)
{
    SgRaster* raster = texture->raster;
    std::vector<Px> out;
    const uint8_t* p = SgRasterLock(raster, 0, SG_RASTER_LOCK_READ);
    for (int32_t y = 0; y < raster->height; ++y)
        for (int32_t x = 0; x < raster->width; ++x) {
            Px px;
            std::memcpy(px.data(), p + y * raster->stride + x * 4, 4);
            out.push_back(px);
        }
    SgRasterUnlock(raster);
    return out;
}

// Reads the first clump chunk in the bytes, or gives null when the stream cannot be opened or
// holds none. The copy provides a writable buffer for the memory stream's argument, and it
// outlives the stream, which is closed before the return. The caller owns the clump.
SgClump* ReadClump(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> copy = bytes;
    SgMemoryArg arg = {copy.data(), static_cast<uint32_t>(copy.size())};
    SgStream* stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
    SgClump* clump = nullptr;
    if (stream && SgStreamFindChunk(stream, SG_CHUNK_CLUMP, nullptr, nullptr))
        clump = SgClumpStreamRead(stream);
    if (stream)
        SgStreamClose(stream, nullptr);
    return clump;
}

// The callback captures nothing, so the name and the result travel through the data pointer. Each
// match overwrites found: of two frames with the same name the last one visited counts, and null
// means that no frame has it.
SgAtomic* AtomicOnFrame(SgClump* clump, const char* name)
{
    struct Find {
        const char* name;
        SgAtomic* found;
    } find{name, nullptr};
    SgClumpForEachAtomic(
        clump,
        [](SgAtomic* a, void* data) -> SgAtomic* {
            auto* f = static_cast<Find*>(data);
            if (std::strcmp(GetFrameNodeName(SgAtomicGetFrame(a)), f->name) == 0)
                f->found = a;
            return a;
        },
        &find);
    return find.found;
}

// The scene library with skins, hierarchies and node names on the test device, the game's model store and the
// streamer over a temporary data folder.
class OutfitBuilderTest : public StreamerFixture {
protected:
    void SetUp() override
    {
        StreamerFixture::SetUp();
        // The plugins are attached between SgEngineInit and SgEngineOpen, before any scene object
        // exists that has to carry their data.
        ASSERT_EQ(SgEngineInit(nullptr, 0, 0x400000), 1);
        testkit::AttachSceneObjectModules();
        ASSERT_EQ(SgAnimToolkitPluginAttach(), 1);
        ASSERT_EQ(SgAnimPluginAttach(), 1);
        ASSERT_EQ(SgSkinPluginAttach(), 1);
        ASSERT_EQ(AnimClumpPluginAttach(), 1);
        ASSERT_EQ(AttachFrameNodeNamePlugin(), 1);
        ASSERT_EQ(AttachGamePlugins(), 1);
        ASSERT_EQ(SgEngineOpen(&m_display), 1);
        ASSERT_EQ(SgEngineStart(), 1);
        m_device = new testkit::SceneDevice;
        CModelDefStore::Clear();
        CModelIdCache::ResetForLoad();
        CResourceStreamer::SetConverter(&GameResourceConverter());
        // The part slots are added only after Clear, which would drop them. The builder loads part
        // models into these ids, one for each model slot of an outfit.
        for (int32_t slot = 0; slot < COutfit::kModelSlots; ++slot)
            CModelDefStore::AddClump(COutfitBuilder::kFirstPartModel + slot);
        CStatTracker::Init();
        m_dictionary = SgTexDictionaryCreate();
    }
    void TearDown() override
    {
        // Scene objects go first, while the device and the engine they were made on are still
        // there; m_device is deleted and the engine stopped last.
        if (m_base)
            SgClumpDestroy(m_base);
        for (SgClump* c : m_built)
            SgClumpDestroy(c);
        if (m_dictionary)
            SgTexDictionaryDestroy(m_dictionary);
        for (TextureDatabase* db : m_databases) {
            // The entries only borrow their textures from m_textures. Clearing the pointers first
            // keeps the deletion of a database from reaching textures that are destroyed one by
            // one below.
            for (TextureDatabaseEntry& e : db->entries)
                e.texture = nullptr;
            delete db;
        }
        for (SgTexture* t : m_textures)
            SgTextureDestroy(t);
        StreamerFixture::TearDown();
        // The archive directory and its index are static and would otherwise carry over from this
        // test's temporary folder into the next test.
        delete COutfitBuilder::directory;
        COutfitBuilder::directory = nullptr;
        COutfitBuilder::archiveIndex = -1;
        CModelDefStore::ShutdownAll();
        CModelDefStore::Clear();
        delete m_device;
        SgEngineStop();
        SgEngineClose();
        SgEngineTerm();
    }

    // The player archive, the rule file and the player's skeleton (bone ids 1 to 4); then the builder's Init.
    void SetUpPlayer(const std::vector<std::pair<std::string, testkit::PlayerPartRecord>>& parts,
                     const std::string& rules = "")
    {
        // Both files must be in place before the bundle index is reset and the streamer and the
        // builder are initialised. The builder's Init looks for the archive, and an index that is
        // not negative shows that it was found.
        m_folders.WriteData("texdb/PLAYER.IMG", testkit::PlayerArchive(parts));
        m_folders.WriteData("data/CLOTHES.DAT", rules);
        OsBundleIndexReset();
        CResourceStreamer::Init();
        COutfitBuilder::Init();
        ASSERT_GE(COutfitBuilder::archiveIndex, 0);
        m_base = ReadClump(testkit::ClumpFile({testkit::SkinnedClump("player", {1, 2, 3, 4})}));
        ASSERT_NE(m_base, nullptr);
        BindClumpSkins(m_base, false);
        ASSERT_NE(SgSkinAtomicGetHierarchy(GetFirstAtomic(m_base)), nullptr);
    }

    // The five default parts, part i a triangle at x = 10 i on the bone with the given id.
    static std::vector<std::pair<std::string, testkit::PlayerPartRecord>> DefaultParts(int32_t boneId = 2)
    {
        std::vector<std::pair<std::string, testkit::PlayerPartRecord>> parts;
        const char* names[] = {"torso", "head", "hands", "legs", "feet"};
        for (int32_t i = 0; i < 5; ++i) {
            const float x = 10.0f * static_cast<float>(i);
            // The three x values are those of the normal, fat and ripped shape, so one vertex
            // tells both part and shape: 1 is the fat torso, 10 the normal head, 12 the ripped
            // head.
            parts.push_back({names[i], testkit::TrianglePart({boneId}, x, x + 1, x + 2)});
        }
        return parts;
    }

    // Gives null when the outfit equals last; a null last leaves nothing to compare with and so
    // forces a build. A clump returned here stays with the fixture, which destroys it in TearDown,
    // so tests must not destroy it.
    SgClump* Build(COutfit& outfit, const COutfit* last, bool cutscene = false)
    {
        SgClump* clump = COutfitBuilder::BuildClump(m_base, m_dictionary, &outfit, last, cutscene);
        if (clump)
            m_built.push_back(clump);
        return clump;
    }

    // Textures made here are destroyed in TearDown. One that is handed to a texture dictionary
    // must come from PixelTexture instead, because it then belongs to the dictionary.
    SgTexture* Texture(const std::vector<Px>& pixels, int32_t w = 2, int32_t h = 2)
    {
        SgTexture* t = PixelTexture(pixels, w, h);
        m_textures.push_back(t);
        return t;
    }

    // A "player" texture database whose entries are the given textures by name.
    void PlayerDatabase(const std::vector<std::pair<std::string, SgTexture*>>& textures)
    {
        auto* db = new TextureDatabase("player");
        std::string description;
        for (const auto& [name, texture] : textures)
            description += name + "\n";
        // The description holds one name per line. Entries are matched to their textures by name
        // afterwards, so the order the database keeps them in does not matter.
        db->ParseDescription(description.c_str(), description.size());
        db->BuildIndex();
        for (TextureDatabaseEntry& e : db->entries) {
            for (const auto& [name, texture] : textures)
                if (name == e.name)
                    e.texture = texture;
        }
        TextureDatabase::loaded.push_back(db);
        m_databases.push_back(db);
    }

    int m_display = 0;
    testkit::SceneDevice* m_device = nullptr;
    SgTexDictionary* m_dictionary = nullptr;
    SgClump* m_base = nullptr;
    std::vector<SgClump*> m_built;
    std::vector<SgTexture*> m_textures;
    std::vector<TextureDatabase*> m_databases;
};

// A built clump has its parts merged into a single geometry, so the first atomic is enough to see
// the whole body.
SgGeometry* BuiltGeometry(SgClump* clump) { return GetFirstAtomic(clump)->geometry; }

// The expected weights fit f = (fat - 200) / 800, held between 0 and 1, and m = muscle / 1000, not
// below 0, with n as the rest. 600 and 300 give 0.5 and 0.3 and leave 0.2. Where f + m exceeds 1
// both are divided by the sum: 1000 and 250 give 1 and 0.25, so 0.8 and 0.2.
TEST(OutfitWeights, FatAndMuscleGiveTheShapeWeights)
{
    struct Case {
        float fat, muscle;
        Weights expected;
    };
    const Case cases[] = {
        {200, 0, {1, 0, 0}},        {150, 0, {1, 0, 0}},     {600, 0, {0.5f, 0.5f, 0}},
        {1000, 0, {0, 1, 0}},       {1400, 0, {0, 1, 0}},    {1000, 1000, {0, 0.5f, 0.5f}},
        {600, 300, {0.2f, 0.5f, 0.3f}}, {-50, -10, {1, 0, 0}}, {1000, 250, {0, 0.8f, 0.2f}},
    };
    for (const Case& c : cases) {
        const Weights w = COutfitBuilder::BodyWeights(c.fat, c.muscle);
        EXPECT_NEAR(w.n, c.expected.n, 1e-6f) << c.fat << " " << c.muscle;
        EXPECT_NEAR(w.f, c.expected.f, 1e-6f) << c.fat << " " << c.muscle;
        EXPECT_NEAR(w.m, c.expected.m, 1e-6f) << c.fat << " " << c.muscle;
    }
}

TEST_F(OutfitBuilderTest, BodyBlendsTruncateEachColourAndKeepTheNormalAlpha)
{
    SgTexture* normal = Texture({{100, 200, 10, 77}});
    SgTexture* fat = Texture({{201, 0, 255, 5}});
    SgTexture* ripped = Texture({{0, 101, 50, 9}});
    const Weights w{0.5f, 0.25f, 0.25f};

    // Blue shows that the sum is truncated, not each term: 5 + 63.75 + 12.5 = 81.25 gives 81,
    // while terms cut one by one would give 80.
    SgTexture* body = Texture({{0, 0, 0, 0}});
    COutfitBuilder::BlendBody(body, normal, fat, ripped, w);
    // 50 + 50.25 + 0, 100 + 0 + 25.25, 5 + 63.75 + 12.5
    EXPECT_EQ(PixelsOf(body)[3], (Px{100, 125, 81, 77}));

    // The overlay lies over the blend by its alpha: (o - b) x a / 255 + b.
    SgTexture* overlay = Texture({{255, 0, 81, 51}});
    SgTexture* withOverlay = Texture({{0, 0, 0, 0}});
    COutfitBuilder::BlendBodyWithOverlay(withOverlay, normal, fat, ripped, overlay, w);
    EXPECT_EQ(PixelsOf(withOverlay)[0], (Px{131, 100, 81, 77}));

    // A fat texture of another size blends as the normal one; an overlay of another size is left out.
    SgTexture* wide = Texture({{255, 255, 255, 255}}, 4, 2);
    // With the normal texture standing in for the fat one, red is 0.75 x 100 + 0.25 x 0 = 75, and
    // green is 150 + 25.25, cut to 175.
    COutfitBuilder::BlendBodyWithOverlay(withOverlay, normal, wide, ripped, wide, w);
    EXPECT_EQ(PixelsOf(withOverlay)[0], (Px{75, 175, 20, 77}));

    // The face keeps each pixel's own alpha.
    SgTexture* face = Texture({{100, 100, 100, 10}, {0, 0, 0, 200}});
    SgTexture* fatFace = Texture({{200, 0, 51, 90}, {255, 255, 255, 90}});
    SgTexture* head = COutfitBuilder::CopyTexture(face);
    m_textures.push_back(head);
    COutfitBuilder::BlendFace(head, face, fatFace, 0.75f, 0.25f);
    EXPECT_EQ(PixelsOf(head)[0], (Px{125, 75, 87, 10}));
    EXPECT_EQ(PixelsOf(head)[1], (Px{63, 63, 63, 200}));
}

// The cases mark the limits. Alpha 0 leaves the destination alone in both modes. A hard layer
// replaces from alpha 1 and brings its own alpha along. A soft layer mixes up to 249 and keeps the
// destination's alpha of 60, then replaces from 250.
TEST_F(OutfitBuilderTest, LayersReplaceAboveTheAlphaLimitAndMixBelowIt)
{
    struct Case {
        uint8_t alpha;
        bool hard;
        Px expected;
    };
    // Destination (200, 100, 0, 60) under a source (0, 200, 255, alpha).
    const Case cases[] = {
        {0, false, {200, 100, 0, 60}},   {0, true, {200, 100, 0, 60}},    {51, false, {160, 120, 51, 60}},
        {1, true, {0, 200, 255, 1}},     {249, false, {4, 197, 249, 60}}, {250, false, {0, 200, 255, 250}},
    };
    // With alpha 51 red moves a fifth of the way from 200 towards 0, to 160. With 249 it comes to
    // 4.7, which is cut to 4.
    for (const Case& c : cases) {
        SgTexture* destination = Texture({{200, 100, 0, 60}});
        COutfitBuilder::CompositeTexture(destination, Texture({{0, 200, 255, c.alpha}}), c.hard);
        EXPECT_EQ(PixelsOf(destination)[0], c.expected) << int(c.alpha) << " hard " << c.hard;
    }
    // A layer of another size is left out.
    SgTexture* destination = Texture({{200, 100, 0, 60}});
    COutfitBuilder::CompositeTexture(destination, Texture({{0, 0, 0, 255}}, 2, 4), true);
    EXPECT_EQ(PixelsOf(destination)[0], (Px{200, 100, 0, 60}));

    SgTexture* copy = COutfitBuilder::CopyTexture(destination);
    m_textures.push_back(copy);
    EXPECT_NE(copy->raster, destination->raster);
    EXPECT_EQ(PixelsOf(copy), PixelsOf(destination));
    EXPECT_EQ(SgTextureGetFilterMode(copy), 2u);
}

TEST_F(OutfitBuilderTest, PartShapesBlendAndGatherAtMostFourBones)
{
    testkit::PlayerPartRecord part = testkit::TrianglePart({1, 2, 3, 4, 5}, 0, 10, 20);
    part.normal.uvs = {0, 0, 1, 0, 0, 1};
    part.fat.uvs = {1, 1, 1, 1, 1, 1};
    // Vertex 0: bones 0 and 1 from the normal shape, 2 from the fat one, 3 and 4 from the ripped one (five in all).
    // Vertex 1: the same bone 0 in every shape. Vertex 2: the ripped shape's bones weigh nothing when m is 0.
    part.normal.bones = {0x0100, 0, 0x0100};
    // Bone indices are packed one to a byte from the lowest: 0x0100 is bone 0 then bone 1, 0x0403
    // is bone 3 then bone 4. The weights stand in the same order.
    part.normal.weights = {{0.5f, 0.5f, 0, 0}, {1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}};
    part.fat.bones = {2, 0, 2};
    part.fat.weights = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    part.ripped.bones = {0x0403, 0, 0x0403};
    part.ripped.weights = {{0.6f, 0.4f, 0, 0}, {1, 0, 0, 0}, {0.6f, 0.4f, 0, 0}};
    SgClump* clump = ReadClump(testkit::ClumpFile({testkit::PlayerPartClump(part)}));
    ASSERT_NE(clump, nullptr);
    SgAtomic* normal = AtomicOnFrame(clump, "normal");
    ASSERT_NE(normal, nullptr);

    // The blend is written into the normal shape's atomic, which is why the results are read from
    // there. The fat and ripped atomics only supply their shapes.
    COutfitBuilder::BlendPartGeometry(normal, AtomicOnFrame(clump, "fat"), AtomicOnFrame(clump, "ripped"),
                                      Weights{0.5f, 0.3f, 0.2f});
    const SgGeometry* g = normal->geometry;
    EXPECT_NEAR(g->morphTargets[0].vertices[0].x, 0.5f * 0 + 0.3f * 10 + 0.2f * 20, 1e-5f);
    EXPECT_NEAR(g->morphTargets[0].vertices[1].x, 7.0f + 1.0f, 1e-5f);
    EXPECT_NEAR(g->morphTargets[0].normals[0].z, 1.0f, 1e-6f);
    EXPECT_NEAR(g->texCoords[0][0].u, 0.3f + 0.2f * 0, 1e-6f);
    EXPECT_NEAR(g->texCoords[0][1].u, 1.0f, 1e-6f);

    const SgSkin* skin = SgSkinGeometryGetSkin(g);
    ASSERT_NE(skin, nullptr);
    // 0.25, 0.25, 0.3 and 0.12 kept of five, divided by their sum 0.92.
    EXPECT_EQ(skin->vertexBoneIndices[0], 0x03020100u);
    // Each weight is shape weight times bone weight, such as 0.5 x 0.5 = 0.25 and 0.2 x 0.6 =
    // 0.12. Bone 4 with 0.2 x 0.4 = 0.08 comes fifth and is dropped, hence the division that
    // brings the sum back to 1.
    EXPECT_NEAR(skin->vertexWeights[0].w[0], 0.25f / 0.92f, 1e-5f);
    EXPECT_NEAR(skin->vertexWeights[0].w[2], 0.3f / 0.92f, 1e-5f);
    EXPECT_NEAR(skin->vertexWeights[0].w[3], 0.12f / 0.92f, 1e-5f);
    // Equal bones are summed.
    EXPECT_EQ(skin->vertexBoneIndices[1], 0u);
    EXPECT_NEAR(skin->vertexWeights[1].w[0], 1.0f, 1e-5f);
    EXPECT_EQ(skin->vertexWeights[1].w[1], 0.0f);
    SgClumpDestroy(clump);

    // Without muscle the ripped pairs are skipped: four gathered, none divided.
    clump = ReadClump(testkit::ClumpFile({testkit::PlayerPartClump(part)}));
    // The clump was read afresh because the first blend overwrote its normal shape.
    normal = AtomicOnFrame(clump, "normal");
    COutfitBuilder::BlendPartGeometry(normal, AtomicOnFrame(clump, "fat"), AtomicOnFrame(clump, "ripped"),
                                      Weights{0.5f, 0.5f, 0.0f});
    skin = SgSkinGeometryGetSkin(normal->geometry);
    EXPECT_EQ(skin->vertexBoneIndices[2], 0x00020100u);
    EXPECT_NEAR(skin->vertexWeights[2].w[0], 0.25f, 1e-6f);
    EXPECT_NEAR(skin->vertexWeights[2].w[2], 0.5f, 1e-6f);
    SgClumpDestroy(clump);
}

TEST_F(OutfitBuilderTest, AnEmptyOutfitBuildsTheDefaultBodyOnThePlayersSkeleton)
{
    std::vector<std::pair<std::string, testkit::PlayerPartRecord>> parts = DefaultParts(3);
    parts[4].second.boneIds = {99};   // the feet hang from a bone the skeleton lacks
    SetUpPlayer(parts);
    COutfit outfit;
    outfit.Clear();
    SgClump* clump = Build(outfit, nullptr);
    ASSERT_NE(clump, nullptr);
    const char* names[] = {"torso", "head", "hands", "legs", "feet"};
    // The build writes the default names into the caller's outfit, which was empty before.
    for (int32_t slot = 0; slot < 5; ++slot)
        EXPECT_EQ(outfit.modelKeys[slot], BuilderKey(names[slot]));

    SgGeometry* g = BuiltGeometry(clump);
    ASSERT_EQ(g->numVertices, 15);
    EXPECT_EQ(g->numTriangles, 5);
    EXPECT_EQ(g->flags & 0x35u, 0x35u);
    EXPECT_TRUE(g->flags & 0x2u);
    // Part i in slot order, its triangle offset by the vertices before it.
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(g->morphTargets[0].vertices[3 * i].x, 10.0f * static_cast<float>(i), 1e-5f) << i;
        EXPECT_EQ(g->triangles[i].vertIndex[0], 3 * i) << i;
    }
    // The parts lie spread from x = 0 to x = 40, so a sphere around all of them is wider than 20;
    // one left over from a single part would be far smaller.
    EXPECT_GT(g->morphTargets[0].boundingSphere.radius, 20.0f);
    const SgSkin* skin = SgSkinGeometryGetSkin(g);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->numBones, 4u);
    // Bone id 3 is node 2 of the skeleton; a bone the skeleton lacks maps to 0.
    EXPECT_EQ(skin->vertexBoneIndices[0] & 0xFF, 2u);
    EXPECT_EQ(skin->vertexBoneIndices[12] & 0xFF, 0u);
    SgAnimHierarchy* hierarchy = SgSkinAtomicGetHierarchy(GetFirstAtomic(clump));
    ASSERT_NE(hierarchy, nullptr);
    // The built clump needs a hierarchy of its own, since TearDown destroys m_base before it.
    EXPECT_NE(hierarchy, SgSkinAtomicGetHierarchy(GetFirstAtomic(m_base)));
    EXPECT_EQ(hierarchy->numNodes, 4);
    EXPECT_EQ(hierarchy->nodes[3].nodeId, 4);
    // Every part model was given back.
    for (int32_t slot = 0; slot < COutfit::kModelSlots; ++slot)
        EXPECT_EQ(CResourceStreamer::GetRecord(COutfitBuilder::kFirstPartModel + slot).state, RESSTATE_NOT_LOADED);
}

TEST_F(OutfitBuilderTest, MissingPartsAndShapesAreLeftOut)
{
    std::vector<std::pair<std::string, testkit::PlayerPartRecord>> parts = DefaultParts();
    parts[1].second.withFat = false;          // the head has no fat shape
    testkit::PlayerPartRecord noNormal = testkit::TrianglePart({2}, 0, 0, 0);
    noNormal.withNormal = false;
    parts.push_back({"cap", noNormal});
    // A part larger than the streamer's read buffer (two sectors here).
    testkit::PlayerPartRecord big = testkit::TrianglePart({2}, 0, 0, 0);
    // The added vertices all lie at the origin and no triangle is added for them; they serve only
    // to make the record large.
    for (int32_t v = 0; v < 200; ++v) {
        for (testkit::PlayerPartShape* shape : {&big.normal, &big.fat, &big.ripped}) {
            shape->positions.insert(shape->positions.end(), {0, 0, 0});
            shape->normals.insert(shape->normals.end(), {0, 0, 1});
            shape->uvs.insert(shape->uvs.end(), {0, 0});
            shape->bones.push_back(0);
            shape->weights.push_back({1, 0, 0, 0});
        }
    }
    parts.push_back({"chain", big});
    SetUpPlayer(parts);
    COutfit outfit;
    outfit.Clear();
    outfit.fat = 1000;   // all fat
    // Three extra parts that must add nothing: one absent from the archive, one without a normal
    // shape and one too large to read.
    outfit.SetModelName("watch_missing", 6);
    outfit.SetModelName("cap", 8);
    outfit.SetModelName("chain", 5);
    SgClump* clump = Build(outfit, nullptr);
    ASSERT_NE(clump, nullptr);
    SgGeometry* g = BuiltGeometry(clump);
    ASSERT_EQ(g->numVertices, 15);
    EXPECT_FALSE(CResourceStreamer::IsResourceBad(COutfitBuilder::kFirstPartModel + 5));
    // The torso took its fat shape; the head without one kept its normal shape.
    EXPECT_NEAR(g->morphTargets[0].vertices[0].x, 1.0f, 1e-5f);
    EXPECT_NEAR(g->morphTargets[0].vertices[3].x, 10.0f, 1e-5f);
}

TEST_F(OutfitBuilderTest, OnlyChangesRebuildAndCutsceneBuildsKeepTheDictionary)
{
    SetUpPlayer(DefaultParts());
    COutfit outfit;
    outfit.Clear();
    ASSERT_NE(Build(outfit, nullptr), nullptr);
    // Taken after the first build, because that build fills in the default part names; a copy made
    // before it would differ.
    COutfit last = outfit;
    EXPECT_EQ(Build(outfit, &last), nullptr);

    struct Change {
        const char* what;
        void (*apply)(COutfit&);
    };
    const Change changes[] = {
        {"fat", [](COutfit& o) { o.fat = 300; }},
        {"muscle", [](COutfit& o) { o.muscle = 10; }},
        {"model", [](COutfit& o) { o.SetModelName("watch", 6); }},
        {"texture", [](COutfit& o) { o.SetPart("tattoo", nullptr, 5); }},
    };
    for (const Change& c : changes) {
        // Each change starts from the last outfit, so a single difference has to be enough.
        // Neither a watch nor a tattoo exists in this test's files: the outfits are compared by
        // what they ask for, not by what was found.
        COutfit changed = last;
        c.apply(changed);
        EXPECT_NE(Build(changed, &last), nullptr) << c.what;
    }

    // After Init the next build differs everywhere but the hands and the body.
    COutfitBuilder::Init();
    EXPECT_EQ(COutfitBuilder::lastBuilt.textureKeys[0], 0xFFFFFFFFu);
    EXPECT_EQ(COutfitBuilder::lastBuilt.modelKeys[3], 0xFFFFFFFFu);
    EXPECT_NE(COutfitBuilder::lastBuilt.modelKeys[2], 0xFFFFFFFFu);
    // The marker keys differ from those of the default parts, so the first build after Init is a
    // full one.
    EXPECT_NE(Build(outfit, &COutfitBuilder::lastBuilt), nullptr);

    // A normal build empties the dictionary before composing; a cutscene build leaves it as it is and its materials
    // take the torso texture from it.
    SgTexture* torso = PixelTexture({{1, 2, 3, 4}});
    // Made with PixelTexture and not recorded in m_textures: the dictionary takes it over, and it
    // goes when the normal build at the end empties the dictionary.
    SgTextureSetName(torso, "torso");
    SgTexDictionaryAddTexture(m_dictionary, torso);
    SgClump* cutscene = Build(outfit, nullptr, true);
    ASSERT_NE(cutscene, nullptr);
    EXPECT_EQ(SgTexDictionaryFindNamedTexture(m_dictionary, "torso"), torso);
    const SgGeometry* g = BuiltGeometry(cutscene);
    ASSERT_GE(g->matList.count, 1);
    EXPECT_EQ(g->matList.materials[g->triangles[0].matIndex]->texture, torso);
    // Each part has one triangle, so triangle 2 belongs to the hands, which share the torso's
    // texture.
    EXPECT_EQ(g->matList.materials[g->triangles[2].matIndex]->texture, torso);   // the hands
    ASSERT_NE(Build(outfit, nullptr, false), nullptr);
    // No player textures are loaded in this test, so nothing is composed to take the old torso's
    // place.
    EXPECT_EQ(SgTexDictionaryFindNamedTexture(m_dictionary, "torso"), nullptr);
}

TEST_F(OutfitBuilderTest, TheModelTakesANewClumpOnlyWhenTheOutfitChanged)
{
    SetUpPlayer(DefaultParts());
    CTextureDictPool::Init();
    CClumpModelDef* def = CModelDefStore::AddClump(1);
    def->texDictSlot = static_cast<int16_t>(CTextureDictPool::AddSlot("playerdict", "player", 0));
    def->SetClump(ReadClump(testkit::ClumpFile({testkit::SkinnedClump("player", {1, 2, 3, 4})})));
    // Kept for a comparison byte by byte, as a build with the last argument true must leave
    // lastBuilt alone.
    const COutfit lastBefore = COutfitBuilder::lastBuilt;

    COutfit outfit;
    outfit.Clear();
    COutfitBuilder::BuildModel(1, &outfit, nullptr, true);
    SgClump* built = def->GetClump();
    EXPECT_EQ(BuiltGeometry(built)->numVertices, 15);
    EXPECT_NE(CTextureDictPool::GetSlot(def->texDictSlot)->dictionary, nullptr);
    EXPECT_EQ(std::memcmp(&COutfitBuilder::lastBuilt, &lastBefore, sizeof(COutfit)), 0);

    // Built from the new clump's own skeleton, again and again.
    COutfit last = outfit;
    COutfitBuilder::BuildModel(1, &outfit, &last, false);
    EXPECT_EQ(def->GetClump(), built);
    outfit.muscle = 400;
    COutfitBuilder::BuildModel(1, &outfit, &last, false);
    ASSERT_NE(def->GetClump(), built);
    EXPECT_EQ(BuiltGeometry(def->GetClump())->numVertices, 15);

    def->DeleteSceneObject();
    CTextureDictPool::Shutdown();
}

TEST_F(OutfitBuilderTest, AModelKeepsItsClumpWhenNoPartCanBeLoaded)
{
    SetUpPlayer(DefaultParts());
    CTextureDictPool::Init();
    CClumpModelDef* def = CModelDefStore::AddClump(1);
    def->texDictSlot = static_cast<int16_t>(CTextureDictPool::AddSlot("playerdict", "player", 0));
    def->SetClump(ReadClump(testkit::ClumpFile({testkit::SkinnedClump("player", {1, 2, 3, 4})})));
    SgClump* before = def->GetClump();
    const int32_t vertices = BuiltGeometry(before)->numVertices;
    // Without vertices to begin with, the last check would also pass for an emptied body.
    ASSERT_GT(vertices, 0);
    // The level defines no models to load the parts into: an empty body would make the player vanish.
    for (int32_t slot = 0; slot < COutfit::kModelSlots; ++slot)
        CModelDefStore::ms_models[COutfitBuilder::kFirstPartModel + slot] = nullptr;

    COutfit outfit;
    outfit.Clear();
    COutfitBuilder::BuildModel(1, &outfit, nullptr, false);
    EXPECT_EQ(def->GetClump(), before);
    EXPECT_EQ(BuiltGeometry(def->GetClump())->numVertices, vertices);

    def->DeleteSceneObject();
    CTextureDictPool::Shutdown();
}

TEST_F(OutfitBuilderTest, ClothesRulesActOnTheBuildsCopyOnly)
{
    SetUpPlayer(DefaultParts(), testkit::ClothesRulesFile({{"hide vest hands"}}));
    COutfit outfit;
    outfit.Clear();
    outfit.SetModelName("vest", 0);
    // The vest takes the place of the default torso but has no model, and the rule takes the hands
    // away while it is worn. Head, legs and feet remain, 3 x 3 vertices.
    SgClump* clump = Build(outfit, nullptr);
    ASSERT_NE(clump, nullptr);
    // No vest model in the archive and no hands: three parts.
    EXPECT_EQ(BuiltGeometry(clump)->numVertices, 9);
    // The rule must not reach the caller's outfit, or the hands would stay off once the vest is
    // gone.
    EXPECT_EQ(outfit.modelKeys[2], BuilderKey("hands"));
}

TEST_F(OutfitBuilderTest, ComposedTexturesLayClothesOverTheBlendedBody)
{
    SetUpPlayer(DefaultParts());
    PlayerDatabase({
        {"player_torso_torso", Texture({{100, 100, 100, 255}})},
        {"player_torso_torso_fat", Texture({{200, 200, 200, 255}})},
        {"player_torso_torso_ripped", Texture({{0, 0, 0, 255}})},
        {"tattoo_a", Texture({{255, 0, 0, 255}, {0, 0, 0, 0}})},
        {"vest_a", Texture({{0, 0, 0, 0}, {0, 0, 255, 255}})},
        {"player_legs_legs", Texture({{10, 20, 30, 40}})},
        {"player_face_face", Texture({{100, 0, 0, 9}})},
        {"player_face_face_fat", Texture({{200, 0, 0, 99}})},
        {"player_feet_plain", Texture({{7, 7, 7, 7}})},
        {"chain_gold", Texture({{1, 1, 1, 1}})},
    });
    COutfit outfit;
    outfit.Clear();
    // Slot 4 is drawn as an overlay on the blended skin, under the vest. The name in slot 5 has no
    // texture and is skipped.
    outfit.SetPart("tattoo", nullptr, 4);
    outfit.SetPart("nothing", nullptr, 5);
    outfit.SetPart("vest", "torso", 0);
    outfit.SetPart("chain", "chain", 13);
    outfit.fat = 600;   // f = 0.5
    SgClump* clump = Build(outfit, nullptr);
    ASSERT_NE(clump, nullptr);

    SgTexture* torso = SgTexDictionaryFindNamedTexture(m_dictionary, "torso");
    ASSERT_NE(torso, nullptr);
    // The blend alone is 150 grey, half of 100 and half of 200. Both layers alternate by column:
    // the first column has an opaque tattoo and a clear vest, the second the reverse, so no pixel
    // shows the blend itself.
    const std::vector<Px> pixels = PixelsOf(torso);
    EXPECT_EQ(pixels[0], (Px{255, 0, 0, 255}));     // the overlay over the blend, no vest there
    EXPECT_EQ(pixels[1], (Px{0, 0, 255, 255}));     // the vest over the blend
    EXPECT_EQ(pixels[2], (Px{255, 0, 0, 255}));
    // Without fat or ripped forms the legs are the normal texture; no legs clothes were found.
    SgTexture* legs = SgTexDictionaryFindNamedTexture(m_dictionary, "legs");
    ASSERT_NE(legs, nullptr);
    EXPECT_EQ(PixelsOf(legs)[0], (Px{10, 20, 30, 40}));
    SgTexture* head = SgTexDictionaryFindNamedTexture(m_dictionary, "head");
    ASSERT_NE(head, nullptr);
    // Red is 0.5 x 100 + 0.5 x 200 = 150; the fat face's alpha of 99 is not used. The database has
    // no ripped face, and the blend does without it.
    EXPECT_EQ(PixelsOf(head)[0], (Px{150, 0, 0, 9}));
    SgTexture* feet = SgTexDictionaryFindNamedTexture(m_dictionary, "feet");
    ASSERT_NE(feet, nullptr);
    EXPECT_EQ(PixelsOf(feet)[0], (Px{7, 7, 7, 7}));
    EXPECT_NE(SgTexDictionaryFindNamedTexture(m_dictionary, "necklace"), nullptr);
    EXPECT_EQ(SgTexDictionaryFindNamedTexture(m_dictionary, "hat"), nullptr);
}

// The player ped on the world of the ped tests: his outfit, the last-built outfit and his model's clump.
class OutfitPlayerTest : public OutfitBuilderTest, public PedTestWorld {
protected:
    void SetUp() override
    {
        // The world comes up first and goes down last. The ped model is entered in the store only
        // after the builder fixture's SetUp, which clears the store.
        SetUpWorld();
        OutfitBuilderTest::SetUp();
        CModelDefStore::ms_models[kPedModel] = &pedModel;
        SetUpPlayer(DefaultParts());
        pedModel.SetClump(ReadClump(testkit::ClumpFile({testkit::SkinnedClump("player", {1, 2, 3, 4})})));
        player = CPlayerPedEntity::CreatePlayer(0);
        ASSERT_NE(player, nullptr);
        ASSERT_NE(player->playerData, nullptr);
        player->SetModelIndexOnly(kPedModel);
        player->playerData->outfit->Clear();
        COutfitBuilder::lastBuilt.Clear();
    }
    void TearDown() override
    {
        // The player records are static and outlive the test, so their pointers are set to null.
        // Each ped leaves the world grid before it is deleted, and it goes before the model whose
        // clump it holds an instance of.
        for (CPlayerRecord& r : CPlayerRecord::ms_players) {
            if (r.ped) {
                CWorldGrid::RemoveEntity(r.ped);
                delete r.ped;
            }
            r.ped = nullptr;
        }
        pedModel.DeleteSceneObject();
        OutfitBuilderTest::TearDown();
        TearDownWorld();
    }

    CPlayerPedEntity* player = nullptr;
};

TEST_F(OutfitPlayerTest, RemakesTakeTheBodyFromTheStatisticsAndRememberTheOutfit)
{
    // Statistic 21 ends up as fat and 23 as muscle. With false the remake reads them into the
    // outfit before it builds; with true it keeps the outfit's own values.
    CStatTracker::WriteValue(21, 600);
    CStatTracker::WriteValue(23, 100);
    COutfit& outfit = *player->playerData->outfit;
    COutfitBuilder::RemakePlayerClump(player, false);
    EXPECT_EQ(outfit.fat, 600.0f);
    EXPECT_EQ(outfit.muscle, 100.0f);
    EXPECT_EQ(std::memcmp(&COutfitBuilder::lastBuilt, &outfit, sizeof(COutfit)), 0);
    SgClump* built = pedModel.GetClump();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(BuiltGeometry(built)->numVertices, 15);
    ASSERT_NE(player->GetClump(), nullptr);
    EXPECT_NE(player->GetClump(), built);   // the ped holds an instance of the new clump

    // Kept body values are not read again; unchanged statistics rebuild nothing.
    CStatTracker::WriteValue(21, 900);
    // The first call finds 900 against the 600 built before and makes a new clump; the second
    // finds the same value and leaves it.
    COutfitBuilder::RemakeIfBodyChanged(player);
    EXPECT_EQ(outfit.fat, 900.0f);
    EXPECT_NE(pedModel.GetClump(), built);
    built = pedModel.GetClump();
    COutfitBuilder::RemakeIfBodyChanged(player);
    EXPECT_EQ(pedModel.GetClump(), built);
    // The statistic is still 900, so the 100 can survive only if the remake does not read it.
    outfit.fat = 100;
    COutfitBuilder::RemakePlayerClump(player, true);
    EXPECT_EQ(outfit.fat, 100.0f);

    // A cutscene build after a normal one builds fully on its own model and leaves the last-built outfit.
    CClumpModelDef* cutsceneModel = CModelDefStore::AddClump(1);
    cutsceneModel->SetClump(ReadClump(testkit::ClumpFile({testkit::SkinnedClump("csplayer", {1, 2, 3, 4})})));
    SgClump* cutsceneBase = cutsceneModel->GetClump();
    const COutfit lastBefore = COutfitBuilder::lastBuilt;
    COutfitBuilder::RebuildForCutscene(player, 1);
    EXPECT_NE(cutsceneModel->GetClump(), cutsceneBase);
    // The 100 set by hand is gone: the cutscene build takes the body from the statistics again.
    EXPECT_EQ(outfit.fat, 900.0f);
    EXPECT_EQ(std::memcmp(&COutfitBuilder::lastBuilt, &lastBefore, sizeof(COutfit)), 0);
    cutsceneModel->DeleteSceneObject();
}

} // namespace
