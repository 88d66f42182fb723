/*
 * Brings up the engine, then builds what stays for the whole run: texture databases, camera,
 * world, lights and the text and HUD sprites. Control passes from the engine-start event through
 * AppEngineStart to StartGameEngine, which calls the other steps in a fixed order: the dictionary
 * pool and databases come before the sprites that take textures from them, and the world before
 * its lights. The results are published in CGameApp and gSceneLights. Only a missing camera or
 * world makes the start fail; a missing texture database or sprite dictionary is logged and the
 * start goes on.
 */
#include "Code/streaming/EngineStart.h"

#include <cstdio>

#include "Code/Core/AppEvents.h"
#include "Code/Core/ColourRgba.h"
#include "Code/Core/DataNeeds.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/GameSteps.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextRenderer.h"
#include "Code/render/RenderLists.h"
#include "Code/render/RenderServices.h"
#include "Code/render/SceneCamera.h"
#include "Code/render/SceneLights.h"
#include "Code/render/TextureDatabase.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgLight.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/SgWorld.h"
#include "Code/worldfx/EffectTexture.h"
#include "Code/worldfx/PlayerSkin.h"
#include "OS/OsLog.h"

namespace {

constexpr int32_t kFormatAutomatic = 6;
constexpr int32_t kFormatPlain = 4;

void LoadTextureDatabase(const char* name, int32_t format)
{
    TextureDatabase* db = TextureDatabase::Load(name, format);
    if (!db) {
        // A name listed in CDataNeeds is reported through that list; only names it does not know
        // get the plain message.
        if (CDataNeeds::Find(name))
            CDataNeeds::LogMissing(name);
        else
            OsLogFormat("texture database \"%s\" could not be loaded", name);
        return;
    }
    // Databases are recorded in load order, and the bound keeps the index inside the fixed array.
    if (CGameApp::textureDatabaseCount < CGameApp::kMaxTextureDatabases)
        CGameApp::textureDatabases[CGameApp::textureDatabaseCount++] = db;
}

// Falls back to 640 by 480 when the mode query fails or gives a size that is not positive, so
// callers can use the result without checking it.
void ScreenSize(int32_t* width, int32_t* height)
{
    SgVideoMode mode = {};
    if (SgEngineGetVideoModeInfo(&mode, SgEngineGetCurrentVideoMode()) && mode.width > 0 && mode.height > 0) {
        *width = mode.width;
        *height = mode.height;
        return;
    }
    *width = 640;
    *height = 480;
}

// Gives null when the light cannot be created. When only the frame fails, the light is returned
// without one, so callers must check both.
SgLight* MakeLight(int32_t type, uint8_t flags, float r, float g, float b, bool withFrame)
{
    SgLight* light = SgLightCreate(type);
    if (!light)
        return nullptr;
    const SgColourF colour = {r, g, b, 1.0f};
    SgLightSetColour(light, &colour);
    light->base.object.flags = flags;
    if (withFrame) {
        SgLightSetRadius(light, 2.0f);
        if (SgFrame* frame = SgFrameCreate())
            SgObjectSetFrame(&light->base, frame);
    }
    return light;
}

// Takes a sprite dictionary slot in "txd", loads it from `path` and keeps a reference to it.
struct SpriteName {
    const char* name;
    const char* mask;
};

// The position in these lists decides which sprite object gets the texture: "up" is entry 0 and
// lands in buttonSprites[1], because the caller passes the address of element 1.
const SpriteName kButtonSprites[4] = {{"up", "upA"}, {"down", "downA"}, {"left", "leftA"}, {"right", "rightA"}};
const SpriteName kHudSprites[6] = {{"fist", "fistm"},           {"siteM16", "siteM16m"},
                                   {"siterocket", "siterocketm"}, {"radardisc", "radardiscA"},
                                   {"radarRingPlane", "radarRingPlaneA"}, {"skipicon", "SkipIconA"}};

// The path only serves the log message; loading goes by the slot and its "txd" database. The names
// array must hold at least count entries.
void LoadSpriteDictionary(const char* slotName, const char* path, CScreenSprite* sprites, const SpriteName* names,
                          int32_t count)
{
    const int32_t slot = CTextureDictPool::AddSlot(slotName, "txd", 0);
    if (slot < 0)
        return;
    if (CTextureDictPool::LoadSlot(slot) == 0)
        OsLogFormat("sprite dictionary \"%s\" could not be loaded", path);
    // This reference is not given back here, so the dictionary stays in use after the function
    // returns.
    CTextureDictPool::AddRef(slot);
    // Texture names are looked up with this dictionary current. The push and pop give the caller's
    // current dictionary back afterwards.
    CTextureDictPool::PushCurrent();
    CTextureDictPool::SetCurrent(slot, "txd");
    for (int32_t i = 0; i < count; ++i)
        sprites[i].SetTextureWithMask(names[i].name, names[i].mask);
    CTextureDictPool::PopCurrent();
}

} // namespace

