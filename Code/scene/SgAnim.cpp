/*
 * Plays keyframe animations whose frame contents only a registered scheme understands. The schemes
 * sit in a fixed table inside the engine's plugin data, so the plugin must be attached and the
 * engine present before one can be registered, and a scheme must be registered before an animation
 * of its type is created or read. An interpolator is created for a number of nodes, bound to an
 * animation and then driven by adding time, while the scheme's functions do the arithmetic on its
 * slots. One switch shared by all interpolators decides whether added time also moves the slots
 * through the stored keyframes.
 */
#include "Code/scene/SgAnim.h"

#include <cmath>
#include <cstring>

#include "Code/scene/SgMemory.h"

namespace {

struct SgAnimToolkitData {
    SgAnimScheme schemes[kSgAnimMaxSchemes];
    int32_t numSchemes;
};

int32_t s_toolkitOffset = -1;
bool s_pairTracking = false;

SgAnimToolkitData* Toolkit()
{
    // An offset of 0 or less counts as not attached, so the registry functions answer 0 or null
    // instead of touching engine memory.
    if (s_toolkitOffset <= 0 || !sgEngine)
        return nullptr;
    return static_cast<SgAnimToolkitData*>(SgEngineData(s_toolkitOffset));
}

void* ToolkitOpen(void* engine, int32_t offset, int32_t)
{
    auto* data = reinterpret_cast<SgAnimToolkitData*>(static_cast<uint8_t*>(engine) + offset);
    memset(data, 0, sizeof(*data));
    return engine;
}

void* ToolkitClose(void* engine, int32_t offset, int32_t)
{
    auto* data = reinterpret_cast<SgAnimToolkitData*>(static_cast<uint8_t*>(engine) + offset);
    // Resetting the count is enough to empty the table, since lookups stop at numSchemes.
    data->numSchemes = 0;
    return engine;
}

constexpr int32_t kAnimHeaderSize = static_cast<int32_t>(sizeof(SgAnimAnimation));

inline SgAnimKeyFrameHeader* FrameAt(const SgAnimAnimation* anim, int32_t index)
{
    return static_cast<SgAnimKeyFrameHeader*>(SgAnimAnimationGetFrame(anim, index));
}

inline SgAnimInterpFrameHeader* SlotAt(SgAnimInterpolator* interp, int32_t node)
{
    return static_cast<SgAnimInterpFrameHeader*>(SgAnimInterpolatorGetFrame(interp, node));
}

// Brings the next stored keyframes into the node pairs whose second keyframe the current time has passed.
void AdvancePairs(SgAnimInterpolator* interp)
{
    SgAnimAnimation* anim = interp->currentAnim;
    const int32_t keyFrameSize = interp->currentAnimKeyFrameSize;
    // One past the last keyframe; nextFrame may reach it but is not read there.
    uint8_t* const end = static_cast<uint8_t*>(anim->frames) + static_cast<intptr_t>(anim->numFrames) * keyFrameSize;
    const int32_t numNodes = interp->numNodes;
    int32_t node = 0;
    while (numNodes > 0 && static_cast<uint8_t*>(interp->nextFrame) < end) {
        auto* next = static_cast<SgAnimKeyFrameHeader*>(interp->nextFrame);
        SgAnimKeyFrameHeader* prev = next->prevFrame;
        // The walk stops at the first keyframe whose predecessor still lies ahead, so keyframes
        // must be stored in the order in which their predecessors' times come up. With two nodes
        // and times 0, 0, 1, 1, 2, 2, at time 1.5 the fifth keyframe has a predecessor at 1 and
        // moves node 0 to the pair 1 and 2; the sixth does the same for node 1.
        if (!prev || prev->time > interp->currentTime)
            break;
        // Round-robin from the node after the last match; a keyframe that continues no node's pair is skipped.
        for (int32_t tried = 0; tried < numNodes; tried++) {
            SgAnimInterpFrameHeader* slot = SlotAt(interp, node);
            // The owner is found by address: the keyframe belongs to the node whose second
            // keyframe is its predecessor.
            if (slot->keyFrame2 == prev) {
                slot->keyFrame1 = prev;
                slot->keyFrame2 = next;
                node = (node + 1) % numNodes;
                break;
            }
            node = (node + 1) % numNodes;
        }
        interp->nextFrame = static_cast<uint8_t*>(interp->nextFrame) + keyFrameSize;
    }
    // All slots are interpolated, even those whose pair stayed the same, because the time has
    // moved.
    for (int32_t i = 0; i < numNodes; i++) {
        SgAnimInterpFrameHeader* slot = SlotAt(interp, i);
        interp->interpolate(slot, slot->keyFrame1, slot->keyFrame2, interp->currentTime, anim->customData);
    }
}

} // namespace

