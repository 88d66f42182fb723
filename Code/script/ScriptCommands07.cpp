#include "Code/Core/EntityPools.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/ScriptThread.h"

int8_t CScriptThread::HandleOpcodeBlock07(int32_t op)
{
    switch (op) {
    case 797: {
        // The ped was last damaged by the weapon, or by one of the weapon groups 56 and 57.
        ReadParameters(2);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        const int32_t weapon = ScriptParams[1].i;
        bool result = false;
        if (ped) {
            const int32_t last = ped->lastDamageWeaponType;
            result = weapon == CKillFrenzy::kAnyWeaponUpTo15 || weapon == CKillFrenzy::kAnyWeaponUpTo45
                         ? CKillFrenzy::IsWeaponOfGroup(last, weapon)
                         : last == weapon;
        }
        UpdateCompareFlag(result);
        return 0;
    }
    default:
        break;
    }
    // INTERIM: the other commands of opcodes 700 to 799; none has a case yet.
    return -1;
}
