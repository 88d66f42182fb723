/*
 * Exercises the script engine's scheduler and the thread's control flow: starting and ending
 * threads, waits, conditions, calls, jumps, address checks and the steps taken around missions. A
 * typical test assembles a script in which Trace() writes numbers to g_trace, loads it with Run(),
 * calls Frame() once per game frame and compares the numbers traced. The engine, the save flow,
 * the pad and the on-screen controls are process-wide, so tests set the parts they depend on, and
 * several undo changes at their end. The order of the active list decides the order of traces: the
 * newest thread comes first.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "Code/Core/EntityPools.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/MobileSettings.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/peds/PedEntity.h"
#include "Code/frontend/GameScreens.h"
#include "Code/frontend/MenuManager.h"
#include "OS/OsThread.h"
#include "testkit/TouchFakes.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using scripttest::g_trace;
using scripttest::ScriptFixture;
using scripttest::Trace;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;
using Trace_t = std::vector<int32_t>;

constexpr uint16_t kOnMissionVar = 8;

class ScriptThreadTest : public ScriptFixture {
protected:
    // Loads `code` as the main script and starts one thread at `label`.
    CScriptThread* Run(const ScriptCode& code, const std::string& label = "s")
    {
        // The program and its layout are kept, because Offset() and further StartAt() calls refer
        // to the program loaded last.
        file = Script(code);
        layout = Load(file);
        return StartAt(layout, file, label);
    }
    static bool IsIdle(const CScriptThread* t)
    {
        // Looks for the record in the idle list as well as at its flag, so a thread that was
        // merely marked inactive does not count as ended.
        for (const CScriptThread* i = CScriptEngine::idleList; i; i = i->next)
            if (i == t)
                return !t->isActive;
        return false;
    }
    // Offset from the start of ScriptSpace, the form in which the engine takes non-negative
    // labels.
    int32_t Offset(const std::string& label) const { return layout.code + file.main.OffsetOf(label); }

    ScriptFile file;
    ScriptFileLayout layout;
};

// Follows the thread records between the two lists. Both are used from the head, so start order,
// run order and reuse all follow from who was added last.
TEST_F(ScriptThreadTest, ThreadsStartAtTheActiveHeadAndEndToTheIdleHead)
{
    ScriptCode code;
    code.Label("s").Wait(0).EndThread();
    Run(code);
    // Brings all records back to the idle list, so that the first two starts take records 95 and
    // 94 whatever Run() had used.
    CScriptEngine::Init();
    CScriptThread* a = CScriptEngine::StartThread(ScriptSpace + 10);
    CScriptThread* b = CScriptEngine::StartThread(ScriptSpace + 20);
    EXPECT_EQ(a, &CScriptEngine::threads[95]);
    EXPECT_EQ(b, &CScriptEngine::threads[94]);
    EXPECT_EQ(CScriptEngine::activeList, b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(a->prev, b);
    EXPECT_EQ(CScriptEngine::GetThreadIndex(b), 94);
    EXPECT_STREQ(b->name, "noname");
    EXPECT_EQ(b->brainKind, 255);
    EXPECT_EQ(b->deathArrestCheck, 1);

    // A record restored into its own slot; a record that is not idle cannot be.
    CScriptThread* c = CScriptEngine::StartThreadInSlot(ScriptSpace + 30, 3);
    EXPECT_EQ(c, &CScriptEngine::threads[3]);
    EXPECT_EQ(CScriptEngine::activeList, c);
    // Slot 3 has just become active, and 96 is one past the last record.
    EXPECT_EQ(CScriptEngine::StartThreadInSlot(ScriptSpace, 3), nullptr);
    EXPECT_EQ(CScriptEngine::StartThreadInSlot(ScriptSpace, 96), nullptr);

    // The active list is c, b, a at this point, so ending a leaves b as its tail.
    a->EndThread();
    EXPECT_EQ(CScriptEngine::idleList, a);
    EXPECT_FALSE(a->isActive);
    EXPECT_EQ(b->next, nullptr);
    // The record ended last is reused first.
    EXPECT_EQ(CScriptEngine::StartThread(ScriptSpace), a);

    // 96 records: the 97th start finds none.
    while (CScriptEngine::StartThread(ScriptSpace)) {
    }
    int32_t active = 0;
    for (CScriptThread* t = CScriptEngine::activeList; t; t = t->next)
        ++active;
    EXPECT_EQ(active, 96);
}

// Covers the order of threads within a frame, the wake time of a wait and the timers in locals 40
// and 41. A frame lasts 20 ms here, so the clock reads 20 after the first frame and 100 after the
// fifth.
TEST_F(ScriptThreadTest, FramesRunNewThreadsFirstWaitAndAdvanceTimers)
{
    ScriptCode code;
    code.Label("s");
    Trace(code, 1);
    // Traces 1 and 2 are expected in the same frame, so the wait right behind command 215 does not
    // end the main thread's turn.
    code.Op(215).LabelRef("child").Wait(1234);
    Trace(code, 2);
    code.Wait(0);
    Trace(code, 3);
    code.Wait(50);
    Trace(code, 4);
    code.Label("loop").Wait(0).Jump("loop");
    code.Label("child");
    Trace(code, 10);
    code.Wait(0);
    Trace(code, 11);
    code.EndThread();
    CScriptThread* main = Run(code);

    Frame();   // the child starts during the walk: it does not run in this frame
    EXPECT_EQ(g_trace, (Trace_t{1, 2}));
    // A started thread becomes the head of the active list, which is how the test gets hold of it
    // without a handle.
    CScriptThread* child = CScriptEngine::activeList;
    ASSERT_NE(child, main);
    EXPECT_EQ(child->ip - ScriptSpace, Offset("child"));
    // The child missed this frame's timer step as well as its turn.
    EXPECT_EQ(child->locals[40], 0);

    g_trace.clear();
    Frame();   // the newest thread runs first
    EXPECT_EQ(g_trace, (Trace_t{10, 3}));
    g_trace.clear();
    Frame();   // the child ends; main waits for 50 ms from 40
    EXPECT_EQ(g_trace, (Trace_t{11}));
    EXPECT_TRUE(IsIdle(child));
    // The child lived through the second and third frames, 2 x 20 ms. The ended record keeps its
    // locals until it is reused, so they can still be read.
    EXPECT_EQ(child->locals[40], 40);
    // At 80 ms the main thread is still short of its wake time of 40 + 50 = 90.
    Frame();
    EXPECT_EQ(g_trace, (Trace_t{11}));
    Frame();   // 100 ms: past 40 + 50
    EXPECT_EQ(g_trace, (Trace_t{11, 4}));

    // Both timers of every thread and of the mission locals count the frames' milliseconds, waiting or not.
    EXPECT_EQ(main->locals[40], 100);
    EXPECT_EQ(main->locals[41], 100);
    uint32_t missionTimer;
    // The mission timers sit in the same slots, 40 and 41, of the mission locals.
    std::memcpy(&missionTimer, MissionLocals + 4 * 41, 4);
    EXPECT_EQ(missionTimer, 100u);
    CFrameClock::timeStepRaw = 1.5f;   // 30 ms
    Frame();
    EXPECT_EQ(main->locals[40], 130);
}

// A thread that ends the record next in line cuts the frame's walk short; older threads miss one
// turn but are not lost.
TEST_F(ScriptThreadTest, AThreadEndedByAnEarlierOneEndsTheWalk)
{
    ScriptCode code;
    code.Label("older");
    Trace(code, 1);
    code.Label("ol").Wait(0).Jump("ol");
    code.Label("middle");
    Trace(code, 2);
    code.Label("ml").Wait(0).Jump("ml");
    code.Label("newest");
    code.Op(2502).Int(94);   // ends the middle record
    Trace(code, 3);
    code.Label("nl").Wait(0).Jump("nl");
    CScriptThread* older = Run(code, "older");
    CScriptThread* middle = StartAt(layout, file, "middle");
    StartAt(layout, file, "newest");
    // Command 2502 in the script names record 94 by number, so the test first makes sure the
    // middle thread got it.
    ASSERT_EQ(CScriptEngine::GetThreadIndex(middle), 94);

    Frame();
    EXPECT_EQ(g_trace, (Trace_t{3}));   // the walk stopped at the ended record: the oldest did not run
    EXPECT_TRUE(IsIdle(middle));
    Frame();
    // The newest thread ran again but just loops on its wait, so the one new number comes from the
    // oldest.
    EXPECT_EQ(g_trace, (Trace_t{3, 1}));
    EXPECT_TRUE(older->isActive);
}

// While the skip count lasts, a mission thread passes its turn and each pass takes one off the
// count: with a single mission thread ten frames bring 10 down to 0, and the eleventh runs it.
TEST_F(ScriptThreadTest, RestoredMissionsSitOutTenRunsAndMissionPedsLoseTheirPendingAction)
{
    ScriptCode code;
    code.Label("s");
    Trace(code, 7);
    code.Label("l").Wait(0).Jump("l");
    CScriptThread* mission = Run(code);
    mission->isMission = 1;
    CScriptEngine::restoredMissionSkipCount = 10;

    // Peds are allocated from the pools, so the pools come first and are destroyed after both peds
    // are deleted.
    CEntityPools::Create();
    CMatrixLinkPool::Init();
    CPedEntity* scripted = new CPedEntity;
    CPedEntity* random = new CPedEntity;
    scripted->creatorKind = PED_CREATOR_MISSION;
    // Both peds get the same event, so that who created them is the one difference behind the
    // result.
    scripted->mind->NoteTopEvent(5, 3);
    random->mind->NoteTopEvent(5, 3);

    for (int32_t i = 1; i <= 10; ++i)
        Frame();
    EXPECT_TRUE(g_trace.empty());
    EXPECT_EQ(CScriptEngine::restoredMissionSkipCount, 0);
    Frame();
    EXPECT_EQ(g_trace, (Trace_t{7}));

    // The frames reset the noted event of the ped a mission created; the random ped keeps its own.
    EXPECT_EQ(scripted->mind->topEventTypeSinceScript, 0);
    EXPECT_EQ(scripted->mind->topEventPrioritySinceScript, 0);
    EXPECT_EQ(random->mind->topEventTypeSinceScript, 5);
    delete scripted;
    delete random;
    CMatrixLinkPool::Shutdown();
    CEntityPools::Destroy();
}

// Below 8 the number after "if" joins n + 1 conditions with AND, from 21 on it joins n - 20 + 1
// with OR. Each condition counts the state down until it is 0 again. With 22 and the results
// false, false, NOT true, the OR of three false values gives 0.
TEST_F(ScriptThreadTest, ConditionsCombineByTheIfState)
{
    struct Case {
        int32_t n;
        std::vector<std::pair<bool, bool>> conditions;   // result, NOT bit
        int32_t result;
        int32_t state;
    } cases[] = {
        {0, {{false, false}}, 0, 0},
        {0, {{true, false}}, 1, 0},
        {0, {{false, true}}, 1, 0},
        {1, {{false, false}, {true, false}}, 0, 0},
        {1, {{false, true}, {true, false}}, 1, 0},
        {2, {{true, false}, {true, false}, {false, false}}, 0, 0},
        {2, {{true, false}, {false, true}, {true, false}}, 1, 0},
        {21, {{false, false}, {true, false}}, 1, 0},
        {21, {{false, false}, {false, false}}, 0, 0},
        {22, {{false, false}, {false, false}, {true, true}}, 0, 0},
        {22, {{false, false}, {false, false}, {true, false}}, 1, 0},
        {8, {{false, false}, {false, false}}, 1, 9},   // frozen until the next if
        {28, {{true, false}, {true, false}}, 0, 29},
        {9, {{true, false}}, 0, 9},                    // another n: the state holds it, nothing changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("if ") + std::to_string(c.n) + std::string(" with ") + std::to_string(c.conditions.size()) + " conditions");
        ScriptCode code;
        code.Label("s").If(c.n);
        // Commands 2500 and 2501 answer true and false; the second argument sets the opcode's NOT
        // bit.
        for (const auto& [result, negate] : c.conditions)
            code.Op(result ? 2500 : 2501, negate);
        // 2504 traces the result and 2505 the state, before the jump uses the result.
        code.Op(2504).Op(2505).JumpIfFalse("false");
        Trace(code, 100);
        code.Label("false").Wait(0);
        Run(code);
        g_trace.clear();
        Frame();
        // 100 is traced only if the jump was not taken, which ties the stored result to what the
        // script does with it.
        const Trace_t expected = c.result ? Trace_t{c.result, c.state, 100} : Trace_t{c.result, c.state};
        EXPECT_EQ(g_trace, expected);
    }
}

// The return stack holds eight addresses. A ninth call ends the thread with one error instead of
// writing past the stack.
TEST_F(ScriptThreadTest, CallsNestEightDeepAndReturn)
{
    struct Case {
        int32_t depth;
        bool fails;
    } cases[] = {{8, false}, {9, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("depth ") + std::to_string(c.depth));
        ScriptCode program;
        program.Label("s").Call("c1");
        Trace(program, 0);
        program.Label("w").Wait(0).Jump("w");
        // Each level calls the next one before it traces its own number, so the numbers come out
        // from the innermost level outwards, and 0 follows once the outermost call has returned.
        for (int32_t level = 1; level <= c.depth; ++level) {
            program.Label(std::string("c") + std::to_string(level));
            if (level < c.depth)
                program.Call(std::string("c") + std::to_string(level + 1));
            Trace(program, level);
            program.Return();
        }
        CScriptThread* t = Run(program);
        g_trace.clear();
        const uint32_t errors = CScriptEngine::scriptErrorCount;
        Frame();
        if (c.fails) {
            EXPECT_TRUE(IsIdle(t));
            EXPECT_EQ(CScriptEngine::scriptErrorCount, errors + 1);
            // The error text has to name the thread, and a thread that was never named is called
            // "noname".
            EXPECT_NE(std::string(CScriptEngine::lastScriptError).find("noname"), std::string::npos);
        } else {
            EXPECT_EQ(g_trace, (Trace_t{8, 7, 6, 5, 4, 3, 2, 1, 0}));
            EXPECT_EQ(t->stackDepth, 0);
            EXPECT_TRUE(t->isActive);
        }
    }

    // A return without a call.
    ScriptCode stray;
    // With an empty stack there is no address to go back to, so the thread ends with an error.
    stray.Label("s").Return().Wait(0);
    CScriptThread* t = Run(stray);
    const uint32_t errors = CScriptEngine::scriptErrorCount;
    Frame();
    EXPECT_TRUE(IsIdle(t));
    EXPECT_EQ(CScriptEngine::scriptErrorCount, errors + 1);
}

// A label of 0 or more counts from the start of ScriptSpace, even for a thread with its own block.
// A negative one counts forward from that block, so -100 is its byte 100, and it needs a block to
// be valid.
TEST_F(ScriptThreadTest, LabelsAreScriptSpaceOffsetsOrOffsetsIntoTheThreadsBlock)
{
    ScriptCode code;
    code.Label("s").Wait(0);
    CScriptThread* t = Run(code);
    uint8_t* area = ScriptSpace + kMissionAreaOffset;
    std::vector<uint8_t> streamed(64);

    struct Case {
        const char* what;
        uint8_t* base;
        uint32_t baseSize;
        int32_t label;
        // The last valid byte is size - 1: in a streamed block of 64 bytes -63 lands and -64 is
        // refused. A block with size 0 is measured by the mission area's size. INT_MIN has no
        // positive counterpart in 32 bits, so negating it without care would overflow.
        uint8_t* lands;   // null: refused
    } cases[] = {
        {"main 100", nullptr, 0, 100, ScriptSpace + 100},
        {"main, last byte", nullptr, 0, kScriptSpaceSize - 1, ScriptSpace + kScriptSpaceSize - 1},
        {"main past script space", nullptr, 0, kScriptSpaceSize, nullptr},
        {"main, negative", nullptr, 0, -4, nullptr},
        {"mission -100", area, 0, -100, area + 100},
        {"mission 100", area, 0, 100, ScriptSpace + 100},
        {"mission past its area", area, 0, -kMissionAreaSize, nullptr},
        {"mission, most negative", area, 0, INT_MIN, nullptr},
        {"streamed -63", streamed.data(), 64, -63, streamed.data() + 63},
        {"streamed -64", streamed.data(), 64, -64, nullptr},
        {"streamed 50", streamed.data(), 64, 50, ScriptSpace + 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t->baseIp = c.base;
        t->baseSize = c.baseSize;
        t->scriptError = 0;
        // Each case starts from a known place, so a refused jump can be seen to have left ip where
        // it was.
        t->ip = ScriptSpace;
        EXPECT_EQ(t->JumpTo(c.label), c.lands != nullptr);
        EXPECT_EQ(t->ip, c.lands ? c.lands : ScriptSpace);
        EXPECT_EQ(t->scriptError, c.lands ? 0 : 1);
    }
}

// Command 79 reads operands up to the end mark and stores them in the new thread's locals,
// starting with local 0.
TEST_F(ScriptThreadTest, ThreadStartWithArgumentsFillsTheNewThreadsLocals)
{
    ScriptCode code;
    code.Label("s").Op(79).LabelRef("child").Int(7).Float(1.5f).Int8(-3).Global(12).End();
    Trace(code, 1);
    code.Op(79).LabelRef("child");
    // More values than there are locals: the surplus is dropped but still read, since trace 2
    // shows that the parent goes on right behind the end mark.
    for (int32_t i = 0; i < 45; ++i)
        code.Int16(static_cast<int16_t>(i + 1));
    code.End();
    Trace(code, 2);
    code.Label("w").Wait(0).Jump("w");
    code.Label("child").Wait(0).Jump("child");
    CScriptThread* parent = Run(code);
    // Written after loading and before the frame, so the argument is taken when the command runs.
    CScriptEngine::WriteGlobalInt(12, 99);

    Frame();
    EXPECT_EQ(g_trace, (Trace_t{1, 2}));
    // The active list reads second child, first child, parent.
    CScriptThread* second = CScriptEngine::activeList;
    CScriptThread* first = second->next;
    ASSERT_NE(first, parent);
    // The children have not had a turn yet, so ip still shows where they were started.
    EXPECT_EQ(first->ip - ScriptSpace, Offset("child"));
    EXPECT_EQ(first->locals[0], 7);
    float f;
    std::memcpy(&f, &first->locals[1], 4);
    EXPECT_EQ(f, 1.5f);
    // The single byte is sign-extended on its way into the 32-bit local.
    EXPECT_EQ(first->locals[2], -3);
    // The child gets the value the global held, not the operand that names it.
    EXPECT_EQ(first->locals[3], 99);
    EXPECT_EQ(first->locals[4], 0);
    // 45 values: the 40 locals take the first 40; the timers are not written.
    EXPECT_EQ(second->locals[39], 40);
    EXPECT_EQ(second->locals[40], 0);
    EXPECT_EQ(second->locals[41], 0);
}

// An operand that leads outside its area ends the thread before the next command, with exactly one
// error. The cases come in pairs where they can, the last valid address and the first one past it.
TEST_F(ScriptThreadTest, AddressesOutsideTheirAreasStopTheThread)
{
    struct Case {
        const char* what;
        ScriptCode snippet;
        bool missionLocals;
        bool stops;
    };
    // Command 2503 reads one operand and traces it, so it is a probe for a single address.
    auto snippet = [] { return ScriptCode().Op(2503); };
    std::vector<Case> cases;
    // A thread has 40 plain locals and two timers, 40 and 41, so 42 is the first slot past the
    // end. With mission locals the limit is 1024 slots.
    cases.push_back({"local 41 (a timer)", snippet().Local(41), false, false});
    cases.push_back({"local 42", snippet().Local(42), false, true});
    cases.push_back({"mission local 1023", snippet().Local(1023), true, false});
    cases.push_back({"mission local 1024", snippet().Local(1024), true, true});
    // Globals are 4-byte slots, so 6 falls in the middle of one.
    cases.push_back({"a global off its slot", snippet().Global(6), false, true});
    // With local 0 = -1 the offset is 4 - 4 = 0, still a valid global. From base 0 it would be -4.
    cases.push_back({"global array element -1 of base 4", snippet().GlobalArray(4, 0, false), false, false});
    cases.push_back({"global array element -1 of base 0", snippet().GlobalArray(0, 0, false), false, true});
    // Local 1 holds 2, so the element is 40 + 2 = 42. In the next case the index itself comes from
    // an invalid local.
    cases.push_back({"local array past the locals", snippet().LocalArray(40, 1, false), false, true});
    cases.push_back({"local array index from local 42", snippet().LocalArray(0, 42, false), false, true});
    cases.push_back({"jump past script space", ScriptCode().Op(2).Int(kScriptSpaceSize), false, true});
    cases.push_back({"thread start past script space", ScriptCode().Op(215).Int(kScriptSpaceSize), false, true});
    cases.push_back({"thread start at a negative offset", ScriptCode().Op(79).Int(-8).End(), false, true});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptCode code;
        code.Label("s").Raw(c.snippet.Bytes(0));
        Trace(code, 500);
        code.Label("w").Wait(0).Jump("w");
        CScriptThread* t = Run(code);
        t->usesMissionLocals = c.missionLocals;
        // The indexes for the array cases, set after Run() because they live in the new thread's
        // record. Global 0 is the slot that element -1 of base 4 reads.
        t->locals[0] = -1;
        t->locals[1] = 2;
        CScriptEngine::WriteGlobalInt(0, -1);
        g_trace.clear();
        const uint32_t errors = CScriptEngine::scriptErrorCount;
        Frame();
        EXPECT_EQ(IsIdle(t), c.stops);
        EXPECT_EQ(CScriptEngine::scriptErrorCount, errors + (c.stops ? 1u : 0u));
        // The probe may trace a value of its own first, so the last number decides whether the
        // thread got past the snippet.
        EXPECT_EQ(g_trace.empty() || g_trace.back() != 500, c.stops);
    }

    // Code that runs off the end of script space.
    ScriptCode code;
    code.Label("s").Wait(0);
    CScriptThread* t = Run(code);
    // An opcode takes two bytes and only one is left.
    t->ip = ScriptSpace + kScriptSpaceSize - 1;
    Frame();
    EXPECT_TRUE(IsIdle(t));
}

// Two ways a script can fail to give up its turn properly: an unhandled opcode ends the turn with
// the thread still alive, and a loop without a wait is cut off for the frame.
TEST_F(ScriptThreadTest, OpcodesWithoutACaseEndTheTurnAndLoopsWithoutAWaitCannotHoldTheGame)
{
    ScriptCode code;
    code.Label("s").Op(300);
    Trace(code, 1);
    code.Label("spin").Jump("spin");
    CScriptThread* t = Run(code);

    Frame();
    EXPECT_TRUE(g_trace.empty());
    // The opcode was passed, so the next frame goes on behind it rather than meeting it again.
    EXPECT_EQ(t->ip - ScriptSpace, Offset("s") + 2);   // just past the opcode
    const uint32_t errors = CScriptEngine::scriptErrorCount;
    Frame();
    EXPECT_EQ(g_trace, (Trace_t{1}));
    EXPECT_TRUE(t->isActive);   // the loop was stopped for the frame, with one error
    EXPECT_EQ(CScriptEngine::scriptErrorCount, errors + 1);
    // The loop is cut off again in this frame, but the error is not counted a second time.
    Frame();
    EXPECT_EQ(CScriptEngine::scriptErrorCount, errors + 1);
    EXPECT_TRUE(t->isActive);
}

// A run ends after 100,000 commands without a wait: a loop of two commands (add 1 to a count, jump back) counts
// 50,000 a frame, and the next frame goes on from where it stopped.
TEST_F(ScriptThreadTest, ARunEndsAfterOneHundredThousandCommands)
{
    constexpr uint16_t kCount = 40;
    ScriptCode code;
    code.Label("s").Op(8).Global(kCount).Int(1).Jump("s");
    CScriptThread* t = Run(code);
    CScriptEngine::WriteGlobalInt(kCount, 0);
    EXPECT_EQ(CScriptThread::maxCommandsPerRun, 100000);
    // The limit counts per run and starts afresh in the next frame. As it is even, each run stops
    // between a jump and the next add, so the count comes out exact.
    Frame();
    EXPECT_EQ(CScriptEngine::ReadGlobalInt(kCount), 50000);
    Frame();
    EXPECT_EQ(CScriptEngine::ReadGlobalInt(kCount), 100000);
    EXPECT_TRUE(t->isActive);
}

// When the player is wasted or busted, the watch clears the on-mission global and the brief
// messages, wakes the thread and unwinds it to the return address of its first call, where a
// mission script does its cleanup. The rows switch one condition at a time to show what holds it
// back.
TEST_F(ScriptThreadTest, TheDeathAndArrestWatchReturnsTheMissionToItsOutermostCall)
{
    struct Case {
        const char* what;
        uint8_t deathState;
        int32_t flow;
        uint8_t check;
        uint16_t variable;
        bool call;
        bool fires;
        bool direct;   // the watch is asked directly: the update itself runs no thread in save-flow state 7
    } cases[] = {
        {"wasted", 1, 0, 1, kOnMissionVar, true, true, false},
        {"busted", 2, 0, 1, kOnMissionVar, true, true, false},
        {"busted while the save flow is in state 7", 2, 7, 1, kOnMissionVar, true, true, true},
        {"wasted while the save flow is in state 3", 1, 3, 1, kOnMissionVar, true, false, false},
        {"playing", 0, 0, 1, kOnMissionVar, true, false, false},
        {"watch off", 1, 0, 0, kOnMissionVar, true, false, false},
        {"no on-mission variable", 1, 0, 1, 0, true, false, false},
        {"wasted outside any call", 1, 0, 1, kOnMissionVar, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // "s" calls "body", which loops there as a mission would. Trace 50 stands right behind the
        // call, so it appears only if the thread was sent back there.
        ScriptCode code;
        code.Label("s");
        if (c.call)
            code.Call("body");
        Trace(code, 50);
        code.Label("after").Wait(0).Jump("after");
        code.Label("body");
        Trace(code, 1);
        code.Label("in").Wait(0);
        Trace(code, 2);
        code.Jump("in");
        CScriptThread* t = Run(code, c.call ? "s" : "body");
        t->isMission = 1;
        t->deathArrestCheck = c.check;
        CScriptEngine::onMissionVarOffset = c.variable;
        CScriptEngine::WriteGlobalInt(kOnMissionVar, 1);
        CPlayerRecord::Get(0).deathState = 0;
        CSaveGame::saveFlowState = 0;
        // A first frame with the player alive brings the thread to its wait inside the body, one
        // call deep; its trace is thrown away.
        Frame();
        g_trace.clear();
        CPlayerRecord::Get(0).deathState = c.deathState;
        CSaveGame::saveFlowState = c.flow;
        // Far in the future, so any trace in the next frame proves that the watch reset the wake
        // time.
        t->wakeTime = 1000000;
        static const uint16_t kBrief[] = {'b', 0};
        CScreenMessages::Init();
        CScreenMessages::QueueBrief("B", kBrief, 100000, 0, false);
        const uint32_t errors = CScriptEngine::scriptErrorCount;
        // Save-flow state 7 would keep the thread from its turn in Frame(), so this case calls the
        // watch itself and checks the thread's state instead of its traces.
        if (c.direct)
            t->CheckDiedOrArrested();
        else
            Frame();
        EXPECT_EQ(t->deathArrestExecuted, c.fires);
        EXPECT_EQ(CScreenMessages::briefs[0].text == nullptr, c.fires);
        EXPECT_EQ(CScriptEngine::ReadGlobalInt(kOnMissionVar), c.fires ? 0 : 1);
        if (!c.fires) {
            EXPECT_TRUE(g_trace.empty());
            continue;
        }
        EXPECT_EQ(t->stackDepth, 0);
        if (c.direct) {
            EXPECT_EQ(t->wakeTime, 0u);
            // The call is 7 bytes long: 2 for the opcode, 1 for the operand type and 4 for the
            // label.
            EXPECT_EQ(t->ip - ScriptSpace, Offset("s") + 7);   // just after the call
            continue;
        }
        // Back after the call; without one the thread stays where it was, with a script error.
        EXPECT_EQ(g_trace, c.call ? Trace_t{50} : Trace_t{2});
        EXPECT_EQ(CScriptEngine::scriptErrorCount, errors + (c.call ? 0u : 1u));
        EXPECT_TRUE(t->isActive);
    }
}

// While the countdown runs, a frame takes a thread that uses mission locals straight out of all
// its calls and takes one off the count.
TEST_F(ScriptThreadTest, TheGosubUnwindReturnsMissionThreadsToTheirOldestCall)
{
    ScriptCode code;
    code.Label("s").Call("a");
    Trace(code, 9);
    code.Label("w").Wait(0).Jump("w");
    // "a" runs on into "b" once its call returns. Undoing just the inner call would therefore
    // trace 1 again; the expected 9 proves that both were undone.
    code.Label("a").Call("b");
    code.Label("b");
    Trace(code, 1);
    code.Label("bw").Wait(0).Jump("bw");
    CScriptThread* t = Run(code);
    // The mark the unwind goes by in this test; isMission is not set.
    t->usesMissionLocals = 1;
    Frame();
    EXPECT_EQ(t->stackDepth, 2);
    CScriptEngine::gosubUnwindCountdown = 2;
    g_trace.clear();
    Frame();
    EXPECT_EQ(g_trace, (Trace_t{9}));
    EXPECT_EQ(CScriptEngine::gosubUnwindCountdown, 1);
    // The stack is empty by now, yet the countdown still goes on to 0.
    Frame();
    EXPECT_EQ(CScriptEngine::gosubUnwindCountdown, 0);
}

// Ending a thread that uses mission locals clears missionRunning in each case. The save is offered
// only if the flag is set, the player is not dead and the thread is not the exempt one.
TEST_F(ScriptThreadTest, EndingAMissionThreadOffersTheCheckpointSave)
{
    CEntityPools::Create();
    CMatrixLinkPool::Init();
    CPedEntity* player = new CPedEntity;
    struct Case {
        const char* what;
        const char* name;
        uint8_t offer;
        int32_t pedState;
        bool offered;
    } cases[] = {
        {"a passed mission", "heist", 1, 0, true},
        {"no offer flag", "heist", 0, 0, false},
        {"the player is dead", "heist", 1, 55, false},
        {"the exempt thread", "catalin", 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptCode code;
        code.Label("s").EndThread();
        CScriptThread* t = Run(code);
        t->usesMissionLocals = 1;
        scripttest::NameThread(t, c.name);
        CScriptEngine::missionRunning = 1;
        CPlayerRecord::Get(0).ped = player;
        player->pedState = c.pedState;
        CSaveGame::offerCheckpointSave = c.offer;
        CSaveGame::missionReplayWord = 3;
        // Reset for each case, so that a 2 can only come from the mission that ends in this one.
        CGameFlow::lastAutoSaveReason = -1;
        Frame();
        EXPECT_TRUE(IsIdle(t));
        EXPECT_EQ(CScriptEngine::missionRunning, 0);
        EXPECT_EQ(CGameFlow::lastAutoSaveReason, c.offered ? 2 : -1);
        // The replay word is cleared even when no save is offered; only the exempt thread leaves
        // it as it was.
        EXPECT_EQ(CSaveGame::missionReplayWord, std::string(c.name) == "catalin" ? 3 : 0);
    }
    // The player record must not keep a pointer to the ped that is deleted next, as later tests
    // use the same record.
    CPlayerRecord::Get(0).ped = nullptr;
    delete player;
    CMatrixLinkPool::Shutdown();
    CEntityPools::Destroy();
}

// Goes through the inputs that ask for a skip: a pad button, a key, a bare touch and the skip
// widget. Then it shows which thread names forbid it and how a waiting thread takes its skip jump.
TEST_F(ScriptThreadTest, TheSkipTestHonoursItsInputsAndTheExemptThreads)
{
    OsTimeInit();
    OsInputReset();
    ScriptCode code;
    code.Label("s").Wait(0);
    Run(code);
    CControlPad* pad = CControlPad::ForPlayer(0);

    EXPECT_FALSE(CScriptEngine::IsSkipCutsceneRequested());
    // A press is a button that is down now and was up in the previous state, so both states are
    // set by hand.
    pad->currentState.Button[12] = 255;
    EXPECT_TRUE(CScriptEngine::IsSkipCutsceneRequested());
    pad->previousState.Button[12] = 255;   // held, not pressed
    EXPECT_FALSE(CScriptEngine::IsSkipCutsceneRequested());
    pad->currentState.Button[12] = pad->previousState.Button[12] = 0;

    OsKeyboardHardwareKey(53, 1, 0);
    OsInputFrameAdvance(1);
    EXPECT_TRUE(CScriptEngine::IsSkipCutsceneRequested());
    OsInputReset();
    // A finger on the screen, through the pad update: the frame it lands asks for the skip, holding it does not.
    OsTouchIdleUpdate(0.016);   // frees the raw touch slots
    CControlPad::UpdateAll();
    OsTouchEvent(2, 50.0f, 60.0f, 0.0, 0.0f);
    OsInputFrameAdvance(1);
    CControlPad::UpdateAll();
    EXPECT_TRUE(CScriptEngine::IsSkipCutsceneRequested());
    // The second update makes the touch part of the previous state as well, so it no longer counts
    // as new.
    CControlPad::UpdateAll();
    EXPECT_FALSE(CScriptEngine::IsSkipCutsceneRequested());
    OsTouchEvent(0, 50.0f, 60.0f, 0.0, 0.0f);
    OsInputFrameAdvance(1);
    CControlPad::UpdateAll();
    EXPECT_EQ(CControlPad::screenTouched, 0);
    OsInputReset();
    // Once the on-screen controls are built a bare touch no longer skips; only the skip button's release does.
    if (!CMobileSettings::rows[0].key)
        CMobileSettings::Init();
    testkit::FakeTouchPlatform touch;   // no key held or released
    CTouchControls::CreateWidgets();
    ASSERT_TRUE(CTouchControls::AreControlsBuilt());
    CControlPad::screenTouchedPrevious = 0;
    EXPECT_FALSE(CScriptEngine::IsSkipCutsceneRequested());
    // The slot is emptied first, because overwriting the pointer would leak the widget that was
    // built for it.
    CTouchControls::DeleteWidget(41);
    auto* skipButton = new testkit::FakeTouchWidget;
    CTouchControls::widgets[41] = skipButton;
    skipButton->released = 1;
    EXPECT_TRUE(CScriptEngine::IsSkipCutsceneRequested());
    CTouchControls::DeleteAllWidgets();
    EXPECT_FALSE(CTouchControls::AreControlsBuilt());
    CControlPad::screenTouched = CControlPad::screenTouchedPrevious = 0;

    // Only the newest thread's name counts.
    pad->currentState.Button[12] = 255;
    for (const char* name : {"cat3", "cat4", "zero1", "la1fin1", "bcrash1", "cat5"}) {
        SCOPED_TRACE(name);
        CScriptThread* newest = CScriptEngine::StartThread(ScriptSpace);
        scripttest::NameThread(newest, name);
        // "cat5" shows that the whole name is compared, not just its beginning.
        EXPECT_EQ(CScriptEngine::IsSkipCutsceneRequested(), std::string(name) == "cat5");
        // Another thread, with the default name, is now the newest, and the exempt one behind it
        // no longer matters.
        CScriptEngine::StartThread(ScriptSpace);
        EXPECT_TRUE(CScriptEngine::IsSkipCutsceneRequested());
    }

    // A pending skip jump is taken when the skip test answers true.
    ScriptCode skip;
    skip.Label("s").Wait(0);
    Trace(skip, 1);
    skip.Label("skipped");
    Trace(skip, 2);
    skip.Label("w").Wait(0).Jump("w");
    CScriptThread* t = Run(skip);
    Frame();
    t->pendingSkipJump = Offset("skipped");
    // The thread would sleep far beyond this frame, so trace 2 shows that the skip also woke it,
    // and the lack of trace 1 that it jumped over the rest.
    t->wakeTime = 1000000;
    g_trace.clear();
    Frame();
    EXPECT_EQ(g_trace, (Trace_t{2}));
    // Cleared when taken, so the jump happens once.
    EXPECT_EQ(t->pendingSkipJump, 0);
    // The pad is shared, so the press is taken back for the tests that follow.
    pad->currentState.Button[12] = 0;
}

// The running script's name is that of a mission thread, or empty if there is none or it still has
// the default name. Being on a mission needs a registered variable as well as the exact value 1 in
// it.
TEST_F(ScriptThreadTest, RunningScriptNameAndOnMissionVariable)
{
    ScriptCode code;
    code.Label("s").Wait(0);
    CScriptThread* a = Run(code);
    EXPECT_STREQ(CScriptEngine::GetRunningScriptName(), "");
    a->isMission = 1;
    EXPECT_STREQ(CScriptEngine::GetRunningScriptName(), "");   // still "noname"
    // The name fills all 8 bytes of its field, so it has to be read by length and not up to a
    // zero.
    std::memcpy(a->name, "heist4xx", 8);                        // a full name has no terminator
    EXPECT_STREQ(CScriptEngine::GetRunningScriptName(), "heist4xx");

    EXPECT_FALSE(CScriptEngine::IsOnMission());
    CScriptEngine::WriteGlobalInt(kOnMissionVar, 1);
    EXPECT_FALSE(CScriptEngine::IsOnMission());   // not registered
    CScriptEngine::onMissionVarOffset = kOnMissionVar;
    EXPECT_TRUE(CScriptEngine::IsOnMission());
    CScriptEngine::WriteGlobalInt(kOnMissionVar, 2);
    // Only 1 counts as on a mission, so 2 answers false although it is not zero.
    EXPECT_FALSE(CScriptEngine::IsOnMission());
}

// Each update moves the save flow on by at most one state before it walks the threads: 2 sets a
// deadline, 3 waits for it, 4 puts up the prompt, 6 goes on to 7, and 7 returns to 0.
TEST_F(ScriptThreadTest, TheRetryStepsRunBeforeTheThreads)
{
    ScriptCode code;
    code.Label("s");
    Trace(code, 1);
    code.Label("w").Wait(0).Jump("w");
    Run(code);
    ASSERT_FALSE(MenuManager::IsOpen());
    CSaveGame::saveFlowState = 2;
    Frame();   // deadline 4000 ms from now
    EXPECT_EQ(CSaveGame::saveFlowState, 3);
    // The clock is moved by hand, since waiting in 20 ms frames would take 200 of them.
    CFrameClock::gameTimeMs += 4000;
    Frame();
    EXPECT_EQ(CSaveGame::saveFlowState, 4);
    Frame();
    EXPECT_EQ(CSaveGame::saveFlowState, 5);
    const auto* prompt = dynamic_cast<const YesNoScreen*>(MenuManager::pending);
    ASSERT_NE(prompt, nullptr) << "the retry prompt waits to enter";
    EXPECT_STREQ(prompt->message, "FESZ_RM");
    MenuManager::CloseAll();
    // The thread traced 1 in the first frame and has looped on its wait since.
    EXPECT_EQ(g_trace, (Trace_t{1}));

    // State 7 ends the flow and no thread runs in that frame.
    CSaveGame::saveFlowState = 6;
    Frame();
    EXPECT_EQ(CSaveGame::saveFlowState, 7);
    ScriptCode again;
    again.Label("s");
    Trace(again, 2);
    again.Wait(0);
    Run(again);
    CSaveGame::saveFlowState = 7;
    Frame();
    EXPECT_EQ(CSaveGame::saveFlowState, 0);
    // The new thread was ready to run but had no turn in this frame; its 2 comes one frame later.
    EXPECT_EQ(g_trace, (Trace_t{1}));
    Frame();
    EXPECT_EQ(g_trace, (Trace_t{1, 2}));
}

} // namespace
