/*
 * Runs a small state machine, stepped by Update, that watches the player's vehicle for a take-off,
 * follows the flight and then settles the result. The helpers keep nothing of their own and pass
 * work on through the static fields: timer restarts when a flight begins and when it ends, and
 * landed carries the outcome into Finish. Jumps live in a pool made by Init, so AddJump answers -1
 * before that, and current points straight into the pool. Slow motion and the fixed camera are set
 * at take-off and undone in Finish, whether or not the landing counted.
 */
#include "Code/gameplay/StuntJumps.h"

#include <new>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr float kTakeOffSpeed = 20.0f;   // units per second
constexpr float kSlowMotion = 0.3f;
constexpr uint32_t kLandingGraceMs = 99;
constexpr uint32_t kShoutMs = 1000;
constexpr uint32_t kFinishMs = 299;
constexpr int32_t kShoutLine = 37;
constexpr int32_t kCameraMode = 15;
constexpr uint16_t kCameraCut = 2;
constexpr int32_t kGameRequest = 2;
constexpr int32_t kFoundStat = 144;
constexpr int32_t kCompletedStat = 145;
constexpr int32_t kLastJumpReward = 10000;
constexpr int32_t kRewardSound = 43;
// A sinking vehicle or one fading out for removal ends the flight.
constexpr uint64_t kFlightEndingFlags = CVehicleEntity::kFlagUnderWater | VehicleFlag::fadeOutForRemoval;

bool Inside(const CVec3& p, const CVec3& lo, const CVec3& hi)
{
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

uint32_t FrameMs() { return static_cast<uint32_t>(CFrameClock::timeStep / 50.0f * 1000.0f); }

// The driver or one of the passengers, picked at random.
CPedEntity* RandomOccupant(const CVehicleEntity* vehicle)
{
    CPedEntity* occupants[CVehicleEntity::kSeats + 1];
    int32_t n = 0;
    if (vehicle->driver)
        occupants[n++] = vehicle->driver;
    for (CPedEntity* p : vehicle->passengers)
        if (p)
            occupants[n++] = p;
    // An empty vehicle gives null, which the caller has to check for.
    return n ? occupants[GameRandomBelow(n)] : nullptr;
}

void StartJump(CStuntJump* jump, CVehicleEntity* vehicle)
{
    CStuntJumps::state = CStuntJumps::kInFlight;
    CStuntJumps::current = jump;
    CStuntJumps::timer = 0;
    CStuntJumps::landed = 0;
    // The found stat goes up on the first flight through a jump only; later flights leave it
    // alone.
    if (!jump->found) {
        jump->found = 1;
        CStatTracker::AddValue(kFoundStat, 1.0f);
    }
    CFrameClock::timeScale = kSlowMotion;
    CGameCamera::SetFixedViewPoints(jump->camera, CVec3(0.0f, 0.0f, 0.0f));
    CGameCamera::FocusOnEntity(vehicle, kCameraMode, kCameraCut, kGameRequest);
}

void WatchForTakeOff(CPedEntity* ped, CVehicleEntity* vehicle)
{
    if (!CStuntJumps::enabled || CPlayerRecord::Get(-1).stuntJumpsBlocked || !vehicle || !vehicle->IsDrivenBy(ped))
        return;
    const int32_t category = vehicle->HandlingCategory();
    if (category == 3 || category == 4 || category == 5)
        return;
    // moveSpeed is distance per fiftieth of a second, so the limit of 20 units per second is a
    // length of 0.4. A single wheel on the ground rules the take-off out.
    if (vehicle->WheelsOnGround() != 0 || vehicle->moveSpeed.Length() * 50.0f < kTakeOffSpeed)
        return;
    const CVec3 at = vehicle->GetPosition();
    // Where take-off boxes overlap, the lowest slot wins.
    for (int32_t i = 0; i < CStuntJumps::kPoolSize; ++i) {
        CStuntJump* jump = CStuntJumps::Get(i);
        if (jump && Inside(at, jump->takeOffMin, jump->takeOffMax)) {
            StartJump(jump, vehicle);
            return;
        }
    }
}

void Fly(CPedEntity* ped, CVehicleEntity* vehicle)
{
    if (!CStuntJumps::current) {
        CStuntJumps::state = CStuntJumps::kWatching;
        return;
    }
    // Wheel contact in the first 99 ms is ignored, so a wheel brushing the ramp does not end the
    // jump. This test returns before the landing box is looked at, so the box must have been
    // entered on an earlier frame of the flight.
    if (vehicle && vehicle->WheelsOnGround() > 0 && CStuntJumps::timer > kLandingGraceMs) {
        CStuntJumps::state = CStuntJumps::kFinishing;
        CStuntJumps::timer = 0;
        return;
    }
    const CStuntJump& jump = *CStuntJumps::current;
    if (vehicle && Inside(vehicle->GetPosition(), jump.landingMin, jump.landingMax))
        CStuntJumps::landed = 1;
    // Comes after the box test, so a vehicle that is wrecked or sinks inside the landing box still
    // has landed set and completes the jump.
    if (!vehicle || vehicle->GetStatus() == VEHICLE_STATUS_WRECKED || (vehicle->vehicleFlags & kFlightEndingFlags) ||
        !vehicle->IsDrivenBy(ped)) {
        CStuntJumps::state = CStuntJumps::kFinishing;
        CStuntJumps::timer = 0;
        return;
    }
    // Comparing the timer before and after the step makes the shout happen on one frame per
    // flight: going from 990 to 1010 triggers it, and from 1010 on the first test fails.
    const uint32_t before = CStuntJumps::timer;
    CStuntJumps::timer += FrameMs();
    if (before <= kShoutMs && CStuntJumps::timer > kShoutMs)
        if (CPedEntity* occupant = RandomOccupant(vehicle))
            occupant->Speak(kShoutLine);
}

// The caller must have checked that the jump is not completed yet, or it would be counted and paid
// twice.
void PayReward(CStuntJump& jump)
{
    jump.completed = 1;
    ++CStuntJumps::completedCount;
    CStatTracker::AddValue(kCompletedStat, 1.0f);
    // Compared after the increment, so the jump that brings the count level with jumpCount pays
    // 10000 in place of its own reward.
    const bool all = CStuntJumps::completedCount == CStuntJumps::jumpCount;
    const int32_t reward = all ? kLastJumpReward : jump.reward;
    CPlayerRecord::AddMoney(CPlayerRecord::Get(-1).money, reward);
    CAudioSystem::PlayFrontEndSound(kRewardSound, 0.0f, 1.0f);
    CScreenMessages::QueueBigMessage(CTextTable::Lookup("USJ"), 5000, 4);
    if (all)
        CHudDisplay::ShowHelp("USJ_ALL", CTextTable::Lookup("USJ_ALL"));
    CScreenMessages::ShowBigMessageWithNumbers(CTextTable::Lookup("REWARD"), 6000, 5, reward, -1, -1, -1, -1, -1);
}

void Finish()
{
    CStuntJumps::timer += FrameMs();
    if (CStuntJumps::timer <= kFinishMs)
        return;
    // Up to here the slow motion and fixed camera stay on for about 300 ms after the flight ended.
    CFrameClock::timeScale = 1.0f;
    CGameCamera::RestoreToPlayer();
    if (CStuntJumps::current && CStuntJumps::landed && !CStuntJumps::current->completed)
        PayReward(*CStuntJumps::current);
    CStuntJumps::state = CStuntJumps::kWatching;
    CStuntJumps::current = nullptr;
}

} // namespace

