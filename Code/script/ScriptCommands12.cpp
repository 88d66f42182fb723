#include "Code/Core/EntityPools.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/gameplay/PoliceSpawnAreas.h"
#include "Code/gameplay/RopeManager.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/tasks/AbseilTasks.h"
#include "Code/tasks/HoldStillTasks.h"

int8_t CScriptThread::HandleOpcodeBlock12(int32_t op)
{
    switch (op) {
    case 1272: {
        // A police spawn area: its type, two corners, and the start and target points of two approaches.
        ReadParameters(13);
        const ScriptParam* p = ScriptParams;
        CPoliceSpawnAreas::AddArea(static_cast<uint8_t>(p[0].i), p[1].f, p[2].f, p[3].f, p[4].f, p[5].f, p[6].f,
                                   p[7].f, p[8].f, p[9].f, p[10].f, p[11].f, p[12].f);
        return 0;
    }
    case 1281: {
        // The player's drive-by switch.
        ReadParameters(2);
        const int32_t player = ScriptParams[0].i;
        if (player == 0 || player == 1)
            CPlayerRecord::Get(player).weaponsInVehicles = ScriptParams[1].i != 0 ? 1 : 0;
        return 0;
    }
    case 1283: {
        // A mission ped that comes down a new script rope.
        ReadParameters(5);
        const int32_t type = ScriptParams[0].i;
        const int32_t model = CScriptEngine::ModelOperand(ScriptParams[1].i);
        const CVec3 point(ScriptParams[2].f, ScriptParams[3].f, ScriptParams[4].f);
        const int32_t rope = CRopeManager::CreateScriptRope(point);
        CPedEntity* ped = CPedSpawner::CreatePed(type, model, point, true);
        if (!ped) {
            // No ped for the type or a full pool: the rope goes again and the result names no ped.
            if (rope >= 0)
                CRopeManager::RemoveRope(CRopeManager::FindRopeForEntity(static_cast<uintptr_t>(rope)));
            ScriptParams[0].i = -1;
            WriteParameters(1);
            return 0;
        }
        if (ped->mind) {
            CTask* abseil = new CTaskComplexAbseil(static_cast<uintptr_t>(static_cast<intptr_t>(rope)));
            if (abseil) {
                ped->mind->taskManager.AssignPrimary(abseil, 3);
                const int32_t entry = CScriptTaskStatusTable::FirstFree();
                if (entry >= 0)
                    CScriptTaskStatusTable::entries[entry].SetStartedTask(ped, 1283, abseil);
            }
        }
        ped->SetCreatorKind(PED_CREATOR_MISSION);
        ped->SetPedFlag(31, false);
        if (ped->mind)
            ped->mind->taskManager.AssignPrimary(new CTaskSimpleHoldStill(999999, 1, 0, 8.0f), 4);
        CScriptEngine::RemoveBlockersAt(ped->GetPosition(), ped);
        if (isMission)
            ped->m_flags |= ENTITY_FLAG_AT_REST_HARD;
        ++CPedSpawner::scriptCount;
        const int32_t handle = CEntityPools::PedHandle(ped);
        ScriptParams[0].i = handle;
        WriteParameters(1);
        if (isMission)
            CMissionCleanupList::Add(handle, 2);
        return 0;
    }
    default:
        break;
    }
    // INTERIM: the other commands of opcodes 1200 to 1299; none has a case yet.
    return -1;
}
