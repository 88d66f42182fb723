/*
 * Supplies 2D and 3D float vectors with inline arithmetic. Binary operators return new vectors,
 * while the compound assignments and the two normalising methods change the vector in place and
 * hand it, or its old length, back. Both length methods take a square root, so comparisons are
 * cheaper on LengthSquared.
 */
#pragma once
#include <cmath>

// Game vectors: plain 32-bit floats, no padding.
struct CVec2 {
    float x, y;

    CVec2() = default;
    constexpr CVec2(float ax, float ay) : x(ax), y(ay) {}
};

struct CVec3 {
    float x, y, z;

    // Leaves the components unset: a plain local CVec3 must be assigned before it is read.
    CVec3() = default;
    constexpr CVec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    CVec3 operator+(const CVec3& o) const { return CVec3(x + o.x, y + o.y, z + o.z); }
    CVec3 operator-(const CVec3& o) const { return CVec3(x - o.x, y - o.y, z - o.z); }
    CVec3 operator-() const { return CVec3(-x, -y, -z); }
    CVec3 operator*(float s) const { return CVec3(x * s, y * s, z * s); }
    // s must not be 0, or the components become infinite or NaN.
    CVec3 operator/(float s) const { return CVec3(x / s, y / s, z / s); }
    CVec3& operator+=(const CVec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    CVec3& operator-=(const CVec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    CVec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    // Exact comparison without tolerance; a NaN component makes it false.
    bool operator==(const CVec3& o) const { return x == o.x && y == o.y && z == o.z; }

    float LengthSquared() const { return x * x + y * y + z * z; }
    float Length() const { return std::sqrt(LengthSquared()); }
    // Ignores z: (3, 4, 12) gives 5 here and 13 from Length.
    float Length2D() const { return std::sqrt(x * x + y * y); }

    static CVec3 Cross(const CVec3& a, const CVec3& b)
    {
        // Order matters: x cross y is (0, 0, 1), y cross x is (0, 0, -1).
        return CVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }
    static float Dot(const CVec3& a, const CVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

    // A zero vector becomes (1, 0, 0) so callers always get a usable direction.
    CVec3& MakeUnit()
    {
        float sq = LengthSquared();
        if (sq > 0.0f) {
            float inv = 1.0f / std::sqrt(sq);
            x *= inv; y *= inv; z *= inv;
        } else {
            x = 1.0f;
        }
        return *this;
    }
    // As MakeUnit, returning the length before normalisation (1.0 for a zero vector).
    float MakeUnitGetLength()
    {
        float sq = LengthSquared();
        if (sq > 0.0f) {
            // For (0, 3, 4) this returns 5 and leaves (0, 0.6, 0.8).
            float len = std::sqrt(sq);
            float inv = 1.0f / len;
            x *= inv; y *= inv; z *= inv;
            return len;
        }
        x = 1.0f;
        return 1.0f;
    }
};

inline CVec3 operator*(float s, const CVec3& v) { return v * s; }
