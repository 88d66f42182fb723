#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Code/Core/AppEvents.h"
#include "Code/frontend/DataPackages.h"
#include "Code/frontend/FlowScreens.h"
#include "Code/frontend/GameScreens.h"
#include "Code/frontend/MenuManager.h"
#include "OS/OsFile.h"
#include "OS/OsPack.h"
#include "OS/OsShellBridges.h"
#include "testkit/PackWriter.h"
#include "testkit/TempFolders.h"

// The shell's state queries as the test scripts them (test_frontend links with --wrap for it): unscripted names get
// the host's own answer.
namespace datapackages {
inline std::map<std::string, int32_t> stateAnswers;
inline std::map<std::string, int32_t> stateQueries;
// "GetDownloadState" answers 0 until it has been asked this many times.
inline int32_t downloadStateDelay = 0;
} // namespace datapackages
extern "C" int32_t __real__Z16OsGetCustomStatePKcS0_(const char* stateName, const char* text);
extern "C" int32_t __wrap__Z16OsGetCustomStatePKcS0_(const char* stateName, const char* text)
{
    const int32_t asked = ++datapackages::stateQueries[stateName];
    const auto it = datapackages::stateAnswers.find(stateName);
    if (it == datapackages::stateAnswers.end())
        return __real__Z16OsGetCustomStatePKcS0_(stateName, text);
    if (std::string(stateName) == "GetDownloadState" && asked <= datapackages::downloadStateDelay)
        return 0;
    return it->second;
}

namespace {

// A shell that has the packages of `present` and notes every command it is sent.
class PackageShell : public CustomCommandProtocol {
public:
    int32_t SendCommandValue(const char* command, const char* value) override
    {
        sent.push_back(std::string(command) + " " + (value ? value : "(null)"));
        if (std::string(command) != "IsDownloaded")
            return 0;
        for (const std::string& file : present)
            if (std::string(value).rfind(file + ";", 0) == 0)
                return 3;
        return 2;
    }
    std::set<std::string> present;
    std::vector<std::string> sent;
};

constexpr uint32_t kAllMB = 2529;
constexpr uint32_t kMB3 = 342;
constexpr uint32_t kMB11 = 468;

class DataPackagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.Install();
        savedHook = OsGetCustomCommandHook();
        OsSetCustomCommandHook(&shell);
        ResetModule();
        g_appWindow.quitRequested = 0;
    }
    void TearDown() override
    {
        Settle();
        MenuManager::CloseAll();
        WaitForThread();
        ResetModule();
        OsSetCustomCommandHook(savedHook);
        OsPackUnmountAll();
        g_appWindow.quitRequested = 0;
    }
    static void ResetModule()
    {
        for (CDataPackages::Package& p : CDataPackages::packages)
            p.downloaded = 0;
        CDataPackages::packageCount = 0;
        CDataPackages::someMissing = 0;
        CDataPackages::currentPackage = -1;
        CDataPackages::downloadState = 0;
        CDataPackages::threadPercent = -1;
        datapackages::stateAnswers.clear();
        datapackages::stateQueries.clear();
        datapackages::downloadStateDelay = 0;
    }
    // The download thread has ended and its record is freed (Update reaps it once the state is set).
    static void WaitForThread()
    {
        for (int32_t i = 0; i < 6000 && CDataPackages::downloadThread && CDataPackages::downloadState == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_NE(CDataPackages::downloadThread != nullptr && CDataPackages::downloadState == 0, true) << "hang";
        if (CDataPackages::downloadThread)
            CDataPackages::Update();
        EXPECT_EQ(CDataPackages::downloadThread, nullptr);
    }
    static void Settle()
    {
        if (MenuManager::pending)
            MenuManager::ApplyPendingScreen();
    }
    // The download page, open on the stack.
    DownloadScreen* OpenPage()
    {
        MenuManager::OpenDownloadScreen();
        auto* page = dynamic_cast<DownloadScreen*>(MenuManager::pending);
        Settle();
        return page;
    }
    size_t Count(const std::string& line) const
    {
        size_t n = 0;
        for (const std::string& s : shell.sent)
            n += s == line;
        return n;
    }
    size_t Asked() const
    {
        size_t n = 0;
        for (const std::string& s : shell.sent)
            n += s.rfind("IsDownloaded ", 0) == 0;
        return n;
    }

    testkit::TempFolders folders;
    PackageShell shell;
    CustomCommandProtocol* savedHook = nullptr;
};

