/*
 * Tests how an object breaks into flying pieces, from the breakable mesh stored with a geometry to
 * the triangles finally drawn. The streaming tests push hand-built bytes through the plugin's
 * callbacks and compare the fields and bytes that come out. The piece tests start either with
 * StartBreaking, which picks a record, sets the motion and probes the ground, or with Fly, which
 * fills record 0 by hand so that the start is exact; Update and Render then work on the shared
 * record table. That table, the current environment, the draw observer and the plugin offset are
 * static, so the fixture sets them up before a test and puts most of them back afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Code/Core/GameRandom.h"
#include "Code/objects/BreakableGeometry.h"
#include "Code/objects/BreakingObjectManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMemory.h"
#include "Code/scene/SgStream.h"
#include "Code/streaming/ObjectTuning.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/PostProcessing.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "testkit/BreakableWriter.h"
#include "testkit/ChunkWriter.h"
#include "testkit/ClumpWriter.h"
#include "testkit/SceneEngine.h"
#include "testkit/SceneWriters.h"

namespace {

using testkit::BreakableMesh;

// Handed to the engine scope as a callback because registration is accepted only before the
// library is open; the first test shows the same call returning 0 later on.
void AttachBreakablePlugin() { ASSERT_EQ(CBreakableGeometry::RegisterPlugin(), 1); }

// A 2 x 2 x 0.2 slab of four triangles in two materials: thin along z.
BreakableMesh BreakableSlab()
{
    // The fourth number of a triangle is its material. Triangles 0 and 1 use material 0, triangles
    // 2 and 3 use material 1, and each pair touches all four vertices. Both soft pieces therefore
    // have the full 2 x 2 x 0.2 extent, centred on the origin, with a half thickness of 0.1.
    BreakableMesh mesh;
    mesh.vertices = {{-1, -1, -0.1f}, {1, -1, -0.1f}, {1, 1, 0.1f}, {-1, 1, 0.1f}};
    mesh.triangles = {{0, 1, 2, 0}, {0, 2, 3, 0}, {0, 1, 3, 1}, {1, 2, 3, 1}};
    mesh.materials = {{"glass", "", {1, 1, 1}}, {"wood", "woodm", {1, 1, 1}}};
    return mesh;
}

SgMatrix PieceFrameAt(float x, float y, float z)
{
    // Identity axes, so a piece placed by this frame keeps the mesh's own orientation and a
    // corner's world position is a plain sum until an update turns the piece.
    SgMatrix m{};
    m.right = {1, 0, 0};
    m.up = {0, 1, 0};
    m.at = {0, 0, 1};
    m.pos = {x, y, z};
    return m;
}

// A global because the observer is a plain function pointer and cannot carry the fixture with it.
// Each entry is one batch, copied so that it can be examined after the render call returns.
std::vector<std::vector<SgIm3DVertex>> g_pieceBatches;
void RecordPieceBatch(const SgIm3DVertex* vertices, int32_t count, const SgRaster*)
{
    g_pieceBatches.emplace_back(vertices, vertices + count);
}

// Joins the ped test world, which supplies objects and ground, with an open scene engine. The
// engine is a member, so it is constructed before SetUp runs and outlives TearDown.
class BreakingObjectsTest : public ::testing::Test, public PedTestWorld {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.Ok());
        SetUpWorld();
        CObjectTuningStore::WriteDefaults();
        // The record table is static, so it is emptied before the test as well as after it: tests
        // rely on the first break landing in records[0].
        CBreakingObjectManager::Shutdown();
        savedAmbient = CEnvironmentCycle::current;
        g_pieceBatches.clear();
    }
    void TearDown() override
    {
        CBreakingObjectManager::Shutdown();
        for (CObjectEntity* o : drawn)
            o->m_renderObject = nullptr;
        CFxParticleBatch::ms_drawObserver = nullptr;
        CEnvironmentCycle::current = savedAmbient;
        TearDownWorld();
        CObjectTuningStore::ms_count = 0;
    }
    // An object standing at the point that draws with the stand-in's breakable mesh.
    CObjectEntity* Breakable(testkit::BreakableAtomicStandIn& mesh, const CVec3& at)
    {
        CObjectEntity* o = Object(at);
        o->m_renderObject = mesh.Drawable();
        drawn.push_back(o);
        return o;
    }
    // A record flying the mesh's pieces from the frame, over ground at the height (flat).
    CBreakingObject& Fly(testkit::BreakableAtomicStandIn& mesh, bool hard, const SgMatrix& frame, float ground)
    {
        // Bypasses StartBreaking and with it the choice of record and the ground probe. The pieces
        // must be built before they can be scattered, and inUse is set by hand so that Update
        // takes the record up. With no velocity and no spread the pieces start at rest. Call it
        // only while record 0 is free; the reference returned is to that static record.
        CBreakingObject& r = CBreakingObjectManager::records[0];
        r.BuildPieces(*mesh.Data(), hard);
        const CVec3 still(0, 0, 0);
        r.ScatterPieces(frame, &still, 0.0f);
        r.hard = hard;
        r.inUse = 1;
        r.age = 0;
        r.groundHeight = ground;
        r.groundNormal = CVec3(0, 0, 1);
        return r;
    }

    testkit::SceneEngineScope engine{true, AttachBreakablePlugin};
    std::vector<CObjectEntity*> drawn;
    // Holds the whole environment record, although the tests change just its ambient colour.
    CEnvironmentRecord savedAmbient{};
};

// A geometry read through the scene library carries the breakable mesh; writing and sizing give back the same
// bytes, and freeing the geometry frees it.
TEST_F(BreakingObjectsTest, TheExtensionReadsWritesAndSizesTheSameBytes)
{
    ASSERT_GE(CBreakableGeometry::offset, 0);
    BreakableMesh mesh = BreakableSlab();
    // These four edits move one value each in the header, the vertices and the materials away from
    // the slab's own, so a field that was dropped or shifted would show in the comparisons below.
    mesh.probeFromBoxCentre = 1;
    mesh.vertices[2].u = 0.75f;
    mesh.vertices[3].g = 17;
    mesh.materials[1].lighting[2] = 0.5f;
    const std::vector<uint8_t> body = testkit::BreakableBody(mesh);
    // The presence word, the header, 4 vertices of 24 bytes, 4 triangles of 8 and 2 materials of
    // 76: 4 + 52 + 96 + 32 + 152 = 336 bytes.
    ASSERT_EQ(body.size(), 4u + 52 + 4 * 24 + 4 * 8 + 2 * 76);

    testkit::GeometryRecord record = testkit::QuadGeometry();
    // The breakable mesh travels as an extension of an ordinary quad geometry and is independent
    // of that geometry's own vertices and triangles.
    record.extension = testkit::ExtensionEntry(CBreakableGeometry::kPluginId, body);
    testkit::ChunkWriter w;
    testkit::GeometryChunk(w, record);
    std::vector<uint8_t> bytes = w.Take();
    SgMemoryArg arg{bytes.data(), static_cast<uint32_t>(bytes.size())};
    SgStream* stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
    ASSERT_NE(stream, nullptr);
    SgGeometry* geometry =
        SgStreamFindChunk(stream, SG_CHUNK_GEOMETRY, nullptr, nullptr) ? SgGeometryStreamRead(stream) : nullptr;
    // Closed before the geometry is checked, so a failed read does not leave the stream open.
    SgStreamClose(stream, nullptr);
    ASSERT_NE(geometry, nullptr);

    const CBreakableGeometry* data = CBreakableGeometry::Of(geometry);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->probeFromBoxCentre, 1u);
    EXPECT_EQ(data->vertexCount, 4);
    EXPECT_EQ(data->triangleCount, 4);
    EXPECT_EQ(data->materialCount, 2);
    EXPECT_EQ(data->vertices[2], CVec3(1, 1, 0.1f));
    EXPECT_FLOAT_EQ(data->texCoords[2].u, 0.75f);
    EXPECT_EQ(data->colours[3].g, 17);
    // The four numbers of a triangle are split on reading: {1, 2, 3, 1} gives the corners 1, 2, 3
    // in triangles and the material 1 in triangleMaterials.
    EXPECT_EQ(data->triangles[3][0], 1);
    EXPECT_EQ(data->triangleMaterials[2], 1);
    EXPECT_STREQ(data->maskNames[1], "woodm");
    EXPECT_FLOAT_EQ(data->materialLighting[1].z, 0.5f);
    EXPECT_EQ(data->textures[0], nullptr) << "a texture that is not found is left null";

    // The 8 is the size of the plugin's slot in the geometry, which holds one pointer. The size
    // reported covers the body alone, without the header of the extension's chunk.
    EXPECT_EQ(CBreakableGeometry::StreamSize(geometry, CBreakableGeometry::offset, 8),
              static_cast<int32_t>(body.size()));
    std::vector<uint8_t> out(body.size() + 16);
    SgMemoryArg outArg{out.data(), static_cast<uint32_t>(out.size())};
    SgStream* writer = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_WRITE, &outArg);
    ASSERT_NE(writer, nullptr);
    ASSERT_NE(CBreakableGeometry::StreamWrite(writer, static_cast<int32_t>(body.size()), geometry,
                                              CBreakableGeometry::offset, 8),
              nullptr);
    SgMemoryArg written{};
    // Closing the stream fills in the start and length of what was written, so it has to happen
    // before the bytes are compared.
    SgStreamClose(writer, &written);
    ASSERT_EQ(written.length, body.size());
    EXPECT_EQ(std::vector<uint8_t>(written.start, written.start + written.length), body);
    SgFree(written.start);
    SgGeometryDestroy(geometry);

    // This comes last because the refused call also overwrites the shared offset with -1, and the
    // lookups above depend on that offset. The next test registers again through its own engine
    // scope.
    EXPECT_EQ(CBreakableGeometry::RegisterPlugin(), 0) << "the library is open: the registration is refused";
    EXPECT_EQ(CBreakableGeometry::offset, -1);
}

// Data the chunk cannot hold, or whose indices name vertices or materials that do not exist, is refused and the
// chunk passed over; a present word of 0 is no data; names of 32 characters are cut to 31.
TEST_F(BreakingObjectsTest, MalformedDataLeavesTheGeometryWithoutBreakableData)
{
    // kept says whether data should be attached after the read; nameLength is the expected length
    // of the first texture name and is checked only when data is there.
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
        bool kept;
        size_t nameLength;
    };
    BreakableMesh badVertex = BreakableSlab();
    // The slab has vertices 0 to 3 and materials 0 and 1, so 4 here and 2 below are the first
    // indices out of range. They catch a check that compares with <= instead of <.
    badVertex.triangles[1][2] = 4;
    BreakableMesh badMaterial = BreakableSlab();
    badMaterial.triangles[3][3] = 2;
    BreakableMesh longName = BreakableSlab();
    // 32 characters leave no room for a terminator in the name, which is why the expected length
    // is 31.
    longName.materials[0].texture = std::string(32, 'n');
    const std::vector<uint8_t> whole = testkit::BreakableBody(BreakableSlab());
    // The count of 5 claims more than the slab's body holds, and the header case stops at 30
    // bytes, short of the 4 + 52 that the presence word and header need.
    const std::vector<Case> cases = {
        {"whole", whole, true, 5},
        {"a vertex index of V", testkit::BreakableBody(badVertex), false, 0},
        {"a material index of M", testkit::BreakableBody(badMaterial), false, 0},
        {"one byte short", std::vector<uint8_t>(whole.begin(), whole.end() - 1), false, 0},
        {"counts past the chunk", testkit::BreakableBody(BreakableSlab(), 5, -1, -1), false, 0},
        {"not present", {0, 0, 0, 0}, false, 0},
        {"header cut", std::vector<uint8_t>(whole.begin(), whole.begin() + 30), false, 0},
        {"a 32-character name", testkit::BreakableBody(longName), true, 31},
    };
    for (const Case& c : cases) {
        // A bare buffer plays the geometry, with the plugin's slot at offset 0. That lets the
        // callbacks run without a whole geometry around them; the constructor prepares the slot
        // before anything is read into it.
        alignas(16) uint8_t geometry[16] = {};
        CBreakableGeometry::PluginConstruct(geometry, 0, 8);
        std::vector<uint8_t> bytes = c.body;
        // A marker byte just past the body. StreamRead is told the body's length without it, so
        // reading the marker next proves that exactly the chunk was consumed, whether its data was
        // kept or refused.
        bytes.push_back(0xAB);
        SgMemoryArg arg{bytes.data(), static_cast<uint32_t>(bytes.size())};
        SgStream* stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
        ASSERT_NE(stream, nullptr);
        // The result is non-null for the refused bodies too: bad breakable data costs the geometry
        // its mesh but does not count as a failed stream.
        EXPECT_NE(CBreakableGeometry::StreamRead(stream, static_cast<int32_t>(c.body.size()), geometry, 0, 8), nullptr)
            << c.what;
        uint8_t next = 0;
        EXPECT_EQ(SgStreamRead(stream, &next, 1), 1u) << c.what;
        EXPECT_EQ(next, 0xAB) << c.what << ": the chunk is passed over whole";
        SgStreamClose(stream, nullptr);
        // The slot holds a pointer to the data, and it is null when the data was refused.
        CBreakableGeometry* data = *reinterpret_cast<CBreakableGeometry**>(geometry);
        EXPECT_EQ(data != nullptr, c.kept) << c.what;
        if (data) {
            EXPECT_EQ(std::strlen(data->textureNames[0]), c.nameLength) << c.what;
        }
        // Runs for the refused cases as well, so the destructor has to cope with an empty slot.
        CBreakableGeometry::PluginDestruct(geometry, 0, 8);
    }
}

// A soft break makes one piece per material whatever the triangles, a hard one a piece per triangle; each piece is
// centred on its triangles, lit by the ambient colour and the material's lighting.
TEST_F(BreakingObjectsTest, PiecesArePerMaterialOrPerTriangle)
{
    BreakableMesh strip = BreakableMesh::Strip(6, 3);   // 12 triangles, quads i and i + 3 of material i
    strip.materials[2].lighting[0] = 3.0f;
    testkit::BreakableAtomicStandIn mesh(strip);
    // The piece colours are worked out when the pieces are built, so the ambient colour must be in
    // place before the break starts.
    CEnvironmentCycle::current.ambient[0] = 0.2f;
    CEnvironmentCycle::current.ambient[1] = 0.0f;
    CEnvironmentCycle::current.ambient[2] = 0.0f;
    CObjectEntity* crate = Breakable(mesh, CVec3(0, 0, 1));

    // A soft break with a spread of 0, so each piece leaves with exactly the velocity passed in.
    ASSERT_TRUE(CBreakingObjectManager::StartBreaking(crate, CVec3(0, 0, 0.1f), false, 0.0f));
    const CBreakingObject& soft = CBreakingObjectManager::records[0];
    ASSERT_EQ(soft.pieceCount, 3);
    for (int32_t i = 0; i < 3; ++i) {
        const CBreakingPiece& piece = soft.pieces[i];
        EXPECT_EQ(piece.triangleCount, 4) << i;
        // The life is drawn at random from 32 values starting at 256, and the spin rate below from
        // 3 up to but not including 6.
        EXPECT_GE(piece.life, 256);
        EXPECT_LE(piece.life, 287);
        EXPECT_EQ(piece.velocity, CVec3(0, 0, 0.1f)) << "no spread";
        EXPECT_GE(piece.spinRate, 3.0f);
        EXPECT_LT(piece.spinRate, 6.0f);
        EXPECT_NEAR(piece.spinAxis.Length(), 1.0f, 1e-5f);
        // Material i covers x from i to i + 1 and from i + 3 to i + 4: centred on x = i + 2.
        EXPECT_FLOAT_EQ(piece.matrix.pos.x, static_cast<float>(i) + 2.0f) << i;
        EXPECT_FLOAT_EQ(piece.matrix.pos.y, 0.5f);
        // Corners are stored relative to the piece's centre. The first corner of material i is at
        // x = i and the centre at i + 2, which leaves -2 for each of the three pieces.
        EXPECT_FLOAT_EQ(piece.triangles[0].positions[0].x, -2.0f);
        EXPECT_EQ(piece.thinAxis, 2) << "flat: thin along z";
        EXPECT_FLOAT_EQ(piece.halfThickness, 0.0f);
    }
    // 0.2 x 255 + lighting x 100, at most 255.
    EXPECT_EQ(soft.pieces[0].triangles[0].colours[0][0], 151);
    EXPECT_EQ(soft.pieces[0].triangles[0].colours[0][1], 100);
    // Red is 0.2 x 255 + 3 x 100 = 351, which is cut to 255.
    EXPECT_EQ(soft.pieces[2].triangles[0].colours[0][0], 255);

    // During a vision mode the ambient colour is the one kept from before.
    CEnvironmentCycle::current.ambient[0] = 1.0f;
    // An ambient of 1.0 would give 255 + 100, cut to 255. The 151 expected below shows that the
    // 0.2 in force during the soft break was used instead. The flag is cleared right after the
    // call because TearDown does not restore it.
    CPostProcessing::nightVision = 1;
    ASSERT_TRUE(CBreakingObjectManager::StartBreaking(crate, CVec3(0, 0, 0), true, 0.5f));
    CPostProcessing::nightVision = 0;
    // The soft break still holds record 0, so this one takes the next.
    const CBreakingObject& hard = CBreakingObjectManager::records[1];
    EXPECT_TRUE(hard.hard);
    ASSERT_EQ(hard.pieceCount, 12);
    for (int32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(hard.pieces[i].triangleCount, 1) << i;
        // The velocity passed in is zero, so what is left is the random spread, bounded by the 0.5
        // given.
        EXPECT_LE(std::fabs(hard.pieces[i].velocity.x), 0.5f);
    }
    EXPECT_EQ(hard.pieces[0].triangles[0].colours[0][0], 151);
}

// Only 64 objects fly at once; a model without breakable data gives no pieces.
TEST_F(BreakingObjectsTest, The65thBreakAndAnObjectWithoutAMeshGiveNoPieces)
{
    testkit::BreakableAtomicStandIn mesh(BreakableSlab());
    CObjectEntity* crate = Breakable(mesh, CVec3(0, 0, 1));
    // The same crate can be broken repeatedly: starting a break copies what it needs into a record
    // and does not use the object up. The loop fills the table and the next call finds no free
    // record.
    for (int32_t i = 0; i < CBreakingObjectManager::kRecords; ++i)
        ASSERT_TRUE(CBreakingObjectManager::StartBreaking(crate, CVec3(0, 0, 0), false, 0.0f)) << i;
    EXPECT_FALSE(CBreakingObjectManager::StartBreaking(crate, CVec3(0, 0, 0), false, 0.0f));
    CBreakingObjectManager::Shutdown();
    for (const CBreakingObject& r : CBreakingObjectManager::records) {
        EXPECT_FALSE(r.inUse);
        EXPECT_EQ(r.pieces, nullptr);
    }

    CObjectEntity* plain = Object(CVec3(3, 0, 1));
    EXPECT_FALSE(CBreakingObjectManager::StartBreaking(plain, CVec3(0, 0, 0), false, 0.0f)) << "no drawable";
    // The table was emptied above, so record 0 is the one a break would have taken; a refused
    // start must leave it free.
    EXPECT_FALSE(CBreakingObjectManager::records[0].inUse);
}

// The ground is probed below the object: from its collision box's centre, or from the frame's position (the
// stand-in has no frame: the origin) raised by the box's bottom + 0.25.
TEST_F(BreakingObjectsTest, TheGroundBelowIsFoundOrIsMinus1000)
{
    Ground(-3.0f);   // around the origin only
    BreakableMesh probing = BreakableSlab();
    probing.probeFromBoxCentre = 1;
    testkit::BreakableAtomicStandIn fromBox(probing);
    testkit::BreakableAtomicStandIn fromFrame(BreakableSlab());
    // The order of these three calls decides which record each uses: 0 has its box over the
    // ground, 1 has its box far away, and 2 has its object far away but its frame at the origin.
    ASSERT_TRUE(CBreakingObjectManager::StartBreaking(Breakable(fromBox, CVec3(0, 0, 5)), CVec3(0, 0, 0), false, 0));
    ASSERT_TRUE(CBreakingObjectManager::StartBreaking(Breakable(fromBox, CVec3(100, 0, 5)), CVec3(0, 0, 0), false, 0));
    ASSERT_TRUE(
        CBreakingObjectManager::StartBreaking(Breakable(fromFrame, CVec3(100, 0, 5)), CVec3(0, 0, 0), false, 0));
    const CBreakingObject* r = CBreakingObjectManager::records;
    EXPECT_FLOAT_EQ(r[0].groundHeight, -3.0f);
    EXPECT_EQ(r[0].groundNormal, CVec3(0, 0, 1));
    EXPECT_FLOAT_EQ(r[1].groundHeight, -1000.0f) << "nothing below the box far away";
    EXPECT_EQ(r[1].groundNormal, CVec3(0, 0, 1));
    EXPECT_FLOAT_EQ(r[2].groundHeight, -3.0f) << "the frame is over the ground";
}

// A piece falls by 0.008 per step, bounces with 0.8 of its reflected speed, stops spinning at the first bounce,
// turns flat, lands below 0.05 and then stays put until its life ends.
TEST_F(BreakingObjectsTest, APieceFallsBouncesAndLands)
{
    testkit::BreakableAtomicStandIn mesh(BreakableSlab());
    // Starts at rest with its centre 3 above flat ground, so the motion can be calculated exactly
    // up to the first bounce.
    CBreakingObject& r = Fly(mesh, false, PieceFrameAt(0, 0, 3), 0.0f);
    ASSERT_EQ(r.pieceCount, 2);
    CBreakingPiece& piece = r.pieces[0];
    ASSERT_FLOAT_EQ(piece.halfThickness, 0.1f);
    const float spin = piece.spinRate;
    // Taken before the first update, because each update uses up one unit of life.
    const int32_t life = piece.life;

    CBreakingObjectManager::Update(1.0f);
    // The velocity changes before the position does, so the very first step already moves the
    // piece by 0.008.
    EXPECT_FLOAT_EQ(piece.velocity.z, -0.008f);
    EXPECT_FLOAT_EQ(piece.matrix.pos.z, 3.0f - 0.008f);
    EXPECT_FLOAT_EQ(piece.spinRate, spin);

    // steps starts at 1 to count the update above; the limit of 400 ends the loop if a piece never
    // lands.
    int32_t bounces = 0, steps = 1;
    while (!piece.landed && steps < 400) {
        const CVec3 before = piece.velocity;
        const float z = piece.matrix.pos.z;
        CBreakingObjectManager::Update(1.0f);
        ++steps;
        // Repeats the step's arithmetic from the state before it. The piece is still in the air
        // while its centre, less the half thickness of 0.1, stays at or above the ground at 0.
        CVec3 fell = before;
        fell.z -= 0.008f;
        if (z + fell.z - 0.1f >= 0.0f) {
            EXPECT_FLOAT_EQ(piece.matrix.pos.z, z + fell.z) << "in the air";
            continue;
        }
        ++bounces;
        // Taking away 1.7 times the normal speed turns it round and keeps 0.7 of it. The first
        // contact comes on step 27 with fell.z = -0.216: reflected.z is 0.1512 and the speed left
        // is 0.8 x 0.1512 = 0.121. Only the length is compared, not the direction.
        const CVec3 reflected = fell - CVec3(0, 0, 1) * (1.7f * fell.z);
        EXPECT_NEAR(piece.velocity.Length(), 0.8f * reflected.Length(), 1e-5f) << bounces;
        EXPECT_FLOAT_EQ(piece.matrix.pos.z, 0.1f) << "resting on its half thickness";
        EXPECT_EQ(piece.spinRate, 0.0f);
        // Landing is decided by the reflected speed before the factor of 0.8 is applied.
        EXPECT_EQ(piece.landed != 0, reflected.Length() < 0.05f) << bounces;
    }
    ASSERT_TRUE(piece.landed);
    EXPECT_GE(bounces, 2);
    // The thin axis is the matrix's at axis, and it may end up pointing up or down, hence the
    // absolute value.
    EXPECT_NEAR(std::fabs(piece.matrix.at.z), 1.0f, 0.01f) << "settled flat";
    const SgV3d rest = piece.matrix.pos;
    for (int32_t i = 0; i < 10; ++i)
        CBreakingObjectManager::Update(1.0f);
    EXPECT_EQ(piece.matrix.pos.z, rest.z);
    // Life goes on falling by one per update after the landing, so all the updates so far are
    // subtracted: those in steps and the ten since.
    EXPECT_EQ(piece.life, life - steps - 10) << "a soft piece keeps its life on landing";
}

// Without ground the pieces fall until their life ends, and the record frees itself; hard pieces live 32 to 63
// frames once landed.
TEST_F(BreakingObjectsTest, PiecesLiveTheirLifeAndTheRecordFreesItself)
{
    testkit::BreakableAtomicStandIn mesh(BreakableSlab());
    CBreakingObject& falling = Fly(mesh, false, PieceFrameAt(0, 0, 3), CBreakingObject::kNoGround);
    // The record is freed when its last piece ends, so the longer of the two lives gives the
    // number of steps.
    const int32_t longest = std::max(falling.pieces[0].life, falling.pieces[1].life);
    const float spin = falling.pieces[0].spinRate;
    float lastSpeed = 0.0f;
    int32_t steps = 0;
    while (falling.inUse && steps < 400) {
        // Read before the update, because the update that ends the last piece also releases the
        // pieces array.
        const float spinNow = falling.pieces[0].spinRate;
        const float speed = falling.pieces[0].velocity.z;
        EXPECT_EQ(spinNow, spin) << "never bounces";
        EXPECT_LE(speed, lastSpeed);
        lastSpeed = speed;
        CBreakingObjectManager::Update(1.0f);
        ++steps;
    }
    EXPECT_EQ(steps, longest);
    EXPECT_EQ(falling.pieces, nullptr);

    // Several seeds, since the life given on landing is random. Each run reuses record 0, which
    // the loop before it has seen freed.
    for (int32_t run = 0; run < 5; ++run) {
        GameRandomSeed(static_cast<uint32_t>(run + 1));
        CBreakingObject& hard = Fly(mesh, true, PieceFrameAt(0, 0, 0.5f), 0.0f);
        ASSERT_EQ(hard.pieceCount, 4);
        int32_t landedAt = -1;
        steps = 0;
        while (hard.inUse && steps < 400) {
            CBreakingObjectManager::Update(1.0f);
            ++steps;
            // Starts from inUse so that the pieces are not touched once the record has freed them.
            bool all = hard.inUse;
            for (int32_t i = 0; all && i < hard.pieceCount; ++i)
                all = hard.pieces[i].landed != 0;
            if (landedAt < 0 && all)
                landedAt = steps;
        }
        ASSERT_GE(landedAt, 0);
        // Counted from the landing of the last piece, which then has its 32 to 63 frames. A piece
        // that landed earlier also started its countdown earlier, so it cannot stretch the total
        // past 63. The lower bound leaves room for the landing update itself.
        EXPECT_GE(steps - landedAt, 31 - 1) << run;
        EXPECT_LE(steps - landedAt, 63) << run;
    }
}

// Pieces draw in their object's pass through the particle batch, moved by their matrix, fading at the end of life.
TEST_F(BreakingObjectsTest, PiecesDrawInTheirPassAndFade)
{
    CFxParticleBatch::ms_drawObserver = RecordPieceBatch;
    testkit::BreakableAtomicStandIn mesh(BreakableSlab());
    CBreakingObject& r = Fly(mesh, false, PieceFrameAt(5, 0, 2), 0.0f);
    // Fly leaves the pass alone, so it is chosen here.
    r.renderPass = 1;
    CBreakingObjectManager::Render(0);
    EXPECT_TRUE(g_pieceBatches.empty()) << "pass 1 only";

    struct Case {
        bool hard;
        int32_t life;
        int32_t alpha;
    };
    // Alpha is life x 2 for soft pieces and life x 8 for hard ones, at most 255: 127 gives 254 and
    // 128 is capped, while for hard pieces 31 gives 248 and 32 is capped. A life of 0 is still
    // drawn, fully transparent, because no update runs here to end the piece.
    for (const Case& c : std::vector<Case>{
             {false, 200, 255}, {false, 128, 255}, {false, 127, 254}, {false, 1, 2}, {false, 0, 0},
             {true, 32, 255}, {true, 31, 248}, {true, 10, 80}}) {
        r.hard = c.hard;
        // Both pieces get the same life so that all vertices of the shared batch must carry one
        // alpha.
        r.pieces[0].life = r.pieces[1].life = c.life;
        g_pieceBatches.clear();
        CBreakingObjectManager::Render(1);
        ASSERT_EQ(g_pieceBatches.size(), 1u) << "no textures: one untextured batch";
        // 2 pieces x 2 triangles x 3 corners.
        ASSERT_EQ(g_pieceBatches[0].size(), 12u);
        for (const SgIm3DVertex& v : g_pieceBatches[0])
            EXPECT_EQ(v.colour[3], c.alpha) << c.hard << " " << c.life;
    }
    // The first corner of the first triangle, in the world: the piece's centre moved to (5, 0, 2).
    const CVec3 corner = r.pieces[0].triangles[0].positions[0];
    // No update has turned the piece, so its axes are still those of the frame and adding the
    // centre to the stored corner is enough.
    EXPECT_NEAR(g_pieceBatches[0][0].position.x, r.pieces[0].matrix.pos.x + corner.x, 1e-5f);
    EXPECT_NEAR(g_pieceBatches[0][0].position.z, r.pieces[0].matrix.pos.z + corner.z, 1e-5f);
    EXPECT_NEAR(r.pieces[0].matrix.pos.x, 5.0f, 0.5f);
}

} // namespace
