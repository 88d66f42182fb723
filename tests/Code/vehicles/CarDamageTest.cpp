#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/Event.h"
#include "Code/audio/VehicleSoundEmitter.h"
#include "Code/Core/GameRandom.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgTexture.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/Buoyancy.h"
#include "testkit/VehicleSoundLog.h"
#include "testkit/WorldEffectsLog.h"
#include "tests/Code/vehicles/CarTestWorld.h"

namespace {

// The part frames of a car with every door, panel, the front-left wheel and the tow coupling.
const std::vector<FrameListCarDef::Part> kCarDamageParts = {
    {16, {0.0f, 2.0f, 0.5f}},  {17, {0.0f, -2.0f, 0.5f}}, {10, {-1.0f, 0.5f, 0.5f}}, {8, {1.0f, 0.5f, 0.5f}},
    {11, {-1.0f, -0.5f, 0.5f}}, {9, {1.0f, -0.5f, 0.5f}},  {15, {-0.8f, 1.8f, 0.5f}}, {14, {0.8f, 1.8f, 0.5f}},
    {18, {0.0f, 1.0f, 1.0f}},  {12, {0.0f, 2.3f, 0.3f}},  {13, {0.0f, -2.3f, 0.3f}}, {5, {-0.9f, 1.4f, 0.0f}},
    {20, {0.0f, -2.6f, 0.4f}},
};

class CarDamageTest : public CarTestWorld {
protected:
    void SetUp() override
    {
        CarTestWorld::SetUp();
        CObjectEntity::temporaryCount = 0;
        CCheatCodes::flags[60] = 0;
        m_structure = CVehicleStructure{};
        m_structure.swapMask = 0xFFFFFFFFu;
        for (int32_t model : {400, 432, 525, 531, 610})
            Model(model, kCarDamageParts).structure = &m_structure;
        Handling().mass = 600.0f;
        Handling().value29 = 1.0f;
        Handling().modelFlags = 0;
    }
    void TearDown() override
    {
        for (CWorldEntity* e : m_others)
            delete e;
        m_others.clear();
        for (auto& [model, def] : m_defs)
            def->structure = nullptr;
        CPlayerRecord::ms_players[0].ped = nullptr;
        CCheatCodes::flags[60] = 0;
        // Towing puts cars on the moving list.
        for (CCarEntity* car : m_cars)
            CWorldGrid::RemoveEntity(car);
        CarTestWorld::TearDown();
    }

    // An upright abandoned car of 600 mass at the origin that can be damaged.
    CCarEntity* DamageCar(int32_t model = 400)
    {
        CCarEntity* car = NewCar(model);
        car->EnsureMatrix();
        car->m_mass = 600.0f;
        car->SetVehicleFlag(VehicleFlag::canBeDamaged, true);
        car->SetStatus(VEHICLE_STATUS_ABANDONED);
        return car;
    }
    // A collision record on the car, applied the way the control step does.
    static void Collide(CCarEntity* car, float impulse, int32_t piece, CWorldEntity* other,
                        CVec3 normal = CVec3(0.0f, 1.0f, 0.0f))
    {
        car->m_damageImpulse = impulse;
        car->m_damagePiece = static_cast<uint8_t>(piece);
        car->m_damageEntity = other;
        car->m_damageNormal = normal;
        car->m_damagePoint = car->GetPosition();
        car->ApplyImpactDamage(piece, other, car->m_damagePoint, normal, 49, 0.0f);
        car->m_damageEntity = nullptr;   // the record's reference is untracked here
    }
    template <class T>
    T* Other(T* e, int32_t model)
    {
        e->SetModelIndexOnly(model);
        e->EnsureMatrix();
        m_others.push_back(e);
        return e;
    }
    static int32_t CountObjects(int32_t model)
    {
        int32_t n = 0;
        for (int32_t i = 0; i < CEntityPools::ms_objectPool->m_count; ++i)
            if (CWorldEntity* o = CEntityPools::ObjectAt(i); o && o->m_modelIndex == model)
                ++n;
        return n;
    }
    // Makes the ped the player, sitting in the vehicle.
    CPedEntity* PlayerIn(CVehicleEntity* vehicle)
    {
        CPedEntity* ped = Other(new CPedEntity(0), 0);
        ped->vehicle = vehicle;
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        CPlayerRecord::ms_players[0].ped = ped;
        return ped;
    }

