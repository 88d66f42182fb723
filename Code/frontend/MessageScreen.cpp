// The full-screen message, the mission-pack check that waits on it, and the boxed texts of the script and the HUD.
#include "Code/frontend/FrontEndOptions.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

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
#include "OS/OsThread.h"

namespace {

constexpr int32_t kConfirmKey = 53;       // Return
constexpr int32_t kConfirmButton = 12;    // the pad's confirm button word
// 16000 microseconds hold the standing message to about 62 passes a second at the most.
constexpr int32_t kStillFrameMicroseconds = 16000;
constexpr CColourRgba kMessageBlack{0, 0, 0, 255};
constexpr CColourRgba kHelpBoxFill{0, 0, 0, 190};

float MessageScreenW() { return static_cast<float>(renderWidth); }
float MessageScreenH() { return static_cast<float>(renderHeight); }

void FillMessageScreenBlack() { CScreenSprite::DrawRect(0.0f, 0.0f, MessageScreenW(), MessageScreenH(), kMessageBlack); }

// The player confirmed this pass: Return went down, or player 0's confirm button went from up to down.
bool PlayerConfirmed()
{
    // Both tests look for the change from up to down, so a key or button still held from an
    // earlier screen does not count as an answer.
    if (OsKeyJustPressed(kConfirmKey))
        return true;
    const CControlPad* pad = CControlPad::ForPlayer(0);
    return pad && pad->previousState.Button[kConfirmButton] == 0 && pad->currentState.Button[kConfirmButton] != 0;
}

// A title above a box: grey, outlined, left-aligned, typeface 0 at 1.4 x H / 448.
void SetBoxTitleStyle(CColourRgba colour, float wrapLimit)
{
    // Shared by the panel title and the help title. It changes the wrap limit, colour, alignment,
    // typeface and scale of the shared text state, so a caller that draws other text afterwards
    // has to set its own style again.
    CTextRenderer::SetWrapLimit(wrapLimit);
    CTextRenderer::SetTextColour(colour);
    CTextRenderer::SetShadowColour({0, 0, 0, 255});
    CTextRenderer::SetOutlineSize(2);
    CTextRenderer::SetAlignment(1);
    CTextRenderer::SetTypeface(0);
    // The scale follows the screen height: 1.4 at 448 lines, 2.8 at 896.
    CTextRenderer::SetTextScale(1.4f * MessageScreenH() / 448.0f);
}

// The help box's body layout around x with the half width.
void SetHelpBodyLayout(int32_t alignment, float x, float halfWidth)
{
    const float w = MessageScreenW(), h = MessageScreenH();
    // On a 640 wide screen with x = 320 and halfWidth = 100, the text wraps at 410 on the right
    // and 230 on the left, and centred text gets a width of 80.
    CTextRenderer::SetWrapLimit(x + halfWidth - 10.0f * w / 640.0f);
    CTextRenderer::SetRightWrapLimit(x - halfWidth + 10.0f * w / 640.0f);
    CTextRenderer::SetCentreWidth(halfWidth - 20.0f * w / 640.0f);
    CTextRenderer::SetTypeface(1);
    CTextRenderer::SetAlignment(alignment);
    // 0.002232143 is 1 / 448, so the body has scale 1 on a screen 448 high.
    CTextRenderer::SetTextScale(h * 0.002232143f);
}

} // namespace

bool CFrontEndOptions::ShowMessageScreen(const char* textKey, bool clear, bool frameBegun)
{
    return ShowMessageText(CTextTable::Lookup(textKey), clear, frameBegun);
}

// Draws one pass of the message without ending the frame; that is left to the caller. False means
// that the camera update could not begin and nothing was drawn.
bool CFrontEndOptions::ShowMessageText(const uint16_t* text, bool clear, bool frameBegun)
{
    // A caller that has already begun the frame passes frameBegun, and the camera update is not
    // begun a second time.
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
    // Leaves a margin of 40 units on each side of a 640 wide screen, so the text is 560 wide
    // there.
    CTextRenderer::SetCentreWidth(w - 80.0f * w / 640.0f);
    // The count depends on the typeface, scale and width set above, so it has to come after them.
    // With h = 448, three lines and a line height of 20, y is 224 - 30 = 194.
    const int32_t lines = CTextRenderer::CountLines(text, w / 2.0f, 0.0f);
    const float y = h / 2.0f - CTextRenderer::GetLineHeight() * static_cast<float>(lines) / 2.0f;
    CTextRenderer::DrawString(text, w / 2.0f, y);
    CTextRenderer::DrawQueuedText();
    return true;
}

