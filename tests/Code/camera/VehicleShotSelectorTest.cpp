#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/TouchWidget.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WaterSurface.h"
#include "tests/Code/Core/WorldTestEntities.h"
#include "testkit/WaterFileWriter.h"

namespace {

// The selectors' start and end tests, answered by the test: the shots asked for, whether each shot number starts,
// or only the call with a given number, and the end answer.
std::vector<int32_t> selectorStartsAsked;
std::vector<int32_t> selectorOversAsked;
bool selectorStartable[32] = {};
int32_t selectorStartOnlyCall = 0;
bool selectorOverAnswer = false;

bool SelectorFakeStart(int32_t shot)
{
    selectorStartsAsked.push_back(shot);
    if (selectorStartOnlyCall > 0)
        return static_cast<int32_t>(selectorStartsAsked.size()) == selectorStartOnlyCall;
    return shot >= 0 && shot < 32 && selectorStartable[shot];
}

bool SelectorFakeOver(int32_t shot, uint32_t)
{
    selectorOversAsked.push_back(shot);
    return selectorOverAnswer;
}

// A view-change widget whose release the test sets.
class SelectorSkipWidget : public CTouchWidget {
public:
    SelectorSkipWidget() : CTouchWidget(nullptr, {0.0f, 0.0f, 10.0f, 10.0f}, 0, 0) {}
    const char* GetTypeTag() const override { return "BTN"; }
    bool IsReleased() override { return released; }
    bool released = false;
};

constexpr int32_t kSelectorViewChange = 18;

// Player 0's ped seated in a car at the origin facing +y, a view-change widget and the fake shot tests.
class VehicleShotSelectorTest : public ::testing::Test, public WorldFixtureBase {
protected:
    void SetUp() override
    {
        SetUpWorld();
        ResetPlayerRecords();
        CFrameClock::gameTimeMs = 100000;
        CFrameClock::timeStep = 1.0f;
        ped = new CPedEntity(0);
        ped->EnsureMatrix();
        car = Place<CVehicleEntity>(0.0f, 0.0f, 0.0f);
        car->EnsureMatrix();
        CPlayerRecord::ms_players[0].ped = ped;
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        ped->SetVehicle(car);
        CPlayerRecord::ms_players[0].playerData.wanted = &wanted;
        CGameCamera::Init();
        CGameCamera::SetEntity(CGameCamera::targetEntity, car);
        CGameCamera::SetEntity(CGameCamera::ActiveView().targetEntity, car);
        CGameCamera::ActiveView().source = CVec3(0.0f, -8.0f, 3.0f);
        ResetSelectors();
        CTouchControls::widgets[kSelectorViewChange] = skip = new SelectorSkipWidget;
    }
    void TearDown() override
    {
        CTouchControls::widgets[kSelectorViewChange] = nullptr;
        delete skip;
        testkit::ClearWater();
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
        ped->SetVehicle(nullptr);
        CPlayerRecord::ms_players[0].playerData.wanted = nullptr;
        ResetPlayerRecords();
        CGameCamera::Init();
        ResetSelectors();
        chosenMode = 0;
        lastPlayerPedState = 0;
        arrestViewShown = justLeftArrest = aimPointDone = false;
        for (CWorldEntity* e : police)
            delete e;
        delete ped;
        delete car;
        TearDownWorld();
    }
    static void ResetSelectors()
    {
        for (ShotSelectorState& s : CGameCamera::shotSelectors)
            s = ShotSelectorState();
        CGameCamera::cinematicShotRunning = false;
        CGameCamera::cinematicHelpCount = 2;
        CGameCamera::shotSkipLatch = false;
        CGameCamera::cinematicShotIndex = 30;
        CGameCamera::inCinematicSequence = false;
        selectorStartsAsked.clear();
        selectorOversAsked.clear();
        for (bool& b : selectorStartable)
            b = false;
        selectorStartOnlyCall = 0;
        selectorOverAnswer = false;
    }
    static void Step(CGameCamera::ShotSelector selector)
    {
        CGameCamera::StepShotSelector(selector, &SelectorFakeStart, &SelectorFakeOver);
    }
    // A police car at the point, facing along the direction (the player's car faces +y).
    CVehicleEntity* AddPolice(CVec3 at, CVec3 forward = CVec3(0, 1, 0), uint8_t status = 3)
    {
        CVehicleEntity* w = Place<CVehicleEntity>(at.x, at.y, at.z);
        CPlacementMatrix& m = w->GetFullMatrix();
        m.forward = forward;
        m.right = CVec3::Cross(forward, CVec3(0, 0, 1));
        m.up = CVec3(0, 0, 1);
        w->vehicleFlags |= VehicleFlag::countedAsPolice;
        w->SetStatus(status);
        police.push_back(w);
        return w;
    }

