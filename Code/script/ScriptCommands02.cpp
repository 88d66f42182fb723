#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"

int8_t CScriptThread::HandleOpcodeBlock02(int32_t op)
{
    switch (op) {
    case 214: {
        ReadParameters(1);
        const int32_t n = ScriptParams[0].i;
        andOrState = static_cast<uint16_t>(n);
        if (n == 0) {
            condResult = 0;
        } else if (n >= 1 && n <= 8) {
            condResult = 1;
            andOrState = static_cast<uint16_t>(n + 1);
        } else if (n >= 21 && n <= 28) {
            condResult = 0;
            andOrState = static_cast<uint16_t>(n + 1);
        }
        return 0;
    }
    case 215: {
        ReadParameters(1);
        const int32_t offset = ScriptParams[0].i;
        if (offset < 0 || offset >= kScriptSpaceSize) {
            ScriptError("a thread start leaves script space");
            return 0;
        }
        if (!CScriptEngine::StartThread(ScriptSpace + offset))
            ScriptError("no free thread record");
        return 0;
    }
    // INTERIM: the other commands of opcodes 200 to 299; they have no case yet.
    default:
        return -1;
    }
}
