#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/gameplay/AccidentList.h"
#include "Code/tasks/Task.h"

class CVehicleEntity;
struct CAnimBlendAssociation;

// Type 100: one of an ambulance's two medics. The driver drives around and claims the nearest accident, the partner
// calls the stop; both get out, run to the patient, treat it and go back to the ambulance.
class CTaskComplexMedicCrew : public CTaskComplex {
public:
    static constexpr int32_t kTypeId = 100;

    CVehicleEntity* vehicle = nullptr;   // tracked
    CPedEntity* partner = nullptr;       // tracked
    bool driver;
    CAccident* accident = nullptr;       // the entry this medic has claimed
    CVec3 treatmentPoint{0.0f, 0.0f, 0.0f};
    bool gotOut = false;

    CTaskComplexMedicCrew(CVehicleEntity* ambulance, CPedEntity* otherMedic, bool drives);
    ~CTaskComplexMedicCrew() override;
    CTask* Duplicate() const override { return new CTaskComplexMedicCrew(vehicle, partner, driver); }
    int32_t GetTypeId() const override { return kTypeId; }
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // Another free accident than the claimed one for the running run step, or back to the vehicle.
    CTask* RetargetAccident(CPedEntity* ped);
    // Where a medic stands to treat the entry's patient: the middle of two of its bones.
    static CVec3 PatientPoint(const CAccident* entry);

private:
    void Claim(CAccident* entry);
    CTask* RunStep() const;
    CTask* BackToVehicle() const;
    CTask* ClaimNearestAndRun(CPedEntity* ped);
};

// Type 101: turns the medic to the patient, then treats it.
class CTaskComplexTreatAccident : public CTaskComplex {
public:
    static constexpr int32_t kTypeId = 101;

    CAccident* accident;
    // A loaded task's entry: its own, outside the list (see FromSave).
    CAccident ownEntry;

    explicit CTaskComplexTreatAccident(CAccident* entry) : accident(entry) {}
    ~CTaskComplexTreatAccident() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return kTypeId; }
    void WriteSave() const override;
    // The task rebuilt from a save: an entry of its own holds the patient with both flags clear. Null when the task
    // pool is full.
    static CTaskComplexTreatAccident* FromSave(CPedEntity* patient);
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

// Type 102: plays "CPR" over the patient and revives it when the anim ends.
class CTaskSimpleTreatAccident : public CTaskSimple {
public:
    static constexpr int32_t kTypeId = 102;
    static constexpr int32_t kAnimGroup = 46;   // "medic"
    static constexpr int32_t kAnimId = 260;     // "CPR"
    enum : uint8_t {
        TREAT_FIRST_STEP = 0x01,
        TREAT_ANIM_FINISHED = 0x02,
    };

    uint8_t flags = TREAT_FIRST_STEP;
    CAccident* accident;
    CAnimBlendAssociation* anim = nullptr;
    float startHealth = 0.0f;
    // A loaded task's entry: its own, outside the list (see FromSave).
    CAccident ownEntry;

    explicit CTaskSimpleTreatAccident(CAccident* entry) : accident(entry) {}
    ~CTaskSimpleTreatAccident() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return kTypeId; }
    void WriteSave() const override;
    // The step rebuilt from a save: an entry of its own holds the patient with both flags clear. Null when the task
    // pool is full.
    static CTaskSimpleTreatAccident* FromSave(CPedEntity* patient);
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;

private:
    static void OnAnimFinished(CAnimBlendAssociation* anim, void* task);
    void FinishTreatment();
};

static_assert(sizeof(CTaskComplexMedicCrew) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexTreatAccident) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleTreatAccident) <= CEntityPools::kTaskSlotSize);
