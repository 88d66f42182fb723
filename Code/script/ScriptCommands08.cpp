#include <cstdint>

#include "Code/Core/EntityPools.h"
#include "Code/Core/WorldEntity.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// A script fire on the entity at its position, spread 0 and strength 1; -1 without an entity.
int32_t StartScriptFireOn(CWorldEntity* entity)
{
    return entity ? CFireRegistry::StartScriptFire(entity->GetPosition(), entity, 0, 1) : -1;
}

} // namespace

int8_t CScriptThread::HandleOpcodeBlock08(int32_t op)
{
    switch (op) {
    case 805:
        ReadParameters(1);
        ScriptParams[0].i = StartScriptFireOn(CEntityPools::VehicleFromHandle(ScriptParams[0].i));
        WriteParameters(1);
        return 0;
    case 806:
        ReadParameters(1);
        ScriptParams[0].i = StartScriptFireOn(CEntityPools::PedFromHandle(ScriptParams[0].i));
        WriteParameters(1);
        return 0;
    default:
        return -1;
    }
}