    CVehicleStructure m_structure{};
    std::vector<CWorldEntity*> m_others;
};

TEST_F(CarDamageTest, TheCarsFlagSwitchesComponentDamage)
{
    CCarEntity* car = NewCar(400);
    for (bool on : {true, false, true}) {
        car->carFlags = on ? static_cast<uint8_t>(car->carFlags | CCarEntity::kCarFlagShowsImpactDamage)
                           : static_cast<uint8_t>(car->carFlags & ~CCarEntity::kCarFlagShowsImpactDamage);
        car->damageState.Reset();
        EXPECT_EQ(car->damageState.ApplyComponentDamage(car, 0, 1000.0f), on ? 1 : 0) << on;
    }
}

TEST_F(CarDamageTest, CollisionImpactsAgainstTheMassThreshold)
{
    // Mass 600: t = 10. Health loss (I - t) x 0.6 x 0.25 for a car that is not the player's.
    struct Case {
        const char* what;
        float impulse;
        int32_t piece;
        float health;
        uint8_t doorState;   // door 2, the front-left (piece 5)
    } cases[] = {
        {"exactly at t", 10.0f, 5, 1000.0f, 0},
        {"door hit 12: 12 x 4 x 3.2 = 153.6", 12.0f, 5, 1000.0f - 2.0f * 0.6f * 0.25f, 2},
        {"door hit 11: 140.8", 11.0f, 5, 1000.0f - 1.0f * 0.6f * 0.25f, 0},
    };
    for (const Case& c : cases) {
        CCarEntity* car = DamageCar();
        Collide(car, c.impulse, c.piece, nullptr);
        EXPECT_FLOAT_EQ(car->health, c.health) << c.what;
        EXPECT_EQ(car->damageState.DoorState(2), c.doorState) << c.what;
    }

    // The tow partner and a landing on a building do nothing.
    CCarEntity* towed = DamageCar();
    CCarEntity* tower = DamageCar();
    CVehicleEntity::Track(towed->tower, static_cast<CVehicleEntity*>(tower));
    Collide(towed, 500.0f, 5, tower);
    EXPECT_EQ(towed->health, 1000.0f);
    EXPECT_EQ(towed->damageState.DoorState(2), 0);
    CVehicleEntity::Track(towed->tower, static_cast<CVehicleEntity*>(nullptr));

    CBuildingEntity* block = Other(new CBuildingEntity, 1);
    CCarEntity* landed = DamageCar();
    Collide(landed, 500.0f, 5, block, CVec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(landed->health, 1000.0f);
    // Against its side the building does harm.
    Collide(landed, 500.0f, 5, block, CVec3(0.0f, 1.0f, 0.0f));
    EXPECT_LT(landed->health, 1000.0f);
}

TEST_F(CarDamageTest, HealthStopsAtOneUnlessTheRamMayWreck)
{
    CCarEntity* plain = DamageCar();
    plain->health = 10.0f;
    Collide(plain, 200.0f, 0, nullptr);
    EXPECT_EQ(plain->health, 1.0f);
    EXPECT_EQ(plain->GetStatus(), VEHICLE_STATUS_ABANDONED);
    // Low health sets the engine burning with the culprit of the hit.
    EXPECT_EQ(plain->damageState.EngineDamage(), 225);

    // A rammer of model 432 wrecks a car that is not the player's.
    CVehicleEntity* tank = Other(new CVehicleEntity, 432);
    CCarEntity* rammed = DamageCar();
    rammed->health = 10.0f;
    Collide(rammed, 200.0f, 0, tank);
    EXPECT_EQ(rammed->GetStatus(), VEHICLE_STATUS_WRECKED);

    // Cheat 60 wrecks what the player's vehicle rams, at once and at any health.
    CCarEntity* mine = DamageCar();
    PlayerIn(mine);
    CCarEntity* victim = DamageCar();
    Collide(victim, 200.0f, 0, mine);
    EXPECT_EQ(victim->GetStatus(), VEHICLE_STATUS_ABANDONED);
    CCheatCodes::flags[60] = 1;
    CCarEntity* second = DamageCar();
    Collide(second, 200.0f, 0, mine);
    EXPECT_EQ(second->GetStatus(), VEHICLE_STATUS_WRECKED);
}

TEST_F(CarDamageTest, ACarOnItsRoofLosesHealthEachStep)
{
    struct Case {
        const char* what;
        uint8_t carFlags;
        uint8_t status;
        bool inWater;
        float health, after;
    } cases[] = {
        {"on its roof", 0, VEHICLE_STATUS_ABANDONED, false, 1000.0f, 996.0f},
        {"never below 0", 0, VEHICLE_STATUS_ABANDONED, false, 2.0f, 0.0f},
        {"protected by car flag 3", CCarEntity::kCarFlagNoUpsideDownImpactDamage, VEHICLE_STATUS_ABANDONED, false,
         1000.0f, 1000.0f},
        {"remote controlled", 0, VEHICLE_STATUS_REMOTE, false, 1000.0f, 1000.0f},
        {"sunk in water", 0, VEHICLE_STATUS_ABANDONED, true, 1000.0f, 1000.0f},
    };
    // A collision box to float by; the water, where there is any, lies far above the car.
    CCollisionShape shape;
    shape.box.Set(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
    CModelDefStore::ms_models[400]->SetCollision(&shape, false);
    for (const Case& c : cases) {
        CCarEntity* car = DamageCar();
        CPlacementMatrix& m = car->GetFullMatrix();
        m.up = CVec3(0.0f, 0.0f, -1.0f);
        m.right = CVec3(-1.0f, 0.0f, 0.0f);
        car->carFlags |= c.carFlags;
        car->SetStatus(c.status);
        if (c.inWater) {
            CBuoyancy::ms_water.sampleHeight = [](float, float, float, bool, float* h) {
                *h = 10.0f;
                return true;
            };
            car->buoyancyValue = car->m_mass * 0.008f * 1.2f;
            car->ProcessWater();
            CBuoyancy::ms_water = CBuoyancyWater::Defaults();
            ASSERT_TRUE(car->HasPhys(PHYS_IN_WATER)) << "the water step sinks the car";
        }
        car->health = c.health;
        Collide(car, 0.0f, 0, nullptr);
        EXPECT_FLOAT_EQ(car->health, c.after) << c.what;
    }
    CModelDefStore::ms_models[400]->SetCollision(nullptr, false);
}

TEST_F(CarDamageTest, PuttingOutABurningCarStopsItsBurnTimer)
{
    CCarEntity* car = DamageCar();
    car->health = 200.0f;
    car->damageState.SetEngineDamage(240);
    car->burnTimer = 4000.0f;
    car->ExtinguishAndRepair();
    EXPECT_EQ(car->burnTimer, 0.0f);
    EXPECT_EQ(car->health, 300.0f);
}

TEST_F(CarDamageTest, AnExplicitHitUsesThreshold25AndAThirdOfTheWeight)
{
    CCarEntity* car = DamageCar();
    car->ApplyImpactDamage(0, nullptr, car->GetPosition(), CVec3(0.0f, 1.0f, 0.0f), 49, 25.0f);
    EXPECT_EQ(car->health, 1000.0f);
    car->ApplyImpactDamage(0, nullptr, car->GetPosition(), CVec3(0.0f, 1.0f, 0.0f), 49, 40.0f);
    EXPECT_NEAR(car->health, 1000.0f - 0.333f * 15.0f * 0.6f * 0.25f, 1e-3f);
    // The damage filter refuses a car that cannot be damaged.
    car->SetVehicleFlag(VehicleFlag::canBeDamaged, false);
    const float before = car->health;
    car->ApplyImpactDamage(0, nullptr, car->GetPosition(), CVec3(0.0f, 1.0f, 0.0f), 49, 400.0f);
    EXPECT_EQ(car->health, before);
}

TEST_F(CarDamageTest, FireOverSimulatedTime)
{
    LoadEffects({"fire_car", "fire_large"});
    auto burningEvents = [] {
        int32_t n = 0;
        const CGlobalEventQueue* q = CGlobalEventQueue::Instance();
        for (int32_t i = 0; i < q->count; ++i)
            if (q->events[i] && q->events[i]->TypeId() == 79)
                ++n;
        return n;
    };

    // A burning ground car: 20 ms a step, wrecked once the timer passes 5000, one burning event.
    CCarEntity* ground = DamageCar();
    ground->health = 200.0f;
    int32_t steps = 0;
    while (ground->GetStatus() != VEHICLE_STATUS_WRECKED && steps < 1000) {
        ground->ProcessFire(false);
        ++steps;
    }
    EXPECT_EQ(steps, 251);
    EXPECT_EQ(burningEvents(), 1);
    CGlobalEventQueue::Flush();

    // An engine byte of 226 drains 2 a frame down past 250; below 250 the car burns.
    CCarEntity* smoking = DamageCar();
    smoking->health = 301.0f;
    smoking->damageState.SetEngineDamage(226);
    for (int32_t i = 0; i < 26; ++i)
        smoking->ProcessFire(false);
    EXPECT_EQ(smoking->health, 249.0f);
    EXPECT_EQ(smoking->burnTimer, 0.0f);
    smoking->ProcessFire(false);
    EXPECT_EQ(smoking->burnTimer, 20.0f);
    EXPECT_EQ(smoking->health, 249.0f);

    // Flying kinds: on its wheels fire kind 1 burns at the full rate; all wheels up and moving, kind 2 at a fifth.
    for (const bool airborne : {false, true}) {
        CCarEntity* flyer = DamageCar();
        flyer->vehicleKind = 4;
        flyer->health = 200.0f;
        for (float& c : flyer->wheelCompression)
            c = airborne ? 1.0f : 0.5f;
        flyer->moveSpeed = CVec3(0.0f, 0.5f, 0.0f);
        flyer->ProcessFire(false);
        EXPECT_EQ(flyer->fireKind, airborne ? 2 : 1);
        EXPECT_FLOAT_EQ(flyer->burnTimer, airborne ? 4.0f : 20.0f);
        // With the crash flag it is wrecked at once.
        flyer->ProcessFire(true);
        EXPECT_EQ(flyer->GetStatus(), VEHICLE_STATUS_WRECKED);
    }
    CGlobalEventQueue::Flush();
}

TEST_F(CarDamageTest, PartsTurnIntoObjectsUntilTheTemporaryCountIsFull)
{
    CCarEntity* car = DamageCar();
    car->PopDoor(16, 0, true);
    EXPECT_EQ(car->damageState.DoorState(0), 4);
    EXPECT_EQ(CountObjects(377), 1) << "the bonnet";
    car->PopDoor(17, 1, true);
    EXPECT_EQ(CountObjects(378), 1) << "the boot";
    car->PopDoor(10, 2, true);
    EXPECT_EQ(CountObjects(374), 1) << "a side door";
    EXPECT_EQ(CObjectEntity::temporaryCount, 3);
    // A missing door is not popped again.
    car->PopDoor(16, 0, true);
    EXPECT_EQ(CountObjects(377), 1);

    // With the count full the panel still changes state, and no object is made.
    CObjectEntity::temporaryCount = 150;
    car->damageState.SetPanelState(5, 3);
    car->ShowPanelDamage(5, 0);
    EXPECT_EQ(car->damageState.PanelState(5), 3);
    EXPECT_EQ(CountObjects(375), 0);
    CObjectEntity::temporaryCount = 149;
    car->ShowPanelDamage(5, 0);
    EXPECT_EQ(CountObjects(375), 1) << "a bumper";

    // Panels without a part frame (2 and 3) and part ids outside 1..24 are left alone.
    car->PopPanel(-1, 2, true);
    car->PopPanel(25, 5, true);
    car->FixPanel(-1, 3);
    EXPECT_EQ(car->damageState.PanelState(2), 0);
    car->FixPanel(12, 5);
    EXPECT_EQ(car->damageState.PanelState(5), 0);

    // A deleted part gives its place back.
    const int16_t before = CObjectEntity::temporaryCount;
    for (int32_t i = 0; i < CEntityPools::ms_objectPool->m_count; ++i) {
        if (auto* object = static_cast<CObjectEntity*>(CEntityPools::ObjectAt(i)); object && object->m_modelIndex == 375) {
            CWorldGrid::RemoveEntity(object);
            delete object;
        }
    }
    EXPECT_EQ(CObjectEntity::temporaryCount, before - 1);
}

TEST_F(CarDamageTest, ADetachedPartWearsTheCarsColoursAndHoldsItsOwnReferences)
{
    CCarEntity* car = DamageCar();
    car->colours[0] = 7;
    car->colours[1] = 12;
    car->colours[2] = 3;
    SgTexture* paint = SgTextureCreate(nullptr);
    ASSERT_NE(paint, nullptr);
    car->paintTexture = paint;
    CModelDef* carModel = CModelDefStore::Get(400);
    ASSERT_NE(carModel, nullptr);
    const uint16_t carRefs = carModel->refCount;

    CObjectEntity* part = car->DetachPart(16, 3);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->colourModel, 400);
    EXPECT_EQ(part->colourIndices[0], 7);
    EXPECT_EQ(part->colourIndices[1], 12);
    EXPECT_EQ(part->colourIndices[2], 0) << "only the first two colours";
    EXPECT_EQ(part->remapTexture, paint);
    EXPECT_NE(part->objectFlags & CObjectEntity::kDrawWithColourModel, 0u);
    EXPECT_EQ(carModel->refCount, carRefs + 1);
    EXPECT_EQ(paint->refCount, 2);

    // The car lets go of its texture first; the part still holds it and gives both references back when deleted.
    car->paintTexture = nullptr;
    SgTextureDestroy(paint);
    EXPECT_EQ(paint->refCount, 1);
    CWorldGrid::RemoveEntity(part);
    delete part;
    EXPECT_EQ(carModel->refCount, carRefs);
}

TEST_F(CarDamageTest, AThrownPartIgnoresTheCarOnlyWhenItStartsInsideIt)
{
    // The bonnet comes off as model 377: a ball of 0.5 at the bonnet's frame, 2 ahead of the car's origin.
    CCollisionShape partShape;
    partShape.AllocateData(1, 0, 0, 0, 0, false);
    partShape.data->spheres[0].Set(CVec3(0.0f, 0.0f, 0.0f), 0.5f, 0, 0, 0);
    partShape.box.Set(CVec3(-0.5f, -0.5f, -0.5f), CVec3(0.5f, 0.5f, 0.5f));
    partShape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 0.5f);
    partShape.flags |= COLSHAPE_NOT_EMPTY;
    CAtomicModelDef partModel;
    partModel.SetCollision(&partShape, false);
    CModelDefStore::ms_models[377] = &partModel;
    CCollisionShape carShape;
    carShape.AllocateData(0, 1, 0, 0, 0, false);
    carShape.flags |= COLSHAPE_NOT_EMPTY;
    for (const bool longBody : {true, false}) {
        const CVec3 corner = longBody ? CVec3(1.0f, 2.5f, 1.5f) : CVec3(0.5f, 0.5f, 0.5f);
        carShape.data->boxes[0].Set(-corner, corner, 0, 0, 0);
        carShape.box.Set(-corner, corner);
        carShape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), corner.Length());
        CModelDefStore::ms_models[400]->SetCollision(&carShape, false);
        CCarEntity* car = DamageCar();
        CObjectEntity* part = car->DetachPart(16, 3);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->ignoredEntity == car, longBody) << (longBody ? "inside the body" : "clear of it");
        CWorldGrid::RemoveEntity(part);
        delete part;
    }
    CModelDefStore::ms_models[400]->SetCollision(nullptr, false);
    CModelDefStore::ms_models[377] = nullptr;
    partModel.SetCollision(nullptr, false);
}