// The table asks the shell for each package by name and size, totals the sizes in whole megabytes and is examined
// again each time the download page opens; the page starts at 0 %.
TEST_F(DataPackagesTest, ExaminingTheTable)
{
    EXPECT_FALSE(CDataPackages::NeedsDownload());
    shell.present = {"And1.obb", "And4.obb"};
    EXPECT_STREQ(CDataPackages::GetPackageName(0), "And1.obb");
    EXPECT_EQ(CDataPackages::packageCount, 12);
    EXPECT_STREQ(CDataPackages::GetPackageName(11), "And8.obb");
    EXPECT_EQ(CDataPackages::GetPackageName(12), nullptr);
    EXPECT_EQ(CDataPackages::GetPackageName(-1), nullptr);
    ASSERT_EQ(Asked(), 12u);
    EXPECT_EQ(shell.sent[0], "IsDownloaded And1.obb;76764085");
    EXPECT_EQ(shell.sent[11], "IsDownloaded And8.obb;490539079");
    EXPECT_EQ(CDataPackages::totalMB, kAllMB);
    EXPECT_EQ(CDataPackages::presentMB, 74u + 13u);
    EXPECT_EQ(CDataPackages::missingMB, kAllMB - 74u - 13u);
    EXPECT_EQ(CDataPackages::someMissing, 1);
    EXPECT_EQ(CDataPackages::packages[0].downloaded, 1);
    EXPECT_EQ(CDataPackages::packages[1].downloaded, 0);
    EXPECT_EQ(CDataPackages::packages[7].downloaded, 1);

    // Known already: no second look until the page opens.
    CDataPackages::GetPackageName(3);
    EXPECT_EQ(Asked(), 12u);
    shell.present = {};
    for (CDataPackages::Package& p : CDataPackages::packages)
        p.downloaded = 0;
    DownloadScreen* page = OpenPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(MenuManager::Top(), page);
    EXPECT_EQ(page->progress, 0);
    EXPECT_EQ(Asked(), 24u);
    EXPECT_EQ(CDataPackages::presentMB, 0u);
    EXPECT_EQ(CDataPackages::missingMB, kAllMB);
}

// The first missing package downloads; the page follows the thread's count over the present megabytes; the
// download's end asks whether to retry, and a retry starts the same package again (only the shell's answer marks a
// package as in). Once nothing is missing the page gives way to the start menu.
TEST_F(DataPackagesTest, DownloadToTheStartMenu)
{
    for (const CDataPackages::Package& p : CDataPackages::packages)
        shell.present.insert(p.file);
    shell.present.erase("And1c.obb");
    shell.present.erase("And8.obb");
    datapackages::stateAnswers["GetDownloadState"] = 1;
    DownloadScreen* page = OpenPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(CDataPackages::presentMB, kAllMB - kMB3 - kMB11);

    EXPECT_TRUE(CDataPackages::Update());
    EXPECT_EQ(Count("Download And1c.obb"), 1u);
    EXPECT_EQ(datapackages::stateQueries["GetDownloadState"], 1);
    EXPECT_TRUE(CDataPackages::currentPackage == 3 || CDataPackages::downloadState == 3);
    WaitForThread();
    EXPECT_EQ(CDataPackages::downloadState, 3);
    EXPECT_EQ(CDataPackages::currentPackage, -1);
    EXPECT_EQ(CDataPackages::threadProgressMB, 350);
    EXPECT_EQ(page->progress, (kAllMB - kMB3 - kMB11 + 350) * 100 / kAllMB);   // 81
    EXPECT_GE(datapackages::stateQueries["GetNetworkState"], 1);
    EXPECT_TRUE(CDataPackages::Update()) << "busy until the player answers";

    page->Draw(0);
    auto* question = dynamic_cast<YesNoScreen*>(MenuManager::pending);
    ASSERT_NE(question, nullptr);
    EXPECT_STREQ(question->message, "FES_RTY");
    Settle();
    page->progress = 0;
    EXPECT_TRUE(CDataPackages::Update());
    EXPECT_EQ(page->progress, 81) << "the bottom page, under the question";

    DownloadScreen::RetryDownload(page);
    EXPECT_TRUE(CDataPackages::Update());
    EXPECT_EQ(Count("Download And1c.obb"), 2u);
    WaitForThread();

    // The shell now has both.
    CDataPackages::packages[3].downloaded = 1;
    CDataPackages::packages[11].downloaded = 1;
    DownloadScreen::RetryDownload(page);
    EXPECT_FALSE(CDataPackages::Update());
    EXPECT_EQ(CDataPackages::someMissing, 0);
    EXPECT_EQ(Count("Download And8.obb"), 0u);
    // Page and question stay below the start menu (the step back to the page is applied first).
    ASSERT_EQ(MenuManager::count, 2u);
    EXPECT_EQ(MenuManager::screens[0], page);
    EXPECT_NE(dynamic_cast<MainMenuScreen*>(MenuManager::Top()), nullptr);
    EXPECT_EQ(MenuManager::pending, nullptr);
}

