// The control queries: each answers from the current device handler by mapping id, the touch widgets by widget id
// and the pad's merged state, in an order that differs per query.
#include <cmath>
#include <cstring>

#include "Code/Core/FrameClock.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/Vec3.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/MenuManager.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/HelpWidget.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/TouchWidget.h"
#include "Code/hud/widgets/ActionWidgets.h"
#include "Code/hud/widgets/ButtonWidgets.h"
#include "Code/hud/widgets/GaugeWidgets.h"
#include "Code/input/ControlPad.h"
#include "Code/input/GamepadActionMap.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/script/ScriptEngine.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/PlaneEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "OS/OsDevice.h"

// Countdown that GetFireInput starts when weapon type 9 is swiped away on the weapon icon. While
// it is above 0 the fire query answers 0, and each call takes off timeStep / 50, so it runs down
// only as fast as GetFireInput is called. It is static, so one pad's swipe also holds back fire on
// another pad.
float CControlPad::fireSuppression = 0.0f;
// Time in seconds, stamped by IsTargetPressed when a release of the block widget starts a lock.
// CheckLockOnRelease subtracts it from the present time to hold off a keyboard release that comes
// too soon.
double CControlPad::lockOnStartTime = 0.0;
// Finger distance that PinchStep measures against. It means something only while
// pinchReferenceValid is set, and both zoom queries share it, so a step reported by one moves the
// starting point of the other.
float CControlPad::pinchReference = 0.0f;
uint8_t CControlPad::pinchReferenceValid = 0;
// Marks that GetHandbrakeValue itself set the two handbrake latches. Its release path clears them
// only when this is set, which leaves latches set elsewhere alone.
uint8_t CControlPad::handbrakeLatchStatic = 0;

