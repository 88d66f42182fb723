/*
 * Draws the HUD panels made of dark rows of text, and the roulette disc. Values come in through
 * setters or are read from the on-screen counters; Update settles visibility and fade, and Draw
 * does nothing at alpha 0. A panel's Draw derives its row height from the screen rectangle and
 * lets ShrinkTo lower the text scale until the texts fit, the scale being state of the text
 * renderer that all panels share. The wager panel also positions the menu arrows and the disc, so
 * their place depends on its Draw.
 */
#include "Code/hud/widgets/PanelWidgets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "Code/gameplay/OnscreenCounters.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/render/SceneUtils.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"

namespace {

constexpr int32_t kGangPanel = 105;
constexpr int32_t kMenuUpWidget = 58;
constexpr int32_t kMenuDownWidget = 59;
constexpr int32_t kMenuLeftWidget = 60;
constexpr int32_t kMenuRightWidget = 61;
constexpr int32_t kRouletteWidget = 184;
const CColourRgba kBlue(93, 142, 190, 255);
const CColourRgba kMoneyGreen(0, 103, 0, 255);

float Width(const CWidgetRect& r) { return r.right - r.left; }
float Height(const CWidgetRect& r) { return r.bottom - r.top; }

CColourRgba Alpha(CColourRgba c, uint8_t a) { return CColourRgba(c.r, c.g, c.b, a); }

// Looks only at the thread that activeList points to. The terminator falls within the eight
// compared characters for the names used here, so they must match in full; an empty list matches
// nothing.
bool RunningScript(const char* name)
{
    const CScriptThread* t = CScriptEngine::activeList;
    return t && std::strncmp(t->name, name, 8) == 0;
}

// A dark row: black, full alpha along the top edge and `bottom` of it along the bottom edge.
void RowBox(float left, float top, float right, float bottom, uint8_t a, float bottomShare = 128.0f / 255.0f)
{
    const CColourRgba high(0, 0, 0, a), low(0, 0, 0, static_cast<uint8_t>(bottomShare * a));
    CScreenSprite::DrawRectGradient(left, bottom, right, top, low, low, high, high);
}

// The text renderer keeps its settings between draws, so a panel has to set them anew. Alignment
// and scale are left out here and are up to the caller.
void PanelTextStyle(uint8_t a)
{
    CTextRenderer::SetBox(0, 0);
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::SetTypeface(2);
    CTextRenderer::SetRightWrapLimit(0.0f);
    CTextRenderer::SetOutlineSize(0);
    CTextRenderer::SetWrapLimit(static_cast<float>(renderWidth));
    CTextRenderer::SetTextColour(CColourRgba(255, 255, 255, a));
    CTextRenderer::SetShadowColour(CColourRgba(0, 0, 0, a));
}

// Shrinks the current scale so that a text fits a width.
void ShrinkTo(const uint16_t* text, float width)
{
    // Never enlarges, so calls in a row leave the scale that suits the tightest text. At scale 2 a
    // text of 400 pixels for a width of 300 gives 1.5. An empty text or a width of 0 changes
    // nothing.
    const float measured = CTextRenderer::MeasureWidth(text, 1, 0);
    if (measured > width && measured > 0.0f && width > 0.0f)
        CTextRenderer::SetTextScale(CTextRenderer::current.scaleY * width / measured);
}

// AsciiToWide gets no size, so the text has to fit 64 units with its terminator; the buffers
// passed in here hold at most 48.
void DrawAscii(const char* text, float x, float y)
{
    uint16_t wide[64];
    AsciiToWide(text, wide);
    CTextRenderer::DrawString(wide, x, y);
}

void ShrinkToAscii(const char* text, float width)
{
    uint16_t wide[64];
    AsciiToWide(text, wide);
    ShrinkTo(wide, width);
}

// Both an empty key and DUMMY in any letter case mean that there is nothing to look up.
bool KeySet(const char* key) { return key[0] && strcasecmp(key, "DUMMY") != 0; }

// Copies the keys, so the caller's strings need not outlive the call. A null becomes an empty key
// and one that is too long is cut.
void StoreRow(PanelRow& r, int32_t number, int32_t number2, int32_t kind, const char* key, const char* valueKey)
{
    std::snprintf(r.rowKey, sizeof r.rowKey, "%s", key ? key : "");
    std::snprintf(r.rowValueKey, sizeof r.rowValueKey, "%s", valueKey ? valueKey : "");
    r.rowNumber = number;
    r.rowNumber2 = number2;
    r.rowKind = kind;
}

// A key field of at most 10 characters that may lack its terminator, as a terminated text.
struct BoundedKey {
    char text[11] = {};
    explicit BoundedKey(const char (&key)[10]) { std::memcpy(text, key, sizeof key); }
};

// The gym counter's number as the text of a key; null for other numbers.
const char* GymKey(int32_t number)
{
    // Only exact numbers match: 100 gives GYM1_11, 105 gives nothing.
    static constexpr struct {
        int32_t number;
        const char* key;
    } kGym[] = {{20, "GYM1_26"},  {30, "GYM1_27"},  {40, "GYM1_8"},   {50, "GYM1_29"},  {60, "GYM1_9"},
                {70, "GYM1_31"},  {80, "GYM1_10"},  {90, "GYM1_33"},  {100, "GYM1_11"}, {110, "GYM1_35"},
                {120, "GYM1_12"}, {160, "GYM1_13"}, {200, "GYM1_14"}, {240, "GYM1_15"}, {280, "GYM1_16"},
                {320, "GYM1_17"}};
    for (const auto& g : kGym)
        if (g.number == number)
            return g.key;
    return nullptr;
}

void FormatMoneyOrNumber(char* out, size_t size, int32_t kind, int32_t number)
{
    std::snprintf(out, size, kind == 1 ? "$~1~%d" : "%d", number);
}

} // namespace

