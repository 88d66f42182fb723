/*
 * Runs a police officer's pursuit of one criminal, on foot or by car, by choosing which child task
 * the officer performs. MakeFirstChild checks that the pursuit may start, settles who leads and
 * sets the officer, car and criminal up; SuperviseChild may replace the running child, and
 * MakeNextChild picks the successor of one that ended. They name children by type number and
 * BuildChild creates them. Two officers work together through partner, leadingOfficer and the list
 * of tracked peds, while posted events start or redirect the other peds. The destructor winds down
 * the removal hold, car flags and driving that the pursuit set.
 */
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PlayerSightings.h"
#include "Code/gameplay/WantedState.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/DriveTasks.h"
#include "Code/peds/PolicePed.h"
#include "Code/script/ScriptEngine.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/AttackVehicleTasks.h"
#include "Code/tasks/PoliceTasks.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// Results of the choosing code that create no child: kKeep leaves the running child alone, and
// kNone makes BuildChild return null after the criminal's decision table is reapplied.
constexpr int32_t kKeep = 200;
constexpr int32_t kNone = 1302;
constexpr int32_t kTacklePistol = 22;
constexpr int32_t kRecklessPedFlag = 64 + 43;   // the criminal's second flag word, bit 43
constexpr int32_t kFollowerFlag = 29;            // the officer follows its partner's lead
constexpr int32_t kAssignedResponse = 36;
constexpr int32_t kSightingCop = 25;
// Five minutes in milliseconds, added to the game time when the pursuit starts.
constexpr int32_t kKeepMs = 300000;
constexpr float kKeepRemovalFactor = 0.3f;
// The reaches are plain distances, but Distance2 gives squares, so they are multiplied by
// themselves where compared: 25 becomes 625.
constexpr float kFightReach = 25.0f;
constexpr float kCarReach = 15.0f;
constexpr float kShootReach = 60.0f;
constexpr float kBadlyDamaged = 250.0f;

// Both tests matter: an officer on foot can still have its car in ped->vehicle, which is how it
// finds the way back to it.
bool InVehicle(const CPedEntity* ped) { return ped && ped->IsInVehicle() && ped->vehicle; }

// Null counts as not alive, so callers use this as their null test too.
bool Alive(const CPedEntity* ped) { return ped && ped->IsLiving() && ped->health > 0.0f; }

float Distance2(const CWorldEntity* a, const CWorldEntity* b) { return (a->GetPosition() - b->GetPosition()).LengthSquared(); }

CPolicePed* Cop(CPedEntity* ped) { return dynamic_cast<CPolicePed*>(ped); }

// Players, police, medics, firemen, the special types and mission peds are never tackled.
bool Protected(const CPedEntity* ped)
{
    const int32_t t = ped->pedType;
    return ped->IsPlayerType() || t == 6 || t == 18 || t == 19 || t > 23 || ped->creatorKind == PED_CREATOR_MISSION;
}

// A null ped or one without a mind is skipped silently, so callers need not test for either.
void Post(CPedEntity* ped, CWorldEntity* source, int16_t response)
{
    if (ped && ped->mind)
        ped->mind->eventQueue.Post(CEventKind36(source, response), 0);
}

void ArmWithPistol(CPedEntity* ped)
{
    ped->ReceiveWeapon(kTacklePistol, 1000, 1);
    ped->SelectWeapon(kTacklePistol);
}

CTaskComplexPoliceTackleCriminal* TackleOf(CPedEntity* ped)
{
    // The cast relies on type 1105 belonging to this class alone.
    return ped && ped->mind ? static_cast<CTaskComplexPoliceTackleCriminal*>(ped->mind->FindTaskInPrimaryChains(1105))
                            : nullptr;
}

} // namespace

// A protected or null target is not tracked, and without a criminal MakeFirstChild gives up at
// once.
CTaskComplexPoliceTackleCriminal::CTaskComplexPoliceTackleCriminal(CPedEntity* target, bool reckless)
    : recklessOnly(reckless ? 1 : 0)
{
    if (target && !Protected(target))
        TrackRef(criminal, target);
}

