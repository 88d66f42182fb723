/*
 * Checks the player ped: creation and rebuild, stamina and breath, sprinting, the mixing of walk,
 * run and sprint animations, head look, lock-on reticle, wanted level and weapon switching.
 * PlayerPedTest sets up the shared ped world with statistics and control pads, and three further
 * fixtures add a running scene engine, fake sprint controls or a blank weapon table. Players come
 * from CreatePlayer and hang on the global player records, through which the teardown finds and
 * deletes them. Tests write fields or fake input, call one method or a whole ControlStep, and
 * compare with numbers worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "testkit/InputFakes.h"
#include "testkit/TouchFakes.h"
#include "Code/ai/EventTypes.h"
#include "Code/Core/MobileSettings.h"
#include "Code/hud/widgets/HudWidgets.h"
#include "Code/input/InputDevices.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/objects/WeaponData.h"
#include "Code/tasks/UseGunTask.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/TouchWidget.h"
#include "Code/peds/PedStats.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/LockOnReticles.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/render/GamePlugins.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimClip.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/SgAnim.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/ReachPointTasks.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "testkit/SceneDevice.h"
#include "testkit/TempFolders.h"
#include "testkit/TaskTestWorld.h"

namespace {

constexpr float kDeg = 3.14159265f / 180.0f;

class PlayerPedTest : public ::testing::Test, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        CStatTracker::Init();
        CControlPad::ResetAll();
        CGameCamera::views[0].mode = 0;
        CFrameClock::timeScale = 1.0f;
    }
    void TearDown() override
    {
        // Players are not in the world's entity list, so they are deleted here through their
        // records. This has to come before TearDownWorld, which clears the records and destroys
        // the pools. A ped entered in two records would be deleted twice.
        for (CPlayerRecord& r : CPlayerRecord::ms_players) {
            if (r.ped && r.ped->IsPlayerType()) {
                CWorldGrid::RemoveEntity(r.ped);
                delete r.ped;
            }
            r.ped = nullptr;
        }
        testkit::ResetPedSquads();
        TearDownWorld();
        // Slow motion and the sway tests change the global time scale, so it is put back for
        // whatever runs next.
        CFrameClock::timeScale = 1.0f;
    }
    // Returns null when CreatePlayer fails, for example on a full ped pool. The model is set
    // afterwards because CreatePlayer is not told about the test's ped model.
    CPlayerPedEntity* Player(int32_t index = 0)
    {
        CPlayerPedEntity* p = CPlayerPedEntity::CreatePlayer(index);
        if (p)
            p->SetModelIndexOnly(kPedModel);
        return p;
    }
};

TEST_F(PlayerPedTest, CreatePlayerSetsTypePadHealthStyleAndTasks)
{
    CStatTracker::WriteValue(24, 681.8182f);   // maximum-health ability 150
    CPlayerPedEntity* one = Player(0);
    CPlayerPedEntity* two = Player(1);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(one->pedType, 0);
    EXPECT_EQ(two->pedType, 1);
    EXPECT_EQ(CPlayerRecord::ms_players[1].ped, two);
    EXPECT_EQ(two->GetControlPad(), CControlPad::ForPlayer(1));
    EXPECT_EQ(one->GetControlPad(), CControlPad::ForPlayer(0));
    // The pad is looked up from pedType on each call: type 0 gives the first pad, 1 the second and
    // 2 none. The type is put back so that the rest of the test has a real second player.
    two->pedType = 2;
    EXPECT_EQ(two->GetControlPad(), nullptr);
    two->pedType = 1;

    EXPECT_FLOAT_EQ(one->health, 150.0f);
    EXPECT_FLOAT_EQ(one->maxHealth, 150.0f);
    EXPECT_EQ(one->fightStyle, 15);
    EXPECT_EQ(one->fightMoves, 15);
    EXPECT_EQ(one->precision, 100);
    EXPECT_EQ(one->animGroup, 54);
    // The player starts with a control task, type 0, in primary slot 4, and a task of type 305 in
    // secondary slot 3.
    const CTask* control = one->mind->taskManager.GetPrimary(4);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetTypeId(), 0);
    const CTask* faces = one->mind->taskManager.GetSecondary(3);
    ASSERT_NE(faces, nullptr);
    EXPECT_EQ(faces->GetTypeId(), 305);
    EXPECT_EQ(one->mind->informCount, 2);
    EXPECT_FLOAT_EQ(one->mind->informRadius, 30.0f);
    EXPECT_EQ(one->voiceEmitter.ped, one) << "the voice is bound";
    // Each player leads a squad of its own.
    const int32_t squad = one->playerData->squadIndex;
    ASSERT_GE(squad, 0);
    EXPECT_NE(two->playerData->squadIndex, squad);
    EXPECT_EQ(CPedSquad::squadTable[squad].LeaderPed(), one);
    EXPECT_EQ(CPedSquad::squadTable[squad].scriptOwned, 1);
}

// Puts the same ped into the event queue, the responder and both scanners, then checks that
// SetInitialState(true) lets go of it in each place, restores the default ranges and installs the
// control task again.
TEST_F(PlayerPedTest, ARebuiltPlayerForgetsItsQueueHeldEventsAndScanners)
{
    CPlayerPedEntity* one = Player(0);
    ASSERT_NE(one, nullptr);
    CPedEntity* other = Ped(4, CVec3(2, 0, 0));
    CPedMind& mind = *one->mind;
    mind.eventQueue.Post(CEventHurt(other, 0, 0, 0, 0), 0);
    mind.responder.currentEvent = new CEventHurt(other, 0, 0, 0, 0);
    mind.pedScanner.SetNearest(other);
    // TrackPointer is given the address of the very slot that the result is stored in; the two
    // must match, since the reference is registered by that address.
    mind.pedScanner.entities[0] = other->TrackPointer(&mind.pedScanner.entities[0]);
    mind.vehicleScanner.SetNearest(other);
    ASSERT_NE(mind.eventQueue.TopEvent(), nullptr);

    one->SetInitialState(true);
    EXPECT_EQ(mind.eventQueue.TopEvent(), nullptr);
    EXPECT_EQ(mind.responder.CurrentEvent(), nullptr);
    EXPECT_EQ(mind.pedScanner.Nearest(), nullptr);
    EXPECT_EQ(mind.pedScanner.entities[0], nullptr);
    EXPECT_EQ(mind.vehicleScanner.Nearest(), nullptr);
    EXPECT_FLOAT_EQ(mind.perceptionRange, 25.0f);
    EXPECT_FLOAT_EQ(mind.sightRange, 225.0f);
    const CTask* control = mind.taskManager.GetPrimary(4);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetTypeId(), 0);
}

// With each squad marked as taken, creation still succeeds and the index is -1. Code that reads
// the squad has to test for that before it indexes the table, and the control step below goes
// through that path.
TEST_F(PlayerPedTest, NoFreeSquadLeavesTheIndexUnset)
{
    for (CPedSquad& s : CPedSquad::squadTable)
        CPedSquad::squadInUse[CPedSquad::IndexOf(&s)] = 1;
    CPlayerPedEntity* one = Player(0);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->playerData->squadIndex, -1);
    // The squad-reading steps skip the squad.
    CFrameClock::frameCounter = 128;
    one->ControlStep();
    CWorldGrid::RemoveEntity(one);
    // The test deletes the player itself, so that it can check afterwards that a player without a
    // squad frees none: each entry is still in use. The record is cleared so that the teardown
    // does not delete the ped again.
    delete one;
    CPlayerRecord::ms_players[0].ped = nullptr;
    for (const CPedSquad& s : CPedSquad::squadTable)
        EXPECT_EQ(s.InUse(), 1);
}

// The ped's operator new returns null once the pool is full, which ends the filling loop.
// CreatePlayer must then return null and leave the record empty.
TEST_F(PlayerPedTest, CreatePlayerOnAFullPoolBuildsNothing)
{
    std::vector<CPedEntity*> filler;
    while (CPedEntity* p = new CPedEntity(4))
        filler.push_back(p);
    CPlayerRecord::ms_players[0].ped = nullptr;
    EXPECT_EQ(CPlayerPedEntity::CreatePlayer(0), nullptr);
    EXPECT_EQ(CPlayerRecord::ms_players[0].ped, nullptr);
    // The fillers were neither registered with the world nor added to the grid, so a plain delete
    // is enough.
    for (CPedEntity* p : filler)
        delete p;
}

TEST_F(PlayerPedTest, StaminaAndBreathTestBeforeTheyAdd)
{
    CPlayerPedEntity* player = Player(0);
    // Stamina ability 10 and breath ability 21: (stamina + stat 225) / 2000 x 3000 + 1000.
    CStatTracker::WriteValue(22, -140.0f / 3.0f);
    // Breath ability, worked out: (-46.67 - 606) x 3000 / 2000 + 1000 = 21. The stamina values in
    // these tests fit 150 + 3 x statistic 22: -46.67 gives 10 here, and 16.67 gives 200 further
    // down.
    CStatTracker::WriteValue(225, -606.0f);
    struct Case {
        int32_t moveState;
        float stamina;
        float expected;
    };
    // The full value is tested before the step is added, not after. From 9.99 the whole 0.5 is
    // added and the result 10.49 lies above the ability of 10, while 10.0 gets nothing. Running,
    // state 6, recovers 0.15 a step.
    const Case cases[] = {
        {4, 9.99f, 10.49f},   // below the full value: the whole step's regeneration
        {4, 10.0f, 10.0f},
        {6, 9.9f, 10.05f},
        {7, 5.0f, 5.0f},      // sprinting regenerates nothing
        {0, 5.0f, 5.0f},      // on foot without a move state
        {1, -20.0f, -19.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moveState);
        player->playerData->statValue7 = c.stamina;
        // Both the current and the requested state are set, so the step works with the state of
        // the case and not with one left by the case before.
        player->currentMoveState = c.moveState;
        player->RequestMoveState(c.moveState);
        player->ControlStep();
        EXPECT_NEAR(player->playerData->statValue7, c.expected, 1e-4f);
    }

    // Breath out of water refills at 2 x rate x step, also from just below full.
    player->playerData->statValue8 = 19.99f;
    // 2 x 1.5 x 1.0 = 3, so 19.99 becomes 22.99, above the ability of 21. The next call finds the
    // breath above full and adds nothing.
    player->HandleBreath(false, 1.5f);
    EXPECT_NEAR(player->playerData->statValue8, 22.99f, 1e-4f);
    player->HandleBreath(false, 1.0f);
    EXPECT_NEAR(player->playerData->statValue8, 22.99f, 1e-4f);
    // Under water: breath runs out, then each step raises a damage event of int(3 x rate x step) = 4 on the ped by
    // itself, which a player takes at 0.33 and, being its own friend, at a tenth of that.
    player->playerData->statValue8 = 1.0f;
    player->health = 100.0f;
    // This call uses up the last breath and stops at 0 without hurting. Damage begins with the
    // next call, which finds the breath already at 0: 4 x 0.33 x 0.1 = 0.132 health.
    player->HandleBreath(true, 1.5f);
    EXPECT_FLOAT_EQ(player->playerData->statValue8, 0.0f);
    EXPECT_FLOAT_EQ(player->health, 100.0f);
    player->HandleBreath(true, 1.5f);
    EXPECT_FLOAT_EQ(player->health, 100.0f - 4.0f * 0.33f * 0.1f);
    EXPECT_EQ(player->playerData->flags & 0x80u, 0u);
    player->RefillBreath();
    EXPECT_NEAR(player->playerData->statValue8, 21.0f, 1e-3f);
}

TEST_F(PlayerPedTest, IdleBitAfterHalfASecondStill)
{
    CPlayerPedEntity* player = Player(0);
    player->moveSpeed = CVec3(0, 0, 0);
    CFrameClock::gameTimeMs = 1000;
    player->ControlStep();
    // The first still step does not set the bit; it sets the deadline to now plus 500 ms. The bit
    // needs a later time than the deadline, so 1500 is still too early and 1520 is enough.
    EXPECT_EQ(player->playerData->idleTimer, 1500);
    EXPECT_EQ(player->playerData->flags & 1u, 0u);
    CFrameClock::gameTimeMs = 1500;
    player->ControlStep();
    EXPECT_EQ(player->playerData->flags & 1u, 0u);
    CFrameClock::gameTimeMs = 1520;
    player->ControlStep();
    EXPECT_EQ(player->playerData->flags & 1u, 1u);
    // Any horizontal speed of 0.1 or more (as the ped's own step leaves it) clears it at once.
    player->moveSpeed = CVec3(0.3f, 0, 0);
    player->ControlStep();
    // The control step changes the speed itself, so this checks that the premise of the next two
    // lines still holds after it.
    ASSERT_GE(std::hypot(player->moveSpeed.x, player->moveSpeed.y), 0.1f);
    EXPECT_EQ(player->playerData->flags & 1u, 0u);
    EXPECT_EQ(player->playerData->idleTimer, 0);
}

// The rain falls on a ped with open sky above it; a roof over it keeps it dry, one beside it or below it does not.
TEST_F(PlayerPedTest, RainFallsOnAPedWithNothingOverIt)
{
    CPlayerPedEntity* player = Player(0);
    player->SetPosition(CVec3(0.0f, 0.0f, 1.0f));
    Ground(0.0f);
    EXPECT_TRUE(CPlayerPedEntity::IsStandingInRain(player)) << "open sky";
    // This roof spans x from 18 to 22 and misses the ped at x = 0. The second one covers x and y
    // from -2 to 2 at heights 8 to 8.3: overhead for a ped at height 1 and underneath for one at
    // height 10.
    Building(BoxModel(CVec3(-2.0f, -2.0f, 0.0f), CVec3(2.0f, 2.0f, 0.3f)), CVec3(20.0f, 0.0f, 8.0f));
    EXPECT_TRUE(CPlayerPedEntity::IsStandingInRain(player)) << "a roof beside the ped";
    Building(BoxModel(CVec3(-2.0f, -2.0f, 0.0f), CVec3(2.0f, 2.0f, 0.3f)), CVec3(0.0f, 0.0f, 8.0f));
    EXPECT_FALSE(CPlayerPedEntity::IsStandingInRain(player)) << "a roof over the ped";
    player->SetPosition(CVec3(0.0f, 0.0f, 10.0f));
    EXPECT_TRUE(CPlayerPedEntity::IsStandingInRain(player)) << "standing on the roof";
}

// A sway level set from outside sways the camera by level / 255 while it is non-zero, fading or not; a fading level
// drops by one per step and at its end resets the time scale and the sway.
TEST_F(PlayerPedTest, SwayLevelSwaysTheCamera)
{
    CPlayerPedEntity* player = Player(0);
    // With swayActive at 0 the level is held, so the sway stays on until someone changes it.
    player->playerData->swayCountdown = 128;
    player->playerData->swayActive = 0;
    player->ControlStep();
    EXPECT_FLOAT_EQ(cameraSwayAmount, 128.0f / 255.0f);
    EXPECT_EQ(player->playerData->swayCountdown, 128) << "a level that does not fade stays";
    player->playerData->swayActive = 1;
    player->playerData->swayCountdown = 3;
    CFrameClock::timeScale = 0.5f;
    player->ControlStep();
    // The level drops first and the sway is computed from the new value, hence 2 / 255 and not 3 /
    // 255.
    EXPECT_EQ(player->playerData->swayCountdown, 2);
    EXPECT_FLOAT_EQ(cameraSwayAmount, 2.0f / 255.0f);
    // The level goes from 2 straight to 0: the step that would leave 1 counts as the end of the
    // fade. It also clears swayActive, sets the sway to 0 and returns the time scale from 0.5 to
    // 1.
    player->ControlStep();
    EXPECT_EQ(player->playerData->swayCountdown, 0);
    EXPECT_EQ(player->playerData->swayActive, 0);
    EXPECT_FLOAT_EQ(cameraSwayAmount, 0.0f);
    EXPECT_FLOAT_EQ(CFrameClock::timeScale, 1.0f);
}

// HeadLookHeading has three zones by the angle between camera and ped. Up to 30 degrees to either
// side the look ends, reported as a negative heading; from there to 150 degrees the head follows
// the camera; behind the ped, between 150 and 210, it is held at 150 degrees to one side.
TEST_F(PlayerPedTest, HeadLookAnglesAroundTheBackOfThePed)
{
    // Stands for no stored look heading; it is far outside the range of a real angle.
    const float none = 999999.0f;
    const float minus150 = 2.0f * 3.14159265f - 2.617994f;   // the ped heading (0) - 150 degrees, wrapped
    const float plus150 = 2.617994f;
    struct Case {
        const char* what;
        float camera;     // camera heading, radians; the ped faces 0
        float stored;     // stored look heading
        bool crouching;
        float expected;   // negative: the look ends
    };
    // Behind the ped the stored heading picks the side, so the head does not swing across. 140 is
    // 10 degrees from +150 and 70 from 210 (that is, -150), so it stays at +150; 220 goes to -150;
    // 180 is 30 from both and goes to +150. A crouching ped gets -150 even from 140. The limits
    // 150 and 210 still follow the camera, while 30 and 330 already end the look.
    const Case cases[] = {
        {"185 away, nothing stored: ped - 150", 185.0f * kDeg, none, false, minus150},
        {"185 away, stored nearer +150", 185.0f * kDeg, 140.0f * kDeg, false, plus150},
        {"185 away, stored nearer -150", 185.0f * kDeg, 220.0f * kDeg, false, minus150},
        {"185 away, equally near: +150", 185.0f * kDeg, 180.0f * kDeg, false, plus150},
        {"185 away, crouching: -150", 185.0f * kDeg, 140.0f * kDeg, true, minus150},
        {"exactly 150: the camera heading", 2.617994f, none, false, 2.617994f},
        {"exactly 210: the camera heading", 3.6651917f, none, false, 3.6651917f},
        {"to the side: the camera heading", 90.0f * kDeg, none, false, 90.0f * kDeg},
        {"within 30: the look ends", 0.5235988f, none, false, -1.0f},
        {"at 330: the look ends", 5.759587f, none, false, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float h = CPlayerPedEntity::HeadLookHeading(c.camera, 0.0f, c.stored, c.crouching);
        if (c.expected < 0.0f)
            EXPECT_LT(h, 0.0f);
        else
            EXPECT_NEAR(h, c.expected, 1e-5f);
    }
}

TEST_F(PlayerPedTest, ReticleColourAndSize)
{
    struct Case {
        float fraction;
        uint8_t r, g;
    };
    // Green is 255 x fraction and red 255 x (1 - fraction), both rounded down: 0.2 gives 204 and
    // 51. A fraction above 1 counts as 1. At 0 or below the colour is black and not full red,
    // which marks a dead target.
    const Case cases[] = {
        {1.0f, 0, 255}, {0.5f, 127, 127}, {0.2f, 204, 51}, {0.0f, 0, 0}, {-0.5f, 0, 0}, {3.0f, 0, 255},
    };
    for (const Case& c : cases) {
        uint8_t r, g, b;
        CPlayerPedEntity::ReticleColour(c.fraction, r, g, b);
        EXPECT_EQ(r, c.r) << c.fraction;
        EXPECT_EQ(g, c.g) << c.fraction;
        EXPECT_EQ(b, 0) << c.fraction;
    }
    // A target of another kind 50 units away: full health, size 0; a ped target at 0 health: black.
    CPlayerPedEntity* player = Player(0);
    // Only the reticle is looked at: without the control task nothing drops a lock-on beyond the weapon's range.
    player->mind->taskManager.AssignPrimary(nullptr, CPedTaskManager::kSlotDefault);
    player->GetFullMatrix().position = CVec3(0, 0, 1);
    CBuildingEntity* far = Building(BoxModel(CVec3(-1, -1, -1), CVec3(1, 1, 1)), CVec3(0, 50, 1));
    player->SetTargetEntity(far);
    player->ControlStep();
    // A reference, so the checks below read what the latest control step has written.
    const CLockOnReticles::Reticle& reticle = CLockOnReticles::reticles[0];
    EXPECT_EQ(reticle.active, 1);
    EXPECT_EQ(reticle.g, 255);
    EXPECT_NEAR(reticle.size, 0.0f, 1e-4f);
    CPedEntity* victim = Ped(4, CVec3(0, 10, 1));
    victim->health = 0.0f;
    player->SetTargetEntity(victim);
    player->ControlStep();
    EXPECT_EQ(reticle.r + reticle.g + reticle.b, 0);
    // Lets go of the target while it still exists; the world deletes it in the teardown.
    player->SetTargetEntity(nullptr);
}

// The reticle normally sits at the vehicle's position one step ahead. On the vehicle set as
// special it is placed on the model's dummy point 8, and the vehicle's speed plays no part.
TEST_F(PlayerPedTest, AMarkedVehicleCarriesTheReticleOnItsModelPoint)
{
    CVehicleStructure structure{};
    structure.dummies[8] = CVec3(0.5f, 1.5f, 0.25f);   // the weak point
    CVehicleModelDef model;
    model.structure = &structure;
    CModelDef* const saved = CModelDefStore::ms_models[411];
    CModelDefStore::ms_models[411] = &model;
    CPlayerPedEntity* player = Player(0);
    player->mind->taskManager.AssignPrimary(nullptr, CPedTaskManager::kSlotDefault);
    player->GetFullMatrix().position = CVec3(0, 0, 1);
    CVehicleEntity* car = Vehicle(411, CVec3(0, 10, 1));
    car->vehicleFlags |= VehicleFlag::hasWeakPoint;
    car->moveSpeed = CVec3(0.1f, 0.0f, 0.0f);
    player->SetTargetEntity(car);
    const CLockOnReticles::Reticle& reticle = CLockOnReticles::reticles[0];

    // Not marked: the position a step ahead.
    player->ControlStep();
    // 0 + 0.1 x 1.0: the car's speed times the step.
    EXPECT_NEAR(reticle.target.x, 0.1f * CFrameClock::timeStep, 1e-5f);
    EXPECT_NEAR(reticle.target.y, 10.0f, 1e-5f);
    // Marked: the model point, wherever the vehicle moves.
    CVehicleEntity::SetSpecialVehicle(car);
    player->ControlStep();
    // The dummy (0.5, 1.5, 0.25) added to the unrotated car at (0, 10, 1) gives (0.5, 11.5, 1.25).
    EXPECT_NEAR(reticle.target.x, 0.5f, 1e-5f);
    EXPECT_NEAR(reticle.target.y, 11.5f, 1e-5f);
    EXPECT_NEAR(reticle.target.z, 1.25f, 1e-5f);

    // The special vehicle is held in static state, so it must be reset before the car is deleted.
    CVehicleEntity::SetSpecialVehicle(nullptr);
    player->SetTargetEntity(nullptr);
    // The model and its structure are locals of this test, so the store must stop pointing to them
    // before it returns.
    CModelDefStore::ms_models[411] = saved;
}

// A player ped with a frame clump and the walk, run and idle associations of its group, for the move-blend trace.
class PlayerMoveAnimTest : public PlayerPedTest {
protected:
    int32_t display = 0;
    testkit::SceneDevice* device = nullptr;
    testkit::TempFolders folders;
    // One clip serves all the associations a test makes, since the tests look at blend amounts,
    // speeds and flags and not at poses. It is a member, so it outlives the players that play it.
    CAnimClip clip;

    void SetUp() override
    {
        folders.Install();
        // The order matters: the plugins have to be attached after the engine is initialised and
        // before it is opened, because they extend the engine's objects. The scene device follows
        // the start, and the ped world comes last.
        ASSERT_EQ(SgEngineInit(nullptr, 0, 0x400000), 1);
        testkit::AttachSceneObjectModules();
        ASSERT_EQ(SgAnimToolkitPluginAttach(), 1);
        ASSERT_EQ(SgAnimPluginAttach(), 1);
        ASSERT_EQ(AnimClumpPluginAttach(), 1);
        ASSERT_EQ(AttachGamePlugins(), 1);
        ASSERT_EQ(SgEngineOpen(&display), 1);
        ASSERT_EQ(SgEngineStart(), 1);
        device = new testkit::SceneDevice;
        PlayerPedTest::SetUp();
        clip.length = 1.0f;
    }
    void TearDown() override
    {
        // The reverse of SetUp. The player and its clump go while the engine still runs, then the
        // device, and the engine is stopped, closed and terminated.
        PlayerPedTest::TearDown();
        delete device;
        SgEngineStop();
        SgEngineClose();
        SgEngineTerm();
    }
    // Creates the first player and gives it a clump with a small frame tree, prepared for
    // animation blending. UpdateMoveAnims finds the associations through this clump, so
    // Association can be used only with a player made here.
    CPlayerPedEntity* ClumpPlayer()
    {
        CPlayerPedEntity* player = Player(0);
        SgClump* clump = SgClumpCreate();
        SgFrame* root = SgFrameCreate();
        SgFrameAddChild(root, SgFrameCreate());
        SgClumpSetFrame(clump, root);
        EXPECT_NE(AnimClumpInitialise(clump), nullptr);
        player->m_renderObject = reinterpret_cast<SgObject*>(clump);
        return player;
    }
    CAnimBlendAssociation* Association(CPlayerPedEntity* player, int16_t animId, float amount)
    {
        CAnimBlendAssociation* a = new CAnimBlendAssociation;
        a->animId = animId;
        // Group 54 is the one a new player has. In these tests animation 0 is the walk, 1 the run
        // and 2 the sprint.
        a->groupId = 54;
        a->blendAmount = amount;
        a->blendDelta = 0.0f;
        a->clip = &clip;
        a->flags = 0x1;
        // From here on the clump's list holds the association. The returned pointer is for
        // inspection, and the tests do not delete it.
        AnimClumpAddAssociation(player->GetClump(), a);
        return a;
    }
};

// Up to a blend of 1 the walk plays alone; from 1 to 2 the run gets blend - 1 and the walk the
// rest, so 1.9 gives 0.9 and 0.1. The requested state is raised from walk (4) to run (6) already
// at a blend of exactly 1.
TEST_F(PlayerMoveAnimTest, WalkRunMixByMoveBlend)
{
    CPlayerPedEntity* player = ClumpPlayer();
    CAnimBlendAssociation* walk = Association(player, 0, 0.0f);
    CAnimBlendAssociation* run = Association(player, 1, 0.0f);
    CStatTracker::rates[35] = 1000.0f;   // a long foot-activity interval: its timer keeps what it counted
    CStatTracker::trackers.foot = 0;
    struct Case {
        float blend;
        float walk, run;
        int32_t moveState;
    };
    const Case cases[] = {
        {0.5f, 1.0f, 0.0f, 4}, {1.0f, 1.0f, 0.0f, 6}, {1.5f, 0.5f, 0.5f, 6},
        {1.9f, 0.1f, 0.9f, 6}, {2.0f, 0.0f, 1.0f, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blend);
        player->playerData->moveBlend = c.blend;
        // UpdateMoveAnims overwrites the requested state, so each case has to ask for the walk
        // again.
        player->RequestMoveState(4);
        player->UpdateMoveAnims();
        EXPECT_NEAR(walk->blendAmount, c.walk, 1e-5f);
        EXPECT_NEAR(run->blendAmount, c.run, 1e-5f);
        EXPECT_EQ(player->requestedMoveState, c.moveState);
    }
    // Run at full blend counts running time.
    EXPECT_GT(CStatTracker::trackers.foot, 0);
    // SetMoveBlendTowards a point 0.4 away asks for 0.8.
    const CVec3 point = player->GetPosition() + CVec3(0.4f, 0, 0);
    // The point lies 0.4 away along x, and the blend asked for is twice that distance.
    player->SetMoveBlendTowards(&point);
    EXPECT_NEAR(player->playerData->moveBlend, 0.8f, 1e-5f);
}

TEST_F(PlayerMoveAnimTest, SprintLeavesThroughARunStopOrBlendsBackToRun)
{
    CPlayerPedEntity* player = ClumpPlayer();
    CAnimBlendAssociation* walk = Association(player, 0, 0.0f);
    CAnimBlendAssociation* run = Association(player, 1, 1.0f);
    CAnimBlendAssociation* sprint = Association(player, 2, 1.0f);
    // Set to the cap of 10 so that the playback speed checked below is above 1.
    player->playerData->firstAbility = 10.0f;   // sprint energy
    CStatTracker::rates[36] = 1000.0f;   // a long fast-foot interval: its timer keeps what it counted
    CStatTracker::trackers.fastFoot = 0;

    // Sprinting on: a sprint association that is blending out blends back in.
    sprint->blendDelta = -1.0f;
    // A blend above 2 together with a requested state of 7 keeps the sprint going. The sprint
    // comes back at a rate of 2 while the run leaves at the same rate.
    player->playerData->moveBlend = 2.5f;
    player->RequestMoveState(7);
    player->UpdateMoveAnims();
    EXPECT_FLOAT_EQ(sprint->blendDelta, 2.0f);
    EXPECT_FLOAT_EQ(run->blendDelta, -2.0f);
    EXPECT_GT(CStatTracker::trackers.fastFoot, 0);
    // Energy 10 over the threshold 5: speed (10 / 5 - 1) x 0.3 + 1.
    EXPECT_FLOAT_EQ(sprint->speed, 1.3f);

    // Asked to run at blend 1.5: sprint fades out while run fades in.
    sprint->blendDelta = 0.0f;
    player->playerData->moveBlend = 1.5f;
    player->RequestMoveState(6);
    // The change down to a run is slower than the way back into the sprint, a rate of 1 against 2,
    // with both associations moving at once.
    player->UpdateMoveAnims();
    EXPECT_FLOAT_EQ(sprint->blendDelta, -1.0f);
    EXPECT_FLOAT_EQ(run->blendDelta, 1.0f);
    EXPECT_EQ(player->requestedMoveState, 6);

    // The blend drops below 0.4 out of a full sprint: walk and run stop, the sprint goes at once.
    sprint->blendDelta = 0.0f;
    sprint->blendAmount = 1.0f;
    player->playerData->moveBlend = 0.3f;
    player->RequestMoveState(4);
    // This is the abrupt exit. A delta of -1000 removes the sprint within a tiny fraction of a
    // second, and the run is silenced both by its amount and by clearing its playing flag, bit
    // 0x1. The ped also stops turning.
    player->UpdateMoveAnims();
    EXPECT_FLOAT_EQ(sprint->blendDelta, -1000.0f);
    EXPECT_FLOAT_EQ(walk->blendAmount, 0.0f);
    EXPECT_FLOAT_EQ(run->blendAmount, 0.0f);
    EXPECT_EQ(run->flags & 0x1, 0);
    EXPECT_FLOAT_EQ(player->turnRate, 0.0f);
    EXPECT_EQ(player->requestedMoveState, 4);
}

// While flag 0x2 is set, the game runs at a third of its speed and the player's move animations at
// double speed. The player therefore appears to move at two thirds of the normal pace in a world
// at one third.
TEST_F(PlayerMoveAnimTest, SlowMotionRunsTheGameAtAThird)
{
    CPlayerPedEntity* player = ClumpPlayer();
    CAnimBlendAssociation* walk = Association(player, 0, 1.0f);
    CAnimBlendAssociation* run = Association(player, 1, 0.0f);
    player->playerData->moveBlend = 0.5f;
    player->playerData->flags |= 0x2u;
    player->playerData->slowMotionEnd = CFrameClock::gameTimeMs + 1000;
    player->UpdateMoveAnims();
    EXPECT_FLOAT_EQ(CFrameClock::timeScale, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(walk->speed, 2.0f);
    EXPECT_FLOAT_EQ(run->speed, 2.0f);
    // The end time is inclusive: with the clock exactly at slowMotionEnd the effect is already
    // over, and time scale, animation speed and flag are reset together.
    CFrameClock::gameTimeMs += 1000;
    player->UpdateMoveAnims();
    EXPECT_FLOAT_EQ(CFrameClock::timeScale, 1.0f);
    EXPECT_FLOAT_EQ(walk->speed, 1.0f);
    EXPECT_EQ(player->playerData->flags & 0x2u, 0u);
}

TEST_F(PlayerPedTest, AnimGroupByBuildOnlyWhileItsBlockIsLoaded)
{
    CPlayerPedEntity* player = Player(0);
    struct Case {
        float fat, muscle;
        bool loaded;
        int32_t expected;
    };
    // Group 55 is for a fat player and 56 for a muscular one. 600 is enough for either and 400 is
    // not; with 600 fat and 700 muscle the muscular group is taken. When the block is not loaded
    // the player stays in the default group 54, since the animations would be missing.
    const Case cases[] = {
        {600.0f, 100.0f, true, 55}, {600.0f, 100.0f, false, 54}, {100.0f, 600.0f, true, 56},
        {600.0f, 700.0f, true, 56}, {400.0f, 400.0f, true, 54},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fat);
        CStatTracker::WriteValue(21, c.fat);
        CStatTracker::WriteValue(23, c.muscle);
        // Both blocks get the same loaded state, so the statistics alone decide between the
        // groups. Without group definitions there are no block names to register, and the test is
        // skipped.
        for (int32_t group : {55, 56}) {
            const char* name = CAnimLibrary::GetGroupBlockName(group);
            if (!name)
                GTEST_SKIP() << "no group definitions";
            const int32_t block = CAnimLibrary::RegisterBlock(name);
            ASSERT_GE(block, 0);
            CAnimLibrary::GetBlock(block)->loaded = c.loaded;
        }
        // Back to the default, so the result does not come from the case before.
        player->animGroup = 54;
        player->UpdateAnimGroupAndBlocks();
        EXPECT_EQ(player->animGroup, c.expected);
    }
    CAnimLibrary::RemoveAllBlocks();
}

} // namespace

// Drives GetSprintMultiplier through two fake touch widgets, the sprint button and the move stick.
// The result depends on state in the player data, the sprint energy in firstAbility and the
// stamina in statValue7, which changes with each call; a test therefore sets both before its first
// Step.
class PlayerSprintTest : public PlayerPedTest {
protected:
    static constexpr int32_t kSprintWidget = 168;
    static constexpr int32_t kMoveStick = 167;
    testkit::FakeTouchWidget widgets[2];
    CPlayerPedEntity* player = nullptr;

    void SetUp() override
    {
        PlayerPedTest::SetUp();
        // The global widget table now points to members of this fixture, so TearDown has to clear
        // both entries before the object goes.
        CTouchControls::widgets[kSprintWidget] = &widgets[0];
        CTouchControls::widgets[kMoveStick] = &widgets[1];
        CPlayerRecord::currentPlayer = 0;
        CFrameClock::timeStep = 1.0f;
        player = Player(0);
        ASSERT_NE(player, nullptr);
        player->moveSpeed = CVec3(0.0f, 0.1f, 0.0f);
    }
    void TearDown() override
    {
        CTouchControls::widgets[kSprintWidget] = nullptr;
        CTouchControls::widgets[kMoveStick] = nullptr;
        CPlayerRecord::ms_players[0].neverTired = 0;
        PlayerPedTest::TearDown();
    }
    // One step of the sprint input: a tap (released this frame), a hold, or neither; the stick pushed forward.
    float Step(int32_t kind, bool tap, bool hold, float stickY = -100.0f)
    {
        widgets[0].released = tap;
        widgets[0].held = hold;
        // A stick value of 0 means the finger is off the stick, and the widget then reports that
        // it is not held.
        widgets[1].held = stickY != 0.0f;
        widgets[1].valueY = stickY;
        return player->GetSprintMultiplier(kind);
    }
};

TEST_F(PlayerSprintTest, SprintStepByKindEnergyAndStamina)
{
    struct Case {
        const char* what;
        int32_t kind;
        float energy, stamina;
        bool tap, hold, neverTired, slowMotion;
        float stickY;
        float multiplier, energyAfter, staminaAfter;
    };
    // Stamina stops at -150. A cost that would go below it is cut, from -149.8 to -150, and the
    // sprint still counts; a step that starts at -150 empties the energy and gives 0. Never tired
    // and slow motion skip the cost, and never tired skips the floor as well. Without the stick a
    // tap still fills the energy, but there is no speed and no cost.
    const Case cases[] = {
        {"tap at 8 caps at 10", 0, 8.0f, 100.0f, true, false, false, false, -100.0f, 1.3f, 10.0f, 99.5f},
        {"first tap from rest", 0, 0.0f, 100.0f, true, false, false, false, -100.0f, 1.0f, 4.0f, 99.0f},
        {"hold drains to 1", 0, 1.5f, 100.0f, false, true, false, false, -100.0f, 1.0f, 1.0f, 99.0f},
        {"hold keeps 1", 0, 1.0f, 100.0f, false, true, false, false, -100.0f, 1.0f, 1.0f, 99.0f},
        {"release decays", 0, 3.0f, 100.0f, false, false, false, false, -100.0f, 1.0f, 2.8f, 99.0f},
        {"cycling costs nothing near the threshold", 1, 3.0f, 100.0f, false, false, false, false, -100.0f, 1.0f,
         2.8f, 100.0f},
        {"cycling above the threshold", 1, 10.0f, 100.0f, false, false, false, false, -100.0f, 1.96f, 9.8f,
         99.6f},
        {"floor empties the energy", 0, 8.0f, -150.0f, true, false, false, false, -100.0f, 0.0f, 0.0f, -150.0f},
        {"cost stops at the floor", 0, 10.0f, -149.8f, true, false, false, false, -100.0f, 1.3f, 10.0f, -150.0f},
        {"never tired", 0, 8.0f, -150.0f, true, false, true, false, -100.0f, 1.3f, 10.0f, -150.0f},
        {"slow motion costs nothing", 0, 8.0f, 5.0f, true, false, false, true, -100.0f, 1.3f, 10.0f, 5.0f},
        {"no stick: energy kept, no speed", 0, 8.0f, 100.0f, true, false, false, false, 0.0f, 0.0f, 10.0f,
         100.0f},
        {"blocked when both empty", 0, 0.0f, 0.0f, true, false, false, false, -100.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player->playerData->firstAbility = c.energy;
        player->playerData->statValue7 = c.stamina;
        // Bit 0x2 is the slow-motion flag that UpdateMoveAnims also reads.
        player->playerData->flags = c.slowMotion ? 2u : 0u;
        CPlayerRecord::ms_players[0].neverTired = c.neverTired;
        // This call has to come first: the two checks after it read the energy and stamina it
        // leaves behind.
        EXPECT_NEAR(Step(c.kind, c.tap, c.hold, c.stickY), c.multiplier, 1e-4f);
        EXPECT_NEAR(player->playerData->firstAbility, c.energyAfter, 1e-4f);
        EXPECT_NEAR(player->playerData->statValue7, c.staminaAfter, 1e-4f);
    }
}

TEST_F(PlayerSprintTest, ThreeTapsFromRestThenHoldingSettlesAtOne)
{
    player->playerData->firstAbility = 0.0f;
    player->playerData->statValue7 = 100.0f;
    Step(0, true, false);
    Step(0, true, false);
    // The taps bring the energy to 4, 8 and then 12, which is cut to 10, so the third one returns
    // the full 1.3.
    EXPECT_NEAR(Step(0, true, false), 1.3f, 1e-5f);
    EXPECT_FLOAT_EQ(player->playerData->firstAbility, 10.0f);
    EXPECT_FLOAT_EQ(player->GetSprintEnergyFactor(0), 1.3f);
    for (int32_t i = 0; i < 30; ++i)
        Step(0, false, true);
    // Thirty held steps are more than enough to drain 10 down to 1. There it stays, which allows a
    // steady sprint at a multiplier of 1 for as long as the stamina lasts.
    EXPECT_FLOAT_EQ(player->playerData->firstAbility, 1.0f);
    EXPECT_FLOAT_EQ(Step(0, false, true), 1.0f);
    EXPECT_FLOAT_EQ(player->GetSprintEnergyFactor(0), 1.0f);
    // Blocked: the energy only decays and there is no sprint.
    player->playerData->sprintBlocked = 1;
    EXPECT_EQ(Step(0, true, false), 0.0f);
    // The tap is ignored while blocked, so the energy falls from 1 by the usual 0.2 and does not
    // rise to 5.
    EXPECT_FLOAT_EQ(player->playerData->firstAbility, 0.8f);
}

// The task asks the player for its sprint multiplier and lowers a sprint (7) to a run (6) when
// sprinting is blocked or the multiplier is below 1. A requested run is left as it is.
TEST_F(PlayerSprintTest, GoToSprintIsRefusedToARun)
{
    struct Case {
        const char* what;
        int32_t mode;
        bool blocked;
        float stickY;
        int32_t state;
    };
    const Case cases[] = {
        {"sprint with a multiplier of 1", 7, false, -100.0f, 7},
        {"the no-sprint byte", 7, true, -100.0f, 6},
        {"a multiplier below 1", 7, false, 0.0f, 6},
        {"a run stays a run", 6, false, -100.0f, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player->playerData->firstAbility = 1.0f;
        player->playerData->statValue7 = 100.0f;
        player->playerData->sprintBlocked = c.blocked;
        // The widgets are set directly and not through Step, because Step would itself make a
        // sprint call and change the energy before the task runs.
        widgets[0].held = true;
        widgets[1].held = c.stickY != 0.0f;
        widgets[1].valueY = c.stickY;
        player->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        CTaskSimpleReachPoint step(c.mode, CVec3(0.0f, 50.0f, 0.0f), 0.5f);
        // False means not finished: the goal is 50 units ahead with a radius of 0.5, so the task
        // goes on walking and sets a move state.
        EXPECT_FALSE(step.Perform(player));
        EXPECT_EQ(player->requestedMoveState, c.state);
    }
}

TEST_F(PlayerSprintTest, StaminaUseRestoreAndSlowMotion)
{
    CStatTracker::WriteValue(22, 50.0f / 3.0f);   // stamina ability 200
    CPlayerData& data = *player->playerData;
    data.statValue7 = -149.0f;
    // Two units from -149 would give -151, so the stamina is cut to -150 and the call still
    // succeeds. The next call starts at the floor and fails. A cost of 0 succeeds even there.
    EXPECT_TRUE(player->UseStamina(true, 2.0f));
    EXPECT_FLOAT_EQ(data.statValue7, -150.0f);
    EXPECT_FALSE(player->UseStamina(true, 2.0f));
    EXPECT_TRUE(player->UseStamina(true, 0.0f));
    // With false as the first argument the player is not exerting itself: the amount of 2 is
    // ignored, one unit is recovered for this step, and the result is false.
    EXPECT_FALSE(player->UseStamina(false, 2.0f));
    EXPECT_FLOAT_EQ(data.statValue7, -149.0f);
    EXPECT_FLOAT_EQ(player->RestoreStamina(), 200.0f);
    EXPECT_FALSE(player->UseStamina(false, 2.0f));   // full: no recovery beyond the ability
    EXPECT_FLOAT_EQ(data.statValue7, 200.0f);

    // Slow motion for 20000 ms: clearing it restores the game speed at once, the flag goes on the next update.
    CFrameClock::gameTimeMs = 1000;
    data.flags |= 2u;
    data.slowMotionEnd = 21000;
    data.statValue7 = 0.0f;
    // During slow motion the use is granted and costs nothing.
    EXPECT_TRUE(player->UseStamina(true, 5.0f));
    EXPECT_FLOAT_EQ(data.statValue7, 0.0f);
    CFrameClock::timeScale = 1.0f / 3.0f;
    // Only the end time and the time scale change here. The flag stays set until the next update
    // finds the end time passed, so code that tests bit 0x2 in between still sees slow motion.
    player->ClearSlowMotion();
    EXPECT_EQ(data.slowMotionEnd, 0u);
    EXPECT_FLOAT_EQ(CFrameClock::timeScale, 1.0f);
    EXPECT_TRUE(data.flags & 2u);
    CFrameClock::timeScale = 0.5f;
    // The end time is already 0, so the call must not touch a time scale that something else may
    // have set.
    player->ClearSlowMotion();   // already ended: nothing changes
    EXPECT_FLOAT_EQ(CFrameClock::timeScale, 0.5f);
}

TEST_F(PlayerPedTest, WantedLevelForwards)
{
    CPlayerPedEntity* player = Player(0);
    ASSERT_NE(player, nullptr);
    CWantedState& wanted = *player->playerData->wanted;
    // The maximum level and points are static, shared by the players and later tests, so they are
    // kept here and put back at the end.
    const int32_t savedMax = CWantedState::maximumLevel;
    const int32_t savedPoints = CWantedState::maximumPoints;

    // Force sets the level in either direction, together with its points: 570 for level 3 and 200
    // for level 2. Raise leaves a level alone that is already higher, as the next call shows.
    player->ForceWantedLevel(3);
    EXPECT_EQ(wanted.level, 3);
    EXPECT_EQ(wanted.points, 570);
    player->RaiseWantedLevel(2);
    EXPECT_EQ(wanted.level, 3);
    EXPECT_EQ(wanted.points, 570);
    player->ForceWantedLevel(2);
    EXPECT_EQ(wanted.level, 2);
    EXPECT_EQ(wanted.points, 200);
    wanted.levelBeforeSuspend = 4;   // the remembered level comes back first
    // The argument of 1 alone would change nothing at level 2. The remembered level 4 is restored
    // first, and it is what the player ends up with.
    player->RaiseWantedLevel(1);
    EXPECT_EQ(wanted.level, 4);
    wanted.levelBeforeSuspend = 0;

    CWantedState::SetMaximumLevel(4);
    // With a maximum of 4 a request for 6 ends at level 4 with 1220 points. The next call lifts
    // the maximum first, so the same request then reaches 6 with 4620 points.
    player->ForceWantedLevel(6);
    EXPECT_EQ(wanted.points, 1220);
    EXPECT_EQ(wanted.level, 4);
    player->ForceWantedLevelAndMaximum(6);
    EXPECT_EQ(CWantedState::maximumLevel, 6);
    EXPECT_EQ(CWantedState::maximumPoints, 6900);
    EXPECT_EQ(wanted.points, 4620);
    EXPECT_EQ(wanted.level, 6);

    // The never-wanted cheat holds the level.
    CCheatCodes::flags[CWantedState::kNeverWantedCheat] = 1;
    // Under the cheat even a forced 0 is ignored, so the cheat freezes the level and does not
    // clear it.
    player->ForceWantedLevel(0);
    EXPECT_EQ(wanted.level, 6);
    CCheatCodes::flags[CWantedState::kNeverWantedCheat] = 0;
    CWantedState::maximumLevel = savedMax;
    CWantedState::maximumPoints = savedPoints;
}

// The byte goes up by one. Without wrapping it stops at 52; with wrapping it goes on to 55 and
// then starts again at 46. A value already past the top, such as 60, also returns to 46 when
// wrapping and otherwise stays.
TEST_F(PlayerPedTest, TemperByteWrapsOnlyWhenAllowed)
{
    CPlayerPedEntity* player = Player(0);
    ASSERT_NE(player, nullptr);
    CPedStats* const savedStats = player->pedStats;
    CPedStats stats{};
    // The player's own stats record is shared, so a local one takes its place. The old pointer has
    // to be restored before this local goes out of scope.
    player->pedStats = &stats;
    const struct {
        uint8_t before;
        bool wrap;
        uint8_t after;
    } cases[] = {{50, false, 51}, {51, false, 52}, {52, false, 52}, {52, true, 53}, {54, true, 55},
                 {55, true, 46}, {60, true, 46}, {60, false, 60}};
    for (const auto& c : cases) {
        stats.byte2 = c.before;
        player->RaiseTemperByte(c.wrap);
        EXPECT_EQ(stats.byte2, c.after) << int(c.before) << " wrap " << c.wrap;
    }
    player->pedStats = savedStats;
}

// A gun task (type 1017) placed in the secondary slot while a test lets it reload.
class PlayerWeaponSwitchTest : public PlayerPedTest {
protected:
    static constexpr int32_t kIconWidget = 160;
    CWeaponData saved[CWeaponData::kRecordCount];
    testkit::FakeTouchWidget icon;
    CPlayerPedEntity* player = nullptr;

    void SetUp() override
    {
        PlayerPedTest::SetUp();
        // Each type becomes an instant-hit gun without a slot, models or clip, and type 0 is then
        // made the melee entry of slot 0. Put assigns slots to the types a test needs.
        for (int32_t i = 0; i < CWeaponData::kRecordCount; ++i) {
            saved[i] = CWeaponData::ms_records[i];
            CWeaponData& r = CWeaponData::ms_records[i];
            r.slot = -1, r.modelId1 = r.modelId2 = -1, r.clipSize = 0, r.flags = 0;
            r.fireType = WEAPON_FIRE_INSTANT_HIT;
        }
        CWeaponData::ms_records[0].slot = 0;
        CWeaponData::ms_records[0].fireType = WEAPON_FIRE_MELEE;
        CPlayerRecord::currentPlayer = 0;
        CGameCamera::weaponViewMode = 0;
        player = Player(0);
        ASSERT_NE(player, nullptr);
        // Clears what the new player may already carry, so the slots hold only what a test puts
        // there.
        for (CWeaponInstance& w : player->weapons)
            w.weaponType = 0, w.ammoTotal = 0, w.ammoInClip = 0;
    }
    void TearDown() override
    {
        CTouchControls::widgets[kIconWidget] = nullptr;
        // The two-player cases enter the same ped in the second record. It has to be removed here,
        // or the base teardown would delete that ped twice.
        CPlayerRecord::ms_players[1].ped = nullptr;
        CGameCamera::ActiveView().mode = 0;
        CGameCamera::weaponViewMode = 0;
        for (CWeaponInstance& w : player->weapons)
            w.weaponType = 0, w.ammoTotal = 0;
        PlayerPedTest::TearDown();
        // Restored last, so the player is destroyed while the records it was using are still in
        // place.
        for (int32_t i = 0; i < CWeaponData::kRecordCount; ++i)
            CWeaponData::ms_records[i] = saved[i];
    }
    // Writes the slot directly instead of calling ReceiveWeapon, so no ammunition is merged and
    // the clip stays as it was. It also gives the type its slot in the weapon table, which
    // SelectWeapon relies on.
    void Put(int32_t slot, int32_t type, int32_t ammo)
    {
        player->weapons[slot].weaponType = static_cast<uint32_t>(type);
        player->weapons[slot].ammoTotal = ammo;
        CWeaponData::ms_records[type].slot = slot;
    }
    // Sets both directions, so an earlier swipe cannot linger. The widget does not clear the flag
    // by itself: the swipe is seen by each later call until the test changes it.
    void Swipe(bool right)
    {
        CTouchControls::widgets[kIconWidget] = &icon;
        icon.swipedRight = right;
        icon.swipedLeft = !right;
    }
};

// The search moves from the current slot in one direction and takes the first usable weapon. A gun
// needs ammunition: going right from 1, slot 2 is spent, 3 is empty, and 4 with 3 rounds is taken.
// Types such as 10 and 46 need none. Slot 0 can be taken at any time, so going right past 12 ends
// there even with a loaded slot 3.
TEST_F(PlayerWeaponSwitchTest, CycleSearchTable)
{
    struct Slot {
        int32_t slot, type, ammo;
    };
    struct Case {
        const char* what;
        std::vector<Slot> slots;
        int32_t current;
        bool right;
        int32_t view;
        bool twoPlayer;
        int32_t expected;
    };
    // View modes 49 and 54 pass over the rifles and the rocket weapons, which have views of their
    // own; view 0 takes them. In two-player mode types 35 and 46 are passed over.
    const Case cases[] = {
        {"right from 12 wraps to 0", {{3, 25, 5}}, 12, true, 0, false, 0},
        {"left from 1 takes 0 without looking above", {{12, 46, 0}, {5, 30, 9}}, 1, false, 0, false, 0},
        {"left from 0 wraps to 12", {{12, 46, 0}}, 0, false, 0, false, 12},
        {"type 10 needs no ammunition", {{10, 10, 0}}, 9, true, 0, false, 10},
        {"type 22 without ammunition is passed over", {{2, 22, 0}, {4, 28, 3}}, 1, true, 0, false, 4},
        {"an empty slot is passed over going left", {{2, 22, 7}}, 4, false, 0, false, 2},
        {"type 35 is out of reach in two-player mode", {{7, 35, 4}}, 6, true, 0, true, 0},
        {"type 35 is reached in one-player mode", {{7, 35, 4}}, 6, true, 0, false, 7},
        {"type 46 is out of reach in two-player mode", {{11, 46, 1}, {12, 44, 1}}, 10, true, 0, true, 12},
        {"view 49 steps over the rifle and the rocket", {{6, 33, 5}, {7, 35, 5}, {8, 16, 2}}, 5, true, 49, false, 8},
        {"view 49 steps over the rifle only to land on 0", {{12, 34, 5}}, 11, true, 49, false, 0},
        {"view 0 takes the rifle", {{6, 33, 5}, {7, 35, 5}}, 5, true, 0, false, 6},
        {"view 54 going left steps over both", {{7, 34, 5}, {6, 36, 5}, {5, 30, 5}}, 8, false, 54, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (CWeaponInstance& w : player->weapons)
            w.weaponType = 0, w.ammoTotal = 0;
        for (const Slot& s : c.slots)
            Put(s.slot, s.type, s.ammo);
        player->currentSlot = static_cast<uint8_t>(c.current);
        CGameCamera::ActiveView().mode = c.view;
        // Two-player mode is recognised by a ped in the second record; any ped will do, so the
        // same player is entered there.
        CPlayerRecord::ms_players[1].ped = c.twoPlayer ? player : nullptr;
        EXPECT_EQ(player->FindCycleSlot(c.right), c.expected);
    }
}

// When the current gun is spent, slots 5 to 3 are tried first, and after them the slots from the
// one below the current downwards. With slot 8 spent and 5 to 3 empty, the search goes on at 7 and
// takes it, although 6 has ammunition too. The result is 0 for bare hands and -1 for no change.
TEST_F(PlayerWeaponSwitchTest, SpentGunFallbackOrder)
{
    struct Slot {
        int32_t slot, type, ammo;
    };
    struct Case {
        const char* what;
        std::vector<Slot> slots;
        int32_t current;
        int32_t expected;
    };
    const Case cases[] = {
        {"slot 5 with ammunition first", {{6, 33, 0}, {5, 30, 9}, {2, 22, 5}}, 6, 5},
        {"slot 5 empty of ammunition: the next one down", {{6, 33, 0}, {5, 30, 0}, {2, 22, 5}}, 6, 2},
        {"slots 3 to 5 empty: from the slot below", {{8, 35, 0}, {7, 34, 3}, {6, 33, 2}}, 8, 7},
        {"slot 5 holding type 5 needs none", {{6, 33, 0}, {5, 5, 0}}, 6, 5},
        {"nothing: unarmed", {{6, 33, 0}}, 6, 0},
        {"ammunition left: no change", {{6, 33, 1}, {5, 30, 9}}, 6, -1},
        {"melee: no change", {{0, 0, 0}}, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (CWeaponInstance& w : player->weapons)
            w.weaponType = 0, w.ammoTotal = 0;
        for (const Slot& s : c.slots)
            Put(s.slot, s.type, s.ammo);
        player->currentSlot = static_cast<uint8_t>(c.current);
        EXPECT_EQ(player->FindFallbackSlot(CControlPad::ForPlayer(0)), c.expected);
    }
    // A spent gun in the sniper view mode keeps it.
    Put(6, 33, 0);
    Put(5, 30, 9);
    // Slot 5 would be the answer in the normal view, so the -1 below comes from the view mode
    // alone.
    player->currentSlot = 6;
    CGameCamera::weaponViewMode = 7;
    EXPECT_EQ(player->FindFallbackSlot(CControlPad::ForPlayer(0)), -1);
}

// The player panel the widget set builds cycles weapons: a swipe, a tap on its weapon box in touch play and the
// next-weapon key of a device; the script's lock and the pause hold it back.
TEST_F(PlayerWeaponSwitchTest, ThePanelOfTheWidgetSetCyclesWeapons)
{
    // The fake platform replaces the touch input and the time source, so the test decides where
    // fingers are and how much time passes between frames.
    testkit::FakeTouchPlatform touch;
    const int32_t savedWidth = renderWidth, savedHeight = renderHeight;
    renderWidth = 1280;
    renderHeight = 896;
    if (!CMobileSettings::rows[0].key)
        CMobileSettings::Init();
    CInputDevice* savedHandler = CInputDevices::handler[0];
    // Without a device handler the touch panel is the single source of weapon changes until the
    // key test at the end.
    CInputDevices::handler[0] = nullptr;
    CTouchControls::touchCount = 4;
    for (CTouchSlotState& st : CTouchControls::slots)
        st = CTouchSlotState{};
    CTouchControls::now = testkit::FakeTouchPlatform::time;
    // The panel at the top right of the screen.
    auto* infoPosition = const_cast<CLayoutPosition*>(CTouchControls::FindLayoutPosition("PLAYER_INFO"));
    ASSERT_NE(infoPosition, nullptr);
    const CLayoutPosition savedPosition = *infoPosition;
    *infoPosition = CLayoutPosition{560.0f, 60.0f, 60.0f, 60.0f};
    // Comes after the render size and the panel position have been set, because the widgets are
    // built from them.
    CTouchControls::CreateWidgets();
    ASSERT_NE(CTouchControls::widgets[kIconWidget], nullptr);
    CControlPad* pad = CControlPad::ForPlayer(0);

    Put(2, 22, 10);
    Put(3, 25, 5);
    Put(4, 28, 30);
    player->SelectWeapon(22);
    ASSERT_EQ(player->currentSlot, 2);

    // A frame: the touch pass, then the player's weapon switch asks the pad (which keeps the panel enabled for the
    // next touch pass), then the widgets' update.
    auto frame = [&] {
        // 20 ms per frame, the length of a time step of 1.0.
        testkit::FakeTouchPlatform::time += 0.02;
        CTouchControls::ProcessTouches();
        player->ProcessWeaponSwitch(pad);
        CTouchControls::UpdateAll();
        testkit::FakeTouchPlatform::Advance();
    };
    // A finger put on the weapon box, moved by dx and lifted; a swipe ends outside the box, else its lift is a tap.
    auto gesture = [&](int32_t dx) {
        frame();
        // Copied after a complete frame, when the panel has been updated and its box is where a
        // finger has to land.
        const CWidgetRect box = static_cast<CPlayerInfoWidget*>(CTouchControls::widgets[kIconWidget])->infoBox;
        const int32_t x = static_cast<int32_t>(0.5f * (box.left + box.right));
        const int32_t y = static_cast<int32_t>(0.5f * (box.top + box.bottom));
        testkit::FakeTouchPlatform::Down(0, x, y);
        frame();
        testkit::FakeTouchPlatform::Down(0, x + dx, y);
        frame();
        testkit::FakeTouchPlatform::Up(0);
        // The first frame after the lift delivers the release and the switch; the second lets the
        // release pass, so the next gesture starts with no finger down.
        frame();
        frame();
    };

    // The player holds weapons in slots 2, 3 and 4 and starts at 2. A swipe right goes to 3, a
    // swipe left back to 2, and a tap counts as next, so it goes to 3 again.
    gesture(70);
    EXPECT_EQ(player->currentSlot, 3) << "a swipe right";
    gesture(-70);
    EXPECT_EQ(player->currentSlot, 2) << "a swipe left";
    gesture(0);
    EXPECT_EQ(player->currentSlot, 3) << "a tap on the weapon box";

    pad->scriptLocks[5] = 1;
    gesture(70);
    EXPECT_EQ(player->currentSlot, 3) << "the script's lock";
    pad->scriptLocks[5] = 0;
    // The pause covers the whole gesture, so a swipe made during it is lost and does not take
    // effect after the unpause.
    CFrameClock::Pause();
    gesture(70);
    CFrameClock::Unpause();
    EXPECT_EQ(player->currentSlot, 3) << "the pause";

    testkit::FakeInputDevice keys(2);
    keys.bound.insert(MAPPING_NEXT_WEAPON);
    // The key acts on its release, so it is reported as bound and just released.
    keys.released.insert(MAPPING_NEXT_WEAPON);
    CInputDevices::handler[0] = &keys;
    frame();
    EXPECT_EQ(player->currentSlot, 4) << "the next-weapon key";

    // The fake device is a local of this test and must be out of the handler table before it goes.
    CInputDevices::handler[0] = savedHandler;
    *infoPosition = savedPosition;
    CTouchControls::DeleteAllWidgets();
    for (CTouchSlotState& st : CTouchControls::slots)
        st = CTouchSlotState{};
    renderWidth = savedWidth;
    renderHeight = savedHeight;
}

TEST_F(PlayerWeaponSwitchTest, SwipeSwitchesDropsTheLockOnAndWaitsForTheReload)
{
    Put(2, 38, 30);
    Put(3, 16, 8);
    CWeaponData::ms_records[16].clipSize = 6;
    player->SelectWeapon(38);
    ASSERT_EQ(player->currentSlot, 2);

    // While the gun task reloads the switch waits; the chosen slot is kept.
    // A gun task reloading with an anim running: the anim is an unbound association the task lets go of below.
    CAnimBlendAssociation reloadAnim;
    auto* gun = new CTaskSimpleUseGun(nullptr, USEGUN_AIM, 1, false, 0.0f, 0.0f, 0.0f);
    // The task manager takes over the task, so the test does not delete it. The weapon switch
    // looks for a reloading gun task in this secondary slot.
    player->mind->taskManager.AssignSecondary(gun, 0);
    gun->state = USEGUN_RELOAD;
    gun->anim = &reloadAnim;
    Swipe(true);
    player->ProcessWeaponSwitch(CControlPad::ForPlayer(0));
    EXPECT_EQ(player->currentSlot, 2);
    // The request is remembered in chosenWeaponSlot even though the current slot does not change
    // yet.
    EXPECT_EQ(player->playerData->chosenWeaponSlot, 3);

    // Clearing the anim ends the reload as far as the switch is concerned, and it also keeps the
    // task from holding on to the local association. With the swipe cleared on the next line, the
    // switch that follows can come only from the remembered slot.
    gun->anim = nullptr;
    icon.swipedRight = 0;
    player->ProcessWeaponSwitch(CControlPad::ForPlayer(0));
    EXPECT_EQ(player->currentSlot, 3);
    EXPECT_EQ(player->weapons[3].ammoInClip, 6);   // the clip is refilled

    // A lock-on target blocks the swipe; a weapon without the aim flag drops it when made current.
    CPedEntity* other = Ped(4, CVec3(3.0f, 0.0f, 0.0f));
    player->SetTargetEntity(other);
    // A non-zero value, so that the reset to 0 further down can be seen.
    CGameCamera::weaponViewMode = 53;
    Swipe(false);
    player->ProcessWeaponSwitch(CControlPad::ForPlayer(0));
    EXPECT_EQ(player->currentSlot, 3);
    EXPECT_EQ(player->target, other);
    CWeaponData::ms_records[38].flags = 1;   // aims: the lock-on stays
    // The weapon type passed in decides about the lock-on: 38 has the aim flag and keeps the
    // target, 16 has no flags and drops it.
    player->MakeChosenSlotCurrent(38);
    EXPECT_EQ(player->target, other);
    CLockOnReticles::reticles[0].expiry = 0;
    player->MakeChosenSlotCurrent(16);
    EXPECT_EQ(player->target, nullptr);
    EXPECT_EQ(CGameCamera::weaponViewMode, 0);
    // The clock stands at 1000, so the reticle expires at 1400 and fades out instead of vanishing
    // at once.
    EXPECT_EQ(CLockOnReticles::reticles[0].expiry, CFrameClock::gameTimeMs + 400);
}

// CanSwitchToWeapon accepts a weapon already held or one whose slot is free. For a slot taken by
// another type the second argument decides: true refuses and false allows the exchange.
TEST_F(PlayerWeaponSwitchTest, SwitchChecksAndTwoPlayerValidation)
{
    Put(3, 25, 8);
    CWeaponData::ms_records[26].slot = 3;
    CWeaponData::ms_records[30].slot = 5;
    EXPECT_TRUE(player->CanSwitchToWeapon(25, true));    // already held
    EXPECT_TRUE(player->CanSwitchToWeapon(30, true));    // its slot is empty
    EXPECT_FALSE(player->CanSwitchToWeapon(26, true));   // forced onto a taken slot
    EXPECT_TRUE(player->CanSwitchToWeapon(26, false));
    player->currentSlot = 3;
    player->pedState = 22;
    // The same call succeeded a moment ago. With slot 3 now current and the ped in state 22, its
    // weapon cannot be exchanged under it.
    EXPECT_FALSE(player->CanSwitchToWeapon(26, false));

    Put(7, 35, 2);
    player->playerData->chosenWeaponSlot = 7;
    // Type 35 is not accepted as a choice here, so the chosen slot falls back to 0 and the result
    // is false. A valid choice, such as type 25 in slot 3, is left untouched.
    EXPECT_FALSE(player->ValidateChosenSlot());
    EXPECT_EQ(player->playerData->chosenWeaponSlot, 0);
    player->playerData->chosenWeaponSlot = 3;
    EXPECT_TRUE(player->ValidateChosenSlot());
    EXPECT_EQ(player->playerData->chosenWeaponSlot, 3);
}