// True when the script and the text of the active pack both open. Otherwise the call does not
// return until DropMissionPack has had its answer, and the pack is then no longer active.
bool CFrontEndOptions::CheckMissionPack()
{
    char script[64], text[64];
    const int pack = CScriptEngine::activeMissionPack;
    std::snprintf(script, sizeof(script), "MPACK//MPACK%d//SCR.SCM", pack);
    std::snprintf(text, sizeof(text), "MPACK//MPACK%d//TEXT.KTF", pack);
    // The pack is looked for in the user directory. The data folder is selected again straight
    // after the two opens, before either result is looked at.
    CFileAccess::UseUserDirectory();
    OsFile* scriptFile = CFileAccess::Open(script, "rb");
    OsFile* textFile = CFileAccess::Open(text, "rb");
    CFileAccess::SelectDataFolder("");
    // The files are opened just to learn that they exist. Each is closed on its own, since one may
    // be there without the other.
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
    // Game time stands still while the message waits. Both ways out of the loop are breaks, so the
    // Unpause below is reached after a quit as well as after a confirmation.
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
        if (PlayerConfirmed())
            break;
    }
    CFrameClock::Unpause();
    // Pack 0 stands for no mission pack, and it is set however the wait ended.
    CScriptEngine::activeMissionPack = 0;
}

void CFrontEndOptions::ShowStartFailure(const char* reason)
{
    // In English, as the log line: the cause names files and textures of the data folder, not texts of the game.
    // Each of its clauses takes a line of its own.
    std::string cause = reason ? reason : "";
    // Turns "a; b" into "a~n~b". The search goes on from the replaced spot, and as the new text
    // holds no "; " the loop comes to an end.
    for (size_t at = cause.find("; "); at != std::string::npos; at = cause.find("; ", at))
        cause.replace(at, 2, "~n~");
    const std::string message = "The game cannot start.~n~~n~" + cause + "~n~~n~Press Return to quit.";
    std::vector<uint16_t> text;
    // The cast to an unsigned byte keeps a character above 127 in 128..255; a signed char would
    // otherwise widen to a value like 0xFFE9.
    for (const char c : message)
        text.push_back(static_cast<uint8_t>(c));
    // ShowMessageText gets a bare pointer, so the text needs its own terminating zero.
    text.push_back(0);
    for (;;) {
        OsInputFrameAdvance(1);
        if (g_appWindow.quitRequested.load(std::memory_order_acquire))
            break;
        CControlPad::UpdateAll();
        ShowMessageText(text.data(), true, false);
        CGameApp::ClearScreen({0, 0, 0, 0}, {0, 0, 0, 0}, 0);
        CGameApp::EndFrame(0);
        if (PlayerConfirmed() || OsTouchGetState(0, 0) == 2)
            break;
        // The message stands still: a pass a frame is enough.
        OsSleepMicroseconds(kStillFrameMicroseconds);
    }
}

// Fills the box if asked and sets the title above its upper edge. The corners may come in either
// order, which is why the left, right and top edges are taken with min and max.
void CFrontEndOptions::DrawTitledPanel(const CScreenRect& rect, const char* titleKey, int32_t greyOffset,
                                       CColourRgba colour, bool fill)
{
    if (fill)
        CScreenSprite::DrawRect(rect, colour);
    if (!titleKey || !titleKey[0])
        return;
    // An offset of 50 gives grey 175. Offsets from -30 to 225 stay within a byte; beyond that the
    // cast wraps round.
    const uint8_t grey = static_cast<uint8_t>(225 - greyOffset);
    SetBoxTitleStyle({grey, grey, grey, 255}, std::max(rect.x1, rect.x2));
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::DrawString(CTextTable::Lookup(titleKey), std::min(rect.x1, rect.x2) + 10.0f * MessageScreenW() / 640.0f,
                              std::min(rect.y1, rect.y2) - 16.0f * MessageScreenH() / 448.0f);
}

void CFrontEndOptions::DrawTextBox(const CScreenRect& rect, CColourRgba colour, bool fill)
{
    // With a null title the panel stops after the fill, so the grey offset of 0 has no effect.
    DrawTitledPanel(rect, nullptr, 0, colour, fill);
}

void CFrontEndOptions::DrawHelpBox(const char* titleKey, const char* textKey, int32_t alignment, float x, float y,
                                   float halfWidth)
{
    const float w = MessageScreenW(), h = MessageScreenH();
    // GetTextBox measures with the current text state, so the body layout must be set before the
    // box is asked for.
    SetHelpBodyLayout(alignment, x, halfWidth);
    const uint16_t* body = CTextTable::Lookup(textKey);
    CScreenRect box = CTextRenderer::GetTextBox(body, x, y);
    box.x1 -= 4.0f;
    // At 448 lines the box grows by 22 at the bottom while the body is drawn 15 lower, which
    // leaves 7 units beneath the text and room for the title at the top.
    box.y2 += 22.0f * h / 448.0f;
    CScreenSprite::DrawRect(box, kHelpBoxFill);

    if (titleKey && titleKey[0]) {
        SetBoxTitleStyle({225, 225, 225, 255}, box.x2);
        CTextRenderer::DrawString(CTextTable::Lookup(titleKey), box.x1 + 20.0f * w / 640.0f, box.y1 - 16.0f * h / 448.0f);
    }
    if (textKey && textKey[0]) {
        // The title style has replaced the wrap limit, alignment, typeface and scale, so the body
        // layout is set again; without it the body would not fit the measured box.
        SetHelpBodyLayout(alignment, x, halfWidth);
        CTextRenderer::SetTextColour(CHudColours::GetColour(3));
        CTextRenderer::SetShadowOffset(2);
        CTextRenderer::SetShadowColour({0, 0, 0, 255});
        CTextRenderer::DrawString(body, x, y + 15.0f * h / 448.0f);
    }
}
