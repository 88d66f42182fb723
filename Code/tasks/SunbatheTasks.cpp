/*
 * Runs a ped's sunbathing as a chain of child tasks: an optional lie-down, loop and idle anims by
 * turns, then getting up, with timed waits while anim data is still streaming. MakeFirstChild
 * picks the pose and the entry point, MakeNextChild picks the follower from the type of the child
 * that ended, and BuildChild creates it. SuperviseChild watches over the running child, takes the
 * block references and cuts the loop short in bad weather. The posed flag and the timer tie these
 * together: both are set when the pose is taken, and loop lengths come from the time left.
 */
#include "Code/tasks/SunbatheTasks.h"

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/ai/Event.h"
#include "Code/ai/PlayerSightings.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedStats.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/SmallTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

constexpr int32_t kGroupBeach = 47;
constexpr int32_t kGroupSunbathe = 48;
constexpr int32_t kFirstLoopAnim = 239;      // + pose: "ParkSit_M_Loop" .. "SitnWait_loop_W"
constexpr int32_t kFirstLieDownAnim = 244;   // + pose: "ParkSit_M_in" .. "SitnWait_in_W"
constexpr int32_t kFirstGetUpAnim = 249;     // + pose: "ParkSit_M_out" .. "SitnWait_out_W"
constexpr int32_t kManIdleAnim = 254;        // "ParkSit_M_IdleA" .. "ParkSit_M_IdleC"
constexpr int32_t kWomanIdleAnim = 257;      // "ParkSit_W_IdleA" .. "ParkSit_W_IdleC"
constexpr float kBlendIn = 4.0f;
constexpr float kBlendOut = -4.0f;

constexpr int32_t kTaskWait = 202;
constexpr int32_t kTaskLoop = 418;
constexpr int32_t kTaskLieDown = 428;
constexpr int32_t kTaskIdle = 429;
constexpr int32_t kTaskGetUp = 430;

// A posed period is 20000 ms plus a random part below 80000, so it lasts from 20 to just under 100
// seconds.
constexpr int32_t kPosedMinMs = 20000;
constexpr int32_t kPosedSpreadMs = 80000;
constexpr int32_t kSightingKind = 2;
constexpr int32_t kAnimBlockResourceBase = 25575;
constexpr uint8_t kKeepRequest = 0x08;

// Contact events: a bump never gets a sunbather up.
constexpr int32_t kEventContactA = 2;
constexpr int32_t kEventContactB = 3;

constexpr int16_t kSunbathingWeathers[] = {0, 1, 2, 3, 5, 6, 10, 11, 13, 14, 17, 18};

bool HasIdles(int32_t pose) { return pose == 0 || pose == 2; }

bool IsLoaded(const CAnimBlock* block) { return block && block->loaded; }

// References a loaded block once; asks the streamer for one that is not loaded yet.
void HoldBlock(const CAnimBlock* block, int32_t index, uint8_t& held)
{
    // Called again on later supervisions, so the flag keeps the count at one reference, matching
    // the single release in the destructor. A negative index leaves nothing to ask for.
    if (held || index < 0)
        return;
    if (IsLoaded(block)) {
        CAnimLibrary::AddBlockRef(index);
        held = 1;
    } else {
        CResourceStreamer::RequestResource(kAnimBlockResourceBase + index, kKeepRequest);
    }
}

} // namespace

CTaskComplexSunbathe::CTaskComplexSunbathe(CObjectEntity* onTowel, int32_t lieDown)
    : lieDownFirst(lieDown), beachBlock(CAnimLibrary::FindBlock("beach")),
      sunbatheBlock(CAnimLibrary::FindBlock("sunbathe")), beachBlockIndex(CAnimLibrary::GetBlockIndex("beach")),
      sunbatheBlockIndex(CAnimLibrary::GetBlockIndex("sunbathe"))
{
    TrackRef(towel, onTowel);
    if (towel)
        towel->ownerKind = kTowelInUse;
}

CTaskComplexSunbathe::~CTaskComplexSunbathe()
{
    if (towel)
        towel->ownerKind = kTowelFree;
    UntrackRef(towel);
    // The held flags decide what is released, not the loaded state: a block can be loaded without
    // this task having taken a reference to it.
    if (beachBlockHeld)
        CAnimLibrary::RemoveBlockRef(beachBlockIndex);
    if (sunbatheBlockHeld)
        CAnimLibrary::RemoveBlockRef(sunbatheBlockIndex);
    beachBlockHeld = sunbatheBlockHeld = 0;
}

