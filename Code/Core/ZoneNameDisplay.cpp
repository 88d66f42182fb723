/*
 * Feeds the HUD each update with the text of the zone around the player and the name of the
 * vehicle the player sits in. The shown zone is remembered between updates so that it changes only
 * when the place text does; Init clears it and sets up the timers that Update advances.
 */
#include "Code/Core/ZoneNameDisplay.h"

#include <cstring>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/ZoneMap.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/TextTable.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/vehicles/VehicleEntity.h"

CZone* CZoneNameDisplay::shownZone = nullptr;
COnscreenCounters CZoneNameDisplay::timers;

namespace {

// A vehicle's own position, or the ped's mapped to the outdoor world.
CVec3 ReferencePosition(const CPedEntity* ped)
{
    if (ped->IsInVehicle() && ped->vehicle)
        return ped->vehicle->GetPosition();
    CVec3 p = ped->GetPosition();
    CInteriorLinkMarkers::ToOutsidePosition(p);
    return p;
}

} // namespace

void CZoneNameDisplay::Init()
{
    shownZone = nullptr;
    timers.Init();
}

void CZoneNameDisplay::UpdateZone()
{
    const CPedEntity* ped = CPlayerRecord::GetPed(-1);
    if (!ped)
        return;
    CZone* found = CZoneMap::FindZone(ReferencePosition(ped), false);
    // A null shownZone takes the found zone at once. While currentArea is non-zero the earlier
    // zone stays, and a different box with the same text key does not replace it.
    const bool keep = shownZone &&
                      (found == shownZone || currentArea != 0 ||
                       std::memcmp(found->textKey, shownZone->textKey, sizeof(found->textKey)) == 0);
    if (!keep)
        shownZone = found;
    CHudDisplay::SetZoneName(CZoneMap::GetZoneText(shownZone), 0);
}

void CZoneNameDisplay::Update()
{
    UpdateZone();
    timers.Update();
    const CPedEntity* ped = CPlayerRecord::GetPed(-1);
    // Stays null on foot or without a vehicle model, and is passed on that way.
    const uint16_t* name = nullptr;
    if (ped && ped->IsInVehicle() && ped->vehicle) {
        const CModelDef* model = CModelDefStore::Get(ped->vehicle->m_modelIndex);
        // The type test must come before the downcast to the vehicle definition.
        if (model && model->GetModelType() == MODEL_TYPE_VEHICLE)
            name = CTextTable::Lookup(static_cast<const CVehicleModelDef*>(model)->displayNameKey);
    }
    CHudDisplay::SetVehicleName(name);
}

const uint16_t* CZoneNameDisplay::ZoneTextAt(float x, float y)
{
    const CPedEntity* ped = CPlayerRecord::GetPed(-1);
    // Callers give no height, so the player's is borrowed, or 0 without a ped; FindZone tests z as
    // well.
    const float z = ped ? ReferencePosition(ped).z : 0.0f;
    return CZoneMap::GetZoneText(CZoneMap::FindZone(CVec3(x, y, z), false));
}
