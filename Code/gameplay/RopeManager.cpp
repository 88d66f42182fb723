/*
 * Simulates a fixed set of hanging ropes, each a chain of points with an optional hook object at
 * its end that can pick up peds, vehicles or objects. A caller holds a rope's top by attaching it
 * again before each update, because the update clears the held mark when it ends. One update moves
 * the free points, applies the winding input, ties the chain to the hook and its load, and then
 * handles release, pick-up and removal. The hook is an entity the rope creates and deletes, while
 * load and owner are merely referenced. Drawing reads the resulting points and changes nothing in
 * them.
 */
#include "Code/gameplay/RopeManager.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgRenderState.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// Index of the last point and also the number of segments, since a chain of kPoints points has one
// segment fewer.
constexpr int32_t kLast = CRope::kPoints - 1;
constexpr float kFallRate = 0.0015f;
constexpr float kPointFall = 0.15f;
constexpr float kDamping = 0.8f;
constexpr float kGroundGap = 0.3f;
constexpr float kMinExtension = 0.01f;
constexpr float kMaxExtension = 0.9f;
constexpr float kMaxVehicleRopeExtension = 0.84f;
constexpr float kPickUpRange = 2.5f;
constexpr int32_t kRelaxPasses = 6;
constexpr int32_t kWindEvent = 104;

// Touch widgets of the crane controls.
constexpr int32_t kWidgetCraneLower = 44;
constexpr int32_t kWidgetCraneRaise = 45;
constexpr int32_t kWidgetMagnetLower = 46;
constexpr int32_t kWidgetMagnetRaise = 47;

constexpr int32_t kHeliKind = 3;
constexpr int32_t kMotorbikeKind = 9;
constexpr int32_t kMiniMagnetVehicle = 564;
constexpr int32_t kLightDragVehicle = 428;
constexpr int32_t kPickableModelA = 539;
constexpr int32_t kPickableModelB = 473;

// Where the wrecking-ball crane's arm is anchored.
const CVec3 kQuarryAnchor(709.32f, 916.2f, 53.0f);

// Objects the hooks carry, by name; their ids are looked up once the level's models are known.
enum RopeObjectModel : int32_t {
    kContainerRed,
    kContainerYellow,
    kContainerBlue,
    kContainerOpen,
    kBarrel4,
    kQuarryRock1,
    kQuarryRock2,
    kQuarryRock3,
    kDeadTiedCop,
    kBlockPallet,
    kWongDish,
    kRopeObjectModels
};
constexpr const char* kRopeObjectNames[kRopeObjectModels] = {
    "kmb_container_red", "kmb_container_yel", "kmb_container_blue", "kmb_container_open", "barrel4",
    "dyn_quarryrock01",  "dyn_quarryrock02",  "dyn_quarryrock03",   "dead_tied_cop",      "blockpallet",
    "wong_dish",
};
// -1 until looked up; 0 when the level has no such model.
int16_t s_ropeObjectIds[kRopeObjectModels];

// The id is looked up on first use and cached until Init sets it back to -1. A name that is not
// found caches 0, so the search is not repeated on each call.
bool IsRopeObjectModel(int32_t model, RopeObjectModel which)
{
    int16_t& id = s_ropeObjectIds[which];
    if (id < 0) {
        uint16_t found = 0;
        CModelDefStore::FindIdByName(kRopeObjectNames[which], &found);
        id = static_cast<int16_t>(found);
    }
    return CModelIdTable::IsSet(id) && model == id;
}

bool IsContainer(int32_t model)
{
    return IsRopeObjectModel(model, kContainerRed) || IsRopeObjectModel(model, kContainerYellow) ||
           IsRopeObjectModel(model, kContainerBlue) || IsRopeObjectModel(model, kContainerOpen);
}

// Whether a hook of the type carries objects of the model.
bool TypeCarriesObject(int32_t type, int32_t model)
{
    switch (type) {
    case 3: return IsRopeObjectModel(model, kWongDish);
    case 4: return IsContainer(model) || IsRopeObjectModel(model, kBarrel4);
    case 6:
        return IsRopeObjectModel(model, kQuarryRock1) || IsRopeObjectModel(model, kQuarryRock2) ||
               IsRopeObjectModel(model, kQuarryRock3) || IsRopeObjectModel(model, kDeadTiedCop);
    case 7: return IsRopeObjectModel(model, kBlockPallet);
    default: return false;
    }
}

