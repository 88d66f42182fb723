/*
 * Draws the round radar of the HUD and the blips of the menu map, and places the markers that
 * float over blips in the world. Each frame DrawRadar calls Update, which sets the rotation, range
 * and centre and draws the map below, then draws the rim and the blips. Points go from world units
 * to radar space, where the disc has radius 1, and then to the screen. MapMode chooses the last
 * mapping, so most drawing code serves both views. The rotation, range and centre are shared and
 * must be set before a point is converted.
 */
#include <cmath>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/ZoneMap.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/MenuManager.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/GangWars.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/TouchWidget.h"
#include "Code/hud/widgets/GaugeWidgets.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgRenderState.h"
#include "Code/scene/SgTexture.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/Markers.h"

namespace {

constexpr int32_t kPlaneKind = 4;
constexpr int32_t kHeliKind = 3;
constexpr int32_t kNotAPlaneModel = 539;
constexpr int32_t kPrimTriangleList = 3;

struct CRunway {
    float x, y, heading, length;
};
// Headings are in degrees. The length reaches to each side of the point, since the running light
// goes from minus to plus that value. The index is masked with 3 where the lights are drawn, so
// the table must keep four entries.
constexpr CRunway kRunways[4] = {
    {1750.0f, -2494.0f, 180.0f, 1000.0f},
    {-1373.0f, 120.0f, 315.0f, 1500.0f},
    {1478.0f, 1461.0f, 90.0f, 1200.0f},
    {175.0f, 2502.0f, 180.0f, 1000.0f},
};

constexpr uint8_t kTopLayerIcons[] = {8, 12, 13, 15, 16, 23, 24, 25, 26, 28, 33, 34, 37, 38, 40, 42, 43, 46};
// Icon 0 stands for a blip without an icon, so its place in this list keeps plain traces visible
// indoors.
constexpr uint8_t kInteriorIcons[] = {0, 1, 2, 3, 4, 25, 36, 41, 44, 52};

void State(int32_t state, intptr_t value) { SgRenderStateSet(state, value); }

float W() { return static_cast<float>(renderWidth); }
float H() { return static_cast<float>(renderHeight); }

bool MapMode() { return MenuManager::mapTransforms != 0; }

CTouchWidget* RadarWidget() { return CTouchControls::GetWidget(CRadarMap::kRadarWidget); }

// The Radar widget's alpha: 255 while a menu is open or without the widget.
uint8_t WidgetAlpha()
{
    const CTouchWidget* w = RadarWidget();
    return (MenuManager::IsOpen() || !w) ? uint8_t{255} : w->colour.a;
}

bool IsTopLayerIcon(int32_t icon)
{
    for (uint8_t i : kTopLayerIcons)
        if (i == icon)
            return true;
    return false;
}

CColourRgba Unpack(uint32_t packed)
{
    // Red is in the highest byte and alpha in the lowest: 0xFF000080 gives red at half alpha.
    return CColourRgba(static_cast<uint8_t>(packed >> 24), static_cast<uint8_t>(packed >> 16),
                       static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed));
}

bool Outdoors()
{
    const CPedEntity* ped = CPlayerRecord::GetPed(0);
    // Both the shown area and the player's own must be 0. Without a player ped the answer is
    // false, which also keeps the map from being drawn.
    return currentArea == 0 && ped && ped->m_area == 0;
}

// A plane the radar treats as one: vehicle kind 4, not model 539.
bool IsPlane(const CVehicleEntity* v)
{
    // Null gives false, so the result of PlayerVehicle can be passed straight in.
    return v && v->vehicleKind == kPlaneKind && v->m_modelIndex != kNotAPlaneModel;
}

CVehicleEntity* PlayerVehicle(int32_t player)
{
    const CPedEntity* ped = CPlayerRecord::GetPed(player);
    return ped && ped->IsInVehicle() ? ped->vehicle : nullptr;
}

// The screen point of a map-mode position: scaled to the screen and clamped to the map.
void MapPoint(float& x, float& y)
{
    if (!MapMode())
        return;
    // Both axes use the height, so the map keeps its proportions on a wide screen. Outside map
    // mode the point is already in pixels and is left alone.
    x *= H() / 448.0f;
    y *= H() / 448.0f;
    CRadarMap::ClampToMapScreen(x, y);
}

// A fan of n points (more than 2) with one colour and texture coordinates, drawn as one indexed triangle list.
void DrawFan(const CVec2* points, const CVec2* uvs, int32_t n, CColourRgba colour, float z)
{
    if (n <= 2)
        return;
    // Eight points make six triangles and so 18 indices, which is the most these arrays hold. A
    // clipped quad and the mask's corner fans reach that limit exactly, so a caller with more
    // points needs larger arrays.
    CScreenVertex v[8];
    uint16_t indices[18];
    for (int32_t i = 0; i < n; ++i)
        v[i] = CScreenVertex{points[i].x, points[i].y, z, CScreenSprite::screenRecipW, colour,
                             uvs ? uvs[i].x : 0.0f, uvs ? uvs[i].y : 0.0f};
    for (int32_t i = 0; i < n - 2; ++i) {
        indices[3 * i] = 0;
        indices[3 * i + 1] = static_cast<uint16_t>(i + 1);
        indices[3 * i + 2] = static_cast<uint16_t>(i + 2);
    }
    Im2DRenderIndexedPrimitive(kPrimTriangleList, v, n, indices, 3 * (n - 2));
}

// One radar-space polygon to the screen: the radar mapping, or the map mapping scaled to the screen.
CVec2 ToScreen(const CVec2& radar)
{
    CVec2 s(0.0f, 0.0f);
    CRadarMap::RadarToScreen(radar, s);
    if (MapMode()) {
        s.x *= H() / 448.0f;
        s.y *= H() / 448.0f;
    }
    return s;
}

// Cuts a polygon against one side of the square: keep points where sign * coordinate <= 1.
int32_t ClipSide(const CVec2* in, int32_t n, CVec2* out, int32_t axis, float sign)
{
    int32_t m = 0;
    for (int32_t i = 0; i < n; ++i) {
        const CVec2& a = in[i];
        const CVec2& b = in[(i + 1) % n];
        // These are the distances of both ends past the side, negative inside and 0 on it.
        const float da = sign * (axis == 0 ? a.x : a.y) - 1.0f;
        const float db = sign * (axis == 0 ? b.x : b.y) - 1.0f;
        if (da <= 0.0f)
            out[m++] = a;
        // The strict tests leave out an end that lies exactly on the side, which is already kept
        // as a point and would otherwise be added twice. From x 0.5 to x 2 the distances are -0.5
        // and 1, so t is 1/3 and the new point has x 1.
        if ((da < 0.0f && db > 0.0f) || (da > 0.0f && db < 0.0f)) {
            const float t = da / (da - db);
            out[m++] = CVec2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
        }
    }
    return m;
}

} // namespace

bool CRadarMap::IconAllowed(int32_t icon)
{
    if (Outdoors())
        return true;
    for (uint8_t i : kInteriorIcons)
        if (i == icon)
            return true;
    return false;
}

int32_t CRadarMap::ClipQuadToSquare(const CVec2 quad[4], CVec2 out[8])
{
    CVec2 a[8], b[8];
    int32_t n = 4;
    for (int32_t i = 0; i < 4; ++i)
        a[i] = quad[i];
    // Each pass cuts one side and can add one point to a convex shape, so four passes turn 4
    // points into at most 8. The buffers swap roles, and after the fourth pass the result is in a.
    // A quad wholly outside leaves no points, and DrawFan then draws nothing.
    n = ClipSide(a, n, b, 0, 1.0f);
    n = ClipSide(b, n, a, 1, 1.0f);
    n = ClipSide(a, n, b, 0, -1.0f);
    n = ClipSide(b, n, a, 1, -1.0f);
    for (int32_t i = 0; i < n; ++i)
        out[i] = a[i];
    return n;
}