int32_t CountPanelRows(const PanelRow* rows, int32_t count)
{
    // Counts the set keys, not the last used position. The panels then draw rows 0 to n - 1, so
    // rows have to be filled from 0 without gaps.
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i)
        n += KeySet(rows[i].rowKey) ? 1 : 0;
    return n;
}

// ---- Timers ----

CTouchTimersPanel::CTouchTimersPanel(const CLayoutPosition& layout)
    : CTouchWidget(nullptr, layout, WF_LIVE_WHEN_LOCKED, 0)
{
}

void CTouchTimersPanel::Update()
{
    if (CHudDisplay::playerInfoHeld)
        isEnabled = 0;
    const CTouchWidget* gang = CTouchControls::widgets[kGangPanel];
    // Gives way to the gang panel as soon as the two overlap sideways: a right edge at 500 against
    // its left edge at 480 hides the timers.
    if (gang && gang->isEnabled && screenRect.right > gang->screenRect.left)
        isEnabled = 0;
    // Reloading the position on each Update undoes the gym placement below once the gym script is
    // no longer the active one. The base Update comes afterwards and so runs with the final
    // layoutRect.
    if (const CLayoutPosition* p = CTouchControls::FindLayoutPosition("MISSION_TIMERS"))
        layoutRect = *p;
    if (RunningScript("gymls") || RunningScript("gymbike") || RunningScript("gymdumb")) {
        layoutRect.x = layoutRect.halfWidth + 10.0f;
        layoutRect.y = layoutRect.halfHeight + 10.0f;
    }
    CTouchWidget::Update();
    FadeStep();
}

