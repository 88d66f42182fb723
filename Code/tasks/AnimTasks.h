#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CAnimClip;
class CPedHeldObject;

// Type 400 (or the id given): plays one animation of a loaded group and ends when its clip reaches its end. While
// another association of the same id plays it waits without starting.
class CTaskSimplePlayAnim : public CTaskSimpleWithAnim {
public:
    int32_t animGroup;
    int32_t animId;
    float blendDelta;   // blend-in speed
    uint16_t typeId;

    CTaskSimplePlayAnim(int32_t group, int32_t anim, bool keepAnim, float blend);
    // The name tag is not kept.
    CTaskSimplePlayAnim(int32_t group, int32_t anim, int32_t type, const char* nameTag, bool keepAnim, float blend);
    // Always a plain 400, whatever id this one answers.
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return typeId; }
    bool Perform(CPedEntity* ped) override;
};

// Type 402 (or the id given): the same for at most the duration; it ends when the association has blended out and
// is deleted, not when the clip reaches its end.
class CTaskSimplePlayAnimTimed : public CTaskSimpleWithAnim {
public:
    int32_t animGroup;
    int32_t animId;
    float blendDelta;
    float blendOutDelta;   // kept, copied and saved; the blend-out speeds are the abort's
    int32_t duration;      // ms
    CTaskTimer timer;
    uint16_t typeId;

    CTaskSimplePlayAnimTimed(int32_t group, int32_t anim, int32_t durationMs, bool keepAnim, float blend,
                             float blendOut);
    CTaskSimplePlayAnimTimed(int32_t group, int32_t anim, int32_t durationMs, int32_t type, const char* nameTag,
                             bool keepAnim, float blend, float blendOut);
    // Always a plain 402.
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return typeId; }
    // Type id, group, anim id, blend delta, blend-out delta.
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;
};

// Type 401, the script's anim: a clip named by animation and block name, with its own association flags, an
// optional time limit, and the option to move the ped by the clip's root translation once it has played.
class CTaskSimplePlayNamedAnim : public CTaskSimpleWithAnim {
public:
    static constexpr int32_t kAnimNameSize = 24;
    static constexpr int32_t kBlockNameSize = 16;
    enum : uint8_t {
        NAMED_ANIM_END_AT_ANIM_END = 0x10,
        NAMED_ANIM_APPLY_ROOT_OFFSET = 0x20,
        NAMED_ANIM_ROOT_OFFSET_PENDING = 0x40,
    };

    char animName[kAnimNameSize];
    char blockName[kBlockNameSize];
    float blendDelta;
    CAnimClip* clip;       // null when the block or the clip was not loaded at construction
    int32_t timeLimit;     // ms; negative: none
    CTaskTimer timer;
    CVec3 rootOffset;
    int32_t animFlags;     // association flags the clip starts with
    int16_t animId;        // of the association made

    // The names are copied bounded to 23 and 15 characters.
    CTaskSimplePlayNamedAnim(const char* anim, const char* block, int32_t flags, int32_t timeLimitMs,
                             bool notInterruptible, bool endAtAnimEnd, bool applyRootOffset, float blend,
                             bool keepAnim);
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 401; }
    // Type id, animation name (24 bytes), block name (16 bytes), anim flags, blend delta, time limit.
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;
    void StartAnim(CPedEntity* ped);
    static void RootOffsetCB(CAnimBlendAssociation* association, void* task);
};

// Type 425: the gang hand sign itself: a body anim, and for a real sign the hand models playing their clips.
class CTaskSimpleGangHandSign : public CTaskSimpleWithAnim {
public:
    int32_t sign;              // 320 to 324, -1 none
    float blendDelta;
    uint8_t secondModelPair;   // hand models 396 and 397 rather than 394 and 395
    CPedHeldObject* leftHand = nullptr;    // owned
    CPedHeldObject* rightHand = nullptr;   // owned

    CTaskSimpleGangHandSign(int32_t signAnim, bool secondPair, bool keepAnim, float blend);
    ~CTaskSimpleGangHandSign() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 425; }
    // Type id, sign, blend delta, second model pair (1 byte), keep anim (1 byte).
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;
    void StartSign(CPedEntity* ped);

    // Creators refuse a new hand object at this many temporary objects.
    static constexpr int32_t kMaxTemporaryObjects = 149;
};

// Type 426: holds still while the hand models and the "ghands" block stream, then waits a moment and signs.
class CTaskComplexGangHandSign : public CTaskComplex {
public:
    enum : uint8_t {
        HAND_SIGN_LEFT_MODEL_REF = 0x1,
        HAND_SIGN_RIGHT_MODEL_REF = 0x2,
        HAND_SIGN_BLOCK_REF = 0x4,
        HAND_SIGN_SECOND_PAIR = 0x8,
    };

    int32_t sign;   // -1 until chosen from the ped type
    float blendDelta;
    uint8_t handFlags = 0;

    CTaskComplexGangHandSign(int32_t signAnim, float blend);
    ~CTaskComplexGangHandSign() override;
    CTask* Duplicate() const override { return new CTaskComplexGangHandSign(sign, blendDelta); }
    int32_t GetTypeId() const override { return 426; }
    // Type id, sign, blend delta.
    void WriteSave() const override;
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;
    CTask* BuildChild(int32_t type);

    // The hand models of a pair: left, right.
    static int32_t LeftHandModel(bool secondPair) { return secondPair ? 396 : 394; }
    static int32_t RightHandModel(bool secondPair) { return secondPair ? 397 : 395; }
    // The "ghands" block index, looked up once; -1 until then.
    static int32_t ms_handsBlock;
};

static_assert(sizeof(CTaskSimplePlayAnim) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimplePlayAnimTimed) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimplePlayNamedAnim) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleGangHandSign) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexGangHandSign) <= CEntityPools::kTaskSlotSize);
