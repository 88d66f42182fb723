// Objects that behave on their own every frame: launchers and crossing barriers.
#include <gtest/gtest.h>

#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/vehicles/TrainEntity.h"
#include "tests/Code/Core/WorldTestEntities.h"
#include "tests/Code/paths/RoadFixture.h"

namespace {

// The two model slots that SetUp fills and TearDown clears again. Every object Make creates uses
// kSpecialModel, whatever its name.
constexpr int32_t kSpecialModel = 103;
constexpr int32_t kTrainModel = 104;
// Radians, about 77.4 degrees: the pitch at which a crossing arm stops rising.
constexpr float kRaised = 1.3508849f;

// Holds one machine object per test, made by Make and destroyed by TearDown. Time, switches and
// model slots are global, so SetUp gives them known values before each test.
class ObjectMachineryTest : public ::testing::Test, public WorldFixtureBase {
protected:
    CAtomicModelDef special;
    CVehicleModelDef trainDef;
    CCollisionShape trainShape;
    // Owned by the fixture. A test that deletes it itself must set this back to null, or TearDown
    // deletes it a second time.
    CObjectEntity* object = nullptr;

    void SetUp() override
    {
        SetUpWorld();
        ResetPlayerRecords();
        special.SetCollision(&shape, false);
        CModelDefStore::ms_models[kSpecialModel] = &special;
        // The sphere has to enclose the box: a corner lies sqrt(1 + 16 + 1) = 4.24 from the
        // centre, inside 4.5.
        trainShape.box.Set(CVec3(-1, -4, -1), CVec3(1, 4, 1));
        trainShape.sphere.Set(CVec3(0, 0, 0), 4.5f);
        trainDef.vehicleType = 0;
        trainDef.SetCollision(&trainShape, false);
        CModelDefStore::ms_models[kTrainModel] = &trainDef;
        // With a step of 1, one UpdateSpecialModel call moves a machine by exactly its rate per
        // time step.
        CFrameClock::timeStep = 1.0f;
        CFrameClock::frameCounter = 0;
        CFrameClock::gameTimeMs = CFrameClock::history[0] = 100000;
        CObjectEntity::eastMissileSitesHeld = 0;
        CObjectEntity::westMissileSitesHeld = 0;
    }
    void TearDown() override
    {
        if (object) {
            CWorldGrid::RemoveEntity(object);
            delete object;
        }
        CModelDefStore::ms_models[kSpecialModel] = nullptr;
        CModelDefStore::ms_models[kTrainModel] = nullptr;
        // The shapes are members of the fixtures, so the definitions let go of them before
        // anything is destroyed.
        special.SetCollision(nullptr, false);
        trainDef.SetCollision(nullptr, false);
        CObjectEntity::westMissileSitesHeld = 0;
        TearDownWorld();
    }