TEST_F(CarDamageTest, LooseLitPanelsSwingButWingsAndWindscreenDoNot)
{
    CCarEntity* car = DamageCar();
    for (int32_t panel : {0, 1, 4}) {
        car->damageState.SetPanelState(panel, 2);
        car->ShowLitPanelDamage(panel, 0);
    }
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(car->swingingPanels[i].partId, 0xFFFF) << i;
    EXPECT_TRUE(car->HasVehicleFlag(VehicleFlag::showsPartDamage));
    car->damageState.SetPanelState(5, 2);
    car->ShowPanelDamage(5, 0);
    car->ShowPanelDamage(5, 0);
    EXPECT_EQ(car->swingingPanels[0].partId, 12);
    EXPECT_EQ(car->swingingPanels[1].partId, 0xFFFF) << "a panel swings in one slot only";
    EXPECT_LE(car->swingingPanels[0].pushFactor, -0.2f);
    EXPECT_GE(car->swingingPanels[0].pushFactor, -0.5f);
    // A quiet windscreen shatters instead of flying off.
    GlassLog::Clear();
    car->damageState.SetPanelState(4, 3);
    car->ShowLitPanelDamage(4, 1);
    ASSERT_EQ(GlassLog::Windscreens().size(), 1u);
    EXPECT_EQ(GlassLog::Windscreens()[0], car);
    EXPECT_EQ(CountObjects(377), 0);
}

