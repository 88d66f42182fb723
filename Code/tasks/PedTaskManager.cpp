/*
 * Runs a ped's tasks, held in primary and secondary slots that each own a chain: complex tasks
 * with one child apiece, ending in a leaf that does the work. Assigning a task builds children
 * downward until a leaf appears. On an update the first filled primary chain and then the
 * secondary ones are supervised from the top down, the leaf is performed, and a finished leaf
 * makes its parents, nearest first, supply the next child. A chain that ends without a leaf is
 * deleted, so the slot becoming empty is how completion shows.
 */
#include "Code/tasks/PedTaskManager.h"

namespace {

CTask* Bottom(CTask* task)
{
    // The result may be a complex task that has no child, so callers test IsLeaf before performing
    // it. Null gives null.
    while (task && task->GetChild())
        task = task->GetChild();
    return task;
}

CTask* FindInChain(CTask* top, int32_t type)
{
    for (CTask* t = top; t; t = t->GetChild())
        if (t->GetTypeId() == type)
            return t;
    return nullptr;
}

// The slot is emptied before the chain goes, so destructors never see a slot holding a dying task.
void DeleteSlot(CTask*& slot)
{
    CTask* task = slot;
    slot = nullptr;
    delete task;
}

} // namespace

void CPedTaskManager::DeleteAll()
{
    for (CTask*& t : m_primary)
        DeleteSlot(t);
    for (CTask*& t : m_secondary)
        DeleteSlot(t);
}

void CPedTaskManager::AbortAndDeleteAll()
{
    // A task that refuses even the immediate abort keeps its slot, so unlike after DeleteAll,
    // slots may still be filled.
    auto abortSlot = [this](CTask*& slot) {
        if (slot && slot->RequestAbort(m_ped, ABORT_URGENCY_IMMEDIATE, nullptr))
            DeleteSlot(slot);
    };
    for (CTask*& t : m_primary)
        abortSlot(t);
    for (CTask*& t : m_secondary)
        abortSlot(t);
}

void CPedTaskManager::Assign(CTask*& slot, CTask* task)
{
    // Without this, reassigning the task already held would delete it and then store the dangling
    // pointer.
    if (slot == task)
        return;
    DeleteSlot(slot);
    slot = task;
    if (!task)
        return;
    // The task is in its slot before its children are made. If no leaf results, it is deleted
    // right here, so callers can't assume their pointer outlives the call.
    BuildDown(task);
    if (slot && !Bottom(slot)->IsLeaf())
        DeleteSlot(slot);
}

void CPedTaskManager::AssignPrimary(CTask* task, int32_t slot, int32_t)
{
    // Ownership passes to the manager even for a bad index, hence the delete.
    if (slot < 0 || slot >= kPrimarySlots) {
        delete task;
        return;
    }
    Assign(m_primary[slot], task);
}

void CPedTaskManager::AssignSecondary(CTask* task, int32_t slot)
{
    if (slot < 0 || slot >= kSecondarySlots) {
        delete task;
        return;
    }
    Assign(m_secondary[slot], task);
}

bool CPedTaskManager::IsSecondaryTask(const CTask* task) const
{
    if (!task)
        return false;
    for (const CTask* t : m_secondary)
        if (t == task)
            return true;
    return false;
}

CTask* CPedTaskManager::CurrentPrimary() const
{
    for (CTask* t : m_primary)
        if (t)
            return t;
    return nullptr;
}

CTask* CPedTaskManager::CurrentLeaf() const { return Bottom(CurrentPrimary()); }

CTask* CPedTaskManager::LeafOfPrimary(int32_t slot) const { return Bottom(GetPrimary(slot)); }

CTask* CPedTaskManager::FindCurrentTaskOfType(int32_t type) const
{
    // Primary chains waiting behind the current one are not searched. Within a chain the outermost
    // match wins.
    if (CTask* t = FindInChain(CurrentPrimary(), type))
        return t;
    for (CTask* top : m_secondary)
        if (CTask* t = FindInChain(top, type))
            return t;
    return nullptr;
}

CTask* CPedTaskManager::FindInPrimaryChainOfType(int32_t slot, int32_t type) const
{
    return FindInChain(GetPrimary(slot), type);
}

void CPedTaskManager::ClearEventResponse()
{
    // One call clears one slot: with both filled, the event response stays.
    if (m_primary[kSlotContactResponse])
        DeleteSlot(m_primary[kSlotContactResponse]);
    else
        DeleteSlot(m_primary[kSlotEventResponse]);
}

