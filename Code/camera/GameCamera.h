#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/Vec3.h"

struct SgCamera;
class CControlPad;
class CGarage;
class CPedEntity;
class CVehicleEntity;
class CWorldEntity;

// What the cinematic shots read from their target.
struct CinematicTargetInfo {
    CVec3 position{0.0f, 0.0f, 0.0f};
    CVec3 savedSource{0.0f, 0.0f, 0.0f};
    CVec3 right{1.0f, 0.0f, 0.0f};
    CVec3 forward{0.0f, 1.0f, 0.0f};
    CVec3 up{0.0f, 0.0f, 1.0f};
    CVec3 speed{0.0f, 0.0f, 0.0f};
    float speedLength = 0.0f;
    CVec3 turnSpeed{0.0f, 0.0f, 0.0f};
    float turnSpeedLength = 0.0f;
    float radius = 0.0f;
    CVec3 sphereCentre{0.0f, 0.0f, 0.0f};   // the test sphere: the bounding centre with that radius
};

// One entry of the in-vehicle view's per-model tuning; model -1 is an empty entry.
struct VehicleCameraTuning {
    int32_t model;
    float a, b, c;
};

// One view of the camera: the mode it runs, what it follows and the placement its mode function leaves.
struct CCameraView {
    int16_t mode = 4;
    int32_t lookSide = 3;   // 0 behind, 1 left, 2 right, 3 ahead
    CWorldEntity* targetEntity = nullptr;   // tracked
    bool useFixedTarget = false;
    CVec3 fixedTarget{0.0f, 0.0f, 0.0f};
    CVec3 source{0.0f, 0.0f, 0.0f};
    CVec3 target{0.0f, 0.0f, 0.0f};
    CVec3 front{0.0f, 0.0f, -1.0f};
    CVec3 up{0.0f, 0.0f, 1.0f};
    CVec3 previousSource{0.0f, 0.0f, 0.0f};
    float fov = 0.0f;
    float orbitHeading = 0.0f;
    float orbitPitch = 0.0f;
    float targetMotionSmoothed = 0.0f;
    CVec3 sourceChange{0.0f, 0.0f, 0.0f};
    CVec3 targetChange{0.0f, 0.0f, 0.0f};
    CVec3 upChange{0.0f, 0.0f, 0.0f};
    float headingChange = 0.0f;
    float pitchChange = 0.0f;
    float fovChange = 0.0f;
    bool periodicTick = true;
    int32_t tickPhase = 1;
    int32_t tickPeriod = 9;
    int32_t tickCounter = 0;
    bool resetPending = true;
    bool resetPending2 = true;
    bool lookingBehind = false;
    bool lookingLeft = false;
    bool lookingRight = false;
    // The follow-ped zoom values (view 0 only).
    float zoomDistances[3] = {};
    float zoomPitchOffsets[4] = {};
    // The follow-ped view's orbit: the view direction, its speeds and the points behind the target from which the
    // next frame takes its direction and its distance.
    float heading = 0.0f;
    float pitch = 0.0f;
    float headingSpeed = 0.0f;
    float pitchSpeed = 0.0f;
    CVec3 directionPoint{0.0f, 0.0f, 0.0f};
    CVec3 distancePoint{0.0f, 0.0f, 0.0f};
    // What RecordFrameChanges last recorded; filled by its first call.
    bool recorded = false;
    CVec3 recordedSource{0.0f, 0.0f, 0.0f};
    CVec3 recordedTarget{0.0f, 0.0f, 0.0f};
    CVec3 recordedUp{0.0f, 0.0f, 0.0f};
    float recordedPitch = 0.0f;
    float recordedHeading = 0.0f;
    float recordedFov = 0.0f;

    // Constructs or resets the view (source, target and fov stay as they were).
    void Construct();
    void Process();
    void RecordFrameChanges(const CVec3& newSource, const CVec3& newTarget, const CVec3& newUp, float pitch,
                            float heading, float newFov);
    void RebuildUp();
    // Mode 4: orbits the player's ped, looking at the point; a hard reset places the view from the ped at once.
    void ProcessFollowPed(const CVec3& point, bool hardReset);
    // Modes 3, 18 and 22: follows the vehicle the view targets, looking at the point; a hard reset keeps the current
    // heading and pitch when the view resets.
    void ProcessFollowVehicle(const CVec3& point, bool hardReset);
    // The distance the in-vehicle follow view wants this frame.
    float followDistance = 0.0f;
    // The two follow settings a script command stores.
    int32_t scriptFollowSettings[2] = {};
    // The fixed and attached views. Mode 14: fixed beside the target; true when the line from the new source to
    // the target is free of buildings and objects.
    bool ProcessAttachedView();
    // Mode 15: from `fixedSource`, looking at the point.
    void ProcessFixedPointView(const CVec3& point);
    // Mode 16: on the vehicle's seat. It takes the target's heading and does not need it.
    void ProcessSeatView(float targetHeading);
    // Mode 29: above the target, rising and swaying.
    void ProcessOverheadView();
    // Mode 35: from `fixedSource`, tracking the point and keeping it visible.
    void ProcessFixedTrackingView(const CVec3& point);
    // Mode 47: on the camera's secondary entity, at `attachOffset`.
    void ProcessEntityAttachedView();
    // Added to the height of the point mode 35 looks at.
    float targetLift = 0.5f;
    // The placement of a mode without a function of its own: the origin, looking along +y with +z up.
    void PlaceDefault();
    // Mode 17, kept with the cutscene player: the view follows the cutscene's camera path. It takes the arguments of
    // every mode function (the follow point, the target's heading, the smoothed and the forward motion) and uses none.
    void ProcessCutsceneView(const CVec3& point, float targetHeading, float smoothedMotion, float forwardMotion);
    // The cutscene shot this view runs in mode 17: its length and the time into it (ms).
    uint32_t cutsceneDuration = 0;
    float cutsceneElapsed = 0.0f;
    // The fixed source and second vector the fixed views take, copied from the camera when a mode is applied, and
    // the heading the gunner view takes on a frame on which the camera realigned.
    CVec3 fixedSource{0.0f, 0.0f, 0.0f};
    CVec3 fixedUpOffset{0.0f, 0.0f, 0.0f};
    float realignHeading = 0.0f;
    // Modes 7, 34, 45 and 46: at the eyes of the ped the view follows, aiming its weapon; the point is not used.
    void ProcessWeaponFirstPerson(const CVec3& point);
    // Modes 8 and 51 (with the vehicle lock-on): free look from the ped's head.
    void ProcessFirstPersonLook(bool lockOn);
    // Modes 39 to 43 and 52: from inside the ped's head, which is hidden; the target's heading is not used.
    void ProcessHeadView(float targetHeading);
    // Modes 53, 55 and 65: behind the ped's shoulder while it aims, the crosshair on what it aims at.
    void ProcessAimingView(const CVec3& point);
    // The aim input of the first-person views by active device (the weapon view, or the free look).
    void ApplyFirstPersonInput(CPedEntity* ped, bool freeLook, bool mounted);
    // Mode 51's lock-on of the vehicle under the view line and its reticle.
    void UpdateVehicleLockOn(CPedEntity* ped);
    // The zoom speed of modes 7 and 46 (degrees per frame).
    float fovSpeed = 0.0f;
    // The aim kick the script starts; the first-person and aiming views apply and decay it.
    float kickHeading = 0.0f;
    float kickPitch = 0.0f;
    uint32_t kickStartTime = 0;
    // Mode 32: the arrest shot, chosen on the first frame and animated after; false when the target is neither a
    // ped nor a vehicle, and on later frames of the head shot that service's answer.
    bool ProcessBustedView();
    // Mode 44: the development camera flown with the second player's pad.
    void ProcessDebugFreeCamera();
    // The two-player views. Mode 48: both players from a shared point that turns to keep them in sight (or one
    // player followed, by the two-player view setting); 49: the shared vehicle chased while the gunner aims a free
    // crosshair and fires through it; 50: behind one player's vehicle looking past it at the other's; 54: both
    // players from high above.
    void ProcessTwoPlayerView();
    void ProcessGunnerView();
    void ProcessTwoVehicleView();
    void ProcessTwoPlayerOverheadView();
    // The side of the vehicle a gunner's shot at the point leaves by, seen from the source: 0 ahead, 1 left,
    // 2 behind, 3 right of the vehicle's heading.
    static int32_t GunnerFiringSide(const CVec3& from, const CVec3& aimPoint, float vehicleHeading);
    // Mode 50: the player (0 or 1) whose vehicle the camera stands behind, and the swing from behind player 1's
    // vehicle (0) to behind player 2's (1).
    int32_t rearPlayer = 0;
    float swingBlend = 0.0f;
    // Mode 54: the distance scale, eased towards the goal for how many players sit in vehicles.
    float zoomFactor = 0.75f;

