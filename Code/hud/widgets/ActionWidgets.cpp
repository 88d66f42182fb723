/*
 * Implements the touch controls whose look or meaning follows what the player is doing: attacking,
 * charging a basketball shot, working an arcade stick, driving, tapping a ped, or reading a
 * results table. Each Update here runs its base class's Update first and then adds its own state,
 * which the drawing and query methods read afterwards. The arcade stick differs: its Draw works
 * out the stick position and GetDrag only reports it. Some widgets also reach others through
 * CTouchControls::widgets, as when the drive area yields to the brake and handbrake. The player's
 * ped or vehicle may be absent, so both are tested before use.
 */
#include "Code/hud/widgets/ActionWidgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/widgets/ReplayWidget.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kKeyboard = 2;
constexpr int32_t kAttack = 1;
constexpr int32_t kFlightPrimaryAttack = 88;
constexpr int32_t kBrakeWidget = 3;
constexpr int32_t kHandbrakeWidget = 4;
constexpr int32_t kReplayWidget = 159;
constexpr int32_t kResponseWidget = 157;
// A release must age past this many seconds without a double tap before it counts as a single tap.
constexpr float kDoubleTapWindow = 0.33f;

float Width(const CWidgetRect& r) { return r.right - r.left; }
float Height(const CWidgetRect& r) { return r.bottom - r.top; }
CScreenRect Screen(const CWidgetRect& r) { return CScreenRect{r.left, r.bottom, r.right, r.top}; }
// The clamp has to come before the cast, because converting a float outside 0 to 255 to uint8_t is
// undefined.
uint8_t Clamp255(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

// Looks only at the head of the active list, not at every running thread. Eight characters cover
// "lowgame" with its terminator, so that name has to match whole.
bool RunningScript(const char* name)
{
    const CScriptThread* t = CScriptEngine::activeList;
    return t && std::strncmp(t->name, name, 8) == 0;
}

bool PlayerFliesJetpack()
{
    const CPedEntity* ped = CPlayerRecord::GetPed(-1);
    return ped && ped->mind && ped->mind->JetpackTask();
}

// The texture is looked up between the activate and deactivate calls, so the name resolves while
// the mobile textures are active.
void LoadMobile(CScreenSprite& s, const char* name)
{
    CTouchControls::ActivateMobileTextures();
    s.SetTexture(name);
    CTouchControls::DeactivateMobileTextures();
}

} // namespace

// ---- Attack ----

CTouchAttackButton::CTouchAttackButton(const char* textureName, const CLayoutPosition& layout)
    : CTouchButton(textureName, layout, 1, WF_RELEASE_ANYWHERE, kAttack)
{
}

const char* CTouchAttackButton::WeaponIcon(int32_t type)
{
    static const char* const kIcons[19] = {
        "punch",      "brassknuckle", "hud_golfclub", "hud_nightstick", "hud_knife",  "hud_bat",   "shovel",
        "hud_poolcue", "hud_katana",  "hud_chainsaw", "hud_dildo1",     "hud_dildo1", "hud_dildo2", "hud_dildo2",
        "hud_flowers", "hud_cane",    "hud_throw",    "hud_teargas",    "hud_throw",
    };
    // Types 0 to 18 index the table directly. The rest go through the switch, so an unlisted type
    // such as 38, or a negative one, ends as "shoot".
    if (type >= 0 && type <= 18)
        return kIcons[type];
    switch (type) {
    case 37: return "flamethrower";
    case 39: return "hud_throw";
    case 40: return "hud_detonator";
    case 41: return "hud_spraycan";
    case 42: return "hud_extinguisher";
    case 44:
    case 45: return "goggles";
    case 46: return "punch";
    default: return "shoot";
    }
}

void CTouchAttackButton::Update()
{
    CTouchButton::Update();
    const CPedEntity* ped = CPlayerRecord::GetPed(-1);
    // Forced, so the icon follows the weapon even while the button is disabled.
    SetTexture(sprite, ped ? WeaponIcon(ped->CurrentWeaponType()) : "shoot", true);
    // Chosen again on each update, so the action returns to kAttack as soon as the jetpack or the
    // keyboard is no longer in use.
    actionId = CInputDevices::GetActiveDeviceKind() == kKeyboard && PlayerFliesJetpack() ? kFlightPrimaryAttack
                                                                                          : kAttack;
}