    CPedEntity* ped = nullptr;
    CVehicleEntity* car = nullptr;
    CWantedState wanted;
    SelectorSkipWidget* skip = nullptr;
    std::vector<CWorldEntity*> police;
};

struct SelectorList {
    const char* what;
    CGameCamera::ShotSelector selector;
    std::vector<int32_t> shots;   // then the fallback entry
};

const SelectorList kSelectorLists[] = {
    {"plane", CGameCamera::SHOTS_PLANE, {26, 27, 20, 22, 28, 23, 0}},
    {"handling category 3", CGameCamera::SHOTS_HANDLING3, {26, 27, 23, 20, 22, 28, 23, 0}},
    {"train", CGameCamera::SHOTS_TRAIN, {20, 22, 2, 21, 3, 0, 0}},
    {"boat", CGameCamera::SHOTS_BOAT, {20, 3, 18, 0}},
    {"other vehicles", CGameCamera::SHOTS_VEHICLE, {20, 22, 7, 3, 22, 1, 21, 8, 2, 22, 5, 6}},
};

} // namespace

TEST_F(VehicleShotSelectorTest, EachSelectorWalksItsListInOrderAndWrapsToItsHead)
{
    for (const SelectorList& c : kSelectorLists) {
        ResetSelectors();
        for (bool& b : selectorStartable)
            b = true;
        selectorOverAnswer = true;
        const size_t n = c.shots.size() - 1;
        std::vector<int32_t> shown;
        for (size_t frame = 0; frame <= n; ++frame) {
            CFrameClock::gameTimeMs += 20;
            Step(c.selector);
            shown.push_back(CGameCamera::cinematicShotIndex);
            EXPECT_EQ(CGameCamera::shotSelectors[c.selector].shotStartTime, CFrameClock::gameTimeMs) << c.what;
            EXPECT_TRUE(CGameCamera::cinematicShotRunning) << c.what;
        }
        std::vector<int32_t> expected(c.shots.begin(), c.shots.end() - 1);
        expected.push_back(c.shots[0]);
        EXPECT_EQ(shown, expected) << c.what;
        // The running shot is the one the end test is asked about.
        EXPECT_EQ(selectorOversAsked, std::vector<int32_t>(c.shots.begin(), c.shots.end() - 1)) << c.what;
    }
}

