/*
 * Keeps a scrolling list of text rows and draws it clipped to its widget rectangle. Update places
 * the rows from the current scroll, then turns keys, stick, drag and wheel into a new scroll and
 * selection, so a change of scroll reaches the row positions on the next Update. Drawing, touch
 * selection and fading read those positions through RowTop. The text list draws its texts in a
 * second pass over the row backgrounds and keeps its scroll in a static that outlives the widget.
 */
#include "Code/hud/widgets/ListWidgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/SceneUtils.h"

namespace {

constexpr int32_t kMenuDown = 60;
constexpr int32_t kMenuUp = 61;
constexpr int32_t kPedMoveY = 31;
constexpr int32_t kKeyArrowUp = 79;
constexpr int32_t kKeyArrowDown = 80;
constexpr float kKeyRepeat = 0.25f;

float ScreenW() { return static_cast<float>(renderWidth); }
float ScreenH() { return static_cast<float>(renderHeight); }
float ListWidth(const CWidgetRect& r) { return r.right - r.left; }
float ListHeight(const CWidgetRect& r) { return r.bottom - r.top; }

// Multiplies three opacities: 192 at fade 0.5 under a widget alpha of 255 gives 96. The clamp
// keeps the float within what a uint8_t can hold before the cast.
uint8_t Scaled(uint8_t alpha, float fade, uint8_t widgetAlpha)
{
    return static_cast<uint8_t>(std::clamp(static_cast<float>(alpha) * fade * widgetAlpha / 255.0f, 0.0f, 255.0f));
}

CColourRgba WithAlpha(CColourRgba c, float fade, uint8_t widgetAlpha)
{
    return CColourRgba(c.r, c.g, c.b, Scaled(c.a, fade, widgetAlpha));
}

// Writes one scissor command, its four integers in this fixed order. Without a queue nothing
// happens, and a queue that is not threaded is processed at once.
void AppendScissor(int32_t left, int32_t top, int32_t width, int32_t height)
{
    RenderQueue* q = gRenderQueue;
    if (!q)
        return;
    q->Begin(rqTargetScissor);
    q->PutI32(left);
    q->PutI32(top);
    q->PutI32(width);
    q->PutI32(height);
    q->Commit();
    if (!q->threaded)
        RenderQueue::Process(q);
}

} // namespace

// ---- CTouchList ----

void CTouchList::ScissorTo(const CWidgetRect& r)
{
    AppendScissor(static_cast<int32_t>(r.left), static_cast<int32_t>(r.top), static_cast<int32_t>(ListWidth(r)),
                  static_cast<int32_t>(ListHeight(r)));
}

// A rectangle of zeros stands for no clipping. A Draw that calls ScissorTo has to end with this,
// or later drawing stays clipped.
void CTouchList::ScissorOff() { AppendScissor(0, 0, 0, 0); }

