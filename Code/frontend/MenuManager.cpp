/*
 * Runs the menu as a stack of screens with one pending change. Pushing or stepping back normally
 * just sets `pending`; `Update` fades the top screen out, and `ApplyPendingScreen` then changes
 * the stack. `Update` also moves the backdrop, samples the touches before any screen reads them,
 * and cross-fades between the top screen and the map. `Draw` paints the map or the backdrop first,
 * then the top screen and the queued text. `Open` takes the shared textures and pauses the clock,
 * and `Close` undoes both.
 */
#include "Code/frontend/MenuManager.h"

#include "Code/frontend/FrontEndOptions.h"
#include "Code/hud/TouchLayoutEditor.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextRenderer.h"
#include "Code/input/ControlPad.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgRenderState.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/scene/SgTexture.h"
#include "Code/audio/AudioSystem.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/frontend/FlowScreens.h"
#include "Code/frontend/GameScreens.h"
#include "Code/frontend/DataPackages.h"
#include "Code/Core/FrameStats.h"
#include "Code/frontend/MapPage.h"
#include "Code/frontend/MenuHandOver.h"
#include "Code/frontend/MenuInput.h"
#include "Code/frontend/MenuScreen.h"
#include "Code/frontend/SaveGame.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/TouchWidget.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/render/SgDevice.h"
#include "Code/render/TextureDatabase.h"
#include "OS/OsShellBridges.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kStackStrip = 4;
// The store identifiers of the two editions, for the rating page.
constexpr const char* kStoreIdFull = "vrx.solvanna";
constexpr const char* kStoreIdRestricted = "vrx.solvanna.restricted";
// Alpha change per second: a full fade takes 0.2 s.
constexpr float kFadeRate = 5.0f;

float ScreenW() { return static_cast<float>(renderWidth); }
float ScreenH() { return static_cast<float>(renderHeight); }