// ---- The radar frame ----

void CHudDisplay::DrawRadar()
{
    if (CInteriorLinkMarkers::phase == CInteriorLinkMarkers::PHASE_WALKING_IN ||
        CInteriorLinkMarkers::phase == CInteriorLinkMarkers::PHASE_FADING_OUT)
        return;
    // While item 8 flashes, the radar is hidden for the first 151 ms of each 350 ms of game time.
    // The return also skips Update, so range and centre keep their last values for those frames.
    if (flashingItem == 8 && CFrameClock::gameTimeMs % 350 <= 150)
        return;
    State(RS_TEXTURE_FILTER, 2);
    State(RS_SHADE_MODE, 1);
    // This must run before DrawBlips, which converts its points with the rotation, range and
    // centre set here. It also draws the map, so the rim and blips come out on top of it.
    CRadarMap::Update();
    CTouchWidget* w = RadarWidget();
    if (!w)
        return;
    const CWidgetRect& r = w->screenRect;
    const float hw = std::fabs(r.right - r.left) * 0.5f;
    const float hh = std::fabs(r.bottom - r.top) * 0.5f;
    const float cx = (r.left + r.right) * 0.5f;
    const float cy = (r.top + r.bottom) * 0.5f;
    const uint8_t alpha = w->colour.a;
    const CColourRgba white(255, 255, 255, alpha);
    const CColourRgba black(0, 0, 0, alpha);

    CVehicleEntity* vehicle = PlayerVehicle(0);
    if (IsPlane(vehicle)) {
        const CPlacementMatrix& m = vehicle->GetFullMatrix();
        // In level flight right.z is 0, so the roll is 0 and the ring stands straight. Its corners
        // lie 1.6 half sizes from the centre, which puts its sides about 1.13 half sizes out.
        const float roll = std::atan2(-m.right.z, m.up.z);
        const float a = -kPi / 4.0f - roll;
        CVec2 c[4];
        const int32_t order[4] = {1, 0, 2, 3};
        for (int32_t i = 0; i < 4; ++i) {
            const float b = a + static_cast<float>(order[i]) * kPi / 2.0f;
            c[i] = CVec2(cx + 1.6f * hw * std::sin(b), cy + 1.6f * hh * std::cos(b));
        }
        sprites[kSpritePlaneRing].DrawQuad(white, c[0], c[1], c[2], c[3]);
    }

    const CPedEntity* ped = CPlayerRecord::GetPed(0);
    const bool flying = vehicle && (vehicle->vehicleKind == kPlaneKind || vehicle->vehicleKind == kHeliKind) &&
                        vehicle->m_modelIndex != kNotAPlaneModel;
    if (flying || (ped && ped->mind && ped->mind->IsUsingParachute())) {
        const float z = flying ? vehicle->GetPosition().z : ped->GetPosition().z;
        // The bar covers 0 to 200 units of height and switches to 0 to 950 above that. A height of
        // 100 puts the level in the middle; just above 200 it falls back to about a fifth of the
        // bar.
        const float scale = z > 200.0f ? 950.0f : 200.0f;
        const float level = cy + 0.75f * hh - 1.5f * hh * z / scale;
        CScreenSprite::DrawRect(cx + 1.25f * hw - 2.0f, cy - 0.75f * hh - 2.0f, cx + 1.35f * hw + 2.0f,
                                cy + 0.75f * hh + 2.0f, black);
        // The dark part runs from the top down to the level and the light part from the level to
        // the bottom, both over a black rectangle that shows as a 2-pixel border.
        CScreenSprite::DrawRect(cx + 1.25f * hw, cy - 0.75f * hh, cx + 1.35f * hw, level,
                                CColourRgba(96, 96, 96, alpha));
        CScreenSprite::DrawRect(cx + 1.25f * hw, level, cx + 1.35f * hw, cy + 0.75f * hh,
                                CColourRgba(240, 240, 240, alpha));
        const float tick = std::trunc(0.05f * hh);
        CScreenSprite::DrawRect(cx + 1.2f * hw, level, cx + 1.4f * hw, level + tick, black);
        CScreenSprite::DrawRect(cx + 1.2f * hw + 1.0f, level + 1.0f, cx + 1.4f * hw - 1.0f, level + tick - 1.0f,
                                white);
    }

    // The rim in four mirrored quadrants.
    const float dw = 1.02f * hw, dh = 1.02f * hh;
    // The image holds one quarter of the rim, and the swapped texture coordinates mirror it into
    // the other three. It is 2% larger than the widget.
    const CScreenSprite& disc = sprites[kSpriteRadarDisc];
    disc.DrawWithUV(CScreenRect{cx - dw, cy, cx, cy - dh}, black, 0, 0, 1, 0, 0, 1, 1, 1);
    disc.DrawWithUV(CScreenRect{cx, cy, cx + dw, cy - dh}, black, 1, 0, 0, 0, 1, 1, 0, 1);
    disc.DrawWithUV(CScreenRect{cx - dw, cy + dh, cx, cy}, black, 0, 1, 1, 1, 0, 0, 1, 0);
    disc.DrawWithUV(CScreenRect{cx, cy + dh, cx + dw, cy}, black, 1, 1, 0, 1, 1, 0, 0, 0);

    if (w->glow)
        w->glow->Draw();
    // A pulse that is not positive switches off the red highlight behind the blips, so the HUD
    // radar never shows it.
    CRadarMap::DrawBlips(-1.0f);
}

// ---- Rotation, range and centre ----

void CRadarMap::UpdateRotation()
{
    // The map always has north at the top. radarAngle keeps its old value here, so map drawing
    // must not rely on it.
    if (MapMode()) {
        radarSin = 0.0f;
        radarCos = 1.0f;
        return;
    }
    const CCameraView& view = CGameCamera::ActiveView();
    if (view.lookSide == 3) {
        const CVec3& f = CGameCamera::cameraMatrix.forward;
        radarAngle = std::atan2(-f.x, f.y);
    } else {
        // The heading normally comes from where the camera looks. With view mode 16, or lookSide 0
        // and a target entity, the entity's own forward direction is used instead.
        CVec3 d = view.target - view.source;
        if (view.mode == 16 && view.targetEntity) {
            d = view.targetEntity->GetFullMatrix().forward;
            const float length = d.Length();
            if (length > 0.0f)
                d = d / length;
        } else if (view.lookSide == 0 && view.targetEntity) {
            d = view.targetEntity->GetFullMatrix().forward;
        }
        // The angle is 0 towards north and grows counter-clockwise: a direction of (-1, 0), west,
        // gives 90 degrees and east gives -90. The length of the vector does not matter.
        radarAngle = std::atan2(-d.x, d.y);
    }
    radarSin = std::sin(radarAngle);
    radarCos = std::cos(radarAngle);
}

