/*
 * Provides vector arithmetic, angle conversion, interpolation, number parsing and intersection
 * tests on points. Coordinates are doubles, but many results are narrowed through F and so carry
 * only float precision. The shape tests build on checkLineIntersection: doesLineStart counts its
 * hits on a rectangle's edges, and quadrilateralsIntersect tries pairs of edges before falling
 * back on containment. The one setting shared between calls is the random source, which
 * setRandomSource replaces.
 */
#include "appsengine/appsengine/MathHelper.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <random>

#include "OS/OsLog.h"

namespace {

float F(double v) { return static_cast<float>(v); }

uint32_t SystemRandom()
{
    static std::mt19937 generator{std::random_device{}()};
    return static_cast<uint32_t>(generator());
}

MathHelper::RandomSource g_mathRandom = SystemRandom;

} // namespace

float Vector2::length(Point2d a)
{
    const float x = F(a.x), y = F(a.y);
    return std::sqrt(x * x + y * y);
}

float Vector2::lengthSq(Point2d a) { return F(a.x * a.x + a.y * a.y); }

float Vector2::length(Point2d a, Point2d b) { return length({F(a.x - b.x), F(a.y - b.y)}); }

float Vector2::lengthSq(Point2d a, Point2d b) { return lengthSq({F(a.x - b.x), F(a.y - b.y)}); }

float Vector2::dot(Point2d a, Point2d b) { return F(a.x * b.x + a.y * b.y); }

float Vector2::dotNormalized(Point2d a, Point2d b)
{
    // Zero vectors are caught here because normalize turns them into (0, 1), which would give a
    // misleading product.
    if ((a.x == 0.0 && a.y == 0.0) || (b.x == 0.0 && b.y == 0.0))
        return 0.0f;
    return dot(normalize(a), normalize(b));
}

Point2d Vector2::normalize(Point2d a)
{
    const float l = length(a);
    if (l == 0.0f)
        return {0.0, 1.0};
    return {F(a.x / double(l)), F(a.y / double(l))};
}

// The result leads from a to b: (1, 1) and (4, 5) give (3, 4).
Point2d Vector2::sub(Point2d a, Point2d b) { return {F(b.x - a.x), F(b.y - a.y)}; }
Point2d Vector2::add(Point2d a, Point2d b) { return {F(a.x + b.x), F(a.y + b.y)}; }
Point2d Vector2::mul(Point2d a, Point2d b) { return {F(a.x * b.x), F(a.y * b.y)}; }
Point2d Vector2::mulf(Point2d a, float f) { return {F(a.x * double(f)), F(a.y * double(f))}; }
Point2d Vector2::divf(Point2d a, float f) { return {F(a.x / double(f)), F(a.y / double(f))}; }

// Both halves go through stringToInt, so fractions are cut and a missing half is 0: "1.5,2" gives
// (1, 2) and "7" gives (7, 0) with a comma as separator.
Point2d Vector2::cgPointFromNSString(const std::string& text, char separator)
{
    constexpr size_t kPartSize = 255;
    std::string first, second, part;
    bool inSecond = false;
    for (char c : text) {
        if (c == separator) {
            (inSecond ? second : first) += part;
            part.clear();
            inSecond = true;
            continue;
        }
        // The test comes before the append, so a part may hold 254 characters and the next one
        // rejects the whole text.
        if (part.size() + 1 >= kPartSize) {
            OsLogString("Value length is more the 255");
            return {};
        }
        part += c;
    }
    (inSecond ? second : first) += part;
    return {double(MathHelper::stringToInt(first)), double(MathHelper::stringToInt(second))};
}

std::string Vector2::nsstringFromCGPoint(Point2d a, char separator)
{
    char text[96];
    std::snprintf(text, sizeof(text), "%f%c%f", a.x, separator, a.y);
    return text;
}

