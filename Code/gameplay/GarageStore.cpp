// The garage vehicle store: snapshots of vehicles, the twenty tables, storing, restoring and impounding.
#include <cmath>

#include "Code/Core/WorldGrid.h"
#include "Code/gameplay/GarageInternal.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/paths/TrafficControl.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// Flag words on the live vehicle. Restoring clears bits 4 and 7 and sets 17 and 58, bit 52 travels
// through the snapshot, and bit 45 tells an impounded car (set) from a garaged one (cleared).
constexpr uint64_t kVehBit4 = 1ull << 4;
constexpr uint64_t kVehBit7 = 1ull << 7;
constexpr uint64_t kVehBit17 = 1ull << 17;
constexpr uint64_t kVehBit45 = 1ull << 45;
constexpr uint64_t kVehBit52 = 1ull << 52;
constexpr uint64_t kVehBit58 = 1ull << 58;
constexpr uint32_t kHandlingBit17 = 1u << 17;
constexpr uint32_t kHandlingNitro = 1u << 19;
// Impounding uses just the first three slots of a table, and the limit of 3 that UpdateImpound
// passes when storing has to agree with this.
constexpr int32_t kImpoundSlots = 3;

struct CProofBit {
    uint16_t stored;
    uint32_t physical;
};
// StoreFrom and RestoreCar both walk this table, so a further immunity needs one row here and no
// change in either method.
constexpr CProofBit kProofBits[] = {
    {CStoredCar::kBulletProof, PHYS_IMMUNE_TO_BULLETS},   {CStoredCar::kFireProof, PHYS_IMMUNE_TO_FIRE},
    {CStoredCar::kExplosionProof, PHYS_IMMUNE_TO_EXPLOSIONS}, {CStoredCar::kCollisionProof, PHYS_IMMUNE_TO_IMPACTS},
    {CStoredCar::kMeleeProof, PHYS_IMMUNE_TO_MELEE},
};