    // The keyboard-and-mouse handler is active and the view is in mode 4.
    bool IsMouseFollowPed() const;
    // The view follows a ped whose current weapon is doing something (not ready).
    bool IsTargetWeaponActive() const;
    void StartAimKick(float headingAmplitude, float pitchAmplitude);
    // The gunner's aim: the entity under the crosshair (direction towards it) or null (direction through it).
    CWorldEntity* GunnerAimDirection(CVec3& direction) const;
    // The gunner view's screen point and its turn towards the vehicle's heading.
    float gunnerAimX = 0.0f;
    float gunnerAimY = 0.0f;
    bool gunnerTurning = false;

    // Services the mode functions share.
    bool BustedHeadShot(CPedEntity* arrester, bool random);
    bool BustedOverShoulder(CWorldEntity* target, CPedEntity* arrester, const CVec3& point, CVec3& out);
    bool BustedBesidePed(CWorldEntity* target, CPedEntity* arrester, const CVec3& point, CVec3& out);
    bool BustedFromStreetFurniture(const CVec3& point, CVec3& out);
    float TwoPlayerPlacement(CVec3& outSource, CVec3& outDirection, CVec3& outMiddle, float yaw);
    bool GunnerFollowYaw(const CVec3& point, float angle);
    void GatherCinematicTarget(CinematicTargetInfo& out);
    void AimWithHandheld(const CVec3& at, const CVec3& lookAt, float roll, float fieldOfView, float strength);
    // An upright street-furniture object (lamps, lights, poles) the cinematic and busted shots stand on.
    static bool IsStreetFurniture(CWorldEntity* entity);
    // The cinematic shots of the player's vehicle, modes 56 to 59 and 62 to 64: each sets its shot up on its first
    // call, then places the view and answers true while the shot can go on.
    bool ProcessFlyPastShot();
    bool ProcessStreetLampShot();
    bool ProcessRoadsideSlideShot();
    bool ProcessGroundPointShot();
    bool ProcessAircraftSweepShot();
    bool ProcessAircraftOrbitShot();
    bool ProcessAircraftNoseShot();
    // The look behind and the side looks: the placement drawn this frame while a look button is held; true when
    // the view was placed.
    bool ApplyLookBehind();
    bool ApplyLookSide(bool right);
    // Two values a script command stores in the view, with the game time (ms) they were stored at.
    float scriptValues[2] = {0.0f, 0.0f};
    uint32_t scriptValuesTime = 0;
};

// One hand-held wobble generator: three angles pushed back towards 0 at random, with random kicks.
struct HandheldShaker {
    float offset[3] = {};
    float limit[3] = {0.02f, 0.02f, 0.01f};
    float accel[3] = {0.0002f, 0.0002f, 0.0001f};
    float velocity[3] = {};
    float damping[3] = {1.3f, 1.3f, 1.4f};
    CPlacementMatrix rotation;
    float pushBase = 0.3f;
    float pushRange = 1.0f;
    int32_t kickChance = 20;
    float kickSize = 0.001f;

    // Back to the initial values, with random starting velocities.
    void Reset();
    void Update(float strength);
};

// The parameters of the obstruction sweep for one kind of view.
struct CameraCollisionParams {
    float radiusScale;
    float maxRadius;
    float minFraction;
    float nearClipThreshold;
    float nearClipValue;
    float pullOutRate;
};

// A vehicle cinematic shot selector's list index (-1 before the first shot of a sequence) and the game time at
// which its current shot started.
struct ShotSelectorState {
    int32_t shotListIndex = -1;
    uint32_t shotStartTime = 0;
};

