#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Code/Core/NameKey.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PolicePed.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/worldfx/Markers.h"
#include "tests/Code/peds/PedTestWorld.h"
#include "tests/Code/script/ScriptFixture.h"
#include "testkit/WorldEffectsLog.h"

namespace {

using scripttest::g_trace;
using scripttest::ScriptFixture;
using testkit::ScriptCode;
using testkit::ScriptFile;
using testkit::ScriptFileLayout;

constexpr uint16_t kSc400Var = 16;   // a result global

// Commands 400-499 over flat ground at height 2, with a car model whose cars are made directly.
class Sc400Test : public ScriptFixture, public PedTestWorld {
protected:
    static constexpr int32_t kCarModel = 400;

    void SetUp() override
    {
        SetUpWorld();
        ScriptFixture::SetUp();
        CMissionCleanupList::Init();
        MarkerLog::Clear();
        carShape.box.Set(CVec3(-1.0f, -2.0f, -0.5f), CVec3(1.0f, 2.0f, 1.0f));
        carShape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 2.5f);
        carDef.vehicleType = 0;
        carDef.SetCollision(&carShape, false);
        CModelDefStore::ms_models[kCarModel] = &carDef;
        Ground(2.0f);
    }
    void TearDown() override
    {
        for (CPedEntity* ped : madePeds) {
            CWorldGrid::RemoveEntity(ped);
            delete ped;
        }
        for (CCarEntity* car : cars) {
            CWorldGrid::RemoveEntity(car);
            delete car;
        }
        CModelDefStore::ms_models[kCarModel] = nullptr;
        MarkerLog::Clear();
        CScriptEngine::ClearVehicleWatches();
        CScriptEngine::printHistory = 1;
        CMissionCleanupList::Init();
        CFrameClock::previousTimeStep = 1.0f;
        ScriptFixture::TearDown();
        TearDownWorld();
    }

    CCarEntity* Car(const CVec3& at)
    {
        CCarEntity* car = new CCarEntity(kCarModel, 2, true);
        car->EnsureMatrix();
        car->SetPosition(at);
        CWorldGrid::AddEntity(car);
        cars.push_back(car);
        return car;
    }
    // A ped standing still: on the ground, move state 0, no anim movement.
    CPedEntity* StandingPed(const CVec3& at)
    {
        CPedEntity* ped = Ped(4, at);
        ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
        return ped;
    }
    void Seat(CPedEntity* ped, CVehicleEntity* vehicle)
    {
        ped->SetVehicle(vehicle);
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    }
    static int32_t Handle(const CPedEntity* ped) { return CEntityPools::PedHandle(ped); }
    static int32_t Handle(const CVehicleEntity* v) { return CEntityPools::VehicleHandle(v); }

    // Runs `code` (labelled "s") once in a thread of its own.
    CScriptThread* Run(ScriptCode& code, bool mission = false)
    {
        code.Wait(1000).EndThread();
        file = Script(code);
        layout = Load(file);
        CScriptThread* t = StartAt(layout, file, "s");
        t->isMission = mission ? 1 : 0;
        g_trace.clear();
        Frame();
        return t;
    }
    void ExpectNoScriptError() { EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u) << CScriptEngine::lastScriptError; }

    CCollisionShape carShape;
    CVehicleModelDef carDef;
    std::vector<CCarEntity*> cars;
    std::vector<CPedEntity*> madePeds;
    ScriptFile file;
    ScriptFileLayout layout;
};

// A locate area operand list: two corners, flat or 3-D.
void Sc400Corners(ScriptCode& c, const CVec3& a, const CVec3& b, bool threeD)
{
    c.Float(a.x).Float(a.y);
    if (threeD)
        c.Float(a.z);
    c.Float(b.x).Float(b.y);
    if (threeD)
        c.Float(b.z);
}

