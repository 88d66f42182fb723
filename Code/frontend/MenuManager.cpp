#include "Code/frontend/MenuManager.h"

#include "Code/Core/GameFlow.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/hud/TouchLayoutEditor.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextRenderer.h"
#include "Code/input/ControlPad.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgRenderState.h"
#include "Code/scene/CutscenePlayer.h"

int32_t MenuManager::screenCount = 0;
uint8_t MenuManager::screenPending = 0;

// INTERIM: no menu background yet.
void MenuManager::PrepareBackdrop() {}

namespace {
// INTERIM: the start menu is the screen on the stack.
bool startMenuOpen = false;
// INTERIM: the pause menu is the screen on the stack.
bool pauseMenuOpen = false;
} // namespace

// INTERIM: the start menu as one screen on the stack.
void MenuManager::OpenStartMenu()
{
    screenCount = 1;
    startMenuOpen = true;
    pauseMenuOpen = false;
}

// INTERIM: the data-package screen as one screen on the stack.
void MenuManager::OpenDownloadScreen()
{
    screenCount = 1;
    startMenuOpen = false;
    pauseMenuOpen = false;
}

// INTERIM: the save-failed screen as one more screen on the stack.
void MenuManager::ShowSaveFailed() { ++screenCount; }

// INTERIM: the pause menu as one screen on the stack.
void MenuManager::OpenPauseMenu()
{
    screenCount = 1;
    startMenuOpen = false;
    pauseMenuOpen = true;
}
// INTERIM: the load-failed screen as one screen on the stack.
void MenuManager::ShowLoadFailed()
{
    screenCount = 1;
    startMenuOpen = false;
    pauseMenuOpen = false;
}
// INTERIM: the start menu chooses a new game at once: it closes and the game loop restarts into the game's
// initialisation; the pause menu's back (the pause request again) resumes the game; no other screens update yet.
void MenuManager::Update()
{
    if (CTouchLayoutEditor::instance) {
        CTouchLayoutEditor::instance->Update();
        return;
    }
    if (screenCount == 0 && !screenPending) {
        if (CControlPad::IsPauseRequested() && !CCutscenePlayer::cutsceneRunning)
            OpenPauseMenu();
        return;
    }
    if (pauseMenuOpen) {
        if (screenCount == 1 && CControlPad::IsPauseRequested()) {
            pauseMenuOpen = false;
            screenCount = 0;
        }
        return;
    }
    if (!startMenuOpen || CGameFlow::state != CGameFlow::kFrontEndIdle || CGameFlow::downloadPending)
        return;
    startMenuOpen = false;
    screenCount = 0;
    CFrontEndOptions::restartRequested = 1;
}
// INTERIM: no screens or editor backgrounds to draw yet.
void MenuManager::Draw()
{
    if (CTouchLayoutEditor::instance)
        CTouchLayoutEditor::instance->Draw();
}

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
