#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Code/Core/AppEvents.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameApp.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/input/ActionBindings.h"
#include "Code/input/ControlPad.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/SgCamera.h"
#include "Code/script/ScriptEngine.h"
#include "OS/OsInput.h"
#include "OS/OsThread.h"
#include "testkit/Im2DRecording.h"
#include "testkit/SceneDevice.h"
#include "testkit/SceneEngine.h"
#include "testkit/TempFolders.h"
#include "tests/Code/hud/FixedTextScreen.h"
#include "tests/Code/hud/KeyedTexts.h"

namespace {

// A queued text line: its text and head.
struct QueuedLine {
    std::u16string text;
    CQueuedLine head;
};

// The queued lines that are not shadow or outline copies.
std::vector<QueuedLine> QueuedLines()
{
    std::vector<QueuedLine> out;
    int32_t pos = 0;
    while (pos + static_cast<int32_t>(sizeof(CQueuedLine)) <= CTextRenderer::queueWrite) {
        QueuedLine q;
        std::memcpy(&q.head, CTextRenderer::glyphQueue + pos, sizeof q.head);
        q.text = reinterpret_cast<const char16_t*>(CTextRenderer::glyphQueue + pos + sizeof q.head);
        pos += static_cast<int32_t>(sizeof q.head) + static_cast<int32_t>((q.text.size() + 1) * 2);
        pos = (pos + 3) & ~3;
        if (q.head.copy == 0)
            out.push_back(q);
    }
    return out;
}

bool Same(CColourRgba a, CColourRgba b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// An untextured rectangle draw: its colour and extent.
struct Rect {
    CColourRgba colour;
    float x1, y1, x2, y2;
};

// A 640 x 448 screen with 10-unit glyphs and a few texts, a main camera on a counting device, the 2D calls recorded
// and a user folder for mission packs.
class MessageScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.Install();
        screen.Set();
        CTextRenderer::queueWrite = 0;
        CTextRenderer::queueSlot = -1;
        scene = std::make_unique<testkit::SceneEngineScope>();
        device = std::make_unique<testkit::SceneDevice>();
        CGameApp::mainCamera = SgCameraCreate();
        recording = std::make_unique<testkit::Im2DRecording>();
        CScriptEngine::activeMissionPack = 0;
        CFrameClock::userPause = 0;
        OsInputReset();
    }
    void TearDown() override
    {
        recording.reset();
        if (CGameApp::mainCamera)
            DestroyCamera(CGameApp::mainCamera);
        CGameApp::mainCamera = nullptr;
        device.reset();
        scene.reset();
        OsInputReset();
        g_appWindow.quitRequested.store(0);
        CScriptEngine::activeMissionPack = 0;
        CFrameClock::userPause = 0;
        CTextRenderer::queueWrite = 0;
        CTextRenderer::queueSlot = -1;
        CTextRenderer::SetOutlineSize(0);
        CTextRenderer::SetShadowOffset(0);
        CTextRenderer::SetAlignment(1);
        CTextRenderer::SetWrapLimit(640.0f);
        screen.Restore();
    }

    // The untextured rectangles drawn, in order.
    std::vector<Rect> Rects() const
    {
        std::vector<Rect> out;
        for (const testkit::Im2DCall* call : recording->Draws()) {
            if (call->kind != testkit::Im2DCall::Primitive || call->vertices.size() != 4)
                continue;
            const testkit::Im2DVertex& a = call->vertices[0];
            const testkit::Im2DVertex& d = call->vertices[3];
            out.push_back({CColourRgba(a.r, a.g, a.b, a.a), std::min(a.x, d.x), std::min(a.y, d.y), std::max(a.x, d.x),
                           std::max(a.y, d.y)});
        }
        return out;
    }
    // The glyph corners drawn (flushed batches and what is still in the batch).
    std::vector<CScreenVertex> Glyphs() const
    {
        std::vector<CScreenVertex> out(CScreenSprite::batchVertices,
                                       CScreenSprite::batchVertices + CScreenSprite::quadVertexCount);
        for (const testkit::Im2DCall& call : recording->calls)
            if (call.kind == testkit::Im2DCall::Indexed)
                for (const testkit::Im2DVertex& v : call.vertices)
                    out.push_back({v.x, v.y, v.z, v.recipW, CColourRgba(v.r, v.g, v.b, v.a), v.u, v.v});
        return out;
    }
    // Opaque black rectangles over the whole screen (the frame's own start sizes the screen to the device's).
    int32_t FullScreenBlacks() const
    {
        int32_t n = 0;
        for (const Rect& r : Rects())
            n += Same(r.colour, {0, 0, 0, 255}) && r.x1 == 0.0f && r.y1 == 0.0f &&
                 ((r.x2 == 640.0f && r.y2 == 448.0f) || (r.x2 == static_cast<float>(renderWidth) &&
                                                         r.y2 == static_cast<float>(renderHeight)));
        return n;
    }

