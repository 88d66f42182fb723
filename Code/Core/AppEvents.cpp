/*
 * Routes application events to the game's handler, supplies defaults for those it leaves
 * unhandled, and starts and stops the scene engine. RelayAppEvent asks appGameHandler first and
 * falls back to its own switch on the answer 2; events 21, 22 and 24 then lead to AppEngineStart,
 * AppEngineStop and AppSetWindowDefaults. g_appWindow holds the shared state: window settings,
 * quit request and callback slots. Engine calls go through appEngineCalls as init, open, start,
 * and are undone as stop, close, term.
 */
#include "Code/Core/AppEvents.h"

#include <cstring>
#include <string>

#include "Code/Core/GameApp.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/UsageTelemetry.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/hud/TextTable.h"
#include "Code/render/GameAlloc.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgTexture.h"
#include "OS/OsDevice.h"
#include "OS/OsThread.h"
#include "OS/ServiceAddress.h"

AppWindowRecord g_appWindow;
AppEventHandlerFn appGameHandler = CGameApp::HandleEvent;

namespace {

AppAuxiliaryRecord g_auxiliary;

int32_t DefaultInit(const SgMemoryFunctions* funcs, uint32_t flags, uint32_t arena)
{
    return SgEngineInit(funcs, flags, arena);
}

} // namespace

AppEngineCalls AppDefaultEngineCalls()
{
    return {DefaultInit, SgEngineOpen, SgEngineStart, SgEngineStop, SgEngineClose, SgEngineTerm};
}

AppEngineCalls appEngineCalls = AppDefaultEngineCalls();

int32_t RelayAppEvent(int32_t code, void* argument)
{
    // Quit is noted whatever the handler makes of it.
    if (code == 30)
        g_appWindow.quitRequested.store(1, std::memory_order_release);
    const int32_t answer = appGameHandler(code, argument);
    if (answer != 2)
        return answer;

    switch (code) {
    case 1:
        // Event 1 left unhandled sends event 2 straight to the handler, not through the relay, and
        // answers 1 whatever event 2 gives.
        appGameHandler(2, argument);
        return 1;
    case 3:
    case 10:
    case 23:
    case 25:
    case 30:
        return 1;
    case 21:
        return AppEngineStart(argument);
    case 22:
        AppEngineStop();
        return 1;
    case 24:
        return AppSetWindowDefaults();
    case 37:
        return argument && std::strcmp(static_cast<const char*>(argument), "-vms") == 0 ? 1 : 0;
    default:
        return 2;
    }
}

// Events to the handler mark the stages: 3 after init, 9 and 4 before open, 23 before start and 10
// once started. Only the answer 0 to event 9, 4 or 23 ends the sequence, so a handler that answers
// 2 lets it go on.
int32_t AppEngineStart(void* argument)
{
    // Static, so the table stays valid after this call if the engine keeps the pointer.
    static const SgMemoryFunctions memoryFuncs = {GameMalloc, GameFree, GameRealloc, GameCalloc};
    if (!appEngineCalls.init(&memoryFuncs, 0, 0x400000))
        return 0;
    appGameHandler(3, nullptr);
    // A failed attach or callback registration leaves the engine initialised; the caller terminates the game.
    if (appGameHandler(9, nullptr) == 0)
        return 0;
    if (appGameHandler(4, nullptr) == 0)
        return 0;
    if (!appEngineCalls.open(&argument)) {
        appEngineCalls.term();
        return 0;
    }
    int32_t beforeStart = appGameHandler(23, nullptr);
    if (beforeStart == 2)
        beforeStart = 1;
    if (beforeStart == 0) {
        appEngineCalls.close();
        appEngineCalls.term();
        return 0;
    }
    if (!appEngineCalls.start()) {
        appEngineCalls.close();
        appEngineCalls.term();
        return 0;
    }
    appGameHandler(10, nullptr);
    SgTextureSetMipmapping(1);
    SgTextureSetAutoMipmapping(0);
    return 1;
}

void AppEngineStop()
{
    appEngineCalls.stop();
    appEngineCalls.close();
    appEngineCalls.term();
}

int32_t AppTextLanguageFor(int32_t platformLanguage)
{
    switch (platformLanguage) {
    case 4:
    case 5:
        return 4;   // Spanish
    case 6:
    case 7:
        return 1;   // French
    case 8:
        return 2;   // German
    case 10:
        return 3;   // Italian
    case 11:
        return 5;   // Russian
    case 14:
        return 6;   // Japanese
    default:
        return 0;   // English
    }
}

int32_t AppSetWindowDefaults()
{
    g_appWindow.title = "VRX: Solvanna";
    g_appWindow.width = 640;
    g_appWindow.height = 480;
    g_appWindow.frameRate = 30;
    g_appWindow.quitRequested.store(0, std::memory_order_release);
    // This also drops callbacks registered earlier, so AppRegisterCallback has to be called after
    // the defaults are set.
    for (int32_t i = 0; i < 3; ++i)
        g_appWindow.callbacks[i] = {i, 0, nullptr};

    g_auxiliary = {};
    g_appWindow.auxiliary = &g_auxiliary;

    const int32_t platformLanguage = OsGetLanguage();
    const int32_t language = AppTextLanguageFor(platformLanguage);
    CFrontEndOptions::platformLanguage = platformLanguage;
    // The options and the settings row get the same text index, not the platform id: platform
    // language 7 gives 1 in both.
    CFrontEndOptions::languageIndex = static_cast<int8_t>(language);
    CMobileSettings::rows[CMobileSettings::kLanguage].value = language;
    CTextTable::Unload(false);
    CTextTable::LoadLanguage(false);

    CGameFlow::state = 0;
    CFrontEndOptions::LoadSettings();
    // The frame-rate line is the user's choice: "ShowFps=1" in the user folder's shell.cfg.
    CFrontEndOptions::showFps = ShellSetting("ShowFps") == "1" ? 1 : 0;
    UsageTelemetry::Init(UsageTelemetry::Load());
    // The first start-up stage loads the text anew.
    CTextTable::Unload(false);
    return 1;
}

uint32_t AppGetTimeMilliseconds() { return OsTimeMilliseconds(); }

void AppCameraShowRaster(SgCamera* camera) { SgCameraShowRaster(camera, nullptr, 0); }

int32_t AppCameraBeginUpdate()
{
    if (SgCameraBeginUpdate(CGameApp::mainCamera))
        return 1;
    RelayAppEvent(38, nullptr);
    return 0;
}

// The name must not be null, since strlen reads it. The caller owns the copy and gives it back
// through AppReleasePath, which frees with the matching GameFree.
char* AppCopyPath(const char* name)
{
    const size_t length = std::strlen(name);
    auto* copy = static_cast<char*>(GameMalloc(length + 1));
    if (!copy)
        return nullptr;
    // The loop runs up to and including length, so the terminating zero is copied too: "a/b" takes
    // 4 bytes.
    for (size_t i = 0; i <= length; ++i)
        copy[i] = name[i] == '/' ? '\\' : name[i];
    return copy;
}

void AppReleasePath(char* path)
{
    if (path)
        GameFree(path);
}
