#include <cmath>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/gameplay/WantedStateInterim.h"
#include "Code/hud/HudDisplay.h"
#include "Code/input/ControlPad.h"
#include "Code/paths/RoadNetworkInterim.h"
#include "Code/peds/PedEntityInterim.h"
#include "Code/script/ScriptEngine.h"
#include "Code/vehicles/VehicleEntityInterim.h"

int32_t CPlayerRecord::ms_hungerHour = -1;
uint8_t CPlayerRecord::ms_hungerWarned = 0;
uint8_t CPlayerRecord::ms_muscleThreshold = 0;

namespace {

constexpr int32_t kStatFat = 21;
constexpr int32_t kStatMuscle = 23;

// Chaos statics, refreshed every 20 seconds of game time.
CVec3 g_chaosPosition{0.0f, 0.0f, 0.0f};
uint8_t g_chaosNearPrevious = 0;
uint8_t g_chaosNoRoadNode = 0;
uint32_t g_chaosPeriod = 0xFFFFFFFFu;

enum { WHEEL_FRONT_LEFT, WHEEL_REAR_LEFT, WHEEL_FRONT_RIGHT, WHEEL_REAR_RIGHT };

struct Stunt {
    uint32_t& time;
    float& distance;
    uint32_t& lastTime;
    float& lastDistance;
    uint32_t recordFrom; // recorded when the time is at least this
    int32_t timeStat, distanceStat;
};

void AccumulateStunt(Stunt& s, uint32_t& grace, uint32_t m, float distance, float graceFactor)
{
    s.time += m;
    s.distance += distance;
    float lowered = static_cast<float>(grace) - graceFactor * static_cast<float>(m);
    grace = lowered > 0.0f ? static_cast<uint32_t>(lowered) : 0;
}

// A running stunt whose posture is lost ends once the grace time passes 499 ms.
void GraceStunt(Stunt& s, uint32_t& grace, uint32_t m)
{
    if (s.time == 0)
        return;
    grace += m;
    if (grace <= 499)
        return;
    if (s.time >= s.recordFrom) {
        s.lastTime = s.time;
        s.lastDistance = s.distance;
        CStatTracker::RaiseToAtLeast(s.timeStat, static_cast<float>(s.time / 1000));
        CStatTracker::RaiseToAtLeast(s.distanceStat, s.distance);
    }
    s.time = 0;
    s.distance = 0.0f;
    grace = 0;
}

int32_t MoneyStep(int32_t difference)
{
    int32_t d = difference < 0 ? -difference : difference;
    if (d <= 50)
        return 1;
    if (d <= 1000)
        return 42;
    if (d <= 10000)
        return 123;
    if (d <= 100000)
        return 1234;
    return 12345;
}

} // namespace

void CPlayerRecord::UpdateHunger()
{
    if (CTwoPlayerGame::IsActive() || remoteVehicle || !ped)
        return;
    const CControlPad* pad = CControlPad::ForPlayer(0);
    if (pad && pad->controlsDisabled)
        return;
    if (ms_hungerHour < 0)
        ms_hungerHour = CTimeOfDay::hours;
    if (CTimeOfDay::hours == ms_hungerHour)
        return;
    if (hoursWithoutFood == 0)
        ms_muscleThreshold = 0;
    ++hoursWithoutFood;
    if (hoursWithoutFood <= 48) {
        ms_hungerWarned = 0;
    } else {
        ped->Speak(337);
        if (!ms_hungerWarned) {
            CHudDisplay::ShowHelp("NOTEAT", nullptr);
            ms_hungerWarned = 1;
        } else {
            bool fatReduced = false;
            if (CStatTracker::GetValue(kStatFat) > 0.0f) {
                CStatTracker::AddValue(kStatFat, -25.0f);
                CStatTracker::DisplayStatIncrease(0, kStatFat, 25.0f);
                fatReduced = true;
                if (ms_muscleThreshold == 0)
                    ms_muscleThreshold = static_cast<uint8_t>(hoursWithoutFood + 24);
            }
            if (CStatTracker::GetValue(kStatMuscle) > 0.0f &&
                (ms_muscleThreshold == 0 || ms_muscleThreshold < hoursWithoutFood)) {
                CStatTracker::AddValue(kStatMuscle, -20.0f);
                CStatTracker::DisplayStatIncrease(0, kStatMuscle, 25.0f);
            } else if (!fatReduced) {
                ped->health -= 1.6f;
            }
        }
    }
    ms_hungerHour = CTimeOfDay::hours;
}

