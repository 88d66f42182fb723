/*
 * Exercises the HUD's info frames, player panel and radar against faked touch input, recorded 2D
 * drawing and a text queue that can be read back. The fixture fixes the screen size, resets the
 * touch slots and restores the globals it saved. A test either calls a widget's static rule with
 * literal arguments, or puts global state in place, runs Frame or Draw, and then reads the
 * widget's fields, the recorded draws or the queued lines. Clocks, player records, weapon rows and
 * the text table are shared by the whole process, so tests put back what they change there at
 * their end. The fixture's player ped exists only after MakePlayer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/frontend/MenuManager.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/widgets/HudWidgets.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/TextureDatabase.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgTexture.h"
#include "Code/script/ScriptEngine.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/Core/NameKey.h"
#include "testkit/Im2DRecording.h"
#include "testkit/SceneEngine.h"
#include "testkit/TouchFakes.h"
#include "tests/Code/hud/FixedTextScreen.h"

namespace {

using testkit::FakeTouchPlatform;

// Screen 2000 x 1400 (3.125 pixels a layout unit), 0.02 s frames of the touch pass.
class HudWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedWidth = renderWidth;
        savedHeight = renderHeight;
        // Both sides divide evenly by 3.125, giving 640 by 448 layout units, so the scale is the
        // same across and down.
        renderWidth = 2000;
        renderHeight = 1400;
        // The settings table outlives a single test, so it is filled only when its first row has
        // no key yet; a later test finds it ready.
        if (!CMobileSettings::rows[0].key)
            CMobileSettings::Init();
        savedDebug = CMobileSettings::rows[22].value;
        CTouchControls::touchCount = 4;
        for (CTouchSlotState& s : CTouchControls::slots)
            s = CTouchSlotState{};
        // The touch code's clock starts level with the fake platform's, so the first Frame is a
        // step of 0.02 s and not a jump left over from an earlier test.
        CTouchControls::now = FakeTouchPlatform::time;
    }
    void TearDown() override
    {
        // Owns the cleanup of widgets that a test allocated and put into CTouchControls::widgets;
        // such a test must not delete them itself. Widgets made as locals or kept out of that
        // array are not covered.
        CTouchControls::DeleteAllWidgets();
        for (CTouchSlotState& s : CTouchControls::slots)
            s = CTouchSlotState{};
        CMobileSettings::rows[22].value = savedDebug;
        CHudDisplay::playerInfoHeld = 0;
        // A null ped means MakePlayer was not called, so there are no pools to take down. The
        // order is the reverse of MakePlayer: the player record lets go of the ped, the ped is
        // deleted, and the pools go last.
        if (ped) {
            CPlayerRecord::ms_players[0].ped = nullptr;
            delete ped;
            CMatrixLinkPool::Shutdown();
            CEntityPools::Destroy();
        }
        renderWidth = savedWidth;
        renderHeight = savedHeight;
    }
    // Gives player 0 a ped. The pools have to exist before the first entity is made, so tests that
    // create a second ped or a vehicle call this first.
    void MakePlayer()
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        ped = new CPedEntity(0);
        CPlayerRecord::ms_players[0].ped = ped;
    }
    // Runs one touch frame: the clock moves first, touches are read at the new time, the widgets
    // update from them, and only then does the fake platform move on. Calls that a script would
    // make each frame belong after this one.
    static void Frame()
    {
        FakeTouchPlatform::time += 0.02;
        CTouchControls::ProcessTouches();
        CTouchControls::UpdateAll();
        FakeTouchPlatform::Advance();
    }

    // Constructed with the fixture and destroyed after TearDown, so the fake platform is in place
    // for the whole of both.
    FakeTouchPlatform platform;
    int32_t savedWidth = 0, savedHeight = 0, savedDebug = 0;
    CPedEntity* ped = nullptr;
};

// The queued lines that are not shadow or outline copies.
std::vector<std::pair<CQueuedLine, std::u16string>> QueuedLines()
{
    // Walks the packed glyph queue from the start up to the write position. Each record is a
    // CQueuedLine header followed directly by its zero-terminated 16-bit text, padded so that the
    // next record starts at a multiple of four.
    std::vector<std::pair<CQueuedLine, std::u16string>> lines;
    int32_t pos = 0;
    while (pos < CTextRenderer::queueWrite) {
        CQueuedLine head;
        // Header and text are copied out, so the result stays valid after a test sets queueWrite
        // back to 0 or draws again.
        std::memcpy(&head, CTextRenderer::glyphQueue + pos, sizeof head);
        const auto* t = reinterpret_cast<const char16_t*>(CTextRenderer::glyphQueue + pos + sizeof(CQueuedLine));
        const std::u16string text = t;
        // A skipped copy still moves the position on below; otherwise the walk would never get
        // past it.
        if (!head.copy)
            lines.emplace_back(head, text);
        // The text takes two bytes a character plus two for the terminator, so "07:05" takes 12.
        // The sum is then rounded up: an end at 50 becomes (50 + 3) & ~3 = 52, while 48 stays 48.
        // This has to match the writer's padding, or all later headers are read from the wrong
        // place.
        pos = (pos + static_cast<int32_t>(sizeof(CQueuedLine) + (text.size() + 1) * 2) + 3) & ~3;
    }
    return lines;
}

// Covers the life of an info frame: a call to SetWidgetInfoText switches it on, and it goes off by
// itself once the calls stop coming.
TEST_F(HudWidgetsTest, InfoFrameShowsWhileSetAtLeastEveryOtherFrame)
{
    auto* frame = new CInfoFrameWidget(CLayoutPosition{320.0f, 100.0f, 80.0f, 20.0f});
    CTouchControls::widgets[80] = frame;
    EXPECT_EQ(frame->flags, WF_LIVE_WHEN_LOCKED | WF_LATE_DRAW);
    EXPECT_FALSE(CInfoFrameWidget::AnyEnabled());

    // The third flag marks the value as a time, so 65999 ms is stored as 65, with the remaining
    // 999 ms dropped and not rounded up.
    CTouchControls::SetWidgetInfoText(80, "SCORE_LONGKEY", true, false, true, false, 1, 65999.0f);
    EXPECT_STREQ(frame->label, "SCORE_L") << "at most seven characters of the key";
    EXPECT_EQ(frame->infoValue, 65) << "milliseconds shown as whole seconds";
    EXPECT_TRUE(CInfoFrameWidget::AnyEnabled());

    // Set every other frame (after the frame's touch pass, as the script does) it stays; then left, it goes after
    // two frames.
    for (int32_t i = 0; i < 6; ++i) {
        Frame();
        // On odd passes two frames have gone by since the last call, so this call has to come
        // before the check. On even passes only one has gone by and the frame is still on without
        // help.
        if (i % 2 == 1)
            CTouchControls::SetWidgetInfoText(80, "SCORE", true, false, false, true, 2, 12.0f);
        EXPECT_TRUE(frame->isEnabled) << "frame " << i;
    }
    // The last call was in pass 5, so this is the first frame without one and the frame still
    // shows; the next is the second and switches it off.
    Frame();
    EXPECT_TRUE(frame->isEnabled);
    Frame();
    EXPECT_FALSE(frame->isEnabled);
    EXPECT_FALSE(CInfoFrameWidget::AnyEnabled());

    // While the player panel is held the frames switch themselves off.
    CTouchControls::SetWidgetInfoText(80, "SCORE", true, false, false, true, 2, 12.0f);
    // The frame was set just before, so its own countdown cannot be what switches it off here.
    // TearDown clears the hold.
    CHudDisplay::playerInfoHeld = 1;
    frame->Update();
    EXPECT_FALSE(frame->isEnabled);
}

// Drawn at full alpha: the label in white, the value (flushed at once) in its style's colour; a long label shrinks
// to fit 0.6125 of the width.
TEST_F(HudWidgetsTest, InfoFrameDrawsLabelAndStyledValue)
{
    FixedTextScreen screen;
    screen.Set();
    testkit::Im2DRecording recording;
    CInfoFrameWidget frame(CLayoutPosition{320.0f, 100.0f, 80.0f, 20.0f});
    frame.Update();
    frame.colour.a = 255;
    const CWidgetRect& r = frame.screenRect;
    const float width = r.right - r.left, height = r.bottom - r.top;
    static const uint16_t kScore[] = {'S', 'C', 'O', 'R', 'E', 0};
    // The row pairs the text with the hash of its key, which is how the label "SCORE" finds it.
    // The table keeps a pointer to this local, so it must be detached before the test returns.
    CTextKeyRow row{kScore, NameKeyUpperCase("SCORE")};
    CTextTable::mainRows = &row;
    CTextTable::mainRowCount = 1;
    struct Case {
        int32_t style;
        bool number;
        CColourRgba colour;   // of the last text set up
    };
    // With a number the value is the last text set up, so its style decides the colour: 1, 3 and 4
    // have their own and 7 comes out white. The last case keeps style 1 but has no number, so the
    // last text is the label and the colour is white again.
    for (const Case& c : {Case{1, true, CColourRgba(93, 142, 190, 255)}, Case{3, true, CColourRgba(255, 0, 0, 255)},
                          Case{4, true, CColourRgba(154, 204, 151, 255)},
                          Case{7, true, CColourRgba(255, 255, 255, 255)},
                          Case{1, false, CColourRgba(255, 255, 255, 255)}}) {
        SCOPED_TRACE(c.style);
        frame.SetInfoText("SCORE", true, false, false, c.number, c.style, 42.0f);
        // The queue is emptied before each draw so that lines of the previous case are not
        // counted.
        CTextRenderer::queueWrite = 0;
        frame.Draw();
        const auto lines = QueuedLines();
        // The value's text is flushed with the label; without a value the label stays queued.
        if (!c.number) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].second, u"SCORE");
            EXPECT_NEAR(lines[0].first.scaleY, 0.02f * height, 1e-4f);
        } else {
            EXPECT_TRUE(lines.empty());
        }
        // Read from the renderer's current state because the value has already been flushed and is
        // no longer in the queue.
        const CColourRgba drawn = CTextRenderer::current.colour;
        EXPECT_EQ(drawn.r, c.colour.r);
        EXPECT_EQ(drawn.g, c.colour.g);
        EXPECT_EQ(drawn.b, c.colour.b);
    }
    // Nothing but the box while showValue is clear.
    frame.SetInfoText("SCORE", false, false, false, true, 1, 42.0f);
    CTextRenderer::queueWrite = 0;
    frame.Draw();
    EXPECT_TRUE(QueuedLines().empty());

    // A label wider than 0.6125 of the box is drawn at the scale that fits it.
    static const uint16_t kLong[] = {'W', 'W', 'W', 'W', 'W', 'W', 'W', 'W', 'W', 'W', 'W', 'W', 'W', 'W', 'W',
                                     'W', 'W', 'W', 'W', 'W', 'W', 'W', 'W', 'W', 'W', 'W', 'W', 'W', 'W', 'W', 0};
    // Takes the place of the first row; the row count stays 1. The label is looked up by its own
    // key, so SetInfoText has to be given "LONG" as well.
    CTextKeyRow longRow{kLong, NameKeyUpperCase("LONG")};
    CTextTable::mainRows = &longRow;
    frame.SetInfoText("LONG", true, false, false, false, 0, 0.0f);
    CTextRenderer::queueWrite = 0;
    frame.Draw();
    const auto lines = QueuedLines();
    ASSERT_EQ(lines.size(), 1u);
    // MeasureWidth works at the renderer's current scale, so the scale the label was queued with
    // is put back first. The width then has to come out at the limit itself, within half a pixel,
    // which shows that the label shrinks just enough and no further.
    CTextRenderer::SetTextScale(lines[0].first.scaleY);
    EXPECT_LT(lines[0].first.scaleY, 0.02f * height);
    EXPECT_NEAR(CTextRenderer::MeasureWidth(kLong, 1, 0), 0.6125f * width, 0.5f);

    CTextRenderer::queueWrite = 0;
    // The rows are locals of this test, so the table must not keep pointing at them.
    CTextTable::mainRows = nullptr;
    CTextTable::mainRowCount = 0;
    screen.Restore();
}

// Calls FormatValue directly, so neither the text table nor a drawing is needed.
TEST_F(HudWidgetsTest, InfoFrameValueFormats)
{
    CInfoFrameWidget frame(CLayoutPosition{320.0f, 100.0f, 80.0f, 20.0f});
    struct Case {
        bool percent, time;
        float value;
        const char* shown;
    };
    // Times go from milliseconds to minutes and two-digit seconds: 65000 is 65 s, shown as 1:05.
    // When both flags are set, time wins over percent, so 9000 gives 0:09. A plain value is cut
    // toward zero, so -3.7 gives -3 and not -4.
    for (const Case& c : {Case{false, true, 65000.0f, "1:05"}, Case{false, true, 600000.0f, "10:00"},
                          Case{true, false, 50.0f, "50%"}, Case{true, true, 9000.0f, "0:09"},
                          Case{false, false, -3.7f, "-3"}}) {
        frame.SetInfoText("K", true, c.percent, c.time, false, 0, c.value);
        char text[32];
        frame.FormatValue(text, sizeof text);
        EXPECT_STREQ(text, c.shown);
    }
}

// Frames enter a doubly linked list when constructed, new ones at the end. The deletions take out
// a middle, a first and a sole remaining frame, which between them touch every link that needs
// repair. These frames are not in the widgets array, so the test deletes them itself.
TEST_F(HudWidgetsTest, InfoFramesLeaveTheListWhenDeleted)
{
    auto* a = new CInfoFrameWidget(CLayoutPosition{});
    auto* b = new CInfoFrameWidget(CLayoutPosition{});
    auto* c = new CInfoFrameWidget(CLayoutPosition{});
    delete b;
    EXPECT_EQ(CInfoFrameWidget::firstFrame, a);
    EXPECT_EQ(a->nextFrame, c);
    EXPECT_EQ(c->prevFrame, a);
    delete a;
    delete c;
    EXPECT_EQ(CInfoFrameWidget::firstFrame, nullptr);
    EXPECT_EQ(CInfoFrameWidget::lastFrame, nullptr);
}

// With no ped for the player the panel queues just two lines, the clock first and the money
// second, so both can be checked by position.
TEST_F(HudWidgetsTest, ClockAndMoneyOfThePanel)
{
    FixedTextScreen screen;
    screen.Set();
    testkit::Im2DRecording recording;
    CPlayerInfoWidget panel(CLayoutPosition{560.0f, 60.0f, 50.0f, 50.0f});
    panel.Update();
    panel.colour.a = 255;
    const float width = panel.screenRect.right - panel.screenRect.left;
    const uint8_t hours = CTimeOfDay::hours, minutes = CTimeOfDay::minutes;
    const int32_t savedMoney = CPlayerRecord::Get(-1).money;
    CTimeOfDay::hours = 7;
    CTimeOfDay::minutes = 5;
    struct Case {
        int32_t money;
        const char16_t* text;
        float scale;
        int32_t colour;
    };
    // The first two amounts sit on either side of the step to eight digits, where the text scale
    // drops from 0.00525 to 0.00485 of the panel's width. A negative amount keeps its sign after
    // the dollar mark and takes HUD colour 0 in place of 1.
    for (const Case& c : {Case{9999999, u"$9999999", 0.00525f, 1}, Case{10000000, u"$10000000", 0.00485f, 1},
                          Case{-250, u"$-250", 0.00525f, 0}}) {
        CPlayerRecord::Get(-1).money = c.money;
        CTextRenderer::queueWrite = 0;
        panel.Draw();
        const auto lines = QueuedLines();
        ASSERT_EQ(lines.size(), 2u) << "clock and money only without a player ped";
        EXPECT_EQ(lines[0].second, u"07:05");
        EXPECT_EQ(lines[1].second, c.text);
        EXPECT_NEAR(lines[1].first.scaleY, c.scale * width, 1e-4f) << c.money;
        const CColourRgba expected = CHudColours::GetColourWithAlpha(c.colour, 255);
        EXPECT_EQ(lines[1].first.colour.r, expected.r) << c.money;
        EXPECT_EQ(lines[1].first.colour.g, expected.g) << c.money;
        EXPECT_EQ(lines[1].first.colour.b, expected.b) << c.money;
    }
    CTextRenderer::queueWrite = 0;
    CPlayerRecord::Get(-1).money = savedMoney;
    CTimeOfDay::hours = hours;
    CTimeOfDay::minutes = minutes;
    screen.Restore();
}

TEST_F(HudWidgetsTest, HealthBarBlinksAtNineAndBelowOrWhenFlashing)
{
    struct Case {
        float health;
        int32_t flashing;
        uint32_t ms;
        bool shown;
    };
    // The on phase is game time modulo 350 above 150.
    for (const Case& c : {Case{9.0f, -1, 100, false}, Case{9.0f, -1, 200, true}, Case{9.0f, -1, 450, false},
                          Case{10.0f, -1, 100, true}, Case{10.0f, -1, 200, true}, Case{50.0f, 4, 100, false},
                          Case{50.0f, 4, 349, true}, Case{50.0f, 3, 100, true}}) {
        EXPECT_EQ(CPlayerInfoWidget::HealthBarShown(c.health, c.flashing, c.ms), c.shown)
            << "health " << c.health << " flashing " << c.flashing << " at " << c.ms;
    }
}

TEST_F(HudWidgetsTest, WantedStarsBlinkAfterAChangeAndShowTheRememberedLevelDimmed)
{
    using W = CPlayerInfoWidget;
    struct Case {
        int32_t star, level, remembered;
        uint32_t changed, now;
        W::StarLook look;
    };
    // Stars count from 0, so level 2 fills stars 0 and 1 and star 2 is the first empty one.
    // Likewise a remembered level of 5 reaches star 4, which leaves star 5 empty. The times fit
    // the health bar's phase: modulo 350, 1100 gives 50 (off), 1210 gives 160 (on), 10700 gives
    // 200 (on) and 10600 gives 100 (off).
    for (const Case& c : {
             Case{0, 2, 0, 1000, 1100, W::StarNone},    // new star, off phase within 2 s
             Case{1, 2, 0, 1000, 1210, W::StarFull},    // on phase
             Case{1, 2, 0, 1000, 3100, W::StarFull},    // past 2 s it no longer blinks
             Case{2, 2, 0, 1000, 3100, W::StarEmpty},
             Case{3, 2, 5, 0, 10700, W::StarDimmed},    // remembered level, on phase
             Case{3, 2, 5, 0, 10600, W::StarEmpty},     // off phase: an empty slot
             Case{5, 2, 5, 0, 10700, W::StarEmpty},
         }) {
        EXPECT_EQ(W::WantedStar(c.star, c.level, c.remembered, c.changed, c.now), c.look)
            << "star " << c.star << " at " << c.now;
    }
}

TEST_F(HudWidgetsTest, AmmunitionTexts)
{
    MakePlayer();
    struct Case {
        int32_t type, clipSize, slot, fireType, total, clip;
        const char* text;   // null: none drawn
    };
    // The text is the ammunition outside the clip, then the clip: 90 - 30 = 60 gives "60-30". Type
    // 37 shows tenths, so 400 and 100 become "40-10". A clip size of 1 shows the total alone. With
    // 10029 in total, 9999 lie outside the clip and nothing is drawn. The last three cases are
    // ruled out by slot 1, by the fire type and by weapon type 12.
    for (const Case& c : {Case{22, 50, 3, WEAPON_FIRE_INSTANT_HIT, 90, 30, "60-30"},
                          Case{37, 500, 3, WEAPON_FIRE_INSTANT_HIT, 500, 100, "40-10"},
                          Case{22, 1, 3, WEAPON_FIRE_INSTANT_HIT, 7, 1, "7"},
                          Case{22, 50, 3, WEAPON_FIRE_INSTANT_HIT, 10029, 30, nullptr},
                          Case{22, 50, 1, WEAPON_FIRE_INSTANT_HIT, 90, 30, nullptr},
                          Case{22, 50, 3, WEAPON_FIRE_USE, 90, 30, nullptr},
                          Case{12, 50, 3, WEAPON_FIRE_INSTANT_HIT, 90, 30, nullptr}}) {
        // This is a reference into the shared weapon table, at the row for the ped's own skill, so
        // edits reach FormatAmmo. The copy taken next restores the row at the end of each case.
        CWeaponData& data = CWeaponData::Get(c.type, ped->WeaponSkillFor(c.type));
        const CWeaponData saved = data;
        data.clipSize = static_cast<int16_t>(c.clipSize);
        data.slot = c.slot;
        data.fireType = c.fireType;
        ped->weapons[ped->currentSlot].weaponType = static_cast<uint32_t>(c.type);
        ped->weapons[ped->currentSlot].ammoTotal = c.total;
        ped->weapons[ped->currentSlot].ammoInClip = c.clip;
        char text[32] = {};
        const bool drawn = CPlayerInfoWidget::FormatAmmo(ped, text, sizeof text);
        EXPECT_EQ(drawn, c.text != nullptr) << "type " << c.type << " total " << c.total;
        if (c.text) {
            EXPECT_STREQ(text, c.text);
        }
        data = saved;
    }
    // A running kill frenzy hides it.
    ped->weapons[ped->currentSlot] = CWeaponInstance{};
    // The state is global and not part of the ped, so it has to be set back to idle or later tests
    // would find a frenzy running.
    CKillFrenzy::state = CKillFrenzy::STATE_RUNNING;
    char text[32];
    EXPECT_FALSE(CPlayerInfoWidget::FormatAmmo(ped, text, sizeof text));
    CKillFrenzy::state = CKillFrenzy::STATE_IDLE;
}

// In a two-player game the panel also shows the second player's weapon and ammunition one panel lower; the
// two-player camera switch alone neither shows nor hides them.
TEST_F(HudWidgetsTest, TheSecondPlayersAmmunitionShowsInATwoPlayerGame)
{
    MakePlayer();
    FixedTextScreen screen;
    screen.Set();
    testkit::Im2DRecording recording;
    auto* second = new CPedEntity(1);
    CWeaponData& data = CWeaponData::Get(22, ped->WeaponSkillFor(22));
    // Both peds must resolve to the same weapon row, since only one is edited and restored below.
    ASSERT_EQ(&data, &CWeaponData::Get(22, second->WeaponSkillFor(22)));
    const CWeaponData saved = data;
    data.clipSize = 50;
    data.slot = 3;
    data.fireType = WEAPON_FIRE_INSTANT_HIT;
    for (CPedEntity* p : {ped, second}) {
        p->weapons[p->currentSlot].weaponType = 22;
        p->weapons[p->currentSlot].ammoTotal = 90;
        p->weapons[p->currentSlot].ammoInClip = 30;
    }
    CPlayerInfoWidget panel(CLayoutPosition{560.0f, 60.0f, 50.0f, 50.0f});
    panel.Update();
    panel.colour.a = 255;
    const bool savedCamera = CGameCamera::twoPlayerCamera;
    // Draws the panel once and counts the lines that carry the ammunition text. Clearing the queue
    // on both sides keeps one count from leaking into the next and leaves nothing queued for later
    // tests.
    auto ammoLines = [&] {
        CTextRenderer::queueWrite = 0;
        panel.Draw();
        int32_t n = 0;
        for (const auto& line : QueuedLines())
            n += line.second == u"60-30" ? 1 : 0;
        CTextRenderer::queueWrite = 0;
        return n;
    };
    // The two settings are tried crosswise: the camera switch on with one player record filled,
    // then off with both filled. A panel that went by the camera would give 2 and then 1.
    CGameCamera::twoPlayerCamera = true;
    EXPECT_EQ(ammoLines(), 1) << "one player, the camera switch left on";
    CGameCamera::twoPlayerCamera = false;
    CPlayerRecord::ms_players[1].ped = second;
    EXPECT_EQ(ammoLines(), 2) << "two players";
    // The record has to let go of the second ped before it is deleted below; TearDown looks after
    // player 0 only.
    CPlayerRecord::ms_players[1].ped = nullptr;
    CGameCamera::twoPlayerCamera = savedCamera;
    data = saved;
    delete second;
    screen.Restore();
}

// Starts from the two cases that block cycling for want of anything to cycle, then gives the ped
// one weapon and applies the other blocking conditions one at a time.
TEST_F(HudWidgetsTest, WeaponCyclingBlockedTurnsTheArrowsRed)
{
    EXPECT_FALSE(CPlayerInfoWidget::WeaponCyclingAvailable()) << "no player ped";
    MakePlayer();
    EXPECT_FALSE(CPlayerInfoWidget::WeaponCyclingAvailable()) << "no weapon in any slot";
    ped->weapons[5].weaponType = 22;
    EXPECT_TRUE(CPlayerInfoWidget::WeaponCyclingAvailable());

    CPedEntity* other = new CPedEntity(0);
    // The functions are plain pointers, so the lambdas cannot capture; the peds they work on come
    // in as arguments.
    struct Case {
        const char* name;
        void (*apply)(CPedEntity*, CPedEntity*);
        void (*undo)(CPedEntity*);
    };
    const Case cases[] = {
        {"ped state 47", [](CPedEntity* p, CPedEntity*) { p->pedState = 47; },
         [](CPedEntity* p) { p->pedState = PED_IDLE; }},
        {"answering the phone", [](CPedEntity* p, CPedEntity*) { p->pedState = PED_ANSWER_MOBILE; },
         [](CPedEntity* p) { p->pedState = PED_IDLE; }},
        {"kill frenzy", [](CPedEntity*, CPedEntity*) { CKillFrenzy::state = CKillFrenzy::STATE_RUNNING; },
         [](CPedEntity*) { CKillFrenzy::state = CKillFrenzy::STATE_IDLE; }},
        {"attached", [](CPedEntity* p, CPedEntity* o) { p->attachedTo = o; },
         [](CPedEntity* p) { p->attachedTo = nullptr; }},
        {"jetpack", [](CPedEntity*, CPedEntity*) { CControlPad::ForPlayer(0)->jetpackActive = 1; },
         [](CPedEntity*) { CControlPad::ForPlayer(0)->jetpackActive = 0; }},
    };
    for (const Case& c : cases) {
        c.apply(ped, other);
        EXPECT_FALSE(CPlayerInfoWidget::WeaponCyclingAvailable()) << c.name;
        c.undo(ped);
        // Checking again after the undo shows that the condition alone was the cause and that
        // nothing carries over into the next case.
        EXPECT_TRUE(CPlayerInfoWidget::WeaponCyclingAvailable()) << c.name;
    }
    delete other;

    // The player record's remote-controlled vehicle and the player data's lock-on byte block it too.
    auto* car = new CVehicleEntity;
    CPlayerRecord::ms_players[0].remoteVehicle = car;
    EXPECT_FALSE(CPlayerInfoWidget::WeaponCyclingAvailable()) << "remote-controlled vehicle";
    CPlayerRecord::ms_players[0].remoteVehicle = nullptr;
    delete car;
    // Until now the check ran without player data, which it has to accept. The ped borrows the
    // record's block here and gives it up again at the end of the test.
    ped->playerData = &CPlayerRecord::ms_players[0].playerData;
    ped->playerData->lockOnManual = 1;
    EXPECT_FALSE(CPlayerInfoWidget::WeaponCyclingAvailable()) << "a lock-on target was just chosen";
    ped->playerData->lockOnManual = 0;
    EXPECT_TRUE(CPlayerInfoWidget::WeaponCyclingAvailable());
    ped->playerData = nullptr;
}

// Looks at lastBreathTime and not at the drawing: the panel stamps it with the game time when the
// breath bar is due.
TEST_F(HudWidgetsTest, BreathBarShowsInASunkenVehicle)
{
    FixedTextScreen screen;
    screen.Set();
    testkit::Im2DRecording recording;
    MakePlayer();
    auto* car = new CVehicleEntity;
    ped->vehicle = car;
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    CPlayerInfoWidget panel(CLayoutPosition{560.0f, 60.0f, 50.0f, 50.0f});
    panel.Update();
    panel.colour.a = 255;
    const uint32_t savedTime = CFrameClock::gameTimeMs;
    CFrameClock::gameTimeMs = 100000;
    for (const bool sunk : {false, true}) {
        car->SetVehicleFlag(CVehicleEntity::kFlagUnderWater, sunk);
        // Reset on each pass, so 100000 can only come from this draw, and 0 means the bar was not
        // called for.
        panel.lastBreathTime = 0;
        panel.Draw();
        EXPECT_EQ(panel.lastBreathTime, sunk ? 100000 : 0) << (sunk ? "sunk" : "afloat");
    }
    CTextRenderer::queueWrite = 0;
    CFrameClock::gameTimeMs = savedTime;
    // The ped must leave the vehicle before the vehicle is deleted, since TearDown deletes the ped
    // later.
    ped->vehicle = nullptr;
    ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    delete car;
    screen.Restore();
}

namespace iconhook {
// The engine's hook is a plain function pointer without user data, so what it needs and what it
// records live at namespace level.
TextureDatabase* icons = nullptr;
std::vector<std::string> asked;
// Brings the icon's dictionary in, as a platform's request would.
void Request(const char* modelName)
{
    asked.emplace_back(modelName);
    TextureDatabase::Activate(icons);
}
} // namespace iconhook

// The model "colt" needs a texture "colticon", which only the second dictionary has. Both are in
// the loaded list, but the lookup fails until the hook activates that one.
TEST_F(HudWidgetsTest, MissingWeaponIconIsRequestedAndLookedUpAgain)
{
    // Declared first so that the engine outlives the textures and dictionaries, which are released
    // by hand at the end.
    testkit::SceneEngineScope scene;
    ASSERT_TRUE(scene.Ok());
    MakePlayer();
    auto* vrx3 = new TextureDatabase("vrx3");
    auto* icons = new TextureDatabase("icons");
    std::string text = "cat=0 name=c\nother cat=0\n";
    ASSERT_EQ(vrx3->ParseDescription(text.data(), text.size()), 1);
    text = "cat=0 name=c\ncolticon cat=0\n";
    ASSERT_EQ(icons->ParseDescription(text.data(), text.size()), 1);
    for (TextureDatabase* db : {vrx3, icons}) {
        db->BuildIndex();
        for (TextureDatabaseEntry& e : db->entries) {
            // The description gives entries but no images, so each entry gets an empty texture
            // under its own name, enough for the icon to be found and drawn.
            e.texture = SgTextureCreate(nullptr);
            SgTextureSetName(e.texture, e.name);
        }
        TextureDatabase::loaded.push_back(db);
    }
    CModelDefStore::AddWeapon(346)->SetName("colt");
    CWeaponData& data = CWeaponData::Get(22, 1);
    const CWeaponData saved = data;
    data.modelId1 = 346;
    ped->weapons[ped->currentSlot].weaponType = 22;
    iconhook::icons = icons;
    iconhook::asked.clear();

    struct Case {
        const char* name;
        void (*hook)(const char*);
        bool drawn;
    };
    // The cases build on each other and must stay in this order: the second leaves the dictionary
    // active, so the third finds the icon without calling the hook. That is why the name is
    // recorded once although two cases have a hook.
    for (const Case& c : {Case{"no hook", nullptr, false}, Case{"the hook brings it in", iconhook::Request, true},
                          Case{"found at once", iconhook::Request, true}}) {
        // A new recording for each case, so draws of an earlier case do not count.
        testkit::Im2DRecording recording;
        sgEngine->textureRequestHook = c.hook;
        CPlayerInfoWidget::DrawWeaponIcon(ped, CWidgetRect{10.0f, 60.0f, 60.0f, 10.0f}, 200);
        EXPECT_EQ(!recording.Draws().empty(), c.drawn) << c.name;
    }
    EXPECT_EQ(iconhook::asked, (std::vector<std::string>{"colt"})) << "asked once, with the model name";

    sgEngine->textureRequestHook = nullptr;
    data = saved;
    ped->weapons[ped->currentSlot] = CWeaponInstance{};
    CModelDefStore::Clear();
    for (TextureDatabase* db : {vrx3, icons}) {
        // The dictionary leaves the loaded list and is deactivated before its textures go, so no
        // lookup can reach a destroyed texture. The pointers are cleared before the dictionary
        // itself is deleted.
        std::erase(TextureDatabase::loaded, db);
        TextureDatabase::Deactivate(db);
        for (TextureDatabaseEntry& e : db->entries) {
            SgTextureDestroy(e.texture);
            e.texture = nullptr;
        }
        delete db;
    }
}

TEST_F(HudWidgetsTest, PanelVisibility)
{
    auto* panel = new CPlayerInfoWidget(CLayoutPosition{560.0f, 60.0f, 60.0f, 60.0f});
    CTouchControls::widgets[CPlayerInfoWidget::kWidgetId] = panel;
    const uint32_t savedFrames = CFrameClock::frameCounter;
    // Any count other than 0 would do; frame 0 is one of the hiding conditions tested below.
    CFrameClock::frameCounter = 10;
    EXPECT_TRUE(CPlayerInfoWidget::IsPanelVisible(panel));

    struct Case {
        const char* name;
        uint8_t* flag;
        uint8_t value;
    };
    // The cinema switch is not reached through a flag pointer, so the address of this local merely
    // marks its case; writing to it and restoring it has no other effect.
    uint8_t borders = 1;
    // The panel is visible beforehand, so each condition has to hide it alone. Cases with a null
    // flag are recognised by name, and their value is not used.
    for (const Case& c : {Case{"HUD option", &CFrontEndOptions::showHud, 0},
                          Case{"script HUD switch", &CScriptEngine::displayHud, 0},
                          Case{"photo", &CWeaponData::photoFlash, 1}, Case{"menu pending", nullptr, 0},
                          Case{"cinema borders", &borders, 1}, Case{"frame 0", nullptr, 1}}) {
        SCOPED_TRACE(c.name);
        const uint8_t saved = c.flag ? *c.flag : 0;
        if (c.flag)
            *c.flag = c.value;
        if (std::string(c.name) == "menu pending")
            MenuManager::count = 1;
        if (std::string(c.name) == "frame 0")
            CFrameClock::frameCounter = 0;
        if (c.flag == &borders)
            CGameCamera::cinemaBorders = true;
        EXPECT_FALSE(CPlayerInfoWidget::IsPanelVisible(panel));
        if (c.flag)
            *c.flag = saved;
        // These three are reset after every case, whichever one it was, so the next starts from a
        // visible panel.
        MenuManager::count = 0;
        CFrameClock::frameCounter = 10;
        CGameCamera::cinemaBorders = false;
    }

    // With the debug setting on and the game paused only the enable count matters.
    CMobileSettings::rows[22].value = 1;
    CFrameClock::Pause();
    // A pending menu hid the panel in the loop above; here it must make no difference. The enable
    // count needs to be above 5, so 6 shows the panel and 5 does not.
    MenuManager::count = 1;
    panel->enableFrames = 6;
    EXPECT_TRUE(CPlayerInfoWidget::IsPanelVisible(panel));
    panel->enableFrames = 5;
    EXPECT_FALSE(CPlayerInfoWidget::IsPanelVisible(panel));
    MenuManager::count = 0;
    CFrameClock::Unpause();
    CFrameClock::frameCounter = savedFrames;
}

TEST_F(HudWidgetsTest, ATapOnTheWeaponBoxIsASwipeRightInTouchPlay)
{
    auto* panel = new CPlayerInfoWidget(CLayoutPosition{560.0f, 60.0f, 60.0f, 60.0f});
    CTouchControls::widgets[CPlayerInfoWidget::kWidgetId] = panel;
    CTouchControls::IsWidgetTouched(CPlayerInfoWidget::kWidgetId, nullptr, 5);
    CTouchControls::UpdateAll();
    // The weapon box: the top-right square, 0.4 of the width.
    const CWidgetRect& r = panel->screenRect;
    const float width = r.right - r.left;
    EXPECT_FLOAT_EQ(panel->infoBox.left, r.left + 0.6f * width);
    EXPECT_FLOAT_EQ(panel->infoBox.bottom, r.top + 0.4f * width);
    // This point is inside the panel but left of the weapon box, which begins at 0.6 of the width,
    // so it must not count as a hit.
    EXPECT_FALSE(panel->HitTest(CVec2(r.left + 0.3f * width, r.top + 0.2f * width), true));
    // The centre of the box in whole pixels, the form in which the fake platform takes a touch.
    const int32_t x = static_cast<int32_t>(panel->infoBox.left + 0.5f * (panel->infoBox.right - panel->infoBox.left));
    const int32_t y = static_cast<int32_t>(panel->infoBox.top + 0.5f * (panel->infoBox.bottom - panel->infoBox.top));

    FakeTouchPlatform::Down(0, x, y);
    Frame();
    // While the finger is still down there is no swipe; the tap counts when it is lifted.
    EXPECT_FALSE(CTouchControls::IsWidgetSwipedRight(CPlayerInfoWidget::kWidgetId, 5));
    FakeTouchPlatform::Up(0);
    FakeTouchPlatform::time += 0.02;
    // The release is processed without the rest of Frame, so the queries see the state straight
    // after the touch pass, before the widgets update again.
    CTouchControls::ProcessTouches();
    EXPECT_TRUE(CTouchControls::IsWidgetSwipedRight(CPlayerInfoWidget::kWidgetId, 5));
    EXPECT_FALSE(CTouchControls::IsWidgetSwipedLeft(CPlayerInfoWidget::kWidgetId, 5));
}

TEST_F(HudWidgetsTest, LongPressTimes)
{
    CPlayerInfoWidget panel(CLayoutPosition{560.0f, 60.0f, 60.0f, 60.0f});
    CRadarWidget radar(CLayoutPosition{60.0f, 380.0f, 50.0f, 50.0f});
    struct Case {
        CTouchWidget* widget;
        float below, at;
    };
    // The limit itself counts as a long press: 0.5 s for the panel and 0.66 s for the radar. Both
    // are asked through the base class pointer, so each widget's own limit has to apply.
    for (const Case& c : {Case{&panel, 0.49f, 0.5f}, Case{&radar, 0.65f, 0.66f}}) {
        SCOPED_TRACE(c.widget->GetTypeTag());
        c.widget->holdTime = c.below;
        EXPECT_FALSE(c.widget->IsLongPressed());
        c.widget->holdTime = c.at;
        EXPECT_TRUE(c.widget->IsLongPressed());
    }
}

TEST_F(HudWidgetsTest, CreatedInTheirSlotsAndHeldByThePad)
{
    CTouchControls::CreateWidgets();
    for (int32_t id : {80, 86, 103, 104, 182})
        EXPECT_STREQ(CTouchControls::widgets[id]->GetTypeTag(), "InfoFrame") << id;
    EXPECT_STREQ(CTouchControls::widgets[160]->GetTypeTag(), "PlayerInfo");
    EXPECT_STREQ(CTouchControls::widgets[161]->GetTypeTag(), "Radar");
    EXPECT_EQ(CTouchControls::widgets[160]->actionId, 14);
    EXPECT_EQ(CTouchControls::widgets[161]->actionId, 17);
    EXPECT_NE(CTouchControls::widgets[161]->glow, nullptr);
    // The pad holds its pointer under another type, so it is brought to the base class before the
    // two are compared.
    EXPECT_EQ(static_cast<CTouchWidget*>(CControlPad::hudWidget), CTouchControls::widgets[160]);
    // Deleting has to clear the pad's pointer as well, or it would point at a freed panel.
    // TearDown calls this a second time, so it must also cope with widgets that are already gone.
    CTouchControls::DeleteAllWidgets();
    EXPECT_EQ(CControlPad::hudWidget, nullptr);
}

} // namespace
