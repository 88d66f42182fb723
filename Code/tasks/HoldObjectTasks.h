#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CWorldEntity;
class CAnimClip;
struct CAnimBlendAssociation;

// Type 307: holds an entity (as a rule a dynamic object) fixed to a ped bone, optionally with a carry anim on the
// upper body; it lives in secondary slot 4. The lift (308) and the put-down (309) derive from it and share its
// operations.
class CTaskSimpleHoldEntity : public CTaskSimple {
public:
    static constexpr int32_t kNoAnim = 191;
    static constexpr uint8_t kHoldBoneMatrix = 0x10;   // take the bone's full orientation
    static constexpr uint64_t kEntityHeld = 0x400;
    static constexpr uint64_t kEntityReleased = 0x800;

    CWorldEntity* entity = nullptr;   // tracked
    CVec3 offset{0.0f, 0.0f, 0.0f};   // from the bone
    uint8_t bone = 0;
    uint8_t holdFlags = 0;
    float headingOffset = 0.0f;       // entity heading minus ped heading when taken
    int32_t animId = kNoAnim;
    int32_t animGroup = 0;
    int32_t animFlags = 0;            // for a clip given by name
    int32_t animBlock = -1;           // the block this task references, -1 none
    CAnimClip* clip = nullptr;
    bool animEnded = false;
    bool firstFrame = true;
    bool keepAnim = false;
    CAnimBlendAssociation* anim = nullptr;

    CTaskSimpleHoldEntity(CWorldEntity* entity, const CVec3* offset, uint8_t bone, uint8_t holdFlags, int32_t animId,
                          int32_t animGroup, bool keepAnim);
    // A clip found by name in a named block, which the task references.
    CTaskSimpleHoldEntity(CWorldEntity* entity, const CVec3* offset, uint8_t bone, uint8_t holdFlags,
                          const char* clipName, const char* blockName, int32_t animFlags);
    CTaskSimpleHoldEntity(CWorldEntity* entity, const CVec3* offset, uint8_t bone, uint8_t holdFlags,
                          int32_t blockIndex, CAnimClip* clip, int32_t animFlags);
    ~CTaskSimpleHoldEntity() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 307; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;
    bool AlignPed(CPedEntity* ped) override;

    // Lets the entity go; a throw sends an object off with the ped's velocity, or sets it down at the feet.
    void ReleaseEntity(CPedEntity* ped, bool thrown);
    // The put-down group (81-83) by the ground ahead, and a put-down's drop time.
    void ChoosePutDownAnim(CPedEntity* ped);
    // A new anim for the hold; it starts at the next Perform when none plays.
    void SetAnim(int32_t id, int32_t group);
    void StartAnim(CPedEntity* ped);
    static void OnAnimEnded(CAnimBlendAssociation* association, void* task);
    // The put-down groups and drop times by the ground height below the ped's height (none: no ground found).
    static void PutDownForGround(float pedZ, const float* groundZ, int32_t& group, float& dropTime);

protected:
    void TakeEntity(CWorldEntity* e);
    void ForgetEntity();
    void ForgetAnim();
};

// Type 308: the lift anim; the entity is fixed to the bone from the pick time on, and the ped's hand is drawn to the
// grab point before it.
class CTaskSimplePickUpEntity : public CTaskSimpleHoldEntity {
public:
    float pickTime;
    CVec3 grabOffset{0.0f, 0.0f, 0.0f};   // entity-local point the hand goes to; zero for none

    CTaskSimplePickUpEntity(CWorldEntity* entity, const CVec3* offset, uint8_t bone, uint8_t holdFlags,
                            int32_t animId, int32_t animGroup, float pickTime)
        : CTaskSimpleHoldEntity(entity, offset, bone, holdFlags, animId, animGroup, false), pickTime(pickTime)
    {
    }
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 308; }
};

// Type 309: the put-down anim; the entity is let go at the drop time. Without an entity of its own it takes the one
// held in secondary slot 4.
class CTaskSimplePutDownEntity : public CTaskSimpleHoldEntity {
public:
    float dropTime;

    CTaskSimplePutDownEntity(CWorldEntity* entity, const CVec3* offset, uint8_t bone, uint8_t holdFlags,
                             int32_t animId, int32_t animGroup, float dropTime)
        : CTaskSimpleHoldEntity(entity, offset, bone, holdFlags, animId, animGroup, false), dropTime(dropTime)
    {
    }
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 309; }
};

// Type 310: walks to the nearer side of an object, faces it, lifts it and leaves it held in secondary slot 4.
class CTaskComplexFetchObject : public CTaskComplex {
public:
    static constexpr float kUnset = -999.0f;

    CWorldEntity* object = nullptr;   // tracked
    CVec3 holdOffset{kUnset, 0.0f, 0.0f};
    CVec3 approachOffset{kUnset, 0.0f, 0.0f};   // object-local
    int32_t startTime = 0;
    int32_t animGroup;
    bool blockReferenced = false;

    CTaskComplexFetchObject(CWorldEntity* object, int32_t animGroup = 81);
    ~CTaskComplexFetchObject() override;
    CTask* Duplicate() const override { return new CTaskComplexFetchObject(object, animGroup); }
    int32_t GetTypeId() const override { return 310; }
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // The object-local approach point on the side of the box facing the direction d (object to ped).
    static CVec3 ApproachSide(const CVec3& min, const CVec3& max, float m, float c);
};
static_assert(sizeof(CTaskSimplePickUpEntity) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimplePutDownEntity) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexFetchObject) <= CEntityPools::kTaskSlotSize);
