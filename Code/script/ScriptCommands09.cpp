#include "Code/Core/FrameClock.h"
#include "Code/script/ScriptThread.h"
#include "Code/streaming/ResourceStreamer.h"

int8_t CScriptThread::HandleOpcodeBlock09(int32_t op)
{
    switch (op) {
    case 907:
        // Load every requested resource now.
        CFrameClock::BeginLongOperation();
        CResourceStreamer::LoadRequestedNow(false);
        CFrameClock::EndLongOperation();
        return 0;
    default:
        break;
    }
    // INTERIM: the other commands of opcodes 900 to 999; none has a case yet.
    return -1;
}