// Fills the rows from the front, timer first and then the shown counters in table order, and
// returns how many are in use. A row with an empty value is what tells Draw to paint a bar.
int32_t CTouchTimersPanel::BuildRows(Row rows[kMaxRows])
{
    int32_t n = 0;
    // Hands out the next row with defaults. It does not check the limit itself: the timer takes
    // the first row, and the counter loop tests n before each call.
    auto next = [&]() -> Row& {
        Row& r = rows[n++];
        r.label[0] = 0;
        r.value[0] = 0;
        r.labelColour = r.barColour = CColourRgba(255, 255, 255, 255);
        r.percent = 0;
        return r;
    };
    const COnscreenTimerRecord& timer = COnscreenCounters::timer;
    if (timer.shown && timer.key[0]) {
        Row& r = next();
        WideStrCopyBounded(r.label, CTextTable::Lookup(BoundedKey(timer.key).text), 256);
        // One byte more than the field and filled with zeros, so a text without a terminator still
        // ends.
        char text[sizeof timer.text + 1] = {};
        std::memcpy(text, timer.text, sizeof timer.text);
        AsciiToWide(text, r.value);
    }
    for (const COnscreenCounterRecord& c : COnscreenCounters::counters) {
        if (!c.shown || n >= kMaxRows)
            continue;
        Row& r = next();
        const BoundedKey key(c.key);
        if (key.text[0]) {
            WideStrCopyBounded(r.label, CTextTable::Lookup(key.text), 256);
            r.labelColour = CHudColours::GetColour(c.colour);
        }
        char text[sizeof c.text + 1] = {};
        std::memcpy(text, c.text, sizeof c.text);
        // A bar counter keeps its value empty and passes its number as a percentage; the counter's
        // colour goes to the bar too.
        if (c.displayType == 1) {
            r.percent = std::atoi(text);
            r.barColour = CHudColours::GetColour(c.colour);
        } else if (std::strcmp(key.text, "GYM1_72") == 0) {
            if (const char* gym = GymKey(std::atoi(text)))
                WideStrCopyBounded(r.value, CTextTable::Lookup(gym), 64);
        } else {
            AsciiToWide(text, r.value);
        }
    }
    return n;
}

void CTouchTimersPanel::Draw()
{
    const uint8_t a = colour.a;
    if (a == 0)
        return;
    Row rows[kMaxRows];
    const int32_t n = BuildRows(rows);
    if (n == 0)
        return;
    const CWidgetRect& rect = screenRect;
    const float w = Width(rect);
    // Three rows share the height less two 1 pixel gaps: 92 pixels give rows of 30. A fourth row
    // would begin just below the rectangle.
    const float c = (Height(rect) - 2.0f) / 3.0f;
    PanelTextStyle(a);
    CTextRenderer::SetTextScale(0.0325f * c);
    // All rows are measured before the first is drawn, so they share one scale.
    for (int32_t k = 0; k < n; ++k) {
        ShrinkTo(rows[k].label, 0.55f * w);
        ShrinkTo(rows[k].value, 0.425f * w);
    }
    const float e = 0.03f * w;
    for (int32_t k = 0; k < n; ++k) {
        const Row& r = rows[k];
        const float top = rect.top + static_cast<float>(k) * (c + 1.0f);
        RowBox(rect.left, top, rect.right, top + c, a);
        const float y = top + 0.5f * c - 0.5f * CTextRenderer::GetLineHeight();
        CTextRenderer::SetAlignment(1);
        CTextRenderer::SetTextColour(
            Alpha(r.labelColour, static_cast<uint8_t>(r.labelColour.a * a / 255)));
        CTextRenderer::SetShadowColour(CColourRgba(0, 0, 0, a));
        CTextRenderer::DrawString(r.label, rect.left + e, y);
        if (r.value[0]) {
            CTextRenderer::SetAlignment(2);
            CTextRenderer::SetTextColour(Alpha(kBlue, a));
            CTextRenderer::DrawString(r.value, rect.right - e, y);
        } else {
            // Bar sizes are cut to whole pixels: a panel 210 pixels wide with rows of 30 gives a
            // bar of 81 by 17.
            const float barWidth = static_cast<float>(static_cast<int32_t>(0.39f * w));
            const float barHeight = static_cast<float>(static_cast<int32_t>(0.575f * c));
            CScreenSprite::DrawPercentBar(barWidth, barHeight, 0.0f, false, true, r.barColour, r.barColour,
                                          rect.right - 0.5f * e - barWidth, top + 0.225f * c,
                                          static_cast<float>(r.percent));
        }
    }
}

// ---- Race ----

CTouchRacePanel::CTouchRacePanel(const CLayoutPosition& layout) : CTouchWidget(nullptr, layout, 0, 0) {}

