#pragma once
#include <cstdint>

struct CVec2;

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
    // INTERIM: the release test of a widget and whether the on-screen controls are built; no widget exists yet.
    static bool IsWidgetReleased(int32_t, CVec2*, int32_t) { return false; }
    static bool AreControlsBuilt() { return false; }
};