TEST_F(CarDamageTest, DoorsShowTheirDamage)
{
    VehicleSoundLog sounds;

    // Locked doors cannot swing: a bashed swinging side door is put back shut and bashed.
    CCarEntity* locked = DamageCar();
    locked->doorLock = DOOR_LOCK_LOCKED;
    locked->doors[3].Open(0.5f);
    locked->damageState.SetDoorState(3, 3);
    locked->ShowDoorDamage(3, 0);
    EXPECT_EQ(locked->damageState.DoorState(3), 2);
    EXPECT_EQ(locked->doors[3].angle, 0.0f);

    // A bashed door that had moved is slammed shut with the shut sound of its index.
    CCarEntity* car = DamageCar();
    car->doors[4].Open(0.5f);
    car->doors[4].previousAngle = 0.3f;
    car->damageState.SetDoorState(4, 2);
    car->ShowDoorDamage(4, 0);
    EXPECT_EQ(car->doors[4].angle, 0.0f);
    EXPECT_EQ(car->doors[4].previousAngle, 0.0f);
    EXPECT_EQ(sounds.Sounds(), std::vector<VehicleSoundLog::Sound>{VehicleSoundLog::DoorShut(car->m_modelIndex)});

    // A boot of model flag bit 7 never swings: swinging becomes missing (detached), open becomes bashed.
    Handling().modelFlags = 1u << 7;
    CCarEntity* van = DamageCar();
    van->damageState.SetDoorState(1, 1);
    van->ShowDoorDamage(1, 0);
    EXPECT_EQ(van->damageState.DoorState(1), 2);
    van->damageState.SetDoorState(1, 3);
    van->ShowDoorDamage(1, 0);
    EXPECT_EQ(van->damageState.DoorState(1), 4);
    EXPECT_EQ(CountObjects(378), 1);
    Handling().modelFlags = 0;

    // The bonnet flies off with sound 93 at the thrown bonnet; quiet keeps it on the car.
    sounds.Clear();
    CCarEntity* quiet = DamageCar();
    quiet->damageState.SetDoorState(0, 4);
    quiet->ShowDoorDamage(0, 1);
    EXPECT_EQ(CountObjects(377), 0);
    EXPECT_TRUE(sounds.Sounds().empty());
    quiet->ShowDoorDamage(0, 0);
    EXPECT_EQ(CountObjects(377), 1);
    ASSERT_EQ(sounds.Events(), std::vector<int32_t>{93});
    ASSERT_NE(sounds.Sounds()[0].entity, nullptr);
    EXPECT_EQ(sounds.Sounds()[0].entity->m_modelIndex, 377);

    // Asked to (a ped thrown over it or struck by it), a car tears off only a bonnet that swings open further than
    // 0.4 of its open stop: missing, with sound 93 at the torn-off bonnet.
    const struct {
        uint8_t state;
        float openShare;
        bool tornOff;
    } knocks[] = {{0, 1.0f, false}, {2, 1.0f, false}, {1, 0.3f, false}, {3, 0.3f, false},
                  {1, 0.5f, true},  {3, 0.5f, true}};
    for (const auto& k : knocks) {
        sounds.Clear();
        CCarEntity* struck = DamageCar();
        struck->damageState.SetDoorState(0, k.state);
        struck->doors[0].angle = struck->doors[0].openAngle * k.openShare;
        const CObjectEntity* bonnet = struck->KnockBonnetOff();
        EXPECT_EQ(bonnet != nullptr, k.tornOff) << int(k.state) << " " << k.openShare;
        if (!bonnet) {
            EXPECT_TRUE(sounds.Sounds().empty());
            continue;
        }
        EXPECT_EQ(struck->damageState.DoorState(0), 4);
        ASSERT_EQ(sounds.Events(), std::vector<int32_t>{93});
        EXPECT_EQ(sounds.Sounds()[0].entity, bonnet);
        EXPECT_EQ(struck->KnockBonnetOff(), nullptr);
    }
}

