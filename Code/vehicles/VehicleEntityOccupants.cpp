// The vehicle operations other code calls on any vehicle: occupants, creation source and police count, door locks,
// model sets and tests, paint variants, light levels, ped spots, ropes, private collision slots, horn and siren.
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/RopeManager.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/input/ControlPad.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/TrainEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kWeaponModelDetonator = 333;
constexpr int32_t kWeaponModelCamera = 349;
constexpr int32_t kWeaponTypeDetonator = 2;
constexpr int32_t kWeaponTypeCamera = 25;
constexpr int32_t kKilledWithVehicleWeapon = 55;
constexpr int32_t kStatEntryReward = 245;
constexpr int32_t kWeakPointDummy = 8;
constexpr int32_t kSeatDummy = 4;
constexpr int32_t kBoatSeatDummy = 0;

bool IsModelIn(int32_t model, std::initializer_list<int32_t> set)
{
    for (int32_t m : set)
        if (m == model)
            return true;
    return false;
}

// Yields null for a missing model and for one that is not a vehicle model, so the downcast only
// happens after the type check. Callers test for null before they read remaps or the structure.
CVehicleModelDef* VehicleModelOf(const CWorldEntity* e)
{
    CModelDef* model = CModelDefStore::Get(e->m_modelIndex);
    return model && model->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<CVehicleModelDef*>(model) : nullptr;
}

// A vehicle without a matrix reads as unrotated, so the orientation tests below need no null check
// of their own.
const CPlacementMatrix& MatrixOf(const CVehicleEntity* v)
{
    return v->m_matrix ? *v->m_matrix : CPositionedObject::Identity();
}

// The result is squared, so limits compared with it are squares too: 0.1 stands for a speed of
// about 0.316. Vertical speed is left out.
float HorizontalSpeedSq(const CVec3& v) { return v.x * v.x + v.y * v.y; }

// What the horn widget reports for this vehicle: nothing while the pad is disabled, while the current player does
// not drive it, or for drivers of the flying kinds, boats and trains.
struct HornInput {
    // An analogue value. ProcessHornAndSiren wants more than 0.2 on siren models, but anything
    // above zero on the rest.
    float hold = 0.0f;
    bool tapped = false;
};

