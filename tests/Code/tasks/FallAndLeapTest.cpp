/*
 * Checks how peds fall, land, leap and die in the air, from single steps up to whole flights run
 * by the task manager. A leap goes through a take-off (210), then a flight (240) whose child is
 * the in-air step (241) and later a landing (242), or it turns into a climb (254) or a wall hit
 * (500). Many tests set speed and the on-ground flag by hand and then ask a task for its next
 * child. Surface bits, stats, the player record, the control pad and the event queue are global,
 * so the fixture sets them before each test and puts most of them back afterwards.
 */
#include <gtest/gtest.h>

#include <map>

#include <cmath>
#include <utility>
#include <memory>
#include <vector>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/SoundList.h"
#include "Code/frontend/SerialStream.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/Outfit.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/ClimbTasks.h"
#include "Code/tasks/GetUpTasks.h"
#include "Code/tasks/HitReactionTasks.h"
#include "Code/tasks/InAirTasks.h"
#include "Code/tasks/LeapTasks.h"
#include "Code/tasks/TaskFactory.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SaveStream.h"
#include "testkit/PedSoundLog.h"
#include "testkit/SpeechLog.h"
#include "Code/camera/GameCamera.h"

namespace {

using testkit::TaskTestWorld;

// Bit 41 lies outside a 32-bit int, so the shift needs the 64-bit literal.
constexpr uint64_t kClimbable = 1ull << 41;
// The first model id after the range kept for boxes, so that the sphere ped and the box models
// cannot take each other's place.
constexpr int32_t kPedSphereModel = TaskTestWorld::kFirstBoxModel + TaskTestWorld::kMaxBoxModels;

// Holds the world, one ordinary ped and one player, with helpers that bring a ped into a chosen
// state and run frames until something ends. Each frame lasts 20 ms, so a one-second anim takes 50
// of them.
class FallAndLeapTest : public ::testing::Test {
protected:
    FallAndLeapTest() = default;
    // The ped file with the clip lengths given (a negative length leaves a clip out).
    explicit FallAndLeapTest(const std::map<int32_t, float>& lengths) : world(lengths) {}
    // Declared before the world, so it is built earlier and destroyed later.
    SpeechLog speech;
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        TaskTestWorld::SetTimeStep(1.0f);
        testkit::savestream::StartWriting();
        CGlobalEventQueue::Flush();
        // The surface table is static; the old bits are kept for TearDown, or later tests would
        // find surface 0 climbable.
        keptBits = CSurfaceTable::ms_table.records[0].bits;
        CSurfaceTable::ms_table.records[0].bits |= kClimbable;
        // No fat and muscle 50: ability 0 is 0 and ability 2 is 1.
        CStatTracker::WriteValue(21, 0.0f);
        CStatTracker::WriteValue(23, 50.0f);
        ped = world.AddPed();
        player = world.AddPed(0);
        // The player record is static and shared between tests, so the outfit and move blend are
        // reset here and not taken over from the test before.
        player->playerData = &CPlayerRecord::ms_players[0].playerData;
        player->playerData->outfit = nullptr;
        player->playerData->moveBlend = 0.0f;
        for (CPedEntity* p : {ped, player})
            SpeechLog::Voice(p);
    }
    void TearDown() override
    {
        // Takes the static record away from the ped before the world and its peds are destroyed.
        player->playerData = nullptr;
        CControlPad::ForPlayer(0)->currentState.LeftStickX = 0;
        CSurfaceTable::ms_table.records[0].bits = keptBits;
        CStatTracker::WriteValue(21, 0.0f);
        CStatTracker::WriteValue(23, 50.0f);
        CGlobalEventQueue::Flush();
        testkit::savestream::StartWriting();
        CTaskSimpleClimb::Shutdown();
        // The table would otherwise keep the address of pedModel, which dies with this fixture.
        if (sphereModelSet)
            CModelDefStore::ms_models[kPedSphereModel] = nullptr;
    }