namespace {

// Widget ids.
enum : int32_t {
    // These values go straight to CTouchControls as widget ids, so changing a number makes the
    // queries ask a different widget.
    W_ENTER_EXIT = 0,
    W_FIRE = 1,
    W_ACCELERATE = 2,
    W_BRAKE = 3,
    W_HANDBRAKE = 4,
    W_STEER_LEFT = 5,
    W_STEER_RIGHT = 6,
    W_HORN = 7,
    W_CAR_WEAPON = 11,
    W_DIRECTION_PAD = 12,
    W_PART_SLIDER = 13,
    W_CRANE_RELEASE = 14,
    W_DROP_ITEM = 15,
    W_VEHICLE_WEAPON_LEFT = 16,
    W_VEHICLE_WEAPON_RIGHT = 17,
    W_CAMERA_CHANGE = 18,
    W_BLOCK = 19,
    W_TARGET = 20,
    W_TARGET_A = 21,
    W_TARGET_B = 22,
    W_FLIGHT_ATTACK = 23,
    W_FLIGHT_CONTROL = 24,
    W_VEHICLE_BOMB = 25,
    W_TURRET_LEFT = 26,
    W_TURRET_RIGHT = 27,
    W_SWAP_A = 28,
    W_SWAP_B = 29,
    W_NITRO = 30,
    W_SPRINT_VARIANT = 31,
    W_CROUCH = 32,
    W_JUMP = 33,
    W_SPRINT_VARIANT_B = 34,
    W_ZOOM_IN = 50,
    W_ZOOM_OUT = 51,
    W_RHYTHM_UP = 97,
    W_RHYTHM_DOWN = 98,
    W_RHYTHM_LEFT = 99,
    W_RHYTHM_RIGHT = 100,
    W_GANG_FOLLOW = 106,
    W_GANG_HOLD = 107,
    W_GANG_FOLLOW_HOLD = 108,
    W_GANG_HOLD_HOLD = 109,
    W_GANG_RECRUIT = 110,
    W_GANG_IGNORE = 111,
    W_GANG_PAD = 157,
    W_DRIVE = 158,
    W_WEAPON = 159,
    W_WEAPON_ICON = 160,
    W_PAUSE = 161,
    W_RADIO = 166,
    W_MOVE_STICK = 167,
    W_SPRINT = 168,
    W_STEER_STICK = 172,
    W_TILT_STEER = 173,
    W_LOOK_AREA = 175,
};

// Help bits of the actions the player takes.
enum : uint32_t {
    // Each value is a separate bit, handed to CHelpWidget::NotifyAction once the matching action
    // has been recognised.
    HELP_ENTER_EXIT = 1,
    HELP_ACCELERATE = 2,
    HELP_STEERING = 4,
    HELP_BRAKE = 8,
    HELP_GANG_FOLLOW = 16,
    HELP_WEAPON_ICON = 512,
    HELP_TARGET_CYCLE = 2048,
    HELP_CROUCH = 4096,
};

constexpr int32_t kKindTouch = 0;
constexpr int32_t kKindController = 1;
// The pad button the camera-centre action sets on foot; a controller's button 7 writes it.
constexpr int32_t kPadButtonCentreCamera = 0;
constexpr int32_t kKindKeyboard = 2;

constexpr int32_t kHelicopter = 3;
constexpr int32_t kPlane = 4;
constexpr int32_t kMotorbike = 9;
constexpr int32_t kBicycle = 10;

constexpr int32_t kTaskCarry = 307;
constexpr int32_t kTaskCarEntryA = 700;
constexpr int32_t kTaskCarEntryB = 701;

// About 1/180. ForwardSpeed divides by it, so a raw speed of 0.05 comes out as 9.
constexpr float kSpeedUnitsPerKmh = 0.00555556f;
// Seconds that must pass after lockOnStartTime before a keyboard release of the target widget may
// end the lock.
constexpr float kLockOnReleaseDelay = 0.25f;

bool Down(int32_t mapping, float* value = nullptr) { return CInputDevices::IsActionDown(mapping, value); }
bool Bound(int32_t mapping) { return CInputDevices::IsActionBound(mapping); }
bool ReleasedAction(int32_t mapping) { return CInputDevices::IsActionJustReleased(mapping); }
int32_t Kind() { return CInputDevices::GetActiveDeviceKind(); }

bool Touched(int32_t widget, int32_t frames = 1) { return CTouchControls::IsWidgetTouched(widget, nullptr, frames); }
bool Touched(int32_t widget, CVec2& vector, int32_t frames = 1)
{
    // The vector is zeroed before the query, so callers that ignore the result and read it
    // directly, as the look queries do, start from no deflection and not from an undefined value.
    vector = CVec2{0.0f, 0.0f};
    return CTouchControls::IsWidgetTouched(widget, &vector, frames);
}

// Rhythm mode's part axis: the mapping's axis direction when it is bound to an axis, else the two widgets
// (-128, +128); false when neither gives a direction.
bool RhythmAxis(int32_t mapping, int32_t negativeWidget, int32_t positiveWidget, int32_t& value)
{
    // A mapping on an axis decides alone and the widgets are not asked. Without an axis the
    // negative widget is tested first, so touching both gives -128. The up/down query passes the
    // up widget as the negative one, so up is -128 there.
    if (CInputDevices::IsActionOnAxis(mapping)) {
        value = CInputDevices::IsActionAxisPositive(mapping)   ? 128
                : CInputDevices::IsActionAxisNegative(mapping) ? -128
                                                               : 0;
    } else {
        value = Touched(negativeWidget) ? -128 : Touched(positiveWidget) ? 128 : 0;
    }
    return value != 0;
}

bool Released(int32_t widget, int32_t frames = 1) { return CTouchControls::IsWidgetReleased(widget, nullptr, frames); }
bool DoubleTapped(int32_t widget, int32_t feedback = 1, int32_t frames = 1)
{
    return CTouchControls::IsWidgetDoubleTapped(widget, feedback, frames);
}
bool SwipedLeft(int32_t widget, int32_t frames = 1) { return CTouchControls::IsWidgetSwipedLeft(widget, frames); }
bool SwipedRight(int32_t widget, int32_t frames = 1) { return CTouchControls::IsWidgetSwipedRight(widget, frames); }
bool LongPressed(int32_t widget, int32_t frames = 1) { return CTouchControls::IsWidgetLongPressed(widget, frames); }
CTouchWidget* Widget(int32_t id) { return CTouchControls::GetWidget(id); }
void Notify(uint32_t helpBit) { CHelpWidget::NotifyAction(helpBit); }

int32_t Setting(const char* key)
{
    // The row is looked up by name on every call. A name with no row reads as 0, so a missing
    // setting behaves like one that is switched off.
    const int32_t row = CMobileSettings::FindRow(key);
    return row >= 0 ? CMobileSettings::GetValue(row) : 0;
}

CPedEntity* Player() { return CPlayerRecord::GetPed(-1); }
CVehicleEntity* Vehicle() { return CPlayerRecord::GetVehicle(-1, false); }
CVehicleEntity* Remote() { return CPlayerRecord::Get(-1).remoteVehicle; }
bool IsFlyingKind(const CVehicleEntity* v) { return v && (v->vehicleKind == kHelicopter || v->vehicleKind == kPlane); }

bool RunsTask(const CPedEntity* ped, int32_t type)
{
    // Tolerates a missing ped or mind and then reports that the task is not running, so callers
    // may pass Player() unchecked.
    return ped && ped->mind && ped->mind->taskManager.FindCurrentTaskOfType(type) != nullptr;
}
bool PlayerEntersVehicle()
{
    const CPedEntity* p = Player();
    return RunsTask(p, kTaskCarEntryA) || RunsTask(p, kTaskCarEntryB);
}
bool FliesJetpack(const CPedEntity* ped) { return ped && ped->mind && ped->mind->JetpackTask() != nullptr; }

// Weapons that lock on by a tap on the targeting widgets.
bool IsSpecialAimWeapon(int32_t type) { return (type >= 33 && type <= 36) || (type >= 43 && type <= 45); }
int32_t WeaponType(const CPedEntity* ped) { return ped ? ped->CurrentWeaponType() : 0; }
const CWeaponData& WeaponDataOf(const CPedEntity* ped)
{
    // Dereferences the ped without a test, so callers have to rule out null first, as CanTarget
    // and LookSidePressed do.
    return CWeaponData::Get(ped->CurrentWeaponType(), ped->CurrentWeaponSkill());
}
bool HasAmmo(const CPedEntity* ped) { return ped && ped->CurrentWeapon().ammoTotal > 0; }
// The first field of the weapon record is its targeting flag.
bool CanTarget(const CPedEntity* ped) { return ped && WeaponDataOf(ped).fireType != 0; }

// Class 1 fires on touch, class 2 on release, class 0 only while aiming.
int32_t WeaponClass(int32_t type)
{
    switch (type) {
    case 16: case 17: case 18: case 37: case 39: case 41: case 42:
        return 1;
    case 40: case 44: case 45:
        return 2;
    default:
        return 0;
    }
}

// Needs the setting to be exactly 1 and no two-player game. The device kind is not part of the
// answer: the lock-on queries add their own controller test, because a controller takes the other
// targeting path whatever the setting says.
bool OneTouchTargeting() { return Setting("MOB_TAR") == 1 && !CTwoPlayerGame::IsActive(); }

// Directions 1 to 4 are up, down, left and right, and 5 to 8 are the diagonals. A diagonal
// satisfies two of these tests: 5 is both up and left, 8 both down and right.
bool IsDirectionUp(int32_t d) { return d == 1 || d == 5 || d == 6; }
bool IsDirectionDown(int32_t d) { return d == 2 || d == 7 || d == 8; }
bool IsDirectionLeft(int32_t d) { return d == 3 || d == 5 || d == 7; }
bool IsDirectionRight(int32_t d) { return d == 4 || d == 6 || d == 8; }

int32_t Clamp128(float v)
{
    // The fraction is cut towards zero before the limits apply, so 127.9 gives 127 and 300 gives
    // 128. The upper limit is 128, not 127, so a result does not always fit in a signed byte.
    const int32_t i = static_cast<int32_t>(v);
    return i < -128 ? -128 : (i > 128 ? 128 : i);
}

int32_t Pedal(float value)
{
    // Maps an analogue amount of 0 to 1 onto 0 to 255 with the fraction dropped: 0.5 gives 127.
    // Values outside the range are held at the ends.
    const int32_t i = static_cast<int32_t>(value * 255.0f);
    return i < 0 ? 0 : (i > 255 ? 255 : i);
}

// The aim-assist offset towards the ped's weapon target; a target off the screen's middle band is dropped.
CVec2 AimAssist(CPedEntity* ped)
{
    // Asking for the offset can change the ped: when the target cannot be projected or lies too
    // far to the side, the ped's target entity is cleared as well as the offset staying zero. Both
    // look queries call this, so a target dropped by the first is already gone for the second.
    CVec2 offset{0.0f, 0.0f};
    CWorldEntity* target = ped ? ped->target : nullptr;
    if (!target)
        return offset;
    CVec3 point = target->GetPosition();
    // For a ped target the aim point becomes the world position of bone 5; other targets are aimed
    // at by their entity position.
    if (CPedEntity* targetPed = AsPed(target))
        targetPed->BoneWorldPosition(point, 5, true);
    CVec3 screen;
    float sx = 0.0f, sy = 0.0f;
    const float width = static_cast<float>(OsScreenWidth());
    const float height = static_cast<float>(OsScreenHeight());
    if (width <= 0.0f || height <= 0.0f || !ProjectWorldToScreen(point, &screen, &sx, &sy, 1, 1)) {
        ped->SetTargetEntity(nullptr);
        return offset;
    }
    // Offsets are fractions of the screen measured from an aim point at 0.525 of the width and
    // 0.415 of the height. A target at 0.575 of the width gives x = 0.05 and an offset of 25.6. At
    // 0.65 it gives 0.125, which is past the 0.1 limit, so the target is dropped.
    const float x = screen.x / width - 0.5f - 0.025f;
    const float y = screen.y / height - 0.5f + 0.085f;
    if (std::fabs(x) >= 0.1f) {
        ped->SetTargetEntity(nullptr);
        return offset;
    }
    const CVec3 d = target->GetPosition() - ped->GetPosition();
    offset.x = x * 512.0f;
    // Vertical help applies only when the target is more than 10 units away, tested as a squared
    // distance above 100. Closer targets get the horizontal offset alone.
    offset.y = CVec3::Dot(d, d) > 100.0f ? y * 512.0f : 0.0f;
    return offset;
}

// Forward speed of the vehicle, with the near-still band counted as 0.
float ForwardSpeed(CVehicleEntity* v)
{
    // Without a matrix the world's +Y axis stands in for the forward direction.
    const CVec3 forward = v->m_matrix ? v->m_matrix->forward : CVec3(0.0f, 1.0f, 0.0f);
    const float speed = CVec3::Dot(v->GetSpeedAtPoint(CVec3(0.0f, 0.0f, 0.0f)), forward) / kSpeedUnitsPerKmh;
    // Slow creep is returned as exactly 0, which is what lets GetHandbrakeValue compare the result
    // with 0.0f directly. Reverse speed stays negative.
    return std::fabs(speed) < 0.42f ? 0.0f : speed;
}

bool IsSliderModel(int32_t model)
{
    // For these models GetVehiclePartUpDown drives the moving part towards the slider widget's
    // value; other models use the stick or the direction pad.
    return model == 406 || model == 443 || model == 486 || model == 525 || model == 530 || model == 531;
}

// The camera stick rule shared by x and y: beyond 100 unless the look area is held, or a gentler rule while the
// view follows the mouse.
int32_t CameraStick(int32_t r, bool strongAllowed)
{
    // The strong rule takes 50 off the deflection: 120 gives 70 and -120 gives -70. If it is not
    // allowed, the same 120 gives 35 under a mouse-follow view and 0 under other views. A
    // deflection of 50 or less gives 0 in both rules.
    if (std::abs(r) > 100 && strongAllowed)
        return r > 0 ? r - 50 : r + 50;
    if (std::abs(r) > 50 && CGameCamera::IsActiveViewMouseFollowPed())
        return static_cast<int32_t>(r > 0 ? (r - 50) * 0.5f : (r + 50) * 0.5f);
    return 0;
}

} // namespace

bool CControlPad::InvertLook() { return Setting("FEC_ILU") != 0; }

// ---- Steering and driving ----

int32_t CControlPad::GetSteeringMode() const
{
    // The tests run from the strongest override down, and the FEC_STE setting counts only when
    // none applies. Mode 0 is the stick, mode 1 the left and right buttons, mode 2 the tilt
    // widget. Only mode 0 lets GetVehicleSteerY read the stick's vertical axis, so flying
    // vehicles, the jetpack and controllers keep both axes whatever the setting says.
    if (Kind() == kKindController)
        return 0;
    const CVehicleEntity* v = Vehicle();
    if (Setting("MOB_BIK") && v && (v->vehicleKind == kMotorbike || v->vehicleKind == kBicycle))
        return 0;
    if (jetpackActive)
        return 0;
    if (IsFlyingKind(v) || IsFlyingKind(Remote()))
        return 0;
    return Setting("FEC_STE");
}

