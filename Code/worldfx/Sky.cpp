/*
 * Draws the sky around the camera: a coloured backdrop, the moon, stars, low clouds, rainbow and
 * shooting star, the drifting cloud layers and the sun's glitter. Weather, clock and environment
 * colours decide what shows and how brightly. Backdrop, large clouds and glitter are built in the
 * shared batch, where room is reserved first, then vertices and indices are added, then the batch
 * is flushed while its render states still hold. The other objects go through screen sprites,
 * apart from the shooting star, a line of its own. Backdrop and sky objects ignore depth, so they
 * have to come before the world they should lie behind.
 */
#include "Code/worldfx/Sky.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"

#include "Code/camera/GameCamera.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/render/RenderQueue.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgTexture.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/SgRenderState.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/RenderScratchBuffer.h"
#include "Code/worldfx/WeatherSystem.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/Task.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// The sky's strips are collected in the shared batch of the world effects.
CRenderScratchBuffer& g_skyBatch = RenderScratchBuffer;

// Makes room in the batch for a strip of the given size.
void ReserveSkyBatch(int32_t vertices, int32_t indices)
{
    if (!g_skyBatch.HasRoom(vertices, indices))
        FlushImmediateBatch(SG_PRIM_TRI_LIST);
}

// Neither this nor the vertex helpers check for space, so ReserveSkyBatch has to be called first
// with the full size of the strip.
void SkyIndex(int32_t index) { g_skyBatch.indices[g_skyBatch.indexCount++] = static_cast<uint16_t>(index); }

// Directions are multiples of 30 units from the camera, while height is added in plain units.
// Since the corners move with the camera, the backdrop never comes closer.
void SkyVertex(const CVec3& camera, float fx, float fy, float height, const uint8_t* rgb)
{
    SgIm3DVertex& v = g_skyBatch.vertices[g_skyBatch.vertexCount++];
    v = SgIm3DVertex{};
    v.position = SgV3d{camera.x + fx * 30.0f, camera.y + fy * 30.0f, camera.z + height};
    v.colour[0] = rgb[0];
    v.colour[1] = rgb[1];
    v.colour[2] = rgb[2];
    v.colour[3] = 255;
}

// A quad of two first corners (a0, a1) and two second corners (b0, b1), each pair in its own colour.
void SkyQuad(const CVec3& camera, float a0x, float a0y, float a1x, float a1y, float aHeight, const uint8_t* aColour,
             float b0x, float b0y, float b1x, float b1y, float bHeight, const uint8_t* bColour)
{
    // Taken before the vertices are added, because the indices count from the quad's first corner.
    // The triangles share the diagonal from a0 to b1.
    const int32_t base = g_skyBatch.vertexCount;
    SkyVertex(camera, a0x, a0y, aHeight, aColour);
    SkyVertex(camera, a1x, a1y, aHeight, aColour);
    SkyVertex(camera, b0x, b0y, bHeight, bColour);
    SkyVertex(camera, b1x, b1y, bHeight, bColour);
    for (int32_t i : {0, 1, 3, 0, 3, 2})
        SkyIndex(base + i);
}

// Draws the batch as one triangle list.
void FlushSkyBatch()
{
    // The observer has to see the batch before the flush hands it on, and an empty batch is not
    // reported.
    if (g_skyBatch.vertexCount > 0 && g_skyBatch.indexCount > 0 && CSky::batchObserver)
        CSky::batchObserver(g_skyBatch.vertices, g_skyBatch.vertexCount, g_skyBatch.indices, g_skyBatch.indexCount);
    FlushImmediateBatch(SG_PRIM_TRI_LIST);
}

// Clamps before narrowing: a component of 300 becomes 255, where a bare cast would give 44.
void SkyColour(uint8_t* out, const uint16_t* rgb)
{
    for (int32_t c = 0; c < 3; ++c)
        out[c] = static_cast<uint8_t>(std::min<uint16_t>(rgb[c], 255));
}

// The sun's glitter is switched off near these places: x, y, near and far distance.
constexpr float kNoGlitterPlaces[5][4] = {{611.0f, 875.0f, 250.0f, 350.0f},
                                          {-929.0f, 2364.0f, 250.0f, 350.0f},
                                          {-1034.0f, 2640.0f, 250.0f, 350.0f},
                                          {-1633.0f, 106.0f, 250.0f, 350.0f},
                                          {2372.0f, -1854.0f, 350.0f, 450.0f}};

// The blend factor of the screen's own alpha.
constexpr int32_t kBlendDestAlpha = 7;

// The stars: side offset, height and size factors.
constexpr float kStars[9][3] = {{0.0f, 0.0f, 1.0f},   {0.05f, 0.45f, 1.4f}, {0.13f, 0.9f, 0.9f},
                                {0.4f, 1.0f, 1.0f},   {0.7f, 0.85f, 0.6f},  {0.6f, 0.52f, 1.5f},
                                {0.27f, 0.48f, 1.3f}, {0.55f, 0.35f, 1.0f}, {0.75f, 0.2f, 0.8f}};
// The low cloud ring: x and y direction and height factor.
constexpr float kLowClouds[12][3] = {{1.0f, 0.0f, 0.0f},   {0.7f, -0.7f, 1.0f},  {0.0f, -1.0f, 0.5f},
                                     {-0.7f, -0.7f, 0.0f}, {-1.0f, 0.0f, 1.0f},  {-0.7f, 0.7f, 0.3f},
                                     {0.0f, 1.0f, 0.9f},   {0.7f, 0.7f, 0.4f},   {0.8f, 0.4f, 1.3f},
                                     {-0.8f, 0.4f, 1.4f},  {0.4f, -0.8f, 1.2f},  {-0.4f, -0.8f, 1.7f}};
