#pragma once
#include <cstdint>

#include "Code/scene/SgAnim.h"
#include "Code/scene/SgQuat.h"

// The standard keyframe scheme of the animation toolkit: a rotation quaternion and a translation per node and key time.

constexpr int32_t SG_STD_KEYFRAME_TYPE = 1;
constexpr int32_t kSgStdKeyFrameStreamSize = 36;

struct SgStdKeyFrame {
    SgStdKeyFrame* prevFrame;
    float time;
    SgQuat q;
    SgV3d t;
};

struct SgStdInterpFrame {
    SgStdKeyFrame* keyFrame1;
    SgStdKeyFrame* keyFrame2;
    SgQuat q;
    SgV3d t;
};

// The scheme descriptor (type 1); the owner of the bone hierarchy registers it at engine open.
const SgAnimScheme* SgStdKeyFrameGetScheme();
int32_t SgStdKeyFrameRegister();

void SgStdKeyFrameApply(SgMatrix* matrix, void* interpFrame);
void SgStdKeyFrameBlend(void* out, void* in1, void* in2, float alpha);
void SgStdKeyFrameInterpolate(void* out, void* keyFrame1, void* keyFrame2, float time, void* customData);
void SgStdKeyFrameAdd(void* out, void* in, void* delta);
void SgStdKeyFrameMulRecip(void* keyFrame, void* startKeyFrame);
SgAnimAnimation* SgStdKeyFrameStreamRead(SgStream* stream, SgAnimAnimation* animation);
SgStream* SgStdKeyFrameStreamWrite(const SgAnimAnimation* animation, SgStream* stream);
int32_t SgStdKeyFrameStreamGetSize(const SgAnimAnimation* animation);