// Type 2 is missing because it takes peds. Types 5, 7 and 8 take no vehicles either, and type 5
// carries no objects, so its hook picks up nothing.
bool TypeCarriesVehicles(int32_t type) { return type == 1 || type == 3 || type == 4 || type == 6; }

// Returns -1 for types without a hook, such as the script ropes' type 8.
int32_t HookModel(int32_t type)
{
    switch (type) {
    case 1: case 4: case 6: case 7: return CModelIdTable::ids[CModelIdTable::IndusMagnet];
    case 2: return CModelIdTable::ids[CModelIdTable::PlayerHarness];
    case 3: return CModelIdTable::ids[CModelIdTable::MiniMagnet];
    case 5: return CModelIdTable::ids[CModelIdTable::DynWrekingBall];
    default: return -1;
    }
}

float LengthOfType(int32_t type)
{
    switch (type) {
    case 3: return 10.0f;
    case 4: return 50.0f;
    case 5: case 6: case 7: return 68.0f;
    default: return 20.0f;
    }
}

bool Touched(int32_t widget) { return CTouchControls::IsWidgetTouched(widget, nullptr, 1); }

// A crane input of the active device on the pad's button scale (0..255).
float CraneInput(int32_t mapping)
{
    float value = 0.0f;
    return CInputDevices::IsActionDown(mapping, &value) ? value * 255.0f : 0.0f;
}

// Falls back to straight down for coinciding points, which avoids a division by zero and still
// gives callers a unit vector.
CVec3 RopeDirection(const CVec3& from, const CVec3& to)
{
    CVec3 d = to - from;
    const float length = d.Length();
    return length > 0.0f ? d / length : CVec3(0.0f, 0.0f, -1.0f);
}

// Puts `point` exactly `length` from `anchor`, keeping its direction (straight down when the two coincide).
CVec3 AtDistance(const CVec3& anchor, const CVec3& point, float length)
{
    return anchor + RopeDirection(anchor, point) * length;
}

// Turns the entity's up axis a tenth of the way towards `up`, keeping its axes square.
void TurnTowards(CPhysicalEntity* entity, const CVec3& up)
{
    CPlacementMatrix& m = entity->GetFullMatrix();
    CVec3 newUp = m.up + (up - m.up) * 0.1f;
    // A blend without length has no direction, so the entity keeps its old axes.
    if (newUp.LengthSquared() <= 0.0f)
        return;
    newUp.MakeUnit();
    CVec3 right = CVec3::Cross(m.forward, newUp);
    // When forward is nearly parallel to the new up, their cross product is too short to give a
    // usable right axis, and the turn is skipped.
    if (right.LengthSquared() < 1e-8f)
        return;
    right.MakeUnit();
    m.right = right;
    // Forward is rebuilt from the other two axes, because the old one need not be square to the
    // new up.
    m.forward = CVec3::Cross(newUp, right);
    m.up = newUp;
}

} // namespace

// Blanks the slots without deleting hooks or untracking references, which is RemoveRope's work.
// The model ids go back to -1 so that they are looked up again for the current level.
void CRopeManager::Init()
{
    for (CRope& r : ropes)
        r = CRope{};
    craneMode = 0;
    for (int16_t& id : s_ropeObjectIds)
        id = -1;
}

void CRopeManager::RemoveAll()
{
    for (int32_t i = 0; i < kRopes; ++i)
        RemoveRope(i);
}

