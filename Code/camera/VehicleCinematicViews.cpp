/*
 * Picks and runs the camera shots of the cinematic vehicle view. A selector function hands its
 * shot list to StepShotSelector, which asks IsVehicleShotOver whether the running shot has ended
 * and, if so, offers the following list entries to StartVehicleShot until one is accepted or the
 * fallback is taken. Both functions switch on the same shot numbers, so the start and end
 * conditions of a shot have to be changed together. Between steps a shot lives in shared camera
 * state: the selector's list index and start time, fixedViewPosition and the active view.
 */
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/CameraMath.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/TextTable.h"
#include "Code/input/ControlPad.h"
#include "Code/scene/SgCamera.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WaterSurface.h"

using namespace CameraMath;

namespace {

// The shot lists; the entry after the shots of a list is its fallback entry.
constexpr int32_t kPlaneShots[] = {26, 27, 20, 22, 28, 23, 0};
constexpr int32_t kHandling3Shots[] = {26, 27, 23, 20, 22, 28, 23, 0};
constexpr int32_t kTrainShots[] = {20, 22, 2, 21, 3, 0, 0};
constexpr int32_t kBoatShots[] = {20, 3, 18, 0};
constexpr int32_t kVehicleShots[] = {20, 22, 7, 3, 22, 1, 21, 8, 2, 22, 5, 6};

struct ShotList {
    const int32_t* shots;
    // Leaves out the fallback entry, so shots must hold count + 1 entries: shots[count] is read
    // whenever no shot could be started, even if followFallback is set.
    int32_t count;
    bool waterEndsShot;   // the shot ends as soon as the camera is under water
    bool followFallback;  // the fallback is the in-vehicle follow view, not the fallback entry's shot
};
// Indexed by the ShotSelector value, so the rows must stand in the order of the SHOTS_ constants.
constexpr ShotList kShotLists[CGameCamera::SHOTS_COUNT] = {
    {kPlaneShots, 6, true, true},
    {kHandling3Shots, 7, true, true},
    {kTrainShots, 6, false, false},
    {kBoatShots, 3, false, true},
    {kVehicleShots, 11, false, false},
};

// Game time in milliseconds. This limit applies to every shot, and for those run by a view
// function it is the only time limit checked here.
constexpr uint32_t kLongestShot = 20000;
constexpr uint32_t kFixedShotLength = 15000;
constexpr uint16_t kCut = 2;
constexpr int32_t kGameRequest = 2;
constexpr float kShotNearClip = 0.15f;
constexpr float kPoliceRange = 30.0f;
// Least dot product of the flat parts of two forward vectors. For level cars, 0.8 allows headings
// about 37 degrees apart.
constexpr float kPoliceSameWay = 0.8f;
constexpr int32_t kUnsinkableBoatModel = 460;
constexpr int32_t kNoOnboardModel = 432;

uint32_t Now() { return CFrameClock::gameTimeMs; }

// What a shot reads of the player: position P, velocity v, the flat direction u of v and r to its right, and the
// player's vehicle V.
struct ShotPlayer {
    CVec3 position;
    CVec3 velocity;
    CVec3 ahead;
    CVec3 right;
    CVehicleEntity* vehicle;
};

ShotPlayer ReadPlayer()
{
    ShotPlayer p{};
    p.position = CPlayerRecord::GetPosition(-1);
    const CVec3* v = CPlayerRecord::GetVelocity(-1);
    p.velocity = v ? *v : CVec3(0.0f, 0.0f, 0.0f);
    const float flat = std::hypot(p.velocity.x, p.velocity.y);
    // Velocity (3, 4) has flat length 5 and gives ahead (0.6, 0.8) and right (0.8, -0.6). A player
    // without flat movement gets +x, which avoids a division by zero and still yields a usable
    // point for the shots placed ahead.
    p.ahead = flat > 0.0f ? CVec3(p.velocity.x / flat, p.velocity.y / flat, 0.0f) : CVec3(1.0f, 0.0f, 0.0f);
    p.right = CVec3(p.ahead.y, -p.ahead.x, 0.0f);
    p.vehicle = CPlayerRecord::GetVehicle(-1, false);
    return p;
}

// The player is in a boat and the camera's target is not the boat model that counts as a car.
bool BoatRule(const ShotPlayer& p)
{
    const CWorldEntity* target = CGameCamera::targetEntity;
    return p.vehicle && p.vehicle->physicsClass == 5 && !(target && target->m_modelIndex == kUnsinkableBoatModel);
}

bool Clear(const CVec3& a, const CVec3& b) { return CWorldGrid::IsLineClear(a, b, true, false, false, false, false); }

float Flat(const CVec3& a, const CVec3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Positive dot product of the offset from the point and the velocity: the flat distance is
// growing. With the point at the origin, the player at (10, 0) and velocity (5, 0) it is 50. A
// standing player gives 0, so a shot is not ended for distance while the player is parked.
bool MovesAway(const ShotPlayer& p, const CVec3& point)
{
    return (p.position.x - point.x) * p.velocity.x + (p.position.y - point.y) * p.velocity.y > 0.0f;
}

// The water reports no level at the active view's source, or one below it.
bool CameraDry()
{
    const CVec3& s = CGameCamera::ActiveView().source;
    float level = 0.0f;
    return !CWaterSurface::SampleHeight(s.x, s.y, s.z, &level, CWaterSurface::kAnyDepth) || level < s.z;
}

// The shots that need this value set it again at each check in IsVehicleShotOver that lets them go
// on, not only when they start.
void SetShotNearClip()
{
    if (CGameCamera::sceneCamera)
        SgCameraSetNearClip(CGameCamera::sceneCamera, kShotNearClip);
}

// Unsigned subtraction keeps the elapsed time right even when the clock wraps past its 32-bit
// range.
uint32_t Since(uint32_t start) { return Now() - start; }

// Puts the point on the ground (or under the surface above it) raised by k; a point with neither keeps its height.
void GroundRule(CVec3& p, float k)
{
    uint8_t found = 0;
    // The search begins 5 units above the point, so ground that rises somewhat over the player's
    // height is still found.
    const float ground = CWorldGrid::GroundHeightBelow(&found, nullptr, p.x, p.y, p.z + 5.0f);
    if (found) {
        p.z = ground + k;
        return;
    }
    const float above = CWorldGrid::CeilingHeightAbove(&found, p.x, p.y, p.z - 5.0f);
    if (found)
        p.z = above + k;
}

void FixedView(const CVec3& p)
{
    // Besides placing the view, this is the memory of shots 1, 2, 3, 5 and 18: IsVehicleShotOver
    // measures distance and line of sight from it for as long as they run.
    CGameCamera::fixedViewPosition = p;
    CGameCamera::fixedViewLookAt = CVec3(0.0f, 0.0f, 0.0f);
    CGameCamera::fixedViewUsed = false;
    CGameCamera::FocusOnEntity(CPlayerRecord::GetControlledEntity(-1), 15, kCut, kGameRequest);
}

// The fixed point of shot 18: above a boat or below anything else, off the player's path, kept above the water.
CVec3 Shot18Point(const ShotPlayer& p)
{
    const bool boat = p.vehicle && p.vehicle->physicsClass == 5;
    CVec3 point = p.position + CVec3(0.0f, 0.0f, boat ? 23.0f : -23.0f);
    // The added angle is 145 degrees. A unit vector at that angle is added to the velocity before
    // normalising, so its pull fades with speed: at speed 10 it turns the direction by less than 6
    // degrees, while for a standing player it alone decides the direction.
    const float a = HeadingOfXY(p.velocity.x, p.velocity.y) + 2.5307274f;
    point += Unit(CVec3(p.velocity.x + std::cos(a), p.velocity.y + std::sin(a), 0.0f)) * 15.0f;
    float level = 0.0f;
    // The lower limit is 2 below the water level for a boat and 1 above it otherwise. A car at
    // height 10 gives -13; with water at 0 the point is lifted to 1.
    if (CWaterSurface::SampleBaseHeight(point.x, point.y, point.z, &level))
        point.z = std::fmax(point.z, level + (boat ? -2.0f : 1.0f));
    return point;
}

// Shot 0 and 8's test point beside the vehicle, in its frame.
CVec3 OnboardTestPoint(CWorldEntity* vehicle)
{
    return MultiplyPoint(vehicle->GetFullMatrix(), CVec3(-1.4f, -2.3f, 0.3f));
}

// The police cars behind the player that shots 7 and 8 may film, from the pool's last slot down: each is offered
// to the shot, which answers whether the scan ends.
template <class Offer>
void ScanPoliceBehind(const ShotPlayer& p, bool patrolling, Offer offer)
{
    CWantedState* wanted = CPlayerRecord::GetWanted(-1);
    if (!wanted || wanted->level < 1 || !p.vehicle || BoatRule(p) || !CEntityPools::ms_vehiclePool)
        return;
    // Taken from the vehicle's matrix, not its velocity, so "behind" keeps its meaning when the
    // player stands still or reverses.
    const CVec3 forward = p.vehicle->GetFullMatrix().forward;
    for (int32_t i = CEntityPools::ms_vehiclePool->m_count - 1; i >= 0; --i) {
        auto* w = static_cast<CVehicleEntity*>(CEntityPools::VehicleAt(i));
        if (!w || w == p.vehicle || w->physicsClass != 0 || !(w->vehicleFlags & VehicleFlag::countedAsPolice))
            continue;
        if (patrolling && w->GetStatus() != 3)
            continue;
        const CVec3 at = w->GetPosition();
        if ((at - p.position).Length() > kPoliceRange)
            continue;
        if ((at.x - p.position.x) * forward.x + (at.y - p.position.y) * forward.y >= 0.0f)
            continue;
        const CVec3 heading = w->GetFullMatrix().forward;
        if (!(heading.x * forward.x + heading.y * forward.y > kPoliceSameWay))
            continue;
        if (offer(w))
            return;
    }
}

bool StartCinematicMode(bool (CCameraView::*function)(), uint16_t mode)
{
    // The view function runs before the camera is refocused, so a shot it refuses leaves the
    // current focus alone. A refusal by the water test comes after the refocus, and the caller
    // must then start something else.
    if (!(CGameCamera::ActiveView().*function)())
        return false;
    CGameCamera::FocusOnEntity(CPlayerRecord::GetControlledEntity(-1), mode, kCut, kGameRequest);
    return CameraDry();
}

// Null means that the shot is handled by the callers' own switches. A number listed here never
// reaches those switches, and mode is written only on a match.
bool (CCameraView::*CinematicFunction(int32_t shot, uint16_t& mode))()
{
    switch (shot) {
    case 20: mode = 56; return &CCameraView::ProcessFlyPastShot;
    case 21: mode = 57; return &CCameraView::ProcessStreetLampShot;
    case 22: mode = 58; return &CCameraView::ProcessRoadsideSlideShot;
    case 23: mode = 59; return &CCameraView::ProcessGroundPointShot;
    case 26: mode = 62; return &CCameraView::ProcessAircraftSweepShot;
    case 27: mode = 63; return &CCameraView::ProcessAircraftOrbitShot;
    case 28: mode = 64; return &CCameraView::ProcessAircraftNoseShot;
    default: return nullptr;
    }
}

} // namespace

bool CGameCamera::StartVehicleShot(int32_t shot)
{
    const ShotPlayer p = ReadPlayer();
    uint16_t mode = 0;
    if (auto function = CinematicFunction(shot, mode))
        return StartCinematicMode(function, mode);
    switch (shot) {
    case 0:
        if (!p.vehicle || BoatRule(p) || p.vehicle->m_modelIndex == kNoOnboardModel ||
            !Clear(p.vehicle->GetPosition(), OnboardTestPoint(p.vehicle)))
            return false;
        FocusOnEntity(p.vehicle, 14, kCut, kGameRequest);
        return true;
    case 1:
    case 2: {
        if (BoatRule(p))
            return false;
        const bool wide = shot == 1;
        CVec3 point = p.position + p.ahead * (wide ? 20.0f : 16.0f) + p.right * (wide ? 3.0f : 2.5f);
        GroundRule(point, wide ? 1.5f : 0.5f);
        const float c = Flat(p.position, point);
        // The same limits end the shot in IsVehicleShotOver; if they differed, a shot could start
        // and be ended by the next check.
        if (!Clear(p.position, point) || c < (wide ? 4.5f : 2.0f) || (c > (wide ? 40.0f : 29.0f) && MovesAway(p, point)))
            return false;
        FixedView(point);
        if (!wide)
            SetShotNearClip();
        return CameraDry();
    }
    case 3:
    case 5: {
        // Shot 3 hangs 16 above the player's own height, while shot 5 is set 3.5 above the ground
        // on the other side of the path.
        CVec3 point = shot == 3 ? p.position + p.ahead * 30.0f + p.right * 8.0f + CVec3(0.0f, 0.0f, 16.0f)
                                : p.position + p.ahead * 30.0f - p.right * 6.0f;
        if (shot == 5)
            GroundRule(point, 3.5f);
        if (!Clear(p.position, point))
            return false;
        FixedView(point);
        if (!CameraDry())
            return false;
        if (shot == 3)
            SetShotNearClip();
        return true;
    }
    case 6:
        // Has no condition that can refuse it, which makes shot 6 a dependable fallback for
        // kVehicleShots.
        FocusOnEntity(CPlayerRecord::GetControlledEntity(-1), 16, kCut, kGameRequest);
        return true;
    case 7: {
        bool started = false;
        ScanPoliceBehind(p, true, [&started](CVehicleEntity* w) {
            FocusOnEntity(w, 18, kCut, kGameRequest);
            // A car whose view is under water does not end the scan; the next one is focused
            // instead.
            started = CameraDry();
            return started;
        });
        return started;
    }
    case 8: {
        bool started = false;
        ScanPoliceBehind(p, false, [&started](CVehicleEntity* w) {
            // A blocked test point ends the whole scan with started still false, so shot 8 is
            // refused without trying further cars.
            if (!Clear(w->GetPosition(), OnboardTestPoint(w)))
                return true;
            FocusOnEntity(w, 14, kCut, kGameRequest);
            started = CameraDry();
            return started;
        });
        return started;
    }
    case 18: {
        const CVec3 point = Shot18Point(p);
        const float d = (p.position - point).Length();
        if (!Clear(p.position, point) || d < 1.0f || d > 57.0f)
            return false;
        FixedView(point);
        return CameraDry();
    }
    default:
        return false;
    }
}

bool CGameCamera::IsVehicleShotOver(int32_t shot, uint32_t startTime)
{
    if (shot < 0 || Since(startTime) > kLongestShot)
        return true;
    CControlPad* servedPad = pad ? pad : CControlPad::ForPlayer(0);
    const int32_t skip = servedPad ? servedPad->GetCameraChangeValue() : 0;
    // The latch makes one press skip one shot: the values 0, 128, 128, 0, 128 skip at the second
    // and the fifth. Without it a held button would end a shot at every step.
    if (skip == 0) {
        shotSkipLatch = false;
    } else if (skip == 128 && !shotSkipLatch) {
        shotSkipLatch = true;
        return true;
    }

    const ShotPlayer p = ReadPlayer();
    uint16_t mode = 0;
    // The same function that admitted the shot also runs it, once per check; false from it means
    // the shot is over.
    if (auto function = CinematicFunction(shot, mode))
        return !(ActiveView().*function)();
    const CVec3& fixed = fixedViewPosition;
    const float c = Flat(p.position, fixed);
    switch (shot) {
    case 0:
        if (p.vehicle && (BoatRule(p) || p.vehicle->m_modelIndex == kNoOnboardModel ||
                          (targetEntity && !Clear(targetEntity->GetPosition(), ActiveView().source))))
            return true;
        if (Since(startTime) > 5000)
            return true;
        SetShotNearClip();
        return false;
    case 1:
        return Since(startTime) > kFixedShotLength || BoatRule(p) || !Clear(p.position, fixed) ||
               (c > 40.0f && MovesAway(p, fixed)) || c < 4.5f;
    case 2:
        if (Since(startTime) > kFixedShotLength || BoatRule(p) || !Clear(p.position, fixed))
            return true;
        if (c < 2.0f) {
            // Half the remaining distance, but at least 0.05: c = 1 gives 0.5, c = 0.04 gives
            // 0.05.
            nearClipOverrideValue = std::fmax(c / 2.0f, 0.05f);
            nearClipOverride = true;
            return true;
        }
        if (c > 29.0f && MovesAway(p, fixed))
            return true;
        SetShotNearClip();
        return false;
    case 3:
        // There is no BoatRule test because shot 3 is also in kBoatShots, where such a test would
        // end it at once.
        if (Since(startTime) > kFixedShotLength || !Clear(p.position, fixed) || (c > 48.0f && MovesAway(p, fixed)))
            return true;
        SetShotNearClip();
        return false;
    case 5:
        return Since(startTime) > kFixedShotLength || BoatRule(p) || !Clear(p.position, fixed) ||
               (c > 38.0f && MovesAway(p, fixed));
    case 6:
        return Since(startTime) > 3000;
    case 7:
        // Held for 2 seconds whatever is in view, then kept only while the player's vehicle stays
        // visible, up to kLongestShot.
        return Since(startTime) > 2000 && !(p.vehicle && p.vehicle->IsBoundingSphereInView());
    case 8:
        if (Since(startTime) > kFixedShotLength || BoatRule(p) ||
            (targetEntity && !Clear(targetEntity->GetPosition(), ActiveView().source)) || Since(startTime) > 1000)
            return true;
        nearClipOverrideValue = 0.6f;
        nearClipOverride = true;
        return false;
    case 18: {
        // Measured in three dimensions, since the point lies mostly above or below the player: 23
        // up and 15 aside start at about 27.5.
        const float d = (p.position - fixed).Length();
        return Since(startTime) > kFixedShotLength || !Clear(p.position, fixed) || d > 57.0f || d < 1.0f;
    }
    default:
        return true;
    }
}

void CGameCamera::StepShotSelector(ShotSelector selector, ShotStartTest start, ShotOverTest over)
{
    const ShotList& list = kShotLists[selector];
    ShotSelectorState& state = shotSelectors[selector];
    const int32_t n = list.count;
    bool next = true;
    if (!cinematicShotRunning) {
        // With -1 the step below yields index 0, so a new sequence opens with the first shot of
        // its list.
        state.shotListIndex = -1;
        if (cinematicHelpCount > 0 && !inCinematicSequence) {
            cinematicHelpCount -= 1;
            CHudDisplay::ShowHelp("CINCAMT", CTextTable::Lookup("CINCAMT"), true, false, false, 0);
        }
    } else if (!list.waterEndsShot || CameraDry()) {
        // A selector that takes over a running sequence has no shot of its own yet: it starts one at once.
        next = state.shotListIndex < 0 || over(list.shots[state.shotListIndex], state.shotStartTime);
    }

    if (next) {
        // With n = 3, index 2 wraps to 0, and the fallback index 3 leads to 1.
        state.shotListIndex = (state.shotListIndex + 1) % n;
        if (start(list.shots[state.shotListIndex])) {
            state.shotStartTime = Now();
        } else {
            int32_t tries = 1;
            bool started = false;
            for (; tries <= n; ++tries) {
                state.shotListIndex = (state.shotListIndex + 1) % n;
                if (start(list.shots[state.shotListIndex])) {
                    started = true;
                    break;
                }
            }
            // Success counts only within n - 1 tries, that is, among the other shots of the list.
            // The n-th try comes back to the shot refused first and leads to the fallback either
            // way.
            if (started && tries <= n - 1) {
                state.shotStartTime = Now();
            } else {
                // Index n selects the fallback entry, which the next step passes to the over test.
                // For the follow view that entry is 0, so shot 0's end rules decide when the list
                // is tried again.
                state.shotListIndex = n;
                if (!list.followFallback) {
                    state.shotStartTime = Now();
                    start(list.shots[n]);
                } else if (ActiveView().mode != 18) {
                    // Skipped when the view is already in this mode, which avoids a repeated cut;
                    // the old start time then stays too.
                    FocusOnEntity(CPlayerRecord::GetControlledEntity(-1), 18, kCut, kGameRequest);
                    state.shotStartTime = Now();
                }
            }
        }
    }
    cinematicShotIndex = list.shots[state.shotListIndex];
    cinematicShotRunning = true;
}

// Each selector keeps its own index and start time, but cinematicShotRunning is shared by all
// five, so changing the selector midway does not restart the sequence.
void CGameCamera::SelectPlaneShot() { StepShotSelector(SHOTS_PLANE, &StartVehicleShot, &IsVehicleShotOver); }
void CGameCamera::SelectHandling3Shot() { StepShotSelector(SHOTS_HANDLING3, &StartVehicleShot, &IsVehicleShotOver); }
void CGameCamera::SelectTrainShot() { StepShotSelector(SHOTS_TRAIN, &StartVehicleShot, &IsVehicleShotOver); }
void CGameCamera::SelectBoatShot() { StepShotSelector(SHOTS_BOAT, &StartVehicleShot, &IsVehicleShotOver); }
void CGameCamera::SelectVehicleShot() { StepShotSelector(SHOTS_VEHICLE, &StartVehicleShot, &IsVehicleShotOver); }
