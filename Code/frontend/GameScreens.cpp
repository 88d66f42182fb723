/*
 * Provides the menu's message and question boxes, the cloud-save wait, the download page and the
 * pages that load, delete and save slots. A slot row reacts to input by acting at once or by
 * opening a yes/no box with itself as the callback's data; the box steps back first and then runs
 * the callback, so whatever that opens lands on the page below. Slot pages refresh the shared slot
 * titles when built, and their rows read the status live, where 0 marks a slot that holds a usable
 * save.
 */
#include "Code/frontend/GameScreens.h"

#include <cstdio>

#include "Code/Core/AppEvents.h"
#include "Code/Core/GameFlow.h"
#include "Code/audio/AudioSystem.h"
#include "Code/frontend/DataPackages.h"
#include "Code/frontend/MenuHandOver.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/SaveGame.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/SgDevice.h"
#include "OS/OsThread.h"
#include "online/QxCloud.h"

namespace {

constexpr int32_t kGameScreenSelectSound = 1;
constexpr int32_t kGameScreenGamepad = 1;
constexpr double kCloudWaitSeconds = 20.0;

void GameScreenSound(int32_t event) { CAudioSystem::PlayFrontEndSound(event, 0.0f, 1.0f); }

// Gives 0.0 when the platform supplies no clock, so no time passes for a caller.
double GameScreenNow() { return CTouchControls::platform.timeSeconds ? CTouchControls::platform.timeSeconds() : 0.0; }

// One step back from the top: the screen below takes over and becomes pending; the only screen closes the menu.
void GameScreenGoBack()
{
    // The qualified call bypasses overrides of Back, such as DownloadScreen's, which asks the
    // application to quit. With no screen open nothing happens.
    if (MenuScreen* top = MenuManager::Top())
        top->MenuScreen::Back();
}

// The message of a box, below its title.
void DrawBoxMessage(MenuScreen& screen, const char* message, float listLeft)
{
    // The width is what remains up to x = 630: a list that starts at 250 leaves 380 units.
    screen.PrintText(CTextTable::Lookup(message), 0, 1, CColourRgba(240, 240, 240, 255), true, true, nullptr, listLeft,
                     70.0f, 630.0f - listLeft, 18.0f);
}

// The text of a key formatted with a number, e.g. "FEM_SL%d" with 3.
const uint16_t* GameScreenNumberedText(const char* format, int32_t number)
{
    char key[32];
    std::snprintf(key, sizeof key, format, number);
    return CTextTable::Lookup(key);
}

// The accept button's select hint of a box without a bottom bar, on a gamepad.
void DrawBoxSelectHint(MenuScreen& screen)
{
    if (!CInputDevices::IsActionBound(MAPPING_MENU_ACCEPT) || CInputDevices::GetActiveDeviceKind() != kGameScreenGamepad)
        return;
    const float w = static_cast<float>(renderWidth), h = static_cast<float>(renderHeight);
    // The right edge in units of a 480-high layout centred on x = 320, less 12.5 real pixels. At
    // 640 x 480 it is 627.5; at 1920 x 1080 it is 320 + 947.5 * 480 / 1080, about 741, so it
    // follows wide screens past 640.
    const float r = 320.0f + (w / 2.0f - 12.5f) * 480.0f / h;
    const CColourRgba white(255, 255, 255, 255);
    // The text is laid out first because its measured left edge places the icon, 20 units wide
    // with a gap of 5.
    const float lx = screen.PrintText(CTextTable::Lookup("FEH_SEL"), 2, 0, white, true, false, nullptr, r - 120.0f,
                                      431.0f, 120.0f, 27.0f)
                         .left;
    float topLeft[2] = {0.0f, 0.0f}, bottomRight[2] = {1.0f, 1.0f};
    CScreenSprite* icon = CInputDevices::GetActionIcon(nullptr, MAPPING_MENU_ACCEPT, topLeft, bottomRight);
    if (!icon || !icon->texture)
        return;
    screen.DrawSprite(icon->texture, white, lx - 25.0f, 436.0f, lx - 5.0f, 456.0f, topLeft[0], topLeft[1],
                      bottomRight[0], bottomRight[1]);
}

// A load of the row's slot: the menu closes and the game flow loads it; a slot that fails its check shows why.
void LoadRow(const LoadScreen::LoadScreenSelection& row)
{
    // On success the row must not be used after the menu closes, since the page it belongs to goes
    // with the menu. On failure the page stays, and the OK box opens over it.
    if (LoadSaveSlot(row.slot)) {
        if (IsGameRunning())
            BeginLoadingScreen(false);
        CloseMenuAtOnce();
        return;
    }
    OpenGameScreen(new OkScreen("FET_LG", true, "FES_LCE", LoadScreen::LoadScreenSelection::LoadFailed, nullptr));
}

// A save into the row's slot and its answer: a cloud slot waits for its upload, others report at once. A cloud
// save that failed here uploads nothing, so it reports at once too rather than read an older upload's result.
void SaveRow(const SaveScreen::SaveScreenSelection& row)
{
    CGameFlow::lastAutoSaveReason = 6;
    // Returns 0 on success; any other value is reported as a failed save.
    const int32_t r = CSaveGame::SaveToSlot(row.slot, false);
    if (IsCloudSlot(row.slot) && r == 0) {
        OpenGameScreen(new CloudWaitScreen("FET_SG", "FESZ_WR"));
        return;
    }
    if (r != 0)
        OpenGameScreen(
            new OkScreen("FET_SG", true, "FES_SVF", SaveScreen::SaveScreenSelection::SaveFailed, nullptr));
    else
        OpenGameScreen(new OkScreen("FET_SG", true, "FES_SSC", SaveScreen::SaveScreenSelection::SaveDone, nullptr));
}

} // namespace