CTouchRocketButton::CTouchRocketButton(const char* textureName, const CLayoutPosition& layout)
    : CTouchButton(textureName, layout, 1, 0, 89)
{
}

// ---- Basketball ----

CTouchBasketballShootButton::CTouchBasketballShootButton(const char* textureName, const CLayoutPosition& layout)
    : CTouchButton(textureName, layout, 1, WF_LIVE_WHEN_LOCKED, 94)
{
}

// Holding the button charges the shot, and the tint shows how close the charge is to the ideal
// time c. The colour runs from red to green below the window, is pure green inside it, and turns
// back to red beyond it.
void CTouchBasketballShootButton::Update()
{
    CTouchButton::Update();
    if (IsTouched(nullptr)) {
        chargeTime += CFrameClock::timeStep / 50.0f;
        // A stat of 0 gives c = 0.55 and a window of about 0.47 to 0.63; a stat of 1000 gives c =
        // 0.7 and about 0.60 to 0.81. A higher stat thus needs a longer hold but widens the
        // window.
        const float c = (CStatTracker::ReadValue(23) / 1000.0f + 1.0f) * 0.15f + 0.4f;
        const float lo = 0.85f * c, hi = 1.15f * c;
        const float t = chargeTime;
        if (t < lo) {
            colour.r = Clamp255(200.0f - t / lo * 200.0f);
            colour.g = Clamp255(t / lo * 200.0f);
        } else if (t <= hi) {
            colour.r = 0;
            colour.g = 255;
        } else {
            // The factor 510 completes the change at half of hi past the window: at t = 1.25 * hi
            // red and green are both 127, and from t = 1.5 * hi the colour is full red. The clamp
            // holds it there.
            colour.r = Clamp255((t - hi) / hi * 510.0f);
            colour.g = Clamp255(255.0f - (t - hi) / hi * 510.0f);
        }
        colour.b = 0;
    } else {
        // Letting go discards the charge, so the next press starts from zero with a white button.
        chargeTime = 0.0f;
        colour.r = colour.g = colour.b = 255;
    }
    FadeStep();
}

CTouchBasketballJumpRegion::CTouchBasketballJumpRegion(const CLayoutPosition& layout)
    : CTouchRegion(nullptr, layout, WF_LIVE_WHEN_LOCKED, 0)
{
}

// Latches the touch. Update drops the latch once the slot is up, so IsTouched stays true between
// the two without testing where the finger is.
void CTouchBasketballJumpRegion::OnTouchBegin()
{
    CTouchRegion::OnTouchBegin();
    touchHeld = 1;
}

void CTouchBasketballJumpRegion::Update()
{
    CTouchRegion::Update();
    if (!SlotDown(touchIndex))
        touchHeld = 0;
}

// The point argument is ignored, so a caller must not expect a position to be written through it.
bool CTouchBasketballJumpRegion::IsTouched(CVec2*) { return touchHeld != 0; }

// ---- Arcade joystick ----

CTouchArcadeJoystick::CTouchArcadeJoystick(const char* textureName, const CLayoutPosition& layout)
    : CTouchRegion(textureName, layout, 0x1c14, 70)
{
}

void CTouchArcadeJoystick::Update()
{
    CTouchRegion::Update();
    FadeStep();
}

