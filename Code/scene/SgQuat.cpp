/*
 * Converts rotation matrices to quaternions, builds rotations about an axis, turns arrays of
 * vectors and interpolates between two orientations. Nothing is kept between calls: the
 * interpolation state lives in a cache owned by the caller, which SgQuatSlerpCacheSetup must fill
 * before SgQuatSlerp reads it. Vectors are turned as q p q*, so in a product a x b the rotation b
 * acts first. Quaternions passed in are taken to have unit length and are not normalised here.
 */
#include "Code/scene/SgQuat.h"

#include <cmath>

int32_t SgQuatFromMatrix(SgQuat* out, const SgMatrix* m)
{
    if (!out || !m)
        return 0;
    const float trace = m->right.x + m->up.y + m->at.z;
    if (trace > 0.0f) {
        // s is 2w, because the trace of a rotation matrix is 4w*w - 1, and k is then 1 / 4w. The
        // identity has trace 3, so s = 2 and w = 1.
        const float s = std::sqrt(trace + 1.0f);
        const float k = 0.5f / s;
        out->w = s * 0.5f;
        out->x = k * (m->up.z - m->at.y);
        out->y = k * (m->at.x - m->right.z);
        out->z = k * (m->right.y - m->up.x);
        return 1;
    }
    // The largest diagonal element picks the case; ties go to the later one.
    int which;
    if (m->right.x > m->up.y)
        which = m->right.x > m->at.z ? 0 : 2;
    else
        which = m->up.y > m->at.z ? 1 : 2;

    if (which == 0) {
        // s is 2x here. Picking the largest diagonal element keeps s well away from zero, so k
        // stays small: a half turn about x (diagonal 1, -1, -1) gives s = 2 and x = 1.
        const float s = std::sqrt(m->right.x - (m->up.y + m->at.z) + 1.0f);
        const float k = 0.5f / s;
        out->x = s * 0.5f;
        out->w = k * (m->up.z - m->at.y);
        out->y = k * (m->right.y + m->up.x);
        out->z = k * (m->right.z + m->at.x);
    } else if (which == 1) {
        const float s = std::sqrt(m->up.y - (m->at.z + m->right.x) + 1.0f);
        const float k = 0.5f / s;
        out->y = s * 0.5f;
        out->w = k * (m->at.x - m->right.z);
        out->z = k * (m->up.z + m->at.y);
        out->x = k * (m->up.x + m->right.y);
    } else {
        const float s = std::sqrt(m->at.z - (m->right.x + m->up.y) + 1.0f);
        const float k = 0.5f / s;
        out->z = s * 0.5f;
        out->w = k * (m->right.y - m->up.x);
        out->x = k * (m->at.x + m->right.z);
        out->y = k * (m->at.y + m->up.z);
    }
    return 1;
}

SgQuat* SgQuatRotate(SgQuat* quat, const SgV3d* axis, float degrees, int32_t combine)
{
    if (!quat || !axis) {
        SgErrorRaise(0, SG_ERR_MISSING_ARGUMENT);
        return nullptr;
    }
    if (combine < SG_COMBINE_REPLACE || combine > SG_COMBINE_POST) {
        SgErrorRaise(0, SG_ERR_INVALID_TYPE);
        return nullptr;
    }
    // Half the angle in radians: 180 degrees become 1.5708.
    const float half = degrees * 0.008726646f;
    SgV3d unit = *axis;
    const float length = std::sqrt(SgV3dDot(unit, unit));
    // A zero axis skips the division, which would otherwise spread NaN into the result.
    if (length > 0.0f)
        unit = SgV3dScale(unit, 1.0f / length);
    const float s = std::sin(half);
    const SgQuat r = {unit.x * s, unit.y * s, unit.z * s, std::cos(half)};
    if (combine == SG_COMBINE_REPLACE)
        *quat = r;
    else if (combine == SG_COMBINE_PRE)
        *quat = SgQuatMultiply(*quat, r);
    else
        *quat = SgQuatMultiply(r, *quat);
    return quat;
}

