#include "Code/tasks/InAirTasks.h"

#include <utility>

#include "Code/Core/GameRandom.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/peds/PedEntity.h"

namespace {

constexpr uint32_t kPhysInWater = PHYS_CONTROL_FLAG_100;
constexpr float kProbeRaise = 0.375f;
constexpr float kProbeOut = 1.5f;
constexpr float kDropDepth = 4.0f;
constexpr float kEdgeOut = 0.7f;
constexpr float kLipDrop = 0.5f;
constexpr float kLipOut = 2.2f;

bool Clear(const CVec3& a, const CVec3& b) { return CWorldGrid::IsLineClear(a, b, true, true, false, true, false); }

} // namespace

bool CTaskComplexDieInAir::ChooseThrowSide(CPedEntity* ped, uint8_t& outSide, bool& outHigh)
{
    if (ped->HasPedFlag(PED_FLAG_IN_VEHICLE) || ped->HasPhys(kPhysInWater))
        return false;
    uint8_t order[4] = {0, 1, 2, 3};
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t a = GameRandomBelow(4);
        const int32_t b = GameRandomBelow(4);
        std::swap(order[a], order[b]);
    }
    const CPlacementMatrix& m = ped->GetFullMatrix();
    const CVec3 pos = ped->GetPosition();
    const CVec3 directions[4] = {m.forward, -m.right, -m.forward, m.right};
    const CVec3 raised = pos + CVec3(0.0f, 0.0f, kProbeRaise);
    // Only the first two sides of the shuffle are looked at.
    for (int32_t i = 0; i < 2; ++i) {
        const CVec3& d = directions[order[i]];
        const CVec3 a = raised + d * kProbeOut;
        if (!Clear(a, a - CVec3(0.0f, 0.0f, kDropDepth)) || !Clear(a + d * kEdgeOut, raised))
            continue;
        const CVec3 low = pos - CVec3(0.0f, 0.0f, kLipDrop);
        outSide = order[i];
        outHigh = !Clear(low, low + d * kLipOut);
        return true;
    }
    return false;
}
