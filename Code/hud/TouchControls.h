#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CTouchWidget;

// The platform input and clock the touch controls read: the Os functions, or fakes in tests.
struct CTouchPlatform {
    int32_t (*touchSlotCount)();
    int32_t (*touchGetState)(int32_t slot, int32_t index);
    int32_t (*touchGetPosition)(int32_t slot, int32_t* x, int32_t* y, int32_t* third);
    int32_t (*keyGetState)(int32_t key);
    double (*timeSeconds)();
    int32_t (*deviceIsPhone)();
    int32_t (*screenWidth)();
    int32_t (*screenHeight)();
};

// One entry of the layout position table, in the 640 x 448 virtual screen.
struct CLayoutPosition {
    float x, y, halfWidth, halfHeight;
};

// What the touch pass keeps of one platform touch slot.
struct CTouchSlotState {
    CVec2 current{0.0f, 0.0f};
    CVec2 delta{0.0f, 0.0f};
    CVec2 begin{0.0f, 0.0f};
    uint8_t active = 0;
    CTouchWidget* owner = nullptr;
    CTouchWidget* released = nullptr;
    CTouchWidget* swiped = nullptr;
};

// The on-screen touch widgets: 190 slots by widget id, the four touch slots routed to them every frame, their
// update and two draw passes, and the questions the game asks by widget id. A widget is live only while asked.
class CTouchControls {
public:
    static constexpr int32_t kWidgetSlots = 190;
    static constexpr int32_t kTouchSlots = 4;
    static constexpr int32_t kLayoutPositions = 138;
    static constexpr int32_t kTextureNameSize = 128;
    // The default layout files in the data folder's "data" folder, by device class and screen shape.
    static constexpr const char* kLayoutFolder = "data";
    static constexpr const char* kDefaultLayoutFiles[4] = {
        "TouchDefaultTablet4x3.cfg", "TouchDefaultTabletWidescreen.cfg", "TouchDefaultPhone3x2.cfg",
        "TouchDefaultPhoneWidescreen.cfg"};

    static CTouchPlatform platform;
    // Owning; deleted only through DeleteWidget, DeleteAllWidgets and the set rebuilds.
    inline static CTouchWidget* widgets[kWidgetSlots] = {};
    inline static char textureNames[kWidgetSlots][kTextureNameSize] = {};
    static CLayoutPosition layoutPositions[kLayoutPositions];
    static const char* const layoutPositionNames[kLayoutPositions];
    inline static int32_t touchCount = 0;
    inline static CTouchSlotState slots[kTouchSlots] = {};
    inline static CTouchWidget* pinchOwner = nullptr;
    inline static uint8_t pinchStarted = 0;
    inline static float swipeThreshold = 0.0f;
    inline static double now = 0.0;
    inline static double frameTime = 0.0;
    // Set once a missing default layout file has been told.
    inline static uint8_t layoutMissingTold = 0;

    // Life cycle and layout.
    static void Init();
    // False when the default file for the screen is not there.
    static bool LoadDefaultLayout();
    // The default layout file for the device class and screen size.
    static const char* DefaultLayoutName(bool phone, int32_t width, int32_t height);
    // False when the file does not open (it reads as empty).
    static bool ReadLayoutFile(const char* name, bool isDefault);
    // One cleaned line of a layout file; `wideScreen` selects the scale words' second sizes.
    static void ApplyLayoutLine(const char* line, bool isDefault, bool wideScreen);
    // Every entry back to {0, 0, 10, 10}.
    static void ResetLayoutPositions();
    static void CreateWidgets();
    static void DeleteAllWidgets();
    static void RebuildControlSchemeWidgets();
    static void RebuildSteeringWidgets();
    static void ApplyLayout();
    // The "mobile" and "txd" dictionaries together (the lists draw from both).
    static void ActivateWidgetTextures();
    static void DeactivateWidgetTextures();
    // The "mobile" dictionary alone, where the widgets look their textures up. Nested uses are counted; a
    // dictionary that was already active stays so.
    static void ActivateMobileTextures();
    static void DeactivateMobileTextures();

    // Per frame.
    static void ProcessTouches();
    static void UpdateAll();
    static void DrawPass(int32_t pass);
    static void DrawDebugAll(bool all);

    // Touch slots.
    static bool IsTouchDown(int32_t slot);
    static CVec2 GetTouchPosition(int32_t slot);
    static CVec2 GetTouchDelta(int32_t slot);
    static int32_t CountTouches();