float CControlPad::SteeringResponse(float value)
{
    // Scales the input by a gain made of two straight lines that meet at deflection k with gain h.
    // With k = 0.5 and h = 0.4, an input of 32 is deflection 0.25, gain 0.2 and result 6.4; an
    // input of 96 is deflection 0.75, gain 0.7 and result 67.2. Full deflection of 128 has gain 1
    // and passes unchanged.
    const float f = std::fabs(value) * 0.0078125f;
    const float k = static_cast<float>(Setting("MOB_TW1")) / 100.0f;
    const float h = static_cast<float>(Setting("MOB_TW2")) / 100.0f;
    float gain;
    // With k = 0 this branch is not entered, since a deflection is never below 0, so the division
    // by k does not meet a zero.
    if (f < k)
        gain = f * h / k;
    else if (k >= 1.0f)
        gain = 1.0f;   // a knee at full deflection: the upper branch meets 1 there
    else {
        const float m = (1.0f - h) / (1.0f - k);
        gain = f * m - (m - 1.0f);
    }
    return value * gain;
}

int32_t CControlPad::GetVehicleSteerX()
{
    if (disableFlags || rhythmMode)
        return 0;
    // Tilt is the starting value in every mode and widget input is added to it. With tiltX at 0.25
    // the base is 32, and the left button takes it to -96. Clamping happens once at the end, so
    // the sum may pass 128 on the way.
    const int32_t t = static_cast<int32_t>(tiltX * 128.0f);
    float result = static_cast<float>(t);
    CVec2 v;
    switch (GetSteeringMode()) {
    case 0:
        if (Touched(W_STEER_STICK, v)) {
            if (std::fabs(v.x) > 64.0f)
                Notify(HELP_STEERING);
            result = SteeringResponse(v.x) + static_cast<float>(t);
        }
        break;
    case 1: {
        // Both buttons are read before either is applied, and touching both cancels out to leave
        // just the tilt.
        const bool right = Touched(W_STEER_RIGHT);
        const bool left = Touched(W_STEER_LEFT);
        if (left) {
            result -= 128.0f;
            Notify(HELP_STEERING);
        }
        if (right) {
            result += 128.0f;
            Notify(HELP_STEERING);
        }
        break;
    }
    case 2:
        if (Setting("FEC_STE") == 2 && Widget(W_TILT_STEER) && Touched(W_TILT_STEER, v)) {
            result = v.x + static_cast<float>(t);
            if (std::fabs(v.x) > 64.0f)
                Notify(HELP_STEERING);
        }
        break;
    default:
        break;
    }
    // On a touch device a non-zero left stick in the merged state replaces everything worked out
    // above, tilt included.
    if (Kind() == kKindTouch && currentState.LeftStickX != 0)
        result = currentState.LeftStickX;
    return Clamp128(result);
}

int32_t CControlPad::GetVehicleSteerY()
{
    if (disableFlags)
        return 0;
    // With button or tilt steering there is no vertical stick to read, so leaning comes from
    // leanInput. Mode 0 uses the steering stick with the same response curve as the horizontal
    // axis.
    if (GetSteeringMode() != 0)
        return Clamp128(leanInput);
    CVec2 v;
    if (Touched(W_STEER_STICK, v))
        return Clamp128(SteeringResponse(v.y));
    return 0;
}

int32_t CControlPad::GetAccelerateValue()
{
    if (disableFlags || trainControls || rhythmMode)
        return 0;
    float a = 0.0f;
    // The bound action is asked first because it carries an analogue amount. Once it is down its
    // value is final, even a small one, and the widgets, which can only give 255, are not
    // consulted.
    if (Down(MAPPING_ACCELERATE, &a))
        return Pedal(a);
    if (Touched(W_ACCELERATE) || Touched(W_DRIVE)) {
        Notify(HELP_ACCELERATE);
        return 255;
    }
    const CVehicleEntity* v = Vehicle();
    // A handbrake press at standstill sets this latch, giving full throttle without the accelerate
    // widget. GetBrakeValue does the same through handbrakeLatchB, so both pedals read 255
    // together. Planes are left out.
    if (v && v->vehicleKind != kPlane && handbrakeLatch) {
        Notify(HELP_ACCELERATE);
        return 255;
    }
    if (Kind() == kKindTouch && currentState.Button[12])
        return 255;
    return 0;
}

int32_t CControlPad::GetBrakeValue()
{
    if (disableFlags || trainControls || rhythmMode)
        return 0;
    float a = 0.0f;
    if (Down(MAPPING_BRAKE, &a))
        return Pedal(a);
    // handbrakeLatchB is the braking half of the standstill latch set in GetHandbrakeValue;
    // together with the latched throttle it gives full brake and full throttle at once.
    if (Touched(W_BRAKE) || handbrakeLatchB) {
        Notify(HELP_BRAKE);
        return 255;
    }
    if (Kind() == kKindTouch && currentState.Button[10])
        return 255;
    return 0;
}

int32_t CControlPad::GetHandbrakeValue()
{
    CVehicleEntity* v = Vehicle();
    if (disableFlags || !v || rhythmMode)
        return 0;
    // A vehicle flagged this way gives 0 and also drops all three latches, so a latch from an
    // earlier vehicle cannot keep the throttle and brake pressed here.
    if (v->noHandbrake) {
        Touched(W_HANDBRAKE);
        handbrakeLatch = handbrakeLatchB = 0;
        handbrakeLatchStatic = 0;
        return 0;
    }
    if (IsFlyingKind(v))
        return 0;
    if (Touched(W_HANDBRAKE)) {
        // A vehicle without the traction flag qualifies at once; one with the flag must have drive
        // type 'R'. The null test on handling makes missing data count as not allowed.
        const bool spinAllowed = !v->tractionFlag || (v->handling && v->handling->transmission.driveType == 'R');
        // At standstill the press sets the latches and returns 0, so the vehicle gets throttle and
        // brake instead of the handbrake. If it starts moving while the widget is still held, the
        // answer becomes 255 but the latches stay until release. The pedal queries read the
        // latches from the latest call, so call order decides which frame sees a change.
        if (ForwardSpeed(v) == 0.0f && spinAllowed && v->vehicleKind != kBicycle) {
            handbrakeLatch = handbrakeLatchB = 1;
            handbrakeLatchStatic = 1;
            return 0;
        }
        return 255;
    }
    // Reached when the widget is not touched: this is where the standstill latches end.
    if (handbrakeLatchStatic) {
        handbrakeLatch = handbrakeLatchB = 0;
        handbrakeLatchStatic = 0;
    }
    return 0;
}

int32_t CControlPad::GetVehiclePartUpDown(bool inVehicle, CVehicleEntity* vehicle, bool touchOnly, float target)
{
    // Rhythm mode is served before the disableFlags test, so its input still arrives while the
    // ordinary controls are disabled. With no rhythm direction given, the query carries on to the
    // rest.
    if (int32_t value = 0; rhythmMode && RhythmAxis(MAPPING_RHYTHM_UP, W_RHYTHM_UP, W_RHYTHM_DOWN, value))
        return value;
    if (disableFlags)
        return 0;
    const CPedEntity* p = Player();
    if (inVehicle && p && p->IsInVehicle()) {
        CTouchWidget* slider = Widget(W_PART_SLIDER);
        if (vehicle && IsSliderModel(vehicle->m_modelIndex) && slider) {
            bool skipToggle = false;
            if (Kind() == kKindController) {
                const auto* map =
                    dynamic_cast<const CGamepadActionMap*>(CInputDevices::handler[CInputDevices::currentSlot]);
                // When attack and automatic hydraulics share one controller input, a press with
                // exactly one of the look-left and look-right actions held does not toggle the
                // slider. With both or neither held it toggles as usual.
                if (map && map->GetInputForAction(MAPPING_ATTACK) == map->GetInputForAction(MAPPING_AUTO_HYDRAULICS))
                    skipToggle = Down(MAPPING_VEHICLE_LOOK_LEFT) != Down(MAPPING_VEHICLE_LOOK_RIGHT);
            }
            // A release flips the slider between 0 and the caller's target. The answer then pushes
            // the part towards the slider value until they match: with a target of 100 and the
            // part at 40 it is 128, and 0 once the part reads 100.
            if (!skipToggle && Released(W_PART_SLIDER, 2))
                slider->SetValue(slider->GetValue() != 0.0f ? 0.0f : target);
            const float value = slider->GetValue();
            if (value < static_cast<float>(CCarEntity::MovablePartPosition(vehicle)))
                return -128;
            if (value > static_cast<float>(CCarEntity::MovablePartPosition(vehicle)))
                return 128;
            return 0;
        }
        // A vehicle outside the slider list uses the controller stick here; on other devices it
        // falls through to the last line. The direction pad is read only when the caller passes no
        // vehicle.
        if (vehicle) {
            if (Kind() == kKindController)
                return -currentState.RightStickY;
        } else if (Touched(W_DIRECTION_PAD, 2)) {
            const auto* pad = dynamic_cast<const CHydraulicsButton*>(Widget(W_DIRECTION_PAD));
            const int32_t d = pad ? pad->leanDirection : 0;
            if (IsDirectionUp(d))
                return -128;
            if (IsDirectionDown(d))
                return 128;
        }
    }
    // The condition covers both tests before the question mark: the negated stick is returned when
    // touchOnly is off or a controller is active, otherwise 0.
    return !touchOnly || Kind() == kKindController ? -currentState.RightStickY : 0;
}

