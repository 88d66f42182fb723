/*
 * Keeps a fixed table of map blips addressed by generation-checked handles, holds the map tile
 * textures near a world position, and converts points between world, radar and screen. Adding a
 * blip takes the first free record and returns its handle; the setters resolve that handle first
 * and do nothing when it is stale. Points go from world to radar units, where 1 is the radar's
 * range, and then to the screen, either into the HUD widget or, in map mode, onto the map page.
 */
#include "Code/hud/RadarMap.h"

#include <cmath>
#include <cstdio>

#include "Code/frontend/MenuManager.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/TouchWidget.h"
#include "Code/input/InputDevices.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/TextureDatabase.h"
#include "Code/scene/SgTexture.h"
#include "Code/streaming/ResourceStreamer.h"

CScreenSprite CRadarMap::iconSprites[kIconCount];
CScreenSprite CRadarMap::targetSprite;

// Entry i names the texture that LoadTextures puts into iconSprites[i], so inserting or moving a
// name renumbers icons. A null entry leaves its sprite without a texture.
const char* const CRadarMap::iconNames[kIconCount] = {
    nullptr,
    nullptr,
    "radar_centre",
    "arrow",
    "radar_north",
    "radar_airYard",
    "radar_ammugun",
    "radar_barbers",
    "radar_contact08",
    "radar_boatyard",
    "radar_burger",
    "radar_bulldozer",
    "radar_contact12",
    "radar_contact13",
    "radar_chicken",
    "radar_contact15",
    "radar_contact16",
    "radar_diner",
    "radar_contact18",
    "radar_enemyAttack",
    "radar_fire",
    "radar_girlfriend",
    "radar_hostpital",
    "radar_contact23",
    "radar_contact24",
    "radar_mafiaCasino",
    "radar_contact26",
    "radar_modGarage",
    "radar_contact28",
    "radar_pizza",
    "radar_police",
    "radar_propertyG",
    "radar_propertyR",
    "radar_race",
    "radar_contact34",
    "radar_saveGame",
    "radar_school",
    "radar_qmark",
    "radar_contact38",
    "radar_tattoo",
    "radar_contact40",
    "radar_waypoint",
    "radar_contact42",
    "radar_triads",
    "radar_triadsCasino",
    "radar_tshirt",
    "radar_contact46",
    "radar_contact47",
    "radar_dateDisco",
    "radar_dateDrink",
    "radar_dateFood",
    "radar_truck",
    "radar_cash",
    "radar_Flag",
    "radar_gym",
    "radar_impound",
    "radar_light",
    "radar_runway",
    "radar_gangB",
    "radar_gangP",
    "radar_gangY",
    "radar_gangN",
    "radar_gangG",
    "radar_spray",
};

namespace {

constexpr int32_t kFirstGeneration = 1;

// Runs from 1 to 0xfffe and back to 1: 0xfffd gives 0xfffe, 0xfffe gives 1. Zero and 0xffff are
// skipped, so neither handle 0 nor -1 can name a blip.
uint16_t NextGeneration(uint16_t generation)
{
    return generation >= 0xfffe ? uint16_t{1} : static_cast<uint16_t>(generation + 1);
}

bool MapMode() { return MenuManager::mapTransforms != 0; }

} // namespace

// ---- Blips ----

CBlip* CRadarMap::Resolve(int32_t handle)
{
    const int32_t index = GetBlipIndex(handle);
    return index < 0 ? nullptr : &blips[index];
}

// The low 16 bits are the record and the high 16 its generation: 0x00020005 is record 5 at
// generation 2. The handle stops working once the record is freed, and after reuse the changed
// generation rejects it.
int32_t CRadarMap::GetBlipIndex(int32_t handle)
{
    if (handle == -1)
        return -1;
    const int32_t index = handle & 0xffff;
    if (index >= kBlipCount)
        return -1;
    const CBlip& b = blips[index];
    if (b.generation != static_cast<uint16_t>(static_cast<uint32_t>(handle) >> 16) || !b.InUse())
        return -1;
    return index;
}

