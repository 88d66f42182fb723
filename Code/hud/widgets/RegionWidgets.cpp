/*
 * Feeds touch drags, taps and swipes into activities, and draws the stamina gauge that goes with
 * sprinting. The pool and colour regions turn the touch held in touchIndex into a drag or a cell
 * number when they are asked for it. The radio and sprint regions let a bound device action take
 * the place of the gesture. Only the sprint region carries state of its own from frame to frame:
 * OnTouchBegin sets a latch, Update clears it and works out the gauge, and Draw shows the result.
 */
#include "Code/hud/widgets/RegionWidgets.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/SceneUtils.h"

namespace {

constexpr int32_t kSprint = 2;
constexpr int32_t kJump = 3;
constexpr int32_t kRadioPrev = 12;
constexpr int32_t kRadioNext = 13;

// The mask keeps the index inside the array, which holds only while kTouchSlots is a power of two.
const CTouchSlotState& Slot(int32_t i) { return CTouchControls::slots[i & (CTouchControls::kTouchSlots - 1)]; }

void RegionLoadMobile(CScreenSprite& s, const char* name)
{
    // The name is looked up while the mobile textures are active, so SetTexture has to stay
    // between these two calls.
    CTouchControls::ActivateMobileTextures();
    s.SetTexture(name);
    CTouchControls::DeactivateMobileTextures();
}

// A radio action through the device: its release when the device serves it itself; else its release when bound,
// or the swipe.
bool RadioAction(int32_t action, bool swiped)
{
    if (CInputDevices::IsActionAvailable(action))
        return CInputDevices::IsActionJustReleased(action);
    return (CInputDevices::IsActionBound(action) && CInputDevices::IsActionJustReleased(action)) || swiped;
}

} // namespace

// ---- Pool ----

CTouchPoolEnglishRegion::CTouchPoolEnglishRegion(const CLayoutPosition& layout)
    : CTouchRegion(nullptr, layout, WF_LIVE_WHEN_LOCKED, 0)
{
}

// Slot ownership alone decides, and the out vector is left unwritten, so callers can't read a
// position from it.
bool CTouchPoolEnglishRegion::IsTouched(CVec2*) { return OwnsSlot(); }

void CTouchPoolEnglishRegion::GetDrag(float* outX, float* outY)
{
    const CVec2 d = CTouchControls::GetTouchDelta(touchIndex);
    *outX = d.x;
    *outY = d.y;
}

CTouchCueBallRegion::CTouchCueBallRegion(const CLayoutPosition& layout)
    : CTouchRegion(nullptr, layout, WF_LIVE_WHEN_LOCKED, 0)
{
}

bool CTouchCueBallRegion::IsTouched(CVec2*) { return OwnsSlot(); }

void CTouchCueBallRegion::GetDrag(float* outX, float* outY)
{
    const CVec2 d = CTouchControls::GetTouchDelta(touchIndex);
    // Makes the drag independent of resolution: at a render width of 2048 the factor is 0.1, so
    // 100 pixels give 10. The y axis is also flipped, unlike in the pool spin region.
    const float scale = 0.2f * 1024.0f / static_cast<float>(renderWidth);
    *outX = d.x * scale;
    *outY = -d.y * scale;
}

// A point that does not project leaves the handle where it was.
void CTouchCueBallRegion::SetParams3(float x, float y, float z)
{
    CVec3 screen;
    if (!ProjectWorldToScreen(CVec3(x, y, z), &screen, nullptr, nullptr, 1, 1))
        return;
    // Half sizes come from the current rect, so the handle keeps its size and only its centre
    // moves.
    const float hw = (screenRect.right - screenRect.left) * 0.5f;
    const float hh = (screenRect.bottom - screenRect.top) * 0.5f;
    SetScreenRect(CWidgetRect{screen.x - hw, screen.y + hh, screen.x + hw, screen.y - hh});
}

// ---- Colour grid ----

CTouchColourPicker::CTouchColourPicker(const CLayoutPosition& layout)
    : CTouchRegion(nullptr, layout, WF_LIVE_WHEN_LOCKED, 0)
{
}

float CTouchColourPicker::GetValue() const
{
    // Untouched gives 0, the same value as the top-left cell, so a caller must check IsTouched to
    // tell them apart. The cast is there because IsTouched is not const.
    if (!const_cast<CTouchColourPicker*>(this)->IsTouched(nullptr))
        return 0.0f;
    const CVec2 p = Slot(touchIndex).current;
    const CWidgetRect& r = screenRect;
    // A touch 30% across and 60% down gives column 2 and row 4, hence cell 34.
    const int32_t column = static_cast<int32_t>((p.x - r.left) / (r.right - r.left) * 8.0f);
    const int32_t row = static_cast<int32_t>((p.y - r.top) / (r.bottom - r.top) * 8.0f);
    return static_cast<float>(column + 8 * row);
}

// ---- Radio ----

CTouchRadioRegion::CTouchRadioRegion(const CLayoutPosition& layout) : CTouchRegion(nullptr, layout, 0, 0) {}

bool CTouchRadioRegion::IsSwipedLeft() { return RadioAction(kRadioPrev, CTouchRegion::IsSwipedLeft()); }
bool CTouchRadioRegion::IsSwipedRight() { return RadioAction(kRadioNext, CTouchRegion::IsSwipedRight()); }