// The rainbow's bands: red, green and blue weights.
constexpr float kRainbow[6][3] = {{30, 0, 0}, {30, 15, 0}, {30, 30, 0}, {10, 30, 10}, {0, 0, 30}, {15, 0, 30}};

// ShootingStarShows asks this of both the old and the new weather type, so both ends of a weather
// change have to qualify.
bool SkyExtraSunnyType(uint32_t t) { return t == 0 || t == 2 || t == 6 || t == 11 || t == 13 || t == 17; }

// The cloud layers' shapes: fractions read as a sliding window, and the small clouds' places in a 256 square.
constexpr float kCloudFractions[32] = {0.21f, 0.73f, 0.45f, 0.12f, 0.88f, 0.37f, 0.64f, 0.05f, 0.92f, 0.28f, 0.56f,
                                       0.81f, 0.17f, 0.69f, 0.33f, 0.97f, 0.41f, 0.09f, 0.76f, 0.52f, 0.24f, 0.85f,
                                       0.61f, 0.14f, 0.48f, 0.93f, 0.31f, 0.67f, 0.02f, 0.79f, 0.44f, 0.58f};
// Read together with the table below: entry i of each gives one cloud's place, which Wrap then
// repeats every 256 units.
constexpr uint8_t kSmallCloudX[30] = {12,  47,  83,  121, 160, 199, 233, 18,  59,  97,  138, 176, 214, 249, 31,
                                      70,  109, 151, 188, 226, 5,   44,  90,  129, 167, 205, 240, 26,  65,  103};
constexpr uint8_t kSmallCloudY[30] = {200, 14,  163, 77,  241, 36,  118, 189, 57,  222, 95,  8,   145, 66,  178,
                                      29,  252, 110, 171, 48,  134, 84,  210, 3,   156, 99,  237, 20,  127, 193};

// A distance wrapped into [-half, half).
float Wrap(float d, float size)
{
    // std::fmod keeps the sign of its input, hence the correction for negative results. With a
    // size of 512, 300 becomes 44 - 256 = -212, and -300 becomes -44 + 512 - 256 = 212.
    const float half = size * 0.5f;
    float w = std::fmod(d + half, size);
    if (w < 0.0f)
        w += size;
    return w - half;
}

// Writes to whichever vertex it is given, so it serves both the batch and the shooting star's own
// two-vertex line.
void SetSkyVertex(SgIm3DVertex& out, float x, float y, float z, float u, float v, const uint8_t* rgb, uint8_t alpha)
{
    out = SgIm3DVertex{};
    out.position = SgV3d{x, y, z};
    out.colour[0] = rgb[0];
    out.colour[1] = rgb[1];
    out.colour[2] = rgb[2];
    out.colour[3] = alpha;
    out.u = u;
    out.v = v;
}

// Takes world coordinates, unlike SkyVertex, which adds the camera position itself.
void CloudVertex(float x, float y, float z, float u, float v, const uint8_t* rgb, uint8_t alpha)
{
    SetSkyVertex(g_skyBatch.vertices[g_skyBatch.vertexCount++], x, y, z, u, v, rgb, alpha);
}

// Glitter is blended additively, so its strength lies in the colour and alpha stays full.
void GlitterVertex(float x, float y, float z, float u, float v, const uint8_t* rgb)
{
    CloudVertex(x, y, z, u, v, rgb, 255);
}

} // namespace

// Loads just the textures that are still null, so calling it again retries the missing ones
// without reading the others twice. If the dictionary is absent the pointers stay null, and the
// drawing code then sets a null raster.
void CSky::Init()
{
    if (!CTextureDictPool::IsCreated())
        return;
    const int32_t slot = CTextureDictPool::FindSlot("particle");
    if (slot < 0)
        return;
    // SgTextureRead is given no dictionary, so the slot is made current for the reads and the
    // earlier one is put back afterwards.
    CTextureDictPool::PushCurrent();
    CTextureDictPool::SetCurrent(slot, nullptr);
    if (!cloudTexture)
        cloudTexture = SgTextureRead("cloud1", nullptr);
    if (!cloudMaskedTexture)
        cloudMaskedTexture = SgTextureRead("cloudmasked", nullptr);
    if (!moonMaskTexture)
        moonMaskTexture = SgTextureRead("lunar", "lunarm");
    CTextureDictPool::PopCurrent();
}

// The drift is left to grow without a limit here; RenderCloudLayers wraps the positions made from
// it. At wind 1 and time step 1 it moves by a quarter unit.
void CSky::Update() { cloudDrift += CWeatherSystem::wind * CFrameClock::timeStep * 0.25f; }

