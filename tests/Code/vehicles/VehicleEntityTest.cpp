/*
 * Exercises the vehicle entity from creation to deletion: pool slots and handles, starting values,
 * cleanup, model-dependent setup, private collision shapes, sound and drawing. Tests run on a
 * shared fixture whose Car() and Ped() helpers make the entities, and which they know under the
 * alias VehicleEntityTest. Much of the state they touch is static, such as the pool, traffic
 * counters, model table and draw hooks, so tests set what they depend on and put back table
 * entries that point at locals. Drawing tests install a recording fake and compare the ordered
 * list of calls it collected.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/audio/SoundList.h"
#include "Code/hud/RadarMap.h"
#include "Code/render/GamePipelines.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/worldfx/WorldRenderer.h"
#include "testkit/VehicleSoundLog.h"
#include "tests/Code/vehicles/VehicleTestWorld.h"

namespace {

using VehicleEntityTest = VehicleTestWorld;

// Gives the bare pool index. A handle also carries the slot's reuse counter, as slot * 256 +
// counter, so two vehicles that hold one slot in turn share an index but differ in handle.
int32_t SlotOf(const CVehicleEntity* v) { return CEntityPools::ms_vehiclePool->IndexOf(v); }

// Fills the pool to the last slot, then frees and refills one in the middle, which shows both the
// search order and how a reused slot outdates old handles.
TEST_F(VehicleEntityTest, PoolTakesSlotsByThePoolRule)
{
    std::vector<CVehicleEntity*> all;
    for (int32_t i = 0; i < CVehicleEntity::kPoolSize; ++i) {
        all.push_back(Car());
        ASSERT_NE(all.back(), nullptr) << i;
        EXPECT_EQ(SlotOf(all.back()), i);
    }
    EXPECT_EQ(CTrafficControl::randomVehicleCount, CVehicleEntity::kPoolSize);

    // Freeing slot 5 of the full pool: the next creation scans 6..109, wraps and takes 5 with its next counter.
    const int32_t stale = CEntityPools::VehicleHandle(all[5]);
    // Slot 5 on its first use has counter 1, so the handle is 1281. After the reuse below the
    // counter is 2 and the handle 1282.
    EXPECT_EQ(stale, 5 * 256 + 1);
    delete all[5];
    // The fill ended at slot 109, so it is the delete that puts the search position at 5.
    EXPECT_EQ(CEntityPools::ms_vehiclePool->m_lastIndex, 5);
    all[5] = Car();
    EXPECT_EQ(SlotOf(all[5]), 5);
    EXPECT_EQ(CEntityPools::VehicleHandle(all[5]), 5 * 256 + 2);
    // The slot is occupied again, yet the old handle finds no vehicle because its counter 1 no
    // longer matches 2. Code that keeps a handle across frames relies on this.
    EXPECT_EQ(CEntityPools::VehicleFromHandle(stale), nullptr);
    EXPECT_EQ(CEntityPools::VehicleFromHandle(5 * 256 + 2), all[5]);
    // With all slots taken, creation yields null instead of throwing, so callers have to test the
    // result.
    EXPECT_EQ(new CVehicleEntity(1), nullptr);

    for (CVehicleEntity* v : all)
        delete v;
    EXPECT_EQ(CTrafficControl::randomVehicleCount, 0);
}

TEST_F(VehicleEntityTest, AllocAtHandleRestoresASavedSlotAndCounterOrFailsCleanly)
{
    // Holds slot 0 for the whole test. That makes handle 1 a slot in use and slot 1 the lowest
    // free one.
    CVehicleEntity* first = Car();
    ASSERT_EQ(CEntityPools::VehicleHandle(first), 0 * 256 + 1);
    struct Case {
        const char* what;
        int32_t handle;
        bool restored;
    } cases[] = {
        {"a free slot with its counter", 7 * 256 + 3, true},
        {"the last slot", 109 * 256 + 0x7F, true},
        {"a slot past the pool", 110 * 256 + 1, false},
        {"a slot far past the pool", 0x7FFF * 256, false},
        {"a slot in use", 0 * 256 + 1, false},
        {"a negative handle", -256, false},
    };
    for (const Case& c : cases) {
        // Reserves the slot and sets its counter but runs no constructor. Handle 7 * 256 + 3 =
        // 1795 splits into slot 7 and counter 3, while 110 * 256 + 1 names a slot one past the end
        // and is refused.
        void* p = CVehicleEntity::AllocAtHandle(c.handle);
        EXPECT_EQ(p != nullptr, c.restored) << c.what;
        if (!p)
            continue;
        // The global placement form builds the object in the reserved memory. A plain new would go
        // through the pool's own allocation and take a second slot.
        CVehicleEntity* v = ::new (p) CVehicleEntity(2);
        EXPECT_EQ(CEntityPools::VehicleHandle(v), c.handle) << c.what;
        EXPECT_EQ(CEntityPools::VehicleFromHandle(c.handle), v) << c.what;
        // The search starts again at the lowest free slot.
        EXPECT_EQ(CEntityPools::ms_vehiclePool->m_lastIndex, 1) << c.what;
        // Returns the slot, so the next case again starts with just slot 0 in use.
        delete v;
    }
    // A half-built vehicle of a failed load gives its slot back.
    void* p = CVehicleEntity::AllocAtHandle(4 * 256 + 9);
    ASSERT_NE(p, nullptr);
    // No constructor ran on this memory, so delete, which would run the destructor, is not an
    // option. FreeSlot hands back the bare slot.
    CVehicleEntity::FreeSlot(p);
    EXPECT_FALSE(CEntityPools::ms_vehiclePool->IsInUse(4));
    delete first;
}

TEST_F(VehicleEntityTest, ConstructionGivesTheRecordItsStartingValues)
{
    // The entity's seed, then the lane-change countdown, then the dirt come from the shared generator.
    GameRandomSeed(99);
    // Discards the value that goes to the entity's seed, so that the next two draws line up with
    // the ones the constructor uses. An added or reordered draw in the constructor would break the
    // lane and dirt checks.
    GameRandom();
    const int32_t lane = GameRandom();
    const int32_t dirt = GameRandom();
    // The same seed again makes the constructor see the very sequence just read.
    GameRandomSeed(99);
    CFrameClock::gameTimeMs = 1234;
    // A vehicle from source 3 is counted as parked, whereas those from Car() raise the random
    // count.
    CVehicleEntity* v = new CVehicleEntity(3);

    EXPECT_EQ(v->GetType(), ENTITY_TYPE_VEHICLE);
    EXPECT_TRUE(v->m_flags & (1ull << 21));
    EXPECT_TRUE(v->m_physicalFlags & (1u << 28));
    const uint64_t flags = (1ull << 4) | (1ull << 5) | (1ull << 7) | (1ull << 21) | (1ull << 44) | (1ull << 46) |
                           (1ull << 50) | (1ull << 53) | (1ull << 54);
    // Compares the whole word, so an extra starting flag fails the test as surely as one that is
    // not set.
    EXPECT_EQ(v->vehicleFlags, flags);
    EXPECT_EQ(v->doorLock, 1);
    EXPECT_EQ(v->health, 1000.0f);
    EXPECT_EQ(v->lastDamageWeapon, 255);
    EXPECT_EQ(v->collisionSlot, -1);
    EXPECT_EQ(v->maxPassengers, 8);
    EXPECT_EQ(v->gear, 1);
    EXPECT_EQ(v->upgradeFactor, 1.0f);
    for (int16_t u : v->upgrades)
        EXPECT_EQ(u, -1);
    for (uint8_t l : v->wheelLightLevels)
        EXPECT_EQ(l, 0x48);
    // The remainder keeps the starting dirt at 14 or less.
    EXPECT_EQ(v->dirtLevel, static_cast<float>(dirt % 15));
    EXPECT_EQ(v->creationTime, 1234u);
    EXPECT_EQ(v->creationSource, 3);
    EXPECT_EQ(CTrafficControl::parkedVehicleCount, 1);

    const CVehicleDriveState& d = v->driveState;
    EXPECT_EQ(d.lastUnblockedTime, 1234u);
    EXPECT_EQ(d.lastMovingTime, 1234u);
    // The low three bits plus 2 give a countdown from 2 to 9. A draw of 13, for example, gives 13
    // & 7 = 5, then 7.
    EXPECT_EQ(d.laneChangeCountdown, (lane & 7) + 2);
    EXPECT_TRUE(d.currentNode.IsNone() && d.nextNode.IsNone() && d.previousNode.IsNone());
    EXPECT_EQ(d.linkDuration, 1000);
    EXPECT_EQ(d.currentNavLink, 0xFFFF);
    EXPECT_EQ(d.currentLinkDir, 1);
    EXPECT_EQ(d.cruiseSpeed, 10);
    EXPECT_EQ(d.pathSpeed, 10.0f);
    EXPECT_EQ(d.speedFactor, 1.0f);
    EXPECT_EQ(d.chaseDistance, 20);
    EXPECT_EQ(d.escortDistance, 10);
    EXPECT_EQ(d.approachDistance, 10);
    EXPECT_EQ(d.recordingSlot, -1);
    EXPECT_EQ(d.driveFlags, 0);
    delete v;
    EXPECT_EQ(CTrafficControl::parkedVehicleCount, 0);
}

// Ties one vehicle to as many outside systems as possible, then deletes it and checks that each
// has let go.
TEST_F(VehicleEntityTest, DestructionReleasesOccupantsFireSlotsAndCounters)
{
    CCollisionShape box;
    box.box.Set(CVec3(-1, -2, -0.5f), CVec3(1, 2, 1));
    CVehicleModelDef model;
    model.SetCollision(&box, false);
    // The table holds a plain pointer to a local, so the entry must be set before Car(400) needs
    // it and cleared before the model goes out of scope.
    CModelDefStore::ms_models[400] = &model;

    CVehicleEntity* v = Car(400);
    const int32_t handle = CEntityPools::VehicleHandle(v);
    CPedEntity* driver = Ped();
    CPedEntity* passenger = Ped();
    v->SetDriver(driver);
    v->AddPassenger(passenger);
    CFireInstance fire;
    fire.fireFlags = CFireInstance::FIRE_ACTIVE;
    v->fire = &fire;
    ASSERT_TRUE(v->TakePrivateCollisionSlot());
    v->SetCountedAsPolice(true);
    // Here the flag and the counter are set by hand and must agree, since the destructor takes one
    // off the count for a flagged vehicle.
    v->vehicleFlags |= VehicleFlag::countedAsMedic;
    CTrafficControl::medicVehicleCount = 1;
    // The driver keeps track of pointers to itself, and the vehicle's seat is the one registered
    // so far.
    EXPECT_EQ(driver->CountTrackedPointers(), 1);
    CRadarMap::Init();
    // The blip refers to the vehicle by handle, and deletion is expected to remove it: its own
    // handle then resolves to -1.
    const int32_t blip = CRadarMap::AddBlipForEntity(BLIP_VEHICLE, handle, 0, 3, "T");

    delete v;
    EXPECT_FALSE(fire.IsActive()) << "its fire is put out";
    EXPECT_EQ(CRadarMap::GetBlipIndex(blip), -1);
    EXPECT_EQ(CTrafficControl::randomVehicleCount, 0);
    EXPECT_EQ(CTrafficControl::randomCopCount, 0);
    EXPECT_EQ(CTrafficControl::medicVehicleCount, 0);
    EXPECT_EQ(CVehicleEntity::CollisionSlotRecord(0).owner, nullptr);
    // The occupants no longer name the freed vehicle's seats.
    EXPECT_EQ(driver->CountTrackedPointers(), 0);
    EXPECT_EQ(passenger->CountTrackedPointers(), 0);
    // The vehicle does not own its occupants. They outlive it and are deleted separately.
    delete driver;
    delete passenger;
    CModelDefStore::ms_models[400] = nullptr;
}

// The limit is strict: health 249 is reported and 250 is not. Bit 29 of the physical flags
// suppresses the report even at health 100.
TEST_F(VehicleEntityTest, OnlyAVehicleBelowTheBurningHealthIsReportedToTheKillFrenzy)
{
    struct Case {
        float health;
        uint32_t physicalFlags;
        bool reported;
    } cases[] = {{249.0f, 0, true}, {250.0f, 0, false}, {0.0f, 0, true}, {100.0f, 1u << 29, false}};
    for (const Case& c : cases) {
        CVehicleEntity* v = Car();
        v->health = c.health;
        v->m_physicalFlags |= c.physicalFlags;
        // Read before the delete because the report is made during destruction. Only the
        // difference is checked, and the static count is restored afterwards so cases do not add
        // up.
        const int16_t before = CKillFrenzy::killCounts[400][0];
        delete v;
        EXPECT_EQ(CKillFrenzy::killCounts[400][0] - before, c.reported ? 1 : 0) << c.health;
        CKillFrenzy::killCounts[400][0] = before;
    }
}

// Passenger seats are the doors less the driver's, so 4 doors give 3, and a model with 0 doors
// gets 0, not -1. Models with the same 2 doors get different weapons, so the weapon follows the
// model id.
TEST_F(VehicleEntityTest, SetModelGivesSeatsRemoteControlAndBuiltInWeapon)
{
    struct Case {
        int32_t model;
        uint8_t doors;
        int32_t seats;
        bool remote;
        uint8_t weapon;
    } cases[] = {
        {400, 4, 3, false, 0}, {441, 0, 0, true, 0}, {564, 0, 0, true, 0}, {476, 2, 1, false, 1},
        {513, 2, 1, false, 1}, {511, 2, 1, false, 2}, {520, 2, 1, false, 3}, {576, 4, 3, false, 3},
    };
    for (const Case& c : cases) {
        CVehicleModelDef model;
        model.vehicleType = 0;
        model.doorCount = c.doors;
        CModelDefStore::ms_models[c.model] = &model;
        CVehicleEntity* v = Car();
        // Set beforehand so that SetModel has to clear the flag for ordinary models, not merely
        // leave it alone.
        v->vehicleFlags |= VehicleFlag::isRemoteControlModel;
        v->SetModel(c.model);
        EXPECT_EQ(v->maxPassengers, c.seats) << c.model;
        EXPECT_EQ(v->HasVehicleFlag(VehicleFlag::isRemoteControlModel), c.remote) << c.model;
        EXPECT_EQ(v->builtInWeapon, c.weapon) << c.model;
        delete v;
        CModelDefStore::ms_models[c.model] = nullptr;
    }
}

// Four private shapes are shared out among five cars, so the last one has to go without until a
// holder is deleted.
TEST_F(VehicleEntityTest, CollisionSlotsAreFourAndReplaceTheModelsShape)
{
    CCollisionShape box;
    box.box.Set(CVec3(-1, -2, -0.5f), CVec3(1, 2, 1));
    box.CreateEmptyData();
    CVehicleModelDef model;
    model.SetCollision(&box, false);
    CModelDefStore::ms_models[400] = &model;

    CVehicleEntity* cars[5];
    for (int32_t i = 0; i < 5; ++i)
        cars[i] = Car(400);
    for (int32_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(cars[i]->TakePrivateCollisionSlot()) << i;
        EXPECT_EQ(cars[i]->collisionSlot, i);
        EXPECT_EQ(cars[i]->GetCollisionShape(), CVehicleEntity::CollisionSlotShape(i));
        // The private shape starts with the model's own bounds, here a top y of 2.
        EXPECT_EQ(cars[i]->GetCollisionShape()->box.max.y, 2.0f);
        EXPECT_EQ(CVehicleEntity::CollisionSlotRecord(i).scale, 100.0f);
    }
    EXPECT_TRUE(cars[2]->TakePrivateCollisionSlot());   // it already holds one
    EXPECT_EQ(cars[2]->collisionSlot, 2);
    EXPECT_FALSE(cars[4]->TakePrivateCollisionSlot());
    // A refused car keeps using the shape it shares through its model.
    EXPECT_EQ(cars[4]->GetCollisionShape(), &box);

    delete cars[1];
    EXPECT_TRUE(cars[4]->TakePrivateCollisionSlot());
    // Deleting the second car freed slot 1, and the waiting car now gets it.
    EXPECT_EQ(cars[4]->collisionSlot, 1);
    for (CVehicleEntity* v : {cars[0], cars[2], cars[3], cars[4]})
        delete v;
    // Called after the vehicles are gone, as it drops the shape data that a slot holder would
    // still be using.
    CVehicleEntity::ShutdownCollisionSlots();
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(CVehicleEntity::CollisionSlotShape(i)->data, nullptr);
    CModelDefStore::ms_models[400] = nullptr;
}

TEST_F(VehicleEntityTest, TheSoundEmitterIsBuiltWithTheVehicleAndDestroyedWithIt)
{
    VehicleSoundLog sounds;
    CVehicleEntity* v = Car();
    v->soundEmitter.Initialise(v);
    v->soundEmitter.OnEvent(108, 0.0f);
    ASSERT_EQ(sounds.Events(), std::vector<int32_t>{108});
    const CSoundInstance* bang = nullptr;
    // The instance lives in the global sound list and not in the vehicle, which is why the pointer
    // found here can still be read after the delete.
    for (const CSoundInstance& s : CSoundList::Get().entries)
        if (s.active && s.eventId == 108)
            bang = &s;
    ASSERT_NE(bang, nullptr);
    EXPECT_EQ(bang->emitter, &v->soundEmitter);
    // The bang plays on after the vehicle is gone; nothing of it names the dead emitter.
    v->soundEmitter.Terminate();
    delete v;
    EXPECT_EQ(bang->active, 1);
    EXPECT_EQ(bang->emitter, nullptr);
    EXPECT_EQ(bang->flags & SOUND_EMITTER_UPDATES, 0);
}

// The drawing services as a recording fake.
struct DrawLog {
    // The hooks capture nothing and reach these values as statics. They therefore carry over from
    // test to test, and each test clears or sets the ones it checks.
    static inline std::vector<std::string> calls;
    static inline int32_t passMode = 0;
    static inline float effects = 0.0f;
    static inline int32_t quality = 0;
    static inline float distance = 0.0f;
    static inline float dayNight = 1.0f;
    static inline float fade = -99.0f;
    static inline float lighting = -1.0f;

    static CVehicleDrawHooks Hooks()
    {
        // Starting from the defaults leaves every hook not replaced below with its normal
        // behaviour.
        CVehicleDrawHooks h = CVehicleDrawHooks::Defaults();
        h.setRenderState = [](int32_t s, intptr_t v) { calls.push_back("state " + std::to_string(s) + "=" + std::to_string(v)); };
        h.carPreRender = [](CVehicleEntity*) { calls.push_back("car pre"); };
        h.carPostRender = [](CVehicleEntity*) { calls.push_back("car post"); };
        h.applyMaterials = [](CVehicleEntity* v) { calls.push_back("materials colour " + std::to_string(v->colours[0])); };
        h.restoreMaterials = [](CVehicleEntity*) { calls.push_back("restore"); };
        h.findPaintTexture = [](const char* name) {
            calls.push_back(std::string("paint ") + name);
            // A null result means no paint texture is found. The variant name is still taken over
            // by the vehicle.
            return static_cast<SgTexture*>(nullptr);
        };
        h.setDirtLevel = [](CVehicleEntity*, int32_t level) { calls.push_back("dirt " + std::to_string(level)); };
        h.setReflectionFade = [](float f) { fade = f; };
        h.setMaterialLighting = [](CVehicleEntity*, float level) { lighting = level; };
        h.lightGlow = [](CVehicleEntity*) { calls.push_back("glow"); };
        h.drawVehicleBody = [](CVehicleEntity*) { calls.push_back("body"); };
        h.drawPed = [](CPedEntity* p) { calls.push_back("ped " + std::to_string(p->pedType)); };
        h.prepareSeatedPed = [](CPedEntity* p) { calls.push_back("seated " + std::to_string(p->pedType)); };
        h.renderPassMode = [] { return passMode; };
        h.effectsLevel = [] { return effects; };
        h.visualQuality = [] { return quality; };
        h.cameraDistance = [](const CVehicleEntity*) { return distance; };
        h.dayNightBlend = [] { return dayNight; };
        h.hasOwnLights = [](const CVehicleEntity*) { return false; };
        return h;
    }
};

TEST_F(VehicleEntityTest, BeginAndEndRenderWrapTheDrawOfCarsAndOthers)
{
    CVehicleEntity::ms_drawHooks = DrawLog::Hooks();
    CVehicleEntity* car = Car();
    car->colours[0] = 7;
    car->pendingPaintVariant = "remap_a";
    DrawLog::calls.clear();
    car->BeginRender();
    car->EndRender();
    // A new paint variant resets the primary colour from 7 to 1 before the materials are applied,
    // hence "materials colour 1". EndRender then sets the state back and restores the materials
    // before the car's closing hook.
    EXPECT_EQ(DrawLog::calls, (std::vector<std::string>{"state 20=1", "car pre", "paint remap_a", "materials colour 1",
                                                         "state 20=2", "restore", "car post"}));
    EXPECT_STREQ(car->paintVariant, "remap_a");
    // The pending name is consumed, so a later BeginRender does not look the paint up again.
    EXPECT_EQ(car->pendingPaintVariant, nullptr);

    // Flag 58 keeps the primary colour with a new variant; without one the flag is dropped.
    car->colours[0] = 7;
    car->pendingPaintVariant = "remap_b";
    car->vehicleFlags |= VehicleFlag::keepPrimaryColour;
    car->BeginRender();
    EXPECT_EQ(car->colours[0], 7);
    EXPECT_TRUE(car->HasVehicleFlag(VehicleFlag::keepPrimaryColour));
    // No variant is pending this time, so the flag has nothing to protect and is cleared.
    car->BeginRender();
    EXPECT_FALSE(car->HasVehicleFlag(VehicleFlag::keepPrimaryColour));

    CVehicleEntity* bike = Car();
    // With this physics class the car hooks are skipped, while the render state and material steps
    // still run.
    bike->physicsClass = 9;
    DrawLog::calls.clear();
    bike->BeginRender();
    bike->EndRender();
    EXPECT_EQ(DrawLog::calls,
              (std::vector<std::string>{"state 20=1", "materials colour 0", "state 20=2", "restore"}));
    delete car;
    delete bike;
}

TEST_F(VehicleEntityTest, TheWorldRendererDrawsTheSeatedOccupantsThenTheWrappedVehicle)
{
    CVehicleEntity::ms_drawHooks = DrawLog::Hooks();
    DrawLog::passMode = 0;
    DrawLog::effects = 0.0f;
    CVehicleEntity* car = Car();
    CPedEntity* driver = Ped(4);
    car->SetDriver(driver);
    driver->pedState = PED_DRIVING;
    DrawLog::calls.clear();
    CWorldRenderer::RenderEntity(car);
    // The driver is drawn before BeginRender changes any state, and the body between BeginRender
    // and EndRender. No dirt call appears because the effects level is 0.
    EXPECT_EQ(DrawLog::calls, (std::vector<std::string>{"ped 4", "state 20=1", "car pre", "materials colour 0",
                                                         "body", "state 20=2", "restore", "car post"}));
    delete car;
    delete driver;
}

// Pass mode 3 leaves before any hook is called. In the other rows dirt is applied from effects
// level 1 up, independently of the fade.
TEST_F(VehicleEntityTest, DrawSkipsTheMirrorPassAndFadesReflectionsByQualityAndDistance)
{
    CVehicleEntity::ms_drawHooks = DrawLog::Hooks();
    CVehicleEntity* v = Car();
    v->dirtLevel = 14.0f;
    struct Case {
        int32_t passMode;
        float effects;
        int32_t quality;
        float distance;
        std::vector<std::string> calls;
        float fade;
    } cases[] = {
        {3, 1.0f, 1, 15.0f, {}, -99.0f},
        {0, 0.0f, 0, 15.0f, {"body"}, 0.0f},
        {0, 1.0f, 1, 15.0f, {"dirt 14", "body"}, 2.0f},
        {0, 2.0f, 2, 15.0f, {"dirt 14", "body"}, 0.25f},
        {0, 0.0f, 3, 35.0f, {"body"}, 0.5f},
        {0, 0.0f, 3, 15.0f, {"body"}, -1.0f / 6.0f},
    };
    for (const Case& c : cases) {
        DrawLog::passMode = c.passMode;
        DrawLog::effects = c.effects;
        DrawLog::quality = c.quality;
        DrawLog::distance = c.distance;
        // A value no row expects from a real draw, so the mirror row can prove that the fade was
        // left untouched.
        DrawLog::fade = -99.0f;
        DrawLog::calls.clear();
        v->Draw();
        EXPECT_EQ(DrawLog::calls, c.calls) << c.quality << " " << c.distance;
        // Both quality 3 rows fit (distance - 20) / 30: 35 gives 0.5 and 15 gives -1/6. Near cars
        // thus pass a negative fade on to the hook.
        EXPECT_NEAR(DrawLog::fade, c.fade, 1e-6f) << c.quality << " " << c.distance;
    }
    DrawLog::passMode = 0;
    // The game's hook hands the fade to the reflective pipeline, which scales the car's reflection by it.
    const float saved = gReflectionFade;
    // Calls the default hook directly, since the installed fake would only record the value.
    CVehicleDrawHooks::Defaults().setReflectionFade(0.75f);
    EXPECT_FLOAT_EQ(gReflectionFade, 0.75f);
    gReflectionFade = saved;
    delete v;
}

TEST_F(VehicleEntityTest, PrepareDrawLightsFromTheWheelLevelsAndOnlySeatedOccupantsAreDrawn)
{
    CVehicleEntity::ms_drawHooks = DrawLog::Hooks();
    CVehicleEntity* v = Car();
    CPedEntity* driver = Ped(4);
    CPedEntity* leaving = Ped(5);
    v->SetDriver(driver);
    v->AddPassenger(leaving);
    driver->pedState = PED_DRIVING;
    // Still on the passenger list but not in the driving state, so both PrepareDraw and
    // DrawOccupants pass over this ped.
    leaving->pedState = PED_IDLE;
    v->lightBits = 0xFF;

    // Day level 15 and night level 3 in every wheel: half of day x d plus half of night x (1 - d), over 15.
    v->SetWheelLightLevels(0xF3);
    DrawLog::dayNight = 0.25f;
    DrawLog::calls.clear();
    v->PrepareDraw();
    // Works out as 0.125 from day plus 0.075 from night, 0.2 in all. The material lighting is 0.4
    // of that, 0.08.
    const float level = 15 * 0.5f / 15 * 0.25f + 3 * 0.5f / 15 * 0.75f;
    EXPECT_NEAR(v->m_lightLevel, level, 1e-6f);
    EXPECT_NEAR(DrawLog::lighting, level * 0.4f, 1e-6f);
    // PrepareDraw clears the low four bits and leaves the high four as they were.
    EXPECT_EQ(v->lightBits, 0xF0);
    EXPECT_EQ(DrawLog::calls, (std::vector<std::string>{"seated 4"}));

    // A train carriage keeps the light level it has.
    v->vehicleKind = 6;
    v->m_lightLevel = 0.9f;
    v->PrepareDraw();
    EXPECT_EQ(v->m_lightLevel, 0.9f);

    // The carriage's PrepareDraw logged the seated driver again, so the list is emptied before the
    // draw is checked.
    DrawLog::calls.clear();
    v->DrawOccupants();
    EXPECT_EQ(DrawLog::calls, (std::vector<std::string>{"ped 4"}));
    delete v;
    delete driver;
    delete leaving;
}

TEST_F(VehicleEntityTest, TowPointsLieAUnitBeyondTheCollisionBox)
{
    CCollisionShape box;
    // Unequal front and rear extents, 3 and 2, keep a mix-up of the two ends from passing.
    box.box.Set(CVec3(-1, -2, -0.5f), CVec3(1, 3, 1));
    CVehicleModelDef model;
    model.SetCollision(&box, false);
    CModelDefStore::ms_models[400] = &model;
    CVehicleEntity* v = Car(400);
    v->SetPosition(CVec3(10, 20, 1));
    CVec3 out(0, 0, 0);
    // Without the second argument set, this vehicle offers no hook position and the call reports
    // failure.
    EXPECT_FALSE(v->TowHookPosition(out, false));
    EXPECT_TRUE(v->TowHookPosition(out, true));
    // Front: 20 + 3 + 1 = 24. The coupling below is at the rear, 20 - 2 - 1 = 17. Both keep the
    // vehicle's own x and z.
    EXPECT_EQ(out, CVec3(10, 24, 1));
    EXPECT_TRUE(v->TowCouplingPosition(out, true, nullptr));
    EXPECT_EQ(out, CVec3(10, 17, 1));
    // The distance from the vehicle's origin down to the bottom of the box, whose lowest z is
    // -0.5.
    EXPECT_EQ(v->RideHeight(), 0.5f);
    delete v;
    CModelDefStore::ms_models[400] = nullptr;
}

} // namespace
