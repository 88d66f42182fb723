/*
 * Runs the random traffic generator as whole frames, as single attempts and as bare model choices,
 * and checks the vehicles and counters that come out. A test lays a small road and ground, sets
 * static game state such as cheats, wanted level, camera or zone, and then reseeds the random
 * generator so that the outcome is repeatable. Because that state is static, tests put values back
 * at the end and delete the traffic of one pass before starting the next. The population tests
 * feed the generator from zone data through CPedSpawner::UpdateTargets instead of publishing
 * numbers by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TrafficFixture.h"

namespace {

using TrafficGenerationTest = TrafficFixture;

// How many generation attempts the last call made: with an ordinary car list that yields nothing, every attempt past
// the caps draws exactly one random value (the class draw) and stops.
int32_t AttemptsMadeSince(uint32_t seed)
{
    // Takes one more value from the stream, rewinds to the seed and counts how many values come
    // before the same one. If the code under test drew 2 values, `next` is the third, found at k =
    // 2. The result is right only if the seed was set just before that code ran and no earlier
    // draw happens to equal `next`.
    const int32_t next = GameRandom();
    GameRandomSeed(seed);
    for (int32_t k = 0; k < 1000; ++k)
        if (GameRandom() == next)
            return k;
    // Reached when the value does not turn up within the first 1000 draws, far more than the 100
    // of the burst.
    return -1;
}

TEST_F(TrafficGenerationTest, UpdateRunsTheBurstAfterACutsceneAndTwoAttemptsBelowTheCap)
{
    m_ordinary.Clear();   // attempts choose nothing, so each is one draw
    // Seeding and counting must use the same seed, with nothing but the update between them, or
    // the count means nothing.
    auto frame = [](uint32_t seed) {
        GameRandomSeed(seed);
        CTrafficControl::Update();
        return AttemptsMadeSince(seed);
    };

    // The next four frames form one sequence, each relying on the countdown the previous one left.
    // The cutscene frame sets it to 2, the first frame afterwards still makes no attempt, the
    // second makes 100, and from then on the usual 2 come back.
    CCutscenePlayer::cutsceneRunning = 1;
    CTrafficControl::burstCountdown = 0;
    EXPECT_EQ(frame(3), 0) << "nothing while a cutscene plays";
    EXPECT_EQ(CTrafficControl::burstCountdown, 2);
    CCutscenePlayer::cutsceneRunning = 0;
    // Cleared here so that the 20 seen later can only have been written by the burst frame.
    CParkedCarSpawners::spawnAllFrames = 0;
    EXPECT_EQ(frame(4), 0) << "the first frame after it";
    EXPECT_EQ(CParkedCarSpawners::spawnAllFrames, 0);
    EXPECT_EQ(frame(5), 100) << "then the burst";
    EXPECT_EQ(CParkedCarSpawners::spawnAllFrames, 20);
    EXPECT_EQ(frame(6), 2);

    // Each row breaks at most one rule. 44 against 45 vehicles pins the exact limit, while the war
    // and interior rows keep the count at 0 so that it cannot be what stops the attempts.
    struct Case {
        const char* what;
        int32_t randomCount;
        uint8_t war, area;
        int32_t attempts;
    } cases[] = {
        {"44 random vehicles", 44, 0, 0, 2},
        {"45 random vehicles", 45, 0, 0, 0},
        {"a gang war", 0, 1, 0, 0},
        {"inside an interior", 0, 0, 3, 0},
    };
    for (const Case& c : cases) {
        // The caps of an attempt are lifted so that only the update's own rules decide.
        CTrafficControl::randomVehicleCount = c.randomCount;
        CTrafficControl::maxRandomVehicles = 100;
        PublishPopulation(100);
        CGangWarManager::fightState = c.war;
        currentArea = c.area;
        EXPECT_EQ(frame(7), c.attempts) << c.what;
    }
    // These are static values that would otherwise stop traffic in whatever runs next.
    CGangWarManager::fightState = 0;
    currentArea = 0;
    CTrafficControl::randomVehicleCount = 0;
}

TEST_F(TrafficGenerationTest, TheRiotShortensTheChaseTimerAndTheTimerCountsDownInSeconds)
{
    // With no model to choose, the update's attempts make no vehicles and only the timer matters.
    m_ordinary.Clear();
    CTrafficControl::chaseTimer = 500.0f;
    CFrameClock::timeStep = 2.5f;
    CTrafficControl::Update();
    // A time step of 2.5 takes off 2.5 / 50 = 0.05.
    EXPECT_FLOAT_EQ(CTrafficControl::chaseTimer, 500.0f - 0.05f);
    CCheatCodes::flags[CRestrictedAreas::kRiotCheat] = 1;   // the player counts as in a riot
    CTrafficControl::Update();
    // The timer stood at 499.95, above the whole range, so it passes only if the riot brought it
    // down. The lower bound allows for the countdown of the same update having already taken its
    // 0.05.
    EXPECT_GE(CTrafficControl::chaseTimer, 240.0f - 0.05f);
    EXPECT_LT(CTrafficControl::chaseTimer, 480.0f);
}

TEST_F(TrafficGenerationTest, TheRiotSendsPoliceCarsUnlessItsSecondFlagIsSet)
{
    AddGround(-50, 0, 0, 150);
    Street();
    CCheatCodes::flags[CRestrictedAreas::kRiotCheat] = 1;
    for (const uint8_t second : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(static_cast<int>(second));
        CRestrictedAreas::secondRiotFlag = second;
        std::vector<CVehicleEntity*> made;
        // Some traffic must exist in both passes, otherwise "no police" with the second flag set
        // would hold for an empty street too.
        ASSERT_GT(MadeOver(40, &made), 0);
        int32_t police = 0;
        for (CVehicleEntity* v : made)
            police += v->IsPoliceModel() ? 1 : 0;
        // Works both ways: with the flag clear at least one police car is required, with it set
        // not a single one is allowed.
        EXPECT_EQ(police == 0, second != 0) << police << " police cars";
        DeleteTraffic();
    }
    CRestrictedAreas::secondRiotFlag = 0;
    CCheatCodes::flags[CRestrictedAreas::kRiotCheat] = 0;
}

TEST_F(TrafficGenerationTest, AStreetGivesCarsThatFaceAndApproachTheFocus)
{
    AddGround(-50, 0, 0, 150);
    Street();
    std::vector<CVehicleEntity*> made;
    ASSERT_GT(MadeOver(40, &made), 0);
    for (CVehicleEntity* v : made) {
        const CVec3 p = v->GetPosition();
        // The street runs along y = 0, so this keeps the car within 6 units of its axis.
        EXPECT_NEAR(p.y, 0.0f, 6.0f);
        EXPECT_LE(std::hypot(p.x, p.y), 45.0f) << "out of view only close by";
        EXPECT_EQ(v->creationSource, 1);
        EXPECT_EQ(v->driveState.driveMission, DriveMission::Cruise);
        EXPECT_GT(v->m_matrix->forward.x, 0.9f) << "driving towards the focus";
        EXPECT_GE(v->driveState.cruiseSpeed, 13);
        EXPECT_TRUE(v->GetStatus() == VEHICLE_STATUS_TRAFFIC || v->GetStatus() == VEHICLE_STATUS_PHYSICS);
    }
    // The vehicles handed back in `made` are still alive here, so the counter has to match them
    // one for one.
    EXPECT_EQ(CTrafficControl::randomVehicleCount, static_cast<int32_t>(made.size()));
}

TEST_F(TrafficGenerationTest, TheFastTrafficCheatMakesRecklessDriversThePoliceMayTackle)
{
    AddGround(-50, 0, 0, 150);
    Street();
    for (const bool cheat : {false, true}) {
        SCOPED_TRACE(cheat);
        CCheatCodes::flags[38] = cheat ? 1 : 0;
        std::vector<CVehicleEntity*> made;
        ASSERT_GT(MadeOver(30, &made), 0);
        int32_t drivers = 0;
        for (CVehicleEntity* v : made) {
            // Police cars are left out of both the reckless and the driver checks, and they do not
            // add to `drivers`.
            if (v->IsPoliceModel())
                continue;
            // Without the cheat a rare fast driver still comes, but its driver is not marked outside the riot.
            if (cheat) {
                EXPECT_TRUE(v->HasVehicleFlag(VehicleFlag::recklessDriver));
                EXPECT_EQ(v->driveState.driveStyle, DriveStyle::Evasive);
            }
            if (v->driver) {
                ++drivers;
                EXPECT_EQ(v->driver->HasPedFlag(PED_FLAG2_RECKLESS_DRIVER), cheat);
            }
        }
        // Guards the flag check above, which would pass unnoticed if none of the cars had a
        // driver.
        EXPECT_GT(drivers, 0);
        DeleteTraffic();
    }
    CCheatCodes::flags[38] = 0;
}

TEST_F(TrafficGenerationTest, TheSameSeedGivesTheSameVehicle)
{
    AddGround(-50, 0, 0, 150);
    Street();
    int32_t seed = 0;
    // A single attempt may well make nothing, so this looks for the first seed that yields a
    // vehicle. Seeds start at 1 because 0 stands for "not found yet" and also ends the loop.
    for (int32_t s = 1; s < 200 && !seed; ++s) {
        GameRandomSeed(static_cast<uint32_t>(s));
        CTrafficControl::GenerateRandomVehicle();
        if (LiveVehicles() > 0)
            seed = s;
        DeleteTraffic();
    }
    ASSERT_NE(seed, 0);
    CVec3 first(0.0f, 0.0f, 0.0f);
    for (int32_t run = 0; run < 2; ++run) {
        GameRandomSeed(static_cast<uint32_t>(seed));
        CTrafficControl::GenerateRandomVehicle();
        std::vector<CVehicleEntity*> made;
        CollectTraffic(&made);
        ASSERT_EQ(made.size(), 1u);
        if (run == 0)
            first = made[0]->GetPosition();
        else
            EXPECT_TRUE(made[0]->GetPosition() == first);
        DeleteTraffic();
    }
}

TEST_F(TrafficGenerationTest, AttemptRefusals)
{
    // Rows come in pairs around a limit. The two rises, 19.5 and 20.5, sit on either side of half
    // the link's length, and the bus and the bicycle swap outcomes between one lane and two.
    struct Case {
        const char* what;
        bool deadEnd;
        float rise;
        uint8_t lanes;
        int32_t model;
        bool inView, topDown, fullPool;
        bool makesSome;
    } cases[] = {
        {"an ordinary street", false, 0, 1, kCar, false, false, false, true},
        {"node A with a single link", true, 0, 1, kCar, false, false, false, false},
        {"a link rising just under half its length", false, 19.5f, 1, kCar, false, false, false, true},
        {"a link rising over half its length", false, 20.5f, 1, kCar, false, false, false, false},
        {"no lane towards B", false, 0, 0, kCar, false, false, false, false},
        {"a bus on one lane", false, 0, 1, kBus, false, false, false, false},
        {"a bus on two lanes", false, 0, 2, kBus, false, false, false, true},
        {"a bicycle on two lanes", false, 0, 2, kBicycle, false, false, false, false},
        {"a bicycle on one lane", false, 0, 1, kBicycle, false, false, false, true},
        {"the near point in view", false, 0, 1, kCar, true, false, false, false},
        {"straight down, in view", false, 0, 1, kCar, true, true, false, false},
        {"straight down, out of view", false, 0, 1, kCar, false, true, false, true},
        {"a full pool", false, 0, 1, kCar, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilds the fixture by hand so that each row gets its own road. The calls stay
        // balanced: the first TearDown answers the framework's SetUp, and the framework's final
        // TearDown answers the last SetUp. The road writer is replaced in between, or the new
        // street would be added to the nodes of the previous row.
        TearDown();
        w = testkit::RoadNetworkWriter();
        SetUp();
        // The ground follows the rise where the vehicle would stand.
        AddGround(-50, 0, c.rise > 0 ? c.rise * 0.8f : 0.0f, 150);
        Street(c.deadEnd, c.rise, c.lanes);
        // Makes the row's model the one in the first slot of the ordinary list, so lane rules for
        // buses and bicycles are what decides.
        m_ordinary.ids[0] = static_cast<int16_t>(c.model);
        // The huge radius makes the sphere test succeed wherever a car might appear, the tiny one
        // makes it practically always fail.
        CGameCamera::SetSphereTestRadius(c.inView ? 1.0e5f : 0.001f);
        if (c.topDown)
            CGameCamera::cameraMatrix.forward = CVec3(0.0f, 0.1f, -0.99f);
        std::vector<CVehicleEntity*> parked;
        if (c.fullPool)
            for (int32_t i = 0; i < CVehicleEntity::kPoolSize; ++i)
                parked.push_back(new CCarEntity(kCar, 4, 1));
        // Without an output vector the vehicles made are gone again afterwards, which is why the
        // counter must be 0 and only the parked cars may remain, even for rows that make some.
        const int32_t made = MadeOver(60);
        EXPECT_EQ(made > 0, c.makesSome) << made;
        EXPECT_EQ(CTrafficControl::randomVehicleCount, 0);
        EXPECT_EQ(LiveVehicles(), static_cast<int32_t>(parked.size()));
    }
}

TEST_F(TrafficGenerationTest, FarSpawnsInViewLieBetween150And170)
{
    AddGround(-150, 0, 0, 200);
    std::vector<int32_t> n;
    for (float x : {0.0f, -40.0f, -80.0f, -120.0f, -155.0f, -175.0f, -215.0f})
        n.push_back(w.AddCarNode(x, 0, 0));
    // Each link starts at the farther node and leads to the nearer one, so traffic runs towards
    // the origin.
    for (size_t i = 1; i < n.size(); ++i)
        Road(n[i], n[i - 1]);
    Load();
    // With everything counted as in view and the camera looking down the street, close spawns are
    // ruled out and only the far ring is left.
    CGameCamera::SetSphereTestRadius(1.0e5f);
    CGameCamera::cameraMatrix.forward = CVec3(-1.0f, 0.0f, 0.0f);
    std::vector<CVehicleEntity*> made;
    ASSERT_GT(MadeOver(200, &made), 0);
    for (CVehicleEntity* v : made) {
        const float d = std::hypot(v->GetPosition().x, v->GetPosition().y);
        EXPECT_GE(d, 150.0f);
        EXPECT_LE(d, 170.0f);
    }
    // A camera distance scale of 0.5 (a narrow field of view) puts the far ring at 80: nothing on a street that ends at 215 is far enough
    // in at 75..85 and farther out than 0.5 x 150.
    DeleteTraffic();
    CGameCamera::lodScale = 0.5f;
    CTrafficControl::seedExpiry = 0;
    std::vector<CVehicleEntity*> scaled;
    // The result is deliberately not required to be above zero. Any vehicle that does appear must
    // lie in the halved ring, 0.5 x 150 = 75 to 0.5 x 170 = 85.
    MadeOver(200, &scaled);
    for (CVehicleEntity* v : scaled) {
        const float d = std::hypot(v->GetPosition().x, v->GetPosition().y);
        EXPECT_GE(d, 75.0f);
        EXPECT_LE(d, 85.0f);
    }
}

TEST_F(TrafficGenerationTest, PoliceFirstFollowsTheWantedLevelsCadence)
{
    AddGround(-50, 0, 0, 150);
    Street();
    m_ordinary.Clear();   // only the police rule makes vehicles
    // Both limits are far above the one police car alive at a time here, so only the cadence can
    // hold a car back.
    wanted.maxPoliceCars = 10;
    wanted.maxPursuers = 10;
    struct Case {
        int32_t level;
        uint32_t minGap;
    } cases[] = {{2, 8000}, {3, 5000}, {4, 0}, {6, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        wanted.level = c.level;
        // The clock starts at 100000, so a last time of 0 is long past and the first car of a
        // level does not wait because of the level before.
        CTrafficControl::lastCopCarTime = 0;
        std::vector<uint32_t> times;
        for (uint32_t t = 0; t < 40000; t += 500) {
            CFrameClock::gameTimeMs = 100000 + t;
            // Four tries at the same clock value let levels without a gap show two cars in one
            // frame. The seeds never repeat within a level, because t moves in steps of 500 and k
            // stays below 4.
            for (int32_t k = 0; k < 4; ++k) {
                GameRandomSeed(t + k + 1);
                CTrafficControl::GenerateRandomVehicle();
                // The count is back at 0 after every deletion, so a positive value means this very
                // attempt made the car.
                if (CTrafficControl::randomCopCount > 0) {
                    times.push_back(CFrameClock::gameTimeMs);
                    std::vector<CVehicleEntity*> made;
                    CollectTraffic(&made);
                    ASSERT_EQ(made.size(), 1u);
                    EXPECT_EQ(made[0]->m_modelIndex, kPoliceCar);
                    EXPECT_TRUE(made[0]->HasVehicleFlag(VehicleFlag::copCreatedByTraffic));
                    EXPECT_EQ(CTrafficControl::lastCopCarTime, CFrameClock::gameTimeMs);
                    DeleteTraffic();
                }
            }
        }
        ASSERT_GT(times.size(), 1u);
        uint32_t smallest = ~0u;
        for (size_t i = 1; i < times.size(); ++i)
            smallest = std::min(smallest, times[i] - times[i - 1]);
        // The comparison is strict and the clock moves by 500, so at level 2 the smallest gap that
        // passes is 8500, and at level 3 it is 5500.
        if (c.minGap > 0)
            EXPECT_GT(smallest, c.minGap);
        else
            EXPECT_EQ(smallest, 0u) << "several in one frame";
    }
}

// The forced tier flags of the wanted state call the FBI and the army as their levels do.
TEST_F(TrafficGenerationTest, TheForcedTierFlagsPickTheFbiAndTheArmy)
{
    for (int32_t model : {490, 432, 433})
        AddModel(model, 0, 5.0f);
    for (int32_t ped : {286, 287})
        SetLoaded(ped, true);
    // The forced rows keep the level itself low, at 2 and 1, so the answer can only come from the
    // flag: 0x10 acts like level 5 and 0x20 like level 6.
    struct Case {
        const char* what;
        int32_t level;
        uint8_t flags;
        int32_t first, second;   // the possible answers
    } const cases[] = {
        {"level 5", 5, 0, 490, 490},
        {"forced tier 5 at level 2", 2, 0x10, 490, 490},
        {"level 6", 6, 0, 432, 433},
        {"forced tier 6 at level 1", 1, 0x20, 432, 433},
    };
    for (const Case& c : cases) {
        wanted.level = c.level;
        wanted.flags = c.flags;
        // Level 6 may answer with either of two models, so several seeds are tried. Each answer
        // must be one of the pair, but the test does not demand that both appear.
        for (uint32_t seed = 1; seed <= 8; ++seed) {
            GameRandomSeed(seed);
            const int32_t model = CTrafficControl::ChooseCopVehicleModel(false);
            EXPECT_TRUE(model == c.first || model == c.second) << c.what << ": " << model;
        }
    }
    wanted.level = 0;
    wanted.flags = 0;
    for (int32_t ped : {286, 287})
        SetLoaded(ped, false);
}

TEST_F(TrafficGenerationTest, GangsEverywhereDrawsGangsZeroToEight)
{
    CCheatCodes::flags[51] = 1;
    m_zone.values[9] = 100;   // the zone's only gang is gang 9
    // All ten gangs get a usable car, gang 9 included. A count of 0 for gang 9 then means it was
    // never drawn, not that it had no model to offer.
    for (int32_t g = 0; g < 10; ++g) {
        CModelGroups::gangCars[g].Clear();
        CModelGroups::gangCars[g].ids[0] = kCar;
        CCarModelGroups::groups[18 + g].Clear();
        for (int16_t& id : CCarModelGroups::groups[18 + g].ids)
            id = kCar;
    }
    PublishPopulation(12);
    int32_t seen[10] = {};
    for (uint32_t s = 1; s <= 400; ++s) {
        GameRandomSeed(s);
        int32_t trafficClass = -1;
        if (CTrafficControl::ChooseTrafficModel(&trafficClass) == kCar)
            ++seen[trafficClass - CTrafficControl::kClassFirstGang];
    }
    for (int32_t g = 0; g < 9; ++g)
        EXPECT_GT(seen[g], 0) << g;
    EXPECT_EQ(seen[9], 0);
    CCheatCodes::flags[51] = 0;
    for (int32_t g = 0; g < 10; ++g) {
        CModelGroups::gangCars[g].Clear();
        CCarModelGroups::groups[18 + g].Clear();
    }
}

} // namespace

namespace {

// Replaces the hand-published population with a small zone whose shares are easy to work out, so
// that UpdateTargets and the generator can be tested together.
class PopulationTrafficTest : public TrafficFixture {
protected:
    static constexpr int32_t kGangCar = 405, kBoat = 452, kGang = 3;
    void SetUp() override
    {
        // The base setup has to come first, because the lines below overwrite parts of the state,
        // such as m_zone.
        TrafficFixture::SetUp();
        AddModel(kGangCar, 0, 4.6f);
        AddModel(kBoat, 5, 6.0f);
        CModelGroups::classifiedCars.Clear();
        CModelGroups::classifiedCars.Add(kCar);
        // The boat is put among the classified cars on purpose: UpdateTargets has to sort it into
        // a list of its own.
        CModelGroups::classifiedCars.Add(kBoat);
        CModelGroups::gangCars[kGang].Clear();
        CModelGroups::gangCars[kGang].Add(kGangCar);
        CCarModelGroups::groups[18 + kGang].Clear();
        for (int16_t& id : CCarModelGroups::groups[18 + kGang].ids)
            id = kGangCar;
        // A zone of type 0 where gang 3 has density 20: gangs 0.2, police 0.1, other 0.7 of a car maximum of 20.
        m_zone = CZoneInfo{};
        m_zone.values[kGang] = 20;
        CPedSpawner::zoneRecord = &m_zone;
        CPedSpawner::zoneType = 0;
        const uint8_t row[6] = {10, 20, 0, 100, 100, 100};
        for (int32_t v = 0; v < 6; ++v)
            CPopulationCycle::values[v][0][0][0] = row[v];
    }
    void TearDown() override
    {
        // Zeroes the same six cells that SetUp filled. The base teardown comes last, mirroring the
        // setup order.
        for (auto& value : CPopulationCycle::values)
            value[0][0][0] = 0;
        CModelGroups::classifiedCars.Clear();
        CModelGroups::gangCars[kGang].Clear();
        CCarModelGroups::groups[18 + kGang].Clear();
        TrafficFixture::TearDown();
    }
};

TEST_F(PopulationTrafficTest, TheZonePublishesItsCarWeightsGangsAndLists)
{
    struct Case {
        const char* what;
        bool riot;
        float scale;
    } cases[] = {{"a calm day", false, 1.0f}, {"a riot", true, 0.75f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCheatCodes::flags[CRestrictedAreas::kRiotCheat] = c.riot ? 1 : 0;
        CPedSpawner::UpdateTargets();
        EXPECT_NEAR(CPedSpawner::carWeightSpecial, 0.0f, 1e-4f);
        // The car maximum of 20 times the shares gives 20 x 0.2 = 4 for gangs, 20 x 0.1 = 2 for
        // police and 20 x 0.7 = 14 for the rest. A riot scales all of them by 0.75, to 3, 1.5 and
        // 10.5.
        EXPECT_NEAR(CPedSpawner::carWeightGang, 4.0f * c.scale, 1e-4f);
        EXPECT_NEAR(CPedSpawner::carWeightPolice, 2.0f * c.scale, 1e-4f);
        EXPECT_NEAR(CPedSpawner::carWeightOrdinary, 14.0f * c.scale, 1e-4f);
        EXPECT_EQ(CPedSpawner::gangDensities[kGang], 20);
        // Compares addresses: the published list must be the gang's own list, not a copy with
        // equal contents.
        EXPECT_EQ(CPedSpawner::gangCarLists[kGang], &CModelGroups::gangCars[kGang]);
        // Asserted rather than expected, because the lines below dereference both pointers.
        ASSERT_NE(CPedSpawner::ordinaryCars, nullptr);
        ASSERT_NE(CPedSpawner::boats, nullptr);
        EXPECT_EQ(CPedSpawner::ordinaryCars->Count(), 1);
        EXPECT_EQ(CPedSpawner::ordinaryCars->Get(0), kCar) << "boats stay off the roads";
        EXPECT_EQ(CPedSpawner::boats->Count(), 1);
        EXPECT_EQ(CPedSpawner::boats->Get(0), kBoat);
    }
    CCheatCodes::flags[CRestrictedAreas::kRiotCheat] = 0;
}

TEST_F(PopulationTrafficTest, AStreetOfTheZoneGetsOrdinaryGangAndPoliceCars)
{
    AddGround(-50, 0, 0, 150);
    Street();
    CPedSpawner::UpdateTargets();
    int32_t ordinary = 0, gang = 0, police = 0;
    for (uint32_t s = 1; s <= 300; ++s) {
        GameRandomSeed(s);
        CTrafficControl::seedExpiry = 0;
        CTrafficControl::GenerateRandomVehicle();
        std::vector<CVehicleEntity*> made;
        CollectTraffic(&made);
        for (CVehicleEntity* v : made) {
            ordinary += v->m_modelIndex == kCar;
            gang += v->m_modelIndex == kGangCar;
            police += v->m_modelIndex == kPoliceCar;
        }
        // Every seed starts from an empty street, so cars of earlier attempts cannot fill a class
        // and shift the tallies.
        DeleteTraffic();
    }
    // The weights are 14 to 4 to 2, so ordinary cars must clearly lead. Police are rare enough
    // that only their presence is checked.
    EXPECT_GT(ordinary, gang);
    EXPECT_GT(gang, 0);
    EXPECT_GT(police, 0);
}

TEST_F(TrafficGenerationTest, ANewGameEmptiesTheFirstFourteenCarGroupsAndTheEndThirteenAndTheBoats)
{
    CModelIdList boats;
    // The global pointer is aimed at a local list for this test and must be restored before
    // returning, or it would dangle.
    CModelIdList* savedBoats = CPedSpawner::boats;
    CPedSpawner::boats = &boats;
    // Gives every group one entry and a matching count, so that a group left alone can be told
    // from an emptied one.
    auto fill = [&boats] {
        for (int32_t g = 0; g < CCarModelGroups::kGroupCount; ++g) {
            CCarModelGroups::groups[g].Clear();
            CCarModelGroups::groups[g].ids[0] = static_cast<int16_t>(400 + g);
            CCarModelGroups::counts[g] = 1;
        }
        boats.Clear();
        boats.ids[0] = 446;
    };
    struct Case {
        const char* what;
        void (*run)();
        int32_t emptied;   // groups 0 .. emptied-1
        bool boatsEmptied;
    };
    // The two differ in two places: only Init empties group 13, and only Reset empties the boats.
    const Case cases[] = {{"Init", &CTrafficControl::Init, 14, false}, {"Reset", &CTrafficControl::Reset, 13, true}};
    for (const Case& c : cases) {
        // Refilled before each run, otherwise Reset would find the groups Init had already
        // emptied.
        fill();
        c.run();
        // Goes over all groups, so those past the limit are checked to have survived. The list and
        // its separate count must agree.
        for (int32_t g = 0; g < CCarModelGroups::kGroupCount; ++g) {
            const bool empty = g < c.emptied;
            EXPECT_EQ(CCarModelGroups::groups[g].Count(), empty ? 0 : 1) << c.what << " group " << g;
            EXPECT_EQ(CCarModelGroups::counts[g], empty ? 0 : 1) << c.what << " group " << g;
        }
        EXPECT_EQ(boats.Count(), c.boatsEmptied ? 0 : 1) << c.what;
    }
    CCarModelGroups::Clear();
    CPedSpawner::boats = savedBoats;
}

} // namespace
