/*
 * Scrolls a fixed table of headings, names and gaps up the screen, at a speed set by game time
 * alone. Each frame Draw has DrawList walk the whole table from position 0, turning runs into text
 * keys with NextKey and handing each to DrawLine, which draws the line if it is visible and moves
 * the position on. No layout is kept between frames; the state is just the running flag and the
 * start time. DrawList clears the flag itself when the end of the list has passed the top.
 */
#include "Code/frontend/CreditsRoll.h"

#include <cstdio>
#include <cstring>

#include "Code/Core/FrameClock.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/MenuManager.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/TouchWidget.h"
#include "Code/render/SceneUtils.h"

// Its own namespace: the sources of this folder are also built together, where short names would meet.
namespace creditsroll {

constexpr float kLineScale = 1.1f;
constexpr float kSmallScale = 0.78f;
constexpr CColourRgba kBlack(0, 0, 0, 255);
constexpr CColourRgba kHeadingColour(255, 255, 255, 255);
constexpr CColourRgba kNameColour(210, 210, 210, 210);

// Order matters: DrawList takes each kind from kGap37 on as a gap without a key, so a new kind of
// text line has to stand before kGap37.
enum RunKind : uint8_t { kHeading, kName, kSmall, kGap37, kGap12, kGap25 };

// Lines of one kind whose keys count up from `key` (its final letter, or its number), or one gap.
struct CreditsRun {
    RunKind kind;
    // One byte, so a run holds at most 255 lines. S("CRED315", 83) covers CRED315 to CRED397, and
    // the next heading is CRED398.
    uint8_t count;
    const char* key;
};

constexpr CreditsRun H(const char* key) { return {kHeading, 1, key}; }
constexpr CreditsRun N(const char* key, uint8_t count = 1) { return {kName, count, key}; }
constexpr CreditsRun S(const char* key, uint8_t count = 1) { return {kSmall, count, key}; }
constexpr CreditsRun G37{kGap37, 1, nullptr};
constexpr CreditsRun G12{kGap12, 1, nullptr};
constexpr CreditsRun G25{kGap25, 1, nullptr};

// Five sections, each after two block gaps; within a section, one block gap between a heading's block and the next.
constexpr CreditsRun kCredits[] = {
    H("CRED000"), G37, H("CRED001"), N("CRED002"), G37, H("CRED003"), N("CRED004"), G37, H("CRED005"),
    N("CRED006", 2), G37, H("CRED008"), N("CRED009"), G37, H("CRD009A"), N("CRD009B", 3), G37, H("CRED010"),
    N("CRED011", 3), G37, H("CRED014"), N("CRED015", 3), G37, H("CRED018"), N("CRED019", 3), G37, H("CRED022"),
    N("CRED023", 3), G37, H("CRED026"), N("CRED027", 4), N("CRD030A", 5), G37, H("CRED031"), N("CRED032", 3), G37,
    H("CRED035"), N("CRED036", 3), G37, H("CRED039"), N("CRED040", 3), G37, H("CRED043"), N("CRED044", 3), G37,
    H("CRED047"), N("CRED048", 3), G37, H("CRED051"), N("CRED052", 3), G37, H("CRED055"), N("CRED056", 5),
    N("CRD060A", 5), G37, H("CRED061"), N("CRED062", 3), G37, H("CRED065"), N("CRED066", 3), G37, H("CRED069"),
    N("CRED070", 3), G37, H("CRED073"), N("CRED074", 3), G37, H("CRED077"), N("CRED078", 3), G37, H("CRED081"),
    N("CRED082", 2), G37, H("CRED084"), N("CRED085", 3), G37, H("CRED088"), N("CRED089", 3), G37, H("CRED092"),
    N("CRED093", 2), G37, H("CRED095"), N("CRED096", 3), G37, H("CRED099"), N("CRED100", 2), G37, H("CRED102"),
    N("CRED103", 2), G37, H("CRED105"), N("CRED106"), G37, H("CRED107"), N("CRED108"), G37, H("CRED109"),
    N("CRED110"), G37, H("CRED111"), G25, N("CRED112"), G37, H("CRED113"), N("CRED114", 4), G37, H("CRED118"),
    N("CRED119", 3), G37, H("CRED122"), N("CRED123", 3), N("CRD125A", 5), G37, H("CRED126"), N("CRED127", 2), G37,
    H("CRED129"), N("CRED130"), G37, H("CRED131"), N("CRED132", 4), G37, H("CRED136"), N("CRED137", 3), G37,
    H("CRED140"), N("CRED141", 4), G37, H("CRED145"), N("CRED146", 3), G37, H("CRED149"), N("CRED150"),
    N("CRD150A", 5), G37, H("CRED151"), N("CRED152", 3), G37, H("CRED155"), N("CRED156", 4),

    G37, G37, H("CRED199"), G37, H("CRED200"), N("CRED201", 2), G37, H("CRED203"), N("CRED204", 2), G37,
    H("CRED206"), N("CRED207", 2), G37, H("CRED209"), N("CRED210", 2), G37, H("CRED212"), N("CRED213", 2), G37,
    H("CRED215"), N("CRED216", 2), G37, H("CRED218"), N("CRED219", 2), G37, H("CRED221"), N("CRED222", 2), G37,
    H("CRED224"), N("CRED225", 2), G37, H("CRED227"), N("CRED228", 2), G37, H("CRED230"), N("CRED231", 2), G37,
    H("CRED233"), N("CRED234", 2), G37, H("CRED236"), N("CRED237", 2), G37, H("CRED239"), N("CRED240", 2), G37,
    H("CRED242"), N("CRED243", 2), G37, H("CRED245"), N("CRED246", 2), G37, H("CRED248"), N("CRED249", 2), G37,
    H("CRED251"), N("CRED252", 2), G37, H("CRED254"), N("CRED255", 6), G37, H("CRED261"), G25, N("CRED262"), G37,
    H("CRED999"), G25, N("CRED998"), G37, H("CRED263"), N("CRED264", 3), G37, H("CRED267"), N("CRED268", 4), G37,
    H("CRED272"), N("CRED273", 4),

    G37, G37, H("CRED277"), G37, H("CRED278"), S("CRED279"), G12, S("CRED280", 29), S("CRD308A", 12), G12,
    S("CRD308M"), G37, G12, S("CRD308N"), G37, H("CRED309"), N("CRED310", 4), G37, H("CRED314"), S("CRED315", 83),
    G37, H("CRED398"), N("CRED399", 5), G37, H("CRED404"), N("CRED405", 5), G12, H("CRED410"), N("CRED411", 6), G37,
    H("CRED417"), S("CRED418", 32), G37, H("CRED450"), N("CRED451", 5), G37, H("CRED456"), S("CRED457", 42), G37,
    H("CRED499"), N("CRED500", 4), G37, H("CRED504"), N("CRED505", 4), G37, H("CRED509"), N("CRED510", 4), G37,
    H("CRED514"), N("CRED515", 4), G37, H("CRED519"), N("CRED520"), N("CRD520A", 4), N("CRED521", 3), G37,
    H("CRED524"), N("CRED525", 4), G37, H("CRED529"), N("CRED530", 4), G37, H("CRED534"), N("CRED535", 4), G37,
    H("CRED539"), N("CRED540", 3), G37, H("CRED543"), N("CRED544", 2),

    G37, G37, H("CREWD0"), G37, H("CREWD1"), N("CREWD2"), G37, H("CREWD3"), N("CREWD4"), G37, H("CRED088"),
    N("CREWD5", 2), N("CREWD13"), G37, H("CREWD7"), N("CREWD8"), G37, H("CRED107"), N("CREWD9"), G37, H("CRED609"),
    N("CREWD10", 3),

    G37, G37, H("CRED600"), G37, H("CRED601"), N("CRED602", 4), G37, H("CRED606"), N("CRED607", 2), G37,
    H("CRED609"), N("CRED610", 4), G37, H("CRED614"), N("CRED615", 5), G37, H("CRED620"), N("CRED621", 5), G37,
    H("CRED626"), N("CRED627", 4), G37, H("CRED700"), N("CRED701", 16),
};

// The fractions are lost when Advance truncates: from a whole position a 37.5 gap moves 37 pixels
// and a 12.5 gap moves 12.
float GapSize(RunKind kind) { return kind == kGap37 ? 37.5f : (kind == kGap12 ? 12.5f : 25.0f); }

// The position moves in single precision and is truncated back to whole pixels.
void Advance(uint32_t& pos, float by) { pos = static_cast<uint32_t>(static_cast<float>(pos) + by); }

// The key after `key`: its final letter one on, else its number one more (keeping its digits, growing at need).
void NextKey(char* key)
{
    // Works in place, so the buffer needs a spare byte for a number that grows. An empty key is
    // left as it is.
    int32_t i = static_cast<int32_t>(std::strlen(key)) - 1;
    if (i < 0)
        return;
    // A final letter is simply raised by one, with no check for the end of the alphabet: CRD308A
    // with a count of 12 runs to CRD308L.
    if (key[i] < '0' || key[i] > '9') {
        ++key[i];
        return;
    }
    // Adds one with carry from the right: CRED009 turns its 9 into 0, then raises the 0 before it,
    // giving CRED010.
    for (; i >= 0 && key[i] >= '0' && key[i] <= '9'; --i) {
        if (key[i] != '9') {
            ++key[i];
            return;
        }
        key[i] = '0';
    }
    // Reached when every digit was a 9. The zeros and the terminator move one place right and a 1
    // goes in front, so CREWD9 becomes CREWD10. Here i is the last character before the number, or
    // -1 when the key is digits alone.
    std::memmove(key + i + 2, key + i + 1, std::strlen(key + i + 1) + 1);
    key[i + 1] = '1';
}

} // namespace creditsroll