// Besides drawing, this sets stickColumn and stickRow, which GetDrag returns. The cell is settled
// before the texture test, so a missing texture does not stop the stick from working; at zero
// alpha the previous cell stays.
void CTouchArcadeJoystick::Draw()
{
    if (colour.a == 0)
        return;
    stickColumn = stickRow = 1;
    const CWidgetRect& r = screenRect;
    if (OwnsSlot() && SlotDown(touchIndex)) {
        const CTouchSlotState& s = CTouchControls::slots[touchIndex & (CTouchControls::kTouchSlots - 1)];
        // The drag is measured from where the touch began, not from the middle of the widget. On a
        // 200 pixel wide rect, more than 20 pixels to the right selects column 2. Screen y grows
        // downwards, so an upward drag is negative and selects row 0.
        const float dx = s.current.x - s.begin.x, dy = s.current.y - s.begin.y;
        if (dx > 0.1f * Width(r))
            stickColumn = 2;
        else if (dx < -0.1f * Width(r))
            stickColumn = 0;
        if (dy < -0.1f * Height(r))
            stickRow = 0;
        else if (dy > 0.1f * Height(r))
            stickRow = 2;
    }
    if (!sprite.texture)
        return;
    // The knob is a square three quarters of the rect's height, centred across it and standing on
    // its bottom edge.
    const float side = 0.75f * Height(r);
    const float cx = (r.left + r.right) * 0.5f;
    // The texture is a sheet of three by three knob positions. Column 2, for example, takes u from
    // 0.666 to 0.999.
    const float u1 = static_cast<float>(stickColumn) * 0.333f, u2 = static_cast<float>(stickColumn + 1) * 0.333f;
    const float v1 = static_cast<float>(stickRow) * 0.333f, v2 = static_cast<float>(stickRow + 1) * 0.333f;
    sprite.DrawWithUV(CScreenRect{cx - side * 0.5f, r.bottom, cx + side * 0.5f, r.bottom - side}, colour, u1, v1, u2,
                      v1, u1, v2, u2, v2);
}

// Reports the cell, 0 to 2 on each axis with 1 as the centre, rather than a signed offset. Either
// pointer may be null.
void CTouchArcadeJoystick::GetDrag(float* outX, float* outY)
{
    if (outX)
        *outX = static_cast<float>(stickColumn);
    if (outY)
        *outY = static_cast<float>(stickRow);
}

void CTouchArcadeJoystick::SetValue(float v)
{
    static const char* const kKnobs[4] = {"ArcadeJoystick_Knob", "ArcadeJoystick_Knob_orange",
                                          "ArcadeJoystick_Knob_Teal", "ArcadeJoystick_Knob_white"};
    const int32_t i = static_cast<int32_t>(v);
    // Converting back to float rejects fractions: 2.0 picks the teal knob, while 1.5 and 4.0 leave
    // the current one. The inherited value field is not changed.
    if (static_cast<float>(i) == v && i >= 0 && i <= 3)
        SetTexture(sprite, kKnobs[i], true);
}

// ---- Drive pedal ----

CTouchDriveHybridRegion::CTouchDriveHybridRegion(const CLayoutPosition& layout) : CTouchRegion(nullptr, layout, 0, 8)
{
    LoadMobile(gradientSprite, "CornerGradient");
    LoadMobile(pedalSprite, "accelerate_solo");
}

// The two sprites loaded by the constructor belong to this class, so they are released here.
CTouchDriveHybridRegion::~CTouchDriveHybridRegion()
{
    gradientSprite.Release();
    pedalSprite.Release();
}

// Not a pure query: with no vehicle, active jetpack or special control it also disables the
// widget.
bool CTouchDriveHybridRegion::IsTouched(CVec2* out)
{
    const CControlPad* pad = CControlPad::ForPlayer(0);
    if (!CPlayerRecord::GetVehicle(-1, false) && !pad->jetpackActive && !pad->IsSpecialControl()) {
        isEnabled = 0;
        return false;
    }
    if (!CTouchRegion::IsTouched(out))
        return false;
    // Brake and handbrake take priority, so a touch on either one while it is enabled cancels the
    // accelerator.
    for (int32_t id : {kBrakeWidget, kHandbrakeWidget}) {
        CTouchWidget* w = CTouchControls::widgets[id];
        if (CTouchWidget::IsEnabled(w) && w->IsTouched(nullptr))
            return false;
    }
    return true;
}

