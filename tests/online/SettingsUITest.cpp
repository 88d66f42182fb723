// The settings panel on small made images: group images and nudges, heights, phone sizes, the platform rows from a
// linked-accounts table of the loopback service, and the row widgets.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <png.h>
#include <string>
#include <vector>

#include "OS/OsDevice.h"
#include "OS/OsLog.h"
#include "OS/ui/UiRunLoop.h"
#include "appsengine/appsengine/ImageCache.h"
#include "online/QxCloudConfig.h"
#include "online/SettingsUI.h"
#include "testkit/TempFolders.h"
#include "testkit/TexDbWriter.h"
#include "tests/online/OnlineTestSupport.h"

namespace {

// Points at the running fixture's list. The log sink is a plain function, and its context argument
// is left unused.
std::vector<std::string>* g_settingsLogged = nullptr;
void CaptureSettingsLog(const char* text, void*) { g_settingsLogged->push_back(text); }

// Name and pixel size of one image file the panel looks up. The tests recognise images by these
// sizes, not by their contents.
struct PanelImage {
    const char* name;
    uint32_t w, h;
};

// Group images told apart by their heights: top 40, middle 42, bottom 44, single 46.
const PanelImage kPanelImages[] = {
    {"Settings_Slot_Header", 480, 50}, {"Settings_boxTop", 300, 40},        {"Settings_boxMidRepeat", 300, 42},
    {"Settings_boxBottom", 300, 44},   {"Settings_boxSingle", 300, 46},     {"Settings_BR", 280, 2},
    {"Settings_Button_Link", 90, 30},  {"Settings_ButtonDown_dark", 80, 30}, {"Settings_ButtonDown", 80, 30},
    {"Settings_ButtonDown_xbl", 80, 30}, {"Settings_Button_Slider", 30, 30}, {"TickBox", 24, 24},
    {"TickBox_Tick", 24, 24},          {"Settings_Add", 24, 24},            {"Settings_Xbox", 20, 10},
    {"Settings_PS3", 20, 10},          {"crewTagBg", 40, 120},              {"emblem", 10, 20},
};

bool WritePanelImage(const std::string& path, uint32_t w, uint32_t h)
{
    // Four bytes per pixel. The cast to size_t comes first, so the product is not computed in 32
    // bits. The sizes matter to the tests, the colour does not.
    std::vector<uint8_t> rows(size_t(w) * h * 4, 200);
    return testkit::WritePng(path, w, h, PNG_COLOR_TYPE_RGBA, 8, rows);
}

// Builds the panel on a phone with a 480-point-wide scroll view and images written to a temporary
// folder. The loopback service supplies the linked accounts, and log lines are collected for the
// assertion test.
class SettingsUITest : public onlinetest::SignedInTestBase {
protected:
    void SetUp() override
    {
        SignedInTestBase::SetUp();
        UiRunLoopReset();
        UiSetMainThread();
        folders.Install();
        // The folder is new for each test, so images cached from an earlier one must not be handed
        // out again.
        ImageCache::resetForTests();
        for (const PanelImage& i : kPanelImages) {
            ASSERT_TRUE(WritePanelImage(folders.DataFolder() + "/" + i.name + ".png", i.w, i.h));
            // The "@2x" file has the same pixel size as the plain one.
            ASSERT_TRUE(WritePanelImage(folders.DataFolder() + "/" + i.name + "@2x.png", i.w, i.h));
        }
        OsDeviceDetectFrom("iPhone2,1", false);
        scroll = std::make_shared<UiView>(UiRect{0, 0, 480, 300});
        // Comes after the device is set and the images are written, since the panel's measurements
        // and pictures depend on both.
        Settings_UI::SetScrollView(scroll.get());
        // Set before the sink is installed, because the sink writes through this pointer without
        // checking it.
        g_settingsLogged = &logged;
        OsLogSetSink(CaptureSettingsLog, nullptr);
        SetRoute([this](const testkit::FakeRequest& req) {
            if (req.path.find("GetLinkedAccountInfo") == std::string::npos) {
                testkit::FakeReply held;
                // Requests other than the one for linked accounts get a stalled reply, so they
                // play no part in a test's result.
                held.stall = true;
                return held;
            }
            // The test body replaces the accounts through LoadLinked, so both sides take the lock.
            std::lock_guard<std::mutex> lock(replyLock);
            return Sealed("<Result><Status>1</Status>" + accounts + "</Result>");
        });
    }
    void TearDown() override
    {
        // The sink goes before the pointer is cleared; in the other order a late log line would
        // write through null.
        OsLogSetSink(nullptr, nullptr);
        g_settingsLogged = nullptr;
        ImageCache::resetForTests();
        UiRunLoopReset();
        // One test switches to a tablet, so the phone is put back for whatever runs next.
        OsDeviceDetectFrom("iPhone2,1", false);
        SignedInTestBase::TearDown();
    }
    // Loads the linked-accounts table from the service with the given accounts.
    bool LoadLinked(const std::string& xml)
    {
        {
            std::lock_guard<std::mutex> lock(replyLock);
            accounts = xml;
        }
        if (!linkedStart(true))
            return false;
        // True means that the load has ended, not that the reply held accounts.
        return PumpUntil([] { return !linkedIsBusy(); }, qxUpdate);
    }
    static float Height(const std::shared_ptr<UiView>& element)
    {
        // Tells which background a row has: 40 top, 42 middle, 44 bottom, 46 single. -1 means that
        // the element is not an image view or has no image.
        auto* view = dynamic_cast<UiImageView*>(element.get());
        return view && view->image() ? float(view->image()->height) : -1.0f;
    }
    static std::vector<float> SubviewYs(const UiView& v)
    {
        // Just the vertical positions, which are what FinalizeGroup moves in a row's contents.
        std::vector<float> ys;
        for (const auto& s : v.subviews())
            ys.push_back(s->frame().y);
        return ys;
    }