    static float NoiseLevel()
    {
        // A row's expected noise can be written as -1 for "none". The queue has to be flushed
        // before each row, or the event of an earlier row would be found.
        const CEvent* e = CGlobalEventQueue::Instance()->FindByType(62);
        return e ? static_cast<const CEventNoise*>(e)->level : -1.0f;
    }
    static CTask* Slot(const CPedEntity* p) { return p->mind->taskManager.GetPrimary(3); }
    static CAnimBlendAssociation* Blend(CPedEntity* p, int32_t animId)
    {
        // At 1000 per second the blend is full after a single 20 ms frame.
        return AnimClumpBlendAnimation(p->GetClump(), 0, animId, 1000.0f);
    }
    // Every anim of the ped goes at once.
    void ClearAnims(CPedEntity* p)
    {
        // The loop only marks the anims; the deletion happens in AdvanceAnims(), so the list does
        // not change while it is being walked.
        for (CAnimBlendAssociation* a = AnimClumpGetFirstAssociation(p->GetClump()); a; a = a->GetNext()) {
            a->flags |= ANIM_ASSOC_DELETE_FADED;
            a->blendDelta = -1000.0f;
        }
        world.AdvanceAnims();
    }
    // A ped model of three spheres of radius 0.35 one above the other, the top one 0.5 above the ped's position.
    void MakeSphereModel()
    {
        // The data has to be allocated before the spheres can be set. They sit at -0.5, 0 and 0.5,
        // so with the radius of 0.35 the body reaches from -0.85 to 0.85, which is also the height
        // of the box below.
        pedShape.AllocateData(3, 0, 0, 0, 0, false);
        for (int32_t i = 0; i < 3; ++i)
            pedShape.data->spheres[i].Set(CVec3(0.0f, 0.0f, -0.5f + 0.5f * static_cast<float>(i)), 0.35f, 0, 0, 0);
        pedShape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 1.0f);
        pedShape.box.Set(CVec3(-0.35f, -0.35f, -0.85f), CVec3(0.35f, 0.35f, 0.85f));
        pedShape.flags |= COLSHAPE_NOT_EMPTY;
        pedModel.SetCollision(&pedShape, false);
        CModelDefStore::ms_models[kPedSphereModel] = &pedModel;
        // Tells TearDown that the model table has an entry to clear.
        sphereModelSet = true;
    }
    // A box building, in world coordinates.
    CBuildingEntity* Box(const CVec3& min, const CVec3& max)
    {
        // The model is placed at the origin, which makes model and world coordinates the same.
        return world.AddBuilding(world.BoxModel(min, max), CVec3(0.0f, 0.0f, 0.0f));
    }
    // A leap (mode 0) started from the ground, after its first frame.
    CTaskComplexLeap* StartLeap(CPedEntity* p)
    {
        auto* leap = new CTaskComplexLeap(0);
        p->SetPedFlag(PED_FLAG_ON_GROUND, true);
        p->mind->taskManager.AssignPrimary(leap, 3);
        world.Frame();
        return leap;
    }
    // Touches down falling: the frames run until the primary slot is empty (at most 100).
    int32_t TouchDown(CPedEntity* p)
    {
        // The flag stands in for contact with the ground, so no ground has to be built. The flight
        // sees it and goes over to its landing.
        p->SetPedFlag(PED_FLAG_ON_GROUND, true);
        p->moveSpeed.z = -0.1f;
        int32_t frames = 0;
        while (Slot(p) && frames < 100) {
            world.Frame();
            ++frames;
        }
        return frames;
    }
    // Runs frames until the leap's take-off step is over; the frames run.
    int32_t RunTakeOff(CPedEntity* p, CTaskComplexLeap* leap)
    {
        int32_t frames = 0;
        // The slot is compared first: leap is read only while the slot still holds it, since a
        // leap that has ended may already be deleted.
        while (Slot(p) == leap && leap->child && leap->child->GetTypeId() == 210 && frames < 200) {
            world.Frame();
            ++frames;
        }
        return frames;
    }

    TaskTestWorld world;
    CPedEntity* ped = nullptr;
    CPedEntity* player = nullptr;
    uint64_t keptBits = 0;
    CAtomicModelDef pedModel;
    CCollisionShape pedShape;
    bool sphereModelSet = false;
};

// ---- Falling and landing ----

TEST_F(FallAndLeapTest, InAirToLandingTable)
{
    COutfit balaclava{};
    balaclava.modelKeys[9] = NameKeyUpperCase("balaclava");
    struct Row {
        const char* name;
        bool isPlayer;
        bool thrown;
        int32_t held;        // the in-air step's anim, -1 none
        float lowest;
        float verticalSpeed;
        float moveBlend;
        int16_t stickX;
        bool wearsBalaclava;
        int32_t nextType;
        int32_t nextAnim;    // landing anim, or the knock-down anim
        int32_t sound;       // -1 none
        float noise;         // -1 none
    };
    // The held anim picks the landing. With 120 the lowest speed decides: -0.5 knocks the ped
    // down, -0.3 gives landing 123. With 118 a player runs on (119) if the move blend is high
    // enough, 1.6 but not 1.4, and the stick is pushed. Noise comes from the player alone, and the
    // balaclava adds 15 to it: 60 becomes 75, and 55 becomes 70.
    const Row rows[] = {
        {"thrown, still falling", false, true, 121, -0.3f, -0.2f, 0.0f, 0, false, 242, 26, -1, -1.0f},
        {"thrown, slow", true, true, 121, -0.3f, -0.05f, 0.0f, 0, false, 242, -1, -1, -1.0f},
        {"hard fall", true, false, 120, -0.5f, 0.0f, 0.0f, 0, false, 207, 26, 59, 60.0f},
        {"hard fall, balaclava", true, false, 120, -0.5f, 0.0f, 0.0f, 0, true, 207, 26, 59, 75.0f},
        {"softer fall", false, false, 120, -0.3f, 0.0f, 0.0f, 0, false, 242, 123, 59, -1.0f},
        {"softer fall, player", true, false, 120, -0.3f, 0.0f, 0.0f, 0, false, 242, 123, 59, 60.0f},
        {"out of breath", true, false, 9, -0.3f, 0.0f, 0.0f, 0, false, 242, 10, 58, 55.0f},
        {"running on", true, false, 118, -0.3f, 0.0f, 1.6f, 40, false, 242, 119, 58, 55.0f},
        {"running on, balaclava", true, false, 118, -0.3f, 0.0f, 1.6f, 40, true, 242, 119, 58, 70.0f},
        {"fast but stick still", true, false, 118, -0.3f, 0.0f, 1.6f, 0, false, 242, 122, 58, 55.0f},
        {"walking pace", true, false, 118, -0.3f, 0.0f, 1.4f, 40, false, 242, 122, 58, 55.0f},
        {"other ped", false, false, 118, -0.3f, 0.0f, 0.0f, 0, false, 242, 122, 58, -1.0f},
    };
    PedSoundLog sounds;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CPedEntity* who = r.isPlayer ? player : ped;
        CGlobalEventQueue::Flush();
        sounds.Clear();
        who->moveSpeed = CVec3(0.0f, 0.0f, r.verticalSpeed);
        player->playerData->moveBlend = r.moveBlend;
        player->playerData->outfit = r.wearsBalaclava ? &balaclava : nullptr;
        CControlPad::ForPlayer(0)->currentState.LeftStickX = r.stickX;

        std::unique_ptr<CTaskComplexInAirAndLand> task(new CTaskComplexInAirAndLand(false, r.thrown));
        auto* inAir = new CTaskSimpleInAir(false, r.thrown, false);
        task->SetChild(inAir);
        // Set by hand to stand for the fastest part of a fall that the test does not simulate.
        inAir->lowestVerticalSpeed = r.lowest;
        CAnimBlendAssociation* held = Blend(who, r.held);
        ASSERT_TRUE(held);
        inAir->anim = held;
        // The step has to hear of the deletion to drop its pointer. ClearAnims() at the end of the
        // pass triggers this while the task, and with it inAir, is still alive.
        held->SetDeleteCallback(CTaskSimpleInAir::OnAnimDeleted, inAir);
        // MakeNextChild() only builds the next step and does not install it, so the test owns the
        // result and can still look at inAir afterwards.
        std::unique_ptr<CTask> next(task->MakeNextChild(who));
        ASSERT_TRUE(next);
        ASSERT_EQ(next->GetTypeId(), r.nextType);
        if (r.nextType == 242) {
            EXPECT_EQ(static_cast<CTaskSimpleLand*>(next.get())->animId, r.nextAnim);
        } else {
            const auto* down = static_cast<CTaskSimpleKnockedDown*>(next.get());
            EXPECT_EQ(down->animId, r.nextAnim);
            EXPECT_EQ(down->animGroup, 0);
            EXPECT_EQ(down->lyingTime, 700u);
        }
        if (r.thrown) {
            EXPECT_EQ(inAir->anim, nullptr) << "the glide is let go";
            EXPECT_FLOAT_EQ(held->blendDelta, -8.0f);
        }
        // The landing's body sound: bank 0's sound 6 for a light one (58), 0 for a heavy one (59).
        std::vector<std::pair<int16_t, int16_t>> expected;
        // Without a sound the list stays empty, so the comparison also proves that nothing was
        // played.
        if (r.sound >= 0)
            expected.emplace_back(41, static_cast<int16_t>(r.sound == 58 ? 6 : 0));
        EXPECT_EQ(sounds.Played(&who->soundEmitter), expected);
        EXPECT_FLOAT_EQ(NoiseLevel(), r.noise);
        ClearAnims(who);
    }

    // After the knock-down the ped gets up; after anything else the task is over.
    std::unique_ptr<CTaskComplexInAirAndLand> task(new CTaskComplexInAirAndLand(false, false));
    task->SetChild(new CTaskSimpleKnockedDown(26, 0, 700));
    std::unique_ptr<CTask> up(task->MakeNextChild(ped));
    ASSERT_TRUE(up);
    EXPECT_EQ(up->GetTypeId(), 205);
    task->SetChild(new CTaskSimpleLand(-1));
    // A null next child is how a complex task says that it is over.
    EXPECT_EQ(task->MakeNextChild(ped), nullptr);
}