CTaskComplexPoliceTackleCriminal::~CTaskComplexPoliceTackleCriminal()
{
    // officer is set only once MakeFirstChild has passed its first checks; before that there is
    // nothing to undo.
    if (officer) {
        officer->removalHoldTime = static_cast<int32_t>(CFrameClock::gameTimeMs);
        officer->SetPedFlag(PED_FLAG_KEEP_TO_FAR_RADIUS, false);
        officer->removalDistanceFactor = 1.0f;
        if (CVehicleEntity* v = officer->vehicle) {
            v->cullDistance = 0;
            v->SetVehicleFlag(VehicleFlag::chasingCop, false);
            // Only the driver's own task slows the car down and silences it. A passenger's task
            // that ends leaves the driving to the officer at the wheel.
            if (v->IsDrivenBy(officer)) {
                v->driveState.driveStyle = 2;
                v->driveState.driveMission = 1;
                v->driveState.cruiseSpeed = 10;
                if (v->GetStatus() != 2)
                    v->SetStatus(2);
                v->SetVehicleFlag(VehicleFlag::sirenOn, false);
            }
        }
    }
    // The references are released last because the steps above still use officer.
    UntrackRef(officer);
    UntrackRef(criminal);
}

// Without force, a running child of the wanted type is handed back instead of a second one.
// Callers that replace an ended or aborted child pass force, since the old object of the same type
// must not be used again.
CTask* CTaskComplexPoliceTackleCriminal::BuildChild(int32_t type, CPedEntity* ped, bool force)
{
    if (!force && child && child->GetTypeId() == type)
        return child;
    CVehicleEntity* v = ped->vehicle;
    switch (type) {
    case 700:
        return new CTaskComplexCarEntry700(v, 0, false);
    case 701:
        return new CTaskComplexCarEntry701(v);
    case 704:
        return new CTaskComplexGetOutOfCar(v, 0, 0, true, false);
    case 709:
        return new CTaskSimpleDriveCar(v, nullptr, false);
    case 724:
        if (!v || !criminal)
            return nullptr;
        if (InVehicle(criminal)) {
            CVehicleEntity* w = criminal->vehicle;
            // The pursuer asks for 10 more than the criminal's cruise speed, so 20 becomes 30. A
            // criminal on foot is approached at a fixed 20.
            return new CTaskComplexDriveToEntity(v, w, v->physicsClass == 9 ? 53 : 18, 2,
                                                 static_cast<float>(w->driveState.cruiseSpeed) + 10.0f);
        }
        return new CTaskComplexDriveToEntity(v, criminal, 55, 2, 20.0f);
    case 1000:
        ped->SelectWeapon(kTacklePistol);
        return new CTaskComplexAttackPed(criminal, -1, 0, 0, 0, 1);
    case 1022:
        ped->SelectWeapon(kTacklePistol);
        return new CTaskSimpleShootFromVehicle(criminal, nullptr, 70, 8, 0, 70.0f);
    case kNone:
        if (criminal)
            criminal->ReapplyDecisionTable();
        return nullptr;
    default:
        return nullptr;
    }
}

// Picks a living tracked ped nearer than the current criminal. The last match in the list wins,
// not the nearest: with the criminal at 20 units and others at 15 and then 18, the one at 18 is
// returned. With no living criminal, current is 0 and distance does not count.
CPedEntity* CTaskComplexPoliceTackleCriminal::ChooseNewTarget(CPedEntity* ped) const
{
    CPolicePed* cop = Cop(ped);
    if (!cop)
        return nullptr;
    const float current = Alive(criminal) ? Distance2(criminal, ped) : 0.0f;
    CPedEntity* answer = nullptr;
    for (CPedEntity* other : cop->trackedPeds)
        if (Alive(other) && other != criminal && (current == 0.0f || Distance2(other, ped) < current))
            answer = other;
    return answer;
}

