/*
 * Checks how placement files become world entities and how the streamer decides which of them stay
 * loaded. PlacementFiles builds binary or text data in memory with PlacementWriter, hands it
 * straight to CPlacementFiles::LoadFile, then counts the entity pools or reads the slot.
 * PlacementStore works one layer higher: Register puts a file into an archive, and the tests move
 * a query point and read the resource state. Pools, slots and streamer records are shared state,
 * so a step's outcome depends on the steps before it, and the tests unload or remove between
 * cases.
 */
#include <cmath>
#include <cstring>

#include "Code/Core/DummyEntity.h"
#include "Code/Core/GameApp.h"
#include "Code/objects/DummyObjectEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/SgCamera.h"
#include "Code/vehicles/ParkedCarSpawners.h"
#include "testkit/ByteWriter.h"
#include "testkit/PlacementWriter.h"
#include "testkit/SceneDevice.h"
#include "testkit/SceneEngine.h"
#include "tests/Code/streaming/WorldStreamerFixture.h"

namespace {

// A NUL inside the string is kept and no terminator is added, so the loader has to go by the size
// it is given.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// An lod of -1 means no parent in the slot's LOD table. Other negative values are not the same:
// the LOD test expects -5 to get the instance skipped.
testkit::PlacementInstance Inst(int32_t model, float x, float y, int32_t lod = -1)
{
    testkit::PlacementInstance i;
    i.modelId = model;
    i.x = x;
    i.y = y;
    i.lodIndex = lod;
    return i;
}

class PlacementFiles : public WorldStreamerFixture {
protected:
    void SetUp() override
    {
        WorldStreamerFixture::SetUp();
        testkit::ArchiveWriter w;
        // The two draw distances select the two margins a slot's rectangle can get. Model 100 with
        // 100 gives 200 around the instances; model 101 with 400 gives 350.
        Define(w, "box", 100, 1, 1, 100.0f);
        Define(w, "tall", 101, 1, 1, 400.0f);
        m_objectModel = &Define(w, "crate", 102);
        // Object tuning sends instances of model 102 to the dummy pool, so they do not show up in
        // CountBuildings.
        m_objectModel->objectTuning = 3;
        // Kept as a member and not yet mounted: tests still add models and files to it, and
        // Register mounts it once its file is in.
        m_archive = w;
        // The first test compares spotCount with absolute values, so spots left from another test
        // would upset it.
        CParkedCarSpawners::Init();
    }

    int32_t Slot(const char* name) { return CPlacementFiles::AddSlot(name); }

    // Loads the file into a fresh slot the way the streamer's conversion does.
    int32_t LoadInto(const char* name, const std::vector<uint8_t>& data)
    {
        const int32_t slot = Slot(name);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and do not
        // compile in a function that returns the slot.
        EXPECT_TRUE(CPlacementFiles::LoadFile(slot, data.data(), static_cast<uint32_t>(data.size())));
        return slot;
    }

    int32_t CountBuildings() { return CEntityPools::ms_buildingPool->CountInUse(); }

    testkit::ArchiveWriter m_archive;
    DrawableModel* m_objectModel = nullptr;
};

TEST_F(PlacementFiles, BinaryFirstLoadPlacesInstancesAndBoundsLaterLoadsAddCars)
{
    testkit::PlacementWriter pw;
    // The smallest x and y both belong to model 102, which becomes a dummy, so the bounds have to
    // take in dummies as well as buildings.
    pw.Add(Inst(100, 10.0f, 20.0f)).Add(Inst(102, -30.0f, 5.0f)).Add(Inst(101, 100.0f, 50.0f));
    pw.AddCar({}).AddCar({});
    const std::vector<uint8_t> data = pw.BuildBinary();

    const int32_t slot = LoadInto("city_stream0", data);
    CPlacementSlot* s = CPlacementFiles::GetSlot(slot);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->loaded, 1);
    EXPECT_EQ(CountBuildings(), 2);
    EXPECT_EQ(CEntityPools::ms_dummyPool->CountInUse(), 1);
    // The two cars in the file add no spots on the first load, which works out the bounds. They
    // appear on the second load of the same bytes.
    EXPECT_EQ(CParkedCarSpawners::spotCount, 0);
    // Model 101 draws beyond 150: the rectangle grows by 350.
    EXPECT_EQ(s->hasFarEntities, 1);
    // The order in bounds is min x, max y, max x, min y. With the margin this gives -380, 400, 450
    // and -345.
    EXPECT_FLOAT_EQ(s->bounds[0], -30.0f - 350.0f);
    EXPECT_FLOAT_EQ(s->bounds[1], 50.0f + 350.0f);
    EXPECT_FLOAT_EQ(s->bounds[2], 100.0f + 350.0f);
    EXPECT_FLOAT_EQ(s->bounds[3], 5.0f - 350.0f);