int32_t CControlPad::GetVehiclePartLeftRight(bool inVehicle, bool touchOnly)
{
    // Left and right keep their sign, unlike the up/down query, which negates the stick. Like that
    // query, rhythm mode comes before the disableFlags test.
    if (int32_t value = 0; rhythmMode && RhythmAxis(MAPPING_RHYTHM_RIGHT, W_RHYTHM_LEFT, W_RHYTHM_RIGHT, value))
        return value;
    if (disableFlags)
        return 0;
    const CPedEntity* p = Player();
    if (inVehicle && p && p->IsInVehicle()) {
        if (Kind() == kKindController)
            return currentState.RightStickX;
        if (Touched(W_DIRECTION_PAD, 2)) {
            const auto* pad = dynamic_cast<const CHydraulicsButton*>(Widget(W_DIRECTION_PAD));
            const int32_t d = pad ? pad->leanDirection : 0;
            if (IsDirectionLeft(d))
                return -128;
            if (IsDirectionRight(d))
                return 128;
        }
        // Inside a vehicle a device other than a controller has only the direction pad, so the
        // merged stick is not used as a fallback.
        return 0;
    }
    return touchOnly ? 0 : currentState.RightStickX;
}

int32_t CControlPad::GetVehicleFire(int32_t enable, int32_t flight)
{
    if (disableFlags || rhythmMode)
        return 0;
    const CPedEntity* p = Player();
    const CVehicleEntity* v = Vehicle();
    const bool ammo = HasAmmo(p);
    // A long press on either side weapon widget fires even when enable is 0, as long as there is
    // ammunition. Models 407 and 601 and the flight query are kept out of this path.
    if (!flight && v && v->m_modelIndex != 407 && v->m_modelIndex != 601 && ammo &&
        (LongPressed(W_VEHICLE_WEAPON_LEFT) || LongPressed(W_VEHICLE_WEAPON_RIGHT)))
        return 1;
    if (!enable)
        return 0;
    if (!flight) {
        // Model 407 fires without ammunition. On a bicycle a held bunny-hop action turns the press
        // into 0, so hopping does not also fire.
        if ((ammo || (v && v->m_modelIndex == 407)) && Touched(W_CAR_WEAPON))
            return v && v->vehicleKind == kBicycle && Down(MAPPING_BUNNY_HOP) ? 0 : 1;
        return 0;
    }
    // Flight attacks answer 2, which lets the caller tell them from the 1 of the ordinary vehicle
    // weapon.
    return Touched(W_FLIGHT_ATTACK) ? 2 : 0;
}

// ---- On foot, aiming and looking ----

int32_t CControlPad::GetPedMoveX()
{
    if (disableFlags || CGameCamera::IsWeaponViewFirstPerson())
        return 0;
    CVec2 v;
    if (Touched(W_MOVE_STICK, v)) {
        // The help bit depends on the length of the whole vector, not on this axis alone: a push
        // of (50, 50) is about 70.7 long and counts, though neither part passes 64.
        if (std::sqrt(v.x * v.x + v.y * v.y) > 64.0f)
            Notify(HELP_STEERING);
        return static_cast<int32_t>(v.x);
    }
    return Kind() == kKindTouch ? currentState.LeftStickX : 0;
}

int32_t CControlPad::GetPedMoveY()
{
    if (disableFlags || CGameCamera::IsWeaponViewFirstPerson())
        return 0;
    CVec2 v;
    if (Touched(W_MOVE_STICK, v)) {
        if (std::sqrt(v.x * v.x + v.y * v.y) > 64.0f)
            Notify(HELP_STEERING);
        return static_cast<int32_t>(v.y);
    }
    return Kind() == kKindTouch ? currentState.LeftStickY : 0;
}

int32_t CControlPad::GetAimTargeting(CPedEntity* ped)
{
    if (disableFlags || scriptLocks[3] || PlayerEntersVehicle() || !ped)
        return 0;
    const int32_t type = ped->CurrentWeaponType();
    const int32_t cls = WeaponClass(type);
    const bool carrying = RunsTask(ped, kTaskCarry);
    // Class 1 and 2 weapons answer from the fire widget whatever the camera view. While the carry
    // task runs the weapon class is ignored, and the query goes on to the aiming rules below.
    if (!carrying && cls == 1)
        return Touched(W_FIRE) ? 255 : 0;
    if (!carrying && cls == 2)
        return Released(W_FIRE) ? 255 : 0;
    if (!CGameCamera::IsPlayerAimingView())
        return 0;
    const int32_t targeting = Setting("MOB_TAR");
    if (targeting == 0 || CTwoPlayerGame::IsActive() || Kind() == kKindController) {
        // Without a target the special weapons fire when a target widget is released. Once the ped
        // has a target they use the fire widget like the others.
        if (!ped->target && IsSpecialAimWeapon(type))
            return Released(W_TARGET_A) || Released(W_TARGET_B) ? 255 : 0;
        if (Touched(W_FIRE) || (FliesJetpack(ped) && Touched(W_TARGET_B)))
            return 255;
        return 0;
    }
    if (targeting == 1) {
        // With one-touch targeting the target widgets fire: special weapons on release, the rest
        // for as long as they are touched.
        if (IsSpecialAimWeapon(type))
            return Released(W_TARGET_A) || Released(W_TARGET_B) ? 255 : 0;
        return Touched(W_TARGET_A) || Touched(W_TARGET_B) ? 255 : 0;
    }
    return 0;
}

int32_t CControlPad::GetFireInput()
{
    if (disableFlags || PlayerEntersVehicle())
        return 0;
    const CPedEntity* p = Player();
    if (p && p->CurrentWeaponType() == 9 && !scriptLocks[5] && !CFrameClock::IsPaused() &&
        (SwipedLeft(W_WEAPON_ICON) || SwipedRight(W_WEAPON_ICON))) {
        // Counted down at timeStep / 50 per call, 0.3 lasts 15 units of timeStep and the 1.3 used
        // with quickSwap lasts 65.
        fireSuppression = p->playerData && p->playerData->quickSwap ? 1.3f : 0.3f;
        Touched(W_FIRE);
        return 0;
    }
    // The remaining time is lowered before returning, and the call that brings it to 0 still
    // answers 0, so fire comes back on the next call.
    if (fireSuppression > 0.0f) {
        fireSuppression -= CFrameClock::timeStep / 50.0f;
        if (fireSuppression < 0.0f)
            fireSuppression = 0.0f;
        Touched(W_FIRE);
        return 0;
    }
    if (Touched(W_FIRE))
        return 1;
    const int32_t kind = Kind();
    // Answer 2 is the alternate attack, reached only if the fire widget is not being touched at
    // this moment. Clearing the tap history keeps the same pair of taps from counting again.
    if (kind == kKindTouch && DoubleTapped(W_FIRE)) {
        CTouchControls::ResetTapHistory(W_FIRE);
        return 2;
    }
    if (kind == kKindController && Touched(W_BLOCK) && Down(HID_MAPPING_ALT_ATTACK)) {
        CTouchControls::ResetTapHistory(W_FIRE);
        return 2;
    }
    return 0;
}

