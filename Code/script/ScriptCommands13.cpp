/*
 * Carries out, for a script thread, a group of commands numbered from 1301 to 1397. A typical
 * command reads its operands into ScriptParams, turns handles into entities of the pools, acts on
 * them, and answers through WriteParameters or the compare flag. ScriptParams carries operands in
 * and results out, so an operand needed after a result is stored must be used or copied first. A
 * handle that finds no entity makes a command do nothing or answer false or -1, and the handler
 * still returns 0. The helpers ahead of the switch work on entities and plain values and leave
 * ScriptParams alone.
 */
#include <algorithm>
#include <cstdint>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/TextTable.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr uint32_t kBlock13FixedAndImmovable = PHYS_FROZEN | PHYS_FIXED;
// Command 1305 sets and clears this wider set, while 1396 works on the same vehicles with the
// narrower one above. A vehicle parked by 1305 and released by 1396 therefore keeps
// PHYS_COLLIDES_AS_FIXED until 1305 is called with 0.
constexpr uint32_t kBlock13Parked = PHYS_FROZEN | PHYS_FIXED | PHYS_COLLIDES_AS_FIXED;
constexpr uint64_t kBlock13VehicleFlag17 = 1ull << 17;
// The one being shifted must be 64 bits wide: a plain int shifted by 31 turns negative, and
// widening it would set the upper 32 bits as well.
constexpr uint64_t kBlock13VehicleFlag31 = 1ull << 31;
constexpr int32_t kBlock13PropertyLockedKind = 17;
constexpr int32_t kBlock13PropertyForSaleKind = 18;
// The built-in gun: its weapon, rounds, shot interval, muzzle point in model space and sound event.
constexpr int32_t kBlock13GunWeapon = 38;
constexpr int32_t kBlock13GunRounds = 5000;
constexpr uint32_t kBlock13GunIntervalMs = 150;
constexpr int32_t kBlock13GunSoundEvent = 149;
const CVec3 kBlock13GunOffset(0.0f, 0.5f, 0.2f);
// The player's weapon in a vehicle: slot 4 with weapon type 28.
constexpr int32_t kBlock13VehicleWeaponSlot = 4;
constexpr int32_t kBlock13VehicleWeapon = 28;
constexpr int32_t kBlock13OccupantKind = 4;
// Command 1388 answers false for this model even when IsPoliceModel accepts it.
constexpr int32_t kBlock13NotPoliceCar = 430;
constexpr int32_t kBlock13ScriptCheat = 99;

// A byte of the player record raised by a delta, modulo 256.
uint8_t Block13RaiseByte(uint8_t value, int32_t delta)
{
    // Going through uint32_t makes a negative delta wrap in a defined way: 100 with -5 gives 95.
    // There is no clamp at the top, so 250 with 10 is 260, which is stored as 4.
    return static_cast<uint8_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(delta));
}

// The entity last damaged the victim, or the vehicle the ped sits in did.
bool Block13DamagedByPed(const CWorldEntity* source, const CPedEntity* ped)
{
    // Without this test a victim nobody has damaged and a ped handle that finds nothing would
    // compare as null against null and match.
    if (!source || !ped)
        return false;
    // The vehicle pointer counts only while IsInVehicle holds, so a pointer to a vehicle the ped
    // is not sitting in does not make that vehicle's damage the ped's.
    return source == ped || (ped->IsInVehicle() && ped->vehicle && source == ped->vehicle);
}

// Changes just the given bits and keeps the rest of the flag word, so the commands that share it
// do not disturb unrelated physical state.
void Block13SetPhysicalFlags(CPhysicalEntity* entity, uint32_t bits, bool on)
{
    entity->m_physicalFlags = on ? (entity->m_physicalFlags | bits) : (entity->m_physicalFlags & ~bits);
}

