#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/Core/WorldEntity.h"

struct CEntityDListNode;
struct CSectorLinkNode;
struct CRepeatSector;
struct CCollisionContact;

// Physics flag bits (m_physicalFlags).
enum : uint32_t {
    PHYS_HEAVY_IN_COLLISIONS = 0x00000001,
    PHYS_AFFECTED_BY_GRAVITY = 0x00000002,
    PHYS_FIXED = 0x00000004,
    PHYS_COLLIDES_AS_FIXED = 0x00000008,
    PHYS_NO_TURN_RESPONSE = 0x00000010,
    PHYS_VERTICAL_AXIS_ONLY = 0x00000020,
    PHYS_PIVOTED = 0x00000040,
    PHYS_NO_VERTICAL_IMPULSE = 0x00000080,
    PHYS_IN_WATER = 0x00000100,          // set by the water steps: floating deep or sinking
    PHYS_COLLIDED_THIS_STEP = 0x00000200,
    PHYS_NO_FALL_HURT = 0x00000400,      // falls off a bike (weapon type 54) do not hurt it
    PHYS_KEEP_CHECKING = 0x00000800,
    PHYS_PED_CONTACT_FLAG = 0x00001000,
    PHYS_FROZEN = 0x00002000,
    PHYS_NO_COLLISION_WAIT = 0x00004000, // not frozen while the collision around it is missing
    PHYS_SEPARATING = 0x00008000,
    PHYS_PROBE_ONLY = 0x00010000,
    PHYS_NO_COLLISION_STEP = 0x00020000,
    PHYS_IMMUNE_TO_BULLETS = 0x00040000,
    PHYS_IMMUNE_TO_FIRE = 0x00080000,
    PHYS_IMMUNE_TO_IMPACTS = 0x00100000,
    PHYS_IMMUNE_TO_MELEE = 0x00200000,
    PHYS_ONLY_PLAYER_HARMS = 0x00400000, // only the current player's ped may hurt it
    PHYS_IMMUNE_TO_EXPLOSIONS = 0x00800000,
    PHYS_SKIPS_MARKED_BUILDINGS = 0x01000000,
    PHYS_ATTACHED_OBJECT = 0x02000000,
    PHYS_EXTRA_CONTACT_SPEED = 0x04000000,
    PHYS_TOUCHING_WATER = 0x08000000,    // the water steps found water under it
    PHYS_KEEP_TOUCHED_LIST = 0x10000000,
    PHYS_FIXED_AMBIENT_LIGHT = 0x20000000, // drawn with a fixed ambient light of 0.18, set by the script
    PHYS_HIT_SWING_LIMIT = 0x40000000,
    PHYS_NO_REST_DAMPING = 0x80000000,
};

// Entity flag bits the physics steps use besides those the base names.
enum : uint64_t {
    ENTITY_FLAG_BIT1 = 1ull << 1,
    ENTITY_FLAG_FRICTION_DONE = 1ull << 3,    // friction already applied in this step
    ENTITY_FLAG_UNRESOLVED = 1ull << 4,       // still unresolved late in the frame
    ENTITY_FLAG_BIT6 = 1ull << 6,
    ENTITY_FLAG_TOUCHING_FIXED = 1ull << 12,
    ENTITY_FLAG_AT_REST_HARD = 1ull << 18,
    ENTITY_FLAG_STEP_RESET_MASK = 0x1068ull,
};

