#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/Core/Vec3.h"

class CScreenSprite;
struct CInteriorLinkMarker;
struct SgTexture;

// Blip flag bits.
enum : uint16_t {
    BLIP_TOUCHED = 0x0001,          // set by every creation and removal
    BLIP_IN_USE = 0x0002,
    BLIP_SHORT_RANGE = 0x0004,      // shown only inside the radar disc
    BLIP_FRIENDLY = 0x0008,         // colour 7 is blue
    BLIP_ALWAYS_VISIBLE = 0x0010,
    BLIP_APPEARANCE_SHIFT = 6,      // point blips: 0 by colour, 1 blue, 2 red
    BLIP_APPEARANCE_MASK = 0x00C0,
    BLIP_DISPLAY_SHIFT = 8,         // bit 8 world marker, bit 9 on the radar
    BLIP_DISPLAY_MASK = 0x0300,
    BLIP_MARKER = 0x0100,
    BLIP_ON_RADAR = 0x0200,
    BLIP_TYPE_SHIFT = 10,
    BLIP_TYPE_MASK = 0x3C00,
    BLIP_KEPT_MASK = 0xC000,        // never changed by the operations
};

// Blip types.
enum : int32_t {
    BLIP_VEHICLE = 1,
    BLIP_PED = 2,
    BLIP_OBJECT = 3,
    BLIP_POINT = 4,
    BLIP_CONTACT_POINT = 5,
    BLIP_SPHERE = 6,
    BLIP_PICKUP = 7,
    BLIP_RUNWAY = 8,
};

// One blip record; the fields in their stored order.
struct CBlip {
    uint32_t colour;          // a colour number 0..8, or red << 24 | green << 16 | blue << 8 | alpha
    int32_t entityHandle;     // pool handle, sphere script handle or pickup handle; 0 for points
    CVec3 position;
    uint16_t generation;
    float markerPulse;
    int16_t size;
    CInteriorLinkMarker* entryExit;
    uint8_t icon;
    uint16_t flags;

    bool InUse() const { return (flags & BLIP_IN_USE) != 0; }
    int32_t Type() const { return (flags & BLIP_TYPE_MASK) >> BLIP_TYPE_SHIFT; }
    int32_t Display() const { return (flags & BLIP_DISPLAY_MASK) >> BLIP_DISPLAY_SHIFT; }
    int32_t Appearance() const { return (flags & BLIP_APPEARANCE_MASK) >> BLIP_APPEARANCE_SHIFT; }
    bool Friendly() const { return (flags & BLIP_FRIENDLY) != 0; }
};

// The radar of the HUD and the registry of map blips: 250 blips on points, entities, pickups and script spheres,
// the map tiles held around the radar's centre, and the transforms between world, radar and screen points.
// Handles are index | generation << 16; -1 is no blip.
class CRadarMap {
public:
    static constexpr int32_t kBlipCount = 250;
    static constexpr int32_t kTileGrid = 12;
    static constexpr int32_t kTileCount = kTileGrid * kTileGrid;
    static constexpr float kTileSize = 500.0f;
    static constexpr int32_t kIconCount = 64;
    static constexpr float kStartRange = 350.0f;
    // The touch widget whose square the radar fills.
    static constexpr int32_t kRadarWidget = 161;

    // Blips.
    static int32_t AddBlipForPoint(int32_t type, uint32_t colour, int32_t display, float x, float y, float z,
                                   const char* tag);
    static int32_t AddShortRangeBlipForPoint(int32_t type, uint32_t colour, int32_t display, float x, float y, float z,
                                             const char* tag);
    static int32_t AddBlipForEntity(int32_t type, int32_t handle, uint32_t colour, int32_t display, const char* tag);
    static void RemoveBlip(int32_t handle);
    static void RemoveBlipsForEntity(int32_t type, int32_t handle);
    static int32_t GetBlipIndex(int32_t handle);
    static void SetBlipColour(int32_t handle, uint32_t colour);
    static void SetBlipScale(int32_t handle, int32_t size);
    static void SetBlipDisplay(int32_t handle, int32_t display);
    static void SetBlipIcon(int32_t handle, int32_t icon);
    static void SetBlipAlwaysVisible(int32_t handle, bool on);
    static void SetCoordBlipAppearance(int32_t handle, int32_t appearance);
    static void SetBlipFriendly(int32_t handle, bool on);
    static void SetBlipEntryExit(int32_t handle, CInteriorLinkMarker* marker);
    // The friend style 0-2 of a live entity blip (vehicle, ped or object), kept in its appearance bits.
    static void SetBlipFriendStyle(int32_t handle, int32_t style);
    // The packed colour of a colour number; packed colours (above 8) come back unchanged.
    static uint32_t GetBlipColour(uint32_t colour, bool friendly);