void CCreditsRoll::Start()
{
    running = 1;
    // The scroll is measured from this moment, so starting again while the roll runs takes it back
    // to the top.
    startTime = CFrameClock::gameTimeMs;
}

void CCreditsRoll::Stop() { running = 0; }

// An open menu hides the roll without stopping it: the flag and the start time stay, and the roll
// cannot end or be skipped until the menu is gone.
bool CCreditsRoll::IsShown() { return running != 0 && !MenuManager::IsOpen(); }

void CCreditsRoll::CheckSkip()
{
    if (!IsShown())
        return;
    // Kept enabled for two frames: it stays live through the next touch pass and widget update, so it fades in.
    if (CTouchControls::IsWidgetReleased(kSkipWidget, nullptr, 2))
        running = 0;
}

void CCreditsRoll::Draw()
{
    if (!IsShown())
        return;
    // Set just around the list, so that other text drawn in the frame does not get the credits'
    // widening.
    CTextRenderer::creditsWidening = 1;
    DrawList();
    CTextRenderer::creditsWidening = 0;
}

void CCreditsRoll::DrawList()
{
    using namespace creditsroll;
    const float w = static_cast<float>(renderWidth);
    SetDefault2DRenderStates();

    uint32_t pos = 0;
    CTextRenderer::SetBox(0, 0);
    CTextRenderer::SetAlignment(0);
    CTextRenderer::SetCentreWidth(0.92f * w);
    CTextRenderer::SetProportionalSpacing(1);
    CTextRenderer::SetTypeface(1);
    CTextRenderer::SetOutlineSize(0);
    CTextRenderer::SetShadowColour(kBlack);

    // At 23 ms per pixel, 2300 ms after the start gives a scroll of 100 pixels.
    const float scroll = static_cast<float>(CFrameClock::gameTimeMs - startTime) / kMsPerPixel;

    char key[16];
    for (const CreditsRun& run : kCredits) {
        if (run.kind >= kGap37) {
            Advance(pos, GapSize(run.kind));
            continue;
        }
        // NextKey changes the key, so each run works on a copy; the table's strings are constants.
        // The longest key has 7 characters, which leaves room to grow.
        std::snprintf(key, sizeof(key), "%s", run.key);
        for (int32_t i = 0; i < run.count; ++i) {
            if (i > 0)
                NextKey(key);
            DrawLine(key, pos, run.kind == kHeading, run.kind == kSmall ? kSmallScale : kLineScale, scroll);
        }
    }

    // The queued text is drawn out first, so that the bars and the skip button come on top of it.
    CTextRenderer::DrawQueuedText();
    if (CGameCamera::cinemaBorders)
        CGameCamera::DrawLetterbox();
    // The cast gives null for an empty slot or another kind of widget, and then no button is
    // drawn. The qualified call runs exactly CTouchButton's Draw, even if the widget's class
    // overrides it.
    if (auto* skip = dynamic_cast<CTouchButton*>(CTouchControls::widgets[kSkipWidget]))
        skip->CTouchButton::Draw();

    // By now pos is the length of the whole list. With a height of 720 and a length of 5000, the
    // roll ends once the scroll passes 5730 pixels.
    if (static_cast<float>(static_cast<uint32_t>(renderHeight) + pos) - scroll < -10.0f)
        running = 0;
}

void CCreditsRoll::DrawLine(const char* key, uint32_t& pos, bool heading, float scale, float scroll)
{
    using namespace creditsroll;
    const float h = static_cast<float>(renderHeight);
    // Position 0 starts at the bottom edge of the screen and rises from there as the scroll grows.
    const float y = static_cast<float>(static_cast<uint32_t>(renderHeight) + pos) - scroll;
    if (y > -CTextRenderer::GetLineHeight() && y < h) {
        const uint16_t* text = CTextTable::Lookup(key);
        const float x = static_cast<float>(renderWidth / 2);
        CTextRenderer::SetTextScale(scale);
        CTextRenderer::SetTextColour(kBlack);
        // The black copy goes first and the coloured one over it, one pixel up and left, which
        // leaves a drop shadow.
        CTextRenderer::DrawString(text, x, y);
        CTextRenderer::SetTextColour(heading ? kHeadingColour : kNameColour);
        CTextRenderer::DrawString(text, x - 1.0f, y - 1.0f);
    }
    // Hidden lines must advance too, or everything after them would jump. A normal line takes 22
    // pixels; a small one 15.6, truncated to 15.
    Advance(pos, 20.0f * scale);
}
