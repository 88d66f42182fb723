/*
 * Watches, call by call, how far an airborne ped in contact with something gets from a reference
 * position. Process drops the watch when MayWatch refuses the ped; otherwise it counts the frame
 * and compares the movement with limits that grow with the count. Too little progress leads to
 * SettleOnGround or PushFree, which may move the ped and set the result. That result, the frame
 * count and the reference position last between calls, and a result other than RESULT_NONE makes
 * Process post event 93.
 */
#include "Code/ai/PedStuckWatch.h"

#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/CollisionShape.h"

namespace {

constexpr uint16_t kMaxFrames = 10000;
// Heights above this stand for no ground. PushFree passes 5001 and 5002 for its two sides, so the
// two misses stay distinct.
constexpr float kNoGround = 5000.0f;

bool IsTouchingSomething(const CPedEntity* ped) { return ped->m_damageEntity && ped->m_damageImpulse > 0.0f; }

// Resting on another ped's head or shoulders.
bool RestsOnPed(const CPedEntity* ped)
{
    return IsTouchingSomething(ped) && ped->m_damageEntity->GetType() == ENTITY_TYPE_PED &&
           ped->m_damageNormal.z > 0.3f;
}

bool MayWatch(const CPedEntity* ped)
{
    if (!ped->HasFlag(ENTITY_FLAG_USES_COLLISION) || ped->attachedTo || !ped->IsLiving() ||
        ped->HasPedFlag(PED_FLAG_ON_GROUND) || ped->HasPedFlag(PED_FLAG_WAS_ON_GROUND))
        return false;
    // A player also qualifies without a contact while its unresolved flag is set.
    if (!IsTouchingSomething(ped) && !(ped->IsPlayerType() && ped->HasFlag(ENTITY_FLAG_UNRESOLVED)))
        return false;
    const CTask* leaf = ped->mind ? ped->mind->taskManager.CurrentLeaf() : nullptr;
    // A ped without a mind or a current task gets -1, which matches none of the excluded types, so
    // it is still watched.
    const int32_t type = leaf ? leaf->GetTypeId() : -1;
    return type != 1304 && type != 254 && !(type == 1303 && ped->IsPlayerType());
}

// The ground height below the point when a surface lies there and nothing blocks the way to it from the ped, else
// the given value.
float GroundBeside(const CPedEntity* ped, const CVec3& point, float none, CVec3& ground)
{
    // The ground point is written only on success, so a caller must check the returned height
    // before using it.
    CCollisionContact contact{};
    CWorldEntity* hit = nullptr;
    if (!CWorldGrid::TraceVertical(point, contact, hit, true, false, false, false, false, -20.0f))
        return none;
    CCollisionContact blocker{};
    if (CWorldGrid::TraceLine(ped->GetPosition(), point, blocker, hit, true, true, false, true, false))
        return none;
    ground = contact.point;
    return contact.point.z;
}

void TurnTo(CPedEntity* ped, float heading)
{
    // Both headings are set, so that the ped has no older desired heading left to turn back to.
    ped->heading = heading;
    ped->desiredHeading = heading;
    if (ped->m_matrix) {
        const CVec3 p = ped->m_matrix->position;
        ped->m_matrix->SetHeadingRotation(heading);
        ped->m_matrix->position = p;
    } else {
        ped->m_placement.heading = heading;
    }
}

} // namespace

