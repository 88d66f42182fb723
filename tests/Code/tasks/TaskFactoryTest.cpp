/*
 * Checks how tasks are rebuilt from a save: records are written to a test stream, read back
 * through the task factory, and the resulting task is compared with what the format can carry. In
 * the table-driven tests a known timed-wait record follows the record under test, so a reader that
 * takes a byte too few or too many is caught even when its own task looks right. Those tests run
 * in plain mode and in sync mode, where each value takes four more bytes. One table of record
 * layouts serves the size, unknown-id and truncation tests, while the round-trip and
 * damaged-record tests list their own writers and checks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Code/Core/WaypointList.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/CarEntryVariantTasks.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/CarStepTasks.h"
#include "Code/paths/DriveTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/tasks/UseAttractorTasks.h"
#include "Code/tasks/AimAndFireTask.h"
#include "Code/tasks/AnimRouteTasks.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/AttractorApproachTasks.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/AttackVehicleTasks.h"
#include "Code/tasks/CrossingTasks.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/EvadeTasks.h"
#include "Code/tasks/FireFightingTasks.h"
#include "Code/tasks/MedicTasks.h"
#include "Code/tasks/ThreatReactionTasks.h"
#include "Code/tasks/FaceExpressionTasks.h"
#include "Code/tasks/IkTasks.h"
#include "Code/tasks/FaceTargetTasks.h"
#include "Code/tasks/EscapeTasks.h"
#include "Code/tasks/FleeTasks.h"
#include "Code/tasks/GetUpTasks.h"
#include "Code/tasks/HitReactionTasks.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/InAirTasks.h"
#include "Code/tasks/LeapTasks.h"
#include "Code/tasks/NamedAnimTasks.h"
#include "Code/tasks/PartnerTasks.h"
#include "Code/tasks/PointRouteTask.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/ScriptBrainTasks.h"
#include "Code/tasks/SeatTasks.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/SignalTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskFactory.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/script/ScriptEngine.h"
#include "Code/tasks/WallTasks.h"
#include "Code/tasks/WalkRoundTasks.h"
#include "Code/tasks/VehicleImpactTasks.h"
#include "Code/tasks/ApproachAndFollowTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/tasks/TravelToPointTasks.h"
#include "Code/tasks/UseGunTask.h"
#include "Code/tasks/JetpackTasks.h"
#include "Code/tasks/SwimTasks.h"
#include "Code/tasks/WaterTasks.h"
#include "Code/tasks/WeaponReactionTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/SaveStream.h"

namespace {

using R = CTaskSaveRecord;
using TaskPtr = std::unique_ptr<CTask>;

// The record that follows every record under test: it must read back whole, so the one before kept the stream in step.
constexpr int32_t kSentinelMs = 4321;

void WriteSentinel() { CTaskSimpleTimedWait(kSentinelMs).WriteSave(); }

// Reads the next record and requires it to be the sentinel, with nothing left in the stream and no
// failure flagged. A fatal assertion in here returns from this helper alone, so the calling test
// goes on to its next case; the text passed in tells which case failed.
void ExpectSentinel(const std::string& what)
{
    TaskPtr next(CTaskFactory::CreateFromSave());
    ASSERT_NE(next, nullptr) << what;
    // The type id is checked before the cast below, since reading duration through the wrong class
    // would be undefined behaviour.
    ASSERT_EQ(next->GetTypeId(), 202) << what;
    EXPECT_EQ(static_cast<const CTaskSimpleTimedWait*>(next.get())->duration, kSentinelMs) << what;
    EXPECT_EQ(testkit::savestream::Consumed(), testkit::savestream::Bytes().size()) << what;
    EXPECT_FALSE(CSerialStream::failed) << what;
}

// Begins an empty stream for one case. The sync flag is set after the stream is opened, so the
// mode asked for stands whatever the opening does, and because the flag is static it must be set
// again for each case.
void StartStream(bool sync)
{
    testkit::savestream::StartWriting();
    CSerialStream::syncFlag = sync;
}

// An unchecked downcast. It is valid here because the round-trip loop compares the type id before
// it calls a check, so a check must name the class that belongs to its rebuilt type.
template <class T>
const T& As(const CTask& task)
{
    return static_cast<const T&>(task);
}

// The restored types, each with its fields after the type id as they are laid down in the save format: i i32,
// h 16 bits, b 8 bits, f f32, v vec3, p a ped or vehicle handle, e an entity reference (its kind alone when 0),
// w a waypoint list, r an anim route, n / k / T / t text fields of 24, 16, 32 and 8 bytes.
struct RecordShape {
    int32_t type;
    // One letter stands for one value, so the string's length is also the number of values after
    // the type id. The sync size is computed from that, which means two adjacent fields must not
    // be merged into one letter.
    const char* fields;
};

// Two worked sizes: 202 with "i" takes 4 + 4 = 8 bytes plain, and 16 in sync mode for its two
// values. 905 with "iwiffbbb" takes 4 + 4 + 100 + 4 + 4 + 4 + 3 = 123 bytes plain, and 9 * 4 = 36
// more in sync mode. Type 402 is absent although the factory rebuilds it; the unknown-id test adds
// it by hand.
const RecordShape kShapes[] = {
    {100, "ppb"}, {101, "p"}, {102, "p"}, {110, "v"},
    {202, "i"}, {203, ""}, {204, "b"}, {205, ""}, {207, ""}, {208, "iii"}, {209, "ii"}, {210, "b"}, {211, "i"},
    {213, ""}, {214, "ii"}, {215, "i"}, {216, ""}, {217, "iiiffi"}, {218, "ib"}, {219, "i"}, {220, "b"},
    {221, "ib"}, {222, "b"}, {223, "ibb"}, {224, ""}, {225, "if"}, {227, "if"}, {228, ""}, {229, ""}, {230, "i"},
    {231, "i"}, {236, ""}, {237, ""}, {238, ""}, {239, ""}, {240, "bb"}, {241, "bbb"}, {242, "i"}, {243, "pib"},
    {250, ""}, {254, "evfbbb"}, {255, ""}, {258, ""}, {261, ""}, {262, ""}, {263, "pb"}, {268, ""},
    {269, "piivbfibb"}, {270, ""}, {271, "i"}, {274, ""}, {275, "iii"}, {276, "b"}, {277, "bvbb"}, {278, "p"},
    {279, "i"},
    {301, "ii"}, {302, ""}, {303, "ii"}, {305, ""}, {310, "iii"}, {311, "h"},
    {401, "nkifi"}, {403, ""}, {404, ""}, {405, ""}, {406, ""}, {407, ""}, {408, ""}, {409, ""}, {410, ""},
    {411, ""}, {412, ""}, {413, "i"}, {414, ""}, {415, "bhh"}, {416, "i"}, {419, "i"}, {420, ""}, {421, ""},
    {422, "i"}, {423, ""}, {425, "ifbb"}, {426, "if"},
    {500, ""}, {501, "e"}, {502, "ev"}, {503, "p"}, {504, "pivb"}, {505, "pf"}, {506, "pf"}, {507, "pf"},
    {508, "pbvi"}, {509, "pbvvvvb"}, {510, "ive"}, {511, ""}, {512, "ev"}, {513, "i"}, {514, "ivfv"}, {515, ""},
    {600, "p"}, {601, "p"}, {602, "ppf"}, {604, ""},
    {700, "pib"}, {701, "p"}, {702, "p"}, {703, "pi"}, {704, "piibb"}, {705, "pii"}, {706, "pviib"}, {707, "piib"},
    {708, "pi"}, {709, "p"}, {710, "pvfiifi"}, {711, "pif"}, {712, "p"}, {713, "p"}, {714, "ibb"}, {715, "p"},
    {716, "pi"}, {717, ""}, {718, "ppbi"}, {719, "pi"}, {720, "p"}, {721, "pwfiifi"}, {722, "p"}, {723, "pii"},
    {724, "pei"}, {725, "pfii"}, {726, "p"}, {728, "pi"}, {729, "pe"}, {730, "p"}, {800, "pibiffi"},
    {901, "ivevff"}, {902, "fff"}, {903, "ivff"}, {904, "ivf"}, {905, "iwiffbbb"}, {906, "ivfffiii"}, {907, "ie"},
    {911, "e"}, {917, "piv"}, {918, "vifpi"}, {920, "ebv"}, {924, "ievv"}, {927, "ebfiiifif"}, {931, "hrhff"},
    {933, "eff"},
    {1000, "p"}, {1003, "piii"}, {1017, "evbhb"}, {1020, "evv"}, {1022, "evfbbb"},
    {1204, "pTbfbbbv"}, {1219, "b"}, {1301, "bbb"}, {1303, "vfie"}, {1304, "pv"}, {1306, "i"}, {1307, "p"},
    {1308, ""}, {1309, "p"}, {1600, "i"}, {1604, ""}, {1800, "t"}, {1801, ""},
};

// Gives the plain size of one field. Letters without a case of their own count as four bytes,
// which is right for i, f, p and e, but a mistyped letter would also pass as four. For e this is
// the size of the kind alone; a ped or vehicle reference has a handle behind it and is four bytes
// longer.
int32_t FieldBytes(char field)
{
    switch (field) {
    case 'h': return 2;
    case 'b': return 1;
    case 'v': return 12;
    case 'w': return 100;
    case 'r': return 420;
    case 'n': return 24;
    case 'k': return 16;
    case 'T': return 32;
    case 't': return 8;
    default: return 4;
    }
}

// A record of the shape with every field zero (entity kinds 0, handles of slot 0, counts 0, empty texts).
void WriteZeroRecord(const RecordShape& shape)
{
    R::WriteI32(shape.type);
    // As long as the largest field, the 420 bytes of r. A longer field type would need a larger
    // buffer, or the write below would read past its end.
    const uint8_t zeros[420] = {};
    // Each field goes out in a write of its own, because sync mode adds its four bytes per value.
    // One block write of the same bytes would give a different stream.
    for (const char* f = shape.fields; *f; ++f)
        R::WriteBytes(zeros, FieldBytes(*f));
}

// Supplies the live entities that the records refer to: other serves as the saved ped, car as the
// saved vehicle, and ped as the one being loaded in the script order test. They must outlive the
// restored tasks, which hold pointers to them.
class TaskFactoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the world is not usable the test body is skipped, but TearDown still runs. The car is
        // then still null, and deleting a null pointer does nothing.
        ASSERT_TRUE(world.Ok());
        ped = world.AddPed();
        other = world.AddPed();
        car = new CVehicleEntity;
        // Gives Finish in TearDown an open stream even if a test stops before it starts one
        // itself.
        testkit::savestream::StartWriting();
    }
    void TearDown() override
    {
        delete car;
        testkit::savestream::Finish();
    }

    testkit::TaskTestWorld world;
    CPedEntity* ped = nullptr;
    CPedEntity* other = nullptr;
    CVehicleEntity* car = nullptr;
};

// Feeds the factory an all-zero record of each layout and compares bytes written with bytes
// consumed. Whether a task comes back is left open here: a record may be refused for its contents,
// but it still has to be read to its end.
TEST_F(TaskFactoryTest, EveryRestoredRecordIsReadWholeInBothModes)
{
    for (const bool sync : {false, true}) {
        for (const RecordShape& shape : kShapes) {
            const std::string what = std::to_string(shape.type) + (sync ? " sync" : " plain");
            StartStream(sync);
            WriteZeroRecord(shape);
            // Taken before the sentinel is added, so it is the length of the record under test
            // alone.
            const size_t written = testkit::savestream::Bytes().size();
            // Starts at 4 for the type id, which the layout strings leave out.
            int32_t expected = 4;
            for (const char* f = shape.fields; *f; ++f)
                expected += FieldBytes(*f);
            // The type id counts as a value too. For 110 with "v" that makes two values: 4 + 12 =
            // 16 bytes plain and 16 + 2 * 4 = 24 in sync mode.
            const int32_t values = 1 + static_cast<int32_t>(std::strlen(shape.fields));
            // Checks the writing side first. If the record itself had the wrong length, the
            // comparison of consumed bytes further down would prove nothing about the reader.
            ASSERT_EQ(written, static_cast<size_t>(expected + (sync ? 4 * values : 0))) << what;
            WriteSentinel();
            testkit::savestream::ReadBack();
            TaskPtr task(CTaskFactory::CreateFromSave());
            // Compared before the sentinel is read, since that read moves the position on.
            EXPECT_EQ(testkit::savestream::Consumed(), written) << what;
            ExpectSentinel(what);
        }
    }
    // A new layout has to be counted here as well, so that an entry lost by accident from the
    // table does not go unnoticed.
    EXPECT_EQ(std::size(kShapes), 168u);
}

// Walks the ids from -3 to 2000, past the table's highest entry of 1801, and leaves out those the
// factory rebuilds. For the rest it must stop right after the id: it has no layout for such a
// record, so any further byte it took would belong to the next one.
TEST_F(TaskFactoryTest, AnyOtherIdIsReadAloneAndGivesNoTask)
{
    std::set<int32_t> restored;
    for (const RecordShape& shape : kShapes)
        restored.insert(shape.type);
    restored.insert(402);   // read whole, see the hostile records
    for (const bool sync : {false, true}) {
        for (int32_t id = -3; id <= 2000; ++id) {
            if (restored.count(id))
                continue;
            StartStream(sync);
            R::WriteI32(id);
            WriteSentinel();
            testkit::savestream::ReadBack();
            TaskPtr task(CTaskFactory::CreateFromSave());
            EXPECT_EQ(task, nullptr) << id;
            // The id alone: four bytes, or eight in sync mode. The sentinel right behind it then
            // has to come back whole.
            EXPECT_EQ(testkit::savestream::Consumed(), sync ? 8u : 4u) << id;
            ExpectSentinel(std::to_string(id));
        }
    }
}

// Each case writes one record (through the task's own writer where its class has one, else field by field as the
// format lays it down) and checks what comes back.
struct RoundTrip {
    // Used just to label failures. The id in the stream comes from the write function, so a wrong
    // number here would mislead the reader of a failure but not change the result.
    int32_t type;
    std::function<void()> write;
    // This need not equal the type written: the 207 record comes back as a task that answers 206.
    int32_t rebuiltType;   // -1: no task
    // Called after the type id has matched, so it may cast freely. It is skipped for cases that
    // expect no task, which pass a function that does nothing.
    std::function<void(const CTask&)> check;
};

// Builds a writer for a task made from the given arguments. The arguments are captured by copy and
// the task is constructed when the writer is called, so each mode gets a fresh task. Pointers are
// copied as pointers, so what they point to must live until the cases have run.
template <class T, class... Args>
std::function<void()> Saved(Args... args)
{
    return [=] { T(args...).WriteSave(); };
}

// Writes each task, rebuilds it and compares the fields. Three outcomes occur: a saved field comes
// back as written; a field that the record lacks comes back with the value the rebuilt task starts
// from, so the check expects a number other than the one written; and some types give no task at
// all. A changed constructor default can therefore break a case here without any change to the
// format.
TEST_F(TaskFactoryTest, RoundTripOfEveryTypeWithAClass)
{
    // Local copies let the lambdas capture the bare pointers by value instead of the fixture.
    CPedEntity* const p = other;
    CVehicleEntity* const v = car;
    // The six coordinates all differ, so swapped axes or swapped points show up in the checks.
    const CVec3 point(1.5f, -2.0f, 3.25f), point2(4.0f, 5.0f, 6.0f);
    const auto none = [](const CTask&) {};

    std::vector<RoundTrip> cases = {
        {100, [v, p] { CTaskComplexMedicCrew(v, p, true).WriteSave(); }, 100,
         [v, p](const CTask& t) {
             const auto& m = As<CTaskComplexMedicCrew>(t);
             EXPECT_EQ(m.vehicle, v);
             EXPECT_EQ(m.partner, p);
             EXPECT_TRUE(m.driver);
             // The accident is not part of the record, which holds two handles and the driver
             // byte, so the loaded crew member starts without one.
             EXPECT_EQ(m.accident, nullptr);
         }},
        // A loaded treatment holds its patient in an entry of its own, flags clear, outside the accident list.
        {101, [p] { TaskPtr(CTaskComplexTreatAccident::FromSave(p))->WriteSave(); }, 101,
         [p](const CTask& t) {
             const auto& m = As<CTaskComplexTreatAccident>(t);
             EXPECT_EQ(m.accident, &m.ownEntry);
             EXPECT_EQ(m.ownEntry.ped, p);
             EXPECT_EQ(m.ownEntry.claimed, 0);
             EXPECT_EQ(m.ownEntry.treated, 0);
         }},
        {102,
         [p] {
             CAccident entry;
             entry.ped = p;
             // Both marks are set before writing and expected clear afterwards, since the record
             // carries the ped handle alone.
             entry.claimed = 1;
             entry.treated = 1;
             CTaskSimpleTreatAccident(&entry).WriteSave();
         },
         102,
         [p](const CTask& t) {
             const auto& m = As<CTaskSimpleTreatAccident>(t);
             EXPECT_EQ(m.accident, &m.ownEntry);
             EXPECT_EQ(m.ownEntry.ped, p);
             EXPECT_EQ(m.ownEntry.claimed, 0);
             EXPECT_EQ(m.ownEntry.treated, 0);
         }},
        {107, Saved<CTaskComplexFireTruckCrew>(v, p, true), -1, none},
        {109, Saved<CTaskComplexUseWaterCannon>(nullptr), -1, none},
        {110, Saved<CTaskComplexExtinguishFireOnFoot>(CVec3(4.0f, -5.0f, 6.5f)), 110,
         [](const CTask& t) {
             const CVec3& f = As<CTaskComplexExtinguishFireOnFoot>(t).firePosition;
             EXPECT_EQ(f.x, 4.0f);
             EXPECT_EQ(f.y, -5.0f);
             EXPECT_EQ(f.z, 6.5f);
         }},
        {202, Saved<CTaskSimpleTimedWait>(1234), 202,
         [](const CTask& t) { EXPECT_EQ(As<CTaskSimpleTimedWait>(t).duration, 1234); }},
        // An endless hold comes back as a 20-second one.
        {203, Saved<CTaskSimpleHoldStill>(0, uint8_t{1}, uint8_t{1}, 4.0f), 203,
         [](const CTask& t) {
             const auto& h = As<CTaskSimpleHoldStill>(t);
             EXPECT_EQ(h.duration, 20000);
             EXPECT_EQ(h.endless, 0);
             // The record is a bare type id, so the flags of 1 and the blend rate of 4.0 given to
             // the writer are lost. The 0 here and the 8.0 below belong to the rebuilt task.
             EXPECT_EQ(h.finishOnIdle, 0);
             EXPECT_EQ(h.blendDelta, 8.0f);
         }},
        {204, Saved<CTaskSimpleSetStayInPlace>(uint8_t{1}), 204,
         [](const CTask& t) { EXPECT_EQ(As<CTaskSimpleSetStayInPlace>(t).value, 1); }},
        {205, Saved<CTaskSimpleStandUp>(), 205, none},
        {206, Saved<CTaskComplexStandUp>(), -1, none},
        {207, Saved<CTaskSimpleKnockedDown>(27, 0, 4500u), 206, none},
        {208, Saved<CTaskComplexKnockedDown>(27, 3, 4500), 208,
         [](const CTask& t) {
             const auto& k = As<CTaskComplexKnockedDown>(t);
             EXPECT_EQ(k.animId, 27);
             EXPECT_EQ(k.animGroup, 3);
             EXPECT_EQ(k.lyingTime, 4500);
         }},
        {209, Saved<CTaskComplexLieDown>(25, 3), 209,
         [](const CTask& t) { EXPECT_EQ(As<CTaskComplexLieDown>(t).animGroup, 3); }},
        {211, [] { R::WriteI32(211); R::WriteI32(-1); }, 211,
         [](const CTask& t) { EXPECT_EQ(As<CTaskComplexLeap>(t).mode, -1); }},
        {218, [] { R::WriteI32(218); R::WriteI32(90000); R::WriteU8(7); }, 218,
         [](const CTask& t) {
             EXPECT_EQ(As<CTaskSimpleDead>(t).timeOfDeath, 90000);
             // The byte written was 7 and 1 comes back, so the reader turns any non-zero byte here
             // into a plain flag.
             EXPECT_EQ(As<CTaskSimpleDead>(t).thrown, 1);
         }},
        {219, Saved<CTaskSimpleTiredIdle>(777), 219,
         [](const CTask& t) { EXPECT_EQ(As<CTaskSimpleTiredIdle>(t).duration, 777); }},
        {220, Saved<CTaskSimpleSitDown>(uint8_t{1}), 220,
         [](const CTask& t) { EXPECT_EQ(As<CTaskSimpleSitDown>(t).stepSeat, 1); }},
        {221, Saved<CTaskSimpleSitIdle>(4321, uint8_t{1}), 221,
         [](const CTask& t) {
             EXPECT_EQ(As<CTaskSimpleSitIdle>(t).duration, 4321);
             EXPECT_EQ(As<CTaskSimpleSitIdle>(t).stepSeat, 1);
         }},
        {222, Saved<CTaskSimpleGetUpFromSeat>(uint8_t{1}), 222,
         [](const CTask& t) { EXPECT_EQ(As<CTaskSimpleGetUpFromSeat>(t).stepSeat, 1); }},
        {223, Saved<CTaskComplexSit>(15000, uint8_t{1}, uint8_t{1}), 223,
         [](const CTask& t) {
             const auto& s = As<CTaskComplexSit>(t);
             EXPECT_EQ(s.duration, 15000);
             EXPECT_EQ(s.stepSeat, 1);
             EXPECT_EQ(s.alreadySeated, 1);
             // Not in the record. A loaded task has not taken hold of the anim block yet, so the
             // mark has to start at 0.
             EXPECT_EQ(s.blockHeld, 0);
         }},
        {224, Saved<CTaskComplexWaitForLights>(), 224, none},
        {225, Saved<CTaskComplexFaceAndWaitForLights>(1500, 1.25f), 225,
         [](const CTask& t) {
             EXPECT_EQ(As<CTaskComplexFaceAndWaitForLights>(t).duration, 1500);
             EXPECT_EQ(As<CTaskComplexFaceAndWaitForLights>(t).heading, 1.25f);
         }},
        {227, Saved<CTaskComplexLookBeforeCrossing>(2500, -0.5f), 227,
         [](const CTask& t) { EXPECT_EQ(As<CTaskComplexLookBeforeCrossing>(t).heading, -0.5f); }},
        {228, Saved<CTaskSimpleTurn180>(), 228, none},
        {229, Saved<CTaskSimpleHailTaxi>(), 229, none},
        {233, [] { CTaskComplexUseAttractor(nullptr, nullptr).WriteSave(); }, -1, none},
        {236, Saved<CTaskComplexShelterFromRain>(), 236, none},
        {237, Saved<CTaskComplexBoardStoppedVehicle>(), 237, none},
        {238, Saved<CTaskSimpleWaitForStoppedVehicle>(), 238, none},
        {239, Saved<CTaskSimpleShortPause>(), 239, none},
        {240, [] { R::WriteI32(240); R::WriteU8(0); R::WriteU8(9); }, 240,
         [](const CTask& t) {
             EXPECT_EQ(As<CTaskComplexInAirAndLand>(t).jump, 0);
             // As with the dead task above, a stray byte, here 9, is read as a flag of 1.
             EXPECT_EQ(As<CTaskComplexInAirAndLand>(t).thrown, 1);
         }},
        {241, [] { R::WriteI32(241); R::WriteU8(1); R::WriteU8(0); R::WriteU8(1); }, 241, none},
        // The saved ped handle is not looked at.
        {243, [] { R::WriteI32(243); R::WriteI32(0x7fffff01); R::WriteI32(3); R::WriteU8(1); }, 243,
         [](const CTask& t) {
             EXPECT_EQ(As<CTaskComplexFollowGroupOrders>(t).squadIndex, 3);
             EXPECT_EQ(As<CTaskComplexFollowGroupOrders>(t).leaderFlag, 1);
         }},
        {258, Saved<CTaskComplexUseNearestScriptAttractor>(), 258,
         [](const CTask& t) { EXPECT_EQ(As<CTaskComplexUseNearestScriptAttractor>(t).mode, 4); }},
        {261, Saved<CTaskComplexBasic261>(), 261,
         [](const CTask& t) { EXPECT_EQ(As<CTaskComplexBasic261>(t).mode, 6); }},
        {262, Saved<CTaskComplexBasic262>(), 262,
         [](const CTask& t) { EXPECT_EQ(As<CTaskComplexBasic262>(t).mode, 7); }},
        {263, [p] { CTaskSimpleChoke(p, 1).WriteSave(); }, 263,
         [p](const CTask& t) {
             EXPECT_EQ(As<CTaskSimpleChoke>(t).source, p);
             EXPECT_EQ(As<CTaskSimpleChoke>(t).tearGas, 1);
         }},
        {268, Saved<CTaskComplexInWater>(), 268, none},
        {274, Saved<CTaskComplexWaitInPlace>(), 274, none},
        {269, [p] { CTaskSimpleTriggerLookAt(p, 3000, 5, 1, 400, 2, 0.5f, -1.0f, 2.0f, 0.25f).WriteSave(); }, 269,
         [p](const CTask& t) {
             // Time, bone, blend time and the three offsets all differ, so two fields read in the
             // wrong order would be noticed.
             const auto& l = As<CTaskSimpleTriggerLookAt>(t);
             EXPECT_EQ(l.target, p);
             EXPECT_EQ(l.targetGiven, 1);
             EXPECT_EQ(l.time, 3000);
             EXPECT_EQ(l.bone, 5);
             EXPECT_EQ(l.torso, 1);
             EXPECT_EQ(l.blendTime, 400);
             EXPECT_EQ(l.priority, 2);
             EXPECT_EQ(l.offset.x, 0.5f);
             EXPECT_EQ(l.offset.y, -1.0f);
             EXPECT_EQ(l.offset.z, 2.0f);
             EXPECT_EQ(l.speed, 0.25f);
         }},
        {269, [v] { CTaskSimpleTriggerLookAt(v, 3000, -1, 0, 400, 2, 1.0f, 1.0f, 1.0f, 0.25f).WriteSave(); }, 269,
         [](const CTask& t) {
             EXPECT_EQ(As<CTaskSimpleTriggerLookAt>(t).target, nullptr) << "only a ped target is saved";
             // The flag must go with the target, so that a loaded task does not claim a target it
             // lacks.
             EXPECT_EQ(As<CTaskSimpleTriggerLookAt>(t).targetGiven, 0);
         }},
        {270, Saved<CTaskSimpleClearLookAt>(), 270, none},
        {275, [] { R::WriteI32(275); R::WriteI32(5); R::WriteI32(3); R::WriteI32(-1); }, 275,
         [](const CTask& t) {
             const auto& u = As<CTaskComplexUseScriptTaskList>(t);
             EXPECT_EQ(u.entry, 5);
             EXPECT_EQ(u.stepIndex, 3);
             // A negative step is a legal value here, unlike a negative list number, which the
             // damaged-record cases expect to be refused.
             EXPECT_EQ(u.nestedStartStep, -1);
         }},
        {276, Saved<CTaskSimpleSetNoTaunts>(uint8_t{1}), 276,
         [](const CTask& t) { EXPECT_EQ(As<CTaskSimpleSetNoTaunts>(t).value, 1); }},
        {279, Saved<CTaskSimpleHailTaxiAndPause>(900), 279,
         [](const CTask& t) { EXPECT_EQ(As<CTaskSimpleHailTaxiAndPause>(t).duration, 900); }},
        {301, Saved<CTaskSimpleSpeakLine>(12, 3000), 301,
         [](const CTask& t) {
             EXPECT_EQ(As<CTaskSimpleSpeakLine>(t).speechId, 12);
             EXPECT_EQ(As<CTaskSimpleSpeakLine>(t).duration, 3000);
             // The timer is not saved. The line's full duration therefore runs again after
             // loading, whatever part had already passed.
             EXPECT_EQ(As<CTaskSimpleSpeakLine>(t).timer.started, 0);
         }},
        {302, Saved<CTaskSimpleRudeGesture>(), 302, none},
        {303, Saved<CTaskSimpleFaceExpression>(4, 2500), 303,
         [](const CTask& t) {
             EXPECT_EQ(As<CTaskSimpleFaceExpression>(t).kind, 4);
             EXPECT_EQ(As<CTaskSimpleFaceExpression>(t).duration, 2500);
         }},
        {305, Saved<CTaskComplexFaceExpressions>(), 305, none},
        {310, [p] { CTaskComplexFetchObject(p, 17).WriteSave(); }, 310,
         [p](const CTask& t) {
             EXPECT_EQ(As<CTaskComplexFetchObject>(t).object, p);
             EXPECT_EQ(As<CTaskComplexFetchObject>(t).animGroup, 17);
         }},
        // Without an object kind and handle are 0; the kind makes it none, though 0 is also a live slot's handle.
        {310,
         [] { CTaskComplexFetchObject(nullptr, 81).WriteSave(); },
         310,
         [](const CTask& t) {
             EXPECT_EQ(As<CTaskComplexFetchObject>(t).object, nullptr);
             EXPECT_EQ(As<CTaskComplexFetchObject>(t).animGroup, 81);
         }},
        {311, Saved<CTaskSimpleDuckFromShots>(uint16_t{600}), 311,
         [](const CTask& t) { EXPECT_EQ(As<CTaskSimpleDuckFromShots>(t).duration, 600); }},
        {401, [] { CTaskSimplePlayNamedAnim("handsCOWER", "ped", 0x8, 900, true, true, true, 2.5f, true).WriteSave(); },
         401,
         [](const CTask& t) {
             const auto& n = As<CTaskSimplePlayNamedAnim>(t);
             EXPECT_STREQ(n.animName, "handsCOWER");
             EXPECT_STREQ(n.blockName, "ped");
             EXPECT_EQ(n.animFlags, 0x8);
             EXPECT_EQ(n.blendDelta, 2.5f);
             // The writer was given a limit of 900 and four options switched on. Names, anim flags
             // and blend rate survive the trip, but the limit comes back as -1 and the four option
             // bits come back clear.
             EXPECT_EQ(n.timeLimit, -1);
             EXPECT_EQ(n.flags & (CTaskSimpleWithAnim::ANIM_TASK_NOT_INTERRUPTIBLE |
                                  CTaskSimpleWithAnim::ANIM_TASK_KEEP_ANIM |
                                  CTaskSimplePlayNamedAnim::NAMED_ANIM_END_AT_ANIM_END |
                                  CTaskSimplePlayNamedAnim::NAMED_ANIM_APPLY_ROOT_OFFSET),
                       0);
         }},
        {402, Saved<CTaskSimplePlayAnimTimed>(5, 9, 777, false, 4.0f, -2.0f), 402,
         [](const CTask& t) {
             // The record holds the group, the anim and two blend rates, in the order that the
             // hand-written 402 record further down uses. The time of 777 is not among them, so it
             // is not checked.
             const auto& a = As<CTaskSimplePlayAnimTimed>(t);
             EXPECT_EQ(a.animGroup, 5);
             EXPECT_EQ(a.animId, 9);
             EXPECT_EQ(a.blendDelta, 4.0f);
             EXPECT_EQ(a.blendOutDelta, -2.0f);
         }},
        {413, Saved<CTaskSimpleHandsUp>(1100), 413,
         [](const CTask& t) { EXPECT_EQ(As<CTaskSimpleHandsUp>(t).duration, 1100); }},
        {415, Saved<CTaskSimpleCrouch>(uint8_t{2}, 1500, int16_t{-3}), 415,
         [](const CTask& t) {
             EXPECT_EQ(As<CTaskSimpleCrouch>(t).mode, 2);
             EXPECT_EQ(As<CTaskSimpleCrouch>(t).duration, 1500);
             // This count is stored in 16 bits; a negative value shows that the sign survives the
             // narrow field.
             EXPECT_EQ(As<CTaskSimpleCrouch>(t).shotLimit, -3);
         }},
        {416, Saved<CTaskSimpleChat>(1200), 416,
         [](const CTask& t) { EXPECT_EQ(As<CTaskSimpleChat>(t).duration, 1200); }},
        {419, Saved<CTaskSimpleDetonate>(1300), 419,
         [](const CTask& t) { EXPECT_EQ(As<CTaskSimpleDetonate>(t).duration, 1300); }},
        {422, Saved<CTaskSimpleLookAbout>(1400), 422,
         [](const CTask& t) { EXPECT_EQ(As<CTaskSimpleLookAbout>(t).duration, 1400); }},
        {425, Saved<CTaskSimpleGangHandSign>(321, true, true, 2.0f), 425,
         [](const CTask& t) {
             const auto& s = As<CTaskSimpleGangHandSign>(t);
             EXPECT_EQ(s.sign, 321);
             EXPECT_EQ(s.secondModelPair, 1);
             // Tests the single bit, because flags also holds other options of the anim task.
             EXPECT_NE(s.flags & CTaskSimpleWithAnim::ANIM_TASK_KEEP_ANIM, 0);
             EXPECT_EQ(s.blendDelta, 2.0f);
         }},
        {426, Saved<CTaskComplexGangHandSign>(322, 3.0f), 426,
         [](const CTask& t) {
             EXPECT_EQ(As<CTaskComplexGangHandSign>(t).sign, 322);
             EXPECT_EQ(As<CTaskComplexGangHandSign>(t).blendDelta, 3.0f);
         }},
        {500, Saved<CTaskSimpleRunIntoWall>(), 500, none},
        {501, [v] { CTaskSimpleEvadeStep(v).WriteSave(); }, 501,
         [v](const CTask& t) { EXPECT_EQ(As<CTaskSimpleEvadeStep>(t).entity, static_cast<CWorldEntity*>(v)); }},
        {502, [p, point] { CTaskComplexEvadeStep(p, point).WriteSave(); }, 502,
         [p, point](const CTask& t) {
             EXPECT_EQ(As<CTaskComplexEvadeStep>(t).entity, static_cast<CWorldEntity*>(p));
             EXPECT_EQ(As<CTaskComplexEvadeStep>(t).direction.z, point.z);
         }},
        {503, [v] { CTaskSimpleEvadeDive(v).WriteSave(); }, 503,
         [v](const CTask& t) { EXPECT_EQ(As<CTaskSimpleEvadeDive>(t).vehicle, v); }},
        {505, [v] { CTaskComplexHitByVehicle(v, 12.5f).WriteSave(); }, 505,
         [v](const CTask& t) {
             EXPECT_EQ(As<CTaskComplexHitByVehicle>(t).vehicle, v);
             EXPECT_EQ(As<CTaskComplexHitByVehicle>(t).strength, 12.5f);
             // The record has just the vehicle and the strength, so the lying time is the rebuilt
             // task's own 1000.
             EXPECT_EQ(As<CTaskComplexHitByVehicle>(t).lyingTime, 1000);
         }},
        {506, [v] { CTaskSimpleRunDownByVehicle(v, 25.0f).WriteSave(); }, 506,
         [](const CTask& t) { EXPECT_EQ(As<CTaskSimpleRunDownByVehicle>(t).strength, 25.0f); }},
        {507, [] { CTaskSimpleBumpedByVehicle(nullptr, 7.5f).WriteSave(); }, 507,
         [](const CTask& t) {
             EXPECT_EQ(As<CTaskSimpleBumpedByVehicle>(t).vehicle, nullptr);
             EXPECT_EQ(As<CTaskSimpleBumpedByVehicle>(t).strength, 7.5f);
         }},
        // The passing side is not saved.
        {508, [v, point] { CTaskComplexWalkRoundCar(6, point, v, true, -2).WriteSave(); }, 508,
         [v, point](const CTask& t) {
             const auto& w = As<CTaskComplexWalkRoundCar>(t);
             EXPECT_EQ(w.vehicle, v);
             EXPECT_EQ(w.moveState, 6);
             EXPECT_EQ(w.target.y, point.y);
             EXPECT_TRUE(w.HeadsForCar());
             EXPECT_EQ(w.passingSide, 0);
         }},
        {509, [point, point2] { CTaskComplexWalkRoundBuilding(6, point, point2, CVec3(0, -2, 0), true).WriteSave(); },
         509,
         [point, point2](const CTask& t) {
             const auto& w = As<CTaskComplexWalkRoundBuilding>(t);
             EXPECT_EQ(w.entity, nullptr);
             EXPECT_EQ(w.moveState, 6);
             EXPECT_EQ(w.target.x, point.x);
             EXPECT_EQ(w.contactPoint.z, point2.z);
             // The normal was given as (0, -2, 0), of length 2, and is brought to unit length: -2
             // / 2 = -1.
             EXPECT_EQ(w.normal.y, -1.0f);
             EXPECT_TRUE(w.Has(CTaskComplexWalkRoundBuilding::SEARCH_BOTH_SIDES));
         }},
        // A chased ped comes back in the entity form with its offset.
        {509, [p, point, point2] { CTaskComplexWalkRoundBuilding(4, p, point, point2, CVec3(1, 0, 0), false).WriteSave(); },
         509,
         [p, point](const CTask& t) {
             const auto& w = As<CTaskComplexWalkRoundBuilding>(t);
             EXPECT_EQ(w.entity, p);
             // In the entity form the first point is kept as an offset from the ped, so it is
             // compared with offset here and not with target.
             EXPECT_EQ(w.offset.y, point.y);
             EXPECT_TRUE(w.Has(CTaskComplexWalkRoundBuilding::FOLLOWS_ENTITY));
             EXPECT_FALSE(w.Has(CTaskComplexWalkRoundBuilding::SEARCH_BOTH_SIDES));
         }},
        {510, [p, point] { CTaskComplexWalkRoundObject(7, point, p).WriteSave(); }, 510,
         [p, point](const CTask& t) {
             EXPECT_EQ(As<CTaskComplexWalkRoundObject>(t).entity, static_cast<CWorldEntity*>(p));
             EXPECT_EQ(As<CTaskComplexWalkRoundObject>(t).moveState, 7);
             EXPECT_EQ(As<CTaskComplexWalkRoundObject>(t).target.z, point.z);
         }},
        {511, Saved<CTaskComplexHitWallThenClimb>(), 511, none},
        {512, [point] { CTaskComplexTurnAndCower(nullptr, point).WriteSave(); }, 512,
         [point](const CTask& t) {
             EXPECT_EQ(As<CTaskComplexTurnAndCower>(t).entity, nullptr);
             // Without an entity the record goes from the kind straight to the direction. A reader
             // that expected a handle in between would take the vector's first four bytes for it,
             // and x would no longer match.
             EXPECT_EQ(As<CTaskComplexTurnAndCower>(t).direction.x, point.x);
         }},
        {514, [point, point2] { CTaskComplexWalkRoundFire(4, point, point2, 2.5f).WriteSave(); }, 514,
         [point, point2](const CTask& t) {
             const auto& f = As<CTaskComplexWalkRoundFire>(t);
             EXPECT_EQ(f.centre.x, point.x);
             EXPECT_EQ(f.target.y, point2.y);
             EXPECT_EQ(f.radius, 2.5f);
         }},
        {933, [v] { CTaskComplexApproachAndAim(v, 10.0f, 5.0f).WriteSave(); }, 933,
         [v](const CTask& t) {
             EXPECT_EQ(As<CTaskComplexApproachAndAim>(t).entity, static_cast<CWorldEntity*>(v));
             EXPECT_EQ(As<CTaskComplexApproachAndAim>(t).standRange, 10.0f);
             EXPECT_EQ(As<CTaskComplexApproachAndAim>(t).aimRange, 5.0f);
         }},
        // No entity: the kind 0 without a handle, then both ranges.
        {933, [] { CTaskComplexApproachAndAim(nullptr, 3.0f, 2.0f).WriteSave(); }, 933,
         [](const CTask& t) {
             EXPECT_EQ(As<CTaskComplexApproachAndAim>(t).entity, nullptr);
             EXPECT_EQ(As<CTaskComplexApproachAndAim>(t).aimRange, 2.0f);
         }},
        {504,
         [v, point] {
             // Written value by value in the order of the layout "pivb": handle, lying time,
             // direction, turn-first byte.
             R::WriteI32(504);
             R::WriteVehicleHandle(v);
             R::WriteI32(3);
             R::WriteVec3(point);
             R::WriteU8(1);
         },
         504,
         [v, point](const CTask& t) {
             const auto& d = As<CTaskComplexEvadeDive>(t);
             EXPECT_EQ(d.vehicle, v);
             EXPECT_EQ(d.lyingTime, 3);
             EXPECT_EQ(d.direction.y, point.y);
             EXPECT_EQ(d.turnFirst, 1);
         }},
        // The dive away keeps its saved lying time.
        {513, [] { R::WriteI32(513); R::WriteI32(2200); }, 513,
         [](const CTask& t) {
             const auto& d = As<CTaskComplexDiveAway>(t);
             // The lying time is the one saved field. The missing vehicle and the turn-first mark
             // are what the factory builds into this type.
             EXPECT_EQ(d.vehicle, nullptr);
             EXPECT_EQ(d.lyingTime, 2200);
             EXPECT_EQ(d.turnFirst, 1);
         }},
        {515, [] { R::WriteI32(515); }, 515, none},
        {600, [p] { CTaskComplexInvDeadPed(p).WriteSave(); }, 600,
         [p](const CTask& t) { EXPECT_EQ(As<CTaskComplexInvDeadPed>(t).deadPed, p); }},
        {601, [p] { CTaskComplexReactToGunAimedAt(p).WriteSave(); }, 601,
         [p](const CTask& t) { EXPECT_EQ(As<CTaskComplexReactToGunAimedAt>(t).aimer, p); }},
        {602, [p] { CTaskComplexFireAtUntilClose(nullptr, p, 7.5f).WriteSave(); }, 602,
         [p](const CTask& t) {
             const auto& f = As<CTaskComplexFireAtUntilClose>(t);
             // Two ped handles stand side by side in this record. With one of them null, an
             // exchange of the two would be seen at once.
             EXPECT_EQ(f.target, nullptr);
             EXPECT_EQ(f.watched, p);
             EXPECT_EQ(f.range, 7.5f);
         }},
        {604, [] { R::WriteI32(604); }, 604, none},
        {700, [v] { CTaskComplexCarEntry700(v, 11, true).WriteSave(); }, 700,
         [v](const CTask& t) {
             EXPECT_EQ(As<CTaskComplexCarEntry700>(t).vehicle, v);
             EXPECT_EQ(As<CTaskComplexCarEntry700>(t).doorPreference, 11);
         }},
        {701, [v] { CTaskComplexCarEntry701(v).WriteSave(); }, 701,
         [v](const CTask& t) { EXPECT_EQ(As<CTaskComplexCarEntry701>(t).vehicle, v); }},
        {702, [v] { R::WriteI32(702); R::WriteVehicleHandle(v); }, 702,
         [v](const CTask& t) { EXPECT_EQ(As<CTaskComplexCar702>(t).vehicle, v); }},
        {703, [p] { CTaskComplexCarEntry703(p, 0).WriteSave(); }, 703,
         [p](const CTask& t) { EXPECT_EQ(As<CTaskComplexCarEntry703>(t).targetPed, p); }},
        {704,
         [v] {
             R::WriteI32(704);
             R::WriteVehicleHandle(v);
             R::WriteI32(10);
             R::WriteI32(300);
             // The two flags are written as 1 and 0, so that reading them in the wrong order would
             // fail both checks.
             R::WriteU8(1);
             R::WriteU8(0);
         },
         704,
         [v](const CTask& t) {
             const auto& g = As<CTaskComplexGetOutOfCar>(t);
             EXPECT_EQ(g.vehicle, v);
             EXPECT_EQ(g.door, 10);
             EXPECT_EQ(g.delay, 300);
             EXPECT_TRUE(g.stopVehicleFirst);
             EXPECT_FALSE(g.hurry);
         }},
        {705, [v] { R::WriteI32(705); R::WriteVehicleHandle(v); R::WriteI32(8); R::WriteI32(0); }, 705,
         [](const CTask& t) {
             const auto& g = As<CTaskComplexLeaveCarAndDie>(t);
             EXPECT_EQ(g.door, 8);
             // Neither flag is in the record, which ends after the two numbers. This type is
             // rebuilt with no stop beforehand and with hurry set, the reverse of the get-out case
             // above.
             EXPECT_FALSE(g.stopVehicleFirst);
             EXPECT_TRUE(g.hurry);
         }},
        {709, [v] { R::WriteI32(709); R::WriteVehicleHandle(v); }, 709,
         [v](const CTask& t) { EXPECT_EQ(As<CTaskSimpleDriveCar>(t).vehicle, v); }},
        {711, [v] { R::WriteI32(711); R::WriteVehicleHandle(v); R::WriteI32(3); R::WriteF32(12.5f); }, 711,
         [v](const CTask& t) {
             EXPECT_EQ(As<CTaskComplexDrive711>(t).vehicle, v);
             EXPECT_EQ(As<CTaskComplexDrive711>(t).driveStyle, 3);
             EXPECT_EQ(As<CTaskComplexDrive711>(t).speed, 12.5f);
         }},
        {715, [v] { R::WriteI32(715); R::WriteVehicleHandle(v); }, 715, none},
        {719, [v] { CTaskSimpleCar719(v, 2500).WriteSave(); }, 719,
         [v](const CTask& t) {
             EXPECT_EQ(As<CTaskSimpleCar719>(t).vehicle, v);
             EXPECT_EQ(As<CTaskSimpleCar719>(t).duration, 2500);
         }},
        {722, [v] { CTaskComplexCarEntry722(v).WriteSave(); }, 722,
         [v](const CTask& t) { EXPECT_EQ(As<CTaskComplexCarEntry722>(t).vehicle, v); }},
        {724,
         [v, p] {
             R::WriteI32(724);
             R::WriteVehicleHandle(v);
             R::WriteEntityRef(p, R::KINDS_VEHICLE_PED_OBJECT);
             R::WriteI32(9);
         },
         724,
         [v, p](const CTask& t) {
             const auto& d = As<CTaskComplexDriveToEntity>(t);
             EXPECT_EQ(d.vehicle, v);
             EXPECT_EQ(d.targetEntity, p);
             EXPECT_EQ(d.mission, 9);
             // The record ends with the mission, so style 0 and speed 10 are the factory's values
             // and not something the save can change.
             EXPECT_EQ(d.driveStyle, 0);
             EXPECT_EQ(d.speed, 10.0f);
         }},
        {725, [v] { R::WriteI32(725); R::WriteVehicleHandle(v); R::WriteF32(20.0f); R::WriteI32(1); R::WriteI32(2); },
         725,
         [v](const CTask& t) {
             const auto& d = As<CTaskComplexDrive>(t);
             EXPECT_EQ(d.vehicle, v);
             EXPECT_EQ(d.speed, 20.0f);
             EXPECT_EQ(d.fallbackModel, 1);
             EXPECT_EQ(d.driveStyle, 2);
         }},
        {726, [v] { CTaskComplexCar726(v).WriteSave(); }, 726,
         [v](const CTask& t) {
             const auto& d = As<CTaskComplexCar726>(t);
             EXPECT_EQ(d.vehicle, v);
             // The vehicle handle is the whole record. Target, mission, style and speed are fixed
             // for this type, so a loaded task drives with the same values as any other of its
             // kind.
             EXPECT_EQ(d.targetEntity, nullptr);
             EXPECT_EQ(d.mission, 1);
             EXPECT_EQ(d.driveStyle, 2);
             EXPECT_EQ(d.speed, 40.0f);
         }},
        {728, [v] { CTaskComplexCarEntry728(v, 12).WriteSave(); }, 728,
         [](const CTask& t) { EXPECT_EQ(As<CTaskComplexCarEntry728>(t).doorPreference, 12); }},
        {729, [v, p] { CTaskComplexCar729(v, p).WriteSave(); }, 729,
         [v, p](const CTask& t) {
             const auto& d = As<CTaskComplexCar729>(t);
             EXPECT_EQ(d.vehicle, v);
             EXPECT_EQ(d.targetEntity, p);
             // Mission and style belong to the type and are not saved; the record carries the two
             // entities alone.
             EXPECT_EQ(d.mission, 54);
             EXPECT_EQ(d.driveStyle, 3);
         }},
        {800, [v] { CTaskComplexGoToCarDoor(v, 4, true, 9, 7000, 1.5f, 0.25f, 30.0f).WriteSave(); }, 800,
         [v](const CTask& t) {
             const auto& g = As<CTaskComplexGoToCarDoor>(t);
             EXPECT_EQ(g.vehicle, v);
             EXPECT_EQ(g.moveState, 4);
             EXPECT_TRUE(g.asDriver);
             EXPECT_EQ(g.doorPreference, 9);
             EXPECT_EQ(g.targetRadius, 1.5f);
             EXPECT_EQ(g.param4, 0.25f);
         }},
        {902, Saved<CTaskSimpleAchvHeading>(1.0f, 0.5f, 0.25f), 902,
         [](const CTask& t) {
             EXPECT_EQ(As<CTaskSimpleAchvHeading>(t).heading, 1.0f);
             EXPECT_EQ(As<CTaskSimpleAchvHeading>(t).rateFactor, 0.5f);
             EXPECT_EQ(As<CTaskSimpleAchvHeading>(t).tolerance, 0.25f);
         }},
        {903, [point] { CTaskComplexReachPointAndWait(6, point, true, false, 1.5f, 3.0f).WriteSave(); }, 903,
         [point](const CTask& t) {
             const auto& r = As<CTaskComplexReachPointAndWait>(t);
             EXPECT_EQ(r.moveMode, 6);
             EXPECT_EQ(r.target.x, point.x);
             EXPECT_EQ(r.radius, 1.5f);
             EXPECT_EQ(r.slowDownDistance, 3.0f);
         }},
        {904, [point] { CTaskComplexReachPointAndTurn(4, point, 2.0f, 1.0f, 0.7f, 0.1f).WriteSave(); }, 904,
         [](const CTask& t) {
             const auto& r = As<CTaskComplexReachPointAndTurn>(t);
             EXPECT_EQ(r.heading, 2.0f);
             // The writer was given 0.7 and 0.1 but the record ends with the heading, so the
             // rebuilt task turns with 0.5 and 0.2.
             EXPECT_EQ(r.rateFactor, 0.5f);
             EXPECT_EQ(r.tolerance, 0.2f);
         }},
        {905,
         [point, point2] {
             // The list is local to this function. The task that is given its address is written
             // and destroyed within one statement, before the list goes away.
             CWaypointList list;
             list.Add(point);
             list.Add(point2);
             CTaskComplexPointRoute(6, &list, 1, true, false, true, 0.5f, 2.0f).WriteSave();
         },
         905,
         [point2](const CTask& t) {
             const auto& r = As<CTaskComplexPointRoute>(t);
             EXPECT_EQ(r.moveMode, 6);
             EXPECT_EQ(r.routeMode, 1);
             // A fatal check, because Point(1) below needs a second point. It leaves this lambda
             // alone, not the whole test.
             ASSERT_EQ(r.PointCount(), 2);
             EXPECT_EQ(r.Point(1).z, point2.z);
             EXPECT_EQ(r.endSlowDown, 2.0f);
         }},
        {906, [point] { CTaskComplexReachPointOrWarp(6, point, 5, 8000, 0, 1.0f, 2.0f, 3.0f).WriteSave(); }, 906,
         [](const CTask& t) {
             const auto& r = As<CTaskComplexReachPointOrWarp>(t);
             EXPECT_EQ(r.endRadius, 1.0f);
             EXPECT_EQ(r.endSlowDown, 2.0f);
             EXPECT_EQ(r.heightTolerance, 3.0f);
             // The options share one field, so this line and the last one each test a single bit:
             // one that must be set and one that must be clear.
             EXPECT_TRUE(r.flags & CTaskComplexReachPointOrWarp::WARP_KEEP_ROUTE);
             EXPECT_EQ(r.timeLimit, 8000);
             EXPECT_FALSE(r.flags & CTaskComplexReachPointOrWarp::WARP_CORNER_EASING);
         }},
        // A seek member comes back with the factory's fixed values whatever it was built with.
        {907,
         [p] {
             CTaskComplexSeekEntityRadial({}, p, 9000, 300, 5.0f, 6.0f, 7.0f, 8.0f, 4, uint8_t{0}).WriteSave();
         },
         907,
         [p](const CTask& t) {
             const auto& s = As<CTaskComplexSeekEntity>(t);
             EXPECT_EQ(s.entity, p);
             // The writer had 9000, 300 and move mode 4. The record keeps the sub-type and the
             // entity alone, so 50000, 1000 and 6 replace them.
             EXPECT_EQ(s.giveUpTime, 50000);
             EXPECT_EQ(s.replanInterval, 1000);
             EXPECT_EQ(s.moveMode, 6);
         }},
        // A travel task comes back with its vehicle, or through the point constructor when it had none.
        {918, [point, v] { CTaskComplexTravelToPoint(6, point, v, 411, 2.5f).WriteSave(); }, 918,
         [point, v](const CTask& t) {
             const auto& m = As<CTaskComplexTravelToPoint>(t);
             EXPECT_EQ(m.vehicle, v);
             EXPECT_EQ(m.moveMode, 6);
             EXPECT_EQ(m.vehicleModel, 411);
             EXPECT_EQ(m.endRadius, 2.5f);
             EXPECT_EQ(m.point.z, point.z);
         }},
        {918, [point2] { CTaskComplexTravelToPoint(point2, 4, -1, 0.5f).WriteSave(); }, 918,
         [point2](const CTask& t) {
             const auto& m = As<CTaskComplexTravelToPoint>(t);
             EXPECT_EQ(m.vehicle, nullptr);
             EXPECT_EQ(m.moveMode, 4);
             EXPECT_EQ(m.vehicleModel, -1);
             EXPECT_EQ(m.point.y, point2.y);
         }},
        // The attractor walk and the slide save their type id alone and are not rebuilt.
        {915, [point] { CTaskComplexGoToAttractor(nullptr, point, 2, 4, 1.0f, 3.0f).WriteSave(); }, -1, none},
        {934, [point] { CTaskSimpleSlideIntoPlace(point, 1.0f, 0.5f).WriteSave(); }, -1, none},
        {934,
         [point] { CTaskSimpleSlideIntoPlace(point, "handsCOWER", "ped", 8, 4.0f, 1.0f, 0.5f).WriteSave(); }, -1,
         none},
        {911,
         [p] {
             CTaskComplexSmartFleeEntity f(p, 1, 2, 3, 4.0f, 5.0f);
             // Set by hand to a value other than the 7 expected below, which shows that the mode
             // is not carried through the save.
             f.moveMode = 6;
             f.WriteSave();
         },
         911,
         [p](const CTask& t) {
             const auto& f = As<CTaskComplexSmartFleeEntity>(t);
             EXPECT_EQ(f.entity, p);
             // The writer's 1, 2, 3, 4.0 and 5.0 are all lost, as the record is an entity
             // reference and nothing more. A loaded flight runs on these fixed values.
             EXPECT_EQ(f.duration, 1000000);
             EXPECT_EQ(f.recheckInterval, 1000);
             EXPECT_EQ(f.scream, 0);
             EXPECT_EQ(f.moveThreshold, 1.0f);
             EXPECT_EQ(f.moveMode, 7);
             EXPECT_EQ(f.safeDistance, 60.0f);
         }},
        {927, Saved<CTaskComplexEscapeEntity>(v, uint8_t{0}, 900, 4000, 1500, 700, 55.0f, 20.0f, 2.5f), 927,
         [v](const CTask& t) {
             // The saved order is not the constructor's: safe distance comes right after the armed
             // byte, and vehicle distance stands between the fire and recheck intervals. The nine
             // values differ from one another, so a reader that followed the constructor's order
             // would fail here.
             const auto& e = As<CTaskComplexEscapeEntity>(t);
             EXPECT_EQ(e.entity, v);
             EXPECT_EQ(e.armed, 0);
             EXPECT_EQ(e.duration, 900);
             EXPECT_EQ(e.drawInterval, 4000);
             EXPECT_EQ(e.fireInterval, 1500);
             EXPECT_EQ(e.recheckInterval, 700);
             EXPECT_EQ(e.safeDistance, 55.0f);
             EXPECT_EQ(e.vehicleDistance, 20.0f);
             EXPECT_EQ(e.moveThreshold, 2.5f);
         }},
        {928, Saved<CTaskComplexFleeWhileShooting>(p, uint8_t{1}, 900, 4000, 1500, 700, 55.0f, 2.5f), -1, none},
        {917, [p, point] { CTaskComplexAvoidOthPed(p, point, 7).WriteSave(); }, 917,
         [p, point](const CTask& t) {
             const auto& a = As<CTaskComplexAvoidOthPed>(t);
             EXPECT_EQ(a.other, p);
             EXPECT_EQ(a.target.z, point.z);
             EXPECT_EQ(a.moveMode, 7);
         }},
        {920, [p] { CTaskComplexFaceTarget(p, 0.9f, 0.9f).WriteSave(); }, 920,
         [p](const CTask& t) {
             const auto& f = As<CTaskComplexFaceTarget>(t);
             EXPECT_EQ(f.entity, p);
             // Both were written as 0.9 and are not saved; the rebuilt task uses 0.5 and 0.2, as
             // the turn at the end of a walk does.
             EXPECT_EQ(f.rateFactor, 0.5f);
             EXPECT_EQ(f.tolerance, 0.2f);
         }},
        // Without an entity the point form faces the saved point.
        {920, [point] { CTaskComplexFaceTarget(point, 0.9f, 0.9f).WriteSave(); }, 920,
         [point](const CTask& t) {
             const auto& f = As<CTaskComplexFaceTarget>(t);
             EXPECT_EQ(f.entity, nullptr);
             // The mode has to match the missing entity, so that the task turns to the stored
             // point.
             EXPECT_EQ(f.entityMode, 0);
             EXPECT_EQ(f.point.x, point.x);
             EXPECT_EQ(f.point.z, point.z);
         }},
        {1000, [p] { CTaskComplexAttackPed(p, 5000, 3u, 100, 50, uint8_t{0}).WriteSave(); }, 1000,
         [p](const CTask& t) {
             const auto& a = As<CTaskComplexAttackPed>(t);
             EXPECT_EQ(a.target, p);
             // The target is the whole record. Duration 5000, flags 3, crouch values 100 and 50
             // and cover mode 0 all give way to the values checked here, so a loaded attack has no
             // time limit from before the save.
             EXPECT_EQ(a.duration, -1);
             EXPECT_EQ(a.behaviourFlags, 0u);
             EXPECT_EQ(a.crouchDuration, 0);
             EXPECT_EQ(a.crouchChance, 0);
             EXPECT_EQ(a.coverMode, 1);
         }},
        {1003, [v] { CTaskComplexAttackVehicle(v, 1, 2, 3).WriteSave(); }, 1003,
         [v](const CTask& t) {
             EXPECT_EQ(As<CTaskComplexAttackVehicle>(t).vehicle, v);
             // The last of the three numbers is checked, because a skipped or doubled read before
             // it would put another value in this place.
             EXPECT_EQ(As<CTaskComplexAttackVehicle>(t).params[2], 3);
         }},
        // The gun task saves the state it has reached as the command.
        {1017,
         [p] {
             CTaskSimpleUseGun gun(p, 1, uint16_t{5}, true, 1.0f, 2.0f, 3.0f);
             // The task was built with command 1 and is moved to state 2. Finding 2 as the command
             // after loading shows which of the two was saved.
             gun.state = 2;
             gun.WriteSave();
         },
         1017,
         [p](const CTask& t) {
             const auto& g = As<CTaskSimpleUseGun>(t);
             EXPECT_EQ(g.targetEntity, p);
             EXPECT_EQ(g.requestedCommand, 2);
             EXPECT_EQ(g.burstLength, 5);
             EXPECT_TRUE(g.snapArms);
             EXPECT_EQ(g.targetPoint.y, 2.0f);
         }},
        {1020, [p, point, point2] { CTaskSimpleAimAndFire(p, &point, &point2, 3, 9, 5000).WriteSave(); }, 1020,
         [p, point2](const CTask& t) {
             const auto& a = As<CTaskSimpleAimAndFire>(t);
             EXPECT_EQ(a.targetEntity, p);
             EXPECT_EQ(a.offset.z, point2.z);
             // Pattern 3, burst 9 and duration 5000 were written but are not part of the record,
             // which is the entity and two points. The loaded task has 1, 1 and -1 instead.
             EXPECT_EQ(a.firePattern, 1);
             EXPECT_EQ(a.burstLength, 1);
             EXPECT_EQ(a.duration, -1);
         }},
        {1022, [p, point] { CTaskSimpleShootFromVehicle(p, &point, 40, 2, uint8_t{1}, 25.0f).WriteSave(); }, 1022,
         [p](const CTask& t) {
             const auto& s = As<CTaskSimpleShootFromVehicle>(t);
             EXPECT_EQ(s.targetEntity, p);
             EXPECT_EQ(s.frequency, 40);
             EXPECT_EQ(s.giveUpDistance, 25.0f);
         }},
        {1204,
         [p] {
             CTaskComplexChatWithPartner("TalkTag", p, 1, 2, 0, 1, 0.25f, CVec3(1.0f, 2.0f, 3.0f)).WriteSave();
         },
         1204,
         [p](const CTask& t) {
             // The saved order differs from the constructor's: the partner's handle comes before
             // the tag, and the meeting fraction before the number of acts. The damaged-record
             // case for this type writes the same order by hand.
             const auto& c = As<CTaskComplexChatWithPartner>(t);
             EXPECT_EQ(c.partner, p);
             EXPECT_STREQ(c.requesterTag, "TalkTag");
             EXPECT_EQ(c.leader, 1);
             EXPECT_EQ(c.meetingFraction, 0.25f);
             EXPECT_EQ(c.actsLeft, 2);
             EXPECT_EQ(c.conversation, 0);
             EXPECT_EQ(c.fallback, 1);
             EXPECT_EQ(c.standPoint.z, 3.0f);
             // The stage the chat had reached is not saved, so a loaded chat begins again at the
             // start.
             EXPECT_EQ(c.state, CTaskComplexPartnerBase::STATE_START);
         }},
        {1219, Saved<CTaskComplexAnswerInvite>(uint8_t{1}), 1219,
         [](const CTask& t) { EXPECT_EQ(As<CTaskComplexAnswerInvite>(t).answer, 1); }},
        {1303, [p, point] { CTaskSimpleJetpackFlight(&point, 2, p, 1.0f).WriteSave(); }, 1303,
         [p, point](const CTask& t) {
             // The record runs position, value, mode, entity, while the constructor takes the
             // value last. Checking all four catches a reader that follows the wrong one of the
             // two.
             const auto& j = As<CTaskSimpleJetpackFlight>(t);
             EXPECT_EQ(j.targetPosition.y, point.y);
             EXPECT_EQ(j.value, 1.0f);
             EXPECT_EQ(j.mode, 2);
             EXPECT_EQ(j.targetEntity, p);
         }},
        {1304, [p, point] { CTaskSimpleSwim(&point, p).WriteSave(); }, 1304,
         [p, point](const CTask& t) {
             // The ped's handle is saved ahead of the point, although the constructor takes them
             // the other way round.
             EXPECT_EQ(As<CTaskSimpleSwim>(t).targetPed, p);
             EXPECT_EQ(As<CTaskSimpleSwim>(t).targetPoint.y, point.y);
         }},
        {1306, Saved<CTaskSimpleSetCrouch>(2), 1306,
         [](const CTask& t) { EXPECT_EQ(As<CTaskSimpleSetCrouch>(t).mode, 2); }},
        {1307, [p] { CTaskSimpleWaitForSameArea(p).WriteSave(); }, 1307,
         [p](const CTask& t) { EXPECT_EQ(As<CTaskSimpleWaitForSameArea>(t).entity, p); }},
        {278, [p] { CTaskSimpleFollowIntoArea(p).WriteSave(); }, 278,
         [p](const CTask& t) { EXPECT_EQ(As<CTaskSimpleFollowIntoArea>(t).entity, p); }},
        {1308, [] { CTaskSimpleStandOnEscalator(5, 0, 1, 2.0f).WriteSave(); }, 1308,
         [](const CTask& t) {
             const auto& h = As<CTaskSimpleStandOnEscalator>(t);
             // Built with 5, 0, 1 and 2.0, but the record is a bare type id. A loaded ride is
             // endless and does not end on idle, unlike the plain hold, which comes back with a
             // time of 20 seconds.
             EXPECT_EQ(h.duration, 0);
             EXPECT_EQ(h.endless, 1);
             EXPECT_EQ(h.finishOnIdle, 0);
             EXPECT_EQ(h.blendDelta, 8.0f);
         }},
        {1801, Saved<CTaskSimpleFinishNow>(), 1801, none},
        {271, Saved<CTaskSimpleSetDecisionTable>(-2), 271,
         [](const CTask& t) { EXPECT_EQ(As<CTaskSimpleSetDecisionTable>(t).tableIndex, -2); }},
        {1301, Saved<CTaskSimpleSetMindFlags>(uint8_t{0}, uint8_t{1}, uint8_t{200}), 1301,
         [](const CTask& t) {
             const auto& f = As<CTaskSimpleSetMindFlags>(t);
             EXPECT_EQ(f.values[0], 0);
             EXPECT_EQ(f.values[1], 1);
             // This byte is kept as stored: 200 comes back as 200, whereas the dead and in-air
             // tasks reduce theirs to 0 or 1.
             EXPECT_EQ(f.values[2], 200);
         }},
        {1800, Saved<CTaskComplexScriptBrainTasks>("brain1"), 1800,
         [](const CTask& t) {
             EXPECT_STREQ(As<CTaskComplexScriptBrainTasks>(t).scriptName, "brain1");
             // Just the script name is saved. The task that was running under the brain is not, so
             // there is none until the brain picks one again.
             EXPECT_EQ(As<CTaskComplexScriptBrainTasks>(t).currentTableTask, nullptr);
         }},
        // A stored name of eight characters keeps seven and its terminator.
        {1800, [] { R::WriteI32(1800); R::WriteBytes("ABCDEFGH", 8); }, 1800,
         [](const CTask& t) { EXPECT_STREQ(As<CTaskComplexScriptBrainTasks>(t).scriptName, "ABCDEFG"); }},
        {259, [] { CTaskComplexUseAttractorMode6(nullptr, nullptr).WriteSave(); }, -1, none},
        {260, [] { CTaskComplexUseAttractorMode7(nullptr, nullptr).WriteSave(); }, -1, none},
    };
    // The named anims without parameters.
    const std::function<void()> named[] = {
        Saved<CTaskSimpleHitFromBack>(),     Saved<CTaskSimpleHitFromFront>(),     Saved<CTaskSimpleHitFromLeft>(),
        Saved<CTaskSimpleHitFromRight>(),    Saved<CTaskSimpleHitByGunFromRear>(), Saved<CTaskSimpleHitByGunFromFront>(),
        Saved<CTaskSimpleHitByGunFromLeft>(), Saved<CTaskSimpleHitByGunFromRight>(), Saved<CTaskSimpleHitWall>(),
        Saved<CTaskSimpleCower>(),           Saved<CTaskSimpleHitFromBehind>(),    Saved<CTaskSimpleUseAtm>(),
        Saved<CTaskSimpleScratchHead>(),     Saved<CTaskSimpleAbseil>(),
    };
    // Matched by position with the list above, so the two must keep the same order and length. The
    // loop runs over the length of the first list, and a missing number here would be read past
    // the end.
    const int32_t namedTypes[] = {403, 404, 405, 406, 407, 408, 409, 410, 411, 412, 414, 420, 421, 423};
    for (size_t i = 0; i < std::size(named); ++i)
        cases.push_back({namedTypes[i], named[i], namedTypes[i], none});

    // Runs the whole table twice. The cases hold writers and not finished bytes, which is why the
    // same entry serves both modes.
    for (const bool sync : {false, true}) {
        for (const RoundTrip& c : cases) {
            const std::string what = std::to_string(c.type) + (sync ? " sync" : " plain");
            SCOPED_TRACE(what);
            StartStream(sync);
            c.write();
            // Measured before the sentinel goes in, so the comparison below concerns this record
            // alone.
            const size_t written = testkit::savestream::Bytes().size();
            WriteSentinel();
            testkit::savestream::ReadBack();
            TaskPtr back(CTaskFactory::CreateFromSave());
            EXPECT_EQ(testkit::savestream::Consumed(), written) << "bytes written equal bytes consumed";
            // Even a record that gives no task has passed the byte count above, so a refused type
            // still leaves the stream at the next record.
            if (c.rebuiltType < 0) {
                EXPECT_EQ(back, nullptr);
            } else {
                // Fatal in the test body itself: a task that is missing or of the wrong type ends
                // the test here, and the cases after it do not run. Fix the first failure before
                // judging the others.
                ASSERT_NE(back, nullptr);
                ASSERT_EQ(back->GetTypeId(), c.rebuiltType);
                c.check(*back);
            }
            // The restored task is destroyed before the sentinel is read, so two restored tasks
            // are not alive at the same time.
            back.reset();
            ExpectSentinel(what);
        }
    }
}

// The record has two values, the id and the duration. That is 2 * 4 = 8 bytes plain, and with four
// more for each value 16 in sync mode.
TEST_F(TaskFactoryTest, TypeIdAndFieldsTakeTheirSyncCounters)
{
    for (const bool sync : {false, true}) {
        StartStream(sync);
        CTaskSimpleTimedWait(500).WriteSave();
        EXPECT_EQ(testkit::savestream::Bytes().size(), sync ? 16u : 8u);
    }
}

// Writers whose object answers another type id stop after the id, and the factory gives no task for those ids.
TEST_F(TaskFactoryTest, SubclassesOnAnotherWriterSaveTheirIdAlone)
{
    // Inherits a writer that lays down an entity behind the id. For id 928 the factory reads no
    // fields, so a writer that went on regardless would leave an entity reference to be taken for
    // the next record's type. The override of GetTypeId is the sole difference from the parent,
    // which makes it the thing that stops the writer.
    class Flee928 : public CTaskComplexSmartFleeEntity {
    public:
        Flee928() : CTaskComplexSmartFleeEntity(nullptr, 0, 0, 0, 1.0f, 1.0f) {}
        int32_t GetTypeId() const override { return 928; }
    };
    class Named934 : public CTaskSimplePlayNamedAnim {
    public:
        Named934() : CTaskSimplePlayNamedAnim("a", "ped", 0, -1, false, false, false, 4.0f, false) {}
        int32_t GetTypeId() const override { return 934; }
    };
    class Attack1028 : public CTaskComplexAttackPed {
    public:
        explicit Attack1028(CPedEntity* p) : CTaskComplexAttackPed(p, -1, 0, 0, 0, 1) {}
        int32_t GetTypeId() const override { return 1028; }
    };
    for (const bool sync : {false, true}) {
        StartStream(sync);
        Flee928().WriteSave();
        Named934().WriteSave();
        // Given a real ped, so there would be a handle to write if the writer did not stop after
        // the id.
        Attack1028(other).WriteSave();
        // Three bare ids: 3 * 4 = 12 bytes, or 3 * 8 = 24 in sync mode.
        EXPECT_EQ(testkit::savestream::Bytes().size(), sync ? 24u : 12u);
        WriteSentinel();
        testkit::savestream::ReadBack();
        // One call for each id. Each must take its own id and no more, or the sentinel would not
        // be where the fourth read looks for it.
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(TaskPtr(CTaskFactory::CreateFromSave()), nullptr);
        ExpectSentinel(sync ? "sync" : "plain");
    }
}

// Records put together by hand as a damaged or hostile save would hold them; each is followed by a good record
// that must read back.
TEST_F(TaskFactoryTest, HostileRecordsGiveNoTaskOrNullEntitiesAndKeepTheStreamInStep)
{
    const int32_t goodPed = CSaveGame::GetPedHandle(other);
    ASSERT_GE(goodPed, 0);
    // Differs from a live handle in its lowest bit alone, so the reader has to compare the whole
    // handle and not just find a ped in the slot.
    const int32_t stalePed = goodPed ^ 0x01;
    const int32_t outsidePool = 0x7fff0000;
    const CVec3 point(7.0f, 8.0f, 9.0f);
    // Writes a list field of full length with just the count filled in; the points stay zero. The
    // length does not depend on the count, so the values behind the list stay where the reader
    // expects them even when the count is absurd.
    const auto waypoints = [](int32_t count) {
        uint8_t bytes[CWaypointList::kRecordSize] = {};
        std::memcpy(bytes, &count, 4);
        R::WriteBytes(bytes, CWaypointList::kRecordSize);
    };
    // Writes a text field filled with x, then puts the string and its terminator over the
    // beginning. With a null string the field has no terminator at all. A string passed in must be
    // shorter than the field, since the copy is not bounded by size.
    const auto text = [](const char* s, int32_t size) {
        std::vector<char> field(static_cast<size_t>(size), 'x');
        if (s)
            std::memcpy(field.data(), s, std::strlen(s) + 1);
        R::WriteBytes(field.data(), size);
    };
    struct Hostile {
        const char* what;
        std::function<void()> write;
        // Takes a pointer and not a reference as in the round trips, because no task is a proper
        // result here.
        std::function<void(const CTask*)> check;
    };
    const auto noTask = [](const CTask* t) { EXPECT_EQ(t, nullptr); };
    // Three kinds of outcome are expected: an unusable number or name gives no task, a lost entity
    // gives a task with a null pointer, and overlong text or too many route entries are cut to
    // what fits. In each case the record must be consumed to its end.
    const Hostile cases[] = {
        {"unknown id 0", [] { R::WriteI32(0); }, noTask},
        {"task list 244", [] { R::WriteI32(244); }, noTask},
        {"negative id", [] { R::WriteI32(-7); }, noTask},
        {"huge id", [] { R::WriteI32(0x7fffffff); }, noTask},
        {"route of 9 points",
         [&] {
             R::WriteI32(905);
             R::WriteI32(6);
             // Nine points would need 4 + 9 * 12 = 112 bytes, more than the 100 of the field. The
             // fields behind the list are still written, because the reader must pass over them
             // before it refuses the route.
             waypoints(9);
             R::WriteI32(0);
             R::WriteF32(1.0f);
             R::WriteF32(1.0f);
             R::WriteU8(0);
             R::WriteU8(0);
             R::WriteU8(0);
         },
         noTask},
        {"route of -1 points",
         [&] {
             R::WriteI32(905);
             R::WriteI32(6);
             // The count is signed, so a check against the upper limit alone would let this one
             // through.
             waypoints(-1);
             R::WriteI32(0);
             R::WriteF32(1.0f);
             R::WriteF32(1.0f);
             R::WriteU8(0);
             R::WriteU8(0);
             R::WriteU8(0);
         },
         noTask},
        {"car route of 9 points",
         [&] {
             R::WriteI32(721);
             R::WriteI32(-1);
             // The same bad count inside the driving record, which has other fields around the
             // list, so its reader is tested separately.
             waypoints(9);
             R::WriteF32(1.0f);
             R::WriteI32(0);
             R::WriteI32(0);
             R::WriteF32(1.0f);
             R::WriteI32(0);
         },
         noTask},
        {"anim route of 9 entries",
         [] {
             R::WriteI32(931);
             R::WriteI16(1);
             uint8_t route[420] = {};
             // Sets the first byte of the field, leaving the remaining 419 at zero. Unlike the two
             // point routes, this type is not refused: the task is built and the count cut down.
             route[0] = 9;
             R::WriteBytes(route, 420);
             R::WriteI16(0);
             R::WriteF32(0.0f);
             R::WriteF32(0.0f);
         },
         [](const CTask* t) {
             ASSERT_TRUE(t);
             // Fatal, so the cast on the next line is not reached with another type.
             ASSERT_EQ(t->GetTypeId(), 931);
             EXPECT_EQ(static_cast<const CTaskComplexPointRouteWithAnims*>(t)->PointCount(), 8) << "at most 8 taken";
         }},
        {"task list 64", [] { R::WriteI32(275); R::WriteI32(64); R::WriteI32(0); R::WriteI32(-1); }, noTask},
        {"task list -1", [] { R::WriteI32(275); R::WriteI32(-1); R::WriteI32(0); R::WriteI32(-1); }, noTask},
        {"task list 0x80000000",
         [] { R::WriteI32(275); R::WriteI32(INT32_MIN); R::WriteI32(0); R::WriteI32(-1); }, noTask},
        {"stale ped handle",
         [&] { R::WriteI32(917); R::WriteI32(stalePed); R::WriteI32(4); R::WriteVec3(point); },
         [](const CTask* t) {
             // A ped that is gone does not make the record worthless: the task is built with no
             // ped and is left to deal with that itself.
             ASSERT_NE(t, nullptr);
             EXPECT_EQ(static_cast<const CTaskComplexAvoidOthPed*>(t)->other, nullptr);
         }},
        {"ped handle outside the pool",
         [&] { R::WriteI32(917); R::WriteI32(outsidePool); R::WriteI32(4); R::WriteVec3(point); },
         [](const CTask* t) {
             ASSERT_NE(t, nullptr);
             EXPECT_EQ(static_cast<const CTaskComplexAvoidOthPed*>(t)->other, nullptr);
         }},
        {"negative vehicle handle", [] { R::WriteI32(709); R::WriteI32(-300); },
         [](const CTask* t) {
             ASSERT_NE(t, nullptr);
             // A negative handle must be turned away before it is used to find a slot; the driving
             // task then comes back without a vehicle.
             EXPECT_EQ(static_cast<const CTaskSimpleDriveCar*>(t)->vehicle, nullptr);
         }},
        {"entity of kind 3 outside the pool",
         [&] { R::WriteI32(911); R::WriteI32(3); R::WriteI32(outsidePool); },
         [](const CTask* t) {
             // The kind is a ped and a handle follows, so both are consumed although the handle
             // leads nowhere.
             ASSERT_NE(t, nullptr);
             EXPECT_EQ(static_cast<const CTaskComplexSmartFleeEntity*>(t)->entity, nullptr);
         }},
        // An object as the aim target: its kind alone, then the point and offset are read as they stand.
        {"aim at an object",
         [&] {
             R::WriteI32(1020);
             // No handle is written behind this kind. The exact point and offset checked below
             // show that the reader did not look for one.
             R::WriteI32(4);
             R::WriteVec3(point);
             R::WriteVec3(CVec3(0.5f, 0.5f, 0.5f));
         },
         [&](const CTask* t) {
             ASSERT_NE(t, nullptr);
             const auto* a = static_cast<const CTaskSimpleAimAndFire*>(t);
             EXPECT_EQ(a->targetEntity, nullptr);
             EXPECT_EQ(a->targetPoint.x, point.x);
             EXPECT_EQ(a->offset.y, 0.5f);
         }},
        {"face a building", [&] { R::WriteI32(920); R::WriteI32(1); R::WriteU8(1); R::WriteVec3(point); },
         [&](const CTask* t) {
             ASSERT_NE(t, nullptr);
             // Kind 1 also stands without a handle, so the byte and the point follow it directly.
             // The y value matches only if the reader went on in that order.
             EXPECT_EQ(static_cast<const CTaskComplexFaceTarget*>(t)->point.y, point.y);
         }},
        {"seek sub-type 8", [&] { R::WriteI32(907); R::WriteI32(8); R::WriteI32(3); R::WriteI32(goodPed); }, noTask},
        {"seek sub-type -1", [&] { R::WriteI32(907); R::WriteI32(-1); R::WriteI32(0); }, noTask},
        {"named anim with unterminated names",
         [&] {
             R::WriteI32(401);
             // Fills all 24 bytes with x and leaves no terminator, so the reader has to supply the
             // end itself.
             text(nullptr, 24);
             // Ends after three letters with rubbish behind the terminator. The name must stop at
             // the zero, or the block would not be found and no task would come back.
             const char block[16] = {'p', 'e', 'd', 0, 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
             R::WriteBytes(block, 16);
             R::WriteI32(0);
             R::WriteF32(4.0f);
             R::WriteI32(-1);
         },
         [](const CTask* t) {
             ASSERT_NE(t, nullptr);
             const auto* n = static_cast<const CTaskSimplePlayNamedAnim*>(t);
             // The last of the 24 bytes is given up for the terminator, which leaves 23
             // characters.
             EXPECT_EQ(std::strlen(n->animName), 23u);
             EXPECT_STREQ(n->blockName, "ped");
         }},
        {"named anim of a block not loaded",
         [&] {
             R::WriteI32(401);
             text("idle", 24);
             // A well-formed name that no loaded block has. The record is sound in every other
             // way, so the refusal must come from the failed block lookup.
             text("nosuchblock", 16);
             R::WriteI32(0);
             R::WriteF32(4.0f);
             R::WriteI32(-1);
         },
         noTask},
        {"named anim whose block name fills its field",
         [&] {
             R::WriteI32(401);
             text("idle", 24);
             // Sixteen x and no terminator in the block field. The anim name above survives being
             // cut, but a block name has to match a block, so here the answer is no task.
             text(nullptr, 16);
             R::WriteI32(0);
             R::WriteF32(4.0f);
             R::WriteI32(-1);
         },
         noTask},
        {"timed anim record of the anim tasks",
         [] {
             // Group, anim and the two blend rates, with no time among them. This type is missing
             // from the layout table, so this is the place where its record is spelled out.
             R::WriteI32(402);
             R::WriteI32(0);
             R::WriteI32(3);
             R::WriteF32(4.0f);
             R::WriteF32(-4.0f);
         },
         [](const CTask* t) {
             ASSERT_NE(t, nullptr);
             EXPECT_EQ(t->GetTypeId(), 402);
             EXPECT_EQ(static_cast<const CTaskSimplePlayAnimTimed*>(t)->animId, 3);
         }},
        {"climb of stage 9",
         [&] {
             R::WriteI32(254);
             R::WriteI32(0);
             R::WriteVec3(point);
             R::WriteF32(0.0f);
             R::WriteU8(0);
             // The middle one of the three closing bytes is the stage. A 9 is refused, and the
             // byte behind it is still written so that the reader has to finish the record first.
             R::WriteU8(9);
             R::WriteU8(0);
         },
         noTask},
        {"timed car entry without a vehicle",
         [&] {
             // The pending move state is a static that the factory takes up while it builds this
             // task. It is set inside the writer because the first run uses it up, and the second
             // mode needs it again.
             CScriptEngine::carEntryMoveState = 4;
             R::WriteI32(713);
             R::WriteI32(-1);
         },
         [](const CTask* t) {
             ASSERT_NE(t, nullptr);
             // No ped is being loaded in this test, so the task is returned to the caller. The
             // test for a ped being loaded covers the other path.
             ASSERT_EQ(t->GetTypeId(), 713);
             EXPECT_EQ(static_cast<const CTaskComplexEnterCarAsDriverTimed*>(t)->vehicle, nullptr);
             EXPECT_EQ(static_cast<const CTaskComplexEnterCarAsDriverTimed*>(t)->moveState, 4)
                 << "the script's pending move state";
             // Taking the pending state also resets it, so it serves one entry task and does not
             // leak into the next.
             EXPECT_EQ(CScriptEngine::carEntryMoveState, CScriptEngine::kDefaultCarEntryMoveState);
         }},
        {"escape entity",
         [&] {
             R::WriteI32(927);
             R::WriteI32(3);
             R::WriteI32(goodPed);
             R::WriteU8(1);
             // Floats run 1, 2, 3 and whole numbers 1, 2, 3, 4 in the saved order, so an exchange
             // within either group shows. A float read as a whole number shows as well: the bits
             // of 1.0 are 1065353216.
             R::WriteF32(1.0f);
             R::WriteI32(1);
             R::WriteI32(2);
             R::WriteI32(3);
             R::WriteF32(2.0f);
             R::WriteI32(4);
             R::WriteF32(3.0f);
         },
         [&](const CTask* t) {
             ASSERT_NE(t, nullptr);
             ASSERT_EQ(t->GetTypeId(), 927);
             const auto* escape = static_cast<const CTaskComplexEscapeEntity*>(t);
             EXPECT_EQ(escape->entity, other);
             EXPECT_EQ(escape->armed, 1);
             EXPECT_EQ(escape->safeDistance, 1.0f);
             EXPECT_EQ(escape->duration, 1);
             EXPECT_EQ(escape->drawInterval, 2);
             EXPECT_EQ(escape->fireInterval, 3);
             EXPECT_EQ(escape->vehicleDistance, 2.0f);
             EXPECT_EQ(escape->recheckInterval, 4);
             EXPECT_EQ(escape->moveThreshold, 3.0f);
             // Not part of the record; a loaded escape starts without it.
             EXPECT_EQ(escape->scream, 0);
         }},
        {"chat with an unterminated tag",
         [&] {
             R::WriteI32(1204);
             R::WriteI32(goodPed);
             // All 32 bytes are x, so the tag has no end of its own, and the values behind it must
             // still be found at their places.
             text(nullptr, 32);
             R::WriteU8(0);
             R::WriteF32(0.0f);
             R::WriteI8(0);
             R::WriteU8(0);
             R::WriteU8(0);
             R::WriteVec3(point);
         },
         [&](const CTask* t) {
             ASSERT_NE(t, nullptr);
             const auto* chat = static_cast<const CTaskComplexChatWithPartner*>(t);
             // One byte of the 32 goes to the terminator the reader adds, which leaves 31.
             EXPECT_EQ(std::strlen(chat->requesterTag), 31u);
             EXPECT_EQ(chat->partner, other);
         }},
    };
    for (const bool sync : {false, true}) {
        for (const Hostile& c : cases) {
            const std::string what = std::string(c.what) + (sync ? " sync" : " plain");
            SCOPED_TRACE(what);
            StartStream(sync);
            c.write();
            const size_t written = testkit::savestream::Bytes().size();
            WriteSentinel();
            testkit::savestream::ReadBack();
            TaskPtr back(CTaskFactory::CreateFromSave());
            // Holds for refused records too. A reader that returned at the first bad value would
            // leave the rest of the record to be read as the next task.
            EXPECT_EQ(testkit::savestream::Consumed(), written) << "the record is read whole";
            // The check may be given null, so those that expect a task test the pointer before
            // they cast it. A fatal failure inside returns from the check alone, and the sentinel
            // is still read afterwards.
            c.check(back.get());
            back.reset();
            ExpectSentinel(what);
        }
    }
}

// A stream that ends inside a record gives no task, whatever the type, and never a task built on the zeros read
// past the end.
// While the loader reads a ped's tasks, the timed car entry goes to that ped as a script order.
TEST_F(TaskFactoryTest, ATimedCarEntryIsGivenToThePedBeingLoaded)
{
    // The record names no vehicle; the test is about where the finished task goes and not about
    // what is in it.
    StartStream(false);
    R::WriteI32(713);
    R::WriteI32(-1);
    // A static that switches the factory to the loading path. It is set just before reading and
    // cleared straight after, ahead of the assertions, so that a failure cannot leave it set for
    // later tests.
    CSaveGame::currentLoadPed = ped;
    testkit::savestream::ReadBack();
    TaskPtr task(CTaskFactory::CreateFromSave());
    CSaveGame::currentLoadPed = nullptr;
    // The caller gets nothing because the task now belongs to the order in the ped's event queue.
    // Returning it as well would give it two owners.
    EXPECT_EQ(task, nullptr);
    // Looks up the order by its event type, 32, which is what makes the cast to the script order
    // class valid.
    const auto* order = static_cast<const CEventScriptOrder*>(ped->mind->eventQueue.FindByType(32));
    ASSERT_NE(order, nullptr);
    ASSERT_NE(order->task, nullptr);
    EXPECT_EQ(order->task->GetTypeId(), 713);
}

TEST_F(TaskFactoryTest, ATruncatedRecordGivesNoTask)
{
    for (const bool sync : {false, true}) {
        for (const RecordShape& shape : kShapes) {
            // Without fields the missing byte would fall in the type id, which is a different case
            // from a record cut short in its fields.
            if (!*shape.fields)
                continue;
            const std::string what = std::to_string(shape.type) + (sync ? " sync" : " plain");
            StartStream(sync);
            // The good record goes first here, since nothing could be read behind the cut. It
            // shows that the stream works up to that point.
            WriteSentinel();
            WriteZeroRecord(shape);
            std::vector<uint8_t> bytes = testkit::savestream::Bytes();
            // One byte is the smallest possible cut. For 110 the plain record shrinks from 16
            // bytes to 15, so the last float is incomplete while everything before it is sound.
            bytes.pop_back();
            // Reads from the shortened copy; reading back the original buffer would still find the
            // last byte.
            testkit::savestream::StartReading(bytes);
            {
                TaskPtr first(CTaskFactory::CreateFromSave());
                ASSERT_NE(first, nullptr) << what;
            }
            TaskPtr back(CTaskFactory::CreateFromSave());
            EXPECT_EQ(back, nullptr) << what;
            // The stream has to report the failure too, so that a loader can tell a save that
            // ended early from a record that was refused.
            EXPECT_TRUE(CSerialStream::failed) << what;
        }
    }
}

TEST_F(TaskFactoryTest, TextFieldsAreWrittenZeroPadded)
{
    char stale[24];
    // The buffer is filled with z and then given a short name, so 19 bytes of old contents remain
    // behind the terminator. The writer must replace them with zeros instead of copying the buffer
    // as it is.
    std::memset(stale, 'z', sizeof stale);
    std::memcpy(stale, "walk", 5);
    StartStream(false);
    R::WriteText(stale, 24);
    // Longer than its field, so 15 characters and a terminator are to be kept.
    R::WriteText("a name longer than the sixteen bytes", 16);
    ASSERT_EQ(testkit::savestream::Bytes().size(), 40u);
    EXPECT_STREQ(reinterpret_cast<const char*>(testkit::savestream::Bytes().data()), "walk");
    // Starts behind the terminator at offset 4, which the string comparison has already covered,
    // and runs to the end of the 24-byte field.
    for (size_t i = 5; i < 24; ++i)
        EXPECT_EQ(testkit::savestream::Bytes()[i], 0) << i;
    // The second field starts at offset 24. Building a string stops at the first zero, so equality
    // with the 15 characters shows that the sixteenth byte is the terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(testkit::savestream::Bytes().data() + 24)),
              std::string("a name longer t"));
}

} // namespace