SgRaster* CSky::CloudRaster() { return cloudTexture ? cloudTexture->raster : nullptr; }
void CSky::UpdateRotation() { rotation += CFrameClock::timeStep * 0.03f; }
// Relies on RenderSkyObjects having turned depth off and vertex alpha on, and leaves additive
// blending set, which the stars drawn next need. The early returns change no state, so they leave
// it set as well.
void CSky::RenderMoon()
{
    const float minutes = static_cast<float>(CTimeOfDay::hours) * 60.0f + static_cast<float>(CTimeOfDay::minutes) +
                          static_cast<float>(CTimeOfDay::secondsInMinute) / 60.0f;
    const float b = MoonBrightness(minutes);
    if (b < 1.0f)
        return;
    CVec3 screen;
    float sw = 0.0f, sh = 0.0f;
    // The moon hangs at a fixed offset from the camera, towards negative y, so it doesn't shift as
    // the player travels.
    if (!ProjectWorldToScreen(CGameCamera::GetPosition() + CVec3(0.0f, -100.0f, 15.0f), &screen, &sw, &sh, 0, 1))
        return;
    const float r = static_cast<float>(2 * moonSize + 4);
    const float w = sw * r, h = sh * r;
    const float recipW = 1.0f / screen.z;
    // The disc marked in the destination alpha, then the phase shadow over it, moving with the day of the month.
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    // The quad is black, so with a destination factor of one the colours on screen stay as they
    // are and just the alpha is marked.
    SgRenderStateSet(RS_DEST_BLEND, BLEND_ONE);
    SgRenderStateSet(RS_TEXTURE_RASTER, 0);
    CScreenSprite::DrawClippedQuadNow(0, 0, 0, 255, 255, screen.x, screen.y, screen.z, w, h, recipW, 0.0f, 0.0f,
                                      false, false);
    SgRenderStateSet(RS_TEXTURE_RASTER,
                     reinterpret_cast<intptr_t>(moonMaskTexture ? moonMaskTexture->raster : nullptr));
    // Slides the shadow across the disc during the month: about -2.5 widths on day 1, near 0 in
    // the middle and +2.7 widths on day 31.
    const float shift = (static_cast<float>(CTimeOfDay::day) / 31.0f - 0.5f) * 2.0f * 2.7f * w;
    CScreenSprite::DrawClippedQuadNow(0, 0, 0, 255, 255, screen.x + shift, screen.y + 0.7f * h, screen.z, 1.7f * w,
                                      1.7f * h, recipW, 0.0f, 0.0f, false, false);
    // The lit moon where the destination alpha lets it through.
    SgRenderStateSet(RS_SRC_BLEND, kBlendDestAlpha);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_ONE);
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_TEXTURE_RASTER, reinterpret_cast<intptr_t>(CCoronaRegistry::TextureRaster(2)));
    const uint8_t lit = static_cast<uint8_t>(std::min(b, 255.0f));
    // Blue is held at 0.85 of the brightness, which gives the disc a slightly warm tint.
    CScreenSprite::DrawClippedQuadNow(lit, lit, static_cast<uint8_t>(0.85f * b), 255, 255, screen.x, screen.y,
                                      screen.z, w, h, recipW, 0.0f, 0.0f, false, false);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_ONE);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_ONE);
}

// Peaks at minute 220, which is 3:40, and reaches zero at midnight and at 7:20. The larger of
// cloud cover and fog scales it down: at 2:00 the base is 220 - 100 = 120, and half cover leaves
// 60.
float CSky::MoonBrightness(float minutes)
{
    const float c = std::fabs(minutes - 220.0f);
    if (c >= 220.0f)
        return 0.0f;
    return static_cast<float>(static_cast<int32_t>(
        (1.0f - std::max(CWeatherSystem::cloudCoverage, CWeatherSystem::foggyness)) * (220.0f - c)));
}

// Full from 23:00 to 5:00, with an hour of fading at each end: 22:30 gives 127 and 5:45 gives 63
// under a clear sky. The larger of cloud cover and fog dims the result.
float CSky::StarBrightness(int32_t hours, int32_t minutes)
{
    float e = 0.0f;
    if (hours >= 22 || hours < 6) {
        e = 255.0f;
        if (hours == 22)
            e = static_cast<float>(minutes) * 255.0f / 60.0f;
        else if (hours == 5)
            e = static_cast<float>(60 - minutes) * 255.0f / 60.0f;
    }
    return static_cast<float>(
        static_cast<int32_t>((1.0f - std::max(CWeatherSystem::cloudCoverage, CWeatherSystem::foggyness)) * e));
}

// The low 13 bits of the time repeat every 8192 ms, and the star shows during the first 800 ms of
// each such span.
bool CSky::ShootingStarShows(int32_t hours, uint32_t t)
{
    return hours < 5 && SkyExtraSunnyType(CWeatherSystem::oldWeatherType) &&
           SkyExtraSunnyType(CWeatherSystem::newWeatherType) && (t & 8191u) < 800u;
}

