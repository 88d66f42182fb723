#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CPlayerInfoWidget;
class CPedEntity;
class CVehicleEntity;

// One snapshot of a pad: four stick axes (-128..128, negative left or forward/up) and twenty buttons (0 or 255).
struct CPadInputState {
    int16_t LeftStickX, LeftStickY, RightStickX, RightStickY;
    int16_t Button[20];
};
static_assert(sizeof(CPadInputState) == 48);

// The pointer's buttons (the bindings read all seven), its wheel and its delta in pixels.
struct CMouseState {
    uint8_t left;
    uint8_t right;
    uint8_t middle;
    uint8_t wheelForward;
    uint8_t wheelBackward;
    uint8_t button6;
    uint8_t button7;
    int32_t wheel;
    float deltaX, deltaY;
};

// A player's control pad: the merged input of this frame and the last, filled every frame from the keyboard
// bindings, the game controllers and the pointer, with tilt, vibration requests, disable flags and latches.
class CControlPad {
public:
    CPadInputState currentState;
    CPadInputState previousState;
    int32_t playerIndex;
    // Set by a mission script command; the pad does not use it.
    int32_t scriptValue;
    CPadInputState keyboardSource;
    CPadInputState gamepadSource;
    CPadInputState mouseSource;
    int16_t rumbleDuration;
    // Controls are locked while any bit is set; each bit has one owner.
    uint16_t disableFlags;
    uint8_t rumbleStrength;
    uint8_t inputBlockFrames;
    uint8_t rhythmMode;
    uint8_t wheelieActive;
    uint8_t stoppieActive;
    uint8_t handbrakeLatch;
    uint8_t handbrakeLatchB;
    uint8_t scriptTimerActive;
    uint8_t plchuteExitLock;
    uint8_t reEnableRequest;
    float leanInput;
    uint8_t scriptLocks[8];
    uint32_t lastInputTime;
    uint32_t rumbleUntil;
    uint8_t rumbleLastStrength;
    uint8_t jetpackActive;
    uint8_t planeLatch;
    uint8_t trainControls;
    uint8_t checkpointSaveDone;
    uint8_t steeringHelpPending;
    float tiltX, tiltY, tiltZ;

    // The pointer: captured flag, screen centre and this frame's delta.
    static uint8_t pointerCaptured;
    static float screenCentreX, screenCentreY;
    static float pointerDeltaX, pointerDeltaY;
    // Mouse states: built this frame, current and previous.
    static CMouseState mouseScratch, mouseCurrent, mousePrevious;
    // Bike lean timers (seconds): the wheelie, its hold while tipped back, the stoppie; and the script timer.
    static float wheelieTimer, wheelieHoldTimer, stoppieTimer, scriptTimer;
    static uint8_t gangWarWantedCapSet;
    static uint8_t mtbikerRunning;
    static uint8_t chooserShown;

    // The pads' held debug input: [1] asks for the touch widgets' debug display, [0] for all widgets in it. This
    // program has no debug input, so both stay 0.
    inline static uint8_t widgetDebugInput[2] = {};
    // The pad layer's screen-touch flag: any touch slot is down this frame; and its value of the previous frame.
    inline static uint8_t screenTouched = 0;
    inline static uint8_t screenTouchedPrevious = 0;
    // Set while a redraw made during loading runs a frame.
    static uint8_t redrawOnly;
    // The player panel (widget 160) the pad layer holds, if any.
    static CPlayerInfoWidget* hudWidget;

    // Player 0 or 1 (not range checked).
    static CControlPad* ForPlayer(int32_t player);
    // The per-frame update of both pads.
    static void UpdateAll();
    // The same update, for the save writer.
    static void UpdatePads();
    // Start-up reset of both pads and the mouse states.
    static void ResetAll();
    void ResetState(bool clearDisable, bool keepLatches);
    void Update(int32_t index);
    // Vibration requests; the values only describe the strongest pending request.
    void StartRumble(int16_t duration, uint8_t strength, uint32_t holdMs);
    void StartRumbleNear(int16_t duration, uint8_t strength, const CVec3& point);
    void SetScriptValue(int32_t value) { scriptValue = value; }
    // Any stick or any of buttons 0-15 is nonzero.
    static bool HasAnyInput(const CPadInputState& state);
    static CPadInputState Merge(const CPadInputState& a, const CPadInputState& b);
    static void ClearMouseButtons();

