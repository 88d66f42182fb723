/*
 * Runs stored tasks as templates: what a ped executes is a fresh copy, so the same step or order
 * can serve several peds and several passes. A script fills a table entry between Open and Close,
 * and tasks naming that entry copy its steps one after another through the shared NextStep. Those
 * tasks count themselves in the entry's userCount, which lets ClearEntry put off the deletion
 * until the last of them lets go. The squad task at the end works on templates it does not own, so
 * it remembers which order it copied and compares that with the squad's present choice whenever it
 * supervises its child. Save and Load walk the table in the same order and must change together.
 */
#include "Code/tasks/TaskLists.h"

#include <iterator>

#include "Code/Core/WorldEntity.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/ScriptEngine.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/TaskFactory.h"
#include "Code/tasks/TaskSaveRecord.h"

namespace {

// The type id that RequestAbort tests before it casts an event to CEventHurt, so it has to stay in
// step with that class.
constexpr int32_t kListEventHurt = 9;
// Stands in the save stream where a type id would be, so no task type may use this value.
constexpr int32_t kEmptyPlace = -1;

CTask* CopyOf(const CTask* step) { return step ? step->Duplicate() : nullptr; }

// The table's own values carry no sync counters, whatever the stream's mode.
class RawValues {
public:
    // The flag is shared by the whole stream, so the old mode is kept and put back when the scope
    // ends, early returns included.
    RawValues() : m_sync(CSerialStream::syncFlag) { CSerialStream::syncFlag = false; }
    ~RawValues() { CSerialStream::syncFlag = m_sync; }
    RawValues(const RawValues&) = delete;
    RawValues& operator=(const RawValues&) = delete;

private:
    bool m_sync;
};

void WriteRawI32(int32_t value)
{
    RawValues raw;
    // Low byte first, whatever the machine's byte order: 275 goes out as 19, 1, 0, 0 and -1 as
    // four bytes of 255.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    CSerialStream::Write(bytes, 4);
}

int32_t ReadRawI32(int32_t fallback)
{
    RawValues raw;
    uint8_t bytes[4];
    if (!CSerialStream::Read(bytes, 4))
        return fallback;
    // Each byte is widened to unsigned before the shift, because a top byte of 128 or more would
    // otherwise be shifted into the sign bit of an int.
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

} // namespace

// Task list

bool CTaskComplexTaskList::AddStep(CTask* task)
{
    // Filling the first empty place keeps the list free of gaps, which NextStep relies on when it
    // takes an empty place for the end. The list owns the task from here on, so after a false
    // answer the caller must not touch it.
    for (CTask*& place : steps) {
        if (!place) {
            place = task;
            return true;
        }
    }
    delete task;
    return false;
}

void CTaskComplexTaskList::Clear()
{
    for (CTask*& place : steps) {
        // The place is emptied before the delete, so the list holds no pointer to a step whose
        // destructor is running.
        CTask* step = place;
        place = nullptr;
        // The table's entries outlive the task pool at program exit; only blocks still in the pool are deleted.
        if (CTask::IsInPool(step))
            delete step;
    }
    stepIndex = 0;
    repeatMode = 0;
    passCount = 0;
}

CTask* CTaskComplexTaskList::Duplicate() const
{
    auto* copy = new CTaskComplexTaskList;
    if (!copy)
        return nullptr;
    for (int32_t i = 0; i < kSteps; ++i)
        copy->steps[i] = CopyOf(steps[i]);
    // The pass count is not carried over: a copy resumes at the same step but counts its passes
    // from 0.
    copy->repeatMode = repeatMode;
    copy->stepIndex = stepIndex;
    return copy;
}

CTask* CTaskComplexTaskList::NextStep(CTask* const (&list)[kSteps], int32_t mode, int32_t& index, int32_t& passes)
{
    // With two steps and mode 2, starting on step 0, the calls give step 1, then step 0 with
    // passes at 1, then step 1, then null as passes reaches 2. In mode 1 the passes are counted
    // but not compared, so the list goes round without end. An empty list answers null in every
    // mode, since place 0 has nothing to copy.
    ++index;
    const bool pastEnd = index < 0 || index >= kSteps || !list[index];
    if (mode == 0)
        return pastEnd ? nullptr : CopyOf(list[index]);
    if (pastEnd) {
        index = 0;
        ++passes;
    }
    if (mode != 1 && passes == mode)
        return nullptr;
    return CopyOf(list[index]);
}

CTask* CTaskComplexTaskList::MakeFirstChild(CPedEntity*)
{
    return stepIndex >= 0 && stepIndex < kSteps ? CopyOf(steps[stepIndex]) : nullptr;
}

CTask* CTaskComplexTaskList::MakeNextChild(CPedEntity*) { return NextStep(steps, repeatMode, stepIndex, passCount); }

// Script task-list table

CTaskComplexTaskList CScriptTaskListTable::entries[kEntries];
uint8_t CScriptTaskListTable::openFlags[kEntries] = {};
int32_t CScriptTaskListTable::openIndex = -1;

void CScriptTaskListTable::Init()
{
    Reset();
    openIndex = -1;
}

void CScriptTaskListTable::Reset()
{
    for (int32_t i = 0; i < kEntries; ++i) {
        entries[i].Clear();
        openFlags[i] = 0;
    }
}

CTaskComplexTaskList* CScriptTaskListTable::Entry(int32_t index)
{
    return index >= 0 && index < kEntries ? &entries[index] : nullptr;
}

int32_t CScriptTaskListTable::FindFree(bool mission)
{
    // Both halves hold 32 entries, so the same constant serves as the start of the mission half
    // and as the length of either: 0 to 31 or 32 to 63.
    const int32_t first = mission ? kFirstMissionEntry : 0;
    for (int32_t i = first; i < first + kFirstMissionEntry; ++i)
        if (!openFlags[i] && !entries[i].steps[0])
            return i;
    return -1;
}

int32_t CScriptTaskListTable::Open(bool mission)
{
    const int32_t index = FindFree(mission);
    if (index < 0)
        return -1;
    openFlags[index] = 1;
    // An entry with an empty first place can still carry an old step index, repeat mode or pass
    // count, so it is cleared before the script builds on it.
    entries[index].Clear();
    openIndex = index;
    return index;
}

void CScriptTaskListTable::Close()
{
    if (Entry(openIndex))
        openFlags[openIndex] = 0;
    openIndex = -1;
}

void CScriptTaskListTable::ClearEntry(int32_t index)
{
    CTaskComplexTaskList* e = Entry(index);
    if (!e)
        return;
    openFlags[index] = 0;
    // Running users read the steps straight from the entry each time they need a child, so
    // deleting them now would end those lists early. With two users, the first LetGo takes the
    // count to 1 and changes nothing; the second takes it to 0 and clears the entry.
    if (e->userCount > 0) {
        e->releasePending = 1;
        return;
    }
    e->releasePending = 0;
    e->Clear();
}

void CScriptTaskListTable::Save()
{
    {
        RawValues raw;
        const CScriptHandleSlot* slots = CScriptEngine::taskSequenceSlots;
        uint8_t records[kEntries * 4];
        for (int32_t i = 0; i < kEntries; ++i) {
            records[i * 4] = slots[i].inUse;
            records[i * 4 + 1] = slots[i].unused;
            records[i * 4 + 2] = static_cast<uint8_t>(slots[i].generation);
            records[i * 4 + 3] = static_cast<uint8_t>(slots[i].generation >> 8);
        }
        // These two blocks are written in raw mode; the inner scope ends before the steps, so
        // their own records are written in the stream's usual mode.
        CSerialStream::Write(records, sizeof records);
        CSerialStream::Write(openFlags, sizeof openFlags);
    }
    for (const CTaskComplexTaskList& e : entries) {
        for (const CTask* step : e.steps) {
            if (!step) {
                WriteRawI32(kEmptyPlace);
                continue;
            }
            // This id only tells Load that the place is filled. The step's record follows with a
            // type id of its own, which is the one the factory reads.
            WriteRawI32(step->GetTypeId());
            step->WriteSave();
        }
    }
}

void CScriptTaskListTable::Load()
{
    {
        RawValues raw;
        uint8_t records[kEntries * 4];
        // Records and flags are read into local buffers first, so a failed read leaves the live
        // slots and flags as they were.
        if (CSerialStream::Read(records, sizeof records)) {
            CScriptHandleSlot* slots = CScriptEngine::taskSequenceSlots;
            for (int32_t i = 0; i < kEntries; ++i) {
                slots[i].inUse = records[i * 4];
                slots[i].unused = records[i * 4 + 1];
                slots[i].generation =
                    static_cast<uint16_t>(records[i * 4 + 2] | static_cast<uint16_t>(records[i * 4 + 3]) << 8);
            }
        }
        uint8_t flags[kEntries];
        if (CSerialStream::Read(flags, sizeof flags))
            for (int32_t i = 0; i < kEntries; ++i)
                openFlags[i] = flags[i];
    }
    for (CTaskComplexTaskList& e : entries) {
        for (CTask*& place : e.steps) {
            // A failed read gives the same value as an empty place, so a stream that has run out
            // leaves the remaining places alone.
            if (ReadRawI32(kEmptyPlace) == kEmptyPlace)
                continue;
            CTask* step = CTaskFactory::CreateFromSave();
            if (!step)
                continue;
            CTask* old = place;
            place = step;
            delete old;
        }
    }
}

// Script task-list user

CTaskComplexUseScriptTaskList::CTaskComplexUseScriptTaskList(int32_t listEntry) : entry(listEntry)
{
    // An index outside the table counts nowhere, and LetGo ignores it in the same way, so the
    // count stays balanced.
    if (CTaskComplexTaskList* e = CScriptTaskListTable::Entry(entry))
        ++e->userCount;
}

CTaskComplexUseScriptTaskList::~CTaskComplexUseScriptTaskList()
{
    if (entry != -1)
        LetGo();
}

void CTaskComplexUseScriptTaskList::LetGo()
{
    CTaskComplexTaskList* e = CScriptTaskListTable::Entry(entry);
    if (!e)
        return;
    // The pending flag is dropped before the steps go, so the entry can be filled again without
    // being cleared by its next last user.
    if (--e->userCount == 0 && e->releasePending) {
        e->releasePending = 0;
        e->Clear();
    }
}

CTask* CTaskComplexUseScriptTaskList::Duplicate() const
{
    // Going through the constructor makes the copy a user of the entry in its own right.
    auto* copy = new CTaskComplexUseScriptTaskList(entry);
    if (!copy)
        return nullptr;
    copy->stepIndex = stepIndex;
    copy->nestedStartStep = nestedStartStep;
    return copy;
}

bool CTaskComplexUseScriptTaskList::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    const bool agreed = CTaskComplex::RequestAbort(ped, urgency, event);
    if (agreed && event && event->TypeId() == kListEventHurt) {
        const auto* hurt = static_cast<const CEventHurt*>(event);
        // The entry is released here without waiting for the task to be destroyed. Setting entry
        // to -1 keeps the destructor from lowering the count a second time, and leaves this task
        // without further children.
        if (hurt->result.killed && hurt->isFirstHand && entry != -1) {
            LetGo();
            entry = -1;
        }
    }
    return agreed;
}

