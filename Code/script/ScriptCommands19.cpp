#include "Code/script/ScriptThread.h"

int8_t CScriptThread::HandleOpcodeBlock19(int32_t op)
{
    switch (op) {
    // Opcodes 1900 to 1949.

    // ---

    // Opcodes 1950 to 1999.

    // ---

    // INTERIM: the commands of opcodes 1900 to 1999 that have no case yet.
    default:
        return -1;
    }
}
