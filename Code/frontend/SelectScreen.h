#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/frontend/MenuScreen.h"

struct SgTexture;

// A menu page that is a vertical list of rows: the rows, the selected one and a fading highlight per row. The
// selected row gets the page's input every frame.
class SelectScreen : public MenuScreen {
public:
    // One row of the list; the screen owns its rows.
    class Selection {
    public:
        virtual ~Selection() = default;
        // The caption drawn as a function row draws it; selected is 0 or 1.
        virtual void Draw(SelectScreen* screen, float x, float y, float width, float height, float selected);
        // The share of the row width given to the caption.
        virtual float GetTitleWidth() const { return 1.0f; }
        virtual CColourRgba GetColour() const { return CColourRgba(255, 255, 255, 255); }
        virtual const uint16_t* GetTitle() = 0;
        // Called every frame on the selected row.
        virtual void HandleInput(SelectScreen* screen, float dt)
        {
            (void)screen;
            (void)dt;
        }
        virtual void RestoreDefault() {}
        // Called on the previously selected row when a touch selects another row.
        virtual void OnDeselect() {}
    };

    using Callback = void (*)(SelectScreen* screen, int32_t arg);

    // The plain row that runs a function when activated.
    class FunctionSelection : public Selection {
    public:
        FunctionSelection(const char* textKey, Callback func, int32_t funcArg);
        const uint16_t* GetTitle() override;
        void HandleInput(SelectScreen* screen, float dt) override;

        const char* textKey;
        Callback func;
        int32_t funcArg;
    };

    // The row that edits one option of the settings table (OptionScreens.h).
    class SettingSelection;

    // A growable array: capacity, count and storage, growing to (n + 1) * 4 / 3 + 3 entries when full.
    template <class T>
    struct List {
        uint32_t capacity = 0;
        uint32_t count = 0;
        T* data = nullptr;

        // Appends, growing the array to (n + 1) * 4 / 3 + 3 entries when full.
        void Append(const T& value)
        {
            if (count >= capacity) {
                const uint32_t grown = (count + 1) * 4 / 3 + 3;
                T* grownData = new T[grown]();
                for (uint32_t i = 0; i < count; ++i)
                    grownData[i] = data[i];
                delete[] data;
                data = grownData;
                capacity = grown;
            }
            data[count++] = value;
        }
    };

    SelectScreen(const char* title, bool hasBack);
    ~SelectScreen() override;

    void Update(float dt) override;
    void Draw(int32_t stackIndex) override;

    virtual float GetListLeft() const;
    virtual float GetListRight() const;
    virtual bool IsSelectionCyclic() const { return true; }
    virtual float GetScrollOffset() const { return 0.0f; }
    virtual float GetListTop() const { return 70.0f; }
    virtual float GetRowHeight(uint32_t index) const;
    virtual float GetListBottom() const { return 430.0f; }
    // The rows' scissor rectangle in pixels: left, bottom, right, top (y downwards); all 0 = no clipping.
    virtual void GetClipRect(float rect[4]) const;
    // True while the list is dragged: touch selection is off.
    virtual bool IsTouchDragging() const { return false; }

    // Appends a row (the screen takes it) and a highlight of 0.
    void AddItem(Selection* row);

    // Whether a row was activated this frame: the accept mapping released, or the active touch released.
    static bool RowActivated();

    // Counts the restore by the screen's title, then resets every row to its default.
    static void OnRestoreDefaults(SelectScreen* screen, int32_t arg);
    // Counts the visit and brings up the online account service's own screens.
    static void OnKinhall(SelectScreen* screen, int32_t arg);

    const char* title;
    List<Selection*> items;
    List<float> highlights;
    int32_t selected = 0;
    uint8_t lastItemApart = 0;
};

// The list page most menus use: two pictures of the characters at the left that replace each other in three slanted
// strips every 10 s; the list starts further right.
class CharArtSelectScreen : public SelectScreen {
public:
    CharArtSelectScreen(const char* title, bool hasBack);
    ~CharArtSelectScreen() override;

    void Update(float dt) override;
    void Draw(int32_t stackIndex) override;
    float GetListLeft() const override { return 245.0f; }

    SgTexture* currentArt = nullptr;   // "menu_char%d", one reference
    SgTexture* nextArt = nullptr;      // never the same texture as currentArt
    float artTimer = 5.0f;
    int32_t artLayout = 0;
};