float ClampUnit(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

float Distance(const float a[2], const float b[2]) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

// Divides by 2^31, which maps a non-negative 31-bit random number to 0 to 1.
float RandomUnit() { return static_cast<float>(GameRandom()) * (1.0f / 2147483648.0f); }

void StackSound(int32_t event) { CAudioSystem::PlayFrontEndSound(event, 0.0f, 1.0f); }

// A new pan: start and target at least 0.35 apart, the window inside the texture.
void ChoosePan(float width, float height)
{
    // Draws again until the two points are far enough apart. With a window 0.4 high the vertical
    // range of 0.6 alone can supply the 0.35, so the loop can finish however wide the screen is.
    do {
        MenuManager::panStart[0] = (1.0f - width) * RandomUnit();
        MenuManager::panStart[1] = (1.0f - height) * RandomUnit();
        MenuManager::panPos[0] = MenuManager::panStart[0];
        MenuManager::panPos[1] = MenuManager::panStart[1];
        MenuManager::panTarget[0] = (1.0f - width) * RandomUnit();
        MenuManager::panTarget[1] = (1.0f - height) * RandomUnit();
    } while (Distance(MenuManager::panStart, MenuManager::panTarget) < 0.35f);
}

// Needed because the window's width follows the screen's shape: a point chosen for a narrow screen
// could push a wider window past the texture's edge. The height is fixed at 0.4, hence the limit
// of 0.6.
void ClampPan(float p[2], float width)
{
    if (p[0] + width > 1.0f)
        p[0] = 1.0f - width;
    if (p[1] + 0.4f > 1.0f)
        p[1] = 0.6f;
}

// A slot of the stack; none past the array.
MenuScreen*& At(uint32_t i)
{
    // Callers may assign through the returned reference, so the shared empty slot is cleared on
    // each call and a stray write cannot come back as a screen.
    static MenuScreen* none = nullptr;
    none = nullptr;
    return MenuManager::screens && i < MenuManager::capacity ? MenuManager::screens[i] : none;
}

void Append(MenuScreen* screen)
{
    if (MenuManager::capacity < MenuManager::count + 1) {
        // An empty stack gets 4 slots, and the fifth screen grows it to 5 * 4 / 3 + 3 = 9.
        const uint32_t grown = ((MenuManager::count + 1) * 4) / 3 + 3;
        MenuScreen** array = new MenuScreen*[grown]();
        // `At` still reads the old array here, so the copy has to finish before that array is
        // deleted and replaced. The slots beyond it start as null.
        for (uint32_t i = 0; i < MenuManager::count; ++i)
            array[i] = At(i);
        delete[] MenuManager::screens;
        MenuManager::screens = array;
        MenuManager::capacity = grown;
    }
    MenuManager::screens[MenuManager::count++] = screen;
}

// Every screen deleted from the top down, no OnEnter calls.
void DeleteAllScreens()
{
    while (MenuManager::count > 0) {
        // Lowered before the delete, so a screen being destroyed is no longer counted in the
        // stack.
        --MenuManager::count;
        MenuScreen*& slot = At(MenuManager::count);
        delete slot;
        slot = nullptr;
    }
}

void SetPending(MenuScreen* screen)
{
    // The stack owns a screen only once it is applied. Applying the earlier one first keeps it
    // from being overwritten and lost.
    if (MenuManager::pending)
        MenuManager::ApplyPendingScreen();
    MenuManager::pending = screen;
}

CScreenVertex stackQuad[4];

void PutPixel(int32_t i, float x, float y, CColourRgba colour, float u, float v)
{
    stackQuad[i] = CScreenVertex{x, y, 1.0f, 1.0f, colour, u, v};
}

// A pixel rectangle; colours top-left, top-right, bottom-left, bottom-right.
void DrawRect(SgTexture* texture, float x0, float y0, float x1, float y1, const CColourRgba c[4], float u0, float v0,
              float u1, float v1)
{
    PutPixel(0, x0, y0, c[0], u0, v0);
    PutPixel(1, x1, y0, c[1], u1, v0);
    PutPixel(2, x0, y1, c[2], u0, v1);
    PutPixel(3, x1, y1, c[3], u1, v1);
    // Without a texture the raster is 0, and the rectangle shows its vertex colours alone.
    SgRenderStateSet(RS_TEXTURE_RASTER, texture ? reinterpret_cast<intptr_t>(texture->raster) : 0);
    Im2DRenderPrimitive(kStackStrip, stackQuad, 4);
}

void DrawShade(float y0, float y1, uint8_t topAlpha, uint8_t bottomAlpha)
{
    const CColourRgba top(0, 0, 0, topAlpha), bottom(0, 0, 0, bottomAlpha);
    const CColourRgba c[4] = {top, top, bottom, bottom};
    DrawRect(nullptr, 0.0f, y0, ScreenW(), y1, c, 0.0f, 0.0f, 1.0f, 1.0f);
}

void DrawBackdrop()
{
    // Brightness falls to black at both ends of a pan, which hides the jump to the next one. It is
    // full from 1/35 (0.029) past the start until 1/25 (0.04) before the target. At 0.01 from the
    // start it is 0.35 * 50, stored as 17.
    const float g = std::min(35.0f * Distance(MenuManager::panPos, MenuManager::panStart), 1.0f) *
                    std::min(25.0f * Distance(MenuManager::panPos, MenuManager::panTarget), 1.0f) * 50.0f;
    const uint8_t grey = static_cast<uint8_t>(static_cast<int32_t>(g));
    const CColourRgba c(grey, grey, grey, 255);
    const CColourRgba cs[4] = {c, c, c, c};
    DrawRect(MenuManager::bgMapTexture, 0.0f, 0.0f, ScreenW(), ScreenH(), cs, MenuManager::panPos[0], MenuManager::panPos[1],
             MenuManager::panPos[0] + MenuManager::panWindow[0], MenuManager::panPos[1] + MenuManager::panWindow[1]);
    DrawShade(0.0f, ScreenH(), 0, 255);
}

void DrawEditorBackdrop(const CTouchLayoutEditor& editor)
{
    SgTexture* t = editor.mode == 1 ? MenuManager::adjustBackTexture : MenuManager::adjustBack2Texture;
    // The picture is 854 units wide on a 480-unit height, centred. At 1920x1080 it spans -0.75 to
    // 1920.75 pixels; on a wider screen the sides stay uncovered.
    const float x0 = ScreenW() / 2.0f - 427.0f * ScreenH() / 480.0f, x1 = ScreenW() / 2.0f + 427.0f * ScreenH() / 480.0f;
    const float line = CTouchLayoutEditor::GetWidgetTopLimit();
    const float low = ScreenH() - 0.067f * ScreenH();
    const CColourRgba grey(128, 128, 128, 255), white(255, 255, 255, 255);
    const CColourRgba g4[4] = {grey, grey, grey, grey}, w4[4] = {white, white, white, white};
    // Three bands of one picture: grey above the widget limit and in the bottom 6.7%, white
    // between them. Neighbouring bands share their edges and texture rows, so the picture has no
    // seams.
    DrawRect(t, x0, 0.0f, x1, line, g4, 0.0f, 0.0f, 1.0f, 0.235f);
    DrawRect(t, x0, line, x1, low, w4, 0.0f, 0.235f, 1.0f, 0.933f);
    DrawRect(t, x0, low, x1, ScreenH(), g4, 0.0f, 0.933f, 1.0f, 1.0f);
}

bool MapReleased()
{
    return CInputDevices::IsActionJustReleased(MAPPING_MENU_MAP) ||
           CInputDevices::IsActionAxisPositiveReleased(MAPPING_MENU_MAP);
}

} // namespace