// Null brings the system generator back, so rand can call the source without a check.
void MathHelper::setRandomSource(RandomSource source) { g_mathRandom = source ? source : SystemRandom; }

float MathHelper::rand(float min, float max)
{
    // There are 100 equal steps and max itself is not among them: 0 to 10 gives 0, 0.1 and so on
    // up to 9.9.
    return min + (max - min) * float(g_mathRandom() % 100) / 100.0f;
}

float MathHelper::radiansToDegrees(float radians) { return F(double(radians) * 57.29577951308232); }

float MathHelper::degreesToRadians(float degrees) { return F(double(degrees) * 0.017453292519943295); }

float MathHelper::vectorToDegrees(Point2d v)
{
    const float angle = std::atan2(F(v.y), F(v.x));
    // The quarter turn makes (0, -1) read as 0 degrees, (1, 0) as 90, (0, 1) as 180 and (-1, 0) as
    // 270.
    return radiansToDegrees(F(double(angle) + 1.5707963267948966));
}

float MathHelper::degreesDifference(float a, float b)
{
    // Gives the shorter turn from a to b: 350 to 10 starts as -340 and becomes 20. Exactly 180 or
    // -180 stays as it is.
    float d = b - a;
    while (d > 180.0f)
        d -= 360.0f;
    while (d < -180.0f)
        d += 360.0f;
    return d;
}

Point2d MathHelper::rotationToVector(float degrees)
{
    const float r = degreesToRadians(degrees);
    // Not the inverse of vectorToDegrees: 0 degrees gives (-1, 0) here, which that method reads as
    // 270.
    return {double(-std::cos(r)), double(std::sin(r))};
}

float MathHelper::clampf(float value, float min, float max)
{
    const float upper = max < value ? max : value;
    // The lower bound is applied last, so min wins when the bounds are crossed.
    return min > upper ? min : upper;
}

Point2d MathHelper::clamp(Point2d value, Point2d min, Point2d max)
{
    return {double(clampf(F(value.x), F(min.x), F(max.x))), double(clampf(F(value.y), F(min.y), F(max.y)))};
}

float MathHelper::lerpf(float t, float a, float b) { return (b - a) * t + a; }

Point2d MathHelper::lerp(float t, Point2d a, Point2d b)
{
    // Here t is the weight of a, the reverse of lerpf: at 0.25 between 0 and 8, lerpf gives 2 and
    // each coordinate here gives 6.
    const double rest = double(1.0f - t);
    return {a.x * double(t) + b.x * rest, a.y * double(t) + b.y * rest};
}