TEST_F(FallAndLeapTest, TheInAirStepEndsWithinReachOfTheGroundAndFallsFarOtherwise)
{
    world.AddGround(0.0f);
    struct Row {
        float height;
        float verticalSpeed;
        bool onGround;
        bool finished;
        int32_t anim;   // held afterwards
    };
    // The step looks 4 units down and ends within 1.3 of the ground. At 1.5 the ground is found
    // but still too far away. At 6.0 nothing is found, and the speed decides between the short
    // fall (121) and the long one (120). The last row ends on the flag alone, whatever the height.
    const Row rows[] = {
        {1.0f, -0.05f, false, true, -1},    // a wall top 1.0 below: within 1.3
        {1.25f, -0.3f, false, true, -1},
        {1.5f, -0.3f, false, false, 121},   // ground found, not yet close
        {6.0f, -0.05f, false, false, 121},  // nothing within 4, but too slow for the long fall
        {6.0f, -0.3f, false, false, 120},   // nothing within 4: the long fall
        {6.0f, -0.3f, true, true, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "height " << r.height << " speed " << r.verticalSpeed);
        ped->SetPosition(CVec3(0.0f, 0.0f, r.height));
        ped->moveSpeed = CVec3(0.0f, 0.0f, r.verticalSpeed);
        ped->SetPedFlag(PED_FLAG_ON_GROUND, r.onGround);
        CTaskSimpleInAir fall(false, false, false);
        const bool done = fall.Perform(ped);
        EXPECT_EQ(done, r.finished);
        // The last row follows two that left the flag set, so it also shows that the ending step
        // clears it.
        EXPECT_EQ(ped->HasPedFlag(PED_FLAG_FALLING), !r.finished);
        // Perform() has run just once, so the lowest speed seen is the current one.
        EXPECT_FLOAT_EQ(fall.lowestVerticalSpeed, r.verticalSpeed);
        if (r.anim >= 0) {
            ASSERT_TRUE(fall.anim);
            EXPECT_EQ(fall.anim->animId, r.anim);
        }
        ClearAnims(ped);
        EXPECT_EQ(fall.anim, nullptr) << "the step hears of its anim going";
    }
}

TEST_F(FallAndLeapTest, AThrownPedRestingOnNothingLandsAfterTenStillFrames)
{
    // Nothing was built below, so any landing here can come only from the count of still frames.
    // Perform() is called directly, and the speed stays as the test sets it.
    ped->SetPosition(CVec3(0.0f, 0.0f, 50.0f));
    CTaskSimpleInAir thrown(false, true, false);
    ped->moveSpeed = CVec3(0.0f, 0.0f, -0.01f);
    for (int32_t i = 0; i < 5; ++i)
        ASSERT_FALSE(thrown.Perform(ped)) << i;
    // Five still frames have been counted so far. Without the reset the run of ten below would end
    // early, on its sixth frame.
    ped->moveSpeed.z = -0.2f;   // moving again: the count starts over
    ASSERT_FALSE(thrown.Perform(ped));
    ped->moveSpeed.z = -0.01f;
    for (int32_t i = 0; i < 10; ++i)
        ASSERT_FALSE(thrown.Perform(ped)) << i;
    EXPECT_FALSE(ped->HasPedFlag(PED_FLAG_ON_GROUND));
    EXPECT_TRUE(thrown.Perform(ped)) << "the eleventh still frame lands";
    // The step raises the flag itself, although the ped still hangs at 50.
    EXPECT_TRUE(ped->HasPedFlag(PED_FLAG_ON_GROUND));
    EXPECT_EQ(thrown.anim, nullptr);
}