void CTouchDriveHybridRegion::Update()
{
    CTouchRegion::Update();
    CControlPad* pad = CControlPad::ForPlayer(0);
    const CVehicleEntity* v = CPlayerRecord::GetVehicle(-1, false);
    bool active = false;
    if (v) {
        const CVec3 forward = v->m_matrix ? v->m_matrix->forward : CVec3(0.0f, 1.0f, 0.0f);
        float speed = CVec3::Dot(v->moveSpeed, forward) * 180.0f;
        // Tiny movement is snapped to zero so that the exact comparison with 0.0f below can
        // recognise a vehicle at rest.
        if (std::fabs(speed) < 0.42f)
            speed = 0.0f;
        if (IsTouched(nullptr)) {
            // A double tap at low speed sets both handbrake latches while the pedal is held.
            // Reversing gives a negative speed and so passes the limit too. The latches are
            // cleared only in the branches that run once the pedal is let go.
            if (speed <= 15.0f && IsDoubleTapped() && v->vehicleKind != 10 && v->vehicleKind != 4)
                pad->handbrakeLatch = pad->handbrakeLatchB = 1;
            active = true;
        } else if (v->vehicleKind == 3 || v->vehicleKind == 4 || pad->IsFlyingRemoteAircraft() ||
                   RunningScript("lowgame")) {
            pad->handbrakeLatch = pad->handbrakeLatchB = 0;
        } else if (speed == 0.0f) {
            // At rest, a finger on the handbrake button keeps the latches as they are; otherwise
            // they are cleared.
            CTouchWidget* handbrake = CTouchControls::widgets[kHandbrakeWidget];
            if (!(handbrake && handbrake->IsTouched(nullptr)))
                pad->handbrakeLatch = pad->handbrakeLatchB = 0;
        } else {
            pad->handbrakeLatch = pad->handbrakeLatchB = 0;
        }
    }
    // driveLevel moves between 0 and 100 and is cut to a whole number each time. With a step of
    // 15.36 it rises from 0 to 5 in one update, or falls from 100 to 89, so the pedal fades out
    // faster than it fades in.
    const float step = static_cast<float>(CTouchControls::frameTime) * fadeRate;
    if (active)
        driveLevel = static_cast<int32_t>(std::min(static_cast<float>(driveLevel) + step * 0.39f, 100.0f));
    else
        driveLevel = static_cast<int32_t>(std::max(static_cast<float>(driveLevel) - step * 0.69f, 0.0f));
}

void CTouchDriveHybridRegion::Draw()
{
    const CPedEntity* ped = CPlayerRecord::GetPed(-1);
    if (!isEnabled || driveLevel <= 1 || !ped || !ped->IsInVehicle() || !ped->vehicle ||
        !ped->vehicle->IsDrivenBy(ped))
        return;
    // Both sprites are placed by fractions of the render size, not by the widget's rect. At
    // driveLevel 50 the pedal's alpha is 127 and the gradient's is 50, so the gradient stays
    // fainter.
    const float w = static_cast<float>(renderWidth), h = static_cast<float>(renderHeight);
    if (pedalSprite.texture)
        pedalSprite.Draw(CScreenRect{0.9225f * w, 0.98f * h, 0.985f * w, 0.8965f * h},
                         CColourRgba(255, 255, 255, Clamp255(static_cast<float>(driveLevel) * 2.55f)));
    if (gradientSprite.texture)
        gradientSprite.Draw(CScreenRect{0.875f * w, h, w, 0.833f * h},
                            CColourRgba(255, 255, 255, static_cast<uint8_t>(driveLevel)));
}

// ---- Character touch area ----

CTouchResponseRegion::CTouchResponseRegion(const CLayoutPosition& layout)
    : CTouchRegion(nullptr, layout, WF_PASS_THROUGH, 0)
{
}

