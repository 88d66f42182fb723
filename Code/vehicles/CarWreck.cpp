// The car's wreck and repair, single parts fixed and broken, the door queries by door id, and towing.
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/WantedState.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/GamePlugins.h"
#include "Code/scene/EntityClump.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/PlaneEntity.h"

namespace {

// Set by both wreck paths. PunctureTyre refuses a car that carries it.
constexpr uint32_t kPhysWrecked = 1u << 29;
constexpr uint64_t kFlagTyresProtected = 1ull << 31;
// With this handling flag, Repair marks doors 2 to 5 as missing and FixDoor does nothing, so such
// a model does not gain doors by being repaired.
constexpr uint32_t kModelFlagNoDoors = 1u << 8;
// Atomic flag bit put on the clump by both wreck paths and taken off again by Repair.
constexpr uint16_t kBurntLook = 0x4000;
constexpr int32_t kNewsHelicopterModel = 488;
constexpr int32_t kStatVehiclesDestroyedValue = 125;
constexpr int32_t kStatTyresBurst = 129;

// Scales by 2 to the power 31. Callers that need a signed spread use 2 * r - 1, so a result of
// 0.25 becomes -0.5.
float Rand01() { return static_cast<float>(GameRandom()) / 2147483648.0f; }

// Clears one of the counted-role flags and the global count it stands for.
void ClearCountedRoles(CVehicleEntity* car)
{
    // The flag is cleared even when the count is already zero. The count therefore stays at zero
    // or above, and a second call for the same car takes nothing more off it.
    if (car->vehicleFlags & VehicleFlag::countedAsMedic) {
        if (CTrafficControl::medicVehicleCount > 0)
            --CTrafficControl::medicVehicleCount;
        car->vehicleFlags &= ~VehicleFlag::countedAsMedic;
    }
    if (car->vehicleFlags & VehicleFlag::countedAsFirefighter) {
        if (CTrafficControl::firefighterVehicleCount > 0)
            --CTrafficControl::firefighterVehicleCount;
        car->vehicleFlags &= ~VehicleFlag::countedAsFirefighter;
    }
}

void HideFirstAtomic(SgFrame* frame)
{
    if (SgAtomic* a = FirstAtomicOf(frame))
        a->base.object.flags &= static_cast<uint8_t>(~SG_ATOMIC_RENDER);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Wreck

void CCarEntity::Wreck(CWorldEntity* culprit, bool explosionFlag)
{
    // This test comes before any change, so a car that cannot be damaged gives no score, no fire
    // and no explosion.
    if (!(vehicleFlags & VehicleFlag::canBeDamaged))
        return;
    CPedEntity* playerPed = CPlayerRecord::GetPed(-1);
    // The player earns the score on foot or through the vehicle he is in. The null test on culprit
    // comes first, so a wreck with no culprit cannot match a null player vehicle.
    if (culprit && (culprit == static_cast<CWorldEntity*>(playerPed) ||
                    culprit == static_cast<CWorldEntity*>(CPlayerRecord::GetVehicle(-1, false)))) {
        CPlayerRecord& record = CPlayerRecord::Get(-1);
        record.mayhemCount += 20;
        record.chaosLevel += 10.0f;
        // The remainder plus 4000 gives a value from 4000 to 9999; a random number of 6001, for
        // example, adds 4001.
        CStatTracker::AddValue(kStatVehiclesDestroyedValue, static_cast<float>(GameRandom() % 6000 + 4000));
    }
    if (m_modelIndex == kNewsHelicopterModel)
        CWantedState::helicopterPermission = 0;
    moveSpeed.z += 0.13f;
    SetStatus(VEHICLE_STATUS_WRECKED);
    m_physicalFlags |= kPhysWrecked;
    wreckTime = CFrameClock::gameTimeMs;
    if (SgClump* clump = ClumpOf(this))
        SetClumpAtomicFlags(clump, kBurntLook);
    // The damage state is changed before the Show calls below, which bring the visible panels and
    // doors into line with it.
    damageState.ApplyBlowUpDamage(0);
    // Models 441 and 564 skip the work on panels, doors and part 5. The same two models get
    // explosion kind 5 at the end.
    if (m_modelIndex != 441 && m_modelIndex != 564) {
        ShowPanelDamage(5, 0);
        ShowPanelDamage(6, 0);
        for (int32_t door = 0; door < 6; ++door)
            ShowDoorDamage(door, 0);
        DetachPart(5, 1);
        HideFirstAtomic(partFrames[5]);
    }
    // DetachFromTower reads health too: a driverless car below 1.0 goes back to the wrecked status
    // when it is let off the tow.
    health = 0.0f;
    burnTimer = 0.0f;
    // Clears the low three bits and keeps the rest, so 0x2D becomes 0x28.
    damageCauseBits = static_cast<uint8_t>(damageCauseBits & ~7u);
    const CVec3 position = GetPosition();
    CGameCamera::ShakeFromPoint(0.4f, position.x, position.y, position.z);
    NotifyOccupantsWrecked();
    HurtPedsEnteringOnBlowUp();
    vehicleFlags &= ~(VehicleFlag::engineOn | VehicleFlag::lightsOn | VehicleFlag::sirenOn);
    carFlags = static_cast<uint8_t>(carFlags & ~kCarFlagScript0);
    ClearCountedRoles(this);
    lightBits = static_cast<uint8_t>(lightBits & ~3u);
    SetCountedAsPolice(false);
    CFireRegistry::SetEntityOnFire(this, culprit, 7000, 2);
    CKillFrenzy::RegisterVehicleDestroyed(this, 0);

    // The share of the collision box over which the explosion point may scatter: three quarters
    // for vehicle kinds 0 and 2, a tenth for the others.
    const float v = vehicleKind == 0 || vehicleKind == 2 ? 0.75f : 0.1f;
    const CCollisionShape* shape = GetCollisionShape();
    // Without a collision shape the box is zero, so the offsets vanish and the explosion starts at
    // the car's own position.
    const CVec3 boxMax = shape ? shape->box.max : CVec3(0.0f, 0.0f, 0.0f);
    // With a box reaching 1.0 to the side, a random value of 0.75 and a spread of 0.75, the point
    // moves 1.0 * 0.5 * 0.75 = 0.375 to the right.
    const float a = boxMax.x * (2.0f * Rand01() - 1.0f) * v;
    const float b = boxMax.y * (2.0f * Rand01() - 1.0f) * v;
    const CPlacementMatrix& m = GetFullMatrix();
    CVec3 at = position + m.right * a + m.forward * b;
    // Lowers the point by 0.5 to 1.5 times the box top. A top of 0.8 and a random value of 0.25
    // lower it by 0.6.
    at.z -= boxMax.z * (Rand01() + 0.5f);
    const int32_t kind = m_modelIndex == 564 || m_modelIndex == 441 ? 5 : 4;
    CExplosionManager::StartExplosion(this, culprit, kind, at, 0, true, explosionFlag);
}

void CCarEntity::WreckQuietly(bool noShake, bool keepParts, bool quiet, bool explosionFlag)
{
    if (!(vehicleFlags & VehicleFlag::canBeDamaged))
        return;
    // A vehicle of kind 4 that the player does not drive, on one of these missions, is only
    // switched to mission 57. The call returns before the wreck, so health, status and parts stay
    // as they were.
    if (vehicleKind == 4 && GetStatus() != VEHICLE_STATUS_PLAYER) {
        switch (driveState.driveMission) {
        case 22: case 35: case 36: case 37: case 59: case 62: case 63:
            driveState.driveMission = 57;
            return;
        default:
            break;
        }
    }
    if (m_modelIndex == kNewsHelicopterModel)
        CWantedState::helicopterPermission = 0;
    // The quiet form leaves out this upward kick and, at the end, the frenzy count, the fire and
    // the explosion.
    if (!quiet)
        moveSpeed.z += 0.13f;
    SetStatus(VEHICLE_STATUS_WRECKED);
    m_physicalFlags |= kPhysWrecked;
    wreckTime = CFrameClock::gameTimeMs;
    if (SgClump* clump = ClumpOf(this))
        SetClumpAtomicFlags(clump, kBurntLook);
    damageState.ApplyBlowUpDamage(quiet ? 1u : 0u);
    if (m_modelIndex != 441) {
        // keepParts goes to the Show calls as their second argument and also keeps part 5
        // attached. It is independent of quiet, which decides whether that part's first atomic is
        // hidden.
        const uint32_t q = keepParts ? 1u : 0u;
        ShowPanelDamage(5, q);
        ShowPanelDamage(6, q);
        for (int32_t door = 0; door < 6; ++door)
            ShowDoorDamage(door, q);
        if (!keepParts)
            DetachPart(5, 1);
        if (!quiet)
            HideFirstAtomic(partFrames[5]);
    }
    health = 0.0f;
    burnTimer = 0.0f;
    damageCauseBits = static_cast<uint8_t>(damageCauseBits & ~7u);
    const CVec3 position = GetPosition();
    if (!noShake)
        CGameCamera::ShakeFromPoint(0.4f, position.x, position.y, position.z);
    NotifyOccupantsWrecked();
    vehicleFlags &= ~(VehicleFlag::engineOn | VehicleFlag::lightsOn | VehicleFlag::sirenOn);
    carFlags = static_cast<uint8_t>(carFlags & ~kCarFlagScript0);
    ClearCountedRoles(this);
    lightBits = static_cast<uint8_t>(lightBits & ~3u);
    SetCountedAsPolice(false);
    if (!quiet) {
        CKillFrenzy::RegisterVehicleDestroyed(this, 0);
        // No culprit is passed to the fire or the explosion here, and the explosion has kind 1 and
        // starts at the car's position instead of a scattered point.
        CFireRegistry::SetEntityOnFire(this, nullptr, 7000, 2);
        CExplosionManager::StartExplosion(this, nullptr, 1, position, 0, true, explosionFlag);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Repair and single parts

void CCarEntity::Repair()
{
    // The reset comes first so that the missing doors of a doorless model are written on top of
    // the fresh state.
    damageState.Reset();
    if (handling && (handling->modelFlags & kModelFlagNoDoors))
        for (int32_t door = 2; door < 6; ++door)
            damageState.SetDoorState(door, CVehicleDamageState::kDoorMissing);
    vehicleFlags &= ~VehicleFlag::showsPartDamage;
    if (SgClump* clump = ClumpOf(this))
        SgClumpForEachAtomic(
            clump,
            [](SgAtomic* a, void*) -> SgAtomic* {
                // Removes only the burnt bit set by a wreck; the atomic's other flags are kept.
                SetAtomicFlagsValue(a, GetAtomicFlags(a) & ~kBurntLook);
                return a;
            },
            nullptr);
    // Part 0 is left out and parts without a frame are skipped. Only parts from 8 up, which
    // include the doors and the panels that have frames, have their rotation put back to zero.
    for (int32_t part = 1; part < kPartCount; ++part) {
        if (!partFrames[part])
            continue;
        ShowPartState(partFrames[part], 1);
        if (part >= 8)
            SetFrameRotation(partFrames[part], 0, true, 0.0f);
    }
    for (int32_t wheel = 0; wheel < 4; ++wheel)
        damageState.SetWheelState(wheel, 0);
    for (int32_t i = 0; i < kSwingingPanelCount; ++i)
        swingingPanels[i].partId = 0xFFFF;
}

bool CCarEntity::PunctureTyre(int32_t wheel, bool jolt)
{
    if (m_modelIndex == 432 || (vehicleFlags & kFlagTyresProtected) || (m_physicalFlags & kPhysWrecked))
        return false;
    // Accepts a wheel index 0 to 3 or a part id 13 to 16. The ids do not map in order: 14 becomes
    // wheel 2 and 15 becomes wheel 1. Other values pass through to the range test below.
    switch (wheel) {
    case 13: wheel = 0; break;
    case 14: wheel = 2; break;
    case 15: wheel = 1; break;
    case 16: wheel = 3; break;
    default: break;
    }
    // The range is tested before the state is read. A tyre that is not whole returns false, so it
    // is not counted or heard a second time.
    if (wheel < 0 || wheel > 3 || damageState.WheelState(wheel) != 0)
        return false;
    damageState.SetWheelState(wheel, 1);
    CStatTracker::AddValue(kStatTyresBurst, 1.0f);
    soundEmitter.OnEvent(90, 0.0f);
    // A traffic car is put under physical driving before the jolt, which pushes it with impulses.
    if (GetStatus() == VEHICLE_STATUS_TRAFFIC)
        CTrafficControl::SwitchToPhysicalDriving(this);
    if (jolt) {
        const CPlacementMatrix& m = GetFullMatrix();
        // The impulse grows with the mass, so the change of speed does not depend on the car's
        // weight. A random value of 0.75 gives 0.5 * 0.03 = 0.015 to the right, and one below 0.5
        // pushes left.
        ApplyMoveImpulse(m.right * (m_mass * (2.0f * Rand01() - 1.0f) * 0.03f));
        ApplyImpulseAtPoint(m.right * (m_turnMass * (2.0f * Rand01() - 1.0f) * 0.03f), m.forward);
        m_counterByte = 0;
    }
    return true;
}

// Goes through the parts in a fixed order and passes 0 as the second argument, as Wreck does. It
// leaves the damage state itself to the functions it calls.
void CCarEntity::ShowPartDamage()
{
    // Part frame, then the panel (kind 0), door (1) or lit panel (2) it shows, in the order they are shown.
    static constexpr int32_t kParts[10][3] = {{12, 0, 5}, {16, 1, 0}, {13, 0, 6}, {17, 1, 1}, {10, 1, 2},
                                              {8, 1, 3},  {11, 1, 4}, {9, 1, 5},  {15, 2, 0}, {14, 2, 1}};
    for (const auto& [frame, kind, index] : kParts) {
        if (!partFrames[frame])
            continue;
        if (kind == 0)
            ShowPanelDamage(index, 0);
        else if (kind == 1)
            ShowDoorDamage(index, 0);
        else
            ShowLitPanelDamage(index, 0);
    }
}

void CCarEntity::ForgetEntity(CWorldEntity* entity)
{
    // The loop variable is a reference to the slot, so Track changes the car's own pointer. The
    // loop runs on after a match because one entity can be under several wheels.
    for (CWorldEntity*& ground : wheelGroundEntity)
        if (ground == entity)
            Track(ground, static_cast<CWorldEntity*>(nullptr));
}

bool CCarEntity::IsDoorMissingById(int32_t id)
{
    // Id 18 is answered before the lookup: it counts as missing here and as passable in
    // IsDoorPassableById. For other ids without a door, the yes or no queries return false.
    if (id == 18)
        return true;
    const int32_t door = DoorIndexOfId(id);
    return door >= 0 && IsDoorMissing(door);
}

bool CCarEntity::IsDoorShutById(int32_t id)
{
    // An id without a door gives false, so a false result does not by itself mean that a door is
    // open.
    const int32_t door = DoorIndexOfId(id);
    return door >= 0 && IsDoorShut(door);
}

bool CCarEntity::IsDoorFullyOpenById(int32_t id)
{
    const int32_t door = DoorIndexOfId(id);
    return door >= 0 && IsDoorFullyOpen(door);
}

bool CCarEntity::IsDoorPassableById(int32_t id)
{
    if (id == 18)
        return true;
    const int32_t door = DoorIndexOfId(id);
    return door >= 0 && IsDoorPassable(door);
}

float CCarEntity::DoorOpenAmountById(int32_t id)
{
    const int32_t door = DoorIndexOfId(id);
    // An id without a door gives 0.0, the same number that FixDoor uses for a closed door.
    return door >= 0 ? DoorOpenAmount(door) : 0.0f;
}

void CCarEntity::FixTyre(int32_t wheel)
{
    // Only indices 0 to 3 work here. The part ids that PunctureTyre translates are ignored, so 13
    // changes nothing.
    if (wheel >= 0 && wheel < 4)
        damageState.SetWheelState(wheel, 0);
}

void CCarEntity::FixDoor(int32_t partId, int32_t door)
{
    // The range test protects the doors array, which is indexed directly below.
    if ((handling && (handling->modelFlags & kModelFlagNoDoors)) || door < 0 || door > 5)
        return;
    doors[door].Open(0.0f);
    damageState.SetDoorState(door, 0);
    // The door's angle and state are put right even if the car has no such part; only the visible
    // part of the repair depends on it.
    if (HasPart(partId)) {
        ShowPartState(partFrames[partId], 1);
        SetFrameRotation(partFrames[partId], 0, true, 0.0f);
    }
}

void CCarEntity::PopDoor(int32_t partId, int32_t door, bool makeLoose)
{
    // A door already marked missing is left alone, so repeated calls do not throw off a second
    // part.
    if (door < 0 || door > 5 || damageState.DoorState(door) == CVehicleDamageState::kDoorMissing)
        return;
    // The part is detached before the door is marked missing and its frame is switched to state 0.
    // Door 0 uses mode 3 and plays a sound only if an object came back, door 1 uses mode 4 and the
    // others mode 2.
    if (makeLoose && HasPart(partId)) {
        if (door == 0) {
            if (CObjectEntity* bonnet = DetachPart(partId, 3))
                soundEmitter.PlayDetachedPartSound(93, bonnet);
        } else {
            DetachPart(partId, door == 1 ? 4 : 2);
        }
    }
    damageState.SetDoorState(door, CVehicleDamageState::kDoorMissing);
    if (HasPart(partId))
        ShowPartState(partFrames[partId], 0);
}

// Panels 2 and 3 have no part frame, and a part id outside 1..24 names none: such calls do nothing.
void CCarEntity::FixPanel(int32_t partId, int32_t panel)
{
    if (partId < 1 || partId >= kPartCount || panel < 0 || panel > 6 || CVehicleDamageState::PanelPartId(panel) < 0)
        return;
    damageState.SetPanelState(panel, 0);
    // Frees any swinging slot that still holds this part, so the repaired panel is no longer
    // listed as loose.
    for (int32_t i = 0; i < kSwingingPanelCount; ++i)
        if (swingingPanels[i].partId == partId)
            swingingPanels[i].partId = 0xFFFF;
    if (partFrames[partId]) {
        ShowPartState(partFrames[partId], 1);
        SetFrameRotation(partFrames[partId], 0, true, 0.0f);
    }
}

void CCarEntity::PopPanel(int32_t partId, int32_t panel, bool makeLoose)
{
    if (partId < 1 || partId >= kPartCount || panel < 0 || panel > 6 || CVehicleDamageState::PanelPartId(panel) < 0)
        return;
    // State 3 is the one written below, so a panel that was already popped is not detached twice.
    if (damageState.PanelState(panel) == 3)
        return;
    if (makeLoose)
        DetachPart(partId, panel == 5 || panel == 6 ? 0 : 5);
    damageState.SetPanelState(panel, 3);
    if (partFrames[partId])
        ShowPartState(partFrames[partId], 0);
}

void CCarEntity::OpenBootFully()
{
    const uint8_t state = damageState.DoorState(1);
    // Only states 0 and 2 let the boot be turned here. In other states the angle and the frame
    // stay as they are.
    if (state != 0 && state != 2)
        return;
    CVehicleDoor& boot = doors[1];
    boot.angle = boot.openAngle;
    // The frame is turned along with the stored angle so that the two agree in this same call.
    // ResetDoorOneAngle changes only the stored angles.
    SetFrameRotation(partFrames[17], boot.axis, true, boot.angle);
}

void CCarEntity::ShutAllDoors()
{
    CVehicleModelDef* model = nullptr;
    if (CModelDef* def = GetModel(); def && def->GetModelType() == MODEL_TYPE_VEHICLE)
        model = static_cast<CVehicleModelDef*>(def);
    // With no vehicle model the car is taken to have four doors.
    const int32_t doorCount = model ? model->doorCount : 4;
    // Doors 0 and 1 are not touched by the loop. A count of 1 ends at door 2, a count of 2 at door
    // 3, and 3 or more at door 5.
    const int32_t last = doorCount < 2 ? 2 : doorCount < 3 ? 3 : 5;
    // Part ids indexed by door. The first two entries are not read by the loop but keep the index
    // equal to the door number.
    static const int32_t kParts[6] = {16, 17, 10, 8, 11, 9};
    for (int32_t door = 2; door <= last; ++door)
        if (!IsDoorMissing(door))
            SetDoorOpening(nullptr, kParts[door], door, false, 0.0f);
}

void CCarEntity::ResetDoorOneAngle()
{
    const uint8_t state = damageState.DoorState(1);
    if (state != 0 && state != 2)
        return;
    CVehicleDoor& boot = doors[1];
    boot.angle = boot.closedAngle;
    // Both angles are set, so the door shows no movement between the previous and the current
    // angle.
    boot.previousAngle = boot.closedAngle;
}

// ---------------------------------------------------------------------------------------------------------------
// Towing

bool CCarEntity::TowHookPosition(CVec3& out, bool want)
{
    if (!want)
        return false;
    const CCollisionShape* shape = GetCollisionShape();
    // The hook lies half a unit inside the front of the box: a front at 2.4 gives 1.9. Without a
    // shape the front counts as 0.
    const float y = (shape ? shape->box.max.y : 0.0f) - 0.5f;
    out = MultiplyPoint(GetFullMatrix(), CVec3(0.0f, y, 0.5f - rideHeightFront));
    return true;
}

bool CCarEntity::TowCouplingPosition(CVec3& out, bool want, CVehicleEntity* towedVehicle)
{
    const int32_t towedModel = towedVehicle ? towedVehicle->m_modelIndex : -1;
    const CCollisionShape* shape = GetCollisionShape();
    const float bottomY = shape ? shape->box.min.y : 0.0f;
    // Returns false when part 20 has no frame. The caller's case then breaks out to the general
    // point at the end instead of failing at once.
    auto partPoint = [&]() {
        if (!partFrames[20])
            return false;
        PartPosition(20, out);
        return true;
    };
    auto armPoint = [&](float c) {
        // The height falls as partAngle grows: 0 gives 1.0, 10000 gives 0.75 and 20000 gives 0.5,
        // each less the front ride height.
        const float z = (1.0f - partAngle / 20000.0f) * 0.5f + 0.5f - rideHeightFront;
        out = MultiplyPoint(GetFullMatrix(), CVec3(0.0f, c + bottomY, z));
        return true;
    };
    switch (m_modelIndex) {
    case 403: case 514: case 515: case 591:
        if (partPoint())
            return true;
        break;
    case 552:
        // This model offers its part point only to towed model 611. Anything else gets the general
        // point, and only if want is set.
        if (towedModel == 611 && partPoint())
            return true;
        break;
    case 485: case 583: case 606: case 607:
        if ((towedModel == 606 || towedModel == 607 || towedModel == 608) && partPoint())
            return true;
        break;
    case 525:
        // Vehicles of kind 11 are refused outright, even with want set. Model 531 below makes an
        // exception for towed model 610.
        if (towedVehicle && towedVehicle->vehicleKind == 11)
            return false;
        return armPoint(-1.05f);
    case 531:
        if (towedVehicle && towedVehicle->vehicleKind == 11 && towedModel != 610)
            return false;
        return armPoint(-0.6f);
    default:
        break;
    }
    // The general point half a unit behind the box is given only on request; the model cases above
    // answer without looking at want.
    if (!want)
        return false;
    out = MultiplyPoint(GetFullMatrix(), CVec3(0.0f, bottomY - 0.5f, 0.5f - rideHeightFront));
    return true;
}

bool CCarEntity::AttachToTower(CVehicleEntity* towingVehicle, bool placeNow)
{
    if (!towingVehicle || tower)
        return false;
    // The switch to physical driving comes before the status is read, because the traffic status
    // is not among those accepted below.
    if (GetStatus() == VEHICLE_STATUS_TRAFFIC)
        CTrafficControl::SwitchToPhysicalDriving(this);
    const uint8_t status = GetStatus();
    if (status != VEHICLE_STATUS_PHYSICS && status != VEHICLE_STATUS_ABANDONED && status != VEHICLE_STATUS_TOWED)
        return false;
    SetStatus(VEHICLE_STATUS_TOWED);
    // Both ends of the link are set together. DetachFromTower clears them as a pair, reaching the
    // other vehicle through tower.
    Track(tower, towingVehicle);
    Track(towingVehicle->towed, static_cast<CVehicleEntity*>(this));
    // The towed car rejoins the moving list first and the towing vehicle second, so their order in
    // the list does not depend on which was there before.
    LeaveMovingList();
    JoinMovingList();
    towingVehicle->LeaveMovingList();
    towingVehicle->JoinMovingList();
    if (!placeNow) {
        towingVehicle->PullTowed(false, false);
        return true;
    }
    // The arm is set to 10000 before the coupling point is asked for, since TowCouplingPosition
    // works out its height from partAngle.
    if (towingVehicle->m_modelIndex == 525 || towingVehicle->m_modelIndex == 531)
        if (CCarEntity* armed = dynamic_cast<CCarEntity*>(towingVehicle))
            armed->partAngle = 10000;
    CPlacementMatrix& m = GetFullMatrix();
    // The heading is set before the hook position is read, as the hook is carried through this
    // matrix. The shift below then brings hook and coupling together without another turn.
    m.SetHeadingRotation(towingVehicle->GetHeading());
    CVec3 hook, coupling;
    if (!TowHookPosition(hook, true) || !towingVehicle->TowCouplingPosition(coupling, true, this))
        return false;
    m.position += coupling - hook;
    SettleOnGround();
    return true;
}

bool CCarEntity::DetachFromTower(bool)
{
    if (tower) {
        // The other vehicle's pointer is cleared first, because the next line drops the pointer
        // through which it is reached.
        Track(tower->towed, static_cast<CVehicleEntity*>(nullptr));
        Track(tower, static_cast<CVehicleEntity*>(nullptr));
    }
    // The link is cleared whatever the status is, but only a car with the towed status gets a new
    // one and returns true.
    if (GetStatus() != VEHICLE_STATUS_TOWED)
        return false;
    if (driver)
        SetStatus(driver->IsPlayerType() ? VEHICLE_STATUS_PLAYER : VEHICLE_STATUS_PHYSICS);
    else
        SetStatus(health < 1.0f ? VEHICLE_STATUS_WRECKED : VEHICLE_STATUS_ABANDONED);
    return true;
}

void CCarEntity::SettleOnGround()
{
    const CCollisionShape* shape = GetCollisionShape();
    const CCollisionLine* lines = shape && shape->data ? shape->data->Lines() : nullptr;
    if (!lines || shape->data->numLines < 4)
        return;
    const float a = lines[0].start.y;
    const float c = lines[3].start.y;
    // Equal offsets would mean a division by zero in the axis and position formulas below.
    if (a == c)
        return;
    CPlacementMatrix& m = GetFullMatrix();
    CVec3 front = m.position + m.forward * a;
    CVec3 rear = m.position + m.forward * c;
    // A point over no ground keeps its height; either way the ride height is added to it.
    auto ground = [this](CVec3& p, uint8_t& surface, float rideHeight) {
        float best = 0.0f;
        bool found = false;
        CCollisionContact hitPoint{};
        CWorldEntity* hitEntity = nullptr;
        // One trace runs from 5 above the point down to 5 below, the other the opposite way. The
        // hit nearest the old height wins: with ground 3 above and 0.4 below, the point settles on
        // the lower one.
        for (const float from : {5.0f, -5.0f}) {
            CCollisionContact contact{};
            CWorldEntity* entity = nullptr;
            if (!CWorldGrid::TraceVertical(CVec3(p.x, p.y, p.z + from), contact, entity, true, false, false, false,
                                           false, p.z - from))
                continue;
            const float d = std::fabs(contact.point.z - p.z);
            if (!found || d < best) {
                found = true;
                best = d;
                hitPoint = contact;
                hitEntity = entity;
            }
        }
        if (!found) {
            p.z += rideHeight;
            return;
        }
        p.z = hitPoint.point.z + rideHeight;
        surface = hitPoint.surfaceB;
        if (hitEntity && hitEntity->IsBuilding()) {
            Track(buildingUnder, hitEntity);
            constexpr uint64_t kCopied = (1ull << 30) | (1ull << 31);
            // Copies bits 30 and 31 of the building's flags onto the car and leaves the car's
            // other flags alone.
            m_flags = (m_flags & ~kCopied) | (hitEntity->m_flags & kCopied);
        }
    };
    ground(front, frontGroundSurface, RideHeight());
    // The rear is settled second, so if both ends stand on buildings, the rear one decides the
    // remembered building and the copied flags.
    ground(rear, rearGroundSurface, rideHeightRear);
    m.right = CVec3((front.y - rear.y) / (a - c), -(front.x - rear.x) / (a - c), 0.0f);
    CVec3 forward = front - rear;
    forward.MakeUnit();
    m.forward = forward;
    m.up = CVec3::Cross(m.right, m.forward);
    // Finds the car's origin again between the two settled points, weighted by their offsets. With
    // a = 2 and c = -1 it is (front + 2 * rear) / 3, nearer the rear point as it should be.
    m.position = (front * (-c) + rear * a) * (1.0f / (a - c));
    if (vehicleKind == 4)
        if (CPlaneEntity* plane = dynamic_cast<CPlaneEntity*>(this))
            plane->groundHeading = m.GetHeading();
}