TEST_F(FallAndLeapTest, TheFallScreamIsSaidOnceAndNotBeforeHalfASecond)
{
    struct Row {
        CPedEntity* who;
        float verticalSpeed;
        int32_t line;   // -1: no scream
    };
    // The limit lies between -0.3, which brings no scream, and -0.4, which does for the player;
    // ped and player have lines of their own.
    const Row rows[] = {{ped, -0.5f, 346}, {player, -0.4f, 358}, {ped, -0.3f, -1}};
    for (const Row& r : rows) {
        r.who->SetPosition(CVec3(0.0f, 0.0f, 100.0f));
        r.who->moveSpeed = CVec3(0.0f, 0.0f, r.verticalSpeed);
        SpeechLog::Hush();
        CGameCamera::cameraMatrix.position = r.who->GetPosition();
        const int32_t lines = SpeechLog::Lines();
        // The clock is set back before the step is built, so the times below count from its
        // creation.
        TaskTestWorld::SetTime(TaskTestWorld::kStartTime);
        CTaskSimpleInAir fall(false, false, false);
        TaskTestWorld::SetTime(TaskTestWorld::kStartTime + 480);
        // At 480 ms, one frame short of half a second, the ped must still be silent.
        fall.Perform(r.who);
        EXPECT_EQ(SpeechLog::Lines(), lines);
        // All three calls come after the half second, yet just one line may be added: the scream
        // does not repeat.
        for (const uint32_t ms : {500u, 520u, 2000u}) {
            TaskTestWorld::SetTime(TaskTestWorld::kStartTime + ms);
            fall.Perform(r.who);
        }
        EXPECT_EQ(SpeechLog::Lines() - lines, r.line < 0 ? 0 : 1);
        EXPECT_EQ(SpeechLog::Said(r.who), r.line);
        ClearAnims(r.who);
    }
}

TEST_F(FallAndLeapTest, LandingPlaysItsAnimThenRestartsTheGait)
{
    // Without an anim the step ends in its second frame and leaves the anims alone.
    CAnimBlendAssociation* walk = Blend(player, 0);
    ASSERT_TRUE(walk);
    walk->SetCurrentTime(0.5f);
    {
        CTaskSimpleLand land(-1);
        // The first call raises the landing flag and the second one clears it and ends the step.
        // The walk anim keeps its time of 0.5, so the gait was not restarted.
        EXPECT_FALSE(land.Perform(player));
        EXPECT_TRUE(player->HasPedFlag(PED_FLAG_LANDING));
        EXPECT_TRUE(land.Perform(player));
        EXPECT_FALSE(player->HasPedFlag(PED_FLAG_LANDING));
        EXPECT_FLOAT_EQ(walk->currentTime, 0.5f);
    }

    // Anim speed follows this ability, so the pace of 1.25 can be told apart from the usual 1.0.
    CStatTracker::WriteValue(23, -2325.0f);   // ability 2 of 1.25
    auto* land = new CTaskSimpleLand(122);
    player->mind->taskManager.AssignPrimary(land, 3);
    world.Frame();
    ASSERT_TRUE(land->anim);
    EXPECT_EQ(land->anim->animId, 122);
    EXPECT_FLOAT_EQ(land->anim->speed, 1.25f) << "a player lands at the jump ability's pace";
    int32_t firstSteps = 0;
    int32_t secondSteps = 0;
    int32_t frames = 0;
    while (Slot(player) && frames < 100) {
        // The step may already have lost its anim while it is still in the slot, and the footstep
        // checks are made only while there is one. Each footstep must be due in exactly one frame.
        if (land->anim) {
            firstSteps += land->FirstFootstepDue();
            secondSteps += land->SecondFootstepDue();
        }
        world.Frame();
        ++frames;
    }
    EXPECT_EQ(firstSteps, 1);
    EXPECT_EQ(secondSteps, 1);
    // One second at a speed of 1.25 is 0.8 s, or 40 frames of 20 ms, with a little room on both
    // sides.
    EXPECT_GE(frames, 39) << "a one-second anim at 1.25";
    EXPECT_LE(frames, 42);
    // Looked up again, since the pointer from before the landing need not be the gait that plays
    // now.
    walk = TaskTestWorld::Anim(player, 0);
    ASSERT_TRUE(walk);
    EXPECT_NEAR(walk->currentTime, 0.02f, 1e-4f) << "restarted, then one frame played";
    EXPECT_FALSE(player->HasPedFlag(PED_FLAG_LANDING));

    // The tired idle keeps its own pace.
    CTaskSimpleLand tired(10);
    tired.Perform(player);
    ASSERT_TRUE(tired.anim);
    EXPECT_FLOAT_EQ(tired.anim->speed, 1.0f);
}

