/*
 * Chooses, keeps and draws what the player aims at. Automatic lock-on, cycling, taps and the
 * nearest-ped search walk the entity pools, filter and rank the candidates, then pass the winner
 * to SetTargetEntity with lockOnManual raised beside it. Free aim works apart from these: a line
 * trace refreshes freeAimTarget, which outlives its last hit by a second.
 * IsLockOnCandidateRejected, PassesHeightRule and IsTargetBlocked hold rules that several of the
 * searches share. RenderTargeting draws the results and chooses no target itself.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedSquad.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/SprayTagRegistry.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextRenderer.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/LockOnReticles.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgRenderState.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/VehicleEntity.h"
#include "OS/OsDevice.h"

namespace {

constexpr float kAngleFalloff = 0.7853982f;
constexpr float kCycleLimit = 0.87266463f;   // 50 degrees
// Must stay below kCycleStart, so that a candidate on the wrong side can never beat the empty
// starting score.
constexpr float kCycleWrongSide = -100000.0f;
constexpr float kCycleStart = -10000.0f;
constexpr float kSprayRange = 5.0f;
constexpr int32_t kScoreLabels = 64;

constexpr int32_t kWeaponSprayCan = 41;
constexpr int32_t kWeaponFireExtinguisher = 42;
constexpr uint32_t kWeaponAims = 1u << 0;
constexpr uint32_t kWeaponNoHeightLimit = 1u << 1;

constexpr int32_t kFlagUntargetableByScript = 60;
constexpr int32_t kFlagPreferredTarget = 61;
constexpr uint32_t kObjectTargetable = 1u << 9;
constexpr uint32_t kObjectKnockedLoose = 1u << 6;
constexpr uint32_t kPhysNotTargetable = 1u << 29;
constexpr int32_t kKeyboard = 2;
constexpr int32_t kController = 1;

CVec3 ForwardOf(CWorldEntity* e) { return e->GetFullMatrix().forward; }

float Distance2D(const CVec3& a, const CVec3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

float HeadingTo(const CVec3& from, const CVec3& to) { return HeadingOfXY(to.x - from.x, to.y - from.y); }

// Reads the data for skill 1 whatever the ped's own skill is, so the answer depends on the weapon
// type alone.
bool IsGunType(int32_t type) { return CWeaponData::Get(type, 1).fireType == WEAPON_FIRE_INSTANT_HIT; }

// A pool that does not exist counts as empty, so the loops below need no null test of their own.
int32_t PedCount() { return CEntityPools::ms_pedPool ? CEntityPools::ms_pedPool->m_count : 0; }
int32_t ObjectCount() { return CEntityPools::ms_objectPool ? CEntityPools::ms_objectPool->m_count : 0; }
int32_t VehicleCount() { return CEntityPools::ms_vehiclePool ? CEntityPools::ms_vehiclePool->m_count : 0; }

bool IsTargetableObject(const CObjectEntity* o)
{
    return (o->objectFlags & kObjectTargetable) && !(o->objectFlags & kObjectKnockedLoose) && o->m_renderObject;
}

// Height rule: refused when the player stands higher above the candidate than its horizontal distance.
bool PassesHeightRule(const CPedEntity* player, const CWorldEntity* candidate, const CWeaponData& weapon)
{
    // Ten units above a candidate that is six away is refused, while six above and ten away
    // passes. A candidate higher than the player gives a negative difference and always passes.
    if (weapon.flags & kWeaponNoHeightLimit)
        return true;
    const CVec3& p = player->GetPosition();
    const CVec3& c = candidate->GetPosition();
    return !(p.z - c.z > Distance2D(p, c));
}

bool Project(const CVec3& point, CVec3& screen)
{
    float sx = 0.0f, sy = 0.0f;
    return ProjectWorldToScreen(point, &screen, &sx, &sy, 1, 1);
}

// Tells a ped that the player aims at it: posted directly, or to its squad when it belongs to another one.
void TellAimedAt(CPedEntity* ped, CPlayerPedEntity* player)
{
    CPedSquad* squad = FindSquadOfPed(ped);
    if (!squad) {
        if (ped->mind)
            ped->mind->eventQueue.Post(CEventKind31(player), 0);
        return;
    }
    if (squad == player->Squad())
        return;
    if (CEvent* inner = CEventKind31(player).Copy()) {
        CEventForGroup wrapper(player, inner);
        squad->TakeEvent(&wrapper);
    }
}

} // namespace


// Points into the shared squad table, so callers must not free it. Without playerData, or with an
// index outside 0 to 7, the result is null, and callers have to test for that.
CPedSquad* CPlayerPedEntity::Squad() const
{
    const int32_t index = playerData ? playerData->squadIndex : -1;
    return index >= 0 && index < 8 ? &CPedSquad::squadTable[index] : nullptr;
}

// ---- Automatic lock-on ----

bool CPlayerPedEntity::FindLockOnTarget()
{
    // With free aim switched on, automatic lock-on is left to controllers.
    if (CMobileSettings::IsFreeAim() && CInputDevices::GetActiveDeviceKind() != kController)
        return false;
    const int32_t type = CurrentWeaponType();
    const CWeaponData& weapon = CWeaponData::Get(type, CurrentWeaponSkill());

    // A target that is still alive and in range is kept without a new search. Being hidden behind
    // something does not end the lock here.
    if (target) {
        const CPedEntity* ped = AsPed(target);
        if (!(ped && !ped->IsLiving()) &&
            Distance2D(target->GetPosition(), GetPosition()) <= weapon.targetRange * CWeaponInstance::GetRangeFactor(target, this))
            return true;
        // Dropped before the search, so that the player is left without a target if nothing new is
        // found.
        SetTargetEntity(nullptr);
    }

    // The spray can locks on to tags only; with no tag in reach it does not fall back to peds.
    if (type == kWeaponSprayCan) {
        CWorldEntity* tag = FindSprayTagTarget();
        if (!tag)
            return false;
        SetTargetEntity(tag);
        playerData->lockOnManual = 1;
        return true;
    }

    const CVec3 camForward = CGameCamera::GetViewDirection();
    const float cameraHeading = WrapAngleRadians(HeadingOfXY(camForward.x, camForward.y));
    const CVec3 ownForward = ForwardOf(this);
    const float pedHeading = WrapAngleRadians(HeadingOfXY(ownForward.x, ownForward.y));
    CWorldEntity* best = nullptr;
    float bestScore = 0.0f;
    // Each candidate is scored twice into the same best: against the camera heading, where it must
    // be on screen, and against the body heading, where it need not be. So a ped in front of the
    // player can be locked even when the camera looks elsewhere.
    auto score = [&](CWorldEntity* candidate) {
        const float range =
            type == kWeaponFireExtinguisher ? kSprayRange : weapon.targetRange * CWeaponInstance::GetRangeFactor(candidate, this);
        ScoreLockOnCandidate(candidate, best, bestScore, true, range, cameraHeading);
        ScoreLockOnCandidate(candidate, best, bestScore, false, range, pedHeading);
    };

    const CPedSquad* squad = Squad();
    for (int32_t i = 0; i < PedCount(); ++i) {
        CPedEntity* ped = static_cast<CPedEntity*>(CEntityPools::PedAt(i));
        if (!ped || ped == this || !ped->IsLiving() || ped->HasPedFlag(kFlagUntargetableByScript) ||
            (squad && squad->Contains(ped)) || (ped->IsPlayerType() && noPlayerTargeting) ||
            !PassesHeightRule(this, ped, weapon))
            continue;
        score(ped);
    }
    for (int32_t i = 0; i < ObjectCount(); ++i) {
        CObjectEntity* o = static_cast<CObjectEntity*>(CEntityPools::ObjectAt(i));
        if (o && IsTargetableObject(o) && PassesHeightRule(this, o, weapon))
            score(o);
    }
    // Vehicles are candidates only in a two-player game, and those of kind 10 or with the
    // not-targetable bit are left out.
    if (CTwoPlayerGame::IsActive()) {
        for (int32_t i = 0; i < VehicleCount(); ++i) {
            CVehicleEntity* v = static_cast<CVehicleEntity*>(CEntityPools::VehicleAt(i));
            if (v && !(v->m_physicalFlags & kPhysNotTargetable) && v->vehicleKind != 10 &&
                PassesHeightRule(this, v, weapon))
                score(v);
        }
    }
    if (!best)
        return false;
    playerData->lockOnManual = 1;
    SetTargetEntity(best);
    return true;
}

// Multiplies angle, distance and priority factors and keeps the highest product. A ped of priority
// 0.25 at 16 units and 30 degrees off gets 0.59 * 0.5 * 0.25, about 0.07, and loses to one of
// priority 0.1 straight ahead at 1 unit. As bestScore starts at zero, a candidate with a zero
// factor can never win.
void CPlayerPedEntity::ScoreLockOnCandidate(CWorldEntity* candidate, CWorldEntity*& best, float& bestScore,
                                            bool onScreenOnly, float range, float referenceHeading)
{
    const CVec3& from = GetPosition();
    const CVec3& at = candidate->GetPosition();
    const float d = (at - from).Length();
    if (d > range)
        return;
    CVec3 screen;
    if (onScreenOnly && !Project(at, screen))
        return;
    // The weapon's own range is tested again in there, so of that range and the one passed in, the
    // shorter one decides.
    if (IsLockOnCandidateRejected(candidate, currentSlot))
        return;
    const float h = WrapAngleRadians(HeadingTo(from, at) - referenceHeading);
    const float angleFactor = std::max(1.0f - std::fabs(h) * kAngleFalloff, 0.0f);
    // The fourth root makes distance count gently: 16 units halve the score, 81 cut it to a third.
    // Up to 1 unit there is no loss, which also avoids dividing by zero.
    const float distanceFactor = d > 1.0f ? 1.0f / std::sqrt(std::sqrt(d)) : 1.0f;
    const float score = angleFactor * distanceFactor * GetLockOnPriority(candidate);
    // The line trace comes last, so it runs only for a candidate that would take the lead. A
    // blocked one leaves the previous best in place.
    if (score > bestScore && !IsTargetBlocked(candidate)) {
        best = candidate;
        bestScore = score;
    }
}

// Later rules overwrite earlier ones, so their order is the ranking. A mission ped of type 8 in a
// car goes from 0.25 to 0.06 to 0.03; task 1000 would lift it to 0.8 and the preferred flag to
// 1.0.
float CPlayerPedEntity::GetLockOnPriority(CWorldEntity* candidate) const
{
    switch (candidate->GetType()) {
    case ENTITY_TYPE_VEHICLE:
        return 0.03f;
    case ENTITY_TYPE_OBJECT: {
        const uint8_t kind = static_cast<const CObjectEntity*>(candidate)->ownerKind;
        return kind == 2 || kind == 6 ? 0.1f : 0.03f;
    }
    case ENTITY_TYPE_PED:
        break;
    default:
        return 0.1f;
    }
    const CPedEntity* ped = static_cast<const CPedEntity*>(candidate);
    float priority = ped->creatorKind == PED_CREATOR_MISSION ? 0.25f : 0.1f;
    if (ped->pedType == 8)
        priority = 0.06f;
    if (ped->IsInVehicle() && ped->vehicle)
        priority = ped->vehicle->vehicleKind == 6 ? 0.01f : 0.03f;
    const CPedTaskManager* tasks = ped->mind ? &ped->mind->taskManager : nullptr;
    const CPedSquad* squad = Squad();
    // Task 1000 is tested before squad membership, so a follower running it keeps 0.8 instead of
    // dropping to zero. Task 1101 lifts a follower's zero in the same way.
    if (tasks && tasks->FindCurrentTaskOfType(1000)) {
        priority = 0.8f;
    } else {
        if (squad && squad->Contains(ped))
            priority = 0.0f;
        if (tasks && tasks->FindCurrentTaskOfType(1101))
            priority = 0.8f;
    }
    if (ped->HasPedFlag(kFlagPreferredTarget))
        priority = 1.0f;
    return priority;
}

bool CPlayerPedEntity::IsTargetBlocked(CWorldEntity* candidate)
{
    // For peds the trace runs between the same bone on both sides, for other entities to their
    // position. Crouching lowers the bone, so the start is raised by 0.35.
    CVec3 from;
    BoneWorldPosition(from, 4, true);
    if (HasPedFlag(PED_FLAG_CROUCHING))
        from.z += 0.35f;
    CVec3 to = candidate->GetPosition();
    if (CPedEntity* ped = AsPed(candidate))
        ped->BoneWorldPosition(to, 4, true);
    CCollisionContact contact;
    CWorldEntity* hit = nullptr;
    // The trace may end on the candidate itself, which means that the view is clear; only another
    // entity in between blocks it.
    return CWorldGrid::TraceLine(from, to, contact, hit, true, false, false, true, false) && hit != candidate;
}

bool CPlayerPedEntity::ShouldDropLockOn(CWorldEntity* candidate, const CWeaponInstance& weapon) const
{
    if (!candidate)
        return false;
    const CPedEntity* ped = AsPed(candidate);
    if (ped && !ped->IsLiving())
        return true;
    // When the weapon is one of this ped's own slots, its index follows from its address. A weapon
    // held elsewhere is judged by the current slot.
    const int32_t slot = &weapon >= weapons && &weapon < weapons + kWeaponSlots ? static_cast<int32_t>(&weapon - weapons)
                                                                               : currentSlot;
    if (IsLockOnCandidateRejected(candidate, slot))
        return true;
    const int32_t type = static_cast<int32_t>(weapon.weaponType);
    const CWeaponData& data = CWeaponData::Get(type, WeaponSkillFor(type));
    // Flat distance is never longer than the 3D distance tested above, so this matters only for a
    // weapon outside the ped's slots whose range is shorter.
    return Distance2D(candidate->GetPosition(), GetPosition()) > data.targetRange * CWeaponInstance::GetRangeFactor(candidate, this);
}

// The entity is asked to forget the pointer's address while the pointer still leads to it; once
// cleared, there would be nothing left to ask.
void CPlayerPedEntity::ReleaseSecondTarget(CPedEntity* ped)
{
    if (ped->secondTarget)
        ped->secondTarget->UntrackPointer(&ped->secondTarget);
    ped->secondTarget = nullptr;
}

// Shared by scoring, cycling and ShouldDropLockOn, so a change here affects both taking a target
// and keeping it. The line of sight is not part of it; callers use IsTargetBlocked for that.
bool CPlayerPedEntity::IsLockOnCandidateRejected(CWorldEntity* candidate, int32_t weaponSlot) const
{
    if (!(candidate->m_flags & ENTITY_FLAG_VISIBLE))
        return true;
    // A slot number out of range is moved to the first or last slot, which keeps the array access
    // valid.
    const int32_t slot = std::clamp(weaponSlot, 0, kWeaponSlots - 1);
    const int32_t type = static_cast<int32_t>(weapons[slot].weaponType);
    const CWeaponData& weapon = CWeaponData::Get(type, WeaponSkillFor(type));
    if ((candidate->GetPosition() - GetPosition()).Length() > weapon.targetRange * CWeaponInstance::GetRangeFactor(candidate, this))
        return true;
    // A tag whose alpha has reached 255 stops being a target for the spray can.
    if (type == kWeaponSprayCan && candidate->IsBuilding() && CSprayTagRegistry::IsTagEntity(candidate) &&
        CSprayTagRegistry::GetTagAlpha(candidate) == 255)
        return true;
    return !PassesHeightRule(this, candidate, weapon);
}

// ---- Cycling ----

bool CPlayerPedEntity::CycleLockOnTarget(CWorldEntity* reference, bool toLeft)
{
    // Bearings are taken from the camera and not from the ped, so that left and right agree with
    // what the player sees. Without a reference the view direction serves as the middle.
    const CVec3& cam = CGameCamera::GetPosition();
    float bearing;
    if (reference) {
        bearing = HeadingTo(cam, reference->GetPosition());
    } else {
        const CVec3 f = CGameCamera::GetViewDirection();
        bearing = HeadingOfXY(f.x, f.y);
    }
    const CWeaponData& weapon = CWeaponData::Get(CurrentWeaponType(), CurrentWeaponSkill());
    CWorldEntity* best = nullptr;
    // Low enough for the negative scores of valid candidates to beat it, yet above the score for
    // the wrong side.
    float bestScore = kCycleStart;
    auto score = [&](CWorldEntity* candidate) {
        ScoreCycleCandidate(candidate, best, bestScore, toLeft, weapon.targetRange * CWeaponInstance::GetRangeFactor(candidate, this),
                            bearing);
    };

    const CPedSquad* squad = Squad();
    for (int32_t i = 0; i < PedCount(); ++i) {
        CPedEntity* ped = static_cast<CPedEntity*>(CEntityPools::PedAt(i));
        // The reference is skipped so that cycling moves on. Only peds are tested for a blocked
        // line here; objects and vehicles are not traced.
        if (!ped || ped == this || ped == reference || !ped->IsLiving() ||
            ped->HasPedFlag(kFlagUntargetableByScript) || (squad && squad->Contains(ped)) ||
            (ped->IsPlayerType() && noPlayerTargeting) || IsTargetBlocked(ped) || !PassesHeightRule(this, ped, weapon))
            continue;
        score(ped);
    }
    for (int32_t i = 0; i < ObjectCount(); ++i) {
        CObjectEntity* o = static_cast<CObjectEntity*>(CEntityPools::ObjectAt(i));
        if (o && IsTargetableObject(o) && PassesHeightRule(this, o, weapon))
            score(o);
    }
    if (CTwoPlayerGame::IsActive()) {
        for (int32_t i = 0; i < VehicleCount(); ++i) {
            CVehicleEntity* v = static_cast<CVehicleEntity*>(CEntityPools::VehicleAt(i));
            if (v && PassesHeightRule(this, v, weapon))
                score(v);
        }
    }
    if (!best)
        return false;
    // Only instant-hit weapons alert the ped; cycling with other weapons changes the target
    // without telling it.
    if (CPedEntity* ped = AsPed(best); ped && IsGunType(CurrentWeaponType()))
        TellAimedAt(ped, this);
    SetTargetEntity(best);
    playerData->lockOnManual = 1;
    return true;
}

// The smallest turn on the wanted side wins. Going left with candidates at 10, 30 and -5 degrees,
// the scores are about -0.17, -0.52 and -100000, so the first is taken.
void CPlayerPedEntity::ScoreCycleCandidate(CWorldEntity* candidate, CWorldEntity*& best, float& bestScore, bool toLeft,
                                           float range, float referenceBearing) const
{
    if ((candidate->GetPosition() - GetPosition()).Length() > range)
        return;
    if (IsLockOnCandidateRejected(candidate, currentSlot))
        return;
    const float h = WrapAngleRadians(HeadingTo(CGameCamera::GetPosition(), candidate->GetPosition()) - referenceBearing);
    if (std::fabs(h) >= kCycleLimit)
        return;
    // Zero counts as the wrong side in both directions, so an object or vehicle used as the
    // reference cannot be chosen again.
    const bool wrongSide = toLeft ? h <= 0.0f : h >= 0.0f;
    const float score = wrongSide ? kCycleWrongSide : -std::fabs(h);
    if (score > bestScore) {
        best = candidate;
        bestScore = score;
    }
}

// ---- Tap lock-on ----

void CPlayerPedEntity::LockOnAtScreenPoint(bool displayOnly, float x, float y)
{
    const float w = static_cast<float>(OsScreenWidth());
    const float h = static_cast<float>(OsScreenHeight());
    const int32_t type = CurrentWeaponType();
    const CWeaponData& weapon = CWeaponData::Get(type, CurrentWeaponSkill());
    const bool melee = weapon.fireType == WEAPON_FIRE_MELEE;
    const bool gun = IsGunType(type);
    const CVec3& from = GetPosition();

    CWorldEntity* winner = nullptr;
    float bestScore = 0.0f;
    bool winnerHeadAim = false;
    // The tap scores against a box given by two screen corners (first above right, second below left) and a margin.
    auto consider = [&](CWorldEntity* candidate, const CVec3& first, const CVec3& second, float margin,
                        bool* headAim) {
        // Assumes that the first corner has the larger x and y; the margin gives some width even
        // when both corners are the same point.
        if (!(x > second.x - margin && x < first.x + margin && y > second.y - margin && y < first.y + margin))
            return;
        const float distance = Distance2D(candidate->GetPosition(), from);
        const float dx = (first.x + second.x) * 0.5f - x;
        const float dy = (first.y + second.y) * 0.5f - y;
        const float z = (first.z + second.z) * 0.5f;
        // Nearness gives up to 0.35 and precision up to 0.65. On a screen 1000 wide, a candidate
        // 10 units away and tapped 20 pixels off centre, with z at 0, gets 0.175 + 0.325 = 0.5.
        const float score = (1.0f - std::min(distance / 20.0f, 1.0f)) * 0.35f +
                            (1.0f - std::min(std::sqrt(dx * dx + dy * dy + z * z) / (w * 0.04f), 1.0f)) * 0.65f;
        // Equal scores go to the later candidate, and since bestScore starts at zero, a tap inside
        // the box wins even with a score of zero.
        if (score >= bestScore) {
            bestScore = score;
            winner = candidate;
            winnerHeadAim = headAim ? *headAim : false;
        }
    };

    for (int32_t i = 0; i < PedCount(); ++i) {
        CPedEntity* ped = static_cast<CPedEntity*>(CEntityPools::PedAt(i));
        if (!ped || ped == this || ped->HasPedFlag(kFlagUntargetableByScript) || !ped->IsLiving())
            continue;
        // Peds that drive or are in state 51 can be tapped only in vehicles of kind 9 or 10.
        if (ped->pedState == PED_DRIVING || ped->pedState == 51) {
            const CVehicleEntity* v = ped->IsInVehicle() ? ped->vehicle : nullptr;
            if (!v || (v->vehicleKind != 9 && v->vehicleKind != 10))
                continue;
        }
        // Melee weapons other than types 4 and 8 can lock only on peds of type 8.
        if (melee && ped->pedType != 8 && type != 4 && type != 8)
            continue;
        if (Distance2D(ped->GetPosition(), from) > weapon.targetRange)
            continue;
        CVec3 head, hands, first, second;
        ped->GetHeadAndHandPoints(head, hands, true);
        if (!Project(head, first) || !Project(hands, second))
            continue;
        // On a 1000 by 600 screen the margin is 37.5 pixels for a driving ped and 25 for others.
        const float margin = ped->pedState == PED_DRIVING ? h * 0.125f * 0.5f : w * 0.05f * 0.5f;
        // The fraction runs from the first point's y to the second's: with 300 and 200, a tap at
        // 220 gives 0.8 and sets the flag. Equal heights are ruled out first to avoid dividing by
        // zero.
        bool headAim = second.y != first.y && (y - first.y) / (second.y - first.y) > 0.66f;
        consider(ped, first, second, margin, &headAim);
    }
    if (gun || type == 8) {
        for (int32_t i = 0; i < ObjectCount(); ++i) {
            CObjectEntity* o = static_cast<CObjectEntity*>(CEntityPools::ObjectAt(i));
            CVec3 point;
            if (!o || !IsTargetableObject(o) || Distance2D(o->GetPosition(), from) > weapon.targetRange ||
                !Project(o->GetPosition(), point))
                continue;
            // One projected point serves as both corners, so the tap area is a square made by the
            // margin alone.
            consider(o, point, point, h * 0.125f * 0.5f, nullptr);
        }
    }
    if (gun) {
        for (int32_t i = 0; i < VehicleCount(); ++i) {
            CVehicleEntity* v = static_cast<CVehicleEntity*>(CEntityPools::VehicleAt(i));
            if (!v || !v->HasVehicleFlag(VehicleFlag::hasWeakPoint) || v->health <= 0.0f)
                continue;
            const CVec3 modelPoint = v->ModelPointOrPosition();
            const CVec3& position = v->GetPosition();
            CVec3 point;
            // A model point equal to the position means that the vehicle has no point of its own
            // to aim at, so it is skipped.
            if ((modelPoint.x == position.x && modelPoint.y == position.y && modelPoint.z == position.z) ||
                !PassesHeightRule(this, v, weapon) || Distance2D(position, from) > weapon.targetRange ||
                !Project(modelPoint, point))
                continue;
            consider(v, point, point, h * 0.04f * 0.5f, nullptr);
        }
    }
    // With the spray can, a tag in reach replaces whatever the tap hit, wherever the tap was.
    if (type == kWeaponSprayCan)
        if (CWorldEntity* tag = FindSprayTagTarget())
            winner = tag;

    // Up to here only locals have changed; all lasting effects come after this return.
    if (displayOnly)
        return;
    if (winner) {
        CVehicleEntity::SetSpecialVehicle(winner->GetType() == ENTITY_TYPE_VEHICLE ? static_cast<CVehicleEntity*>(winner)
                                                                                : nullptr);
        // Tapping the current target again falls through to DropLockOn, so a second tap releases
        // it, just as a tap on nothing does.
        if (winner != target) {
            playerData->lockOnManual = 1;
            SetTargetEntity(winner);
            CAudioSystem::PlayFrontEndSound(33, 0.0f, 1.0f);
            playerData->headAimSwitch = winnerHeadAim ? 1 : 0;
            return;
        }
    } else {
        CVehicleEntity::SetSpecialVehicle(nullptr);
    }
    DropLockOn(this);
}

// Takes the living ped with the smallest flat distance below 10 units, without a line trace or a
// squad test. Disabled controls, task 307, a pressed block button, instant-hit weapons and weapon
// types 35 and 43 prevent it.
void CPlayerPedEntity::LockOnNearestPed()
{
    const CControlPad* pad0 = CControlPad::ForPlayer(0);
    if (pad0 && pad0->disableFlags)
        return;
    if (mind && mind->taskManager.FindCurrentTaskOfType(307))
        return;
    const int32_t type = CurrentWeaponType();
    if (type == 35 || type == 43 || IsGunType(type))
        return;
    if (CControlPad* pad = GetControlPad(); pad && pad->IsBlockPressed())
        return;
    CPedEntity* nearest = nullptr;
    float best = 10.0f;
    for (int32_t i = 0; i < PedCount(); ++i) {
        CPedEntity* ped = static_cast<CPedEntity*>(CEntityPools::PedAt(i));
        if (!ped || ped == this || ped->HasPedFlag(kFlagUntargetableByScript) || ped->pedState == PED_DRIVING ||
            ped->pedState == 51 || !ped->IsLiving())
            continue;
        const float d = Distance2D(ped->GetPosition(), GetPosition());
        if (d < best) {
            best = d;
            nearest = ped;
        }
    }
    // A ped that is already the first or second target is left as it is, so the lock is not set
    // again.
    if (!nearest || nearest == target || nearest == secondTarget)
        return;
    playerData->lockOnManual = 1;
    SetTargetEntity(nearest);
}

CWorldEntity* CPlayerPedEntity::FindSprayTagTarget()
{
    // A radius of 8 around a point 8 units ahead covers the ground from the player to 16 units in
    // front.
    const CVec3 centre = GetPosition() + ForwardOf(this) * 8.0f;
    CWorldEntity* found[15] = {};
    int16_t count = 0;
    CWorldGrid::GatherInRadius(centre, 8.0f, false, &count, 15, found, true, false, false, false, false);
    const float range = CWeaponData::Get(CurrentWeaponType(), CurrentWeaponSkill()).targetRange;
    const CVec3 own = ForwardOf(this);
    const float ownHeading = HeadingOfXY(own.x, own.y);
    CWorldEntity* best = nullptr;
    float bestHeading = 0.0f;
    // The count is bounded by the array size as well, so the loop cannot read past the 15 places.
    for (int32_t i = 0; i < count && i < 15; ++i) {
        CWorldEntity* tag = found[i];
        if (!tag || !CSprayTagRegistry::IsTagEntity(tag) || CSprayTagRegistry::GetTagAlpha(tag) == 255 ||
            (tag->GetPosition() - GetPosition()).Length() >= range)
            continue;
        const float relative = WrapAngleRadians(HeadingTo(GetPosition(), tag->GetPosition()) - ownHeading);
        if (!best || relative < bestHeading) {
            best = tag;
            bestHeading = relative;
        }
    }
    // Only the chosen tag is traced; if it is blocked, the result is null and no other tag is
    // tried.
    return best && !IsTargetBlocked(best) ? best : nullptr;
}

// ---- Free aim ----

void CPlayerPedEntity::ClearFreeAimTarget()
{
    // The address is unregistered before the pointer is cleared, because the call goes through
    // that pointer.
    if (freeAimTarget)
        freeAimTarget->UntrackPointer(&freeAimTarget);
    freeAimTarget = nullptr;
}

// The aim line is traced only while the keyboard is the active device; with others the method
// merely lets the old target run out. The returned pointer may therefore be a ped that is no
// longer under the crosshair.
CWorldEntity* CPlayerPedEntity::UpdateFreeAimTarget(bool useWeaponCamera)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    if (CInputDevices::GetActiveDeviceKind() == kKeyboard) {
        const int32_t type = CurrentWeaponType();
        const CWeaponData& weapon = CWeaponData::Get(type, CurrentWeaponSkill());
        CVec3 start, end;
        if (useWeaponCamera) {
            const CVec3& at = GetPosition();
            CGameCamera::GetCrosshairAimLine(start, end, weapon.targetRange, at.x, at.y, at.z);
        } else {
            const CCameraView& view = CGameCamera::ActiveView();
            start = view.source;
            // Moves the start along the view until it is level with the player: with the camera 4
            // units behind, it advances 4. Otherwise the trace could hit something between camera
            // and player.
            const float ahead = CVec3::Dot(GetPosition() - start, view.front);
            if (ahead > 0.0f)
                start = start + view.front * ahead;
            end = start + view.front * weapon.targetRange;
        }
        CCollisionContact contact;
        CWorldEntity* hit = nullptr;
        // This setting is shared by all line traces, so it is cleared straight after the call;
        // left set, later traces would pass through the player.
        CWorldGrid::lineTestIgnoredEntity = this;
        CWorldGrid::TraceLine(start, end, contact, hit, false, false, true, false, false);
        CWorldGrid::lineTestIgnoredEntity = nullptr;
        CPedEntity* ped = AsPed(hit);
        if (ped && ped->IsLiving()) {
            // While the same ped stays under the crosshair, its pointer remains registered and
            // only the expiry is renewed.
            if (ped != freeAimTarget) {
                ClearFreeAimTarget();
                freeAimTarget = ped->TrackPointer(&freeAimTarget);
            }
            // A hit at 5000 ms holds the target through 6000; it is dropped at the first update
            // after that.
            freeAimExpiry = now + 1000;
            // The ped is told only if the weapon is an aimed instant-hit one and the ped can see
            // the player.
            if (IsGunType(type) && (weapon.flags & kWeaponAims) && ped->mind &&
                ped->mind->CanSeePointInFront(GetPosition())) {
                const CTask* first = nullptr;
                // Takes the first task found in primary slots 0 to 2. If that is task 601, the ped
                // is not alerted.
                for (int32_t slot = 0; slot <= 2 && !first; ++slot)
                    first = ped->mind->taskManager.GetPrimary(slot);
                if (!(first && first->GetTypeId() == 601)) {
                    // Weapon type 23 suppresses only the player's spoken line; the ped still gets
                    // the event.
                    if (type != 23)
                        Speak(176);
                    TellAimedAt(ped, this);
                }
            }
            return freeAimTarget;
        }
    }
    // Reached when no living ped was hit, so a brief slip off the target does not lose it.
    if (freeAimTarget && now > freeAimExpiry)
        ClearFreeAimTarget();
    return freeAimTarget;
}

// ---- Reticle spread and drawing ----

float CPlayerPedEntity::GetReticleSpread() const
{
    const int32_t type = CurrentWeaponType();
    const CWeaponData& weapon = CWeaponData::Get(type, CurrentWeaponSkill());
    if (weapon.fireType == WEAPON_FIRE_MELEE)
        return 0.0f;
    // Accuracy must not be zero. With accuracy 1, range 30 and no aimBuildUp, the spread is 0.5 *
    // 0.5 = 0.25; crouching halves it to 0.125, which the lower bound lifts to 0.2.
    float a = 0.5f / weapon.accuracy;
    // Weapon types 25 to 27 keep the plain value: range, movement of aimBuildUp and crouching do
    // not affect them.
    if (type < 25 || type > 27) {
        const float aim = playerData ? playerData->aimBuildUp : 0.0f;
        a *= std::min(15.0f / weapon.weaponRange, 1.0f) * (aim * 0.5f + 1.0f);
        if (HasPedFlag(PED_FLAG_CROUCHING))
            a *= 0.5f;
    }
    return std::max(a, 0.2f);
}

// Fills corners and rgba only when it returns true, so callers must not use them otherwise.
bool CPlayerPedEntity::FreeAimMarker(CVec3 corners[3], uint8_t rgba[4])
{
    CWorldEntity* aimed = freeAimTarget;
    if (!aimed)
        return false;
    const CPedEntity* ped = AsPed(aimed);
    // Targets other than peds, and peds with no maximum health, count as full; health above the
    // maximum is capped at 1.
    const float fraction = ped && ped->maxHealth > 0.0f ? std::min(ped->health / ped->maxHealth, 1.0f) : 1.0f;
    ReticleColour(fraction, rgba[0], rgba[1], rgba[2]);
    rgba[3] = 255;
    const CVec3& at = aimed->GetPosition();
    const float distance = (at - GetPosition()).Length();
    // The marker grows with distance so that it stays readable: 0.175 up to 10 units, about 0.59
    // at 35 and 1.0 from 60 on.
    const float s = std::min(std::max(distance - 10.0f, 0.0f) * 0.02f, 1.0f) * 0.825f + 0.175f;
    const float t = at.z + 1.0f;
    const CVec3 side = CGameCamera::cameraMatrix.right * s;
    // For type 7 the tip and the base swap heights, which turns the triangle upside down.
    const bool pointsDown = ped && ped->pedType == 7;
    const float apex = pointsDown ? t : t + s;
    const float base = pointsDown ? t + s : t;
    corners[0] = CVec3(at.x, at.y, apex);
    corners[1] = CVec3(at.x, at.y, base) + side;
    corners[2] = CVec3(at.x, at.y, base) - side;
    const CVec3& cam = CGameCamera::GetPosition();
    // Each corner is pulled one unit toward the camera, so that geometry close to the target does
    // not cover the marker. A corner exactly at the camera is left alone, as it has no direction.
    for (int32_t i = 0; i < 3; ++i) {
        CVec3 toward = cam - corners[i];
        const float length = toward.Length();
        if (length > 0.0f)
            corners[i] = corners[i] + toward * (1.0f / length);
    }
    return true;
}

void CPlayerPedEntity::DrawFreeAimMarker()
{
    CVec3 corners[3];
    uint8_t rgba[4];
    if (!sgEngine || !FreeAimMarker(corners, rgba))
        return;
    SgIm3DVertex vertices[3] = {};
    for (int32_t i = 0; i < 3; ++i) {
        vertices[i].position = SgV3d{corners[i].x, corners[i].y, corners[i].z};
        for (int32_t c = 0; c < 4; ++c)
            vertices[i].colour[c] = rgba[c];
    }
    static const uint16_t kTriangle[3] = {0, 1, 2};
    // No texture is wanted, as the colour comes from the vertices. Depth writing is off so that
    // the marker does not hide what is drawn after it, and culling is off because the upside-down
    // form reverses the winding.
    SgRenderStateSet(RS_TEXTURE_RASTER, 0);
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    SgRenderStateSet(RS_CULL_MODE, CULL_NONE);
    // Drawing and SgIm3DEnd belong to a successful transform and are skipped together when it
    // fails.
    if (SgIm3DTransform(vertices, 3, nullptr, 0)) {
        SgIm3DRenderIndexedPrimitive(SG_PRIM_TRI_LIST, kTriangle, 3);
        SgIm3DEnd();
    }
    // These are fixed values and not the earlier ones, so a caller that relied on other settings
    // must set them again.
    SgRenderStateSet(RS_DEPTH_WRITE, 1);
    SgRenderStateSet(RS_VERTEX_ALPHA, 0);
    SgRenderStateSet(RS_CULL_MODE, CULL_BACK);
}

// Repeats the formula of ScoreLockOnCandidate to show its parts, so a change there has to be made
// here too. Range and height rules are not applied, which means that a labelled ped may still be
// out of reach.
void CPlayerPedEntity::DrawLockOnScores()
{
    const CVec3 camForward = CGameCamera::GetViewDirection();
    const float cameraHeading = HeadingOfXY(camForward.x, camForward.y);
    const CVec3 ownForward = ForwardOf(this);
    const float pedHeading = HeadingOfXY(ownForward.x, ownForward.y);
    const CPedSquad* squad = Squad();
    // Static, so each label keeps its own text after the method returns. Rows are handed out by
    // the drawn counter, and the loop stops at 64.
    static uint16_t names[kScoreLabels][24];
    int32_t drawn = 0;
    for (int32_t i = 0; i < PedCount() && drawn < kScoreLabels; ++i) {
        CPedEntity* ped = static_cast<CPedEntity*>(CEntityPools::PedAt(i));
        if (!ped || ped == this || !ped->IsLiving() || ped->HasPedFlag(kFlagUntargetableByScript) ||
            (squad && squad->Contains(ped)))
            continue;
        CVec3 head, hands, first, second;
        ped->GetHeadAndHandPoints(head, hands, false);
        if (!Project(head, first) || !Project(hands, second))
            continue;
        const CVec3& at = ped->GetPosition();
        const float d = (at - GetPosition()).Length();
        const float hCamera = WrapAngleRadians(HeadingTo(GetPosition(), at) - cameraHeading);
        const float hPed = WrapAngleRadians(HeadingTo(GetPosition(), at) - pedHeading);
        const float angleCamera = std::max(1.0f - std::fabs(hCamera) * kAngleFalloff, 0.0f);
        const float anglePed = std::max(1.0f - std::fabs(hPed) * kAngleFalloff, 0.0f);
        const float priority = GetLockOnPriority(ped);
        const float distanceFactor = d > 1.0f ? 1.0f / std::sqrt(std::sqrt(d)) : 1.0f;
        // Taking the larger angle factor matches the two scoring passes of FindLockOnTarget,
        // without their on-screen condition.
        const float score = std::max(angleCamera, anglePed) * distanceFactor * priority;
        const bool blocked = IsTargetBlocked(ped);

        uint16_t* text = names[drawn++];
        const char* name = ped->StateName();
        int32_t n = 0;
        // At most 23 characters are copied, leaving room for the closing zero. The cast to uint8_t
        // keeps characters above 127 from turning into large values by sign extension.
        for (; name && name[n] && n < 23; ++n)
            text[n] = static_cast<uint8_t>(name[n]);
        text[n] = 0;
        const float x = std::min(first.x, second.x);
        const float y = std::min(first.y, second.y);
        CTextRenderer::SetTextScale(0.5f);
        CTextRenderer::SetTextColour(CColourRgba(255, 255, 255, 255));
        CTextRenderer::DrawString(text, x, y);
        const float bar = 40.0f;
        // The bars run from top to bottom: yellow for the camera angle, green for the body angle,
        // blue for priority and white for the score. The last one turns red when the view to the
        // ped is blocked.
        const float values[4] = {angleCamera, anglePed, priority, score};
        const CColourRgba colours[4] = {CColourRgba(255, 255, 0, 255), CColourRgba(0, 255, 0, 255),
                                        CColourRgba(0, 0, 255, 255),
                                        blocked ? CColourRgba(255, 0, 0, 255) : CColourRgba(255, 255, 255, 255)};
        for (int32_t b = 0; b < 4; ++b) {
            const float top = y + 12.0f + 6.0f * static_cast<float>(b);
            // Values are clamped so that no bar exceeds its 40 units; a score of 0.5 draws 20.
            CScreenSprite::DrawRect(x, top, x + bar * std::clamp(values[b], 0.0f, 1.0f), top + 4.0f, colours[b]);
        }
    }
}

void CPlayerPedEntity::RenderTargeting(CPedEntity* ped)
{
    // The cast below is valid only for player peds, so the type is tested first.
    if (!ped || !ped->IsPlayerType() || !ped->playerData)
        return;
    CPlayerPedEntity* player = static_cast<CPlayerPedEntity*>(ped);
    if (player->freeAimTarget)
        player->DrawFreeAimMarker();
    if (lockOnScoresDisplay)
        player->DrawLockOnScores();
}