void CRadarMap::Update()
{
    UpdateRotation();

    const CPlayerRecord& player = CPlayerRecord::Get(0);
    CVehicleEntity* vehicle = PlayerVehicle(0);
    if (!vehicle || player.IsRemoteControlActive()) {
        // On foot, and while remote control is active, the range is 180 units less the script's
        // zoom.
        radarRange = CScriptEngine::radarZoom ? 180.0f - CScriptEngine::radarZoom : 180.0f;
    } else if (IsPlane(vehicle)) {
        const float h = vehicle->GetPosition().z / 200.0f;
        // For a plane the height sets the range: 340 up to 60 units, 350 from 180 units, and a
        // straight line between them. At 120 units h is 0.6 and the range is 345.
        radarRange = h < 0.3f ? 340.0f : (h < 0.9f ? (h - 0.3f) * 10.0f / (0.9f - 0.3f) + 340.0f : 350.0f);
    } else {
        const CVec3* velocity = CPlayerRecord::GetVelocity(0);
        const float v = velocity ? velocity->Length() : 0.0f;
        // For other vehicles the speed sets the range, from 180 below 0.3 to 350 at 0.9. A speed
        // of 0.6 gives 0.3 * 170 / 0.6 + 180 = 265. A missing velocity counts as standing still.
        radarRange = v < 0.3f ? 180.0f : (v < 0.9f ? (v - 0.3f) * 170.0f / (0.9f - 0.3f) + 180.0f : 350.0f);
    }

    CVec3 centre = CPlayerRecord::GetPosition(0);
    // With two players, setting 0 stays on the first, 1 follows the second, and any other value
    // takes the point halfway between them.
    if (CTwoPlayerGame::IsActive()) {
        const int32_t setting = CTwoPlayerGame::twoPlayerViewSetting;
        if (setting == 1)
            centre = CPlayerRecord::GetPosition(1);
        else if (setting != 0)
            centre = (centre + CPlayerRecord::GetPosition(1)) * 0.5f;
    }
    radarCentre = CVec2(centre.x, centre.y);

    // The map comes last because its tiles are placed with the range and centre found above.
    // Indoors it is left out, while the rim and the allowed blips are still drawn.
    if (Outdoors())
        DrawMap();
}

// ---- The map ----

void CRadarMap::DrawMask()
{
    State(RS_TEXTURE_RASTER, 0);
    State(RS_VERTEX_ALPHA, 1);
    State(RS_SRC_BLEND, 5);
    State(RS_DEST_BLEND, 6);
    State(RS_FOG_ENABLE, 0);
    State(RS_TEXTURE_FILTER, 2);
    State(RS_SHADE_MODE, 1);
    State(RS_DEPTH_TEST, 0);
    State(RS_DEPTH_WRITE, 1);
    State(RS_ALPHA_FUNC, 8);
    // The mask is drawn with zero alpha because only the depth it writes matters to the tiles.
    const CColourRgba clear(0, 0, 0, 0);
    const CVec2 square[4] = {ToScreen(CVec2(-1, 1)), ToScreen(CVec2(1, 1)), ToScreen(CVec2(1, -1)),
                             ToScreen(CVec2(-1, -1))};
    // The inside of the disc goes to the far depth: the tiles drawn one deeper than the sprites still pass the
    // less-or-equal test there, while the corners, at the sprite depth, stop them.
    DrawFan(square, nullptr, 4, clear, SgDeviceGetFarDepth());
    const CVec2 corners[4] = {CVec2(-1, 1), CVec2(1, 1), CVec2(1, -1), CVec2(-1, -1)};
    // Each fan fills the gap between one corner of the square and the disc: the corner itself,
    // then seven points on the arc, 15 degrees apart. For the corner (-1, 1) the arc runs from
    // (-1, 0) to (0, 1).
    for (const CVec2& c : corners) {
        CVec2 fan[8];
        fan[0] = ToScreen(c);
        for (int32_t j = 0; j <= 6; ++j) {
            const float t = static_cast<float>(j) * kPi / 12.0f;
            fan[j + 1] = ToScreen(CVec2(std::cos(t) * c.x, std::sin(t) * c.y));
        }
        DrawFan(fan, nullptr, 8, clear, CScreenSprite::screenDepth);
    }
    State(RS_ALPHA_FUNC, 5);
}

void CRadarMap::DrawMap()
{
    DrawMask();
    const int32_t column = TileColumn(radarCentre.x);
    const int32_t row = TileRow(radarCentre.y);
    // The window holds the edges of the 3 x 3 tiles around the centre as left, right, bottom and
    // top. Rows count down from the north, hence 11 - row. Column 6 and row 5 give x from -500 to
    // 1000 and y from -500 to 1000.
    tileWindow[0] = 500.0f * static_cast<float>(column) - 3500.0f;
    tileWindow[1] = 500.0f * static_cast<float>(column) - 2000.0f;
    tileWindow[2] = 500.0f * static_cast<float>(11 - row) - 3500.0f;
    tileWindow[3] = 500.0f * static_cast<float>(11 - row) - 2000.0f;
    StreamTiles(column, row);

    State(RS_FOG_ENABLE, 0);
    State(RS_SRC_BLEND, 5);
    State(RS_DEST_BLEND, 6);
    State(RS_TEXTURE_FILTER, 2);
    State(RS_SHADE_MODE, 1);
    // Depth testing lets the mask cut the tiles to the disc. Depth writing stays off so that the
    // tiles and areas leave the mask as it is.
    State(RS_DEPTH_TEST, 1);
    State(RS_DEPTH_WRITE, 0);
    State(RS_VERTEX_ALPHA, 0);
    State(RS_TEXTURE_ADDRESS, 3);
    State(RS_PERSPECTIVE_CORRECTION, 0);
    State(RS_VERTEX_ALPHA, 1);

    const CTouchWidget* w = RadarWidget();
    if (w) {
        const uint8_t a = MenuManager::IsOpen() ? uint8_t{255} : w->colour.a;
        for (int32_t r = row - 1; r <= row + 1; ++r)
            for (int32_t c = column - 1; c <= column + 1; ++c)
                DrawTile(c, r, a);
        DrawZoneAreas(0);

        CVehicleEntity* vehicle = PlayerVehicle(0);
        if (IsPlane(vehicle)) {
            const CPlacementMatrix& m = vehicle->GetFullMatrix();
            const float pitch = std::atan2(-m.forward.z, m.up.z);
            const CVec3& p = vehicle->GetPosition();
            // The green ground is drawn through the normal world mapping with the rotation swapped
            // for a half turn, which puts north at the bottom of the disc. The real rotation has
            // to be put back, since the blips drawn later depend on it.
            const float savedSin = radarSin, savedCos = radarCos;
            radarSin = -8.742278e-8f;
            radarCos = -1.0f;
            // The last value is the horizon. In level flight it passes through the plane's
            // position; with the nose 30 degrees up the pitch is -30 degrees, which moves the edge
            // 60 units on and leaves less ground in view.
            const float rect[4] = {p.x - 1000.0f, p.y + 2000.0f, p.x + 1000.0f, p.y - 360.0f / kPi * pitch};
            DrawWorldRect(rect, CColourRgba(20, 175, 20, static_cast<uint8_t>(0.8f * a)), 0);
            radarSin = savedSin;
            radarCos = savedCos;
        }
    }
    // The test goes off again so that what is drawn next is not cut by the mask.
    State(RS_DEPTH_TEST, 0);
}

