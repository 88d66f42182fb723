#pragma once
#include <cstdint>

#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TouchWidget.h"

// The round replay button (widget 159). While screen recording is on, a first tap flashes it white for a frame
// and arms it (for every instance), a second tap pauses the game for one frame. A tap while the game is paused only
// ends the pause.
class CReplayWidget : public CTouchWidget {
public:
    static constexpr int32_t kWidgetId = 159;
    static constexpr int32_t kAction = 108;

    explicit CReplayWidget(const CLayoutPosition& layout);
    ~CReplayWidget() override;
    const char* GetTypeTag() const override { return "Replay"; }
    void Draw() override;
    void OnTouchEnd() override;
    void Update() override;

    CScreenSprite secondSprite;
    uint8_t hidden[2] = {0, 0};
    uint8_t pausedGame = 0;
    uint8_t flashing = 0;
    uint8_t textureSwapped = 0;
    uint32_t tapTime = 0;   // platform ms of the first tap

    inline static uint8_t replayArmed = 0;

private:
    bool Hidden() const { return hidden[0] != 0 || hidden[1] != 0; }
};