    CPlacementFiles::UnloadFile(slot);
    EXPECT_EQ(s->loaded, 0);
    EXPECT_EQ(CountBuildings(), 0);
    EXPECT_EQ(CEntityPools::ms_dummyPool->CountInUse(), 0);

    ASSERT_TRUE(CPlacementFiles::LoadFile(slot, data.data(), static_cast<uint32_t>(data.size())));
    EXPECT_EQ(CountBuildings(), 2);
    EXPECT_EQ(CParkedCarSpawners::spotCount, 2);
    // If the reload added the margin again, this would read -730.
    EXPECT_FLOAT_EQ(s->bounds[0], -380.0f); // known bounds stay
}

TEST_F(PlacementFiles, InstancesTakeTheirClassFromTheModel)
{
    DrawableModel& animated = Define(m_archive, "mill", 103);
    // Both new models have type 5 and only the mill has the flag, so the shed proves that the type
    // alone does not make an animated building.
    animated.modelType = 5;
    animated.flags |= 0x100; // clump with its own animation
    DrawableModel& still = Define(m_archive, "shed", 104);
    still.modelType = 5;
    testkit::PlacementWriter pw;
    pw.Add(Inst(100, 0.0f, 0.0f)).Add(Inst(102, 5.0f, 0.0f)).Add(Inst(103, 10.0f, 0.0f)).Add(Inst(104, 15.0f, 0.0f));
    LoadInto("mixed_stream0", pw.BuildBinary());

    int32_t buildings = 0, animatedBuildings = 0;
    for (int32_t i = 0; i < CEntityPools::ms_buildingPool->m_count; ++i) {
        // The pool is walked by index, and a free slot has no entity to cast, so it must be passed
        // over first.
        if (!CEntityPools::ms_buildingPool->IsInUse(i))
            continue;
        auto* e = static_cast<CWorldEntity*>(CEntityPools::ms_buildingPool->Slot(i));
        // An animated building passes this cast too and counts in both totals: the three buildings
        // are models 100, 103 and 104, and only 103 is animated.
        ASSERT_NE(dynamic_cast<CBuildingEntity*>(e), nullptr);
        EXPECT_TRUE(e->m_flags & ENTITY_FLAG_USES_COLLISION);
        ++buildings;
        if (dynamic_cast<CAnimatedBuildingEntity*>(e)) {
            EXPECT_EQ(e->m_modelIndex, 103);
            ++animatedBuildings;
        }
    }
    EXPECT_EQ(buildings, 3);
    EXPECT_EQ(animatedBuildings, 1);
    ASSERT_EQ(CEntityPools::ms_dummyPool->CountInUse(), 1);
    for (int32_t i = 0; i < CEntityPools::ms_dummyPool->m_count; ++i) {
        if (CEntityPools::ms_dummyPool->IsInUse(i)) {
            auto* e = static_cast<CWorldEntity*>(CEntityPools::ms_dummyPool->Slot(i));
            EXPECT_NE(dynamic_cast<CDummyObjectEntity*>(e), nullptr) << "a model with object tuning: an object's dummy";
        }
    }
}

