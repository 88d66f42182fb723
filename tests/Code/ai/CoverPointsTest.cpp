/*
 * Checks the static cover table of CCoverPoints: which cars, objects and effects get a place, when
 * they lose it, and how peds claim a place, ask for a position behind it and release it. Cars and
 * objects enter only through Update, which picks its work by the frame counter, so tests call
 * UpdateOn with chosen frames; effects are added directly. Because the table and the frame counter
 * are shared state, the fixture clears the one and restores the other around each test. A ped has
 * to claim a place with FindForPed before GetCoverPosition will answer for it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/ai/CoverPoints.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

// Bit 50 lies beyond a 32-bit integer, so the shifted one has to be 64 bits wide.
constexpr uint64_t kParkedFlag = 1ull << 50;

class CoverPointsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        // The counter is global and the tests set it freely, so its value is kept for TearDown.
        keptFrame = CFrameClock::frameCounter;
        CCoverPoints::Init();
        // The ground lies 5 below the places tested. It also serves as the owning entity for
        // effects, which need one.
        building = world.AddGround(-5.0f);
        ASSERT_TRUE(building);
    }
    void TearDown() override
    {
        // The table holds pointers to the cars and crates, so it is emptied before they are
        // deleted.
        CCoverPoints::Init();
        for (CVehicleEntity* v : vehicles)
            delete v;
        for (CObjectEntity* o : objects)
            delete o;
        CFrameClock::frameCounter = keptFrame;
    }

    // The table's update on the frame with that counter value.
    static void UpdateOn(uint32_t frame)
    {
        // Must be set before the call, since Update gathers cars on frames that leave 26 when
        // divided by 32 and objects on those that leave 28.
        CFrameClock::frameCounter = frame;
        CCoverPoints::Update();
    }
    CVehicleEntity* Car(const CVec3& at, bool parked)
    {
        auto* car = new CVehicleEntity;
        // The box reaches 1 to the sides and 2 to front and back; the corner arithmetic in the
        // tests depends on these extents.
        car->SetModelIndexOnly(world.BoxModel(CVec3(-1.0f, -2.0f, 0.0f), CVec3(1.0f, 2.0f, 1.5f)));
        car->SetPosition(at);
        // The flag is set or cleared explicitly, so a test does not depend on what the constructor
        // leaves in it.
        if (parked)
            car->vehicleFlags |= kParkedFlag;
        else
            car->vehicleFlags &= ~kParkedFlag;
        vehicles.push_back(car);
        return car;
    }
    CObjectEntity* Crate(const CVec3& at, float height)
    {
        auto* crate = new CObjectEntity;
        // Half extents are 0.5 in x and 0.3 in y. The larger one, 0.5, counts for the distance of
        // the cover position.
        crate->SetModelIndexOnly(world.BoxModel(CVec3(-0.5f, -0.3f, 0.0f), CVec3(0.5f, 0.3f, height)));
        // A test writes to the matrix directly to tip the crate, so the matrix has to exist.
        crate->EnsureMatrix();
        crate->SetPosition(at);
        objects.push_back(crate);
        return crate;
    }
    // Free places are passed over, so an entity value left in one cannot count as a match. Returns
    // the first match or null.
    static CCoverPlace* PlaceOfEntity(const CWorldEntity* e)
    {
        for (CCoverPlace& place : CCoverPoints::places)
            if (place.kind != CCoverPlace::KIND_FREE && place.entity == e)
                return &place;
        return nullptr;
    }

    TaskTestWorld world;
    CWorldEntity* building = nullptr;
    std::vector<CVehicleEntity*> vehicles;
    std::vector<CObjectEntity*> objects;
    uint32_t keptFrame = 0;
};

TEST_F(CoverPointsTest, ParkedCarsJoinOnTheirFrameAndLeaveWhenTheyMove)
{
    CVehicleEntity* parked = Car(CVec3(5.0f, 0.0f, 0.0f), true);
    Car(CVec3(8.0f, 8.0f, 0.0f), false);           // without vehicle flag 50
    Car(CVec3(0.0f, 26.0f, 0.0f), true);           // beyond 25 of the player
    // Flagged and near enough, but its speed of 0.006 is already too much to join. Each of the
    // three other cars fails a single condition.
    CVehicleEntity* rolling = Car(CVec3(-8.0f, 0.0f, 0.0f), true);
    rolling->moveSpeed = CVec3(0.006f, 0.0f, 0.0f);

    for (uint32_t f : {25u, 27u, 28u, 5u})
        UpdateOn(f);
    EXPECT_EQ(CCoverPoints::count, 0) << "cars are gathered only on frames 26 of 32";
    // 32 * 7 + 26 is 250, so the test covers the remainder rather than the plain value 26.
    UpdateOn(32 * 7 + 26);
    EXPECT_EQ(CCoverPoints::count, 1);
    const CCoverPlace* place = PlaceOfEntity(parked);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->kind, CCoverPlace::KIND_CAR);
    EXPECT_EQ(place->heading, 255);
    UpdateOn(32 * 8 + 26);
    EXPECT_EQ(CCoverPoints::count, 1) << "the same car is not added twice";

    parked->moveSpeed = CVec3(0.0f, 0.011f, 0.0f);
    // Frame 3 gathers neither cars nor objects, so this shows that places are also dropped on
    // other frames.
    UpdateOn(3);
    EXPECT_EQ(CCoverPoints::count, 0);
    EXPECT_EQ(PlaceOfEntity(parked), nullptr);
}

TEST_F(CoverPointsTest, ACarTakesTwoPedsBehindItFromTheThreat)
{
    CVehicleEntity* car = Car(CVec3(0.0f, 0.0f, 0.0f), true);
    UpdateOn(26);
    ASSERT_EQ(CCoverPoints::count, 1);
    CPedEntity* peds[3] = {world.AddPed(), world.AddPed(), world.AddPed()};
    for (CPedEntity* p : peds)
        p->SetPosition(CVec3(0.0f, -5.0f, 0.0f));
    const CVec3 threat(0.5f, 10.0f, 0.0f);

    CCoverPlace* first = CCoverPoints::FindForPed(peds[0], threat, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->entity, car);
    EXPECT_EQ(first->user1, peds[0]);
    // Asking again returns the place already held and leaves the second slot free for someone
    // else.
    EXPECT_EQ(CCoverPoints::FindForPed(peds[0], threat, false), first) << "claimed once";
    EXPECT_EQ(first->user2, nullptr);
    EXPECT_EQ(CCoverPoints::FindForPed(peds[1], threat, false), first);
    EXPECT_EQ(first->user2, peds[1]);
    EXPECT_EQ(CCoverPoints::FindForPed(peds[2], threat, false), nullptr) << "a full car is passed over";

    // The corner nearest the threat is (1, 2); the spots lie one unit along the two sides next to it, 0.75 out.
    CVec3 spot;
    ASSERT_TRUE(CCoverPoints::GetCoverPosition(first, peds[0], threat, spot));
    // The first user's base point is (0, -2), the middle of the side away from the threat. Seen
    // from the threat at (0.5, 10) it lies along (-0.5, -12), and the spot is pushed 0.75 farther
    // that way, to about (-0.03, -2.75).
    const CVec3 away = CVec3(-0.5f, -12.0f, 0.0f) * (1.0f / CVec3(-0.5f, -12.0f, 0.0f).Length());
    EXPECT_NEAR(spot.x, 0.0f + 0.75f * away.x, 1e-4f);
    EXPECT_NEAR(spot.y, -2.0f + 0.75f * away.y, 1e-4f);
    EXPECT_FALSE(CCoverPoints::GetCoverPosition(first, peds[2], threat, spot)) << "not a user";

    // ReleaseCoverPoint works from the ped's own pointer, so it is set here before the call.
    peds[0]->coverPoint = first;
    peds[0]->ReleaseCoverPoint();
    EXPECT_EQ(first->user1, nullptr);
    EXPECT_EQ(first->user2, peds[1]);
    // The new ped fills the first slot that was freed; the second user keeps his.
    EXPECT_EQ(CCoverPoints::FindForPed(peds[2], threat, false), first);
    EXPECT_EQ(first->user1, peds[2]);
}

TEST_F(CoverPointsTest, UprightObjectsJoinAndTippedOnesLeave)
{
    CObjectEntity* crate = Crate(CVec3(3.0f, 0.0f, 0.0f), 1.0f);
    Crate(CVec3(-3.0f, 0.0f, 0.0f), 2.0f);   // too tall
    // A car frame must leave objects alone.
    UpdateOn(26);
    EXPECT_EQ(CCoverPoints::count, 0);
    UpdateOn(28);
    ASSERT_EQ(CCoverPoints::count, 1);
    CCoverPlace* place = PlaceOfEntity(crate);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->kind, CCoverPlace::KIND_OBJECT);

    // Behind the object from the threat: its half extent (the larger of max x and max y) plus 0.4.
    CPedEntity* ped = world.AddPed();
    ped->SetPosition(CVec3(3.0f, -3.0f, 0.0f));
    // Claimed first, because the position is given only to a user of the place.
    ASSERT_EQ(CCoverPoints::FindForPed(ped, CVec3(3.0f, 10.0f, 0.0f), false), place);
    CVec3 spot;
    ASSERT_TRUE(CCoverPoints::GetCoverPosition(place, ped, CVec3(3.0f, 10.0f, 0.0f), spot));
    EXPECT_FLOAT_EQ(spot.x, 3.0f);
    // 0.5 + 0.4 = 0.9 from the crate's middle, on the side away from the threat at y 10.
    EXPECT_FLOAT_EQ(spot.y, -0.9f);

    // An upright crate has 1 here; 0.85 is tipped far enough to lose the place at the next update.
    crate->m_matrix->up.z = 0.85f;
    UpdateOn(1);
    EXPECT_EQ(CCoverPoints::count, 0);
    // The pointer still leads into the static table, but the place it names is free now and must
    // be refused.
    EXPECT_FALSE(CCoverPoints::IsValidAgainst(place, 3.0f, 10.0f, 0.0f));
}

TEST_F(CoverPointsTest, NearPlacesAreRefusedAndEffectsFaceTheirThreat)
{
    const CVec3 a(0.0f, 0.0f, 0.0f);
    CCoverPoints::Add(CCoverPlace::KIND_EFFECT, building, &a, 10);
    // The order of the rows matters, since an accepted place stays and can refuse later ones.
    // Headings are bytes with 256 to a full turn: from 10 to 240 is 230 one way but only 26 the
    // other, which is still too close, while 10 to 50 is 40 and is accepted.
    const struct {
        CVec3 at;
        uint8_t heading;
        bool added;
    } cases[] = {
        {CVec3(1.5f, 0.0f, 0.0f), 30, false},    // 1.5 away, headings 20 apart
        {CVec3(1.5f, 0.0f, 0.0f), 240, false},   // 26 apart the other way round
        {CVec3(1.5f, 0.0f, 0.0f), 50, true},     // 40 apart
        {CVec3(0.0f, 0.7f, 0.0f), 138, false},   // within 0.8 whatever the heading
        {CVec3(0.0f, -2.5f, 0.0f), 10, true},
    };
    int32_t expected = 1;
    for (const auto& c : cases) {
        CCoverPoints::Add(CCoverPlace::KIND_EFFECT, building, &c.at, c.heading);
        expected += c.added ? 1 : 0;
        EXPECT_EQ(CCoverPoints::count, expected) << c.at.x << " " << c.at.y << " " << int(c.heading);
    }
    // At distance 0 the heading does not help, although 128 and 10 are 118 apart.
    CCoverPoints::Add(CCoverPlace::KIND_EFFECT, building, &a, 128);
    EXPECT_EQ(CCoverPoints::count, expected) << "the same position";

    // Only effects facing the threat are chosen. Heading byte 128 faces -y; 0 faces +y.
    CCoverPoints::Init();
    const CVec3 away(0.0f, 0.0f, 0.0f), toward(6.0f, 0.0f, 0.0f);
    CCoverPoints::Add(CCoverPlace::KIND_EFFECT, building, &away, 128);
    CCoverPoints::Add(CCoverPlace::KIND_EFFECT, building, &toward, 0);
    CPedEntity* ped = world.AddPed();
    // The ped is 1 from the effect facing away and about 6 from the other, so choosing by distance
    // alone would pick the wrong one.
    ped->SetPosition(CVec3(0.0f, -1.0f, 0.0f));
    const CVec3 threat(0.0f, 20.0f, 0.0f);
    CCoverPlace* place = CCoverPoints::FindForPed(ped, threat, false);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->heading, 0) << "the nearer effect faces away";
    EXPECT_TRUE(CCoverPoints::IsValidAgainst(place, threat.x, threat.y, threat.z));
    // The first effect added after Init took place 0, the one that faces away from the threat.
    EXPECT_FALSE(CCoverPoints::IsValidAgainst(&CCoverPoints::places[0], threat.x, threat.y, threat.z));
    CVec3 spot;
    ASSERT_TRUE(CCoverPoints::GetCoverPosition(place, ped, threat, spot));
    EXPECT_EQ(spot.x, 6.0f);

    // With the stay-near flag a place 4 or more farther from the threat than the ped is passed over.
    CCoverPoints::ReleaseUser(place, ped);
    CPedEntity* other = world.AddPed();
    // This ped is 12 from the threat and the place is 20 from it. That is 8 farther, beyond the
    // limit of 4, so only the call without the flag finds it.
    other->SetPosition(CVec3(6.0f, 8.0f, 0.0f));
    const CVec3 ahead(6.0f, 20.0f, 0.0f);
    EXPECT_EQ(CCoverPoints::FindForPed(other, ahead, true), nullptr);
    EXPECT_EQ(CCoverPoints::FindForPed(other, ahead, false), place);
}

} // namespace