// The values arrive as floats and lose their fraction. With 0 laps Draw leaves out the lap row.
void CTouchRacePanel::SetParams2(float lap, float laps)
{
    raceLap = static_cast<int32_t>(lap);
    raceLaps = static_cast<int32_t>(laps);
}

void CTouchRacePanel::SetParams3(float position, float racers, float time)
{
    racePosition = static_cast<int32_t>(position);
    raceRacers = static_cast<int32_t>(racers);
    raceTime = static_cast<int32_t>(time);
}

void CTouchRacePanel::Update()
{
    if (CHudDisplay::playerInfoHeld)
        isEnabled = 0;
    CTouchWidget::Update();
    FadeStep();
}

void CTouchRacePanel::Draw()
{
    const uint8_t a = colour.a;
    if (a == 0)
        return;
    const CWidgetRect& rect = screenRect;
    const float w = Width(rect);
    const float d = (Height(rect) - 2.0f) / 3.0f;
    PanelTextStyle(a);
    CTextRenderer::SetAlignment(1);
    CTextRenderer::SetTextScale(0.0325f * d);
    // The lap label is measured even when its row is not shown, so the labels settle on one scale
    // that does not depend on the number of laps.
    for (const char* key : {"RAC_PTN", "RAC_LAP", "RAC_TIM"})
        ShrinkTo(CTextTable::Lookup(key), 0.6125f * w);
    // Values shrink one by one below, so the label scale is kept here and restored for each row.
    const float g = CTextRenderer::current.scaleY;

    struct Line {
        const char* key;
        char value[48];
    } lines[3];
    // Rows are collected first, so the time moves up to second place when there are no laps.
    int32_t n = 0;
    lines[n].key = "RAC_PTN";
    std::snprintf(lines[n++].value, sizeof lines[0].value, "~f~%d~w~/%d", racePosition, raceRacers);
    if (raceLaps != 0) {
        lines[n].key = "RAC_LAP";
        std::snprintf(lines[n++].value, sizeof lines[0].value, "~f~%d~w~/%d", raceLap, raceLaps);
    }
    lines[n].key = "RAC_TIM";
    // The time is in seconds: 125 gives 2:05.
    std::snprintf(lines[n++].value, sizeof lines[0].value, "%d:%.2d", raceTime / 60, raceTime % 60);

    for (int32_t k = 0; k < n; ++k) {
        const float top = rect.top + static_cast<float>(k) * (d + 1.0f);
        RowBox(rect.left, top, rect.right, top + d, a);
        CTextRenderer::SetTextScale(g);
        const float y = top + 0.5f * d - 0.5f * CTextRenderer::GetLineHeight();
        CTextRenderer::SetAlignment(1);
        CTextRenderer::DrawString(CTextTable::Lookup(lines[k].key), rect.left + 0.03f * w, y);
        ShrinkToAscii(lines[k].value, 0.275f * w);
        CTextRenderer::SetAlignment(2);
        DrawAscii(lines[k].value, rect.right - 0.03f * w, y);
    }
}

// ---- Save notice ----

CTouchSaveNotice::CTouchSaveNotice(const CLayoutPosition& layout)
    : CTouchWidget(nullptr, layout, WF_LIVE_WHEN_LOCKED, 0)
{
}

void CTouchSaveNotice::OnGameSaved()
{
    // The tag check makes the cast valid, since the slot could hold a widget of another type.
    // Without the notice in its slot the call does nothing; a second save during the countdown
    // starts it again in full.
    CTouchWidget* w = CTouchControls::GetWidget(kWidgetId);
    if (w && std::strcmp(w->GetTypeTag(), "Save Notify") == 0)
        static_cast<CTouchSaveNotice*>(w)->countdown = kShowSeconds;
}

void CTouchSaveNotice::Update()
{
    CTouchWidget::Update();
    // Runs down by the frame time and stops at 0. While time is left the notice is switched on
    // after each base Update and before the fade step.
    countdown = std::max(countdown - static_cast<float>(CTouchControls::frameTime), 0.0f);
    if (countdown > 0.0f)
        isEnabled = 1;
    FadeStep();
}

