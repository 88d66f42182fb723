#include "Code/script/ScriptThread.h"

int8_t CScriptThread::HandleOpcodeBlock14(int32_t op)
{
    switch (op) {
    // Radar, statistics, zone and collision switches, object motion, cards, labels, geometry and the gun flash.

    // ---

    // The first ped task commands.

    // ---

    // INTERIM: the commands of opcodes 1400 to 1499 that have no case yet.
    default:
        return -1;
    }
}
