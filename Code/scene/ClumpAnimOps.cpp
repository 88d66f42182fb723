/*
 * Finds, starts, cross-fades and hands over the animation associations of a clump, which its
 * animation state keeps as a linked list. A newcomer is made from a group's template or straight
 * from a clip, takes its time from a movement-synchronised partner or from 0, and is then linked.
 * The Add calls leave the other associations alone. The Blend calls first walk the list, set those
 * being replaced fading, and reuse a matching association if there is one. Extract and Give move a
 * whole list off one clump and onto another.
 */
#include "Code/scene/ClumpAnimOps.h"

#include <new>

#include "Code/Core/NameKey.h"
#include "Code/scene/AnimLibrary.h"

namespace {

// One shared bit is enough for a match, so a mask of 0 finds nothing.
CAnimBlendAssociation* FirstWithFlags(const SgClump* clump, uint16_t mask)
{
    for (CAnimBlendAssociation* a = AnimClumpGetFirstAssociation(clump); a; a = a->GetNext())
        if (a->flags & mask)
            return a;
    return nullptr;
}

// Synchronised with the first moving association when both move in step, else started at 0; then linked.
void StartAndLink(SgClump* clump, CAnimBlendAssociation* association)
{
    // The search has to come before the linking: once in the list, the newcomer carries the same
    // flag and could be found as its own partner.
    CAnimBlendAssociation* partner =
        (association->flags & ANIM_ASSOC_MOVEMENT_SYNC) ? FirstWithFlags(clump, ANIM_ASSOC_MOVEMENT_SYNC) : nullptr;
    if (partner) {
        association->SyncTime(partner);
        association->flags |= ANIM_ASSOC_PLAYING;
    } else {
        association->Start(0.0f);
    }
    AnimClumpAddAssociation(clump, association);
}

// The result is not linked yet; the caller does that. `clip` must not be null, which both callers
// check first.
CAnimBlendAssociation* NewFromClip(SgClump* clump, CAnimClip* clip, uint16_t flags)
{
    auto* association = new (std::nothrow) CAnimBlendAssociation(clump, clip);
    if (!association)
        return nullptr;
    association->flags = flags;
    association->ReferenceBlock();
    clip->Prepare();
    return association;
}

// The fade-out of an association the newcomer replaces.
void FadeOut(CAnimBlendAssociation* a, float d, bool fasterFade)
{
    if (a->blendAmount > 0.0f) {
        // Scaling by the weight makes weight over rate come to 1/d: 0.5 with d = 4 gives -2.
        // Without `fasterFade` a steeper fade already running is kept; with it the new rate
        // replaces the old one, even a steeper one. The limit of -0.05 keeps small weights moving:
        // 0.01 with d = 4 would give only -0.04.
        const float f = -(a->blendAmount * d);
        if (fasterFade || f < a->blendDelta)
            a->blendDelta = f < -0.05f ? f : -0.05f;
    } else {
        // A newcomer replaced while its weight is still 0 has a positive rate; the fixed -1 turns
        // it round.
        a->blendDelta = -1.0f;
    }
    a->flags |= ANIM_ASSOC_DELETE_FADED;
}

} // namespace

// Starts after this association, so it can continue a walk begun with
// AnimClumpGetAssociationWithFlags.
CAnimBlendAssociation* CAnimBlendAssociation::GetNextWithFlags(uint16_t mask) const
{
    for (CAnimBlendAssociation* a = GetNext(); a; a = a->GetNext())
        if (a->flags & mask)
            return a;
    return nullptr;
}

CAnimBlendAssociation* AnimClumpAddAssociation(SgClump* clump, int32_t groupId, int32_t animId)
{
    const CAnimTemplateGroup* group = CAnimLibrary::GetTemplateGroup(groupId);
    const CAnimAssocTemplate* assocTemplate = CAnimLibrary::GetTemplate(groupId, animId);
    // Told before the early return, so a missing clip is reported even for a clump without
    // animation state.
    if (!assocTemplate || !assocTemplate->clip)
        CAnimLibrary::TellIfClipMissing(groupId, animId);
    if (!AnimClumpGetState(clump) || !group || !assocTemplate)
        return nullptr;
    CAnimBlendAssociation* association = group->CreateAssociation(animId);
    if (association)
        StartAndLink(clump, association);
    return association;
}