    // Create receives only the model index, so the name that selects the behaviour must be in the
    // model definition before the call. The object goes into the world grid last, once it has its
    // position.
    CObjectEntity* Make(const char* name, const CVec3& at)
    {
        special.nameKey = NameKeyUpperCase(name);
        object = CObjectEntity::Create(kSpecialModel);
        object->EnsureMatrix();
        object->SetPosition(at);
        // A fixed value lets the tests choose through frameCounter alone which frames look for a
        // train.
        object->m_random = 0;
        CWorldGrid::AddEntity(object);
        return object;
    }
    // After a pitch by angle p, up.z is cos(p), so acos gives the angle back: 0.218 gives 1.35.
    // Rounding can push up.z just above 1, where acos returns NaN, hence the fmin.
    static float ArmAngle(const CObjectEntity* o) { return std::acos(std::fmin(o->m_matrix->up.z, 1.0f)); }
};

TEST_F(ObjectMachineryTest, PitchKeepsTheRightAxisAndPosition)
{
    CPlacementMatrix m;
    // The heading comes first so that the right axis is not a plain world axis. The pitch must
    // then turn only forward and up around it.
    m.SetHeadingRotation(0.7f);
    m.position = CVec3(3, 4, 5);
    const CVec3 right = m.right;
    m.SetPitch(kRaised);
    EXPECT_FLOAT_EQ(m.right.x, right.x);
    EXPECT_FLOAT_EQ(m.right.y, right.y);
    EXPECT_NEAR(m.forward.z, std::sin(kRaised), 1e-6f);
    EXPECT_NEAR(m.up.z, std::cos(kRaised), 1e-6f);
    EXPECT_NEAR(CVec3::Dot(m.forward, m.up), 0.0f, 1e-6f);
    EXPECT_EQ(m.position.x, 3.0f);
    EXPECT_EQ(m.position.z, 5.0f);
}

TEST_F(ObjectMachineryTest, LaunchersIdleWithoutATarget)
{
    CObjectEntity* launcher = Make("mil_samsite", CVec3(100, 100, 10));
    ASSERT_NE(launcher->specialModelNode, nullptr);
    // Differences of atan2 results are valid only while the heading does not cross pi. The turns
    // in this test add up to just 0.06.
    auto heading = [&] { return std::atan2(launcher->m_matrix->forward.y, launcher->m_matrix->forward.x); };
    const float before = heading();
    for (int i = 0; i < 10; ++i)
        launcher->UpdateSpecialModel();
    EXPECT_NEAR(heading() - before, 10 * 0.005f, 1e-5f);
    EXPECT_EQ(launcher->GetPosition().x, 100.0f);

    // Held, or broken into pieces: still.
    CFrameClock::timeStep = 2.0f;
    const float held = heading();
    CObjectEntity::eastMissileSitesHeld = 1;
    launcher->UpdateSpecialModel();
    // Compared exactly, since a held launcher must not turn at all.
    EXPECT_EQ(heading(), held);
    CObjectEntity::eastMissileSitesHeld = 0;
    launcher->objectFlags |= CObjectEntity::kBrokenIntoPieces;
    launcher->UpdateSpecialModel();
    EXPECT_EQ(heading(), held);
    launcher->objectFlags &= ~CObjectEntity::kBrokenIntoPieces;
    launcher->UpdateSpecialModel();
    // Two time steps of 0.005 each. Moving again after the flag is cleared shows that the flag was
    // what stopped it.
    EXPECT_NEAR(heading() - held, 0.01f, 1e-5f);

    // West of x = -1000 the other switch holds it.
    launcher->SetPosition(CVec3(-1200, 100, 10));
    // The east switch is back at 0 here, so only the west one can be holding the launcher.
    CObjectEntity::westMissileSitesHeld = 1;
    const float west = heading();
    launcher->UpdateSpecialModel();
    EXPECT_EQ(heading(), west);
}

TEST_F(ObjectMachineryTest, CrossingClosesForANearTrainAndTheArmLowers)
{
    CObjectEntity* arm = Make("traincross2", CVec3(0, 0, 0));
    arm->m_matrix->SetPitch(kRaised);
    CTrainEntity* train = new CTrainEntity(kTrainModel, 2);
    train->EnsureMatrix();
    // Just inside the 120 units at which a train closes the crossing.
    train->SetPosition(CVec3(119.9f, 0.0f, 0.0f));
    CWorldGrid::AddEntity(train);

    int frames = 0;
    // Trains are not looked for in every frame, so the loop steps the frame counter until a check
    // happens. The limit of 32 ends it if the crossing never closes.
    while (!(arm->objectFlags & CObjectEntity::kCrossingClosed) && frames < 32) {
        arm->UpdateSpecialModel();
        ++CFrameClock::frameCounter;
        ++frames;
    }
    EXPECT_TRUE(arm->objectFlags & CObjectEntity::kCrossingClosed);
    // The arm lowers by 0.005 per time step down to 0.
    CFrameClock::frameCounter = 16;   // no train check in these frames
    const float start = ArmAngle(arm);
    // One step below the stop already: the call that closes the crossing also lowers the arm.
    EXPECT_NEAR(start, kRaised - 0.005f, 1e-4f);
    arm->UpdateSpecialModel();
    EXPECT_NEAR(ArmAngle(arm), start - 0.005f, 1e-4f);
    // 400 steps of 0.005 make 2.0, more than the 1.35 needed, so the arm must also stop at 0 and
    // not swing through.
    for (int i = 0; i < 400; ++i)
        arm->UpdateSpecialModel();
    // The tolerance is wider here because acos is steep near 1: an error of 1e-7 in up.z already
    // shows as an angle of about 4.5e-4.
    EXPECT_NEAR(ArmAngle(arm), 0.0f, 1e-3f);

    // The train beyond 120 units opens it and the arm rises back to its stop.
    train->SetPosition(CVec3(120.1f, 0.0f, 0.0f));
    // Frame 0 is one that looks for a train, so a single call is enough to open the crossing.
    CFrameClock::frameCounter = 0;
    arm->UpdateSpecialModel();
    EXPECT_FALSE(arm->objectFlags & CObjectEntity::kCrossingClosed);
    CFrameClock::frameCounter = 16;
    for (int i = 0; i < 400; ++i)
        arm->UpdateSpecialModel();
    EXPECT_NEAR(ArmAngle(arm), kRaised, 1e-4f);

    CWorldGrid::RemoveEntity(train);
    delete train;
}

TEST_F(ObjectMachineryTest, RoadCrossingSwitchesItsRoadsAndUndoesThemWhenDestroyed)
{
    // A marked road across the crossing, and one marked outside its square.
    CRoadNetwork::Init();
    // The crossing at (50, 60) switches x 38 to 62 and y 48 to 72. Nodes a and b lie inside that
    // square, c and d outside it.
    testkit::RoadNetworkWriter roads;
    const int32_t a = roads.AddCarNode(45, 60, 5), b = roads.AddCarNode(55, 60, 5);
    const int32_t c = roads.AddCarNode(70, 60, 5), d = roads.AddCarNode(80, 60, 5);
    roads.Connect(a, b, 10, 0, roads.AddNavLink(a, b, 1, 1, 0, NAVLINK_SCRIPT_MARK));
    roads.Connect(c, d, 10, 0, roads.AddNavLink(c, d, 1, 1, 0, NAVLINK_SCRIPT_MARK));
    for (int32_t area : roads.UsedAreas())
        ASSERT_TRUE(LoadAreaBytes(area, roads.BuildArea(area)));
    // A missing link counts as not marked. The check on a and b before the crossing acts therefore
    // proves that their link was loaded, and a later false means that the mark went.
    auto marked = [&](int32_t from, int32_t to) {
        const CNavLink* l = CRoadNetwork::NavLinkAt(CRoadNetwork::NavLinkBetween(
            CNodeAddress::FromRaw(roads.Address(from)), CNodeAddress::FromRaw(roads.Address(to))));
        return l && (l->laneBits & NAVLINK_SCRIPT_MARK) != 0;
    };
    ASSERT_TRUE(marked(a, b));

    CDummyEntity* dummy = new CDummyEntity;
    dummy->SetPosition(CVec3(50, 60, 5));
    CObjectEntity* crossing = Make("traincross1", CVec3(50, 60, 5));
    crossing->SetSourceDummy(dummy);
    CTrainEntity* train = new CTrainEntity(kTrainModel, 2);
    train->EnsureMatrix();
    // 40 units away, so the first update, in frame 0, closes the crossing.
    train->SetPosition(CVec3(50, 100, 5));
    CWorldGrid::AddEntity(train);
    CRoadNetwork::ms_switchBoxCount = 0;

    // Needs at least one box, which is why the count is asserted before each use.
    auto lastBox = [] { return CRoadNetwork::ms_switchBoxes[CRoadNetwork::ms_switchBoxCount - 1]; };
    crossing->UpdateSpecialModel();
    ASSERT_EQ(CRoadNetwork::ms_switchBoxCount, 1);
    EXPECT_EQ(lastBox().value, 1);
    EXPECT_EQ(lastBox().kind, 1);
    // 12 units to each side of the crossing: 50 - 12 = 38 and 60 + 12 = 72.
    EXPECT_EQ(lastBox().xmin, 38.0f);
    EXPECT_EQ(lastBox().ymax, 72.0f);
    // No change, no switching.
    crossing->UpdateSpecialModel();
    EXPECT_EQ(CRoadNetwork::ms_switchBoxCount, 1);

    // Destroyed while closed: the roads come back on.
    CWorldGrid::RemoveEntity(object);
    delete object;
    object = nullptr;
    // Still one box, but its value is now 0: the switch back on replaces the earlier entry and
    // does not add a second.
    ASSERT_EQ(CRoadNetwork::ms_switchBoxCount, 1);
    EXPECT_EQ(lastBox().value, 0);
    EXPECT_FALSE(marked(a, b)) << "the links inside the square lose their mark";
    EXPECT_TRUE(marked(c, d)) << "those outside keep it";
    CRoadNetwork::ms_switchBoxCount = 0;
    CRoadNetwork::Init();

    CWorldGrid::RemoveEntity(train);
    delete train;
    // Deleted last, after the crossing that was given it as its source.
    delete dummy;
}

}   // namespace