// A pending screen is not counted: until it is applied, the old one is still on top.
MenuScreen* MenuManager::Top() { return count ? At(count - 1) : nullptr; }

void MenuManager::PushScreen(MenuScreen* screen, bool now)
{
    // Done first, while the old top surely exists; applying a pending step back below may delete
    // it.
    if (MenuScreen* top = Top())
        screen->TakeOver(top);
    if (pending)
        ApplyPendingScreen();
    // The delayed form lets `Update` fade the current top out first. The immediate form enters the
    // screen within this call.
    if (!now) {
        pending = screen;
        return;
    }
    Append(screen);
    screen->OnEnter();
}

// The pending pointer carries two meanings. If it is the screen just below the top, this is a step
// back: the top is deleted and the lower one entered again. Anything else is a new screen to
// append.
void MenuManager::ApplyPendingScreen()
{
    if (count >= 2 && pending == At(count - 2)) {
        --count;
        MenuScreen*& slot = At(count);
        delete slot;
        slot = nullptr;
        if (MenuScreen* top = Top())
            top->OnEnter();
    } else if (pending) {
        Append(pending);
        pending->OnEnter();
        // Touch loses the lead on a new screen, so the finger that chose it must move or press
        // again before it acts there.
        touchActive = 0;
    }
    pending = nullptr;
}

// With `now` false and a screen below, this only marks that screen as pending and the top lives on
// through its fade. Otherwise the top is deleted at once. Popping the last screen closes the menu
// and resumes play, unless `keepOpen` leaves the empty stack to the caller.
void MenuManager::PopScreen(bool now, bool keepOpen)
{
    if (count == 0)
        return;
    if (pending)
        ApplyPendingScreen();
    if (!now && count >= 2) {
        pending = At(count - 2);
        return;
    }
    --count;
    MenuScreen*& slot = At(count);
    delete slot;
    slot = nullptr;
    if (count > 0) {
        if (MenuScreen* top = Top())
            top->OnEnter();
        return;
    }
    if (keepOpen)
        return;
    Close();
    mapVisible = 0;
    pending = nullptr;
    ResumeGameFromMenu();
    if (IsGameRunning())
        GlSetPresentSkip(2);
}

void MenuManager::Open()
{
    OsSendCustomCommand("resetinput", nullptr);
    TextureDatabase* db = TextureDatabase::GetByName("menu");
    TextureDatabase::UpdateResidency(true, 0.01f);
    TextureDatabase::Activate(db);
    bgMapTexture = MenuScreen::TakeTexture("menu_bgmap");
    sliderEmptyTexture = MenuScreen::TakeTexture("menu_sliderempty");
    sliderFullTexture = MenuScreen::TakeTexture("menu_sliderfull");
    sliderNubTexture = MenuScreen::TakeTexture("menu_slidernub");
    adjustBackTexture = MenuScreen::TakeTexture("menu_adjback");
    adjustBack2Texture = MenuScreen::TakeTexture("menu_adjback2");
    CFrameClock::Pause();
    const CTouchPlatform& p = CTouchControls::platform;
    // Starting from the real touch positions keeps `SampleTouches` from taking the distance to an
    // old stored position for a movement.
    for (int32_t slot = 0; slot < 4; ++slot) {
        int32_t x = 0, y = 0, third = 0;
        if (p.touchGetPosition)
            p.touchGetPosition(slot, &x, &y, &third);
        // At 1920x1080 pixel x 1440 becomes (691200 - 460800) / 1080 + 320 = 533.3. A screen
        // height of zero gives the fixed point (320, 0) instead of a division by zero.
        touchPos[slot][0] = ScreenH() > 0.0f ? (static_cast<float>(x) * 480.0f - ScreenW() * 240.0f) / ScreenH() + 320.0f : 320.0f;
        touchPos[slot][1] = ScreenH() > 0.0f ? static_cast<float>(y) * 480.0f / ScreenH() : 0.0f;
    }
}