TEST_F(VehicleShotSelectorTest, ShotsThatCannotStartAreSkippedAndARunningShotGoesOnUntilItsEnd)
{
    selectorStartable[22] = true;
    selectorStartable[3] = true;
    Step(CGameCamera::SHOTS_VEHICLE);
    EXPECT_EQ(selectorStartsAsked, (std::vector<int32_t>{20, 22})) << "a car tries the fly-past, then the slide";
    EXPECT_EQ(CGameCamera::cinematicShotIndex, 22);
    const uint32_t started = CFrameClock::gameTimeMs;

    // Not over: the shot goes on and keeps its start time.
    CFrameClock::gameTimeMs += 500;
    Step(CGameCamera::SHOTS_VEHICLE);
    EXPECT_EQ(selectorStartsAsked.size(), 2u);
    EXPECT_EQ(CGameCamera::shotSelectors[CGameCamera::SHOTS_VEHICLE].shotStartTime, started);
    EXPECT_EQ(CGameCamera::cinematicShotIndex, 22);

    // Over: the police shot is tried next, then the high fixed shot.
    selectorOverAnswer = true;
    Step(CGameCamera::SHOTS_VEHICLE);
    EXPECT_EQ(selectorStartsAsked, (std::vector<int32_t>{20, 22, 7, 3}));
    EXPECT_EQ(CGameCamera::cinematicShotIndex, 3);
    EXPECT_EQ(CGameCamera::shotSelectors[CGameCamera::SHOTS_VEHICLE].shotListIndex, 3);

    // A new sequence starts at the head of the list again.
    CGameCamera::cinematicShotRunning = false;
    selectorStartsAsked.clear();
    Step(CGameCamera::SHOTS_VEHICLE);
    EXPECT_EQ(selectorStartsAsked, (std::vector<int32_t>{20, 22}));
}

TEST_F(VehicleShotSelectorTest, WhenNoShotStartsEachSelectorTakesItsFallback)
{
    struct Case {
        const char* what;
        CGameCamera::ShotSelector selector;
        bool followView;   // the in-vehicle follow view, else the fallback entry's shot
        int32_t fallbackShot;
        int32_t firstShotAfterFallback;
    };
    const Case cases[] = {
        {"plane", CGameCamera::SHOTS_PLANE, true, 0, 27},
        {"handling category 3", CGameCamera::SHOTS_HANDLING3, true, 0, 27},
        {"train", CGameCamera::SHOTS_TRAIN, false, 0, 22},
        {"boat", CGameCamera::SHOTS_BOAT, true, 0, 3},
        {"other vehicles", CGameCamera::SHOTS_VEHICLE, false, 6, 22},
    };
    for (const Case& c : cases) {
        ResetSelectors();
        CGameCamera::Init();
        CGameCamera::SetEntity(CGameCamera::targetEntity, ped);
        const std::vector<int32_t>& list = kSelectorLists[c.selector].shots;
        const int32_t n = static_cast<int32_t>(list.size()) - 1;
        CFrameClock::gameTimeMs += 1000;
        Step(c.selector);
        // Step 3 tries the head, then every shot once more round to the head again.
        std::vector<int32_t> expected = {list[0]};
        for (int32_t k = 1; k <= n; ++k)
            expected.push_back(list[static_cast<size_t>(k % n)]);
        if (!c.followView)
            expected.push_back(c.fallbackShot);
        EXPECT_EQ(selectorStartsAsked, expected) << c.what;
        EXPECT_EQ(CGameCamera::shotSelectors[c.selector].shotListIndex, n) << c.what;
        EXPECT_EQ(CGameCamera::shotSelectors[c.selector].shotStartTime, CFrameClock::gameTimeMs) << c.what;
        EXPECT_EQ(CGameCamera::cinematicShotIndex, c.fallbackShot) << c.what;
        if (c.followView) {
            EXPECT_EQ(CGameCamera::requestedMode, 18) << c.what;
            EXPECT_EQ(CGameCamera::targetEntity, car) << c.what;
            EXPECT_EQ(CGameCamera::focusRequester, 2) << c.what;
        }

        // The fallback runs under the fallback entry's end rule; once over, the list is tried again from its second
        // shot.
        selectorStartsAsked.clear();
        selectorOversAsked.clear();
        for (bool& b : selectorStartable)
            b = true;
        selectorOverAnswer = true;
        Step(c.selector);
        EXPECT_EQ(selectorOversAsked, std::vector<int32_t>{c.fallbackShot}) << c.what;
        EXPECT_EQ(CGameCamera::cinematicShotIndex, c.firstShotAfterFallback) << c.what;
    }

    // With the follow view already showing, the aircraft fallback asks for nothing and keeps the start time.
    ResetSelectors();
    CGameCamera::Init();
    CGameCamera::SetEntity(CGameCamera::targetEntity, ped);
    CGameCamera::ActiveView().mode = 18;
    CGameCamera::shotSelectors[CGameCamera::SHOTS_PLANE].shotStartTime = 5;
    Step(CGameCamera::SHOTS_PLANE);
    EXPECT_EQ(CGameCamera::requestedMode, 4);
    EXPECT_EQ(CGameCamera::targetEntity, ped);
    EXPECT_EQ(CGameCamera::shotSelectors[CGameCamera::SHOTS_PLANE].shotStartTime, 5u);
}

