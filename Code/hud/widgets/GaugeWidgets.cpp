/*
 * Runs a set of touch HUD gauges and buttons: progress and tap rings, a tap meter, a thumb-turned
 * gauge, the statistics panel, map dragging, flick steering, hydraulics, sprint and swim. Update
 * typically reads the touch slots and player state and stores needle, gauge, lean or fill values.
 * Draw then paints from those values, and IsTouched or IsReleased passes input on to the caller.
 * Several rects are worked out in Update and only read in Draw, so Update has to run first. The
 * two ring types live outside this scheme on static linked lists that are walked as a whole.
 */
#include "Code/hud/widgets/GaugeWidgets.h"

#include <algorithm>
#include <cmath>

#include <cstdio>
#include <cstring>

#include "Code/Core/FrameClock.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgRenderState.h"

namespace {

// Index into CTouchControls::widgets of the button whose release also counts as a tap on the
// meter.
constexpr int32_t kTapMeterButton = 43;
// Device kinds as compared with GetActiveDeviceKind; the constants from kSprint on are action
// numbers for the input binding calls.
constexpr int32_t kController = 1;
constexpr int32_t kKeyboard = 2;
constexpr int32_t kSprint = 2;
constexpr int32_t kJump = 3;
constexpr int32_t kVehicleSteerX = 24;
constexpr int32_t kVehicleSteerY = 25;

float Width(const CWidgetRect& r) { return r.right - r.left; }
// Screen y grows downward, so bottom is the larger value and this height is positive.
float Height(const CWidgetRect& r) { return r.bottom - r.top; }
CVec2 Centre(const CWidgetRect& r) { return CVec2((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f); }
CScreenRect Screen(const CWidgetRect& r) { return CScreenRect{r.left, r.bottom, r.right, r.top}; }
float Dt() { return static_cast<float>(CTouchControls::frameTime); }
// The cast truncates, and f has to stay within 0 to 1 for the result to fit a byte: 0.75 of alpha
// 255 is 191.25 and gives 191.
uint8_t Scaled(float f, uint8_t a) { return static_cast<uint8_t>(f * static_cast<float>(a)); }

// Bottom corners, then top corners.
void Gradient(const CWidgetRect& r, CColourRgba bottom, CColourRgba top)
{
    CScreenSprite::DrawRectGradient(Screen(r), bottom, bottom, top, top);
}

// The tap meter's needle colour: green at the bottom through yellow to red at the top.
CColourRgba RisingColour(float f, uint8_t a)
{
    // Red climbs from half to full over the lower half, then green falls to nothing over the upper
    // half. f = 0 gives (127, 255, 0), f = 0.5 gives (255, 255, 0) and f = 1 gives (255, 0, 0).
    const float r = 255.0f * (1.0f - std::max(0.5f - f, 0.0f));
    const float g = 255.0f * std::min(2.0f * (1.0f - f), 1.0f);
    return CColourRgba(static_cast<uint8_t>(r), static_cast<uint8_t>(g), 0, a);
}

void DrawSprite(const CScreenSprite& s, const CWidgetRect& r, CColourRgba colour)
{
    if (s.texture)
        s.Draw(Screen(r), colour);
}

void LoadMobile(CScreenSprite& s, const char* name)
{
    // The name is looked up while the mobile textures are active, so SetTexture has to sit between
    // these two calls.
    CTouchControls::ActivateMobileTextures();
    s.SetTexture(name);
    CTouchControls::DeactivateMobileTextures();
}

} // namespace

// ---- CTouchProgressRing ----

CTouchProgressRing::CTouchProgressRing(const char* textureName, uint8_t large, CColourRgba colour, uint8_t owner)
    : largeRadius(large), ringColour(colour), ownerDraws(owner)
{
    // A null name is allowed: the ring then has no texture and Draw returns early.
    if (textureName) {
        CTouchControls::ActivateMobileTextures();
        ringSprite.SetTexture(textureName);
        CTouchControls::DeactivateMobileTextures();
    }
    // New rings go to the head of the static list, so DrawAll visits the newest first. The list
    // holds plain pointers to the rings, so a ring must not be copied or moved in memory while it
    // is linked.
    next = first;
    if (first)
        first->prev = this;
    first = this;
}

CTouchProgressRing::~CTouchProgressRing()
{
    // No predecessor means this ring is the head, so first must move on; otherwise the list would
    // keep a pointer to a destroyed ring.
    if (prev)
        prev->next = next;
    else
        first = next;
    if (next)
        next->prev = prev;
    ringSprite.Release();
}

// Converts progress into sixteenths of a circle, rounded down but at least one once progress is
// above zero: 0.01 gives 1, 0.5 gives 8 and 1.0 gives 16. Draw has room for 16 segments, so
// progress is expected to end at 1.
int32_t CTouchProgressRing::SegmentCount() const
{
    if (progress <= 0.0f)
        return 0;
    return static_cast<int32_t>(std::max(16.0f * progress, 1.0f));
}

// Builds the arc as separate triangles that share the centre point, then sends them in one call.
// The arc starts at the top and runs clockwise because y grows downward.
void CTouchProgressRing::Draw() const
{
    const int32_t k = SegmentCount();
    if (k == 0 || !ringSprite.texture)
        return;
    const float width = ringRect.right - ringRect.left;
    const float height = ringRect.bottom - ringRect.top;
    const float cx = (ringRect.left + ringRect.right) * 0.5f;
    const float cy = (ringRect.bottom + ringRect.top) * 0.5f;
    // Half the width reaches just to the rect's edges. The large form reaches past them, so its
    // texture coordinates run from -0.1 to 1.1 across.
    const float r = width * (largeRadius ? 0.6f : 0.5f);
    CScreenVertex vertices[16 * 3];
    auto vertex = [&](float x, float y) {
        CScreenVertex v;
        v.x = x;
        v.y = y;
        v.z = CScreenSprite::screenDepth + 1.0f;
        v.recipW = CScreenSprite::screenRecipW;
        v.colour = ringColour;
        // Texture coordinates follow the position inside ringRect, so the triangles uncover a
        // fixed picture instead of stretching it. An empty rect falls back to the middle, which
        // avoids dividing by zero.
        v.u = width != 0.0f ? (x - ringRect.left) / width : 0.5f;
        v.v = height != 0.0f ? (y - ringRect.top) / height : 0.5f;
        return v;
    };
    for (int32_t j = 0; j < k; ++j) {
        // One segment spans pi/8, or 22.5 degrees, and the -pi/2 shift moves the start to the top.
        // Segment 0 therefore covers -90 to -67.5 degrees.
        const float a1 = static_cast<float>(j + 1) * kPi / 8.0f - kPi / 2.0f;
        const float a0 = static_cast<float>(j) * kPi / 8.0f - kPi / 2.0f;
        vertices[3 * j] = vertex(cx, cy);
        vertices[3 * j].u = 0.5f;
        vertices[3 * j].v = 0.5f;
        vertices[3 * j + 1] = vertex(cx + r * std::cos(a1), cy + r * std::sin(a1));
        vertices[3 * j + 2] = vertex(cx + r * std::cos(a0), cy + r * std::sin(a0));
    }
    ringSprite.SetRenderTexture();
    Im2DRenderPrimitive(3, vertices, 3 * k);
    // Clears the bound raster so that later drawing does not pick up the ring's texture.
    SgRenderStateSet(RS_TEXTURE_RASTER, 0);
}

void CTouchProgressRing::DrawAll()
{
    // Rings flagged ownerDraws are skipped because their owner calls Draw itself; drawing them
    // here too would blend them twice.
    for (const CTouchProgressRing* ring = first; ring; ring = ring->next)
        if (!ring->ownerDraws)
            ring->Draw();
}

// ---- CTapFeedbackRing ----

CTapFeedbackRing* CTapFeedbackRing::Create(float x, float y, const char* textureName)
{
    auto* ring = new CTapFeedbackRing();
    // The centre is kept in 640 by 448 units and scaled back in UpdateAll, so it survives a change
    // of render size. A tap at x = 960 on a 1920 wide screen is stored as 320.
    ring->centre = CVec2(x / static_cast<float>(renderWidth) * 640.0f, y / static_cast<float>(renderHeight) * 448.0f);
    if (textureName) {
        CTouchControls::ActivateMobileTextures();
        ring->ringSprite.SetTexture(textureName);
        CTouchControls::DeactivateMobileTextures();
    }
    // Rings are appended, so the list runs from oldest to newest. The list owns them: UpdateAll
    // deletes a ring once it has grown out, so the returned pointer must not be kept beyond that.
    ring->prev = last;
    if (last)
        last->next = ring;
    else
        first = ring;
    last = ring;
    return ring;
}

// Grows each ring, refreshes its screen rect and deletes it once its size passes 60.
void CTapFeedbackRing::UpdateAll()
{
    const float dt = static_cast<float>(CTouchControls::frameTime);
    const float sx = static_cast<float>(renderWidth) / 640.0f;
    const float sy = static_cast<float>(renderHeight) / 448.0f;
    for (CTapFeedbackRing* ring = first; ring;) {
        // Taken before the ring may be deleted below, since its next pointer is gone after that.
        CTapFeedbackRing* following = ring->next;
        ring->ringSize += dt * ring->growSpeed;
        // Growth slows down but never below 25, so a ring still reaches the size at which it is
        // removed while time advances.
        ring->growSpeed = std::max(ring->growSpeed - 250.0f * dt, 25.0f);
        const float cx = ring->centre.x * sx, cy = ring->centre.y * sy;
        // The horizontal scale serves both axes, which keeps the ring round when the screen is not
        // in 640 by 448 proportion.
        const float half = ring->ringSize * sx;
        ring->drawRect = {cx - half, cy + half, cx + half, cy - half};
        if (ring->ringSize > 60.0f) {
            // Both ends of the list need care: a missing neighbour means first or last has to move
            // instead.
            if (ring->prev)
                ring->prev->next = ring->next;
            else
                first = ring->next;
            if (ring->next)
                ring->next->prev = ring->prev;
            else
                last = ring->prev;
            ring->ringSprite.Release();
            delete ring;
        }
        ring = following;
    }
}

uint8_t CTapFeedbackRing::Alpha() const
{
    // Full strength is 128 up to size 30, then it fades linearly to nothing at 60; size 45 gives
    // 64. The clamp keeps the value valid for the byte cast.
    if (ringSize <= 30.0f)
        return 128;
    return static_cast<uint8_t>(std::clamp((1.0f - (ringSize - 30.0f) / 30.0f) * 128.0f, 0.0f, 128.0f));
}

void CTapFeedbackRing::DrawAll()
{
    for (const CTapFeedbackRing* ring = first; ring; ring = ring->next) {
        if (!ring->ringSprite.texture)
            continue;
        const CWidgetRect& r = ring->drawRect;
        ring->ringSprite.Draw(CScreenRect{r.left, r.bottom, r.right, r.top}, CColourRgba(255, 255, 255, ring->Alpha()));
    }
}

void CTapFeedbackRing::DeleteAll()
{
    // Neighbours' prev pointers are left alone because those rings are deleted in the same loop.
    while (first) {
        CTapFeedbackRing* ring = first;
        first = ring->next;
        ring->ringSprite.Release();
        delete ring;
    }
    // Without this reset, the next Create would link its ring to a deleted one and leave first
    // empty.
    last = nullptr;
}

// ---- Tap meter ----

CTapMeterWidget::CTapMeterWidget(const CLayoutPosition& layout)
    : CTouchWidget(nullptr, layout, WF_SQUARE | WF_LIVE_WHEN_LOCKED, 0)
{
}

// Swings the needle between 0 and 1 and sets the upper limit of the winning window, which
// IsReleased tests against.
void CTapMeterWidget::Update()
{
    CTouchWidget::Update();
    innerRect = {screenRect.left + 3.0f, screenRect.bottom - 3.0f, screenRect.right - 3.0f, screenRect.top + 3.0f};
    FadeStep();
    // The window widens with stat 23, from 0.1 at 50 or less to 0.3 at 1000 or more; 525 lies
    // halfway and gives 0.2.
    windowHigh = 0.1f + 0.2f * std::clamp((CStatTracker::ReadValue(23) - 50.0f) / 950.0f, 0.0f, 1.0f);
    // A successful tap holds the needle still for one update. Clearing the flag here is also what
    // lets IsReleased succeed again.
    if (tapped == 1) {
        tapped = 0;
        return;
    }
    needle = std::clamp(needle + Dt() * needleDir * needleSpeed, 0.0f, 1.0f);
    // The clamp yields exactly 0 or 1 at the ends, so comparing floats for equality is reliable
    // here.
    if (needle == 0.0f || needle == 1.0f)
        needleDir = -needleDir;
}

// Reports a tap only when it lands inside the window, limits included, and at most once between
// two updates because tapped blocks a second success.
bool CTapMeterWidget::IsReleased()
{
    CTouchWidget* button = CTouchControls::widgets[kTapMeterButton];
    // Either the linked button or a touch released on the meter itself will do. The mask keeps the
    // slot index within the array, provided kTouchSlots is a power of two.
    const bool tap = (button && button->IsReleased()) ||
                     CTouchControls::slots[touchIndex & (CTouchControls::kTouchSlots - 1)].released == this;
    if (!tap || tapped != 0 || needle < windowLow || needle > windowHigh)
        return false;
    tapped = 1;
    return true;
}

void CTapMeterWidget::Draw()
{
    const uint8_t a = colour.a;
    if (a == 0)
        return;
    Gradient(screenRect, CColourRgba(0, 0, 0, Scaled(100.0f / 255.0f, a)), CColourRgba(0, 0, 0, a));
    // Leaves 3 units free at both ends. The bar and the grey window marker both use this span, so
    // their heights can be compared directly.
    const float span = Height(innerRect) - 6.0f;
    const CWidgetRect bar{innerRect.left + 3.0f, innerRect.bottom - 3.0f, innerRect.right - 3.0f,
                          innerRect.bottom - 3.0f - needle * span};
    Gradient(bar, CColourRgba(0, 255, 0, a), RisingColour(needle, a));
    // Drawn after the bar so that the half-clear grey lies over it. With windowHigh at 0.2 its
    // upper edge sits a fifth of the way up the span.
    CScreenSprite::DrawRect(screenRect.left + 1.0f, innerRect.bottom - 1.0f, screenRect.right - 1.0f,
                            innerRect.bottom - 3.0f - windowHigh * span, CColourRgba(128, 128, 128, Scaled(0.75f, a)));
}

// ---- Thumb circle ----

CThumbCircleWidget::CThumbCircleWidget(const char* textureName, const CLayoutPosition& layout)
    : CTouchWidget(textureName, layout, WF_SQUARE | WF_LIVE_WHEN_LOCKED, 71)
{
    LoadMobile(nubSprite, "hud_analognub");
}

CThumbCircleWidget::~CThumbCircleWidget() { nubSprite.Release(); }

// Splits the widget into a gauge band and a circle, puts the nub on the circle's rim in the
// direction of the finger, and fills the gauge as that direction turns.
void CThumbCircleWidget::Update()
{
    CTouchWidget::Update();
    FadeStep();
    const CWidgetRect& r = screenRect;
    // The top 22.5 percent belongs to the gauge; the circle gets the rest, starting one pixel
    // lower.
    const float band = r.top + 0.225f * Height(r);
    gaugeBand = {r.left, band, r.right, r.top};
    circleArea = {r.left, r.bottom, r.right, band + 1.0f};
    const CVec2 c = Centre(circleArea);
    const float half = 0.375f * Height(circleArea);
    circleRect = {c.x - half, c.y + half, c.x + half, c.y - half};
    // The gauge drains on every update, so it only rises if the player turns faster than
    // gaugeDecay takes it away.
    gauge = std::max(gauge - Dt() * gaugeDecay, 0.0f);
    // Without a held touch the old offset stays, so the nub keeps its last direction after the
    // finger lifts.
    if (OwnsSlot() && SlotDown(touchIndex)) {
        const CVec2 t = CTouchControls::GetTouchPosition(touchIndex);
        const CVec2 centre = Centre(r);
        nubOffset = CVec2(t.x - centre.x, t.y - centre.y);
    }
    // A zero offset has no direction and would divide by zero below, so straight up is used
    // instead.
    if (nubOffset.x == 0.0f && nubOffset.y == 0.0f)
        nubOffset = CVec2(0.0f, -1.0f);
    const float length = std::sqrt(nubOffset.x * nubOffset.x + nubOffset.y * nubOffset.y);
    const float reach = Width(circleRect) * 0.5f;
    nubOffset = CVec2(nubOffset.x / length * reach, nubOffset.y / length * reach);
    // Turns the direction into a clockwise angle from straight up: up is 0, right is pi/2, left is
    // 3pi/2. The upper left quarter comes out negative, because fmod keeps the sign, and is moved
    // up by a full turn.
    float angle = std::fmod(std::atan2(nubOffset.y, nubOffset.x) + kPi / 2.0f, 2.0f * kPi);
    if (angle < 0.0f)
        angle += 2.0f * kPi;
    const int32_t octant = static_cast<int32_t>(std::floor(angle / (kPi / 4.0f)));
    // Only a change of octant earns anything, whichever way the thumb turns. One slow full circle
    // crosses eight borders and adds 8 * 0.125 = 1 times gaugeGain, before decay.
    if (octant != lastOctant) {
        lastOctant = octant;
        gauge = std::min(gauge + 0.125f * gaugeGain, 1.0f);
    }
}

void CThumbCircleWidget::Draw()
{
    const uint8_t a = colour.a;
    // A controller hides the picture only; Update goes on draining and filling the gauge.
    if (a == 0 || CInputDevices::GetActiveDeviceKind() == kController)
        return;
    const CColourRgba bottom(0, 0, 0, Scaled(100.0f / 255.0f, a)), top(0, 0, 0, a);
    Gradient(gaugeBand, bottom, top);
    Gradient(circleArea, bottom, top);
    DrawSprite(sprite, circleRect, colour);
    const CVec2 c = Centre(circleRect);
    const float half = 0.175f * Width(circleRect);
    const CVec2 nub(c.x + nubOffset.x, c.y + nubOffset.y);
    DrawSprite(nubSprite, CWidgetRect{nub.x - half, nub.y + half, nub.x + half, nub.y - half}, colour);
    const float bandHeight = Height(gaugeBand);
    const float inset = 0.125f * bandHeight;
    const CWidgetRect trough{gaugeBand.left + inset, gaugeBand.bottom - inset, gaugeBand.right - inset,
                             gaugeBand.top + inset};
    CScreenSprite::DrawRect(Screen(trough), CColourRgba(255, 255, 255, Scaled(40.0f / 255.0f, a)));
    const float in = 0.075f * bandHeight;
    CWidgetRect fill{trough.left + in, trough.bottom - in, trough.right - in, trough.top + in};
    // Only the right edge moves, so the fill grows from the left in proportion to the gauge.
    fill.right = fill.left + Width(fill) * gauge;
    const CColourRgba left(0, 255, 0, a), right = RisingColour(gauge, a);
    // The corner order is bottom pair, then top pair, so repeating left and right makes the
    // colours run sideways.
    CScreenSprite::DrawRectGradient(Screen(fill), left, right, left, right);
}

// ---- Vital statistics ----

CVitalStatsWidget::CVitalStatsWidget(const CLayoutPosition& layout) : CTouchWidget(nullptr, layout, 0, 0)
{
    fadeRate = 2048.0f;
}

void CVitalStatsWidget::Update()
{
    CTouchWidget::Update();
    FadeStep();
}

// Fills all six rows and returns how many of them to show. Row 1 follows the vehicle the player is
// in, and row 5 appears only when it has something to say.
int32_t CVitalStatsWidget::ChooseRows(Row rows[6])
{
    const Row defaults[6] = {{"STAT068", 64}, {"STAT022", 22}, {"STAT023", 23},
                             {"STAT021", 21}, {"STAT025", 25}, {"STAT225", 225}};
    std::copy(std::begin(defaults), std::end(defaults), rows);
    const CPedEntity* ped = CPlayerRecord::GetPed(-1);
    // With no player ped there is nothing to adapt to, so the defaults are shown in full.
    if (!ped)
        return 6;
    if (const CVehicleEntity* v = ped->IsInVehicle() ? ped->vehicle : nullptr) {
        switch (v->vehicleKind) {
        case 3:
        case 4: rows[1] = {"STAT223", 223}; break;
        case 9: rows[1] = {"STAT229", 229}; break;
        case 10: rows[1] = {"STAT230", 230}; break;
        default: rows[1] = {"STAT160", 160}; break;
        }
    }
    // While swimming the sixth default row stays, and this test comes first, so it wins over a
    // weapon skill.
    if (ped->mind && ped->mind->SwimTask())
        return 6;
    int32_t type = ped->CurrentWeaponType();
    if (type == 32)
        type = 28;
    // Weapon types 22 to 32 replace the last row with the skill stat of the current weapon. Any
    // other type drops that row by returning 5.
    if (type >= 22 && type <= 32) {
        rows[5] = {"CURWSKL", CWeaponData::GetSkillStat(ped->CurrentWeaponType())};
        return 6;
    }
    return 5;
}

// Gives a bar length in percent. Ordinary stats are divided by ten, so 500 fills half; weapon
// skill advances in whole steps.
float CVitalStatsWidget::BarFill(const Row& row)
{
    const float v = CStatTracker::ReadValue(row.stat);
    if (std::strcmp(row.key, "CURWSKL") != 0)
        return v / 1000.0f * 100.0f;
    if (v > 999.0f)
        return 100.0f;
    const float a = CStatTracker::GetRate(row.stat - 23);
    const float b = CStatTracker::GetRate(row.stat - 57);
    // One step is the product of the two rates. With rates 5 and 2 a step is 10, and a value of 25
    // gives floor(25.2 / 10) = 2 steps, or 2 percent.
    const float step = a * b;
    // A zero rate would otherwise cause a division by zero in the line below.
    if (step == 0.0f)
        return 0.0f;
    // Adding a tenth of the second rate lets a value just short of a step count as reached: 29.9
    // with rates 5 and 2 becomes 30.1 and gives 3 steps.
    return 100.0f * (step / 1000.0f) * std::floor((v + 0.1f * b) / step);
}

void CVitalStatsWidget::Draw()
{
    const uint8_t a = colour.a;
    if (a == 0)
        return;
    Row rows[6];
    const int32_t n = ChooseRows(rows);
    const CWidgetRect& r = screenRect;
    const float height = Height(r);
    const CWidgetRect title{r.left, r.top + 0.2f * height, r.right, r.top};
    const CColourRgba bottom(0, 0, 0, Scaled(120.0f / 255.0f, a)), top(0, 0, 0, Scaled(220.0f / 255.0f, a));
    Gradient(title, bottom, top);
    // The gap below the title is one percent of the height but at least 2 pixels, so it does not
    // vanish on small screens.
    const float m = title.bottom + std::max(0.01f * height, 2.0f);
    // Six rows make the body as tall as the whole widget, and it starts below the title, so the
    // panel reaches past the bottom of screenRect.
    const CWidgetRect body{r.left, m + static_cast<float>(n) / 6.0f * height, r.right, m};
    Gradient(body, bottom, top);
    const float o = 0.075f * Height(body);

    uint16_t text[64];
    CTextRenderer::SetBox(0, 0);
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::SetTypeface(0);
    CTextRenderer::SetAlignment(1);
    CTextRenderer::SetOutlineSize(1);
    CTextRenderer::SetTextColour(CColourRgba(255, 255, 255, a));
    CTextRenderer::SetShadowColour(CColourRgba(0, 0, 0, a));
    const float titleHeight = Height(title);
    CTextRenderer::SetTextScale(0.035f * titleHeight);
    // The line height depends on the scale, so it is read after SetTextScale; the same holds for
    // the day name.
    const float titleY = (title.top + title.bottom) * 0.5f - CTextRenderer::GetLineHeight() * 0.5f;
    CTextRenderer::SetWrapLimit(r.right);
    CTextRenderer::DrawString(CTextTable::Lookup("FEH_STA"), r.left + o, titleY);
    char dayKey[16];
    // The buffer just holds the prefix, the longest 32-bit number and the terminator: 4 + 11 + 1 =
    // 16.
    std::snprintf(dayKey, sizeof dayKey, "DAY_%d", static_cast<int32_t>(CTimeOfDay::weekday));
    CTextRenderer::SetTypeface(2);
    CTextRenderer::SetAlignment(2);
    CTextRenderer::SetTextScale(0.0275f * titleHeight);
    CTextRenderer::SetRightWrapLimit(r.left);
    CTextRenderer::DrawString(CTextTable::Lookup(dayKey),
                              r.right - o, (title.top + title.bottom) * 0.5f - CTextRenderer::GetLineHeight() * 0.5f);

    const float f = body.left + o;
    const float g = Width(body) - 2.0f * o;
    // Body height and margin both follow n, so rows keep one height: a widget 600 high gives 510 /
    // 6 = 85 for six rows and 425 / 5 = 85 for five.
    const float rowHeight = (Height(body) - 2.0f * o) / static_cast<float>(n);
    float scale = 0.04f * rowHeight;
    CTextRenderer::SetTypeface(2);
    CTextRenderer::SetAlignment(1);
    CTextRenderer::SetOutlineSize(1);
    // Finds one scale at which the labels fit the left half. It only ever shrinks, so labels
    // measured earlier still fit. With g = 400, a label 250 wide multiplies the scale by 200 / 250
    // = 0.8.
    for (int32_t i = 0; i < n; ++i) {
        CTextRenderer::SetTextScale(scale);
        const float w = CTextRenderer::MeasureWidth(CTextTable::Lookup(rows[i].key), 1, 0);
        if (w > g * 0.5f && w > 0.0f)
            scale *= g * 0.5f / w;
    }
    CTextRenderer::SetTextScale(scale);
    CTextRenderer::SetWrapLimit(f + g * 0.5f);
    const float lineHeight = CTextRenderer::GetLineHeight();
    for (int32_t i = 0; i < n; ++i) {
        const float y = body.top + o + rowHeight * (static_cast<float>(i) + 0.5f) - lineHeight * 0.5f;
        WideStrCopyBounded(text, CTextTable::Lookup(rows[i].key), 64);
        CTextRenderer::DrawString(text, f, y);
        // The bar starts at 55 percent of the usable width and takes 44 percent, clear of the
        // labels. The casts cut sizes to whole pixels.
        CScreenSprite::DrawPercentBar(static_cast<float>(static_cast<int32_t>(0.44f * g)),
                                      static_cast<float>(static_cast<int32_t>(lineHeight - 2.0f)), 0.0f, false, true,
                                      CColourRgba(200, 200, 200, a), CColourRgba(200, 200, 200, a),
                                      static_cast<float>(static_cast<int32_t>(f + 0.55f * g)), y + 2.0f,
                                      BarFill(rows[i]));
    }
}

// ---- Map ----

CMapTouchWidget::CMapTouchWidget(const CLayoutPosition& layout) : CTouchWidget(nullptr, layout, WF_LIVE_WHEN_LOCKED, 0)
{
}

bool CMapTouchWidget::IsTouched(CVec2* out)
{
    // The drag is written even when the widget does not own the slot, so callers have to check the
    // return value before using it.
    if (out)
        *out = CTouchControls::GetTouchDelta(touchIndex);
    return OwnsSlot();
}

// ---- Flick steering ----

CFlickSteerRegion::CFlickSteerRegion(const CLayoutPosition& layout) : CTouchRegion(nullptr, layout, 0, 0)
{
    LoadMobile(arrowSprite, "Arrow");
}

CFlickSteerRegion::~CFlickSteerRegion() { arrowSprite.Release(); }

// Bound steering actions come first; the finger's flick is used only when neither of them is down.
bool CFlickSteerRegion::IsTouched(CVec2* out)
{
    if (CInputDevices::IsActionBound(kVehicleSteerX) || CInputDevices::IsActionBound(kVehicleSteerY)) {
        float x = 0.0f, y = 0.0f;
        const bool dx = CInputDevices::IsActionDown(kVehicleSteerX, &x);
        const bool dy = CInputDevices::IsActionDown(kVehicleSteerY, &y);
        if (dx || dy) {
            // Scales the axes by 128 to match the range of flickValue, which is -128, 0 or 128.
            if (out)
                *out = CVec2(x * 128.0f, y * 128.0f);
            return true;
        }
    }
    if (out)
        *out = CVec2(static_cast<float>(flickValue), 0.0f);
    // Calls the base test by name because this override also answers to bound actions; here only
    // the finger counts. The result can be true while out is still 0, before the flick has gone
    // far enough.
    return CTouchRegion::IsTouched(nullptr);
}

void CFlickSteerRegion::Update()
{
    CTouchRegion::Update();
    // Lifting the finger is what ends a flick and allows a new direction.
    if (!CTouchRegion::IsTouched(nullptr)) {
        flickLeft = flickRight = 0;
        flickValue = 0;
        return;
    }
    // The first direction is held for the rest of the touch, so sliding back does not reverse the
    // steering.
    if (flickValue != 0)
        return;
    const CTouchSlotState& s = CTouchControls::slots[touchIndex & (CTouchControls::kTouchSlots - 1)];
    // The distance that counts as a flick grows with the screen: about 5 pixels at a width of
    // 1024, about 10 at 2048.
    const float threshold = 0.004883f * static_cast<float>(renderWidth);
    if (s.current.x - s.begin.x > threshold) {
        flickRight = 1;
        flickLeft = 0;
        flickValue = 128;
    } else if (s.begin.x - s.current.x > threshold) {
        flickLeft = 1;
        flickRight = 0;
        flickValue = -128;
    }
}

void CFlickSteerRegion::Draw()
{
    CTouchRegion::Draw();
    if (CControlPad::ForPlayer(0)->disableFlags || !CTouchRegion::IsTouched(nullptr) || !arrowSprite.texture)
        return;
    const float w = static_cast<float>(renderWidth), h = static_cast<float>(renderHeight);
    const CVec2 t = CTouchControls::GetTouchPosition(touchIndex);
    const float half = 0.03125f * w;
    // Places the arrow above the fingertip so that the finger does not cover it.
    const float y = t.y - 0.065104f * h;
    if (flickRight) {
        const float x = t.x + 0.032227f * w;
        arrowSprite.Draw(CScreenRect{x - half, y + half, x + half, y - half}, CColourRgba(255, 255, 255, 255));
    } else if (flickLeft) {
        const float x = t.x - 0.032227f * w;
        // The same picture serves both directions; roughly half a turn in radians points it left.
        arrowSprite.DrawRotated(CScreenRect{x - half, y + half, x + half, y - half}, CColourRgba(255, 255, 255, 255),
                                3.14f);
    }
}

// ---- Drop ----

CDropButton::CDropButton(const char* textureName, const CLayoutPosition& layout, int32_t action)
    : CTouchButton(textureName, layout, 1, WF_DRAW_WITH_DEVICE | WF_DEVICE_ICON, action)
{
}

// ---- Hydraulics ----

CHydraulicsButton::CHydraulicsButton(const char* textureName, const CLayoutPosition& layout)
    : CTouchButton(textureName, layout, 1, 0, 85)
{
    LoadMobile(lockSprite, "lock");
}

CHydraulicsButton::~CHydraulicsButton() { lockSprite.Release(); }

// Chooses between toggling the lean lock, following a finger and ending a touch. Both toggling and
// lifting fall through to the reset at the end, while the other paths return early.
void CHydraulicsButton::Update()
{
    CTouchButton::Update();
    shown = 1;
    const CVehicleEntity* v = CPlayerRecord::GetVehicle(-1, false);
    // Without a vehicle that has hydraulics fitted, the button is hidden and any lean is dropped,
    // so a lock does not carry over to the next vehicle.
    if (!v || !v->HasVehicleFlag(VehicleFlag::hydraulicsFitted)) {
        leanLocked = shown = 0;
        leanDirection = 0;
        return;
    }
    CTouchWidget* enterExit = CTouchControls::widgets[0];
    // Touching widget 0 also drops the lock and hides the button for this update.
    if (CTouchWidget::IsEnabled(enterExit) && enterExit->IsTouched(nullptr)) {
        leanLocked = shown = 0;
        leanDirection = 0;
    }
    const int32_t kind = CInputDevices::GetActiveDeviceKind();
    // A controller or keyboard toggles the lock with one release. A touch release also needs a
    // recent tap, so a plain drag and lift does not toggle it.
    if (IsReleased() && (kind == kController || kind == kKeyboard || CountRecentTaps(0.42f) >= 1)) {
        leanLocked = leanLocked ? 0 : 1;
        if (!leanLocked)
            leanDirection = 0;
    } else {
        const bool touched = IsTouched(nullptr);
        // A slot remembered from an earlier update keeps the drag going after the finger has left
        // the button.
        if (!touched && hydraulicsTouchSlot < 0)
            return;
        Track();
        if (touched || CTouchControls::IsTouchDown(hydraulicsTouchSlot))
            return;
        // On lifting, the lean springs back unless it has been locked.
        if (!leanLocked)
            leanDirection = 0;
    }
    hydraulicsTracking = hydraulicsMoved = 0;
    hydraulicsTouchSlot = -1;
}

// Turns the finger's position around the button's centre into one of eight lean directions and
// locks the lean when the angle is held long enough.
void CHydraulicsButton::Track()
{
    const bool touched = IsTouched(nullptr);
    // Slot and centre are captured once per touch, so the angle keeps a fixed origin even if
    // screenRect changes later.
    if (!hydraulicsTracking) {
        hydraulicsTouchSlot = touchIndex;
        leanCentre = Centre(screenRect);
        hydraulicsTracking = 1;
    }
    const CVec2 delta = CTouchControls::GetTouchDelta(hydraulicsTouchSlot);
    // Stays set for the rest of the touch, so returning to the starting point does not stop the
    // tracking.
    if (std::fabs(delta.x) > 2.5f || std::fabs(delta.y) > 2.5f)
        hydraulicsMoved = 1;
    // A finger resting on the button gives no direction yet, which keeps taps from causing a lean.
    if (touched && !hydraulicsMoved)
        return;
    leanTouch = CTouchControls::GetTouchPosition(hydraulicsTouchSlot);
    // Degrees measured from straight down: left is 90, up is 180 and right is -90. A finger 10
    // right of and 10 above the centre gives -135, which is direction 6.
    const float d = std::atan2(-(leanTouch.x - leanCentre.x), leanTouch.y - leanCentre.y) * 180.0f / kPi;
    // Any change of angle restarts the count. It adds timeStep / 50, so the lock comes after more
    // than 100 units of timeStep.
    if (d == hydraulicsLastAngle) {
        hydraulicsStillTime += CFrameClock::timeStep / 50.0f;
        if (hydraulicsStillTime > 2.0f)
            leanLocked = 1;
    } else {
        hydraulicsLastAngle = d;
        hydraulicsStillTime = 0.0f;
    }
    // Eight sectors of 45 degrees, with up split across the jump from 180 to -180. An angle
    // exactly on a border matches no branch and leaves the previous direction in place.
    if (d > -22.5f && d < 22.5f)
        leanDirection = 2;
    else if (d > 22.5f && d < 67.5f)
        leanDirection = 7;
    else if (d > 67.5f && d < 112.5f)
        leanDirection = 3;
    else if (d > 112.5f && d < 157.5f)
        leanDirection = 5;
    else if (d > 157.5f || d < -157.5f)
        leanDirection = 1;
    else if (d > -157.5f && d < -112.5f)
        leanDirection = 6;
    else if (d > -112.5f && d < -67.5f)
        leanDirection = 4;
    else if (d > -67.5f && d < -22.5f)
        leanDirection = 8;
}

void CHydraulicsButton::Draw()
{
    if (!shown)
        return;
    CTouchButton::Draw();
    if (!leanLocked)
        return;
    // r refers to screenRect itself, so these lines alter the widget's rect, and each one measures
    // what the lines before it left. A width of 100 starting at 0 ends up running from 25 to
    // 81.25.
    CWidgetRect& r = screenRect;
    r.left += 0.25f * Width(r);
    r.bottom -= 0.25f * Height(r);
    r.right -= 0.25f * Width(r);
    r.top += 0.25f * Height(r);
    DrawSprite(lockSprite, r, CColourRgba(255, 255, 255, colour.a));
}

// ---- Sprint and swim ----

float SprintEnergyUsed(float current)
{
    // Returns the spent share of energy, 0 when full and 1 when empty. Without a player ped the
    // caller's value comes back, so the button's fill stays as it was.
    const CPedEntity* ped = CPlayerRecord::GetPed(-1);
    if (!ped)
        return current;
    const float energy = ped->playerData ? ped->playerData->statValue7 : 0.0f;
    // Energy may go down to -150, so both terms are shifted by 150. With a maximum of 850 and
    // energy at 350 the result is 1 - 500 / 1000 = 0.5.
    return std::clamp(1.0f - (energy + 150.0f) / (CStatTracker::GetAbilityModifier(7) + 150.0f), 0.0f, 1.0f);
}

CSprintButton::CSprintButton(const char* textureName, const CLayoutPosition& layout)
    : CTouchButton(textureName, layout, 1, WF_ANY_TOUCH, kSprint)
{
    SetFillTexture("sprint", 0.12f, 0.88f);
}

void CSprintButton::Update()
{
    CTouchButton::Update();
    fillAmount = SprintEnergyUsed(fillAmount);
}

bool CSprintButton::IsDoubleTapped()
{
    // Once the jump action is bound, its release stands in for the double tap and taps on the
    // button are no longer consulted.
    if (CInputDevices::IsActionBound(kJump))
        return CInputDevices::IsActionJustReleased(kJump);
    return CTouchButton::IsDoubleTapped();
}

void CSprintButton::DrawInlineIcon(const char* token, uint8_t alpha, float x, float y, float size)
{
    // A bound sprint action shows its own icon in the text; the button's picture is the fallback.
    if (CInputDevices::IsActionBound(kSprint)) {
        CInputDevices::DrawActionIcon(token, kSprint, alpha, 0, x, y, size);
        return;
    }
    CTouchButton::DrawInlineIcon(token, alpha, x, y, size);
}

CSwimButton::CSwimButton(const char* textureName, const CLayoutPosition& layout)
    : CTouchButton(textureName, layout, 1, WF_ANY_TOUCH, kSprint)
{
    SetFillTexture("hud_swim", 0.25f, 0.8f);
}

// Uses the same energy reading as the sprint button, so the two fills agree when one replaces the
// other.
void CSwimButton::Update()
{
    CTouchButton::Update();
    fillAmount = SprintEnergyUsed(fillAmount);
}
