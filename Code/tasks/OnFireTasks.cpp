/*
 * Runs the burning of a ped, frame by frame. The complex task keeps a flee task as its child, and
 * while that runs it deals damage, screams and swaps in a dying task on death. The player's simple
 * task leaves movement alone and reports death as a hurt event instead. Both share ApplyFireDamage
 * and take ped->fire as the sign that the ped still burns.
 */
#include "Code/tasks/OnFireTasks.h"

#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventResponses.h"
#include "Code/ai/PedDamageInfo.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/FleeTasks.h"
#include "Code/tasks/HitReactionTasks.h"

namespace {

constexpr int32_t kFleeDurationMs = 100000;
constexpr int32_t kFleeRecheckMs = 1000;
constexpr float kFleeSafeDistance = 1000.0f;
constexpr float kFleeMoveThreshold = 1.0f;
constexpr int32_t kDyingAnim = 15;   // "KO_shot_front"
constexpr float kDyingBlend = 4.0f;
// At factor 1 and a time step of 1.0 a frame costs 0.5 health.
constexpr float kBurnRate = 500.0f / 1000.0f;   // health per time-step unit at factor 1
constexpr float kSpeechVolume = 0.1f;

void Scream(CPedEntity* ped)
{
    if (CContentOptions::AllowsGore())
        ped->Speak(CTaskComplexOnFire::kSpeechBurning, 0, 0, 0, 0, 0, kSpeechVolume);
}

void PutOutFire(CPedEntity* ped)
{
    // The fire lets go of the ped itself.
    ped->fire->PutOut();
}

} // namespace

void CTaskComplexOnFire::ApplyFireDamage(CPedEntity* ped, CPedDamageResult& result)
{
    if (ped->HasPhys(PHYS_IMMUNE_TO_FIRE))
        return;
    // A ped without a fire still takes damage, with no source named.
    CWorldEntity* source = ped->fire ? ped->fire->creator : nullptr;
    CPedDamageInfo damage(source, kFireWeapon, kBodyWhole, 0,
                                ped->burnDamageFactor * kBurnRate * CFrameClock::timeStep);
    damage.ApplyToPed(ped, result, true);
}

CTask* CTaskComplexOnFire::MakeFirstChild(CPedEntity*)
{
    return new CTaskComplexSmartFleeEntity(CPlayerRecord::GetPed(-1), 0, kFleeDurationMs, kFleeRecheckMs,
                                           kFleeSafeDistance, kFleeMoveThreshold);
}

CTask* CTaskComplexOnFire::SuperviseChild(CPedEntity* ped)
{
    // Comes before the fire check below, so a ped that enters water can stop fleeing in the same
    // frame.
    if (ped->HasPhys(PHYS_IN_WATER) && ped->fire)
        PutOutFire(ped);
    if (!child || child->GetTypeId() != 911)
        return child;
    if (!ped->fire)
        return child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr) ? nullptr : child;
    Scream(ped);
    CPedDamageResult result;
    ApplyFireDamage(ped, result);
    // Dying replaces the flee task once that agrees to abort. The new child is no longer type 911,
    // so the check above then ends the damage.
    if (result.killed && child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr)) {
        RecordPedKill(ped, ped->fire ? ped->fire->creator : nullptr, kKillBurned, 0);
        return new CTaskComplexDying(0, 0, kDyingAnim, 0, 0, 0, 0, kDyingBlend, 0.0f);
    }
    return child;
}

bool CTaskSimplePlayerOnFire::Perform(CPedEntity* ped)
{
    if (!timer.started)
        timer.Start(kBurnMs);
    if (!ped->fire)
        return true;
    // Both limits are tested before the fireproof exit, so a fireproof player's flames also go out
    // after 5000 ms.
    if (timer.IsDone() || (ped->mind && ped->mind->SwimTask())) {
        PutOutFire(ped);
        return true;
    }
    const CPlayerRecord& first = CPlayerRecord::ms_players[0];
    if (first.ped == ped && first.fireproof)
        return false;
    CPedDamageResult result;
    CTaskComplexOnFire::ApplyFireDamage(ped, result);
    if (result.killed) {
        // The fatal event is posted once. If a later frame reports death again, the task ends.
        if (hurtPosted)
            return true;
        Scream(ped);
        if (ped->mind) {
            CEventHurt hurt(nullptr, CFrameClock::gameTimeMs, CTaskComplexOnFire::kFireWeapon,
                            CTaskComplexOnFire::kBodyWhole, 0, ped->IsInVehicle() ? 1 : 0);
            hurt.result = result;
            ped->mind->eventQueue.Post(hurt, 0);
        }
        hurtPosted = 1;
        return false;
    }
    Scream(ped);
    return false;
}