void CRadarMap::DrawTile(int32_t column, int32_t row, uint8_t alpha)
{
    // Only tiles inside the 12 x 12 grid have textures; the others are sea.
    const bool inGrid = TileInGrid(column, row);
    SgTexture* texture = inGrid ? tiles[column + kTileGrid * row] : nullptr;
    // A tile whose texture is not loaded yet is left out and leaves a gap. With interiorRadar the
    // tiles are plain grey and need no texture.
    if (inGrid && !texture && !CScriptEngine::interiorRadar)
        return;
    const float x0 = 500.0f * static_cast<float>(column) - 3000.0f;
    const float yTop = 3000.0f - 500.0f * static_cast<float>(row);
    const CVec2 world[4] = {CVec2(x0, yTop - 500.0f), CVec2(x0 + 500.0f, yTop - 500.0f), CVec2(x0 + 500.0f, yTop),
                            CVec2(x0, yTop)};
    CVec2 quad[4];
    for (int32_t i = 0; i < 4; ++i)
        WorldToRadar(world[i], quad[i]);
    CVec2 points[8];
    const int32_t n = ClipQuadToSquare(quad, points);
    CVec2 screen[8], uv[8];
    // Clipping makes new points at the edge, so each point is turned back into world units to find
    // its place in the tile. A tile is 500 units wide, hence 0.002: a point 250 units right of the
    // left edge and 125 below the top gets (0.5, 0.25).
    for (int32_t i = 0; i < n; ++i) {
        CVec2 back;
        RadarToWorld(points[i], back);
        uv[i] = CVec2((back.x - x0) * 0.002f, (back.y - yTop) * -0.002f);
        screen[i] = ToScreen(points[i]);
    }
    CColourRgba colour(255, 255, 255, alpha);
    if (!inGrid) {
        colour = CColourRgba(111, 137, 170, alpha);
        texture = nullptr;
    } else if (CScriptEngine::interiorRadar) {
        colour = CColourRgba(204, 204, 204, alpha);
        texture = nullptr;
    }
    State(RS_TEXTURE_RASTER, texture ? reinterpret_cast<intptr_t>(texture->raster) : 0);
    // One unit deeper than the sprites, so that the corners of the mask stop the tile while the
    // inside of the disc lets it through.
    DrawFan(screen, uv, n, colour, CScreenSprite::screenDepth + 1.0f);
    State(RS_TEXTURE_RASTER, 0);
}

void CRadarMap::DrawWorldRect(const float rect[4], CColourRgba colour, int32_t all)
{
    // rect: left, top, right, bottom in world units.
    const float left = rect[0], top = rect[1], right = rect[2], bottom = rect[3];
    // Rectangles wholly outside the 3 x 3 tiles are skipped. The window belongs to the radar and
    // is only updated by DrawMap, so a caller that shows the whole map passes all to get past this
    // test.
    if (!all && (left > tileWindow[1] || right < tileWindow[0] || bottom > tileWindow[3] || top < tileWindow[2]))
        return;
    const CVec2 world[4] = {CVec2(left, top), CVec2(right, top), CVec2(right, bottom), CVec2(left, bottom)};
    CVec2 quad[4];
    for (int32_t i = 0; i < 4; ++i)
        WorldToRadar(world[i], quad[i]);
    CVec2 points[8], screen[8];
    const int32_t n = ClipQuadToSquare(quad, points);
    for (int32_t i = 0; i < n; ++i)
        screen[i] = ToScreen(points[i]);
    State(RS_TEXTURE_RASTER, 0);
    DrawFan(screen, nullptr, n, colour, CScreenSprite::screenDepth);
}

void CRadarMap::DrawZoneAreas(int32_t all)
{
    if (!CGangWarManager::enabled || CZoneMap::navZoneCount == 0)
        return;
    const CTouchWidget* w = RadarWidget();
    // With the widget faded out completely there is nothing to tint, unless a menu is open and may
    // show the map.
    if (!(MenuManager::IsOpen() || !w || w->colour.a != 0))
        return;
    // The menu map pulses on the real clock, while the radar's pulse follows game time.
    const uint32_t t = MapMode() ? CFrameClock::realTimeMs : CFrameClock::gameTimeMs;
    for (int32_t i = 0; i < CZoneMap::navZoneCount; ++i) {
        const CZone& zone = CZoneMap::navZones[i];
        if (zone.infoIndex == 0)
            continue;
        const CZoneInfo& info = CZoneMap::zoneInfos[zone.infoIndex];
        // Bits 5 and 6 hold the mode: 0x20 gives 1, a steady tint, and 0x40 gives 2, a pulsing
        // one.
        const int32_t mode = (info.flagBytes[0] >> 5) & 3;
        if (mode == 0 || !GangWars::IsZoneShown(&info))
            continue;
        float alpha = info.colourA;
        // The pulse repeats every 1024 ms between nothing and the full alpha: at 256 ms the sine
        // is 1 and the factor 1, at 768 ms the sine is -1 and the factor 0.
        if (mode == 2)
            alpha *= 0.5f + 0.5f * std::sin(static_cast<float>(t & 1023) * 2.0f * kPi / 1024.0f);
        const float rect[4] = {float(zone.minX), float(zone.maxY), float(zone.maxX), float(zone.minY)};
        DrawWorldRect(rect, CColourRgba(info.colourR, info.colourG, info.colourB, static_cast<uint8_t>(alpha)), all);
    }
}

void CRadarMap::DrawMapTile(int32_t column, int32_t row, float left, float top, float right, float bottom,
                            float alpha)
{
    // A tile outside the grid or without its texture draws nothing, so the caller's background
    // shows there.
    if (!TileInGrid(column, row) || !tiles[column + kTileGrid * row])
        return;
    State(RS_TEXTURE_RASTER, reinterpret_cast<intptr_t>(tiles[column + kTileGrid * row]->raster));
    // The alpha here runs from 0 to 1, unlike the 0 to 255 of DrawTile. The corners are screen
    // pixels and are neither rotated nor clipped.
    const CColourRgba white(255, 255, 255, static_cast<uint8_t>(alpha * 255.0f));
    const CVec2 points[4] = {CVec2(left, top), CVec2(right, top), CVec2(right, bottom), CVec2(left, bottom)};
    const CVec2 uv[4] = {CVec2(0, 0), CVec2(1, 0), CVec2(1, 1), CVec2(0, 1)};
    DrawFan(points, uv, 4, white, CScreenSprite::screenDepth);
    State(RS_TEXTURE_RASTER, 0);
}

// ---- Sprites, traces and the legend ----

void CRadarMap::DrawRadarSprite(int32_t icon, uint8_t alpha, float x, float y)
{
    MapPoint(x, y);
    const CTouchWidget* w = RadarWidget();
    if (w && IconAllowed(icon) && icon >= 0 && icon < kIconCount) {
        // The half size is a tenth of the widget's width on both axes, so icons stay square. The
        // map takes its icon size from the same widget and draws no icons without it.
        const float h = std::fabs(w->screenRect.right - w->screenRect.left) * 0.1f;
        iconSprites[icon].Draw(CScreenRect{x - h, y + h, x + h, y - h}, CColourRgba(255, 255, 255, alpha));
    }
    if (MapMode())
        AddToMapLegend(false, icon);
}

void CRadarMap::DrawRotatedSprite(const CScreenSprite& sprite, CColourRgba colour, float x, float y, float angle,
                                  float scale)
{
    MapPoint(x, y);
    const CTouchWidget* w = RadarWidget();
    if (!w)
        return;
    const float f = std::fabs(w->screenRect.right - w->screenRect.left) * 0.1f * scale;
    CVec2 c[4];
    const int32_t order[4] = {3, 2, 0, 1};
    for (int32_t i = 0; i < 4; ++i) {
        // Angle 0 draws the image upright and larger angles turn it counter-clockwise on the
        // screen. f reaches to a corner, not a side: a widget 200 pixels wide and scale 1 give f
        // 20 and sides about 14 pixels from the centre.
        const float b = angle - kPi / 4.0f + static_cast<float>(order[i]) * kPi / 2.0f;
        c[i] = CVec2(x + f * std::sin(b), y + f * std::cos(b));
    }
    sprite.DrawQuad(colour, c[0], c[1], c[2], c[3]);
}

