#pragma once
#include <cstddef>
#include <cstdint>

#include "Code/Core/EntityPools.h"
#include "Code/Core/Vec3.h"
#include "Code/ai/NearbyEntityScan.h"
#include "Code/ai/PedBumpWatch.h"
#include "Code/ai/PedEventQueue.h"
#include "Code/ai/PedEventResponder.h"
#include "Code/ai/PedEventScanners.h"
#include "Code/ai/PedStuckWatch.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/Task.h"

class CPedEntity;
class CWorldEntity;
class CVehicleEntity;
class CTaskSimpleHoldEntity;
class CTaskSimpleCrouch;

// A ped's AI state: its task manager, event responder and event queue, its scanners and watchers, the decision-table
// choice and the informing settings. Minds come from the 140-slot ped-mind pool.
class CPedMind {
public:
    static constexpr float kRange = 15.0f;
    static constexpr float kGangAndCopRange = 40.0f;   // ped types 7..16

    CPedEntity* ped;
    CPedTaskManager taskManager;
    CPedEventResponder responder;
    CPedEventQueue eventQueue;
    int32_t decisionTable = -1;
    int32_t savedDecisionTable = -1;
    float perceptionRange = kRange;
    float sightRange = kRange;
    int32_t informCount = 3;
    float informRadius = 15.0f;
    float informRadiusOuter = 30.0f;
    int8_t scriptTaskListIndex = -1;
    uint8_t topEventTypeSinceScript = 0;
    uint8_t topEventPrioritySinceScript = 0;
    CNearbyEntityScan vehicleScanner;
    CNearbyEntityScan pedScanner;
    CPedBumpWatch bumpWatch;
    CPedEventScanners scanners;
    uint8_t hitByVehicleThisFrame = 0;
    // Raised when a player drives at the ped; the time of the last rise limits how often.
    uint8_t complaintCount = 0;
    uint32_t lastComplaintTime = 0;
    CPedStuckWatch stuckWatch;
    int32_t stuckFrames = 0;
    // Within it a ped walks straight to a point instead of along the footpath route.
    float directWalkDistance = 30.0f;
    int32_t framesSinceCollision = 0;
    CVec3 stillPosition{0.0f, 0.0f, 0.0f};
    CWorldEntity* interestingEntities[3] = {};
    // Set by the set-mind-flags step; their meaning belongs to the tasks that read them.
    uint8_t behaviourFlags[3] = {1, 0, 0};

    explicit CPedMind(CPedEntity* owner);
    ~CPedMind();
    CPedMind(const CPedMind&) = delete;
    CPedMind& operator=(const CPedMind&) = delete;

    // Null when the ped-mind pool is full (or not created).
    static void* operator new(size_t) noexcept
    {
        return CEntityPools::ms_pedMindPool ? CEntityPools::ms_pedMindPool->Allocate() : nullptr;
    }
    static void operator delete(void* p)
    {
        if (CEntityPools::ms_pedMindPool)
            CEntityPools::ms_pedMindPool->Release(p);
    }

    // The four passes of a frame: before and after the ped's physics, after every control step, after animation.
    void ProcessBeforePhysics();
    void Process();
    void AfterPhysics();
    void AfterAnimation();
    // The responder's step alone.
    void RunResponder();
    void UpdateStuckCount();
    void GlanceAtInterestingEntities();
    void UpdateVehicleScanner();
    void UpdatePedScanner();
    // The contact events of the ped's last collision this frame, the hurt of a vehicle or heavy object, and the noise
    // of a player in disguise; always clears hitByVehicleThisFrame.
    void ProcessCollisionEvents();
    // When the disguised player's last collision noises were made, shared by all peds: a turning object's and any
    // other bump's.
    inline static uint32_t lastTurningObjectNoiseTime = 0;
    inline static uint32_t lastBumpNoiseTime = 0;

    // Keeps the most urgent non-script event noted since the script last reset the note.
    void NoteTopEvent(int32_t type, int32_t priority);

