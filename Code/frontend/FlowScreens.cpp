/*
 * Runs the carousel menus: the start and pause menu, the settings menu and the start-game menu.
 * FlowScreen holds the shared part: Update turns keys, pad and touch into a selected item and a
 * scroll position that glides after it, and Draw lays the items on an arc around that position,
 * over a backdrop of cross-fading pictures. The derived screens mostly just add items, whose
 * static handlers push another screen or close the menu and return to the game. A handler may
 * delete the screen that ran it, so nothing may touch the screen afterwards.
 */
#include "Code/frontend/FlowScreens.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Code/Core/AppEvents.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/UsageTelemetry.h"
#include "Code/frontend/ControlsScreen.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/frontend/GameScreens.h"
#include "Code/frontend/MenuHandOver.h"
#include "Code/frontend/MenuInput.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/OptionScreens.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/StatsScreens.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/SgDevice.h"
#include "Code/render/TextureDatabase.h"
#include "Code/scene/SgTexture.h"
#include "OS/OsFile.h"

namespace {

// These numbers are compared with MenuManager::touchState and the platform's key state, so they
// must stay equal to the values used there.
constexpr int32_t kFlowTouchJustReleased = 0;
constexpr int32_t kFlowTouchUp = 1;
constexpr int32_t kFlowTouchJustPressed = 2;
constexpr int32_t kFlowTouchHeld = 3;
constexpr int32_t kFlowKeyHeld = 3;
constexpr int32_t kFlowDeviceTouch = 0;
constexpr int32_t kFlowDeviceGamepad = 1;
constexpr int32_t kFlowDeviceKeyboard = 2;

float FlowW() { return static_cast<float>(renderWidth); }
float FlowH() { return static_cast<float>(renderHeight); }

float FlowClamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Clamped before the casts, since a negative value or one above 255 would wrap round in the byte.
uint8_t FlowAlphaByte(float a) { return static_cast<uint8_t>(static_cast<int32_t>(FlowClamp(a, 0.0f, 255.0f))); }

uint32_t FlowNowMs()
{
    const CTouchPlatform& p = CTouchControls::platform;
    // Without a platform clock the time is 0 throughout, and every touch then passes the tap test
    // as short enough.
    return p.timeSeconds ? static_cast<uint32_t>(p.timeSeconds() * 1000.0) : 0;
}

SgTexture* FlowLookupArt(int32_t n)
{
    // Returns the texture without a reference of its own; a caller that keeps it has to add one.
    char name[24];
    std::snprintf(name, sizeof name, "menu_main%d", n);
    return TextureDatabase::LookupTexture(name);
}

// A backdrop picture other than `current` (any, when the pictures are missing), one reference.
SgTexture* FlowDrawNextArt(const SgTexture* current)
{
    SgTexture* next;
    // Rolls pictures 1 to 4 until one differs from the current one. A picture that cannot be found
    // ends the loop as well, and the result is then null.
    do
        next = FlowLookupArt(GameRandom() % 4 + 1);
    while (next && next == current);
    if (next)
        SgTextureAddRef(next);
    return next;
}

// The backdrop stands in for the world, so it is needed when no game runs or the world is hidden
// behind the menu.
bool FlowArtShown() { return !IsGameRunning() || MenuManager::worldHidden; }

bool FlowBriefsRemembered() { return CScreenMessages::rememberedBriefs[0].key[0] != 0; }

void FlowCount(int32_t counter) { UsageTelemetry::AddCount(counter, 1); }

void FlowCloseMenuAndResume()
{
    // Closing the menus may delete the screen whose handler called this, so callers do nothing
    // with it after this returns.
    MenuManager::CloseAll();
    ResumeGameFromMenu();
    if (IsGameRunning())
        GlSetPresentSkip(2);
}

bool FlowAcceptReleased()
{
    return CInputDevices::IsActionBound(MAPPING_MENU_ACCEPT) && CInputDevices::IsActionJustReleased(MAPPING_MENU_ACCEPT);
}

// A soft line of width 3.4 from a to b, coloured ca at a and cb at b.
void FlowSoftLine(MenuScreen& screen, MenuPoint a, MenuPoint b, CColourRgba ca, CColourRgba cb)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // The offset is at right angles to the line, 1.7 to each side. A line of no length gets a zero
    // offset instead of a division by zero.
    const float nx = length > 0.0f ? -dy / length * 1.7f : 0.0f, ny = length > 0.0f ? dx / length * 1.7f : 0.0f;
    MenuPoint corners[4] = {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {a.x - nx, a.y - ny}, {b.x - nx, b.y - ny}};
    CColourRgba colours[4] = {ca, cb, ca, cb};
    screen.DrawSoftQuad(corners, colours);
}

