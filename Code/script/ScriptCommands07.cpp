#include "Code/gameplay/GarageManager.h"
#include "Code/script/ScriptThread.h"

int8_t CScriptThread::HandleOpcodeBlock07(int32_t op)
{
    switch (op) {
    case 762: {
        char name[9] = {};
        ReadTextLabel(name, 8);
        ReadParameters(1);
        const int32_t garage = CGarageManager::FindByName(name);
        if (garage >= 0)
            CGarageManager::SetType(garage, static_cast<uint8_t>(ScriptParams[0].i));
        return 0;
    }
    default:
        break;
    }
    // INTERIM: the other commands of opcodes 700 to 799; none has a case yet.
    return -1;
}