CAnimBlendAssociation* AnimClumpAddClip(SgClump* clump, CAnimClip* clip, uint16_t flags)
{
    if (!AnimClumpGetState(clump) || !clip)
        return nullptr;
    CAnimBlendAssociation* association = NewFromClip(clump, clip, flags);
    if (association)
        StartAndLink(clump, association);
    return association;
}

CAnimBlendAssociation* AnimClumpBlendAnimation(SgClump* clump, int32_t groupId, int32_t animId, float d)
{
    const CAnimAssocTemplate* assocTemplate = CAnimLibrary::GetTemplate(groupId, animId);
    // A clip the data lacks still makes an association: it plays nothing and finishes at its first update.
    if (!assocTemplate || !assocTemplate->clip)
        CAnimLibrary::TellIfClipMissing(groupId, animId);
    if (!AnimClumpGetState(clump) || !assocTemplate)
        return nullptr;
    const uint16_t kindMask = ANIM_ASSOC_PARTIAL | ANIM_ASSOC_SEPARATE_LAYER;
    // Only associations equal in both bits compete: a partial one does not push out a full one,
    // nor one layer the other.
    const uint16_t kind = assocTemplate->flags & kindMask;
    const bool partial = (assocTemplate->flags & ANIM_ASSOC_PARTIAL) != 0;
    CAnimBlendAssociation* match = nullptr;
    CAnimBlendAssociation* partner = nullptr;
    bool faded = false;
    for (CAnimBlendAssociation* a = AnimClumpGetFirstAssociation(clump); a; a = a->GetNext()) {
        // Tested apart from the fading below, so the partner may be an association that is itself
        // being replaced. With several candidates the last in the list wins.
        if ((assocTemplate->flags & ANIM_ASSOC_MOVEMENT_SYNC) && (a->flags & ANIM_ASSOC_MOVEMENT_SYNC))
            partner = a;
        if (a->animId == animId && a->groupId == groupId) {
            match = a;
        } else if ((a->flags & kindMask) == kind) {
            FadeOut(a, d, !partial);
            faded = true;
        }
    }
    if (match) {
        // The missing weight is covered at a rate that again takes 1/d: from 0.25 with d = 4 the
        // rate is 3. Unless it stands at its end, the animation goes on from its current time.
        match->blendDelta = (1.0f - match->blendAmount) * d;
        // One without a clip has the length 0: it is at its end too, and starts (and so finishes) again.
        if (match->currentTime == (match->clip ? match->clip->length : 0.0f))
            match->Start(0.0f);
        if (match->clip)
            match->clip->Prepare();
        return match;
    }
    // The group needs no null check, since a template was found in it.
    CAnimBlendAssociation* association = CAnimLibrary::GetTemplateGroup(groupId)->CreateAssociation(animId);
    if (!association)
        return nullptr;
    if (partner && (association->flags & ANIM_ASSOC_MOVEMENT_SYNC)) {
        association->SyncTime(partner);
        association->flags |= ANIM_ASSOC_PLAYING;
    } else {
        association->Start(0.0f);
    }
    AnimClumpAddAssociation(clump, association);
    // With nothing to fade from, a full animation takes the whole weight at once; rising from 0
    // would leave the pose without a full contributor. A partial one rises from 0 in either case.
    if (!partial && !faded) {
        association->blendAmount = 1.0f;
    } else {
        association->blendAmount = 0.0f;
        association->blendDelta = d;
        if (association->clip)
            association->clip->Prepare();
    }
    return association;
}

