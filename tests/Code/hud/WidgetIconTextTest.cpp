#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/hud/TextRenderer.h"
#include "testkit/Im2DRecording.h"
#include "tests/Code/hud/WidgetFixture.h"

namespace {

// A widget that records the tokens it is asked to draw.
class TokenWidget : public testkit::FakeTouchWidget {
public:
    void DrawInlineIcon(const char* token, uint8_t, float, float, float) override { tokens.push_back(token); }
    std::vector<std::string> tokens;
};

class WidgetIconTextTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        savedColour = CTextRenderer::drawing.colour;
        CTextRenderer::drawing.colour = CColourRgba(255, 255, 255, 255);
        for (int32_t id : {1, 2, 5, 31, 34, 158, 167, 168})
            tokenWidgets[id] = Place(id, new TokenWidget);
    }
    void TearDown() override
    {
        CTextRenderer::drawing.colour = savedColour;
        WidgetFixture::TearDown();
    }
    // The widget id whose icon a text draws, -1 for none (and fails when more than one draws).
    int32_t DrawnBy(const char* text)
    {
        int32_t found = -1, count = 0;
        for (TokenWidget*& w : tokenWidgets)
            if (w)
                w->tokens.clear();
        CTouchControls::DrawWidgetIconInText(text, 200, 10.0f, 20.0f, 18.0f);
        for (int32_t id = 0; id < CTouchControls::kWidgetSlots; ++id) {
            if (tokenWidgets[id] && !tokenWidgets[id]->tokens.empty()) {
                found = id;
                count += static_cast<int32_t>(tokenWidgets[id]->tokens.size());
            }
        }
        EXPECT_LE(count, 1) << text;
        return found;
    }
    TokenWidget* tokenWidgets[CTouchControls::kWidgetSlots] = {};
    CColourRgba savedColour;
};

// The token runs from the first "widget" (exact case) to the next '~' and is compared without case.
TEST_F(WidgetIconTextTest, TokenCaseAndBounds)
{
    struct Case {
        const char* text;
        int32_t widget;
    };
    const Case cases[] = {
        {"~m~~widget_attack~ to hit", 1},
        {"~m~~widget_ATTACK~", 1},
        {"~m~~WIDGET_attack~", -1},
        {"~m~ press widget_Attack~ now", 1},
        {"~m~~widget_attack", -1},          // no closing tilde
        {"~m~~widget_attacks~", -1},        // unknown
        {"~m~~widget_phone~", -1},          // no widget 8
        {"~m~ nothing here", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DrawnBy(c.text), c.widget) << c.text;
    DrawnBy("~m~~widget_ATTACK~");
    EXPECT_EQ(tokenWidgets[1]->tokens.front(), "widget_ATTACK") << "the widget gets the token as written";
    CTouchControls::DrawWidgetIconInText(nullptr, 255, 0.0f, 0.0f, 18.0f);
}

// The black shadow and outline copies of a line draw no icons.
TEST_F(WidgetIconTextTest, ShadowCopyDrawsNothing)
{
    CTextRenderer::drawing.colour = CColourRgba(0, 0, 0, 255);
    EXPECT_EQ(DrawnBy("~m~~widget_attack~"), -1);
    CTextRenderer::drawing.colour = CColourRgba(0, 0, 1, 255);
    EXPECT_EQ(DrawnBy("~m~~widget_attack~"), 1);
}

// A token longer than its buffer is cut there and matches nothing; nothing is written past the buffer.
TEST_F(WidgetIconTextTest, OverlongTokenIsCutAndUnknown)
{
    std::string text = "~m~~widget_attack" + std::string(400, 'x') + "~";
    EXPECT_EQ(DrawnBy(text.c_str()), -1);
    text = "~m~~widget_attack~" + std::string(400, 'x');
    EXPECT_EQ(DrawnBy(text.c_str()), 1);
}

// The set-dependent tokens follow the control scheme and the steering buttons.
TEST_F(WidgetIconTextTest, SetDependentTokens)
{
    struct Case {
        int32_t scheme;
        const char* text;
        int32_t widget;
    };
    for (const Case& c : {Case{1, "~m~~widget_accelerate~", 158}, Case{0, "~m~~widget_accelerate~", 2},
                          Case{1, "~m~~widget_sprint~", 168}, Case{0, "~m~~widget_sprint~", 31},
                          Case{1, "~m~~widget_button_swim~", 168}, Case{0, "~m~~widget_button_swim~", 34},
                          Case{0, "~m~~widget_vehicle_steer_left~", 5}}) {
        CMobileSettings::rows[schemeRow].value = c.scheme;
        EXPECT_EQ(DrawnBy(c.text), c.widget) << c.scheme << " " << c.text;
    }
    CTouchControls::DeleteWidget(5);
    tokenWidgets[5] = nullptr;
    EXPECT_EQ(DrawnBy("~m~~widget_vehicle_steer_left~"), 167) << "without steering buttons the Move widget";
    EXPECT_EQ(DrawnBy("~m~~widget_vehicle_steer_right~"), 167);

    // The real Move widget draws the device's icon for PED_MOVE_X, variant 1 for the left.
    CTouchControls::DeleteWidget(167);
    tokenWidgets[167] = nullptr;
    Place(167, new CTouchMoveRegion("hud_circle", {100.0f, 300.0f, 60.0f, 60.0f}));
    IconDevice& keys = UseDevice(2);
    CTouchControls::DrawWidgetIconInText("~m~~widget_vehicle_steer_left~", 255, 1.0f, 2.0f, 18.0f);
    ASSERT_EQ(keys.icons.size(), 1u);
    EXPECT_EQ(keys.icons[0].action, 30);
    EXPECT_EQ(keys.icons[0].variant, 1);
}

// Named tokens draw the device's key when it binds the action, device tokens always ask the device.
TEST_F(WidgetIconTextTest, NamedAndDeviceActionTokens)
{
    testkit::Im2DRecording recording;
    CTouchControls::DrawWidgetIconInText("~m~~widget_explicit_jump~", 255, 1.0f, 2.0f, 18.0f);
    EXPECT_TRUE(recording.Draws().empty()) << "no device handler: nothing";

    IconDevice& keys = UseDevice(2);
    keys.bound.insert(1);
    CTouchControls::DrawWidgetIconInText("~m~~widget_explicit_punch~", 255, 1.0f, 2.0f, 18.0f);
    CTouchControls::DrawWidgetIconInText("~m~~WIDGET_explicit_nvg~", 255, 1.0f, 2.0f, 18.0f);
    CTouchControls::DrawWidgetIconInText("~m~~widget_explicit_nvg~", 255, 1.0f, 2.0f, 18.0f);
    CTouchControls::DrawWidgetIconInText("~m~~widget_explicit_jump~", 255, 5.0f, 6.0f, 20.0f);
    CTouchControls::DrawWidgetIconInText("~m~~widget_explicit_bicycle~", 255, 5.0f, 6.0f, 20.0f);
    ASSERT_EQ(keys.icons.size(), 3u);
    EXPECT_EQ(keys.icons[0].action, 1) << "the key's icon instead of \"punch\"";
    EXPECT_EQ(keys.icons[1].action, 1) << "named tokens compare without case";
    EXPECT_EQ(keys.icons[2].action, 3);
    EXPECT_FLOAT_EQ(keys.icons[2].size, 20.0f);
    EXPECT_EQ(recording.Draws().size(), 1u) << "the bicycle's action is not bound: its texture is drawn";
    EXPECT_EQ(DrawnBy("~m~~widget_attack~"), 1) << "widget tokens still go to the widget";
}

} // namespace
