#include "Code/script/ScriptThread.h"

int8_t CScriptThread::HandleOpcodeBlock18(int32_t op)
{
    switch (op) {
    // Opcodes 1800 to 1849.

    // ---

    // Opcodes 1850 to 1899.

    // ---

    // INTERIM: the commands of opcodes 1800 to 1899 that have no case yet.
    default:
        return -1;
    }
}
