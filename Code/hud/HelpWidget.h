#pragma once
#include <cstdint>

#include "Code/hud/TouchWidget.h"

// One queued help text or statistics notice; an empty text marks a free record.
struct HelpMessage {
    uint16_t messageText[400];
    float duration;        // seconds fully shown
    uint16_t statId;       // 0 for a help text
    float statChange;
    float statMaximum;
    int32_t actionCode;    // the action that ends the message early; 0 none
};

// The help box (widget 162): up to ten help texts and statistics notices shown one at a time with fades, a sound
// as each comes up, tap to skip and early ending once the player does what the text explains. It draws nothing in
// the widget passes; the HUD's late pass runs Process.
class CHelpWidget : public CTouchWidget {
public:
    enum State : int32_t { HelpIdle, HelpFadeIn, HelpShowing, HelpFadeToNext, HelpFadeInNext, HelpFadeOut };
    static constexpr int32_t kWidgetId = 162;
    static constexpr int32_t kMessages = 10;
    static constexpr int32_t kTextChars = 400;
    static constexpr float kFadeSeconds = 0.325f;
    static constexpr float kShortSeconds = 5.0f;
    static constexpr float kLongSeconds = 9.0f;
    static constexpr float kEndingSeconds = 0.125f;

    CHelpWidget(const char* textureName, const CLayoutPosition& layout);
    ~CHelpWidget() override;
    const char* GetTypeTag() const override { return "Help"; }
    void Draw() override {}
    void Update() override;
    void DrawDebug() override;

    void AddMessage(const uint16_t* text, bool isLong, int32_t statId, int32_t actionCode, float statChange,
                    float statMaximum);
    bool IsQueued(const uint16_t* text) const;
    int32_t CountMessages() const;
    void Clear(bool immediate);
    // Record 0 ends with its closing fade (as Clear(false) ends it); a queued record is emptied and the ones behind
    // it move up.
    void ClearRecord(int32_t index);
    void Process();
    // Every queued message explaining the action is shown 5 s in all; nothing without a help widget.
    static void NotifyAction(int32_t actionCode);
    // An activity panel occupies the screen: the box goes to its panel place.
    static bool IsPanelLayout();
    // The widget in slot 162, or null.
    static CHelpWidget* InSlot();
    // Sets the text renderer to the help text's typeface and scale (scale 1 without a help widget), for measuring.
    static void ApplyMeasureStyle();

    // The one live help widget, or null.
    inline static CHelpWidget* live = nullptr;

    float textAlpha = 0.0f;
    float boxAlpha = 0.0f;
    float stateTime = 0.0f;
    int32_t state = HelpIdle;
    float lineUnit = 0.0f;
    float boxHeight = 0.0f;
    CWidgetRect textArea{1000000.0f, -1000000.0f, -1000000.0f, 1000000.0f};
    HelpMessage messages[kMessages] = {};

private:
    // One step of the state machine; with height conditions a fade ends only once the box had its height.
    void Step(float dt, bool heightReady, bool boxGone);
    void ShiftQueue();
    void DrawStandard();
    void DrawPanel();
    // The notice line of record 0 at (x, y): its statistic's name, gauge and sign.
    void DrawNotice(bool panel, float x, float y, float innerCentreY);
    static void TextStyle(float alpha, float scale);
    float BaseScale() const;
};