int32_t MathHelper::stringToInt(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        i++;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); i++) {
        value = value * 10 + (text[i] - '0');
        // Holding the value one above INT32_MAX prevents overflow on long digit strings while
        // still letting -2147483648 through; the final clamp lowers the positive case.
        if (value > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1;
    }
    if (negative)
        value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

bool MathHelper::checkLineIntersection(Point2d p1, Point2d p2, Point2d p3, Point2d p4)
{
    const double s1x = p2.x - p1.x, s1y = p2.y - p1.y;
    const double s2x = p4.x - p3.x, s2y = p4.y - p3.y;
    const double dx = p1.x - p3.x, dy = p1.y - p3.y;
    double denominator = s1x * s2y - s1y * s2x;
    double ta = dy * s2x - dx * s2y;
    double tb = s1x * dy - s1y * dx;
    // ta and tb are the positions along each line, scaled by the denominator. Making it positive
    // allows comparison without dividing, and parallel lines fail because nothing is both above 0
    // and at most 0. A line's start does not count as a hit but its end does. For (0, 0)-(4, 0)
    // and (2, -1)-(2, 1), the denominator is 8 and both positions are 4, so they meet halfway.
    if (denominator < 0.0) {
        denominator = -denominator;
        ta = -ta;
        tb = -tb;
    }
    return ta > 0.0 && ta <= denominator && tb > 0.0 && tb <= denominator;
}

bool MathHelper::doesLineStart(Point2d start, Point2d end, Rect2d rectangle, bool canStartOrEndInside)
{
    const double left = rectangle.x, top = rectangle.y;
    const double right = left + rectangle.width, bottom = top + rectangle.height;
    int32_t met = 0;
    met += checkLineIntersection(start, end, {left, bottom}, {right, bottom});
    met += checkLineIntersection(start, end, {left, top}, {right, top});
    met += checkLineIntersection(start, end, {left, top}, {left, bottom});
    met += checkLineIntersection(start, end, {right, top}, {right, bottom});
    // A line passing through meets two edges, one with a single end inside meets one. A line
    // wholly inside meets none and gives false even with the flag set.
    return met >= (canStartOrEndInside ? 1 : 2);
}

bool MathHelper::quadrilateralsIntersect(const Quadrilateral& a, const Quadrilateral& b)
{
    for (size_t i = 0; i < 4; i++)
        for (size_t j = 0; j < 4; j++)
            if (checkLineIntersection(a[i], a[(i + 1) % 4], b[j], b[(j + 1) % 4]))
                return true;
    // Without crossing edges the shapes are either apart or nested, so one corner of each settles
    // it.
    return quadrilateralContains(a[0], b) || quadrilateralContains(b[0], a);
}

bool MathHelper::quadrilateralContains(Point2d point, const Quadrilateral& q)
{
    // Quadrants are numbered in turn around the point, with y growing downwards: 0 upper left, 1
    // upper right, 2 lower right, 3 lower left. Stepping through the corners adds up the quarter
    // turns, so a full circuit sums to 4 or -4 and a point outside ends at 0.
    auto quadrant = [&](Point2d v) {
        const bool right = v.x > point.x, below = v.y > point.y;
        return right ? (below ? 2 : 1) : (below ? 3 : 0);
    };
    int32_t previous = quadrant(q[3]);
    Point2d previousVertex = q[3];
    int32_t sum = 0;
    for (const Point2d& v : q) {
        const int32_t f = quadrant(v);
        const int32_t step = (f - previous + 4) % 4;
        if (step == 1) {
            sum += 1;
        } else if (step == 3) {
            sum -= 1;
        } else if (step == 2) {
            const double dxp = previousVertex.x - point.x, dyp = previousVertex.y - point.y;
            const double dxc = v.x - point.x, dyc = v.y - point.y;
            const float xDiff = F(dxc - dxp), yDiff = F(dyc - dyp);
            // Opposite quadrants differ on both axes, so a zero arises only through rounding; it
            // returns early instead of dividing by zero.
            if (xDiff == 0.0f || yDiff == 0.0f)
                return true;
            // This is where the edge passes the point's vertical line, relative to the point.
            // Passing above while heading right, or below while heading left, is a half turn
            // forwards.
            const float height = F(dyp - dxp * double(yDiff / xDiff));
            sum += (height < 0.0f) == (previousVertex.x < v.x) ? 2 : -2;
        }
        previous = f;
        previousVertex = v;
    }
    return sum > 3 || sum < -3;
}

void MathHelper::makeCorners(Quadrilateral& corners, Point2d center, Point2d perpendicular, Size2d size)
{
    const double w = F(size.width), h = F(size.height);
    const Point2d p = perpendicular, q{perpendicular.y, -perpendicular.x};
    // The size counts from the centre, so it is half the full extent: (2, 1) along (1, 0) gives a
    // 4 by 2 box. Neighbouring corners share an edge, the order the quadrilateral tests rely on.
    const double signs[4][2] = {{w, h}, {-w, h}, {-w, -h}, {w, -h}};
    for (size_t k = 0; k < 4; k++)
        corners[k] = {center.x + signs[k][0] * p.x + signs[k][1] * q.x,
                      center.y + signs[k][0] * p.y + signs[k][1] * q.y};
}
