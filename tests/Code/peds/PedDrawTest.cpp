/*
 * Checks the parts of a ped that deal with its skeleton, its seat in a vehicle, drawing, removal
 * from play and being moved elsewhere. Tests set flags, states and matrices directly, make one
 * call and then read the result from the ped's position, flags or links. The seat fixture adds a
 * car whose model carries two seat points, from which the expected places of the people in it are
 * worked out. Some inputs are static, such as the camera, the render mode and the model table, so
 * they are put back before the next case or test can see them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/ai/CoverPoints.h"
#include "Code/Core/MobileSettings.h"
#include "Code/camera/GameCamera.h"
#include "Code/hud/RadarMap.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/worldfx/WorldRenderer.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "testkit/SceneEngine.h"

namespace {

constexpr float kPi = 3.14159265f;

class PedDrawTest : public ::testing::Test, public PedTestWorld {
protected:
    void SetUp() override { SetUpWorld(); }
    void TearDown() override
    {
        TearDownWorld();
        // These values are static and outlive the fixture, so a render mode or camera position
        // left here would decide what the next test draws.
        CWorldRenderer::renderMode = 0;
        CWorldRenderer::drawOverride = 0;
        CGameCamera::cameraMatrix.position = CVec3(0, 0, 0);
    }
    static bool Near(const CVec3& a, const CVec3& b) { return (a - b).Length() < 1e-4f; }
};

TEST_F(PedDrawTest, ADrivingPedSkipsItsPreDraw)
{
    for (int32_t state : {int32_t(PED_DRIVING), int32_t(PED_IDLE), 51}) {
        CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
        ped->pedState = state;
        ped->PrepareDraw();
        // The flag is the trace that the pre-draw leaves when it does its work, so its absence on
        // the driving ped shows the skip.
        EXPECT_EQ(ped->HasPedFlag(PED_FLAG2_BONES_CURRENT), state != PED_DRIVING) << state;
    }
}

TEST_F(PedDrawTest, BonesOfASkeletonThatIsNotCurrentUseTheStaticOffsets)
{
    CPedEntity* ped = Ped(4, CVec3(10, 20, 1));
    // A ped lying on its back: its up axis along the world's y.
    CPlacementMatrix& m = ped->GetFullMatrix();
    // Right crossed with forward still gives up, so this is a pure rotation. An upright ped would
    // hide a mistake here, because offsets added without any turning would look correct.
    m.right = CVec3(1, 0, 0);
    m.forward = CVec3(0, 0, -1);
    m.up = CVec3(0, 1, 0);
    // Offsets are in the ped's own axes. Ids with no static offset, such as 32, 999 and -1, must
    // give the ped's own position and not fail.
    struct Case {
        int32_t bone;
        CVec3 offset;
    } cases[] = {
        {5, {0, 0, 0.7f}},       {0, {0, 0, 0}},          {10, {0.2f, 0, 0.6f}},   {31, {-0.1f, 0, 0.5f}},
        {43, {-0.1f, 0, -0.9f}}, {53, {0.1f, 0, -0.9f}},  {201, {0, 0, 0.7f}},     {302, {-0.1f, 0, 0.6f}},
        {32, {0, 0, 0}},         {999, {0, 0, 0}},        {-1, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        CVec3 p;
        ped->BoneWorldPosition(p, c.bone, false);
        EXPECT_TRUE(Near(p, MultiplyPoint(m, c.offset))) << c.bone;
    }
    CVec3 head;
    ped->BoneWorldPosition(head, 5, false);
    EXPECT_TRUE(Near(head, CVec3(10, 20.7f, 1))) << "raised 0.7 along the ped's up axis";
    // The input is deliberately not zero, so a fallback that added the point to the offset would
    // miss the head by 0.1.
    CVec3 point(0, 0, 0.1f);
    ped->TransformByBone(point, 5, false);
    EXPECT_TRUE(Near(point, head)) << "the static fallback ignores the point";

    // Asked to update first, the skeleton counts as current; without a clump the answer is the position.
    ped->BoneWorldPosition(head, 5, true);
    // The request leaves the flag set on the ped, which is why it comes last: the checks above
    // depend on the skeleton not being current.
    EXPECT_TRUE(ped->HasPedFlag(PED_FLAG2_BONES_CURRENT));
    EXPECT_TRUE(Near(head, CVec3(10, 20, 1)));
}

// The car's model has just a front and a rear seat point, both on the +x side; seats on the other
// side come from mirroring x. The car stands unrotated at (100, 50, 1), so an expected position is
// that point plus the seat offset.
class PedSeatTest : public PedDrawTest {
protected:
    static constexpr int32_t kCarModel = 160;
    CVehicleModelDef carModel;
    CVehicleEntity* car = nullptr;

    void SetUp() override
    {
        PedDrawTest::SetUp();
        // The pool has to exist before a structure can be taken from it.
        CVehicleStructurePool::Create();
        carModel.structure = CVehicleStructurePool::Take();
        carModel.structure->dummies[4] = CVec3(0.5f, 0.3f, 0.2f);
        carModel.structure->dummies[5] = CVec3(0.5f, -0.8f, 0.2f);
        CModelDefStore::ms_models[kCarModel] = &carModel;
        car = Vehicle(kCarModel, CVec3(100, 50, 1));
    }
    void TearDown() override
    {
        // The world goes first, because the car in it still uses the model. Only then is the
        // structure given back and the table slot cleared, as the model is a member and dies with
        // the fixture.
        PedDrawTest::TearDown();
        CVehicleStructurePool::Give(carModel.structure);
        carModel.structure = nullptr;
        CModelDefStore::ms_models[kCarModel] = nullptr;
    }
    // A place below 0 is the driver and 0 to 7 are passenger slots. From 8 on the ped is in the
    // vehicle but holds no slot, which is the "someone else" case.
    CPedEntity* Seat(int32_t place)
    {
        CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
        ped->SetVehicle(car);
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        if (place < 0)
            CVehicleEntity::Track(car->driver, ped);
        else if (place < 8)
            CVehicleEntity::Track(car->passengers[place], ped);
        return ped;
    }
};

TEST_F(PedSeatTest, SeatOffsetsForTheDriverAndThreePassengers)
{
    struct Case {
        const char* what;
        int32_t place;
        int32_t physicsClass, kind;
        CVec3 seat;
    } cases[] = {
        {"driver: front seat mirrored", -1, 0, 0, {-0.5f, 0.3f, 0.2f}},
        {"first passenger: front seat", 0, 0, 0, {0.5f, 0.3f, 0.2f}},
        {"second passenger: rear seat mirrored", 1, 0, 0, {-0.5f, -0.8f, 0.2f}},
        {"third passenger: rear seat", 2, 0, 0, {0.5f, -0.8f, 0.2f}},
        {"someone else: front seat", 8, 0, 0, {0.5f, 0.3f, 0.2f}},
        {"boat driver: not mirrored", -1, 5, 0, {0.5f, 0.3f, 0.2f}},
        {"bike driver: not mirrored", -1, 9, 0, {0.5f, 0.3f, 0.2f}},
        {"bike pillion: rear seat", 0, 9, 0, {0.5f, -0.8f, 0.2f}},
        {"quad passenger: rear seat", 0, 0, 2, {0.5f, -0.8f, 0.2f}},
    };
    for (const Case& c : cases) {
        // One car plays all the vehicles by changing its class and kind, and both are written for
        // each case so that nothing carries over.
        car->physicsClass = static_cast<uint8_t>(c.physicsClass);
        car->vehicleKind = static_cast<uint8_t>(c.kind);
        CPedEntity* ped = Seat(c.place);
        ped->UpdateSeatPosition();
        EXPECT_TRUE(Near(ped->GetPosition(), CVec3(100, 50, 1) + c.seat)) << c.what;
        EXPECT_FLOAT_EQ(ped->heading, 0.0f) << c.what;
        // The slots are emptied after each case, since the ped's seat is found by looking for it
        // among the occupants and earlier peds stay alive.
        CVehicleEntity::Track(car->driver, static_cast<CPedEntity*>(nullptr));
        for (CPedEntity*& p : car->passengers)
            CVehicleEntity::Track(p, static_cast<CPedEntity*>(nullptr));
    }
}

TEST_F(PedSeatTest, LeanAndTurnedVehiclesAndSidewaysRearSeats)
{
    // The lean a bicycle's rider drops by is the drawn lean of the two-wheeler; other vehicles have none.
    auto* bike = Keep(new CMotorbikeEntity(kCarModel, 1));
    bike->riderState.leanAngle = -0.3f;
    EXPECT_FLOAT_EQ(bike->BikeLean(), -0.3f);
    car->vehicleKind = 10;
    car->physicsClass = 9;
    // This car is given a bicycle's kind and class but is not a CMotorbikeEntity, so it reports no
    // lean and its rider sits at the plain seat height.
    EXPECT_FLOAT_EQ(car->BikeLean(), 0.0f);
    CPedEntity* rider = Seat(-1);
    rider->UpdateSeatPosition();
    EXPECT_TRUE(Near(rider->GetPosition(), CVec3(100.5f, 50.3f, 1.2f)));   // no lean, no drop
    CVehicleEntity::Track(car->driver, static_cast<CPedEntity*>(nullptr));

    // A car turned by 90 degrees with sideways rear seats (handling id 13).
    car->vehicleKind = 0;
    car->physicsClass = 0;
    CCarHandling sideways{};
    sideways.id = 13;
    car->handling = &sideways;
    CPlacementMatrix& m = car->GetFullMatrix();
    m.SetHeadingRotation(kPi / 2);
    CPedEntity* second = Seat(1);
    second->UpdateSeatPosition();
    // The car's heading is pi / 2. The second passenger faces a quarter turn less, which is 0, and
    // the third a quarter turn more, which is pi.
    EXPECT_NEAR(second->heading, 0.0f, 1e-5f) << "faces the car's heading - pi / 2";
    EXPECT_NEAR(second->desiredHeading, second->heading, 1e-6f);
    // The rear seat mirrored (-0.5, -0.8) turned with the car, then 0.6 along the seat's own forward (+y here).
    EXPECT_TRUE(Near(second->GetPosition(), CVec3(100.8f, 49.5f + 0.6f, 1.2f)))
        << second->GetPosition().x << ", " << second->GetPosition().y;
    CPedEntity* third = Seat(2);
    third->UpdateSeatPosition();
    EXPECT_NEAR(third->heading, kPi, 1e-5f);
    // The seat (0.5, -0.8) turned by 90 degrees becomes (0.8, 0.5). Unlike the second passenger,
    // this one is not moved the extra 0.6 along its own forward.
    EXPECT_TRUE(Near(third->GetPosition(), CVec3(100.8f, 50.5f, 1.2f)));
    // The handling data is a local of this test, while the car lives on until TearDown, so the
    // pointer must not stay behind.
    car->handling = nullptr;
}

TEST_F(PedSeatTest, TheLeaningCabOfModel532TurnsItsSeatsAboutTheBodyPartsHeight)
{
    // The scope covers the whole test, so the frame is both created and destroyed while the engine
    // is running.
    testkit::SceneEngineScope engine{true};
    ASSERT_TRUE(engine.Ok());
    CModelDefStore::ms_models[532] = &carModel;
    auto* cab = new CCarEntity(kCarModel, 1, false);
    // The cab is built with the fixture's model and switched to 532 afterwards; both table slots
    // point to the same model data, so the seats are identical.
    cab->m_modelIndex = 532;
    cab->SetPosition(CVec3(100, 50, 1));
    SgFrame* body = SgFrameCreate();
    // The z of 1.0 is the pivot height. The y of 0.5 must have no effect, because the turn is
    // about the y axis.
    const SgV3d at{0.0f, 0.5f, 1.0f};
    SgFrameTranslate(body, &at, 0);
    cab->partFrames[1] = body;
    CPedEntity* driver = Ped(4, CVec3(0, 0, 1));
    driver->SetVehicle(cab);
    driver->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    CVehicleEntity::Track(cab->driver, driver);

    struct Case {
        float lean;
        bool withFrame;
    } cases[] = {{0.0f, true}, {0.3f, true}, {-0.25f, true}, {0.3f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lean " << c.lean << (c.withFrame ? " with" : " without") << " the part");
        cab->turretHeading = c.lean;
        cab->partFrames[1] = c.withFrame ? body : nullptr;
        driver->UpdateSeatPosition();
        // The driver's seat (-0.5, 0.3, 0.2) turned about y round the pivot height (1.0, or 0 without the part).
        const float h = c.withFrame ? 1.0f : 0.0f, cs = std::cos(c.lean), sn = std::sin(c.lean);
        const CVec3 q(-0.5f, 0.3f, 0.2f - h);
        // For a lean of 0.3 with the part, q is (-0.5, 0.3, -0.8). The turn gives x = -0.478 -
        // 0.236 = -0.714 and z = 0.148 - 0.764 + 1 = 0.383.
        const CVec3 seat(cs * q.x + sn * q.z, q.y, -sn * q.x + cs * q.z + h);
        EXPECT_TRUE(Near(driver->GetPosition(), CVec3(100, 50, 1) + seat))
            << driver->GetPosition().x << ", " << driver->GetPosition().z;
        EXPECT_TRUE(Near(driver->GetFullMatrix().up, CVec3(sn, 0.0f, cs)));
        EXPECT_NEAR(driver->heading, 0.0f, 1e-5f);
    }
    // Another model with the same lean sits upright.
    cab->m_modelIndex = kCarModel;
    // The lean is still 0.3 from the last case, so the upright seat comes from the model index
    // alone.
    driver->UpdateSeatPosition();
    EXPECT_TRUE(Near(driver->GetPosition(), CVec3(99.5f, 50.3f, 1.2f)));

    CVehicleEntity::Track(cab->driver, static_cast<CPedEntity*>(nullptr));
    // The frame is detached before the cab is deleted, because the test owns it and destroys it
    // itself just after.
    cab->partFrames[1] = nullptr;
    delete cab;
    SgFrameDestroy(body);
    // The fixture's TearDown clears only its own slot, so this second entry for the same model has
    // to be cleared here.
    CModelDefStore::ms_models[532] = nullptr;
}

TEST_F(PedSeatTest, MarkingForRemovalTakesThePedOutOfItsVehicle)
{
    // The state and status columns are expected results. Only the mission ped ends dead, and only
    // the player driver changes the car's status, from 0 to 4.
    struct Case {
        const char* what;
        int32_t type;
        uint8_t kind;
        int32_t place;
        int32_t state;
        uint8_t status;
    } cases[] = {
        {"a random driver", 4, PED_CREATOR_RANDOM, -1, PED_NONE, 0},
        {"a random passenger", 4, PED_CREATOR_RANDOM, 1, PED_NONE, 0},
        {"a mission passenger", 4, PED_CREATOR_MISSION, 0, PED_DEAD, 0},
        {"a player driver", 0, PED_CREATOR_RANDOM, -1, PED_NONE, 4},
    };
    for (const Case& c : cases) {
        car->SetStatus(0);
        CPedEntity* ped = Seat(c.place);
        ped->pedType = c.type;
        ped->creatorKind = c.kind;
        ped->SetPedFlag(PED_FLAG2_HAS_BLIPS, true);
        CCoverPlace cover;
        cover.user1 = ped;
        ped->coverPoint = &cover;
        CRadarMap::Init();
        const int32_t blip = CRadarMap::AddBlipForEntity(BLIP_PED, CEntityPools::PedHandle(ped), 0, 3, "T");
        ped->MarkForRemoval();
        EXPECT_EQ(ped->pedState, c.state) << c.what;
        EXPECT_TRUE(ped->HasFlag(1ull << 11)) << c.what;
        EXPECT_FALSE(ped->IsInVehicle()) << c.what;
        EXPECT_EQ(ped->vehicle, nullptr) << c.what;
        EXPECT_EQ(car->driver, nullptr) << c.what;
        for (CPedEntity* p : car->passengers)
            EXPECT_NE(p, ped) << c.what;
        EXPECT_EQ(car->GetStatus(), c.status) << c.what;
        const bool mission = c.kind == PED_CREATOR_MISSION;
        // A mission ped takes its blip and its cover place with it. For the other peds both are
        // left as they were, although the ped is marked and out of its vehicle.
        EXPECT_EQ(CRadarMap::GetBlipIndex(blip) == -1, mission) << c.what;
        EXPECT_EQ(cover.user1, mission ? nullptr : ped) << c.what;
        CRadarMap::RemoveBlip(blip);
        // The cover place is a local of the loop body and the ped outlives it, so the link is cut
        // before the round ends.
        ped->coverPoint = nullptr;
    }
}

TEST_F(PedSeatTest, ADriverPassesItsModelsPreferenceToTheVehicle)
{
    pedModel.radio1 = 3;
    pedModel.radio2 = 8;
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        // Peeks at the first draw after seeding: an odd number selects the first station, 3, and
        // an even one the second, 8. The generator is seeded again right before the call, so that
        // numbers drawn while making and seating the ped cannot shift the result.
        GameRandomSeed(seed);
        const bool first = (GameRandom() & 1) != 0;
        GameRandomSeed(seed);
        CPedEntity* driver = Seat(-1);
        GameRandomSeed(seed);
        driver->PickVehiclePreference();
        EXPECT_EQ(car->radioStation, first ? 3 : 8) << seed;
        CVehicleEntity::Track(car->driver, static_cast<CPedEntity*>(nullptr));
    }
    CPedEntity* passenger = Seat(0);
    car->radioStation = 0;
    passenger->PickVehiclePreference();
    EXPECT_EQ(car->radioStation, 0) << "only the driver";
}

TEST_F(PedDrawTest, ValidPedsAndTheWorldList)
{
    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    EXPECT_TRUE(CPedEntity::IsValidPed(ped));
    EXPECT_TRUE(ped->IsInWorldList());
    CWorldGrid::RemoveEntity(ped);
    EXPECT_FALSE(CPedEntity::IsValidPed(ped));
    EXPECT_FALSE(ped->IsInWorldList());
    CPlayerRecord::ms_players[0].ped = ped;
    EXPECT_TRUE(CPedEntity::IsValidPed(ped)) << "the player's ped counts without sector links";
    EXPECT_TRUE(ped->IsInWorldList());
    CPlayerRecord::ms_players[0].ped = nullptr;

    // In a vehicle: valid while the vehicle is.
    CVehicleEntity* car = Vehicle(BoxModel(CVec3(-1, -1, -1), CVec3(1, 1, 1)), CVec3(5, 0, 1));
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    ped->SetVehicle(car);
    EXPECT_TRUE(CPedEntity::IsValidPed(ped));
    // The in-vehicle flag is still set here, so a ped that claims to be in a vehicle but has none
    // is not valid.
    ped->SetVehicle(nullptr);
    EXPECT_FALSE(CPedEntity::IsValidPed(ped));

    // Anything that is not the start of a used ped slot is not a ped.
    EXPECT_FALSE(CPedEntity::IsValidPed(car));
    EXPECT_FALSE(CPedEntity::IsValidPed(nullptr));
    // Eight bytes into a used slot the address still lies inside the pool, so a mere range check
    // would accept it.
    const auto* inside = reinterpret_cast<const CWorldEntity*>(reinterpret_cast<const uint8_t*>(ped) + 8);
    EXPECT_FALSE(CPedEntity::IsValidPed(inside));
}

TEST_F(PedDrawTest, WhatIsDrawn)
{
    CVehicleEntity* car = Vehicle(BoxModel(CVec3(-1, -1, -1), CVec3(1, 1, 1)), CVec3(0, 0, 1));
    // Each setup changes one ped, the shared car or the static drawing state. The range for a ped
    // in a car is 0.83 x 25 = 20.75, so the camera at 20 draws it and at 21 does not, while on a
    // bike even 60 is near enough.
    struct Case {
        const char* what;
        void (*setup)(CPedEntity*, CVehicleEntity*);
        bool drawn;
    } cases[] = {
        {"a visible ped", [](CPedEntity*, CVehicleEntity*) {}, true},
        {"render mode 3", [](CPedEntity*, CVehicleEntity*) { CWorldRenderer::renderMode = 3; }, false},
        {"not drawn", [](CPedEntity* p, CVehicleEntity*) { p->SetPedFlag(PED_FLAG2_NOT_DRAWN, true); }, false},
        {"invisible", [](CPedEntity* p, CVehicleEntity*) { p->m_flags &= ~ENTITY_FLAG_VISIBLE; }, false},
        {"invisible with the override",
         [](CPedEntity* p, CVehicleEntity*) {
             p->m_flags &= ~ENTITY_FLAG_VISIBLE;
             CWorldRenderer::drawOverride = 1;
         },
         true},
        {"in a car without the in-vehicle drawing flag",
         [](CPedEntity* p, CVehicleEntity* v) {
             p->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
             p->SetVehicle(v);
             p->SetPedFlag(PED_FLAG_DRAWN_IN_VEHICLE, false);
         },
         false},
        {"in a car near the camera",
         [](CPedEntity* p, CVehicleEntity* v) {
             p->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
             p->SetVehicle(v);
             CGameCamera::cameraMatrix.position = CVec3(20, 0, 1);
         },
         true},
        {"in a car beyond 0.83 x 25 of the camera",
         [](CPedEntity* p, CVehicleEntity* v) {
             p->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
             p->SetVehicle(v);
             CGameCamera::cameraMatrix.position = CVec3(21, 0, 1);
         },
         false},
        {"on a bike far from the camera",
         [](CPedEntity* p, CVehicleEntity* v) {
             p->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
             p->SetVehicle(v);
             v->physicsClass = 9;
             CGameCamera::cameraMatrix.position = CVec3(60, 0, 1);
         },
         true},
    };
    // Detail level 1 of the visual quality setting: the 0.83 range factor.
    const int32_t savedQuality = CMobileSettings::rows[CMobileSettings::kVisualQuality].value;
    CMobileSettings::rows[CMobileSettings::kVisualQuality].value = 1;
    for (const Case& c : cases) {
        CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
        ped->m_flags |= ENTITY_FLAG_VISIBLE;
        // The bike case changes the shared car's class, so it is reset before each setup.
        car->physicsClass = 0;
        c.setup(ped, car);
        ped->Draw();
        EXPECT_EQ(ped->HasPedFlag(PED_FLAG2_DRAWN), c.drawn) << c.what;
        CWorldRenderer::renderMode = 0;
        CWorldRenderer::drawOverride = 0;
        CGameCamera::cameraMatrix.position = CVec3(0, 0, 0);
    }
    CMobileSettings::rows[CMobileSettings::kVisualQuality].value = savedQuality;
}

TEST_F(PedDrawTest, ReloadingTheModelRestoresStateAndTurnRate)
{
    CPedStats::ms_stats[3].value2 = 9.0f;
    pedModel.pedStats = 3;
    for (int32_t state : {int32_t(PED_DRIVING), int32_t(PED_FLEE_ENTITY)}) {
        CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
        // The ped is taken out of the world first, so finding it in the list afterwards shows that
        // the reload added it again.
        CWorldGrid::RemoveEntity(ped);
        ped->pedState = state;
        ped->turnRate = 40.0f;
        ped->ReloadModel();
        EXPECT_EQ(ped->m_modelIndex, kPedModel);
        // Driving is the state that survives a reload here; a fleeing ped starts over as idle.
        EXPECT_EQ(ped->pedState, state == PED_DRIVING ? PED_DRIVING : PED_IDLE);
        // The old rate of 40 must give way to the value in the stats row that the model names,
        // here 9.
        EXPECT_FLOAT_EQ(ped->turnRate, 9.0f);
        EXPECT_TRUE(ped->IsInWorldList());
    }
    pedModel.pedStats = 16;
}

TEST_F(PedDrawTest, TeleportingMovesThePedAndStopsIt)
{
    CPedEntity* player = Ped(0, CVec3(0, 0, 1));
    player->SetPedFlag(PED_FLAG_ON_GROUND, true);
    player->moveSpeed = CVec3(1, 2, 3);
    player->turnSpeed = CVec3(0, 0, 1);
    player->Teleport(200, 300, 20);
    EXPECT_EQ(player->GetPosition(), CVec3(200, 300, 20));
    // The ped was flagged as on the ground, which no longer holds at the new place, so the
    // teleport has to clear it.
    EXPECT_FALSE(player->IsStanding());
    EXPECT_EQ(player->moveSpeed, CVec3(0, 0, 0));
    EXPECT_EQ(player->turnSpeed, CVec3(0, 0, 0));
    EXPECT_TRUE(player->IsInWorldList());
    // A player's mind is flushed down to a fresh control task.
    ASSERT_NE(player->mind->taskManager.CurrentPrimary(), nullptr);
    EXPECT_EQ(player->mind->taskManager.CurrentPrimary()->GetTypeId(), 0);

    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    ped->PlaceAt(5, 6, 7);
    EXPECT_EQ(ped->GetPosition(), CVec3(5, 6, 7));
    EXPECT_NE(ped->mind->taskManager.CurrentPrimary(), nullptr) << "a street ped keeps its tasks";
}

} // namespace
