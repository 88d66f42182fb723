/*
 * Feeds damaged chunk data to the texture, material, material list, light and geometry readers and
 * checks that each attempt is refused with the expected error record. Bytes come from small
 * builders that write a chunk through a ChunkWriter, then cut it short or falsify a count, index
 * or length. RunReader turns those bytes into a stream, finds the chunk, calls the matching reader
 * and destroys whatever came back, so a case boils down to a bool plus the error record. The
 * record is shared engine state, so it has to be read between cases. A second test reads undamaged
 * records, which shows that the refusals come from the damage and not from the builders.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgLight.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgTexture.h"
#include "tests/Code/scene/SceneFixture.h"
#include "testkit/AllocationWatch.h"
#include "testkit/SceneDevice.h"
#include "testkit/SceneWriters.h"

namespace {

using testkit::ChunkWriter;
using testkit::GeometryRecord;

class SceneObjectMalformedTest : public SceneTest {
protected:
    // SceneTest calls this between engine init and open, so the modules are attached before any
    // test body runs.
    void RegisterPlugins() override { testkit::AttachSceneObjectModules(); }
};

// The enumerator values index the types array in RunReader, so a new reader has to be added at the
// same position in both.
enum class Reader { Texture, Material, MaterialList, Light, Geometry };

// Finds the reader's chunk and runs it; true when an object came back (and was released).
bool RunReader(Reader reader, const std::vector<uint8_t>& bytes)
{
    // The stream keeps its own copy of the bytes and closes itself on each return path below.
    ReadStream stream(bytes);
    const uint32_t types[] = {SG_CHUNK_TEXTURE, SG_CHUNK_MATERIAL, SG_CHUNK_MATERIAL_LIST, SG_CHUNK_LIGHT,
                              SG_CHUNK_GEOMETRY};
    // The search leaves the stream positioned for the reader. If the chunk is absent the result is
    // false as well, so a builder that writes the wrong chunk type looks like a refusal until the
    // error record is compared.
    if (!SgStreamFindChunk(stream, types[static_cast<int>(reader)], nullptr, nullptr))
        return false;
    switch (reader) {
    case Reader::Texture:
        // A successful read hands over an object that this function must destroy. The destroy
        // result is part of the answer, so a failing release also counts as a failed read.
        if (SgTexture* t = SgTextureStreamRead(stream))
            return SgTextureDestroy(t) == 1;
        return false;
    case Reader::Material:
        if (SgMaterial* m = SgMaterialStreamRead(stream))
            return SgMaterialDestroy(m) == 1;
        return false;
    case Reader::MaterialList: {
        // The list struct lives on the stack and is filled in by the reader. It is deinitialised
        // only after a successful read; after a failure this code leaves it alone.
        SgMaterialList list;
        if (!SgMaterialListStreamRead(stream, &list))
            return false;
        SgMaterialListDeinit(&list);
        return true;
    }
    case Reader::Light:
        if (SgLight* l = SgLightStreamRead(stream))
            return SgLightDestroy(l) == 1;
        return false;
    case Reader::Geometry:
        if (SgGeometry* g = SgGeometryStreamRead(stream))
            return SgGeometryDestroy(g) == 1;
        return false;
    }
    // Reached only for a value outside the enumerators, since every case above returns.
    return false;
}

// Build is any callable taking a ChunkWriter&. Chunks opened with Begin have to be closed with End
// inside it, because the bytes are taken as soon as it returns.
template <typename Build>
std::vector<uint8_t> Bytes(Build build)
{
    ChunkWriter w;
    build(w);
    return w.Take();
}

// Drops the last cut bytes and leaves the headers untouched, so the chunk lengths still promise
// the full data. cut must not exceed the size, because the subtraction is unsigned.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t cut)
{
    bytes.resize(bytes.size() - cut);
    return bytes;
}

// The smallest complete geometry: three vertices, one triangle over vertices 0 to 2 with material
// 0, and one material. The array sizes follow vertexCount: 6 floats are 3 texture coordinate pairs
// and 9 floats are 3 positions. A case that changes one field therefore breaks one rule at a time.
GeometryRecord Triangle()
{
    GeometryRecord g;
    g.flags = SG_GEOMETRY_TEXTURED;
    g.vertexCount = 3;
    g.texCoords = {std::vector<float>(6, 0.5f)};
    g.triangles = {{0, 1, 2, 0}};
    g.morphs[0].vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    g.materialEntries = {-1};
    g.materials = {testkit::MaterialRecord{}};
    return g;
}

// Applies the change to a fresh Triangle before anything is written, so cases can't affect one
// another.
std::vector<uint8_t> GeometryBytes(const std::function<void(GeometryRecord&)>& change)
{
    GeometryRecord g = Triangle();
    change(g);
    ChunkWriter w;
    testkit::GeometryChunk(w, g);
    return w.Take();
}

// A geometry whose struct claims a count the data does not back.
std::vector<uint8_t> GeometryHead(uint32_t flags, int32_t triangles, int32_t vertices, int32_t morphs)
{
    // The struct holds 40 bytes whatever the arguments say: four 4-byte fields and 24 zero bytes,
    // the room of one morph target. With 0x7fffffff triangles the claim is then far larger than
    // the data. The material list and extension that follow are well formed, which leaves the
    // struct as the reason for a refusal.
    ChunkWriter w;
    w.Begin(testkit::kChunkGeometry).Begin(testkit::kChunkStruct).U32(flags).I32(triangles).I32(vertices).I32(morphs);
    w.Zeros(24).End();
    testkit::MaterialListChunk(w, {}, {});
    w.EmptyExtension().End();
    return w.Take();
}

// Each case pairs a reader and its bytes with the exact error record expected. Running out of
// chunks gives kEndOfData, while contents that contradict themselves or their struct mostly give
// the read error.
TEST_F(SceneObjectMalformedTest, EveryReaderFailsCleanlyWithTheErrorRecordSet)
{
    const SgError read = {0, SG_ERR_READ};
    const SgError version = {0, SG_ERR_BAD_VERSION};
    testkit::MaterialRecord plain;
    testkit::MaterialRecord tooLong;
    // One 4-byte field more than the 28 bytes a material struct has. The light below does the same
    // against its 24 bytes.
    tooLong.structLength = 32;
    testkit::LightRecord light;
    testkit::LightRecord longLight;
    longLight.structLength = 28;

    struct Case {
        const char* name;
        Reader reader;
        std::vector<uint8_t> bytes;
        SgError error;
    };
    const Case cases[] = {
        {"texture without struct", Reader::Texture, Bytes([](ChunkWriter& w) { w.Begin(6).String("a").End(); }),
         kEndOfData},
        {"texture struct of 8 bytes", Reader::Texture,
         Bytes([](ChunkWriter& w) { w.Begin(6).Begin(1).U32(2).U32(0).End().String("a").String("").EmptyExtension().End(); }),
         read},
        {"texture struct of an old version", Reader::Texture,
         Bytes([](ChunkWriter& w) {
             w.Begin(6).BeginStamped(1, testkit::ChunkStamp(0x33000)).U32(2).End().End();
         }),
         version},
        {"texture name cut short", Reader::Texture,
         Cut(Bytes([](ChunkWriter& w) { testkit::TextureChunk(w, {0x1102, "longname", ""}); }), 30), kEndOfData},
        {"material struct longer than 28 bytes", Reader::Material,
         Bytes([&](ChunkWriter& w) { testkit::MaterialChunk(w, tooLong); }), read},
        {"material struct cut", Reader::Material,
         Cut(Bytes([&](ChunkWriter& w) { testkit::MaterialChunk(w, plain); }), 20), kEndOfData},
        {"textured material without texture chunk", Reader::Material,
         Bytes([](ChunkWriter& w) {
             // The struct is a full 28 bytes, four 4-byte fields and three floats, and its last
             // integer announces a texture. An extension follows where the texture chunk belongs,
             // so the reader runs out of data while looking for it.
             w.Begin(7).Begin(1).I32(0).U32(0xffffffff).I32(0).I32(1).Floats({1, 1, 1}).End().EmptyExtension().End();
         }),
         kEndOfData},
        {"material list with a negative count", Reader::MaterialList,
         Bytes([](ChunkWriter& w) { w.Begin(8).Begin(1).I32(-2).End().End(); }), read},
        {"material list count beyond its struct", Reader::MaterialList,
         Bytes([](ChunkWriter& w) { w.Begin(8).Begin(1).I32(1000000).I32(-1).End().End(); }), read},
        {"material list entry pointing forward", Reader::MaterialList,
         Bytes([&](ChunkWriter& w) { testkit::MaterialListChunk(w, {-1, 2, -1}, {plain, plain}); }), read},
        {"material list entry pointing at itself", Reader::MaterialList,
         Bytes([&](ChunkWriter& w) { testkit::MaterialListChunk(w, {0}, {}); }), read},
        {"material list missing a material chunk", Reader::MaterialList,
         Bytes([&](ChunkWriter& w) { testkit::MaterialListChunk(w, {-1, -1}, {plain}); }), kEndOfData},
        {"light struct longer than 24 bytes", Reader::Light,
         Bytes([&](ChunkWriter& w) { testkit::LightChunk(w, longLight); }), read},
        {"light without extension", Reader::Light,
         Cut(Bytes([&](ChunkWriter& w) { testkit::LightChunk(w, light); }), 12), kEndOfData},
        {"geometry struct shorter than its counts", Reader::Geometry,
         Bytes([](ChunkWriter& w) { w.Begin(15).Begin(1).U32(0).I32(0).End().End(); }), read},
        {"geometry with a huge triangle count", Reader::Geometry, GeometryHead(0, 0x7fffffff, 3, 1), read},
        {"geometry with a negative vertex count", Reader::Geometry, GeometryHead(0, 0, -1, 1), read},
        {"geometry with a huge morph count", Reader::Geometry, GeometryHead(0, 0, 0, 0x10000000), read},
        {"geometry with nine texture sets", Reader::Geometry, GeometryHead(0x090000, 0, 3, 1), read},
        {"geometry with 65536 vertices", Reader::Geometry, GeometryHead(0, 0, 65536, 1), {0, 6}},
        {"geometry triangle naming a missing vertex", Reader::Geometry,
         GeometryBytes([](GeometryRecord& g) { g.triangles[0].v2 = 3; }), read},
        {"geometry triangle naming a missing material", Reader::Geometry,
         GeometryBytes([](GeometryRecord& g) { g.triangles[0].material = 1; }), read},
        {"geometry morph target vertices beyond the struct", Reader::Geometry,
         GeometryBytes([](GeometryRecord& g) { g.morphs[0].normals = {1, 2, 3}; }), read},
        {"geometry without material list", Reader::Geometry,
         Bytes([](ChunkWriter& w) {
             // The struct is complete, with 16 bytes of fields and 24 for its one morph target, so
             // the reader gets past it and fails on the absent material list.
             w.Begin(15).Begin(1).U32(0).I32(0).I32(0).I32(1).Zeros(24).End().EmptyExtension().End();
         }),
         kEndOfData},
        {"bin mesh with an empty mesh is well formed", Reader::Geometry,
         GeometryBytes([](GeometryRecord& g) {
             // The one case in the table that must succeed: a mesh with zero indices is allowed as
             // long as the total still matches, here 3 + 0.
             g.hasBinMesh = true;
             g.binMesh.meshes = {{0, {0, 1, 2}}, {0, {}}};
         }),
         kNoError},
        {"bin mesh counts above its total", Reader::Geometry,
         GeometryBytes([](GeometryRecord& g) {
             g.hasBinMesh = true;
             g.binMesh.meshes = {{0, {0, 1, 2}}, {0, {2, 1, 0}}};
             // The meshes hold 3 + 3 = 6 indices, but the adjustment makes the stated total 3.
             g.binMesh.totalAdjust = -3;
         }),
         read},
        {"bin mesh counts below its total", Reader::Geometry,
         GeometryBytes([](GeometryRecord& g) {
             g.hasBinMesh = true;
             g.binMesh.meshes = {{0, {0, 1, 2}}};
             // The opposite mismatch: 3 indices are present and the total claims 4.
             g.binMesh.totalAdjust = 1;
         }),
         read},
        {"bin mesh naming a missing material", Reader::Geometry,
         GeometryBytes([](GeometryRecord& g) {
             g.hasBinMesh = true;
             // The geometry has one material, so 0 is the only valid index.
             g.binMesh.meshes = {{3, {0, 1, 2}}};
         }),
         read},
        {"bin mesh naming a missing vertex", Reader::Geometry,
         GeometryBytes([](GeometryRecord& g) {
             g.hasBinMesh = true;
             // With 3 vertices the highest valid index is 2.
             g.binMesh.meshes = {{0, {0, 1, 7}}};
         }),
         read},
        {"bin mesh of an unknown primitive", Reader::Geometry,
         GeometryBytes([](GeometryRecord& g) {
             g.hasBinMesh = true;
             g.binMesh.flags = 0x20;
             g.binMesh.meshes = {{0, {0, 1, 2}}};
         }),
         read},
        {"geometry cut inside its morph target", Reader::Geometry,
         Cut(GeometryBytes([](GeometryRecord&) {}), 120), read},
        {"geometry without vertices claiming triangles", Reader::Geometry, GeometryHead(0, 100000000, 0, 1), read},
        {"geometry without vertices holding triangles", Reader::Geometry,
         Bytes([](ChunkWriter& w) {
             // Unlike the previous case the data is all there: 16 bytes for two triangles and 24
             // for the morph target. A length check passes, so the refusal has to come from the
             // triangles naming vertex 0 of an empty vertex array.
             w.Begin(15).Begin(1).U32(0).I32(2).I32(0).I32(1).Zeros(16).Zeros(24).End();
             testkit::MaterialListChunk(w, {}, {});
             w.EmptyExtension().End();
         }),
         read},
        {"geometry texture sets beyond the struct", Reader::Geometry, GeometryHead(0x080000, 0, 60000, 1), read},
        {"geometry morph targets whose vertices the chunk does not hold", Reader::Geometry,
         Bytes([](ChunkWriter& w) {
             // All 40 morph target records are present at 24 bytes each, but no vertex data
             // follows. At three floats per vertex, 60000 vertices take 720,000 bytes a target, or
             // 28.8 million for all 40, which the allocation limit below would notice.
             w.Begin(15).Begin(1).U32(0).I32(0).I32(60000).I32(40).Zeros(24 * 40).End();
             testkit::MaterialListChunk(w, {}, {});
             w.EmptyExtension().End();
         }),
         read},
    };
    for (const Case& c : cases) {
        // Created anew for each case, after the case bytes were built, so it measures the read and
        // not the table.
        testkit::AllocationWatch watch;
        const bool ok = RunReader(c.reader, c.bytes);
        // No single allocation may reach 1 MiB (1,048,576 bytes). This proves that a count is
        // checked against the data before memory is sized from it; a reader that allocated first
        // and failed later would return the right error and still fail here.
        EXPECT_LT(watch.Largest(), size_t{1} << 20) << c.name;
        // kNoError doubles as the marker for a case that must read successfully.
        if (c.error == kNoError) {
            EXPECT_TRUE(ok) << c.name;
        } else {
            EXPECT_FALSE(ok) << c.name;
            EXPECT_EQ(TakeError(), c.error) << c.name;
        }
        // Empties the record after a successful case too, so an error left there can't be mistaken
        // for the next case's.
        TakeError();
    }
}

// Guards the table above: if these plain records did not read, many of its cases would be refused
// for the wrong reason.
TEST_F(SceneObjectMalformedTest, WellFormedFixturesRead)
{
    testkit::MaterialRecord plain;
    EXPECT_TRUE(RunReader(Reader::Geometry, GeometryBytes([](GeometryRecord&) {})));
    EXPECT_TRUE(RunReader(Reader::Material, Bytes([&](ChunkWriter& w) { testkit::MaterialChunk(w, plain); })));
    EXPECT_TRUE(RunReader(Reader::Light, Bytes([](ChunkWriter& w) { testkit::LightChunk(w, {}); })));
    // One check covers all three reads, since nothing takes the record in between.
    EXPECT_EQ(TakeError(), kNoError);
}

} // namespace