// The one game camera. Its placement is `cameraMatrix`; every reader of the camera indexes `views` with
// `activeView`.
struct CGameCamera {
    static constexpr int32_t kViewCount = 3;
    static constexpr int32_t kHandheldShakerCount = 6;
    static constexpr int32_t kCollisionRecordCount = 28;

    // Views.
    inline static CCameraView views[kViewCount];
    inline static uint8_t activeView = 0;
    static CCameraView& ActiveView() { return views[activeView]; }

    // Target.
    inline static CWorldEntity* targetEntity = nullptr;      // tracked
    inline static CWorldEntity* secondaryEntity = nullptr;   // tracked
    inline static CVec3 focusPoint{0.0f, 0.0f, 0.0f};
    inline static bool focusOnPoint = false;
    inline static bool followingPlayer = true;
    inline static int32_t focusRequester = 0;
    inline static uint16_t requestedMode = 4;
    inline static uint16_t requestedSwitchStyle = 1;
    inline static bool modeChangeRequested = false;
    inline static bool retargetPending = false;
    inline static bool justRestored = false;
    inline static bool targetMovingFast = false;
    inline static bool alignBehindTarget = false;
    inline static bool alignToHeading = false;
    inline static float alignHeading = 0.0f;
    inline static bool zoneViewActive = false;
    inline static bool zoneViewEnded = false;

    // Per-frame state.
    inline static bool cutThisFrame = false;
    inline static CVec3 previousPosition{0.0f, 0.0f, 0.0f};
    inline static CVec3 finalPosition{0.0f, 0.0f, 0.0f};
    inline static float viewHeading = 0.0f;
    inline static float horizontalFront[2] = {0.0f, 1.0f};
    inline static bool applySourceOffset = false;
    inline static CVec3 sourceOffset{0.0f, 0.0f, 0.0f};
    inline static bool nearClipOverride = false;
    inline static float nearClipOverrideValue = 0.9f;
    // A flag byte the script writes.
    inline static uint8_t scriptFlagByte = 0;
    inline static bool resetPreviousMatrix = true;
    inline static bool inCinematicSequence = false;
    // The hide-markers flag: while set, the lock-on reticles draw nothing. The mission script and the menus are
    // said to set it, but no command or menu step that does is known, so it stays 0.
    inline static uint8_t hideMarkers = 0;
    // Set by the seat view every frame it runs (cleared before each view update): the renderer then treats the
    // player's own vehicle as seen from inside.
    inline static bool seatViewActive = false;
    // When the overhead view of mode 29 started (ms).
    inline static uint32_t overheadStartTime = 0;
    inline static int32_t cinematicShotState = -1;

    // Speed and headroom.
    inline static float averageSpeed = 0.0f;
    inline static float speedAccumulator = 0.0f;
    inline static int32_t speedWindow = 4;
    inline static int32_t speedFrameCount = 0;
    inline static CVec3 speedPrevPosition{0.0f, 0.0f, 0.0f};
    inline static bool resetSpeedTracking = true;
    inline static float headroom = 0.0f;
    inline static float headroomSample = 0.0f;
    inline static float headroomPreviousSample = 0.0f;

    // Level of detail, read by the streamer and the renderer.
    inline static float lodDistanceScale = 1.0f;
    // The look sensitivity kept in the settings file (0.0025 at start-up); the views steer by the options' rows
    // instead, so nothing here reads it.
    inline static float lookSensitivity = 0.0025f;
    // The draw-distance multiplier (1.25 at start-up, set by the menus from the draw-distance row); the level-of-detail
    // distance scale follows it.
    inline static float drawDistanceMultiplier = 1.25f;
    inline static float lodScale = 1.0f;

    // Transitions.
    inline static bool transitionActive = false;
    inline static uint32_t transitionStartTime = 0;
    inline static uint32_t transitionDuration = 0;
    inline static uint32_t transitionTargetDuration = 0;
    inline static float positionPhase1 = 0.25f;
    inline static float positionPhase2 = 0.75f;
    inline static float targetPhase1 = 0.0f;
    inline static float targetPhase2 = 0.0f;
    // Where the switch started and how fast the view moved then (per frame).
    inline static CVec3 startSource{0.0f, 0.0f, 0.0f}, startTarget{0.0f, 0.0f, 0.0f}, startUp{0.0f, 0.0f, 0.0f};
    inline static float startFov = 0.0f, startPitch = 0.0f, startHeading = 0.0f;
    inline static CVec3 startSourceVelocity{0.0f, 0.0f, 0.0f}, startTargetVelocity{0.0f, 0.0f, 0.0f},
        startUpVelocity{0.0f, 0.0f, 0.0f};
    inline static float startFovVelocity = 0.0f, startPitchVelocity = 0.0f, startHeadingVelocity = 0.0f;
    // The first-phase values, frozen when that phase ends, and what the blend drew last frame.
    inline static CVec3 blendSource{0.0f, 0.0f, 0.0f}, blendTarget{0.0f, 0.0f, 0.0f}, blendUp{0.0f, 0.0f, 0.0f};
    inline static float blendFov = 0.0f;
    inline static CVec3 shownSource{0.0f, 0.0f, 0.0f}, shownTarget{0.0f, 0.0f, 0.0f}, shownUp{0.0f, 0.0f, 0.0f};
    inline static float shownPitch = 0.0f, shownHeading = 0.0f;
    // A new switch starts from what the running one showed.
    inline static bool chainTransition = false;

    // Fades.
    inline static bool fading = false;
    inline static uint16_t fadeDirection = 0;
    inline static float fadeValue = 0.0f;
    inline static float fadeDuration = 0.0f;
    inline static uint32_t fadeStartTime = 0;
    inline static bool fadeTintSpecial = false;
    inline static bool keepMusicOnFadeOut = false;
    inline static bool musicFading = false;
    inline static uint16_t musicFadeDirection = 0;
    inline static float musicVolume = 0.0f;
    inline static float musicFadeDuration = 0.0f;
    inline static float musicFadeDelay = 0.0f;
    inline static uint32_t musicFadeStartTime = 0;
    // What the fade pass draws with.
    inline static uint8_t fadeAlpha = 0;
    inline static CColourRgba fadeTint{0, 0, 0, 255};

    // Shake and colour filter.
    inline static float shakeStrength = 0.0f;
    inline static uint32_t shakeStartTime = 0;
    inline static int32_t filterRed = 255, filterGreen = 255, filterBlue = 255, filterAlpha = 0;
    inline static int32_t filterKind = 0;   // 0 off, 1 colour tint, 2 under-water tint
    inline static int32_t blurAlpha = 0;