void CRadarMap::DrawBlipTrace(int32_t size, uint8_t r, uint8_t g, uint8_t b, uint8_t a, int32_t mark, float x,
                              float y)
{
    MapPoint(x, y);
    const CTouchWidget* w = RadarWidget();
    if (!w)
        return;
    State(RS_TEXTURE_RASTER, 0);
    State(RS_VERTEX_ALPHA, 1);
    // The trace fades with the widget: a widget alpha of 128 and a colour alpha of 200 give 100.
    // While a menu is open the widget counts as fully opaque.
    const float alpha = static_cast<float>(WidgetAlpha()) / 255.0f * static_cast<float>(a);
    const CColourRgba black(0, 0, 0, static_cast<uint8_t>(alpha));
    const CColourRgba colour(r, g, b, static_cast<uint8_t>(alpha));
    // The size counts in hundredths of the widget. At 200 pixels wide, size 2 gives a square
    // reaching 4 pixels from its centre, with a black border 2 pixels wide.
    const float ux = std::fabs(w->screenRect.right - w->screenRect.left) * 0.01f;
    const float uy = std::fabs(w->screenRect.bottom - w->screenRect.top) * 0.01f;
    const float s = static_cast<float>(size);
    if (mark == 2) {
        CScreenSprite::DrawRect(x - ux * (s + 1), y + uy * (s + 1), x + ux * (s + 1), y - uy * (s + 1), black);
        CScreenSprite::DrawRect(x - ux * s, y + uy * s, x + ux * s, y - uy * s, colour);
        return;
    }
    CVec2 outer[3], inner[3];
    // Mark 1 points down, for a blip below the player, and mark 0 points up. The black triangle is
    // larger and drawn first, so it shows as an outline.
    if (mark == 1) {
        outer[0] = CVec2(x, y + uy * (s + 3));
        outer[1] = CVec2(x + ux * (s + 3), y - uy * (s + 2));
        outer[2] = CVec2(x - ux * (s + 3), y - uy * (s + 2));
    } else {
        outer[0] = CVec2(x + ux * (s + 3), y + uy * (s + 2));
        outer[1] = CVec2(x - ux * (s + 3), y + uy * (s + 2));
        outer[2] = CVec2(x, y - uy * (s + 3));
    }
    inner[0] = mark == 1 ? CVec2(x, y + uy * (s + 1)) : CVec2(x + ux * (s + 1), y + uy * (s + 1));
    inner[1] = mark == 1 ? CVec2(x + ux * (s + 1), y - uy * (s + 1)) : CVec2(x - ux * (s + 1), y + uy * (s + 1));
    inner[2] = mark == 1 ? CVec2(x - ux * (s + 1), y - uy * (s + 1)) : CVec2(x, y - uy * (s + 1));
    DrawFan(outer, nullptr, 3, black, CScreenSprite::screenDepth);
    DrawFan(inner, nullptr, 3, colour, CScreenSprite::screenDepth);
}

void CRadarMap::AddToMapLegend(bool isBlip, int32_t value)
{
    if (!MapMode())
        return;
    // Icons use their own number as the code, while traces get -1 to -5 by type, so that all blips
    // of one kind share one line of the legend.
    int32_t code = value;
    const CBlip* blip = nullptr;
    if (isBlip) {
        blip = &blips[value];
        switch (blip->Type()) {
        case BLIP_VEHICLE:
        case BLIP_PED:
            code = blip->Friendly() ? -3 : -4;
            break;
        case BLIP_OBJECT:
            code = -2;
            break;
        case BLIP_POINT:
            code = -1;
            break;
        default:
            code = -5;
            break;
        }
    }
    // The first blip of a kind sets the line and its colour; later ones find the code here and
    // change nothing. When the list is full, new kinds are dropped.
    for (int32_t i = 0; i < legendCount; ++i)
        if (legendCodes[i] == code)
            return;
    if (legendCount >= kLegendSize)
        return;
    legendCodes[legendCount++] = static_cast<int16_t>(code);
    if (blip) {
        const CColourRgba c = Unpack(GetBlipColour(blip->colour, blip->Friendly()));
        // The negated code is the index, so the colours need places 1 to 5. Alpha is forced to 255
        // to keep the legend readable whatever the blip's own alpha is.
        legendColours[-code] = CColourRgba(c.r, c.g, c.b, 255);
    }
}

void CRadarMap::DrawLegendIcon(float x, float y, int32_t code)
{
    const float sx = W() / 640.0f, sy = H() / 448.0f;
    if (code >= 0) {
        if (code < kIconCount)
            iconSprites[code].Draw(CScreenRect{x, y + 16.0f * sx, x + 16.0f * sx, y}, CColourRgba(255, 255, 255, 255));
        return;
    }
    // Lower codes have no colour entry, so they must be turned away before the array is read.
    if (code < -5)
        return;
    const CColourRgba colour = legendColours[-code];
    const CColourRgba black(0, 0, 0, 255);
    const float px = x + 8.0f * sx, py = y + 8.0f * sy;
    // The sample changes every 601 ms between the three shapes a trace can have: pointing up,
    // pointing down, and square.
    const int32_t shape = static_cast<int32_t>(CFrameClock::realTimeMs / 601 % 3);
    State(RS_TEXTURE_RASTER, 0);
    if (shape == 2) {
        CScreenSprite::DrawRect(px - 5 * sx, py + 5 * sy, px + 5 * sx, py - 5 * sy, black);
        CScreenSprite::DrawRect(px - 4 * sx, py + 4 * sy, px + 4 * sx, py - 4 * sy, colour);
        return;
    }
    const float turn = shape == 1 ? 1.0f : -1.0f;
    const CVec2 outer[3] = {CVec2(px, py + turn * 7 * sy), CVec2(px + 7 * sx, py - turn * 6 * sy),
                            CVec2(px - 7 * sx, py - turn * 6 * sy)};
    const CVec2 inner[3] = {CVec2(px, py + turn * 5 * sy), CVec2(px + 5 * sx, py - turn * 4 * sy),
                            CVec2(px - 5 * sx, py - turn * 4 * sy)};
    DrawFan(outer, nullptr, 3, black, CScreenSprite::screenDepth);
    DrawFan(inner, nullptr, 3, colour, CScreenSprite::screenDepth);
}

void CRadarMap::ResetMapLegend()
{
    // This turns the map north-up only if mapTransforms is already set, so that flag must be set
    // before the call.
    UpdateRotation();
    radarCentre = CVec2(0.0f, 0.0f);
    // The tiles cover -3000 to 3000, so this range around the origin spans nearly the whole map.
    radarRange = 2990.0f;
    for (int16_t& c : legendCodes)
        c = 0;
    legendCount = 0;
    for (CColourRgba& c : legendColours)
        c = CColourRgba(0, 0, 0, 0);
}

void CRadarMap::CentreMapOnPlayer()
{
    if (!CPlayerRecord::GetPed(0))
        return;
    const uint8_t saved = MenuManager::mapTransforms;
    // Map mode is switched on for the calculation, so that the reset picks the north-up rotation,
    // and the saved value is put back at the end.
    MenuManager::mapTransforms = 1;
    ResetMapLegend();
    CVec3 p = CPlayerRecord::GetPosition(0);
    if (CScriptEngine::interiorRadar || CScriptEngine::mapPlayerHidden)
        p = CVec3(0.0f, 0.0f, 0.0f);
    CVec2 r;
    WorldToRadar(CVec2(p.x, p.y), r);
    // The player's point is moved to (320, 224), the middle of a 640 x 448 layout. With r.x at 0.5
    // and a scale of 400 the map centre goes to 120, 200 units left of the middle. The y sign
    // differs because radar y grows upwards and screen y downwards.
    MenuManager::mapCentre[0] = 320.0f - r.x * MenuManager::mapScale;
    MenuManager::mapCentre[1] = 224.0f + r.y * MenuManager::mapScale;
    MenuManager::mapTransforms = saved;
}

