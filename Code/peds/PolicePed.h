#pragma once
#include <cstdint>

#include "Code/peds/PedEntity.h"

// A police officer (ped type 6). The police kind picks model, weapons, aim and armour.
class CPolicePed : public CPedEntity {
public:
    static constexpr int32_t kTrackedSlots = 5;

    int32_t policeKind = 0;
    int32_t reserved0 = 0;
    CPolicePed* partner = nullptr;                   // tracked
    CPedEntity* trackedPeds[kTrackedSlots] = {};     // tracked
    uint8_t crewFlag = 0;                            // the officer came with a police vehicle
    uint8_t leadingOfficer = 0;                      // of a pair, the one who drives and decides
    uint8_t roadBlockCop = 0;                        // placed by a road block
    uint8_t spawnAreaOfficer = 0;                    // placed by a police spawn area

    explicit CPolicePed(int32_t kind);
    ~CPolicePed() override;
    void ControlStep() override;

    void SetPartner(CPolicePed* officer);
    // The slot 0..4 the suspect is held in, or -1 when refused or full.
    int32_t AddTrackedPed(CPedEntity* ped);
    void ReleaseTrackedPeds();
    // The model a police kind asks for; the town's police model for kind 0, model 7 when that is not a ped model.
    static int32_t ModelForKind(int32_t kind);
};