// The world entity that moves under simulation: base of vehicles, peds and objects.
class CPhysicalEntity : public CWorldEntity {
public:
    float m_field100 = 100.0f;
    uint32_t m_lastCollisionTime = 0;
    uint32_t m_physicalFlags = PHYS_AFFECTED_BY_GRAVITY;
    CVec3 moveSpeed{0, 0, 0};
    CVec3 turnSpeed{0, 0, 0};
    CVec3 m_moveCorrection{0, 0, 0};
    CVec3 m_turnCorrection{0, 0, 0};
    CVec3 m_extraVectors[2] = {{0, 0, 0}, {0, 0, 0}};
    float m_mass = 1.0f;
    float m_turnMass = 1.0f;
    float m_field1 = 1.0f;
    float m_airResistance = 0.1f;
    float m_elasticity = 0.0f;
    CVec3 m_centreOfMass{0, 0, 0};
    CSectorLinkNode* m_sectorLinks = nullptr;
    CEntityDListNode* m_movingListNode = nullptr;
    uint8_t m_spareByte = 0;
    uint8_t m_touchedCount = 0;
    uint8_t m_counterByte = 0;   // a counter of the derived classes; physical driving starts it from 0
    CWorldEntity* m_touched[6] = {};
    float m_stepDistance = 0.0f;
    float m_damageImpulse = 0.0f;
    CWorldEntity* m_damageEntity = nullptr;
    CVec3 m_damageNormal{0, 0, 0};
    CVec3 m_damagePoint{0, 0, 0};
    uint8_t m_damagePiece = 0;
    uint8_t m_damagePieceSpare = 0;
    // The real-time shadow record the entity holds, as the record's number + 1 (0 none); the record points back at
    // the entity. A byte, so that the pools' slots keep their sizes.
    uint8_t m_realTimeShadow = 0;
    CWorldEntity* attachedTo = nullptr;
    CVec3 m_attachOffset{0, 0, 0};
    CVec3 m_attachAngles{0, 0, 0};
    float m_attachRotation[4] = {0, 0, 0, 0};
    CWorldEntity* ignoredEntity = nullptr;
    float m_lightLevel = 1.0f;
    float m_extraLight = 0.0f;
    void* m_groundSpot = nullptr;

    // Tunable values.
    static float ms_zoneAirResistanceFactor;   // vehicles of kind 0 and 9 in attribute-flag zones
    static float ms_lightMixWeight;
    static float ms_separationDamping;
    static float ms_substepElasticityFactor;
    static float ms_restingUpZ, ms_restingMoveSq, ms_restingTurnSq;
    static float ms_vehicleFrictionFactor;
    static float ms_pairFrictionFactor;
    static float ms_softDepthCap, ms_softStiffness, ms_softDamping, ms_softDampingUpright, ms_wheelDamping;
    // Model indices the responses single out; -1 until the model loader finds them.
    static int32_t ms_cueBallModel, ms_fireHydrantModel, ms_parkingMeterModel, ms_parkingMeterGModel;

    CPhysicalEntity();
    ~CPhysicalEntity() override;

    // World entity operations.
    void AddToWorld() override;
    void RemoveFromWorld() override;
    CRectF GetFootprintRect() const override;
    void ControlStep() override;
    void CollisionStep() override;
    void SeparateStep() override;
    bool ProbeCollisions(bool move) override;
    // Contacts of this entity's shape against the other's; records the contact on both sides.
    virtual int32_t CollideWith(CWorldEntity* other, CCollisionContact* contacts);

    // Impulses, in mass x speed units.
    void ApplyMoveImpulse(const CVec3& j);
    void ApplyImpulseAtPoint(CVec3 j, CVec3 point);
    void ApplyImpulse(bool applyTurn, CVec3 j, CVec3 point);
    void ApplyFrictionImpulse(CVec3 j, CVec3 point);
    int32_t ApplySpringForce(const CVec3& n, const CVec3& point, float* amount, float strength, float compression,
                             float factor);
    int32_t ApplySpringForceOpposing(const CVec3& d, const CVec3& point, CVec3& n, float* amount, float strength,
                                     float compression, float factor);
    int32_t ApplySpringDamping(const CVec3& n, const CVec3& point, const CVec3& reference, float strength,
                               float limit);

    // Queries.
    CVec3 GetSpeedAtPoint(const CVec3& point) const;
    CVec3 CentreOfMassOffset(bool zeroForPivoted) const;
    float ComputeLightLevel(uint32_t noCycle) const;
    float ComputeLightLevelWithExtra() const;
    // The lighting level at the entity, 0 dark: its ground light with the time of day and the frame's dynamic lights.
    float GetLightingLevel() const { return ComputeLightLevelWithExtra(); }
    // Drawn under a fixed grey ambient, without the dynamic lights (set by the script).
    bool IsDark() const { return (m_physicalFlags & PHYS_FIXED_AMBIENT_LIGHT) != 0; }
    // The lighting of a ped, vehicle or cutscene prop around its draw: answers false for a dark entity, whose reset
    // still restores the scene lighting.
    bool ApplyMovingEntityLighting();
    void ResetMovingEntityLighting();
    // The frame's dynamic lights at the entity, gathered into extraLight, and the entity's light level from them.
    void ApplyDynamicLighting();
    int32_t CanBeDamagedBy(int32_t weaponType, int32_t* counts) const;