// Matches by clip rather than by group and id, and compares only the partial bit, so an
// association on a separate layer can be faded here too.
CAnimBlendAssociation* AnimClumpBlendClip(SgClump* clump, CAnimClip* clip, int32_t flags, float d)
{
    if (!AnimClumpGetState(clump) || !clip)
        return nullptr;
    const bool partial = (flags & ANIM_ASSOC_PARTIAL) != 0;
    CAnimBlendAssociation* match = nullptr;
    bool faded = false;
    for (CAnimBlendAssociation* a = AnimClumpGetFirstAssociation(clump); a; a = a->GetNext()) {
        if (a->clip == clip) {
            match = a;
        } else if (((a->flags ^ flags) & ANIM_ASSOC_PARTIAL) == 0) {
            // Among partial clips, one from the newcomer's own block has its fade rate replaced
            // outright; others keep a steeper fade. Block 0 is excepted from this.
            const bool sameBlock = a->clip && a->clip->blockIndex == clip->blockIndex && clip->blockIndex != 0;
            FadeOut(a, d, !partial || sameBlock);
            faded = true;
        }
    }
    if (match) {
        match->blendDelta = (1.0f - match->blendAmount) * d;
        if (match->currentTime == clip->length)
            match->Start(0.0f);
        clip->Prepare();
        return match;
    }
    CAnimBlendAssociation* association = NewFromClip(clump, clip, static_cast<uint16_t>(flags));
    if (!association)
        return nullptr;
    association->Start(0.0f);
    AnimClumpAddAssociation(clump, association);
    if (!partial && !faded) {
        association->blendAmount = 1.0f;
    } else {
        association->blendAmount = 0.0f;
        association->blendDelta = d;
        clip->Prepare();
    }
    return association;
}

// The group is not compared: the first association with this id wins, whichever group it came
// from.
CAnimBlendAssociation* AnimClumpGetAssociation(const SgClump* clump, int32_t animId)
{
    for (CAnimBlendAssociation* a = AnimClumpGetFirstAssociation(clump); a; a = a->GetNext())
        if (a->animId == animId)
            return a;
    return nullptr;
}

CAnimBlendAssociation* AnimClumpFindAssociationByName(const SgClump* clump, const char* clipName)
{
    // Keys are compared, not text. A null name is looked up as the empty one.
    const uint32_t key = NameKeyUpperCase(clipName ? clipName : "");
    for (CAnimBlendAssociation* a = AnimClumpGetFirstAssociation(clump); a; a = a->GetNext())
        if (a->clip && a->clip->nameKey == key)
            return a;
    return nullptr;
}

// A null `clip` finds the first association that has no clip.
CAnimBlendAssociation* AnimClumpGetAssociationByClip(const SgClump* clump, const CAnimClip* clip)
{
    for (CAnimBlendAssociation* a = AnimClumpGetFirstAssociation(clump); a; a = a->GetNext())
        if (a->clip == clip)
            return a;
    return nullptr;
}

CAnimBlendAssociation* AnimClumpGetAssociationWithFlags(const SgClump* clump, uint16_t mask)
{
    return FirstWithFlags(clump, mask);
}

// Here a mask of 0 means every association, unlike in the searches by flags.
void AnimClumpSetBlendDeltaAll(SgClump* clump, uint16_t mask, float blendDelta)
{
    for (CAnimBlendAssociation* a = AnimClumpGetFirstAssociation(clump); a; a = a->GetNext())
        if (mask == 0 || (a->flags & mask))
            a->blendDelta = blendDelta;
}

CAnimBlendAssociation* AnimClumpExtractAssociations(SgClump* clump)
{
    CClumpAnimState* state = AnimClumpGetState(clump);
    if (!state || !state->head.next)
        return nullptr;
    CAnimBlendLink* first = state->head.next;
    state->head.next = nullptr;
    // This pointed into the clump's state; left in place, a later unlink would write into the old
    // clump. The links between the associations stay intact, and the caller now holds the chain.
    first->prevLink = nullptr;
    return first->owner;
}

// `first` must head a detached chain, as AnimClumpExtractAssociations returns it. Without
// animation state the chain is not taken and stays with the caller.
void AnimClumpGiveAssociations(SgClump* clump, CAnimBlendAssociation* first)
{
    CClumpAnimState* state = AnimClumpGetState(clump);
    if (!state)
        return;
    // Must precede the linking, or the new chain would be destroyed with the old. A null `first`
    // therefore just empties the clump.
    AnimClumpDestroyAssociations(clump);
    if (!first)
        return;
    state->head.next = &first->link;
    // `prevLink` holds the address of the pointer that leads here, so the head needs no special
    // case; the rest of the chain follows unchanged.
    first->link.prevLink = &state->head.next;
}