int32_t CRadarMap::Add(int32_t type, int32_t display, float x, float y, float z, bool setPosition)
{
    int32_t index = 0;
    while (index < kBlipCount && blips[index].InUse())
        ++index;
    if (index == kBlipCount)
        return -1;
    CBlip& b = blips[index];
    b.colour = 8;
    b.entityHandle = 0;
    // Entity blips skip this, so their record keeps the position it had before.
    if (setPosition)
        b.position = CVec3(x, y, z);
    b.markerPulse = 1.0f;
    b.size = 1;
    b.icon = 0;
    b.entryExit = nullptr;
    // Only the two top bits survive; short range, friendly, always visible and appearance start
    // cleared. Display 2 with type 4 gives 0x1203 when the kept bits are zero.
    b.flags = static_cast<uint16_t>((b.flags & BLIP_KEPT_MASK) | BLIP_TOUCHED | BLIP_IN_USE |
                                    ((display & 3) << BLIP_DISPLAY_SHIFT) | ((type & 15) << BLIP_TYPE_SHIFT));
    b.generation = NextGeneration(b.generation);
    return index | static_cast<int32_t>(static_cast<uint32_t>(b.generation) << 16);
}

int32_t CRadarMap::AddBlipForPoint(int32_t type, uint32_t, int32_t display, float x, float y, float z, const char*)
{
    return Add(type, display, x, y, z, true);
}

int32_t CRadarMap::AddShortRangeBlipForPoint(int32_t type, uint32_t, int32_t display, float x, float y, float z,
                                             const char*)
{
    const int32_t handle = Add(type, display, x, y, z, true);
    if (handle != -1)
        blips[handle & 0xffff].flags |= BLIP_SHORT_RANGE;
    return handle;
}

int32_t CRadarMap::AddBlipForEntity(int32_t type, int32_t entity, uint32_t, int32_t display, const char*)
{
    const int32_t handle = Add(type, display, 0.0f, 0.0f, 0.0f, false);
    if (handle != -1) {
        CBlip& b = blips[handle & 0xffff];
        b.entityHandle = entity;
        // Colour 7 lets the friendly flag choose the shade in GetBlipColour; types other than
        // vehicle and ped start with colour 1.
        b.colour = (type == BLIP_VEHICLE || type == BLIP_PED) ? 7u : 1u;
    }
    return handle;
}

// Frees the record by dropping its in-use and type bits. Colour, position, entity handle and
// generation stay behind, so test InUse or the type before reading them.
void CRadarMap::Clear(CBlip& b)
{
    b.markerPulse = 1.0f;
    b.size = 1;
    b.entryExit = nullptr;
    b.icon = 0;
    b.flags = static_cast<uint16_t>((b.flags & BLIP_KEPT_MASK) | BLIP_TOUCHED);
}

void CRadarMap::RemoveBlip(int32_t handle)
{
    if (CBlip* b = Resolve(handle))
        Clear(*b);
}

void CRadarMap::RemoveBlipsForEntity(int32_t type, int32_t handle)
{
    // A freed record keeps its entity handle but has type 0, so a search for types 1 to 8 cannot
    // match it.
    for (CBlip& b : blips)
        if (b.Type() == type && b.entityHandle == handle)
            Clear(b);
}

void CRadarMap::SetBlipColour(int32_t handle, uint32_t colour)
{
    if (CBlip* b = Resolve(handle))
        b->colour = colour;
}

void CRadarMap::SetBlipScale(int32_t handle, int32_t size)
{
    if (CBlip* b = Resolve(handle))
        b->size = static_cast<int16_t>(MapMode() ? 1 : size);
}

void CRadarMap::SetBlipDisplay(int32_t handle, int32_t display)
{
    if (CBlip* b = Resolve(handle))
        b->flags = static_cast<uint16_t>((b->flags & ~BLIP_DISPLAY_MASK) | ((display & 3) << BLIP_DISPLAY_SHIFT));
}

void CRadarMap::SetBlipIcon(int32_t handle, int32_t icon)
{
    if (CBlip* b = Resolve(handle))
        b->icon = static_cast<uint8_t>(icon);
}

void CRadarMap::SetBlipAlwaysVisible(int32_t handle, bool on)
{
    if (CBlip* b = Resolve(handle))
        b->flags = static_cast<uint16_t>(on ? (b->flags | BLIP_ALWAYS_VISIBLE) : (b->flags & ~BLIP_ALWAYS_VISIBLE));
}

// SetBlipFriendStyle writes the same bits. The type tests keep the two apart: this one takes
// BLIP_POINT only, the other vehicles, peds and objects.
void CRadarMap::SetCoordBlipAppearance(int32_t handle, int32_t appearance)
{
    CBlip* b = Resolve(handle);
    if (!b || appearance < 0 || appearance > 2 || b->Type() != BLIP_POINT)
        return;
    b->flags = static_cast<uint16_t>((b->flags & ~BLIP_APPEARANCE_MASK) | (appearance << BLIP_APPEARANCE_SHIFT));
}

void CRadarMap::SetBlipFriendly(int32_t handle, bool on)
{
    if (CBlip* b = Resolve(handle))
        b->flags = static_cast<uint16_t>(on ? (b->flags | BLIP_FRIENDLY) : (b->flags & ~BLIP_FRIENDLY));
}