SgWorld* CreateSceneLights(SgWorld* world)
{
    if (!world)
        return nullptr;
    gSceneLights.ambient = MakeLight(SG_LIGHT_AMBIENT, 1, 0.25f, 0.25f, 0.2f, false);
    gSceneLights.directional = MakeLight(SG_LIGHT_DIRECTIONAL, 1, 1.0f, 0.85f, 0.45f, true);
    if (gSceneLights.directional) {
        const SgV3d axis = {1.0f, 1.0f, 0.0f};
        // The replace mode discards the frame's earlier rotation, so the light's direction is
        // fixed by this axis and the 160 degrees alone.
        if (SgFrame* frame = SgLightGetFrame(gSceneLights.directional))
            SgFrameRotate(frame, &axis, 160.0f, SG_COMBINE_REPLACE);
    }
    // The extra lights are created with flags 0 where the two main lights have 1, and extraCount
    // starts at 0 to match.
    for (SgLight*& extra : gSceneLights.extra)
        extra = MakeLight(SG_LIGHT_DIRECTIONAL, 0, 1.0f, 0.5f, 0.0f, true);
    gSceneLights.extraCount = 0;
    SgLight* order[] = {gSceneLights.ambient, gSceneLights.directional, gSceneLights.extra[0], gSceneLights.extra[1],
                        gSceneLights.extra[2]};
    // Lights that could not be created are null in the list and are skipped, so the scene can run
    // with fewer.
    for (SgLight* light : order)
        if (light)
            SgWorldAddLight(world, light);
    return world;
}

void LoadButtonTextures()
{
    CTextRenderer::ResetFontFlags();
    CTextRenderer::fontsEnabled = 1;
    // Index 5 selects the Russian font and 6 the Japanese one; any other language uses the Latin
    // fonts.
    if (CFrontEndOptions::languageIndex == 5)
        CTextRenderer::UseRussianFont();
    else if (CFrontEndOptions::languageIndex == 6)
        CTextRenderer::UseJapaneseFont();
    else
        CTextRenderer::UseLatinFonts();
    CTextRenderer::LoadFontsDat();
    int32_t width = 0;
    int32_t height = 0;
    ScreenSize(&width, &height);
    CTextRenderer::SetTextScale(1.0f);
    // The wrap limit, centring width and slope point all come from the screen width, so default
    // text is laid out across the whole screen.
    CTextRenderer::SetWrapLimit(static_cast<float>(width));
    CTextRenderer::SetCentreWidth(static_cast<float>(width));
    CTextRenderer::SetTextColour(CColourRgba{255, 255, 255, 0});
    CTextRenderer::SetAlignment(1);
    CTextRenderer::SetFullJustify(0);
    CTextRenderer::SetBox(0, 0);
    CTextRenderer::SetBoxColour(CColourRgba{128, 128, 128, 128});
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::SetTypeface(0);
    CTextRenderer::SetRightWrapLimit(0.0f);
    CTextRenderer::SetFadeAlpha(255);
    CTextRenderer::SetShadowOffset(0);
    CTextRenderer::SetSlopeRefPoint(static_cast<float>(width), 0.0f);
    CTextRenderer::SetSlope(0.0f);
    // Button icons 1 to 4.
    LoadSpriteDictionary("ps2btns", "MODELS\\PCBTNS.TXD", &CTextRenderer::buttonSprites[1], kButtonSprites, 4);
}

