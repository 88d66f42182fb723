/*
 * Declares a quaternion with w as its scalar part, built from a matrix or an axis and angle; one
 * declared without arguments holds unset floats.
 */
#pragma once
#include "Code/Core/Vec3.h"

class CPlacementMatrix;

struct CQuaternion {
    float x, y, z, w;

    CQuaternion() = default;
    constexpr CQuaternion(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}

    static CQuaternion FromMatrix(const CPlacementMatrix& m);
    // The axis is expected to be unit length.
    static CQuaternion FromAxisAngle(const CVec3& axis, float angle);
    static void Slerp(CQuaternion& out, const CQuaternion& q0, const CQuaternion& q1, float theta, float invSinTheta,
                      float t);
};