void CTaskComplexUseScriptTaskList::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 275))
        return;
    CTaskSaveRecord::WriteI32(entry);
    CTaskSaveRecord::WriteI32(stepIndex);
    CTaskSaveRecord::WriteI32(nestedStartStep);
}

CTask* CTaskComplexUseScriptTaskList::MakeFirstChild(CPedEntity*)
{
    const CTaskComplexTaskList* e = CScriptTaskListTable::Entry(entry);
    if (!e || stepIndex < 0 || stepIndex >= CTaskComplexTaskList::kSteps)
        return nullptr;
    CTask* copy = CopyOf(e->steps[stepIndex]);
    // Lets a list inside a list resume midway. With stepIndex 2 and nestedStartStep 3, the copy of
    // step 2 begins at step 3 of its own entry. Only the copy is changed, so later passes over the
    // template start from its stored index.
    if (copy && copy->GetTypeId() == 275 && nestedStartStep != -1) {
        auto* nested = static_cast<CTaskComplexUseScriptTaskList*>(copy);
        nested->stepIndex = nestedStartStep;
        nested->nestedStartStep = -1;
    }
    return copy;
}

CTask* CTaskComplexUseScriptTaskList::MakeNextChild(CPedEntity*)
{
    const CTaskComplexTaskList* e = CScriptTaskListTable::Entry(entry);
    if (!e)
        return nullptr;
    return CTaskComplexTaskList::NextStep(e->steps, e->repeatMode, stepIndex, passCount);
}

