#pragma once
#include <cstdint>

#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TouchWidget.h"

// Display-only panels in stacked dark rows: the mission clock and counters, the race position, lap and time, the
// save notice, and the rows the script fills for race results, pool and betting games with the roulette disc.

// The mission clock and counters (widget 176).
class CTouchTimersPanel : public CTouchWidget {
public:
    explicit CTouchTimersPanel(const CLayoutPosition& layout);
    ~CTouchTimersPanel() override = default;
    const char* GetTypeTag() const override { return "Timers"; }
    void Draw() override;
    void Update() override;

    // One row as drawn: a label, a value text or else a bar.
    struct Row {
        uint16_t label[256];
        uint16_t value[64];
        CColourRgba labelColour;
        CColourRgba barColour;
        int32_t percent;
    };
    static constexpr int32_t kMaxRows = 5;
    // Fills the rows from the mission clock and counters; returns their number.
    static int32_t BuildRows(Row rows[kMaxRows]);
};

// The race position, lap and time (widget 177), set by the script.
class CTouchRacePanel : public CTouchWidget {
public:
    explicit CTouchRacePanel(const CLayoutPosition& layout);
    ~CTouchRacePanel() override = default;
    const char* GetTypeTag() const override { return "Race"; }
    void Draw() override;
    void SetParams2(float lap, float laps) override;
    void SetParams3(float position, float racers, float time) override;
    void Update() override;

    int32_t racePosition = 0;
    int32_t raceRacers = 0;
    int32_t raceLap = 0;
    int32_t raceLaps = 0;
    int32_t raceTime = 0;
};

// "Game saved" (widget 189): shown while its countdown runs.
class CTouchSaveNotice : public CTouchWidget {
public:
    static constexpr int32_t kWidgetId = 189;
    static constexpr float kShowSeconds = 2.0f;

    explicit CTouchSaveNotice(const CLayoutPosition& layout);
    ~CTouchSaveNotice() override = default;
    const char* GetTypeTag() const override { return "Save Notify"; }
    void Draw() override;
    void Update() override;

    // A save finished: the notice shows for two seconds.
    static void OnGameSaved();

    float countdown = 0.0f;
};

// One row as the script gives it; an empty key or "DUMMY" leaves it unused.
struct PanelRow {
    char rowKey[128];
    char rowValueKey[128];
    int32_t rowNumber;
    int32_t rowNumber2;
    int32_t rowKind;
};

// Rows 0 .. count - 1 with a key that is neither empty nor "DUMMY".
int32_t CountPanelRows(const PanelRow* rows, int32_t count);

// The race results table (widget 178).
class CTouchRaceResultsPanel : public CTouchWidget {
public:
    static constexpr int32_t kRows = 5;
    explicit CTouchRaceResultsPanel(const CLayoutPosition& layout);
    ~CTouchRaceResultsPanel() override = default;
    const char* GetTypeTag() const override { return "Race Results"; }
    void Draw() override;
    void SetResultRow(int32_t row, int32_t number, int32_t number2, int32_t kind, const char* key,
                      const char* valueKey) override;
    void Update() override;

    PanelRow panelRows[kRows] = {};
    char panelTitleKey[128] = "WTF";
};

// The two-line pool status (widget 181).
class CTouchPoolPanel : public CTouchWidget {
public:
    static constexpr int32_t kRows = 2;
    explicit CTouchPoolPanel(const CLayoutPosition& layout);
    ~CTouchPoolPanel() override = default;
    const char* GetTypeTag() const override { return "Pool"; }
    void Draw() override;
    void SetResultRow(int32_t row, int32_t number, int32_t number2, int32_t kind, const char* key,
                      const char* valueKey) override;
    void Update() override;

    PanelRow panelRows[kRows] = {};
};

// The betting panel (widget 180) with its optional strip of arrow buttons and the roulette disc.
class CTouchWagerPanel : public CTouchWidget {
public:
    static constexpr int32_t kRows = 4;
    explicit CTouchWagerPanel(const CLayoutPosition& layout);
    ~CTouchWagerPanel() override = default;
    const char* GetTypeTag() const override { return "Wager"; }
    void Draw() override;
    void SetResultRow(int32_t row, int32_t number, int32_t number2, int32_t kind, const char* key,
                      const char* valueKey) override;
    void SetValue(float v) override { showButtons = v == 1.0f ? 1 : 0; }
    void Update() override;

    PanelRow panelRows[kRows] = {};
    char panelTitleKey[128] = "WAGER1";
    uint8_t showButtons = 0;
};

// The roulette result disc (widget 184), placed by the betting panel.
class CTouchRouletteSpin : public CTouchWidget {
public:
    // Without a main texture, at the fixed rect {0, 0, 10, 10}.
    CTouchRouletteSpin();
    ~CTouchRouletteSpin() override;
    const char* GetTypeTag() const override { return "Rte Spin"; }
    void Draw() override;
    void SetParams2(float discColour, float number) override;
    void Update() override;

    CScreenSprite discSprite;
    int32_t discNumber = 0;
};
