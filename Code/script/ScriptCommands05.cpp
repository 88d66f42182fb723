#include "Code/Core/EntityPools.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptResourceList.h"
#include "Code/script/ScriptThread.h"
#include "Code/streaming/ResourceStreamer.h"

int8_t CScriptThread::HandleOpcodeBlock05(int32_t op)
{
    switch (op) {
    case 539: {
        // A garage's target car; a stale car is none.
        char name[9] = {};
        ReadTextLabel(name, 8);
        ReadParameters(1);
        const int32_t garage = CGarageManager::FindByName(name);
        if (garage >= 0)
            CGarageManager::SetTargetCar(garage, CEntityPools::VehicleFromHandle(ScriptParams[0].i));
        return 0;
    }
    case 583: {
        // Request a model, held for the mission and recorded as this thread's.
        ReadParameters(1);
        const int32_t model = CScriptEngine::ModelOperand(ScriptParams[0].i);
        if (model >= 0) {
            CResourceStreamer::RequestResource(model, 12);
            CScriptResourceList::Add(model, 2, this);
        }
        return 0;
    }
    default:
        break;
    }
    // INTERIM: the other commands of opcodes 500 to 599; none has a case yet.
    return -1;
}
