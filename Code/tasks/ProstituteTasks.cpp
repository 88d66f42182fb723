/*
 * Runs a paid service between a prostitute ped and the player driving a car, as a chain of child
 * tasks: walk to a front door, face him, wait for his answer, get in, ride, get out. MakeNextChild
 * picks the next child when one ends, while SuperviseChild may cut a running child short. During
 * the ride, SuperviseRide acts on flags that ScanSurroundings refreshes about once a second and
 * leaves the pushes and the money to Rock and Pay. The exit runs through finish and serviceTime:
 * with finish set, serviceTime is counted down to zero before she is sent out.
 */
#include "Code/tasks/ProstituteTasks.h"

#include <algorithm>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/input/ControlPad.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/DriveTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/PedIk.h"
#include "Code/script/ScriptEngine.h"
#include "Code/tasks/FaceTargetTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/SeekTargetPoint.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kProstituteType = 22;
constexpr int32_t kPoliceType = 6;
constexpr int32_t kFreeServiceCheat = 98;
constexpr int32_t kDriveCarTask = 709;
constexpr int32_t kTwoWheelerSeats = 0x200;
constexpr int32_t kDriverDoor = 10;
constexpr int32_t kPassengerDoor = 8;
constexpr int32_t kPrice = 2;
constexpr float kQuietSpeed = 0.75f;   // per second
constexpr int32_t kMostlyDraw = 536870911;       // about three draws in four lie above
constexpr int32_t kSevenInEightDraw = 268435456;

// Briefs: the key's text for the time.
void Brief(const char* key, int32_t ms) { CScreenMessages::QueueBrief(key, CTextTable::Lookup(key), ms, 1, true); }

void LookAt(CPedEntity* ped, CPedEntity* target, int32_t ms)
{
    CPedIkRequests::RequestLookAt("TaskProzzy", ped, target, ms, -1, nullptr, 0, 500, 3, 0.25f, false);
}

CVehicleEntity* VehicleOf(const CPedEntity* ped) { return ped ? ped->vehicle : nullptr; }

// The time step counts fiftieths of a second, so a step of 1.0 gives 20 ms. The fraction of a
// millisecond is cut off.
int32_t StepMs() { return static_cast<int32_t>(CFrameClock::timeStep / 50.0f * 1000.0f); }

}   // namespace

CTaskComplexProzzy::CTaskComplexProzzy(CPedEntity* ped) { TrackRef(client, ped); }

CTaskComplexProzzy::~CTaskComplexProzzy()
{
    UntrackRef(CPlayerRecord::Get(-1).playerData.currentProstitute);
    UntrackRef(client);
}

void CTaskComplexProzzy::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    // On a mismatch the record ends after the type id, so the client's handle follows for type
    // 1309 alone.
    if (!CTaskSaveRecord::MatchesType(*this, 1309))
        return;
    CTaskSaveRecord::WritePedHandle(client);
}

// Called at the start, at child changes and on each supervised step, so the conditions must hold
// for the whole business and not just for the offer. It has to accept her both on foot and seated.
bool CTaskComplexProzzy::ClientCanDoBusiness(const CPedEntity* p, const CPedEntity* c)
{
    if (!p || !c || c != CPlayerRecord::GetPed(-1) || !c->HasPedFlag(PED_FLAG_IN_VEHICLE) ||
        c->HasPedFlag(PED_FLAG_BEING_ARRESTED))
        return false;
    // Another prostitute already holds the player's slot. Her own entry passes, because
    // MakeFirstChild puts her there and later checks would otherwise fail.
    if (c->playerData && c->playerData->currentProstitute && c->playerData->currentProstitute != p)
        return false;
    const CVehicleEntity* v = c->vehicle;
    if (!v || v->HandlingCategory() != 1 || v->IsOverturned() || v->IsLyingSideways())
        return false;
    // The player's running leaf task must be plain driving, so a client who is getting in or out,
    // or who sits in another seat, does not qualify.
    const CTask* leaf = c->mind ? c->mind->taskManager.CurrentLeaf() : nullptr;
    if (!leaf || leaf->GetTypeId() != kDriveCarTask || v->driver != c)
        return false;
    // Two states are valid: she is outside and the car carries no passenger, or she sits in this
    // very car as its one passenger. A second passenger fails the test in both states.
    const bool pInCar = p->IsInVehicle() && p->vehicle;
    if (!((!pInCar && v->passengerCount == 0) || (pInCar && p->vehicle == v && v->passengerCount == 1)))
        return false;
    if (v->maxPassengers < 1 || (v->handling && (v->handling->modelFlags & kTwoWheelerSeats)))
        return false;
    // Squared distance, so the limit is 10 units between the two peds.
    if ((p->GetPosition() - c->GetPosition()).LengthSquared() > 100.0f)
        return false;
    return !CScriptEngine::IsOnMission() && !CTwoPlayerGame::IsActive();
}