// The shell never says the download began (this host answers 0): the wait gives up after its polls, no thread runs
// and the page asks whether to retry; a shell that answers late starts the thread.
TEST_F(DataPackagesTest, DownloadStartWaitIsBounded)
{
    DownloadScreen* page = OpenPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(CDataPackages::Update());
    EXPECT_EQ(Count("Download And1.obb"), 1u);
    EXPECT_EQ(datapackages::stateQueries["GetDownloadState"], CDataPackages::kDownloadStatePolls);
    EXPECT_EQ(CDataPackages::downloadThread, nullptr);
    EXPECT_EQ(CDataPackages::currentPackage, -1);
    EXPECT_EQ(CDataPackages::downloadState, 3);
    EXPECT_TRUE(CDataPackages::Update()) << "still busy, not mounted";
    page->Draw(0);
    ASSERT_NE(dynamic_cast<YesNoScreen*>(MenuManager::pending), nullptr);
    Settle();
    DownloadScreen::RetryDownload(page);

    datapackages::stateQueries.clear();
    datapackages::stateAnswers["GetDownloadState"] = 2;
    datapackages::downloadStateDelay = 5;
    EXPECT_TRUE(CDataPackages::Update());
    EXPECT_EQ(Count("Download And1.obb"), 2u);
    EXPECT_EQ(datapackages::stateQueries["GetDownloadState"], 6);
    EXPECT_TRUE(CDataPackages::downloadThread != nullptr || CDataPackages::downloadState == 3);
    WaitForThread();
    EXPECT_EQ(CDataPackages::threadProgressMB, 80);
}

// Progress goes to the bottom page unless a screen is pending; the finished step swaps a lone page for the start
// menu at once.
TEST_F(DataPackagesTest, ProgressAndTheFinishedStep)
{
    MenuManager::OpenDownloadScreen();
    auto* page = dynamic_cast<DownloadScreen*>(MenuManager::pending);
    ASSERT_NE(page, nullptr);
    CDataPackages::SetProgress(40, false);
    CDataPackages::SetProgress(100, true);
    EXPECT_EQ(MenuManager::pending, page) << "nothing while pending";
    Settle();
    EXPECT_EQ(page->progress, 0);
    CDataPackages::SetProgress(40, false);
    EXPECT_EQ(page->progress, 40);

    CDataPackages::SetProgress(100, true);
    ASSERT_EQ(MenuManager::count, 1u);
    EXPECT_NE(dynamic_cast<MainMenuScreen*>(MenuManager::Top()), nullptr);
    EXPECT_EQ(MenuManager::pending, nullptr);
    EXPECT_TRUE(MenuManager::IsOpen());
    CDataPackages::SetProgress(50, false);   // the bottom screen is no download page now
}

// Every package file that opens is mounted; mounting again keeps the first.
TEST_F(DataPackagesTest, MountAllMountsThePackagesThatOpen)
{
    const testkit::IndexedPack second = testkit::BuildIndexedPack({{"pkg/second.txt", "two"}});
    folders.WriteData("And2.obb", second.pack);
    folders.WriteData("And2.obb.idx", second.index);
    const testkit::IndexedPack last = testkit::BuildIndexedPack({{"pkg/last.txt", "eight"}});
    folders.WriteData("And8.obb", last.pack);
    folders.WriteData("And8.obb.idx", last.index);
    OsBundleIndexReset();

    CDataPackages::MountAll(false);
    CDataPackages::MountAll(false);
    for (const char* name : {"pkg/second.txt", "pkg/last.txt"}) {
        OsFile* f = OsPackOpenFile(name, 0);
        EXPECT_NE(f, nullptr) << name;
        if (f)
            OsFileClose(f);
    }
    EXPECT_EQ(OsPackOpenFile("pkg/none.txt", 0), nullptr);
}

} // namespace