    // The invert-look setting ("FEC_ILU").
    static bool InvertLook();
    // The horn widget (7): how long it has been held (seconds, 0 while not held) and whether it was released this
    // frame; nothing while the pad is disabled or in rhythm mode.
    float HornHeld() const;
    bool HornJustPressed() const;
    // The button-state bits (0x20 is tested by the script) and the control-mode byte; nothing in this program writes
    // them, so they stay 0.
    uint8_t buttonStateBits = 0;
    uint8_t controlMode = 0;
    // Game controller only: the recentre binding (the controller's button of "PED_CENTER_CAMERA_BEHIND_PLAYER") held
    // while the targeting binding is not.
    bool IsRecentreHeld() const;
    // A long press on the look region, jump together with sprint, or the ascend binding.
    bool IsAscendHeld() const;
    // Clearing the mouse state zeroes its motion.
    static void ClearMouseState()
    {
        mouseCurrent.deltaX = mouseCurrent.deltaY = 0.0f;
    }
    // The player asks to get into (or out of) the vehicle: the enter/exit control's release for the local player,
    // mode being the ped's on-foot mode (0 for the way out).
    bool IsEnterVehicleRequested(int32_t enable, CVehicleEntity* vehicle, int32_t mode, const CVec3* point);

    // ---- Control queries: the device handler by mapping id, the touch widgets, then the merged state ----
    // Statics of the queries: the fire suppression after a weapon-icon swipe (seconds), the last lock-on start
    // (seconds), the pinch reference and the handbrake latch.
    static float fireSuppression;
    static double lockOnStartTime;
    static float pinchReference;
    static uint8_t pinchReferenceValid;
    static uint8_t handbrakeLatchStatic;

    // Steering and driving.
    int32_t GetSteeringMode() const;
    int32_t GetVehicleSteerX();
    int32_t GetVehicleSteerY();
    int32_t GetAccelerateValue();
    int32_t GetBrakeValue();
    int32_t GetHandbrakeValue();
    int32_t GetVehiclePartUpDown(bool inVehicle, CVehicleEntity* vehicle, bool touchOnly, float target);
    int32_t GetVehiclePartLeftRight(bool inVehicle, bool touchOnly);
    int32_t GetVehicleFire(int32_t enable, int32_t flight);
    // The steering response curve of the stick widget, with the knee and level settings.
    static float SteeringResponse(float value);

    // On foot, aiming and looking.
    int32_t GetPedMoveX();
    int32_t GetPedMoveY();
    int32_t GetAimTargeting(CPedEntity* ped);
    int32_t GetFireInput();
    bool IsTargetPressed();
    bool CheckLockOnRelease();
    float GetAimLookX(CPedEntity* ped, bool* touchUsed);
    int32_t GetAimLookY(CPedEntity* ped, bool* touchUsed);
    int32_t GetCameraStickX();
    int32_t GetCameraStickY();
    bool IsZoomInPressed();
    bool IsZoomOutPressed();