void CRadarMap::DrawMapPlayerMarker(float x, float y)
{
    const uint32_t now = CFrameClock::realTimeMs;
    // The marker stays on for 500 ms and off for 200 ms. The unsigned difference stays right when
    // the millisecond clock wraps to 0.
    if (now - markerBlinkTime > (markerBlinkOn ? 500u : 200u)) {
        markerBlinkOn = markerBlinkOn ? 0 : 1;
        markerBlinkTime = now;
    }
    if (markerBlinkOn) {
        // The sprite's centre sits 17 layout units behind the player's point, opposite to the
        // heading: with heading 0 it lies straight below. DrawRotatedSprite scales the result to
        // the screen.
        const float e = CPlayerRecord::GetHeading(0) + kPi;
        DrawRotatedSprite(iconSprites[3], CColourRgba(255, 255, 255, 255), x + 17.0f * std::cos(e + kPi / 2.0f),
                          y - 17.0f * std::sin(e + kPi / 2.0f), e, 3.0f);
    }
    // Added in the dark half of the blink too, so the player's line in the legend does not come
    // and go.
    AddToMapLegend(false, 3);
}

// ---- Blips ----

namespace {

// The height mark of a blip at z: 0 when the player is more than 2 below it, 1 more than 4 above it, else 2.
int32_t HeightMark(float blipZ)
{
    const float z = CPlayerRecord::GetPosition(0).z;
    if (z < blipZ - 2.0f)
        return 0;
    if (z > blipZ + 4.0f)
        return 1;
    return 2;
}

void DrawHighlight(float pulse, CVec2 screen)
{
    if (pulse <= 0.0f)
        return;
    // The sprite is drawn directly and not through MapPoint, so the map position has to be scaled
    // here.
    const float s = H() / 448.0f;
    const float half = H() / 25.0f * pulse;
    const float x = screen.x * s, y = screen.y * s;
    CRadarMap::targetSprite.Draw(CScreenRect{x - half, y + half, x + half, y - half}, CColourRgba(255, 0, 0, 100));
}

} // namespace

void CRadarMap::DrawCoordBlip(int32_t index, bool spritePhase, uint8_t alpha, float pulse)
{
    const CBlip& b = blips[index];
    // Contact points disappear from the radar and the map while a mission runs, and
    // PlaceBlipMarkers drops their markers by the same test.
    if (b.Type() == BLIP_CONTACT_POINT && CScriptEngine::IsOnMission())
        return;
    uint32_t packed = GetBlipColour(b.colour, false);
    if (b.Appearance() == 1)
        packed = CHudColours::GetPacked(14);
    else if (b.Appearance() == 2)
        packed = CHudColours::GetPacked(0);
    // DrawBlips calls this in both phases, and a blip answers in only one: with an icon in the
    // sprite phase, without one in the trace phase.
    if (spritePhase != (b.icon != 0) || !(b.flags & BLIP_ON_RADAR))
        return;
    CVec3 position = b.position;
    // A blip tied to an entrance is moved to the outside position, so that it shows up on the
    // outdoor map.
    if (b.entryExit)
        CInteriorLinkMarkers::ToOutsidePositionFor(b.entryExit, position);
    CVec2 p;
    WorldToRadar(CVec2(position.x, position.y), p);
    // The returned length is the distance in disc radii, where more than 1 means beyond the rim.
    // The tests below need it, because p itself is pulled back to the rim.
    float length = LimitToRadar(p);
    CVec2 screen(0.0f, 0.0f);
    RadarToScreen(p, screen);
    // Short-range blips beyond the disc are hidden, traces as well as icons; with the on-foot zoom an icon always
    // counts as beyond it.
    if (spritePhase && CScriptEngine::radarZoom)
        length = 255.0f;
    if (!MapMode() && (b.flags & BLIP_SHORT_RANGE) && length > 1.0f)
        return;
    if (spritePhase) {
        // The check uses the blip's own position, not the outside one that a linked blip is drawn
        // at.
        if (MapMode() && (b.flags & BLIP_SHORT_RANGE) && CZoneMap::visitedCount < 80 &&
            !CZoneMap::IsCellVisited(b.position.x, b.position.y))
            return;
        DrawRadarSprite(b.icon, alpha, screen.x, screen.y);
        return;
    }
    const int32_t mark = HeightMark(position.z);
    DrawHighlight(pulse, screen);
    const CColourRgba c = Unpack(packed);
    DrawBlipTrace(b.size, c.r, c.g, c.b, c.a, mark, screen.x, screen.y);
    AddToMapLegend(true, index);
}

