/*
 * Plays animation clips on clumps: a template binds a clip's sequences to the bone slots of a
 * clump, and an association made from it adds the state of one playback. The group fills its
 * templates from a block, then creates associations from them on request. Each association owns an
 * array of channels, one per bone slot, which SetCurrentTime positions and whose sequences stay
 * the property of the clip. A flag bit records that the association holds a reference on the
 * clip's block, which the destructor gives back. UpdateBlend can delete the association, so its
 * result decides whether the pointer may still be used.
 */
#include "Code/scene/AnimBlendAssociation.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "Code/Core/NameKey.h"
#include "Code/render/GameAlloc.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/ClumpSkin.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgClump.h"

// CAnimBlendLink

void CAnimBlendLink::LinkAfter(CAnimBlendLink* head)
{
    // The old first link is read before head->next is overwritten; otherwise the rest of the list
    // would be lost.
    next = head->next;
    prevLink = &head->next;
    if (next)
        next->prevLink = &next;
    head->next = this;
}

// Works without knowing the list head, because prevLink addresses whichever field points here.
// Clearing both pointers makes a second call do nothing, so the destructor can call it on an
// association that was never linked.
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
    // Comes after the flags are copied, since it tests and sets a bit in them.
    ReferenceBlock();
}

// Sequences that have no keys or match no bone of the clump are skipped, and their channels play
// nothing. Of two sequences that resolve to the same slot, the later one wins.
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
        // The channels were built by placement new in raw aligned memory, so they are destroyed by
        // hand before the block is freed.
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
    // The upper bound is there because numChannels is 16 bits wide. It is set only on success, so
    // after a failure the loops over the channels run zero times.
    if (count <= 0 || count > INT16_MAX)
        return false;
    void* block = GameMallocAligned(sizeof(CAnimChannel) * static_cast<size_t>(count), 64);
    if (!block)
        return false;
    channels = static_cast<CAnimChannel*>(block);
    for (int32_t i = 0; i < count; i++) {
        new (&channels[i]) CAnimChannel();
        // The back pointer gives a channel the blend amount, flags and time step of its
        // association.
        channels[i].association = this;
    }
    numChannels = static_cast<int16_t>(count);
    return true;
}

// The flag limits each association to one reference however often this is called. Assigning flags
// afterwards would drop the bit, and with it the release in the destructor.
void CAnimBlendAssociation::ReferenceBlock()
{
    if (flags & ANIM_ASSOC_BLOCK_REFERENCED)
        return;
    if (clip)
        CAnimLibrary::AddBlockRef(clip->blockIndex);
    flags |= ANIM_ASSOC_BLOCK_REFERENCED;
}

// Brings the time into the clip's range, then moves every bound channel there. With a length of 2,
// a time of 5 becomes 1 when looping and 2 when not.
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
            // The remainder directly: a time many lengths past the end (or a tiny length) cannot overflow a
            // count of cycles or loop subtracting lengths too small to change it.
            currentTime = std::fmod(currentTime, clip->length);
            // An infinite time makes fmod return NaN, which fails both comparisons; the negated
            // test then sends it to 0.
            if (!(currentTime >= 0.0f && currentTime < clip->length))
                currentTime = 0.0f;
        } else {
            currentTime = clip->length;
        }
    }
    // Seek reads float keys, so a clip that was packed again since its last use has to be unpacked
    // before the loop.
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

// Carries over the phase, not the seconds: if the other is at 0.5 of 2.0 and this clip lasts 1.2,
// the new time is 0.25 * 1.2 = 0.3.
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
    // Only a running fade-out ends here; an amount resting at 0 with no delta is left alone. For
    // example 0.1 with a delta of -2 over 0.1 s gives -0.1, which is set to 0.
    if (blendDelta < 0.0f && blendAmount <= 0.0f) {
        blendAmount = 0.0f;
        blendDelta = 0.0f;
        if (flags & ANIM_ASSOC_DELETE_FADED) {
            if (callbackKind == ANIM_CALLBACK_FINISH || callbackKind == ANIM_CALLBACK_DELETE) {
                CAnimBlendCallback fn = callback;
                void* data = callbackData;
                // The callback is swapped for the empty one before it is called, so nothing it
                // triggers on this association can run it a second time.
                callback = CDefaultAnimCallback::DefaultAnimCB;
                callbackData = nullptr;
                if (fn)
                    fn(this, data);
            }
            delete this;
            // The object is gone: the caller must not read its link or any other member after
            // false, so it has to fetch the next association beforehand.
            return false;
        }
    } else if (blendAmount > 1.0f) {
        blendAmount = 1.0f;
        // Only a fade-in stops at 1. A fade-out that began above 1 keeps its negative delta and
        // goes on falling.
        if (blendDelta > 0.0f)
            blendDelta = 0.0f;
    }
    return true;
}

void CDefaultAnimCallback::DefaultAnimCB(CAnimBlendAssociation*, void*) {}

// CAnimAssocTemplate

CAnimAssocTemplate::~CAnimAssocTemplate() { Destroy(); }

// Frees the pointer array alone; the sequences it points to belong to the clip, and the clip
// pointer stays set.
void CAnimAssocTemplate::Destroy()
{
    if (sequences)
        GameFree(sequences);
    sequences = nullptr;
    numBones = 0;
}

