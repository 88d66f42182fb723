// The whole game as a person plays it, in real time, across a restart, with keys and the mouse alone: two runs of the
// real start-up in child processes on one data folder and one user folder, the frames read back at about 15 a second
// as they are shown, and every decision taken from what the frames show. The first run clicks "Play offline", starts
// a new game with a tap of the Return key, turns to the mission's marker by the radar's north and walks into it, then
// walks into the fire he sees and burns to death ("WASTED", the mission failed); he walks into the marker again, to
// the spot the radar marks, onto the pistol the radar marks, turns to the mission's car by its paint, puts it under
// the crosshair as drawn and shoots it until it blows up ("MISSION PASSED!" and the reward in the money);
// then he walks into the save point, saves to the first slot and closes the window. The second run loads the slot
// from the start menu and finds the game as saved: the world, the HUD with his pistol and his money, and the passed
// mission's marker gone. Health is read from the HUD's bar, the weapon from its icon, shots from the rounds shown
// and the messages from their text's colour and place on the screen.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testkit/SampleWorld.h"
#include "testkit/TempFolders.h"
#include "tests/tools/ChildGame.h"
#include "tests/tools/SampleWorldSuite.h"
#include "tests/tools/ScreenPlay.h"
#include "tests/tools/TestChild.h"

