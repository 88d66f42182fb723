/*
 * Collects touch, key, mouse, scroll and controller input and turns it into button states that
 * hold still for a whole frame. Capture functions post numbered records to OsPostInputEvent, which
 * queues button changes and pending positions under g_deviceLock; OsInputFrameAdvance replays them
 * once a frame, and the state queries read the result. A button state is 2 in the frame it goes
 * down, 3 while held, 0 in the frame it goes up and 1 while up. Controller type, mask, axes and
 * ids bypass the queue: they are atomics showing the last poll.
 */
#include "OS/OsInput.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "OS/OsDevice.h"
#include "OS/OsThread.h"

namespace {

// Raw touch slots: written on the UI thread only.
OsTouchSlot g_touchSlots[OS_TOUCH_SLOTS];

// The device records meet two threads: the UI thread appends changes and sets pending values, the game thread
// replays and queries. One lock covers all of them.
std::mutex g_deviceLock;
// One device per touch slot, with 3 buttons each; touches use button 0.
OsButtonDevice g_pointers[OS_TOUCH_SLOTS];
OsButtonDevice g_keyboard;
OsButtonDevice g_gamepads[OS_GAMEPADS];

std::atomic<bool> g_advancedByGameThread{false};
std::atomic<OsPlatformEventSink> g_sink{nullptr};

// Controllers (UI thread polls; queries read the last poll)
std::atomic<bool> g_gamepadSupport{false};
// 0 means no controller on that pad; ApplyPoll compares it with the new type to detect connects
// and disconnects.
std::atomic<int32_t> g_gamepadType[OS_GAMEPADS];
// Buttons down at the last poll, one bit each. The next poll posts the differences from it.
std::atomic<uint32_t> g_gamepadMask[OS_GAMEPADS];
std::atomic<float> g_gamepadAxes[OS_GAMEPADS][6];
std::atomic<uint32_t> g_gamepadIds[OS_GAMEPADS][2];
// Latched by OsGamepadPauseHandler and consumed by the next poll.
std::atomic<bool> g_pausePressed[OS_GAMEPADS];
bool g_pauseHandlerInstalled[OS_GAMEPADS];
// Open SDL handles; the array index is the pad number, so a controller keeps its pad until it is
// detached.
SDL_GameController* g_sdlPads[OS_GAMEPADS];

float g_motion[3];
std::mutex g_motionLock;

// The pointer held for mouse look: while captured, slot 0 reports the screen centre moved by the mouse's motion of
// the last frame, so the pad's offset from the centre is that motion and a still mouse turns nothing.
std::atomic<bool> g_inputCapture{false};
// Sum of the mouse motion since the last frame advance.
float g_captureMotionX = 0.0f, g_captureMotionY = 0.0f;   // under g_deviceLock
// The position slot 0 reports while captured, recomputed at each frame advance.
int32_t g_capturedX = 0, g_capturedY = 0;

// Puts the buttons in state 0, so the first frame advance moves them to 1 (up). The queue's memory
// is given back as well.
void ResetDevice(OsButtonDevice& d, int32_t buttons, float doubleTapTime)
{
    d.buttonCount = buttons;
    std::fill(std::begin(d.states), std::end(d.states), 0);
    d.x = d.y = d.third = 0;
    d.pendingX = d.pendingY = d.pendingThird = 0;
    d.queue.clear();
    d.queue.shrink_to_fit();
    d.doubleTapTime = doubleTapTime;
    std::fill(std::begin(d.doubleTap), std::end(d.doubleTap), uint8_t(0));
    std::fill(std::begin(d.lastReleaseTime), std::end(d.lastReleaseTime), 0.0);
    std::fill(std::begin(d.lastReleaseX), std::end(d.lastReleaseX), 0);
    std::fill(std::begin(d.lastReleaseY), std::end(d.lastReleaseY), 0);
    d.scrollAccumulator = d.lastScroll = 0.0f;
}

// Defined after the device records and locks in this file, so it is constructed after them and
// destroyed before them; both resets therefore work on live objects.
struct InputStateInit {
    InputStateInit() { OsInputReset(); }
    ~InputStateInit() { OsInputReset(); }
} g_inputStateInit;

// Grows the queue by about a third plus a few entries: from empty it asks for room for 4 changes,
// then 9, then 16. The caller holds g_deviceLock.
void Append(OsButtonDevice& d, const OsInputChange& c)
{
    if (d.queue.size() == d.queue.capacity())
        d.queue.reserve((d.queue.size() + 1) * 4 / 3 + 3);
    d.queue.push_back(c);
}

// Touch force travels in the integer "third" field as its raw bits, so 1.0f is stored as
// 0x3F800000; a reader must copy the bits back instead of converting the number.
int32_t FloatBits(float f)
{
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Ages last frame's states, then replays the queue, letting each button change at most once per
// frame. A press and release queued together thus take two frames: the first shows 2 and stops at
// the release, the second ages 2 to 3 and then applies the release as 0. Without this a quick tap
// would never be seen as down. The caller holds g_deviceLock.
void AdvanceDevice(OsButtonDevice& d)
{
    d.lastScroll = d.scrollAccumulator;
    d.scrollAccumulator = 0.0f;
    // One-frame states settle first: 0 becomes 1 and 2 becomes 3. The replay below relies on this,
    // since a 0 or 2 it meets must then have been set in this same pass.
    for (int32_t b = 0; b < d.buttonCount; ++b) {
        if (d.states[b] == -1 || d.states[b] == 0)
            d.states[b] = 1;
        else if (d.states[b] == 2)
            d.states[b] = 3;
        // A double tap is therefore visible for a single frame.
        d.doubleTap[b] = 0;
    }
    // Tolerance for double taps on both axes, taken from the width: on a 1000 wide screen two
    // releases must be less than 100 apart in x and in y.
    const int32_t tenth = OsScreenWidth() / 10;
    for (size_t i = 0; i < d.queue.size(); ++i) {
        const OsInputChange& c = d.queue[i];
        if (c.button < 0 || c.button >= d.buttonCount)
            continue;
        int32_t& s = d.states[c.button];
        const int32_t e = c.newState;
        if (s == e)
            continue;
        if (s == 0 || s == 2) {
            // The button already changed this frame: the rest waits for the next one.
            if (i > 0) {
                // The device stops where it was at the last change replayed, not at the newest
                // pending position, so the position matches the states shown this frame.
                d.x = d.queue[i - 1].x;
                d.y = d.queue[i - 1].y;
                d.third = d.queue[i - 1].third;
            }
            // Change i itself stays at the front and is replayed first next time.
            d.queue.erase(d.queue.begin(), d.queue.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
        // A release of a button already up, or below a press of one already held, is dropped so
        // that it raises no false edge.
        if (s == 1 && e == 0)
            continue;
        if (s == 3 && e == 2)
            continue;
        s = e;
        if (e == 0) {
            // The spot of a release is the device's current position, the one the last frame applied.
            const int32_t b = c.button;
            // Both times are release times: with a limit of 0.25, releases at 1.0 and 1.2 count as
            // a double tap. Since the later release is stored in turn, a third at 1.4 counts
            // again.
            if (c.time - d.lastReleaseTime[b] < d.doubleTapTime && std::abs(d.x - d.lastReleaseX[b]) < tenth &&
                std::abs(d.y - d.lastReleaseY[b]) < tenth)
                d.doubleTap[b] = 1;
            d.lastReleaseTime[b] = c.time;
            d.lastReleaseX[b] = d.x;
            d.lastReleaseY[b] = d.y;
        }
    }
    // Reached only when the whole queue was replayed, so the device can catch up with the latest
    // pending position.
    d.queue.clear();
    d.x = d.pendingX;
    d.y = d.pendingY;
    d.third = d.pendingThird;
}

bool ValidPad(int32_t pad) { return pad >= 0 && pad < OS_GAMEPADS; }

} // namespace

void OsSetPlatformEventSink(OsPlatformEventSink sink) { g_sink.store(sink); }

// Runs the sink on the calling thread; without a sink the event is dropped.
void OsSendPlatformEvent(uint32_t code, const void* record)
{
    if (OsPlatformEventSink sink = g_sink.load())
        sink(code, record);
}

// Touch slots are zeroed to state 0 and become free (state 1) at the next OsTouchIdleUpdate. The
// event sink, the open SDL handles, the controller support flag and the stored motion are kept.
void OsInputReset()
{
    std::lock_guard<std::mutex> lock(g_deviceLock);
    std::memset(g_touchSlots, 0, sizeof g_touchSlots);
    for (OsButtonDevice& d : g_pointers)
        ResetDevice(d, 3, 0.25f);
    ResetDevice(g_keyboard, OS_KEYBOARD_KEYS, 0.5f);
    for (OsButtonDevice& d : g_gamepads)
        ResetDevice(d, OS_GAMEPAD_BUTTONS, 0.25f);
    g_advancedByGameThread = false;
    g_inputCapture = false;
    g_captureMotionX = g_captureMotionY = 0.0f;
    g_capturedX = g_capturedY = 0;
    for (int32_t p = 0; p < OS_GAMEPADS; ++p) {
        g_gamepadType[p] = 0;
        g_gamepadMask[p] = 0;
        for (auto& a : g_gamepadAxes[p])
            a = 0.0f;
        g_gamepadIds[p][0] = g_gamepadIds[p][1] = 0;
        g_pausePressed[p] = false;
        g_pauseHandlerInstalled[p] = false;
    }
}

// ---- Touch capture ----

void OsTouchEvent(int32_t phase, float x, float y, double timestamp, float force)
{
    // Converts the event's timestamp before it goes into the records, whose times are compared for
    // double taps.
    const double time = OsTimeFromEventTimestamp(timestamp);

    // Events carry no finger id, so the pressed slot nearest to the point is taken as the finger.
    // Distances are squared: the starting 1000000 limits the search to less than 1000 units.
    int32_t nearest = -1;
    float best = 1000000.0f;
    for (int32_t s = 0; s < OS_TOUCH_SLOTS; ++s) {
        const OsTouchSlot& t = g_touchSlots[s];
        if (t.state != 2 && t.state != 3)
            continue;
        const float dx = t.x - x, dy = t.y - y;
        const float d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            nearest = s;
        }
    }

    // A press more than 30 units (900 squared) from every pressed slot is a new finger. With a
    // finger at (100,100), a press at (120,110) has squared distance 500 and moves that slot,
    // while one at (140,100) has 1600 and opens another.
    if (phase == 2 && (nearest < 0 || best > 900.0f)) {
        int32_t slot = -1;
        for (int32_t s = 0; s < OS_TOUCH_SLOTS && slot < 0; ++s)
            if (g_touchSlots[s].state == 1)
                slot = s;
        // With no slot in state 1 the nearest pressed one is taken over; if there is none either,
        // the press is dropped. A slot released since the last idle update is in state 0 and not
        // yet free.
        if (slot < 0)
            slot = nearest;
        if (slot < 0)
            return;
        OsTouchSlot& t = g_touchSlots[slot];
        t.x = t.y = -1.0f;
        t.force = 0.0f;
        t.age = 0.0f;
        t.state = 2;
        // The move goes out before the press because a queued button change takes the device's
        // pending position, which this move sets. Coordinates of -1 mark a finger with no earlier
        // position.
        const OsTouchMoveRecord move{slot, -1, -1, int32_t(x), int32_t(y), time, force};
        OsPostInputEvent(3, &move);
        t.x = x;
        t.y = y;
        t.force = force;
        const OsTouchButtonRecord press{slot, 0, int32_t(x), int32_t(y), time, force, 2};
        OsPostInputEvent(4, &press);
        return;
    }

    // A move or release with no pressed slot in reach is ignored. The 30 unit limit does not apply
    // here, so a fast finger keeps its slot.
    if (nearest < 0)
        return;
    OsTouchSlot& t = g_touchSlots[nearest];
    if (phase == 0)
        t.state = 0;
    t.age = 0.0f;
    // Unchanged events post no move, but they have already reset the age and so keep a resting
    // finger alive.
    if (t.x != x || t.y != y || t.force != force) {
        const OsTouchMoveRecord move{nearest, int32_t(t.x), int32_t(t.y), int32_t(x), int32_t(y), time, force};
        OsPostInputEvent(3, &move);
        t.x = x;
        t.y = y;
        t.force = force;
    }
    if (phase == 0) {
        const OsTouchButtonRecord release{nearest, 0, int32_t(x), int32_t(y), time, force, 0};
        OsPostInputEvent(4, &release);
    }
}

// Expected once per UI step: it ends the one-step states 2 and 0, which also frees released slots
// for new fingers.
void OsTouchIdleUpdate(double dt)
{
    for (int32_t s = 0; s < OS_TOUCH_SLOTS; ++s) {
        OsTouchSlot& t = g_touchSlots[s];
        if (t.state == 2)
            t.state = 3;
        else if (t.state == 0)
            t.state = 1;
        t.age += float(dt);
        // A finger with no event for more than 30 units of dt is let go. The release is sent at
        // the slot's own position, so the nearest-slot search meets it at distance 0, and with a
        // system uptime because OsTouchEvent converts event timestamps.
        if (t.age > 30.0f && t.state != 1)
            OsTouchEvent(0, t.x, t.y, OsSystemUptime(), 0.0f);
    }
}

// Returns the live slot, which later touch events change; an index out of range gets a shared
// static one.
const OsTouchSlot& OsTouchRawSlot(int32_t slot)
{
    static const OsTouchSlot none{};
    return slot >= 0 && slot < OS_TOUCH_SLOTS ? g_touchSlots[slot] : none;
}

// Posts no records: only the raw slots are freed. Later moves and releases of those fingers then
// find no pressed slot and are ignored.
void OsTouchReleaseAllSlots()
{
    for (OsTouchSlot& t : g_touchSlots) {
        t.state = 1;
        t.x = t.y = 0.0f;
    }
}

// ---- Keyboard capture ----

void OsKeyboardInjectKey(uint32_t character)
{
    int32_t key = 68;
    int32_t ch = int32_t(character);
    if (character == 8)
        key = 26;
    else if (character == 9)
        key = 27;
    else if (character == 10 || character == 13) {
        key = 53;
        ch = 13;
    }
    const OsKeyEventRecord r{key, ch};
    OsPostInputEvent(1, &r);
    OsPostInputEvent(2, &r);
}

// Key ids out of range are dropped, including the -1 that OsKeyIdForScancode gives for an unknown
// key.
void OsKeyboardHardwareKey(int32_t keyId, int32_t down, int32_t character)
{
    if (keyId < 0 || keyId >= OS_KEYBOARD_KEYS)
        return;
    const OsKeyEventRecord r{keyId, character};
    OsPostInputEvent(down ? 1 : 2, &r);
}

// ---- Game controllers ----

int32_t OsGamepadDeviceKind(int32_t type)
{
    switch (type) {
    case 1: return 10;
    case 2: return 9;
    case 3: return 11;
    default: return 9;
    }
}

// Starts SDL's controller subsystem if it is not running; if that fails, polls and controller
// queries do nothing. Clearing the types makes the next poll report present controllers as newly
// connected.
void OsGamepadDetect()
{
    g_gamepadSupport = SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0 || SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    for (int32_t p = 0; p < OS_GAMEPADS; ++p) {
        g_gamepadType[p] = 0;
        g_gamepadMask[p] = 0;
        for (auto& a : g_gamepadAxes[p])
            a = 0.0f;
        g_gamepadIds[p][0] = g_gamepadIds[p][1] = 0;
    }
}

// Ignored until a poll has seen a controller on the pad. The flag becomes button bit 4 for one
// poll, so the press is followed by a release at the next.
void OsGamepadPauseHandler(int32_t pad)
{
    if (ValidPad(pad) && g_pauseHandlerInstalled[pad])
        g_pausePressed[pad] = true;
}

namespace {

// Exactly 0.125 still counts as up.
float Pressed(float v) { return v > 0.125f ? 1.0f : 0.0f; }

float AxisValue(SDL_GameController* c, SDL_GameControllerAxis axis)
{
    // SDL axes reach -32768, which divided by 32767 falls just below -1, hence the clamp.
    return std::clamp(SDL_GameControllerGetAxis(c, axis) / 32767.0f, -1.0f, 1.0f);
}

float ButtonValue(SDL_GameController* c, SDL_GameControllerButton b)
{
    return SDL_GameControllerGetButton(c, b) ? 1.0f : 0.0f;
}

} // namespace

void OsGamepadPoll()
{
    if (!g_gamepadSupport)
        return;
    // Drop controllers that went away, then open new ones into free pads.
    for (SDL_GameController*& c : g_sdlPads)
        if (c && !SDL_GameControllerGetAttached(c)) {
            SDL_GameControllerClose(c);
            c = nullptr;
        }
    for (int32_t j = 0, n = SDL_NumJoysticks(); j < n; ++j) {
        if (!SDL_IsGameController(j))
            continue;
        // The device index j shifts as controllers come and go, so open ones are recognised by
        // instance id.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(j);
        bool known = false;
        for (SDL_GameController* c : g_sdlPads)
            if (c && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id)
                known = true;
        if (known)
            continue;
        for (SDL_GameController*& c : g_sdlPads)
            if (!c) {
                // With no free pad the controller is left out. A failed open leaves the pad null,
                // and the next poll tries again.
                c = SDL_GameControllerOpen(j);
                break;
            }
    }

    OsGamepadReading readings[OS_GAMEPADS] = {};
    for (int32_t p = 0; p < OS_GAMEPADS; ++p) {
        SDL_GameController* c = g_sdlPads[p];
        if (!c)
            continue;
        OsGamepadReading& r = readings[p];
        r.profile = 2;
        r.a = ButtonValue(c, SDL_CONTROLLER_BUTTON_A);
        r.b = ButtonValue(c, SDL_CONTROLLER_BUTTON_B);
        r.x = ButtonValue(c, SDL_CONTROLLER_BUTTON_X);
        r.y = ButtonValue(c, SDL_CONTROLLER_BUTTON_Y);
        r.leftShoulder = ButtonValue(c, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
        r.rightShoulder = ButtonValue(c, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
        r.dpadUp = ButtonValue(c, SDL_CONTROLLER_BUTTON_DPAD_UP);
        r.dpadDown = ButtonValue(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        r.dpadLeft = ButtonValue(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        r.dpadRight = ButtonValue(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        // The host reports stick y growing downwards; readings keep y up positive.
        r.leftX = AxisValue(c, SDL_CONTROLLER_AXIS_LEFTX);
        r.leftY = -AxisValue(c, SDL_CONTROLLER_AXIS_LEFTY);
        r.rightX = AxisValue(c, SDL_CONTROLLER_AXIS_RIGHTX);
        r.rightY = -AxisValue(c, SDL_CONTROLLER_AXIS_RIGHTY);
        r.leftTrigger = AxisValue(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
        r.rightTrigger = AxisValue(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
        r.vendorId = SDL_GameControllerGetVendor(c);
        r.productId = SDL_GameControllerGetProduct(c);
    }
    OsGamepadApplyPoll(readings);
}

// Maps SDL's instance id, as found in its events, to the pad number; -1 when no open controller
// has it.
int32_t OsGamepadPadForInstance(int32_t instanceId)
{
    for (int32_t p = 0; p < OS_GAMEPADS; ++p)
        if (g_sdlPads[p] && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(g_sdlPads[p])) == instanceId)
            return p;
    return -1;
}

// Works in two passes: the first turns the readings into types, masks and axes, the second
// publishes them and posts what changed since the last poll. A pad whose reading has neither
// profile 1 nor 2 counts as disconnected.
void OsGamepadApplyPoll(const OsGamepadReading readings[OS_GAMEPADS])
{
    if (!g_gamepadSupport)
        return;
    int32_t types[OS_GAMEPADS] = {};
    uint32_t masks[OS_GAMEPADS] = {};
    float axes[OS_GAMEPADS][6] = {};
    for (int32_t p = 0; p < OS_GAMEPADS; ++p) {
        const OsGamepadReading& r = readings[p];
        uint32_t m = 0;
        auto bit = [&m](float v, int n) {
            if (Pressed(v))
                m |= 1u << n;
        };
        if (r.profile == 2) {
            types[p] = 2;
            bit(r.a, 0), bit(r.b, 1), bit(r.x, 2), bit(r.y, 3), bit(r.leftShoulder, 6), bit(r.rightShoulder, 7);
            bit(r.dpadUp, 8), bit(r.dpadDown, 9), bit(r.dpadLeft, 10), bit(r.dpadRight, 11);
            // Stored y axes grow downwards, unlike the readings: a stick pushed fully up reads +1
            // and is stored as -1.
            const float a[6] = {r.leftX, -r.leftY, r.rightX, -r.rightY, r.leftTrigger, r.rightTrigger};
            std::copy(a, a + 6, axes[p]);
        } else if (r.profile == 1) {
            types[p] = 1;
            bit(r.a, 0), bit(r.b, 1), bit(r.x, 2), bit(r.y, 3), bit(r.leftShoulder, 6), bit(r.rightShoulder, 7);
            // Profile 1 has its pad drive axes 0 and 1 instead of bits 8 to 11. The factor gives
            // full deflection early: 0.5 becomes 0.875, and 0.6 gives 1.05, clamped to 1.
            axes[p][0] = std::clamp((r.dpadRight - r.dpadLeft) * 1.75f, -1.0f, 1.0f);
            axes[p][1] = std::clamp((r.dpadDown - r.dpadUp) * 1.75f, -1.0f, 1.0f);
        }
        if (types[p] != 0) {
            if (g_pausePressed[p])
                m |= 1u << 4;
            if (g_gamepadType[p] == 0)
                g_pauseHandlerInstalled[p] = true;
        }
        // Cleared for absent pads too, so an old pause press cannot reach a controller connected
        // later.
        g_pausePressed[p] = false;
        masks[p] = m;
    }

    for (int32_t p = 0; p < OS_GAMEPADS; ++p) {
        const int32_t kind = OsGamepadDeviceKind(types[p]);
        if (types[p] != g_gamepadType[p]) {
            const int32_t oldType = g_gamepadType[p];
            // Stored before the event is sent, so a sink that asks for the type sees the new one.
            g_gamepadType[p] = types[p];
            const OsGamepadConnectRecord r{p, kind, types[p] != 0 ? 1 : 0};
            OsSendPlatformEvent(5, &r);
            if (types[p] == 0) {
                // A controller that went away lets go of everything it held.
                const uint32_t last = g_gamepadMask[p];
                // Uses the previous mask and the old type's kind, as the new reading has no
                // buttons. Without these releases the buttons would stay held in the device
                // record.
                for (int32_t b = 0; b < 14; ++b)
                    if (last & (1u << b)) {
                        const OsGamepadButtonRecord up{p, OsGamepadDeviceKind(oldType), b};
                        OsPostInputEvent(7, &up);
                    }
            }
        }
        for (int32_t a = 0; a < 6; ++a)
            g_gamepadAxes[p][a] = axes[p][a];
        g_gamepadIds[p][0] = types[p] != 0 ? readings[p].vendorId : 0u;
        g_gamepadIds[p][1] = types[p] != 0 ? readings[p].productId : 0u;
        if (types[p] != 0) {
            // Only changed bits are posted: going from mask 5 to 6 releases bit 0 and presses bit
            // 1, while bit 2 stays silent.
            const uint32_t last = g_gamepadMask[p];
            for (int32_t b = 0; b < 14; ++b) {
                const uint32_t bitValue = 1u << b;
                if ((masks[p] & bitValue) == (last & bitValue))
                    continue;
                const OsGamepadButtonRecord r{p, kind, b};
                OsPostInputEvent((masks[p] & bitValue) ? 6 : 7, &r);
            }
        }
        // Stored last, since both comparisons above need the previous mask.
        g_gamepadMask[p] = masks[p];
    }
}

// ---- Motion ----

void OsMotionStore(float x, float y, float z)
{
    // One lock for the three values, so a reader gets x, y and z of the same sample.
    std::lock_guard<std::mutex> lock(g_motionLock);
    g_motion[0] = x, g_motion[1] = y, g_motion[2] = z;
}

void OsMotionGet(float* x, float* y, float* z)
{
    std::lock_guard<std::mutex> lock(g_motionLock);
    if (x)
        *x = g_motion[0];
    if (y)
        *y = g_motion[1];
    if (z)
        *z = g_motion[2];
}

// ---- Frame application ----

void OsPostInputEvent(uint32_t code, const void* record)
{
    if (!record)
        return;
    {
        std::lock_guard<std::mutex> lock(g_deviceLock);
        switch (code) {
        case 1:
        case 2: {
            const auto* r = static_cast<const OsKeyEventRecord*>(record);
            // Code 1 queues state 2 (down) and code 2 queues state 0 (up), timed at posting.
            if (r->keyId >= 0 && r->keyId < OS_KEYBOARD_KEYS)
                Append(g_keyboard, {r->keyId, code == 1 ? 2 : 0, g_keyboard.pendingX, g_keyboard.pendingY,
                                    OsTimeSeconds(), 0});
            break;
        }
        case 3: {
            const auto* r = static_cast<const OsTouchMoveRecord*>(record);
            if (r->slot >= 0 && r->slot < OS_TOUCH_SLOTS) {
                OsButtonDevice& d = g_pointers[r->slot];
                // A move only replaces the pending position, so of several moves in a frame the
                // last one wins.
                d.pendingX = r->x;
                d.pendingY = r->y;
                d.pendingThird = FloatBits(r->force);
            }
            break;
        }
        case 4: {
            const auto* r = static_cast<const OsTouchButtonRecord*>(record);
            if (r->slot >= 0 && r->slot < OS_TOUCH_SLOTS && r->button >= 0 && r->button < 3) {
                OsButtonDevice& d = g_pointers[r->slot];
                // The change takes the position pending before this record; the record's own
                // position becomes pending afterwards and applies once the queue is empty.
                Append(d, {r->button, r->phase, d.pendingX, d.pendingY, r->time, FloatBits(r->force)});
                d.pendingX = r->x;
                d.pendingY = r->y;
                d.pendingThird = FloatBits(r->force);
            }
            break;
        }
        case 6:
        case 7: {
            const auto* r = static_cast<const OsGamepadButtonRecord*>(record);
            if (ValidPad(r->pad) && r->bit >= 0 && r->bit < OS_GAMEPAD_BUTTONS) {
                OsButtonDevice& d = g_gamepads[r->pad];
                Append(d, {r->bit, code == 6 ? 2 : 0, d.pendingX, d.pendingY, OsTimeSeconds(), 0});
            }
            break;
        }
        case 23: {
            const auto* r = static_cast<const OsScrollRecord*>(record);
            // Deltas add up until the next frame advance, which publishes the sum and starts again
            // from 0.
            if (r->slot >= 0 && r->slot < OS_TOUCH_SLOTS)
                g_pointers[r->slot].scrollAccumulator += r->delta;
            break;
        }
        default:
            break;
        }
    }
    // Sent after the lock is released: g_deviceLock is not recursive, so a sink calling a state
    // query would otherwise deadlock.
    OsSendPlatformEvent(code, record);
}

// Once a call with a nonzero flag has come in, calls with 0 do nothing until OsInputReset. Two
// advances in one frame would age a press from 2 to 3 before the game could see it.
void OsInputFrameAdvance(int32_t callerFlag)
{
    if (callerFlag == 0 && g_advancedByGameThread)
        return;
    if (callerFlag != 0)
        g_advancedByGameThread = true;
    std::lock_guard<std::mutex> lock(g_deviceLock);
    for (OsButtonDevice& d : g_pointers)
        AdvanceDevice(d);
    AdvanceDevice(g_keyboard);
    for (OsButtonDevice& d : g_gamepads)
        AdvanceDevice(d);
    // The motion is cut to whole units and the fraction is dropped: on a 1280 wide screen a motion
    // of 2.7 gives 640 + 2 = 642.
    g_capturedX = OsScreenWidth() / 2 + int32_t(g_captureMotionX);
    g_capturedY = OsScreenHeight() / 2 + int32_t(g_captureMotionY);
    g_captureMotionX = g_captureMotionY = 0.0f;
}

// ---- Queries ----

int32_t OsTouchSlotCount() { return OS_TOUCH_SLOTS; }

// Null outputs are skipped. A bad slot returns 0 and leaves the outputs untouched.
int32_t OsTouchGetPosition(int32_t slot, int32_t* x, int32_t* y, int32_t* third)
{
    if (slot < 0 || slot >= OS_TOUCH_SLOTS)
        return 0;
    std::lock_guard<std::mutex> lock(g_deviceLock);
    const OsButtonDevice& d = g_pointers[slot];
    // Capture replaces x and y of slot 0 only; its third value and buttons still come from the
    // device.
    const bool held = slot == 0 && g_inputCapture.load();
    if (x)
        *x = held ? g_capturedX : d.x;
    if (y)
        *y = held ? g_capturedY : d.y;
    if (third)
        *third = d.third;
    return 1;
}

// Returns the 0 to 3 frame state, or -1 for a bad slot or button, unlike the key and controller
// queries, which answer 1 (up).
int32_t OsTouchGetState(int32_t slot, int32_t button)
{
    if (slot < 0 || slot >= OS_TOUCH_SLOTS || button < 0 || button > 2)
        return -1;
    std::lock_guard<std::mutex> lock(g_deviceLock);
    return g_pointers[slot].states[button];
}

int32_t OsTouchGetDoubleTap(int32_t slot, int32_t button)
{
    if (slot < 0 || slot >= OS_TOUCH_SLOTS || button < 0 || button > 2)
        return 0;
    std::lock_guard<std::mutex> lock(g_deviceLock);
    return g_pointers[slot].doubleTap[button];
}

float OsTouchGetScrollDelta(int32_t slot)
{
    if (slot < 0 || slot >= OS_TOUCH_SLOTS)
        return 0.0f;
    std::lock_guard<std::mutex> lock(g_deviceLock);
    return g_pointers[slot].lastScroll;
}

int32_t OsTouchSlotKind(int32_t slot) { return slot >= 0 && slot < OS_TOUCH_SLOTS ? 2 : -1; }

int32_t OsKeyGetState(int32_t key)
{
    if (key < 0 || key >= OS_KEYBOARD_KEYS)
        return 1;
    std::lock_guard<std::mutex> lock(g_deviceLock);
    return g_keyboard.states[key];
}

bool OsKeyIsDown(int32_t key)
{
    const int32_t s = OsKeyGetState(key);
    return s == 2 || s == 3;
}

bool OsKeyJustPressed(int32_t key) { return OsKeyGetState(key) == 2; }

int32_t OsGamepadGetKeyState(int32_t pad, int32_t button)
{
    if (!ValidPad(pad) || button < 0 || button >= OS_GAMEPAD_BUTTONS)
        return 1;
    std::lock_guard<std::mutex> lock(g_deviceLock);
    return g_gamepads[pad].states[button];
}

// On failure kind is left as it was, whereas OsGamepadGetIds writes zeros.
int32_t OsGamepadGetType(int32_t pad, int32_t* kind)
{
    if (!g_gamepadSupport || !ValidPad(pad) || g_gamepadType[pad] == 0)
        return 0;
    if (kind)
        *kind = OsGamepadDeviceKind(g_gamepadType[pad]);
    return 1;
}

int32_t OsGamepadGetIds(int32_t pad, uint32_t* vendorId, uint32_t* productId)
{
    const bool present = g_gamepadSupport && ValidPad(pad) && g_gamepadType[pad] != 0;
    if (vendorId)
        *vendorId = present ? g_gamepadIds[pad][0].load() : 0u;
    if (productId)
        *productId = present ? g_gamepadIds[pad][1].load() : 0u;
    return present ? 1 : 0;
}

// Reads the last poll's mask directly, so it can change within a frame; OsGamepadGetKeyState gives
// the frame-stable state. An absent pad's mask is 0.
int32_t OsGamepadButtonDown(int32_t pad, int32_t bit)
{
    if (!g_gamepadSupport || !ValidPad(pad) || bit < 0 || bit > 31)
        return 0;
    return (g_gamepadMask[pad] >> bit) & 1u;
}

// Axis ids run from 64 to 69 and map to 0 to 5: 66 is index 2, the right stick's x.
float OsGamepadGetAxis(int32_t pad, int32_t axis)
{
    if (!g_gamepadSupport || !ValidPad(pad) || g_gamepadType[pad] == 0 || axis < 64 || axis > 69)
        return 0.0f;
    return g_gamepadAxes[pad][axis - 64];
}

void OsSetInputCapture(int32_t on)
{
    // Setting the same value again returns early, so repeated calls do not throw away motion
    // already gathered.
    if (g_inputCapture.exchange(on != 0) == (on != 0))
        return;
    std::lock_guard<std::mutex> lock(g_deviceLock);
    g_captureMotionX = g_captureMotionY = 0.0f;
    // Starts at the centre so that a query before the next frame advance reports no movement.
    g_capturedX = OsScreenWidth() / 2;
    g_capturedY = OsScreenHeight() / 2;
}

bool OsInputCaptured() { return g_inputCapture.load(); }

void OsPointerMotion(float dx, float dy)
{
    if (!g_inputCapture.load())
        return;
    std::lock_guard<std::mutex> lock(g_deviceLock);
    g_captureMotionX += dx;
    g_captureMotionY += dy;
}

// Searches the table from the top and gives -1 for a key it does not list. Ids can be shared: both
// Enter keys give 53, and Num Lock and keypad divide both give 83.
int32_t OsKeyIdForScancode(int32_t scancode)
{
    struct Row {
        SDL_Scancode sc;
        int8_t key;
    };
    static const Row kRows[] = {
        {SDL_SCANCODE_ESCAPE, 0},       {SDL_SCANCODE_F1, 1},           {SDL_SCANCODE_F2, 2},
        {SDL_SCANCODE_F3, 3},           {SDL_SCANCODE_F4, 4},           {SDL_SCANCODE_F5, 5},
        {SDL_SCANCODE_F6, 6},           {SDL_SCANCODE_F7, 7},           {SDL_SCANCODE_F8, 8},
        {SDL_SCANCODE_F9, 9},           {SDL_SCANCODE_F10, 10},         {SDL_SCANCODE_F11, 11},
        {SDL_SCANCODE_F12, 12},         {SDL_SCANCODE_GRAVE, 13},       {SDL_SCANCODE_0, 14},
        {SDL_SCANCODE_1, 15},           {SDL_SCANCODE_2, 16},           {SDL_SCANCODE_3, 17},
        {SDL_SCANCODE_4, 18},           {SDL_SCANCODE_5, 19},           {SDL_SCANCODE_6, 20},
        {SDL_SCANCODE_7, 21},           {SDL_SCANCODE_8, 22},           {SDL_SCANCODE_9, 23},
        {SDL_SCANCODE_MINUS, 24},       {SDL_SCANCODE_EQUALS, 25},      {SDL_SCANCODE_BACKSPACE, 26},
        {SDL_SCANCODE_TAB, 27},         {SDL_SCANCODE_Q, 28},           {SDL_SCANCODE_W, 29},
        {SDL_SCANCODE_E, 30},           {SDL_SCANCODE_R, 31},           {SDL_SCANCODE_T, 32},
        {SDL_SCANCODE_Y, 33},           {SDL_SCANCODE_U, 34},           {SDL_SCANCODE_I, 35},
        {SDL_SCANCODE_O, 36},           {SDL_SCANCODE_P, 37},           {SDL_SCANCODE_LEFTBRACKET, 38},
        {SDL_SCANCODE_RIGHTBRACKET, 39}, {SDL_SCANCODE_SLASH, 40},      {SDL_SCANCODE_CAPSLOCK, 41},
        {SDL_SCANCODE_A, 42},           {SDL_SCANCODE_S, 43},           {SDL_SCANCODE_D, 44},
        {SDL_SCANCODE_F, 45},           {SDL_SCANCODE_G, 46},           {SDL_SCANCODE_H, 47},
        {SDL_SCANCODE_J, 48},           {SDL_SCANCODE_K, 49},           {SDL_SCANCODE_L, 50},
        {SDL_SCANCODE_SEMICOLON, 51},   {SDL_SCANCODE_APOSTROPHE, 52},  {SDL_SCANCODE_RETURN, 53},
        {SDL_SCANCODE_LSHIFT, 54},      {SDL_SCANCODE_Z, 55},           {SDL_SCANCODE_X, 56},
        {SDL_SCANCODE_C, 57},           {SDL_SCANCODE_V, 58},           {SDL_SCANCODE_B, 59},
        {SDL_SCANCODE_N, 60},           {SDL_SCANCODE_M, 61},           {SDL_SCANCODE_COMMA, 62},
        {SDL_SCANCODE_PERIOD, 63},      {SDL_SCANCODE_BACKSLASH, 64},   {SDL_SCANCODE_RSHIFT, 65},
        {SDL_SCANCODE_LCTRL, 66},       {SDL_SCANCODE_LALT, 67},        {SDL_SCANCODE_SPACE, 68},
        {SDL_SCANCODE_RALT, 69},        {SDL_SCANCODE_RCTRL, 70},       {SDL_SCANCODE_INSERT, 73},
        {SDL_SCANCODE_DELETE, 74},      {SDL_SCANCODE_HOME, 75},        {SDL_SCANCODE_END, 76},
        {SDL_SCANCODE_PAGEUP, 77},      {SDL_SCANCODE_PAGEDOWN, 78},    {SDL_SCANCODE_UP, 79},
        {SDL_SCANCODE_DOWN, 80},        {SDL_SCANCODE_LEFT, 81},        {SDL_SCANCODE_RIGHT, 82},
        {SDL_SCANCODE_NUMLOCKCLEAR, 83}, {SDL_SCANCODE_KP_DIVIDE, 83},  {SDL_SCANCODE_KP_MULTIPLY, 84},
        {SDL_SCANCODE_KP_MINUS, 85},    {SDL_SCANCODE_KP_7, 86},        {SDL_SCANCODE_KP_8, 87},
        {SDL_SCANCODE_KP_9, 88},        {SDL_SCANCODE_KP_PLUS, 89},     {SDL_SCANCODE_KP_4, 90},
        {SDL_SCANCODE_KP_5, 91},        {SDL_SCANCODE_KP_6, 92},        {SDL_SCANCODE_KP_1, 93},
        {SDL_SCANCODE_KP_2, 94},        {SDL_SCANCODE_KP_3, 95},        {SDL_SCANCODE_KP_0, 96},
        {SDL_SCANCODE_KP_PERIOD, 97},   {SDL_SCANCODE_KP_ENTER, 53},
    };
    for (const Row& r : kRows)
        if (r.sc == scancode)
            return r.key;
    return -1;
}
