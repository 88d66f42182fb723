#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Code/Core/MobileSettings.h"
#include "Code/camera/GameCamera.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgLight.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgTexture.h"
#include "Code/scene/SgWorld.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/RealTimeShadows.h"
#include "Code/worldfx/ShadowStore.h"
#include "tests/Code/Core/WorldTestEntities.h"
#include "tests/Code/scene/SceneFixture.h"

namespace {

// The manager over a started scene engine, with peds and vehicles whose render objects are framed atomics of
// radius 1, placed along the x axis away from the camera at the origin.
class RealTimeShadowsTest : public SceneTest, public WorldFixtureBase {
protected:
    void RegisterPlugins() override
    {
        SgLightModuleAttach();
        SgCameraModuleAttach();
        SgWorldPluginAttach();
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        SetUpWorld();
        savedOption = Option();
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
        CRealTimeShadowManager::Init();
    }
    void TearDown() override
    {
        for (CWorldEntity* e : entities) {
            DropDrawable(e);
            delete e;
        }
        entities.clear();
        CRealTimeShadowManager::Shutdown();
        Option() = savedOption;
        TearDownWorld();
        SceneTest::TearDown();
    }
    static int32_t& Option() { return CMobileSettings::rows[CMobileSettings::kShadows].value; }
    static void DropDrawable(CWorldEntity* e)
    {
        if (e->m_renderObject && e->m_renderObject->type == SG_OBJECT_ATOMIC) {
            SgAtomic* atomic = reinterpret_cast<SgAtomic*>(e->m_renderObject);
            SgFrame* frame = static_cast<SgFrame*>(atomic->base.object.parent);
            SgAtomicSetFrame(atomic, nullptr);
            SgFrameDestroy(frame);
            SgAtomicDestroy(atomic);
        }
        e->m_renderObject = nullptr;
    }
    template <class T>
    T* Make(float x, bool drawable = true)
    {
        T* e = Place<T>(x, 0.0f);
        if (drawable) {
            SgAtomic* atomic = SgAtomicCreate();
            SgAtomicSetFrame(atomic, SgFrameCreate());
            atomic->boundingSphere.radius = 1.0f;
            e->m_renderObject = reinterpret_cast<SgObject*>(atomic);
        }
        entities.push_back(e);
        return e;
    }
    CPedEntity* MakePlayer(float x)
    {
        CPedEntity* ped = Make<TestPed>(x);
        ped->pedType = 0;
        return ped;
    }
    static int32_t SizeOf(const CWorldEntity* e)
    {
        const CRealTimeShadow* r = CRealTimeShadowManager::RecordOf(e);
        return r && r->shadowCamera ? r->shadowCamera->Size() : 0;
    }

    std::vector<CWorldEntity*> entities;
    int32_t savedOption = 0;
};

TEST_F(RealTimeShadowsTest, RecordsAndCamerasAreMadeOnceAndTakenDown)
{
    int32_t sizes[3] = {};
    for (CRealTimeShadow* r : CRealTimeShadowManager::records) {
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r->ownCamera.texture, nullptr);
        EXPECT_EQ(r->ownCamera.camera->projection, SG_CAMERA_PARALLEL);
        EXPECT_EQ(r->ownCamera.camera->frameBuffer->type, SG_RASTER_TYPE_CAMERA_TEXTURE);
        ASSERT_NE(r->light, nullptr);
        EXPECT_FLOAT_EQ(r->light->colour.red, 0.8f);
        EXPECT_EQ(r->useGradient, 1);
        EXPECT_EQ(r->checkOverlayCamera, 4);
        const int32_t size = r->ownCamera.Size();
        sizes[size == 512 ? 0 : size == 256 ? 1 : 2] += size == 512 || size == 256 || size == 16 ? 1 : 100;
    }
    EXPECT_EQ(sizes[0], 4);
    EXPECT_EQ(sizes[1], 8);
    EXPECT_EQ(sizes[2], 28);
    EXPECT_EQ(CRealTimeShadowManager::spareCameras[0].Size(), 128);
    EXPECT_EQ(CRealTimeShadowManager::spareCameras[1].Size(), 128);

    CRealTimeShadow* first = CRealTimeShadowManager::records[0];
    CRealTimeShadowManager::Init();
    EXPECT_EQ(CRealTimeShadowManager::records[0], first);