TEST_F(PlacementFiles, BinaryHeadersOutsideTheFileFailCleanlyAndOddCountsReadNothing)
{
    testkit::PlacementWriter pw;
    pw.Add(Inst(100, 0.0f, 0.0f)).Add(Inst(100, 5.0f, 0.0f));
    const std::vector<uint8_t> good = pw.BuildBinary();
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
        bool loads;
        int32_t buildings;
    };
    // Each case overwrites one 32-bit header field of a valid file with two instances: the count
    // at 4, the instance offset at 28, the array size at 32 or the car offset at 60. A count that
    // is zero, negative (0xFFFFFFFE is -2) or zero in its low half still loads, but places
    // nothing.
    const Case cases[] = {
        {"instance offset past the end", 28, 0xFFFFFF00u, false, 0},
        {"instance count past the end", 4, 1000, false, 0},
        {"array size smaller than the count", 32, 40, false, 0},
        {"count zero", 4, 0, true, 0},
        {"negative count", 4, 0xFFFFFFFEu, true, 0},
        {"count whose low 16 bits are zero", 4, 0x00010000u, true, 0},
        {"car offset past the end", 60, 0x7FFFFFF0u, true, 2}, // no cars: the offset is not used
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one patched field from carrying over to the next.
        std::vector<uint8_t> data = good;
        std::memcpy(&data[c.offset], &c.value, 4);
        const int32_t slot = Slot(c.what);
        EXPECT_EQ(CPlacementFiles::LoadFile(slot, data.data(), static_cast<uint32_t>(data.size())), c.loads) << c.what;
        EXPECT_EQ(CountBuildings(), c.buildings) << c.what;
        // Runs after refused loads as well, so that the building count of the next case starts
        // from zero.
        CPlacementFiles::UnloadFile(slot);
    }
    // A file shorter than its header.
    const int32_t slot = Slot("short");
    // The car offset field at 60 means the header takes at least 64 bytes, so 40 cut it short. The
    // remaining bytes are there in memory, but the loader must go by the size passed.
    EXPECT_FALSE(CPlacementFiles::LoadFile(slot, good.data(), 40));
}

TEST_F(PlacementFiles, UndefinedModelsAndBadLodIndexesAreSkipped)
{
    // Two entries with only entry 0 filled: index 1 then meets an empty entry and index 7 lies
    // past the end.
    const int32_t table = CPlacementFiles::AllocLodTable(2);
    ASSERT_GE(table, 0);
    CWorldEntity* parent = PlaceBuilding(100, 0.0f, 0.0f, false);
    CPlacementFiles::GetLodTable(table)[0] = parent;

    testkit::PlacementWriter pw;
    pw.Add(Inst(100, 1.0f, 1.0f, 0))   // linked to the parent
        .Add(Inst(100, 2.0f, 1.0f, 1)) // empty table entry
        .Add(Inst(100, 3.0f, 1.0f, 7)) // past the table
        .Add(Inst(100, 4.0f, 1.0f, -5))
        .Add(Inst(5000, 5.0f, 1.0f))   // no definition
        .Add(Inst(100, 6.0f, 1.0f));
    const int32_t slot = Slot("lods_stream0");
    // The table has to be attached before LoadFile, which resolves the LOD indexes while it places
    // the instances.
    CPlacementFiles::GetSlot(slot)->lodTable = static_cast<int16_t>(table);
    const std::vector<uint8_t> data = pw.BuildBinary();
    ASSERT_TRUE(CPlacementFiles::LoadFile(slot, data.data(), static_cast<uint32_t>(data.size())));
    // The parent plus the instances at x 1 and x 6. The other four are skipped and counted without
    // failing the load.
    EXPECT_EQ(CountBuildings(), 1 + 2);
    EXPECT_EQ(CPlacementFiles::SkippedInstances(), 4);
    EXPECT_EQ(parent->m_lodUsers, 1);
    CPlacementFiles::UnloadFile(slot);
    // Unloading gives back the link held by the child at x 1. The test placed the parent itself,
    // outside the slot, so it survives the unload and can still be read.
    EXPECT_EQ(parent->m_lodUsers, 0);
}

