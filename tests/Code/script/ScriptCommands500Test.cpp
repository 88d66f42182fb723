/*
 * Runs short scripts, assembled in memory, through the script engine and checks what the commands
 * numbered 500 to 599 do to peds, cars, pickups, messages and other world state. A test chains
 * operands onto a ScriptCode, and Run loads it, starts a thread at label "s" and plays one frame.
 * Commands 2503 and 2504 carry answers back: the first appends a value to g_trace, the second the
 * outcome of the last condition. Much of the state touched is static and shared by the program, so
 * a test that lends it a local object or changes a table has to put the old contents back before
 * it ends.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Code/Core/GameRandom.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/RespawnPoints.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/GangInfo.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptResourceList.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "Code/worldfx/Markers.h"
#include "testkit/CoronaRecorder.h"
#include "testkit/ExplosionLog.h"
#include "testkit/WorldEffectsLog.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using scripttest::FloatOf;
using scripttest::g_trace;
using scripttest::ScriptFixture;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

// The three globals are four apart, the size of one 32-bit value, so a result written to one does
// not run into the next.
constexpr uint16_t kSc500Var = 16;   // a result global
constexpr uint16_t kSc500X = 20;     // position operands of the corona loop
constexpr uint16_t kSc500Y = 24;

// WriteGlobalInt takes an integer, so a float operand is passed as its bit pattern. Copying the
// bytes keeps the pattern, where a cast would convert the number: 6.0f must arrive as 0x40C00000
// and not as 6.
int32_t Sc500Bits(float f)
{
    int32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Animation group names compared without regard to case.
bool Sc500SameGroupName(const char* a, const char* b)
{
    // The names sit in fields of fixed size, so the loop is bounded by that size and does not rely
    // on a terminator.
    for (int32_t i = 0; i < CAnimLibrary::kGroupNameSize; ++i) {
        // The casts matter because tolower is undefined for negative values, which a plain char
        // can hold.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
        // Both characters are equal here, so a zero in one is a zero in the other and both names
        // end together.
        if (a[i] == 0)
            return true;
    }
    // Reached when the names fill the whole field without a terminator and no character differed.
    return true;
}

// Commands 500-599 over flat ground at height 2, with a car model whose cars are made directly.
class Sc500Test : public ScriptFixture, public PedTestWorld {
protected:
    static constexpr int32_t kCarModel = 400;

    // The world is built first, then the script engine, then the lists the scripts write to. The
    // car definition gets its collision shape before it is registered, so that Car can build cars
    // on it. The ground height of 2 is the number behind the expected heights where a script
    // passes z as -100.
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        CMissionCleanupList::Init();
        CScriptResourceList::Init();
        MarkerLog::Clear();
        carShape.box.Set(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
        carShape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 2.5f);
        carDef.vehicleType = 0;
        carDef.SetCollision(&carShape, false);
        // The store keeps a plain pointer to a member of this fixture, so TearDown has to empty
        // the slot before the fixture goes away.
        CModelDefStore::ms_models[kCarModel] = &carDef;
        Ground(2.0f);
    }
    void TearDown() override
    {
        // Each car leaves the world grid before it is deleted, otherwise the grid would keep a
        // dangling pointer. This happens while the car model is still registered.
        for (CCarEntity* car : cars) {
            CWorldGrid::RemoveEntity(car);
            delete car;
        }
        CModelDefStore::ms_models[kCarModel] = nullptr;
        MarkerLog::Clear();
        CMissionCleanupList::Init();
        CScriptResourceList::Init();
        ScriptFixture::TearDown();
        TearDownWorld();
    }

    // Makes a car that the fixture owns and TearDown deletes, so tests must not delete it. The
    // matrix is created up front because the attitude test writes m_matrix->up directly.
    CCarEntity* Car(const CVec3& at)
    {
        CCarEntity* car = new CCarEntity(kCarModel, 2, true);
        car->EnsureMatrix();
        car->SetPosition(at);
        CWorldGrid::AddEntity(car);
        cars.push_back(car);
        return car;
    }
    // Sets the vehicle pointer and the flag together, since a ped counts as riding by both. The
    // ped's own position is left alone, which lets a test tell whether a command measures from the
    // ped or from its vehicle.
    void Seat(CPedEntity* ped, CVehicleEntity* vehicle)
    {
        ped->SetVehicle(vehicle);
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    }
    static int32_t Handle(const CPedEntity* ped) { return CEntityPools::PedHandle(ped); }
    static int32_t Handle(const CVehicleEntity* v) { return CEntityPools::VehicleHandle(v); }
    // The handle is taken while the ped exists and returned after it is deleted, so it has the
    // form of a real handle but names no living ped.
    static int32_t StalePedHandle()
    {
        CPedEntity* gone = new CPedEntity(4);
        const int32_t handle = Handle(gone);
        delete gone;
        return handle;
    }
    // The car never enters the world grid or the cars list, so deleting it here leaves nothing for
    // TearDown to clean up.
    static int32_t StaleCarHandle()
    {
        CCarEntity* gone = new CCarEntity(kCarModel, 2, true);
        const int32_t handle = Handle(gone);
        delete gone;
        return handle;
    }

    // Runs `code` (labelled "s") once in a thread of its own.
    CScriptThread* Run(ScriptCode& code, bool mission = false)
    {
        // The wait parks the thread after its commands, so the frame ends with the thread still
        // alive and the returned pointer can be compared with recorded owners. The ending is
        // appended to the caller's object, so a ScriptCode should be passed here once.
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        CScriptThread* t = StartAt(layout, file, "s");
        // Set between starting the thread and the frame, so the commands already run with the
        // right mission state.
        t->isMission = mission ? 1 : 0;
        // Cleared just before the frame, so the trace holds this script's answers alone. A test
        // that needs a traced value after another Run has to copy it first.
        g_trace.clear();
        Frame();
        return t;
    }
    // The traced values as floats.
    static std::vector<float> TracedFloats()
    {
        std::vector<float> out;
        for (int32_t bits : g_trace)
            out.push_back(FloatOf(bits));
        return out;
    }
    // Called at the end of a test, so that a command which misread its operands fails the test
    // even if the checked values came out right. The engine's last error text is printed with the
    // failure.
    void ExpectNoScriptError() { EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError; }

    CCollisionShape carShape;
    CVehicleModelDef carDef;
    std::vector<CCarEntity*> cars;
    ScriptFile file;
    ScriptFileLayout layout;
};

// 520 and 521 draw from the engine's seeded generator: 520 scales one draw between min and max (min = max gives it
// exactly), 521 takes the low 16 bits over the span and never reaches max; the same seed gives the same numbers.
TEST_F(Sc500Test, RandomNumbersFromTheSeededGenerator)
{
    // With ten possible values, 200 draws are enough for this seed to show both 0 and 9, which the
    // range checks below depend on.
    constexpr int32_t kDraws = 200;
    ScriptCode code;
    code.Label("s");
    for (int32_t i = 0; i < kDraws; ++i)
        code.Op(521).Int(0).Int(10).Global(kSc500Var).Op(2503).Global(kSc500Var);
    // An empty span still has to give min, here 7, and the replay below shows that the command
    // uses up a draw all the same.
    code.Op(521).Int(7).Int(7).Global(kSc500Var).Op(2503).Global(kSc500Var);
    code.Op(521).Int(-3).Int(-1).Global(kSc500Var).Op(2503).Global(kSc500Var);
    code.Op(520).Float(1.0f).Float(1.0f).Global(kSc500Var).Op(2503).Global(kSc500Var);
    code.Op(520).Float(-2.0f).Float(6.0f).Global(kSc500Var).Op(2503).Global(kSc500Var);
    code.Wait(1000).EndThread();
    file = Script(code);
    layout = Load(file);
    StartAt(layout, file, "s");
    // Seeded after loading and starting the thread and right before the frame, so the first draw
    // of the script is the first draw of the seed.
    GameRandomSeed(1234);
    Frame();
    // 200 draws from the loop plus the four single commands after it make 204 values.
    ASSERT_EQ(g_trace.size(), static_cast<size_t>(kDraws + 4));

    // The same seed is replayed from C++ in the order of the script's commands. Adding or moving a
    // random command in the script means changing this replay too.
    GameRandomSeed(1234);
    std::set<int32_t> seen;
    for (int32_t i = 0; i < kDraws; ++i) {
        EXPECT_EQ(g_trace[i], GameRandomBelow(10)) << "draw " << i;
        seen.insert(g_trace[i]);
    }
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 9) << "max itself is never returned";
    EXPECT_EQ(g_trace[kDraws], 7) << "min = max";
    // Throws away the draw that the 7 to 7 command used, to keep the replay in step.
    GameRandom();
    // The span is -1 - (-3) = 2, so the draw is 0 or 1 and the result -3 or -2, never the maximum
    // -1.
    EXPECT_EQ(g_trace[kDraws + 1], -3 + GameRandomBelow(2));
    EXPECT_EQ(FloatOf(g_trace[kDraws + 2]), 1.0f);
    // Skips the draw behind the 1.0 to 1.0 command, whose result does not depend on it.
    GameRandom();
    const float wide = FloatOf(g_trace[kDraws + 3]);
    EXPECT_GE(wide, -2.0f);
    EXPECT_LT(wide, 6.0f);
    // The last value is checked by starting over: 200 loop draws and three single ones come before
    // it, so 203 are skipped. The next unit draw is scaled by the span 6 - (-2) = 8 and moved up
    // from -2.
    GameRandomSeed(1234);
    for (int32_t i = 0; i < kDraws + 3; ++i)
        GameRandom();
    EXPECT_FLOAT_EQ(wide, -2.0f + 8.0f * GameRandomUnit());
    ExpectNoScriptError();
}

// 547: health 0 posts the script-order death (the dying task) for any ped, a player is held to the player's maximum
// health, another ped takes the value and a maximum of 100 rises with it; 550 reads the health back, truncated.
TEST_F(Sc500Test, PedHealthSetKilledAndRead)
{
    CPedEntity* player = Ped(0, CVec3(0.0f, 0.0f, 3.0f));
    CPlayerRecord::ms_players[0].ped = player;
    // Differs on purpose from the maximum of 100 that the player's ped gets below, so the clamp
    // shows which of the two is used: a request for 150 ends at 120.
    CPlayerRecord::ms_players[0].maxHealth = 120;
    // One row sets a starting maximum and a requested health, then gives the health and maximum
    // expected afterwards. A ped maximum of exactly 100 follows the value down as well as up (40
    // gives 40), while 120 stays. In the killed rows the health does not change, because the
    // command posts an event and leaves the number alone.
    struct Case {
        const char* what;
        int32_t type;
        float maxHealth;
        int32_t health;
        float expectHealth, expectMax;
        bool dies;
    } cases[] = {
        {"a street ped with maximum 100", 4, 100.0f, 150, 150.0f, 150.0f, false},
        {"a street ped with maximum 120", 4, 120.0f, 150, 150.0f, 120.0f, false},
        {"a street ped lowered", 4, 100.0f, 40, 40.0f, 40.0f, false},
        {"the player above its maximum", 0, 100.0f, 150, 120.0f, 100.0f, false},
        {"the player below its maximum", 0, 100.0f, 90, 90.0f, 100.0f, false},
        {"a street ped killed", 4, 100.0f, 0, 77.5f, 100.0f, true},
        {"the player killed", 0, 100.0f, 0, 77.5f, 100.0f, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CPedEntity* ped = k.type == 0 ? player : Ped(k.type, CVec3(5.0f, 5.0f, 3.0f));
        // A start value with a fraction serves two checks: it shows that killing leaves the health
        // untouched, and that 550 cuts 77.5 to 77.
        ped->health = 77.5f;
        ped->maxHealth = k.maxHealth;
        ASSERT_NE(ped->mind, nullptr);
        // The player ped is used by several rows, so an order left from an earlier row must not be
        // mistaken for this one's.
        ped->mind->eventQueue.FlushAll(false);
        ScriptCode code;
        code.Label("s").Op(547).Int(Handle(ped)).Int(k.health).Op(550).Int(Handle(ped)).Global(kSc500Var);
        code.Op(2503).Global(kSc500Var);
        Run(code);
        EXPECT_FLOAT_EQ(ped->health, k.expectHealth);
        EXPECT_FLOAT_EQ(ped->maxHealth, k.expectMax);
        EXPECT_EQ(g_trace, (std::vector<int32_t>{static_cast<int32_t>(k.expectHealth)}));
        EXPECT_EQ(ped->mind->eventQueue.HasScriptOrderOfTaskType(217), k.dies);
        ped->mind->eventQueue.FlushAll(false);
    }

    ScriptCode stale;
    const int32_t gone = StalePedHandle();
    // The global is first set to -9, a value 550 would not give here, so an untouched result can
    // be told from a written zero.
    stale.Label("s").Op(4).Global(kSc500Var).Int(-9).Op(547).Int(gone).Int(0);
    stale.Op(550).Int(gone).Global(kSc500Var).Op(2503).Global(kSc500Var);
    Run(stale);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{-9})) << "a stale ped leaves the result alone";
    ExpectNoScriptError();
}

// 514-519: a ped (or the vehicle it sits in) within rx, ry (and rz) of a car, bounds inside, by any means, on foot,
// in a vehicle; stale handles give false. A marker operand asks for rings centred on the car.
TEST_F(Sc500Test, PedNearACarByMeans)
{
    CCarEntity* car = Car(CVec3(10.0f, 10.0f, 5.0f));
    // One unit from the first car in x and y and half a unit in z, so a rider in this car is near
    // it by each of the six commands that accept riding.
    CCarEntity* other = Car(CVec3(11.0f, 9.0f, 5.5f));
    CPedEntity* walker = Ped(4, CVec3(0.0f, 0.0f, 0.0f));
    CPedEntity* rider = Ped(4, CVec3(-20.0f, -20.0f, 3.0f));
    Seat(rider, other);
    // The result string has one digit per command, from 514 to 519. The first three test x and y,
    // the last three add z, and each group goes any means, on foot, in a vehicle. With radii 2, 2
    // and 1 the corner row is off by exactly 2, 2 and 1 and still counts, while the row above the
    // car is 3 off in z and fails the last three.
    struct Case {
        const char* what;
        int32_t ped, car;
        CVec3 walkerAt;
        const char* results;   // 514 515 516 517 518 519
    } cases[] = {
        {"on foot beside it", Handle(walker), Handle(car), {11.0f, 11.0f, 5.5f}, "110110"},
        {"on foot on the corner", Handle(walker), Handle(car), {12.0f, 8.0f, 6.0f}, "110110"},
        {"on foot above it", Handle(walker), Handle(car), {11.0f, 11.0f, 8.0f}, "110000"},
        {"on foot away", Handle(walker), Handle(car), {12.5f, 10.0f, 5.0f}, "000000"},
        {"in a car beside it", Handle(rider), Handle(car), {0.0f, 0.0f, 0.0f}, "101101"},
        {"a stale ped", StalePedHandle(), Handle(car), {11.0f, 11.0f, 5.5f}, "000000"},
        {"a stale car", Handle(walker), StaleCarHandle(), {11.0f, 11.0f, 5.5f}, "000000"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        walker->GetFullMatrix().position = k.walkerAt;
        ScriptCode code;
        code.Label("s");
        for (uint16_t op = 514; op <= 519; ++op) {
            code.Op(op).Int(k.ped).Int(k.car).Float(2.0f).Float(2.0f);
            // Commands from 517 on take a third radius. Without it the marker operand would be
            // read as that radius and the operands after it would shift.
            if (op >= 517)
                code.Float(1.0f);
            code.Int(0).Op(2504);
        }
        Run(code);
        std::vector<int32_t> expected;
        for (const char* c = k.results; *c; ++c)
            expected.push_back(*c - '0');
        EXPECT_EQ(g_trace, expected);
    }
    EXPECT_EQ(MarkerLog::RingCount(), 0) << "marker operand 0";

    // The car is put far below the ground to check the ring height. Its rings are expected at 4,
    // which is 2 above the ground, while the other car's ring stays at the car's own 5.5.
    car->SetPosition(CVec3(10.0f, 10.0f, -150.0f));
    ScriptCode marked;
    // Rings do not wait for the condition to hold. The walker is still at (11, 11), which is 2
    // away from the other car in y against a radius of 1, and yet that command has to ask for its
    // ring.
    marked.Label("s").Op(514).Int(Handle(walker)).Int(Handle(car)).Float(3.0f).Float(1.5f).Int(1);
    marked.Op(517).Int(Handle(walker)).Int(Handle(other)).Float(2.0f).Float(1.0f).Float(1.0f).Int(1);
    marked.Op(517).Int(Handle(walker)).Int(Handle(car)).Float(2.0f).Float(1.0f).Float(1.0f).Int(1);
    marked.Op(515).Int(Handle(walker)).Int(StaleCarHandle()).Float(2.0f).Float(1.0f).Int(1);
    Run(marked);
    // The half sizes of a ring are the x and y radii of its command.
    struct Ring {
        CVec3 at;
        float hx, hy;
    } rings[] = {
        {{10.0f, 10.0f, 4.0f}, 3.0f, 1.5f},
        {{11.0f, 9.0f, 5.5f}, 2.0f, 1.0f},
        {{10.0f, 10.0f, 4.0f}, 2.0f, 1.0f},
    };
    ASSERT_EQ(MarkerLog::RingCount(), 3) << "no rings for a stale car";
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const MarkerLog::Ring& q = MarkerLog::Rings()[i];
        EXPECT_EQ(q.position, rings[i].at);
        EXPECT_FLOAT_EQ(q.halfX, rings[i].hx);
        EXPECT_FLOAT_EQ(q.halfY, rings[i].hy);
    }
    // The two rings come from the same command number with the same radii, so distinct owner ids
    // show that they do not replace each other.
    EXPECT_NE(MarkerLog::Rings()[1].ownerId, MarkerLog::Rings()[2].ownerId);
    ExpectNoScriptError();
}

// 500 on its side or roof (up z at most 0.3), 525 not upside down (up z at least 0); 522 door lock, 534 the
// automobile flag bit 0, 548 and 551 health, 553 colours, 523 blows the car up and 578 sets the bomb kind (its other bits kept) with the
// current player as owner; stale handles change nothing and give false.
TEST_F(Sc500Test, CarAttitudeLocksHealthColoursAndBombs)
{
    CCarEntity* car = Car(CVec3(10.0f, 10.0f, 5.0f));
    const int32_t c = Handle(car);
    struct Attitude {
        const char* what;
        float upZ;
        int32_t onSide, notUpsideDown;
    } attitudes[] = {
        {"upright", 1.0f, 0, 1}, {"tilted", 0.31f, 0, 1}, {"on its side", 0.3f, 1, 1},
        {"level on its side", 0.0f, 1, 1}, {"on its roof", -0.8f, 1, 0},
    };
    for (const Attitude& a : attitudes) {
        SCOPED_TRACE(a.what);
        // The y part makes up the length, so the vector stays a unit vector whatever z is tested:
        // -0.8 goes with 0.6. The rows 0.31 and 0.3 sit on either side of the limit for lying on
        // its side.
        car->m_matrix->up = CVec3(0.0f, std::sqrt(1.0f - a.upZ * a.upZ), a.upZ);
        ScriptCode code;
        code.Label("s").Op(500).Int(c).Op(2504).Op(525).Int(c).Op(2504);
        Run(code);
        EXPECT_EQ(g_trace, (std::vector<int32_t>{a.onSide, a.notUpsideDown}));
    }
    // Back to upright, so the commands below act on a car in a normal attitude.
    car->m_matrix->up = CVec3(0.0f, 0.0f, 1.0f);

    CPedEntity* player = Ped(0, CVec3(0.0f, 0.0f, 3.0f));
    CPlayerRecord::ms_players[0].ped = player;
    // High bits are set beforehand to see whether 578 keeps them. The kind given is 11, binary
    // 1011; its low three bits, 011, join 0x60 to make 0x63 and the 8 does not arrive.
    car->bombState = 0x60;
    ScriptCode code;
    code.Label("s").Op(522).Int(c).Int(2).Op(534).Int(c).Int(1).Op(548).Int(c).Int(321);
    code.Op(551).Int(c).Global(kSc500Var).Op(2503).Global(kSc500Var);
    code.Op(553).Int(c).Int(300).Int(7).Op(578).Int(c).Int(11);
    Run(code);
    EXPECT_EQ(car->doorLock, 2);
    EXPECT_TRUE(car->carFlags & CCarEntity::kCarFlagScript0);
    EXPECT_FLOAT_EQ(car->health, 321.0f);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{321}));
    // A colour is held in a byte, so 300 ends as 44.
    EXPECT_EQ(car->colours[0], 300 & 0xFF);
    EXPECT_EQ(car->colours[1], 7);
    EXPECT_EQ(car->bombState, 0x63);
    EXPECT_EQ(car->bombOwner, player);

    // Close to the next whole number, so rounding would show: 655 instead of the expected 654.
    car->health = 654.9f;
    ScriptCode off;
    off.Label("s").Op(534).Int(c).Int(0).Op(551).Int(c).Global(kSc500Var).Op(2503).Global(kSc500Var);
    Run(off);
    EXPECT_FALSE(car->carFlags & CCarEntity::kCarFlagScript0);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{654}));

    CCarEntity* doomed = Car(CVec3(-10.0f, -10.0f, 5.0f));
    // The wreck check below means something only if the car can be damaged in the first place.
    ASSERT_TRUE(doomed->HasVehicleFlag(VehicleFlag::canBeDamaged));
    ScriptCode blow;
    blow.Label("s").Op(523).Int(Handle(doomed));
    Run(blow);
    EXPECT_EQ(doomed->GetStatus(), VEHICLE_STATUS_WRECKED);
    EXPECT_FLOAT_EQ(doomed->health, 0.0f);

    const int32_t gone = StaleCarHandle();
    ScriptCode stale;
    // Both conditions have to answer 0 for the stale car, and the global keeps its -9 because 551
    // writes nothing.
    stale.Label("s").Op(4).Global(kSc500Var).Int(-9).Op(500).Int(gone).Op(2504).Op(525).Int(gone).Op(2504);
    stale.Op(522).Int(gone).Int(3).Op(534).Int(gone).Int(1).Op(548).Int(gone).Int(1).Op(553).Int(gone).Int(1).Int(1);
    stale.Op(578).Int(gone).Int(1).Op(523).Int(gone).Op(551).Int(gone).Global(kSc500Var).Op(2503).Global(kSc500Var);
    Run(stale);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{0, 0, -9}));
    // Command 578 stored the player in this field as a tracked reference. It is untracked here,
    // before TearDown deletes the car that contains the field.
    UntrackRef(car->bombOwner);
    ExpectNoScriptError();
}

// 572 binds the lower-cased name to model 289 + slot and records the model as this thread's; slots outside 1..10
// do nothing; 573 asks whether the slot's model is loaded; 583 and 585 hold and release a model only while no
// other thread holds it; 584 asks whether it is loaded.
TEST_F(Sc500Test, SpecialCharactersAndModelRequests)
{
    // Slot 1 maps to model 289 + 1 = 290, where this local definition is registered. The store's
    // slot is emptied again before the definition goes out of scope.
    CPedModelDef special;
    special.SetName("someone");
    CModelDefStore::ms_models[290] = &special;
    ScriptCode code;
    // Slots 0 and 11 lie just outside the valid range on either side. They must leave no entry
    // behind, which the count of one below confirms.
    code.Label("s").Op(572).Int(1).ShortText("BIGBOSS").Op(572).Int(0).ShortText("NOBODY");
    code.Op(572).Int(11).ShortText("NOBODY").Op(573).Int(1).Op(2504).Op(573).Int(11).Op(2504);
    code.Op(584).Int(kPedModel).Op(2504);
    CScriptThread* t = Run(code);
    EXPECT_STREQ(special.name, "bigboss");
    EXPECT_TRUE(CScriptResourceList::IsHeld(290, 2));
    int32_t held = 0;
    // An entry with a negative id is skipped as empty. The remaining ones of kind 2 are models,
    // and the single one must belong to the thread that ran the script.
    for (const CScriptResourceEntry& e : CScriptResourceList::entries)
        if (e.id >= 0 && e.kind == 2) {
            ++held;
            EXPECT_EQ(e.owner, t);
        }
    EXPECT_EQ(held, 1) << "slots 0 and 11 record nothing";
    EXPECT_EQ(g_trace, (std::vector<int32_t>{0, 0, 0}));
    CModelDefStore::ms_models[290] = nullptr;

    // Another thread holds model 300 too: this thread's release keeps it held for that one.
    CScriptThread other;
    ScriptCode hold;
    hold.Label("s").Op(583).Int(300).Op(585).Int(300).Wait(1000).EndThread();
    file = Script(hold);
    layout = Load(file);
    // Added before the frame, so the other holder is already there when 585 runs. The list holds a
    // pointer to a local thread, so the entry is removed by hand below.
    CScriptResourceList::Add(300, 2, &other);
    StartAt(layout, file, "s");
    Frame();
    EXPECT_TRUE(CScriptResourceList::IsHeld(300, 2));
    CScriptResourceList::Remove(300, 2, &other);
    // With the other holder gone, the same two commands must leave the model unheld. An entry
    // forgotten by the first script would also be caught here, since it would keep the model held.
    ScriptCode release;
    release.Label("s").Op(583).Int(300).Op(585).Int(300);
    Run(release);
    EXPECT_FALSE(CScriptResourceList::IsHeld(300, 2));
    ExpectNoScriptError();
}

// 591 requests a corona for this frame; repeated by one command site at one position its owner id stays the same
// frame after frame, so one corona stays alive; another site or another position is another corona.
TEST_F(Sc500Test, CoronasKeptAliveByTheirCommandSite)
{
    CCoronaRecorder recorder;
    std::vector<CCoronaRecorder::CRequest> coronas;
    // The frame's requests, then a new frame.
    const auto takeFrame = [&] {
        // The requests are copied out before the recorder is cleared, so the three frames can be
        // compared afterwards. Two commands run per frame, so index 2 * frame + site finds a
        // request.
        for (const CCoronaRecorder::CRequest& r : recorder.Requests())
            coronas.push_back(r);
        CCoronaRecorder::Clear();
    };

    ScriptCode code;
    // The position comes from globals set once before the loop label. The test can therefore move
    // the corona between frames without the script writing the old position back.
    code.Label("s").Op(4).Global(kSc500X).Float(5.0f).Op(4).Global(kSc500Y).Float(-7.0f).Label("loop");
    code.Op(591).Global(kSc500X).Global(kSc500Y).Float(-100.0f).Float(1.25f).Int(3).Int(0x102).Int(10).Int(20).Int(300);
    code.Op(591).Float(5.0f).Float(-7.0f).Float(9.0f).Float(2.0f).Int(1).Int(0).Int(1).Int(2).Int(3);
    // A wait of zero gives up the rest of the frame, so each frame makes one pass through both
    // corona commands.
    code.Wait(0).Jump("loop");
    file = Script(code);
    layout = Load(file);
    StartAt(layout, file, "s");
    Frame();
    takeFrame();
    Frame();
    takeFrame();
    // Changes x from 5 to 6 for the third frame, with the command site staying the same, so a new
    // id can come only from the position.
    CScriptEngine::WriteGlobalInt(kSc500X, Sc500Bits(6.0f));
    Frame();
    takeFrame();

    ASSERT_EQ(coronas.size(), 6u);
    const CCoronaRecorder::CRequest& first = coronas[0];
    EXPECT_EQ(first.entity, nullptr);
    EXPECT_EQ(first.colour.r, 10);
    EXPECT_EQ(first.colour.g, 20);
    // Operands are cut to a byte: 300 becomes 44 here, and the flare operand 0x102 becomes 2
    // below.
    EXPECT_EQ(first.colour.b, 300 & 0xFF);
    EXPECT_EQ(first.colour.a, 255);
    EXPECT_EQ(first.position, CVec3(5.0f, -7.0f, 2.0f)) << "z at -100 is the ground";
    EXPECT_EQ(first.texture, 3);
    EXPECT_FLOAT_EQ(first.size, 1.25f);
    EXPECT_FLOAT_EQ(first.range, 450.0f);
    EXPECT_FLOAT_EQ(first.angle, 0.0f);
    EXPECT_FLOAT_EQ(first.pullIn, 1.5f);
    EXPECT_FLOAT_EQ(first.fadeSpeed, 15.0f);
    EXPECT_EQ(first.flareType, 2) << "the flare byte";
    EXPECT_EQ(first.reflectionType, 1) << "the script-corona mark";
    EXPECT_EQ(coronas[1].position, CVec3(5.0f, -7.0f, 9.0f));

    EXPECT_EQ(coronas[2].id, first.id) << "the same site and position next frame";
    EXPECT_EQ(coronas[3].id, coronas[1].id);
    EXPECT_NE(coronas[1].id, first.id) << "another command site";
    EXPECT_NE(coronas[4].id, first.id) << "another position";
    EXPECT_EQ(coronas[4].position.x, 6.0f);
    ExpectNoScriptError();
}

// 581 gives a ped the animation group named without regard to case; a name that no group has leaves the group.
TEST_F(Sc500Test, AnimationGroupByName)
{
    // The test works with group 5, so at least six groups have to be loaded.
    ASSERT_GT(CAnimLibrary::GroupCount(), 5);
    const CAnimGroupDef* def = CAnimLibrary::GetGroupDefinition(5);
    ASSERT_NE(def, nullptr);
    // The length is bounded because a name may fill its field without a terminator.
    std::string upper(def->name, strnlen(def->name, CAnimLibrary::kGroupNameSize));
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Several groups can carry the same name, and the command is expected to pick the first. The
    // search ends at index 5 at the latest, where the name matches itself.
    int32_t first = 0;
    while (!Sc500SameGroupName(CAnimLibrary::GetGroupDefinition(first)->name, def->name))
        ++first;

    CPedEntity* ped = Ped(4, CVec3(1.0f, 1.0f, 3.0f));
    ped->animGroup = 2;
    ScriptCode code;
    code.Label("s").Op(581).Int(Handle(ped)).LongText(upper);
    Run(code);
    EXPECT_EQ(ped->animGroup, first);

    ped->animGroup = 2;
    ScriptCode unknown;
    // The second command pairs a valid name with a stale ped, so both ways of failing run in one
    // script and neither may raise a script error.
    unknown.Label("s").Op(581).Int(Handle(ped)).LongText("nosuchgroup").Op(581).Int(StalePedHandle()).LongText(upper);
    Run(unknown);
    EXPECT_EQ(ped->animGroup, 2);
    ExpectNoScriptError();
}

// The player's ped handle (501), the forced restart cancelled (502), the police backing off (503), square roots
// (507), explosions (524), pickups (531-533), queued big messages (535), the car-control flag (545), footpath
// switches (554, 555), gang weapons (567), touching an object (571), remote control (577), the cutscene offset
// (580), the clock stored and restored (595, 596), the player playing (598), and the rows without effect reading
// their operands.
TEST_F(Sc500Test, PlayerWorldAndMessageCommands)
{
    CPedEntity* player = Ped(0, CVec3(0.0f, 0.0f, 3.0f));
    CPlayerRecord& record = CPlayerRecord::ms_players[0];
    record.ped = player;
    CWantedState wanted;
    // The player's own wanted state is set aside and a local one lent in its place. It has to be
    // put back before the test ends, or the record would point into a dead stack frame.
    CWantedState* lentWanted = record.playerData.wanted;
    record.playerData.wanted = &wanted;
    // An unrelated flag is set so the test can see that 503 touches bit 0 alone: 0x10 becomes 0x11
    // and later 0x10 again.
    wanted.flags = 0x10;
    CCarEntity* police = Car(CVec3(10.0f, 10.0f, 5.0f));
    // This bit marks the car as police. The civilian car gets the same speed without it, which
    // shows that 503 stops police cars and leaves others moving.
    police->vehicleFlags |= 1;
    police->moveSpeed = CVec3(0.3f, 0.0f, 0.0f);
    CCarEntity* civilian = Car(CVec3(-10.0f, 10.0f, 5.0f));
    civilian->moveSpeed = CVec3(0.3f, 0.0f, 0.0f);
    CRespawnPoints::SetForcedRestart(CVec3(1.0f, 2.0f, 3.0f), 0.0f);

    ScriptCode code;
    code.Label("s").Op(501).Int(0).Global(kSc500Var).Op(2503).Global(kSc500Var).Op(502).Op(503).Int(0).Int(1);
    code.Op(507).Float(6.25f).Global(kSc500Var).Op(2503).Global(kSc500Var);
    code.Op(524).Float(1.0f).Float(2.0f).Float(3.0f).Int(7);
    // These commands change nothing but must still consume the right number of operands. If one
    // read too few or too many, the following command would be misread and the closing 55 would
    // not reach the trace.
    code.Op(540).Op(561).Op(565).Int(1).Int(2).Int(3).Op(566).Int(1).Int(2).Op(592).Op(2503).Int(55);
    Run(code);
    ASSERT_EQ(g_trace.size(), 3u);
    EXPECT_EQ(g_trace[0], Handle(player));
    EXPECT_FLOAT_EQ(FloatOf(g_trace[1]), 2.5f);
    EXPECT_EQ(g_trace[2], 55) << "the rows without effect read their operands";
    EXPECT_EQ(CRespawnPoints::forcedRestart, 0);
    EXPECT_EQ(wanted.flags, 0x11);
    EXPECT_EQ(police->moveSpeed, CVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(civilian->moveSpeed, CVec3(0.3f, 0.0f, 0.0f));
    EXPECT_EQ(ExplosionLog::Last().kind, 7);
    EXPECT_EQ(ExplosionLog::Last().position, CVec3(1.0f, 2.0f, 3.0f));
    ScriptCode back;
    back.Label("s").Op(503).Int(0).Int(0);
    Run(back);
    EXPECT_EQ(wanted.flags, 0x10);
    record.playerData.wanted = lentWanted;

    // Pickups: z at -100 is 0.5 above the ground; a table model naming nothing makes none.
    CPickupManager::Init();
    ScriptCode pickups;
    pickups.Label("s").Op(531).Int(kPedModel).Int(3).Float(4.0f).Float(5.0f).Float(-100.0f).Global(kSc500Var);
    // The negative model operand refers to the script file's own table of model names, so -1 means
    // entry 1, a name no model has. The expected answer is the handle -1.
    pickups.Op(2503).Global(kSc500Var).Op(531).Int(-1).Int(3).Float(4.0f).Float(5.0f).Float(6.0f).Global(kSc500Var);
    pickups.Op(2503).Global(kSc500Var).Wait(1000).EndThread();
    file = Script(pickups);
    // The names must be in the file before it is loaded, so this script is loaded and started by
    // hand and not through Run, which builds the file itself.
    file.modelNames = {"", "nosuchmodel"};
    layout = Load(file);
    StartAt(layout, file, "s");
    g_trace.clear();
    Frame();
    ASSERT_EQ(g_trace.size(), 2u);
    const int32_t slot = CPickupManager::ResolveHandle(g_trace[0]);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(CPickupManager::ms_pickups[slot].kind, 3);
    EXPECT_EQ(CPickupManager::ms_pickups[slot].model, kPedModel);
    // The ground is at 2 and the pickup is placed 0.5 above it, which gives 2.5.
    EXPECT_EQ(CPickupManager::ms_pickups[slot].GetPosition(), CVec3(4.0f, 5.0f, 2.5f));
    EXPECT_EQ(g_trace[1], -1);
    // Copied because the next Run clears the trace.
    const int32_t pickup = g_trace[0];
    // A collection is faked by writing the handle straight into the list. An entry other than the
    // first makes 532 search for it, and its first match must use the entry up, so the second
    // question gets 0.
    CPickupManager::ms_collected[4] = pickup;
    ScriptCode collected;
    collected.Label("s").Op(532).Int(pickup).Op(2504).Op(532).Int(pickup).Op(2504).Op(533).Int(pickup);
    Run(collected);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1, 0})) << "a collection is answered once";
    EXPECT_EQ(CPickupManager::ms_pickups[slot].kind, 0) << "removed";
    CPickupManager::Init();

    // A big message queued in the first free place of style - 1.
    CScreenMessages::Init();
    // The text table is pointed at a single local row for a moment. The old pointer and count are
    // restored below, before that row goes out of scope.
    CTextKeyRow* savedRows = CTextTable::mainRows;
    const uint32_t savedRowCount = CTextTable::mainRowCount;
    static const uint16_t kSc500Text[] = {'B', 'I', 'G', 0};
    CTextKeyRow row{kSc500Text, NameKeyUpperCase("BIG")};
    CTextTable::mainRows = &row;
    CTextTable::mainRowCount = 1;
    ScriptCode big;
    big.Label("s").Op(535).ShortText("BIG").Int(2500).Int(3).Op(535).ShortText("BIG").Int(1500).Int(3);
    Run(big);
    // Style 3 is stored under index 2. The comparison is of addresses, so the queue must refer to
    // the table's own text, and the second message of the same style goes to the next place.
    EXPECT_EQ(CScreenMessages::bigMessages[2][0].text, kSc500Text);
    EXPECT_EQ(CScreenMessages::bigMessages[2][0].duration, 2500);
    EXPECT_EQ(CScreenMessages::bigMessages[2][1].text, kSc500Text);
    EXPECT_EQ(CScreenMessages::bigMessages[2][1].duration, 1500);
    CTextTable::mainRows = savedRows;
    CTextTable::mainRowCount = savedRowCount;
    CScreenMessages::Init();

    // Footpath switches over the sorted box, gang weapons (negative ones kept), the car-control flag, remote
    // control, the cutscene offset, the clock and the player's state.
    const int32_t savedBoxCount = CRoadNetwork::ms_switchBoxCount;
    // The whole array is saved, not just the used part, and the count is then set to zero so that
    // the script's two boxes land at indices 0 and 1.
    std::vector<CRoadSwitchBox> savedBoxes(CRoadNetwork::ms_switchBoxes,
                                           CRoadNetwork::ms_switchBoxes + CRoadNetwork::kMaxSwitchBoxes);
    CRoadNetwork::ms_switchBoxCount = 0;
    const CGangInfo savedGang = CGangInfo::gangs[2];
    CGangInfo::gangs[2].weapons[0] = 1;
    CGangInfo::gangs[2].weapons[1] = 2;
    CGangInfo::gangs[2].weapons[2] = 3;
    CTimeOfDay::hours = 10;
    CTimeOfDay::minutes = 20;
    record.remoteEndPending = 1;
    ScriptCode world;
    // The corners are given out of order in x and z, 10 before 0 and 3 before -3, and the stored
    // box must have each minimum and maximum sorted. Command 554 stores the value 0 and 555 the
    // value 1.
    world.Label("s").Op(554).Float(10.0f).Float(-5.0f).Float(3.0f).Float(0.0f).Float(5.0f).Float(-3.0f);
    world.Op(555).Float(1.0f).Float(1.0f).Float(1.0f).Float(2.0f).Float(2.0f).Float(2.0f);
    // The middle weapon is -1, so the old 2 stays between 22 and 25. For the control flag, 5 is
    // stored as 1, and player 7 must pass without a script error.
    world.Op(567).Int(2).Int(22).Int(-1).Int(25).Op(545).Int(0).Int(5).Op(545).Int(7).Int(1);
    // The pending flag set above belongs to player 0, so the question is true for that player and
    // false for player 1.
    world.Op(577).Int(0).Op(2504).Op(577).Int(1).Op(2504).Op(580).Float(1.5f).Float(-2.0f).Float(3.0f);
    world.Op(595).Op(598).Int(0).Op(2504);
    Run(world);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1, 0, 1}));
    ASSERT_EQ(CRoadNetwork::ms_switchBoxCount, 2);
    const CRoadSwitchBox& on = CRoadNetwork::ms_switchBoxes[0];
    EXPECT_EQ(on.value, 0);
    EXPECT_EQ(on.kind, 0) << "footpath nodes";
    EXPECT_EQ((std::vector<float>{on.xmin, on.xmax, on.ymin, on.ymax, on.zmin, on.zmax}),
              (std::vector<float>{0.0f, 10.0f, -5.0f, 5.0f, -3.0f, 3.0f}));
    EXPECT_EQ(CRoadNetwork::ms_switchBoxes[1].value, 1);
    EXPECT_EQ(CRoadNetwork::ms_switchBoxes[1].kind, 0);
    EXPECT_EQ((std::vector<int32_t>(CGangInfo::gangs[2].weapons, CGangInfo::gangs[2].weapons + 3)),
              (std::vector<int32_t>{22, 2, 25}));
    EXPECT_EQ(CControlPad::ForPlayer(0)->scriptLocks[0], 1);
    EXPECT_EQ(CCutscenePlayer::offset, CVec3(1.5f, -2.0f, 3.0f));
    // The clock is moved on after 595 stored 10:20, so finding 10:20 again can only come from 596.
    CTimeOfDay::hours = 3;
    CTimeOfDay::minutes = 4;
    // Any state but playing has to turn the answer of 598 from 1 to 0.
    record.deathState = 1;
    ScriptCode restore;
    restore.Label("s").Op(596).Op(598).Int(0).Op(2504).Op(545).Int(0).Int(0);
    Run(restore);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{0}));
    EXPECT_EQ(CTimeOfDay::hours, 10);
    EXPECT_EQ(CTimeOfDay::minutes, 20);
    EXPECT_EQ(CControlPad::ForPlayer(0)->scriptLocks[0], 0);
    std::copy(savedBoxes.begin(), savedBoxes.end(), CRoadNetwork::ms_switchBoxes);
    CRoadNetwork::ms_switchBoxCount = savedBoxCount;
    CGangInfo::gangs[2] = savedGang;
    CCutscenePlayer::offset = CVec3(0.0f, 0.0f, 0.0f);
    // Drops the stored clock, so no later test can restore this one's time.
    CTimeOfDay::savedValid = 0;

    // 571: on foot and touched this frame; in a vehicle, untouched or a stale object it is false.
    CObjectEntity* object = CObjectEntity::Create(BoxModel(CVec3(-0.5f, -0.5f, -0.5f), CVec3(0.5f, 0.5f, 0.5f)));
    ASSERT_NE(object, nullptr);
    Keep(object);
    // Built from the same model but never put in a touched list, so the command has to tell the
    // objects themselves apart.
    CObjectEntity* loose = Keep(CObjectEntity::Create(object->m_modelIndex));
    CObjectEntity* gone = new CObjectEntity;
    const int32_t goneHandle = CEntityPools::ObjectHandle(gone);
    delete gone;
    CPedEntity* toucher = Ped(4, CVec3(3.0f, 3.0f, 3.0f));
    // The contact is written by hand into the ped's list, without any collision taking place. The
    // flag marks the list as one to keep.
    toucher->m_physicalFlags |= PHYS_KEEP_TOUCHED_LIST;
    toucher->m_touched[0] = object;
    toucher->m_touchedCount = 1;
    const int32_t o = CEntityPools::ObjectHandle(object), p = Handle(toucher);
    ScriptCode touch;
    touch.Label("s").Op(571).Int(p).Int(o).Op(2504).Op(571).Int(p).Int(CEntityPools::ObjectHandle(loose)).Op(2504);
    touch.Op(571).Int(p).Int(goneHandle).Op(2504);
    Run(touch);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1, 0, 0}));
    // The touched list still names the object, so being in a vehicle is the one thing that turns
    // the answer to 0.
    Seat(toucher, civilian);
    ScriptCode riding;
    riding.Label("s").Op(571).Int(p).Int(o).Op(2504);
    Run(riding);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{0}));
    // Emptied before teardown, so the ped no longer refers to an object that is about to be
    // destroyed.
    toucher->m_touchedCount = 0;
    ExpectNoScriptError();
}

}   // namespace
