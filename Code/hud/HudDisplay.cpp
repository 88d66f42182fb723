#include "Code/hud/HudDisplay.h"

namespace {

const CColourRgba kHudColours[CHudColours::kCount] = {
    {180, 25, 29, 255},   {54, 104, 44, 255},   {50, 60, 127, 255},   {172, 203, 241, 255},
    {100, 156, 204, 255}, {255, 255, 255, 255}, {0, 0, 0, 255},       {144, 98, 16, 255},
    {168, 110, 252, 255}, {150, 150, 150, 255}, {104, 15, 17, 255},   {38, 71, 31, 255},
    {226, 192, 99, 255},  {74, 90, 107, 255},   {20, 25, 200, 255},   {255, 255, 0, 255},
};

// Indices are the callers' own constants; one out of range reads entry 0.
const CColourRgba& Entry(int32_t index) { return kHudColours[index >= 0 && index < CHudColours::kCount ? index : 0]; }

} // namespace

CColourRgba CHudColours::GetColour(int32_t index) { return Entry(index); }

CColourRgba CHudColours::GetColourWithAlpha(int32_t index, uint8_t alpha)
{
    CColourRgba colour = Entry(index);
    colour.a = alpha;
    return colour;
}

uint32_t CHudColours::GetPacked(int32_t index)
{
    const CColourRgba& c = Entry(index);
    return static_cast<uint32_t>(c.r) << 24 | static_cast<uint32_t>(c.g) << 16 | static_cast<uint32_t>(c.b) << 8 | 255u;
}

// INTERIM: no HUD to show help in yet.
void CHudDisplay::ShowHelp(const char*, const uint16_t*) {}

uint8_t CHudDisplay::showPlayerMarkers = 0;
uint8_t CHudDisplay::showTargetInfo = 0;
// INTERIM: no HUD text state yet.
void CHudDisplay::Init() {}
// INTERIM: no HUD sprites yet.
void CHudDisplay::ReleaseTextures() {}
// INTERIM: nothing drawn yet.
void CHudDisplay::Draw() {}
// INTERIM: nothing drawn yet.
void CHudDisplay::DrawLate() {}

// INTERIM: the message line as handed; nothing drawn yet.
void CHudDisplay::SetMessage(const uint16_t* text)
{
    int32_t i = 0;
    for (; text && text[i] && i < 399; ++i)
        messageText[i] = text[i];
    messageText[i] = 0;
}

// INTERIM: the slot text as handed; no style timing yet.
void CHudDisplay::SetBigMessage(const uint16_t* text, int32_t style)
{
    if (style < 0 || style >= 8 || bigMessageBusy[style] != 0.0f)
        return;
    int32_t i = 0;
    for (; text && text[i] && i < 127; ++i)
        bigMessages[style][i] = text[i];
    bigMessages[style][i] = 0;
}

// INTERIM: no place or vehicle names kept yet.
void CHudDisplay::ClearMessages(bool keepSome)
{
    messageText[0] = 0;
    for (int32_t style = 0; style < 8; ++style) {
        if (bigMessageBusy[style] == 0.0f && !(keepSome && (style == 1 || style == 4)))
            bigMessages[style][0] = 0;
    }
}