TEST_F(FallAndLeapTest, AnInAirJumpClimbsALedgeItHoldsUnlessClimbingWasRefused)
{
    CBuildingEntity* wall = Box(CVec3(-2.0f, 0.6f, -3.0f), CVec3(2.0f, 3.0f, 1.9f));
    struct Row {
        float ledgeAbove;
        bool thrown;
        bool refused;
        int32_t type;
        int8_t stage;
    };
    // The stage depends on how far the ledge is above the ped: 1.0 starts at stage 2, while 1.2
    // starts at stage 1. A thrown ped, or one whose climb was refused, keeps its in-air step.
    const Row rows[] = {{1.0f, false, false, 254, 2}, {1.2f, false, false, 254, 1}, {1.0f, true, false, 241, 0},
                        {1.0f, false, true, 241, 0}};
    for (const Row& r : rows) {
        CTaskComplexInAirAndLand task(true, r.thrown);
        task.climbRefused = r.refused;
        auto* inAir = new CTaskSimpleInAir(true, r.thrown, false);
        task.SetChild(inAir);
        inAir->ledgePoint = CVec3(0.0f, 0.6f, r.ledgeAbove);
        inAir->ledgeEntity = wall->TrackPointer(&inAir->ledgeEntity);
        CTask* next = task.SuperviseChild(ped);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->GetTypeId(), r.type);
        // SuperviseChild() returns the current child when nothing changes. Only a new task is
        // handed to SetChild(), which makes it the flight's own.
        if (next != inAir) {
            EXPECT_EQ(static_cast<CTaskSimpleClimb*>(next)->targetStage, r.stage);
            EXPECT_FALSE(static_cast<CTaskSimpleClimb*>(next)->forced);
            task.SetChild(next);
        }
    }

    // On a vehicle the ledge point is in the vehicle's frame; its height above the ped is taken in the world.
    auto* train = new CVehicleEntity;
    ASSERT_TRUE(train);
    train->SetPosition(CVec3(0.0f, 0.0f, 1.0f));
    // The train stands at 1.0, so 0.5 in its frame is 1.5 in the world (stage 1), and -0.1 is 0.9
    // (stage 2). If the vehicle's frame were used as it is, both would count as low and give stage
    // 2.
    for (const float above : {0.5f, -0.1f}) {
        CTaskComplexInAirAndLand task(true, false);
        auto* inAir = new CTaskSimpleInAir(true, false, false);
        task.SetChild(inAir);
        inAir->ledgePoint = CVec3(0.0f, 0.6f, above);
        inAir->ledgeEntity = train->TrackPointer(&inAir->ledgeEntity);
        std::unique_ptr<CTask> climb(task.SuperviseChild(ped));
        ASSERT_TRUE(climb && climb.get() != inAir);
        EXPECT_EQ(static_cast<CTaskSimpleClimb*>(climb.get())->targetStage, above > 0.0f ? 1 : 2) << above;
    }
    // Deleted after the loop, when the tasks that pointed at the train are gone.
    delete train;

    // A ledge without head room refuses every later climb of the same flight.
    const int32_t slab = world.BoxModel(CVec3(-2.0f, 0.7f, 2.1f), CVec3(2.0f, 3.0f, 2.2f));
    world.AddBuilding(slab, CVec3(0.0f, 0.0f, 0.0f));
    CWorldGrid::RemoveEntity(wall);
    Box(CVec3(-2.0f, 0.6f, -3.0f), CVec3(2.0f, 3.0f, 1.2f));
    auto* jump = new CTaskComplexInAirAndLand(true, false);
    player->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
    // The wall begins at y 0.6, so the player has to move towards +y to meet the ledge.
    player->moveSpeed = CVec3(0.0f, 0.1f, 0.1f);
    player->mind->taskManager.AssignPrimary(jump, 3);
    world.Frame();
    EXPECT_TRUE(jump->climbRefused);
    // The ledge is still within reach in this frame; the refusal kept in the flight is what leaves
    // the in-air step running.
    world.Frame();
    ASSERT_TRUE(jump->child);
    EXPECT_EQ(jump->child->GetTypeId(), 241);
}

TEST_F(FallAndLeapTest, SaveRecordsComeBackThroughTheFactory)
{
    CTaskComplexInAirAndLand(true, false).WriteSave();
    CTaskSimpleInAir(false, true, true).WriteSave();
    CTaskSimpleLand(119).WriteSave();
    CTaskComplexDieInAir(2, CVec3(0.5f, -0.25f, 0.0f), true, false).WriteSave();
    CTaskSimpleJumpLaunch(true).WriteSave();
    CTaskComplexLeap(-1).WriteSave();
    std::unique_ptr<CTask> tasks[6];
    testkit::savestream::ReadBack();
    // Records come back in the order they were written, and the static casts below rely on that
    // order.
    for (auto& t : tasks) {
        t.reset(CTaskFactory::CreateFromSave());
        ASSERT_TRUE(t);
    }
    const auto* flight = static_cast<CTaskComplexInAirAndLand*>(tasks[0].get());
    EXPECT_TRUE(flight->jump);
    EXPECT_FALSE(flight->thrown);
    const auto* inAir = static_cast<CTaskSimpleInAir*>(tasks[1].get());
    EXPECT_FALSE(inAir->jump);
    EXPECT_TRUE(inAir->thrown);
    EXPECT_TRUE(inAir->spare);
    EXPECT_EQ(static_cast<CTaskSimpleLand*>(tasks[2].get())->animId, 119);
    const auto* dieInAir = static_cast<CTaskComplexDieInAir*>(tasks[3].get());
    EXPECT_EQ(dieInAir->side, 2);
    EXPECT_FLOAT_EQ(dieInAir->pushDirection.y, -0.25f);
    EXPECT_TRUE(dieInAir->high);
    EXPECT_FALSE(dieInAir->spare);
    EXPECT_TRUE(static_cast<CTaskSimpleJumpLaunch*>(tasks[4].get())->forced);
    EXPECT_EQ(static_cast<CTaskComplexLeap*>(tasks[5].get())->mode, -1);

    // A landing anim outside the standard group would never end: the landing comes back without one.
    testkit::savestream::StartWriting();
    CTaskSimpleLand(5000).WriteSave();
    testkit::savestream::ReadBack();
    std::unique_ptr<CTask> odd(CTaskFactory::CreateFromSave());
    ASSERT_TRUE(odd);
    // -1 is the landing without an anim, which ends in its second frame.
    EXPECT_EQ(static_cast<CTaskSimpleLand*>(odd.get())->animId, -1);
}

// ---- Dying in the air ----