// Each early return hands back the default values, so callers see an untouched horn and need not
// know why.
HornInput ReadHornWidget(const CVehicleEntity* v)
{
    HornInput in;
    const CPedEntity* player = CPlayerRecord::GetPed(-1);
    if (!player || v->driver != player)
        return in;
    if (v->vehicleKind == 3 || v->vehicleKind == 4 || v->vehicleKind == 5 || v->vehicleKind == 6)
        return in;
    const CControlPad* pad = CControlPad::ForPlayer(CPlayerRecord::currentPlayer);
    if (!pad)
        return in;
    in.hold = pad->HornHeld();
    in.tapped = pad->HornJustPressed();
    return in;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Occupants

void CVehicleEntity::Dip(const CPedEntity* ped, float factor, bool behindCentre)
{
    const float amount = ped->m_mass * factor;
    const CPlacementMatrix& m = MatrixOf(this);
    if (IsTwoWheeler()) {
        // Pushing slightly behind the centre also pitches a two-wheeler, while ApplyMoveImpulse
        // takes no offset and so adds no turn.
        if (behindCentre)
            ApplyImpulse(true, m.up * amount, m.forward * -0.1f);
        else
            ApplyMoveImpulse(m.up * amount);
        return;
    }
    // Other vehicles are pushed along the world vertical at the ped's horizontal offset, so the
    // body leans towards the side the ped is on. Height is dropped from the offset since it adds
    // nothing to the turn from a vertical push.
    CVec3 offset = ped->GetPosition() - GetPosition();
    offset.z = 0.0f;
    ApplyImpulse(true, CVec3(0.0f, 0.0f, amount), offset);
}

// Null empties the seat and returns before the reward and the dip, both of which need a ped.
void CVehicleEntity::SetDriver(CPedEntity* ped)
{
    Track(driver, ped);
    if (!ped)
        return;
    CPlayerRecord& record = CPlayerRecord::Get(-1);
    if ((vehicleFlags & VehicleFlag::entryRewardPending) && ped == record.ped) {
        // Cleared before the switch so that a reward is paid once. Models 596 to 599 set it again
        // below, because DropDriver pays theirs.
        vehicleFlags &= ~VehicleFlag::entryRewardPending;
        switch (m_modelIndex) {
        case 416:
            record.AddHealth(20.0f);
            break;
        case 420:
        case 438:
            record.money += 12;
            break;
        case 427:
            // Armour is only ever raised here; a ped already at or above the maximum keeps what it
            // has.
            if (ped->armour < record.maxArmour)
                ped->armour = record.maxArmour;
            break;
        case 457:
            // Only the weapon's model is requested at this point. DropDriver hands the weapon over
            // and releases the hold, so the two model cases must stay matched.
            if (!(ped->IsPlayerType() && ped->HasWeapon(kWeaponTypeDetonator)))
                CResourceStreamer::RequestResource(kWeaponModelDetonator, RESFLAG_GAME_HOLD);
            break;
        case 588:
            CStatTracker::AddValue(kStatEntryReward, 40.0f);
            break;
        case 596:
        case 597:
        case 598:
        case 599:
            // The reward comes when the player gets out.
            CResourceStreamer::RequestResource(kWeaponModelCamera, RESFLAG_GAME_HOLD);
            vehicleFlags |= VehicleFlag::entryRewardPending;
            break;
        default:
            break;
        }
    }
    Dip(ped, -0.02f, false);
}

// Empties the driver's seat, marks the vehicle abandoned and returns the former driver, or null if
// there was none. It also settles what SetDriver began for the current player: the delayed reward
// and the held weapon models.
CPedEntity* CVehicleEntity::DropDriver(bool keepEngine)
{
    SetStatus(VEHICLE_STATUS_ABANDONED);
    // The engine is switched off only if the caller did not ask to keep it and the driver was not
    // a player. An empty driver's seat counts as no player.
    if (!keepEngine && (!driver || !driver->IsPlayerType()))
        vehicleFlags &= ~VehicleFlag::engineOn;
    // Taken before the seat is cleared, since both the rewards and the return value need it.
    CPedEntity* old = driver;
    if (old && old == CPlayerRecord::GetPed(-1)) {
        const int32_t model = m_modelIndex;
        // If the model has not finished loading, the whole block is passed over and
        // entryRewardPending stays set, so a later entry and exit can still pay the reward.
        if (model >= 596 && model <= 599 && CResourceStreamer::IsModelLoaded(kWeaponModelCamera)) {
            if (vehicleFlags & VehicleFlag::entryRewardPending) {
                // A player who already owns the weapon gets 5 rounds; otherwise the weapon comes
                // with 5.
                if (old->HasWeapon(kWeaponTypeCamera))
                    old->AddAmmo(kWeaponTypeCamera, 5);
                else
                    old->ReceiveWeapon(kWeaponTypeCamera, 5);
                vehicleFlags &= ~VehicleFlag::entryRewardPending;
            }
            // The hold is released even if no reward was pending, as the model is no longer needed
            // for this vehicle.
            CResourceStreamer::ReleaseGameHold(kWeaponModelCamera);
        } else if (model == 457 && CResourceStreamer::IsModelLoaded(kWeaponModelDetonator)) {
            const auto* player = dynamic_cast<const CPlayerPedEntity*>(old);
            // A driver that is not a CPlayerPedEntity skips the switch test and receives the
            // weapon directly.
            if (!player || player->CanSwitchToWeapon(kWeaponTypeDetonator, false))
                old->ReceiveWeapon(kWeaponTypeDetonator, 1);
            CResourceStreamer::ReleaseGameHold(kWeaponModelDetonator);
        }
    }
    Track(driver, static_cast<CPedEntity*>(nullptr));
    return old;
}

// Fills the lowest empty seat and returns false when none is free. The null test has to come first
// because Dip reads the ped's mass.
bool CVehicleEntity::AddPassenger(CPedEntity* ped)
{
    if (!ped)
        return false;
    Dip(ped, IsTwoWheeler() ? -0.02f : -0.2f, true);
    // Bounded by both the vehicle's own limit and the array size, so a large maxPassengers cannot
    // index past the seats.
    for (int32_t i = 0; i < maxPassengers && i < kSeats; ++i) {
        if (!passengers[i]) {
            Track(passengers[i], ped);
            ++passengerCount;
            return true;
        }
    }
    return false;
}

bool CVehicleEntity::AddPassengerAtSeat(CPedEntity* ped, int32_t seat)
{
    // With this flag the requested seat is ignored and the lowest free one is used. Handing over
    // before Dip keeps the body from being rocked twice, as AddPassenger does it too.
    if (vehicleFlags & VehicleFlag::anyFreeSeatFromFront)
        return AddPassenger(ped);
    if (!ped)
        return false;
    Dip(ped, IsTwoWheeler() ? -0.02f : -0.2f, true);
    // A taken seat is refused, never overwritten, so passengerCount stays in step with the array.
    if (seat < 0 || seat >= maxPassengers || seat >= kSeats || passengers[seat])
        return false;
    Track(passengers[seat], ped);
    ++passengerCount;
    return true;
}

void CVehicleEntity::DropPassenger(CPedEntity* ped)
{
    if (!ped)
        return;
    // Kind 6 searches the whole array whatever maxPassengers says; other kinds search only the
    // seats they may use.
    const int32_t seats = vehicleKind == 6 ? kSeats : (maxPassengers < kSeats ? maxPassengers : kSeats);
    for (int32_t i = 0; i < seats; ++i) {
        if (passengers[i] == ped) {
            Track(passengers[i], static_cast<CPedEntity*>(nullptr));
            // The guard keeps the count from going below zero if it had already been reset, for
            // instance by FixPassengerCount.
            if (passengerCount > 0)
                --passengerCount;
            return;
        }
    }
}

// The driver is not counted as a passenger. Without the null test, an empty seat would match a
// null ped.
bool CVehicleEntity::CarriesPassenger(const CPedEntity* ped) const
{
    if (!ped)
        return false;
    for (const CPedEntity* p : passengers)
        if (p == ped)
            return true;
    return false;
}

// Returns the present driver or creates one. Only vehicles with creation source 1 get a new
// driver; for others an empty seat yields null. Seat -1 goes with the driver request.
CPedEntity* CVehicleEntity::EnsureDriver(int32_t kind, bool menOnly, bool criminal)
{
    if (driver)
        return driver;
    if (creationSource != 1)
        return nullptr;
    return CPedSpawner::CreateVehicleOccupant(this, true, kind, -1, menOnly, criminal);
}

// Returns whoever is in the seat, or tries to fill it. Null means a bad seat, a seat kept empty, a
// failed creation, or a new ped turned away for looking like someone already aboard.
CPedEntity* CVehicleEntity::EnsurePassenger(int32_t seat, int32_t kind, bool menOnly, bool criminal)
{
    if (seat < 0 || seat >= kSeats)
        return nullptr;
    if (passengers[seat])
        return passengers[seat];
    // These three models keep seat 0 empty, though a ped already sitting there is still returned
    // above.
    if (seat == 0 && IsModelIn(m_modelIndex, {409, 420, 438}))
        return nullptr;
    CPedEntity* ped = CPedSpawner::CreateVehicleOccupant(this, false, kind, seat, menOnly, criminal);
    if (!ped)
        return nullptr;
    const int32_t type = ped->pedType;
    // Peds of these types may share a model with others aboard. Type 20 qualifies only when the
    // requested kind is 14 to 23.
    const bool kept = type == 6 || type == 18 || type == 19 || (type >= 7 && type <= 16) ||
                      (type == 20 && kind >= 14 && kind <= 23);
    if (kept)
        return ped;
    bool repeated = driver && driver != ped && driver->m_modelIndex == ped->m_modelIndex;
    // Only the driver and lower seats are compared, so for seat 2 that means the driver and seats
    // 0 and 1. This suits filling the seats in rising order.
    for (int32_t i = 0; i < seat && !repeated; ++i)
        repeated = passengers[i] && passengers[i]->m_modelIndex == ped->m_modelIndex;
    if (!repeated)
        return ped;
    // The seat and count are cleared before the ped is destroyed, so no seat is left pointing at
    // it.
    DropPassenger(ped);
    CPedSpawner::DestroyPed(ped);
    return nullptr;
}

// Looks at passengers only, never the driver, and returns null when all seats are empty.
CPedEntity* CVehicleEntity::PickRandomOccupant() const
{
    // Scales a 16-bit random value to 0 up to kSeats - 1: 0x8000 gives kSeats / 2. The loop then
    // walks on and wraps round, so any passenger is found from whichever seat it starts.
    const int32_t start = (GameRandom() & 0xFFFF) * kSeats / 65536;
    for (int32_t k = 0; k < kSeats; ++k)
        if (CPedEntity* p = passengers[(start + k) % kSeats])
            return p;
    return nullptr;
}

// Refuses while peds are at the doors or getting out, when anyone aboard is a mission ped or is
// neither driving nor dead, and for creation sources 2 and 4. Empty seats do not count against it.
bool CVehicleEntity::OccupantsAreRemovable() const
{
    if (pedsAtDoors || doorsLeaving)
        return false;
    auto removable = [](const CPedEntity* p) {
        return !p || (p->creatorKind != PED_CREATOR_MISSION &&
                      (p->pedState == PED_DRIVING || p->pedState == PED_DEAD));
    };
    if (!removable(driver))
        return false;
    for (const CPedEntity* p : passengers)
        if (!removable(p))
            return false;
    return creationSource != 2 && creationSource != 4;
}

// Repairs one case only: a count above zero with every seat empty. If even one passenger is found,
// the count is left as it is.
void CVehicleEntity::FixPassengerCount()
{
    if (!passengerCount)
        return;
    for (const CPedEntity* p : passengers)
        if (p)
            return;
    passengerCount = 0;
}

// Deletes the vehicle itself, so the caller must not touch it afterwards. The occupants are only
// marked for removal here.
void CVehicleEntity::DeleteWithOccupants()
{
    auto remove = [](CPedEntity* p) {
        if (!p)
            return;
        // The kills are reported for the driver and all passengers, but not during a two-player
        // game.
        if (!CTwoPlayerGame::IsActive())
            CKillFrenzy::RegisterPedKill(p, kKilledWithVehicleWeapon, false, 0);
        p->MarkForRemoval();
    };
    remove(driver);
    for (CPedEntity* p : passengers)
        remove(p);
    // Must come before the delete, or the world grid would keep links to freed memory.
    CWorldGrid::RemoveEntity(this);
    delete this;
}

// ---------------------------------------------------------------------------------------------------------------
// Creation source and police count

void CVehicleEntity::SetCreationSource(uint8_t source, bool initialOnly)
{
    if (initialOnly) {
        creationSource = source;
        return;
    }
    if (source == creationSource)
        return;
    const uint8_t old = creationSource;
    // Taken off while creationSource still holds the old value, then added again after the new one
    // is stored. Swapping these steps would adjust the wrong count.
    CTrafficControl::CountVehicle(this, true);
    // Leaving source 1 already took the vehicle off the police count; entering source 2 would take it off again.
    if (old == 1 && source == 2)
        vehicleFlags &= ~VehicleFlag::countedAsPolice;
    creationSource = source;
    CTrafficControl::CountVehicle(this, false);
}

// The flag records whether this vehicle is in randomCopCount. Returning when nothing changes means
// that repeated calls count it once.
void CVehicleEntity::SetCountedAsPolice(bool on)
{
    const bool was = (vehicleFlags & VehicleFlag::countedAsPolice) != 0;
    if (was == on)
        return;
    SetVehicleFlag(VehicleFlag::countedAsPolice, on);
    if (on)
        ++CTrafficControl::randomCopCount;
    else if (CTrafficControl::randomCopCount > 0)
        --CTrafficControl::randomCopCount;
}

// ---------------------------------------------------------------------------------------------------------------
// Door locks, model sets and handling

bool CVehicleEntity::IsOpenForPed(const CPedEntity* ped) const
{
    switch (doorLock) {
    case DOOR_LOCK_NONE:
    case DOOR_LOCK_UNLOCKED:
    case DOOR_LOCK_DOORS_SHUT:
        return true;
    case DOOR_LOCK_LOCKED_FOR_PLAYER:
        return !(ped && ped->IsPlayerType());
    default:
        return false;
    }
}

// Not the same question as IsOpenForPed: DOOR_LOCK_DOORS_SHUT admits peds but its doors do not
// swing, while DOOR_LOCK_LOCKED_SWINGING swings yet admits nobody.
bool CVehicleEntity::DoorsCanSwingOpen() const
{
    return doorLock == DOOR_LOCK_NONE || doorLock == DOOR_LOCK_UNLOCKED || doorLock == DOOR_LOCK_LOCKED_SWINGING;
}

bool CVehicleEntity::HasSiren() const
{
    return IsModelIn(m_modelIndex, {407, 416, 423, 427, 430, 433, 490, 523, 528, 596, 597, 598, 599, 601});
}

// Overlaps with HasSiren but is not a subset of it: 432 is only here, while 407, 416 and 423 are
// only there.
bool CVehicleEntity::IsPoliceModel() const
{
    return IsModelIn(m_modelIndex, {427, 430, 432, 433, 490, 523, 528, 596, 597, 598, 599, 601});
}

bool CVehicleEntity::UsesCloseInteriorView() const
{
    // Limited to kind 0, and ruled out if any of flag bits 8 to 10 is set.
    if (vehicleKind != 0 || (vehicleFlags & (0x7ull << 8)))
        return false;
    return !IsModelIn(m_modelIndex, {407, 416, 427, 432, 490, 528, 530, 544, 583, 601});
}

int32_t CVehicleEntity::HandlingCategory() const
{
    if (!handling)
        return 0;
    // Only the low four bits select the category, so 0x18 counts as 8 and gives 4. Other values,
    // like missing handling data, give 0.
    switch (handling->CategoryByte() & 0x0F) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    case 8: return 4;
    case 4: return 5;
    default: return 0;
    }
}

