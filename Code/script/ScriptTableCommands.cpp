/*
 * Runs a range of script commands on car recordings, task sequences, attractors, decision tables,
 * statistics and ped squads. RunScriptTableCommand picks a handler by command number, and the
 * handler reads its operands into the shared ScriptParams array. WriteResult answers through the
 * same array, so operands must be copied out or used up before a result is written. Handles are
 * turned into table indices first, and a stale one changes no table entry. What a mission thread
 * creates here is also entered in CMissionCleanupList, and the matching removal command takes it
 * out again.
 */
#include "Code/script/ScriptTableCommands.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/AttractorRegistry.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/CarRecordings.h"
#include "Code/paths/DriveTasks.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/UseAttractorTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/ScriptEffectTable.h"

namespace {

constexpr int32_t kSequenceKind = 4;
constexpr int32_t kAttractorKind = 6;
constexpr int32_t kDecisionKind = 7;
constexpr int32_t kGroupKind = 8;
constexpr int32_t kNoTaskStatus = 7;
constexpr int32_t kSquadFollowerSlots = CPedSquad::kLeaderSlot;
// The leader-in-vehicle responses: the member boards as a passenger, or the squad takes the boarding up.
constexpr int32_t kBoardAsPassenger = 1512;
constexpr int32_t kSquadBoards = 1513;
constexpr int32_t kSquadVehicleFlag = 64 + 25;   // the member already rides along in the squad's vehicle

// The decision files a script may load, by number.
constexpr const char* kDecisionFiles[] = {"m_empty.ped", "m_norm.ped", "m_tough.ped",
                                          "m_weak.ped",  "m_steal.ped", "MISSION.grp"};
// Counted from the array, so the range check in LoadDecisionTable follows when a file is added.
constexpr int32_t kDecisionFileCount = static_cast<int32_t>(sizeof kDecisionFiles / sizeof kDecisionFiles[0]);

// A script attractor: a ped attractor effect of the script kind, its directions at these places of the record.
constexpr uint8_t kAttractorEffectType = 3;
constexpr uint8_t kScriptAttractorKind = 7;
constexpr int32_t kQueueDirectionAt = 16;
constexpr int32_t kUseDirectionAt = 28;
constexpr int32_t kAttractorKindAt = 52;

// The horizontal unit direction a heading in degrees faces.
void SetHeadingDirection(C2dEffect& effect, int32_t offset, float degrees)
{
    // Heading 0 gives (0, 1) and heading 90 gives (-1, 0), so angles turn counter-clockwise from
    // +y.
    const float h = degrees * (3.14159265358979f / 180.0f);
    float x = -std::sin(h), y = std::cos(h);
    const float length = std::sqrt(x * x + y * y);
    if (length > 0.0f) {
        x /= length;
        y /= length;
    }
    // The direction takes three floats in a row from the offset; z is 0 to keep it level.
    effect.SetF32(offset, x);
    effect.SetF32(offset + 4, y);
    effect.SetF32(offset + 8, 0.0f);
}

// Compass 0..7 from the low 16 bits of one draw.
uint8_t RandomCompass() { return static_cast<uint8_t>(GameRandomBelow(8)); }

// Overwrites ScriptParams[0], so the first operand is gone after this call.
void WriteResult(CScriptThread& t, int32_t value)
{
    ScriptParams[0].i = value;
    t.WriteParameters(1);
}

void OpenSequence(CScriptThread& t)
{
    const int32_t index = CScriptTaskListTable::Open(t.isMission != 0);
    if (index < 0) {
        WriteResult(t, -1);
        return;
    }
    // For this kind MakeHandle also marks the slot as in use, so no byte is set here.
    const int32_t handle = CScriptEngine::MakeHandle(index, kSequenceKind);
    WriteResult(t, handle);
    if (t.isMission)
        CMissionCleanupList::Add(handle, CMissionCleanupList::kTaskSequence);
}

// With a stale handle nothing is closed and the open sequence stays open. Close takes no index: it
// ends whichever sequence is being built, while the flag cleared is that of the handle's own
// entry.
void CloseSequence(CScriptThread& t)
{
    t.ReadParameters(1);
    const int32_t index = CScriptEngine::HandleToIndex(ScriptParams[0].i, kSequenceKind);
    if (index < 0)
        return;
    CScriptTaskListTable::openFlags[index] = 0;
    CScriptTaskListTable::Close();
}

void PerformSequence(CScriptThread& t)
{
    t.ReadParameters(2);
    const int32_t index = CScriptEngine::HandleToIndex(ScriptParams[1].i, kSequenceKind);
    if (index < 0)
        return;
    // The task gets the table index, not the steps themselves. 1560 is this command's own number.
    t.GivePedTask(ScriptParams[0].i, new CTaskComplexUseScriptTaskList(index), 1560);
}

void ClearSequence(CScriptThread& t)
{
    t.ReadParameters(1);
    const int32_t handle = ScriptParams[0].i;
    const int32_t index = CScriptEngine::HandleToIndex(handle, kSequenceKind);
    if (index >= 0) {
        CScriptTaskListTable::ClearEntry(index);
        CScriptEngine::taskSequenceSlots[index].inUse = 0;
    }
    // Done even when the handle was stale; otherwise the list would keep an entry for a sequence
    // that is already gone.
    if (t.isMission)
        CMissionCleanupList::Remove(handle, CMissionCleanupList::kTaskSequence);
}

void AddAttractor(CScriptThread& t)
{
    t.ReadParameters(6);
    const float x = ScriptParams[0].f, y = ScriptParams[1].f, z = ScriptParams[2].f;
    const float heading1 = ScriptParams[3].f, heading2 = ScriptParams[4].f;
    // A stale sequence takes no entry.
    const int32_t sequence = CScriptEngine::HandleToIndex(ScriptParams[5].i, kSequenceKind);
    // The sequence is resolved before anything is allocated, so the failure path has nothing to
    // give back.
    const int32_t index = sequence < 0 ? -1 : CScriptEffectTable::Allocate(-1.0f);
    if (index < 0) {
        WriteResult(t, -1);
        return;
    }
    CScriptEffectEntry& entry = CScriptEffectTable::entries[index];
    entry.taskListEntry = sequence;
    C2dEffect& effect = entry.effect;
    effect.position = CVec3(x, y, z);
    effect.type = kAttractorEffectType;
    SetHeadingDirection(effect, kQueueDirectionAt, heading1);
    SetHeadingDirection(effect, kUseDirectionAt, heading2);
    effect.SetByte(kAttractorKindAt, kScriptAttractorKind);
    // MakeHandle does not set this byte for attractors, and without it HandleToIndex would reject
    // the new handle at once. The slot and the effect table entry share one index.
    CScriptEngine::effect2dSlots[index].inUse = 1;
    const int32_t handle = CScriptEngine::MakeHandle(index, kAttractorKind);
    WriteResult(t, handle);
    if (t.isMission)
        CMissionCleanupList::Add(handle, CMissionCleanupList::kEffect2d);
}

void RemoveAttractor(CScriptThread& t)
{
    t.ReadParameters(1);
    const int32_t handle = ScriptParams[0].i;
    if (const int32_t index = CScriptEngine::HandleToIndex(handle, kAttractorKind); index >= 0) {
        // The slot and the effect entry with the same index are released together; the cleared
        // byte turns the handle stale.
        CScriptEngine::effect2dSlots[index].inUse = 0;
        CScriptEffectTable::Free(index);
    }
    if (t.isMission)
        CMissionCleanupList::Remove(handle, CMissionCleanupList::kEffect2d);
}

// The default task of a ped made at an attractor, by the command the script names.
CTask* AttractorPedDefaultTask(int32_t command)
{
    // 1503 means no default task, and the caller then leaves the ped's default slot alone. A
    // number not listed here gives normal roaming.
    switch (command) {
    case 1466:
        return new CTaskSimpleHoldStill(0, 1, 0, 8.0f);
    case 1503:
        return nullptr;
    case 1504:
        return new CTaskComplexRoamCriminal(4, RandomCompass(), true, 0.5f);
    default:
        return new CTaskComplexRoamNormal(4, RandomCompass(), true, 0.5f);
    }
}

void CreatePedAtAttractor(CScriptThread& t)
{
    t.ReadParameters(4);
    const int32_t type = ScriptParams[0].i;
    const int32_t model = CScriptEngine::ModelOperand(ScriptParams[1].i);
    const int32_t index = CScriptEngine::HandleToIndex(ScriptParams[2].i, kAttractorKind);
    const int32_t defaultTask = ScriptParams[3].i;
    // Checked before the ped is made, so a stale attractor leaves no ped behind.
    if (index < 0) {
        WriteResult(t, -1);
        return;
    }
    CPedEntity* ped = CScriptThread::MakePedOfType(type, model);
    if (!ped) {
        WriteResult(t, -1);
        return;
    }
    ped->SetCreatorKind(PED_CREATOR_MISSION);
    ped->SetPedFlag(31, false);
    const C2dEffect* effect = &CScriptEffectTable::entries[index].effect;
    // Placing comes before RemoveBlockersAt, which works around the ped's position and needs the
    // final one.
    PlacePedAtAttractor(effect, nullptr, ped, 0.0f);
    CScriptEngine::RemoveBlockersAt(ped->GetPosition(), ped);
    if (t.isMission)
        ped->m_flags |= ENTITY_FLAG_AT_REST_HARD;
    if (ped->mind) {
        // The default task goes straight into its slot, while using the attractor is posted as an
        // order.
        if (CTask* task = AttractorPedDefaultTask(defaultTask))
            ped->mind->taskManager.AssignPrimary(task, CPedTaskManager::kSlotDefault);
        if (CTask* use = new CTaskComplexUseAttractor(effect, nullptr)) {
            const CEventScriptOrder order(3, use, 0);
            // The status entry must refer to the event that Post returns, because the local order
            // ends with this block. With no free status entry the ped still has its order, but no
            // entry is made for command 1569.
            if (CEvent* posted = ped->mind->eventQueue.Post(order, 0)) {
                const int32_t entry = CScriptTaskStatusTable::FirstFree();
                if (entry >= 0)
                    CScriptTaskStatusTable::entries[entry].SetWaitingOrder(ped, 1569,
                                                                           static_cast<CEventScriptOrder*>(posted));
            }
        }
    }
    t.AddCreatedPed(ped);
}

void LoadDecisionTable(CScriptThread& t)
{
    t.ReadParameters(1);
    const int32_t file = ScriptParams[0].i;
    // Only the six listed files exist.
    const int32_t slot = file >= 0 && file < kDecisionFileCount
                             ? CDecisionTableStore::Instance().Load(kDecisionFiles[file], 0, 1, -1)
                             : -1;
    if (slot < 0) {
        WriteResult(t, -1);
        return;
    }
    const int32_t handle = CScriptEngine::MakeHandle(slot, kDecisionKind);
    WriteResult(t, handle);
    if (t.isMission)
        CMissionCleanupList::Add(handle, CMissionCleanupList::kDecisionTable);
}

void SetPedDecisionTable(CScriptThread& t)
{
    t.ReadParameters(2);
    CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
    const int32_t handle = ScriptParams[1].i;
    // -1 is a valid operand here and is passed on as table index -1. A stale handle also resolves
    // to -1, so the test below tells the two apart by the handle and leaves the ped's table
    // unchanged for the stale one.
    const int32_t index = handle == -1 ? -1 : CScriptEngine::HandleToIndex(handle, kDecisionKind);
    if (!ped || !ped->mind || (handle != -1 && index < 0))
        return;
    ped->mind->SetDecisionTable(index);
}

// Sets perception and sight to the same range; a null ped or one without a mind is skipped.
void SetRanges(CPedEntity* ped, float range)
{
    if (!ped || !ped->mind)
        return;
    ped->mind->SetPerceptionRange(range);
    ped->mind->SetSightRange(range);
}

void SetPedRanges(CScriptThread& t)
{
    t.ReadParameters(2);
    const float range = ScriptParams[1].f;
    if (ScriptParams[0].i != -1) {
        SetRanges(CEntityPools::PedFromHandle(ScriptParams[0].i), range);
        return;
    }
    // Ped -1 stands for the mission peds in the pool at this moment; one created later keeps its
    // own ranges. Without a pool the count is 0 and the loop does nothing.
    const int32_t count = CEntityPools::ms_pedPool ? CEntityPools::ms_pedPool->m_count : 0;
    for (int32_t i = 0; i < count; ++i) {
        auto* ped = static_cast<CPedEntity*>(CEntityPools::PedAt(i));
        if (ped && ped->creatorKind == PED_CREATOR_MISSION)
            SetRanges(ped, range);
    }
}

void SetTextShadow(CScriptThread& t)
{
    t.ReadParameters(5);
    // The shadow goes to the entry at textLineCount, and the count is not raised here. When the
    // table is full, the operands have been read but nothing is written.
    const int32_t at = CScriptEngine::textLineCount;
    if (at < 0 || at >= CScriptEngine::kTextLineCount)
        return;
    CScriptTextLine& line = CScriptEngine::textLines[at];
    // The casts keep the low 8 bits, so 256 becomes 0.
    line.shadowOffset = static_cast<uint8_t>(ScriptParams[0].i);
    line.shadowColour = CColourRgba(static_cast<uint8_t>(ScriptParams[1].i), static_cast<uint8_t>(ScriptParams[2].i),
                                    static_cast<uint8_t>(ScriptParams[3].i), static_cast<uint8_t>(ScriptParams[4].i));
}

void CarPlayback(CScriptThread& t, int32_t op)
{
    // Only 1515 has a second operand, the recording to play. Reading a wrong number of operands
    // would leave the thread at the wrong place in the script.
    t.ReadParameters(op == 1515 ? 2 : 1);
    CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
    switch (op) {
    case 1515:
        if (vehicle)
            CCarRecordings::StartPlayback(vehicle, ScriptParams[1].i, false, false);
        break;
    case 1516:
        // A vehicle that is not playing a recording keeps its drive mission.
        if (vehicle && CCarRecordings::IsPlayingBack(vehicle)) {
            CCarRecordings::StopPlayback(vehicle);
            vehicle->driveState.driveMission = static_cast<int8_t>(-1);   // 255: no mission
        }
        break;
    case 1517:
        if (vehicle)
            CCarRecordings::PausePlayback(vehicle);
        break;
    case 1518:
        if (vehicle)
            CCarRecordings::ResumePlayback(vehicle);
        break;
    default:
        // Command 1550 asks whether playback is running; a vehicle that can't be found answers
        // false.
        t.UpdateCompareFlag(vehicle && CCarRecordings::IsPlayingBack(vehicle));
        break;
    }
}

void SetTargetVehicle(CScriptThread& t, int32_t op)
{
    t.ReadParameters(2);
    CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
    CVehicleEntity* target = CEntityPools::VehicleFromHandle(ScriptParams[1].i);
    if (!vehicle || !target)
        return;
    vehicle->driveState.SetTargetEntity(target);
    // Commands 1521 to 1524 give drive missions 29 to 32; 1523, for example, gives 29 + 2 = 31.
    CScriptEngine::SetDriveMission(vehicle, 29 + (op - 1521));
}

void ChangeStatistic(CScriptThread& t, int32_t op)
{
    t.ReadParameters(2);
    const int32_t stat = ScriptParams[0].i;
    // The commands come in pairs, whole number first and float second. 1571 is 0 steps from the
    // start and reads an int; 1572 is 1 step away and reads a float. A new command in this range
    // has to keep that pattern.
    const bool isFloat = (op - 1571) % 2 == 1;
    const float value = isFloat ? ScriptParams[1].f : static_cast<float>(ScriptParams[1].i);
    int32_t sign = 1;
    switch (op) {
    case 1571:
    case 1572:
        CStatTracker::AddValue(stat, value);
        break;
    case 1573:
    case 1574:
        CStatTracker::SubtractValue(stat, value);
        sign = 0;
        break;
    case 1575:
    case 1576:
        CStatTracker::SetIfGreater(stat, value);
        break;
    // Reached by 1577 and 1578, which set the value outright.
    default:
        CStatTracker::WriteValue(stat, value);
        break;
    }
    // Runs after each of the eight commands; the sign is 0 for a subtraction and 1 for the rest.
    CStatTracker::DisplayStatIncrease(sign, stat, value);
}

void TaskStatus(CScriptThread& t)
{
    t.ReadParameters(2);
    const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
    const int32_t status = ped ? CScriptTaskStatusTable::StatusOf(ped, ScriptParams[1].i) : -1;
    // A ped that can't be found and a negative status both come out as 7, so the script does not
    // see -1 here.
    WriteResult(t, status < 0 ? kNoTaskStatus : status);
}

void CreateGroup(CScriptThread& t)
{
    t.ReadParameters(1);
    const int32_t index = CPedSquad::Allocate();
    if (index < 0) {
        WriteResult(t, -1);
        return;
    }
    CPedSquad& squad = CPedSquad::squadTable[index];
    squad.SetDefaultTaskAllocator(ScriptParams[0].i);
    squad.scriptOwned = 1;
    // Raises the slot's generation, so a handle to an earlier squad in this slot no longer
    // resolves.
    const int32_t handle = CScriptEngine::MakeHandle(index, kGroupKind);
    WriteResult(t, handle);
    if (t.isMission)
        CMissionCleanupList::Add(handle, CMissionCleanupList::kSquad);
}

// Posts the squad's follow-orders task to the ped, in its leader or follower form.
void PostFollowOrders(CPedEntity* ped, int32_t squad, bool leader)
{
    if (!ped->mind)
        return;
    if (CTask* follow = new CTaskComplexFollowGroupOrders(squad, leader ? 1 : 0)) {
        const CEventScriptOrder order(3, follow, 0);
        ped->mind->eventQueue.Post(order, 0);
    }
}

void SetGroupLeader(CScriptThread& t)
{
    t.ReadParameters(2);
    const int32_t index = CScriptEngine::HandleToIndex(ScriptParams[0].i, kGroupKind);
    CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[1].i);
    if (index < 0 || !ped)
        return;
    // A player ped is appointed like any other but gets no follow-orders task.
    if (!ped->IsPlayerType())
        PostFollowOrders(ped, index, true);
    CPedSquad& squad = CPedSquad::squadTable[index];
    squad.AppointLeader(ped);
    squad.Update();
}