    testkit::TempFolders folders;
    std::shared_ptr<UiView> scroll;
    std::vector<std::string> logged;
    std::mutex replyLock;
    std::string accounts;
};

TEST_F(SettingsUITest, HeaderAndOneRowTakesTheSingleImageWithoutNudges)
{
    EXPECT_EQ(Settings_UI::GetFontForSize(20), 12.0f);
    EXPECT_EQ(Settings_UI::RowInsetLeft(), 25.0f);
    EXPECT_EQ(Settings_UI::RowInsetRight(), 25.0f);
    // The content is 300 wide, and the margin of 90 on each side centres it in the 480 of the
    // scroll view.
    EXPECT_EQ(Settings_UI::ContentWidth(), 300.0f);
    EXPECT_EQ(Settings_UI::LeftMargin(), 90.0f);

    SettingsGroup group;
    const std::string title = "EditKey";
    int taps = 0;
    std::shared_ptr<UiButton> button = Settings_UI::AddHeaderRow(group, "Profile", nullptr, "Settings_Button_Link",
                                                                 &title, [&](UiView*) { ++taps; });
    ASSERT_NE(button, nullptr);
    // The button's right edge lies at the right margin, 480 - 90, and its own width of 90 puts x
    // at 300. A height of 30 in the 50-high header leaves 10 above it.
    EXPECT_EQ(button->frame(), (UiRect{480 - 90 - 90, 10, 90, 30}));
    EXPECT_EQ(button->text(), "EditKey");
    button->performTap();
    EXPECT_EQ(taps, 1);
    // The header is the group's first element, so the content rows start at index 1.
    ASSERT_EQ(group.size(), 1u);
    EXPECT_EQ(group[0]->frame(), (UiRect{0, 0, 480, 50}));
    EXPECT_EQ(group[0]->subviews().front()->frame().x, 90.0f);

    std::shared_ptr<UiLabel> value = Settings_UI::AddLabelRow(group, "Name", "value");
    ASSERT_EQ(group.size(), 2u);
    // A first row gets the top image when it is added, as the builder cannot know yet whether
    // others follow.
    EXPECT_EQ(Height(group[1]), 40.0f);
    EXPECT_EQ(group[1]->frame().x, 90.0f);
    EXPECT_EQ(group[1]->subviews().size(), 2u) << "no separator on a group's first row";
    // The value sits at the right inset nudged 5 x scale to the left.
    EXPECT_FLOAT_EQ(value->frame().maxX(), 300 - 25 - 3.125f);
    const std::vector<float> before = SubviewYs(*group[1]);
    Settings_UI::FinalizeGroup(group);
    // FinalizeGroup finds one content row and gives it the single image. The contents keep their
    // places, unlike those of top and bottom rows.
    EXPECT_EQ(Height(group[1]), 46.0f);
    EXPECT_EQ(SubviewYs(*group[1]), before);
}

TEST_F(SettingsUITest, ThreeSwitchRowsGetTopMiddleBottomSeparatorsAndNudges)
{
    SettingsGroup group;
    // Without a title and an action there is no button to return, but the header row is still
    // added.
    EXPECT_EQ(Settings_UI::AddHeaderRow(group, "Options", nullptr, "Settings_Button_Link", nullptr, nullptr), nullptr);
    const std::string platform = "xbl";
    std::vector<std::shared_ptr<UICustomSwitch>> switches;
    switches.push_back(Settings_UI::AddSwitchRow(group, "Sound", nullptr));
    switches.push_back(Settings_UI::AddSwitchRow(group, "Music", &platform, nullptr));
    switches.push_back(Settings_UI::AddSwitchRow(group, "Tips", nullptr));
    ASSERT_EQ(group.size(), 4u);
    EXPECT_EQ(Height(group[1]), 40.0f);
    // Each later row is built as a middle one. The last changes to the bottom image in
    // FinalizeGroup, which therefore has to run after all rows are in.
    EXPECT_EQ(Height(group[2]), 42.0f);
    EXPECT_EQ(Height(group[3]), 42.0f);
    EXPECT_EQ(group[1]->subviews().size(), 2u);
    for (size_t i : {size_t(2), size_t(3)}) {
        ASSERT_EQ(group[i]->subviews().size(), 3u);
        // The separator is the first subview, so it is drawn beneath the others. It is 280 wide,
        // which leaves 10 on each side of the 300-wide row.
        EXPECT_EQ(group[i]->subviews()[0]->frame(), (UiRect{10, 0, 280, 2})) << i;
    }
    // The switch at the right inset, centred; white right label.
    EXPECT_EQ(switches[0]->frame(), (UiRect{300 - 25 - 82, 5, 82, 30}));
    EXPECT_EQ(switches[0]->rightLabel()->textColor(), UiColor::White());
    EXPECT_EQ(switches[1]->minimumTrackImage()->width, 80);

    // Read before FinalizeGroup, since the nudges are measured against these positions.
    const std::vector<float> first = SubviewYs(*group[1]), middle = SubviewYs(*group[2]), last = SubviewYs(*group[3]);
    Settings_UI::FinalizeGroup(group);
    EXPECT_EQ(Height(group[3]), 44.0f);
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_FLOAT_EQ(group[1]->subviews()[i]->frame().y, first[i] + 1.25f);
    EXPECT_EQ(SubviewYs(*group[2]), middle);
    for (size_t i = 0; i < last.size(); ++i)
        EXPECT_FLOAT_EQ(group[3]->subviews()[i]->frame().y, last[i] - 5.0f);
}

TEST_F(SettingsUITest, LayingOutAddsTheGapBeforeEachGroupsFirstRow)
{
    UiView target(UiRect{0, 0, 480, 800});
    // The total starts one gap below zero, which makes up for the gap counted with each group.
    // With no groups that -15 remains, while the height calculation gives 0.
    EXPECT_EQ(Settings_UI::AddAllGroupsToView(&target, {}, 15.0f), -15.0f);
    EXPECT_EQ(Settings_UI::CalculateAllGroupsHeight({}, 15.0f), 0.0f);

    for (bool tablet : {false, true}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        OsDeviceDetectFrom(tablet ? "iPad1,1" : "iPhone2,1", tablet);
        // Called again after the device changes, so the panel takes its measurements for the new
        // one.
        Settings_UI::SetScrollView(scroll.get());
        SettingsGroup a, b, c;
        Settings_UI::AddHeaderRow(a, "A", nullptr, "Settings_Button_Link", nullptr, nullptr);
        Settings_UI::AddLabelRow(a, "x", "1");
        Settings_UI::AddLabelRow(a, "y", "2");
        Settings_UI::FinalizeGroup(a);
        Settings_UI::AddHeaderRow(b, "B", nullptr, "Settings_Button_Link", nullptr, nullptr);
        Settings_UI::AddHeaderRow(c, "C", nullptr, "Settings_Button_Link", nullptr, nullptr);
        Settings_UI::AddLabelRow(c, "z", "3");
        const std::vector<SettingsGroup> groups{a, b, c};
        // A leftover view. The count of 6 below is the groups' own rows, 3 + 1 + 2, so laying out
        // must first clear the target.
        target.addSubview(std::make_shared<UiView>());
        const float total = Settings_UI::AddAllGroupsToView(&target, groups, 15.0f);
        // The space between a header and its first row is added while laying out but is not in the
        // calculated height. Groups a and c have such a row and b does not, so the difference is 2
        // x 12 on a phone and 2 x 25 on a tablet.
        EXPECT_EQ(total - Settings_UI::CalculateAllGroupsHeight(groups, 15.0f), tablet ? 50.0f : 24.0f);
        EXPECT_EQ(target.subviews().size(), 6u);
        // The 50-high header, then the space before the first row.
        EXPECT_EQ(a[1]->frame().y, 50.0f + (tablet ? 25.0f : 12.0f));
        EXPECT_EQ(b[0]->frame().y, a[2]->frame().maxY() + 15.0f);
        EXPECT_EQ(a[1]->frame().x, 90.0f);
    }
}

TEST_F(SettingsUITest, PlatformRowsFollowTheLinkedAccountsAndEditing)
{
    ASSERT_TRUE(SignIn());
    struct Case {
        const char* accounts;
        bool editing;
        size_t rows;
        bool result;
        const char* firstName;
    };
    const std::string xbl = "<PlayerAccount AccountId=\"A1\" OnlineService=\"xbl\" UserId=\"U1\" UserName=\"boxer\">"
                            "<AvatarUrl>http://a.test/1.png</AvatarUrl></PlayerAccount>";
    const std::string np = "<PlayerAccount AccountId=\"A2\" OnlineService=\"np\" UserId=\"U2\" UserName=\"station\">"
                           "<AvatarUrl>http://a.test/2.png</AvatarUrl></PlayerAccount>";
    // A named string, because the cases keep pointers into it and into the other two.
    const std::string both = xbl + np;
    // Outside editing there is a row for each linked account, and the result is true when both
    // platforms have one. While editing, both rows appear even with no account linked, the name is
    // empty and the result is true.
    const Case cases[] = {
        {"", false, 0, false, nullptr},
        {xbl.c_str(), false, 1, false, "boxer"},
        {both.c_str(), false, 2, true, "boxer"},
        {"", true, 2, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.accounts) + (c.editing ? " editing" : ""));
        ASSERT_TRUE(LoadLinked(c.accounts));
        SettingsGroup group;
        Settings_UI::AddHeaderRow(group, "Accounts", nullptr, "Settings_Button_Link", nullptr, nullptr);
        std::vector<std::shared_ptr<PlatformRow>> rows;
        std::vector<int32_t> linked, unlinked;
        const bool all = Settings_UI::AddAllPlaformRows(
            group, rows, c.editing, [&](UiView* s) { linked.push_back(s->tag()); },
            [&](UiView* s) { unlinked.push_back(s->tag()); });
        EXPECT_EQ(all, c.result);
        ASSERT_EQ(rows.size(), c.rows);
        // One more than the platform rows, for the header.
        EXPECT_EQ(group.size(), c.rows + 1);
        if (rows.empty())
            continue;
        EXPECT_EQ(rows[0]->nameLabel->text(), c.firstName);
        // Platform 2 is the "xbl" row and comes first; 1 is the "np" row.
        EXPECT_EQ(rows[0]->getPlatform(), 2);
        EXPECT_EQ(rows[0]->nameLabel->textColor(), (UiColor{138.0f / 255, 182.0f / 255, 95.0f / 255, 1}));
        // The tap goes to the first callback for linked rows outside editing, and to the second
        // for unlinked rows while editing. The tag on the sender tells the callback which platform
        // was meant.
        for (const auto& row : rows)
            row->checkbox->performTap();
        if (c.editing) {
            EXPECT_EQ(unlinked, (std::vector<int32_t>{2, 1}));
        } else {
            EXPECT_EQ(linked.size(), c.rows);
            EXPECT_TRUE(unlinked.empty());
        }
    }
    // Linked while editing: no tick box at all, so the row reports no platform.
    ASSERT_TRUE(LoadLinked(xbl));
    SettingsGroup group;
    Settings_UI::AddHeaderRow(group, "Accounts", nullptr, "Settings_Button_Link", nullptr, nullptr);
    std::vector<std::shared_ptr<PlatformRow>> rows;
    // Null callbacks are fine here, as no row is tapped.
    EXPECT_TRUE(Settings_UI::AddAllPlaformRows(group, rows, true, nullptr, nullptr));
    ASSERT_EQ(rows.size(), 2u);
    // The platform is read from the tick box, so a row that shows none answers 0. The unlinked
    // second row has one and still answers 1.
    EXPECT_EQ(rows[0]->getPlatform(), 0);
    EXPECT_EQ(rows[0]->checkbox->superview(), nullptr);
    EXPECT_EQ(rows[1]->getPlatform(), 1);
}