// Following group orders

CTaskComplexFollowGroupOrders::~CTaskComplexFollowGroupOrders()
{
    if (ped)
        ped->UntrackPointer(&ped);
    ped = nullptr;
}

CPedSquad* CTaskComplexFollowGroupOrders::Squad() const
{
    return squadIndex >= 0 && squadIndex < static_cast<int32_t>(std::size(CPedSquad::squadTable)) ? &CPedSquad::squadTable[squadIndex]
                                                                                       : nullptr;
}

void CTaskComplexFollowGroupOrders::TrackPed(CPedEntity* runner)
{
    if (ped == runner)
        return;
    // Tracking is registered under the address of this field, so it is withdrawn from the old ped
    // before the field takes a new one.
    if (ped)
        ped->UntrackPointer(&ped);
    ped = runner ? runner->TrackPointer(&ped) : nullptr;
}

CTask* CTaskComplexFollowGroupOrders::CopyOrder(CPedEntity* runner)
{
    CPedSquad* squad = Squad();
    CTask* order = squad ? squad->orders.PrimaryTaskFor(runner) : nullptr;
    // Remembers the template, not the copy, because FollowPrimaryOrder compares against what the
    // squad hands out.
    currentOrder = order;
    currentOrderType = order ? order->GetTypeId() : kNoOrderType;
    return CopyOf(order);
}

