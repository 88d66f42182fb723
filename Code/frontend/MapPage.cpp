/*
 * Runs the full-screen map page of the menu: reads touch, pad and wheel input, moves and scales
 * the map, sets the waypoint and draws the result. Update and Draw share MenuManager::mapCentre
 * and mapScale, in canvas units of which 448 span the screen height, and mapCursor in world units;
 * mapScale is half the side of the map square. Update turns input into a new centre and scale,
 * clamps them to the active region, then handles the waypoint and streams tiles. Draw builds a
 * brightness mask of the visited squares, multiplies the map into it and lays blips, legend and
 * text on top.
 */
#include "Code/frontend/MapPage.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/ZoneMap.h"
#include "Code/Core/ZoneNameDisplay.h"
#include "Code/audio/AudioSystem.h"
#include "Code/frontend/MenuInput.h"
#include "Code/frontend/MenuManager.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/TouchWidget.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/TextureDatabase.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgRenderState.h"
#include "Code/script/ScriptEngine.h"
#include "online/ScreenShape.h"

namespace {

constexpr int32_t kStripPrimitive = 4;
// Render-device blend factors.
constexpr intptr_t kBlendZero = 1;
constexpr intptr_t kBlendOne = 2;
constexpr intptr_t kBlendSrcAlpha = 5;
constexpr intptr_t kBlendInvSrcAlpha = 6;
constexpr intptr_t kBlendDestColour = 9;

constexpr float kTapSeconds = 0.66f;
// kZoomRate and kPanRate are canvas units per second and get multiplied by dt. kScrollStep is
// added once in a frame where the wheel moved, however large the wheel's delta was.
constexpr float kZoomRate = 700.0f;
constexpr float kScrollStep = 21.0f;
constexpr float kPanRate = 300.0f;
// A fitting loop moves the cursor one world unit a step; the world square is 6000 units across.
constexpr int32_t kMaxSteps = 20000;

// Pairs a legend code with the key of its text. The codes have gaps (4 and 56 have no entry) and
// run below zero, so LegendKey searches the table instead of indexing it.
struct LegendEntry {
    int16_t code;
    const char* key;
};
constexpr LegendEntry kLegend[] = {
    {3, "LG_01"},  {5, "LG_02"},  {6, "LG_03"},  {7, "LG_04"},  {8, "LG_05"},  {9, "LG_06"},  {10, "LG_07"},
    {11, "LG_66"}, {12, "LG_09"}, {13, "LG_10"}, {14, "LG_11"}, {15, "LG_12"}, {16, "LG_13"}, {17, "LG_67"},
    {18, "LG_15"}, {19, "LG_16"}, {20, "LG_17"}, {21, "LG_18"}, {22, "LG_19"}, {23, "LG_20"}, {24, "LG_21"},
    {25, "LG_22"}, {26, "LG_23"}, {27, "LG_24"}, {28, "LG_25"}, {29, "LG_26"}, {30, "LG_27"}, {31, "LG_28"},
    {32, "LG_29"}, {33, "LG_30"}, {34, "LG_31"}, {35, "LG_32"}, {36, "LG_33"}, {37, "LG_63"}, {38, "LG_35"},
    {39, "LG_36"}, {40, "LG_37"}, {41, "LG_64"}, {42, "LG_39"}, {43, "LG_40"}, {44, "LG_41"}, {45, "LG_42"},
    {46, "LG_43"}, {47, "LG_44"}, {48, "LG_45"}, {49, "LG_46"}, {50, "LG_47"}, {51, "LG_48"}, {52, "LG_51"},
    {53, "LG_52"}, {54, "LG_53"}, {55, "LG_57"}, {57, "LG_65"}, {58, "LG_58"}, {59, "LG_59"}, {60, "LG_60"},
    {61, "LG_61"}, {62, "LG_62"}, {63, "LG_34"}, {-1, "LG_49"}, {-2, "LG_50"}, {-3, "LG_54"}, {-4, "LG_55"},
    {-5, "LG_56"},
};

float MapW() { return static_cast<float>(renderWidth); }
float MapH() { return static_cast<float>(renderHeight); }
// Pixels per canvas unit.
float Px() { return MapH() / 448.0f; }

void State(int32_t state, intptr_t value) { SgRenderStateSet(state, value); }

// Blending on through the device's vertex-alpha state, with the given factors.
void Blend(intptr_t source, intptr_t destination)
{
    // Clears the bound texture as well, because the quads drawn after a Blend are untextured and
    // multiply or add plain colours.
    State(RS_TEXTURE_RASTER, 0);
    State(RS_VERTEX_ALPHA, 1);
    State(RS_SRC_BLEND, source);
    State(RS_DEST_BLEND, destination);
}

// An untextured quad in pixels with colours at (x1, y1), (x2, y1), (x1, y2), (x2, y2), drawn with the blending
// as it stands.
void Quad(float x1, float y1, float x2, float y2, CColourRgba c1, CColourRgba c2, CColourRgba c3, CColourRgba c4)
{
    // The four vertices go into the shared buffer CScreenSprite::immediate, so they are drawn at
    // once, before the next quad overwrites them.
    CScreenSprite::SetQuadColours(CScreenRect{x1, y1, x2, y2}, c1, c2, c3, c4);
    Im2DRenderPrimitive(kStripPrimitive, CScreenSprite::immediate, 4);
}

void Quad(float x1, float y1, float x2, float y2, CColourRgba c) { Quad(x1, y1, x2, y2, c, c, c, c); }

bool ExtraTall() { return IsExtraTallScreen() != 0; }
// Decides how the page is steered: with a pad the cursor stays at the screen centre and the map
// moves under it, otherwise the cursor follows the active touch.
bool PadActive() { return CInputDevices::GetActiveDeviceKind() == 1; }
// While either script flag is set, no waypoint can be placed or removed, and DrawBlips gets -1
// instead of the blink phase.
bool RadarSwitchOn() { return CScriptEngine::interiorRadar || CScriptEngine::mapPlayerHidden; }

// The canvas point of the cursor.
CVec2 CursorOnCanvas()
{
    // The reverse of the conversion in UpdateCursor: world units are divided by kRange before they
    // are mapped to the canvas.
    const CVec2 r(MenuManager::mapCursor[0] / MapPage::kRange, MenuManager::mapCursor[1] / MapPage::kRange);
    CVec2 out(0.0f, 0.0f);
    CRadarMap::RadarToScreen(r, out);
    return out;
}

// The active region in canvas units.
struct Region {
    float left, right, top, bottom;
};

// The part of the canvas that the map has to cover. Without a pad it is nearly the whole canvas.
// With one it shrinks to a strip 3 units high around the middle, so that the map can be pushed far
// enough to bring its border near the centred cursor. Its sides depend on the aspect ratio and the
// zoom: at 4:3 and the smallest scale they are 293 and 406.
Region ActiveRegion()
{
    const float m = ExtraTall() ? std::trunc(0.05f * MapH()) : 0.0f;
    if (!PadActive())
        return {m, 640.0f, 0.0f, 388.0f};
    const float g = MapW() / MapH() - 1.0f;
    const float f = (MenuManager::mapScale - MapPage::kMinScale) / 800.0f;
    const float ax = 530.0f * g - 410.0f, ay = 220.0f * g + 220.0f;
    const float zx = 1300.0f * g - 400.0f, zy = 250.0f * g + 200.0f;
    const float px = ax + (zx - ax) * f, py = ay + (zy - ay) * f;
    return {std::trunc(m + py), std::trunc(640.0f + px), 225.0f, 228.0f};
}

// Keeps the map over the region: shifts the centre so no edge of the region shows past the map; with grow, first
// widens the map when it is narrower than the region. Both side shifts come from the map's edges as they were
// before the clamp.
void ClampView(const Region& r, bool grow)
{
    // Example with grow, k = 1, centre 320, scale 300 and a region from 0 to 640: the edges are 20
    // and 620, the gap is -20 + -20 = -40, and the scale becomes 340. The shifts of -20 and +20
    // then cancel out, and the map spans -20 to 660.
    float* c = MenuManager::mapCentre;
    float& s = MenuManager::mapScale;
    const float k = ExtraTall() ? 1.0f : MapW() / MapH();
    const float e = c[0] - s, j = c[0] + s * k;
    if (grow) {
        const float gap = std::trunc(r.left - e) + std::trunc(j - r.right);
        if (gap < 0.0f)
            s += -gap;
    }
    if (e > r.left)
        c[0] -= e - r.left;
    if (j < r.right)
        c[0] += r.right - j;
    // Unlike the sideways shifts, these use the current centre and the scale after any widening.
    // The bottom test also sees the result of the top one, so it has the last word if both apply.
    if (c[1] - s > r.top)
        c[1] -= c[1] - s - r.top;
    if (c[1] + s < r.bottom)
        c[1] += r.bottom - (c[1] + s);
}

// Keeps the canvas point (320, 224) over the same world point across a change of scale.
void ZoomAbout(float oldScale)
{
    float* c = MenuManager::mapCentre;
    // The distance from the map's centre to the middle of the canvas has to grow with the scale.
    // With c[0] = 120 and a scale going from 300 to 600, dx is 200 and c[0] becomes 120 + 200 -
    // 400 = -80, which is 400 from the middle.
    const float dx = 320.0f - c[0], dy = 224.0f - c[1];
    const float ratio = MenuManager::mapScale / oldScale;
    c[0] += dx - dx * ratio;
    c[1] += dy - dy * ratio;
}

// Moves the cursor a world unit at a time along one axis while the condition on its canvas point holds.
template <typename Condition>
void StepCursor(int32_t axis, float step, Condition condition)
{
    // The condition is tested on a freshly converted point before each step, so a cursor that
    // already fits does not move. The step limit ends the loop if the condition cannot be met.
    for (int32_t n = 0; n < kMaxSteps && condition(CursorOnCanvas()); ++n)
        MenuManager::mapCursor[axis] += step;
}

// Brings the cursor at least 4 canvas units inside the region. World y grows upwards while canvas
// y grows downwards, hence the step of -1 for a cursor that is too high.
void FitCursor(const Region& r)
{
    StepCursor(0, -1.0f, [&](CVec2 p) { return p.x > r.right - 4.0f; });
    StepCursor(0, 1.0f, [&](CVec2 p) { return p.x < r.left + 4.0f; });
    StepCursor(1, -1.0f, [&](CVec2 p) { return p.y < r.top + 4.0f; });
    StepCursor(1, 1.0f, [&](CVec2 p) { return p.y > r.bottom - 4.0f; });
}

// The pan input of one axis: +-128 for the menu direction or the look stick, else the move axis scaled.
float PanInput(bool positive, bool negative, int32_t axis)
{
    // The positive direction wins when both are held, and a held direction overrides the analogue
    // axis.
    if (positive)
        return 128.0f;
    if (negative)
        return -128.0f;
    float value = 0.0f;
    if (CInputDevices::IsActionBound(axis) && CInputDevices::IsActionDown(axis, &value))
        return 128.0f * value;
    return 0.0f;
}

void Pan(float dt, const Region& r)
{
    float* c = MenuManager::mapCentre;
    const float s = MenuManager::mapScale;
    const float x = PanInput(MenuInput::RightHeld() || MenuInput::LookRight(),
                             MenuInput::LeftHeld() || MenuInput::LookLeft(), MAPPING_PED_MOVE_X);
    const float y = PanInput(MenuInput::DownHeld() || MenuInput::LookDown(), MenuInput::UpHeld() || MenuInput::LookUp(),
                             MAPPING_PED_MOVE_Y);
    // The map slides against the input, so pushing right shows what lies to the right. Full input
    // over 1/30 s moves it by 10 canvas units. Nothing is limited here; ClampView corrects the
    // centre later in Update.
    c[0] -= x / 128.0f * kPanRate * dt;
    c[1] -= y / 128.0f * kPanRate * dt;
    // While more of the map lies beyond the edge the view moves to, the cursor is brought back to the middle.
    if (x > 0.0f && c[0] + s > r.right)
        StepCursor(0, 1.0f, [](CVec2 p) { return p.x < 320.0f; });
    else if (x < 0.0f && c[0] - s < r.left)
        StepCursor(0, -1.0f, [](CVec2 p) { return p.x > 320.0f; });
    if (y > 0.0f && c[1] + s > r.bottom)
        StepCursor(1, -1.0f, [](CVec2 p) { return p.y < 224.0f; });
    else if (y < 0.0f && c[1] - s < r.top)
        StepCursor(1, 1.0f, [](CVec2 p) { return p.y > 224.0f; });
}

// The pinch factor of this frame: the square root of the finger distance's growth, 1 without a pinch.
float PinchFactor()
{
    const CTouchWidget* w = CTouchControls::GetWidget(MapPage::kMapWidget);
    const float d = w && CTouchControls::IsWidgetPinched(MapPage::kMapWidget, 0, 1) ? w->GetPinchDistance() : 0.0f;
    // Forgetting the distance when the pinch ends keeps the next pinch from being compared with
    // the last one, which would make the scale jump.
    if (d <= 0.0f) {
        MapPage::pinchValid = 0;
        MapPage::pinchDistance = 0.0f;
        return 1.0f;
    }
    // The first frame of a pinch has nothing to compare with and returns 1. After that, a distance
    // going from 100 to 144 gives sqrt(1.44) = 1.2.
    float o = 1.0f;
    if (MapPage::pinchValid)
        o = std::fabs(std::sqrt(d / MapPage::pinchDistance));
    MapPage::pinchValid = 1;
    MapPage::pinchDistance = d;
    return o;
}

// Zooms by pinch, wheel or the held zoom actions; true after a zoom in.
bool Zoom(float dt)
{
    // A pinch sets the scale by its factor and replaces the timed rate; the wheel step is added in
    // either case. As used here, MAPPING_MAP_ZOOM_OUT enlarges the scale and MAPPING_MAP_ZOOM_IN
    // reduces it.
    const float o = PinchFactor();
    const float scroll = CInputDevices::platform.touchGetScrollDelta ? CInputDevices::platform.touchGetScrollDelta(0)
                                                                     : 0.0f;
    float& s = MenuManager::mapScale;
    bool zoomedIn = false;
    if (o > 1.0f || scroll > 0.0f || CInputDevices::IsActionDown(MAPPING_MAP_ZOOM_OUT, nullptr)) {
        const float old = s;
        float next = o != 1.0f ? o * s : s + kZoomRate * dt;
        if (scroll > 0.0f)
            next += kScrollStep;
        s = std::min(next, MapPage::kMaxScale);
        ZoomAbout(old);
        // Enlarging pushes points away from the middle of the canvas, so the cursor may leave the
        // region and Update has to run FitCursor. Shrinking draws points towards the middle and
        // needs no report.
        zoomedIn = true;
    }
    if (o < 1.0f || scroll < 0.0f || CInputDevices::IsActionDown(MAPPING_MAP_ZOOM_IN, nullptr)) {
        const float old = s;
        float next = o != 1.0f ? o * s : s - kZoomRate * dt;
        if (scroll < 0.0f)
            next -= kScrollStep;
        s = std::max(next, MapPage::kMinScale);
        ZoomAbout(old);
    }
    return zoomedIn;
}

void Drag(float dt)
{
    // The velocity is in canvas units per frame, not per second, so it is added to the centre
    // without dt. With more than one finger down the movement is ignored, which keeps a pinch from
    // dragging the map.
    float* v = MapPage::dragVelocity;
    CVec2 move(0.0f, 0.0f);
    if (CTouchControls::IsWidgetTouched(MapPage::kMapWidget, &move, 1) && CTouchControls::CountTouches() <= 1) {
        v[0] = move.x / Px();
        v[1] = move.y / Px();
    } else {
        // After release the map glides on and slows down: at 1/30 s a frame keeps about 87% of the
        // velocity, and a frame of 0.25 s or longer stops it at once. Below 0.01 it is set to zero
        // so that the glide ends.
        const float keep = 1.0f - std::min(4.0f * dt, 1.0f);
        v[0] *= keep;
        v[1] *= keep;
        if (std::sqrt(v[0] * v[0] + v[1] * v[1]) < 0.01f)
            v[0] = v[1] = 0.0f;
    }
    MenuManager::mapCentre[0] += v[0];
    MenuManager::mapCentre[1] += v[1];
}

// A tap of the menu's active touch this frame: short, still and inside the region.
bool DetectTap(const Region& r)
{
    const CTouchPlatform& p = CTouchControls::platform;
    const double now = p.timeSeconds ? p.timeSeconds() : 0.0;
    // A clock that runs backwards counts as no time passed. Without a platform clock elapsed stays
    // 0, and the length of a press no longer rules out a tap.
    const float elapsed = static_cast<float>(std::max(now - MapPage::lastTime, 0.0));
    MapPage::lastTime = now;
    const int32_t slot = MenuManager::activeTouch;
    const int32_t state = p.touchGetState ? p.touchGetState(slot, 0) : 1;
    int32_t px = 0, py = 0, third = 0;
    if (p.touchGetPosition)
        p.touchGetPosition(slot, &px, &py, &third);
    const float x = static_cast<float>(px), y = static_cast<float>(py);
    // State 2 records where the press began, states 2 and 3 add up its duration, and state 0
    // judges it and clears both for the next press.
    if (state == 2) {
        MapPage::pressPos[0] = x;
        MapPage::pressPos[1] = y;
    }
    if (state == 2 || state == 3)
        MapPage::pressTime += elapsed;
    if (state != 0)
        return false;
    const float k = Px();
    // The region is converted to pixels because touch positions are in pixels. Positions are whole
    // numbers, so both limits allow a movement of up to 14 pixels.
    const bool tap = MapPage::pressTime < kTapSeconds && x > r.left * k && x < r.right * k && y > r.top * k &&
                     y < r.bottom * k && std::fabs(x - MapPage::pressPos[0]) <= 14.0f &&
                     std::fabs(y - MapPage::pressPos[1]) < 15.0f;
    MapPage::pressPos[0] = MapPage::pressPos[1] = 0.0f;
    MapPage::pressTime = 0.0f;
    return tap;
}

// Requests the tiles in the band around the region and releases the others.
void StreamTiles(const Region& r, float dt)
{
    const float s = MenuManager::mapScale;
    const float* c = MenuManager::mapCentre;
    // A tile's side is a sixth of mapScale, so twelve tiles span the map. The pad gets the widest
    // band because its region is only 3 units high and the band has to make up the rest of the
    // screen. At scale 300 a tile is 50 units and the band 500 with a pad, 150 with touch.
    const float t = s / 6.0f;
    const float band = ExtraTall() ? t * 5.0f : PadActive() ? t * 10.0f : t * 3.0f;
    const float q = ExtraTall() ? 0.05f * MapH() : 0.0f;
    for (int32_t j = 0; j < CRadarMap::kTileGrid; ++j)
        for (int32_t i = 0; i < CRadarMap::kTileGrid; ++i) {
            const float left = c[0] - s + static_cast<float>(i) * t, right = left + t;
            const float top = c[1] - s + static_cast<float>(j) * t, bottom = top + t;
            // A tile is requested when it lies entirely within the widened region; one that
            // crosses the outer limit is released.
            if (left > r.left - band - q && right < r.right + band + q && top > r.top - band &&
                bottom < r.bottom + band)
                CRadarMap::RequestTile(i, j);
            else
                CRadarMap::RemoveTile(i, j);
        }
    TextureDatabase::UpdateResidency(!MenuManager::padInput, 2.0f * dt);
}

// The visited squares as white on black, each with a band an eighth of its side fading outwards.
void DrawVisitedMask()
{
    const float k = Px();
    const float s = MenuManager::mapScale;
    // Ten squares of 600 world units span the map's 2 * mapScale, so one square's side is a fifth
    // of mapScale, here in pixels.
    const float side = s / 5.0f * k;
    const float band = side / 8.0f;
    const float x0 = (MenuManager::mapCentre[0] - s) * k, y0 = (MenuManager::mapCentre[1] - s) * k;
    const CColourRgba white(255, 255, 255, 255), black(0, 0, 0, 255);
    // Additive blending lets the faded bands of neighbouring squares overlap: the sums saturate at
    // white, and no seam shows between two visited squares.
    Blend(kBlendOne, kBlendOne);
    for (int32_t column = 0; column < 10; ++column)
        for (int32_t row = 0; row < 10; ++row) {
            const float wx = -MapPage::kWorldHalf + 600.0f * static_cast<float>(column) + 300.0f;
            const float wy = MapPage::kWorldHalf - 600.0f * static_cast<float>(row) - 300.0f;
            if (!CZoneMap::IsCellVisited(wx, wy))
                continue;
            const float l = x0 + static_cast<float>(column) * side, r = l + side;
            const float t = y0 + static_cast<float>(row) * side, b = t + side;
            Quad(l, t, r, b, white);
            Quad(l, t - band, r, t, black, black, white, white);
            Quad(l, b, r, b + band, white, white, black, black);
            Quad(l - band, t, l, b, black, white, black, white);
            Quad(r, t, r + band, b, white, black, white, black);
            // Corner pieces: the one white vertex touches the square's corner, so the fade
            // continues around it.
            Quad(l - band, t - band, l, t, black, black, black, white);
            Quad(r, t - band, r + band, t, black, black, white, black);
            Quad(l - band, b, l, b + band, black, white, black, black);
            Quad(r, b, r + band, b + band, white, black, black, black);
        }
}

// The sea around the world square and the tiles on the screen, multiplied into the mask.
void DrawTiles()
{
    const float k = Px();
    const float s = MenuManager::mapScale;
    const float* c = MenuManager::mapCentre;
    const float left = (c[0] - s) * k, right = (c[0] + s) * k, top = (c[1] - s) * k, bottom = (c[1] + s) * k;
    const CColourRgba sea(111, 137, 170, 255);
    Blend(kBlendDestColour, kBlendZero);
    // The left and right pieces take the full height, and the top and bottom ones fit between
    // them. They must not overlap, since multiplying twice would darken the sea there.
    Quad(0.0f, 0.0f, left, MapH(), sea);
    Quad(right, 0.0f, MapW(), MapH(), sea);
    Quad(left, 0.0f, right, top, sea);
    Quad(left, bottom, right, MapH(), sea);
    const float t = s / 6.0f * k;
    for (int32_t j = 0; j < CRadarMap::kTileGrid; ++j)
        for (int32_t i = 0; i < CRadarMap::kTileGrid; ++i) {
            const float l = left + static_cast<float>(i) * t, tp = top + static_cast<float>(j) * t;
            if (l + t < 0.0f || l > MapW() || tp + t < 0.0f || tp > MapH())
                continue;
            CRadarMap::DrawMapTile(i, j, l, tp, l + t, tp + t, 1.0f);
        }
}

void DrawZoneName()
{
    const CTouchPlatform& p = CTouchControls::platform;
    const int32_t state = p.touchGetState ? p.touchGetState(MenuManager::activeTouch, 0) : 1;
    if (state != 3)
        return;
    const float* cursor = MenuManager::mapCursor;
    // An unvisited place keeps its name hidden until 80 squares have been visited; from then on
    // names show everywhere.
    if (CZoneMap::visitedCount <= 79 && !CZoneMap::IsCellVisited(cursor[0], cursor[1]))
        return;
    const float k = Px();
    CTextRenderer::SetTypeface(3);
    CTextRenderer::SetTextScale(0.8f * k);
    CTextRenderer::SetTextColour(CColourRgba(240, 240, 240, 255));
    CTextRenderer::SetShadowColour(CColourRgba(0, 0, 0, 255));
    CTextRenderer::SetOutlineSize(2);
    CTextRenderer::SetAlignment(2);
    CTextRenderer::SetRightWrapLimit(0.0f);
    CTextRenderer::DrawString(CZoneNameDisplay::ZoneTextAt(cursor[0], cursor[1]), MapW() - 18.0f * k, MapH() - 90.0f * k);
}

// The pad's cursor cross at the screen centre.
void DrawCross()
{
    // Marks the point that UpdateCursor reads for a pad, the screen centre. Sizes are in pixels
    // and do not scale with the resolution; black goes first so that it outlines the white.
    const float cx = MapW() / 2.0f, cy = MapH() / 2.0f;
    const CColourRgba black(0, 0, 0, 255), white(255, 255, 255, 255);
    CScreenSprite::DrawRect(cx - 16.0f, cy - 2.0f, cx + 16.0f, cy + 2.0f, black);
    CScreenSprite::DrawRect(cx - 15.0f, cy - 1.0f, cx + 15.0f, cy + 1.0f, white);
    CScreenSprite::DrawRect(cx - 2.0f, cy - 16.0f, cx, cy + 14.0f, black);
    CScreenSprite::DrawRect(cx - 1.0f, cy - 15.0f, cx + 1.0f, cy + 15.0f, white);
}

} // namespace