    // An entity holds its record by a pointer back to it, and an entity that outlives the records lets go of it.
    Option() = 2;
    CVehicleEntity* held = Make<TestVehicle>(5.0f);
    ASSERT_TRUE(CRealTimeShadowManager::RequestShadow(held));
    EXPECT_EQ(held->m_realTimeShadow, 40) << "record 39, the last free one";
    EXPECT_EQ(CRealTimeShadowManager::RecordOf(held)->entity, held);
    CRealTimeShadowManager::Shutdown();
    EXPECT_FALSE(CRealTimeShadowManager::initialised);
    EXPECT_EQ(CRealTimeShadowManager::records[0], nullptr);
    EXPECT_EQ(held->m_realTimeShadow, 0);
    EXPECT_EQ(CRealTimeShadowManager::RecordOf(held), nullptr);
    EXPECT_FALSE(CRealTimeShadowManager::RequestShadow(Make<TestVehicle>(5.0f)));
    CRealTimeShadowManager::Update();
    CRealTimeShadowManager::Init();
    EXPECT_TRUE(CRealTimeShadowManager::initialised);
    EXPECT_TRUE(CRealTimeShadowManager::RequestShadow(held)) << "a new record after the restart";
    ASSERT_EQ(CRealTimeShadowManager::RecordOf(held), CRealTimeShadowManager::records[39]);
    EXPECT_EQ(CRealTimeShadowManager::records[39]->entity, held);
}

// Who may ask, by the shadow option: at 1 only the first player's ped, in record 0; at 2 everyone, from the last
// free record down; at 0 the records are kept but nothing fades in.
TEST_F(RealTimeShadowsTest, TheShadowOptionDecidesWhoGetsARecord)
{
    CPedEntity* player = MakePlayer(3.0f);
    CPedEntity* pedestrian = Make<TestPed>(2.0f);
    CVehicleEntity* car = Make<TestVehicle>(4.0f);

    Option() = 1;
    EXPECT_FALSE(CRealTimeShadowManager::RequestShadow(pedestrian));
    EXPECT_FALSE(CRealTimeShadowManager::RequestShadow(car));
    EXPECT_TRUE(CRealTimeShadowManager::RequestShadow(player));
    EXPECT_EQ(CRealTimeShadowManager::RecordOf(player), CRealTimeShadowManager::records[0]);
    EXPECT_EQ(CRealTimeShadowManager::RecordOf(pedestrian), nullptr);
    CRealTimeShadowManager::Update();
    EXPECT_EQ(CRealTimeShadowManager::records[0]->fade, 10);

    Option() = 2;
    EXPECT_TRUE(CRealTimeShadowManager::RequestShadow(pedestrian));
    EXPECT_EQ(CRealTimeShadowManager::RecordOf(pedestrian), CRealTimeShadowManager::records[39]);
    EXPECT_TRUE(CRealTimeShadowManager::RequestShadow(car));
    EXPECT_EQ(CRealTimeShadowManager::RecordOf(car), CRealTimeShadowManager::records[38]);
    // Asking again keeps the record.
    EXPECT_TRUE(CRealTimeShadowManager::RequestShadow(car));
    EXPECT_EQ(CRealTimeShadowManager::RecordOf(car), CRealTimeShadowManager::records[38]);

    Option() = 0;
    CRealTimeShadow* carRecord = CRealTimeShadowManager::RecordOf(car);
    CRealTimeShadowManager::Update();
    EXPECT_EQ(carRecord->fade, 0);
    EXPECT_EQ(carRecord->entity, car);
    EXPECT_EQ(carRecord->usedThisFrame, 1);

    // Only an atomic or a clump can be drawn: anything else gets no record.
    Option() = 2;
    CVehicleEntity* bare = Make<TestVehicle>(1.0f, false);
    EXPECT_FALSE(CRealTimeShadowManager::RequestShadow(bare));
    SgLight* light = SgLightCreate(SG_LIGHT_DIRECTIONAL);
    bare->m_renderObject = reinterpret_cast<SgObject*>(light);
    EXPECT_FALSE(CRealTimeShadowManager::RequestShadow(bare));
    bare->m_renderObject = nullptr;
    SgLightDestroy(light);
    EXPECT_EQ(CRealTimeShadowManager::RecordOf(bare), nullptr);
    int32_t bound = 0;
    for (CRealTimeShadow* r : CRealTimeShadowManager::records)
        bound += r->entity != nullptr;
    EXPECT_EQ(bound, 3);
}