// Roofless only when the handling flag is set and both extras are non-zero; without handling data
// the vehicle counts as roofed.
bool CVehicleEntity::HasRoof() const
{
    return !(handling && (handling->FlagByte() & 0x08) && extras[0] != 0 && extras[1] != 0);
}

int32_t CVehicleEntity::EnterExitAnimGroup() const { return handling ? handling->enterExitAnimGroup : 0; }

bool CVehicleEntity::AllowsDriveByFor(const CPedEntity* ped) const
{
    const int32_t group = EnterExitAnimGroup();
    if (group >= 14 && group <= 18)
        return false;
    // Group 13 admits the driver and the first passenger. The ped test matters because a null ped
    // would otherwise match an empty seat.
    if (group == 13)
        return ped && (ped == driver || ped == passengers[0]);
    return !(vehicleKind == 3 || vehicleKind == 4 || vehicleKind == 5 || vehicleKind == 6);
}

// On failure the output is left untouched, so the caller must check the result before using it.
bool CVehicleEntity::GetDoorExitPosition(int32_t door, CVec3& out)
{
    if (!HasSeatPoint())
        return false;
    out = CCarDoorAccess::DoorPosition(this, door);
    return true;
}

bool CVehicleEntity::HasSeatPoint() const
{
    if (vehicleKind == 11 || (vehicleKind == 6 && CTrainEntity::TrackOf(this) != 0) ||
        (vehicleFlags & VehicleFlag::isRemoteControlModel))
        return false;
    const CVehicleModelDef* model = VehicleModelOf(this);
    if (!model || !model->structure)
        return false;
    const CVec3& p = model->structure->dummies[vehicleKind == 5 ? kBoatSeatDummy : kSeatDummy];
    // A point at exactly the model's origin means that the model defines none.
    return p.x != 0.0f || p.y != 0.0f || p.z != 0.0f;
}