    // Cinema borders.
    inline static bool cinemaBorders = false;
    inline static bool cinemaBordersEnding = false;
    inline static float cinemaBordersLevel = 0.0f;

    // Scripted moves; times are game milliseconds, -1 when idle.
    inline static float positionMoveStart = -1.0f, positionMoveEnd = -1.0f;
    inline static CVec3 positionMoveFrom{0.0f, 0.0f, 0.0f}, positionMoveTo{0.0f, 0.0f, 0.0f};
    inline static bool positionMoveEase = true;
    inline static CVec3 positionMoveValue{0.0f, 0.0f, 0.0f};
    inline static bool positionMoveActive = false, positionMoveHold = false;
    inline static float lookAtMoveStart = -1.0f, lookAtMoveEnd = -1.0f;
    inline static CVec3 lookAtMoveFrom{0.0f, 0.0f, 0.0f}, lookAtMoveTo{0.0f, 0.0f, 0.0f};
    inline static bool lookAtMoveEase = true;
    inline static CVec3 lookAtMoveValue{0.0f, 0.0f, 0.0f};
    inline static bool lookAtMoveActive = false, lookAtMoveHold = false;
    inline static float fovMoveStart = -1.0f, fovMoveEnd = -1.0f;
    inline static float fovMoveFrom = 0.0f, fovMoveTo = 0.0f;
    inline static bool fovMoveEase = true;
    inline static float fovMoveValue = 0.0f;
    inline static bool fovMoveActive = false, fovMoveHold = false;
    inline static float handheldStart = -1.0f, handheldEnd = -1.0f;
    inline static float handheldStrength = 0.0f;
    inline static int32_t handheldRecord = 1;
    inline static HandheldShaker handheldShakers[kHandheldShakerCount];
    inline static bool handheldTuned = false;

    // Obstruction.
    static const CameraCollisionParams cameraCollisionTable[kCollisionRecordCount];
    inline static uint8_t cameraCollisionIndex = 5;
    inline static float obstructionPullIn = 1.0f;
    inline static float cameraCollisionRadius = 0.0f;
    inline static CVec3 lastPullSource{0.0f, 0.0f, 0.0f};
    static constexpr float cameraCollisionFactor = 0.2939f;
    static const CameraCollisionParams& CollisionRecord() { return cameraCollisionTable[cameraCollisionIndex]; }

    // Matrices. `cameraMatrix` rows are right, forward, up, position.
    inline static CPlacementMatrix cameraMatrix;
    inline static CPlacementMatrix previousMatrix;
    inline static CPlacementMatrix sceneCameraMatrix;
    inline static CPlacementMatrix inverseMatrix;
    inline static CPlacementMatrix mirrorMatrix;
    inline static CPlacementMatrix mirrorInverseMatrix;
    inline static CPlacementMatrix savedCameraMatrix;
    // The rows the last scene push wrote (right, up, at, position of the scene frame).
    inline static CVec3 pushedRows[4] = {{-99999.0f, -99999.0f, -99999.0f},
                                         {-99999.0f, -99999.0f, -99999.0f},
                                         {-99999.0f, -99999.0f, -99999.0f},
                                         {-99999.0f, -99999.0f, -99999.0f}};

    // Frustum: side planes in camera space (right, left, top, bottom).
    inline static CVec3 frustumPlanes[4] = {};
    inline static bool mirrorEnabled = false;
    inline static float sphereTestRadiusSquared = 0.0f;

    inline static SgCamera* sceneCamera = nullptr;
    // The scene camera's near clip at the start of every update, before a view moves it.
    static constexpr float kBaseNearClip = 0.3f;

    // Entities the camera's obstruction tests pass through, filled by the view modes before each test.
    static constexpr int32_t kIgnoredEntityCapacity = 4;
    inline static int32_t ignoredEntityCount = 0;
    inline static CWorldEntity* ignoredEntities[kIgnoredEntityCapacity] = {};
    static bool IsIgnoredByCollision(const CWorldEntity* entity)
    {
        for (int32_t i = 0; i < ignoredEntityCount && i < kIgnoredEntityCapacity; ++i)
            if (ignoredEntities[i] == entity)
                return true;
        return false;
    }

    // The weapon view the player's weapon handling asks for (0 none) and its limits.
    inline static uint16_t weaponViewMode = 0;
    inline static uint32_t weaponViewTime = 0;
    inline static int16_t weaponViewLimitA = -1;
    inline static int16_t weaponViewLimitB = 1;

    // Focus, attachment and the fixed view point of mode 15.
    inline static CVec3 attachOffset{0.0f, 0.0f, 0.0f};
    inline static CVec3 attachLookOffset{0.0f, 0.0f, 0.0f};
    inline static float attachRoll = 0.0f;
    inline static CVec3 fixedViewPosition{0.0f, 0.0f, 0.0f};
    inline static CVec3 fixedViewLookAt{0.0f, 0.0f, 0.0f};
    inline static bool fixedViewUsed = false;
    inline static CVec3 cutsceneOffset{0.0f, 0.0f, 0.0f};
    inline static bool restoreRequest = false;
    // The list index of the vehicle cinematic shot chosen last; 30 after a restore to the player.
    inline static int32_t cinematicShotIndex = 30;

    // Two-player settings. Modes: different vehicles, same vehicle with gunner, same vehicle without, otherwise.
    inline static bool twoPlayerCamera = false;
    inline static uint16_t twoPlayerModes[4] = {50, 49, 3, 48};
    inline static bool twoPlayerSharedVehicleGunner = true;

    // The vehicle camera tuning chosen per model from a table of five entries.
    inline static VehicleCameraTuning vehicleTuning[5] = {};
    inline static bool vehicleTuningInitialised = false;
    inline static float vehicleTuningA = 1.0f, vehicleTuningB = 1.0f, vehicleTuningC = 0.0f;
    inline static int32_t vehicleTuningModel = -1;
    static void ChooseVehicleTuning(const CVehicleEntity* vehicle);
    // Fills the tuning table with its defaults once.
    static void InitVehicleTuning();