// The arc's centre lies far above the screen at (320, -700), and angle 0 points straight down:
// radius 1050 gives y 350 and radius 1130 gives y 430.
MenuPoint FlowOnArc(float r, float angle) { return {320.0f + r * std::sin(angle), -700.0f + r * std::cos(angle)}; }

// The six strips of the backdrop: top edge from 640 a to 640 b at y 0, bottom edge from 640 c to 640 d at y 360.
constexpr float kFlowStrips[6][4] = {{0.0f, 0.125f, 0.0f, 0.217f},   {0.125f, 0.337f, 0.217f, 0.402f},
                                 {0.337f, 0.5f, 0.402f, 0.5f},   {0.5f, 0.661f, 0.5f, 0.596f},
                                 {0.661f, 0.874f, 0.596f, 0.78f}, {0.874f, 1.0f, 0.78f, 1.0f}};
// Says which of the six staggered fade values each strip uses. Higher values fade earlier, so the
// first row changes from right to left, the second from left to right, and the third from the
// middle outwards.
constexpr int32_t kFlowStripOrder[3][6] = {{0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {0, 2, 4, 4, 2, 0}};

} // namespace

// --- FlowScreen -------------------------------------------------------------------------------------------------

FlowScreen::FlowScreen(bool hasBack, bool isPause) : MenuScreen(hasBack), isPause(isPause ? 1 : 0)
{
    // With the world visible behind the menu no backdrop textures are taken.
    if (IsGameRunning() && !MenuManager::worldHidden) {
        hasBriefs = FlowBriefsRemembered() ? 1 : 0;
    } else {
        presentsTexture = TakeTexture("menu_mainpresents");
        currentArt = FlowLookupArt(GameRandom() % 4 + 1);
        if (currentArt)
            SgTextureAddRef(currentArt);
        nextArt = FlowDrawNextArt(currentArt);
        // The pictures stand still for most of this count; the change takes place below 1.125.
        artTimer = 5.0f;
        artLayout = GameRandom() % 3;
        hasBriefs = 0;
    }
}

FlowScreen::~FlowScreen()
{
    // Gives back the references this screen took: both pictures, the presents image and the icon
    // of each item.
    ReleaseTexture(currentArt);
    ReleaseTexture(nextArt);
    ReleaseTexture(presentsTexture);
    for (uint32_t i = 0; i < itemCount; ++i)
        ReleaseTexture(items[i].icon);
    delete[] items;
}

void FlowScreen::AddItem(const char* iconName, const char* titleKey, Handler handler)
{
    if (itemCount == itemCapacity) {
        // Grows by about a third plus three: 4 places at first, then 9. The icon pointers move to
        // the new array with their references, so none is added or released.
        const uint32_t grown = ((itemCount + 1) * 4) / 3 + 3;
        Item* array = new Item[grown]();
        std::copy(items, items + itemCount, array);
        delete[] items;
        items = array;
        itemCapacity = grown;
    }
    items[itemCount++] = Item{TakeTexture(iconName), titleKey, handler};
}

void FlowScreen::TakeOver(MenuScreen* previousTop)
{
    if (!previousTop || !previousTop->HasArt())
        return;
    const FlowScreen* from = dynamic_cast<const FlowScreen*>(previousTop);
    if (!from)
        return;
    // The previous screen keeps its own references and releases them when it goes, so this one
    // needs its own. Taking over the timer and layout as well lets a change that is under way
    // carry on without a jump.
    if (from->currentArt)
        SgTextureAddRef(from->currentArt);
    if (from->nextArt)
        SgTextureAddRef(from->nextArt);
    ReleaseTexture(currentArt);
    ReleaseTexture(nextArt);
    currentArt = from->currentArt;
    nextArt = from->nextArt;
    artTimer = from->artTimer;
    artLayout = from->artLayout;
}

