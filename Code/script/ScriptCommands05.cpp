#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptResourceList.h"
#include "Code/script/ScriptThread.h"
#include "Code/streaming/ResourceStreamer.h"

int8_t CScriptThread::HandleOpcodeBlock05(int32_t op)
{
    switch (op) {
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
