#include "Code/gameplay/KillFrenzy.h"
#include "Code/script/ScriptThread.h"

int8_t CScriptThread::HandleOpcodeBlock06(int32_t op)
{
    switch (op) {
    case 663:
        ReadParameters(1);
        CKillFrenzy::ClearKillCounts(ScriptParams[0].i);
        return 0;
    case 664:
        ReadParameters(2);
        ScriptParams[0].i = CKillFrenzy::GetKillCount(ScriptParams[1].i, ScriptParams[0].i);
        WriteParameters(1);
        return 0;
    default:
        break;
    }
    // INTERIM: the other commands of opcodes 600 to 699; none has a case yet.
    return -1;
}