void MenuManager::Close()
{
    TextureDatabase::Deactivate(TextureDatabase::GetByName("menu"));
    MenuScreen::ReleaseTexture(bgMapTexture);
    MenuScreen::ReleaseTexture(sliderEmptyTexture);
    MenuScreen::ReleaseTexture(sliderFullTexture);
    MenuScreen::ReleaseTexture(sliderNubTexture);
    MenuScreen::ReleaseTexture(adjustBackTexture);
    MenuScreen::ReleaseTexture(adjustBack2Texture);
    TextureDatabase::UpdateResidency(true, 0.01f);
    CFrameClock::Unpause();
}

// Unlike popping the last screen, this neither enters lower screens nor calls
// `ResumeGameFromMenu`; a caller that wants play back must see to that.
void MenuManager::CloseAll()
{
    Close();
    mapVisible = 0;
    // A step back leaves a screen of the stack pending: it goes with the stack.
    bool stacked = false;
    for (uint32_t i = 0; i < count; ++i)
        stacked = stacked || At(i) == pending;
    // A pending screen outside the stack has no other owner and is deleted here. One inside it is
    // left to `DeleteAllScreens`, or it would be deleted twice.
    if (!stacked)
        delete pending;
    pending = nullptr;
    DeleteAllScreens();
}

void MenuManager::InitBackgroundPan()
{
    float width;
    // Before the screen size is known a 2436x1125 one is assumed, also for later readers of these
    // globals. The window is then 0.4 * 2436 / 1125 = 0.866 wide.
    if (renderHeight == 0) {
        renderWidth = 2436;
        renderHeight = 1125;
        width = 974.4f / 1125.0f;
    } else {
        // The window is 0.4 of the texture high and as wide as the screen's shape asks, so the
        // picture is not stretched.
        width = 0.4f * ScreenW() / ScreenH();
    }
    panWindow[0] = width;
    panWindow[1] = 0.4f;
    ChoosePan(width, 0.4f);
    const float d = Distance(panPos, panTarget);
    // The first pan begins 0.15 along its way, past the dark start, so the backdrop is at full
    // brightness at once. The points are at least 0.35 apart, so `d` is never zero and the target
    // stays 0.2 or more away.
    panPos[0] += (panTarget[0] - panPos[0]) / d * 0.15f;
    panPos[1] += (panTarget[1] - panPos[1]) / d * 0.15f;
}