// ---------------------------------------------------------------------------------------------------------------
// Orientation and motion

bool CVehicleEntity::IsOverturned() const { return MatrixOf(this).up.z <= -0.9f; }

float CVehicleEntity::BikeLean() const
{
    // Both the physics class and the cast have to agree; anything else reports no lean.
    const auto* bike = physicsClass == 9 ? dynamic_cast<const CMotorbikeEntity*>(this) : nullptr;
    return bike ? bike->riderState.leanAngle : 0.0f;
}

int32_t CVehicleEntity::HandlingId() const { return handling ? handling->id : -1; }

bool CVehicleEntity::IsLyingSideways() const
{
    // The right axis tilts up or down when the body rolls. 0.8 is reached at about 53 degrees, to
    // either side.
    const float z = MatrixOf(this).right.z;
    return z >= 0.8f || z <= -0.8f;
}

bool CVehicleEntity::IsNearlyStill() const
{
    // Anything but a two-wheeler is refused when its up axis is within about 6 degrees of
    // horizontal, as when it lies on its side or stands on its nose.
    if (!IsTwoWheeler() && std::fabs(MatrixOf(this).up.z) <= 0.1f)
        return false;
    // Squared limits: 0.04 is a speed of 0.2, for both moving and turning.
    return moveSpeed.LengthSquared() <= 0.04f && turnSpeed.LengthSquared() <= 0.04f;
}