// The vehicle the leader sits in, or the one its car-entry secondary task names; null when neither.
CVehicleEntity* LeaderVehicle(const CPedEntity* leader)
{
    if (leader->IsInVehicle() && leader->vehicle)
        return leader->vehicle;
    // Covers a leader who is still on the way into a vehicle. The cast depends on 701 being the
    // type of CTaskComplexCarEntry.
    if (const CTask* entry = leader->mind ? leader->mind->FindSecondaryTask(701) : nullptr)
        return static_cast<const CTaskComplexCarEntry*>(entry)->vehicle;
    return nullptr;
}

bool HasFreePassengerSeat(const CVehicleEntity* vehicle)
{
    // Bounded by the vehicle's own passenger count and also by the seat array, so a larger count
    // can't read past its end.
    for (int32_t seat = 0; seat < vehicle->maxPassengers && seat < CVehicleEntity::kSeats; ++seat)
        if (!vehicle->passengers[seat])
            return true;
    return false;
}

// A new member of a squad whose leader has a vehicle with room: the squad's decision table answers the
// leader-in-vehicle event with the member boarding as a passenger (then riding along to the leader's squad task) or
// with a squad event about the vehicle.
void BoardLeaderVehicle(CPedSquad& squad, CPedEntity* ped, CPedEntity* leader)
{
    CVehicleEntity* vehicle = LeaderVehicle(leader);
    if (!vehicle || !HasFreePassengerSeat(vehicle))
        return;
    CEventKind54 event(vehicle);
    event.ChooseSquadResponse(&squad);
    // ChooseSquadResponse leaves its answer in the event. A response other than the two handled
    // here does nothing.
    if (event.responseTaskType == kBoardAsPassenger) {
        if (CTask* entry = new CTaskComplexCarEntry700(vehicle, 0, false)) {
            squad.orders.SetMemberTask(ped, entry, squad.orders.responseTasks, -1, false);
            // The entry task still belongs to this function after SetMemberTask, so it is deleted
            // here; the same goes for the ride list further down.
            delete entry;
        }
        // The flag lets the ride list be set up once; a member that already has it only gets the
        // boarding task.
        if (ped->HasPedFlag(kSquadVehicleFlag))
            return;
        ped->SetPedFlag(kSquadVehicleFlag, true);
        auto* ride = new CTaskComplexTaskList;
        if (!ride)
            return;
        ride->AddStep(new CTaskSimpleDriveCar(vehicle, nullptr, false));
        // The leader's task stays with the squad, so the list gets a duplicate. It follows the
        // in-vehicle step, which makes the member ride first and then do as the leader does.
        if (const CTask* leaderTask = squad.orders.PrimaryTaskFor(leader))
            ride->AddStep(leaderTask->Duplicate());
        squad.orders.SetMemberTask(ped, ride, squad.orders.defaultTasks, -1, true);
        delete ride;
    } else if (event.responseTaskType == kSquadBoards) {
        if (CEvent* about = new CEventKind54(vehicle)) {
            CEventForGroup wrapper(leader, about);
            squad.TakeEvent(&wrapper);
        }
    }
}