void MenuManager::Update()
{
    // Counts down in frames, also while the menu is closed, because closing the menu is what
    // starts it.
    if (inputCooldown > 0)
        --inputCooldown;
    if (!IsOpen()) {
        if (CControlPad::IsPauseRequested() && !CCutscenePlayer::cutsceneRunning)
            OpenPauseMenu();
        return;
    }
    const double now = CTouchControls::platform.timeSeconds ? CTouchControls::platform.timeSeconds() : 0.0;
    float dt = static_cast<float>(now - lastUpdateTime);
    lastUpdateTime = now;
    // The last time is not refreshed while the menu is closed, so the first frame after opening
    // can show a gap of minutes. Such a gap counts as no time instead of finishing the fades in
    // one step.
    if (dt < 0.0f || dt > 0.1f)
        dt = 0.0f;

    const float width = ScreenH() > 0.0f ? 0.4f * ScreenW() / ScreenH() : panWindow[0];
    ClampPan(panPos, width);
    ClampPan(panTarget, width);
    // Texture units per second: a pan of 0.35 takes about 39 s.
    const float step = 0.009f * dt;
    const float d = Distance(panPos, panTarget);
    // Also keeps the divisions below from running with a distance of zero.
    if (d > step) {
        panPos[0] += (panTarget[0] - panPos[0]) / d * step;
        panPos[1] += (panTarget[1] - panPos[1]) / d * step;
    } else {
        ChoosePan(width, 0.4f);
    }

    padInput = CInputDevices::GetActiveDeviceKind() == 1 ? 1 : 0;
    SampleTouches();

    // The layout editor takes the whole frame: no screen, fade or map logic runs beside it.
    if (CTouchLayoutEditor::instance) {
        CTouchLayoutEditor::instance->Update();
        return;
    }
    MenuScreen* top = Top();
    if (pending) {
        // The change waits until the top has faded to zero and is applied in the following frame.
        // With an empty stack it is applied immediately.
        if (top && top->alpha > 0.0f)
            top->alpha = std::max(top->alpha - kFadeRate * dt, 0.0f);
        else
            ApplyPendingScreen();
    } else if (top && !mapVisible) {
        top->Update(dt);
    }

    // Read again, because applying the pending screen may have deleted the earlier top.
    top = Top();
    // The map needs a running, visible world, and both the top screen and any pending one must
    // permit it.
    if (top && top->AllowsMap() && IsGameRunning() && (!pending || pending->AllowsMap()) && !worldHidden) {
        if (mapVisible) {
            top->alpha = std::max(top->alpha - kFadeRate * dt, 0.0f);
            mapFade = ClampUnit(mapFade + kFadeRate * dt);
            MapPage::Update(dt);
            if (MapReleased() || MenuInput::BackPressed()) {
                mapVisible = 0;
                StackSound(2);
            }
        } else {
            mapFade = ClampUnit(mapFade - kFadeRate * dt);
            const int32_t slot = activeTouch;
            const uint32_t nowMs = static_cast<uint32_t>(now * 1000.0);
            // A tap is a release within 199 ms of the press in the upper two thirds of the canvas.
            // Pressed at 5000 ms, a release at 5150 opens the map and one at 5200 does not.
            const bool tap = touchState[slot] == 0 && nowMs - touchDownTime[slot] <= 199 && touchPos[slot][1] < 320.0f;
            if (MapReleased() || tap) {
                mapVisible = 1;
                StackSound(1);
            }
        }
    } else {
        // Where the map is not permitted it fades out, whatever `mapVisible` says.
        mapFade = ClampUnit(mapFade - kFadeRate * dt);
    }
    CInputDevices::DetectDevices();
}

void MenuManager::Draw()
{
    if (!IsOpen())
        return;
    SgIm3DEnd();
    MenuScreen* top = Top();
    if (top && top->AllowsMap() && IsGameRunning() && !worldHidden) {
        MapPage::Draw();
        // Set up again after the map's own drawing, so the shades and the screen start from known
        // states.
        SetupRenderState();
        if (mapFade < 1.0f) {
            // The shade covers the map as far as it is faded out: at a fade of 0.25 the alpha is
            // 191. It deepens down to 85% of the height and stays even below.
            const uint8_t a = static_cast<uint8_t>(static_cast<int32_t>(255.0f * (1.0f - mapFade)));
            DrawShade(0.0f, 0.85f * ScreenH(), 0, a);
            DrawShade(0.85f * ScreenH(), ScreenH(), a, a);
        }
        if (mapFade > 0.0f) {
            // The bar has to follow the map's fade while the screen's own alpha drops, so the
            // alpha is borrowed for this call and put back.
            const float saved = top->alpha;
            top->alpha = mapFade;
            top->DrawBottomBar(true);
            top->alpha = saved;
        }
    } else {
        SetupRenderState();
        DrawBackdrop();
    }
    if (CTouchLayoutEditor::instance) {
        DrawEditorBackdrop(*CTouchLayoutEditor::instance);
        CTouchLayoutEditor::instance->Draw();
        return;
    }
    // Once the map has fully replaced the screen, there is nothing of it left to draw.
    if (top && !(mapVisible && top->alpha == 0.0f))
        top->Draw(static_cast<int32_t>(count) - 1);
    CTextRenderer::DrawQueuedText();
}

