#include "Code/Core/PlayerRecord.h"
#include "Code/gameplay/PoliceSpawnAreas.h"
#include "Code/script/ScriptThread.h"

int8_t CScriptThread::HandleOpcodeBlock12(int32_t op)
{
    switch (op) {
    case 1272: {
        // A police spawn area: its type, two corners, and the start and target points of two approaches.
        ReadParameters(13);
        const ScriptParam* p = ScriptParams;
        CPoliceSpawnAreas::AddArea(static_cast<uint8_t>(p[0].i), p[1].f, p[2].f, p[3].f, p[4].f, p[5].f, p[6].f,
                                   p[7].f, p[8].f, p[9].f, p[10].f, p[11].f, p[12].f);
        return 0;
    }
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