void CTouchSaveNotice::Draw()
{
    const uint8_t a = colour.a;
    if (a == 0)
        return;
    const CWidgetRect& rect = screenRect;
    RowBox(rect.left, rect.top, rect.right, rect.bottom, a, 0.5f);
    const float screenW = static_cast<float>(renderWidth);
    CTextRenderer::SetBox(0, 0);
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::SetTypeface(1);
    CTextRenderer::SetAlignment(0);
    CTextRenderer::SetRightWrapLimit(0.0f);
    CTextRenderer::SetOutlineSize(0);
    CTextRenderer::SetTextColour(CColourRgba(255, 255, 255, a));
    CTextRenderer::SetShadowColour(CColourRgba(0, 0, 0, a));
    CTextRenderer::SetWrapLimit(screenW);
    CTextRenderer::SetCentreWidth(screenW);
    CTextRenderer::SetTextScale(0.0325f * Height(rect));
    const uint16_t* text = CTextTable::Lookup("SAV_GAM");
    ShrinkTo(text, 0.875f * Width(rect));
    CTextRenderer::DrawString(text, 0.5f * (rect.left + rect.right),
                              0.5f * (rect.top + rect.bottom) - 0.5f * CTextRenderer::GetLineHeight());
}

// ---- Race results ----

CTouchRaceResultsPanel::CTouchRaceResultsPanel(const CLayoutPosition& layout)
    : CTouchWidget(nullptr, layout, WF_LIVE_WHEN_LOCKED, 0)
{
}

void CTouchRaceResultsPanel::SetResultRow(int32_t row, int32_t number, int32_t number2, int32_t kind,
                                          const char* key, const char* valueKey)
{
    if (row >= 0 && row < kRows)
        StoreRow(panelRows[row], number, number2, kind, key, valueKey);
}

void CTouchRaceResultsPanel::Update()
{
    CTouchWidget::Update();
    FadeStep();
}

void CTouchRaceResultsPanel::Draw()
{
    const uint8_t a = colour.a;
    const int32_t n = CountPanelRows(panelRows, kRows);
    if (a == 0 || n == 0)
        return;
    const CWidgetRect& rect = screenRect;
    const float w = Width(rect);
    // The title takes 1.5 and five rows take 5 of the 6.5 units, with a 1 pixel gap before each
    // row. For 5 rows in 200 pixels b is 195 / 6.5 = 30, and 45 + 5 * 31 = 200. Fewer rows leave
    // the bottom of the rectangle free.
    const float b = (Height(rect) - static_cast<float>(n)) / 6.5f;
    PanelTextStyle(a);
    CTextRenderer::SetAlignment(1);

    const float titleHeight = 1.5f * b;
    RowBox(rect.left, rect.top, rect.right, rect.top + titleHeight, a);
    CTextRenderer::SetAlignment(0);
    CTextRenderer::SetTypeface(0);
    CTextRenderer::SetTextColour(CColourRgba(255, 255, 255, a));
    CTextRenderer::SetTextScale(0.0325f * titleHeight);
    const uint16_t* title = CTextTable::Lookup(panelTitleKey);
    ShrinkTo(title, 0.875f * w);
    CTextRenderer::DrawString(title, 0.5f * (rect.left + rect.right),
                              rect.top + 0.5f * titleHeight - 0.5f * CTextRenderer::GetLineHeight());

    // Leaves the title's typeface and scale behind; the rows begin at their own scale, which then
    // shrinks in one pass over all of them.
    CTextRenderer::SetTypeface(2);
    CTextRenderer::SetTextScale(0.021f * b);
    for (int32_t i = 0; i < n; ++i) {
        const PanelRow& r = panelRows[i];
        if (r.rowKey[0])
            ShrinkTo(CTextTable::Lookup(r.rowKey), 0.625f * w);
        char value[48];
        FormatMoneyOrNumber(value, sizeof value, r.rowKind, r.rowNumber);
        ShrinkToAscii(value, 0.25f * w);
    }
    float top = rect.top + titleHeight + 1.0f;
    for (int32_t i = 0; i < n; ++i, top += b + 1.0f) {
        const PanelRow& r = panelRows[i];
        RowBox(rect.left, top, rect.right, top + b, a);
        const float y = top + 0.5f * b - 0.5f * CTextRenderer::GetLineHeight();
        CTextRenderer::SetAlignment(1);
        CTextRenderer::SetTextColour(CColourRgba(255, 255, 255, a));
        CTextRenderer::DrawString(CTextTable::Lookup(r.rowKey), rect.left + 0.03f * w, y);
        char value[48];
        if (r.rowKind == 1) {
            FormatMoneyOrNumber(value, sizeof value, 1, r.rowNumber);
            CTextRenderer::SetTextColour(Alpha(kMoneyGreen, a));
        } else {
            // Outside money, a second number of 1 marks the first as seconds: 125 reads 2:05 with
            // it and 125 without.
            if (r.rowNumber2 == 1)
                std::snprintf(value, sizeof value, "%d:%.2d", r.rowNumber / 60, r.rowNumber % 60);
            else
                std::snprintf(value, sizeof value, "%d", r.rowNumber);
            CTextRenderer::SetTextColour(Alpha(kBlue, a));
        }
        CTextRenderer::SetAlignment(2);
        DrawAscii(value, rect.right - 0.03f * w, y);
    }
}