CTask* CTaskComplexFollowGroupOrders::MakeFirstChild(CPedEntity* runner)
{
    TrackPed(runner);
    return CopyOrder(runner);
}

CTask* CTaskComplexFollowGroupOrders::MakeNextChild(CPedEntity* runner)
{
    // The squad is told to forget the finished child before it is asked again, so that its next
    // answer can take this into account.
    if (CPedSquad* squad = Squad())
        squad->orders.ForgetTask(runner, child);
    return CopyOrder(runner);
}

CTask* CTaskComplexFollowGroupOrders::SuperviseChild(CPedEntity* runner)
{
    ApplySecondaryOrder(runner);
    return FollowPrimaryOrder(runner);
}

void CTaskComplexFollowGroupOrders::ApplySecondaryOrder(CPedEntity* runner)
{
    CPedSquad* squad = Squad();
    if (!squad || !runner->mind)
        return;
    CPedTaskManager& tasks = runner->mind->taskManager;
    CTask* order = squad->orders.SecondaryTaskFor(runner);
    const int32_t slot = squad->orders.SecondarySlotFor(runner);

    // An empty slot while the squad still gives the same order means the copy ran out. If the
    // order has changed as well, the code below handles it as a replacement.
    if (currentSecondaryOrder && !tasks.GetSecondary(secondarySlot) && order == currentSecondaryOrder) {
        // The ped's secondary task has finished: the order is done.
        squad->orders.ForgetTask(runner, currentSecondaryOrder);
        currentSecondaryOrder = nullptr;
        secondarySlot = -1;
        return;
    }
    if (order == currentSecondaryOrder)
        return;
    // The old order may sit in a different slot from the new one, so it is asked to stop
    // separately, and its answer is not waited for.
    if (CTask* previous = tasks.GetSecondary(secondarySlot))
        previous->RequestAbort(runner, ABORT_URGENCY_ASK, nullptr);
    CTask* occupant = tasks.GetSecondary(slot);
    // If the occupant refuses, the remembered order and slot stay unchanged, so the next call sees
    // the same difference and tries again.
    if (occupant && !occupant->RequestAbort(runner, ABORT_URGENCY_URGENT, nullptr))
        return;
    currentSecondaryOrder = order;
    secondarySlot = slot;
    if (order)
        tasks.AssignSecondary(order->Duplicate(), slot);
}

CTask* CTaskComplexFollowGroupOrders::FollowPrimaryOrder(CPedEntity* runner)
{
    CPedSquad* squad = Squad();
    CTask* order = squad ? squad->orders.PrimaryTaskFor(runner) : nullptr;
    // The type is compared along with the pointer, since a different kind of order could come to
    // occupy the same address.
    if (order && order == currentOrder && order->GetTypeId() == currentOrderType)
        return child;
    // A child that refuses keeps running and the remembered order is left alone, so the switch is
    // attempted again at the next supervision. With no order from the squad, a child that yields
    // is followed by null.
    if (child && !child->RequestAbort(runner, ABORT_URGENCY_URGENT, nullptr))
        return child;
    currentOrder = order;
    currentOrderType = order ? order->GetTypeId() : kNoOrderType;
    return CopyOf(order);
}

bool CTaskComplexFollowGroupOrders::RequestAbort(CPedEntity* runner, AbortUrgency urgency, const CEvent* event)
{
    if (urgency == ABORT_URGENCY_IMMEDIATE) {
        CPedSquad* squad = Squad();
        // The templates belong to the squad and may have been deleted meanwhile, so a pointer is
        // passed on only if its block is still in the pool. Milder urgencies skip this and leave
        // the orders standing.
        if (squad && currentOrder && CTask::IsInPool(currentOrder))
            squad->orders.ForgetTask(runner, currentOrder);
        currentOrder = nullptr;
        if (squad && currentSecondaryOrder && CTask::IsInPool(currentSecondaryOrder))
            squad->orders.ForgetTask(runner, currentSecondaryOrder);
        currentSecondaryOrder = nullptr;
    }
    return CTaskComplex::RequestAbort(runner, urgency, event);
}

void CTaskComplexFollowGroupOrders::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 243))
        return;
    // The current orders are not written, as they are pointers to the squad's templates; the squad
    // index is what leads back to them.
    CTaskSaveRecord::WritePedHandle(static_cast<const CPedEntity*>(ped));
    CTaskSaveRecord::WriteI32(squadIndex);
    CTaskSaveRecord::WriteU8(leaderFlag);
}
