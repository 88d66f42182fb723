#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

// INTERIM: event type 32 carrying a task (owned) that is ordered for a ped.
struct CEventScriptOrder {
    CEventScriptOrder(int32_t flag, CTask* task, int32_t value) : flag(flag), task(task), value(value) {}
    ~CEventScriptOrder() { delete task; }
    CEventScriptOrder(const CEventScriptOrder&) = delete;
    CEventScriptOrder& operator=(const CEventScriptOrder&) = delete;
    int32_t GetEventType() const { return 32; }
    int32_t flag;
    CTask* task;
    int32_t value;
};