    // Task accessors.
    CTask* SwimTask() const { return ActiveOfType(1304); }
    // A carry, lift or set-down task (types 307..309) holds the upper body.
    bool IsCarrying() const
    {
        const CTask* t = taskManager.GetSecondary(4);
        return t && t->GetTypeId() >= 307 && t->GetTypeId() <= 309;
    }
    CTask* JetpackTask() const;
    CTask* ActiveTask254() const { return ActiveOfType(254); }
    // The stage the active climb task (type 254) is in, -1 without one.
    int32_t ActiveTask254SubState() const;
    CTask* ActiveTask241() const { return ActiveOfType(241); }
    CTask* SecondaryTask1016() const { return SecondaryOfType(0, 1016); }
    CTask* UseGunTask() const { return SecondaryOfType(0, 1017); }
    CTask* SecondaryTask1018() const { return SecondaryOfType(0, 1018); }
    // The top task of the first secondary slot that holds one of the type.
    CTask* FindSecondaryTask(int32_t type) const
    {
        for (int32_t slot = 0; slot < CPedTaskManager::kSecondarySlots; ++slot)
            if (CTask* t = SecondaryOfType(slot, type))
                return t;
        return nullptr;
    }
    // The secondary slot 4 task of type 307, else (unless told not to) the current leaf of type 308 or 309.
    CTaskSimpleHoldEntity* Task307To309(bool secondaryOnly) const;
    // The crouch (type 415) in secondary slot 1, else (unless told not to look further) the current leaf.
    CTaskSimpleCrouch* CrouchTask(bool secondaryOnly) const;
    // The first task of the type in the primary chains 4, 3, 1, 2.
    CTask* FindTaskInPrimaryChains(int32_t type) const;
    CVehicleEntity* VehicleOfVehicleTask() const;
    // The vehicle targeted by the ped's current task of type 701, else 700; null without one.
    CWorldEntity* CarEntryTaskVehicle() const;
    bool IsInTask800() const;
    bool HasHeldEventOfType(int32_t type) const { return responder.HasEventOfType(type); }

    void SetPhysicalResponseTask(CTask* task) { taskManager.AssignPrimary(task, 0); }
    void SetContactResponseTask(CTask* task) { taskManager.AssignPrimary(task, 1); }
    void SetEventResponseTask(CTask* task) { taskManager.AssignPrimary(task, 2); }

    // 0 parks the current index in savedDecisionTable (lookups then read slot 0); while parked, a new index only
    // replaces the saved one. Table 7 (the indoor table) also informs 15 friends within 5.0.
    void SetDecisionTable(int32_t index);
    // Brings a parked index back.
    void RestoreDecisionTable()
    {
        if (decisionTable == 0)
            decisionTable = savedDecisionTable;
    }
    // Relations of this ped's own words to the other ped's type; a ped of the same type counts as respected.
    bool RespectsOrLikes(const CPedEntity* other) const;
    bool DislikesOrHates(const CPedEntity* other) const;
    bool Respects(const CPedEntity* other) const;
    // Some ped of the ped scanner whose type this ped respects stands within the inform radius.
    bool HasRespectedPedWithinInformRadius() const;
    void SetPerceptionRange(float value) { perceptionRange = value; }
    void SetSightRange(float value) { sightRange = value; }
    bool CanSeePointInFront(const CVec3& point) const;
    // The field-of-view cosine of the event sight tests: the half-space in front.
    static constexpr float kSightFieldCos = 0.0f;
    // Above 0 (1) while the ped's look-at is on the entity, else 0; the mode is not used.
    float LookValue(const CWorldEntity* entity, int32_t mode) const;
    bool IsUsingParachute() const;
    // Whether the player's weapon handling may treat the target as a bystander within reach of this ped.
    bool IsBystanderInReach(CPedEntity* target, bool quick) const;

    // The crouch of secondary slot 1 (a kept one in mode 4, else a new one that has taken its first step).
    CTaskSimpleCrouch* StartCrouching(int32_t durationMs);
    void StopCrouching();
    // A squad member (not a player) gets the task through its squad's orders, anyone else a script order of mode 3
    // carrying the mode as its overrides flag. Takes the task.
    void GiveTaskViaScriptOrder(CTask* task, int32_t mode);
    void ResetAll(bool deleteFlag);
    // Clears the ped's behaviour, keeping the follow-orders, carried-object and facial tasks.
    void FlushAll(bool giveDefaultTask);
    // Orders the ped to drive on or hold still at once; optionally ends the secondary tasks.
    void ApplyDefaultTaskNow(bool apply = true, bool clearSecondaries = false);

private:
    CTask* SecondaryOfType(int32_t slot, int32_t type) const
    {
        CTask* t = taskManager.GetSecondary(slot);
        return t && t->GetTypeId() == type ? t : nullptr;
    }
    CTask* ActiveOfType(int32_t type) const
    {
        CTask* t = taskManager.CurrentLeaf();
        return t && t->GetTypeId() == type ? t : nullptr;
    }
};
static_assert(sizeof(CPedMind) <= CEntityPools::kPedMindSlotSize);