bool CControlPad::IsTargetPressed()
{
    if (disableFlags)
        return false;
    CPedEntity* p = Player();
    const int32_t type = WeaponType(p);
    const bool carrying = RunsTask(p, kTaskCarry);
    const int32_t kind = Kind();
    // Two sets of rules: this branch serves controllers and every game without one-touch
    // targeting, and the code after it serves one-touch targeting on touch and keyboard.
    if (!OneTouchTargeting() || kind == kKindController) {
        if (carrying)
            return false;
        if (IsSpecialAimWeapon(type)) {
            // For special weapons the release of the block widget starts the lock and stamps the
            // time CheckLockOnRelease measures from. A controller instead answers for as long as
            // the widget is touched, with no stamp.
            if ((kind == kKindTouch || kind == kKindKeyboard) && Released(W_BLOCK)) {
                lockOnStartTime = CInputDevices::platform.timeSeconds();
                return true;
            }
            return kind == kKindController && Touched(W_BLOCK);
        }
        if (type == 4 || type == 8)
            return false;
        const bool jetpack = FliesJetpack(p);
        // The targeting action counts only while there is no target yet. On a controller it is
        // ignored during jetpack flight, where the fire and target widgets below decide.
        if (Down(MAPPING_ENTER_AND_EXIT_TARGETING) && p && !p->target && !(kind == kKindController && jetpack))
            return true;
        return Touched(W_FIRE) || (jetpack && Touched(W_TARGET_B));
    }
    if (type == 4 || type == 8 || type == 37 || type == 41 || type == 42 || carrying)
        return false;
    // The keyboard locks on for as long as fire or block is held with an ordinary weapon;
    // CheckLockOnRelease mirrors this by ending the lock when neither is touched.
    if (kind == kKindKeyboard && !IsSpecialAimWeapon(type))
        return Touched(W_FIRE) || Touched(W_BLOCK);
    if (Released(W_BLOCK)) {
        lockOnStartTime = CInputDevices::platform.timeSeconds();
        return true;
    }
    return false;
}

bool CControlPad::CheckLockOnRelease()
{
    CPedEntity* p = Player();
    if (disableFlags || !p)
        return false;
    const int32_t type = p->CurrentWeaponType();
    const int32_t kind = Kind();
    const double sinceStart = CInputDevices::platform.timeSeconds() - lockOnStartTime;
    bool ends = false;
    if (!OneTouchTargeting() || kind == kKindController) {
        // Letting go of the targeting action does not end the lock while the attack action is
        // held.
        if (!IsSpecialAimWeapon(type))
            ends = ReleasedAction(MAPPING_ENTER_AND_EXIT_TARGETING) && !Down(MAPPING_ATTACK);
        else if (kind == kKindTouch)
            ends = Released(W_TARGET);
        else if (kind == kKindKeyboard)
            ends = Released(W_TARGET) && sinceStart > kLockOnReleaseDelay;
        else
            ends = !Touched(W_TARGET);
    } else {
        const int32_t frames = CanTarget(p) ? 1 : 0;
        // The swipe test stands before the release test, so a swipe on the target widget keeps the
        // lock even if a release is seen with it. The frame count passed to these queries is 1 for
        // weapons that can target and 0 for the rest.
        if (kind == kKindKeyboard && !Touched(W_FIRE) && !Touched(W_BLOCK) && !IsSpecialAimWeapon(type))
            ends = true;
        else if (SwipedLeft(W_TARGET, frames) || SwipedRight(W_TARGET, frames))
            ends = false;
        else if (Released(W_TARGET, frames))
            ends = kind != kKindKeyboard || sinceStart > kLockOnReleaseDelay;
    }
    if (!ends)
        return false;
    // A true answer means the work is already done: the lock is dropped and flag bit 8 of the
    // player data is cleared, so the caller need not repeat it.
    CPlayerPedEntity::DropLockOn(p);
    if (p->playerData)
        p->playerData->flags &= ~0x8u;
    return true;
}

float CControlPad::GetAimLookX(CPedEntity* ped, bool* touchUsed)
{
    if (disableFlags)
        return 0.0f;
    const CVehicleEntity* v = Vehicle();
    // Whoever flies gets no free look, while a passenger of the vehicle keeps it. The remote
    // aircraft is considered only when the player also has a vehicle.
    if (v && !v->CarriesPassenger(ped) && (IsFlyingKind(v) || IsFlyingKind(Remote())))
        return 0.0f;
    const int32_t kind = Kind();
    CVec2 look;
    if (kind == kKindController) {
        if (v && v->stateFlag2)
            return 0.0f;
        float x = 0.0f;
        if (Down(MAPPING_LOOK_X)) {
            Touched(W_LOOK_AREA, look);
            x = look.x;
        }
        if (Down(MAPPING_ENTER_AND_EXIT_TARGETING) || Down(MAPPING_ATTACK))
            x += AimAssist(ped).x;
        // In camera modes 55 and 65 a held move action replaces the look value, aim assist
        // included, instead of adding to it.
        if ((CGameCamera::GetActiveMode() == 55 || CGameCamera::GetActiveMode() == 65) && Down(MAPPING_PED_MOVE_X)) {
            CVec2 move;
            Touched(W_MOVE_STICK, move);
            x = move.x;
        }
        // The sensitivity setting is a percentage with a floor of 0.3 added: 70 gives a factor of
        // 1.0, and 0 still gives 0.3.
        return x * (static_cast<float>(Setting("MOB_JYX")) / 100.0f + 0.3f);
    }
    Touched(W_LOOK_AREA, look);
    // The flag is only ever set to true, and not at all on the controller path, so the caller has
    // to clear it before the call.
    if (touchUsed && !Down(MAPPING_LOOK_X))
        *touchUsed = true;
    return look.x;
}

int32_t CControlPad::GetAimLookY(CPedEntity* ped, bool* touchUsed)
{
    if (disableFlags)
        return 0;
    const CVehicleEntity* v = Vehicle();
    if (v && !v->CarriesPassenger(ped) && (IsFlyingKind(v) || IsFlyingKind(Remote())))
        return 0;
    const bool invert = InvertLook();
    const int32_t kind = Kind();
    CVec2 look;
    if (kind == kKindController) {
        if (v && v->stateFlag2)
            return 0;
        float y = 0.0f;
        if (Down(MAPPING_LOOK_Y)) {
            Touched(W_LOOK_AREA, look);
            y = look.y;
        }
        if (Down(MAPPING_ENTER_AND_EXIT_TARGETING) || Down(MAPPING_ATTACK)) {
            const float a = AimAssist(ped).y;
            // The sign chosen here cancels the flip applied below, so aim assist pulls the same
            // way whether or not look is inverted. With no stick input and an assist of 10, y is
            // 10 and flips to -10 without inversion; with inversion it is -10 and is left alone.
            y -= invert ? a : -a;
        }
        if ((CGameCamera::GetActiveMode() == 55 || CGameCamera::GetActiveMode() == 65) && Down(MAPPING_PED_MOVE_Y)) {
            CVec2 move;
            Touched(W_MOVE_STICK, move);
            y = move.y;
        }
        if (!invert)
            y = -y;
        return static_cast<int32_t>(y * (static_cast<float>(Setting("MOB_JYY")) / 100.0f + 0.3f));
    }
    Touched(W_LOOK_AREA, look);
    if (touchUsed && !Down(MAPPING_LOOK_Y))
        *touchUsed = true;
    return static_cast<int32_t>(invert ? look.y : -look.y);
}

int32_t CControlPad::GetCameraStickX()
{
    if (disableFlags || CFrameClock::IsPaused())
        return 0;
    // Reads pad 0 whichever pad is asked, so the camera follows the first player's right stick.
    const int32_t r = ForPlayer(0)->currentState.RightStickX;
    // A held look area rules out the strong response, except with the jetpack on a touch device.
    // The deflection is compared first, so small movements skip the widget query.
    const bool strong = std::abs(r) > 100 && ((jetpackActive && Kind() == kKindTouch) || !LongPressed(W_LOOK_AREA));
    return CameraStick(r, strong);
}

int32_t CControlPad::GetCameraStickY()
{
    int32_t c = ForPlayer(0)->currentState.RightStickY;
    // Inversion comes before the thresholds. As they are symmetric it changes only the direction:
    // -120 becomes 120 and then 70.
    if (InvertLook())
        c = -c;
    const bool strong = std::abs(c) > 100 &&
                        (disableFlags || (jetpackActive && Kind() == kKindTouch) || !LongPressed(W_LOOK_AREA));
    return CameraStick(c, strong);
}