TEST_F(CarDamageTest, TrafficAndRoadBlockCarsGetRandomDamage)
{
    auto damagedPanels = [](const CCarEntity* car) {
        int32_t n = 0;
        for (int32_t panel : {0, 1, 5, 6})
            n += car->damageState.PanelState(panel) == 1 ? 1 : 0;
        return n;
    };
    // Light damage: one panel of 0, 1, 5, 6 and no door.
    for (int32_t seed = 1; seed <= 20; ++seed) {
        GameRandomSeed(static_cast<uint32_t>(seed));
        CCarEntity* car = DamageCar();
        car->DamageRandomly(false);
        EXPECT_EQ(damagedPanels(car), 1) << seed;
        for (int32_t door = 0; door < 6; ++door)
            EXPECT_EQ(car->damageState.DoorState(door), 0) << seed;
        EXPECT_EQ(car->damageState.PanelState(2) + car->damageState.PanelState(3) + car->damageState.PanelState(4), 0);
    }
    // Heavy damage: up to five distinct doors bashed; with no door at least one panel.
    for (int32_t seed = 1; seed <= 40; ++seed) {
        GameRandomSeed(static_cast<uint32_t>(seed));
        CCarEntity* car = DamageCar();
        car->DamageRandomly(true);
        int32_t doors = 0;
        for (int32_t door = 0; door < 6; ++door) {
            EXPECT_TRUE(car->damageState.DoorState(door) == 0 || car->damageState.DoorState(door) == 2) << seed;
            doors += car->damageState.DoorState(door) == 2 ? 1 : 0;
        }
        EXPECT_LE(doors, 5) << seed;
        if (doors == 0) {
            EXPECT_GE(damagedPanels(car), 1) << seed;
        }
        EXPECT_LE(damagedPanels(car), 3) << seed;
    }

    // A road-block car without removal: every door bashed and panels 0, 1, 4, 5, 6 damaged.
    CCarEntity* block = DamageCar();
    block->DamageForRoadBlock(false);
    for (int32_t door = 0; door < 6; ++door)
        EXPECT_EQ(block->damageState.DoorState(door), 2) << door;
    for (int32_t panel : {0, 1, 4, 5, 6})
        EXPECT_EQ(block->damageState.PanelState(panel), 1) << panel;
    // With removal some parts are gone (about a third), the rest damaged; nothing is thrown off.
    int32_t removed = 0, total = 0;
    for (int32_t seed = 1; seed <= 10; ++seed) {
        GameRandomSeed(static_cast<uint32_t>(seed));
        CCarEntity* car = DamageCar();
        car->DamageForRoadBlock(true);
        for (int32_t door = 0; door < 6; ++door, ++total)
            removed += car->damageState.DoorState(door) == 4 ? 1 : 0;
        for (int32_t panel : {0, 1, 4, 5, 6}) {
            const uint8_t state = car->damageState.PanelState(panel);
            EXPECT_TRUE(state == 1 || state == 3) << panel;
            removed += state == 3 ? 1 : 0;
            ++total;
        }
    }
    EXPECT_GT(removed, total / 6);
    EXPECT_LT(removed, total / 2);
    EXPECT_EQ(CObjectEntity::temporaryCount, 0);
}