bool CVehicleEntity::IsAtRest(bool ignoreLinear)
{
    const float upZ = MatrixOf(this).up.z;
    const float horizontal = std::sqrt(HorizontalSpeedSq(moveSpeed));
    // On its side or end, the vehicle must have stopped moving as well as turning, even if
    // ignoreLinear is set.
    if (upZ >= -0.1f && upZ <= 0.1f) {
        if (std::fabs(moveSpeed.z) > 0.05f || horizontal > 0.01f)
            return false;
        return turnSpeed.LengthSquared() <= 0.0004f;
    }
    // Once past the check above, this class counts as at rest at any speed.
    if (physicsClass == 5)
        return true;
    if (!ignoreLinear && (horizontal > 0.01f || std::fabs(moveSpeed.z) > 0.05f))
        return false;
    return turnSpeed.LengthSquared() <= 0.0004f;
}

// Not a pure query: most refusals also slow the vehicle, so asking again each frame brings it
// towards a stop. Speed limits are squares of horizontal speed.
bool CVehicleEntity::CanLeaveNow(CPedEntity* ped)
{
    const float v = HorizontalSpeedSq(moveSpeed);
    if (IsTwoWheeler()) {
        // Somebody else in the first passenger seat of a two-wheeler blocks leaving, without any
        // slowing.
        if (passengers[0] && passengers[0] != ped)
            return false;
        if (v < 0.07f) {
            moveSpeed *= 0.9f;
            turnSpeed *= 0.9f;
            return false;
        }
        return true;
    }
    bool likeFlying = Flies();
    // A badly tilted vehicle of class 0 that collided within the last second follows the flying
    // rule, which has no upper speed limit.
    if (!likeFlying && physicsClass == 0 && MatrixOf(this).up.z < 0.3f &&
        CFrameClock::gameTimeMs - m_lastCollisionTime < 1000)
        likeFlying = true;
    if (!likeFlying) {
        if (v >= 0.1f && v <= 0.5f)
            return true;
        moveSpeed *= 0.9f;
        turnSpeed *= 0.9f;
        return false;
    }
    if (v >= 0.1f)
        return true;
    if (!IsAtRest(false)) {
        turnSpeed *= 0.9f;
        const float step = CFrameClock::timeStep;
        const float speed = moveSpeed.Length();
        float factor;
        if (speed > 10.0f * step * 0.008f) {
            factor = 0.9f;
        } else {
            // Near a stop a fixed amount is taken off instead of a tenth, so the speed really
            // reaches zero. With a time step of 1 the limit is 0.08, and a speed of 0.04 gets 1 -
            // 0.016 / 0.04 = 0.6, leaving 0.024. The clamp stops the motion from reversing.
            factor = speed > 0.0f ? 1.0f - step * 0.016f / speed : 0.0f;
            if (factor < 0.0f)
                factor = 0.0f;
        }
        moveSpeed *= factor;
    }
    return false;
}

