/*
 * Feeds generated collision chunks of four format versions to the reader and checks the shapes
 * that come out, then does the same for whole files, the game converter and the model plugin.
 * SampleModel supplies one small model, the testkit writer turns it into bytes, and tests damage
 * or shorten those bytes to see them refused. The reader fixture sets up the entity pools and the
 * plane cache; the chunk-walk fixture adds a store slot and three model definitions, which chunks
 * find by id or name.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/NameKey.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgStream.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ResourceConverter.h"
#include "testkit/ByteWriter.h"
#include "testkit/CollisionWriter.h"
#include "testkit/SceneEngine.h"

namespace {

using testkit::ColModel;

// Small enough to check by hand: one sphere, one box, four vertices and two faces. Surface, piece
// and lighting bytes all differ, so a swapped field shows up.
ColModel SampleModel()
{
    ColModel m;
    m.name = "crate";
    m.boxMin[0] = -2; m.boxMax[0] = 2;
    m.centre[2] = 0.5f;
    m.radius = 3.0f;
    // Centre, radius, then surface 3, piece 4 and lighting 5.
    m.spheres.push_back({0, 0, 1, 0.5f, 3, 4, 5});
    m.boxes.push_back({-1, -1, 0, 1, 1, 2, 6, 7, 8});
    m.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0.5f};
    m.faces.push_back({0, 1, 2, 9, 10});
    // Three vertex indices, then surface 11 and lighting 12. Index 3 is the highest in use, which
    // is why the vertex count comes out as 4.
    m.faces.push_back({1, 3, 2, 11, 12});
    return m;
}

// The span does not own its bytes. Several tests pass a temporary vector and look at the shape
// afterwards, so a reader must copy what it keeps and never point into its input.
std::span<const uint8_t> Span(const std::vector<uint8_t>& v) { return {v.data(), v.size()}; }

class CollisionReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Pools come up before the plane cache and go down after it. Shapes are locals of the test
        // bodies, so they release their planes before TearDown runs.
        CEntityPools::Create();
        CTrianglePlaneCache::Init();
    }
    void TearDown() override
    {
        CTrianglePlaneCache::Shutdown();
        CEntityPools::Destroy();
    }
};

TEST_F(CollisionReaderTest, EveryVersionReadsTheSameModel)
{
    // The index picks the tag: 0 is "COLL", 1 "COL2", 2 "COL3" and 3 "COL4".
    for (int version = 0; version < 4; version++) {
        SCOPED_TRACE(version);
        ColModel m = SampleModel();
        std::vector<uint8_t> chunk = testkit::WriteCollisionChunk(m, version);
        CCollisionShape shape;
        ASSERT_TRUE(CDataFileLoader::ReadCollisionChunk(Span(chunk), shape));
        ASSERT_NE(shape.data, nullptr);
        const CCollisionShapeData& d = *shape.data;
        EXPECT_TRUE(shape.IsNotEmpty());
        EXPECT_FLOAT_EQ(shape.box.min.x, -2);
        EXPECT_FLOAT_EQ(shape.sphere.radius, 3);
        EXPECT_FLOAT_EQ(shape.sphere.centre.z, 0.5f);
        ASSERT_EQ(d.numSpheres, 1);
        EXPECT_FLOAT_EQ(d.spheres[0].centre.z, 1);
        EXPECT_FLOAT_EQ(d.spheres[0].radius, 0.5f);
        EXPECT_EQ(d.spheres[0].surface, 3);
        EXPECT_EQ(d.spheres[0].piece, 4);
        EXPECT_EQ(d.spheres[0].lighting, 5);
        ASSERT_EQ(d.numBoxes, 1);
        EXPECT_FLOAT_EQ(d.boxes[0].box.max.z, 2);
        EXPECT_EQ(d.boxes[0].lighting, 8);
        ASSERT_EQ(d.numTriangles, 2);
        EXPECT_EQ(d.triangles[1].b, 3u);
        EXPECT_EQ(d.triangles[1].surface, 11);
        EXPECT_EQ(d.triangles[1].lighting, 12);
        EXPECT_EQ(d.CountVertices(), 4);
        EXPECT_FLOAT_EQ(d.GetVertex(3).z, 0.5f);
        EXPECT_EQ(d.numLines, 0);
        // Only version 0 is read into separate arrays. The later ones keep their data in one
        // block, so the flags tell how a shape's memory has to be released.
        EXPECT_EQ(shape.flags & (COLSHAPE_ONE_BLOCK | COLSHAPE_SEPARATE_MESH),
                  version == 0 ? 0 : (COLSHAPE_ONE_BLOCK | COLSHAPE_SEPARATE_MESH));
        // The planes of a read shape are built and released with it.
        shape.EnsureTrianglePlanes();
        EXPECT_NE(shape.data->planes, nullptr);
    }
    // Each shape went out of scope at the end of its pass, so a count above zero would mean that a
    // destructor left its planes in the cache.
    EXPECT_EQ(CTrianglePlaneCache::CountUsed(), 0);
}

TEST_F(CollisionReaderTest, HeaderOnlyBodiesKeepBoundsWithoutData)
{
    // Version 0 is left out because it has no bare-header form: its counts follow the bounds, so a
    // body ending there is refused.
    for (int version = 1; version < 4; version++) {
        ColModel m = SampleModel();
        m.headerOnly = true;
        std::vector<uint8_t> body = testkit::WriteCollisionBody(m, version);
        ASSERT_EQ(body.size(), testkit::CollisionHeaderLength(version));
        CCollisionShape shape;
        EXPECT_TRUE(CDataFileLoader::ReadCollisionChunk(Span(testkit::WriteCollisionChunk(m, version)), shape));
        EXPECT_EQ(shape.data, nullptr) << version;
        // Not being empty is no proof of data: here the bounds alone make it true while data is
        // null, so code that uses the arrays must check the pointer itself.
        EXPECT_TRUE(shape.IsNotEmpty());
        EXPECT_FLOAT_EQ(shape.box.max.x, 2);
    }
}

TEST_F(CollisionReaderTest, VersionZeroSkipsLinesAndKeepsAllVertices)
{
    ColModel m = SampleModel();
    // The lines are dropped, but their bytes still have to be stepped over, or the boxes, vertices
    // and faces after them would be read from the wrong place.
    m.lines = {{0, 0, 0, 1, 1, 1}, {0, 0, 0, 2, 2, 2}, {0, 0, 0, 3, 3, 3}};
    m.vertices.clear();
    for (int i = 0; i < 10; i++) { m.vertices.push_back(float(i)); m.vertices.push_back(0); m.vertices.push_back(1); }
    m.faces = {{0, 7, 3}};
    CCollisionShape shape;
    ASSERT_TRUE(CDataFileLoader::ReadCollisionColl(Span(testkit::WriteCollisionBody(m, 0)), shape));
    EXPECT_EQ(shape.data->numLines, 0);
    EXPECT_EQ(shape.data->lines, nullptr);
    EXPECT_FLOAT_EQ(shape.data->vertices[9].x, 9.0f);
    // The count comes from the faces, not from the file: the highest index used is 7, which gives
    // 8, although ten vertices are stored and vertex 9 can be read.
    EXPECT_EQ(shape.data->CountVertices(), 8);
}

TEST_F(CollisionReaderTest, ShadowMeshNeedsBothOffsets)
{
    ColModel m = SampleModel();
    m.shadowVertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    for (int i = 0; i < 5; i++)
        m.shadowFaces.push_back({0, 1, 2, 0, 0});
    for (int version = 2; version < 4; version++) {
        CCollisionShape shape;
        ASSERT_TRUE(CDataFileLoader::ReadCollisionChunk(Span(testkit::WriteCollisionChunk(m, version)), shape));
        EXPECT_TRUE(shape.data->dataFlags & COLDATA_SHADOW_MESH);
        EXPECT_EQ(shape.data->numShadowTriangles, 5);
        // Also derived from the face indices: the highest is 2, so the count is 3.
        EXPECT_EQ(shape.data->numShadowVertices, 3);
        EXPECT_FLOAT_EQ(shape.data->shadowVertices[1].x, 1.0f);
    }
    // Zero the shadow-vertex offset of a "COL3" body: faces still widened, no shadow mesh.
    std::vector<uint8_t> body = testkit::WriteCollisionBody(m, 2);
    std::memset(body.data() + 80, 0, 4);
    CCollisionShape shape;
    ASSERT_TRUE(CDataFileLoader::ReadCollisionCol3(Span(body), shape));
    EXPECT_FALSE(shape.data->dataFlags & COLDATA_SHADOW_MESH);
    EXPECT_EQ(shape.data->numShadowVertices, 0);
    // The faces stay available even though the flag is clear and the vertex count is 0, so the
    // flag, and not the face count or pointer, tells whether there is a usable shadow mesh.
    EXPECT_EQ(shape.data->numShadowTriangles, 5);
    EXPECT_NE(shape.data->shadowTriangles, nullptr);
    // "COL2" carries no shadow mesh.
    CCollisionShape col2;
    ASSERT_TRUE(CDataFileLoader::ReadCollisionChunk(Span(testkit::WriteCollisionChunk(m, 1)), col2));
    EXPECT_EQ(col2.data->numShadowTriangles, 0);
    EXPECT_EQ(col2.data->shadowTriangles, nullptr);
}

TEST_F(CollisionReaderTest, FaceGroupsLieBeforeTheFacesInReverseOrder)
{
    ColModel m = SampleModel();
    // Each group is a box given by its minimum and maximum, followed by the first and last face it
    // covers, both inclusive. Group 0 covers face 0 and group 1 covers face 1.
    m.faceGroups = {{-1, -1, -1, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 1, 1, 1, 1}};
    for (int version = 1; version < 4; version++) {
        CCollisionShape shape;
        ASSERT_TRUE(CDataFileLoader::ReadCollisionChunk(Span(testkit::WriteCollisionChunk(m, version)), shape));
        ASSERT_EQ(shape.data->GetFaceGroupCount(), 2u);
        EXPECT_EQ(shape.data->GetFaceGroup(0).first, 0);
        EXPECT_FLOAT_EQ(shape.data->GetFaceGroup(0).box.min.x, -1);
        EXPECT_EQ(shape.data->GetFaceGroup(1).last, 1);
    }
}

// Malformed chunks: each is refused, leaving the shape without data.
TEST_F(CollisionReaderTest, LyingBodiesAreRefused)
{
    // The value is written over width bytes at offset at of a valid body. Offsets stored in
    // versions 1 to 3 count from 28 bytes before the body, so a stored 30 means body byte 2,
    // inside the header, and 28 + 88 is the first byte after the 88-byte header of version 2;
    // adding 2 breaks the alignment.
    struct Case { const char* what; int version; size_t at; uint32_t value; int width; };
    // In version 0 the position is summed up field by field: 40 bytes of bounds, the sphere count,
    // a 20-byte sphere, two more counts and a 28-byte box put the vertex count at 100. Four
    // vertices of 12 bytes and the face count then put the first face index at 156. The vertex
    // count 0x40000000 times 12 is a multiple of 2^32, so a size check done in 32 bits would see 0
    // and let it through.
    const Case cases[] = {
        {"sphere count beyond the body (v0)", 0, 40, 1000, 4},
        {"vertex count beyond the body (v0)", 0, 40 + 4 + 20 + 4 + 4 + 28, 0x40000000, 4},
        {"face index beyond the vertices (v0)", 0, 40 + 4 + 20 + 4 + 4 + 28 + 4 + 48 + 4, 99, 4},
        {"sphere count beyond its array (v1)", 1, 40, 500, 2},
        {"face offset beyond the body (v1)", 1, 68, 0x00FFFFFF, 4},
        {"sphere offset inside the header (v2)", 2, 52, 30, 4},
        {"misaligned sphere offset (v2)", 2, 52, 28 + 88 + 2, 4},
        {"face offset beyond the body (v3)", 3, 88, 0x7FFFFFFF, 4},
        {"faces without vertices (v1)", 1, 64, 0, 4},
        {"face count above 32767 (v1)", 1, 44, 40000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> body = testkit::WriteCollisionBody(SampleModel(), c.version);
        ASSERT_LE(c.at + c.width, body.size());
        // Low byte first, as the format stores its numbers. A width of 2 leaves the neighbouring
        // 16-bit count untouched.
        for (int i = 0; i < c.width; i++)
            body[c.at + i] = static_cast<uint8_t>(c.value >> (8 * i));
        CCollisionShape shape;
        bool ok = c.version == 0 ? CDataFileLoader::ReadCollisionColl(Span(body), shape)
                                 : c.version == 1 ? CDataFileLoader::ReadCollisionCol2(Span(body), shape)
                                 : c.version == 2 ? CDataFileLoader::ReadCollisionCol3(Span(body), shape)
                                                  : CDataFileLoader::ReadCollisionCol4(Span(body), shape);
        EXPECT_FALSE(ok);
        EXPECT_EQ(shape.data, nullptr);
        // A refused body must not leave its bounds behind either, unlike an accepted bare header,
        // which keeps them.
        EXPECT_FALSE(shape.IsNotEmpty());
    }
    // Every truncation of a valid body is refused (a bare header excepted), never overrun.
    for (int version = 0; version < 4; version++) {
        std::vector<uint8_t> body = testkit::WriteCollisionBody(SampleModel(), version);
        for (size_t len = 0; len < body.size(); len++) {
            // The prefix is copied so that the bytes after the cut are not there to be read; a
            // span over the full body would hide an overrun.
            std::vector<uint8_t> cut(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(len));
            CCollisionShape shape;
            bool ok = version == 0 ? CDataFileLoader::ReadCollisionColl(Span(cut), shape)
                                   : version == 1 ? CDataFileLoader::ReadCollisionCol2(Span(cut), shape)
                                   : version == 2 ? CDataFileLoader::ReadCollisionCol3(Span(cut), shape)
                                                  : CDataFileLoader::ReadCollisionCol4(Span(cut), shape);
            // One length per later version passes: exactly the header, which is a valid body
            // without data. Version 0 has no such length.
            EXPECT_EQ(ok, version > 0 && len == testkit::CollisionHeaderLength(version)) << version << " " << len;
        }
    }
}

TEST_F(CollisionReaderTest, FaceGroupIndexBeyondTheFacesIsRefused)
{
    ColModel m = SampleModel();
    // The last face is given as 5, but the sample has only faces 0 and 1.
    m.faceGroups = {{0, 0, 0, 1, 1, 1, 0, 5}};
    CCollisionShape shape;
    EXPECT_FALSE(CDataFileLoader::ReadCollisionChunk(Span(testkit::WriteCollisionChunk(m, 1)), shape));
    EXPECT_EQ(shape.data, nullptr);
}

class CollisionChunkWalkTest : public CollisionReaderTest {
protected:
    void SetUp() override
    {
        CollisionReaderTest::SetUp();
        CCollisionFiles::Init();
        m_slot = CCollisionFiles::AddSlot("test_col");
        for (int i = 0; i < 3; i++) {
            // The key is made from the upper-case name, which lets a chunk named "ALPHA" find the
            // model "alpha".
            m_defs[i].nameKey = NameKeyUpperCase(kNames[i]);
            m_defs[i].flags = CModelDef::FLAG_OWNS_COLLISION;
            CModelDefStore::ms_models[100 + i] = &m_defs[i];
            // After the loop the slot covers models 100 to 102. A chunk whose id does not fit is
            // matched by name, and that search depends on this range.
            CCollisionFiles::ExtendModelRange(m_slot, 100 + i);
        }
    }
    void TearDown() override
    {
        // The model table points straight at the fixture's members, so its entries must be cleared
        // before the fixture is destroyed.
        for (int i = 0; i < 3; i++)
            CModelDefStore::ms_models[100 + i] = nullptr;
        CCollisionFiles::Shutdown();
        // Unloading a file frees only the shapes' data, so the shape objects are released here.
        for (CAtomicModelDef& d : m_defs)
            d.ReleaseCollision();
        CollisionReaderTest::TearDown();
    }
    std::vector<uint8_t> Chunk(const char* name, uint16_t id, int version)
    {
        ColModel m = SampleModel();
        m.name = name;
        m.modelId = id;
        return testkit::WriteCollisionChunk(m, version);
    }

    static constexpr const char* kNames[3] = {"alpha", "beta", "gamma"};
    CAtomicModelDef m_defs[3];
    int32_t m_slot = -1;
};

TEST_F(CollisionChunkWalkTest, ChunksFillTheirModelsByIdOrName)
{
    std::vector<uint8_t> file;
    // The first chunk carries its model's own id. The other two carry ids that belong to neither
    // "beta" nor "gamma", so they reach models 101 and 102 by name.
    for (auto& c : {Chunk("ALPHA", 100, 0), Chunk("beta", 20000, 1), Chunk("gamma", 5, 3)})
        file.insert(file.end(), c.begin(), c.end());
    file.insert(file.end(), 8, 0); // padding shorter than 9 bytes
    EXPECT_TRUE(CDataFileLoader::LoadCollisionChunks(file.data(), static_cast<uint32_t>(file.size()), m_slot));
    for (int i = 0; i < 3; i++) {
        ASSERT_NE(m_defs[i].colShape, nullptr) << i;
        EXPECT_NE(m_defs[i].colShape->data, nullptr);
        EXPECT_EQ(m_defs[i].colShape->slot, m_slot);
    }
    // Unloading removes the data of this slot's shapes but keeps the shapes.
    CCollisionFiles::GetSlot(m_slot)->loaded = 1;
    CCollisionFiles::UnloadFile(m_slot);
    EXPECT_EQ(m_defs[0].colShape->data, nullptr);
}

TEST_F(CollisionChunkWalkTest, UnknownTagEndsTheWalkAndOverrunFails)
{
    std::vector<uint8_t> file = Chunk("alpha", 100, 2);
    testkit::ByteWriter junk;
    // The size field is correct, so the walk could step over this chunk. It stops at the unknown
    // tag instead and still reports success, which leaves the "beta" chunk behind it unread.
    junk.Chars("JUNK").U32(24).Zeros(24);
    file.insert(file.end(), junk.Data().begin(), junk.Data().end());
    std::vector<uint8_t> more = Chunk("beta", 101, 2);
    file.insert(file.end(), more.begin(), more.end());
    EXPECT_TRUE(CDataFileLoader::LoadCollisionChunks(file.data(), static_cast<uint32_t>(file.size()), m_slot));
    EXPECT_NE(m_defs[0].colShape, nullptr);
    EXPECT_EQ(m_defs[1].colShape, nullptr);

    std::vector<uint8_t> overrun = Chunk("gamma", 102, 1);
    // The size in the chunk header now reaches 10 bytes past the end of the buffer, which counts
    // as a failure and not as a normal end of the walk.
    overrun.erase(overrun.end() - 10, overrun.end());
    EXPECT_FALSE(CDataFileLoader::LoadCollisionChunks(overrun.data(), static_cast<uint32_t>(overrun.size()), m_slot));
}

TEST_F(CollisionChunkWalkTest, LoadFileMarksTheSlotLoadedOnlyWhenTheChunksRead)
{
    std::vector<uint8_t> good = Chunk("alpha", 100, 1);
    std::vector<uint8_t> bad = good;
    // The body starts after a 32-byte chunk header and has its sphere count at 40. Changing the
    // low byte raises the count from 1 to 255 while the array still holds one sphere.
    bad[32 + 40] = 0xFF; // sphere count beyond its array
    EXPECT_FALSE(CCollisionFiles::LoadFile(m_slot, bad.data(), static_cast<uint32_t>(bad.size())));
    EXPECT_FALSE(CCollisionFiles::GetSlot(m_slot)->loaded);
    // The same slot is used again, so a failed load must leave it fit for another try.
    EXPECT_TRUE(CCollisionFiles::LoadFile(m_slot, good.data(), static_cast<uint32_t>(good.size())));
    EXPECT_TRUE(CCollisionFiles::GetSlot(m_slot)->loaded);
}

TEST_F(CollisionChunkWalkTest, GameConverterHandsCollisionFilesToTheStore)
{
    CResourceConverter& conv = GameResourceConverter();
    // This slot only shows that the name reaches the store and is classified there. The file below
    // goes into m_slot, whose model range lets the chunk find its definition.
    int32_t slot = conv.AddCollisionSlot("procobj");
    ASSERT_NE(CCollisionFiles::GetSlot(slot), nullptr);
    EXPECT_TRUE(CCollisionFiles::GetSlot(slot)->procedural);
    std::vector<uint8_t> file = Chunk("alpha", 100, 1);
    EXPECT_TRUE(conv.Convert(RESOURCE_COLLISION, m_slot, file.data(), static_cast<uint32_t>(file.size()), ""));
    EXPECT_TRUE(CCollisionFiles::GetSlot(m_slot)->loaded);
    ASSERT_NE(m_defs[0].colShape, nullptr);
    EXPECT_NE(m_defs[0].colShape->data, nullptr);
    conv.Release(RESOURCE_COLLISION, m_slot);
    EXPECT_FALSE(CCollisionFiles::GetSlot(m_slot)->loaded);
    // The shape itself outlives the release and only its data goes, so pointers to the shape stay
    // valid while the file is out.
    EXPECT_EQ(m_defs[0].colShape->data, nullptr);
}

TEST_F(CollisionChunkWalkTest, EmbeddedChunkIsReadByItsOwnTagIntoSeparateArrays)
{
    for (int version = 0; version < 4; version++) {
        CClumpModelDef def;
        // The plugin is not told its model in the read call but takes the one set here. The
        // chunk's name and id match no model of the fixture, so they cannot decide where the shape
        // goes.
        SetCollisionPluginModel(&def);
        std::vector<uint8_t> chunk = Chunk("car", 20000, version);
        ASSERT_TRUE(CollisionPluginReadChunk(Span(chunk))) << version;
        ASSERT_NE(def.colShape, nullptr);
        // Versions 1 to 3 set these flags when read through ReadCollisionChunk. Here they stay
        // clear because the arrays are allocated one by one, whatever the tag.
        EXPECT_EQ(def.colShape->flags & (COLSHAPE_ONE_BLOCK | COLSHAPE_SEPARATE_MESH), 0);
        EXPECT_EQ(def.colShape->data->numTriangles, 2);
        EXPECT_TRUE(def.flags & CModelDef::FLAG_COLLISION_IN_MODEL);
        // A shape embedded in a model gets slot 0, not the fixture's slot, since it comes with its
        // model and not from a collision file.
        EXPECT_EQ(def.colShape->slot, 0);
        def.ReleaseCollision();
    }
    CClumpModelDef def;
    SetCollisionPluginModel(&def);
    std::vector<uint8_t> chunk = Chunk("car", 20000, 1);
    std::memcpy(chunk.data(), "XXXX", 4);
    EXPECT_FALSE(CollisionPluginReadChunk(Span(chunk)));
    EXPECT_EQ(def.colShape, nullptr);
    SetCollisionPluginModel(nullptr);
}

TEST_F(CollisionChunkWalkTest, ExtensionStreamReaderTakesTheWholeChunkFromTheStream)
{
    testkit::SceneEngineScope engine;
    ASSERT_TRUE(engine.Ok());
    const std::vector<uint8_t> chunk = Chunk("car", 20000, 2);
    std::vector<uint8_t> bad = chunk;
    std::memcpy(bad.data(), "XXXX", 4);
    // The flags say whether the model is set, whether the call must succeed and whether a shape
    // must result. The last two differ when no model is set: skipping the chunk is a success
    // without a shape.
    struct Case { const char* what; std::vector<uint8_t> bytes; int32_t length; bool model; bool ok; bool shape; };
    const Case cases[] = {
        {"read", chunk, static_cast<int32_t>(chunk.size()), true, true, true},
        {"no model set: skipped", chunk, static_cast<int32_t>(chunk.size()), false, true, false},
        {"refused chunk", bad, static_cast<int32_t>(bad.size()), true, false, false},
        {"stream runs short", chunk, static_cast<int32_t>(chunk.size()) + 1, true, false, false},
        {"negative length", chunk, -1, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = c.bytes;
        bytes.push_back(0x5A); // the byte after the extension
        // When the length asks for one byte more than the chunk has, the marker byte is taken off
        // again; otherwise it would make up the missing byte and the stream would not run short.
        if (c.length > static_cast<int32_t>(c.bytes.size()))
            bytes.pop_back();
        CClumpModelDef def;
        SetCollisionPluginModel(c.model ? &def : nullptr);
        SgMemoryArg arg = {bytes.data(), static_cast<uint32_t>(bytes.size())};
        SgStream* in = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
        ASSERT_NE(in, nullptr);
        // Success is reported by returning the stream itself.
        EXPECT_EQ(CollisionPluginStreamRead(in, c.length, nullptr, 0, 0) == in, c.ok);
        EXPECT_EQ(def.colShape != nullptr, c.shape);
        if (c.ok) {
            // Reading the marker next proves that exactly the extension's bytes were consumed.
            // This also holds for the skipped chunk, as whatever follows in the stream would
            // otherwise be read from the wrong place.
            uint8_t next = 0;
            EXPECT_EQ(SgStreamRead(in, &next, 1), 1u);
            EXPECT_EQ(next, 0x5A);
        }
        SgMemoryArg out = {};
        SgStreamClose(in, &out);
        def.ReleaseCollision();
    }
    // The last definition was a local of the loop and is gone, so the plugin must not keep
    // pointing at it.
    SetCollisionPluginModel(nullptr);
    EXPECT_EQ(CollisionPluginStreamSize(nullptr, 0, 0), -1);
}

} // namespace
