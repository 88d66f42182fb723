/*
 * Runs the list pages of the menu: a frame's keys and touches become a selected row index, the
 * highlights fade towards it, and the selected row then gets the input. Update and Draw each walk
 * the rows from the top with the same heights and offsets, so a change to the row layout in one
 * must be made in the other or touches miss what is seen. A selected index of -1 means no row,
 * which a touch outside the rows brings about. The picture variant runs its own timer and strips
 * first and then hands over to the plain list.
 */
#include "Code/frontend/SelectScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Code/Core/GameRandom.h"
#include "Code/audio/AudioSystem.h"
#include "Code/frontend/KeyboardControlsScreen.h"
#include "Code/frontend/MenuInput.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/SaveGame.h"
#include "Code/hud/ScissorRect.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/TextureDatabase.h"
#include "Code/scene/SgTexture.h"

namespace {

constexpr int32_t kListSelectSound = 1;
constexpr int32_t kListBackSound = 2;
constexpr int32_t kListMoveSound = 3;
// Values compared with MenuManager::touchState: 0 counts as an activation in RowActivated, and 3
// makes Update skip its touch test.
constexpr int32_t kListTouchReleased = 0;
constexpr int32_t kListTouchUp = 1;
constexpr int32_t kListTouchHeld = 3;
// Pictures are numbered 0 to 7; the random draw and the ordered search both stop at this count.
constexpr int32_t kCharArtCount = 8;

void ListSound(int32_t event) { CAudioSystem::PlayFrontEndSound(event, 0.0f, 1.0f); }

float ListScreenW() { return static_cast<float>(renderWidth); }
float ListScreenH() { return static_cast<float>(renderHeight); }

float ListClamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Used here just to compare pictures. The callers do not release this result, while they do
// release what TakeCharArt gives.
SgTexture* FindCharArt(int32_t n)
{
    char name[32];
    std::snprintf(name, sizeof name, "menu_char%d", n);
    return TextureDatabase::LookupTexture(name);
}

// The artwork "menu_char<n>", one reference taken; none when the texture is missing.
SgTexture* TakeCharArt(int32_t n)
{
    char name[32];
    std::snprintf(name, sizeof name, "menu_char%d", n);
    return MenuScreen::TakeTexture(name);
}

// A picture other than `current`: random draws first, then the first other one in order, so that a database with
// one picture or none cannot hold the menu in the loop. Null when there is no other picture.
SgTexture* TakeOtherCharArt(const SgTexture* current)
{
    for (int32_t tries = 0; tries < 64; ++tries) {
        const int32_t n = GameRandom() % kCharArtCount;
        SgTexture* t = FindCharArt(n);
        if (t && t != current)
            return TakeCharArt(n);
    }
    // Reached when 64 draws found nothing; trying each number once makes a null result certain to
    // mean that no other picture exists.
    for (int32_t n = 0; n < kCharArtCount; ++n) {
        SgTexture* t = FindCharArt(n);
        if (t && t != current)
            return TakeCharArt(n);
    }
    return nullptr;
}

} // namespace

// ---- SelectScreen ----

SelectScreen::SelectScreen(const char* title, bool hasBack) : MenuScreen(hasBack), title(title) {}

SelectScreen::~SelectScreen()
{
    // The array holds pointers to rows the screen owns, so the rows go before the array itself.
    for (uint32_t i = 0; i < items.count; ++i)
        delete items.data[i];
    delete[] items.data;
    delete[] highlights.data;
}

void SelectScreen::AddItem(Selection* row)
{
    // Both lists must stay equally long: Update and Draw index highlights with the row number and
    // check it against items.count alone.
    items.Append(row);
    highlights.Append(0.0f);
}

float SelectScreen::GetListLeft() const
{
    // Screen units are 480 high and centred on x = 320, so half the width is 240 times the aspect
    // ratio. A square screen gives 320 - 240 = 80, while 16:9 gives about -107, which the margin
    // raises to 20.
    const float left = 320.0f - 240.0f * ListScreenW() / ListScreenH();
    return std::max(left, 20.0f);
}

float SelectScreen::GetListRight() const
{
    const float right = 320.0f + 240.0f * ListScreenW() / ListScreenH();
    return std::min(right, 630.0f);
}

float SelectScreen::GetRowHeight(uint32_t index) const
{
    (void)index;
    // Counting at least 9 rows keeps short lists from stretching and avoids dividing by zero. With
    // the default top and bottom, 5 rows are 360 / 9 = 40 high and 12 rows are 30.
    const float rows = static_cast<float>(std::max<uint32_t>(items.count, 9));
    return (GetListBottom() - GetListTop()) / rows;
}