void CSky::RenderSkyObjects()
{
    if (!IsOutdoorArea())
        return;
    const CVec3 camera = CGameCamera::GetPosition();
    // With depth testing off these objects cover whatever is already on the screen, and with depth
    // writing off they can't hide the world drawn later.
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_DEPTH_TEST, 0);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_ONE);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_ONE);
    RenderMoon();

    // Stars.
    const float stars = StarBrightness(CTimeOfDay::hours, CTimeOfDay::minutes);
    if (stars > 0.0f) {
        SgRenderStateSet(RS_TEXTURE_RASTER, reinterpret_cast<intptr_t>(CCoronaRegistry::TextureRaster(0)));
        // Eleven stars come from nine table rows: the first nine stand on the positive x side, and
        // the last two reuse rows 0 and 1 on the negative side.
        for (int32_t i = 0; i < 11; ++i) {
            const int32_t j = i % 9;
            const CVec3 point(i < 9 ? 100.0f : -100.0f, -90.0f * kStars[j][0], 10.0f + 80.0f * kStars[j][1]);
            CVec3 screen;
            float sw = 0.0f, sh = 0.0f;
            if (!ProjectWorldToScreen(camera + point, &screen, &sw, &sh, 0, 1))
                continue;
            // The random factor runs from 1 down to 0.535 and is drawn anew for each star in each
            // frame, which makes them twinkle.
            const uint8_t grey = static_cast<uint8_t>(
                std::clamp(((GameRandom() & 31) * -0.015f + 1.0f) * stars, 0.0f, 255.0f));
            CScreenSprite::QueueClippedQuad(grey, grey, grey, 255, 255, screen.x, screen.y, screen.z,
                                            0.8f * kStars[j][2] * sw, 0.8f * kStars[j][2] * sh, 1.0f / screen.z);
        }
        // Queued quads have to go out while the star texture and the additive blend are still set.
        CScreenSprite::FlushBatch();
        CVec3 screen;
        float sw = 0.0f, sh = 0.0f;
        // One larger star is drawn over the place of row 0, flickering between 0.5 and about 0.7
        // of the star brightness.
        if (ProjectWorldToScreen(camera + CVec3(100.0f, -90.0f, 10.0f), &screen, &sw, &sh, 0, 1)) {
            const uint8_t grey = static_cast<uint8_t>(
                std::clamp(((GameRandom() & 127) * 0.0015625f + 0.5f) * stars, 0.0f, 255.0f));
            CScreenSprite::DrawClippedQuadNow(grey, grey, grey, 255, 255, screen.x, screen.y, screen.z, 5.0f * sw,
                                              5.0f * sh, 1.0f / screen.z, 0.0f, 0.0f, false, false);
        }
    }

    // The low cloud ring.
    const CEnvironmentRecord& cycle = CEnvironmentCycle::current;
    // Whichever is strongest of extra sunshine, fog and cloud cover decides, so a value of 1 in
    // one of them hides the ring.
    const float ring = 1.0f - std::max({CWeatherSystem::extraSunny, CWeatherSystem::foggyness,
                                        CWeatherSystem::cloudCoverage});
    if (ring > 0.0f) {
        SgRenderStateSet(RS_TEXTURE_RASTER, reinterpret_cast<intptr_t>(cloudTexture ? cloudTexture->raster : nullptr));
        const CPlacementMatrix& m = CGameCamera::cameraMatrix;
        // The camera's tilt about its view axis, from how far its right vector leaves the
        // horizontal. Turning the sprites by it keeps them level with the horizon when the camera
        // rolls.
        float roll = std::atan2(m.right.z, std::hypot(m.right.x, m.right.y));
        if (m.up.z < 0.0f)
            roll = -roll;
        for (const float* cloud : kLowClouds) {
            CVec3 screen;
            float sw = 0.0f, sh = 0.0f;
            // The ring follows the camera in x and y, 800 units being the scale of the offset, but
            // its heights are absolute, from 40 to 142. A climbing camera therefore sees it sink.
            const CVec3 point(camera.x + cloud[0] * 800.0f, camera.y + cloud[1] * 800.0f, 40.0f + 60.0f * cloud[2]);
            if (!ProjectWorldToScreen(point, &screen, &sw, &sh, 0, 1))
                continue;
            CScreenSprite::QueueRotatedQuad(static_cast<uint8_t>(std::clamp(ring * cycle.lowCloud[0], 0.0f, 255.0f)),
                                            static_cast<uint8_t>(std::clamp(ring * cycle.lowCloud[1], 0.0f, 255.0f)),
                                            static_cast<uint8_t>(std::clamp(ring * cycle.lowCloud[2], 0.0f, 255.0f)),
                                            255, 255, screen.x, screen.y, screen.z, 320.0f * sw, 40.0f * sh,
                                            1.0f / screen.z, roll);
        }
        // Sent before the rainbow changes the texture.
        CScreenSprite::FlushBatch();
    }

    // The rainbow.
    if (CWeatherSystem::rainbow > 0.0f) {
        SgRenderStateSet(RS_TEXTURE_RASTER, reinterpret_cast<intptr_t>(CCoronaRegistry::TextureRaster(0)));
        for (int32_t i = 0; i < 6; ++i) {
            CVec3 screen;
            float sw = 0.0f, sh = 0.0f;
            // Six tall, narrow bands stand side by side, 1.5 units apart, always on the positive y
            // side of the camera.
            if (!ProjectWorldToScreen(camera + CVec3(1.5f * static_cast<float>(i), 100.0f, 5.0f), &screen, &sw, &sh,
                                      0, 1))
                continue;
            const float r = CWeatherSystem::rainbow;
            // The weights are small, so even at full strength a band adds no more than 30 to a
            // channel and stays faint.
            CScreenSprite::QueueClippedQuad(static_cast<uint8_t>(std::min(r * kRainbow[i][0], 255.0f)),
                                            static_cast<uint8_t>(std::min(r * kRainbow[i][1], 255.0f)),
                                            static_cast<uint8_t>(std::min(r * kRainbow[i][2], 255.0f)), 255, 255,
                                            screen.x, screen.y, screen.z, 2.0f * sw, 50.0f * sh, 1.0f / screen.z);
        }
        CScreenSprite::FlushBatch();
    }

    // A shooting star.
    const uint32_t t = CFrameClock::gameTimeMs;
    if (ShootingStarShows(CTimeOfDay::hours, t)) {
        // These bits stay the same for a whole 8192 ms span, so the path holds still while the
        // star flies. They change with the next span and repeat after 64 of them.
        const int32_t v = static_cast<int32_t>((t >> 13) & 63u);
        CVec3 flight((static_cast<float>(v % 7) - 3.0f) * 0.1f, (static_cast<float>((t >> 13) & 7u) - 4.0f) * 0.1f,
                     1.0f);
        flight.MakeUnit();
        CVec3 start(static_cast<float>(v % 9 - 5), static_cast<float>(v % 10 - 5), 0.1f);
        start.MakeUnit();
        start = camera + start * 1000.0f;
        // Runs from 800 down to -798 over the 800 ms. The flight vector points upwards, so the
        // falling value moves the star down through its start point.
        const float d = (400.0f - static_cast<float>(t & 8191u)) * 2.0f;
        const uint8_t white[3] = {255, 255, 255};
        SgIm3DVertex line[2];
        SetSkyVertex(line[0], start.x + flight.x * d, start.y + flight.y * d, start.z + flight.z * d, 0.0f, 0.0f,
                     white, 225);
        // The tail end lies 50 units back along the path with alpha 0, so the line fades out
        // behind the head.
        SetSkyVertex(line[1], start.x + flight.x * (d + 50.0f), start.y + flight.y * (d + 50.0f),
                     start.z + flight.z * (d + 50.0f), 0.0f, 0.0f, white, 0);
        SgRenderStateSet(RS_TEXTURE_RASTER, 0);
        // The fading tail needs alpha blending; the additive mode used so far would ignore its
        // alpha.
        SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
        SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
        if (CSky::batchObserver)
            CSky::batchObserver(line, 2, nullptr, 0);
        if (gRenderQueue && SgIm3DTransform(line, 2, nullptr, 0)) {
            SgIm3DRenderPrimitive(SG_PRIM_POLYLINE);
            SgIm3DEnd();
        }
    }
    // Puts back ordinary blending and depth use for whatever is drawn next.
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
    SgRenderStateSet(RS_VERTEX_ALPHA, 0);
    SgRenderStateSet(RS_DEPTH_WRITE, 1);
    SgRenderStateSet(RS_DEPTH_TEST, 1);
}
// The backdrop draws the horizon and the sky objects the low clouds: nothing is left to draw here.
void CSky::RenderHorizon() {}
// The pointers are cleared as well, so a later Init loads the textures again and a second Shutdown
// does nothing.
void CSky::Shutdown()
{
    for (SgTexture** t : {&cloudTexture, &cloudMaskedTexture, &moonMaskTexture}) {
        if (*t)
            SgTextureDestroy(*t);
        *t = nullptr;
    }
}