TEST_F(FallAndLeapTest, AThrownDeathFliesBouncesOnceAndEndsAsTheCorpse)
{
    ped->SetPosition(CVec3(0.0f, 0.0f, 50.0f));
    auto* task = new CTaskComplexDieInAir(1, CVec3(1.0f, 0.0f, 0.0f), false, false);
    ped->mind->taskManager.AssignPrimary(task, 3);
    world.Frame();
    EXPECT_EQ(task->fallAnimId, 27) << "KO_spin_L for a blow from the left";
    // The push is an impulse, so the speed gained depends on the mass: 6.0 sideways and 4.5
    // upwards, each divided by it. The other death test uses the high throw, which pushes up with
    // 9.0.
    EXPECT_NEAR(ped->moveSpeed.x, 6.0f / ped->m_mass, 1e-5f);
    EXPECT_NEAR(ped->moveSpeed.z, 4.5f / ped->m_mass, 1e-5f);
    ASSERT_TRUE(task->child);
    EXPECT_EQ(task->child->GetTypeId(), 241);

    // Down fast: the landing plays "KO_skid_front"; still moving afterwards on a building: one more flight.
    ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
    // The frames do not slow the ped down, so this speed is still there when the landing anim
    // ends, and it is what sets off the bounce.
    ped->moveSpeed = CVec3(0.0f, 0.0f, -0.3f);
    world.Frame();
    ASSERT_EQ(task->child->GetTypeId(), 242);
    EXPECT_EQ(static_cast<CTaskSimpleLand*>(task->child)->animId, 24);
    EXPECT_TRUE(task->landingAnimStarted);
    int32_t frames = 0;
    while (!task->bounced && frames < 100) {
        world.Frame();
        ++frames;
    }
    EXPECT_TRUE(task->bounced) << "still moving after the landing anim";
    // The landing anim lasts one second, about 50 frames, and has to play out before the bounce.
    EXPECT_GE(frames, 49);
    ASSERT_TRUE(task->child);
    // The on-ground flag was left set, so the new flight finds its landing in the same frame.
    EXPECT_EQ(task->child->GetTypeId(), 242) << "the second flight touched down at once";

    // At rest after the bounce: settled, a last landing and the corpse.
    ped->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    world.Frame();
    EXPECT_TRUE(task->settled);
    frames = 0;
    while (task->child && task->child->GetTypeId() != 218 && frames < 100) {
        world.Frame();
        ++frames;
    }
    ASSERT_TRUE(task->child);
    EXPECT_EQ(task->child->GetTypeId(), 218);
}

TEST_F(FallAndLeapTest, WaterTurnsAThrownDeathIntoDrowning)
{
    CTaskComplexDieInAir task(0, CVec3(0.0f, 1.0f, 0.0f), true, false);
    // No manager runs this task, so the first child is made and installed by hand; making it also
    // applies the push and picks the anim.
    task.SetChild(task.MakeFirstChild(ped));
    EXPECT_EQ(task.fallAnimId, 26);
    EXPECT_NEAR(ped->moveSpeed.z, 9.0f / ped->m_mass, 1e-5f) << "the high push";
    ped->m_physicalFlags |= PHYS_IN_WATER;
    // The drowning step is returned but not installed: the test owns it, and the task keeps its
    // flying child.
    std::unique_ptr<CTask> drown(task.SuperviseChild(ped));
    ped->m_physicalFlags &= ~PHYS_IN_WATER;
    ASSERT_TRUE(drown);
    ASSERT_EQ(drown->GetTypeId(), 217);
    const auto* dying = static_cast<CTaskComplexDying*>(drown.get());
    EXPECT_EQ(dying->damageKind, 53);
    EXPECT_EQ(dying->animId, 140);
    EXPECT_FLOAT_EQ(dying->blendDelta, 4.0f);
    EXPECT_TRUE(task.settled);
    EXPECT_TRUE(ped->HasPedFlag(PED_FLAG_LANDED_IN_WATER));
    // Once settled, the task returns the child it has and does not start another ending.
    EXPECT_EQ(task.SuperviseChild(ped), task.child) << "settled once";
}

TEST_F(FallAndLeapTest, AThrowNeedsADropOfMoreThanFourUnitsOnOneOfTheFirstTwoSides)
{
    // A cliff: ground under the ped and behind it, a drop of 10 in front (+y) of it.
    Box(CVec3(-20.0f, -20.0f, -2.0f), CVec3(20.0f, 1.0f, 0.0f));
    Box(CVec3(-20.0f, 1.0f, -12.0f), CVec3(20.0f, 20.0f, -10.0f));
    ped->SetPosition(CVec3(0.0f, 0.0f, 1.0f));
    int32_t thrown = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        GameRandomSeed(seed);
        // Repeats the shuffle that ChooseThrowSide() makes of the four sides. Only side 0, the
        // front, has a drop here, so the throw must happen exactly when 0 lands in one of the
        // first two places.
        uint8_t order[4] = {0, 1, 2, 3};
        for (int32_t i = 0; i < 8; ++i) {
            // The draws are separate statements so that a is surely drawn before b; as arguments
            // of one call their order would be unspecified.
            const int32_t a = GameRandomBelow(4);
            const int32_t b = GameRandomBelow(4);
            std::swap(order[a], order[b]);
        }
        const bool frontTried = order[0] == 0 || order[1] == 0;
        // The same seed again, so that the method draws the numbers the test has just used.
        GameRandomSeed(seed);
        // Starting values that differ from the expected 0 and false, so the checks prove that both
        // were written.
        uint8_t side = 9;
        bool high = true;
        const bool chosen = CTaskComplexDieInAir::ChooseThrowSide(ped, side, high);
        EXPECT_EQ(chosen, frontTried) << seed;
        if (chosen) {
            EXPECT_EQ(side, 0);
            EXPECT_FALSE(high) << "nothing to clear in front";
            ++thrown;
        }
    }
    // An even shuffle puts the front among the first two in about half of the cases. Both bounds
    // together make sure that the loop has seen throws as well as refusals.
    EXPECT_GT(thrown, 0);
    EXPECT_LT(thrown, 40) << "only two of the four sides are tried";

    // A ped in a vehicle is never thrown.
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    uint8_t side = 9;
    bool high = false;
    EXPECT_FALSE(CTaskComplexDieInAir::ChooseThrowSide(ped, side, high));
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
}

// ---- Leaping ----

