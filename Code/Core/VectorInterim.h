/*
 * Supplies a float vector and a placement made of three axes and an origin, with the functions
 * that carry vectors through it. MultiplyDirection turns a vector by the axes, MultiplyPoint also
 * adds the origin, and operator* composes two placements through both. CVec3 is defined here as
 * well as in Vec3.h, so a translation unit can include only one of the two.
 */
#pragma once
#include <cmath>

// INTERIM: the game core's vector type CVec3 (S09 builds the real one)
struct CVec3 {
    float x, y, z;

    // Starts at zero, unlike the default constructor in Vec3.h.
    CVec3() : x(0.0f), y(0.0f), z(0.0f) {}
    CVec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    CVec3 operator+(const CVec3& o) const { return CVec3(x + o.x, y + o.y, z + o.z); }
    CVec3 operator-(const CVec3& o) const { return CVec3(x - o.x, y - o.y, z - o.z); }
    CVec3 operator-() const { return CVec3(-x, -y, -z); }
    CVec3 operator*(float s) const { return CVec3(x * s, y * s, z * s); }
    CVec3& operator+=(const CVec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    CVec3& operator-=(const CVec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    CVec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }

    float MagnitudeSq() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(MagnitudeSq()); }
    // Normalises in place; a zero vector becomes (1, 0, 0).
    void MakeUnit()
    {
        float m = MagnitudeSq();
        if (m > 0.0f) {
            float r = 1.0f / std::sqrt(m);
            x *= r; y *= r; z *= r;
        } else {
            x = 1.0f; y = 0.0f; z = 0.0f;
        }
    }
    static float Dot(const CVec3& a, const CVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static CVec3 Cross(const CVec3& a, const CVec3& b)
    {
        return CVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }
};

// INTERIM: the game core's placement matrix CPlacementMatrix (S09 builds the real one)
struct CPlacementMatrix {
    CVec3 right; // x axis
    CVec3 up;    // y axis (forward)
    CVec3 at;    // z axis
    CVec3 pos;

    CPlacementMatrix() : right(1, 0, 0), up(0, 1, 0), at(0, 0, 1), pos(0, 0, 0) {}

    // Inverse of an orthonormal placement.
    static void InverseOrthonormalInto(const CPlacementMatrix& m, CPlacementMatrix& out)
    {
        // Built in a local so that out may be the same object as m.
        CPlacementMatrix r;
        // Swapping rows and columns inverts the rotation only while the axes are unit length and
        // perpendicular; a scaled placement would come out wrong.
        r.right = CVec3(m.right.x, m.up.x, m.at.x);
        r.up = CVec3(m.right.y, m.up.y, m.at.y);
        r.at = CVec3(m.right.z, m.up.z, m.at.z);
        // The old origin seen along each axis, negated. With right (0, 1, 0), up (-1, 0, 0) and
        // pos (5, 0, 0) this gives (0, 5, 0).
        r.pos = CVec3(-CVec3::Dot(m.right, m.pos), -CVec3::Dot(m.up, m.pos), -CVec3::Dot(m.at, m.pos));
        out = r;
    }
};

inline CVec3 MultiplyDirection(const CPlacementMatrix& m, const CVec3& v)
{
    return CVec3(m.right.x * v.x + m.up.x * v.y + m.at.x * v.z,
                 m.right.y * v.x + m.up.y * v.y + m.at.y * v.z,
                 m.right.z * v.x + m.up.z * v.y + m.at.z * v.z);
}

inline CVec3 MultiplyPoint(const CPlacementMatrix& m, const CVec3& v)
{
    return MultiplyDirection(m, v) + m.pos;
}

// a x b: applies b first, then a.
inline CPlacementMatrix operator*(const CPlacementMatrix& a, const CPlacementMatrix& b)
{
    CPlacementMatrix r;
    r.right = MultiplyDirection(a, b.right);
    r.up = MultiplyDirection(a, b.up);
    r.at = MultiplyDirection(a, b.at);
    // The origin is a point and needs a's translation; the axes are directions and must not get
    // it.
    r.pos = MultiplyPoint(a, b.pos);
    return r;
}
