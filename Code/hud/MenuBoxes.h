#pragma once
#include <cstdint>

// One script menu: a text menu of up to 12 rows and 4 columns of text keys with numbers, or a colour grid of up to
// 8 x 8 cells of distinct vehicle palette colours.
struct CMenuBox {
    uint8_t gridColours[64];
    uint8_t kind;                   // 0 text menu, 1 colour grid
    char cellKeys[4][12][10];       // (column, row); empty when the first character is 0
    int32_t cellNumber1[4][12];     // -1 none
    int32_t cellNumber2[4][12];
    char headerKeys[4][10];
    char titleKey[10];
    uint8_t rowActive[12];
    uint8_t rowHighlighted[12];
    uint8_t columnAlign[4];         // 0 centre, 1 left, 2 right
    uint8_t headerAlign[4];         // 255: the column's
    uint8_t rowCount;               // grid: side * side
    uint8_t columnCount;            // grid: side
    uint8_t interactive;
    uint8_t padMenuKeys;
    float columnWidths[4];          // pixels; a grid's cell size in the first
    float x, y;                     // top left, pixels
    uint8_t background;
    int8_t selectedRow;
    int8_t chosenRow;               // -99 none
};

// The two menu boxes mission scripts put on screen, drawn by the HUD's main pass and driven by the pad.
class CMenuBoxes {
public:
    static constexpr int32_t kMenus = 2;
    static constexpr int32_t kRows = 12;
    static constexpr int32_t kColumns = 4;
    static constexpr int32_t kCells = 64;
    static constexpr int32_t kGridSide = 8;
    static constexpr int32_t kNone = -99;
    static constexpr int32_t kDrawAll = -99;
    static constexpr double kMoveDelay = 0.15;

    inline static uint8_t exists[kMenus] = {};
    inline static CMenuBox* menus[kMenus] = {};
    inline static int8_t current = 0;
    inline static uint8_t count = 0;
    inline static double lastMoveTime = 0.0;

    // The index of the new menu (the first free of the two), or -1 with both in use. Kind 0 is a text menu with
    // `columns` columns of `width` pixels aligned by `alignment`; kind 1 a colour grid of side `columns` and cell
    // size `width`.
    static int32_t Create(int32_t kind, const char* titleKey, int32_t columns, bool interactive, bool background,
                          int32_t alignment, float x, float y, float width);
    static void Remove(int32_t menu);
    static void RemoveAll();
    // A column's header and twelve row keys (null: empty); its numbers become -1.
    static void SetColumn(int32_t menu, int32_t column, const char* headerKey, const char* const rowKeys[kRows]);
    static void SetCell(int32_t menu, int32_t column, int32_t row, const char* key, int32_t number1,
                        int32_t number2);
    static void SetRowActive(int32_t menu, int32_t row, bool active);
    static void SetRowHighlighted(int32_t menu, int32_t row, bool on);
    static void SetColumnWidth(int32_t menu, int32_t column, float width);
    static void SetColumnAlignment(int32_t menu, int32_t column, int32_t alignment);
    static void SetSelectedRow(int32_t menu, int32_t row);
    // -99 for a menu that does not exist.
    static int32_t GetSelectedRow(int32_t menu);
    static int32_t GetChosenRow(int32_t menu);
    static int32_t GetGridColour(int32_t menu, int32_t cell);
    // The first cell holding the palette index, 0 when none.
    static int32_t FindGridCell(int32_t menu, int32_t paletteIndex);
    static int32_t HasGridColour(int32_t menu, int32_t paletteIndex);
    // -99 draws every menu (the HUD's pass); a menu index draws and drives that menu alone.
    static void DrawAndProcess(int32_t which);
    static void DrawTextMenu(int32_t menu, bool focused);
    static void DrawColourGrid(int32_t menu, bool focused);
    static void ProcessTextMenu(int32_t menu);
    static void ProcessColourGrid(int32_t menu);

private:
    static CMenuBox* Get(int32_t menu);
    static void BuildGrid(CMenuBox& box);
    static void DrawFocused(int32_t menu, bool focused);
};