CTask* CTaskComplexProzzy::BuildChild(int32_t type, CPedEntity* ped)
{
    // Children 920 and 203 are built before the car is needed. The others work on the client's
    // car, and without one they come out as null, which gives the caller no child.
    CVehicleEntity* v = VehicleOf(client);
    if (type == 920)
        return client ? new CTaskComplexFaceTarget(client, 0.5f, 0.2f) : nullptr;
    if (type == 203)
        return new CTaskSimpleHoldStill(5000, 0, 0, 8.0f);
    if (!v)
        return nullptr;
    switch (type) {
    case 700:
        return new CTaskComplexCarEntry700(v, kPassengerDoor, false);
    case 704:
        return new CTaskComplexGetOutOfCar(v, 0, 0, true, false);
    // Building the ride also resets the service state: she starts out waiting, and SuperviseRide
    // has to see a quiet stop before inService can be set.
    case 725:
        waiting = true;
        inService = false;
        return new CTaskComplexDrive(v, false);
    case 907: {
        const CVec3 pos = ped->GetPosition();
        const CVec3 driverDoor = CCarDoorAccess::DoorPosition(v, kDriverDoor);
        const CVec3 passengerDoor = CCarDoorAccess::DoorPosition(v, kPassengerDoor);
        // Squared lengths are enough to compare the two doors; on a tie the passenger door wins.
        // The seek task gets the door as an offset from the car's position, measured once here.
        const CVec3& door =
            (driverDoor - pos).LengthSquared() < (passengerDoor - pos).LengthSquared() ? driverDoor : passengerDoor;
        return new CTaskComplexSeekEntityOffset(CSeekTargetPointOffset(door - v->GetPosition()), v, 50000, 1000, 1.0f,
                                                2.0f, 0.0f, 2.0f, 6, 0);
    }
    default:
        return nullptr;
    }
}

CTask* CTaskComplexProzzy::MakeFirstChild(CPedEntity* ped)
{
    // From here on the client and his car are known to exist, which the lines below rely on when
    // they read client->vehicle.
    if (!ClientCanDoBusiness(ped, client)) {
        finish = true;
        return nullptr;
    }
    // Reference point for the walk and the entry: SuperviseChild calls the business off when the
    // car gets more than 4 units away from it.
    carPosition = client->vehicle->GetPosition();
    if (CPlayerData* data = client->playerData) {
        // The old reference is released before the slot is registered for the new ped. The slot
        // for the last prostitute is rewritten only when it holds someone else.
        UntrackRef(data->currentProstitute);
        TrackRef(data->currentProstitute, ped);
        if (data->lastProstitute != ped) {
            UntrackRef(data->lastProstitute);
            TrackRef(data->lastProstitute, ped);
        }
    }
    return BuildChild(907, ped);
}