// Runs the selected item's handler with the select sound. The handler may delete this screen.
void FlowScreen::RunSelected()
{
    // Null when there are no items, so an empty screen does nothing but play the sound.
    const Handler handler = selected < itemCount ? items[selected].handler : nullptr;
    // Cleared before the handler runs, because the members may be gone after it.
    tapPending = 0;
    if (handler)
        handler();
    MenuInput::PlaySelectSound();
}

void FlowScreen::Update(float dt)
{
    const uint32_t before = selected;
    // Signed and wide, so that the steps below may go under 0 or past the end until the clamp puts
    // them right.
    int64_t sel = selected;
    const int64_t count = itemCount;
    if (MenuInput::LeftPressed()) {
        tapPending = 0;
        if (sel == 0)
            MenuInput::PlayBlockedSound();
        else
            --sel;
    }
    if (MenuInput::RightPressed()) {
        tapPending = 0;
        if (sel + 1 >= count)
            MenuInput::PlayBlockedSound();
        else
            ++sel;
    }
    selected = static_cast<uint32_t>(sel);
    MenuScreen* top = MenuManager::Top();
    // Accept and back are ignored until the top screen has faded in fully.
    const bool settled = top && top->alpha >= 1.0f;
    if (FlowAcceptReleased() && settled) {
        RunSelected();
        return;
    }
    if (hasBack && MenuInput::BackPressed() && settled) {
        tapPending = 0;
        Back();
        MenuInput::PlayBackSound();
        return;
    }

    // Covers a tenth of the remaining way on each call: going from 0 to 1, the position reads 0.1,
    // 0.19, 0.271. It is tied to the number of updates, not to dt.
    float step = (static_cast<float>(sel) - scrollPos) * 0.1f;
    const int32_t slot = MenuManager::activeTouch;
    const float touchX = MenuManager::touchPos[slot][0], touchY = MenuManager::touchPos[slot][1];
    if (MenuManager::touchActive) {
        switch (MenuManager::touchState[slot]) {
        case kFlowTouchJustPressed:
            tapPending = 0;
            swipeTotal = 0.0f;
            touchDownMs = FlowNowMs();
            break;
        case kFlowTouchHeld: {
            // About 143 units of finger travel move the row by one item. Travel to and fro adds up
            // in swipeTotal, so a finger that returns to its start still does not count as a tap.
            const float d = (lastTouchX - touchX) * 0.007f;
            swipeTotal += std::fabs(d);
            // Lets the row be dragged up to one place before the first item and somewhat past the
            // last; the glide brings it back after the release.
            scrollPos = FlowClamp(scrollPos + d, -1.0f, static_cast<float>(count) + 1.0f);
            // Selects the item nearest to the scroll position, and the zero step keeps the row
            // under the finger.
            sel = static_cast<int64_t>(scrollPos + 0.5f);
            step = 0.0f;
            break;
        }
        case kFlowTouchJustReleased:
            // A short flick goes on to the next item although the nearest one has not changed.
            // Flicked from 2 to 2.2, ahead is 3 and wins; from 2 to 1.8, ahead is still 2 but
            // behind is 1. Longer drags stay with the nearest item.
            if (swipeTotal > 0.15f && swipeTotal < 0.5f) {
                const int64_t ahead = static_cast<int64_t>(scrollPos + 0.85f);
                const int64_t behind = static_cast<int64_t>(scrollPos + 0.15f);
                if (ahead != sel)
                    sel = ahead;
                else if (behind != sel)
                    sel = behind;
            } else if (swipeTotal < 0.1f && FlowNowMs() - touchDownMs <= 199 && touchY > 320.0f) {
                // A tap is a touch that moved less than a tenth of an item, lasted at most 199 ms
                // and ended below y 320. The width is split into five zones: the middle one runs
                // the selected item, the next two step by one and run the item after the glide,
                // and the outer two just step by two.
                if (touchX < 120.0f) {
                    sel -= 2;
                } else if (touchX < 240.0f) {
                    sel -= 1;
                    tapPending = 1;
                } else if (touchX <= 400.0f) {
                    RunSelected();
                    return;
                } else if (touchX <= 520.0f) {
                    sel += 1;
                    tapPending = 1;
                } else {
                    sel += 2;
                }
            }
            break;
        case kFlowTouchUp:
            // Runs the tapped item once the row has all but come to rest, within 0.03 of an item.
            // After a step of one that takes about 34 updates.
            if (std::fabs(step) < 0.003f && tapPending) {
                RunSelected();
                return;
            }
            break;
        default:
            break;
        }
    }

    // An empty list gives an upper bound of 0 rather than -1, which std::clamp needs and which
    // keeps the cast below from wrapping.
    sel = std::clamp<int64_t>(sel, 0, std::max<int64_t>(count - 1, 0));
    selected = static_cast<uint32_t>(sel);
    // Compared with the value at entry, so a key and a touch in the same update make one move
    // sound.
    if (selected != before)
        MenuInput::PlayMoveSound();
    lastTouchX = touchX;
    lastTouchY = touchY;
    scrollPos += step;

    MenuScreen::Update(dt);

    if (FlowArtShown()) {
        // Falls from 5 at 0.35 per unit of dt, so a picture lasts about 14.3 units.
        artTimer -= 0.35f * dt;
        if (artTimer < 0.0f) {
            artTimer = 5.0f;
            artLayout = GameRandom() % 3;
            // The next picture's reference passes to currentArt, so only the outgoing picture is
            // released. At this point the next picture already covers every strip, so the swap
            // cannot be seen.
            ReleaseTexture(currentArt);
            currentArt = nextArt;
            nextArt = FlowDrawNextArt(currentArt);
        }
    }
    TextureDatabase::UpdateResidency(true, dt);
}