namespace {

// A pinch on the look area: +1 asks for zoom in (fingers apart), -1 for zoom out. A reported step becomes the new
// reference.
bool PinchStep(int32_t direction)
{
    const CTouchWidget* look = Widget(W_LOOK_AREA);
    if (!look)
        return false;
    // Lifting to fewer than two fingers discards the reference, so the next pinch starts from its
    // own distance and does not jump by the gap between two gestures.
    if (CTouchControls::CountTouches() < 2) {
        CControlPad::pinchReferenceValid = 0;
        return false;
    }
    const float d = look->GetPinchDistance();
    // The first call with two fingers only records the distance. A step can be reported from the
    // next call on.
    if (!CControlPad::pinchReferenceValid) {
        CControlPad::pinchReference = d;
        CControlPad::pinchReferenceValid = 1;
        return false;
    }
    // A step is 0.5 percent of the screen width, 6.4 units at a width of 1280. Smaller changes
    // leave the reference where it is, so a slow pinch adds up until it crosses the step. From
    // 200, a distance of 207 reports zoom in and makes 207 the new reference.
    const float threshold = 0.005f * static_cast<float>(OsScreenWidth());
    if ((direction > 0 && d > CControlPad::pinchReference + threshold) ||
        (direction < 0 && d < CControlPad::pinchReference - threshold)) {
        CControlPad::pinchReference = d;
        return true;
    }
    return false;
}

} // namespace

bool CControlPad::IsZoomInPressed()
{
    if (disableFlags)
        return false;
    // A touched zoom button answers first and leaves the pinch state as it was for that call.
    return Touched(W_ZOOM_IN) || PinchStep(1);
}

bool CControlPad::IsZoomOutPressed()
{
    if (disableFlags)
        return false;
    return Touched(W_ZOOM_OUT) || PinchStep(-1);
}

// ---- The remaining queries ----

bool CControlPad::IsFlyingRemoteAircraft() const { return IsFlyingKind(Remote()); }

void CControlPad::GetLeftStick(int32_t* x, int32_t* y)
{
    const CPedEntity* p = Player();
    CVec2 v;
    // The move widget is used only on foot and while touched; otherwise both values come from the
    // merged state. Both outputs are written on either path.
    if (p && !p->IsInVehicle() && Touched(W_MOVE_STICK, v)) {
        *x = static_cast<int32_t>(v.x);
        *y = static_cast<int32_t>(v.y);
        return;
    }
    *x = currentState.LeftStickX;
    *y = currentState.LeftStickY;
}

void CControlPad::GetRightStick(int32_t* x, int32_t* y)
{
    const CVehicleEntity* v = Vehicle();
    // Counts as in a vehicle only when the low three status bits are 0 and stateFlag2 is set. The
    // up/down query is given a null vehicle, so reading the stick cannot toggle the part slider.
    const bool inVehicle = v && (v->GetStatus() & 7) == 0 && v->stateFlag2;
    *x = GetVehiclePartLeftRight(inVehicle, false);
    *y = GetVehiclePartUpDown(inVehicle, nullptr, false, 0.0f);
}

namespace {

bool LookSidePressed(const CControlPad& pad, bool allowWeaponLook, int32_t mapping, int32_t widget)
{
    if (pad.disableFlags || CFrameClock::IsPaused())
        return false;
    // Without the jetpack the side widget answers, provided the caller allows it and either the
    // weapon has fire type 4 with ammunition or the mapping is bound. With the jetpack the mapping
    // is read directly, except on a keyboard, and allowWeaponLook has no effect.
    if (!pad.jetpackActive) {
        if (!allowWeaponLook)
            return false;
        const CPedEntity* p = Player();
        const bool weaponLook = p && WeaponDataOf(p).fireType == 4 && HasAmmo(p);
        return (weaponLook || Bound(mapping)) && Touched(widget);
    }
    return Kind() != kKindKeyboard && Down(mapping);
}

} // namespace

bool CControlPad::IsLookLeftPressed(bool allowWeaponLook)
{
    return LookSidePressed(*this, allowWeaponLook, MAPPING_VEHICLE_LOOK_LEFT, W_VEHICLE_WEAPON_LEFT);
}

bool CControlPad::IsLookRightPressed(bool allowWeaponLook)
{
    return LookSidePressed(*this, allowWeaponLook, MAPPING_VEHICLE_LOOK_RIGHT, W_VEHICLE_WEAPON_RIGHT);
}

bool CControlPad::IsTurretLeftPressed() { return !disableFlags && Touched(W_TURRET_LEFT); }
bool CControlPad::IsTurretRightPressed() { return !disableFlags && Touched(W_TURRET_RIGHT); }

bool CControlPad::IsJetpackLookBehindPressed()
{
    if (disableFlags || !jetpackActive)
        return false;
    // Holding two opposite controls together means look behind: accelerate with brake, ascend with
    // descend, or look left with look right. On a touch device a long press on the look area does
    // it too.
    return (Kind() == kKindTouch && LongPressed(W_LOOK_AREA)) || (Touched(W_ACCELERATE) && Touched(W_BRAKE)) ||
           (Down(MAPPING_FLIGHT_ASCEND) && Down(MAPPING_FLIGHT_DESCEND)) ||
           (Down(MAPPING_VEHICLE_LOOK_LEFT) && Down(MAPPING_VEHICLE_LOOK_RIGHT));
}

bool CControlPad::IsVehicleLookBehindPressed()
{
    const CPedEntity* p = Player();
    if (disableFlags || !p || !p->IsInVehicle())
        return false;
    return LongPressed(W_LOOK_AREA);
}

bool CControlPad::IsLookBehindPressed()
{
    // The jetpack on a touch device is left to IsJetpackLookBehindPressed, which reads the same
    // long press.
    if (disableFlags || (jetpackActive && Kind() == kKindTouch))
        return false;
    return LongPressed(W_LOOK_AREA);
}

namespace {

// The horn belongs to the driver of a car on the ground that no remote control overrides.
bool HornAllowed(const CControlPad& pad)
{
    if (pad.disableFlags || pad.rhythmMode)
        return false;
    const CPedEntity* p = Player();
    const CVehicleEntity* v = Vehicle();
    // Without a vehicle nothing here objects, and the horn widget's own state decides.
    if (!v)
        return true;
    if (v->vehicleKind >= 3 && v->vehicleKind <= 6)
        return false;
    return !Remote() && v->IsDrivenBy(p);
}

// Locks that keep the enter/exit widget from answering.
bool EnterExitLocked(const CControlPad& pad)
{
    // While the crane release widget is enabled, enter/exit is locked, so the two cannot answer at
    // the same time.
    const CTouchWidget* crane = Widget(W_CRANE_RELEASE);
    return pad.disableFlags || pad.scriptLocks[1] || pad.rhythmMode || pad.plchuteExitLock ||
           (crane && crane->IsEnabled());
}

} // namespace

bool CControlPad::IsHornPressed() { return HornAllowed(*this) && Touched(W_HORN, 2); }
bool CControlPad::IsHornReleased() { return HornAllowed(*this) && Released(W_HORN, 2); }
// The horn widget as the vehicles read it: the driver and vehicle-kind tests are theirs (a helicopter's pilot uses
// it for the search light and the hover assist).
float CControlPad::HornHeld() const
{
    if (disableFlags || rhythmMode || !Touched(W_HORN, 2))
        return 0.0f;
    // The widget is fetched only after the touch test above has succeeded for the same id. The
    // result is its hold time, so callers can tell a tap from a long hold.
    return Widget(W_HORN)->holdTime;
}
bool CControlPad::HornJustPressed() const { return !disableFlags && !rhythmMode && Released(W_HORN, 2); }
bool CControlPad::IsDirectionPadReleased() { return !disableFlags && Released(W_DIRECTION_PAD); }
bool CControlPad::IsNitroPressed() { return !disableFlags && !rhythmMode && Touched(W_NITRO); }
bool CControlPad::IsCarWeaponPressed() { return !disableFlags && Touched(W_CAR_WEAPON); }
bool CControlPad::IsFlightPrimaryAttackDown() { return !disableFlags && Down(MAPPING_FLIGHT_PRIMARY_ATTACK); }
bool CControlPad::IsCraneReleasePressed() { return !disableFlags && Released(W_CRANE_RELEASE, 2); }
bool CControlPad::IsVehicleBombPressed() { return !disableFlags && Released(W_VEHICLE_BOMB); }
bool CControlPad::IsFlightControlReleased() { return !disableFlags && Released(W_FLIGHT_CONTROL); }

