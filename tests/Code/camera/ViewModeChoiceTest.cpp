#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/TouchWidget.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/PoliceTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "tests/Code/Core/WorldTestEntities.h"

namespace {

// A device handler whose kind, bindings, releases and scales the test sets.
class ChoiceDevice : public CInputDevice {
public:
    int32_t kind = 1;
    bool closerBound = false;
    bool closerReleased = false;
    bool fartherReleased = false;
    float scale = 1.0f;
    bool IsActionBound(int32_t action) const override { return action == MAPPING_CAMERA_CLOSER && closerBound; }
    bool IsActionAvailable(int32_t) const override { return false; }
    bool IsActionDoubleTapped(int32_t) const override { return false; }
    bool IsActionJustPressed(int32_t) const override { return false; }
    bool IsActionDown(int32_t, float*) const override { return false; }
    bool IsActionJustReleased(int32_t action) const override
    {
        return (action == MAPPING_CAMERA_CLOSER && closerReleased) ||
               (action == MAPPING_CAMERA_FARTHER && fartherReleased);
    }
    int32_t GetDeviceKind() const override { return kind; }
    float GetActionScale(int32_t) const override { return scale; }
    void Update(int32_t) override {}
};

// A widget whose release, pinch and pinch distance the test sets.
class ChoiceWidget : public CTouchWidget {
public:
    ChoiceWidget() : CTouchWidget(nullptr, {0.0f, 0.0f, 10.0f, 10.0f}, 0, 0) {}
    const char* GetTypeTag() const override { return "RGN"; }
    bool IsReleased() override { return released; }
    bool IsPinched() override { return pinched; }
    float GetPinchDistance() const override { return pinchDistance; }
    bool released = false;
    bool pinched = false;
    float pinchDistance = 0.0f;
};

constexpr int32_t kViewChange = 18;
constexpr int32_t kLook = 175;

// Player 0's ped at the origin facing north, its car, a fake input device and the view-change and look widgets.
class ViewModeChoiceTest : public ::testing::Test, public WorldFixtureBase {
protected:
    void SetUp() override
    {
        SetUpWorld();
        ResetPlayerRecords();
        CFrameClock::gameTimeMs = 10000;
        CFrameClock::timeStep = 1.0f;
        ped = new CPedEntity(0);
        ped->EnsureMatrix();
        car = new CVehicleEntity;
        car->EnsureMatrix();
        car->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        CPlayerRecord::ms_players[0].ped = ped;
        CGameCamera::Init();
        CGameCamera::SetEntity(CGameCamera::targetEntity, ped);
        ResetChooser();
        savedHandler = CInputDevices::handler[0];
        CInputDevices::handler[0] = &device;
        CInputDevices::currentSlot = 0;
        CTouchControls::widgets[kViewChange] = viewChange = new ChoiceWidget;
        CTouchControls::widgets[kLook] = look = new ChoiceWidget;
        pad = CControlPad::ForPlayer(0);
    }
    void TearDown() override
    {
        CTouchControls::widgets[kViewChange] = nullptr;
        CTouchControls::widgets[kLook] = nullptr;
        delete viewChange;
        delete look;
        CInputDevices::handler[0] = savedHandler;
        pad->disableFlags = 0;
        CGarageManager::Init();
        CGarageManager::playerInGarage = 0;
        CGameCamera::garageLink[0] = nullptr;
        CAttributeZones::zoneCount = 0;
        CAttributeZones::playerZoneFlags = 0;
        CFrameClock::Unpause();
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
        ped->SetVehicle(nullptr);
        ped->playerData = nullptr;
        ResetPlayerRecords();
        CGameCamera::Init();
        ResetChooser();
        for (CWorldEntity* e : added)
            delete e;
        delete ped;
        delete car;
        TearDownWorld();
    }
    static void ResetChooser()
    {
        chosenMode = 0;
        lastPlayerPedState = 0;
        arrestViewShown = justLeftArrest = aimPointDone = false;
        pedKeyZoomAccumulator = vehicleKeyZoomAccumulator = 0.0f;
        pedPinchStartDistance = vehiclePinchStartDistance = 0.0f;
        vehicleZoomStep = 1;
        CGameCamera::garageLink[0] = nullptr;
    }
    void SeatInCar()
    {
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        ped->SetVehicle(car);
        CGameCamera::SetEntity(CGameCamera::targetEntity, car);
    }
    static CCameraView& view() { return CGameCamera::views[0]; }
    static void Choose(int32_t frames = 1)
    {
        for (int32_t i = 0; i < frames; ++i)
            CGameCamera::ChooseViewMode();
    }