// Returns null for a code without an entry; DrawLegend then draws the icon without a text.
const char* MapPage::LegendKey(int32_t code)
{
    for (const LegendEntry& e : kLegend)
        if (e.code == code)
            return e.key;
    return nullptr;
}

void MapPage::DrawLegend()
{
    const float k = Px();
    const float unit = MapW() / 640.0f;
    // mapFade has to stay within 0..1, as the product must fit in a byte.
    const uint8_t a = static_cast<uint8_t>(MenuManager::mapFade * 255.0f);
    const float scale = 0.55f * k;
    const float widest = 125.0f * k;
    const float x0 = ExtraTall() ? 0.1f * MapH() : 10.0f * k;
    // The lower row sits at whichever of the two limits is higher on the screen. Without the
    // extra-tall margin, 1920x1080 gives min(1039, 1032) = 1032, and 1440x1080 gives min(1039,
    // 1044) = 1039.
    const float y0 = std::min(0.962f * MapH(), MapH() - (ExtraTall() ? 0.05f * MapH() : 0.0f) - 16.0f * unit);
    const int32_t count = CRadarMap::legendCount;
    // Up to 12 entries fill columns of four; beyond that the count is divided by three and rounded
    // up, so there are at most three columns. 13 entries give 5 a column.
    const int32_t perColumn = count < 13 ? 4 : (count + 2) / 3;
    CTextRenderer::SetTypeface(2);
    CTextRenderer::SetTextColour(CColourRgba(172, 203, 241, a));
    CTextRenderer::SetShadowOffset(1);
    CTextRenderer::SetShadowColour(CColourRgba(0, 0, 0, a));
    CTextRenderer::SetAlignment(1);
    CTextRenderer::SetWrapLimit(MapW());
    for (int32_t n = 0; n < count; ++n) {
        const int32_t code = CRadarMap::legendCodes[n];
        const float x = x0 + static_cast<float>(n / perColumn) * 0.3348f * MapH();
        // Columns fill from the bottom up.
        const float y = y0 - static_cast<float>(n % perColumn) * 16.0f * unit;
        if (const char* key = LegendKey(code)) {
            const uint16_t* text = CTextTable::Lookup(key);
            // The scale is set again for each entry because the one before may have been reduced.
            // A text twice as wide as the limit is drawn at half the scale, so it stays inside its
            // column.
            CTextRenderer::SetTextScale(scale);
            const float width = CTextRenderer::MeasureWidth(text, 1, 0);
            if (width > widest)
                CTextRenderer::SetTextScale(scale * widest / width);
            CTextRenderer::DrawString(text, x + 20.0f * unit, y + 3.0f * k);
        }
        CRadarMap::DrawLegendIcon(x, y, code);
    }
}

