/*
 * Checks script commands 2000 to 2099 by assembling short scripts, running them in the script
 * engine and inspecting what they leave behind. A test builds a ScriptCode that starts at label
 * "s" and passes it to Run, which loads it, starts one thread, runs one frame and expects no
 * script error. Results come back by three routes: script globals from kSc20Var on, the values in
 * g_trace, and the entities and static engine tables that a command changed. Orders given to peds
 * are read from the ped's event queue through OrderedTask. Much of the state is static and
 * outlives a script, so the fixture resets part of it around each test, and several tests put back
 * by hand what they changed.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <utility>
#include <string>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/hud/HudDisplay.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/DriveTasks.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptAnimChoiceList.h"
#include "Code/script/ScriptEngine.h"
#include "Code/tasks/AnimRouteTasks.h"
#include "Code/tasks/AttractorApproachTasks.h"
#include "Code/tasks/HitReactionTasks.h"
#include "Code/tasks/PartnerTasks.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/SwimTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/Markers.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using scripttest::g_trace;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

// A byte offset into ScriptSpace, not a variable index: the second result of a command is at 20
// and the third at 24.
constexpr uint16_t kSc20Var = 16;   // result globals from here on, 4 bytes apart

// The commands of opcodes 2000 to 2099 over flat ground at height 2. A script runs the commands once in a thread of
// its own.
class Sc20CommandsTest : public scripttest::ScriptFixture, public PedTestWorld {
protected:
    // The text lines and object pairs are static, so they are emptied here as well as in TearDown.
    // Later checks depend on that: they read textLines[0] and expect the first pair in the topmost
    // entries.
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        Ground(2.0f);
        // A box one unit on each side with its base at the model's origin. Vehicles and objects in
        // these tests share it.
        boxModel = BoxModel(CVec3(-0.5f, -0.5f, 0.0f), CVec3(0.5f, 0.5f, 1.0f));
        CScriptEngine::ResetTextLinesAndDrawItems();
        CScriptEngine::ClearObjectPairs();
    }
    // Takes the script side down before the world, the reverse of the order in SetUp.
    void TearDown() override
    {
        CScriptTaskListTable::Init();
        CScriptTaskStatusTable::Init();
        CScriptEngine::ResetTextLinesAndDrawItems();
        CScriptEngine::ClearObjectPairs();
        ScriptFixture::TearDown();
        TearDownWorld();
    }

    // Runs `code` once; `beforeFrame` runs once the thread is started.
    void Run(ScriptCode& code, const std::function<void(CScriptThread*)>& beforeFrame = {})
    {
        // These are appended to the caller's own ScriptCode, so each one is built for a single
        // Run. The wait ends the thread's turn after the tested commands, so the one frame below
        // executes them once.
        code.Wait(1000).EndThread();
        // The file and its layout are kept in members rather than locals, so they still exist
        // after Run returns. The next Run replaces them.
        file = Script(code);
        layout = Load(file);
        // Starts each script with a fresh status table, so that several Runs in one test do not
        // build on each other's entries.
        CScriptTaskStatusTable::Init();
        CScriptThread* thread = StartAt(layout, file, "s");
        // The hook comes after loading and starting, because it may write to ScriptSpace or to the
        // thread itself, and before the frame, so the commands already meet the state it sets.
        if (beforeFrame)
            beforeFrame(thread);
        // Cleared right before the frame, so g_trace holds just the values of this run.
        g_trace.clear();
        Frame();
        EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
    }
    // Runs one conditional command and answers its result.
    bool Test(ScriptCode& code)
    {
        // The command added here follows the conditional one and has to leave exactly one value in
        // g_trace. A nonzero value means true; an empty trace or more than one value gives false.
        code.Op(2504);
        Run(code);
        return g_trace.size() == 1 && g_trace[0] != 0;
    }
    // Copies the four raw bytes instead of casting the pointer, which keeps clear of alignment and
    // aliasing rules.
    static int32_t IntAt(uint16_t offset)
    {
        int32_t v;
        std::memcpy(&v, ScriptSpace + offset, 4);
        return v;
    }
    // Reads the same four bytes as a float; nothing is converted from an integer value.
    static float FloatAt(uint16_t offset) { return scripttest::FloatOf(IntAt(offset)); }
    static int32_t Handle(const CPedEntity* p) { return CEntityPools::PedHandle(p); }
    static int32_t Handle(const CVehicleEntity* v) { return CEntityPools::VehicleHandle(v); }
    static int32_t Handle(const CObjectEntity* o) { return CEntityPools::ObjectHandle(o); }
    // Finds the task a script command gave to the ped, as it waits in the event queue. It answers
    // null without an order, and a dynamic_cast of null is null too, so callers need only one
    // check for both a missing order and a task of the wrong class.
    static CTask* OrderedTask(CPedEntity* ped)
    {
        // The static_cast is unchecked, so 32 has to be the type number of CEventScriptOrder.
        const auto* order = static_cast<const CEventScriptOrder*>(ped->mind->eventQueue.FindByType(32));
        return order ? order->task : nullptr;
    }
    // Puts a box object into the world. The position is set before the object enters the grid, so
    // it is entered at the place where the test wants it.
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
    int32_t boxModel = 0;
};

// The listed commands are written without operands. Tracing 1 after them shows that the thread
// passed every one; an operand wrongly read would have swallowed the code that follows.
TEST_F(Sc20CommandsTest, NoEffectRowsGoOnAndRowsWithoutACaseEndTheTurn)
{
    ScriptCode code;
    code.Label("s");
    for (int32_t op : {2001, 2002, 2004, 2012, 2018, 2019, 2025, 2026, 2027, 2028, 2029, 2036, 2053, 2055, 2056, 2057,
                       2060, 2061, 2063, 2067, 2075, 2081, 2084, 2098})
        code.Op(static_cast<uint16_t>(op));
    scripttest::Trace(code, 1);
    // This command ends the thread's turn, so the trace of 2 is not reached in the single frame.
    // Run also expects the error count to stay 0, so stopping here must not count as a script
    // error.
    code.Op(2008);
    scripttest::Trace(code, 2);
    Run(code);
    EXPECT_EQ(g_trace, std::vector<int32_t>{1});
}

TEST_F(Sc20CommandsTest, ComparesAndTheAlwaysFalseTestFollowTheNotBit)
{
    // A row's command adds only the tested instruction. The loop supplies the label, and Test adds
    // the command that records the result.
    struct Row {
        std::string name;
        std::function<void(ScriptCode&)> command;
        bool expected;
    };
    const std::vector<Row> rows = {
        {"equal ints", [](ScriptCode& c) { c.Op(2006).Int(7).Int(7); }, true},
        {"different ints", [](ScriptCode& c) { c.Op(2006).Int(7).Int(-7); }, false},
        {"equal floats", [](ScriptCode& c) { c.Op(2007).Float(1.5f).Float(1.5f); }, true},
        {"different floats", [](ScriptCode& c) { c.Op(2007).Float(1.5f).Float(1.25f); }, false},
        {"always false", [](ScriptCode& c) { c.Op(2097); }, false},
        {"always false negated", [](ScriptCode& c) { c.Op(2097, true); }, true},
    };
    for (const Row& row : rows) {
        ScriptCode code;
        code.Label("s");
        row.command(code);
        EXPECT_EQ(Test(code), row.expected) << row.name;
    }
}

// The line keeps the whole part in number1 and the fraction times 10 to the power of the decimals
// in number2, both cut towards zero. 3.75 with 2 decimals gives 3 and 0.75 * 100 = 75; -1.5 with 1
// gives -1 and -5, so both parts carry the sign. A negative count acts as 0 decimals, where 0.5 *
// 1 is cut to 0.
TEST_F(Sc20CommandsTest, FractionalNumberLinesSplitTheNumber)
{
    struct Row {
        float number;
        int32_t decimals;
        int32_t first, second;
    };
    const std::vector<Row> rows = {
        {3.75f, 2, 3, 75},
        {-1.5f, 1, -1, -5},
        {0.5f, 0, 0, 0},
        // More than 9 decimals count as 9, so the fraction stays a 32-bit number.
        {0.5f, 12, 0, 500000000},
        {0.5f, -3, 0, 0},
        // A number past the 32-bit range saturates.
        {1e20f, 2, std::numeric_limits<int32_t>::max(), 0},
    };
    for (const Row& row : rows) {
        // Without this the lines of earlier rows would stay, and neither the count of 1 nor the
        // read of textLines[0] would hold.
        CScriptEngine::ResetTextLinesAndDrawItems();
        ScriptCode code;
        code.Label("s").Op(2044).Float(320.0f).Float(224.0f).ShortText("NUM").Float(row.number).Int(row.decimals);
        Run(code);
        ASSERT_EQ(CScriptEngine::textLineCount, 1) << row.number;
        const CScriptTextLine& line = CScriptEngine::textLines[0];
        // The string takes all 8 bytes of the key, so no terminator is needed inside the field,
        // and c_str() ends the comparison at the first zero byte of a shorter key.
        EXPECT_STREQ(std::string(line.textKey, 8).c_str(), "NUM");
        EXPECT_EQ(line.number1, row.first) << row.number << " " << row.decimals;
        EXPECT_EQ(line.number2, row.second) << row.number << " " << row.decimals;
    }
}

TEST_F(Sc20CommandsTest, FractionalNumberLineWithEveryLineTakenReadsItsOperandsAndAddsNothing)
{
    ScriptCode code;
    code.Label("s").Op(2044).Float(1.0f).Float(2.0f).ShortText("NUM").Float(3.75f).Int(2);
    // Reached only if the command before it consumed all its operands although it had no line to
    // fill; leftovers would be taken for the next command.
    scripttest::Trace(code, 9);
    // Set once the thread is started, so the command meets a full table without the test having to
    // add every line.
    Run(code, [](CScriptThread*) { CScriptEngine::textLineCount = CScriptEngine::kTextLineCount; });
    EXPECT_EQ(CScriptEngine::textLineCount, CScriptEngine::kTextLineCount);
    EXPECT_EQ(g_trace, std::vector<int32_t>{9}) << "the next command runs";
}

TEST_F(Sc20CommandsTest, NextTextLineTakesTheOutlineAndShadowColour)
{
    ScriptCode code;
    // Has to come before the line command, since the settings are picked up when the next line is
    // added. The operands are the outline, then red, green, blue and alpha.
    code.Label("s").Op(2076).Int(3).Int(10).Int(20).Int(30).Int(40);
    code.Op(2044).Float(1.0f).Float(2.0f).ShortText("NUM").Float(1.0f).Int(0);
    Run(code);
    const CScriptTextLine& line = CScriptEngine::textLines[0];
    EXPECT_EQ(line.outline, 3);
    EXPECT_EQ(line.shadowColour.r, 10);
    EXPECT_EQ(line.shadowColour.g, 20);
    EXPECT_EQ(line.shadowColour.b, 30);
    EXPECT_EQ(line.shadowColour.a, 40);
}

// Moves 2 to 5 each set one bit, 1 << (move - 2): move 2 gives 0x1, and move 4 then makes it 0x5.
// Move 6 sets all four bits, move 1 clears them, and 9 changes nothing. A new style drops the old
// bits first, so going from style 4 with 0x5 to style 6 with move 3 leaves 0x2 rather than 0x7.
TEST_F(Sc20CommandsTest, FightSettingsKeepMovesForTheSameStyleAndClearThemForANewOne)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    const int32_t h = Handle(ped);
    struct Step {
        int32_t style, move;
        uint8_t moves;
    };
    // Starting from style 4 with no moves.
    const std::vector<Step> steps = {
        {4, 2, 0x1}, {4, 4, 0x5}, {4, 9, 0x5}, {6, 3, 0x2}, {6, 6, 0xF}, {6, 1, 0x0}, {6, 5, 0x8},
    };
    // The steps all act on one ped, and each expected mask builds on the step before, so their
    // order matters.
    for (const Step& s : steps) {
        ScriptCode code;
        code.Label("s").Op(2046).Int(h).Int(s.style).Int(s.move);
        Run(code);
        EXPECT_EQ(ped->fightStyle, s.style);
        EXPECT_EQ(ped->fightMoves, s.moves) << "style " << s.style << " move " << s.move;
    }
}

TEST_F(Sc20CommandsTest, RoadNodesInABoxComeInTurnWithCornersInAnyOrder)
{
    CRoadNode nodes[5] = {};
    // Node coordinates are stored in eighths of a unit: x = 10 is stored as 80, and the height of
    // 8 reads back as the 1.0 expected below.
    const auto place = [&](int32_t i, float x, float y, uint32_t behaviour) {
        nodes[i].posX = static_cast<int16_t>(x * 8.0f);
        nodes[i].posY = static_cast<int16_t>(y * 8.0f);
        nodes[i].posZ = 8;
        nodes[i].flags = behaviour << NODE_BEHAVIOUR_SHIFT;
    };
    place(0, 10.0f, 10.0f, 2);
    place(1, 11.0f, 10.0f, 1);   // another behaviour
    place(2, 12.0f, 10.0f, 2);
    place(3, 50.0f, 10.0f, 2);   // outside the box
    place(4, 13.0f, 10.0f, 2);
    CRoadArea& area = CRoadNetwork::ms_areas[36];
    // The area is pointed at a local array, so the saved copy has to go back before the test ends,
    // or the static table would keep a pointer to dead stack memory.
    const CRoadArea saved = area;
    area.nodes = nodes;
    area.carNodeCount = 5;
    // The cursor is static and remembers where the last search stopped. Starting at 0 makes node 0
    // the first answer.
    CRoadNetwork::ms_behaviourCursor = 0;

    std::vector<float> xs;
    for (int32_t call = 0; call < 4; ++call) {
        ScriptCode code;
        // The corner with the larger values comes first, so the command has to sort them into 0 to
        // 20 in x and y and -5 to 5 in z. Nodes 0, 2 and 4 qualify, giving 10, 12 and 13, and the
        // fourth call wraps round to 10.
        code.Label("s").Op(2064).Float(20.0f).Float(20.0f).Float(5.0f).Float(0.0f).Float(0.0f).Float(-5.0f);
        code.Global(kSc20Var).Global(kSc20Var + 4).Global(kSc20Var + 8);
        Run(code);
        xs.push_back(FloatAt(kSc20Var));
        EXPECT_FLOAT_EQ(FloatAt(kSc20Var + 4), 10.0f);
        EXPECT_FLOAT_EQ(FloatAt(kSc20Var + 8), 1.0f);
    }
    EXPECT_EQ(xs, (std::vector<float>{10.0f, 12.0f, 13.0f, 10.0f}));

    // No node lies between 90 and 100, and the results are then written as zeros.
    ScriptCode none;
    none.Label("s").Op(2064).Float(100.0f).Float(100.0f).Float(0.0f).Float(90.0f).Float(90.0f).Float(5.0f);
    none.Global(kSc20Var).Global(kSc20Var + 4).Global(kSc20Var + 8);
    Run(none);
    EXPECT_FLOAT_EQ(FloatAt(kSc20Var), 0.0f);
    EXPECT_FLOAT_EQ(FloatAt(kSc20Var + 4), 0.0f);
    area = saved;
    CRoadNetwork::ms_behaviourCursor = 0;
}

// The table holds 20 integers, two for each pair, with -1 for a free entry. It fills from the top,
// so the first pair lands in 18 and 19.
TEST_F(Sc20CommandsTest, AttachedObjectPairsAreRecordedOnceAndNotWhenTheTableIsFull)
{
    CObjectEntity* a = Object(CVec3(0.0f, 0.0f, 3.0f));
    CObjectEntity* b = Object(CVec3(2.0f, 0.0f, 3.0f));
    ScriptCode twice;
    twice.Label("s").Op(2087).Int(Handle(a)).Int(Handle(b)).Op(2087).Int(Handle(a)).Int(Handle(b));
    Run(twice);
    EXPECT_EQ(a->m_lod, b);
    EXPECT_EQ(CScriptEngine::objectPairs[18], Handle(a)) << "the highest free entry";
    EXPECT_EQ(CScriptEngine::objectPairs[19], Handle(b));
    // If the repeated command had added a second pair, entries 16 and 17 would no longer be -1.
    for (int32_t i = 0; i < 18; ++i)
        EXPECT_EQ(CScriptEngine::objectPairs[i], -1) << "a pair already kept is left alone";

    // Undoes the attachment on both sides, the pointer in a and the user count in b, so the next
    // script attaches them afresh.
    a->m_lod = nullptr;
    b->m_lodUsers = 0;
    ScriptCode full;
    full.Label("s").Op(2087).Int(Handle(a)).Int(Handle(b));
    // None of these values is -1, so no entry is free. They all differ, so an overwritten or
    // shifted entry would show.
    Run(full, [](CScriptThread*) {
        for (int32_t i = 0; i < 20; ++i)
            CScriptEngine::objectPairs[i] = 1000 + i;
    });
    EXPECT_EQ(a->m_lod, b) << "attached even with every entry used";
    for (int32_t i = 0; i < 20; ++i)
        EXPECT_EQ(CScriptEngine::objectPairs[i], 1000 + i);
    // Drops the link again, so a does not go on pointing at b when the objects are taken down.
    a->m_lod = nullptr;
    b->m_lodUsers = 0;
}

TEST_F(Sc20CommandsTest, ForceAtAPointIsAnImpulseScaledByTheEffectiveMass)
{
    CVehicleEntity* car = Vehicle(boxModel, CVec3(0.0f, 0.0f, 3.0f));
    // Set by hand so that the expected speeds follow from round numbers.
    car->m_mass = 1000.0f;
    car->m_turnMass = 2000.0f;
    // At the centre the whole mass answers: the speed changes by the force itself.
    ScriptCode centre;
    centre.Label("s").Op(2005).Int(Handle(car)).Float(0.0f).Float(2.0f).Float(0.0f).Float(0.0f).Float(0.0f).Float(0.0f);
    Run(centre);
    EXPECT_NEAR(car->moveSpeed.y, 2.0f, 1e-4f);
    EXPECT_NEAR(car->turnSpeed.z, 0.0f, 1e-6f);

    // One unit to the side: k = 1 / (1/1000 + 1/2000).
    car->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    ScriptCode side;
    side.Label("s").Op(2005).Int(Handle(car)).Float(0.0f).Float(3.0f).Float(0.0f).Float(1.0f).Float(0.0f).Float(0.0f);
    Run(side);
    // The lever arm of 1 adds 1/2000 to the 1/1000 of the mass, so k is about 666.7 and the
    // forward speed is 3 * 666.7 / 1000 = 2, less than the 3 a push at the centre would give. The
    // remainder of the push goes into turning.
    const float k = 1.0f / (1.0f / 1000.0f + 1.0f / 2000.0f);
    EXPECT_NEAR(car->moveSpeed.y, 3.0f * k / 1000.0f, 1e-4f);
    EXPECT_GT(car->turnSpeed.z, 0.0f) << "a push forward on the right turns it to the left";
}

// Command 2010 adds to the present speed and 2011 replaces it. The operand is divided by 50 and
// multiplied by the time step: 50 gives 1 with a step of 1, and 2 with a step of 2.
TEST_F(Sc20CommandsTest, SpeedsInTheVehiclesAxesAddOrReplaceAndWakeIt)
{
    CVehicleEntity* car = Vehicle(boxModel, CVec3(0.0f, 0.0f, 3.0f));
    // Facing -x: the vehicle's forward axis is world -x.
    car->GetFullMatrix().SetHeadingRotation(std::numbers::pi_v<float> / 2.0f);
    car->GetFullMatrix().position = CVec3(0.0f, 0.0f, 3.0f);
    // The upward speed tells the two commands apart: it survives the adding one and is gone after
    // the replacing one.
    car->moveSpeed = CVec3(0.0f, 0.0f, 1.0f);
    // Marked as resting first, so the check below sees the command wake the vehicle.
    car->m_flags |= ENTITY_FLAG_AT_REST;
    ScriptCode add;
    add.Label("s").Op(2010).Int(Handle(car)).Float(0.0f).Float(50.0f).Float(0.0f);
    Run(add);
    EXPECT_NEAR(car->moveSpeed.x, -1.0f, 1e-5f);
    EXPECT_NEAR(car->moveSpeed.z, 1.0f, 1e-5f);
    EXPECT_EQ(car->m_flags & ENTITY_FLAG_AT_REST_MASK, 0u);

    CFrameClock::timeStep = 2.0f;
    ScriptCode set;
    set.Label("s").Op(2011).Int(Handle(car)).Float(0.0f).Float(50.0f).Float(0.0f);
    Run(set);
    EXPECT_NEAR(car->moveSpeed.x, -2.0f, 1e-5f);
    EXPECT_NEAR(car->moveSpeed.z, 0.0f, 1e-5f);
    // The clock is static, so the step goes back to 1 for the tests that follow.
    CFrameClock::timeStep = 1.0f;
}

// An ordinary thread gets its copy from the slots below kMissionRangeStart, a mission thread from
// that slot on. Command 2021 leaves slotIsGroup at 0 for its copy and 2022 sets it to 1.
TEST_F(Sc20CommandsTest, DecisionTableCopiesUseTheThreadsRangeAndTheMissionCleanup)
{
    CDecisionTableStore& store = CDecisionTableStore::Instance();
    const auto freeSlots = [&] {
        for (int32_t s = 0; s < CDecisionTableStore::kSlotCount; ++s)
            store.slotInUse[s] = 0;
    };
    freeSlots();
    // With slot 0 taken, the first free one is 1, so an answer of 1 shows that the search skipped
    // a used slot.
    store.slotInUse[0] = 1;
    ScriptCode plain;
    plain.Label("s").Op(2021).Int(-1).Global(kSc20Var);
    Run(plain);
    EXPECT_EQ(CScriptEngine::HandleToIndex(IntAt(kSc20Var), 7), 1) << "the first free ordinary slot";
    EXPECT_EQ(store.slotIsGroup[1], 0);

    ScriptCode mission;
    mission.Label("s").Op(2022).Int(IntAt(kSc20Var)).Global(kSc20Var + 4);
    // The flag can be set only now that the thread exists, and it has to be there before the
    // command runs, since it decides both the slot range and the entry in the cleanup list.
    Run(mission, [](CScriptThread* t) { t->isMission = 1; });
    const int32_t copy = IntAt(kSc20Var + 4);
    EXPECT_EQ(CScriptEngine::HandleToIndex(copy, 7), CDecisionTableStore::kMissionRangeStart);
    EXPECT_EQ(store.slotIsGroup[CDecisionTableStore::kMissionRangeStart], 1);
    bool listed = false;
    // Entries are matched by type and by the full handle, the same value the script got back, not
    // by the slot index.
    for (const CMissionCleanupEntry& e : CMissionCleanupList::entries)
        listed = listed || (e.type == CMissionCleanupList::kDecisionTable && e.handle == copy);
    EXPECT_TRUE(listed);

    // No free slot left in the ordinary range: -1 and nothing written past the tables.
    for (int32_t s = 0; s < CDecisionTableStore::kMissionRangeStart; ++s)
        store.slotInUse[s] = 1;
    ScriptCode full;
    full.Label("s").Op(2021).Int(-1).Global(kSc20Var + 8);
    Run(full);
    EXPECT_EQ(IntAt(kSc20Var + 8), -1);
    // Empties the list without running the cleanup; the slots are then freed by hand.
    CMissionCleanupList::Init();
    freeSlots();
}

// Command 2039 with 0 parks breakKind in savedBreakKind, and with 1 brings it back. It acts only
// if there is something to move: an active 3 with nothing saved stays 3, and a parked 7 is not
// overwritten when 0 is given again.
TEST_F(Sc20CommandsTest, ObjectSettingAndTestedFlagCommands)
{
    CObjectEntity* o = Object(CVec3(0.0f, 0.0f, 3.0f));
    const int32_t h = Handle(o);
    struct Row {
        uint8_t active, saved;
        int32_t on;
        uint8_t activeAfter, savedAfter;
    };
    const std::vector<Row> rows = {
        {5, 0, 0, 0, 5}, {0, 5, 1, 5, 0}, {0, 0, 1, 0, 0}, {3, 0, 1, 3, 0}, {0, 7, 0, 0, 7},
    };
    for (const Row& row : rows) {
        o->breakKind = row.active;
        o->savedBreakKind = row.saved;
        ScriptCode code;
        code.Label("s").Op(2039).Int(h).Int(row.on);
        Run(code);
        EXPECT_EQ(o->breakKind, row.activeAfter);
        EXPECT_EQ(o->savedBreakKind, row.savedAfter);
    }
    // While its break kind is parked a hard hit only lowers the object's health; given back, the same hit smashes it.
    o->breakKind = 20;
    o->savedBreakKind = 0;
    o->m_flags |= ENTITY_FLAG_USES_COLLISION | ENTITY_FLAG_VISIBLE;
    // The order counts: the first pass parks the 20 set above, and the second gives it back before
    // the same hit is repeated.
    for (const int32_t on : {0, 1}) {
        ScriptCode code;
        code.Label("s").Op(2039).Int(h).Int(on);
        Run(code);
        o->TakeDamage(nullptr, CVec3(0.0f, 0.0f, 1.0f), nullptr, 22, 200.0f);
        EXPECT_EQ(o->HasFlag(ENTITY_FLAG_VISIBLE), on == 0) << on;
    }

    // Bit 12 is the tested one. Bit 0 is set as well, to show that the test clears its own bit and
    // leaves the others.
    o->objectFlags = 1u << 12 | 1u;
    ScriptCode test;
    test.Label("s").Op(2099).Int(h);
    EXPECT_TRUE(Test(test));
    EXPECT_EQ(o->objectFlags, 1u) << "the test clears the bit";
    ScriptCode again;
    again.Label("s").Op(2099).Int(h);
    EXPECT_FALSE(Test(again));
}

// The position takes the whole move at once, while the speed is the displacement with each axis
// held between -1 and 1: 0.5 stays, and -10 in y becomes -1. A z of -100 asks for the ground,
// which lies at 2 here.
TEST_F(Sc20CommandsTest, MovingAnObjectLimitsItsSpeedAndPlacesItOnTheGround)
{
    CObjectEntity* o = Object(CVec3(0.0f, 0.0f, 3.0f));
    ScriptCode code;
    code.Label("s").Op(2069).Int(Handle(o)).Float(0.5f).Float(-10.0f).Float(-100.0f);
    Run(code);
    EXPECT_NEAR(o->GetPosition().x, 0.5f, 1e-5f);
    EXPECT_NEAR(o->GetPosition().y, -10.0f, 1e-5f);
    EXPECT_NEAR(o->GetPosition().z, 2.0f, 1e-4f) << "the ground under the point";
    EXPECT_NEAR(o->moveSpeed.x, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(o->moveSpeed.y, -1.0f);
    EXPECT_FLOAT_EQ(o->moveSpeed.z, -1.0f);
}

// Flag 0x10 is in every row. Looping adds 0x02, the two locks add 0x40 and 0x80, and hold = 0 adds
// 0x08. A positive time becomes the limit and also turns looping on, so the last row has 0x02
// although its loop operand is 0. Times of 0 and -1 both give a limit of -1.
TEST_F(Sc20CommandsTest, GoingToAPointAndPlayingAnAnimationBuildsTheTwoSteps)
{
    struct Row {
        int32_t loop, lockX, lockY, hold, time;
        int32_t flags, timeLimit;
    };
    const std::vector<Row> rows = {
        {0, 0, 0, 1, -1, 0x10, -1},
        {1, 0, 0, 1, 0, 0x12, -1},
        {0, 1, 1, 0, 3000, 0x10 | 0x02 | 0x40 | 0x80 | 0x08, 3000},
    };
    for (const Row& row : rows) {
        // A new ped for each row, so the order read back cannot be one from an earlier row.
        CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
        ScriptCode code;
        // After the point come the heading in degrees, 90 being the pi / 2 checked below, and the
        // radius, whose negative value selects the 0.1.
        code.Label("s").Op(2052).Int(Handle(ped)).Float(4.0f).Float(5.0f).Float(2.0f).Float(90.0f).Float(-1.0f);
        code.ShortText("ANIM").ShortText("BLOCK");
        code.Float(4.0f).Int(row.loop).Int(row.lockX).Int(row.lockY).Int(row.hold).Int(row.time);
        Run(code);
        const auto* list = dynamic_cast<const CTaskComplexTaskList*>(OrderedTask(ped));
        ASSERT_NE(list, nullptr);
        // The steps run in list order: the ped first reaches the point, then slides into place and
        // plays the animation.
        const auto* walk = dynamic_cast<const CTaskComplexReachPointAndWait*>(list->steps[0]);
        const auto* slide = dynamic_cast<const CTaskSimpleSlideIntoPlace*>(list->steps[1]);
        ASSERT_NE(walk, nullptr);
        ASSERT_NE(slide, nullptr);
        EXPECT_EQ(slide->animFlags, row.flags) << row.loop << row.hold << row.time;
        EXPECT_EQ(slide->timeLimit, row.timeLimit);
        EXPECT_STREQ(slide->animName, "ANIM");
        EXPECT_STREQ(slide->blockName, "BLOCK");
        EXPECT_NEAR(slide->heading, std::numbers::pi_v<float> / 2.0f, 1e-5f);
        EXPECT_FLOAT_EQ(slide->slideFactor, 0.1f) << "a negative radius";
        EXPECT_FLOAT_EQ(slide->blendDelta, 4.0f);
    }
}

// Operand 0 becomes -1, 1 becomes 415, and 522 is passed on as it is. The remaining operands go to
// the task unchanged.
TEST_F(Sc20CommandsTest, RouteDrivingMapsTheModelOperand)
{
    CVehicleEntity* car = Vehicle(boxModel, CVec3(5.0f, 0.0f, 3.0f));
    for (const auto& [operand, model] : std::vector<std::pair<int32_t, int32_t>>{{0, -1}, {1, 415}, {522, 522}}) {
        CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
        ScriptCode code;
        code.Label("s").Op(2023).Int(Handle(ped)).Int(Handle(car)).Float(12.0f).Int(3).Int(operand).Int(6);
        Run(code);
        const auto* drive = dynamic_cast<const CTaskComplexDriveWaypoints*>(OrderedTask(ped));
        ASSERT_NE(drive, nullptr);
        EXPECT_EQ(drive->fallbackModel, model) << operand;
        EXPECT_EQ(drive->destinationKind, 3);
        EXPECT_EQ(drive->driveStyle, 6);
        EXPECT_FLOAT_EQ(drive->speed, 12.0f);
        EXPECT_EQ(drive->vehicle, car);
    }
}

// The script asks for a height of 5 each time. Type 7 adds the motion value, 5 + 1.5 = 6.5; type 8
// keeps the height of 1 it was created with; type 3 takes the 5.
TEST_F(Sc20CommandsTest, CheckpointMovesKeepOrRaiseTheirHeightByType)
{
    for (const auto& [type, z] : std::vector<std::pair<int32_t, float>>{{7, 6.5f}, {8, 1.0f}, {3, 5.0f}}) {
        const int32_t handle = CScriptEngine::AddCheckpointSlot(type, CVec3(0.0f, 0.0f, 1.0f), CVec3(1.0f, 0.0f, 1.0f),
                                                               2.0f);
        ASSERT_NE(handle, -1);
        // The low 16 bits of a checkpoint handle are the index into the slot table.
        CCheckpoint* c = static_cast<CCheckpoint*>(CScriptEngine::checkpoints[handle & 0xFFFF]);
        c->motionValue = 1.5f;
        ScriptCode code;
        code.Label("s").Op(2035).Int(handle).Float(3.0f).Float(4.0f).Float(5.0f);
        Run(code);
        EXPECT_FLOAT_EQ(c->position.x, 3.0f);
        EXPECT_FLOAT_EQ(c->position.y, 4.0f);
        EXPECT_FLOAT_EQ(c->position.z, z) << "type " << type;
        // Gives the slot back, so the checkpoints do not pile up from row to row or into other
        // tests.
        CScriptEngine::RemoveCheckpointSlot(handle);
    }
}

// The first group of checks shows that the commands really moved the switches away from their
// defaults; only then does finding the defaults after Process prove that the cleanup restored
// them.
TEST_F(Sc20CommandsTest, MissionCleanupPutsTheSwitchesBack)
{
    ScriptCode code;
    code.Label("s").Op(2082).Int(0).Op(2086).Int(0).Op(2088).Int(3);
    Run(code);
    EXPECT_EQ(CGameCamera::scriptSwitchByte, 1);
    EXPECT_EQ(CGameCamera::scriptSwitchValue, 2);
    EXPECT_EQ(CScriptEngine::displayHud, 0) << "the player panel's display switch";
    EXPECT_EQ(CFireRegistry::spreadLimit, 3);
    CMissionCleanupList::Process();
    EXPECT_EQ(CGameCamera::scriptSwitchByte, 0);
    EXPECT_EQ(CScriptEngine::displayHud, 1);
    EXPECT_EQ(CFireRegistry::spreadLimit, 99999);
}

} // namespace

namespace {

// Each row sets the whole flag word and compares the whole word afterwards, so a command that
// touched any other bit would fail. Locking the engine off also stops a running one, while
// releasing the lock clears just the lock and starts nothing. For bit 40 any nonzero operand, here
// 5, means on.
TEST_F(Sc20CommandsTest, VehicleFlagAndPadSwitches)
{
    CVehicleEntity* car = Vehicle(boxModel, CVec3(0.0f, 0.0f, 3.0f));
    const int32_t h = Handle(car);
    struct Row {
        std::string name;
        uint64_t before;
        std::function<void(ScriptCode&)> command;
        uint64_t after;
    };
    const uint64_t lockedOff = VehicleFlag::engineLockedOff, engineOn = VehicleFlag::engineOn, bit40 = 1ull << 40;
    const std::vector<Row> rows = {
        {"engine locked off", engineOn, [&](ScriptCode& c) { c.Op(2077).Int(h).Int(1); }, lockedOff},
        {"lock released, engine left off", lockedOff, [&](ScriptCode& c) { c.Op(2077).Int(h).Int(0); }, 0},
        {"lock released, engine left on", lockedOff | engineOn, [&](ScriptCode& c) { c.Op(2077).Int(h).Int(0); },
         engineOn},
        {"bit 40 on", 0, [&](ScriptCode& c) { c.Op(2030).Int(h).Int(5); }, bit40},
        {"bit 40 off", bit40 | engineOn, [&](ScriptCode& c) { c.Op(2030).Int(h).Int(0); }, engineOn},
    };
    for (const Row& row : rows) {
        car->vehicleFlags = row.before;
        ScriptCode code;
        code.Label("s");
        row.command(code);
        Run(code);
        EXPECT_EQ(car->vehicleFlags, row.after) << row.name;
    }

    // The pad switch locks pad 1's second control while off; a pad number that is no player's does nothing.
    ScriptCode pad;
    pad.Label("s").Op(2090).Int(1).Int(0).Op(2090).Int(0).Int(1).Op(2090).Int(7).Int(0);
    // Pad 0 starts locked, so that switching it on can be seen to release the lock.
    Run(pad, [](CScriptThread*) { CControlPad::ForPlayer(0)->scriptLocks[1] = 1; });
    EXPECT_EQ(CControlPad::ForPlayer(1)->scriptLocks[1], 1);
    EXPECT_EQ(CControlPad::ForPlayer(0)->scriptLocks[1], 0);

    // The script's box is the one the movement step keeps box-confined entities in.
    const CVec3 savedMin = CWorldGrid::confinementMin, savedMax = CWorldGrid::confinementMax;
    ScriptCode box;
    box.Label("s").Op(2096).Float(1.0f).Float(2.0f).Float(3.0f).Float(4.0f).Float(5.0f).Float(6.0f);
    Run(box);
    EXPECT_EQ(CWorldGrid::confinementMin, CVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(CWorldGrid::confinementMax, CVec3(4.0f, 5.0f, 6.0f));
    CWorldGrid::confinementMin = savedMin;
    CWorldGrid::confinementMax = savedMax;
}

// A query on something that does not exist still has to write all its results: -1 for a vehicle
// handle, and zero for the others.
TEST_F(Sc20CommandsTest, QueriesOnStaleThingsAnswerNothing)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    // One more than a live handle matches no entity, although the ped itself exists.
    const int32_t stalePed = Handle(ped) + 1;
    CObjectEntity* object = Object(CVec3(0.0f, 0.0f, 3.0f));
    const int32_t staleObject = Handle(object) + 1;
    struct Row {
        std::string name;
        std::function<void(ScriptCode&)> command;
        // Compared as raw bits, so a float result of 0.0 is listed as 0.
        std::vector<int32_t> results;   // the bits of each result
    };
    const std::vector<Row> rows = {
        {"group", [](ScriptCode& c) { c.Op(2038).Int(0x00050003).Global(kSc20Var).Global(kSc20Var + 4); }, {0, 0}},
        {"ped's vehicle", [&](ScriptCode& c) { c.Op(2065).Int(stalePed).Global(kSc20Var); }, {-1}},
        {"height", [&](ScriptCode& c) { c.Op(2073).Int(stalePed).Global(kSc20Var); }, {0}},
        {"effect point",
         [&](ScriptCode& c) {
             c.Op(2058).Int(staleObject).Int(0).Global(kSc20Var).Global(kSc20Var + 4).Global(kSc20Var + 8);
         },
         {0, 0, 0}},
        {"model box",
         [](ScriptCode& c) {
             c.Op(2020).Int(9999);
             for (uint16_t i = 0; i < 6; ++i)
                 c.Global(static_cast<uint16_t>(kSc20Var + 4 * i));
         },
         {0, 0, 0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        ScriptCode code;
        code.Label("s");
        row.command(code);
        // Fills the six result globals with a pattern after the script is loaded. A result the
        // command failed to write would then show the pattern rather than pass as a zero that was
        // there before.
        Run(code, [](CScriptThread*) {
            for (uint16_t at = kSc20Var; at < kSc20Var + 24; at += 4)
                std::memset(ScriptSpace + at, 0x55, 4);
        });
        for (size_t i = 0; i < row.results.size(); ++i)
            EXPECT_EQ(IntAt(static_cast<uint16_t>(kSc20Var + 4 * i)), row.results[i]) << row.name << " " << i;
    }
}

} // namespace

namespace {

// Every order goes to a ped that has none yet, so OrderedTask cannot return the task of an earlier
// part of the test.
TEST_F(Sc20CommandsTest, PedTaskCommandsGiveTheirTasks)
{
    CPedEntity* a = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    CPedEntity* b = Ped(4, CVec3(2.0f, 0.0f, 3.0f));

    ScriptCode swim;
    swim.Label("s").Op(2017).Int(Handle(a)).Float(1.0f).Float(2.0f).Float(-3.0f);
    Run(swim);
    const auto* s = dynamic_cast<const CTaskSimpleSwim*>(OrderedTask(a));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->targetPoint, CVec3(1.0f, 2.0f, -3.0f));

    // The route comes from the script's animation choices: their three values are the point's coordinates.
    CPedEntity* walker = Ped(4, CVec3(0.0f, 4.0f, 3.0f));
    // The choice list is static, so it is emptied before use and again after the run.
    CScriptAnimChoiceList::Clear();
    // The list stores integers, so the coordinates are passed as the bit patterns of floats and
    // not as converted numbers.
    CScriptAnimChoiceList::Append(std::bit_cast<int32_t>(5.0f), std::bit_cast<int32_t>(6.0f),
                                  std::bit_cast<int32_t>(2.0f), "WAVE", "PED");
    CScriptAnimChoiceList::Append(std::bit_cast<int32_t>(7.0f), std::bit_cast<int32_t>(8.0f),
                                  std::bit_cast<int32_t>(2.0f), "NONE", "");
    ScriptCode route;
    route.Label("s").Op(2071).Int(Handle(walker)).Int(4).Int(3);
    Run(route);
    // Cleared before the task is looked at: the route checked below is thus shown to hold its own
    // copy of the points and names.
    CScriptAnimChoiceList::Clear();
    const auto* r = dynamic_cast<const CTaskComplexPointRouteWithAnims*>(OrderedTask(walker));
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->route, nullptr);
    EXPECT_EQ(r->moveMode, 4);
    EXPECT_EQ(r->routeMode, 3);
    // The script gives no operand for the end radius or the slow-down distance; the command
    // supplies both.
    EXPECT_FLOAT_EQ(r->endRadius, 0.5f);
    EXPECT_FLOAT_EQ(r->endSlowDown, 5.0f);
    ASSERT_EQ(r->route->count, 2);
    EXPECT_EQ(r->route->points[1], CVec3(7.0f, 8.0f, 2.0f));
    EXPECT_STREQ(r->route->entries[0].animName, "WAVE");
    // The choice named "NONE" still adds a point to the route, but one without an animation.
    EXPECT_FALSE(r->route->HasAnim(1));

    // Both peds of a greeting get a partner task, the first as the leader.
    CPedEntity* c = Ped(4, CVec3(0.0f, 8.0f, 3.0f));
    ScriptCode greet;
    // One command gives two orders. Each ped has its own task that names the other as partner, and
    // the ped given first leads.
    greet.Label("s").Op(2083).Int(Handle(b)).Int(Handle(c)).Float(0.25f).Int(2);
    Run(greet);
    const auto* gb = dynamic_cast<const CTaskComplexPartnerGreet*>(OrderedTask(b));
    const auto* gc = dynamic_cast<const CTaskComplexPartnerGreet*>(OrderedTask(c));
    ASSERT_NE(gb, nullptr);
    ASSERT_NE(gc, nullptr);
    EXPECT_EQ(gb->partner, c);
    EXPECT_EQ(gc->partner, b);
    EXPECT_EQ(gb->leader, 1);
    EXPECT_EQ(gc->leader, 0);
    EXPECT_EQ(gb->greetKind, 2);

    CPedEntity* d = Ped(4, CVec3(0.0f, 12.0f, 3.0f));
    ScriptCode die;
    die.Label("s").Op(2089).Int(Handle(d)).ShortText("FALL").ShortText("PED").Float(8.0f).Int(1);
    Run(die);
    const auto* t = dynamic_cast<const CTaskSimpleDie*>(OrderedTask(d));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->clipFlags, 208);
    EXPECT_FLOAT_EQ(t->blendDelta, 8.0f);
    EXPECT_FLOAT_EQ(t->speed, 1.0f);
}

} // namespace
