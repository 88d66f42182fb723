#include "Code/frontend/LoadingProgress.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Code/Core/AppEvents.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/GameApp.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextRenderer.h"
#include "Code/render/Emu3DTarget.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/TextureDatabase.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgRenderState.h"
#include "Code/scene/SgTexture.h"
#include "OS/OsThread.h"
#include "online/ScreenShape.h"

uint16_t CLoadingProgress::messageLines[2][CLoadingProgress::kMessageLength] = {};
CScreenSprite CLoadingProgress::splash[2];

namespace {

// Each picture's vertical anchor and its shift (pixels) on extra-tall screens, for pictures 1..6.
constexpr float kAnchor[6] = {0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 0.5f};
constexpr float kTallShift[6] = {-250.0f, -250.0f, 100.0f, 100.0f, 200.0f, 100.0f};

// The picture number of the splash texture's name, -1 when it is not a splash picture.
int32_t PictureNumber(const CScreenSprite& sprite)
{
    int32_t n = -1;
    if (!sprite.texture || std::sscanf(sprite.texture->name, "mobilesc%d", &n) != 1)
        return -1;
    return n;
}

void DrawSplash()
{
    const float w = static_cast<float>(renderWidth), h = static_cast<float>(renderHeight);
    CScreenSprite::BeginFrame();
    if (CLoadingProgress::splashIndex == 0 || !CLoadingProgress::splash[1].texture) {
        CLoadingProgress::LoadSplash();
        CLoadingProgress::splashIndex = 1;
    }
    CScreenSprite::DrawRect(0.0f, 0.0f, w, h, CColourRgba(0, 0, 0, 255));
    // Textured rectangles take the bottom edge first.
    CScreenRect rect{};
    const float aspect = w / h;
    if (aspect < 1.3333334f || aspect > 1.8888888f) {
        // A 4:3 picture at full height in the middle.
        rect = {w / 2.0f - 2.0f * h / 3.0f, h, w / 2.0f + 2.0f * h / 3.0f, 0.0f};
    } else {
        // Full width, cropped vertically by the picture's anchor.
        const int32_t n = PictureNumber(CLoadingProgress::splash[1]);
        const bool known = n >= 1 && n <= 6;
        const float anchor = known ? kAnchor[n - 1] : n == 0 ? 0.0f : 0.5f;
        const float shift = known ? kTallShift[n - 1] : -200.0f;
        const float e = h - 0.75f * w;
        float top = anchor * e, bottom = h + (anchor - 1.0f) * e;
        if (IsExtraTallScreen()) {
            top += shift;
            bottom += shift;
        }
        rect = {0.0f, bottom, w, top};
    }
    // An empty sprite (a missing picture) leaves the screen black.
    const int32_t index = CLoadingProgress::splashIndex;
    if (index >= 0 && index <= 1 && CLoadingProgress::splash[index].texture)
        CLoadingProgress::splash[index].Draw(rect, CColourRgba(255, 255, 255, 255));
}

// The bar along the bottom in HUD colour 5, scaled to a 448-line screen, without text.
void DrawBar()
{
    const float percent = CLoadingProgress::percent;
    if (!(percent >= 0.0f && percent <= 100.0f))
        return;
    const float w = static_cast<float>(renderWidth), h = static_cast<float>(renderHeight);
    const float s = h / 448.0f;
    const auto whole = [](float v) { return static_cast<float>(static_cast<int32_t>(v)); };
    const CColourRgba colour = CHudColours::GetColourWithAlpha(5, 255);
    CScreenSprite::DrawPercentBar(whole(w - 20.0f * s), whole(10.0f * s), 0.0f, false, true, colour, colour,
                                  whole(10.0f * s), whole(h - 14.0f * s), percent);
}

// The notice lines on a dark band across the top of the picture, white, centred, in typeface 1.
void DrawNotice()
{
    if (!CLoadingProgress::noticeLines[0][0])
        return;
    const float w = static_cast<float>(renderWidth), h = static_cast<float>(renderHeight);
    const float s = h / 448.0f;
    CScreenSprite::DrawRect(0.0f, 12.0f * s, w, 70.0f * s, CColourRgba(0, 0, 0, 190));
    CTextRenderer::InitFrame();
    CTextRenderer::SetFadeAlpha(255);
    CTextRenderer::SetBox(0, 0);
    CTextRenderer::SetTypeface(1);
    CTextRenderer::SetTextScale(s);
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::SetOutlineSize(1);
    CTextRenderer::SetShadowColour({0, 0, 0, 255});
    CTextRenderer::SetShadowOffset(0);
    CTextRenderer::SetTextColour({255, 255, 255, 255});
    CTextRenderer::SetAlignment(0);
    CTextRenderer::SetCentreWidth(w - 40.0f * s);
    const float line = CTextRenderer::GetLineHeight();
    CTextRenderer::DrawString(CLoadingProgress::noticeLines[0], w / 2.0f, 20.0f * s);
    CTextRenderer::DrawString(CLoadingProgress::noticeLines[1], w / 2.0f, 20.0f * s + line * 1.2f);
    CTextRenderer::DrawQueuedText();
}

void SetLine(int32_t index, const std::string& text)
{
    uint16_t* line = CLoadingProgress::noticeLines[index];
    int32_t n = 0;
    for (; n < CLoadingProgress::kMessageLength - 1 && n < static_cast<int32_t>(text.size()); ++n)
        line[n] = static_cast<uint8_t>(text[static_cast<size_t>(n)]);
    line[n] = 0;
}

} // namespace

