#pragma once
#include <cstdint>

#include "Code/vehicles/CarEntity.h"

// The towed car kind (vehicle kind 11): two support legs at the front carry it while it stands alone (status 4), a
// hitch point joins it to a tower's coupling (status 10), and a coupling of its own lets another trailer hang
// behind. Models 606 and 607 are legless dollies whose front axle steers to the tower; model 610 spins a part with
// its forward speed. Collision lines 0-3 are the wheels, 4 and 5 the legs.
class CTrailerEntity : public CCarEntity {
public:
    static constexpr float kNoLegs = -1000.0f;
    static constexpr float kLegSpringForce = 1.5f;
    static constexpr float kLegDamping = 0.1f;
    static constexpr float kTowedLegMinimum = 0.9f;
    static constexpr float kHitchCaptureHorizontal = 0.48f;
    static constexpr float kHitchCaptureVertical = 1.0f;
    // Part ids of the leg frame and of model 610's spinner.
    static constexpr int32_t kLegFramePart = 20;
    static constexpr int32_t kSpinnerFramePart = 21;

    CCollisionContact legContacts[2] = {};
    float legCompression[2] = {1.0f, 1.0f};
    float legFrameRestHeight = 0.0f;
    float legExtension = 1.0f;   // 0 raised .. 1 down; kNoLegs for the dollies
    float legEffective = 1.0f;
    float spinnerAngle = 0.0f;

    CTrailerEntity(int32_t model, uint8_t creationSource);

    bool HasLegs() const { return legExtension != kNoLegs; }
    static bool IsDolly(int32_t model) { return model == 606 || model == 607; }

    void ControlStep() override;
    void PrepareDraw() override;
    int32_t CollideWith(CWorldEntity* other, CCollisionContact* contacts) override;
    void BuildWheelProbeLines() override;
    bool TowHookPosition(CVec3& out, bool allowDefault) override { return TowHookPosition(out, allowDefault, tower); }
    bool TowHookPosition(CVec3& out, bool allowDefault, const CVehicleEntity* forTower);
    bool TowCouplingPosition(CVec3& out, bool allowDefault, CVehicleEntity* towedVehicle) override;
    bool AttachToTower(CVehicleEntity* newTower, bool snap) override;
    bool DetachFromTower(bool) override;
    int32_t ProcessDriverControl(uint32_t* driveControlBits) override;
    void ClearWheelContacts() override;
    void ProcessWheels() override;
    // A standing trailer joins the first vehicle whose coupling has come up to its hitch point.
    void HitchAutomatically();
};
static_assert(sizeof(CTrailerEntity) <= CEntityPools::kVehicleSlotSize);