// Hands a newly allocated screen to the menu stack; callers here keep no pointer to it and never
// delete it.
void OpenGameScreen(MenuScreen* screen) { MenuManager::PushScreen(screen, false); }

void CloseMenuAtOnce()
{
    MenuManager::CloseAll();
    ResumeGameFromMenu();
    if (IsGameRunning())
        GlSetPresentSkip(2);
}

// ---- OK box ----

OkScreen::OkScreen(const char* titleKey, bool hasBack, const char* messageKey, Func func, void* funcData)
    : CharArtSelectScreen(titleKey, hasBack), message(messageKey), func(func), funcData(funcData)
{
    AddItem(new FunctionSelection("FEM_OK", OkFunc, 0));
}

void OkScreen::Draw(int32_t stackIndex)
{
    CharArtSelectScreen::Draw(stackIndex);
    DrawBoxMessage(*this, message, GetListLeft());
}

void OkScreen::OkFunc(SelectScreen* screen, int32_t arg)
{
    (void)arg;
    auto* box = static_cast<OkScreen*>(screen);
    // Callback and data are copied out before the step back, because the box may not outlive it. A
    // null callback makes the button simply close the box.
    const Func f = box->func;
    void* data = box->funcData;
    GameScreenGoBack();
    if (f)
        f(data);
}

// ---- Yes/no box ----

YesNoScreen::YesNoScreen(const char* titleKey, const char* messageKey, Func yesFunc, void* yesData, Func noFunc,
                         bool hasBack)
    : CharArtSelectScreen(titleKey, hasBack), message(messageKey), yesFunc(yesFunc), yesData(yesData), noFunc(noFunc)
{
    // No is the first row and Yes the second.
    AddItem(new FunctionSelection("FEM_NO", NoFunc, 0));
    AddItem(new FunctionSelection("FEM_YES", YesFunc, 0));
    // Only a box that opens the menu over the game keeps the pad's flags: inside a menu that froze the game the
    // pad's flags are the frozen ones, and keeping those would leave the player without control once it closes.
    if (MenuManager::count == 0 && !MenuManager::pending)
        SavePadDisableFlags();
}

void YesNoScreen::Draw(int32_t stackIndex)
{
    CharArtSelectScreen::Draw(stackIndex);
    DrawBoxMessage(*this, message, GetListLeft());
    if (!hasBack)
        DrawBoxSelectHint(*this);
}

void YesNoScreen::YesFunc(SelectScreen* screen, int32_t arg)
{
    (void)arg;
    auto* box = static_cast<YesNoScreen*>(screen);
    // Copied before the step back for the same reason as in OkScreen::OkFunc.
    const Func f = box->yesFunc;
    void* data = box->yesData;
    GameScreenGoBack();
    if (f)
        f(data);
}

void YesNoScreen::NoFunc(SelectScreen* screen, int32_t arg)
{
    (void)arg;
    const Func f = static_cast<YesNoScreen*>(screen)->noFunc;
    GameScreenGoBack();
    // The No callback gets null, not the Yes data, so it must not rely on its argument.
    if (f)
        f(nullptr);
}

// ---- Cloud wait ----

CloudWaitScreen::CloudWaitScreen(const char* titleKey, const char* messageKey)
    : CharArtSelectScreen(titleKey, false), message(messageKey), startTime(GameScreenNow())
{
}

