#pragma once
#include <cstdint>

struct SgIm3DVertex;
struct SgRaster;
struct SgTexture;

// The sky drawn around the camera each frame: the horizon backdrop, the moon, stars, low clouds, rainbow, shooting
// stars, the drifting cloud layers and the sun's glitter on the sea.
class CSky {
public:
    // The sky's own textures from the "particle" dictionary.
    inline static SgTexture* cloudTexture = nullptr;        // "cloud1": the low cloud ring
    inline static SgTexture* cloudMaskedTexture = nullptr;  // "cloudmasked": the cloud layers and the birds
    inline static SgTexture* moonMaskTexture = nullptr;     // "lunar" with mask "lunarm": the moon's phase shadow
    // How far the cloud layers have drifted with the wind.
    inline static float cloudDrift = 0.0f;
    // The sky's rotation, advanced each frame; nothing draws by it.
    inline static float rotation = 0.0f;

    // Loads the textures (the ones already loaded are kept).
    static void Init();
    // Moves the clouds on with the wind.
    static void Update();
    static void UpdateRotation();
    // The moon, stars, low cloud ring, rainbow and shooting stars; only outside interiors.
    static void RenderSkyObjects();
    static void RenderMoon();
    // The moon's brightness at minutes since midnight: up to 220 at 03:40, none from 07:20, dimmed by cloud and fog.
    static float MoonBrightness(float minutes);
    // The stars' brightness: from 22:00 (fading in) to 05:59 (fading out), dimmed by cloud and fog.
    static float StarBrightness(int32_t hours, int32_t minutes);
    // A shooting star flies before 05:00 in extra-sunny weather during the first 800 ms of every 8192.
    static bool ShootingStarShows(int32_t hours, uint32_t t);
    static void RenderHorizon();
    // The horizon backdrop around the camera: sky bands, a ceiling and, when the view may look down far, a floor.
    static void RenderBackdrop();
    // Whether the backdrop closes below: a player high, low, swimming, flying or in an aircraft, or a near far clip.
    static bool BackdropHasFloor();
    // Two layers of clouds drifting with the wind around the camera: flat clouds from a cloud amount of 2, small
    // ones above 1; none below -90.
    static void RenderCloudLayers();
    // The height the cloud layers start at: 160, raised with a high camera.
    static float CloudLayerBase(float cameraZ);
    // The sun's glitter on the sea in the sun's direction, strongest with the sun low and clear calm weather.
    static void RenderSunReflection();
    // The glitter's strength: 0 with the sun down, in overcast, fog or wind and near the places that switch it off.
    static float SunReflectionStrength();
    // A test may watch what each strip flush draws.
    using BatchObserver = void (*)(const SgIm3DVertex* vertices, int32_t vertexCount, const uint16_t* indices,
                                   int32_t indexCount);
    inline static BatchObserver batchObserver = nullptr;
    static void Shutdown();
    // The moon's size step (0..7), advanced by a shot at the moon.
    inline static int32_t moonSize = 3;
    // The raster of the "cloud1" texture, or null when it is not loaded.
    static SgRaster* CloudRaster();
};
