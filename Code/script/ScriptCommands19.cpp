#include "Code/script/ScriptThread.h"

#include <algorithm>
#include <cstring>
#include <numbers>

#include "Code/Core/EntityPools.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/Quaternion.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/audio/AudioSystem.h"
#include "Code/gameplay/Shops.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/TextTable.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/CarRecordings.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptPedTasks.h"
#include "Code/tasks/ApproachAndFollowTasks.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/AttractorApproachTasks.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/JetpackTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/ScriptBrainTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/TrainEntity.h"
#include "Code/vehicles/TrainService.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/PostProcessing.h"

namespace {

// The command whose sequences the progress query asks the task status table about.
constexpr int32_t kBlock19PlaySequenceCommand = 1560;
constexpr int32_t kBlock19TaskListType = 244;
constexpr int32_t kBlock19UseTaskListType = 275;
constexpr float kBlock19JetpackValue = 10.0f;
constexpr int32_t kBlock19FetchAnimBlock = 81;
// Going to a point and facing a heading: a walk that settles on the point, then standing there.
constexpr int32_t kBlock19FaceWalk = 4;
constexpr float kBlock19FaceSlowDown = 0.5f;
constexpr float kBlock19FaceDefaultRadius = 0.1f;
constexpr uint32_t kBlock19PlayerRecruitBlocked = 1u << 8;
constexpr uint64_t kBlock19PedFlag3Bit5 = 1ull << 5;
// The pad's script lock of the fire and aim controls.
constexpr int32_t kBlock19FireLock = 3;
constexpr int32_t kBlock19TrainPhysicsClass = 6;

CTrainEntity* Block19Train(int32_t handle)
{
    CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(handle);
    return vehicle && vehicle->physicsClass == kBlock19TrainPhysicsClass ? static_cast<CTrainEntity*>(vehicle)
                                                                           : nullptr;
}

// The step index of a task that plays a sequence, or -1 for any other task.
int32_t Block19StepIndex(const CTask* task)
{
    if (!task)
        return -1;
    if (task->GetTypeId() == kBlock19UseTaskListType)
        return static_cast<const CTaskComplexUseScriptTaskList*>(task)->stepIndex;
    if (task->GetTypeId() == kBlock19TaskListType)
        return static_cast<const CTaskComplexTaskList*>(task)->stepIndex;
    return -1;
}

// Breaks the tow link of the vehicle that the tower pulls.
void Block19ReleaseTowed(CVehicleEntity* tower)
{
    if (tower && tower->towed)
        tower->towed->DetachFromTower(true);
}

// The rotation of the entity's drawable frame as a quaternion; false without a drawable.
bool Block19ReadRotation(CWorldEntity* entity, CQuaternion* q)
{
    SgMatrix* frame = entity ? entity->DrawableFrameMatrix() : nullptr;
    if (!frame)
        return false;
    CPlacementMatrix m;
    m.BindTo(frame, 0);
    *q = CQuaternion::FromMatrix(m);
    return true;
}

// Turns the entity to the quaternion's rotation; its position stays.
void Block19WriteRotation(CWorldEntity* entity, const CQuaternion& q)
{
    const CVec3 position = entity->GetPosition();
    CPlacementMatrix m;
    m.MakeIdentity();
    QuaternionToMatrix(q, m);
    m.position = position;
    entity->AdoptMatrix(m);
    entity->SetPosition(position);
    entity->WritePlacementToRenderObject();
}

// The rhythm-track event `which` asks for: (time, kind), with the count; all -1 while nothing plays.
void Block19RhythmEvent(int32_t which, int32_t* time, int32_t* kind, int32_t* count)
{
    const CRhythmTrackInfo& info = CAudioSystem::GetRhythmTrackInfo();
    *time = *kind = *count = -1;
    if (!info.playing)
        return;
    *count = info.count;
    int32_t place = CRhythmTrackInfo::Place(which);
    if (which == 0) {
        const int32_t passed = CRhythmTrackInfo::Place(-1), next = CRhythmTrackInfo::Place(1);
        const int64_t passedTime = info.times[passed], nextTime = info.times[next];
        const bool takePassed = nextTime != 0 && info.count != 0 &&
                                (passedTime < 0 ? -passedTime : passedTime) < (nextTime < 0 ? -nextTime : nextTime);
        place = takePassed ? passed : next;
        if (takePassed)
            --*count;
    }
    if (place < 0)
        return;
    *time = info.times[place];
    *kind = info.kinds[place];
}

// Stores an 8-character label at a variable; a variable of 4 bytes at the end of its memory takes only those.
void Block19StoreLabel(const CScriptThread& thread, void* variable, const char* label)
{
    const auto at = reinterpret_cast<uintptr_t>(variable);
    size_t room = 8;
    const auto clip = [&](const void* memory, size_t size) {
        const auto begin = reinterpret_cast<uintptr_t>(memory);
        if (at >= begin && at < begin + size)
            room = std::min<size_t>(room, begin + size - at);
    };
    clip(ScriptSpace, sizeof ScriptSpace);
    clip(MissionLocals, sizeof MissionLocals);
    clip(thread.locals, sizeof thread.locals);
    std::memcpy(variable, label, room);
}

} // namespace

