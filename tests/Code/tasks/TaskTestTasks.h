#pragma once
#include <cstdint>
#include <functional>

#include "Code/tasks/Task.h"

// Test tasks that count what is done to them.
struct TaskLog {
    inline static int32_t built = 0;
    inline static int32_t performs = 0;
    inline static int32_t deletes = 0;
    inline static int32_t aborts = 0;
    inline static AbortUrgency lastUrgency = ABORT_URGENCY_ASK;
    static void Reset()
    {
        built = performs = deletes = aborts = 0;
        lastUrgency = ABORT_URGENCY_ASK;
    }
};

// A leaf that finishes on its n-th Perform (never for n < 0) and answers aborts as told.
class TestLeaf : public CTaskSimple {
public:
    explicit TestLeaf(int32_t finishOn = 1, bool agrees = true, int32_t type = 9001)
        : finishOn(finishOn), agrees(agrees), type(type)
    {
        ++TaskLog::built;
    }
    ~TestLeaf() override { ++TaskLog::deletes; }
    CTask* Duplicate() const override { return new TestLeaf(finishOn, agrees, type); }
    int32_t GetTypeId() const override { return type; }
    bool RequestAbort(CPedEntity*, AbortUrgency urgency, const CEvent*) override
    {
        ++TaskLog::aborts;
        TaskLog::lastUrgency = urgency;
        return agrees;
    }
    bool Perform(CPedEntity*) override
    {
        ++TaskLog::performs;
        ++performed;
        return finishOn >= 0 && performed >= finishOn;
    }
    int32_t finishOn;
    bool agrees;
    int32_t type;
    int32_t performed = 0;
};

// A complex task whose children come from a function of their index (null ends it); supervision keeps the child
// unless a replacement is given.
class TestSequence : public CTaskComplex {
public:
    using Maker = CTask* (*)(int32_t index);
    explicit TestSequence(Maker maker, int32_t type = 9100) : maker(maker), type(type) {}
    ~TestSequence() override { ++TaskLog::deletes; }
    CTask* Duplicate() const override { return new TestSequence(maker, type); }
    int32_t GetTypeId() const override { return type; }
    CTask* MakeFirstChild(CPedEntity*) override { return maker(made++); }
    CTask* MakeNextChild(CPedEntity*) override { return maker(made++); }
    CTask* SuperviseChild(CPedEntity*) override
    {
        ++supervised;
        if (replaceWith) {
            CTask* r = replaceWith;
            replaceWith = nullptr;
            return r;
        }
        return dropChild ? nullptr : child;
    }
    Maker maker;
    int32_t type;
    int32_t made = 0;
    int32_t supervised = 0;
    CTask* replaceWith = nullptr;
    bool dropChild = false;
};

static_assert(sizeof(TestLeaf) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(TestSequence) <= CEntityPools::kTaskSlotSize);