// With five vehicles near the camera the nearest four take the 512 cameras; every record then takes the next camera
// in order, so the fifth vehicle, the player and a nearer pedestrian get 256 ones.
TEST_F(RealTimeShadowsTest, TheNearestVehiclesTakeTheBigCameras)
{
    Option() = 2;
    CPedEntity* player = MakePlayer(30.0f);
    CPedEntity* pedestrian = Make<TestPed>(0.5f);
    std::vector<CVehicleEntity*> cars;
    for (float x : {5.0f, 2.0f, 4.0f, 1.0f, 3.0f})
        cars.push_back(Make<TestVehicle>(x));
    for (CWorldEntity* e : entities)
        ASSERT_TRUE(CRealTimeShadowManager::RequestShadow(e));
    CRealTimeShadowManager::Update();

    EXPECT_EQ(SizeOf(cars[3]), 512);   // at 1
    EXPECT_EQ(SizeOf(cars[1]), 512);   // at 2
    EXPECT_EQ(SizeOf(cars[4]), 512);   // at 3
    EXPECT_EQ(SizeOf(cars[2]), 512);   // at 4
    EXPECT_EQ(SizeOf(cars[0]), 256);   // at 5
    EXPECT_EQ(SizeOf(player), 256);
    EXPECT_EQ(SizeOf(pedestrian), 256);
    EXPECT_EQ(CRealTimeShadowManager::records[0]->entity, player);
    EXPECT_EQ(CRealTimeShadowManager::records[1]->entity, pedestrian);
    EXPECT_EQ(CRealTimeShadowManager::records[2]->entity, cars[3]);
    std::set<const CShadowCamera*> cameras;
    for (CRealTimeShadow* r : CRealTimeShadowManager::records)
        cameras.insert(r->shadowCamera);
    EXPECT_EQ(cameras.size(), 40u);
    EXPECT_EQ(cameras.count(nullptr), 0u);
    for (CRealTimeShadow* r : CRealTimeShadowManager::records) {
        EXPECT_EQ(r->usedThisFrame, 0);
        if (r->entity) {
            EXPECT_EQ(r->fade, 10);
        }
    }

    // The camera looks at the silhouette from half its far clip, 2.2 radii deep.
    const CRealTimeShadow* near = CRealTimeShadowManager::RecordOf(cars[3]);
    EXPECT_FLOAT_EQ(near->sphere[3], 1.0f);
    EXPECT_FLOAT_EQ(SgCameraGetFarClip(near->ownCamera.camera), 2.2f);
}

// A clump is measured in its own space whatever frame its atomic hangs from: the player's built body is an atomic
// one frame below the clump's frame, which stands where the ped stands.
TEST_F(RealTimeShadowsTest, AClumpsSphereIsInTheClumpsSpace)
{
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "atomic below the clump's frame" : "atomic on the clump's frame");
        CPedEntity* player = MakePlayer(30.0f);
        DropDrawable(player);
        SgClump* clump = SgClumpCreate();
        SgFrame* root = SgFrameCreate();
        const SgV3d at{30.0f, 0.0f, 0.0f};
        SgFrameTranslate(root, &at, SG_COMBINE_REPLACE);
        SgClumpSetFrame(clump, root);
        SgFrame* own = root;
        if (nested) {
            own = SgFrameCreate();
            SgFrameAddChild(root, own);
        }
        SgAtomic* atomic = SgAtomicCreate();
        SgAtomicSetFrame(atomic, own);
        atomic->boundingSphere.center = {0.0f, 0.1f, 0.5f};
        atomic->boundingSphere.radius = 1.0f;
        SgClumpAddAtomic(clump, atomic);
        player->m_renderObject = reinterpret_cast<SgObject*>(clump);

        ASSERT_TRUE(CRealTimeShadowManager::RequestShadow(player));
        const CRealTimeShadow* record = CRealTimeShadowManager::RecordOf(player);
        ASSERT_NE(record, nullptr);
        EXPECT_NEAR(record->sphere[0], 0.0f, 1e-5f);
        EXPECT_NEAR(record->sphere[1], 0.1f, 1e-5f);
        EXPECT_NEAR(record->sphere[2], 0.5f, 1e-5f);
        EXPECT_FLOAT_EQ(record->sphere[3], 1.0f);
        EXPECT_NEAR(record->worldCentre.x, 30.0f, 1e-4f);

        std::erase(entities, static_cast<CWorldEntity*>(player));
        player->m_renderObject = nullptr;
        delete player;
        SgClumpDestroy(clump);
    }
}

