/*
 * Runs two option panels, for steering and touch layout, and the gang panel. In an option panel
 * Update first cuts screenRect into row rects, then fades, runs the base update and lets
 * ChoiceFollowInput set selection, which is the highlighted row or -1. OnTouchBegin stores the row
 * under the finger in touchOption, and later frames compare the finger with that row. Draw sizes
 * its contents as fractions of the same rects, so they must be built before it runs. The gang
 * panel has no selection: it places widgets 106 to 111 and is enabled only while one of them is.
 */
#include "Code/hud/widgets/ChoiceWidgets.h"

#include <algorithm>
#include <cmath>

#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/widgets/ReplayWidget.h"
#include "Code/input/InputDevices.h"
#include "Code/render/SceneUtils.h"

namespace {

constexpr int32_t kChoicePedMoveY = 31;
constexpr int32_t kChoiceAccept = 56;
constexpr int32_t kChoiceMenuDown = 60;
constexpr int32_t kChoiceMenuUp = 61;
constexpr int32_t kChoiceGangRecruit = 42;
constexpr double kChoiceStepDelay = 0.25;

float ChoiceRectWidth(const CWidgetRect& r) { return r.right - r.left; }
float ChoiceRectHeight(const CWidgetRect& r) { return r.bottom - r.top; }
CScreenRect ChoiceToScreen(const CWidgetRect& r) { return CScreenRect{r.left, r.bottom, r.right, r.top}; }
uint8_t ChoiceScaled(float value, uint8_t alpha)
{
    // Scales a value meant for full opacity by the widget's alpha: 150 stays 150 at alpha 255 and
    // becomes 75 at alpha 128.
    return static_cast<uint8_t>(value * static_cast<float>(alpha) / 255.0f);
}

// A square of a side around a centre.
CScreenRect ChoiceSquareAt(float cx, float cy, float side)
{
    // Bottom is the larger y: side 10 around (50, 50) gives left 45, bottom 55, right 55, top 45.
    return CScreenRect{cx - 0.5f * side, cy + 0.5f * side, cx + 0.5f * side, cy - 0.5f * side};
}

void ChoiceLoadSprite(CScreenSprite& s, const char* name)
{
    CTouchControls::ActivateMobileTextures();
    s.SetTexture(name);
    CTouchControls::DeactivateMobileTextures();
}

bool ChoiceContains(const CWidgetRect& r, CVec2 p)
{
    // All four edges count as inside.
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

uint8_t ChoiceOptionAt(const CWidgetRect* rects, int32_t count, CVec2 p)
{
    // The first match wins where rects share an edge. 255 means no option, and it fails the
    // touchOption < count test in ChoiceFollowInput.
    for (int32_t i = 0; i < count; ++i)
        if (ChoiceContains(rects[i], p))
            return static_cast<uint8_t>(i);
    return 255;
}

// The selection from the finger, then from the menu keys and the stick.
void ChoiceFollowInput(CTouchWidget& w, int32_t& selection, uint8_t touchOption, const CWidgetRect* rects,
                       int32_t count, double& stepTime)
{
    const CTouchSlotState& slot = CTouchControls::slots[w.touchIndex];
    if (w.isEnabled && slot.owner == &w) {
        if (w.IsTouched(nullptr)) {
            // The row stays selected only while the finger is on the option it began on. Sliding
            // from row 0 to row 1 gives -1, not 1; sliding back selects row 0 again.
            selection = touchOption < count && ChoiceContains(rects[touchOption], slot.current) ? touchOption : -1;
        } else if (slot.released != &w) {
            // When the slot reports a release on this widget the selection is kept, so it can
            // still be read along with IsReleased(). Otherwise the touch ended without choosing
            // and the selection is dropped.
            selection = -1;
        }
    }
    // With none of the three actions bound, the finger alone decides.
    if (!CInputDevices::IsActionBound(kChoiceMenuUp) && !CInputDevices::IsActionBound(kChoiceMenuDown) &&
        !CInputDevices::IsActionBound(kChoicePedMoveY))
        return;
    // Lifts -1 to 0 so that a key or stick user starts with a highlighted row; a row already
    // selected is kept.
    if (CInputDevices::IsActionAvailable(kChoiceMenuUp) || CInputDevices::IsActionAvailable(kChoiceMenuDown) ||
        CInputDevices::IsActionAvailable(kChoicePedMoveY))
        selection = std::max(selection, 0);
    const double now = CTouchControls::platform.timeSeconds();
    // A key release steps at once, while a held stick steps only when more than 0.25 s have passed
    // since the last step. Without that delay the stick would move a row on every update.
    if (CInputDevices::IsActionJustReleased(kChoiceMenuUp) ||
        (now - stepTime > kChoiceStepDelay && CInputDevices::IsActionAxisNegative(kChoicePedMoveY))) {
        // Wraps at the top: with 3 options, up from row 0 goes to row 2. A selection of -1 also
        // goes to the last row.
        selection = selection - 1 < 0 ? count - 1 : selection - 1;
        stepTime = now;
    }
    if (CInputDevices::IsActionJustReleased(kChoiceMenuDown) ||
        (now - stepTime > kChoiceStepDelay && CInputDevices::IsActionAxisPositive(kChoicePedMoveY))) {
        // Wraps at the bottom: with 3 options, down from row 2 goes to row 0.
        selection = selection + 1 >= count ? 0 : selection + 1;
        stepTime = now;
    }
}

bool ChoiceAcceptReleased()
{
    return CInputDevices::IsActionBound(kChoiceAccept) && CInputDevices::IsActionJustReleased(kChoiceAccept);
}

// Black boxes, full alpha along the top edge and 150/255 of it along the bottom.
void ChoiceDrawBox(const CWidgetRect& r, uint8_t alpha)
{
    const CColourRgba top(0, 0, 0, alpha), bottom(0, 0, 0, ChoiceScaled(150.0f, alpha));
    CScreenSprite::DrawRectGradient(ChoiceToScreen(r), bottom, bottom, top, top);
}

// Draws nothing for a missing key.
void ChoicePrint(const char* key, float x, float y)
{
    if (const uint16_t* text = CTextTable::Lookup(key))
        CTextRenderer::DrawString(text, x, y);
}

// The scale, shrunk so that each text fits the width.
float ChoiceFitAll(float scale, float width, std::initializer_list<const char*> keys)
{
    // One scale serves all the texts and can only shrink. With width 100 and texts measuring 200
    // and 80 at scale 1, the first brings it to 0.5 and the second, now 40, leaves it there.
    for (const char* key : keys) {
        const uint16_t* text = CTextTable::Lookup(key);
        if (!text)
            continue;
        CTextRenderer::SetTextScale(scale);
        const float measured = CTextRenderer::MeasureWidth(text, 1, 0);
        if (measured > width && measured > 0.0f)
            scale *= width / measured;
    }
    // Needed after the loop because the last text may have reduced the scale after it was last
    // set. Callers read GetLineHeight() right afterwards and rely on this.
    CTextRenderer::SetTextScale(scale);
    return scale;
}

// Sets the text state these panels share. Alignment and scale are not part of it, so callers must
// set both before printing.
void ChoiceSetTextState(uint8_t alpha, int32_t typeface)
{
    const float screenWidth = static_cast<float>(renderWidth);
    CTextRenderer::SetBox(0, 0);
    CTextRenderer::SetWrapLimit(screenWidth);
    CTextRenderer::SetCentreWidth(screenWidth);
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::SetTextColour(CColourRgba(255, 255, 255, alpha));
    CTextRenderer::SetShadowColour(CColourRgba(0, 0, 0, alpha));
    CTextRenderer::SetOutlineSize(1);
    CTextRenderer::SetTypeface(typeface);
}

void ChoiceDrawTwice(const CScreenSprite& s, const CScreenRect& r, CColourRgba c)
{
    s.Draw(r, c);
    s.Draw(r, c);
}

} // namespace

// ---- Steering choice ----

CTouchSteeringChoice::CTouchSteeringChoice(const CLayoutPosition& layout)
    : CTouchRegion(nullptr, layout, WF_CONFIRM_KEY, 0)
{
    ChoiceLoadSprite(highlightSprite, "white");
    ChoiceLoadSprite(nubSprite, "hud_analognub");
    ChoiceLoadSprite(circleSprite, "hud_circle");
    ChoiceLoadSprite(leftSprite, "hud_left");
    ChoiceLoadSprite(rightSprite, "hud_right");
    ChoiceLoadSprite(arrowSprite, "Arrow");
}

CTouchSteeringChoice::~CTouchSteeringChoice() = default;

void CTouchSteeringChoice::BuildOptionRects()
{
    const CWidgetRect& r = screenRect;
    // The 4 units are the gaps between five rows. The row shares add up to 1, so a panel 404 high
    // gets rows of 70, 40, 110, 90 and 90 plus four gaps and is filled exactly.
    const float a = ChoiceRectHeight(r) - 4.0f;
    float top = r.top;
    // Each call moves top down by the row and its gap, so the calls below must stay in
    // top-to-bottom order.
    auto next = [&](float height) {
        const CWidgetRect row{r.left, top + height, r.right, top};
        top += height + 1.0f;
        return row;
    };
    titleRect = next(0.175f * a);
    textRect = next(0.1f * a);
    optionRects[0] = next(0.275f * a);
    optionRects[1] = next(0.225f * a);
    optionRects[2] = next(0.225f * a);
}

void CTouchSteeringChoice::Update()
{
    // Comes first because ChoiceFollowInput tests the finger against these rects, which would
    // otherwise lag behind a moved panel.
    BuildOptionRects();
    FadeStep();
    CTouchRegion::Update();
    ChoiceFollowInput(*this, selection, touchOption, optionRects, kOptions, stepTime);
}

void CTouchSteeringChoice::OnTouchBegin()
{
    // Recorded at the start of the touch only; Update does the following from there.
    touchOption = ChoiceOptionAt(optionRects, kOptions, CTouchControls::slots[touchIndex].current);
}

bool CTouchSteeringChoice::IsReleased()
{
    // Asking for the release can change the selection: a state of 0 here forces option 0 before
    // the result is worked out, even when the answer is false.
    if (CTouchControls::platform.keyGetState(0) == 0)
        selection = 0;
    return CTouchRegion::IsReleased() || ChoiceAcceptReleased();
}

void CTouchSteeringChoice::Draw()
{
    const uint8_t alpha = colour.a;
    if (alpha == 0)
        return;
    for (const CWidgetRect& r : {titleRect, textRect, optionRects[0], optionRects[1], optionRects[2]})
        ChoiceDrawBox(r, alpha);
    const float w = ChoiceRectWidth(screenRect);
    const float left = screenRect.left;
    const float m = 0.035f * w;
    const float titleHeight = ChoiceRectHeight(titleRect);
    ChoiceSetTextState(alpha, 0);
    CTextRenderer::SetAlignment(1);
    // The fit has to come before the print, since the vertical centring uses the line height at
    // the final scale.
    ChoiceFitAll(0.0265f * titleHeight, w - 2.0f * m, {"STR_HEA"});
    ChoicePrint("STR_HEA", left + m, titleRect.top + 0.5f * (titleHeight - CTextRenderer::GetLineHeight()));
    CTextRenderer::SetTypeface(1);
    ChoiceFitAll(0.015f * titleHeight, w - 2.0f * m, {"STR_TXT"});
    ChoicePrint("STR_TXT", left + m,
                textRect.top + 0.5f * (ChoiceRectHeight(textRect) - CTextRenderer::GetLineHeight()));

    static const char* const kNames[kOptions] = {"STR_A", "STR_B", "STR_F"};
    static const char* const kTexts[kOptions] = {"STR_ANA", "STR_BUT", "STR_FLI"};
    CTextRenderer::SetTypeface(2);
    // The three names are fitted together so that they appear at one size, left of the pictures.
    ChoiceFitAll(0.0165f * titleHeight, 0.62f * w, {kNames[0], kNames[1], kNames[2]});
    for (int32_t i = 0; i < kOptions; ++i)
        ChoicePrint(kNames[i], left + m, optionRects[i].top + 0.1f * ChoiceRectHeight(optionRects[i]));

    const float h1 = ChoiceRectHeight(optionRects[1]);
    CTextRenderer::SetTypeface(1);
    // The wrap limit is a screen x, not a width, hence the added left. It keeps the descriptions
    // out of the right-hand part where the pictures go.
    CTextRenderer::SetWrapLimit(left + 0.65f * w);
    float scale = 0.05f * 0.65f * 0.25f * h1;
    for (const char* key : kTexts) {
        const uint16_t* text = CTextTable::Lookup(key);
        if (!text)
            continue;
        // Shrinks by 2% until the wrapped text is lower than 57.5% of a row, 51.75 units for a row
        // of 90. The scale carries over to the next text, so the last value fits all three. The
        // guard ends the loop when no scale can fit, as with a row of height zero.
        for (int32_t guard = 0; guard < 1000; ++guard) {
            CTextRenderer::SetTextScale(scale);
            const float tall = CTextRenderer::GetLineHeight() *
                               static_cast<float>(CTextRenderer::CountLines(text, left + m, 0.0f));
            if (tall < 0.575f * h1)
                break;
            scale *= 0.98f;
        }
    }
    CTextRenderer::SetTextScale(scale);
    CTextRenderer::SetTextColour(CColourRgba(128, 128, 128, alpha));
    // Starting 39.5% down and filling at most 57.5% of the height, a description ends within 97%
    // of its row. Row 0 is taller than the row used for fitting, so it has room too.
    for (int32_t i = 0; i < kOptions; ++i)
        ChoicePrint(kTexts[i], left + m, optionRects[i].top + 0.395f * ChoiceRectHeight(optionRects[i]));

    const CColourRgba white(255, 255, 255, alpha);
    const float e = 0.035f * w;
    // f is half a button's side and e the margin. With w 400 and h1 90, e is 14 and f 29.25, so
    // the centres lie 43.25 and 108.75 from the right edge, leaving a gap of 7 between the
    // squares.
    const float f = 0.325f * h1;
    const float right = screenRect.right;
    const float rightX = right - e - f;                // centre of the right square
    const float leftX = right - 1.5f * e - 3.0f * f;   // centre of the left square
    const float mid1 = 0.5f * (optionRects[1].top + optionRects[1].bottom);
    ChoiceDrawTwice(rightSprite, ChoiceSquareAt(rightX, mid1, 2.0f * f), white);
    ChoiceDrawTwice(leftSprite, ChoiceSquareAt(leftX, mid1, 2.0f * f), white);
    const float mid2 = 0.5f * (optionRects[2].top + optionRects[2].bottom);
    arrowSprite.Draw(ChoiceSquareAt(rightX, mid2, 0.52f * h1), white);
    // The left arrow is the right one turned by about half a turn, so one image serves both.
    arrowSprite.DrawRotated(ChoiceSquareAt(leftX, mid2, 0.52f * h1), white, 3.14f);
    const float h0 = ChoiceRectHeight(optionRects[0]);
    const float mid0 = 0.5f * (optionRects[0].top + optionRects[0].bottom);
    const float circleSide = 0.825f * h0;
    const float cx = 0.5f * (leftX + rightX);
    ChoiceDrawTwice(circleSprite, ChoiceSquareAt(cx, mid0, circleSide), white);
    // Puts the nub 35% of the way across and down the circle, up and left of its centre, as if the
    // stick were being pushed.
    const float nubX = cx - 0.5f * circleSide + 0.35f * circleSide;
    const float nubY = mid0 - 0.5f * circleSide + 0.35f * circleSide;
    ChoiceDrawTwice(nubSprite, ChoiceSquareAt(nubX, nubY, 0.3f * h0), white);

    // Drawn last so that it tints the whole row, text and pictures included. A selection of -1
    // draws nothing.
    if (selection >= 0 && selection < kOptions)
        highlightSprite.Draw(ChoiceToScreen(optionRects[selection]),
                             CColourRgba(255, 255, 255, ChoiceScaled(75.0f, alpha)));
}

// ---- Touch-layout choice ----

CTouchLayoutChoice::CTouchLayoutChoice(const CLayoutPosition& layout) : CTouchRegion(nullptr, layout, 0, 0)
{
    fadeRate = 1024.0f;
    ChoiceLoadSprite(highlightSprite, "white");
    ChoiceLoadSprite(crouchSprite, "hud_crouch");
    ChoiceLoadSprite(sprintSprite, "sprint");
    ChoiceLoadSprite(circleSprite, "hud_circle");
    ChoiceLoadSprite(sprintSprite2, "sprint");
    ChoiceLoadSprite(cornerSprite, "CornerGradient");
    ChoiceLoadSprite(punchSprite, "punch");
}

CTouchLayoutChoice::~CTouchLayoutChoice() = default;

void CTouchLayoutChoice::BuildOptionRects()
{
    const CWidgetRect& r = screenRect;
    const float h = ChoiceRectHeight(r);
    // The rows touch without gaps. A panel 400 high gives a title of 60 and options of 165 and
    // 175, the second being slightly taller.
    titleRect = {r.left, r.top + 0.15f * h, r.right, r.top};
    optionRects[0] = {r.left, r.top + 0.5625f * h, r.right, r.top + 0.15f * h};
    optionRects[1] = {r.left, r.top + h, r.right, r.top + 0.5625f * h};
}

void CTouchLayoutChoice::Update()
{
    // The rects must be current before ChoiceFollowInput compares the finger with them.
    BuildOptionRects();
    FadeStep();
    CTouchRegion::Update();
    ChoiceFollowInput(*this, selection, touchOption, optionRects, kOptions, stepTime);
}

void CTouchLayoutChoice::OnTouchBegin()
{
    touchOption = ChoiceOptionAt(optionRects, kOptions, CTouchControls::slots[touchIndex].current);
}

// A finger release or a release of the accept action both count, so the panel can be answered
// without touching it.
bool CTouchLayoutChoice::IsReleased() { return CTouchRegion::IsReleased() || ChoiceAcceptReleased(); }

void CTouchLayoutChoice::Draw()
{
    const uint8_t alpha = colour.a;
    if (alpha == 0)
        return;
    for (const CWidgetRect& r : {titleRect, optionRects[0], optionRects[1]})
        ChoiceDrawBox(r, alpha);
    const float w = ChoiceRectWidth(screenRect);
    const float left = screenRect.left;
    const float titleHeight = ChoiceRectHeight(titleRect);
    ChoiceSetTextState(alpha, 3);
    // Title and option names share one scale, so a long translation of one makes all three
    // smaller.
    ChoiceFitAll(0.02125f * titleHeight, 0.66f * w, {"TOU_HEA", "TOU_C", "TOU_A"});
    CTextRenderer::SetAlignment(0);
    ChoicePrint("TOU_HEA", 0.5f * (titleRect.left + titleRect.right),
          titleRect.top + 0.5f * (titleHeight - CTextRenderer::GetLineHeight()));
    CTextRenderer::SetAlignment(1);
    ChoicePrint("TOU_C", left + 0.05f * w, optionRects[0].top + 0.1f * ChoiceRectHeight(optionRects[0]));
    ChoicePrint("TOU_A", left + 0.05f * w, optionRects[1].top + 0.1f * ChoiceRectHeight(optionRects[1]));
    CTextRenderer::SetTypeface(1);
    // The text column runs from 0.05 to 0.675 of the width, which is 0.625 w. The limit of 1.875 w
    // is three times that, so the unwrapped text is held to about three lines.
    ChoiceFitAll(0.019f * titleHeight, 1.875f * w, {"TOU_CLA", "TOU_ADV"});
    CTextRenderer::SetWrapLimit(left + 0.675f * w);
    ChoicePrint("TOU_CLA", left + 0.05f * w, optionRects[0].top + 0.35f * ChoiceRectHeight(optionRects[0]));
    ChoicePrint("TOU_ADV", left + 0.05f * w, optionRects[1].top + 0.35f * ChoiceRectHeight(optionRects[1]));

    const CColourRgba white(255, 255, 255, alpha);
    for (int32_t i = 0; i < kOptions; ++i) {
        const CWidgetRect& o = optionRects[i];
        const float h = ChoiceRectHeight(o);
        const float e = 0.04f * h, f = 0.2125f * h;
        const float r = o.right, t = o.top;
        // The upper buttons are centred at 27.5% of the row and the lower ones at 75%. With a side
        // of 42.5% they span 6.25% to 48.75% and 53.75% to 96.25%, so the two lines do not
        // overlap.
        const float upper = t + 0.275f * h, lower = t + 0.75f * h;
        const float punchX = r - 2.0f * e - 3.0f * f;   // the square of side 2f ending at r - 2e - 2f
        if (i == 0) {
            ChoiceDrawTwice(crouchSprite, ChoiceSquareAt(r - e - f, upper, 2.0f * f), white);
            ChoiceDrawTwice(punchSprite, ChoiceSquareAt(punchX, upper, 2.0f * f), white);
            // The circle goes first because the sprint icon fills the same square and must lie on
            // top of it.
            ChoiceDrawTwice(circleSprite, ChoiceSquareAt(r - e - f, lower, 2.0f * f), white);
            ChoiceDrawTwice(sprintSprite, ChoiceSquareAt(r - e - f, lower, 2.0f * f), white);
        } else {
            ChoiceDrawTwice(punchSprite, ChoiceSquareAt(punchX, upper, 2.0f * f), white);
            ChoiceDrawTwice(sprintSprite2, ChoiceSquareAt(r - e - 1.5f * f, lower, 3.0f * f), white);
            // The gradient is a square flush with the row's lower right corner, laid over the
            // larger sprint icon at 100/255 of the alpha.
            const float side = 0.75f * h;
            cornerSprite.Draw(CScreenRect{r - side, o.bottom, r, o.bottom - side},
                              CColourRgba(255, 255, 255, ChoiceScaled(100.0f, alpha)));
        }
    }

    if (selection >= 0 && selection < kOptions)
        highlightSprite.Draw(ChoiceToScreen(optionRects[selection]),
                             CColourRgba(255, 255, 255, ChoiceScaled(75.0f, alpha)));
}

// ---- Gang panel ----

CTouchGangPanel::CTouchGangPanel(const CLayoutPosition& layout)
    : CTouchRegion(nullptr, layout, 0xc0c, kChoiceGangRecruit)
{
    ChoiceLoadSprite(pictureSprite, "GangBackground");
    ChoiceLoadSprite(whiteSprite, "white");
    PlaceButtons();
}

CTouchGangPanel::~CTouchGangPanel() = default;

// Lays out the panel's picture and its six button widgets from screenRect, and settles which of
// the buttons may be enabled together.
void CTouchGangPanel::PlaceButtons()
{
    const CWidgetRect& r = screenRect;
    const float width = ChoiceRectWidth(r), height = ChoiceRectHeight(r);
    // The margin comes from the height and the button side from the width. A panel 200 wide and
    // 300 high gets d 15 and s 80, so the two squares sit 10 apart.
    const float d = 0.05f * height, s = 0.4f * width;
    const CWidgetRect leftSquare{r.left + d, r.bottom - d, r.left + d + s, r.bottom - d - s};
    const CWidgetRect rightSquare{r.right - d - s, r.bottom - d, r.right - d, r.bottom - d - s};
    bool all = true;
    // The buttons are handled all or not at all: with one missing, none is moved and the pointers
    // below are not used.
    for (int32_t id = 106; id <= 111; ++id)
        all = all && CTouchControls::widgets[id] != nullptr;
    if (all) {
        // Even ids share the left square and odd ids the right one, so several widgets lie on the
        // same spot.
        for (int32_t id = 106; id <= 111; ++id)
            CTouchControls::widgets[id]->SetScreenRect(id % 2 == 0 ? leftSquare : rightSquare);
        // Either of 110 and 111 switches off 106 to 109, which would otherwise compete for the
        // same two squares.
        if (CTouchControls::widgets[111]->isEnabled || CTouchControls::widgets[110]->isEnabled)
            for (int32_t id = 106; id <= 109; ++id)
                CTouchControls::widgets[id]->isEnabled = 0;
    }
    pictureRect = {r.left + 0.45f * d, r.top + d + 0.22f * height, r.left + 0.45f * d + 0.5f * width, r.top + d};
}

void CTouchGangPanel::Update()
{
    // Derived anew on each update from the six buttons, so a value written from outside does not
    // last. It is settled before the base update and the fade, which both follow it.
    isEnabled = 0;
    for (int32_t id = 106; id <= 111; ++id)
        if (CTouchWidget::IsEnabled(CTouchControls::widgets[id]))
            isEnabled = 1;
    CTouchRegion::Update();
    FadeStep();
    // The cast gives null for an empty slot or a widget of another type, and the step is skipped.
    // The flag is written in both states, so it is cleared again when the panel goes away.
    if (auto* replay = dynamic_cast<CReplayWidget*>(CTouchControls::widgets[CReplayWidget::kWidgetId]))
        replay->hidden[1] = isEnabled;
    // Runs after isEnabled is known. It may switch off 106 to 109, but only while 110 or 111 is
    // enabled, so the panel's own state stays right.
    PlaceButtons();
}

void CTouchGangPanel::Draw()
{
    const uint8_t alpha = colour.a;
    if (alpha == 0)
        return;
    // Integer halving: alpha 255 gives 127 at the bottom edge.
    const CColourRgba top(0, 0, 0, alpha), bottom(0, 0, 0, static_cast<uint8_t>(alpha / 2));
    CScreenSprite::DrawRectGradient(ChoiceToScreen(screenRect), bottom, bottom, top, top);
    pictureSprite.Draw(ChoiceToScreen(pictureRect), CColourRgba(255, 255, 255, alpha));
}