// Separates single from double taps and keeps the touch area over the ped. The enabled state is
// handed to the replay widget before the early return, so switching this area off reaches it as
// well.
void CTouchResponseRegion::Update()
{
    CTouchRegion::Update();
    // The Replay widget's first hide byte is this area's, the second the gang panel's.
    if (auto* replay = dynamic_cast<CReplayWidget*>(CTouchControls::widgets[kReplayWidget]))
        replay->hidden[0] = isEnabled;
    CPedEntity* ped = CPlayerRecord::GetPed(-1);
    if (!isEnabled || !ped)
        return;
    // Both results are pulses that last one update while the area is enabled, so a reader has to
    // look on each update.
    singleTap = doubleTap = 0;
    const float step = CFrameClock::timeStep / 50.0f;
    // A release starts tapTimer, and the single tap is reported on the update after the timer runs
    // out. With a step of 0.02 the timer passes 0.33 on the 17th update after the release, and
    // singleTap is set on the 18th. A double tap in between clears singlePending, so no single tap
    // follows from that release.
    if (CTouchControls::IsWidgetDoubleTapped(kResponseWidget, 0, 1)) {
        singlePending = 0;
        doubleTap = 1;
        if (tapPending)
            tapTimer += step;
    } else if (tapPending) {
        tapTimer += step;
        if (tapTimer > kDoubleTapWindow) {
            tapTimer = 0.0f;
            tapPending = 0;
        }
    } else if (singlePending) {
        singlePending = 0;
        singleTap = 1;
    }
    // Tested last, so the wait begins with the next update.
    if (CTouchControls::IsWidgetReleased(kResponseWidget, nullptr, 1)) {
        tapPending = 1;
        singlePending = 1;
    }
    // The area is the screen rect spanned by the ped's head and hands, spread apart in camera space.
    CVec3 head, hands, first, second;
    // The two points can lie either way round on screen, hence the min and max; bottom takes the
    // larger y. If either point fails to project, no new rect is set from them.
    ped->GetHeadAndHandPoints(head, hands, true);
    if (ProjectWorldToScreen(head, &first, nullptr, nullptr, 1, 1) &&
        ProjectWorldToScreen(hands, &second, nullptr, nullptr, 1, 1))
        SetScreenRect(CWidgetRect{std::min(first.x, second.x), std::max(first.y, second.y), std::max(first.x, second.x),
                                  std::min(first.y, second.y)});
}

// ---- Horse results ----

CTouchHorseResults::CTouchHorseResults(const CLayoutPosition& layout)
    : CTouchWidget(nullptr, layout, WF_LIVE_WHEN_LOCKED | WF_LATE_DRAW, 0)
{
}

// Copies the strings into the row's fixed buffers, cutting long ones short, so the caller's text
// need not outlive the call. A null key is stored as empty, which RowsComplete treats as an
// unfilled row.
void CTouchHorseResults::SetResultRow(int32_t row, int32_t value, int32_t value2, int32_t value3, const char* key,
                                      const char* text2)
{
    if (row < 0 || row > 6)
        return;
    ResultRow& r = resultRows[row];
    std::snprintf(r.key, sizeof r.key, "%s", key ? key : "");
    std::snprintf(r.text2, sizeof r.text2, "%s", text2 ? text2 : "");
    r.rowValue = value;
    r.rowValue2 = value2;
    r.rowValue3 = value3;
}

void CTouchHorseResults::Update()
{
    CTouchWidget::Update();
    FadeStep();
}

// One empty or "DUMMY" key, in any letter case, keeps the whole table hidden, so a partly filled
// table is never drawn.
bool CTouchHorseResults::RowsComplete() const
{
    for (const ResultRow& r : resultRows)
        if (!r.key[0] || strcasecmp(r.key, "DUMMY") == 0)
            return false;
    return true;
}

