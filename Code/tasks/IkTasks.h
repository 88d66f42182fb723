#pragma once
#include <cstdint>

#include "Code/Core/EntityPools.h"
#include "Code/scene/SgMatrix.h"
#include "Code/tasks/Task.h"

class CWorldEntity;
class CPedEntity;
class CIkChain;

// Type 264: drives one IK chain of the ped. It makes the chain on its first step, blends it in over the blend time,
// holds it for the duration and blends it out again before the end. Times are game ms.
class CTaskSimpleIkChain : public CTaskSimple {
public:
    static constexpr int32_t kEndless = -1;
    static constexpr int32_t kLostTargetBlendOutMs = 250;

    int32_t duration;    // from the start to the end time; -1 endless
    int32_t blendTime;
    CIkChain* chain = nullptr;
    int16_t rootBone;
    int16_t effectorBone;
    float chainParams[3];
    CWorldEntity* target = nullptr;   // tracked; null: the offset is a world point
    uint8_t targetGiven;
    int32_t targetBone;
    SgV3d offset;
    float speed;
    float blend = 0.0f;
    int32_t endTime = -1;
    float blendTarget = 0.0f;
    int32_t reachTime = 0;
    uint8_t blendingOut = 0;

    CTaskSimpleIkChain(const char* tag, int16_t effector, int16_t root, float p0, float p1, float p2,
                       CWorldEntity* targetEntity, int32_t boneOfTarget, float ox, float oy, float oz, float chainSpeed,
                       int32_t durationMs, int32_t blendMs);
    ~CTaskSimpleIkChain() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 264; }
    // Immediate: agrees, the chain goes with the task. Otherwise refuses and blends out over 250 ms.
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;

    // Takes a chain record for the task's bones; false when none could be made.
    virtual bool CreateChain(CPedEntity* ped);
    // Ends the task after the given time, blending out, unless it already blends out.
    void BlendOut(int32_t ms);

protected:
    void SetTarget(CWorldEntity* entity);
    // A new target: the blend in starts again now and the hold ends holdMs from now.
    void Reaim(CWorldEntity* targetEntity, int32_t boneOfTarget, int32_t blendMs, float ox, float oy, float oz,
               float chainSpeed, int32_t holdMs);
    // The blend, end time, blend target and reach time of a running source.
    void CopyRunState(const CTaskSimpleIkChain& from);
};

// Type 266: the head looks at a target entity, one of its bones or a point.
class CTaskSimpleIkLookAt : public CTaskSimpleIkChain {
public:
    uint8_t torso;
    uint8_t priority;

    CTaskSimpleIkLookAt(const char* tag, CWorldEntity* targetEntity, int32_t durationMs, int32_t boneOfTarget,
                        uint8_t useTorso, int32_t blendMs, uint8_t requestPriority, float ox, float oy, float oz,
                        float chainSpeed);
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 266; }
    bool CreateChain(CPedEntity* ped) override;
    // A new target and timing for the running look-at: the hold starts again now.
    void Retarget(const char* tag, CWorldEntity* targetEntity, int32_t durationMs, int32_t boneOfTarget,
                  uint8_t useTorso, int32_t blendMs, float ox, float oy, float oz, float chainSpeed);
    CWorldEntity* GetTarget() const { return target; }
};

// Type 272: one arm points at a target; side 0 the right arm, any other the left.
class CTaskSimpleIkPointArm : public CTaskSimpleIkChain {
public:
    static constexpr int32_t kPointMs = 999999;

    int32_t side;

    CTaskSimpleIkPointArm(const char* tag, int32_t armSide, CWorldEntity* targetEntity, int32_t boneOfTarget,
                          int32_t blendMs, float ox, float oy, float oz, float chainSpeed);
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 272; }
    bool CreateChain(CPedEntity* ped) override;
    void Retarget(const char* tag, CWorldEntity* targetEntity, int32_t boneOfTarget, int32_t blendMs, float ox, float oy,
                  float oz, float chainSpeed);
};

// Type 265 in secondary slot 5: holds the ped's chain tasks in four places (0 the look-at, 1 and 2 the right and
// left arm, 3 free) and runs them all each frame.
class CTaskSimpleIkManager : public CTaskSimple {
public:
    static constexpr int32_t kPlaces = 4;
    static constexpr int32_t kLookAtPlace = 0;

    CTaskSimpleIkChain* places[kPlaces] = {};
    uint8_t stop = 0;

    CTaskSimpleIkManager() = default;
    ~CTaskSimpleIkManager() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 265; }
    // Immediate: deletes the chain tasks and agrees. Otherwise refuses and ends on its next step.
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;

    // Takes the task into the place, or for place -1 into the first empty one; with no room the task is deleted.
    void AddIkTask(CTaskSimpleIkChain* task, int32_t place);
    CTaskSimpleIkChain* IkTaskAt(int32_t place) const
    {
        return place >= 0 && place < kPlaces ? places[place] : nullptr;
    }
};

// Type 269: a task-list step that asks for a look-at and finishes.
class CTaskSimpleTriggerLookAt : public CTaskSimple {
public:
    CWorldEntity* target = nullptr;   // tracked
    uint8_t targetGiven;
    int32_t time;
    int32_t bone;
    SgV3d offset;
    uint8_t torso;
    float speed;
    int32_t blendTime;
    int8_t priority;

    CTaskSimpleTriggerLookAt(CWorldEntity* targetEntity, int32_t timeMs, int32_t boneOfTarget, uint8_t useTorso,
                             int32_t blendMs, int8_t requestPriority, float ox, float oy, float oz, float lookSpeed);
    ~CTaskSimpleTriggerLookAt() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 269; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    // Target ped handle (-1 unless a ped), time, bone, offset, torso, speed, blend time, target given, priority.
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;
    // The record after the type id, built with the constructor; null when the stream failed.
    static CTask* ReadSave();
};

// Type 270: a task-list step that ends the ped's look-at over 500 ms.
class CTaskSimpleClearLookAt : public CTaskSimple {
public:
    static constexpr int32_t kBlendOutMs = 500;

    CTask* Duplicate() const override { return new CTaskSimpleClearLookAt; }
    int32_t GetTypeId() const override { return 270; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity* ped) override;
};

static_assert(sizeof(CTaskSimpleIkLookAt) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleIkPointArm) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleIkManager) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleTriggerLookAt) <= CEntityPools::kTaskSlotSize);
