#pragma once
#include <cstdint>

#include "Code/hud/ScreenSprite.h"
#include "Code/input/GrowArray.h"
#include "Code/input/InputDevice.h"

// One controller input bound to one mapping id. Inputs 0-15 are buttons; 16 and above are axes (64, 65 left
// stick, 66, 67 right stick, up negative; 68, 69 triggers), which keep their own edges.
struct CGamepadBinding {
    int32_t input;
    int32_t action;
    // Axis only: the axis rose above 0.5, or fell below it, in the last Update.
    uint8_t pressedEdge;
    uint8_t releasedEdge;
    // Axis only: the value at the last Update.
    float lastAxis;
    // Seconds of the input's latest release seen by Update.
    float lastReleaseTime;
};

// A game controller's action map: the bindings of its kind answer the action queries for the controller of the
// current slot, and an image set shows its buttons. The bindings are the constructor's; controllers are not
// rebound.
class CGamepadActionMap : public CInputDevice {
public:
    // With a name, the button image texture of that name from the touch interface's textures.
    explicit CGamepadActionMap(const char* imageSet);
    ~CGamepadActionMap() override;

    void AddBinding(int32_t input, int32_t action);
    // The input of the action's first binding; -1 when it has none.
    int32_t GetInputForAction(int32_t action) const;

    bool IsActionBound(int32_t action) const override;
    bool IsActionAvailable(int32_t action) const override;
    bool IsActionDoubleTapped(int32_t action) const override;
    bool IsActionJustPressed(int32_t action) const override;
    bool IsActionDown(int32_t action, float* value) const override;
    bool IsActionJustReleased(int32_t action) const override;
    int32_t GetDeviceKind() const override { return 1; }
    void Update(int32_t pad) override;
    void DrawActionIcon(const char* widgetName, int32_t action, uint8_t alpha, uint8_t negate, float x, float y,
                        float size) override;
    CScreenSprite* GetActionIcon(const char* widgetName, int32_t action, float topLeft[2],
                                 float bottomRight[2]) override;
    bool IsActionAxisPositiveReleased(int32_t action) const override;
    bool IsActionAxisNegativeReleased(int32_t action) const override;
    bool IsActionAxisPositive(int32_t action) const override;
    bool IsActionAxisNegative(int32_t action) const override;
    bool IsActionOnAxis(int32_t action) const override;
    // The texture coordinates of the image cell that shows the action.
    virtual CIconCellRect GetIconCell(const char* widgetName, int32_t action, uint8_t negate) const = 0;

    static bool IsAxisInput(int32_t input) { return input >= 16; }

    CGrowArray<CGamepadBinding> bindings;
    CScreenSprite imageSet;

protected:
    // Image cell layouts: the 8 x 8 set and its variants without some buttons, and three 4 x 4 sets.
    enum ImageSet : int32_t { kSetA, kSetAWithout5, kSetAWithout4And5, kSetM, kSetP, kSetS };
    CIconCellRect IconCellIn(ImageSet set, const char* widgetName, int32_t action) const;
    // Adds the default bindings of one column of the default table.
    void AddDefaults(int32_t column);
};

class CGamepadMapXbox360 : public CGamepadActionMap {
public:
    explicit CGamepadMapXbox360(const char* imageSet);
    CIconCellRect GetIconCell(const char* widgetName, int32_t action, uint8_t negate) const override;
};

class CGamepadMapPS3 : public CGamepadActionMap {
public:
    explicit CGamepadMapPS3(const char* imageSet);
    CIconCellRect GetIconCell(const char* widgetName, int32_t action, uint8_t negate) const override;
};

// The same bindings and images as CGamepadMapPS3.
class CGamepadMapMogaPro : public CGamepadActionMap {
public:
    explicit CGamepadMapMogaPro(const char* imageSet);
    CIconCellRect GetIconCell(const char* widgetName, int32_t action, uint8_t negate) const override;
};

class CGamepadMapKind12 : public CGamepadActionMap {
public:
    explicit CGamepadMapKind12(const char* imageSet);
    CIconCellRect GetIconCell(const char* widgetName, int32_t action, uint8_t negate) const override;
};

class CGamepadMapKind14 : public CGamepadActionMap {
public:
    explicit CGamepadMapKind14(const char* imageSet);
    CIconCellRect GetIconCell(const char* widgetName, int32_t action, uint8_t negate) const override;
};

class CGamepadMapMoga : public CGamepadActionMap {
public:
    explicit CGamepadMapMoga(const char* imageSet);
    CIconCellRect GetIconCell(const char* widgetName, int32_t action, uint8_t negate) const override;
};

class CGamepadMapMogaPocket : public CGamepadActionMap {
public:
    explicit CGamepadMapMogaPocket(const char* imageSet);
    CIconCellRect GetIconCell(const char* widgetName, int32_t action, uint8_t negate) const override;
};

class CGamepadMapIOSSimple : public CGamepadActionMap {
public:
    explicit CGamepadMapIOSSimple(const char* imageSet);
    CIconCellRect GetIconCell(const char* widgetName, int32_t action, uint8_t negate) const override;
};
