// The per-vehicle AI frame: mission changes by distance, police chases and arrests, unsticking, reactions to the
// player's car; and the setters that give a vehicle a destination, an escort target or make its occupants leave.
#include <algorithm>
#include <cmath>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/TrafficLights.h"
#include "Code/gameplay/WantedState.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/CarRecordings.h"
#include "Code/paths/DriveMissions.h"
#include "Code/paths/TrafficControl.h"
#include "Code/paths/TrafficShared.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/tasks/AttackVehicleTasks.h"
#include "Code/tasks/PoliceTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kPoliceFarLimit = 50;
constexpr int32_t kSlowArrestModel = 432;
constexpr uint16_t kSlowArrestSeed = 10000;
constexpr int32_t kPursuitBikeModel = 523;
constexpr int32_t kCrewTaskType = 1106;
constexpr uint8_t kCrewLeaveBit = 0x02;
constexpr int32_t kTaskListType = 244;
constexpr int32_t kEnterAsDriverType = 701;
constexpr int32_t kShootFromVehicleType = 1022;
constexpr int32_t kPursuitWeapon = 22;
constexpr uint32_t kUnstickRepeatWindow = 10000;
constexpr uint32_t kLongWaitMs = 30000;

CWantedState* Wanted() { return CPlayerRecord::GetWanted(-1); }
int32_t WantedLevel()
{
    // A missing wanted state counts as level 0, so the police rules below treat that player as not
    // wanted.
    const CWantedState* w = Wanted();
    return w ? w->level : 0;
}
// Bits 0-2 of the wanted state's flag byte turn the police off.
uint32_t PoliceOffBits()
{
    const CWantedState* w = Wanted();
    return w ? (w->flags & 7u) : 0u;
}

bool IsPolice(const CVehicleEntity* v) { return v->HasVehicleFlag(VehicleFlag::countedAsPolice); }

// Height is left out on purpose of the result: a vehicle on a bridge straight above the player is
// at distance 0 for the mission rules.
float HorizontalDistance(const CVec3& a, const CVec3& b) { return std::hypot(a.x - b.x, a.y - b.y); }
float HorizontalSpeedSquared(const CVec3& s) { return s.x * s.x + s.y * s.y; }

// The entity's forward direction: its matrix's, or the one of its heading.
CVec3 ForwardOf(const CPositionedObject* e)
{
    if (e->m_matrix)
        return e->m_matrix->forward;
    // Without a matrix the heading is in radians and turns anticlockwise from +y: 0 gives (0, 1,
    // 0) and a quarter turn gives (-1, 0, 0).
    const float h = e->GetHeading();
    return CVec3(-std::sin(h), std::cos(h), 0.0f);
}

CVec3 UnitXY(const CVec3& v)
{
    const float len = std::hypot(v.x, v.y);
    // A zero or purely vertical vector gives the zero vector instead of a division by zero. Dot
    // products with it are 0, so the alignment tests further down simply fail.
    return len > 0.0f ? CVec3(v.x / len, v.y / len, 0.0f) : CVec3(0.0f, 0.0f, 0.0f);
}

float OwnHeading(const CVehicleEntity* v)
{
    const CVec3 f = ForwardOf(v);
    return HeadingOfXY(f.x, f.y);
}

void StartManoeuvre(CVehicleDriveState& d, int32_t manoeuvre, uint32_t until)
{
    d.manoeuvre = static_cast<int8_t>(manoeuvre);
    d.manoeuvreEndTime = until;
}

void SirenOn(CVehicleEntity* v)
{
    if (v->HasSiren())
        v->SetVehicleFlag(VehicleFlag::sirenOn, true);
}

void SirenOff(CVehicleEntity* v)
{
    // The horn level goes with the siren because the frame update raises it while the siren flag
    // is set.
    v->SetVehicleFlag(VehicleFlag::sirenOn, false);
    v->hornLevel = 0;
}

void MakePhysical(CVehicleEntity* v)
{
    // A vehicle frozen in physics keeps that status; any other status is turned into plain
    // physics.
    if (v->GetStatus() != VEHICLE_STATUS_PHYSICS_FROZEN)
        v->SetStatus(VEHICLE_STATUS_PHYSICS);
}

bool FindsRoute(CVehicleEntity* v, const CVec3& point)
{
    // A result of 0 from the destination setter means a route was found. Callers pick the on-roads
    // mission on true and, where they have one, the direct mission on false.
    return CTrafficControl::SetVehicleDestination(v, point, v->physicsClass == 5) == 0;
}

// Everything the mission rules read about the player and the vehicle this frame.
struct FrameFacts {
    CVec3 player;            // P
    CVehicleEntity* pv;      // the player's vehicle, null on foot
    float d, dT, dE;         // horizontal distances to P, targetPoint and targetEntity
    // The near limit is the vehicle's chase distance. The far limit is 50 for police and chase
    // distance + 5 for others. The gap between them stops a mission from flipping back and forth:
    // with a chase distance of 20, a civilian car goes direct below 20 and returns to the roads
    // above 25.
    int32_t nearLimit, farLimit;
    uint32_t now;
};

class AiFrame {
public:
    // Lives for one frame. The drive state is held by reference, so writes to it act on the
    // vehicle at once, while the facts are a snapshot and don't follow a mission change made
    // during the same call.
    AiFrame(CVehicleEntity* v, const FrameFacts& f) : v(v), d(v->driveState), f(f) {}

    void StandDown() { CTrafficControl::PoliceStandDown(v); }

    void PoliceEnd()
    {
        // Speed is set first and the stand-down comes last, so that when the police are called
        // off, its mission replaces the one a rule has just chosen.
        if (IsPolice(v))
            CTrafficControl::CopSpeedByDistance(v);
        StandDown();
    }

    void BackToRoads(int32_t mission)
    {
        // The mission changes only when a route is found. Otherwise the vehicle stays in its
        // direct mission with the siren as it was, and the search is repeated on the next frame
        // that it is still too far away.
        if (FindsRoute(v, f.player)) {
            d.driveMission = static_cast<int8_t>(mission);
            SirenOff(v);
        }
        PoliceEnd();
    }