// Decides whether RenderBackdrop adds a floor quad below the camera. One matching condition is
// enough, and they are tried in order, starting with a far clip under 300. Without a player the
// answer is no once that test has failed.
bool CSky::BackdropHasFloor()
{
    if (CGameCamera::sceneCamera && SgCameraGetFarClip(CGameCamera::sceneCamera) < 300.0f)
        return true;
    CPedEntity* player = CPlayerRecord::GetPed(-1);
    if (!player)
        return false;
    const float z = player->GetPosition().z;
    // Heights from 0 to 105 inclusive don't call for a floor by themselves; the tests below may
    // still do so.
    if (z > 105.0f || z < 0.0f)
        return true;
    // A player without a mind skips the task tests but still reaches the vehicle test.
    if (CPedMind* mind = player->mind) {
        if (mind->SwimTask() || mind->JetpackTask())
            return true;
        if (CTask* task = mind->taskManager.CurrentPrimary(); task && task->GetTypeId() == 46)
            return true;
    }
    if (player->IsInVehicle() && player->vehicle && (player->vehicle->vehicleKind == 3 || player->vehicle->vehicleKind == 4))
        return true;
    return false;
}

void CSky::RenderBackdrop()
{
    // Nothing reaches a screen without the render queue.
    if (!gRenderQueue)
        return;
    const CEnvironmentRecord& r = CEnvironmentCycle::current;
    const CVec3 camera = CGameCamera::GetPosition();
    // The camera's horizontal forward f; s its side, 1.4 times as wide.
    CVec3 f = CGameCamera::cameraMatrix.forward;
    // The scene camera's own frame is preferred over the stored matrix, unless it looks straight
    // up or down and so has no horizontal part.
    if (SgCamera* sceneCamera = CGameCamera::sceneCamera)
        if (SgFrame* frame = SgCameraGetFrame(sceneCamera)) {
            const SgV3d& at = SgFrameGetWorldMatrix(frame)->at;
            if (at.x != 0.0f || at.y != 0.0f)
                f = CVec3(at.x, at.y, 0.0f);
        }
    f.z = 0.0f;
    // A vertical view leaves nothing to normalise, so a fixed direction along y stands in.
    if (f.x == 0.0f && f.y == 0.0f)
        f = CVec3(0.0f, 1.0f, 0.0f);
    f.MakeUnit();
    // The forward vector turned a quarter to the right: (0, 1) gives (1.4, 0). After the scale of
    // 30 in SkyVertex the front edge lies 30 units ahead and reaches 42 to each side.
    const float sx = f.y * 1.4f, sy = -f.x * 1.4f;
    // 0 up to a camera height of 25 and 1 from 105 on, so 65 gives 0.5. Fog can only raise it.
    float u = std::clamp((camera.z - 25.0f) / 80.0f, 0.0f, 1.0f);
    u = std::max(u, CWeatherSystem::foggyness);
    uint8_t top[3], bottom[3], low[3];
    SkyColour(top, r.skyTop);
    SkyColour(bottom, r.skyBottom);
    // Mixes the lowest colour from the horizon colour towards the bottom sky colour, so the
    // horizon band fades out with height or fog.
    for (int32_t c = 0; c < 3; ++c)
        low[c] = static_cast<uint8_t>(
            std::clamp(CEnvironmentCycle::horizonColour[c] * (1.0f - u) + bottom[c] * u, 0.0f, 255.0f));
    // Pulls the lower edge down as the player climbs: at height 40 the scale is 2 and the edge
    // sits at -9. The scale is never below 1, so the edge stays under the -1.5 where the strip
    // above it ends.
    float heightScale = 1.0f;
    if (CPedEntity* player = CPlayerRecord::GetPed(-1); player && player->GetPosition().z > 0.0f)
        heightScale = 1.0f + player->GetPosition().z / 40.0f;
    const float lowHeight = -4.5f * heightScale;

    SgRenderStateSet(RS_TEXTURE_RASTER, 0);
    SgRenderStateSet(RS_DEPTH_TEST, 0);
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_VERTEX_ALPHA, 0);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
    SgRenderStateSet(RS_FOG_ENABLE, 0);
    // The ceiling and floor are seen from inside and wound differently from each other, so culling
    // has to be off.
    SgRenderStateSet(RS_CULL_MODE, CULL_NONE);
    // Three front strips, the ceiling and the optional floor make five quads at most.
    ReserveSkyBatch(5 * 4, 5 * 6);
    // l and r are the left and right front corners; b and c are the left and right corners behind
    // the camera.
    const float lx = f.x - sx, ly = f.y - sy, rx = f.x + sx, ry = f.y + sy;
    const float bx = -f.x - sx, by = -f.y - sy, cx = -f.x + sx, cy = -f.y + sy;
    // From the top down: a gradient from the top colour to the bottom colour, a plain band, then a
    // gradient to the low colour. Neighbouring strips share edge height and colour, so no seam
    // shows.
    SkyQuad(camera, lx, ly, rx, ry, 15.0f, top, lx, ly, rx, ry, 0.0f, bottom);
    SkyQuad(camera, lx, ly, rx, ry, 0.0f, bottom, lx, ly, rx, ry, -1.5f, bottom);
    SkyQuad(camera, lx, ly, rx, ry, -1.5f, bottom, lx, ly, rx, ry, lowHeight, low);
    // The ceiling over the camera, from the front edge to behind it.
    SkyQuad(camera, lx, ly, rx, ry, 15.0f, top, bx, by, cx, cy, 15.0f, top);
    if (BackdropHasFloor())
        SkyQuad(camera, lx, ly, rx, ry, lowHeight, low, bx, by, cx, cy, lowHeight, low);
    // Has to come before depth is switched back on, since the batch is drawn with the states in
    // force at the flush.
    FlushSkyBatch();
    SgRenderStateSet(RS_DEPTH_TEST, 1);
    SgRenderStateSet(RS_DEPTH_WRITE, 1);
}

