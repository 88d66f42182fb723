/*
 * Tests positions against fixed map shapes and ties them to story progress, read from one
 * statistic. The periodic check takes the player's position and raises the wanted level inside a
 * polygon that the story still keeps locked. Gate and home region queries are plain nearest-point
 * searches over small tables, with no stored state. The riot test combines a cheat, a script flag
 * and two rectangles.
 */
#include "Code/gameplay/RestrictedAreas.h"

#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/WantedState.h"
#include "Code/peds/PedEntity.h"

namespace {

constexpr int32_t kStoryStat = 181;
constexpr float kHeightLimit = 950.0f;

constexpr float kRegionA[10][2] = {{3000, 535},    {1759, 576},   {989, 693},    {-128, 490},   {-845, 707},
                                   {-1477, 1677},  {-2154, 2497}, {-2971, 2180}, {-3000, 3000}, {3000, 3000}};
constexpr float kRegionB[9][2] = {{28, -3000},    {-30, -1280},   {-148, -911},  {-487, -372}, {-1028, -424},
                                  {-1145, 479},   {-1461, 1488},  {-3000, 1668}, {-3000, -3000}};
constexpr float kGates[3][2] = {{82, -1021}, {-1568, 537}, {2770, 277}};
constexpr float kHomeCentres[3][2] = {{1670, -1137}, {-1810, 884}, {2161, 2140}};
// x min, x max, y min, y max; all bounds exclusive.
constexpr float kRiotRectangles[2][4] = {{1620, 2824, -2178, -1067}, {157, 1630, -1950, -1192}};

float Story() { return CStatTracker::ReadValue(kStoryStat); }

// Story 0 activates gates 0 and 2, story 1 activates gates 1 and 2, and above 1 no gate is active.
// The first two compare for equality, so a value between 0 and 1 leaves just gate 2.
bool GateActive(int32_t gate)
{
    const float story = Story();
    switch (gate) {
    case 0:
        return story == 0.0f;
    case 1:
        return story == 1.0f;
    default:
        return story <= 1.0f;
    }
}

// Whether the segments (px, py)-(px + 1000000, py) and a-b cross.
bool Crosses(float px, float py, const float* a, const float* b)
{
    // The ray's end lies far beyond the polygon tables, whose coordinates stay within 3000 of the
    // origin.
    const float qx = px + 1000000.0f;
    auto side = [](float ax, float ay, float bx, float by, float cx, float cy) {
        return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    };
    // Each sign tells on which side of a line a point lies. The segments cross when each one's
    // ends lie on different sides of the other.
    const float d1 = side(a[0], a[1], b[0], b[1], px, py);
    const float d2 = side(a[0], a[1], b[0], b[1], qx, py);
    // The ray is horizontal, so these two signs only say whether a vertex is above it. A vertex
    // exactly level with the ray counts as not above, so a corner shared by two edges is not
    // counted twice as the ray passes through.
    const float d3 = side(px, py, qx, py, a[0], a[1]);
    const float d4 = side(px, py, qx, py, b[0], b[1]);
    return ((d1 > 0.0f) != (d2 > 0.0f)) && ((d3 > 0.0f) != (d4 > 0.0f));
}

// The player ped's forced wanted level: its own wanted state takes level 4.
void ForceLevel4(CWantedState* wanted, bool force)
{
    if (!wanted)
        return;
    wanted->SetLevel(4);
    if (force)
        wanted->lastLevelChangeTime = 0;
}

} // namespace

bool CRestrictedAreas::IsInsidePolygon(const float (*vertices)[2], int32_t count, float x, float y)
{
    int32_t crossings = 0;
    // The modulo joins the last vertex to the first. For region B and the point (-2000, 0), the
    // ray meets just the edge from (-1028, -424) to (-1145, 479), so one crossing puts it inside;
    // from (0, 0) it meets none.
    for (int32_t i = 0; i < count; ++i)
        if (Crosses(x, y, vertices[i], vertices[(i + 1) % count]))
            ++crossings;
    return (crossings & 1) != 0;
}

bool CRestrictedAreas::IsInLockedRegionA(float x, float y) { return IsInsidePolygon(kRegionA, 10, x, y); }

bool CRestrictedAreas::IsInLockedRegionB(float x, float y) { return IsInsidePolygon(kRegionB, 9, x, y); }

bool CRestrictedAreas::IsInRiotRectangle(float x, float y)
{
    for (const auto& r : kRiotRectangles)
        if (x > r[0] && x < r[1] && y > r[2] && y < r[3])
            return true;
    return false;
}

void CRestrictedAreas::Check(bool force)
{
    // Without force this passes on frames 18, 50, 82 and so on.
    if (!force && (CFrameClock::frameCounter & 31u) != 18u)
        return;
    const CPedEntity* ped = CPlayerRecord::GetPed(-1);
    CWantedState* wanted = CPlayerRecord::GetWanted(-1);
    if (!ped)
        return;
    const CVec3 p = CPlayerRecord::GetPosition(-1);
    // Flying high, swimming or already having level 4 or more exempts the player, so the check
    // does not lower a higher level.
    if (p.z > kHeightLimit || (ped->mind && ped->mind->SwimTask()) || (wanted && wanted->level > 3))
        return;
    // Region A stays locked through story value 1, region B just until the value rises above 0.
    if (Story() <= 1.0f && IsInLockedRegionA(p.x, p.y))
        ForceLevel4(wanted, force);
    if (Story() <= 0.0f && IsInLockedRegionB(p.x, p.y))
        ForceLevel4(wanted, force);
}

float CRestrictedAreas::FindNearestGate(bool always, float x, float y, float z, float dx, float dy, float dz,
                                        CVec3* offset)
{
    float best = kNoGate;
    for (int32_t g = 0; g < 3; ++g) {
        if (!GateActive(g))
            continue;
        const CVec3 d(kGates[g][0] - x, kGates[g][1] - y, -z);
        // A positive dot product means the gate lies ahead. The height difference counts here but
        // not in the distance below.
        if (!always && !(d.x * dx + d.y * dy + d.z * dz > 0.0f))
            continue;
        const float distance = std::sqrt(d.x * d.x + d.y * d.y);
        if (distance < best) {
            best = distance;
            if (offset)
                *offset = d;
        }
    }
    return best;
}

int32_t CRestrictedAreas::GetRegionOfPoint(float x, float y)
{
    float d[3];
    for (int32_t i = 0; i < 3; ++i)
        d[i] = std::hypot(x - kHomeCentres[i][0], y - kHomeCentres[i][1]);
    // Ties fall to region 1 before 3, and to either before 2. The origin is about 2020, 2014 and
    // 3041 units from the centres, which gives 2.
    if (d[1] < std::min(d[0], d[2]))
        return 2;
    return d[2] < d[0] ? 3 : 1;
}

bool IsPlayerInRiotArea()
{
    const CVec3 p = CPlayerRecord::GetPosition(-1);
    // Tested first, so height rules out even the cheat, which itself needs neither the script flag
    // nor a rectangle.
    if (p.z > 950.0f)
        return false;
    if (CCheatCodes::flags[CRestrictedAreas::kRiotCheat])
        return true;
    return CRestrictedAreas::riotFlag != 0 && CRestrictedAreas::IsInRiotRectangle(p.x, p.y);
}