// 417-426 by means and stillness: each ped runs all ten tests on an area around it (box corners given high z
// first, so they must be sorted per axis) and on an area away from it. Walking, a moving car and the wrong means
// answer false; a ped in a stopped car counts as stopped; bounds are inside.
TEST_F(Sc400Test, PedInRectangleAndBoxByMeansAndStillness)
{
    CPedEntity* standing = StandingPed(CVec3(5.0f, 5.0f, 5.0f));
    CPedEntity* walking = StandingPed(CVec3(5.0f, 5.0f, 5.0f));
    walking->currentMoveState = 4;
    CCarEntity* stoppedCar = Car(CVec3(20.0f, 20.0f, 5.0f));
    CCarEntity* movingCar = Car(CVec3(20.0f, 20.0f, 5.0f));
    movingCar->moveSpeed = CVec3(0.5f, 0.0f, 0.0f);
    CPedEntity* stoppedRider = Ped(4, CVec3(90.0f, 90.0f, 90.0f));
    CPedEntity* movingRider = Ped(4, CVec3(90.0f, 90.0f, 90.0f));
    Seat(stoppedRider, stoppedCar);
    Seat(movingRider, movingCar);
    CPedEntity* gone = new CPedEntity(4);
    const int32_t goneHandle = Handle(gone);
    delete gone;

    struct Case {
        const char* what;
        int32_t ped;
        CVec3 a, b;                 // corners, high z first
        const char* results;       // 417..421 then 422..426
    };
    const CVec3 nearA(0.0f, 0.0f, 10.0f), nearB(10.0f, 10.0f, 0.0f);
    const CVec3 carA(25.0f, 25.0f, 10.0f), carB(15.0f, 15.0f, 0.0f);
    const Case cases[] = {
        {"standing", Handle(standing), nearA, nearB, "10110" "10110"},
        {"walking", Handle(walking), nearA, nearB, "10000" "10000"},
        {"in a stopped car", Handle(stoppedRider), carA, carB, "01101" "01101"},
        {"in a moving car", Handle(movingRider), carA, carB, "01000" "01000"},
        {"standing, away", Handle(standing), carA, carB, "00000" "00000"},
        {"standing, on the corner", Handle(standing), CVec3(5.0f, 5.0f, 5.0f), CVec3(9.0f, 9.0f, 9.0f),
         "10110" "10110"},
        {"standing, under the box", Handle(standing), CVec3(0.0f, 0.0f, 9.0f), CVec3(10.0f, 10.0f, 6.0f),
         "10110" "00000"},
        {"a handle that names nothing", goneHandle, CVec3(-99, -99, 99), CVec3(99, 99, -99), "00000" "00000"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ScriptCode code;
        code.Label("s");
        for (uint16_t op = 417; op <= 426; ++op) {
            code.Op(op).Int(k.ped);
            Sc400Corners(code, k.a, k.b, op >= 422);
            code.Int(0).Op(2504);
        }
        Run(code);
        std::vector<int32_t> expected;
        for (const char* c = k.results; *c; ++c)
            expected.push_back(*c - '0');
        EXPECT_EQ(g_trace, expected);
    }
    EXPECT_EQ(MarkerLog::RingCount(), 0) << "marker operand 0";
    ExpectNoScriptError();
}

// 427 and 428 ask for a stopped car in a rectangle or box; 429-432 for a car around a point, 430 and 432 also
// stopped. A stopped car moves at most 0.01 of the smaller of this and the last time step.
TEST_F(Sc400Test, CarInAreaAndNearAPointAndStopped)
{
    CFrameClock::timeStep = 1.0f;
    CFrameClock::previousTimeStep = 0.5f;
    struct Row {
        const char* what;
        float speed;
        const char* results;   // 427 428 429 430 431 432, 431 above, 429 on the bound, 449
    } rows[] = {
        {"still", 0.0f, "111111" "0" "1" "1"},
        {"within the smaller step's limit", 0.0049f, "111111" "0" "1" "1"},
        {"above it, below the larger step's", 0.008f, "001010" "0" "1" "0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CCarEntity* car = Car(CVec3(20.0f, 20.0f, 5.0f));
        car->moveSpeed = CVec3(0.0f, row.speed, 0.0f);
        const int32_t c = Handle(car);
        ScriptCode code;
        code.Label("s");
        code.Op(427).Int(c).Float(25.0f).Float(15.0f).Float(15.0f).Float(25.0f).Int(0).Op(2504);
        code.Op(428).Int(c).Float(25.0f).Float(15.0f).Float(10.0f).Float(15.0f).Float(25.0f).Float(0.0f).Int(0);
        code.Op(2504);
        for (uint16_t op : {429, 430})
            code.Op(op).Int(c).Float(20.5f).Float(19.5f).Float(1.0f).Float(1.0f).Int(0).Op(2504);
        for (uint16_t op : {431, 432})
            code.Op(op).Int(c).Float(20.0f).Float(20.0f).Float(5.5f).Float(1.0f).Float(1.0f).Float(1.0f).Int(0).Op(2504);
        code.Op(431).Int(c).Float(20.0f).Float(20.0f).Float(7.0f).Float(1.0f).Float(1.0f).Float(1.0f).Int(0).Op(2504);
        code.Op(429).Int(c).Float(21.0f).Float(19.0f).Float(1.0f).Float(1.0f).Int(0).Op(2504);
        code.Op(449).Int(c).Op(2504);
        Run(code);
        std::vector<int32_t> expected;
        for (const char* p = row.results; *p; ++p)
            expected.push_back(*p - '0');
        EXPECT_EQ(g_trace, expected);
    }
    ExpectNoScriptError();
}

// The on-foot stillness: standing on the ground with bits 9 and 10 clear, a move state up to 3 and no anim
// movement; a ped in a vehicle goes by the vehicle's speed against 0.01 of the current time step.
TEST_F(Sc400Test, PedStillnessOnFootAndInAVehicle)
{
    CFrameClock::timeStep = 1.0f;
    CFrameClock::previousTimeStep = 0.1f;
    CCarEntity* car = Car(CVec3(20.0f, 20.0f, 5.0f));
    struct Case {
        const char* what;
        void (*change)(CPedEntity*, CCarEntity*);
        bool stopped;
    } cases[] = {
        {"standing", [](CPedEntity*, CCarEntity*) {}, true},
        {"move state 3", [](CPedEntity* p, CCarEntity*) { p->currentMoveState = 3; }, true},
        {"move state 4", [](CPedEntity* p, CCarEntity*) { p->currentMoveState = 4; }, false},
        {"off the ground", [](CPedEntity* p, CCarEntity*) { p->SetPedFlag(PED_FLAG_ON_GROUND, false); }, false},
        {"flag 9", [](CPedEntity* p, CCarEntity*) { p->SetPedFlag(9, true); }, false},
        {"flag 10", [](CPedEntity* p, CCarEntity*) { p->SetPedFlag(10, true); }, false},
        {"anim moves it sideways", [](CPedEntity* p, CCarEntity*) { p->animVelocity[0] = 0.01f; }, false},
        {"anim moves it forward", [](CPedEntity* p, CCarEntity*) { p->animVelocity[1] = -0.01f; }, false},
        {"in a car within the current step's limit",
         [](CPedEntity* p, CCarEntity* v) {
             p->SetVehicle(v);
             p->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
             p->SetPedFlag(PED_FLAG_ON_GROUND, false);
             v->moveSpeed = CVec3(0.0099f, 0.0f, 0.0f);
         },
         true},
        {"in a car above it",
         [](CPedEntity* p, CCarEntity* v) {
             p->SetVehicle(v);
             p->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
             v->moveSpeed = CVec3(0.011f, 0.0f, 0.0f);
         },
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CPedEntity* ped = StandingPed(CVec3(5.0f, 5.0f, 5.0f));
        k.change(ped, car);
        EXPECT_EQ(CScriptEngine::IsPedStopped(ped), k.stopped);
    }
}

// A non-zero marker operand asks for the rings whatever the result: over the middle of a rectangle 2 above the
// ground, halfway up a box, at a point's height (2 above the ground for z -100), with the half sizes.
TEST_F(Sc400Test, LocateMarkersWhateverTheResult)
{
    CPedEntity* standing = StandingPed(CVec3(50.0f, 50.0f, 5.0f));
    CCarEntity* car = Car(CVec3(20.0f, 20.0f, 5.0f));
    const int32_t p = Handle(standing), c = Handle(car);
    ScriptCode code;
    code.Label("s").Op(417).Int(p).Float(10.0f).Float(0.0f).Float(0.0f).Float(6.0f).Int(1).Op(2504);
    code.Op(422).Int(p).Float(0.0f).Float(0.0f).Float(8.0f).Float(4.0f).Float(2.0f).Float(2.0f).Int(1);
    code.Op(431).Int(c).Float(1.0f).Float(2.0f).Float(7.0f).Float(3.0f).Float(1.5f).Float(1.0f).Int(1);
    code.Op(432).Int(c).Float(1.0f).Float(2.0f).Float(-100.0f).Float(3.0f).Float(1.5f).Float(1.0f).Int(1);
    code.Op(429).Int(c).Float(-3.0f).Float(4.0f).Float(2.0f).Float(5.0f).Int(1);
    code.Op(427).Int(c).Float(0.0f).Float(0.0f).Float(1.0f).Float(1.0f).Int(0);
    Run(code);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{0})) << "the ped is outside";
    struct Ring {
        CVec3 at;
        float hx, hy;
    } expected[] = {
        {{5.0f, 3.0f, 4.0f}, 5.0f, 3.0f},
        {{2.0f, 1.0f, 5.0f}, 2.0f, 1.0f},
        {{1.0f, 2.0f, 7.0f}, 3.0f, 1.5f},
        {{1.0f, 2.0f, 4.0f}, 3.0f, 1.5f},
        {{-3.0f, 4.0f, 4.0f}, 2.0f, 5.0f},
    };
    ASSERT_EQ(MarkerLog::RingCount(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const MarkerLog::Ring& q = MarkerLog::Rings()[i];
        EXPECT_EQ(q.position, expected[i].at);
        EXPECT_FLOAT_EQ(q.halfX, expected[i].hx);
        EXPECT_FLOAT_EQ(q.halfY, expected[i].hy);
        if (i > 0) {
            EXPECT_NE(q.ownerId, MarkerLog::Rings()[i - 1].ownerId) << "one owner per command site";
        }
    }
    ExpectNoScriptError();
}

// 400 takes the first free of the 6 watches and ignores a seventh car and a handle naming nothing; 401 frees every
// watch of the car.
TEST_F(Sc400Test, UpsideDownWatchesFillAndFree)
{
    std::vector<int32_t> handles;
    for (int32_t i = 0; i < 7; ++i)
        handles.push_back(Handle(Car(CVec3(10.0f * i, 0.0f, 3.0f))));
    ScriptCode code;
    code.Label("s").Op(400).Int(0x7fff00);
    for (int32_t i = 0; i < 7; ++i)
        code.Op(400).Int(handles[i]);
    code.Wait(0).Op(401).Int(handles[1]).Op(400).Int(handles[6]).Op(2503).Int(1).Wait(1000).EndThread();
    file = Script(code);
    layout = Load(file);
    StartAt(layout, file, "s");
    Frame();
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(CScriptEngine::upsideDownWatches[i].vehicle, handles[i]) << i;

    CScriptEngine::upsideDownWatches[4].vehicle = handles[1];
    Frame();
    ASSERT_EQ(g_trace, (std::vector<int32_t>{1}));
    EXPECT_EQ(CScriptEngine::upsideDownWatches[1].vehicle, handles[6]) << "the first freed watch is taken again";
    EXPECT_EQ(CScriptEngine::upsideDownWatches[4].vehicle, -1);
    ExpectNoScriptError();
}

// 434 gives a weapon and selects its slot: a player ped through its chosen slot, any other ped at once. 441 selects
// every slot of the weapon type the same way; weapon 0 is slot 0 even when slot 0 holds another type and empty
// slots hold type 0.
TEST_F(Sc400Test, GivingAndSelectingWeaponsBySlot)
{
    CWeaponData& pistol = CWeaponData::Get(22, 1);
    const CWeaponData savedPistol = pistol;
    pistol.slot = 2;
    pistol.modelId1 = -1;
    CPedEntity* civilian = StandingPed(CVec3(0.0f, 0.0f, 3.0f));
    CPedEntity* player = Ped(0, CVec3(3.0f, 0.0f, 3.0f));
    CPlayerData data;
    player->playerData = &data;
    const int32_t h = Handle(civilian), hp = Handle(player);

    ScriptCode give;
    give.Label("s").Op(434).Int(h).Int(22).Int(40).Op(434).Int(hp).Int(22).Int(40);
    Run(give);
    EXPECT_EQ(civilian->weapons[2].weaponType, 22u);
    EXPECT_EQ(civilian->currentSlot, 2);
    EXPECT_EQ(player->weapons[2].weaponType, 22u);
    EXPECT_EQ(player->currentSlot, 0) << "the player's control takes the slot up";
    EXPECT_EQ(data.chosenWeaponSlot, 2);

    civilian->weapons[0].weaponType = 1;   // slot 0 holds a melee weapon
    player->weapons[0].weaponType = 1;
    data.chosenWeaponSlot = 2;
    ScriptCode select;
    select.Label("s").Op(441).Int(h).Int(0).Op(441).Int(hp).Int(0);
    Run(select);
    EXPECT_EQ(civilian->currentSlot, 0);
    EXPECT_EQ(data.chosenWeaponSlot, 0);

    ScriptCode back;
    back.Label("s").Op(441).Int(h).Int(22).Op(441).Int(hp).Int(22);
    Run(back);
    EXPECT_EQ(civilian->currentSlot, 2);
    EXPECT_EQ(data.chosenWeaponSlot, 2);

    player->playerData = nullptr;
    pistol = savedPistol;
    ExpectNoScriptError();
}

// 456 makes a mission ped of the type in the car: a police ped of kind 2 for type 6 and model 285, a rescue ped or a
// street ped of the model, each seated, counted and listed for a mission's cleanup. A car handle naming nothing and
// a model operand naming no model make nothing and store -1.
TEST_F(Sc400Test, PedMadeAPassenger)
{
    struct Case {
        const char* what;
        int32_t type, model, seat;
        bool made;
        int32_t policeKind;
    } cases[] = {
        {"police model 285", 6, 285, 0, true, 2},
        {"police model 283", 6, 283, 1, true, 7},
        {"police model 281", 6, 281, -1, true, 0},
        {"medic", 18, kPedModel, 0, true, -1},
        {"street ped", 4, kPedModel, 2, true, -1},
        {"a model operand that names no model", 4, -3, 0, false, -1},
    };
    const int32_t savedScriptCount = CPedSpawner::scriptCount;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CCarEntity* car = Car(CVec3(20.0f, 20.0f, 5.0f));
        car->maxPassengers = 3;
        const int32_t before = CPedSpawner::scriptCount;
        ScriptCode code;
        code.Label("s").Op(456).Int(Handle(car)).Int(k.type).Int(k.model).Int(k.seat).Global(kSc400Var);
        code.Op(2503).Global(kSc400Var);
        Run(code, true);
        ASSERT_EQ(g_trace.size(), 1u);
        CPedEntity* ped = CEntityPools::PedFromHandle(g_trace[0]);
        if (!k.made) {
            EXPECT_EQ(g_trace[0], -1);
            EXPECT_EQ(CPedSpawner::scriptCount, before);
            EXPECT_EQ(CMissionCleanupList::entries[0].type, 0);
            continue;
        }
        ASSERT_NE(ped, nullptr);
        madePeds.push_back(ped);
        EXPECT_EQ(ped->pedType, k.type);
        if (k.policeKind >= 0)
            EXPECT_EQ(static_cast<CPolicePed*>(ped)->policeKind, k.policeKind);
        else
            EXPECT_EQ(ped->m_modelIndex, kPedModel);
        EXPECT_EQ(ped->creatorKind, PED_CREATOR_MISSION);
        EXPECT_TRUE(ped->IsInVehicle());
        EXPECT_EQ(ped->vehicle, car);
        EXPECT_EQ(car->passengerCount, 1);
        EXPECT_EQ(CPedSpawner::scriptCount, before + 1);
        bool listed = false;
        for (const CMissionCleanupEntry& e : CMissionCleanupList::entries)
            listed |= e.type == 2 && e.handle == g_trace[0];
        EXPECT_TRUE(listed);
        CMissionCleanupList::Init();
    }

    CCarEntity* goneCar = Car(CVec3(0.0f, 0.0f, 5.0f));
    const int32_t goneHandle = Handle(goneCar);
    cars.pop_back();
    CWorldGrid::RemoveEntity(goneCar);
    delete goneCar;
    ScriptCode stale;
    stale.Label("s").Op(456).Int(goneHandle).Int(4).Int(kPedModel).Int(0).Global(kSc400Var);
    stale.Op(2503).Global(kSc400Var);
    Run(stale, true);
    EXPECT_EQ(g_trace, (std::vector<int32_t>{-1}));
    CPedSpawner::scriptCount = savedScriptCount;
    ExpectNoScriptError();
}

// 492 makes a car heavy from its handling record (mass x 3, turn mass x 5, buoyancy x 2) and light again from it;
// 499 is true while the car touched no building and no vehicle this frame.
TEST_F(Sc400Test, HeavyCarsAndWhatACarTouched)
{
    CCarEntity* car = Car(CVec3(20.0f, 20.0f, 5.0f));
    const CCarHandling* h = car->handling;
    ASSERT_NE(h, nullptr);
    const int32_t c = Handle(car);
    ScriptCode heavy;
    heavy.Label("s").Op(492).Int(c).Int(1);
    Run(heavy);
    EXPECT_TRUE(car->HasPhys(PHYS_HEAVY_IN_COLLISIONS));
    EXPECT_FLOAT_EQ(car->m_mass, h->mass * 3.0f);
    EXPECT_FLOAT_EQ(car->m_turnMass, h->value2 * 5.0f);
    EXPECT_FLOAT_EQ(car->buoyancyValue, h->buoyancy * 2.0f);
    car->m_mass = 1.0f;
    ScriptCode light;
    light.Label("s").Op(492).Int(c).Int(0);
    Run(light);
    EXPECT_FALSE(car->HasPhys(PHYS_HEAVY_IN_COLLISIONS));
    EXPECT_FLOAT_EQ(car->m_mass, h->mass);
    EXPECT_FLOAT_EQ(car->m_turnMass, h->value2);
    EXPECT_FLOAT_EQ(car->buoyancyValue, h->buoyancy);

    CPedEntity* ped = StandingPed(CVec3(20.0f, 22.0f, 5.0f));
    CCarEntity* other = Car(CVec3(20.0f, 25.0f, 5.0f));
    CBuildingEntity* building = Building(BoxModel(CVec3(-1, -1, -1), CVec3(1, 1, 1)), CVec3(30.0f, 20.0f, 5.0f));
    struct Case {
        const char* what;
        std::vector<CWorldEntity*> touched;
        bool clear;
    } cases[] = {
        {"nothing", {}, true},
        {"a ped", {ped}, true},
        {"a ped and a building", {ped, building}, false},
        {"a vehicle", {other}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        car->m_touchedCount = static_cast<uint8_t>(k.touched.size());
        std::copy(k.touched.begin(), k.touched.end(), car->m_touched);
        ScriptCode code;
        code.Label("s").Op(499).Int(c).Op(2504);
        Run(code);
        EXPECT_EQ(g_trace, (std::vector<int32_t>{k.clear ? 1 : 0}));
    }
    car->m_touchedCount = 0;
    ExpectNoScriptError();
}

// 444 moves an object and 443 reads its position; for an object handle naming nothing 443 leaves its result
// variables alone and the thread carries on with the next command.
TEST_F(Sc400Test, ObjectPositionMovedAndReadBack)
{
    CObjectEntity* object = CObjectEntity::Create(BoxModel(CVec3(-0.5f, -0.5f, -0.5f), CVec3(0.5f, 0.5f, 0.5f)));
    ASSERT_NE(object, nullptr);
    Keep(object);
    object->SetPosition(CVec3(1.0f, 1.0f, 3.0f));
    CWorldGrid::AddEntity(object);
    CObjectEntity* gone = new CObjectEntity;
    const int32_t goneHandle = CEntityPools::ObjectHandle(gone);
    delete gone;
    const int32_t o = CEntityPools::ObjectHandle(object);
    ScriptCode code;
    code.Label("s").Op(444).Int(o).Float(7.0f).Float(8.0f).Float(9.0f);
    code.Op(443).Int(o).Global(20).Global(24).Global(28).Op(2503).Global(20).Op(2503).Global(24).Op(2503).Global(28);
    code.Op(4).Global(20).Int(-5);
    code.Op(443).Int(goneHandle).Global(20).Global(24).Global(28).Op(2503).Global(20);
    Run(code);
    EXPECT_EQ(object->GetPosition(), CVec3(7.0f, 8.0f, 9.0f));
    ASSERT_EQ(g_trace.size(), 4u);
    EXPECT_FLOAT_EQ(scripttest::FloatOf(g_trace[0]), 7.0f);
    EXPECT_FLOAT_EQ(scripttest::FloatOf(g_trace[1]), 8.0f);
    EXPECT_FLOAT_EQ(scripttest::FloatOf(g_trace[2]), 9.0f);
    EXPECT_EQ(g_trace[3], -5);
    ExpectNoScriptError();
}

// 450-452 release a live mission entity and, in a mission thread only, take its handle off the cleanup list, also
// when the handle names nothing any more; 453 and 455 only take the handle off the list.
TEST_F(Sc400Test, ReleasesAndCleanupListRemovals)
{
    const int32_t model = BoxModel(CVec3(-0.5f, -0.5f, -0.5f), CVec3(0.5f, 0.5f, 0.5f));
    auto missionObject = [&]() {
        CObjectEntity* o = Keep(CObjectEntity::Create(model));
        o->ownerKind = 2;
        CWorldGrid::AddEntity(o);
        return o;
    };
    auto missionPed = [&]() {
        CPedEntity* p = StandingPed(CVec3(5.0f, 5.0f, 3.0f));
        p->SetCreatorKind(PED_CREATOR_MISSION);
        return p;
    };
    CObjectEntity* released = missionObject();
    CObjectEntity* unlisted = missionObject();
    CPedEntity* pedOutsideMission = missionPed();
    CPedEntity* pedUnlisted = missionPed();
    CCarEntity* goneCar = Car(CVec3(0.0f, 0.0f, 5.0f));
    const int32_t goneCarHandle = Handle(goneCar);
    cars.pop_back();
    CWorldGrid::RemoveEntity(goneCar);
    delete goneCar;
    const int32_t hr = CEntityPools::ObjectHandle(released), hu = CEntityPools::ObjectHandle(unlisted);
    const int32_t hp = Handle(pedOutsideMission), hq = Handle(pedUnlisted);
    const int32_t savedScriptCount = CPedSpawner::scriptCount;
    CPedSpawner::scriptCount = 5;
    auto listed = [](int32_t type, int32_t handle) {
        for (const CMissionCleanupEntry& e : CMissionCleanupList::entries)
            if (e.type == type && e.handle == handle)
                return true;
        return false;
    };
    ScriptCode outside;
    outside.Label("s").Op(450).Int(hp);
    ScriptCode mission;
    mission.Label("s").Op(452).Int(hr).Op(451).Int(goneCarHandle).Op(453).Int(hq).Op(455).Int(hu);
    // Listed after the engine starts: loading the script clears the list.
    file = Script(outside.Wait(1000).EndThread());
    layout = Load(file);
    CMissionCleanupList::Add(hp, 2);
    StartAt(layout, file, "s");
    Frame();
    EXPECT_EQ(pedOutsideMission->creatorKind, PED_CREATOR_RANDOM);
    EXPECT_TRUE(listed(2, hp)) << "not a mission thread";

    file = Script(mission.Wait(1000).EndThread());
    layout = Load(file);
    CMissionCleanupList::Add(hr, 3);
    CMissionCleanupList::Add(goneCarHandle, 1);
    CMissionCleanupList::Add(hq, 2);
    CMissionCleanupList::Add(hu, 3);
    StartAt(layout, file, "s")->isMission = 1;
    Frame();
    EXPECT_EQ(released->ownerKind, 3);
    EXPECT_FALSE(listed(3, hr));
    EXPECT_FALSE(listed(1, goneCarHandle)) << "a handle naming nothing leaves the list too";
    EXPECT_FALSE(listed(2, hq));
    EXPECT_EQ(pedUnlisted->creatorKind, PED_CREATOR_MISSION) << "only taken off the list";
    EXPECT_FALSE(listed(3, hu));
    EXPECT_EQ(unlisted->ownerKind, 2);
    CPedSpawner::scriptCount = savedScriptCount;
    ExpectNoScriptError();
}

// 487 switches car roads on and 488 off in the box with its corners sorted per axis; 496 takes levels 0-6 only.
TEST_F(Sc400Test, RoadBoxesAndTheMaximumWantedLevel)
{
    const int32_t savedCount = CRoadNetwork::ms_switchBoxCount;
    std::vector<CRoadSwitchBox> savedBoxes(CRoadNetwork::ms_switchBoxes,
                                           CRoadNetwork::ms_switchBoxes + CRoadNetwork::kMaxSwitchBoxes);
    CRoadNetwork::ms_switchBoxCount = 0;
    ScriptCode roads;
    roads.Label("s").Op(488).Float(10.0f).Float(-5.0f).Float(3.0f).Float(0.0f).Float(5.0f).Float(-3.0f);
    roads.Op(487).Float(100.0f).Float(100.0f).Float(0.0f).Float(110.0f).Float(110.0f).Float(10.0f);
    Run(roads);
    ASSERT_EQ(CRoadNetwork::ms_switchBoxCount, 2);
    const CRoadSwitchBox& off = CRoadNetwork::ms_switchBoxes[0];
    EXPECT_EQ(off.value, 1);
    EXPECT_EQ(off.kind, 1);
    EXPECT_EQ((std::vector<float>{off.xmin, off.xmax, off.ymin, off.ymax, off.zmin, off.zmax}),
              (std::vector<float>{0.0f, 10.0f, -5.0f, 5.0f, -3.0f, 3.0f}));
    EXPECT_EQ(CRoadNetwork::ms_switchBoxes[1].value, 0);
    std::copy(savedBoxes.begin(), savedBoxes.end(), CRoadNetwork::ms_switchBoxes);
    CRoadNetwork::ms_switchBoxCount = savedCount;

    const int32_t savedLevel = CWantedState::maximumLevel, savedPoints = CWantedState::maximumPoints;
    struct Case {
        int32_t level;
        int32_t kept;
    } cases[] = {{3, 3}, {7, 3}, {-1, 3}, {0, 0}, {6, 6}};
    CWantedState::SetMaximumLevel(1);
    CWantedState::SetMaximumLevel(3);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.level);
        ScriptCode code;
        code.Label("s").Op(496).Int(k.level);
        Run(code);
        EXPECT_EQ(CWantedState::maximumLevel, k.kept);
    }
    CWantedState::maximumLevel = savedLevel;
    CWantedState::maximumPoints = savedPoints;
    ExpectNoScriptError();
}