    // True when the occupants were told to get out.
    bool Arrest()
    {
        bool arrested = false;
        // The 10 units are measured horizontally. Model 432 also needs a random number above
        // 10000, so a vehicle of that model with a lower one doesn't let its crew out here.
        if (IsPolice(v) && f.d < 10.0f && (v->m_modelIndex != kSlowArrestModel || v->m_random > kSlowArrestSeed)) {
            CTrafficControl::AllOccupantsLeave(v);
            d.cruiseSpeed = 0;
            d.driveMission = DriveMission::Stopped;
            if (WantedLevel() <= 1)
                v->SetVehicleFlag(VehicleFlag::sirenOn, false);
            arrested = true;
        }
        PoliceEnd();
        return arrested;
    }

    // Missions 3 and 5: how long the player's car has stood still while this one is close, and the arrest.
    void StillAndArrest(float stillLimit)
    {
        // On foot there is no vehicle to time, so the counter is reset and the last test below
        // goes straight to the arrest.
        const bool still = f.pv && f.pv->moveSpeed.Length() < stillLimit;
        // Counts milliseconds at 16.67 per unit of time step and drops the fraction every frame.
        // With a time step of 1 it gains 16 a frame and passes 2500 on the 157th frame in a row; a
        // single frame of movement sets it back to 0.
        v->stillTime = still ? static_cast<uint16_t>(static_cast<int32_t>(v->stillTime + CFrameClock::timeStep *
                                                                                          16.666666f))
                             : 0;
        if (!f.pv || f.pv->IsOverturned() || (still && v->stillTime > 2500))
            Arrest();
    }

    void Rules()
    {
        // The mission is copied so that the case tests and the sums such as m + 1 use the value
        // the frame began with. Many missions come in pairs, one on the roads for far away and one
        // direct for close by, and the distances move the vehicle between the two.
        const int32_t m = d.driveMission;
        switch (m) {
        case 2: case 4:
            // A chaser meeting the player head-on goes direct earlier than the near limit allows:
            // with a limit of 20 it still changes over at 35 units when the two face each other.
            if (f.d < f.nearLimit ||
                (f.d < 40.0f && CTrafficControl::IsHeadOnWith(CPlayerRecord::GetControlledEntity(-1), v))) {
                d.driveMission = static_cast<int8_t>(m + 1);
                SirenOn(v);
            }
            StandDown();
            break;
        case 3:
            // The far test ends the case, so the contact and arrest checks don't run in a frame
            // that tries to go back to the roads.
            if (f.d > f.farLimit) {
                BackToRoads(2);
                break;
            }
            // After touching the player's car the chaser backs off, for 800 ms if that car is
            // almost at rest and for 50 ms if it is moving. A swerve in progress is left alone,
            // because starting a manoeuvre overwrites the current one.
            if (f.pv && v->HasTouched(f.pv) && d.manoeuvre != DriveManoeuvre::SwerveA &&
                d.manoeuvre != DriveManoeuvre::SwerveB)
                StartManoeuvre(d, DriveManoeuvre::Reverse, f.now + (f.pv->moveSpeed.Length() < 0.05f ? 800 : 50));
            StillAndArrest(0.05f);
            PoliceEnd();
            break;
        case 5:
            if (f.d > f.farLimit) {
                BackToRoads(4);
                break;
            }
            StillAndArrest(0.04f);
            PoliceEnd();
            break;
        case 8: case 12:
            if (f.dT < f.nearLimit)
                d.driveMission = static_cast<int8_t>(m + 1);
            break;
        case 9: case 13:
            // Arrival is within 3 units for mission 9 and within 1 unit for mission 13.
            if (f.dT < (m == 9 ? 3.0f : 1.0f)) {
                d.driveMission = DriveMission::Stopped;
                d.manoeuvre = DriveManoeuvre::None;
                // The flag is cleared along with the order to get out, so the order isn't given
                // again for the same stop.
                if (m == 13 && v->HasVehicleFlag(VehicleFlag::pullingOver)) {
                    CTrafficControl::AllOccupantsLeave(v);
                    v->SetVehicleFlag(VehicleFlag::pullingOver, false);
                }
            } else if (f.dT > f.nearLimit + 5 && (CFrameClock::frameCounter & 7) == 0) {
                d.manoeuvre = DriveManoeuvre::None;
                if (FindsRoute(v, d.targetPoint))
                    d.driveMission = static_cast<int8_t>(m - 1);
            }
            break;
        // Listed with an empty body to keep these missions away from the default case, where
        // police would leave them to join a chase.
        case 10: case 27: case 28:
            break;
        case 15: case 17: case 52: case 54: case 61:
            // The target must be checked before the distance: without a target dE is 0, which
            // would pass as being close.
            if (!d.targetEntity) {
                d.driveMission = DriveMission::Stopped;
            } else if (f.dE < f.nearLimit) {
                // Missions 60 and 61 are numbered the other way round: 61 is the far one and leads
                // to 60, while the others here go up by one.
                d.driveMission = static_cast<int8_t>(m == 61 ? 60 : m + 1);
                if (m == 17)
                    SirenOn(v);
            }
            break;
        case 16:
            if (!d.targetEntity) {
                d.driveMission = DriveMission::Cruise;
                break;
            }
            if (d.targetEntity == f.pv)
                StandDown();
            // Going back to the roads takes no route search here, only a link to the road network,
            // so unlike the player chase it has no failure case that keeps the old mission.
            if (f.dE > f.farLimit) {
                d.driveMission = DriveMission::ChaseEntityOnRoads;
                CTrafficControl::LinkVehicleToRoads(v);
            } else if (v->HasTouched(d.targetEntity) && v->moveSpeed.Length() < 0.04f) {
                StartManoeuvre(d, DriveManoeuvre::Reverse, f.now + 800);
            }
            break;
        case 18: case 53: case 55: case 60:
            if (!d.targetEntity) {
                d.driveMission = DriveMission::Stopped;
            } else if (f.dE > f.farLimit) {
                d.driveMission = static_cast<int8_t>(m == 60 ? 61 : m - 1);
                CTrafficControl::LinkVehicleToRoads(v);
                if (m == 18)
                    SirenOff(v);
            }
            break;
        case 21:
            if (IsPolice(v)) {
                // Indexed by wanted level: level 3 gives 20. The clamp below keeps a level outside
                // 0 to 6 from reading past the table.
                static constexpr uint8_t kShadowSpeeds[7] = {8, 10, 15, 20, 25, 30, 40};
                if (!f.pv)
                    d.driveMission = DriveMission::FlankPlayer;
                d.cruiseSpeed = kShadowSpeeds[std::clamp(WantedLevel(), 0, 6)];
                StandDown();
            }
            break;
        case 64:
            if (IsPolice(v)) {
                if (f.pv)
                    d.driveMission = DriveMission::ShadowPlayer;
                d.cruiseSpeed = 10;
                StandDown();
            }
            break;
        case 24:
            if (f.dT < 1.5f)
                d.driveMission = DriveMission::HeadForPlayer;
            StandDown();
            break;
        case 25: {
            // The crew gets out when close enough to go on by foot, and also when the chase is
            // given up: beyond 70 units or with police-off bit 2 set for any vehicle, and on the
            // other grounds for police alone.
            if (f.d < 13.0f)
                GetOutAndHalt();
            const uint32_t off = PoliceOffBits();
            if (f.d > 70.0f || (off & 4) ||
                (IsPolice(v) && (WantedLevel() == 0 || off != 0 || CAttributeZones::PlayerInNoPoliceZone())))
                GetOutAndHalt();
            break;
        }
        case 26: {
            bool intercept = !f.pv;
            if (f.pv) {
                // The vector points from this vehicle to the player, so a positive dot product
                // means the player is driving away. With the player 30 units north and moving
                // north at 0.2, the result is 0.2 and the interception starts; it also starts when
                // the player is on foot. The length test avoids a division by zero.
                const CVec3 to = f.player - v->GetPosition();
                const float len = to.Length();
                if (len >= 0.001f && CVec3::Dot(f.pv->moveSpeed, to * (1.0f / len)) > 0.05f)
                    intercept = true;
            }
            if (intercept)
                d.driveMission = DriveMission::InterceptPlayer;
            StandDown();
            break;
        }
        case 29: case 30: case 31: case 32:
            // These four missions map to their on-roads forms by adding 36, 29 to 65 up to 32 to
            // 68, and the case below subtracts it again. A chase distance of 240 or more keeps the
            // vehicle in the direct form however far it gets.
            if (d.chaseDistance <= 239 && f.d > f.farLimit && FindsRoute(v, f.player))
                d.driveMission = static_cast<int8_t>(m + 36);
            break;
        case 65: case 66: case 67: case 68:
            if (f.d < f.nearLimit)
                d.driveMission = static_cast<int8_t>(m - 36);
            break;
        case 43:
            if (f.d < f.nearLimit) {
                d.driveMission = DriveMission::PullAlongsidePlayer;
                SirenOn(v);
            }
            StandDown();
            break;
        case 44:
            PullAlongside();
            break;
        default:
            PoliceTakeOver();
            break;
        }
    }

