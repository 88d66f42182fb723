/*
 * Checks which task an event responder builds when a ped is hurt, confronted, shot at, threatened,
 * pulled out of a vehicle, or has its vehicle boarded or harmed. A test sets up peds and vehicles
 * through the fixture, puts a chosen task type into the event's responseTaskType, calls one of the
 * RespondTo functions and reads what was left in eventResponseTask. The chosen type is only a
 * request: weapons, creator, seat, running tasks, game mode and mission state can replace it or
 * leave nothing at all. Built tasks stay in their responder until TearDown deletes them, which
 * also puts back the global weapon records, script variable, game mode and player record.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/Core/GameApp.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventResponses.h"
#include "Code/ai/EventShotLine.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedEventResponder.h"
#include "Code/ai/PedMind.h"
#include "Code/objects/WeaponData.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/CarEntryVariantTasks.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/ScriptEngine.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/AttackVehicleTasks.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/EscapeTasks.h"
#include "Code/tasks/FleeTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"
#include "testkit/TaskTestWorld.h"
#include "tests/Code/ai/TypedLeaf.h"

namespace {

using testkit::TaskTestWorld;

// Serves both as the index of the weapon record that SetUp rewrites and as the weapon type put
// into a ped's slot, so the two uses must keep the same number.
constexpr int32_t kThreatPistol = 22;
// Comes to 107 and goes to SetPedFlag as it stands.
constexpr int32_t kThreatEscapeFlag = 64 + 43;
// Used as the offset stored in onMissionVarOffset and as the place the value is written to; the
// two must agree for a mission to count as running. The tests express "no mission" by an offset of
// 0.
constexpr uint32_t kThreatMissionVar = 400;

// A null task gives -1, so a table row can expect "nothing built" through the same integer
// comparison as a type id.
int32_t ThreatTaskType(const CTask* t) { return t ? t->GetTypeId() : -1; }

// The entity a built flee or attack task is aimed at; null for other tasks.
const CWorldEntity* ThreatTargetOf(const CTask* t)
{
    // The type id takes the place of a dynamic cast, so each case may only name ids whose class is
    // the one cast to; static_cast checks nothing. A flee or attack type that is not listed here
    // falls to null, and the callers then skip their target check without failing.
    switch (ThreatTaskType(t)) {
    case 909: return static_cast<const CTaskComplexFleeEntity*>(t)->entity;
    case 911:
    case 927: return static_cast<const CTaskComplexSmartFleeEntity*>(t)->entity;
    case 1000:
    case 1028: return static_cast<const CTaskComplexAttackPed*>(t)->target;
    default: return nullptr;
    }
}

// The step types of a task list.
std::vector<int32_t> ThreatSteps(const CTask* t)
{
    std::vector<int32_t> types;
    // Everything but a list of type 244, null included, yields an empty vector, which lets a row
    // expect {} for a plain task.
    if (ThreatTaskType(t) != 244)
        return types;
    // Empty slots are left out, so the result gives the order of the steps but not the slots they
    // sit in.
    for (const CTask* s : static_cast<const CTaskComplexTaskList*>(t)->steps)
        if (s)
            types.push_back(s->GetTypeId());
    return types;
}

// Peds at the origin with a pistol that is a gun (fire type 1) and fists that are melee; every built task is deleted.
class ThreatResponsesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        // The fixed seed makes the random durations and choices repeat from run to run; the tests
        // still check ranges, not exact draws.
        GameRandomSeed(5);
        // The weapon records are global to the process. Both are saved whole before they are
        // changed, or later tests would run with these ranges and fire types.
        savedPistol = CWeaponData::ms_records[kThreatPistol];
        savedFists = CWeaponData::ms_records[0];
        CWeaponData::ms_records[kThreatPistol].fireType = WEAPON_FIRE_INSTANT_HIT;
        // The drive-by test weighs this 30 against the reach of the ped's senses; changing it can
        // move the limit of 45 expected there.
        CWeaponData::ms_records[kThreatPistol].weaponRange = 30.0f;
        CWeaponData::ms_records[0].fireType = WEAPON_FIRE_MELEE;
        // The one field of this handling that is set, and so all that sets an emergency vehicle
        // apart from the others here.
        emergency.enterExitAnimGroup = 15;
    }
    void TearDown() override
    {
        // The built tasks are owned by the test, so they are deleted here before the responder
        // that points at them; slots that were never filled are null, and deleting null does
        // nothing.
        for (CPedEventResponder* r : responders) {
            for (CTask* t : {r->physicalResponseTask, r->eventResponseTask, r->attackTask, r->speechTask,
                             r->partialAnimTask})
                delete t;
            r->ForgetTasks();
            delete r;
        }
        // Peds let go of their vehicles while these still exist. The peds themselves came from the
        // world and are not deleted here.
        for (CPedEntity* p : peds)
            p->SetVehicle(nullptr);
        for (CVehicleEntity* v : vehicles) {
            v->SetDriver(nullptr);
            // p is a reference to the seat slot because Seat registered the address of the slot
            // itself. The same address has to be untracked, and before the vehicle that contains
            // it is freed.
            for (CPedEntity*& p : v->passengers)
                if (p)
                    p->UntrackPointer(reinterpret_cast<CWorldEntity**>(&p));
            delete v;
        }
        CWeaponData::ms_records[kThreatPistol] = savedPistol;
        CWeaponData::ms_records[0] = savedFists;
        CGameApp::gameMode = 0;
        // SetOnMission leaves both the variable and the offset set, so both go back to 0 whether
        // or not the test used them.
        CScriptEngine::WriteGlobalInt(kThreatMissionVar, 0);
        CScriptEngine::onMissionVarOffset = 0;
        // The recorded ped belongs to this test's world, so the global record must not go on
        // pointing at it.
        CPlayerRecord::ms_players[0].ped = nullptr;
    }
    // The tests use type 0 for a player, 6 for the police, 7 for a stranger and the default 4 for
    // the ped that responds.
    CPedEntity* Ped(int32_t type = 4, bool armed = false, const CVec3& at = CVec3(0, 0, 0))
    {
        CPedEntity* p = world.AddPed(type);
        p->SetPosition(at);
        // Being armed takes both steps, the pistol in slot 2 and slot 2 made current. An unarmed
        // ped keeps the slot it was created with.
        if (armed) {
            p->weapons[2].weaponType = kThreatPistol;
            p->currentSlot = 2;
        }
        peds.push_back(p);
        return p;
    }
    CVehicleEntity* Vehicle(bool isEmergency = false)
    {
        auto* v = new CVehicleEntity;
        v->GetFullMatrix().MakeIdentity();
        // Vehicles are spread by their count so far: the first stands at (0, 40, 0), the third at
        // (40, 40, 0). That keeps them apart from each other and from the peds, which start near
        // the origin.
        v->SetPosition(CVec3(static_cast<float>(vehicles.size()) * 20.0f, 40.0f, 0.0f));
        if (isEmergency)
            v->handling = &emergency;
        vehicles.push_back(v);
        return v;
    }
    // Seats a ped without running any entry task. A negative seat means the driver, 0 and up index
    // the passengers. Both directions of the link are set here, since the responses depend on the
    // vehicle knowing its occupants as well as on the ped knowing its vehicle.
    static void Seat(CVehicleEntity* v, CPedEntity* p, int32_t seat)
    {
        if (seat < 0) {
            v->SetDriver(p);
        } else {
            // The ped is told the address of the slot that will point at it; TearDown undoes this
            // with the same address.
            p->TrackPointer(reinterpret_cast<CWorldEntity**>(&v->passengers[seat]));
            v->passengers[seat] = p;
        }
        p->SetVehicle(v);
        p->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    }
    // Responders live on the heap and the vector holds only pointers, so a returned reference
    // stays valid while more responders are added.
    CPedEventResponder& Responder(CPedEntity* p)
    {
        responders.push_back(new CPedEventResponder(p));
        return *responders.back();
    }
    // Makes the script report a running mission until the offset is put back to 0, which table
    // loops must do themselves for rows without a mission.
    static void SetOnMission()
    {
        CScriptEngine::onMissionVarOffset = kThreatMissionVar;
        CScriptEngine::WriteGlobalInt(kThreatMissionVar, 1);
    }

    TaskTestWorld world;
    // Shared by all emergency vehicles of a test. It outlives them because TearDown deletes the
    // vehicles while the fixture still stands.
    CCarHandling emergency{};
    CWeaponData savedPistol{};
    CWeaponData savedFists{};
    std::vector<CPedEntity*> peds;
    std::vector<CVehicleEntity*> vehicles;
    std::vector<CPedEventResponder*> responders;
};

TEST_F(ThreatResponsesTest, AnAttackerIsAnsweredByTheChosenTypeAndTheOddsOfTheFight)
{
    // Neighbouring rows often differ in one input, which is then what decides. The first two
    // differ only in the creator: the mission ped keeps the chosen 1000, while the random one,
    // unarmed against a gun, falls back to 911. With attacker type 6 and the escape flag the same
    // odds give 927.
    struct Case {
        int32_t chosen;
        bool mission;
        bool armed;
        bool attackerArmed;
        int32_t attackerType;
        bool escapes;
        int32_t task;   // -1 none
        const char* what;
    } cases[] = {
        {1000, true, false, true, 7, false, 1000, "an unarmed mission ped still attacks"},
        {1000, false, false, true, 7, false, 911, "an unarmed random ped is outgunned"},
        {1000, false, false, false, 7, false, 1000, "fists against fists"},
        {1000, false, false, true, 6, true, 927, "outgunned by the police it escapes"},
        {1000, false, false, true, 7, true, 911, "the escape flag needs a police attacker"},
        {909, false, false, false, 7, true, 927, "the escape flag turns any flee into an escape"},
        {909, false, false, false, 7, false, 909, ""},
        {911, false, false, false, 7, true, 911, ""},
        {927, false, false, false, 7, false, 927, ""},
        {726, false, false, false, 7, false, 911, "nothing to drive away in"},
        {1105, false, false, true, 0, false, -1, "never at a player"},
        {1105, false, false, true, 7, false, 911, "outgunned"},
        {1105, false, true, true, 7, false, 1105, ""},
        {1028, false, false, false, 7, false, 1028, ""},
        {261, false, false, false, 7, false, 261, ""},
        {200, false, false, false, 7, false, -1, "no response chosen"},
        {602, false, false, false, 7, false, -1, "not in the repertoire"},
    };
    // Each row gets its own peds and responder, so no flag or leftover task of one row can decide
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chosen << " " << c.what);
        CPedEntity* me = Ped(4, c.armed);
        me->creatorKind = c.mission ? PED_CREATOR_MISSION : PED_CREATOR_RANDOM;
        me->SetPedFlag(kThreatEscapeFlag, c.escapes);
        CPedEntity* attacker = Ped(c.attackerType, c.attackerArmed, CVec3(4, 0, 0));
        CPedEventResponder& r = Responder(me);
        // The hit names the pistol in every row, even where the attacker carries none. Fists
        // against fists still gives an attack, so the odds follow the weapon held and not the one
        // in the event.
        CEventHurt hit(attacker, 0, kThreatPistol, 3, 0, 0);
        hit.responseTaskType = static_cast<int16_t>(c.chosen);
        RespondToAttacker(r, hit, attacker);
        ASSERT_EQ(ThreatTaskType(r.eventResponseTask), c.task);
        // Types such as 1105 and 261 have no target the helper can read, so for them only the type
        // is checked.
        if (ThreatTargetOf(r.eventResponseTask)) {
            EXPECT_EQ(ThreatTargetOf(r.eventResponseTask), attacker);
        }
    }
}

TEST_F(ThreatResponsesTest, CrouchesLastTheirTimeAndAreNotStackedOnARunningCrouch)
{
    CPedEntity* attacker = Ped(7, true, CVec3(4, 0, 0));
    // Twenty fresh peds sample the random duration, which may be anything from 2000 to 4999.
    for (int32_t i = 0; i < 20; ++i) {
        CPedEventResponder& r = Responder(Ped());
        CEventHurt hit(attacker, 0, kThreatPistol, 3, 0, 0);
        hit.responseTaskType = 415;
        RespondToAttacker(r, hit, attacker);
        ASSERT_EQ(ThreatTaskType(r.eventResponseTask), 415);
        const int32_t ms = static_cast<const CTaskSimpleCrouch*>(r.eventResponseTask)->duration;
        EXPECT_GE(ms, 2000);
        EXPECT_LT(ms, 5000);
    }
    CPedEntity* crouching = Ped();
    // A crouch already held as a secondary task is what turns the chosen 415 into no response
    // below.
    crouching->mind->taskManager.AssignSecondary(new CTaskSimpleCrouch(0, 1000, -1), 1);
    CPedEventResponder& r = Responder(crouching);
    CEventHurt hit(attacker, 0, kThreatPistol, 3, 0, 0);
    hit.responseTaskType = 415;
    RespondToAttacker(r, hit, attacker);
    EXPECT_EQ(r.eventResponseTask, nullptr) << "already crouching";
    // The slot is still null after the call above, so asking the same responder again loses no
    // task.
    hit.responseTaskType = 427;
    RespondToAttacker(r, hit, attacker);
    ASSERT_EQ(ThreatTaskType(r.eventResponseTask), 415) << "the long crouch comes regardless";
    EXPECT_EQ(static_cast<const CTaskSimpleCrouch*>(r.eventResponseTask)->duration, 65535);
}

TEST_F(ThreatResponsesTest, AConfrontedPedAttacksAnUnfriendlyPlayerOrKeepsItsFleeStyle)
{
    CPedEntity* player = Ped(0, true, CVec3(3, 0, 0));
    // A running flee outranks both the gun and the choice: with 909 running, an armed random ped
    // asked for 1000 still gets 909. Without one, a random armed ped attacks even though 412 was
    // chosen, while an unarmed ped asked for 1000 flees with 909.
    struct Case {
        int32_t running;   // the current primary task's type, 0 none
        bool armed;
        uint8_t creator;
        int32_t chosen;
        int32_t task;
        const char* what;
    } cases[] = {
        {0, true, PED_CREATOR_RANDOM, 412, 1000, "a random armed ped attacks whatever was chosen"},
        {0, true, PED_CREATOR_MISSION, 412, 412, "a mission ped keeps the chosen response"},
        {0, false, PED_CREATOR_RANDOM, 412, 412, "an unarmed ped keeps it too"},
        {909, true, PED_CREATOR_RANDOM, 1000, 909, "a fleeing ped flees on"},
        {911, false, PED_CREATOR_RANDOM, 412, 911, "in the same style"},
        {0, false, PED_CREATOR_RANDOM, 1000, 909, "unarmed against the armed player: flee"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPedEntity* me = Ped(4, c.armed);
        me->creatorKind = c.creator;
        // A leaf that merely reports the type id is enough for the ped to count as fleeing; no
        // real flee task has to run.
        if (c.running)
            me->mind->taskManager.AssignPrimary(new TypedLeaf(c.running), 3);
        CPedEventResponder& r = Responder(me);
        CEventKind31 e(player);
        e.responseTaskType = static_cast<int16_t>(c.chosen);
        RespondToKind31(r, e);
        ASSERT_EQ(ThreatTaskType(r.eventResponseTask), c.task);
        if (ThreatTargetOf(r.eventResponseTask)) {
            EXPECT_EQ(ThreatTargetOf(r.eventResponseTask), player);
        }
    }
    // A confronting ped that has left the world and a player being confronted build nothing.
    CPedEventResponder& r = Responder(Ped(4, true));
    CEventKind31 gone(nullptr);
    gone.responseTaskType = 909;
    RespondToKind31(r, gone);
    EXPECT_EQ(r.eventResponseTask, nullptr);
    // The roles are swapped here: the responder belongs to a ped of type 0 and the confronting one
    // is the stranger. Even a plain flee is then not built.
    CPedEventResponder& pr = Responder(Ped(0, true));
    CEventKind31 e(Ped(7, true));
    e.responseTaskType = 909;
    RespondToKind31(pr, e);
    EXPECT_EQ(pr.eventResponseTask, nullptr);
    // A recognised ped that has gone is not walked away from either.
    for (CWorldEntity* seen : {static_cast<CWorldEntity*>(player), static_cast<CWorldEntity*>(nullptr)}) {
        CPedEventResponder& rr = Responder(Ped());
        CEventKind38 recognised(seen);
        recognised.responseTaskType = 258;
        RespondToRecognition(rr, recognised);
        EXPECT_EQ(ThreatTaskType(rr.eventResponseTask), seen ? 258 : -1);
    }
}

TEST_F(ThreatResponsesTest, ShotsFromThePedsOwnTypeNeverLeadToAnAttack)
{
    // The responding ped is of type 4, so the shooters of type 4 share its type. For them 1000 and
    // 1105 build nothing but 911 still does, which shows that the rule stops attacks and not
    // flight.
    struct Case {
        int32_t shooterType;
        int32_t chosen;
        int32_t task;
    } cases[] = {{4, 1000, -1}, {4, 1105, -1}, {7, 1000, 1000}, {7, 1105, 1105}, {4, 911, 911}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shooter type " << c.shooterType << " chosen " << c.chosen);
        CPedEntity* shooter = Ped(c.shooterType, true, CVec3(5, 0, 0));
        // The responder is armed so that the odds cannot turn an attack into a flee and hide the
        // effect of the shooter's type.
        CPedEventResponder& r = Responder(Ped(4, true));
        CEventShotFired shot(shooter, false, shooter->GetPosition(), CVec3(0, 0, 0));
        shot.responseTaskType = static_cast<int16_t>(c.chosen);
        RespondToShotFired(r, shot);
        EXPECT_EQ(ThreatTaskType(r.eventResponseTask), c.task);
    }
    // Outgunned in a car someone else drives: no flight on foot.
    CVehicleEntity* car = Vehicle();
    CPedEntity* driver = Ped();
    CPedEntity* passenger = Ped();
    // Both occupants are unarmed against a pistol, so the chosen 1000 cannot stand for either; the
    // seat decides what takes its place.
    Seat(car, driver, -1);
    Seat(car, passenger, 0);
    CPedEntity* shooter = Ped(7, true, CVec3(5, 0, 0));
    // One event serves three occupants in turn, so the differing results come from the seats:
    // nothing for the driven passenger, 726 for the driver, and 911 for the passenger of a car
    // without driver.
    CEventShotFired shot(shooter, false, shooter->GetPosition(), CVec3(0, 0, 0));
    shot.responseTaskType = 1000;
    CPedEventResponder& pr = Responder(passenger);
    RespondToShotFired(pr, shot);
    EXPECT_EQ(pr.eventResponseTask, nullptr);
    CPedEventResponder& dr = Responder(driver);
    RespondToShotFired(dr, shot);
    EXPECT_EQ(ThreatTaskType(dr.eventResponseTask), 726) << "the driver drives away";
    // In a car nobody drives, a passenger flees on foot.
    CVehicleEntity* undriven = Vehicle();
    CPedEntity* alone = Ped();
    Seat(undriven, alone, 0);
    CPedEventResponder& ar = Responder(alone);
    RespondToShotFired(ar, shot);
    EXPECT_EQ(ThreatTaskType(ar.eventResponseTask), 911);
}

TEST_F(ThreatResponsesTest, APassengerShootsFromTheVehicleOnlyWithinItsRange)
{
    CVehicleEntity* car = Vehicle();
    CPedEntity* driver = Ped();
    CPedEntity* passenger = Ped(4, true);
    Seat(car, driver, -1);
    Seat(car, passenger, 0);
    // With the passenger at the origin, a threat's x is its distance.
    passenger->SetPosition(CVec3(0, 0, 0));
    passenger->mind->taskManager.AssignPrimary(new TypedLeaf(709), 3);
    // The two senses are set far apart to show which one counts. With 10 + 5 the gun's 30 would be
    // the larger, and the threat at 44 would get no answer.
    passenger->mind->perceptionRange = 40.0f;
    passenger->mind->sightRange = 10.0f;
    // The reach is the larger of the gun's 30 and the senses' 40 + 5.
    for (const float x : {44.0f, 46.0f}) {
        // One threat stands on each side of the limit: max(30, 40 + 5) is 45, so 44 is answered
        // and 46 is not.
        CPedEntity* threat = Ped(7, false, CVec3(x, 0, 0));
        CPedEventResponder& r = Responder(passenger);
        CEventKind36 e(threat);
        e.responseTaskType = 1022;
        RespondToThreat(r, e);
        if (x < 45.0f) {
            ASSERT_EQ(ThreatTaskType(r.eventResponseTask), 1022);
            // The reach that admitted the threat is also handed to the task, so the ped stops
            // shooting by the same measure it started with.
            EXPECT_FLOAT_EQ(static_cast<const CTaskSimpleShootFromVehicle*>(r.eventResponseTask)->giveUpDistance,
                            45.0f);
        } else {
            EXPECT_EQ(r.eventResponseTask, nullptr) << "out of reach";
        }
    }
    CPedEntity* threat = Ped(7, false, CVec3(5, 0, 0));
    CEventKind36 e(threat);
    e.responseTaskType = 1022;
    CPedEventResponder& dr = Responder(driver);
    // The driver gets the same pistol and the threat is only 5 units away, so neither weapon nor
    // range can explain why no task is built.
    driver->weapons[2].weaponType = kThreatPistol;
    driver->currentSlot = 2;
    RespondToThreat(dr, e);
    EXPECT_EQ(dr.eventResponseTask, nullptr) << "the driver does not shoot";
}

TEST_F(ThreatResponsesTest, AThreatSmartFleeRunsSlowerForType37)
{
    CPedEntity* threat = Ped(7, false, CVec3(5, 0, 0));
    CEventKind36 hated(threat);
    CEventKind37 disliked(threat);
    // Both events go through their common base, the type RespondToThreat accepts; only the event
    // type differs between the rounds.
    for (CEventWithEntity* e : {static_cast<CEventWithEntity*>(&hated), static_cast<CEventWithEntity*>(&disliked)}) {
        CPedEventResponder& r = Responder(Ped());
        e->responseTaskType = 911;
        RespondToThreat(r, *e);
        ASSERT_EQ(ThreatTaskType(r.eventResponseTask), 911);
        EXPECT_EQ(static_cast<const CTaskComplexSmartFleeEntity*>(r.eventResponseTask)->moveMode,
                  e->TypeId() == 37 ? 4 : 7);
    }
    // Types 1024 and 1029 mark the attacker before it attacks.
    for (const int32_t chosen : {1024, 1029}) {
        // An armed ped against an unarmed threat, so the odds leave the attack standing. Both
        // chosen types come out as an ordinary attack, 1000, and differ only in the flag they
        // leave on the ped.
        CPedEntity* me = Ped(4, true);
        CPedEventResponder& r = Responder(me);
        hated.responseTaskType = static_cast<int16_t>(chosen);
        RespondToThreat(r, hated);
        EXPECT_EQ(ThreatTaskType(r.eventResponseTask), 1000);
        // Both flags are checked in both rounds, so each chosen type must set its own flag and
        // leave the other one alone. This needs a fresh ped per round.
        EXPECT_EQ(me->HasPedFlag(PED_FLAG_STAY_IN_PLACE), chosen == 1024);
        EXPECT_EQ(me->HasPedFlag(PED_FLAG_NO_TAUNTS), chosen == 1029);
    }
}

TEST_F(ThreatResponsesTest, AShotLineRestartsADuckingCrouchOrStartsOne)
{
    CPedEntity* shooter = Ped(7, true, CVec3(5, 0, 0));
    CEventShotLine line(shooter, shooter->GetPosition(), CVec3(0, 0, 0), false);
    line.responseTaskType = 311;
    CPedEventResponder& r = Responder(Ped());
    RespondToShotLine(r, line);
    ASSERT_EQ(ThreatTaskType(r.eventResponseTask), 415);
    const auto* crouch = static_cast<const CTaskSimpleCrouch*>(r.eventResponseTask);
    EXPECT_EQ(crouch->mode, 1);
    // A duck from a shot line lasts 3000 to 4999, a narrower range than the 2000 to 4999 of a
    // crouch after a hit.
    EXPECT_GE(crouch->duration, 3000);
    EXPECT_LT(crouch->duration, 5000);

    CPedEntity* ducking = Ped();
    auto* held = new CTaskSimpleCrouch(0, 1000, 3);
    // With this crouch in place the responder must reuse it; a second crouch task in
    // eventResponseTask would mean it was stacked.
    ducking->mind->taskManager.AssignSecondary(held, 1);
    CPedEventResponder& dr = Responder(ducking);
    RespondToShotLine(dr, line);
    EXPECT_EQ(dr.eventResponseTask, nullptr) << "the running crouch ducks again";

    // The line still has a start and an end, and the ped is not crouching, so the missing shooter
    // alone is what prevents the duck.
    CEventShotLine sourceless(nullptr, CVec3(5, 0, 0), CVec3(0, 0, 0), false);
    sourceless.responseTaskType = 311;
    CPedEventResponder& nr = Responder(Ped());
    RespondToShotLine(nr, sourceless);
    EXPECT_EQ(nr.eventResponseTask, nullptr);
}

TEST_F(ThreatResponsesTest, APedPulledOutOfAnEmergencyVehicleAlwaysFlees)
{
    CPedEntity* puller = Ped(0, true, CVec3(2, 0, 0));
    // Out of an ordinary car these choices part ways, and 200 on its own builds nothing. Here all
    // three must end as 911 aimed at the puller.
    for (const int32_t chosen : {700, 1000, 200}) {
        CVehicleEntity* ambulance = Vehicle(true);
        CPedEventResponder& r = Responder(Ped());
        CEventPulledOutOfVehicle e(puller, ambulance, 1);
        e.responseTaskType = static_cast<int16_t>(chosen);
        RespondToPulledOutOfVehicle(r, e);
        ASSERT_EQ(ThreatTaskType(r.eventResponseTask), 911) << chosen;
        EXPECT_EQ(ThreatTargetOf(r.eventResponseTask), puller);
    }
}

TEST_F(ThreatResponsesTest, APulledOutPedGetsOutFirstThenRunsTheChosenResponse)
{
    CPedEntity* puller = Ped(7, false, CVec3(2, 0, 0));
    // Two rules combine. A former driver's 700 becomes 701 while a passenger's stays 700, and a
    // ped still seated first gets a 704 step, so the seated driver ends with the list {704, 701}.
    // With 200 the seated ped still gets out, but nothing follows.
    struct Case {
        bool seated;
        bool wasDriver;
        int32_t chosen;
        std::vector<int32_t> steps;   // of the outer list, when there is one
        int32_t task;                 // otherwise
    } cases[] = {
        {true, true, 700, {704, 701}, 244},
        {true, false, 700, {704, 700}, 244},
        {false, true, 700, {}, 701},
        {false, false, 1003, {}, 1003},
        {false, false, 1105, {}, 1105},
        {true, true, 200, {704}, 244},
        {false, true, 200, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seated " << c.seated << " chosen " << c.chosen);
        CVehicleEntity* car = Vehicle();
        CPedEntity* me = Ped();
        if (c.seated)
            Seat(car, me, c.wasDriver ? -1 : 0);
        CPedEventResponder& r = Responder(me);
        // The last argument must agree with the seat used above: 1 goes with the driver's seat of
        // -1, 0 with a passenger.
        CEventPulledOutOfVehicle e(puller, car, c.wasDriver ? 1 : 0);
        e.responseTaskType = static_cast<int16_t>(c.chosen);
        RespondToPulledOutOfVehicle(r, e);
        EXPECT_EQ(ThreatTaskType(r.eventResponseTask), c.task);
        EXPECT_EQ(ThreatSteps(r.eventResponseTask), c.steps);
    }
}

TEST_F(ThreatResponsesTest, TheSulkWaitsInJustOverHalfTheCasesAndGesturesInTheRest)
{
    CPedEntity* puller = Ped(7, false, CVec3(0, 3, 0));
    int32_t waits = 0;
    int32_t gestures = 0;
    constexpr int32_t kRuns = 400;
    CVehicleEntity* car = Vehicle();
    CPedEntity* me = Ped();
    CPedEventResponder& r = Responder(me);
    for (int32_t i = 0; i < kRuns; ++i) {
        // One responder serves all the runs, so the previous task has to be deleted and its slot
        // cleared by hand, or it would leak or be mistaken for the new answer.
        delete r.eventResponseTask;
        r.eventResponseTask = nullptr;
        CEventPulledOutOfVehicle e(puller, car, 0);
        e.responseTaskType = 702;
        RespondToPulledOutOfVehicle(r, e);
        const std::vector<int32_t> steps = ThreatSteps(r.eventResponseTask);
        // Two sequences are allowed, both ending in 703 and 700; the assert in the other branch
        // rejects anything else. The match also proves that step 0 is a 202, which the cast to a
        // timed wait relies on.
        if (steps == std::vector<int32_t>{202, 703, 700}) {
            ++waits;
            const auto* wait = static_cast<const CTaskComplexTaskList*>(r.eventResponseTask)->steps[0];
            EXPECT_GE(static_cast<const CTaskSimpleTimedWait*>(wait)->duration, 500);
            EXPECT_LT(static_cast<const CTaskSimpleTimedWait*>(wait)->duration, 1500);
        } else {
            ASSERT_EQ(steps, (std::vector<int32_t>{902, 302, 703, 700}));
            ++gestures;
        }
    }
    EXPECT_EQ(waits + gestures, kRuns);
    // The expected share is about 0.501. Over 400 runs the standard deviation is about 0.025, so
    // 0.08 leaves room for more than three of them.
    EXPECT_NEAR(static_cast<double>(waits) / kRuns, 513.0 / 1024.0, 0.08);

    // A puller that has left the world leaves only the wait, and no jack of a ped that is not there.
    delete r.eventResponseTask;
    r.eventResponseTask = nullptr;
    // The chosen 1000 needs someone to attack, so with a null puller it gives way to the list
    // {202, 702}.
    CEventPulledOutOfVehicle gone(nullptr, car, 1);
    gone.responseTaskType = 1000;
    RespondToPulledOutOfVehicle(r, gone);
    EXPECT_EQ(ThreatSteps(r.eventResponseTask), (std::vector<int32_t>{202, 702}));
}

TEST_F(ThreatResponsesTest, BoardingDuringAMissionByThePlayerMakesTheDriverFlee)
{
    // Both boarders stand at the same place, so only who they are can change the answer.
    CPedEntity* player = Ped(0, false, CVec3(2, 40, 0));
    CPedEntity* stranger = Ped(7, false, CVec3(2, 40, 0));
    // 706 needs a running mission and the player as boarder together; the other two rows each take
    // one of them away and keep the chosen 708.
    struct Case {
        bool mission;
        CPedEntity* boarder;
        int32_t task;
    } cases[] = {{true, player, 706}, {false, player, 708}, {true, stranger, 708}};
    for (const Case& c : cases) {
        // The first row leaves a mission running, so the second has to switch it off explicitly.
        if (c.mission)
            SetOnMission();
        else
            CScriptEngine::onMissionVarOffset = 0;
        CVehicleEntity* car = Vehicle();
        CPedEntity* me = Ped();
        Seat(car, me, -1);
        CPedEventResponder& r = Responder(me);
        CEventVehicleBoarded e(c.boarder, car, 2);
        e.responseTaskType = 708;
        RespondToVehicleBoarded(r, e);
        EXPECT_EQ(ThreatTaskType(r.eventResponseTask), c.task) << "mission " << c.mission;
        if (c.task == 706) {
            // The driver does not flee at once but after a random delay of 300 to 599.
            const int32_t delay = static_cast<const CTaskComplexCar706*>(r.eventResponseTask)->delay;
            EXPECT_GE(delay, 300);
            EXPECT_LT(delay, 600);
        }
    }
}

TEST_F(ThreatResponsesTest, AHarmedVehicleIsChasedOnlyInGameModeZero)
{
    CPedEntity* player = Ped(0, true, CVec3(5, 40, 0));
    CPlayerRecord::ms_players[0].ped = player;
    // The chosen 729 survives in mode 0 unless a mission is running and the weapon is 49; weapon
    // 22 keeps it even during a mission. In mode 1 the same weapon 22 without a mission gives 726.
    struct Case {
        int32_t mode;
        bool mission;
        int32_t weapon;
        int32_t task;
    } cases[] = {{0, false, 49, 729}, {0, true, 49, 726}, {0, true, 22, 729}, {1, false, 22, 726}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " mission " << c.mission << " weapon " << c.weapon);
        CGameApp::gameMode = c.mode;
        if (c.mission)
            SetOnMission();
        else
            CScriptEngine::onMissionVarOffset = 0;
        CVehicleEntity* car = Vehicle();
        CPedEntity* me = Ped();
        Seat(car, me, 0);
        CPedEventResponder& r = Responder(me);
        CEventKind41 e(car, player, c.weapon);
        e.responseTaskType = 729;
        RespondToVehicleHarmed(r, e);
        EXPECT_EQ(ThreatTaskType(r.eventResponseTask), c.task);
    }
    // Nothing for a ped outside the harmed vehicle.
    CPedEventResponder& r = Responder(Ped());
    // The event names a new vehicle that this ped does not sit in, so even a chosen attack on the
    // player is dropped.
    CEventKind41 e(Vehicle(), player, 22);
    e.responseTaskType = 1000;
    RespondToVehicleHarmed(r, e);
    EXPECT_EQ(r.eventResponseTask, nullptr);
}

} // namespace