void FlowScreen::Draw(int32_t stackIndex)
{
    const CColourRgba white(255, 255, 255, 255);
    if (FlowArtShown()) {
        const bool noFade = stackIndex > 0;
        if (presentsTexture)
            DrawTexturedRect(presentsTexture, white, noFade, 230.0f, 7.0f, 410.0f, 19.0f);
        float s[6];
        for (int32_t k = 0; k < 6; ++k)
            s[k] = FlowClamp(2.0f * (artTimer - 0.125f * static_cast<float>(k)), 0.0f, 1.0f);
        // Keeps a layout outside 0 to 2 from indexing past the table.
        const int32_t layout = std::clamp(artLayout, 0, 2);
        for (int32_t k = 0; k < 6; ++k) {
            const float w = s[kFlowStripOrder[layout][k]];
            const float* e = kFlowStrips[k];
            const MenuPoint corners[4] = {{640.0f * e[0], 0.0f}, {640.0f * e[1], 0.0f}, {640.0f * e[2], 360.0f},
                                          {640.0f * e[3], 360.0f}};
            // Uses the same fractions as the corners, so the strips, whose edges meet, join up
            // into one whole picture.
            const float uv[8] = {e[0], 0.0f, e[1], 0.0f, e[2], 1.0f, e[3], 1.0f};
            // At w 1 only the current picture shows. As w falls, the next one fades in over it: at
            // 0.5 its alpha is 159 with the current one still solid. The current picture fades out
            // between 0.375 and 0.125, and the next is fully opaque from 0.25 down.
            const uint8_t currentAlpha = FlowAlphaByte(FlowClamp(4.0f * w - 0.5f, 0.0f, 1.0f) * 255.0f);
            const uint8_t nextAlpha = FlowAlphaByte(w <= 0.25f ? 255.0f : (1.0f - (w / 0.8f - 0.25f)) * 255.0f);
            if (currentAlpha > 0) {
                const CColourRgba c(255, 255, 255, currentAlpha);
                const CColourRgba colours[4] = {c, c, c, c};
                DrawSpriteQuad(currentArt, corners, uv, colours, noFade);
            }
            if (nextAlpha > 0) {
                const CColourRgba c(255, 255, 255, nextAlpha);
                const CColourRgba colours[4] = {c, c, c, c};
                DrawSpriteQuad(nextArt, corners, uv, colours, noFade);
            }
        }
    }

    if (MenuManager::count == 1 && !IsGameRunning() && CInputDevices::IsActionBound(MAPPING_MENU_ACCEPT) &&
        CInputDevices::GetActiveDeviceKind() == kFlowDeviceGamepad) {
        // Turns a point 12.5 pixels from the right edge into menu units, which are 480 to the
        // screen height and centred on x 320. At 1920 by 1080 that is about 741.
        const float r = 320.0f + (FlowW() / 2.0f - 12.5f) * 480.0f / FlowH();
        // The text is printed first because its left edge decides where the button icon goes.
        const float lx = PrintText(CTextTable::Lookup("FEH_SEL"), 2, 0, white, true, false, nullptr, r - 120.0f,
                                   431.0f, 120.0f, 27.0f)
                             .left;
        DrawActionIcon(MAPPING_MENU_ACCEPT, lx - 25.0f, 436.0f, lx - 5.0f, 456.0f);
    }

    for (uint32_t i = 0; i < itemCount; ++i) {
        // Distance from the scroll position in items, so 0 is the centre. The copies shifted by
        // 0.4 shade the left and right side separately, which makes the side nearer the centre the
        // brighter one.
        const float d = static_cast<float>(i) - scrollPos;
        const float t = 1.1f * d;
        const float aL = std::min(std::fabs(d - 0.4f), 2.0f);
        const float a0 = std::min(std::fabs(d), 2.0f);
        const float aR = std::min(std::fabs(d + 0.4f), 2.0f);
        // Half the width of the lower edge: 0.4975 at the centre, down to 0.4175 from one item
        // away.
        const float h = 0.5f - (std::min(std::fabs(d), 1.0f) * 0.8f + 0.025f) * 0.1f;
        MenuPoint pl = FlowOnArc(1050.0f, 0.12f * (t - 0.45f));
        MenuPoint pr = FlowOnArc(1050.0f, 0.12f * (t + 0.45f));
        pl.y += 5.0f * aL;
        pr.y += 5.0f * aR;
        const MenuPoint qa = FlowOnArc(1130.0f, 0.12f * (t - h));
        const MenuPoint qb = FlowOnArc(1130.0f, 0.12f * (t + h));
        const bool isSelected = i == selected;
        // The selected item is bright wherever it is on the arc. Others lose 127 of alpha per item
        // of distance and vanish two items away.
        const CColourRgba left = isSelected ? CColourRgba(240, 240, 240, 255)
                                            : CColourRgba(180, 180, 180, FlowAlphaByte(254.0f - 127.0f * aL));
        const CColourRgba right = isSelected ? CColourRgba(240, 240, 240, 255)
                                             : CColourRgba(180, 180, 180, FlowAlphaByte(254.0f - 127.0f * aR));
        // The side lines run out to clear at their lower ends, and no line is drawn along the
        // bottom.
        CColourRgba leftClear = left, rightClear = right;
        leftClear.a = 0;
        rightClear.a = 0;
        FlowSoftLine(*this, pl, pr, left, right);
        FlowSoftLine(*this, pl, qa, left, leftClear);
        FlowSoftLine(*this, pr, qb, right, rightClear);

        const float cx = (pl.x + pr.x + qa.x + qb.x) / 4.0f, cy = (pl.y + pr.y + qa.y + qb.y) / 4.0f;
        const float half = isSelected ? 21.0f : 18.0f;
        if (items[i].icon)
            DrawTexturedRect(items[i].icon, CColourRgba(255, 255, 255, FlowAlphaByte(254.0f - 127.0f * a0)), false,
                             cx - half, cy - half, cx + half, cy + half);
        // Titles share one place, so each shows only within half an item of the centre and two
        // never overlap. At 0.25 away the fade is 0.5, squared to 0.25, for an alpha of 63.
        if (a0 < 0.5f) {
            const float fade = 1.0f - 2.0f * a0;
            PrintText(CTextTable::Lookup(items[i].titleKey), 1, 0, CColourRgba(240, 240, 240, FlowAlphaByte(fade * fade * 255.0f)),
                      false, false, nullptr, 0.0f, std::min(BottomLineY(), 438.0f), 640.0f, 27.0f);
        }
    }

    if (IsGameRunning() || MenuManager::worldHidden) {
        // The shade and the hint fade with the map and not with the screen, so alpha is swapped
        // for this block and must be put back before the bottom bar is drawn.
        const float saved = alpha;
        alpha = 1.0f - MenuManager::mapFade;
        // The real screen edges in menu units: at 1920 by 1080, about -107 and 747.
        screenLeft = 320.0f - 240.0f * FlowW() / FlowH();
        screenRight = 320.0f + 240.0f * FlowW() / FlowH();
        const CColourRgba shade(0, 0, 0, 128), clear(0, 0, 0, 0);
        const CColourRgba colours[4] = {shade, shade, clear, clear};
        DrawGradientRect(colours, screenLeft, 0.0f, screenRight, 50.0f);
        if (IsGameRunning() && !MenuManager::worldHidden) {
            const CColourRgba hint(224, 224, 224, 255);
            const int32_t kind = CInputDevices::GetActiveDeviceKind();
            const bool padMap = kind == kFlowDeviceGamepad && CInputDevices::IsActionBound(MAPPING_MENU_MAP);
            // A pad with no map action bound gets the same hint as touch, since there is no button
            // to show.
            if (kind == kFlowDeviceTouch || (kind == kFlowDeviceGamepad && !padMap)) {
                PrintText(CTextTable::Lookup("MOB_VWM"), 1, 2, hint, true, false, nullptr, 0.0f, 0.0f, 640.0f, 21.0f);
            } else if (kind == kFlowDeviceKeyboard) {
                PrintText(CTextTable::Lookup("MOB_VW2"), 1, 2, hint, true, false, nullptr, 0.0f, 0.0f, 640.0f, 21.0f);
            } else if (padMap) {
                const float y = std::min(BottomLineY(), 438.0f);
                const float rx = PrintText(CTextTable::Lookup("FEH_MAP"), 0, 0, CColourRgba(240, 240, 240, 255), true,
                                           false, nullptr, screenLeft + 20.0f * 480.0f / FlowH(), y, 120.0f, 27.0f)
                                     .right;
                DrawActionIcon(MAPPING_MENU_MAP, rx + 5.0f, y + 5.0f, rx + 25.0f, 463.0f);
            }
        }
        alpha = saved;
    }

    if (hasBack)
        DrawBottomBar(true);
}