TEST_F(SettingsUITest, ARowWithoutAMiddleImageFailsItsAssertion)
{
    SettingsGroup group;
    Settings_UI::AddHeaderRow(group, "A", nullptr, "Settings_Button_Link", nullptr, nullptr);
    // Removed after the header is in place. The scroll view is set again so that the panel looks
    // its images up once more and misses this one.
    ASSERT_TRUE(std::filesystem::remove(folders.DataFolder() + "/Settings_boxMidRepeat.png"));
    Settings_UI::SetScrollView(scroll.get());
    EXPECT_NE(Settings_UI::AddLabelRow(group, "first", "uses the top image"), nullptr);
    // A second row needs the middle image. The call answers null and adds nothing, so the group
    // stays at the header and the first row, and callers have to check the result.
    EXPECT_EQ(Settings_UI::AddLabelRow(group, "second", "has none"), nullptr);
    EXPECT_EQ(Settings_UI::AddButtonRow(group, "third", "Go", nullptr), nullptr);
    EXPECT_EQ(group.size(), 2u);
    // Fatal, because back() on an empty list in the next line would be undefined.
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.back().find("No image to use for background"), std::string::npos);
}

// Target of the check-box callback: what the row answered at each tap, and the row to ask. The
// pointer is raw and set after the row exists, since the callback has to be made first.
struct Checks {
    std::vector<bool> seen;
    CheckBoxRow* row = nullptr;
};

