#pragma once
#include <cstddef>
#include <cstdint>

#include "Code/Core/EntityPools.h"

class CPedEntity;
class CEvent;
class CTaskComplex;
struct CAnimBlendAssociation;

// How firmly a task is asked to stop. True from RequestAbort means the task has stopped and may be deleted now.
enum AbortUrgency : int32_t {
    ABORT_URGENCY_ASK = 0,        // wind down; may answer false and be asked again later
    ABORT_URGENCY_URGENT = 1,     // stop now if possible
    ABORT_URGENCY_IMMEDIATE = 2,  // all of a ped's tasks are being cleared
};

// Base of every ped task. Task objects live only in the task pool: 500 blocks of 168 bytes. When the pool is full
// `new` yields null and no constructor runs, so a creation site checks the result before using it.
class CTask {
public:
    CTaskComplex* parent = nullptr;   // written only by the parent's SetChild

    CTask() = default;
    virtual ~CTask() = default;
    CTask(const CTask&) = delete;
    CTask& operator=(const CTask&) = delete;

    // A new task from the pool built from this one's construction parameters; run-time state is not copied.
    virtual CTask* Duplicate() const = 0;
    virtual CTask* GetChild() const = 0;
    virtual bool IsLeaf() const = 0;
    virtual int32_t GetTypeId() const = 0;
    // Called on the primary tasks when an event response takes the ped over.
    virtual void SuspendTimer(const CEvent* event) { (void)event; }
    virtual bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) = 0;
    // Appends the task's save record to the save stream; the default writes the type id alone.
    virtual void WriteSave() const;

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block);
    // True when p is the address of a task-pool block in use.
    static bool IsInPool(const void* p);
};

// A leaf: it has no child and acts on the ped every frame.
class CTaskSimple : public CTask {
public:
    CTask* GetChild() const override { return nullptr; }
    bool IsLeaf() const override { return true; }
    // One frame of the task; true once it has finished.
    virtual bool Perform(CPedEntity* ped) = 0;
    // Called after the ped's animation was evaluated; true when the task placed the ped.
    virtual bool AlignPed(CPedEntity* ped)
    {
        (void)ped;
        return false;
    }
};

// A task that decides which child runs now; it owns its child.
class CTaskComplex : public CTask {
public:
    CTask* child = nullptr;

    ~CTaskComplex() override;
    CTask* GetChild() const override { return child; }
    bool IsLeaf() const override { return false; }
    // Forwards the request to the child and answers for it.
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    // Replaces the child: the old one is deleted unless it is the task given.
    virtual void SetChild(CTask* task);
    // The child to run after the current one finished, or null when this task is complete.
    virtual CTask* MakeNextChild(CPedEntity* ped) = 0;
    // The first child to run, or null when the task cannot start.
    virtual CTask* MakeFirstChild(CPedEntity* ped) = 0;
    // Every frame before the leaf runs: the current child to go on, a new task to replace it, or null.
    virtual CTask* SuperviseChild(CPedEntity* ped) = 0;
};

// A leaf that plays one animation association on the ped's clump.
class CTaskSimpleWithAnim : public CTaskSimple {
public:
    enum : uint8_t {
        ANIM_TASK_FINISHED = 0x01,
        ANIM_TASK_NOT_INTERRUPTIBLE = 0x02,   // only a script order (or urgency 2) stops it
        ANIM_TASK_KEEP_ANIM = 0x04,           // the anim is not blended out when the task ends
    };

    CAnimBlendAssociation* anim = nullptr;   // not owned: the clump's animation state owns it
    uint8_t flags = 0;                       // bits 3-7 belong to the subclasses

    explicit CTaskSimpleWithAnim(bool keepAnim);
    ~CTaskSimpleWithAnim() override;
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;

    bool IsFinished() const { return (flags & ANIM_TASK_FINISHED) != 0; }
    // The finish callback the anim-playing subclasses install; data is the task.
    static void AnimFinishedCB(CAnimBlendAssociation* association, void* task);
};

// The timer record that timed tasks embed. Times are game milliseconds; an interval of -1 runs out at once.
struct CTaskTimer {
    uint32_t start = 0;
    int32_t interval = 0;
    uint8_t started = 0;          // a timer never started is never over
    uint8_t restartPending = 0;   // the next test first restarts the remaining interval at the current time

    void Start(int32_t ms);
    // False until started; a pending restart begins the remaining interval now. Over once now - start, taken modulo
    // 2^32, has reached the interval: the same as now >= start + interval for every timer started at least
    // |interval| ms into the game, and also right for a negative interval started earlier.
    bool IsDone();
    // Freezes the remaining time until the next query.
    void Suspend();
    // What a timed task does with an event that takes the ped over: contact-class events leave the timer running.
    void SuspendFor(const CEvent* event);
};

// True for the two go-to-point steps (900 and 926), whose target point the event and AI code read.
bool IsReachPointTask(const CTask* task);

static_assert(sizeof(CTaskSimpleWithAnim) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplex) <= CEntityPools::kTaskSlotSize);