CTask* CTaskComplexProzzy::MakeNextChild(CPedEntity* ped)
{
    if (!client)
        return nullptr;
    // A client who no longer qualifies does not stop the switch below. The next child is still
    // chosen, and SuperviseChild acts on finish afterwards.
    if (!ClientCanDoBusiness(ped, client))
        finish = true;
    switch (child ? child->GetTypeId() : -1) {
    case 907:
        LookAt(ped, client, 5000);
        return BuildChild(920, ped);
    case 920:
        client->Speak(192);
        Brief("PROS_04", 5000);
        return BuildChild(203, ped);
    case 203: {
        // Reached with accepted still false when the 5000 ms wait ran out without an answer; the
        // null child ends the task.
        if (!accepted)
            return nullptr;
        const CPlayerRecord& record = CPlayerRecord::Get(-1);
        // The player needs 20 in hand to start, which covers ten payments of 2, unless the cheat
        // is on. Otherwise he is told so and the task ends without her getting in.
        if (CCheatCodes::flags[kFreeServiceCheat] || record.money >= 20)
            return BuildChild(700, ped);
        CScreenMessages::Clear(false);
        Brief("PROS_06", 2000);
        Brief("PROS_09", 3000);
        return nullptr;
    }
    case 700:
        client->Speak(197);
        // The car may have rolled a little during the entry, so the reference position is taken
        // afresh.
        if (client->vehicle)
            carPosition = client->vehicle->GetPosition();
        waiting = true;
        return BuildChild(725, ped);
    case 725:
        return BuildChild(704, ped);
    case 704:
        LookAt(ped, client, 2500);
        return nullptr;
    default:
        return nullptr;
    }
}