void CPedTaskManager::SuspendTimers(const CEvent* event)
{
    for (CTask* t : m_primary)
        if (t)
            t->SuspendTimer(event);
}

// First children until a leaf; a task that makes none counts as finished and its parent is asked for the next.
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

void CPedTaskManager::AdvanceChain(CTaskComplex* parent)
{
    // Example: in A > B > leaf, the leaf ends and B has nothing more, so B loses its child and A
    // is asked; its answer C takes B's place and is built down. If A has none either, A is left
    // childless for the caller to delete.
    while (parent) {
        if (CTask* next = parent->MakeNextChild(m_ped)) {
            parent->SetChild(next);
            BuildDown(next);
            return;
        }
        parent->SetChild(nullptr);
        parent = parent->parent;
    }
}

void CPedTaskManager::SuperviseChain(CTask* top)
{
    CTask* task = top;
    while (task && !task->IsLeaf()) {
        auto* complex = static_cast<CTaskComplex*>(task);
        CTask* child = complex->child;
        CTask* chosen = complex->SuperviseChild(m_ped);
        // The same pointer means keep going down. The first change ends the walk, since everything
        // deeper belonged to the replaced child.
        if (chosen == child) {
            task = child;
            continue;
        }
        // The replaced child goes whatever it answers.
        if (child)
            child->RequestAbort(m_ped, ABORT_URGENCY_URGENT, nullptr);
        complex->SetChild(chosen);
        if (chosen)
            BuildDown(chosen);
        return;
    }
}

void CPedTaskManager::UpdatePrimary(int32_t index)
{
    CTask*& slot = m_primary[index];
    for (int32_t repeats = 0;; ++repeats) {
        SuperviseChain(slot);
        if (!slot)
            return;
        CTask* leaf = Bottom(slot);
        // Supervision can leave a complex task childless; its parent gets one chance to supply a
        // successor before the chain is dropped.
        if (!leaf->IsLeaf()) {
            AdvanceChain(leaf->parent);
            leaf = Bottom(slot);
            if (!leaf->IsLeaf()) {
                DeleteSlot(slot);
                return;
            }
        }
        CTask* const top = slot;
        // Perform may itself change the slot, after which the leaf and its parent may no longer
        // exist, so neither is touched.
        if (!static_cast<CTaskSimple*>(leaf)->Perform(m_ped) || slot != top)
            return;
        AdvanceChain(leaf->parent);
        // This also covers a lone simple task: it has no parent to advance and no child, so
        // finishing empties the slot.
        if (!slot->GetChild()) {
            DeleteSlot(slot);
            return;
        }
        // Tested after performing, so up to kMaxRepeats + 1 leaves run in one frame.
        if (repeats >= kMaxRepeats)
            return;
    }
}

// As the primary chain, without the second try at a chain that lost its leaf, and with the same bound on the leaves
// performed in one frame so that a chain of leaves that finish at once cannot hold up the frame.
void CPedTaskManager::UpdateSecondary(int32_t index)
{
    CTask*& slot = m_secondary[index];
    for (int32_t repeats = 0;; ++repeats) {
        SuperviseChain(slot);
        if (!slot)
            return;
        CTask* leaf = Bottom(slot);
        if (!leaf->IsLeaf()) {
            DeleteSlot(slot);
            return;
        }
        CTask* const top = slot;
        if (!static_cast<CTaskSimple*>(leaf)->Perform(m_ped) || slot != top)
            return;
        AdvanceChain(leaf->parent);
        if (!slot->GetChild()) {
            DeleteSlot(slot);
            return;
        }
        if (repeats >= kMaxRepeats)
            return;
    }
}

void CPedTaskManager::Update()
{
    // The lowest filled index runs alone; later slots wait, even when it empties during this
    // update.
    for (int32_t i = 0; i < kPrimarySlots; ++i) {
        if (!m_primary[i])
            continue;
        // A chain found without a leaf costs the secondary chains their frame as well.
        if (!Bottom(m_primary[i])->IsLeaf()) {
            DeleteSlot(m_primary[i]);
            return;
        }
        UpdatePrimary(i);
        break;
    }
    for (int32_t i = 0; i < kSecondarySlots; ++i)
        if (m_secondary[i])
            UpdateSecondary(i);
}
