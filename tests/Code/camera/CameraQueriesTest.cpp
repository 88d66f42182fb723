/*
 * Exercises the static interface of CGameCamera: focus, attach and restore requests, zoom and
 * weapon view settings, look and aim queries, cached ground levels, and transition and cutscene
 * timing. The fixture builds a small world with two peds and two cars, and makes only the first
 * ped a player. The tests call a request and then read back the static fields that it stores, such
 * as requestedMode, targetEntity and focusRequester, or write the fields of a view and call a
 * query. That state is shared by all tests, so the fixture runs Init before and after each one,
 * and the table tests put their fields back to a known value before each row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/Collision.h"
#include "Code/vehicles/VehicleEntity.h"
#include "tests/Code/Core/WorldTestEntities.h"

namespace {

// The camera with both players' peds (and their cars) in a hand-built world.
class CameraQueriesTest : public ::testing::Test, public WorldFixtureBase {
protected:
    void SetUp() override
    {
        SetUpWorld();
        CTrianglePlaneCache::Init();
        ResetPlayerRecords();
        CFrameClock::gameTimeMs = 10000;
        // Set anew for each test, because the wide-screen test changes it and the expected
        // crosshair slopes divide by 4/3.
        screenAspectRatio = 4.0f / 3.0f;
        for (int32_t i = 0; i < 2; ++i) {
            peds[i] = new CPedEntity(i);
            peds[i]->EnsureMatrix();
            cars[i] = new CVehicleEntity;
            cars[i]->EnsureMatrix();
        }
        // Player 2's record stays without a ped, so the one-player rules hold until a test fills
        // in ms_players[1] itself.
        CPlayerRecord::ms_players[0].ped = peds[0];
        CGameCamera::Init();
        CGameCamera::twoPlayerCamera = false;
        CGameCamera::twoPlayerSharedVehicleGunner = true;
    }
    void TearDown() override
    {
        // The peds leave their cars while both still exist. playerData points into the static
        // player records rather than to memory of the ped, so it is dropped before the records are
        // reset and the peds deleted.
        for (int32_t i = 0; i < 2; ++i) {
            SeatIn(i, nullptr);
            peds[i]->playerData = nullptr;
        }
        ResetPlayerRecords();
        CGameCamera::Init();
        CGameCamera::twoPlayerCamera = false;
        // An entity must leave the grid before it is deleted, or the grid would keep a pointer to
        // freed memory.
        for (CWorldEntity* e : added) {
            CWorldGrid::RemoveEntity(e);
            delete e;
        }
        for (int32_t i = 0; i < 2; ++i) {
            delete peds[i];
            delete cars[i];
        }
        // The buildings from AddFloor are gone by now, so nothing placed in the world still needs
        // the collision data.
        shape.RemoveData();
        CTrianglePlaneCache::Shutdown();
        TearDownWorld();
    }
    // Seats player i's ped in the car (null: on foot).
    void SeatIn(int32_t i, CVehicleEntity* car)
    {
        // The flag and the vehicle pointer change together, so a ped is never marked as seated
        // without a car or the reverse.
        peds[i]->SetPedFlag(PED_FLAG_IN_VEHICLE, car != nullptr);
        peds[i]->SetVehicle(car);
    }
    // A level 40 x 40 square whose box spans the given heights and half width, with its origin at height z.
    void AddFloor(float z, float boxBottom, float boxTop, float halfWidth)
    {
        // One shape serves every floor. A second call frees the data of the first, so a test that
        // wants another floor takes the earlier building out of the world first.
        shape.RemoveData();
        shape.AllocateData(0, 0, 0, 4, 2, false);
        CVec3* q = shape.data->vertices;
        q[0] = CVec3(-20, -20, 0);
        q[1] = CVec3(20, -20, 0);
        q[2] = CVec3(20, 20, 0);
        q[3] = CVec3(-20, 20, 0);
        // The two triangles share the diagonal from corner 0 to corner 2 and are both wound
        // counter-clockwise seen from above.
        shape.data->triangles[0] = CCollisionTriangle{0, 1, 2, 0, 0};
        shape.data->triangles[1] = CCollisionTriangle{0, 2, 3, 0, 0};
        // The box is independent of the square: the triangles give the height of a hit, while the
        // box gives the bottom and top that the ground queries report. It may be wider than the 40
        // x 40 square.
        shape.box.Set(CVec3(-halfWidth, -halfWidth, boxBottom), CVec3(halfWidth, halfWidth, boxTop));
        // The radius has to enclose the box. With a half width of 20 and a bottom at -20, the
        // farthest corner is about 34.6 away and the radius is 35.
        shape.sphere.Set(CVec3(0, 0, 0), halfWidth * 1.5f + 5.0f);
        shape.flags |= COLSHAPE_NOT_EMPTY;
        TestBuilding* b = Place<TestBuilding>(0.0f, 0.0f, z);
        b->m_flags |= ENTITY_FLAG_USES_COLLISION;
        CWorldGrid::AddEntity(b);
        added.push_back(b);
    }

    CPedEntity* peds[2] = {};
    CVehicleEntity* cars[2] = {};
    // Entities that were put in the grid and are owned by the fixture. A test that deletes one
    // itself must also pop it here, or TearDown would delete it twice.
    std::vector<CWorldEntity*> added;
};

} // namespace

TEST_F(CameraQueriesTest, AGameRequestLosesToAScriptRequestExceptAFocusDuringACinematicSequence)
{
    struct Case {
        const char* what;
        int32_t first;       // requester of the FocusOnEntity before
        bool cinematic;
        int32_t request;     // 0 FocusOnEntity, 1 FocusOnPoint, 2 AttachToEntity
        bool accepted;
    };
    // The rows pair a first focus by requester 1 (script) or 2 (game) with a second request that
    // always comes from the game. Only the focus on an entity gets past the script, and only with
    // the cinematic flag set.
    const Case cases[] = {
        {"game focus after script", 1, false, 0, false},
        {"game focus after script in a cinematic sequence", 1, true, 0, true},
        {"game point after script in a cinematic sequence", 1, true, 1, false},
        {"game attach after script in a cinematic sequence", 1, true, 2, false},
        {"game focus after game", 2, false, 0, true},
        {"game point after game", 2, false, 1, true},
        {"game attach after game", 2, false, 2, true},
    };
    for (const Case& c : cases) {
        // Starts each row without a requester, since one left from the row before could refuse the
        // first focus.
        CGameCamera::Init();
        CGameCamera::FocusOnEntity(cars[1], 18, 1, c.first);
        CGameCamera::inCinematicSequence = c.cinematic;
        // The first focus raises this flag as well, so it is cleared here to show the second
        // request alone.
        CGameCamera::modeChangeRequested = false;
        if (c.request == 0)
            CGameCamera::FocusOnEntity(cars[0], 3, 2, 2);
        else if (c.request == 1)
            CGameCamera::FocusOnPoint(CVec3(1, 2, 3), 2, 2);
        else
            CGameCamera::AttachToEntity(cars[0], nullptr, CVec3(1, 0, 0), CVec3(1, 0, 0), 2, 2, 0.0f);
        EXPECT_EQ(CGameCamera::modeChangeRequested, c.accepted) << c.what;
        EXPECT_EQ(CGameCamera::focusRequester, c.accepted ? 2 : c.first) << c.what;
        // Only FocusOnEntity is given a mode, here 3. The point and attach requests choose 15 and
        // 47 themselves. A refused request must leave the 18 of the first focus in place.
        const uint16_t mode = c.request == 0 ? 3 : (c.request == 1 ? 15 : 47);
        EXPECT_EQ(CGameCamera::requestedMode, c.accepted ? mode : 18) << c.what;
    }
}

TEST_F(CameraQueriesTest, FocusModeZeroFollowsTheTargetBeingReplacedAndNullFallsBackToThePlayer)
{
    // Following the player on foot: a vehicle with mode 0 gets the on-foot mode.
    CGameCamera::FocusOnEntity(cars[1], 0, 1, 1);
    EXPECT_EQ(CGameCamera::requestedMode, 4);
    EXPECT_EQ(CGameCamera::targetEntity, cars[1]);
    EXPECT_FALSE(CGameCamera::followingPlayer);
    // Replacing a vehicle gives 18, replacing nothing 0.
    CGameCamera::FocusOnEntity(peds[1], 0, 1, 1);
    EXPECT_EQ(CGameCamera::requestedMode, 18);
    // Goes through SetEntity rather than a plain assignment, because the target is a tracked
    // reference.
    CGameCamera::SetEntity(CGameCamera::targetEntity, nullptr);
    CGameCamera::FocusOnEntity(cars[1], 0, 1, 1);
    EXPECT_EQ(CGameCamera::requestedMode, 0);
    // Null: the player's vehicle first, the mode as given.
    SeatIn(0, cars[0]);
    // The player sits in cars[0], so the null entity resolves to that car and not to the ped. Mode
    // 0 is not replaced here, unlike in the calls above.
    CGameCamera::FocusOnEntity(nullptr, 0, 1, 1);
    EXPECT_EQ(CGameCamera::targetEntity, cars[0]);
    EXPECT_EQ(CGameCamera::requestedMode, 0);
    // The target is tracked: it clears when the entity goes.
    CGameCamera::FocusOnEntity(peds[1], 4, 1, 1);
    delete peds[1];
    EXPECT_EQ(CGameCamera::targetEntity, nullptr);
    // TearDown uses and deletes peds[1], so the slot needs a live ped again.
    peds[1] = new CPedEntity(1);
    peds[1]->EnsureMatrix();
}

TEST_F(CameraQueriesTest, AttachKeepsItsOffsetsAndLooksAtThePlayerByDefault)
{
    // With both offsets zero the stored attach offset is raised to 2 while the look offset stays
    // zero, so the two do not coincide. Without an entity to attach to, the request counts as a
    // focus on a point.
    CGameCamera::AttachToEntity(nullptr, nullptr, CVec3(0, 0, 0), CVec3(0, 0, 0), 1, 1, 0.5f);
    EXPECT_TRUE(CGameCamera::focusOnPoint);
    EXPECT_EQ(CGameCamera::attachOffset.z, 2.0f);
    EXPECT_EQ(CGameCamera::attachLookOffset.LengthSquared(), 0.0f);
    EXPECT_EQ(CGameCamera::secondaryEntity, peds[0]);
    EXPECT_EQ(CGameCamera::attachRoll, 0.5f);
    // The default for the second entity follows the player: the ped while on foot, the car once
    // seated.
    SeatIn(0, cars[0]);
    CGameCamera::AttachToEntity(nullptr, nullptr, CVec3(1, 2, 3), CVec3(1, 2, 4), 1, 1, 0.0f);
    EXPECT_EQ(CGameCamera::attachLookOffset.z, 4.0f);
    EXPECT_EQ(CGameCamera::attachOffset.y, 2.0f);
    EXPECT_EQ(CGameCamera::secondaryEntity, cars[0]);
    CGameCamera::AttachToEntity(cars[1], peds[1], CVec3(1, 2, 3), CVec3(1, 2, 4), 1, 1, 0.0f);
    EXPECT_FALSE(CGameCamera::focusOnPoint);
    EXPECT_EQ(CGameCamera::targetEntity, cars[1]);
    EXPECT_EQ(CGameCamera::secondaryEntity, peds[1]);
    EXPECT_EQ(CGameCamera::requestedMode, 47);
}

TEST_F(CameraQueriesTest, RestoreToPlayerChoosesTheModeByVehicleStateAndTwoPlayerGame)
{
    struct Case {
        const char* what;
        bool inCar;
        int32_t state;
        uint16_t mode;
        bool targetsCar;
    };
    // The mode and the target are decided separately. A ped about to enter a car already gets the
    // vehicle mode 18 while the camera still targets the ped, and one getting out gets mode 4 and
    // the ped although it is still seated.
    const Case cases[] = {
        {"on foot", false, PED_IDLE, 4, false},
        {"driving", true, PED_DRIVING, 18, true},
        {"entering on foot", false, PED_ENTER_CAR, 18, false},
        {"carjacking", false, PED_CARJACK, 18, false},
        {"opening a door", false, PED_OPEN_DOOR, 18, false},
        {"getting out", true, PED_EXIT_CAR, 4, false},
    };
    for (const Case& c : cases) {
        SeatIn(0, c.inCar ? cars[0] : nullptr);
        peds[0]->pedState = c.state;
        // This and the next three lines fill the fields with values that RestoreToPlayer has to
        // replace, so a row cannot pass on what the previous one left behind.
        CGameCamera::FocusOnPoint(CVec3(0, 0, 0), 1, 1);
        CGameCamera::SetOnFootZoom(1);
        CGameCamera::cinematicShotIndex = 7;
        CGameCamera::restoreRequest = false;
        CGameCamera::RestoreToPlayer();
        EXPECT_EQ(CGameCamera::requestedMode, c.mode) << c.what;
        // The cast is needed because a car pointer and a ped pointer have no common type in a
        // conditional expression.
        EXPECT_EQ(CGameCamera::targetEntity, c.targetsCar ? static_cast<CWorldEntity*>(cars[0]) : peds[0]) << c.what;
        EXPECT_TRUE(CGameCamera::followingPlayer && CGameCamera::restoreRequest && CGameCamera::justRestored);
        EXPECT_EQ(CGameCamera::focusRequester, 0);
        EXPECT_EQ(CGameCamera::requestedSwitchStyle, 2);
        EXPECT_EQ(CGameCamera::cinematicShotIndex, 30);
        EXPECT_FALSE(CGameCamera::pedDistanceScripted);
    }
    // The last row leaves the ped in its exit state, which would otherwise carry over into the
    // two-player cases.
    peds[0]->pedState = PED_IDLE;

    // Two players: the modes in order; both peds needed.
    CGameCamera::twoPlayerCamera = true;
    CPlayerRecord::ms_players[1].ped = peds[1];
    struct TwoCase {
        const char* what;
        CVehicleEntity* first;
        CVehicleEntity* second;
        bool gunner;
        uint16_t mode;
    };
    // Two different cars give 50. The gunner setting matters only when both peds share one car,
    // where it chooses between 49 and 3.
    const TwoCase two[] = {
        {"different vehicles", cars[0], cars[1], true, 50},
        {"shared with gunner", cars[0], cars[0], true, 49},
        {"shared without gunner", cars[0], cars[0], false, 3},
        {"one on foot", cars[0], nullptr, true, 48},
    };
    for (const TwoCase& c : two) {
        SeatIn(0, c.first);
        SeatIn(1, c.second);
        CGameCamera::twoPlayerSharedVehicleGunner = c.gunner;
        CGameCamera::RestoreToPlayer();
        EXPECT_EQ(CGameCamera::requestedMode, c.mode) << c.what;
        // Only mode 48, with one player on foot, targets the first player's ped. The other modes
        // target the first player's car.
        EXPECT_EQ(CGameCamera::targetEntity, c.mode == 48 ? static_cast<CWorldEntity*>(peds[0]) : cars[0]) << c.what;
    }
    // Without player 2's ped the one-player rule holds.
    CPlayerRecord::ms_players[1].ped = nullptr;
    // twoPlayerCamera is still on and the last row left the first player in cars[0], so the result
    // is the driving mode 18.
    CGameCamera::RestoreToPlayer();
    EXPECT_EQ(CGameCamera::requestedMode, 18);
}

TEST_F(CameraQueriesTest, SmoothRestoreAsksForTheModeChangeAndDropsTheSecondaryEntity)
{
    // Gives the camera a secondary entity and a foreign target, so the restore has something to
    // drop and replace.
    CGameCamera::AttachToEntity(cars[1], peds[1], CVec3(1, 0, 0), CVec3(1, 0, 0), 1, 1, 0.0f);
    CGameCamera::restoreRequest = false;
    CGameCamera::modeChangeRequested = false;
    CGameCamera::RestoreToPlayerSmooth();
    EXPECT_TRUE(CGameCamera::modeChangeRequested);
    // The smooth restore differs from RestoreToPlayer in the flag it raises and in its switch
    // style, 1 instead of 2. The choice of mode and target gives the same result for a player on
    // foot.
    EXPECT_FALSE(CGameCamera::restoreRequest);
    EXPECT_EQ(CGameCamera::secondaryEntity, nullptr);
    EXPECT_EQ(CGameCamera::requestedSwitchStyle, 1);
    EXPECT_EQ(CGameCamera::requestedMode, 4);
    EXPECT_EQ(CGameCamera::targetEntity, peds[0]);
}

TEST_F(CameraQueriesTest, ZoomSettersStoreTheScriptValues)
{
    const float onFoot[3] = {0.25f, 1.5f, 2.9f};
    for (uint16_t level = 0; level < 3; ++level) {
        // Cleared on each pass, so the setter has to raise it every time.
        CGameCamera::pedDistanceScripted = false;
        CGameCamera::SetOnFootZoom(level);
        EXPECT_EQ(CGameCamera::pedDistanceScriptValue, onFoot[level]);
        EXPECT_TRUE(CGameCamera::pedDistanceScripted);
    }
    // A level above 2 keeps the value but still marks it scripted.
    CGameCamera::pedDistanceScripted = false;
    CGameCamera::SetOnFootZoom(5);
    EXPECT_EQ(CGameCamera::pedDistanceScriptValue, 2.9f);
    EXPECT_TRUE(CGameCamera::pedDistanceScripted);
    // On a vehicle: the zoom row level + 1 at the vehicle's column (column 0 without handling).
    CGameCamera::SetEntity(CGameCamera::views[0].targetEntity, cars[0]);
    // The setter looks at the target of the view, not at CGameCamera::targetEntity. Level 1 reads
    // row 2 and level 2 reads row 3, both in column 0.
    CGameCamera::SetVehicleZoom(1);
    EXPECT_EQ(CGameCamera::vehicleOffsetScriptValue, 1.0f);
    EXPECT_TRUE(CGameCamera::vehicleOffsetScripted);
    CGameCamera::SetVehicleZoom(2);
    EXPECT_EQ(CGameCamera::vehicleOffsetScriptValue, 6.0f);
    // On a ped the vehicle setter is the on-foot one.
    CGameCamera::SetEntity(CGameCamera::views[0].targetEntity, peds[0]);
    CGameCamera::SetVehicleZoom(0);
    EXPECT_EQ(CGameCamera::pedDistanceScriptValue, 0.25f);
    EXPECT_EQ(CGameCamera::VehicleZoomColumn(4), 4);
    EXPECT_EQ(CGameCamera::VehicleZoomColumn(5), 3);
}

TEST_F(CameraQueriesTest, WeaponViewRequestsAndTheAimingQueries)
{
    CGameCamera::SetWeaponViewMode(7, 2, 3);
    // A stale time that the change from mode 7 to mode 34 has to put back to zero.
    CGameCamera::weaponViewTime = 99;
    CGameCamera::SetWeaponViewMode(34, 2, 3);
    EXPECT_EQ(CGameCamera::weaponViewTime, 0u);
    EXPECT_EQ(CGameCamera::weaponViewLimitA, 2);
    for (uint16_t mode : {7, 8, 34, 45, 46, 51, 65}) {
        CGameCamera::weaponViewMode = mode;
        EXPECT_TRUE(CGameCamera::IsWeaponViewFirstPerson()) << mode;
        // In these modes the answer is true even without a ped, so the mode is tested before the
        // ped is looked at.
        EXPECT_TRUE(CGameCamera::IsPedAimingView(nullptr)) << mode;
    }
    for (uint16_t mode : {0, 53, 55, 39}) {
        CGameCamera::weaponViewMode = mode;
        EXPECT_FALSE(CGameCamera::IsWeaponViewFirstPerson()) << mode;
        EXPECT_FALSE(CGameCamera::IsPlayerAimingView()) << mode;
    }
    // The player's aiming flag or a lock-on target makes an aiming view.
    peds[0]->playerData = &CPlayerRecord::ms_players[0].playerData;
    peds[0]->playerData->aimingFlag = 1;
    EXPECT_TRUE(CGameCamera::IsPlayerAimingView());
    // Cleared again so that the lock-on target below is the only thing that can make the query
    // true.
    peds[0]->playerData->aimingFlag = 0;
    EXPECT_FALSE(CGameCamera::IsPlayerAimingView());
    peds[0]->SetTargetEntity(peds[1]);
    EXPECT_TRUE(CGameCamera::IsPlayerAimingView());
    // The lock-on belongs to peds[0], so it does not make another ped's view an aiming view.
    EXPECT_FALSE(CGameCamera::IsPedAimingView(peds[1]));
    peds[0]->SetTargetEntity(nullptr);

    // The reset takes a sniping player back to idle and leaves other states alone.
    peds[0]->pedState = PED_SNIPER_MODE;
    CGameCamera::ResetWeaponViewMode();
    EXPECT_EQ(peds[0]->pedState, PED_IDLE);
    EXPECT_EQ(CGameCamera::weaponViewMode, 0);
    EXPECT_EQ(CGameCamera::weaponViewLimitA, -1);
    EXPECT_EQ(CGameCamera::weaponViewLimitB, 1);
    peds[0]->pedState = PED_AIMGUN;
    CGameCamera::ResetWeaponViewMode();
    EXPECT_EQ(peds[0]->pedState, PED_AIMGUN);
}

TEST_F(CameraQueriesTest, LookSideAndSeatViewQueriesByMode)
{
    struct Case {
        int16_t mode;
        int32_t side;
        int32_t reported;
        bool away;
        bool ahead;
    };
    // The stored side is passed on in modes 4, 16, 18 and 22, while modes 53 and 3 report 3
    // whatever is stored. Side 3 means looking ahead, so in mode 16 side 1 counts as looking away,
    // and the other modes count as neither.
    const Case cases[] = {
        {4, 0, 0, false, false},  {18, 1, 1, false, false}, {22, 2, 2, false, false},
        {16, 1, 1, true, false},  {16, 3, 3, false, true},   {53, 0, 3, false, false},
        {3, 2, 3, false, false},
    };
    for (const Case& c : cases) {
        CGameCamera::views[0].mode = c.mode;
        CGameCamera::views[0].lookSide = c.side;
        EXPECT_EQ(CGameCamera::GetCurrentLookSide(), c.reported) << c.mode;
        EXPECT_EQ(CGameCamera::IsSeatViewLookingAway(), c.away) << c.mode;
        EXPECT_EQ(CGameCamera::IsSeatViewLookingAhead(), c.ahead) << c.mode;
    }
}

TEST_F(CameraQueriesTest, AVehicleViewIsOnlyTheCamerasOwnViewOfThePedsVehicle)
{
    // Following the player in the car is no vehicle view: the driver may still get out.
    SeatIn(0, cars[0]);
    CGameCamera::SetEntity(CGameCamera::targetEntity, cars[0]);
    EXPECT_FALSE(CGameCamera::IsVehicleView(peds[0]));
    CGameCamera::followingPlayer = false;
    EXPECT_TRUE(CGameCamera::IsVehicleView(peds[0]));
    CGameCamera::SetEntity(CGameCamera::targetEntity, cars[1]);
    EXPECT_FALSE(CGameCamera::IsVehicleView(peds[0]));
    // On foot nothing is the ped's vehicle, even with the camera on no target.
    SeatIn(0, nullptr);
    // Vehicle and target are now both null, so a bare comparison would find them equal.
    // followingPlayer is still false and cannot hide such a match.
    CGameCamera::SetEntity(CGameCamera::targetEntity, nullptr);
    EXPECT_FALSE(CGameCamera::IsVehicleView(peds[0]));
    EXPECT_FALSE(CGameCamera::IsVehicleView(nullptr));
}

TEST_F(CameraQueriesTest, CrosshairAimLineRunsThroughTheCrosshairFromThePointLevelWithTheGivenOne)
{
    CCameraView& v = CGameCamera::views[0];
    v.mode = 33;
    v.source = CVec3(0, 0, 10);
    v.front = CVec3(0, 1, 0);
    v.up = CVec3(0, 0, 1);
    v.fov = 70.0f;
    crosshairPosition[0] = 0.5f;
    crosshairPosition[1] = 0.5f;
    CVec3 start, end;
    // The arguments are the range 50 and the reference point (3, 8, 1). The line runs from (0, 0,
    // 10) along +y, so it starts where it is level with the point, at y = 8, and keeps its own x
    // and z instead of taking 3 and 1.
    EXPECT_TRUE(CGameCamera::GetCrosshairAimLine(start, end, 50.0f, 3.0f, 8.0f, 1.0f));
    EXPECT_NEAR(start.y, 8.0f, 1e-5f);
    EXPECT_NEAR(start.z, 10.0f, 1e-5f);
    EXPECT_NEAR(start.x, 0.0f, 1e-5f);
    EXPECT_NEAR(end.y - start.y, 50.0f, 1e-4f);

    // The drawn crosshair sits above and right of the centre: the line tilts up and to the right.
    crosshairPosition[0] = 0.53f;
    crosshairPosition[1] = 0.4f;
    // The reference point is the camera position itself and the range is 1, so the difference of
    // the two ends is the unit direction of the line.
    CGameCamera::GetCrosshairAimLine(start, end, 1.0f, 0.0f, 0.0f, 10.0f);
    const CVec3 d = end - start;
    const float t = std::tan(35.0f * 3.14159265f / 180.0f);
    // Screen y grows downwards, so 0.4 lies 0.1 above the centre. With tan 35° = 0.700 the slope
    // is 0.700 * 0.1 * 2 / 1.333 = 0.105 upwards, and 0.700 * 0.03 * 2 = 0.042 to the right.
    EXPECT_NEAR(d.z / d.y, t * 0.1f * 2.0f / (4.0f / 3.0f), 1e-4f);
    EXPECT_NEAR(d.x / d.y, t * 0.03f * 2.0f, 1e-4f);
    EXPECT_NEAR(d.Length(), 1.0f, 1e-5f);
}

TEST_F(CameraQueriesTest, OnAWideScreenTheAimLineRunsThroughTheCrosshairAsDrawn)
{
    // A 16:9 screen is drawn 11 degrees wider than the view's field: the frame shows the line's far end where the
    // HUD draws the crosshair, at (0.53, 0.4) of the screen.
    CCameraView& v = CGameCamera::views[0];
    v.mode = 53;
    v.source = CVec3(0, 0, 10);
    v.front = CVec3(0, 1, 0);
    v.up = CVec3(0, 0, 1);
    v.fov = 70.0f;
    for (const float aspect : {4.0f / 3.0f, 16.0f / 9.0f, 2.0f}) {
        SCOPED_TRACE(aspect);
        screenAspectRatio = aspect;
        // Must run after the aspect ratio is set, since the field of view it stores in
        // currentFieldOfView is widened to suit the screen. The view's own fov stays 70.
        SetCameraFieldOfView(false, v.fov);
        const float drawn = std::tan(currentFieldOfView * 0.5f * 3.14159265f / 180.0f);
        CVec3 start, end;
        ASSERT_TRUE(CGameCamera::GetCrosshairAimLine(start, end, 20.0f, 0.0f, 5.0f, 10.0f));
        const CVec3 d = end - start;
        // The frame's window spans the drawn tangent across and that over the aspect ratio up and down.
        EXPECT_NEAR(0.5f + d.x / d.y / (2.0f * drawn), crosshairPosition[0], 1e-4f);
        // Projects the direction back to a screen position, the reverse of the slopes in the test
        // before. For example, a drawn tangent of 0.7 at 4:3 and a slope of 0.105 give 0.5 - 0.105
        // * 1.333 / 1.4 = 0.4.
        EXPECT_NEAR(0.5f - d.z / d.y * aspect / (2.0f * drawn), crosshairPosition[1], 1e-4f);
    }
}

TEST_F(CameraQueriesTest, GroundLevelIsCachedUntilTheCameraMovesMoreThanTwentyOnOneAxis)
{
    // A small floor at 10 whose box reaches 2 below and 3 above it.
    AddFloor(10.0f, -2.0f, 3.0f, 20.0f);
    CGameCamera::cameraMatrix.position = CVec3(0, 0, 50);
    // The argument picks the height: 1 is the hit itself, 2 the top of the box that was hit (10 +
    // 3), 0 its bottom (10 - 2).
    EXPECT_NEAR(CGameCamera::GetTargetGroundLevel(1), 10.0f, 1e-4f);
    EXPECT_NEAR(CGameCamera::GetTargetGroundLevel(2), 13.0f, 1e-4f);
    EXPECT_NEAR(CGameCamera::GetTargetGroundLevel(0), 8.0f, 1e-4f);
    // Moving 20 on each axis does not measure again; the floor's move is not seen.
    added.back()->SetPosition(CVec3(0, 0, 12));
    // From the measuring point (0, 0, 50) this is 19, 20 and 20 away. No axis exceeds 20, although
    // the straight distance is about 34, so the old 10 is returned and not the floor's new 12.
    CGameCamera::cameraMatrix.position = CVec3(19, 20, 30);
    EXPECT_NEAR(CGameCamera::GetTargetGroundLevel(1), 10.0f, 1e-4f);
    // Off the floor nothing is hit: the values stay but the measuring point moves.
    CGameCamera::cameraMatrix.position = CVec3(200, 0, 50);
    EXPECT_NEAR(CGameCamera::GetTargetGroundLevel(1), 10.0f, 1e-4f);
    // The measuring point moves even on a miss, so the next measurement depends on the distance
    // from here.
    EXPECT_EQ(CGameCamera::groundLevelPosition.x, 200.0f);
}

TEST_F(CameraQueriesTest, AWideHitKeepsTheHitHeightAndTheGroundNeverGoesBelowZero)
{
    AddFloor(5.0f, -20.0f, 1.0f, 70.0f);
    CGameCamera::cameraMatrix.position = CVec3(0, 0, 50);
    // The box bottom would be 5 - 20 = -15, but for a box this wide level 0 returns the hit height
    // 5. The top is still taken from the box, 5 + 1.
    EXPECT_NEAR(CGameCamera::GetTargetGroundLevel(0), 5.0f, 1e-4f);
    EXPECT_NEAR(CGameCamera::GetTargetGroundLevel(2), 6.0f, 1e-4f);
    // The old floor has to leave the grid, the heap and the list before AddFloor frees the shape
    // data it was built with.
    CWorldGrid::RemoveEntity(added.back());
    delete added.back();
    added.pop_back();
    AddFloor(5.0f, -20.0f, 1.0f, 20.0f);
    // 30 above the last measuring point, which is more than 20 on one axis and so forces a new
    // measurement.
    CGameCamera::cameraMatrix.position = CVec3(0, 0, 80);
    // The narrower box does supply its bottom, and -15 is raised to 0.
    EXPECT_EQ(CGameCamera::GetTargetGroundLevel(0), 0.0f);
}

TEST_F(CameraQueriesTest, TransitionTimingIsStoredAsFractionsAndANonPositiveDurationIsACut)
{
    // The second and third arguments are percentages of the duration: 10 and 90 are stored as 0.1
    // and 0.9.
    CGameCamera::SetTransitionTiming(500, 10, 90);
    EXPECT_TRUE(CGameCamera::transitionOverride);
    EXPECT_FLOAT_EQ(CGameCamera::overridePhase1, 0.1f);
    EXPECT_FLOAT_EQ(CGameCamera::overridePhase2, 0.9f);
    EXPECT_EQ(CGameCamera::overrideDuration, 500);
    // Both durations are stored as 1, so the override never holds a zero or negative length.
    for (int32_t duration : {0, -5}) {
        CGameCamera::SetTransitionTiming(duration, 10, 90);
        EXPECT_EQ(CGameCamera::overrideDuration, 1) << duration;
    }
    CGameCamera::RestoreToPlayer();
    EXPECT_FALSE(CGameCamera::transitionOverride);
}

TEST_F(CameraQueriesTest, CutsceneDurationAndSkipUseTheViewInModeSeventeen)
{
    EXPECT_EQ(CGameCamera::GetCutsceneCameraDuration(), 0u);
    // This only requests mode 17. The duration query looks at the modes of the views, so the test
    // sets one by hand below.
    CGameCamera::FocusOnCutscene(1);
    EXPECT_EQ(CGameCamera::requestedMode, 17);
    EXPECT_FALSE(CGameCamera::followingPlayer);
    // The other view holds the cutscene.
    CGameCamera::views[1].mode = 17;
    CGameCamera::views[1].cutsceneDuration = 4000;
    EXPECT_EQ(CGameCamera::GetCutsceneCameraDuration(), 4000u);
    CGameCamera::SkipCutsceneCamera();
    // Skipping moves the elapsed time to the full duration, which makes the progress 4000 / 4000 =
    // 1.
    EXPECT_EQ(CGameCamera::views[1].cutsceneElapsed, 4000u);
    EXPECT_EQ(CGameCamera::GetCutsceneProgress(), 1.0f);
    EXPECT_TRUE(CGameCamera::cutsceneCameraStopped);
    // View 2 is never looked at.
    CGameCamera::views[1].mode = 4;
    CGameCamera::views[2].mode = 17;
    EXPECT_EQ(CGameCamera::GetCutsceneCameraDuration(), 0u);
}

TEST_F(CameraQueriesTest, AlignmentAndScriptSwitchesStoreWhatTheViewsRead)
{
    // Null is ignored, so the camera keeps following the player.
    CGameCamera::FollowEntityHeading(nullptr);
    EXPECT_TRUE(CGameCamera::followingPlayer);
    CGameCamera::FollowEntityHeading(cars[1]);
    EXPECT_FALSE(CGameCamera::followingPlayer);
    EXPECT_EQ(CGameCamera::ActiveView().targetEntity, cars[1]);
    EXPECT_TRUE(CGameCamera::alignToHeading);
    CGameCamera::AlignBehindPlayer();
    EXPECT_TRUE(CGameCamera::alignBehindTarget);

    CGameCamera::StartCinemaBorders();
    CGameCamera::EndCinemaBorders();
    EXPECT_TRUE(CGameCamera::cinemaBorders && CGameCamera::cinemaBordersEnding);
    CGameCamera::cinemaBorders = false;
    // The ending flag is still true from the call above, so with the borders off this call has to
    // clear it and not merely do nothing.
    CGameCamera::EndCinemaBorders();
    EXPECT_FALSE(CGameCamera::cinemaBordersEnding);

    CTwoPlayerGame::twoPlayerViewSetting = 0;
    CGameCamera::EnableTwoPlayerCamera();
    EXPECT_EQ(CTwoPlayerGame::twoPlayerViewSetting, 2);
    CGameCamera::SetNearClipOverride(0.4f);
    EXPECT_TRUE(CGameCamera::nearClipOverride);
    // A restore also drops the near clip override, as it does the transition override.
    CGameCamera::RestoreToPlayer();
    EXPECT_FALSE(CGameCamera::nearClipOverride);

    CGameCamera::ActiveView().StartAimKick(0.1f, 0.2f);
    // The kick starts at the current game time, which SetUp fixed at 10000.
    EXPECT_EQ(CGameCamera::ActiveView().kickStartTime, 10000u);
    // A ped without a crouch task has no crouch offsets.
    CGameCamera::crouchOffset[0] = 5.0f;
    // The 5 set before is a leftover that has to be overwritten with zero, not kept, when there is
    // no crouch task.
    CGameCamera::SetCrouchOffsets(peds[0]);
    EXPECT_EQ(CGameCamera::crouchOffset[0], 0.0f);
}