bool CVehicleEntity::IsPointInBounds(float x, float y, float z, float margin) const
{
    const CCollisionShape* shape = GetCollisionShape();
    if (!shape)
        return false;
    // The point is turned into the vehicle's own axes so that a plain box test works at any
    // heading. The margin widens each side: with x from -1 to 1 and margin 0.5, a local x of 1.4
    // is inside.
    const CVec3 local = MultiplyDirectionTransposed(CVec3(x, y, z) - GetPosition(), MatrixOf(this));
    const CBoundingBox& b = shape->box;
    return local.x >= b.min.x - margin && local.x <= b.max.x + margin && local.y >= b.min.y - margin &&
           local.y <= b.max.y + margin && local.z >= b.min.z - margin && local.z <= b.max.z + margin;
}

bool CVehicleEntity::IsNearPoint(float x, float y, float z, float radius, const CVehicleEntity* vehicle)
{
    if (!vehicle)
        return false;
    // With a collision shape the radius serves as a margin round its box; without one it is a
    // plain distance from the vehicle's position.
    if (vehicle->GetCollisionShape())
        return vehicle->IsPointInBounds(x, y, z, radius);
    const CVec3 d = vehicle->GetPosition() - CVec3(x, y, z);
    return d.x * d.x + d.y * d.y + d.z * d.z < radius * radius;
}