int32_t SgAnimToolkitPluginAttach()
{
    s_toolkitOffset = SgEngineRegisterPlugin(sizeof(SgAnimToolkitData), SG_PLUGIN_ANIM_TOOLKIT, ToolkitOpen,
                                             ToolkitClose);
    return s_toolkitOffset > 0 ? 1 : 0;
}

int32_t SgAnimRegisterScheme(const SgAnimScheme* scheme)
{
    SgAnimToolkitData* data = Toolkit();
    if (!data || !scheme || data->numSchemes >= kSgAnimMaxSchemes)
        return 0;
    // Type ids stay unique, so a lookup has one possible answer.
    for (int32_t i = 0; i < data->numSchemes; i++)
        if (data->schemes[i].typeId == scheme->typeId)
            return 0;
    // Animations keep pointers to these entries, so an entry must stay in its place once it is
    // registered.
    data->schemes[data->numSchemes++] = *scheme;
    return 1;
}

SgAnimScheme* SgAnimGetScheme(int32_t typeId)
{
    SgAnimToolkitData* data = Toolkit();
    if (!data)
        return nullptr;
    for (int32_t i = 0; i < data->numSchemes; i++)
        if (data->schemes[i].typeId == typeId)
            return &data->schemes[i];
    return nullptr;
}

SgAnimAnimation* SgAnimAnimationCreate(int32_t typeId, int32_t numFrames, int32_t flags, float duration)
{
    SgAnimScheme* scheme = SgAnimGetScheme(typeId);
    if (!scheme || numFrames < 0 || scheme->keyFrameSize <= 0)
        return nullptr;
    // The sizes are summed in 64 bits so that a large count cannot wrap: 100,000,000 keyframes of
    // 36 bytes make 3,600,000,000, which is above INT32_MAX and refused.
    const int64_t customSize = scheme->customDataSize > 0 ? scheme->customDataSize : 0;
    const int64_t framesSize = static_cast<int64_t>(numFrames) * scheme->keyFrameSize;
    const int64_t total = kAnimHeaderSize + framesSize + customSize;
    if (total > INT32_MAX)
        return nullptr;
    auto* anim = static_cast<SgAnimAnimation*>(SgMalloc(static_cast<size_t>(total)));
    if (!anim) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    anim->scheme = scheme;
    anim->numFrames = numFrames;
    anim->flags = flags;
    anim->duration = duration;
    // Keyframes start right behind the header and custom data right behind the last keyframe, so
    // one free releases everything. Ten keyframes of 36 bytes put the custom data 360 bytes after
    // `frames`. The contents are left for the caller or the scheme's reader to fill.
    anim->frames = anim + 1;
    anim->customData = customSize > 0 ? static_cast<uint8_t*>(anim->frames) + framesSize : nullptr;
    return anim;
}

int32_t SgAnimAnimationDestroy(SgAnimAnimation* animation)
{
    if (animation)
        SgFree(animation);
    return 1;
}

// Relies on the storage order: the first keyframes of all nodes, then their second ones. Node 0's
// second keyframe is the first to point back at keyframe 0, so its index is the node count. With
// three nodes that is keyframe 3. The result is 0 when no keyframe points back.
int32_t SgAnimAnimationGetNumNodes(const SgAnimAnimation* animation)
{
    if (!animation || animation->numFrames <= 0)
        return 0;
    SgAnimKeyFrameHeader* first = FrameAt(animation, 0);
    if (first->prevFrame == first)
        return 0;
    for (int32_t i = 1; i < animation->numFrames; i++)
        if (FrameAt(animation, i)->prevFrame == first)
            return i;
    return 0;
}