void MapPage::Open()
{
    const CTouchPlatform& p = CTouchControls::platform;
    // Starts the tap clock afresh, so that the time the page was closed does not count towards a
    // press.
    lastTime = p.timeSeconds ? p.timeSeconds() : 0.0;
    ClampView(Region{0.0f, 640.0f, 0.0f, 448.0f}, false);
    CRadarMap::CentreMapOnPlayer();
    // A step of zero time applies the clamp, places the cursor and requests tiles for the new
    // centre before the first frame is drawn.
    Update(0.0f);
}

void MapPage::UpdateCursor(bool useTouch)
{
    float x = MapW() / 2.0f, y = MapH() / 2.0f;
    if (!PadActive() || useTouch) {
        int32_t px = 0, py = 0, third = 0;
        const CTouchPlatform& p = CTouchControls::platform;
        if (p.touchGetPosition)
            p.touchGetPosition(MenuManager::activeTouch, &px, &py, &third);
        x = static_cast<float>(px);
        y = static_cast<float>(py);
    }
    // MapScreenToRadar is given canvas units: on a screen 1080 pixels high, y = 540 becomes 224.
    const float k = 448.0f / MapH();
    CVec2 r(0.0f, 0.0f);
    CRadarMap::MapScreenToRadar(CVec2(x * k, y * k), r);
    MenuManager::mapCursor[0] = r.x * kRange;
    MenuManager::mapCursor[1] = r.y * kRange;
}

