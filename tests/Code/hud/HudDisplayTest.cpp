/*
 * Checks the HUD by setting its static state, calling a draw step and reading back the result,
 * either as line records in the text renderer's glyph queue or as recorded 2D draw calls. The
 * fixture fixes the screen size, the frame time and the camera fade, so that frame counts convert
 * to milliseconds and design units to pixels. The state is global and outlives a test, so tests
 * put back the pools, widget slots and script settings they change. The queue's write position
 * goes back to 0 between steps, or lines from an earlier step would be read again. The crosshair
 * fixture builds on the HUD fixture and adds a player ped, uniform weapon records and a saved
 * camera view.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/Code/hud/FixedTextScreen.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/ZoneMap.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/OnscreenCounters.h"
#include "Code/hud/HelpWidget.h"
#include "Code/hud/TouchControls.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/input/ControlPad.h"
#include "Code/hud/TextTable.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/MenuManager.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/TextRenderer.h"
#include "Code/render/SceneUtils.h"
#include "Code/script/ScriptEngine.h"
#include "testkit/Im2DRecording.h"
#include "testkit/TouchFakes.h"

namespace {

std::u16string W(const char* text) { return std::u16string(text, text + std::strlen(text)); }
// The pointer borrows the string's buffer. A temporary such as P(W("new")) lasts until the end of
// the full expression, which is enough for SetBigMessage because it fills its own slot.
// SetZoneName keeps the pointer itself, so names passed to it come from named locals that live
// through the test.
const uint16_t* P(const std::u16string& text) { return reinterpret_cast<const uint16_t*>(text.c_str()); }

// The texts of the lines in the glyph queue, outline and shadow copies folded into one.
std::vector<std::u16string> QueuedTexts()
{
    std::vector<std::u16string> texts;
    int32_t pos = 0;
    while (pos < CTextRenderer::queueWrite) {
        const auto* t = reinterpret_cast<const char16_t*>(CTextRenderer::glyphQueue + pos + sizeof(CQueuedLine));
        const std::u16string text = t;
        // The comparison is with the previous entry alone, so two separate lines with the same
        // text, queued one after the other, also come out as one. Use QueuedLines where the number
        // of lines matters.
        if (texts.empty() || texts.back() != text)
            texts.push_back(text);
        // A record is its head, the text and a terminating zero, rounded up to a multiple of 4. A
        // four-letter text adds (4 + 1) * 2 = 10 bytes to the head before rounding. This has to
        // match the step the renderer uses when it queues, or the next head is read from the wrong
        // place.
        pos = (pos + static_cast<int32_t>(sizeof(CQueuedLine) + (text.size() + 1) * 2) + 3) & ~3;
    }
    return texts;
}

// The tops of the glyph quads drawn so far (the queue flushed first), runs within 6 pixels folded into one: the
// lines in the order they were drawn.
std::vector<float> DrawnLineTops(const testkit::Im2DRecording& recording)
{
    // Queued text turns into quads when the queue is drawn, and buffered quads turn into recorded
    // draw calls when they are flushed, so both steps come before the recording is read, in this
    // order.
    CTextRenderer::DrawQueuedText();
    CScreenSprite::FlushQuads();
    std::vector<float> tops;
    for (const testkit::Im2DCall* call : recording.Draws()) {
        if (call->kind != testkit::Im2DCall::Indexed)
            continue;
        // Four vertices in a row make one glyph quad, and its top is the smallest y of the four.
        // An incomplete group at the end is left out.
        for (size_t i = 0; i + 3 < call->vertices.size(); i += 4) {
            float top = call->vertices[i].y;
            for (size_t k = 1; k < 4; ++k)
                top = std::min(top, call->vertices[i + k].y);
            // The 6-pixel margin folds the glyphs of a line and its shadow or outline copies,
            // which lie a few pixels apart, into one entry. The comparison is with the last entry,
            // so two different lines drawn one after the other must be more than 6 pixels apart to
            // count as two.
            if (tops.empty() || std::abs(tops.back() - top) > 6.0f)
                tops.push_back(top);
        }
    }
    return tops;
}

// A 640 x 448 screen, glyphs 10 units wide, 20 ms frames, no fades, a fresh HUD; restored afterwards.
class HudDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen.Set();
        CTextRenderer::queueWrite = 0;
        CTextRenderer::queueSlot = -1;
        savedStep = CFrameClock::timeStep;
        savedFrame = CFrameClock::frameCounter;
        CFrameClock::timeStep = 1.0f;   // 20 ms
        // The counter must not be 0 here: on frame 0 the main pass draws nothing, as the pass
        // order test checks.
        CFrameClock::frameCounter = 5;
        CGameCamera::fading = false;
        CGameCamera::fadeValue = 0.0f;
        CGameCamera::cinemaBorders = false;
        currentArea = 0;
        CHudDisplay::Initialise();
        CHudDisplay::ClearMessages(false);
    }
    void TearDown() override
    {
        // The place and vehicle names given to the HUD point into strings local to the test body,
        // and those are already destroyed when this runs. The reset therefore has to come before
        // anything draws a name again.
        CHudDisplay::Initialise();
        CHudDisplay::ClearMessages(false);
        CTextRenderer::queueWrite = 0;
        CTextRenderer::queueSlot = -1;
        CTextRenderer::SetShadowOffset(0);
        CFrameClock::timeStep = savedStep;
        CFrameClock::frameCounter = savedFrame;
        CGameCamera::fadeValue = 0.0f;
        screen.Restore();
    }
    // Runs the place name for the given number of 20 ms frames.
    static void ZoneFrames(int32_t frames)
    {
        // DrawZoneName advances the fade and hold timers as well as drawing, so one call is one 20
        // ms frame. Emptying the queue after each call keeps long runs from filling it.
        for (int32_t i = 0; i < frames; ++i) {
            CHudDisplay::DrawZoneName();
            CTextRenderer::queueWrite = 0;
        }
    }
    FixedTextScreen screen;
    float savedStep = 0.0f;
    uint32_t savedFrame = 0;
    // Collects draw calls from the fixture's construction on, until Clear is called. A test that
    // draws in several steps clears it in between.
    testkit::Im2DRecording recording;
};

TEST(HudColoursTest, PackedEntriesAreRgbWithFullAlpha)
{
    // The packed form holds red in the top byte and alpha in the lowest: 0xB4191DFF is red 180,
    // green 25, blue 29, alpha 255.
    EXPECT_EQ(CHudColours::GetPacked(0), 0xB4191DFFu);
    EXPECT_EQ(CHudColours::GetPacked(7), 0x906210FFu);
    EXPECT_EQ(CHudColours::GetPacked(15), 0xFFFF00FFu);
    const CColourRgba c = CHudColours::GetColourWithAlpha(3, 40);
    EXPECT_EQ(c.r, 172);
    EXPECT_EQ(c.b, 241);
    EXPECT_EQ(c.a, 40);
}

TEST_F(HudDisplayTest, SlotsCutLongTextsRefuseWhileBusyAndClearAsAsked)
{
    const std::u16string longText(200, u'x');
    CHudDisplay::SetBigMessage(P(longText), 3);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(CHudDisplay::bigMessages[3])).size(), 127u);

    CHudDisplay::bigMessageBusy[3] = 1.0f;
    // A nonzero busy value makes SetBigMessage drop the new text, so the slot still starts with
    // the x of the earlier one.
    CHudDisplay::SetBigMessage(P(W("new")), 3);
    EXPECT_EQ(CHudDisplay::bigMessages[3][0], u'x');
    CHudDisplay::bigMessageBusy[3] = 0.0f;

    const std::u16string longLine(600, u'm');
    CHudDisplay::SetMessage(P(longLine));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(CHudDisplay::messageText)).size(), 399u);

    for (int32_t style = 0; style < CHudDisplay::kStyles; ++style)
        CHudDisplay::SetBigMessage(P(W("t")), style);
    // Set after the slots are filled, since a busy slot would have refused its text in the loop
    // above.
    CHudDisplay::bigMessageBusy[6] = 1.0f;
    CHudDisplay::ClearMessages(true);
    EXPECT_EQ(CHudDisplay::messageText[0], 0);
    // With true, ClearMessages spares styles 1 and 4. Style 6 survives for another reason, its
    // busy value, and therefore also survives the call with false below.
    for (int32_t style = 0; style < CHudDisplay::kStyles; ++style)
        EXPECT_EQ(CHudDisplay::bigMessages[style][0] != 0, style == 1 || style == 4 || style == 6) << style;
    CHudDisplay::ClearMessages(false);
    EXPECT_EQ(CHudDisplay::bigMessages[1][0], 0);
    EXPECT_NE(CHudDisplay::bigMessages[6][0], 0);   // still busy

    CHudDisplay::SetBigMessage(P(W("won")), 0);
    CHudDisplay::bigMessageBusy[0] = 5.0f;
    // Unlike ClearMessages, this empties slot 0 even while it is busy, and resets the busy value
    // too.
    CHudDisplay::ClearOutcomeMessages();
    EXPECT_EQ(CHudDisplay::bigMessages[0][0], 0);
    EXPECT_EQ(CHudDisplay::bigMessageBusy[0], 0.0f);
}

TEST_F(HudDisplayTest, ZoneNameRequestsAreIgnoredWithoutForceInsideOrWhileBusy)
{
    const std::u16string a = W("A"), b = W("B");
    // A nonzero area stands for being inside, where a request without force is dropped. The
    // comparisons are between pointers, because the HUD stores the caller's pointer and not a copy
    // of the text.
    currentArea = 3;
    CHudDisplay::SetZoneName(P(a), false);
    EXPECT_EQ(CHudDisplay::zoneNameRequested, nullptr);
    CHudDisplay::SetZoneName(P(a), true);
    EXPECT_EQ(CHudDisplay::zoneNameRequested, P(a));
    currentArea = 0;
    // Any state other than 0 means a name is in progress. The area is back to 0, so here the state
    // alone causes the refusal.
    CHudDisplay::zoneNameState = 1;
    CHudDisplay::SetZoneName(P(b), false);
    EXPECT_EQ(CHudDisplay::zoneNameRequested, P(a));
}

TEST_F(HudDisplayTest, PlaceNameFadesInHoldsFadesOutAndSwitches)
{
    const std::u16string first = W("FIRST"), second = W("SECOND");
    CHudDisplay::SetZoneName(P(first), false);
    // The first frame takes the request over and moves state 0 to 2, fading in. The states that
    // follow are 1 for holding, 3 for fading out and 4 for fading out with another name waiting.
    ZoneFrames(1);
    EXPECT_EQ(CHudDisplay::zoneNameState, 2);
    EXPECT_EQ(CHudDisplay::zoneNameShown, P(first));
    // The fade rises by 20 a frame, and the limit of 1000 keeps the 51st frame from taking it to
    // 1020.
    ZoneFrames(51);   // 1020 ms of fade
    EXPECT_EQ(CHudDisplay::zoneNameState, 1);
    EXPECT_EQ(CHudDisplay::zoneNameFade, 1000);

    // The same pointer again does not restart it.
    CHudDisplay::zoneNameRequested = P(first);
    // The request was written straight into the field because SetZoneName without force ignores it
    // while a name is showing.
    ZoneFrames(1);
    EXPECT_EQ(CHudDisplay::zoneNameState, 1);

    // Shown for 3000 ms from its start, then fading out.
    ZoneFrames(98);
    EXPECT_EQ(CHudDisplay::zoneNameState, 1);
    ZoneFrames(1);
    EXPECT_EQ(CHudDisplay::zoneNameState, 3);
    ZoneFrames(10);

    // A new name fades the first out (state 4) and then fades itself in.
    CHudDisplay::zoneNameRequested = P(second);
    ZoneFrames(1);
    EXPECT_EQ(CHudDisplay::zoneNameState, 4);
    EXPECT_EQ(CHudDisplay::zoneNameShown, P(first));
    // The 10 frames of fading out took the fade from 1000 to 800. At 20 a frame it needs 40 frames
    // to reach 0, and the 41st hands over to the second name.
    ZoneFrames(41);   // 800 fade units left, 20 a frame
    EXPECT_EQ(CHudDisplay::zoneNameState, 2);
    EXPECT_EQ(CHudDisplay::zoneNameShown, P(second));
    ZoneFrames(51);
    EXPECT_EQ(CHudDisplay::zoneNameState, 1);
}

TEST_F(HudDisplayTest, PlaceNameGivesWayToTheMessageLineAndFullScreenFades)
{
    const std::u16string name = W("DOCKS"), brief = W("Go");
    CHudDisplay::SetZoneName(P(name), false);
    ZoneFrames(10);
    CHudDisplay::DrawZoneName();
    EXPECT_EQ(QueuedTexts(), std::vector<std::u16string>{name});
    CTextRenderer::queueWrite = 0;

    CHudDisplay::SetMessage(P(brief));
    CHudDisplay::DrawZoneName();
    // The place name gives way on the very frame that finds a message: it changes to fading out
    // and queues no line.
    EXPECT_EQ(CHudDisplay::zoneNameState, 3);
    EXPECT_TRUE(QueuedTexts().empty());

    // Fading in while the screen is fully faded: fading out at full strength.
    CHudDisplay::SetMessage(nullptr);
    // State and fade are set by hand to a point early in the fade-in, so that the jump from 300 to
    // 1000 can be told apart from normal progress.
    CHudDisplay::zoneNameState = 2;
    CHudDisplay::zoneNameFade = 300;
    CGameCamera::fadeValue = 255.0f;
    CHudDisplay::DrawZoneName();
    EXPECT_EQ(CHudDisplay::zoneNameState, 3);
    EXPECT_EQ(CHudDisplay::zoneNameFade, 1000);
    ZoneFrames(20);
    EXPECT_EQ(CHudDisplay::zoneNameFade, 1000);   // held while faded
}


// The message line gives way to a style-2 text ("BUSTED", "DEAD") except while two players are in the game; the
// two-player camera switch left on from an earlier two-player game does not count.
TEST_F(HudDisplayTest, MessageLineGivesWayToStyleTwoOutsideTwoPlayerMode)
{
    // The pools have to exist before the peds are created and must outlast them, so they are
    // destroyed after the peds at the end.
    CEntityPools::Create();
    CMatrixLinkPool::Init();
    auto* first = new CPlayerPedEntity(0);
    auto* second = new CPlayerPedEntity(1);
    // The second ped exists but is not yet in the player records, so the game counts as having one
    // player whatever the camera switch says.
    CPlayerRecord::ms_players[0].ped = first;
    const bool savedCamera = CGameCamera::twoPlayerCamera;
    const std::u16string brief = W("Go"), busted = W("BUSTED");
    CHudDisplay::SetBigMessage(P(busted), 2);

    CGameCamera::twoPlayerCamera = true;
    CHudDisplay::SetMessage(P(brief));
    CHudDisplay::DrawMessage();
    EXPECT_TRUE(QueuedTexts().empty()) << "one player: the line waits";

    CGameCamera::twoPlayerCamera = false;
    CPlayerRecord::ms_players[1].ped = second;
    // SetMessage is not called again: the brief was kept while it was held back, and appears as
    // soon as both player records have a ped.
    CHudDisplay::DrawMessage();
    EXPECT_EQ(QueuedTexts(), std::vector<std::u16string>{brief}) << "two players";

    CTextRenderer::queueWrite = 0;
    CGameCamera::twoPlayerCamera = savedCamera;
    CPlayerRecord::ms_players[0].ped = nullptr;
    CPlayerRecord::ms_players[1].ped = nullptr;
    // Both record pointers are cleared first, so that nothing reaches a deleted ped through them.
    // The records owned by a ped are freed while the ped can still supply its playerData.
    for (CPlayerPedEntity* ped : {first, second}) {
        CPlayerRecord::FreeOwnedRecords(ped->playerData);
        delete ped;
    }
    CMatrixLinkPool::Shutdown();
    CEntityPools::Destroy();
}
TEST_F(HudDisplayTest, VehicleNameStartsAndSendsThePlaceNameOut)
{
    const std::u16string zone = W("HILL"), car = W("CAR");
    CHudDisplay::SetZoneName(P(zone), false);
    // One starting frame and 51 frames of fade bring the name to state 1, and the remaining 8 fall
    // well inside its 3000 ms.
    ZoneFrames(60);
    ASSERT_EQ(CHudDisplay::zoneNameState, 1);
    CHudDisplay::SetVehicleName(P(car));
    // Drawing the vehicle name also changes the place name's state, so the two steps share
    // zoneNameState and a change to one can affect the other.
    CHudDisplay::DrawVehicleName();
    EXPECT_EQ(CHudDisplay::vehicleNameState, 2);
    EXPECT_EQ(CHudDisplay::zoneNameState, 3);
    EXPECT_EQ(QueuedTexts(), std::vector<std::u16string>{car});

    CHudDisplay::SetVehicleName(nullptr);
    CHudDisplay::DrawVehicleName();
    EXPECT_EQ(CHudDisplay::vehicleNameState, 0);
    EXPECT_EQ(CHudDisplay::vehicleNameSeen, nullptr);
}

TEST_F(HudDisplayTest, StyleZeroStartsByLinesAndOtherSlots)
{
    struct Case {
        const char* name;
        std::u16string text;
        int32_t otherSlot;   // -1 none
        float y;             // design units from the centre
    };
    // Two words of 60 letters force a second line. The line count moves the start only when no
    // listed slot shows: one line starts at 224 - 10 = 214 and two at 224 - 25 = 199. Slot 3 or 5
    // puts the text below the centre at 239 for either length, and slot 2 gives 214 even for two
    // lines.
    const std::vector<Case> cases = {
        {"one line", W("PASSED"), -1, -10.0f},
        {"two lines", std::u16string(60, u'w') + u" " + std::u16string(60, u'w'), -1, -25.0f},
        {"slot 3 shows", W("PASSED"), 3, 15.0f},
        {"slot 5 shows", std::u16string(60, u'w') + u" " + std::u16string(60, u'w'), 5, 15.0f},
        {"slot 2 shows", std::u16string(60, u'w') + u" " + std::u16string(60, u'w'), 2, -10.0f},
    };
    for (const Case& c : cases) {
        CHudDisplay::ClearMessages(false);
        // The previous case leaves slot 0 busy once it has been drawn, and SetBigMessage would
        // then refuse the next text.
        CHudDisplay::bigMessageBusy[0] = 0.0f;
        CHudDisplay::SetBigMessage(P(c.text), 0);
        if (c.otherSlot >= 0)
            CHudDisplay::SetBigMessage(P(W("x")), c.otherSlot);
        CHudDisplay::DrawBigMessage(0);
        EXPECT_FLOAT_EQ(CHudDisplay::style0Y, 224.0f + c.y) << c.name;
        CTextRenderer::queueWrite = 0;
    }
}

TEST_F(HudDisplayTest, StyleZeroSweepsHoldsAndFadesAway)
{
    CHudDisplay::SetBigMessage(P(W("WASTED")), 0);
    int32_t frames = 0;
    // The slot's first character becomes 0 when the message is over. The limit of 1000 ends the
    // loop if that does not happen.
    while (CHudDisplay::bigMessages[0][0] && frames < 1000) {
        CHudDisplay::DrawBigMessage(0);
        CTextRenderer::queueWrite = 0;
        ++frames;
    }
    // The start, the sweep from -60 past 620 at 6 a frame, the hold up to 120 whose last frame starts the fade,
    // then 255 alpha at 6 a frame.
    EXPECT_EQ(frames, 1 + 114 + 118 + 43);
    // The slot is already empty. After this further draw the busy value is 0, which is what lets
    // the slot accept a text again.
    CHudDisplay::DrawBigMessage(0);
    EXPECT_EQ(CHudDisplay::bigMessageBusy[0], 0.0f);
}

TEST_F(HudDisplayTest, StyleFiveBlinksAndShowsAChangedTextAtOnce)
{
    const std::u16string text = W("HINT"), other = W("TIP");
    std::vector<bool> shown;
    for (int32_t i = 0; i < 400; ++i) {
        // The same text is set again before each draw, so the test also shows that repeating an
        // unchanged text neither ends nor restarts the pause.
        CHudDisplay::SetBigMessage(P(text), 5);
        CHudDisplay::DrawBigMessage(5);
        CTextRenderer::queueWrite = 0;
        shown.push_back(CHudDisplay::style5Drawn);
    }
    // Shown frames, then a 5000 ms pause (it runs out on the 250th frame, which shows), then shown again.
    const auto firstGap = std::find(shown.begin(), shown.end(), false);
    ASSERT_NE(firstGap, shown.end());
    const auto back = std::find(firstGap, shown.end(), true);
    ASSERT_NE(back, shown.end());
    // The distance between the first hidden frame and the next shown one is the number of hidden
    // frames: 5000 / 20 = 250, less the one on which the pause runs out.
    EXPECT_EQ(back - firstGap, 249);

    // In the middle of the pause a changed text shows on the next frame.
    CHudDisplay::style5Pause = 3000.0f;
    CHudDisplay::SetBigMessage(P(text), 5);
    CHudDisplay::DrawBigMessage(5);
    EXPECT_FALSE(CHudDisplay::style5Drawn);
    CHudDisplay::SetBigMessage(P(other), 5);
    CHudDisplay::DrawBigMessage(5);
    EXPECT_TRUE(CHudDisplay::style5Drawn);
}

TEST_F(HudDisplayTest, StyleOneClearsThePlaceNameAndStyleTwoFadesIn)
{
    const std::u16string zone = W("BAY");
    CHudDisplay::SetZoneName(P(zone), false);
    ZoneFrames(5);
    CHudDisplay::SetBigMessage(P(W("NEW")), 1);
    // The first draw of style 1 resets the place name and queues nothing. The text itself appears
    // from the second draw on.
    CHudDisplay::DrawBigMessage(1);
    EXPECT_EQ(CHudDisplay::zoneNameState, 0);
    EXPECT_TRUE(QueuedTexts().empty());
    CHudDisplay::DrawBigMessage(1);
    EXPECT_EQ(QueuedTexts(), std::vector<std::u16string>{W("NEW")});
    CTextRenderer::queueWrite = 0;

    CHudDisplay::SetBigMessage(P(W("BUSTED")), 2);
    CHudDisplay::DrawBigMessage(2);
    EXPECT_TRUE(QueuedTexts().empty());
    for (int32_t i = 0; i < 3; ++i)
        CHudDisplay::DrawBigMessage(2);
    // The first draw starts the style with nothing visible, and the three that follow bring the
    // alpha to 24.
    EXPECT_FLOAT_EQ(CHudDisplay::style2Alpha, 24.0f);
}

TEST_F(HudDisplayTest, PassesDrawTheirMessagesInOrderAndStayQuietWhenTheyMust)
{
    // Slot 2 stays empty, because with one player a text there would hold back the message line
    // and change the order being checked.
    CHudDisplay::SetMessage(P(W("m")));
    for (int32_t style : {0, 3, 4, 6, 7})
        CHudDisplay::SetBigMessage(P(std::u16string(1, static_cast<char16_t>(u'0' + style))), style);

    CFrameClock::frameCounter = 0;
    CHudDisplay::Draw();
    EXPECT_TRUE(DrawnLineTops(recording).empty());
    CFrameClock::frameCounter = 5;

    // The message line, then styles 4, 6, 7, 3 and 0 (below the centre while slot 3 shows).
    CHudDisplay::Draw();
    // The order of the entries is the drawing order, not the order down the screen. The last value
    // is style 0 at 224 + 15 = 239, its place while slot 3 has a text.
    const std::vector<float> expected = {405.0f, 140.0f - 24.3f, 60.0f, 11.2f, 155.0f, 239.0f};
    const std::vector<float> tops = DrawnLineTops(recording);
    ASSERT_EQ(tops.size(), expected.size());
    for (size_t i = 0; i < tops.size(); ++i)
        EXPECT_NEAR(tops[i], expected[i], 4.0f) << i;
    recording.Clear();

    // With the line and style 4 moved to the late pass.
    CScriptEngine::briefPass = 0;
    // A value of 0 moves the item to the late pass and 1 puts it in the main pass. Both are
    // static, so they are set back to 1 before the checks.
    CScriptEngine::bigMessage4Pass = 0;
    CHudDisplay::DrawLate();
    const std::vector<float> late = DrawnLineTops(recording);
    CScriptEngine::briefPass = 1;
    CScriptEngine::bigMessage4Pass = 1;
    // The exact count shows that the other styles, whose slots still hold texts, are not drawn a
    // second time by the late pass.
    ASSERT_EQ(late.size(), 2u);
    EXPECT_NEAR(late[0], 405.0f, 4.0f);
    EXPECT_NEAR(late[1], 115.7f, 4.0f);
}

// The queued lines that are not shadow or outline copies, with their heads.
std::vector<std::pair<CQueuedLine, std::u16string>> QueuedLines()
{
    std::vector<std::pair<CQueuedLine, std::u16string>> lines;
    int32_t pos = 0;
    while (pos < CTextRenderer::queueWrite) {
        CQueuedLine head;
        // The head is copied out instead of being read through a cast pointer, since the queue is
        // raw storage.
        std::memcpy(&head, CTextRenderer::glyphQueue + pos, sizeof head);
        const auto* t = reinterpret_cast<const char16_t*>(CTextRenderer::glyphQueue + pos + sizeof(CQueuedLine));
        const std::u16string text = t;
        // Copies are recognised by the flag in the head and not by comparing texts, so equal lines
        // stay separate here.
        if (!head.copy)
            lines.emplace_back(head, text);
        pos = (pos + static_cast<int32_t>(sizeof(CQueuedLine) + (text.size() + 1) * 2) + 3) & ~3;
    }
    return lines;
}

TEST_F(HudDisplayTest, PlaceNameTakesTheZoneColourDuringGangWars)
{
    const std::u16string name = W("GROVE");
    CZoneInfo zone{};
    zone.colourR = 10;
    zone.colourG = 20;
    zone.colourB = 30;
    CZoneInfo* savedZone = CPedSpawner::zoneRecord;
    CPedSpawner::zoneRecord = &zone;
    struct Case {
        uint8_t wars;
        uint8_t blue;
        CColourRgba expected;
    };
    const CColourRgba hud = CHudColours::GetColour(3);
    // The zone colour is used only while wars are on and its blue is not 0. In the third case red
    // and green are still 10 and 20, yet the text takes HUD colour 3.
    const Case cases[] = {{1, 30, {10, 20, 30, 0}}, {0, 30, hud}, {1, 0, hud}};
    for (const Case& c : cases) {
        CGangWarManager::enabled = c.wars;
        zone.colourB = c.blue;
        // Each case needs the name to start afresh: in any state but 0, SetZoneName without force
        // would ignore the request.
        CHudDisplay::Initialise();
        CHudDisplay::SetZoneName(P(name), false);
        ZoneFrames(60);
        CHudDisplay::DrawZoneName();
        const auto lines = QueuedLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].first.colour.r, c.expected.r) << int(c.wars) << int(c.blue);
        EXPECT_EQ(lines[0].first.colour.b, c.expected.b) << int(c.wars) << int(c.blue);
        CTextRenderer::queueWrite = 0;
    }
    CGangWarManager::enabled = 0;
    // The record pointer refers to a local of this test, so it has to be put back before the
    // function returns.
    CPedSpawner::zoneRecord = savedZone;
}

TEST_F(HudDisplayTest, ScriptTextsDrawTheirPassWithNumbersFilledAndSettingsScaled)
{
    static const uint16_t kScore[] = {'S', 'C', 'O', 'R', 'E', ' ', '~', '1', '~', '/', '~', '1', '~', 0};
    CTextKeyRow row{kScore, NameKeyUpperCase("SCORE")};
    CTextTable::mainRows = &row;
    CTextTable::mainRowCount = 1;
    // Twice the 640 x 448 design size on both axes, so x = 100 becomes 200 and the height scale
    // 1.12 * 2 * 0.5 = 1.12.
    renderWidth = 1280;
    renderHeight = 896;

    CScriptTextLine& late = CScriptEngine::textLines[3];
    // Five letters are copied without a terminator, so the key relies on the bytes after them
    // already being 0.
    std::memcpy(late.textKey, "SCORE", 5);
    late.number1 = 3;
    late.number2 = 10;
    late.x = 100.0f;
    late.y = 50.0f;
    CScriptTextLine& early = CScriptEngine::textLines[7];
    std::memcpy(early.textKey, "SCORE", 5);
    // The layer selects the pass: DrawScriptTexts(0) draws the first line and leaves this one for
    // DrawScriptTexts(1).
    early.layer = 1;
    early.rightAlign = 1;
    early.leftAlign = 1;
    early.x = 600.0f;

    CHudDisplay::DrawScriptTexts(0);
    const auto lines = QueuedLines();
    ASSERT_EQ(lines.size(), 1u);
    // The two number marks are filled from left to right, number1 first.
    EXPECT_EQ(lines[0].second, u"SCORE 3/10");
    EXPECT_FLOAT_EQ(lines[0].first.x, 200.0f);    // left-aligned at x * W / 640
    EXPECT_FLOAT_EQ(lines[0].first.scaleY, 1.12f * 2.0f * 0.5f);   // scale x H / 448 x 0.5
    EXPECT_EQ(CTextRenderer::right, 0);
    EXPECT_EQ(CTextRenderer::centre, 0);
    EXPECT_FLOAT_EQ(CTextRenderer::wrapLimit, 364.0f);
    CTextRenderer::queueWrite = 0;

    CHudDisplay::DrawScriptTexts(1);
    ASSERT_EQ(QueuedLines().size(), 1u);
    EXPECT_EQ(CTextRenderer::right, 1);   // right before centred

    CScriptEngine::textLines[3] = CScriptTextLine{};
    CScriptEngine::textLines[7] = CScriptTextLine{};
    // The table points at a row on this test's stack, so it is detached before the row goes away.
    CTextTable::mainRows = nullptr;
    CTextTable::mainRowCount = 0;
}

// A player ped holding one weapon, every weapon record a plain gun (accuracy 10, range 15: the aim spread is 0.2).
class CrosshairTest : public HudDisplayTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first here and last in TearDown, so the ped and pools exist only
        // while the screen and HUD are set up.
        HudDisplayTest::SetUp();
        // The whole weapon table is saved as raw bytes, since the loop below overwrites every
        // record in it.
        std::memcpy(savedRecords, CWeaponData::ms_records, sizeof savedRecords);
        for (CWeaponData& record : CWeaponData::ms_records) {
            record = CWeaponData{};
            record.fireType = WEAPON_FIRE_INSTANT_HIT;
            record.accuracy = 10.0f;
            record.weaponRange = 15.0f;
            record.modelId1 = 1;
        }
        savedView = CGameCamera::views[CGameCamera::activeView];
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        ped = new CPlayerPedEntity(0);
        CPlayerRecord::ms_players[0].ped = ped;
    }
    void TearDown() override
    {
        CPlayerRecord::ms_players[0].ped = nullptr;
        CPlayerRecord::FreeOwnedRecords(ped->playerData);
        delete ped;
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
        CGameCamera::views[CGameCamera::activeView] = savedView;
        CScriptEngine::crosshairMode = 0;
        std::memcpy(CWeaponData::ms_records, savedRecords, sizeof savedRecords);
        HudDisplayTest::TearDown();
    }
    void Hold(int32_t weapon, int32_t mode)
    {
        // Changes the weapon type in the current slot in place, without giving the ped a weapon,
        // so the values come from the uniform records set above.
        ped->weapons[ped->currentSlot].weaponType = static_cast<decltype(ped->weapons[0].weaponType)>(weapon);
        CGameCamera::views[CGameCamera::activeView].mode = static_cast<int16_t>(mode);
    }
    struct Box {
        float left, top, right, bottom;
        CColourRgba colour;
    };
    // The drawn rectangles as bounding boxes with their first vertex's colour.
    std::vector<Box> Boxes() const
    {
        std::vector<Box> boxes;
        for (const testkit::Im2DCall* call : recording.Draws()) {
            if (call->vertices.empty())
                continue;
            // The box starts inside out, so the first vertex sets all four sides.
            Box b{1e9f, 1e9f, -1e9f, -1e9f, {}};
            for (const testkit::Im2DVertex& v : call->vertices) {
                b.left = std::min(b.left, v.x);
                b.right = std::max(b.right, v.x);
                b.top = std::min(b.top, v.y);
                b.bottom = std::max(b.bottom, v.y);
            }
            const testkit::Im2DVertex& v = call->vertices[0];
            b.colour = {v.r, v.g, v.b, v.a};
            boxes.push_back(b);
        }
        return boxes;
    }
    static bool Black(const Box& b) { return b.colour.r == 0 && b.colour.g == 0 && b.colour.b == 0 && b.colour.a == 255; }
    static bool White(const Box& b) { return b.colour.r == 255 && b.colour.g == 255 && b.colour.b == 255; }
    // The union of the white boxes.
    Box WhiteUnion() const
    {
        // With no white boxes the result stays inside out, at plus and minus 1e9, and the position
        // checks then fail instead of passing by chance.
        Box u{1e9f, 1e9f, -1e9f, -1e9f, {}};
        for (const Box& b : Boxes()) {
            if (!White(b))
                continue;
            u.left = std::min(u.left, b.left);
            u.top = std::min(u.top, b.top);
            u.right = std::max(u.right, b.right);
            u.bottom = std::max(u.bottom, b.bottom);
        }
        return u;
    }

    CPlayerPedEntity* ped = nullptr;
    CCameraView savedView;
    CWeaponData savedRecords[CWeaponData::kRecordCount];
};

TEST_F(CrosshairTest, SniperScopeBlacksOutEverythingOutsideItsSquare)
{
    Hold(34, 7);
    CHudDisplay::DrawCrosshair();
    // The half side is 0.4 * 448 = 179.2, so the open square runs from 140.8 to 499.2 across and
    // from 44.8 to 403.2 down. The points probed lie 3 pixels to either side of those edges, which
    // leaves room for rounding.
    const float s = 0.4f * 448.0f;
    auto covered = [&](float x, float y) {
        for (const Box& b : Boxes())
            if (Black(b) && x >= b.left && x <= b.right && y >= b.top && y <= b.bottom)
                return true;
        return false;
    };
    for (const CVec2& p : {CVec2(1, 1), CVec2(639, 447), CVec2(320 - s - 3, 224), CVec2(320 + s + 3, 224),
                           CVec2(320, 224 - s - 3), CVec2(320, 224 + s + 3)})
        EXPECT_TRUE(covered(p.x, p.y)) << p.x << "," << p.y;
    for (const CVec2& p : {CVec2(320, 224), CVec2(320 - s + 3, 224 - s + 3), CVec2(320 + s - 3, 224 + s - 3)})
        EXPECT_FALSE(covered(p.x, p.y)) << p.x << "," << p.y;
    const Box scope = WhiteUnion();
    EXPECT_NEAR(scope.left, 320 - s, 0.01f);
    EXPECT_NEAR(scope.bottom, 224 + s, 0.01f);

    // A sniper rifle outside the scope view draws no black.
    recording.Clear();
    Hold(34, 4);
    CHudDisplay::DrawCrosshair();
    EXPECT_TRUE(std::none_of(Boxes().begin(), Boxes().end(), [](const Box& b) { return Black(b); }));
}

TEST_F(CrosshairTest, PhotoModeShowsTheCameraCrosshairWhateverTheWeapon)
{
    for (int32_t weapon : {0, 24}) {
        // Without this, the four pieces from the first weapon would still be recorded, and the
        // check that nothing is drawn would fail for the second.
        recording.Clear();
        Hold(weapon, 4);
        CHudDisplay::DrawCrosshair();
        EXPECT_TRUE(Boxes().empty()) << weapon;   // nothing without a reason to aim

        CScriptEngine::crosshairMode = 2;
        CHudDisplay::DrawCrosshair();
        CScriptEngine::crosshairMode = 0;
        // The half side is 0.275 * 448 = 123.2, which puts the edges at 196.8 and 443.2 across and
        // the top at 100.8. The four boxes together make up the crosshair.
        const float s = 0.275f * 448.0f;
        const Box u = WhiteUnion();
        EXPECT_EQ(Boxes().size(), 4u) << weapon;
        EXPECT_NEAR(u.left, 320 - s, 0.01f) << weapon;
        EXPECT_NEAR(u.right, 320 + s, 0.01f) << weapon;
        EXPECT_NEAR(u.top, 224 - s, 0.01f) << weapon;
    }
}

TEST_F(CrosshairTest, FreeAimCentresTheSmallCrosshairOnTheCrosshairPosition)
{
    Hold(24, 53);
    ped->playerData->aimingFlag = 1;
    CHudDisplay::DrawCrosshair();
    const std::vector<Box> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 5u);   // the dot, then the four pieces
    // The crosshair position is off the screen centre: 339.2 across and 179.2 down.
    const float cx = 0.53f * 640.0f, cy = 0.4f * 448.0f;
    EXPECT_NEAR(boxes[0].left, cx - 1.0f, 0.01f);
    EXPECT_NEAR(boxes[0].bottom, cy + 1.0f, 0.01f);
    const Box u = WhiteUnion();
    // With the spread of 0.2 the half size is 64 * 0.2 / 4 = 3.2 pixels. The dot reaches 1 pixel
    // from the centre, so it does not widen the union.
    const float half = 64.0f * 0.2f / 4.0f;
    EXPECT_NEAR(u.left, cx - half, 0.01f);
    EXPECT_NEAR(u.right, cx + half, 0.01f);
    EXPECT_NEAR(u.top, cy - half, 0.01f);

    // Without the aim flag, or while the aiming view is still blending in, there is no free aim.
    recording.Clear();
    ped->playerData->aimingFlag = 0;
    CHudDisplay::DrawCrosshair();
    EXPECT_TRUE(Boxes().empty());
    ped->playerData->aimingFlag = 1;
    // The aim flag is set again first, so the transition alone accounts for the empty result.
    CGameCamera::transitionActive = true;
    CHudDisplay::DrawCrosshair();
    CGameCamera::transitionActive = false;
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(HudDisplayTest, MainPassKeepsTheTimersReplayAndPlayerPanelsUpAsAsked)
{
    // These fakes live on the stack while the widget table keeps plain pointers to them, so their
    // slots must be emptied before the test returns.
    testkit::FakeTouchWidget timers, replay, playerInfo, vitalStats;
    CTouchControls::widgets[176] = &timers;
    CTouchControls::widgets[159] = &replay;
    CTouchControls::widgets[160] = &playerInfo;
    CTouchControls::widgets[183] = &vitalStats;
    struct Case {
        const char* name;
        bool counters, slot4, keep, garage;
        bool timersUp;
    };
    const Case cases[] = {
        {"counters show", true, false, false, false, true},
        {"nothing to show", false, false, false, false, false},
        {"style 4 shows", true, true, false, false, false},
        {"style 4 shows, kept", true, true, true, false, true},
        {"garage message", true, false, false, true, false},
    };
    for (const Case& c : cases) {
        timers.isEnabled = 0;
        timers.enableFrames = 0;
        COnscreenCounters::anythingShown = c.counters ? 1 : 0;
        // Written straight into the slot, past SetBigMessage and its busy check, so an earlier
        // case cannot block a later one.
        CHudDisplay::bigMessages[4][0] = c.slot4 ? u'4' : 0;
        CHudDisplay::keepTimersWithStyle4 = c.keep ? 1 : 0;
        CGarageManager::messageKey[0] = c.garage ? 'G' : 0;
        CHudDisplay::Draw();
        // The count was zeroed before the draw, so a value of 2 means this very frame asked for
        // the timers. They need counters to show, no garage message, and either no style 4 text or
        // the keep switch.
        EXPECT_EQ(timers.enableFrames == 2, c.timersUp) << c.name;
        CTextRenderer::queueWrite = 0;
    }
    COnscreenCounters::anythingShown = 0;
    CGarageManager::messageKey[0] = 0;
    EXPECT_EQ(replay.isEnabled, 1);   // asked every frame the radar shows

    // The player-info panel held past its long press brings up the vital stats and tells the help box.
    CHelpWidget help(nullptr, {0.0f, 0.0f, 10.0f, 10.0f});
    static const uint16_t kText[] = {'s', 0};
    // Queued as a long message, it starts with 9 s. The held panel reports action 512, and the
    // matching notice cuts the time to the 5 s checked below.
    help.AddMessage(kText, true, 0, 512, 0.0f, 0.0f);
    playerInfo.longPressed = 1;
    CHudDisplay::Draw();
    EXPECT_EQ(CHudDisplay::playerInfoHeld, 1);
    EXPECT_EQ(vitalStats.enableFrames, 2);
    EXPECT_EQ(help.messages[0].duration, 5.0f);
    // While held, the timers give way to the player panel.
    COnscreenCounters::anythingShown = 1;
    timers.enableFrames = 0;
    CHudDisplay::Draw();
    EXPECT_EQ(timers.enableFrames, 0);
    COnscreenCounters::anythingShown = 0;
    // The held panel closes the gang-follow query.
    testkit::FakeTouchWidget follow;
    follow.held = 1;
    CTouchControls::widgets[106] = &follow;
    CControlPad* pad = CControlPad::ForPlayer(0);
    // The follow widget stays held through both queries. The answer changes with playerInfoHeld
    // alone, so the pad depends on a flag that the HUD's main pass sets.
    EXPECT_FALSE(pad->IsGangFollowPressed(true, false));
    CHudDisplay::playerInfoHeld = 0;
    EXPECT_TRUE(pad->IsGangFollowPressed(true, false));
    CTouchControls::widgets[106] = nullptr;

    // The script's lock of the two widgets and the user's pause keep the Replay widget down and the panel not held.
    struct Gate {
        const char* name;
        bool lock, pause;
    };
    for (const Gate& g : {Gate{"script lock", true, false}, Gate{"user pause", false, true}}) {
        SCOPED_TRACE(g.name);
        // The player-info fake still has longPressed set from above, so without the lock or pause
        // this draw would mark the panel as held again.
        replay.isEnabled = 0;
        playerInfo.isEnabled = 0;
        pad->scriptLocks[7] = g.lock ? 1 : 0;
        if (g.pause)
            CFrameClock::Pause();
        CHudDisplay::Draw();
        // Runs for both cases and before the checks, so a failed expectation cannot leave the
        // clock paused for later tests.
        CFrameClock::Unpause();
        pad->scriptLocks[7] = 0;
        EXPECT_EQ(replay.isEnabled, 0);
        EXPECT_EQ(playerInfo.isEnabled, 0);
        EXPECT_EQ(CHudDisplay::playerInfoHeld, 0);
    }
    CHudDisplay::playerInfoHeld = 0;
    for (int32_t id : {176, 159, 160, 183})
        CTouchControls::widgets[id] = nullptr;
}

// While a cutscene is processed the late pass leaves the help box out but still draws the skip button over it.
TEST_F(HudDisplayTest, LatePassSkipsTheHelpBoxDuringACutsceneButDrawsTheSkipButton)
{
    struct CountedButton : testkit::FakeTouchWidget {
        void Draw() override { ++draws; }
        int32_t draws = 0;
    };
    // Created with new because DeleteWidget destroys the widget in its slot. The skip button is on
    // the stack, so its slot is just set to null at the end.
    auto* help = new CHelpWidget(nullptr, {0.0f, 0.0f, 10.0f, 10.0f});
    help->screenRect = {100.0f, 200.0f, 300.0f, 100.0f};
    CountedButton skip;
    CTouchControls::widgets[CHelpWidget::kWidgetId] = help;
    CTouchControls::widgets[41] = &skip;
    for (const bool processing : {true, false}) {
        SCOPED_TRACE(processing ? "cutscene processed" : "no cutscene");
        // Zeroed before each pass: the help step fills in the text area, so a left edge that is
        // still 0 afterwards shows the step was skipped.
        help->textArea = {0.0f, 0.0f, 0.0f, 0.0f};
        skip.draws = 0;
        CCutscenePlayer::stage = processing ? 1 : 0;   // a cutscene being loaded
        CHudDisplay::DrawLate();
        CCutscenePlayer::stage = 0;
        EXPECT_EQ(help->textArea.left != 0.0f, !processing) << "the help step";
        EXPECT_EQ(skip.draws, 1);
    }
    CTouchControls::widgets[41] = nullptr;
    CTouchControls::DeleteWidget(CHelpWidget::kWidgetId);
}

} // namespace