// A record that drops out of the twelve nearest fades by 10 each frame and lets its entity go at 0; one beyond them
// from the start never shows; a destroyed entity lets go at once.
TEST_F(RealTimeShadowsTest, FarRecordsFadeOutAndAreReleased)
{
    Option() = 2;
    CVehicleEntity* far = Make<TestVehicle>(100.0f);
    for (int32_t frame = 0; frame < 12; ++frame) {
        ASSERT_TRUE(CRealTimeShadowManager::RequestShadow(far));
        CRealTimeShadowManager::Update();
    }
    CRealTimeShadow* record = CRealTimeShadowManager::RecordOf(far);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->fade, 100);

    std::vector<CVehicleEntity*> near;
    for (int32_t i = 0; i < 12; ++i)
        near.push_back(Make<TestVehicle>(1.0f + static_cast<float>(i)));
    for (int32_t frame = 1; frame <= 10; ++frame) {
        for (CWorldEntity* e : entities)
            CRealTimeShadowManager::RequestShadow(e);
        CRealTimeShadowManager::Update();
        if (frame < 10) {
            EXPECT_EQ(record->entity, far) << frame;
            EXPECT_EQ(record->fade, 100 - 10 * frame) << frame;
        }
    }
    EXPECT_EQ(record->entity, nullptr);
    EXPECT_EQ(CRealTimeShadowManager::RecordOf(far), nullptr);
    // Position 12 (the twelfth vehicle, behind the empty player record) never faded in and was let go.
    EXPECT_EQ(CRealTimeShadowManager::RecordOf(near[11]), nullptr);
    EXPECT_EQ(CRealTimeShadowManager::RecordOf(near[10])->fade, 100);

    CRealTimeShadow* kept = CRealTimeShadowManager::RecordOf(near[0]);
    ASSERT_NE(kept, nullptr);
    std::erase(entities, static_cast<CWorldEntity*>(near[0]));
    DropDrawable(near[0]);
    delete near[0];
    EXPECT_EQ(kept->entity, nullptr);
    CRealTimeShadowManager::Update();
}

// The player's shadow is queued as a kind-3 frame shadow carrying its record, cast away from the sun, as strong as
// the record's fade; the light and the camera look along the sun. Without a record nothing is queued.
TEST_F(RealTimeShadowsTest, TheQueuedShadowFallsAwayFromTheSunAtTheRecordsFade)
{
    Option() = 1;
    ResetPlayerRecords();
    CPedEntity* player = MakePlayer(0.0f);
    CPlayerRecord::ms_players[0].ped = player;
    CVec3 root;
    player->BoneWorldPosition(root, 0, false);
    CGameCamera::cameraMatrix.position = root;
    CShadowStore::PurgeStaticShadows();
    const uint16_t savedStrength = CEnvironmentCycle::current.shadowStrength;
    CEnvironmentCycle::current.shadowStrength = 200;
    const int32_t savedSun = CEnvironmentCycle::sunIndex;
    float* sun = CEnvironmentCycle::sunDirections[CEnvironmentCycle::sunIndex];
    const float savedDirection[3] = {sun[0], sun[1], sun[2]};
    sun[0] = 0.0f, sun[1] = 0.6f, sun[2] = 0.8f;   // high in the north

    CShadowStore::numFrameShadows = 0;
    EXPECT_EQ(CShadowStore::QueueRealTimeShadow(player), 0);
    EXPECT_EQ(CShadowStore::numFrameShadows, 0);

    for (int32_t frame = 0; frame < 5; ++frame) {
        ASSERT_TRUE(CRealTimeShadowManager::RequestShadow(player));
        CShadowStore::numFrameShadows = 0;
        CRealTimeShadowManager::Update();
    }
    CRealTimeShadow* record = CRealTimeShadowManager::RecordOf(player);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->fade, 50);
    ASSERT_EQ(CShadowStore::numFrameShadows, 1) << "the update queued it";
    const CFrameShadow& shadow = CShadowStore::frameShadows[0];
    EXPECT_EQ(shadow.kind, 3);
    EXPECT_EQ(shadow.realTimeSource, record);
    EXPECT_EQ(shadow.texture, record->GetTexture());
    EXPECT_EQ(shadow.intensity, 100) << "half faded in";
    EXPECT_EQ(shadow.depth, 4.0f);
    EXPECT_NEAR(shadow.position.z, std::max(player->GetPosition().z, root.z) - 0.85f, 1e-4f);

    // The camera looks down and away from the sun: its horizontal part points south, and the shadow lies that way.
    const SgMatrix& m = SgCameraGetFrame(record->shadowCamera->camera)->modelling;
    EXPECT_NEAR(m.at.x, 0.0f, 1e-4f);
    EXPECT_LT(m.at.y, 0.0f);
    EXPECT_LT(shadow.position.y, root.y);
    EXPECT_NEAR(shadow.position.x, root.x, 1e-4f);
    EXPECT_GT(shadow.front[1], 0.0f) << "the front axis points back towards the sun";
    EXPECT_NEAR(shadow.side[1], 0.0f, 1e-4f);

    sun[0] = savedDirection[0], sun[1] = savedDirection[1], sun[2] = savedDirection[2];
    CEnvironmentCycle::sunIndex = savedSun;
    CEnvironmentCycle::current.shadowStrength = savedStrength;
    CShadowStore::numFrameShadows = 0;
    ResetPlayerRecords();
}

} // namespace
