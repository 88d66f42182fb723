#pragma once
#include <cstdint>

#include "Code/scene/SgMatrix.h"

// Rotation quaternions of the scene library: conversion from matrices, axis rotations with a combine type, rotation
// of vector arrays and the set-up of spherical interpolation.

struct SgQuat {
    float x, y, z, w;   // vector part first, scalar last
};
static_assert(sizeof(SgQuat) == 16);

struct SgQuatSlerpCache {
    SgQuat start;          // divided by sin(angle) unless nearlyEqual
    SgQuat end;            // likewise; the negated end when the two lie on opposite sides
    float angle;           // radians
    int32_t nearlyEqual;   // evaluation falls back to the linear blend
};

inline float SgQuatDot(const SgQuat& a, const SgQuat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// Hamilton product a x b.
inline SgQuat SgQuatMultiply(const SgQuat& a, const SgQuat& b)
{
    return {a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y),
            a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
            a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x),
            a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z)};
}

// 1 when both pointers are given (and converts), else 0 with nothing touched.
int32_t SgQuatFromMatrix(SgQuat* out, const SgMatrix* matrix);
// Combine 0 replaces the quaternion with the rotation, 1 gives q x r, 2 gives r x q. Null after raising an error for a
// missing argument or an unknown combine type.
SgQuat* SgQuatRotate(SgQuat* quat, const SgV3d* axis, float degrees, int32_t combine);
// Rotates count vectors (in place when out == in); count <= 0 does nothing.
SgV3d* SgQuatTransformVectors(SgV3d* out, const SgV3d* in, int32_t count, const SgQuat* quat);
void SgQuatSlerpCacheSetup(const SgQuat* start, const SgQuat* end, SgQuatSlerpCache* cache);
// Evaluates the interpolation set up in the cache at t in 0..1.
SgQuat* SgQuatSlerp(SgQuat* out, const SgQuatSlerpCache* cache, float t);
