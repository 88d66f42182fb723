/*
 * Carries out a further set of script commands, from 659 to 697, covering object creation, radar
 * blips, entity immunities, kill counts, garages and cinema borders. The switch reads operands
 * into the shared ScriptParams array, resolves handles and passes longer work to the helpers above
 * it. Some helpers read their own operands, while SetImmunities expects the caller to have filled
 * ScriptParams already. Results go back through ScriptParams or the compare flag.
 */
#include <cstdint>

#include "Code/Core/EntityPools.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/hud/RadarMap.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptResourceList.h"
#include "Code/script/ScriptThread.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// The immunity flags of the operands from ScriptParams[1] on: bullets, fire, explosions, collisions, melee.
void SetImmunities(CPhysicalEntity* entity)
{
    // The order of this table is the order of the script's operands: entry i belongs to
    // ScriptParams[1 + i]. Changing one without the other would switch the wrong immunity.
    constexpr uint32_t kBits[5] = {PHYS_IMMUNE_TO_BULLETS, PHYS_IMMUNE_TO_FIRE, PHYS_IMMUNE_TO_EXPLOSIONS,
                                   PHYS_IMMUNE_TO_IMPACTS, PHYS_IMMUNE_TO_MELEE};
    for (int32_t i = 0; i < 5; ++i) {
        // Each flag is either set or cleared, so one command replaces all five: operands 1, 0, 0,
        // 0, 1 leave bullets and melee on and the other three off. Flags outside the table are
        // untouched.
        if (ScriptParams[1 + i].i != 0)
            entity->m_physicalFlags |= kBits[i];
        else
            entity->m_physicalFlags &= ~kBits[i];
    }
}

// Changes this single flag and keeps the rest. It takes the common base type so that peds (681)
// and vehicles (682) can share it.
void SetOnlyPlayerHarms(CPhysicalEntity* entity, bool on)
{
    if (on)
        entity->m_physicalFlags |= PHYS_ONLY_PLAYER_HARMS;
    else
        entity->m_physicalFlags &= ~PHYS_ONLY_PLAYER_HARMS;
}

// 667: an object of the model standing at the point, unturned; its handle (-1 when none is made) is written and, in
// a mission thread, it enters the cleanup list.
void CreateObjectAtPoint(CScriptThread* thread)
{
    thread->ReadParameters(4);
    const int32_t model = CScriptEngine::ModelOperand(ScriptParams[0].i);
    const float x = ScriptParams[1].f, y = ScriptParams[2].f;
    // A height of -100 or lower is replaced by the ground height at x and y.
    const float z = ScriptParams[3].f <= -100.0f ? CWorldGrid::GroundHeightAt(x, y) : ScriptParams[3].f;
    // The opacity is set on the model's definition, not on the new object, so it applies to
    // whatever else uses that definition.
    CModelDef* def = CModelDefStore::Get(model);
    if (def)
        def->alpha = 255;
    CObjectEntity* object = def ? CObjectEntity::Create(model) : nullptr;
    // Reached for an unknown model as well as for a failed creation. The -1 must still be written
    // so that the script gets a result.
    if (!object) {
        ScriptParams[0].i = -1;
        thread->WriteParameters(1);
        return;
    }
    // The condition groups as (streamed or has a brain) ? 6 : 2, so either property alone is
    // enough for 6.
    object->ownerKind = thread->isStreamed || thread->brainKind != 255 ? 6 : 2;
    const CVec3 at(x, y, z);
    // An entity keeps its placement either in a matrix or in a compact heading and position, and
    // the one in use must be filled.
    if (object->m_matrix) {
        object->m_matrix->MakeRotationXYZ(0.0f, 0.0f, 0.0f);
        object->m_matrix->position = at;
    } else {
        object->m_placement.heading = 0.0f;
        object->m_placement.position = at;
    }
    // The render side is brought up to date only after the placement is final; doing it earlier
    // would show the object at its old place.
    object->WritePlacementToRenderObject();
    object->SyncRenderFrame();
    if (def->NeedsNoCollision())
        object->SetNonColliding();
    // Blockers are cleared before the object enters the world grid at that spot.
    CScriptEngine::RemoveBlockersAt(at, object);
    CWorldGrid::AddEntity(object);
    const int32_t handle = CEntityPools::ObjectHandle(object);
    ScriptParams[0].i = handle;
    thread->WriteParameters(1);
    // Objects made by other threads are not listed here, so the mission cleanup list does not
    // cover them.
    if (thread->isMission)
        CMissionCleanupList::Add(handle, 3);
}

