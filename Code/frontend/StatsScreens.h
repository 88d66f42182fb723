#pragma once
#include <cstdint>

#include "Code/frontend/SelectScreen.h"

// The statistics page: eight categories at the left; the lines of the chosen one roll slowly upward at the right
// and wrap around, with the player's rating at the bottom.
class StatsScreen : public SelectScreen {
public:
    StatsScreen();

    void Update(float dt) override;
    void Draw(int32_t stackIndex) override;
    float GetListRight() const override { return 200.0f; }

    // A category row: shows the category and restarts the roll when it is another one.
    static void StatsCat(SelectScreen* screen, int32_t category);

    float rollOffset = -200.0f;   // never below -200
    int32_t category = 0;         // 0..7
    float lastTouchX = 0.0f;
    float lastTouchY = 0.0f;
};

// The briefs page: the remembered briefs, most recent at the bottom, as paragraphs that drift and can be scrolled.
class BriefsScreen : public CharArtSelectScreen {
public:
    BriefsScreen();

    void Update(float dt) override;
    void Draw(int32_t stackIndex) override;
    // The bottom bar without the select hint: there is nothing to select.
    void DrawBottomBar(bool withSelectHint) override;

    float briefScroll = 0.0f;   // y of the first brief
    int32_t briefCount = 0;     // remembered briefs shown, 0..20
    float lastTouchX = 0.0f;
    float lastTouchY = 0.0f;

private:
    // The height of the shown briefs together, in menu units.
    float TotalHeight();
};
