#pragma once
#include <cstdint>

#include "Code/scene/SgEngine.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/SgStream.h"

// The animation toolkit: a generic keyframe player. Interpolation schemes, registered once per keyframe type, know
// what a keyframe holds; the toolkit owns the scheme registry, animations (keyframes plus optional custom data, with
// their chunk form) and interpolators that play one animation over a fixed number of nodes.

constexpr uint32_t SG_PLUGIN_ANIM_TOOLKIT = 0x1B7;
constexpr int32_t kSgAnimMaxSchemes = 16;
constexpr int32_t kSgAnimStreamVersion = 0x100;

struct SgAnimAnimation;
struct SgAnimInterpolator;

// Every stored keyframe starts with this header, every interpolated keyframe with the pair it interpolates between.
struct SgAnimKeyFrameHeader {
    SgAnimKeyFrameHeader* prevFrame;   // previous keyframe of the same node
    float time;
};

struct SgAnimInterpFrameHeader {
    SgAnimKeyFrameHeader* keyFrame1;
    SgAnimKeyFrameHeader* keyFrame2;
};

using SgAnimApplyFn = void (*)(SgMatrix* matrix, void* interpFrame);
using SgAnimBlendFn = void (*)(void* out, void* in1, void* in2, float alpha);
using SgAnimInterpolateFn = void (*)(void* out, void* keyFrame1, void* keyFrame2, float time, void* customData);
using SgAnimAddFn = void (*)(void* out, void* in, void* delta);
using SgAnimMulRecipFn = void (*)(void* keyFrame, void* startKeyFrame);
// Reads the keyframes (and custom data) into the animation; null on failure.
using SgAnimStreamReadFn = SgAnimAnimation* (*)(SgStream* stream, SgAnimAnimation* animation);
// Writes them; null on failure.
using SgAnimStreamWriteFn = SgStream* (*)(const SgAnimAnimation* animation, SgStream* stream);
using SgAnimStreamSizeFn = int32_t (*)(const SgAnimAnimation* animation);

struct SgAnimScheme {
    int32_t typeId;
    int32_t interpKeyFrameSize;
    int32_t keyFrameSize;
    SgAnimApplyFn apply;
    SgAnimBlendFn blend;
    SgAnimInterpolateFn interpolate;
    SgAnimAddFn add;
    SgAnimMulRecipFn mulRecip;
    SgAnimStreamReadFn streamRead;
    SgAnimStreamWriteFn streamWrite;
    SgAnimStreamSizeFn streamSize;
    int32_t customDataSize;   // 0 or less: none
};

// One allocation: this header, keyframe count x keyframe size bytes of keyframes, then the custom data.
struct SgAnimAnimation {
    SgAnimScheme* scheme;
    int32_t numFrames;
    int32_t flags;       // kept and streamed, not interpreted here
    float duration;      // seconds
    void* frames;
    void* customData;    // null when the scheme has none
};

// Returns non-null to stay installed.
using SgAnimCallBackFn = SgAnimInterpolator* (*)(SgAnimInterpolator* interpolator, void* data);

// One allocation: this header, then node count x maximum interpolated keyframe size bytes.
struct SgAnimInterpolator {
    SgAnimAnimation* currentAnim;
    float currentTime;
    void* nextFrame;
    SgAnimCallBackFn callBack;
    void* callBackData;
    float callBackTime;
    SgAnimCallBackFn loopCallBack;
    void* loopCallBackData;
    int32_t maxInterpKeyFrameSize;
    int32_t currentInterpKeyFrameSize;
    int32_t currentAnimKeyFrameSize;
    int32_t numNodes;
    int32_t offsetInHierarchy;
    SgAnimInterpolator* parentAnimation;
    SgAnimApplyFn apply;
    SgAnimBlendFn blend;
    SgAnimInterpolateFn interpolate;
    SgAnimAddFn add;
    // interpolated keyframes follow
};

int32_t SgAnimToolkitPluginAttach();

// Copies the descriptor into the registry; 0 when it is full or the type id is taken.
int32_t SgAnimRegisterScheme(const SgAnimScheme* scheme);
SgAnimScheme* SgAnimGetScheme(int32_t typeId);

SgAnimAnimation* SgAnimAnimationCreate(int32_t typeId, int32_t numFrames, int32_t flags, float duration);
int32_t SgAnimAnimationDestroy(SgAnimAnimation* animation);
int32_t SgAnimAnimationGetNumNodes(const SgAnimAnimation* animation);
inline void* SgAnimAnimationGetFrame(const SgAnimAnimation* animation, int32_t index)
{
    return static_cast<uint8_t*>(animation->frames) + static_cast<intptr_t>(index) * animation->scheme->keyFrameSize;
}

// Reads an animation chunk's payload (the caller found the chunk); null on a bad version, an unknown scheme, a bad
// keyframe count or a failing scheme read.
SgAnimAnimation* SgAnimAnimationStreamRead(SgStream* stream);
// Writes the whole chunk, header included.
const SgAnimAnimation* SgAnimAnimationStreamWrite(const SgAnimAnimation* animation, SgStream* stream);
// Payload bytes (the chunk header excluded).
int32_t SgAnimAnimationStreamGetSize(const SgAnimAnimation* animation);

SgAnimInterpolator* SgAnimInterpolatorCreate(int32_t numNodes, int32_t maxInterpKeyFrameSize);
int32_t SgAnimInterpolatorDestroy(SgAnimInterpolator* interpolator);
// 1 on success; 0 when the animation does not fit the interpolator (too few keyframes for its nodes or interpolated
// keyframes larger than its slots).
int32_t SgAnimInterpolatorSetCurrentAnim(SgAnimInterpolator* interpolator, SgAnimAnimation* animation);
int32_t SgAnimInterpolatorAddTime(SgAnimInterpolator* interpolator, float seconds);
// Fires once the time passes `time`.
void SgAnimInterpolatorSetCallBack(SgAnimInterpolator* interpolator, SgAnimCallBackFn callBack, float time, void* data);
void SgAnimInterpolatorSetLoopCallBack(SgAnimInterpolator* interpolator, SgAnimCallBackFn callBack, void* data);
inline void* SgAnimInterpolatorGetFrame(SgAnimInterpolator* interpolator, int32_t node)
{
    return reinterpret_cast<uint8_t*>(interpolator + 1) +
           static_cast<intptr_t>(node) * interpolator->currentInterpKeyFrameSize;
}

// Toolkit-wide: while on, setting an animation records each node's keyframe pair and adding time walks the pairs.
void SgAnimSetKeyFramePairTracking(bool on);
bool SgAnimGetKeyFramePairTracking();
