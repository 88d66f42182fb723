#include "Code/gameplay/GarageManager.h"
#include "Code/script/ScriptThread.h"

namespace {

// The garage of a label operand, or null when no garage has the name.
CGarage* GarageOperand08(CScriptThread* thread)
{
    char name[9] = {};
    thread->ReadTextLabel(name, 8);
    return CGarageManager::Get(CGarageManager::FindByName(name));
}

} // namespace

int8_t CScriptThread::HandleOpcodeBlock08(int32_t op)
{
    switch (op) {
    case 821:
        ReadParameters(1);
        CGarageManager::freeResprays = ScriptParams[0].i != 0 ? 1 : 0;
        return 0;
    case 864:
        if (CGarage* garage = GarageOperand08(this))
            garage->Open();
        return 0;
    case 865:
        if (CGarage* garage = GarageOperand08(this))
            garage->Close();
        return 0;
    default:
        break;
    }
    // INTERIM: the other commands of opcodes 800 to 899; none has a case yet.
    return -1;
}