TEST_F(PlacementFiles, TextFormSectionsRotationsAndLongNames)
{
    // No "inst" section: nothing, but loaded.
    const int32_t empty = LoadInto("empty_stream0", Bytes("# nothing\ncars\n100 x 0 1 2 3 0 0 0 1 -1\nend\n"));
    EXPECT_EQ(CPlacementFiles::GetSlot(empty)->loaded, 1);
    EXPECT_EQ(CountBuildings(), 0);

    testkit::PlacementWriter pw;
    testkit::PlacementInstance turned = Inst(100, 10.0f, 0.0f);
    // A quaternion holds the sine and cosine of half the angle, hence 0.5 for 1 radian. The
    // entity's heading is expected as -1, so the file's rotation runs the opposite way.
    turned.qz = std::sin(0.5f);
    turned.qw = std::cos(0.5f); // a turn about z of 1 radian
    testkit::PlacementInstance tilted = Inst(100, 20.0f, 0.0f);
    // 0.04 is 0.2 squared, which keeps the quaternion at unit length. The turn is about x, so a
    // heading alone cannot hold it and a matrix is needed.
    tilted.qx = 0.2f;
    tilted.qw = std::sqrt(1.0f - 0.04f);
    testkit::PlacementInstance flagged = Inst(100, 30.0f, 0.0f);
    flagged.qx = 0.01f;
    flagged.qy = 0.01f;
    flagged.qw = 1.0f;
    // 0x200 is bit 9 and the area sits in the low bits; the entity must come out with area 13 and
    // no trace of the flag.
    flagged.areaAndFlags = 0x200 | 13;
    testkit::PlacementInstance longName = Inst(100, 40.0f, 0.0f);
    // This instance must be dropped while the three before it still load.
    longName.modelName = std::string(300, 'n');
    pw.Add(turned).Add(tilted).Add(flagged).Add(longName);
    std::string text = pw.BuildText();
    // The NUL replaces the last character. The line appended behind it must add no building,
    // although the size passed covers it.
    text[text.size() - 1] = '\0'; // the data may end at a NUL
    text += "100 after the end 0 0 0 0 0 0 1 -1\n";
    LoadInto("text_stream0", Bytes(text));
    ASSERT_EQ(CountBuildings(), 3); // the overlong name is not read past its field

    std::vector<CWorldEntity*> placed;
    for (int32_t i = 0; i < CEntityPools::ms_buildingPool->m_count; ++i) {
        if (CEntityPools::ms_buildingPool->IsInUse(i))
            placed.push_back(static_cast<CWorldEntity*>(CEntityPools::ms_buildingPool->Slot(i)));
    }
    for (CWorldEntity* e : placed) {
        const float x = e->GetPosition().x;
        // Pool order is not assumed: each building is recognised by its x. The last branch is left
        // for the flagged one at 30.
        if (x == 10.0f) {
            EXPECT_FALSE(e->HasPoolMatrix());
            EXPECT_NEAR(e->m_placement.heading, -1.0f, 1e-4f);
        } else if (x == 20.0f) {
            EXPECT_TRUE(e->HasPoolMatrix());
        } else {
            EXPECT_TRUE(e->HasPoolMatrix()); // small tilt, but flag bit 9 with both x and y set
            EXPECT_EQ(e->m_area, 13);
        }
    }
}

class PlacementStore : public PlacementFiles {
protected:
    // Registers "DATA\\MAPS\\<base>.IPL": the archive holds <base>_stream0.ipl with one box at (0, 0), so the
    // slot's rectangle is -200..200 on both axes.
    int32_t Register(const char* base)
    {
        testkit::PlacementWriter pw;
        pw.Add(Inst(100, 0.0f, 0.0f));
        // The order counts: the file goes into the archive, the archive is mounted and the
        // streamer initialised before RegisterLevelFile looks for the parts.
        m_archive.Add(std::string(base) + "_stream0.ipl", pw.BuildBinary());
        AddArchive("TEXDB\\W.IMG", m_archive);
        CResourceStreamer::Init();
        const std::string path = std::string("DATA\\MAPS\\") + base + ".IPL";
        // Registering leaves the slot loaded, so tests that need it absent first query from far
        // away.
        CPlacementFiles::RegisterLevelFile(path.c_str(), -1, nullptr, 0);
        const int32_t slot = CPlacementFiles::FindSlot((std::string(base) + "_stream0").c_str());
        EXPECT_GE(slot, 0);
        return slot;
    }
    // Placement slots take a run of the streamer's resource ids, slot n being FIRST_RESOURCE_ID +
    // n.
    int32_t Id(int32_t slot) { return CPlacementFiles::FIRST_RESOURCE_ID + slot; }
    uint8_t State(int32_t slot) { return CResourceStreamer::GetRecord(Id(slot)).state; }