TEST_F(CarDamageTest, TyresDoorsByIdAndWrecks)
{
    // Piece 14 and index 2 both burst the front-right tyre; a burst tyre answers 0.
    CCarEntity* car = DamageCar();
    car->SetStatus(VEHICLE_STATUS_TRAFFIC);
    EXPECT_TRUE(car->PunctureTyre(14, false));
    EXPECT_EQ(car->damageState.WheelState(2), 1);
    EXPECT_EQ(car->GetStatus(), VEHICLE_STATUS_PHYSICS);
    EXPECT_FALSE(car->PunctureTyre(2, false));
    CCarEntity* other = DamageCar();
    EXPECT_TRUE(other->PunctureTyre(2, true));
    EXPECT_EQ(other->damageState.WheelState(2), 1);
    other->FixTyre(2);
    EXPECT_EQ(other->damageState.WheelState(2), 0);
    other->vehicleFlags |= 1ull << 31;
    EXPECT_FALSE(other->PunctureTyre(0, false));
    EXPECT_FALSE(DamageCar(432)->PunctureTyre(0, false));

    // Door ids: 18 counts as shut-or-missing and missing; an unknown id answers 0.
    EXPECT_TRUE(car->IsDoorMissingById(18));
    EXPECT_TRUE(car->IsDoorPassableById(18));
    EXPECT_FALSE(car->IsDoorMissingById(7));
    EXPECT_FALSE(car->IsDoorPassableById(7));
    EXPECT_FALSE(car->IsDoorFullyOpenById(7));
    EXPECT_TRUE(car->IsDoorShutById(8));

    // A kind-4 car flying mission 22 only changes its mission.
    CCarEntity* plane = DamageCar();
    plane->vehicleKind = 4;
    plane->SetStatus(VEHICLE_STATUS_PHYSICS);
    plane->driveState.driveMission = 22;
    plane->WreckQuietly(false, false, false, false);
    EXPECT_EQ(plane->driveState.driveMission, 57);
    EXPECT_EQ(plane->GetStatus(), VEHICLE_STATUS_PHYSICS);
    EXPECT_EQ(plane->health, 1000.0f);

    // A full wreck: status 5, no health, doors gone and the front-left wheel thrown off; repair restores the parts.
    CCarEntity* wreck = DamageCar();
    wreck->burnTimer = 300.0f;
    wreck->damageCauseBits = 0xFF;
    wreck->Wreck(nullptr, false);
    EXPECT_EQ(wreck->GetStatus(), VEHICLE_STATUS_WRECKED);
    EXPECT_EQ(wreck->health, 0.0f);
    EXPECT_EQ(wreck->burnTimer, 0.0f);
    EXPECT_EQ(wreck->damageCauseBits, 0xF8) << "only the three cause bits are cleared";
    EXPECT_TRUE(wreck->m_physicalFlags & (1u << 29));
    for (int32_t door = 0; door < 6; ++door)
        EXPECT_EQ(wreck->damageState.DoorState(door), 4) << door;
    EXPECT_EQ(CountObjects(379), 1) << "the wheel";
    EXPECT_FALSE(wreck->PunctureTyre(3, false));
    wreck->Repair();
    for (int32_t door = 0; door < 6; ++door)
        EXPECT_EQ(wreck->damageState.DoorState(door), 0) << door;
    EXPECT_EQ(wreck->GetStatus(), VEHICLE_STATUS_WRECKED);

    // A car that cannot be damaged is not wrecked.
    CCarEntity* safe = DamageCar();
    safe->SetVehicleFlag(VehicleFlag::canBeDamaged, false);
    safe->Wreck(nullptr, false);
    safe->WreckQuietly(true, true, true, false);
    EXPECT_EQ(safe->GetStatus(), VEHICLE_STATUS_ABANDONED);
}