    CPedEntity* ped = nullptr;
    CVehicleEntity* car = nullptr;
    ChoiceDevice device;
    CInputDevice* savedHandler = nullptr;
    ChoiceWidget* viewChange = nullptr;
    ChoiceWidget* look = nullptr;
    CControlPad* pad = nullptr;
    std::vector<CWorldEntity*> added;
};

} // namespace

TEST_F(ViewModeChoiceTest, KeyboardZoomStepsByWholeBindingScalesAndTheControllerCyclesCloser)
{
    struct Case {
        const char* what;
        int32_t kind;
        float scale;
        bool farther;
        int32_t releases;
        int32_t expected;   // from zoom 2
    };
    const Case cases[] = {
        {"three wheel notches are not a step", 2, 0.25f, false, 3, 2},
        {"four wheel notches are one step closer", 2, 0.25f, false, 4, 1},
        {"a key steps on every release and stops at 1", 2, 1.0f, false, 3, 1},
        {"farther stops at 3", 2, 1.0f, true, 3, 3},
        {"a controller binding cycles 3, 2, 1, 3: two presses from 2", 1, 1.0f, false, 2, 3},
        {"three presses from 2", 1, 1.0f, false, 3, 2},
    };
    for (const Case& c : cases) {
        CGameCamera::pedZoomLevel = 2;
        pedKeyZoomAccumulator = 0.0f;
        device.kind = c.kind;
        device.scale = c.scale;
        device.closerBound = true;
        for (int32_t i = 0; i < c.releases; ++i) {
            device.closerReleased = !c.farther;
            device.fartherReleased = c.farther;
            // The look region answers the closer release of a device that binds it.
            look->pinched = !c.farther;
            Choose();
            device.closerReleased = device.fartherReleased = false;
            look->pinched = false;
            Choose();
        }
        EXPECT_EQ(CGameCamera::pedZoomLevel, c.expected) << c.what;
    }
}

TEST_F(ViewModeChoiceTest, APinchMovesTheZoomFromItsStartAndLiftingResetsTheStart)
{
    device.kind = 0;
    struct Case {
        float widen;
        int32_t expected;   // from zoom 2
    };
    const Case cases[] = {{260.0f, 1}, {130.0f, 1}, {100.0f, 2}, {-130.0f, 3}, {-260.0f, 3}};
    for (const Case& c : cases) {
        CGameCamera::pedZoomLevel = 2;
        look->pinched = true;
        look->pinchDistance = 300.0f;
        Choose();
        look->pinchDistance = 300.0f + c.widen;
        Choose();
        EXPECT_EQ(CGameCamera::pedZoomLevel, c.expected) << c.widen;
        look->pinched = false;
        Choose();
        EXPECT_EQ(pedPinchStartDistance, 0.0f);
    }
    // Widening past 250 from zoom 3 lowers it by two; the next pinch measures from its own start.
    CGameCamera::pedZoomLevel = 3;
    look->pinched = true;
    look->pinchDistance = 100.0f;
    Choose();
    look->pinchDistance = 400.0f;
    Choose();
    EXPECT_EQ(CGameCamera::pedZoomLevel, 1);
    look->pinched = false;
    Choose();
    look->pinched = true;
    Choose();
    EXPECT_EQ(CGameCamera::pedZoomLevel, 1) << "a new pinch at the same spread changes nothing";
}