    // Life cycle.
    static void Init();
    static void LoadTextures();
    static void Shutdown();

    // Tiles.
    static void RequestTile(int32_t column, int32_t row);
    static void RemoveTile(int32_t column, int32_t row);
    static void ReleaseTiles();
    static void StreamTiles(int32_t column, int32_t row);
    static void StreamTilesAround(const CVec3& position);
    static int32_t TileColumn(float x);
    static int32_t TileRow(float y);
    static bool TileInGrid(int32_t column, int32_t row)
    {
        return column >= 0 && column < kTileGrid && row >= 0 && row < kTileGrid;
    }

    // Transforms.
    static void WorldToRadar(const CVec2& world, CVec2& out);
    static void RadarToWorld(const CVec2& radar, CVec2& out);
    static float LimitToRadar(CVec2& point);
    static void RadarToScreen(const CVec2& radar, CVec2& out);
    static void MapScreenToRadar(const CVec2& point, CVec2& out);
    static void ClampToMapScreen(float& x, float& y);

    // Drawing.
    static void UpdateRotation();
    static void Update();
    static void DrawMap();
    static void DrawMask();
    static void DrawTile(int32_t column, int32_t row, uint8_t alpha);
    // Clips the quad to the square -1..1; the points left (0 to 8) and their count.
    static int32_t ClipQuadToSquare(const CVec2 quad[4], CVec2 out[8]);
    static void DrawZoneAreas(int32_t all);
    static void DrawWorldRect(const float rect[4], CColourRgba colour, int32_t all);
    static void DrawBlips(float pulse);
    static void DrawCoordBlip(int32_t index, bool spritePhase, uint8_t alpha, float pulse);
    static void DrawEntityBlip(int32_t index, bool spritePhase, uint8_t alpha, float pulse);
    static void DrawBlipTrace(int32_t size, uint8_t r, uint8_t g, uint8_t b, uint8_t a, int32_t mark, float x,
                              float y);
    static void DrawRadarSprite(int32_t icon, uint8_t alpha, float x, float y);
    static void DrawRotatedSprite(const CScreenSprite& sprite, CColourRgba colour, float x, float y, float angle,
                                  float scale);
    static void AddToMapLegend(bool isBlip, int32_t value);
    static void DrawLegendIcon(float x, float y, int32_t code);
    static void ResetMapLegend();
    static void CentreMapOnPlayer();
    static void DrawMapPlayerMarker(float x, float y);
    static void DrawMapTile(int32_t column, int32_t row, float left, float top, float right, float bottom,
                            float alpha);
    static void UpdateRunwayBlip();
    static void PlaceBlipMarkers();
    static bool IconAllowed(int32_t icon);

    inline static CBlip blips[kBlipCount] = {};
    inline static CVec2 radarCentre{0.0f, 0.0f};
    inline static float radarRange = kStartRange;
    inline static float radarAngle = 0.0f;
    inline static float radarSin = 0.0f;
    inline static float radarCos = 1.0f;
    inline static SgTexture* tiles[kTileCount] = {};
    // x min, x max, y min, y max of the held 3 x 3 tiles.
    inline static float tileWindow[4] = {1000000.0f, -1000000.0f, 1000000.0f, -1000000.0f};
    inline static int32_t runwayBlip = 0;
    inline static uint8_t runwayIndex = 0;
    static CScreenSprite iconSprites[kIconCount];
    static CScreenSprite targetSprite;
    static const char* const iconNames[kIconCount];

    // Map-page legend.
    static constexpr int32_t kLegendSize = 250;
    inline static int16_t legendCodes[kLegendSize] = {};
    inline static int32_t legendCount = 0;
    inline static CColourRgba legendColours[6] = {};

    // The runway's approach light and the map page's marker blink.
    inline static int16_t lightOffset = 0;
    inline static int16_t lightSavedOffset = 0;
    inline static uint8_t lightVisible = 0;
    inline static uint32_t lightStepTime = 0;
    inline static uint8_t markerBlinkOn = 0;
    inline static uint32_t markerBlinkTime = 0;

private:
    static CBlip* Resolve(int32_t handle);
    static int32_t Add(int32_t type, int32_t display, float x, float y, float z, bool setPosition);
    static void Clear(CBlip& blip);
};
