#pragma once
#include <cstdint>

#include "Code/ai/Event.h"
#include "Code/tasks/Task.h"

// INTERIM: event type 32 carrying a task (owned) that is ordered for a ped.
class CEventScriptOrder : public CEvent {
public:
    CEventScriptOrder(int32_t flag, CTask* task, int32_t value) : flag(flag), task(task), value(value) {}
    ~CEventScriptOrder() override { delete task; }
    int32_t GetEventType() const override { return 32; }
    int32_t flag;
    CTask* task;
    int32_t value;
};