// Creates a rope for the id or, if it has one, takes hold of its top again. In the second case
// just the top position and the fixed count are taken over; type, owner, length and release time
// keep their first values. Returns 0 when no slot is free, otherwise 1.
int32_t CRopeManager::AttachRope(uintptr_t id, int32_t type, bool timedRelease, int32_t fixedCount, bool groundClamp,
                                 CWorldEntity* owner, uint32_t releaseDelayMs, float x, float y, float z)
{
    const CVec3 top(x, y, z);
    // Points 0 to fixedCount sit together at the top and the rest hang free. The clamp keeps the
    // index within the chain.
    const uint8_t fixed = static_cast<uint8_t>(std::clamp(fixedCount, 0, kLast));
    int32_t index = FindRopeForEntity(id);
    if (index >= 0) {
        CRope& r = ropes[index];
        r.flags |= CRope::kTopHeld;
        r.fixedCount = fixed;
        for (int32_t n = 0; n <= fixed; ++n) {
            r.points[n] = top;
            r.velocities[n] = CVec3(0.0f, 0.0f, 0.0f);
        }
    } else {
        for (index = 0; index < kRopes && ropes[index].type != 0; ++index) {
        }
        if (index == kRopes)
            return 0;
        CRope& r = ropes[index];
        r = CRope{};
        r.id = id;
        // Type 0 marks a free slot, so a type of 0 or less is stored as 8, a plain rope without a
        // hook.
        r.type = static_cast<uint8_t>(type > 0 ? type : 8);
        r.flags = static_cast<uint8_t>(CRope::kTopHeld | (groundClamp ? CRope::kGroundClamp : 0));
        r.groundHeight = 0.0f;
        r.extension = owner && owner->GetType() == ENTITY_TYPE_VEHICLE ? kMaxExtension : 0.5f;
        r.regrabDelay = 0;
        RetargetRef(r.owner, owner);
        // A release time of 0 means the top does not fall by itself.
        r.releaseTime = timedRelease ? CFrameClock::gameTimeMs + releaseDelayMs : 0;
        r.fixedCount = fixed;
        r.totalLength = LengthOfType(r.type);
        r.segmentLength = r.totalLength / static_cast<float>(kLast);
        // A new rope starts straight down and at rest, with all points one segment apart. The
        // points up to fixedCount are gathered at the top by the next attach call.
        for (int32_t n = 0; n < CRope::kPoints; ++n) {
            r.points[n] = CVec3(x, y, z - r.segmentLength * static_cast<float>(n));
            r.velocities[n] = CVec3(0.0f, 0.0f, 0.0f);
        }
    }
    // Runs on every attach: it does nothing once a hook exists, and tries again if the hook could
    // not be created earlier.
    CreateHook(index);
    return 1;
}

// Script ropes take ids from 100 upwards, and the counter moves on just when a rope was made. With
// no one attaching it again, the rope drops after kScriptRopeFallMs. Returns -1 when all slots are
// taken.
int32_t CRopeManager::CreateScriptRope(const CVec3& point)
{
    const int32_t id = 100 + scriptRopeCounter;
    if (!AttachRope(static_cast<uintptr_t>(id), 8, true, 0, false, nullptr, kScriptRopeFallMs, point.x, point.y,
                    point.z))
        return -1;
    ++scriptRopeCounter;
    return id;
}

void CRopeManager::CreateHook(int32_t rope)
{
    CRope& r = ropes[rope];
    if (r.hook || r.type < 1 || r.type > 7)
        return;
    const int32_t model = HookModel(r.type);
    // Without its model the rope goes on with no hook; FollowHook and PickUp both test for that.
    if (!CModelIdTable::IsSet(model))
        return;
    CObjectEntity* hook = CObjectEntity::Create(model);
    if (!hook)
        return;
    hook->SetPosition(r.points[kLast]);
    // The kRopeHook mark keeps other ropes from picking this hook up as a load.
    hook->m_flags |= kRopeHook | ENTITY_FLAG_USES_COLLISION;
    hook->m_physicalFlags = (hook->m_physicalFlags & ~PHYS_FIXED) | PHYS_AFFECTED_BY_GRAVITY;
    CWorldGrid::AddEntity(hook);
    RetargetRef(r.hook, hook);
    UntrackRef(r.held);
    r.regrabDelay = 0;
}

// AttachRope zeroes this velocity, so within a frame it has to be set after attaching and before
// the update. Point 1 takes a share of it when no further points are fixed at the top.
void CRopeManager::SetTopVelocity(uintptr_t id, float vx, float vy, float vz)
{
    const int32_t index = FindRopeForEntity(id);
    if (index >= 0)
        ropes[index].velocities[0] = CVec3(vx, vy, vz);
}

bool CRopeManager::GetRopePoint(uintptr_t id, CVec3& position, CVec3* velocity, float fraction)
{
    const int32_t index = FindRopeForEntity(id);
    if (index < 0)
        return false;
    const CRope& r = ropes[index];
    // A fraction of 1 is read as 0.999, just short of the end, so that point n + 1 exists for the
    // interpolation.
    const float along = std::clamp(fraction, 0.0f, 0.999f) * static_cast<float>(kLast);
    const int32_t n = std::min(static_cast<int32_t>(along), kLast - 1);
    const float t = along - static_cast<float>(n);
    position = r.points[n] + (r.points[n + 1] - r.points[n]) * t;
    // The position is interpolated, but the velocity is that of the lower point of the segment.
    if (velocity)
        *velocity = r.velocities[n + 1];
    return true;
}