    void GetOutAndHalt()
    {
        // The order to leave comes together with a speed of 0 and the arrived mission, so the
        // vehicle doesn't drive on while its crew climbs out.
        CTrafficControl::AllOccupantsLeave(v);
        d.cruiseSpeed = 0;
        d.driveMission = DriveMission::Arrived;
    }

    void PullAlongside()
    {
        if (f.d > f.farLimit) {
            if (FindsRoute(v, f.player)) {
                d.driveMission = DriveMission::PullAlongsidePlayerOnRoads;
                SirenOff(v);
            }
            PoliceEnd();
            return;
        }
        const bool still = f.pv && f.pv->moveSpeed.Length() < 0.05f;
        // Counts whole milliseconds at 20 per unit of time step. With a time step of 1 the counter
        // passes 2500 on the 126th still frame in a row, and a moving or absent player's vehicle
        // resets it.
        v->stillTime = still ? static_cast<uint16_t>(v->stillTime +
                                                     static_cast<int32_t>(CFrameClock::timeStep / 50.0f * 1000.0f))
                             : 0;
        // The pursuit bike waits 20 s before it counts the player as stopped, other vehicles 2.5
        // s. Both values must stay below 65536 to fit the counter.
        const uint16_t limit = v->m_modelIndex == kPursuitBikeModel ? 20000 : 2500;
        // A player who has stopped (or left his car) is only arrested, from close by; the pursuit bike's rider is
        // sent to shoot only while the player keeps driving.
        const bool stopped = !f.pv || f.pv->IsOverturned() || v->stillTime > limit;
        if (stopped) {
            if (f.d < 10.0f && IsPolice(v))
                Arrest();
        } else if (v->m_modelIndex == kPursuitBikeModel && v->driver) {
            GiveDriveByOrder(v->driver);
        }
        PoliceEnd();
    }

    // The pursuit bike's rider gets on and shoots at the player, unless that order already runs.
    void GiveDriveByOrder(CPedEntity* rider)
    {
        if (!rider->mind)
            return;
        const CPedTaskManager& tm = rider->mind->taskManager;
        const CTask* primary = tm.GetPrimary(CPedTaskManager::kSlotPrimaryTask);
        // The order counts as running when the primary task is a task list and either of its two
        // steps is found in the rider's task chains. This function is called on every frame of the
        // pursuit, so without the check a new order would be posted each time.
        const bool running = primary && primary->GetTypeId() == kTaskListType &&
                             (CTrafficControl::HasTaskOfType(tm, kEnterAsDriverType) ||
                              CTrafficControl::HasTaskOfType(tm, kShootFromVehicleType));
        if (!running) {
            if (CTaskComplexTaskList* list = new CTaskComplexTaskList) {
                // Getting on is added before shooting, and a step that could not be created is
                // left out of the list.
                if (CTask* enter = new CTaskComplexCarEntry701(v))
                    list->AddStep(enter);
                if (CTask* shoot =
                        new CTaskSimpleShootFromVehicle(CPlayerRecord::GetPed(-1), nullptr, 50.0f, 8, 0, 50.0f))
                    list->AddStep(shoot);
                rider->mind->eventQueue.Post(CEventScriptOrder(3, list, 0), 0);
            }
        }
        // Outside the check, so the weapon is selected again on each call, also while an earlier
        // order is still running.
        rider->SelectWeapon(kPursuitWeapon);
    }

