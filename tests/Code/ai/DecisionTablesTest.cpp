/*
 * Exercises the decision table store from text file to picked response: tables are read, drawn
 * from by weight, edited, copied between slots, released, saved and restored. A table holds rows
 * of six response entries, and the event file decides which row an event id uses, so tests that
 * expect a particular row write that file first. The fixture puts files into temporary data
 * folders and lets the store read them through its own loaders. The store and the squad table
 * outlive a single test, so the fixture resets them. Where the outcome hangs on chance, a scripted
 * generator replaces the random draw.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "Code/Core/FileAccess.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/frontend/SerialStream.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedStats.h"
#include "Code/script/MissionCleanupList.h"
#include "OS/OsFile.h"
#include "testkit/DecisionFileWriter.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/TempFolders.h"
#include "testkit/TextTableWriter.h"
#include "testkit/SaveStream.h"

namespace {

using testkit::DecisionLine;
using testkit::DecisionResponse;

// A generator that answers a set value and counts the draws.
int32_t g_draw = 0;
int32_t g_drawCalls = 0;
// Passed to PickResponse in place of the random generator. The counter lets a test tell a response
// that was drawn from one chosen without any draw; both globals have to be set again before each
// pick.
int32_t ScriptedDraw()
{
    ++g_drawCalls;
    return g_draw;
}

// Builds a row directly, without the file format: weights are given in stored kind order (other,
// player, friend, enemy) and the on-foot flag comes before the in-vehicle one. k is not checked,
// so a list may hold six entries at most. Entries that are not listed keep what Clear set.
CDecisionTableRow Row(std::initializer_list<std::tuple<int32_t, std::array<uint8_t, 4>, uint8_t, uint8_t>> entries)
{
    CDecisionTableRow row;
    row.Clear();
    int32_t k = 0;
    for (const auto& [type, weights, onFoot, inVehicle] : entries) {
        row.responseTypes[k] = type;
        for (int32_t i = 0; i < 4; ++i)
            row.weights[k][i] = weights[i];
        row.permitted[k][0] = onFoot;
        row.permitted[k][1] = inVehicle;
        ++k;
    }
    return row;
}

// Every test works on the one global store, so a test may rely on nothing but what SetUp leaves
// and what it writes itself.
class DecisionTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        // The temporary folders are installed before the index is reset and the data folder
        // selected, so the later steps already work on the test's own folders.
        folders.Install();
        OsBundleIndexReset();
        CFileAccess::SelectDataFolder("");
        store.Init();
    }
    void TearDown() override
    {
        // Squads are static and would carry a table index or an in-use mark into the next test.
        // The commas join three assignments into the single statement of the loop body.
        for (CPedSquad& s : CPedSquad::squadTable)
            CPedSquad::squadInUse[CPedSquad::IndexOf(&s)] = 0, s.scriptOwned = 0, s.orders.decisionTable = -1;
        testkit::savestream::Finish();
        store.Init();
    }
    // Takes structured lines and leaves the text layout to the writer. The index is reset after
    // the write, so a file added in the middle of a test is not looked up through an index from
    // before it existed.
    void WriteDecisions(const std::string& name, const std::vector<DecisionLine>& lines)
    {
        folders.WriteData("data/decision/allowed/" + name, testkit::DecisionFileText(lines));
        OsBundleIndexReset();
    }
    void WriteRaw(const std::string& path, const std::string& text)
    {
        folders.WriteData(path, text);
        OsBundleIndexReset();
    }
    // The position of a pair in the list becomes its row: {{"EVENT_A", 9}, {"EVENT_B", 31}} sends
    // event 9 to row 0 and event 31 to row 1. The rows are loaded at once, so this has to come
    // before reading decision files that name those events.
    void WriteEvents(const std::vector<std::pair<std::string, int32_t>>& events)
    {
        WriteRaw("data/decision/PedEvent.txt", testkit::EventRowsText(events));
        store.LoadEventRows();
    }

    testkit::TaskTestWorld world;
    testkit::TempFolders folders;
    CDecisionTableStore& store = CDecisionTableStore::Instance();
};

// A file line gives each entry's weights as friend, enemy, player, other, and its flags as in
// vehicle, on foot; the table stores both in another order. So 10, 20, 30, 40 with flags 1, 0 ends
// up as {40, 30, 10, 20} with on foot 0 and in vehicle 1. The divisor comes from the entry's own
// weight sum: 300 + 300 = 600, 600 / 255 + 1 = 3, giving 100 each.
TEST_F(DecisionTablesTest, FileLinesPackWeightsByKindAndScaleEachEntryOnItsOwn)
{
    WriteEvents({{"EVENT_A", 9}, {"EVENT_B", 31}});
    WriteDecisions("pack.ped", {
                                   {31,
                                    {{209, 10, 20, 30, 40, 1, 0},
                                     {300, 300, 300, 0, 0, 0, 1},
                                     {400, 100, 0, 0, 0, 1, 1},
                                     {500, 255, 255, 0, 0, 7, -3},
                                     {600, 600.9f, 0, 0, 0, 0, 0}}},
                               });
    CDecisionTable table;
    table.Reset();
    ASSERT_EQ(CDecisionTableStore::ReadFile("pack.ped", table), 1);

    // Event 31 is second in the event list, hence row 1.
    const CDecisionTableRow& row = table.rows[1];
    struct Case {
        int32_t type;
        uint8_t byKind[4]; // kinds 0 other, 1 player, 2 friend, 3 enemy
        uint8_t onFoot, inVehicle;
    } cases[] = {
        {209, {40, 30, 10, 20}, 0, 1},
        {300, {0, 0, 100, 100}, 1, 0},  // divisor 3
        {400, {0, 0, 100, 0}, 1, 1},    // divisor 1
        {500, {0, 0, 85, 85}, 1, 1},    // divisor 510 / 255 + 1 = 3; any non-zero flag is 1
        {600, {0, 0, 200, 0}, 0, 0},    // divisor 3, 600.9 / 3 truncated
        {-1, {0, 0, 0, 0}, 0, 0},
    };
    // Runs over all six entries, so the sixth, which the file line leaves out, is checked to be
    // empty as well.
    for (int32_t k = 0; k < 6; ++k) {
        const Case& c = cases[k];
        EXPECT_EQ(row.responseTypes[k], c.type) << k;
        for (int32_t kind = 0; kind < 4; ++kind)
            EXPECT_EQ(row.weights[k][kind], c.byKind[kind]) << "entry " << k << " kind " << kind;
        EXPECT_EQ(row.permitted[k][0], c.onFoot) << k;
        EXPECT_EQ(row.permitted[k][1], c.inVehicle) << k;
    }
    EXPECT_EQ(table.rows[0].responseTypes[0], -1) << "rows without a line stay empty";
}

// A candidate is an entry with a type, a non-zero weight for the source kind, a set flag in the
// asked column, and no match among the three exclusions. With no candidate the answer is 200 and
// nothing is drawn. A preferred candidate is taken without a draw, except for 200, which leaves
// the choice to the weights.
TEST_F(DecisionTablesTest, PickFollowsCandidatesPreferenceAndTheDraw)
{
    using Entry = std::tuple<int32_t, std::array<uint8_t, 4>, uint8_t, uint8_t>;
    // The weights 1 and 3 add up to 4, so type 1000 owns the first quarter of the draw range and
    // 909 the rest.
    const CDecisionTableRow split = Row({Entry{1000, {1, 0, 0, 0}, 1, 1}, Entry{909, {3, 0, 0, 0}, 1, 1}});
    // Each entry tests one filter: an empty type that still has weights, a type the cases exclude,
    // one permitted in both columns, one for vehicles and one for on foot. For kind 1 on foot, 415
    // and 412 remain with weight 4 each, so the top draw gives 412.
    const CDecisionTableRow mixed = Row({Entry{-1, {9, 9, 9, 9}, 1, 1}, Entry{1700, {5, 5, 5, 5}, 1, 1},
                                         Entry{415, {0, 4, 0, 0}, 1, 1}, Entry{726, {0, 4, 0, 0}, 0, 1},
                                         Entry{412, {0, 4, 0, 0}, 1, 0}});
    const CDecisionTableRow zeroForKind = Row({Entry{909, {0, 7, 7, 7}, 1, 1}});
    const CDecisionTableRow withNone = Row({Entry{200, {1, 0, 0, 0}, 1, 1}, Entry{909, {3, 0, 0, 0}, 1, 1}});
    // A draw is read as a fraction of 2^31: 0x20000000 is exactly 0.25. The two constants sit
    // 0x100 on either side of it, a distance of 2^-23, to pin down the edge between the shares.
    constexpr int32_t kBelowQuarter = 0x1FFFFF00;   // 0.25 - 2^-23
    constexpr int32_t kAboveQuarter = 0x20000100;   // 0.25 + 2^-23
    struct Case {
        const char* what;
        const CDecisionTableRow* row;
        int32_t kind, column, a, b, c, preferred, draw;
        int32_t expected, draws;
    } cases[] = {
        {"weight 0 for the kind", &zeroForKind, 0, 0, -1, -1, -1, -1, 0, 200, 0},
        {"other kinds weigh it", &zeroForKind, 2, 0, -1, -1, -1, -1, 0, 909, 1},
        {"draw below the first share", &split, 0, 0, -1, -1, -1, -1, kBelowQuarter, 1000, 1},
        {"draw above the first share", &split, 0, 0, -1, -1, -1, -1, kAboveQuarter, 909, 1},
        {"top draw", &split, 0, 0, -1, -1, -1, -1, 0x7FFFFFFF, 909, 1},
        {"preferred candidate, no draw", &split, 0, 0, -1, -1, -1, 909, 0, 909, 0},
        {"preferred outside the candidates", &split, 0, 0, -1, -1, -1, 415, 0, 1000, 1},
        {"preferred but excluded", &split, 0, 0, 909, -1, -1, 909, kAboveQuarter, 1000, 1},
        {"200 preferred still draws", &split, 0, 0, -1, -1, -1, 200, kAboveQuarter, 909, 1},
        {"200 preferred and a candidate still draws", &withNone, 0, 0, -1, -1, -1, 200, kAboveQuarter, 909, 1},
        {"200 drawn", &withNone, 0, 0, -1, -1, -1, 200, kBelowQuarter, 200, 1},
        {"all excluded", &split, 0, 0, 300, 1000, 909, -1, 0, 200, 0},
        {"empty type and exclusion skipped", &mixed, 0, 0, 1700, 1200, 300, -1, 0, 200, 0},
        {"on foot column", &mixed, 1, 0, 1700, 1200, 300, -1, 0x7FFFFFFF, 412, 1},
        {"in vehicle column", &mixed, 1, 1, 1700, 1200, 300, -1, 0x7FFFFFFF, 726, 1},
        {"in vehicle, low draw", &mixed, 1, 1, 1700, 1200, 300, -1, 0, 415, 1},
        {"source kind out of range", &split, 4, 0, -1, -1, -1, -1, 0, 200, 0},
    };
    for (const Case& c : cases) {
        g_draw = c.draw;
        g_drawCalls = 0;
        // Both outputs start at 0, which is neither an expected type nor the expected -1, so an
        // output that was never written shows up.
        int16_t type = 0, second = 0;
        c.row->PickResponse(c.kind, c.column, c.a, c.b, c.c, c.preferred, &type, &second, ScriptedDraw);
        EXPECT_EQ(type, c.expected) << c.what;
        EXPECT_EQ(second, -1) << c.what;
        EXPECT_EQ(g_drawCalls, c.draws) << c.what;
    }
}

// Every table gets one response of its own per row, so the picked type tells which table was used
// and the draw cannot change it. Index -1 means the default for the ped's creator, -2 the player's
// default, and 0 or more a slot.
TEST_F(DecisionTablesTest, PedsAndSquadsPickFromTheTableTheirIndexSelects)
{
    WriteEvents({{"E_ZERO", 0}, {"E_HURT", 9}});
    CDecisionTable* tables[] = {&store.defaultPed,   &store.defaultMissionPed,   &store.defaultPlayer,
                                &store.defaultGroup, &store.defaultMissionGroup, &store.slots[0],
                                &store.slots[3],     &store.slots[5]};
    const int32_t marks[] = {10, 11, 12, 13, 14, 20, 23, 25};
    for (int32_t i = 0; i < 8; ++i) {
        const float w[4] = {1, 1, 1, 1};
        tables[i]->rows[1].AddResponse(marks[i], w, 1, 1);
        // Row 0 is marked 100 higher, so the result also tells which row was read.
        tables[i]->rows[0].AddResponse(marks[i] + 100, w, 1, 1);
    }

    CPedEntity* ped = world.AddPed(4);
    struct PedCase {
        // The saved index counts only when useSaved is set: table 0 with saved 5 gives 20 from
        // slot 0 without it and 25 from slot 5 with it. The last case shows that -2 is understood
        // in the saved index too.
        int32_t table, saved;
        uint8_t creator;
        bool useSaved;
        int32_t expected;
    } pedCases[] = {
        {-1, 5, PED_CREATOR_RANDOM, false, 10},  {-1, 5, PED_CREATOR_MISSION, false, 11},
        {-2, 5, PED_CREATOR_RANDOM, false, 12},  {3, 5, PED_CREATOR_RANDOM, false, 23},
        {0, 5, PED_CREATOR_RANDOM, false, 20},   {0, 5, PED_CREATOR_RANDOM, true, 25},
        {-1, -2, PED_CREATOR_MISSION, true, 12},
    };
    for (const PedCase& c : pedCases) {
        ped->mind->decisionTable = c.table;
        ped->mind->savedDecisionTable = c.saved;
        ped->creatorKind = c.creator;
        int16_t type = 0, second = 0;
        store.PickForPed(ped, 9, 0, 0, -1, -1, -1, -1, c.useSaved, &type, &second);
        EXPECT_EQ(type, c.expected) << c.table << " saved " << c.saved;
        EXPECT_EQ(second, -1);
    }
    // An event type missing from the map uses row 0.
    ped->mind->decisionTable = 3;
    int16_t type = 0;
    // Event 44 has no row of its own, so slot 3 answers from row 0 with 23 + 100 = 123. The null
    // pointer shows that the second output may be left out.
    store.PickForPed(ped, 44, 0, 0, -1, -1, -1, -1, false, &type, nullptr);
    EXPECT_EQ(type, 123);

    CPedSquad& squad = CPedSquad::squadTable[0];
    // With index -1 a squad falls back on one of two group defaults, chosen by whether a script
    // owns it; a slot index overrides that choice.
    struct SquadCase {
        int32_t table;
        uint8_t scriptOwned;
        int32_t expected;
    } squadCases[] = {{-1, 0, 13}, {-1, 1, 14}, {5, 1, 25}};
    for (const SquadCase& c : squadCases) {
        squad.orders.decisionTable = c.table;
        squad.scriptOwned = c.scriptOwned;
        EXPECT_EQ(store.PickForSquad(squad, 9, 0, 0, -1, -1, -1, -1), c.expected) << c.table;
    }
}

// Slots 0 to 14 serve ordinary tables and 15 to 19 mission tables, and a request has to lie in the
// range its mission flag selects. The steps build on each other: slot numbers and counts asserted
// later depend on every load and copy before them.
TEST_F(DecisionTablesTest, SlotOperations)
{
    WriteEvents({{"E_ZERO", 0}, {"E_HURT", 9}});
    WriteDecisions("a.ped", {{9, {{1000, 0, 0, 0, 10, 0, 1}}}});
    WriteDecisions("b.ped", {{9, {{909, 0, 0, 0, 10, 0, 1}}}});

    // Requested slots: 0 never qualifies, nor one outside the range; -1 takes the first free.
    EXPECT_EQ(store.Load("a.ped", 0, 0, 0), -1);
    EXPECT_EQ(store.Load("a.ped", 0, 0, 15), -1);
    EXPECT_EQ(store.Load("a.ped", 0, 1, 14), -1);
    EXPECT_EQ(store.Load("a.ped", 0, 0, -5), -1);
    EXPECT_EQ(store.loadedCount, 0);
    EXPECT_EQ(store.Load("a.ped", 0, 0, -1), 0);
    // The second argument marks a group table and the third selects the mission range, so the
    // first free slot is 15 here and not 1.
    EXPECT_EQ(store.Load("a.ped", 1, 1, -1), 15);
    EXPECT_EQ(store.slotIsGroup[15], 1);
    EXPECT_EQ(store.loadedCount, 2);

    // A requested slot in use is replaced without counting it twice.
    EXPECT_EQ(store.Load("b.ped", 0, 1, 15), 15);
    EXPECT_EQ(store.loadedCount, 2);
    EXPECT_EQ(store.slotIsGroup[15], 0);
    EXPECT_EQ(store.slots[15].rows[1].responseTypes[0], 909);

    // A file that does not open still takes a slot, with an empty table.
    store.slots[1].rows[1].responseTypes[0] = 909;
    EXPECT_EQ(store.Load("missing.ped", 0, 0, -1), 1);
    EXPECT_EQ(store.slotInUse[1], 1);
    CDecisionTable empty;
    empty.Reset();
    EXPECT_EQ(store.slots[1].rows[1].responseTypes[0], empty.rows[1].responseTypes[0]);
    EXPECT_NE(store.slots[1].rows[1].responseTypes[0], 909);

    // Filling the mission range: four more, then the range is full for loads and copies.
    for (int32_t slot = 16; slot < 20; ++slot)
        EXPECT_EQ(store.CopyIntoFreeSlot(15, 0, 1), slot);
    // The loop above copied slot 15 into 16 to 19, and the type from "b.ped" is expected in the
    // last copy too. The count is then 3 loads + 4 copies = 7, and the two refused requests below
    // must not raise it.
    EXPECT_EQ(store.slots[19].rows[1].responseTypes[0], 909);
    EXPECT_EQ(store.Load("a.ped", 0, 1, -1), -1);
    EXPECT_EQ(store.CopyIntoFreeSlot(-1, 0, 1), -1);
    EXPECT_EQ(store.loadedCount, 7);

    // Copies of the defaults by kind.
    const float w[4] = {0, 0, 0, 0};
    // Source -1 copies a mission default, even when the copy goes into the ordinary range as
    // below; the group flag decides between the group and the ped default.
    store.defaultMissionGroup.rows[1].AddResponse(1502, w, 0, 0);
    store.defaultMissionPed.rows[1].AddResponse(1000, w, 0, 0);
    const int32_t group = store.CopyIntoFreeSlot(-1, 1, 0);
    const int32_t ped = store.CopyIntoFreeSlot(-1, 0, 0);
    EXPECT_EQ(store.slots[group].rows[1].responseTypes[0], 1502);
    EXPECT_EQ(store.slots[ped].rows[1].responseTypes[0], 1000);
    EXPECT_EQ(store.slotIsGroup[group], 1);

    // Editing: added responses fill the first empty entry with truncated, unscaled bytes.
    store.ClearRow(ped, 9);
    // Here the weights come in stored kind order and the on-foot flag first, unlike in a file
    // line. No divisor is applied: 1.9 becomes 1, and 300 keeps its low byte, 300 - 256 = 44.
    store.AddResponse(ped, 9, 415, 1.9f, 300.0f, 0.0f, 2.0f, 1, 0);
    store.AddResponse(ped, 9, 412, 5.0f, 0.0f, 0.0f, 0.0f, 0, 7);
    const CDecisionTableRow& row = store.slots[ped].rows[1];
    EXPECT_EQ(row.responseTypes[0], 415);
    EXPECT_EQ(row.weights[0][0], 1);
    EXPECT_EQ(row.weights[0][1], 300 & 0xFF);
    EXPECT_EQ(row.weights[0][3], 2);
    EXPECT_EQ(row.permitted[0][0], 1);
    EXPECT_EQ(row.permitted[0][1], 0);
    EXPECT_EQ(row.responseTypes[1], 412);
    EXPECT_EQ(row.permitted[1][1], 1);
    // Two entries are taken already, so these four fill the row and the type 999 that follows
    // finds no room.
    for (int32_t i = 0; i < 4; ++i)
        store.AddResponse(ped, 9, 100 + i, 1, 1, 1, 1, 1, 1);
    store.AddResponse(ped, 9, 999, 1, 1, 1, 1, 1, 1);
    for (int32_t k = 0; k < 6; ++k)
        EXPECT_NE(row.responseTypes[k], 999) << "a full row takes nothing";
    store.ClearRow(ped, 9);
    EXPECT_EQ(row.responseTypes[0], -1);
    store.AddResponse(25, 9, 1, 1, 1, 1, 1, 1, 1);   // no such slot: nothing

    char name[16];
    // An index past the named files gives an empty name, for peds from 5 on in this list and for
    // groups at 1.
    const char* pedNames[] = {"m_empty.ped", "m_norm.ped", "m_tough.ped", "m_weak.ped", "m_steal.ped", ""};
    for (int32_t i = 0; i < 6; ++i) {
        PedDecisionFileName(i, name, sizeof name);
        EXPECT_STREQ(name, pedNames[i]);
    }
    GroupDecisionFileName(0, name, sizeof name);
    EXPECT_STREQ(name, "MISSION.grp");
    GroupDecisionFileName(1, name, sizeof name);
    EXPECT_STREQ(name, "");
}

// Releasing a slot has to redirect whoever still uses its index, since a later load may put
// another table there. Peds go back to the index in their stats, squads to -1.
TEST_F(DecisionTablesTest, ReleasingASlotMovesItsUsersBack)
{
    WriteDecisions("grp.grp", {});
    WriteDecisions("cop.ped", {});
    const int32_t groupSlot = store.Load("grp.grp", 1, 0, -1);
    const int32_t pedSlot = store.Load("cop.ped", 0, 0, -1);
    ASSERT_EQ(groupSlot, 0);
    ASSERT_EQ(pedSlot, 1);
    const float w[4] = {1, 1, 1, 1};
    store.slots[pedSlot].rows[0].AddResponse(1000, w, 1, 1);

    // Three squads cover the choices: in use with the slot, free with the slot, and in use with
    // another table. Just the first may change.
    CPedSquad::squadInUse[0] = 1;
    CPedSquad::squadTable[0].orders.decisionTable = groupSlot;
    CPedSquad::squadInUse[1] = 0;
    CPedSquad::squadTable[1].orders.decisionTable = groupSlot;   // a free squad is left alone
    CPedSquad::squadInUse[2] = 1;
    CPedSquad::squadTable[2].orders.decisionTable = 5;

    // This is the index the ped is expected to fall back to once its slot is gone.
    CPedStats::ms_stats[30].byte5 = 4;
    CPedEntity* user = world.AddPed(6);
    CPedEntity* other = world.AddPed(6);
    user->pedStats = &CPedStats::ms_stats[30];
    other->pedStats = &CPedStats::ms_stats[30];
    user->mind->decisionTable = pedSlot;
    other->mind->decisionTable = 2;

    // A ped slot leaves the squads alone.
    store.ReleaseSlot(pedSlot);
    EXPECT_EQ(user->mind->decisionTable, 4);
    EXPECT_EQ(other->mind->decisionTable, 2);
    EXPECT_EQ(CPedSquad::squadTable[0].orders.decisionTable, groupSlot);
    EXPECT_EQ(store.slotInUse[pedSlot], 0);
    EXPECT_EQ(store.slots[pedSlot].rows[0].responseTypes[0], 1000) << "rows are kept";
    EXPECT_EQ(store.loadedCount, 1);

    store.ReleaseSlot(groupSlot);
    EXPECT_EQ(CPedSquad::squadTable[0].orders.decisionTable, -1);
    EXPECT_EQ(CPedSquad::squadTable[1].orders.decisionTable, groupSlot);
    EXPECT_EQ(CPedSquad::squadTable[2].orders.decisionTable, 5);
    EXPECT_EQ(store.slotIsGroup[groupSlot], 0);
    EXPECT_EQ(store.loadedCount, 0);

    // These three calls must leave the count at 0 rather than push it below.
    store.ReleaseSlot(groupSlot);   // not in use: nothing
    store.ReleaseSlot(-1);
    store.ReleaseSlot(20);
    EXPECT_EQ(store.loadedCount, 0);

    // A restart releases 10..19 only.
    for (int32_t slot = 0; slot < 20; ++slot)
        store.CopyIntoFreeSlot(-1, 0, slot >= 15);
    ASSERT_EQ(store.loadedCount, 20);
    // The boundary is 10, not the start of the mission range at 15, so slots 10 to 14 of the
    // ordinary range are released as well.
    CDecisionTableStore::ReleaseSlotsFrom10();
    for (int32_t slot = 0; slot < 20; ++slot)
        EXPECT_EQ(store.slotInUse[slot], slot < 10 ? 1 : 0) << slot;
    EXPECT_EQ(store.loadedCount, 10);
}

// Setting table 0 parks the current index in the saved field. While parked, a new index goes to
// the saved field and the active one stays 0 until RestoreDecisionTable brings it back; a second
// restore changes nothing.
TEST_F(DecisionTablesTest, ParkingAndRestoringTheTableIndex)
{
    CPedMind* mind = world.AddPed(4)->mind;
    mind->informCount = 3;
    mind->informRadius = 15.0f;
    mind->decisionTable = 3;
    mind->savedDecisionTable = -1;

    mind->SetDecisionTable(0);
    EXPECT_EQ(mind->decisionTable, 0);
    EXPECT_EQ(mind->savedDecisionTable, 3);
    mind->SetDecisionTable(5);
    EXPECT_EQ(mind->decisionTable, 0) << "a parked index stays parked";
    EXPECT_EQ(mind->savedDecisionTable, 5);
    mind->RestoreDecisionTable();
    EXPECT_EQ(mind->decisionTable, 5);
    mind->RestoreDecisionTable();
    EXPECT_EQ(mind->decisionTable, 5);

    mind->SetDecisionTable(7);
    EXPECT_EQ(mind->decisionTable, 7);
    // The ped started with 3 and 15.0, so these values show that setting a table also resets the
    // inform fields.
    EXPECT_EQ(mind->informCount, 15);
    EXPECT_FLOAT_EQ(mind->informRadius, 5.0f);
}

// The five defaults are read one after another into the same table, which is not emptied in
// between, so a row that a file does not mention keeps the value from an earlier file. Row 2 is 2
// after "RANDOM.ped", becomes 3 with "m_norm.ped" and is still 3 in the player and group defaults.
TEST_F(DecisionTablesTest, StartUpLoadsDefaultsThroughOneScratchTableAndTenSlots)
{
    WriteEvents({{"E_ZERO", 0}, {"E_A", 9}, {"E_B", 31}});
    WriteDecisions("RANDOM.ped", {{9, {{1, 0, 0, 0, 5, 1, 1}}}, {31, {{2, 0, 0, 0, 5, 1, 1}}}});
    WriteDecisions("m_norm.ped", {{31, {{3, 0, 0, 0, 5, 1, 1}}}});
    // "m_plyr.ped" is missing: the scratch table goes on unchanged.
    WriteDecisions("RANDOM.grp", {{9, {{1502, 0, 0, 0, 5, 1, 1}}}});
    WriteDecisions("MISSION.grp", {});
    const char* files[] = {"GangMbr.ped", "Cop.ped",     "R_Norm.ped",  "R_Tough.ped", "R_Weak.ped",
                           "Fireman.ped", "m_empty.ped", "Indoors.ped", "RANDOM2.grp"};
    // The length of the file name serves as the response type, for instance 7 for "Cop.ped", so
    // each slot can be matched to a file without a second list.
    for (const char* f : files)
        WriteDecisions(f, {{0, {{int32_t(std::strlen(f)), 0, 0, 0, 5, 1, 1}}}});
    // Takes slot 0 in advance. If the start-up did not release it, every file would land one slot
    // too high.
    store.CopyIntoFreeSlot(-1, 0, 0);   // released again by the start-up

    store.LoadAll();
    EXPECT_EQ(store.defaultPed.rows[1].responseTypes[0], 1);
    EXPECT_EQ(store.defaultPed.rows[2].responseTypes[0], 2);
    EXPECT_EQ(store.defaultMissionPed.rows[1].responseTypes[0], 1) << "kept from the earlier file";
    EXPECT_EQ(store.defaultMissionPed.rows[2].responseTypes[0], 3);
    EXPECT_EQ(store.defaultPlayer.rows[2].responseTypes[0], 3);
    EXPECT_EQ(store.defaultGroup.rows[1].responseTypes[0], 1502);
    EXPECT_EQ(store.defaultGroup.rows[2].responseTypes[0], 3);
    EXPECT_EQ(store.defaultMissionGroup.rows[1].responseTypes[0], 1502);

    for (int32_t slot = 0; slot < 10; ++slot) {
        EXPECT_EQ(store.slotInUse[slot], 1) << slot;
        EXPECT_EQ(store.slotIsGroup[slot], slot >= 8 ? 1 : 0) << slot;
    }
    for (int32_t slot = 0; slot < 8; ++slot)
        EXPECT_EQ(store.slots[slot].rows[0].responseTypes[0], int32_t(std::strlen(files[slot]))) << slot;
    // Slot 8 holds "RANDOM.grp", which is also the source of the group default; its response sits
    // in the row of event 9 and not in row 0.
    EXPECT_EQ(store.slots[8].rows[1].responseTypes[0], 1502);
    EXPECT_EQ(store.slots[9].rows[0].responseTypes[0], int32_t(std::strlen("RANDOM2.grp")));
    EXPECT_EQ(store.slotInUse[10], 0);
    EXPECT_EQ(store.loadedCount, 10);
}

// A complete line has 2 + 6 * 13 = 80 values. Lines with fewer, and lines whose event id is
// outside the map, must leave every row alone, while a complete line with strange numbers is still
// taken and its weights forced into a byte.
TEST_F(DecisionTablesTest, MalformedDecisionFilesFillNothingOutsideTheirRows)
{
    WriteEvents({{"E_ZERO", 0}, {"E_A", 9}, {"E_B", 31}, {"E_C", 40}});
    std::string shortLine = testkit::DecisionLineText({31, {{909, 0, 0, 0, 50, 1, 1}}});
    // The short line follows a complete one so that a last value left over from the line before
    // would be noticed.
    shortLine.resize(shortLine.rfind(','));   // 79 values, after a full line
    // Weights that are negative, not numbers or too big for an integer.
    std::string odd = "40, 0, 415, -5.0, nan, 1e30, 8.0, 1, 1, 0, 0, 0, 0, 0, 0";
    for (int32_t k = 1; k < 6; ++k)
        odd += ", -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0";
    WriteRaw("data/decision/allowed/odd.ped",
             testkit::TextLines({
                 "header",
                 testkit::DecisionLineText({9, {{1000, 0, 0, 0, 50, 1, 1}}}),
                 shortLine,
                 testkit::DecisionLineText({96, {{2, 0, 0, 0, 50, 1, 1}}}),
                 testkit::DecisionLineText({-1, {{3, 0, 0, 0, 50, 1, 1}}}),
                 "",
                 "31, 0, 415, 1.0",
                 odd,
             }));

    CDecisionTable table;
    table.Reset();
    ASSERT_EQ(CDecisionTableStore::ReadFile("odd.ped", table), 1);
    EXPECT_EQ(table.rows[1].responseTypes[0], 1000);
    EXPECT_EQ(table.rows[2].responseTypes[0], -1) << "short lines fill nothing";
    // Row 0 is also the row for unmapped events, so an id such as 96 or -1 would most likely show
    // up here if it were not rejected.
    EXPECT_EQ(table.rows[0].responseTypes[0], -1) << "ids outside 0..95 fill nothing";
    const CDecisionTableRow& row = table.rows[3];
    EXPECT_EQ(row.responseTypes[0], 415);
    EXPECT_EQ(row.weights[0][2], 0) << "negative";
    EXPECT_EQ(row.weights[0][3], 0) << "not a number";
    EXPECT_EQ(row.weights[0][1], 255) << "huge";
    EXPECT_EQ(row.weights[0][0], 0) << "8 scaled down with the huge one";
    EXPECT_EQ(row.responseTypes[1], -1);

    EXPECT_EQ(CDecisionTableStore::ReadFile("none.ped", table), 0);
    EXPECT_EQ(table.rows[1].responseTypes[0], 1000) << "a missing file leaves the table alone";
}

// A restored store must equal the saved one byte for byte, apart from mission slot 16, whose table
// is read again from its file. Blocks with an impossible value or a missing byte are refused as a
// whole.
TEST_F(DecisionTablesTest, SavedBlocksRoundTripAndBadBlocksChangeNothing)
{
    WriteEvents({{"E_ZERO", 0}, {"E_A", 9}});
    WriteDecisions("m_norm.ped", {{9, {{1000, 0, 0, 0, 50, 1, 1}}}});
    const float w[4] = {1, 2, 3, 4};
    store.CopyIntoFreeSlot(-1, 1, 0);
    store.slots[0].rows[1].AddResponse(1502, w, 1, 0);
    store.defaultPlayer.rows[7].AddResponse(909, w, 0, 1);
    store.slotGeneration[4] = 0x1234;
    ASSERT_EQ(store.CopyIntoFreeSlot(-1, 0, 1), 15);
    ASSERT_EQ(store.CopyIntoFreeSlot(-1, 0, 1), 16);   // reloaded from "m_norm.ped" on load
    store.slotGeneration[16] = 9;

    for (const bool sync : {false, true}) {
        testkit::savestream::StartWriting();
        CSerialStream::syncFlag = sync;
        CDecisionTableStore::WriteSave();
        const std::vector<uint8_t> saved = testkit::savestream::Bytes();
        // Flags, generations and group marks take 20 + 40 + 20 bytes. The record is 4 for the
        // count, 20 * 41 * 60 for the slots, 5 * 41 * 60 for the defaults and 96 * 4 for the event
        // map, together 61888.
        EXPECT_EQ(saved.size(), 20u + 40u + 20u + 61888u + (sync ? 8u : 0u));

        static CDecisionTableStore before;
        std::memcpy(static_cast<void*>(&before), &store, sizeof store);
        // Clears the store, so whatever matches afterwards must have come from the saved bytes.
        store.Init();
        testkit::savestream::StartReading(saved);
        CMissionCleanupList::Init();
        ASSERT_TRUE(CDecisionTableStore::ReadSave());
        // Slots 15 and 16 are entered for clean-up as mission tables; slot 0 is not.
        EXPECT_EQ(CMissionCleanupList::count, 2);
        EXPECT_EQ(CMissionCleanupList::entries[1].type, CMissionCleanupList::kDecisionTable);
        EXPECT_EQ(store.slots[16].rows[1].responseTypes[0], 1000) << "mission slot 16 read again from its file";
        // Puts back the one table that is meant to differ, so the comparison can cover all the
        // other bytes.
        store.slots[16] = before.slots[16];
        EXPECT_EQ(std::memcmp(&store, &before, sizeof store), 0) << "sync " << sync;
        EXPECT_EQ(store.slotGeneration[4], 0x1234);
    }
    CSerialStream::syncFlag = false;

    // Bad blocks, each at a byte of the saved layout: nothing is taken over.
    testkit::savestream::StartWriting();
    CDecisionTableStore::WriteSave();
    const std::vector<uint8_t> good = testkit::savestream::Bytes();
    constexpr size_t kRecord = 80;
    // Skips the loaded count and the 20 slots of 41 rows with 60 bytes each; four bytes per event
    // id follow from there.
    constexpr size_t kRowOfEvent = kRecord + 4 + 20 * 41 * 60;
    struct Bad {
        const char* what;
        size_t at;
        uint8_t value;
        size_t size;
    } bads[] = {
        {"in-use flag 2", 3, 2, good.size()},
        {"group flag 2", 60 + 5, 2, good.size()},
        {"loaded count 21", kRecord, 21, good.size()},
        {"loaded count negative", kRecord + 3, 0x80, good.size()},
        {"event row 41", kRowOfEvent + 4 * 9, 41, good.size()},
        {"event row negative", kRowOfEvent + 4 * 2 + 3, 0xFF, good.size()},
        {"short block", 0, 0, good.size() - 1},
    };
    for (const Bad& b : bads) {
        static CDecisionTableStore before;
        std::memcpy(static_cast<void*>(&before), &store, sizeof store);
        std::vector<uint8_t> bytes = good;
        bytes[b.at] = b.value;
        bytes.resize(b.size);
        testkit::savestream::StartReading(bytes);
        EXPECT_FALSE(CDecisionTableStore::ReadSave()) << b.what;
        // Comparing the whole store shows that a refused block leaves no partly copied values
        // behind.
        EXPECT_EQ(std::memcmp(&store, &before, sizeof store), 0) << b.what;
    }
}

} // namespace