TEST_F(VehicleShotSelectorTest, AStartOnlyOnTheLastRetryStillTakesTheFallback)
{
    // Call 1 is step 3's shot 20; calls 2 to 12 the retries, the last of them shot 20 again.
    selectorStartOnlyCall = 12;
    Step(CGameCamera::SHOTS_VEHICLE);
    EXPECT_EQ(CGameCamera::shotSelectors[CGameCamera::SHOTS_VEHICLE].shotListIndex, 11);
    EXPECT_EQ(selectorStartsAsked.back(), 6);
    EXPECT_EQ(CGameCamera::cinematicShotIndex, 6);

    // One try earlier is a shot of the list.
    ResetSelectors();
    selectorStartOnlyCall = 11;
    Step(CGameCamera::SHOTS_VEHICLE);
    EXPECT_EQ(CGameCamera::shotSelectors[CGameCamera::SHOTS_VEHICLE].shotListIndex, 10);
    EXPECT_EQ(CGameCamera::cinematicShotIndex, 5);
}

TEST_F(VehicleShotSelectorTest, TheHelpShowsAtTheStartOfTheFirstTwoSequencesOutsideScriptSequences)
{
    struct Case {
        const char* what;
        bool running;
        bool scriptSequence;
        int8_t before;
        int8_t after;
    };
    const Case cases[] = {
        {"first sequence", false, false, 2, 1},
        {"second sequence", false, false, 1, 0},
        {"no more after two", false, false, 0, 0},
        {"not inside a script's sequence", false, true, 2, 2},
        {"not while a sequence runs", true, false, 2, 2},
    };
    selectorStartable[20] = true;
    for (const Case& c : cases) {
        CGameCamera::cinematicShotRunning = c.running;
        CGameCamera::inCinematicSequence = c.scriptSequence;
        CGameCamera::cinematicHelpCount = c.before;
        Step(CGameCamera::SHOTS_VEHICLE);
        EXPECT_EQ(CGameCamera::cinematicHelpCount, c.after) << c.what;
    }
    // Building the views gives the count back.
    CGameCamera::cinematicHelpCount = 0;
    CGameCamera::ActiveView().Construct();
    EXPECT_EQ(CGameCamera::cinematicHelpCount, 2);
}

TEST_F(VehicleShotSelectorTest, AircraftShotsEndAtOnceWhenTheCameraIsUnderWater)
{
    for (bool& b : selectorStartable)
        b = true;
    Step(CGameCamera::SHOTS_PLANE);
    EXPECT_EQ(CGameCamera::cinematicShotIndex, 26);
    testkit::SetFlatWater(10.0f);   // above the view's source
    Step(CGameCamera::SHOTS_PLANE);
    EXPECT_TRUE(selectorOversAsked.empty()) << "the end test is not asked";
    EXPECT_EQ(CGameCamera::cinematicShotIndex, 27);
    // A selector taking over a running sequence has no shot yet and starts its first one.
    Step(CGameCamera::SHOTS_BOAT);
    EXPECT_TRUE(selectorOversAsked.empty());
    EXPECT_EQ(CGameCamera::cinematicShotIndex, 20);
    // The boat selector asks the end test whatever the water.
    Step(CGameCamera::SHOTS_BOAT);
    EXPECT_EQ(selectorOversAsked, std::vector<int32_t>{20});
}