void CRadarMap::DrawEntityBlip(int32_t index, bool spritePhase, uint8_t alpha, float pulse)
{
    CBlip& b = blips[index];
    CVec3 position(0.0f, 0.0f, 0.0f);
    float sphereRadius = 0.0f;
    float heading = 0.0f;
    // Each type finds its position in its own way. A handle that no longer leads to anything ends
    // the call, so the blip of a deleted entity is not drawn.
    switch (b.Type()) {
    case BLIP_VEHICLE: {
        const CVehicleEntity* v = b.entityHandle < 0 ? nullptr : CEntityPools::VehicleFromHandle(b.entityHandle);
        if (!v)
            return;
        position = v->GetPosition();
        heading = v->GetHeading();
        break;
    }
    case BLIP_PED: {
        const CPedEntity* ped = b.entityHandle < 0 ? nullptr : CEntityPools::PedFromHandle(b.entityHandle);
        if (!ped)
            return;
        // For a ped in a vehicle, the vehicle's position and heading are used.
        const CWorldEntity* e = ped->IsInVehicle() && ped->vehicle ? static_cast<const CWorldEntity*>(ped->vehicle)
                                                                    : ped;
        position = e->GetPosition();
        heading = e->GetHeading();
        if (ped->interiorLink)
            CInteriorLinkMarkers::ToOutsidePositionFor(ped->interiorLink, position);
        break;
    }
    case BLIP_OBJECT: {
        const CObjectEntity* o = b.entityHandle < 0 ? nullptr : CEntityPools::ObjectFromHandle(b.entityHandle);
        if (!o)
            return;
        position = o->GetPosition();
        heading = o->GetHeading();
        break;
    }
    case BLIP_SPHERE:
        if (!CScriptEngine::GetSphere(b.entityHandle, &position, &sphereRadius))
            return;
        break;
    case BLIP_PICKUP: {
        const int32_t slot = CPickupManager::ResolveHandle(b.entityHandle);
        if (slot < 0)
            return;
        position = CPickupManager::GetPosition(slot);
        break;
    }
    case BLIP_RUNWAY:
        position = b.position;
        break;
    default:
        return;
    }
    const CColourRgba colour = Unpack(GetBlipColour(b.colour, b.Friendly()));
    if (b.entryExit)
        CInteriorLinkMarkers::ToOutsidePositionFor(b.entryExit, position);
    if (!(b.flags & BLIP_ON_RADAR))
        return;
    CVec2 p;
    WorldToRadar(CVec2(position.x, position.y), p);
    const float length = LimitToRadar(p);
    CVec2 screen(0.0f, 0.0f);
    RadarToScreen(p, screen);
    if (!MapMode() && (b.flags & BLIP_SHORT_RANGE) && length > 1.0f)
        return;

    const CPedEntity* player = CPlayerRecord::GetPed(0);
    const bool onFoot = player && !player->IsInVehicle();
    // With the zoom on and the player on foot, vehicles, peds, spheres and runways become arrows
    // instead of traces. They are drawn in the trace phase only, and beyond the rim only with the
    // always-visible flag.
    if (CScriptEngine::radarZoom && onFoot && b.Type() != BLIP_OBJECT && b.Type() != BLIP_PICKUP) {
        if (spritePhase || !((b.flags & BLIP_ALWAYS_VISIBLE) || length <= 1.0f))
            return;
        const float z = CPlayerRecord::GetPosition(0).z;
        // The limits match HeightMark. Blips on another level show a triangle, and only if height
        // marks are on; the arrow is kept for blips near the player's height.
        if (z < position.z - 2.0f) {
            if (CScriptEngine::radarHeightMarks)
                DrawBlipTrace(b.size, colour.r, colour.g, colour.b, colour.a, 0, screen.x, screen.y);
        } else if (z > position.z + 4.0f) {
            if (CScriptEngine::radarHeightMarks)
                DrawBlipTrace(b.size, colour.r, colour.g, colour.b, colour.a, 1, screen.x, screen.y);
        } else {
            const float angle = (b.Type() == BLIP_SPHERE || b.Type() == BLIP_RUNWAY) ? 0.0f : heading;
            DrawRotatedSprite(iconSprites[2], CColourRgba(colour.r, colour.g, colour.b, 255), screen.x, screen.y,
                              angle - (radarAngle + kPi), 1.0f);
        }
        return;
    }

    if (b.Type() == BLIP_RUNWAY) {
        if (spritePhase)
            return;
        const CRunway& rw = kRunways[runwayIndex & 3];
        if (MapMode()) {
            const float turn = runwayIndex == 1 ? rw.heading : rw.heading - 90.0f;
            DrawRotatedSprite(iconSprites[57], CColourRgba(255, 255, 255, alpha), screen.x, screen.y,
                              turn * kPi / 180.0f, 2.0f);
            AddToMapLegend(false, 57);
            return;
        }
        const CVehicleEntity* v = PlayerVehicle(0);
        const CVec3 from = v ? v->GetPosition() : CPlayerRecord::GetPosition(0);
        const float d = std::hypot(from.x - rw.x, from.y - rw.y);
        const float h = rw.heading * kPi / 180.0f;
        if (d <= 500.0f) {
            // Gives the radar point of a light at a signed distance along the runway from the
            // blip. Heading 180 makes a positive offset run towards smaller x.
            auto lightPoint = [&](float offset) {
                CVec2 lp;
                WorldToRadar(CVec2(b.position.x + std::cos(h) * offset, b.position.y - std::sin(h) * offset), lp);
                return lp;
            };
            CVec2 lp = lightPoint(lightOffset);
            const uint32_t now = CFrameClock::realTimeMs;
            const bool outside = std::hypot(lp.x, lp.y) > 0.9f;
            // The light moves on when 4 ms have passed, or at once if its point is off the disc.
            // It goes in steps of 100 and starts over past the end: with length 1000, after 1000
            // comes -1000.
            if (outside || now - lightStepTime >= 4) {
                lightStepTime = now;
                int32_t next = lightOffset + 100;
                if (next > static_cast<int32_t>(rw.length))
                    next = -static_cast<int32_t>(rw.length);
                lightOffset = static_cast<int16_t>(next);
                lp = lightPoint(lightOffset);
                // The first light on the disc sets the flag and remembers its offset. When the
                // light comes round to that offset the flag drops, and the next light on the disc
                // sets it again, so a lap without any light brings the runway icon back.
                if (std::hypot(lp.x, lp.y) <= 0.9f && !lightVisible) {
                    lightVisible = 1;
                    lightSavedOffset = lightOffset;
                } else if (lightVisible && lightOffset == lightSavedOffset) {
                    lightVisible = 0;
                }
            }
            if (std::hypot(lp.x, lp.y) <= 0.9f) {
                CVec2 ls(0.0f, 0.0f);
                RadarToScreen(lp, ls);
                DrawRadarSprite(56, alpha, ls.x, ls.y);
            }
        } else {
            // Out of range, the light waits at the near end of its run, and the cleared flag lets
            // the runway icon below be drawn.
            lightOffset = static_cast<int16_t>(-rw.length);
            lightVisible = 0;
        }
        if (!lightVisible)
            DrawRotatedSprite(iconSprites[57], CColourRgba(255, 255, 255, alpha), screen.x, screen.y,
                              (rw.heading - 90.0f) * -kPi / 180.0f - radarAngle, 2.0f);
        return;
    }

    if (spritePhase) {
        // The icon follows the point blips' short-range rules: beyond the disc while the zoom is on, and in map
        // mode shown only in a visited cell until 80 cells are visited.
        const bool shortRange = (b.flags & BLIP_SHORT_RANGE) != 0;
        const bool zoomedAway = !MapMode() && shortRange && CScriptEngine::radarZoom;
        const bool unvisited = MapMode() && shortRange && CZoneMap::visitedCount < 80 &&
                               !CZoneMap::IsCellVisited(position.x, position.y);
        if (b.icon != 0 && !zoomedAway && !unvisited)
            DrawRadarSprite(b.icon, alpha, screen.x, screen.y);
        return;
    }
    if (b.icon != 0)
        return;
    if (b.Type() == BLIP_SPHERE) {
        const CTouchWidget* w = RadarWidget();
        if (!MapMode() && length <= 0.9f && w) {
            // The radius shrinks as the range grows: radius 30 on a widget 200 pixels wide at
            // range 180 gives 30 * 200 / 180 * 0.6 = 20 pixels. The light disc is slightly smaller
            // than the dark one, which leaves a rim.
            const float r = sphereRadius * std::fabs(w->screenRect.right - w->screenRect.left) / radarRange * 0.6f;
            CScreenSprite::DrawCircle(screen, CColourRgba(0, 0, 0, 150), 15, r);
            CScreenSprite::DrawCircle(screen, CColourRgba(220, 220, 220, 200), 15, r - W() / 640.0f);
        }
        return;
    }
    DrawHighlight(pulse, screen);
    DrawBlipTrace(b.size, colour.r, colour.g, colour.b, colour.a, HeightMark(position.z), screen.x, screen.y);
    AddToMapLegend(true, index);
}

void CRadarMap::UpdateRunwayBlip()
{
    CVehicleEntity* v = PlayerVehicle(0);
    if (!IsPlane(v)) {
        RemoveBlip(runwayBlip);
        runwayBlip = 0;
        return;
    }
    // The nearest runway is searched for in only four of every eight frames. Between searches
    // runwayIndex keeps the last result.
    if (CFrameClock::frameCounter & 4) {
        const CVec3& p = v->GetPosition();
        int32_t nearest = 0;
        float best = 0.0f;
        for (int32_t i = 0; i < 4; ++i) {
            const float d = std::hypot(p.x - kRunways[i].x, p.y - kRunways[i].y);
            if (i == 0 || d <= best) {
                best = d;
                nearest = i;
            }
        }
        // A new nearest runway drops the old blip, and the test below then creates one at the new
        // place in the same call.
        if (nearest != runwayIndex) {
            RemoveBlip(runwayBlip);
            runwayBlip = 0;
            runwayIndex = static_cast<uint8_t>(nearest);
        }
    }
    if (runwayBlip == 0)
        runwayBlip = AddBlipForPoint(BLIP_RUNWAY, 8, 2, kRunways[runwayIndex].x, kRunways[runwayIndex].y, 0.0f,
                                     "RUNWAY");
}

