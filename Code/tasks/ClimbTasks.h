#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CWorldEntity;
class CCollisionShape;
struct CAnimBlendAssociation;
struct CEntityListNode;
struct CEntityDListNode;

// Type 254: a ped grabs a ledge in front of it and pulls itself up, or vaults the wall and drops down behind it.
// Stages: 1 hang, 2 pull up, 3 stand up at the edge, 4 finish standing, 5 vault, 6 drop after the vault.
class CTaskSimpleClimb : public CTaskSimple {
public:
    static constexpr float kNoHeadRoom = -9999.9f;

    bool done = false;
    bool restartAnim = false;
    bool advancePending = false;
    bool forced = false;
    bool gaveUp = false;
    int8_t targetStage;
    int8_t currentStage = 0;
    uint8_t surface;
    int8_t dropHeight = -1;    // tenths of a unit below 1 unit under the vault's landing point; -1 until measured
    float heading;             // relative to the entity for a vehicle, ped or object
    CVec3 grabPoint;           // in the entity's frame for a vehicle, ped or object, else in the world
    CWorldEntity* entity = nullptr;   // tracked
    uint16_t hangTimer = 0;    // ms
    CAnimBlendAssociation* anim = nullptr;   // not owned

    CTaskSimpleClimb(CWorldEntity* climbed, const CVec3& point, uint8_t surfaceKind, int8_t heightClass, bool isForced,
                     float ledgeHeading);
    ~CTaskSimpleClimb() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 254; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;
    void WriteSave() const override;

    void StartStageAnim(CPedEntity* ped);
    static void OnAnimDeleted(CAnimBlendAssociation* association, void* task);

    // The grab point and heading in the world (through the climbed entity's matrix for a vehicle, ped or object).
    CVec3 WorldGrabPoint(float& worldHeading) const;
    // Camera hooks while the ped climbs.
    void GetCameraTarget(CPedEntity* ped, CVec3& out) const;
    void AdjustCamera(CPedEntity* ped, float pitch, float cameraHeading, float& pitchChange, float& turnRate);

    // The ledge in front of the ped, or none; a ledge without head room gives none with the heading kNoHeadRoom.
    static CWorldEntity* FindClimbableEntity(CPedEntity* ped, CVec3& point, float& ledgeHeading, uint8_t& surfaceKind,
                                             bool nearSearch);
    // Sweeps one probe shape (the ledge probe, or the head or feet shape when asked) through the world round the ped,
    // placed at the placement when one is given.
    static CWorldEntity* TestProbe(CPedEntity* ped, CVec3& point, float& ledgeHeading, uint8_t& surfaceKind,
                                   bool nearSearch, bool headTest, bool feetTest, const CVec3* placement);
    static void BuildProbeShapes();
    static void Shutdown();

    // The four probe shapes, in the ped's frame.
    static CCollisionShape ms_ledgeProbe;
    static CCollisionShape ms_headShape;
    static CCollisionShape ms_feetShape;
    static CCollisionShape ms_grabCheck;

private:
    // Stage position: the grab point moved back along the heading and up.
    static CVec3 StageOffsetPoint(const CVec3& point, float heading, float back, float up);
    void LetGo(CPedEntity* ped);
    void DropAnim(float blendSpeed);
    void ClearExempt(CPedEntity* ped) const;
    bool EntityServes() const;
    bool FeetFindFloor(CPedEntity* ped, const CVec3& at) const;
    bool HeadTouches(CPedEntity* ped, const CVec3& at) const;
};

static_assert(sizeof(CTaskSimpleClimb) <= CEntityPools::kTaskSlotSize);