void LoadHudTextures()
{
    LoadSpriteDictionary("hud", "MODELS\\HUD.TXD", CHudDisplay::sprites, kHudSprites, CHudDisplay::kSpriteCount);
    CHudDisplay::Initialise();
    // LoadSpriteDictionary returns no slot, so it is looked up again by name. Without one the
    // radar textures are not loaded.
    const int32_t slot = CTextureDictPool::FindSlot("hud");
    if (slot < 0)
        return;
    CTextureDictPool::PushCurrent();
    CTextureDictPool::SetCurrent(slot, "txd");
    CRadarMap::LoadTextures();
    CTextureDictPool::PopCurrent();
}

int32_t StartGameEngine()
{
    // The pool must exist before the sprite dictionaries below ask it for slots.
    CTextureDictPool::Init();
    CreateRenderLists();
    // The budget and streaming rate follow the device and the GPU the render queue found.
    TextureDatabaseInitLimits();
    LoadTextureDatabase("mobile", kFormatAutomatic);
    LoadTextureDatabase("txd", kFormatAutomatic);
    LoadTextureDatabase("vrx3", kFormatAutomatic);
    LoadTextureDatabase("vrx_int", kFormatAutomatic);
    LoadTextureDatabase("cutscene", kFormatAutomatic);
    // Only one of the two player databases is loaded, and the choice is made once, here.
    LoadTextureDatabase(UseHighDetailPlayerTextures() ? "playerhi" : "player", kFormatPlain);
    LoadTextureDatabase("menu", kFormatPlain);

    int32_t width = 0;
    int32_t height = 0;
    ScreenSize(&width, &height);
    SgCamera* camera = CreateSceneCamera(width, height, true);
    if (!camera)
        return 0;
    CGameApp::mainCamera = camera;
    CGameCamera::Init();
    CGameCamera::SetSceneCamera(camera);
    SgCameraSetFarClip(camera, 2000.0f);
    SgCameraSetNearClip(camera, 0.9f);
    SizeCameraToScreen(camera, nullptr, 0.7f, 1.3333334f);

    // The world reaches 10000 units from the origin both ways on each axis; the upper corner is
    // given first.
    const SgBBox box = {{10000.0f, 10000.0f, 10000.0f}, {-10000.0f, -10000.0f, -10000.0f}};
    SgWorld* world = SgWorldCreate(&box);
    if (!world) {
        // Both references to the camera are cleared before it is destroyed, so neither is left
        // pointing at freed memory.
        CGameCamera::SetSceneCamera(nullptr);
        CGameApp::mainCamera = nullptr;
        DestroyCamera(camera);
        return 0;
    }
    CGameApp::sceneWorld = world;
    SgWorldAddCamera(world, camera);
    CreateSceneLights(world);
    LoadButtonTextures();
    LoadHudTextures();

    GAME_STEP(CPlayerSkin::CreateDictionary());
    GAME_STEP(CEffectTexture::Init());
    for (SgMatrix*& matrix : CGameApp::renderMatrices) {
        // A matrix that already exists is kept, so running the start again does not replace it.
        if (!matrix)
            matrix = SgMatrixCreate();
    }
    return 1;
}

int32_t OnEngineStart(void* argument)
{
    // The scene is built only on a running engine; if the engine start fails, StartGameEngine is
    // not called.
    if (!AppEngineStart(argument))
        return 0;
    return StartGameEngine();
}