namespace whole_game {

using namespace screen_play;

constexpr const char* kChildVariable = "VRX_WHOLE_GAME_CHILD";
constexpr const char* kRunVariable = "VRX_WHOLE_GAME_RUN";
constexpr const char* kDataVariable = "VRX_WHOLE_GAME_DATA";
constexpr const char* kUserVariable = "VRX_WHOLE_GAME_USER";
// A folder for the frames of a step that got stuck (and, asked for, of every step): none keeps no pictures.
constexpr const char* kFramesVariable = "VRX_WHOLE_GAME_FRAMES";

// Hang guards, in frames seen (15 a second): a step that is not done within them ends the run.
constexpr int32_t kScreenGuard = 1800;   // a screen to come up (the loading of the sanitizer build is slow)
constexpr int32_t kWalkGuard = 900;
constexpr int32_t kBurnGuard = 1200;
constexpr int32_t kShootGuard = 2400;

// ---- what the sample world looks like on the 1280 x 720 screen ------------------------------------------------

// The HUD: the radar's disc (centre, inside radius, the north mark's distance from the centre), the health bar, the
// weapon's icon with the rounds under it, the money.
constexpr int32_t kRadarX = 180, kRadarY = 118, kRadarInside = 92, kRadarNorth = 98;
constexpr Box kHealthBox = {1020, 120, 1140, 170};
constexpr Box kWeaponBox = {1110, 20, 1230, 108};
constexpr Box kRoundsBox = {1090, 108, 1240, 136};
constexpr Box kMoneyBox = {980, 85, 1130, 118};
// What the HUD covers: left out when the world is looked at.
bool InHud(int32_t x, int32_t y) { return (x < 300 && y < 240) || (x > 960 && y < 175); }

bool HealthRed(const Rgb& c) { return c.r > 200 && c.g < 80 && c.b < 80; }
// The pistol's icon is yellow on black; the bare fist's white.
bool IconYellow(const Rgb& c) { return c.r > 200 && c.g > 170 && c.b < 90; }
bool White(const Rgb& c) { return c.r > 225 && c.g > 225 && c.b > 225; }
// The money is drawn green.
bool MoneyGreen(const Rgb& c) { return c.g > 100 && c.g > c.r + 40 && c.g > c.b + 40; }
// The radar's blips for points are beige.
bool BlipBeige(const Rgb& c) { return c.r > 190 && c.g > 150 && c.b < 140 && c.r - c.b > 80; }
// The markers on the ground are red rings, near opaque; the fire's flames yellow-white over the grass; the mission's
// car teal.
bool MarkerRed(const Rgb& c) { return c.r > 170 && c.g < 45 && c.b < 25; }
bool Flame(const Rgb& c) { return c.r > 170 && c.g > 165 && c.b >= 45 && c.b < 110 && c.g > c.r - 25; }
bool Teal(const Rgb& c) { return c.g > 60 && c.r * 3 < c.g && c.b * 4 > c.g * 3 && c.b * 10 < c.g * 12; }
// The big messages: "MISSION PASSED!" and "MISSION FAILED!" in gold across the middle, "WASTED" in white above it;
// the mission's title in gold at the bottom right.
bool Gold(const Rgb& c) { return c.r > 110 && c.r < 200 && c.g > 70 && c.g < 140 && c.b < 50 && c.r - c.g > 25; }
constexpr Box kBigBox = {100, 335, 1180, 405};
constexpr Box kWastedBox = {300, 200, 980, 340};
constexpr Box kTitleBox = {640, 520, 1280, 640};
// The test rectangle of the tests' script, which the world a player starts must not show.
bool TestMagenta(const Rgb& c) { return c.r > 240 && c.g < 20 && c.b > 240; }

// The sign-in screen's "Play offline" button; the start menu's carousel with its chosen item's icon in the middle
// (the play icon green).
bool OfflineBlue(const Rgb& c) { return c.b > 180 && c.r < 90 && c.g > 80 && c.g < 130; }
constexpr Box kCarouselIcon = {590, 540, 690, 630};
bool PlayGreen(const Rgb& c) { return Near(c, 30, 230, 60, 40); }

// The largest group of a test's pixels in the world, told apart along x: groups split where a run of columns
// holds none of them.
template <class Test>
Blob Largest(const Frame& f, Test test, int32_t gap = 24)
{
    std::vector<int32_t> columns(static_cast<size_t>(f.width), 0);
    for (int32_t y = 0; y < f.height; y += 2)
        for (int32_t x = 0; x < f.width; x += 2)
            if (!InHud(x, y) && test(f.At(x, y)))
                columns[static_cast<size_t>(x)]++;
    int32_t bestStart = -1, bestEnd = -1, start = -1, last = -1;
    int64_t best = 0, sum = 0;
    for (int32_t x = 0; x < f.width; x += 2) {
        const int32_t n = columns[static_cast<size_t>(x)];
        if (n == 0)
            continue;
        if (start >= 0 && x - last > gap) {
            if (sum > best)
                best = sum, bestStart = start, bestEnd = last;
            start = -1;
        }
        if (start < 0)
            start = x, sum = 0;
        sum += n;
        last = x;
    }
    if (start >= 0 && sum > best)
        best = sum, bestStart = start, bestEnd = last;
    if (bestStart < 0)
        return {};
    Blob b;
    b.left = f.width;
    b.top = f.height;
    double sx = 0.0, sy = 0.0;
    for (int32_t y = 0; y < f.height; y += 2)
        for (int32_t x = bestStart; x <= bestEnd; x += 2) {
            if (InHud(x, y) || !test(f.At(x, y)))
                continue;
            b.count++;
            sx += x;
            sy += y;
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
            b.top = std::min(b.top, y);
            b.bottom = std::max(b.bottom, y);
        }
    if (b.count) {
        b.x = sx / static_cast<double>(b.count);
        b.y = sy / static_cast<double>(b.count);
    }
    return b;
}

int32_t HealthWidth(const Frame& f)
{
    const Blob bar = FindPixels(f, kHealthBox, HealthRed);
    return bar.count > 20 ? bar.Width() : 0;
}

// In the game: the health bar and a weapon's icon (the fist's white or the pistol's yellow) are on the HUD.
bool InGame(const Frame& f)
{
    return HealthWidth(f) > 0 &&
           FindPixels(f, kWeaponBox, White).count + FindPixels(f, kWeaponBox, IconYellow).count > 150;
}
bool Armed(const Frame& f) { return FindPixels(f, kWeaponBox, IconYellow).count > 300; }
int32_t MoneyWidth(const Frame& f)
{
    const Blob money = FindPixels(f, kMoneyBox, MoneyGreen);
    return money.count > 10 ? money.Width() : 0;
}

// The text of a box as the HUD draws it, letters of the colour edged in black (the flames of a burning man are of
// the same colours, but not edged): its pixels and its extent.
bool Black(const Rgb& c) { return c.r < 40 && c.g < 40 && c.b < 40; }
Blob Text(const Frame& f, const Box& box, bool (*test)(const Rgb&))
{
    Blob b;
    b.left = box.x1;
    b.top = box.y1;
    double sx = 0.0, sy = 0.0;
    for (int32_t y = box.y0; y < box.y1; ++y)
        for (int32_t x = box.x0; x < box.x1; ++x) {
            if (!test(f.At(x, y)))
                continue;
            bool edged = false;
            for (int32_t d = 1; d <= 3 && !edged; ++d)
                edged = Black(f.At(x + d, y)) || Black(f.At(x - d, y)) || Black(f.At(x, y + d)) ||
                        Black(f.At(x, y - d));
            if (!edged)
                continue;
            b.count++;
            sx += x;
            sy += y;
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
            b.top = std::min(b.top, y);
            b.bottom = std::max(b.bottom, y);
        }
    if (b.count) {
        b.x = sx / static_cast<double>(b.count);
        b.y = sy / static_cast<double>(b.count);
    }
    return b;
}
bool Shown(const Blob& text) { return text.count > 120 && text.Width() > 60; }
// A big message: a line of gold letters across the middle, wider than anything else gold and edged there.
bool BigShown(const Frame& f)
{
    const Blob text = Text(f, kBigBox, Gold);
    return text.count > 300 && text.Width() > 250;
}

// The radar's north mark and the blips: where they lie from the disc's centre, the view's forward being up.
struct RadarPoint {
    bool seen = false;
    double dx = 0.0, dy = 0.0;   // pixels, right and down
    double Bearing() const { return std::atan2(dx, -dy); }   // radians, clockwise from straight ahead
    double Distance() const { return std::hypot(dx, dy); }
};

RadarPoint North(const Frame& f)
{
    // Only the white of the mark's letter, out at the ring.
    double sx = 0.0, sy = 0.0;
    int64_t count = 0;
    for (int32_t y = kRadarY - kRadarNorth - 20; y < kRadarY + kRadarNorth + 20; ++y)
        for (int32_t x = kRadarX - kRadarNorth - 20; x < kRadarX + kRadarNorth + 20; ++x) {
            const double r = std::hypot(x - kRadarX, y - kRadarY);
            if (r < kRadarNorth - 12 || r > kRadarNorth + 12 || !White(f.At(x, y)))
                continue;
            sx += x;
            sy += y;
            count++;
        }
    RadarPoint p;
    p.seen = count > 20;
    if (p.seen) {
        p.dx = sx / static_cast<double>(count) - kRadarX;
        p.dy = sy / static_cast<double>(count) - kRadarY;
    }
    return p;
}

RadarPoint Blip(const Frame& f, bool (*test)(const Rgb&))
{
    double sx = 0.0, sy = 0.0;
    int64_t count = 0;
    for (int32_t y = kRadarY - kRadarInside; y <= kRadarY + kRadarInside; ++y)
        for (int32_t x = kRadarX - kRadarInside; x <= kRadarX + kRadarInside; ++x) {
            if (std::hypot(x - kRadarX, y - kRadarY) > kRadarInside || !test(f.At(x, y)))
                continue;
            sx += x;
            sy += y;
            count++;
        }
    RadarPoint p;
    p.seen = count >= 4;
    if (p.seen) {
        p.dx = sx / static_cast<double>(count) - kRadarX;
        p.dy = sy / static_cast<double>(count) - kRadarY;
    }
    return p;
}

// Wraps an angle into -pi .. pi.
double Wrap(double a) { return std::remainder(a, 2.0 * M_PI); }

// ---- the person ---------------------------------------------------------------------------------------------

struct Stuck {
    std::string step;
};

class Person {
public:
    explicit Person(std::string run) : m_run(std::move(run)) {}