// 679 and 680: a point blip of the kind, shown on the radar and the map, with its radar icon.
void AddPointBlipWithIcon(CScriptThread* thread, int32_t kind)
{
    thread->ReadParameters(4);
    const float x = ScriptParams[0].f, y = ScriptParams[1].f;
    const float z = ScriptParams[2].f <= -100.0f ? CWorldGrid::GroundHeightAt(x, y) : ScriptParams[2].f;
    // The blip returned here is used for the icon and is also the script's result, written over
    // the x operand.
    const int32_t blip = CRadarMap::AddBlipForPoint(kind, 0, 3, x, y, z, nullptr);
    CRadarMap::SetBlipIcon(blip, ScriptParams[3].i);
    ScriptParams[0].i = blip;
    thread->WriteParameters(1);
}

} // namespace

// Follows the convention of the other block: 0 for a handled number, -1 for any other.
int8_t CScriptThread::HandleOpcodeBlock06(int32_t op)
{
    switch (op) {
    // Reads nothing and answers 0 every time.
    case 659:
        ScriptParams[0].i = 0;
        WriteParameters(1);
        return 0;
    case 660: {
        ReadParameters(2);
        auto* car = dynamic_cast<CCarEntity*>(CEntityPools::VehicleFromHandle(ScriptParams[0].i));
        if (!car)
            return 0;
        // The operand works in reverse: nonzero clears the garage flag and zero sets it.
        if (ScriptParams[1].i != 0)
            car->carFlags = static_cast<uint8_t>(car->carFlags & ~CCarEntity::kCarFlagGarage);
        else
            car->carFlags = static_cast<uint8_t>(car->carFlags | CCarEntity::kCarFlagGarage);
        return 0;
    }
    case 662: {
        ReadParameters(1);
        const int32_t slot = ScriptParams[0].i;
        // Unsigned addition avoids signed overflow for extreme slot values. Slot 3 gives model
        // 292, the number that command 572 recorded when loading it.
        const auto model = static_cast<int32_t>(289u + static_cast<uint32_t>(slot));
        // The entry is removed first, and the model is released only if this thread had one and
        // the slot is 1 to 10.
        if (CScriptResourceList::Remove(model, 2, this) && slot >= 1 && slot <= 10)
            CResourceStreamer::ReleaseSpecialModel(slot - 1);
        return 0;
    }
    case 663:
        ReadParameters(1);
        CKillFrenzy::ClearKillCounts(ScriptParams[0].i);
        return 0;
    case 664:
        ReadParameters(2);
        // The operands are passed in swapped order: a script giving 7 and then 2 calls
        // GetKillCount(2, 7).
        ScriptParams[0].i = CKillFrenzy::GetKillCount(ScriptParams[1].i, ScriptParams[0].i);
        WriteParameters(1);
        return 0;
    case 665:
        CGarageManager::Activate(ReadGarageOperand());
        return 0;
    case 667:
        CreateObjectAtPoint(this);
        return 0;
    case 672: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // A stale ped handle gives false, the same answer as a ped that has not stopped.
        UpdateCompareFlag(ped && CScriptEngine::IsPedStopped(ped));
        return 0;
    }
    case 675:
        ReadParameters(1);
        if (ScriptParams[0].i != 0)
            CGameCamera::StartCinemaBorders();
        else
            CGameCamera::EndCinemaBorders();
        return 0;
    case 676:
    case 677:
        return 0;
    case 679:
        AddPointBlipWithIcon(this, 5);
        return 0;
    case 680:
        AddPointBlipWithIcon(this, 4);
        return 0;
    case 681: {
        ReadParameters(2);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            SetOnlyPlayerHarms(ped, ScriptParams[1].i != 0);
        return 0;
    }
    case 682: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            SetOnlyPlayerHarms(vehicle, ScriptParams[1].i != 0);
        return 0;
    }
    case 683: {
        // One handle and five switches, which SetImmunities then takes from ScriptParams; no other
        // read may come between.
        ReadParameters(6);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            SetImmunities(ped);
        return 0;
    }
    case 684: {
        ReadParameters(6);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            SetImmunities(vehicle);
        return 0;
    }
    case 697:
        CGarageManager::Deactivate(ReadGarageOperand());
        return 0;
    default:
        return -1;
    }
}
