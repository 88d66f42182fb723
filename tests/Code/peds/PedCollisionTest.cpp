/*
 * Runs peds against grounds, walls, ceilings and vehicles in a small world that the fixture builds
 * before a test and clears after it. The early tests advance peds by whole steps or world updates,
 * while others hand one entity straight to CollideWith so that the speed under test reaches the
 * collision code unchanged. Later fixtures add solid boxes or a car around the ped for the
 * searches that look for a free place to put it. Where cases would disturb each other, the loop
 * calls TearDown and SetUp itself, so entity pointers from an earlier round are dead after that.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/ai/PlacementQueries.h"
#include "tests/Code/peds/PedTestWorld.h"

namespace {

constexpr float kPi = 3.14159265f;

// PedTestWorld brings the world and the helpers that fill it, such as Ground, Ped and Building,
// and the gtest hooks only forward to it. That keeps both hooks callable in the middle of a test
// when a case needs a fresh world.
class PedCollisionTest : public ::testing::Test, public PedTestWorld {
protected:
    void SetUp() override { SetUpWorld(); }
    void TearDown() override { TearDownWorld(); }

    // One step of the world for one ped: its control step, then its collision step.
    static void Step(CPedEntity* ped)
    {
        ped->ControlStep();
        ped->CollisionStep();
    }

    // CollideWith receives this buffer without a length, so its size has to be the slot count of
    // the collision code itself. No test reads the contacts back; they check what the call did to
    // the ped.
    CCollisionContact contacts[CCollisionTests::NUM_CONTACT_SLOTS];
};

// A ped's origin rests one unit above its feet, so on ground at height 0 it must stay at z = 1.
// The height is checked after every step, because a sink or bounce that is corrected later would
// not show in the final position.
TEST_F(PedCollisionTest, StandingPedsStayOneUnitAboveTheGround)
{
    Ground(0.0f);
    struct Case {
        const char* what;
        int32_t type;
        CVec3 speed;
    } cases[] = {
        {"a street ped at rest skips gravity", 4, CVec3(0, 0, 0)},
        {"a player-type ped feels gravity every step", 0, CVec3(0, 0, 0)},
        {"a street ped walking slowly", 4, CVec3(0, 0.02f, 0)},
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        // The increment runs as each ped is made, giving x = 4, 8 and 12. Peds of earlier cases
        // stay in the world, and the spacing keeps them from touching the current one.
        CPedEntity* ped = Ped(c.type, CVec3(x += 4.0f, 0, 1.0f));
        ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
        ped->RequestMoveState(1);
        for (int32_t i = 0; i < 10; ++i) {
            // The walk anim's root motion moves the ped.
            ped->rootMotion = c.speed;
            Step(ped);
            ASSERT_NEAR(ped->GetPosition().z, 1.0f, 1e-4f) << c.what << ", step " << i;
            ASSERT_TRUE(ped->IsStanding()) << c.what << ", step " << i;
        }
        EXPECT_FLOAT_EQ(ped->moveSpeed.z, 0.0f) << c.what;
        // Ten steps of 0.02 must add up to y = 0.2, so contact with the ground may not brake the
        // walk. The two resting cases must end at y = 0.
        EXPECT_NEAR(ped->GetPosition().y, c.speed.y * 10.0f, 1e-4f) << c.what;
        EXPECT_FLOAT_EQ(ped->health, 100.0f) << c.what;
    }
}

TEST_F(PedCollisionTest, AFallingPedLandsOnTheGroundAndStopsThere)
{
    Ground(0.0f);
    // The feet start two units above the ground, so the ped has to pick up speed from gravity
    // before it makes contact.
    CPedEntity* ped = Ped(4, CVec3(0, 0, 3.0f));
    // The loop ends at the first step that leaves the ped standing. The limit of 40 only makes a
    // ped that never lands fail the assertion below instead of looping forever.
    for (int32_t i = 0; i < 40 && !ped->IsStanding(); ++i)
        Step(ped);
    ASSERT_TRUE(ped->IsStanding());
    EXPECT_NEAR(ped->GetPosition().z, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(ped->moveSpeed.z, 0.0f);
    EXPECT_EQ(ped->m_spareByte, 0) << "the surface under the feet";
}

// A leaf that counts its steps.
class CountedTask : public CTaskSimple {
public:
    // The counter is borrowed from the test, so it has to outlive the task and any duplicate of
    // it.
    explicit CountedTask(int32_t* performs) : performs(performs) {}
    // A copy shares the counter, so steps run by a duplicate would land in the same total.
    CTask* Duplicate() const override { return new CountedTask(performs); }
    int32_t GetTypeId() const override { return 9200; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    // Returning false keeps the task unfinished, so it is performed again on the next update.
    // Returning true would end it, and the count could not reach one per frame.
    bool Perform(CPedEntity*) override
    {
        ++*performs;
        return false;
    }
    int32_t* performs;
};

TEST_F(PedCollisionTest, TheWorldUpdateStepsPedsAndTheirMinds)
{
    Ground(0.0f);
    CPedEntity* standing = Ped(4, CVec3(0, 0, 1.0f));
    standing->SetPedFlag(PED_FLAG_ON_GROUND, true);
    // This ped starts with its feet three units up and five units to the side, so it lands on the
    // ground and not on the standing ped.
    CPedEntity* falling = Ped(0, CVec3(5, 0, 4.0f));
    int32_t performs = 0;
    // The task is handed over to the task manager, and the test does not delete it.
    standing->mind->taskManager.AssignPrimary(new CountedTask(&performs), 3, 0);
    for (int32_t frame = 0; frame < 30; ++frame) {
        // The test advances the frame counter itself, once before each world update, so that each
        // round is a new frame to code that compares frame numbers.
        ++CFrameClock::frameCounter;
        CWorldGrid::Process();
    }
    // The exact count catches both a skipped mind and one that is run twice in a frame, which
    // would give 60.
    EXPECT_EQ(performs, 30);
    EXPECT_TRUE(standing->IsStanding());
    EXPECT_NEAR(standing->GetPosition().z, 1.0f, 1e-4f);
    EXPECT_TRUE(falling->IsStanding()) << "the falling ped has landed";
    EXPECT_NEAR(falling->GetPosition().z, 1.0f, 1e-4f);
    EXPECT_NEAR(falling->GetPosition().x, 5.0f, 1e-4f);
}

TEST_F(PedCollisionTest, LandingDamageByStateSurfaceAndSpeed)
{
    // The damage column is the expected loss before health is cut off at zero, so 500 simply means
    // far more than the ped has. The same speed is repeated with another state or surface to show
    // what each one changes: at -0.3 an idle ped loses nothing, while state 4 loses 20 on hard
    // ground and 0 on soft.
    struct Case {
        const char* what;
        int32_t state;
        bool soft;
        CVec3 speed;
        bool slideFlag;
        float damage;
        bool hard = true;   // a hard landing posts its hurt event even at no damage
    } cases[] = {
        {"idle, hard, -0.5", PED_IDLE, false, {0, 0, -0.5f}, false, 100.0f},
        {"idle, soft, -0.5", PED_IDLE, true, {0, 0, -0.5f}, false, 50.0f},
        {"idle, hard, -0.7", PED_IDLE, false, {0, 0, -0.7f}, false, 500.0f},
        {"idle, soft, -0.7", PED_IDLE, true, {0, 0, -0.7f}, false, 500.0f},
        {"idle, hard, -0.3 is no hard landing", PED_IDLE, false, {0, 0, -0.3f}, false, 0.0f, false},
        {"wandering, hard, -0.3", 4, false, {0, 0, -0.3f}, false, 20.0f},
        {"wandering, soft, -0.3 is hard but under the soft limit", 4, true, {0, 0, -0.3f}, false, 0.0f},
        {"idle sliding fast", PED_IDLE, false, {0.7f, 0, 0}, false, 45.0f},
        {"sliding fast with the slide flag", PED_IDLE, false, {0.7f, 0, 0}, true, 0.0f, false},
        {"wandering, sliding 0.4", 4, false, {0.4f, 0, 0}, false, 15.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CWorldEntity* ground = Ground(0.0f, c.soft ? kSoftSurface : 1);
        // At z = 0.9 the feet are 0.1 inside the ground, so one CollideWith call finds the contact
        // without any step before it.
        CPedEntity* ped = Ped(4, CVec3(0, 0, 0.9f));
        ped->pedState = c.state;
        ped->moveSpeed = c.speed;
        ped->SetPedFlag(PED_FLAG_NO_SLIDE_LANDING, c.slideFlag);
        // Called directly instead of through Step, so the landing is judged at exactly the speed
        // in the table, with no gravity or root motion added.
        ped->CollideWith(ground, contacts);
        // A landing that would leave less than 1 health kills.
        EXPECT_NEAR(ped->health, c.damage > 99.0f ? 0.0f : 100.0f - c.damage, 1e-3f);
        // The count is checked as well as the type, so a landing that posts two events fails. The
        // soft landing at -0.3 still expects one event although it costs no health.
        EXPECT_EQ(ped->mind->eventQueue.count, c.hard ? 1 : 0);
        if (c.hard) {
            EXPECT_NE(ped->mind->eventQueue.FindByType(9), nullptr);
            // Only a landing that takes health is remembered as the ped's last damage.
            EXPECT_EQ(ped->lastDamageWeaponType, c.damage > 0.0f ? 54 : 255);
            EXPECT_EQ(ped->lastDamageSource, c.damage > 0.0f ? ground : nullptr);
        }
        EXPECT_TRUE(ped->IsStanding());
        EXPECT_FLOAT_EQ(ped->moveSpeed.z, 0.0f);
        EXPECT_NEAR(ped->GetPosition().z, 1.0f, 1e-5f);
        // A used world would keep the old ground and ped in the way of the next case. The loop
        // ends on SetUp, so the TearDown that gtest runs after the test again has a world to
        // clear.
        TearDown();
        SetUp();
    }
}

TEST_F(PedCollisionTest, NoLandingDamageOnTheDamageEntityOrWhenAlreadyStanding)
{
    CWorldEntity* ground = Ground(0.0f);
    CPedEntity* ped = Ped(4, CVec3(0, 0, 0.9f));
    ped->moveSpeed = CVec3(0, 0, -0.5f);
    // Registering the field's address tells the ground about this reference; a bare assignment
    // would leave the ground unaware of it.
    ped->m_damageEntity = ground->TrackPointer(&ped->m_damageEntity);
    ped->CollideWith(ground, contacts);
    EXPECT_FLOAT_EQ(ped->health, 100.0f);

    // The same depth and speed take health from an idle ped on either surface in the damage table,
    // so unchanged health here points to the exemption and not to a gentle landing.
    CPedEntity* walker = Ped(4, CVec3(5, 0, 0.9f));
    walker->moveSpeed = CVec3(0, 0, -0.5f);
    // The flag says that the ped already stood before this contact, so its downward speed is not
    // taken as the end of a fall. It still has to come out standing.
    walker->SetPedFlag(PED_FLAG_WAS_ON_GROUND, true);
    walker->CollideWith(ground, contacts);
    EXPECT_FLOAT_EQ(walker->health, 100.0f);
    EXPECT_TRUE(walker->IsStanding());
}

TEST_F(PedCollisionTest, AWatchedCeilingKeepsTheHeadUnderIt)
{
    CWorldEntity* ground = Ground(0.0f);
    // The underside is at 1.9, and the ped's head starts at 0.9 + 0.95 = 1.85, so nothing overlaps
    // yet. Only the upward probe can notice this ceiling.
    CWorldEntity* ceiling = Building(BoxModel(CVec3(-5, -5, 0), CVec3(5, 5, 1)), CVec3(0, 0, 1.9f));
    CPedEntity* ped = Ped(4, CVec3(0, 0, 0.9f));
    ped->SetPedFlag(PED_FLAG2_CHECK_CEILING, true);
    // The ceiling has to come before the ground, because lifting the ped off the ground is limited
    // by the ceiling height already found. In the other order the ped would be raised to the full
    // 1.0.
    ped->CollideWith(ceiling, contacts);
    EXPECT_NEAR(ped->ceilingHeight, 1.9f, 1e-5f) << "the head line finds the underside";
    ped->CollideWith(ground, contacts);
    // Hit z + 1 would put the head (0.95 above the origin) into the ceiling.
    EXPECT_NEAR(ped->GetPosition().z, 1.9f - 0.95f, 1e-5f);
    EXPECT_TRUE(ped->IsStanding());

    // Unwatched, the ceiling is not looked for.
    CPedEntity* other = Ped(4, CVec3(2, 0, 0.9f));
    other->CollideWith(ceiling, contacts);
    other->CollideWith(ground, contacts);
    // The large value means that no ceiling is known. The ground then lifts this ped to 1.0,
    // although that puts its head at 1.95, inside the box.
    EXPECT_FLOAT_EQ(other->ceilingHeight, 99999.99f);
    EXPECT_NEAR(other->GetPosition().z, 1.0f, 1e-5f);
    // The shared ped shape is back in its resting form after every test.
    const CCollisionShape& shape = StaticCollisionShape(STATIC_SHAPE_PED);
    // Peds share one static shape, and the watched case adds its head line to it. A line or a
    // changed box left behind would alter the collisions of whichever ped comes next.
    EXPECT_EQ(shape.data->numLines, 0);
    EXPECT_FLOAT_EQ(shape.sphere.radius, 1.0f);
    EXPECT_FLOAT_EQ(shape.box.max.z, 0.95f);
    EXPECT_FLOAT_EQ(shape.box.min.z, -1.0f);
}

TEST_F(PedCollisionTest, SubstepsFollowSpeedGroundAndPlayerData)
{
    CWorldEntity* ground = Ground(0.0f);
    // Being attached outranks everything else: even a player at speed 2.0 gets a single substep.
    // Otherwise a player gets more substeps than a street ped, and more again when standing on an
    // entity.
    struct Case {
        const char* what;
        bool player, onGround, attached;
        float speed;
        int32_t substeps;
        float elasticity;
    } cases[] = {
        {"attached", true, true, true, 2.0f, 1, 0.05f},
        {"player on a ground entity, slow", true, true, false, 0.1f, 4, 0.05f},
        {"player on a ground entity, fast", true, true, false, 1.0f, 7, 0.05f},
        {"player on plain ground, slow", true, false, false, 0.1f, 2, 0.05f},
        {"player on plain ground, fast", true, false, false, 1.0f, 4, 0.05f},
        {"street ped, slow", false, false, false, 0.2f, 1, 0.05f},
        {"street ped, fast: a bouncier collision step", false, false, false, 0.5f, 3, 0.1f},
    };
    for (const Case& c : cases) {
        CPedEntity* ped = Ped(c.player ? 0 : 4, CVec3(0, 0, 1));
        if (c.player)
            ped->playerData = &CPlayerRecord::ms_players[0].playerData;
        if (c.onGround)
            ped->SetGroundEntity(ground);
        if (c.attached)
            ped->attachedTo = ground;
        ped->moveSpeed = CVec3(c.speed, 0, 0);
        // The call needs both output bytes, but this test only looks at the returned count and at
        // the elasticity.
        uint8_t full = 0, spare = 0;
        EXPECT_EQ(ped->CountCollisionSubsteps(&full, &spare), c.substeps) << c.what;
        // Counting the substeps also sets the elasticity as a side effect. Only the fast street
        // ped gets 0.1, so the other rows guard against the bouncier value spreading.
        EXPECT_FLOAT_EQ(ped->m_elasticity, c.elasticity) << c.what;
        // The ped stays in the world until the fixture clears it, so the pointers that were set by
        // hand are taken off again first.
        ped->attachedTo = nullptr;
        ped->playerData = nullptr;
    }
}

TEST_F(PedCollisionTest, APedLandingOnAMovingCarStandsOnItFromTheFirstTouch)
{
    const int32_t carModel = BoxModel(CVec3(-1, -2, -0.5f), CVec3(1, 2, 0.5f));
    // The roof is at 1.0 + 0.5 = 1.5, so a ped standing on it rests at 2.5. Starting at 2.4 puts
    // its feet 0.1 into the roof.
    CVehicleEntity* car = Vehicle(carModel, CVec3(0, 0, 1.0f));
    car->moveSpeed = CVec3(0.3f, 0, 0);
    CPedEntity* ped = Ped(4, CVec3(0, 0.5f, 2.4f));
    // The ped shares the car's 0.3 along x, so the sliding speed between them is zero. Landing
    // damage has to be judged by that relative speed and not by the ped's speed in the world.
    ped->moveSpeed = CVec3(0.3f, 0, -0.1f);
    ped->CollideWith(car, contacts);
    EXPECT_EQ(ped->groundEntity, car);
    EXPECT_EQ(ped->contactEntity, car);
    EXPECT_TRUE(ped->IsStanding());
    EXPECT_NEAR(ped->GetPosition().z, 2.5f, 1e-5f);
    // The offset is kept relative to the car: ped y 0.5 minus car y 0.
    EXPECT_NEAR(ped->groundOffset.y, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(ped->health, 100.0f) << "no landing damage at the car's own speed";
}

TEST_F(PedCollisionTest, AWallStopsAWalkingPed)
{
    Ground(0.0f);
    Building(BoxModel(CVec3(-5, 0, 0), CVec3(5, 1, 4)), CVec3(0, 3, 0));
    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
    // Unhindered, 80 steps of 0.1 would carry the ped 8 units, past the far face of the wall at y
    // = 4. The upper limit on y therefore also catches a ped that tunnels through.
    for (int32_t i = 0; i < 80; ++i) {
        ped->rootMotion = CVec3(0, 0.1f, 0);   // walking ahead (+y) at 0.1 a step
        Step(ped);
    }
    // The ped's spheres (radius 0.35) keep it off the wall's face at y = 3.
    EXPECT_LT(ped->GetPosition().y, 3.0f - 0.3f);
    // With a radius of 0.35 the ped should stop near y = 2.65. The lower limit shows that it
    // walked up to the wall and was not held or thrown back early.
    EXPECT_GT(ped->GetPosition().y, 2.0f);
    EXPECT_NEAR(ped->GetPosition().x, 0.0f, 1e-3f);
    EXPECT_NEAR(ped->GetPosition().z, 1.0f, 1e-3f);
    EXPECT_TRUE(ped->IsStanding());
}

TEST_F(PedCollisionTest, SideOfDirectionByQuarters)
{
    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    // Turns degrees counted to the left of +y into a unit direction, so 90 gives (-1, 0, 0).
    auto dir = [](float degreesLeft) {
        const float a = degreesLeft * kPi / 180.0f;
        return CVec3(-std::sin(a), std::cos(a), 0);
    };
    // Sides are quarters centred on the heading: 0 ahead, 1 left, 2 behind, 3 right. The values 44
    // and 46 straddle the border at 45, and -30 must not wrap into another quarter. With heading
    // 90 and direction 0 the difference is -90, which is the right side.
    struct Case {
        float heading, direction;
        int32_t side;
    } cases[] = {
        {0, 0, 0}, {0, 100, 1}, {0, 44, 0}, {0, 46, 1}, {0, 180, 2}, {0, 270, 3}, {0, -30, 0}, {90, 90, 0}, {90, 0, 3},
    };
    for (const Case& c : cases) {
        ped->heading = c.heading * kPi / 180.0f;
        EXPECT_EQ(ped->GetSideOfDirection(dir(c.direction)), c.side) << c.heading << " / " << c.direction;
    }
}

TEST_F(PedCollisionTest, SightAndFacing)
{
    Ground(0.0f);
    Building(BoxModel(CVec3(-1, 0, 0), CVec3(1, 0.5f, 4)), CVec3(0, 10, 0));   // a wall 10 ahead
    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    // The far spot (30, 30) is about 42.4 away, just over the limit of 40. Setting any lifts both
    // the facing test and that range limit.
    struct Case {
        const char* what;
        CVec3 at;
        bool any;
        bool sees;
    } cases[] = {
        {"ahead, open", {5, 5, 1}, false, true},
        {"behind the wall", {0, 20, 1}, false, false},
        {"behind the ped", {0, -5, 1}, false, false},
        {"behind the ped, any direction", {0, -5, 1}, true, true},
        {"ahead beyond 40", {30, 30, 1}, false, false},
        {"ahead beyond 40, any direction", {30, 30, 1}, true, true},
    };
    for (const Case& c : cases) {
        CPedEntity* other = Ped(4, c.at);
        EXPECT_EQ(ped->CanSeeEntity(other, c.any), c.sees) << c.what;
        // Some cases reuse a spot, so the ped seen last is taken out of the world before the next
        // one is placed.
        CWorldGrid::RemoveEntity(other);
    }

    CPedEntity* target = Ped(4, CVec3(-10, 0, 1));   // due west: heading 90 degrees
    // Headings are given in degrees but tolerances in radians. A heading of 80 is 10 degrees or
    // about 0.175 off, so it fails at 0.1 and passes at 0.2. The value -270 is the same direction
    // as 90 and checks the wrapping.
    struct Facing {
        float heading, tolerance;
        bool towards;
    } facing[] = {{90, 0.1f, true}, {80, 0.1f, false}, {80, 0.2f, true}, {-270, 0.1f, true}, {270, 0.5f, false}};
    for (const Facing& f : facing) {
        ped->heading = f.heading * kPi / 180.0f;
        EXPECT_EQ(ped->IsHeadingTowards(target, f.tolerance), f.towards) << f.heading << " " << f.tolerance;
    }
}

// Solid boxes around the ped's spot, leaving a hole too small for the 0.6 test sphere.
class PedFreeSpotTest : public PedCollisionTest {
protected:
    // The four boxes leave a square one unit wide, while a sphere of radius 0.6 needs 1.2. They
    // reach five units outwards, so the search cannot simply step over a thin wall into open
    // space.
    void WallIn()
    {
        Building(BoxModel(CVec3(0.5f, -5, -1), CVec3(5, 5, 6)), CVec3(0, 0, 0));
        Building(BoxModel(CVec3(-5, -5, -1), CVec3(-0.5f, 5, 6)), CVec3(0, 0, 0));
        Building(BoxModel(CVec3(-0.5f, 0.5f, -1), CVec3(0.5f, 5, 6)), CVec3(0, 0, 0));
        Building(BoxModel(CVec3(-0.5f, -5, -1), CVec3(0.5f, -0.5f, 6)), CVec3(0, 0, 0));
    }
};

TEST_F(PedFreeSpotTest, WalledInWithoutVehiclesThereIsNoSpot)
{
    Ground(0.0f);
    WallIn();
    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    EXPECT_EQ(ped->FindFreeSpotNearby(), 0);
    // A failed search must leave the ped exactly where it was.
    EXPECT_EQ(ped->GetPosition(), CVec3(0, 0, 1));
}

TEST_F(PedFreeSpotTest, ACloserPointWinsOnlyByAWholeSquaredUnit)
{
    Ground(0.0f);
    // A pillar at the ped's place; the grid points 0.5 apart around it.
    Building(BoxModel(CVec3(-0.2f, -0.2f, -1), CVec3(0.2f, 0.2f, 6)), CVec3(0, 0, 0));
    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    // Points such as (-0.5, -0.5) are out, being only about 0.42 from the pillar's corner and so
    // within reach of the 0.6 sphere. The contest is therefore between points at a squared
    // distance of 1 or more.
    ASSERT_EQ(ped->FindFreeSpotNearby(), 1);
    // (-0.5, -1) at 1.25 is kept: (0, -1) at 1.0 is not below the bound truncated to 1.
    EXPECT_EQ(ped->GetPosition(), CVec3(-0.5f, -1.0f, 1.0f));
}

TEST_F(PedFreeSpotTest, AVehicleSpotIsRaisedByTheVehicleThatTouchesIt)
{
    Ground(0.0f);
    // Thin vehicle slabs between the grid rows: a low vehicle's below y = 0.5, a tall one's above. The probes fall
    // between the slabs, so every point is a vehicle spot on the ground.
    std::vector<CBoundingBox> low, tall;
    // These loops only count the slabs: nine from y = -3.75 to 0.25 and seven from 0.75 to 3.75.
    // Steps of 0.5 are exact in floating point, so the loops that fill the boxes visit the same
    // positions.
    for (float y = -3.75f; y < 0.5f; y += 0.5f)
        low.push_back(CBoundingBox());
    for (float y = 0.75f; y < 4.0f; y += 0.5f)
        tall.push_back(CBoundingBox());
    float y = -3.75f;
    for (CBoundingBox& b : low) {
        // Each slab lies halfway between two grid rows and is 0.1 thick, which leaves 0.2 to the
        // nearest row. The test sphere touches it, but a vertical probe on the row passes by.
        b.Set(CVec3(-6, y - 0.05f, -1), CVec3(6, y + 0.05f, 1.0f));
        y += 0.5f;
    }
    y = 0.75f;
    for (CBoundingBox& b : tall) {
        b.Set(CVec3(-6, y - 0.05f, -1), CVec3(6, y + 0.05f, 2.5f));
        y += 0.5f;
    }
    Vehicle(BoxesModel(low), CVec3(0, 0, 0));
    Vehicle(BoxesModel(tall), CVec3(0, 0, 0));
    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    // The squared distance of (-0.5, -0.5) is 0.5, and truncated that bound becomes 0. No later
    // point can be below it, not even (0, 0), so the first point this near is the one kept.
    ASSERT_EQ(ped->FindFreeSpotNearby(), 1);
    // The kept spot (-0.5, -0.5) touches only the low vehicle; the scan meets the tall one last.
    EXPECT_EQ(ped->GetPosition(), CVec3(-0.5f, -0.5f, 1.0f + 1.0f));
}

// A 2 x 4 car at (0, 0, 1); pillars block chosen candidate points.
class PedPlacementTest : public PedCollisionTest {
protected:
    CVehicleEntity* car = nullptr;
    CPedEntity* ped = nullptr;
    // The model index is made anew in each SetUp, because the loops below replace the whole world.
    int32_t pillar = 0;

    void SetUp() override
    {
        PedCollisionTest::SetUp();
        Ground(0.0f);
        car = Vehicle(BoxModel(CVec3(-1, -2, -0.5f), CVec3(1, 2, 0.5f)), CVec3(0, 0, 1));
        // The ped starts inside the car at y = 0.5, which is also the y of the first candidate
        // beside it.
        ped = Ped(4, CVec3(0, 0.5f, 1));
        pillar = BoxModel(CVec3(-0.1f, -0.1f, -1), CVec3(0.1f, 0.1f, 3));
    }
    void Block(float x, float y) { Building(pillar, CVec3(x, y, 0)); }
    static bool Near(const CVec3& a, float x, float y, float z)
    {
        return std::fabs(a.x - x) < 1e-4f && std::fabs(a.y - y) < 1e-4f && std::fabs(a.z - z) < 1e-4f;
    }
};

TEST_F(PedPlacementTest, CandidatesAreTriedInOrder)
{
    // The car's side is at x = -1, and 0.355 further out just clears the ped's 0.35 spheres. The
    // front and rear points use the same margin beyond y = 2 and -2.
    const float d = -1.355f;
    const float third = 4.0f / 3.0f;
    struct Point {
        float x, y;
    };
    const Point order[] = {
        {d, 0.5f}, {d, -2}, {d, -2 + third}, {d, -2 + 2 * third}, {d, 2}, {0, -2.355f}, {0, 2.355f}, {-d, -2}, {-d, 2},
    };
    const int32_t count = sizeof(order) / sizeof(order[0]);
    // A pillar next to a later candidate blocks that one too (the ped's spheres are 0.35 wide).
    auto expected = [&](int32_t blocked) {
        for (int32_t i = blocked; i < count; ++i) {
            bool free = true;
            // The limit of 0.45 is the sphere radius 0.35 plus the pillar's half width 0.1. With
            // three pillars, the fourth candidate at y = 0.667 is only 0.167 from the first pillar
            // at 0.5, so the fifth is expected instead.
            for (int32_t j = 0; j < blocked; ++j)
                free &= std::hypot(order[i].x - order[j].x, order[i].y - order[j].y) > 0.45f;
            if (free)
                return i;
        }
        return count;
    };
    // The last round blocks all nine points, which leaves only the roof: 1.5 for its top plus 1
    // for the ped gives 2.5.
    for (int32_t blocked = 0; blocked <= count; ++blocked) {
        SCOPED_TRACE(blocked);
        for (int32_t i = 0; i < blocked; ++i)
            Block(order[i].x, order[i].y);
        ped->GetFullMatrix().position = CVec3(0, 0.5f, 1);
        ASSERT_EQ(ped->PlaceOutsideVehicle(0, car, false), 1);
        const int32_t first = expected(blocked);
        if (first < count)
            EXPECT_TRUE(Near(ped->GetPosition(), order[first].x, order[first].y, 1)) << ped->GetPosition().x << ", "
                                                                                     << ped->GetPosition().y;
        else
            EXPECT_TRUE(Near(ped->GetPosition(), 0, 0, 2.5f)) << "on the roof of a car";
        EXPECT_TRUE(ped->HasPedFlag(PED_FLAG2_PLACED_OUTSIDE_VEHICLE));
        EXPECT_EQ(car->moveSpeed, CVec3(0, 0, -0.05f));
        // The search must not leave its temporary state behind: the ped collides normally again,
        // and no entity stays excluded from line tests.
        EXPECT_TRUE(ped->HasFlag(ENTITY_FLAG_USES_COLLISION));
        EXPECT_FALSE(ped->HasPhys(PHYS_PROBE_ONLY));
        EXPECT_EQ(CWorldGrid::lineTestIgnoredEntity, nullptr);
        TearDown();
        SetUp();
    }
}

TEST_F(PedPlacementTest, TheRightDoorsPlaceOnTheRightSide)
{
    // With 8 instead of 0 the first candidate moves to the other side of the car at the same y.
    ASSERT_EQ(ped->PlaceOutsideVehicle(8, car, false), 1);
    EXPECT_TRUE(Near(ped->GetPosition(), 1.355f, 0.5f, 1));
}

TEST_F(PedPlacementTest, AnUpsideDownCarPutsThePedAboveIt)
{
    // Negating right and up together is a half turn about the forward axis, so the matrix stays a
    // proper rotation.
    car->GetFullMatrix().right = CVec3(-1.0f, 0.0f, 0.0f);
    car->GetFullMatrix().up = CVec3(0.0f, 0.0f, -1.0f);
    ASSERT_EQ(ped->PlaceOutsideVehicle(0, car, false), 1);
    EXPECT_TRUE(Near(ped->GetPosition(), 0, 0, 1 + 1 + 1)) << "raised by the box's x extent and 1";
}

TEST_F(PedPlacementTest, NoGoodPointAndNoRoadsLeavesThePedOut)
{
    car->physicsClass = 9;   // no roof candidate
    const float d = -1.355f, third = 4.0f / 3.0f;
    for (const CVec3& p : {CVec3(d, 0.5f, 0), CVec3(d, -2, 0), CVec3(d, -2 + third, 0), CVec3(d, -2 + 2 * third, 0),
                           CVec3(d, 2, 0), CVec3(0, -2.355f, 0), CVec3(0, 2.355f, 0), CVec3(-d, -2, 0), CVec3(-d, 2, 0)})
        Block(p.x, p.y);
    EXPECT_EQ(ped->PlaceOutsideVehicle(0, car, false), 0);
    EXPECT_FALSE(ped->HasPedFlag(PED_FLAG2_PLACED_OUTSIDE_VEHICLE));
    // Unlike FindFreeSpotNearby, a failed placement does not put the ped back where it started.
    EXPECT_TRUE(Near(ped->GetPosition(), -d, 2, 1)) << "the last point tried";
    EXPECT_EQ(ped->PlaceOutsideVehicle(0, car, true), 0) << "no road nodes are loaded";
    EXPECT_TRUE(ped->HasFlag(ENTITY_FLAG_USES_COLLISION));

    // Once placed in this step, a second call answers at once.
    ped->SetPedFlag(PED_FLAG2_PLACED_OUTSIDE_VEHICLE, true);
    EXPECT_EQ(ped->PlaceOutsideVehicle(0, car, false), 1);
    // The placed flag is still set here, so the check for a missing vehicle has to come before the
    // early answer.
    EXPECT_EQ(ped->PlaceOutsideVehicle(0, nullptr, false), 0) << "no vehicle at all";
}

TEST_F(PedCollisionTest, ClassifyingContacts)
{
    CWorldEntity* ground = Ground(0.0f);
    const int32_t boxModel = BoxModel(CVec3(-1, -1, -1), CVec3(1, 1, 1));
    CPedEntity* ped = Ped(4, CVec3(0, 0, 1));
    CVehicleEntity* car = Vehicle(boxModel, CVec3(5, 0, 1));
    uint8_t out[4];
    // Packs the four output bytes into one number: 1 is skip, 2 is touch only, 4 is immovable, and
    // 0 is an ordinary collision. The contact flag is cleared first, since the touch-only case
    // sets it on the ped and it would otherwise carry over.
    auto classify = [&](CWorldEntity* other, int32_t flag) {
        ped->m_physicalFlags &= ~PHYS_PED_CONTACT_FLAG;
        ped->ClassifyContact(other, flag, &out[0], &out[1], &out[2], &out[3]);
        return (out[0] << 0) | (out[1] << 1) | (out[2] << 2) | (out[3] << 3);
    };

    EXPECT_EQ(classify(car, 0), 0) << "a plain vehicle collides";
    ped->SetVehicle(car);
    ped->SetPedFlag(PED_FLAG_DEATH_CLEARED_B, true);
    EXPECT_EQ(classify(car, 0), 1) << "the ped's own vehicle is skipped while it is not at rest";
    ped->SetPedFlag(PED_FLAG_DEATH_CLEARED_B, false);
    ped->SetVehicle(nullptr);

    ped->m_damageEntity = car->TrackPointer(&ped->m_damageEntity);
    EXPECT_EQ(classify(car, 0), 2) << "the damage entity is touched only";
    EXPECT_TRUE(ped->HasPhys(PHYS_PED_CONTACT_FLAG));
    // The reference is taken off the car's books by the field's address before the field is
    // cleared.
    car->UntrackPointer(&ped->m_damageEntity);
    ped->m_damageEntity = nullptr;

    car->m_physicalFlags |= PHYS_VERTICAL_AXIS_ONLY;
    EXPECT_EQ(classify(car, 1), 1) << "a hinged part in the separation pass";
    car->m_physicalFlags |= PHYS_FIXED;
    EXPECT_EQ(classify(car, 0), 4) << "a hinged part that is held is immovable";
    car->m_physicalFlags &= ~(PHYS_VERTICAL_AXIS_ONLY | PHYS_FIXED);

    car->m_flags |= ENTITY_FLAG_UNRESOLVED;
    EXPECT_EQ(classify(car, 0), 4);
    car->m_flags &= ~ENTITY_FLAG_UNRESOLVED;

    // An object at rest, by its fixed flag or by a count of frames at rest, is immovable while it keeps still.
    CObjectEntity* crate = Object(CVec3(0, 3, 0));
    struct Case {
        bool fixed;
        uint8_t restFrames;
        float speed;
        int expected;
    };
    // Rest needs the fixed flag or a rest count, and also no speed. Three frames at rest give 4,
    // but the same crate moving at 0.01 gives 0 and can be pushed again.
    const Case cases[] = {{false, 0, 0.0f, 0}, {true, 0, 0.0f, 4}, {false, 3, 0.0f, 4}, {false, 3, 0.01f, 0},
                          {true, 0, 0.01f, 0}};
    for (const Case& c : cases) {
        crate->m_physicalFlags &= ~PHYS_FIXED;
        if (c.fixed)
            crate->m_physicalFlags |= PHYS_FIXED;
        crate->m_counterByte = c.restFrames;
        crate->moveSpeed = CVec3(0.0f, c.speed, 0.0f);
        EXPECT_EQ(classify(crate, 0), c.expected) << "fixed " << c.fixed << " frames " << int(c.restFrames);
    }
    (void)ground;
}

} // namespace
