#pragma once
#include <cstdint>

#include "Code/scene/AnimClip.h"

// Blend associations (one clip playing on one clump, with a cursor per bone, a fading blend amount, a play time, a
// speed and a callback), association templates (a clip bound to the bones of a reference clump) and template groups.

struct SgClump;
struct CAnimBlock;
class CAnimAssocTemplate;

// Association flags beyond those a channel reads (AnimClip.h).
constexpr uint16_t ANIM_ASSOC_DELETE_FADED = 0x0004;       // deleted when a fade-out reaches 0
constexpr uint16_t ANIM_ASSOC_DELETE_AT_END = 0x0008;      // a non-looping clip at its end fades out and is deleted
constexpr uint16_t ANIM_ASSOC_MOVEMENT_SYNC = 0x0020;
constexpr uint16_t ANIM_ASSOC_MOVES_ROOT = 0x0040;
constexpr uint16_t ANIM_ASSOC_ROOT_X = 0x0080;             // with ANIM_ASSOC_MOVES_ROOT: x moves the entity too
constexpr uint16_t ANIM_ASSOC_PARTIAL_NOT_ROOT = 0x0400;   // a partial that does not reduce others on the root bone
constexpr uint16_t ANIM_ASSOC_IGNORE_ROOT_TRANSLATION = 0x2000;
constexpr uint16_t ANIM_ASSOC_BLOCK_REFERENCED = 0x4000;
constexpr uint16_t ANIM_ASSOC_SEPARATE_LAYER = 0x8000;

enum : uint32_t {
    ANIM_CALLBACK_NONE = 0,
    ANIM_CALLBACK_FINISH = 1,
    ANIM_CALLBACK_DELETE = 2,
};

using CAnimBlendCallback = void (*)(CAnimBlendAssociation* association, void* data);

// A link of a clump's association list: `next` is the following association's link, `prevLink` the field that
// points at this link (the list head's or the previous association's `next`).
struct CAnimBlendLink {
    CAnimBlendLink* next;
    CAnimBlendLink** prevLink;
    CAnimBlendAssociation* owner;   // null on a list head

    void Init(CAnimBlendAssociation* o)
    {
        next = nullptr;
        prevLink = nullptr;
        owner = o;
    }
    // Inserts this link right after `head`.
    void LinkAfter(CAnimBlendLink* head);
    void Unlink();
};

struct CAnimBlendAssociation {
    CAnimBlendLink link;
    int16_t numChannels;
    int16_t groupId;          // -1 when made from a clip
    CAnimChannel* channels;   // 64-byte aligned
    CAnimClip* clip;
    float blendAmount;
    float blendDelta;         // per second
    float currentTime;
    float speed;
    float timeStep;           // seconds the clip advances in the current clump update
    int16_t animId;           // -1 when made from a clip
    uint16_t flags;
    uint32_t callbackKind;
    CAnimBlendCallback callback;
    void* callbackData;

    // Unbound: no clip and no channels.
    CAnimBlendAssociation();
    explicit CAnimBlendAssociation(const CAnimAssocTemplate& assocTemplate);
    // Channels bound by bone lookup on the clump's animation state. Flags 0; the caller sets them and then calls
    // ReferenceBlock.
    CAnimBlendAssociation(SgClump* clump, CAnimClip* clip);
    virtual ~CAnimBlendAssociation();
    CAnimBlendAssociation(const CAnimBlendAssociation&) = delete;
    CAnimBlendAssociation& operator=(const CAnimBlendAssociation&) = delete;

    void ReferenceBlock();
    void SetCurrentTime(float time);
    void SyncTime(const CAnimBlendAssociation* other);
    void Start(float time);
    CAnimChannel* GetChannel(int32_t i) const { return &channels[i]; }
    void SetFinishCallback(CAnimBlendCallback fn, void* data);
    void SetDeleteCallback(CAnimBlendCallback fn, void* data);
    // Fades by the delta; false when the association deleted itself.
    bool UpdateBlend(float dt);
    CAnimBlendAssociation* GetNext() const { return link.next ? link.next->owner : nullptr; }
    // The next association after this one having any bit of the mask, or null.
    CAnimBlendAssociation* GetNextWithFlags(uint16_t mask) const;

private:
    bool AllocateChannels(int32_t count);
};

class CDefaultAnimCallback {
public:
    static void DefaultAnimCB(CAnimBlendAssociation* association, void* data);
};

class CAnimAssocTemplate {
public:
    int16_t numBones;
    int16_t animId;
    int16_t groupId;
    uint16_t flags;
    CAnimSequence** sequences;   // one per bone slot of the reference clump, null where the clip has no track
    CAnimClip* clip;

    CAnimAssocTemplate() : numBones(0), animId(-1), groupId(-1), flags(0), sequences(nullptr), clip(nullptr) {}
    virtual ~CAnimAssocTemplate();
    CAnimAssocTemplate(const CAnimAssocTemplate&) = delete;
    CAnimAssocTemplate& operator=(const CAnimAssocTemplate&) = delete;

    // Binds the clip to the clump's bone slots (only stores the clip without a clump). False when the sequence
    // array cannot be allocated.
    bool Init(SgClump* clump, CAnimClip* clip);
    void Destroy();
};

class CAnimTemplateGroup {
public:
    CAnimBlock* block;
    CAnimAssocTemplate* templates;
    int32_t numTemplates;
    int32_t firstAnimId;
    int32_t groupId;

    CAnimTemplateGroup() : block(nullptr), templates(nullptr), numTemplates(0), firstAnimId(0), groupId(-1) {}
    ~CAnimTemplateGroup() { Destroy(); }
    CAnimTemplateGroup(const CAnimTemplateGroup&) = delete;
    CAnimTemplateGroup& operator=(const CAnimTemplateGroup&) = delete;

    // A fresh array of `count` empty templates; false when it cannot be allocated.
    bool AllocateTemplates(int32_t count);
    // Templates of the named clips of a block bound to the clump (clips only without one); an empty name gives an
    // empty template. Set the group id and first id before.
    bool InitFromNames(const char* blockName, SgClump* clump, const char (*names)[24], int32_t count);
    // One template per clip of the block, bound to the model of the clip's name.
    bool InitFromBlock(const char* blockName);
    // Cutscene form: clip i binds to the model named at the last position of `animNames` that names it (entries
    // `entrySize` bytes apart, one per clip of the block); templates packed. Without model names InitFromBlock.
    bool InitFromBlockWithModels(const char* blockName, const char* animNames, const char* modelNames,
                                 int32_t entrySize);
    CAnimAssocTemplate* FindTemplateByName(const char* name) const;
    CAnimAssocTemplate* GetTemplate(int32_t animId) const { return &templates[animId - firstAnimId]; }
    CAnimBlendAssociation* CreateAssociationByName(const char* name) const;
    CAnimBlendAssociation* CreateAssociation(int32_t animId) const;
    void Destroy();
};
