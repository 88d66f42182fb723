/*
 * Draws and scrolls two menu pages of text, one of statistics and one of remembered briefs. In
 * both, Update turns keys, a finger drag or plain elapsed time into a scroll offset, and Draw lays
 * the text out from that offset and fades it near the ends. The statistics lines come from
 * CStatTracker::FormatScreenLine, which refills one shared pair of label and value buffers, so a
 * text must be used or copied before the next call. Brief heights depend on the text scale that
 * the last print left, so measuring has to follow printing directly.
 */
#include "Code/frontend/StatsScreens.h"

#include <algorithm>
#include <cstdio>

#include "Code/Core/PlayerRecord.h"
#include "Code/Core/UsageTelemetry.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/frontend/MenuInput.h"
#include "Code/frontend/MenuManager.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/SceneUtils.h"

namespace {

constexpr int32_t kStatsTouchHeld = 3;
// Passed as a line number to FormatScreenLine when Draw wants the number of lines instead of a
// line.
constexpr int32_t kStatsLineCount = 99999;
constexpr int32_t kStatsLanguageRussian = 5;
constexpr int32_t kStatsCompareChars = 400;
constexpr float kStatsLineStep = 34.0f;
// The roll starts here and Draw holds the lines still until -30, so at the idle speed of 20 units
// a second the page rests for 170 / 20 = 8.5 seconds.
constexpr float kStatsRollStart = -200.0f;
constexpr float kStatsRollHold = -30.0f;

// The usage counters of the page and of its first category.
constexpr int32_t kStatsPageCounter = 3;
// The category number is added to this, so category 3 counts under 17.
constexpr int32_t kStatsCategoryCounter = 14;

// The position in this table is the category number handed to StatsCat and FormatScreenLine, so
// the order matters.
constexpr const char* kStatsCategoryKeys[8] = {"FES_PLA", "FES_MON", "FES_WEA", "FES_CRI",
                                                "FES_GAN", "FES_ACH", "FES_MIS", "FES_MSC"};

// Value texts that are too wide for their column go on the row below.
constexpr const char* kStatsLongValueKeys[] = {"NOSTUC", "INSTUN", "PRINST", "DBINST", "DBPINS",
                                               "TRINST", "PRTRST", "QUINST", "PQUINS"};

// Labels whose line shows its value joined to the value of the line after it.
constexpr const char* kStatsJoinedLabelKeys[] = {"STAT328", "ST_LAB0", "ST_LAB1", "ST_LAB2"};

float StatsScreenH() { return static_cast<float>(renderHeight); }

// Compares with the translated text, because the tracker's buffers hold finished text and not
// keys. Two keys with the same translation can't be told apart here.
bool StatsTextIs(const uint16_t* text, const char* key)
{
    return WideStrEqualN(text, CTextTable::Lookup(key), kStatsCompareChars);
}

// Only the upper end is limited, so callers must not pass a negative alpha.
uint8_t StatsAlphaByte(float a) { return static_cast<uint8_t>(static_cast<int32_t>(std::min(a, 255.0f))); }

// The line's alpha by its height on the page: full in the middle, fading over 30 units at each end.
float StatsLineAlpha(float y)
{
    // Examples: 65 gives (65 - 50) * 8 = 120 and 410 gives 80. The fade reaches just under 240
    // before the step to 255.
    if (y >= 80.0f && y <= 390.0f)
        return 255.0f;
    if (y > 50.0f && y < 80.0f)
        return (y - 50.0f) * 8.0f;
    if (y > 390.0f && y < 420.0f)
        return (420.0f - y) * 8.0f;
    return 0.0f;
}

// The skill text of the player's current weapon.
const uint16_t* StatsWeaponSkillText()
{
    const CPedEntity* ped = CPlayerRecord::GetPed(-1);
    // Without a ped the skill is 0, and any skill other than 1 or 2 shows the "WS_POOR" text.
    const int32_t skill = ped ? ped->CurrentWeaponSkill() : 0;
    if (skill == 1)
        return CTextTable::Lookup("WS_STD");
    if (skill == 2)
        return CTextTable::Lookup("WS_PRO");
    return CTextTable::Lookup("WS_POOR");
}

// The value text's width on its row, in menu units.
float StatsValueWidth(const uint16_t* text)
{
    // Typeface and scale are set first because the measurement uses them, and they stay set
    // afterwards. The result goes from pixels to units of a 480-high screen: 500 pixels at a
    // height of 960 are 250 units.
    CTextRenderer::SetTypeface(1);
    CTextRenderer::SetTextScale(17.0f * 0.05f * StatsScreenH() / 480.0f);
    return CTextRenderer::MeasureWidth(text, 1, 0) * 480.0f / StatsScreenH();
}

// A remembered brief as it is shown: its numbers and its string filled in.
void BriefsPrepare(int32_t index, uint16_t* out)
{
    const CRememberedBrief& brief = CScreenMessages::rememberedBriefs[index];
    const int32_t* n = brief.numbers;
    // The numbers are filled in first, writing the text to out; the string is then inserted into
    // that result in place.
    CScreenMessages::FillNumberTokens(brief.text, n[0], n[1], n[2], n[3], n[4], n[5], out);
    CScreenMessages::InsertString(out, brief.string);
}

// The height of a brief of the given number of lines, at the text scale its print left.
float BriefsHeight(int32_t lines)
{
    // The extra 1.5 lines are the gap between paragraphs. Three lines of 40 pixels at a screen
    // height of 896 give 4.5 * 40 / 2 = 90 units.
    return (static_cast<float>(lines) + 1.5f) * CTextRenderer::GetLineHeight() / (StatsScreenH() / 448.0f);
}

} // namespace