int32_t CRopeManager::FindRopeForEntity(uintptr_t id)
{
    for (int32_t i = 0; i < kRopes; ++i)
        if (ropes[i].type != 0 && ropes[i].id == id)
            return i;
    return -1;
}

bool CRopeManager::IsEntityHeld(const CWorldEntity* entity)
{
    // Ropes without a load hold a null reference, so a null entity would otherwise count as held.
    if (!entity)
        return false;
    for (const CRope& r : ropes)
        if (r.type != 0 && r.held == entity)
            return true;
    return false;
}

void CRopeManager::ReleaseAttached(int32_t rope)
{
    if (rope < 0 || rope >= kRopes)
        return;
    CRope& r = ropes[rope];
    if (r.held) {
        r.held->m_flags &= ~(kCarriedByRope | kTurnedByRope);
        UntrackRef(r.held);
    }
    // Take switched the hook's collision off while it carried something; an empty hook needs it
    // back.
    if (r.hook)
        r.hook->m_flags |= ENTITY_FLAG_USES_COLLISION;
    // Keeps PickUp, which runs right after a release in the same update, from catching the same
    // body again at once. UpdateRope counts the delay down by one per call.
    r.regrabDelay = kRegrabFrames;
}

void CRopeManager::RemoveRope(int32_t rope)
{
    if (rope < 0 || rope >= kRopes || ropes[rope].type == 0)
        return;
    CRope& r = ropes[rope];
    if (r.held) {
        r.held->m_flags &= ~(kCarriedByRope | kTurnedByRope);
        UntrackRef(r.held);
    }
    // The pointer is kept in a local so the slot's reference can be untracked first. The hook then
    // leaves the world grid before it is deleted, so the grid keeps no pointer to freed memory.
    if (CObjectEntity* hook = r.hook) {
        UntrackRef(r.hook);
        CWorldGrid::RemoveEntity(hook);
        delete hook;
    }
    UntrackRef(r.owner);
    // Blanking the slot sets the type to 0 and makes it free for AttachRope.
    r = CRope{};
}

float CRopeManager::TotalLength(uintptr_t id)
{
    const int32_t index = FindRopeForEntity(id);
    return index >= 0 ? ropes[index].totalLength : 0.0f;
}

float CRopeManager::Query(int32_t rope, int32_t what)
{
    if (rope < 0 || rope >= kRopes || ropes[rope].type == 0)
        return 0.0f;
    const CRope& r = ropes[rope];
    if (what == kQueryLength)
        return r.extension;
    const float wound = std::floor(r.extension * static_cast<float>(CRope::kPoints));
    return r.extension * r.totalLength - wound * r.segmentLength;
}

void CRopeManager::UpdateAll()
{
    for (int32_t i = 0; i < kRopes; ++i)
        if (ropes[i].type != 0)
            UpdateRope(i);
}