int8_t CScriptThread::HandleOpcodeBlock19(int32_t op)
{
    switch (op) {
    // Opcodes 1900 to 1949.

    // ---

    // Opcodes 1950 to 1999.
    case 1954:
    case 1962:
    case 1965:
    case 1966:
    case 1970:
    case 1973:
    case 1974:
    case 1975:
    case 1976:
    case 1978:
    case 1986:
    case 1992:
    case 1994:
    case 1998:
    case 1999:
        return 0;
    case 1950:
    case 1951:
        CScriptEngine::playerModeWord = op == 1950 ? 2 : 0;
        CPostProcessing::activitySwitch = op == 1951 ? 1 : 0;
        return 0;
    case 1952: {
        ReadParameters(4);
        const int32_t entry = CScriptEngine::HandleToIndex(ScriptParams[1].i, 4);
        if (entry < 0)
            return 0;
        auto* task = new CTaskComplexUseScriptTaskList(entry);
        task->stepIndex = ScriptParams[2].i;
        task->nestedStartStep = ScriptParams[3].i;
        GivePedTask(ScriptParams[0].i, task, op);
        return 0;
    }
    case 1953:
        ReadParameters(1);
        CScriptEngine::carEntryMoveState = ScriptParams[0].i;
        return 0;
    case 1955: {
        ReadParameters(4);
        CPedEntity* target = CEntityPools::PedFromHandle(ScriptParams[1].i);
        if (target)
            GivePedTask(ScriptParams[0].i, new CTaskComplexApproachAndAim(target, ScriptParams[2].f, ScriptParams[3].f),
                        op);
        return 0;
    }
    case 1956: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        int32_t step = -1, nested = -1;
        if (ped && CScriptTaskStatusTable::StatusOf(ped, kBlock19PlaySequenceCommand) !=
                       CScriptTaskStatusEntry::kWaitingOrder && ped->mind) {
            if (const CTask* task = ped->mind->taskManager.GetPrimary(CPedTaskManager::kSlotPrimaryTask)) {
                step = Block19StepIndex(task);
                const CTask* sub = task->GetChild();
                if (sub && sub->GetTypeId() == kBlock19UseTaskListType)
                    nested = Block19StepIndex(sub);
            }
        }
        ScriptParams[0].i = step;
        ScriptParams[1].i = nested;
        WriteParameters(2);
        return 0;
    }
    case 1957: {
        ReadParameters(3);
        if (CPedEntity* target = CEntityPools::PedFromHandle(ScriptParams[1].i))
            GivePedTask(ScriptParams[0].i, new CTaskComplexAttackPed(target, ScriptParams[2].i, 0, 0, 0, 1), op);
        return 0;
    }
    case 1959:
        ReadParameters(1);
        GivePedTask(ScriptParams[0].i, new CTaskSimpleJetpackFlight(nullptr, 0, nullptr, kBlock19JetpackValue), op);
        return 0;
    case 1960:
        ReadParameters(1);
        CObjectEntity::eastMissileSitesHeld = ScriptParams[0].i == 0 ? 1 : 0;
        return 0;
    case 1961: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        const int32_t light = ped ? CScriptEngine::FindSearchlightHoldingEntity(ped) : -1;
        ScriptParams[0].i = light;
        WriteParameters(1);
        UpdateCompareFlag(light != -1);
        return 0;
    }
    case 1963: {
        ReadParameters(2);
        const CVehicleEntity* tower = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        const CVehicleEntity* towed = CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        bool result;
        if (tower)
            result = towed ? tower->towed == towed : tower->towed != nullptr;
        else
            result = towed && towed->tower != nullptr;
        UpdateCompareFlag(result);
        return 0;
    }
    case 1964: {
        ReadParameters(2);
        if (CVehicleEntity* tower = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            Block19ReleaseTowed(tower);
        else if (CVehicleEntity* towed = CEntityPools::VehicleFromHandle(ScriptParams[1].i))
            Block19ReleaseTowed(towed->tower);
        return 0;
    }
    case 1967: {
        ReadParameters(1);
        const int32_t squad = CPlayerRecord::Get(ScriptParams[0].i).playerData.squadIndex;
        ScriptParams[0].i = CScriptEngine::GetHandle(squad, 8);
        WriteParameters(1);
        return 0;
    }
    case 1968: {
        char name[9] = {};
        std::memcpy(name, CShops::lastShopLoaded, 8);
        AsciiToUpper(name);
        Block19StoreLabel(*this, GetVariablePointer(), name);
        return 0;
    }
    case 1969: {
        ReadParameters(1);
        Block19RhythmEvent(ScriptParams[0].i, &ScriptParams[0].i, &ScriptParams[1].i, &ScriptParams[2].i);
        WriteParameters(3);
        return 0;
    }
    case 1971: {
        ReadParameters(2);
        if (const int32_t squad = CScriptEngine::HandleToIndex(ScriptParams[0].i, 8); squad >= 0)
            CPedSquad::squadTable[squad].SetDefaultTaskAllocator(ScriptParams[1].i);
        return 0;
    }
    case 1972: {
        ReadParameters(2);
        uint32_t& flags = CPlayerRecord::Get(ScriptParams[0].i).playerData.flags;
        flags = ScriptParams[1].i != 0 ? flags & ~kBlock19PlayerRecruitBlocked : flags | kBlock19PlayerRecruitBlocked;
        return 0;
    }
    case 1979: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            vehicle->scriptValueByte = static_cast<uint8_t>(ScriptParams[1].i);
        return 0;
    }
    case 1980: {
        ReadParameters(2);
        const int32_t decision = ScriptParams[1].i;
        const int32_t slot = decision == -1 ? -1 : CScriptEngine::HandleToIndex(decision, 7);
        if (decision != -1 && slot < 0)
            return 0;
        if (ScriptParams[0].i == -1) {
            CScriptPedTasks::AddToOpenSequence(new CTaskSimpleSetDecisionTable(slot));
        } else if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i); ped && ped->mind) {
            ped->mind->SetDecisionTable(slot);
        }
        return 0;
    }
    case 1981:
    case 1982: {
        ReadParameters(1);
        if (CTrainEntity* carriage = Block19Train(ScriptParams[0].i)) {
            if (op == 1981)
                CTrainService::DeleteTrain(carriage);
            else
                CTrainService::ReleaseMissionTrain(carriage);
        }
        return 0;
    }
    case 1983:
        ReadParameters(2);
        CRadarMap::SetBlipAlwaysVisible(ScriptParams[0].i, ScriptParams[1].i != 0);
        return 0;
    case 1984:
        ReadParameters(1);
        CCarRecordings::RequestRecording(ScriptParams[0].i);
        return 0;
    case 1985:
        ReadParameters(1);
        UpdateCompareFlag(CCarRecordings::IsRecordingLoaded(ScriptParams[0].i));
        return 0;
    case 1987:
    case 1989: {
        ReadParameters(1);
        CWorldEntity* entity = op == 1987 ? static_cast<CWorldEntity*>(CEntityPools::ObjectFromHandle(ScriptParams[0].i))
                                          : CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        CQuaternion q(0.0f, 0.0f, 0.0f, 1.0f);
        Block19ReadRotation(entity, &q);
        ScriptParams[0].f = q.x;
        ScriptParams[1].f = q.y;
        ScriptParams[2].f = q.z;
        ScriptParams[3].f = q.w;
        WriteParameters(4);
        return 0;
    }
    case 1988:
    case 1990: {
        ReadParameters(5);
        CWorldEntity* entity = op == 1988 ? static_cast<CWorldEntity*>(CEntityPools::ObjectFromHandle(ScriptParams[0].i))
                                          : CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (entity)
            Block19WriteRotation(entity,
                                 CQuaternion(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f, ScriptParams[4].f));
        return 0;
    }
    case 1991: {
        ReadParameters(4);
        if (CTrainEntity* carriage = Block19Train(ScriptParams[0].i))
            CTrainService::PlaceTrainAt(carriage, ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        return 0;
    }
    case 1993: {
        ReadParameters(2);
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[1].i))
            GivePedTask(ScriptParams[0].i, new CTaskComplexFetchObject(object, kBlock19FetchAnimBlock), op);
        return 0;
    }
    case 1995: {
        ReadParameters(2);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            ped->pedFlags3 = ScriptParams[1].i != 0 ? ped->pedFlags3 & ~kBlock19PedFlag3Bit5
                                                    : ped->pedFlags3 | kBlock19PedFlag3Bit5;
        return 0;
    }
    case 1996: {
        ReadParameters(2);
        // Only the two players have pads.
        const int32_t pad = ScriptParams[0].i;
        if (pad == 0 || pad == 1)
            CControlPad::ForPlayer(pad)->scriptLocks[kBlock19FireLock] = ScriptParams[1].i == 0 ? 1 : 0;
        return 0;
    }
    case 1997: {
        ReadParameters(6);
        const CVec3 point(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        const float heading = ScriptParams[4].f * std::numbers::pi_v<float> / 180.0f;
        const float radius = ScriptParams[5].f < 0.0f ? kBlock19FaceDefaultRadius : ScriptParams[5].f;
        auto* list = new CTaskComplexTaskList;
        list->AddStep(new CTaskComplexReachPointAndWait(kBlock19FaceWalk, point, false, true, 0.0f,
                                                        kBlock19FaceSlowDown));
        list->AddStep(new CTaskSimpleSlideIntoPlace(point, heading, radius));
        GivePedTask(ScriptParams[0].i, list, op);
        return 0;
    }

    // ---

    // INTERIM: the commands of opcodes 1900 to 1999 that have no case yet.
    default:
        return -1;
    }
}