// The vehicle's built-in gun fires once, no faster than every 150 ms.
void Block13FireBuiltInGun(CVehicleEntity* vehicle)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    // The unsigned difference stays right when the millisecond clock wraps around. The comparison
    // includes equality: 150 ms after the last shot still returns, 151 ms fires.
    if (now - vehicle->lastShotTime <= kBlock13GunIntervalMs)
        return;
    // The weapon exists for this one call, so its rounds are full at every shot and never run
    // down. What lasts between shots is the vehicle's lastShotTime.
    CWeaponInstance gun(kBlock13GunWeapon, kBlock13GunRounds);
    CPlacementMatrix& m = vehicle->GetFullMatrix();
    // The muzzle point is turned into world space and then moved ahead by the distance the vehicle
    // covers in this step, so that shot and smoke start where the gun will be. A speed of 0.5 with
    // a time step of 2 shifts it by 1 unit.
    const CVec3 from = MultiplyPoint(m, kBlock13GunOffset) + vehicle->moveSpeed * CFrameClock::timeStep;
    gun.ShootInstantHit(vehicle, from, from, nullptr, nullptr, nullptr, false, true);
    gun.EmitGunSmoke(vehicle, from, 0.0f, 0.1f, 0.025f);
    CAudioSystem::PlayWeaponSound(kBlock13GunSoundEvent, kBlock13GunWeapon, vehicle);
    // Stamped only after a shot. A call refused by the interval leaves the time as it was, so a
    // script that calls every frame does not keep pushing the next shot back.
    vehicle->lastShotTime = now;
}

// The last vehicle of the pool in the rectangle that a script may take: handling category 1 or 2, of the model
// (negative: any) and with removable occupants. It is marked with vehicle flag 17.
int32_t Block13FindVehicleInRect(float x1, float y1, float x2, float y2, int32_t model)
{
    CEntityPool* pool = CEntityPools::ms_vehiclePool;
    // Counting down from the last slot decides which vehicle wins when several fit: the one with
    // the highest slot index.
    for (int32_t i = pool->m_count - 1; i >= 0; --i) {
        if (!pool->IsInUse(i))
            continue;
        auto* v = static_cast<CVehicleEntity*>(pool->Slot(i));
        const int32_t category = v->HandlingCategory();
        // The tests are all needed together, and a negative model turns off the model test alone.
        // Category, rectangle and occupants still have to fit.
        if ((category != 1 && category != 2) || (model >= 0 && v->m_modelIndex != model) ||
            !v->OccupantsAreRemovable() || !v->IsInRect2D(x1, y1, x2, y2))
            continue;
        // The search changes the vehicle it returns, and only that one. Candidates passed over
        // keep their flags.
        v->vehicleFlags |= kBlock13VehicleFlag17;
        return CEntityPools::VehicleHandle(v);
    }
    return -1;
}

// A property pickup of the special model at the point (z at or below -100: half a unit above the ground).
int32_t Block13PropertyPickup(int32_t model, uint8_t kind, uint32_t price, const char* key, float x, float y, float z)
{
    // A special model that is not available has a negative index; the script then gets -1 as its
    // pickup and nothing is created.
    if (model < 0)
        return -1;
    // A height of exactly -100 already asks for the ground: with ground at 12.0 the pickup is
    // placed at 12.5. Heights above -100 are used as given, without the half unit.
    if (z <= -100.0f)
        z = CWorldGrid::GroundHeightAt(x, y) + 0.5f;
    return CPickupManager::CreatePickup(model, kind, price, 0, 0, key, x, y, z);
}

} // namespace