// Polls the upload once per drawn frame; the screen has no accept row and no back, so only a
// result or the time limit ends it.
void CloudWaitScreen::Draw(int32_t stackIndex)
{
    CharArtSelectScreen::Draw(stackIndex);
    DrawBoxMessage(*this, message, GetListLeft());
    // Read once, so that the test and the message agree. 0 means no result yet, 1 success and
    // anything else failure. Started at 100.0 s, the wait goes on up to 120.0 s; after that, a
    // result still at 0 is reported as a failed save.
    const int32_t e = cloudGetLastResult();
    if (e == 0 && GameScreenNow() <= startTime + kCloudWaitSeconds)
        return;
    // Taking the answer's box in deletes this screen.
    GameScreenGoBack();
    // No member may be used after this call.
    OpenGameScreen(new OkScreen("FET_SG", true, e == 1 ? "FES_SSC" : "FES_SVF", SaveDone, nullptr));
}

// Runs for success, failure and timeout alike: the OK box has already stepped back, so this second
// step leaves the save page. A save that fails locally keeps that page open instead.
void CloudWaitScreen::SaveDone(void*) { GameScreenGoBack(); }

// ---- Download page ----

DownloadScreen::DownloadScreen() : CharArtSelectScreen("MOB_DNL", true) {}

void DownloadScreen::Draw(int32_t stackIndex)
{
    // Set only around the base class's drawing and cleared right after, so the other screens are
    // drawn without it.
    MenuManager::showExit = 1;
    CharArtSelectScreen::Draw(stackIndex);
    MenuManager::showExit = 0;
    const float left = GetListLeft(), right = GetListRight();
    PrintText(CTextTable::Lookup("FES_WP8"), 0, 1, CColourRgba(240, 240, 240, 255), true, true, nullptr, left, 80.0f,
              right - left, 23.0f);
    // The progress is a percentage and the slider takes a fraction: 45 becomes 0.45.
    DrawSlider(false, 255, true, left, 300.0f, right, 330.0f, static_cast<float>(progress) * 0.01f);
    // Without errorShown, each frame would open another box for as long as the state is not 0. The
    // page itself is the retry data, which works because it stays on the stack under the box.
    if (CDataPackages::downloadState != 0 && !errorShown) {
        errorShown = 1;
        OpenGameScreen(new YesNoScreen("FES_DLE", CDataPackages::downloadState == 4 ? "FES_R81" : "FES_RTY",
                                       RetryDownload, this, CancelDownload, false));
    }
}

// Leaving this page means quitting, so Back does the same as the box's No and does not step back
// to another screen.
void DownloadScreen::Back() { CancelDownload(nullptr); }

void DownloadScreen::RetryDownload(void* screen)
{
    // Both the flag and the state are reset: clearing the flag alone would bring the box back on
    // the next draw, and clearing the state alone would keep a later failure from being shown.
    static_cast<DownloadScreen*>(screen)->errorShown = 0;
    CDataPackages::downloadState = 0;
    CDataPackages::retryTimeMs = OsTimeMilliseconds();
}

void DownloadScreen::CancelDownload(void*) { g_appWindow.quitRequested = 1; }

// ---- Slot pages ----

SaveSelectScreen::SaveSelectScreen(const char* titleKey) : CharArtSelectScreen(titleKey, true) { RefreshSlotTitles(); }

SaveSelectScreen::SaveSelection::SaveSelection(int32_t slot, bool isAutosave, bool inGame)
    : slot(slot), isAutosave(isAutosave ? 1 : 0), inGame(inGame ? 1 : 0)
{
}

CColourRgba SaveSelectScreen::SaveSelection::GetColour() const
{
    // Lowering blue to 128 turns the autosave and cloud rows yellow; the others stay white.
    const uint8_t b = isAutosave || IsCloudSlot(slot) ? 128 : 255;
    return CColourRgba(255, 255, b, 255);
}

const uint16_t* SaveSelectScreen::SaveSelection::GetTitle()
{
    const uint16_t* text;
    // The range test comes first because it guards both array accesses. A slot without a usable
    // save gets a numbered text counted from 1: slot 2 looks up "FEM_SL3".
    if (slot >= 0 && slot < CSaveGame::kScanSlots && CSaveGame::slotStatus[slot] == 0)
        text = CSaveGame::slotTitle[slot];
    else if (IsCloudSlot(slot))
        text = CloudSaveIsAvailable() ? GameScreenNumberedText("FEM_CS%d", slot + 1) : CTextTable::Lookup("FEM_NC");
    else
        text = GameScreenNumberedText("FEM_SL%d", slot + 1);
    if (!isAutosave)
        return text;

    // One buffer serves all autosave rows, so the returned text lasts only until the next such
    // call; a caller that needs it longer has to copy it.
    static uint16_t chars[2 * CSaveGame::kTitleChars + 2];
    // The last element is kept for the terminator. With T title characters the array has 2T + 2
    // elements, enough for T of prefix, a space, T of title and the zero; longer text is cut.
    constexpr int32_t kLast = static_cast<int32_t>(sizeof chars / sizeof chars[0]) - 1;
    int32_t n = 0;
    for (const uint16_t* p = CTextTable::Lookup("MOB_ASV"); *p && n < kLast; ++p)
        chars[n++] = *p;
    if (n < kLast)
        chars[n++] = ' ';
    for (const uint16_t* p = text; *p && n < kLast; ++p)
        chars[n++] = *p;
    chars[n] = 0;
    return chars;
}