// Works from the top down: each free point follows the one above it, which has already moved.
// Winding and hook handling come after the swing, so the hook's pull corrects the points of this
// same update.
void CRopeManager::UpdateRope(int32_t index)
{
    CRope& r = ropes[index];
    const float dt = CFrameClock::timeStep;

    // An unheld top falls once its release time has passed (0: never, so a crane whose owner misses a frame keeps
    // its rope); the wound-in points go with it.
    if (!(r.flags & CRope::kTopHeld) && r.releaseTime != 0 && CFrameClock::gameTimeMs > r.releaseTime) {
        // The speed adds up from one update to the next, since nothing sets it back while the top
        // is not held. At a time step of 1, the top falls at 0.015 after ten updates.
        r.velocities[0].z -= kFallRate * dt;
        r.points[0] += r.velocities[0] * dt;
        for (int32_t n = 1; n <= r.fixedCount; ++n) {
            r.points[n] = r.points[0];
            r.velocities[n] = r.velocities[0];
        }
    }

    if (r.flags & CRope::kGroundClamp) {
        // The ground is probed on one frame in eight, below the rope's end but starting from the
        // height of its top. If nothing is found, the last height stays in use.
        if (CFrameClock::frameCounter % 8 == 2) {
            uint8_t found = 0;
            const float ground =
                CWorldGrid::GroundHeightBelow(&found, nullptr, r.points[kLast].x, r.points[kLast].y, r.points[0].z);
            if (found)
                r.groundHeight = ground;
        }
        // Under a large load the hook sets the floor. With the hook at height 20, groundHeight
        // becomes 19.5 and the gap of 0.3 keeps the free points from dropping below 19.8 before
        // the spacing step.
        if (r.held && r.hook && (r.held->IsVehicle() || IsContainer(r.held->m_modelIndex)))
            r.groundHeight = r.hook->GetPosition().z - 0.5f;
    }

    // The free points swing under gravity at a fixed spacing.
    const float k = std::pow(kDamping, dt);
    for (int32_t n = r.fixedCount + 1; n < CRope::kPoints; ++n) {
        const CVec3 old = r.points[n];
        CVec3& v = r.velocities[n];
        // The random push runs from -0.008 to 0.007 on each axis, so a hanging rope does not stay
        // perfectly still.
        v.x += static_cast<float>((GameRandom() & 15) - 8) * 0.001f;
        v.y += static_cast<float>((GameRandom() & 15) - 8) * 0.001f;
        v = r.velocities[n - 1] * (1.0f - k) + v * k;
        CVec3 p = old + v * dt;
        // The fall is applied to the position, not the velocity. It reaches the velocity below,
        // which is derived from the distance really moved.
        p.z -= kPointFall * dt;
        if (r.flags & CRope::kGroundClamp)
            p.z = std::max(p.z, r.groundHeight + kGroundGap);
        // Restoring the spacing comes last, so segment length takes priority over the ground
        // clamp.
        r.points[n] = AtDistance(r.points[n - 1], p, r.segmentLength);
        // A time step of 0 leaves the velocity alone, as the division would have no finite result.
        if (dt > 0.0f)
            v = (r.points[n] - old) / dt;
    }

    if (IsDrivenByPad(r))
        Wind(r);
    FollowHook(r);

    // Releasing and counting down exclude each other, so a fresh delay starts at its full value.
    if (r.held && ShouldLetGo(r))
        ReleaseAttached(index);
    else if (r.regrabDelay > 0)
        --r.regrabDelay;
    PickUp(r);

    // An unheld rope that has dropped below the limit is removed together with its hook. The
    // return skips work on the slot that was just blanked.
    if (!(r.flags & CRope::kTopHeld) && r.points[0].z < kRemoveBelowZ) {
        RemoveRope(index);
        return;
    }
    // The hold lasts for one update. Without a new AttachRope call, the top counts as let go and
    // falls once its release time has passed.
    r.flags &= static_cast<uint8_t>(~CRope::kTopHeld);
}

// Types 1 to 3 react to the player whenever they exist; types 4 to 7 just while the matching crane
// mode is on. The modes do not follow the type order: type 7 goes with mode 3 and type 6 with mode
// 4.
bool CRopeManager::IsDrivenByPad(const CRope& rope)
{
    switch (rope.type) {
    case 1: case 2: case 3: return true;
    case 4: return craneMode == 1;
    case 5: return craneMode == 2;
    case 7: return craneMode == 3;
    case 6: return craneMode == 4;
    default: return false;
    }
}

// Changes just the extension. How many points hang free is set by the fixedCount passed to
// AttachRope.
void CRopeManager::Wind(CRope& r)
{
    const float dt = CFrameClock::timeStep;
    const float before = r.extension;
    if (r.type >= 4) {
        if (craneLowerOn)
            r.extension += Touched(kWidgetCraneLower) ? 0.00255f * dt
                                                      : CraneInput(MAPPING_CRANE_DOWN) * dt * 0.00001f;
        if (craneRaiseOn)
            r.extension -= Touched(kWidgetCraneRaise) ? 0.00255f * dt : CraneInput(MAPPING_CRANE_UP) * dt * 0.00001f;
        // The sound is reported while the extension changes and has not reached its end. Lowering
        // and raising equally at once cancel out and stay silent.
        const bool away = (r.extension > before && r.extension < kMaxExtension) ||
                          (r.extension < before && r.extension > kMinExtension);
        if (away && r.owner)
            CAudioSystem::ReportMissionSoundOnEntityLevel(kWindEvent, r.owner, 0.0f, 1.0f);
    } else {
        CPedEntity* player = CPlayerRecord::GetPed(-1);
        CVehicleEntity* vehicle = player && player->IsInVehicle() ? player->vehicle : nullptr;
        int32_t v = CControlPad::ForPlayer(0)->GetVehiclePartUpDown(vehicle != nullptr, vehicle, false, 0.0f);
        // In a helicopter a touched widget replaces the pad value with a full 128 either way,
        // lowering being negative.
        if (vehicle && vehicle->vehicleKind == kHeliKind) {
            if (Touched(kWidgetMagnetLower))
                v = -128;
            else if (Touched(kWidgetMagnetRaise))
                v = 128;
        }
        // Each direction has its own permission. A value of -128 at a time step of 1 adds 0.00128
        // to the extension.
        if ((v < 0 && craneLowerOn) || (v > 0 && craneRaiseOn))
            r.extension += static_cast<float>(v) * dt * -0.00001f;
        // Applied even without input, so a vehicle's rope of these types, which starts at 0.9, is
        // brought to 0.84 on its first update.
        r.extension = std::min(r.extension, kMaxVehicleRopeExtension);
    }
    r.extension = std::clamp(r.extension, kMinExtension, kMaxExtension);
}

