#pragma once
#include <cstdint>

class CPedEntity;

// INTERIM: a ped task: its type, whether it agrees to stop when asked, and its state word. No chains, no steps.
class CTask {
public:
    explicit CTask(int32_t type) : m_type(type) {}
    virtual ~CTask() = default;
    CTask(const CTask&) = delete;
    CTask& operator=(const CTask&) = delete;

    int32_t GetTaskType() const { return m_type; }
    // INTERIM: agrees unless the task was told to refuse.
    bool MakeAbortable(CPedEntity*) const { return refusesStop == 0; }

    uint8_t refusesStop = 0;
    int32_t stateWord = 0;

private:
    int32_t m_type;
};