void SelectScreen::GetClipRect(float rect[4]) const { rect[0] = rect[1] = rect[2] = rect[3] = 0.0f; }

bool SelectScreen::RowActivated()
{
    if (CInputDevices::IsActionBound(MAPPING_MENU_ACCEPT) && CInputDevices::IsActionJustReleased(MAPPING_MENU_ACCEPT))
        return true;
    return MenuManager::touchState[MenuManager::activeTouch] == kListTouchReleased;
}

void SelectScreen::Update(float dt)
{
    // Leaving ends the frame here, so the selected row does not also react to the same input.
    if (hasBack && MenuInput::BackPressed()) {
        Back();
        ListSound(kListBackSound);
        return;
    }

    const uint32_t count = items.count;
    if (count > 0) {
        const bool cyclic = IsSelectionCyclic();
        if (MenuInput::DownPressed()) {
            // From the last of 5 rows, (4 + 1) % 5 gives 0; from -1, no row, the first row is
            // chosen in either mode.
            if (cyclic)
                selected = static_cast<int32_t>(static_cast<uint32_t>(selected + 1) % count);
            else
                selected = std::min(selected + 1, static_cast<int32_t>(count) - 1);
            ListSound(kListMoveSound);
        }
        if (MenuInput::UpPressed()) {
            // The count is added before 1 is taken away so that row 0 does not go below zero in
            // unsigned arithmetic: (0 + 5 - 1) % 5 = 4.
            if (cyclic)
                selected = static_cast<int32_t>((static_cast<uint32_t>(selected) + count - 1) % count);
            else
                selected = std::max(selected - 1, 0);
            ListSound(kListMoveSound);
        }
        // The loop below takes 0.5 per second from this row too, so it gains 1.5 net and reaches
        // the 0.4 limit in about 0.27 s, while a full highlight fades out in 0.8 s. The range
        // check is needed because selected can be -1.
        if (selected >= 0 && static_cast<uint32_t>(selected) < count)
            highlights.data[selected] += 2.0f * dt;
        for (uint32_t i = 0; i < count; ++i)
            highlights.data[i] = ListClamp(highlights.data[i] - 0.5f * dt, 0.0f, 0.4f);

        const int32_t slot = MenuManager::activeTouch;
        if (MenuManager::touchActive && MenuManager::touchState[slot] != kListTouchHeld) {
            const float tx = MenuManager::touchPos[slot][0], ty = MenuManager::touchPos[slot][1];
            float clip[4];
            GetClipRect(clip);
            const bool clipped = clip[0] != 0.0f || clip[1] != 0.0f || clip[2] != 0.0f || clip[3] != 0.0f;
            // The clip rectangle is in pixels and the touch in 480-high units: on a screen 1080
            // pixels high, 540 becomes 240.
            const float clipTop = clip[3] * 480.0f / ListScreenH();
            const float clipBottom = clip[1] * 480.0f / ListScreenH();
            const float left = GetListLeft(), right = GetListRight();
            int32_t hit = -1;
            float y = GetListTop() + GetScrollOffset();
            for (uint32_t i = 0; i < count; ++i) {
                const float h = GetRowHeight(i);
                // With default heights and 8 rows, the seventh ends at 350 and the last moves from
                // 350 to 430 - 60 = 370, leaving a gap. With 9 rows the same move would overlap
                // the row above, hence the limit on i.
                if (i == count - 1 && i <= 7 && lastItemApart)
                    y = GetListBottom() - 1.5f * h;
                const float centre = y + h / 2.0f;
                // A row counts as touchable by its centre, so one scrolled more than half out of
                // the clip cannot be picked. During a drag no row takes part and hit stays -1.
                const bool takesPart = !IsTouchDragging() && (!clipped || (centre >= clipTop && centre <= clipBottom));
                // Both edges are inclusive, so a touch exactly between two rows goes to the later
                // one, which overwrites hit.
                if (takesPart && tx >= left && tx <= right && ty >= y && ty <= y + h)
                    hit = static_cast<int32_t>(i);
                y += h;
            }
            // A touch that hits no row clears the selection without a sound or OnDeselect; no row
            // then gets input until one is selected again.
            if (hit != selected) {
                if (hit != -1) {
                    ListSound(kListMoveSound);
                    if (selected >= 0 && static_cast<uint32_t>(selected) < count)
                        items.data[selected]->OnDeselect();
                }
                selected = hit;
                // A release that changes the selection is used up here. Otherwise RowActivated,
                // called below through the new row's HandleInput, would see state 0 and activate
                // that row at once.
                if (MenuManager::touchState[slot] == kListTouchReleased)
                    MenuManager::touchState[slot] = kListTouchUp;
            }
        }
    }

    MenuScreen::Update(dt);

    // The row's input comes last: it may close this screen.
    if (count > 0 && selected >= 0 && static_cast<uint32_t>(selected) < count)
        items.data[selected]->HandleInput(this, dt);
}

