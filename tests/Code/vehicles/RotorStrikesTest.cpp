/*
 * Sweeps a helicopter's rotor disc over entities placed in the world grid and checks what each
 * kind of victim does to it. The fixture builds ball-shaped models and a helicopter; a test places
 * a ped or a car, sets the rotor speed and calls the sweep, which finds victims through the grid.
 * Peds are thrown and hurt without slowing the rotor, while cars change its speed, make sparks and
 * sounds. The time of the next allowed sound is a global, so it is reset before each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/WorldGrid.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/HelicopterEntity.h"
#include "Code/vehicles/RotorStrikes.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "testkit/CollisionSoundLog.h"
#include "tests/Code/vehicles/CarTestWorld.h"

namespace {

constexpr int32_t kPedModel = 90;
constexpr int32_t kCarModel = 420;

// A rotor of radius 5 turning about the up axis 2 units above a player's helicopter at the origin; a ped and a car
// with ball-shaped collision stand in its disc.
class RotorStrikesTest : public CarTestWorld {
protected:
    void SetUp() override
    {
        CarTestWorld::SetUp();
        CWorldGrid::Initialise();
        // Each shape gets one sphere and no other primitives. The box and bounding sphere set
        // below enclose that same ball, so the broad and the exact tests agree on its size.
        for (CCollisionShape* s : {&pedShape, &carShape}) {
            s->AllocateData(1, 0, 0, 0, 0, false);
            s->flags |= COLSHAPE_NOT_EMPTY;
        }
        pedShape.box.Set(CVec3(-0.5f, -0.5f, -0.5f), CVec3(0.5f, 0.5f, 0.5f));
        pedShape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 0.5f);
        pedShape.data->spheres[0].Set(CVec3(0.0f, 0.0f, 0.0f), 0.5f, 0, 0, 0);
        carShape.box.Set(CVec3(-1.0f, -1.0f, -1.0f), CVec3(1.0f, 1.0f, 1.0f));
        carShape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 1.0f);
        carShape.data->spheres[0].Set(CVec3(0.0f, 0.0f, 0.0f), 1.0f, 0, 0, 0);
        pedModel.SetCollision(&pedShape, false);
        carModel.SetCollision(&carShape, false);
        CModelDefStore::ms_models[kPedModel] = &pedModel;
        CModelDefStore::ms_models[kCarModel] = &carModel;
        // A time left by an earlier test could lie ahead of this test's clock and silence its
        // first strike.
        g_nextRotorStrikeSoundTime = 0;
        m_sounds.Clear();

        if (!CModelDefStore::Get(497))
            Model(497);
        heli = new CHelicopterEntity(497, 1);
        // The helicopter goes into the base fixture's list of cars; the tear-down below deletes
        // only what was placed.
        m_cars.push_back(heli);
        heli->EnsureMatrix();
        heli->m_mass = 2000.0f;
        heli->m_turnMass = 5000.0f;
        heli->SetStatus(VEHICLE_STATUS_PLAYER);
    }
    void TearDown() override
    {
        for (CWorldEntity* e : placed) {
            // An entity leaves the grid before it is deleted, so the grid never holds a pointer to
            // freed memory.
            CWorldGrid::RemoveEntity(e);
            delete e;
        }
        placed.clear();
        // The global model table points at members of this fixture, so its entries are cleared
        // before the fixture is destroyed. The models also let go of the shapes, and the grid
        // shuts down once it is empty.
        CModelDefStore::ms_models[kPedModel] = nullptr;
        CModelDefStore::ms_models[kCarModel] = nullptr;
        pedModel.SetCollision(nullptr, false);
        carModel.SetCollision(nullptr, false);
        CWorldGrid::Shutdown();
        CarTestWorld::TearDown();
    }

    template <class T>
    T* Place(T* e, int32_t model, const CVec3& at)
    {
        e->SetModelIndexOnly(model);
        e->EnsureMatrix();
        // The position is set before the entity enters the grid, which files it by where it
        // stands. From then on the list of placed entities owns it.
        e->SetPosition(at);
        e->m_flags |= ENTITY_FLAG_USES_COLLISION;
        CWorldGrid::AddEntity(e);
        placed.push_back(e);
        return e;
    }
    CPedEntity* PedAt(const CVec3& at) { return Place(Ped(), kPedModel, at); }
    CVehicleEntity* CarAt(const CVec3& at)
    {
        CVehicleEntity* car = Place(Car(kCarModel), kCarModel, at);
        car->SetStatus(VEHICLE_STATUS_PHYSICS);
        return car;
    }
    // The helicopter stands unrotated at the origin, so the rotor centre (0, 0, 2) is also its
    // world position, and victims are placed at z = 2 to stand in the disc.
    void Sweep() { ProcessRotorStrikes(heli, heli->GetFullMatrix(), -3, CVec3(0.0f, 0.0f, 2.0f), 5.0f, 1.0f); }

    CCollisionShape pedShape, carShape;
    CPedModelDef pedModel;
    CVehicleModelDef carModel;
    CHelicopterEntity* heli = nullptr;
    CollisionSoundLog m_sounds;
    std::vector<CWorldEntity*> placed;
};

TEST_F(RotorStrikesTest, APedHitByABladeIsThrownAwayAndTakesAThousandPointsOfTheRotorWeapon)
{
    // At x = 3 the ped is well inside the radius of 5 and straight along x from the hub, so the
    // throw has no y part.
    CPedEntity* ped = PedAt(CVec3(3.0f, 0.0f, 2.0f));
    ped->health = 100.0f;
    ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
    heli->rotorSpeed = 0.2f;
    Sweep();
    EXPECT_GT(ped->moveSpeed.x, 0.0f) << "away from the helicopter";
    EXPECT_GT(ped->moveSpeed.z, 0.0f) << "and upwards";
    EXPECT_FLOAT_EQ(ped->moveSpeed.y, 0.0f);
    EXPECT_FALSE(ped->HasPedFlag(PED_FLAG_ON_GROUND)) << "knocked off its feet";
    EXPECT_TRUE(ped->HasFlag(ENTITY_FLAG_USES_COLLISION)) << "and still colliding";
    EXPECT_LE(ped->health, 0.0f);
    EXPECT_EQ(ped->lastDamageWeaponType, 50);
    EXPECT_FLOAT_EQ(heli->rotorSpeed, 0.2f) << "peds do not slow the rotor";

    // A ped outside the disc is left alone.
    CPedEntity* far = PedAt(CVec3(9.0f, 0.0f, 2.0f));
    far->health = 100.0f;
    Sweep();
    EXPECT_FLOAT_EQ(far->health, 100.0f);
}

TEST_F(RotorStrikesTest, ASpinningRotorHittingACarSlowsToFifteenHundredthsAndRecordsTheImpact)
{
    // A ball of radius 1 at x = 4.5 spans 3.5 to 5.5, so the rim of the disc cuts through it.
    CVehicleEntity* car = CarAt(CVec3(4.5f, 0.0f, 2.0f));
    heli->rotorSpeed = 0.2f;
    // The effects have to be loaded before the sweep, since the sparks are counted in a
    // pre-created system afterwards.
    LoadEffects({}, true);
    Sweep();
    EXPECT_FLOAT_EQ(heli->rotorSpeed, 0.15f);
    const std::vector<const CFxParticle*> sparks =
        testkit::FxTestEffects::ParticlesOf(CFxSystem::PreCreated(CFxSystem::FX_SPARK_2));
    EXPECT_EQ(sparks.size(), 8u) << "eight sparks of the second kind";
    for (const CFxParticle* p : sparks)
        EXPECT_GT(p->life, 0.0f) << "that live to be seen";
    EXPECT_EQ(heli->m_damageEntity, car);
    // The lower bound is 2000 x 100 / 3000, about 66.7.
    EXPECT_GE(heli->m_damageImpulse, heli->m_mass * 100.0f / 3000.0f);
    EXPECT_FLOAT_EQ(car->m_elasticity, 0.0f) << "the elasticity is put back";
}

TEST_F(RotorStrikesTest, AStoppedRotorStrikingACarFlipsTheSignOfItsSpeedWithNoImpulse)
{
    CVehicleEntity* car = CarAt(CVec3(4.5f, 0.0f, 2.0f));
    // At 0.05 the rotor only has its sign flipped, where 0.2 was cut to 0.15; neither body gets
    // any speed from the strike.
    heli->rotorSpeed = 0.05f;
    Sweep();
    EXPECT_FLOAT_EQ(heli->rotorSpeed, -0.05f);
    EXPECT_EQ(heli->moveSpeed, CVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(heli->turnSpeed, CVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(car->moveSpeed, CVec3(0.0f, 0.0f, 0.0f));
}

TEST_F(RotorStrikesTest, TwoStrikesWithinAHundredAndFiftyMillisecondsGiveOneSound)
{
    CarAt(CVec3(4.5f, 0.0f, 2.0f));
    heli->rotorSpeed = 0.05f;
    // A strike is a vehicle-on-vehicle impact: one sound of the vehicle range (20..28) for each side.
    const auto impactSounds = [&] {
        int32_t n = 0;
        for (const CollisionSoundLog::Sound& s : m_sounds.Sounds())
            n += s.bankSlot == 2 && s.soundIndex >= 20 && s.soundIndex <= 28;
        const int32_t all = static_cast<int32_t>(m_sounds.Sounds().size());
        m_sounds.Clear();
        return n == all ? n : -1;
    };
    Sweep();
    EXPECT_EQ(impactSounds(), 2);
    // The steps put the sweeps at 0, 100 and 260 ms: the second falls inside the 150 ms gap, the
    // third after it.
    CFrameClock::gameTimeMs += 100;
    Sweep();
    EXPECT_EQ(impactSounds(), 0);
    CFrameClock::gameTimeMs += 160;
    Sweep();
    EXPECT_EQ(impactSounds(), 2);

    // An AI helicopter's strikes are silent.
    heli->SetStatus(VEHICLE_STATUS_PHYSICS);
    // A full second has passed, so the silence comes from the helicopter's status and not from the
    // gap between sounds.
    CFrameClock::gameTimeMs += 1000;
    Sweep();
    EXPECT_EQ(impactSounds(), 0);
}

} // namespace