void MenuManager::OpenPauseMenu()
{
    worldHidden = 0;
    StackSound(0);
    CAudioSystem::Update();
    FreezeGameForMenu();
    MapPage::Open();
    Open();
    MainMenuScreen* screen = new MainMenuScreen(true, true);
    SetPending(screen);
    // A radar widget pulled open past two thirds opens the menu on the map.
    const int32_t phase = CInteriorLinkMarkers::phase;
    const CTouchWidget* radar = CTouchControls::GetWidget(CRadarMap::kRadarWidget);
    // The radar shortcut is ignored in two phases of an interior transition. A missing widget
    // counts as not pulled.
    if (radar && phase != CInteriorLinkMarkers::PHASE_WALKING_IN && phase != CInteriorLinkMarkers::PHASE_FADING_OUT &&
        radar->GetValue() > 0.66f) {
        mapVisible = 1;
        screen->alpha = 1.0f;
    }
}

void MenuManager::OpenStartMenu()
{
    worldHidden = 0;
    Open();
    SetPending(new MainMenuScreen(false, false));
}

void MenuManager::ReturnToStartMenu()
{
    // Keeps the map out of `Update` and `Draw`, so the backdrop shows even if the game flow still
    // counts as running.
    worldHidden = 1;
    CSaveGame::saveFlowState = MenuHandOver::kRetryIdle;
    DeleteAllScreens();
    // A cutscene still in progress is finished and cleared before the start menu opens over it.
    if (CCutscenePlayer::stage != 0) {
        CCutscenePlayer::Finish();
        CCutscenePlayer::ClearCutscene();
    }
    CFrameClock::Unpause();
    Open();
    SetPending(new MainMenuScreen(false, false));
}

void MenuManager::OpenDownloadScreen()
{
    worldHidden = 0;
    Open();
    auto* page = new DownloadScreen();
    CDataPackages::ExamineTable();
    page->progress = 0;
    SetPending(page);
}

void MenuManager::OpenSaveScreen()
{
    worldHidden = 0;
    Open();
    SetPending(new SaveScreen());
}

void MenuManager::ShowLoadFailed()
{
    worldHidden = 0;
    Open();
    // Confirming the message leads back to the start menu.
    SetPending(new OkScreen("FET_LG", false, "FES_LCE", [](void*) { MenuManager::ReturnToStartMenu(); }, nullptr));
}

void MenuManager::ShowSaveFailed()
{
    worldHidden = 0;
    Open();
    SetPending(new OkScreen("FES_SVF", true, "FES_CMP", nullptr, nullptr));
}

// No back action: the retry sequence waits for the answer.
void MenuManager::ShowRetryPrompt()
{
    if (IsOpen())
        return;
    worldHidden = 0;
    Open();
    // Accepting puts up the loading screen before the checkpoint is requested; the other callback
    // returns the retry state to idle and so ends the sequence.
    SetPending(new YesNoScreen(
        "FESZ_MF", "FESZ_RM",
        [](void*) {
            BeginLoadingScreen(false);
            LoadRetryCheckpoint();
        },
        nullptr, [](void*) { CSaveGame::saveFlowState = MenuHandOver::kRetryIdle; }, false));
}

void MenuManager::ShowRatePrompt()
{
    if (IsOpen())
        return;
    worldHidden = 0;
    Open();
    SetPending(new YesNoScreen(
        "FEH_RTE", "QZ_RATE",
        [](void*) { OsOpenStoreRatingPage(CContentOptions::IsRestrictedEdition() ? kStoreIdRestricted : kStoreIdFull); },
        nullptr, nullptr, true));
}

// Sets the common state for 2D drawing: opaque text laid out over the full pixel width, and alpha
// blending. Depth test and writes are off, so whatever is drawn later lies on top and the order of
// calls in `Draw` matters.
void MenuManager::SetupRenderState()
{
    const float width = static_cast<float>(renderWidth);
    CTextRenderer::SetFadeAlpha(255);
    CScreenSprite::BeginFrame();
    CTextRenderer::InitFrame();
    CTextRenderer::SetBox(0, 0);
    CTextRenderer::SetWrapLimit(width);
    CTextRenderer::SetAlignment(1);
    CTextRenderer::SetCentreWidth(width);
    CTextRenderer::SetProportionalSpacing(1);
    SetDefault2DRenderStates();
    SgRenderStateSet(RS_DEPTH_TEST, 0);
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_FOG_ENABLE, 0);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    SgRenderStateSet(RS_TEXTURE_FILTER, 2);
    SgRenderStateSet(RS_TEXTURE_ADDRESS, 3);
}