bool CTaskComplexSunbathe::IsSunbathingWeather()
{
    // Both ends count, so the span runs from 10:00 to 17:59.
    if (CTimeOfDay::hours < 10 || CTimeOfDay::hours > 17)
        return false;
    for (int16_t weather : kSunbathingWeathers)
        if (CWeatherSystem::oldWeatherType == weather)
            return true;
    return false;
}

bool CTaskComplexSunbathe::IsPlayerPassing()
{
    const CPedEntity* player = CPlayerRecord::Get(CPlayerRecord::currentPlayer).ped;
    // 0.04 is the square of 0.2, which spares a square root.
    return player && player->IsInVehicle() && player->vehicle && player->vehicle->moveSpeed.LengthSquared() > 0.04f;
}

bool CTaskComplexSunbathe::BeachLoaded() const { return IsLoaded(beachBlock); }

bool CTaskComplexSunbathe::SunbatheLoaded() const { return IsLoaded(sunbatheBlock); }

void CTaskComplexSunbathe::StartPosedPeriod() { timer.Start(kPosedMinMs + GameRandomBelow(kPosedSpreadMs)); }

int32_t CTaskComplexSunbathe::TimeLeft() const
{
    // With a restart pending the count has not begun, so the full interval is still to come.
    // Otherwise the result turns negative once the period is overdue.
    if (timer.restartPending)
        return timer.interval;
    return timer.interval - static_cast<int32_t>(CFrameClock::gameTimeMs - timer.start);
}

bool CTaskComplexSunbathe::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    // Tested before the urgency, so even an immediate request is refused when it carries one of
    // these events.
    if (event && (event->TypeId() == kEventContactA || event->TypeId() == kEventContactB))
        return false;
    if (child && !child->RequestAbort(ped, urgency, event))
        return false;
    // Read by SuperviseChild, which returns no child from here on.
    aborting = 1;
    return true;
}

CTask* CTaskComplexSunbathe::BuildChild(int32_t type)
{
    if (child && child->GetTypeId() == type)
        return child;
    switch (type) {
    case kTaskWait: {
        // A short wait of 1 to 5 seconds when the data is there, else 10 seconds for streaming. A
        // passing player stands in for the sunbathe block, which SuperviseChild does not fetch
        // meanwhile.
        const bool soon = BeachLoaded() && (SunbatheLoaded() || IsPlayerPassing());
        return new CTaskSimpleTimedWait(soon ? 1000 + GameRandomBelow(4000) : 10000);
    }
    case kTaskLoop: {
        int32_t duration;
        if (HasIdles(pose) && SunbatheLoaded()) {
            // The loop lasts 3000 ms plus a random share of this range. With 20000 ms left the
            // range is 9000, giving 3 to 12 seconds; with 5000 left it is 3000, giving 3 to 6;
            // without a timer it is -2000, giving 1 to 3.
            int32_t range = -2000;
            if (timer.started) {
                const int32_t left = TimeLeft();
                range = left > 11000 ? 9000 : left - 2000;
            }
            duration = 3000 + static_cast<int32_t>(GameRandomUnit() * static_cast<float>(range));
        } else {
            // No idle will break up this loop, so it spans all the time left. The extra second
            // lets the timer run out first, so the loop's end leads to getting up.
            duration = (timer.started ? TimeLeft() : 0) + 1000;
        }
        return new CTaskSimplePlayAnimTimed(kGroupBeach, kFirstLoopAnim + pose, duration, kTaskLoop, "sunbathe", true,
                                            kBlendIn, kBlendOut);
    }
    case kTaskLieDown:
        return new CTaskSimplePlayAnim(kGroupSunbathe, kFirstLieDownAnim + pose, kTaskLieDown, "start sunbathing", true,
                                       kBlendIn);
    case kTaskIdle: {
        const int32_t first = pose == 0 ? kManIdleAnim : kWomanIdleAnim;
        return new CTaskSimplePlayAnim(kGroupSunbathe, first + GameRandomBelow(3), kTaskIdle, "idle sunbathing", true,
                                       kBlendIn);
    }
    case kTaskGetUp:
        return new CTaskSimplePlayAnim(kGroupSunbathe, kFirstGetUpAnim + pose, kTaskGetUp, "stop sunbathing", false,
                                       kBlendIn);
    default:
        return nullptr;
    }
}