// Bends the free part of the chain so that its end meets the target, and reports whether the
// target is at or beyond the rope's reach. With 10 units of free rope and a target 12 away, the
// end goes to 10 along that direction and the result is true.
bool CRopeManager::PullEndTowards(int32_t rope, const CVec3& target)
{
    CRope& r = ropes[rope];
    const int32_t first = r.fixedCount;
    const CVec3 anchor = r.points[first];
    const float freeLength = static_cast<float>(kLast - first) * r.segmentLength;
    CVec3 goal = target;
    const bool taut = (target - anchor).Length() >= freeLength;
    if (taut)
        goal = AtDistance(anchor, target, freeLength);
    // With every point fixed at the top there is nothing to bend; the free length is 0 and the
    // result is true.
    if (first == kLast)
        return taut;
    // Each pass lays the chain back from the goal, then out again from the anchor. Ending at the
    // anchor keeps the top in place and the spacing right, while the end may stop slightly short
    // of the goal; more passes bring it closer.
    for (int32_t pass = 0; pass < kRelaxPasses; ++pass) {
        r.points[kLast] = goal;
        for (int32_t n = kLast - 1; n > first; --n)
            r.points[n] = AtDistance(r.points[n + 1], r.points[n], r.segmentLength);
        for (int32_t n = first + 1; n < CRope::kPoints; ++n)
            r.points[n] = AtDistance(r.points[n - 1], r.points[n], r.segmentLength);
    }
    return taut;
}

// The share of a stretching pull that goes to the owner. A mass of 1500 gives 0.06 + 0.1625 =
// 0.2225, and the cap of 0.5 is reached at a mass of about 4062. An empty hook counts 0.06.
float CRopeManager::DragWeight(const CPhysicalEntity* held)
{
    if (!held)
        return 0.06f;
    if (held->IsVehicle() && held->m_modelIndex == kLightDragVehicle)
        return 0.14125f;
    return std::min(0.06f + held->m_mass * 0.000108333f, 0.5f);
}

CVec3 CRopeManager::TopPointOf(CWorldEntity* entity)
{
    const CVec3 position = entity->GetPosition();
    const CCollisionShape* shape = entity->GetCollisionShape();
    if (!shape)
        return position;
    // An entity without a matrix is treated as upright. Without a collision shape, the position
    // itself serves as the top.
    const CVec3 up = entity->m_matrix ? entity->m_matrix->up : CVec3(0.0f, 0.0f, 1.0f);
    return position + up * shape->box.max.z;
}

void CRopeManager::FollowHook(CRope& r)
{
    if (!r.hook)
        return;
    // The index comes from the address, so r has to be an element of ropes and not a copy.
    const int32_t index = static_cast<int32_t>(&r - ropes);
    // The chain is bent towards the hook in either case; the hook and the velocities are corrected
    // just when the rope is taut.
    if (PullEndTowards(index, r.hook->GetPosition())) {
        r.hook->SetPosition(r.points[kLast]);
        // The part of the carried body's velocity that would stretch the rope is taken off it; the owner is pulled
        // towards the load by its share.
        CPhysicalEntity* body = r.held ? r.held : static_cast<CPhysicalEntity*>(r.hook);
        const CVec3 along = RopeDirection(r.points[r.fixedCount], r.points[kLast]);
        const float stretch = CVec3::Dot(body->moveSpeed, along);
        // A negative value means the body is moving towards the anchor, which a rope does not
        // resist.
        if (stretch > 0.0f) {
            const CVec3 correction = along * stretch;
            const float w = DragWeight(r.held);
            // With an outward speed of 1 and a weight of 0.2225, the body loses 0.7775 and the
            // owner gains 0.2225, so both move outward alike if the owner was at rest along the
            // rope.
            body->moveSpeed -= correction * (1.0f - w);
            if (CPhysicalEntity* owner = AsPhysical(r.owner))
                owner->moveSpeed += correction * w;
        }
    }
    // The load is turned to hang along the rope, and the hook then sits on its top. That position
    // is what pulls the chain in the next update.
    if (r.held) {
        TurnTowards(r.held, RopeDirection(r.points[kLast], r.points[r.fixedCount]));
        r.hook->SetPosition(TopPointOf(r.held));
    }
}