TEST_F(SettingsUITest, RowWidgets)
{
    SettingsGroup group;
    Settings_UI::AddHeaderRow(group, "A", nullptr, "Settings_Button_Link", nullptr, nullptr);

    // A platform row without an icon has no name label; without an unchecked image no tick box and platform 0.
    auto bare = Settings_UI::AddPlatformRow(group, "Bare", "missing_icon", "someone", UiColor::Black(), nullptr,
                                            nullptr, [](UiView*) {}, 7);
    EXPECT_EQ(bare->nameLabel, nullptr);
    EXPECT_EQ(bare->getPlatform(), 0);
    EXPECT_EQ(bare->checkbox->superview(), nullptr);
    // Setting a name later does not bring back what the row was built without: no tick box
    // appears, and the text "other" is not shown in any label.
    bare->setName("other", true, true);
    EXPECT_EQ(bare->checkbox->superview(), nullptr);
    for (const auto& sub : group.back()->subviews()) {
        if (auto* label = dynamic_cast<UiLabel*>(sub.get())) {
            EXPECT_EQ(label->text(), "Bare");
        }
    }

    // Two taps on a check box: back to unchecked, two callbacks, the first seeing it checked.
    auto checks = std::make_shared<Checks>();
    // The lambda captures nothing and gets its state through the target pointer, which the
    // callback object was given at creation.
    auto callback = std::make_shared<ZVCallBack>(checks, [](void* target, void* argument) -> intptr_t {
        auto* c = static_cast<Checks*>(target);
        // The state has already changed when the callback runs, so the first tap is seen as true.
        c->seen.push_back(c->row->isChecked());
        EXPECT_EQ(argument, c->row->checkbox.get());
        return 0;
    });
    auto box = Settings_UI::AddCheckBoxRow(group, "Subtitles", "TickBox", "TickBox_Tick", callback);
    checks->row = box.get();
    // A row of height 42 leaves a right margin of 42 x 0.2 = 8.4, and (42 - 24) / 2 = 9 above the
    // 24-high box.
    EXPECT_EQ(box->checkbox->frame(), (UiRect{300 - 24 - 8.4f, 9, 24, 24}));
    box->checkbox->performTap();
    EXPECT_TRUE(box->isChecked());
    EXPECT_NE(box->checkbox->image(), nullptr);
    box->checkbox->performTap();
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(box->checkbox->image(), nullptr);
    EXPECT_EQ(checks->seen, (std::vector<bool>{true, false}));

    // A changer shows its value without decimals; plus and minus change nothing.
    auto changer = Settings_UI::AddChangerRow(group, "Volume", 7.6, nullptr);
    // The label rounds 7.6 to "8", while value() below still gives the unrounded number.
    EXPECT_EQ(changer->valueLabel->text(), "8");
    changer->plusButton->performTap();
    changer->minusButton->performTap();
    EXPECT_EQ(changer->valueLabel->text(), "8");
    EXPECT_FLOAT_EQ(changer->value(), 7.6f);
    EXPECT_EQ(changer->minusButton->frame().x, 0.0f);
    // The minus button is 24 wide and starts at 0, then come the label and the plus button, with
    // no space between them.
    EXPECT_EQ(changer->plusButton->frame().x, 24.0f + changer->valueLabel->frame().width);
    // Takes effect with the next setValue, which writes the label again.
    changer->decimalPlaces = 2;
    changer->setValue(1.25f);
    EXPECT_EQ(changer->valueLabel->text(), "1.25");

    // A card without an avatar: no avatar width, the name right after the margin.
    auto card = Settings_UI::AddPlayerCardRow(group, "Player", nullptr, nullptr, nullptr);
    // The card is a middle row, so h is 42; m is 8.4 and n is 6.3. With no avatar the name starts
    // at x = 14.7.
    const float h = 42.0f, m = h * 0.2f, n = h * 0.15f;
    EXPECT_FLOAT_EQ(card->avatar->frame().width, 0.0f);
    EXPECT_FLOAT_EQ(card->name->frame().x, m + n);
    EXPECT_FLOAT_EQ(card->name->frame().y, n);

    // An empty tag is hidden even beside an emblem; a tag without an emblem has height 0.
    const std::string empty, tag = "CREW";
    card->setEmblem(UiImage::Named("emblem"), &empty, false, false, false, 0);
    EXPECT_FALSE(card->crewEmblem->hidden());
    // 42 x 0.45 - 6.3 is 12.6, rounded up to 13.
    EXPECT_FLOAT_EQ(card->crewEmblem->frame().height, std::ceil(h * 0.45f - n));
    EXPECT_TRUE(card->crewTag->hidden());
    card->setEmblem(nullptr, &tag, true, false, false, 0);
    EXPECT_TRUE(card->crewEmblem->hidden());
    EXPECT_FALSE(card->crewTag->hidden());
    // The tag takes its height from the emblem. Without one it is not hidden, but it has no
    // height.
    EXPECT_EQ(card->crewTag->frame().height, 0.0f);
    ASSERT_NE(card->crewTag->image(), nullptr);
    EXPECT_EQ(card->crewTag->image()->width, 40);
    // The background file is 40 x 120 and the tag's image is 10 high, so one of twelve equal
    // strips is used.
    EXPECT_EQ(card->crewTag->image()->height, 10);
    // With an emblem again the tag gets a height and starts at the same y, so the earlier state
    // does not stick.
    card->setEmblem(UiImage::Named("emblem"), &tag, false, true, false, 0);
    EXPECT_GT(card->crewTag->frame().height, 0.0f);
    EXPECT_EQ(card->crewTag->frame().y, card->crewEmblem->frame().y);

    // A social-network row: localised name and "LINK" title.
    int links = 0;
    auto social = Settings_UI::AddSocialNetworkRow(group, "Settings_Xbox", "FacebookKey", "Settings_Button_Link",
                                                   [&](UiView*) { ++links; });
    // The name is looked up as a text key; here the key itself is what the label shows.
    EXPECT_EQ(social->nameLabel->text(), "FacebookKey");
    EXPECT_EQ(social->button->text(), "LINK");
    social->button->performTap();
    EXPECT_EQ(links, 1);
}

} // namespace