    // Any other mission: police join the chase of a wanted player, or get out beside a player on foot.
    void PoliceTakeOver()
    {
        if (!IsPolice(v) || WantedLevel() <= 0 || CAttributeZones::PlayerInNoPoliceZone())
            return;
        const CVec3 pos = v->GetPosition();
        // This is a square, not a circle: a player 9 units off in both x and y is treated as close
        // although the distance is about 12.7.
        if (std::fabs(f.player.x - pos.x) > 10.0f || std::fabs(f.player.y - pos.y) > 10.0f) {
            d.cruiseSpeed = CTrafficControl::CopCruiseSpeed(v);
            MakePhysical(v);
            const int32_t category = v->HandlingCategory();
            // The handling category decides how to join in: 4 takes the boat mission, 2 goes
            // straight to pulling alongside, and the rest take the car mission.
            d.driveMission = category == 4   ? CTrafficControl::CopBoatMission()
                             : category == 2 ? static_cast<int8_t>(DriveMission::PullAlongsidePlayerOnRoads)
                                             : CTrafficControl::CopCarMission();
            d.manoeuvre = DriveManoeuvre::None;
            // Close to the player only a cruising crew gets out; police on another mission are
            // left to carry on with it.
            d.driveStyle = DriveStyle::Evasive;
        } else if (d.driveMission == DriveMission::Cruise) {
            MakePhysical(v);
            CTrafficControl::AllOccupantsLeave(v);
            d.cruiseSpeed = 0;
            d.driveMission = DriveMission::Stopped;
            if (WantedLevel() <= 1)
                v->SetVehicleFlag(VehicleFlag::sirenOn, false);
        }
    }

private:
    CVehicleEntity* v;
    CVehicleDriveState& d;
    const FrameFacts& f;
};

// A stuck vehicle backs up, then turns, in a sequence that starts over when it stays free for 10 s.
void CheckStuck(CVehicleEntity* v, uint32_t now)
{
    CVehicleDriveState& d = v->driveState;
    const int32_t m = d.driveMission;
    // A vehicle already in a manoeuvre, one told to stand still by a speed of 0, and the listed
    // missions are not treated as stuck.
    if (CDriveMissions::IsManoeuvre(d.manoeuvre) || m == 0 || m == 6 || m == 11 || (m >= 27 && m <= 32) ||
        m == 53 || d.cruiseSpeed == 0)
        return;
    // The timer below grows only while the vehicle keeps colliding. If its last collision is more
    // than 500 ms ago, standing still is not being stuck and the timer starts afresh.
    if (now - v->m_lastCollisionTime > 500)
        d.lastUnblockedTime = now;
    // The limit is 0.012 squared, which saves the square root.
    if (HorizontalSpeedSquared(v->moveSpeed) >= 0.000144f)
        return;
    // Cautious drivers wait 20 to 27.5 s depending on their random number, others 1 s. Low bits of
    // 4, for example, give 22 s. The spread keeps cars blocked together from all backing up at
    // once.
    const uint32_t timeout = d.driveStyle == DriveStyle::Cautious || d.driveStyle == DriveStyle::CautiousNoSignals
                                 ? 20000u + 500u * (v->m_random & 15u)
                                 : 1000u;
    if (now - d.lastUnblockedTime <= timeout)
        return;
    // Another attempt within 10 s of the last one takes the next of the four steps and wraps after
    // the fourth. Attempts at 0, 5 and 12 s use steps 0, 1 and 2; one at 30 s begins again at step
    // 0.
    d.unstickStep = now < d.lastUnstickTime + kUnstickRepeatWindow ? static_cast<uint8_t>((d.unstickStep + 1) & 3) : 0;
    d.lastUnstickTime = now;
    int32_t manoeuvre = DriveManoeuvre::Reverse;
    uint32_t duration = 0;
    // An ordinary cruising car just backs up for 700 ms, whatever step it has reached; the longer
    // sequence is for the others.
    if ((m == 0 || m == 1) && v->creationSource != 2 && !v->HasVehicleFlag(VehicleFlag::recklessDriver)) {
        duration = 700;
    } else {
        static constexpr struct {
            int8_t manoeuvre;
            uint16_t ms;
        } kSequence[4] = {{DriveManoeuvre::Reverse, 1500},
                          {DriveManoeuvre::Reverse, 4000},
                          {DriveManoeuvre::ReverseTurnA, 2500},
                          {DriveManoeuvre::ReverseTurnB, 2500}};
        manoeuvre = kSequence[d.unstickStep & 3].manoeuvre;
        duration = kSequence[d.unstickStep & 3].ms;
    }
    StartManoeuvre(d, manoeuvre, now + duration);
    // Restarts the timeout, so the next attempt needs a full new period of being blocked.
    d.lastUnblockedTime = now;
    // A traffic car whose style slows for obstacles drives round them instead.
    if (v->creationSource == 1 && DriveStyleRules(d.driveStyle).SlowsDown())
        d.driveStyle = DriveStyle::Evasive;
    if (v->GetStatus() == VEHICLE_STATUS_TRAFFIC)
        v->SetStatus(VEHICLE_STATUS_PHYSICS);
    v->RandomHornOrSpeech();
}