bool CControlPad::IsEnterExitPressed() { return !EnterExitLocked(*this) && Touched(W_ENTER_EXIT); }

bool CControlPad::IsEnterExitReleased(bool allowed, CPedEntity* ped, int32_t, CVehicleEntity* vehicle)
{
    if (EnterExitLocked(*this) || !allowed)
        return false;
    const CVehicleEntity* remote = Remote();
    const CVehicleEntity* shown = remote ? remote : (ped && ped->IsInVehicle() ? ped->vehicle : nullptr);
    // The button is updated before the release is tested, so it shows the right vehicle on calls
    // that return false too. The order is jetpack, remote or occupied vehicle, the vehicle offered
    // by the caller, then none. When the query is locked or not allowed it returns earlier and the
    // button keeps its last vehicle.
    if (auto* button = dynamic_cast<CTouchEnterExitButton*>(Widget(W_ENTER_EXIT))) {
        const CVec3 none(0.0f, 0.0f, 0.0f);
        if (ped && ped->mind && ped->mind->JetpackTask())
            button->SetVehicle(-1, 0, false, none, 370);
        else if (shown)
            button->SetVehicle(shown->vehicleKind, shown->vehicleFlags, false, none, shown->m_modelIndex);
        else if (vehicle)
            button->SetVehicle(vehicle->vehicleKind, vehicle->vehicleFlags, true, vehicle->GetPosition(),
                               vehicle->m_modelIndex);
        else
            button->SetVehicle(-1, 0, true, none, -1);
    }
    if (!Released(W_ENTER_EXIT))
        return false;
    Notify(HELP_ENTER_EXIT);
    return true;
}

bool CControlPad::IsDropItemPressed() { return !disableFlags && !scriptLocks[1] && Released(W_DROP_ITEM); }

bool CControlPad::IsAimWeaponSpecial() const { return IsSpecialAimWeapon(WeaponType(Player())); }

bool CControlPad::IsAimFireReleased(CPedEntity* ped, bool enable)
{
    const CPedEntity* p = Player();
    if (disableFlags || scriptLocks[3] || PlayerEntersVehicle() || (p && p->mind && p->mind->IsUsingParachute()) ||
        !enable)
        return false;
    const int32_t cls = WeaponClass(WeaponType(ped));
    // Ordinary weapons and the carry task fire on release of a target widget, and only in the
    // aiming view. A null ped has weapon type 0 and takes this path as well.
    if (cls == 0 || RunsTask(ped, kTaskCarry))
        return CGameCamera::IsPlayerAimingView() && (Released(W_TARGET_A) || Released(W_TARGET_B));
    if (cls == 2)
        return Released(W_FIRE);
    return Touched(W_FIRE);
}

bool CControlPad::IsFireTouched() { return !disableFlags && Touched(W_FIRE); }

bool CControlPad::IsBlockPressed()
{
    return Kind() == kKindController && Touched(W_BLOCK) && Down(HID_MAPPING_BLOCK);
}

bool CControlPad::IsAccelerateReleased() { return !disableFlags && (Released(W_ACCELERATE) || Released(W_DRIVE)); }
bool CControlPad::IsCameraChangeReleased() { return Released(W_CAMERA_CHANGE); }
int32_t CControlPad::GetCameraChangeValue() { return Released(W_CAMERA_CHANGE) ? 128 : 0; }
bool CControlPad::IsRadioSwipedRight() { return !disableFlags && SwipedRight(W_RADIO); }
bool CControlPad::IsRadioSwipedLeft() { return !disableFlags && SwipedLeft(W_RADIO); }

namespace {

bool WeaponIconSwiped(const CControlPad& pad, bool right)
{
    if (pad.disableFlags || pad.scriptLocks[5] || CFrameClock::IsPaused())
        return false;
    // The slot search finds no other weapon when there is none, so the panel's presence is the whole test.
    if (!Widget(W_WEAPON_ICON))
        return false;
    return right ? SwipedRight(W_WEAPON_ICON) : SwipedLeft(W_WEAPON_ICON);
}

bool CycleTarget(const CControlPad& pad, bool right)
{
    const CPedEntity* p = Player();
    if (pad.disableFlags || !p)
        return false;
    // Targets can be cycled when the weapon can target or when the alternate attack mapping is
    // bound. The swipe is tested last, so the help bit is sent only for a swipe that really
    // cycles.
    if (!Bound(HID_MAPPING_ALT_ATTACK) && !CanTarget(p))
        return false;
    if (p->playerData && p->playerData->noTarget)
        return false;
    if (!(right ? SwipedRight(W_LOOK_AREA) : SwipedLeft(W_LOOK_AREA)))
        return false;
    Notify(HELP_TARGET_CYCLE);
    return true;
}

} // namespace

bool CControlPad::IsWeaponIconSwipedLeft() { return WeaponIconSwiped(*this, false); }
bool CControlPad::IsWeaponIconSwipedRight() { return WeaponIconSwiped(*this, true); }
bool CControlPad::IsCycleTargetLeft() { return CycleTarget(*this, false); }
bool CControlPad::IsCycleTargetRight() { return CycleTarget(*this, true); }

bool CControlPad::IsCrouchPressed()
{
    if (disableFlags || scriptLocks[2])
        return false;
    // If the layout has a crouch widget, its release is the input; if not, a double tap on the
    // move stick takes its place. IsJumpPressed falls back on the same double tap, and the history
    // cleared here is that of whichever widget answered.
    const int32_t widget = Widget(W_CROUCH) ? W_CROUCH : W_MOVE_STICK;
    const bool pressed = widget == W_CROUCH ? Released(W_CROUCH) : DoubleTapped(W_MOVE_STICK);
    if (!pressed)
        return false;
    CTouchControls::ResetTapHistory(widget);
    Notify(HELP_CROUCH);
    return true;
}

bool CControlPad::IsCrouchPressedFor(CPedEntity* ped)
{
    if (!ped || ped->crouchBlocked)
        return false;
    return IsCrouchPressed();
}

bool CControlPad::IsPushingStraightForward()
{
    if (Setting("MOB_ATC") == 0)
        return false;
    // Forward is negative Y. The merged stick needs at least half deflection and its sideways part
    // is not checked; the touch stick below needs less push but must also point nearly straight.
    if (currentState.LeftStickY <= -65)
        return true;
    CVec2 v;
    if (!Touched(W_MOVE_STICK, v) || v.y >= -32.0f)
        return false;
    const CTouchWidget* stick = Widget(W_MOVE_STICK);
    // The type tag is checked before the static cast, so the angle is read only from a move
    // region. Any other widget gets angle 0, which passes the test below as straight ahead.
    const float angle = stick && std::strcmp(stick->GetTypeTag(), "Move") == 0
                            ? static_cast<const CTouchMoveRegion*>(stick)->stickAngle
                            : 0.0f;
    // 5.8831854 is a full turn in radians less 0.4, so the accepted sector reaches 0.4 radians,
    // about 23 degrees, to each side of 0. An angle of 6.0 or 0.3 passes, 0.5 does not.
    return angle > 5.8831854f || (angle >= 0.0f && angle < 0.4f);
}

bool CControlPad::IsPushingBack()
{
    if (currentState.LeftStickY > 64)
        return true;
    CVec2 v;
    return Touched(W_MOVE_STICK, v) && v.y > 32.0f;
}

bool CControlPad::IsBunnyHopTapped()
{
    // A held bunny-hop action belongs to IsBunnyHopDown; ruling it out here keeps the tap and the
    // hold from both answering.
    if (disableFlags || scriptLocks[6] || Down(MAPPING_BUNNY_HOP))
        return false;
    return DoubleTapped(W_ACCELERATE) || DoubleTapped(W_DRIVE);
}

bool CControlPad::IsBunnyHopDown() { return !disableFlags && !scriptLocks[6] && Down(MAPPING_BUNNY_HOP); }

bool CControlPad::IsSprintDoubleTapped()
{
    if (disableFlags || scriptLocks[6] || CGameCamera::IsPlayerAimingView())
        return false;
    return DoubleTapped(W_SPRINT) || DoubleTapped(W_SPRINT_VARIANT);
}

bool CControlPad::IsSprintDoubleTappedAlt()
{
    if (disableFlags || scriptLocks[6] || CGameCamera::IsPlayerAimingView() || CScriptEngine::playerModeWord != 0)
        return false;
    return DoubleTapped(W_SPRINT) || DoubleTapped(W_SPRINT_VARIANT, 0);
}