TEST_F(ViewModeChoiceTest, TheViewChangeButtonWalksTheVehicleZoomAndLevelZeroIsTheSeatView)
{
    SeatInCar();
    device.kind = 0;
    const int32_t walk[] = {3, 2, 1, 0, 1, 2};
    for (int32_t expected : walk) {
        viewChange->released = true;
        Choose();
        viewChange->released = false;
        EXPECT_EQ(CGameCamera::vehicleZoomLevel, expected);
        EXPECT_EQ(view().mode, expected == 0 ? 16 : 18) << expected;
    }
    // With the seat view refused, a press that reaches 0 gives 1 at once.
    CGameCamera::noInVehicleView = true;
    CGameCamera::vehicleZoomLevel = 1;
    vehicleZoomStep = -1;
    viewChange->released = true;
    Choose();
    EXPECT_EQ(CGameCamera::vehicleZoomLevel, 1);
    EXPECT_EQ(view().mode, 18);
}

TEST_F(ViewModeChoiceTest, DistancesMoveAtMostTwelveHundredthsAStepTowardsTheirGoals)
{
    Choose();
    EXPECT_FLOAT_EQ(CGameCamera::pedDistanceGoal, 1.5f);
    EXPECT_NEAR(CGameCamera::pedDistance, 0.12f, 1e-6f);
    CFrameClock::timeStep = 2.0f;
    Choose();
    EXPECT_NEAR(CGameCamera::pedDistance, 0.36f, 1e-6f);
    CFrameClock::timeStep = 1.0f;
    Choose(20);
    EXPECT_FLOAT_EQ(CGameCamera::pedDistance, 1.5f) << "never past the goal";
    CGameCamera::SetOnFootZoom(0);
    Choose();
    EXPECT_NEAR(CGameCamera::pedDistance, 1.38f, 1e-6f) << "the script value wins over the zoom goal";

    // The vehicle offset goal comes from the table row of the zoom level.
    SeatInCar();
    CGameCamera::vehicleZoomLevel = 3;
    Choose();
    EXPECT_FLOAT_EQ(CGameCamera::vehicleOffsetGoal, 6.0f);
    EXPECT_NEAR(CGameCamera::vehicleOffset, 0.12f, 1e-6f);
}

TEST_F(ViewModeChoiceTest, AGarageGivesTheFixedPointBehindTheDoorsWhileThePlayerIsInside)
{
    // Two doors across the line y = 10, their right vectors along +y (into the garage), the garage north of them.
    CGarageManager::Init();
    ASSERT_EQ(CGarageManager::AddGarage(1, "camgar", 0, -5.0f, 10.0f, -1.0f, 5.0f, 10.0f, -5.0f, 20.0f, 4.0f), 0);
    CGarage& garage = CGarageManager::ms_garages[0];
    const uint16_t savedModelFlags = model.flags;
    model.flags = static_cast<uint16_t>((model.flags & ~0x7800u) | 0x3800u);   // a garage door model
    for (int32_t i = 0; i < 2; ++i) {
        TestObject* door = Place<TestObject>(0.0f, 0.0f);
        door->EnsureMatrix();
        door->SetPosition(CVec3(i == 0 ? -2.0f : 2.0f, 10.0f, 1.0f));
        door->GetFullMatrix().right = CVec3(0.0f, 1.0f, 0.0f);
        added.push_back(door);
        door->garageIndex = 0;
    }
    CGameCamera::garageLink[0] = &garage;
    CGarageManager::playerInGarage = 1;
    ped->SetPosition(CVec3(0.0f, 15.0f, 0.0f));
    Choose();
    EXPECT_TRUE(CGameCamera::fixedViewUsed);
    EXPECT_NEAR(CGameCamera::fixedViewPosition.x, 0.0f, 1e-4f);
    EXPECT_NEAR(CGameCamera::fixedViewPosition.y, 0.0f, 1e-4f) << "10 behind the door line";
    EXPECT_NEAR(CGameCamera::fixedViewPosition.z, 3.0f, 1e-4f) << "2 above the doors";
    EXPECT_EQ(view().mode, 15);
    EXPECT_TRUE(CGameCamera::zoneViewActive);
    EXPECT_EQ(view().fixedSource.y, 0.0f);

    // Walking out ends the view, flagged for that one frame.
    ped->SetPosition(CVec3(0.0f, 5.0f, 0.0f));
    Choose();
    EXPECT_FALSE(CGameCamera::zoneViewActive);
    EXPECT_TRUE(CGameCamera::zoneViewEnded);
    EXPECT_EQ(view().mode, 4);
    Choose();
    EXPECT_FALSE(CGameCamera::zoneViewEnded);

    // Without the garage manager's player-in-garage flag the player stays in the follow view.
    CGarageManager::playerInGarage = 0;
    ped->SetPosition(CVec3(0.0f, 15.0f, 0.0f));
    Choose();
    EXPECT_EQ(view().mode, 4);
    model.flags = savedModelFlags;
}