LoadScreen::LoadScreen(bool inGame) : SaveSelectScreen("FET_LG")
{
    // The autosave, slot 8, heads the list, followed by slots 0 to 7.
    AddItem(new LoadScreenSelection(8, true, inGame));
    for (int32_t slot = 0; slot < 8; ++slot)
        AddItem(new LoadScreenSelection(slot, false, inGame));
}

void LoadScreen::LoadScreenSelection::HandleInput(SelectScreen* screen, float dt)
{
    (void)screen;
    (void)dt;
    // A slot without a usable save ignores the tap, with no sound and no message.
    if (!RowActivated() || CSaveGame::slotStatus[slot] != 0)
        return;
    GameScreenSound(kGameScreenSelectSound);
    // The question is asked only when the page was opened from within a game.
    if (!inGame) {
        LoadRow(*this);
        return;
    }
    // The row passes itself as the data; it belongs to the page, which stays on the stack under
    // the box.
    OpenGameScreen(new YesNoScreen("FET_LG", "FESZ_QL", ConfirmLoad, this, nullptr, true));
}

void LoadScreen::LoadScreenSelection::ConfirmLoad(void* row) { LoadRow(*static_cast<LoadScreenSelection*>(row)); }

// Nothing to do: the OK box has already stepped back to the load page, where another slot can be
// chosen.
void LoadScreen::LoadScreenSelection::LoadFailed(void*) {}

DeleteScreen::DeleteScreen() : SaveSelectScreen("FES_DEL")
{
    // Cloud slots get no row, and the autosave in slot 8 lies outside the loop, so neither can be
    // deleted here.
    for (int32_t slot = 0; slot < 8; ++slot)
        if (!IsCloudSlot(slot))
            AddItem(new DeleteScreenSelection(slot, false, false));
}

void DeleteScreen::DeleteScreenSelection::HandleInput(SelectScreen* screen, float dt)
{
    (void)screen;
    (void)dt;
    if (!RowActivated() || CSaveGame::slotStatus[slot] != 0)
        return;
    GameScreenSound(kGameScreenSelectSound);
    OpenGameScreen(new YesNoScreen("FES_DEL", "FESZ_QD", ConfirmDelete, this, nullptr, true));
}

void DeleteScreen::DeleteScreenSelection::ConfirmDelete(void* row)
{
    // Rows fetch their title and status on each use, so refreshing the shared tables updates the
    // page without rebuilding it. After a failed delete the tables stay as they are.
    if (DeleteSaveSlot(static_cast<DeleteScreenSelection*>(row)->slot))
        RefreshSlotTitles();
}

SaveScreen::SaveScreen() : SaveSelectScreen("FET_SG")
{
    // Slot 8 is not offered, which keeps manual saves out of the autosave.
    for (int32_t slot = 0; slot < 8; ++slot)
        AddItem(new SaveScreenSelection(this, slot));
}

SaveScreen::SaveScreenSelection::SaveScreenSelection(SaveScreen* screen, int32_t slot)
    : SaveSelection(slot, false, false), screen(screen)
{
}

void SaveScreen::SaveScreenSelection::HandleInput(SelectScreen* page, float dt)
{
    (void)page;
    (void)dt;
    if (!RowActivated())
        return;
    // Tested before the sound, so a cloud row that can't be used stays silent.
    if (IsCloudSlot(slot) && !CloudSaveIsAvailable())
        return;
    GameScreenSound(kGameScreenSelectSound);
    // A slot without a usable save is written at once; one with status 0 asks before it is
    // overwritten.
    if (CSaveGame::slotStatus[slot] != 0) {
        SaveRow(*this);
        return;
    }
    OpenGameScreen(new YesNoScreen("FET_SG", "FESZ_QO", ConfirmSave, this, nullptr, true));
}

void SaveScreen::SaveScreenSelection::ConfirmSave(void* row) { SaveRow(*static_cast<SaveScreenSelection*>(row)); }

// The second step back after a save: the box has closed already, and this leaves the save page,
// which closes the menu if it was the only screen.
void SaveScreen::SaveScreenSelection::SaveDone(void*) { GameScreenGoBack(); }

// Does nothing, so the player stays on the save page and can try again or pick another slot.
void SaveScreen::SaveScreenSelection::SaveFailed(void*) {}
