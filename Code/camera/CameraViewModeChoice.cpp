/*
 * Picks the camera's view mode for the frame and puts it in place by a cut or a transition.
 * ChooseViewMode drives the work: the ped or vehicle branch writes chosenMode from zoom, zone,
 * garage and weapon state, and the two-player, arrest, death and restore steps may then overwrite
 * it, so the order of these steps is their priority. ChooseForPlayerCamera compares the result
 * with the active view's mode and decides between cut, transition and no change. The steps talk
 * through shared state, mainly chosenMode and the static members of CGameCamera, and several flags
 * there carry over from one call to the next.
 */
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/CameraMath.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/TouchWidget.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/HoldObjectTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/PoliceTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/PostProcessing.h"

using namespace CameraMath;

namespace {
constexpr int32_t kLookRegion = 175;
// Whatever FindCurrentTaskOfType returns for this type is cast to CTaskSimpleArrestPed, so the
// value must stay in step with that class.
constexpr int32_t kArrestTask = 1100;
constexpr int32_t kPedSeekCar = 24;   // the ped walks to a car to get in

bool OneOf(int32_t v, std::initializer_list<int32_t> set)
{
    for (int32_t s : set)
        if (v == s)
            return true;
    return false;
}

// Entering one of these modes with a ped as target is a cut, and leaving one for mode 4 turns the
// ped to face where the view looked.
bool IsHeadOrWeaponView(int32_t m) { return OneOf(m, {7, 8, 16, 34, 39, 40, 41, 42, 43, 45, 46, 51, 52}); }

// With no pad set, as after InitViewModeChoice, player 0's pad is used. Callers still test the
// result for null.
CControlPad* ServedPad() { return CGameCamera::pad ? CGameCamera::pad : CControlPad::ForPlayer(0); }

bool KeyboardActive() { return CInputDevices::GetActiveDeviceKind() == 2; }

// Moves value towards goal by at most step, never past it.
void MoveTowards(float& value, float goal, float step)
{
    // Clamping at the goal lets the value land on it exactly: 0.9 moving to 1.0 with a step of
    // 0.12 ends at 1.0, not 1.02, so it doesn't swing around the goal from frame to frame.
    if (value < goal)
        value = std::fmin(value + step, goal);
    else if (value > goal)
        value = std::fmax(value - step, goal);
}

CVec3 FlatUnit(CVec3 v)
{
    // The height is dropped before normalising, so the result has unit length in the ground plane.
    // The argument is a copy, so the caller's vector stays as it was.
    v.z = 0.0f;
    v.MakeUnit();
    return v;
}

float HeadingOfForward(CWorldEntity* e)
{
    const CVec3& f = e->GetFullMatrix().forward;
    return HeadingOfXY(f.x, f.y);
}

// The alignment behind the player's ped that a restore or a cut to the player asks for.
void AlignBehindPlayerPed()
{
    // The request is raised even when there is no ped; alignHeading then keeps its earlier value.
    CGameCamera::alignBehindTarget = true;
    if (CPedEntity* ped = CPlayerRecord::GetPed(-1))
        CGameCamera::alignHeading = HeadingOfForward(ped);
}

// The ped is aiming: its aiming flag is set or it has a lock-on target.
bool IsAiming(const CPedEntity* ped)
{
    // A null ped counts as not aiming. A ped without player data can still count through its
    // lock-on target.
    return ped && ((ped->playerData && ped->playerData->aimingFlag) || ped->target);
}

// The zone and garage view is over: flag the frame it ended on.
void EndZoneView()
{
    // The ended flag is raised only on the change from active to inactive. ChooseViewMode clears
    // it at its start, so it lasts for one frame, while zoneViewActive has to survive between
    // frames for this test to work.
    if (CGameCamera::zoneViewActive) {
        CGameCamera::zoneViewEnded = true;
        CGameCamera::zoneViewActive = false;
    }
}

// The camera zone the player stands in, when the attribute flag says there is one.
CAttributeZone* PlayerCameraZone()
{
    return CAttributeZones::PlayerInCameraZone2() ? CAttributeZones::FindCameraZoneAtPlayer() : nullptr;
}

// The fixed point behind a garage's door line: 10 behind the doors along minus their right vector and 2 above them;
// without doors, 10 behind the target away from the garage's centre.
CVec3 GarageDoorPoint(const CGarage* garage, const CVec3& target)
{
    CObjectEntity* doors[2] = {};
    const CVec3 centre = CGarage::FindNearestDoors(garage, doors[0], doors[1]);
    CVec3 p = target, r(0.0f, 0.0f, 0.0f);
    int32_t found = 0;
    CVec3 sum(0.0f, 0.0f, 0.0f);
    for (CObjectEntity* door : doors) {
        if (!door)
            continue;
        const CPlacementMatrix& m = door->GetFullMatrix();
        sum += m.position;
        // With two doors the positions are averaged below, but the right vector is simply that of
        // the last door found.
        r = m.right;
        ++found;
    }
    if (found > 0) {
        p = sum * (1.0f / static_cast<float>(found));
    } else {
        r = FlatUnit(target - centre);
        p = target;
    }
    return CVec3(p.x - 10.0f * r.x, p.y - 10.0f * r.y, p.z - 10.0f * r.z + 2.0f);
}

// A free point out from the zone's centre through the target: the first clear of the two lines from the target
// along and against the centre-to-target direction, else the view's source.
CVec3 ZoneFreePoint(const CAttributeZone& zone, const CVec3& target, bool testLines, float& extent, CVec3& centre)
{
    centre = CAttributeZones::ZoneCentre(zone);
    const float ax = std::fabs(static_cast<float>(zone.edge1X)) + std::fabs(static_cast<float>(zone.edge2X));
    const float ay = std::fabs(static_cast<float>(zone.edge1Y)) + std::fabs(static_cast<float>(zone.edge2Y));
    // Absolute values keep edges of opposite sign from cancelling. Edges (10, 0) and (0, 6) give
    // sums 10 and 6 and so an extent of 10; edges (5, 5) and (-5, 5) give 10 on both axes.
    extent = std::fmax(ax, ay);
    const CVec3 u = FlatUnit(target - centre);
    if (testLines) {
        // ZonePoint uses only the direction from the centre to the returned point, so the reach
        // mainly decides what counts as blocked. With an extent of 10 and a target 3 from the
        // centre, this end lies 23 out and the other one 17 out on the opposite side, which flips
        // the side the view stands on.
        const CVec3 ahead = target + u * (2.0f * extent);
        if (CWorldGrid::IsLineClear(target, ahead, true, false, false, false, false))
            return ahead;
        const CVec3 behind = target - u * (2.0f * extent);
        if (CWorldGrid::IsLineClear(target, behind, true, false, false, false, false))
            return behind;
    }
    return CGameCamera::ActiveView().source;
}

// The position the zone view of a zone stands at: outside the zone towards the free point.
CVec3 ZonePoint(const CAttributeZone& zone, const CVec3& target, bool testLines)
{
    float e = 0.0f;
    CVec3 c;
    const CVec3 w = ZoneFreePoint(zone, target, testLines, e, c);
    const CVec3 d = FlatUnit(w - c);
    // An extent of 10 puts the point 0.7 * 10 + 3.75 = 10.75 from the centre. The height is left
    // at 0 and must be filled in by the caller, as both branches do.
    return CVec3(c.x + (0.7f * e + 3.75f) * d.x, c.y + (0.7f * e + 3.75f) * d.y, 0.0f);
}

// Keyboard zoom: a closer or farther release adds its binding's scale; a whole step moves the level.
void KeyboardZoom(float& accumulator, int32_t& level, int32_t lowest)
{
    // Both actions share one accumulator, so partial steps in opposite directions cancel. A scale
    // of 0.5 needs two releases per level. The remainder is dropped after a step: two releases of
    // 0.6 reach 1.2, move one level and start again from 0. Peds pass 1 as the lowest level,
    // vehicles 0.
    if (CInputDevices::IsActionJustReleased(MAPPING_CAMERA_CLOSER)) {
        accumulator += CInputDevices::GetActionScale(MAPPING_CAMERA_CLOSER);
        if (accumulator >= 1.0f) {
            level = std::max(level - 1, lowest);
            accumulator = 0.0f;
        }
    }
    if (CInputDevices::IsActionJustReleased(MAPPING_CAMERA_FARTHER)) {
        accumulator -= CInputDevices::GetActionScale(MAPPING_CAMERA_FARTHER);
        if (accumulator <= -1.0f) {
            level = std::min(level + 1, 3);
            accumulator = 0.0f;
        }
    }
}

// A pinch on the look region: widening lowers the level, narrowing raises it, by one past 125 pixels and two past
// 250, measured from the pinch's start and clamped to 1..3.
void PinchZoom(float& startDistance, int32_t& startZoom, int32_t& level)
{
    const CTouchWidget* region = CTouchControls::GetWidget(kLookRegion);
    if (!region)
        return;
    // A start distance of 0 means no pinch is in progress, which is why callers reset it when the
    // pinch ends. The level is kept too, because the steps below count from it; counting from the
    // current level would move it again on each frame the fingers are held apart.
    if (startDistance == 0.0f) {
        startDistance = region->GetPinchDistance();
        startZoom = level;
    }
    const float d = region->GetPinchDistance() - startDistance;
    if (d > 250.0f)
        level = startZoom - 2;
    else if (d > 125.0f)
        level = startZoom - 1;
    else if (d < -250.0f)
        level = startZoom + 2;
    else if (d < -125.0f)
        level = startZoom + 1;
    // Starting at level 3 with the fingers 260 wider gives 1, and starting at 1 it would give -1
    // and is held at 1. The clamp also applies when the fingers have not moved, so a pinch lifts a
    // vehicle's level 0 to 1.
    level = std::clamp(level, 1, 3);
}

// Whether an officer near the camera's target ped is arresting the player's ped.
bool ArrestingOfficerNear(const CPedEntity* target, const CPedEntity* player)
{
    if (!target || !target->mind)
        return false;
    // The candidates come from the target ped's own scanner list, and the distance is measured
    // from that target, which need not be the player's ped.
    for (CWorldEntity* e : target->mind->pedScanner.entities) {
        if (!IsPed(e))
            continue;
        const CPedEntity* officer = static_cast<const CPedEntity*>(e);
        // An officer without a mind or without a current arrest task is passed over, and so is one
        // arresting somebody other than the player.
        const CTask* task = officer->mind ? officer->mind->taskManager.FindCurrentTaskOfType(kArrestTask) : nullptr;
        if (!task || static_cast<const CTaskSimpleArrestPed*>(task)->target != player)
            continue;
        if ((officer->GetPosition() - target->GetPosition()).Length() < 4.0f)
            return true;
    }
    return false;
}

// The zoom inputs of the ped branch.
void PedZoomInput(CPedEntity* ped)
{
    // While any of these conditions holds the level stays as it was, and a pinch start already
    // stored is not reset either.
    const int32_t wv = CGameCamera::weaponViewMode;
    if (CGameCamera::cinemaBorders || CGameCamera::closeCameraZone ||
        !(CGameCamera::followingPlayer || CGameCamera::focusRequester == 2) || CTwoPlayerGame::IsActive() ||
        !ped->IsLiving() || OneOf(wv, {7, 8, 34, 45, 46, 51, 53, 65}))
        return;
    int32_t& level = CGameCamera::pedZoomLevel;
    // Out-of-range levels wrap before input is read, 4 to 1 and 0 to 3, so the steps below start
    // from 1..3.
    if (level > 3)
        level = 1;
    else if (level < 1)
        level = 3;
    if (KeyboardActive())
        KeyboardZoom(pedKeyZoomAccumulator, level, 1);
    if (CTouchControls::IsWidgetPinched(kLookRegion, 0, 1)) {
        // With this device and binding the pinch distance is ignored and the level goes one closer
        // with wrap-around: 3 to 2, 2 to 1 and 1 to 3. It moves on each call for which the widget
        // reports a pinch.
        if (CInputDevices::GetActiveDeviceKind() == 1 && CInputDevices::IsActionBound(MAPPING_CAMERA_CLOSER))
            level = (level + 1) % 3 + 1;
        else
            PinchZoom(pedPinchStartDistance, pedPinchStartZoom, level);
    } else {
        pedPinchStartDistance = 0.0f;
    }
}

// The ped branch: zoom, distance, zone and garage view, weapon views and the aim shot. True when a camera zone was
// found.
bool ChooseForPed(CPedEntity* target)
{
    // Zoom input must come first, since the distance goal below is looked up from the level it
    // sets.
    PedZoomInput(target);
    // Mode 4 is the fallback; the zone, garage and weapon steps below replace it when they apply.
    chosenMode = 4;

    // Distance.
    CCameraView& view = CGameCamera::ActiveView();
    const int32_t level = CGameCamera::pedZoomLevel;
    // Levels 1, 2 and 3 read entries 0, 1 and 2, and any other level reads the middle entry. The
    // goal is refreshed even while a script or close-camera zone has control, so the distance
    // eases back to the right value afterwards.
    CGameCamera::pedDistanceGoal = view.zoomDistances[level == 3 ? 2 : (level == 1 ? 0 : 1)];
    // Scaling by the time step makes the speed independent of the frame rate. At a time step of 1,
    // a gap of 1.0 closes in nine frames.
    const float s = 0.12f * CFrameClock::timeStep;
    // A scripted distance outranks the close-camera zone, which outranks the zoom level.
    if (CGameCamera::pedDistanceScripted) {
        MoveTowards(CGameCamera::pedDistance, CGameCamera::pedDistanceScriptValue, s);
    } else if (CGameCamera::closeCameraZone) {
        MoveTowards(CGameCamera::pedDistance, 0.5f, s);
    } else {
        MoveTowards(CGameCamera::pedDistance, CGameCamera::pedDistanceGoal, s);
        // At level 3 a goal of 0 is taken at once instead of being eased to.
        if (level == 3 && CGameCamera::pedDistanceGoal == 0.0f)
            CGameCamera::pedDistance = 0.0f;
    }

    // Garage or camera zone.
    const CVec3 at = target->GetPosition();
    CAttributeZone* zone = PlayerCameraZone();
    const bool inGarage = CGarageManager::IsPointNearAnyGarage(at.x, at.y, at.z);
    CGarage* garage = CGameCamera::garageLink[0];
    if (!zone && !inGarage) {
        EndZoneView();
        CGameCamera::fixedViewUsed = false;
    } else {
        // fixedViewUsed acts as a latch: the position is worked out once on entry and held until
        // the player is out of both zone and garage, so the view does not shift as the player
        // moves. A linked garage takes precedence over a zone.
        if (!CGameCamera::fixedViewUsed && CGameCamera::followingPlayer && (zone || garage)) {
            if (garage) {
                CGameCamera::fixedViewPosition = GarageDoorPoint(garage, at);
            } else {
                CVec3 p = ZonePoint(*zone, at, true);
                uint8_t found = 0;
                const float ground = CWorldGrid::GroundHeightBelow(&found, nullptr, at.x, at.y, at.z);
                // With ground at 10 the view stands at 13.1. With no ground found and the ped at 5
                // it stands at 5 - 0.2 + 3.1 = 7.9.
                p.z = (found ? ground : at.z - 0.2f) + 3.1f;
                CGameCamera::fixedViewPosition = p;
            }
            CGameCamera::fixedViewLookAt = CVec3(0.0f, 0.0f, 0.0f);
            CGameCamera::fixedViewUsed = true;
        }
        // Being near a garage is enough to latch a position above, but the view itself starts only
        // in a zone or once IsPlayerInGarage holds, and only while the camera follows the player.
        if ((!zone && !CGarageManager::IsPlayerInGarage()) || !CGameCamera::followingPlayer ||
            !CGameCamera::fixedViewUsed) {
            EndZoneView();
            chosenMode = 4;
        } else if (zone || garage) {
            chosenMode = 15;
            CGameCamera::zoneViewActive = true;
        }
    }

    // Weapon view exit, for each player whose ped exists, with the device queries on that player's slot.
    for (int32_t player = 0; player < 2; ++player) {
        if (player == 1 && !CPlayerRecord::GetPed(1))
            break;
        CInputDevices::currentSlot = player;
        CPedEntity* ped = CPlayerRecord::GetPed(-1);
        const int32_t wv = CGameCamera::weaponViewMode;
        const bool attached = ped && ped->attachedTo;
        // Modes 45, 55 and 65 cannot be left from here, nor can 46 while the ped is attached to
        // something. A mode outside the second list, such as 53, is left only while the ped is
        // aiming.
        if (wv != 0 && wv != 45 && wv != 55 && wv != 65 && !(wv == 46 && attached) &&
            (IsAiming(ped) || OneOf(wv, {7, 8, 34, 45, 46, 51, 65})) && ServedPad() &&
            ServedPad()->WantsLeaveWeaponView())
            CGameCamera::ResetWeaponViewMode();
    }
    // Later input queries in this frame run outside the loop, so the slot must not stay on the
    // second player.
    CInputDevices::currentSlot = 0;

    // Weapon swipe.
    CPedEntity* player = CPlayerRecord::GetPed(-1);
    CControlPad* pad = ServedPad();
    // A swipe counts only when the matching weapon action has no binding. The aiming flag is
    // cleared ahead of the weapon view step, so that step no longer sees it on this frame.
    if (player && !player->attachedTo && pad &&
        ((pad->IsWeaponIconSwipedLeft() && !CInputDevices::IsActionBound(MAPPING_PREV_WEAPON)) ||
         (pad->IsWeaponIconSwipedRight() && !CInputDevices::IsActionBound(MAPPING_NEXT_WEAPON)))) {
        CPlayerPedEntity::DropLockOn(player);
        if (player->playerData)
            player->playerData->aimingFlag = 0;
    }

    // Weapon view.
    const int32_t wv = CGameCamera::weaponViewMode;
    // A camera zone outranks the weapon view, so the fixed view chosen above stands.
    if (wv != 0 && !zone) {
        CWorldEntity* viewTarget = view.targetEntity;
        // Only the low eight bits of the clip count are tested, so 256 would count as empty. A
        // target that is not a ped gives false.
        const bool clip = IsPed(viewTarget) &&
                          (static_cast<CPedEntity*>(viewTarget)->CurrentWeapon().ammoInClip & 0xFF) != 0;
        if (OneOf(wv, {7, 8, 34, 45, 46, 51}) || clip) {
            chosenMode = static_cast<uint16_t>(wv);
            // A ped on its way to a car with nothing in the clip keeps the follow view, except in
            // mode 37.
            if (wv != 37 && player && player->pedState == kPedSeekCar && !clip)
                chosenMode = 4;
        } else if (IsAiming(player) || CInputDevices::IsActionJustReleased(MAPPING_ATTACK)) {
            chosenMode = static_cast<uint16_t>(wv);
            CWorldEntity* lockOn = player ? player->target : nullptr;
            if (chosenMode == 53 && IsPed(lockOn) &&
                !static_cast<CPedEntity*>(lockOn)->IsLiving()) {
                // The wider limit for staying than for entering stops flicker at the edge: with
                // the aim point 3.5 away, a view already in mode 35 stays there, but another view
                // does not switch to it. A running transition also blocks entry.
                const bool already = view.mode == 35;
                const float limit = already ? 4.0f : 3.0f;
                const CVec3 aim = CGameCamera::playerAimPoint;
                const float dx = aim.x - at.x, dy = aim.y - at.y;
                if (std::sqrt(dx * dx + dy * dy) < limit && (!CGameCamera::transitionActive || already))
                    chosenMode = 35;
            }
        }
    }
    if (chosenMode == 35) {
        // The shot's position is fixed on the first frame of mode 35 and held; choosing another
        // mode clears the flag so the next shot gets its own point.
        if (!aimPointDone) {
            const CVec3 toSource = FlatUnit(view.source - at);
            // The point lies 5.6 from the ped towards the current view and 1.15 up. For a ped at
            // (0, 0, 10) with the view along +x it is (5.6, 0, 11.15). If the trace hits something
            // on the way, the hit point is used instead.
            const CVec3 q(at.x + 5.6f * toSource.x, at.y + 5.6f * toSource.y, at.z + 1.15f);
            CCollisionContact hit{};
            CWorldEntity* hitEntity = nullptr;
            CGameCamera::fixedViewPosition =
                CWorldGrid::TraceLine(at, q, hit, hitEntity, true, false, false, true, false) ? hit.point : q;
            CGameCamera::fixedViewLookAt = CVec3(0.0f, 0.0f, 0.0f);
            // The shot has overwritten fixedViewPosition, so releasing the latch makes a later
            // zone or garage view compute its own position again.
            CGameCamera::fixedViewUsed = false;
            aimPointDone = true;
        }
    } else {
        aimPointDone = false;
    }
    return zone != nullptr;
}

// The vehicle branch: trains, zoom, zone and garage view and the follow offset. True when a camera zone was found.
bool ChooseForVehicle(CVehicleEntity* vehicle)
{
    // Trains leave here, before zoom input and offset easing, so the level and offset stay
    // untouched.
    if (vehicle->physicsClass == 6) {
        chosenMode = 3;
        return false;
    }
    bool zoneFound = false;

    // Zoom input.
    int32_t& level = CGameCamera::vehicleZoomLevel;
    CControlPad* pad = ServedPad();
    if (!CGameCamera::cinemaBorders && !CGameCamera::closeCameraZone &&
        (CGameCamera::followingPlayer || CGameCamera::focusRequester == 2) && !CTwoPlayerGame::IsActive()) {
        const int32_t device = CInputDevices::GetActiveDeviceKind();
        if ((device == 0 || device == 1) && pad && pad->IsCameraChangeReleased()) {
            // The level runs back and forth instead of wrapping. With a step of 1, level 3 would
            // become 4, so it turns back to 2 with the step negated; going down, 0 would become
            // -1, so it turns back to 1.
            level += vehicleZoomStep;
            if (level >= 4) {
                level = 2;
                vehicleZoomStep = -vehicleZoomStep;
            } else if (level < 0) {
                level = 1;
                vehicleZoomStep = -vehicleZoomStep;
            }
        }
        // Vehicles may reach level 0, which selects mode 16 further down.
        if (device == 2)
            KeyboardZoom(vehicleKeyZoomAccumulator, level, 0);
        if (level == 0 && CGameCamera::noInVehicleView && pad && pad->IsCameraChangeReleased())
            level = 1;
        if (!CInputDevices::IsActionBound(MAPPING_CAMERA_CLOSER)) {
            if (CTouchControls::IsWidgetPinched(kLookRegion, 0, 1))
                PinchZoom(vehiclePinchStartDistance, vehiclePinchStartZoom, level);
            else
                vehiclePinchStartDistance = 0.0f;
        }
    }

    // Class.
    int32_t physicsClass = vehicle->physicsClass;
    // Only the local copy is changed, so this model gets the garage handling and mode 18 of class
    // 0 instead of mode 22.
    if (physicsClass == 5 && vehicle->m_modelIndex == 460)
        physicsClass = 0;
    if (physicsClass == 5)
        chosenMode = 22;
    if (physicsClass == 0 || physicsClass == 9) {
        // Class 0 reacts to garages alone; only class 9 looks for a camera zone.
        CAttributeZone* zone = physicsClass == 9 ? PlayerCameraZone() : nullptr;
        zoneFound = zone != nullptr;
        const CVec3 at = vehicle->GetPosition();
        const bool inGarage = CGarageManager::IsPointNearAnyGarage(at.x, at.y, at.z);
        CGarage* garage = CGameCamera::garageLink[0];
        if (!zone && !inGarage) {
            EndZoneView();
            CGameCamera::fixedViewUsed = false;
            chosenMode = 18;
        } else {
            // While focusRequester is 2 the latch is ignored and the position is worked out again
            // on each call; otherwise it is held from entry, as for peds.
            if (((!CGameCamera::fixedViewUsed && CGameCamera::followingPlayer) || CGameCamera::focusRequester == 2) &&
                (zone || garage)) {
                if (garage) {
                    CGameCamera::fixedViewPosition = GarageDoorPoint(garage, at);
                } else {
                    // A bike in a camera zone: the zone rule of the ped view, with the line tests only when the
                    // view stands more than 15 from the bike, at the bike's height plus 2.
                    const bool far = (CGameCamera::ActiveView().source - at).Length() > 15.0f;
                    CVec3 p = ZonePoint(*zone, at, far);
                    p.z = at.z + 2.0f;
                    CGameCamera::fixedViewPosition = p;
                }
                CGameCamera::fixedViewLookAt = CVec3(0.0f, 0.0f, 0.0f);
                CGameCamera::fixedViewUsed = true;
            }
            if ((!zone && !CGarageManager::IsPlayerInGarage()) || !CGameCamera::fixedViewUsed ||
                (!CGameCamera::followingPlayer && CGameCamera::focusRequester != 2)) {
                EndZoneView();
                chosenMode = 18;
            } else if (zone || garage) {
                chosenMode = 15;
                CGameCamera::zoneViewActive = true;
            }
        }
    }

    // Offset goal and offset.
    switch (level) {
    case 0:
        if (!CGameCamera::zoneViewActive) {
            CGameCamera::vehicleOffsetGoal = 0.0f;
            chosenMode = 16;
        }
        break;
    case 1:
    case 2:
    case 3:
        // Levels 1 to 3 pick rows 0 to 2, and the handling category picks the column, so the same
        // level can mean a different offset for another kind of vehicle.
        CGameCamera::vehicleOffsetGoal = CGameCamera::kVehicleZoomOffsets[level - 1][CGameCamera::VehicleZoomColumn(
            vehicle->HandlingCategory())];
        break;
    case 4:
        if (!CGameCamera::zoneViewActive)
            CGameCamera::vehicleOffsetGoal = 1.0f;
        break;
    // Other levels keep the last goal. Level 5 lands here and is read by ChooseViewMode as a
    // request for a cinematic shot.
    default:
        break;
    }
    const float s = 0.12f * CFrameClock::timeStep;
    // Same precedence as for the ped's distance: script first, then close-camera zone, then zoom
    // level.
    if (CGameCamera::vehicleOffsetScripted) {
        MoveTowards(CGameCamera::vehicleOffset, CGameCamera::vehicleOffsetScriptValue, s);
    } else if (CGameCamera::closeCameraZone) {
        MoveTowards(CGameCamera::vehicleOffset, -0.65f, s);
    } else {
        MoveTowards(CGameCamera::vehicleOffset, CGameCamera::vehicleOffsetGoal, s);
        if (CGameCamera::vehicleOffsetGoal == 0.0f && level == 3)
            CGameCamera::vehicleOffset = 0.0f;
    }
    return zoneFound;
}

// Arrest and death of the current player's ped.
void ChooseForArrestAndDeath()
{
    CPedEntity* ped = CPlayerRecord::GetPed(-1);
    if (!ped)
        return;
    const int32_t s = ped->pedState;
    CCameraView& view = CGameCamera::ActiveView();
    CWorldEntity* target = CGameCamera::targetEntity;
    // Must be computed before lastPlayerPedState is overwritten below. ChooseForPlayerCamera uses
    // it to realign the view when the arrest is over.
    justLeftArrest = s != PED_ARRESTED && lastPlayerPedState == PED_ARRESTED;
    bool death = false;
    if (lastPlayerPedState == PED_ARRESTED) {
        lastPlayerPedState = s;
        if (s == PED_ARRESTED)
            chosenMode = arrestViewShown ? 32 : 0;
        // Going straight from arrested to dead counts as a death, so the death view is chosen on
        // that same frame.
        death = s == PED_DEAD;
    } else if (s == PED_ARRESTED) {
        lastPlayerPedState = PED_ARRESTED;
        // An arrest that starts with a vehicle as target at level 0 asks for no view reset, and
        // mode 32 is taken here only if arrestViewShown is already set.
        if (CGameCamera::vehicleZoomLevel == 0 && IsVehicle(target)) {
            chosenMode = arrestViewShown ? 32 : 0;
        } else {
            chosenMode = 32;
            arrestViewShown = true;
            view.resetPending = true;
        }
    } else {
        lastPlayerPedState = s;
        death = s == PED_DEAD;
    }
    if (!death)
        return;
    CGameCamera::vehicleCinematicRequest = false;
    // A view already in 32 or 29 is kept, so the choice does not change as officers come and go
    // and the reset below is not raised again on each frame.
    if (view.mode == 32 || view.mode == 29) {
        chosenMode = static_cast<uint16_t>(view.mode);
        return;
    }
    chosenMode = IsPed(target) && ArrestingOfficerNear(static_cast<CPedEntity*>(target), ped) ? 32 : 29;
    view.resetPending = true;
}

// The vehicle cinematic shot selector for the vehicle.
void RunShotSelector(CVehicleEntity* vehicle)
{
    // The order matters: handling category 3 is tested before kinds 6 and 5, so it wins when a
    // vehicle matches both.
    if (vehicle->vehicleKind == 4)
        CGameCamera::SelectPlaneShot();
    else if (vehicle->HandlingCategory() == 3)
        CGameCamera::SelectHandling3Shot();
    else if (vehicle->vehicleKind == 6)
        CGameCamera::SelectTrainShot();
    else if (vehicle->vehicleKind == 5)
        CGameCamera::SelectBoatShot();
    else
        CGameCamera::SelectVehicleShot();
}

// The choice for the camera that follows the player; force asks for a cut instead of a transition.
void ChooseForPlayerCamera(bool force, bool zoneFound)
{
    CCameraView& view = CGameCamera::ActiveView();
    const int32_t m = chosenMode;
    const int32_t v = view.mode;
    CWorldEntity* target = CGameCamera::targetEntity;
    const bool pedTarget = IsPed(target);

    // The first rules look at the pair of new mode m and current mode v. Modes 1, 16 and 37 are
    // entered by a cut, and 18 and 22 are cuts when coming from one of them; later branches can
    // still take this back.
    if (OneOf(m, {1, 16, 37}))
        force = true;
    else if (OneOf(m, {18, 22}) && OneOf(v, {1, 16, 37}))
        force = true;
    else if (m == 15 && v == 1)
        force = true;
    if (OneOf(m, {53, 55, 65}) && pedTarget) {
        CPedEntity* ped = static_cast<CPedEntity*>(target);
        // This can only withdraw a cut, never ask for one: with the keyboard active, going from 4
        // to 53 without a jetpack task becomes a transition.
        if (m == 53 && !(ped->mind && ped->mind->JetpackTask()) && v == 4)
            force = force && !KeyboardActive();
    }
    // Modes 48 and 49 may blend into each other, but going between either of them and any other
    // mode is a cut.
    if (m == 48) {
        if (v != 49)
            force = true;
    } else if (m == 49) {
        if (v != 48)
            force = true;
    } else if (v == 48 || v == 49) {
        force = true;
    }

    // Branches that settle the matter themselves clear this flag. If it stays set, leaving mode 29
    // is a cut.
    bool finalRule = true;
    if (m == 1) {
        // Takes back the cut set above, so 37 to 1 can blend; the branch for mode 37 does the same
        // for the way back.
        if (v == 37)
            force = false;
    } else if (m == 4) {
        if (v == 53 && pedTarget) {
            const CPedEntity* ped = static_cast<const CPedEntity*>(target);
            if (ped->CurrentWeaponHasDataFlag1() && !ped->HasPedFlag(PED_FLAG_CROUCHING) && KeyboardActive())
                CGameCamera::zoneViewEnded = true;
        }
        // Coming back to the follow view from one of these modes, or from an arrest, is a cut that
        // first works out which side of the target to stand on. It is skipped on the frame a zone
        // view ends.
        if ((OneOf(v, {1, 7, 8, 16, 29, 30, 32, 33, 34, 37, 39, 40, 41, 42, 43, 45, 46, 51, 52}) || justLeftArrest) &&
            !CGameCamera::zoneViewEnded) {
            const float frontHeading = HeadingOfXY(view.front.x, view.front.y);
            if (IsHeadOrWeaponView(v) && pedTarget) {
                CPedEntity* ped = static_cast<CPedEntity*>(target);
                // The ped's heading is a quarter turn behind the view's XY heading, so a front
                // heading of pi / 2 gives the ped 0. Both headings are set so that the ped does
                // not turn back to an older desired one.
                ped->heading = frontHeading - kPi / 2.0f;
                ped->desiredHeading = frontHeading - kPi / 2.0f;
            }
            CGameCamera::realignedThisFrame = true;
            if (v == 37) {
                CPedEntity* player = CPlayerRecord::GetPed(-1);
                // From mode 37 the direction from the ped to the camera is used. In the other case
                // the front heading is turned by pi, which likewise points from the target back to
                // the camera.
                const CVec3 d = player ? view.source - player->GetPosition() : view.source;
                view.realignHeading = HeadingOfXY(d.x, d.y);
            } else {
                view.realignHeading = frontHeading + kPi;
            }
            force = true;
        }
        finalRule = false;
    } else if (IsHeadOrWeaponView(m) || m == 32 || m == 33) {
        // Modes 32 and 33 cut for any target, the others only when the target is a ped.
        if (pedTarget || m == 32 || m == 33) {
            force = true;
            finalRule = false;
        }
    } else if (m == 15) {
        if (CGameCamera::zoneViewActive) {
            if (target && (OneOf(v, {7, 8, 16, 34, 37, 39, 40, 41, 42, 43, 45, 46, 51, 52}) || zoneFound) &&
                IsVehicle(target))
                force = true;
            finalRule = false;
        }
    } else if (m == 29 || m == 38) {
        force = true;
        finalRule = false;
    } else if (m == 37) {
        if (v == 1)
            force = false;
    }
    if (finalRule && v == 29)
        force = true;

    // Without a target in the view there is nothing to blend from.
    if (m != v && !view.targetEntity)
        force = true;
    if (CGameCamera::zoneViewActive) {
        const CGarage* garage = CGameCamera::garageLink[0];
        if (garage && OneOf(garage->type, {2, 3, 4}) && IsVehicle(target) && target->m_modelIndex == 423 && m != v)
            force = true;
        if (CWorldEntity* viewTarget = view.targetEntity) {
            const CVec3 p = viewTarget->GetPosition();
            // A negative product means the current view and the fixed position lie on opposite
            // sides of the target, where a blend would sweep across it. With the target at the
            // origin, the fixed point at (10, 0) and the source at (-5, 0), it is -10 * 5 = -50,
            // so the view cuts.
            if (CVec3::Dot(p - CGameCamera::fixedViewPosition, p - view.source) < 0.0f)
                force = true;
        }
    }

    if (m == v) {
        // An unchanged mode normally needs no action, but a zone view whose target has changed,
        // for instance from ped to vehicle, blends from 15 to 15.
        if (m == 15 && CGameCamera::zoneViewActive && target != view.targetEntity) {
            if (CGameCamera::transitionActive)
                CGameCamera::chainTransition = true;
            CGameCamera::StartViewTransition(15);
        }
        return;
    }
    if (force || !CGameCamera::transitionActive) {
        // Alignment must be requested before the cut is applied. It is left out for the listed
        // modes, while a zone view goes on and when the keyboard is active.
        if (force) {
            if ((!CGameCamera::zoneViewActive || CGameCamera::zoneViewEnded) &&
                !OneOf(m, {4, 7, 8, 11, 16, 28, 34, 35, 46, 51}) && !KeyboardActive())
                AlignBehindPlayerPed();
            CGameCamera::ApplyModeAtOnce(static_cast<uint16_t>(m));
            CGameCamera::modeChangeRequested = false;
        } else if (!CGameCamera::requestDeferred) {
            CGameCamera::StartViewTransition(static_cast<uint16_t>(m));
        }
        return;
    }
    if (CGameCamera::requestDeferred)
        return;
    CPedEntity* player = CPlayerRecord::GetPed(-1);
    // With a transition already running and the ped more than 17.5 from the camera, modes 11 and
    // 28 are put off, and requestDeferred then holds back further transitions, though not cuts.
    if (pedTarget && (m == 28 || m == 11) && player &&
        (player->GetPosition() - CGameCamera::cameraMatrix.position).Length() > 17.5f) {
        CGameCamera::requestDeferred = true;
        return;
    }
    CGameCamera::chainTransition = true;
    CGameCamera::StartViewTransition(static_cast<uint16_t>(m));
}

// The player's ped is hidden in the first-person views and the cutscene view; so is what it carries.
void SetPlayerPedVisibility()
{
    CPedEntity* player = CPlayerRecord::GetPed(-1);
    if (!player)
        return;
    // Runs after the mode has been settled, so a cut made on this frame already counts.
    const int32_t mode = CGameCamera::GetActiveMode();
    const bool hide = mode == 17 || (IsPed(CGameCamera::targetEntity) && OneOf(mode, {7, 8, 16, 34, 45, 46, 51}));
    if (hide) {
        // The carried object is hidden along with the ped, and only if the ped was still visible.
        // While the camera follows the player, ChooseViewMode shows the ped at the start of each
        // call, so this runs again on each frame.
        if (player->m_flags & ENTITY_FLAG_VISIBLE) {
            player->m_flags &= ~ENTITY_FLAG_VISIBLE;
            if (player->mind)
                if (CTaskSimpleHoldEntity* hold = player->mind->Task307To309(false))
                    if (CWorldEntity* carried = hold->entity)
                        carried->m_flags &= ~ENTITY_FLAG_VISIBLE;
        }
    } else {
        player->m_flags |= ENTITY_FLAG_VISIBLE;
    }
    // In mode 15 the script's setting has the last word and overrides the result above.
    if (mode == 15) {
        if (CScriptEngine::showPlayerInFixedView)
            player->m_flags |= ENTITY_FLAG_VISIBLE;
        else
            player->m_flags &= ~ENTITY_FLAG_VISIBLE;
    }
}

} // namespace

