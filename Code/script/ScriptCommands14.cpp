#include <cstdint>
#include <cstring>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/ZoneMap.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/OnscreenCounters.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/HudDisplay.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/GamePlugins.h"
#include "Code/script/ScriptArithmetic.h"
#include "Code/script/ScriptCardShoe.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptGeometry.h"
#include "Code/script/ScriptThread.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/worldfx/FxSystem.h"

namespace {

constexpr int32_t kBlock14LabelLength = 8;
constexpr int32_t kBlock14DataBlockBytes = 128;
constexpr int32_t kBlock14ZoneSecondName = 2;
constexpr int32_t kBlock14PedFlag26 = 26;
// Render object type 2 is a clump.
constexpr uint8_t kBlock14ClumpObject = 2;

bool Block14Within(const uint8_t* at, int32_t bytes, const void* start, size_t size)
{
    const uintptr_t p = reinterpret_cast<uintptr_t>(at), base = reinterpret_cast<uintptr_t>(start);
    return p >= base && p - base <= size && static_cast<size_t>(bytes) <= size - (p - base);
}

// The 8 bytes of the label variable the next operand names; a plain variable holds the label in it and the slot
// after it. Null (the thread stops) when they leave the thread's variables.
uint8_t* Block14LabelVariable(CScriptThread* thread)
{
    auto* var = static_cast<uint8_t*>(thread->GetVariablePointer());
    if (thread->scriptError)
        return nullptr;
    if (Block14Within(var, kBlock14LabelLength, ScriptSpace, sizeof(ScriptSpace)) ||
        Block14Within(var, kBlock14LabelLength, MissionLocals, sizeof(MissionLocals)) ||
        Block14Within(var, kBlock14LabelLength, thread->locals, sizeof(thread->locals)))
        return var;
    thread->ScriptError("a label variable that leaves the thread's variables");
    return nullptr;
}

// 0 lets the entity run without the collision around it; otherwise a mission's entity is frozen until that
// collision and the placements there are loaded.
void Block14CollisionWait(CPhysicalEntity* entity, bool wait, bool mission)
{
    if (!wait) {
        entity->m_physicalFlags |= PHYS_NO_COLLISION_WAIT;
        if (entity->HasFlag(ENTITY_FLAG_AT_REST_HARD)) {
            entity->m_flags &= ~ENTITY_FLAG_AT_REST_HARD;
            if (!entity->HasFlag(ENTITY_FLAG_AT_REST))
                entity->JoinMovingList();
        }
        return;
    }
    entity->m_physicalFlags &= ~static_cast<uint32_t>(PHYS_NO_COLLISION_WAIT);
    if (!mission)
        return;
    // A ped in a vehicle is out of the world and stays out.
    const bool inWorld = entity->m_sectorLinks != nullptr;
    if (inWorld)
        CWorldGrid::RemoveEntity(entity);
    entity->m_flags |= ENTITY_FLAG_AT_REST_HARD;
    if (inWorld)
        CWorldGrid::AddEntity(entity);
}

// An object at rest starts moving again.
void Block14Wake(CObjectEntity* object)
{
    if (!object->HasFlag(ENTITY_FLAG_AT_REST))
        return;
    object->SetAtRest(false);
    object->JoinMovingList();
}

void Block14SetVehicleAlpha(CVehicleEntity* vehicle, int32_t alpha)
{
    SgObject* drawable = vehicle->m_renderObject;
    if (drawable && *reinterpret_cast<const uint8_t*>(drawable) == kBlock14ClumpObject)
        SetClumpAlpha(reinterpret_cast<SgClump*>(drawable), alpha);
}

} // namespace