void CTouchRadioRegion::DrawInlineIcon(const char* token, uint8_t alpha, float x, float y, float size)
{
    // Any other token, null included, gets the icon of the next-station action.
    const int32_t action = token && std::strstr(token, "widget_swipe_radio_up") ? kRadioPrev : kRadioNext;
    CInputDevices::DrawActionIcon(token, action, alpha, 0, x, y, size);
}

// ---- Sprint ----

CTouchSprintRegion::CTouchSprintRegion(const CLayoutPosition& layout)
    : CTouchRegion(nullptr, layout, WF_PASS_THROUGH, kSprint)
{
    RegionLoadMobile(cornerSprite, "CornerGradient");
    RegionLoadMobile(staminaIcon, "sprint");
}

CTouchSprintRegion::~CTouchSprintRegion()
{
    cornerSprite.Release();
    staminaIcon.Release();
}

void CTouchSprintRegion::OnTouchBegin()
{
    CTouchRegion::OnTouchBegin();
    sprintTouched = 1;
}

bool CTouchSprintRegion::IsTouched(CVec2* out)
{
    // Without a bound sprint action the latch answers, so a finger that slides off the area still
    // counts until it lifts.
    if (CInputDevices::IsActionBound(kSprint))
        return CTouchRegion::IsTouched(out);
    return sprintTouched != 0;
}

bool CTouchSprintRegion::IsDoubleTapped()
{
    // A bound jump action replaces the double tap entirely; its release is reported instead.
    if (CInputDevices::IsActionBound(kJump))
        return CInputDevices::IsActionJustReleased(kJump);
    return CTouchRegion::IsDoubleTapped();
}

void CTouchSprintRegion::Update()
{
    CTouchRegion::Update();
    CPedEntity* ped = CPlayerRecord::GetPed(-1);
    SetTexture(staminaIcon, ped && ped->mind && ped->mind->SwimTask() ? "hud_swim" : "sprint", false);
    bool fadeIn = false, keep = false;
    if (!CTouchControls::IsTouchDown(touchIndex)) {
        sprintTouched = 0;
    } else if (sprintTouched && ped) {
        CControlPad* pad = CControlPad::ForPlayer(0);
        if (pad->GetPedMoveX() != 0 || pad->GetPedMoveY() != 0) {
            // While the player moves with the latch set, the transformed height of this point
            // picks between raising the gauge and holding it. In every other case it fades out.
            CVec3 point(0.0f, 0.0f, 0.1f);
            ped->TransformByBone(point, 5, false);
            fadeIn = point.z >= 0.0f;
            keep = !fadeIn;
        }
    }
    const float step = static_cast<float>(CTouchControls::frameTime) * fadeRate;
    // gaugeAlpha stays within 0 to 100 and drops faster than it rises: with a step of 10, 50
    // becomes 53 going up or 43 going down.
    if (fadeIn)
        gaugeAlpha = static_cast<int32_t>(std::min(static_cast<float>(gaugeAlpha) + step * 0.39f, 100.0f));
    else if (!keep)
        gaugeAlpha = static_cast<int32_t>(std::max(static_cast<float>(gaugeAlpha) - step * 0.69f, 0.0f));
    if (ped) {
        const float energy = ped->playerData ? ped->playerData->statValue7 : 0.0f;
        // The offset of 150 makes an energy of -150 the empty end: energy 0 with a modifier of 150
        // gives 0.5. Without a ped the last fraction stays.
        staminaFraction = (energy + 150.0f) / (CStatTracker::GetAbilityModifier(7) + 150.0f);
    }
}

void CTouchSprintRegion::Draw()
{
    CTouchRegion::Draw();
    if (!isEnabled || gaugeAlpha <= 1)
        return;
    const float w = static_cast<float>(renderWidth), h = static_cast<float>(renderHeight);
    // The icon's side is a tenth of the width in both directions, so it stays square on any aspect
    // ratio.
    const float g = 0.1f * w, r = 0.985f * w, b = 0.98f * h, d = staminaFraction;
    const uint8_t alpha = static_cast<uint8_t>(std::min(2.55f * static_cast<float>(gaugeAlpha), 255.0f));
    // The icon is drawn in two parts that meet at the stamina fraction. With d at 0.25 and a side
    // of 100, the top 25 pixels are white and the lower 75 green, each using the matching part of
    // the texture.
    if (staminaIcon.texture) {
        staminaIcon.DrawWithUV(CScreenRect{r - g, b - (1.0f - d) * g, r, b - g}, CColourRgba(255, 255, 255, alpha),
                               0.0f, 0.0f, 1.0f, 0.0f, 0.0f, d, 1.0f, d);
        staminaIcon.DrawWithUV(CScreenRect{r - g, b, r, b - (1.0f - d) * g}, CColourRgba(153, 204, 153, alpha), 0.0f,
                               d, 1.0f, d, 0.0f, 1.0f, 1.0f, 1.0f);
    }
    // Takes gaugeAlpha unscaled, so the gradient peaks at 100 of 255 while the icon reaches 255.
    if (cornerSprite.texture)
        cornerSprite.Draw(CScreenRect{w - 0.125f * w, h, w, h - 0.125f * w},
                          CColourRgba(255, 255, 255, static_cast<uint8_t>(gaugeAlpha)));
}