// ---- Pool ----

CTouchPoolPanel::CTouchPoolPanel(const CLayoutPosition& layout) : CTouchWidget(nullptr, layout, WF_LIVE_WHEN_LOCKED, 0)
{
}

// Only texts are shown here, so the numbers and the kind are dropped and stored as 0.
void CTouchPoolPanel::SetResultRow(int32_t row, int32_t, int32_t, int32_t, const char* key, const char* valueKey)
{
    if (row >= 0 && row < kRows)
        StoreRow(panelRows[row], 0, 0, 0, key, valueKey);
}

void CTouchPoolPanel::Update()
{
    CTouchWidget::Update();
    FadeStep();
}

void CTouchPoolPanel::Draw()
{
    const uint8_t a = colour.a;
    const int32_t n = CountPanelRows(panelRows, kRows);
    if (a == 0 || n == 0)
        return;
    const CWidgetRect& rect = screenRect;
    const float w = Width(rect);
    const float b = (Height(rect) - 1.0f) / 2.0f;
    PanelTextStyle(a);
    CTextRenderer::SetCentreWidth(static_cast<float>(renderWidth));
    CTextRenderer::SetTextScale(0.0325f * b);
    for (int32_t i = 0; i < n; ++i) {
        const PanelRow& r = panelRows[i];
        // With a value, label and value get a column each; without one the label has the row to
        // itself and may take 90% of the width. One scale still serves all rows.
        const bool valued = KeySet(r.rowValueKey);
        const float room = valued ? 0.425f * w : 0.9f * w;
        if (KeySet(r.rowKey))
            ShrinkTo(CTextTable::Lookup(r.rowKey), room);
        if (valued)
            ShrinkTo(CTextTable::Lookup(r.rowValueKey), room);
    }
    float top = rect.top;
    for (int32_t i = 0; i < n; ++i, top += b + 1.0f) {
        const PanelRow& r = panelRows[i];
        RowBox(rect.left, top, rect.right, top + b, a);
        const float y = top + 0.5f * b - 0.5f * CTextRenderer::GetLineHeight();
        if (KeySet(r.rowValueKey)) {
            CTextRenderer::SetAlignment(1);
            CTextRenderer::SetTextColour(CColourRgba(255, 255, 255, a));
            CTextRenderer::DrawString(CTextTable::Lookup(r.rowKey), rect.left + 0.03f * w, y);
            CTextRenderer::SetAlignment(2);
            CTextRenderer::SetTextColour(Alpha(kBlue, a));
            CTextRenderer::DrawString(CTextTable::Lookup(r.rowValueKey), rect.right - 0.03f * w, y);
        } else {
            CTextRenderer::SetAlignment(0);
            CTextRenderer::SetTextColour(Alpha(kBlue, a));
            CTextRenderer::DrawString(CTextTable::Lookup(r.rowKey), 0.5f * (rect.left + rect.right), y);
        }
    }
}

