/*
 * Checks how a car's wheels grip, spin, spring and find the ground. In the first fixture the tests
 * write wheel contacts by hand with Touch and call ProcessAxle, ProcessWheels or
 * UpdateWheelsForDraw directly, so expected numbers follow from a few known inputs. The second
 * fixture gives the car real probe lines over a slab and lets CollideWith fill in the same wheel
 * arrays. Handling values, the surface table and the rain are shared static state: tests change
 * them before the call that reads them, and the fixtures put them back. Cars belong to the base
 * fixture, while slabs and peds are deleted by the test that makes them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/scene/ModelDef.h"
#include "Code/streaming/Collision.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/worldfx/WeatherSystem.h"
#include "tests/Code/vehicles/CarTestWorld.h"

namespace {

// Surface ids: they index the surface table's records and are also what a contact carries as
// surfaceB.
constexpr uint8_t kGround = 1;
constexpr uint8_t kSand = 2;
constexpr uint8_t kWetGround = 3;

// Level cars on ground of adhesion 1 (sand is adhesion class 4); the wheel lines 1.0 long with 0.5 of travel.
class CarSuspensionTest : public CarTestWorld {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: it resets the handling data, which would wipe the
        // values written below.
        CarTestWorld::SetUp();
        // The table is static and outlives the test, so a copy is kept for TearDown. The live one
        // starts from defaults with a uniform adhesion of 1, which keeps grip out of the expected
        // numbers unless a test asks for it.
        m_surfaces = CSurfaceTable::ms_table;
        CSurfaceTable::ms_table = CSurfaceTable();
        for (float& a : CSurfaceTable::ms_table.adhesion)
            a = 1.0f;
        CSurfaceTable::ms_table.records[kSand].bits = 4;
        CSurfaceTable::ms_table.records[kWetGround].wetGrip = 30;
        CWeatherSystem::rain = 0.0f;
        CCarHandling& h = Handling();
        h.value9 = 1.0f;             // traction loss
        h.value10 = 0.5f;            // traction bias
        h.value18 = 0.5f;            // brake bias
        h.value21to27[0] = 1.0f;     // suspension force level
        h.value21to27[5] = 0.5f;     // suspension bias
        h.transmission.driveType = 'R';
        // Registers the model that LevelCar builds on, so it has to exist before the first car. It
        // is also the first entry of m_defs, on which the wheel-line fixture relies.
        Model(400).frontWheelScale = 0.7f;
    }
    void TearDown() override
    {
        CSurfaceTable::ms_table = m_surfaces;
        CWeatherSystem::rain = 0.0f;
        CarTestWorld::TearDown();
    }

    // Returns a car ready for direct wheel calls. The huge turn mass keeps wheel forces from
    // turning it noticeably, so tests can read plain changes of moveSpeed. The matrix is made here
    // because several tests write to m_matrix directly. The fixture deletes the car.
    CCarEntity* LevelCar(uint8_t status = VEHICLE_STATUS_PHYSICS)
    {
        CCarEntity* car = NewCar(400);
        car->SetStatus(status);
        car->EnsureMatrix();
        car->m_mass = 1000.0f;
        car->m_turnMass = 1.0e9f;
        car->m_centreOfMass = CVec3(0, 0, 0);
        for (int32_t i = 0; i < 4; ++i) {
            car->probeLineLength[i] = 1.0f;
            car->suspensionTravel[i] = 0.5f;
        }
        return car;
    }
    // Puts wheel i on the ground at a compression.
    static void Touch(CCarEntity* car, int32_t i, float compression, uint8_t ground = kGround)
    {
        // Compression is the fraction of the wheel line left above the ground: 1 is a free wheel
        // and smaller values are pressed further in. wheelsOnGround is not touched here, so tests
        // that call ProcessAxle themselves and need the count set it too.
        car->wheelCompression[i] = compression;
        car->wheelContactTimer[i] = 4.0f;
        CCollisionContact& c = car->wheelContacts[i];
        c = CCollisionContact{};
        c.normal = CVec3(0, 0, 1);
        c.surfaceB = ground;
    }

    CSurfaceTable m_surfaces;
};

// Serves both as contact speeds (wheels at rest) and as contact offsets. With zero offsets the
// forces act through the centre of mass and give no turn.
const CVec3 kZero[4] = {};

TEST_F(CarSuspensionTest, HandbrakeBrakesTheRearAxleUnlessTheHandlingSteersOnIt)
{
    for (bool bit6 : {false, true}) {
        CCarEntity* car = LevelCar();
        if (bit6)
            car->handlingFlags |= 1u << 6;
        car->SetVehicleFlag(VehicleFlag::handbrake, true);
        Touch(car, 1, 0.5f);
        Touch(car, 3, 0.5f);
        // ProcessAxle is called without ProcessWheels, so the count of grounded wheels is supplied
        // by hand.
        car->wheelsOnGround = 2;
        // Wheels 1 and 3 are the rear pair, rolling forward at 0.2. The car's own moveSpeed stays
        // zero, so whatever appears in it afterwards came from the axle.
        const CVec3 rolling[4] = {{}, {0, 0.2f, 0}, {}, {0, 0.2f, 0}};
        // Axle 0 is the rear one and the drive is zero, which leaves the handbrake as the reason
        // for any slowing. With handling flag bit 6 set it must have no effect here.
        car->ProcessAxle(1, 3, rolling, kZero, 0, -999.0f, 1.0f, 0.0f, 0.0f);
        if (bit6) {
            EXPECT_EQ(car->moveSpeed.y, 0.0f);
        } else {
            EXPECT_LT(car->moveSpeed.y, 0.0f);
            EXPECT_EQ(car->wheelState[1], 3);   // locked
        }
    }
}

TEST_F(CarSuspensionTest, WetGripAndLoadCountOnlyForThePlayersCar)
{
    // A wheel sliding sideways takes the friction limit, dt x grip, per wheel; for the player that grip carries the
    // wet-grip factor and the load term (bias 0.5, compression 0.75, force level 1: exactly 1).
    CWeatherSystem::rain = 1.0f;
    float slide[2];
    for (uint8_t status : {VEHICLE_STATUS_PLAYER, VEHICLE_STATUS_PHYSICS}) {
        CCarEntity* car = LevelCar(status);
        Touch(car, 0, 0.75f, kWetGround);
        Touch(car, 2, 0.75f, kWetGround);
        car->wheelsOnGround = 2;
        const CVec3 sliding[4] = {{5, 0, 0}, {}, {5, 0, 0}, {}};
        // A grip of 0.01 is tiny against a sideways speed of 5, so both cars end up at their
        // friction limit and the results can be compared as a ratio.
        car->ProcessAxle(0, 2, sliding, kZero, 1, -999.0f, 0.01f, 0.0f, 0.0f);
        slide[status == VEHICLE_STATUS_PLAYER ? 0 : 1] = car->moveSpeed.x;
    }
    // The push must oppose the slide. This also shows that the divisor of the next check is not
    // zero.
    EXPECT_LT(slide[1], 0.0f);
    // With the load term at exactly 1, the whole ratio is the wet factor: a wetGrip of 30 at full
    // rain gives 1.3. Taking a ratio cancels the mass and the step.
    EXPECT_NEAR(slide[0] / slide[1], 1.3f, 1e-4f);
}

TEST_F(CarSuspensionTest, BurnoutSpinsOnlyADrivenRearAxleAndBuildsLaunchGrip)
{
    // nitroTimer holds the launch grip. A burnout on a driven rear axle adds 0.001 in this step,
    // from 1 to 1.001, and stops at 3. Otherwise the part above 1 shrinks by 0.995 per unit of
    // time: 2 becomes 1 + 1 x 0.995 = 1.995.
    struct Case {
        const char* what;
        uint8_t driveType;
        float startTimer;
        bool spins;
        float endTimer;
    } cases[] = {
        {"rear drive", 'R', 1.0f, true, 1.001f},
        {"rear drive at the cap", 'R', 3.0f, true, 3.0f},
        {"front drive: launch grip only decays", 'F', 2.0f, false, 1.0f + std::pow(0.995f, 1.0f)},
    };
    for (const Case& c : cases) {
        Handling().transmission.driveType = c.driveType;
        CCarEntity* car = LevelCar(VEHICLE_STATUS_PLAYER);
        car->SetVehicleFlag(VehicleFlag::handbrake, false);
        car->burnout = 1;
        car->nitroTimer = c.startTimer;
        car->wheelState[1] = 1;   // the rear wheels spin
        car->wheelState[3] = 1;
        // The contacts need real offsets here, because a force through the centre of mass could
        // not turn the car.
        const CVec3 offsets[4] = {{}, {-1, -1, 0}, {}, {1, -1, 0}};
        car->ProcessAxle(1, 3, kZero, offsets, 0, 0.5f, 1.0f, 0.0f, 0.0f);
        // The turn mass of 1e9 makes the spin minute, so the check is for any turn at all and not
        // for its size.
        EXPECT_EQ(car->turnSpeed.z != 0.0f, c.spins) << c.what;
        EXPECT_FLOAT_EQ(car->nitroTimer, c.endTimer) << c.what;
    }
}

TEST_F(CarSuspensionTest, AirborneDrivenWheelsSpinUpAndFreeOnesSlowDown)
{
    // No wheel is touched down in these cases. From rest, one step of forward drive changes the
    // rate by -0.1 and reverse drive by 0.05, while a wheel without drive keeps 0.95 of its rate.
    // The handling is rear drive, so wheel 0 counts as undriven even with drive passed in.
    struct Case {
        const char* what;
        float drive;
        int32_t wheel;
        uint32_t modelFlags;
        float start, end;
    } cases[] = {
        {"forward drive", 1.0f, 1, 0, 0.0f, -0.1f},
        {"reverse drive", -1.0f, 1, 0, 0.0f, 0.05f},
        {"reverse past its limit", -1.0f, 1, 0, -1.0f, -1.0f},
        {"undriven front wheel", 1.0f, 0, 0, 1.0f, 0.95f},
        {"model flag 25 keeps it", 1.0f, 1, 1u << 25, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        Handling().modelFlags = c.modelFlags;
        CCarEntity* car = LevelCar();
        car->wheelSpinRate[c.wheel] = c.start;
        const int32_t axle = c.wheel == 0 ? 1 : 0;
        // Wheels 0 and 1 are on the left and their partners on the right are two higher, so the
        // pair is 0 and 2 at the front or 1 and 3 at the rear.
        car->ProcessAxle(c.wheel, c.wheel + 2, kZero, kZero, axle, -999.0f, 1.0f, c.drive, 0.0f);
        EXPECT_FLOAT_EQ(car->wheelSpinRate[c.wheel], c.end) << c.what;
        // The rotation advances by the new rate over the step, unless the wheel is left alone.
        EXPECT_FLOAT_EQ(car->wheelRotation[c.wheel], c.modelFlags ? 0.0f : c.end) << c.what;
    }
}

TEST_F(CarSuspensionTest, SpringsPushACompressedCarUp)
{
    CCarEntity* car = LevelCar();
    // Equal compression at the four corners leaves nothing to push the car sideways.
    for (int32_t i = 0; i < 4; ++i)
        Touch(car, i, 0.5f);
    car->ProcessWheels();
    EXPECT_GT(car->moveSpeed.z, 0.0f);
    EXPECT_NEAR(car->moveSpeed.x, 0.0f, 1e-6f);

    // Free wheels give no force.
    CCarEntity* free = LevelCar();
    free->ProcessWheels();
    // ProcessWheels adds no gravity of its own, so a car with free wheels keeps a speed of exactly
    // zero.
    EXPECT_EQ(free->moveSpeed, CVec3(0, 0, 0));
}

TEST_F(CarSuspensionTest, ACarOnItsSideIsPushedUprightOnlyWithTheOtherSidesWheelDown)
{
    Handling().value21to27[0] = 0.0f;   // no spring force, so only the righting push moves the car
    // The car's up axis is world -x here. A right wheel down therefore pushes along the up axis
    // (-0.005) and a left wheel down against it (0.005). A forward speed of 0.05 is already enough
    // to switch the push off.
    struct Case {
        const char* what;
        int32_t touching;   // -1 none
        float speed;
        float pushX;
    } cases[] = {
        {"all wheels free", -1, 0.0f, 0.0f},
        {"a right wheel down", 2, 0.0f, -0.005f},
        {"a left wheel down", 1, 0.0f, 0.005f},
        {"rolling too fast", 2, 0.05f, 0.0f},
    };
    for (const Case& c : cases) {
        CCarEntity* car = LevelCar();
        // Lying on its left side: right points up.
        car->m_matrix->right = CVec3(0, 0, 1);
        car->m_matrix->forward = CVec3(0, 1, 0);
        car->m_matrix->up = CVec3(-1, 0, 0);
        if (c.touching >= 0)
            Touch(car, c.touching, 0.5f);
        // The speed lies along y, so it cannot leak into the x component that is checked.
        car->moveSpeed = CVec3(0, c.speed, 0);
        car->ProcessWheels();
        EXPECT_NEAR(car->moveSpeed.x, c.pushX, 1e-6f) << c.what;
    }
}

TEST_F(CarSuspensionTest, BurstTyreBumpsLessOftenTheFasterTheCarGoes)
{
    // At forward speed 0.5, c = 118: the rim bumps when int(r x 118) <= 99.
    int32_t bumps = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        // The car is made before the seeding, so numbers drawn during its construction cannot
        // shift the sequence.
        CCarEntity* car = LevelCar();
        car->damageState.SetWheelState(0, 1);
        car->moveSpeed = CVec3(0, 0.5f, 0);
        car->wheelCompression[0] = 0.5f;
        GameRandomSeed(seed);
        const float r = static_cast<float>(GameRandom() & 0xFFFF) / 65536.0f;
        // r is below 1, so the product runs from 0 to 117 after truncation. A bump needs r x 118
        // below 100, which is about 85 draws in 100.
        const bool bump = static_cast<int32_t>(r * 118.0f) <= 99;
        // Seeding again replays the same first number inside UpdateWheelsForDraw. The prediction
        // holds as long as the burst wheel's check takes the first draw; an extra draw ahead of it
        // would break this test.
        GameRandomSeed(seed);
        car->UpdateWheelsForDraw();
        EXPECT_FLOAT_EQ(car->wheelCompression[0], bump ? 0.625f : 0.5f) << seed;
        bumps += bump;
    }
    // Both outcomes must occur among the 60 seeds, or the loop would have tested one branch alone.
    EXPECT_GT(bumps, 0);
    EXPECT_LT(bumps, 60);
}

TEST_F(CarSuspensionTest, TyreEffectsOnTheCompressions)
{
    CWeatherSystem::rain = 0.0f;
    CCarEntity* car = LevelCar();
    car->damageState.SetWheelState(1, 2);   // missing
    car->wheelCompression[1] = 0.3f;
    Touch(car, 2, 0.5f, kSand);        // standing still: k = 1, f = 0.3
    car->UpdateWheelsForDraw();
    // A missing wheel is drawn as a free one, whatever compression it had: 0.3 becomes 1.
    EXPECT_EQ(car->wheelCompression[1], 1.0f);
    // Sand lifts the value by 0.5 x 0.3 = 0.15, so 0.5 becomes 0.65.
    EXPECT_FLOAT_EQ(car->wheelCompression[2], 0.5f + 0.5f * 0.3f);

    // A zero probe-line length skips the term instead of making the compression infinite.
    CCarEntity* bad = LevelCar();
    Touch(bad, 0, 0.5f, kSand);
    bad->damageState.SetWheelState(3, 1);
    bad->wheelCompression[3] = 0.5f;
    for (float& l : bad->probeLineLength)
        l = 0.0f;
    bad->UpdateWheelsForDraw();
    // The values must come back exactly as they went in, for the sand term on wheel 0 and the
    // burst term on wheel 3 alike.
    EXPECT_EQ(bad->wheelCompression[0], 0.5f);
    EXPECT_EQ(bad->wheelCompression[3], 0.5f);
}

TEST_F(CarSuspensionTest, WheelContactsClearAndPlacingResetsTheCar)
{
    CCarEntity* car = LevelCar();
    // Wheel, speed and heading are all disturbed first, so that each check below sees a real reset
    // and not a starting value.
    Touch(car, 0, 0.5f);
    car->wheelRotation[0] = 2.0f;
    car->wheelState[0] = 2;
    car->moveSpeed = CVec3(1, 2, 3);
    car->m_matrix->right = CVec3(0, -1, 0);
    car->m_matrix->forward = CVec3(1, 0, 0);
    car->PlaceAt(5, 6, 7, true);
    EXPECT_EQ(car->GetPosition(), CVec3(5, 6, 7));
    EXPECT_EQ(car->m_matrix->forward, CVec3(0, 1, 0));
    EXPECT_EQ(car->moveSpeed, CVec3(0, 0, 0));
    // Back to 1, the compression of a free wheel: old contacts say nothing about the new place.
    EXPECT_EQ(car->wheelCompression[0], 1.0f);
    EXPECT_EQ(car->wheelContactTimer[0], 0.0f);
    EXPECT_EQ(car->wheelRotation[0], 0.0f);
    EXPECT_EQ(car->wheelState[0], 0);
    // The fixture's TearDown simply deletes its cars, so the car is taken out of the world here
    // first.
    car->RemoveFromWorld();
}

TEST_F(CarSuspensionTest, WheelWidthAndAttitude)
{
    CCarEntity* car = LevelCar();
    // Front size 0.7 gives 0.25; the first tyre-width bit picks the factor.
    struct Case {
        uint32_t flags;
        bool rear;
        float width;
    } cases[] = {{0, false, 0.25f},         {1u << 8, false, 0.25f * 0.65f}, {1u << 11, false, 0.25f * 1.25f},
                 {1u << 14, true, 0.25f * 1.1f / 0.7f}, {1u << 14, false, 0.25f}};
    for (const Case& c : cases) {
        car->handlingFlags = c.flags;
        EXPECT_FLOAT_EQ(car->WheelWidth(c.rear), c.width) << c.flags;
    }
    EXPECT_FLOAT_EQ(car->RollDegrees(), 0.0f);
    car->m_matrix->right = CVec3(std::sqrt(0.5f), 0, std::sqrt(0.5f));
    car->m_matrix->up = CVec3(-std::sqrt(0.5f), 0, std::sqrt(0.5f));
    EXPECT_NEAR(car->RollDegrees(), 45.0f, 1e-3f);
    // The right axis still rises by 45 degrees, but up now points below the horizon, so the roll
    // counts as past the vertical: 180 - 45 = 135.
    car->m_matrix->up = CVec3(-std::sqrt(0.5f), 0, -std::sqrt(0.5f));
    EXPECT_NEAR(car->RollDegrees(), 135.0f, 1e-3f);
    // The nose points 45 degrees down, which gives a negative pitch of a quarter of pi.
    car->m_matrix->forward = CVec3(0, std::sqrt(0.5f), -std::sqrt(0.5f));
    car->m_matrix->up = CVec3(0, std::sqrt(0.5f), std::sqrt(0.5f));
    EXPECT_NEAR(car->PitchRadians(), -0.785398f, 1e-4f);
}

TEST_F(CarSuspensionTest, WheelSpheresSitAtTheWheelFrames)
{
    // Frame ids 5, 7, 2 and 4 carry wheels 0 to 3: front left, rear left, front right, rear right.
    // The spheres are expected in that wheel order.
    Model(401, {{5, {-1, 1, 0}}, {7, {-1, -1, 0}}, {2, {1, 1, 0}}, {4, {1, -1, 0}}}).frontWheelScale = 0.8f;
    CCarEntity* car = NewCar(401);
    CCollisionShape shape;
    ASSERT_TRUE(car->BuildWheelSpheres(shape));
    ASSERT_EQ(shape.data->numSpheres, 4);
    const int32_t pieces[4] = {13, 15, 14, 16};
    const CVec3 at[4] = {{-1, 1, 0}, {-1, -1, 0}, {1, 1, 0}, {1, -1, 0}};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(shape.data->spheres[i].centre, at[i]) << i;
        EXPECT_EQ(shape.data->spheres[i].piece, pieces[i]) << i;
        EXPECT_EQ(shape.data->spheres[i].surface, 67) << i;
        // The radius is half the wheel scale: 0.8 gives 0.4 at the front, and the rear's scale of
        // 1 gives 0.5.
        EXPECT_FLOAT_EQ(shape.data->spheres[i].radius, i == 0 || i == 2 ? 0.4f : 0.5f) << i;
    }
    // The middle pair adds two rear-size spheres.
    Model(402, {{5, {}}, {7, {}}, {2, {}}, {4, {}}, {3, {}}, {6, {}}});
    CCollisionShape six;
    ASSERT_TRUE(NewCar(402)->BuildWheelSpheres(six));
    EXPECT_EQ(six.data->numSpheres, 6);
    // The extra pair, from frames 3 and 6, shares the piece numbers of the rear wheels.
    EXPECT_EQ(six.data->spheres[4].piece, 15);
    EXPECT_EQ(six.data->spheres[5].piece, 16);
}

} // namespace

namespace {

// A car whose four wheel lines run 1 unit down from z = 0 at its corners, over a slab whose top lies 0.5 below it.
class CarWheelLineTest : public CarSuspensionTest {
protected:
    void SetUp() override
    {
        CarSuspensionTest::SetUp();
        CCollisionTests::Init();
        m_carShape.AllocateData(0, 0, 4, 0, 0, false);
        const float xs[4] = {-1, -1, 1, 1}, ys[4] = {1.5f, -1.5f, 1.5f, -1.5f};
        // The lines are laid out in wheel order. The slab's top at -0.5 cuts each line halfway,
        // which is where the compression of 0.5 in the tests comes from.
        for (int32_t i = 0; i < 4; ++i)
            m_carShape.data->Lines()[i].Set(CVec3(xs[i], ys[i], 0), CVec3(xs[i], ys[i], -1));
        m_carShape.box.Set(CVec3(-1, -2, -1), CVec3(1, 2, 1));
        // The sphere has to enclose the box: its corner (1, 2, 1) lies about 2.45 from the centre,
        // within 2.5.
        m_carShape.sphere.Set(CVec3(0, 0, 0), 2.5f);
        m_carShape.flags |= COLSHAPE_NOT_EMPTY;
        m_defs.front().second->SetCollision(&m_carShape, false);

        m_groundShape.AllocateData(0, 1, 0, 0, 0, false);
        // The last value, 0x40, is the light level that the wheels are expected to pick up from
        // this box.
        m_groundShape.data->boxes[0].Set(CVec3(-10, -10, -2), CVec3(10, 10, -0.5f), kGround, 0, 0x40);
        m_groundShape.box.Set(CVec3(-10, -10, -2), CVec3(10, 10, -0.5f));
        m_groundShape.sphere.Set(CVec3(0, 0, -1.25f), 15.0f);
        m_groundShape.flags |= COLSHAPE_NOT_EMPTY;
        m_groundModel.SetCollision(&m_groundShape, false);
        CModelDefStore::ms_models[kGroundModel] = &m_groundModel;
    }
    void TearDown() override
    {
        CModelDefStore::ms_models[kGroundModel] = nullptr;
        // Must run before the base TearDown, which empties m_defs. The models let go of the shapes
        // here because the shapes are members of this fixture.
        m_defs.front().second->SetCollision(nullptr, false);
        m_groundModel.SetCollision(nullptr, false);
        CarSuspensionTest::TearDown();
        CCollisionTests::Shutdown();
    }
    // Gives any entity the slab's shape, so a building and a ped can be compared on identical
    // geometry. The caller keeps ownership.
    template <class T>
    T* Ground(T* e)
    {
        e->SetModelIndexOnly(kGroundModel);
        e->EnsureMatrix();
        return e;
    }

    static constexpr int32_t kGroundModel = 1900;
    CCollisionShape m_carShape, m_groundShape;
    CAtomicModelDef m_groundModel;
};

TEST_F(CarWheelLineTest, WheelLinesFindTheGroundButNeverAPed)
{
    CCarEntity* car = LevelCar();
    CBuildingEntity* slab = Ground(new CBuildingEntity);
    CCollisionContact contacts[CCollisionTests::NUM_CONTACT_SLOTS];
    car->CollideWith(slab, contacts);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(car->wheelCompression[i], 0.5f, 1e-5f) << i;
        EXPECT_NEAR(car->wheelContacts[i].point.z, -0.5f, 1e-5f) << i;
        EXPECT_EQ(car->wheelContacts[i].surfaceB, kGround) << i;
        EXPECT_EQ(car->wheelLightLevels[i], 0x40) << i;
    }
    EXPECT_EQ(car->buildingUnder, slab);
    EXPECT_EQ(car->lastSurface, kGround);
    EXPECT_TRUE(car->m_flags & ENTITY_FLAG_TOUCHING_FIXED);
    EXPECT_TRUE(car->vehicleFlags & (1ull << 24));
    // The car's shape is shared by the cars on this model, so the collision call must leave its
    // line count as it was.
    EXPECT_EQ(m_carShape.data->numLines, 4);

    CCarEntity* other = LevelCar();
    CPedEntity* ped = Ground(Ped());
    other->CollideWith(ped, contacts);
    // The ped has the same slab shape, yet the wheel lines pass it by and stay at 1.
    for (float c : other->wheelCompression)
        EXPECT_EQ(c, 1.0f);
    delete ped;
    // The car outlives the slab, so its tracked pointer is cleared before the slab is deleted.
    car->Track(car->buildingUnder, static_cast<CWorldEntity*>(nullptr));
    delete slab;
}

TEST_F(CarWheelLineTest, ALineSunkPastItsTravelOnABuildingAddsABottomingContact)
{
    Handling().value21to27[2] = 1.0f;   // bottoming factor
    // The ground takes up half of each line. That is more than a travel of 0.2, so the wheels
    // bottom out, but less than 0.9, where nothing is added.
    struct Case {
        const char* what;
        float travel;
        int32_t burstWheel;   // -1 none
        int32_t extra;
    } cases[] = {
        {"short travel", 0.2f, -1, 4},
        {"a burst tyre does not bottom", 0.2f, 1, 3},
        {"long travel", 0.9f, -1, 0},
    };
    CBuildingEntity* slab = Ground(new CBuildingEntity);
    for (const Case& c : cases) {
        CCarEntity* car = LevelCar();
        car->moveSpeed = CVec3(0, 0.3f, 0);
        for (int32_t i = 0; i < 4; ++i) {
            car->suspensionTravel[i] = c.travel;
            car->prevWheelCompression[i] = 0.5f;
        }
        if (c.burstWheel >= 0)
            car->damageState.SetWheelState(c.burstWheel, 1);
        CCollisionContact contacts[CCollisionTests::NUM_CONTACT_SLOTS];
        const int32_t n = car->CollideWith(slab, contacts);
        // Stops the test on a wrong count, since the loop below reads that many entries of
        // contacts.
        ASSERT_EQ(n, c.extra) << c.what;
        const uint8_t pieces[4] = {13, 15, 14, 16};
        int32_t k = 0;
        for (int32_t i = 0; i < 4 && k < n; ++i) {
            // A burst wheel leaves no gap in the array: with wheel 1 burst the pieces are 13, 14,
            // 16, so k advances separately from i.
            if (i == c.burstWheel)
                continue;
            EXPECT_EQ(contacts[k].pieceA, pieces[i]) << c.what;
            EXPECT_EQ(contacts[k].surfaceA, 60) << c.what;
            EXPECT_EQ(contacts[k].surfaceB, 60) << c.what;
            EXPECT_NEAR(contacts[k].depth, 0.2f, 1e-5f) << c.what;
            ++k;
        }
        // Each car lives until TearDown while the slab goes at the end of this test, so every case
        // drops its pointer.
        car->Track(car->buildingUnder, static_cast<CWorldEntity*>(nullptr));
    }
    delete slab;
}

} // namespace
