/*
 * Checks when CPedSpawner removes peds and objects and when it swaps dummies for objects and back.
 * Most tests set up one case at a time: they place an entity at a distance from the focus, set
 * clock, camera and flags, run one spawner step and ask the pool whether the entity still exists.
 * The rules depend on static state such as the game time, frame counter, camera matrix, model id
 * table, kill frenzy and gang fight, which the fixtures set and put back. The derived fixtures add
 * a running scene engine for fading peds, or box and sphere models for objects and dummies.
 */
#include <gtest/gtest.h>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/DummyEntity.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/render/GamePlugins.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/SgAnim.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "testkit/SceneDevice.h"

namespace {

// Large enough that the longest age used below can be subtracted without wrapping: 100000 - 30001
// = 69999.
constexpr uint32_t kNow = 100000;
// Standing 5000 below the ground, a camera that sees 1 unit around itself has none of the test
// entities in view.
const CVec3 kFarAway(0.0f, 0.0f, -5000.0f);

// The active view's look flags: bit 0 behind, bit 1 left, bit 2 right.
void LookFlags(uint8_t bits)
{
    // Each call writes the three flags, so LookFlags(0) also clears what an earlier case left
    // behind.
    CCameraView& v = CGameCamera::ActiveView();
    v.lookingBehind = (bits & 1) != 0;
    v.lookingLeft = (bits & 2) != 0;
    v.lookingRight = (bits & 4) != 0;
}

// The focus is the origin (no player); the camera sees what lies within 1 of the point it stands at.
class PedRemovalTest : public ::testing::Test, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        CGameCamera::SetSphereTestRadius(1.0f);
        CGameCamera::cameraMatrix.position = kFarAway;
        CGameCamera::ActiveView().mode = 4;
        LookFlags(0);
        CFrameClock::gameTimeMs = kNow;
        currentArea = 0;
        CModelIdTable::Reset();
    }
    void TearDown() override
    {
        // Kept entities go first and leave the list before the pools are swept, so that no entity
        // is deleted twice.
        for (auto it = entities.rbegin(); it != entities.rend(); ++it) {
            CWorldGrid::RemoveEntity(*it);
            delete *it;
        }
        entities.clear();
        ClearPool(CEntityPools::ms_vehiclePool);
        ClearPool(CEntityPools::ms_pedPool);
        ClearPool(CEntityPools::ms_objectPool);
        ClearPool(CEntityPools::ms_dummyPool);
        // Camera, frenzy, gang fight and model ids are static and would carry over into the next
        // test if they were not put back here.
        CGameCamera::SetSphereTestRadius(0.0f);
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
        CGameCamera::ActiveView().mode = 4;
        LookFlags(0);
        CKillFrenzy::state = CKillFrenzy::STATE_IDLE;
        CGangWarManager::fightState = 0;
        CModelIdTable::Reset();
        TearDownWorld();
    }
    // Deletes whatever the pool still holds, mission and owned entities included, and skips free
    // slots. Tests also use it between cases; pointers into that pool are invalid afterwards.
    static void ClearPool(CEntityPool* pool)
    {
        for (int32_t i = pool->m_count - 1; i >= 0; --i) {
            if (!pool->IsInUse(i))
                continue;
            CWorldEntity* e = static_cast<CWorldEntity*>(pool->Slot(i));
            CWorldGrid::RemoveEntity(e);
            delete e;
        }
    }
    // A ped the population may delete (not kept by the fixture).
    CPedEntity* LoosePed(int32_t type, const CVec3& at)
    {
        CPedEntity* p = new CPedEntity(type);
        p->SetModelIndexOnly(kPedModel);
        p->GetFullMatrix().position = at;
        CWorldGrid::AddEntity(p);
        return p;
    }
    // Works from the address alone and does not read the entity, so it may be asked about one that
    // was just deleted. The answer is only good until a new entity takes the same slot.
    static bool IsLive(const CEntityPool* pool, const void* e) { return pool->IsInUse(pool->IndexOf(e)); }
    // Moving the camera onto a point puts that point in view, since the sphere test reaches 1
    // unit.
    static void Look(const CVec3& at) { CGameCamera::cameraMatrix.position = at; }
};

// ---- Peds ----

