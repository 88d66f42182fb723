#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/Core/Vec3.h"

struct SgCamera;
class CWorldEntity;

// INTERIM: the game camera; its fade, filter and view state as the game application reads them, with operations
// that keep that state but run no views.
struct CGameCamera {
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
    inline static float fieldOfView = 70.0f;
    inline static float aspectRatio = 4.0f / 3.0f;
    inline static CVec3 position = {0.0f, 0.0f, 0.0f};
    inline static int32_t filterMode = 0;     // screen-filter mode word
    inline static int32_t filterValue = 0;
    inline static uint8_t filterAlpha = 0;
    inline static uint8_t bordersShown = 0;
    inline static uint8_t underWater = 0;
    inline static uint8_t fadeLayerActive = 0;
    inline static uint8_t fadeAlpha = 0;
    inline static uint8_t cutsceneFadeOverride = 0;
    inline static CColourRgba fadeTint = {0, 0, 0, 255};
    inline static int32_t fadeState = 0;      // 0 none, 1 fading, 2 fully faded
    // INTERIM: whether a screen fade is running or complete, as the collision-file store reads it.
    inline static bool screenFadingOrFaded = false;
    inline static SgCamera* sceneCamera = nullptr;
    // The scene camera's near clip at the start of every update, before a view moves it.
    static constexpr float kBaseNearClip = 0.3f;
    // INTERIM: the two distance multipliers the render callbacks and the placement loader scale by, and the device
    // detail setting.
    inline static float drawDistanceMultiplier = 1.0f;
    inline static float secondDistanceMultiplier = 1.0f;
    inline static int32_t detailSetting = 1;
    // INTERIM: the camera direction the streaks of fast pickups are drawn along.
    inline static CVec3 streakDirection = {0.0f, 1.0f, 0.0f};
    // INTERIM: the camera's mode word (7 lets peds look around at any distance).
    inline static int32_t modeWord = 0;
    // INTERIM: the active view's mode, the requested weapon view mode with its limits, the cinematic flag (which
    // also hides the HUD) and the view-distance step, kept as set.
    inline static int32_t activeViewMode = 0;
    inline static int32_t weaponViewMode = 0;
    inline static float weaponViewLimits[2] = {};
    inline static uint8_t cinematic = 0;
    inline static int32_t viewDistanceStep = 0;
    static void SetWeaponViewMode(int32_t mode, float limitA, float limitB)
    {
        weaponViewMode = mode;
        weaponViewLimits[0] = limitA;
        weaponViewLimits[1] = limitB;
    }

    // INTERIM: the view facts the pad and the player ped read, kept as set: whether the player aims, whether the
    // weapon view is first-person, and the active view's forward vector and mouse-look field.
    inline static uint8_t playerAiming = 0;
    inline static uint8_t weaponViewFirstPerson = 0;
    inline static CVec3 activeViewForward{0.0f, 1.0f, 0.0f};
    inline static int32_t activeViewMouseLook = 0;
    static bool IsPlayerAimingView() { return playerAiming || weaponViewFirstPerson; }
    static bool IsWeaponViewFirstPerson() { return weaponViewFirstPerson != 0; }
    // INTERIM: the active view follows the mouse: the keyboard-and-mouse handler is active and the view is in mode 4.
    static bool IsActiveViewMouseFollowPed();
    // INTERIM: the camera sway amount, 0..1.
    inline static float swayAmount = 0.0f;

    // INTERIM: the free height above the camera's target; open sky until the camera measures it.
    inline static float headroom = 20.0f;
    // INTERIM: whether the camera holds a vehicle view, kept as set.
    inline static uint8_t vehicleView = 0;
    static bool IsVehicleView(const void*) { return vehicleView != 0; }
    // INTERIM: gives the camera back to the player; only recorded.
    static void RestoreToPlayer();
    // INTERIM: the camera's ground correction of a focus point; the point is kept as it is.
    static CVec3 CorrectForGround(const CVec3& point) { return point; }
    // INTERIM: the camera's forward direction (the one the streaks are drawn along).
    static CVec3 GetViewDirection() { return streakDirection; }
    // INTERIM: the names of the fade and hand-back calls in the order made (up to 16 kept), so callers' order shows.
    inline static const char* calls[16] = {};
    inline static int32_t callCount = 0;
    static void RecordCall(const char* name)
    {
        if (callCount < 16)
            calls[callCount++] = name;
    }

    // INTERIM: the view-volume test answers as set (every sphere in view by default).
    inline static bool spheresInView = true;
    static bool SphereInView(const CVec3&, float) { return spheresInView; }
    static const CVec3& GetPosition() { return position; }
    // INTERIM: the traffic distance scale, the three view flags that keep the short removal radius off, and the
    // look side (3, ahead, for every mode), kept as set.
    inline static float trafficDistanceScale = 1.0f;
    inline static uint8_t removalViewFlags = 0;
    inline static int32_t lookSide = 3;
    static int32_t GetCurrentLookSide() { return lookSide; }
    static float GetFov() { return fieldOfView; }
    static int32_t GetFadeState() { return fadeState; }
    static void Init();
    static void Update();
    static void SetSceneCamera(SgCamera* camera);
    static void SetFadeTint(uint8_t r, uint8_t g, uint8_t b);
    static void SetBlurAlpha(uint8_t alpha);
    static void DrawColourFilter();
    static void DrawLetterbox();
    static void StartFade(int32_t fadeIn, float seconds);
    static void ProcessFade();
    static void UpdateMusicFade();
    static void PullFromSceneMatrix();
    // INTERIM: the camera's view position, kept where the camera code last put it.
    inline static CVec3 viewPosition{0.0f, 0.0f, 0.0f};
    static CVec3 GetViewPosition() { return viewPosition; }

    // INTERIM: until the player's start places the views, the camera stands behind and above the start position,
    // facing along the start heading (degrees, 0 north = +y, counter-clockwise), and looks at a point lookHeight
    // above it.
    inline static CVec3 startPosition{0.0f, -60.0f, 1.0f};
    inline static float startHeading = 0.0f;
    inline static float followDistance = 8.0f;
    inline static float followHeight = 3.0f;
    inline static float lookHeight = 1.0f;
    // INTERIM: the start view's field of view, applied on every update as the views will.
    inline static float startViewFov = 70.0f;
    static void SetStartPosition(const CVec3& position, float headingDegrees);
    // INTERIM: places the scene camera's frame at the start view; false without a camera or frame.
    static bool PlaceSceneCamera();
};

// INTERIM: the field of view in degrees (the wide-screen widening is the camera's own).
void SetCameraFieldOfView(float degrees);
// INTERIM: the screen aspect ratio from the screen size.
void UpdateAspectRatio();
// INTERIM: game speed 1.0 and no camera sway.
void ResetTimeScaleAndCameraSway();
// INTERIM: stores the camera sway amount clamped to 0..1.
void SetCameraSway(float amount);
