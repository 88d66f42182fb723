/*
 * Exercises how a ped notices its surroundings: nearby vehicles and peds, walkers and cars in its
 * path, attractors, acquaintances, and its own dying state. The tests place entities in a small
 * world, run a scan or scanner by hand, then read the scan list or the ped's event queue. The path
 * and acquaintance tests fill the entity list first and run the scanner afterwards. Timed scanners
 * need one call to start their timer, then a clock step or a forced scan before they post. Where
 * cases share a world they mostly stand 100 units apart, far beyond the 15-unit range, so one case
 * cannot disturb the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/NearbyEntityScan.h"
#include "Code/ai/PedEventScanners.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/worldfx/WeatherSystem.h"
#include "tests/Code/peds/PedTestWorld.h"

namespace {

// Static state such as the decision table, the rain level and the effect slots outlives a test, so
// whatever a test changes there has to be put back in TearDown or at the end of the test itself.
class NearbyEntityScanTest : public ::testing::Test, protected PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        // The queue keeps an event only when the ped's table answers it.
        CDecisionTableStore& store = CDecisionTableStore::Instance();
        store.Init();
        const float w[4] = {100.0f, 100.0f, 100.0f, 100.0f};
        // Types 13 and 27 get a row with one response, enough for the queue to accept them. The
        // acquaintance and vehicle-in-path tests add rows for their own types before scanning,
        // because an event the queue drops looks just like one that was never raised.
        store.rowOfEvent[13] = 2;
        store.defaultPed.rows[2].AddResponse(917, w, 1, 1);
        store.rowOfEvent[27] = 3;
        store.defaultPed.rows[3].AddResponse(233, w, 1, 1);
    }
    void TearDown() override
    {
        CDecisionTableStore::Instance().Init();
        CWeatherSystem::rain = 0.0f;
        // Only the slots this test handed out are cleared. The counter starts at 0 again for the
        // next test, so the same slots get reused.
        for (int32_t i = 0; i < usedEffects; ++i)
            std::memset(&CModelDefStore::GetEffectStore()[kFirstEffect + i], 0, sizeof(C2dEffect));
        TearDownWorld();
    }

    // The model is built on first use and then shared by the cars of one test. Its box is 2 wide,
    // 4 long and 1.5 high, which the vehicle-in-path cases rely on for their distances and roof
    // height.
    int32_t CarModel()
    {
        if (carModel < 0)
            carModel = BoxModel(CVec3(-1, -2, 0), CVec3(1, 2, 1.5f));
        return carModel;
    }

    // A scanning ped with a 15-unit range.
    CPedEntity* Scanner(const CVec3& at, int32_t type = 4)
    {
        CPedEntity* ped = Ped(type, at);
        ped->mind->perceptionRange = 15.0f;
        ped->mind->sightRange = 10.0f;
        return ped;
    }

    // A model far below the street carrying attractor effects (kind, position, facing); its box blocks no line.
    struct Attractor {
        int32_t kind;
        CVec3 at;
        CVec3 facing;
    };
    // Effect positions are relative to the building: an attractor at (0, 4.9, 0) on a building at
    // (100, 0, 0) lies 4.9 units from a ped standing at (100, 0, 0). The box hangs 19.8 to 20
    // units below the building's position.
    CBuildingEntity* AttractorBuilding(const std::vector<Attractor>& attractors, const CVec3& position)
    {
        const int32_t model = BoxModel(CVec3(-0.1f, -0.1f, -20.0f), CVec3(0.1f, 0.1f, -19.8f));
        CModelDef* def = CModelDefStore::ms_models[model];
        for (const Attractor& a : attractors) {
            C2dEffect* e = &CModelDefStore::GetEffectStore()[kFirstEffect + usedEffects++];
            // The slot is raw shared storage, so it is zeroed first and fields not written below
            // read as 0.
            std::memset(e, 0, sizeof *e);
            e->position = a.at;
            e->type = 3;
            // The facing is written by byte offset, as three floats at 40, 44 and 48, with the
            // kind and the chance in the two bytes after them. These offsets must match the layout
            // the seeker reads.
            e->SetF32(40, a.facing.x);
            e->SetF32(44, a.facing.y);
            e->SetF32(48, a.facing.z);
            e->SetByte(52, static_cast<uint8_t>(a.kind));
            e->SetByte(53, 100);   // always used: the event concerns every ped that may use it
            def->AddEffect(e);
        }
        return Building(model, position);
    }

    // Slots are taken upwards from here, one for each attractor. TearDown needs the same base and
    // the final count to find them again.
    static constexpr int32_t kFirstEffect = 80;
    int32_t usedEffects = 0;
    int32_t carModel = -1;
};

TEST_F(NearbyEntityScanTest, KeepsTheSixteenNearestStrictlyInsideTheRangeNearestFirst)
{
    CPedEntity* ped = Scanner(CVec3(0, 0, 0));
    // Twenty cars placed out of order at 1..20 units; the one at 15 lies exactly at the range.
    std::vector<CVehicleEntity*> byDistance(21);
    // The shuffled order shows that the result is sorted by distance and does not merely follow
    // the order of insertion.
    for (int32_t d : {7, 3, 15, 12, 1, 19, 9, 5, 14, 2, 20, 11, 6, 16, 4, 13, 8, 18, 10, 17})
        byDistance[d] = Vehicle(CarModel(), CVec3(0, static_cast<float>(d), 0));
    // A second ring on the other side fills the list past 16.
    for (int32_t d = 1; d <= 5; ++d)
        Vehicle(CarModel(), CVec3(-0.5f - static_cast<float>(d) * 2.0f, 0, 0));

    CNearbyEntityScan& scan = ped->mind->vehicleScanner;
    CWorldEntity* nearest = scan.Scan(CNearbyEntityScan::SCAN_VEHICLES, ped);
    EXPECT_EQ(nearest, byDistance[1]);
    EXPECT_EQ(scan.Nearest(), byDistance[1]);
    float last = 0.0f;
    // With 19 candidates inside the range, all sixteen slots must be filled, so a null here is a
    // failure and not a short list.
    for (CWorldEntity* e : scan.entities) {
        ASSERT_NE(e, nullptr);
        const float d = e->GetPosition().Length();
        EXPECT_GE(d, last) << "nearest first";
        EXPECT_LT(d, 15.0f);
        last = d;
    }
    // 14 cars of the line and the 5 of the ring are inside; the 16th nearest is the line's car at 11.
    EXPECT_EQ(scan.entities[15], byDistance[11]);
    for (CWorldEntity* e : scan.entities)
        EXPECT_NE(e, byDistance[15]) << "an entity exactly at the range is left out";
    // The list is tracked: a car taken out of the world reads as null.
    CVehicleEntity* first = byDistance[1];
    // The car leaves the grid and the fixture's own list before it is deleted, so neither keeps a
    // pointer to freed memory.
    CWorldGrid::RemoveEntity(first);
    entities.erase(std::find(entities.begin(), entities.end(), first));
    delete first;
    EXPECT_EQ(scan.entities[0], nullptr);
    // The gap is not closed: the car at 2 units is still listed further on, yet Nearest() gives
    // null and does not move on to it. Callers have to cope with null even when other entries
    // exist.
    EXPECT_EQ(scan.Nearest(), nullptr);
}

TEST_F(NearbyEntityScanTest, ScansOnTheFirstCallAndEverySeventeenthAfter)
{
    CPedEntity* ped = Scanner(CVec3(0, 0, 0));
    CNearbyEntityScan& scan = ped->mind->pedScanner;
    std::vector<int32_t> refreshed;
    // The new ped stands at 10 - 0.2 * call, so 9.8 units away on the first call and 2 on the
    // last. It can head the list only if that very call rebuilt it; on the calls between, an older
    // ped stays in front.
    for (int32_t call = 1; call <= 40; ++call) {
        // A new ped nearer than all before it each call shows when the list was refreshed.
        CPedEntity* other = Ped(4, CVec3(10.0f - static_cast<float>(call) * 0.2f, 0, 0));
        scan.Scan(CNearbyEntityScan::SCAN_PEDS, ped);
        if (scan.entities[0] == other)
            refreshed.push_back(call);
        for (CWorldEntity* e : scan.entities)
            EXPECT_NE(e, ped) << "a ped never lists itself";
    }
    // Refreshes are 17 calls apart: 1, 1 + 17 = 18 and 18 + 17 = 35. Code that reads the list must
    // expect it to be up to 16 calls old.
    EXPECT_EQ(refreshed, (std::vector<int32_t>{1, 18, 35}));
}

TEST_F(NearbyEntityScanTest, OnlyThePlayersPedScanListsTheDead)
{
    // Type 0 is the player's. A ped in state PED_DIE is still listed for an ordinary ped; only
    // PED_DEAD removes it.
    struct Case {
        int32_t scannerType;
        int32_t otherState;
        bool listed;
    } cases[] = {{4, PED_DEAD, false}, {0, PED_DEAD, true}, {4, PED_DIE, true}, {4, PED_IDLE, true}};
    float x = 0.0f;
    for (const Case& c : cases) {
        x += 100.0f;
        CPedEntity* ped = Scanner(CVec3(x, 0, 0), c.scannerType);
        CPedEntity* other = Ped(4, CVec3(x + 2.0f, 0, 0));
        other->pedState = c.otherState;
        ped->mind->pedScanner.Scan(CNearbyEntityScan::SCAN_PEDS, ped);
        EXPECT_EQ(ped->mind->pedScanner.entities[0] == other, c.listed) << c.scannerType << " " << c.otherState;
    }
}

TEST_F(NearbyEntityScanTest, AWrappingVisitCounterClearsEveryStaleMark)
{
    CPedEntity* ped = Scanner(CVec3(0, 0, 0));
    CVehicleEntity* car = Vehicle(CarModel(), CVec3(3, 0, 0));
    // The next scan has to wrap the counter. It restarts at 1 and not at 0, which is the very mark
    // planted on the car, so without clearing old marks the car would be skipped.
    CWorldGrid::scanCounter = 0xFFFF;
    car->m_scanMark = 1;   // would read as already visited by the first scan after the wrap
    ped->mind->vehicleScanner.Scan(CNearbyEntityScan::SCAN_VEHICLES, ped);
    EXPECT_EQ(CWorldGrid::scanCounter, 1);
    EXPECT_EQ(ped->mind->vehicleScanner.entities[0], car);
}

TEST_F(NearbyEntityScanTest, ASeatedPedHasItsOwnVehicleAsNearest)
{
    // The own car is 6 units away and the other one 3, so distance alone would pick the other.
    // Nearest() gives the own car in both cases, while the list is filled only for the mission
    // ped. Nearest() and entities[0] can therefore differ.
    struct Case {
        uint8_t creator;
        bool scans;
    } cases[] = {{PED_CREATOR_RANDOM, false}, {PED_CREATOR_MISSION, true}};
    float x = 0.0f;
    for (const Case& c : cases) {
        x += 100.0f;
        CVehicleEntity* own = Vehicle(CarModel(), CVec3(x + 6, 0, 0));
        CVehicleEntity* near = Vehicle(CarModel(), CVec3(x + 3, 0, 0));
        CPedEntity* ped = Scanner(CVec3(x, 0, 0));
        ped->creatorKind = c.creator;
        ped->SetVehicle(own);
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        ped->mind->UpdateVehicleScanner();
        EXPECT_EQ(ped->mind->vehicleScanner.Nearest(), own);
        EXPECT_EQ(ped->mind->vehicleScanner.entities[0], c.scans ? near : nullptr);
    }
}

TEST_F(NearbyEntityScanTest, AWalkerGetsNoPedInPathEventFromAFasterWalkerAheadGoingItsWay)
{
    // The scanning ped walks along +y at 0.02 with the other ped 2 units ahead. At 0.04 the other
    // pulls away and no event is needed; at 0.01, or standing still without a walking task, it
    // would be caught up with.
    struct Case {
        bool otherWalks;
        float otherSpeed;
        bool raised;
    } cases[] = {{true, 0.04f, false}, {true, 0.01f, true}, {false, 0.0f, true}};
    float x = 0.0f;
    for (const Case& c : cases) {
        x += 100.0f;
        CPedEntity* ped = Scanner(CVec3(x, 0, 1));
        CPedEntity* other = Ped(4, CVec3(x, 2, 1));
        for (CPedEntity* p : {ped, other})
            p->m_flags |= ENTITY_FLAG_USES_COLLISION;
        ped->moveSpeed = CVec3(0, 0.02f, 0);
        other->moveSpeed = CVec3(0, c.otherSpeed, 0);
        ped->mind->taskManager.AssignPrimary(new CTaskSimpleReachPoint(4, CVec3(x, 10, 1), 0.5f), 3);
        if (c.otherWalks)
            other->mind->taskManager.AssignPrimary(new CTaskSimpleReachPoint(4, CVec3(x, 12, 1), 0.5f), 3);
        // The path scanner is given only the ped, so the list of nearby peds has to be filled
        // before it runs.
        ped->mind->pedScanner.Scan(CNearbyEntityScan::SCAN_PEDS, ped);
        ped->mind->scanners.ScanPedInPath(ped);
        const auto* coming = static_cast<const CEventPedComing*>(ped->mind->eventQueue.FindByType(13));
        ASSERT_EQ(coming != nullptr, c.raised) << c.otherWalks << " " << c.otherSpeed;
        if (coming) {
            EXPECT_EQ(coming->ped.Get(), other);
            // The event carries the goal of the ped that is scanning, y = 10, and not the goal of
            // the other walker, y = 12.
            EXPECT_EQ(coming->position.y, 10.0f);
            EXPECT_EQ(coming->flag, 4);
        }
    }
}

TEST_F(NearbyEntityScanTest, AttractorsAreFoundByKindRangeAndRainAndNotPostedTwice)
{
    const CVec3 towardOrigin(0, -1, 0);
    // Kind 0 is found at 4.9 units but not at 5.1, and not in rain of 0.2. Kind 4 is the reverse:
    // it needs rain, with 0.1 too little and 0.2 enough, and is found as far away as 14.9.
    struct Case {
        Attractor attractor;
        float rain;
        bool found;
    } cases[] = {
        {{0, CVec3(0, 4.9f, 0), towardOrigin}, 0.0f, true},
        {{0, CVec3(0, 5.1f, 0), towardOrigin}, 0.0f, false},
        {{8, CVec3(0, 5.1f, 0), towardOrigin}, 0.0f, false},
        {{4, CVec3(0, 14.9f, 0), towardOrigin}, 0.2f, true},
        {{4, CVec3(0, 14.9f, 0), towardOrigin}, 0.1f, false},
        {{0, CVec3(0, 3.0f, 0), towardOrigin}, 0.2f, false},
        {{0, CVec3(0, 3.0f, 0), CVec3(0, 1, 0)}, 0.0f, false},   // the ped stands behind it
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        x += 100.0f;
        CBuildingEntity* b = AttractorBuilding({c.attractor}, CVec3(x, 0, 0));
        CPedEntity* ped = Scanner(CVec3(x, 0, 0));
        CWeatherSystem::rain = c.rain;
        CAttractorSeeker& seeker = ped->mind->scanners.attractors;
        seeker.Process(ped);   // starts the timer
        EXPECT_EQ(ped->mind->eventQueue.FindByType(27), nullptr);
        // The clock moves by exactly one interval, which already counts as expired.
        CFrameClock::gameTimeMs += CAttractorSeeker::kInterval;
        seeker.Process(ped);
        const auto* event = static_cast<const CEventAttractor*>(ped->mind->eventQueue.FindByType(27));
        ASSERT_EQ(event != nullptr, c.found) << c.attractor.kind << " at " << c.attractor.at.y << " rain " << c.rain;
        if (!event)
            continue;
        EXPECT_EQ(event->entity.Get(), b);
        EXPECT_EQ(seeker.LastEffect(), CModelDefStore::ms_models[b->m_modelIndex]->GetEffect(0));
        // The queue is emptied so that a second event would show up. Without this the first event
        // would still be found and the check below would fail for the wrong reason.
        ped->mind->eventQueue.FlushAll(false);
        CFrameClock::gameTimeMs += CAttractorSeeker::kInterval;
        seeker.Process(ped);
        EXPECT_EQ(ped->mind->eventQueue.FindByType(27), nullptr) << "the same attractor is not posted twice running";
    }
}

TEST_F(NearbyEntityScanTest, AcquaintancesRaiseTheEventOfTheStrongestRelationSeen)
{
    CDecisionTableStore& store = CDecisionTableStore::Instance();
    const float w[4] = {100.0f, 100.0f, 100.0f, 100.0f};
    // All these types are accepted, not just the expected one, so a scanner that raises the wrong
    // event is seen doing so.
    for (int32_t type : {36, 37, 38, 39, 40, 63, 72})
        store.rowOfEvent[type] = 4;
    store.defaultPed.rows[4].AddResponse(1000, w, 1, 1);
    struct Case {
        // Word 4 leads to event 36, word 3 to 37, word 1 to 38 and word 0 to 39, with the higher
        // word winning. With words 0, 1, 3 and 4 all set, only 36 is posted. Word 2 is not covered
        // by these cases.
        uint32_t words[5];   // P's relation words, as bits of the other's type
        int32_t otherType;
        bool behind;
        std::vector<int32_t> events;
    } cases[] = {
        {{1, 0, 0, 0, 0}, 4, false, {39}},
        {{0, 1, 0, 0, 0}, 4, false, {38}},
        {{0, 0, 0, 1, 0}, 4, false, {37}},
        {{0, 0, 0, 0, 1}, 4, false, {36}},
        {{1, 1, 0, 1, 1}, 4, false, {36}},   // the strongest relation only
        {{0, 0, 0, 0, 0}, 6, false, {72}},   // a cop is always noticed
        {{0, 0, 0, 0, 0}, 4, false, {}},
        {{0, 0, 0, 0, 1}, 4, true, {}},      // out of sight behind the ped
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        x += 100.0f;
        CPedEntity* ped = Scanner(CVec3(x, 0, 0));
        CPedEntity* other = Ped(c.otherType, CVec3(x, c.behind ? -3.0f : 3.0f, 0));
        // A 1 in the table becomes the bit of the other ped's type, so the relation matches that
        // type and no other.
        for (int32_t i = 0; i < 5; ++i)
            ped->relationWords[i] = c.words[i] ? CPedTypeRelations::TypeBit(c.otherType) : 0;
        ped->mind->pedScanner.Scan(CNearbyEntityScan::SCAN_PEDS, ped);
        CPedEventScanners& scanners = ped->mind->scanners;
        scanners.ScanAcquaintances(ped);   // starts the timer
        CFrameClock::gameTimeMs += CPedEventScanners::kAcquaintanceInterval;
        scanners.ScanAcquaintances(ped);
        // The whole queue is compared, which also catches a second, weaker event posted beside the
        // expected one.
        std::vector<int32_t> events;
        for (int32_t i = 0; i < ped->mind->eventQueue.count; ++i)
            events.push_back(ped->mind->eventQueue.events[i]->TypeId());
        EXPECT_EQ(events, c.events) << "case at " << x;
        if (!events.empty()) {
            EXPECT_EQ(static_cast<const CEventWithEntity*>(ped->mind->eventQueue.events[0])->entity.Get(), other);
            EXPECT_EQ(scanners.acquaintanceTimer.duration, 3000) << "a noticed ped holds the scanner off";
        }
    }
}

// The score is not limited to positive values. In the last case 0.7 of the 300.7 units is left
// out, giving 0.81 - 0.09 * 300 / 50 = 0.27 and so a score of -0.27. In the dim but close case the
// score is the light squared, 0.2 * 0.2 = 0.04.
TEST_F(NearbyEntityScanTest, ThePlayersVisibilityFallsWithDarknessAndDistance)
{
    CPedEntity* ped = Scanner(CVec3(0, 0, 0));
    struct Case {
        int32_t type;
        float light;
        float distance;
        float score;
    } cases[] = {
        {4, 0.0f, 30.0f, 0.3f},                                  // not a player
        {0, 0.5f, 30.0f, 0.3f},                                  // well lit
        {0, 0.2f, 0.7f, 0.04f},                                  // dim but close
        {0, 0.1f, 30.7f, 0.0f},                                  // dark and away
        {0, 0.0f, 300.7f, -(0.81f - 0.09f * 300.0f / 50.0f)},    // dark and far
    };
    for (const Case& c : cases) {
        CPedEntity* other = Ped(c.type, CVec3(0, c.distance, 0));
        other->m_lightLevel = c.light;
        EXPECT_NEAR(CPedEventScanners::PlayerVisibilityScore(ped, other), c.score, 1e-4f)
            << c.type << " " << c.light << " " << c.distance;
    }
}

TEST_F(NearbyEntityScanTest, DyingPedsShareOneRetryTime)
{
    // The retry time is static and shared by all peds, so it is reset here and again at the end; a
    // value left over from another test would block the first ped.
    CPedEventScanners::ms_dyingRetryTime = 0;
    CPedEntity* a = Scanner(CVec3(0, 0, 0));
    CPedEntity* b = Scanner(CVec3(10, 0, 0));
    for (CPedEntity* p : {a, b})
        p->health = 0.0f;
    const auto hurt = [](const CPedEntity* p) {
        return static_cast<const CEventHurt*>(p->mind->eventQueue.FindByType(9));
    };
    CPedEventScanners::CheckDying(a);
    CPedEventScanners::CheckDying(b);
    ASSERT_NE(hurt(a), nullptr);
    EXPECT_EQ(hurt(a)->weaponType, 54);
    EXPECT_EQ(hurt(b), nullptr) << "the second dying ped waits for the shared time";
    // The shared wait is 2000 ms from the first ped's event: one millisecond short still blocks
    // the second ped, and the next millisecond lets it through.
    CFrameClock::gameTimeMs += 1999;
    CPedEventScanners::CheckDying(b);
    EXPECT_EQ(hurt(b), nullptr);
    CFrameClock::gameTimeMs += 1;
    CPedEventScanners::CheckDying(b);
    EXPECT_NE(hurt(b), nullptr);
    CPedEventScanners::ms_dyingRetryTime = 0;
}

TEST_F(NearbyEntityScanTest, AWalkerJustOutOfAVehicleWhoseRouteCrossesTheNearestVehicleNoticesIt)
{
    CDecisionTableStore& store = CDecisionTableStore::Instance();
    const float w[4] = {100.0f, 100.0f, 100.0f, 100.0f};
    store.rowOfEvent[56] = 5;
    store.defaultPed.rows[5].AddResponse(917, w, 1, 1);
    // The distance is taken to the car's position and not to its box: the car at y = 6 begins at y
    // = 4, yet counts as too far. The car at x = 4 covers x from 3 to 5 and misses the route at x
    // = 0. The roof is at 1.5, below the ped's height of 2.1.
    struct Case {
        CVec3 car;        // relative to the walker, who walks 10 units along +y at height 1
        float pedZ;
        bool ignoreDistance;
        bool raised;
    } cases[] = {
        {CVec3(0, 4, 0), 1.0f, false, true},
        {CVec3(0, 6, 0), 1.0f, false, false},   // 5 units or more away
        {CVec3(0, 6, 0), 1.0f, true, true},     // unless the ped ignores the distance
        {CVec3(4, 4, 0), 1.0f, false, false},   // the route passes beside it
        {CVec3(0, 4, 0), 2.1f, false, false},   // above its roof
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        x += 100.0f;
        CVehicleEntity* car = Vehicle(CarModel(), CVec3(x, 0, 0) + c.car);
        CPedEntity* ped = Scanner(CVec3(x, 0, c.pedZ));
        ped->SetPedFlag(64 + 3, c.ignoreDistance);
        ped->mind->taskManager.AssignPrimary(new CTaskSimpleReachPoint(4, CVec3(x, 10, c.pedZ), 0.5f), 3);
        ped->mind->UpdateVehicleScanner();
        ASSERT_EQ(ped->mind->vehicleScanner.Nearest(), car);
        CPedEventScanners& scanners = ped->mind->scanners;
        scanners.ScanVehicleInPath(ped);   // starts the timer
        EXPECT_EQ(ped->mind->eventQueue.FindByType(56), nullptr);
        // The second argument makes the call skip the scan, even in the cases where the car would
        // be noticed.
        scanners.ForceVehicleScan(ped, true);
        EXPECT_EQ(ped->mind->eventQueue.FindByType(56), nullptr) << "a skipped forced scan does nothing";
        // Stepping out of a vehicle into the go-to step forces the scan that frame.
        ped->SetPedFlag(PED_FLAG2_JUST_LEFT_VEHICLE, true);
        // The clock has not moved since the timer was started, so an event found after this step
        // comes from the forced scan and not from the timer. The step also clears the flag, so the
        // scan is forced once for each exit.
        static_cast<CTaskSimple*>(ped->mind->taskManager.CurrentLeaf())->Perform(ped);
        EXPECT_FALSE(ped->HasPedFlag(PED_FLAG2_JUST_LEFT_VEHICLE));
        const auto* event = static_cast<const CEventKind56*>(ped->mind->eventQueue.FindByType(56));
        ASSERT_EQ(event != nullptr, c.raised) << "case at " << x;
        if (event) {
            EXPECT_EQ(event->entity.Get(), car);
            EXPECT_EQ(event->flag, 4);
        }
    }
}

} // namespace