void SelectScreen::Draw(int32_t stackIndex)
{
    (void)stackIndex;
    const float left = GetListLeft(), right = GetListRight();
    if (title)
        PrintText(CTextTable::Lookup(title), 0, 0, CColourRgba(240, 240, 240, 255), true, false, nullptr, left, 30.0f,
                  right - left, 38.0f);
    // The title is drawn before the rows' clip rectangle is queued, so that it is not cut off by
    // it.
    CTextRenderer::DrawQueuedText();

    float clip[4];
    GetClipRect(clip);
    QueueScissorRect(clip[0], clip[1], clip[2], clip[3]);

    const uint32_t count = items.count;
    float y = GetListTop() + GetScrollOffset();
    for (uint32_t i = 0; i < count; ++i) {
        const float h = GetRowHeight(i);
        // Must match the placement in Update's touch test.
        if (i == count - 1 && i <= 7 && lastItemApart)
            y = GetListBottom() - 1.5f * h;
        const bool isSelected = static_cast<int32_t>(i) == selected;
        float m = 1.0f;
        // While a key is awaited, the selected row's highlight pulses between 0.33 and 1 of its
        // strength about every 1.6 s, and the other rows show none.
        if (KeyboardControlsScreen::waitingForKey) {
            const float t = static_cast<float>(CTouchControls::platform.timeSeconds());
            m = isSelected ? 0.33f + 0.67f * (std::sin(4.0f * t) + 1.0f) / 2.0f : 0.0f;
        }
        const float v = highlights.data[i];
        if (v != 0.0f) {
            // At the full highlight of 0.4 the alpha is 102 at the top edge and 50 at the bottom.
            const CColourRgba top(240, 240, 240, static_cast<uint8_t>(static_cast<int32_t>(m * v * 255.0f)));
            const CColourRgba bottom(240, 240, 240, static_cast<uint8_t>(static_cast<int32_t>(m * v * 127.0f)));
            const CColourRgba colours[4] = {top, top, bottom, bottom};
            DrawGradientRect(colours, left - 5.0f, y + 4.0f, right, y + h - 4.0f);
        }
        items.data[i]->Draw(this, left, y, right - left - 10.0f, h, isSelected ? 1.0f : 0.0f);
        y += h;
    }

    // The rows' text must go out before the clip is cleared; the bottom bar is then drawn
    // unclipped.
    CTextRenderer::DrawQueuedText();
    QueueScissorRect(0.0f, 0.0f, 0.0f, 0.0f);
    if (hasBack)
        DrawBottomBar(true);
}

// ---- Rows ----

void SelectScreen::Selection::Draw(SelectScreen* screen, float x, float y, float width, float height, float selected)
{
    // Centres a caption 16 units high. A selected one starts 1 higher and is 18 high, so its
    // centre stays put: for y = 70 and height = 40 it covers 81 to 99 instead of 82 to 98.
    const float c = y + height / 2.0f - 8.0f;
    screen->PrintText(GetTitle(), 0, 2, GetColour(), true, false, nullptr, x, c - selected, width * GetTitleWidth(),
                      16.0f + 2.0f * selected);
}

// Only the pointer to the key is kept, so the string must outlive the row.
SelectScreen::FunctionSelection::FunctionSelection(const char* textKey, Callback func, int32_t funcArg)
    : textKey(textKey), func(func), funcArg(funcArg)
{
}

const uint16_t* SelectScreen::FunctionSelection::GetTitle()
{
    // Asked anew at each call, so the caption follows the cloud save state while the page is open.
    if (textKey && std::strcmp(textKey, "MOB_SCI") == 0 && CloudSaveIsAvailable())
        return CTextTable::Lookup("MOB_SCO");
    return CTextTable::Lookup(textKey ? textKey : "");
}

void SelectScreen::FunctionSelection::HandleInput(SelectScreen* screen, float dt)
{
    (void)dt;
    if (!RowActivated())
        return;
    ListSound(kListSelectSound);
    // The call comes last: it may delete the screen and this row.
    if (func)
        func(screen, funcArg);
}