TEST_F(CarDamageTest, Towing)
{
    // Coupling by the tower's model.
    CCarEntity* trailerKind = DamageCar(610);
    trailerKind->vehicleKind = 11;
    CCarEntity* plainCar = DamageCar();
    CVec3 at;
    CCarEntity* tow525 = DamageCar(525);
    CCarEntity* tow531 = DamageCar(531);
    EXPECT_FALSE(tow525->TowCouplingPosition(at, true, trailerKind));
    EXPECT_TRUE(tow525->TowCouplingPosition(at, false, plainCar)) << "given without the want flag too";
    EXPECT_TRUE(tow531->TowCouplingPosition(at, true, trailerKind));
    EXPECT_FALSE(DamageCar()->TowCouplingPosition(at, false, plainCar));
    EXPECT_TRUE(DamageCar()->TowCouplingPosition(at, true, plainCar));

    // A wrecked car cannot be towed; a car on its path becomes a physics car first.
    CCarEntity* wreck = DamageCar();
    wreck->SetStatus(VEHICLE_STATUS_WRECKED);
    EXPECT_FALSE(wreck->AttachToTower(tow525, false));
    EXPECT_EQ(wreck->tower, nullptr);
    CCarEntity* path = DamageCar();
    path->SetStatus(VEHICLE_STATUS_TRAFFIC);
    ASSERT_TRUE(path->AttachToTower(tow525, true));
    EXPECT_EQ(path->GetStatus(), VEHICLE_STATUS_TOWED);
    EXPECT_EQ(path->tower, tow525);
    EXPECT_EQ(tow525->towed, path);
    EXPECT_EQ(tow525->partAngle, 10000);
    // Placed now: the hook sits on the coupling.
    CVec3 hook, coupling;
    ASSERT_TRUE(path->TowHookPosition(hook, true));
    ASSERT_TRUE(tow525->TowCouplingPosition(coupling, true, path));
    EXPECT_NEAR((hook - coupling).Length(), 0.0f, 1e-4f);
    EXPECT_FALSE(path->AttachToTower(tow531, false)) << "already towed";

    // A driverless towed car at 0.5 health is left wrecked.
    path->health = 0.5f;
    EXPECT_TRUE(path->DetachFromTower(false));
    EXPECT_EQ(path->GetStatus(), VEHICLE_STATUS_WRECKED);
    EXPECT_EQ(tow525->towed, nullptr);
    EXPECT_FALSE(path->DetachFromTower(false));
}