void FlowScreen::OnStats() { MenuManager::PushScreen(new StatsScreen(), false); }

void FlowScreen::OnBriefs() { MenuManager::PushScreen(new BriefsScreen(), false); }

// --- MainMenuScreen ---------------------------------------------------------------------------------------------

MainMenuScreen::MainMenuScreen(bool hasBack, bool isPause) : FlowScreen(hasBack, isPause)
{
    if (!isPause) {
        // The start menu offers resume only for a save that passes the check; in the pause menu it
        // returns to the running game and is always there.
        if (HasResumeSave())
            AddItem("menu_mainresume", "FEP_RES", OnResume);
        AddItem("menu_mainplay", "FEP_STG", OnStartGame);
        AddItem("menu_mainsettings", "FEP_OPT", OnSettings);
        return;
    }
    AddItem("menu_mainresume", "FEP_RES", OnResume);
    AddItem("menu_mainsettings", "FEP_OPT", OnSettings);
    AddItem("menu_mainstats", "FEH_STA", OnStats);
    if (FlowBriefsRemembered())
        AddItem("menu_mainbriefs", "FEH_BRI", OnBriefs);
    AddItem("menu_mainplay", "FEP_STG", OnStartGame);
}

namespace {

int64_t FlowSlotFileTime(int32_t slot)
{
    char name[CSaveGame::kNameSize];
    CSaveGame::BuildSlotFileName(slot, name);
    return OsFileModificationTime(OS_FILE_USER, name);
}

// Slot 9 when neither slot 8 nor 9 has a file or 9 is strictly newer, else 8.
int32_t FlowResumeSlot()
{
    // Worked out once and kept, so the menu entry and its handler use the same slot. It has to be
    // made negative again before newer files are noticed. Equal times give slot 8.
    if (MainMenuScreen::resumeSlot < 0) {
        const int64_t t8 = FlowSlotFileTime(8), t9 = FlowSlotFileTime(9);
        MainMenuScreen::resumeSlot = (t8 == 0 && t9 == 0) || t9 > t8 ? 9 : 8;
    }
    return MainMenuScreen::resumeSlot;
}

// Sets a flag and returns; the menu itself shuts nothing down here.
void FlowQuitGame() { g_appWindow.quitRequested.store(1, std::memory_order_release); }

} // namespace