static inline SgV3d RotateOne(const SgQuat& q, const SgV3d& p)
{
    const SgV3d v = {q.x, q.y, q.z};
    // Expanded form of q p q*. It scales p by the squared length of q, so q must have unit length
    // to keep lengths.
    const float a = q.w * q.w - SgV3dDot(v, v);
    const float b = 2.0f * SgV3dDot(v, p);
    const SgV3d c = SgV3dCross(v, p);
    const float w2 = 2.0f * q.w;
    return {a * p.x + b * v.x + w2 * c.x, a * p.y + b * v.y + w2 * c.y, a * p.z + b * v.z + w2 * c.z};
}

SgV3d* SgQuatTransformVectors(SgV3d* out, const SgV3d* in, int32_t count, const SgQuat* quat)
{
    if (count <= 0)
        return out;
    // The copy keeps the rotation fixed even when the output overlaps the quaternion.
    const SgQuat q = *quat;
    const bool overlap = out < in + count && in < out + count;
    if (!overlap) {
        int32_t i = 0;
        // Ten vectors take two rounds of four here, and the loop below does the last two.
        for (; i + 4 <= count; i += 4) {
            out[i] = RotateOne(q, in[i]);
            out[i + 1] = RotateOne(q, in[i + 1]);
            out[i + 2] = RotateOne(q, in[i + 2]);
            out[i + 3] = RotateOne(q, in[i + 3]);
        }
        for (; i < count; i++)
            out[i] = RotateOne(q, in[i]);
    } else if (out <= in) {
        for (int32_t i = 0; i < count; i++)
            out[i] = RotateOne(q, in[i]);
    } else {
        // Output ahead of the input: walk backwards so that no input is overwritten before it is read.
        for (int32_t i = count - 1; i >= 0; i--)
            out[i] = RotateOne(q, in[i]);
    }
    return out;
}

void SgQuatSlerpCacheSetup(const SgQuat* start, const SgQuat* end, SgQuatSlerpCache* cache)
{
    cache->start = *start;
    float d = SgQuatDot(*start, *end);
    float c;
    // q and -q are the same rotation; negating the end makes the blend take the shorter arc.
    if (d < 0.0f) {
        cache->end = {-end->x, -end->y, -end->z, -end->w};
        c = d < -1.0f ? 1.0f : -d;
    } else {
        cache->end = *end;
        c = d > 1.0f ? 1.0f : d;
    }
    // c was clamped to 1 above, since rounding can push the dot product past it and acos would
    // then give NaN.
    cache->angle = std::acos(c);
    cache->nearlyEqual = c >= 0.99999f ? 1 : 0;
    if (!cache->nearlyEqual) {
        // The division by sin(angle) is done once here. With c = 0.5 the angle is 1.0472 and r =
        // 1.1547; at t = 0.5 both sines are 0.5, so the start and the end each weigh 0.577.
        const float r = 1.0f / std::sin(cache->angle);
        cache->start = {cache->start.x * r, cache->start.y * r, cache->start.z * r, cache->start.w * r};
        cache->end = {cache->end.x * r, cache->end.y * r, cache->end.z * r, cache->end.w * r};
    }
}

SgQuat* SgQuatSlerp(SgQuat* out, const SgQuatSlerpCache* cache, float t)
{
    float a, b;
    if (cache->nearlyEqual) {
        a = 1.0f - t;
        b = t;
    } else {
        a = std::sin((1.0f - t) * cache->angle);
        b = std::sin(t * cache->angle);
    }
    const SgQuat& s = cache->start;
    const SgQuat& e = cache->end;
    *out = {a * s.x + b * e.x, a * s.y + b * e.y, a * s.z + b * e.z, a * s.w + b * e.w};
    return out;
}
