#include "Code/scene/SgStdKeyFrame.h"

#include <cmath>

namespace {

const SgAnimScheme kStdScheme = {
    SG_STD_KEYFRAME_TYPE,
    static_cast<int32_t>(sizeof(SgStdInterpFrame)),
    static_cast<int32_t>(sizeof(SgStdKeyFrame)),
    SgStdKeyFrameApply,
    SgStdKeyFrameBlend,
    SgStdKeyFrameInterpolate,
    SgStdKeyFrameAdd,
    SgStdKeyFrameMulRecip,
    SgStdKeyFrameStreamRead,
    SgStdKeyFrameStreamWrite,
    SgStdKeyFrameStreamGetSize,
    0,
};

// Weighted mix of q1 and q2; a q2 on the far side of q1 is negated where it is stored.
SgQuat RotationMix(const SgQuat& q1, SgQuat* q2, float t)
{
    float d = SgQuatDot(q1, *q2);
    if (d < 0.0f) {
        *q2 = {-q2->x, -q2->y, -q2->z, -q2->w};
        d = -d;
    }
    float w1, w2;
    if (d >= 0.999f) {
        w1 = 1.0f - t;
        w2 = t;
    } else {
        const float theta = std::acos(d > 1.0f ? 1.0f : d);
        const float r = 1.0f / std::sin(theta);
        w1 = std::sin((1.0f - t) * theta) * r;
        w2 = std::sin(t * theta) * r;
    }
    return {w1 * q1.x + w2 * q2->x, w1 * q1.y + w2 * q2->y, w1 * q1.z + w2 * q2->z, w1 * q1.w + w2 * q2->w};
}

SgV3d Lerp(const SgV3d& a, const SgV3d& b, float t)
{
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

} // namespace

const SgAnimScheme* SgStdKeyFrameGetScheme() { return &kStdScheme; }

int32_t SgStdKeyFrameRegister() { return SgAnimRegisterScheme(&kStdScheme); }

void SgStdKeyFrameApply(SgMatrix* m, void* interpFrame)
{
    const auto* f = static_cast<const SgStdInterpFrame*>(interpFrame);
    const float x = f->q.x, y = f->q.y, z = f->q.z, w = f->q.w;
    m->right = {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w)};
    m->up = {2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w)};
    m->at = {2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y)};
    m->pos = f->t;
    m->flags = SG_MATRIX_ORTHONORMAL;
}

void SgStdKeyFrameInterpolate(void* out, void* keyFrame1, void* keyFrame2, float time, void*)
{
    auto* o = static_cast<SgStdInterpFrame*>(out);
    auto* k1 = static_cast<SgStdKeyFrame*>(keyFrame1);
    auto* k2 = static_cast<SgStdKeyFrame*>(keyFrame2);
    const float span = k2->time - k1->time;
    // Two keys at one time would divide by zero: the first key holds.
    const float t = span != 0.0f ? (time - k1->time) / span : 0.0f;
    o->t = Lerp(k1->t, k2->t, t);
    o->q = RotationMix(k1->q, &k2->q, t);
}

void SgStdKeyFrameBlend(void* out, void* in1, void* in2, float alpha)
{
    auto* o = static_cast<SgStdInterpFrame*>(out);
    auto* a = static_cast<SgStdInterpFrame*>(in1);
    auto* b = static_cast<SgStdInterpFrame*>(in2);
    o->t = Lerp(a->t, b->t, alpha);
    o->q = RotationMix(a->q, &b->q, alpha);
}

void SgStdKeyFrameAdd(void* out, void* in, void* delta)
{
    auto* o = static_cast<SgStdInterpFrame*>(out);
    const auto* a = static_cast<const SgStdInterpFrame*>(in);
    const auto* d = static_cast<const SgStdInterpFrame*>(delta);
    const SgQuat q = SgQuatMultiply(a->q, d->q);
    o->t = SgV3dAdd(a->t, d->t);
    o->q = q;
}

void SgStdKeyFrameMulRecip(void* keyFrame, void* startKeyFrame)
{
    auto* k = static_cast<SgStdKeyFrame*>(keyFrame);
    const auto* s = static_cast<const SgStdKeyFrame*>(startKeyFrame);
    const float lengthSq = SgQuatDot(s->q, s->q);
    // A zero-length start rotation has no inverse: the rotation is left as it is.
    if (lengthSq > 0.0f) {
        const float r = 1.0f / lengthSq;
        const SgQuat inverse = {-s->q.x * r, -s->q.y * r, -s->q.z * r, s->q.w * r};
        k->q = SgQuatMultiply(inverse, k->q);
    }
    k->t = SgV3dSub(k->t, s->t);
}

SgAnimAnimation* SgStdKeyFrameStreamRead(SgStream* stream, SgAnimAnimation* animation)
{
    auto* frames = static_cast<SgStdKeyFrame*>(animation->frames);
    const int32_t count = animation->numFrames;
    for (int32_t i = 0; i < count; i++) {
        float values[8];
        int32_t prevOffset;
        if (!SgStreamReadReal(stream, values, sizeof(values)) ||
            !SgStreamReadInt32(stream, &prevOffset, sizeof(prevOffset)))
            return nullptr;
        if (prevOffset < 0 || prevOffset / kSgStdKeyFrameStreamSize >= count)
            return nullptr;
        SgStdKeyFrame& f = frames[i];
        f.time = values[0];
        f.q = {values[1], values[2], values[3], values[4]};
        f.t = {values[5], values[6], values[7]};
        f.prevFrame = &frames[prevOffset / kSgStdKeyFrameStreamSize];
    }
    return animation;
}

SgStream* SgStdKeyFrameStreamWrite(const SgAnimAnimation* animation, SgStream* stream)
{
    const auto* frames = static_cast<const SgStdKeyFrame*>(animation->frames);
    for (int32_t i = 0; i < animation->numFrames; i++) {
        const SgStdKeyFrame& f = frames[i];
        const float values[8] = {f.time, f.q.x, f.q.y, f.q.z, f.q.w, f.t.x, f.t.y, f.t.z};
        const int32_t prevOffset =
            f.prevFrame ? static_cast<int32_t>(f.prevFrame - frames) * kSgStdKeyFrameStreamSize : 0;
        if (!SgStreamWriteReal(stream, values, sizeof(values)) ||
            !SgStreamWriteInt32(stream, &prevOffset, sizeof(prevOffset)))
            return nullptr;
    }
    return stream;
}

int32_t SgStdKeyFrameStreamGetSize(const SgAnimAnimation* animation)
{
    return animation->numFrames * kSgStdKeyFrameStreamSize;
}
