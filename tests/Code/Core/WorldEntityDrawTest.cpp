/*
 * Checks what world entities do to their models, matrices and render frames just before drawing,
 * and what they set up for the effects attached to their models. Many tests need no scene engine:
 * they place an entity, give it a model definition owned by the fixture, run one step and read
 * back the entity, model or matrix. Tests that look at a render frame or a sign's atomic open an
 * engine scope first. The model table, id table, wind and clock are static, so the fixtures clear
 * or restore them. Tests that link effects to a fixture model also unlink them before they end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/RectTree.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgFrame.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/worldfx/Escalators.h"
#include "Code/worldfx/WeatherSystem.h"
#include "WorldTestEntities.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgTexture.h"
#include "Code/scene/SgRaster.h"
#include "Code/worldfx/RoadSigns.h"
#include "testkit/GlyphAtlases.h"
#include "testkit/SceneDevice.h"
#include "testkit/SceneEngine.h"

namespace {

// The fixture's models take indices 300 to 319, clear of 342, 344 and 345, which one test fills in
// directly.
constexpr int kFirstModel = 300;

class WorldEntityDrawTest : public ::testing::Test, public WorldFixtureBase {
protected:
    void SetUp() override
    {
        SetUpWorld();
        for (int i = 0; i < kModels; ++i)
            CModelDefStore::ms_models[kFirstModel + i] = &models[i];
        // With the entries at -1 no model counts as a named one until Model() names it, so a test
        // sees only the names it asked for.
        for (int16_t& id : CModelIdTable::ids)
            id = -1;
        savedTime = CFrameClock::gameTimeMs;
    }
    void TearDown() override
    {
        // The table points into this fixture's own array, so the entries must be cleared before
        // the fixture is destroyed.
        for (int i = 0; i < kModels; ++i)
            CModelDefStore::ms_models[kFirstModel + i] = nullptr;
        for (int16_t& id : CModelIdTable::ids)
            id = -1;
        CWeatherSystem::wind = 0.0f;
        CWeatherSystem::windVector.x = CWeatherSystem::windVector.y = 0.0f;
        CFrameClock::gameTimeMs = savedTime;
        TearDownWorld();
    }

    // A model index of this fixture, optionally named in the id table.
    int Model(int slot, int name = -1, int specialKind = 0)
    {
        // The special kind is a four-bit field in bits 11 to 14, so it must be 0 to 15. The old
        // kind is masked out first and the other flags are kept; kind 5, for example, is stored as
        // 0x2800.
        models[slot].flags = static_cast<uint16_t>((models[slot].flags & ~(15 << 11)) | (specialKind << 11));
        if (name >= 0)
            CModelIdTable::ids[name] = static_cast<int16_t>(kFirstModel + slot);
        return kFirstModel + slot;
    }

    static constexpr int kModels = 20;
    CAtomicModelDef models[kModels];
    uint32_t savedTime = 0;
};

// An object can fit several rows at once, so the order of the tests inside PreDrawObjectCase
// matters. A barrel with objectFlags bit 0 set is also a pickup but must give row 3, and glass
// with that bit must give 6; only a model that fits no earlier row reaches the general pickup row
// 7.
TEST_F(WorldEntityDrawTest, ObjectPreDrawCasesTakeTheFirstMatchingRowOnly)
{
    struct Case {
        const char* name;
        int model;
        uint32_t objectFlags;
        int32_t row;
    };
    const int package = Model(0, CModelIdTable::Package1);
    const int money = Model(1, CModelIdTable::Money);
    const int barrel = Model(2, CModelIdTable::Barrel2);
    const int flare = Model(3, CModelIdTable::Flare);
    // Glass is recognised by special kind 5 and needs no entry in the id table.
    const int glass = Model(4, -1, 5);
    const int beachball = Model(5, CModelIdTable::Beachball);
    const int magnet = Model(6, CModelIdTable::PlayerHarness);
    const int windsock = Model(7, CModelIdTable::BonyrdWindsock);
    const int plain = Model(8);
    // These rows go by the fixed model index, so one definition can stand behind the three
    // indices.
    CModelDefStore::ms_models[342] = CModelDefStore::ms_models[344] = CModelDefStore::ms_models[345] = &models[9];
    const Case cases[] = {
        {"package", package, 0, 1},
        {"money without the pickup bit still animates", money, 0, 2},
        {"barrel without the pickup bit stops at its own row", barrel, 0, 3},
        {"barrel pickup", barrel, 1, 3},
        {"model 345 flickers", 345, 1, 4},
        {"flare", flare, 0, 5},
        {"glass before the pickup row", glass, 1, 6},
        {"any other pickup", plain, 1, 7},
        {"model 344 streak", 344, 0, 8},
        {"model 342 streak", 342, 0, 9},
        {"beachball", beachball, 0, 10},
        {"player harness", magnet, 0, 11},
        {"windsock", windsock, 0, 12},
        {"nothing", plain, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestObject* o = Place<TestObject>(0, 0);
        o->SetModelIndexOnly(c.model);
        static_cast<CObjectEntity*>(o)->objectFlags = c.objectFlags;
        EXPECT_EQ(o->PreDrawObjectCase(), c.row);
        o->PrepareDraw();   // runs the row without touching anything it has no business with
        // Drops the pickup bit so that the object is destroyed as an ordinary one.
        static_cast<CObjectEntity*>(o)->objectFlags = 0;
        delete o;
    }
    // TearDown clears only 300 to 319, so these three entries have to be cleared here.
    CModelDefStore::ms_models[342] = CModelDefStore::ms_models[344] = CModelDefStore::ms_models[345] = nullptr;
}

// Both buildings share one model. The first PrepareDraw raises its alpha by 16 and sets
// MODEL_FLAG_PREPARED; the second finds the bit set and leaves the alpha alone, so 100 becomes 116
// and not 132.
TEST_F(WorldEntityDrawTest, ModelFadeRisesOncePerFrameWhateverTheNumberOfEntities)
{
    const int sway = Model(0, -1, 1);
    models[0].alpha = 100;
    TestBuilding* a = Place<TestBuilding>(0, 0);
    TestBuilding* b = Place<TestBuilding>(5, 0);
    a->SetModelIndexOnly(sway);
    b->SetModelIndexOnly(sway);
    EXPECT_TRUE(a->HasFlag(ENTITY_FLAG_PREPARE_DRAW));
    a->PrepareDraw();
    b->PrepareDraw();
    EXPECT_EQ(models[0].alpha, 116);
    EXPECT_TRUE(models[0].flags & MODEL_FLAG_PREPARED);
    // The render lists clear the bit for the next frame; near the top the alpha goes straight to 255.
    models[0].flags &= ~MODEL_FLAG_PREPARED;
    // 239 is exactly one step of 16 below 255, the highest value the fade reaches.
    models[0].alpha = 239;
    b->PrepareDraw();
    EXPECT_EQ(models[0].alpha, 255);
    models[0].flags &= ~MODEL_FLAG_PREPARED;
    // A model already at 255 must stay there when another frame prepares it.
    b->PrepareDraw();
    EXPECT_EQ(models[0].alpha, 255);
    delete a;
    delete b;
}

TEST_F(WorldEntityDrawTest, WindSwayAmplitudeFollowsTheWindStrength)
{
    const int sway = Model(0, -1, 1);
    const int swayMore = Model(1, -1, 2);
    TestBuilding* b = Place<TestBuilding>(0, 0);
    b->SetModelIndexOnly(sway);
    b->m_random = 1000;
    CFrameClock::gameTimeMs = 5000;
    // 6000 & 4095 is 1904, and 1904 x 0.0015332032 is about 2.92 radians. 4096 ms make one full
    // turn, so the mask wraps without a jump in the sway. Adding m_random shifts the phase, which
    // keeps entities with different values from swaying in step.
    const float phase = std::sin(static_cast<float>((5000 + 1000) & 4095) * 0.0015332032f);
    struct Case {
        float wind;
        float expected;
    };
    // Below the strong range the amplitude goes by bands and is not scaled by the wind: 0.2 and
    // 0.3 share 0.008, while 0.1 gets 0.005.
    for (const Case& c : {Case{0.3f, 0.008f * phase}, Case{0.1f, 0.005f * phase}, Case{0.2f, 0.008f * phase}}) {
        CWeatherSystem::wind = c.wind;
        EXPECT_FLOAT_EQ(b->WindSwayAmount(), c.expected) << "wind " << c.wind;
    }
    // Strong wind walks the gust table: u = 1000 + 5000 x 8 = 41000, (u >> 12) = 10, f = (41000 & 4095) / 4096.
    CWeatherSystem::wind = 0.6f;
    // 41000 is 10 x 4096 + 40, so f is 40 / 4096, about 0.01. The gust value is therefore almost
    // wholly the 0.7 entry, with a trace of the 0.6 one.
    const float f = static_cast<float>(41000 & 4095) / 4096.0f;
    EXPECT_FLOAT_EQ(b->WindSwayAmount(), 0.6f * (0.6f * f + 0.7f * (1.0f - f) + 1.0f) * 0.015f);
    b->SetModelIndexOnly(swayMore);
    // Special kind 2 adds wind x 0.03 to the amount of kind 1, here 0.018.
    EXPECT_FLOAT_EQ(b->WindSwayAmount(), 0.6f * (0.6f * f + 0.7f * (1.0f - f) + 1.0f) * 0.015f + 0.6f * 0.03f);
    delete b;
}

TEST_F(WorldEntityDrawTest, WindsockPointsDownwindInTheEntityMatrix)
{
    const int windsock = Model(0, CModelIdTable::BonyrdWindsock);
    TestObject* o = Place<TestObject>(10, 20, 3);
    o->SetModelIndexOnly(windsock);
    EXPECT_TRUE(o->HasFlag(ENTITY_FLAG_PREPARE_DRAW));
    // An offset of 0.01 on both components turns these into 1 and 0. Negated and given a rise of
    // 0.1, they make the expected direction (-1, 0, 0.1) before it is scaled to unit length.
    CWeatherSystem::windVector.x = 0.99f;
    CWeatherSystem::windVector.y = -0.01f;
    o->PrepareDraw();
    const CPlacementMatrix& m = o->GetFullMatrix();
    CVec3 forward(-1.0f, 0.0f, 0.1f);
    forward.MakeUnit();
    EXPECT_NEAR(m.forward.x, forward.x, 1e-5f);
    EXPECT_NEAR(m.forward.y, 0.0f, 1e-5f);
    EXPECT_NEAR(m.forward.z, forward.z, 1e-5f);
    EXPECT_NEAR(m.right.y, -1.0f, 1e-5f);        // (0, 0, 1) x forward
    EXPECT_NEAR(CVec3::Dot(m.up, m.forward), 0.0f, 1e-5f);
    // Turning the windsock rewrites the axes of the matrix but must leave its position alone.
    EXPECT_FLOAT_EQ(m.position.x, 10.0f);
    delete o;
}

TEST_F(WorldEntityDrawTest, EffectsSetTheirEntityBitsWhenTheDrawableComes)
{
    const int lit = Model(0);
    C2dEffect* light = CModelDefStore::NewEffect();
    ASSERT_NE(light, nullptr);
    light->type = 0;
    C2dEffect* sign = CModelDefStore::NewEffect();
    ASSERT_NE(sign, nullptr);
    sign->type = 7;
    models[0].AddEffect(light);
    models[0].AddEffect(sign);
    TestBuilding* b = Place<TestBuilding>(0, 0);
    b->SetModelIndexOnly(lit);
    // Cleared by hand so that the check below proves SetUpEffects sets the flag, whatever setting
    // the model index did before.
    b->m_flags &= ~ENTITY_FLAG_PREPARE_DRAW;
    b->SetUpEffects();
    EXPECT_TRUE(b->HasFlag(ENTITY_FLAG_PREPARE_DRAW));
    EXPECT_TRUE(b->HasFlag(ENTITY_FLAG_ROAD_SIGNS));
    // Without a sign effect the bit is cleared on the next set-up.
    models[0].effectCount = 1;
    // The sign was added second, so a count of 1 leaves only the light in view of SetUpEffects.
    b->SetUpEffects();
    EXPECT_FALSE(b->HasFlag(ENTITY_FLAG_ROAD_SIGNS));
    b->RemoveEffects();
    models[0].effectCount = 0;
    models[0].firstEffect = -1;
    delete b;
}

// An escalator effect: its four points (the effect's position, then three after it) and the direction byte, where 0
// runs the steps downward; the entity owns the escalator until it lets it go.
TEST_F(WorldEntityDrawTest, AnEscalatorEffectAddsAnEscalatorTheEntityOwns)
{
    const int model = Model(0);
    C2dEffect* steps = CModelDefStore::NewEffect();
    ASSERT_NE(steps, nullptr);
    steps->type = 10;
    steps->position = CVec3(0.0f, 0.0f, 0.0f);
    // Nine floats fill bytes 0 to 35 of the data, which puts the direction byte at 36. The second
    // point is the upper bend, with y 7, and the third is the top, with z 4.
    const float points[9] = {0.0f, 3.0f, 0.0f, 0.0f, 7.0f, 4.0f, 0.0f, 10.0f, 4.0f};
    std::memcpy(steps->data, points, sizeof points);
    steps->data[36] = 0;
    models[0].AddEffect(steps);
    TestBuilding* b = Place<TestBuilding>(0, 0);
    b->SetModelIndexOnly(model);
    // Emptying the table first makes the new escalator land in record 0, where the test looks for
    // it.
    CEscalators::RemoveAll();
    b->SetUpEffects();
    // This refers to the table slot and not to a copy, so it later shows the slot being released.
    const CEscalator& e = CEscalators::records[0];
    ASSERT_TRUE(e.used);
    EXPECT_TRUE(e.downward);
    EXPECT_EQ(e.owner, b);
    EXPECT_FLOAT_EQ(e.upperBend.y, 7.0f);
    EXPECT_FLOAT_EQ(e.top.z, 4.0f);
    EXPECT_EQ(e.slopeCount, 15);
    CEscalators::RemoveForEntity(b);
    EXPECT_FALSE(e.used);

    steps->data[36] = 1;
    b->SetUpEffects();
    EXPECT_FALSE(CEscalators::records[0].downward);
    // The record holds a pointer to its owner, so it is released before the building is deleted.
    CEscalators::RemoveAll();
    b->RemoveEffects();
    models[0].effectCount = 0;
    models[0].firstEffect = -1;
    delete b;
}

// A marker of random hours chosen per day: the same entity on the same day always makes the same choice, and the day
// changes it (closed all day on some days, open on others); a night-long opening counts from the day before.
TEST_F(WorldEntityDrawTest, APerDayMarkerChoosesItsHoursByTheDay)
{
    const int model = Model(0);
    C2dEffect* door = CModelDefStore::NewEffect();
    ASSERT_NE(door, nullptr);
    door->type = 6;
    door->SetU32(44, 0x0004 | 0x0400);   // chosen per day, random hours
    // Byte 46 lies inside the 32-bit word written at 44, so the word has to be written first or it
    // would wipe this byte.
    door->SetByte(46, 1);
    // Bytes 56 and 57 hold the opening and closing hours, here 8 and 20.
    door->SetByte(56, 8);
    door->SetByte(57, 20);
    // Offsets count from the start of the record while data begins 16 bytes in, hence the
    // subtraction. The five bytes include the terminator.
    std::memcpy(door->data + 48 - 16, "shop", 5);
    models[0].AddEffect(door);
    TestBuilding* b = Place<TestBuilding>(0, 0);
    b->SetModelIndexOnly(model);
    // The entity's random number takes part in the choice, so it is fixed to make the week's
    // pattern repeatable.
    b->m_random = 0xFFFF;
    const uint8_t savedDay = CTimeOfDay::weekday;
    const uint8_t savedHours = CTimeOfDay::hours;
    CRectTreeNode::InitPool();
    CInteriorLinkMarkers::Init();
    // Noon lies inside the 8 to 20 opening, so the choice belongs to the current weekday.
    CTimeOfDay::hours = 12;
    // Sets up the marker for one day and reads its choice back, a closing hour of 0 meaning closed
    // all day. The marker is removed again before returning, so the next call cannot find an old
    // one. EXPECT_GE does not stop the test, which is why the index is checked again before it is
    // used.
    auto closedOn = [&](int day) {
        CTimeOfDay::weekday = static_cast<uint8_t>(day);
        b->SetUpEffects();
        const int32_t found = CInteriorLinkMarkers::FindNearest(b->GetPosition(), -1, 1.5f);
        EXPECT_GE(found, 0);
        const bool closed = found >= 0 && CInteriorLinkMarkers::GetMarker(found)->closeHour == 0;
        b->RemoveEffects();
        return closed;
    };
    // Days run from 1 to 7; element 0 is left unused.
    bool closed[8] = {};
    for (int day = 1; day <= 7; ++day) {
        closed[day] = closedOn(day);
        EXPECT_EQ(closedOn(day), closed[day]) << "day " << day;
    }
    // Both outcomes must occur within the week, or the day would have no visible influence on the
    // choice.
    EXPECT_NE(std::count(closed + 1, closed + 8, true), 0);
    EXPECT_NE(std::count(closed + 1, closed + 8, false), 0);
    // Opening from 20 to 8, the early hours of a day belong to the day before.
    door->SetByte(56, 20);
    door->SetByte(57, 8);
    CTimeOfDay::hours = 3;
    // Starts at 2 because the day before day 1 belongs to another week. At 3 o'clock on day 2, for
    // instance, the result must equal the one stored for day 1.
    for (int day = 2; day <= 7; ++day)
        EXPECT_EQ(closedOn(day), closed[day - 1]) << "day " << day;

    CInteriorLinkMarkers::Shutdown();
    CTimeOfDay::weekday = savedDay;
    CTimeOfDay::hours = savedHours;
    models[0].effectCount = 0;
    models[0].firstEffect = -1;
    delete b;
}

TEST_F(WorldEntityDrawTest, SignEffectGetsTheAtomicOfItsFlagsSizeAndLines)
{
    testkit::SceneEngineScope engine(true);
    ASSERT_TRUE(engine.Ok());
    testkit::SceneDevice device;
    testkit::GlyphAtlasTextures atlases;
    ASSERT_TRUE(atlases.Ok());
    ASSERT_TRUE(CRoadSigns::Init());
    const int model = Model(0);
    C2dEffect* sign = CModelDefStore::NewEffect();
    ASSERT_NE(sign, nullptr);
    sign->type = 7;
    const float size[2] = {3.0f, 2.0f};
    uint32_t bits[2];
    // The setters take integers, so the floats are passed on by their bit patterns.
    std::memcpy(bits, size, 8);
    sign->SetU32(16, bits[0]);
    sign->SetU32(20, bits[1]);
    sign->SetU16(36, 0x3A);   // 2 lines of 4 characters, red
    char text[C2dEffect::kNameBlockSize] = {};
    std::memcpy(text, "EASTGATE", 8);
    // A text line has a 16-byte slot in the zeroed block, so the second starts at 16. The copies
    // bring no terminator and rely on the zeros around them.
    std::memcpy(text + 16, "Exit 4", 6);
    sign->SetPointer(40, text);
    models[0].AddEffect(sign);
    TestBuilding* b = Place<TestBuilding>(0, 0);
    b->SetModelIndexOnly(model);
    b->SetUpEffects();
    // SetUpEffects leaves the finished atomic in the effect record at offset 48, and RemoveEffects
    // must set it back to null.
    auto* atomic = static_cast<SgAtomic*>(sign->GetPointer(48));
    ASSERT_NE(atomic, nullptr);
    const SgGeometry* g = atomic->geometry;
    // Two lines give two quads of four vertices. Vertex 1 lies at half the width of 3, and vertex
    // 4 is the first of the second line.
    ASSERT_EQ(g->numVertices, 8);
    EXPECT_FLOAT_EQ(g->morphTargets[0].vertices[1].x, 1.5f);
    EXPECT_FLOAT_EQ(g->morphTargets[0].vertices[4].y, -1.0f);   // the second line's slot of 1
    const SgMaterial* first = g->matList.materials[g->triangles[0].matIndex];
    EXPECT_EQ(first->texture->raster->width, 32);
    EXPECT_STREQ(first->texture->name, "EASTGATE");
    // A line takes two triangles, so triangle 2 is the first one of the second line.
    EXPECT_STREQ(g->matList.materials[g->triangles[2].matIndex]->texture->name, "Exit 4");
    EXPECT_EQ(first->colour.green, 0);
    b->RemoveEffects();
    EXPECT_EQ(sign->GetPointer(48), nullptr);
    // The text is a local array, so the record must not keep its address after the test.
    sign->SetPointer(40, nullptr);
    models[0].effectCount = 0;
    models[0].firstEffect = -1;
    delete b;
    // Comes after the sign's atomic has been removed and while the engine scope is still open.
    CRoadSigns::Shutdown();
}

// The effect is filled in by hand, so neither an entity nor a model is needed. The two quarter
// turns show their order: z first takes (1, 0, 0) to (0, 1, 0), and x then takes it to (0, 0, 1).
// The other order would end at (0, 1, 0).
TEST(WorldEntityRoadSign, SignFrameUsesTheEffectsOwnOffsetAndAngles)
{
    testkit::SceneEngineScope engine;
    ASSERT_TRUE(engine.Ok());
    SgFrame* frame = SgFrameCreate();
    C2dEffect sign{};
    sign.type = 7;
    sign.position = CVec3(1, 2, 3);
    const float quarter = 90.0f;
    uint32_t bits;
    std::memcpy(&bits, &quarter, 4);
    sign.SetU32(24, bits);       // rotation about x: applied second
    sign.SetU32(24 + 8, bits);   // rotation about z: applied first
    CWorldEntity::PlaceRoadSignFrame(frame, sign);
    const SgMatrix* m = SgFrameGetMatrix(frame);
    // x goes to y under the z turn, then to z under the x turn.
    EXPECT_NEAR(m->right.x, 0.0f, 1e-5f);
    EXPECT_NEAR(m->right.y, 0.0f, 1e-5f);
    EXPECT_NEAR(m->right.z, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(m->pos.x, 1.0f);
    EXPECT_FLOAT_EQ(m->pos.y, 2.0f);
    EXPECT_FLOAT_EQ(m->pos.z, 3.0f);
    EXPECT_TRUE(SgFrameIsDirty(frame));
    SgFrameDestroy(frame);
}

} // namespace

namespace {

// Runs with an engine open so that entities get real render objects, one model being of the sway
// kind 1 and the other of the spin kind 9.
class WorldEntityDrawFrameTest : public ::testing::Test, public WorldFixtureBase {
protected:
    static constexpr int kSway = 310;
    static constexpr int kSpin = 311;

    void SetUp() override
    {
        ASSERT_TRUE(engine.Ok());
        SetUpWorld();
        sway.flags = 1 << 11;
        spin.flags = 9 << 11;
        CModelDefStore::ms_models[kSway] = &sway;
        CModelDefStore::ms_models[kSpin] = &spin;
        savedTime = CFrameClock::gameTimeMs;
    }
    void TearDown() override
    {
        CModelDefStore::ms_models[kSway] = nullptr;
        CModelDefStore::ms_models[kSpin] = nullptr;
        CWeatherSystem::wind = 0.0f;
        CWeatherSystem::windVector.x = CWeatherSystem::windVector.y = 0.0f;
        CFrameClock::gameTimeMs = savedTime;
        CFrameClock::userPause.store(0);
        TearDownWorld();
    }

    static SgMatrix* FrameMatrix(CWorldEntity* e)
    {
        // The cast holds only for entities whose render object is an atomic, as with the two
        // models here. Tests check for null before calling this.
        return SgFrameGetMatrix(SgAtomicGetFrame(reinterpret_cast<SgAtomic*>(e->m_renderObject)));
    }

    FramedAtomicModel sway;
    FramedAtomicModel spin;
    // Declared after the models, so it opens once they exist and closes before they are destroyed.
    // TearDown still runs with the engine open.
    testkit::SceneEngineScope engine{true};
    uint32_t savedTime = 0;
};

TEST_F(WorldEntityDrawFrameTest, SwayAndSpinWriteTheRenderFrameUnlessTheClockIsPaused)
{
    TestBuilding* tree = Place<TestBuilding>(0, 0);
    tree->SetModel(kSway);
    ASSERT_NE(tree->m_renderObject, nullptr);
    CWeatherSystem::wind = 0.3f;
    CWeatherSystem::windVector.x = 1.0f;
    CWeatherSystem::windVector.y = 0.5f;
    CFrameClock::gameTimeMs = 1000;
    const float s = tree->WindSwayAmount();
    // With a sway of 0 the comparisons below could pass without the frame having been written.
    ASSERT_NE(s, 0.0f);
    tree->PrepareDraw();
    // The sway leans the frame's up axis along the wind: s x 1.0 in x and s x 0.5 in y.
    EXPECT_FLOAT_EQ(FrameMatrix(tree)->up.x, s);
    EXPECT_FLOAT_EQ(FrameMatrix(tree)->up.y, 0.5f * s);

    TestBuilding* sign = Place<TestBuilding>(10, 0);
    sign->SetModel(kSpin);
    ASSERT_NE(sign->m_renderObject, nullptr);
    CFrameClock::gameTimeMs = 256;   // a quarter of the 1024 ms turn: 256 x 0.0061328127 radians
    const float angle = 256 * 0.0061328127f;
    sign->PrepareDraw();
    EXPECT_NEAR(FrameMatrix(sign)->right.x, std::cos(angle), 1e-5f);
    EXPECT_NEAR(FrameMatrix(sign)->right.y, std::sin(angle), 1e-5f);
    EXPECT_FLOAT_EQ(FrameMatrix(sign)->pos.x, 10.0f);   // the position is kept

    // Paused: neither moves.
    CFrameClock::userPause.store(1);
    // At 512 ms the sign would have made half a turn and right.x would be near -1, so any movement
    // during the pause shows.
    CFrameClock::gameTimeMs = 512;
    // Clears the once-per-frame mark so that the pause alone can be what holds the sign still.
    spin.flags &= ~MODEL_FLAG_PREPARED;
    sign->PrepareDraw();
    EXPECT_NEAR(FrameMatrix(sign)->right.x, std::cos(angle), 1e-5f);
    delete tree;
    delete sign;
}

} // namespace
