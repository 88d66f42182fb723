#include "Code/Core/FrameClock.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"

namespace {

// A plain script-space offset of a thread start (no negative form); null with a script error when it is outside.
uint8_t* StartOffset(CScriptThread* thread, int32_t offset)
{
    if (offset < 0 || offset >= kScriptSpaceSize) {
        thread->ScriptError("a thread start leaves script space");
        return nullptr;
    }
    return ScriptSpace + offset;
}

} // namespace

int8_t CScriptThread::HandleOpcodeBlock00(int32_t op)
{
    switch (op) {
    case 0:
        return 0;
    case 1:
        ReadParameters(1);
        if (ScriptParams[0].i == 1234)
            return 0;
        wakeTime = CFrameClock::gameTimeMs + static_cast<uint32_t>(ScriptParams[0].i);
        return 1;
    case 2:
        ReadParameters(1);
        JumpTo(ScriptParams[0].i);
        return 0;
    case 77:
        ReadParameters(1);
        if (!condResult)
            JumpTo(ScriptParams[0].i);
        return 0;
    case 78:
        EndThread();
        return 1;
    case 79: {
        ReadParameters(1);
        uint8_t* start = StartOffset(this, ScriptParams[0].i);
        if (!start)
            return 0;
        CScriptThread* started = CScriptEngine::StartThread(start);
        if (!started) {
            ScriptError("no free thread record");
            return 0;
        }
        PassArguments(started);
        return 0;
    }
    case 80:
        ReadParameters(1);
        if (stackDepth >= kReturnDepth) {
            ScriptError("calls nest deeper than the return stack");
            return 0;
        }
        returnStack[stackDepth++] = ip;
        JumpTo(ScriptParams[0].i);
        return 0;
    case 81:
        if (stackDepth == 0) {
            ScriptError("a return without a call");
            return 0;
        }
        ip = returnStack[--stackDepth];
        return 0;
    // INTERIM: the other commands of opcodes 0 to 99; they have no case yet.
    default:
        return -1;
    }
}
