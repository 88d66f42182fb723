// The full-screen message, the mission-pack check that waits on it, and the boxed texts of the script and the HUD.
#include "Code/frontend/FrontEndOptions.h"

#include <algorithm>
#include <cstdio>

#include "Code/Core/AppEvents.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameApp.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/input/ControlPad.h"
#include "Code/render/SceneUtils.h"
#include "Code/script/ScriptEngine.h"
#include "OS/OsInput.h"

namespace {

constexpr int32_t kPackConfirmKey = 53;       // Return
constexpr int32_t kPackConfirmButton = 12;    // the pad's confirm button word
constexpr CColourRgba kMessageBlack{0, 0, 0, 255};
constexpr CColourRgba kHelpBoxFill{0, 0, 0, 190};

float MessageScreenW() { return static_cast<float>(renderWidth); }
float MessageScreenH() { return static_cast<float>(renderHeight); }

void FillMessageScreenBlack() { CScreenSprite::DrawRect(0.0f, 0.0f, MessageScreenW(), MessageScreenH(), kMessageBlack); }

// The player confirmed this pass: Return went down, or player 0's confirm button went from up to down.
bool PackDropConfirmed()
{
    if (OsKeyJustPressed(kPackConfirmKey))
        return true;
    const CControlPad* pad = CControlPad::ForPlayer(0);
    return pad && pad->previousState.Button[kPackConfirmButton] == 0 && pad->currentState.Button[kPackConfirmButton] != 0;
}

// A title above a box: grey, outlined, left-aligned, typeface 0 at 1.4 x H / 448.
void SetBoxTitleStyle(CColourRgba colour, float wrapLimit)
{
    CTextRenderer::SetWrapLimit(wrapLimit);
    CTextRenderer::SetTextColour(colour);
    CTextRenderer::SetShadowColour({0, 0, 0, 255});
    CTextRenderer::SetOutlineSize(2);
    CTextRenderer::SetAlignment(1);
    CTextRenderer::SetTypeface(0);
    CTextRenderer::SetTextScale(1.4f * MessageScreenH() / 448.0f);
}

// The help box's body layout around x with the half width.
void SetHelpBodyLayout(int32_t alignment, float x, float halfWidth)
{
    const float w = MessageScreenW(), h = MessageScreenH();
    CTextRenderer::SetWrapLimit(x + halfWidth - 10.0f * w / 640.0f);
    CTextRenderer::SetRightWrapLimit(x - halfWidth + 10.0f * w / 640.0f);
    CTextRenderer::SetCentreWidth(halfWidth - 20.0f * w / 640.0f);
    CTextRenderer::SetTypeface(1);
    CTextRenderer::SetAlignment(alignment);
    CTextRenderer::SetTextScale(h * 0.002232143f);
}

} // namespace

bool CFrontEndOptions::ShowMessageScreen(const char* textKey, bool clear, bool frameBegun)
{
    if (!frameBegun && !AppCameraBeginUpdate())
        return false;
    if (clear)
        FillMessageScreenBlack();
    CScreenSprite::BeginFrame();
    CTextRenderer::InitFrame();
    SetDefault2DRenderStates();
    if (clear)
        FillMessageScreenBlack();

    // The text centred on the screen, its lines around the middle.
    const float w = MessageScreenW(), h = MessageScreenH();
    CTextRenderer::SetFadeAlpha(255);
    CTextRenderer::SetBox(0, 0);
    CTextRenderer::SetTypeface(1);
    CTextRenderer::SetTextScale(h / 448.0f);
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::SetOutlineSize(0);
    CTextRenderer::SetShadowOffset(0);
    CTextRenderer::SetTextColour({225, 225, 225, 255});
    CTextRenderer::SetAlignment(0);
    CTextRenderer::SetCentreWidth(w - 80.0f * w / 640.0f);
    const uint16_t* text = CTextTable::Lookup(textKey);
    const int32_t lines = CTextRenderer::CountLines(text, w / 2.0f, 0.0f);
    const float y = h / 2.0f - CTextRenderer::GetLineHeight() * static_cast<float>(lines) / 2.0f;
    CTextRenderer::DrawString(text, w / 2.0f, y);
    CTextRenderer::DrawQueuedText();
    return true;
}

