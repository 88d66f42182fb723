#pragma once
#include <cstdint>

#include "Code/frontend/SelectScreen.h"

// The keyboard controls page: one row per bindable action with the name of its key, on two pages (on foot, in a
// vehicle) switched by tabs, and a third tab that restores the default keys. Activating a row waits for the next
// key, mouse button or wheel turn, which becomes the action's binding and is saved at once. Rows sharing a key
// without being allowed to are marked red.
class KeyboardControlsScreen : public SelectScreen {
public:
    static constexpr int32_t kOnFootPage = 1;
    static constexpr int32_t kVehiclePage = 2;

    // One bindable action of the current page.
    struct BindingRow {
        char caption[256];
        char description[256];
        int32_t action;
        // 1 for the first direction of a two-way axis (forward, left).
        uint8_t negative;
        // Indices of the rows allowed to use the same key as this one.
        List<int32_t> sharedWith;
    };

    // A row of the list: activating it starts the wait for a key.
    class BindingSelection : public FunctionSelection {
    public:
        // The caption is the binding row's, which outlives the selection.
        BindingSelection(const char* caption, int32_t rowIndex);
        void Draw(SelectScreen* screen, float x, float y, float width, float height, float selected) override;
        float GetTitleWidth() const override { return 0.6f; }

        int32_t rowIndex;
    };

    KeyboardControlsScreen();
    ~KeyboardControlsScreen() override;

    void Update(float dt) override;
    void Draw(int32_t stackIndex) override;
    // While waiting for a key it only ends the wait.
    void Back() override;
    float GetListLeft() const override { return 20.0f; }
    bool IsSelectionCyclic() const override { return false; }
    float GetScrollOffset() const override { return scroll; }
    float GetListTop() const override { return 120.0f; }
    float GetRowHeight(uint32_t index) const override;
    float GetListBottom() const override { return 410.0f; }
    void GetClipRect(float rect[4]) const override;
    bool IsTouchDragging() const override;

    // Rebuilds the list with the rows of the on-foot or the vehicle page.
    void BuildPage(int32_t which);
    void ManageScrolling(float dt);
    // Another row shows the same key text and is not among the rows allowed to share this row's key.
    bool RowConflicts(int32_t index) const;

    // The page waits for the key of the selected binding; list pages pulse the selected row meanwhile.
    inline static uint8_t waitingForKey = 0;

    List<BindingRow> bindingRows;
    float dragStartY = 0.0f;   // menu units; 0 none
    float scroll = 0.0f;       // <= 0
    // Touch rectangles in pixels: left, bottom, right, top; empty until the first draw.
    float onFootTab[4] = {1e6f, -1e6f, -1e6f, 1e6f};
    float vehicleTab[4] = {1e6f, -1e6f, -1e6f, 1e6f};
    float defaultsTab[4] = {1e6f, -1e6f, -1e6f, 1e6f};
    uint8_t followSelection = 0;
    int32_t page = kOnFootPage;
    int32_t pressedTab = -1;   // -1 none, 0 on foot, 1 vehicle, 2 defaults
    float descAlpha = 0.0f;
    float prevDescAlpha = 0.0f;
    float conflictAlpha = 0.0f;
    uint8_t conflict = 0;
    char descKey[256] = {};
    char prevDescKey[256] = {};

private:
    void Bind(int32_t key, int32_t button);
    void ClearRows();
    const BindingRow* SelectedRow() const;
};