// ---- Wager ----

CTouchWagerPanel::CTouchWagerPanel(const CLayoutPosition& layout)
    : CTouchWidget(nullptr, layout, WF_LIVE_WHEN_LOCKED, 0)
{
}

void CTouchWagerPanel::SetResultRow(int32_t row, int32_t number, int32_t number2, int32_t kind, const char* key,
                                    const char* valueKey)
{
    if (row >= 0 && row < kRows)
        StoreRow(panelRows[row], number, number2, kind, key, valueKey);
}

void CTouchWagerPanel::Update()
{
    CTouchWidget::Update();
    FadeStep();
}

void CTouchWagerPanel::Draw()
{
    const uint8_t a = colour.a;
    const int32_t n = CountPanelRows(panelRows, kRows);
    if (a == 0 || n == 0)
        return;
    const CWidgetRect& rect = screenRect;
    const float w = Width(rect);
    // 5.25 units hold the title (1.25) and four rows. For four rows in 214 pixels c is 210 / 5.25
    // = 40, and 50 + 4 * 41 = 214.
    const float c = (Height(rect) - static_cast<float>(n)) / 5.25f;
    PanelTextStyle(a);
    CTextRenderer::SetAlignment(1);
    CTextRenderer::SetTextScale(0.0175f * c);

    // The value line of a row: its value key's text, two numbers, or the number (as money for kind 1).
    auto valueText = [](const PanelRow& r, uint16_t* out) {
        char text[48];
        if (!r.rowKey[0] || strcasecmp(r.rowValueKey, "DUMMY") == 0) {
            FormatMoneyOrNumber(text, sizeof text, r.rowKind, r.rowNumber);
        } else if (std::strcmp(r.rowValueKey, "BJ_OR2") == 0) {
            std::snprintf(text, sizeof text, "%d/%d", r.rowNumber, r.rowNumber2);
        } else {
            // This text is wide already, so it skips the conversion; `out` must hold 256 units.
            WideStrCopyBounded(out, CTextTable::Lookup(r.rowValueKey), 256);
            return;
        }
        AsciiToWide(text, out);
    };
    uint16_t value[256];
    for (int32_t i = 0; i < n; ++i) {
        ShrinkTo(CTextTable::Lookup(panelRows[i].rowKey), 0.865f * w);
        valueText(panelRows[i], value);
        ShrinkTo(value, 0.865f * w);
    }

    // The panel is built upwards from here: b is the bottom edge of what comes next. With few rows
    // the free space is thus above the title, which stays next to the first row.
    float b = rect.bottom;
    if (showButtons) {
        // With c at 40 the strip is 100 high, the margin 5 and an arrow 42.5 wide. Two arrows and
        // three margins fill the height exactly, 2 * 42.5 + 3 * 5 = 100, and the disc in the
        // middle has a diameter of 85.
        const float S = 2.5f * c, top = b - S;
        RowBox(rect.left, top, rect.right, b, a);
        const float m = 0.05f * S, t = 0.425f * S;
        const float mx = 0.5f * (rect.left + rect.right), my = 0.5f * (top + b);
        // Moves widgets that live in their own slots. They are placed on each Draw, so not while
        // the panel is invisible or has no rows; a missing one is skipped.
        auto place = [](int32_t id, float left, float bottom, float right, float rectTop) {
            if (CTouchWidget* widget = CTouchControls::GetWidget(id))
                widget->SetScreenRect(CWidgetRect{left, bottom, right, rectTop});
        };
        place(kMenuLeftWidget, rect.left + m, my + 0.5f * t, rect.left + m + t, my - 0.5f * t);
        place(kMenuRightWidget, rect.right - m - t, my + 0.5f * t, rect.right - m, my - 0.5f * t);
        place(kMenuUpWidget, mx - 0.5f * t, top + m + t, mx + 0.5f * t, top + m);
        place(kMenuDownWidget, mx - 0.5f * t, b - m, mx + 0.5f * t, b - m - t);
        const float disc = 0.425f * S;
        place(kRouletteWidget, mx - disc, my + disc, mx + disc, my - disc);
        b = top;
    }
    const float left = rect.left + 0.0675f * w;
    // Last row first, because the drawing climbs; on screen row 0 still ends up at the top.
    for (int32_t i = n - 1; i >= 0; --i) {
        const PanelRow& r = panelRows[i];
        RowBox(rect.left, b - c, rect.right, b, a);
        const float middle = b - 0.5f * c;
        const float line = CTextRenderer::GetLineHeight();
        CTextRenderer::SetTextColour(CColourRgba(255, 255, 255, a));
        // The two lines lie evenly around the middle with half a line between them: at a line
        // height of 12 they run from -15 to -3 and from 3 to 15.
        CTextRenderer::DrawString(CTextTable::Lookup(r.rowKey), left, middle - 1.25f * line);
        valueText(r, value);
        const CColourRgba valueColour =
            r.rowKind == 1 ? kMoneyGreen : r.rowKind == 2 ? kBlue : CColourRgba(255, 255, 255, 255);
        CTextRenderer::SetTextColour(Alpha(valueColour, a));
        CTextRenderer::DrawString(value, left, middle + 0.25f * line);
        b -= c + 1.0f;
    }
    // The title comes last, as it changes typeface and scale; drawn earlier it would spoil the
    // common scale of the rows.
    const float titleHeight = 1.25f * c;
    RowBox(rect.left, b - titleHeight, rect.right, b, a);
    CTextRenderer::SetTypeface(0);
    CTextRenderer::SetTextColour(CColourRgba(255, 255, 255, a));
    CTextRenderer::SetTextScale(0.0325f * titleHeight);
    const uint16_t* title = CTextTable::Lookup(panelTitleKey);
    ShrinkTo(title, 0.875f * w);
    CTextRenderer::DrawString(title, left, b - 0.5f * titleHeight - 0.5f * CTextRenderer::GetLineHeight());
}

