#include <algorithm>
#include <iterator>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/CameraMath.h"
#include "Code/camera/GameCamera.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/PoliceTasks.h"
#include "Code/vehicles/VehicleEntity.h"

using namespace CameraMath;

namespace {

constexpr float kBustedFov = 45.0f;
constexpr int32_t kTargetBone = 3;
constexpr int32_t kArrestTaskType = 1100;
constexpr int32_t kMessageStyle = 2;
constexpr int32_t kMessageMs = 5000;
// Beside the ped: slide and rise per time step, height over the ground.
constexpr float kSlideSpeed = 0.1f;
constexpr float kRiseRate = 0.05f;
constexpr float kGroundClearance = 0.7f;
// Over the shoulder: the most the camera rises per time step.
constexpr float kShoulderRiseLimit = 0.1f;
// From street furniture: the side offset of the drift direction and the drift per time step.
constexpr float kDriftSide = 10.0f;
constexpr float kDriftSpeed = 0.1f;
// The sphere that stops a slide or drift, and how far ahead of the camera it is tested.
constexpr float kContactRadius = 0.4f;
constexpr float kContactAhead = 0.5f;
// An officer's shot comes first above these draws.
constexpr float kVehicleOfficerDraw = 0.65f;
constexpr float kPedOfficerDraw = 0.5f;

// The point looked at and the ped whose scanner is searched for officers; false for a target that is neither a
// ped nor a vehicle.
bool BustedPoint(CWorldEntity* target, CVec3& point, CPedEntity*& scanning)
{
    scanning = nullptr;
    if (IsPed(target)) {
        scanning = static_cast<CPedEntity*>(target);
        scanning->BoneWorldPosition(point, kTargetBone, true);
        return true;
    }
    if (!IsVehicle(target))
        return false;
    CPedEntity* driver = static_cast<CVehicleEntity*>(target)->driver;
    if (driver && driver->IsPlayerType()) {
        scanning = driver;
        driver->BoneWorldPosition(point, kTargetBone, true);
    } else {
        point = target->GetPosition();
    }
    return true;
}

// The officer recorded as arresting the current player.
CPedEntity* RecordedArrester() { return CPlayerRecord::Get(-1).arrestingOfficer; }

// A ped of the scanner that holds the current player at gunpoint.
bool ArrestsPlayer(const CWorldEntity* e)
{
    if (!IsPed(e))
        return false;
    const CPedEntity* officer = static_cast<const CPedEntity*>(e);
    const CTask* task = officer->mind ? officer->mind->taskManager.FindCurrentTaskOfType(kArrestTaskType) : nullptr;
    return task && static_cast<const CTaskSimpleArrestPed*>(task)->target == CPlayerRecord::GetPed(-1);
}

using OfficerShot = bool (CCameraView::*)(CWorldEntity*, CPedEntity*, const CVec3&, CVec3&);

// Kinds 2 and 3: placed with the recorded officer, or else with the first officer of the scanner for whom the
// shot can be placed.
bool PlaceWithOfficer(CCameraView& view, OfficerShot shot, CPedEntity* arrester, CPedEntity* scanning,
                      const CVec3& point, CVec3& wanted, CPedEntity*& used)
{
    used = nullptr;
    if (arrester) {
        if (!(view.*shot)(view.targetEntity, arrester, point, wanted))
            return false;
        used = arrester;
        return true;
    }
    if (!scanning || !scanning->mind)
        return false;
    for (CWorldEntity* e : scanning->mind->pedScanner.entities) {
        if (!ArrestsPlayer(e))
            continue;
        CPedEntity* officer = static_cast<CPedEntity*>(e);
        if ((view.*shot)(view.targetEntity, officer, point, wanted)) {
            used = officer;
            return true;
        }
    }
    return false;
}

// The camera at the wanted point kept in sight of the point, looking at it with a level up.
void PlaceLookingAt(CCameraView& view, const CVec3& wanted, const CVec3& point)
{
    view.source = wanted;
    CGameCamera::KeepTargetVisible(wanted, point, view.source, view.fov);
    view.target = point;
    view.front = point - view.source;
    view.RebuildUp();
    view.up.MakeUnit();
}

// The camera stays where it is, still kept in sight of the point; front and up are left as they are.
void Hold(CCameraView& view, const CVec3& point)
{
    const CVec3 wanted = view.source;
    CGameCamera::KeepTargetVisible(wanted, point, view.source, view.fov);
    view.target = point;
}

bool Blocked(const CWorldEntity* target, const CVec3& centre)
{
    return CWorldGrid::FindSphereContact(target, true, true, false, true, false, false, centre.x, centre.y, centre.z,
                                         kContactRadius) != nullptr;
}

void HideTarget(CWorldEntity* target) { target->m_flags &= ~static_cast<uint64_t>(ENTITY_FLAG_VISIBLE); }

// The first frame: the message, then the kinds in order until one is placed. Without one the view keeps its last
// placement and the next frame tries again.
bool StartBustedShot(CCameraView& view, const CVec3& point, CPedEntity* scanning, CPedEntity* arrester)
{
    static constexpr int32_t kVehicleOfficerFirst[] = {2, 8, 3, 2};
    static constexpr int32_t kVehicleOrder[] = {8, 3, 2};
    static constexpr int32_t kPedOfficerFirst[] = {1, 2, 3, 2, 8};
    static constexpr int32_t kPedOrder[] = {1, 3, 2, 8};

    bustedShotKind = 0;
    const bool vehicle = IsVehicle(view.targetEntity);
    const bool officerFirst =
        arrester && GameRandomUnit() > (vehicle ? kVehicleOfficerDraw : kPedOfficerDraw);
    const int32_t* first = nullptr;
    const int32_t* last = nullptr;
    if (vehicle) {
        first = officerFirst ? std::begin(kVehicleOfficerFirst) : std::begin(kVehicleOrder);
        last = officerFirst ? std::end(kVehicleOfficerFirst) : std::end(kVehicleOrder);
    } else {
        first = officerFirst ? std::begin(kPedOfficerFirst) : std::begin(kPedOrder);
        last = officerFirst ? std::end(kPedOfficerFirst) : std::end(kPedOrder);
    }

    if (!CScreenMessages::bigMessages[kMessageStyle][0].text)
        CScreenMessages::ShowBigMessage(CTextTable::Lookup("BUSTED"), kMessageMs, kMessageStyle);

    CVec3 wanted(0.0f, 0.0f, 0.0f);
    for (const int32_t* kind = first; kind != last; ++kind) {
        CGameCamera::ReleaseEntity(bustedArrester);
        CPedEntity* used = nullptr;
        bool placed = false;
        switch (*kind) {
        case 1:
            bustedShotStart = CFrameClock::gameTimeMs;
            if (view.BustedHeadShot(arrester, true)) {
                HideTarget(view.targetEntity);
                bustedShotKind = 1;
                view.resetPending = false;
                return true;
            }
            break;
        case 2:
            placed = PlaceWithOfficer(view, &CCameraView::BustedOverShoulder, arrester, scanning, point, wanted, used);
            break;
        case 3:
            placed = PlaceWithOfficer(view, &CCameraView::BustedBesidePed, arrester, scanning, point, wanted, used);
            break;
        default:
            placed = view.BustedFromStreetFurniture(point, wanted);
            break;
        }
        if (!placed)
            continue;
        if (used)
            CGameCamera::SetEntity(bustedArrester, used);
        bustedShotKind = *kind == 3 ? 3 + GameRandomBelow(5) : *kind;
        break;
    }
    if (bustedShotKind == 0)
        return true;
    PlaceLookingAt(view, wanted, point);
    view.resetPending = false;
    return true;
}

} // namespace