bool CVehicleEntity::IsLiveWithContacts(const void* p)
{
    const CEntityPool* pool = CEntityPools::ms_vehiclePool;
    if (!pool)
        return false;
    // The pointer may be stale, so it is used only to find a pool slot. The vehicle is read after
    // that slot is known to be in use.
    const int32_t index = pool->IndexOf(p);
    if (index < 0 || !pool->IsInUse(index))
        return false;
    // The vehicle's collision contacts are its links into the sector lists.
    return static_cast<const CVehicleEntity*>(pool->Slot(index))->m_sectorLinks != nullptr;
}

// Gives the model's weak point in world space. Without the flag, the model data or a non-zero
// point, it falls back to the vehicle's position.
CVec3 CVehicleEntity::ModelPointOrPosition() const
{
    if (vehicleFlags & VehicleFlag::hasWeakPoint) {
        const CVehicleModelDef* model = VehicleModelOf(this);
        if (model && model->structure) {
            const CVec3& p = model->structure->dummies[kWeakPointDummy];
            if (p.x != 0.0f || p.y != 0.0f || p.z != 0.0f)
                return MultiplyPoint(MatrixOf(this), p);
        }
    }
    return GetPosition();
}

// ---------------------------------------------------------------------------------------------------------------
// Paint variants, light levels, ped spots and ropes

int32_t CVehicleEntity::CurrentVariantIndex() const
{
    const CVehicleModelDef* model = VehicleModelOf(this);
    if (!model || !paintVariant)
        return -1;
    const int32_t count = model->CountRemaps();
    // Compares pointers, not text, so paintVariant has to be one of the model's own remap entries
    // to be found.
    for (int32_t i = 0; i < count && i < CVehicleModelDef::kMaxRemaps; ++i)
        if (model->remaps[i] == paintVariant)
            return i;
    return -1;
}

void CVehicleEntity::SetCurrentVariant(int32_t index)
{
    if (index == -1) {
        paintVariant = nullptr;
        pendingPaintVariant = nullptr;
        paintTexture = nullptr;
        return;
    }
    const CVehicleModelDef* model = VehicleModelOf(this);
    if (!model || index < 0 || index >= CVehicleModelDef::kMaxRemaps)
        return;
    const char* entry = model->remaps[index];
    if (!entry) {
        paintVariant = nullptr;
        paintTexture = nullptr;
        return;
    }
    // The new variant is only queued here. Until paintVariant itself changes, CurrentVariantIndex
    // goes on reporting the old one.
    if (entry != paintVariant)
        pendingPaintVariant = entry;
}

void CVehicleEntity::SetWheelLightLevels(uint8_t level)
{
    for (uint8_t& l : wheelLightLevels)
        l = level;
}

void CVehicleEntity::CopyGroundLightLevels()
{
    wheelLightLevels[0] = wheelLightLevels[1] = groundLightFront;
    wheelLightLevels[2] = wheelLightLevels[3] = groundLightRear;
}

// Kind 0 has six spots, kinds 2, 9 and 10 have two, and the rest none. With bits 0 and 1 set, kind
// 0 gives 2 and kind 9 gives -1.
int32_t CVehicleEntity::FirstFreePedSpot() const
{
    int32_t spots = 0;
    if (vehicleKind == 0)
        spots = 6;
    else if (vehicleKind == 2 || vehicleKind == 9 || vehicleKind == 10)
        spots = 2;
    for (int32_t i = 0; i < spots; ++i)
        if (!(pedSpotBits & (1u << i)))
            return i;
    return -1;
}

void CVehicleEntity::SetPedSpot(int32_t index, bool on)
{
    if (index < 0 || index > 7)
        return;
    const uint8_t bit = static_cast<uint8_t>(1u << index);
    pedSpotBits = on ? static_cast<uint8_t>(pedSpotBits | bit) : static_cast<uint8_t>(pedSpotBits ^ bit);
}

void CVehicleEntity::SetRopeKind(int32_t kind)
{
    // The kind shares this byte with other state and occupies bits 5 and 6, so the rest is
    // preserved: 0x03 with kind 2 becomes 0x43.
    bombState = static_cast<uint8_t>((bombState & ~0x60) | ((kind & 3) << 5));
}