    void PlayerAt(float x, float y, float vx = 0.0f)
    {
        m_world.view.hasPlayer = true;
        m_world.view.playerPosition = CVec3(x, y, 0.0f);
        // A speed of 0 stands for a player on foot; any other value puts the player in a vehicle.
        m_world.view.playerInVehicle = vx != 0.0f;
        m_world.view.playerVehicleMoveSpeed = CVec3(vx, 0.0f, 0.0f);
    }
};

TEST_F(PlacementStore, RegisteringLoadsEachPartOnceAndMarkingRequestsAndRemoves)
{
    const int32_t slot = Register("city");
    const CPlacementSlot* s = CPlacementFiles::GetSlot(slot);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->excluded, 0);
    EXPECT_FLOAT_EQ(s->bounds[0], -200.0f);
    EXPECT_EQ(State(slot), RESSTATE_LOADED);

    // Far away: removed.
    CPlacementFiles::RequestAround(0, CVec3(1000.0f, 1000.0f, 0.0f));
    EXPECT_EQ(State(slot), RESSTATE_NOT_LOADED);
    EXPECT_EQ(CountBuildings(), 0);
    // Inside the rectangle: requested with keep and priority.
    CPlacementFiles::RequestAround(0, CVec3(150.0f, -150.0f, 0.0f));
    EXPECT_EQ(State(slot), RESSTATE_REQUESTED);
    EXPECT_EQ(CResourceStreamer::GetRecord(Id(slot)).flags & 0x18, 0x18);
    // RequestAround only marks the record as requested. The building appears once the pending
    // requests are loaded here.
    CResourceStreamer::LoadRequestedNow(false);
    EXPECT_EQ(CountBuildings(), 1);

    // Blocking loads and the loaded test use the rectangle shrunk by 190: exactly 190 inside counts as near.
    CPlacementFiles::RemoveFile(slot);
    // The mark does not stop the blocking load below. It takes effect at the next unload, when
    // excluded reads 1 at the end of the test.
    CPlacementFiles::SetExcludeAfterUnload(slot);
    // Shrinking -200..200 by 190 leaves -10..10. At -10 the slot is wanted but not loaded, hence
    // false; at -11 nothing is wanted, so the answer is true although the slot is absent.
    EXPECT_FALSE(CPlacementFiles::AreWantedLoadedAt(CVec3(-10.0f, 0.0f, 0.0f), 0));
    EXPECT_TRUE(CPlacementFiles::AreWantedLoadedAt(CVec3(-11.0f, 0.0f, 0.0f), 0));
    PlayerAt(-11.0f, 0.0f);
    {
        // A main camera on a counting device: the blocking load presents the "LOADCOL" message before it loads.
        testkit::SceneEngineScope scene;
        testkit::SceneDevice device;
        CGameApp::mainCamera = SgCameraCreate();
        // Starts as true so that the check below also fails if the message is never presented.
        bool loadedAtShow = true;
        device.onShow = [&] { loadedAtShow = State(slot) == RESSTATE_LOADED; };
        CPlacementFiles::LoadWantedNearNow(CVec3(-11.0f, 0.0f, 0.0f));
        EXPECT_EQ(State(slot), RESSTATE_NOT_LOADED);
        EXPECT_EQ(device.showCalls, 0);
        CPlacementFiles::LoadWantedNearNow(CVec3(-10.0f, 0.0f, 0.0f));
        EXPECT_EQ(State(slot), RESSTATE_LOADED);
        EXPECT_EQ(device.showCalls, 1);
        EXPECT_FALSE(loadedAtShow);
        // The camera is destroyed while the scene engine is still up, and the global is cleared so
        // nothing later draws through a dead camera.
        DestroyCamera(CGameApp::mainCamera);
        CGameApp::mainCamera = nullptr;
    }
    EXPECT_TRUE(CPlacementFiles::AreWantedLoadedAt(CVec3(-10.0f, 0.0f, 0.0f), 0));

    // Leaving unloads it, and the slot drops out of the automatic streaming again.
    CPlacementFiles::RequestAround(0, CVec3(1000.0f, 0.0f, 0.0f));
    EXPECT_EQ(State(slot), RESSTATE_NOT_LOADED);
    EXPECT_EQ(CPlacementFiles::GetSlot(slot)->excluded, 1);
}