bool CControlPad::IsJumpPressed()
{
    // A jump widget takes over completely when present: its release is the whole answer and the
    // move stick's double tap is not read.
    if (Widget(W_JUMP))
        return Released(W_JUMP);
    if (!DoubleTapped(W_MOVE_STICK))
        return false;
    CTouchControls::ResetTapHistory(W_MOVE_STICK);
    return true;
}

bool CControlPad::IsJumpOrClimbPressed()
{
    if (disableFlags || CGameCamera::IsPlayerAimingView())
        return false;
    return DoubleTapped(W_SPRINT) || ReleasedAction(MAPPING_JUMP) ||
           (Kind() == kKindTouch && DoubleTapped(W_SPRINT_VARIANT_B, 0));
}

bool CControlPad::IsSprintPressed(int32_t mode)
{
    if (disableFlags || CScriptEngine::playerModeWord != 0)
        return false;
    const CPedEntity* p = Player();
    // A player standing with no horizontal movement cannot sprint, so touching the widget while
    // still has no effect.
    if (p && p->IsStanding() && p->moveSpeed.x == 0.0f && p->moveSpeed.y == 0.0f)
        return false;
    if (CGameCamera::IsPlayerAimingView())
        return false;
    // With neither variant present, the plain sprint widget serves every mode except 1. As soon as
    // one exists, mode 0 reads the first variant, modes 2 and 3 read the second, and the plain
    // widget is not consulted.
    if (!Widget(W_SPRINT_VARIANT) && !Widget(W_SPRINT_VARIANT_B))
        return mode != 1 && Touched(W_SPRINT);
    if (mode == 0)
        return Touched(W_SPRINT_VARIANT);
    if (mode == 2 || mode == 3)
        return Touched(W_SPRINT_VARIANT_B);
    return false;
}

bool CControlPad::IsSprintReleased()
{
    const CPedEntity* p = Player();
    if (disableFlags || !p || p->IsInVehicle() || (p->mind && p->mind->SwimTask()) ||
        CScriptEngine::playerModeWord != 0 || CGameCamera::IsPlayerAimingView())
        return false;
    return Released(W_SPRINT) || Released(W_SPRINT_VARIANT);
}

bool CControlPad::IsWeaponWidgetReleased()
{
    if (disableFlags || scriptLocks[7] || CFrameClock::IsPaused())
        return false;
    return Released(W_WEAPON);
}

bool CControlPad::IsWeaponIconHeld()
{
    if (disableFlags || scriptLocks[7] || CFrameClock::IsPaused() || !LongPressed(W_WEAPON_ICON))
        return false;
    Notify(HELP_WEAPON_ICON);
    return true;
}

bool CControlPad::IsSwapOrBuyReleased() { return !disableFlags && (Released(W_SWAP_B, -1) || Released(W_SWAP_A, -1)); }

bool CControlPad::IsPhoneDown()
{
    // Holding the targeting action blocks the phone, just as it blocks recentring in
    // IsRecentreHeld, so neither fires while the player aims with a controller.
    return !disableFlags && Kind() == kKindController && Bound(MAPPING_PHONE) && Down(MAPPING_PHONE) &&
           !Down(MAPPING_ENTER_AND_EXIT_TARGETING);
}

bool CControlPad::IsRecentreHeld() const
{
    return !disableFlags && Kind() == kKindController && gamepadSource.Button[kPadButtonCentreCamera] != 0 &&
           !Down(MAPPING_ENTER_AND_EXIT_TARGETING);
}

bool CControlPad::IsAscendHeld() const
{
    if (disableFlags)
        return false;
    // Three ways to climb: a long press on the look area, jump and sprint held together, or the
    // ascend action on its own.
    return LongPressed(W_LOOK_AREA) || (Down(MAPPING_JUMP) && Down(MAPPING_SPRINT)) || Down(MAPPING_FLIGHT_ASCEND);
}

// The jetpack hovers on the handbrake action (there is no hover widget).
bool CControlPad::IsJetpackHoverPressed() { return !disableFlags && Down(MAPPING_HANDBRAKE); }

// The accept and cancel actions are read as held, so these answers can repeat from frame to frame.
// The conversation versions below compare with the previous state and answer only in the frame the
// button goes down.
bool CControlPad::GetAnswerYes() { return !disableFlags && (Released(W_GANG_RECRUIT) || Down(MAPPING_ACCEPT)); }
bool CControlPad::GetAnswerNo() { return !disableFlags && (Released(W_GANG_IGNORE) || Down(MAPPING_CANCEL)); }
bool CControlPad::ConversationYes() const
{
    return !disableFlags &&
           (Released(W_GANG_RECRUIT) || (currentState.Button[7] != 0 && previousState.Button[7] == 0));
}
bool CControlPad::ConversationNo() const
{
    return !disableFlags && (Released(W_GANG_IGNORE) || (currentState.Button[6] != 0 && previousState.Button[6] == 0));
}

bool CControlPad::IsGangRecruitPressed()
{
    if (disableFlags)
        return false;
    // When the gang pad is present, a single tap recruits and a double tap ignores, and the
    // separate buttons are not read. The pad is queried before its tap field is read.
    if (const auto* pad = dynamic_cast<const CTouchResponseRegion*>(Widget(W_GANG_PAD))) {
        Touched(W_GANG_PAD);
        return pad->singleTap != 0;
    }
    return Released(W_GANG_RECRUIT);
}

bool CControlPad::IsGangIgnorePressed()
{
    if (disableFlags)
        return false;
    if (const auto* pad = dynamic_cast<const CTouchResponseRegion*>(Widget(W_GANG_PAD))) {
        Touched(W_GANG_PAD);
        return pad->doubleTap != 0;
    }
    return Released(W_GANG_IGNORE);
}

bool CControlPad::IsGangFollowPressed(bool allowed, bool hold)
{
    if (disableFlags || CHudDisplay::playerInfoHeld || !allowed)
        return false;
    // The hold variant only reports the touch. The plain follow command also sends its help bit
    // and drops the player's lock-on, so asking for it has effects beyond the answer.
    if (hold)
        return Touched(W_GANG_FOLLOW_HOLD);
    if (!Touched(W_GANG_FOLLOW))
        return false;
    Notify(HELP_GANG_FOLLOW);
    if (CPedEntity* p = Player())
        CPlayerPedEntity::DropLockOn(p);
    return true;
}

bool CControlPad::IsGangHoldPressed(bool allowed, bool hold)
{
    if (disableFlags || !allowed)
        return false;
    return Touched(hold ? W_GANG_HOLD_HOLD : W_GANG_HOLD);
}

bool CControlPad::IsGangFollowReleased(bool allowed)
{
    return !disableFlags && allowed && Released(W_GANG_FOLLOW_HOLD);
}
bool CControlPad::IsGangHoldReleased(bool allowed) { return !disableFlags && allowed && Released(W_GANG_HOLD_HOLD); }

bool CControlPad::IsPauseRequested()
{
    // The pause widget counts only with no menu open and the clock running. The radar action and
    // the key below are not tied to that, so they can answer while the game is paused.
    if (!MenuManager::IsOpen() && !CFrameClock::IsPaused() && Released(W_PAUSE))
        return true;
    const CTouchWidget* pause = Widget(W_PAUSE);
    // An enabled slide-in widget holds back those two inputs unless the pause widget is enabled as
    // well.
    if (CTouchControls::AnySlideInWidgetEnabled() && !(pause && pause->IsEnabled()))
        return false;
    return ReleasedAction(MAPPING_RADAR) || CInputDevices::platform.keyGetState(0) == 0;
}

int32_t CControlPad::GetPlaneLatchedInput(bool enable)
{
    if (!enable)
        return 0;
    CVehicleEntity* v = Vehicle();
    auto* plane = v && v->vehicleKind == kPlane ? dynamic_cast<CPlaneEntity*>(v) : nullptr;
    if (!plane)
        return 0;
    // The first enabled call in a plane zeroes throttle and rudder, sets the latch and returns 1.
    // Later calls return 1 while either control is not exactly 0. Once both are 0 the latch is
    // released and the answer is 0, and the next enabled call starts over. A call with enable off
    // leaves the latch as it is.
    if (!planeLatch) {
        planeLatch = 1;
        plane->throttleControl = plane->rudderControl = 0.0f;
        return 1;
    }
    if (plane->throttleControl != 0.0f || plane->rudderControl != 0.0f)
        return 1;
    planeLatch = 0;
    return 0;
}
