/*
 * Converts rotation matrices and axis-angle pairs to quaternions and blends two quaternions along
 * an arc.
 */
#include "Code/Core/Quaternion.h"

#include <cmath>

#include "Code/Core/PlacementMatrix.h"

CQuaternion CQuaternion::FromMatrix(const CPlacementMatrix& m)
{
    CQuaternion q;
    float t = m.right.x + m.forward.y + m.up.z;
    // Each branch takes the root of a sum that is at least 1, so the division is well behaved. If
    // the first three tests fail, the last sum must exceed 1. A half turn about z has the diagonal
    // -1, -1, 1: the final branch gets r = 2 and z = 1.
    if (t >= 0.0f) {
        float r = std::sqrt(t + 1.0f);
        float s = 0.5f / r;
        q.w = r * 0.5f;
        q.x = s * (m.forward.z - m.up.y);
        q.y = s * (m.up.x - m.right.z);
        q.z = s * (m.right.y - m.forward.x);
    } else if (m.right.x - m.forward.y - m.up.z >= 0.0f) {
        float r = std::sqrt(m.right.x - m.forward.y - m.up.z + 1.0f);
        float s = 0.5f / r;
        q.x = r * 0.5f;
        q.y = s * (m.forward.x + m.right.y);
        q.z = s * (m.up.x + m.right.z);
        q.w = s * (m.forward.z - m.up.y);
    } else if (m.forward.y - m.right.x - m.up.z >= 0.0f) {
        float r = std::sqrt(m.forward.y - m.right.x - m.up.z + 1.0f);
        float s = 0.5f / r;
        q.y = r * 0.5f;
        q.w = s * (m.up.x - m.right.z);
        q.x = s * (m.forward.x + m.right.y);
        q.z = s * (m.up.y + m.forward.z);
    } else {
        float r = std::sqrt(m.up.z - m.right.x - m.forward.y + 1.0f);
        float s = 0.5f / r;
        q.z = r * 0.5f;
        q.w = s * (m.right.y - m.forward.x);
        q.x = s * (m.up.x + m.right.z);
        q.y = s * (m.up.y + m.forward.z);
    }
    return q;
}

CQuaternion CQuaternion::FromAxisAngle(const CVec3& axis, float angle)
{
    float s = std::sin(angle * 0.5f);
    return CQuaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

// The caller supplies theta, the angle between q0 and q1, and the inverse of its sine. At zero
// that inverse has no finite value, so q1 is returned directly.
void CQuaternion::Slerp(CQuaternion& out, const CQuaternion& q0, const CQuaternion& q1, float theta, float invSinTheta,
                        float t)
{
    if (theta == 0.0f) {
        out = q1;
        return;
    }
    float a, b;
    // Past a quarter turn q1 is negated, which is the same rotation reached by the shorter arc.
    // The sine of pi - theta equals that of theta, so invSinTheta still fits.
    if (theta > 1.5707964f) {
        a = std::sin((3.1415927f - theta) * (1.0f - t));
        b = -std::sin((3.1415927f - theta) * t);
    } else {
        a = std::sin((1.0f - t) * theta);
        b = std::sin(theta * t);
    }
    a *= invSinTheta;
    b *= invSinTheta;
    out = CQuaternion(a * q0.x + b * q1.x, a * q0.y + b * q1.y, a * q0.z + b * q1.z, a * q0.w + b * q1.w);
}