    const Frame& Look()
    {
        m_frame = NextFrame(m_seen);
        if (!m_frame)
            throw Stuck{"the game ended"};
        m_seen = m_frame->number;
        return *m_frame;
    }
    const Frame& Seen() const { return *m_frame; }
    void Frames(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            Look();
    }
    // Looks at frame after frame until `done` answers true for one; a step not done within `guard` frames is stuck.
    template <class Done>
    void Until(const std::string& step, int32_t guard, Done done)
    {
        for (int32_t i = 0; i < guard; ++i)
            if (done(Look())) {
                Report("step " + step + " " + std::to_string(i));
                return;
            }
        Fail(step);
    }
    [[noreturn]] void Fail(const std::string& step)
    {
        keys.LetGo();
        Fire(false);
        if (m_frame)
            Save("stuck");
        throw Stuck{step};
    }
    void Save(const std::string& name)
    {
        if (const char* folder = std::getenv(kFramesVariable); folder && m_frame)
            SaveFrame(*m_frame, std::string(folder) + "/" + m_run + "-" + name + ".png");
    }

    Keys keys;

private:
    std::string m_run;
    FramePtr m_frame;
    int64_t m_seen = 0;
};

// The mouse motion that turns the view by a screen error (pixels of the view): a part of it, so that the view
// settles on the mark within a few frames instead of swinging past it.
int32_t TurnFor(double screenError) { return static_cast<int32_t>(std::clamp(screenError * 0.15, -30.0, 30.0)); }
// And by an angle (radians) read from the radar.
int32_t TurnForAngle(double angle) { return static_cast<int32_t>(std::clamp(angle * 40.0, -25.0, 25.0)); }

// ---- the steps a person takes -------------------------------------------------------------------------------

// The start: the sign-in screen's "Play offline" clicked, then the start menu.
void SignIn(Person& p)
{
    p.Until("sign-in screen", kScreenGuard, [](const Frame& f) {
        return FindPixels(f, {400, 360, 880, 480}, OfflineBlue, 2).count > 1500;
    });
    const Blob button = FindPixels(p.Seen(), {400, 360, 880, 480}, OfflineBlue, 2);
    Click(static_cast<float>(button.x), static_cast<float>(button.y));
    p.Until("start menu", kScreenGuard,
            [](const Frame& f) { return FindPixels(f, kCarouselIcon, PlayGreen, 2).count > 300 && !InGame(f); });
    p.Save("start-menu");
}

void IntoTheGame(Person& p, const std::string& step)
{
    p.Until(step, kScreenGuard, InGame);
    // The screen fades in.
    p.Frames(45);
}

// Turns to face the compass point `heading` (radians, clockwise from north) by the radar's north mark.
void Face(Person& p, const std::string& step, double heading)
{
    int32_t settled = 0;
    p.Until(step, kWalkGuard, [&](const Frame& f) {
        const RadarPoint n = North(f);
        if (!n.seen)
            return false;
        // The north mark lies at the bearing of north from the view: the view faces minus that.
        const double error = Wrap(heading + n.Bearing());
        settled = std::fabs(error) < 0.1 ? settled + 1 : 0;
        MoveMouse(TurnForAngle(error), 0);
        return settled >= 2;
    });
}

// Looks around, turning the view a whole turn (as the radar's north mark tells) until `find` sees something; true
// when it did, the view then stopped on it.
template <class Find, class Arrived>
bool LookAround(Person& p, const std::string& step, Find find, Arrived arrived)
{
    p.keys.LetGo();
    double turned = 0.0, last = 0.0;
    bool started = false;
    for (int32_t i = 0; i < kWalkGuard; ++i) {
        const Frame& f = p.Look();
        if (find(f).Seen(6) || arrived(f)) {
            Report("step look around " + step + " " + std::to_string(i));
            return true;
        }
        const RadarPoint n = North(f);
        if (n.seen) {
            if (started)
                turned += std::fabs(Wrap(n.Bearing() - last));
            last = n.Bearing();
            started = true;
        }
        if (turned > 2.0 * M_PI + 0.3)
            return false;
        MoveMouse(14, 0);
    }
    p.Fail("look around " + step);
}

// Walks to what `find` sees in the world, turning to keep it ahead, until `arrived` answers true. Lost from view, he
// looks around for it; `gone` answers whether its going from everywhere is his arrival.
template <class Find, class Arrived>
void WalkToSeen(Person& p, const std::string& step, Find find, Arrived arrived, bool goneIsArrival = false)
{
    for (int32_t i = 0; i < kWalkGuard; ++i) {
        const Frame& f = p.Look();
        if (arrived(f)) {
            p.keys.LetGo();
            Report("step " + step + " " + std::to_string(i));
            return;
        }
        const Blob b = find(f);
        if (!b.Seen(6)) {
            if (!LookAround(p, step, find, arrived)) {
                if (goneIsArrival) {
                    Report("step " + step + " gone " + std::to_string(i));
                    return;
                }
                p.Fail(step + ": nothing to walk to");
            }
            continue;
        }
        const double error = b.x - f.width / 2.0;
        MoveMouse(TurnFor(error), 0);
        p.keys.Hold(std::fabs(error) < f.width * 0.12 ? std::vector<SDL_Scancode>{SDL_SCANCODE_W}
                                                     : std::vector<SDL_Scancode>{});
    }
    p.Fail(step);
}

// Walks to a radar blip, turning to keep it straight ahead on the radar, until `arrived` answers true. Where the
// player's arrow hides the blip he keeps his way a few steps, then stops and looks again.
template <class Arrived>
void WalkToBlip(Person& p, const std::string& step, bool (*blip)(const Rgb&), Arrived arrived)
{
    int32_t hidden = 0;
    p.Until(step, kWalkGuard, [&](const Frame& f) {
        if (arrived(f)) {
            p.keys.LetGo();
            return true;
        }
        const RadarPoint b = Blip(f, blip);
        if (!b.seen) {
            if (++hidden > 8)
                p.keys.LetGo();
            return false;
        }
        hidden = 0;
        const double bearing = b.Bearing();
        MoveMouse(TurnForAngle(bearing), 0);
        std::vector<SDL_Scancode> keys;
        if (std::fabs(bearing) < 0.5 || b.Distance() < 4.0)
            keys.push_back(SDL_SCANCODE_W);
        if (b.Distance() < 14.0)
            keys.push_back(SDL_SCANCODE_LALT);
        p.keys.Hold(keys);
        return false;
    });
}

bool TitleShown(const Frame& f) { return Shown(Text(f, kTitleBox, Gold)); }

// A mission run from its start marker: south of the start (behind him), the red ring on the ground; the mission's
// title comes up when he stands in it.
void IntoTheMarker(Person& p, const std::string& step)
{
    Face(p, "face the marker " + step, M_PI);
    WalkToSeen(
        p, "into the marker " + step, [](const Frame& f) { return Largest(f, MarkerRed); }, TitleShown);
    Report("seen title " + step + " " + std::to_string(Text(p.Seen(), kTitleBox, Gold).Width()));
}

// Into the fire he sees: he walks to the flames and stands in them, walking in again should he come out before he
// dies; his health bar shrinks; "WASTED", then "MISSION FAILED!".
void BurnInTheFire(Person& p)
{
    const int32_t fullHealth = HealthWidth(p.Seen());
    // The fire lies east of the marker, past the spot.
    Face(p, "face the fire", M_PI / 2.0);
    if (!Largest(p.Seen(), Flame).Seen(6) &&
        !LookAround(
            p, "for the fire", [](const Frame& f) { return Largest(f, Flame); }, [](const Frame&) { return false; }))
        p.Fail("no fire in sight");
    // Where his feet are in the view from behind him.
    const double feet = p.Seen().height * 0.96;
    int32_t lowest = fullHealth, stood = 0, sinceHurt = 0;
    p.Until("burn in the fire", kBurnGuard, [&](const Frame& f) {
        const int32_t health = HealthWidth(f);
        if (Shown(Text(f, kWastedBox, White))) {
            p.keys.LetGo();
            return true;
        }
        sinceHurt = health > 0 && health < lowest ? 0 : sinceHurt + 1;
        if (health > 0)
            lowest = std::min(lowest, health);
        // Burning, he stands still.
        if (lowest < fullHealth && sinceHurt < 45) {
            p.keys.LetGo();
            return false;
        }
        const Blob flames = Largest(f, Flame);
        if (!flames.Seen(6)) {
            p.keys.LetGo();
            MoveMouse(12, 0);
            return false;
        }
        // In the flames: they rise from under his feet, in the middle of the view.
        const double error = flames.x - f.width / 2.0;
        const bool under = flames.bottom > feet - 40.0 && std::fabs(error) < f.width * 0.05;
        stood = under ? stood + 1 : 0;
        MoveMouse(TurnFor(error), 0);
        // Standing in them a while unhurt, he takes a step on.
        const bool step = !under || stood % 45 > 40;
        p.keys.Hold(step && std::fabs(error) < f.width * 0.1
                        ? std::vector<SDL_Scancode>{SDL_SCANCODE_W, SDL_SCANCODE_LALT}
                        : std::vector<SDL_Scancode>{});
        return false;
    });
    p.Save("wasted");
    Report("seen burned " + std::to_string(fullHealth) + " " + std::to_string(lowest));
    // "MISSION FAILED!" while he lies there.
    p.Until("mission failed", kScreenGuard, BigShown);
    p.Frames(8);
    Report("seen failed " + std::to_string(Text(p.Seen(), kBigBox, Gold).Width()));
    p.Save("failed");
    // He wakes up at the hospital, the messages gone.
    p.Until("awake", kScreenGuard, [](const Frame& f) {
        return InGame(f) && !Shown(Text(f, kWastedBox, White)) && !BigShown(f);
    });
    p.Frames(60);
    Report("seen awake " + std::to_string(HealthWidth(p.Seen())));
}

// The mission played again: into the marker, to the spot on the radar (the one red ring while the mission runs,
// gone once he is there), onto the pistol the radar marks next; the pistol shows on the HUD.
void ToThePistol(Person& p)
{
    IntoTheMarker(p, "again");
    // The brief's step: the marker behind him, the spot ahead of him to the east.
    Face(p, "face the spot", M_PI / 2.0);
    WalkToSeen(
        p, "to the spot", [](const Frame& f) { return Largest(f, MarkerRed); }, [](const Frame&) { return false; },
        true);
    p.Save("spot");
    WalkToBlip(p, "onto the pistol", BlipBeige, Armed);
    p.Frames(15);
    Report("seen armed " + std::to_string(FindPixels(p.Seen(), kWeaponBox, IconYellow).count));
}

// The drawn aim mark: the crosshair's ring, white edged in black, around the point aimed at near the middle of the
// view. A group of white pixels is the ring when it is about as wide as high, of a crosshair's size, and clear of
// white in the middle (a shot's flash and the sun's disc are filled, the car's chrome is long and thin).
RadarPoint AimMark(const Frame& f)
{
    const Box area = {f.width * 7 / 20, f.height / 5, f.width * 7 / 10, f.height * 3 / 5};
    const int32_t w = area.x1 - area.x0, h = area.y1 - area.y0;
    std::vector<uint8_t> seen(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    auto index = [&](int32_t x, int32_t y) { return static_cast<size_t>(y - area.y0) * static_cast<size_t>(w) +
                                                    static_cast<size_t>(x - area.x0); };
    std::vector<std::pair<int32_t, int32_t>> group;
    for (int32_t y0 = area.y0; y0 < area.y1; ++y0)
        for (int32_t x0 = area.x0; x0 < area.x1; ++x0) {
            if (seen[index(x0, y0)] || !White(f.At(x0, y0)))
                continue;
            // The white pixels joined to this one, and their extent.
            group.assign(1, {x0, y0});
            seen[index(x0, y0)] = 1;
            int32_t left = x0, right = x0, top = y0, bottom = y0;
            for (size_t k = 0; k < group.size(); ++k) {
                const auto [x, y] = group[k];
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
                const int32_t next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
                for (const auto& n : next) {
                    if (n[0] < area.x0 || n[0] >= area.x1 || n[1] < area.y0 || n[1] >= area.y1 ||
                        seen[index(n[0], n[1])] || !White(f.At(n[0], n[1])))
                        continue;
                    seen[index(n[0], n[1])] = 1;
                    group.push_back({n[0], n[1]});
                }
            }
            const int32_t gw = right - left + 1, gh = bottom - top + 1;
            if (gw < 10 || gw > 80 || std::abs(gw - gh) > std::max(3, gw / 6))
                continue;
            const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0, r = gw / 2.0;
            // A ring: every pixel of it out at the rim, none in the middle.
            bool ring = true;
            for (const auto& [x, y] : group)
                ring = ring && std::hypot(x - cx, y - cy) > r * 0.45;
            if (!ring || static_cast<double>(group.size()) < r * 3.0)
                continue;
            RadarPoint p;
            p.seen = true;
            p.dx = cx;
            p.dy = cy;
            return p;
        }
    return {};
}

// The rounds shown under the icon, as a pattern: a change is a shot (or a reload).
uint64_t RoundsPattern(const Frame& f)
{
    uint64_t h = 1469598103934665603ull;
    for (int32_t y = kRoundsBox.y0; y < kRoundsBox.y1; ++y)
        for (int32_t x = kRoundsBox.x0; x < kRoundsBox.x1; ++x)
            h = (h ^ (White(f.At(x, y)) ? 1u : 0u)) * 1099511628211ull;
    return h;
}

// The mission's car, turned to by its paint, walked to within a few metres, put under the drawn aim mark and shot
// until it blows up; "MISSION PASSED!" comes up with the reward.
void ShootTheCar(Person& p, int32_t moneyBefore)
{
    // The car stands south-west of the pickup.
    Face(p, "turn to the car", M_PI * 1.25);
    const auto car = [](const Frame& f) { return Largest(f, Teal); };
    WalkToSeen(p, "to the car", car, [](const Frame& f) { return Largest(f, Teal).Width() > f.width / 5; });
    // A few steps on toward it, so that he faces it too, not only the view.
    int32_t steps = 0;
    p.Until("face the car", kWalkGuard, [&](const Frame& f) {
        const Blob b = car(f);
        if (!b.Seen(6))
            return true;
        MoveMouse(TurnFor(b.x - f.width / 2.0), 0);
        p.keys.Hold({SDL_SCANCODE_W, SDL_SCANCODE_LALT});
        if (++steps < 8)
            return false;
        p.keys.LetGo();
        return true;
    });
    p.Frames(10);
    int32_t changes = 0, aimedFrames = 0, onCar = 0;
    uint64_t rounds = RoundsPattern(p.Seen());
    bool wrecked = false;
    Fire(true);
    int32_t frame = 0, onAtShot = 0, gone = 0;
    double lastX = p.Seen().width / 2.0;
    RadarPoint markAt;
    bool lastOn = false;
    const auto tell = [&] {
        Report("seen shots " + std::to_string(changes) + " aimed " + std::to_string(aimedFrames) + " on " +
               std::to_string(onCar) + " on-at-shot " + std::to_string(onAtShot) + " wrecked " + (wrecked ? "1" : "0"));
    };
    struct Tell {
        std::function<void()> f;
        ~Tell() { if (std::uncaught_exceptions()) f(); }
    } tellOnFailure{tell};
    p.Until("shoot the car", kShootGuard, [&](const Frame& f) {
        if (++frame % 20 == 0)
            p.Save("shoot" + std::to_string(frame));
        const uint64_t now = RoundsPattern(f);
        changes += now != rounds ? 1 : 0;
        onAtShot += now != rounds && lastOn ? 1 : 0;
        rounds = now;
        const Blob target = car(f);
        const RadarPoint seenMark = AimMark(f);
        // Blown up where he aimed, the car is a black wreck, no paint left to see: it needs no more rounds. Lost at
        // a side of the view, he turns after it.
        if (!target.Seen(40)) {
            if (lastX < f.width * 0.3 || lastX > f.width * 0.7) {
                MoveMouse(lastX < f.width / 2.0 ? -15 : 15, 0);
                return false;
            }
            if (++gone <= 15 && !BigShown(f))
                return false;
            Fire(false);
            wrecked = true;
            return true;
        }
        if (BigShown(f)) {
            Fire(false);
            return true;
        }
        gone = 0;
        lastX = target.x;
        // The crosshair stays where it is drawn: once seen, he knows where it is.
        aimedFrames += seenMark.seen ? 1 : 0;
        if (seenMark.seen)
            markAt = seenMark;
        if (!markAt.seen)
            return false;
        const RadarPoint& mark = markAt;
        // The mark on the paint: what lies under it (around its ring) is hit.
        int32_t around = 0;
        for (int32_t k = 0; k < 16; ++k) {
            const double a = k * M_PI / 8.0;
            around += Teal(f.At(static_cast<int32_t>(mark.dx + 20.0 * std::cos(a)),
                                static_cast<int32_t>(mark.dy + 20.0 * std::sin(a))))
                          ? 1
                          : 0;
        }
        onCar += around >= 12 ? 1 : 0;
        lastOn = around >= 12;
        MoveMouse(TurnFor(target.x - mark.dx), TurnFor(target.y - mark.dy));
        return false;
    });
    Fire(false);
    p.Save("wrecked");
    tell();
    p.Until("mission passed", kShootGuard, BigShown);
    p.Frames(8);
    p.Save("passed");
    Report("seen passed " + std::to_string(Text(p.Seen(), kBigBox, Gold).Width()));
    p.Until("passed message gone", kScreenGuard, [](const Frame& f) { return !BigShown(f); });
    p.Frames(15);
    Report("seen money " + std::to_string(moneyBefore) + " " + std::to_string(MoneyWidth(p.Seen())));
}

// The chosen row of a list page (the save and load pages): its grey bar's height on the screen, -1 without one.
double ChosenRow(const Frame& f)
{
    double sum = 0.0;
    int32_t rows = 0;
    for (int32_t y = 100; y < 640; y += 2) {
        int32_t grey = 0, n = 0;
        for (int32_t x = 500; x < 1100; x += 6, ++n) {
            const Rgb c = f.At(x, y);
            grey += std::abs(c.r - c.g) < 8 && std::abs(c.g - c.b) < 8 && c.r > 80 && c.r < 200 ? 1 : 0;
        }
        if (grey * 10 > n * 7) {
            sum += y;
            rows++;
        }
    }
    return rows ? sum / rows : -1.0;
}

// Up, one tap at a time, until the bar stands on the first row: it moves no more, or it goes round to the last row
// (then one tap down brings it back).
void ToFirstRow(Person& p, const std::string& step)
{
    p.Until(step, kScreenGuard, [](const Frame& f) { return ChosenRow(f) >= 0.0; });
    double row = ChosenRow(p.Seen());
    for (int32_t taps = 0; taps < 16; ++taps) {
        Tap(SDL_SCANCODE_UP);
        p.Frames(10);
        const double now = ChosenRow(p.Seen());
        if (now > row + 4.0) {
            Tap(SDL_SCANCODE_DOWN);
            p.Frames(10);
            break;
        }
        if (std::fabs(now - row) < 4.0)
            break;
        row = now;
    }
    Report("seen first row " + std::to_string(ChosenRow(p.Seen())));
}

// A frame with no HUD: a menu page is up.
bool MenuUp(const Frame& f) { return !InGame(f); }

// The save point, west of the start: its red ring the one drawn once the mission has passed; walked into, the save
// page comes up; Return saves to the first slot and a box says so; Return again goes back to the game.
void Save(Person& p)
{
    Face(p, "face the save point", M_PI * 1.5);
    int32_t menuFrames = 0;
    WalkToSeen(
        p, "into the save point", [](const Frame& f) { return Largest(f, MarkerRed); },
        [&menuFrames](const Frame& f) { return (menuFrames = MenuUp(f) ? menuFrames + 1 : 0) >= 20; });
    p.Frames(30);
    p.Save("save-page");
    ToFirstRow(p, "to the first slot");
    Tap(SDL_SCANCODE_RETURN);
    p.Frames(45);
    p.Save("saved-box");
    Tap(SDL_SCANCODE_RETURN);
    p.Until("back in the game", kScreenGuard, InGame);
    p.Frames(60);
    p.Save("saved");
    Report("seen saved " + std::to_string(Armed(p.Seen()) ? 1 : 0) + " " + std::to_string(MoneyWidth(p.Seen())));
}

void CheckNoTestSquare(const Frame& f)
{
    Report("seen magenta " + std::to_string(FindPixels(f, Whole(f), TestMagenta, 2).count));
}

void FirstRun()
{
    Person p("first");
    try {
        SignIn(p);
        // A tap of Return, shorter than a frame, starts a new game.
        Tap(SDL_SCANCODE_RETURN);
        IntoTheGame(p, "new game");
        p.Save("world");
        CheckNoTestSquare(p.Seen());
        const int32_t moneyBefore = MoneyWidth(p.Seen());
        IntoTheMarker(p, "first");
        BurnInTheFire(p);
        ToThePistol(p);
        ShootTheCar(p, moneyBefore);
        Save(p);
        Report("done");
    } catch (const Stuck& s) {
        Report("stuck " + s.step);
    }
}

// The second run: START GAME opens the game page; right to load, Return, Return on the first slot; the game as
// saved.
void SecondRun()
{
    Person p("second");
    try {
        SignIn(p);
        Tap(SDL_SCANCODE_RETURN);
        p.Frames(45);
        p.Save("game-page");
        Tap(SDL_SCANCODE_RIGHT);
        p.Frames(20);
        Tap(SDL_SCANCODE_RETURN);
        p.Frames(45);
        p.Save("load-page");
        // The first row is the autosave's; the first slot, saved in, follows it.
        ToFirstRow(p, "to the autosave row");
        Tap(SDL_SCANCODE_DOWN);
        p.Frames(10);
        Report("seen slot row " + std::to_string(ChosenRow(p.Seen())));
        Tap(SDL_SCANCODE_RETURN);
        IntoTheGame(p, "loaded");
        p.Frames(60);
        p.Save("loaded");
        Report("seen loaded " + std::to_string(Armed(p.Seen()) ? 1 : 0) + " " + std::to_string(MoneyWidth(p.Seen())) +
               " " + std::to_string(HealthWidth(p.Seen())));
        // Out of the save point and on to the passed mission's marker, south-east of it: no ring is drawn there,
        // and walking there starts nothing.
        Face(p, "face the passed marker", M_PI * 0.74);
        int64_t rings = 0;
        bool title = false;
        p.keys.Hold({SDL_SCANCODE_W});
        for (int32_t i = 0; i < 70; ++i) {
            const Frame& f = p.Look();
            if (i > 25)
                rings = std::max(rings, Largest(f, MarkerRed).count);
            title = title || TitleShown(f);
        }
        p.keys.LetGo();
        for (int32_t i = 0; i < 45; ++i)
            title = title || TitleShown(p.Look());
        p.Save("passed-marker");
        Report("seen rings " + std::to_string(rings) + " title " + (title ? "1" : "0"));
        Report("done");
    } catch (const Stuck& s) {
        Report("stuck " + s.step);
    }
}

const ::testing::Environment* const g_child = AddTestChildEntry(kChildVariable, [](const char*) {
    child_game::g_reportPrefix = "whole-game ";
    const bool second = std::string(std::getenv(kRunVariable)) == "2";
    const int status = PlayGame(std::getenv(kDataVariable), std::getenv(kUserVariable), second ? SecondRun : FirstRun);
    Report("exit " + std::to_string(status));
    return status;
});

// ---- the parent -------------------------------------------------------------------------------------------------

child_game::ChildRun RunGame(const std::string& data, const std::string& user, int which)
{
    child_game::g_reportPrefix = "whole-game ";
    std::vector<std::pair<std::string, std::string>> variables = {
        {kChildVariable, "1"}, {kRunVariable, std::to_string(which)}, {kDataVariable, data}, {kUserVariable, user}};
    if (const char* frames = std::getenv(kFramesVariable))
        variables.push_back({kFramesVariable, frames});
    // A hang guard for the sanitizer builds on loaded cores.
    return child_game::RunChildGame("whole-game-child", variables, std::chrono::minutes(25));
}

// The numbers of a "seen" report (-1 for each one that is not there).
struct Seen {
    std::vector<double> n;
    double at(size_t i) const { return i < n.size() ? n[i] : -1.0; }
};

Seen Numbers(const child_game::ChildRun& run, const std::string& key)
{
    Seen s;
    std::vector<double>& n = s.n;
    std::istringstream in(run.Find("seen " + key));
    for (std::string word; in >> word;) {
        char* end = nullptr;
        const double v = std::strtod(word.c_str(), &end);
        if (end && *end == '\0')
            n.push_back(v);
    }
    return s;
}

class WholeGameTest : public SampleWorldSuite<> {};

TEST_F(WholeGameTest, PlaysTheMissionSavesAndLoadsInRealTimeFromWhatTheScreenShows)
{
    ASSERT_TRUE(s_worldWritten);
    const std::string user = s_folders->Root() + "/player";
    testkit::WriteFile(user + "/.keep", "", 0);

    const child_game::ChildRun one = RunGame(s_folders->DataFolder(), user, 1);
    const std::string seen = one.All();
    if (std::getenv(kFramesVariable))
        std::printf("first run:%s\n", seen.c_str());
    ASSERT_TRUE(one.ended && one.status == 0) << "the first run did not end cleanly:" << seen;
    ASSERT_EQ(one.Find("stuck"), "") << seen;
    ASSERT_TRUE(one.Has("done")) << seen;
    // The world a player starts shows no test rectangle. The mission's marker started it, with its title, both
    // times.
    EXPECT_GT(Numbers(one, "title first").at(0), 100) << seen;
    EXPECT_GT(Numbers(one, "title again").at(0), 100) << seen;
    EXPECT_EQ(Numbers(one, "magenta").at(0), 0) << seen;
    // The fire burned him: his health bar shrank to nothing, "WASTED" and then the failed mission.
    const Seen burned = Numbers(one, "burned");
    EXPECT_GT(burned.at(0), 0) << seen;
    const Seen failed = Numbers(one, "failed");
    EXPECT_GT(failed.at(0), 100) << seen;
    EXPECT_GT(Numbers(one, "awake").at(0), burned.at(1)) << "he woke up with his health back" << seen;
    // Armed, he shot the car with the mark on its paint until it blew up; the pass's message, longer than the failure's
    // by its reward, and the reward in his money.
    EXPECT_GT(Numbers(one, "armed").at(0), 300) << seen;
    const Seen shots = Numbers(one, "shots");
    EXPECT_GT(shots.at(0), 0) << "no round was spent" << seen;
    EXPECT_GT(shots.at(3), 0) << "no round was fired with the aim mark on the car" << seen;
    EXPECT_EQ(shots.at(4), 1) << "the car is not a wreck" << seen;
    EXPECT_GT(Numbers(one, "passed").at(0), failed.at(0) * 1.15) << seen;
    const Seen money = Numbers(one, "money");
    EXPECT_GT(money.at(1), money.at(0)) << "the reward is not in the money" << seen;
    // Saved, with the pistol and the money on the HUD.
    const Seen saved = Numbers(one, "saved");
    EXPECT_EQ(saved.at(0), 1) << seen;

    const child_game::ChildRun two = RunGame(s_folders->DataFolder(), user, 2);
    const std::string again = two.All();
    if (std::getenv(kFramesVariable))
        std::printf("second run:%s\n", again.c_str());
    ASSERT_TRUE(two.ended && two.status == 0) << "the second run did not end cleanly:" << again;
    ASSERT_EQ(two.Find("stuck"), "") << again;
    ASSERT_TRUE(two.Has("done")) << again;
    // Loaded as saved: the pistol in his hand and his money; the passed mission's marker gone.
    const Seen loaded = Numbers(two, "loaded");
    EXPECT_EQ(loaded.at(0), 1) << "the pistol is not on the HUD" << again;
    EXPECT_EQ(loaded.at(1), saved.at(1)) << "the money is not as saved" << again;
    EXPECT_GT(loaded.at(2), 0) << again;
    const Seen rings = Numbers(two, "rings");
    EXPECT_EQ(rings.at(0), 0) << "a ring at the passed mission's marker" << again;
    EXPECT_EQ(rings.at(1), 0) << "the passed mission started again" << again;
}

} // namespace whole_game