TEST_F(PlacementStore, VehicleLookAheadAndPinnedSlots)
{
    const int32_t slot = Register("city");
    CPlacementFiles::RequestAround(0, CVec3(1000.0f, 0.0f, 0.0f));
    ASSERT_EQ(State(slot), RESSTATE_NOT_LOADED);

    struct Case {
        float x, speed;
        bool wanted;
    };
    // +1 unit per frame looks 40 ahead (capped); -1 looks 80 behind.
    const Case cases[] = {{-235.0f, 1.0f, true}, {-245.0f, 1.0f, false}, {270.0f, -1.0f, true}, {290.0f, -1.0f, false}};
    // Moving right, -235 looks to -195 and is inside the rectangle, while -245 looks to -205 and
    // is outside. Moving left, 270 looks to 190 and 290 to 210.
    for (const Case& c : cases) {
        PlayerAt(c.x, 0.0f, c.speed);
        CPlacementFiles::RequestAround(0, CVec3(c.x, 0.0f, 0.0f));
        EXPECT_EQ(State(slot) == RESSTATE_REQUESTED, c.wanted) << c.x << " at " << c.speed;
        // Drops the request, so the state seen in the next case can only come from its own query.
        CResourceStreamer::RemoveResource(Id(slot));
    }

    // Pinned by a script: stays when the player leaves.
    CPlacementFiles::RequestFile(slot);
    CResourceStreamer::LoadRequestedNow(false);
    PlayerAt(2000.0f, 0.0f);
    CPlacementFiles::RequestAround(0, CVec3(2000.0f, 0.0f, 0.0f));
    EXPECT_EQ(State(slot), RESSTATE_LOADED);
}

TEST_F(PlacementStore, InteriorSlotsFollowTheAreaAndTheSecondFocus)
{
    const int32_t slot = Register("gen_int1");
    // Register treats every base name alike, so it is the name "gen_int1" that makes this an
    // interior slot.
    ASSERT_EQ(CPlacementFiles::GetSlot(slot)->interior, 1);
    CPlacementFiles::RequestAround(1, CVec3(3000.0f, 0.0f, 0.0f));
    ASSERT_EQ(State(slot), RESSTATE_NOT_LOADED);

    // Never wanted by an outdoor query of the current area.
    CPlacementFiles::RequestAround(0, CVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(State(slot), RESSTATE_NOT_LOADED);
    // Wanted when the player is in an interior and the point lies 140 inside.
    currentArea = 1;
    PlayerAt(0.0f, 0.0f);
    m_world.view.playerArea = 1;
    // The edge at 200 less 140 is 60, so a point at 59 is wanted and one at 61 is not.
    CPlacementFiles::RequestAround(0, CVec3(59.0f, 0.0f, 0.0f));
    EXPECT_EQ(State(slot), RESSTATE_REQUESTED);
    CResourceStreamer::RemoveResource(Id(slot));
    CPlacementFiles::RequestAround(0, CVec3(61.0f, 0.0f, 0.0f));
    EXPECT_EQ(State(slot), RESSTATE_NOT_LOADED);
    // The second focus is marked for the current area, once.
    m_world.view.playerArea = 0;
    // The query point at 3000 is far outside, so only this focus at the origin can cause the
    // request. currentArea is still 1 from above and matches the slot.
    CPlacementFiles::SetSecondFocus(CVec3(0.0f, 0.0f, 0.0f));
    CPlacementFiles::RequestAround(0, CVec3(3000.0f, 0.0f, 0.0f));
    EXPECT_EQ(State(slot), RESSTATE_REQUESTED);
    CResourceStreamer::RemoveResource(Id(slot));
    // The same query requests nothing the second time, because the first one used the focus up.
    CPlacementFiles::RequestAround(0, CVec3(3000.0f, 0.0f, 0.0f));
    EXPECT_EQ(State(slot), RESSTATE_NOT_LOADED);
}

} // namespace
