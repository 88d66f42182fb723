/*
 * Tests the two message queues of CScreenMessages, the briefs and the styled big messages, from
 * queueing to the text the HUD receives. Time is a plain global that the tests set by hand before
 * calling Process, which retires expired entries and brings up the next. BuildTexts then fills in
 * numbers and strings and hands the result to CHudDisplay. The queues hold pointers to the
 * callers' texts, so a text has to outlive its entry; the last fixture loads real mission texts to
 * check that rule when the text table frees them.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/frontend/SaveGame.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/script/ScriptEngine.h"
#include "OS/OsFile.h"
#include "testkit/KtfWriter.h"
#include "testkit/TempFolders.h"

namespace {

using Text = std::vector<uint16_t>;

// Builds the zero-terminated 16-bit form that the message functions take. The caller must keep the
// returned vector alive while a queue refers to its data.
Text T(std::u16string_view s)
{
    Text t(s.begin(), s.end());
    t.push_back(0);
    return t;
}

// Null and empty text both come back as an empty string, so an empty queue slot can be compared
// with u"".
std::u16string Str(const uint16_t* text)
{
    std::u16string out;
    for (; text && *text; ++text)
        out.push_back(static_cast<char16_t>(*text));
    return out;
}

// Runs both filling steps in order, numbers first and then the string, on one buffer. Numbers not
// given become -1, and a null string leaves ~a~ as it is.
std::u16string Filled(const Text& text, std::vector<int32_t> n, const uint16_t* string = nullptr)
{
    n.resize(6, -1);
    uint16_t buffer[CScreenMessages::kBufferChars];
    CScreenMessages::FillNumberTokens(text.data(), n[0], n[1], n[2], n[3], n[4], n[5], buffer);
    CScreenMessages::InsertString(buffer, string);
    return Str(buffer);
}

class ScreenMessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CFrameClock::gameTimeMs = 0;
        CSaveGame::restoringMissionText = 0;
        // BuildTexts hands over the brief when its argument equals this value, so BuildTexts(1)
        // delivers briefs unless a test changes it.
        CScriptEngine::briefPass = 1;
        CScreenMessages::Init();
        // A busy slot refuses new text, so a value left by an earlier test would keep big messages
        // off the HUD.
        for (float& busy : CHudDisplay::bigMessageBusy)
            busy = 0.0f;
    }
    void TearDown() override
    {
        CScreenMessages::Init();
        CFrameClock::gameTimeMs = 0;
    }
    // Jumps the clock and runs Process once, however large the jump, so a test has to stop at each
    // expiry it wants to see.
    static void At(uint32_t ms)
    {
        CFrameClock::gameTimeMs = ms;
        CScreenMessages::Process();
    }
    static std::u16string Brief() { return Str(CScreenMessages::briefs[0].text); }
};

TEST_F(ScreenMessagesTest, QueuedBriefsShowInTurnEachForItsDurationFromWhenItBecameCurrent)
{
    const Text a = T(u"a"), b = T(u"b"), c = T(u"c");
    CScreenMessages::QueueBrief("A", a.data(), 1000, 0, false);
    CScreenMessages::QueueBrief("B", b.data(), 500, 0, false);
    CScreenMessages::QueueBrief("C", c.data(), 2000, 0, false);
    // An entry lasts through start + duration and goes one millisecond later. The first starts at
    // 0 and is still there at 1000; the second starts at 1001, not 1000, so its 500 ms run through
    // 1501; the third runs from 1502 through 3502.
    const struct {
        uint32_t now;
        const char16_t* shown;
    } steps[] = {{1000, u"a"}, {1001, u"b"}, {1501, u"b"}, {1502, u"c"}, {3502, u"c"}, {3503, u""}};
    for (const auto& step : steps) {
        At(step.now);
        EXPECT_EQ(Brief(), step.shown) << step.now;
    }

    // Eight wait at most; a ninth is dropped.
    Text texts[9];
    for (int32_t i = 0; i < 9; ++i) {
        texts[i] = T(std::u16string(1, static_cast<char16_t>('0' + i)));
        CScreenMessages::QueueBrief("N", texts[i].data(), 10, 0, false);
    }
    EXPECT_EQ(Str(CScreenMessages::briefs[7].text), u"7");
    // Each step of 20 ms is longer than the 10 ms durations, so every Process brings up the next
    // brief and each one is checked before the queue runs empty.
    for (uint32_t now = 3600; CScreenMessages::briefs[0].text; now += 20) {
        EXPECT_NE(Brief(), u"8") << now;
        At(now);
    }
}

TEST_F(ScreenMessagesTest, ShowBriefNowReplacesOnlyTheCurrentBriefAndRemembersWhenAsked)
{
    const Text first = T(u"first"), second = T(u"second"), now = T(u"now");
    CScreenMessages::QueueBrief("FIRST", first.data(), 1000, 0, true);
    CScreenMessages::QueueBrief("SECOND", second.data(), 1000, 0, true);
    // Only the brief that became current at once is remembered so far.
    EXPECT_STREQ(CScreenMessages::rememberedBriefs[0].key, "FIRST");
    // SECOND was queued with the remember flag as well, but it is still waiting.
    EXPECT_EQ(CScreenMessages::rememberedBriefs[1].text, nullptr);

    CFrameClock::gameTimeMs = 400;
    CScreenMessages::ShowBriefNow("NOW", now.data(), 300, 7, true);
    EXPECT_STREQ(CScreenMessages::briefs[0].key, "NOW");
    EXPECT_EQ(CScreenMessages::briefs[0].callerValue, 7);
    EXPECT_EQ(Str(CScreenMessages::briefs[1].text), u"second");
    EXPECT_STREQ(CScreenMessages::rememberedBriefs[0].key, "NOW");
    // NOW started at 400 for 300 ms, so it lasts through 700 and SECOND comes up at 701.
    At(701);
    EXPECT_EQ(Brief(), u"second");
    // The waiting brief is remembered as it comes up.
    EXPECT_STREQ(CScreenMessages::rememberedBriefs[0].key, "SECOND");

    // The keyless forms keep the current key.
    CScreenMessages::ShowBriefNowWithNumbers(first.data(), 100, 0, 5, -1, -1, -1, -1, -1, false);
    EXPECT_STREQ(CScreenMessages::briefs[0].key, "SECOND");
    EXPECT_EQ(CScreenMessages::briefs[0].numbers[0], 5);
    CScreenMessages::ShowBriefNowWithString(first.data(), 100, 0, now.data(), false);
    // The string form resets the numbers, so the 5 from the call before does not leak into this
    // brief.
    EXPECT_EQ(CScreenMessages::briefs[0].numbers[0], -1);
    // The inserted string is held by pointer, not copied, and must live as long as the brief does.
    EXPECT_EQ(CScreenMessages::briefs[0].string, now.data());
}

TEST_F(ScreenMessagesTest, NumberAndStringPlaceholdersAreFilled)
{
    const Text name = T(u"Maria");
    const struct {
        const char16_t* text;
        std::vector<int32_t> numbers;
        const uint16_t* string;
        // With seven tokens and six numbers the last number is used again, giving 1234566. A
        // missing number prints as -1, other tokens such as ~r~ pass through, and an unfinished ~1
        // is kept as plain text.
        const char16_t* want;
    } cases[] = {
        {u"~1~ of ~1~", {3, 10}, nullptr, u"3 of 10"},
        {u"~1~~1~~1~~1~~1~~1~~1~", {1, 2, 3, 4, 5, 6}, nullptr, u"1234566"},
        {u"$~1~", {}, nullptr, u"$-1"},
        {u"~r~~1~~1", {-42}, nullptr, u"~r~-42~1"},
        {u"call ~a~ (~1~)", {2}, name.data(), u"call Maria (2)"},
        {u"no string ~a~", {}, nullptr, u"no string ~a~"},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Filled(T(cases[i].text), cases[i].numbers, cases[i].string), cases[i].want) << i;

    uint16_t out[CScreenMessages::kBufferChars];
    // A null text gives an empty string instead of leaving the buffer unset.
    CScreenMessages::FillNumberTokens(nullptr, 1, 2, 3, 4, 5, 6, out);
    EXPECT_EQ(out[0], 0);

    // Filled forms longer than 399 characters are cut there, never past the buffer.
    const std::u16string x398(398, u'x');
    // The cut can fall inside a number: 398 characters leave room for just the 1 of 123456.
    const std::u16string numbered = Filled(T(x398 + u"~1~"), {123456});
    EXPECT_EQ(numbered.size(), 399u);
    EXPECT_EQ(numbered.back(), u'1');
    const Text longName = T(std::u16string(50, u'n'));
    // 390 characters plus the first 9 of the 50 in the name make 399.
    const std::u16string inserted = Filled(T(std::u16string(390, u'x') + u"~a~"), {}, longName.data());
    EXPECT_EQ(inserted.size(), 399u);
    EXPECT_EQ(inserted.back(), u'n');

    // The rest of the buffer is zero-filled.
    uint16_t buffer[CScreenMessages::kBufferChars];
    // Filled with a visible character first, so that anything InsertString leaves behind shows up
    // in the zero check.
    for (uint16_t& ch : buffer)
        ch = 'z';
    const Text form = T(u"hi ~a~");
    // form.size() counts the terminating zero, so the form ends properly inside the filled buffer.
    for (size_t i = 0; i < form.size(); ++i)
        buffer[i] = form[i];
    CScreenMessages::InsertString(buffer, name.data());
    EXPECT_EQ(Str(buffer), u"hi Maria");
    // "hi Maria" is 8 characters long, so the zeros have to start at index 8.
    for (int32_t i = 8; i < CScreenMessages::kBufferChars; ++i)
        ASSERT_EQ(buffer[i], 0) << i;
}

TEST_F(ScreenMessagesTest, RememberedBriefsKeepOneEntryPerBriefAndTheTwentyNewest)
{
    const Text shared = T(u"shared");
    CScreenMessages::RememberBrief("ONE", shared.data(), 1, -1, -1, -1, -1, -1, nullptr);
    // The same text with the same numbers is the same brief, whatever its key: nothing is added
    // and the first key stays.
    CScreenMessages::RememberBrief("OTHERKEY", shared.data(), 1, -1, -1, -1, -1, -1, nullptr);
    EXPECT_STREQ(CScreenMessages::rememberedBriefs[0].key, "ONE");
    EXPECT_EQ(CScreenMessages::rememberedBriefs[1].text, nullptr);
    // Other numbers make another brief.
    CScreenMessages::RememberBrief("TWO", shared.data(), 2, -1, -1, -1, -1, -1, nullptr);
    EXPECT_STREQ(CScreenMessages::rememberedBriefs[0].key, "TWO");
    EXPECT_EQ(CScreenMessages::rememberedBriefs[0].numbers[0], 2);
    EXPECT_STREQ(CScreenMessages::rememberedBriefs[1].key, "ONE");

    CScreenMessages::Init();
    // All 21 texts read alike, but each has its own storage, and that is enough to make them
    // separate briefs.
    Text texts[21];
    for (int32_t i = 0; i < 21; ++i) {
        texts[i] = T(u"t");
        // This string dies at the end of each pass while the keys are still compared after the
        // loop, so the key has to be copied into the entry, unlike the text.
        const std::string key = "K" + std::to_string(i);
        CScreenMessages::RememberBrief(key.c_str(), texts[i].data(), -1, -1, -1, -1, -1, -1, nullptr);
    }
    // The newest entry is first. With room for twenty, K0 is pushed off the end and K1 is the
    // oldest left.
    EXPECT_STREQ(CScreenMessages::rememberedBriefs[0].key, "K20");
    EXPECT_STREQ(CScreenMessages::rememberedBriefs[19].key, "K1");
    for (const CRememberedBrief& entry : CScreenMessages::rememberedBriefs)
        EXPECT_NE(entry.text, texts[0].data());
}

TEST_F(ScreenMessagesTest, RemovalByTextTakesEveryEqualTextAndAdvancesTheQueue)
{
    // Two texts with equal content at different addresses, and "sam", which is merely a prefix of
    // "same" and must survive.
    const Text a = T(u"same"), copy = T(u"same"), other = T(u"other"), sam = T(u"sam");
    CScreenMessages::QueueBrief("A", a.data(), 1000, 0, false);
    CScreenMessages::QueueBrief("O", other.data(), 1000, 0, true);
    CScreenMessages::QueueBrief("C", copy.data(), 1000, 0, false);
    CScreenMessages::QueueBrief("S", sam.data(), 1000, 0, false);
    CFrameClock::gameTimeMs = 600;
    CScreenMessages::RemoveBrief(copy.data());
    EXPECT_EQ(Brief(), u"other");
    // The brief that moves up starts when the removal happens, at 600, and is remembered at that
    // moment because it was queued that way.
    EXPECT_EQ(CScreenMessages::briefs[0].startTime, 600);
    EXPECT_STREQ(CScreenMessages::rememberedBriefs[0].key, "O");
    EXPECT_EQ(Str(CScreenMessages::briefs[1].text), u"sam");
    EXPECT_EQ(CScreenMessages::briefs[2].text, nullptr);

    CScreenMessages::ShowBigMessage(a.data(), 1000, 3);
    CScreenMessages::QueueBigMessage(other.data(), 1000, 6);
    CScreenMessages::QueueBigMessage(copy.data(), 1000, 6);
    // Removal goes through the styles: it empties style 3, and in style 6 takes the waiting copy
    // but leaves the shown message alone.
    CScreenMessages::RemoveBigMessage(a.data());
    EXPECT_EQ(CScreenMessages::bigMessages[3][0].text, nullptr);
    EXPECT_EQ(CScreenMessages::bigMessages[6][0].text, other.data());
    EXPECT_EQ(CScreenMessages::bigMessages[6][1].text, nullptr);
}

TEST_F(ScreenMessagesTest, BigMessageSlotsQueueFourAndExpireInTurn)
{
    // One more than a style holds, so the fifth text is dropped.
    Text texts[5];
    for (int32_t i = 0; i < 5; ++i) {
        texts[i] = T(std::u16string(1, static_cast<char16_t>('a' + i)));
        CScreenMessages::QueueBigMessage(texts[i].data(), 100, 5);
    }
    EXPECT_EQ(CScreenMessages::bigMessages[5][3].text, texts[3].data());
    At(101);
    EXPECT_EQ(CScreenMessages::bigMessages[5][0].text, texts[1].data());
    EXPECT_EQ(CScreenMessages::bigMessages[5][0].startTime, 101);
    // Had the fifth text been kept, the shift would have moved it into this last place.
    EXPECT_EQ(CScreenMessages::bigMessages[5][3].text, nullptr);
    // Show replaces the shown one; a style out of range is ignored.
    CScreenMessages::ShowBigMessageWithNumbers(texts[4].data(), 100, 5, 9, -1, -1, -1, -1, -1);
    EXPECT_EQ(CScreenMessages::bigMessages[5][0].text, texts[4].data());
    EXPECT_EQ(CScreenMessages::bigMessages[5][0].numbers[0], 9);
    // What waits behind the shown message is left in its order.
    EXPECT_EQ(CScreenMessages::bigMessages[5][1].text, texts[2].data());
    // There is nothing to compare here: the three calls must return without touching memory
    // outside the style table.
    for (int32_t style : {-1, 8, 1000}) {
        CScreenMessages::ShowBigMessage(texts[0].data(), 100, style);
        CScreenMessages::QueueBigMessage(texts[0].data(), 100, style);
        CScreenMessages::ClearBigMessageStyle(style);
    }
}

TEST_F(ScreenMessagesTest, ClearKeepsSlotsOneAndFourWhenAskedAndClearAllDropsTheRememberedTexts)
{
    const Text t = T(u"t");
    for (bool keep : {true, false}) {
        // Every style is filled again on each pass, since the previous Clear emptied them.
        for (int32_t style = 0; style < CScreenMessages::kStyles; ++style)
            CScreenMessages::ShowBigMessage(t.data(), 1000, style);
        CScreenMessages::QueueBrief("B", t.data(), 1000, 0, true);
        CScreenMessages::Clear(keep);
        for (int32_t style = 0; style < CScreenMessages::kStyles; ++style)
            EXPECT_EQ(CScreenMessages::bigMessages[style][0].text != nullptr, keep && (style == 1 || style == 4))
                << keep << style;
        EXPECT_EQ(CScreenMessages::briefs[0].text, nullptr);
        // Clear drops the waiting briefs but not the remembered ones; ClearAll below takes their
        // texts as well.
        EXPECT_EQ(CScreenMessages::rememberedBriefs[0].text, t.data());
    }

    // While mission text is being restored the keys outlive the cleared texts, because
    // RelinkRememberedBriefs needs them to look the texts up again.
    for (uint8_t restoring : {1, 0}) {
        CScreenMessages::RememberBrief("KEY", t.data(), -1, -1, -1, -1, -1, -1, t.data());
        CSaveGame::restoringMissionText = restoring;
        CScreenMessages::ClearAll(false);
        EXPECT_EQ(CScreenMessages::rememberedBriefs[0].text, nullptr);
        EXPECT_EQ(CScreenMessages::rememberedBriefs[0].string, nullptr);
        EXPECT_STREQ(CScreenMessages::rememberedBriefs[0].key, restoring ? "KEY" : "");
    }
}

TEST_F(ScreenMessagesTest, BuildTextsHandsTheFilledTextsToTheHudInTheirPasses)
{
    const Text big = T(u"~1~ left"), brief = T(u"go to ~a~"), place = T(u"the docks");
    CScreenMessages::ShowBigMessageWithNumbers(big.data(), 1000, 6, 3, -1, -1, -1, -1, -1);
    CScreenMessages::ShowBriefNowWithString(brief.data(), 1000, 0, place.data(), false);
    // Empties the HUD line first, so that text from an earlier test cannot pass for a result of
    // this one.
    CHudDisplay::SetMessage(nullptr);

    // With briefPass 0 the first BuildTexts delivers just the big message, and the brief has to
    // wait for BuildTexts(0).
    CScriptEngine::briefPass = 0;
    CScreenMessages::BuildTexts(1);
    EXPECT_EQ(Str(CHudDisplay::bigMessages[6]), u"3 left");
    EXPECT_EQ(CHudDisplay::bigMessages[2][0], 0);
    EXPECT_EQ(CHudDisplay::messageText[0], 0);
    CScreenMessages::BuildTexts(0);
    EXPECT_EQ(Str(CHudDisplay::messageText), u"go to the docks");

    CScriptEngine::briefPass = 1;
    CScreenMessages::ClearBriefs();
    // The HUD still holds "go to the docks". A pass with no brief left must blank it.
    CScreenMessages::BuildTexts(1);
    EXPECT_EQ(CHudDisplay::messageText[0], 0);

    // Clearing a style drops its message and empties the HUD slot even while it is busy.
    CHudDisplay::bigMessageBusy[6] = 5.0f;
    CScreenMessages::ClearBigMessageStyle(6);
    EXPECT_EQ(CScreenMessages::bigMessages[6][0].text, nullptr);
    EXPECT_EQ(CHudDisplay::bigMessages[6][0], 0);
    EXPECT_EQ(CHudDisplay::bigMessageBusy[6], 0.0f);
}

// "WASTED" (style 2) stays on the HUD while its message lasts and leaves with it, though the HUD marks the slot
// busy once shown; the styles that time themselves (0 and 1) keep their text while the HUD still shows it.
TEST_F(ScreenMessagesTest, AnExpiredStyleTwoMessageLeavesTheHudWhileSelfTimedStylesRunOn)
{
    const Text wasted = T(u"WASTED");
    const struct {
        int32_t style;
        bool leaves;
    } cases[] = {{2, true}, {0, false}, {1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        // The case before left the clock at 4001, and each message has to start from 0.
        CFrameClock::gameTimeMs = 0;
        CScreenMessages::ShowBigMessage(wasted.data(), 4000, c.style);
        CScreenMessages::BuildTexts(1);
        CHudDisplay::bigMessageBusy[c.style] = 1.0f;   // shown: the HUD refuses new text for the slot
        At(3000);
        CScreenMessages::BuildTexts(1);
        EXPECT_EQ(Str(CHudDisplay::bigMessages[c.style]), u"WASTED");
        // One millisecond past the 4000 ms duration, so the message is gone from its queue for all
        // three styles; they differ in what the next BuildTexts does to the HUD.
        At(4001);
        EXPECT_EQ(CScreenMessages::bigMessages[c.style][0].text, nullptr);
        CScreenMessages::BuildTexts(1);
        EXPECT_EQ(Str(CHudDisplay::bigMessages[c.style]), c.leaves ? u"" : u"WASTED");
        EXPECT_EQ(CHudDisplay::bigMessageBusy[c.style], c.leaves ? 0.0f : 1.0f);
        // Styles 0 and 1 still have text and a busy mark on the HUD at this point, so both are
        // cleared by hand.
        CScreenMessages::ClearBigMessageStyle(c.style);
    }
}

// Mission texts in a temporary data folder.
class ScreenMessagesTextTest : public ScreenMessagesTest {
protected:
    void SetUp() override
    {
        ScreenMessagesTest::SetUp();
        folders.Install();
        CFrontEndOptions::languageIndex = 0;
        CScriptEngine::activeMissionPack = 0;
        testkit::KtfFile f;
        f.main = {{"HELLO", u"Hello"}};
        // Both missions define ONLYM with different words, so a lookup by key shows which
        // mission's text is loaded.
        f.missions = {{"INTRO", {{"ONLYM", u"only in the mission"}}}, {"SECOND", {{"ONLYM", u"second"}}}};
        folders.WriteData("TEXT/AMERICAN.KTF", f.Bytes());
        // The file index is reset after the file is written and before the load, so that the
        // lookup does not rely on an index made without it.
        OsBundleIndexReset();
        CTextTable::LoadLanguage(false);
    }
    void TearDown() override
    {
        CSaveGame::restoringMissionText = 0;
        CTextTable::Unload(false);
        OsBundleIndexReset();
        ScreenMessagesTest::TearDown();
    }
    testkit::TempFolders folders;
};

TEST_F(ScreenMessagesTextTest, AMissionTextLoadDropsLiveBriefsBeforeFreeingTheirTextAndRelinksByKey)
{
    CTextTable::LoadMissionText("INTRO");
    // This points into the loaded mission text, so it is valid only until the next
    // LoadMissionText.
    const uint16_t* text = CTextTable::Lookup("ONLYM");
    ASSERT_EQ(Str(text), u"only in the mission");
    CScreenMessages::QueueBriefWithNumbers("ONLYM", text, 5000, 0, 1, -1, -1, -1, -1, -1, true);
    CScreenMessages::QueueBrief("ONLYM", text, 5000, 0, false);
    CScreenMessages::BuildTexts(1);
    EXPECT_EQ(Str(CHudDisplay::messageText), u"only in the mission");

    // Loading another mission text frees the old one: nothing may still point into it.
    CSaveGame::restoringMissionText = 1;
    CTextTable::LoadMissionText("SECOND");
    // BuildTexts and Process both walk the queues. A brief left from INTRO would make them read
    // text that has been freed.
    CScreenMessages::BuildTexts(1);
    CScreenMessages::Process();
    EXPECT_EQ(CHudDisplay::messageText[0], 0);
    EXPECT_EQ(CScreenMessages::rememberedBriefs[0].text, nullptr);

    CScreenMessages::RelinkRememberedBriefs();
    // The entry remembered under INTRO finds its key in SECOND and takes that text, while its
    // number 1 is unchanged.
    EXPECT_EQ(Str(CScreenMessages::rememberedBriefs[0].text), u"second");
    EXPECT_EQ(CScreenMessages::rememberedBriefs[0].numbers[0], 1);
}

} // namespace