// The product is largest when the sun direction's z is 0.25 and falls to zero at -0.05 and 0.55.
// Cloud, fog and wind each reduce it. A z of 0.4 in clear, calm weather gives about 0.5, and the
// final quarter makes that 0.125.
float CSky::SunReflectionStrength()
{
    const float* d = CEnvironmentCycle::sunDirections[CEnvironmentCycle::sunIndex];
    if (d[2] <= -0.05f)
        return 0.0f;
    float c = (0.3f - std::fabs(d[2] - 0.25f)) * 3.333f * (1.0f - CWeatherSystem::cloudCoverage) *
              (1.0f - CWeatherSystem::foggyness) * (1.0f - CWeatherSystem::wind);
    if (c <= 0.0f)
        return 0.0f;
    const CVec3 camera = CGameCamera::GetPosition();
    for (const float* place : kNoGlitterPlaces) {
        const float distance = std::hypot(camera.x - place[0], camera.y - place[1]);
        // Inside the near distance the glitter is gone, and up to the far distance it returns
        // gradually. Dividing by 100 works because far minus near is 100 in every row of the
        // table, and a new row has to keep that. For the first place, a distance of 300 halves the
        // strength.
        if (distance <= place[2])
            c = 0.0f;
        else if (distance < place[3])
            c *= (distance - place[2]) / 100.0f;
    }
    return c * 0.25f;
}

