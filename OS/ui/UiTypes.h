#pragma once
#include <cmath>
#include <cstdint>

// Geometry and colour records of the retained view layer. Coordinates are points, y grows downwards.

struct UiPoint {
    float x = 0.0f, y = 0.0f;
};

struct UiSize {
    float width = 0.0f, height = 0.0f;
};

struct UiRect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;

    UiSize size() const { return {width, height}; }
    float maxX() const { return x + width; }
    float maxY() const { return y + height; }
    bool contains(UiPoint p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    bool operator==(const UiRect&) const = default;
};

struct UiEdgeInsets {
    float top = 0.0f, left = 0.0f, bottom = 0.0f, right = 0.0f;
    bool operator==(const UiEdgeInsets&) const = default;
};

// The faces text is drawn in: the system's DejaVu Sans and DejaVu Sans Bold.
enum class UiFontFace : uint8_t { Sans, SansBold };

// A face at a size in points: what a label draws its text in.
struct UiFontSpec {
    UiFontFace face = UiFontFace::Sans;
    float pointSize = 17.0f;
    bool operator==(const UiFontSpec&) const = default;
};

// Premultiplied on painting; stored straight.
struct UiColor {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

    static constexpr UiColor Black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr UiColor White() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr UiColor Clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    bool operator==(const UiColor&) const = default;
};

// Affine map p' = (a*x + c*y + tx, b*x + d*y + ty).
struct UiTransform {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;

    static UiTransform Identity() { return {}; }
    static UiTransform Translation(float x, float y) { return {1.0f, 0.0f, 0.0f, 1.0f, x, y}; }
    static UiTransform Scaling(float sx, float sy) { return {sx, 0.0f, 0.0f, sy, 0.0f, 0.0f}; }
    static UiTransform Rotation(float radians)
    {
        const float cs = std::cos(radians), sn = std::sin(radians);
        return {cs, sn, -sn, cs, 0.0f, 0.0f};
    }
    // This map applied after `first`.
    UiTransform after(const UiTransform& first) const
    {
        return {a * first.a + c * first.b,   b * first.a + d * first.b,   a * first.c + c * first.d,
                b * first.c + d * first.d,   a * first.tx + c * first.ty + tx, b * first.tx + d * first.ty + ty};
    }
    UiPoint apply(UiPoint p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    bool isIdentity() const { return a == 1.0f && b == 0.0f && c == 0.0f && d == 1.0f && tx == 0.0f && ty == 0.0f; }
    bool isAxisAligned() const { return b == 0.0f && c == 0.0f; }
    // False when the map is singular.
    bool inverted(UiTransform& out) const
    {
        const float det = a * d - b * c;
        if (std::fabs(det) < 1e-12f)
            return false;
        const float id = 1.0f / det;
        out = {d * id, -b * id, -c * id, a * id, (c * ty - d * tx) * id, (b * tx - a * ty) * id};
        return true;
    }
    bool operator==(const UiTransform&) const = default;
};