void AddGroupMember(CScriptThread& t)
{
    t.ReadParameters(2);
    const int32_t index = CScriptEngine::HandleToIndex(ScriptParams[0].i, kGroupKind);
    CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[1].i);
    if (index < 0 || !ped)
        return;
    PostFollowOrders(ped, index, false);
    CPedSquad& squad = CPedSquad::squadTable[index];
    CPedEntity* leader = squad.LeaderPed();
    // Makes room before Enlist: once the followers fill the slots below the leader's, one is
    // expelled. This happens for a player leader only; under another leader nobody is put out.
    if (squad.FollowerTotal() > kSquadFollowerSlots - 1 && leader && leader->IsPlayerType())
        squad.ExpelSomeFollowers(1);
    squad.Enlist(ped);
    // The squad's step at once: the member's order entries and its default task.
    squad.Update();
    // Comes after Update, since it writes the member's response and default tasks over what that
    // step has set up. A squad without a leader skips it.
    if (leader)
        BoardLeaderVehicle(squad, ped, leader);
}

void RemoveGroup(CScriptThread& t)
{
    t.ReadParameters(1);
    const int32_t handle = ScriptParams[0].i;
    if (const int32_t index = CScriptEngine::HandleToIndex(handle, kGroupKind); index >= 0) {
        CPedSquad& squad = CPedSquad::squadTable[index];
        const CPedEntity* leader = squad.LeaderPed();
        // A squad led by a player only loses its followers. Any other squad, including one without
        // a leader, is disbanded.
        if (leader && leader->IsPlayerType())
            squad.ExpelFollowers(false);
        else
            CPedSquad::Disband(index);
    }
    // Outside the index test, so the cleanup entry goes even if the squad no longer exists.
    if (t.isMission)
        CMissionCleanupList::Remove(handle, CMissionCleanupList::kSquad);
}

} // namespace

