#include "Code/tasks/PedTaskManager.h"

namespace {

CTask* Bottom(CTask* task)
{
    while (task && task->GetChild())
        task = task->GetChild();
    return task;
}

} // namespace

// INTERIM: the task manager's assignment: replace, build down, drop a chain that ends in no leaf.
void CPedTaskManager::Assign(CTask*& slot, CTask* task)
{
    if (slot == task)
        return;
    delete slot;
    slot = task;
    if (!task)
        return;
    BuildDown(task);
    if (!Bottom(slot)->IsLeaf()) {
        delete slot;
        slot = nullptr;
    }
}

// INTERIM: the task manager's primary assignment.
void CPedTaskManager::AssignPrimary(CTask* task, int32_t slot, int32_t)
{
    if (slot < 0 || slot >= kPrimarySlots) {
        delete task;
        return;
    }
    Assign(m_primary[slot], task);
}

// INTERIM: the task manager's secondary assignment.
void CPedTaskManager::AssignSecondary(CTask* task, int32_t slot)
{
    if (slot < 0 || slot >= kSecondarySlots) {
        delete task;
        return;
    }
    Assign(m_secondary[slot], task);
}

CTask* CPedTaskManager::CurrentPrimary() const
{
    for (CTask* t : m_primary)
        if (t)
            return t;
    return nullptr;
}

CTask* CPedTaskManager::CurrentLeaf() const { return Bottom(CurrentPrimary()); }

// INTERIM: the task manager's search by type.
CTask* CPedTaskManager::FindCurrentTaskOfType(int32_t type) const
{
    for (CTask* t = CurrentPrimary(); t; t = t->GetChild())
        if (t->GetTypeId() == type)
            return t;
    for (CTask* top : m_secondary)
        for (CTask* t = top; t; t = t->GetChild())
            if (t->GetTypeId() == type)
                return t;
    return nullptr;
}

// INTERIM: the task manager's timer suspension for an event response.
void CPedTaskManager::SuspendTimers(const CEvent* event)
{
    for (CTask* t : m_primary)
        if (t)
            t->SuspendTimer(event);
}

// INTERIM: the task manager's clearing of a ped: a task that refuses an immediate abort stays.
void CPedTaskManager::AbortAndDeleteAll()
{
    auto abortSlot = [this](CTask*& slot) {
        if (slot && slot->RequestAbort(m_ped, ABORT_URGENCY_IMMEDIATE, nullptr)) {
            delete slot;
            slot = nullptr;
        }
    };
    for (CTask*& t : m_primary)
        abortSlot(t);
    for (CTask*& t : m_secondary)
        abortSlot(t);
}

void CPedTaskManager::DeleteAll()
{
    for (CTask*& t : m_primary) {
        delete t;
        t = nullptr;
    }
    for (CTask*& t : m_secondary) {
        delete t;
        t = nullptr;
    }
}

// INTERIM: builds a chain down from a task: first children until a leaf; a task that cannot start counts as
// finished and its parent is asked for the next child.
void CPedTaskManager::BuildDown(CTask* task)
{
    while (task && !task->IsLeaf()) {
        auto* complex = static_cast<CTaskComplex*>(task);
        CTask* first = complex->MakeFirstChild(m_ped);
        if (!first) {
            AdvanceChain(complex->parent);
            return;
        }
        complex->SetChild(first);
        task = first;
    }
}

// INTERIM: the next child of the nearest ancestor that has one; ancestors that are complete lose their child.
void CPedTaskManager::AdvanceChain(CTaskComplex* parent)
{
    while (parent) {
        CTask* next = parent->MakeNextChild(m_ped);
        if (next) {
            parent->SetChild(next);
            BuildDown(next);
            return;
        }
        parent->SetChild(nullptr);
        parent = parent->parent;
    }
}

// INTERIM: each complex task of the chain, top down, may replace its child; a replaced child is asked to stop
// urgently and deleted whatever it answers.
void CPedTaskManager::SuperviseChain(CTask* top)
{
    CTask* task = top;
    while (task && !task->IsLeaf()) {
        auto* complex = static_cast<CTaskComplex*>(task);
        CTask* current = complex->child;
        CTask* next = complex->SuperviseChild(m_ped);
        if (next == current) {
            task = current;
            continue;
        }
        if (current)
            current->RequestAbort(m_ped, ABORT_URGENCY_URGENT, nullptr);
        complex->SetChild(next);
        if (next)
            BuildDown(next);
        return;
    }
}

// INTERIM: one pass over a chain: supervise, perform the leaf, advance when it finished. False when the chain did
// not go on (the leaf is still running, or the chain was used up or broken and deleted).
bool CPedTaskManager::StepChain(CTask*& slot, bool retryAdvance)
{
    SuperviseChain(slot);
    CTask* leaf = Bottom(slot);
    if (!leaf->IsLeaf() && retryAdvance) {
        AdvanceChain(leaf->parent);
        leaf = Bottom(slot);
    }
    if (!leaf->IsLeaf()) {
        delete slot;
        slot = nullptr;
        return false;
    }
    if (!static_cast<CTaskSimple*>(leaf)->Perform(m_ped))
        return false;
    AdvanceChain(leaf->parent);
    if (slot->IsLeaf() || !slot->GetChild()) {
        delete slot;
        slot = nullptr;
        return false;
    }
    return true;
}

// INTERIM: the task manager's frame.
void CPedTaskManager::Update()
{
    CTask** current = nullptr;
    for (CTask*& t : m_primary) {
        if (t) {
            current = &t;
            break;
        }
    }
    if (current) {
        if (!Bottom(*current)->IsLeaf()) {
            delete *current;
            *current = nullptr;
            return;
        }
        for (int32_t repeats = 0; StepChain(*current, true) && repeats < kMaxRepeats; ++repeats) {
        }
    }
    for (CTask*& t : m_secondary)
        while (t && StepChain(t, false)) {
        }
}
