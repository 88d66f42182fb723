#pragma once
#include <cstdint>

#include "Code/Core/PlacementMatrix.h"
#include "Code/vehicles/VehicleEntity.h"

struct CBikeHandling;
struct SgFrame;
struct SgObject;

// A two-wheeler rider's animation group, the front wheel's effective steering, the drawn lean and the rider's inputs
// and animation blends. The motorbike, the bicycle and the kind-2 car each keep one.
struct CBikeRiderState {
    int32_t animGroup = 0;
    float wheelSteer = 0.0f;       // radians
    float leanAngle = 0.0f;        // radians
    float leanTarget = 0.0f;
    float pitchInput = 0.0f;       // -1..1, forward positive
    float leanAnimBlend = 0.0f;    // -1..1
    float pitchAnimBlend = 0.0f;   // -1..1
};

// The two-wheeled motor vehicle: physics class 9, vehicle kind 9. Its wheels are four probe lines of the collision
// model (0 and 1 the front wheel, 2 and 3 the rear); its body leans on a draw matrix of its own.
class CMotorbikeEntity : public CVehicleEntity {
public:
    static constexpr int32_t kPartCount = 10;
    // bikeFlags bits.
    static constexpr uint8_t kRidersStayInDeepWater = 1u << 2;
    static constexpr uint8_t kBeingLifted = 1u << 3;   // a ped lifts the parked bike to mount it
    static constexpr uint8_t kOnStand = 1u << 4;
    static constexpr uint8_t kRiderTucked = 1u << 5;
    static constexpr uint8_t kFireCulpritKept = 1u << 6;
    static constexpr uint8_t kHighWheelie = 1u << 7;
    // The names the ped steps use for the same byte.
    static constexpr uint8_t kPickedUp = kBeingLifted;
    static constexpr uint8_t kParked = kOnStand;
    static constexpr uint8_t kBeingMounted = kBeingLifted;

    // Step flags of one control step, set by the driver control.
    static constexpr uint32_t kStepRidden = 1u << 1;
    static constexpr uint32_t kStepOnSand = 1u << 2;

    // Rest bases of the balance damping.
    static constexpr float kPitchDampingBase = 0.9f;
    static constexpr float kRollDampingBase = 0.88f;