TEST_F(PedRemovalTest, ProcessPedByDistanceViewTypeTimersAndCamera)
{
    // HELD_4 and HELD_10 mean the hold time was renewed to 4000 or 10000 past now. KEPT means the
    // ped stayed and its hold time was not touched, and MARKED adds the flag for removal to that.
    enum Outcome { KEPT, DELETED, MARKED, HELD_4, HELD_10 };
    // Single bits, so that a case can combine them, as the vehicle link row does.
    enum : uint32_t { FAR_ONLY = 1, VEHICLE_LINK = 2, LINK_FLAG = 4, MISSION = 8, IN_VEHICLE = 16, ATTACHED = 32 };
    struct Case {
        const char* what;
        int32_t type;
        float distance;
        bool inView;
        int32_t hold;   // removal hold time relative to now
        int16_t mode;
        uint8_t viewFlags;
        // The distance counts multiplied by this factor: 200 at factor 0.3 is treated like 60,
        // which is the middle ring.
        float factor;
        uint32_t extra;
        Outcome outcome;
    };
    // For a plain ped 20 is near, 50 lies in the middle ring and 76 in the outer one. Near peds,
    // or middle ones in view, get a new hold. In the middle ring an unseen ped goes once its hold
    // has passed, where a hold equal to now still protects it. In the outer ring the hold no
    // longer counts. Gang types shift the rings by 30: 54 acts like 24 and is near, 100 like 70,
    // 106 like 76.
    const Case cases[] = {
        {"near street ped", 4, 20, false, -1, 4, 0, 1.0f, 0, HELD_4},
        {"near police", 6, 25, false, -1, 4, 0, 1.0f, 0, HELD_10},
        {"middle ring in view", 4, 50, true, -1, 4, 0, 1.0f, 0, HELD_4},
        {"police middle ring in view", 6, 50, true, -1, 4, 0, 1.0f, 0, HELD_10},
        {"middle ring still held", 4, 50, false, 1, 4, 0, 1.0f, 0, KEPT},
        {"middle ring hold at now", 4, 50, false, 0, 4, 0, 1.0f, 0, KEPT},
        {"middle ring hold passed", 4, 50, false, -1, 4, 0, 1.0f, 0, DELETED},
        {"camera mode 7", 4, 50, false, -1, 7, 0, 1.0f, 0, KEPT},
        {"camera mode 39", 4, 50, false, -1, 39, 0, 1.0f, 0, KEPT},
        {"camera mode 46", 4, 50, false, -1, 46, 0, 1.0f, 0, KEPT},
        {"camera looking behind", 4, 50, false, -1, 4, 0x01, 1.0f, 0, KEPT},
        {"camera looking right", 4, 50, false, -1, 4, 0x04, 1.0f, 0, KEPT},
        {"outer ring out of view", 4, 76, false, 1000, 4, 0, 1.0f, 0, DELETED},
        {"outer ring in view", 4, 76, true, 1000, 7, 0, 1.0f, 0, MARKED},
        {"far-ring flag in the middle", 4, 100, false, 1000, 4, 0, 1.0f, FAR_ONLY, KEPT},
        {"far-ring flag beyond 105", 4, 106, false, 1000, 4, 0, 1.0f, FAR_ONLY, DELETED},
        {"gang member 30 farther", 7, 100, false, 1000, 4, 0, 1.0f, 0, KEPT},
        {"gang member beyond", 16, 106, false, 1000, 4, 0, 1.0f, 0, DELETED},
        {"gang member near", 9, 54, false, -1, 4, 0, 1.0f, 0, HELD_4},
        {"removal factor 0.3", 6, 200, true, -1, 4, 0, 0.3f, 0, HELD_10},
        {"vehicle link kept", 4, 500, false, -1, 4, 0, 1.0f, LINK_FLAG | VEHICLE_LINK, HELD_4},
        {"link flag without link", 4, 500, false, -1, 4, 0, 1.0f, LINK_FLAG, DELETED},
        {"link without flag", 4, 500, false, -1, 4, 0, 1.0f, VEHICLE_LINK, DELETED},
        {"mission ped", 4, 500, false, -1, 4, 0, 1.0f, MISSION, KEPT},
        {"player type", 1, 500, false, -1, 4, 0, 1.0f, 0, KEPT},
        {"in a vehicle", 4, 500, false, -1, 4, 0, 1.0f, IN_VEHICLE, KEPT},
        {"attached to a vehicle", 4, 500, false, -1, 4, 0, 1.0f, ATTACHED, KEPT},
    };
    // Serves as link and attachment target for the cases below, and outlives the peds that point
    // to it.
    CVehicleEntity* car = Vehicle(kPedModel, CVec3(0.0f, 0.0f, -100.0f));
    for (const Case& c : cases) {
        const CVec3 at(c.distance, 0.0f, 1.0f);
        CPedEntity* ped = LoosePed(c.type, at);
        ped->removalHoldTime = static_cast<int32_t>(kNow) + c.hold;
        ped->removalDistanceFactor = c.factor;
        ped->SetPedFlag(PED_FLAG_KEEP_TO_FAR_RADIUS, c.extra & FAR_ONLY);
        ped->SetPedFlag(PED_FLAG_KEPT_BY_VEHICLE_LINK, c.extra & LINK_FLAG);
        ped->secondVehicleLink = (c.extra & VEHICLE_LINK) ? car : nullptr;
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, c.extra & IN_VEHICLE);
        ped->attachedTo = (c.extra & ATTACHED) ? car : nullptr;
        if (c.extra & MISSION)
            ped->creatorKind = PED_CREATOR_MISSION;
        CGameCamera::ActiveView().mode = c.mode;
        LookFlags(c.viewFlags);
        // In view means the camera stands exactly on the ped.
        Look(c.inView ? at : kFarAway);

        CPedSpawner::ProcessPed(ped, CVec3(0.0f, 0.0f, 0.0f));

        // The ped may be gone now, so nothing may be read from it until this is known.
        const bool live = IsLive(CEntityPools::ms_pedPool, ped);
        EXPECT_EQ(live, c.outcome != DELETED) << c.what;
        if (!live)
            continue;
        EXPECT_EQ(ped->HasPedFlag(PED_FLAG_REMOVE_WHEN_UNSEEN), c.outcome == MARKED) << c.what;
        // KEPT and MARKED expect the hold the case started with. For HELD_4 the field must read
        // 100000 + 4000, whatever it was before.
        const int32_t hold = c.outcome == HELD_4 ? 4000 : (c.outcome == HELD_10 ? 10000 : c.hold);
        EXPECT_EQ(ped->removalHoldTime, static_cast<int32_t>(kNow) + hold) << c.what;
        // Links and the in-vehicle flag are artificial here: no vehicle seats this ped. They are
        // cleared so that its destructor does not act on them.
        ped->secondVehicleLink = nullptr;
        ped->attachedTo = nullptr;
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
        CWorldGrid::RemoveEntity(ped);
        delete ped;
    }
}

