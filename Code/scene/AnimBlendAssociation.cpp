#include "Code/scene/AnimBlendAssociation.h"

#include <new>

#include "Code/Core/NameKey.h"
#include "Code/render/GameAlloc.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimState.h"

// CAnimBlendLink

void CAnimBlendLink::LinkAfter(CAnimBlendLink* head)
{
    next = head->next;
    prevLink = &head->next;
    if (next)
        next->prevLink = &next;
    head->next = this;
}

void CAnimBlendLink::Unlink()
{
    if (prevLink) {
        *prevLink = next;
        if (next)
            next->prevLink = prevLink;
    }
    next = nullptr;
    prevLink = nullptr;
}

// CAnimBlendAssociation

CAnimBlendAssociation::CAnimBlendAssociation()
    : numChannels(0), groupId(-1), channels(nullptr), clip(nullptr), blendAmount(1.0f), blendDelta(0.0f),
      currentTime(0.0f), speed(1.0f), timeStep(0.0f), animId(-1), flags(0), callbackKind(ANIM_CALLBACK_NONE),
      callback(nullptr), callbackData(nullptr)
{
    link.Init(this);
}

CAnimBlendAssociation::CAnimBlendAssociation(const CAnimAssocTemplate& assocTemplate) : CAnimBlendAssociation()
{
    clip = assocTemplate.clip;
    flags = assocTemplate.flags;
    animId = assocTemplate.animId;
    groupId = assocTemplate.groupId;
    if (AllocateChannels(assocTemplate.numBones)) {
        for (int32_t i = 0; i < numChannels; i++)
            channels[i].sequence = assocTemplate.sequences ? assocTemplate.sequences[i] : nullptr;
    }
    ReferenceBlock();
}

CAnimBlendAssociation::CAnimBlendAssociation(SgClump* clump, CAnimClip* playClip) : CAnimBlendAssociation()
{
    clip = playClip;
    const CClumpAnimState* state = AnimClumpGetState(clump);
    if (!state || !AllocateChannels(state->numBones) || !clip)
        return;
    for (int32_t s = 0; s < clip->numSequences; s++) {
        CAnimSequence& sequence = clip->sequences[s];
        const int32_t slot = AnimClumpFindSequenceSlot(clump, sequence);
        if (slot >= 0 && sequence.numKeys > 0)
            channels[slot].sequence = &sequence;
    }
}

CAnimBlendAssociation::~CAnimBlendAssociation()
{
    if (channels) {
        for (int32_t i = 0; i < numChannels; i++)
            channels[i].~CAnimChannel();
        GameFreeAligned(channels);
    }
    channels = nullptr;
    link.Unlink();
    if ((flags & ANIM_ASSOC_BLOCK_REFERENCED) && clip)
        CAnimLibrary::RemoveBlockRef(clip->blockIndex);
}

bool CAnimBlendAssociation::AllocateChannels(int32_t count)
{
    if (count <= 0 || count > INT16_MAX)
        return false;
    void* block = GameMallocAligned(sizeof(CAnimChannel) * static_cast<size_t>(count), 64);
    if (!block)
        return false;
    channels = static_cast<CAnimChannel*>(block);
    for (int32_t i = 0; i < count; i++) {
        new (&channels[i]) CAnimChannel();
        channels[i].association = this;
    }
    numChannels = static_cast<int16_t>(count);
    return true;
}

void CAnimBlendAssociation::ReferenceBlock()
{
    if (flags & ANIM_ASSOC_BLOCK_REFERENCED)
        return;
    if (clip)
        CAnimLibrary::AddBlockRef(clip->blockIndex);
    flags |= ANIM_ASSOC_BLOCK_REFERENCED;
}

void CAnimBlendAssociation::SetCurrentTime(float time)
{
    if (!clip)
        return;
    currentTime = time;
    // A looping clip of length 0 cannot wrap: its time stays at 0.
    if (clip->length <= 0.0f) {
        currentTime = 0.0f;
    } else if (currentTime >= clip->length) {
        if (flags & ANIM_ASSOC_LOOPING) {
            currentTime -= clip->length * static_cast<float>(static_cast<int64_t>(currentTime / clip->length));
            while (currentTime >= clip->length)
                currentTime -= clip->length;
            if (currentTime < 0.0f)
                currentTime = 0.0f;
        } else {
            currentTime = clip->length;
        }
    }
    clip->Prepare();
    const bool looping = (flags & ANIM_ASSOC_LOOPING) != 0;
    for (int32_t i = 0; i < numChannels; i++) {
        CAnimChannel& ch = channels[i];
        if (!ch.sequence)
            continue;
        if (clip->directCompressed)
            ch.SeekCompressed();
        else
            ch.Seek(currentTime, looping);
    }
}

