#pragma once
#include <cstdint>

#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TouchWidget.h"

// Single-job widgets: the attack and rocket buttons, the basketball shot and jump, the arcade joystick, the hybrid
// drive pedal, the touch area on the player's character and the horse-race results panel.

// The attack button (widget 1): the icon of the player's current weapon.
class CTouchAttackButton : public CTouchButton {
public:
    CTouchAttackButton(const char* textureName, const CLayoutPosition& layout);
    ~CTouchAttackButton() override = default;
    const char* GetTypeTag() const override { return "BTN ATK"; }
    void Update() override;

    // The icon of a weapon type.
    static const char* WeaponIcon(int32_t type);
};

class CTouchRocketButton : public CTouchButton {
public:
    CTouchRocketButton(const char* textureName, const CLayoutPosition& layout);
    ~CTouchRocketButton() override = default;
    const char* GetTypeTag() const override { return "RKT"; }
    void Update() override { CTouchButton::Update(); }
};

// The basketball shot (widget 87): tinted by how long it has been held against the shooting skill's sweet spot.
class CTouchBasketballShootButton : public CTouchButton {
public:
    CTouchBasketballShootButton(const char* textureName, const CLayoutPosition& layout);
    ~CTouchBasketballShootButton() override = default;
    const char* GetTypeTag() const override { return "Basketball Shoot"; }
    void Update() override;

    inline static float chargeTime = 0.0f;
};

// The basketball jump area (widget 169): touched from the touch's begin on it until that touch ends.
class CTouchBasketballJumpRegion : public CTouchRegion {
public:
    explicit CTouchBasketballJumpRegion(const CLayoutPosition& layout);
    ~CTouchBasketballJumpRegion() override = default;
    const char* GetTypeTag() const override { return "BB Jump"; }
    bool IsTouched(CVec2* out) override;
    void OnTouchBegin() override;
    void Update() override;

    uint8_t touchHeld = 0;
};

// The arcade joystick (widget 40): a 3 x 3 cell sheet; the cell follows the finger's drag from where it began.
class CTouchArcadeJoystick : public CTouchRegion {
public:
    CTouchArcadeJoystick(const char* textureName, const CLayoutPosition& layout);
    ~CTouchArcadeJoystick() override = default;
    const char* GetTypeTag() const override { return "STICK"; }
    void Draw() override;
    void GetDrag(float* outX, float* outY) override;
    void SetValue(float v) override;
    void Update() override;

    int32_t stickColumn = 1;
    int32_t stickRow = 1;
};

// The hybrid drive pedal of control scheme 1 (widget 158): accelerates while held; a double tap at a standstill
// holds both pedals.
class CTouchDriveHybridRegion : public CTouchRegion {
public:
    explicit CTouchDriveHybridRegion(const CLayoutPosition& layout);
    ~CTouchDriveHybridRegion() override;
    const char* GetTypeTag() const override { return "Drive Hybrid"; }
    void Draw() override;
    bool IsTouched(CVec2* out) override;
    void Update() override;

    int32_t driveLevel = 0;
    CScreenSprite gradientSprite;
    CScreenSprite pedalSprite;
};

// The touch area that follows the player's character (widget 157): a single tap answers yes, a double tap no.
class CTouchResponseRegion : public CTouchRegion {
public:
    explicit CTouchResponseRegion(const CLayoutPosition& layout);
    ~CTouchResponseRegion() override = default;
    const char* GetTypeTag() const override { return "Response"; }
    void Draw() override {}
    void Update() override;

    uint8_t singleTap = 0;
    uint8_t doubleTap = 0;

    inline static uint8_t tapPending = 0;
    inline static uint8_t singlePending = 0;
    inline static float tapTimer = 0.0f;
};

// The horse-race results panel (widget 179): a header, five finishers and a footer.
class CTouchHorseResults : public CTouchWidget {
public:
    struct ResultRow {
        char key[128];
        char text2[128];
        int32_t rowValue, rowValue2, rowValue3;
    };
    explicit CTouchHorseResults(const CLayoutPosition& layout);
    ~CTouchHorseResults() override = default;
    const char* GetTypeTag() const override { return "Horse Results"; }
    void Draw() override;
    void SetResultRow(int32_t row, int32_t value, int32_t value2, int32_t value3, const char* key,
                      const char* text2) override;
    void Update() override;

    // Every row has a key that is neither empty nor "DUMMY".
    bool RowsComplete() const;

    ResultRow resultRows[7] = {};
};
