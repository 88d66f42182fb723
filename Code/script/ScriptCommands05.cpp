#include <cstring>

#include "Code/gameplay/KillFrenzy.h"
#include "Code/hud/TextTable.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptResourceList.h"
#include "Code/script/ScriptThread.h"
#include "Code/streaming/ResourceStreamer.h"

int8_t CScriptThread::HandleOpcodeBlock05(int32_t op)
{
    switch (op) {
    case 505: {
        // A kill frenzy: the text (none for "DUMMY"), weapon, time limit, kills, four target models and the
        // delayed-text option.
        char key[9] = {};
        ReadTextLabel(key, 8);
        ReadParameters(8);
        const uint16_t* text = std::strcmp(key, "DUMMY") == 0 ? nullptr : CTextTable::Lookup(key);
        CKillFrenzy::Start(ScriptParams[0].i, ScriptParams[1].i, static_cast<int16_t>(ScriptParams[2].i),
                           ScriptParams[3].i, text, ScriptParams[4].i, ScriptParams[5].i, ScriptParams[6].i,
                           ScriptParams[7].i != 0 ? 1 : 0);
        return 0;
    }
    case 506:
        ScriptParams[0].i = CKillFrenzy::GetState();
        WriteParameters(1);
        return 0;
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