// Chasers react to the player's car overtaking them or coming at them head-on.
void ReactToPlayerCar(CVehicleEntity* v, CVehicleEntity* pv, const CVec3& player, uint32_t now)
{
    CVehicleDriveState& d = v->driveState;
    const CVec3 pos = v->GetPosition();
    const CVec3 rawPf = ForwardOf(pv), rawVf = ForwardOf(v);
    const CVec3 pf = UnitXY(rawPf), vf = UnitXY(rawVf);
    const CVec3 vP = *CPlayerRecord::GetVelocity(-1);
    const float speedP = vP.Length();
    const float speed = v->moveSpeed.Length();
    const float distance = (player - pos).Length();
    const float alignment = CVec3::Dot(pf, vf);

    const CVec3 fromP = pos - player;
    // This dot product exceeds half the product of the two lengths when the vehicle lies within 60
    // degrees of the player's direction of travel, that is, when the player is coming up from
    // behind.
    const float ahead = fromP.x * vP.x + fromP.y * vP.y;
    if (speed < speedP && speedP > 0.1f && CVec3::Dot(rawPf, rawVf) > 0.0f &&
        ahead > 0.5f * std::hypot(fromP.x, fromP.y) * std::hypot(vP.x, vP.y)) {
        if (distance > 12.0f)
            StartManoeuvre(d, DriveManoeuvre::Wait, now + 250);
        // Between 12 and 20 units both conditions can hold, and the boost then replaces the wait
        // set just above. Further away the chaser waits for the player to catch up; nearer, it
        // speeds up to match him.
        if (distance < 20.0f && alignment > 0.8f && speedP > 0.6f && speed < speedP - 0.2f) {
            StartManoeuvre(d, DriveManoeuvre::Boost, now + 250);
            // Aims 120 time steps ahead of the player: at a speed of 0.8 that is 96 units in front
            // of him.
            const CVec3 aim = player + vP * 120.0f;
            // Wrapping picks the short way round: from heading 3.1 to -3.1 the turn is about 0.08,
            // not -6.2. The clamp after it keeps the wheels within what the current speed allows.
            const float turn = WrapAngleRadians(HeadingOfXY(aim.x - pos.x, aim.y - pos.y) - OwnHeading(v));
            const float limit = CTrafficControl::MaxSteerForSpeed(v);
            v->steerAngle = std::clamp(turn, -limit, limit);
        }
    }
    // The two cars face each other at speed. The sign of the sideways offset picks which way to
    // spin round, and a player passing 15 units or more to the side is let go.
    if (alignment < -0.8f && speedP > 0.3f && distance < 45.0f && speed > 0.5f) {
        const CVec3 right = v->m_matrix ? v->m_matrix->right : CVec3(vf.y, -vf.x, 0.0f);
        const float side = CVec3::Dot(player - pos, right);
        if (std::fabs(side) < 15.0f)
            StartManoeuvre(d, side < 0.0f ? DriveManoeuvre::HandbrakeTurnA : DriveManoeuvre::HandbrakeTurnB,
                           now + 2000);
    }
}

// Police vehicles that cannot follow the player where the player is wait.
void PoliceAgainstPlayerKind(CVehicleEntity* v, CVehicleEntity* pv, uint32_t now)
{
    if (!IsPolice(v) || WantedLevel() <= 0)
        return;
    const int32_t own = v->HandlingCategory();
    const bool road = own == 1 || own == 2;
    bool swimming = false;
    if (!pv)
        if (CPedEntity* ped = CPlayerRecord::GetPed(-1))
            swimming = ped->mind && ped->mind->SwimTask();
    const int32_t theirs = pv ? pv->HandlingCategory() : -1;
    // Three mismatches make the police wait: a boat against a player in a road vehicle, a road
    // vehicle against a player who is in a boat or swimming, and a boat against a player on dry
    // land. The wait is renewed on each frame that this holds, so it ends within a second of the
    // mismatch ending.
    if ((pv && (theirs == 1 || theirs == 2) && own == 4) || (((pv && theirs == 4) || (!pv && swimming)) && road) ||
        (!pv && !swimming && own == 4))
        StartManoeuvre(v->driveState, DriveManoeuvre::Wait, now + 1000);
}

// Police cruising among gang members slow down.
void SlowAmongGangs(CVehicleEntity* v)
{
    // Runs on one frame in sixteen, as the search for nearby peds below is the costly part. The
    // density sum is a cheap test ahead of it.
    if ((CFrameClock::frameCounter & 15) != 14 || !IsPolice(v) || v->vehicleKind != 0 ||
        v->driveState.driveMission != DriveMission::Cruise)
        return;
    if (v->GetStatus() != VEHICLE_STATUS_TRAFFIC && v->GetStatus() != VEHICLE_STATUS_PHYSICS)
        return;
    int32_t density = 0;
    for (uint8_t g : CPedSpawner::gangDensities)
        density += g;
    if (density <= 20)
        return;
    constexpr int16_t kMaxPeds = 64;
    CWorldEntity* found[kMaxPeds];
    int16_t count = 0;
    CWorldGrid::GatherInRadius(v->GetPosition(), 10.0f, false, &count, kMaxPeds, found, false, false, true, false,
                               false);
    int32_t gangPeds = 0;
    for (int16_t i = 0; i < count; ++i) {
        // The cast holds only because the search above is asked for peds alone; changing its flags
        // would break it.
        const int32_t type = static_cast<CPedEntity*>(found[i])->pedType;
        if (type >= 7 && type <= 17)
            ++gangPeds;
    }
    // Four gang members give a speed of 6, and nine or more give 1. The lower bound is applied
    // before the cast, since 10 - 12 stored in a byte would become 254.
    v->driveState.cruiseSpeed = static_cast<uint8_t>(std::max(10 - gangPeds, 1));
}

} // namespace

