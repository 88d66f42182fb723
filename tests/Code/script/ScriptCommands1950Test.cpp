/*
 * Plays scripts against the engine and checks the tasks, switches and result variables that they
 * produce. Run loads a script, optionally opens a task sequence, calls a hook for state that must
 * be set after loading, and plays one frame. Tasks are then read from the open sequence through
 * Step or from a ped's event queue through OrderedTask, and results straight from ScriptSpace
 * through IntAt and FloatAt. One test goes further and plays a generated track through the audio
 * device on a loopback, because its command reads the stream's play position.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Code/gameplay/SprayTagRegistry.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedSquadTaskAllocator.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/StreamPackTable.h"
#include "Code/gameplay/Shops.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/ApproachAndFollowTasks.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/AttractorApproachTasks.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/JetpackTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/ScriptBrainTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/TrainEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/PostProcessing.h"
#include "tests/Code/audio/AlLoopback.h"
#include "tests/Code/audio/BankFixtures.h"
#include "tests/Code/audio/StreamFixtures.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"
#include "OS/OsThread.h"
#include "OS/OsUserMusic.h"
#include "testkit/MpegAudioWriter.h"

namespace {

using scripttest::g_trace;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

constexpr uint16_t kSc19BVar = 16;   // result globals from here on, 4 bytes apart
// Model slot that holds carDef during each test. The car and the trains built by hand in these
// tests use it.
constexpr int32_t kSc19BCarModel = 400;

// The commands of opcodes 1950 to 1999 over flat ground at height 2. A script runs the commands once in a thread of
// its own; with a sequence open, ped -1 adds the task as the sequence's step.
class Sc19BCommandsTest : public scripttest::ScriptFixture, public PedTestWorld {
protected:
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        Ground(2.0f);
        CScriptEngine::carEntryMoveState = CScriptEngine::kDefaultCarEntryMoveState;
        CScriptEngine::playerModeWord = 0;
        CPostProcessing::activityEffectSwitch = 1;
        CObjectEntity::eastMissileSitesHeld = 0;
        boxModel = BoxModel(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
        carShape.box.Set(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
        // The box corner farthest from the origin is (1, 2, 1) at a distance of about 2.45, so a
        // radius of 2.5 encloses the box.
        carShape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 2.5f);
        carDef.vehicleType = 0;
        carDef.SetCollision(&carShape, false);
        // The store keeps only a pointer to carDef, which is why the definition and its shape are
        // members and not locals of SetUp.
        CModelDefStore::ms_models[kSc19BCarModel] = &carDef;
    }
    void TearDown() override
    {
        CScriptTaskListTable::Init();
        CScriptTaskStatusTable::Init();
        CScriptEngine::carEntryMoveState = CScriptEngine::kDefaultCarEntryMoveState;
        CScriptEngine::playerModeWord = 0;
        CPostProcessing::activityEffectSwitch = 1;
        CObjectEntity::eastMissileSitesHeld = 0;
        // The searchlight test marks a slot as used by hand. Freeing the slots here keeps that
        // light out of later queries.
        for (CScriptHandleSlot& slot : CScriptEngine::searchlightSlots)
            slot.inUse = 0;
        ScriptFixture::TearDown();
        TearDownWorld();
        // Comes after TearDownWorld, so vehicles that are destroyed there can still reach their
        // model definition.
        CModelDefStore::ms_models[kSc19BCarModel] = nullptr;
    }

    // Runs `code` (labelled "s") once; `beforeFrame` runs once the script is loaded.
    void Run(ScriptCode& code, bool sequence = false, const std::function<void()>& beforeFrame = {})
    {
        // Ends the thread's turn after the tested commands. A ScriptCode that is run again gets a
        // second tail behind the first one, which the thread does not reach because it stops at
        // the first wait.
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        CScriptTaskStatusTable::Init();
        sequenceIndex = sequence ? CScriptTaskListTable::Open(false) : -1;
        // A fatal failure here leaves only Run and not the test that called it, as is usual for
        // ASSERT in a helper function.
        ASSERT_TRUE(!sequence || sequenceIndex >= 0);
        thread = StartAt(layout, file, "s");
        // The hook has to come this late: state set before Run could be undone by the loading or
        // by the table reset above. A waiting order put into CScriptTaskStatusTable, for example,
        // would be wiped by its Init().
        if (beforeFrame)
            beforeFrame();
        // Values traced by an earlier Run in the same test must not be counted as results of this
        // one.
        g_trace.clear();
        Frame();
        EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
    }
    // Looks into the sequence opened by the last Run. A place behind the last added task is null,
    // which tests use to show that a command added one step and no more.
    CTask* Step(int32_t place) const
    {
        const CTaskComplexTaskList* list = CScriptTaskListTable::Entry(sequenceIndex);
        return list ? list->steps[place] : nullptr;
    }
    // Finds the order that a command leaves for a real ped, as opposed to a step for ped -1. Event
    // type 32 must be a CEventScriptOrder for the cast to hold. Null means that nothing was
    // ordered.
    static CTask* OrderedTask(CPedEntity* ped)
    {
        const auto* order = static_cast<const CEventScriptOrder*>(ped->mind->eventQueue.FindByType(32));
        return order ? order->task : nullptr;
    }
    // Script variables are raw bytes at a byte offset. Copying them out avoids reading through a
    // wrongly typed or unaligned pointer. The values remain there after the frame, so no trace
    // command is needed.
    static int32_t IntAt(uint16_t offset)
    {
        int32_t v;
        std::memcpy(&v, ScriptSpace + offset, 4);
        return v;
    }
    // The same four bytes taken as a float. The script does not record a variable's type, so the
    // caller must know what the command stored.
    static float FloatAt(uint16_t offset) { return scripttest::FloatOf(IntAt(offset)); }
    static int32_t Handle(const CPedEntity* p) { return CEntityPools::PedHandle(p); }
    static int32_t Handle(const CVehicleEntity* v) { return CEntityPools::VehicleHandle(v); }
    static int32_t Handle(const CObjectEntity* o) { return CEntityPools::ObjectHandle(o); }
    CVehicleEntity* Car(const CVec3& at) { return Vehicle(boxModel, at); }
    // Replaces the inherited helper of the same name within this class and gives the object the
    // fixture's box model.
    CObjectEntity* Object(const CVec3& at)
    {
        CObjectEntity* o = Keep(new CObjectEntity);
        o->SetModelIndexOnly(boxModel);
        o->EnsureMatrix();
        o->SetPosition(at);
        CWorldGrid::AddEntity(o);
        return o;
    }

    ScriptFile file;
    ScriptFileLayout layout;
    int32_t sequenceIndex = -1;
    // The thread started by the last Run, kept so that a test can look at its local variables
    // after the frame.
    CScriptThread* thread = nullptr;
    int32_t boxModel = 0;
    CCollisionShape carShape;
    CVehicleModelDef carDef;
};

// Checks the type of a task and returns it cast. A wrong type is recorded as a failure and null is
// returned, since gtest's fatal ASSERT cannot be used in a function that returns a value.
template <class T>
const T* Sc19BAs(const CTask* task)
{
    const T* t = dynamic_cast<const T*>(task);
    EXPECT_NE(t, nullptr);
    return t;
}

// One task command and what it must build. The type is the expected GetTypeId(), or -1 to leave
// that number unchecked; the check function then looks at the task's fields.
struct Sc19BTaskRow {
    std::string name;
    std::function<void(ScriptCode&)> command;
    int32_t type;
    std::function<void(const CTask*)> check;
};

// Runs each row in a sequence of its own. The task must therefore stand at step 0 with nothing
// behind it, and a row cannot pass on a task left by the one before.
TEST_F(Sc19BCommandsTest, EachTaskCommandAddsItsStepToTheOpenSequence)
{
    CPedEntity* target = Ped(4, CVec3(3.0f, 3.0f, 3.0f));
    CObjectEntity* box = Object(CVec3(4.0f, 0.0f, 2.0f));
    const int32_t targetHandle = Handle(target);
    const int32_t boxHandle = Handle(box);
    const std::vector<Sc19BTaskRow> rows = {
        {"approach and aim", [&](ScriptCode& c) { c.Op(1955).Int(-1).Int(targetHandle).Float(6.0f).Float(12.0f); },
         933,
         [&](const CTask* t) {
             const auto* a = Sc19BAs<CTaskComplexApproachAndAim>(t);
             EXPECT_EQ(a->entity, target);
             EXPECT_FLOAT_EQ(a->standRange, 6.0f);
             EXPECT_FLOAT_EQ(a->aimRange, 12.0f);
         }},
        {"attack", [&](ScriptCode& c) { c.Op(1957).Int(-1).Int(targetHandle).Int(7000); }, 1000,
         [&](const CTask* t) {
             // The target and the 7000 come from the script. The other four fields are values that
             // the command sets without an operand, so a change to its defaults shows up here.
             const auto* a = Sc19BAs<CTaskComplexAttackPed>(t);
             EXPECT_EQ(a->target, target);
             EXPECT_EQ(a->duration, 7000);
             EXPECT_EQ(a->behaviourFlags, 0u);
             EXPECT_EQ(a->crouchDuration, 0);
             EXPECT_EQ(a->crouchChance, 0);
             EXPECT_EQ(a->coverMode, 1);
         }},
        {"jetpack", [](ScriptCode& c) { c.Op(1959).Int(-1); }, -1,
         [](const CTask* t) {
             // The command takes nothing but the ped, so the mode, the missing target and the
             // value 10 are all its own choice.
             const auto* j = Sc19BAs<CTaskSimpleJetpackFlight>(t);
             EXPECT_EQ(j->mode, 0);
             EXPECT_EQ(j->targetEntity, nullptr);
             EXPECT_FLOAT_EQ(j->value, 10.0f);
         }},
        {"fetch", [&](ScriptCode& c) { c.Op(1993).Int(-1).Int(boxHandle); }, 310,
         [&](const CTask* t) {
             const auto* f = Sc19BAs<CTaskComplexFetchObject>(t);
             EXPECT_EQ(f->object, box);
             EXPECT_EQ(f->animGroup, 81);
         }},
        {"decision table none", [](ScriptCode& c) { c.Op(1980).Int(-1).Int(-1); }, 271,
         [](const CTask* t) { EXPECT_EQ(Sc19BAs<CTaskSimpleSetDecisionTable>(t)->tableIndex, -1); }},
    };
    for (const Sc19BTaskRow& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptCode code;
        code.Label("s");
        row.command(code);
        Run(code, true);
        const CTask* step = Step(0);
        ASSERT_NE(step, nullptr);
        // The jetpack row gives no type number; its class is still checked by the cast in
        // row.check.
        if (row.type >= 0) {
            EXPECT_EQ(step->GetTypeId(), row.type);
        }
        row.check(step);
        EXPECT_EQ(Step(1), nullptr);
        // Empties the table before the next row opens a sequence again.
        CScriptTaskListTable::Init();
    }
}

// Going to a point and facing a heading: a settling walk to the point, then standing there; a negative radius is 0.1.
TEST_F(Sc19BCommandsTest, GoToPointAndFaceHeadingBuildsATwoStepList)
{
    struct Case {
        float radius;
        float expected;
    };
    for (const Case& c : {Case{-1.0f, 0.1f}, Case{0.75f, 0.75f}}) {
        SCOPED_TRACE(c.radius);
        ScriptCode code;
        // The operands are ped, point, heading in degrees and radius. The heading is stored in
        // radians: 90 becomes about 1.5708. The radius -1 becomes 0.1, while 0.75 is taken as it
        // is.
        code.Label("s").Op(1997).Int(-1).Float(5.0f).Float(6.0f).Float(2.0f).Float(90.0f).Float(c.radius);
        Run(code, true);
        // One command adds one step to the open sequence, and that step is itself a list. Its
        // steps run in order, so the walk must be at 0 and the standing at 1.
        const auto* list = Sc19BAs<CTaskComplexTaskList>(Step(0));
        ASSERT_NE(list, nullptr);
        const auto* walk = Sc19BAs<CTaskComplexReachPointAndWait>(list->steps[0]);
        const auto* stand = Sc19BAs<CTaskSimpleSlideIntoPlace>(list->steps[1]);
        ASSERT_NE(walk, nullptr);
        ASSERT_NE(stand, nullptr);
        EXPECT_EQ(list->steps[2], nullptr);
        EXPECT_EQ(walk->moveMode, 4);
        EXPECT_FLOAT_EQ(walk->target.x, 5.0f);
        EXPECT_FLOAT_EQ(walk->target.y, 6.0f);
        // The two flags are opposites in effect: the walk must come to rest at the point and not
        // run through it, because the next step places the ped there with its heading.
        EXPECT_TRUE(walk->flags & CTaskComplexReachPointAndWait::WAIT_SETTLE);
        EXPECT_FALSE(walk->flags & CTaskComplexReachPointAndWait::WAIT_PASS_THROUGH);
        EXPECT_EQ(stand->GetTypeId(), 934);
        EXPECT_FLOAT_EQ(stand->point.z, 2.0f);
        EXPECT_NEAR(stand->heading, 1.5707964f, 1e-5f);
        EXPECT_FLOAT_EQ(stand->slideFactor, c.expected);
        CScriptTaskListTable::Init();
    }
}

// A live sequence handle orders the ped to play it from the given steps; a stale one orders nothing. A live decision
// handle sets the ped's table at once, a stale one changes nothing.
TEST_F(Sc19BCommandsTest, SequenceFromProgressAndDecisionTableNeedLiveHandles)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    ASSERT_NE(ped->mind, nullptr);
    CScriptTaskListTable::Init();
    const int32_t entry = 3;
    // The handle carries the entry number in its low 16 bits and a check value above them. Adding
    // 1 << 16 below still names entry 3 but no longer matches the slot, which is what makes that
    // handle stale.
    const int32_t sequence = CScriptEngine::MakeHandle(entry, 4);
    ScriptCode code;
    // The last two operands are the step to begin with and the step for a nested sequence; they
    // arrive as stepIndex 2 and nestedStartStep 1.
    code.Label("s").Op(1952).Int(Handle(ped)).Int(sequence).Int(2).Int(1);
    Run(code);
    const auto* play = Sc19BAs<CTaskComplexUseScriptTaskList>(OrderedTask(ped));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->entry, entry);
    EXPECT_EQ(play->stepIndex, 2);
    EXPECT_EQ(play->nestedStartStep, 1);

    // A second ped is needed, since the first one still has its order in the queue and would not
    // show whether the stale handle added one.
    CPedEntity* other = Ped(4, CVec3(1.0f, 0.0f, 3.0f));
    ScriptCode stale;
    stale.Label("s").Op(1952).Int(Handle(other)).Int(sequence + (1 << 16)).Int(0).Int(0);
    Run(stale);
    EXPECT_EQ(OrderedTask(other), nullptr);

    const int32_t before = other->mind->decisionTable;
    ScriptCode decision;
    // The shift binds tighter than the bar, so this is slot 5 with 77 in the upper half: 77 *
    // 65536 + 5 = 5046277. No such handle was given out, and the table has to stay as it was.
    decision.Label("s").Op(1980).Int(Handle(other)).Int(5 | 77 << 16);
    Run(decision);
    EXPECT_EQ(other->mind->decisionTable, before);
    decision = ScriptCode();
    // The operand -1 is no handle but means no table. It reaches the mind within the same frame,
    // without an order in the event queue.
    decision.Label("s").Op(1980).Int(Handle(other)).Int(-1);
    Run(decision);
    EXPECT_EQ(other->mind->decisionTable, -1);
    // Releases the slot taken by MakeHandle, so later tests find entry 3 free.
    CScriptEngine::taskSequenceSlots[entry].inUse = 0;
}

// The progress of a sequence: the step of the primary task and of a nested sequence under it; -1, -1 without a
// primary task or while the order to play a sequence still waits.
TEST_F(Sc19BCommandsTest, SequenceProgressReadsThePrimaryTask)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    ScriptCode code;
    // The same script serves the case without a task and the three cases below; only the state
    // around it changes.
    code.Label("s").Op(1956).Int(Handle(ped)).Global(kSc19BVar).Global(kSc19BVar + 4);
    Run(code);
    EXPECT_EQ(IntAt(kSc19BVar), -1);
    EXPECT_EQ(IntAt(kSc19BVar + 4), -1);

    struct Case {
        int32_t step;
        bool waiting;
        int32_t first, second;
    };
    // Step 2 of the outer sequence plays another sequence, so the nested number is 1 as well. Step
    // 1 is a plain wait and has nothing nested, hence -1. The last case equals the first except
    // for the waiting order, which turns both answers into -1.
    for (const Case& c : {Case{2, false, 2, 1}, Case{1, false, 1, -1}, Case{2, true, -1, -1}}) {
        SCOPED_TRACE(c.step);
        Run(code, false, [&] {
            // Entry 6 is the nested sequence with two waits. Entry 5 is the outer one with two
            // waits followed by a step that plays entry 6.
            CTaskComplexTaskList& inner = CScriptTaskListTable::entries[6];
            inner.AddStep(new CTaskSimpleTimedWait(1000));
            inner.AddStep(new CTaskSimpleTimedWait(1000));
            CTaskComplexTaskList& outer = CScriptTaskListTable::entries[5];
            outer.AddStep(new CTaskSimpleTimedWait(1000));
            outer.AddStep(new CTaskSimpleTimedWait(1000));
            outer.AddStep(new CTaskComplexUseScriptTaskList(6));
            auto* play = new CTaskComplexUseScriptTaskList(5);
            play->stepIndex = c.step;
            play->nestedStartStep = 1;
            ped->mind->taskManager.AssignPrimary(play, CPedTaskManager::kSlotPrimaryTask);
            // This must happen in the hook, after Run has reset the status table. It makes the
            // order count as not yet taken up, although the task is already in its slot.
            if (c.waiting)
                CScriptTaskStatusTable::entries[0].SetWaitingOrder(ped, 1560, nullptr);
        });
        EXPECT_EQ(IntAt(kSc19BVar), c.first);
        EXPECT_EQ(IntAt(kSc19BVar + 4), c.second);
        // The task is taken off the ped before the table is emptied, because it refers to entry 5
        // by number.
        ped->mind->taskManager.AssignPrimary(nullptr, CPedTaskManager::kSlotPrimaryTask);
        CScriptTaskListTable::Init();
    }
}

// The rhythm-track query on a streamed track (26 s, longer than the stream's queue, so that it reports its play
// position) with a beat table (markers every 500 ms of kinds 1, 2, 3...), held
// paused a little after 1100 ms: which < 0 counts markers back from the last passed one, which > 0 forward from the
// next one; which 0 takes the passed marker only when it is strictly nearer, and then counts one less. The count is
// the next marker's index. A stopped track gives -1 three times.
TEST_F(Sc19BCommandsTest, RhythmTrackQueryReadsTheStreamsBeatWindow)
{
    OsMp3DecoderInit();
    StreamFixture f;
    f.packs = {"MUSIC"};
    f.tracks = {{0, 1}};
    std::vector<testkit::BeatEntry> beats;
    // Entries lie 250 ms apart, but only the even ones count as markers: entry 4 is at 1000 ms
    // with kind 1 + 4 / 2 = 3. The odd ones have kind 99 and must not show up in the results.
    for (int32_t i = 0; i < 40; ++i)
        beats.push_back({250 * i, i % 2 ? 99 : 1 + i / 2});
    beats.push_back({10000, kBeatKindLast});
    f.beats = {beats};
    f.Write(folders);
    WriteIndexedStreamPack(folders, "MUSIC", {{"Track_001.mp3", AsText(testkit::ToneLayer1Frames(1500, 22050))}});
    BankFixture().Write(folders);
    UseLoopbackAudioDevice();
    // A failed ASSERT returns from the test at once. The destructor gives the loopback device back
    // on that path too.
    struct Release {
        ~Release() { ReleaseLoopbackAudioDevice(); }
    } release;
    ASSERT_TRUE(CAudioDevice::Initialise());
    ASSERT_EQ(CAudioDevice::AllocateChannelGroup(1), 0);
    // One audio frame: 100 ms of the mix and the device's service.
    const auto renderAudio = [] {
        CAudioDevice::SetChannelVolume(0, 0, 0.0f);
        AlLoopback::Render(static_cast<ALCdevice*>(CAudioDevice::alDevice), 2205);
        CAudioDevice::Service();
    };
    // Renders until the condition holds. The limit of 2000 steps of 100 ms is 200 seconds of
    // sound, so a track that never reaches the state gives false instead of an endless loop.
    const auto playUntil = [&](const std::function<bool()>& done) {
        for (int32_t i = 0; i < 2000; ++i) {   // far beyond the track's 26 s
            if (done())
                return true;
            renderAudio();
        }
        return false;
    };
    CAudioDevice::RequestTrack(0, -1, 0, 0, 0, 0, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);   // hang guard
    // Another thread serves the request, so the test sleeps in steps of 1 ms until it is taken.
    // Locking streamLock once afterwards waits for that thread if it still holds the lock, and
    // only then is the state read.
    while (CAudioDevice::streamThread.requestPending && std::chrono::steady_clock::now() < deadline)
        OsSleepMicroseconds(1000);
    { OsMutexLockGuard lock(CAudioDevice::streamThread.streamLock); }
    ASSERT_EQ(CAudioDevice::GetStreamState(), -2) << "prepared";
    CAudioDevice::PlayTrack();
    // A state of 0 or more is the play position in milliseconds. Negative numbers are conditions;
    // this test meets -2 for prepared, -7 for paused and -6 for stopped.
    ASSERT_TRUE(playUntil([] { return CAudioDevice::GetStreamState() >= 1100; })) << CAudioDevice::GetStreamState();
    const int32_t p = CAudioDevice::GetStreamState();
    // 1250 is halfway between the markers at 1000 and 1500. At 1100, for example, the distances
    // are 100 and 400, so the query with 0 has to choose the passed marker.
    ASSERT_LT(p, 1250) << "the passed marker at 1000 ms is the nearer one";
    TrackBeatWindow playing;
    CAudioDevice::GetTrackBeats(&playing);
    // The markers at 0, 500 and 1000 ms are passed, so the next one, at 1500 ms, has index 3. The
    // expected counts below build on this number.
    ASSERT_EQ(playing.currentIndex, 3);
    // A pitch scale of 0 stops the play position without stopping the track. It takes effect with
    // the next service, hence the one extra audio frame. The position then stays put while the
    // scripts run.
    CAudioDevice::SetChannelPitchScale(0, 0, 0.0f);
    renderAudio();
    ASSERT_EQ(CAudioDevice::GetStreamState(), -7) << "paused: the window holds";

    struct Case {
        int32_t which;
        int32_t markerTime, kind, count;   // markerTime -1: none
    };
    // Forward, number n means marker index 3 + n - 1: 3 gives index 5, at 2500 ms with kind 6.
    // Backward, -3 gives index 0, at 0 ms with kind 1. The count is 3 throughout, except for 0,
    // which takes the passed marker and reports 2.
    const Case cases[] = {
        {0, 1000, 3, 2}, {-1, 1000, 3, 3}, {-3, 0, 1, 3}, {-4, -1, -1, 3},  // only three markers are passed
        {1, 1500, 4, 3}, {3, 2500, 6, 3},  {10, 6000, 13, 3}, {11, -1, -1, 3},
    };
    int32_t shown = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        ScriptCode code;
        code.Label("s").Op(1969).Int(c.which).Global(kSc19BVar).Global(kSc19BVar + 4).Global(kSc19BVar + 8);
        Run(code);
        if (c.markerTime >= 0) {
            // The time is relative to the play position, so a passed marker is negative: with p =
            // 1120, the one at 1000 gives -120 and the one at 1500 gives 380.
            EXPECT_NEAR(IntAt(kSc19BVar), c.markerTime - p, 60) << "time from the play position";
            EXPECT_EQ(IntAt(kSc19BVar + 4), c.kind);
            // Keeps the time from the last case that found a marker, the one with 10, for the
            // comparison with the window below.
            shown = IntAt(kSc19BVar);
        } else {
            // A window slot without a marker reads (0, 0); a place outside the window -1.
            EXPECT_EQ(IntAt(kSc19BVar), c.which == -4 ? 0 : -1);
            EXPECT_EQ(IntAt(kSc19BVar + 4), c.which == -4 ? 0 : -1);
        }
        EXPECT_EQ(IntAt(kSc19BVar + 8), c.count);
    }
    // The tenth marker ahead is in slot 19, the last place of the window. That is why 11 falls
    // outside it and gives -1, while -4 is still inside but finds an empty slot.
    EXPECT_EQ(shown, CAudioSystem::beatWindow.pairs[19][0]) << "the last case read slot 19";

    CAudioDevice::StopTrack();
    // Stopping also needs audio frames to be rendered before the state reads -6.
    ASSERT_TRUE(playUntil([] { return CAudioDevice::GetStreamState() == -6; }));
    ScriptCode code;
    code.Label("s").Op(1969).Int(0).Global(kSc19BVar).Global(kSc19BVar + 4).Global(kSc19BVar + 8);
    Run(code);
    for (uint16_t offset : {kSc19BVar, uint16_t(kSc19BVar + 4), uint16_t(kSc19BVar + 8)})
        EXPECT_EQ(IntAt(offset), -1);
}

// Towing tests by the tower, with a towed operand of -1 meaning any vehicle, and by the towed vehicle alone.
TEST_F(Sc19BCommandsTest, TowingTestsAndRelease)
{
    CVehicleEntity* tower = Car(CVec3(0.0f, 0.0f, 3.0f));
    // A real car, made from the registered car model. The other three are the world's plain
    // vehicles.
    CCarEntity* towed = Keep(new CCarEntity(kSc19BCarModel, 1, true));
    towed->EnsureMatrix();
    towed->SetPosition(CVec3(0.0f, -6.0f, 3.0f));
    CWorldGrid::AddEntity(towed);
    CVehicleEntity* other = Car(CVec3(8.0f, 0.0f, 3.0f));
    CVehicleEntity* idle = Car(CVec3(-8.0f, 0.0f, 3.0f));
    // A tow is two links, one on each vehicle. Both are set by hand, because the tests with only
    // one live handle start from different ends.
    CVehicleEntity::Track(tower->towed, static_cast<CVehicleEntity*>(towed));
    CVehicleEntity::Track(towed->tower, tower);
    struct Case {
        const char* name;
        int32_t tower, towed;
        bool expected;
    };
    // An operand of -1 leaves that side open, and the answer then comes from the other vehicle
    // alone. With both sides open there is nothing to ask and the result is false.
    const Case cases[] = {
        {"tower tows it", Handle(tower), Handle(towed), true},
        {"tower tows another", Handle(tower), Handle(other), false},
        {"tower tows anything", Handle(tower), -1, true},
        {"idle tows anything", Handle(idle), -1, false},
        {"towed by something", -1, Handle(towed), true},
        {"not towed", -1, Handle(other), false},
        {"neither live", -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptCode code;
        code.Label("s").Op(1963).Int(c.tower).Int(c.towed).Op(2504);
        Run(code);
        ASSERT_EQ(g_trace.size(), 1u);
        EXPECT_EQ(g_trace[0] != 0, c.expected);
    }
    // Released through the towed operand: the tow link is gone on both sides.
    ScriptCode release;
    // Only the towed vehicle is named, so the command has to find the tower through the towed
    // vehicle's own link before it can cut both.
    release.Label("s").Op(1964).Int(-1).Int(Handle(towed));
    Run(release);
    EXPECT_EQ(tower->towed, nullptr);
    EXPECT_EQ(towed->tower, nullptr);
}

// The searchlight whose beam ellipse holds the ped: its handle and true; -1 and false outside every beam.
TEST_F(Sc19BCommandsTest, SearchlightHoldingThePed)
{
    // The beam set up below is centred on (10, 0) and reaches 3 along x and 2 along y. This ped is
    // 1 off along y: (1 / 2) squared is 0.25, below 1 and so inside. The other is 4 off, which
    // gives 4 and lies outside.
    CPedEntity* inside = Ped(4, CVec3(10.0f, 1.0f, 2.0f));
    CPedEntity* outside = Ped(4, CVec3(10.0f, 4.0f, 2.0f));
    for (CPedEntity* ped : {inside, outside}) {
        int32_t light = -1;
        ScriptCode code;
        code.Label("s").Op(1961).Int(Handle(ped)).Global(kSc19BVar).Op(2504);
        Run(code, false, [&] {
            // The handle is made in the hook, after loading, and the slot is marked as used. The
            // command may only report lights whose slot is in use.
            light = CScriptEngine::MakeHandle(2, 2);
            CScriptEngine::searchlightSlots[2].inUse = 1;
            CScriptSearchlight& s = CScriptEngine::searchlights[2];
            // The three vectors are the ellipse's centre and its two half axes, so the lengths of
            // the last two are the reach of the beam.
            s.cache[0] = CVec3(10.0f, 0.0f, 2.0f);
            s.cache[1] = CVec3(3.0f, 0.0f, 0.0f);
            s.cache[2] = CVec3(0.0f, 2.0f, 0.0f);
        });
        // Has to stand after Run, because light gets its value inside the hook.
        const int32_t expected = ped == inside ? light : -1;
        EXPECT_NE(light, -1);
        EXPECT_EQ(IntAt(kSc19BVar), expected);
        ASSERT_EQ(g_trace.size(), 1u);
        EXPECT_EQ(g_trace[0] != 0, ped == inside);
    }
}

// The switches: activity mode and its post effect, the car-entry move state, the missile sites, the player's recruit
// block, the ped's third flag word, the pad's fire lock (pads 0 and 1 only) and the vehicle's byte.
TEST_F(Sc19BCommandsTest, SwitchesTakeTheirOperands)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    CVehicleEntity* car = Car(CVec3(5.0f, 0.0f, 3.0f));
    ScriptCode code;
    // Several of these operands mean allowed, while the engine stores blocked. An operand of 0 for
    // 1960, 1972, 1995 and 1996 therefore sets the flag that is checked below, and 1 clears it.
    code.Label("s").Op(1950).Op(1953).Int(4).Op(1960).Int(0).Op(1972).Int(0).Int(0).Op(1995).Int(Handle(ped)).Int(0)
        .Op(1996).Int(1).Int(0).Op(1996).Int(7).Int(0).Op(1979).Int(Handle(car)).Int(300);
    Run(code);
    EXPECT_EQ(CScriptEngine::playerModeWord, 2);
    EXPECT_EQ(CPostProcessing::activityEffectSwitch, 0);
    EXPECT_EQ(CScriptEngine::carEntryMoveState, 4);
    EXPECT_EQ(CObjectEntity::eastMissileSitesHeld, 1);
    EXPECT_TRUE(CPlayerRecord::Get(0).playerData.flags & (1u << 8));
    EXPECT_TRUE(ped->pedFlags3 & (1ull << 5));
    EXPECT_EQ(CControlPad::ForPlayer(1)->scriptLocks[3], 1);
    // The script also addressed pad 7. That command must be ignored and must not land on pad 0.
    EXPECT_EQ(CControlPad::ForPlayer(0)->scriptLocks[3], 0);
    // The operand is cut to one byte: 300 - 256 = 44.
    EXPECT_EQ(car->scriptValueByte, 300 & 0xFF);

    ScriptCode back;
    // The opposite values through the same commands, which shows that each flag can be cleared
    // again. The move state has no counterpart here and is put back by TearDown.
    back.Label("s").Op(1951).Op(1960).Int(1).Op(1972).Int(0).Int(1).Op(1995).Int(Handle(ped)).Int(1).Op(1996).Int(1)
        .Int(1);
    Run(back);
    EXPECT_EQ(CScriptEngine::playerModeWord, 0);
    EXPECT_EQ(CPostProcessing::activityEffectSwitch, 1);
    EXPECT_EQ(CObjectEntity::eastMissileSitesHeld, 0);
    EXPECT_FALSE(CPlayerRecord::Get(0).playerData.flags & (1u << 8));
    EXPECT_FALSE(ped->pedFlags3 & (1ull << 5));
    EXPECT_EQ(CControlPad::ForPlayer(1)->scriptLocks[3], 0);
}

// The player's group handle, and a default task allocator given through it; a stale group handle changes nothing.
TEST_F(Sc19BCommandsTest, PlayerGroupHandleReachesTheSquad)
{
    const int32_t squad = 2;
    // The squad table outlives the test, so the allocator is kept and put back at the end.
    const CPedSquadTaskAllocator* savedAllocator = CPedSquad::squadTable[squad].orders.defaultAllocator;
    ScriptCode code;
    // The first 1971 uses the handle that 1967 has just stored and asks for kind 3. The second
    // carries a wrong upper half and asks for kind 5. Finding kind 3 afterwards shows that the
    // later command did nothing.
    code.Label("s").Op(1967).Int(0).Global(kSc19BVar).Op(1971).Global(kSc19BVar).Int(3).Op(1971)
        .Int(squad | 0x7FFF << 16).Int(5);
    // Set after loading and before the frame: the slot must be in use and the player must point at
    // it when 1967 looks up the handle.
    Run(code, false, [&] {
        CPedSquad::squadInUse[squad] = 1;
        CPlayerRecord::Get(0).playerData.squadIndex = squad;
    });
    EXPECT_EQ(IntAt(kSc19BVar), CScriptEngine::GetHandle(squad, 8));
    EXPECT_EQ(CPedSquad::squadTable[squad].orders.defaultAllocator, CPedSquadTaskAllocator::OfKind(3));
    CPedSquad::squadTable[squad].orders.defaultAllocator = savedAllocator;
    CPedSquad::squadInUse[squad] = 0;
}

// The loaded shop's name comes back upper-cased as an 8-character label; the thread's last local takes only its
// first four characters rather than spilling into the thread record.
TEST_F(Sc19BCommandsTest, LoadedShopNameIsUpperCased)
{
    // Nine bytes are the seven letters, the written zero and the zero that the literal adds by
    // itself.
    std::memcpy(CShops::shopName, "barb_lA\0", 9);
    ScriptCode code;
    // The label needs 8 bytes and one local slot holds 4. In the last slot only "BARB" fits, since
    // there is no following local to take the rest.
    code.Label("s").Op(1968).GlobalShortText(kSc19BVar).Op(1968).Local(CScriptThread::kLocalSlots - 1);
    Run(code);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ScriptSpace + kSc19BVar), 7), "BARB_LA");
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(std::memcmp(&thread->locals[CScriptThread::kLocalSlots - 1], "BARB", 4), 0);
    EXPECT_EQ(thread->isMission, 0);
    std::memset(CShops::shopName, 0, sizeof CShops::shopName);
}

// Releasing and deleting a train from a carriage on: the carriages in front stay as they are; a vehicle that is no
// train is left alone.
TEST_F(Sc19BCommandsTest, TrainReleaseAndDeleteFromACarriageOn)
{
    CTrainEntity* carriages[3];
    for (int32_t i = 0; i < 3; ++i) {
        carriages[i] = new CTrainEntity(kSc19BCarModel, 2);
        carriages[i]->EnsureMatrix();
        carriages[i]->SetPosition(CVec3(0.0f, 10.0f * static_cast<float>(i), 3.0f));
        // The mark that 1982 has to remove. It is set on all three carriages, so the one in front
        // can show that it was left alone.
        carriages[i]->trainFlags |= CTrainEntity::kFlagMission;
        CWorldGrid::AddEntity(carriages[i]);
    }
    // Only the front carriage is handed to Keep, because the script deletes the other two.
    Keep(carriages[0]);
    // Each coupling is linked in both directions. The command goes rearwards from the given
    // carriage, and the link from the front one has to vanish when its neighbour is deleted.
    for (int32_t i = 0; i < 2; ++i) {
        CVehicleEntity::Track(carriages[i]->carriageBehind, carriages[i + 1]);
        CVehicleEntity::Track(carriages[i + 1]->carriageInFront, carriages[i]);
    }
    CVehicleEntity* car = Car(CVec3(20.0f, 0.0f, 3.0f));
    // Taken while the carriage exists. After the deletion the pointer must not be used any more,
    // and the number is what shows that the pool entry is gone.
    const int32_t middle = Handle(carriages[1]);
    ScriptCode code;
    // 1981 is the deleting command. Here it gets a plain vehicle, which must still be in its pool
    // afterwards.
    code.Label("s").Op(1982).Int(middle).Op(1981).Int(Handle(car));
    Run(code);
    EXPECT_TRUE(carriages[0]->trainFlags & CTrainEntity::kFlagMission);
    EXPECT_FALSE(carriages[1]->trainFlags & CTrainEntity::kFlagMission);
    EXPECT_FALSE(carriages[2]->trainFlags & CTrainEntity::kFlagMission);
    EXPECT_NE(CEntityPools::VehicleFromHandle(Handle(car)), nullptr);

    ScriptCode remove;
    remove.Label("s").Op(1981).Int(middle);
    Run(remove);
    EXPECT_EQ(CEntityPools::VehicleFromHandle(middle), nullptr);
    // The carriage that stays must not keep a pointer to the deleted one behind it.
    EXPECT_EQ(carriages[0]->carriageBehind, nullptr);
    EXPECT_NE(CEntityPools::VehicleFromHandle(Handle(carriages[0])), nullptr);
}

// An object turned by a quaternion keeps its position; without a drawable the read gives no rotation.
TEST_F(Sc19BCommandsTest, QuaternionRotationKeepsThePosition)
{
    CObjectEntity* box = Object(CVec3(4.0f, 5.0f, 6.0f));
    const float h = std::sqrt(0.5f);
    ScriptCode code;
    // The quaternion is given as x, y, z, w. With z and w both at about 0.7071 it is a quarter
    // turn about the upright axis: forward goes from +y to -x and right from +x to +y.
    code.Label("s").Op(1988).Int(Handle(box)).Float(0.0f).Float(0.0f).Float(h).Float(h).Op(1987).Int(Handle(box))
        .Global(kSc19BVar).Global(kSc19BVar + 4).Global(kSc19BVar + 8).Global(kSc19BVar + 12);
    Run(code);
    const CPlacementMatrix& m = box->GetFullMatrix();
    EXPECT_NEAR(m.forward.x, -1.0f, 1e-5f);
    EXPECT_NEAR(m.right.y, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(m.position.x, 4.0f);
    EXPECT_FLOAT_EQ(m.position.y, 5.0f);
    EXPECT_FLOAT_EQ(m.position.z, 6.0f);
    // The object was turned, yet the read gives 0 for x and 1 for w, the unturned quaternion,
    // because this object has no drawable to read from.
    EXPECT_FLOAT_EQ(FloatAt(kSc19BVar), 0.0f);
    EXPECT_FLOAT_EQ(FloatAt(kSc19BVar + 12), 1.0f);
}

// Rows without an effect run on to the next command; 1977 has no case.
TEST_F(Sc19BCommandsTest, NoEffectRowsContinueAndOneHasNoCase)
{
    ScriptCode code;
    code.Label("s");
    // The opcodes stand without operands one after another. If one of them consumed operands it
    // would eat into the next opcode, and the trace of 7 would not come out as the single value.
    for (int32_t op : {1954, 1962, 1965, 1966, 1970, 1973, 1974, 1975, 1976, 1978, 1986, 1992, 1994, 1998, 1999})
        code.Op(static_cast<uint16_t>(op));
    scripttest::Trace(code, 7);
    Run(code);
    ASSERT_EQ(g_trace.size(), 1u);
    EXPECT_EQ(g_trace[0], 7);
    CScriptThread thread{};
    // Asked of the handler directly, because Run expects a script to finish without errors. The
    // result -1 is the handler's answer for a number it has no case for.
    EXPECT_EQ(thread.HandleOpcodeBlock19(1977), -1);
}

} // namespace

// With no spray tags 1958 writes -4000 three times.
TEST_F(Sc19BCommandsTest, NearestSprayTagWithoutTags)
{
    // Setting the count to 0 makes the registry look empty without touching its entries. It is put
    // back before the checks, so a failure cannot leave it changed.
    const int32_t savedCount = CSprayTagRegistry::count;
    CSprayTagRegistry::count = 0;
    ScriptCode code;
    code.Label("s").Op(1958).Float(10.0f).Float(20.0f).Float(3.0f).Global(kSc19BVar).Global(kSc19BVar + 4)
        .Global(kSc19BVar + 8);
    Run(code);
    CSprayTagRegistry::count = savedCount;
    // The three results are floats in consecutive variables, at offsets 16, 20 and 24.
    for (uint16_t i = 0; i < 3; ++i)
        EXPECT_EQ(FloatAt(static_cast<uint16_t>(kSc19BVar + 4 * i)), -4000.0f) << i;
}
