#pragma once
#include <cstdint>

#include "Code/tasks/Task.h"

class CAttractorPoint;
struct CScriptPairSlot;

// A ped at the front of an attractor on a script-created effect runs the task list of its own effect, pairs with a
// ped at a partner effect named in one of its effect's pair slots, and the two run that slot's meet and exchange
// lists, each in its own role, before going back to the own list, leaving the attractor or ending.

// Type 246: the controller; its children are the own-list run (249), the meet (248) and the exchange (247).
class CTaskComplexScriptAttractor : public CTaskComplex {
public:
    CAttractorPoint* attractor;
    CPedEntity* partner = nullptr;           // tracked; null when unpaired
    uint8_t roleFlag = 0;                    // 1 role A (found the partner), 0 role B or unpaired
    const CScriptPairSlot* pairSlot = nullptr;   // in the role A ped's effect record; null when unpaired
    int32_t slotIndex = 0;                   // where the next partner search starts

    explicit CTaskComplexScriptAttractor(CAttractorPoint* point) : attractor(point) {}
    ~CTaskComplexScriptAttractor() override;
    CTask* Duplicate() const override { return new CTaskComplexScriptAttractor(attractor); }
    int32_t GetTypeId() const override { return 246; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // Looks through the pair slots, from the slot index round once, for a ped at a partner effect that runs an
    // unpaired 246, and pairs the two with this ped in role A.
    void FindPartner(CPedEntity* ped);
    // 248 and 247: that child in this pairing; 249: the own list, unpaired; 1302: the ped leaves the attractor and
    // nothing is built; other types: nothing.
    CTask* BuildChild(int32_t type, CPedEntity* ped);

private:
    void DropPairing();
};

// Type 248: runs the pair slot's meet list of its role.
class CTaskComplexScriptAttractorMeet : public CTaskComplex {
public:
    uint8_t roleFlag;
    const CScriptPairSlot* pairSlot;

    CTaskComplexScriptAttractorMeet(uint8_t role, const CScriptPairSlot* slot) : roleFlag(role), pairSlot(slot) {}
    CTask* Duplicate() const override { return new CTaskComplexScriptAttractorMeet(roleFlag, pairSlot); }
    int32_t GetTypeId() const override { return 248; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

// Type 247: runs the pair slot's exchange list of its role.
class CTaskComplexScriptAttractorExchange : public CTaskComplex {
public:
    uint8_t roleFlag;
    const CScriptPairSlot* pairSlot;

    CTaskComplexScriptAttractorExchange(uint8_t role, const CScriptPairSlot* slot) : roleFlag(role), pairSlot(slot) {}
    CTask* Duplicate() const override { return new CTaskComplexScriptAttractorExchange(roleFlag, pairSlot); }
    int32_t GetTypeId() const override { return 247; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

// Type 249: runs the task list attached to the attractor's own effect once.
class CTaskComplexScriptAttractorOwnList : public CTaskComplex {
public:
    CAttractorPoint* attractor;

    explicit CTaskComplexScriptAttractorOwnList(CAttractorPoint* point) : attractor(point) {}
    CTask* Duplicate() const override { return new CTaskComplexScriptAttractorOwnList(attractor); }
    int32_t GetTypeId() const override { return 249; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

static_assert(sizeof(CTaskComplexScriptAttractor) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexScriptAttractorMeet) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexScriptAttractorExchange) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexScriptAttractorOwnList) <= CEntityPools::kTaskSlotSize);