bool CFrontEndOptions::CheckMissionPack()
{
    char script[64], text[64];
    const int pack = CScriptEngine::activeMissionPack;
    std::snprintf(script, sizeof(script), "MPACK//MPACK%d//SCR.SCM", pack);
    std::snprintf(text, sizeof(text), "MPACK//MPACK%d//TEXT.KTF", pack);
    CFileAccess::UseUserDirectory();
    OsFile* scriptFile = CFileAccess::Open(script, "rb");
    OsFile* textFile = CFileAccess::Open(text, "rb");
    CFileAccess::SelectDataFolder("");
    if (scriptFile)
        CFileAccess::Close(scriptFile);
    if (textFile)
        CFileAccess::Close(textFile);
    if (scriptFile && textFile)
        return true;
    DropMissionPack();
    return false;
}

void CFrontEndOptions::DropMissionPack()
{
    CFrameClock::Pause();
    for (;;) {
        // This thread applies the platform's input itself; a quit ends the wait, or the game could not close.
        OsInputFrameAdvance(1);
        if (g_appWindow.quitRequested.load(std::memory_order_acquire))
            break;
        CControlPad::UpdateAll();
        ShowMessageScreen("NO_PAK", true, false);
        CGameApp::ClearScreen({0, 0, 0, 0}, {0, 0, 0, 0}, 0);
        CGameApp::EndFrame(0);
        if (PackDropConfirmed())
            break;
    }
    CFrameClock::Unpause();
    CScriptEngine::activeMissionPack = 0;
}

void CFrontEndOptions::DrawTitledPanel(const CScreenRect& rect, const char* titleKey, int32_t greyOffset,
                                       CColourRgba colour, bool fill)
{
    if (fill)
        CScreenSprite::DrawRect(rect, colour);
    if (!titleKey || !titleKey[0])
        return;
    const uint8_t grey = static_cast<uint8_t>(225 - greyOffset);
    SetBoxTitleStyle({grey, grey, grey, 255}, std::max(rect.x1, rect.x2));
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::DrawString(CTextTable::Lookup(titleKey), std::min(rect.x1, rect.x2) + 10.0f * MessageScreenW() / 640.0f,
                              std::min(rect.y1, rect.y2) - 16.0f * MessageScreenH() / 448.0f);
}

void CFrontEndOptions::DrawTextBox(const CScreenRect& rect, CColourRgba colour, bool fill)
{
    DrawTitledPanel(rect, nullptr, 0, colour, fill);
}

void CFrontEndOptions::DrawHelpBox(const char* titleKey, const char* textKey, int32_t alignment, float x, float y,
                                   float halfWidth)
{
    const float w = MessageScreenW(), h = MessageScreenH();
    SetHelpBodyLayout(alignment, x, halfWidth);
    const uint16_t* body = CTextTable::Lookup(textKey);
    CScreenRect box = CTextRenderer::GetTextBox(body, x, y);
    box.x1 -= 4.0f;
    box.y2 += 22.0f * h / 448.0f;
    CScreenSprite::DrawRect(box, kHelpBoxFill);

    if (titleKey && titleKey[0]) {
        SetBoxTitleStyle({225, 225, 225, 255}, box.x2);
        CTextRenderer::DrawString(CTextTable::Lookup(titleKey), box.x1 + 20.0f * w / 640.0f, box.y1 - 16.0f * h / 448.0f);
    }
    if (textKey && textKey[0]) {
        SetHelpBodyLayout(alignment, x, halfWidth);
        CTextRenderer::SetTextColour(CHudColours::GetColour(3));
        CTextRenderer::SetShadowOffset(2);
        CTextRenderer::SetShadowColour({0, 0, 0, 255});
        CTextRenderer::DrawString(body, x, y + 15.0f * h / 448.0f);
    }
}