    // The widget of an id, or null for an empty slot or an id out of range.
    static CTouchWidget* GetWidget(int32_t widgetId);
    // The layout position entry of a name without the "WIDGET_POSITION_" prefix; null for an unknown name.
    static const CLayoutPosition* FindLayoutPosition(const char* name);

    // Queries and setters by widget id; ids outside 0..189 answer false or 0 and change nothing.
    static bool IsWidgetTouched(int32_t widgetId, CVec2* outVector, int32_t frames);
    static bool IsWidgetReleased(int32_t widgetId, const void* unused, int32_t frames);
    static bool IsWidgetPinched(int32_t widgetId, int32_t unused, int32_t frames);
    static bool IsWidgetSwipedLeft(int32_t widgetId, int32_t frames);
    static bool IsWidgetSwipedRight(int32_t widgetId, int32_t frames);
    static bool IsWidgetLongPressed(int32_t widgetId, int32_t frames);
    static bool IsWidgetDoubleTapped(int32_t widgetId, int32_t feedback, int32_t frames);
    static float GetWidgetValue(int32_t widgetId);
    static void GetWidgetDrag(int32_t widgetId, float* outX, float* outY);
    static void SetWidgetValue(int32_t widgetId, float value);
    static void SetWidgetParams2(int32_t widgetId, float a, float b);
    static void SetWidgetParams3(int32_t widgetId, float a, float b, float c);
    static void SetWidgetIntPair(int32_t widgetId, int32_t a, int32_t b);
    // The InfoFrame's label key, whether it shows, its value formats (percent, time, number), value colour and
    // value.
    static void SetWidgetInfoText(int32_t widgetId, const char* key, bool show, bool percent, bool time, bool number,
                                  int32_t style, float value);
    static void SetWidgetResultRow(int32_t widgetId, int32_t row, int32_t value, int32_t value2, int32_t value3,
                                   const char* key, const char* text2);
    static void SetWidgetSelection(int32_t widgetId, int32_t index);
    static void SetWidgetTexture(int32_t widgetId, const char* name);
    static void SetWidgetFlags(int32_t widgetId, uint32_t bits);
    static void ClearWidgetFlags(int32_t widgetId, uint32_t bits);
    static void SetButtonStyleBits(int32_t widgetId, uint32_t bits);
    static void ClearButtonStyleBits(int32_t widgetId, uint32_t bits);
    static int32_t GetWidgetLayoutRect(int32_t widgetId, float* x, float* y, float* halfWidth, float* halfHeight);
    static void GetLayoutPosition(int32_t index, float* x, float* y, float* halfWidth, float* halfHeight);
    static void ResetTapHistory(int32_t widgetId);
    static void DeleteWidget(int32_t widgetId);
    static bool IsConfirmKeyWidgetEnabled();

    // An enabled widget carries the shared-touch flag (0x20): a slide-in panel is up, which also blocks the
    // pause.
    static bool AnySlideInWidgetEnabled();
    static bool AnyPauseBlockingWidget() { return AnySlideInWidgetEnabled(); }

    // A text list of the items in slot 151-156 (replacing the widget there), at {320, 220, 100, 200} (60 wide in
    // slot 152); the cheat menus' list is unsorted, numbered and holds plain texts.
    static void CreateListWidget(const char* const* items, int32_t itemCount, int32_t widgetId, bool sort = false,
                                 bool textKeys = false, bool numbered = true);
    // The shop list in slot 156, replacing the widget there.
    static void CreateShopList(const char* titleKey, const char* textureName, const CLayoutPosition& layout,
                               const char* const* items, int32_t itemCount, bool showIcons);

    // Whether CreateWidgets has built the on-screen controls (cleared again by DeleteAllWidgets).
    static bool AreControlsBuilt() { return controlsBuilt != 0; }
    inline static uint8_t controlsBuilt = 0;
    // The icon of the widget token in a text (the 8-bit text from its ~m~ on), drawn by the widget or as the
    // device's icon for the token's action, in a square of `size` at {x, y}.
    static void DrawWidgetIconInText(const char* text, int32_t alpha, float x, float y, float size);

    // The name text of a widget (the text a script gives it), kept per slot; no widget draws it.
    inline static char widgetNames[kWidgetSlots][129] = {};
    static void SetWidgetName(int32_t widgetId, const char* text);

private:
    static void CreateWidget(int32_t widgetId);
};
