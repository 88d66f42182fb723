#include "Code/frontend/FrontEndOptions.h"

#include <algorithm>
#include <cstdio>

#include "Code/Core/FileAccess.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/render/SceneUtils.h"
#include "Code/script/ScriptEngine.h"

uint8_t CFrontEndOptions::restartRequested = 0;
uint8_t CFrontEndOptions::startGamePending = 0;
float CFrontEndOptions::pointerX = 0.0f;
float CFrontEndOptions::pointerY = 0.0f;
int32_t CFrontEndOptions::visualQualityLevel = 0;
uint8_t CFrontEndOptions::invertPointer = 0;
uint8_t CFrontEndOptions::audioFrontEndActive = 0;

// INTERIM: no front-end sprites are loaded yet.
void CFrontEndOptions::ReleaseTextures() {}
int32_t CFrontEndOptions::platformLanguage = 0;
uint8_t CFrontEndOptions::showFps = 0;

// INTERIM: no settings file is read yet.
void CFrontEndOptions::LoadSettings() {}
// INTERIM: no audio yet.
void CFrontEndOptions::ApplyAudioSettings() {}
// INTERIM: nothing is drawn yet.
void CFrontEndOptions::ShowMessageScreen(const char*, int32_t, int32_t) {}

// INTERIM: the "NO_PAK" message is shown once and taken as confirmed; the real check waits for the player.
bool CFrontEndOptions::CheckMissionPack()
{
    char script[64], text[64];
    const int pack = CScriptEngine::activeMissionPack;
    std::snprintf(script, sizeof(script), "MPACK//MPACK%d//SCR.SCM", pack);
    std::snprintf(text, sizeof(text), "MPACK//MPACK%d//TEXT.KTF", pack);
    CFileAccess::UseUserDirectory();
    OsFile* a = CFileAccess::Open(script, "rb");
    OsFile* b = CFileAccess::Open(text, "rb");
    CFileAccess::SelectDataFolder("");
    if (a)
        CFileAccess::Close(a);
    if (b)
        CFileAccess::Close(b);
    if (a && b)
        return true;
    ShowMessageScreen("NO_PAK", 1, 0);
    CScriptEngine::activeMissionPack = 0;
    return false;
}

// INTERIM: the plain fill only.
void CFrontEndOptions::DrawTextBox(const CScreenRect& rect, const uint16_t*, CColourRgba colour, int32_t filled)
{
    if (filled)
        CScreenSprite::DrawRect(rect, colour);
}

void CFrontEndOptions::DrawTitledBox(const CScreenRect& rect, const char* titleKey, int32_t darkening,
                                     CColourRgba colour, bool)
{
    CScreenSprite::DrawRect(rect, colour);
    if (!titleKey || !titleKey[0])
        return;
    const float w = static_cast<float>(renderWidth), h = static_cast<float>(renderHeight);
    const uint8_t grey = static_cast<uint8_t>(225 - darkening);
    CTextRenderer::SetTextScale(1.4f * h / 448.0f);
    CTextRenderer::SetTypeface(0);
    CTextRenderer::SetAlignment(1);
    CTextRenderer::SetOutlineSize(2);
    CTextRenderer::SetTextColour({grey, grey, grey, 255});
    CTextRenderer::DrawString(CTextTable::Lookup(titleKey), std::min(rect.x1, rect.x2) + 10.0f * w / 640.0f,
                              std::min(rect.y1, rect.y2) - 16.0f * h / 448.0f);
    CTextRenderer::SetOutlineSize(0);
}