// ---- Roulette disc ----

CTouchRouletteSpin::CTouchRouletteSpin()
    : CTouchWidget(nullptr, CLayoutPosition{0.0f, 0.0f, 10.0f, 10.0f}, WF_LIVE_WHEN_LOCKED | WF_LATE_DRAW, 0)
{
    // Gives the disc a texture before the first SetParams2. The rectangle passed to the base is
    // only a start, as the wager panel's Draw sets the real one.
    SetTexture(discSprite, "roulred", true);
}

CTouchRouletteSpin::~CTouchRouletteSpin() { discSprite.Release(); }

void CTouchRouletteSpin::SetParams2(float discColour, float number)
{
    // Colours other than 1 to 3 keep the present texture, while the number changes in any case.
    const int32_t c = static_cast<int32_t>(discColour);
    if (c == 1)
        SetTexture(discSprite, "roulbla", true);
    else if (c == 2)
        SetTexture(discSprite, "roulred", true);
    else if (c == 3)
        SetTexture(discSprite, "roulgre", true);
    discNumber = static_cast<int32_t>(number);
}

void CTouchRouletteSpin::Update()
{
    CTouchWidget::Update();
    FadeStep();
}

void CTouchRouletteSpin::Draw()
{
    const uint8_t a = colour.a;
    if (a == 0)
        return;
    const CWidgetRect& rect = screenRect;
    // Without a texture the number is still drawn. The sprite takes the widget colour with its
    // alpha and so fades with it.
    if (discSprite.texture)
        discSprite.Draw(CScreenRect{rect.left, rect.bottom, rect.right, rect.top}, colour);
    CTextRenderer::SetBox(0, 0);
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::SetTypeface(2);
    CTextRenderer::SetOutlineSize(0);
    CTextRenderer::SetRightWrapLimit(0.0f);
    CTextRenderer::SetAlignment(0);
    CTextRenderer::SetTextColour(CColourRgba(255, 255, 255, a));
    CTextRenderer::SetTextScale(0.0175f * Height(rect));
    char number[16];
    std::snprintf(number, sizeof number, "%d", discNumber);
    DrawAscii(number, 0.5f * (rect.left + rect.right),
              0.5f * (rect.top + rect.bottom) - 0.5f * CTextRenderer::GetLineHeight());
}