void CSky::RenderSunReflection()
{
    const float c = SunReflectionStrength();
    if (c <= 0.0f)
        return;
    const CEnvironmentRecord& cycle = CEnvironmentCycle::current;
    int32_t channel[3];
    for (int32_t i = 0; i < 3; ++i)
        channel[i] = static_cast<int32_t>(c * static_cast<float>(cycle.sunCore[i] + cycle.sunCorona[i]));
    // Pulls the sun's colour towards grey but keeps a trace of its red. Channels of 200, 100 and
    // 60 give a grey of 120, a red of 160 and 140 for both green and blue.
    const int32_t grey = (channel[0] + channel[1] + channel[2]) / 3;
    const int32_t red = (channel[0] + grey) / 2;
    const int32_t greenBlue = (grey + red) / 2;
    const uint8_t colour[3] = {static_cast<uint8_t>(std::clamp(red, 0, 255)),
                               static_cast<uint8_t>(std::clamp(greenBlue, 0, 255)),
                               static_cast<uint8_t>(std::clamp(greenBlue, 0, 255))};

    const float* d = CEnvironmentCycle::sunDirections[CEnvironmentCycle::sunIndex];
    CVec3 n(d[0], d[1], 0.0f);
    n.MakeUnit();
    // The horizontal direction to the sun turned a quarter right; the strip's width is laid out
    // along it.
    const float px = n.y, py = -n.x;
    const CVec3 camera = CGameCamera::GetPosition();
    // Uses the sun vector itself, not its horizontal unit vector, so the strip begins nearer to
    // the camera as the sun climbs.
    const float bx = camera.x + d[0] * 40.0f, by = camera.y + d[1] * 40.0f;
    // An absolute height just above zero, not relative to the camera; stronger wind lifts the
    // strip a little.
    const float z = CWeatherSystem::wind * 0.5f + 0.1f;
    // Two pairs at the near end and 20 rows make 22 pairs, so 44 vertices, with 21 quads of 6
    // indices between them.
    ReserveSkyBatch(44, 126);
    const int32_t first = g_skyBatch.vertexCount;
    // The near part is a plain rectangle, 60 units long and 60 wide, using the texture's v from 1
    // to 0.5. The rows below use the rest, down to 0 at the far end.
    GlitterVertex(bx + px * 30.0f, by + py * 30.0f, z, 0.0f, 1.0f, colour);
    GlitterVertex(bx - px * 30.0f, by - py * 30.0f, z, 1.0f, 1.0f, colour);
    GlitterVertex(bx + n.x * 60.0f + px * 30.0f, by + n.y * 60.0f + py * 30.0f, z, 0.0f, 0.5f, colour);
    GlitterVertex(bx + n.x * 60.0f - px * 30.0f, by + n.y * 60.0f - py * 30.0f, z, 1.0f, 0.5f, colour);
    const uint32_t t = CFrameClock::gameTimeMs;
    for (int32_t k = 0; k < 20; ++k) {
        const float along = 60.0f + 72.0f * static_cast<float>(k);
        // Each row swings with a period of 2048 ms, and rows are offset by 900 ms from their
        // neighbours, so the edges ripple instead of moving together.
        const float phase = static_cast<float>((t + 900u * static_cast<uint32_t>(k)) & 2047u) * 6.2831853f / 2048.0f;
        // The half-width grows from 30 in row 0 to 951 in row 19, plus or minus 10 for the ripple.
        const float w = 30.0f + static_cast<float>(970 * k / 20) + 10.0f * std::sin(phase);
        const float v = 0.5f - 0.5f * static_cast<float>(k) / 19.0f;
        GlitterVertex(bx + n.x * along + px * w, by + n.y * along + py * w, z, 0.0f, v, colour);
        GlitterVertex(bx + n.x * along - px * w, by + n.y * along - py * w, z, 1.0f, v, colour);
    }
    // Each quad joins one pair to the next, so the pairs have to be stored in order from the
    // camera outwards.
    for (int32_t q = 0; q < 21; ++q)
        for (int32_t i : {0, 1, 3, 0, 3, 2})
            SkyIndex(first + 2 * q + i);

    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    // Unlike the backdrop, the glitter lies in the world, so nearer land and objects have to hide
    // it.
    SgRenderStateSet(RS_DEPTH_TEST, 1);
    SgRenderStateSet(RS_FOG_ENABLE, 0);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_ONE);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_ONE);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    SgRenderStateSet(RS_TEXTURE_RASTER, reinterpret_cast<intptr_t>(CCoronaRegistry::TextureRaster(4)));
    FlushSkyBatch();
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
    SgRenderStateSet(RS_VERTEX_ALPHA, 0);
}

// Stays at 160 up to a camera height of 200, then rises by 0.3 for each unit: 300 gives 190. The
// layer thus sinks away below a climbing camera more slowly than the camera rises.
float CSky::CloudLayerBase(float cameraZ) { return 160.0f + std::max((cameraZ - 200.0f) * 0.3f, 0.0f); }