void CTouchHorseResults::Draw()
{
    const uint8_t a = colour.a;
    if (a == 0 || !RowsComplete())
        return;
    const CWidgetRect& rect = screenRect;
    const float width = Width(rect);
    // The height holds two edge rows of 1.5 units, five middle rows of 1 unit and six one-pixel
    // gaps: 8 units plus 6 pixels. A height of 326 gives u = 40, so the edge rows are 60 high and
    // the others 40.
    const float u = (Height(rect) - 6.0f) / 8.0f;
    CTextRenderer::SetBox(0, 0);
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::SetTypeface(2);
    CTextRenderer::SetOutlineSize(0);
    CTextRenderer::SetShadowOffset(0);
    float scale = 0.021f * u;
    // Finds one scale shared by all the rows. Each name is measured at the scale already reduced
    // by earlier rows, so it can only shrink: with a width of 400 the limit is 250, and a name 500
    // wide halves it.
    for (const ResultRow& r : resultRows) {
        CTextRenderer::SetTextScale(scale);
        const float w = CTextRenderer::MeasureWidth(CTextTable::Lookup(r.key), 1, 0);
        if (w > 0.625f * width && w > 0.0f)
            scale *= 0.625f * width / w;
    }
    const CColourRgba white(255, 255, 255, a);
    const CColourRgba half(0, 0, 0, static_cast<uint8_t>(a / 2)), full(0, 0, 0, a);
    // Only the red, green and blue parts are used; the swatch takes the widget's alpha so that it
    // fades with the rest.
    static const CColourRgba kSwatches[5] = {{42, 96, 228, 255},  {209, 116, 116, 255}, {222, 185, 103, 255},
                                             {133, 65, 190, 255}, {65, 190, 151, 255}};
    uint16_t text[400];
    uint16_t part[128];
    float top = rect.top;
    for (int32_t i = 0; i < 7; ++i) {
        const ResultRow& r = resultRows[i];
        const bool edge = i == 0 || i == 6;
        const float h = edge ? 1.5f * u : u;
        const CWidgetRect box{rect.left, top + h, rect.right, top};
        CScreenSprite::DrawRectGradient(Screen(box), full, full, half, half);
        CTextRenderer::SetTextColour(white);
        if (edge) {
            CTextRenderer::SetTextScale(1.5f * scale);
            CTextRenderer::SetAlignment(0);
            // The bounded copy leaves room in the 400 unit buffer for the pieces appended after
            // it.
            WideStrCopyBounded(text, CTextTable::Lookup(r.key), 200);
            AsciiToWide("~g~ ", part);
            WideStrAppend(text, part);
            WideStrAppend(text, CTextTable::Lookup("DOLLAR"));
            char number[16];
            std::snprintf(number, sizeof number, "%d", r.rowValue);
            AsciiToWide(number, part);
            WideStrAppend(text, part);
            // The line height is read after the scale is set, because centring the text depends on
            // it.
            CTextRenderer::DrawString(text, (rect.left + rect.right) * 0.5f,
                                      top + h * 0.5f - CTextRenderer::GetLineHeight() * 0.5f);
        } else {
            CTextRenderer::SetTextScale(scale);
            const float inset = 0.15f * h;
            // In the middle rows rowValue picks a swatch, whereas in the edge rows it is the
            // amount printed. A value outside 0 to 4 gives black.
            const CColourRgba swatch = r.rowValue >= 0 && r.rowValue <= 4
                                           ? CColourRgba(kSwatches[r.rowValue].r, kSwatches[r.rowValue].g,
                                                         kSwatches[r.rowValue].b, a)
                                           : full;
            const float side = h - 2.0f * inset;
            CScreenSprite::DrawRect(rect.left + inset, top + h - inset, rect.left + inset + side, top + inset, swatch);
            const float y = top + h * 0.5f - CTextRenderer::GetLineHeight() * 0.5f;
            CTextRenderer::SetAlignment(1);
            CTextRenderer::DrawString(CTextTable::Lookup(r.key), rect.left + inset + side + 0.03f * width, y);
            static const char* const kPlaces[3] = {"FIRST", "SECOND", "THIRD"};
            // The row index doubles as the place: rows 1 to 3 have their own words, while rows 4
            // and 5 put the number into the "NTH" text.
            if (i <= 3) {
                WideStrCopyBounded(text, CTextTable::Lookup(kPlaces[i - 1]), 200);
            } else {
                CScreenMessages::FillNumberTokens(CTextTable::Lookup("NTH"), i, -1, -1, -1, -1, -1, text);
            }
            CTextRenderer::SetAlignment(2);
            CTextRenderer::SetRightWrapLimit(rect.left);
            CTextRenderer::DrawString(text, rect.right - 0.03f * width, y);
        }
        // The extra pixel is the gap that the calculation of u allowed for.
        top += h + 1.0f;
    }
}