TEST_F(ViewModeChoiceTest, ACameraZoneGivesAPointOutsideItTowardsTheFreeSideAndOutranksTheWeaponView)
{
    // A 20 x 20 camera zone centred on the origin; the player stands 5 east of the centre on empty ground.
    CAttributeZones::zones[0] = CAttributeZone{-10, -10, 20, 0, 0, 20, -5, 5, 0x0002};
    CAttributeZones::zoneCount = 1;
    CAttributeZones::playerZoneFlags = 0x0002;
    ped->SetPosition(CVec3(5.0f, 0.0f, 0.0f));
    CGameCamera::SetWeaponViewMode(34, -1, 1);
    Choose();
    EXPECT_NEAR(CGameCamera::fixedViewPosition.x, 0.7f * 20.0f + 3.75f, 1e-4f);
    EXPECT_NEAR(CGameCamera::fixedViewPosition.y, 0.0f, 1e-4f);
    EXPECT_NEAR(CGameCamera::fixedViewPosition.z, -0.2f + 3.1f, 1e-4f) << "no ground: 0.2 below the player, 3.1 up";
    EXPECT_EQ(view().mode, 15);
    EXPECT_TRUE(CGameCamera::zoneViewActive);
    // New script points make the chooser compute its own point again.
    CGameCamera::SetFixedViewPoints(CVec3(1.0f, 2.0f, 3.0f), CVec3(0.0f, 0.0f, 0.0f));
    Choose();
    EXPECT_TRUE(CGameCamera::fixedViewUsed);
    EXPECT_NEAR(CGameCamera::fixedViewPosition.x, 17.75f, 1e-4f);
}

TEST_F(ViewModeChoiceTest, LeavingTheWeaponViewAndTheAimShotAtADeadTarget)
{
    // A sniper view: no pad input asks to leave it, so the view and the sniping stay.
    CGameCamera::SetWeaponViewMode(7, -1, 1);
    Choose();
    EXPECT_EQ(view().mode, 7);
    EXPECT_FALSE(ped->m_flags & ENTITY_FLAG_VISIBLE) << "the first-person view hides the player";
    ped->pedState = PED_SNIPER_MODE;
    Choose();
    EXPECT_EQ(CGameCamera::weaponViewMode, 7);
    EXPECT_EQ(ped->pedState, PED_SNIPER_MODE);
    EXPECT_EQ(view().mode, 7);
    CGameCamera::ResetWeaponViewMode();
    ped->pedState = PED_IDLE;
    Choose();
    EXPECT_EQ(view().mode, 4);
    EXPECT_TRUE(ped->m_flags & ENTITY_FLAG_VISIBLE);

    // Aiming at a dead ped close to the aim point takes the aim shot; farther than 3.0 it does not, unless the
    // view is already in it (4.0).
    CPedEntity* dead = new CPedEntity(4);
    dead->EnsureMatrix();
    dead->pedState = PED_DEAD;
    CGameCamera::SetEntity(ped->target, dead);
    CGameCamera::SetWeaponViewMode(53, -1, 1);
    struct Case {
        float aimDistance;
        int16_t from;
        bool switching;   // a transition runs
        int32_t expected;
    };
    const Case cases[] = {{2.5f, 4, false, 35}, {3.5f, 4, false, 53}, {3.5f, 35, false, 35},
                          {4.5f, 35, false, 53}, {2.5f, 4, true, 53}, {2.5f, 35, true, 35}};
    for (const Case& c : cases) {
        CGameCamera::EndTransition();
        CGameCamera::transitionActive = c.switching;
        view().mode = c.from;
        chosenMode = static_cast<uint16_t>(c.from);
        aimPointDone = false;
        CGameCamera::playerAimPoint = CVec3(c.aimDistance, 0.0f, 0.0f);
        Choose();
        EXPECT_EQ(view().mode, c.expected) << c.aimDistance << " from " << c.from << " " << c.switching;
    }
    // The aim shot's point stands 5.6 from the target towards the view's source, 1.15 up.
    CGameCamera::EndTransition();
    view().mode = 4;
    view().source = CVec3(0.0f, -10.0f, 2.0f);
    chosenMode = 4;
    aimPointDone = false;
    CGameCamera::playerAimPoint = CVec3(1.0f, 0.0f, 0.0f);
    Choose();
    EXPECT_TRUE(aimPointDone);
    EXPECT_NEAR(CGameCamera::fixedViewPosition.y, -5.6f, 1e-4f);
    EXPECT_NEAR(CGameCamera::fixedViewPosition.z, 1.15f, 1e-4f);
    CGameCamera::ReleaseEntity(ped->target);
    delete dead;
}