void CTrafficControl::UpdateDrivingMission(CVehicleEntity* vehicle)
{
    CVehicleDriveState& d = vehicle->driveState;
    // Vehicles on a recording without AI steering, and those of kind 3, keep their mission
    // untouched. For the rest the order below matters: the distance rules choose a mission, later
    // steps may override it, and the manoeuvres set last win over earlier ones.
    if ((d.recordingSlot >= 0 && !CCarRecordings::IsSlotAiSteered(d.recordingSlot)) || vehicle->vehicleKind == 3)
        return;

    const uint32_t now = CFrameClock::gameTimeMs;
    FrameFacts f;
    f.player = CPlayerRecord::GetPosition(-1);
    f.pv = CPlayerRecord::GetVehicle(-1, false);
    f.now = now;
    const CVec3 pos = vehicle->GetPosition();
    f.d = HorizontalDistance(pos, f.player);
    f.dT = HorizontalDistance(pos, d.targetPoint);
    f.dE = d.targetEntity ? HorizontalDistance(pos, d.targetEntity->GetPosition()) : 0.0f;
    f.nearLimit = d.chaseDistance;
    f.farLimit = IsPolice(vehicle) ? kPoliceFarLimit : d.chaseDistance + 5;
    const bool police = IsPolice(vehicle);

    // This plane chase lasts only while the player has at least wanted level 3 and sits in a
    // vehicle. Otherwise the plane is sent to a far point before the rules run.
    if (d.driveMission == DriveMission::PlaneChasePlayerB && !(WantedLevel() >= 3 && f.pv)) {
        d.driveMission = DriveMission::PlaneToPoint;
        d.targetPoint = CVec3(-6000.0f, 10000.0f, 500.0f);
    }
    switch (d.driveMission) {
    case 2: case 3: case 4: case 5: case 43: case 44: case 54: case 55:
        // Set ahead of the rules, so a rule that stops the vehicle or adjusts the speed by
        // distance can still replace it.
        if (police)
            d.cruiseSpeed = CopCruiseSpeed(vehicle);
        break;
    default:
        break;
    }

    const uint8_t status = vehicle->GetStatus();
    // The rules are skipped for these. The speed of 0 also makes the stuck check further down
    // return at once, so a wreck doesn't try to free itself.
    if (status == VEHICLE_STATUS_ABANDONED || status == VEHICLE_STATUS_WRECKED) {
        d.driveMission = DriveMission::Stopped;
        d.cruiseSpeed = 0;
    } else if (status == VEHICLE_STATUS_TRAFFIC || status == VEHICLE_STATUS_PHYSICS ||
               status == VEHICLE_STATUS_PHYSICS_FROZEN) {
        AiFrame(vehicle, f).Rules();
    }

    // Placed after the rules so that it overrides a chase they have just started or continued.
    if (police && WantedLevel() > 0 && CAttributeZones::PlayerInPursuitStopZone()) {
        AllOccupantsLeave(vehicle);
        d.cruiseSpeed = 0;
        d.driveMission = DriveMission::Stopped;
    }

    // Above a speed of 0.05 (0.0025 is its square) the vehicle counts as moving. This must come
    // before the stuck check, which reads the time it refreshes.
    if (HorizontalSpeedSquared(vehicle->moveSpeed) > 0.0025f)
        d.lastMovingTime = d.lastUnblockedTime = now;

    CheckStuck(vehicle, now);

    // The wait must be over 30 s now but not yet at history[0], so this fires as the limit is
    // crossed and not on each frame after it. Vehicles whose random number is a multiple of 8
    // qualify, unless they are entering a junction with lights.
    if ((vehicle->m_random & 7) == 0 && now - d.lastMovingTime > kLongWaitMs &&
        CFrameClock::history[0] - d.lastMovingTime <= kLongWaitMs && d.driveMission == DriveMission::Cruise &&
        !CTrafficLights::IsEnteringLightJunction(vehicle)) {
        SwitchToPhysicalDriving(vehicle);
        d.driveStyle = DriveStyle::Evasive;
        StartManoeuvre(d, DriveManoeuvre::Reverse, now + 400);
    }

    if (police && (d.driveMission == 2 || d.driveMission == 3) && f.pv && f.pv->HandlingCategory() == 2)
        d.driveMission = DriveMission::InterceptPlayerOnRoads;

    const CVec3 up = vehicle->m_matrix ? vehicle->m_matrix->up : CVec3(0.0f, 0.0f, 1.0f);
    // Tilted more than about 134 degrees, the vehicle is on its roof and its driver waits; the
    // wait is renewed for as long as it lies there.
    if (up.z < -0.7f) {
        StartManoeuvre(d, DriveManoeuvre::Wait, now + 1000);
    } else if ((d.manoeuvre == DriveManoeuvre::None || d.manoeuvre == DriveManoeuvre::Boost) && f.pv) {
        switch (d.driveMission) {
        case 2: case 3: case 4: case 5: case 43: case 44:
            ReactToPlayerCar(vehicle, f.pv, f.player, now);
            break;
        default:
            break;
        }
    }

    // With evenly spread random bytes this is true on one frame in 256. Mixing in the vehicle's
    // own number makes cars sharing a random value sound their horns at different moments.
    if (vehicle->HasVehicleFlag(VehicleFlag::sirenOn) && ((GameRandom() ^ (vehicle->m_random & 0xFFu)) & 0xFFu) == 0xAD)
        vehicle->hornLevel = 45;

    const float target = d.driveMission == DriveMission::Cruise ? SignalSpeedFactor(d.nextNodeSignal) : 1.0f;
    const float step = 0.01f * CFrameClock::timeStep;
    // Moves towards the target by 0.01 per unit of time step without overshooting. With a time
    // step of 1, going from 1.0 to 2.3 takes about 130 frames and down to 0.5 about 50.
    d.speedFactor = d.speedFactor < target ? std::min(d.speedFactor + step, target) : std::max(d.speedFactor - step, target);

    PoliceAgainstPlayerKind(vehicle, f.pv, now);
    SlowAmongGangs(vehicle);
}

void CTrafficControl::AllOccupantsLeave(CVehicleEntity* vehicle)
{
    auto leave = [vehicle](CPedEntity* ped) {
        if (!ped || !ped->mind)
            return;
        // A ped running the police crew task is only flagged to leave, and that task handles the
        // exit. Anyone else gets the exit task as primary task directly.
        if (CTask* crew = ped->mind->FindSecondaryTask(kCrewTaskType)) {
            static_cast<CTaskComplexPoliceCarCrew*>(crew)->flags |= kCrewLeaveBit;
            return;
        }
        if (CTask* task = new CTaskComplexGetOutOfCar(vehicle, 0, 0, true, false))
            ped->mind->taskManager.AssignPrimary(task, CPedTaskManager::kSlotPrimaryTask);
    };
    leave(vehicle->driver);
    // Bounded by the vehicle's own passenger count and by the size of the seat array. Empty seats
    // are passed on as null and skipped by the lambda.
    for (int32_t seat = 0; seat < vehicle->maxPassengers && seat < CVehicleEntity::kSeats; ++seat)
        leave(vehicle->passengers[seat]);
}

bool CTrafficControl::IsHeadOnWith(const CWorldEntity* entity, const CVehicleEntity* vehicle)
{
    if (!entity)
        return false;
    CVec3 dir = entity->GetPosition() - vehicle->GetPosition();
    const float len = dir.Length();
    if (len <= 0.0f)
        return false;
    dir = dir * (1.0f / len);
    // The direction runs from the vehicle to the entity, so -0.8 or less means the entity faces
    // the vehicle and 0.8 or more that the vehicle faces the entity. Each may be off by about 37
    // degrees. Two objects in the same spot have no direction and are not head-on.
    if (CVec3::Dot(ForwardOf(entity), dir) > -0.8f)
        return false;
    return CVec3::Dot(ForwardOf(vehicle), dir) >= 0.8f;
}

