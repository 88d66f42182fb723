#include "Code/ai/PedDamageInfo.h"

#include "Code/Core/FrameClock.h"
#include "Code/peds/PedEntity.h"

// INTERIM: see the record's comment.
void CPedDamageInfo::ApplyToPed(CPedEntity* ped) const
{
    ped->health -= amount;
    ++ped->hurtEvents;
    ped->NoteDamage(source, weaponType, CFrameClock::gameTimeMs);
}
