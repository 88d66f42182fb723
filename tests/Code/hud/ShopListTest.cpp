/*
 * Checks how the shop icon file becomes a table of records and how the shop list uses that table
 * for its rows. Icon lines are written to data/ShopUVs.dat in a temporary folder, LoadShopIcons
 * reads them into the global shopIcons table, and rows added to a list look up their icon there by
 * key. The table must therefore be loaded before rows are added, and the fixture resets it around
 * the tests. The last test records the list's 2D drawing and finds prices and colour swatches by
 * their exact vertex colour.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Code/Core/FileAccess.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/widgets/ShopList.h"
#include "Code/scene/VehicleModelDef.h"
#include "testkit/Im2DRecording.h"
#include "testkit/ShopIconWriter.h"
#include "testkit/TempFolders.h"
#include "tests/Code/hud/FixedTextScreen.h"
#include "tests/Code/hud/KeyedTexts.h"
#include "tests/Code/hud/WidgetFixture.h"

namespace {

using testkit::ShopIconLine;

// Compares with exact case, unlike the loader and the rows, so a test can see which spelling was
// stored. Returns null when no record has the key.
const ShopIconRecord* FindShopIcon(const char* key)
{
    for (const ShopIconRecord& r : shopIcons)
        if (std::strcmp(r.iconItemKey, key) == 0)
            return &r;
    return nullptr;
}

// Builds a line whose remaining fields keep the defaults of ShopIconLine.
ShopIconLine KeyAndTexture(const std::string& key, const std::string& texture)
{
    ShopIconLine l;
    l.key = key;
    l.texture = texture;
    return l;
}

// Counts records with a key, as an unused record has an empty one.
int32_t CountShopIcons()
{
    int32_t n = 0;
    for (const ShopIconRecord& r : shopIcons)
        n += r.iconItemKey[0] ? 1 : 0;
    return n;
}

class ShopListTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        folders.Install();
        ResetShopIcons();
    }
    void TearDown() override
    {
        ResetShopIcons();
        // The icon file is read from the "data" folder, which stays selected after it.
        CFileAccess::SelectDataFolder("");
        WidgetFixture::TearDown();
    }
    void LoadIcons(const std::vector<ShopIconLine>& lines, bool commas = false)
    {
        folders.WriteData("data/ShopUVs.dat", testkit::ShopIconText(lines, commas));
        LoadShopIcons();
    }
    // Opens a new list in widget slot 156 and runs one frame, so that its layout is ready before a
    // test uses it. Opening again replaces the list in that slot, so callers must take the
    // returned pointer anew.
    CTouchShopList* OpenList()
    {
        CTouchControls::CreateShopList("SHOPT", nullptr, CLayoutPosition{100.0f, 250.0f, 100.0f, 150.0f}, nullptr, 0,
                                       true);
        auto* list = static_cast<CTouchShopList*>(CTouchControls::GetWidget(156));
        Frame();
        return list;
    }

    testkit::TempFolders folders;
};

TEST_F(ShopListTest, IconFileLinesFillTheTable)
{
    // Longer than a record can hold: the key is cut to 31 characters, and the fields after it must
    // still be read correctly.
    const std::string longKey(40, 'K');
    ShopIconLine quarter{"ITEM1", "sheet", 0.5f, 0.0f, 1.0f, 0.5f, 255, 0, 0, 255, "TRUE"};
    // Differs from ITEM1 only in case, which counts as the same key, so this line is dropped and
    // the first one stays.
    ShopIconLine duplicate{"item1", "other", 0.0f, 0.0f, 0.25f, 0.25f, 0, 255, 0, 255, ""};
    ShopIconLine keyOnly = KeyAndTexture("ITEM3", "tex3");
    keyOnly.fields = 2;
    ShopIconLine shortColour{"ITEM4", "tex4", 0.1f, 0.2f, 0.3f, 0.4f, 10, 20, 30, 40, "true"};
    // Eight fields are key, texture, four coordinates, red and green. Blue and alpha fall back to
    // 255 and the frame to off.
    shortColour.fields = 8;   // red and green given, blue, alpha and the word not
    ShopIconLine lowerWord{"ITEM5", "tex5", 0.0f, 0.0f, 1.0f, 1.0f, 1, 2, 3, 4, "true"};
    ShopIconLine otherWord{"ITEM6", "tex6", 0.0f, 0.0f, 1.0f, 1.0f, 1, 2, 3, 4, "TRUEX"};
    ShopIconLine longName{longKey, "tex7", 0.0f, 0.0f, 1.0f, 1.0f, 5, 6, 7, 8, "TRUE"};
    folders.WriteData("data/ShopUVs.dat",
                      testkit::ShopIconText({quarter, duplicate, keyOnly}) + "ITEM2 sheet 0 0 1 1 1 2 3 4 TRUE ; note\n" +
                          "\n   ;indented comment\n" + testkit::ShopIconText({shortColour, lowerWord, otherWord}, true) +
                          testkit::ShopIconText({longName}));
    LoadShopIcons();

    struct Case {
        const char* key;
        const char* texture;
        // The file gives left, top, right, bottom, but the record stores left, bottom, right, top.
        // ITEM4's 0.1 0.2 0.3 0.4 is therefore expected as 0.1 0.4 0.3 0.2.
        float uv[4];   // left, bottom, right, top
        CColourRgba colour;
        uint8_t framed;
    };
    const std::string cutKey(31, 'K');
    for (const Case& c : {Case{"ITEM1", "sheet", {0.5f, 0.5f, 1.0f, 0.0f}, {255, 0, 0, 255}, 1},
                          Case{"ITEM3", "tex3", {0.0f, 1.0f, 1.0f, 0.0f}, {255, 255, 255, 255}, 0},
                          Case{"ITEM4", "tex4", {0.1f, 0.4f, 0.3f, 0.2f}, {10, 20, 255, 255}, 0},
                          Case{"ITEM5", "tex5", {0.0f, 1.0f, 1.0f, 0.0f}, {1, 2, 3, 4}, 1},
                          Case{"ITEM6", "tex6", {0.0f, 1.0f, 1.0f, 0.0f}, {1, 2, 3, 4}, 0},
                          Case{cutKey.c_str(), "tex7", {0.0f, 1.0f, 1.0f, 0.0f}, {5, 6, 7, 8}, 1}}) {
        SCOPED_TRACE(c.key);
        const ShopIconRecord* r = FindShopIcon(c.key);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->iconTextureName, c.texture);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(r->iconUv[i], c.uv[i]) << i;
        EXPECT_EQ(r->iconColour.r, c.colour.r);
        EXPECT_EQ(r->iconColour.g, c.colour.g);
        EXPECT_EQ(r->iconColour.b, c.colour.b);
        EXPECT_EQ(r->iconColour.a, c.colour.a);
        EXPECT_EQ(r->iconFramed, c.framed);
    }
    // The first ITEM1 is kept, the line with ';' after valid fields is skipped, records fill from index 0.
    EXPECT_EQ(FindShopIcon("item1"), nullptr);
    EXPECT_EQ(FindShopIcon("ITEM2"), nullptr);
    EXPECT_EQ(CountShopIcons(), 6);
    EXPECT_STREQ(shopIcons[0].iconItemKey, "ITEM1");
    EXPECT_STREQ(shopIcons[5].iconItemKey, cutKey.c_str());
}

TEST_F(ShopListTest, IconFileStopsAtTheTableAndAMissingFileChangesNothing)
{
    // No icon file has been written yet, so the records must keep their reset values: the full
    // texture and an opaque colour.
    LoadShopIcons();
    EXPECT_EQ(CountShopIcons(), 0);
    EXPECT_FLOAT_EQ(shopIcons[0].iconUv[1], 1.0f);
    EXPECT_EQ(shopIcons[0].iconColour.a, 255);

    std::vector<ShopIconLine> lines;
    // One line more than the table holds: K0 to K799 fill its 800 records and K800 is ignored.
    for (int32_t i = 0; i < 801; ++i)
        lines.push_back(KeyAndTexture("K" + std::to_string(i), "t"));
    LoadIcons(lines);
    EXPECT_EQ(CountShopIcons(), kShopIconRecords);
    EXPECT_STREQ(shopIcons[kShopIconRecords - 1].iconItemKey, "K799");
    EXPECT_EQ(FindShopIcon("K800"), nullptr);
}

TEST_F(ShopListTest, RowsTakeTheirIconsAndRemcltTurnsThemOff)
{
    LoadIcons({{"ITEM1", "hud_car", 0.5f, 0.0f, 1.0f, 0.5f, 255, 0, 0, 255, "TRUE"}});
    CTouchShopList* list = OpenList();
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->GetTypeTag(), "ListShop");
    EXPECT_TRUE(list->flags & WF_LIVE_WHEN_LOCKED);
    EXPECT_TRUE(list->textKeys);
    EXPECT_FALSE(list->numbered);
    EXPECT_TRUE(list->keepSelection);
    EXPECT_EQ(list->selectedRow, 0);
    EXPECT_FLOAT_EQ(list->rowHeight, 80.0f);
    EXPECT_TRUE(list->isEnabled) << "the list keeps itself shown";
    // The clip area is the list's rectangle less 2 units at top and bottom, then widened by one
    // row height, 80, at both ends.
    EXPECT_FLOAT_EQ(list->clipRect.top, list->screenRect.top + 2.0f - 80.0f);
    EXPECT_FLOAT_EQ(list->clipRect.bottom, list->screenRect.bottom - 2.0f + 80.0f);

    // The key is found although the file spells it in capitals. The row copies texture,
    // coordinates, colour and frame flag from the record, whereas a key without a record gives a
    // row with no texture.
    list->AddRow("item1", "500");
    list->AddRow("NOPIC", "0");
    ASSERT_EQ(list->rowCount, 2);
    const CTouchListRow& row = list->rows[0];
    EXPECT_STREQ(TextureName(row.icon), "hud_car");
    EXPECT_FLOAT_EQ(row.iconUV[0], 0.5f);
    EXPECT_FLOAT_EQ(row.iconUV[1], 0.5f);
    EXPECT_FLOAT_EQ(row.iconUV[2], 1.0f);
    EXPECT_FLOAT_EQ(row.iconUV[3], 0.0f);
    EXPECT_EQ(row.rowColour.g, 0);
    EXPECT_EQ(row.rowFlag, 1);
    EXPECT_STREQ(row.text2, "500");
    EXPECT_EQ(list->rows[1].icon.texture, nullptr);
    EXPECT_EQ(list->rows[1].rowFlag, 0);

    EXPECT_EQ(list->showIcons, 1u);
    // This key turns icons off for the whole list, and it still becomes a row of its own.
    list->AddRow("remclt", "0");
    EXPECT_EQ(list->showIcons, 0u);
    EXPECT_EQ(list->rowCount, 3);

    // The script's shop menus: the catalogue title sits a little higher and has no icons.
    CTouchShopList::OpenForScript("IE09");
    list = static_cast<CTouchShopList*>(CTouchControls::GetWidget(156));
    // 6 units above the usual 250.
    EXPECT_FLOAT_EQ(list->layoutRect.y, 244.0f);
    EXPECT_EQ(list->showIcons, 0u);
    // Opening another shop makes a new list, so the position and icons are back to normal. The
    // title key is cut to 8 characters.
    CTouchShopList::OpenForScript("SHOP_LONGER_KEY");
    list = static_cast<CTouchShopList*>(CTouchControls::GetWidget(156));
    EXPECT_STREQ(list->shopTitleKey, "SHOP_LON");
    EXPECT_FLOAT_EQ(list->layoutRect.x, 100.0f);
    EXPECT_FLOAT_EQ(list->layoutRect.y, 250.0f);
    EXPECT_EQ(list->showIcons, 1u);
    CTouchShopList::AddScriptItem("ITEM1", 1250);
    // The new list starts empty, so the item lands in row 0, with its price turned into text.
    EXPECT_STREQ(list->rows[0].text2, "1250");
}

// Glyph corners drawn in a colour, as (min y, count).
std::pair<float, int32_t> ShopGlyphs(const testkit::Im2DRecording& recording, CColourRgba c)
{
    // Without a match the top stays at 1e9, so the count has to be checked before the height means
    // anything. The count is in vertices, not glyphs.
    float top = 1e9f;
    int32_t n = 0;
    for (const testkit::Im2DCall* call : recording.Draws())
        for (const testkit::Im2DVertex& v : call->vertices)
            if (v.r == c.r && v.g == c.g && v.b == c.b && v.a == c.a) {
                top = std::min(top, v.y);
                ++n;
            }
    return {top, n};
}

TEST_F(ShopListTest, PricedRowsShowAGreenPriceLineAndColourRowsTheVehicleColour)
{
    FixedTextScreen screen;
    screen.Set();
    renderWidth = 1280;
    renderHeight = 896;
    KeyedTexts texts({{"ITEM1", "Item"}, {"NOPIC", "Free"}, {"DOLLAR", "$"}, {"CARCOL1", "Paint"}});
    LoadIcons({KeyAndTexture("CARCOL1", "hud_car")});
    testkit::Im2DRecording recording;
    CTouchShopList* list = OpenList();
    list->AddRow("ITEM1", "500");
    Frame();
    // ShopGlyphs compares alpha as well, so the list is made fully opaque after the frame has run
    // and before it is drawn.
    list->colour.a = 255;
    const float middle0 = list->RowTop(0) + 40.0f;

    recording.Clear();
    list->Draw();
    // The list only queues its text; the glyphs reach the recording here.
    CTextRenderer::DrawQueuedText();
    const auto green = ShopGlyphs(recording, CColourRgba(81, 156, 66, 255));
    EXPECT_GT(green.second, 0);
    // The line height depends on the current text scale, so it is measured at 0.0225 * 80 = 1.8,
    // the scale expected for a row 80 high.
    CTextRenderer::SetTextScale(0.0225f * 80.0f);
    const float line = CTextRenderer::GetLineHeight();
    EXPECT_NEAR(green.first, middle0 + 0.1f * line, 2.0f) << "the price sits below the row's middle";

    // An unpriced row: no price line.
    list = OpenList();
    list->AddRow("NOPIC", "0");
    Frame();
    list->colour.a = 255;
    recording.Clear();
    list->Draw();
    CTextRenderer::DrawQueuedText();
    // A price of "0" counts as no price, so nothing is drawn in the price's green.
    EXPECT_EQ(ShopGlyphs(recording, CColourRgba(81, 156, 66, 255)).second, 0);

    // "CARCOL1" fills its square with the player's vehicle's first colour; no vehicle, no swatch.
    uint8_t saved[4];
    // The colour table is global, so the borrowed entry is saved here and put back at the end.
    std::memcpy(saved, CVehicleColourTable::ms_colours[7], 4);
    const uint8_t paint[4] = {12, 34, 56, 255};
    std::memcpy(CVehicleColourTable::ms_colours[7], paint, 4);
    list = OpenList();
    list->AddRow("CARCOL1", "0");
    Frame();
    list->colour.a = 255;
    recording.Clear();
    list->Draw();
    // No DrawQueuedText is needed for the swatch, because the list draws it directly. Without a
    // vehicle nothing may appear in that colour.
    EXPECT_EQ(ShopGlyphs(recording, CColourRgba(12, 34, 56, 255)).second, 0);
    // A vehicle stores an index into the colour table, so 7 leads to the paint set above.
    SeatPlayer(0, 400, 0)->colours[0] = 7;
    recording.Clear();
    list->Draw();
    EXPECT_GT(ShopGlyphs(recording, CColourRgba(12, 34, 56, 255)).second, 0);
    std::memcpy(CVehicleColourTable::ms_colours[7], saved, 4);

    // The swatch draws left their row text in the queue. It is dropped here so that a later test
    // does not draw it.
    CTextRenderer::queueWrite = 0;
    screen.Restore();
}

} // namespace
