#include "Code/script/ScriptThread.h"

int8_t CScriptThread::HandleOpcodeBlock15(int32_t op)
{
    switch (op) {
    // Task sequences, ped groups, attractors, decision tables, car recordings and statistics.

    // ---

    // Ped tasks, angled areas and anim associations.

    // ---

    // INTERIM: the commands of opcodes 1500 to 1599 that have no case yet.
    default:
        return -1;
    }
}