bool CPedStuckWatch::Process(CPedEntity* ped, CPedEventQueue& queue)
{
    if (!MayWatch(ped)) {
        frames = 0;
        result = RESULT_NONE;
        return false;
    }

    CVec3 moved(0.0f, 0.0f, 0.0f);
    // Once the count has passed 10000, the next call starts over with a fresh reference position.
    if (frames >= 1 && frames <= kMaxFrames) {
        moved = ped->GetPosition() - referencePosition;
        ++frames;
    } else {
        frames = 1;
        result = RESULT_NONE;
        referencePosition = ped->GetPosition();
    }

    // Frame limits of a quarter and half a second.
    const float t = CFrameClock::timeStep;
    // A time step of 1 gives 12.5 and 25 frames. Below 0.01 the limits stay at the values the
    // formulas give for 0.01, which also avoids a division by zero.
    const float shortLimit = t < 0.01f ? 1250.0f : 50.0f / (4.0f * t);
    const float longLimit = t < 0.01f ? 2500.0f : 50.0f / (2.0f * t);
    const float n = static_cast<float>(frames);
    const bool noClimb = n > longLimit && std::fabs(moved.z) < n * 0.004f;

    // The allowed distance grows with the square root of the count: after 16 frames the ped must
    // have come 0.4 from the reference position.
    if (n > shortLimit && moved.LengthSquared() < n * 0.01f) {
        SettleOnGround(ped);
    } else if (ped->m_touchedCount < 2) {
        const CWorldEntity* only = ped->m_touchedCount == 1 ? ped->m_touched[0] : nullptr;
        if (only && only->GetType() == ENTITY_TYPE_BUILDING && noClimb)
            PushFree(ped, moved);
    } else if (noClimb) {
        SettleOnGround(ped);
    }

    // The result outlives the frame that set it, so the event is posted again on later frames
    // until the watch restarts or the ped is settled.
    if (result == RESULT_NONE)
        return false;
    if (const CEvent* held = queue.FindByType(66); held && static_cast<const CEventKind66*>(held)->value > 1.0f) {
        ped->SetPedFlag(PED_FLAG_ON_GROUND, false);
        return false;
    }
    queue.Post(CEventKind93(ped), 0);
    return true;
}

void CPedStuckWatch::PushFree(CPedEntity* ped, const CVec3& moved)
{
    // A direction at right angles to the horizontal movement: movement along x probes the two
    // sides along y. The 1 in z keeps the vector from being zero when there was no sideways
    // movement.
    CVec3 k(-moved.y, moved.x, 1.0f);
    k.MakeUnit();
    const CVec3 p = ped->GetPosition();
    CVec3 groundA, groundB;
    const float hA = GroundBeside(ped, p + k, kNoGround + 1.0f, groundA);
    const float hB = GroundBeside(ped, p - k, kNoGround + 2.0f, groundB);

    // -1 means no ground on either side, 1 or 2 the side whose ground lies less than 1.0 below the
    // ped's position, 0 ground that is too low. At height 20, ground at 12 and 19.5 gives 2.
    int32_t side;
    if (hA > kNoGround && hB > kNoGround)
        side = -1;
    else if (hA < kNoGround && hA > p.z - 1.0f)
        side = 1;
    else if (hB < kNoGround + 1.0f && hB > p.z - 1.0f)
        side = 2;
    else
        side = 0;

    if ((side == 1 || side == 2) && !ped->HasPedFlag(PED_FLAG_PUSHED_OUT) && !RestsOnPed(ped))
        ped->SetPosition((side == 1 ? groundA : groundB) + CVec3(0.0f, 0.0f, 1.0f));

    if (hA < hB) {
        k.x = -k.x;
        k.y = -k.y;
    }
    k.z = 1.0f;
    ped->ApplyMoveImpulse(k * 4.0f);
    if (side >= 0) {
        ped->SetPosition(ped->GetPosition() + k * 0.25f);
        // The ped faces along the push: a push towards +y gives heading 0, one towards -x a
        // quarter turn.
        TurnTo(ped, std::atan2(-k.x, k.y));
    }
    result = RESULT_PUSHED_FREE;
}

void CPedStuckWatch::SettleOnGround(CPedEntity* ped)
{
    // One frame in eight for this ped.
    if ((ped->m_random + CFrameClock::frameCounter + 3) % 8 != 0) {
        // No trace is made on the other seven frames; the ped counts as stuck meanwhile.
        result = RESULT_STUCK;
        return;
    }
    const CVec3 p = ped->GetPosition();
    CCollisionContact contact{};
    CWorldEntity* hit = nullptr;
    // The trace runs from 1.0 above the ped's position to 1.0 below it. On a miss the result of
    // earlier frames stands.
    if (!CWorldGrid::TraceVertical(p + CVec3(0.0f, 0.0f, 1.0f), contact, hit, true, true, false, true, false,
                                   p.z - 1.0f))
        return;
    const bool high = p.z - contact.point.z > 1.0f;
    if ((!ped->HasPedFlag(PED_FLAG_PUSHED_OUT) || high) && !RestsOnPed(ped)) {
        // With the ped at height 10 and ground at 9.3, the new height is 10.3.
        ped->SetPosition(CVec3(p.x, p.y, contact.point.z + 1.0f));
        ped->SetPedFlag(PED_FLAG_PUSHED_OUT, false);
    }
    ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
    // A count of zero makes the next watch take a new reference position.
    frames = 0;
    result = RESULT_NONE;
}
