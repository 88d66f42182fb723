/*
 * Runs small scripts of commands 600 to 699 for one frame and checks what they traced and what
 * they changed in the world. The fixture joins the script engine's test base to a ped test world,
 * so that script threads can act on peds, cars and objects. A test builds a script from opcodes
 * and operands, Run loads it, starts a thread at label "s" and clears the trace just before the
 * frame, and the checks then read g_trace, entity flags and static tables. Blips, the cleanup
 * list, the resource list and the cinema borders are static and outlive a test, so they are reset
 * on the way in and on the way out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "Code/Core/PhysicalEntity.h"
#include "Code/camera/GameCamera.h"
#include "Code/hud/RadarMap.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptResourceList.h"
#include "Code/streaming/StreamerState.h"
#include "Code/vehicles/CarEntity.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"

namespace {

using scripttest::g_trace;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

// One global is enough, because each script traces a result with 2503 before another command
// writes over it.
constexpr uint16_t kS600Var = 16;   // a result global

// The commands of opcodes 600 to 699 over flat ground at height 2, with cars of a model made directly.
class S600CommandsTest : public scripttest::ScriptFixture, public PedTestWorld {
protected:
    // The model slot that SetUp fills and TearDown nulls; Car builds its cars with it.
    static constexpr int32_t kCarModel = 400;

    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        ResetTables();
        // The box is 2 wide and 4 long and its bottom lies 0.5 below the origin. Its farthest
        // corner is sqrt(1 + 4 + 1), about 2.45, from the origin, so the sphere of 2.5 encloses
        // it.
        carShape.box.Set(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
        carShape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 2.5f);
        carDef.vehicleType = 0;
        carDef.SetCollision(&carShape, false);
        // The static model table now points into this fixture, so the entry must be nulled before
        // the fixture is destroyed.
        CModelDefStore::ms_models[kCarModel] = &carDef;
        Ground(2.0f);
    }
    void TearDown() override
    {
        // Command 667 creates objects that no test variable owns, so they are looked up in the
        // pool itself. Objects listed in `entities` are passed over here; deleting them too would
        // free them twice.
        for (int32_t i = 0; i < CEntityPools::ms_objectPool->m_count; ++i)
            if (CEntityPools::ms_objectPool->IsInUse(i)) {
                auto* o = static_cast<CObjectEntity*>(CEntityPools::ms_objectPool->Slot(i));
                if (std::find(entities.begin(), entities.end(), o) == entities.end()) {
                    // An entity leaves the grid before it is deleted, or the grid would keep a
                    // pointer to freed memory.
                    CWorldGrid::RemoveEntity(o);
                    delete o;
                }
            }
        for (CCarEntity* car : cars) {
            CWorldGrid::RemoveEntity(car);
            delete car;
        }
        CModelDefStore::ms_models[kCarModel] = nullptr;
        ResetTables();
        // Taken down in the reverse of SetUp, the script side first and the world last.
        ScriptFixture::TearDown();
        TearDownWorld();
    }
    static void ResetTables()
    {
        CRadarMap::Init();
        CMissionCleanupList::Init();
        CScriptResourceList::Init();
        CGameCamera::cinemaBorders = false;
        CGameCamera::cinemaBordersEnding = false;
    }

    // Runs `code` (labelled "s") for one frame in a thread of its own; `beforeFrame` may set the thread up.
    CScriptThread* Run(ScriptCode& code, const std::function<void(CScriptThread*)>& beforeFrame = {})
    {
        // The wait parks the thread after the code under test, so the frame ends there. The tail
        // is added to the caller's object, so a second Run of the same code adds it again, behind
        // an EndThread that is never passed.
        code.Wait(1000).EndThread();
        // The script and its layout are members, not locals, so they still exist after Run has
        // returned the thread.
        file = Script(code);
        layout = Load(file);
        CScriptThread* t = StartAt(layout, file, "s");
        if (beforeFrame)
            beforeFrame(t);
        // Drops what earlier runs traced, so a test that loops over rows can count on g_trace
        // holding this frame's values alone.
        g_trace.clear();
        Frame();
        return t;
    }
    void ExpectNoScriptError() { EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError; }

    // The car gets its matrix and position before it enters the grid. The raw pointer is owned by
    // `cars`, and TearDown removes and deletes it, so a test must not delete it.
    CCarEntity* Car(const CVec3& at)
    {
        CCarEntity* car = new CCarEntity(kCarModel, 2, true);
        car->EnsureMatrix();
        car->SetPosition(at);
        CWorldGrid::AddEntity(car);
        cars.push_back(car);
        return car;
    }
    // The handle is taken while the ped is alive and outlives it, which gives the commands a
    // well-formed handle that names nothing.
    static int32_t GonePedHandle()
    {
        auto* p = new CPedEntity(4);
        const int32_t h = CEntityPools::PedHandle(p);
        delete p;
        return h;
    }
    static int32_t GoneVehicleHandle()
    {
        auto* v = new CVehicleEntity;
        const int32_t h = CEntityPools::VehicleHandle(v);
        delete v;
        return h;
    }

    // Declared before carDef, which is given its address, so it is destroyed after it.
    CCollisionShape carShape;
    CVehicleModelDef carDef;
    std::vector<CCarEntity*> cars;
    ScriptFile file;
    ScriptFileLayout layout;
};

// 659 stores 0; 676 and 677 do nothing and go on; 675 starts the cinema borders with 1 and ends them with 0; an
// opcode of the block below 659 has no case and ends the thread's turn.
TEST_F(S600CommandsTest, StoredZeroNoOpsWideScreenAndOpcodesWithoutACase)
{
    ScriptCode code;
    // The global is set to 7 first, so the traced 0 must come from 659 and not from a global that
    // was never written.
    code.Label("s").Op(4).Global(kS600Var).Int(7).Op(659).Global(kS600Var).Op(2503).Global(kS600Var);
    code.Op(676).Op(677).Op(675).Int(1);
    // The traced 1 is reached only if 676, 677 and 675 each took the right number of operands and
    // let the thread go on.
    scripttest::Trace(code, 1);
    Run(code);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(CGameCamera::cinemaBorders);
    EXPECT_FALSE(CGameCamera::cinemaBordersEnding);

    // The borders are still up from the first script, so there is something to end here.
    ScriptCode off;
    off.Label("s").Op(675).Int(0);
    Run(off);
    EXPECT_TRUE(CGameCamera::cinemaBordersEnding) << "0 lets the borders go";

    ScriptCode gap;
    gap.Label("s").Op(600);
    // This trace stands behind opcode 600 and must not be reached. The thread stops there without
    // an error being counted.
    scripttest::Trace(gap, 1);
    Run(gap);
    EXPECT_TRUE(g_trace.empty());
    ExpectNoScriptError();
}

// 660 keeps car flag bit 1 the inverse of its operand and leaves the other bits; a vehicle that is not a car and a
// stale handle are left alone.
TEST_F(S600CommandsTest, CarFlagBitOneIsTheInverseOfTheOperand)
{
    CCarEntity* car = Car(CVec3(5.0f, 5.0f, 3.0f));
    // Has the same model number as the car, so the command has to tell them apart by the kind of
    // vehicle and not by the model.
    CVehicleEntity* plain = Vehicle(kCarModel, CVec3(9.0f, 5.0f, 3.0f));
    const int32_t h = CEntityPools::VehicleHandle(car);
    // 0xFD has every bit but bit 1, so operand 0 must give 0xFF, and 0xFF with operand 1 goes back
    // to 0xFD. A row that already has the right bit stays as it is, and 7 counts as on just like
    // 1.
    const struct {
        uint8_t before;
        int32_t on;
        uint8_t after;
    } rows[] = {
        {0x00, 0, 0x02}, {0x02, 1, 0x00}, {0xFD, 0, 0xFF}, {0xFF, 1, 0xFD}, {0x02, 0, 0x02}, {0x00, 7, 0x00},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "before " << int{r.before} << " on " << r.on);
        car->carFlags = r.before;
        ScriptCode code;
        code.Label("s").Op(660).Int(h).Int(r.on);
        Run(code);
        EXPECT_EQ(car->carFlags, r.after);
    }
    ScriptCode others;
    others.Label("s").Op(660).Int(CEntityPools::VehicleHandle(plain)).Int(0).Op(660).Int(GoneVehicleHandle()).Int(0);
    // Reaching the trace shows that both commands read their operands and went on although neither
    // had a car to change.
    scripttest::Trace(others, 1);
    Run(others);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1}));
    ExpectNoScriptError();
}

// 683 and 684 set each immunity from its own operand, 681 and 682 the only-the-player-harms flag; no other bit
// moves and stale handles change nothing.
TEST_F(S600CommandsTest, ImmunityFlagsOfPedsAndCars)
{
    CPedEntity* ped = Ped(4, CVec3(3.0f, 3.0f, 3.0f));
    CCarEntity* car = Car(CVec3(8.0f, 3.0f, 3.0f));
    const int32_t pedHandle = CEntityPools::PedHandle(ped), carHandle = CEntityPools::VehicleHandle(car);
    // Starting a row from all six bits shows that a zero operand clears its bit; starting from 0
    // shows only that bits get set.
    constexpr uint32_t kAll = PHYS_IMMUNE_TO_BULLETS | PHYS_IMMUNE_TO_FIRE | PHYS_IMMUNE_TO_EXPLOSIONS |
                              PHYS_IMMUNE_TO_IMPACTS | PHYS_IMMUNE_TO_MELEE | PHYS_ONLY_PLAYER_HARMS;
    // In the second row PHYS_ONLY_PLAYER_HARMS survives although the melee bit beside it is
    // rewritten, since 683 and 684 have no operand for it.
    const struct {
        const char* what;
        uint32_t before;
        int32_t operands[5];   // bullet, fire, explosion, collision, melee
        uint32_t after;
    } rows[] = {
        {"bullets and explosions only", 0, {1, 0, 1, 0, 0}, PHYS_IMMUNE_TO_BULLETS | PHYS_IMMUNE_TO_EXPLOSIONS},
        {"fire, collisions and melee, the rest cleared", kAll, {0, 1, 0, 1, 1},
         PHYS_IMMUNE_TO_FIRE | PHYS_IMMUNE_TO_IMPACTS | PHYS_IMMUNE_TO_MELEE | PHYS_ONLY_PLAYER_HARMS},
        {"any non-zero value", 0, {-1, 2, 0, 0, 0}, PHYS_IMMUNE_TO_BULLETS | PHYS_IMMUNE_TO_FIRE},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // The gravity bit is a bystander: no command here has an operand for it, so it must come
        // through unchanged.
        for (CPhysicalEntity* e : {static_cast<CPhysicalEntity*>(ped), static_cast<CPhysicalEntity*>(car)})
            e->m_physicalFlags = r.before | PHYS_AFFECTED_BY_GRAVITY;
        ScriptCode code;
        code.Label("s");
        // One script gives the ped and the car the same operands, so a single expected value
        // serves for both.
        for (const auto& [op, handle] : {std::pair{683, pedHandle}, std::pair{684, carHandle}}) {
            code.Op(static_cast<uint16_t>(op)).Int(handle);
            for (int32_t v : r.operands)
                code.Int(v);
        }
        Run(code);
        EXPECT_EQ(ped->m_physicalFlags, r.after | PHYS_AFFECTED_BY_GRAVITY);
        EXPECT_EQ(car->m_physicalFlags, r.after | PHYS_AFFECTED_BY_GRAVITY);
    }

    ped->m_physicalFlags = car->m_physicalFlags = PHYS_IMMUNE_TO_FIRE;
    ScriptCode on;
    // The car's operand is 3, to show that any non-zero value sets the flag and that the operand
    // is not stored as it stands.
    on.Label("s").Op(681).Int(pedHandle).Int(1).Op(682).Int(carHandle).Int(3);
    Run(on);
    EXPECT_EQ(ped->m_physicalFlags, PHYS_IMMUNE_TO_FIRE | PHYS_ONLY_PLAYER_HARMS);
    EXPECT_EQ(car->m_physicalFlags, PHYS_IMMUNE_TO_FIRE | PHYS_ONLY_PLAYER_HARMS);
    ScriptCode off;
    off.Label("s").Op(681).Int(pedHandle).Int(0).Op(682).Int(carHandle).Int(0);
    Run(off);
    EXPECT_EQ(ped->m_physicalFlags, PHYS_IMMUNE_TO_FIRE);
    EXPECT_EQ(car->m_physicalFlags, PHYS_IMMUNE_TO_FIRE);

    ScriptCode stale;
    // With a stale handle a command must still read all of its operands; if it stopped early, the
    // next operand would be taken for an opcode and the trace at the end would be missed.
    stale.Label("s").Op(681).Int(GonePedHandle()).Int(1).Op(682).Int(GoneVehicleHandle()).Int(1);
    stale.Op(683).Int(GonePedHandle()).Int(1).Int(1).Int(1).Int(1).Int(1);
    stale.Op(684).Int(GoneVehicleHandle()).Int(1).Int(1).Int(1).Int(1).Int(1);
    scripttest::Trace(stale, 1);
    Run(stale);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1}));
    EXPECT_EQ(ped->m_physicalFlags, PHYS_IMMUNE_TO_FIRE);
    ExpectNoScriptError();
}

// 667 puts an unturned object of a model name entry at the point, on the ground for z -100 with no lift; its owner
// kind is 6 for streamed and brain threads, and only a mission thread puts it on the cleanup list.
TEST_F(S600CommandsTest, ObjectsStandOnTheGroundAndAreOwnedByTheThreadKind)
{
    // The box reaches 0.5 below its origin. An object placed on the ground is still expected at z
    // 2.0 and not 2.5, which is how the missing lift shows.
    const int32_t model = BoxModel(CVec3(-0.5f, -0.5f, -0.5f), CVec3(0.5f, 0.5f, 0.5f));
    // Starts at 0 so that the 255 checked below must have been written by the command.
    CModelDefStore::Get(model)->alpha = 0;
    // -100 and -150 both mean the ground while -99 is taken as a real height, so the limit lies at
    // -100. Brain kind 255 stands for no brain; 0 and 1 both give owner kind 6. The mission brain
    // row shows that owner kind and listing are decided apart from each other.
    const struct {
        const char* what;
        bool mission, streamed;
        uint8_t brain;
        float z, expectedZ;
        uint8_t owner;
        bool listed;
    } rows[] = {
        {"mission on the ground", true, false, 255, -100.0f, 2.0f, 2, true},
        {"plain at a height", false, false, 255, 7.5f, 7.5f, 2, false},
        {"brain", false, false, 0, -150.0f, 2.0f, 6, false},
        {"mission brain", true, false, 1, -100.0f, 2.0f, 6, true},
        {"streamed", false, true, 255, -99.0f, -99.0f, 6, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Emptied for each row, so an entry found below was made by this row's thread.
        CMissionCleanupList::Init();
        ScriptCode code;
        // A negative model operand picks a name entry: -3 reads modelNames[3], which the callback
        // fills with the box model's number.
        code.Label("s").Op(667).Int(-3).Float(4.0f).Float(5.0f).Float(r.z).Global(kS600Var);
        code.Op(2503).Global(kS600Var);
        Run(code, [&](CScriptThread* t) {
            CScriptEngine::modelNames[3].modelId = model;
            t->isMission = r.mission ? 1 : 0;
            t->isStreamed = r.streamed ? 1 : 0;
            t->brainKind = r.brain;
        });
        ASSERT_EQ(g_trace.size(), 1u);
        CObjectEntity* object = CEntityPools::ObjectFromHandle(g_trace[0]);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->m_modelIndex, model);
        EXPECT_EQ(object->ownerKind, r.owner);
        EXPECT_FLOAT_EQ(object->GetPosition().x, 4.0f);
        EXPECT_FLOAT_EQ(object->GetPosition().y, 5.0f);
        EXPECT_FLOAT_EQ(object->GetPosition().z, r.expectedZ);
        EXPECT_FLOAT_EQ(object->GetHeading(), 0.0f);
        EXPECT_TRUE(object->HasFlag(ENTITY_FLAG_USES_COLLISION));
        EXPECT_EQ(CModelDefStore::Get(model)->alpha, 255) << "drawn fully opaque at once";
        // The whole list is searched for the handle, so the check does not depend on which entry
        // the command filled.
        const CMissionCleanupEntry* entry = nullptr;
        for (const CMissionCleanupEntry& e : CMissionCleanupList::entries)
            if (e.type == 3 && e.handle == g_trace[0])
                entry = &e;
        EXPECT_EQ(entry != nullptr, r.listed);
    }

    // A model that an instance made non-colliding makes a non-colliding object; a model without a definition
    // makes none.
    CModelDefStore::Get(model)->flags |= CModelDef::FLAG_NON_COLLIDING;
    ScriptCode more;
    more.Label("s").Op(667).Int(model).Float(1.0f).Float(1.0f).Float(3.0f).Global(kS600Var);
    more.Op(2503).Global(kS600Var);
    // The last number of the box model range has no definition here, so the command must store -1
    // in place of a handle.
    more.Op(667).Int(kFirstBoxModel + kMaxBoxModels - 1).Float(1.0f).Float(1.0f).Float(3.0f).Global(kS600Var);
    more.Op(2503).Global(kS600Var);
    Run(more);
    ASSERT_EQ(g_trace.size(), 2u);
    const CObjectEntity* solid = CEntityPools::ObjectFromHandle(g_trace[0]);
    ASSERT_NE(solid, nullptr);
    EXPECT_FALSE(solid->HasFlag(ENTITY_FLAG_USES_COLLISION));
    EXPECT_EQ(g_trace[1], -1);
    ExpectNoScriptError();
}

// 672 answers whether a ped stands still; a walking ped and a stale handle answer false.
TEST_F(S600CommandsTest, StoppedPedTest)
{
    // Both peds are on the ground and differ in their move state, so that alone separates the
    // first two answers.
    CPedEntity* standing = Ped(4, CVec3(3.0f, 3.0f, 3.0f));
    standing->SetPedFlag(PED_FLAG_ON_GROUND, true);
    CPedEntity* walking = Ped(4, CVec3(4.0f, 3.0f, 3.0f));
    walking->SetPedFlag(PED_FLAG_ON_GROUND, true);
    walking->currentMoveState = 4;
    ScriptCode code;
    // 2504 follows each 672 directly, because it traces the thread's condition result, which the
    // next test replaces.
    code.Label("s");
    for (int32_t h : {CEntityPools::PedHandle(standing), CEntityPools::PedHandle(walking), GonePedHandle()})
        code.Op(672).Int(h).Op(2504);
    Run(code);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{1, 0, 0}));
}

// 679 and 680 add a contact-point and a point blip shown everywhere, with the icon, grounded for z -100.
TEST_F(S600CommandsTest, PointBlipsWithIcons)
{
    ScriptCode code;
    code.Label("s");
    code.Op(679).Float(3.0f).Float(4.0f).Float(-100.0f).Int(12).Global(kS600Var).Op(2503).Global(kS600Var);
    code.Op(680).Float(5.0f).Float(6.0f).Float(9.0f).Int(33).Global(kS600Var).Op(2503).Global(kS600Var);
    Run(code);
    ASSERT_EQ(g_trace.size(), 2u);
    // The contact-point blip asked for z -100 and lands on the ground at 2; the point blip keeps
    // its given 9.
    const struct {
        int32_t kind, icon;
        CVec3 at;
    } expected[] = {{5, 12, CVec3(3.0f, 4.0f, 2.0f)}, {4, 33, CVec3(5.0f, 6.0f, 9.0f)}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const int32_t index = CRadarMap::GetBlipIndex(g_trace[i]);
        // The handle must resolve before it is used as an index into the blip table.
        ASSERT_GE(index, 0);
        const CBlip& b = CRadarMap::blips[index];
        EXPECT_EQ(b.Type(), expected[i].kind);
        EXPECT_EQ(b.Display(), 3);
        EXPECT_EQ(b.icon, expected[i].icon);
        EXPECT_FLOAT_EQ(b.position.x, expected[i].at.x);
        EXPECT_FLOAT_EQ(b.position.z, expected[i].at.z);
    }
}

// 662 gives up this thread's hold of a special character and releases the model's mission hold only when no
// other thread still holds it.
TEST_F(S600CommandsTest, SpecialCharacterReleasedByTheLastHolder)
{
    // The script names the slot, while streaming and the resource list use the model number: slot
    // 2 is model 291.
    constexpr int32_t kSlot = 2, kModel = 289 + kSlot;
    CResourceRecord& record = Streamer().records[kModel];
    // The streamer's record is shared with other tests, so its flags are put back at the end.
    const uint8_t savedFlags = record.flags;
    // The game hold keeps the record from being unloaded when the mission hold goes.
    record.flags = RESFLAG_MISSION_HOLD | RESFLAG_GAME_HOLD;
    ScriptCode code;
    code.Label("s").Op(662).Int(kSlot);
    Run(code, [&](CScriptThread* t) {
        CScriptResourceList::Add(kModel, 2, t);
        // The second holder is whichever of the first two threads is not the running one, so the
        // model always has two different holders.
        CScriptResourceList::Add(kModel, 2, t == &CScriptEngine::threads[0] ? &CScriptEngine::threads[1]
                                                                            : &CScriptEngine::threads[0]);
    });
    EXPECT_TRUE(CScriptResourceList::IsHeld(kModel, 2));
    EXPECT_TRUE(record.flags & RESFLAG_MISSION_HOLD) << "another thread holds it";
    // The mission flag is still set from the first run. Emptying the list drops the other thread's
    // hold, so this time the command gives up the last one.
    Run(code, [&](CScriptThread* t) {
        CScriptResourceList::Init();
        CScriptResourceList::Add(kModel, 2, t);
    });
    EXPECT_FALSE(CScriptResourceList::IsHeld(kModel, 2));
    EXPECT_FALSE(record.flags & RESFLAG_MISSION_HOLD);
    EXPECT_TRUE(record.flags & RESFLAG_GAME_HOLD);
    record.flags = savedFlags;
    ExpectNoScriptError();
}

} // namespace