void CPlayerRecord::UpdateTurretAim(CTurretAim& aim, int32_t, int32_t padIndex)
{
    const CControlPad* pad = CControlPad::ForPlayer(padIndex);
    if (!pad)
        return;
    const float step = CFrameClock::timeStep / 3000.0f;
    aim.x += static_cast<float>(pad->gamepadSource.LeftStickX) * step;
    aim.y += static_cast<float>(pad->gamepadSource.LeftStickY) * step;
    aim.x = std::fmax(-0.9f, std::fmin(0.9f, aim.x));
    aim.y = std::fmax(-0.9f, std::fmin(0.9f, aim.y));
}

void CPlayerRecord::Process(int32_t padIndex)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    CVehicleEntity* vehicle = ped && ped->inVehicle ? ped->vehicle : nullptr;

    // Fares: one unit per whole second driven in a fare-paying cab.
    if (earnsFares && vehicle && vehicle->driver == ped &&
        (vehicle->m_modelIndex == 438 || vehicle->m_modelIndex == 420) && vehicle->fareWord != 0) {
        while (now - fareTimer >= 1000) {
            ++money;
            fareTimer += 1000;
        }
    } else {
        fareTimer = now;
    }

    // Stunts.
    const uint32_t m = static_cast<uint32_t>(CFrameClock::timeStep / 50.0f * 1000.0f);
    Stunt wheelie{wheelieTime, wheelieDistance, bestWheelieTime, bestWheelieDistance, 5000, 17, 10};
    Stunt stoppie{stoppieTime, stoppieDistance, bestStoppieTime, bestStoppieDistance, 2000, 18, 11};
    Stunt twoWheels{twoWheelsTime, twoWheelsDistance, bestTwoWheelsTime, bestTwoWheelsDistance, 2000, 19, 12};
    if (vehicle && (vehicle->handlingType == 9 || vehicle->handlingType == 0)) {
        const uint8_t* w = vehicle->wheelOnGround;
        const float distance = vehicle->moveSpeed.Length() * CFrameClock::timeStep;
        const bool condition = vehicle->stuntCondition != 0;
        if (vehicle->handlingType == 9) {
            bool isWheelie = !w[WHEEL_FRONT_LEFT] && !w[WHEEL_FRONT_RIGHT] && (w[WHEEL_REAR_LEFT] || w[WHEEL_REAR_RIGHT]);
            bool isStoppie = !w[WHEEL_REAR_LEFT] && !w[WHEEL_REAR_RIGHT] && (w[WHEEL_FRONT_LEFT] || w[WHEEL_FRONT_RIGHT]);
            if (isWheelie && condition)
                AccumulateStunt(wheelie, stuntGrace, m, distance, 0.2f);
            else
                GraceStunt(wheelie, stuntGrace, m);
            if (isStoppie && condition)
                AccumulateStunt(stoppie, stuntGrace, m, distance, 0.2f);
            else
                GraceStunt(stoppie, stuntGrace, m);
        } else {
            bool leftOff = !w[WHEEL_FRONT_LEFT] && !w[WHEEL_REAR_LEFT];
            bool rightOff = !w[WHEEL_FRONT_RIGHT] && !w[WHEEL_REAR_RIGHT];
            bool isTwoWheels = (leftOff && (w[WHEEL_FRONT_RIGHT] || w[WHEEL_REAR_RIGHT])) ||
                               (rightOff && (w[WHEEL_FRONT_LEFT] || w[WHEEL_REAR_LEFT]));
            if (isTwoWheels && condition)
                AccumulateStunt(twoWheels, stuntGrace, m, distance, 0.5f);
            else
                GraceStunt(twoWheels, stuntGrace, m);
            int32_t touching = w[0] + w[1] + w[2] + w[3];
            fewWheelsTime = touching <= 2 ? fewWheelsTime + m : 0;
        }
    } else {
        wheelieTime = stoppieTime = twoWheelsTime = fewWheelsTime = 0;
        wheelieDistance = stoppieDistance = twoWheelsDistance = 0.0f;
        stuntGrace = 0;
    }

    UpdateHunger();

    // The displayed money runs toward the real amount.
    if (displayedMoney != money) {
        const int32_t d = money - displayedMoney;
        const int32_t step = MoneyStep(d);
        displayedMoney += d > 0 ? (d < step ? d : step) : (-d < step ? d : -step);
    }

    // Road density: read every 16th frame, easing back toward 1.0 between readings.
    float v = densityFactor;
    if (CFrameClock::frameCounter % 16 == 0 && ped)
        v = CRoadNetwork::LaneDensityAround(vehicle ? vehicle->GetPosition() : ped->GetPosition());
    densityFactor = std::fmax(0.5f, std::fmin(1.45f, 1.0f + (v - 1.0f) * 0.6f));

    // End of remote control.
    if (remoteEndPending && now - remoteEndTime > 2000) {
        remoteEndPending = 0;
        CPlayerRecord& current = Get(-1);
        if (current.remoteVehicle) {
            current.remoteVehicle->m_flags |= 0x800;
            current.remoteVehicle = nullptr;
        }
        CPedEntity* currentPed = current.ped;
        if (currentPed && currentPed->inVehicle && currentPed->vehicle)
            currentPed->vehicle->SetStatus(0);
    }

    // Upside-down vehicles, every 32nd frame.
    if (CFrameClock::frameCounter % 32 == 0 && this == &Get(-1) && vehicle) {
        const CPlacementMatrix& mat = vehicle->GetFullMatrix();
        if (mat.up.z < 0.0f && vehicle->moveSpeed.Length() < 0.05f &&
            (vehicle->physicsClass == 0 || vehicle->physicsClass == 5) && !(vehicle->vehicleFlags & 1))
            upsideDownCount += mat.up.z < -0.5f ? 2 : 1;
        else
            upsideDownCount = 0;
        if (upsideDownCount > 6 && (vehicle->vehicleFlags & 0x20) && vehicle->health > 249.0f)
            vehicle->health = 249.0f;
    }

    // Chaos level toward the target of the wanted level.
    const CWantedState* wanted = playerData.wanted;
    const int32_t level = wanted ? wanted->wantedLevel : 0;
    if (level == 0 || CScriptEngine::IsOnMission()) {
        chaosLevel = 0.0f;
    } else {
        const CVec3 at = ped ? ped->GetPosition() : CVec3(0, 0, 0);
        if (now / 20000 != g_chaosPeriod) {
            g_chaosPeriod = now / 20000;
            g_chaosNearPrevious = (at - g_chaosPosition).Length() < 10.0f;
            g_chaosPosition = at;
            g_chaosNoRoadNode = !CRoadNetwork::FindNearestNode(0, at, 60.0f).IsValid();
        }
        static const float kTargets[7] = {0, 31, 62, 125, 250, 500, 1000};
        const float target = level >= 1 && level <= 6 ? kTargets[level] : 0.0f;
        const float step = (target - chaosLevel) * CFrameClock::timeStep / 10000.0f;
        if (step < 0.0f || (!g_chaosNearPrevious && !g_chaosNoRoadNode && !CAttributeZones::PlayerInNoPoliceZone() &&
                            !CAttributeZones::PlayerInPursuitStopZone() && currentArea == 0))
            chaosLevel += step;
    }

    if (turretAim.on)
        UpdateTurretAim(turretAim, this == &ms_players[1] ? 1 : 0, padIndex);

    if (money > kMoneyCap)
        money = kMoneyCap;
    if (displayedMoney > kMoneyCap)
        displayedMoney = kMoneyCap;
}
