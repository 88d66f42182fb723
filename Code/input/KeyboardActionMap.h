#pragma once
#include <cstdint>

#include "Code/hud/ScreenSprite.h"
#include "Code/input/GrowArray.h"
#include "Code/input/InputDevice.h"

// A key's name: "KEY_" and up to three characters; also the key of its localised text.
struct CKeyNameRow {
    int32_t code;
    char name[8];
};

// A key or pointer input bound to a mapping id. Keys are the platform's codes 0-99; code 100 is the pointer, whose
// input (0-2 buttons, 3 wheel forward, 4 wheel backward) has its own field.
struct CKeyBinding {
    int32_t key;
    int32_t action;
    // The binding's value is -1.0 instead of +1.0, so two keys can drive one axis.
    uint8_t negate;
    int32_t pointerInput;
    // Seconds of the latest release seen by Update.
    float lastReleaseTime;
};

// A key hint waiting for its key's name to be written on the drawn key cap.
struct CKeyIconRequest {
    int32_t action;   // -1 in empty entries
    float x, y;
    float size;
    uint8_t alpha;
    uint8_t negate;
};

// A keyboard (and pointer) action map: key and pointer bindings answer the action queries, the player may rebind
// them and keep them in the mapping file "KeyboardMappings.cfg" of the user folder, and key hints draw a key cap with
// the key's name on it.
class CKeyboardActionMap : public CInputDevice {
public:
    static constexpr int32_t kPointerKey = 100;
    static constexpr int32_t kMaxIconRequests = 100;
    static constexpr const char* kMappingFile = "KeyboardMappings.cfg";

    // Rebuilds the key name table; with a name, the key cap image texture of that name from the touch interface's
    // textures.
    explicit CKeyboardActionMap(const char* imageSet);
    ~CKeyboardActionMap() override;

    void AddBinding(int32_t key, int32_t action, uint8_t negate, int32_t pointerInput);
    // Moves every binding of the action with that negate flag to the key (and pointer input); adds nothing.
    void Rebind(int32_t action, int32_t key, uint8_t negate, int32_t pointerInput);
    // The localised name of the key of the first binding with that action and negate flag ("KEY_UNK" text when none).
    const uint16_t* GetBindingKeyText(int32_t action, uint8_t negate) const;
    static const uint16_t* GetKeyText(int32_t code);
    // The key's name, "KEY_UNK" for a code without one.
    static const char* KeyName(int32_t code);
    // The pointer input's name ("KEY_LMB" ... "KEY_WBD"), null outside 0-4.
    static const char* PointerInputName(int32_t pointerInput);

    // Writes every binding to the mapping file of the user folder, through a temporary file renamed over the old
    // one; false (the old file untouched) when it cannot be written whole.
    bool SaveMappings() const;
    // Replaces the bindings by those of the mapping file (user folder, or the data folder "data"). False, with the
    // bindings unchanged, when the file is missing or yields no binding.
    bool LoadMappings(bool fromUserFolder);
    // The keyboard controls screen's reset: the defaults of slot 0's handler when the keyboard is in use.
    static void ResetKeyboardToDefaults();

    bool IsActionBound(int32_t action) const override;
    bool IsActionAvailable(int32_t action) const override;
    bool IsActionDoubleTapped(int32_t action) const override;
    bool IsActionJustPressed(int32_t action) const override;
    bool IsActionDown(int32_t action, float* value) const override;
    bool IsActionJustReleased(int32_t action) const override;
    int32_t GetDeviceKind() const override { return 2; }
    void Update(int32_t pad) override;
    void DrawActionIcon(const char* widgetName, int32_t action, uint8_t alpha, uint8_t negate, float x, float y,
                        float size) override;
    CScreenSprite* GetActionIcon(const char* widgetName, int32_t action, float topLeft[2],
                                 float bottomRight[2]) override;
    float GetActionScale(int32_t action) const override;
    void DrawDeferred() override;
    void ClearDeferred() override;
    virtual CIconCellRect GetIconCell(const char* widgetName, int32_t action, uint8_t negate) const = 0;
    virtual void FillDefaults() {}

    CGrowArray<CKeyBinding> bindings;
    CScreenSprite imageSet;
    int32_t iconRequestCount = 0;
    CKeyIconRequest iconRequests[kMaxIconRequests];

    // The key name table, rebuilt by every construction and freed at exit.
    static CGrowArray<CKeyNameRow> keyNames;

private:
    bool IsDown(const CKeyBinding& binding) const;
    bool IsReleased(const CKeyBinding& binding) const;
};

// The keyboard handler the device registry creates: the default bindings, then the player's mapping file.
class CKeyboardDefaultMap : public CKeyboardActionMap {
public:
    explicit CKeyboardDefaultMap(const char* imageSet);
    CIconCellRect GetIconCell(const char* widgetName, int32_t action, uint8_t negate) const override;
    void FillDefaults() override;
};