void CTrafficControl::PoliceStandDown(CVehicleEntity* vehicle)
{
    if (!IsPolice(vehicle))
        return;
    const bool noPoliceZone = CAttributeZones::PlayerInNoPoliceZone();
    // The pursuit goes on only if all three hold: the player is wanted, no police-off bit is set,
    // and he is outside a no-police zone.
    if (WantedLevel() != 0 && PoliceOffBits() == 0 && !noPoliceZone)
        return;
    CVehicleDriveState& d = vehicle->driveState;
    LinkVehicleToRoads(vehicle);
    d.driveStyle = DriveStyle::Cautious;
    // In a no-police zone the vehicle stops where it is; in the other cases it returns to normal
    // cruising.
    d.driveMission = noPoliceZone ? DriveMission::Stopped : DriveMission::Cruise;
    vehicle->SetVehicleFlag(VehicleFlag::sirenOn, false);
}

void CTrafficControl::CopSpeedByDistance(CVehicleEntity* vehicle)
{
    CVehicleDriveState& d = vehicle->driveState;
    const CVec3 player = CPlayerRecord::GetPosition(-1);
    const float dist = (player - vehicle->GetPosition()).Length();
    const bool inVehicle = CPlayerRecord::GetVehicle(-1, false) != nullptr;
    const int32_t level = WantedLevel();
    if (level == 1 || level == 2) {
        // {below the first limit, below the second, beyond}; limits 10 / 20 in a vehicle, 20 / 40 on foot.
        static constexpr uint8_t kSpeeds[2][2][3] = {{{5, 13, 25}, {15, 22, 25}}, {{5, 18, 34}, {27, 30, 34}}};
        const float first = inVehicle ? 10.0f : 20.0f, second = inVehicle ? 20.0f : 40.0f;
        const int32_t band = dist < first ? 0 : (dist < second ? 1 : 2);
        // Level 2 with the player in a vehicle 15 units away falls in the middle band and gives
        // 30. At other levels the speed already set is kept.
        d.cruiseSpeed = kSpeeds[level - 1][inVehicle ? 1 : 0][band];
    }
    // A player walking slowly or standing within 30 units caps the speed at 10 at any wanted
    // level: level 2 at 25 units would give 22 and becomes 10.
    if (!inVehicle)
        if (CPedEntity* ped = CPlayerRecord::GetPed(-1))
            if (ped->moveSpeed.Length() < 0.07f && dist < 30.0f)
                d.cruiseSpeed = std::min<uint8_t>(d.cruiseSpeed, 10);
}

bool CTrafficControl::HasTaskOfType(const CPedTaskManager& manager, int32_t type)
{
    auto chainHas = [type](const CTask* t) {
        // Follows each task down through its children, so a task nested deep inside another is
        // found too.
        for (; t; t = t->GetChild())
            if (t->GetTypeId() == type)
                return true;
        return false;
    };
    for (int32_t slot = 0; slot < CPedTaskManager::kPrimarySlots; ++slot)
        if (chainHas(manager.GetPrimary(slot)))
            return true;
    for (int32_t slot = 0; slot < CPedTaskManager::kSecondarySlots; ++slot)
        if (chainHas(manager.GetSecondary(slot)))
            return true;
    return false;
}

float CTrafficControl::SignalSpeedFactor(int32_t signal)
{
    switch (signal) {
    case -1: return 0.5f;
    case 0: return 0.65f;
    case 2: return 2.3f;
    default: return 1.0f;
    }
}

namespace {

void RestartDrive(CVehicleEntity* v, uint8_t style, bool setSpeed)
{
    // Prepares a new drive but leaves the mission to the caller. Resetting the unblocked time
    // keeps an earlier blockage from counting as stuck the moment the new drive begins.
    CVehicleDriveState& d = v->driveState;
    d.driveStyle = style;
    d.manoeuvre = DriveManoeuvre::None;
    if (setSpeed)
        d.cruiseSpeed = 20;
    d.lastUnblockedTime = CFrameClock::gameTimeMs;
    MakePhysical(v);
}

// A target that moved more than 2 units in x or y is followed.
void FollowTarget(CVehicleDriveState& d, const CVec3& point)
{
    // Smaller shifts are ignored. Only the target point is replaced; no new route is searched for.
    if (std::fabs(d.targetPoint.x - point.x) > 2.0f || std::fabs(d.targetPoint.y - point.y) > 2.0f)
        d.targetPoint = point;
}

} // namespace

float CTrafficControl::DriveToPointOnRoads(CVehicleEntity* vehicle, const CVec3& point, uint8_t style, bool setSpeed)
{
    CVehicleDriveState& d = vehicle->driveState;
    const int32_t m = d.driveMission;
    const bool parking = m == 45 || m == 46 || m == 49 || m == 50;
    const bool same = (m == 8 || m == 9) && std::fabs(d.targetPoint.x - point.x) <= 5.0f &&
                      std::fabs(d.targetPoint.y - point.y) <= 5.0f;
    // Can be called repeatedly: parking missions, and a drive already heading within 5 units of
    // the point on both axes, carry on unchanged. In that case style and speed are ignored.
    if (!parking && !same) {
        RestartDrive(vehicle, style, setSpeed);
        d.driveMission = FindsRoute(vehicle, point) ? DriveMission::GotoPointOnRoads : DriveMission::GotoPoint;
    }
    return HorizontalDistance(vehicle->GetPosition(), point);
}

float CTrafficControl::DriveToPointDirect(CVehicleEntity* vehicle, const CVec3& point, uint8_t style, bool setSpeed)
{
    CVehicleDriveState& d = vehicle->driveState;
    // While the drive is under way, further calls only move its target; the style and speed
    // arguments count when it starts.
    if (d.driveMission == DriveMission::GotoPoint) {
        FollowTarget(d, point);
    } else {
        RestartDrive(vehicle, style, setSpeed);
        d.targetPoint = point;
        d.driveMission = DriveMission::GotoPoint;
    }
    return HorizontalDistance(vehicle->GetPosition(), point);
}

float CTrafficControl::DriveToPointOnRoadsB(CVehicleEntity* vehicle, const CVec3& point, uint8_t style, bool setSpeed)
{
    CVehicleDriveState& d = vehicle->driveState;
    if (d.driveMission == DriveMission::GotoPointOnRoadsB || d.driveMission == DriveMission::GotoPointB) {
        FollowTarget(d, point);
    } else {
        RestartDrive(vehicle, style, setSpeed);
        d.driveMission = FindsRoute(vehicle, point) ? DriveMission::GotoPointOnRoadsB : DriveMission::GotoPointB;
    }
    return HorizontalDistance(vehicle->GetPosition(), point);
}