    // The remaining queries.
    bool IsFlyingRemoteAircraft() const;
    void GetLeftStick(int32_t* x, int32_t* y);
    void GetRightStick(int32_t* x, int32_t* y);
    bool IsLookLeftPressed(bool allowWeaponLook);
    bool IsLookRightPressed(bool allowWeaponLook);
    bool IsTurretLeftPressed();
    bool IsTurretRightPressed();
    bool IsJetpackLookBehindPressed();
    bool IsVehicleLookBehindPressed();
    bool IsLookBehindPressed();
    bool IsHornPressed();
    bool IsHornReleased();
    bool IsDirectionPadReleased();
    bool IsNitroPressed();
    bool IsCarWeaponPressed();
    bool IsFlightPrimaryAttackDown();
    bool IsCraneReleasePressed();
    bool IsVehicleBombPressed();
    bool IsFlightControlReleased();
    bool IsEnterExitPressed();
    bool IsEnterExitReleased(bool allowed, CPedEntity* ped, int32_t extra, CVehicleEntity* vehicle);
    bool IsDropItemPressed();
    bool IsAimWeaponSpecial() const;
    bool IsAimFireReleased(CPedEntity* ped, bool enable);
    bool IsFireTouched();
    bool IsBlockPressed();
    bool IsAccelerateReleased();
    bool IsCameraChangeReleased();
    int32_t GetCameraChangeValue();
    bool IsRadioSwipedRight();
    bool IsRadioSwipedLeft();
    bool IsWeaponIconSwipedLeft();
    bool IsWeaponIconSwipedRight();
    bool IsCycleTargetLeft();
    bool IsCycleTargetRight();
    bool IsCrouchPressed();
    bool IsCrouchPressedFor(CPedEntity* ped);
    bool IsPushingStraightForward();
    bool IsPushingBack();
    bool IsBunnyHopTapped();
    bool IsBunnyHopDown();
    bool IsSprintDoubleTapped();
    bool IsSprintDoubleTappedAlt();
    bool IsJumpPressed();
    bool IsJumpOrClimbPressed();
    // The swim inputs share the widgets of the on-foot jump: diving reads the jump, the jump out of the water the
    // jump-or-climb input; the walk to a fetched object gives up on a release of the sprint widgets.
    bool IsDivePressed() { return IsJumpPressed(); }
    bool IsSwimJumpPressed() { return IsJumpOrClimbPressed(); }
    bool IsJumpReleased() { return IsSprintReleased(); }
    // The jump double tap (widgets 168 and 31), the stick pushed forward and pushed back.
    bool IsJumpTapped() { return IsSprintDoubleTapped(); }
    bool IsMoveForwardPressed() { return IsPushingStraightForward(); }
    bool IsMoveBackPressed() { return IsPushingBack(); }
    bool IsSprintPressed(int32_t mode);
    bool IsSprintReleased();
    bool IsWeaponWidgetReleased();
    bool IsWeaponIconHeld();
    bool IsSwapOrBuyReleased();
    bool IsPhoneDown();
    // The jetpack's hover input: the handbrake action (there is no hover widget).
    bool IsJetpackHoverPressed();
    // The yes and no answers to an offer: the Yes and No buttons (110, 111) released, or the device's accept and
    // cancel actions held.
    bool GetAnswerYes();
    bool GetAnswerNo();
    bool IsGangRecruitPressed();
    bool IsGangIgnorePressed();
    bool IsGangFollowPressed(bool allowed, bool hold);
    bool IsGangHoldPressed(bool allowed, bool hold);
    bool IsGangFollowReleased(bool allowed);
    bool IsGangHoldReleased(bool allowed);
    static bool IsPauseRequested();
    int32_t GetPlaneLatchedInput(bool enable);
    // The game time of the camera's last view change, written by the camera.
    uint32_t lastCameraChangeTime = 0;
    // The request for the help text of key "HELP_42", set by a script command.
    uint8_t help42Requested = 0;
    // The player's request to leave the weapon view: no pad input asks for it, so the view is left by the other
    // ways out (weapon change, the view-change input).
    bool WantsLeaveWeaponView() const { return false; }
    // The pad's special-control mode, which keeps the drive pedal live on foot; the pad has no such mode.
    bool IsSpecialControl() const { return false; }
    // The conversation's yes and no: the Yes and No buttons (110, 111) released, or pad buttons 7 and 6 going down
    // this frame. Nothing while controls are disabled.
    bool ConversationYes() const;
    bool ConversationNo() const;
    // Raised by the script when it sees widget 102 released.
    uint8_t scriptReleaseFlag = 0;

private:
    void Pad0Rules();
};