    testkit::TempFolders folders;
    FixedTextScreen screen;
    KeyedTexts texts{{{"NO_PAK", "NO PACK"}, {"LOADCOL", "LOADING"}, {"TITLE", "HELP"}, {"BODY", "SOME WORDS"}}};
    std::unique_ptr<testkit::SceneEngineScope> scene;
    std::unique_ptr<testkit::SceneDevice> device;
    std::unique_ptr<testkit::Im2DRecording> recording;
};

TEST_F(MessageScreenTest, TheMessageIsCentredAndClearsTheScreenOnlyWhenAsked)
{
    struct Case {
        bool clear, begun, refuse;
        bool drawn;
        int32_t begins, blacks;
    };
    const Case cases[] = {
        {true, false, false, true, 1, 2},
        {false, false, false, true, 1, 0},
        {false, true, false, true, 0, 0},    // the caller's frame: no camera begin of its own
        {true, false, true, false, 1, 0},    // the camera cannot begin: nothing is drawn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clear << c.begun << c.refuse);
        recording->Clear();
        CScreenSprite::quadVertexCount = CScreenSprite::quadIndexCount = 0;
        device->refuseBeginUpdate = c.refuse;
        const int32_t begins = device->beginUpdateCalls;
        EXPECT_EQ(CFrontEndOptions::ShowMessageScreen("LOADCOL", c.clear, c.begun), c.drawn);
        EXPECT_EQ(device->beginUpdateCalls - begins, c.begins);
        EXPECT_EQ(device->showCalls, 0) << "the caller presents";
        EXPECT_EQ(FullScreenBlacks(), c.blacks);
        const std::vector<CScreenVertex> glyphs = Glyphs();
        if (!c.drawn) {
            EXPECT_TRUE(recording->Draws().empty());
            continue;
        }
        // "LOADING": 7 glyphs 5.4 units apart on one 18-unit line, centred on (320, 224); drawn at once.
        ASSERT_FALSE(glyphs.empty());
        float minX = 1e9f, minY = 1e9f;
        for (const CScreenVertex& v : glyphs) {
            minX = std::min(minX, v.x);
            minY = std::min(minY, v.y);
        }
        EXPECT_NEAR(minX, 320.0f - 7 * 5.4f / 2.0f, 0.01f);
        EXPECT_NEAR(minY, 224.0f - 9.0f, 0.01f);
        EXPECT_EQ(CTextRenderer::queueWrite, 0);
        if (c.begun)
            continue;
        SgCameraEndUpdate(CGameApp::mainCamera);
    }
    device->refuseBeginUpdate = false;
}

TEST_F(MessageScreenTest, APackWithoutItsTextWaitsForReturnThenIsDropped)
{
    folders.WriteUser("MPACK/MPACK2/SCR.SCM", std::string("script"));
    CScriptEngine::activeMissionPack = 2;
    std::vector<uint8_t> pausedAtShow;
    device->onShow = [&] {
        pausedAtShow.push_back(CFrameClock::userPause);
        if (device->showCalls == 3)
            OsKeyboardInjectKey('\r');   // Return: platform key 53, seen from the next pass on
    };

    EXPECT_FALSE(CFrontEndOptions::CheckMissionPack());

    // Four frames: three before the key and the one in which it went down, each a black screen with the message.
    EXPECT_EQ(device->showCalls, 4);
    EXPECT_EQ(pausedAtShow, (std::vector<uint8_t>{1, 1, 1, 1}));
    EXPECT_EQ(FullScreenBlacks(), 8);
    EXPECT_EQ(CScriptEngine::activeMissionPack, 0);
    EXPECT_EQ(CFrameClock::userPause, 0);

    // With both files the pack stays and nothing is shown.
    folders.WriteUser("MPACK/MPACK2/TEXT.KTF", std::string("text"));
    CScriptEngine::activeMissionPack = 2;
    device->onShow = nullptr;
    EXPECT_TRUE(CFrontEndOptions::CheckMissionPack());
    EXPECT_EQ(device->showCalls, 4);
    EXPECT_EQ(CScriptEngine::activeMissionPack, 2);
}

