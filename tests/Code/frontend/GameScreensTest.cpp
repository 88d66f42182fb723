#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Code/Core/AppEvents.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameFlow.h"
#include "Code/frontend/DataPackages.h"
#include "Code/frontend/GameScreens.h"
#include "Code/frontend/LoadingProgress.h"
#include "Code/frontend/MenuHandOver.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/SgDevice.h"
#include "Code/hud/TextRenderer.h"
#include "OS/OsShellBridges.h"
#include "testkit/FrontEndSoundLog.h"
#include "testkit/Im2DRecording.h"
#include "testkit/InputFakes.h"
#include "testkit/SaveFileWriter.h"
#include "testkit/TempFolders.h"
#include "testkit/TouchFakes.h"
#include "tests/Code/frontend/MenuTestSupport.h"
#include "tests/Code/hud/KeyedTexts.h"

// The cloud's last upload result as the test sets it (test_frontend links with --wrap for it).
namespace gamescreens {
inline int32_t cloudResult = 0;
}
extern "C" int32_t __wrap__Z18cloudGetLastResultv() { return gamescreens::cloudResult; }

namespace {

namespace sf = testkit::savefile;

// Blocks 1 to 28 write nothing, or fail when asked; block 0 is the game's own.
bool g_gsFailSave = false;
bool GsBlockWrite() { return !g_gsFailSave; }
bool GsBlockRead() { return true; }

// The lines of the text queue: text and head.
std::vector<std::pair<std::u16string, CQueuedLine>> GsQueuedLines()
{
    std::vector<std::pair<std::u16string, CQueuedLine>> out;
    int32_t pos = 0;
    while (pos + static_cast<int32_t>(sizeof(CQueuedLine)) <= CTextRenderer::queueWrite) {
        CQueuedLine head;
        std::memcpy(&head, CTextRenderer::glyphQueue + pos, sizeof head);
        const std::u16string text = reinterpret_cast<const char16_t*>(CTextRenderer::glyphQueue + pos + sizeof head);
        pos += static_cast<int32_t>(sizeof head) + static_cast<int32_t>((text.size() + 1) * 2);
        pos = (pos + 3) & ~3;
        if (head.copy == 0)
            out.emplace_back(text, head);
    }
    return out;
}

// A user folder for the slot files, a keyboard with accept bound, the menu keys and touches idle, the sounds and
// the cloud's answer in the test's hands.
class GameScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.Install();
        CFileAccess::SelectDataFolder("");
        std::memcpy(writers, CSaveGame::blockWriters, sizeof writers);
        std::memcpy(readers, CSaveGame::blockReaders, sizeof readers);
        for (int32_t b = 1; b < CSaveGame::kBlockCount; ++b) {
            CSaveGame::blockWriters[b] = GsBlockWrite;
            CSaveGame::blockReaders[b] = GsBlockRead;
        }
        g_gsFailSave = false;
        gamescreens::cloudResult = 0;
        savedState = CGameFlow::state;
        CGameFlow::state = CGameFlow::kFrontEndIdle;
        CInputDevices::suspendCount = 0;
        device.bound = {MAPPING_MENU_ACCEPT};
        ResetFlags();
        CDataPackages::downloadState = 0;
        g_appWindow.quitRequested = 0;
        savedWidgetsCreated = CGameApp::touchWidgetsCreated;
        CGameApp::touchWidgetsCreated = 1;
        FrontEndSoundLog::Clear();
        CTextRenderer::SetAlignment(1);   // left, as the renderer starts: a page drawn before may have left another
        RefreshSlotTitles();
    }
    void TearDown() override
    {
        MenuManager::CloseAll();
        CLoadingProgress::End();
        GlSetPresentSkip(0);
        CFrameClock::Unpause();
        ResetFlags();
        CDataPackages::downloadState = 0;
        g_appWindow.quitRequested = 0;
        CGameApp::touchWidgetsCreated = savedWidgetsCreated;
        CInputDevices::suspendCount = 0;
        CGameFlow::state = savedState;
        std::memcpy(CSaveGame::blockWriters, writers, sizeof writers);
        std::memcpy(CSaveGame::blockReaders, readers, sizeof readers);
        CSerialStream::saveErrorCode = 0;
        CFileAccess::SelectDataFolder("");
        RefreshSlotTitles();
    }
    static void ResetFlags()
    {
        MenuManager::restartRequested = 0;
        MenuManager::loadRequested = 0;
        MenuManager::loadSlot = 0;
        MenuManager::waypointBlip = 0;
        MenuManager::worldHidden = 0;
        CSaveGame::saveFlowState = 0;
        CGameFlow::lastAutoSaveReason = 0;
    }
    std::string SlotPath(int32_t slot) const
    {
        char name[CSaveGame::kNameSize];
        CSaveGame::BuildSlotFileName(slot, name);
        return folders.UserFolder() + "/" + name;
    }
    // A slot file that passes the check.
    void WriteGoodSlot(int32_t slot) const
    {
        sf::File file;
        file.record = sf::Record(sf::VersionWord(3), "SLOT" + std::to_string(slot));
        char name[CSaveGame::kNameSize];
        CSaveGame::BuildSlotFileName(slot, name);
        folders.WriteUser(name, file.Bytes());
    }
    // The screen becomes the only one on the stack.
    template <class T>
    T* Show(T* screen)
    {
        MenuManager::PushScreen(screen, true);
        return screen;
    }
    // Accept released on a row of the top screen.
    void Choose(int32_t row)
    {
        auto* top = dynamic_cast<SelectScreen*>(MenuManager::Top());
        ASSERT_NE(top, nullptr);
        top->selected = row;
        CInputDevices::suspendCount = 0;   // a closed menu suspends the input for a frame
        device.released = {MAPPING_MENU_ACCEPT};
        top->Update(0.0f);
        device.released.clear();
    }
    // The pending screen enters at once.
    static void Settle()
    {
        if (MenuManager::pending)
            MenuManager::ApplyPendingScreen();
    }
    template <class T>
    static T* Pending()
    {
        return dynamic_cast<T*>(MenuManager::pending);
    }

    testkit::TempFolders folders;
    testkit::FakeTouchPlatform touch;
    testkit::FakeInputDevice device{2};
    MenuTestScreen menuScreen{&device};
    IdleMenuTouches idleTouches;
    CSaveGame::BlockFunction writers[CSaveGame::kBlockCount] = {};
    CSaveGame::BlockFunction readers[CSaveGame::kBlockCount] = {};
    int32_t savedState = 0;
    uint8_t savedWidgetsCreated = 0;
    KeyedTexts texts{{{"MOB_ASV", "Autosave"}, {"FEM_SL9", "Empty 9"}, {"FEM_SL4", "Empty 4"}, {"FEM_NC", "No cloud"}, {"FESZ_QL", "Load it?"}, {"FEH_SEL", "Select"}}};
};