bool CCameraView::ProcessBustedView()
{
    CVec3 point(0.0f, 0.0f, 0.0f);
    CPedEntity* scanning = nullptr;
    if (!BustedPoint(targetEntity, point, scanning))
        return false;
    fov = kBustedFov;
    CPedEntity* arrester = RecordedArrester();
    if (resetPending)
        return StartBustedShot(*this, point, scanning, arrester);

    const float step = CFrameClock::timeStep;
    switch (bustedShotKind) {
    case 1:
        HideTarget(targetEntity);
        return BustedHeadShot(arrester, false);
    case 2: {
        if (!IsPed(bustedArrester))
            break;
        CVec3 wanted;
        if (!BustedOverShoulder(targetEntity, static_cast<CPedEntity*>(bustedArrester), point, wanted))
            break;
        wanted.z = std::min(wanted.z, source.z + kShoulderRiseLimit * step);
        PlaceLookingAt(*this, wanted, point);
        return true;
    }
    case 4:
    case 5:
    case 6:
    case 7: {
        front = Unit(point - source);
        up = CVec3(0.0f, 0.0f, 1.0f);
        CVec3 right = Unit(CVec3::Cross(front, up));
        if (bustedShotKind >= 6)
            right = right * -1.0f;
        if (Blocked(targetEntity, source + right * kContactAhead))
            break;
        CVec3 wanted = source + right * (kSlideSpeed * step);
        if (bustedShotKind == 5 || bustedShotKind == 7) {
            wanted.z += kRiseRate * step;
        } else {
            uint8_t found = 0;
            const float ground = CWorldGrid::GroundHeightBelow(&found, nullptr, wanted.x, wanted.y, wanted.z);
            if (found)
                wanted.z = ground + kGroundClearance;
        }
        PlaceLookingAt(*this, wanted, point);
        return true;
    }
    case 8: {
        const CVec3 flat(point.x - source.x, point.y - source.y, 0.0f);
        front = Unit(flat);
        up = CVec3(0.0f, 0.0f, 1.0f);
        const CVec3 right = Unit(CVec3::Cross(front, up));
        front = Unit(flat + right * kDriftSide);
        if (Blocked(targetEntity, source + front * kContactAhead))
            break;
        PlaceLookingAt(*this, source + front * (kDriftSpeed * step), point);
        return true;
    }
    default:
        break;
    }
    Hold(*this, point);
    return true;
}