TEST_F(FallAndLeapTest, ARunningPlayerLeavesTheGroundAtTheLaunchSpeed)
{
    CStatTracker::WriteValue(23, -2325.0f);   // ability 2 of 1.25
    player->heading = 0.5f;
    player->GetFullMatrix().SetHeadingRotation(0.5f);
    struct Row {
        CPedEntity* who;
        float startSpeed;   // along the heading
        float speed;        // expected afterwards
        float lift;         // the upward impulse
    };
    const float modifier = 1.25f;
    // The player's 0.17 grows to 0.2125 with the ability of 1.25 and the lift of 8.5 to 10.625;
    // the other ped gets 0.17 and 4.5 unscaled. The second row starts at 0.3, above 0.2125, and
    // must not be slowed.
    const Row rows[] = {
        {player, 0.0f, 0.17f * modifier, 8.5f * modifier},
        {player, 0.3f, 0.3f, 8.5f * modifier},   // already faster: keeps its speed
        {ped, 0.0f, 0.17f, 4.5f},
    };
    for (const Row& r : rows) {
        r.who->heading = 0.5f;
        r.who->GetFullMatrix().SetHeadingRotation(0.5f);
        r.who->SetPedFlag(PED_FLAG_ON_GROUND, true);
        CAnimBlendAssociation* run = Blend(r.who, 1);
        ASSERT_TRUE(run);
        // Written directly, because the run has to count in full before any frame has been played.
        run->blendAmount = 1.0f;
        // Heading 0 looks along +y and grows counter-clockwise, so the forward direction is (-sin,
        // cos).
        const CVec3 along(-std::sin(0.5f), std::cos(0.5f), 0.0f);
        r.who->moveSpeed = along * r.startSpeed;
        CTaskSimpleJumpLaunch launch(false);
        // Called without playing the launch anim, to test the impulse on its own.
        launch.Launch(r.who);
        EXPECT_NEAR(r.who->moveSpeed.x, along.x * r.speed, 1e-5f);
        EXPECT_NEAR(r.who->moveSpeed.y, along.y * r.speed, 1e-5f);
        EXPECT_NEAR(r.who->moveSpeed.z, r.lift / r.who->m_mass, 1e-5f);
        EXPECT_FALSE(r.who->HasPedFlag(PED_FLAG_ON_GROUND));
        EXPECT_TRUE(r.who->HasPedFlag(PED_FLAG_FALLING));
        EXPECT_NE(TaskTestWorld::Anim(r.who, 118), nullptr) << "JUMP_glide";
        ClearAnims(r.who);
    }
}

TEST_F(FallAndLeapTest, ALeapTakesOffThenFliesAndLands)
{
    auto* leap = StartLeap(player);
    ASSERT_TRUE(leap->child);
    const auto* launch = static_cast<CTaskSimpleJumpLaunch*>(leap->child);
    ASSERT_TRUE(launch->launchAnim);
    EXPECT_EQ(launch->launchAnim->animId, 116);
    const int32_t frames = RunTakeOff(player, leap);
    // StartLeap() has already run one frame, and the bounds allow for that around the 50 frames of
    // the anim.
    EXPECT_GE(frames, 48) << "the one-second launch anim plays out first";
    EXPECT_LE(frames, 52);
    ASSERT_EQ(Slot(player), leap);
    ASSERT_TRUE(leap->child);
    EXPECT_EQ(leap->child->GetTypeId(), 240);
    EXPECT_TRUE(static_cast<CTaskComplexInAirAndLand*>(leap->child)->jump);
    EXPECT_TRUE(player->HasPedFlag(PED_FLAG_FALLING));
    EXPECT_GT(player->moveSpeed.z, 0.0f);

    // Touching down ends the flight and the leap.
    TouchDown(player);
    EXPECT_EQ(Slot(player), nullptr);
    EXPECT_FALSE(player->HasPedFlag(PED_FLAG_FALLING));
    EXPECT_FALSE(player->HasPedFlag(PED_FLAG_LANDING));
}

TEST_F(FallAndLeapTest, LeapOutcomes)
{
    struct Row {
        const char* name;
        bool isPlayer;
        int32_t mode;
        int32_t fixture;   // 0 open, 1 slab over the head, 2 slab just ahead above, 3 a 1.2 ledge ahead
        int32_t next;      // the leap's child after take-off; -1 the leap is over
        bool liftGiven;
        float noise;
        int32_t anim;      // expected on the ped, -1 none checked
        float forward;     // speed along the heading once in the air; -1 not checked
    };
    // Under a low ceiling the take-off gives no forward speed: what there is afterwards is the flight's own
    // minimum of 0.05, where an open jump leaves at 0.1.
    const Row rows[] = {
        // The wall-hit step plays "HIT_wall"; the leap ends with it.
        {"no head room", true, 0, 1, 500, false, 45.0f, 38, 0.0f},
        {"no head room, other ped", false, 0, 1, 500, false, -1.0f, 38, 0.0f},
        {"low ceiling", false, 0, 2, 240, true, -1.0f, 128, 0.05f},
        {"ledge", true, 0, 3, 254, true, -1.0f, -1, -1.0f},
        {"ledge, never climb", true, -1, 3, 240, true, -1.0f, -1, -1.0f},
        {"ledge, forced", false, 1, 3, 254, true, -1.0f, -1, -1.0f},
        {"ledge, other ped", false, 0, 3, 240, true, -1.0f, -1, 0.1f},
    };
    MakeSphereModel();
    // Heights are measured against the sphere ped, whose top is at 0.85. The first slab hangs at
    // 1.3, right over him. The second begins at y 0.32, within his radius of 0.35, and at 0.9,
    // just above his head. The third is a wall with its top at 1.2. The -1 only fills index 0,
    // which needs no model.
    const int32_t fixtures[4] = {-1, world.BoxModel(CVec3(-2.0f, -2.0f, 1.3f), CVec3(2.0f, 2.0f, 1.6f)),
                                 world.BoxModel(CVec3(-2.0f, 0.32f, 0.9f), CVec3(2.0f, 2.0f, 1.2f)),
                                 world.BoxModel(CVec3(-2.0f, 0.6f, -3.0f), CVec3(2.0f, 3.0f, 1.2f))};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A new ped for each row, so that no anims, flags or speed carry over. Every row expects
        // its take-off from a standstill.
        CPedEntity* who = world.AddPed(r.isPlayer ? 0 : 4);
        if (r.isPlayer)
            who->playerData = &CPlayerRecord::ms_players[0].playerData;
        who->SetModelIndexOnly(kPedSphereModel);
        CBuildingEntity* fixture =
            r.fixture > 0 ? world.AddBuilding(fixtures[r.fixture], CVec3(0.0f, 0.0f, 0.0f)) : nullptr;
        CGlobalEventQueue::Flush();
        who->SetPedFlag(PED_FLAG_ON_GROUND, true);
        auto* leap = new CTaskComplexLeap(r.mode);
        who->mind->taskManager.AssignPrimary(leap, 3);
        EXPECT_GE(RunTakeOff(who, leap), 48) << "the launch anim played out";
        // This row type has no leap left to look at, so the slot and the missing glide are the
        // evidence. In the others the slot is checked before leap is read.
        if (r.next < 0) {
            EXPECT_EQ(Slot(who), nullptr);
            EXPECT_EQ(TaskTestWorld::Anim(who, 118), nullptr) << "no glide";
        } else {
            ASSERT_EQ(Slot(who), leap);
            ASSERT_TRUE(leap->child);
            EXPECT_EQ(leap->child->GetTypeId(), r.next);
        }
        if (r.next == 254) {
            // Mode 1 makes even an ordinary ped climb and marks the climb as forced; in mode 0 the
            // player climbs unforced.
            EXPECT_EQ(static_cast<CTaskSimpleClimb*>(leap->child)->forced, r.mode == 1);
        }
        EXPECT_EQ(who->moveSpeed.z > 0.0f, r.liftGiven);
        if (r.forward >= 0.0f) {
            // These peds keep the heading they were created with, which looks along +y, so the
            // forward speed is found in y and x has to stay at zero.
            EXPECT_NEAR(who->moveSpeed.x, 0.0f, 1e-6f);
            EXPECT_NEAR(who->moveSpeed.y, r.forward, 1e-6f);
        }
        if (r.anim >= 0) {
            EXPECT_NE(TaskTestWorld::Anim(who, r.anim), nullptr);
        }
        EXPECT_FLOAT_EQ(NoiseLevel(), r.noise);
        // The task is taken off before the fixture leaves the world, so that no climb goes on with
        // a ledge that has been removed.
        if (Slot(who))
            who->mind->taskManager.AssignPrimary(nullptr, 3);
        // TearDown detaches only the fixture's own player, so the player made for this row is
        // detached here.
        who->playerData = nullptr;
        if (fixture)
            CWorldGrid::RemoveEntity(fixture);
    }
}