// The slot pages' rows: the load page starts with the automatic save, the delete page leaves out the cloud slots;
// titles come from the slot scan, or name the empty slot; the automatic save and cloud rows are pale yellow.
TEST_F(GameScreensTest, SlotPagesListTheirSlots)
{
    WriteGoodSlot(1);
    LoadScreen load(false);
    DeleteScreen erase;
    SaveScreen save;
    const auto slots = [](const SelectScreen& page) {
        std::vector<int32_t> out;
        for (uint32_t i = 0; i < page.items.count; ++i)
            out.push_back(static_cast<const SaveSelectScreen::SaveSelection*>(page.items.data[i])->slot);
        return out;
    };
    EXPECT_EQ(slots(load), (std::vector<int32_t>{8, 0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(slots(erase), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(slots(save), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_STREQ(load.title, "FET_LG");
    EXPECT_STREQ(erase.title, "FES_DEL");
    EXPECT_STREQ(save.title, "FET_SG");
    EXPECT_TRUE(load.IsSaveSelect());
    EXPECT_TRUE(load.hasBack);
    EXPECT_EQ(CSaveGame::slotStatus[1], 0) << "the page scanned the slots";

    auto* autosave = static_cast<SaveSelectScreen::SaveSelection*>(load.items.data[0]);
    EXPECT_EQ(MenuText(autosave->GetTitle()), u"Autosave Empty 9");
    EXPECT_EQ(autosave->GetTitle(), autosave->GetTitle()) << "one static buffer";
    EXPECT_EQ(load.items.data[2]->GetTitle(), CSaveGame::slotTitle[1]);
    EXPECT_EQ(MenuText(load.items.data[4]->GetTitle()), u"Empty 4") << "slot 3";
    EXPECT_EQ(MenuText(load.items.data[7]->GetTitle()), u"No cloud") << "slot 6 while signed out";
    const struct {
        uint32_t row;
        uint8_t blue;
    } colours[] = {{0, 128}, {1, 255}, {6, 255}, {7, 128}, {8, 128}};
    for (const auto& c : colours) {
        const CColourRgba colour = load.items.data[c.row]->GetColour();
        EXPECT_EQ(colour.b, c.blue) << c.row;
        EXPECT_EQ(colour.r, 255);
        EXPECT_EQ(colour.g, 255);
    }
    EXPECT_FLOAT_EQ(load.items.data[1]->GetTitleWidth(), 0.6f);
}

// From the start menu a usable slot loads at once and the menu closes; in a running game the question comes first
// with "no" selected, and yes starts the loading screen. Empty slots do nothing and play nothing.
TEST_F(GameScreensTest, LoadPage)
{
    WriteGoodSlot(2);
    {
        SCOPED_TRACE("start menu");
        Show(new LoadScreen(false));
        Choose(4);   // slot 3, empty
        EXPECT_TRUE(Sounds().empty());
        EXPECT_EQ(MenuManager::pending, nullptr);
        Choose(3);   // slot 2
        EXPECT_EQ(Sounds(), std::vector<int32_t>{1});
        EXPECT_FALSE(MenuManager::IsOpen());
        EXPECT_EQ(MenuManager::loadRequested, 1);
        EXPECT_EQ(MenuManager::loadSlot, 2);
        EXPECT_EQ(MenuManager::restartRequested, 0);
        EXPECT_EQ(CLoadingProgress::active.load(), 0);
    }
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "in game, yes" : "in game, no");
        ResetFlags();
        CGameFlow::state = CGameFlow::kRunning;
        auto* page = Show(new LoadScreen(true));
        Choose(3);
        auto* question = Pending<YesNoScreen>();
        ASSERT_NE(question, nullptr);
        EXPECT_STREQ(question->title, "FET_LG");
        EXPECT_STREQ(question->message, "FESZ_QL");
        EXPECT_EQ(question->selected, 0);
        EXPECT_STREQ(static_cast<SelectScreen::FunctionSelection*>(question->items.data[0])->textKey, "FEM_NO");
        EXPECT_EQ(MenuManager::loadRequested, 0);
        Settle();
        Choose(yes ? 1 : 0);
        if (yes) {
            EXPECT_FALSE(MenuManager::IsOpen());
            EXPECT_EQ(MenuManager::loadRequested, 1);
            EXPECT_EQ(MenuManager::restartRequested, 1);
            EXPECT_EQ(CLoadingProgress::active.load(), 1);
            EXPECT_EQ(GlGetPresentSkip(), 2);
        } else {
            EXPECT_EQ(MenuManager::pending, page) << "back to the load page";
            EXPECT_EQ(MenuManager::loadRequested, 0);
        }
        MenuManager::CloseAll();
        CLoadingProgress::End();
    }
}

// A slot that was usable when the page opened but fails its check now: "FES_LCE", and OK returns to the page.
TEST_F(GameScreensTest, AFailedLoadReturnsToThePage)
{
    WriteGoodSlot(4);
    auto* page = Show(new LoadScreen(false));
    std::filesystem::resize_file(SlotPath(4), 10);
    Choose(5);
    auto* box = Pending<OkScreen>();
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->title, "FET_LG");
    EXPECT_STREQ(box->message, "FES_LCE");
    EXPECT_EQ(box->func, LoadScreen::LoadScreenSelection::LoadFailed);
    EXPECT_EQ(MenuManager::loadRequested, 0);
    Settle();
    Choose(0);
    EXPECT_EQ(MenuManager::pending, page);
    Settle();
    EXPECT_EQ(MenuManager::Top(), page);
}

// The save page: an empty slot saves at once, a used one asks "FESZ_QO" first; success reads "FES_SSC" and OK
// leaves the save page (closing the menu when it was the only screen); failure reads "FES_SVF" and OK returns to it.
// A cloud slot does nothing while signed out.
TEST_F(GameScreensTest, SavePage)
{
    {
        SCOPED_TRACE("empty slot");
        Show(new SaveScreen());
        Choose(3);
        EXPECT_EQ(Sounds(), std::vector<int32_t>{1});
        EXPECT_EQ(CGameFlow::lastAutoSaveReason, 6);
        EXPECT_TRUE(testkit::FileExists(SlotPath(3)));
        auto* box = Pending<OkScreen>();
        ASSERT_NE(box, nullptr);
        EXPECT_STREQ(box->title, "FET_SG");
        EXPECT_STREQ(box->message, "FES_SSC");
        Settle();
        Choose(0);
        EXPECT_FALSE(MenuManager::IsOpen()) << "OK leaves the only screen: the menu closes";
    }
    {
        SCOPED_TRACE("used slot, over a screen below");
        FrontEndSoundLog::Clear();
        auto* below = Show(new OkScreen("X", true, "Y", nullptr, nullptr));
        MenuManager::PushScreen(new SaveScreen(), true);
        Choose(3);
        auto* question = Pending<YesNoScreen>();
        ASSERT_NE(question, nullptr);
        EXPECT_STREQ(question->message, "FESZ_QO");
        EXPECT_EQ(question->hasBack, 1);
        Settle();
        std::filesystem::remove(SlotPath(3));
        Choose(1);
        EXPECT_TRUE(testkit::FileExists(SlotPath(3)));
        ASSERT_NE(Pending<OkScreen>(), nullptr);
        EXPECT_STREQ(Pending<OkScreen>()->message, "FES_SSC");
        EXPECT_EQ(MenuManager::count, 2u) << "the question has gone";
        Settle();
        Choose(0);
        EXPECT_EQ(MenuManager::pending, below) << "OK leaves the save page";
        MenuManager::CloseAll();
    }
    {
        SCOPED_TRACE("failure");
        g_gsFailSave = true;
        auto* page = Show(new SaveScreen());
        Choose(1);
        auto* box = Pending<OkScreen>();
        ASSERT_NE(box, nullptr);
        EXPECT_STREQ(box->message, "FES_SVF");
        Settle();
        Choose(0);
        EXPECT_EQ(MenuManager::pending, page) << "back to the save page";
        MenuManager::CloseAll();
        g_gsFailSave = false;
    }
    {
        SCOPED_TRACE("cloud slot signed out");
        FrontEndSoundLog::Clear();
        Show(new SaveScreen());
        Choose(6);
        Choose(7);
        EXPECT_TRUE(Sounds().empty());
        EXPECT_EQ(MenuManager::pending, nullptr);
        EXPECT_FALSE(testkit::FileExists(SlotPath(6)));
    }
}

// A save to a cloud slot waits for the upload: the box stays while the cloud answers 0 for up to 20 s, then reads
// "FES_SSC" only for 1; OK leaves the save page.
TEST_F(GameScreensTest, CloudWait)
{
    struct Case {
        const char* name;
        int32_t result;
        double wait;
        const char* message;   // null: still waiting
    } cases[] = {
        {"waiting", 0, 19.9, nullptr},
        {"timeout", 0, 20.1, "FES_SVF"},
        {"done", 1, 0.5, "FES_SSC"},
        {"failed", -1, 0.5, "FES_SVF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::Im2DRecording rec;
        gamescreens::cloudResult = 0;
        testkit::FakeTouchPlatform::time = 100.0;
        auto* below = Show(new OkScreen("X", true, "Y", nullptr, nullptr));
        auto* page = new SaveScreen();
        MenuManager::PushScreen(page, true);
        SaveScreen::SaveScreenSelection::ConfirmSave(page->items.data[6]);
        auto* wait = Pending<CloudWaitScreen>();
        ASSERT_NE(wait, nullptr);
        EXPECT_STREQ(wait->message, "FESZ_WR");
        EXPECT_STREQ(wait->title, "FET_SG");
        EXPECT_EQ(wait->hasBack, 0);
        EXPECT_EQ(wait->items.count, 0u);
        EXPECT_DOUBLE_EQ(wait->startTime, 100.0);
        Settle();
        testkit::FakeTouchPlatform::time = 100.0 + c.wait;
        gamescreens::cloudResult = c.result;
        wait->Draw(2);
        if (!c.message) {
            EXPECT_EQ(MenuManager::pending, nullptr);
            EXPECT_EQ(MenuManager::Top(), wait);
        } else {
            auto* box = Pending<OkScreen>();
            ASSERT_NE(box, nullptr);
            EXPECT_STREQ(box->message, c.message);
            EXPECT_EQ(MenuManager::Top(), page) << "the wait box has gone";
            Settle();
            Choose(0);
            EXPECT_EQ(MenuManager::pending, below);
        }
        MenuManager::CloseAll();   // with a screen of the stack pending: deleted once
    }

    // A failed save uploads nothing: it says so at once, whatever an older upload answered.
    gamescreens::cloudResult = 1;
    g_gsFailSave = true;
    auto* page = Show(new SaveScreen());
    SaveScreen::SaveScreenSelection::ConfirmSave(page->items.data[7]);
    auto* box = Pending<OkScreen>();
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->message, "FES_SVF");
    Settle();
    Choose(0);
    EXPECT_EQ(MenuManager::pending, page) << "back to the save page";
}

// The delete page: a usable slot asks "FESZ_QD"; yes deletes the file and rescans; an empty slot does nothing.
TEST_F(GameScreensTest, DeletePage)
{
    WriteGoodSlot(5);
    auto* page = Show(new DeleteScreen());
    Choose(2);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(MenuManager::pending, nullptr);
    Choose(5);
    EXPECT_EQ(Sounds(), std::vector<int32_t>{1});
    auto* question = Pending<YesNoScreen>();
    ASSERT_NE(question, nullptr);
    EXPECT_STREQ(question->title, "FES_DEL");
    EXPECT_STREQ(question->message, "FESZ_QD");
    Settle();
    Choose(1);
    EXPECT_FALSE(testkit::FileExists(SlotPath(5)));
    EXPECT_EQ(CSaveGame::slotStatus[5], 1) << "titles refreshed";
    EXPECT_EQ(MenuManager::pending, page);
}

// The download question comes once each time the state turns non-zero; yes puts the state back to 0, no and back
// raise the quit request (back leaves the page where it is).
TEST_F(GameScreensTest, DownloadPage)
{
    testkit::Im2DRecording rec;
    MenuManager::OpenDownloadScreen();
    auto* page = Pending<DownloadScreen>();
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->title, "MOB_DNL");
    EXPECT_EQ(page->progress, 0);
    Settle();
    page->Draw(0);
    EXPECT_EQ(MenuManager::pending, nullptr);
    EXPECT_EQ(MenuManager::showExit, 0);

    for (int32_t state : {3, 4}) {
        SCOPED_TRACE(state);
        CDataPackages::downloadState = state;
        page->Draw(0);
        auto* question = Pending<YesNoScreen>();
        ASSERT_NE(question, nullptr);
        EXPECT_STREQ(question->title, "FES_DLE");
        EXPECT_STREQ(question->message, state == 4 ? "FES_R81" : "FES_RTY");
        EXPECT_EQ(question->hasBack, 0);
        Settle();
        page->Draw(0);
        EXPECT_EQ(MenuManager::pending, nullptr) << "once";
        Choose(1);
        EXPECT_EQ(CDataPackages::downloadState, 0);
        EXPECT_EQ(page->errorShown, 0);
        EXPECT_EQ(MenuManager::pending, page);
        Settle();
        EXPECT_EQ(g_appWindow.quitRequested, 0);
    }

    CDataPackages::downloadState = 3;
    page->Draw(0);
    Settle();
    Choose(0);
    EXPECT_EQ(g_appWindow.quitRequested, 1) << "no quits";
    Settle();

    g_appWindow.quitRequested = 0;
    device.bound.insert(MAPPING_MENU_BACK);
    device.released = {MAPPING_MENU_BACK};
    page->Update(0.0f);
    device.released.clear();
    EXPECT_EQ(g_appWindow.quitRequested, 1) << "back quits";
    EXPECT_EQ(MenuManager::Top(), page);
    EXPECT_EQ(MenuManager::pending, nullptr);
}

// The menu's boxes: the load-failed OK returns to the start menu; the save-failed OK only closes; the retry
// prompt has no back action; the rate prompt's yes asks for the store page.
TEST_F(GameScreensTest, MenuOpenersUseTheBoxes)
{
    MenuManager::ShowLoadFailed();
    auto* loadFailed = Pending<OkScreen>();
    ASSERT_NE(loadFailed, nullptr);
    EXPECT_STREQ(loadFailed->title, "FET_LG");
    EXPECT_STREQ(loadFailed->message, "FES_LCE");
    EXPECT_EQ(loadFailed->hasBack, 0);
    Settle();
    Choose(0);
    EXPECT_TRUE(MenuManager::IsOpen());
    EXPECT_EQ(MenuManager::worldHidden, 1) << "the start menu over no world";
    EXPECT_EQ(MenuManager::count, 0u);
    EXPECT_NE(MenuManager::pending, nullptr);
    MenuManager::CloseAll();

    MenuManager::ShowSaveFailed();
    auto* saveFailed = Pending<OkScreen>();
    ASSERT_NE(saveFailed, nullptr);
    EXPECT_STREQ(saveFailed->title, "FES_SVF");
    EXPECT_STREQ(saveFailed->message, "FES_CMP");
    Settle();
    Choose(0);
    EXPECT_FALSE(MenuManager::IsOpen());

    MenuManager::OpenSaveScreen();
    EXPECT_NE(Pending<SaveScreen>(), nullptr);
    MenuManager::CloseAll();

    OsSetStoreAppId("test.app");
    MenuManager::ShowRatePrompt();
    auto* rate = Pending<YesNoScreen>();
    ASSERT_NE(rate, nullptr);
    EXPECT_STREQ(rate->title, "FEH_RTE");
    EXPECT_STREQ(rate->message, "QZ_RATE");
    Settle();
    Choose(1);
    EXPECT_FALSE(MenuManager::IsOpen());
    EXPECT_STREQ(OsLastStorePageRequest(), "store:product/test.app");
    OsSetStoreAppId(nullptr);
}

// The boxes write their message below the title at the list's left; a yes/no box without a back action shows the
// accept button's hint itself on a gamepad.
TEST_F(GameScreensTest, BoxesDrawTheirMessageAndTheSelectHint)
{
    testkit::Im2DRecording rec;
    struct Case {
        const char* name;
        bool hasBack;
        int32_t kind;
        bool hint;
    } cases[] = {{"gamepad, no back", false, 1, true}, {"gamepad, back", true, 1, false},
                 {"keyboard, no back", false, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.kind = c.kind;
        CTextRenderer::queueWrite = 0;
        YesNoScreen box("FET_LG", "FESZ_QL", nullptr, nullptr, nullptr, c.hasBack);
        box.alpha = 1.0f;
        box.Draw(0);
        bool message = false, hint = false;
        for (const auto& [text, head] : GsQueuedLines()) {
            if (text == u"Load it?") {
                message = true;
                EXPECT_FLOAT_EQ(head.x, 245.0f);
                EXPECT_FLOAT_EQ(head.y, 70.0f);
            }
            // The bottom bar's own hint stands higher.
            hint = hint || (text == u"Select" && head.y > 430.0f && head.y < 432.0f);
        }
        // The hint's other typeface sends the queued message to the screen first.
        EXPECT_EQ(message, !c.hint);
        EXPECT_EQ(hint, c.hint);
    }
    CTextRenderer::queueWrite = 0;
    device.kind = 2;
}

// A yes/no box that opens the menu over the game keeps the pad's flags for the return; one inside the pause menu
// leaves the flags the pause menu kept, so the player has control again once the menu closes.
TEST_F(GameScreensTest, YesNoBoxesKeepThePlayersPadFlags)
{
    CControlPad* pad = CControlPad::ForPlayer(0);
    const uint16_t savedFlags = MenuHandOver::savedPadDisableFlags;
    WriteGoodSlot(2);
    CGameFlow::state = CGameFlow::kRunning;
    pad->disableFlags = 0;
    FreezeGameForMenu();
    EXPECT_EQ(pad->disableFlags, 1);
    auto* page = Show(new LoadScreen(true));
    Choose(3);
    ASSERT_NE(Pending<YesNoScreen>(), nullptr);
    Settle();
    Choose(0);   // no
    Settle();
    ASSERT_EQ(MenuManager::Top(), page);
    CInputDevices::suspendCount = 0;
    page->MenuScreen::Back();
    EXPECT_FALSE(MenuManager::IsOpen());
    EXPECT_EQ(pad->disableFlags, 0) << "the player's pad is free again";

    pad->disableFlags = 4;
    MenuManager::ShowRetryPrompt();
    EXPECT_EQ(MenuHandOver::savedPadDisableFlags, 4) << "kept when the box opens the menu";
    MenuManager::CloseAll();
    pad->disableFlags = 0;
    MenuHandOver::savedPadDisableFlags = savedFlags;
}

} // namespace

