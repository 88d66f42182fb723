#include "Code/script/ScriptThread.h"

int8_t CScriptThread::HandleOpcodeBlock17(int32_t op)
{
    switch (op) {
    // Opcodes 1700 to 1749.

    // ---

    // Opcodes 1750 to 1799.

    // ---

    // INTERIM: the commands of opcodes 1700 to 1799 that have no case yet.
    default:
        return -1;
    }
}