SgAnimAnimation* SgAnimAnimationStreamRead(SgStream* stream)
{
    int32_t header[4];
    float duration;
    if (!SgStreamReadInt32(stream, header, sizeof(header)) || !SgStreamReadReal(stream, &duration, sizeof(duration)))
        return nullptr;
    const int32_t version = header[0], typeId = header[1], numFrames = header[2], flags = header[3];
    if (version != kSgAnimStreamVersion)
        return nullptr;
    if (!SgAnimGetScheme(typeId))
        return nullptr;
    // Every keyframe carries at least its time: a count the stream cannot hold is refused before allocating.
    if (numFrames < 0 || static_cast<uint32_t>(numFrames) > SgStreamBytesLeft(stream) / 4)
        return nullptr;
    SgAnimAnimation* anim = SgAnimAnimationCreate(typeId, numFrames, flags, duration);
    if (!anim)
        return nullptr;
    SgAnimScheme* scheme = anim->scheme;
    // The reader must fill the block it is given and must not free it on failure, because it is
    // destroyed here.
    if (!scheme->streamRead || !scheme->streamRead(stream, anim)) {
        SgAnimAnimationDestroy(anim);
        return nullptr;
    }
    return anim;
}

const SgAnimAnimation* SgAnimAnimationStreamWrite(const SgAnimAnimation* animation, SgStream* stream)
{
    const SgAnimScheme* scheme = animation->scheme;
    // Both functions are needed, since the chunk header carries the payload size before any
    // payload is written.
    if (!scheme->streamWrite || !scheme->streamSize)
        return nullptr;
    // The scheme's streamSize must agree with what its streamWrite puts out, or the header gives a
    // wrong length.
    const int32_t size = SgAnimAnimationStreamGetSize(animation);
    if (!SgStreamWriteChunkHeader(stream, SG_CHUNK_ANIMATION, static_cast<uint32_t>(size), SG_VERSION_CURRENT,
                                  SG_BUILD_CURRENT))
        return nullptr;
    const int32_t fields[4] = {kSgAnimStreamVersion, scheme->typeId, animation->numFrames, animation->flags};
    if (!SgStreamWriteInt32(stream, fields, sizeof(fields)) ||
        !SgStreamWriteReal(stream, &animation->duration, sizeof(float)))
        return nullptr;
    if (!scheme->streamWrite(animation, stream))
        return nullptr;
    return animation;
}

int32_t SgAnimAnimationStreamGetSize(const SgAnimAnimation* animation)
{
    const SgAnimScheme* scheme = animation->scheme;
    // The 20 bytes are the four integers and the duration that precede the scheme's own data.
    return (scheme->streamSize ? scheme->streamSize(animation) : 0) + 20;
}

