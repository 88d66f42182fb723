#include "Code/ai/PedDamageInfo.h"

#include "Code/Core/FrameClock.h"
#include "Code/ai/EventTypes.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"

// INTERIM: see the record's comment.
void CPedDamageInfo::ApplyToPed(CPedEntity* ped) const
{
    ped->health -= amount;
    ++ped->hurtEvents;
    ped->NoteDamage(source, weaponType, CFrameClock::gameTimeMs);
    // A player hurt by a ped lets the squad hear of it.
    if (ped->IsPlayerType() && ped->playerData && AsPed(source)) {
        CEventHurt hurt(source, 0, weaponType, bodyPart, 0, 0x8);
        static_cast<CPlayerPedEntity*>(ped)->ForwardEventToSquad(hurt);
    }
}