    // Script values for the mode chooser.
    inline static bool pedDistanceScripted = false;
    inline static float pedDistanceScriptValue = 0.0f;
    inline static bool vehicleOffsetScripted = false;
    inline static float vehicleOffsetScriptValue = 0.0f;
    inline static CVec3 playerAimPoint{0.0f, 0.0f, 0.0f};
    // Vehicle zoom offsets by zoom level 1..3 (rows) and vehicle column (columns).
    static constexpr float kVehicleZoomOffsets[3][5] = {{-1.0f, -0.2f, -3.2f, 0.05f, -2.41f},
                                                        {1.0f, 1.4f, 0.65f, 1.9f, 6.49f},
                                                        {6.0f, 6.0f, 15.9f, 15.9f, 15.0f}};
    // The column of the vehicle zoom offsets for a handling category.
    static int32_t VehicleZoomColumn(int32_t handlingCategory);

    // Transition override set by the script.
    inline static bool transitionOverride = false;
    inline static float overridePhase1 = 0.0f;
    inline static float overridePhase2 = 0.0f;
    inline static int32_t overrideDuration = 0;
    // The script's blend of the follow views: the percent as a fraction, its complement and a value, with their
    // request flag.
    inline static bool scriptBlendRequested = false;
    inline static float scriptBlendShare = 0.0f;
    inline static float scriptBlendRest = 0.0f;
    inline static float scriptBlendValue = 0.0f;

    // Crouch offsets of the follow and aiming views.
    inline static float crouchOffset[2] = {0.0f, 0.0f};

    // Cutscene camera.
    inline static float cutsceneProgress = 0.0f;
    inline static bool cutsceneCameraStopped = false;
    inline static bool cutsceneCameraStarted = false;
    inline static const void* cutsceneSplines[4] = {};

    // Kept here for other subsystems: the water surface's values and the garage link.
    inline static float waterInfo[2] = {0.0f, 0.0f};
    inline static CGarage* garageLink[2] = {nullptr, nullptr};

    // Queries.
    static float GetViewFieldOfView() { return ActiveView().fov; }
    static bool IsSeatViewLookingAway() { return GetActiveMode() == 16 && ActiveView().lookSide != 3; }
    static bool IsSeatViewLookingAhead() { return GetActiveMode() == 16 && ActiveView().lookSide == 3; }
    static bool IsWeaponViewFirstPerson();
    static bool IsPlayerAimingView();
    static bool IsPedAimingView(const CPedEntity* ped);
    // The active view follows the mouse.
    static bool IsActiveViewMouseFollowPed() { return ActiveView().IsMouseFollowPed(); }
    // The camera holds the ped's vehicle in a view of its own (not the player-following one).
    static bool IsVehicleView(const CPedEntity* ped);
    static uint32_t GetCutsceneCameraDuration();
    static float GetCutsceneProgress() { return cutsceneProgress; }

    // Requests. The requester is 1 for the script and 2 for game code.
    static void RestoreToPlayer();
    static void RestoreToPlayerSmooth();
    static void FocusOnEntity(CWorldEntity* entity, uint16_t mode, uint16_t switchStyle, int32_t requester);
    static void FocusOnPoint(const CVec3& point, uint16_t switchStyle, int32_t requester);
    static void AttachToEntity(CWorldEntity* entity, CWorldEntity* lookAt, const CVec3& firstOffset,
                               const CVec3& secondOffset, uint16_t switchStyle, int32_t requester, float roll);
    static void FocusOnCutscene(uint16_t switchStyle);
    static void FollowEntityHeading(CWorldEntity* entity);
    static void AlignBehindPlayer();
    static void AlignToPlayerHeading();
    static void SetWeaponViewMode(uint16_t mode, int16_t limitA, int16_t limitB);
    static void ResetWeaponViewMode();
    static void StartCinemaBorders();
    static void EndCinemaBorders();
    static void SetFixedViewPoints(const CVec3& position, const CVec3& lookAt);
    static void SetCutsceneOffset(const CVec3& offset) { cutsceneOffset = offset; }
    static void SetTransitionTiming(int32_t durationMs, int32_t phase1Percent, int32_t phase2Percent);
    static void SetScriptBlend(float percent, float value);
    static void EnableTwoPlayerCamera();
    static void SetNearClipOverride(float distance);
    static void SetCrouchOffsets(const CPedEntity* ped);
    static void SkipCutsceneCamera();
    static void SetOnFootZoom(uint16_t level);
    static void SetVehicleZoom(uint16_t level);
    static void SetPlayerAimPoint(const CVec3& point) { playerAimPoint = point; }
    // The camera's ground correction of a focus point: the point as it is (no view corrects it).
    static CVec3 CorrectForGround(const CVec3& point) { return point; }

    // Whether any of the active view's three look flags (behind, left, right) is set; the traffic's and the
    // population's short removal radius is used only while none is.
    static bool ActiveViewLooksAway()
    {
        const CCameraView& v = views[activeView];
        return v.lookingBehind || v.lookingLeft || v.lookingRight;
    }
    // The look side of the active view in a follow or vehicle mode (0 behind, 1 left, 2 right); 3 otherwise.
    static int32_t GetCurrentLookSide();

    // Queries.
    static const CVec3& GetPosition() { return cameraMatrix.position; }
    static const CVec3& GetViewPosition() { return finalPosition; }
    static CVec3 GetViewDirection() { return cameraMatrix.forward; }
    // The aim line through the crosshair, from the point of it level with (x, y, z) out to the range.
    static bool GetCrosshairAimLine(CVec3& start, CVec3& end, float range, float x, float y, float z);
    static int16_t GetActiveMode() { return views[activeView].mode; }
    static bool IsCutThisFrame() { return cutThisFrame; }
    // The frame is drawn from under the water surface.
    static bool IsUnderwater();