// 484 queues and 485 shows a brief with the number, passing the remember flag: 0 once after it was cleared, then 1;
// 483 shows a big message with the number in slot style - 1.
TEST_F(Sc400Test, MessagesWithANumberAndTheRememberFlag)
{
    CScreenMessages::Init();
    CTextKeyRow* savedRows = CTextTable::mainRows;
    const uint32_t savedRowCount = CTextTable::mainRowCount;
    static const uint16_t kSc400Text[] = {'N', '~', '1', '~', 0};
    CTextKeyRow row{kSc400Text, NameKeyUpperCase("NUM")};
    CTextTable::mainRows = &row;
    CTextTable::mainRowCount = 1;

    CScriptEngine::printHistory = 0;
    ScriptCode code;
    code.Label("s").Op(484).ShortText("NUM").Int(42).Int(2000).Int(7);
    code.Op(484).ShortText("NUM").Int(43).Int(2000).Int(8);
    Run(code);
    EXPECT_EQ(CScreenMessages::briefs[0].text, kSc400Text);
    EXPECT_EQ(CScreenMessages::briefs[0].numbers[0], 42);
    EXPECT_EQ(CScreenMessages::briefs[0].callerValue, 7);
    EXPECT_EQ(CScreenMessages::briefs[0].remember, 0) << "cleared for this message";
    EXPECT_EQ(CScreenMessages::briefs[1].numbers[0], 43);
    EXPECT_EQ(CScreenMessages::briefs[1].remember, 1);
    EXPECT_EQ(CScriptEngine::printHistory, 1);

    CScriptEngine::printHistory = 0;
    ScriptCode now;
    now.Label("s").Op(485).ShortText("NUM").Int(5).Int(1000).Int(3).Op(483).ShortText("NUM").Int(9).Int(3000).Int(2);
    Run(now);
    EXPECT_EQ(CScreenMessages::briefs[0].numbers[0], 5);
    EXPECT_EQ(CScreenMessages::briefs[0].remember, 0);
    EXPECT_EQ(CScriptEngine::printHistory, 1);
    EXPECT_EQ(CScreenMessages::bigMessages[1][0].text, kSc400Text);
    EXPECT_EQ(CScreenMessages::bigMessages[1][0].numbers[0], 9);
    EXPECT_EQ(CScreenMessages::bigMessages[1][0].duration, 3000);

    CTextTable::mainRows = savedRows;
    CTextTable::mainRowCount = savedRowCount;
    CScreenMessages::Init();
    ExpectNoScriptError();
}

} // namespace