float CTrafficControl::DriveToPointByRoute(CVehicleEntity* vehicle, const CVec3& point, uint8_t style, bool setSpeed)
{
    CVehicleDriveState& d = vehicle->driveState;
    if (d.driveMission == DriveMission::FollowRouteToPoint || d.driveMission == DriveMission::GotoPoint) {
        FollowTarget(d, point);
    } else {
        RestartDrive(vehicle, style, setSpeed);
        d.targetPoint = point;
        d.driveMission = DriveMission::FollowRouteToPoint;
        // The result is not needed, as the mission is the same whether or not a route was found.
        FindsRoute(vehicle, point);
    }
    return HorizontalDistance(vehicle->GetPosition(), point);
}

float CTrafficControl::PullOverTo(CVehicleEntity* vehicle, const CVec3& point)
{
    const float distance = DriveToPointOnRoads(vehicle, point, DriveStyle::Cautious, true);
    vehicle->SetVehicleFlag(VehicleFlag::pullingOver, true);
    // Must follow the call above, which may set the speed to 20.
    vehicle->driveState.cruiseSpeed = 10;
    return distance;
}

void CTrafficControl::EscortEntity(CVehicleEntity* vehicle, CWorldEntity* entity, float distance)
{
    CVehicleDriveState& d = vehicle->driveState;
    d.SetTargetEntity(entity);
    LinkVehicleToRoads(vehicle);
    d.driveMission = DriveMission::EscortEntityOnRoads;
    vehicle->SetVehicleFlag(VehicleFlag::engineOn, !vehicle->HasVehicleFlag(VehicleFlag::engineLockedOff));
    // Raises a lower speed to 6 so that a standing vehicle sets off, and keeps a higher one.
    d.cruiseSpeed = std::max<uint8_t>(d.cruiseSpeed, 6);
    // The fraction is dropped, 12.7 becoming 12, and the value must fit a byte, so distances
    // belong in 0 to 255.
    d.escortDistance = static_cast<uint8_t>(static_cast<int32_t>(distance));
}

void CTrafficControl::YieldToSiren(CVehicleEntity* vehicle)
{
    const float s = std::hypot(vehicle->moveSpeed.x, vehicle->moveSpeed.y);
    if (s < 0.1f)
        return;
    const CVec3 h(vehicle->moveSpeed.x / s, vehicle->moveSpeed.y / s, 0.0f);
    // The faster the siren vehicle, the earlier traffic reacts: at a speed of 0.8 the reach is 76
    // units.
    const float reach = 45.0f * s + 40.0f;
    const CVec3 at = vehicle->GetPosition();
    const uint32_t now = CFrameClock::gameTimeMs;
    CEntityPool* pool = CEntityPools::ms_vehiclePool;
    for (int32_t i = pool ? pool->m_count - 1 : -1; i >= 0; --i) {
        if (!pool->IsInUse(i))
            continue;
        auto* other = static_cast<CVehicleEntity*>(pool->Slot(i));
        if (other == vehicle || (other->vehicleKind != 0 && other->vehicleKind != 9))
            continue;
        const uint8_t status = other->GetStatus();
        // Only randomly created traffic with a random driver gives way; police, medics,
        // firefighters and reckless drivers do not.
        if ((status != VEHICLE_STATUS_TRAFFIC && status != VEHICLE_STATUS_PHYSICS) || other->creationSource != 1 ||
            IsPolice(other) || !other->driver || other->driver->creatorKind != PED_CREATOR_RANDOM ||
            other->HasVehicleFlag(VehicleFlag::countedAsMedic) ||
            other->HasVehicleFlag(VehicleFlag::countedAsFirefighter) ||
            other->HasVehicleFlag(VehicleFlag::recklessDriver))
            continue;
        const CVehicleModelDef* def = traffic::VehicleDefOf(other->m_modelIndex);
        if (def && def->vehicleClass == 5)
            continue;
        const CVec3 op = other->GetPosition();
        const CVec3 offset(op.x - at.x, op.y - at.y, 0.0f);
        const float dist = std::hypot(offset.x, offset.y);
        // A distance of 0 is excluded here because the cone test below divides by it.
        if (std::fabs(op.z - at.z) > 5.0f || dist >= reach || other->moveSpeed.Length() <= 0.05f || dist <= 0.0f)
            continue;
        CVehicleDriveState& d = other->driveState;
        const bool movingAway = offset.x * other->moveSpeed.x + offset.y * other->moveSpeed.y >= 0.0f;
        const bool waiting = d.manoeuvre == DriveManoeuvre::Wait || d.manoeuvre == DriveManoeuvre::Brake;
        // Outside a cone of about 37 degrees either side of the siren's path, a car stops for 2 s
        // only if it is drawing nearer and isn't already waiting or braking.
        if ((h.x * offset.x + h.y * offset.y) / dist <= 0.8f) {
            if (!movingAway && !waiting)
                StartManoeuvre(d, DriveManoeuvre::Wait, now + 2000);
            continue;
        }
        const CVec3 f = UnitXY(ForwardOf(other));
        const float b = h.x * f.x + h.y * f.y;
        // A car inside the cone but crossing the siren's path waits 4 s if it is approaching; one
        // moving away carries on and clears the way.
        if (b <= 0.7f && b >= -0.9f) {
            if (!movingAway && !waiting)
                StartManoeuvre(d, DriveManoeuvre::Wait, now + 4000);
            continue;
        }
        if (d.manoeuvre != DriveManoeuvre::CoastTurnThenWaitA && d.manoeuvre != DriveManoeuvre::CoastTurnThenWaitB) {
            // Positive when the car is to the right of the siren's path: heading north (0, 1), c
            // equals the x offset. A car going the same way turns aside when on the right and
            // waits when on the left; an oncoming one does the reverse.
            const float c = h.y * offset.x - h.x * offset.y;
            const bool sameWay = b > 0.7f;
            const int32_t m = sameWay ? (c > 0.0f ? DriveManoeuvre::CoastTurnThenWaitA : DriveManoeuvre::Wait)
                                      : (c > 0.0f ? DriveManoeuvre::Wait : DriveManoeuvre::CoastTurnThenWaitA);
            StartManoeuvre(d, m, now + 2500);
        }
        other->SetStatus(VEHICLE_STATUS_PHYSICS);
    }
}