int8_t CScriptThread::HandleOpcodeBlock14(int32_t op)
{
    switch (op) {
    // Radar, statistics, zone and collision switches, object motion, cards, labels, geometry and the gun flash.
    case 1403:
    case 1405:
    case 1407:
    case 1413:
    case 1421:
    case 1422:
    case 1425:
    case 1426:
    case 1435:
    case 1457:
    case 1458:
    case 1459:
    case 1461:
    case 1463:
    case 1464:
        return 0;
    case 1406:
        ReadParameters(1);
        CScriptEngine::interiorRadar = ScriptParams[0].i != 0 ? 1 : 0;
        return 0;
    case 1409:
        ReadParameters(1);
        CHudDisplay::radarHidden = ScriptParams[0].i == 0 ? 1 : 0;
        return 0;
    case 1410:
        ReadParameters(2);
        CStatTracker::SetIfLessAlt(ScriptParams[0].i, script_arith::Truncate(ScriptParams[1].f));
        return 0;
    case 1411: {
        ReadParameters(1);
        const CVec3 at = CPlayerRecord::Get(ScriptParams[0].i).GetRecordPosition();
        char zone[kBlock14LabelLength] = {};
        ReadTextLabel(zone, kBlock14LabelLength);
        uint64_t name;
        std::memcpy(&name, zone, sizeof(name));
        UpdateCompareFlag(CZoneMap::IsPointInZone(at, name, kBlock14ZoneSecondName));
        return 0;
    }
    case 1415:
    case 1416: {
        ReadParameters(2);
        CPhysicalEntity* entity = nullptr;
        if (op == 1415)
            entity = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        else
            entity = CEntityPools::PedFromHandle(ScriptParams[0].i);
        if (entity)
            Block14CollisionWait(entity, ScriptParams[1].i != 0, isMission != 0);
        return 0;
    }
    case 1418: {
        ReadParameters(6);
        const CVec3 from(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f);
        CVec3 direction = CVec3(ScriptParams[3].f, ScriptParams[4].f, ScriptParams[5].f) - from;
        direction.MakeUnit();
        CDynamicLights::QueueLight(0, from, CVec3(0.0f, 0.0f, 0.0f), 5.0f, 1.0f, 0.8f, 0.0f, 0);
        CFxSystem::AddGunFlashAt(nullptr, from, direction, true);
        return 0;
    }
    case 1420:
        ScriptParams[0].i = script_arith::Truncate(CStatTracker::GetCompletionPercent());
        WriteParameters(1);
        return 0;
    case 1428: {
        ReadParameters(2);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            Block14SetVehicleAlpha(vehicle, ScriptParams[1].i);
        return 0;
    }
    case 1429:
        CStatTracker::AddValue(147, 1.0f);
        CStatTracker::AddValue(177, CStatTracker::ReadValue(176));
        CStatTracker::WriteValue(176, 0.0f);
        CScriptEngine::missionPassedTime = CFrameClock::gameTimeMs;
        return 0;
    case 1430:
        ReadParameters(1);
        UpdateCompareFlag(false);
        return 0;
    case 1431: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(ped && ped->HasPedFlag(kBlock14PedFlag26));
        return 0;
    }
    case 1434:
        UpdateCompareFlag(false);
        return 0;
    case 1436: {
        const uint16_t variable = GetGlobalVarOffset();
        ReadParameters(1);
        COnscreenCounters::SetCounterFlag(variable, ScriptParams[0].i != 0 ? 1 : 0);
        return 0;
    }
    case 1437:
        ReadParameters(1);
        CScriptCardShoe::Shuffle(ScriptParams[0].i);
        return 0;
    case 1438:
        ScriptParams[0].i = CScriptCardShoe::Deal();
        WriteParameters(1);
        return 0;
    case 1439:
    case 1446:
    case 1448: {
        ReadParameters(1);
        CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        CVec3 value(0.0f, 0.0f, 0.0f);
        if (object && op == 1446)
            value = MultiplyDirectionTransposed(object->turnSpeed, object->GetFullMatrix()) * 50.0f;
        else if (object)
            value = object->moveSpeed * 50.0f;
        if (op == 1448) {
            ScriptParams[0].f = value.Length();
            WriteParameters(1);
            return 0;
        }
        ScriptParams[0].f = value.x;
        ScriptParams[1].f = value.y;
        ScriptParams[2].f = value.z;
        WriteParameters(3);
        return 0;
    }
    case 1440:
        UpdateCompareFlag(CGameCamera::scriptTestedState != 0);
        return 0;
    case 1441:
    case 1442: {
        ReadParameters(4);
        CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        if (!object)
            return 0;
        const CVec3 spin(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        const CPlacementMatrix& m = object->GetFullMatrix();
        if (op == 1441)
            object->turnSpeed += MultiplyDirection(m, spin / 50.0f);
        else
            object->turnSpeed = MultiplyDirection(m, spin * CFrameClock::timeStep) / 50.0f;
        Block14Wake(object);
        return 0;
    }
    case 1443: {
        ReadParameters(1);
        const CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        UpdateCompareFlag(object && (object->HasFlag(ENTITY_FLAG_AT_REST) || object->HasFlag(ENTITY_FLAG_AT_REST_HARD)));
        return 0;
    }
    case 1444:
        ReadParameters(4);
        ScriptParams[0].f =
            script_geometry::AngleBetween2D(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f);
        WriteParameters(1);
        return 0;
    case 1445:
        ReadParameters(8);
        UpdateCompareFlag(script_geometry::RectanglesOverlap(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f,
                                                             ScriptParams[3].f, ScriptParams[4].f, ScriptParams[5].f,
                                                             ScriptParams[6].f, ScriptParams[7].f));
        return 0;
    case 1447: {
        ReadParameters(4);
        CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i);
        if (!object || object->HasFlag(ENTITY_FLAG_AT_REST))
            return 0;
        const CVec3 push = CVec3(ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f) *
                           (CFrameClock::timeStep * 0.02f);
        object->moveSpeed += script_geometry::PushAlongMotion(object->moveSpeed, push);
        return 0;
    }
    case 1449:
    case 1450: {
        uint8_t* var = Block14LabelVariable(this);
        char label[kBlock14LabelLength] = {};
        ReadTextLabel(label, kBlock14LabelLength);
        if (var)
            std::memcpy(var, label, kBlock14LabelLength);
        return 0;
    }
    case 1453:
    case 1454: {
        const uint8_t* var = Block14LabelVariable(this);
        char label[kBlock14LabelLength] = {};
        ReadTextLabel(label, kBlock14LabelLength);
        UpdateCompareFlag(var && std::strncmp(reinterpret_cast<const char*>(var), label, kBlock14LabelLength) == 0);
        return 0;
    }
    case 1456: {
        ReadParameters(8);
        float x, y;
        const bool crossing = script_geometry::SegmentIntersection(
            ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f, ScriptParams[3].f, ScriptParams[4].f,
            ScriptParams[5].f, ScriptParams[6].f, ScriptParams[7].f, &x, &y);
        UpdateCompareFlag(crossing);
        ScriptParams[0].f = x;
        ScriptParams[1].f = y;
        WriteParameters(2);
        return 0;
    }
    case 1462:
        if (HasCode(kBlock14DataBlockBytes))
            ip += kBlock14DataBlockBytes;
        return 0;

    // ---

    // The first ped task commands.

    // ---

    // INTERIM: the commands of opcodes 1400 to 1499 that have no case yet.
    default:
        return -1;
    }
}
