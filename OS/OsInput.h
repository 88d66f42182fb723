#pragma once
#include <cstdint>
#include <vector>

// Input state: raw touch slots filled on the UI thread, and frame-coherent device records (touch pointers, keyboard,
// game controllers) that the game thread advances once per frame and then polls.
// Button, key and touch states: 0 just released, 1 up, 2 just pressed, 3 held.

struct OsTouchSlot {
    float x, y;
    float force;
    int32_t state;
    float age;   // seconds since the slot's last event
};

struct OsInputChange {
    int32_t button;
    int32_t newState;   // 2 press, 0 release
    int32_t x, y;
    double time;
    int32_t third;
};

enum { OS_MAX_DEVICE_BUTTONS = 100 };

// One device's frame-coherent record. Touch pointers use 3 buttons, the keyboard 100, controllers 16.
struct OsButtonDevice {
    int32_t buttonCount;
    int32_t states[OS_MAX_DEVICE_BUTTONS];
    int32_t x, y, third;
    int32_t pendingX, pendingY, pendingThird;
    std::vector<OsInputChange> queue;
    float doubleTapTime;
    uint8_t doubleTap[OS_MAX_DEVICE_BUTTONS];
    double lastReleaseTime[OS_MAX_DEVICE_BUTTONS];
    int32_t lastReleaseX[OS_MAX_DEVICE_BUTTONS];
    int32_t lastReleaseY[OS_MAX_DEVICE_BUTTONS];
    float scrollAccumulator, lastScroll;
};

// Input event records handed to OsPostInputEvent and on to the engine's event sink, by code.
struct OsKeyEventRecord {           // 1 key down, 2 key up
    int32_t keyId;
    int32_t character;
};
struct OsTouchMoveRecord {          // 3
    int32_t slot;
    int32_t prevX, prevY, x, y;
    double time;
    float force;
};
struct OsTouchButtonRecord {        // 4
    int32_t slot;
    int32_t button;
    int32_t x, y;
    double time;
    float force;
    int32_t phase;                  // 2 pressed, 0 released
};
struct OsGamepadConnectRecord {     // 5
    int32_t pad, kind, connected;
};
struct OsGamepadButtonRecord {      // 6 down, 7 up
    int32_t pad, kind, bit;
};
struct OsScrollRecord {             // 23
    int32_t slot;
    float delta;
};

enum {
    OS_TOUCH_SLOTS = 4,
    OS_KEYBOARD_KEYS = 100,
    OS_GAMEPADS = 4,
    OS_GAMEPAD_BUTTONS = 16,
};

// The engine's platform event sink: lifecycle codes and input codes with their records.
using OsPlatformEventSink = void (*)(uint32_t code, const void* record);
void OsSetPlatformEventSink(OsPlatformEventSink sink);
void OsSendPlatformEvent(uint32_t code, const void* record);

// Capture (UI thread)
void OsTouchEvent(int32_t phase, float x, float y, double timestamp, float force);
void OsTouchIdleUpdate(double dt);
void OsKeyboardInjectKey(uint32_t character);
// A hardware key went down (1) or up (0); key ids outside 0..99 are dropped.
void OsKeyboardHardwareKey(int32_t keyId, int32_t down, int32_t character);
// The keyboard record's key id for a host scancode, or -1.
int32_t OsKeyIdForScancode(int32_t scancode);
const OsTouchSlot& OsTouchRawSlot(int32_t slot);
// Frees every raw touch slot (state 1, position 0), so no finger stays held across a full-screen interruption.
void OsTouchReleaseAllSlots();

// Game controllers. A reading is what one poll found for one controller.
struct OsGamepadReading {
    int32_t profile;          // 0 none, 1 standard, 2 extended
    float a, b, x, y;         // button values 0..1
    float leftShoulder, rightShoulder;
    float dpadUp, dpadDown, dpadLeft, dpadRight;
    float leftX, leftY;       // stick values -1..1 as the device reports them (y up positive)
    float rightX, rightY;
    float leftTrigger, rightTrigger;
    uint16_t vendorId, productId;  // the device's hardware ids, 0 when unknown
};
void OsGamepadDetect();
void OsGamepadPoll();                                        // reads the host's controllers, then applies them
void OsGamepadApplyPoll(const OsGamepadReading readings[OS_GAMEPADS]);
void OsGamepadPauseHandler(int32_t pad);
// The pad (0..3) a host controller instance was opened into, or -1.
int32_t OsGamepadPadForInstance(int32_t instanceId);
int32_t OsGamepadDeviceKind(int32_t type);

void OsMotionStore(float x, float y, float z);
void OsMotionGet(float* x, float* y, float* z);

// Frame application (game thread)
void OsInputFrameAdvance(int32_t callerFlag);
void OsPostInputEvent(uint32_t code, const void* record);

// Queries
int32_t OsTouchSlotCount();
int32_t OsTouchGetPosition(int32_t slot, int32_t* x, int32_t* y, int32_t* third);
int32_t OsTouchGetState(int32_t slot, int32_t button);
int32_t OsTouchGetDoubleTap(int32_t slot, int32_t button);
float OsTouchGetScrollDelta(int32_t slot);
int32_t OsTouchSlotKind(int32_t slot);
int32_t OsKeyGetState(int32_t key);
bool OsKeyIsDown(int32_t key);
bool OsKeyJustPressed(int32_t key);
int32_t OsGamepadGetKeyState(int32_t pad, int32_t button);
int32_t OsGamepadGetType(int32_t pad, int32_t* kind);
// The hardware vendor and product ids of the controller in `pad`; 0 when no controller is there.
int32_t OsGamepadGetIds(int32_t pad, uint32_t* vendorId, uint32_t* productId);
int32_t OsGamepadButtonDown(int32_t pad, int32_t bit);
float OsGamepadGetAxis(int32_t pad, int32_t axis);
// Mouse look: while on, touch slot 0's position is the screen centre moved by the pointer's motion (OsPointerMotion)
// of the last frame.
void OsSetInputCapture(int32_t on);
bool OsInputCaptured();
// The pointer moved by (dx, dy) screen pixels (UI thread); counted only while the input is captured.
void OsPointerMotion(float dx, float dy);

// Back to the start state (all records zero, queues empty); also run at process exit.
void OsInputReset();