void CStuntJumps::Init()
{
    delete pool;
    pool = new CEntityPool(kPoolSize, static_cast<int32_t>(sizeof(CStuntJump)));
    enabled = 1;
}

void CStuntJumps::Shutdown()
{
    // The counts go with the jumps.
    Reset();
    // Has to follow Reset, which still needs the pool to release its slots.
    delete pool;
    pool = nullptr;
}

void CStuntJumps::Reset()
{
    if (pool)
        for (int32_t i = 0; i < kPoolSize; ++i)
            if (pool->IsInUse(i))
                pool->Release(pool->Slot(i));
    // The slot it pointed at has just been released.
    current = nullptr;
    landed = 0;
    timer = 0;
    state = kWatching;
    jumpCount = 0;
    completedCount = 0;
}

int32_t CStuntJumps::AddJump(const CVec3& takeOffMin, const CVec3& takeOffMax, const CVec3& landingMin,
                             const CVec3& landingMax, const CVec3& camera, int32_t reward)
{
    if (!pool)
        return -1;
    void* slot = pool->Allocate();
    if (!slot)
        return -1;
    // Constructing in place gives a reused slot fresh found and completed marks.
    CStuntJump* jump = new (slot) CStuntJump;
    jump->takeOffMin = takeOffMin;
    jump->takeOffMax = takeOffMax;
    jump->landingMin = landingMin;
    jump->landingMax = landingMax;
    jump->camera = camera;
    jump->reward = reward;
    // Counted only once a slot was obtained, because PayReward takes this number as the total to
    // reach.
    ++jumpCount;
    return pool->IndexOf(slot);
}

CStuntJump* CStuntJumps::Get(int32_t slot)
{
    return pool && pool->IsInUse(slot) ? static_cast<CStuntJump*>(pool->Slot(slot)) : nullptr;
}

void CStuntJumps::Update()
{
    CPedEntity* ped = CPlayerRecord::GetPed(-1);
    if (!ped)
        return;
    // Null on foot: WatchForTakeOff then does nothing, Fly ends the flight, and Finish does not
    // need a vehicle.
    CVehicleEntity* vehicle = ped->IsInVehicle() ? ped->vehicle : nullptr;
    switch (state) {
    case kWatching: WatchForTakeOff(ped, vehicle); break;
    case kInFlight: Fly(ped, vehicle); break;
    case kFinishing: Finish(); break;
    default: break;
    }
}
