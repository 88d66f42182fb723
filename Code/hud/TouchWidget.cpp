/*
 * Answers whether an on-screen control is touched, released, swiped, double-tapped or held, from
 * finger slots or from a bound device action. The base widget scales its layout rectangle to
 * pixels, tracks hold time and tap history, and reads the slot that touchIndex names in the array
 * shared through CTouchControls. Buttons add a tint, a pulse and a fill level, while the look,
 * move and steer regions turn finger travel into values on a scale of 128. OnTouchBegin starts
 * hold and stick state, Update then refreshes rectangles and timing for the frame, and the queries
 * and Draw work from those results.
 */
#include "Code/hud/TouchWidget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "Code/camera/GameCamera.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/frontend/MenuManager.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/hud/HelpWidget.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/widgets/GaugeWidgets.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/SgTexture.h"
#include "Code/script/ScriptEngine.h"

namespace {

// These two are indexes into CTouchControls::widgets, unlike the mapping ids below, which go to
// CInputDevices.
constexpr int32_t kRadarWidget = 161;
constexpr int32_t kSprintWidget = 168;
constexpr float kDoubleTapWindow = 0.33f;

// Mapping ids the regions ask about.
constexpr int32_t kPedLookBack = 18;
constexpr int32_t kVehicleLookLeft = 19;
constexpr int32_t kVehicleLookRight = 20;
constexpr int32_t kVehicleLookBack = 21;
constexpr int32_t kCrouch = 4;
constexpr int32_t kCameraCloser = 9;
constexpr int32_t kVehicleSteerX = 24;
constexpr int32_t kVehicleSteerY = 25;
constexpr int32_t kLookX = 28;
constexpr int32_t kLookY = 29;
constexpr int32_t kPedMoveX = 30;
constexpr int32_t kPedMoveY = 31;
constexpr int32_t kNextTarget = 80;
constexpr int32_t kPrevTarget = 81;

float TouchScreenW() { return static_cast<float>(renderWidth); }
float TouchScreenH() { return static_cast<float>(renderHeight); }
// Layout coordinates live in a 640 by 448 space. On a 1280 pixel wide screen the factor is 2, so a
// layout x of 100 lands on pixel 200.
float Sx() { return TouchScreenW() / 640.0f; }
float Sy() { return TouchScreenH() / 448.0f; }

// The mask wraps any index into the array, so -1 reads the last slot. This holds only while
// kTouchSlots is a power of two.
const CTouchSlotState& Slot(int32_t i) { return CTouchControls::slots[i & (CTouchControls::kTouchSlots - 1)]; }

// Device queries of the current handler; a widget without an action asks nothing.
bool Handled(int32_t a) { return a > 0 && CInputDevices::IsActionAvailable(a); }
// Callers treat the two device tests differently: when Handled is true the device answer is final,
// while Bound lets a negative answer fall through to the touch slots.
bool Bound(int32_t a) { return a > 0 && CInputDevices::IsActionBound(a); }
bool Down(int32_t a, float* v = nullptr) { return a > 0 && CInputDevices::IsActionDown(a, v); }
bool JustReleased(int32_t a) { return a > 0 && CInputDevices::IsActionJustReleased(a); }
bool RecentlyReleased(int32_t a) { return a > 0 && CInputDevices::IsActionDoubleTapped(a); }

// Confirm-key input to widgets is held back while the radar widget exists and is enabled.
bool RadarLetsKeyThrough()
{
    const CTouchWidget* radar = CTouchControls::widgets[kRadarWidget];
    return !radar || !radar->isEnabled;
}

bool MissionIs(const char* name)
{
    const char* running = CScriptEngine::GetRunningScriptName();
    return running && std::strcmp(running, name) == 0;
}

float Length(CVec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Keeps the direction and cuts the length to r: (30, 40) with r 25 has length 50 and becomes (15,
// 20). Shorter vectors come back unchanged.
CVec2 Shorten(CVec2 v, float r)
{
    const float len = Length(v);
    if (len > r && len > 0.0f)
        return CVec2(v.x / len * r, v.y / len * r);
    return v;
}

// The stick base: the touch's begin point kept a radius away from the left and bottom edges.
CVec2 StickBase(int32_t slot, float r)
{
    // Screen y grows downward, so the bottom limit is a minimum. With r 100 on a 720 pixel high
    // screen, a touch at (40, 700) gives the base (100, 620), which leaves room for full
    // deflection to the left and down.
    const CVec2 b = Slot(slot).begin;
    return CVec2(std::max(b.x, r), std::min(b.y, TouchScreenH() - r));
}

// Bottom is the larger y in every rectangle built here, so the half size is added for bottom and
// subtracted for top.
CWidgetRect SquareAround(CVec2 c, float half) { return {c.x - half, c.y + half, c.x + half, c.y - half}; }

void DrawSprite(const CScreenSprite& s, const CWidgetRect& r, CColourRgba colour)
{
    if (s.texture)
        s.Draw(CScreenRect{r.left, r.bottom, r.right, r.top}, colour);
}

// Regions that fade their own alpha: full while the stick's touch is down on them, fading when the base is still
// on them, else none.
void StickAlpha(CTouchWidget& w, CVec2 base)
{
    if (w.isEnabled && CTouchControls::IsTouchDown(w.touchIndex) && w.HitTest(base, false)) {
        w.colour.a = 255;
    } else if (w.HitTest(base, false)) {
        // fadeRate is alpha lost per unit of frameTime: alpha 100 with a rate of 500 and a frame
        // of 0.02 becomes 90. The floor at zero keeps the conversion to a byte in range.
        const float a = static_cast<float>(w.colour.a) - static_cast<float>(CTouchControls::frameTime) * w.fadeRate;
        w.colour.a = static_cast<uint8_t>(std::max(a, 0.0f));
    } else {
        w.colour.a = 0;
    }
}

} // namespace

// ---- CTouchWidget ----

CTouchWidget::CTouchWidget(const char* textureName, const CLayoutPosition& layout, uint32_t widgetFlags,
                           int32_t action)
    : actionId(action), layoutRect(layout), flags(widgetFlags)
{
    // A null or empty name leaves the sprite without a texture, which DrawSprite skips.
    if (textureName && textureName[0])
        sprite.SetTexture(textureName);
}

// The shared slots and pinchOwner hold plain pointers to widgets, so each one that names this
// widget is cleared here; otherwise later slot reads would follow a dangling pointer. The glow
// ring is owned by the widget and goes with it.
CTouchWidget::~CTouchWidget()
{
    for (CTouchSlotState& s : CTouchControls::slots) {
        if (s.owner == this)
            s.owner = nullptr;
        if (s.released == this)
            s.released = nullptr;
        if (s.swiped == this)
            s.swiped = nullptr;
    }
    if (CTouchControls::pinchOwner == this)
        CTouchControls::pinchOwner = nullptr;
    delete glow;
    glow = nullptr;
    sprite.Release();
}

bool CTouchWidget::OwnsSlot() const { return Slot(touchIndex).owner == this; }
bool CTouchWidget::SlotDown(int32_t slot) const { return CTouchControls::IsTouchDown(slot); }

// Round widgets are tested against the layout centre, with the width factor used for the radius so
// that the area is a true circle. A half width of 40 on a 1280 pixel wide screen gives 80 pixels,
// or 120 when expanded with a hitScale of 1.5. Other widgets use the stored rectangles, edges
// included, so those must be built first.
bool CTouchWidget::HitTest(CVec2 p, bool expanded) const
{
    if (flags & WF_ROUND) {
        const float dx = p.x - layoutRect.x * Sx();
        const float dy = p.y - layoutRect.y * Sy();
        const float radius = Sx() * layoutRect.halfWidth * (expanded ? hitScale : 1.0f);
        return std::sqrt(dx * dx + dy * dy) < radius;
    }
    const CWidgetRect& r = expanded ? hitRect : screenRect;
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

void CTouchWidget::DrawInlineIcon(const char* token, uint8_t alpha, float x, float y, float size)
{
    if (Bound(actionId))
        CInputDevices::DrawActionIcon(token, actionId, alpha, 0, x, y, size);
}

// Measures between the first two slots owned by the current pinch owner, whichever widget is
// asked. Fewer than two such slots gives 0, which callers must take as no distance.
float CTouchWidget::GetPinchDistance() const
{
    const CTouchSlotState* found[2] = {};
    int32_t n = 0;
    for (const CTouchSlotState& s : CTouchControls::slots) {
        if (CTouchControls::pinchOwner && s.owner == CTouchControls::pinchOwner && n < 2)
            found[n++] = &s;
    }
    if (n < 2)
        return 0.0f;
    return Length(CVec2(found[0]->current.x - found[1]->current.x, found[0]->current.y - found[1]->current.y));
}

// Counts from the newest tap backwards and stops at the first one outside the window. With taps at
// 10.0, 9.8 and 9.0, a time of 10.1 and a window of 0.33, the ages are 0.1, 0.3 and 1.1, so the
// result is 2.
int32_t CTouchWidget::CountRecentTaps(float window) const
{
    const double t = CTouchControls::platform.timeSeconds();
    auto recent = [&](float tap) {
        const double age = t - tap;
        return age > 0.0 && age < window;
    };
    // A zero in the newest entry means that no tap has been recorded. An age of exactly zero does
    // not count either, as recent() needs a positive age.
    if (tapTimes[0] == 0.0f || !recent(tapTimes[0]))
        return 0;
    int32_t n = 0;
    while (n < 10 && recent(tapTimes[n]))
        ++n;
    return n;
}

bool CTouchWidget::IsDoubleTapped()
{
    if (Handled(actionId))
        return RecentlyReleased(actionId);
    if (Bound(actionId) && RecentlyReleased(actionId))
        return true;
    return CountRecentTaps(kDoubleTapWindow) >= 2;
}

bool CTouchWidget::IsPinched() { return CTouchControls::pinchOwner == this; }

// Sources are tried in order: confirm key, handling device, bound action, then the slot's released
// mark. A true result also notifies the help widget for three of the widgets, so each further call
// that returns true notifies it again.
bool CTouchWidget::IsReleased()
{
    bool released = false;
    if ((flags & WF_CONFIRM_KEY) && isEnabled && RadarLetsKeyThrough() &&
        CTouchControls::platform.keyGetState(0) == 0 && MenuManager::inputCooldown == 0) {
        released = true;
    } else if (Handled(actionId)) {
        released = JustReleased(actionId);
    } else if (Bound(actionId) && JustReleased(actionId)) {
        released = true;
    } else {
        released = Slot(touchIndex).released == this;
    }
    if (released) {
        if (CTouchControls::widgets[8] == this)
            CHelpWidget::NotifyAction(128);
        else if (CTouchControls::widgets[1] == this)
            CHelpWidget::NotifyAction(256);
        else if (CTouchControls::widgets[66] == this)
            CHelpWidget::NotifyAction(8192);
    }
    return released;
}

// A diagonal swipe past the threshold on both axes satisfies two direction tests at once, so
// callers that need one direction must choose their own order.
bool CTouchWidget::IsSwiped() { return IsSwipedLeft() || IsSwipedRight() || IsSwipedUp() || IsSwipedDown(); }

bool CTouchWidget::IsSwipedDown()
{
    const CTouchSlotState& s = Slot(touchIndex);
    // Screen y grows downward, so a downward swipe has a positive difference. The slot must also
    // name this widget as swiped; distance alone is not enough.
    return s.swiped == this && s.current.y - s.begin.y > CTouchControls::swipeThreshold;
}

bool CTouchWidget::IsSwipedUp()
{
    const CTouchSlotState& s = Slot(touchIndex);
    return s.swiped == this && s.current.y - s.begin.y < -CTouchControls::swipeThreshold;
}

bool CTouchWidget::IsSwipedLeft()
{
    const CTouchSlotState& s = Slot(touchIndex);
    return s.swiped == this && s.current.x - s.begin.x < -CTouchControls::swipeThreshold;
}

bool CTouchWidget::IsSwipedRight()
{
    const CTouchSlotState& s = Slot(touchIndex);
    return s.swiped == this && s.current.x - s.begin.x > CTouchControls::swipeThreshold;
}

// The base ignores the vector argument and leaves it unwritten; regions that report a position
// override this method.
bool CTouchWidget::IsTouched(CVec2*)
{
    if ((flags & WF_CONFIRM_KEY) && isEnabled && RadarLetsKeyThrough()) {
        const int32_t key = CTouchControls::platform.keyGetState(0);
        if ((key == 2 || key == 3) && MenuManager::inputCooldown == 0)
            return true;
    }
    if (Handled(actionId))
        return Down(actionId);
    if (Bound(actionId) && Down(actionId))
        return true;
    const CTouchSlotState& s = Slot(touchIndex);
    const bool down = SlotDown(touchIndex);
    if ((flags & WF_ANY_TOUCH) && down && HitTest(s.current, true))
        return true;
    // A shared-touch widget gives way when the slot's owner accepts nearest touches. Otherwise
    // owning the slot is enough, even after the finger leaves the area, and a widget that does not
    // own it can still match on the point where the touch began.
    if (flags & WF_SHARED_TOUCH) {
        if (s.owner && s.owner->AcceptsNearestTouch())
            return false;
        return s.owner == this || (down && HitTest(s.begin, true));
    }
    // An ordinary widget needs ownership and a finger still inside the expanded area, so sliding
    // off ends the touched state although the slot stays owned.
    return s.owner == this && down && HitTest(s.current, true);
}

void CTouchWidget::OnTouchBegin()
{
    isHeld = 1;
    holdTime = 0.0f;
    // Tap times run from newest to oldest over ten entries, and the oldest drops out here. The
    // ranges overlap, which is why memmove is used.
    std::memmove(&tapTimes[1], &tapTimes[0], sizeof(float) * 9);
    tapTimes[0] = static_cast<float>(CTouchControls::now);
}

void CTouchWidget::BuildRects()
{
    float cx, cy, hw, hh;
    if (flags & WF_SCRIPT_RECT) {
        cx = layoutRect.x;
        cy = layoutRect.y;
        hw = layoutRect.halfWidth;
        hh = layoutRect.halfHeight;
        CScriptEngine::TransformRect43(&cx, &cy, &hw, &hh);
    } else {
        cx = layoutRect.x * Sx();
        cy = layoutRect.y * Sy();
        hw = layoutRect.halfWidth * Sx();
        // A square widget scales its height by the width factor. On a 1280 by 720 screen a half
        // height of 30 becomes 60 pixels instead of about 48, so equal layout halves stay equal on
        // screen.
        hh = layoutRect.halfHeight * ((flags & WF_SQUARE) ? Sx() : Sy());
    }
    screenRect = {cx - hw, cy + hh, cx + hw, cy - hh};
    hitRect = {cx - hw * hitScale, cy + hh * hitScale, cx + hw * hitScale, cy - hh * hitScale};
}

// Hold time grows while the owning finger stays within 10 pixels of its start on both axes, or
// while the bound action is down. Leaving that range clears isHeld, so moving back does not resume
// the hold; a new touch or the bound action has to set it again.
void CTouchWidget::Update()
{
    const float dt = static_cast<float>(CTouchControls::frameTime);
    const CTouchSlotState& s = Slot(touchIndex);
    if (isHeld && s.owner == this && std::fabs(s.current.x - s.begin.x) < 10.0f &&
        std::fabs(s.current.y - s.begin.y) < 10.0f) {
        holdTime += dt;
    } else if (Bound(actionId) && Down(actionId)) {
        isHeld = 1;
        holdTime += dt;
    } else {
        isHeld = 0;
        holdTime = 0.0f;
    }
    // Rectangles come first because the touch search below tests against them. CustomUpdate
    // follows so that it can replace screenRect, and the glow goes last so that its ring takes the
    // final rectangle.
    BuildRects();
    if (flags & WF_ANY_TOUCH) {
        // When several fingers are inside, the highest slot index wins. With none inside,
        // touchIndex keeps its previous value.
        for (int32_t i = 0; i < CTouchControls::kTouchSlots; ++i)
            if (SlotDown(i) && HitTest(CTouchControls::slots[i].current, true))
                touchIndex = i;
    }
    if (flags & WF_CUSTOM_UPDATE)
        CustomUpdate();
    if (glow) {
        // The ring starts after a quarter of longPressTime and is full at seven eighths of it. For
        // 0.5 that is empty until 0.125 and full at 0.4375, shortly before the long press itself
        // counts.
        glow->progress =
            isEnabled
                ? std::clamp((holdTime - 0.25f * longPressTime) / (0.625f * longPressTime), 0.0f, 1.0f)
                : 0.0f;
        glow->ringRect = screenRect;
    }
}

void CTouchWidget::DrawDebug()
{
    const CColourRgba yellow(255, 255, 0, 128), white(255, 255, 255, 128);
    const CColourRgba state = isEnabled ? CColourRgba(0, 255, 0, 128) : CColourRgba(255, 0, 0, 128);
    if (flags & WF_ROUND) {
        const CVec2 c(layoutRect.x * Sx(), layoutRect.y * Sy());
        const float r = layoutRect.halfWidth * Sx();
        // The expanded area is drawn first so that the smaller actual shape stays visible on top
        // of it.
        if (hitScale > 1.0f)
            CScreenSprite::DrawCircle(c, yellow, 15, r * hitScale);
        CScreenSprite::DrawCircle(c, state, 15, r);
    } else {
        if (hitScale > 1.0f)
            CScreenSprite::DrawRect(hitRect.left, hitRect.bottom, hitRect.right, hitRect.top, yellow);
        CScreenSprite::DrawRect(screenRect.left, screenRect.bottom, screenRect.right, screenRect.top, white);
        CScreenSprite::DrawRect(screenRect.left + 2.0f, screenRect.bottom - 2.0f, screenRect.right - 2.0f,
                                screenRect.top + 2.0f, state);
    }
    uint16_t text[32];
    AsciiToWide(GetTypeTag(), text);
    CTextRenderer::SetTextScale(0.75f);
    CTextRenderer::SetAlignment(0);
    CTextRenderer::SetTextColour(CColourRgba(255, 255, 255, 255));
    CTextRenderer::DrawString(text, layoutRect.x * Sx(), layoutRect.y * Sy());
}

// A disabled widget keeps its current texture unless the call is forced, and a null name releases
// it. A name that matches the loaded texture, ignoring case, returns early and avoids a reload.
// Activating and deactivating the mobile textures must stay paired around the load.
void CTouchWidget::SetTexture(CScreenSprite& target, const char* name, bool force)
{
    if (!isEnabled && !force)
        return;
    if (!name) {
        target.Release();
        return;
    }
    if (target.texture && strcasecmp(target.texture->name, name) == 0)
        return;
    CTouchControls::ActivateMobileTextures();
    target.SetTexture(name);
    CTouchControls::DeactivateMobileTextures();
}

// Inverts the scaling of BuildRects, so that for a widget without WF_SCRIPT_RECT the next Update
// rebuilds the chosen place from layoutRect instead of undoing it. With a width factor of 2, edges
// at 200 and 360 give x 140 and half width 40.
void CTouchWidget::SetScreenRect(const CWidgetRect& rect)
{
    screenRect = rect;
    layoutRect.x = (rect.left + rect.right) * 0.5f / Sx();
    layoutRect.y = (rect.bottom + rect.top) * 0.5f / Sy();
    layoutRect.halfWidth = std::fabs(rect.right - rect.left) * 0.5f / Sx();
    // Square widgets take their height from the width, so a rectangle that is not square is
    // replaced by a square one at the next rebuild.
    layoutRect.halfHeight =
        (flags & WF_SQUARE) ? layoutRect.halfWidth : std::fabs(rect.bottom - rect.top) * 0.5f / Sy();
    const float cx = layoutRect.x * Sx(), cy = layoutRect.y * Sy();
    const float hw = layoutRect.halfWidth * Sx();
    const float hh = layoutRect.halfHeight * ((flags & WF_SQUARE) ? Sx() : Sy());
    hitRect = {cx - hw * hitScale, cy + hh * hitScale, cx + hw * hitScale, cy - hh * hitScale};
}

// The widget owns the ring: an earlier one is deleted here and the last one in the destructor.
void CTouchWidget::AttachGlow(const char* textureName, uint8_t largeRadius, CColourRgba ringColour,
                              uint8_t ownerDraws)
{
    delete glow;
    glow = new CTouchProgressRing(textureName, largeRadius, ringColour, ownerDraws);
}

void CTouchWidget::FadeStep()
{
    const float step = static_cast<float>(CTouchControls::frameTime) * fadeRate;
    const float a = static_cast<float>(colour.a) + (isEnabled ? step : -step);
    // The clamp must precede the cast, because converting an out-of-range float to a byte is
    // undefined. Alpha 250 with a step of 10 stops at 255.
    colour.a = static_cast<uint8_t>(std::clamp(a, 0.0f, 255.0f));
}

// ---- CTouchButton ----

CTouchButton::CTouchButton(const char* textureName, const CLayoutPosition& layout, uint32_t style,
                           uint32_t buttonFlags, int32_t action)
    : CTouchWidget(textureName, layout, buttonFlags | WF_ROUND | WF_SQUARE, action), buttonStyle(style)
{
}

CTouchButton::~CTouchButton() { fillSprite.Release(); }

// The base update runs first so that IsTouched sees this frame's rectangles. The three colour
// channels are set afresh each time, while alpha carries over and is moved by FadeStep.
void CTouchButton::Update()
{
    CTouchWidget::Update();
    const bool tint = (buttonStyle & 1) && IsTouched(nullptr);
    colour.r = tint ? 153 : 255;
    colour.g = tint ? 204 : 255;
    colour.b = tint ? 153 : 255;
    FadeStep();
}

// Swells the button twice in each cycle of 1.5, between phases 1.1 and 1.2 and between 1.3 and
// 1.4, snapping back to normal size after each. At phase 1.15 the factor is 1.0725, so a half size
// of 80 pixels is drawn as 85.8. Only screenRect changes, so the touch area does not pulse.
void CTouchButton::CustomUpdate()
{
    pulsePhase = std::fmod(pulsePhase + static_cast<float>(CTouchControls::frameTime), 1.5f);
    float c = 1.0f;
    if (pulsePhase > 1.1f && pulsePhase < 1.2f)
        c = 1.0f + (pulsePhase - 1.1f) * 1.45f;
    else if (pulsePhase > 1.3f && pulsePhase < 1.4f)
        c = 1.0f + (pulsePhase - 1.3f) * 1.45f;
    const float cx = layoutRect.x * Sx(), cy = layoutRect.y * Sy();
    const float h = c * layoutRect.halfWidth * Sx();
    screenRect = {cx - h, cy + h, cx + h, cy - h};
}

void CTouchButton::Draw()
{
    if (colour.a == 0)
        return;
    DrawSprite(sprite, screenRect, colour);
    if (fillSprite.texture) {
        // f is the share left unfilled, measured from the top. With fillFrom 0.1, fillTo 0.9 and
        // fillAmount 0.25 the level is 0.3 and f is 0.7, so for a top of 100 and a bottom of 200
        // the split lies at 170.
        const float f = 1.0f - (fillFrom + (fillTo - fillFrom) * fillAmount);
        const float split = screenRect.top + (screenRect.bottom - screenRect.top) * f;
        // Both quads cut the texture at the same f as the screen, so the two parts join without
        // stretching the image.
        const float upper[8] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, f, 1.0f, f};
        fillSprite.DrawQuadUV(screenRect.left, split, screenRect.right, screenRect.top,
                              CColourRgba(255, 255, 255, colour.a), upper);
        const float lower[8] = {0.0f, f, 1.0f, f, 0.0f, 1.0f, 1.0f, 1.0f};
        fillSprite.DrawQuadUV(screenRect.left, screenRect.bottom, screenRect.right, split,
                              CColourRgba(153, 204, 153, colour.a), lower);
    }
    if (Bound(actionId) && ((flags & WF_DEVICE_ICON) || CCheatCodes::showDeviceIcons)) {
        // The device icon takes three eighths of the button's height and sits in its bottom right
        // corner: 60 pixels on a button of 160.
        const float s = 0.375f * (screenRect.bottom - screenRect.top);
        CInputDevices::DrawActionIcon(nullptr, actionId, colour.a, 0, screenRect.right - s, screenRect.bottom - s, s);
    }
}

void CTouchButton::DrawInlineIcon(const char* token, uint8_t alpha, float x, float y, float size)
{
    if (Bound(actionId)) {
        CInputDevices::DrawActionIcon(token, actionId, alpha, 0, x, y, size);
        return;
    }
    // Here x and y are the top left corner of the icon. The fill image goes below the main sprite,
    // the reverse of the order in Draw.
    const CWidgetRect r{x, y + size, x + size, y};
    DrawSprite(fillSprite, r, CColourRgba(255, 255, 255, alpha));
    DrawSprite(sprite, r, CColourRgba(255, 255, 255, alpha));
}

void CTouchButton::SetFillTexture(const char* name, float from, float to)
{
    fillFrom = from;
    fillTo = to;
    // The load is forced because a disabled button would otherwise keep its old fill texture. A
    // null name removes the fill.
    SetTexture(fillSprite, name, true);
}

void CTouchButton::DrawIconByName(int32_t action, const char* textureName, uint8_t alpha, float x, float y,
                                  float size)
{
    if (Bound(action)) {
        CInputDevices::DrawActionIcon(textureName, action, alpha, 0, x, y, size);
        return;
    }
    // One sprite serves all callers and stays loaded between calls. Repeating a name costs
    // nothing, while alternating between names loads a texture on each change.
    static CScreenSprite shared;
    if (!textureName)
        return;
    if (!shared.texture || strcasecmp(shared.texture->name, textureName) != 0) {
        CTouchControls::ActivateMobileTextures();
        shared.SetTexture(textureName);
        CTouchControls::DeactivateMobileTextures();
    }
    DrawSprite(shared, CWidgetRect{x, y + size, x + size, y}, CColourRgba(255, 255, 255, alpha));
}

// ---- CTouchRegion ----

void CTouchRegion::Draw()
{
    if (colour.a > 0)
        DrawSprite(sprite, screenRect, colour);
}

// ---- Look region ----

CTouchLookRegion::CTouchLookRegion(const CLayoutPosition& layout) : CTouchRegion(nullptr, layout, 0, kPedLookBack)
{
    // This matches the 0.5 limit in Update that latches the look back. Change both together, or
    // the ring will no longer fill just before the latch.
    longPressTime = 0.5f;
    AttachGlow("hud_ticks", 0, CColourRgba(255, 255, 255, 64), 0);
}

void CTouchLookRegion::Update()
{
    CTouchRegion::Update();
    const int32_t kind = CInputDevices::GetActiveDeviceKind();
    const CPedEntity* ped = CPlayerRecord::GetPed(-1);
    CTouchWidget* sprint = CTouchControls::widgets[kSprintWidget];
    const bool jetpack = CControlPad::ForPlayer(0)->jetpackActive != 0;
    // Each of these states restarts the hold that the base update has just advanced, so a look
    // back cannot build up during them. The jetpack with device kind 0 is exempt from the two
    // camera view conditions, but not from the others.
    if ((sprint && sprint->IsTouched(nullptr)) || CTouchControls::pinchOwner == this ||
        ((kind != 0 || !jetpack) &&
         (CGameCamera::IsWeaponViewFirstPerson() || CGameCamera::ActiveView().mode == 53)) ||
        MissionIs("pool2") || touchNearButton || (ped && !ped->IsInVehicle() && ped->IsLookDisabled()) ||
        kind == 2)
        holdTime = 0.0f;
    // The latch survives finger movement, although movement resets holdTime. It drops once the
    // slot no longer belongs to this region and the hold is not past the limit.
    if (holdTime > 0.5f)
        lookBackLatched = 1;
    else if (!OwnsSlot())
        lookBackLatched = 0;
    if (glow) {
        float down = 0.0f;
        if ((Bound(kPedLookBack) && Down(kPedLookBack, &down)) || lookBackLatched)
            glow->progress = 0.0f;
        else
            glow->progress =
                isEnabled
                    ? std::clamp((holdTime - 0.25f * longPressTime) / (0.625f * longPressTime), 0.0f, 1.0f)
                    : 0.0f;
        // Replaces the rectangle set by the base update so that the ring follows the finger
        // instead of framing the whole region.
        glow->ringRect = SquareAround(Slot(touchIndex).current, 20.0f * Sx());
    }
}

// With both look axes bound this returns true even when the stick rests at zero, so callers must
// judge the vector. On the touch path a slot movement of 10 pixels gives 50, and anything above
// 25.6 is cut to 128. The vector stays unwritten during a pinch, or while look back is latched
// without the jetpack, so callers should initialise it.
bool CTouchLookRegion::IsTouched(CVec2* out)
{
    if (Bound(kLookX) && Bound(kLookY)) {
        float x = 0.0f, y = 0.0f;
        Down(kLookX, &x);
        Down(kLookY, &y);
        if (out)
            *out = CVec2(x * 128.0f, y * 128.0f);
        return true;
    }
    const bool pinched = CTouchControls::pinchOwner == this;
    if (out && !pinched && (CControlPad::ForPlayer(0)->jetpackActive || !lookBackLatched)) {
        const CVec2 d = Slot(touchIndex).delta;
        *out = CVec2(std::clamp(d.x * 5.0f, -128.0f, 128.0f), std::clamp(d.y * 5.0f, -128.0f, 128.0f));
    }
    return OwnsSlot() && !pinched;
}

void CTouchLookRegion::OnTouchBegin()
{
    CTouchRegion::OnTouchBegin();
    // Cleared for each new touch, because Update reads this mark for as long as the touch lasts.
    touchNearButton = 0;
    const CVec2 p = Slot(touchIndex).current;
    if (!CTouchControls::IsTouchDown(touchIndex))
        return;
    for (const CTouchWidget* w : CTouchControls::widgets) {
        if (!w || !w->isEnabled || !w->AcceptsNearestTouch())
            continue;
        const CVec2 c((w->screenRect.left + w->screenRect.right) * 0.5f,
                      (w->screenRect.bottom + w->screenRect.top) * 0.5f);
        // The limit is the button's full width measured from its centre. A button 160 pixels wide
        // therefore claims touches up to 80 pixels beyond its side edges, which keeps a near miss
        // from turning into a look back.
        if (Length(CVec2(p.x - c.x, p.y - c.y)) < w->screenRect.right - w->screenRect.left) {
            touchNearButton = 1;
            return;
        }
    }
}

void CTouchLookRegion::OnTouchEnd()
{
    const CTouchSlotState& s = Slot(touchIndex);
    const float t = CTouchControls::swipeThreshold;
    // Only a tap goes on to lock on; movement beyond the swipe threshold on either axis counts as
    // a drag or swipe.
    if (std::fabs(s.current.x - s.begin.x) > t || std::fabs(s.current.y - s.begin.y) > t)
        return;
    CPedEntity* ped = CPlayerRecord::GetPed(-1);
    if (!ped || (ped->pedState != PED_IDLE && ped->pedState != PED_AIMGUN))
        return;
    const CWeaponData& data = CWeaponData::Get(ped->CurrentWeaponType(), 1);
    // The cast relies on GetPed(-1) returning a player ped whenever it is not null.
    if (data.flags & 1)
        static_cast<CPlayerPedEntity*>(ped)->LockOnAtScreenPoint(false, s.current.x, s.current.y);
}

// Gives the raw slot movement in pixels, without the factor of 5 and the limit that IsTouched
// applies.
void CTouchLookRegion::GetDrag(float* outX, float* outY)
{
    const CVec2 d = Slot(touchIndex).delta;
    if (outX)
        *outX = d.x;
    if (outY)
        *outY = d.y;
}

bool CTouchLookRegion::IsPinched()
{
    if (MissionIs("barb"))
        return false;
    // A bound camera action replaces the pinch gesture entirely: its release is the answer, and no
    // touch is consulted.
    if (Bound(kCameraCloser))
        return JustReleased(kCameraCloser);
    return CTouchRegion::IsPinched();
}

bool CTouchLookRegion::IsLongPressed()
{
    const CPedEntity* ped = CPlayerRecord::GetPed(-1);
    int32_t checked = kPedLookBack;
    if (ped && ped->pedState == PED_DRIVING) {
        // While driving, holding look left and look right together counts as looking back, besides
        // the separate look back action.
        if (Bound(kVehicleLookLeft) && Down(kVehicleLookLeft) && Bound(kVehicleLookRight) && Down(kVehicleLookRight))
            return true;
        checked = kVehicleLookBack;
    }
    if (Bound(checked) && Down(checked))
        return true;
    return lookBackLatched != 0;
}

bool CTouchLookRegion::IsSwipedLeft()
{
    // A left swipe stands for the previous target and a right swipe for the next one. A device
    // that handles the action decides alone, while a merely bound one still leaves the swipe
    // available.
    if (Handled(kPrevTarget))
        return JustReleased(kPrevTarget);
    if (Bound(kPrevTarget) && JustReleased(kPrevTarget))
        return true;
    return CTouchRegion::IsSwipedLeft();
}

bool CTouchLookRegion::IsSwipedRight()
{
    if (Handled(kNextTarget))
        return JustReleased(kNextTarget);
    if (Bound(kNextTarget) && JustReleased(kNextTarget))
        return true;
    return CTouchRegion::IsSwipedRight();
}

void CTouchLookRegion::DrawInlineIcon(const char* token, uint8_t alpha, float x, float y, float size)
{
    // Any token without the left marker, a null one included, gets the look right icon.
    const int32_t action = token && std::strstr(token, "widget_look_left") ? kVehicleLookLeft : kVehicleLookRight;
    CInputDevices::DrawActionIcon(token, action, alpha, 0, x, y, size);
}

// ---- Move region ----

CTouchMoveRegion::CTouchMoveRegion(const char* textureName, const CLayoutPosition& layout)
    : CTouchRegion(textureName, layout, WF_SHARED_TOUCH, kPedMoveX)
{
    knobSprite.SetTexture("hud_analognub");
}

CTouchMoveRegion::~CTouchMoveRegion() { knobSprite.Release(); }

void CTouchMoveRegion::Update()
{
    CTouchRegion::Update();
    // With a half width of 100 and a width factor of 2, the stick radius is 90 pixels, or 99 with
    // the jetpack.
    radiusFactor = CControlPad::ForPlayer(0)->jetpackActive ? 0.495f : 0.45f;
    const float r = radiusFactor * layoutRect.halfWidth * Sx();
    // Recomputed on each update because the radius can change in the middle of a touch, which
    // moves the limit at the screen edges.
    basePos = StickBase(touchIndex, r);
    StickAlpha(*this, basePos);
    const CTouchSlotState& s = Slot(touchIndex);
    const CVec2 offset = Shorten(CVec2(s.current.x - basePos.x, s.current.y - basePos.y), r);
    // Once the finger lifts, the knob keeps its last place, so the fading stick does not jump.
    if (CTouchControls::IsTouchDown(touchIndex))
        knobPos = CVec2(basePos.x + offset.x, basePos.y + offset.y);
    if (offset.x == 0.0f && offset.y == 0.0f) {
        stickAngle = 0.0f;
    } else {
        // The quarter turn puts zero at straight up, with angles growing clockwise: right gives a
        // quarter turn and left three quarters. Up and to the left first comes out as minus an
        // eighth of a turn, which the correction below brings to seven eighths.
        float a = std::atan2(offset.y, offset.x) + kPi / 2.0f;
        a = std::fmod(a, 2.0f * kPi);
        if (a < 0.0f)
            a += 2.0f * kPi;
        stickAngle = a;
    }
}

void CTouchMoveRegion::OnTouchBegin()
{
    CTouchRegion::OnTouchBegin();
    // Base and knob start at the same point, so a query made before the next Update reads zero
    // deflection instead of the previous touch's position.
    basePos = StickBase(touchIndex, radiusFactor * layoutRect.halfWidth * Sx());
    knobPos = basePos;
}

bool CTouchMoveRegion::IsTouched(CVec2* out)
{
    // Both axes must be bound here. If neither is deflected the touch stick is still consulted, so
    // a resting pad does not block the screen.
    if (Bound(kPedMoveX) && Bound(kPedMoveY)) {
        float x = 0.0f, y = 0.0f;
        const bool dx = Down(kPedMoveX, &x);
        const bool dy = Down(kPedMoveY, &y);
        if (out)
            *out = CVec2(x, y);
        if (dx || dy) {
            if (out)
                *out = CVec2(x * 128.0f, y * 128.0f);
            return true;
        }
    }
    const float r = radiusFactor * layoutRect.halfWidth * Sx();
    // Full radius maps to 128: with r 90, a knob 45 pixels to the right gives 64. The vector is
    // written even if the region turns out not to be touched, so the return value must be checked.
    if (out && r > 0.0f)
        *out = CVec2((knobPos.x - basePos.x) / r * 128.0f, (knobPos.y - basePos.y) / r * 128.0f);
    return CTouchRegion::IsTouched(nullptr);
}

void CTouchMoveRegion::GetDrag(float* outX, float* outY)
{
    CVec2 d(0.0f, 0.0f);
    if (IsTouched(nullptr)) {
        const CVec2 c = Slot(touchIndex).current;
        // The distance is not shortened to the stick radius, so it can exceed what the knob shows.
        d = CVec2(c.x - basePos.x, c.y - basePos.y);
    }
    if (outX)
        *outX = d.x;
    if (outY)
        *outY = d.y;
}

bool CTouchMoveRegion::IsDoubleTapped()
{
    // On a device one release of the crouch action counts as the double tap; on the screen two
    // taps within the window are needed.
    if (Handled(kCrouch))
        return JustReleased(kCrouch);
    if (Bound(kCrouch) && JustReleased(kCrouch))
        return true;
    return CountRecentTaps(kDoubleTapWindow) >= 2;
}

void CTouchMoveRegion::Draw()
{
    if (colour.a == 0)
        return;
    const float r = radiusFactor * layoutRect.halfWidth * Sx();
    DrawSprite(sprite, SquareAround(basePos, r), colour);
    DrawSprite(knobSprite, SquareAround(knobPos, 0.15f * layoutRect.halfWidth * Sx()), colour);
}

void CTouchMoveRegion::DrawInlineIcon(const char* token, uint8_t alpha, float x, float y, float size)
{
    if (!token)
        return;
    // The bare move token is a prefix of the directional ones, so it has to be tested last. A
    // token that matches nothing leaves the action at -1 and draws no icon.
    int32_t action = -1, variant = 0;
    if (std::strstr(token, "widget_ped_move_left") || std::strstr(token, "widget_vehicle_steer_left"))
        action = kPedMoveX, variant = 1;
    else if (std::strstr(token, "widget_ped_move_right") || std::strstr(token, "widget_vehicle_steer_right"))
        action = kPedMoveX;
    else if (std::strstr(token, "widget_ped_move_up"))
        action = kPedMoveY, variant = 1;
    else if (std::strstr(token, "widget_ped_move_down"))
        action = kPedMoveY;
    else if (std::strstr(token, "widget_ped_move"))
        action = kPedMoveX;
    if (action > 0)
        CInputDevices::DrawActionIcon(token, action, alpha, static_cast<uint8_t>(variant), x, y, size);
}

// ---- Steer region ----

CTouchSteerRegion::CTouchSteerRegion(const char* textureName, const CLayoutPosition& layout)
    : CTouchRegion(textureName, layout, WF_SHARED_TOUCH, 0)
{
    // The action id handed to the base is 0, so the base queries ask no device; IsTouched reads
    // the steering axes itself.
    knobSprite.SetTexture("hud_analognub");
}

CTouchSteerRegion::~CTouchSteerRegion() { knobSprite.Release(); }

void CTouchSteerRegion::Update()
{
    CTouchRegion::Update();
    // A higher setting makes the stick smaller, so full deflection needs less finger travel. A
    // value of 20 gives the factor 0.45.
    radiusFactor = 0.65f - static_cast<float>(CMobileSettings::GetValue(23)) / 100.0f;
    const float r = radiusFactor * layoutRect.halfWidth * Sx();
    basePos = StickBase(touchIndex, r);
    StickAlpha(*this, basePos);
}

void CTouchSteerRegion::OnTouchBegin()
{
    CTouchRegion::OnTouchBegin();
    basePos = StickBase(touchIndex, radiusFactor * layoutRect.halfWidth * Sx());
    knobPos = basePos;
}

bool CTouchSteerRegion::IsTouched(CVec2* out)
{
    // One bound axis is enough here, unlike in the move region, and an unbound axis contributes
    // zero.
    if (Bound(kVehicleSteerX) || Bound(kVehicleSteerY)) {
        float x = 0.0f, y = 0.0f;
        const bool dx = Down(kVehicleSteerX, &x);
        const bool dy = Down(kVehicleSteerY, &y);
        if (out)
            *out = CVec2(x, y);
        if (dx || dy) {
            if (out)
                *out = CVec2(x * 128.0f, y * 128.0f);
            return true;
        }
    }
    const float r = radiusFactor * layoutRect.halfWidth * Sx();
    // The knob is moved here and not in Update, so its position is as fresh as the last call that
    // reached this point. With the finger up it stays where it was.
    if (CTouchControls::IsTouchDown(touchIndex)) {
        const CVec2 c = Slot(touchIndex).current;
        const CVec2 offset = Shorten(CVec2(c.x - basePos.x, c.y - basePos.y), r);
        knobPos = CVec2(basePos.x + offset.x, basePos.y + offset.y);
    }
    if (out && r > 0.0f)
        *out = CVec2((knobPos.x - basePos.x) / r * 128.0f, (knobPos.y - basePos.y) / r * 128.0f);
    return CTouchRegion::IsTouched(nullptr);
}

void CTouchSteerRegion::Draw()
{
    // Besides deciding whether to draw, this call refreshes knobPos for a finger on the stick, so
    // it has to come before the knob is drawn.
    if (colour.a == 0 || !IsTouched(nullptr))
        return;
    const float r = radiusFactor * layoutRect.halfWidth * Sx();
    DrawSprite(sprite, SquareAround(basePos, r), colour);
    DrawSprite(knobSprite, SquareAround(knobPos, 0.15f * layoutRect.halfWidth * Sx()), colour);
}