// The caller must have checked that something is held. A load goes by its own flag, when it is a
// motorbike that has a driver, or when the player presses release on a rope under control with
// dropping enabled.
bool CRopeManager::ShouldLetGo(const CRope& r)
{
    if (r.held->m_flags & kLetGoFlag)
        return true;
    if (r.held->IsVehicle()) {
        const CVehicleEntity* v = static_cast<const CVehicleEntity*>(r.held);
        if (v->vehicleKind == kMotorbikeKind && v->driver)
            return true;
    }
    return IsDrivenByPad(r) && craneDropOn && CControlPad::ForPlayer(0)->IsCraneReleasePressed();
}

void CRopeManager::PickUp(CRope& r)
{
    if (r.held || r.regrabDelay != 0 || !r.hook)
        return;
    const CVec3 hookTop = TopPointOf(r.hook);
    const float rangeSq = kPickUpRange * kPickUpRange;
    auto inRange = [&](const CVec3& p) { return (p - hookTop).LengthSquared() <= rangeSq; };

    if (r.type == 2 && CEntityPools::ms_pedPool) {
        for (int32_t i = 0; i < CEntityPools::ms_pedPool->m_count; ++i) {
            CPedEntity* ped = static_cast<CPedEntity*>(CEntityPools::PedAt(i));
            // The player, the dead, peds in vehicles and peds on another rope are passed over.
            if (!ped || ped->IsPlayerType() || ped->pedState == PED_DEAD || ped->IsInVehicle() ||
                IsEntityHeld(ped))
                continue;
            const CVec3 top = TopPointOf(ped);
            if (inRange(top)) {
                Take(r, ped, top);
                return;
            }
        }
        return;
    }

    if (TypeCarriesVehicles(r.type) && CEntityPools::ms_vehiclePool) {
        for (int32_t i = CEntityPools::ms_vehiclePool->m_count - 1; i >= 0; --i) {
            CVehicleEntity* v = static_cast<CVehicleEntity*>(CEntityPools::VehicleAt(i));
            // Skipping the owner keeps a vehicle from lifting itself with its own hook.
            if (!v || v == r.owner || v->GetStatus() == VEHICLE_STATUS_WRECKED || IsEntityHeld(v))
                continue;
            const bool liftable = v->physicsClass == 0 || v->physicsClass == 1 ||
                                  (v->vehicleKind == kMotorbikeKind && !v->driver) ||
                                  v->m_modelIndex == kPickableModelA || v->m_modelIndex == kPickableModelB;
            // Type 3 takes a single vehicle model, and that model must still pass the test above.
            if (!liftable || (r.type == 3 && v->m_modelIndex != kMiniMagnetVehicle))
                continue;
            const CVec3 top = TopPointOf(v);
            if (inRange(top)) {
                Take(r, v, top);
                return;
            }
        }
    }

    if (!CEntityPools::ms_objectPool)
        return;
    for (int32_t i = 0; i < CEntityPools::ms_objectPool->m_count; ++i) {
        CObjectEntity* o = static_cast<CObjectEntity*>(CEntityPools::ObjectAt(i));
        if (!o || o == r.hook || (o->m_flags & kRopeHook) || !TypeCarriesObject(r.type, o->m_modelIndex) ||
            IsEntityHeld(o))
            continue;
        if (r.type == 6 && o->attachedTo)
            continue;
        const CVec3 top = TopPointOf(o);
        if (!IsContainer(o->m_modelIndex)) {
            if (inRange(top)) {
                Take(r, o, top);
                return;
            }
            continue;
        }
        // A container is caught by the nearest of the middles of its four top edges.
        const CCollisionShape* shape = o->GetCollisionShape();
        const CPlacementMatrix& m = o->GetFullMatrix();
        // Without a shape both halves are 0 and all four points fall on the container's top
        // centre.
        const float halfLength = shape ? shape->box.max.y : 0.0f;
        const float halfWidth = shape ? shape->box.max.x : 0.0f;
        const CVec3 edges[4] = {top + m.forward * halfLength, top - m.forward * halfLength,
                                top + m.right * halfWidth, top - m.right * halfWidth};
        const CVec3* best = nullptr;
        for (const CVec3& e : edges)
            if (!best || (e - hookTop).LengthSquared() < (*best - hookTop).LengthSquared())
                best = &e;
        if (inRange(*best)) {
            // The edge decides just whether the container is caught; the hook still goes to the
            // centre of its top.
            Take(r, o, top);
            return;
        }
    }
}