void CAnimBlendAssociation::SyncTime(const CAnimBlendAssociation* other)
{
    if (!clip || !other->clip || other->clip->length <= 0.0f)
        return;
    SetCurrentTime(other->currentTime / other->clip->length * clip->length);
}

void CAnimBlendAssociation::Start(float time)
{
    flags |= ANIM_ASSOC_PLAYING;
    SetCurrentTime(time);
}

void CAnimBlendAssociation::SetFinishCallback(CAnimBlendCallback fn, void* data)
{
    callbackKind = ANIM_CALLBACK_FINISH;
    callback = fn;
    callbackData = data;
}

void CAnimBlendAssociation::SetDeleteCallback(CAnimBlendCallback fn, void* data)
{
    callbackKind = ANIM_CALLBACK_DELETE;
    callback = fn;
    callbackData = data;
}

bool CAnimBlendAssociation::UpdateBlend(float dt)
{
    blendAmount += blendDelta * dt;
    if (blendDelta < 0.0f && blendAmount <= 0.0f) {
        blendAmount = 0.0f;
        blendDelta = 0.0f;
        if (flags & ANIM_ASSOC_DELETE_FADED) {
            if (callbackKind == ANIM_CALLBACK_FINISH || callbackKind == ANIM_CALLBACK_DELETE) {
                CAnimBlendCallback fn = callback;
                void* data = callbackData;
                callback = CDefaultAnimCallback::DefaultAnimCB;
                callbackData = nullptr;
                if (fn)
                    fn(this, data);
            }
            delete this;
            return false;
        }
    } else if (blendAmount > 1.0f) {
        blendAmount = 1.0f;
        if (blendDelta > 0.0f)
            blendDelta = 0.0f;
    }
    return true;
}

void CDefaultAnimCallback::DefaultAnimCB(CAnimBlendAssociation*, void*) {}

// CAnimAssocTemplate

CAnimAssocTemplate::~CAnimAssocTemplate() { Destroy(); }

void CAnimAssocTemplate::Destroy()
{
    if (sequences)
        GameFree(sequences);
    sequences = nullptr;
    numBones = 0;
}

bool CAnimAssocTemplate::Init(SgClump* clump, CAnimClip* playClip)
{
    if (!clump) {
        clip = playClip;
        return true;
    }
    Destroy();
    const CClumpAnimState* state = AnimClumpGetState(clump);
    const int32_t count = state ? state->numBones : 0;
    clip = playClip;
    if (count <= 0 || count > INT16_MAX)
        return count == 0;
    sequences = static_cast<CAnimSequence**>(GameMalloc(sizeof(CAnimSequence*) * static_cast<size_t>(count)));
    if (!sequences)
        return false;
    for (int32_t i = 0; i < count; i++)
        sequences[i] = nullptr;
    numBones = static_cast<int16_t>(count);
    if (!clip)
        return true;
    for (int32_t s = 0; s < clip->numSequences; s++) {
        CAnimSequence& sequence = clip->sequences[s];
        const int32_t slot = AnimClumpFindSequenceSlot(clump, sequence);
        if (slot >= 0 && sequence.numKeys > 0)
            sequences[slot] = &sequence;
    }
    return true;
}

// CAnimTemplateGroup

bool CAnimTemplateGroup::AllocateTemplates(int32_t count)
{
    Destroy();
    if (count < 0)
        return false;
    if (count == 0)
        return true;
    templates = new (std::nothrow) CAnimAssocTemplate[static_cast<size_t>(count)];
    if (!templates)
        return false;
    numTemplates = count;
    return true;
}

CAnimAssocTemplate* CAnimTemplateGroup::FindTemplateByName(const char* name) const
{
    const uint32_t key = NameKeyUpperCase(name);
    for (int32_t i = 0; i < numTemplates; i++) {
        if (templates[i].clip && templates[i].clip->nameKey == key)
            return &templates[i];
    }
    return nullptr;
}

CAnimBlendAssociation* CAnimTemplateGroup::CreateAssociationByName(const char* name) const
{
    const CAnimAssocTemplate* t = FindTemplateByName(name);
    if (!t)
        return nullptr;
    t->clip->Prepare();
    return new (std::nothrow) CAnimBlendAssociation(*t);
}

CAnimBlendAssociation* CAnimTemplateGroup::CreateAssociation(int32_t animId) const
{
    const CAnimAssocTemplate* t = GetTemplate(animId);
    if (t->clip)
        t->clip->Prepare();
    return new (std::nothrow) CAnimBlendAssociation(*t);
}

void CAnimTemplateGroup::Destroy()
{
    delete[] templates;
    templates = nullptr;
    numTemplates = 0;
}