TEST_F(VehicleShotSelectorTest, AReleasedViewChangeEndsTheRunningShotOnce)
{
    const uint32_t start = CFrameClock::gameTimeMs;
    // Shot 6 runs 3000 ms; the release is reported on three frames in a row.
    const bool released[] = {true, true, true, false, true, false};
    const bool over[] = {true, false, false, false, true, false};
    for (size_t i = 0; i < std::size(released); ++i) {
        skip->released = released[i];
        EXPECT_EQ(CGameCamera::IsVehicleShotOver(6, start), over[i]) << "frame " << i;
    }
    // A release on the first frame of the next shot: the latch still holds it back.
    skip->released = true;
    EXPECT_TRUE(CGameCamera::IsVehicleShotOver(6, start));
    CFrameClock::gameTimeMs += 20;
    EXPECT_FALSE(CGameCamera::IsVehicleShotOver(6, CFrameClock::gameTimeMs));
    skip->released = false;
    EXPECT_TRUE(CGameCamera::IsVehicleShotOver(-1, CFrameClock::gameTimeMs)) << "no shot is always over";
}

TEST_F(VehicleShotSelectorTest, ShotsEndAfterTheirLongestTimes)
{
    struct Case {
        int32_t shot;
        uint32_t longest;
    };
    // The fixed shots look from 10 east of the player, which sits still on an empty map.
    const Case cases[] = {{1, 15000}, {2, 15000}, {3, 15000}, {5, 15000}, {18, 15000},
                          {0, 5000},  {6, 3000},  {8, 1000},  {7, 20000}};
    CGameCamera::fixedViewPosition = CVec3(10.0f, 0.0f, 0.0f);
    // The player's car stays in view for shot 7.
    CGameCamera::cameraMatrix.position = CVec3(0.0f, -5.0f, 0.0f);
    CGameCamera::SetSphereTestRadius(50.0f);
    const uint32_t start = CFrameClock::gameTimeMs;
    for (const Case& c : cases) {
        CFrameClock::gameTimeMs = start + c.longest;
        EXPECT_FALSE(CGameCamera::IsVehicleShotOver(c.shot, start)) << "shot " << c.shot;
        CFrameClock::gameTimeMs = start + c.longest + 1;
        EXPECT_TRUE(CGameCamera::IsVehicleShotOver(c.shot, start)) << "shot " << c.shot;
    }
    // Out of view, the police follow shot ends after 2000 ms.
    CGameCamera::cameraMatrix.position = CVec3(0.0f, -100.0f, 0.0f);
    CFrameClock::gameTimeMs = start + 2000;
    EXPECT_FALSE(CGameCamera::IsVehicleShotOver(7, start));
    CFrameClock::gameTimeMs = start + 2001;
    EXPECT_TRUE(CGameCamera::IsVehicleShotOver(7, start));
}

TEST_F(VehicleShotSelectorTest, InABoatTheShotsOnAndNearTheVehicleNeverStart)
{
    wanted.level = 1;
    AddPolice(CVec3(0.0f, -10.0f, 0.0f));
    car->physicsClass = 5;
    const int32_t shots[] = {0, 1, 2, 7, 8};
    for (int32_t shot : shots) {
        CGameCamera::SetEntity(CGameCamera::targetEntity, car);
        EXPECT_FALSE(CGameCamera::StartVehicleShot(shot)) << "shot " << shot;
    }
    // The boat that counts as a car (the camera's target) lifts the rule.
    car->SetModelIndexOnly(460);
    for (int32_t shot : shots) {
        CGameCamera::SetEntity(CGameCamera::targetEntity, car);
        EXPECT_TRUE(CGameCamera::StartVehicleShot(shot)) << "shot " << shot;
    }
    car->SetModelIndexOnly(kModel);
}

