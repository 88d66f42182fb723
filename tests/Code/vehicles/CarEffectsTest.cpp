/*
 * Drives a car's effects one at a time and reads back what they leave behind: nitro flames, a fire
 * that outlives its car, rotor dust, the cutter with its spray, and wheels running over bodies.
 * Where a test needs effect blueprints or model ids, it sets them up before the first update call.
 * It then builds cars and peds through the fixture's helpers, calls one update method and checks
 * effect pointers, particles, ped flags or the sound log. The water, the camera and the model id
 * table are shared by the whole process, so the fixture puts them back after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Code/Core/WorldGrid.h"
#include "Code/audio/VehicleSoundEmitter.h"
#include "Code/camera/GameCamera.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/WaterSurface.h"
#include "tests/Code/vehicles/CarTestWorld.h"
#include "testkit/VehicleSoundLog.h"
#include "testkit/WaterFileWriter.h"

namespace {

// The run-over bumps a car played (one of sounds 47..49 of the event bank in slot 2).
int32_t RunOverBumps(const VehicleSoundLog& log)
{
    int32_t n = 0;
    for (const VehicleSoundLog::Sound& s : log.Sounds())
        n += s.bankSlot == 2 && s.soundIndex >= 47 && s.soundIndex <= 49;
    return n;
}

// Adds to the base world a collision shape shared by its car models, peds that it owns, and a log
// of the vehicle sounds played.
class CarEffectsTest : public CarTestWorld {
protected:
    void SetUp() override
    {
        CarTestWorld::SetUp();
        m_shape.box.Set(CVec3(-1, -2, -1), CVec3(1, 2, 1));
        // Radius 2.5 just encloses the box, whose corners lie sqrt(1 + 4 + 1), about 2.45, from
        // the centre.
        m_shape.sphere.Set(CVec3(0, 0, 0), 2.5f);
        m_shape.flags |= COLSHAPE_NOT_EMPTY;
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 10.0f);
    }
    void TearDown() override
    {
        sounds.Clear();
        // The cars leave the grid while they still exist, so this runs before the base class's
        // teardown. A test that deletes a car itself has to take it out of m_cars first, or this
        // loop would use a dead pointer.
        for (CCarEntity* car : m_cars)
            CWorldGrid::RemoveEntity(car);
        // The definitions were given the address of m_shape, a member of this fixture, so they
        // must let go of it before the fixture is destroyed.
        for (auto& [model, def] : m_defs)
            def->SetCollision(nullptr, false);
        for (CPedEntity* ped : m_peds)
            delete ped;
        m_peds.clear();
        // The water, the model ids, the cutter flag and the camera are global; left as they are,
        // they would carry over into the next test.
        testkit::ClearWater();
        CModelIdTable::Reset();
        CCarEntity::cutterWorking = false;
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
        CarTestWorld::TearDown();
    }

    // The shape is set only when the model has no definition yet, so a second car of the same
    // model, such as the parked 532 below, reuses the first one's definition.
    CCarEntity* EffectsCar(int32_t model, uint8_t status = VEHICLE_STATUS_PLAYER)
    {
        if (!CModelDefStore::Get(model))
            Model(model).SetCollision(&m_shape, false);
        CCarEntity* car = NewCar(model);
        car->SetStatus(status);
        car->EnsureMatrix();
        return car;
    }
    // The fixture keeps the pointer and deletes the ped in TearDown, so a test must not delete it.
    // The cutter test passes type 0 for its player; the default, 4, is a type the cutter takes.
    CPedEntity* PedAt(const CVec3& at, int32_t type = 4)
    {
        CPedEntity* ped = Ped(type);
        ped->EnsureMatrix();
        ped->GetFullMatrix().position = at;
        m_peds.push_back(ped);
        return ped;
    }
    static int32_t Count(const std::vector<int32_t>& v, int32_t x)
    {
        return static_cast<int32_t>(std::count(v.begin(), v.end(), x));
    }

    CCollisionShape m_shape;
    std::vector<CPedEntity*> m_peds;
    VehicleSoundLog sounds;
};

TEST_F(CarEffectsTest, NitroFlamesBurnAtEachExhaustAndGoOutUnderWater)
{
    LoadEffects({"nitro"});
    CCarEntity* single = EffectsCar(400);
    // Bit 13 of the model flags chooses between one exhaust and two. With it clear only the left
    // flame is created, and the right pointer stays null on later calls too.
    single->handling->modelFlags &= ~(1u << 13);
    single->UpdateNitroFlames(0.7f);
    ASSERT_NE(single->nitroFlameLeft, nullptr);
    EXPECT_EQ(single->nitroFlameLeft->blueprint, gFxCore.HasBlueprint("nitro"));
    EXPECT_NE(single->nitroFlameLeft->flags & CFxEffectInstance::kLocalEmission, 0);
    // Play state 0 is a burning flame; 1, expected under water below, is a stopped one.
    EXPECT_EQ(single->nitroFlameLeft->ReadPlayState(), 0);
    EXPECT_EQ(single->nitroFlameRight, nullptr);
    // A further call sets the strength, whatever its sign.
    single->UpdateNitroFlames(-0.4f);
    // The strength is kept as a magnitude in thousandths: |-0.4| * 1000 = 400.
    EXPECT_EQ(single->nitroFlameLeft->rateScale, 400);
    EXPECT_EQ(single->nitroFlameRight, nullptr);

    CCarEntity* twin = EffectsCar(401);
    twin->handling->modelFlags |= 1u << 13;
    twin->UpdateNitroFlames(0.7f);
    ASSERT_NE(twin->nitroFlameRight, nullptr);

    // Under the water surface the flames stop, above it they burn again.
    testkit::SetFlatWater(1.0f);
    // Bit 27 stays set for both calls that follow, so it does not put the flames out by itself:
    // they stop with the water at 1.0 and burn again with it at -1.0.
    twin->m_physicalFlags |= 1u << 27;
    twin->UpdateNitroFlames(0.7f);
    EXPECT_EQ(twin->nitroFlameLeft->ReadPlayState(), 1);
    EXPECT_EQ(twin->nitroFlameRight->ReadPlayState(), 1);
    testkit::SetFlatWater(-1.0f);
    twin->UpdateNitroFlames(0.7f);
    EXPECT_EQ(twin->nitroFlameLeft->ReadPlayState(), 0);
    // The car only points to its handling record, so the bit is cleared there again instead of
    // going away with the car.
    twin->handling->modelFlags &= ~(1u << 13);
}

// A burning car that goes leaves its fire to die out: the effect keeps a copy of the matrix it followed, no longer the
// car's, and is gone once its particles are.
TEST_F(CarEffectsTest, ADeletedBurningCarLeavesItsFireToDieOut)
{
    LoadEffects({"fire_car", "nitro"});
    CCarEntity* car = EffectsCar(400);
    // The test deletes this car itself, so the fixture must no longer know of it.
    m_cars.erase(std::find(m_cars.begin(), m_cars.end(), car));
    // The followed matrix lives on the heap so that the test can free it while the effect is still
    // alive.
    auto* followed = new SgMatrix{};
    followed->right.x = followed->up.y = followed->at.z = 1.0f;
    followed->pos = {5.0f, 6.0f, 7.0f};
    SgMatrix local{};
    local.right.x = local.up.y = local.at.z = 1.0f;
    local.pos = {0.0f, 1.0f, 0.0f};
    car->fireFx = gFxCore.CreateEffectWithMatrix("fire_car", &local, followed, true);
    ASSERT_NE(car->fireFx, nullptr);
    car->fireFx->StartPlaying();
    car->UpdateNitroFlames(0.7f);
    ASSERT_NE(car->nitroFlameLeft, nullptr);
    CFxEffectInstance* fire = car->fireFx;
    // The count is taken with both fire and nitro flame alive, so an effect destroyed at once by
    // the car's destructor would show as a lower number.
    const int32_t live = gFxCore.effects.count;
    delete car;
    ASSERT_EQ(gFxCore.effects.count, live) << "the effects are marked, not destroyed";
    // Freeing the matrix before the world matrix is read means that the position below has to come
    // from the effect's own copy.
    delete followed;
    EXPECT_EQ(fire->killState, 2);
    EXPECT_NE(fire->flags & CFxEffectInstance::kOwnsParent, 0);
    SgMatrix world{};
    fire->GetWorldMatrix(&world);
    EXPECT_FLOAT_EQ(world.pos.x, 5.0f);
    // The local offset (0, 1, 0) is added to the followed position (5, 6, 7), which gives (5, 7,
    // 7).
    EXPECT_FLOAT_EQ(world.pos.y, 7.0f);
    EXPECT_FLOAT_EQ(world.pos.z, 7.0f);
    // The loop ends as soon as no effect is left; 400 steps of 0.05 s allow 20 s for the particles
    // to die.
    for (int32_t frame = 0; frame < 400 && gFxCore.effects.count > 0; ++frame)
        gFxCore.Update(nullptr, 0.05f);
    EXPECT_EQ(gFxCore.effects.count, 0);
}

TEST_F(CarEffectsTest, RotorDustNeedsTheRotorAboveItsThresholdAndShowsSprayOverWater)
{
    testkit::FxSystemDef dust = testkit::FxTestEffects::Looping("heli_dust");
    // Three copies of one emitter, because the test tells ground dust from water spray by which of
    // the three is enabled: over water only the last is.
    dust.emitters.resize(3, dust.emitters[0]);
    LoadSystems({dust});
    testkit::SetFlatWater(0.0f);
    CCarEntity* heli = EffectsCar(400);
    heli->vehicleKind = 3;
    heli->GetFullMatrix().position = CVec3(0.0f, 0.0f, 10.0f);
    CFrameClock::frameCounter = 41;

    // The threshold lies between this value and the 0.113 tried next: 0.1125 creates no effect and
    // leaves the level at 0.
    heli->rotorSpeed = 0.1125f;
    heli->UpdateRotorDust(1.0f, 1.0f);
    EXPECT_EQ(heli->rotorDustEffect, nullptr);
    EXPECT_FLOAT_EQ(heli->rotorDustLevel, 0.0f);

    heli->rotorSpeed = 0.113f;
    heli->UpdateRotorDust(1.0f, 1.0f);
    ASSERT_NE(heli->rotorDustEffect, nullptr);
    EXPECT_EQ(heli->rotorDustEffect->blueprint, gFxCore.HasBlueprint("heli_dust"));
    // The level moves at most 0.04 a call towards ((30 - 10) / 30)^2.
    EXPECT_FLOAT_EQ(heli->rotorDustLevel, 0.04f);
    EXPECT_EQ(heli->rotorDustEffect->emitters[0]->enabled, 0);
    EXPECT_EQ(heli->rotorDustEffect->emitters[1]->enabled, 0);
    EXPECT_EQ(heli->rotorDustEffect->emitters[2]->enabled, 1);

    // Too high for the reach: the dust goes.
    heli->GetFullMatrix().position.z = 31.0f;
    // The car drops its pointer when the dust ends, so the effect is remembered here to check that
    // it was marked with kill state 2.
    const CFxEffectInstance* marked = heli->rotorDustEffect;
    heli->UpdateRotorDust(1.0f, 1.0f);
    EXPECT_EQ(heli->rotorDustEffect, nullptr);
    EXPECT_EQ(marked->killState, 2);
    EXPECT_FLOAT_EQ(heli->rotorDustLevel, 0.0f);
}

// A ped at 4.5 ahead is taken even 3.9 to the side, while one at exactly 4.0 ahead is not: the
// near edge is outside the strip. The player stands well inside it and is spared for its type. Bit
// 11 of the ped flags marks a taken ped.
TEST_F(CarEffectsTest, TheCutterTakesPedsInTheStripFourToFiveAhead)
{
    CCarEntity* cutter = EffectsCar(532);
    cutter->moveSpeed = CVec3(0.0f, 0.1f, 0.0f);
    CFrameClock::frameCounter = 7;
    CPedEntity* hit = PedAt(CVec3(3.9f, 4.5f, 0.0f));
    CPedEntity* close = PedAt(CVec3(0.0f, 4.0f, 0.0f));
    CPedEntity* player = PedAt(CVec3(0.0f, 4.5f, 0.0f), 0);
    cutter->ProcessCutter();
    EXPECT_TRUE(CCarEntity::cutterWorking);
    EXPECT_NE(hit->m_flags & (1ull << 11), 0u);
    EXPECT_EQ(close->m_flags & (1ull << 11), 0u);
    EXPECT_EQ(player->m_flags & (1ull << 11), 0u);
    EXPECT_EQ(Count(sounds.Events(), 115), 1);
    // The hit starts the spray, and 19 frames are left after this same call; the next test shows a
    // call taking one off.
    EXPECT_EQ(cutter->cutterSprayFrames, 19);

    // Only a player's cutter cuts.
    CCarEntity* parked = EffectsCar(532, VEHICLE_STATUS_ABANDONED);
    // Speed and ped type match the successful cut, and the ped stands inside the strip, so the
    // car's status is what spares it.
    parked->moveSpeed = cutter->moveSpeed;
    CPedEntity* spared = PedAt(CVec3(0.0f, 4.5f, 0.0f));
    parked->ProcessCutter();
    EXPECT_EQ(spared->m_flags & (1ull << 11), 0u);
}

// Sets the spray counter by hand to each value from 1 to 20, so that one call shows what that
// count throws. Blood is due when the count after the call divides by 3, so it flows at 1, 4, 7
// and on to 19.
TEST_F(CarEffectsTest, TheSprayThrowsBodyPartsOnlyOnTheirCountsAndBleedsEveryThirdFrame)
{
    const int16_t arm = 3001, leg = 3002, head = 3003, torso = 3004;
    CModelIdTable::ids[CModelIdTable::DeadArm] = arm;
    CModelIdTable::ids[CModelIdTable::DeadLeg] = leg;
    CModelIdTable::ids[CModelIdTable::DeadHead] = head;
    CModelIdTable::ids[CModelIdTable::DeadTorso] = torso;
    LoadEffects({}, true);
    const CFxEffectInstance* bloodFx = CFxSystem::PreCreated(CFxSystem::FX_BLOOD);
    ASSERT_NE(bloodFx, nullptr);
    CCarEntity* cutter = EffectsCar(532);
    for (int32_t counter = 1; counter <= 20; ++counter) {
        cutter->cutterSprayFrames = static_cast<uint8_t>(counter);
        const size_t bloodBefore = testkit::FxTestEffects::ParticlesOf(bloodFx).size();
        const int32_t before = CObjectEntity::temporaryCount;
        cutter->ProcessCutter();
        // -1 means that no body part is due, as at 5 and from 8 upwards.
        int32_t expected = -1;
        switch (counter) {
        case 1: case 7: expected = arm; break;
        case 2: case 4: expected = leg; break;
        case 3: expected = head; break;
        case 6: expected = torso; break;
        default: break;
        }
        if (expected < 0) {
            EXPECT_EQ(CObjectEntity::temporaryCount, before) << counter;
        } else {
            ASSERT_EQ(CObjectEntity::temporaryCount, before + 1) << counter;
            bool found = false;
            // The pool may still hold a part of the same model from an earlier count, such as the
            // arm thrown at 1 when 7 is tried. The check that exactly one object was added covers
            // that.
            for (int32_t i = 0; i < CEntityPools::ms_objectPool->m_count; ++i)
                if (CWorldEntity* o = CEntityPools::ObjectAt(i); o && o->m_modelIndex == expected)
                    found = true;
            EXPECT_TRUE(found) << counter;
        }
        EXPECT_EQ(cutter->cutterSprayFrames, counter - 1);
        const bool blood = (counter - 1) % 3 == 0;
        const bool bled = testkit::FxTestEffects::ParticlesOf(bloodFx).size() > bloodBefore;
        EXPECT_EQ(bled, blood) << counter;
    }
    // At 0 nothing more is sprayed.
    const size_t bloodBefore = testkit::FxTestEffects::ParticlesOf(bloodFx).size();
    cutter->cutterSprayFrames = 0;
    cutter->ProcessCutter();
    EXPECT_EQ(cutter->cutterSprayFrames, 0);
    EXPECT_EQ(testkit::FxTestEffects::ParticlesOf(bloodFx).size(), bloodBefore);
}

TEST_F(CarEffectsTest, AWheelRunsOverABodyOnceAndBloodiesItself)
{
    CCarEntity* car = EffectsCar(400, VEHICLE_STATUS_PHYSICS);
    car->m_mass = 1500.0f;
    car->m_turnMass = 4000.0f;
    car->moveSpeed = CVec3(0.0f, 0.3f, 0.0f);
    for (float& c : car->wheelCompression)
        c = 0.5f;
    // CheckRunOver is given only the body, so the car has to be in the world grid to be found.
    CWorldGrid::AddEntity(car);
    // The front-left wheel stands at (-1, 2); the body lies half a unit from it.
    CPedEntity* body = PedAt(CVec3(-1.0f, 2.5f, 0.5f));
    body->m_mass = 70.0f;

    CCarEntity::CheckRunOver(body);
    EXPECT_EQ(car->wheelFlags[0], 1);
    EXPECT_EQ(car->wheelFlags[2], 0);
    EXPECT_EQ(RunOverBumps(sounds), 1);
    EXPECT_GT(car->moveSpeed.z, 0.0f);

    // The bloodied wheel does not run the same body over again.
    const float lifted = car->moveSpeed.z;
    // Wheel 0 still carries its flag from the first pass, which rules out a second bump and a
    // second lift.
    CCarEntity::CheckRunOver(body);
    EXPECT_EQ(RunOverBumps(sounds), 1);
    EXPECT_FLOAT_EQ(car->moveSpeed.z, lifted);

    // A slow car passes without harm.
    car->wheelFlags[0] = 0;
    // With the flag cleared, only the speed can hold the wheel back: 0.3 ran the body over, 0.2
    // does not.
    car->moveSpeed = CVec3(0.0f, 0.2f, 0.0f);
    CCarEntity::CheckRunOver(body);
    EXPECT_EQ(car->wheelFlags[0], 0);
}

} // namespace