bool CAnimAssocTemplate::Init(SgClump* clump, CAnimClip* playClip)
{
    // Without a clump an existing binding is kept and just the clip pointer changes.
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
    // Slots that no sequence claims must read as null, as the channels test for that.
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
    // Destroy also zeroes the count, so each early return leaves an empty group. The group id and
    // first id survive, which lets callers set them beforehand.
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

namespace {

// An animation-ready instance of a clump model; null for other models.
SgClump* ReferenceInstance(CModelDef* def)
{
    if (!def)
        return nullptr;
    if (!IsClumpModelType(def->GetModelType()))
        return nullptr;
    SgClump* clump = reinterpret_cast<SgClump*>(def->CreateInstance());
    if (clump)
        AnimClumpInitialise(clump);
    return clump;
}

// A skinned instance holds a bone-frame animation of its own, which goes with the skin release step.
void DestroyReferenceInstance(SgClump* clump)
{
    ReleaseClumpSkinStorage(clump);
    SgClumpDestroy(clump);
}

} // namespace

bool CAnimTemplateGroup::InitFromNames(const char* blockName, SgClump* clump, const char (*names)[24], int32_t count)
{
    const int32_t blockIndex = CAnimLibrary::GetBlockIndex(blockName);
    if (!AllocateTemplates(count))
        return false;
    block = CAnimLibrary::GetBlock(blockIndex);
    bool ok = true;
    for (int32_t j = 0; j < count; j++) {
        CAnimAssocTemplate& t = templates[j];
        t.groupId = static_cast<int16_t>(groupId);
        if (!names || !names[j][0])
            continue;
        // A name may fill all 24 bytes without a terminator, hence the copy with a forced one.
        char name[24];
        std::memcpy(name, names[j], sizeof name);
        name[23] = '\0';
        // Init stands left of && so that it still runs for the remaining names after one has
        // failed.
        ok = t.Init(clump, CAnimLibrary::FindClipInBlock(name, blockIndex)) && ok;
        t.animId = static_cast<int16_t>(firstAnimId + j);
    }
    return ok;
}

bool CAnimTemplateGroup::InitFromBlock(const char* blockName)
{
    const int32_t blockIndex = CAnimLibrary::GetBlockIndex(blockName);
    CAnimBlock* from = CAnimLibrary::GetBlock(blockIndex);
    // An unknown block gives a count of 0, so the loop below never dereferences the null pointer.
    if (!AllocateTemplates(from ? from->clipCount : 0))
        return false;
    block = from;
    bool ok = true;
    for (int32_t j = 0; j < numTemplates; j++) {
        CAnimAssocTemplate& t = templates[j];
        t.groupId = static_cast<int16_t>(groupId);
        CAnimClip* clip = CAnimLibrary::GetClip(from->firstClip + j);
        SgClump* clump = clip ? ReferenceInstance(CModelDefStore::FindByKey(clip->nameKey)) : nullptr;
        // The template stays empty but keeps its place, so template j still matches clip j.
        if (!clump)
            continue;
        ok = t.Init(clump, clip) && ok;
        t.animId = static_cast<int16_t>(firstAnimId + j);
        // The instance was needed just for the bone lookup; the template keeps pointers into the
        // clip and none into the clump.
        DestroyReferenceInstance(clump);
    }
    return ok;
}

bool CAnimTemplateGroup::InitFromBlockWithModels(const char* blockName, const char* animNames, const char* modelNames,
                                                 int32_t entrySize)
{
    if (!modelNames || !animNames || entrySize <= 0)
        return InitFromBlock(blockName);
    const int32_t blockIndex = CAnimLibrary::GetBlockIndex(blockName);
    CAnimBlock* from = CAnimLibrary::GetBlock(blockIndex);
    const int32_t clipCount = from ? from->clipCount : 0;
    if (!AllocateTemplates(clipCount))
        return false;
    block = from;
    std::vector<char> name(static_cast<size_t>(entrySize) + 1);
    // Every call overwrites the same buffer, so a returned name is valid only until the next call.
    auto entry = [&](const char* list, int32_t i) {
        std::memcpy(name.data(), list + static_cast<size_t>(i) * static_cast<size_t>(entrySize),
                    static_cast<size_t>(entrySize));
        name[static_cast<size_t>(entrySize)] = '\0';
        return name.data();
    };
    bool ok = true;
    int32_t used = 0;
    for (int32_t i = 0; i < clipCount; i++) {
        CAnimClip* clip = CAnimLibrary::GetClip(from->firstClip + i);
        if (!clip)
            continue;
        int32_t match = -1;
        for (int32_t k = 0; k < clipCount; k++)
            if (NameKeyUpperCase(entry(animNames, k)) == clip->nameKey)
                match = k;
        if (match < 0)
            continue;
        SgClump* clump = ReferenceInstance(CModelDefStore::FindByName(entry(modelNames, match)));
        if (!clump)
            continue;
        // Filled templates are packed while ids follow the clip number: if clips 0 and 2 find a
        // model, templates 0 and 1 get firstAnimId and firstAnimId + 2.
        CAnimAssocTemplate& t = templates[used++];
        ok = t.Init(clump, clip) && ok;
        t.animId = static_cast<int16_t>(firstAnimId + i);
        t.groupId = static_cast<int16_t>(groupId);
        DestroyReferenceInstance(clump);
    }
    numTemplates = used;
    return ok;
}

// Compares name keys rather than strings, skips templates without a clip and returns the first
// match.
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
    // The constructor only binds sequences, so the clip is unpacked and its length worked out
    // here. The caller owns the result, which is null when memory runs out.
    t->clip->Prepare();
    return new (std::nothrow) CAnimBlendAssociation(*t);
}

// The id becomes an array index by subtracting firstAnimId, so it must belong to this group.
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