bool MainMenuScreen::HasResumeSave() { return CSaveGame::CheckSlot(FlowResumeSlot(), true); }

void MainMenuScreen::Update(float dt)
{
    // Handled before the shared update, and in the start menu alone. A platform without a key
    // function skips the test.
    if (!isPause && CTouchControls::platform.keyGetState && CTouchControls::platform.keyGetState(0) == kFlowKeyHeld) {
        FlowQuitGame();
        return;
    }
    FlowScreen::Update(dt);
}

void MainMenuScreen::Back()
{
    if (isPause)
        FlowCloseMenuAndResume();
    else
        FlowQuitGame();
}

void MainMenuScreen::OnResume()
{
    FlowCount(1);
    // With a game running, resume just closes the menu. Otherwise the slot is checked once more
    // before loading, as the file may have changed since the menu was built.
    if (!IsGameRunning()) {
        const int32_t slot = FlowResumeSlot();
        if (CSaveGame::CheckSlot(slot, true))
            LoadSaveSlot(slot);
    }
    FlowCloseMenuAndResume();
}

void MainMenuScreen::OnSettings()
{
    FlowCount(2);
    MenuManager::PushScreen(new SettingsScreen(), true);
}

void MainMenuScreen::OnStartGame()
{
    FlowCount(5);
    // Comes before the loop so that the slot states it reads are up to date; state 0 counts as a
    // save that can be used.
    RefreshSlotTitles();
    bool anySave = false;
    for (int32_t slot = 0; slot < CSaveGame::kScanSlots; ++slot)
        anySave = anySave || CSaveGame::slotStatus[slot] == 0;
    // With no save and no game running there is nothing to choose, so the page is passed over and
    // a new game starts at once.
    if (IsGameRunning() || anySave) {
        MenuManager::PushScreen(new StartGameScreen(), true);
        return;
    }
    RequestNewGame();
    FlowCloseMenuAndResume();
}