CTask* CTaskComplexSunbathe::MakeFirstChild(CPedEntity* ped)
{
    const int32_t stats = ped->pedStats ? ped->pedStats->index : -1;
    // The pose must stay fixed after this, since it is the offset into the lie-down, loop and
    // get-up anims alike; changing it midway would join anims of different poses.
    if (ped->pedType == 5)
        pose = 2 + GameRandomBelow(3);
    else if (stats == 38 || stats == 39)
        pose = GameRandom() & 1;
    else
        pose = 1;

    if (!BeachLoaded() && beachBlockIndex >= 0)
        CResourceStreamer::RequestResource(kAnimBlockResourceBase + beachBlockIndex, kKeepRequest);
    if (!SunbatheLoaded() && sunbatheBlockIndex >= 0)
        CResourceStreamer::RequestResource(kAnimBlockResourceBase + sunbatheBlockIndex, kKeepRequest);
    posed = 0;

    // The lie-down is skipped while the player drives by: the ped goes straight into the pose, or
    // gets no child if the loop anim is not loaded.
    if (IsPlayerPassing()) {
        if (!BeachLoaded())
            return nullptr;
        StartPosedPeriod();
        posed = 1;
        return BuildChild(kTaskLoop);
    }
    // On a towel the ped first waits even with both blocks loaded, and MakeNextChild starts the
    // lie-down afterwards.
    if (lieDownFirst) {
        if (towel)
            return BuildChild(kTaskWait);
        return BuildChild(SunbatheLoaded() ? kTaskLieDown : kTaskWait);
    }
    if (!BeachLoaded())
        return BuildChild(kTaskWait);
    StartPosedPeriod();
    posed = 1;
    return BuildChild(kTaskLoop);
}

CTask* CTaskComplexSunbathe::MakeNextChild(CPedEntity* ped)
{
    if (ped->pedType == 5 || ped->pedType == 22)
        CPlayerSightings::Offer(kSightingKind, ped);

    switch (child ? child->GetTypeId() : -1) {
    case kTaskWait:
        // The posed flag tells two waits apart: one that came after a loop leads to getting up,
        // one before the pose leads to lying down.
        if (posed)
            return IsPlayerPassing() || !SunbatheLoaded() ? nullptr : BuildChild(kTaskGetUp);
        return BeachLoaded() && SunbatheLoaded() ? BuildChild(kTaskLieDown) : nullptr;
    case kTaskLieDown:
        if (!BeachLoaded())
            return nullptr;
        StartPosedPeriod();
        posed = 1;
        return BuildChild(kTaskLoop);
    case kTaskLoop:
        // Idles and getting up both need the sunbathe block. The flag stays set, so the wait built
        // here ends in the get-up branch above.
        if (!SunbatheLoaded())
            return BuildChild(kTaskWait);
        if (!IsSunbathingWeather())
            return BuildChild(kTaskGetUp);
        if (timer.started && timer.IsDone())
            return BuildChild(kTaskGetUp);
        return BuildChild(HasIdles(pose) ? kTaskIdle : kTaskGetUp);
    case kTaskIdle:
        return BeachLoaded() ? BuildChild(kTaskLoop) : nullptr;
    case kTaskGetUp:
        posed = 0;
        return nullptr;
    default:
        return nullptr;
    }
}

CTask* CTaskComplexSunbathe::SuperviseChild(CPedEntity* ped)
{
    if (aborting)
        return nullptr;
    HoldBlock(beachBlock, beachBlockIndex, beachBlockHeld);
    if (!IsPlayerPassing())
        HoldBlock(sunbatheBlock, sunbatheBlockIndex, sunbatheBlockHeld);
    if (posed) {
        ped->SetPedFlag(PED_FLAG_ALIGN_TO_GROUND, true);
        ped->SetPedFlag(PED_FLAG2_LYING, true);
    }
    if (!IsSunbathingWeather()) {
        // Paused once: a second pause would count the paused time against the period.
        if (timer.started && !timer.restartPending)
            timer.Suspend();
        // Only the loop is cut short; its end brings MakeNextChild to the same weather test, which
        // builds the get-up. Other children play out.
        if (child && child->GetTypeId() == kTaskLoop)
            child->RequestAbort(ped, ABORT_URGENCY_ASK, nullptr);
    }
    return child;
}
