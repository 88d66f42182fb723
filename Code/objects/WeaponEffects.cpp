#include "Code/objects/WeaponEffects.h"

#include "Code/Core/PlayerRecord.h"

// INTERIM: no flashes or beams exist yet; only the two players' turret aim markers are drawn.
void CWeaponEffects::Render()
{
    CPlayerRecord::DrawTurretAim(CPlayerRecord::ms_players[0].turretAim, 0);
    CPlayerRecord::DrawTurretAim(CPlayerRecord::ms_players[1].turretAim, 1);
}
// INTERIM: nothing exists yet.
void CWeaponEffects::Shutdown() {}