    // View-mode choice: the zoom levels and follow offsets, the zone and garage view, the one-frame flags and the
    // requests the chooser acts on.
    inline static int32_t pedZoomLevel = 2;
    inline static float pedDistanceGoal = 0.0f;
    inline static float pedDistance = 0.0f;
    inline static float vehicleOffsetGoal = 0.0f;
    inline static float vehicleOffset = 0.0f;
    inline static bool closeCameraZone = false;
    inline static int32_t zoneCheckPeriod = 6;
    inline static int32_t zoneCheckCounter = 0;
    inline static bool pedCinematicRequest = false;
    inline static bool vehicleCinematicRequest = false;
    inline static bool noInVehicleView = false;
    // The second inside flag: the renderer withholds the player's vehicle seen from inside while it is set. No view
    // sets it, so it stays false.
    inline static bool insideVehicleSecond = false;
    // The pad of the player the camera serves; null for player 0's.
    inline static CControlPad* pad = nullptr;
    // A vehicle cinematic sequence runs (the shot selectors set it every frame of one).
    inline static bool cinematicShotRunning = false;
    static void ChooseViewMode();
    // The chooser's start state (zoom levels 2, offsets 0, the zone check period).
    static void InitViewModeChoice();
    // Puts the mode on the active view at once: a cut.
    static void ApplyModeAtOnce(uint16_t mode);
    // The vehicle cinematic shot selectors: each walks its list of shots, one running at a time.
    static void SelectPlaneShot();
    static void SelectHandling3Shot();
    static void SelectTrainShot();
    static void SelectBoatShot();
    static void SelectVehicleShot();
    // Starts a shot of the lists; true when it started.
    static bool StartVehicleShot(int32_t shot);
    // True when the shot started at the time must end.
    static bool IsVehicleShotOver(int32_t shot, uint32_t startTime);
    // The selectors by number (plane, handling category 3, train, boat, other vehicles) and their states.
    enum ShotSelector : int32_t { SHOTS_PLANE, SHOTS_HANDLING3, SHOTS_TRAIN, SHOTS_BOAT, SHOTS_VEHICLE, SHOTS_COUNT };
    inline static ShotSelectorState shotSelectors[SHOTS_COUNT];
    // One frame of a selector with the start and end tests it asks.
    using ShotStartTest = bool (*)(int32_t shot);
    using ShotOverTest = bool (*)(int32_t shot, uint32_t startTime);
    static void StepShotSelector(ShotSelector selector, ShotStartTest start, ShotOverTest over);
    // How many more sequences show the cinematic help; kept in the saved game.
    inline static int8_t cinematicHelpCount = 2;
    // The view-change release that ended the last shot is still reported.
    inline static bool shotSkipLatch = false;

    // Frame update.
    static void Init();
    static void Update();
    static bool SetSceneCamera(SgCamera* camera);
    static void PushToSceneCamera(bool keepPrevious);
    static void UpdateHeadroom();
    // View switching and target choice. The mode chooser's flags the switch reads and sets, and its vehicle zoom
    // level (0 seat view, 1..3 follow distances, 4 and 5 script).
    inline static bool realignedThisFrame = false;
    inline static bool retargetedThisFrame = false;
    inline static bool requestDeferred = false;
    inline static int32_t vehicleZoomLevel = 2;
    // While the camera belongs to the player: follow the player's ped or the vehicle it sits in or gets into.
    static void ChooseTarget();
    // Switches the active view to the mode and starts the blend to it.
    static void StartViewTransition(uint16_t mode);
    // One frame of the running blend: the frame's source, unit front and up, and field of view.
    static void BlendTransition(CVec3& source, CVec3& front, CVec3& up, float& fov);
    static void EndTransition();
    // Back to no transition and no recorded start state.
    static void ResetTransitionState();
    static void ReleaseEntity(CWorldEntity*& slot);
    static void SetEntity(CWorldEntity*& slot, CWorldEntity* entity);
    // Follows the player again: the ped, or its vehicle, or the vehicle it is getting into; no two-player choice.
    static void TargetPlayer(uint16_t switchStyle);

    // Fades, shakes and screen effects.
    static void StartFade(int16_t direction, float seconds);
    static void ProcessFade();
    static void ProcessMusicFade();
    static void SetFadeTint(int32_t r, int32_t g, int32_t b);
    static bool IsFadeActive() { return fading; }
    static int32_t GetFadeState() { return fadeValue == 0.0f ? 0 : (fadeValue == 255.0f ? 2 : 1); }
    static void Shake(float strength);
    static void ShakeFromPoint(float strength, float x, float y, float z);
    static void ApplyShake();
    static void SetColourFilter(int32_t r, int32_t g, int32_t b, int32_t alpha, int32_t kind);
    static void SetBlurAlpha(int32_t value) { blurAlpha = value; }
    static void DrawColourFilter();
    static void DrawLetterbox();
    static float GetLetterboxHeight();

    // Obstruction and near clip.
    static void SelectCollisionRecord(int32_t kind, int32_t distanceSetting);
    static void SelectCollisionIndex(int32_t index);
    static bool PullInObstructed(CVec3& source, const CVec3& target);
    static bool SweepSphere(const CVec3& source, const CVec3& target, CVec3& point, float& fraction, float radius,
                            float minFraction);
    static bool AdjustNearClip(CWorldEntity* vehicle, CWorldEntity* ped, const CVec3& source, const CVec3& target);
    // The ground level under the camera position: 0 the ground (box bottom of a small hit entity), 1 the hit
    // height, 2 the top of the hit entity's box. Measured again once the camera moves more than 20 on one axis.
    static float GetTargetGroundLevel(int32_t kind);
    inline static float groundLevels[3] = {0.0f, 0.0f, 0.0f};
    inline static CVec3 groundLevelPosition{0.0f, 0.0f, 0.0f};

    // Scripted moves and hand-held shake.
    static void StartPositionMove(const CVec3& to, const CVec3& from, bool ease, float durationMs);
    static void StartLookAtMove(const CVec3& to, const CVec3& from, bool ease, float durationMs);
    static void StartFovMove(bool ease, float from, float to, float durationMs);
    static void StartHandheldShake(int32_t generator, float durationMs, float strength);
    static void ResetScriptedMoves();
    static void ProcessPositionMove();
    static void ProcessLookAtMove();
    static void ProcessFovMove();
    static void ProcessHandheldShake();

    // Services the mode functions share.
    inline static float slideSpeed = 0.0f;
    inline static int16_t slideSide = 0;
    static void KeepTargetVisible(const CVec3& wanted, const CVec3& lookAt, CVec3& out, float fieldOfView);
    static bool TwoPlayerBothVisible(const CVec3& point);
    static float SphereDistanceAhead(const CWorldEntity* entity);

