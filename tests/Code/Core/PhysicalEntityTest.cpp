/*
 * Checks how a physical entity turns contacts into impulses, moves through a step, follows a
 * parent and keeps its links to the world. The small tests call one response method directly with
 * a hand-made contact, while the step tests put entities in the world grid and run the collision
 * step, which finds the contact itself. A ball of radius 0.5 and a wall with its face at x = 4.2
 * serve as shapes, so results can be worked out by hand. Time step, pass flags, player records and
 * the model table are static, so what a test changes there would carry over to the next one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/AttributeZones.h"
#include "Code/Core/DataFileLoader.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/SgFrame.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "testkit/SceneEngine.h"
#include "Code/streaming/Collision.h"
#include "tests/Code/Core/WorldTestEntities.h"

namespace {

// An object that asks for four trial substeps.
class SubstepObject : public TestObject {
public:
    int32_t CountCollisionSubsteps(uint8_t*, uint8_t*) override { return 4; }
};

// Builds the two shapes as members, registers their models and sets a time step of 1, so a speed
// is also the distance covered in a step.
class PhysicalEntityTest : public ::testing::Test, public WorldFixtureBase {
protected:
    static constexpr int kBallModel = 101;
    static constexpr int kNoModel = 19990;
    static constexpr int kWallModel = 102;
    CCollisionShape ballShape;
    CCollisionShape wallShape;
    CAtomicModelDef ballModel;
    CAtomicModelDef wallModel;

    void SetUp() override
    {
        SetUpWorld();
        CCollisionTests::Init();
        CFrameClock::timeStep = 1.0f;
        CFrameClock::gameTimeMs = 1000;
        CWorldGrid::firstCollisionPassDone = 0;
        CWorldGrid::secondSeparationPass = 0;

        ballShape.AllocateData(1, 0, 0, 0, 0, false);
        ballShape.data->spheres[0].Set(CVec3(0, 0, 0), 0.5f, 0, 0, 0);
        ballShape.box.Set(CVec3(-0.5f, -0.5f, -0.5f), CVec3(0.5f, 0.5f, 0.5f));
        ballShape.sphere.Set(CVec3(0, 0, 0), 0.5f);
        ballShape.flags |= COLSHAPE_NOT_EMPTY;
        ballModel.SetCollision(&ballShape, false);
        CModelDefStore::ms_models[kBallModel] = &ballModel;

        // A wall whose face is the plane x = 4.2.
        wallShape.AllocateData(0, 1, 0, 0, 0, false);
        wallShape.data->boxes[0].Set(CVec3(4.2f, -5, -5), CVec3(6, 5, 5), 0, 0, 0);
        wallShape.box.Set(CVec3(4.2f, -5, -5), CVec3(6, 5, 5));
        // Half sizes of 0.9, 5 and 5 give a half diagonal of about 7.13, so radius 7.5 encloses
        // the box.
        wallShape.sphere.Set(CVec3(5.1f, 0, 0), 7.5f);
        wallShape.flags |= COLSHAPE_NOT_EMPTY;
        wallModel.SetCollision(&wallShape, false);
        CModelDefStore::ms_models[kWallModel] = &wallModel;
    }
    void TearDown() override
    {
        TearDownWorld();
        CCollisionTests::Shutdown();
        // The table holds plain pointers to fixture members, so the slots are emptied before those
        // members are destroyed.
        CModelDefStore::ms_models[kBallModel] = nullptr;
        CModelDefStore::ms_models[kWallModel] = nullptr;
        CFrameClock::timeStep = 1.0f;
    }

    // Allocates the entity with the ball's model and returns it to the caller; tests that keep it
    // out of the world grid delete it themselves.
    template <class T>
    T* Ball(float x, float y, float z)
    {
        T* e = new T;
        e->SetModelIndexOnly(kBallModel);
        e->SetPosition(CVec3(x, y, z));
        return e;
    }

    // The empty braces zero the fields a test does not name, so no leftover value reaches the
    // response.
    static CCollisionContact Contact(CVec3 point, CVec3 normal)
    {
        CCollisionContact c{};
        c.point = point;
        c.normal = normal;
        return c;
    }
};

TEST_F(PhysicalEntityTest, BallOfElasticityHalfBouncesAtHalfItsSpeed)
{
    TestObject* ball = Ball<TestObject>(0, 0, 1);
    ball->m_elasticity = 0.5f;
    ball->moveSpeed = CVec3(0, 0, -1);
    TestBuilding ground;
    float p = 0.0f;
    // The contact lies straight below the centre, so nothing turns. With mass 1 the impulse is (1
    // + 0.5) x 1 = 1.5, which takes the speed from -1 to 0.5, and the next call finds the ball
    // moving away.
    ASSERT_TRUE(ball->ApplyFixedCollision(&ground, Contact(CVec3(0, 0, 0.5f), CVec3(0, 0, 1)), p));
    EXPECT_FLOAT_EQ(p, 1.5f);
    EXPECT_FLOAT_EQ(ball->moveSpeed.z, 0.5f);
    EXPECT_FLOAT_EQ(ball->turnSpeed.LengthSquared(), 0.0f);
    // A contact that is not approaching gets no response.
    EXPECT_FALSE(ball->ApplyFixedCollision(&ground, Contact(CVec3(0, 0, 0.5f), CVec3(0, 0, 1)), p));
    delete ball;
}

TEST_F(PhysicalEntityTest, PedStopsAtAWallWhateverItsElasticity)
{
    TestPed* ped = Ball<TestPed>(0, 0, 1);
    ped->m_physicalFlags |= PHYS_NO_TURN_RESPONSE;
    ped->m_mass = 70.0f;
    ped->m_elasticity = 0.8f;
    TestBuilding wall;
    CVec3 accMove(0, 0, 0), accTurn(0, 0, 0);
    float p = 0.0f;

    ped->moveSpeed = CVec3(0.3f, 0.1f, 0);
    ASSERT_TRUE(ped->ApplyFixedCollision(&wall, Contact(CVec3(0.5f, 0, 1), CVec3(-1, 0, 0)), p));
    // Mass times normal speed, 21, with nothing added for the elasticity of 0.8, which would make
    // it 37.8. The speed along the wall, 0.1, is left alone.
    EXPECT_FLOAT_EQ(p, 0.3f * 70.0f);
    EXPECT_NEAR(ped->moveSpeed.x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(ped->moveSpeed.y, 0.1f);

    // The first call has already stopped the ped, so the speed is set again for the building form.
    ped->moveSpeed = CVec3(0.3f, 0.1f, 0);
    ASSERT_TRUE(ped->ApplyBuildingCollision(&wall, Contact(CVec3(0.5f, 0, 1), CVec3(-1, 0, 0)), p, accMove, accTurn));
    EXPECT_NEAR(ped->moveSpeed.x, 0.0f, 1e-6f);
    delete ped;
}

TEST_F(PhysicalEntityTest, ImpulsesRespectTheFreedomFlags)
{
    TestObject* e = Ball<TestObject>(0, 0, 0);
    struct Case {
        uint32_t flags;
        CVec3 expectMove;
    } cases[] = {
        {0, CVec3(1, 2, 3)},
        {PHYS_PIVOTED, CVec3(0, 0, 0)},
        {PHYS_VERTICAL_AXIS_ONLY, CVec3(0, 0, 0)},
        {PHYS_NO_VERTICAL_IMPULSE, CVec3(1, 2, 0)},
    };
    e->m_mass = 2.0f;
    for (const Case& c : cases) {
        // Assigned rather than or-ed in, so a case has just its own flag. With mass 2 the impulse
        // (2, 4, 6) gives (1, 2, 3) before a flag takes parts away.
        e->m_physicalFlags = c.flags;
        e->moveSpeed = CVec3(0, 0, 0);
        e->ApplyMoveImpulse(CVec3(2, 4, 6));
        EXPECT_EQ(e->moveSpeed, c.expectMove) << std::hex << c.flags;
    }
    e->m_mass = 1.0f;

    // A pivoted entity turns with its turn mass raised by half mass x com.z squared; the point form does not raise it.
    e->m_physicalFlags = PHYS_PIVOTED;
    e->m_centreOfMass = CVec3(0, 0, 2);
    e->turnSpeed = CVec3(0, 0, 0);
    // The turn mass becomes 1 + 0.5 x 1 x 2 x 2 = 3, so the speed is 1/3; a push along x applied
    // one unit up turns about +y.
    e->ApplyImpulse(true, CVec3(1, 0, 0), CVec3(0, 0, 1));
    EXPECT_FLOAT_EQ(e->turnSpeed.y, 1.0f / (1.0f + 0.5f * 1.0f * 4.0f));
    e->turnSpeed = CVec3(0, 0, 0);
    e->ApplyImpulseAtPoint(CVec3(1, 0, 0), CVec3(0, 0, 1));
    EXPECT_FLOAT_EQ(e->turnSpeed.y, 1.0f);

    // Vertical-axis-only entities ignore vertical impulses for turning.
    e->m_physicalFlags = PHYS_VERTICAL_AXIS_ONLY;
    e->m_centreOfMass = CVec3(0, 0, 0);
    e->turnSpeed = CVec3(0, 0, 0);
    // The lever (1, 0, 0) and this impulse give a turn about y, which an entity bound to the
    // vertical axis cannot make.
    e->ApplyImpulse(true, CVec3(0, 0, 5), CVec3(1, 0, 0));
    EXPECT_EQ(e->turnSpeed, CVec3(0, 0, 0));

    // Zero masses receive nothing instead of infinities.
    e->m_physicalFlags = 0;
    e->m_mass = 0.0f;
    e->m_turnMass = 0.0f;
    e->moveSpeed = CVec3(0, 0, 0);
    e->ApplyImpulse(true, CVec3(1, 1, 1), CVec3(1, 0, 0));
    EXPECT_EQ(e->moveSpeed, CVec3(0, 0, 0));
    EXPECT_EQ(e->turnSpeed, CVec3(0, 0, 0));
    delete e;
}

TEST_F(PhysicalEntityTest, ControlStepAppliesGravityAndDampingUnlessAttached)
{
    TestObject* e = Ball<TestObject>(0, 0, 0);
    e->m_airResistance = 0.0f;
    e->CPhysicalEntity::ControlStep();
    EXPECT_FLOAT_EQ(e->moveSpeed.z, -0.008f);

    e->m_airResistance = 0.5f;
    e->moveSpeed = CVec3(2, 0, 0);
    e->turnSpeed = CVec3(0, 0, 4);
    e->m_physicalFlags &= ~PHYS_AFFECTED_BY_GRAVITY;
    e->CPhysicalEntity::ControlStep();
    // A resistance of 0.5 halves both speeds, though they differ in size: 2 to 1 and 4 to 2. A
    // vehicle's resistance also grows with its speed.
    EXPECT_FLOAT_EQ(e->moveSpeed.x, 1.0f);
    EXPECT_FLOAT_EQ(e->turnSpeed.z, 2.0f);

    // Attached: corrections fold, no gravity, no resistance.
    TestObject* parent = Ball<TestObject>(10, 0, 0);
    e->m_physicalFlags |= PHYS_AFFECTED_BY_GRAVITY;
    e->attachedTo = parent;
    e->moveSpeed = CVec3(1, 0, 0);
    e->m_moveCorrection = CVec3(0, 1, 0);
    e->CPhysicalEntity::ControlStep();
    // The waiting correction (0, 1, 0) is added to the speed; z stays 0 although the gravity flag
    // is set again.
    EXPECT_EQ(e->moveSpeed, CVec3(1, 1, 0));
    e->attachedTo = nullptr;

    // A vehicle with huge air resistance stops instead of producing NaN.
    TestVehicle* v = Ball<TestVehicle>(0, 0, 0);
    // By the rule of the zone test k would be 5 x 3 = 15 and 1 - k negative, so the speed is held
    // at 0 instead of being reversed.
    v->m_airResistance = 5.0f;
    v->moveSpeed = CVec3(3, 0, 0);
    v->m_physicalFlags &= ~PHYS_AFFECTED_BY_GRAVITY;
    v->ControlStep();
    EXPECT_FALSE(std::isnan(v->moveSpeed.x));
    EXPECT_FLOAT_EQ(v->moveSpeed.x, 0.0f);
    delete v;
    delete e;
    delete parent;
}

TEST_F(PhysicalEntityTest, CarsAndBikesMeetMoreAirInFlaggedZonesAtThePlayer)
{
    struct Case { int8_t kind; uint32_t zoneFlags; float expected; };
    // k = 0.01 x |v| (x 2.5 in the zone for kinds 0 and 9); one step of speed 1 leaves 1 - k.
    const Case cases[] = {{0, 0, 0.99f}, {0, 0x4000, 0.975f}, {9, 0x4000, 0.975f}, {1, 0x4000, 0.99f}, {0, 0x2000, 0.99f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " " << c.zoneFlags);
        TestVehicle* v = Ball<TestVehicle>(0, 0, 0);
        // 0.01 x 2.5 is 0.025, which leaves 0.975. Kind 1 in the same zone and kind 0 under
        // another bit keep to 0.99.
        v->vehicleKind = c.kind;
        v->m_airResistance = 0.01f;
        v->moveSpeed = CVec3(1, 0, 0);
        CAttributeZones::playerZoneFlags = c.zoneFlags;
        v->ApplyAirResistance();
        EXPECT_NEAR(v->moveSpeed.x, c.expected, 1e-5f);
        delete v;
    }
    CAttributeZones::playerZoneFlags = 0;
}

TEST_F(PhysicalEntityTest, DamageImmunityTable)
{
    TestObject* e = Ball<TestObject>(0, 0, 0);
    e->m_physicalFlags |= PHYS_IMMUNE_TO_EXPLOSIONS;
    // Starts at 7 so that a written 0 shows. Causes 37 and 25 both return 1 but differ in counts,
    // so the two answers are independent.
    int32_t counts = 7;
    EXPECT_EQ(e->CanBeDamagedBy(18, &counts), 0);
    EXPECT_EQ(counts, 0);
    EXPECT_EQ(e->CanBeDamagedBy(37, &counts), 1);
    EXPECT_EQ(counts, 0);
    EXPECT_EQ(e->CanBeDamagedBy(25, &counts), 1);
    EXPECT_EQ(counts, 1);
    EXPECT_EQ(e->CanBeDamagedBy(51, &counts), 0);
    EXPECT_EQ(e->CanBeDamagedBy(60, nullptr), 1);
    delete e;
}

TEST_F(PhysicalEntityTest, UprootLimitDecidesBetweenBounceAndKnockingLoose)
{
    for (float mass : {80.0f, 120.0f}) {
        TestVehicle* car = Ball<TestVehicle>(0, 0, 0);
        TestObject* post = Ball<TestObject>(1, 0, 0);
        car->m_mass = mass;
        car->m_turnMass = 1000000.0f;
        car->m_elasticity = 0.0f;
        car->moveSpeed = CVec3(1, 0, 0);
        post->m_flags |= ENTITY_FLAG_AT_REST;
        post->m_elasticity = 0.0f;
        // The post keeps a pointer to this local, so it must be deleted before the loop body ends.
        CObjectTuning tuning{};
        tuning.value6 = 100.0f;
        tuning.value7 = 1.0f;
        post->tuning = &tuning;

        float p = 0.0f, q = 0.0f;
        // At speed 1 with no elasticity the impulse equals the mass: 80 stays under the limit of
        // 100 in value6 and the post answers like a fixed thing, while 120 exceeds it and the post
        // is set moving.
        bool answered = car->ApplyMovingCollision(post, Contact(CVec3(0, 0, 0), CVec3(-1, 0, 0)), p, q);
        if (mass < 100.0f) {
            EXPECT_TRUE(answered);
            EXPECT_FLOAT_EQ(p, 80.0f);
            EXPECT_TRUE(post->HasFlag(ENTITY_FLAG_AT_REST));
            EXPECT_EQ(post->m_movingListNode, nullptr);
            EXPECT_NEAR(car->moveSpeed.x, 0.0f, 1e-5f);
        } else {
            EXPECT_TRUE(answered);
            EXPECT_FALSE(post->HasFlag(ENTITY_FLAG_AT_REST));
            EXPECT_NE(post->m_movingListNode, nullptr);
            EXPECT_TRUE(post->objectFlags & CObjectEntity::kReactionUsed);
            EXPECT_GT(post->moveSpeed.x, 0.0f);
            EXPECT_LT(car->moveSpeed.x, 1.0f);
            // Being knocked loose put the post on the moving list, which must not keep a node for
            // a deleted entity.
            post->LeaveMovingList();
        }
        delete post;
        delete car;
    }
}

TEST_F(PhysicalEntityTest, TwoPedsHeadOnOnlyTheSteppingPedChanges)
{
    TestPed* a = Ball<TestPed>(0, 0, 0);
    TestPed* b = Ball<TestPed>(1, 0, 0);
    for (TestPed* p : {a, b}) {
        p->m_physicalFlags |= PHYS_NO_TURN_RESPONSE;
        p->m_elasticity = 0.0f;
    }
    // Both close in at speed 1. Along the normal b's speed is +1; without the limit to 0, a would
    // take it over and be thrown back at x = -1. The call changes a alone, so b has to respond in
    // its own step.
    a->moveSpeed = CVec3(1, 0, 0);
    b->moveSpeed = CVec3(-1, 0, 0);
    float p = 0.0f, q = 0.0f;
    ASSERT_TRUE(a->ApplyMovingCollision(b, Contact(CVec3(0.5f, 0, 0), CVec3(-1, 0, 0)), p, q));
    // w = min(u_B, 0) with u_B = 1 along the normal: A's normal speed becomes 0.
    EXPECT_NEAR(a->moveSpeed.x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(b->moveSpeed.x, -1.0f);
    delete a;
    delete b;
}

TEST_F(PhysicalEntityTest, FrictionStopsSlidingAtTheContactAndNoMore)
{
    TestObject* crate = Ball<TestObject>(0, 0, 0.5f);
    // The friction acts 0.5 below the centre, so a light crate would start to spin; the large turn
    // mass keeps the spin negligible.
    crate->m_turnMass = 1000000.0f;
    crate->moveSpeed = CVec3(2, 0, 0);
    // The limit of 1.0e9 is far beyond what is needed, so the impulse is bounded by the sliding
    // alone: it may stop the contact point but not reverse it.
    ASSERT_TRUE(crate->ApplyFriction(Contact(CVec3(0, 0, 0), CVec3(0, 0, 1)), 1.0e9f));
    // Friction is gathered in the corrections, and the speed changes when they are folded in.
    crate->ApplyCorrections();
    EXPECT_NEAR(crate->GetSpeedAtPoint(CVec3(0, 0, -0.5f)).x, 0.0f, 1e-3f);
    // This contact's normal is x itself, so friction must add nothing along x: either it gives no
    // answer or the x correction is 0.
    EXPECT_FALSE(crate->ApplyFriction(Contact(CVec3(0, 0, 0), CVec3(1, 0, 0)), 1.0f) &&
                 crate->m_moveCorrection.x != 0.0f);
    delete crate;
}

TEST_F(PhysicalEntityTest, HingedDoorStopsAtItsSwingLimit)
{
    TestObject* door = Ball<TestObject>(0, 0, 0);
    door->m_physicalFlags = PHYS_VERTICAL_AXIS_ONLY;
    door->restHeading = 0.0f;
    CVec3 pos = door->GetPosition();
    door->m_matrix->SetHeadingRotation(1.5f);
    door->m_matrix->position = pos;
    door->turnSpeed = CVec3(0, 0, 1.0f);
    // A full step would turn the door from 1.5 to about 2.5, past 1.8849558, which is 0.6 pi from
    // the rest heading of 0. The turn speed comes back reversed and cut to a fifth, -0.2.
    door->ApplySpeed();
    EXPECT_TRUE(door->HasPhys(PHYS_HIT_SWING_LIMIT));
    EXPECT_FLOAT_EQ(door->turnSpeed.z, -0.2f);
    door->m_matrix->Reorthonormalise();
    float h = door->m_matrix->GetHeading();
    EXPECT_LT(h, 1.8849558f);
    EXPECT_GT(h, 1.6f);
    // The step must leave the shared time step as it found it, even when the swing is cut short.
    EXPECT_FLOAT_EQ(CFrameClock::timeStep, 1.0f);
    // The next physical control step clears the mark.
    door->CPhysicalEntity::ControlStep();
    EXPECT_FALSE(door->HasPhys(PHYS_HIT_SWING_LIMIT));

    // Swinging within the limit leaves no mark.
    door->m_matrix->SetHeadingRotation(0.2f);
    door->turnSpeed = CVec3(0, 0, 0.1f);
    door->ApplySpeed();
    EXPECT_FALSE(door->HasPhys(PHYS_HIT_SWING_LIMIT));
    delete door;
}

TEST_F(PhysicalEntityTest, AttachmentKeepsPlacementAndFollowsTheParent)
{
    TestVehicle* carrier = Ball<TestVehicle>(10, 5, 0);
    carrier->m_matrix->SetHeadingRotation(0.7f);
    carrier->m_matrix->position = CVec3(10, 5, 0);
    TestObject* box = Ball<TestObject>(0, 0, 0);
    // Box and carrier are turned by different angles, so the offset and angles have to be
    // converted into the carrier's frame to bring the box back in place.
    box->m_matrix->MakeRotationXYZ(0.1f, 0.2f, 0.3f);
    box->m_matrix->position = CVec3(12, 6, 1);
    const CPlacementMatrix before = *box->m_matrix;

    ASSERT_EQ(box->AttachKeepingPlacement(carrier, nullptr, nullptr), carrier);
    box->UpdateAttachment();
    auto near = [](const CVec3& a, const CVec3& b) { return (a - b).Length() < 1e-4f; };
    EXPECT_TRUE(near(box->m_matrix->position, before.position));
    EXPECT_TRUE(near(box->m_matrix->right, before.right));
    EXPECT_TRUE(near(box->m_matrix->forward, before.forward));
    EXPECT_TRUE(near(box->m_matrix->up, before.up));
    EXPECT_EQ(box->ignoredEntity, carrier);
    EXPECT_TRUE(box->HasPhys(PHYS_ATTACHED_OBJECT));

    // The carrier moves and turns: the box keeps its place on it and takes over its speed.
    carrier->m_matrix->position += CVec3(3, 0, 0);
    carrier->moveSpeed = CVec3(0.5f, 0, 0);
    box->UpdateAttachment();
    EXPECT_TRUE(near(box->m_matrix->position, before.position + CVec3(3, 0, 0)));
    EXPECT_TRUE(near(box->moveSpeed, CVec3(0.5f, 0, 0)));

    EXPECT_EQ(box->AttachToEntity(nullptr, CVec3(0, 0, 0), CVec3(0, 0, 0)), nullptr);
    EXPECT_EQ(box->attachedTo, carrier);

    // A pivoted entity whose parent jumps far gets at most 2 units per step.
    TestObject* lamp = Ball<TestObject>(0, 0, 0);
    lamp->m_physicalFlags |= PHYS_PIVOTED;
    lamp->AttachToEntity(carrier, CVec3(0, 0, -1), CVec3(0, 0, 0));
    // Following a jump of 10 in one step would need a speed of about 10; it is cut to 2.
    carrier->m_matrix->position += CVec3(10, 0, 0);
    lamp->UpdateAttachment();
    EXPECT_NEAR(lamp->moveSpeed.Length(), 2.0f, 1e-4f);

    delete lamp;
    delete box;
    delete carrier;
}

TEST_F(PhysicalEntityTest, ParentFrameOfALeaningBikeAndOfTheCarrierFrame)
{
    struct Case {
        const char* what;
        bool bike;
        int32_t model;
        bool withFrame;
        // For the bike this is the leaning matrix's up axis, about (0.479, 0.025, 0.877), added to
        // (10, 0, 0).
        CVec3 expected;   // where an object attached one unit above the parent's origin ends up
    };
    // A bike leans about its forward axis by its lean and pitches by 0.05 of it; a model without collision keeps its
    // origin at the same height.
    const float lean = 0.5f;
    const float pitch = 0.05f * lean;
    const Case cases[] = {
        {"a car: its placement", false, kBallModel, false, CVec3(10, 0, 1)},
        {"a bike: its leaning matrix", true, kNoModel, false,
         CVec3(10 + std::cos(pitch) * std::sin(lean), std::sin(pitch), std::cos(pitch) * std::cos(lean))},
        {"a model-530 carrier: its lift part's frame", false, 530, true, CVec3(5, 6, 8)},
        {"a model-530 carrier without the part", false, 530, false, CVec3(10, 0, 1)},
    };
    testkit::SceneEngineScope engine(true);
    for (const Case& c : cases) {
        CVehicleEntity* parent;
        if (c.bike) {
            auto* bike = new CMotorbikeEntity(c.model, 1);
            bike->SetPosition(CVec3(10, 0, 0));
            bike->riderState.leanAngle = lean;
            parent = bike;
        } else {
            auto* car = new CCarEntity(kBallModel, 1, false);
            car->SetPosition(CVec3(10, 0, 0));
            car->m_modelIndex = static_cast<int16_t>(c.model);
            parent = car;
        }
        SgFrame* frame = nullptr;
        if (c.withFrame) {
            frame = SgFrameCreate();
            const SgV3d at{5, 6, 7};
            SgFrameTranslate(frame, &at, 0);
            static_cast<CCarEntity*>(parent)->partFrames[20] = frame;   // the lift part
        }
        TestObject* box = Ball<TestObject>(0, 0, 0);
        // AttachToEntity places the box at once, without an UpdateAttachment. With the lift frame
        // at (5, 6, 7), one unit up gives (5, 6, 8).
        box->AttachToEntity(parent, CVec3(0, 0, 1), CVec3(0, 0, 0));
        EXPECT_NEAR((box->GetPosition() - c.expected).Length(), 0.0f, 1e-5f) << c.what;
        // Box first, then its parent, then the frame that the parent's partFrames points to.
        delete box;
        delete parent;
        if (frame)
            SgFrameDestroy(frame);
    }
}

TEST_F(PhysicalEntityTest, KnockingAVehicleLooseCountsForTheCurrentPlayer)
{
    ResetPlayerRecords();
    TestVehicle* car = Ball<TestVehicle>(0, 0, 0);
    TestVehicle* parked = Ball<TestVehicle>(1, 0, 0);
    car->m_mass = parked->m_mass = 1000.0f;
    car->m_turnMass = parked->m_turnMass = 1000000.0f;
    car->moveSpeed = CVec3(1, 0, 0);
    parked->m_flags |= ENTITY_FLAG_AT_REST;
    float p = 0.0f, q = 0.0f;
    ASSERT_TRUE(car->ApplyMovingCollision(parked, Contact(CVec3(0.5f, 0, 0), CVec3(-1, 0, 0)), p, q));
    EXPECT_FALSE(parked->HasFlag(ENTITY_FLAG_AT_REST));
    // Index -1 reads the current player's record, where the one parked vehicle set moving adds 2.
    EXPECT_EQ(CPlayerRecord::Get(-1).mayhemCount, 2);
    CPlayerRecord::Get(-1).Clear();
    EXPECT_EQ(CPlayerRecord::Get(-1).mayhemCount, 0);
    parked->LeaveMovingList();
    delete parked;
    delete car;
}

TEST_F(PhysicalEntityTest, FloatingCarsCheatLiftsWhatThePlayersVehicleHits)
{
    ResetPlayerRecords();
    CPedEntity* driver = new CPedEntity;
    CPlayerRecord::ms_players[0].ped = driver;
    CCheatCodes::flags[62] = 1;
    for (bool playerDrives : {false, true}) {
        TestVehicle* mine = Ball<TestVehicle>(0, 0, 0);
        TestVehicle* other = Ball<TestVehicle>(1, 0, 0);
        mine->m_mass = other->m_mass = 1000.0f;
        mine->m_turnMass = other->m_turnMass = 1000000.0f;
        mine->moveSpeed = CVec3(1, 0, 0);
        // The flag and the vehicle are set together; without a driver the same hit must leave
        // gravity on, which ties the lift to the player's vehicle.
        driver->SetPedFlag(PED_FLAG_IN_VEHICLE, playerDrives);
        driver->SetVehicle(playerDrives ? mine : nullptr);
        float p = 0.0f, q = 0.0f;
        ASSERT_TRUE(mine->ApplyMovingCollision(other, Contact(CVec3(0.5f, 0, 0), CVec3(-1, 0, 0)), p, q));
        EXPECT_EQ(other->HasPhys(PHYS_AFFECTED_BY_GRAVITY), !playerDrives) << playerDrives;
        EXPECT_TRUE(mine->HasPhys(PHYS_AFFECTED_BY_GRAVITY));
        delete other;
        delete mine;
    }
    // The cheat and the player's ped are static: the cheat is switched off and the pointer dropped
    // before the driver is deleted.
    CCheatCodes::flags[62] = 0;
    CPlayerRecord::ms_players[0].ped = nullptr;
    delete driver;
}

TEST_F(PhysicalEntityTest, ABumpSetsAnArmedAlarmOffAndLeavesOtherAlarmTimes)
{
    struct Case {
        const char* what;
        uint16_t before, after;
    } cases[] = {
        {"armed", 0xFFFF, 15000},
        {"no alarm", 0, 0},
        {"already sounding", 3000, 3000},
    };
    for (const Case& c : cases) {
        // Centres 0.9 apart with radii of 0.5 already overlap by 0.1, so the bumper's step finds a
        // contact.
        TestVehicle* parked = Ball<TestVehicle>(0.9f, 0, 0);
        TestVehicle* bumper = Ball<TestVehicle>(0, 0, 0);
        for (TestVehicle* v : {parked, bumper}) {
            v->m_mass = 1000.0f;
            v->m_turnMass = 1000000.0f;
            v->m_physicalFlags &= ~PHYS_AFFECTED_BY_GRAVITY;
            // The step looks for partners in the grid, so both must be linked, and both are taken
            // out again before deletion.
            CWorldGrid::AddEntity(v);
        }
        parked->hornTimer = c.before;
        bumper->hornTimer = 0xFFFF;
        bumper->moveSpeed = CVec3(0.2f, 0, 0);
        bumper->CollisionStep();
        // 0xFFFF is the armed value and becomes 15000; a 0 or a running 3000 must not restart.
        EXPECT_EQ(parked->hornTimer, c.after) << c.what;
        EXPECT_EQ(bumper->hornTimer, 15000) << c.what << ": the bumping vehicle's own armed alarm";
        for (TestVehicle* v : {parked, bumper}) {
            CWorldGrid::RemoveEntity(v);
            delete v;
        }
    }
}

TEST_F(PhysicalEntityTest, SectorLinksFollowTheFootprint)
{
    // Radius 3 around the origin reaches over a cell corner, hence four links.
    shape.sphere.Set(CVec3(0, 0, 0), 3.0f);
    TestObject* e = Place<TestObject>(0, 0);
    CWorldGrid::AddEntity(e);
    auto count = [e]() {
        int n = 0;
        for (CSectorLinkNode* l = e->m_sectorLinks; l; l = l->next)
            ++n;
        return n;
    };
    EXPECT_EQ(count(), 4);
    CSectorLinkNode* first = e->m_sectorLinks;
    e->SetPosition(CVec3(1, 0, 0));
    e->UpdateSectorLinks();
    EXPECT_EQ(count(), 4);
    // The same first node shows that an existing link is reused after a small move.
    EXPECT_EQ(e->m_sectorLinks, first);
    // From 7 to 13 in x the footprint no longer crosses a column border, while y still crosses a
    // row border, so two remain.
    e->SetPosition(CVec3(10, 0, 0));
    e->UpdateSectorLinks();
    EXPECT_EQ(count(), 2);

    // An absurd footprint leaves the links as they were instead of walking millions of cells.
    shape.sphere.Set(CVec3(0, 0, 0), 1.0e7f);
    e->UpdateSectorLinks();
    EXPECT_EQ(count(), 2);
    e->SetPosition(CVec3(NAN, 0, 0));
    e->UpdateSectorLinks();
    EXPECT_EQ(count(), 2);
    CWorldGrid::RemoveEntity(e);
    EXPECT_EQ(e->m_sectorLinks, nullptr);
    shape.sphere.Set(CVec3(0, 0, 0), 1.0f);

    // Far outside the index range nothing is linked.
    e->SetPosition(CVec3(-9100, 0, 0));
    e->AddToWorld();
    EXPECT_EQ(e->m_sectorLinks, nullptr);
    e->SetPosition(CVec3(-6100, 0, 0));
    e->AddToWorld();
    EXPECT_NE(e->m_sectorLinks, nullptr);
    e->RemoveFromWorld();
    delete e;
}

TEST_F(PhysicalEntityTest, TouchedListHoldsSixDistinctEntities)
{
    TestObject* e = Ball<TestObject>(0, 0, 0);
    e->m_physicalFlags |= PHYS_KEEP_TOUCHED_LIST;
    TestObject* others[7];
    for (TestObject*& o : others)
        o = Ball<TestObject>(0, 0, 0);
    // Each contact is noted twice and must be stored once. The seventh entity finds six places
    // taken and is dropped, not put in place of an older one.
    for (TestObject* o : others) {
        e->NoteContactWith(o);
        e->NoteContactWith(o);
    }
    EXPECT_EQ(e->m_touchedCount, 6);
    EXPECT_TRUE(e->HasTouched(others[5]));
    EXPECT_FALSE(e->HasTouched(others[6]));
    EXPECT_EQ(e->m_lastCollisionTime, 1000u);
    // Later entries move down, so the order is kept and no gap is left.
    e->RemoveFromTouched(others[1]);
    EXPECT_EQ(e->m_touchedCount, 5);
    EXPECT_EQ(e->m_touched[0], others[0]);
    EXPECT_EQ(e->m_touched[1], others[2]);
    for (TestObject* o : others)
        delete o;
    delete e;
}

TEST_F(PhysicalEntityTest, SubstepHitStopsTheMoveAndTheNextPassLeaves)
{
    TestBuilding* wall = new TestBuilding;
    wall->SetModelIndexOnly(kWallModel);
    wall->m_placement.position = CVec3(0, 0, 0);
    CWorldGrid::AddEntity(wall);

    // Clear at 1/4 (front at 3.5), hitting at 2/4 (front at 4.5) of a move of 4 towards the face at 4.2.
    SubstepObject* ball = Ball<SubstepObject>(2, 0, 0);
    ball->m_elasticity = 0.5f;
    ball->m_physicalFlags &= ~PHYS_AFFECTED_BY_GRAVITY;
    ball->moveSpeed = CVec3(4, 0, 0);
    CWorldGrid::AddEntity(ball);

    // The ball is put back to 2, not left at the last clear quarter. The impulse is (1 + 0.5) x 4
    // = 6, which turns 4 into -2, and without the done flag the ball still has a pass to come.
    ball->CollisionStep();
    EXPECT_FLOAT_EQ(ball->GetPosition().x, 2.0f);
    EXPECT_FALSE(ball->HasFlag(ENTITY_FLAG_COLLISION_DONE));
    EXPECT_FLOAT_EQ(ball->moveSpeed.x, -2.0f);
    EXPECT_FLOAT_EQ(ball->m_damageImpulse, 6.0f);
    EXPECT_EQ(ball->m_damageEntity, wall);
    EXPECT_TRUE(ball->HasFlag(ENTITY_FLAG_TOUCHING_FIXED));
    EXPECT_FLOAT_EQ(CFrameClock::timeStep, 1.0f);

    // In the following pass the ball leaves at speed -2: from 2 to 0, a distance of 2.
    CWorldGrid::firstCollisionPassDone = 1;
    ball->CollisionStep();
    EXPECT_TRUE(ball->HasFlag(ENTITY_FLAG_COLLISION_DONE));
    EXPECT_FLOAT_EQ(ball->GetPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(ball->m_stepDistance, 2.0f);
}

TEST_F(PhysicalEntityTest, ProbeAnswersWithoutChangingTheEntity)
{
    TestBuilding* wall = new TestBuilding;
    wall->SetModelIndexOnly(kWallModel);
    wall->m_placement.position = CVec3(0, 0, 0);
    CWorldGrid::AddEntity(wall);
    TestObject* ball = Ball<TestObject>(4.0f, 0, 0);
    CWorldGrid::AddEntity(ball);
    ball->moveSpeed = CVec3(-1, 0, 0);
    // Standing at 4 its front is at 4.5, inside the wall. Speed -1 would bring the front to 3.5,
    // clear of 4.2.
    EXPECT_TRUE(ball->ProbeCollisions(false));
    EXPECT_FLOAT_EQ(ball->GetPosition().x, 4.0f);
    EXPECT_FLOAT_EQ(ball->moveSpeed.x, -1.0f);
    EXPECT_TRUE(ball->HasFlag(ENTITY_FLAG_USES_COLLISION));
    EXPECT_FALSE(ball->HasPhys(PHYS_PROBE_ONLY));
    // Moved by its speed it no longer touches.
    EXPECT_FALSE(ball->ProbeCollisions(true));
    EXPECT_FLOAT_EQ(ball->GetPosition().x, 4.0f);
}

TEST_F(PhysicalEntityTest, SeparationPushesOutOfAWall)
{
    TestBuilding* wall = new TestBuilding;
    wall->SetModelIndexOnly(kWallModel);
    wall->m_placement.position = CVec3(0, 0, 0);
    CWorldGrid::AddEntity(wall);
    TestObject* ball = Ball<TestObject>(3.9f, 0, 0);
    ball->m_physicalFlags &= ~PHYS_AFFECTED_BY_GRAVITY;
    CWorldGrid::AddEntity(ball);
    CWorldGrid::ClaimScanValue();
    ASSERT_TRUE(ball->SeparateInSector(CWorldGrid::SectorColumn(3.9f), CWorldGrid::SectorRow(0.0f)));
    // Depth 0.2 along -x, pushed 1.5 x depth.
    EXPECT_NEAR(ball->GetPosition().x, 3.9f - 0.3f, 1e-4f);
}

// A table-box ball struck by the cue ball, the model the level load finds by its name, takes the cue's marker.
TEST_F(PhysicalEntityTest, ABallStruckByTheCueBallTakesTheCueMarker)
{
    // The name has to be set before the lookup, which finds the cue ball's model by it.
    ballModel.SetName("k_poolballcue");
    CDataFileLoader::SetUpSpecialModels();
    TestObject* cue = Ball<TestObject>(0, 0, 0);
    TestObject* ball = Ball<TestObject>(1, 0, 0);
    ball->SetModelIndexOnly(kWallModel);
    ball->m_physicalFlags |= PHYS_NO_VERTICAL_IMPULSE;
    const CCollisionContact c = Contact(CVec3(0.5f, 0, 0), CVec3(1, 0, 0));
    ball->RecordImpact(cue, c, 1.0f, 1.0f);
    EXPECT_EQ(ball->collisionMarker, 53);
    ball->RecordImpact(cue, c, 1.0f, 1.0f);
    EXPECT_EQ(ball->collisionMarker, 50);
    // Another model marks nothing.
    TestObject* other = Ball<TestObject>(2, 0, 0);
    other->SetModelIndexOnly(kWallModel);
    ball->collisionMarker = 255;
    ball->RecordImpact(other, c, 2.0f, 1.0f);
    EXPECT_EQ(ball->collisionMarker, 255);
    // These indices are static: left set, ball model 101 would still count as the cue ball in
    // later tests.
    CPhysicalEntity::ms_cueBallModel = CPhysicalEntity::ms_fireHydrantModel = -1;
    CPhysicalEntity::ms_parkingMeterModel = CPhysicalEntity::ms_parkingMeterGModel = -1;
    delete ball;
    delete other;
    delete cue;
}

} // namespace
