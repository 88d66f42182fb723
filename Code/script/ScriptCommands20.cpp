#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"

int8_t CScriptThread::HandleOpcodeBlock20(int32_t op)
{
    switch (op) {
    case 2087:
        // The first object hangs from the second; the pair is kept for a restored game.
        ReadParameters(2);
        if (CScriptEngine::AttachObjectToObject(ScriptParams[0].i, ScriptParams[1].i))
            CScriptEngine::RecordObjectPair(ScriptParams[0].i, ScriptParams[1].i);
        return 0;
    default:
        break;
    }
    // INTERIM: the other commands of opcodes 2000 to 2099; none has a case yet.
    return -1;
}
