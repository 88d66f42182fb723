/*
 * Exercises the garage manager through its global table: geometry queries, door movement,
 * messages, tidying, script services, reset, door objects and the save block. Most tests add
 * garages, set state, door, clock or frame counter directly, run one call or update, and compare
 * the fields left behind. The frame counter matters because some work in the update happens on
 * certain frames alone. The fixture here adds door objects and their dummies to the shared garage
 * world and removes them before that world is dismantled.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Code/Core/DummyEntity.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/objects/ObjectEntity.h"
#include "tests/Code/gameplay/GarageFixture.h"

namespace {

constexpr int32_t kGarDoorModel = 1320;

// Copies the bytes out instead of casting the pointer, because save fields sit at odd offsets such
// as 7 and 35, where a direct read could be misaligned. There is no bounds check: `at + sizeof(T)`
// must stay within the vector, and T must be trivially copyable.
template <class T>
T GarRead(const std::vector<uint8_t>& bytes, size_t at)
{
    T v;
    std::memcpy(&v, bytes.data() + at, sizeof(T));
    return v;
}

// Garages with a door model (kind 0x3800 in its model flags) whose box is 4 high.
class GarageManagerTest : public GarageFixture {
protected:
    // The model points at this shape. Declaring the shape first means it is destroyed after the
    // model.
    CCollisionShape doorShape;
    CAtomicModelDef doorModel;

    void SetUp() override
    {
        GarageFixture::SetUp();
        doorShape.box.Set(CVec3(-2.0f, -0.1f, 0.0f), CVec3(2.0f, 0.1f, 4.0f));
        doorShape.sphere.Set(CVec3(0.0f, 0.0f, 2.0f), 2.5f);
        doorModel.SetCollision(&doorShape, false);
        // Clears bits 11 to 14 and then sets 11 to 13, so the door kind is replaced as one field
        // and the other flag bits keep their values.
        doorModel.flags = static_cast<uint16_t>((doorModel.flags & ~0x7800u) | 0x3800u);
        CModelDefStore::ms_models[kGarDoorModel] = &doorModel;
    }
    void TearDown() override
    {
        // Doors go before the dummies they were made from, and both go before the model entry is
        // cleared and the base fixture takes the world down.
        for (CObjectEntity* o : doors)
            delete o;
        doors.clear();
        for (CDummyEntity* d : dummies)
            delete d;
        dummies.clear();
        CModelDefStore::ms_models[kGarDoorModel] = nullptr;
        GarageFixture::TearDown();
    }
    // A door object made from a dummy placed at the point (without one when asked).
    CObjectEntity* Door(float x, float y, float z, bool placed = true)
    {
        // The fixture owns the object and its dummy through the two vectors. The door is not added
        // to the world grid, and its garage index is left for the test or UpdateDoorObject to
        // settle.
        auto* o = new CObjectEntity;
        o->SetModelIndexOnly(kGarDoorModel);
        o->EnsureMatrix();
        o->SetPosition(CVec3(x, y, z));
        if (placed) {
            auto* dummy = new CDummyEntity;
            dummy->SetPosition(CVec3(x, y, z));
            o->SetSourceDummy(dummy);
            dummies.push_back(dummy);
        }
        doors.push_back(o);
        return o;
    }
    std::vector<CObjectEntity*> doors;
    std::vector<CDummyEntity*> dummies;
};

TEST_F(GarageManagerTest, AddedGaragesAreParallelogramPrismsWithTheirBoundingBox)
{
    // A square storage garage and a garage turned by 45 degrees: (0,0) -> (6,6) and (0,0) -> (-4,4).
    ASSERT_EQ(Square(16, 0.0f, 0.0f), 0);
    // The sides are (6, 6) and (-4, 4), which gives the expected numbers: x runs from 20 - 4 = 16
    // to 26, y from 0 to 6 + 4 = 10, the first side is 6 * sqrt(2) = 8.485 long, and the second
    // axis has x = -4 / 5.657 = -0.707.
    ASSERT_EQ(CGarageManager::AddGarage(19, "turned", 0, 20.0f, 0.0f, 0.0f, 26.0f, 6.0f, 16.0f, 4.0f, 4.0f), 1);
    const CGarage& turned = CGarageManager::ms_garages[1];
    EXPECT_FLOAT_EQ(turned.minX, 16.0f);
    EXPECT_FLOAT_EQ(turned.maxX, 26.0f);
    EXPECT_FLOAT_EQ(turned.minY, 0.0f);
    EXPECT_FLOAT_EQ(turned.maxY, 10.0f);
    EXPECT_NEAR(turned.lengthA, 8.485281f, 1e-4f);
    EXPECT_NEAR(turned.axisBX, -0.707107f, 1e-5f);

    struct Case {
        const char* what;
        CVec3 p;
        bool inAny, inStorage, near;
    };
    // The near test accepts 0.4 beyond a side and refuses 0.6, while the exact tests include the
    // boundary itself. The last point checks that the box alone does not decide: (25, 0.5) is (5,
    // 0.5) from the corner, which projects to 3.89 along the first side but to -3.18 along the
    // second. The turned garage has type 19, so it does not count as storage.
    const Case cases[] = {
        {"square middle", {5.0f, 5.0f, 2.0f}, true, true, true},
        {"square, 0.4 beyond a side", {10.4f, 5.0f, 2.0f}, false, false, true},
        {"square, 0.4 above the top", {5.0f, 5.0f, 4.4f}, false, false, true},
        {"square, 0.6 beyond a side", {10.6f, 5.0f, 2.0f}, false, false, false},
        {"square, on its corner", {0.0f, 0.0f, 0.0f}, true, true, true},
        {"turned, inside", {21.0f, 3.0f, 1.0f}, true, false, true},
        {"turned, in its box but outside the volume", {25.0f, 0.5f, 1.0f}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CGarageManager::IsPointInAnyGarage(c.p), c.inAny);
        EXPECT_EQ(CGarageManager::IsPointInStorageGarage(c.p), c.inStorage);
        EXPECT_EQ(CGarageManager::IsPointNearAnyGarage(c.p.x, c.p.y, c.p.z), c.near);
    }
    // A garage switched off (type 0) answers nothing.
    CGarageManager::SetType(0, 0);
    EXPECT_FALSE(CGarageManager::IsPointInAnyGarage(CVec3(5.0f, 5.0f, 2.0f)));
}

TEST_F(GarageManagerTest, EntitiesAreInsideOutsideTouchingOrStraddling)
{
    Square(16, 0.0f, 0.0f);
    const CGarage& g = CGarageManager::ms_garages[0];
    struct Case {
        const char* what;
        float y;
        bool inside, outside, touching, partlyOutside;
    };
    // Every car has two spheres of radius 1, 1.5 ahead of and behind its position; they face north (+y).
    const Case cases[] = {
        {"in the middle", 5.0f, true, false, true, false},
        {"its front sphere 1 from the wall", 7.5f, true, false, true, false},
        {"through the doorway", 10.5f, false, false, true, true},
        {"its back sphere still inside the grown volume", 12.0f, false, false, true, true},
        {"just clear of the doorway", 13.0f, false, true, false, true},
        {"far away", 30.0f, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVehicleEntity* v = Car(5.0f, c.y);
        EXPECT_EQ(g.IsEntityEntirelyInside(v, 0.0f), c.inside);
        EXPECT_EQ(g.IsEntityEntirelyOutside(v, 0.0f), c.outside);
        EXPECT_EQ(g.IsEntityTouching(v), c.touching);
        EXPECT_EQ(g.IsEntityPartlyOutside(v, 0.0f), c.partlyOutside);
        // This query takes no vehicle and looks at whatever cars are there, so it must agree with
        // the two checks made on the single car present.
        EXPECT_EQ(g.IsAnyCarStraddlingDoor(), c.touching && c.partlyOutside);
        EXPECT_EQ(g.CountCarsInside(nullptr), c.y < 10.0f ? 1 : 0);
        // Passing the car as the exception leaves nothing to count, even when it is wholly inside.
        EXPECT_EQ(g.CountCarsInside(v), 0);
        // Each case needs the world to itself: a car left over would change the straddling and
        // counting answers of the next one.
        CWorldGrid::RemoveEntity(v);
        delete v;
    }
    // A margin widens: a car whose front sphere pokes 0.2 into the wall is inside with margin 0.25.
    CVehicleEntity* v = Car(5.0f, 7.7f);
    EXPECT_FALSE(g.IsEntityEntirelyInside(v, 0.0f));
    EXPECT_TRUE(g.IsEntityEntirelyInside(v, 0.25f));
}

// The doorway push takes the sphere centres against the plain volume: a car whose front centre lies just beyond the
// doorway (though inside the volume grown by its radius) is pushed out along the line from the centre; a car wholly
// inside and the excepted car are not.
TEST_F(GarageManagerTest, TheDoorwayPushTestsSphereCentresAgainstThePlainVolume)
{
    Square(16, 0.0f, 0.0f);
    const CGarage& g = CGarageManager::ms_garages[0];
    const struct {
        const char* what;
        float y;
        // At y 9 the front centre is at 10.5 and the back one at 7.5. The car shares the garage
        // centre's x of 5, so the push has no x part and its whole 0.02 shows up in y.
        bool except, pushed;
    } cases[] = {
        {"front centre 0.5 beyond the doorway", 9.0f, false, true},
        {"wholly inside", 5.0f, false, false},
        {"the excepted car", 9.0f, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CVehicleEntity* v = Car(5.0f, c.y);
        g.PushCarsOutOfDoorway(c.except ? v : nullptr);
        EXPECT_FLOAT_EQ(v->moveSpeed.x, 0.0f);
        EXPECT_FLOAT_EQ(v->moveSpeed.y, c.pushed ? 0.02f : 0.0f);
        CWorldGrid::RemoveEntity(v);
        delete v;
    }
}

TEST_F(GarageManagerTest, DoorsStepByTheTimeStepAndSoundAtTheNearestDoor)
{
    struct Case {
        int32_t type;
        float open, close;
    };
    // Columns are the door's travel per unit of time step. Types 44 and 45 move at a tenth of the
    // speed of the other two.
    const Case cases[] = {{19, 0.011f, 0.013f}, {44, 0.0011f, 0.0013f}, {45, 0.0011f, 0.0013f}, {16, 0.011f, 0.013f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CGarageManager::Init();
        Square(c.type, 0.0f, 0.0f);
        CGarage& g = CGarageManager::ms_garages[0];
        // A step of 2 shows that travel is scaled: from 0.5 a type 19 door opens to 0.522 and
        // closes to 0.474.
        CFrameClock::timeStep = 2.0f;
        g.door = 0.5f;
        EXPECT_FALSE(g.StepDoorOpening());
        EXPECT_NEAR(g.door, 0.5f + 2.0f * c.open, 1e-6f);
        g.door = 0.5f;
        EXPECT_FALSE(g.StepDoorClosing());
        EXPECT_NEAR(g.door, 0.5f - 2.0f * c.close, 1e-6f);
        // One unit of travel is left but the step covers two, so the door would overshoot. It has
        // to stop at exactly 1, and the true result reports that it arrived; closing does the same
        // at exactly 0.
        g.door = 1.0f - c.open;
        EXPECT_TRUE(g.StepDoorOpening());
        EXPECT_EQ(g.door, 1.0f);
        g.door = c.close;
        EXPECT_TRUE(g.StepDoorClosing());
        EXPECT_EQ(g.door, 0.0f);
        EXPECT_EQ(g.doorSound.lastEventTime, 0u) << "no door object, no sound";
    }
    CFrameClock::timeStep = 1.0f;

    // With door objects the nearest one to the centre gets each event.
    CGarageManager::Init();
    Square(19, 0.0f, 0.0f);
    CGarage& g = CGarageManager::ms_garages[0];
    CObjectEntity* nearDoor = Door(5.0f, 1.0f, 0.0f);
    CObjectEntity* farDoor = Door(5.0f, -1.0f, 0.0f);
    CObjectEntity* stranger = Door(5.0f, 4.0f, 0.0f);   // belongs to no garage yet
    nearDoor->garageIndex = farDoor->garageIndex = 0;
    CObjectEntity* first = nullptr;
    CObjectEntity* second = nullptr;
    // The stranger is 1 from the centre and nearDoor 4, yet nearDoor comes first: a door must
    // carry this garage's index before distance counts. farDoor, 6 away, comes second.
    const CVec3 centre = CGarage::FindNearestDoors(&g, first, second);
    EXPECT_EQ(first, nearDoor);
    EXPECT_EQ(second, farDoor);
    EXPECT_FLOAT_EQ(centre.x, 5.0f);
    EXPECT_FLOAT_EQ(centre.y, 5.0f);
    (void)stranger;
    const struct {
        bool opening;
        float from;
        // The pairs cover setting off and arriving in each direction: 0.995 + 0.011 passes 1, and
        // 0.005 - 0.013 passes 0. The event number labels a failure; the value compared is the
        // time the emitter noted.
        int32_t event;
    } steps[] = {{true, 0.2f, 159}, {true, 0.995f, 160}, {false, 0.5f, 161}, {false, 0.005f, 162}};
    // Each step's event reaches the garage's door emitter, which notes its time.
    uint32_t now = 5000;
    for (const auto& s : steps) {
        // A new time for each step means that a step which raised no event would still show the
        // previous time and fail.
        now += 10;
        CFrameClock::gameTimeMs = now;
        g.door = s.from;
        s.opening ? g.StepDoorOpening() : g.StepDoorClosing();
        EXPECT_EQ(g.doorSound.lastEventTime, now) << s.event;
    }
}

TEST_F(GarageManagerTest, TheMessageIsKeptAgainstEarlyRepeatsAndStretchedByLaterOnes)
{
    struct Step {
        uint32_t at;
        const char* key;
        uint32_t duration;
        uint32_t start, end;
        int32_t number1;
    };
    // t = 100000: first request; a repeat within 500 ms changes nothing; a later one keeps the message until 3500 ms
    // after it; another key starts over; a request after the window starts over.
    const Step steps[] = {
        {100000, "GA_1", 4000, 100000, 104000, 1},
        {100500, "GA_1", 9000, 100000, 104000, 2},
        {100600, "GA_1", 4000, 100100, 104100, 3},
        {101000, "GA_2", 2000, 101000, 103000, 4},
        {104000, "GA_2", 4000, 104000, 108000, 5},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        CFrameClock::gameTimeMs = s.at;
        CGarageManager::ShowMessage(s.key, static_cast<int32_t>(s.at - 100000) / 100 + 1, s.duration, -1);
        EXPECT_STREQ(CGarageManager::messageKey, s.key);
        EXPECT_EQ(CGarageManager::messageStart, s.start);
        EXPECT_EQ(CGarageManager::messageEnd, s.end);
    }
    // The last request passes 4000 / 100 + 1 = 41.
    EXPECT_EQ(CGarageManager::messageNumber1, 41);
    // Drawing once the window has passed forgets the key.
    CFrameClock::gameTimeMs = 108000;
    CGarageManager::DrawMessage();
    EXPECT_STREQ(CGarageManager::messageKey, "");
}

TEST_F(GarageManagerTest, OneGarageIsTidiedEverySixteenthFrameByTheCamerasDistance)
{
    Square(16, 0.0f, 0.0f);
    Square(16, 100.0f, 0.0f);
    // The index is advanced before it is used, so 0 here makes garage 1 the next one tidied.
    CGarageManager::tidyIndex = 0;
    auto wreck = [&](float x, float y) {
        CVehicleEntity* v = Car(x, y);
        v->SetStatus(VEHICLE_STATUS_WRECKED);
        return v;
    };
    // The camera far from garage 1: wrecks and overturned cars inside go, a wreck outside stays.
    CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
    wreck(105.0f, 5.0f);
    CVehicleEntity* overturned = Car(103.0f, 3.0f);
    overturned->m_matrix->up = CVec3(0.0f, 0.0f, -1.0f);
    wreck(120.0f, 5.0f);
    Car(107.0f, 7.0f);   // a sound car stays
    // Tidying falls on frames that leave 12 when divided by 16, which is why 11 does nothing while
    // 12 and, further down, 28 do.
    CFrameClock::frameCounter = 11;
    CGarageManager::Update();
    EXPECT_EQ(LiveVehicles(), 4) << "frame 11 tidies nothing";
    CFrameClock::frameCounter = 12;
    CGarageManager::Update();
    EXPECT_EQ(CGarageManager::tidyIndex, 1);
    EXPECT_EQ(LiveVehicles(), 2);

    // The camera near garage 0 (tidied again after 49 more turns): while the garage is open only wrecks with a sphere
    // wholly outside go; once shut every touching wreck goes.
    CGameCamera::cameraMatrix.position = CVec3(5.0f, 5.0f, 0.0f);
    // Advancing from 49 wraps round to 0.
    CGarageManager::tidyIndex = 49;
    CGarageManager::ms_garages[0].state = CGarage::STATE_OPEN;
    // Front spheres are centred at 6.5, 11 and 13. The second still reaches the wall at 10, so it
    // is not wholly outside; the third ends at 12 and is. With the two cars left from before there
    // are five vehicles, and the open garage loses one.
    wreck(5.0f, 5.0f);
    wreck(5.0f, 9.5f);    // its front sphere reaches the grown volume's edge
    wreck(5.0f, 11.5f);   // touching, its front sphere wholly outside
    CFrameClock::frameCounter = 28;
    CGarageManager::ms_garages[0].type = 19;   // a plain door: no storing while it is open
    CGarageManager::Update();
    EXPECT_EQ(CGarageManager::tidyIndex, 0);
    EXPECT_EQ(LiveVehicles(), 4);
    CGarageManager::ms_garages[0].state = CGarage::STATE_CLOSED;
    // The frame counter is still 28, so this update tidies again once the index is put back. Both
    // remaining wrecks touch the shut garage and go, leaving the wreck at x 120 and the sound car.
    CGarageManager::tidyIndex = 49;
    CGarageManager::Update();
    EXPECT_EQ(LiveVehicles(), 2);
}

TEST_F(GarageManagerTest, FarChecksOfDeliveryGaragesRunOnEveryThirtySecondFrame)
{
    Square(1, 0.0f, 0.0f);
    Square(36, 50.0f, 0.0f);
    for (CGarage* g : {&CGarageManager::ms_garages[0], &CGarageManager::ms_garages[1]}) {
        g->state = CGarage::STATE_OPEN;
        g->door = 1.0f;
    }
    ped->SetPosition(CVec3(500.0f, 500.0f, 0.0f));   // far from both
    // None of these is a multiple of 32, so a distant player changes nothing yet; 64 is one, and a
    // single update then starts both doors closing.
    for (uint32_t frame : {1u, 16u, 31u, 33u}) {
        CFrameClock::frameCounter = frame;
        CGarageManager::Update();
    }
    EXPECT_EQ(CGarageManager::ms_garages[0].state, CGarage::STATE_OPEN);
    EXPECT_EQ(CGarageManager::ms_garages[1].state, CGarage::STATE_OPEN);
    CFrameClock::frameCounter = 64;
    CGarageManager::Update();
    EXPECT_EQ(CGarageManager::ms_garages[0].state, CGarage::STATE_CLOSING);
    EXPECT_EQ(CGarageManager::ms_garages[1].state, CGarage::STATE_CLOSING);
    EXPECT_TRUE(CGarageManager::ms_garages[0].flags & CGarage::FLAG_CLOSED_WITHOUT_TARGET);
}

TEST_F(GarageManagerTest, ThePlayerIsFoundInsideAGarageForTheCamera)
{
    Square(19, 0.0f, 0.0f);
    Square(19, 20.0f, 0.0f);
    CGarageManager::ms_garages[1].flags |= CGarage::FLAG_NOT_DETECTED;
    ped->SetPosition(CVec3(5.0f, 5.0f, 0.5f));
    CGarageManager::Update();
    EXPECT_TRUE(CGarageManager::IsPlayerInGarage());
    EXPECT_EQ(CGameCamera::garageLink[0], &CGarageManager::ms_garages[0]);
    EXPECT_EQ(CGameCamera::garageLink[1], nullptr) << "on foot";

    // A car across the first garage's doorway gives the second link only.
    CVehicleEntity* car = Car(5.0f, 10.5f);
    EnterVehicle(car);
    ped->SetPosition(CVec3(5.0f, 10.5f, 0.5f));
    CGarageManager::Update();
    EXPECT_FALSE(CGarageManager::IsPlayerInGarage());
    EXPECT_EQ(CGameCamera::garageLink[0], nullptr);
    EXPECT_EQ(CGameCamera::garageLink[1], &CGarageManager::ms_garages[0]);
    EXPECT_EQ(CGarageManager::previousGarage, &CGarageManager::ms_garages[0]);

    // Nothing at all happens while the two-player game runs.
    CPlayerRecord::ms_players[1].ped = ped;
    ASSERT_TRUE(CTwoPlayerGame::IsActive());
    // An update that ran would clear this, as the one above did with the player in the same spot.
    // Finding it still set shows that the update returned early.
    CGarageManager::playerInGarage = 1;
    CGarageManager::Update();
    EXPECT_TRUE(CGarageManager::IsPlayerInGarage());
    // The fixture's TearDown resets the first player's fields, so the second ped is taken back
    // here. Left set, it would point at a deleted ped.
    CPlayerRecord::ms_players[1].ped = nullptr;
}

TEST_F(GarageManagerTest, ScriptServicesFindRetypeActivateAndTarget)
{
    ASSERT_EQ(Square(19, 0.0f, 0.0f, 10.0f, "MyGarageLong"), 0);
    Square(11, 20.0f, 0.0f, 10.0f, "other");
    // Names keep seven characters plus the terminator. A lookup ignores case but needs the whole
    // stored name, so the prefix "oth" finds nothing.
    EXPECT_STREQ(CGarageManager::ms_garages[0].name, "MyGarag");
    EXPECT_EQ(CGarageManager::FindByName("mygarag"), 0);
    EXPECT_EQ(CGarageManager::FindByName("OTHER"), 1);
    EXPECT_EQ(CGarageManager::FindByName("oth"), -1);
    EXPECT_EQ(CGarageManager::FindByName("nothere"), -1);

    // Retyping: services open, type 43 keeps state and door, others shut.
    struct Retype {
        int32_t type;
        uint8_t state;
        float door;
    };
    // The order of the rows matters. Type 43 is checked once after a retype that opened the garage
    // and once after one that shut it, and it keeps what the row before it left.
    for (const Retype& r : {Retype{5, CGarage::STATE_OPEN, 1.0f}, Retype{43, CGarage::STATE_OPEN, 1.0f},
                            Retype{16, CGarage::STATE_CLOSED, 0.0f}, Retype{43, CGarage::STATE_CLOSED, 0.0f}}) {
        CGarageManager::SetType(0, r.type);
        EXPECT_EQ(CGarageManager::ms_garages[0].state, r.state) << r.type;
        EXPECT_EQ(CGarageManager::ms_garages[0].door, r.door) << r.type;
    }

    // Open and close by state; a deactivated closed garage stands still; activating type 11 opens it.
    CGarage& g = CGarageManager::ms_garages[0];
    g.type = 19;
    g.Open();
    EXPECT_EQ(g.state, CGarage::STATE_OPENING);
    // In this state both calls are ignored, and the garage counts as open.
    g.state = CGarage::STATE_SERVICED;
    g.Open();
    g.Close();
    EXPECT_EQ(g.state, CGarage::STATE_SERVICED);
    EXPECT_TRUE(CGarageManager::IsOpen(0));
    g.state = CGarage::STATE_OPEN;
    g.Close();
    EXPECT_EQ(g.state, CGarage::STATE_CLOSING);
    CGarageManager::Deactivate(1);
    Frames(3);
    EXPECT_TRUE(CGarageManager::IsClosed(1));
    CGarageManager::Activate(1);
    EXPECT_EQ(CGarageManager::ms_garages[1].state, CGarage::STATE_OPENING);

    // A target given to a garage holding a delivered vehicle sends it back to closed; the target is tracked.
    CVehicleEntity* car = Car(50.0f, 50.0f);
    g.state = CGarage::STATE_CLOSED_WITH_VEHICLE;
    CGarageManager::SetTargetCar(0, car);
    EXPECT_EQ(g.state, CGarage::STATE_CLOSED);
    EXPECT_EQ(g.targetVehicle, car);
    // Deleting the target must null the garage's pointer, since the garage tracks the vehicle and
    // does not own it.
    CWorldGrid::RemoveEntity(car);
    delete car;
    EXPECT_EQ(g.targetVehicle, nullptr);
}

TEST_F(GarageManagerTest, TheTableRefusesAFiftyFirstGarage)
{
    for (int32_t i = 0; i < 50; ++i)
        ASSERT_EQ(Square(19, static_cast<float>(i) * 20.0f, 0.0f), i);
    // The refused garage leaves no trace: the count stays at 50, and a point inside the square it
    // would have covered belongs to no garage.
    EXPECT_EQ(Square(19, 5000.0f, 0.0f), -1);
    EXPECT_EQ(CGarageManager::ms_count, 50u);
    EXPECT_FALSE(CGarageManager::IsPointInAnyGarage(CVec3(5005.0f, 5.0f, 1.0f)));
}

TEST_F(GarageManagerTest, ResetAndRespawnSettleStatesAndDoors)
{
    // The rows of both expected tables below follow this order.
    const int32_t types[] = {0, 1, 5, 13, 16, 43};
    for (int32_t t : types)
        Square(t, static_cast<float>(t) * 20.0f, 0.0f);
    for (uint32_t i = 0; i < CGarageManager::ms_count; ++i) {
        CGarage& g = CGarageManager::ms_garages[i];
        g.door = 0.5f;
        g.state = CGarage::STATE_OPENING;
        g.timer = 99;
        g.flags = 0xFF;
        // Overwriting the type shows that the reset brings back the one each garage was added
        // with.
        g.type = 19;
    }
    CGarageManager::respraysDisabled = 1;
    CGarageManager::ms_storedCars[3][1].model = kGarCar;
    CGarageManager::ResetGarages();
    // Types 0 and 13 have their state reset but keep the door at 0.5, type 5 comes to rest open,
    // and the others are shut with the door at 0.
    const struct {
        uint8_t state;
        float door;
    } rest[] = {{0, 0.5f}, {0, 0.0f}, {1, 1.0f}, {0, 0.5f}, {0, 0.0f}, {0, 0.0f}};
    for (uint32_t i = 0; i < CGarageManager::ms_count; ++i) {
        const CGarage& g = CGarageManager::ms_garages[i];
        SCOPED_TRACE(types[i]);
        EXPECT_EQ(g.type, types[i]);
        EXPECT_EQ(g.state, rest[i].state);
        EXPECT_EQ(g.door, rest[i].door);
        EXPECT_EQ(g.timer, 0u);
        // From 0xFF to 0x79, bits 1, 2 and 7 are the ones cleared.
        EXPECT_EQ(g.flags, 0x79) << "bits 0, 3, 4, 5 kept, bit 6 gained";
    }
    EXPECT_EQ(CGarageManager::respraysDisabled, 0);
    EXPECT_TRUE(CGarageManager::ms_storedCars[3][1].IsEmpty());

    // After a respawn moving doors of ordinary garages close and service garages open.
    for (uint32_t i = 0; i < CGarageManager::ms_count; ++i)
        CGarageManager::ms_garages[i].state = CGarage::STATE_OPENING;
    // Starting the service garage shut shows that a respawn sets it opening, not just that it lets
    // a moving door carry on.
    CGarageManager::ms_garages[2].state = CGarage::STATE_CLOSED;
    CGarageManager::messageEnd = 200000;
    CGarageManager::SettleDoorsOnRespawn();
    // 2 is closing and 3 is opening. Types 0 and 13 are left opening as they were, type 5 goes
    // from closed to opening, and types 1, 16 and 43 turn round and close.
    const uint8_t settled[] = {3, 2, 3, 3, 2, 2};
    for (uint32_t i = 0; i < CGarageManager::ms_count; ++i)
        EXPECT_EQ(CGarageManager::ms_garages[i].state, settled[i]) << types[i];
    EXPECT_EQ(CGarageManager::messageEnd, 0u);
}

TEST_F(GarageManagerTest, DoorObjectsFindTheirGarageAndFollowItsDoor)
{
    Square(19, 0.0f, 0.0f);                                                    // floor centre (5, 5, 0)
    Square(44, 0.0f, 12.0f);                                                   // floor centre (5, 17, 0)
    CGarageManager::AddGarage(19, "swing", 1, 40.0f, 0.0f, 0.0f, 50.0f, 0.0f, 40.0f, 10.0f, 4.0f);
    CObjectEntity* lifting = Door(5.0f, 10.5f, 0.0f);   // within 7 of both, nearer the first
    CObjectEntity* sinking = Door(5.0f, 12.0f, 0.0f);
    CObjectEntity* swinging = Door(45.0f, 0.0f, 0.0f);
    CObjectEntity* lost = Door(-20.0f, -20.0f, 0.0f);
    CObjectEntity* unplaced = Door(4.0f, 10.5f, 0.7f, false);
    // The nearest floor centre decides. The first door is 5.5 from garage 0 and 6.5 from garage 1;
    // the second is 7 and 5 away.
    EXPECT_EQ(CGarageManager::FindGarageForDoor(lifting), 0);
    EXPECT_EQ(CGarageManager::FindGarageForDoor(sinking), 1);
    CGarageManager::ms_garages[0].door = 1.0f;
    CGarageManager::ms_garages[1].door = 0.5f;
    CGarageManager::ms_garages[2].door = 1.0f;
    CGarageManager::ms_garages[0].flags = 0;
    CGarageManager::ms_garages[1].flags = CGarage::FLAG_DOOR_COLLIDES;
    // Every frame the door is put where the garage's door stands, measured from its placed position.
    for (int32_t frame = 0; frame < 2; ++frame)
        for (CObjectEntity* o : {lifting, sinking, swinging, lost, unplaced})
            CGarageManager::UpdateDoorObject(o);
    // The travel is the door's height of 4 less 0.1. Fully open, an ordinary door rises 3.9 / 1.1
    // = 3.545; type 44 moves down instead, 1.95 when half open; a swinging door rises 3.9 * 0.48 =
    // 1.872 as it turns.
    const float h = 4.0f - 0.1f;
    EXPECT_EQ(lifting->garageIndex, 0);
    EXPECT_NEAR(lifting->GetPosition().z, h / 1.1f, 1e-5f);
    EXPECT_FALSE(lifting->HasFlag(ENTITY_FLAG_USES_COLLISION));
    EXPECT_NEAR(sinking->GetPosition().z, -h * 0.5f, 1e-5f);
    EXPECT_TRUE(sinking->HasFlag(ENTITY_FLAG_USES_COLLISION));
    EXPECT_NEAR(swinging->GetPosition().z, h * 0.48f, 1e-5f);
    EXPECT_NEAR(swinging->m_matrix->up.z, 0.0f, 1e-5f) << "swung a quarter turn";
    EXPECT_EQ(lost->garageIndex, -1);
    EXPECT_EQ(lost->GetPosition().z, 0.0f);
    // A door made from no dummy has no placed position: it belongs to its garage and stays where it is.
    EXPECT_EQ(unplaced->garageIndex, 0);
    EXPECT_EQ(unplaced->GetPosition(), CVec3(4.0f, 10.5f, 0.7f));
}

TEST_F(GarageManagerTest, TheSaveBlockIsWrittenAndReadByteForByte)
{
    Square(5, 0.0f, 0.0f, 10.0f, "spray");
    Square(19, 20.0f, 0.0f, 10.0f, "plain");
    CGarageManager::ms_garages[1].state = CGarage::STATE_OPEN;
    CGarageManager::ms_garages[1].timer = 0x01020304;
    CGarageManager::freeBombs = 1;
    CGarageManager::freeResprays = 2;
    CGarageManager::respraysDisabled = 3;
    // Distinct values in each field make a misplaced or mis-sized one show up at the offsets
    // checked below.
    for (int32_t i = 0; i < CGarageManager::kCounters; ++i)
        CGarageManager::counters[i] = 100 + i;
    CGarageManager::lastFullMessageTime = 0xAABBCCDD;
    CGarageManager::ms_storedCars[3][1].model = 0x1234;
    CGarageManager::ms_storedCars[3][1].colours[2] = 77;

    std::vector<uint8_t> block(static_cast<size_t>(CGarageManager::SaveBlockSize()));
    // The header is 39 bytes: the count in 4, three single bytes, seven 4-byte counters from 7 to
    // 34 and the message time in 4. The store is 80 records of 64 bytes, and each of the two
    // garages takes 80.
    ASSERT_EQ(block.size(), 39u + 5120u + 160u);
    ASSERT_EQ(CGarageManager::Save(block.data()), static_cast<int32_t>(block.size()));
    EXPECT_EQ(GarRead<uint32_t>(block, 0), 2u);
    EXPECT_EQ(block[4], 1);
    EXPECT_EQ(block[5], 2);
    EXPECT_EQ(block[6], 3);
    EXPECT_EQ(GarRead<int32_t>(block, 7), 100);
    EXPECT_EQ(GarRead<int32_t>(block, 7 + 24), 106);
    EXPECT_EQ(GarRead<uint32_t>(block, 35), 0xAABBCCDDu);
    // The 20 tables lie side by side within each slot, so this is record 23, at 39 + 1472 = 1511.
    const size_t record = 39 + (1 * 20 + 3) * 64;   // record 1 of table 3, slot-major
    EXPECT_EQ(GarRead<uint16_t>(block, record + 18), 0x1234);
    EXPECT_EQ(block[record + 52], 77);
    const size_t garage1 = 39 + 5120 + 80;
    EXPECT_EQ(block[garage1 + 0], 19);
    EXPECT_EQ(block[garage1 + 1], CGarage::STATE_OPEN);
    EXPECT_EQ(block[garage1 + 3], 0);
    EXPECT_EQ(GarRead<float>(block, garage1 + 4), 20.0f);
    EXPECT_EQ(GarRead<float>(block, garage1 + 4 + 7 * 4), 4.0f) << "top z";
    EXPECT_EQ(GarRead<float>(block, garage1 + 4 + 11 * 4), 30.0f) << "max x";
    EXPECT_EQ(GarRead<uint32_t>(block, garage1 + 64), 0x01020304u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&block[garage1 + 68]), "plain");
    EXPECT_EQ(block[garage1 + 76], 19);

    // Reading it back into a changed table restores everything but the target, the message and the detection flag.
    CVehicleEntity* car = Car(100.0f, 100.0f);
    CGarageManager::Init();
    // A garage of another type, size and name makes anything that Load fails to overwrite visible.
    Square(43, 0.0f, 0.0f, 3.0f, "junk");
    CGarageManager::SetTargetCar(0, car);
    CGarageManager::messageStart = 1;
    CGarageManager::messageEnd = 2;
    CGarageManager::playerInGarage = 1;
    ASSERT_TRUE(CGarageManager::Load(block.data(), static_cast<int32_t>(block.size())));
    std::vector<uint8_t> again(block.size());
    CGarageManager::Save(again.data());
    // Saving again and comparing the whole block covers the fields that are not read one by one
    // above.
    EXPECT_EQ(again, block);
    EXPECT_EQ(CGarageManager::ms_garages[0].targetVehicle, nullptr);
    EXPECT_EQ(CGarageManager::messageEnd, 0u);
    EXPECT_EQ(CGarageManager::playerInGarage, 0);
    EXPECT_EQ(CGarageManager::ms_storedCars[3][1].colours[2], 77);

    // A count above 50 reads the first 50 garages.
    std::vector<uint8_t> big(39 + 5120 + 60 * 80, 0);
    const uint32_t sixty = 60;
    std::memcpy(big.data(), &sixty, 4);
    // The types run through 1 to 45 and repeat, so the last garage kept, number 49, has type 49 %
    // 45 + 1 = 5. The zero bytes after the letter end each name.
    for (int32_t i = 0; i < 60; ++i) {
        big[39 + 5120 + i * 80] = static_cast<uint8_t>(i % 45 + 1);
        big[39 + 5120 + i * 80 + 68] = 'g';
    }
    ASSERT_TRUE(CGarageManager::Load(big.data(), static_cast<int32_t>(big.size())));
    EXPECT_EQ(CGarageManager::ms_count, 50u);
    EXPECT_EQ(CGarageManager::ms_garages[49].type, 49 % 45 + 1);
    // The size follows the limited count of 50 and not the 60 in the block: 39 + 5120 + 4000 =
    // 9159.
    EXPECT_EQ(CGarageManager::SaveBlockSize(), 39 + 5120 + 50 * 80);
    EXPECT_FALSE(CGarageManager::Load(big.data(), 100)) << "too short for the header and the store";
}

} // namespace
