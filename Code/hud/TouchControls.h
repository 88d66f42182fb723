#pragma once
#include <cstdint>

struct CVec2;
class CTouchWidget;
class TextureDatabase;

// INTERIM: the touch widgets; only the queries the game core makes.
class CTouchControls {
public:
    // An enabled widget carries the blocks-pause flag (0x20).
    static bool AnyPauseBlockingWidget();
    // The pause widget was tapped this frame (first touch flag set, second clear).
    static bool IsPauseTapped();
    // INTERIM: the widgets' per-frame update, drawing and deletion; no widgets exist yet.
    static void Update();
    static void UpdateWidgets();
    static void DrawPass(int32_t flag);
    static void DeleteAll();
    // INTERIM: the touch layouts; none are read yet.
    static void LoadLayouts() {}
    static bool IsWidgetTouched(int32_t widgetId, CVec2* outVector, int32_t frames);
    // INTERIM: whether the touch interface has built its on-screen controls; no layout builds them yet.
    static bool AreControlsBuilt() { return false; }
    static constexpr int32_t kWidgetSlots = 190;
    // INTERIM: the widget slots by id; no layout fills them yet.
    inline static CTouchWidget* widgets[kWidgetSlots] = {};
    // The widget of an id, or null for an empty slot or an id out of range.
    static CTouchWidget* GetWidget(int32_t widgetId);
    static bool IsWidgetReleased(int32_t widgetId, int32_t frames);
    static bool IsWidgetDoubleTapped(int32_t widgetId, int32_t feedback, int32_t frames);
    static bool IsWidgetSwipedLeft(int32_t widgetId, int32_t frames);
    static bool IsWidgetSwipedRight(int32_t widgetId, int32_t frames);
    static bool IsWidgetLongPressed(int32_t widgetId, int32_t frames);
    // INTERIM: clears the widget's remembered tap times; only counted.
    static void ResetTapHistory(int32_t widgetId);
    // INTERIM: the number of touches down now, kept as set.
    inline static int32_t touchCount = 0;
    static int32_t CountTouches() { return touchCount; }
    // An enabled widget carries the shared-touch flag (0x20).
    static bool AnySlideInWidgetEnabled();
    // INTERIM: chooses the enter/exit widget's image; only the vehicle kind asked for is kept.
    inline static int32_t enterExitIconKind = -1;
    static void SetEnterExitIcon(void* widget, int32_t vehicleKind, uint64_t pedFlags, int32_t extra,
                                 const void* vehicle, int32_t model);
    // INTERIM: the touch interface's texture set: the "mobile" database made searchable by texture lookups (null
    // when it is not loaded) and unsearchable again.
    static TextureDatabase* BeginMobileTextures();
    // INTERIM: the touch interface's texture set.
    static void EndMobileTextures(TextureDatabase* database);
    // INTERIM: the icon of a ~m~ token in a text (the 8-bit text from the token on); no widget draws it yet, so
    // only the calls are counted and the last place kept.
    static void DrawWidgetIconInText(const char* text, int32_t alpha, float x, float y, float size);
    inline static int32_t textIconCalls = 0;
    inline static float textIconX = 0.0f, textIconY = 0.0f, textIconSize = 0.0f;
};