TEST_F(ViewModeChoiceTest, ArrestAndDeathViews)
{
    // Arrested in a car at zoom 0: the first time no mode, once an arrest view was shown the arrest view.
    SeatInCar();
    CGameCamera::vehicleZoomLevel = 0;
    ped->pedState = PED_ARRESTED;
    Choose();
    EXPECT_EQ(chosenMode, 32) << "a dead or arrested player in a car gets the arrest view from the cinematic step";
    EXPECT_FALSE(arrestViewShown);
    EXPECT_EQ(lastPlayerPedState, PED_ARRESTED);

    // On foot the arrest view is shown and remembered.
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    ped->SetVehicle(nullptr);
    CGameCamera::SetEntity(CGameCamera::targetEntity, ped);
    lastPlayerPedState = PED_IDLE;
    Choose();
    EXPECT_EQ(view().mode, 32);
    EXPECT_TRUE(arrestViewShown);
    ped->pedState = PED_IDLE;
    Choose();
    EXPECT_TRUE(justLeftArrest) << "the first frame after the arrest";
    EXPECT_EQ(view().mode, 4);
    EXPECT_TRUE(CGameCamera::realignedThisFrame) << "back to the follow view behind the player";
    Choose();
    EXPECT_FALSE(justLeftArrest) << "for one frame only";

    // Death: 29, or 32 with an arresting officer within 4.0; a view already in 29 or 32 stays.
    CPedEntity* officer = new CPedEntity(6);
    officer->EnsureMatrix();
    officer->SetPosition(CVec3(3.0f, 0.0f, 0.0f));
    ASSERT_NE(ped->mind, nullptr);
    ASSERT_NE(officer->mind, nullptr);
    officer->mind->taskManager.AssignPrimary(new CTaskSimpleArrestPed(ped), 3);
    struct Case {
        float officerDistance;
        bool scanned;
        int16_t from;
        int32_t expected;
    };
    const Case cases[] = {{3.0f, true, 4, 32}, {5.0f, true, 4, 29}, {3.0f, false, 4, 29}, {3.0f, true, 29, 29}};
    for (const Case& c : cases) {
        officer->SetPosition(CVec3(c.officerDistance, 0.0f, 0.0f));
        CGameCamera::SetEntity(ped->mind->pedScanner.entities[0], c.scanned ? officer : nullptr);
        view().mode = c.from;
        chosenMode = static_cast<uint16_t>(c.from);
        lastPlayerPedState = PED_IDLE;
        ped->pedState = PED_DEAD;
        Choose();
        EXPECT_EQ(view().mode, c.expected) << c.officerDistance << " " << c.scanned << " " << c.from;
    }
    CGameCamera::ReleaseEntity(ped->mind->pedScanner.entities[0]);
    delete officer;
}