CTask* CTaskComplexProzzy::SuperviseChild(CPedEntity* ped)
{
    if (!ClientCanDoBusiness(ped, client))
        finish = true;
    const int32_t childType = child ? child->GetTypeId() : -1;

    if (finish) {
        if (serviceTime != 0) {
            // The wait set at the end of a service runs here: 3000 ms take 150 steps of 20 ms.
            // When it runs out, the client's mood and his line are triggered once, because
            // serviceTime is then zero and this block is skipped.
            serviceTime = static_cast<int16_t>(serviceTime - StepMs());
            if (serviceTime <= 0) {
                if (client) {
                    client->voiceEmitter.ForcePlayerMood(9, 120000, -1, -1, -1);
                    client->Speak(11);
                }
                serviceTime = 0;
            }
        }
        // A finished service keeps her seated until its wait has run out; every other finish gets her out at once.
        if (serviceTime == 0 && childType != 704 && child && child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
            return BuildChild(704, ped);
        return child;
    }

    if (childType == 203) {
        CControlPad* pad = CControlPad::ForPlayer(0);
        if (pad->GetAnswerYes()) {
            accepted = true;
            if (client)
                client->Speak(196);
            // A yes does not wait for the hold to run out: the next child is asked for at once,
            // with the hold still in place as child, so the 203 case there decides about the
            // money.
            return MakeNextChild(ped);
        }
        if (pad->GetAnswerNo()) {
            if (client)
                client->Speak(195);
            // A no takes effect on the next step, when the finish branch above aborts the wait.
            finish = true;
        }
        return child;
    }
    if (childType == 907 || childType == 700) {
        const CVehicleEntity* v = VehicleOf(client);
        // 16 is 4 units squared. A car that drives off while she walks up or gets in ends the
        // business.
        if (v && (v->GetPosition() - carPosition).LengthSquared() > 16.0f)
            finish = true;
        return child;
    }
    if (childType != 725)
        return child;
    return SuperviseRide(ped);
}

void CTaskComplexProzzy::ScanSurroundings(CPedEntity* ped, uint32_t now)
{
    // The flags are rebuilt from nothing and then stay as they are until the next scan, so a
    // passer-by who leaves can still count for up to about a second.
    crowdNear = crowdClose = seenByPolice = false;
    nextScan = now + 1000;
    if (!ped->mind)
        return;
    CWantedState* wanted = CPlayerRecord::GetWanted(-1);
    CVehicleEntity* v = VehicleOf(client);
    const CVec3 pos = ped->GetPosition();
    for (CWorldEntity* entity : ped->mind->pedScanner.entities) {
        auto* other = static_cast<CPedEntity*>(entity);
        if (!other || other == client || other->pedType == kProstituteType)
            continue;
        // Squared distances: 56.25 is 7.5 units, close enough to interrupt a running service, and
        // 400 is 20 units, near enough to keep one from starting. Someone 10 units away therefore
        // blocks a start but does not disturb a service under way.
        const float d2 = (other->GetPosition() - pos).LengthSquared();
        if (d2 < 56.25f)
            crowdClose = true;
        if (d2 < 400.0f)
            crowdNear = true;
        // The line test is made only for police during a service, and only while the player has no
        // wanted level.
        if (other->pedType == kPoliceType && wanted && inService && wanted->level < 1 && client) {
            // The client's own car does not hide him.
            const uint64_t saved = v ? v->m_flags & ENTITY_FLAG_USES_COLLISION : 0;
            if (v)
                v->m_flags &= ~ENTITY_FLAG_USES_COLLISION;
            const bool clear = CWorldGrid::IsLineClear(other->GetPosition(), client->GetPosition(), true, true, false,
                                                       true, false, true);
            if (v)
                v->m_flags |= saved;
            if (clear)
                seenByPolice = true;
        }
    }
}

CTask* CTaskComplexProzzy::SuperviseRide(CPedEntity* ped)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    const int32_t stepMs = StepMs();
    CVehicleEntity* v = VehicleOf(client);
    if (CGameApp::gameMode == 1) {
        // In this mode the ride is held: the quiet time restarts, serviceTime goes to 8000 ms, and
        // disturbed stops the health gain for the rest of the task.
        quietSince = now;
        restartQuiet = true;
        disturbed = true;
        serviceTime = kResumeMs;
        return child;
    }
    // Speed is held per fiftieth of a second, so 50 turns it into units per second: 0.01 becomes
    // 0.5, which counts as standing.
    const float speed = v ? v->moveSpeed.Length() * 50.0f : 0.0f;
    // restartQuiet starts out true, so the first ride step begins the count even if the car
    // already stands still.
    if (speed >= kQuietSpeed || restartQuiet) {
        quietSince = now;
        restartQuiet = false;
    }
    if (nextScan < now)
        ScanSurroundings(ped, now);

    // The car must have stood still for more than 4000 ms. With people within 20 units the service
    // waits and the warning is shown once per task; the test repeats on later steps, so it begins
    // once a scan finds them gone.
    if (waiting && speed < kQuietSpeed && now - quietSince > 4000) {
        if (crowdNear) {
            if (!crowdWarningShown) {
                Brief("PROS_01", 3000);
                crowdWarningShown = true;
            }
        } else {
            inService = true;
            waiting = false;
            // Starting the payment clock here makes the first payment fall due a second into the
            // service.
            lastPayment = now;
            Brief("PROS_02", 2000);
        }
    }
    if (!inService)
        return child;

    // The full 15000 ms and the statistic are given once per task. A service that starts again
    // after a disturbance goes on with the time left in serviceTime.
    if (firstServicePending) {
        firstServicePending = false;
        serviceTime = kServiceMs;
        CStatTracker::AddValue(190, 1.0f);
    }
    CControlPad* pad = CControlPad::ForPlayer(0);
    const bool pedal = pad->GetAccelerateValue() != 0 || pad->GetBrakeValue() != 0;
    // One draw serves two purposes on this step: the chance that she stays after a pedal is
    // touched, and in Rock the side of the push and the speech.
    const int32_t draw = GameRandom();
    bool police = false;
    CWantedState* wanted = CPlayerRecord::GetWanted(-1);
    if (seenByPolice && wanted && wanted->level < 1) {
        wanted->SetLevel(1);
        police = true;
    }
    // Touching accelerator or brake interrupts the service. With at least 3000 ms left she stays
    // in about three cases out of four, and serviceTime becomes 8000, whether 14000 or 3500 were
    // left. Otherwise she leaves at once.
    if (pedal) {
        quietSince = now;
        waiting = true;
        inService = false;
        disturbed = true;
        if (draw >= kMostlyDraw && serviceTime >= 3000) {
            serviceTime = kResumeMs;
        } else {
            finish = true;
            serviceTime = 0;
            Brief("PROS_09", 3000);
        }
    } else if (police || crowdClose) {
        quietSince = now;
        waiting = true;
        inService = false;
        disturbed = true;
        if (serviceTime >= 3000) {
            Brief("PROS_01", 3000);
            serviceTime = kResumeMs;
        } else {
            finish = true;
            serviceTime = 0;
        }
    } else {
        Rock(ped, draw, stepMs);
        serviceTime = static_cast<int16_t>(serviceTime - stepMs);
        if (serviceTime <= 0) {
            // The same counter now measures the wait after the service, which SuperviseChild
            // counts down because finish is set.
            serviceTime = kWaitAfterServiceMs;
            finish = true;
            inService = false;
        }
        // Payment comes after the countdown, so the last step can still charge. At 20 ms steps a
        // payment falls every 1020 ms, which makes 14 payments, 28 in all, over an undisturbed
        // 15000 ms.
        if (now - lastPayment > 1000)
            Pay(ped, now);
    }
    return child;
}