// ---- CharArtSelectScreen ----

CharArtSelectScreen::CharArtSelectScreen(const char* title, bool hasBack) : SelectScreen(title, hasBack)
{
    // The first picture must be taken before the second, which is chosen to differ from it. If
    // this number has no texture, currentArt is null and the second may be any picture found.
    currentArt = TakeCharArt(GameRandom() % kCharArtCount);
    nextArt = TakeOtherCharArt(currentArt);
    artLayout = GameRandom() % 3;
}

CharArtSelectScreen::~CharArtSelectScreen()
{
    ReleaseTexture(currentArt);
    ReleaseTexture(nextArt);
}

void CharArtSelectScreen::Update(float dt)
{
    // The timer runs at half speed, so its 5 units last 10 s.
    artTimer -= 0.5f * dt;
    if (artTimer < 0.0f) {
        artTimer = 5.0f;
        artLayout = GameRandom() % 3;
        ReleaseTexture(currentArt);
        // The reference moves over from nextArt with the pointer, so none is taken or released for
        // it. The swap is not visible: at timer 0 the next picture is already fully opaque, and at
        // 5 the current one is.
        currentArt = nextArt;
        nextArt = TakeOtherCharArt(currentArt);
    }
    SelectScreen::Update(dt);
}

void CharArtSelectScreen::Draw(int32_t stackIndex)
{
    const float t = artTimer;
    // Each value falls from 1 to 0 over one second, one after another: p0 for t from 1.5 to 1, p1
    // from 1 to 0.5 and p2 from 0.5 to 0. At t = 1.25, p0 is 0.5 and the others are still 1.
    const float p0 = ListClamp((t - 1.0f) * 2.0f, 0.0f, 1.0f);
    const float p1 = ListClamp((t - 0.5f) * 2.0f, 0.0f, 1.0f);
    const float p2 = ListClamp(2.0f * t, 0.0f, 1.0f);
    // Each row assigns the values to the left, middle and right strips; {p2, p0, p1} changes the
    // middle first, then the right, then the left.
    const float orders[3][3] = {{p0, p1, p2}, {p2, p0, p1}, {p0, p2, p1}};
    const float* order = orders[artLayout >= 0 && artLayout < 3 ? artLayout : 0];
    // Each strip's top edge runs from u = a to b, its bottom edge from c to d.
    static constexpr float kStrips[3][4] = {
        {0.0f, 0.55f, 0.0f, 0.506f}, {0.55f, 0.706f, 0.506f, 0.653f}, {0.706f, 1.0f, 0.653f, 1.0f}};
    for (int32_t i = 0; i < 3; ++i) {
        const float s = order[i];
        const float a = kStrips[i][0], b = kStrips[i][1], c = kStrips[i][2], d = kStrips[i][3];
        const MenuPoint corners[4] = {{23.0f + 200.0f * a, 15.0f}, {23.0f + 200.0f * b, 15.0f},
                                      {23.0f + 200.0f * c, 462.0f}, {23.0f + 200.0f * d, 462.0f}};
        // The texture coordinates use the same fractions as the corners, so the three strips join
        // into one undistorted picture.
        const float uv[8] = {a, 0.0f, b, 0.0f, c, 1.0f, d, 1.0f};
        // The old picture stays opaque until s drops below 0.25, while the new one fades in over
        // it. At s = 0.5 the new share is 1 - (0.625 - 0.25) = 0.625, an alpha of 159, and the old
        // alpha is still 255.
        const uint8_t oldAlpha = static_cast<uint8_t>(static_cast<int32_t>(255.0f * std::min(4.0f * s, 1.0f)));
        const float newShare = s > 0.25f ? 1.0f - (s / 0.8f - 0.25f) : 1.0f;
        const uint8_t newAlpha = static_cast<uint8_t>(static_cast<int32_t>(255.0f * newShare));
        if (oldAlpha != 0 && currentArt) {
            const CColourRgba w(255, 255, 255, oldAlpha);
            const CColourRgba colours[4] = {w, w, w, w};
            DrawSpriteQuad(currentArt, corners, uv, colours, false);
        }
        if (newAlpha != 0 && nextArt) {
            const CColourRgba w(255, 255, 255, newAlpha);
            const CColourRgba colours[4] = {w, w, w, w};
            DrawSpriteQuad(nextArt, corners, uv, colours, false);
        }
    }
    // Drawn last so that the list lies over the pictures.
    SelectScreen::Draw(stackIndex);
}
