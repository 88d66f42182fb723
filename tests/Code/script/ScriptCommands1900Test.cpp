/*
 * Runs short script programs through the script engine and checks what the commands leave behind
 * in the game's static tables, entities and script variables. A test builds a ScriptCode labelled
 * "s" and gives it to Run, which loads it, starts a thread at the label and plays one frame.
 * Opcode 2503 copies a script variable into g_trace and opcode 2504 the result of a condition, so
 * the tests compare g_trace as well as engine state. The tables are shared by the whole process:
 * the fixture resets several of them around each test, and a test that lends a local object to a
 * table takes it back before it ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/ZoneMap.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/RopeManager.h"
#include "Code/gameplay/Shops.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/paths/DriveMissions.h"
#include "Code/peds/Outfit.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/PlacementFiles.h"
#include "Code/script/ScriptEngine.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HelicopterEntity.h"
#include "Code/vehicles/TrainEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/PostProcessing.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using scripttest::FloatOf;
using scripttest::g_trace;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

// Byte offset into ScriptSpace, not a variable number. The three globals lie 4 bytes apart, so the
// 8-byte text that the shop test has written at offset 20 fills bytes 20 to 27 and covers
// kSc19AVar3 too.
constexpr uint16_t kSc19AVar = 16;   // a result global
constexpr uint16_t kSc19AVar2 = 20;
constexpr uint16_t kSc19AVar3 = 24;
// Model slot that tests borrow for a local CVehicleModelDef. The slot holds a plain pointer, so it
// must go back to nullptr before the definition leaves its scope.
constexpr int32_t kSc19AVehicleModel = 411;

// The commands of opcodes 1900 to 1949 over flat ground at height 2.
class Sc19ACommandsTest : public scripttest::ScriptFixture, public PedTestWorld {
protected:
    // The world is built before the script fixture, and TearDown takes them down in the opposite
    // order. The switches are set here as well as there, so a test depends neither on what ran
    // before it nor on the engine's defaults.
    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        Ground(2.0f);
        // The box reaches 0.5 below its origin. A car placed at height 3 thus has its underside at
        // 2.5, half a unit clear of the ground at 2.
        carModel = BoxModel(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
        CZoneMap::Init();
        CRopeManager::Init();
        currentArea = 0;
        CScriptEngine::playerModeWord = 0;
        // Starts at 1, because the command under test switches it to 0 and a start at 0 would hide
        // that.
        CPostProcessing::activityEffectSwitch = 1;
    }
    void TearDown() override
    {
        CRopeManager::Init();
        CZoneMap::Init();
        // Emptied before TearDownWorld, while the cars and peds that the sequence steps point at
        // still exist.
        CScriptTaskListTable::Init();
        CScriptTaskStatusTable::Init();
        // The brief test stores a pointer to its own text here. A blank message makes the next
        // brief query start from nothing again.
        CScreenMessages::briefs[0] = CScreenMessage{};
        // Fires are written straight into the registry by index and belong to no entity, so taking
        // down the world would not remove them.
        for (CFireInstance& f : CFireRegistry::fires)
            f = CFireInstance{};
        currentArea = 0;
        CScriptEngine::playerModeWord = 0;
        CPostProcessing::activityEffectSwitch = 1;
        ScriptFixture::TearDown();
        TearDownWorld();
    }

    // Runs `code` (labelled "s") once in a thread of its own; with `sequence` a sequence is open while it runs.
    void Run(ScriptCode& code, bool mission = false, bool sequence = false)
    {
        // The wait ends the thread's turn after the tested commands, so one Frame() runs them all
        // and stops there. The two commands are appended to the caller's own object, which
        // therefore changes with the call.
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        // Drops orders noted by an earlier Run in the same test. The sequence must be open before
        // the frame is played: a command with ped operand -1 adds its task to the open list, and
        // Step() reads that list afterwards through the same index.
        CScriptTaskStatusTable::Init();
        sequenceIndex = sequence ? CScriptTaskListTable::Open(false) : -1;
        CScriptThread* t = StartAt(layout, file, "s");
        t->isMission = mission ? 1 : 0;
        // Cleared just before the frame, so g_trace holds the values of the last Run only. A test
        // that runs several scripts has to compare after each one.
        g_trace.clear();
        Frame();
        // Applies to each script run here, also where a test looks at nothing else. The test of
        // the rows without effect depends on it to show that the engine knows their opcodes.
        EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError;
    }
    // Runs one conditional command and answers its result.
    bool Test(ScriptCode& code)
    {
        // Opcode 2504 has to follow the condition directly, since it traces the flag that the
        // condition has just set. The answer is true only if exactly one value was traced and it
        // is not zero.
        code.Op(2504);
        Run(code);
        return g_trace.size() == 1 && g_trace[0] != 0;
    }
    // Gives the task at a place of the sequence opened by the last Run, counted from 0 in the
    // order of the commands, or null if there is no such list.
    CTask* Step(int32_t place) const
    {
        const CTaskComplexTaskList* list = CScriptTaskListTable::Entry(sequenceIndex);
        return list ? list->steps[place] : nullptr;
    }
    // A command given to a real ped does not start its task at once: it leaves an event of type 32
    // in the mind's queue. The static_cast relies on that type number belonging to
    // CEventScriptOrder. Null means that no order is waiting.
    static CTask* OrderedTask(CPedEntity* ped)
    {
        const auto* order = static_cast<const CEventScriptOrder*>(ped->mind->eventQueue.FindByType(32));
        return order ? order->task : nullptr;
    }
    // The overloads pick the pool by the static type of the pointer, because a handle number alone
    // does not tell which pool it belongs to. Tests add 1 to a handle to get one that matches no
    // live entity.
    static int32_t Handle(const CPedEntity* p) { return CEntityPools::PedHandle(p); }
    static int32_t Handle(const CVehicleEntity* v) { return CEntityPools::VehicleHandle(v); }
    static int32_t Handle(const CObjectEntity* o) { return CEntityPools::ObjectHandle(o); }
    CVehicleEntity* Car(const CVec3& at = CVec3(5.0f, 0.0f, 3.0f)) { return Vehicle(carModel, at); }
    // An automobile (the attitude queries are the car's).
    CCarEntity* Automobile(const CVec3& at = CVec3(5.0f, 0.0f, 3.0f))
    {
        // Car() gives a vehicle that 1917 does not accept as a car, so a real CCarEntity is made
        // here. It gets its matrix at once, since the pitch test writes the axes straight into it.
        CCarEntity* c = Keep(new CCarEntity(carModel, 1, true));
        c->EnsureMatrix();
        c->SetPosition(at);
        CWorldGrid::AddEntity(c);
        return c;
    }
    // A rope of the entity with the load hanging on it.
    static void Rope(const CWorldEntity* owner, CPhysicalEntity* load, float extension)
    {
        // Fills slot 0 by hand, so there is one rope at a time and a second call replaces the
        // first. The id is the owner's address as a number, which ties the rope to its entity. The
        // held pointer and the load's flag belong together: a release has to clear both.
        CRope& r = CRopeManager::ropes[0];
        r.type = 8;
        r.id = reinterpret_cast<uintptr_t>(owner);
        r.extension = extension;
        r.held = load;
        if (load)
            load->m_flags |= CRopeManager::kCarriedByRope;
    }

    ScriptFile file;
    ScriptFileLayout layout;
    // Set by Run and read by Step(); -1 when the last Run opened no sequence.
    int32_t sequenceIndex = -1;
    int32_t carModel = 0;
};

// 1900 and 1901 write and read the bytes of a named zone's information record; byte numbers outside the 17 bytes
// and unknown names touch nothing and read 0.
TEST_F(Sc19ACommandsTest, ZoneInfoBytesByZoneName)
{
    // The script never names HILLS. It is there as a witness, to show that writes meant for DOCKS
    // stay inside the record of DOCKS.
    CZoneMap::AddZone("DOCKS", 0, 1, "DOCKS", -10.0f, -10.0f, -10.0f, 10.0f, 10.0f, 10.0f);
    CZoneMap::AddZone("HILLS", 0, 1, "HILLS", 20.0f, 20.0f, -10.0f, 40.0f, 40.0f, 10.0f);
    const int32_t docks = CZoneMap::FindZoneIndexByName("DOCKS", 2);
    const int32_t hills = CZoneMap::FindZoneIndexByName("HILLS", 2);
    ASSERT_GE(docks, 0);
    ASSERT_GE(hills, 0);
    // A zone does not hold its information itself: its infoIndex picks the record in zoneInfos.
    // The lambda takes that step and views the record as plain bytes, the way the script's byte
    // numbers do.
    auto bytes = [](int32_t zone) {
        return reinterpret_cast<uint8_t*>(&CZoneMap::zoneInfos[CZoneMap::navZones[zone].infoIndex]);
    };
    // Copied before the script runs. Records lie side by side in zoneInfos, so byte 17 of one
    // 17-byte record would be byte 0 of the next.
    std::vector<uint8_t> hillsBefore(bytes(hills), bytes(hills) + sizeof(CZoneInfo));

    ScriptCode code;
    code.Label("s")
        .Op(1900).ShortText("DOCKS").Int(0).Int(7)
        .Op(1900).ShortText("DOCKS").Int(16).Int(300)
        .Op(1900).ShortText("DOCKS").Int(17).Int(99)
        .Op(1900).ShortText("DOCKS").Int(-1).Int(99)
        .Op(1900).ShortText("NOWHERE").Int(0).Int(99)
        .Op(1901).ShortText("DOCKS").Int(0).Global(kSc19AVar).Op(2503).Global(kSc19AVar)
        .Op(1901).ShortText("DOCKS").Int(16).Global(kSc19AVar).Op(2503).Global(kSc19AVar)
        .Op(1901).ShortText("DOCKS").Int(17).Global(kSc19AVar).Op(2503).Global(kSc19AVar)
        .Op(1901).ShortText("NOWHERE").Int(0).Global(kSc19AVar).Op(2503).Global(kSc19AVar);
    Run(code);
    // The value is stored as one byte: 300 - 256 = 44. Before the last two reads the variable
    // still holds 44, so their zeros prove that the command writes 0 rather than skipping the
    // variable.
    EXPECT_EQ(g_trace, (std::vector<int32_t>{7, 300 & 0xFF, 0, 0}));
    EXPECT_EQ(bytes(docks)[0], 7);
    EXPECT_EQ(bytes(docks)[16], 300 & 0xFF);
    EXPECT_EQ(std::vector<uint8_t>(bytes(hills), bytes(hills) + sizeof(CZoneInfo)), hillsBefore)
        << "a byte number past the record reaches the next one";
}

// Switches and simple queries: the brief test, the ped flag, the area, the weapon's model and slot.
TEST_F(Sc19ACommandsTest, BriefPedFlagAreaAndWeaponQueries)
{
    ScriptCode noBrief;
    noBrief.Label("s").Op(1903);
    EXPECT_FALSE(Test(noBrief));
    // 16-bit characters with a closing zero. The array is static because the message keeps only
    // the pointer, which stays in the table until TearDown.
    static const uint16_t kText[] = {'H', 'I', 0};
    CScreenMessages::briefs[0].text = kText;
    ScriptCode brief;
    brief.Label("s").Op(1903);
    EXPECT_TRUE(Test(brief));

    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    ScriptCode on;
    on.Label("s").Op(1904).Int(Handle(ped)).Int(1);
    Run(on);
    EXPECT_TRUE(ped->HasPedFlag(64 + 61));
    ScriptCode off;
    // The second command asks for the flag to be set, but through a stale handle. The live ped's
    // flag must remain clear after it.
    off.Label("s").Op(1904).Int(Handle(ped)).Int(0).Op(1904).Int(Handle(ped) + 1).Int(1);
    Run(off);
    EXPECT_FALSE(ped->HasPedFlag(64 + 61));

    currentArea = 5;
    // The script names only the type, 22, and the commands answer from the record that Get(22, 1)
    // returns. That record is shared, so its two fields are saved here and put back before the
    // results are compared.
    CWeaponData& gun = CWeaponData::Get(22, 1);
    const int32_t savedModel = gun.modelId1, savedSlot = gun.slot;
    gun.modelId1 = 346;
    gun.slot = 2;
    ScriptCode query;
    query.Label("s")
        .Op(1918).Global(kSc19AVar).Op(2503).Global(kSc19AVar)
        .Op(1921).Int(22).Global(kSc19AVar).Op(2503).Global(kSc19AVar)
        .Op(1922).Int(22).Global(kSc19AVar).Op(2503).Global(kSc19AVar);
    Run(query);
    gun.modelId1 = savedModel;
    gun.slot = savedSlot;
    EXPECT_EQ(g_trace, (std::vector<int32_t>{5, 346, 2}));
}

// 1914-1916 change the ped's own relation words: adding moves the type's bit out of the other words.
TEST_F(Sc19ACommandsTest, PedRelationWords)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    std::memset(ped->relationWords, 0, sizeof(ped->relationWords));
    // Type 7 starts in word 1. Adding it to word 4 clears bit 7 in word 1 and sets it in word 4
    // (128); adding type 9 makes 128 + 512 = 640. Removing type 7 leaves 512, and clearing the
    // word leaves 0.
    ped->relationWords[1] = 1u << 7;
    ScriptCode add;
    add.Label("s").Op(1914).Int(Handle(ped)).Int(4).Int(7).Op(1914).Int(Handle(ped)).Int(4).Int(9);
    Run(add);
    EXPECT_EQ(ped->relationWords[1], 0u);
    EXPECT_EQ(ped->relationWords[4], (1u << 7) | (1u << 9));
    ScriptCode remove;
    remove.Label("s").Op(1915).Int(Handle(ped)).Int(4).Int(7);
    Run(remove);
    EXPECT_EQ(ped->relationWords[4], 1u << 9);
    ScriptCode clear;
    clear.Label("s").Op(1916).Int(Handle(ped)).Int(4);
    Run(clear);
    EXPECT_EQ(ped->relationWords[4], 0u);
}

// 1917 gives the car's pitch from 0 up to 360 degrees, the flat length negated upside down; a stale handle, or a
// vehicle that is no car, leaves the variable alone.
TEST_F(Sc19ACommandsTest, VehiclePitchInDegrees)
{
    struct Case {
        const char* what;
        float pitchDegrees;
        bool upsideDown;
        float expected;
    };
    // The angle follows from the nose's height and the flat length. Nose down 10 gives -10, which
    // is moved up by 360 to 350. Upside down the flat length counts as negative, so a nose 10
    // degrees up reads 180 - 10 = 170.
    const Case cases[] = {
        {"level", 0.0f, false, 0.0f},
        {"nose up 10", 10.0f, false, 10.0f},
        {"nose down 10", -10.0f, false, 350.0f},
        {"upside down, nose up 10", 10.0f, true, 170.0f},
    };
    CCarEntity* car = Automobile();
    for (const Case& c : cases) {
        const float a = c.pitchDegrees * std::numbers::pi_v<float> / 180.0f;
        CPlacementMatrix& m = car->GetFullMatrix();
        m.right = CVec3(1.0f, 0.0f, 0.0f);
        m.forward = CVec3(0.0f, std::cos(a), std::sin(a));
        m.up = CVec3(0.0f, -std::sin(a), std::cos(a));
        // Rolling the car onto its roof is a half turn about its forward axis. Up and right both
        // change sign while forward stays; flipping only one of them would leave a mirrored matrix
        // instead of a rotated one.
        if (c.upsideDown) {
            m.up = m.up * -1.0f;
            m.right = m.right * -1.0f;
        }
        ScriptCode code;
        code.Label("s").Op(1917).Int(Handle(car)).Global(kSc19AVar).Op(2503).Global(kSc19AVar);
        Run(code);
        ASSERT_EQ(g_trace.size(), 1u) << c.what;
        EXPECT_NEAR(FloatOf(g_trace[0]), c.expected, 0.01f) << c.what;
    }
    ScriptCode stale;
    // Opcode 4 first puts 1234 into the variable. Reading 1234 afterwards shows that 1917 wrote
    // nothing, which a variable starting at 0 could not tell from a written 0.
    stale.Label("s").Op(4).Global(kSc19AVar).Int(1234).Op(1917).Int(Handle(car) + 1).Global(kSc19AVar)
        .Op(2503).Global(kSc19AVar);
    Run(stale);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1234}));
    ScriptCode notACar;
    notACar.Label("s").Op(4).Global(kSc19AVar).Int(1234).Op(1917).Int(Handle(Car())).Global(kSc19AVar)
        .Op(2503).Global(kSc19AVar);
    Run(notACar);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1234}));
}

// 1905 stores its byte only in a vehicle model that has its extra-parts table.
TEST_F(Sc19ACommandsTest, VehicleModelByte)
{
    // Registered without a structure at first, so the same command runs once against a model that
    // lacks the table and once against one that has it.
    CVehicleModelDef def;
    CModelDefStore::ms_models[kSc19AVehicleModel] = &def;
    ScriptCode without;
    without.Label("s").Op(1905).Int(kSc19AVehicleModel).Int(9);
    Run(without);
    EXPECT_EQ(def.scriptByte, 0);
    CVehicleStructure structure{};
    def.structure = &structure;
    ScriptCode with;
    // The second command names the fixture's box model. It only has to run through without a
    // script error and leave def as it is.
    with.Label("s").Op(1905).Int(kSc19AVehicleModel).Int(9).Op(1905).Int(carModel).Int(9);
    Run(with);
    EXPECT_EQ(def.scriptByte, 9);
    // Both objects are locals. The pointers to them are taken back before the function ends, first
    // the definition's and then the model store's.
    def.structure = nullptr;
    CModelDefStore::ms_models[kSc19AVehicleModel] = nullptr;
}

// 1920 sends a flying vehicle to hover near a vehicle target, or the ped target when the vehicle operand is -1.
TEST_F(Sc19ACommandsTest, HoverNearTarget)
{
    CVehicleEntity* car = Car();
    CVehicleEntity* other = Car(CVec3(20.0f, 0.0f, 3.0f));
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    ScriptCode toCar;
    // The script passes the ped and the second vehicle together, and the vehicle must win. The
    // distance 25.7 is cut to 25, not rounded to 26, and the cruise speed becomes 100 although
    // neither float operand holds that number.
    toCar.Label("s").Op(1920).Int(Handle(car)).Int(Handle(ped)).Int(Handle(other)).Float(25.7f).Float(40.0f);
    Run(toCar);
    EXPECT_EQ(car->driveState.driveMission, DriveMission::HeliHoverNearEntity);
    EXPECT_EQ(car->driveState.targetEntity, other);
    EXPECT_EQ(car->driveState.cruiseSpeed, 100);
    EXPECT_EQ(car->driveState.hoverDistance, 25);
    ScriptCode toPed;
    toPed.Label("s").Op(1920).Int(Handle(car)).Int(Handle(ped)).Int(-1).Float(10.0f).Float(40.0f);
    Run(toPed);
    EXPECT_EQ(car->driveState.targetEntity, ped);
    // The car's target is dropped while the ped it points at still exists.
    car->driveState.SetTargetEntity(nullptr);
}

// 1924 sets an outfit part: the texture value for any of the 18 parts, the model value only for parts with a model
// slot; part numbers outside 0..17 change nothing.
TEST_F(Sc19ACommandsTest, OutfitParts)
{
    COutfit outfit{};
    outfit.Clear();
    COutfit* saved = CPlayerRecord::Get(0).playerData.outfit;
    // Lends the local outfit to the player record, which keeps a pointer to it. The old pointer
    // goes back right after the run, before the comparisons.
    CPlayerRecord::Get(0).playerData.outfit = &outfit;
    ScriptCode code;
    // The operands are player, texture, model and part. The place in modelKeys is not the part
    // number: part 2 writes model slot 3, part 13 writes slot 5, and part 5 has no model slot. So
    // modelKeys[5] must end as 666 from part 13, and 444 must be nowhere.
    code.Label("s")
        .Op(1924).Int(0).Int(111).Int(222).Int(2)
        .Op(1924).Int(0).Int(333).Int(444).Int(5)
        .Op(1924).Int(0).Int(555).Int(666).Int(13)
        .Op(1924).Int(0).Int(777).Int(888).Int(18)
        .Op(1924).Int(0).Int(777).Int(888).Int(-1);
    const COutfit before = [&] {
        COutfit o{};
        o.Clear();
        return o;
    }();
    Run(code);
    CPlayerRecord::Get(0).playerData.outfit = saved;
    EXPECT_EQ(outfit.textureKeys[2], 111u);
    EXPECT_EQ(outfit.modelKeys[3], 222u);
    EXPECT_EQ(outfit.textureKeys[5], 333u);
    EXPECT_EQ(outfit.textureKeys[13], 555u);
    EXPECT_EQ(outfit.modelKeys[5], 666u);
    // The slots left out are 3 and 5, the two that the script fills. The others must still equal a
    // freshly cleared outfit.
    for (int32_t slot : {0, 1, 2, 4, 6, 7, 8, 9})
        EXPECT_EQ(outfit.modelKeys[slot], before.modelKeys[slot]) << slot;
    EXPECT_EQ(outfit.fat, before.fat);
}

// 1926 counts active fires not started by a script inside the box, whatever corner comes first.
TEST_F(Sc19ACommandsTest, FiresInBox)
{
    auto fire = [](int32_t i, const CVec3& at, bool scripted) {
        CFireInstance& f = CFireRegistry::fires[i];
        f.position = at;
        f.fireFlags = static_cast<uint8_t>(CFireInstance::FIRE_ACTIVE | (scripted ? CFireInstance::FIRE_SCRIPTED : 0));
    };
    // The script's box runs from (10, 10, 5) to (0, 0, 0), with the larger corner first. Fires 0
    // and 1 lie inside, fire 2 lies inside but is a script's, and fire 3 is outside with x = 50,
    // so the count is 2.
    fire(0, CVec3(1.0f, 1.0f, 1.0f), false);
    fire(1, CVec3(5.0f, 5.0f, 1.0f), false);
    fire(2, CVec3(2.0f, 2.0f, 1.0f), true);
    fire(3, CVec3(50.0f, 2.0f, 1.0f), false);
    ScriptCode code;
    code.Label("s")
        .Op(1926).Float(10.0f).Float(10.0f).Float(5.0f).Float(0.0f).Float(0.0f).Float(0.0f).Global(kSc19AVar)
        .Op(2503).Global(kSc19AVar);
    Run(code);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{2}));
}

// The ropes of vehicles and objects: what hangs on them (by kind), letting it go, the extension and the rope kind.
TEST_F(Sc19ACommandsTest, RopesOfVehiclesAndObjects)
{
    CVehicleEntity* heli = Car();
    CVehicleEntity* load = Car(CVec3(5.0f, 10.0f, 3.0f));
    CObjectEntity* crane = Object(CVec3(-5.0f, 0.0f, 3.0f));
    CObjectEntity* crate = Object(CVec3(-5.0f, 5.0f, 3.0f));
    // Runs one query and returns its three variables. The first takes the handle of a hanging
    // vehicle and the third that of an object; a kind with nothing on the rope reads -1.
    auto loads = [&](int32_t op, int32_t owner) {
        ScriptCode code;
        code.Label("s").Op(static_cast<uint16_t>(op)).Int(owner).Global(kSc19AVar).Global(kSc19AVar2)
            .Global(kSc19AVar3).Op(2503).Global(kSc19AVar).Op(2503).Global(kSc19AVar2).Op(2503).Global(kSc19AVar3);
        Run(code);
        return g_trace;
    };

    EXPECT_EQ(loads(1931, Handle(heli)), (std::vector<int32_t>{-1, -1, -1})) << "no rope";
    Rope(heli, load, 0.5f);
    EXPECT_EQ(loads(1931, Handle(heli)), (std::vector<int32_t>{Handle(load), -1, -1}));
    ScriptCode release;
    release.Label("s").Op(1929).Int(Handle(heli));
    Run(release);
    // A release has to undo both halves of what Rope() set up, the rope's pointer and the load's
    // flag.
    EXPECT_EQ(CRopeManager::ropes[0].held, nullptr);
    EXPECT_EQ(load->m_flags & CRopeManager::kCarriedByRope, 0u);
    EXPECT_EQ(loads(1931, Handle(heli)), (std::vector<int32_t>{-1, -1, -1})) << "let go";

    ScriptCode kind;
    kind.Label("s").Op(1928).Int(Handle(heli)).Int(7);
    Run(kind);
    // The operand 7 reads back as 3, so the kind is not kept as the number the script passed.
    EXPECT_EQ(heli->RopeKind(), 3);

    // Drops the rope in slot 0, which still belongs to the first vehicle, so the crane starts
    // without one.
    CRopeManager::Init();
    EXPECT_EQ(loads(1944, Handle(crane)), (std::vector<int32_t>{-1, -1, -1})) << "no rope";
    ScriptCode noRope;
    noRope.Label("s").Op(1942).Int(Handle(crane)).Global(kSc19AVar).Op(2503).Global(kSc19AVar);
    Run(noRope);
    EXPECT_EQ(FloatOf(g_trace.at(0)), 0.0f);

    Rope(crane, crate, 0.25f);
    EXPECT_EQ(loads(1944, Handle(crane)), (std::vector<int32_t>{-1, -1, Handle(crate)}));
    ScriptCode extension;
    // Reads the extension, sets it, and reads it again in one script. Both 0.25 and 0.75 are exact
    // in binary, so plain equality holds for the floats.
    extension.Label("s").Op(1942).Int(Handle(crane)).Global(kSc19AVar).Op(2503).Global(kSc19AVar)
        .Op(1943).Int(Handle(crane)).Float(0.75f).Op(1942).Int(Handle(crane)).Global(kSc19AVar)
        .Op(2503).Global(kSc19AVar);
    Run(extension);
    ASSERT_EQ(g_trace.size(), 2u);
    EXPECT_EQ(FloatOf(g_trace[0]), 0.25f);
    EXPECT_EQ(FloatOf(g_trace[1]), 0.75f);
    ScriptCode releaseObject;
    releaseObject.Label("s").Op(1945).Int(Handle(crane));
    Run(releaseObject);
    EXPECT_EQ(loads(1944, Handle(crane)), (std::vector<int32_t>{-1, -1, -1}));
}

// The ped tasks: approaching a vehicle (-1 gives 50000 ms), the script's leap with its high-jump flag.
TEST_F(Sc19ACommandsTest, ApproachVehicleAndLeapTasks)
{
    CVehicleEntity* car = Car();
    ScriptCode code;
    // Three commands with ped -1 become steps 0, 1 and 2 of the open sequence. The first gives no
    // time and gets 50000, while the second keeps its own 700.
    code.Label("s").Op(1906).Int(-1).Int(Handle(car)).Int(-1).Float(3.5f).Op(1906).Int(-1).Int(Handle(car)).Int(700)
        .Float(1.0f).Op(1935).Int(-1).Int(1);
    Run(code, false, true);
    const auto* seek = dynamic_cast<const CTaskComplexSeekEntity*>(Step(0));
    ASSERT_NE(seek, nullptr);
    EXPECT_EQ(seek->GetTypeId(), 907);
    EXPECT_EQ(seek->entity, car);
    EXPECT_EQ(seek->giveUpTime, 50000);
    EXPECT_EQ(seek->replanInterval, 1000);
    EXPECT_FLOAT_EQ(seek->arrivalRadius, 3.5f);
    EXPECT_EQ(seek->moveMode, 6);
    const auto* timed = dynamic_cast<const CTaskComplexSeekEntity*>(Step(1));
    ASSERT_NE(timed, nullptr);
    EXPECT_EQ(timed->giveUpTime, 700);
    const auto* leap = dynamic_cast<const CTaskComplexScriptLeap*>(Step(2));
    ASSERT_NE(leap, nullptr);
    EXPECT_EQ(leap->GetTypeId(), 267);
    EXPECT_EQ(leap->mode, 1);
    EXPECT_EQ(leap->highJump, 1);
}

// 1938 empties the ped's mind: the waiting script order goes.
TEST_F(Sc19ACommandsTest, FlushPedMind)
{
    CPedEntity* ped = Ped(4, CVec3(0.0f, 0.0f, 3.0f));
    ScriptCode order;
    // Here the operand is a live ped and no sequence is open, so the leap waits in the ped's event
    // queue. The ASSERT after the run makes sure that there is something for 1938 to remove.
    order.Label("s").Op(1935).Int(Handle(ped)).Int(0);
    Run(order);
    ASSERT_NE(OrderedTask(ped), nullptr);
    ScriptCode flush;
    flush.Label("s").Op(1938).Int(Handle(ped)).Op(1938).Int(Handle(ped) + 1);
    Run(flush);
    EXPECT_EQ(OrderedTask(ped), nullptr);
}

// 1949 clears the player's wanted level only while the on-mission variable is 1, and always enters activity mode 1
// with the post-effect switch off.
TEST_F(Sc19ACommandsTest, ActivityModeOne)
{
    auto* player = Keep(new CPlayerPedEntity(0));
    player->SetModelIndexOnly(kPedModel);
    player->GetFullMatrix().position = CVec3(0.0f, 0.0f, 3.0f);
    CWorldGrid::AddEntity(player);
    CPlayerRecord& record = CPlayerRecord::Get(0);
    record.ped = player;
    CWantedState wanted;
    CWantedState* lentWanted = record.playerData.wanted;
    // The command reaches the wanted level through the player record, so a local state is lent to
    // it and the former pointer is handed back at the end.
    record.playerData.wanted = &wanted;
    for (int32_t onMission : {0, 1}) {
        // The level is raised again on each pass, because the pass with the variable at 1 brings
        // it down to 0.
        wanted.SetLevel(3);
        ASSERT_EQ(wanted.level, 3);
        CScriptEngine::playerModeWord = 0;
        CPostProcessing::activityEffectSwitch = 1;
        ScriptCode code;
        // Opcode 384 names the script variable that counts as the on-mission one, and opcode 4
        // then gives it a value. Both must run before 1949 reads it. With 0 the level stays 3,
        // with 1 it drops to 0.
        code.Label("s").Op(384).Global(kSc19AVar).Op(4).Global(kSc19AVar).Int(onMission).Op(1949);
        Run(code);
        EXPECT_EQ(wanted.level, onMission ? 0 : 3) << onMission;
        EXPECT_EQ(CScriptEngine::playerModeWord, 1) << onMission;
        EXPECT_EQ(CPostProcessing::activityEffectSwitch, 0) << onMission;
    }
    record.playerData.wanted = lentWanted;
    record.ped = nullptr;
}

// The rows without an effect run and go on; none of them is an unknown command.
TEST_F(Sc19ACommandsTest, RowsWithoutEffect)
{
    ScriptCode code;
    code.Label("s");
    // The opcodes are written without operands. A row that tried to read one would take the
    // following opcode for it, and the script would no longer arrive cleanly at the trace of 42.
    for (int32_t op : {1902, 1907, 1908, 1909, 1913, 1919, 1925, 1927, 1933, 1934, 1937, 1941, 1946, 1947, 1948})
        code.Op(static_cast<uint16_t>(op));
    scripttest::Trace(code, 42);
    Run(code);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{42}));
}

} // namespace

namespace {

// 1910-1912 find a placement file by name (any letter case): requested and removed files are marked as the
// script's, the third command hands the file back; an unknown name does nothing.
TEST_F(Sc19ACommandsTest, PlacementFilesByName)
{
    CPlacementFiles::Init();
    const int32_t slot = CPlacementFiles::AddSlot("barriers");
    ASSERT_GE(slot, 0);
    CPlacementSlot* s = CPlacementFiles::GetSlot(slot);
    ScriptCode request;
    // The slot is named in lower case, and the three scripts use upper, mixed and lower case. The
    // unknown name comes second, so the mark on the slot is checked after both commands.
    request.Label("s").Op(1910).LongText("BARRIERS").Op(1910).LongText("nowhere");
    Run(request);
    EXPECT_EQ(s->excluded, 1);
    ScriptCode handBack;
    handBack.Label("s").Op(1912).Text("Barriers");
    Run(handBack);
    EXPECT_EQ(s->excluded, 0);
    // Handing back clears the mark at once and notes in excludeAfterUnload that it is to return
    // later. The removal below then sets the mark again directly.
    EXPECT_EQ(s->excludeAfterUnload, 1);
    ScriptCode remove;
    remove.Label("s").Op(1911).LongText("barriers");
    Run(remove);
    EXPECT_EQ(s->excluded, 1);
    CPlacementFiles::Shutdown();
}

// 1930 follows the carriage links of a train; past the last carriage, or for a vehicle that is no train, it gives -1.
TEST_F(Sc19ACommandsTest, NthCarriageOfTrain)
{
    CVehicleModelDef trainDef;
    trainDef.vehicleType = 6;
    // The definition goes into the model store before the carriages are built from this model
    // number.
    CModelDefStore::ms_models[kSc19AVehicleModel] = &trainDef;
    std::vector<CTrainEntity*> train;
    for (int32_t i = 0; i < 3; ++i) {
        CTrainEntity* c = Keep(new CTrainEntity(kSc19AVehicleModel, 2));
        c->EnsureMatrix();
        c->SetPosition(CVec3(0.0f, 20.0f * static_cast<float>(i), 3.0f));
        train.push_back(c);
    }
    // Only the links towards the rear are set, since the command walks in that direction alone.
    // The front links can stay empty for this test.
    CVehicleEntity::Track(train[0]->carriageBehind, train[1]);
    CVehicleEntity::Track(train[1]->carriageBehind, train[2]);
    CVehicleEntity* car = Car();
    // The number counts from the carriage that is passed, not from the head of the train: from
    // train[1], 1 gives train[2]. From the head of three carriages, 3 is one too far and gives -1.
    // The car gives -1 even for 0, where a carriage would give itself.
    auto nth = [&](int32_t handle, int32_t n) {
        ScriptCode code;
        code.Label("s").Op(1930).Int(handle).Int(n).Global(kSc19AVar).Op(2503).Global(kSc19AVar);
        Run(code);
        return g_trace.at(0);
    };
    EXPECT_EQ(nth(Handle(train[0]), 0), Handle(train[0]));
    EXPECT_EQ(nth(Handle(train[0]), 2), Handle(train[2]));
    EXPECT_EQ(nth(Handle(train[1]), 1), Handle(train[2]));
    EXPECT_EQ(nth(Handle(train[0]), 3), -1);
    EXPECT_EQ(nth(Handle(car), 0), -1);
    // The links are taken off before the test ends, so no carriage still refers to another when
    // they are destroyed.
    CVehicleEntity::Track(train[0]->carriageBehind, static_cast<CTrainEntity*>(nullptr));
    CVehicleEntity::Track(train[1]->carriageBehind, static_cast<CTrainEntity*>(nullptr));
    CModelDefStore::ms_models[kSc19AVehicleModel] = nullptr;
}

} // namespace

// The shop item rows read the loaded shop's records: unknown items give 0 and an empty key.
TEST_F(Sc19ACommandsTest, ShopItemValuesAndKeys)
{
    const int32_t savedCount = CShops::recordCount;
    // One record with two values. Places 0 and 1 give 12 and 34; place 2 lies past them and item
    // 78 is not in the shop, so both read 0.
    CShops::records[0] = CShops::TypeRecord{77, 100, {12, 34}, "JACKET1"};
    CShops::recordCount = 1;
    std::memset(ScriptSpace + kSc19AVar2, 0x55, 8);
    ScriptCode code;
    code.Label("s")
        .Op(1923).Int(77).Int(0).Global(kSc19AVar).Op(2503).Global(kSc19AVar)
        .Op(1923).Int(77).Int(1).Global(kSc19AVar).Op(2503).Global(kSc19AVar)
        .Op(1923).Int(77).Int(2).Global(kSc19AVar).Op(2503).Global(kSc19AVar)
        .Op(1923).Int(78).Int(0).Global(kSc19AVar).Op(2503).Global(kSc19AVar)
        .Op(1932).Int(77).Global(kSc19AVar2);
    Run(code);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{12, 34, 0, 0}));
    // Seven letters and the closing zero fill the 8 bytes exactly, so the comparison covers the
    // terminator as well.
    EXPECT_EQ(std::memcmp(ScriptSpace + kSc19AVar2, "JACKET1\0", 8), 0);

    ScriptCode unknown;
    unknown.Label("s").Op(1932).Int(78).Global(kSc19AVar2);
    Run(unknown);
    EXPECT_EQ(std::memcmp(ScriptSpace + kSc19AVar2, "\0\0\0\0\0\0\0\0", 8), 0);
    CShops::recordCount = savedCount;
}