CTouchList::CTouchList(const char* textureName, const CLayoutPosition& layout, const char* const* texts,
                       int32_t count, bool sort, bool listTextKeys, bool listNumbered)
    : CTouchWidget(textureName, layout, 0, 0)
{
    // The row texts and icon coordinates have no initialisers, so all 256 rows get defined
    // contents before any is filled.
    for (int32_t i = 0; i < kMaxRows; ++i)
        ResetRow(i);
    rowCount = std::clamp(count, 0, kMaxRows);
    textKeys = listTextKeys ? 1 : 0;
    numbered = listNumbered ? 1 : 0;
    const int32_t given = texts ? std::max(count, 0) : 0;
    // Missing entries read as "0": a null array with a count of 5 gives five such rows.
    auto textAt = [&](int32_t i) -> const char* { return i < given && texts[i] ? texts[i] : "0"; };
    // Every text takes part in the sort before the cut to 256, so of 300 texts the first 256 in
    // order stay. The order is that of strcmp on the strings as given, which puts capitals before
    // small letters and sorts text keys by key, not by the text they stand for.
    if (sort && given > 1) {
        std::vector<const char*> sorted(static_cast<size_t>(given));
        for (int32_t i = 0; i < given; ++i)
            sorted[static_cast<size_t>(i)] = textAt(i);
        std::sort(sorted.begin(), sorted.end(), [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
        for (int32_t i = 0; i < rowCount; ++i)
            SetRowTexts(i, sorted[static_cast<size_t>(i)], "0");
    } else {
        for (int32_t i = 0; i < rowCount; ++i)
            SetRowTexts(i, textAt(i), "0");
    }
    rowHeight = ScreenH() / 448.0f * 15.0f;
}

CTouchList::~CTouchList()
{
    for (CTouchListRow& row : rows)
        row.icon.Release();
}

void CTouchList::ResetRow(int32_t i)
{
    CTouchListRow& row = rows[i];
    std::strcpy(row.text, "0");
    std::strcpy(row.text2, "0");
    row.icon.Release();
    row.iconUV[0] = 0.0f;
    row.iconUV[1] = 1.0f;
    row.iconUV[2] = 1.0f;
    row.iconUV[3] = 0.0f;
    row.rowColour = CColourRgba(255, 255, 255, 255);
    row.rowFlag = 0;
}

void CTouchList::SetRowTexts(int32_t i, const char* text, const char* text2)
{
    std::snprintf(rows[i].text, sizeof rows[i].text, "%s", text ? text : "0");
    std::snprintf(rows[i].text2, sizeof rows[i].text2, "%s", text2 ? text2 : "0");
}

void CTouchList::AddRow(const char* text, const char* text2)
{
    if (rowCount >= kMaxRows)
        return;
    ResetRow(rowCount);
    SetRowTexts(rowCount, text, text2);
    ++rowCount;
}

// `out` stays untouched when no valid row is selected, and the returned index is not checked
// against the row count.
int32_t CTouchList::GetSelectedText(char* out, int32_t capacity) const
{
    if (out && capacity > 0 && selectedRow >= 0 && selectedRow < rowCount)
        std::snprintf(out, static_cast<size_t>(capacity), "%s", rows[selectedRow].text);
    return selectedRow;
}

// The 4 accounts for the 2 pixel frame above and below the rows. With 30 rows of 20 pixels in a
// 304 pixel rectangle it is 600 - 304 + 4 = 300; a list that fits gives 0.
float CTouchList::MaxScroll() const
{
    return std::max(rowHeight * static_cast<float>(rowCount) - ListHeight(screenRect) + 4.0f, 0.0f);
}

bool CTouchList::RowFade(int32_t i, float* fade) const
{
    const float top = RowTop(i), bottom = RowTop(i + 1);
    if (!(top > screenRect.top - rowHeight + 2.0f && bottom < screenRect.bottom + rowHeight - 2.0f))
        return false;
    float f = 1.0f;
    // The fade follows the share of the row inside the edge: a 20 pixel row that sticks out by 5
    // gets 0.75.
    if (top < screenRect.top)
        f = 1.0f - (screenRect.top - top) / rowHeight;
    else if (bottom > screenRect.bottom)
        f = 1.0f - (bottom - screenRect.bottom) / rowHeight;
    *fade = std::max(f, 0.0f);
    return true;
}

// Unless keepSelection is set, a drag clears the selection, so lifting the finger after scrolling
// does not count as choosing a row.
bool CTouchList::IsReleased() { return selectedRow != -1 && CTouchWidget::IsReleased(); }

bool CTouchList::IsSwiped() { return IsSwipedLeft() || IsSwipedRight(); }

// A swipe counts only once the finger has left the widget, so sideways movement inside the list is
// not taken for one. The mask keeps the slot index within 0 to 3 even when touchIndex is -1.
bool CTouchList::IsSwipedLeft()
{
    return CTouchWidget::IsSwipedLeft() && !HitTest(CTouchControls::slots[touchIndex & 3].current, false);
}

bool CTouchList::IsSwipedRight()
{
    return CTouchWidget::IsSwipedRight() && !HitTest(CTouchControls::slots[touchIndex & 3].current, false);
}

void CTouchList::OnTouchBegin()
{
    CTouchWidget::OnTouchBegin();
    const CVec2 p = CTouchControls::slots[touchIndex & 3].current;
    if (rowCount > 0) {
        for (int32_t i = 0; i < rowCount; ++i) {
            // Only the visible part of a row takes the touch: its limits are cut to the 2 pixel
            // frame. A touch that meets no row leaves the selection as it was.
            const float top = std::max(screenRect.top + 2.0f, RowTop(i));
            const float bottom = std::min(RowTop(i + 1), screenRect.bottom - 2.0f);
            if (listRect.left <= p.x && p.x <= listRect.right && top <= p.y && p.y <= bottom) {
                selectedRow = i;
                break;
            }
        }
    }
    lastTouchY = p.y;
    dragging = 0;
}

void CTouchList::Update()
{
    if (CInputDevices::GetActiveDeviceKind() == 1 && selectedRow == -1)
        selectedRow = 0;
    CTouchWidget::Update();
    FadeStep();

    listRect.left = screenRect.left + 2.0f;
    listRect.right = screenRect.right - 2.0f;
    listRect.top = screenRect.top + 2.0f - scroll;
    listRect.bottom = listRect.top + rowHeight * static_cast<float>(rowCount);
    clipRect = screenRect;
    const float maxScroll = MaxScroll();
    const float now = static_cast<float>(CTouchControls::now);
    // Limits the held stick to one step per 0.25 seconds; a released button steps at once.
    const bool repeat = now - lastKeyTime > kKeyRepeat;

    if (CInputDevices::IsActionJustReleased(kMenuDown) || (CInputDevices::IsActionAxisPositive(kPedMoveY) && repeat)) {
        lastKeyTime = now;
        ++selectedRow;
        // A selection below the frame starts a glide instead of a jump. At 10 rows per second and
        // a slowdown of 35 rows per second squared it covers about 100 / 70, or 1.4, rows.
        if (RowTop(selectedRow + 1) > screenRect.bottom + 2.0f)
            scrollSpeed = 10.0f * rowHeight;
        if (selectedRow >= rowCount) {
            selectedRow = 0;
            scroll = 0.0f;
            scrollSpeed = 0.0f;
        }
    }
    if (CInputDevices::IsActionJustReleased(kMenuUp) || (CInputDevices::IsActionAxisNegative(kPedMoveY) && repeat)) {
        lastKeyTime = now;
        const int32_t before = selectedRow--;
        if (RowTop(selectedRow) < screenRect.top + 2.0f)
            scrollSpeed = -10.0f * rowHeight;
        // Covers row 0 and no selection (-1) alike: both wrap to the last row.
        if (before <= 0) {
            selectedRow = rowCount - 1;
            scroll = maxScroll;
            scrollSpeed = 0.0f;
        }
    }

    const CTouchSlotState& slot = CTouchControls::slots[touchIndex & 3];
    if (CTouchControls::IsTouchDown(touchIndex) && slot.owner == this) {
        const float d = slot.current.y - lastTouchY;
        // The first move beyond 1% of the screen height only starts the drag. Scrolling begins
        // with the next one, measured from the new position, so the list does not jump by the
        // threshold.
        if (std::fabs(d) > 0.01f * ScreenH() || dragging) {
            if (dragging)
                scroll -= d;
            lastTouchY = slot.current.y;
            dragging = 1;
            if (!keepSelection)
                selectedRow = -1;
        }
    }

    const int32_t wheel = CControlPad::mouseCurrent.wheel;
    // A wheel value of 120 adds -10 rows per second, and quick turns add up until the clamp below.
    if (wheel != 0)
        scrollSpeed += static_cast<float>(wheel) / -120.0f * rowHeight * 10.0f;

    if (CTouchControls::platform.keyGetState(kKeyArrowUp) == 2)
        scroll -= 0.5f * ListHeight(screenRect);
    if (CTouchControls::platform.keyGetState(kKeyArrowDown) == 2)
        scroll += 0.5f * ListHeight(screenRect);

    const float dt = static_cast<float>(CTouchControls::frameTime);
    scrollSpeed = std::clamp(scrollSpeed, -50.0f * rowHeight, 50.0f * rowHeight);
    const float decay = 35.0f * rowHeight * dt;
    scrollSpeed = scrollSpeed > 0.0f ? std::max(scrollSpeed - decay, 0.0f) : std::min(scrollSpeed + decay, 0.0f);
    scroll = std::clamp(scroll + dt * scrollSpeed, 0.0f, maxScroll);
    // At either end the speed is dropped, or the leftover glide would work against the next move
    // away from it.
    if (scroll <= 0.0f || scroll >= maxScroll)
        scrollSpeed = 0.0f;
}

void CTouchList::Draw()
{
    const uint8_t a = colour.a;
    ScissorTo(clipRect);
    if (backgroundColour.a != 0 && a != 0)
        CScreenSprite::DrawRect(screenRect.left, screenRect.bottom, screenRect.right, screenRect.top,
                                WithAlpha(backgroundColour, 1.0f, a));
    ScissorTo(CWidgetRect{screenRect.left + 2.0f, screenRect.bottom - 2.0f, screenRect.right - 2.0f,
                          screenRect.top + 2.0f});
    for (int32_t i = 0; i < rowCount; ++i) {
        float f = 0.0f;
        if (!RowFade(i, &f))
            continue;
        const float top = RowTop(i), bottom = RowTop(i + 1);
        if (i == highlightRow)
            CScreenSprite::DrawRect(listRect.left, bottom, listRect.right, top, WithAlpha(highlightColour, f, a));
        const bool selected = i == selectedRow;
        // Selection wins over the odd and even colours. Only a selected row can show a gradient,
        // since otherwise both ends take the same colour.
        const CColourRgba colourA = selected ? selectedColourA : (i & 1) ? oddRowColour : evenRowColour;
        const CColourRgba colourB = selected ? selectedColourB : colourA;
        const CColourRgba cA = WithAlpha(colourA, f, a), cB = WithAlpha(colourB, f, a);
        CScreenSprite::DrawRectGradient(listRect.left + 1.0f, bottom - 1.0f, listRect.right - 1.0f, top + 1.0f, cA,
                                        cB, cA, cB);
    }
    ScissorOff();
}

void CTouchList::DrawDebug()
{
    CTouchWidget::DrawDebug();
    CScreenSprite::DrawRect(listRect.left, listRect.bottom, listRect.right, listRect.top, CColourRgba(0, 0, 255, 128));
}

// ---- CTouchListText ----

CTouchListText::CTouchListText(const char* textureName, const CLayoutPosition& layout, const char* const* texts,
                               int32_t count, bool sort, bool listTextKeys, bool listNumbered)
    : CTouchList(textureName, layout, texts, count, sort, listTextKeys, listNumbered)
{
    // Replaces the 15 unit height set by the base constructor. At a screen height of 896 a row is
    // 44 pixels and the text scale starts at 1.98.
    rowHeight = ScreenH() / 448.0f * 22.0f;
    // The static is shared by all text lists. The stored scroll may come from a longer list; the
    // first Update clamps it to this one's range.
    scroll = rememberedListScroll;
    textScale = 0.045f * rowHeight;
}

void CTouchListText::Update()
{
    CTouchList::Update();
    rememberedListScroll = scroll;
}

void CTouchListText::Draw()
{
    CTouchList::Draw();
    ScissorTo(clipRect);
    const uint8_t a = colour.a;
    const float w = ScreenW();
    CTextRenderer::SetWrapLimit(w);
    CTextRenderer::SetTypeface(1);
    CTextRenderer::SetBox(0, 0);
    CTextRenderer::SetTextScale(textScale);
    CTextRenderer::SetAlignment(1);
    CTextRenderer::SetCentreWidth(w);
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::SetOutlineSize(0);
    float n = 3.0f * CTextRenderer::GetCharWidth('9' - 32, false);
    if (n < 10.0f)
        n = 30.0f;

    // One buffer serves all rows: a converted text is valid only until the next rowText call.
    uint16_t wide[CTouchListRow::kTextSize];
    auto rowText = [&](int32_t i) -> const uint16_t* {
        if (textKeys)
            return CTextTable::Lookup(rows[i].text);
        AsciiToWide(rows[i].text, wide);
        return wide;
    };
    // The scale shrinks (and stays shrunk) until every row's text fits.
    const float room = ListWidth(listRect) - 2.0f - (numbered ? n : 0.0f);
    for (int32_t i = 0; i < rowCount; ++i) {
        // An earlier row may have reduced the scale, so each is measured at the current one. With
        // a scale of 2, 400 pixels of text in 300 pixels of room bring it to 1.5.
        CTextRenderer::SetTextScale(textScale);
        const float width = CTextRenderer::MeasureWidth(rowText(i), 1, 0);
        if (width > room && width > 0.0f && room > 0.0f)
            textScale *= room / width;
    }
    CTextRenderer::SetTextScale(textScale);

    for (int32_t i = 0; i < rowCount; ++i) {
        float f = 0.0f;
        if (!RowFade(i, &f))
            continue;
        const uint8_t alpha = Scaled(255, f, a);
        CTextRenderer::SetTextColour(CColourRgba(255, 255, 255, alpha));
        CTextRenderer::SetShadowColour(CColourRgba(0, 0, 0, alpha));
        const float y = RowTop(i) + rowHeight * 0.5f - CTextRenderer::GetLineHeight() * 0.5f;
        const uint16_t* text = rowText(i);
        if (numbered) {
            char number[16];
            std::snprintf(number, sizeof number, "%d\n", i + 1);
            uint16_t wideNumber[16];
            AsciiToWide(number, wideNumber);
            CTextRenderer::DrawString(wideNumber, listRect.left + 1.0f, y);
            CTextRenderer::DrawString(text, listRect.left + 1.0f + n, y);
        } else {
            CTextRenderer::DrawString(text, listRect.left + 1.0f, y);
        }
    }
    // Flushes the queued text while the scissor still applies; after ScissorOff partly hidden rows
    // would spill over the edge.
    CTextRenderer::DrawQueuedText();
    ScissorOff();
}