void MapPage::ToggleWaypoint(bool tapped)
{
    if (tapped) {
        if (RadarSwitchOn())
            return;
    } else if (!CInputDevices::IsActionJustReleased(MAPPING_WAYPOINT_BLIP) || RadarSwitchOn()) {
        return;
    }
    int32_t& blip = MenuManager::waypointBlip;
    // An existing waypoint is removed, not moved, so placing it elsewhere takes a second tap or
    // button release.
    if (blip != 0) {
        CAudioSystem::PlayFrontEndSound(2, 0.0f, 1.0f);
        CRadarMap::RemoveBlip(blip);
        blip = 0;
        return;
    }
    CAudioSystem::PlayFrontEndSound(1, 0.0f, 1.0f);
    blip = CRadarMap::AddBlipForPoint(BLIP_POINT, 0, 2, MenuManager::mapCursor[0], MenuManager::mapCursor[1], 0.0f,
                                      nullptr);
    CRadarMap::SetBlipIcon(blip, 41);
}

void MapPage::Update(float dt)
{
    mapClock += dt;
    MenuManager::mapTransforms = 1;
    // Computed once, before the zoom, and used by every later step of this update. With a pad the
    // region depends on the scale, so it follows a zoom one update later.
    const Region region = ActiveRegion();
    // The cursor is taken from the view as it was last drawn, before zooming or panning changes
    // it, so a tap marks the place the player saw under the finger.
    UpdateCursor(false);
    const bool tap = DetectTap(region);
    const bool zoomedIn = Zoom(dt);
    Pan(dt, region);
    Drag(dt);
    if (zoomedIn)
        FitCursor(region);
    // Zoom, Pan and Drag move the centre without limits, so the clamp comes after them. The cursor
    // is then held inside the world square before it can become a waypoint.
    ClampView(region, true);
    for (float& c : MenuManager::mapCursor)
        c = std::clamp(c, -kWorldHalf, kWorldHalf);
    ToggleWaypoint(tap);
    MenuManager::mapTransforms = 0;
    StreamTiles(region, dt);
}