// ---- StatsScreen ----

StatsScreen::StatsScreen() : SelectScreen("FEH_STA", true)
{
    UsageTelemetry::AddCount(kStatsPageCounter, 1);
    UsageTelemetry::AddCount(kStatsCategoryCounter, 1);
    for (int32_t c = 0; c < 8; ++c)
        AddItem(new FunctionSelection(kStatsCategoryKeys[c], StatsCat, c));
}

void StatsScreen::StatsCat(SelectScreen* screen, int32_t category)
{
    StatsScreen* stats = static_cast<StatsScreen*>(screen);
    // Choosing the category already shown neither restarts the roll nor counts as another visit.
    if (category == stats->category)
        return;
    stats->rollOffset = kStatsRollStart;
    stats->category = category;
    UsageTelemetry::AddCount(kStatsCategoryCounter + category, 1);
}

void StatsScreen::Update(float dt)
{
    // Going back from the only screen closes the menu and deletes this one.
    const bool onlyScreen = MenuManager::count == 1 && MenuManager::Top() == this;
    // This call may delete the object, so onlyScreen is kept in a local and the test after it
    // reads no member.
    SelectScreen::Update(dt);
    if (onlyScreen && MenuManager::count == 0)
        return;

    const int32_t slot = MenuManager::activeTouch;
    const float tx = MenuManager::touchPos[slot][0], ty = MenuManager::touchPos[slot][1];
    // Keys come before the finger, and the finger before the idle roll. A drag counts right of x =
    // 200 and first lifts the offset to -30, or the resting stretch would swallow the movement:
    // from -200, a finger moving up by 10 gives -30 + 10 = -20.
    if (MenuInput::LookDown())
        rollOffset += 150.0f * dt;
    else if (MenuInput::LookUp())
        rollOffset -= 150.0f * dt;
    else if (MenuManager::touchActive && MenuManager::touchState[slot] == kStatsTouchHeld && tx > 200.0f)
        rollOffset = std::max(rollOffset, kStatsRollHold) - (ty - lastTouchY);
    else
        rollOffset += 20.0f * dt;
    // There is no upper limit, as Draw wraps the lines around.
    rollOffset = std::max(rollOffset, kStatsRollStart);
    // Stored on every pass, touched or not, so that a drag is measured from the previous frame.
    lastTouchX = tx;
    lastTouchY = ty;
}