    // Steps.
    void ApplyMoveSpeed();
    void ApplyTurnSpeed();
    void ApplySpeed();
    void ApplyCorrections();
    void ApplyAirResistance();
    void ClearCollisionState();

    // World links and contact records.
    void UpdateSectorLinks();
    void JoinMovingList();
    void LeaveMovingList();
    void NoteContactWith(CWorldEntity* other);
    bool HasTouched(const CWorldEntity* other) const;
    void RemoveFromTouched(const CWorldEntity* other);
    // The world grid's name for RemoveFromTouched.
    void RemoveTouched(const CWorldEntity* other) { RemoveFromTouched(other); }

    // Collision and separation.
    bool CheckCollisions();
    bool ProcessSectorLists(int32_t column, int32_t row);
    bool CheckCellPartners(CRepeatSector* cell);
    bool SeparateInSector(int32_t column, int32_t row);

    // Response.
    void RecordImpact(CWorldEntity* other, const CCollisionContact& contact, float impulse, float sign);
    bool ApplyFixedCollision(CWorldEntity* other, const CCollisionContact& contact, float& impulse);
    bool ApplyBuildingCollision(CWorldEntity* other, const CCollisionContact& contact, float& impulse,
                                CVec3& accMove, CVec3& accTurn);
    bool ApplySoftCollision(CWorldEntity* other, const CCollisionContact& contact, float& impulse);
    bool ApplyMovingCollision(CPhysicalEntity* other, const CCollisionContact& contact, float& impulseA,
                              float& impulseB);
    bool ApplySoftMovingCollision(CPhysicalEntity* other, const CCollisionContact& contact, float& impulseA,
                                  float& impulseB);
    bool ApplyFriction(const CCollisionContact& contact, float amount);
    bool ApplyPairFriction(CPhysicalEntity* other, const CCollisionContact& contact, float amount);

    // Attachment.
    CWorldEntity* AttachToEntity(CWorldEntity* parent, const CVec3& offset, const CVec3& angles);
    CWorldEntity* AttachKeepingPlacement(CWorldEntity* parent, const CVec3* offset, const float* rotation);
    void UpdateAttachment();
    void Detach(bool applyImpulse, float b, float c, float s);
    void PlaceAtLocalPoint(CPhysicalEntity* other, const CVec3& point);
    // Carries an object along with a vehicle (PlaceAtLocalPoint of the vehicle), its render frame refreshed.
    static void PlaceRelativeToVehicle(CPhysicalEntity* vehicle, CPhysicalEntity* object, const CVec3& offset);

    bool IsVehicle() const { return GetType() == ENTITY_TYPE_VEHICLE; }
    bool IsPed() const { return GetType() == ENTITY_TYPE_PED; }
    bool IsObject() const { return GetType() == ENTITY_TYPE_OBJECT; }
    bool HasPhys(uint32_t f) const { return (m_physicalFlags & f) != 0; }
    float BoundingRadius() const;
    // Effective mass along a unit direction at a world offset from the position.
    float EffectiveMass(const CVec3& r, const CVec3& d, float factor, bool zeroForPivoted, bool withTranslation) const;

private:
    bool PairResponse(CPhysicalEntity* other, const CCollisionContact& contact, float& impulseA, float& impulseB,
                      bool soft);
    int32_t KnockLoose(CPhysicalEntity* other, const CCollisionContact& contact, float& impulseA, float& impulseB,
                       bool soft);
    CVec3 ContactSpeed(const CVec3& r, uint8_t surface, bool withExtra) const;
    void RecordContactOneSide(CWorldEntity* other);
    void ReleaseForced(bool takeSpeeds, CWorldEntity* parent);
    void StepBackIfFinished();
    void MoveByStep(); // position += moveSpeed x step, or the freeze of 0x20 / 0x2000

public:
};

// A physical entity or null.
inline CPhysicalEntity* AsPhysical(CWorldEntity* e) { return e && e->IsPhysical() ? static_cast<CPhysicalEntity*>(e) : nullptr; }
