#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/Core/Vec3.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TouchWidget.h"

// Buttons that follow the game situation: their texture, layout position, flags or action change as it does.

// The vehicle part toggle (widget 13): "menu_up" or "menu_down" from its value and the vehicle model.
class CTouchAutoHydraulicsButton : public CTouchButton {
public:
    CTouchAutoHydraulicsButton(const char* textureName, const CLayoutPosition& layout);
    ~CTouchAutoHydraulicsButton() override = default;
    const char* GetTypeTag() const override { return "Auto Hydraulics"; }
    void Update() override;

    uint8_t wasOnMission = 0;
};

// The vehicle look buttons (16, 17): placed by the steering mode, answered by the device when it binds them.
class CTouchVehicleLookButton : public CTouchButton {
public:
    CTouchVehicleLookButton(const char* textureName, const CLayoutPosition& layout, int32_t action);
    ~CTouchVehicleLookButton() override = default;
    const char* GetTypeTag() const override { return "BTN VEH SHOOT"; }
    bool IsTouched(CVec2* out) override;
    bool IsLongPressed() override;
    void Update() override;
};

class CTouchTargetButton : public CTouchButton {
public:
    CTouchTargetButton(const char* textureName, const CLayoutPosition& layout);
    ~CTouchTargetButton() override = default;
    const char* GetTypeTag() const override { return "TGT"; }
    void Update() override { CTouchButton::Update(); }
};

// The weapon zoom buttons (50, 51): drawn with the device and its icon except while a keyboard is in use.
class CTouchZoomButton : public CTouchButton {
public:
    CTouchZoomButton(const char* textureName, const CLayoutPosition& layout, int32_t action);
    ~CTouchZoomButton() override = default;
    const char* GetTypeTag() const override { return "BT Zoom"; }
    void Update() override;
};

// The swap-weapon button (29): at the attack button's place in two-player mode.
class CTouchSwapWeaponButton : public CTouchButton {
public:
    CTouchSwapWeaponButton(const char* textureName, const CLayoutPosition& layout);
    ~CTouchSwapWeaponButton() override = default;
    const char* GetTypeTag() const override { return "BTN SW"; }
    void Update() override;
};

class CTouchSkipButton : public CTouchButton {
public:
    CTouchSkipButton(const char* textureName, const CLayoutPosition& layout);
    ~CTouchSkipButton() override = default;
    const char* GetTypeTag() const override { return "BT Skip"; }
    void Update() override;
};

// The mission-start buttons (69, 70): hidden while the vehicle-bomb (25) or grab (66) button takes their place.
class CTouchMissionStartButton : public CTouchButton {
public:
    CTouchMissionStartButton(const char* textureName, const CLayoutPosition& layout, int32_t action);
    ~CTouchMissionStartButton() override = default;
    const char* GetTypeTag() const override { return "BT Start"; }
    void Update() override;
};

// The mission-cancel buttons (71, 72): texture and place change for three activity scripts.
class CTouchMissionCancelButton : public CTouchButton {
public:
    CTouchMissionCancelButton(const char* textureName, const CLayoutPosition& layout, int32_t action);
    ~CTouchMissionCancelButton() override = default;
    const char* GetTypeTag() const override { return "BT Cancel"; }
    void Update() override;
};

// The shoot buttons (21, 22): the camera's texture with the camera in hand; the flight attack on a jetpack with a
// keyboard.
class CTouchShootButton : public CTouchButton {
public:
    CTouchShootButton(const char* textureName, const CLayoutPosition& layout);
    ~CTouchShootButton() override = default;
    const char* GetTypeTag() const override { return "KQ Shoot"; }
    void Update() override;
};

// The school menu buttons (75-78): a centred caption, red while held.
class CTouchSchoolButton : public CTouchButton {
public:
    CTouchSchoolButton(const char* textureName, const CLayoutPosition& layout, const char* captionKey,
                       uint32_t flags, int32_t action);
    ~CTouchSchoolButton() override = default;
    const char* GetTypeTag() const override { return "BTN SCHOOL"; }
    void Draw() override;

    char caption[8] = {};
};

// The enter/exit button (widget 0): the icon of the vehicle it enters or leaves, and an arrow on its rim towards a
// vehicle to enter.
class CTouchEnterExitButton : public CTouchButton {
public:
    CTouchEnterExitButton(const char* textureName, const CLayoutPosition& layout);
    ~CTouchEnterExitButton() override;
    const char* GetTypeTag() const override { return "BTN EC"; }
    void Draw() override;

    // kind: the vehicle kind (-1 none); entering: a nearby vehicle to enter, else the one to leave; target: its
    // position ({0, 0, 0} none).
    void SetVehicle(int32_t kind, uint64_t vehicleFlags, bool entering, const CVec3& target, int32_t modelIndex);

    float arrowAngle = 0.0f;
    CWidgetRect arrowRect{0.0f, 0.0f, 0.0f, 0.0f};
    CScreenSprite arrowIcon;
};

// Style bits of the caption buttons, set by the script.
enum : uint32_t {
    BS_TOGGLE = 0x2,
    BS_ON = 0x4,
    BS_HIGHLIGHT = 0x8,
    BS_ACTION_OFF = 0x10,
};

// A button with a pressed image, a caption and an optional toggle state; every live one is in a list.
class CTouchCaptionButton : public CTouchButton {
public:
    CTouchCaptionButton(const char* textureName, const char* pressedName, const CLayoutPosition& layout,
                        uint32_t style, uint32_t flags, const char* captionKey, int32_t action);
    ~CTouchCaptionButton() override;
    const char* GetTypeTag() const override { return "BTN AN"; }
    void Draw() override;
    float GetValue() const override { return (buttonStyle & BS_ON) ? 1.0f : 0.0f; }
    void SetValue(float v) override;
    void SetParams2(float a, float b) override;
    void Update() override;

    // Some live caption button is enabled.
    static bool AnyEnabled();

    CTouchCaptionButton* listNext = nullptr;
    CTouchCaptionButton* listPrev = nullptr;
    CScreenSprite pressedSprite;
    char caption[256] = {};
    CColourRgba captionColour{255, 255, 255, 255};
    float captionY = 0.5f;
    int32_t savedActionId;

    inline static CTouchCaptionButton* first = nullptr;
};

// The arcade cabinet's button (37): its colour pair chosen by value.
class CTouchArcadeButton : public CTouchCaptionButton {
public:
    using CTouchCaptionButton::CTouchCaptionButton;
    ~CTouchArcadeButton() override = default;
    void SetValue(float v) override;
};
