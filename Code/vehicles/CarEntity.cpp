/*
 * Builds a car from its model and handling data, keeps its door, wheel and damage state, saves and
 * restores the damage, and records flight goals. The constructor depends on its order: the model
 * comes first because the part lookups need its frames, then the handling, then the hinges and
 * masses taken from it. SetDoorOpening writes the door angles, and the door queries compare those
 * angles or look at the damage state. Saving and loading share one fixed byte layout. The flight
 * setters store a goal and switch the status; they do not move the car themselves.
 */
#include "Code/vehicles/CarEntity.h"
#include "Code/Core/MathConstants.h"
#include "Code/vehicles/VehicleSteps.h"

#include <cmath>
#include <cstring>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/frontend/SerialStream.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/GamePlugins.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/EntityClump.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/worldfx/FxCore.h"

namespace {

// Gives null both for an absent model and for one of another type, so the cast is made only on a
// vehicle model.
CVehicleModelDef* VehicleModelAt(int32_t index)
{
    CModelDef* model = CModelDefStore::Get(index);
    return model && model->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<CVehicleModelDef*>(model) : nullptr;
}

// The closed angle becomes zero, which lets SetDoorOpening and DoorOpenAmount treat angle over
// openAngle as the open share. The current angle is left alone.
void SetDoor(CVehicleDoor& d, uint8_t axis, uint16_t flags, float openAngle)
{
    d.axis = axis;
    d.doorFlags = flags;
    d.openAngle = openAngle;
    d.closedAngle = 0.0f;
}

// Copied with memcpy because a place in a byte record need not be aligned for a 32-bit word. The
// bytes keep the machine's own order.
void PutU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint32_t GetU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

CCarEntity::CCarEntity(int32_t modelIndex, uint8_t creationSource, bool buildProbeLines)
    : CVehicleEntity(creationSource)
{
    damageState.Reset();
    damageState.burstTyreGrip = 0.5f;
    for (CVehicleDoor& d : doors)
        d = CVehicleDoor();
    // 0xFFFF marks a panel slot as free; the code further down tests for it before using slot 0.
    for (CVehicleLoosePanel& p : swingingPanels)
        p.partId = 0xFFFF;
    extraSwingPart = CVehicleDoor();

    CVehicleModelDef* def = VehicleModelAt(modelIndex);
    // Without a vehicle model, entry 0 is used for both the car handling and the flying handling.
    const int32_t handlingIndex = def ? def->handlingIndex : 0;

    vehicleKind = 0;
    physicsClass = 0;
    burnTimer = 0.0f;
    carFlags = kCarFlagShowsImpactDamage | kCarFlagBit5;

    // Must run before the code below that asks for parts: it fills partFrames, which HasPart
    // reads.
    SetModel(modelIndex);

    CHandlingData& store = CHandlingData::Store();
    handling = store.CarHandlingFor(handlingIndex);
    handlingFlags = handling->handlingFlags;
    // Handling bit 16 makes the car eligible, and about one eligible car in four gets the upgrade.
    // A negative model number means there is none to fit.
    if ((handlingFlags & (1u << 16)) && (GameRandom() & 3) == 0) {
        const int32_t hydraulics = NamedUpgradeModel(3);
        if (hydraulics >= 0)
            AddUpgrade(hydraulics);
    }
    specialHandling = store.FlyingHandlingFor(handlingIndex);
    gearRevFraction = 0.0f;
    driveForceFactor = 0.0f;

    if (def)
        def->ChooseColours(&colours[0], &colours[1], &colours[2], &colours[3], 1);

    // Hinges from the model flags.
    const uint32_t mf = handling->modelFlags;
    // The four bits are cleared first so that only the model flags decide them. Model bits 0 to 3
    // go to 8, 9, 11 and 10: the last two change places, so a plain shift by 8 would mix them up.
    vehicleFlags &= ~(0xFull << 8);
    if (mf & 1u)
        vehicleFlags |= 1ull << 8;
    if (mf & 2u)
        vehicleFlags |= 1ull << 9;
    if (mf & 4u)
        vehicleFlags |= 1ull << 11;
    if (mf & 8u)
        vehicleFlags |= 1ull << 10;
    const bool wideFront = HasVehicleFlag(1ull << 9);
    SetDoor(doors[2], 2, 20, wideFront ? -1.5708f : -1.25664f);
    SetDoor(doors[3], 2, 20, wideFront ? 1.5708f : 1.25664f);
    if (modelIndex == 432) {
        // All four angles are equal, so these two doors read as shut and have no travel between
        // closed and open.
        for (int32_t i = 4; i < 6; ++i)
            doors[i].openAngle = doors[i].closedAngle = doors[i].angle = doors[i].previousAngle = 1.0f;
        for (int32_t part : {3, 6})
            ForEachAtomicOf(partFrames[part],
                            [](SgAtomic* a) { a->base.object.flags &= static_cast<uint8_t>(~SG_ATOMIC_RENDER); });
    } else if (HasVehicleFlag(1ull << 8)) {
        SetDoor(doors[4], 2, 16, -1.5708f);
        SetDoor(doors[5], 2, 19, 1.5708f);
    } else {
        SetDoor(doors[4], 2, 20, -1.25664f);
        SetDoor(doors[5], 2, 20, 1.25664f);
    }
    if (mf & (1u << 4))
        SetDoor(doors[0], 0, 36, -0.942478f);
    else
        SetDoor(doors[0], 0, 33, 0.942478f);
    if (mf & (1u << 5))
        SetDoor(doors[1], 0, 21, -1.25664f);
    else if (mf & (1u << 6))
        SetDoor(doors[1], 0, 18, 1.5708f);
    else
        SetDoor(doors[1], 0, 20, -0.942478f);
    // With model bit 8 the doors 2 to 5 start out missing, so IsDoorPassable and IsDoorFullyOpen
    // answer true for them.
    if (mf & (1u << 8))
        for (int32_t i = 2; i < 6; ++i)
            damageState.SetDoorState(i, CVehicleDamageState::kDoorMissing);

    for (float& v : randomVariation)
        v = GameRandomUnit() * 0.3f - 0.15f;

    if (modelIndex == 525 && HasPart(21) && swingingPanels[0].partId == 0xFFFF)
        swingingPanels[0].Init(21, 2, 1.0f);
    else if (modelIndex == 531 && HasPart(17) && swingingPanels[0].partId == 0xFFFF)
        swingingPanels[0].Init(17, 1, 1.0f);

    if (handlingFlags & (1u << 28)) {
        // The factor is a share of half a turn: 0.02 allows about 3.6 degrees either way, 0.03
        // about 5.4 and 0.01 about 1.8.
        const float f = (modelIndex == 419 || modelIndex == 598) ? 0.03f : modelIndex == 409 ? 0.01f : 0.02f;
        extraSwingPart.stopState = 1;
        extraSwingPart.axis = 2;
        extraSwingPart.doorFlags = 196;
        extraSwingPart.openAngle = kPi * f;
        extraSwingPart.closedAngle = -kPi * f;
    } else if (modelIndex == 544) {
        extraSwingPart.openAngle = 0.314159f;
        extraSwingPart.closedAngle = -0.314159f;
        extraSwingPart.doorFlags = 388;
        extraSwingPart.axis = 2;
        extraSwingPart.stopState = 1;
    }

    prevMoveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    prevTurnSpeed = CVec3(0.0f, 0.0f, 0.0f);
    m_mass = handling->mass;
    m_turnMass = CarHandling::TurnMass(*handling);
    m_centreOfMass = CarHandling::CentreOfMass(*handling);
    buoyancyValue = handling->buoyancy;
    m_elasticity = 0.05f;
    const float drag = CarHandling::Drag(*handling);
    // A drag above 0.01 is scaled down, so 2.0 becomes 0.001; a smaller one is used unscaled.
    m_airResistance = drag > 0.01f ? drag * 0.5f / 1000.0f : drag;

    scriptHeading = 0.0f;
    steerAngle = 0.0f;
    gasPedal = 0.0f;
    brakePedal = 0.0f;
    fireCulprit = nullptr;
    hornLevel = 0;
    hornCooldown = 0;
    partAngle = 0;
    prevPartAngle = 0;

    ClearWheelState();
    nitroTimer = 1.0f;

    if (buildProbeLines)
        BuildWheelProbeLines();

    SetStatus(VEHICLE_STATUS_TRAFFIC);
    // Only a car that is still unlocked gets the police lock, so any other lock state is kept.
    if (doorLock == DOOR_LOCK_UNLOCKED && IsPoliceModel())
        doorLock = DOOR_LOCK_POLICE;

    turretHeading = 0.0f;
    turretPitch = 0.05f;
    forcedHeading = -1.0f;
    specialPartAngle = 0.0f;
    cutterSprayFrames = 0;

    if (modelIndex == 432)
        m_flags |= 0x840000ull;

    nitroFlameLeft = nullptr;
    nitroFlameRight = nullptr;
    soundEmitter.Initialise(this);
    rotorDustLevel = 0.0f;
    fireKind = 0;
}

// Puts the wheels in the state of a car that touches nothing. A compression of 1 stands for no
// contact, and CheckRunOverInList relies on that when it skips wheels.
void CCarEntity::ClearWheelState()
{
    for (int32_t i = 0; i < 4; ++i) {
        wheelCompression[i] = 1.0f;
        prevWheelCompression[i] = 1.0f;
        wheelContactTimer[i] = 0.0f;
        wheelSkidKind[i] = 0;
        wheelFlags[i] = 0;
        wheelRotation[i] = 0.0f;
        wheelSpinRate[i] = 0.0f;
        Track(wheelGroundEntity[i], static_cast<CWorldEntity*>(nullptr));
        wheelGroundOffset[i] = CVec3(0.0f, 0.0f, 0.0f);
        wheelState[i] = 0;
    }
    wheelsOnGround = 0;
    drivenWheelsOnGround = 0;
    prevDrivenWheelsOnGround = 0;
    rideHeightFront = 0.0f;
    rideHeightRear = 0.0f;
}

CCarEntity::~CCarEntity()
{
    // The effects die out by themselves; each keeps a copy of the car's matrix it followed, which goes with the car.
    for (CFxEffectInstance** fx : {&fireFx, &nitroFlameLeft, &nitroFlameRight, &rotorDustEffect}) {
        if (*fx) {
            (*fx)->OwnParentMatrix();
            (*fx)->MarkForDestruction();
            *fx = nullptr;
        }
    }
    soundEmitter.Terminate();
    for (CWorldEntity*& e : wheelGroundEntity)
        Track(e, static_cast<CWorldEntity*>(nullptr));
    Track(fireCulprit, static_cast<CWorldEntity*>(nullptr));
}

// The base call comes first because the frames are gathered from the model it sets. Gathering them
// on every model change keeps partFrames in step with the current model.
void CCarEntity::SetModel(int32_t index)
{
    CVehicleEntity::SetModel(index);
    // Frame ids outside 1..24 are not part ids; CollectFramesByNodeId skips them.
    VehicleSteps::CollectPartFrames(this, partFrames, kPartCount);
}

// When the part is absent, out keeps what the caller put there, so it needs a sensible value
// beforehand.
void CCarEntity::PartPosition(int32_t partId, CVec3& out)
{
    if (!HasPart(partId))
        return;
    const SgMatrix* m = SgFrameGetWorldMatrix(partFrames[partId]);
    out = CVec3(m->pos.x, m->pos.y, m->pos.z);
}

bool CCarEntity::HasPart(int32_t partId)
{
    // The range is checked before the array is read, so callers may pass any id, negative ones
    // included.
    return partId >= 0 && partId < kPartCount && partFrames[partId] != nullptr;
}

// Puts the door at a share of its travel and handles what goes with leaving or reaching shut. A
// fraction of 0.5 with an open angle of -1.25664 gives -0.62832; 1 or more gives fully open.
// Absent parts and doors outside 0 to 5 are ignored.
void CCarEntity::SetDoorOpening(CPedEntity* ped, int32_t partId, int32_t door, bool withSound, float fraction)
{
    if (!HasPart(partId) || door < 0 || door > 5)
        return;
    SgFrame* frame = partFrames[partId];
    CVehicleDoor& d = doors[door];
    // Has to be taken before the angle changes, since it is what tells a door just opened from one
    // that already stood open.
    const bool wasShut = d.angle == d.closedAngle;
    if (wasShut)
        ForEachAtomicOf(frame, [](SgAtomic* a) { SetAtomicFlagsValue(a, GetAtomicFlags(a) & ~0x400u); });

    d.previousAngle = d.angle;
    if (fraction < 1.0f) {
        d.angle = d.openAngle * fraction;
        if (d.angle == 0.0f)
            d.angularSpeed = 0.0f;
    } else {
        d.angle = d.openAngle;
        if (!(d.doorFlags & CVehicleDoor::kNoStopState))
            d.stopState = 1;
    }

    auto noise = [ped](float level) {
        if (ped)
            CGlobalEventQueue::Instance()->Post(CEventNoise(ped, level), 0);
    };
    if (wasShut && d.angle != d.closedAngle) {
        // Flag 0x400, taken off above while the door was shut, goes back on once the door has left
        // its closed angle.
        ForEachAtomicOf(frame, [](SgAtomic* a) { SetAtomicFlagsValue(a, GetAtomicFlags(a) | 0x400u); });
        if (withSound) {
            // Sound events are numbered by door: door 2 opens with 80 and shuts with 86. Without a
            // ped the sound still plays, but no noise event is posted.
            soundEmitter.OnEvent(78 + door, 0.0f);
            noise(60.0f);
        }
    } else if (fraction == 0.0f) {
        // Shutting turns damage state 1 into 0 and 3 into 2; other states stay as they are.
        const uint8_t state = damageState.DoorState(door);
        if (state == 1)
            damageState.SetDoorState(door, 0);
        else if (state == 3)
            damageState.SetDoorState(door, 2);
        if (withSound) {
            soundEmitter.OnEvent(84 + door, 0.0f);
            noise(120.0f);
        }
    }
    SetFrameRotation(frame, d.axis, true, d.angle);
}

// The signs cancel, so doors hinged either way give a positive share: -0.62832 over -1.25664 is
// 0.5. A door without travel gives 0 instead of a division by zero.
float CCarEntity::DoorOpenAmount(int32_t door)
{
    if (door < 0 || door > 5)
        return 0.0f;
    const CVehicleDoor& d = doors[door];
    return d.openAngle == 0.0f ? 0.0f : d.angle / d.openAngle;
}

// True for a door exactly at its closed angle and for a missing one; a door standing part way
// gives false.
bool CCarEntity::IsDoorPassable(int32_t door)
{
    if (door >= 0 && door <= 5 && doors[door].angle == doors[door].closedAngle)
        return true;
    return IsDoorMissing(door);
}

bool CCarEntity::IsDoorFullyOpen(int32_t door)
{
    // Half a radian of slack is allowed: with an open angle of 1.25664 the door counts from
    // 0.75664 on. Absolute values serve both hinge directions.
    if (door >= 0 && door <= 5 && std::fabs(doors[door].angle) >= std::fabs(doors[door].openAngle) - 0.5f)
        return true;
    return IsDoorMissing(door);
}

// Looks at the angle alone, so a missing door left at its closed angle counts as shut too.
bool CCarEntity::IsDoorShut(int32_t door)
{
    return door >= 0 && door <= 5 && doors[door].angle == doors[door].closedAngle;
}

bool CCarEntity::IsDoorMissing(int32_t door) { return damageState.DoorState(door) == CVehicleDamageState::kDoorMissing; }

bool CCarEntity::HasBothExtras()
{
    return (m_modelIndex == 439 || m_modelIndex == 480) && extras[0] != 0 && extras[1] != 0;
}

// Layout: grip in bytes 0 to 3, engine in 4, wheels in 5 to 8, doors in 9 to 14, lights from 16
// and panels from 20. Byte 15 is a gap, and clearing the record first keeps stray memory out of
// the save.
void CCarEntity::PackDamageState(const CVehicleDamageState& state, uint8_t* out)
{
    std::memset(out, 0, kDamageRecordSize);
    std::memcpy(out, &state.burstTyreGrip, 4);
    out[4] = state.engineDamage;
    std::memcpy(out + 5, state.wheelStates, 4);
    std::memcpy(out + 9, state.doorStates, 6);
    PutU32(out + 16, state.lightStates);
    PutU32(out + 20, state.panelStates);
}

// Must mirror the offsets in PackDamageState; a change to one without the other garbles saved
// cars.
void CCarEntity::UnpackDamageState(const uint8_t* in, CVehicleDamageState& state)
{
    std::memcpy(&state.burstTyreGrip, in, 4);
    state.engineDamage = in[4];
    std::memcpy(state.wheelStates, in + 5, 4);
    std::memcpy(state.doorStates, in + 9, 6);
    state.lightStates = GetU32(in + 16);
    state.panelStates = GetU32(in + 20);
}

void CCarEntity::SaveRecord()
{
    // The base record goes first because LoadRecord reads the two in that order.
    SaveBaseRecord();
    uint8_t record[kDamageRecordSize];
    PackDamageState(damageState, record);
    CSerialStream::Write(record, kDamageRecordSize);
}

void CCarEntity::LoadRecord()
{
    // A record with another size word, or one that ends early, is refused whole: nothing of it is applied.
    uint32_t size = 0;
    uint8_t base[kBaseRecordSize];
    uint8_t record[kDamageRecordSize];
    // The reads follow the stream order and the chain stops at the first failure, so nothing
    // further is consumed after a bad size word.
    if (!CSerialStream::Read(&size, 4) || size != static_cast<uint32_t>(kBaseRecordSize) ||
        !CSerialStream::Read(base, kBaseRecordSize) || !CSerialStream::Read(record, kDamageRecordSize)) {
        CSerialStream::failed = true;
        return;
    }
    ApplyBaseRecord(base);
    UnpackDamageState(record, damageState);
}

void CCarEntity::SetFlightTarget(float x, float y, float z, float a, float b)
{
    driveState.driveMission = 20;
    driveState.targetPoint = CVec3(x, y, z);
    driveState.cruiseSpeed = 100;
    flightParams[0] = a;
    flightParams[1] = b;
    SetStatus(VEHICLE_STATUS_PHYSICS);
    // Zero stands for no heading chosen yet, so one set earlier is kept. The new one is the car's
    // heading plus half a turn, brought back to at most a full turn: 1.5 pi becomes 2.5 pi and
    // then 0.5 pi.
    if (scriptHeading == 0.0f) {
        const CVec3 fwd = GetFullMatrix().forward;
        scriptHeading = HeadingOfXY(fwd.x, fwd.y) + kPi;
        while (scriptHeading > 2.0f * kPi)
            scriptHeading -= 2.0f * kPi;
    }
}

void CCarEntity::SetFlightTargetMode22(float x, float y, float z, float a, float b)
{
    driveState.driveMission = 22;
    driveState.targetPoint = CVec3(x, y, z);
    driveState.cruiseSpeed = 0;
    flightParams[0] = a;
    // The second parameter never drops below the target's z: z of 40 with b of 25 stores 40.
    flightParams[1] = std::fmax(z, b);
    SetStatus(VEHICLE_STATUS_PHYSICS);
    if (scriptHeading == 0.0f) {
        const CVec3 fwd = GetFullMatrix().forward;
        // Unlike in SetFlightTarget, the car's present heading is taken without the added half
        // turn.
        scriptHeading = HeadingOfXY(fwd.x, fwd.y);
        while (scriptHeading > 2.0f * kPi)
            scriptHeading -= 2.0f * kPi;
    }
    vehicleFlags |= 1ull << 4;
}

void CCarEntity::SetFlagBit0(bool on)
{
    // The operators widen the flags to int, hence the cast back to a byte; the other bits are
    // kept.
    carFlags = static_cast<uint8_t>(on ? (carFlags | kCarFlagScript0) : (carFlags & ~kCarFlagScript0));
}