// Unlike ChooseNewTarget this ignores distance, which suits the callers whose criminal is dead or
// dealt with.
CPedEntity* CTaskComplexPoliceTackleCriminal::LastOtherCriminal(CPedEntity* ped) const
{
    CPolicePed* cop = Cop(ped);
    CPedEntity* answer = nullptr;
    if (cop)
        for (CPedEntity* other : cop->trackedPeds)
            if (Alive(other) && other != criminal)
                answer = other;
    return answer;
}

// Moves the pursuit to another criminal and returns whether next is now the target. It refuses a
// dead ped, one this officer does not track, a change while the current criminal sits in a
// vehicle, and one that a running attack will not stop for.
bool CTaskComplexPoliceTackleCriminal::SwitchTarget(CPedEntity* ped, CPedEntity* next)
{
    if (next == criminal)
        return true;
    if (!Alive(next) || InVehicle(criminal))
        return false;
    if (child && child->GetTypeId() == 1000 && !child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
        return false;
    CPolicePed* cop = Cop(ped);
    if (!cop)
        return false;
    bool listed = false;
    for (CPedEntity* other : cop->trackedPeds)
        listed = listed || other == next;
    if (!listed)
        return false;
    // The new target must be stored before the partner is told. The partner's task may call back
    // into this one, and the equality test at the top then ends the exchange.
    RetargetRef(criminal, next);
    CPedEntity* partner = cop->partner;
    if (InVehicle(partner))
        if (CTaskComplexPoliceTackleCriminal* theirs = TackleOf(partner); theirs && theirs != this)
            theirs->SwitchTarget(partner, next);
    targetFinished = 0;
    return true;
}

// Orders everyone in the criminal's vehicle except players to respond. The caller must make sure
// the criminal is in a vehicle, as it is used without a test. At health 250 or more the response
// is 1030; below that it is 704, the type used for getting out.
void CTaskComplexPoliceTackleCriminal::StopOrder(CPedEntity* ped)
{
    CVehicleEntity* w = criminal->vehicle;
    const int16_t response = w->health >= kBadlyDamaged ? 1030 : 704;
    Post(criminal, ped, response);
    criminal->ReapplyDecisionTable();
    if (w->driver && w->driver != criminal && !w->driver->IsPlayerType())
        Post(w->driver, ped, response);
    for (CPedEntity* p : w->passengers) {
        if (!p || p == criminal || p->IsPlayerType())
            continue;
        Post(p, ped, response);
        p->ReapplyDecisionTable();
    }
}

// Returns null when the pursuit may not start: no criminal, a player as target or in the target's
// vehicle, a wanted level above 0, tackling switched off, or a ped that is not police.
CTask* CTaskComplexPoliceTackleCriminal::MakeFirstChild(CPedEntity* ped)
{
    CPolicePed* cop = Cop(ped);
    const CWantedState* wanted = CPlayerRecord::GetWanted(-1);
    if (!criminal || criminal->IsPlayerType() || (wanted && wanted->level != 0) ||
        !CScriptEngine::policeTackling || ped->pedType != 6 || !cop)
        return nullptr;
    CVehicleEntity* w = InVehicle(criminal) ? criminal->vehicle : nullptr;
    if (w) {
        if (w->driver && w->driver->IsPlayerType())
            return nullptr;
        for (const CPedEntity* p : w->passengers)
            if (p && p->IsPlayerType())
                return nullptr;
    }
    RetargetRef(officer, ped);
    // In this mode a criminal without the flag qualifies only in a vehicle marked reckless, and
    // then only on a draw of 0 from three, about one time in three.
    if (recklessOnly && !criminal->HasPedFlag(kRecklessPedFlag)) {
        if (!w || !w->HasVehicleFlag(VehicleFlag::recklessDriver))
            return nullptr;
        if (GameRandomBelow(3) != 0)
            return nullptr;
    }
    cop->AddTrackedPed(criminal);
    if (w && criminal->mind)
        criminal->mind->SetDecisionTable(6);

    CVehicleEntity* v = InVehicle(ped) ? ped->vehicle : nullptr;
    int32_t type;
    // Roles: on foot the officer leads if it has no living partner; a driver leads and takes the
    // first police passenger as partner if it has none; a passenger follows a police driver. A
    // passenger with no partner at all leads and gets out.
    if (!v) {
        if (!Alive(cop->partner))
            cop->leadingOfficer = 1;
        type = 1000;
    } else if (v->IsDrivenBy(ped)) {
        cop->leadingOfficer = 1;
        if (!cop->partner)
            for (CPedEntity* p : v->passengers)
                if (CPolicePed* mate = p && p->pedType == 6 ? Cop(p) : nullptr) {
                    cop->SetPartner(mate);
                    break;
                }
        // Puts the partner on the same criminal, so that both officers run this task.
        if (cop->partner)
            Post(cop->partner, criminal, 1105);
        type = w ? 724 : 1000;
    } else {
        if (CPolicePed* driver = v->driver && v->driver->pedType == 6 ? Cop(v->driver) : nullptr) {
            cop->SetPartner(driver);
            driver->leadingOfficer = 1;
        }
        if (CPolicePed* partner = cop->partner) {
            const CTaskComplexPoliceTackleCriminal* theirs = TackleOf(partner);
            // A leading partner must be on this criminal first. The passenger posts 1105 to it and
            // drops its own start; when the driver starts, it posts 1105 back, and this test then
            // finds the same criminal and lets the passenger follow.
            if (partner->leadingOfficer && (!theirs || theirs->criminal != criminal)) {
                Post(partner, criminal, 1105);
                return nullptr;
            }
            cop->leadingOfficer = 0;
            ped->SetPedFlag(kFollowerFlag, true);
            type = w ? 709 : 1000;
        } else {
            cop->leadingOfficer = 1;
            type = 704;
        }
    }
    if (v && cop->leadingOfficer) {
        savedDrivingStyle = v->driveState.driveStyle;
        savedMission = static_cast<uint8_t>(v->driveState.driveMission);
        savedCruiseSpeed = v->driveState.cruiseSpeed;
        settingsSaved = 1;
    }

    // The criminal fights back.
    if (!w) {
        // On foot, half of the criminals get a pistol and are told to attack the officer.
        if (GameRandom() & 1) {
            ArmWithPistol(criminal);
            Post(criminal, ped, 1000);
        }
    } else if (w->HasVehicleFlag(VehicleFlag::recklessDriver)) {
        if (w->passengerCount == 0) {
            if (GameRandom() & 1)
                ArmWithPistol(criminal);
        } else {
            // With passengers aboard everyone is armed, and the passengers are tracked too, so the
            // officers have further targets once this criminal is dealt with.
            ArmWithPistol(criminal);
            for (int32_t seat = 0; seat < w->maxPassengers && seat < CVehicleEntity::kSeats; ++seat)
                if (CPedEntity* p = w->passengers[seat]) {
                    ArmWithPistol(p);
                    cop->AddTrackedPed(p);
                }
        }
    }

    // Keeps officer and car from being removed during the pursuit; the destructor takes these
    // settings back.
    ped->removalHoldTime = static_cast<int32_t>(CFrameClock::gameTimeMs) + kKeepMs;
    ped->SetPedFlag(PED_FLAG_KEEP_TO_FAR_RADIUS, true);
    ped->removalDistanceFactor = kKeepRemovalFactor;
    if (CVehicleEntity* own = ped->vehicle) {
        own->cullDistance = 255;
        own->SetVehicleFlag(VehicleFlag::chasingCop, true);
        if (InVehicle(ped))
            own->SetVehicleFlag(VehicleFlag::sirenOn, true);
    }
    CPlayerSightings::Offer(kSightingCop, ped);
    return BuildChild(type, ped, false);
}

// Chooses by the type of the child that has just ended. Null means that the pursuit has nothing
// more to do.
CTask* CTaskComplexPoliceTackleCriminal::MakeNextChild(CPedEntity* ped)
{
    CPolicePed* cop = Cop(ped);
    if (!cop)
        return nullptr;
    const bool partnerAlive = Alive(cop->partner);
    // For an entry child that ended with the officer still outside. leftCar marks the car as given
    // up, so later choices stop sending the officer back to it and go on foot.
    auto gotOut = [&]() -> CTask* {
        leftCar = 1;
        if (targetFinished || !Alive(criminal))
            return BuildChild(kNone, ped, true);
        return BuildChild(1000, ped, true);
    };
    switch (child ? child->GetTypeId() : -1) {
    case 700:
        return InVehicle(ped) ? BuildChild(709, ped, true) : gotOut();
    case 701: {
        if (!InVehicle(ped))
            return gotOut();
        // True when there is nobody to wait for: the partner is dead, absent or already in a
        // vehicle. A living partner on foot makes the driver wait with 709 instead of driving off.
        const bool partnerAway = !partnerAlive || cop->partner->IsInVehicle();
        if (targetFinished || !Alive(criminal)) {
            CPedEntity* next = LastOtherCriminal(ped);
            if (next && SwitchTarget(ped, next))
                return BuildChild(1000, ped, true);
            // The work is done, so the siren goes off even if the car still waits for the partner.
            ped->vehicle->SetVehicleFlag(VehicleFlag::sirenOn, false);
            return partnerAway ? nullptr : BuildChild(709, ped, true);
        }
        if (!InVehicle(criminal) && Distance2(criminal, ped->vehicle) <= kFightReach * kFightReach)
            return BuildChild(1000, ped, true);
        return BuildChild(partnerAway ? 724 : 709, ped, true);
    }
    case 704:
        // Out of the car, the officer attacks only a criminal on foot within 25 units; otherwise
        // it gets back in. Without a car to return to it attacks in any case.
        if (ped->vehicle && !leftCar) {
            if (!targetFinished && Alive(criminal) && !InVehicle(criminal) &&
                Distance2(criminal, ped) < kFightReach * kFightReach)
                return BuildChild(1000, ped, true);
            return BuildChild(701, ped, true);
        }
        return BuildChild(1000, ped, true);
    case 1000: {
        targetFinished = 1;
        if (!Alive(criminal)) {
            CPedEntity* next = LastOtherCriminal(ped);
            if (next && SwitchTarget(ped, next))
                return BuildChild(1000, ped, true);
        }
        // Set again for the case where the switch above failed; a successful switch clears it and
        // has already returned.
        targetFinished = 1;
        // Back to the car after the fight: the lead enters through 701, a follower through 700. A
        // follower whose partner is dead takes the lead first, so that it enters with 701.
        if (ped->vehicle && !leftCar) {
            if (cop->leadingOfficer)
                return BuildChild(701, ped, true);
            if (partnerAlive)
                return BuildChild(700, ped, true);
            cop->leadingOfficer = 1;
            cop->SetPartner(nullptr);
            return BuildChild(701, ped, true);
        }
        return BuildChild(kNone, ped, true);
    }
    case 1022:
        return BuildChild(cop->leadingOfficer ? 724 : 709, ped, true);
    default:
        return nullptr;
    }
}

// Works out in next what the officer should be doing, then swaps the child if that differs from
// kKeep. The order of the branches is the priority: a dead officer, a lead just taken, a dead
// criminal, the follower's part, and last the lead's own choices by who is in a vehicle.
CTask* CTaskComplexPoliceTackleCriminal::SuperviseChild(CPedEntity* ped)
{
    CPolicePed* cop = Cop(ped);
    if (!cop)
        return child;
    if (criminal && Protected(criminal))
        return nullptr;
    CWantedState* wanted = CPlayerRecord::GetWanted(-1);
    if (wanted && wanted->level != 0 && wanted->MakeRoomForPursuer(ped)) {
        const bool agreed = child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr);
        if (!CScriptEngine::policeTackling || agreed)
            return nullptr;
    } else if (!CScriptEngine::policeTackling) {
        return nullptr;
    }

    const int32_t type = child->GetTypeId();
    int32_t next = kKeep;
    // A follower that lost its partner becomes the lead before any choice is made. In the car this
    // sets 704, which the empty branch below protects; on foot next stays kKeep and the lead's
    // branches decide in this same call.
    if (!cop->leadingOfficer && !Alive(cop->partner)) {
        cop->leadingOfficer = 1;
        cop->SetPartner(nullptr);
        if (InVehicle(ped))
            next = 704;
    }
    CPolicePed* partner = cop->partner;
    const bool partnerAlive = Alive(partner);
    CVehicleEntity* v = ped->vehicle;
    CVehicleEntity* w = InVehicle(criminal) ? criminal->vehicle : nullptr;

    if (ped->health <= 0.0f) {
        next = kNone;
    } else if (next != kKeep) {
        // The lead just taken: out of the car first.
    } else if (!Alive(criminal)) {
        // A running attack is left alone, because MakeNextChild looks for the next criminal when
        // it ends.
        if (type != 1000) {
            CPedEntity* other = LastOtherCriminal(ped);
            // With another criminal to switch to, the child is kept. Otherwise an officer on foot
            // returns to its car, one seated waits for a living partner outside, and failing both
            // the pursuit ends. An entry already under way is not disturbed.
            if (!(other && SwitchTarget(ped, other)) && type != 700 && type != 701) {
                if (!InVehicle(ped) && v && !leftCar)
                    next = cop->leadingOfficer ? 701 : 700;
                else if (InVehicle(ped) && type == 709 && partnerAlive && !partner->IsInVehicle())
                    ;   // the partner on foot finishes the job
                else
                    next = kNone;
            }
        }
    } else if (!cop->leadingOfficer) {
        // partner needs no null test here, as a follower without a living partner was made the
        // lead above. The follower copies the partner: into the car when it is in or entering one,
        // otherwise on foot to attack. Seated together, it shoots from within 60 units.
        if (InVehicle(partner) || (partner->mind && partner->mind->FindTaskInPrimaryChains(701))) {
            if (!v || leftCar)
                next = 1000;
            else if (!InVehicle(ped))
                next = 700;
            else
                next = !InVehicle(partner) || Distance2(criminal, ped) >= kShootReach * kShootReach ? 709 : 1022;
        } else {
            next = 1000;
        }
    } else if (!w && !InVehicle(ped)) {
        // The lead stays on foot only while the criminal is within 25 units and the car within
        // about 15.8, as 250 is a squared distance. Beyond either it takes a nearer criminal or
        // returns to the car.
        if (!leftCar && v &&
            !(Distance2(criminal, ped) < kFightReach * kFightReach && Distance2(v, ped) <= 250.0f)) {
            CPedEntity* other = ChooseNewTarget(ped);
            next = other && SwitchTarget(ped, other) ? 1000 : 701;
        }
    } else if (!w) {
        const float d2 = Distance2(criminal, v);
        if (d2 <= kCarReach * kCarReach) {
            const int8_t mission = v->driveState.driveMission;
            // Squared as well: about 2.2 units for a motorbike and 4 for other vehicles.
            const float hold = v->physicsClass == 9 ? 5.0f : 16.0f;
            // Under mission 54 or 55 the officer drives closer before getting out. At 10 units the
            // square is 100, so a car drives on; at 3 units it is 9, below 16, and the officer
            // attacks, while a motorbike still drives on because 9 is above 5.
            if (!(d2 >= hold && (mission == 54 || mission == 55)))
                next = 1000;
        } else if (!(partnerAlive && !partner->IsInVehicle())) {
            next = 724;
        }
    } else if (!InVehicle(ped)) {
        // A criminal driving off sends the officer back to its car. A slower one gets the stop
        // order once either officer on foot is within 6 units.
        if (w->moveSpeed.Length() >= 0.2f) {
            if (v && !leftCar && type != 700 && type != 701)
                next = cop->leadingOfficer ? 701 : 700;
        } else if (Distance2(w, ped) < 36.0f ||
                   (partnerAlive && !InVehicle(partner) && Distance2(w, partner) < 36.0f)) {
            StopOrder(ped);
        }
    } else if (type == 724 || type == 1022) {
        // The criminal's vehicle must stay slow without a break: speed of 0.12 or more resets the
        // countdown to 1. With a timeStep of 1 each pass takes 0.02, so about 50 slow passes use
        // it up.
        if (w->moveSpeed.Length() >= 0.12f)
            stopCountdown = 1.0f;
        else
            stopCountdown -= CFrameClock::timeStep / 50.0f;
        // While the criminal still responds to a posted order the officer stays in the car.
        const bool answering = criminal->mind && criminal->mind->responder.CurrentEventType() == kAssignedResponse;
        if (stopCountdown <= 0.0f && !answering && Distance2(w, v) < kCarReach * kCarReach) {
            if (CPedEntity* other = ChooseNewTarget(ped))
                SwitchTarget(ped, other);
            next = 1000;
        }
    } else if (type == 709 && (!partnerAlive || InVehicle(partner))) {
        next = 724;
    }
    // A badly damaged vehicle brings the order whatever was chosen above; at this health StopOrder
    // sends 704.
    if (w && w->health < kBadlyDamaged && Alive(criminal))
        StopOrder(ped);

    // A police motorbike rides up and its rider shoots.
    if (v && v->physicsClass == 9 && criminal) {
        if (type == 724 && (next == kKeep || next == 724) &&
            Distance2(criminal, ped) < kShootReach * kShootReach)
            next = 1022;
        // The shooting child is given no driving orders, so the motorbike's drive state is set
        // here, and again while the child runs, to keep up with the criminal's vehicle or its
        // speed.
        if (next == 1022 || (type == 1022 && next == kKeep)) {
            v->SetStatus(3);
            v->driveState.driveStyle = 2;
            v->driveState.SetTargetEntity(w ? static_cast<CWorldEntity*>(w) : criminal);
            v->driveState.driveMission = static_cast<int8_t>(w ? 53 : 55);
            v->driveState.cruiseSpeed = static_cast<uint8_t>(w ? w->driveState.cruiseSpeed + 10 : 20);
        }
    }

    // The criminal's passengers shoot back.
    if (w && w->passengerCount != 0 && Distance2(w, ped) < kShootReach * kShootReach)
        for (CPedEntity* p : w->passengers)
            if (p && p->IsInVehicle() && p->mind && !p->mind->taskManager.FindCurrentTaskOfType(1022))
                p->mind->taskManager.AssignPrimary(new CTaskSimpleShootFromVehicle(ped, nullptr, 70, 8, 0, 70.0f), 3);

    // If the child refuses to stop it stays in place, and the choice is made afresh the next time.
    if (next == kKeep || !child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
        return child;
    return BuildChild(next, ped, true);
}

// Decides whether an event may interrupt the pursuit. Without an event the child alone answers.
// Certain event types are refused so that the fight itself does not break the pursuit off; the
// rest go to the child, or are accepted when there is none.
bool CTaskComplexPoliceTackleCriminal::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (!event)
        return child ? child->RequestAbort(ped, urgency, event) : true;
    const int32_t type = event->TypeId();
    CWorldEntity* source = event->SourceEntity();
    auto refuse = [&] {
        // A refused event is made older.
        ++const_cast<CEvent*>(event)->age;
        return false;
    };
    auto forward = [&] { return child ? child->RequestAbort(ped, urgency, event) : true; };
    if (source && source == criminal) {
        if (type == 9 || type == 15 || type == 31 || type == 36 || type == 41 || type == 73)
            return refuse();
        return forward();
    }
    if (type == 36 || type == 73)
        return refuse();
    if (type == 9 || type == 15 || type == 31 || type == 41) {
        // An attacker other than the criminal is added to the tracked peds even though the event
        // is refused, which makes it a possible next target. If officer is still null, the cast
        // gives null and this is skipped.
        auto* attacker = source && source->GetType() == ENTITY_TYPE_PED ? static_cast<CPedEntity*>(source) : nullptr;
        CPolicePed* cop = Cop(officer);
        if (attacker && !attacker->IsPlayerType() && cop && cop->AddTrackedPed(attacker) >= 0 &&
            (type == 9 || type == 41)) {
            // The current criminal is kept while it is within 25 units.
            if (!criminal || Distance2(criminal, officer) >= kFightReach * kFightReach)
                SwitchTarget(officer, attacker);
        }
        return refuse();
    }
    return forward();
}
