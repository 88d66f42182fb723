#pragma once
#include <cstdint>

#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TouchWidget.h"

class CPedEntity;
class CPlayerRecord;

// A labelled box with an optional value that the mission script fills (widgets 80-86, 103, 104, 182). It shows
// only while the script sets it at least every other frame.
class CInfoFrameWidget : public CTouchWidget {
public:
    explicit CInfoFrameWidget(const CLayoutPosition& layout);
    ~CInfoFrameWidget() override;
    const char* GetTypeTag() const override { return "InfoFrame"; }
    void Draw() override;
    void SetInfoText(const char* key, bool show, bool percent, bool time, bool number, int32_t style,
                     float v) override;
    void Update() override;

    // The value part as drawn: minutes and seconds, a percentage or the plain number.
    void FormatValue(char* out, int32_t size) const;
    // True when some InfoFrame is enabled.
    static bool AnyEnabled();

    CInfoFrameWidget* prevFrame = nullptr;
    CInfoFrameWidget* nextFrame = nullptr;
    char label[12] = {};
    int32_t infoValue = 0;
    uint8_t showValue = 0;
    uint8_t asPercent = 0;
    uint8_t asTime = 0;
    uint8_t asNumber = 0;
    int32_t valueStyle = 0;

    inline static CInfoFrameWidget* firstFrame = nullptr;
    inline static CInfoFrameWidget* lastFrame = nullptr;
};

// The player panel (widget 160): clock, money, health, armour and breath bars, the current weapon's icon and
// ammunition, and the wanted stars. Only its weapon box takes touches; swipes on it change weapon.
class CPlayerInfoWidget : public CTouchWidget {
public:
    static constexpr int32_t kWidgetId = 160;

    explicit CPlayerInfoWidget(const CLayoutPosition& layout);
    ~CPlayerInfoWidget() override;
    const char* GetTypeTag() const override { return "PlayerInfo"; }
    bool HitTest(CVec2 point, bool expanded) const override;
    void DrawInlineIcon(const char* token, uint8_t alpha, float x, float y, float size) override;
    void Draw() override;
    bool IsLongPressed() override { return holdTime >= longPressTime; }
    bool IsSwipedLeft() override;
    bool IsSwipedRight() override;
    void Update() override;

    static bool IsPanelVisible(const CPlayerInfoWidget* widget);
    static void DrawWeaponIcon(const CPedEntity* ped, const CWidgetRect& box, uint8_t alpha);
    // Whether the player may cycle weapons now; the swipe arrows are red when not.
    static bool WeaponCyclingAvailable();
    // The ammunition text of a weapon; false when none is shown.
    static bool FormatAmmo(const CPedEntity* ped, char* out, int32_t size);
    // The on phase of the HUD's 350 ms blink.
    static bool BlinkOn(uint32_t gameMs) { return gameMs % 350 > 150; }
    // The health bar shows this frame.
    static bool HealthBarShown(float health, int32_t flashingItem, uint32_t gameMs);

    // How wanted star i looks: not drawn, full, dimmed or an empty slot.
    enum StarLook { StarNone, StarFull, StarDimmed, StarEmpty };
    static StarLook WantedStar(int32_t i, int32_t level, int32_t remembered, uint32_t changeTime, uint32_t gameMs);

    int32_t lastWantedLevel = 0;
    int32_t lastBreathTime = 0;
    CWidgetRect infoBox{0.0f, 0.0f, 0.0f, 0.0f};
    float leftArrowTime = 0.0f;
    float rightArrowTime = 0.0f;
    CScreenSprite arrowSprite;
    uint8_t compact = 0;

private:
    void DrawArrows(uint8_t alpha);
    void DrawClockAndMoney(uint8_t alpha);
    // Health and armour bars of a player, moved down by shift; the breath bar with the current player's.
    void DrawBars(const CPedEntity* ped, const CPlayerRecord& player, float shift, uint8_t alpha);
    void DrawAmmo(const CPedEntity* ped, const CWidgetRect& box, uint8_t alpha);
    void DrawWantedStars(uint8_t alpha);
};

// The touch area over the radar (widget 161); a long press opens the map.
class CRadarWidget : public CTouchWidget {
public:
    explicit CRadarWidget(const CLayoutPosition& layout);
    const char* GetTypeTag() const override { return "Radar"; }
    bool IsLongPressed() override;
    void Update() override;
};
