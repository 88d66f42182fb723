#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"

int8_t CScriptThread::HandleOpcodeBlock25(int32_t op)
{
    switch (op) {
    case 2514:
        // The police-response switch.
        ReadParameters(1);
        CScriptEngine::policeResponseOn = ScriptParams[0].i != 0 ? 1 : 0;
        return 0;
    default:
        break;
    }
    // INTERIM: the other commands of opcodes 2500 to 2599; none has a case yet.
    return -1;
}
