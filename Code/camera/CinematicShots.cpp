/*
 * Films the target vehicle with the cinematic shots of modes 56 to 64. Each Process method builds
 * a ShotFrame, lets Begin read the target and detect a new shot, picks its camera placement on
 * that first frame, and afterwards computes the camera from the elapsed share of the shot.
 * Distance, time and line-of-sight tests can end the shot; if they pass, the view is aimed and the
 * method returns true. A failure is remembered per mode until the next set-up, so later frames
 * return false at once. Placements and counters live outside ShotFrame, which exists for a single
 * frame.
 */
#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/CameraMath.h"
#include "Code/camera/GameCamera.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"

using namespace CameraMath;

namespace {

// Per shot mode 56..64 (60 and 61 have no shot): duration (ms), least and greatest look distance, and the value
// its visibility counter starts at.
constexpr int32_t kShotDuration[kCinematicShotModes] = {20000, 10000, 5000, 10000, 1, 1, 12000, 7000, 5000};
constexpr float kShotLeastDistance[kCinematicShotModes] = {3.0f, 3.0f, 1.0f, 3.0f, 5.0f, 3.0f, 3.0f, 3.0f, 3.0f};
constexpr float kShotGreatestDistance[kCinematicShotModes] = {185.0f, 100.0f, 100.0f, 100.0f, 30.0f,
                                                              30.0f,  100.0f, 100.0f, 100.0f};
// The zero for mode 56 means that the shared counter is not used there; the fly-past keeps its own
// in flyPastShot.
constexpr int32_t kVisibilityStart[kCinematicShotModes] = {0, 100, 30, 100, 0, 0, 100, 100, 100};

constexpr float kContactRadius = 15.0f;
constexpr int32_t kGatherLamps = 15;
constexpr int32_t kGatherRoadside = 127;
constexpr float kGatherRadius = 50.0f;
constexpr float kLampLeastHorizontal = 5.0f;
constexpr int32_t kGroundPointTries = 8;
constexpr float kGroundPointLeastHorizontal = 5.0f;
constexpr float kAircraftLeastHeight = 80.0f;
constexpr float kSweepLeastClearance = 30.0f;

// Signed, so that start, end and elapsed times can be subtracted and compared as signed values.
int32_t ShotNow() { return static_cast<int32_t>(CFrameClock::gameTimeMs); }

// Goes from 0 to 1 as x goes from 0 to 1, slowly at both ends.
float Ease(float x) { return (std::sin((270.0f - 180.0f * x) * (kPi / 180.0f)) + 1.0f) * 0.5f; }

float RandomSign() { return GameRandomUnit() < 0.5f ? -1.0f : 1.0f; }

float Horizontal(const CVec3& a, const CVec3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The line from a to b is free of buildings and vehicles other than the target.
bool ClearPast(const CVec3& a, const CVec3& b, CWorldEntity* target)
{
    // The ignored entity is shared by all line tests, so the old value is put back afterwards. The
    // target has to be ignored because these lines start at or near it and would otherwise hit it.
    CWorldEntity* saved = CWorldGrid::lineTestIgnoredEntity;
    CWorldGrid::lineTestIgnoredEntity = target;
    const bool clear = CWorldGrid::IsLineClear(a, b, true, true, false, false, false);
    CWorldGrid::lineTestIgnoredEntity = saved;
    return clear;
}

// The first building or vehicle other than the target on the line from a to b.
bool HitPast(const CVec3& a, const CVec3& b, CWorldEntity* target, CVec3& hitPoint)
{
    CWorldEntity* saved = CWorldGrid::lineTestIgnoredEntity;
    CWorldGrid::lineTestIgnoredEntity = target;
    CCollisionContact hit{};
    CWorldEntity* hitEntity = nullptr;
    const bool blocked = CWorldGrid::TraceLine(a, b, hit, hitEntity, true, true, false, false, false);
    CWorldGrid::lineTestIgnoredEntity = saved;
    // hitPoint is left untouched when nothing is hit, so it may be read after a true result only.
    if (blocked)
        hitPoint = hit.point;
    return blocked;
}

bool BuildingsClear(const CVec3& a, const CVec3& b)
{
    return CWorldGrid::IsLineClear(a, b, true, false, false, false, false);
}

// A building or vehicle other than the target touches the sphere.
bool Touched(const CVec3& centre, float radius, CWorldEntity* target)
{
    return CWorldGrid::FindSphereContact(target, true, true, false, false, false, false, centre.x, centre.y, centre.z,
                                         radius) != nullptr;
}

void RestartHandheld() { CGameCamera::handheldShakers[0].Reset(); }

// The top corner of a street-furniture object (its box's greatest corner in the world) and its box height.
bool FurnitureTop(CWorldEntity* e, CVec3& top, float& height)
{
    // Without a collision shape there is no box to measure; top and height then stay unchanged.
    const CCollisionShape* shape = e->GetCollisionShape();
    if (!shape)
        return false;
    top = MultiplyPoint(e->GetFullMatrix(), shape->box.max);
    height = shape->box.max.z - shape->box.min.z;
    return true;
}

// The street furniture among up to `maximum` objects within the gather radius of the point.
int32_t GatherFurniture(const CVec3& centre, int16_t maximum, CWorldEntity** out)
{
    int16_t count = 0;
    CWorldGrid::GatherInRadius(centre, kGatherRadius, false, &count, maximum, out, false, false, false, true, false);
    int32_t kept = 0;
    // Packs the accepted entries to the front of the same array. kept never passes i, so no entry
    // is overwritten before it has been read. The array needs room for `maximum` pointers.
    for (int32_t i = 0; i < count; ++i)
        if (CCameraView::IsStreetFurniture(out[i]))
            out[kept++] = out[i];
    return kept;
}

// One frame of a shot: the first steps every shot shares, the set-up bookkeeping and the ending tests.
class ShotFrame {
public:
    // mode has to lie in 56 to 64, since k indexes the per-mode arrays directly: mode 62 uses
    // entry 6.
    ShotFrame(CCameraView& view, int32_t mode) : view(view), mode(mode), k(mode - 56) {}

    // Clears the near-clip override, reads the target and starts a set-up when one is due; false when the target
    // is not a vehicle.
    bool Begin()
    {
        CGameCamera::nearClipOverride = false;
        if (!IsVehicle(view.targetEntity))
            return false;
        view.GatherCinematicTarget(t);
        // A shot is set up when another mode was running, or when cinematicBaseFrame lies more
        // than one frame behind the frame counter, meaning the sequence was interrupted.
        setUp = CGameCamera::cinematicShotState != mode || cinematicBaseFrame + 1 < CFrameClock::frameCounter;
        if (setUp) {
            CGameCamera::cinematicShotState = mode;
            cinematicShotFailed[k] = false;
            cinematicShotStart = ShotNow();
            cinematicShotEnd = ShotNow() + kShotDuration[k];
            // Modes 57 and 58 refill their counter at each set-up. The others fill it the first
            // time and then carry the remainder from one shot to the next.
            if (kVisibilityStart[k] > 0 && (!cinematicShotVisibilityStarted[k] || mode == 57 || mode == 58)) {
                cinematicShotVisibility[k] = kVisibilityStart[k];
                cinematicShotVisibilityStarted[k] = true;
            }
        }
        // The span equals the mode's duration, which is at least 1, so the division is sound. In
        // mode 57, 2500 ms after the start give 0.25. Past the end the value exceeds 1, and Gate
        // then ends the shot.
        const float span = static_cast<float>(cinematicShotEnd - cinematicShotStart);
        progress = static_cast<float>(ShotNow() - cinematicShotStart) / span;
        return true;
    }
    bool Fail()
    {
        // Always returns false, so a caller can mark the shot and leave in one statement.
        cinematicShotFailed[k] = true;
        return false;
    }
    bool Failed() const { return cinematicShotFailed[k]; }
    // The visibility counter on the line from the point looked at to the camera; false when it fails the shot.
    bool CountVisibility(const CVec3& lookAt, const CVec3& camera)
    {
        int32_t& counter = cinematicShotVisibility[k];
        if (!ClearPast(lookAt, camera, view.targetEntity)) {
            // Tested before the decrement: from 100, a hundred blocked frames bring the counter to
            // 0 and the next one fails the shot. A clear frame gives back one, up to the starting
            // value, so brief obstructions are tolerated.
            const bool wasZero = counter <= 0;
            counter -= 1;
            if (wasZero)
                return Fail();
        } else {
            counter = counter < kVisibilityStart[k] ? counter + 1 : kVisibilityStart[k];
        }
        return true;
    }
    // The distance gate and the end time; false when either ends the shot.
    bool Gate(const CVec3& camera, const CVec3& lookAt)
    {
        const float d = (lookAt - camera).Length();
        // Distances equal to either limit still pass. For mode 57 the camera may be from 3 to 100
        // away.
        if (Failed() || d < kShotLeastDistance[k] || d > kShotGreatestDistance[k] || ShotNow() > cinematicShotEnd)
            return Fail();
        return true;
    }
    bool Aim(const CVec3& camera, const CVec3& lookAt, float roll, float fieldOfView, float strength)
    {
        if (Failed())
            return false;
        view.AimWithHandheld(camera, lookAt, roll, fieldOfView, strength);
        return true;
    }

    CCameraView& view;
    const int32_t mode;
    const int32_t k;
    // Filled by Begin, as are setUp and progress; none of them is meaningful before Begin has
    // returned true.
    CinematicTargetInfo t;
    bool setUp = false;
    float progress = 0.0f;
};

// ---------------------------------------------------------------------------------------------------------------
// Fly-past

void StartZoomOut(FlyPastShot& s, float fieldOfView)
{
    // Keeps the field of view of this moment as the starting value, so the zoom-out begins without
    // a step.
    s.zoomOutFov = fieldOfView;
    s.zoomingOut = true;
    s.zoomOutStart = ShotNow();
    s.zoomOutEnd = ShotNow() + s.zoomOutDuration;
}

bool SetUpFlyPast(const CinematicTargetInfo& t, CWorldEntity* target)
{
    FlyPastShot& s = flyPastShot;
    // The old zoom-out interval survives the reset. If the coin toss below starts the shot zoomed
    // out, an interval that has already run out makes the field of view wideFov from the first
    // frame.
    const int32_t keptStart = s.zoomOutStart;
    const int32_t keptEnd = s.zoomOutEnd;
    s = FlyPastShot();
    s.zoomOutStart = keptStart;
    s.zoomOutEnd = keptEnd;
    // With random values from 0 to 1, this gives 5 to 75 ahead, 15 to 30 behind, 27.5 to 55 up, 25
    // to 50 to the side, and a zoom-in over 0.025 to 0.1 of the shot.
    s.aheadDistance = 50.0f * (0.1f + 1.4f * GameRandomUnit());
    s.behindDistance = 30.0f * (0.5f + 0.5f * GameRandomUnit());
    s.height = 55.0f * (0.5f + 0.5f * GameRandomUnit());
    s.sideDistance = 50.0f * (0.5f + 0.5f * GameRandomUnit());
    s.zoomInFraction = 0.05f * (0.5f + 1.5f * GameRandomUnit());
    RestartHandheld();
    const CVec3 lift(0.0f, 0.0f, s.height);
    for (int32_t i = 0; i < s.placementTries; ++i) {
        // The sides of start and end are drawn separately, so the path may cross over the target's
        // line of travel. A retry redraws the sides alone; the distances stay the same. The start
        // point is the one tested.
        s.startPoint = t.position - t.forward * s.behindDistance + lift + t.right * (s.sideDistance * RandomSign());
        s.endPoint = t.position + t.forward * s.aheadDistance + lift + t.right * (s.sideDistance * RandomSign());
        if (!Touched(s.startPoint, s.clearRadius, target) && ClearPast(t.position, s.startPoint, target)) {
            s.skipZoomIn = GameRandomUnit() < 0.5f;
            s.zoomingOut = GameRandomUnit() < 0.5f;
            return true;
        }
    }
    s.lookFrozen = s.inContact = s.skipZoomIn = s.zoomingOut = false;
    s.visibility = s.visibilityMax;
    s.frozenFrames = s.frozenFramesStart;
    return false;
}

} // namespace

bool CCameraView::ProcessFlyPastShot()
{
    ShotFrame shot(*this, 56);
    if (!shot.Begin())
        return false;
    const CinematicTargetInfo& t = shot.t;
    if (shot.setUp && !SetUpFlyPast(t, targetEntity))
        return shot.Fail();
    if (shot.Failed())
        return false;
    FlyPastShot& s = flyPastShot;
    const float p = shot.progress;

    // The path is fixed at set-up, while the look-at point is taken from the target in each frame
    // and moves further ahead of it with speed.
    CVec3 c = s.startPoint + (s.endPoint - s.startPoint) * p;
    CVec3 l = t.position + t.forward * (1.0f + t.speedLength * s.leadFactor);
    const float across = Horizontal(c, l);
    // Keeps the camera from passing right over the look-at point. If both share the same x and y
    // there is no direction to push in, so +x is used and a division by zero is avoided.
    if (across < s.leastHorizontal) {
        const float dx = across > 0.0f ? (c.x - l.x) / across : 1.0f;
        const float dy = across > 0.0f ? (c.y - l.y) / across : 0.0f;
        c.x = l.x + dx * s.leastHorizontal;
        c.y = l.y + dy * s.leastHorizontal;
    }
    float f = s.closeFov;
    if (p < s.zoomInFraction && !s.skipZoomIn)
        f = s.wideFov + (s.closeFov - s.wideFov) * Ease(p / s.zoomInFraction);
    const float d = (l - c).Length();
    // The further the camera is beyond farStart, the narrower the picture: g grows from 0 to
    // farZoom at farEnd and is subtracted below.
    const float g =
        d > s.farStart ? s.farZoom * Ease(std::clamp((d - s.farStart) / (s.farEnd - s.farStart), 0.0f, 1.0f)) : 0.0f;

    // Once the camera has touched something, inContact holds until the next set-up, even if the
    // path is clear again. The camera then sits halfway between the contact point and its path.
    // Counting down from 99, the shot fails on the 101st frame after the first contact.
    if (s.inContact || Touched(c, kContactRadius, targetEntity)) {
        if (!s.inContact) {
            s.inContact = true;
            contactPoint = c;
            contactFrames = 99;
        } else {
            const bool wasNegative = contactFrames < 0;
            contactFrames -= 1;
            if (wasNegative)
                return shot.Fail();
        }
        c = contactPoint + (c - contactPoint) * 0.5f;
    }
    // Has to come before any StartZoomOut call, which takes f as the value shown so far.
    f -= g;

    // After the view has been blocked for too long, the camera stops following and stares at the
    // last look-at point until frozenFrames is used up, which ends the shot.
    if (s.lookFrozen) {
        l = s.frozenLookPoint;
        const bool wasZero = s.frozenFrames <= 0;
        s.frozenFrames -= 1;
        if (wasZero)
            return shot.Fail();
    } else if (!ClearPast(l, c, targetEntity)) {
        // Starts widening when less than a quarter of the visibility is left, before the look
        // point freezes at zero.
        if (!s.zoomingOut && s.visibility < s.visibilityMax / 4)
            StartZoomOut(s, f);
        const bool wasZero = s.visibility <= 0;
        s.visibility -= 1;
        if (wasZero) {
            s.frozenLookPoint = l;
            s.lookFrozen = true;
        }
    } else {
        s.visibility = std::min(s.visibility + 1, s.visibilityMax);
    }
    if (!s.zoomingOut && p >= s.zoomOutFraction)
        StartZoomOut(s, f);
    if (s.zoomingOut) {
        // An empty or past interval (one kept from an earlier shot) counts as a finished zoom-out.
        const int32_t span = s.zoomOutEnd - s.zoomOutStart;
        const float q = span > 0
                            ? std::clamp(static_cast<float>(ShotNow() - s.zoomOutStart) / static_cast<float>(span),
                                         0.0f, 1.0f)
                            : 1.0f;
        f = s.zoomOutFov + (s.wideFov - s.zoomOutFov) * Ease(q);
    }
    if (!shot.Gate(c, l))
        return false;
    return shot.Aim(c, l, p * s.rollFactor, f, 1.0f);
}

// ---------------------------------------------------------------------------------------------------------------
// Street lamp

bool CCameraView::ProcessStreetLampShot()
{
    ShotFrame shot(*this, 57);
    if (!shot.Begin())
        return false;
    const CinematicTargetInfo& t = shot.t;
    if (shot.setUp) {
        RestartHandheld();
        CWorldEntity* found[kGatherLamps] = {};
        // The gather radius is also 50, so the search reaches from the target to about 100 ahead
        // of it.
        const int32_t count = GatherFurniture(t.position + t.forward * 50.0f, kGatherLamps, found);
        float best = 1.0e9f;
        bool any = false;
        for (int32_t i = 0; i < count; ++i) {
            CWorldEntity* e = found[i];
            if (!(Horizontal(e->GetPosition(), t.position) > kLampLeastHorizontal))
                continue;
            const float distance = (e->GetPosition() - t.position).Length();
            CVec3 top;
            float height = 0.0f;
            // The distance is compared first, so that just objects nearer than the best one so far
            // go on to the box and line tests. The nearest usable lamp wins.
            if (distance >= best || !FurnitureTop(e, top, height))
                continue;
            const CVec3 lamp = top - CVec3(0.0f, 0.0f, height * 0.5f);
            // The line stops one unit short of the target's position, on the side of the lamp.
            if (!BuildingsClear(lamp, t.position + Unit(lamp - t.position)))
                continue;
            best = distance;
            lampShotPoint = lamp;
            any = true;
        }
        if (!any)
            return shot.Fail();
    }
    if (shot.Failed())
        return false;
    const float p = shot.progress;
    // Recomputed in each frame: the camera stands one unit from the lamp point towards the target,
    // so it shifts slightly as the target drives by.
    const CVec3 c = lampShotPoint + Unit(t.position - lampShotPoint);
    const float h = (t.position - c).Length();
    // Zooms in with distance, from 70 at no distance to 15 at 30 or more; at 15 away it is 42.5.
    // The first tenth of the shot eases from 70 into this value, and the two formulas meet at p =
    // 0.1.
    float f = 70.0f - 55.0f * Ease(std::min(h / 30.0f, 1.0f));
    if (p < 0.1f)
        f = 70.0f + (f - 70.0f) * Ease(p / 0.1f);
    if (!shot.Gate(c, t.position) || !shot.CountVisibility(t.position, c))
        return false;
    // The handheld strength grows with speed, but stays between 0.2 and 1; it is full from a speed
    // of 0.125.
    return shot.Aim(c, t.position, 0.0f, f, std::clamp(8.0f * t.speedLength, 0.2f, 1.0f));
}

// ---------------------------------------------------------------------------------------------------------------
// Roadside slide

bool CCameraView::ProcessRoadsideSlideShot()
{
    ShotFrame shot(*this, 58);
    if (!shot.Begin())
        return false;
    const CinematicTargetInfo& t = shot.t;
    if (shot.setUp) {
        RestartHandheld();
        CWorldEntity* ahead[kGatherRoadside] = {};
        CWorldEntity* behind[kGatherRoadside] = {};
        // With the gather radius of 50, these two searches cover about 50 to 150 ahead of the
        // target and 0 to 100 behind it.
        const int32_t aheadCount = GatherFurniture(t.position + t.forward * 100.0f, kGatherRoadside, ahead);
        const int32_t behindCount = GatherFurniture(t.position - t.forward * 50.0f, kGatherRoadside, behind);
        if (aheadCount == 0)
            return shot.Fail();
        // A point on the object between 1 below its top and half its height down.
        auto pointOn = [](CWorldEntity* e, CVec3& out) {
            CVec3 top;
            float height = 0.0f;
            if (!FurnitureTop(e, top, height))
                return false;
            // For a box 6 high, the point lies 1 to 3 below the top corner.
            out = top - CVec3(0.0f, 0.0f, 1.0f + GameRandomUnit() * (height * 0.5f - 1.0f));
            return true;
        };
        bool paired = false;
        for (int32_t i = 0; i < aheadCount && !paired; ++i) {
            CVec3 s;
            if (!pointOn(ahead[i], s))
                continue;
            for (int32_t j = i; j < behindCount; ++j) {
                CVec3 e;
                if (!pointOn(behind[j], e))
                    continue;
                if (BuildingsClear(s, e) && BuildingsClear(e, t.position + Unit(s - t.position))) {
                    // Stored outside the frame, because later frames skip the search and slide
                    // along the same line.
                    slideShotStart = s;
                    slideShotEnd = e;
                    paired = true;
                    break;
                }
            }
        }
        if (!paired)
            return shot.Fail();
    }
    if (shot.Failed())
        return false;
    // The camera travels from the rear point to the front one, stopping short of both. With
    // slideShotStart at x = 10 and slideShotEnd at x = 0, n is -1 along x and the camera goes from
    // x = 1 to x = 8.
    const CVec3 n = Unit(slideShotEnd - slideShotStart);
    const CVec3 from = slideShotEnd - n;
    const CVec3 to = slideShotStart + n * 2.0f;
    const CVec3 c = from + (to - from) * Ease(shot.progress);
    if (!shot.Gate(c, t.position) || !shot.CountVisibility(t.position, c))
        return false;
    return shot.Aim(c, t.position, 0.0f, 70.0f, 0.0f);
}

// ---------------------------------------------------------------------------------------------------------------
// Ground point

bool CCameraView::ProcessGroundPointShot()
{
    ShotFrame shot(*this, 59);
    if (!shot.Begin())
        return false;
    const CinematicTargetInfo& t = shot.t;
    if (shot.setUp) {
        bool hit = false;
        for (int32_t i = 0; i < kGroundPointTries && !hit; ++i) {
            // Both offsets lie between 50 and 100 along the world axes, and the line drops by 100,
            // so a try can meet a surface below the target. The hit point is raised by 2 to lift
            // the camera off it.
            const float dx = 50.0f + 50.0f * GameRandomUnit();
            const float dy = 50.0f + 50.0f * GameRandomUnit();
            CVec3 point;
            if (HitPast(t.position, t.position + CVec3(dx, dy, -100.0f), targetEntity, point)) {
                groundShotPoint = point + CVec3(0.0f, 0.0f, 2.0f);
                groundShotZoom = GameRandomUnit() < 0.5f;
                hit = true;
            }
        }
        if (!hit)
            return shot.Fail();
    }
    if (shot.Failed())
        return false;
    const CVec3& g = groundShotPoint;
    // Checked on all frames, so the shot also ends when the target later drives to within 5 of the
    // point.
    if (Horizontal(g, t.position) < kGroundPointLeastHorizontal)
        return shot.Fail();
    float f = 70.0f;
    if (groundShotZoom) {
        // Narrows from 70 at no distance to 12 at 100; 50 away gives 41. As in the lamp shot, the
        // first tenth eases in from 70.
        f = 70.0f - 58.0f * Ease(std::min((t.position - g).Length() / 100.0f, 1.0f));
        if (shot.progress < 0.1f)
            f = 70.0f + (f - 70.0f) * Ease(shot.progress / 0.1f);
    }
    if (!shot.CountVisibility(t.position, g) || !shot.Gate(g, t.position))
        return false;
    return shot.Aim(g, t.position, 0.0f, f, 1.0f);
}

// ---------------------------------------------------------------------------------------------------------------
// Aircraft

namespace {

// The first steps of the aircraft shots: the height limit and the set-up's clear line; false when the shot fails.
bool BeginAircraftShot(ShotFrame& shot)
{
    // Applies throughout the shot, so a descent below 80 ends it. The line to the saved source is
    // tested at set-up alone. Begin has to run first, since it fills shot.t and setUp.
    if (shot.t.position.z < kAircraftLeastHeight)
        return shot.Fail();
    if (shot.setUp && !ClearPast(shot.t.position, shot.t.savedSource, shot.view.targetEntity))
        return shot.Fail();
    return !shot.Failed();
}

// Four waves over the shot.
float Wave(float p) { return std::sin(p * 4.0f * 2.0f * kPi); }

bool FinishAircraftShot(ShotFrame& shot, const CVec3& c)
{
    const CVec3& t = shot.t.position;
    if (!shot.CountVisibility(t, c) || !shot.Gate(c, t))
        return false;
    return shot.Aim(c, t, 0.0f, 70.0f, 1.0f);
}

} // namespace

bool CCameraView::ProcessAircraftSweepShot()
{
    ShotFrame shot(*this, 62);
    if (!shot.Begin() || !BeginAircraftShot(shot))
        return false;
    if (shot.setUp) {
        // The height test is skipped on this first frame, when the active view's source is still
        // the one from before the shot. Later frames end the shot if that source is less than 30
        // above the ground level.
        sweepShotSide = RandomSign();
        sweepShotRight = RandomSign();
    } else if (CGameCamera::ActiveView().source.z < CGameCamera::GetTargetGroundLevel(0) + kSweepLeastClearance) {
        return shot.Fail();
    }
    const CinematicTargetInfo& t = shot.t;
    const float p = shot.progress;
    // Moves along the target's own up axis from 90 to -60, or the reverse, depending on
    // sweepShotSide. With 30 to the side, 10 ahead and the small wave, the distance stays below
    // 96, inside the limit of 100 for this mode.
    const CVec3 c = t.position + Unit(t.right) * (30.0f * sweepShotRight) + Unit(t.forward) * 10.0f +
                    Unit(t.up) * (15.0f - 150.0f * (p - 0.5f) * sweepShotSide + 0.5f * Wave(p));
    return FinishAircraftShot(shot, c);
}

bool CCameraView::ProcessAircraftOrbitShot()
{
    ShotFrame shot(*this, 63);
    if (!shot.Begin() || !BeginAircraftShot(shot))
        return false;
    if (shot.setUp) {
        orbitShotForward = RandomSign();
        orbitShotRight = RandomSign();
    }
    const CinematicTargetInfo& t = shot.t;
    const float p = shot.progress;
    // Passes from one end of the target to the other. With both signs positive it starts 30 right
    // and 30 ahead, is 15 right and level at half time, and ends 30 behind with no side offset.
    const CVec3 c = t.position + Unit(t.right) * (30.0f * orbitShotRight * (1.0f - p)) +
                    Unit(t.forward) * (30.0f * orbitShotForward * (1.0f - 2.0f * p)) +
                    Unit(t.up) * (5.0f + 0.5f * Wave(p));
    return FinishAircraftShot(shot, c);
}

bool CCameraView::ProcessAircraftNoseShot()
{
    ShotFrame shot(*this, 64);
    if (!shot.Begin() || !BeginAircraftShot(shot))
        return false;
    const CinematicTargetInfo& t = shot.t;
    const CCollisionShape* shape = targetEntity->GetCollisionShape();
    // Uses the whole box length, not half, so the camera stands clear ahead of the nose when the
    // position is the middle of the box. Without a shape the length is 0 and the camera is 5 above
    // the target, still beyond the least distance of 3.
    const float length = shape ? shape->box.max.y - shape->box.min.y : 0.0f;
    const CVec3 c = t.position + Unit(t.forward) * length + Unit(t.up) * 5.0f;
    return FinishAircraftShot(shot, c);
}