    // Frustum, sphere test and mirror view.
    static void UpdateFrustum(bool mirror, bool refreshHeading);
    static void BuildFrustumPlanes(bool mirror);
    static bool SphereInView(const CVec3& centre, float radius);
    static void SetSphereTestRadius(float distance) { sphereTestRadiusSquared = distance * distance; }
    static void SetMirrorPlane(bool enable, const CPlacementMatrix* matrix, float a, float b, float c, float d);
    static void ApplyMirror();
    static void RemoveMirror();

    // A state byte the script tests; 0 from the start, nothing in the camera sets it.
    inline static uint8_t scriptTestedState = 0;
    // Script path C: a target value with its mode, and its start and end game times in ms.
    inline static float pathCTarget = 0.0f;
    inline static int32_t pathCMode = 0;
    inline static float pathCStart = -1.0f;
    inline static float pathCEnd = -1.0f;
    // The script's camera switch: a flag byte and one further value, which no view reads. The mission cleanup puts
    // both back.
    inline static uint8_t scriptSwitchByte = 0;
    inline static int32_t scriptSwitchValue = 0;
    // The two angle limits (radians) the script sets.
    inline static float scriptAngleLimits[2] = {0.0f, 0.0f};
};

// Camera-unit values read across the game.
inline float currentFieldOfView = 45.0f;
inline float screenAspectRatio = 0.0f;
inline float viewNearClip = 0.0f;
inline float viewFarClip = 0.0f;
inline int32_t requestedLookSide = 3;
inline int16_t lastProcessedMode = -1;
inline float cameraSwayAmount = 0.0f;
inline float cameraSwayPhase = 0.0f;
inline float cameraUnderwaterFactor = 0.0f;
inline float cameraDepthBelowWater = 0.0f;
inline CVec3 followPointSmoothed{0.0f, 0.0f, 10000.0f};
inline float followPointVelocity[2] = {0.0f, 0.0f};
inline bool flipWarningActive = false;
inline float crosshairPosition[2] = {0.53f, 0.4f};

// The fixed and attached views: the height the seat view adds while the vehicle is upside down, the script's
// request that mode 15 keeps clear of obstacles, and when a two-wheeler's outside view last held (-1 at start).
inline float seatViewLift = 0.0f;
inline bool scriptFixedViewAvoidance = false;
inline int32_t seatViewExteriorTime = -1;

// The script's aim request (radians, and radians per frame; rate 0 when none): the mounted weapon view and the aiming
// view turn to the heading at that rate.
inline float scriptAimHeading = 0.0f;
inline float scriptAimTurnRate = 0.0f;
// Turns the heading towards the script's aim heading by its rate, snapping and ending the request within one rate.
void ApplyScriptAimTurn(float& heading);

// The first-person views: the field of view the zoom moves to, the last near-wall answer, and where the head was
// in the skeleton when the head view began.
inline float weaponZoomTargetFov = 70.0f;
inline bool weaponViewNearBlocked = false;
inline float headViewStartOffset[2] = {0.0f, 0.0f};

// The aiming view: the smoothed weapon target, the melee side test and offsets (degrees), and the driver's re-centring.
inline CVec3 aimTargetSmoothed{0.0f, 0.0f, 0.0f};
inline float meleeSideCheck = 0.0f;
inline float meleeOffsetPitch = 3.0f;
inline float meleeOffsetHeading = 20.0f;
inline float meleeLookBlend = 0.0f;
inline bool aimFreeLook = true;
inline uint32_t aimIdleTime = 0;
inline float aimCentreHeading = -1001.0f;

// The keep-visible slide, the busted shots' timing and the placement of the last hand-held cinematic aim.
inline float slideAmount = 0.0f;
inline float slideRate = 0.0f;
inline uint32_t bustedShotStart = 0;
inline bool bustedShotToggle = false;
inline float bustedLowering = -0.5f;
// The busted view's chosen shot (0 while it is set up; 1 head, 2 over the shoulder, 3 to 7 beside the ped still,
// sliding right, sliding right and rising, sliding left, sliding left and rising; 8 from street furniture), the
// officer it was placed with (tracked), and the debug camera's speed along its view (-70..70 per frame).
inline int32_t bustedShotKind = 0;
inline CWorldEntity* bustedArrester = nullptr;
inline float freeCameraSpeed = 0.0f;
// The shared two-player view (mode 48): when a probed placement last saw both players, and when it last took a
// placement off its heading or refused a turn (game ms); turning waits a second after the latter.
inline uint32_t bothSeenTime = 0;
inline uint32_t turnHoldTime = 0;
inline CVec3 cinematicBaseUp{0.0f, 0.0f, 1.0f};
inline CVec3 cinematicBaseRight{1.0f, 0.0f, 0.0f};
inline CVec3 cinematicBaseFront{0.0f, 1.0f, 0.0f};
inline CVec3 cinematicBaseSource{0.0f, 0.0f, 0.0f};
inline float cinematicBaseFov = 70.0f;
inline float cinematicBaseNearClip = 0.4f;
inline uint32_t cinematicBaseFrame = 0;

// The fly-past shot of mode 56.
struct FlyPastShot {
    CVec3 endPoint{0.0f, 0.0f, 0.0f};
    CVec3 startPoint{0.0f, 0.0f, 0.0f};
    float aheadDistance = 0.0f;
    float behindDistance = 0.0f;
    float height = 0.0f;
    float sideDistance = 0.0f;
    float zoomInFraction = 0.0f;
    float wideFov = 70.0f;
    float closeFov = 22.0f;
    float leadFactor = 1.0f;
    float rollFactor = 0.0f;
    bool lookFrozen = false;
    int32_t frozenFrames = 30;
    int32_t frozenFramesStart = 30;
    CVec3 frozenLookPoint{0.0f, 0.0f, 0.0f};
    int32_t placementTries = 8;
    bool inContact = false;
    int32_t visibilityMax = 60;
    int32_t visibility = 60;
    float farStart = 100.0f;
    float farEnd = 110.0f;
    float farZoom = 10.0f;
    float leastHorizontal = 5.0f;
    float clearRadius = 12.0f;
    bool skipZoomIn = false;
    float zoomOutFov = 70.0f;
    bool zoomingOut = false;
    int32_t zoomOutStart = 0;
    int32_t zoomOutEnd = 0;
    float zoomOutFraction = 0.75f;
    int32_t zoomOutDuration = 4000;
};

