/*
 * Builds a small world, runs CWorldRenderer::SetupFrame as one scan, and checks which draw list
 * each entity lands in, whether its model gets requested, and which distance factors come out.
 * Tests on archive models define them first, then open the archive, place entities, scan, and read
 * the outcome back through Where and Requested. The quality option is taken over by
 * PrepareVisibleEntities, so a change counts only for the scan after that call. Renderer, zones,
 * camera, player records and model store are static state, so whatever a test changes there must
 * be undone by its own last lines or by the fixture's TearDown.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/MirrorPass.h"
#include "tests/Code/worldfx/WorldScanFixture.h"

namespace {

using R = CWorldRenderer;

class WorldRendererTest : public WorldScanFixture {};

// Each case gets its own model id, so a request or a fading alpha left by one case cannot colour
// the result of another. Requests reach further than drawing: with draw distance 100 and quality
// 0, a loaded model at 101 is in no list, while an unloaded one at 109 is still asked for and one
// at 111 is not.
TEST_F(WorldRendererTest, VerdictsGiveTheListTheAlphaInsertAndTheRequest)
{
    struct Case {
        const char* what;
        float drawDistance;
        float distance;
        int32_t quality;   // "MOB_VS": 0 no fade range, 1 0.6 of it, 3 all of it
        uint64_t flags;
        uint64_t cleared;
        bool loaded;
        uint8_t alpha;
        uint16_t children;
        const char* where;
        int32_t requested;   // -1: not asked
    } cases[] = {
        {"500 at 250", 500, 250, 3, 0, 0, true, 255, 0, "visible", 0},
        {"500 at 300: the last normal distance", 500, 300, 3, 0, 0, true, 255, 0, "visible", 0},
        {"500 at 310 fades", 500, 310, 3, 0, 0, true, 255, 0, "alpha", 0},
        {"500 at 321 still fades", 500, 321, 3, 0, 0, true, 255, 0, "alpha", 0},
        {"500 at 310 with MOB_VS 1 fades", 500, 310, 1, 0, 0, true, 255, 0, "alpha", 0},
        {"500 at 314 with MOB_VS 1: past the shorter band", 500, 314, 1, 0, 0, true, 255, 0, "none", -1},
        {"500 at 340: tested at 540", 500, 340, 3, 0, 0, true, 255, 0, "none", -1},
        {"500 at 340 not loaded is requested", 500, 340, 3, 0, 0, false, 255, 0, "none", 1},
        {"500 at 250 not loaded is requested", 500, 250, 3, 0, 0, false, 255, 0, "none", 1},
        {"100 at 99, MOB_VS 0: no fading", 100, 99, 0, 0, 0, true, 255, 0, "visible", 0},
        {"100 at 99, MOB_VS 0, model fading in", 100, 99, 0, 0, 0, true, 100, 0, "alpha", 0},
        {"100 at 101, MOB_VS 0: out of range", 100, 101, 0, 0, 0, true, 255, 0, "none", -1},
        {"100 at 109, MOB_VS 0, not loaded: requested", 100, 109, 0, 0, 0, false, 255, 0, "none", 1},
        {"100 at 111, MOB_VS 0, not loaded: too far", 100, 111, 0, 0, 0, false, 255, 0, "none", 0},
        {"100 at 99 fades in its band", 100, 99, 3, 0, 0, true, 255, 0, "visible", 0},
        {"100 at 105 fades", 100, 105, 3, 0, 0, true, 255, 0, "alpha", 0},
        {"100 at 125 not loaded: requested", 100, 125, 3, 0, 0, false, 255, 0, "none", 1},
        {"100 at 160 not loaded: too far", 100, 160, 3, 0, 0, false, 255, 0, "none", 0},
        {"bit 14 goes through the alpha list", 500, 250, 3, R::kFlagMayFade, 0, true, 255, 0, "alpha", 0},
        {"bit 19 skips the distance", 100, 250, 3, R::kFlagViewTestOnly, 0, true, 255, 0, "visible", 0},
        {"bit 19 with 14", 100, 250, 3, R::kFlagViewTestOnly | R::kFlagMayFade, 0, true, 255, 0, "alpha", 0},
        {"bit 19 stops before the fade band", 500, 310, 3, R::kFlagViewTestOnly, 0, false, 255, 0, "none", 0},
        {"children: the lod list", 500, 250, 3, 0, 0, true, 255, 1, "lod", 0},
        {"children with bit 20", 500, 250, 3, R::kFlagOwnList, 0, true, 255, 1, "visible", 0},
        {"bit 20 fading", 500, 310, 3, R::kFlagOwnList, 0, true, 255, 1, "alpha", 0},
        {"bit 30 without the camera zone", 500, 250, 3, R::kFlagZoneA, 0, true, 255, 0, "none", 0},
        {"bit 31 ignores the zones", 500, 250, 3, R::kFlagZoneA | R::kFlagZoneAny, 0, true, 255, 0, "visible", 0},
        {"not visible", 500, 250, 3, 0, R::kFlagVisible, true, 255, 0, "none", 0},
    };
    int32_t id = 100;
    std::vector<std::pair<const Case*, CWorldEntity*>> placed;
    // Model writes an entry into the archive that OpenArchive then hands to the streamer, so every
    // id has to be defined before that call.
    for (const Case& c : cases)
        Model(id++, c.drawDistance, c.loaded, c.alpha);
    OpenArchive();
    // Cases are grouped by quality because the option takes effect between scans, not within one.
    // Quality 1 shortens the fade band: for draw distance 500, distance 310 still fades but 314 is
    // already out, while at quality 3 even 321 fades.
    for (int32_t quality : {0, 1, 3}) {
        SetQuality(quality);
        CWorldRenderer::SetupFrame();   // the lists forget the entities deleted below
        CWorldRenderer::PrepareVisibleEntities();   // the option counts from the next scan
        id = 100;
        for (const Case& c : cases) {
            // The id advances before the quality check, so a skipped case still uses up its number
            // and case n keeps model 100 + n in each pass.
            const int32_t model = id++;
            if (c.quality != quality)
                continue;
            SCOPED_TRACE(c.what);
            CWorldEntity* e = PlaceBuilding(model, 0.0f, c.distance, c.loaded);
            // The cleared bits are taken out last, so they win over both the flags PlaceBuilding
            // set and those of the case.
            e->m_flags = (e->m_flags | c.flags) & ~c.cleared;
            // Only the count is set; no child entity exists. That is enough for the scan to file
            // the entity as a parent, and it is put back to 0 before the delete.
            e->m_lodUsers = c.children;
            CWorldRenderer::SetupFrame();
            // Where answers "several" when an entity sits in more than one list, so each
            // comparison also proves that the scan filed it just once.
            EXPECT_STREQ(Where(e), c.where);
            if (c.requested >= 0) {
                EXPECT_EQ(Requested(model), c.requested == 1);
            }
            // The grid must let go of the entity before it is deleted, or the next scan would walk
            // into freed memory.
            CWorldGrid::RemoveEntity(e);
            e->m_lodUsers = 0;
            delete e;
        }
    }
}

// Entities outside the view are normally dropped, but those with the keep-nearby flag go into a
// separate list if close enough: 20 units to the side is kept, 40 is not.
TEST_F(WorldRendererTest, OffScreenEntitiesKeptNearbyAtMost149)
{
    Model(100, 100, true);
    OpenArchive();
    // Beside the camera, out of its 70-degree view.
    CWorldEntity* near = PlaceBuilding(100, 20.0f, 1.0f, true, R::kFlagKeepNearby);
    CWorldEntity* far = PlaceBuilding(100, 40.0f, 1.0f, true, R::kFlagKeepNearby);
    CWorldEntity* plain = PlaceBuilding(100, 21.0f, 1.0f, true);
    CWorldRenderer::SetupFrame();
    EXPECT_STREQ(Where(near), "nearby");
    EXPECT_STREQ(Where(far), "none");
    EXPECT_STREQ(Where(plain), "none");
    EXPECT_TRUE(plain->m_flags & R::kFlagOffScreen);

    // Fills x from 5 to 24 and y from 0.5 to 0.85. Even the entity closest to the view direction,
    // x 5 and y 0.85, is about 80 degrees off it, far outside the 35-degree half angle. With the
    // one placed above, 161 flagged entities compete for the 149 places.
    for (int32_t i = 0; i < 160; ++i)
        PlaceBuilding(100, 5.0f + static_cast<float>(i % 20), 0.5f + 0.05f * static_cast<float>(i / 20), true,
                      R::kFlagKeepNearby);
    CWorldRenderer::SetupFrame();
    EXPECT_EQ(CWorldRenderer::nearbyCount, 149);
}

// Overfills the visible and the lod list in the same scan; both must stop at their capacity
// instead of writing past the end.
TEST_F(WorldRendererTest, FullListsRefuseFurtherEntities)
{
    Model(100, 100, true);
    OpenArchive();
    std::vector<CWorldEntity*> parents;
    // Gives x from -10 to 9 and y from 30 to 55, all in view and well within the draw distance of
    // 100, so that only a full list can turn an entity away. Each round adds one plain entity and
    // one counted as a parent.
    for (int32_t i = 0; i < 1010; ++i) {
        const float x = static_cast<float>(i % 20) - 10.0f;
        const float y = 30.0f + static_cast<float>(i / 20) * 0.5f;
        PlaceBuilding(100, x, y, true);
        CWorldEntity* parent = PlaceBuilding(100, x + 0.25f, y, true);
        parent->m_lodUsers = 1;
        parents.push_back(parent);
    }
    CWorldRenderer::SetupFrame();
    EXPECT_EQ(CWorldRenderer::visibleCount, CWorldRenderer::kVisibleCapacity);
    EXPECT_EQ(CWorldRenderer::lodCount, CWorldRenderer::kLodCapacity);
    for (CWorldEntity* parent : parents)
        parent->m_lodUsers = 0;
}

// The zone lies around the camera while the entities stand 60 units ahead, so the outcome depends
// on where the camera is, not on where they are.
TEST_F(WorldRendererTest, TheCameraZoneDecidesBits30And31)
{
    Model(100, 200, true);
    OpenArchive();
    CWorldEntity* plain = PlaceBuilding(100, -5.0f, 60.0f, true);
    CWorldEntity* zoneA = PlaceBuilding(100, 0.0f, 60.0f, true, R::kFlagZoneA);
    CWorldEntity* any = PlaceBuilding(100, 5.0f, 60.0f, true, R::kFlagZoneAny);
    // Zone flag 0x800 swaps the two kinds: plain entities vanish and those with bit 30 appear.
    // Flag 0x80 admits both, and still does when combined with 0x800.
    struct {
        uint32_t zoneFlags;
        const char* plain;
        const char* zoneA;
    } cases[] = {{0, "visible", "none"}, {0x800, "none", "visible"}, {0x80, "visible", "visible"},
                 {0x880, "visible", "visible"}};
    for (const auto& c : cases) {
        CAttributeZones::Reset();
        if (c.zoneFlags)
            CAttributeZones::AddZone(CVec3(0.0f, 0.0f, 0.0f), c.zoneFlags, 10.0f, 0.0f, -5.0f, 0.0f, 10.0f, 5.0f);
        CWorldRenderer::SetupFrame();
        EXPECT_STREQ(Where(plain), c.plain) << c.zoneFlags;
        EXPECT_STREQ(Where(zoneA), c.zoneA) << c.zoneFlags;
        EXPECT_STREQ(Where(any), "visible") << c.zoneFlags;
    }
    CAttributeZones::Reset();
}

// The expected scales fit a straight ramp from 1.0 at height 80 to 2.2 at 250, constant on either
// side. Halfway, at 165, it gives 1 + 0.5 * 1.2 = 1.6.
TEST_F(WorldRendererTest, HighCamerasDrawFlaggedEntitiesFurther)
{
    auto* ped = new CPlayerPedEntity(0);
    ped->SetPosition(CVec3(0.0f, 0.0f, 1.0f));
    CPlayerRecord::ms_players[0].ped = ped;
    CPlayerRecord::currentPlayer = 0;
    struct {
        float cameraZ;
        float scale;
    } cases[] = {{50.0f, 1.0f}, {80.0f, 1.0f}, {165.0f, 1.6f}, {250.0f, 2.2f}, {400.0f, 2.2f}};
    for (const auto& c : cases) {
        PlaceCamera(CVec3(0.0f, 0.0f, c.cameraZ), 0.0f);
        CWorldRenderer::SetupFrame();
        EXPECT_FLOAT_EQ(CWorldRenderer::lodDistanceScale, c.scale) << c.cameraZ;
        EXPECT_FLOAT_EQ(gEntityListFactors.lodFactor, c.scale) << c.cameraZ;
        EXPECT_FALSE(CWorldRenderer::playerHighAboveGround) << "on foot";
    }
    ped->m_area = 1;   // inside: no height rule
    // The camera is still 400 high from the last case, where the scale was 2.2, so the 1.0
    // expected here comes from the area alone.
    CWorldRenderer::SetupFrame();
    EXPECT_FLOAT_EQ(CWorldRenderer::lodDistanceScale, 1.0f);
    // The player record must drop the ped before it is deleted, since the record is static and
    // outlives this test.
    CPlayerRecord::ms_players[0].ped = nullptr;
    delete ped;
    CPlayerRecord::FreeOwnedRecords(&CPlayerRecord::ms_players[0].playerData);
}

// The model is on from 20 to 6, a span across midnight: hour 20 is already inside it, hour 6 is
// already outside.
TEST_F(WorldRendererTest, TimedModelsFollowTheHour)
{
    TimedTestModel timed;
    timed.modelType = MODEL_TYPE_TIMED;
    timed.drawDistance = 200.0f;
    timed.alpha = 255;
    SetLoaded(timed, true);
    CModelDefStore::ms_models[150] = &timed;
    CWorldEntity* e = PlaceBuilding(150, 0.0f, 50.0f, true);
    // The order matters: 20 follows 12, so the entity has to return to the visible list after
    // having lost its drawable at noon.
    struct {
        int32_t hour;
        const char* where;
    } hours[] = {{22, "visible"}, {3, "visible"}, {12, "none"}, {20, "visible"}, {6, "none"}};
    for (const auto& h : hours) {
        CTimeOfDay::hours = static_cast<uint8_t>(h.hour);
        CWorldRenderer::SetupFrame();
        EXPECT_STREQ(Where(e), h.where) << h.hour;
        if (!std::strcmp(h.where, "none")) {
            EXPECT_EQ(e->m_renderObject, nullptr) << "a timed model out of its hours gives up its drawable";
        }
    }
    CWorldGrid::RemoveEntity(e);
    delete e;
    // This model is a local and did not come from Model, so the test itself unloads it and takes
    // it out of the store before it goes out of scope.
    SetLoaded(timed, false);
    CModelDefStore::ms_models[150] = nullptr;
}

// The entity is placed like a building; the scan knows it as the player's ped by its model, not by
// its class.
TEST_F(WorldRendererTest, TheInvisiblePlayerPedIsListedOnlyForAMirror)
{
    NonAtomicModel ped;
    ped.modelType = 7;
    ped.drawDistance = 100.0f;
    CModelDefStore::ms_models[0] = &ped;
    CWorldEntity* e = PlaceBuilding(0, 0.0f, 20.0f, true);
    // Without a drawable the entity could be missing from the lists for another reason than its
    // cleared visible flag.
    ASSERT_NE(e->m_renderObject, nullptr);
    e->m_flags &= ~R::kFlagVisible;
    // A wall mirror (mode 1) and a floor mirror (mode 2) around the camera.
    for (int32_t mode : {0, 1, 2, 0}) {
        CAttributeZones::Reset();
        if (mode)
            CAttributeZones::AddMirrorZone(CVec3(0.0f, 0.0f, 0.0f), 0, 10.0f, 0.0f, -5.0f, 0.0f, 10.0f, 5.0f, 0.0f,
                                           mode == 1 ? 1.0f : 0.0f, 0.0f, mode == 2 ? 1.0f : 0.0f);
        // The scan itself works out the mirror mode from the zone around the camera. The last
        // round, again without a zone, checks that the mode falls back to 0 and the ped disappears
        // again.
        CWorldRenderer::SetupFrame();
        EXPECT_EQ(CMirrorPass::mirrorMode, mode);
        EXPECT_STREQ(Where(e), mode ? "visible" : "none") << mode;
    }
    CAttributeZones::Reset();
    CMirrorPass::DestroyTargets();
    CWorldGrid::RemoveEntity(e);
    delete e;
    CModelDefStore::ms_models[0] = nullptr;
}

// From the seat view the player's own vehicle is kept out of the lists: looking ahead it is not drawn, looking aside
// it is handed to the effects pass; from any other view it is scanned like any vehicle.
TEST_F(WorldRendererTest, TheSeatViewWithholdsThePlayersOwnVehicle)
{
    NonAtomicModel car;
    car.modelType = 6;
    car.drawDistance = 100.0f;
    CModelDefStore::ms_models[400] = &car;
    auto* vehicle = new CVehicleEntity;
    ASSERT_NE(vehicle, nullptr);
    vehicle->SetModelIndexOnly(400);
    vehicle->SetPosition(CVec3(0.0f, 5.0f, 0.0f));
    // Bit 31 makes the vehicle independent of the camera's zone, so zones cannot affect the cases.
    vehicle->m_flags |= R::kFlagZoneAny;
    CWorldGrid::AddEntity(vehicle);
    CPlayerPedEntity* driver = new CPlayerPedEntity(0);
    driver->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    driver->vehicle = vehicle;
    CPlayerRecord::ms_players[0].ped = driver;
    CCameraView& view = CGameCamera::ActiveView();
    // ActiveView returns a reference to the live view, so a copy is kept and written back at the
    // end.
    const CCameraView saved = view;
    view.mode = 16;

    // Side 3 is looking ahead, side 1 looking aside. The third case directly follows the one that
    // hands the vehicle on, so it also checks that a scan clears the pointer of the scan before.
    const struct {
        bool seatView;
        int32_t lookSide;
        bool handedOn;
    } cases[] = {{false, 1, false}, {true, 1, true}, {true, 3, false}, {false, 3, false}};
    for (const auto& c : cases) {
        CGameCamera::seatViewActive = c.seatView;
        view.lookSide = c.lookSide;
        CWorldRenderer::SetupFrame();
        EXPECT_EQ(R::hiddenPlayerVehicle, c.handedOn ? vehicle : nullptr) << c.seatView << " " << c.lookSide;
    }

    CGameCamera::seatViewActive = false;
    view = saved;
    CPlayerRecord::ms_players[0].ped = nullptr;
    // Ped and vehicle are unlinked first, so that neither delete meets a pointer to the other
    // through this field.
    driver->vehicle = nullptr;
    delete driver;
    CWorldGrid::RemoveEntity(vehicle);
    delete vehicle;
    CModelDefStore::ms_models[400] = nullptr;
}

// A parent on the 200-unit grid with two children: drawn alone, then with its children fading in, then replaced by
// them, then drawn again while a child's model is missing.
TEST_F(WorldRendererTest, LevelOfDetailParentsGiveWayToTheirChildren)
{
    Model(300, 500, true);
    DrawableModel& child1 = Model(301, 150, false, 0);
    DrawableModel& child2 = Model(302, 150, false, 0);
    OpenArchive();
    CWorldEntity* parent = PlaceBuilding(300, 0.0f, 100.0f, true, ENTITY_FLAG_BIG);
    CWorldEntity* a = PlaceBuilding(301, -5.0f, 100.0f, false);
    CWorldEntity* b = PlaceBuilding(302, 5.0f, 100.0f, false);
    // The link has two halves, the child's pointer and the parent's count, and both must agree:
    // the count is what marks the parent as having children.
    for (CWorldEntity* c : {a, b}) {
        c->m_lod = parent;
        ++parent->m_lodUsers;
    }

    // The children's models are missing: the parent alone, the children asked for.
    CWorldRenderer::SetupFrame();
    EXPECT_STREQ(Where(parent), "lod");
    EXPECT_STREQ(Where(a), "none");
    EXPECT_TRUE(Requested(301));
    EXPECT_TRUE(Requested(302));

    // Loaded, fading in: the parent drawn the frame before stays, the children fade in over it.
    SetLoaded(child1, true);
    SetLoaded(child2, true);
    CWorldRenderer::SetupFrame();
    EXPECT_STREQ(Where(parent), "lod");
    EXPECT_STREQ(Where(a), "alpha");
    EXPECT_STREQ(Where(b), "alpha");
    EXPECT_TRUE(a->m_flags & R::kFlagFading);

    // Faded in: the children replace the parent.
    child1.alpha = 255;
    child2.alpha = 255;
    CWorldRenderer::SetupFrame();
    EXPECT_STREQ(Where(parent), "none");
    EXPECT_STREQ(Where(a), "visible");
    EXPECT_STREQ(Where(b), "visible");

    // One child's drawable and model gone: the parent comes back and the model is asked for.
    b->DestroyDrawable();
    SetLoaded(child2, false);
    CWorldRenderer::SetupFrame();
    EXPECT_STREQ(Where(parent), "lod");
    EXPECT_STREQ(Where(a), "visible");
    EXPECT_TRUE(Requested(302));

    // Back again: the children alone.
    SetLoaded(child2, true);
    // The lists are checked only after the second scan, which leaves room for one frame in which
    // the parent is still drawn.
    CWorldRenderer::SetupFrame();
    CWorldRenderer::SetupFrame();
    EXPECT_STREQ(Where(parent), "none");
    EXPECT_STREQ(Where(b), "visible");

    for (CWorldEntity* c : {a, b})
        c->m_lod = nullptr;
    parent->m_lodUsers = 0;
}

TEST_F(WorldRendererTest, TheScanCounterWrapResetsEveryMark)
{
    Model(100, 200, true);
    OpenArchive();
    CWorldEntity* small = PlaceBuilding(100, 0.0f, 50.0f, true);
    // After the wrap the counter restarts at 1, skipping 0. With this mark left in place, the
    // entity would look as if the new scan had already visited it and would be passed over.
    small->m_scanMark = 1;
    CWorldGrid::scanCounter = 0xFFFF;
    CWorldRenderer::SetupFrame();
    EXPECT_EQ(CWorldGrid::scanCounter, 1);
    EXPECT_STREQ(Where(small), "visible") << "its old mark 1 was cleared by the wrap";
    CWorldRenderer::SetupFrame();
    EXPECT_EQ(CWorldGrid::scanCounter, 2);
    EXPECT_STREQ(Where(small), "visible") << "each scan marks once";
}

// Repeat cells recur every 16 columns, so column 135, beyond the grid, shares its cell with column
// 119, where x = 2990 lies. Objects are found through the repeat cells, buildings only through the
// sector itself.
TEST_F(WorldRendererTest, SectorsBeyondTheGridStillGiveTheirRepeatSectorEntities)
{
    Model(100, 100, true);
    OpenArchive();
    // Looking along +x from x = 3480: the sector columns 129 to 135 share repeat cells with 113 to 119.
    PlaceCamera(CVec3(3480.0f, 10.0f, 0.0f), -1.5707963f);
    CObjectEntity* object = new CObjectEntity;
    object->SetModelIndexOnly(100);
    object->SetPosition(CVec3(2990.0f, 10.0f, 0.0f));
    CWorldGrid::AddEntity(object);
    CWorldEntity* building = PlaceBuilding(100, 2990.0f, 10.0f, false);
    CWorldRenderer::SetupFrame();
    // The object is 490 units behind the camera with a draw distance of 100, so no list would show
    // it. The scan mark is the only evidence that it was visited.
    EXPECT_EQ(object->m_scanMark, CWorldGrid::scanCounter);
    EXPECT_NE(building->m_scanMark, CWorldGrid::scanCounter) << "sector 119 itself is not in view";
    CWorldGrid::RemoveEntity(object);
    delete object;
}

TEST_F(WorldRendererTest, TheFadeOptionAndTheFactorsArePublishedForTheNextScan)
{
    Model(100, 500, true);
    OpenArchive();
    CWorldEntity* e = PlaceBuilding(100, 0.0f, 310.0f, true);
    // The option changes here, but the scale in use remains that of full quality until
    // PrepareVisibleEntities runs. Then the band shrinks to nothing, and distance 310, past the
    // normal limit of 300 for this model, goes from fading to not drawn.
    SetQuality(0);
    CWorldRenderer::SetupFrame();
    EXPECT_STREQ(Where(e), "alpha") << "this scan still uses the full fade range";
    EXPECT_FLOAT_EQ(gEntityListFactors.lodFactor, 1.0f);
    CWorldRenderer::PrepareVisibleEntities();
    EXPECT_FLOAT_EQ(CWorldRenderer::fadeRangeScale, 0.0f);
    EXPECT_FLOAT_EQ(gEntityListFactors.fadeFactor, 0.0f);
    CWorldRenderer::SetupFrame();
    EXPECT_STREQ(Where(e), "none");
    SetQuality(1);
    CWorldRenderer::PrepareVisibleEntities();
    EXPECT_FLOAT_EQ(gEntityListFactors.fadeFactor, 0.6f);
}

} // namespace