TEST_F(MessageScreenTest, ThePadsConfirmButtonEndsTheWaitToo)
{
    // Sprint on the Z key fills the pad's confirm button word while the player is on foot.
    CActionBinding saved[CActionBindings::kActionCount][CActionBindings::kSlotCount];
    std::memcpy(saved, CActionBindings::bindings, sizeof saved);
    std::memset(&CActionBindings::bindings[CActionBindings::PED_SPRINT][0], 0, sizeof(CActionBinding));
    CActionBindings::bindings[CActionBindings::PED_SPRINT][0].code = 'Z';
    CScriptEngine::activeMissionPack = 7;
    device->onShow = [&] {
        if (device->showCalls == 2)
            OsKeyboardHardwareKey(55, 1, 'z');
    };
    EXPECT_FALSE(CFrontEndOptions::CheckMissionPack());
    EXPECT_EQ(device->showCalls, 3);
    EXPECT_EQ(CScriptEngine::activeMissionPack, 0);
    std::memcpy(CActionBindings::bindings, saved, sizeof saved);
    CControlPad::ForPlayer(0)->keyboardSource = CPadInputState{};
    CControlPad::ForPlayer(0)->currentState = CControlPad::ForPlayer(0)->previousState = CPadInputState{};
}

TEST_F(MessageScreenTest, AQuitEndsTheWaitAndABootWithoutAPackShowsNothing)
{
    // The application is closing: the wait ends after one frame and the pack is dropped.
    CScriptEngine::activeMissionPack = 5;
    device->onShow = [] { g_appWindow.quitRequested.store(1); };
    EXPECT_FALSE(CFrontEndOptions::CheckMissionPack());
    EXPECT_EQ(device->showCalls, 1);
    EXPECT_EQ(CScriptEngine::activeMissionPack, 0);
    g_appWindow.quitRequested.store(0);
    device->onShow = nullptr;

    // No pack: the text table never asks, so "NO_PAK" never shows (the keyed texts are put aside meanwhile).
    CTextKeyRow* rows = CTextTable::mainRows;
    const uint32_t rowCount = CTextTable::mainRowCount;
    CTextTable::mainRows = nullptr;
    CTextTable::mainRowCount = 0;
    CTextTable::LoadLanguage(false);
    CTextTable::Unload(false);
    CTextTable::mainRows = rows;
    CTextTable::mainRowCount = rowCount;
    EXPECT_EQ(device->showCalls, 1);
}

TEST_F(MessageScreenTest, TitledBoxesFillWhenAskedAndPutTheirTitleAboveTheTopLeftCorner)
{
    // A 1280 x 896 screen: twice the layout screen both ways.
    renderWidth = 1280;
    renderHeight = 896;
    struct Case {
        const char* title;
        int32_t greyOffset;
        bool fill;
        uint8_t grey;
    };
    const Case cases[] = {
        {"TITLE", 0, true, 225}, {"TITLE", 120, false, 105}, {"TITLE", 230, true, 251},   // byte arithmetic
        {"", 0, true, 0},        {nullptr, 0, true, 0},
    };
    const CScreenRect rect{100.0f, 300.0f, 400.0f, 200.0f};   // bottom edge first, as the menu boxes give it
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.title ? c.title : "null") << c.greyOffset << c.fill);
        recording->Clear();
        CTextRenderer::queueWrite = 0;
        CFrontEndOptions::DrawTitledPanel(rect, c.title, c.greyOffset, {1, 2, 3, 190}, c.fill);
        const std::vector<Rect> rects = Rects();
        ASSERT_EQ(rects.size(), c.fill ? 1u : 0u);
        if (c.fill) {
            EXPECT_TRUE(Same(rects[0].colour, {1, 2, 3, 190}));
            EXPECT_EQ(rects[0].x1, 100.0f);
            EXPECT_EQ(rects[0].y1, 200.0f);
            EXPECT_EQ(rects[0].x2, 400.0f);
            EXPECT_EQ(rects[0].y2, 300.0f);
        }
        const std::vector<QueuedLine> lines = QueuedLines();
        if (!c.title || !c.title[0]) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, u"HELP");
        EXPECT_FLOAT_EQ(lines[0].head.x, 100.0f + 20.0f);
        EXPECT_FLOAT_EQ(lines[0].head.y, 200.0f - 32.0f);
        EXPECT_FLOAT_EQ(lines[0].head.scaleY, 2.8f);
        EXPECT_TRUE(Same(lines[0].head.colour, {c.grey, c.grey, c.grey, 255}));
        EXPECT_EQ(lines[0].head.outlineSize, 2);
        EXPECT_EQ(lines[0].head.fontSlot, 0);
        EXPECT_FLOAT_EQ(CTextRenderer::wrapLimit, 400.0f);
    }

    // The framed text boxes of the text renderer: the fill alone.
    recording->Clear();
    CTextRenderer::queueWrite = 0;
    CFrontEndOptions::DrawTextBox(rect, {9, 9, 9, 99}, true);
    ASSERT_EQ(Rects().size(), 1u);
    EXPECT_TRUE(Same(Rects()[0].colour, {9, 9, 9, 99}));
    EXPECT_TRUE(QueuedLines().empty());
}