void StatsScreen::Draw(int32_t stackIndex)
{
    const int32_t n = CStatTracker::FormatScreenLine(kStatsLineCount, category);
    // These point at the shared buffers, so what they show changes with each FormatScreenLine call
    // below.
    const uint16_t* label = CStatTracker::screenLabel;
    const uint16_t* value = CStatTracker::screenValue;

    if (n >= 1) {
        // The lines stand still while the roll is below -30.
        float y = (50.0f - std::max(rollOffset, kStatsRollHold)) - kStatsLineStep;
        // The seven extra rows are the gap between the last line and the first when the page
        // wraps: 20 lines give 27 * 34 = 918 units.
        const float cycle = static_cast<float>(n + 7) * kStatsLineStep;
        const float wrapBottom = StatsScreenH() - 50.0f;
        bool skipNext = false;
        for (int32_t i = 0; i < n; ++i) {
            CStatTracker::FormatScreenLine(i, category);
            // A line without a label stays on the row of the line before it. With the roll at
            // rest, y starts at 46 and the first labelled line lands on 80, where the alpha is
            // full.
            if (label[0] != 0)
                y += kStatsLineStep;
            float yl = y;
            // The offset keeps growing, so y falls far below zero; whole cycles bring it back:
            // -850 + 918 = 68.
            while (yl < 50.0f)
                yl += cycle;
            while (yl > wrapBottom)
                yl -= cycle;
            if (!(yl > 20.0f && yl < 450.0f))
                continue;

            const uint8_t a = StatsAlphaByte(StatsLineAlpha(yl));
            const CColourRgba labelColour(240, 240, 240, a);
            const CColourRgba valueColour(255, 255, 255, a);
            PrintText(label, 0, 1, labelColour, true, false, nullptr, 210.0f, yl + 8.5f, category == 0 ? 210.0f : 240.0f,
                      17.0f);

            // A line tied to a stat shows a bar instead of a value text: 500 fills half of it, and
            // negative values count as 0.
            if (CStatTracker::screenBarStat > 0) {
                const float bar = std::max(CStatTracker::ReadValue(CStatTracker::screenBarStat) / 1000.0f, 0.0f);
                DrawSlider(false, a, true, 460.0f, yl + 8.5f, 610.0f, yl + 25.5f, bar);
                continue;
            }

            bool joined = false;
            for (const char* key : kStatsJoinedLabelKeys)
                joined = joined || (label[0] != 0 && StatsTextIs(label, key));
            if (joined) {
                const bool weaponSkill = StatsTextIs(label, "STAT328");
                CStatTracker::FormatScreenLine(i, category);
                uint16_t shown[CScreenMessages::kBufferChars] = {};
                // Copied out before line i + 1 is formatted, since that call overwrites the buffer
                // value points to.
                WideStrCopyBounded(shown, weaponSkill ? StatsWeaponSkillText() : value, CStatTracker::kScreenTextSize);
                const uint16_t space[2] = {' ', 0};
                WideStrAppend(shown, space);
                CStatTracker::FormatScreenLine(i + 1, category);
                WideStrAppend(shown, value);
                // The Russian column is wider but ends at the same right edge: 360 + 250 = 460 +
                // 150 = 610.
                const bool russian = CFrontEndOptions::languageIndex == kStatsLanguageRussian;
                PrintText(shown, 2, 1, valueColour, true, false, nullptr, russian ? 360.0f : 460.0f, yl,
                          russian ? 250.0f : 150.0f, 17.0f);
                // The next line's value is already on this row, so its own turn must not print it
                // again.
                skipNext = true;
                continue;
            }

            // Line 1 of the weapons category keeps its value back when the category has 16 lines.
            if (n == 16 && category == 2 && i == 1)
                continue;

            bool longValue = false;
            if (StatsValueWidth(value) > 200.0f)
                for (const char* key : kStatsLongValueKeys)
                    longValue = longValue || StatsTextIs(value, key);
            // The value sits half a row lower, and y moves down by the same 17 units to make room
            // before the lines that follow.
            if (longValue) {
                PrintText(value, 2, 1, valueColour, true, false, nullptr, 330.0f, yl + 17.0f, 280.0f, 17.0f);
                y += 17.0f;
            } else if (skipNext) {
                skipNext = false;
            } else {
                PrintText(value, 2, 1, valueColour, true, false, nullptr, 460.0f, yl, 150.0f, 17.0f);
            }
        }
    }

    // The rating line.
    const float yr = std::min(BottomLineY(), 449.5f);
    const float left = GetListLeft();
    // The right edge of the title places the score 10 units after it, whatever the length of the
    // rating text.
    const float titleRight = PrintText(CStatTracker::GetCriminalRatingText(), 0, 3, CColourRgba(240, 240, 240, 255),
                                       true, false, nullptr, left, yr, 200.0f, 18.0f)
                                 .right;
    char ascii[16];
    std::snprintf(ascii, sizeof ascii, "%d", CStatTracker::GetCriminalRating());
    uint16_t score[16] = {};
    AsciiToWide(ascii, score);
    PrintText(score, 0, 3, CColourRgba(255, 255, 255, 255), true, false, nullptr, titleRight + 10.0f, yr, 200.0f, 18.0f);

    SelectScreen::Draw(stackIndex);
}