// --- SettingsScreen ---------------------------------------------------------------------------------------------

SettingsScreen::SettingsScreen() : FlowScreen(true, false)
{
    AddItem("menu_maincontrols", "FEC_RED", OnAdjustControls);
    AddItem("menu_mainsettings", "FEH_LOA", OnGameOptions);
    AddItem("menu_maindisplay", "FEO_DIS", OnDisplayOptions);
    AddItem("menu_mainaudio", "FEO_AUD", OnSoundOptions);
    AddItem("menu_mainlanguage", "FEO_LAN", OnLanguageOptions);
}

void SettingsScreen::Back()
{
    // Settings are written when the player leaves this menu, which covers changes made on the
    // pages opened from it.
    CFrontEndOptions::SaveSettings();
    MenuScreen::Back();
}

void SettingsScreen::OnAdjustControls()
{
    // The five handlers count 9 to 13, in the order of the items, so the usage figures tell the
    // pages apart.
    FlowCount(9);
    MenuManager::PushScreen(new ControlsScreen(), false);
}

void SettingsScreen::OnGameOptions()
{
    FlowCount(10);
    MenuManager::PushScreen(new GameOptionsScreen(), false);
}

void SettingsScreen::OnDisplayOptions()
{
    FlowCount(11);
    MenuManager::PushScreen(new DisplayScreen(), false);
}

void SettingsScreen::OnSoundOptions()
{
    FlowCount(12);
    MenuManager::PushScreen(new AudioScreen(), false);
}

void SettingsScreen::OnLanguageOptions()
{
    FlowCount(13);
    MenuManager::PushScreen(new LanguageScreen(), false);
}

// --- StartGameScreen --------------------------------------------------------------------------------------------

StartGameScreen::StartGameScreen() : FlowScreen(true, false)
{
    AddItem("menu_mainplay", "FES_NGA", OnNewGameCheck);
    AddItem("menu_mainresume", "FET_LG", OnLoadGame);
    AddItem("menu_maindelete", "FES_DEL", OnDeleteGame);
}

void StartGameScreen::OnNewGameCheck()
{
    // The request is made before the menu closes. The loading screen is started here only when a
    // running game is being left.
    RequestNewGame();
    if (IsGameRunning())
        BeginLoadingScreen(true);
    FlowCloseMenuAndResume();
}

void StartGameScreen::OnLoadGame()
{
    // Only starts the cloud download, which goes on over later frames, so the titles refreshed
    // next show the slots as they are now.
    CloudSaveRestart();
    RefreshSlotTitles();
    FlowCount(6);
    OpenGameScreen(new LoadScreen(IsGameRunning()));
}

void StartGameScreen::OnDeleteGame()
{
    FlowCount(8);
    OpenGameScreen(new DeleteScreen());
}