void CSky::RenderCloudLayers()
{
    const CVec3 camera = CGameCamera::GetPosition();
    if (camera.z < -90.0f)
        return;
    const CEnvironmentRecord& cycle = CEnvironmentCycle::current;
    const int32_t h = static_cast<int32_t>(cycle.cloudAlpha);
    if (h <= 1)
        return;
    // Two thirds of the cycle's cloud alpha is the ceiling for a cloud's opacity: 90 gives 60. The
    // fades below only lower it.
    const float o = static_cast<float>(2 * h / 3);
    uint8_t shade[3], lit[3];
    for (int32_t c = 0; c < 3; ++c)
        shade[c] = static_cast<uint8_t>(std::min<int32_t>(cycle.bottomCloud[c] * 3 / 4, 255));
    const int32_t red = cycle.bottomCloud[0];
    // Red is more than doubled for the lit corner, 100 becoming 220, and is full from 118 on.
    // Green and blue grow by half, so the lit side looks warmer.
    lit[0] = static_cast<uint8_t>(red < 118 ? std::min(2 * red + 20, 255) : 255);
    lit[1] = static_cast<uint8_t>(std::min(cycle.bottomCloud[1] * 1.5f, 255.0f));
    lit[2] = static_cast<uint8_t>(std::min(cycle.bottomCloud[2] * 1.5f, 255.0f));
    const float base = CloudLayerBase(camera.z);

    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_DEPTH_TEST, 1);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    SgRenderStateSet(RS_FOG_ENABLE, 0);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
    SgRenderStateSet(RS_TEXTURE_RASTER,
                     reinterpret_cast<intptr_t>(cloudMaskedTexture ? cloudMaskedTexture->raster : nullptr));

    if (h >= 2) {
        ReserveSkyBatch(16 * 4, 16 * 6);
        for (int32_t k = 0; k < 16; ++k) {
            // Each cloud reads seven neighbouring fractions, starting one later than the previous
            // cloud. The last one ends at entry 21, inside the table of 32.
            const float* f = &kCloudFractions[k];
            // Between 1 and 1.5 times the common drift, so the clouds slide past one another.
            const float drift = cloudDrift * (f[6] * 0.5f + 1.0f);
            // Repeats the layer every 512 units and picks the copy nearest to the camera, so the
            // clouds surround it wherever it goes.
            const float dx = Wrap(f[0] * 512.0f + drift - camera.x, 512.0f);
            const float dy = Wrap(f[1] * 512.0f + drift - camera.y, 512.0f);
            const float z = base + 30.0f * f[2];
            float alpha = o;
            // Clouds above the camera thin out with height and are gone at 250 units; those level
            // with it or below keep the full opacity.
            if (z > camera.z)
                alpha = (1.0f - (z - camera.z) / 250.0f) * o;
            // 0 at the camera and 1 at the edge of the repeat. Fading from 0.75 outwards hides the
            // jump when a cloud wraps to the other side: 0.875 leaves half the opacity.
            const float q = std::max(std::fabs(dx), std::fabs(dy)) / 256.0f;
            if (q > 0.75f)
                alpha *= 1.0f - 4.0f * (q - 0.75f);
            if (alpha < 1.0f)
                continue;
            const uint8_t a = static_cast<uint8_t>(std::min(alpha, 255.0f));
            const float x = camera.x + dx, y = camera.y + dy;
            const float hw = f[3] * 100.0f + 60.0f, hd = f[4] * 100.0f + 60.0f;
            const int32_t first = g_skyBatch.vertexCount;
            // Just this corner takes the lit colour, which gives the quad a gradient like light
            // from one side.
            CloudVertex(x - hw, y - hd, z, 0.0f, 0.0f, lit, a);
            CloudVertex(x + hw, y - hd, z, 1.0f, 0.0f, shade, a);
            CloudVertex(x - hw, y + hd, z, 0.0f, 1.0f, shade, a);
            CloudVertex(x + hw, y + hd, z, 1.0f, 1.0f, shade, a);
            for (int32_t i : {0, 1, 3, 0, 3, 2})
                SkyIndex(first + i);
        }
        // Drawn here, before the sprites below, while the masked cloud texture is set; the sprites
        // go on to use that texture too.
        FlushSkyBatch();
    }

    for (int32_t i = 0; i < 30; ++i) {
        // The small clouds share one drift speed, half the base rate, and repeat every 256 units.
        const float dx = Wrap(kSmallCloudX[i] + cloudDrift * 0.5f - camera.x, 256.0f);
        const float dy = Wrap(kSmallCloudY[i] + cloudDrift * 0.5f - camera.y, 256.0f);
        const float z = base + 30.0f * kCloudFractions[i];
        // Here the height difference counts in both directions, so these clouds also fade when the
        // camera is far above them.
        float alpha = (1.0f - std::fabs(camera.z - z) / 250.0f) * o;
        if (alpha <= 0.0f)
            continue;
        const float q = std::min(std::max(std::fabs(dx), std::fabs(dy)) / 128.0f, 1.0f);
        if (q > 0.75f)
            alpha *= 1.0f - 4.0f * (q - 0.75f);
        // Clouds within 6.4 units of the camera are dropped, and up to 12.8 they fade in, so that
        // one passing close by doesn't suddenly fill the view. A q of 0.075 leaves half the
        // opacity.
        if (q <= 0.05f)
            continue;
        if (q < 0.1f)
            alpha *= (q - 0.05f) * 20.0f;
        CVec3 screen;
        float sw = 0.0f, sh = 0.0f;
        if (!ProjectWorldToScreen(CVec3(camera.x + dx, camera.y + dy, z), &screen, &sw, &sh, 1, 1))
            continue;
        // The next fraction sets the size, so it isn't tied to the height taken from entry i. The
        // last cloud reads entry 30, still inside the table.
        const float size = (kCloudFractions[i + 1] + 1.0f) * 12.0f;
        CScreenSprite::QueueClippedQuad(shade[0], shade[1], shade[2], 255,
                                        static_cast<uint8_t>(std::clamp(alpha, 0.0f, 255.0f)), screen.x, screen.y,
                                        screen.z, size * sw, size * sh, 1.0f / screen.z);
    }
    // The queued sprites have to be drawn before the texture is unset below.
    CScreenSprite::FlushBatch();

    SgRenderStateSet(RS_TEXTURE_RASTER, 0);
    SgRenderStateSet(RS_VERTEX_ALPHA, 0);
    SgRenderStateSet(RS_DEPTH_WRITE, 1);
    SgRenderStateSet(RS_DEPTH_TEST, 1);
}
