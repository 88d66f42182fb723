/*
 * Checks how a motorbike collides, loses its tyres, blows up, leans and gets ready to be drawn: a
 * test sets fields on a fresh bike, calls its methods and compares the fields they leave behind.
 * The fixture builds a wall or a player rider on request and enters their models in the global
 * model table, which TearDown clears again. A wheelCompression of 1.0 stands for a line that
 * touches nothing, below 1.0 for one that does. The clock, cheat switch and draw hooks are global,
 * so a test that replaces the hooks or the time of day puts the old values back itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Code/Core/TimeOfDay.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/scene/SgFrame.h"
#include "tests/Code/vehicles/MotorbikeTestWorld.h"

#include "testkit/ExplosionLog.h"

namespace {

// Slots in the global model table. They must differ from those of the bike and the ground, because
// TearDown sets them to null.
constexpr int32_t kWallModel = 102;
constexpr int32_t kRiderModel = 103;

class MotorbikeCollisionTest : public MotorbikeTestWorld {
protected:
    void SetUp() override
    {
        MotorbikeTestWorld::SetUp();
        BikeModel();
        bike = NewBike();
    }
    void TearDown() override
    {
        // Torn down from user to owner: entities name their model by index, and models point to
        // the shapes. Both pointers are still null in tests that never called Wall or PlayerRider,
        // and deleting null does nothing.
        delete m_rider;
        delete m_wall;
        CModelDefStore::ms_models[kWallModel] = nullptr;
        CModelDefStore::ms_models[kRiderModel] = nullptr;
        // The models let go of the shapes before RemoveData frees what the shapes hold.
        m_wallModel.SetCollision(nullptr, false);
        m_riderModel.SetCollision(nullptr, false);
        m_wallShape.RemoveData();
        m_riderShape.RemoveData();
        MotorbikeTestWorld::TearDown();
    }

    // A building box around the origin that the bike's own shape (lines only) does not reach from above.
    CBuildingEntity* Wall()
    {
        // The second count is the boxes; PlayerRider passes its single sphere as the first.
        m_wallShape.AllocateData(0, 1, 0, 0, 0, false);
        m_wallShape.data->boxes[0].Set(CVec3(-2, -2, 9), CVec3(2, 2, 11), 0, 0, 0);
        m_wallShape.box.Set(CVec3(-2, -2, 9), CVec3(2, 2, 11));
        // The bounding sphere just encloses the box: the half sizes are 2, 2 and 1, so a corner
        // lies sqrt(4 + 4 + 1) = 3 from the centre.
        m_wallShape.sphere.Set(CVec3(0, 0, 10), 3.0f);
        m_wallShape.flags |= COLSHAPE_NOT_EMPTY;
        m_wallModel.SetCollision(&m_wallShape, false);
        CModelDefStore::ms_models[kWallModel] = &m_wallModel;
        m_wall = new CBuildingEntity;
        m_wall->SetModelIndexOnly(kWallModel);
        m_wall->SetPosition(CVec3(0, 0, 0));
        return m_wall;
    }
    // A player ped whose body is one sphere (piece 3) at its origin.
    CPedEntity* PlayerRider()
    {
        m_riderShape.AllocateData(1, 0, 0, 0, 0, false);
        // Piece 3 marks contacts made by this sphere, so a test can tell them from contacts of the
        // bike itself.
        m_riderShape.data->spheres[0].Set(CVec3(0, 0, 0), 0.5f, 0, 3, 0);
        m_riderShape.box.Set(CVec3(-0.5f, -0.5f, -0.5f), CVec3(0.5f, 0.5f, 0.5f));
        m_riderShape.sphere.Set(CVec3(0, 0, 0), 0.5f);
        m_riderShape.flags |= COLSHAPE_NOT_EMPTY;
        m_riderModel.SetCollision(&m_riderShape, false);
        CModelDefStore::ms_models[kRiderModel] = &m_riderModel;
        m_rider = new CPedEntity(0);
        m_rider->pedType = 0;
        m_rider->SetModelIndexOnly(kRiderModel);
        return m_rider;
    }

    CMotorbikeEntity* bike = nullptr;
    CCollisionShape m_wallShape, m_riderShape;
    CAtomicModelDef m_wallModel, m_riderModel;
    CBuildingEntity* m_wall = nullptr;
    CPedEntity* m_rider = nullptr;
};

TEST_F(MotorbikeCollisionTest, LinesTouchTheGroundButNeverAPed)
{
    Ground(0.0f);
    CPedEntity* ped = Ped();
    ped->SetModelIndexOnly(kGroundModel);   // a ped as large as the ground
    ped->SetPosition(CVec3(0, 0, 0));
    struct Case {
        const char* what;
        CWorldEntity* other;
        bool linesTouch;
    };
    // The ground comes first, so the buildingUnder check after the loop also shows that the ped
    // did not replace it.
    const Case cases[] = {{"the ground", m_ground, true}, {"a ped", ped, false}};
    bike->SetStatus(VEHICLE_STATUS_ABANDONED);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bike->GetFullMatrix().MakeIdentity();
        bike->GetFullMatrix().position = CVec3(0.0f, 0.0f, 0.3f);
        // Back to "touches nothing", or the second case would still see the compression left by
        // the ground.
        for (float& w : bike->wheelCompression)
            w = 1.0f;
        CCollisionContact contacts[CCollisionTests::NUM_CONTACT_SLOTS];
        bike->CollideWith(c.other, contacts);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(bike->wheelCompression[i] < 1.0f, c.linesTouch) << i;
        // The shape must have its four lines again after the call, also when they were not to
        // touch the other entity.
        EXPECT_EQ(bike->GetCollisionShape()->data->numLines, 4);
        EXPECT_TRUE(bike->HasVehicleFlag(1ull << 24));
    }
    EXPECT_EQ(bike->buildingUnder, m_ground);
    delete ped;
}

TEST_F(MotorbikeCollisionTest, PlayerRidersBodyCollidesFromItsSecondFrame)
{
    CBuildingEntity* wall = Wall();
    CPedEntity* rider = PlayerRider();
    bike->GetFullMatrix().MakeIdentity();
    bike->GetFullMatrix().position = CVec3(0.0f, 0.0f, 9.2f);   // the rider's sphere reaches into the wall
    struct Case {
        const char* what;
        bool withRider;
        uint8_t framesBefore;
        bool contacts;
        uint8_t framesAfter;
    };
    // A count of 1 is one frame short: the contacts are dropped and the count returns to 0. At 2
    // the rider's body collides and the count stays. Without a driver the count is left as it was.
    const Case cases[] = {
        {"no driver", false, 2, false, 2},
        {"just got on: dropped, and counted again", true, 1, false, 0},
        {"riding", true, 2, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVehicleEntity::Track(bike->driver, c.withRider ? rider : nullptr);
        bike->playerRiderFrames = c.framesBefore;
        CCollisionContact contacts[CCollisionTests::NUM_CONTACT_SLOTS];
        const int32_t n = bike->CollideWith(wall, contacts);
        EXPECT_EQ(n > 0, c.contacts);
        // Runs only when contacts were found, which is the riding case; piece 3 shows that they
        // come from the rider's sphere.
        for (int32_t i = 0; i < n; ++i)
            EXPECT_EQ(contacts[i].pieceA, 3);
        EXPECT_EQ(bike->playerRiderFrames, c.framesAfter);
    }
    // TearDown deletes the rider while the bike still exists, so the bike must not keep pointing
    // to it.
    CVehicleEntity::Track(bike->driver, static_cast<CPedEntity*>(nullptr));
}

TEST_F(MotorbikeCollisionTest, TyresBurstOnceAndAGoneTyreNeverTouches)
{
    struct Burst {
        int32_t piece;
        int32_t tyre;
        bool burst;
    };
    // The rows build on each other. Piece 13 bursts tyre 0 and fails the second time because that
    // tyre is already burst; piece 1 fails because piece 15 has burst tyre 1 just before. Piece 7
    // belongs to no tyre, hence -1.
    const Burst bursts[] = {{13, 0, true}, {13, 0, false}, {15, 1, true}, {1, 1, false}, {7, -1, false}};
    for (const Burst& b : bursts) {
        SCOPED_TRACE(b.piece);
        EXPECT_EQ(bike->PunctureTyre(b.piece, true), b.burst);
        if (b.tyre >= 0) {
            EXPECT_EQ(bike->tyreState[b.tyre], 1);
        }
    }
    // A bike coupled to the road drives on under physics and keeps its mission.
    bike->Repair();
    bike->SetStatus(VEHICLE_STATUS_TRAFFIC);
    bike->driveState.driveMission = 8;
    bike->driveState.manoeuvre = 22;
    ASSERT_TRUE(bike->PunctureTyre(13, false));
    EXPECT_EQ(bike->GetStatus(), VEHICLE_STATUS_PHYSICS);
    EXPECT_EQ(bike->driveState.driveMission, 8);
    EXPECT_EQ(bike->driveState.manoeuvre, 0);
    // The unblocked time is set two seconds ahead of the clock, while the moving time is the
    // present.
    EXPECT_EQ(bike->driveState.lastUnblockedTime, CFrameClock::gameTimeMs + 2000);
    EXPECT_EQ(bike->driveState.lastMovingTime, CFrameClock::gameTimeMs);

    // Makes the tyre intact again, so the refusal below comes from the protection bit and not from
    // the earlier burst.
    bike->Repair();
    bike->vehicleFlags |= 1ull << 31;   // tyres protected
    EXPECT_FALSE(bike->PunctureTyre(0, false));
    EXPECT_EQ(bike->tyreState[0], 0);

    // A gone front tyre lifts both front lines off the ground; the rear stays.
    bike->tyreState[0] = 2;
    for (float& w : bike->wheelCompression)
        w = 0.3f;
    bike->ApplyTyreWobble();
    EXPECT_EQ(bike->wheelCompression[0], 1.0f);
    EXPECT_EQ(bike->wheelCompression[1], 1.0f);
    EXPECT_EQ(bike->wheelCompression[2], 0.3f);
    EXPECT_EQ(bike->wheelCompression[3], 0.3f);
}

TEST_F(MotorbikeCollisionTest, BlowingUpNeedsTheCanBeDamagedFlag)
{
    // The refused attempt goes first: it leaves the bike whole, so the second pass can wreck the
    // same one.
    for (bool damageable : {false, true}) {
        SCOPED_TRACE(damageable);
        bike->SetStatus(VEHICLE_STATUS_ABANDONED);
        bike->health = 500.0f;
        bike->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        bike->SetVehicleFlag(VehicleFlag::canBeDamaged, damageable);
        // The log may already hold entries, so the test compares the growth and not the total.
        const int32_t explosions = ExplosionLog::Count();
        bike->Wreck(nullptr, false);
        EXPECT_EQ(bike->GetStatus(), damageable ? VEHICLE_STATUS_WRECKED : VEHICLE_STATUS_ABANDONED);
        EXPECT_EQ(bike->health, damageable ? 0.0f : 500.0f);
        EXPECT_FLOAT_EQ(bike->moveSpeed.z, damageable ? 0.13f : 0.0f);
        EXPECT_EQ(bike->HasPhys(1u << 29), damageable);
        EXPECT_EQ(ExplosionLog::Count(), explosions + (damageable ? 1 : 0));
        if (damageable) {
            EXPECT_EQ(ExplosionLog::Last().kind, 4);
        }
    }
}

TEST_F(MotorbikeCollisionTest, LeanMatrixIsBuiltOncePerFrame)
{
    const float lean = 0.4f;
    bike->GetFullMatrix().MakeIdentity();
    bike->riderState.leanAngle = lean;
    // Zero means that the matrix is not built yet; ApplyLean builds it and then leaves it alone
    // until this is zero again.
    bike->leanApplied = 0;
    bike->ApplyLean();
    const float low = bike->GetCollisionShape()->box.min.z;
    // Leaning turns a point at height low to low * cos(lean). The shift adds the missing low * (1
    // - cos(lean)), which keeps the bottom of the box at its height, apart from the slight pitch.
    EXPECT_NEAR(bike->leanMatrix.position.z, low * (1.0f - std::cos(lean)), 1e-6f);
    // The lean carries a pitch of a twentieth of its angle: 0.4 gives 0.02, so up.x is cos(0.02) *
    // sin(0.4), about 0.389, and forward.z about -0.018.
    EXPECT_NEAR(bike->leanMatrix.up.x, std::cos(0.05f * lean) * std::sin(lean), 1e-6f);
    EXPECT_NEAR(bike->leanMatrix.forward.z, -std::sin(0.05f * lean) * std::cos(lean), 1e-6f);
    const CPlacementMatrix first = bike->leanMatrix;

    // A new angle alone changes nothing, as the matrix counts as built; clearing leanApplied makes
    // the next call use it.
    bike->riderState.leanAngle = -0.2f;
    bike->ApplyLean();
    EXPECT_EQ(bike->leanMatrix.up, first.up);
    bike->leanApplied = 0;
    bike->ApplyLean();
    EXPECT_NEAR(bike->leanMatrix.up.x, std::cos(0.01f) * std::sin(-0.2f), 1e-6f);
}

TEST_F(MotorbikeCollisionTest, DrawPreparationEasesTheHubsAndPosesASafeSwingArm)
{
    bike->SetStatus(VEHICLE_STATUS_ABANDONED);
    bike->vehicleFlags |= 1ull << 24;
    // Both front lines get the same value, so the result does not depend on how the two are
    // combined.
    bike->wheelCompression[0] = bike->wheelCompression[1] = 0.5f;
    const float start = 0.1f, travel = 0.35f, length = 0.65f;
    const float j = 1.0f - travel / length;
    // Here j = 1 - 0.35 / 0.65, about 0.4615, is the compression at full travel. A compression of
    // 0.5 gives 0.1 - 0.35 * 0.0714 = 0.075, and one call moves the hub three quarters of the way
    // there.
    const float target = start - travel * (0.5f - j) / (1.0f - j);
    const float hub = bike->wheelHubHeight[0];
    bike->PrepareDraw();
    EXPECT_NEAR(bike->wheelHubHeight[0], hub + (target - hub) * 0.75f, 1e-6f);
    EXPECT_EQ(bike->leanApplied, 1);

    // A hub far beyond the swing arm's reach still poses a finite swing arm.
    bike->vehicleFlags &= ~(1ull << 24);
    bike->wheelHubHeight[1] = 100.0f;
    bike->PrepareDraw();
    const SgMatrix* arm = SgFrameGetMatrix(bike->partFrames[3]);
    for (float v : {arm->right.x, arm->right.y, arm->right.z, arm->up.x, arm->up.y, arm->up.z, arm->at.y, arm->at.z})
        EXPECT_TRUE(std::isfinite(v));
    // Clamped to straight up: the arm is turned a quarter turn about x.
    EXPECT_NEAR(std::fabs(arm->up.z), 1.0f, 1e-5f);
    // A turn by a about x makes up (0, cos a, sin a), so a quarter turn leaves y at 0 and z at
    // plus or minus 1.
    EXPECT_NEAR(arm->up.y, 0.0f, 1e-5f);
}

TEST_F(MotorbikeCollisionTest, DrawPreparationSwitchesTheLightsOnAtNight)
{
    // Kept for the end of the test. The checks in between must stay EXPECT, as a failing ASSERT
    // would return before the values are put back.
    const uint8_t hours = CTimeOfDay::hours, minutes = CTimeOfDay::minutes, lightsSwitch = CCheatCodes::vehicleLightsSwitch;
    CTimeOfDay::hours = 0;
    CTimeOfDay::minutes = 0;
    CCheatCodes::vehicleLightsSwitch = 1;
    bike->SetStatus(VEHICLE_STATUS_PHYSICS);
    bike->vehicleFlags |= 1ull << 24;
    bike->PrepareDraw();
    EXPECT_TRUE(bike->HasVehicleFlag(VehicleFlag::lightsOn));
    CTimeOfDay::hours = hours;
    CTimeOfDay::minutes = minutes;
    CCheatCodes::vehicleLightsSwitch = lightsSwitch;
}

} // namespace

namespace {

// The hook lambdas capture nothing, so they record their calls in this global.
std::vector<std::string> g_bikeDrawCalls;

// The bike draws with render state 30 at 1 and puts back the value it found, around the vehicle base's draw.
TEST_F(MotorbikeCollisionTest, DrawSetsRenderState30AndPutsItBack)
{
    const CVehicleDrawHooks saved = CVehicleEntity::ms_drawHooks;
    CVehicleEntity::ms_drawHooks.setRenderState = [](int32_t state, intptr_t value) {
        g_bikeDrawCalls.push_back("state " + std::to_string(state) + "=" + std::to_string(value));
    };
    // The 5 is unlike the 1 that Draw sets, so the last call can be recognised as putting back the
    // value found.
    CVehicleEntity::ms_drawHooks.getRenderState = [](int32_t state) { return static_cast<intptr_t>(state == 30 ? 5 : 0); };
    CVehicleEntity::ms_drawHooks.drawVehicleBody = [](CVehicleEntity*) { g_bikeDrawCalls.push_back("body"); };
    CVehicleEntity::ms_drawHooks.renderPassMode = [] { return 0; };
    g_bikeDrawCalls.clear();
    CFrameClock::gameTimeMs = 1000;
    bike->Draw();
    // Put back before the checks, because a failing ASSERT_FALSE leaves the test at once.
    CVehicleEntity::ms_drawHooks = saved;
    // Draw stamps the bike 3000 ms ahead of the clock: 1000 + 3000.
    EXPECT_EQ(bike->lastDrawTime, 4000u);
    // Calling front or back on an empty vector is undefined, so the test has to stop here if
    // nothing was recorded.
    ASSERT_FALSE(g_bikeDrawCalls.empty());
    EXPECT_EQ(g_bikeDrawCalls.front(), "state 30=1");
    EXPECT_EQ(g_bikeDrawCalls.back(), "state 30=5");
}

} // namespace