TEST_F(CarDamageTest, ACarTakenOffItsRoadByATyreOrATowHookKeepsItsMission)
{
    // A car coupled to the road that loses a tyre or is hooked drives on under physics: the mission and its speed
    // stay, no manoeuvre runs and the unblocking timer starts two seconds ahead.
    struct Case {
        const char* what;
        bool hook;
    };
    for (const Case& c : {Case{"a burst tyre", false}, Case{"a tow hook", true}}) {
        CCarEntity* car = DamageCar();
        car->SetStatus(VEHICLE_STATUS_TRAFFIC);
        CVehicleDriveState& d = car->driveState;
        d.driveMission = 8;
        d.cruiseSpeed = 25;
        d.manoeuvre = 22;
        d.lastUnblockedTime = d.lastMovingTime = 1;
        if (c.hook)
            ASSERT_TRUE(car->AttachToTower(DamageCar(525), false)) << c.what;
        else
            ASSERT_TRUE(car->PunctureTyre(0, false)) << c.what;
        EXPECT_EQ(car->GetStatus(), c.hook ? VEHICLE_STATUS_TOWED : VEHICLE_STATUS_PHYSICS) << c.what;
        EXPECT_EQ(d.driveMission, 8) << c.what;
        EXPECT_EQ(d.cruiseSpeed, 25) << c.what;
        EXPECT_EQ(d.manoeuvre, 0) << c.what;
        EXPECT_EQ(d.lastUnblockedTime, CFrameClock::gameTimeMs + 2000) << c.what;
        EXPECT_EQ(d.lastMovingTime, CFrameClock::gameTimeMs) << c.what;
    }
}

} // namespace