void CRadarMap::SetBlipEntryExit(int32_t handle, CInteriorLinkMarker* marker)
{
    if (CBlip* b = Resolve(handle))
        b->entryExit = marker;
}

void CRadarMap::SetBlipFriendStyle(int32_t handle, int32_t style)
{
    CBlip* b = Resolve(handle);
    if (!b || style < 0 || style > 2 || b->Type() < BLIP_VEHICLE || b->Type() > BLIP_OBJECT)
        return;
    b->flags = static_cast<uint16_t>((b->flags & ~BLIP_APPEARANCE_MASK) | (style << BLIP_APPEARANCE_SHIFT));
}

// Several numbers share one HUD colour, and only 7 looks at friendly. A packed value of 0 to 8,
// black with almost no alpha, is read as a colour number.
uint32_t CRadarMap::GetBlipColour(uint32_t colour, bool friendly)
{
    switch (colour) {
    case 0:
    case 5:
        return CHudColours::GetPacked(0);
    case 1:
        return CHudColours::GetPacked(1);
    case 2:
    case 6:
        return CHudColours::GetPacked(3);
    case 3:
        return CHudColours::GetPacked(5);
    case 4:
    case 8:
        return CHudColours::GetPacked(12);
    case 7:
        return CHudColours::GetPacked(friendly ? 14 : 0);
    default:
        return colour;
    }
}

// ---- Life cycle ----

void CRadarMap::Init()
{
    // Generations restart here, so handles from before Init must be thrown away: an old one could
    // match a new blip in the same record.
    for (CBlip& b : blips) {
        Clear(b);
        b.generation = kFirstGeneration;
    }
    runwayBlip = 0;
    runwayIndex = 0;
    radarRange = kStartRange;
}

void CRadarMap::LoadTextures()
{
    for (int32_t i = 0; i < kIconCount; ++i)
        if (iconNames[i])
            iconSprites[i].SetTexture(iconNames[i]);
    targetSprite.SetTexture("target256");
}

void CRadarMap::Shutdown()
{
    for (CScreenSprite& s : iconSprites)
        s.Delete();
    ReleaseTiles();
    targetSprite.Delete();
}

// ---- Tiles ----

namespace {

// A tile number far beyond the grid (or not a number) is held well outside it: no tile lies near such a position.
int32_t HeldTileNumber(float n)
{
    // The negated test also catches NaN, which fails every ordered comparison. Together the two
    // limits keep the cast in range, as converting an oversized float to int32_t is undefined.
    if (!(n >= -1000.0f))
        return -1000;
    return n > 1000.0f ? 1000 : static_cast<int32_t>(n);
}

} // namespace

// Column 0 starts at x = -3000: x = 0 gives 3000 / 500 = 6, and x = 3000 gives 12, just outside
// the grid.
int32_t CRadarMap::TileColumn(float x) { return HeldTileNumber(std::floor((x + 3000.0f) / kTileSize)); }

// Rows run against y, so row 0 holds the highest y: 2999 gives row 0, 0 gives 11 - 6 = 5 and -3000
// gives 11.
int32_t CRadarMap::TileRow(float y) { return HeldTileNumber(std::ceil(11.0f - (y + 3000.0f) / kTileSize)); }

void CRadarMap::RequestTile(int32_t column, int32_t row)
{
    if (!TileInGrid(column, row))
        return;
    SgTexture*& slot = tiles[column + kTileGrid * row];
    if (slot)
        return;
    TextureDatabase* db = TextureDatabase::GetByName("vrx3");
    if (!db)
        return;
    // The database may already be active for another user, so its state is noted first and only an
    // activation made here is undone.
    bool wasActive = false;
    for (TextureDatabase* a : TextureDatabase::active)
        wasActive = wasActive || a == db;
    TextureDatabase::Activate(db);
    char name[24];
    // The tile number has at least two digits: column 3, row 2 gives 3 + 24, radar27, and the last
    // tile is radar143.
    std::snprintf(name, sizeof(name), "radar%02d", column + kTileGrid * row);
    // A missing tile stays empty and draws nothing.
    if (SgTexture* t = TextureDatabase::LookupTexture(name)) {
        SgTextureAddRef(t);
        slot = t;
    }
    if (!wasActive)
        TextureDatabase::Deactivate(db);
}

void CRadarMap::RemoveTile(int32_t column, int32_t row)
{
    if (!TileInGrid(column, row))
        return;
    SgTexture*& slot = tiles[column + kTileGrid * row];
    if (!slot)
        return;
    SgTextureDestroy(slot);
    slot = nullptr;
}