TEST_F(ViewModeChoiceTest, WhilePausedOnlyTheLaterStepsRunAndALostGameRequestRestoresThePlayer)
{
    CFrameClock::Pause();
    device.kind = 2;
    device.closerReleased = true;
    Choose();
    EXPECT_EQ(CGameCamera::pedZoomLevel, 2) << "no zoom input while paused";
    EXPECT_EQ(CGameCamera::pedDistance, 0.0f) << "no distance step while paused";
    // A restore request still applies.
    CGameCamera::requestedMode = 18;
    CGameCamera::restoreRequest = true;
    Choose();
    EXPECT_EQ(view().mode, 18);
    EXPECT_FALSE(CGameCamera::restoreRequest);
    EXPECT_TRUE(CGameCamera::cutThisFrame);
    CFrameClock::Unpause();
    device.closerReleased = false;

    // A game focus request that no cinematic keeps alive hands the camera back to the player.
    CGameCamera::FocusOnEntity(car, 18, 2, 2);
    Choose();
    EXPECT_TRUE(CGameCamera::followingPlayer);
    EXPECT_EQ(CGameCamera::focusRequester, 0);
    EXPECT_TRUE(CGameCamera::alignBehindTarget);
    EXPECT_EQ(CGameCamera::targetEntity, ped);

    // A script focus with a cut is applied at once and kept.
    CGameCamera::FocusOnEntity(car, 18, 2, 1);
    Choose();
    EXPECT_EQ(view().mode, 18);
    EXPECT_EQ(view().targetEntity, car);
    EXPECT_FALSE(CGameCamera::followingPlayer);
}

TEST_F(ViewModeChoiceTest, NoPlayerPedLeavesTheViewAlone)
{
    CPlayerRecord::ms_players[0].ped = nullptr;
    CGameCamera::ReleaseEntity(CGameCamera::targetEntity);
    view().mode = 33;
    Choose();
    EXPECT_EQ(view().mode, 33);
}

TEST_F(ViewModeChoiceTest, ASwitchDuringATransitionChainsAndAFarSwitchToElevenOrTwentyEightWaits)
{
    // A weapon view asked for while a transition runs starts a chained switch.
    Choose();
    CGameCamera::transitionActive = true;
    CGameCamera::transitionStartTime = CFrameClock::gameTimeMs;
    CGameCamera::transitionDuration = 1000;
    CGameCamera::SetWeaponViewMode(53, -1, 1);
    ped->playerData = &CPlayerRecord::ms_players[0].playerData;
    ped->playerData->aimingFlag = 1;
    Choose();
    EXPECT_EQ(view().mode, 53);
    EXPECT_TRUE(CGameCamera::chainTransition);
    CGameCamera::ResetWeaponViewMode();
    ped->playerData->aimingFlag = 0;

    // Mode 28 for a ped more than 17.5 from the camera is held back while a transition runs.
    CGameCamera::EndTransition();
    CGameCamera::transitionActive = true;
    CGameCamera::cameraMatrix.position = CVec3(0.0f, -20.0f, 0.0f);
    CGameCamera::restoreRequest = false;
    CGameCamera::SetWeaponViewMode(28, -1, 1);
    ped->CurrentWeapon().ammoInClip = 5;
    Choose();
    EXPECT_TRUE(CGameCamera::requestDeferred);
    EXPECT_EQ(view().mode, 53);
    ped->CurrentWeapon().ammoInClip = 0;

    // A script focus with a smooth switch during a transition chains too; with a cut it applies at once.
    CGameCamera::EndTransition();
    CGameCamera::transitionActive = true;
    CGameCamera::FocusOnEntity(car, 18, 1, 1);
    Choose();
    EXPECT_TRUE(CGameCamera::chainTransition);
    EXPECT_EQ(view().mode, 18);
    CGameCamera::FocusOnEntity(ped, 4, 2, 1);
    Choose();
    EXPECT_FALSE(CGameCamera::transitionActive);
    EXPECT_EQ(view().mode, 4);
    EXPECT_TRUE(CGameCamera::cutThisFrame);
}
