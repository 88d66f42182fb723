#pragma once
#include <cstdint>

#include "Code/tasks/FleeTasks.h"

class CVehicleEntity;

// Type 928: a smart flee from an entity during which a ped with a suitable gun keeps it on the entity and fires now
// and then.
class CTaskComplexFleeWhileShooting : public CTaskComplexSmartFleeEntity {
public:
    int32_t drawInterval;   // ms before a ped without a gun task gives itself a new one
    int32_t fireInterval;   // ms between fire commands
    CTaskTimer fireTimer;

    CTaskComplexFleeWhileShooting(CWorldEntity* from, uint8_t screamFlag, int32_t durationMs, int32_t drawMs,
                                  int32_t fireMs, int32_t recheckMs, float distance, float threshold);
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 928; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    // The type id alone; the task is not rebuilt on load.
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;
};

// Type 927: gets away from an entity by any means: drives off from a vehicle, flees on foot (shooting back when
// armed, else roaming off) and, far enough from the threat, takes a vehicle it sees ahead and drives away.
class CTaskComplexEscapeEntity : public CTaskComplexSmartFleeEntity {
public:
    uint8_t armed;            // flees shooting and takes vehicles by force; else only a vehicle standing still
    int32_t drawInterval;
    int32_t fireInterval;
    float vehicleDistance;    // a vehicle is looked for only beyond this distance from the entity
    CVehicleEntity* chosenVehicle = nullptr;   // tracked

    CTaskComplexEscapeEntity(CWorldEntity* from, uint8_t armedFlag, int32_t durationMs, int32_t drawMs, int32_t fireMs,
                             int32_t recheckMs, float distance, float vehicleRange, float threshold);
    ~CTaskComplexEscapeEntity() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 927; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // 928 the flee while shooting, 912 the roam off, 901 the run to the chosen vehicle shooting at it, 702 getting
    // into it, 724 driving away.
    CTask* BuildChild(CPedEntity* ped, int32_t type);
    void SetChosenVehicle(CVehicleEntity* vehicle);
};

static_assert(sizeof(CTaskComplexFleeWhileShooting) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexEscapeEntity) <= CEntityPools::kTaskSlotSize);