// ---- BriefsScreen ----

BriefsScreen::BriefsScreen() : CharArtSelectScreen("FEH_BRI", true)
{
    briefCount = CScreenMessages::kRemembered;
    for (int32_t i = 0; i < CScreenMessages::kRemembered; ++i)
        if (!CScreenMessages::rememberedBriefs[i].text) {
            briefCount = i;
            break;
        }
    // TotalHeight loops over briefCount, so the count must be settled first. The last paragraph
    // then ends at y = 200: a total of 500 starts the scroll at -300.
    briefScroll = 200.0f - TotalHeight();
}

float BriefsScreen::TotalHeight()
{
    const float left = GetListLeft();
    float total = 0.0f;
    uint16_t text[CScreenMessages::kBufferChars];
    for (int32_t i = briefCount - 1; i >= 0; --i) {
        BriefsPrepare(i, text);
        int32_t lines = 0;
        // Printed with alpha 0 just to learn the number of lines; the text, width and size must
        // match those in Draw, or the scroll limits would not fit what is shown.
        PrintText(text, 0, 1, CColourRgba(255, 255, 255, 0), true, true, &lines, left, 0.0f, 630.0f - left, 20.0f);
        total += BriefsHeight(lines);
    }
    return total;
}

void BriefsScreen::Update(float dt)
{
    const int32_t slot = MenuManager::activeTouch;
    const float tx = MenuManager::touchPos[slot][0], ty = MenuManager::touchPos[slot][1];
    // Down moves the text up, and with no input it drifts down at 10.5 units a second.
    if (MenuInput::DownHeld() || MenuInput::LookDown())
        briefScroll -= 105.0f * dt;
    else if (MenuInput::UpHeld() || MenuInput::LookUp())
        briefScroll += 105.0f * dt;
    else if (MenuManager::touchActive && MenuManager::touchState[slot] == kStatsTouchHeld && tx > 200.0f)
        briefScroll += ty - lastTouchY;
    else
        briefScroll += 10.5f * dt;
    // The lower limit is applied last and wins for short lists. A total of 500 allows -350 to 100;
    // a total of 30 holds the scroll at 120.
    briefScroll = std::max(std::min(briefScroll, 100.0f), 150.0f - TotalHeight());
    lastTouchX = tx;
    lastTouchY = ty;
    // Called last, so that no member is used after it should going back delete the screen.
    CharArtSelectScreen::Update(dt);
}

void BriefsScreen::Draw(int32_t stackIndex)
{
    const float left = GetListLeft();
    float y = briefScroll;
    uint16_t text[CScreenMessages::kBufferChars];
    for (int32_t i = briefCount - 1; i >= 0; --i) {
        BriefsPrepare(i, text);
        // The fade goes by the top of the paragraph, so a paragraph fades as a whole: full at 410,
        // half at 420 and none at 430; at the top, full at 100, half at 75 and none at 50. Beyond
        // that f turns negative and is raised to 0 before the byte conversion.
        float f = 1.0f;
        if (y > 410.0f)
            f = (410.0f - y) / 20.0f + 1.0f;
        else if (y < 100.0f)
            f = y / 50.0f - 1.0f;
        const CColourRgba white(255, 255, 255, StatsAlphaByte(255.0f * std::max(f, 0.0f)));
        int32_t lines = 0;
        // Printed even at alpha 0, as the line count is needed to place the next paragraph.
        PrintText(text, 0, 1, white, true, true, &lines, left, y, 630.0f - left, 20.0f);
        y += BriefsHeight(lines);
    }
    CharArtSelectScreen::Draw(stackIndex);
}

void BriefsScreen::DrawBottomBar(bool withSelectHint)
{
    (void)withSelectHint;
    MenuScreen::DrawBottomBar(false);
}
