#include "Code/script/ScriptThread.h"

int8_t CScriptThread::HandleOpcodeBlock16(int32_t op)
{
    switch (op) {
    // Script effects, camera attachment, entity attachment and read-outs.

    // ---

    // Attractor and sequence queries, look-at, ped tasks and vehicle repair.

    // ---

    // INTERIM: the commands of opcodes 1600 to 1699 that have no case yet.
    default:
        return -1;
    }
}