// Returns 0 for a command number listed here, even when its entity was not found, and -1 for a
// number that does not belong to this block. Operands must be read in the order the script stores
// them, because reading moves the thread through its code.
int8_t CScriptThread::HandleOpcodeBlock13(int32_t op)
{
    switch (op) {
    case 1301:
    case 1313:
    case 1314:
    case 1315:
    case 1316:
    case 1317:
    case 1344:
    case 1349:
    case 1352:
    case 1355:
    case 1357:
    case 1361:
    case 1362:
    case 1366:
    case 1367:
    case 1371:
    case 1385:
        return 0;
    case 1303:
    case 1304: {
        // Command 1304 has one more operand, the price, and it sits before the text label. The
        // count has to match the command, or the label would be read from the wrong place.
        ReadParameters(op == 1303 ? 3 : 4);
        const float x = ScriptParams[0].f, y = ScriptParams[1].f, z = ScriptParams[2].f;
        const uint32_t price = op == 1304 ? static_cast<uint32_t>(ScriptParams[3].i) : 0;
        // The ninth byte is never written by the label read and stays zero, so a label of the full
        // 8 letters is still a terminated string.
        char key[9] = {};
        ReadTextLabel(key, 8);
        const CPickupSpecialModels& models = CPickupManager::ms_models;
        ScriptParams[0].i =
            op == 1303 ? Block13PropertyPickup(models.propertyLocked, kBlock13PropertyLockedKind, 0, key, x, y, z)
                       : Block13PropertyPickup(models.propertyForSale, kBlock13PropertyForSaleKind, price, key, x, y,
                                               z);
        WriteParameters(1);
        return 0;
    }
    case 1305: {
        ReadParameters(2);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle)
            return 0;
        const bool on = ScriptParams[1].i != 0;
        // Switching on also stops the vehicle dead by clearing its collision state and both
        // speeds. Switching off just clears the flags, so the vehicle starts again from rest.
        Block13SetPhysicalFlags(vehicle, kBlock13Parked, on);
        if (on) {
            vehicle->ClearCollisionState();
            vehicle->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
            vehicle->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
        }
        return 0;
    }
    case 1306: {
        ReadParameters(2);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        const CPedEntity* other = CEntityPools::PedFromHandle(ScriptParams[1].i);
        UpdateCompareFlag(ped && Block13DamagedByPed(ped->lastDamageSource, other));
        return 0;
    }
    case 1307: {
        ReadParameters(2);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        UpdateCompareFlag(ped && vehicle && ped->lastDamageSource == vehicle);
        return 0;
    }
    case 1308: {
        ReadParameters(2);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        const CWorldEntity* source = vehicle ? vehicle->lastDamageEntity : nullptr;
        bool result;
        // With -1 the source itself must be a ped. With a ped handle the test is wider and also
        // accepts damage done by the vehicle that ped is sitting in.
        if (ScriptParams[1].i == -1)
            result = source && source->GetType() == ENTITY_TYPE_PED;
        else
            result = Block13DamagedByPed(source, CEntityPools::PedFromHandle(ScriptParams[1].i));
        UpdateCompareFlag(result);
        return 0;
    }
    case 1309: {
        ReadParameters(2);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        const CWorldEntity* source = vehicle ? vehicle->lastDamageEntity : nullptr;
        bool result;
        // -1 accepts damage from whichever vehicle did it. In the other case the null test on the
        // source matters, because a handle that finds nothing also gives null and would equal a
        // missing source.
        if (ScriptParams[1].i == -1)
            result = source && source->GetType() == ENTITY_TYPE_VEHICLE;
        else
            result = source && source == CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        UpdateCompareFlag(result);
        return 0;
    }
    case 1310:
        // Scripts count stations one lower than the audio system does: its station 1 is reported
        // as 0, and its 0 as -1.
        ScriptParams[0].i = CAudioSystem::GetRadioStation() - 1;
        WriteParameters(1);
        return 0;
    case 1318:
    case 1354:
    case 1384: {
        ReadParameters(2);
        // The three commands differ only in the flag they write: 1318 uses 55, 1354 the named flag
        // and 1384 uses 60.
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            ped->SetPedFlag(op == 1318 ? 55 : (op == 1354 ? PED_FLAG_SHOT_INSIDE_VEHICLE : 60), ScriptParams[1].i != 0);
        return 0;
    }
    case 1324: {
        ReadParameters(2);
        CPlayerData& data = CPlayerRecord::Get(ScriptParams[0].i).playerData;
        data.swayCountdown = static_cast<uint8_t>(ScriptParams[1].i);
        data.swayActive = 0;
        // The test looks at the stored byte and not at the operand, so 256, which is cut to 0,
        // resets the time scale and camera sway just as 0 does.
        if (data.swayCountdown == 0)
            ResetTimeScaleAndCameraSway();
        return 0;
    }
    case 1342: {
        ReadParameters(5);
        ScriptParams[0].i = Block13FindVehicleInRect(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f,
                                                     ScriptParams[3].f, ScriptParams[4].i);
        WriteParameters(1);
        return 0;
    }
    case 1343: {
        ReadParameters(2);
        // The flag has the opposite sense to the operand: 0 sets it and a nonzero value clears it.
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            vehicle->SetVehicleFlag(kBlock13VehicleFlag31, ScriptParams[1].i == 0);
        return 0;
    }
    case 1345: {
        ReadParameters(1);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            Block13FireBuiltInGun(vehicle);
        return 0;
    }
    case 1351: {
        ReadParameters(2);
        CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[1].i);
        bool result = false;
        if (ped && vehicle) {
            // A ped sitting in a vehicle is represented by that vehicle, so the contact asked
            // about is the one between the two vehicles.
            const CPhysicalEntity* toucher = ped;
            if (ped->IsInVehicle() && ped->vehicle)
                toucher = ped->vehicle;
            result = toucher->HasTouched(vehicle);
        }
        UpdateCompareFlag(result);
        return 0;
    }
    case 1356: {
        char name[9] = {};
        ReadTextLabel(name, 8);
        CTextTable::LoadMissionText(name);
        return 0;
    }
    case 1358: {
        ReadParameters(1);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            ped->SetDamageEntity(nullptr);
        return 0;
    }
    case 1359: {
        ReadParameters(1);
        // Clears the source that 1308 and 1309 test. The field is passed to Track instead of being
        // assigned directly, so keep that route for changes to it.
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            CVehicleEntity::Track(vehicle->lastDamageEntity, static_cast<CWorldEntity*>(nullptr));
        return 0;
    }
    case 1360: {
        ReadParameters(2);
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i))
            Block13SetPhysicalFlags(object, kBlock13FixedAndImmovable, ScriptParams[1].i != 0);
        return 0;
    }
    case 1365: {
        ReadParameters(2);
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            ped->RemoveWeapon(ScriptParams[1].i);
        return 0;
    }
    case 1373:
        ReadParameters(2);
        CPlayerRecord::Get(ScriptParams[0].i).fireproof = ScriptParams[1].i != 0 ? 1 : 0;
        return 0;
    case 1374:
    case 1375: {
        ReadParameters(2);
        CPlayerRecord& record = CPlayerRecord::Get(ScriptParams[0].i);
        uint8_t& maximum = op == 1374 ? record.maxHealth : record.maxArmour;
        // The operand is an amount to add and not a new maximum. The ped, if the record has one,
        // is then filled to the result: a maximum of 100 raised by 50 leaves both at 150.
        maximum = Block13RaiseByte(maximum, ScriptParams[1].i);
        if (record.ped)
            (op == 1374 ? record.ped->health : record.ped->armour) = static_cast<float>(maximum);
        return 0;
    }
    case 1376:
    case 1377: {
        const bool driver = op == 1376;
        // The driver form has no seat operand, so it reads one value less and uses -1 as the seat.
        ReadParameters(driver ? 1 : 2);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        const int32_t seat = driver ? -1 : ScriptParams[1].i;
        CPedEntity* ped =
            vehicle ? CPedSpawner::CreateVehicleOccupant(vehicle, driver, kBlock13OccupantKind, seat, false, false)
                    : nullptr;
        // The result is written on failure too, so the script's variable holds -1 and not a handle
        // left from an earlier call.
        if (!ped) {
            ScriptParams[0].i = -1;
            WriteParameters(1);
            return 0;
        }
        ped->SetCreatorKind(PED_CREATOR_MISSION);
        // A new driver's primary task is cleared, leaving that slot for the script to fill.
        // Passengers keep whatever task they were created with.
        if (driver && ped->mind)
            ped->mind->taskManager.AssignPrimary(nullptr, CPedTaskManager::kSlotPrimaryTask);
        ped->SetPedFlag(31, false);
        ++CPedSpawner::scriptCount;
        const int32_t handle = CEntityPools::PedHandle(ped);
        ScriptParams[0].i = handle;
        WriteParameters(1);
        // Peds made by a mission thread are put on the cleanup list. For other threads the handle
        // in the script's variable is all this command leaves behind.
        if (isMission)
            CMissionCleanupList::Add(handle, 2);
        return 0;
    }
    case 1379: {
        ReadParameters(2);
        CPedEntity* ped = CPlayerRecord::GetPed(ScriptParams[0].i);
        const int32_t ammo = ScriptParams[1].i;
        if (!ped || !ped->IsInVehicle())
            return 0;
        const CWeaponInstance& slot = ped->weapons[kBlock13VehicleWeaponSlot];
        // An empty slot gets the vehicle weapon. A filled one keeps its weapon, whatever its type,
        // and is only topped up: 300 rounds with an operand of 200 stay 300, while 100 become 200.
        if (slot.weaponType == 0) {
            ped->ReceiveWeapon(kBlock13VehicleWeapon, ammo);
            // The weapon in hand has to be noted before SelectWeapon changes it. One already
            // stowed is kept, so it is not replaced by a later one.
            if (ped->stowedWeaponType == CPedEntity::kNoWeaponType)
                ped->stowedWeaponType = ped->CurrentWeaponType();
            ped->SelectWeapon(kBlock13VehicleWeapon);
        } else if (slot.ammoTotal < ammo) {
            ped->SetAmmo(static_cast<int32_t>(slot.weaponType), ammo);
        }
        return 0;
    }
    case 1380: {
        ReadParameters(1);
        if (CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i))
            CScriptEngine::SetDriveMission(vehicle, 58);
        return 0;
    }
    case 1381:
        ReadParameters(4);
        // The kind of explosion is the last operand in the script but comes ahead of the position
        // in the call.
        CExplosionManager::StartExplosion(nullptr, nullptr, ScriptParams[3].i,
                                          CVec3(ScriptParams[0].f, ScriptParams[1].f, ScriptParams[2].f), 0, false,
                                          false, -1.0f);
        return 0;
    case 1382: {
        ReadParameters(2);
        if (CObjectEntity* object = CEntityPools::ObjectFromHandle(ScriptParams[0].i))
            object->breakKind = static_cast<uint8_t>(ScriptParams[1].i);
        return 0;
    }
    case 1386:
        UpdateCompareFlag(CCutscenePlayer::cutsceneFinished != 0);
        return 0;
    case 1388: {
        ReadParameters(1);
        const CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i);
        // A missing ped and a ped on foot both end as a null vehicle, so one test below covers
        // them.
        const CVehicleEntity* vehicle = ped && ped->IsInVehicle() ? ped->vehicle : nullptr;
        UpdateCompareFlag(vehicle && vehicle->IsPoliceModel() && vehicle->m_modelIndex != kBlock13NotPoliceCar);
        return 0;
    }
    case 1389:
        ReadParameters(1);
        UpdateCompareFlag(CEntityPools::PedFromHandle(ScriptParams[0].i) != nullptr);
        return 0;
    case 1390:
        ReadParameters(1);
        UpdateCompareFlag(CEntityPools::VehicleFromHandle(ScriptParams[0].i) != nullptr);
        return 0;
    case 1392: {
        ReadParameters(4);
        const float x = ScriptParams[0].f, y = ScriptParams[1].f;
        // Here -100 or lower gives the bare ground height, without the half unit that property
        // pickups add.
        const float z = ScriptParams[2].f <= -100.0f ? CWorldGrid::GroundHeightAt(x, y) : ScriptParams[2].f;
        const int32_t icon = ScriptParams[3].i;
        const int32_t blip = CRadarMap::AddBlipForPoint(5, 0, 3, x, y, z, nullptr);
        CRadarMap::SetBlipIcon(blip, icon);
        ScriptParams[0].i = blip;
        WriteParameters(1);
        return 0;
    }
    case 1394: {
        // The script's cheat has no action of its own: switching it on toggles its flag.
        ReadParameters(1);
        uint8_t& flag = CCheatCodes::flags[kBlock13ScriptCheat];
        // Two calls in a row with a nonzero operand bring the flag from 0 to 1 and back to 0. An
        // operand of 0 clears it whatever it was.
        flag = ScriptParams[0].i != 0 ? static_cast<uint8_t>(flag == 0) : 0;
        return 0;
    }
    case 1396: {
        ReadParameters(2);
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(ScriptParams[0].i);
        if (!vehicle)
            return 0;
        const bool on = ScriptParams[1].i != 0;
        Block13SetPhysicalFlags(vehicle, kBlock13FixedAndImmovable, on);
        // Releasing the vehicle also resets this byte; fixing it in place leaves the byte alone.
        if (!on)
            vehicle->m_counterByte = 0;
        return 0;
    }
    case 1397: {
        ReadParameters(2);
        // A ped gets the frozen bit alone, without PHYS_FIXED, which objects and vehicles receive
        // in 1360 and 1396.
        if (CPedEntity* ped = CEntityPools::PedFromHandle(ScriptParams[0].i))
            Block13SetPhysicalFlags(ped, PHYS_FROZEN, ScriptParams[1].i != 0);
        return 0;
    }
    default:
        return -1;
    }
}
