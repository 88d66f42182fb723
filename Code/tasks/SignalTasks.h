#pragma once
#include <cstdint>

#include "Code/Core/FrameClock.h"
#include "Code/Core/WorldEntity.h"
#include "Code/tasks/Task.h"
#include "Code/tasks/TaskSaveRecord.h"

// INTERIM: task type 1210, signalling at a ped: the ped (tracked), the hold time and the talk flag are kept; without
// the turn, look and hand sign it only waits out the hold time.
class CTaskComplexSignalAtPed : public CTaskSimple {
public:
    CWorldEntity* ped = nullptr;   // tracked
    int32_t holdTime;              // ms
    uint8_t talk;
    CTaskTimer timer;

    CTaskComplexSignalAtPed(CWorldEntity* other, int32_t holdMs, uint8_t talkFlag) : holdTime(holdMs), talk(talkFlag)
    {
        ped = other ? other->TrackPointer(&ped) : nullptr;
    }
    ~CTaskComplexSignalAtPed() override
    {
        if (ped)
            ped->UntrackPointer(&ped);
    }
    CTask* Duplicate() const override { return new CTaskComplexSignalAtPed(ped, holdTime, talk); }
    int32_t GetTypeId() const override { return 1210; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override
    {
        if (!timer.started)
            timer.Start(holdTime);
        return timer.IsDone();
    }
};
static_assert(sizeof(CTaskComplexSignalAtPed) <= CEntityPools::kTaskSlotSize);

// INTERIM: type 1211, passing an object between two peds (the other ped, and whether this one gives); the arguments
// are kept; a leaf that ends at its first step and always agrees to stop.
class CTaskComplexPassObject : public CTaskSimple {
public:
    CTaskComplexPassObject(CWorldEntity* partner, uint8_t giver) : partner(partner), giver(giver) {}
    CTask* Duplicate() const override { return new CTaskComplexPassObject(partner, giver); }
    int32_t GetTypeId() const override { return 1211; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return true; }
    CWorldEntity* partner;
    uint8_t giver;
};

// INTERIM: type 1219, the answer to the player's invitation (1 yes, 0 no); kept; a leaf that ends at its first step
// and always agrees to stop.
class CTaskComplexAnswerInvite : public CTaskSimple {
public:
    explicit CTaskComplexAnswerInvite(uint8_t answer) : answer(answer) {}
    CTask* Duplicate() const override { return new CTaskComplexAnswerInvite(answer); }
    int32_t GetTypeId() const override { return 1219; }
    // The answer.
    void WriteSave() const override
    {
        CTaskSaveRecord::WriteTypeId(*this);
        if (CTaskSaveRecord::MatchesType(*this, 1219))
            CTaskSaveRecord::WriteU8(answer);
    }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return true; }
    uint8_t answer;
};
static_assert(sizeof(CTaskComplexPassObject) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexAnswerInvite) <= CEntityPools::kTaskSlotSize);