TEST_F(FallAndLeapTest, APedAlreadyTakingOffEndsANewLeapAtOnce)
{
    // The launch anim on the ped is the sign that a take-off is already under way. Both flags are
    // raised first, so that their clearing can be seen.
    ASSERT_TRUE(Blend(ped, 116));
    ped->SetPedFlag(PED_FLAG_FALLING, true);
    ped->SetPedFlag(PED_FLAG_LANDING, true);
    ped->mind->taskManager.AssignPrimary(new CTaskComplexLeap(0), 3);
    world.Frame();
    EXPECT_EQ(Slot(ped), nullptr);
    EXPECT_FALSE(ped->HasPedFlag(PED_FLAG_FALLING));
    EXPECT_FALSE(ped->HasPedFlag(PED_FLAG_LANDING));
}

TEST_F(FallAndLeapTest, TheLeapStopsForItsOwnDeathAndAsksItsStepOtherwise)
{
    auto* leap = StartLeap(ped);
    ASSERT_TRUE(leap->child);
    // Two hurt events that differ in their result: one killed the ped and one only wounded him.
    // The leap has to treat them differently.
    CEventHurt killed(nullptr, 0, 54, 3, 0);
    killed.result.killed = 1;
    CEventHurt hurt(nullptr, 0, 22, 3, 0);
    const CEventKind10 death(0);
    // An ordinary hurt is passed on to the running step, and the take-off does not let itself be
    // interrupted.
    EXPECT_FALSE(leap->RequestAbort(ped, ABORT_URGENCY_URGENT, &hurt)) << "the take-off refuses";
    // Even a death needs more than a polite request.
    EXPECT_FALSE(leap->RequestAbort(ped, ABORT_URGENCY_ASK, &death));
    ped->SetPedFlag(PED_FLAG_FALLING, true);
    // A deadly hurt stops the leap without the step's consent, and the falling flag is cleared
    // with it so that it does not stay on the body.
    EXPECT_TRUE(leap->RequestAbort(ped, ABORT_URGENCY_URGENT, &killed));
    EXPECT_FALSE(ped->HasPedFlag(PED_FLAG_FALLING));
    EXPECT_TRUE(leap->RequestAbort(ped, ABORT_URGENCY_URGENT, &death));
}

} // namespace

namespace {

// The data without the jump's and the fall's clips: the take-off and the landing are over at once, and the leap
// ends as soon as he touches down.
class FallAndLeapWithoutClipsTest : public FallAndLeapTest {
protected:
    FallAndLeapWithoutClipsTest()
        : FallAndLeapTest({{116, -1.0f}, {117, -1.0f}, {118, -1.0f}, {119, -1.0f}, {120, -1.0f}, {121, -1.0f},
                           {122, -1.0f}, {123, -1.0f}})
    {
    }
};

TEST_F(FallAndLeapWithoutClipsTest, ALeapWithoutItsClipsTakesOffAtOnceAndEndsOnTouchingDown)
{
    auto* leap = StartLeap(player);
    const int32_t frames = RunTakeOff(player, leap);
    EXPECT_LE(frames, 3) << "no launch clip to play out";
    ASSERT_EQ(Slot(player), leap);
    ASSERT_TRUE(leap->child);
    EXPECT_EQ(leap->child->GetTypeId(), 240) << "in the air";
    // The limit of five leaves room for the in-air step to notice the ground and for a landing
    // without an anim, which takes two frames.
    const int32_t more = TouchDown(player);
    EXPECT_EQ(Slot(player), nullptr);
    EXPECT_LE(more, 5) << "no landing clip to play out";
    EXPECT_FALSE(player->HasPedFlag(PED_FLAG_LANDING));
}

} // namespace