void CGameCamera::InitViewModeChoice()
{
    pedZoomLevel = 2;
    vehicleZoomLevel = 2;
    pedDistanceGoal = pedDistance = 0.0f;
    vehicleOffsetGoal = vehicleOffset = 0.0f;
    zoneCheckPeriod = 6;
    // With a period of 6 the first close-camera check comes on the sixth call of ChooseViewMode
    // and then on every sixth one after it.
    zoneCheckCounter = 0;
    closeCameraZone = false;
    pedCinematicRequest = vehicleCinematicRequest = false;
    realignedThisFrame = retargetedThisFrame = false;
    requestDeferred = chainTransition = false;
    noInVehicleView = false;
    pedDistanceScripted = vehicleOffsetScripted = false;
    pedDistanceScriptValue = vehicleOffsetScriptValue = 0.0f;
    restoreRequest = false;
    fixedViewUsed = false;
    pad = nullptr;
    cinematicShotRunning = false;
    // Entry 0 serves two players in separate vehicles, 1 and 2 a shared vehicle with the gunner
    // flag on or off, and 3 the case where at least one has no vehicle.
    twoPlayerModes[0] = 50;
    twoPlayerModes[1] = 49;
    twoPlayerModes[2] = 3;
    twoPlayerModes[3] = 48;
    twoPlayerSharedVehicleGunner = true;
}