TEST_F(VehicleShotSelectorTest, ThePoliceShotsFilmTheLastQualifyingCarBehindWithTheCameraDry)
{
    struct Case {
        const char* what;
        int32_t wantedLevel;
        CVec3 at;
        CVec3 forward;
        uint8_t status;
        bool policeFlag;
        bool shot7;
        bool shot8;
    };
    const CVec3 north(0, 1, 0);
    const Case cases[] = {
        {"behind, same way, patrolling", 1, CVec3(2, -10, 0), north, 3, true, true, true},
        {"no wanted level", 0, CVec3(2, -10, 0), north, 3, true, false, false},
        {"ahead", 1, CVec3(2, 10, 0), north, 3, true, false, false},
        {"facing across", 1, CVec3(2, -10, 0), CVec3(0.7071f, 0.7071f, 0), 3, true, false, false},
        {"just past 30", 1, CVec3(0, -30.1f, 0), north, 3, true, false, false},
        {"not patrolling: only the onboard shot", 1, CVec3(2, -10, 0), north, 2, true, false, true},
        {"not counted as police", 1, CVec3(2, -10, 0), north, 3, false, false, false},
    };
    for (const Case& c : cases) {
        wanted.level = c.wantedLevel;
        CVehicleEntity* w = AddPolice(c.at, c.forward, c.status);
        if (!c.policeFlag)
            w->vehicleFlags &= ~VehicleFlag::countedAsPolice;
        CGameCamera::SetEntity(CGameCamera::targetEntity, car);
        EXPECT_EQ(CGameCamera::StartVehicleShot(7), c.shot7) << c.what;
        EXPECT_EQ(CGameCamera::targetEntity, c.shot7 ? w : car) << c.what;
        EXPECT_EQ(CGameCamera::requestedMode, c.shot7 ? 18 : 4) << c.what;
        CGameCamera::Init();
        CGameCamera::SetEntity(CGameCamera::targetEntity, car);
        EXPECT_EQ(CGameCamera::StartVehicleShot(8), c.shot8) << c.what;
        EXPECT_EQ(CGameCamera::targetEntity, c.shot8 ? w : car) << c.what;
        CGameCamera::Init();
        police.pop_back();
        delete w;
    }

    // Two qualifying cars: the one in the later pool slot is filmed.
    wanted.level = 2;
    CVehicleEntity* first = AddPolice(CVec3(1, -8, 0));
    CVehicleEntity* second = AddPolice(CVec3(-1, -12, 0));
    CVehicleEntity* later = CEntityPools::ms_vehiclePool->IndexOf(first) > CEntityPools::ms_vehiclePool->IndexOf(second)
                                ? first
                                : second;
    CVehicleEntity* earlier = later == first ? second : first;
    EXPECT_TRUE(CGameCamera::StartVehicleShot(7));
    EXPECT_EQ(CGameCamera::targetEntity, later);

    // Under water the search goes on to the next car and the last request stays.
    testkit::SetFlatWater(10.0f);
    EXPECT_FALSE(CGameCamera::StartVehicleShot(7));
    EXPECT_EQ(CGameCamera::targetEntity, earlier);
    EXPECT_FALSE(CGameCamera::StartVehicleShot(8));
    EXPECT_EQ(CGameCamera::requestedMode, 14);
}

TEST_F(VehicleShotSelectorTest, ACarOnAnOpenRoadWithTheCinematicZoomStartsWithTheFlyPast)
{
    CGameCamera::vehicleZoomLevel = 5;
    CGameCamera::ChooseViewMode();
    EXPECT_TRUE(CGameCamera::cinematicShotRunning);
    EXPECT_EQ(CGameCamera::cinematicShotIndex, 20);
    EXPECT_EQ(CGameCamera::ActiveView().mode, 56) << "the shot's mode is cut to at once";
    EXPECT_EQ(CGameCamera::focusRequester, 2);
    EXPECT_EQ(CGameCamera::cinematicShotState, 56);

    // Leaving the cinematic zoom ends the sequence and gives the camera back to the player.
    CGameCamera::vehicleZoomLevel = 2;
    CGameCamera::vehicleCinematicRequest = false;
    CGameCamera::ChooseViewMode();
    EXPECT_FALSE(CGameCamera::cinematicShotRunning);
    EXPECT_TRUE(CGameCamera::followingPlayer);
}