void CTaskComplexProzzy::Rock(CPedEntity* ped, int32_t draw, int32_t stepMs)
{
    rockCountdown = static_cast<int16_t>(rockCountdown - stepMs);
    if (rockCountdown > 0)
        return;
    CVehicleEntity* v = VehicleOf(client);
    // A downward push between 0.5 and 0.9 per unit of mass.
    float u = -(0.5f + 0.4f * static_cast<float>(GameRandom()) / 2147483648.0f);
    // The pace follows the time left: a push every 850 ms down to 10 seconds, every 450 ms down to
    // 5, every 120 ms down to 1. In the last second it is slow again, at half strength and with
    // pad rumble.
    if (serviceTime >= 10001) {
        rockCountdown = 850;
    } else if (serviceTime >= 5001) {
        rockCountdown = 450;
    } else if (serviceTime >= 1001) {
        rockCountdown = 120;
    } else {
        rockCountdown = 850;
        CControlPad::ForPlayer(0)->StartRumble(1000, 120, 0);
        u *= 0.5f;
    }
    if (!v)
        return;
    // The mass grows with the car but has limits: a car of 1500 gives 100, one of 3000 is capped
    // at 150, and the client's own mass is the lower bound. The client is valid here because the
    // car was reached through him.
    const float mass = std::max(client->m_mass, std::min(v->m_mass / 15.0f, 150.0f));
    // An odd draw pushes at the client's seat, an even one at hers. The offset from the car's
    // centre makes the car tilt as well as dip.
    const CVec3 from = (draw & 1) ? client->GetPosition() : ped->GetPosition();
    const CVec3 centre = v->GetPosition();
    v->ApplyImpulseAtPoint(CVec3(0.0f, 0.0f, u * mass), CVec3(from.x - centre.x, from.y - centre.y, 0.0f));
    v->soundEmitter.OnEvent(108, 0.0f);
    if (draw >= kSevenInEightDraw)
        ped->Speak((draw & 0xFFFF) <= 254 ? 112 : 116, 0, 0, 0, 0, 0, 0.5f);
}

void CTaskComplexProzzy::Pay(CPedEntity* ped, uint32_t now)
{
    lastPayment = now;
    CPlayerRecord* record = CPlayerRecord::ForPed(client);
    if (!record)
        return;
    if (CCheatCodes::flags[kFreeServiceCheat]) {
        record->money += kPrice;
    } else if (record->money < kPrice) {
        // What is left is below the price, so it is taken and the service ends without the closing
        // wait. A client who starts with 20 pays ten times and is stopped at the eleventh call.
        record->money = 0;
        finish = true;
        serviceTime = 0;
        CScreenMessages::Clear(false);
        Brief("PROS_06", 2000);
        Brief("PROS_09", 3000);
    } else {
        record->money -= kPrice;
        CStatTracker::AddValue(33, 2.0f);
        // Half of the price ends up with her.
        ped->money = static_cast<uint16_t>(ped->money + 1);
    }
    // Each payment step gives health until the first disturbance. Nothing resets disturbed, so
    // after that the task gives none.
    if (!disturbed)
        record->AddHealth(2.0f);
}

void CTaskComplexProzzy::FinishForPlayer()
{
    CPedEntity* prostitute = CPlayerRecord::Get(-1).playerData.currentProstitute;
    if (!prostitute || !prostitute->mind)
        return;
    // The type id is what makes the cast below valid. With serviceTime at zero, the next
    // supervised step skips the closing wait and goes straight to getting her out.
    if (CTask* task = prostitute->mind->FindTaskInPrimaryChains(1309)) {
        auto* business = static_cast<CTaskComplexProzzy*>(task);
        business->finish = true;
        business->serviceTime = 0;
    }
}