// The index must be one that StoreTableOfType returns, 0 to 19; no range check is made here.
CStoredCar* Table(int32_t table)
{
    return CGarageManager::ms_storedCars[table];
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Snapshots

void CStoredCar::StoreFrom(CVehicleEntity* vehicle)
{
    model = static_cast<uint16_t>(vehicle->m_modelIndex);
    const CVec3& p = vehicle->GetPosition();
    position[0] = p.x;
    position[1] = p.y;
    position[2] = p.z;
    const CVec3 f = vehicle->GetFullMatrix().forward;
    // Components of the unit vector lie in -1 to 1, so times 100 they fit a signed byte. The cast
    // truncates: 0.707 becomes 70 and comes back as 0.70.
    forward[0] = static_cast<int8_t>(f.x * 100.0f);
    forward[1] = static_cast<int8_t>(f.y * 100.0f);
    forward[2] = static_cast<int8_t>(f.z * 100.0f);
    for (int32_t i = 0; i < 4; ++i)
        colours[i] = vehicle->colours[i];
    radioStation = vehicle->radioStation;
    upgradeFlags = vehicle->handlingFlags;
    extras[0] = vehicle->extras[0];
    extras[1] = vehicle->extras[1];
    // Start from zero because the slot may still hold another car: ImpoundVehicle writes over slot
    // 2 without clearing it.
    storedFlags = 0;
    for (const CProofBit& b : kProofBits)
        if (vehicle->HasPhys(b.physical))
            storedFlags |= b.stored;
    if (vehicle->vehicleFlags & kVehBit52)
        storedFlags |= kVehicleFlag52;
    if (vehicle->handlingFlags & kHandlingBit17)
        storedFlags |= kUpgradeBit17;
    if (vehicle->handlingFlags & kHandlingNitro)
        storedFlags |= kNitroFitted;
    if (vehicle->physicsClass == 0 || vehicle->physicsClass == 9)
        bombKind = static_cast<uint8_t>(vehicle->bombState & 7u);
    for (int32_t i = 0; i < CVehicleEntity::kUpgradeSlots; ++i)
        upgrades[i] = vehicle->upgrades[i];
    variant = static_cast<int8_t>(vehicle->CurrentVariantIndex());
    nitroCharges = static_cast<uint8_t>(vehicle->nitroCharges);
}

// Returns null while the model or an upgrade is still loading, or if creation fails; the caller
// keeps the slot and tries again later. A vehicle that is returned is not yet in the world grid,
// so the caller must add it.
CVehicleEntity* CStoredCar::RestoreCar()
{
    CResourceStreamer::RequestResource(model, 8);
    // Everything is requested before anything is tested, so model and upgrades load side by side
    // instead of one per attempt. A slot value of -1 means no upgrade.
    for (int16_t u : upgrades)
        if (u != -1)
            CResourceStreamer::RequestUpgradePair(u, 8);
    if (CResourceStreamer::GetRecord(model).state != RESSTATE_LOADED)
        return nullptr;
    for (int16_t u : upgrades)
        if (u != -1 && !CResourceStreamer::IsUpgradePairLoaded(u))
            return nullptr;
    // The forced extras are shared statics read during creation. They are reset straight after it,
    // before the null test, so that a failed creation cannot pass this car's extras on to the next
    // vehicle.
    CVehicleModelDef::ms_forcedExtras[0] = extras[0];
    CVehicleModelDef::ms_forcedExtras[1] = extras[1];
    CVehicleEntity* v = CTrafficControl::CreateVehicleOfModel(model, 1);
    CVehicleModelDef::ms_forcedExtras[0] = CVehicleModelDef::kNoForcedExtra;
    CVehicleModelDef::ms_forcedExtras[1] = CVehicleModelDef::kNoForcedExtra;
    if (!v)
        return nullptr;
    v->EnsureMatrix();
    CPlacementMatrix& m = *v->m_matrix;
    m.forward = CVec3(forward[0] / 100.0f, forward[1] / 100.0f, forward[2] / 100.0f);
    // Right is the heading turned a quarter in the ground plane: forward (0, 1, 0) gives right (1,
    // 0, 0).
    m.right = CVec3(m.forward.y, -m.forward.x, 0.0f);
    m.up = CVec3(0.0f, 0.0f, 1.0f);
    m.position = CVec3(position[0], position[1], position[2]);
    v->SetStatus(VEHICLE_STATUS_ABANDONED);
    v->SetDriver(nullptr);
    v->radioStation = radioStation;
    v->handlingFlags = upgradeFlags;
    // Each immunity is cleared as well as set, so the snapshot overrides whatever the new vehicle
    // was created with.
    for (const CProofBit& b : kProofBits)
        v->m_physicalFlags = (storedFlags & b.stored) ? (v->m_physicalFlags | b.physical)
                                                      : (v->m_physicalFlags & ~b.physical);
    if (storedFlags & kVehicleFlag52) {
        v->vehicleFlags |= kVehBit52;
        // bassState is reached through CCarEntity, hence the cast; other vehicle kinds just get
        // the flag.
        if (CCarEntity* car = dynamic_cast<CCarEntity*>(v))
            car->bassState = 1;
    }
    // This bit and the nitro bit came in with upgradeFlags above, but storedFlags has the last
    // word on both.
    v->handlingFlags = (storedFlags & kUpgradeBit17) ? (v->handlingFlags | kHandlingBit17)
                                                     : (v->handlingFlags & ~kHandlingBit17);
    v->handlingFlags = (storedFlags & kNitroFitted) ? (v->handlingFlags | kHandlingNitro)
                                                    : (v->handlingFlags & ~kHandlingNitro);
    if (v->physicsClass == 0)
        v->bombState = static_cast<uint8_t>((v->bombState & ~7u) | (bombKind & 7u));
    for (int32_t i = 0; i < CVehicleEntity::kUpgradeSlots; ++i)
        v->upgrades[i] = upgrades[i];
    v->RefitUpgrades();
    v->SetCurrentVariant(variant);
    v->nitroCharges = static_cast<int8_t>(nitroCharges);
    // Written after the refit and the variant, so the stored colours stand whatever those two
    // calls leave behind.
    for (int32_t i = 0; i < 4; ++i)
        v->colours[i] = colours[i];
    v->vehicleFlags &= ~(kVehBit4 | kVehBit7);
    v->vehicleFlags |= kVehBit17 | kVehBit58;
    return v;
}

// ---------------------------------------------------------------------------------------------------------------
// Tables

int32_t CGarage::StoreTableOfType(int32_t type)
{
    // Types 24 to 35 map to tables 3 to 14 and types 39 to 42 to tables 15 to 18; type 33, for
    // example, uses table 12. Type 16 shares the fallback 0 with every unlisted type, so callers
    // must rule those out first.
    if (type == 17)
        return 1;
    if (type == 18)
        return 2;
    if (type >= 24 && type <= 35)
        return type - 21;
    if (type >= 39 && type <= 42)
        return type - 24;
    if (type == 45)
        return 19;
    return 0;
}

// Types 33 to 35 have tables too but are left out: they run through UpdateImpound. Type 44 is also
// left out, as it keeps no cars.
bool CGarage::IsStorageType(int32_t type)
{
    return (type >= 16 && type <= 18) || (type >= 24 && type <= 32) || (type >= 39 && type <= 42) || type == 45;
}

int32_t CGarageManager::CountStoredCars(int32_t type)
{
    const CStoredCar* t = Table(CGarage::StoreTableOfType(type));
    int32_t n = 0;
    for (int32_t i = 0; i < kStoreSlots; ++i)
        n += t[i].IsEmpty() ? 0 : 1;
    return n;
}

// ---------------------------------------------------------------------------------------------------------------
// Storing and restoring

void CGarage::StoreCarsInside(int32_t table, int32_t limit) const
{
    CStoredCar* t = Table(table);
    // The table is rebuilt from what stands inside now, so cars not yet restored must not be left
    // in it when this is called.
    for (int32_t i = 0; i < CGarageManager::kStoreSlots; ++i)
        t[i].Clear();
    const int32_t cap = limit < CGarageManager::kStoreSlots ? limit : CGarageManager::kStoreSlots;
    int32_t filled = 0;
    for (int32_t i = garage::VehicleSlots() - 1; i >= 0; --i) {
        CVehicleEntity* v = garage::VehicleAt(i);
        if (!v || !IsPointInside(v->GetPosition()) || v->creationSource == 2)
            continue;
        // The snapshot has to precede the deletion below. A vehicle whose centre is inside but
        // which sticks out, or which comes after the table is full, is deleted without being
        // stored.
        if (filled < cap && !IsEntityPartlyOutside(v, 1.0f))
            t[filled++].StoreFrom(v);
        garage::DeleteVehicle(v);
    }
}

void CGarage::StoreImpoundedCars(int32_t table, int32_t limit) const
{
    StoreCarsInside(table, limit);
}

bool CGarage::RestoreStoredCars(int32_t table)
{
    CStoredCar* t = Table(table);
    bool allOut = true;
    for (int32_t i = 0; i < CGarageManager::kStoreSlots; ++i) {
        if (t[i].IsEmpty())
            continue;
        if (CVehicleEntity* v = t[i].RestoreCar()) {
            v->vehicleFlags &= ~kVehBit45;
            CWorldGrid::AddEntity(v);
            // Emptied as soon as its car is in the world, so that a retry for the slots still
            // loading does not bring this one out twice.
            t[i].Clear();
        } else {
            allOut = false;
        }
    }
    return allOut;
}

bool CGarage::RestoreImpoundedCars(int32_t table)
{
    CStoredCar* t = Table(table);
    bool allOut = true;
    for (int32_t i = 0; i < kImpoundSlots; ++i) {
        if (t[i].IsEmpty())
            continue;
        CVehicleEntity* v = t[i].RestoreCar();
        if (!v) {
            allOut = false;
            continue;
        }
        v->vehicleFlags |= kVehBit45;
        CWorldGrid::AddEntity(v);
        // LineUpImpoundedCars places cars half a unit above the floor, so bikes and cars are
        // settled once they are in the world.
        if (auto* bike = v->vehicleKind == 9 ? dynamic_cast<CMotorbikeEntity*>(v) : nullptr)
            bike->SettleOnGround();
        else if (auto* car = v->vehicleKind == 0 ? dynamic_cast<CCarEntity*>(v) : nullptr)
            car->SettleOnGround();
        t[i].Clear();
    }
    return allOut;
}

void CGarage::LineUpImpoundedCars(int32_t table) const
{
    CStoredCar* t = Table(table);
    const CVec3 centre = FloorCentre();
    const float hx = axisAX * 4.0f, hy = axisAY * 4.0f;
    // Cars stand at -4, 0 and +4 along axis A from the centre, facing across it: with axis A (1,
    // 0) the stored forward is (0, -100, 0). The first empty slot ends the row, as StoreCarsInside
    // fills from slot 0 up.
    for (int32_t i = 0; i < kImpoundSlots && !t[i].IsEmpty(); ++i) {
        t[i].position[0] = centre.x - hx + hx * static_cast<float>(i);
        t[i].position[1] = centre.y - hy + hy * static_cast<float>(i);
        t[i].position[2] = bottomZ + 0.5f;
        t[i].forward[0] = static_cast<int8_t>(axisAY * 100.0f);
        t[i].forward[1] = static_cast<int8_t>(-axisAX * 100.0f);
        t[i].forward[2] = 0;
    }
}

void CGarageManager::StoreAllCarsInStorageGarages()
{
    for (CGarage& g : ms_garages) {
        // A closed garage is skipped because its cars already exist just as snapshots; storing
        // again would clear its table and lose them.
        if (!CGarage::IsStorageType(g.type) || g.state == CGarage::STATE_CLOSED)
            continue;
        g.state = CGarage::STATE_CLOSED;
        g.StoreCarsInside(CGarage::StoreTableOfType(g.type), kStoreSlots);
        g.RemoveOneStraddlingCar();
        g.door = 0.0f;
    }
}

// Takes a snapshot for the impound garage whose corner is nearest on the ground. The vehicle
// itself is not removed here.
void CGarageManager::ImpoundVehicle(CVehicleEntity* vehicle)
{
    if (!vehicle)
        return;
    const CVec3& p = vehicle->GetPosition();
    const CGarage* best = nullptr;
    // Distances are compared squared, which gives the same order without a square root.
    float bestSq = 99999.9f * 99999.9f;
    for (uint32_t i = 0; i < ms_count; ++i) {
        const CGarage& g = ms_garages[i];
        if (!CGarage::IsImpoundType(g.type))
            continue;
        const float dx = g.cornerX - p.x, dy = g.cornerY - p.y;
        if (dx * dx + dy * dy < bestSq) {
            bestSq = dx * dx + dy * dy;
            best = &g;
        }
    }
    if (!best)
        return;
    CStoredCar* t = Table(CGarage::StoreTableOfType(best->type));
    int32_t filled = 0;
    for (int32_t i = 0; i < kImpoundSlots; ++i)
        filled += t[i].IsEmpty() ? 0 : 1;
    // With A, B and C held, impounding D leaves B, C and D.
    if (filled == kImpoundSlots) {
        // The oldest goes.
        t[0] = t[1];
        t[1] = t[2];
        t[2].StoreFrom(vehicle);
    } else {
        t[filled].StoreFrom(vehicle);
    }
}
