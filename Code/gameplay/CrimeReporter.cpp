/*
 * Turns a crime by a player ped into changes of wanted state. Report first drops other offenders
 * and kind 0, then settles the good-citizen case, which files nothing. What remains is filed at
 * once when police are within WitnessRadius of the offender, else queued. After that, some kinds
 * also raise the current player's own level directly.
 */
#include "Code/gameplay/CrimeReporter.h"

#include "Code/Core/FrameStats.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/peds/PedEntity.h"

float CCrimeReporter::WitnessRadius(int32_t kind)
{
    static constexpr float kRadius[9] = {60, 14, 14, 14, 60, 60, 14, 14, 30};   // kinds 12-20
    // Kind 16 reads entry 4, a radius of 60; the range test keeps other kinds from indexing the
    // table.
    return kind >= 12 && kind <= 20 ? kRadius[kind - 12] : 14.0f;
}

void CCrimeReporter::Report(int32_t kind, CWorldEntity* victim, CWorldEntity* offenderEntity)
{
    if (!offenderEntity || offenderEntity->GetType() != ENTITY_TYPE_PED)
        return;
    CPedEntity* offender = static_cast<CPedEntity*>(offenderEntity);
    if (offender->pedType > 1)
        return;
    CPedEntity* victimPed = victim && victim->GetType() == ENTITY_TYPE_PED ? static_cast<CPedEntity*>(victim) : nullptr;
    const bool gangOrCriminal = victimPed && IsGangOrCriminalType(victimPed->pedType);
    if (kind == 0)
        return;
    CWantedState* wanted = CPlayerRecord::GetWanted(-1);
    const CWantedState* offenderWanted = offender->playerData ? offender->playerData->wanted : wanted;
    // A kind 2 act against such a ped is not filed while the offender has no wanted level. A dead
    // victim also ends the call here, but without message or money.
    if (kind == 2 && victimPed && victimPed->IsInWorldList() && offenderWanted && offenderWanted->level == 0 &&
        victimPed->criminalBonus) {
        if (victimPed->IsLiving()) {
            CScreenMessages::ShowBigMessage(CTextTable::Lookup("GOODBOY"), kGoodCitizenMessageMs, 0);
            CPlayerRecord::Get(-1).money += kGoodCitizenPay;
        }
        return;
    }
    const CVec3 position = offender->GetPosition();
    if (wanted && wanted->sensitivity >= 0.0f) {
        // In the restricted edition kinds 4, 5, 13 and 14 count as seen even with no police near.
        const bool seen = CWantedState::CountPoliceNear(position, WitnessRadius(kind)) != 0 ||
                          ((kind == 4 || kind == 5 || kind == 13 || kind == 14) &&
                           CContentOptions::IsRestrictedEdition());
        if (seen) {
            wanted->ReportCrimeNow(kind, position, victim, gangOrCriminal);
            wanted->SetLevelNoDrop(1);
        } else {
            wanted->QueueCrime(kind, position, victim, gangOrCriminal);
        }
    }
    // The current player ped's wanted level is raised through its own wanted state.
    const CPedEntity* player = CPlayerRecord::GetPed(-1);
    CWantedState* own = player && player->playerData ? player->playerData->wanted : nullptr;
    if (!own)
        return;
    // Applies whether or not the crime was seen.
    if (kind == 3)
        own->SetLevelNoDrop(1);
    else if (kind == 5 || kind == 19)
        own->SetLevelNoDrop(2);
}