void CRadarMap::ReleaseTiles()
{
    for (int32_t i = 0; i < kTileCount; ++i)
        RemoveTile(i % kTileGrid, i / kTileGrid);
}

void CRadarMap::StreamTiles(int32_t column, int32_t row)
{
    // Walking the whole grid also drops tiles left from a distant earlier centre. The 3 x 3 block
    // is cut at the edges: a centre in a corner keeps 4 tiles, and one held at -1000 keeps none.
    for (int32_t r = 0; r < kTileGrid; ++r)
        for (int32_t c = 0; c < kTileGrid; ++c) {
            if (c >= column - 1 && c <= column + 1 && r >= row - 1 && r <= row + 1)
                RequestTile(c, r);
            else
                RemoveTile(c, r);
        }
}

void CRadarMap::StreamTilesAround(const CVec3& position)
{
    if (CResourceStreamer::IsMapStreamingOff())
        return;
    StreamTiles(TileColumn(position.x), TileRow(position.y));
}

// ---- Transforms ----

void CRadarMap::WorldToRadar(const CVec2& world, CVec2& out)
{
    // The offset is scaled to radar units and then rotated. With range 350 and no rotation, a
    // point 175 along x from the centre comes out at x = 0.5.
    const float dx = (world.x - radarCentre.x) / radarRange;
    const float dy = (world.y - radarCentre.y) / radarRange;
    out = CVec2(radarCos * dx + radarSin * dy, radarCos * dy - radarSin * dx);
}

void CRadarMap::RadarToWorld(const CVec2& radar, CVec2& out)
{
    // Undoes WorldToRadar in reverse order, which works only while radarSin and radarCos belong to
    // the same angle.
    out = CVec2((radarCos * radar.x - radarSin * radar.y) * radarRange + radarCentre.x,
                (radarSin * radar.x + radarCos * radar.y) * radarRange + radarCentre.y);
}

// Returns the length before limiting, so the caller can still tell that the point lay outside.
// Outside map mode (3, 4) returns 5 and becomes (0.6, 0.8).
float CRadarMap::LimitToRadar(CVec2& point)
{
    const float length = std::sqrt(point.x * point.x + point.y * point.y);
    if (!MapMode() && length > 1.0f) {
        point.x /= length;
        point.y /= length;
    }
    return length;
}

void CRadarMap::RadarToScreen(const CVec2& radar, CVec2& out)
{
    if (MapMode()) {
        out = CVec2(MenuManager::mapCentre[0] + radar.x * MenuManager::mapScale,
                    MenuManager::mapCentre[1] - radar.y * MenuManager::mapScale);
        return;
    }
    const CTouchWidget* w = CTouchControls::GetWidget(kRadarWidget);
    // Without the widget, out keeps its old value.
    if (!w)
        return;
    const CWidgetRect& r = w->screenRect;
    // Half the widget's width is one radar unit: edges at 100 and 300 put radar x 0.5 at 250.
    // Radar y is subtracted because it points up the screen.
    out = CVec2((r.left + r.right) * 0.5f + radar.x * std::fabs(r.right - r.left) * 0.5f,
                (r.top + r.bottom) * 0.5f - radar.y * std::fabs(r.top - r.bottom) * 0.5f);
}

void CRadarMap::MapScreenToRadar(const CVec2& point, CVec2& out)
{
    out = CVec2((point.x - MenuManager::mapCentre[0]) / MenuManager::mapScale,
                (point.y - MenuManager::mapCentre[1]) / -MenuManager::mapScale);
}

// The limits are worked out in a 640 x 448 layout and scaled to render pixels. With centre 320,
// half-size 140 and a render width of 1280, x is held to 360..920.
void CRadarMap::ClampToMapScreen(float& x, float& y)
{
    if (CInputDevices::GetActiveDeviceKind() == 1)
        return;
    const float a = MenuManager::IsOpen() ? std::trunc(MenuManager::mapScale) : 140.0f;
    const float sx = static_cast<float>(renderWidth) / 640.0f;
    const float sy = static_cast<float>(renderHeight) / 448.0f;
    const float x0 = (MenuManager::mapCentre[0] - a) * sx, x1 = (MenuManager::mapCentre[0] + a) * sx;
    const float y0 = (MenuManager::mapCentre[1] - a) * sy, y1 = (MenuManager::mapCentre[1] + a) * sy;
    x = x < x0 ? x0 : (x > x1 ? x1 : x);
    y = y < y0 ? y0 : (y > y1 ? y1 : y);
}