void MapPage::Draw()
{
    MenuManager::mapTransforms = 1;
    // The map's widget covers the whole screen, and it is the one that Drag and PinchFactor read
    // in Update.
    if (CTouchWidget* w = CTouchControls::GetWidget(kMapWidget))
        w->SetScreenRect(CWidgetRect{0.0f, MapH(), MapW(), 0.0f});
    CRadarMap::ResetMapLegend();

    // Depth is switched off because the layers rely on the drawing order alone.
    State(RS_DEPTH_TEST, 0);
    State(RS_DEPTH_WRITE, 0);
    Blend(kBlendOne, kBlendZero);
    Quad(0.0f, 0.0f, MapW(), MapH(), CColourRgba(0, 0, 0, 255));

    DrawVisitedMask();
    // Turns the mask into brightness: multiplying by 96 and adding 160 leaves visited squares at
    // 96 + 160, capped at 255, and unvisited ones at 160. The tiles multiplied in next therefore
    // appear at full brightness or at about 63%.
    Blend(kBlendDestColour, kBlendZero);
    Quad(0.0f, 0.0f, MapW(), MapH(), CColourRgba(96, 96, 96, 255));
    Blend(kBlendOne, kBlendOne);
    Quad(0.0f, 0.0f, MapW(), MapH(), CColourRgba(160, 160, 160, 255));
    DrawTiles();

    Blend(kBlendSrcAlpha, kBlendInvSrcAlpha);
    CRadarMap::DrawZoneAreas(1);
    // The second argument is the fraction of the current second, 0.25 at a clock of 3.25.
    CRadarMap::DrawBlips(RadarSwitchOn() ? -1.0f : std::fmod(mapClock, 1.0f));

    Blend(kBlendSrcAlpha, kBlendInvSrcAlpha);
    const uint8_t shade = static_cast<uint8_t>(MenuManager::mapFade * 255.0f);
    // Darkens the lower 30% of the screen from clear to black behind the legend, in step with its
    // fade.
    Quad(0.0f, 0.7f * MapH(), MapW(), MapH(), CColourRgba(0, 0, 0, 0), CColourRgba(0, 0, 0, 0), CColourRgba(0, 0, 0, shade),
         CColourRgba(0, 0, 0, shade));

    DrawZoneName();
    if (MenuManager::mapFade > 0.0f)
        DrawLegend();
    CTextRenderer::DrawQueuedText();
    if (PadActive() && MenuManager::padInput)
        DrawCross();
    MenuManager::mapTransforms = 0;
}