SgAnimInterpolator* SgAnimInterpolatorCreate(int32_t numNodes, int32_t maxInterpKeyFrameSize)
{
    // A slot must at least hold the two keyframe pointers of its header.
    if (numNodes < 0 || maxInterpKeyFrameSize < static_cast<int32_t>(sizeof(SgAnimInterpFrameHeader)))
        return nullptr;
    const int64_t total =
        static_cast<int64_t>(sizeof(SgAnimInterpolator)) + static_cast<int64_t>(numNodes) * maxInterpKeyFrameSize;
    if (total > INT32_MAX)
        return nullptr;
    auto* interp = static_cast<SgAnimInterpolator*>(SgMalloc(static_cast<size_t>(total)));
    if (!interp) {
        SgErrorRaise(0, SG_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    // Zeroing leaves no animation and no callbacks, so adding time does nothing until an animation
    // is set.
    memset(interp, 0, static_cast<size_t>(total));
    interp->callBackTime = -1.0f;
    interp->maxInterpKeyFrameSize = maxInterpKeyFrameSize;
    interp->currentInterpKeyFrameSize = maxInterpKeyFrameSize;
    interp->currentAnimKeyFrameSize = -1;
    interp->numNodes = numNodes;
    interp->offsetInHierarchy = 0;
    interp->parentAnimation = interp;
    return interp;
}

int32_t SgAnimInterpolatorDestroy(SgAnimInterpolator* interpolator)
{
    if (interpolator)
        SgFree(interpolator);
    return 1;
}

int32_t SgAnimInterpolatorSetCurrentAnim(SgAnimInterpolator* interp, SgAnimAnimation* anim)
{
    if (!interp || !anim)
        return 0;
    const SgAnimScheme* scheme = anim->scheme;
    const int32_t numNodes = interp->numNodes;
    // Each node needs a first and a second keyframe: 30 nodes need at least 60. The checks come
    // before any change, so a refused animation leaves the current one playing.
    if (scheme->interpKeyFrameSize > interp->maxInterpKeyFrameSize || anim->numFrames < 2 * numNodes ||
        !scheme->interpolate)
        return 0;
    interp->currentAnim = anim;
    interp->currentTime = 0.0f;
    // SlotAt uses this size as its stride, so it must be set before the loop below. Slots are
    // packed at the scheme's size, not at the maximum.
    interp->currentInterpKeyFrameSize = scheme->interpKeyFrameSize;
    interp->currentAnimKeyFrameSize = scheme->keyFrameSize;
    interp->apply = scheme->apply;
    interp->blend = scheme->blend;
    interp->interpolate = scheme->interpolate;
    interp->add = scheme->add;
    for (int32_t i = 0; i < numNodes; i++) {
        SgAnimInterpFrameHeader* slot = SlotAt(interp, i);
        SgAnimKeyFrameHeader* first = FrameAt(anim, i);
        SgAnimKeyFrameHeader* second = FrameAt(anim, numNodes + i);
        interp->interpolate(slot, first, second, 0.0f, anim->customData);
        // AdvancePairs matches on keyFrame2. The pair is stored after interpolating because the
        // scheme gets the same slot as its output.
        if (s_pairTracking) {
            slot->keyFrame1 = first;
            slot->keyFrame2 = second;
        }
    }
    // With exactly two keyframes per node this is already the end of the array.
    interp->nextFrame = FrameAt(anim, 2 * numNodes);
    return 1;
}

int32_t SgAnimInterpolatorAddTime(SgAnimInterpolator* interp, float seconds)
{
    // The negated test also turns away NaN. Time cannot be run backwards with a negative value.
    if (!(seconds > 0.0f) || !interp->currentAnim)
        return 1;
    SgAnimAnimation* anim = interp->currentAnim;
    const float oldTime = interp->currentTime;
    float newTime = oldTime + seconds;
    const bool hasCallBack = interp->callBack != nullptr;
    // Due when its time lies after the old time and up to the new one: a callback at 0.5 fires on
    // a step from 0.4 to 0.6, but not on the next step from 0.6.
    bool callBackDue = hasCallBack && interp->callBackTime <= newTime && oldTime < interp->callBackTime;
    bool loopDue = false;
    interp->currentTime = newTime;

    const float duration = anim->duration;
    if (newTime > duration) {
        if (duration > 0.0f) {
            // The reduced times fall, so the callback is due during the wrap exactly when it is due at the first one.
            if (hasCallBack && interp->callBackTime <= newTime - duration)
                callBackDue = true;
            // Very large steps are reduced at once. This bounds the loop below, which could
            // otherwise stall where subtracting the duration no longer changes a large float.
            if ((newTime - duration) / duration > 4096.0f)
                newTime = std::fmod(newTime, duration);
            // A time equal to the duration is kept, so the end of the animation can be shown.
            while (newTime > duration)
                newTime -= duration;
        } else {
            newTime = 0.0f;
        }
        // Pairs only move forwards, so a wrap has to start again from the first keyframes. This
        // call also sets the time to 0, which is why the wrapped time is stored after it.
        SgAnimInterpolatorSetCurrentAnim(interp, anim);
        interp->currentTime = newTime;
        loopDue = true;
    }

    // A null nextFrame makes the walk start over from the first keyframes; the time is put back
    // because setting the animation clears it.
    if (!interp->nextFrame) {
        const float keep = interp->currentTime;
        SgAnimInterpolatorSetCurrentAnim(interp, anim);
        interp->currentTime = keep;
    }

    if (s_pairTracking)
        AdvancePairs(interp);

    // Callbacks run last and so see the new time and slots. The loop callback runs once per call,
    // however many times the animation wrapped.
    if (callBackDue && interp->callBack && !interp->callBack(interp, interp->callBackData))
        interp->callBack = nullptr;
    if (loopDue && interp->loopCallBack && !interp->loopCallBack(interp, interp->loopCallBackData))
        interp->loopCallBack = nullptr;
    return 1;
}

void SgAnimInterpolatorSetCallBack(SgAnimInterpolator* interp, SgAnimCallBackFn callBack, float time, void* data)
{
    interp->callBack = callBack;
    interp->callBackTime = time;
    interp->callBackData = data;
}

void SgAnimInterpolatorSetLoopCallBack(SgAnimInterpolator* interp, SgAnimCallBackFn callBack, void* data)
{
    interp->loopCallBack = callBack;
    interp->loopCallBackData = data;
}

void SgAnimSetKeyFramePairTracking(bool on) { s_pairTracking = on; }
bool SgAnimGetKeyFramePairTracking() { return s_pairTracking; }
