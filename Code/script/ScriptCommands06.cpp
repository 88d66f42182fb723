#include "Code/gameplay/GarageManager.h"
#include "Code/script/ScriptThread.h"

namespace {

// The garage of a label operand, -1 when no garage has the name.
int32_t GarageOperand06(CScriptThread* thread)
{
    char name[9] = {};
    thread->ReadTextLabel(name, 8);
    return CGarageManager::FindByName(name);
}

} // namespace

int8_t CScriptThread::HandleOpcodeBlock06(int32_t op)
{
    switch (op) {
    case 665:
        CGarageManager::Activate(GarageOperand06(this));
        return 0;
    case 697:
        CGarageManager::Deactivate(GarageOperand06(this));
        return 0;
    default:
        break;
    }
    // INTERIM: the other commands of opcodes 600 to 699; none has a case yet.
    return -1;
}