TEST_F(MessageScreenTest, TheHelpBoxUsesTheUnscaledValuesOnA448PixelScreen)
{
    // Centred body "SOME WORDS" (54 units) in a half width of 50: the centre width 30 wraps it into two lines.
    CFrontEndOptions::DrawHelpBox("TITLE", "BODY", 0, 320.0f, 100.0f, 50.0f);
    const std::vector<Rect> rects = Rects();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_TRUE(Same(rects[0].colour, {0, 0, 0, 190}));
    // The text box x - (30 / 2 + 4) .. x + 19, y - 4 .. y + 4 + 2 x 18, moved left by 4 and down by exactly 22.
    EXPECT_EQ(rects[0].x1, 297.0f);
    EXPECT_EQ(rects[0].x2, 339.0f);
    EXPECT_EQ(rects[0].y1, 96.0f);
    EXPECT_EQ(rects[0].y2, 162.0f);

    // The title (drawn when the body's typeface took over the queue): grey 225 from the box's left + 20, 16 above.
    float titleX = 1e9f, titleY = 1e9f;
    for (const CScreenVertex& v : Glyphs())
        if (Same(v.colour, {225, 225, 225, 255})) {
            titleX = std::min(titleX, v.x);
            titleY = std::min(titleY, v.y);
        }
    EXPECT_NEAR(titleX, 297.0f + 20.0f, 0.01f);
    EXPECT_NEAR(titleY, 96.0f - 16.0f, 0.01f);

    // The body: typeface 1 at exactly 1.0, HUD colour 3, 15 below y.
    const std::vector<QueuedLine> lines = QueuedLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, u"SOME ");
    EXPECT_EQ(lines[1].text, u"WORDS");
    for (const QueuedLine& line : lines) {
        EXPECT_EQ(line.head.scaleY, 1.0f);
        EXPECT_EQ(line.head.fontSlot, 1);
        EXPECT_TRUE(Same(line.head.colour, CHudColours::GetColour(3)));
    }
    EXPECT_EQ(lines[0].head.y, 115.0f);
    EXPECT_EQ(lines[1].head.y, 133.0f);
    EXPECT_EQ(CTextRenderer::shadowOffset, 2);

    // No title and no body key: only the box, 22 below the empty text's box.
    recording->Clear();
    CTextRenderer::queueWrite = 0;
    CFrontEndOptions::DrawHelpBox("", "", 1, 50.0f, 60.0f, 100.0f);
    ASSERT_EQ(Rects().size(), 1u);
    EXPECT_EQ(Rects()[0].y2, 60.0f + 4.0f + 22.0f);
    EXPECT_TRUE(QueuedLines().empty());
}

TEST_F(MessageScreenTest, AStartFailureShowsUntilReturnATapOrAQuit)
{
    // Each way to end the message: after the third frame's show the player acts, seen from the next pass on (a quit
    // ends the wait before that pass draws).
    struct Case {
        const char* name;
        std::function<void()> act;
        int32_t frames;
    };
    const Case cases[] = {
        {"Return", [] { OsKeyboardInjectKey('\r'); }, 4},
        {"a tap", [] { OsTouchEvent(2, 100.0f, 100.0f, OsSystemUptime(), 0.0f); }, 4},
        {"a quit", [] { g_appWindow.quitRequested.store(1); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OsInputReset();
        OsTouchIdleUpdate(0.016);   // the raw touch slots are free from the second refresh on
        recording->Clear();
        const int32_t shows = device->showCalls;
        device->onShow = [&] {
            if (device->showCalls - shows == 3)
                c.act();
            if (device->showCalls - shows == 300)
                g_appWindow.quitRequested.store(1);   // a guard against a wait that would never end
        };
        CFrontEndOptions::ShowStartFailure("number plates: texture \"platecharset\" is missing; game stage 1 stops");
        EXPECT_EQ(device->showCalls - shows, c.frames);
        EXPECT_FALSE(Glyphs().empty()) << "the cause is written on the screen";
        g_appWindow.quitRequested.store(0);
    }
    device->onShow = nullptr;
}

} // namespace
