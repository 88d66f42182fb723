#pragma once
#include <cstdint>

#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TouchWidget.h"

// One movable control of the layout editor.
struct CLayoutEditorEntry {
    int32_t widgetId = 0;
    int32_t positionId = 0;
    CWidgetRect rect{1000000.0f, -1000000.0f, -1000000.0f, 1000000.0f};
    CScreenSprite backSprite;
    CScreenSprite iconSprite;
    int32_t modeMask = 0;
    uint8_t inactive = 0;
};

// The full-screen editor in which the player moves and resizes nineteen touch controls, one mode (on foot or in a
// vehicle) at a time. Every close writes the controls that differ from the default layout to "Adjustable.cfg" in
// the user folder and applies the layout again.
class CTouchLayoutEditor {
public:
    static constexpr int32_t kEntries = 19;
    static constexpr const char* kFileName = "Adjustable.cfg";

    CTouchLayoutEditor();
    ~CTouchLayoutEditor();
    CTouchLayoutEditor(const CTouchLayoutEditor&) = delete;
    CTouchLayoutEditor& operator=(const CTouchLayoutEditor&) = delete;

    // Closes (and saves) the open editor, else opens one.
    static void Toggle();
    // The smallest centre y an edited control may take.
    static float GetWidgetTopLimit();
    void Update();
    void Draw();
    void SaveUserLayout();
    void ResetToDefaults();

    int32_t mode = 1;
    CWidgetRect onFootTab{}, vehicleTab{}, cancelButton{}, saveButton{}, defaultsButton{}, messageBox{};
    int32_t pressedButton = -1;
    CLayoutEditorEntry entries[kEntries];
    CWidgetRect savedRects[kEntries] = {};
    int32_t selected = -1;
    uint8_t moved = 0;
    uint8_t showOverlapMessage = 0;
    uint8_t applyRequested = 0;
    float grabOffset[2] = {0.0f, 0.0f};
    float touchStart[2] = {0.0f, 0.0f};
    float touchPos[2] = {0.0f, 0.0f};

    inline static uint8_t keyNudged = 0;
    inline static CTouchLayoutEditor* instance = nullptr;

private:
    void UpdateAvailability();
    void UpdateIcons();
    void LayoutButtons();
    // Whether a circle at a centre overlaps another entry of the mode (the entry itself excluded).
    bool OverlapsOther(int32_t index, float cx, float cy, float halfWidth) const;
    // The nearest entry of the mode other than `index` that a circle overlaps, or -1.
    int32_t NearestOverlap(int32_t index, float cx, float cy, float halfWidth) const;
    void MoveEntry(int32_t index, float cx, float cy);
    void Drag(int32_t index);
    void Nudge(int32_t index);
    void StepSize(int32_t index);
    bool GroupOverlaps(int32_t mask) const;
    void RestoreSavedRects();
};