TEST_F(PedRemovalTest, DeadPedsGoAfterTheirTimeShorterInFrenziesAndGangFights)
{
    struct Case {
        uint32_t deadFor;
        bool frenzy, gangFight, removed;
    };
    // Each limit is tested at its last kept and first removed millisecond: 30000 normally, 15000
    // in a frenzy, 8000 in a gang fight. The last row shows that a frenzy alone does not bring the
    // limit of 8000.
    const Case cases[] = {
        {30000, false, false, false}, {30001, false, false, true}, {15000, true, false, false},
        {15001, true, false, true},   {8000, false, true, false},  {8001, false, true, true},
        {8001, true, false, false},
    };
    for (const Case& c : cases) {
        CKillFrenzy::state = c.frenzy ? CKillFrenzy::STATE_RUNNING : CKillFrenzy::STATE_IDLE;
        CGangWarManager::fightState = c.gangFight;
        // At a distance of 5 a living ped would be near and get a new hold, so a removal here
        // comes from the time since death alone.
        CPedEntity* ped = LoosePed(4, CVec3(5.0f, 0.0f, 1.0f));
        ped->pedState = PED_DEAD;
        // For a dead ped this field holds the game time of death, not a countdown: 30001 ms ago is
        // stored as 69999.
        ped->bloodyFootprintCountdown = static_cast<int32_t>(kNow - c.deadFor);
        // Without a clump a marked ped has nothing left to fade and goes on the same step.
        CPedSpawner::ProcessPed(ped, CVec3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(IsLive(CEntityPools::ms_pedPool, ped), !c.removed) << c.deadFor;
        if (IsLive(CEntityPools::ms_pedPool, ped)) {
            EXPECT_FALSE(ped->HasPedFlag(PED_FLAG_REMOVE_WHEN_UNSEEN));
            CWorldGrid::RemoveEntity(ped);
            delete ped;
        }
    }
}

TEST_F(PedRemovalTest, PoolReliefDeletesTheDisposablePedNearestTheCameraWhenFewSlotsAreFree)
{
    CEntityPool* pool = CEntityPools::ms_pedPool;
    Look(CVec3(0.0f, 0.0f, 0.0f));
    // The player and the mission ped stand closer to the camera than the disposable one, so they
    // can only survive because relief passes them over.
    CPedEntity* player = LoosePed(0, CVec3(0.5f, 0.0f, 1.0f));
    CPedEntity* mission = LoosePed(4, CVec3(1.0f, 0.0f, 1.0f));
    mission->creatorKind = PED_CREATOR_MISSION;
    CPedEntity* nearest = LoosePed(4, CVec3(2.0f, 0.0f, 1.0f));
    // Fills the pool until exactly eight slots are free. The fillers stand at 30, farther away
    // than the ped that should go.
    while (pool->m_count - pool->CountInUse() > 8)
        LoosePed(5, CVec3(30.0f, 0.0f, 1.0f));

    // 13 & 7 is 5, a frame on which relief may run, so only the number of free slots holds it back
    // here.
    CFrameClock::frameCounter = 13;
    CPedSpawner::RelievePedPool();
    EXPECT_TRUE(IsLive(pool, nearest)) << "eight free slots are enough";

    // Seven free slots remain, which is few enough. The next call is on frame 12, where 12 & 7 is
    // 4, and must still do nothing.
    LoosePed(5, CVec3(30.0f, 0.0f, 1.0f));
    CFrameClock::frameCounter = 12;
    CPedSpawner::RelievePedPool();
    EXPECT_TRUE(IsLive(pool, nearest)) << "only on frames whose counter & 7 is 5";

    CFrameClock::frameCounter = 13;
    CPedSpawner::RelievePedPool();
    EXPECT_FALSE(IsLive(pool, nearest));
    EXPECT_TRUE(IsLive(pool, player));
    EXPECT_TRUE(IsLive(pool, mission));
}

TEST_F(PedRemovalTest, RemovingAllDisposablePedsKeepsPlayersAndOwnedPeds)
{
    CPedEntity* player = LoosePed(0, CVec3(0.0f, 0.0f, 1.0f));
    CPedEntity* mission = LoosePed(4, CVec3(1.0f, 0.0f, 1.0f));
    mission->creatorKind = PED_CREATOR_MISSION;
    CPedEntity* owned = LoosePed(4, CVec3(2.0f, 0.0f, 1.0f));
    owned->creatorKind = PED_CREATOR_OWNED;
    LoosePed(4, CVec3(3.0f, 0.0f, 1.0f));
    LoosePed(7, CVec3(4.0f, 0.0f, 1.0f));
    CPedSpawner::RemoveAllDisposablePeds();
    // Five peds were made and the two plain ones went, leaving the player, the mission ped and the
    // owned ped.
    EXPECT_EQ(CEntityPools::ms_pedPool->CountInUse(), 3);
    EXPECT_TRUE(IsLive(CEntityPools::ms_pedPool, player));
    EXPECT_TRUE(IsLive(CEntityPools::ms_pedPool, mission));
    EXPECT_TRUE(IsLive(CEntityPools::ms_pedPool, owned));
}

// Peds with a clump that carries the game's alpha.
class PedRemovalClumpTest : public PedRemovalTest {
protected:
    int32_t display = 0;
    testkit::SceneDevice* device = nullptr;

    // The plugins attach after the engine's init and before it opens, ahead of the first clump, so
    // that clumps are created with room for the alpha. The world is set up last, on a running
    // engine.
    void SetUp() override
    {
        ASSERT_EQ(SgEngineInit(nullptr, 0, 0x400000), 1);
        testkit::AttachSceneObjectModules();
        ASSERT_EQ(SgAnimToolkitPluginAttach(), 1);
        ASSERT_EQ(SgAnimPluginAttach(), 1);
        ASSERT_EQ(AnimClumpPluginAttach(), 1);
        ASSERT_EQ(AttachGamePlugins(), 1);
        ASSERT_EQ(SgEngineOpen(&display), 1);
        ASSERT_EQ(SgEngineStart(), 1);
        device = new testkit::SceneDevice;
        PedRemovalTest::SetUp();
    }
    // Runs SetUp backwards: the world goes first, so that peds holding clumps are deleted while
    // the engine still runs, then the device, then the engine.
    void TearDown() override
    {
        PedRemovalTest::TearDown();
        delete device;
        SgEngineStop();
        SgEngineClose();
        SgEngineTerm();
    }
    // The clump has a frame but no geometry, which is enough to carry an alpha. The ped holds it
    // from here on; the tests do not destroy it themselves.
    CPedEntity* ClumpPed(const CVec3& at)
    {
        CPedEntity* ped = LoosePed(4, at);
        SgClump* clump = SgClumpCreate();
        SgClumpSetFrame(clump, SgFrameCreate());
        ped->m_renderObject = reinterpret_cast<SgObject*>(clump);
        return ped;
    }
};

TEST_F(PedRemovalClumpTest, AMarkedPedIsDeletedOnTheStepItsAlphaReachesZero)
{
    CPedEntity* ped = ClumpPed(CVec3(5.0f, 0.0f, 1.0f));
    ped->pedState = PED_DEAD;
    // One millisecond past the limit of 30000, so the first step marks the ped. With alpha 16 left
    // it is not deleted yet.
    ped->bloodyFootprintCountdown = static_cast<int32_t>(kNow - 30001);
    SetClumpAlpha(ped->GetClump(), 16);
    CPedSpawner::ProcessPed(ped, CVec3(0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(IsLive(CEntityPools::ms_pedPool, ped)) << "still fading";
    EXPECT_TRUE(ped->HasPedFlag(PED_FLAG_REMOVE_WHEN_UNSEEN));
    // The ped's own step fades it out.
    ped->ControlStep();
    ped->ControlStep();
    ASSERT_EQ(GetClumpAlpha(ped->GetClump()), 0);
    CPedSpawner::ProcessPed(ped, CVec3(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(IsLive(CEntityPools::ms_pedPool, ped));

    // A far ped in view is marked and kept until it has faded out as well.
    CPedEntity* far = ClumpPed(CVec3(90.0f, 0.0f, 1.0f));
    SetClumpAlpha(far->GetClump(), 255);
    // 90 lies in the outer ring, where an unseen ped would be deleted at once. The camera is put
    // on it to get the mark instead.
    Look(far->GetPosition());
    CPedSpawner::ProcessPed(far, CVec3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(IsLive(CEntityPools::ms_pedPool, far));
    EXPECT_TRUE(far->HasPedFlag(PED_FLAG_REMOVE_WHEN_UNSEEN));
    // No control step ran in between, so the alpha is still 255 and a second pass over the marked
    // ped must not delete it.
    CPedSpawner::ProcessPed(far, CVec3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(IsLive(CEntityPools::ms_pedPool, far));
}

// ---- Objects and dummies ----

class ObjectRefreshTest : public PedRemovalTest {
protected:
    int32_t boxModel = 0;
    int32_t sphereModel = 0;
    CAtomicModelDef sphereDef;
    CCollisionShape sphereShape;

    void SetUp() override
    {
        PedRemovalTest::SetUp();
        boxModel = BoxModel(CVec3(-0.5f, -0.5f, 0.0f), CVec3(0.5f, 0.5f, 1.0f));
        // A vehicle of one sphere of radius 1.5 around its position.
        sphereModel = kFirstBoxModel + kMaxBoxModels - 1;
        // The storage has to exist before the sphere is written. Bounds and the not-empty flag are
        // set by hand to match it: center height 0.5 and radius 1.5 give a box from -1 to 2 in z.
        sphereShape.AllocateData(1, 0, 0, 0, 0, false);
        sphereShape.data->spheres[0].Set(CVec3(0.0f, 0.0f, 0.5f), 1.5f, 0, 0, 0xff);
        sphereShape.box.Set(CVec3(-1.5f, -1.5f, -1.0f), CVec3(1.5f, 1.5f, 2.0f));
        sphereShape.sphere.Set(CVec3(0.0f, 0.0f, 0.5f), 1.5f);
        sphereShape.flags |= COLSHAPE_NOT_EMPTY;
        sphereDef.SetCollision(&sphereShape, false);
        CModelDefStore::ms_models[sphereModel] = &sphereDef;
    }
    void TearDown() override
    {
        // The vehicles using this model are deleted first; only then are its table entry and its
        // collision data taken away.
        PedRemovalTest::TearDown();
        CModelDefStore::ms_models[sphereModel] = nullptr;
        sphereShape.RemoveData();
    }
    // A negative model stands for the default box. The area is set before the dummy enters the
    // world grid.
    CDummyEntity* Dummy(const CVec3& at, int32_t model = -1, uint8_t area = 0)
    {
        CDummyEntity* d = new CDummyEntity;
        d->SetModelIndexOnly(model < 0 ? boxModel : model);
        d->SetPosition(at);
        d->m_area = area;
        CWorldGrid::AddEntity(d);
        return d;
    }
    // The owner kind decides how ProcessObject treats the result: the tests use 1 for objects made
    // from dummies, 3 for temporary ones, and 2, 4, 5 and 6 for those it leaves alone.
    CObjectEntity* Object(const CVec3& at, uint8_t owner, int32_t model = -1)
    {
        CObjectEntity* o = new CObjectEntity;
        o->SetModelIndexOnly(model < 0 ? boxModel : model);
        o->SetPosition(at);
        o->ownerKind = owner;
        CWorldGrid::AddEntity(o);
        return o;
    }
    // Not kept by the fixture: a test deletes it itself or leaves it to ClearPool in TearDown.
    CVehicleEntity* LooseVehicle(const CVec3& at)
    {
        CVehicleEntity* v = new CVehicleEntity;
        v->SetModelIndexOnly(sphereModel);
        v->GetFullMatrix().position = at;
        CWorldGrid::AddEntity(v);
        return v;
    }
    // The object a dummy became, if any.
    static CObjectEntity* ObjectOf(const CDummyEntity* dummy)
    {
        const CEntityPool* pool = CEntityPools::ms_objectPool;
        for (int32_t i = 0; i < pool->m_count; ++i) {
            if (!pool->IsInUse(i))
                continue;
            CObjectEntity* o = static_cast<CObjectEntity*>(pool->Slot(i));
            // Compares pointers only, without reading the dummy.
            if (o->sourceDummy == dummy)
                return o;
        }
        return nullptr;
    }
};

TEST_F(ObjectRefreshTest, DummiesBecomeObjectsWithinTheirExchangeDistance)
{
    // Writing the id into the table is what gives this box the longer exchange distance; the shape
    // itself plays no part.
    CModelIdTable::ids[CModelIdTable::MilSamsite] = static_cast<int16_t>(BoxModel(CVec3(0, 0, 0), CVec3(1, 1, 1)));
    struct Case {
        float distance;
        int32_t model;
        uint8_t area;
        bool active;
        bool converted;
    };
    const int32_t sam = CModelIdTable::ids[CModelIdTable::MilSamsite];
    // The default distance ends below 80, so 79 converts and 80 does not; the special model
    // converts at 749 but not at 751. With current area 0, a dummy in area 13 converts as well
    // while one in area 3 does not. The last row is close enough but invisible.
    const Case cases[] = {
        {79.0f, -1, 0, true, true},   {80.0f, -1, 0, true, false}, {749.0f, sam, 0, true, true},
        {751.0f, sam, 0, true, false}, {10.0f, -1, 13, true, true}, {10.0f, -1, 3, true, false},
        {10.0f, -1, 0, false, false},
    };
    for (const Case& c : cases) {
        CDummyEntity* d = Dummy(CVec3(c.distance, 0.0f, 0.0f), c.model, c.area);
        // A dummy counts as active while its visible flag is set. Conversion clears the flag, so
        // the same dummy is not converted twice.
        if (!c.active)
            d->m_flags &= ~ENTITY_FLAG_VISIBLE;
        CPedSpawner::RefreshObjectsAroundPlayer();
        CObjectEntity* o = ObjectOf(d);
        EXPECT_EQ(o != nullptr, c.converted) << c.distance << " area " << int(c.area);
        if (o) {
            EXPECT_FALSE(d->HasFlag(ENTITY_FLAG_VISIBLE)) << "the dummy is no longer the active one";
            EXPECT_EQ(o->ownerKind, 1);
            EXPECT_EQ(o->m_modelIndex, d->m_modelIndex);
            EXPECT_FLOAT_EQ(o->GetPosition().x, c.distance);
        }
        // The object goes before its dummy, because sourceDummy points to it. Clearing both also
        // keeps the next case's place free.
        ClearPool(CEntityPools::ms_objectPool);
        CWorldGrid::RemoveEntity(d);
        delete d;
    }
}

TEST_F(ObjectRefreshTest, ObjectsReturnToTheirDummiesBeyondTheExchangeDistanceUnlessThePlaceIsTaken)
{
    CDummyEntity* d = Dummy(CVec3(60.0f, 0.0f, 0.0f));
    CPedSpawner::RefreshObjectsAroundPlayer();
    CObjectEntity* o = ObjectOf(d);
    ASSERT_NE(o, nullptr);

    // Far from the focus, but the vehicle a script linked it to is near.
    o->SetPosition(CVec3(90.0f, 0.0f, 0.0f));
    CVehicleEntity* nearby = LooseVehicle(CVec3(1.0f, 0.0f, 1.0f));
    o->SetLinkedVehicle(nearby);
    CPedSpawner::ProcessObject(o, CVec3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(IsLive(CEntityPools::ms_objectPool, o));
    CWorldGrid::RemoveEntity(nearby);
    delete nearby;
    // Deleting the vehicle clears the object's link, so the later ProcessObject call does not
    // follow a stale pointer.
    EXPECT_EQ(o->linkedVehicle, nullptr);

    // A ped standing where the dummy goes keeps the object.
    CPedEntity* blocker = LoosePed(4, CVec3(60.0f, 0.0f, 0.5f));
    EXPECT_EQ(CPedSpawner::ConvertObjectToDummy(o), nullptr);
    EXPECT_TRUE(IsLive(CEntityPools::ms_objectPool, o));
    CWorldGrid::RemoveEntity(blocker);
    delete blocker;

    // Link and blocker are both gone, so the distance of 90 now decides and the object gives way
    // to its dummy.
    CPedSpawner::ProcessObject(o, CVec3(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(IsLive(CEntityPools::ms_objectPool, o));
    EXPECT_TRUE(d->HasFlag(ENTITY_FLAG_VISIBLE));
    EXPECT_TRUE(d->HasFlag(ENTITY_FLAG_USES_COLLISION));
    int16_t listed = 0;
    // No result array is passed, so the call only counts what it finds within 1 unit.
    CWorldGrid::GatherInRadius(d->GetPosition(), 1.0f, false, &listed, 4, nullptr, false, false, false, false, true);
    EXPECT_EQ(listed, 1) << "the dummy is back in the world";

    // The world's clear-out returns objects made from dummies, and only those.
    CPedSpawner::RefreshObjectsAroundPlayer();
    CObjectEntity* again = ObjectOf(d);
    ASSERT_NE(again, nullptr);
    // An object of owner kind 2 without a source dummy, close to the focus, serves as the
    // counterexample.
    CObjectEntity* scripted = Object(CVec3(5.0f, 0.0f, 0.0f), 2);
    CPedSpawner::ReturnObjectsToDummies();
    EXPECT_FALSE(IsLive(CEntityPools::ms_objectPool, again));
    EXPECT_TRUE(IsLive(CEntityPools::ms_objectPool, scripted));
}

TEST_F(ObjectRefreshTest, TemporaryObjectsKeepTheirDistances)
{
    // The three boxes are identical, so differences between the cases come from the ids entered in
    // the table.
    const int32_t ball = BoxModel(CVec3(0, 0, 0), CVec3(1, 1, 1));
    const int32_t towel1 = BoxModel(CVec3(0, 0, 0), CVec3(1, 1, 1));
    const int32_t towel2 = BoxModel(CVec3(0, 0, 0), CVec3(1, 1, 1));
    CModelIdTable::ids[CModelIdTable::Beachball] = static_cast<int16_t>(ball);
    CModelIdTable::ids[CModelIdTable::Beachtowel01] = static_cast<int16_t>(towel1);
    CModelIdTable::ids[CModelIdTable::Beachtowel04] = static_cast<int16_t>(towel2);
    struct Case {
        int32_t model;
        float distance;
        bool inView;
        int32_t expiresIn;
        bool kept;
    };
    // The ball goes by distance only: expired and unseen it stays at 119, while fresh and in view
    // it goes at 121. Towels ignore the expiry time too, but at 50 they must be in view, and at 86
    // they go regardless. Other models must also be unexpired: an expired one goes even at 24, at
    // 50 it has to be in view, and at 76 it goes either way.
    const Case cases[] = {
        {ball, 119.0f, false, -1, true},   {ball, 121.0f, true, 1000, false},
        {towel1, 35.0f, false, -1, true},  {towel2, 50.0f, true, -1, true},
        {towel2, 50.0f, false, 1000, false}, {towel1, 86.0f, true, 1000, false},
        {-1, 24.0f, false, 1000, true},    {-1, 24.0f, false, -1, false},
        {-1, 50.0f, true, 1000, true},     {-1, 50.0f, false, 1000, false},
        {-1, 76.0f, true, 1000, false},
    };
    for (const Case& c : cases) {
        const CVec3 at(c.distance, 0.0f, 0.0f);
        CObjectEntity* o = Object(at, 3, c.model);
        // For a temporary object this word holds the game time at which it expires, so -1 is
        // stored as 99999 and counts as expired.
        o->savedWord = static_cast<uint32_t>(static_cast<int32_t>(kNow) + c.expiresIn);
        Look(c.inView ? at : kFarAway);
        CPedSpawner::ProcessObject(o, CVec3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(IsLive(CEntityPools::ms_objectPool, o), c.kept) << c.model << " at " << c.distance;
        ClearPool(CEntityPools::ms_objectPool);
    }
    // Owned objects are never touched.
    for (uint8_t owner : {2, 4, 5, 6}) {
        CObjectEntity* o = Object(CVec3(500.0f, 0.0f, 0.0f), owner);
        CPedSpawner::ProcessObject(o, CVec3(0.0f, 0.0f, 0.0f));
        EXPECT_TRUE(IsLive(CEntityPools::ms_objectPool, o)) << int(owner);
    }
}

TEST_F(ObjectRefreshTest, TheRefreshLeavesTheCarriedObjectAlone)
{
    CPlayerPedEntity* player = Keep(new CPlayerPedEntity(0));
    player->SetPosition(CVec3(0.0f, 0.0f, 1.0f));
    // From here on the focus is the player's position, which is again near the origin.
    CPlayerRecord::ms_players[0].ped = player;
    // Both objects are equally far in x and have no source dummy to return to. The hold task in
    // secondary slot 4 is the only thing that sets the first one apart.
    CObjectEntity* carried = Object(CVec3(300.0f, 0.0f, 0.0f), 1);
    CObjectEntity* other = Object(CVec3(300.0f, 5.0f, 0.0f), 1);
    player->mind->taskManager.AssignSecondary(
        new CTaskSimpleHoldEntity(carried, nullptr, 6, 16, 191, 0, true), 4);
    CPedSpawner::RefreshObjectsAroundPlayer();
    EXPECT_TRUE(IsLive(CEntityPools::ms_objectPool, carried));
    EXPECT_FALSE(IsLive(CEntityPools::ms_objectPool, other)) << "no dummy: the far object is deleted";
    // The hold task is dropped while the carried object still exists. Player 0's record is static,
    // so the test clears it as well.
    player->mind->taskManager.AssignSecondary(nullptr, 4);
    CPlayerRecord::ms_players[0].ped = nullptr;
    CPlayerRecord::FreeOwnedRecords(&CPlayerRecord::ms_players[0].playerData);
}

TEST_F(ObjectRefreshTest, SlicesVisitOneThirtySecondOfTheObjectsAndDummiesPerFrame)
{
    // The first slots of both pools lie in slice 0.
    CDummyEntity* d = Dummy(CVec3(10.0f, 0.0f, 0.0f));
    CObjectEntity* o = Object(CVec3(500.0f, 0.0f, 0.0f), 3);
    // The slice is picked from the pool index, so the test holds only if both entities sit in slot
    // 0.
    ASSERT_EQ(CEntityPools::ms_dummyPool->IndexOf(d), 0);
    ASSERT_EQ(CEntityPools::ms_objectPool->IndexOf(o), 0);
    // 33 modulo 32 is 1, so slice 1 is visited and slot 0 is passed over. Frame 64 gives 0, and
    // one call then both deletes the far object and converts the near dummy.
    CFrameClock::frameCounter = 33;
    CPedSpawner::ScanSlices();
    EXPECT_TRUE(IsLive(CEntityPools::ms_objectPool, o));
    EXPECT_EQ(ObjectOf(d), nullptr);
    CFrameClock::frameCounter = 64;
    CPedSpawner::ScanSlices();
    EXPECT_FALSE(IsLive(CEntityPools::ms_objectPool, o));
    EXPECT_NE(ObjectOf(d), nullptr);
}

TEST_F(ObjectRefreshTest, AVehicleOnTheDummysPlaceKeepsItADummyAlsoAtTheGridEdges)
{
    struct Case {
        CVec3 at;
        float vehicleOffset;
        bool free;
    };
    // The dummy's box reaches 0.5 to the side and the vehicle's sphere 1.5. At an offset of 1 they
    // overlap; at 4 the sphere ends 2.5 from the dummy, leaving 2 units between them. The places
    // at 2999.5 lie just inside the grid's edge at 3000.
    const Case cases[] = {
        {CVec3(10.0f, 0.0f, 0.0f), 1.0f, false},       {CVec3(10.0f, 0.0f, 0.0f), 4.0f, true},
        {CVec3(2999.5f, 2999.5f, 0.0f), 1.0f, false},  {CVec3(-2999.5f, -2999.5f, 0.0f), -1.0f, false},
        // Beyond the grid the walk stays on the border cells, where the vehicle is not listed.
        {CVec3(3100.0f, -3100.0f, 0.0f), 1.0f, true},  {CVec3(-3100.0f, 3100.0f, 0.0f), 4.0f, true},
    };
    for (const Case& c : cases) {
        CDummyEntity* d = Dummy(c.at);
        CVehicleEntity* v = LooseVehicle(c.at + CVec3(c.vehicleOffset, 0.0f, 0.0f));
        EXPECT_EQ(CPedSpawner::IsDummyPlaceFree(d), c.free) << c.at.x << " " << c.at.y;
        // The conversion must agree with the check: null while the place is taken, an object
        // otherwise.
        EXPECT_EQ(CPedSpawner::ConvertDummyToObject(d) != nullptr, c.free);
        // Any object made goes first, as it points to the dummy, and the vehicle leaves so that
        // the next case starts on empty ground.
        ClearPool(CEntityPools::ms_objectPool);
        CWorldGrid::RemoveEntity(v);
        delete v;
        CWorldGrid::RemoveEntity(d);
        delete d;
    }
}

TEST_F(ObjectRefreshTest, AFloatingModelBecomesADynamicObject)
{
    const int32_t buoy = BoxModel(CVec3(0, 0, 0), CVec3(1, 1, 1));
    // The table entry alone makes this box a floating model; the plain dummy uses another box that
    // has no entry.
    CModelIdTable::ids[CModelIdTable::Bouy] = static_cast<int16_t>(buoy);
    CDummyEntity* floating = Dummy(CVec3(5.0f, 0.0f, 0.0f), buoy);
    CDummyEntity* plain = Dummy(CVec3(-5.0f, 0.0f, 0.0f));
    CObjectEntity* a = CPedSpawner::ConvertDummyToObject(floating);
    CObjectEntity* b = CPedSpawner::ConvertDummyToObject(plain);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // A small downward speed sets the floating object moving. It must also be in the moving list
    // and not at rest, or it would not be stepped.
    EXPECT_FLOAT_EQ(a->moveSpeed.z, -0.001f);
    EXPECT_NE(a->m_physicalFlags & (1u << 27), 0u);
    EXPECT_NE(a->m_movingListNode, nullptr);
    EXPECT_FALSE(a->HasFlag(ENTITY_FLAG_AT_REST));
    // The plain object gets neither the flag bit nor a speed, which ties both to the model id
    // rather than to the conversion.
    EXPECT_EQ(b->m_physicalFlags & (1u << 27), 0u);
    EXPECT_FLOAT_EQ(b->moveSpeed.z, 0.0f);
}

} // namespace