void CRopeManager::Take(CRope& r, CPhysicalEntity* entity, const CVec3& point)
{
    RetargetRef(r.held, entity);
    entity->m_flags |= kCarriedByRope | kTurnedByRope;
    if (entity->IsVehicle() && entity->GetStatus() == VEHICLE_STATUS_ABANDONED)
        entity->SetStatus(VEHICLE_STATUS_PHYSICS);
    // Read before the hook is moved, because the old height is needed for the extension below.
    const float hookZ = r.hook->GetPosition().z;
    r.hook->SetPosition(point);
    // While carrying, the hook sits on the load, so its collision stays off until ReleaseAttached
    // restores it.
    r.hook->m_flags &= ~ENTITY_FLAG_USES_COLLISION;
    // A hook above the catching point takes the extension down by that height plus one segment, as
    // shares of the whole length. On a 20-unit rope, a height of 1 costs 0.05 plus 1 / kLast.
    if (hookZ > point.z && r.totalLength > 0.0f)
        r.extension = std::max(r.extension - ((hookZ - point.z) / r.totalLength + r.segmentLength / r.totalLength),
                               kMinExtension);
}

void CRopeManager::DrawAll()
{
    for (int32_t i = 0; i < kRopes; ++i)
        if (ropes[i].type != 0)
            DrawRope(i);
}

void CRopeManager::DrawRope(int32_t rope)
{
    const CRope& r = ropes[rope];
    // One sphere around point 16 stands in for the whole rope. Both early returns come before any
    // render state is changed.
    if (!CGameCamera::SphereInView(r.points[16], 20.0f))
        return;
    if ((r.points[0] - CGameCamera::GetPosition()).Length2D() >= 120.0f)
        return;

    // Zeroed colours make the line black; an alpha of 128 out of 255 leaves it about half
    // transparent.
    SgIm3DVertex vertices[CRope::kPoints] = {};
    for (int32_t n = 0; n < CRope::kPoints; ++n) {
        vertices[n].position = {r.points[n].x, r.points[n].y, r.points[n].z};
        vertices[n].colour[3] = 128;
    }
    // A line list needs both ends of each segment, so inner points appear twice: 0-1, 1-2, 2-3.
    uint16_t indices[2 * kLast];
    for (int32_t n = 0; n < kLast; ++n) {
        indices[2 * n] = static_cast<uint16_t>(n);
        indices[2 * n + 1] = static_cast<uint16_t>(n + 1);
    }
    SgRenderStateSet(RS_TEXTURE_RASTER, 0);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    // The matching end call belongs to a successful transform, so it is skipped together with the
    // drawing.
    if (SgIm3DTransform(vertices, CRope::kPoints, nullptr, 0)) {
        SgIm3DRenderIndexedPrimitive(SG_PRIM_LINE_LIST, indices, 2 * kLast);
        SgIm3DEnd();
    }
    // The quarry crane gets one more line, from the rope's top to the fixed arm anchor.
    if (r.type == 6) {
        SgIm3DVertex arm[2] = {};
        arm[0].position = {r.points[0].x, r.points[0].y, r.points[0].z};
        arm[1].position = {kQuarryAnchor.x, kQuarryAnchor.y, kQuarryAnchor.z};
        arm[0].colour[3] = arm[1].colour[3] = 128;
        static constexpr uint16_t kArm[2] = {0, 1};
        if (SgIm3DTransform(arm, 2, nullptr, 0)) {
            SgIm3DRenderIndexedPrimitive(SG_PRIM_LINE_LIST, kArm, 2);
            SgIm3DEnd();
        }
    }
    SgRenderStateSet(RS_VERTEX_ALPHA, 0);
}