// Gives 0 for a command number handled here and -1 for any other, in which case no operand has
// been read.
int8_t RunScriptTableCommand(CScriptThread& t, int32_t op)
{
    switch (op) {
    case 1503:
    case 1504:
    case 1505:
    case 1507:
    case 1508:
    case 1509:
    case 1510:
    case 1511:
    case 1512:
    case 1514:
    case 1519:
    case 1520:
    case 1544:
    case 1545:
    case 1548:
    case 1552:
    case 1559:
    case 1564:
    case 1567:
    case 1568:
    case 1579:
    case 1580:
    case 1581:
        // These commands are accepted without effect and read no operands.
        return 0;
    case 1513:
        // The operands are unused but still have to be read, so that the thread goes on at the
        // next command. The same holds for the nine of 1590.
        t.ReadParameters(2);
        return 0;
    case 1590:
        t.ReadParameters(9);
        return 0;
    case 1515:
    case 1516:
    case 1517:
    case 1518:
    case 1550:
        CarPlayback(t, op);
        return 0;
    case 1521:
    case 1522:
    case 1523:
    case 1524:
        SetTargetVehicle(t, op);
        return 0;
    case 1542: {
        t.ReadParameters(4);
        const float x1 = ScriptParams[0].f, y1 = ScriptParams[1].f, x2 = ScriptParams[2].f, y2 = ScriptParams[3].f;
        // The script may name the corners in either order, so each axis is sorted: x values 200
        // and -100 give the range -100 to 200.
        CRoadNetwork::SetLoadBox(std::min(x1, x2), std::max(x1, x2), std::min(y1, y2), std::max(y1, y2));
        return 0;
    }
    case 1543:
        CRoadNetwork::ClearLoadBox();
        return 0;
    case 1546:
        LoadDecisionTable(t);
        return 0;
    case 1547:
        SetPedDecisionTable(t);
        return 0;
    case 1549:
        SetTextShadow(t);
        return 0;
    case 1551:
        SetPedRanges(t);
        return 0;
    case 1557:
        OpenSequence(t);
        return 0;
    case 1558:
        CloseSequence(t);
        return 0;
    case 1560:
        PerformSequence(t);
        return 0;
    case 1563:
        ClearSequence(t);
        return 0;
    case 1565:
        AddAttractor(t);
        return 0;
    case 1566:
        RemoveAttractor(t);
        return 0;
    case 1569:
        CreatePedAtAttractor(t);
        return 0;
    case 1571:
    case 1572:
    case 1573:
    case 1574:
    case 1575:
    case 1576:
    case 1577:
    case 1578:
        ChangeStatistic(t, op);
        return 0;
    case 1582:
        TaskStatus(t);
        return 0;
    case 1583:
        CreateGroup(t);
        return 0;
    case 1584:
        SetGroupLeader(t);
        return 0;
    case 1585:
        AddGroupMember(t);
        return 0;
    case 1586:
        RemoveGroup(t);
        return 0;
    default:
        return -1;
    }
}