    SgFrame* partFrames[kPartCount] = {};
    // Each part frame's position in its parent when the model was set; the draw preparation poses the parts there.
    CVec3 partRestPositions[kPartCount] = {};
    uint8_t leanApplied = 0;
    CPlacementMatrix leanMatrix;
    uint8_t bikeFlags = 0;
    CVec3 groundNormal{0.0f, 0.0f, 1.0f};
    CVec3 lateralAxis{0.0f, 0.0f, 0.0f};
    CVec3 prevMoveSpeed{0.0f, 0.0f, 0.0f};
    CBikeHandling* bikeHandling = nullptr;
    CBikeRiderState riderState;
    uint8_t tyreState[2] = {};
    CCollisionContact wheelContacts[4] = {};
    float wheelCompression[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float prevWheelCompression[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float wheelContactTimer[4] = {};
    uint32_t wheelSkidKind[2] = {};
    uint8_t wheelFlags[2] = {};
    uint8_t wheelOnSoftGround[2] = {};
    float wheelRotation[2] = {};
    float wheelSpinRate[2] = {};
    float wheelHubHeight[2] = {};
    float wheelPartHeight[2] = {};
    float suspensionTravel[4] = {};
    float probeLineLength[4] = {};
    float rideHeight = 0.0f;
    float tractionScale = 1.0f;
    float swingArmLength = 0.0f;
    float forkPivot[2] = {};
    float forkRakeTangent = 0.0f;
    uint16_t burnout = 0;
    float rearGrip = 1.0f;
    float looseGripTimer = 0.0f;
    uint8_t gripHands[2] = {};
    uint8_t playerRiderFrames = 0;
    float burnTimer = 0.0f;
    CWorldEntity* wheelGroundEntity[4] = {};   // tracked
    CVec3 wheelGroundOffset[4] = {};
    CWorldEntity* fireCulprit = nullptr;   // tracked: blamed for the fire
    uint8_t wheelsOnGround = 0;
    uint8_t drivenWheelsOnGround = 0;
    uint8_t prevDrivenWheelsOnGround = 0;
    int32_t wheelState[2] = {};
    // The physical entity's buoyancy value, from the handling record.
    float buoyancyValue = 0.0f;
    // The mark the traffic code keeps on the bikes it makes.
    uint8_t madeByTraffic = 0;
    // The police bike is model 523.
    bool IsPoliceBike() const { return m_modelIndex == 523; }
    // The mark a rider shooting from the bike sets; nothing reads it.
    uint8_t riderShooting = 0;

    // ---- Entity: construction, parts, placing, wheel lines
    CMotorbikeEntity(int32_t modelIndex, uint8_t creationSource);
    ~CMotorbikeEntity() override;
    CWheelLines WheelLineArrays() override
    {
        return CWheelLines{wheelCompression, wheelContacts, wheelGroundEntity, wheelGroundOffset};
    }
    // Lines 0 and 1 are the front wheel's, 2 and 3 the rear wheel's.
    bool IsWheelOnGround(int32_t wheel) const override
    {
        static constexpr int32_t kLineOfWheel[4] = {0, 2, 1, 3};
        return wheelContactTimer[kLineOfWheel[wheel & 3]] > 0.0f;
    }

    void SetModel(int32_t index) override;
    void PlaceAt(float x, float y, float z) override { PlaceAt(false, x, y, z); }
    void PlaceAt(bool upright, float x, float y, float z);
    void ResolveCollisions(bool applySpeed) override;
    void PartPosition(int32_t partId, CVec3& out) override;
    bool HasPart(int32_t partId) override;
    void SetDoorOpening(CPedEntity*, int32_t, int32_t, bool, float) override {}
    void DriveDoorByAnim(CPedEntity*, int32_t, int32_t, int32_t, float) override {}
    // Two-wheelers have no doors: every door is passable and missing, none is open or shut.
    bool IsDoorPassable(int32_t) override { return true; }
    bool IsDoorFullyOpen(int32_t) override { return false; }
    bool IsDoorShut(int32_t) override { return false; }
    bool IsDoorMissing(int32_t) override { return true; }
    float DoorOpenAmountById(int32_t) override { return 0.0f; }
    bool IsDoorPassableById(int32_t) override { return true; }
    bool IsDoorFullyOpenById(int32_t) override { return false; }
    bool IsDoorShutById(int32_t) override { return false; }
    bool IsDoorMissingById(int32_t) override { return true; }
    bool HasBothExtras() override { return false; }
    void ForgetEntity(CWorldEntity* entity) override;
    void WreckQuietly(bool, bool, bool, bool) override {}
    // The collision-model set-up: the wheel spheres of a simple model.
    bool SetupCollisionModel(CCollisionShape& target);
    bool BuildWheelSpheres(CCollisionShape& target) override { return SetupCollisionModel(target); }
    bool HasWheels() override { return true; }
    void* GetTwoWheelerState() override { return &bikeFlags; }
    CBikeRiderState* RiderStateRecord() { return &riderState; }
    void BuildWheelProbeLines() override;
    void Repair() override;
    float RideHeight() override { return rideHeight; }
    int32_t WheelsOnGround() override { return wheelsOnGround; }
    bool AttachToTower(CVehicleEntity*, bool) override { return false; }
    bool DetachFromTower(bool) override { return false; }
    static float HandlingFactor() { return 0.15f; }
    // The skid-mark width the wheel effects ask for is the handling factor.
    float WheelWidth(bool) override { return HandlingFactor(); }
    void SettleOnGround();
    // A frame-walk callback: stores the object in *out when it is drawn (its flag bit 2).
    static SgObject* StoreDrawnObject(SgObject* object, void* out);

    // ---- Control step
    void ControlStep() override;

    // Steps 11 to 23 of the control step: the moving bike on its wheels.
    void ProcessWheels(uint32_t stepFlags, bool knocked);

    // ---- Collision, damage and drawing
    int32_t CollideWith(CWorldEntity* other, CCollisionContact* contacts) override;
    bool PunctureTyre(int32_t tyre, bool jolt) override;
    void ApplyTyreWobble();
    void UpdateWheelsForDraw() override { ApplyTyreWobble(); }
    void Wreck(CWorldEntity* culprit, bool flag) override;
    void PrepareDraw() override;
    void Draw() override;
    void ApplyLean();
    // The entry code's seat point of a two-wheeler: the seat point moved back by the displacement, in the bike's
    // level frame raised for its lean (the placement for any other vehicle).
    static CVec3 EntrySeatPoint(CVehicleEntity* vehicle, const CVec3& seat, const CVec3& displacement)
    {
        if (auto* bike = dynamic_cast<CMotorbikeEntity*>(vehicle)) {
            CVec3 out;
            bike->PassengerSeatPoint(out, displacement.x, displacement.y, displacement.z, seat.x, seat.y, seat.z);
            return out;
        }
        return MultiplyPoint(vehicle->GetFullMatrix(), seat - displacement);
    }
    // The rider animation group a model's definition gives: the group drawing on the model's animation block, -1
    // when the model names none.
    static int32_t RiderGroupOfModel(int32_t modelIndex);
    // The rider's animation group of a two-wheeler; the standard group (0) for other vehicles.
    static int32_t RideAnimGroup(const CVehicleEntity* vehicle)
    {
        const auto* bike = dynamic_cast<const CMotorbikeEntity*>(vehicle);
        return bike ? bike->riderState.animGroup : 0;
    }

    // ---- Driver control and rider
    // The driver control (the bike's own slot): by status, who drives and whether the bike is ridden this step; 0
    // when the bike's area is switched off, else 1.
    virtual int32_t ProcessDriverControl(uint32_t* stepFlags);
    // The time a road-driven (status 2) step rolls the wheels by: the step's length; a bicycle's roll a whole unit.
    virtual float RoadWheelRollTime() const;
    // The player's pad: nose-dive and sunk throw-offs, handbrake, smoothed steering and pitch, pedals and burnout,
    // wobbly and disabled controls.
    void ProcessPlayerControls(int32_t padIndex) override;
    // The rider's pitch input shifts the centre of mass and tips the bike.
    void ApplyPitchPush();
    // The drag of sand and of the rough surface on a ridden bike.
    void ApplySurfaceDrag(uint32_t* stepFlags);
    // Collision damage to health, the knock-off test and the kept fire culprit; nothing above the threshold 0.
    void ApplyImpactDamage(int32_t piece, CWorldEntity* other, const CVec3& point, const CVec3& normal,
                           int32_t weaponType, float threshold) override;
    // The knock-off test of a two-wheeler's riders (also the kind-2 car's): 1 when they were thrown off.
    static int32_t ApplyRiderKnockOff(CVehicleEntity* bike, const CVec3& direction, float impulse);
    // Buoyancy, water damping and the riders of a sunk bike.
    void ProcessWater();
    // The rider's animations every frame, and the shared rider animation step of two-wheelers.
    void ChooseSeatAnims(CPedEntity* ped, int32_t forceDriveAnim) override;
    static void UpdateRiderAnims(CPedEntity* ped, CVehicleEntity* vehicle, CBikeRiderState& state,
                                 const CBikeHandling* bikeHandling);
    // The rider's hands moved onto the grips; run after animation for a ped on a two-wheeler.
    void PlaceRiderHands(CPedEntity* ped);
    void RandomHornOrSpeech() override;
    void RequestHorn();
    void CountDownHornFrames();
    // A seat point of the vehicle-entry code from its points (a, b, c) and (d, e, f).
    void PassengerSeatPoint(CVec3& out, float a, float b, float c, float d, float e, float f);

    // Horn request bits (0 and 1), cleared by every driver control.
    uint8_t hornRequest = 0;

protected:
    // The draw preparation up to the parts: wheel heights, wheel effects, the lean matrix, smoke and lights (none on a
    // bicycle), the shadow and the wheel spin.
    void PrepareWheelsForDraw(bool bicycle);
    // Forks, handlebars, swing arm, wheels and, on a motorbike, mudguard and chassis.
    void PoseParts(bool bicycle);
    // Rebuilds a part frame's local matrix: a rotation about one axis (radians), then optionally one about a second,
    // at the given position.
    static void PosePart(SgFrame* frame, const CVec3& at, const CVec3& axis, float angle,
                         const CVec3* axis2 = nullptr, float angle2 = 0.0f);
};
static_assert(sizeof(CMotorbikeEntity) <= CEntityPools::kVehicleSlotSize);