void CLoadingProgress::ShowDamagedFile(const char* file, const char* what)
{
    if (noticeLines[0][0] || !file || !what)
        return;
    // In English, as the log: the lines name a file of the data folder, not a text of the game. The fonts have no
    // backslash: the path is shown with slashes.
    std::string path = file;
    std::replace(path.begin(), path.end(), '\\', '/');
    SetLine(0, "Damaged data file: " + path);
    SetLine(1, what);
    noticeShownAt = OsTimeSeconds();
    if (active)
        Render();
}

void CLoadingProgress::Begin(bool oneFrame, bool nextSplash)
{
    firstFrame = 1;
    active = 1;
    percent = 0.0f;
    stepTotal = kDefaultTotal;
    if (!oneFrame) {
        stepCount = -1;
        if (nextSplash && splashIndex <= 0)
            ++splashIndex;
    }
    Render();
    firstFrame = 0;
    if (oneFrame)
        End();
}

void CLoadingProgress::SetTotal(int32_t n, bool add) { stepTotal = add ? n + kDefaultTotal : n; }

void CLoadingProgress::Advance()
{
    if (!active)
        return;
    percent = static_cast<float>(stepCount) * 99.999f / static_cast<float>(stepTotal);
    ++stepCount;
    Render();
}

void CLoadingProgress::LoadSplash()
{
    CFileAccess::SelectDataFolder("MODELS\\TXD\\");
    int32_t slot = -1;
    if (CTextureDictPool::IsCreated()) {
        // A splash that was missing last time keeps its slot: it is not added twice.
        slot = CTextureDictPool::FindSlot("loadscs");
        if (slot < 0) {
            slot = CTextureDictPool::AddSlot("loadscs", "txd", 0);
            if (slot >= 0) {
                CTextureDictPool::LoadSlot(slot, "loadscs.txd");
                CTextureDictPool::AddRef(slot);
            }
        }
        CTextureDictPool::PushCurrent();
        CTextureDictPool::SetCurrent(slot, nullptr);
    }
    TextureDatabase* menu = TextureDatabase::GetByName("menu");
    if (menu)
        TextureDatabase::Activate(menu);

    // The first of a random order of the six pictures.
    int32_t order[6] = {1, 2, 3, 4, 5, 6};
    for (int32_t i = 5; i > 0; --i) {
        const int32_t j = std::rand() % (i + 1);
        const int32_t t = order[i];
        order[i] = order[j];
        order[j] = t;
    }
    char name[16];
    std::snprintf(name, sizeof name, "mobilesc%d", order[0]);
    splash[0].SetTexture(nullptr);
    splash[1].SetTexture(name);

    if (CTextureDictPool::IsCreated())
        CTextureDictPool::PopCurrent();
    if (menu)
        TextureDatabase::Deactivate(menu);
    CFileAccess::SelectDataFolder("");
}

void CLoadingProgress::Render()
{
    SgCamera* camera = CGameApp::mainCamera;
    if (!SgCameraBeginUpdate(camera))
        return;
    // The loading frame is drawn on the screen itself, not into the scaled 3-D view the game frames draw into.
    if (Emu3DTargetIsActive())
        Emu3DTargetMarkShown();
    SetDefault2DRenderStates();
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    const uint8_t black[4] = {0, 0, 0, 255};
    SgCameraClear(camera, black, 3);
    DrawSplash();
    if (splashIndex > 0 && !(splashIndex == 1 && firstFrame))
        DrawBar();
    DrawNotice();
    SgCameraEndUpdate(camera);
    SgCameraShowRaster(camera, nullptr, 0);
}

void CLoadingProgress::End()
{
    // A damaged file's lines stay up long enough to be read, unless the game is asked to close.
    while (active && noticeLines[0][0] && OsTimeSeconds() < noticeShownAt + kNoticeSeconds &&
           !g_appWindow.quitRequested.load(std::memory_order_acquire)) {
        Render();
        OsSleepMicroseconds(50000);
    }
    noticeLines[0][0] = noticeLines[1][0] = 0;
    active = 0;
    splash[0].Delete();
    splash[1].Delete();
    if (!CTextureDictPool::IsCreated())
        return;
    const int32_t slot = CTextureDictPool::FindSlot("loadscs");
    if (slot >= 0) {
        CTextureDictPool::ClearSlot(slot);
        CTextureDictPool::RemoveSlot(slot);
    }
}