void CVehicleEntity::AttachRope()
{
    const int32_t kind = RopeKind();
    if (!kind)
        return;
    CVec3 hang(0.0f, 0.0f, kind == 3 ? -0.2f : -0.6f);
    int32_t segments = 0;
    const uintptr_t id = reinterpret_cast<uintptr_t>(this);
    const int32_t rope = CRopeManager::FindRopeForEntity(id);
    if (rope >= 0) {
        // An existing rope keeps its reach when attached again: the hang point drops by its extra
        // length, and a length of 0.5 becomes 16 segments.
        hang.z -= CRopeManager::Query(rope, CRopeManager::kQueryExtraLength);
        segments = static_cast<int32_t>(CRopeManager::Query(rope, CRopeManager::kQueryLength) * 32.0f);
    }
    const CVec3 top = MultiplyPoint(MatrixOf(this), hang);
    CRopeManager::AttachRope(id, kind, false, segments, false, this, 20000, top.x, top.y, top.z);
}

float CVehicleEntity::RopeQuery(int32_t query)
{
    const int32_t rope = CRopeManager::FindRopeForEntity(reinterpret_cast<uintptr_t>(this));
    // Zero also stands for having no rope.
    return rope >= 0 ? CRopeManager::Query(rope, query) : 0.0f;
}

bool CVehicleEntity::TakePrivateCollisionSlot()
{
    // A vehicle keeps the slot it has, so repeated calls are harmless. False means that every slot
    // has an owner.
    if (collisionSlot >= 0)
        return true;
    for (int32_t i = 0; i < kCollisionSlots; ++i) {
        CVehicleCollisionSlot& slot = CollisionSlotRecord(i);
        if (slot.owner)
            continue;
        collisionSlot = static_cast<int8_t>(i);
        m_flags |= ENTITY_FLAG_TRACKED_26;
        Track(slot.owner, this);
        CCollisionShape& shape = *slot.Shape();
        // The shape gets its data block before the model's shape is assigned over it. A model
        // without a collision shape gives an empty one.
        if (!shape.data)
            shape.CreateEmptyData();
        const CModelDef* model = CModelDefStore::Get(m_modelIndex);
        static const CCollisionShape s_empty;
        shape = model && model->colShape ? *model->colShape : s_empty;
        slot.scale = 100.0f;
        slot.extra[0] = slot.extra[1] = nullptr;
        // Hydraulics records use the same index as collision slots, so what the previous owner
        // left there must be reset.
        CCarEntity::ResetHydraulicsRecord(i);
        m_physicalFlags |= PHYS_EXTRA_CONTACT_SPEED;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Horn, siren and alarm

void CVehicleEntity::ProcessHornAndSiren(bool playerInput)
{
    const HornInput in = ReadHornWidget(this);
    if (HasSiren()) {
        hornLevel = 0;
        const bool held = in.hold > 0.2f;
        // Judged before the tap is handled, so it goes by the siren's state on entry. While the
        // siren is on, holding gives no horn.
        if (held && !(vehicleFlags & VehicleFlag::sirenOn))
            hornLevel = 1;
        // A tap that does not count as held toggles the siren; one that does can only turn it off.
        if (in.tapped) {
            if (held)
                vehicleFlags &= ~VehicleFlag::sirenOn;
            else
                vehicleFlags ^= VehicleFlag::sirenOn;
        }
        return;
    }
    // A timer that is counting down owns hornLevel, so input is ignored until it ends, unless the
    // vehicle is wrecked. The value 0xFFFF does not count down and leaves the input in control.
    if (playerInput && (hornTimer == 0 || hornTimer == 0xFFFF || GetStatus() == VEHICLE_STATUS_WRECKED))
        hornLevel = in.hold > 0.0f ? 1 : 0;
}

// Counts down in milliseconds and silences the horn at the end. With a time step of 1 each call
// takes off 20, so 500 becomes 480.
void CVehicleEntity::UpdateHornTimer()
{
    if (hornTimer == 0 || hornTimer == 0xFFFF)
        return;
    // The time step counts fiftieths of a second.
    const float left = hornTimer - CFrameClock::timeStep / 50.0f * 1000.0f;
    if (left <= 0.0f) {
        hornTimer = 0;
        hornLevel = 0;
    } else {
        // The fraction is cut off, so a remainder below 1 becomes 0. The next call then returns
        // early and leaves hornLevel alone.
        hornTimer = static_cast<uint16_t>(left);
    }
}
