#pragma once
#include <cstdint>

class CInputDevice;
class CScreenSprite;

// The platform input state and clock that device detection and the handlers read: the Os functions, or a fake in
// tests.
struct CInputPlatform {
    int32_t (*touchSlotCount)();
    int32_t (*touchGetState)(int32_t slot, int32_t word);
    int32_t (*touchSlotKind)(int32_t slot);
    bool (*keyJustPressed)(int32_t key);
    int32_t (*gamepadGetType)(int32_t pad, int32_t* kind);
    float (*gamepadGetAxis)(int32_t pad, int32_t axis);
    int32_t (*gamepadGetKeyState)(int32_t pad, int32_t key);
    int32_t (*keyGetState)(int32_t key);
    float (*touchGetScrollDelta)(int32_t slot);
    double (*timeSeconds)();
};

// The registry of input device handlers: one per slot (a slot is a player slot and a game-controller index), the
// slot that queries use, a suspension of queries after the menus and the per-frame choice of the device in use.
class CInputDevices {
public:
    static constexpr int32_t kSlotCount = 4;

    static CInputDevice* handler[kSlotCount];
    // Controller kind each slot's handler was made for; -1 none (a keyboard handler, or no handler).
    static int32_t deviceKind[kSlotCount];
    // While above 0 the press and release queries answer false.
    static int32_t suspendCount;
    static int32_t currentSlot;
    // Typed keys, pointer clicks and screen touches may still switch the handler.
    static bool autoKeyboard;
    static CInputPlatform platform;

    // Queries of the current slot's handler; without one: not bound, not pressed.
    static bool IsActionBound(int32_t action);
    static bool IsActionAvailable(int32_t action);
    static bool IsActionDoubleTapped(int32_t action);
    static bool IsActionJustPressed(int32_t action);
    // Leaves the value unwritten when it answers false without asking a handler.
    static bool IsActionDown(int32_t action, float* value);
    static bool IsActionJustReleased(int32_t action);
    // 0 touch only, 1 game controller, 2 keyboard.
    static int32_t GetActiveDeviceKind();
    static void DrawActionIcon(const char* widgetName, int32_t action, uint8_t alpha, uint8_t negate, float x, float y,
                               float size);
    static CScreenSprite* GetActionIcon(const char* widgetName, int32_t action, float topLeft[2], float bottomRight[2]);
    static bool IsActionAxisPositiveReleased(int32_t action);
    static bool IsActionAxisPositive(int32_t action);
    static bool IsActionAxisNegative(int32_t action);
    static bool IsActionOnAxis(int32_t action);
    static float GetActionScale(int32_t action);
    static void DrawDeferred();
    static void ClearDeferred();
    // Lowers the suspension by one frame.
    static void ResumeInput();
    static bool ReservedQuery();
    // Once per frame, last: picks the device in use and updates the handlers.
    static void DetectDevices();
    // Called when the world restarts from the menu. The handlers' operations include no reset, so there is nothing
    // to do.
    static void ResetCurrentHandler() {}
    // Destroys every handler (the slots own them).
    static void Shutdown();

private:
    static void ReplaceByKeyboard(int32_t slot);
    static void DestroyHandler(int32_t slot);
};
