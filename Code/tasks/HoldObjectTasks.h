#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"
#include "Code/tasks/TaskSaveRecord.h"

class CWorldEntity;

// INTERIM: task type 307 that holds an entity at a bone (308 lifting and 309 putting down derive from it): the held
// entity, its offset, kind, bone, anim and flags, and the state word the player's pick-up step reads. A leaf that never
// finishes and always agrees to stop; ending it lets the entity go.
class CTaskSimpleHoldEntity : public CTaskSimple {
public:
    CTaskSimpleHoldEntity() = default;
    CTaskSimpleHoldEntity(CWorldEntity* entity, const CVec3& offset, uint8_t kind, uint8_t bone, int32_t animId,
                          int32_t animGroup, bool flag)
        : entity(entity), offset(offset), kind(kind), bone(bone), animId(animId), animGroup(animGroup), flag(flag)
    {
    }
    CTask* Duplicate() const override
    {
        return new CTaskSimpleHoldEntity(entity, offset, kind, bone, animId, animGroup, flag);
    }
    int32_t GetTypeId() const override { return 307; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
    // INTERIM: lets the held entity go.
    void End(CPedEntity*, bool) { entity = nullptr; }
    CWorldEntity* entity = nullptr;
    CVec3 offset{0.0f, 0.0f, 0.0f};
    uint8_t kind = 0;
    uint8_t bone = 0;
    int32_t animId = 0;
    int32_t animGroup = 0;
    bool flag = false;
    int32_t stateWord = 0;
};

// INTERIM: task type 310 that walks to an object and lifts it; only its target and animation block are kept. It
// stands in the task chains as a leaf that never finishes and always agrees to stop.
class CTaskComplexFetchObject : public CTaskSimple {
public:
    CTaskComplexFetchObject(CWorldEntity* object, int32_t animBlock) : object(object), animBlock(animBlock) {}
    CTask* Duplicate() const override { return new CTaskComplexFetchObject(object, animBlock); }
    int32_t GetTypeId() const override { return 310; }
    // The object (any entity kind), the anim block.
    void WriteSave() const override
    {
        CTaskSaveRecord::WriteTypeId(*this);
        if (!CTaskSaveRecord::MatchesType(*this, 310))
            return;
        CTaskSaveRecord::WriteEntityRef(object, CTaskSaveRecord::KINDS_VEHICLE_PED_OBJECT);
        CTaskSaveRecord::WriteI32(animBlock);
    }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return false; }
    CWorldEntity* object;
    int32_t animBlock;
    CWorldEntity* heldObject = nullptr;   // the object once lifted
};
static_assert(sizeof(CTaskSimpleHoldEntity) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexFetchObject) <= CEntityPools::kTaskSlotSize);
