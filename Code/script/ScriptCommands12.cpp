#include "Code/Core/PlayerRecord.h"
#include "Code/script/ScriptThread.h"

int8_t CScriptThread::HandleOpcodeBlock12(int32_t op)
{
    switch (op) {
    case 1281: {
        // The player's drive-by switch.
        ReadParameters(2);
        const int32_t player = ScriptParams[0].i;
        if (player == 0 || player == 1)
            CPlayerRecord::Get(player).weaponsInVehicles = ScriptParams[1].i != 0 ? 1 : 0;
        return 0;
    }
    default:
        break;
    }
    // INTERIM: the other commands of opcodes 1200 to 1299; none has a case yet.
    return -1;
}
