/*
 * Checks when collision files are requested, loaded at once and dropped as a point moves over a
 * map. The fixture writes five small .col entries into an archive, and the converter passes their
 * names to the collision store and remembers the slots it gets back. The position tests then give
 * some slots a box, build the area tree, call the store with points and read the outcome from the
 * streamer's records. Boxes must be set before the tree is built.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/camera/GameCamera.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/SgCamera.h"
#include "testkit/SceneDevice.h"
#include "testkit/SceneEngine.h"
#include "StreamerFixture.h"

namespace {

// Collision entries of the archive get their slots from the store, as with the game's converter.
class StoreConverter : public CountingConverter {
public:
    // Keyed by entry name without its extension, so "town.col" is found as "town". The store gives
    // no index back for a name, so this map is how the tests reach an archive slot.
    std::map<std::string, int32_t> slots;
    // GetWorldView copies this out on request, so a test changes what is seen of the player by
    // editing it between calls.
    CStreamerWorldView view;

    void GetWorldView(CStreamerWorldView& out) override { out = view; }

    int32_t AddCollisionSlot(const char* name) override
    {
        int32_t slot = CCollisionFiles::AddSlot(name);
        slots[name] = slot;
        return slot;
    }
};

class CollisionFilesTest : public StreamerFixture {
protected:
    void SetUp() override
    {
        StreamerFixture::SetUp();
        // The converter has to be in place before the archive is added and the streamer
        // initialised, since the entries reach the slots map only through its AddCollisionSlot.
        CResourceStreamer::SetConverter(&m_store);
        CEntityPools::Create();
        currentArea = 0;
        CGameCamera::fadeValue = 0.0f;
        CCollisionTests::Init();
        testkit::ArchiveWriter w;
        uint8_t seed = 1;
        for (const char* name : {"town.col", "gen_int1.col", "procobj.col", "far.col", "ahead.col"})
            w.AddPattern(name, 1, seed++);
        AddArchive("MODELS\\COLL.IMG", w);
        CResourceStreamer::Init();
    }
    void TearDown() override
    {
        CCollisionTests::Shutdown();
        StreamerFixture::TearDown();
        CEntityPools::Destroy();
    }

    // The archive's file of that name, covering [x0, x1] x [y0, y1] once the tree growth of 120 is added.
    int32_t AddFile(const char* name, float x0, float y0, float x1, float y1)
    {
        int32_t slot = m_store.slots.at(name);
        CCollisionFileSlot* s = CCollisionFiles::GetSlot(slot);
        // The sides are pulled in by the growth, so 0 to 1000 is stored as 120 to 880. A side must
        // be longer than 240 or the box turns inside out; the shortest used here, 400, leaves 160.
        s->minX = x0 + 120; s->maxX = x1 - 120; s->minY = y0 + 120; s->maxY = y1 - 120;
        return slot;
    }
    static int32_t Id(int32_t slot) { return CCollisionFiles::FIRST_RESOURCE_ID + slot; }
    static uint8_t State(int32_t slot) { return CResourceStreamer::GetRecord(Id(slot)).state; }
    static bool Requested(int32_t slot) { return State(slot) == RESSTATE_REQUESTED; }

    StoreConverter m_store;
};

TEST_F(CollisionFilesTest, SlotsStartUnknownAndAreNeverFoundByName)
{
    int32_t slot = CCollisionFiles::AddSlot("INT_LA_1");
    const CCollisionFileSlot* s = CCollisionFiles::GetSlot(slot);
    ASSERT_NE(s, nullptr);
    // The range starts inside out, so the first model sets both ends: adding 40 gives 40 to 40,
    // and adding 12 then gives 12 to 40.
    EXPECT_EQ(s->firstModel, 32767);
    EXPECT_EQ(s->lastModel, -32768);
    EXPECT_FLOAT_EQ(s->minX, 1000000.0f);
    EXPECT_TRUE(s->interior);
    EXPECT_FALSE(s->procedural);
    EXPECT_TRUE(CCollisionFiles::GetSlot(CCollisionFiles::AddSlot("Props"))->interior);
    // A suffix is enough to stop "Props" from matching as an interior name. For procedural files
    // the start of the name decides in either letter case, as "PROC_INT2" here and "procobj" in
    // the archive both count.
    EXPECT_FALSE(CCollisionFiles::GetSlot(CCollisionFiles::AddSlot("props3"))->interior);
    EXPECT_TRUE(CCollisionFiles::GetSlot(CCollisionFiles::AddSlot("PROC_INT2"))->procedural);
    EXPECT_EQ(CCollisionFiles::FindSlot("generic"), -1);
    EXPECT_EQ(CCollisionFiles::FindSlot("INT_LA_1"), -1);
    CCollisionFiles::ExtendModelRange(slot, 40);
    CCollisionFiles::ExtendModelRange(slot, 12);
    EXPECT_EQ(s->firstModel, 12);
    EXPECT_EQ(s->lastModel, 40);
    CCollisionFiles::RemoveSlot(slot);
    EXPECT_EQ(CCollisionFiles::GetSlot(slot), nullptr);
}

TEST_F(CollisionFilesTest, ShutdownAfterTheEntityPoolsAreGone)
{
    AddFile("town", 0, 0, 1000, 1000);
    AddFile("far", 2000, 2000, 2500, 2500);
    CCollisionFiles::BuildAreaTree();
    // A game shut-down destroys the pools (and the tree's item lists with them) before the store shuts down.
    CEntityPools::Destroy();
    CCollisionTests::Shutdown();
    EXPECT_EQ(CCollisionFiles::GetSlot(m_store.slots.at("town")), nullptr);
    // TearDown shuts the store down and destroys the pools once more, so both are set up again, in
    // the same order as in SetUp.
    CEntityPools::Create();
    CCollisionTests::Init();
}

TEST_F(CollisionFilesTest, BlockingLoadOnlyWellInsideAnUnloadedFile)
{
    // With the left edge at 0, a point's x is also its depth inside the file: 100 is still too
    // near the edge to force a load, while 110 is deep enough.
    int32_t slot = AddFile("town", 0, 0, 1000, 1000);
    CCollisionFiles::BuildAreaTree();
    // A main camera on a counting device: the "LOADCOL" message is drawn and presented before the load.
    testkit::SceneEngineScope scene;
    testkit::SceneDevice device;
    CGameApp::mainCamera = SgCameraCreate();
    // Only a presented frame changes this, so ending up false proves that the frame came while the
    // file was still unloaded, and staying true means that no such frame was shown.
    bool loadedAtShow = true;
    device.onShow = [&] { loadedAtShow = State(slot) == RESSTATE_LOADED; };
    struct Case { float inside; bool faded; bool blocks; bool screen; };
    const Case cases[] = {{100, false, false, false}, {110, false, true, true}, {110, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inside);
        // Without this the second case would leave the file loaded and the third would have
        // nothing to load.
        CResourceStreamer::RemoveResource(Id(slot));
        m_store.conversions.clear();
        const int shows = device.showCalls;
        loadedAtShow = true;
        // At a fade value of 255 the load still blocks, but no message frame is presented.
        CGameCamera::fadeValue = c.faded ? 255.0f : 0.0f;
        CCollisionFiles::EnsureLoadedAtPlayer(CVec3(c.inside, 500, 0));
        // The blocking load reads the file at once.
        EXPECT_EQ(State(slot) == RESSTATE_LOADED, c.blocks);
        EXPECT_EQ(m_store.CountFor(Id(slot)), c.blocks ? 1 : 0);
        EXPECT_EQ(device.showCalls - shows, c.screen ? 1 : 0);
        EXPECT_EQ(loadedAtShow, !c.screen);
    }
    DestroyCamera(CGameApp::mainCamera);
    CGameApp::mainCamera = nullptr;
}

TEST_F(CollisionFilesTest, LoadAroundFocusLoadsTheFilesAtTheCurrentPlayersFocusAtOnce)
{
    const int32_t town = AddFile("town", 0, 0, 1000, 1000);
    const int32_t far = AddFile("far", 2000, 2000, 2500, 2500);
    CCollisionFiles::BuildAreaTree();
    // The player's ped stands in town, but drives a car far away: the car is the focus.
    CPlayerPedEntity* player = new CPlayerPedEntity(0);
    player->SetPosition(CVec3(500.0f, 500.0f, 0.0f));
    CVehicleEntity* car = new CVehicleEntity;
    car->SetPosition(CVec3(2250.0f, 2250.0f, 0.0f));
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    player->SetVehicle(car);
    CPlayerRecord::currentPlayer = 0;
    CPlayerRecord::ms_players[0].ped = player;
    CCollisionFiles::LoadAroundFocus();
    EXPECT_EQ(State(far), RESSTATE_LOADED);
    EXPECT_NE(State(town), RESSTATE_LOADED);
    // The player record and the ped hold plain pointers, so each is cleared before the object
    // behind it is deleted.
    CPlayerRecord::ms_players[0].ped = nullptr;
    player->SetVehicle(nullptr);
    delete car;
    delete player;
}

TEST_F(CollisionFilesTest, RequestPassRadiusRules)
{
    // The steps below share one streamer and requests stay in its records, so their order matters:
    // a file expected to be left alone must be checked before a step that asks for it.
    int32_t town = AddFile("town", 0, 0, 1000, 1000);
    int32_t interior = AddFile("gen_int1", 0, 0, 1000, 1000);
    int32_t proc = AddFile("procobj", 2000, 2000, 2500, 2500);
    int32_t far = AddFile("far", -2000, -2000, -1500, -1500);
    int32_t ahead = AddFile("ahead", 1100, 0, 1500, 1000);
    CCollisionFiles::BuildAreaTree();

    // Nothing is requested while map streaming is off.
    CResourceStreamer::SetMapStreamingOff(true);
    CCollisionFiles::RequestAround(false, 500, 500);
    EXPECT_FALSE(Requested(town));
    CResourceStreamer::SetMapStreamingOff(false);

    CCollisionFiles::RequestAround(false, 500, 500);
    EXPECT_TRUE(Requested(town));
    EXPECT_FALSE(Requested(interior)); // outdoors
    EXPECT_TRUE(Requested(proc));      // regardless of position
    EXPECT_FALSE(Requested(far));
    EXPECT_FALSE(Requested(ahead));

    // Indoors the interior file is wanted.
    m_store.view.hasPlayer = true;
    m_store.view.playerArea = 3;
    currentArea = 3;
    CCollisionFiles::RequestAround(false, 500, 500);
    EXPECT_TRUE(Requested(interior));

    // A loaded file away from the point is removed unless objects still use it.
    m_store.view.playerArea = currentArea = 0;
    // The slot's flag and the streamer's state are separate, so the test sets the flag by hand and
    // lets the streamer load the resource. The reference then keeps the file although (500, 500)
    // is far outside it.
    CCollisionFiles::GetSlot(far)->loaded = 1;
    CCollisionFiles::AddRef(far);
    CResourceStreamer::RequestResource(Id(far), 0);
    CResourceStreamer::LoadRequestedNow(false);
    ASSERT_EQ(State(far), RESSTATE_LOADED);
    CCollisionFiles::RequestAround(false, 500, 500);
    EXPECT_EQ(State(far), RESSTATE_LOADED);
    CCollisionFiles::RemoveRef(far);
    CCollisionFiles::RequestAround(false, 500, 500);
    EXPECT_EQ(State(far), RESSTATE_NOT_LOADED);

    // Driving fast towards the next file requests it 20 steps ahead.
    m_store.view.playerInVehicle = true;
    // From x 1050 a speed of 3 over 20 steps reaches 1110, just past the file's edge at 1100.
    // Without the look-ahead the point would lie 50 short of it.
    m_store.view.playerVehicleMoveSpeed = CVec3(3, 0, 0);
    CCollisionFiles::RequestAround(false, 1050, 500);
    EXPECT_TRUE(Requested(ahead));
}

TEST_F(CollisionFilesTest, IsLoadedAtLooksWellInside)
{
    int32_t town = AddFile("town", 0, 0, 1000, 1000);
    CCollisionFiles::BuildAreaTree();
    // At 50 inside the edge the file does not count yet, so the answer is true although nothing is
    // loaded.
    EXPECT_TRUE(CCollisionFiles::IsLoadedAt(CVec3(50, 500, 0), -1));
    EXPECT_FALSE(CCollisionFiles::IsLoadedAt(CVec3(500, 500, 0), -1));
    CCollisionFiles::GetSlot(town)->loaded = 1;
    EXPECT_TRUE(CCollisionFiles::IsLoadedAt(CVec3(500, 500, 0), -1));
    // The flag set above satisfies IsLoadedAt, but the request goes by the streamer's record,
    // which still has the file as not loaded.
    CCollisionFiles::RequestAt(CVec3(500, 500, 0), -1);
    EXPECT_TRUE(Requested(town));
}

} // namespace
