/*
 * Checks what CResourceStreamer gives up when memory is short, and what it asks for as the camera,
 * hour, zone and wanted level change. The eviction tests write a small archive, start the
 * streamer, load models and watch which model or drawable goes first. The frame-update tests place
 * buildings or set values in m_world.view, run an update and read the resulting states, flags and
 * conversion counts. Models are defined and the archive added before CResourceStreamer::Init, and
 * loads and requests come after it. Much of the state is static, so tests that change globals such
 * as the clock put them back.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Code/Core/GameSteps.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/ZoneMap.h"
#include "Code/peds/PedModelGroups.h"
#include "Code/streaming/PopulationCycle.h"
#include "Code/worldfx/WorldRenderer.h"
#include "tests/Code/streaming/WorldStreamerFixture.h"

namespace {

// The set-up helper is not part of SetUp because some tests here need an archive of their own, and
// Init has to follow AddArchive. With one sector per model an eviction frees exactly 2048 bytes,
// which the budget and purge tests count on.
class StreamerEviction : public WorldStreamerFixture {
protected:
    // Models 100..103 of one sector each, in disc order.
    void SetUpSmallWorld()
    {
        testkit::ArchiveWriter w;
        Define(w, "a", 100);
        Define(w, "b", 101);
        Define(w, "c", 102);
        Define(w, "d", 103);
        AddArchive("TEXDB\\W.IMG", w);
        CResourceStreamer::Init();
    }
};

// A drawable references its model, so 101 is passed over although it is the oldest. The first two
// calls take 102 and 100, and the third finds nothing. After the camera moves, a fourth call takes
// 101, and the held 103 outlasts them all.
TEST_F(StreamerEviction, OldestUnreferencedGoesFirstThenFarDrawablesThenNothing)
{
    SetUpSmallWorld();
    Load({100, 101, 102});
    Load({103}, RESFLAG_GAME_HOLD); // held: never on the loaded list
    // Without this request 100 would be the oldest unreferenced model and would go before 102.
    CResourceStreamer::RequestResource(100, 0); // 100 becomes the most recently requested
    // Oldest first: 101, 102, 100. 101 is drawn near the camera.
    CWorldEntity* e = PlaceBuilding(101, 10.0f, 10.0f, true);
    ASSERT_NE(e->m_renderObject, nullptr);

    EXPECT_EQ(CResourceStreamer::RemoveLeastRequested(0), 1);
    EXPECT_FALSE(IsLoaded(102));
    EXPECT_EQ(CResourceStreamer::RemoveLeastRequested(0), 1);
    EXPECT_FALSE(IsLoaded(100));
    // Only the referenced and the held model remain: the near, in-view drawable is kept.
    EXPECT_EQ(CResourceStreamer::RemoveLeastRequested(0), 0);
    EXPECT_TRUE(IsLoaded(101));
    EXPECT_TRUE(IsLoaded(103));

    // Far from the camera the drawable is dropped and its model goes with it.
    m_world.view.cameraPosition = CVec3(2500.0f, 2500.0f, 0.0f);
    // Both steps happen in one call: dropping the drawable removes the last reference to 101, and
    // the returned 1 stands for the model that follows it.
    EXPECT_EQ(CResourceStreamer::RemoveLeastRequested(0), 1);
    EXPECT_EQ(e->m_renderObject, nullptr);
    EXPECT_FALSE(IsLoaded(101));
    EXPECT_TRUE(IsLoaded(103));
    EXPECT_EQ(CResourceStreamer::RemoveLeastRequested(0), 0);
}

// near and kept share model 100, so the flag is shown to protect one entity and not all users of a
// model. far is about 2828 units from the origin, which makes no difference to this sweep.
TEST_F(StreamerEviction, ReleasingTheWorldDropsEveryMapDrawableButTheKeptOnes)
{
    SetUpSmallWorld();
    Load({100, 101});
    CWorldEntity* near = PlaceBuilding(100, 10.0f, 10.0f, true);
    CWorldEntity* far = PlaceBuilding(101, 2000.0f, -2000.0f, true);
    CWorldEntity* kept = PlaceBuilding(100, 12.0f, 10.0f, true);
    for (CWorldEntity* e : {near, far, kept})
        ASSERT_NE(e->m_renderObject, nullptr);
    kept->m_flags |= ENTITY_FLAG_KEEP_DRAWABLE;
    CWorldGrid::DestroyAllDrawables();
    EXPECT_EQ(near->m_renderObject, nullptr);
    EXPECT_EQ(far->m_renderObject, nullptr);
    EXPECT_NE(kept->m_renderObject, nullptr);
    // With the flag taken off again, a later sweep can drop this drawable too.
    kept->m_flags &= ~ENTITY_FLAG_KEEP_DRAWABLE;
}

// Loads plain, game-held and mission-held models on both sides of the id range that a new game
// clears. Models 1000 to 1002 go, even the held 1002, while 250 and 500 stay, so the cut lies
// above 500 and no higher than 1000.
TEST_F(StreamerEviction, ANewGameEmptiesRequestsMissionHoldsAndTheMapModelsNoOneUses)
{
    testkit::ArchiveWriter w;
    for (int32_t id : {250, 500, 1000, 1001, 1002, 1004}) {
        char name[16];
        std::snprintf(name, sizeof(name), "m%d", id);
        Define(w, name, id);
    }
    AddArchive("TEXDB\\W.IMG", w);
    CResourceStreamer::Init();
    Load({500, 1000, 1001});
    Load({1002}, RESFLAG_GAME_HOLD);
    Load({250}, RESFLAG_MISSION_HOLD);
    // The drawable holds a reference to 1001, so that model can go only if its drawable goes
    // before it.
    CWorldEntity* e = PlaceBuilding(1001, 10.0f, 10.0f, true);
    ASSERT_NE(e->m_renderObject, nullptr);
    // Nothing serves this request before the reset, which has to cancel it in spite of the keep
    // flag.
    CResourceStreamer::RequestResource(1004, RESFLAG_KEEP);

    CResourceStreamer::ReinitForNewGame();
    EXPECT_EQ(CResourceStreamer::PendingCount(), 0);
    EXPECT_EQ(e->m_renderObject, nullptr); // every map drawable is dropped first
    const struct {
        int32_t id;
        bool loaded;
    } cases[] = {{1000, false}, {1001, false}, {1002, false}, {500, true}, {250, true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsLoaded(c.id), c.loaded) << c.id;
    // Zero flags show that the game hold went away with the model and will not reappear on its
    // next load.
    EXPECT_EQ(CResourceStreamer::GetRecord(1002).flags, 0);
    // The mission hold is gone: the model is purgeable again.
    EXPECT_FALSE(CResourceStreamer::GetRecord(250).flags & RESFLAG_MISSION_HOLD);
    // Being listed matters, since a held model stays off the loaded list and is never offered for
    // eviction.
    EXPECT_TRUE(CResourceStreamer::IsLoadedAndListed(250));
}

// Memory is counted in sectors of 2048 bytes, and a total that would just reach the budget already
// counts as too much.
TEST_F(StreamerEviction, MaskSparesAreaPreloadAndOverBudgetIsCounted)
{
    SetUpSmallWorld();
    Load({100}, RESFLAG_AREA_PRELOAD);
    Load({101});
    CResourceStreamer::SetMemoryBudget(3 * 2048);
    // Room for one more sector: 101 goes, 100 is spared by the mask.
    CResourceStreamer::MakeSpaceFor(2048);
    EXPECT_FALSE(IsLoaded(101));
    EXPECT_TRUE(IsLoaded(100));
    EXPECT_EQ(CResourceStreamer::OverBudgetConversions(), 0);
    // Room for two: only 100 is left and the mask spares it, so the conversion would go over budget.
    CResourceStreamer::MakeSpaceFor(2 * 2048);
    EXPECT_TRUE(IsLoaded(100));
    EXPECT_EQ(CResourceStreamer::OverBudgetConversions(), 1);

    // A conversion under pressure evicts before it converts.
    CResourceStreamer::ClearFlagOnAll(RESFLAG_AREA_PRELOAD);
    CResourceStreamer::SetMemoryBudget(2 * 2048);
    // One sector in use plus one for 102 meets the new budget of 2, so 100 is evicted and usage
    // ends at 2048 bytes.
    Load({102});
    EXPECT_TRUE(IsLoaded(102));
    EXPECT_FALSE(IsLoaded(100));
    EXPECT_LE(CResourceStreamer::MemoryInUse(), 2u * 2048u);
}

// The first call takes the house by dropping its drawable, which is 2000 units from the camera.
// The second takes one car, from 8 to 7, and the third returns 0. The house was loaded first, but
// while its drawable is near the camera the reference would keep it.
TEST_F(StreamerEviction, FarDrawablesGoBeforeVehicleModels)
{
    testkit::ArchiveWriter w;
    Define(w, "house", 100);
    for (int32_t i = 0; i < 8; ++i)
        Define(w, ("car" + std::to_string(i)).c_str(), 400 + i, 1, kModelTypeVehicle);
    AddArchive("TEXDB\\W.IMG", w);
    CResourceStreamer::Init();
    Load({100, 400, 401, 402, 403, 404, 405, 406, 407});
    ASSERT_EQ(CResourceStreamer::LoadedVehicleModelCount(), 8);
    CWorldEntity* e = PlaceBuilding(100, 0.0f, 0.0f, true);
    m_world.view.cameraPosition = CVec3(2000.0f, 0.0f, 0.0f);

    EXPECT_EQ(CResourceStreamer::RemoveLeastRequested(0), 1);
    EXPECT_EQ(e->m_renderObject, nullptr);
    EXPECT_EQ(CResourceStreamer::LoadedVehicleModelCount(), 8);
    EXPECT_EQ(CResourceStreamer::RemoveLeastRequested(0), 1);
    EXPECT_EQ(CResourceStreamer::LoadedVehicleModelCount(), 7);
    // Below 8 vehicle models outdoors nothing more goes.
    EXPECT_EQ(CResourceStreamer::RemoveLeastRequested(0), 0);
}

// Both buildings stand 300 units from the camera, so distance cannot decide between them. The
// camera at y = 25 looks along +y, which puts y = -275 behind it and y = 325 ahead.
TEST_F(StreamerEviction, PurgeDropsBehindTheCameraFirstAndNothingBelowTarget)
{
    SetUpSmallWorld();
    Load({100, 101});
    m_world.view.cameraPosition = CVec3(25.0f, 25.0f, 0.0f);
    m_world.view.cameraForward = CVec3(0.0f, 1.0f, 0.0f);
    CWorldEntity* behind = PlaceBuilding(100, 25.0f, -275.0f, true);
    CWorldEntity* ahead = PlaceBuilding(101, 25.0f, 325.0f, true);

    const uint64_t before = CResourceStreamer::MemoryInUse();
    CResourceStreamer::PurgeToSize(before + 2048);
    EXPECT_EQ(CResourceStreamer::MemoryInUse(), before); // already below: nothing
    EXPECT_NE(behind->m_renderObject, nullptr);

    // Usage equal to the target still counts as too much. Removing model 100 brings it to before -
    // 2048, which is below the target, so the building ahead is left alone.
    CResourceStreamer::PurgeToSize(before);
    EXPECT_EQ(behind->m_renderObject, nullptr);
    EXPECT_FALSE(IsLoaded(100));
    EXPECT_NE(ahead->m_renderObject, nullptr);
    EXPECT_TRUE(IsLoaded(101));
}

TEST_F(StreamerEviction, DrawnEntityListKeepsFrameOrderAndRecyclesTheOldest)
{
    SetUpSmallWorld();
    std::vector<CWorldEntity*> e;
    for (int32_t i = 0; i < 3; ++i)
        e.push_back(PlaceBuilding(100, 10.0f * i, 0.0f, true));
    ASSERT_EQ(CResourceStreamer::DrawnEntityCount(), 3);
    EXPECT_EQ(CResourceStreamer::DrawnEntityFromOldest(0), e[0]);

    // Each frame's set-up starts a new run at the newest end; the entities drawn in it follow in draw order.
    const struct {
        std::vector<int32_t> drawn;
        std::vector<int32_t> fromOldest;
    } frames[] = {{{0, 1}, {2, 1, 0}}, {{2, 0}, {1, 0, 2}}, {{1}, {0, 2, 1}}, {{0, 2, 1}, {1, 2, 0}}};
    for (const auto& frame : frames) {
        // The set-up must come before the touches. The first entity touched after it becomes the
        // newest, and the next ones line up behind it. Starting from 0, 1, 2 (oldest first),
        // touching 0 and then 1 gives 2, 1, 0. In the second frame, touching 2 and then 0 gives 1,
        // 0, 2.
        CWorldRenderer::SetupFrame();
        for (int32_t i : frame.drawn)
            CResourceStreamer::TouchDrawnEntity(e[size_t(i)]->m_streamLink);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(CResourceStreamer::DrawnEntityFromOldest(int32_t(k)), e[size_t(frame.fromOldest[k])]) << k;
    }

    // Vehicles and peds are never listed.
    CWorldEntity vehicle;
    vehicle.SetType(ENTITY_TYPE_VEHICLE);
    // A null link is the refusal, so the list never keeps a pointer to this local entity.
    EXPECT_EQ(CResourceStreamer::AddDrawnEntity(&vehicle), nullptr);

    // With every node taken, the oldest entity not flagged 0x24 gives its drawable up.
    e[2]->m_flags |= 0x20;
    CWorldRenderer::SetupFrame(); // next frame: new entities go to the newest end
    while (CResourceStreamer::DrawnEntityCount() < kDrawnEntityNodes - 2)
        PlaceBuilding(100, 0.0f, 0.0f, true);
    // The list is full at kDrawnEntityNodes - 2 entries, so this building needs a recycled node.
    // The last frame in the table left the order 1, 2, 0, which makes e[1] the one to lose its
    // drawable. One entry leaves as one arrives, so the count does not change.
    CWorldEntity* extra = PlaceBuilding(100, 0.0f, 0.0f, true);
    EXPECT_NE(extra->m_streamLink, nullptr);
    EXPECT_NE(e[2]->m_renderObject, nullptr);
    EXPECT_EQ(e[1]->m_renderObject, nullptr);
    EXPECT_EQ(CResourceStreamer::DrawnEntityCount(), kDrawnEntityNodes - 2);
}

// Adds nothing to the fixture; a class of its own gives these tests a separate suite name.
class StreamerFrameUpdate : public WorldStreamerFixture {};

// A range whose start is later than its end wraps past midnight: for 20 to 6, hours 23 and 3 are
// inside and 12 is outside. The test never services the read channels, so a wanted model can be
// recognised by its requested state.
TEST_F(StreamerFrameUpdate, TimedModelsAreRequestedOnlyInTheirHours)
{
    testkit::ArchiveWriter w;
    Define(w, "night", 100);
    Define(w, "day", 101);
    AddArchive("TEXDB\\W.IMG", w);
    CResourceStreamer::Init();
    // Model 100 shows from 20:00 to 06:00 (across midnight), 101 from 06:00 to 20:00.
    CTimedModelDef night, day;
    night.timeInfo = {20, 6, -1};
    day.timeInfo = {6, 20, -1};
    // The store gets raw pointers to two locals, so both entries must be null again before the
    // test returns.
    CModelDefStore::ms_models[100] = &night;
    CModelDefStore::ms_models[101] = &day;
    PlaceBuilding(100, 25.0f, 25.0f, false);
    PlaceBuilding(101, 30.0f, 25.0f, false);
    auto requested = [](int32_t id) { return CResourceStreamer::GetRecord(id).state == RESSTATE_REQUESTED; };

    const uint8_t savedHours = CTimeOfDay::hours;
    const struct { uint8_t hour; bool night; bool day; } cases[] = {{12, false, true}, {23, true, false}, {3, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hour);
        // A request left from the previous hour would hide a wrong answer, so both models are
        // removed before each round.
        CResourceStreamer::RemoveResource(100);
        CResourceStreamer::RemoveResource(101);
        CTimeOfDay::hours = c.hour;
        CResourceStreamer::RequestMapModelsAround(CVec3(25.0f, 25.0f, 0.0f), 0);
        EXPECT_EQ(requested(100), c.night);
        EXPECT_EQ(requested(101), c.day);
    }
    CTimeOfDay::hours = savedHours;
    CModelDefStore::ms_models[100] = nullptr;
    CModelDefStore::ms_models[101] = nullptr;
}

// The buildings stand in opposite corners of the map. A float such as 5.4e20, or a NaN, has no int
// value and converting it is undefined in C++, so a position must be limited before it becomes a
// sector index. NaN ends up at the low edge, together with -5.4e20.
TEST_F(StreamerFrameUpdate, PositionsBeyondTheMapStreamTheEdgeSectors)
{
    testkit::ArchiveWriter w;
    Define(w, "high", 100);
    Define(w, "low", 101);
    AddArchive("TEXDB\\W.IMG", w);
    CResourceStreamer::Init();
    PlaceBuilding(100, 2975.0f, 2975.0f, false);
    PlaceBuilding(101, -2975.0f, -2975.0f, false);
    auto requested = [](int32_t id) { return CResourceStreamer::GetRecord(id).state == RESSTATE_REQUESTED; };

    // A script may name any position: one far beyond the map, or not a number, is read as the map's edge.
    const struct { float at; bool high; bool low; } cases[] = {
        {5.4e20f, true, false}, {-5.4e20f, false, true}, {std::numeric_limits<float>::quiet_NaN(), false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        CResourceStreamer::RemoveResource(100);
        CResourceStreamer::RemoveResource(101);
        CResourceStreamer::RequestMapModelsAround(CVec3(c.at, c.at, 0.0f), 0);
        // These two calls have no expectation of their own; they are given the same position and
        // must come back from it.
        CResourceStreamer::CreateDrawablesAround(CVec3(c.at, c.at, 0.0f));
        CResourceStreamer::DropDrawablesAwayFrom(CVec3(c.at, c.at, 0.0f));
        EXPECT_EQ(requested(100), c.high);
        EXPECT_EQ(requested(101), c.low);
    }
}

// From the first camera position, 100 is about 21 units away and is taken despite a draw distance
// of 1. Model 101 is 70 away and is taken, 102 shares its spot but is visible for just 30, and 103
// is 275 away.
TEST_F(StreamerFrameUpdate, MovingCameraRequestsNearRingsAndSweepsPlainRequests)
{
    testkit::ArchiveWriter w;
    Define(w, "own", 100, 1, 1, 1.0f);       // camera's sector: taken whatever its draw distance
    Define(w, "ring", 101);                  // next sector, within 80
    Define(w, "short", 102, 1, 1, 30.0f);   // next sector, beyond its draw distance
    Define(w, "away", 103);                  // beyond the radius
    Define(w, "east", 104);                  // near the second camera position
    Define(w, "tower", 105, 1, 1, 1500.0f); // far-visible
    // The block is registered before Init, because that is when names from the archive directory
    // are looked up through the converter.
    m_world.animBlocks["blk"] = 0;
    Define(w, "plain", 106);
    Define(w, "kept", 107);
    m_world.models[106].animBlock = 0;
    m_world.models[107].animBlock = 0;
    w.AddPattern("blk.ifp", 1, 9);
    AddArchive("TEXDB\\W.IMG", w);
    CResourceStreamer::Init();

    PlaceBuilding(100, 40.0f, 40.0f, false);
    PlaceBuilding(101, 25.0f, 95.0f, false);
    PlaceBuilding(102, 25.0f, 95.0f, false);
    PlaceBuilding(103, 25.0f, 300.0f, false);
    PlaceBuilding(104, 1030.0f, 25.0f, false);
    PlaceBuilding(105, 600.0f, 25.0f, false, ENTITY_FLAG_BIG);

    m_world.view.cameraPosition = CVec3(25.0f, 25.0f, 0.0f);
    // Plain and kept requests of models that wait for their animation block.
    CResourceStreamer::RequestResource(106, 0);
    CResourceStreamer::RequestResource(107, RESFLAG_KEEP);
    // The update drops waiting requests that carry no keep flag, so 106 falls back to not loaded.
    // For 107 it is enough that it was not dropped, as the same update may already have moved it
    // past the requested state.
    CResourceStreamer::Update();
    EXPECT_EQ(CResourceStreamer::GetRecord(106).state, RESSTATE_NOT_LOADED);
    EXPECT_NE(CResourceStreamer::GetRecord(107).state, RESSTATE_NOT_LOADED);
    // A conversion is counted when its read is finished, so the channels are flushed before the
    // counts are compared.
    CResourceStreamer::FlushChannels();
    EXPECT_EQ(m_world.CountFor(100), 1);
    EXPECT_EQ(m_world.CountFor(101), 1);
    EXPECT_EQ(m_world.CountFor(102), 0);
    EXPECT_EQ(m_world.CountFor(103), 0);
    EXPECT_EQ(m_world.CountFor(104), 0);

    m_world.view.cameraPosition = CVec3(1025.0f, 25.0f, 0.0f);
    // The far-visible 105 is 425 units away now, well inside its draw distance of 1500, yet an
    // update near the ground does not ask for it.
    CResourceStreamer::Update();
    CResourceStreamer::FlushChannels();
    EXPECT_EQ(m_world.CountFor(104), 1);
    EXPECT_EQ(m_world.CountFor(105), 0);

    // High above the ground only far-visible models are requested.
    m_world.view.cameraPosition = CVec3(25.0f, 25.0f, 300.0f);
    m_world.view.cameraHeightAboveGround = 300.0f;
    // From up here 105, 575 units off in the ground plane, is requested at last, while the
    // ordinary 103 still is not.
    CResourceStreamer::Update();
    CResourceStreamer::FlushChannels();
    EXPECT_EQ(m_world.CountFor(105), 1);
    EXPECT_EQ(m_world.CountFor(103), 0);
}

TEST_F(StreamerFrameUpdate, StreamedPedsPickFourAtAGroupChangeAndWantedHoldsFollowTheLevel)
{
    testkit::ArchiveWriter w;
    for (int32_t i = 0; i < 6; ++i)
        Define(w, ("ped" + std::to_string(i)).c_str(), 200 + i, 1, kModelTypePed);
    Define(w, "fbicar", 490, 1, kModelTypeVehicle);
    Define(w, "fbiped", 286, 1, kModelTypePed);
    AddArchive("TEXDB\\W.IMG", w);
    CResourceStreamer::Init();

    m_world.view.populationZoneKnown = true;
    m_world.view.zoneGroup = 3;
    m_world.nextPed = 200;
    CResourceStreamer::UpdateStreamedPedModels();
    EXPECT_EQ(CResourceStreamer::RememberedPopulationGroup(), 3);
    EXPECT_EQ(CResourceStreamer::StreamedPedCount(), 4);
    // Streamed peds carry the keep flag without the game hold, so the sweep of plain requests
    // passes them over.
    EXPECT_EQ(CResourceStreamer::GetRecord(200).flags & (RESFLAG_GAME_HOLD | RESFLAG_KEEP), RESFLAG_KEEP);

    m_world.view.hasWanted = true;
    m_world.view.fbiActive = true;
    m_world.view.wantedLevel = 5;
    CResourceStreamer::UpdateWantedModels();
    // The rule for the crew depends on the car being loaded, so the requests are served before the
    // FBI is called off.
    CResourceStreamer::LoadRequestedNow(false);
    ASSERT_TRUE(IsLoaded(490));
    ASSERT_TRUE(IsLoaded(286));
    // The car's hold goes with the level; its crew stays while the car is loaded.
    m_world.view.fbiActive = false;
    CResourceStreamer::UpdateWantedModels();
    EXPECT_FALSE(CResourceStreamer::GetRecord(490).flags & RESFLAG_GAME_HOLD);
    EXPECT_TRUE(CResourceStreamer::GetRecord(286).flags & RESFLAG_GAME_HOLD);
    CResourceStreamer::RemoveResource(490);
    // The ped is released in this second pass, because the car was still loaded during the first.
    CResourceStreamer::UpdateWantedModels();
    EXPECT_FALSE(CResourceStreamer::GetRecord(286).flags & RESFLAG_GAME_HOLD);

    // In an interior the police models are left alone.
    currentArea = 3;
    const uint8_t before = CResourceStreamer::GetRecord(599).flags;
    CResourceStreamer::UpdatePoliceModels(0);
    EXPECT_EQ(CResourceStreamer::GetRecord(599).flags, before);
}

// Police come as a ped and a car: 280 and 596 for town 1, 281 and 597 for town 2, 284 and 523 as
// the alternate pair. Six holds go in and two remain.
TEST_F(StreamerFrameUpdate, ATownsLoadedPoliceReleaseTheOtherTownsAndTheAlternatePair)
{
    testkit::ArchiveWriter w;
    Define(w, "cop1", 280, 1, kModelTypePed);
    Define(w, "copcar1", 596, 1, kModelTypeVehicle);
    Define(w, "cop2", 281, 1, kModelTypePed);
    Define(w, "copcar2", 597, 1, kModelTypeVehicle);
    Define(w, "altcop", 284, 1, kModelTypePed);
    Define(w, "altcar", 523, 1, kModelTypeVehicle);
    AddArchive("TEXDB\\W.IMG", w);
    CResourceStreamer::Init();
    // The test has to run outdoors, because in an interior UpdatePoliceModels leaves the holds as
    // they are.
    currentArea = 0;
    // The alternate pair and town 2's police are held from earlier; town 1's pair is loaded.
    for (int32_t id : {284, 523, 281, 597, 280, 596})
        CResourceStreamer::RequestResource(id, RESFLAG_GAME_HOLD);
    CResourceStreamer::LoadRequestedNow(false);
    for (int32_t id : {284, 523, 281, 597, 280, 596})
        ASSERT_TRUE(IsLoaded(id)) << id;
    CResourceStreamer::UpdatePoliceModels(1);
    for (int32_t id : {284, 523, 281, 597})
        EXPECT_FALSE(CResourceStreamer::GetRecord(id).flags & RESFLAG_GAME_HOLD) << id;
    for (int32_t id : {280, 596})
        EXPECT_TRUE(CResourceStreamer::GetRecord(id).flags & RESFLAG_GAME_HOLD) << id;
}

// Collects the steps reported by the observer, in call order. The text is copied into strings, so
// the caller's pointer need not stay valid.
std::vector<std::string> g_areaSteps;
void RecordAreaStep(const char* call) { g_areaSteps.emplace_back(call); }

// Cars need priming switched on, a point in a zone other than the player's, and the outdoors.
// Police need just the outdoors and a town at the point, so they load even with priming off.
TEST_F(StreamerFrameUpdate, AreaLoadPrimesTheZonesCarsAndHoldsThePoliceOfTheTownAtThePoint)
{
    testkit::ArchiveWriter w;
    Define(w, "cop1", 280, 1, kModelTypePed);
    Define(w, "copcar1", 596, 1, kModelTypeVehicle);
    Define(w, "taxi", 440, 1, kModelTypeVehicle);
    Define(w, "cab", 441, 1, kModelTypeVehicle);
    AddArchive("TEXDB\\W.IMG", w);
    CResourceStreamer::Init();
    CCarModelGroups::Clear();
    CCarModelGroups::groups[0].ids[0] = 440;
    CCarModelGroups::groups[0].ids[1] = 441;
    CCarModelGroups::counts[0] = 2;
    std::memset(CPopulationCycle::shares, 0, sizeof(CPopulationCycle::shares));
    // The one nonzero share leads the choice to group 0, whose two ids are 440 and 441.
    CPopulationCycle::shares[0][0][0][0] = 100;
    m_world.view.popZoneType = 0;
    m_world.view.populationZoneKnown = true;
    m_world.view.hasPlayer = true;
    m_world.view.playerPosition = CVec3(-1000.0f, -1000.0f, 0.0f);
    // Town 1 covers both points; only the first lies in a zone of its own, apart from the player's.
    CZoneMap::Init();
    CZoneMap::AddZone("CITY", 3, 1, "CITY", -600, -600, -100, 600, 600, 100);
    CZoneMap::AddZone("BEACH", 0, 0, "BEACH", 0, 0, -100, 500, 500, 100);
    // The town point has x = -300, left of the beach box that starts at 0, so it lies in CITY
    // alone. The player at (-1000, -1000) is outside both boxes.
    const CVec3 beach(250.0f, 250.0f, 0.0f), town(-300.0f, 250.0f, 0.0f);

    const struct {
        const char* what;
        uint8_t priming;
        CVec3 point;
        int32_t area;
        bool cars;
        bool police;
    } cases[] = {
        {"priming off", 0, beach, 0, false, true},
        {"the player's own zone", 1, town, 0, false, true},
        {"another zone", 1, beach, 0, true, true},
        {"in an interior", 1, beach, 3, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int32_t id : {280, 596, 440, 441}) {
            // Police loaded by the previous case are still held, so hold and model are both
            // cleared; otherwise they would decide the next case.
            CResourceStreamer::ReleaseGameHold(id);
            CResourceStreamer::RemoveResource(id);
        }
        currentArea = c.area;
        CResourceStreamer::SetZoneCarPriming(c.priming);
        g_areaSteps.clear();
        // The observer is set around this one call, so steps of other calls are not counted.
        gameStepObserver = RecordAreaStep;
        CResourceStreamer::LoadAroundPointNow(c.point);
        gameStepObserver = nullptr;
        currentArea = 0;
        // One car is enough, since either member of the group may be chosen, while the police
        // check wants both the ped and the car.
        EXPECT_EQ(IsLoaded(440) || IsLoaded(441), c.cars);
        EXPECT_EQ(IsLoaded(280) && IsLoaded(596), c.police);
        // Both refreshes happen exactly once per load in all four cases, the interior included.
        EXPECT_EQ(std::count(g_areaSteps.begin(), g_areaSteps.end(), "CPedSpawner::RefreshObjectsAroundPlayer()"), 1);
        EXPECT_EQ(std::count(g_areaSteps.begin(), g_areaSteps.end(), "CRadarMap::StreamTilesAround(p)"), 1);
    }
    CResourceStreamer::SetZoneCarPriming(0);
    CCarModelGroups::Clear();
    std::memset(CPopulationCycle::shares, 0, sizeof(CPopulationCycle::shares));
    CZoneMap::Init();
}

// A far-visible building must be within its own draw distance and within the far clip of 800.
// Model 100 is 400 away against a draw distance of 500, and 101 is 400 away against 100. Model 102
// is 500 away in the plane but 700 up, which makes about 860, past the far clip although it could
// be drawn up to 3000.
TEST_F(StreamerFrameUpdate, AreaLoadFetchesTheFarVisibleBuildingsNeededFromThePoint)
{
    testkit::ArchiveWriter w;
    Define(w, "needed", 100, 1, 1, 500.0f);
    Define(w, "short", 101, 1, 1, 100.0f);
    Define(w, "pastfar", 102, 1, 1, 3000.0f);
    AddArchive("TEXDB\\W.IMG", w);
    CResourceStreamer::Init();
    m_world.view.cameraFarClip = 800.0f;
    // All three within the far clip in the ground plane; only the first is within its draw distance and the far
    // distance.
    PlaceBuilding(100, 0.0f, 400.0f, false, ENTITY_FLAG_BIG);
    PlaceBuilding(101, 400.0f, 0.0f, false, ENTITY_FLAG_BIG);
    CWorldEntity* high = PlaceBuilding(102, 0.0f, -500.0f, false, ENTITY_FLAG_BIG);
    high->SetPosition(CVec3(0.0f, -500.0f, 700.0f));
    CResourceStreamer::LoadAroundPointNow(CVec3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(IsLoaded(100));
    EXPECT_FALSE(IsLoaded(101)) << "past its draw distance";
    EXPECT_FALSE(IsLoaded(102)) << "past the far distance in 3-D";
}

} // namespace
