#pragma once
#include <array>
#include <cstdint>
#include <string>

// The library's small 2-D maths. Points hold 64-bit coordinates; many results pass through 32-bit floats, and that
// rounding is part of the result.

struct Point2d {
    double x = 0.0, y = 0.0;
    bool operator==(const Point2d&) const = default;
};

struct Size2d {
    double width = 0.0, height = 0.0;
};

struct Rect2d {
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
};

// Four points in order around the outline; the edges are k to k + 1 and 3 back to 0.
using Quadrilateral = std::array<Point2d, 4>;

class Vector2 {
public:
    Vector2() = default;
    explicit Vector2(Point2d position) : mPosition(position) {}

    Point2d getPosition() const { return mPosition; }
    void setMPosition(Point2d position) { mPosition = position; }
    float x() const { return static_cast<float>(mPosition.x); }
    float y() const { return static_cast<float>(mPosition.y); }

    static float length(Point2d a);
    static float lengthSq(Point2d a);
    static float length(Point2d a, Point2d b);
    static float lengthSq(Point2d a, Point2d b);
    static float dot(Point2d a, Point2d b);
    // 0 when either point is (0, 0).
    static float dotNormalized(Point2d a, Point2d b);
    // (0, 1) for a point of length 0.
    static Point2d normalize(Point2d a);
    // b minus a.
    static Point2d sub(Point2d a, Point2d b);
    static Point2d add(Point2d a, Point2d b);
    static Point2d mul(Point2d a, Point2d b);
    static Point2d mulf(Point2d a, float f);
    static Point2d divf(Point2d a, float f);
    // "12,34" with a comma reads (12, 34): the whole-number values of the text before the first separator and of
    // everything after it with the later separators left out. A part of 255 characters or more is logged and
    // reads (0, 0).
    static Point2d cgPointFromNSString(const std::string& text, char separator);
    static std::string nsstringFromCGPoint(Point2d a, char separator);

    Point2d mPosition;
};

class MathHelper {
public:
    // The random source of rand: any whole number, taken modulo 100. Null restores the system's.
    using RandomSource = uint32_t (*)();
    static void setRandomSource(RandomSource source);

    // min plus (max - min) times r / 100 with r a random whole number 0 to 99.
    static float rand(float min, float max);
    static float radiansToDegrees(float radians);
    static float degreesToRadians(float degrees);
    // 0 points to negative y, 90 to positive x.
    static float vectorToDegrees(Point2d v);
    // b minus a brought into -180 to 180.
    static float degreesDifference(float a, float b);
    static Point2d rotationToVector(float degrees);
    // min wins when it is above max.
    static float clampf(float value, float min, float max);
    static Point2d clamp(Point2d value, Point2d min, Point2d max);
    // (b - a) * t + a.
    static float lerpf(float t, float a, float b);
    // a * t + b * (1 - t): t = 1 gives a.
    static Point2d lerp(float t, Point2d a, Point2d b);
    // The leading whole number of the text (leading spaces skipped, optional sign, 0 when there is none).
    static int32_t stringToInt(const std::string& text);
    // Whether segment p1-p2 meets segment p3-p4: a touch at p1 or p3 does not count, one at p2 or p4 does; parallel
    // segments never meet.
    static bool checkLineIntersection(Point2d p1, Point2d p2, Point2d p3, Point2d p4);
    // Without the flag the segment must cross two edges; with it one edge is enough.
    static bool doesLineStart(Point2d start, Point2d end, Rect2d rectangle,
                              bool canStartOrEndInside = false);
    static bool quadrilateralsIntersect(const Quadrilateral& a, const Quadrilateral& b);
    static bool quadrilateralContains(Point2d point, const Quadrilateral& q);
    // The corners of a box size.width along the direction and size.height across it from the centre, in order.
    static void makeCorners(Quadrilateral& corners, Point2d center, Point2d perpendicular, Size2d size);
};
