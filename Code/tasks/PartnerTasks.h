#pragma once
#include <cstdint>
#include <cstring>

#include "Code/Core/WorldEntity.h"
#include "Code/tasks/Task.h"

// INTERIM: the meeting of two peds for an act together (the requester tag, the partner (tracked) and the leader flag
// are kept); without the walk to the stand points and the act, a leaf that ends at its first step and always agrees
// to stop.
class CTaskComplexPartnerBase : public CTaskSimple {
public:
    char requesterTag[32] = {};
    CWorldEntity* partner = nullptr;   // tracked
    uint8_t leader;

    CTaskComplexPartnerBase(const char* tag, CWorldEntity* other, uint8_t leaderFlag) : leader(leaderFlag)
    {
        if (tag)
            std::strncpy(requesterTag, tag, sizeof(requesterTag) - 1);
        partner = other ? other->TrackPointer(&partner) : nullptr;
    }
    ~CTaskComplexPartnerBase() override
    {
        if (partner)
            partner->UntrackPointer(&partner);
    }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return true; }
};

// INTERIM: type 1202, the deal between two peds; the meeting is that of the base.
class CTaskComplexPartnerDeal : public CTaskComplexPartnerBase {
public:
    using CTaskComplexPartnerBase::CTaskComplexPartnerBase;
    CTask* Duplicate() const override { return new CTaskComplexPartnerDeal(requesterTag, partner, leader); }
    int32_t GetTypeId() const override { return 1202; }
};

// INTERIM: type 1203, the greeting of two peds with the handshake of the greet kind (0..5); the meeting is that of
// the base.
class CTaskComplexPartnerGreet : public CTaskComplexPartnerBase {
public:
    int32_t greetKind;

    CTaskComplexPartnerGreet(const char* tag, CWorldEntity* other, uint8_t leaderFlag, int32_t kind)
        : CTaskComplexPartnerBase(tag, other, leaderFlag), greetKind(kind)
    {
    }
    CTask* Duplicate() const override { return new CTaskComplexPartnerGreet(requesterTag, partner, leader, greetKind); }
    int32_t GetTypeId() const override { return 1203; }
};

static_assert(sizeof(CTaskComplexPartnerDeal) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexPartnerGreet) <= CEntityPools::kTaskSlotSize);
