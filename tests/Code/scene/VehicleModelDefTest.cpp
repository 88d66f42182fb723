/*
 * Tests vehicle model definitions in two ways. Plain tests build a definition by hand and check
 * its colours, extra rules, plate text and fixed capacities. Scene tests write a small car clump
 * to bytes, read it back through a stream and hand it to SetClump, which sorts the frames into
 * parts, dummies, wheels and extras; instances and material changes are then checked on the
 * result. Much of the state behind this is static (model store, structure pool, last and forced
 * extras, shared textures, weather, cheat flags), so tests and fixtures reset what they touch.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/render/GamePlugins.h"
#include "Code/render/ModelRenderCallbacks.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgTexture.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WeatherSystem.h"
#include "testkit/ClumpWriter.h"
#include "testkit/Rng.h"
#include "testkit/SceneDevice.h"
#include "tests/Code/Core/WorldTestEntities.h"
#include "tests/Code/scene/SceneFixture.h"

namespace {

TEST(VehicleModelDefTest, ColourCombinationsWrapFromTheLastOne)
{
    CVehicleModelDef def;
    EXPECT_TRUE(def.AddColourCombination(1, 2, 0, 0));
    EXPECT_TRUE(def.AddColourCombination(3, 4, 0, 0));
    EXPECT_TRUE(def.AddColourCombination(5, 6, 7, 8));
    // Index 2 is the last of the three combinations, so the step to the next one wraps to index 0:
    // (1, 2, 0, 0) comes out and lastCombination turns 0.
    def.lastCombination = 2;
    uint8_t c[4];
    def.ChooseColours(&c[0], &c[1], &c[2], &c[3], 1);
    EXPECT_EQ(c[0], 1);
    EXPECT_EQ(def.lastCombination, 0);
    // Counting starts at 3 because three combinations are already stored; the loop fills the table
    // exactly, and the add after it is the first one refused.
    for (int i = 3; i < CVehicleModelDef::kMaxCombinations; ++i)
        EXPECT_TRUE(def.AddColourCombination(0, 0, 0, 0));
    EXPECT_FALSE(def.AddColourCombination(9, 9, 9, 9));

    CVehicleModelDef none;
    // c[0] still holds 1 from the call above, so a zero here shows that a definition without
    // combinations writes its outputs rather than leaving them alone.
    none.ChooseColours(&c[0], &c[1], &c[2], &c[3], 1);
    EXPECT_EQ(c[0] | c[1] | c[2] | c[3], 0);
}

class VehicleColourChoiceTest : public ::testing::Test, public WorldFixtureBase {
protected:
    void SetUp() override
    {
        SetUpWorld();
        ResetPlayerRecords();
    }
    void TearDown() override
    {
        CCheatCodes::Reset();
        ResetPlayerRecords();
        // The slot holds the address of a local of the test body, which has ended by now, so it is
        // emptied before the world is torn down.
        CModelDefStore::ms_models[400] = nullptr;
        TearDownWorld();
    }
};

TEST_F(VehicleColourChoiceTest, ThePlayersCarLookIsSkippedAndCheatsOverride)
{
    CVehicleModelDef def;
    CModelDefStore::ms_models[400] = &def;
    def.AddColourCombination(1, 2, 0, 0);
    def.AddColourCombination(3, 4, 0, 0);
    def.AddColourCombination(5, 6, 0, 0);

    CPlayerPedEntity* player = new CPlayerPedEntity(0);
    CVehicleEntity* car = new CVehicleEntity;
    car->SetModelIndexOnly(400);
    // These two colours equal combination 1, the one that would follow lastCombination 0.
    car->colours[0] = 3;
    car->colours[1] = 4;
    // The flag, the vehicle pointer and the player record together make this the car the player is
    // sitting in.
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    player->SetVehicle(car);
    CPlayerRecord::ms_players[0].ped = player;

    // Combination 1 is the player's own: the next one is handed out instead.
    uint8_t c[4];
    // The plain step from 0 would give index 1, (3, 4). That matches the player's car, so the
    // choice moves on to index 2, (5, 6), and lastCombination records the index handed out, not
    // the one skipped.
    def.lastCombination = 0;
    def.ChooseColours(&c[0], &c[1], &c[2], &c[3], 1);
    EXPECT_EQ(c[0], 5);
    EXPECT_EQ(def.lastCombination, 2);

    CCheatCodes::flags[40] = 1;   // all pink
    def.ChooseColours(&c[0], &c[1], &c[2], &c[3], 1);
    // The AND keeps a bit only if it is set in all four outputs, so one comparison covers the four
    // colours; the OR against 0 below does the same for black.
    EXPECT_EQ(c[0] & c[1] & c[2] & c[3], 126);
    // Flag 40 is still set, so this call runs with both cheats on and shows which one takes
    // precedence.
    CCheatCodes::flags[39] = 1;   // all black wins
    def.ChooseColours(&c[0], &c[1], &c[2], &c[3], 1);
    EXPECT_EQ(c[0] | c[1] | c[2] | c[3], 0);

    // The record is emptied before the ped is deleted, so it does not keep a pointer to freed
    // memory.
    CPlayerRecord::ms_players[0].ped = nullptr;
    delete car;
    delete player;
}

TEST(VehicleModelDefTest, RuleKindThreePicksNoneOrAGroupEvenly)
{
    // Rule 1 of 0x3021: kind 3, groups 1 and 2 (the 0 above them does not count).
    testkit::SeededRng rng(1234);
    std::map<int32_t, int32_t> counts;
    // The low 16 bits divided by 65536 give a value from 0 up to, but not including, 1. The seed
    // is fixed, so the counts repeat from run to run.
    for (int i = 0; i < 3000; ++i)
        ++counts[CVehicleModelDef::PickExtraByRule(3, 0x021, static_cast<float>(rng.NextU32() & 0xFFFF) / 65536.0f)];
    // The size is checked first because counts[v] in the loop would insert a zero for a missing
    // key. Three even outcomes over 3000 draws give 1000 each; the spread is about 26, so a margin
    // of 120 still catches a skewed choice.
    ASSERT_EQ(counts.size(), 3u);
    for (int32_t v : {-1, 1, 2})
        EXPECT_NEAR(counts[v], 1000, 120) << v;
    // The draw is passed in, so single results can be pinned: kind 1 returns its group 0 even for
    // a high draw, kind 4 reaches 4 although its groups value is 0, and kind 7 gives -1 in spite
    // of the groups listed.
    EXPECT_EQ(CVehicleModelDef::PickExtraByRule(1, 0, 0.9f), 0);
    EXPECT_EQ(CVehicleModelDef::PickExtraByRule(4, 0, 0.99f), 4);
    EXPECT_EQ(CVehicleModelDef::PickExtraByRule(7, 0x123, 0.5f), -1);
}

// The store is refilled for every new game: a vehicle definition made again in the same slot reads its colour and
// upgrade lines afresh instead of adding them to those of its last life.
TEST(VehicleModelDefTest, ADefinitionMadeAgainStartsWithoutColoursAndUpgrades)
{
    CModelDefStore::Clear();
    CVehicleModelDef* first = CModelDefStore::AddVehicle(400);
    ASSERT_NE(first, nullptr);
    first->AddColourCombination(1, 2, 0, 0);
    first->AddColourCombination(3, 4, 0, 0);
    first->AddUpgrade(1010);
    first->lastCombination = 1;
    CModelDefStore::Clear();
    CVehicleModelDef* again = CModelDefStore::AddVehicle(400);
    // The checks below mean something only on the same object: a different one could have empty
    // fields without having been reset.
    ASSERT_EQ(again, first) << "the slot is reused";
    EXPECT_EQ(again->combinationCount, 0);
    EXPECT_EQ(again->lastCombination, 0);
    EXPECT_EQ(again->upgrades[0], -1);
    // The first add after the reset must land at index 0. With the old count of 2 kept, it would
    // land at index 2 and colours[0][0] would still read 1.
    again->AddColourCombination(5, 6, 0, 0);
    EXPECT_EQ(again->combinationCount, 1);
    EXPECT_EQ(again->colours[0][0], 5);
    CModelDefStore::Clear();
}

TEST(VehicleModelDefTest, PlateTextIsCopiedByLength)
{
    CVehicleModelDef def;
    EXPECT_EQ(def.GetPlateText(), nullptr);
    // Twelve characters go in and the first eight are compared by memcmp, which does not rely on a
    // terminator after them.
    def.SetPlateText("ABCDEFGHIJKL");
    ASSERT_NE(def.GetPlateText(), nullptr);
    EXPECT_EQ(std::memcmp(def.GetPlateText(), "ABCDEFGH", 8), 0);
    // A short text after a long one shows the zero padding: without it, "CDEFGH" from the earlier
    // call would remain in places 2 to 7.
    def.SetPlateText("XY");
    EXPECT_EQ(std::memcmp(def.GetPlateText(), "XY\0\0\0\0\0\0", 8), 0);
    // A null text takes the plate away, and the getter returns null as it did before the first
    // call.
    def.SetPlateText(nullptr);
    EXPECT_EQ(def.GetPlateText(), nullptr);
}

TEST(VehicleModelDefTest, CapacitiesOfRemapsUpgradesWheelsAndLinks)
{
    CVehicleModelDef def;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(def.AddRemap("remap"));
    EXPECT_FALSE(def.AddRemap("fifth"));
    EXPECT_EQ(def.CountRemaps(), 4);
    // The ids are all different, so the refusal that follows comes from the full list and not from
    // a repeated id.
    for (int i = 0; i < CVehicleModelDef::kMaxUpgrades; ++i)
        EXPECT_TRUE(def.AddUpgrade(static_cast<int16_t>(1000 + i)));
    EXPECT_FALSE(def.AddUpgrade(2000));

    // The wheel sets are static and may hold entries from earlier tests, which would make the loop
    // below run out of room too soon.
    CVehicleWheelSets::Clear();
    for (int i = 0; i < CVehicleWheelSets::kPerSet; ++i)
        EXPECT_TRUE(CVehicleWheelSets::Add(2, static_cast<int16_t>(i)));
    EXPECT_FALSE(CVehicleWheelSets::Add(2, 99));
    // Nothing was put in set 4 after the clear, so this refusal is about the set number, not about
    // a full set.
    EXPECT_FALSE(CVehicleWheelSets::Add(4, 99));
    EXPECT_EQ(CVehicleWheelSets::Get(2, 15), -1);

    CUpgradeLinkTable::Clear();
    EXPECT_TRUE(CUpgradeLinkTable::Add(1, 2));
    // Id 1 now stands in both pairs, once on each side. The search runs from the newest pair, so 1
    // finds (3, 1) and yields 3; 2 finds (1, 2) and yields 1, which shows that a link can be
    // followed from either end.
    EXPECT_TRUE(CUpgradeLinkTable::Add(3, 1));
    EXPECT_EQ(CUpgradeLinkTable::FindPartner(1), 3);   // the last pair first
    EXPECT_EQ(CUpgradeLinkTable::FindPartner(2), 1);
    EXPECT_EQ(CUpgradeLinkTable::FindPartner(9), -1);
    CUpgradeLinkTable::Clear();
}


// ---- Clump set-up on a small car

// Frames of the fixture car: name, parent frame index (0 the root), position, geometry (-1 none).
struct FixturePart {
    const char* name;
    // Entry i of kCarParts becomes frame i + 1, because CarModelFile writes the root first.
    // Inserting an entry shifts the indices after it, and the parent numbers have to follow.
    int32_t parent;
    // Offsets are relative to the parent frame: ped_backseat at z 0.3 under a chassis at z 0.5
    // stands 0.8 above the root.
    float x, y, z;
    int32_t geometry;
};

// The values index the geometry list in CarModelFile, so the two must keep the same order.
enum FixtureGeometry { GEO_BODY = 0, GEO_PLAIN = 1, GEO_LIGHT = 2, GEO_HALF_ALPHA = 3 };

// Eight entries carry geometry and become atomics. Only one wheel has any, so a wheel found at the
// other two wheel dummies must be a copy made by SetClump.
const FixturePart kCarParts[] = {
    {"chassis", 0, 0.0f, 0.0f, 0.5f, GEO_BODY},              // 1
    {"wheel_rf_dummy", 0, 1.0f, 1.5f, 0.0f, -1},              // 2
    {"wheel_rf", 2, 0.0f, 0.0f, 0.0f, GEO_PLAIN},             // 3: the model wheel
    {"wheel_lb_dummy", 0, -1.0f, -1.5f, 0.0f, -1},            // 4
    {"wheel_lf_dummy", 0, -1.0f, 1.5f, 0.0f, -1},             // 5
    {"door_lf_dummy", 0, -1.0f, 0.5f, 0.5f, -1},              // 6
    {"door_lf_ok", 6, 0.0f, 0.0f, 0.0f, GEO_PLAIN},           // 7
    {"door_lf_dam", 6, 0.0f, 0.0f, 0.0f, GEO_PLAIN},          // 8
    {"ped_backseat", 1, 0.0f, -0.5f, 0.3f, -1},               // 9: a dummy below the chassis
    {"extra1", 1, 0.0f, 0.0f, 1.0f, GEO_PLAIN},               // 10
    {"extra2", 1, 0.0f, 0.0f, 1.2f, GEO_PLAIN},               // 11
    {"ug_spoiler", 1, 0.0f, -2.0f, 0.6f, -1},                 // 12
    {"windscreen_dummy", 0, 0.0f, 0.8f, 1.0f, -1},            // 13
    {"windscreen_ok", 13, 0.0f, 0.0f, 0.0f, GEO_HALF_ALPHA},  // 14
    {"headlights_vlo", 0, 0.0f, 2.0f, 0.5f, GEO_LIGHT},       // 15
};

// Changes the first material only, which is the one MaterialOf reads back.
testkit::GeometryRecord Coloured(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    testkit::GeometryRecord geometry = testkit::QuadGeometry();
    geometry.materials[0].colour[0] = r;
    geometry.materials[0].colour[1] = g;
    geometry.materials[0].colour[2] = b;
    geometry.materials[0].colour[3] = a;
    return geometry;
}

std::vector<uint8_t> CarModelFile()
{
    testkit::ClumpRecord c;
    c.frames = {testkit::FrameRecord{}};
    c.frameNames = {"car"};
    // The colours act as keys: further down, material (60, 255, 0) takes the first current colour
    // and (255, 175, 0) turns into a lit lamp. Alpha 128 sets the windscreen apart from the opaque
    // parts.
    c.geometries = {Coloured(60, 255, 0, 255), Coloured(255, 255, 255, 255), Coloured(255, 175, 0, 255),
                    Coloured(200, 200, 255, 128)};
    for (const FixturePart& p : kCarParts) {
        testkit::FrameRecord f;
        f.parent = p.parent;
        f.pos[0] = p.x;
        f.pos[1] = p.y;
        f.pos[2] = p.z;
        c.frames.push_back(f);
        c.frameNames.push_back(p.name);
        if (p.geometry >= 0) {
            testkit::AtomicRecord a;
            // The part's frame was pushed just above, so it is the last one; the list already
            // contains the root, which makes this the same numbering as the parent indices.
            a.frame = static_cast<int32_t>(c.frames.size() - 1);
            a.geometry = p.geometry;
            c.atomics.push_back(a);
        }
    }
    testkit::ChunkWriter w;
    testkit::ClumpChunk(w, c);
    return w.Take();
}

// Counts the atomics attached to this very frame; those on child frames are left out, which lets
// the tests tell a flattened part from a nested one.
int32_t AtomicsOn(SgFrame* frame)
{
    int32_t n = 0;
    SgFrameForEachObject(
        frame,
        [](SgFrameObject* o, void* data) -> SgFrameObject* {
            *static_cast<int32_t*>(data) += o->object.type == SG_OBJECT_ATOMIC;
            // Returning the object keeps the walk going, while null would end it after the first
            // one.
            return o;
        },
        &n);
    return n;
}

// Gives null when the frame holds no atomic, so callers that pass the result on must know that
// there is one.
SgAtomic* FirstAtomicOn(SgFrame* frame)
{
    SgAtomic* found = nullptr;
    SgFrameForEachObject(
        frame,
        [](SgFrameObject* o, void* data) -> SgFrameObject* {
            if (o->object.type != SG_OBJECT_ATOMIC)
                return o;
            *static_cast<SgAtomic**>(data) = reinterpret_cast<SgAtomic*>(o);
            // Null stops the walk, so a later atomic cannot overwrite the first.
            return nullptr;
        },
        &found);
    return found;
}

// Needs an atomic with a geometry of at least one material; none of this is checked.
SgMaterial* MaterialOf(SgAtomic* atomic) { return atomic->geometry->matList.materials[0]; }

class VehicleClumpTest : public SceneTest {
protected:
    void RegisterPlugins() override
    {
        testkit::AttachSceneObjectModules();
        ASSERT_EQ(AttachFrameNodeNamePlugin(), 1);
        ASSERT_EQ(AttachGamePlugins(), 1);
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        device = std::make_unique<testkit::SceneDevice>();
        CModelDefStore::Clear();
        CVehicleStructurePool::Create();
        ResetHandlingData();
    }
    void TearDown() override
    {
        // Restoring writes saved values back into materials, so it comes before the models that
        // own them are shut down.
        CVehicleModelDef::RestoreMaterials();
        CModelDefStore::ShutdownAll();
        CModelDefStore::Clear();
        ResetHandlingData();
        // The loop takes addresses so that it can null the pointers themselves; the shared-texture
        // release after it then finds no pointer to a destroyed texture.
        for (SgTexture** t : {&grime, &CVehicleSharedTextures::lights, &CVehicleSharedTextures::lightsOn})
            if (*t) {
                SgTextureDestroy(*t);
                *t = nullptr;
            }
        ReleaseVehicleSharedTextures();
        device.reset();
        SceneTest::TearDown();
    }

    // The caller owns the clump until a definition accepts it through SetClump. Null means that no
    // clump chunk was found or the read failed.
    SgClump* ReadCar()
    {
        ReadStream stream(CarModelFile());
        if (!SgStreamFindChunk(stream, SG_CHUNK_CLUMP, nullptr, nullptr))
            return nullptr;
        return SgClumpStreamRead(stream);
    }

    // The texture is made from a null argument, as the tests need just its name and address.
    static SgTexture* NamedTexture(const char* name)
    {
        SgTexture* t = SgTextureCreate(nullptr);
        SgTextureSetName(t, name);
        return t;
    }

    // A car definition (model 400, handling 3 with twin rear wheels) holding the fixture clump; the chassis material
    // is a dirt material.
    CVehicleModelDef* LoadCar(uint32_t extraRules = 0)
    {
        CVehicleModelDef* def = CModelDefStore::AddVehicle(400);
        def->SetName("fixcar");
        def->vehicleType = 0;
        def->handlingIndex = 3;
        def->extraRules = extraRules;
        // Bit 29 asks for the twin rear wheels. It has to be set before SetClump, which makes the
        // wheel copies.
        handling->cars[3].modelFlags = 1u << 29;
        SgClump* clump = ReadCar();
        if (!clump)
            return nullptr;
        grime = NamedTexture("vehiclegrunge256");
        SgMaterial* body = MaterialOf(FirstAtomicOn(FindFrameByName(clump, "chassis")));
        // The dirt texture also goes on before SetClump, since that is where dirt materials are
        // collected and counted.
        SgMaterialSetTexture(body, grime);
        def->SetClump(clump);
        return def;
    }

    std::unique_ptr<testkit::SceneDevice> device;
    CHandlingData* handling = &CHandlingData::Store();
    SgTexture* grime = nullptr;
};

TEST_F(VehicleClumpTest, SetClumpFindsPartsWheelsDoorsDummiesAndExtras)
{
    CVehicleModelDef* def = LoadCar();
    ASSERT_NE(def, nullptr);
    SgClump* clump = def->GetClump();
    ASSERT_NE(clump, nullptr);
    ASSERT_NE(def->structure, nullptr);
    EXPECT_EQ(CVehicleStructurePool::CountUsed(), 1);

    // Node ids from the car table; the dummy frame is gone and its position went through the chassis.
    EXPECT_EQ(FrameGetNodeId(FindFrameByName(clump, "chassis")), 1);
    EXPECT_EQ(FindFrameByName(clump, "ped_backseat"), nullptr);
    // Dummy 5 is the back seat: y is 0 - 0.5 and z is 0.5 + 0.3, the chassis offset plus the
    // dummy's own.
    const CVec3& seat = def->structure->dummies[5];
    EXPECT_FLOAT_EQ(seat.y, -0.5f);
    EXPECT_FLOAT_EQ(seat.z, 0.8f);
    // ug_spoiler fills upgrade slot 6 with the chassis (node 1) as parent. The car has no frame
    // for slot 7, which keeps -1.
    EXPECT_EQ(def->structure->upgrades[6].parentNodeId, 1);
    EXPECT_FLOAT_EQ(def->structure->upgrades[6].position.y, -2.0f);
    EXPECT_EQ(def->structure->upgrades[7].parentNodeId, -1);

    // The extras left the clump: 8 atomics read, 2 extras out, 2 wheel copies and one twin in.
    EXPECT_EQ(def->structure->extraCount, 2);
    EXPECT_EQ(FindFrameByName(clump, "extra1"), nullptr);
    EXPECT_EQ(SgClumpGetNumAtomics(clump), 8 - 2 + 3);

    // The model wheel's frame holds it directly; node 5 gets one copy, node 7 a copy and a twin.
    SgFrame* rf = FindFrameByNodeId(clump, 2);
    ASSERT_NE(rf, nullptr);
    EXPECT_EQ(AtomicsOn(rf), 1);
    EXPECT_EQ(rf->child, nullptr);
    EXPECT_EQ(FirstAtomicOn(rf)->renderCallback, &RenderAtomicPlain);
    SgFrame* lf = FindFrameByNodeId(clump, 5);
    // The twin hangs on a child frame of its own, so its sideways offset does not move the first
    // copy on the parent.
    SgFrame* lb = FindFrameByNodeId(clump, 7);
    ASSERT_TRUE(lf && lb);
    EXPECT_EQ(AtomicsOn(lf), 1);
    EXPECT_EQ(lf->child, nullptr);
    EXPECT_EQ(AtomicsOn(lb), 1);
    ASSERT_NE(lb->child, nullptr);
    EXPECT_EQ(AtomicsOn(lb->child), 1);
    EXPECT_FLOAT_EQ(SgFrameGetMatrix(lb->child)->pos.x, -0.2875f);

    // Wheel 0 is the left front dummy (node 5); frame positions by node id.
    CVec3 at;
    ASSERT_TRUE(def->GetWheelPosition(0, &at, 0));
    EXPECT_FLOAT_EQ(at.x, -1.0f);
    EXPECT_FLOAT_EQ(at.y, 1.5f);
    ASSERT_TRUE(def->GetFramePosition(&at, 1));
    EXPECT_FLOAT_EQ(at.z, 0.5f);
    // No part of the fixture car receives node id 24, so there is no position to report.
    EXPECT_FALSE(def->GetFramePosition(&at, 24));

    // The door: one door, flattened, its damaged half drawn like the ok half but hidden.
    EXPECT_EQ(def->doorCount, 1);
    SgFrame* door = FindFrameByNodeId(clump, 10);
    ASSERT_NE(door, nullptr);
    // Both halves, door_lf_ok and door_lf_dam, now sit on the door's own frame, and the bit set in
    // swapMask is numbered by that frame's node id, 10.
    EXPECT_EQ(AtomicsOn(door), 2);
    EXPECT_TRUE(def->structure->swapMask & (1u << 10));

    // Render callbacks by name and material.
    EXPECT_EQ(FirstAtomicOn(FindFrameByName(clump, "chassis"))->renderCallback, &RenderVehicleOpaque);
    SgAtomic* windscreen = FirstAtomicOn(FindFrameByNodeId(clump, 18));
    ASSERT_NE(windscreen, nullptr);
    EXPECT_EQ(windscreen->renderCallback, &RenderVehicleAlpha);
    EXPECT_EQ(GetAtomicFlags(windscreen) & 1, 1);   // "_ok"
    EXPECT_EQ(FirstAtomicOn(FindFrameByName(clump, "headlights_vlo"))->renderCallback, &RenderVehicleLowDetail);

    // One dirt material; the plate and the current colours are reset.
    EXPECT_EQ(def->dirtMaterialCount, 1);
    EXPECT_EQ(def->plateType, 255);
    EXPECT_EQ(def->currentColours[0], 255);
    // The largest count is static and can come from an earlier test, so it is checked as a lower
    // bound.
    EXPECT_GE(CVehicleModelDef::ms_largestDirtCount, 1);

    // Deleting gives the structure back.
    def->DeleteSceneObject();
    EXPECT_EQ(def->structure, nullptr);
    EXPECT_EQ(def->dirtMaterialCount, 0);
    EXPECT_EQ(CVehicleStructurePool::CountUsed(), 0);
}

TEST_F(VehicleClumpTest, ExtrasFollowTheSeededGeneratorAndTheForcedChoice)
{
    CVehicleModelDef* def = LoadCar();
    ASSERT_NE(def, nullptr);
    // The definition's clump has already lost its extras, so an instance has this many atomics
    // plus one if an extra was chosen.
    const int32_t base = SgClumpGetNumAtomics(def->GetClump());

    // The same seed gives the same extra; over many seeds each extra and "none" occur, and the instance carries
    // exactly the chosen one.
    std::set<int32_t> seen;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        GameRandomSeed(seed);
        SgClump* a = reinterpret_cast<SgClump*>(def->CreateInstance());
        // The static result is saved at once, because the second CreateInstance overwrites it.
        const uint8_t first = CVehicleModelDef::ms_lastExtras[0];
        // Seeding again rewinds the generator, so the second instance sees the same draws as the
        // first.
        GameRandomSeed(seed);
        SgClump* b = reinterpret_cast<SgClump*>(def->CreateInstance());
        ASSERT_TRUE(a && b);
        EXPECT_EQ(CVehicleModelDef::ms_lastExtras[0], first) << seed;
        EXPECT_EQ(CVehicleModelDef::ms_lastExtras[1], 255) << "no rule: no second extra";
        EXPECT_EQ(SgClumpGetNumAtomics(a), base + (first == 255 ? 0 : 1)) << seed;
        seen.insert(first);
        SgClumpDestroy(a);
        SgClumpDestroy(b);
    }
    EXPECT_EQ(seen, (std::set<int32_t>{0, 1, 255}));

    // A forced extra is used once, on the chassis (node 1).
    CVehicleModelDef::ms_forcedExtras[0] = 1;
    SgClump* forced = reinterpret_cast<SgClump*>(def->CreateInstance());
    ASSERT_NE(forced, nullptr);
    EXPECT_EQ(CVehicleModelDef::ms_lastExtras[0], 1);
    EXPECT_EQ(CVehicleModelDef::ms_forcedExtras[0], CVehicleModelDef::kNoForcedExtra);
    SgFrame* chassis = FindFrameByNodeId(forced, 1);
    ASSERT_NE(chassis, nullptr);
    SgFrame* extra = nullptr;
    // The extra's frame cannot be looked up by name here, so it is found as the chassis child that
    // holds an atomic.
    for (SgFrame* child = chassis->child; child; child = child->next)
        if (AtomicsOn(child) == 1)
            extra = child;
    ASSERT_NE(extra, nullptr);
    EXPECT_FLOAT_EQ(SgFrameGetMatrix(extra)->pos.z, 1.2f);
    SgClumpDestroy(forced);

    // Rule 1 of kind 1 with the single group 0 always picks extra 0; rule kind 4 on rule 1 excludes every extra.
    def->extraRules = 0x1FF0;
    EXPECT_EQ(def->ChooseFirstExtra(), 0);
    int32_t list[16];
    EXPECT_EQ(CVehicleModelDef::ListFreeExtras(0x4000, 2, list), 0);
    // Kind 3 with group 1 takes extra 1 out of the three, which leaves 0 and 2 in rising order.
    EXPECT_EQ(CVehicleModelDef::ListFreeExtras(0x3FF1, 3, list), 2);
    EXPECT_EQ(list[0], 0);
    EXPECT_EQ(list[1], 2);
    // A kind-2 rule counts only while it rains (weather 8 or 16).
    EXPECT_EQ(CVehicleModelDef::ListFreeExtras(0x2FF1, 3, list), 3);
    CWeatherSystem::newWeatherType = 16;
    EXPECT_EQ(CVehicleModelDef::ListFreeExtras(0x2FF1, 3, list), 2);
    // The weather is static and would otherwise stay rainy for the tests that follow.
    CWeatherSystem::newWeatherType = 0;
}

TEST_F(VehicleClumpTest, ColoursAndLightsGoOnTheMaterialsAndComeBack)
{
    CVehicleModelDef* def = LoadCar();
    ASSERT_NE(def, nullptr);
    SgClump* clump = def->GetClump();
    CVehicleSharedTextures::lights = NamedTexture("vehiclelights128");
    CVehicleSharedTextures::lightsOn = NamedTexture("vehiclelightson128");
    SgMaterial* light = MaterialOf(FirstAtomicOn(FindFrameByName(clump, "headlights_vlo")));
    SgMaterialSetTexture(light, CVehicleSharedTextures::lights);
    SgMaterial* body = MaterialOf(FirstAtomicOn(FindFrameByName(clump, "chassis")));

    // The colour table is static too, so row 5 is kept in full and copied back after the check.
    const uint8_t saved[4] = {CVehicleColourTable::ms_colours[5][0], CVehicleColourTable::ms_colours[5][1],
                              CVehicleColourTable::ms_colours[5][2], CVehicleColourTable::ms_colours[5][3]};
    CVehicleColourTable::ms_colours[5][0] = 10;
    CVehicleColourTable::ms_colours[5][1] = 20;
    CVehicleColourTable::ms_colours[5][2] = 30;
    def->SetCurrentColours(5, 1, 2, 3);
    // Switch 0 governs the lamp with the (255, 175, 0) material; its expected look is white, with
    // the lit texture and a raised ambient.
    CVehicleModelDef::ms_lightsOn[0] = 1;
    def->PrepareMaterials(clump);
    EXPECT_EQ(body->colour.red, 10);
    EXPECT_EQ(body->colour.green, 20);
    EXPECT_EQ(body->colour.blue, 30);
    EXPECT_EQ(light->colour.red, 255);
    EXPECT_EQ(light->colour.blue, 255);
    EXPECT_EQ(light->texture, CVehicleSharedTextures::lightsOn);
    EXPECT_FLOAT_EQ(light->surface.ambient, 5.0f);

    // PrepareMaterials changes the definition's own materials in place. Restoring must bring back
    // the colours written by Coloured as well as the texture and ambient value.
    CVehicleModelDef::RestoreMaterials();
    CVehicleModelDef::ms_lightsOn[0] = 0;
    std::memcpy(CVehicleColourTable::ms_colours[5], saved, 4);
    EXPECT_EQ(body->colour.red, 60);
    EXPECT_EQ(body->colour.green, 255);
    EXPECT_EQ(body->colour.blue, 0);
    EXPECT_EQ(light->colour.green, 175);
    EXPECT_EQ(light->texture, CVehicleSharedTextures::lights);
    EXPECT_FLOAT_EQ(light->surface.ambient, 1.0f);
}

TEST_F(VehicleClumpTest, TheStructurePoolRefusesModelsBeyondItsCapacity)
{
    std::vector<CVehicleStructure*> taken;
    for (int32_t i = 0; i < CVehicleStructurePool::kCapacity; ++i)
        taken.push_back(CVehicleStructurePool::Take());
    EXPECT_EQ(CVehicleStructurePool::Take(), nullptr);

    CVehicleModelDef* def = CModelDefStore::AddVehicle(401);
    def->vehicleType = 0;
    SgClump* clump = ReadCar();
    ASSERT_NE(clump, nullptr);
    def->SetClump(clump);
    // Without a structure SetClump refuses the clump, which therefore still belongs to the test
    // and is destroyed here.
    EXPECT_EQ(def->GetClump(), nullptr);
    EXPECT_EQ(def->structure, nullptr);
    SgClumpDestroy(clump);

    // A freed slot is found again.
    CVehicleStructurePool::Give(taken[7]);
    // The other slots are still taken, so Take has to return this one whatever order it searches
    // in.
    EXPECT_EQ(CVehicleStructurePool::Take(), taken[7]);
}

TEST_F(VehicleClumpTest, PassengerPlacesByDoorsHandlingAndSeatDummy)
{
    struct Case {
        int32_t id;
        int32_t type;
        uint8_t doors;
        uint32_t modelFlags;
        bool backSeat;
        int32_t expected;
    } cases[] = {
        {410, 0, 4, 0, false, 3},        // doors - 1
        {431, 0, 2, 0, false, 8},        // the big seaters
        {411, 0, 4, 1u << 9, false, 1},  // (d - 2) / 2
        {407, 0, 0, 0, false, 1},        // counted as two doors
        {412, 0, 0, 0, false, 1},        // no doors: one
        {441, 0, 0, 0, false, 0},
        {413, 9, 0, 0, true, 1},         // bikes: by the back-seat dummy
        {414, 9, 0, 0, false, 0},
        {415, 5, 4, 0, false, 0},        // boats carry none
    };
    CVehicleStructure* seats = CVehicleStructurePool::Take();
    for (const Case& c : cases) {
        CVehicleModelDef* def = CModelDefStore::AddVehicle(c.id);
        def->vehicleType = c.type;
        def->doorCount = c.doors;
        def->handlingIndex = 4;
        // Handling entry 4 serves all the rows, so the flags are written for each one, zeros
        // included; otherwise bit 9 of model 411 would carry over to the next.
        handling->cars[4].modelFlags = c.modelFlags;
        // One structure is shared by the rows, and the reset removes the back seat left by model
        // 413 before 414 is tried.
        seats->Reset();
        if (c.backSeat)
            seats->dummies[5] = CVec3(0.0f, -0.4f, 0.5f);
        def->structure = seats;
        EXPECT_EQ(CVehicleModelDef::GetPassengerPlaces(c.id), c.expected) << c.id;
        // The definition lets go of the structure, which the test returns to the pool itself,
        // once, after the loop.
        def->structure = nullptr;
    }
    CVehicleStructurePool::Give(seats);
}

} // namespace