void CRadarMap::DrawBlips(float pulse)
{
    // Runs before the loops, so that a runway blip added or removed now is already right in this
    // frame.
    UpdateRunwayBlip();
    const uint8_t alpha = WidgetAlpha();
    State(RS_DEPTH_WRITE, 0);
    State(RS_DEPTH_TEST, 0);
    State(RS_VERTEX_ALPHA, 1);
    State(RS_SRC_BLEND, 5);
    State(RS_DEST_BLEND, 6);
    State(RS_FOG_ENABLE, 0);

    if (!MapMode()) {
        CVec2 north;
        // The point lies 1.4142 ranges north of the centre, always beyond the rim, so limiting it
        // puts the north mark on the rim in the right direction.
        WorldToRadar(CVec2(radarCentre.x, radarCentre.y + 1.4142f * radarRange), north);
        LimitToRadar(north);
        CVec2 screen(0.0f, 0.0f);
        RadarToScreen(north, screen);
        DrawRadarSprite(4, alpha, screen.x, screen.y);
    }

    // Icons are drawn in the first phase and traces in the second, so traces lie over icons.
    // Within a phase the later layers cover the earlier ones.
    for (int32_t phase = 0; phase < 2; ++phase) {
        const bool spritePhase = phase == 0;
        for (int32_t layer = 1; layer <= 3; ++layer)
            for (int32_t i = 0; i < kBlipCount; ++i) {
                const CBlip& b = blips[i];
                if (!b.InUse() || b.Type() > 8)
                    continue;
                switch (b.Type()) {
                case BLIP_VEHICLE:
                case BLIP_PED:
                case BLIP_OBJECT:
                case BLIP_PICKUP:
                    if (IconAllowed(b.icon))
                        DrawEntityBlip(i, spritePhase, alpha, pulse);
                    break;
                case BLIP_POINT:
                case BLIP_CONTACT_POINT:
                    // Icon 41 is held back for the loop after the layers, which draws it above
                    // everything else of its phase.
                    if (b.icon == 41 || !IconAllowed(b.icon))
                        break;
                    // The icons in the top list wait for the last layer, so that they end up over
                    // other point blips.
                    if (IsTopLayerIcon(b.icon) ? layer == 3 : layer != 3)
                        DrawCoordBlip(i, spritePhase, alpha, pulse);
                    break;
                case BLIP_SPHERE:
                case BLIP_RUNWAY:
                    if (layer == 3 && !(CScriptEngine::interiorRadar && MapMode()))
                        DrawEntityBlip(i, spritePhase, alpha, -1.0f);
                    break;
                default:
                    break;
                }
            }
        for (int32_t i = 0; i < kBlipCount; ++i) {
            const CBlip& b = blips[i];
            if (b.InUse() && (b.Type() == BLIP_POINT || b.Type() == BLIP_CONTACT_POINT) && b.icon == 41 &&
                (currentArea == 0 || MenuManager::IsOpen()))
                DrawCoordBlip(i, spritePhase, alpha, pulse);
        }
    }

    if (MapMode()) {
        CVec3 p = CPlayerRecord::GetPosition(0);
        // When the player's place must not show, or an interior is on the map, the marker goes to
        // the origin, as in CentreMapOnPlayer.
        if (CScriptEngine::interiorRadar || CScriptEngine::mapPlayerHidden)
            p = CVec3(0.0f, 0.0f, 0.0f);
        CVec2 r, screen(0.0f, 0.0f);
        WorldToRadar(CVec2(p.x, p.y), r);
        RadarToScreen(r, screen);
        DrawMapPlayerMarker(screen.x, screen.y);
        return;
    }
    for (int32_t player = 0; player < 2; ++player) {
        const CPedEntity* ped = CPlayerRecord::GetPed(player);
        // A missing second player is skipped. A player in a plane gets no arrow.
        if (!ped || IsPlane(PlayerVehicle(player)))
            continue;
        const CVec3 p = CPlayerRecord::GetPosition(player);
        CVec2 r, screen(0.0f, 0.0f);
        WorldToRadar(CVec2(p.x, p.y), r);
        LimitToRadar(r);
        RadarToScreen(r, screen);
        const bool dark = !ped->IsInVehicle() && ped->GetLightingLevel() <= 0.05f;
        const CColourRgba colour = dark ? CColourRgba(50, 50, 80, alpha) : CColourRgba(255, 255, 255, alpha);
        const float heading = CPlayerRecord::GetHeading(player);
        // The heading is taken relative to the radar's rotation, so the arrow points up when the
        // player faces where the radar does. View mode 1 uses the heading alone. Both add a half
        // turn to suit the arrow image.
        const float angle = CGameCamera::ActiveView().mode == 1 ? heading + kPi : heading - (radarAngle + kPi);
        DrawRotatedSprite(iconSprites[2], colour, screen.x, screen.y, angle, 1.0f);
    }
}

// ---- World markers ----

void CRadarMap::PlaceBlipMarkers()
{
    const float o = Outdoors() ? 1.0f : 0.8f;
    for (int32_t i = 0; i < kBlipCount; ++i) {
        const CBlip& b = blips[i];
        if (!b.InUse() || !(b.flags & BLIP_MARKER))
            continue;
        const CColourRgba c = Unpack(GetBlipColour(b.colour, b.Friendly()));
        // The slot is in the low 16 bits and the generation above them: slot 5 in generation 2
        // gives 0x20005. A slot used again therefore gets a new marker id and does not take over
        // the old marker.
        const uint32_t id = static_cast<uint32_t>(i) | static_cast<uint32_t>(b.generation) << 16;
        switch (b.Type()) {
        case BLIP_VEHICLE: {
            const CVehicleEntity* v = b.entityHandle < 0 ? nullptr : CEntityPools::VehicleFromHandle(b.entityHandle);
            if (!v)
                break;
            const CModelDef* def = CModelDefStore::Get(v->m_modelIndex);
            const float top = def && def->colShape ? def->colShape->box.max.z : 0.0f;
            CVec3 p = v->GetPosition();
            // The marker floats above the top of the collision box: a top of 1.5 gives 1.5 * 1.2 +
            // 2 = 3.8 above the vehicle's position. Model 553 uses the smaller factor, and a model
            // without a shape gets just the 2 units.
            p.z += top * (v->m_modelIndex == 553 ? 0.6f : 1.2f) + 2.0f;
            CWorldMarkers::RequestLinkMarker(id, p, c.r, c.g, c.b, 1024, 2.0f, 0.2f, 1);
            break;
        }
        case BLIP_PED: {
            const CPedEntity* ped = b.entityHandle < 0 ? nullptr : CEntityPools::PedFromHandle(b.entityHandle);
            if (!ped)
                break;
            const CWorldEntity* e = ped->IsInVehicle() && ped->vehicle ? static_cast<const CWorldEntity*>(ped->vehicle)
                                                                        : ped;
            CVec3 p = e->GetPosition();
            p.z += 2.7f;
            CWorldMarkers::RequestLinkMarker(id, p, c.r, c.g, c.b, 1024, 1.2f, 0.2f, 1);
            break;
        }
        case BLIP_OBJECT: {
            const CObjectEntity* obj = b.entityHandle < 0 ? nullptr : CEntityPools::ObjectFromHandle(b.entityHandle);
            if (!obj)
                break;
            const CModelDef* def = CModelDefStore::Get(obj->m_modelIndex);
            const float top = def && def->colShape ? def->colShape->box.max.z : 0.0f;
            CVec3 p = obj->GetPosition();
            p.z += top + o + 0.8f;
            CWorldMarkers::RequestLinkMarker(id, p, c.r, c.g, c.b, 1024, 0.8f, 0.2f, 1);
            break;
        }
        case BLIP_PICKUP: {
            const int32_t slot = CPickupManager::ResolveHandle(b.entityHandle);
            if (slot < 0)
                break;
            CVec3 p = CPickupManager::GetPosition(slot);
            p.z += 2.0f + o + 0.8f;
            CWorldMarkers::RequestLinkMarker(id, p, c.r, c.g, c.b, 1024, 0.8f, 0.2f, 1);
            break;
        }
        case BLIP_CONTACT_POINT: {
            if (CScriptEngine::IsOnMission())
                break;
            const CPedEntity* ped = CPlayerRecord::GetPed(0);
            const bool inside = ped && ped->m_area != 0;
            // The marker shows only on the player's side of the door: a contact point with a link
            // while the player is inside, one without a link while outside.
            if ((b.entryExit != nullptr) == inside)
                CWorldMarkers::RequestSimpleMarker(id, 1, b.position, 255, 0, 0, 228, 2048, 2.0f, 0.2f);
            break;
        }
        default:
            break;
        }
    }
}