// The cinematic shots' state across frames, indexed by mode - 56 where per shot: the running shot's start and
// planned end (game ms), the failed flags, the visibility counters and whether each counter has started, the points
// the shots saved at set-up and the signs they drew.
inline constexpr int32_t kCinematicShotModes = 9;
inline int32_t cinematicShotStart = 0;
inline int32_t cinematicShotEnd = 0;
inline bool cinematicShotFailed[kCinematicShotModes] = {};
inline int32_t cinematicShotVisibility[kCinematicShotModes] = {};
inline bool cinematicShotVisibilityStarted[kCinematicShotModes] = {};
inline FlyPastShot flyPastShot;
inline CVec3 contactPoint{0.0f, 0.0f, 0.0f};
inline int32_t contactFrames = 100;
inline CVec3 lampShotPoint{0.0f, 0.0f, 0.0f};
inline CVec3 slideShotStart{0.0f, 0.0f, 0.0f};
inline CVec3 slideShotEnd{0.0f, 0.0f, 0.0f};
inline CVec3 groundShotPoint{0.0f, 0.0f, 0.0f};
inline bool groundShotZoom = false;
inline float sweepShotSide = 1.0f;
inline float sweepShotRight = 1.0f;
inline float orbitShotForward = 1.0f;
inline float orbitShotRight = 1.0f;

// The follow-ped view's tuning: row 0 outdoors, row 1 inside an interior.
inline constexpr float followPedTuning[2][15] = {
    {0.6f, 2.0f, 0.15f, 2.0f, 4.0f, 0.8f, 0.1f, 0.0f, 0.8f, 0.1f, 0.1f, 0.02f, 0.0f, 0.785398f, 1.48353f},
    {0.6f, 2.0f, 0.15f, 2.0f, 3.0f, 0.9f, 0.1f, 0.0f, 0.8f, 0.1f, 0.3f, 0.05f, 0.0f, 0.785398f, 0.785398f},
};
// The follow-ped view's state across frames.
inline float lastFollowDistance = 0.0f;
inline bool recentreLatched = false;
inline float mouseHeading = 0.0f;
inline float mousePitch = 0.0f;
inline float lastFollowPitch = -9999.0f;
inline float lastFollowHeading = -9999.0f;

// The in-vehicle follow view's tuning, one row of 15 per camera class (entry 7 unused); row 0 entry 0 is rewritten
// on every run.
inline float vehicleFollowTuning[7][15] = {
    {1.3f, 1.0f, 0.4f, 10.0f, 15.0f, 0.5f, 1.0f, 0.0f, 0.85f, 0.2f, 0.075f, 0.05f, 0.8f, 0.785398f, 1.553343f},
    {1.1f, 1.0f, 0.1f, 10.0f, 11.0f, 0.5f, 1.0f, 0.0f, 0.85f, 0.2f, 0.075f, 0.05f, 0.75f, 0.785398f, 1.553343f},
    {1.1f, 1.0f, 0.2f, 10.0f, 15.0f, 0.05f, 0.05f, 0.0f, 0.9f, 0.05f, 0.01f, 0.05f, 1.0f, 0.174533f, 1.221731f},
    {1.1f, 3.5f, 0.2f, 10.0f, 25.0f, 0.5f, 1.0f, 0.0f, 0.75f, 0.1f, 0.005f, 0.2f, 1.0f, 1.553343f, 1.553343f},
    {1.3f, 1.0f, 0.4f, 10.0f, 15.0f, 0.5f, 1.0f, 0.0f, 0.9f, 0.05f, 0.005f, 0.05f, 1.0f, 0.349066f, 1.221731f},
    {1.1f, 1.0f, 0.2f, 10.0f, 5.0f, 0.5f, 1.0f, 0.0f, 0.75f, 0.1f, 0.005f, 0.2f, 1.0f, 0.785398f, 1.553343f},
    {1.1f, 1.0f, 0.2f, 10.0f, 5.0f, 0.5f, 1.0f, 0.0f, 0.75f, 0.1f, 0.005f, 0.2f, 1.0f, 0.349066f, 1.221731f},
};
// How much lower than its orbit the in-vehicle view looks: rows by vehicle zoom level 1..3, columns by handling
// column.
inline constexpr float vehiclePitchOffsets[3][5] = {
    {0.08f, 0.08f, 0.15f, 0.08f, 0.08f},
    {0.07f, 0.08f, 0.30f, 0.08f, 0.08f},
    {0.055f, 0.05f, 0.15f, 0.06f, 0.08f},
};
// The in-vehicle follow view's state across frames, and the point it looked at last.
inline float vehicleLoadBlend = 0.0f;
inline bool autoLevelDone = false;
inline float vehicleMouseHeading = 0.0f;
inline float vehicleMousePitch = 0.0f;
inline float lastVehicleFollowPitch = -9999.0f;
inline float lastVehicleFollowHeading = -9999.0f;
// The point the in-vehicle follow view looks at.
inline CVec3 vehicleLookAnchor{0.0f, 0.0f, 0.0f};

// The view-mode choice's state across frames.
inline uint16_t chosenMode = 0;
inline int32_t lastPlayerPedState = 0;
inline bool arrestViewShown = false;
inline bool justLeftArrest = false;
inline bool aimPointDone = false;
inline float pedKeyZoomAccumulator = 0.0f;
inline float vehicleKeyZoomAccumulator = 0.0f;
inline float pedPinchStartDistance = 0.0f;
inline float vehiclePinchStartDistance = 0.0f;
inline int32_t pedPinchStartZoom = 2;
inline int32_t vehiclePinchStartZoom = 2;
inline int32_t vehicleZoomStep = 1;

// The field of view in degrees, widened by 11 degrees from a 4:3 to a 16:9 screen. The flag has no effect.
void SetCameraFieldOfView(bool flag, float degrees);
// The field of view a view's `fov` is drawn with on this screen (the one SetCameraFieldOfView sets).
float DrawnFieldOfView(float degrees);
// Tangent of half the drawn field of view: the crosshair's offsets from the middle of the screen, times it, are the
// directions it covers.
float CrosshairTangent(float viewFov);
// Render width over render height.
void SetScreenAspectRatio();
void SetCameraSway(float amount);
void ResetTimeScaleAndCameraSway();