void CGameCamera::ApplyModeAtOnce(uint16_t mode)
{
    CCameraView& view = ActiveView();
    // A cut discards a running transition and one chained behind it; otherwise an old blend could
    // go on after the new mode is set.
    transitionActive = false;
    chainTransition = false;
    view.mode = static_cast<int16_t>(mode);
    cutThisFrame = true;
    view.resetPending = true;
    view.fixedTarget = focusPoint;
    SetEntity(view.targetEntity, targetEntity);
    view.fixedSource = fixedViewPosition;
    view.fixedUpOffset = fixedViewLookAt;
    view.useFixedTarget = focusOnPoint;
    // The eased values jump to their goals, so the new view does not start by drifting in or out.
    vehicleOffset = vehicleOffsetGoal;
    pedDistance = pedDistanceGoal;
}

void CGameCamera::ChooseViewMode()
{
    CCameraView& view = ActiveView();

    // Frame start.
    pedCinematicRequest = vehicleCinematicRequest = false;
    realignedThisFrame = retargetedThisFrame = false;
    // Cleared before the branches run, because EndZoneView may raise it again on this frame.
    // zoneViewActive is deliberately carried over.
    zoneViewEnded = false;
    if (!view.targetEntity && !targetEntity)
        SetEntity(targetEntity, CPlayerRecord::GetPed(-1));
    // Before the player's ped exists there is nothing to follow: the view keeps its mode.
    if (!view.targetEntity && !targetEntity)
        return;

    // Close-camera zone sampling.
    zoneCheckCounter = zoneCheckCounter < zoneCheckPeriod ? zoneCheckCounter + 1 : 1;
    if (zoneCheckCounter == zoneCheckPeriod)
        closeCameraZone = CAttributeZones::PlayerInCameraZone1();

    // Player release.
    if (followingPlayer) {
        // Clears bit 0 and leaves the pad's other disable bits alone.
        if (CControlPad* served = ServedPad())
            served->disableFlags &= static_cast<uint16_t>(~1u);
        // The ped starts out visible; SetPlayerPedVisibility hides it again at the end if the mode
        // calls for that.
        if (CPedEntity* player = CPlayerRecord::GetPed(-1))
            player->m_flags |= ENTITY_FLAG_VISIBLE;
    }

    bool zoneFound = false;
    // While paused, chosenMode keeps the value of the last unpaused frame, and the later steps
    // work from it.
    if (!CFrameClock::IsPaused()) {
        // Retarget.
        if (retargetPending && !(IsVehicle(targetEntity) && static_cast<CVehicleEntity*>(targetEntity)->physicsClass == 6)) {
            RestoreToPlayerSmooth();
            retargetPending = false;
            retargetedThisFrame = true;
            cinemaBordersEnding = cinemaBorders;
        }
        if (IsPed(targetEntity))
            zoneFound = ChooseForPed(static_cast<CPedEntity*>(targetEntity));
        else if (IsVehicle(targetEntity))
            zoneFound = ChooseForVehicle(static_cast<CVehicleEntity*>(targetEntity));
    }

    // Two-player camera.
    CPedEntity* first = CPlayerRecord::GetPed(0);
    CPedEntity* second = CPlayerRecord::GetPed(1);
    // Comes after the single-player branches, so it replaces their mode, yet arrest and death
    // below can still replace this one.
    if (twoPlayerCamera && first && second) {
        CVehicleEntity* firstVehicle = CPlayerRecord::GetVehicle(0, false);
        CVehicleEntity* secondVehicle = CPlayerRecord::GetVehicle(1, false);
        if (firstVehicle && secondVehicle) {
            if (firstVehicle == secondVehicle)
                chosenMode = twoPlayerSharedVehicleGunner ? twoPlayerModes[1] : twoPlayerModes[2];
            else
                chosenMode = twoPlayerModes[0];
            SetEntity(targetEntity, firstVehicle);
        } else {
            chosenMode = twoPlayerModes[3];
        }
    }

    ChooseForArrestAndDeath();

    // Restore request.
    if (restoreRequest) {
        // Tests the mode chosen so far, so it must run before chosenMode is replaced by the
        // requested one.
        if (!OneOf(chosenMode, {3, 4, 7, 8, 11, 18, 28, 34, 35, 46, 51}) && !KeyboardActive())
            AlignBehindPlayerPed();
        chosenMode = requestedMode;
        // Writing the mode straight into the view makes it equal to chosenMode, so
        // ChooseForPlayerCamera starts nothing further unless a later step picks another mode.
        view.mode = static_cast<int16_t>(chosenMode);
        cutThisFrame = true;
        view.resetPending = true;
        view.resetPending2 = true;
        view.fixedTarget = focusPoint;
        SetEntity(view.targetEntity, targetEntity);
        view.fixedSource = fixedViewPosition;
        view.fixedUpOffset = fixedViewLookAt;
        view.useFixedTarget = false;
        restoreRequest = false;
        vehicleOffset = vehicleOffsetGoal;
        pedDistance = pedDistanceGoal;
        transitionActive = false;
        chainTransition = false;
    }

    // Cinematic requests.
    if (IsVehicle(targetEntity)) {
        if (vehicleZoomLevel == 5)
            vehicleCinematicRequest = true;
    } else if (targetEntity) {
        if (pedZoomLevel == 5)
            pedCinematicRequest = true;
    }
    // Riding in a vehicle of class 6 asks for a cinematic shot whatever the zoom level or camera
    // target.
    if (CVehicleEntity* seat = CPlayerRecord::GetVehicle(-1, false); seat && seat->physicsClass == 6)
        vehicleCinematicRequest = true;
    bool allowed = true;
    if (IsVehicle(targetEntity)) {
        CPedEntity* player = CPlayerRecord::GetPed(-1);
        const int32_t s = player ? player->pedState : 0;
        if (s == PED_DEAD || s == PED_ARRESTED) {
            pedCinematicRequest = false;
            // With a vehicle as target this overrides the mode picked by the arrest and death
            // step, and no cinematic shot may cover it.
            chosenMode = s == PED_DEAD ? 29 : 32;
            allowed = false;
        }
    }
    if (retargetPending ||
        OneOf(chosenMode, {7, 8, 11, 23, 28, 29, 32, 33, 34, 35, 36, 39, 40, 41, 42, 43, 45, 46, 51, 52}) ||
        focusRequester == 1 || zoneViewEnded || zoneViewActive || view.mode == 29)
        allowed = false;
    // A cinematic sequence overrides all the blocks above, so this has to come after them.
    if (inCinematicSequence) {
        allowed = true;
        vehicleCinematicRequest = true;
    }
    bool force = false;
    // A ped request outranks a vehicle request; no shot selector is run for it here.
    if (pedCinematicRequest && allowed) {
        force = false;
    } else if (vehicleCinematicRequest && allowed) {
        CPostProcessing::inVehicle = 0;
        if (IsVehicle(targetEntity))
            RunShotSelector(static_cast<CVehicleEntity*>(targetEntity));
        force = false;
    } else {
        // Also reached when nothing was requested, so from here on allowed means that a cinematic
        // choice was made. The last step of the function relies on that.
        allowed = false;
        // A vehicle shot that was asked for while a zone view is active turns the mode change into
        // a cut.
        force = zoneViewActive && vehicleCinematicRequest;
        cinematicShotRunning = false;
    }

    if (followingPlayer) {
        ChooseForPlayerCamera(force, zoneFound);
    } else if (modeChangeRequested) {
        // A script or game focus.
        if (requestedSwitchStyle == 1) {
            chosenMode = requestedMode;
            if (transitionActive)
                chainTransition = true;
            StartViewTransition(chosenMode);
        } else if (requestedSwitchStyle == 2) {
            ApplyModeAtOnce(requestedMode);
        }
    }

    // Frame end.
    modeChangeRequested = false;
    if (!ActiveView().targetEntity && targetEntity)
        SetEntity(ActiveView().targetEntity, targetEntity);
    SetPlayerPedVisibility();
    // With focusRequester at 2 and no cinematic choice made on this frame, the camera goes back to
    // the player, aligned behind the ped.
    if (!allowed && focusRequester == 2) {
        RestoreToPlayer();
        AlignBehindPlayerPed();
    }
}
