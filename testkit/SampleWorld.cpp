#include "testkit/SampleWorld.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "Code/Core/MathConstants.h"
#include "Code/hud/RadarMap.h"
#include "testkit/AnimWriter.h"
#include "testkit/ArchiveWriter.h"
#include "testkit/CarRecordingWriter.h"
#include "testkit/ClumpWriter.h"
#include "testkit/CollisionWriter.h"
#include "testkit/DecisionFileWriter.h"
#include "testkit/EffectChunkWriter.h"
#include "testkit/FontWriter.h"
#include "testkit/KtfWriter.h"
#include "testkit/OutfitWriter.h"
#include "testkit/SampleActors.h"
#include "testkit/SampleSky.h"
#include "testkit/EffectsFileWriter.h"
#include "testkit/SampleAudio.h"
#include "testkit/SampleMarkers.h"
#include "testkit/SampleWeapon.h"
#include "testkit/ShoppingFileWriter.h"
#include "testkit/StatFileWriter.h"
#include "testkit/Rng.h"
#include "testkit/SurfaceFiles.h"
#include "testkit/TempFolders.h"
#include "testkit/ScriptFileWriter.h"
#include "testkit/GlyphAtlases.h"
#include "testkit/TexDbWriter.h"
#include "testkit/WaterFileWriter.h"
#include "testkit/TouchLayoutWriter.h"
#include "testkit/TrackFileWriter.h"
#include "testkit/TextTableWriter.h"

namespace testkit {

namespace {

constexpr uint32_t kTextureSize = 64;
constexpr uint32_t kThumbSize = 16;
constexpr uint32_t kNightColoursPluginId = 0x253F2F9;
constexpr uint32_t kModelEffectsPluginId = 0x253F2F8;
// The leaning block is lifted so that its lower front edge (7 m ahead of its foot, tilted 20 degrees) stays above
// the ground: 7 x sin 20 degrees, rounded up.
constexpr float kTiltLift = 2.4f;

// Walls of the models after the ground, in model order; the blocks' plain orange shows their outline.
const char* const kWallTextures[] = {"smp_wall_a", "smp_wall_b", "smp_wall_c", "smp_wall_d"};
const char* const kTextures[] = {"smp_grass", "smp_wall_a", "smp_wall_b", "smp_wall_c", "smp_wall_d", "smp_roof",
                                 kSampleRoadTexture, kSamplePavementTexture};
// Databases the engine start loads; only "vrx3" holds the world's textures.
const char* const kDatabases[] = {"vrx3", "mobile", "txd", "vrx_int", "cutscene", "player", "menu"};
const int kDbFormats[] = {0, 1, 4, 5};

std::string Join(const std::string& folder, const std::string& rel) { return folder + "/" + rel; }


std::string Fmt(const char* format, double a, double b = 0, double c = 0, double d = 0)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
    return buffer;
}

// ---- model streams ----------------------------------------------------------------------------------------------

struct MeshBuilder {
    std::vector<float> vertices, normals, uvs;
    std::vector<uint8_t> prelit;
    std::vector<GeometryRecord::Triangle> triangles;

    // A quad from four corners (counter-clockwise seen from the side the normal points to).
    void Quad(const float (&c)[4][3], const float (&n)[3], float uRepeat, float vRepeat, int16_t material)
    {
        const uint16_t base = static_cast<uint16_t>(vertices.size() / 3);
        const float uv[4][2] = {{0, vRepeat}, {uRepeat, vRepeat}, {uRepeat, 0}, {0, 0}};
        for (int i = 0; i < 4; i++) {
            vertices.insert(vertices.end(), {c[i][0], c[i][1], c[i][2]});
            normals.insert(normals.end(), {n[0], n[1], n[2]});
            uvs.insert(uvs.end(), {uv[i][0], uv[i][1]});
            prelit.insert(prelit.end(), {255, 255, 255, 255});
        }
        triangles.push_back({base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2), material});
        triangles.push_back({base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3), material});
    }

    GeometryRecord Build(const std::vector<std::string>& textures, float cx, float cy, float cz, float radius) const
    {
        GeometryRecord g;
        // Positions, textured, prelit, normals; not lit: the static world shows its vertex colours (and its night
        // colours after dark), the scene's lights are for the models that move.
        g.flags = 0x02 | 0x04 | 0x08 | 0x10;
        g.vertexCount = static_cast<int32_t>(vertices.size() / 3);
        g.prelit = prelit;
        g.texCoords = {uvs};
        g.triangles = triangles;
        MorphRecord m;
        m.sphere[0] = cx;
        m.sphere[1] = cy;
        m.sphere[2] = cz;
        m.sphere[3] = radius;
        m.vertices = vertices;
        m.normals = normals;
        g.morphs = {m};
        for (const std::string& t : textures) {
            MaterialRecord mat;
            mat.textured = true;
            mat.texture.name = t;
            g.materialEntries.push_back(-1);
            g.materials.push_back(mat);
        }
        g.hasBinMesh = true;
        for (size_t mi = 0; mi < textures.size(); mi++) {
            MeshRecord mesh;
            mesh.material = static_cast<int32_t>(mi);
            for (const GeometryRecord::Triangle& t : triangles)
                if (t.material == static_cast<int16_t>(mi))
                    mesh.indices.insert(mesh.indices.end(), {t.v0, t.v1, t.v2});
            g.binMesh.meshes.push_back(mesh);
        }
        return g;
    }
};

GeometryRecord GroundGeometry(float half)
{
    MeshBuilder b;
    const float c[4][3] = {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
    const float up[3] = {0, 0, 1};
    b.Quad(c, up, 10.0f, 10.0f, 0);
    return b.Build({"smp_grass"}, 0, 0, 0, half * 1.4143f);
}

// A street piece: the road's quads (material 0) at the road's lift, the pavements' (material 1) at theirs. Road
// textures run across the road (u) and repeat every 8 m along it (v); the junction takes the road texture's edge,
// away from the centre line.
GeometryRecord StreetGeometry(const SampleStreetPiece& piece)
{
    MeshBuilder b;
    const float up[3] = {0, 0, 1};
    const float r = kSampleRoadHalfWidth, p = kSamplePavementOuter, zr = kSampleRoadLift, zp = kSamplePavementLift;
    // A rectangle a0..a1 across by b0..b1 along, turned to world axes; u across, v along.
    auto strip = [&](bool alongX, float a0, float a1, float b0, float b1, float z, float uRepeat, float vRepeat,
                     int16_t material) {
        if (alongX) {
            const float c[4][3] = {{b1, a0, z}, {b1, a1, z}, {b0, a1, z}, {b0, a0, z}};
            b.Quad(c, up, uRepeat, vRepeat, material);
        } else {
            const float c[4][3] = {{a0, b0, z}, {a1, b0, z}, {a1, b1, z}, {a0, b1, z}};
            b.Quad(c, up, uRepeat, vRepeat, material);
        }
    };
    if (piece.junction) {
        strip(false, -r, r, -p, p, zr, 0.25f, 2 * p / 8.0f, 0);
        strip(true, -r, r, r, p, zr, 0.25f, (p - r) / 8.0f, 0);
        strip(true, -r, r, -p, -r, zr, 0.25f, (p - r) / 8.0f, 0);
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f}) {
                const float x0 = std::min(sx * r, sx * p), x1 = std::max(sx * r, sx * p);
                const float y0 = std::min(sy * r, sy * p), y1 = std::max(sy * r, sy * p);
                strip(false, x0, x1, y0, y1, zp, (p - r) / 3.0f, (p - r) / 3.0f, 1);
            }
    } else {
        const float half = piece.alongX ? piece.model.halfX : piece.model.halfY;
        strip(piece.alongX, -r, r, -half, half, zr, 1.0f, 2 * half / 8.0f, 0);
        strip(piece.alongX, r, p, -half, half, zp, (p - r) / 3.0f, 2 * half / 3.0f, 1);
        strip(piece.alongX, -p, -r, -half, half, zp, (p - r) / 3.0f, 2 * half / 3.0f, 1);
    }
    const float hx = piece.model.halfX, hy = piece.model.halfY;
    return b.Build({kSampleRoadTexture, kSamplePavementTexture}, 0, 0, 0, std::sqrt(hx * hx + hy * hy));
}

GeometryRecord TowerGeometry(const SampleModel& m, const char* wallTexture)
{
    MeshBuilder b;
    const float hx = m.halfX, hy = m.halfY, h = m.height;
    const float uRepeatX = 2 * hx / 8.0f, uRepeatY = 2 * hy / 8.0f, vRepeat = h / 8.0f;
    // Four walls: corners bottom-left, bottom-right, top-right, top-left as seen from outside.
    const float south[4][3] = {{-hx, -hy, 0}, {hx, -hy, 0}, {hx, -hy, h}, {-hx, -hy, h}};
    const float east[4][3] = {{hx, -hy, 0}, {hx, hy, 0}, {hx, hy, h}, {hx, -hy, h}};
    const float north[4][3] = {{hx, hy, 0}, {-hx, hy, 0}, {-hx, hy, h}, {hx, hy, h}};
    const float west[4][3] = {{-hx, hy, 0}, {-hx, -hy, 0}, {-hx, -hy, h}, {-hx, hy, h}};
    const float nS[3] = {0, -1, 0}, nE[3] = {1, 0, 0}, nN[3] = {0, 1, 0}, nW[3] = {-1, 0, 0};
    b.Quad(south, nS, uRepeatX, vRepeat, 0);
    b.Quad(east, nE, uRepeatY, vRepeat, 0);
    b.Quad(north, nN, uRepeatX, vRepeat, 0);
    b.Quad(west, nW, uRepeatY, vRepeat, 0);
    const float roof[4][3] = {{-hx, -hy, h}, {hx, -hy, h}, {hx, hy, h}, {-hx, hy, h}};
    const float up[3] = {0, 0, 1};
    b.Quad(roof, up, 1.0f, 1.0f, 1);
    GeometryRecord g =
        b.Build({wallTexture, "smp_roof"}, 0, 0, h * 0.5f, std::sqrt(hx * hx + hy * hy + h * h * 0.25f));
    // Night colours (geometry extension 0x253F2F9): the walls dim to a blue dusk, the lower corners a little warmer.
    ChunkWriter night;
    night.Begin(kNightColoursPluginId).U32(1);
    for (size_t v = 0; v < b.vertices.size() / 3; v++) {
        const bool low = b.vertices[3 * v + 2] == 0.0f;
        night.U8(low ? 90 : 60).U8(low ? 80 : 66).U8(low ? 70 : 100).U8(255);
    }
    night.End();
    g.extension = night.Take();
    return g;
}

std::vector<uint8_t> ModelStream(const std::string& name, const GeometryRecord& geometry)
{
    ClumpRecord clump;
    clump.frames = {FrameRecord{}};
    clump.frameNames = {name};
    clump.geometries = {geometry};
    AtomicRecord atomic;
    atomic.frame = 0;
    atomic.geometry = 0;
    clump.atomics = {atomic};
    ChunkWriter w;
    ClumpChunk(w, clump);
    return w.Take();
}

// The effects the game makes ahead: one still emitter each (rate 0, so they emit only when asked).
std::string SampleEffectsFile()
{
    static const char* const kNames[] = {"prt_blood", "prt_boatsplash", "prt_bubble", "prt_cardebris",
                                         "prt_collisionsmoke", "prt_gunshell", "prt_sand", "prt_sand2",
                                         "prt_smoke_huge", "prt_smokeII_3_expand", "prt_spark", "prt_spark_2",
                                         "prt_splash", "prt_wake", "prt_watersplash", "prt_wheeldirt", "prt_glass"};
    std::vector<FxSystemDef> systems;
    for (const char* name : kNames) {
        FxSystemDef s;
        s.name = name;
        s.playMode = 1;
        s.length = 1.0f;
        FxEmitterDef e;
        e.textures[0] = kSampleParticleTexture;
        e.modifiers.push_back(FxConstantModifier("FX_INFO_EMRATE_DATA:", 1, 0.0f));
        e.modifiers.push_back(FxConstantModifier("FX_INFO_EMLIFE_DATA:", 2, 1.0f));
        s.emitters = {e};
        systems.push_back(s);
    }
    // The fires of the three strengths: flames rising from a patch that grows with the strength. A fire sets a
    // player alight only when his centre, about a unit above the ground, comes within 1.1 of it: the weakest fire,
    // the one the script keeps, is drawn no wider than that, its flames rising straight from a small patch.
    const float kFireSizes[3] = {0.15f, 0.8f, 1.4f};
    const float kFlameSizes[3] = {0.3f, 1.1f, 1.7f};
    const float kFireCones[3] = {5.0f, 15.0f, 15.0f};
    const char* const kFireNames[3] = {"fire", "fire_med", "fire_large"};
    for (int i = 0; i < 3; i++) {
        const float size = kFireSizes[i];
        FxSystemDef s;
        s.name = kFireNames[i];
        s.playMode = 0;
        s.length = 1.0f;
        s.cullDistance = 150.0f;
        FxEmitterDef e;
        e.textures[0] = kSampleParticleTexture;
        e.fadeStart = 120.0f;
        e.fadeEnd = 150.0f;
        e.modifiers.push_back(FxConstantModifier("FX_INFO_EMRATE_DATA:", 1, 25.0f * std::max(size, 0.4f) / 0.4f));
        FxModifierDef area = FxConstantModifier("FX_INFO_EMSIZE_DATA:", 7, 0.0f);
        for (int k = 1; k <= 4; k++)
            area.channels[static_cast<size_t>(k)].keys[0].second = k % 2 ? -size : size;
        e.modifiers.push_back(area);
        FxModifierDef speed = FxConstantModifier("FX_INFO_EMSPEED_DATA:", 2, 1.5f);
        speed.channels[1].keys[0].second = 0.4f;
        e.modifiers.push_back(speed);
        FxModifierDef up = FxConstantModifier("FX_INFO_EMDIR_DATA:", 3, 0.0f);
        up.channels[2].keys[0].second = 1.0f;
        e.modifiers.push_back(up);
        FxModifierDef cone = FxConstantModifier("FX_INFO_EMANGLE_DATA:", 2, 0.0f);
        cone.channels[1].keys[0].second = kFireCones[i];
        e.modifiers.push_back(cone);
        FxModifierDef life = FxConstantModifier("FX_INFO_EMLIFE_DATA:", 2, 0.9f);
        life.channels[1].keys[0].second = 0.2f;
        e.modifiers.push_back(life);
        // Yellow-orange at birth, dark red and clear at death.
        FxModifierDef colour = FxConstantModifier("FX_INFO_COLOUR_DATA:", 4, 0.0f);
        const float born[4] = {255, 190, 60, 230}, dying[4] = {180, 30, 10, 0};
        for (size_t k = 0; k < 4; k++)
            colour.channels[k].keys = {{0.0f, born[k]}, {1.0f, dying[k]}};
        e.modifiers.push_back(colour);
        FxModifierDef flame = FxConstantModifier("FX_INFO_SIZE_DATA:", 4, kFlameSizes[i]);
        flame.channels[2].keys[0].second = 0.2f;
        flame.channels[3].keys[0].second = 0.2f;
        e.modifiers.push_back(flame);
        s.emitters = {e};
        systems.push_back(s);
    }
    // Gunfire, burning cars and explosions.
    for (const FxSystemDef& s : SampleWeaponEffects())
        systems.push_back(s);
    return WriteEffectsFile(systems);
}

// The particles' texture: a soft white disc, clear at its edge.
std::vector<uint8_t> ParticlePixels()
{
    constexpr int kSize = 32;
    std::vector<uint8_t> pixels(kSize * kSize * 4, 255);
    for (int y = 0; y < kSize; y++)
        for (int x = 0; x < kSize; x++) {
            const float dx = (static_cast<float>(x) + 0.5f) / (kSize / 2) - 1.0f;
            const float dy = (static_cast<float>(y) + 0.5f) / (kSize / 2) - 1.0f;
            const float fall = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            pixels[(y * kSize + x) * 4 + 3] = static_cast<uint8_t>(255.0f * fall);
        }
    return pixels;
}

std::vector<uint8_t> EmptyTexDictionary()
{
    ChunkWriter w;
    w.Begin(kChunkTexDictionary).Begin(kChunkStruct).U16(0).U16(0).End().EmptyExtension().End();
    return w.Take();
}

// ---- collision -------------------------------------------------------------------------------------------------

// With `groundFaces`, the tile's top also as two triangles (without the seam overlap), clockwise from above so that
// their plane normal, cross(c - a, b - a), points up: the ground shadows fall on collision triangles, and the
// real-time ones only on triangles facing the sun.
ColModel BoxCollision(const SampleModel& m, bool ground, bool groundFaces = false)
{
    ColModel c;
    c.name = m.name;
    c.modelId = static_cast<uint16_t>(m.id);
    ColBox box;
    if (ground) {
        // Neighbouring tiles' boxes overlap: a foot exactly on the seam between two tiles lies inside both.
        constexpr float kSeamOverlap = 1.0f;
        box = ColBox{-m.halfX - kSeamOverlap, -m.halfY - kSeamOverlap, -2.0f, m.halfX + kSeamOverlap,
                     m.halfY + kSeamOverlap, 0.0f};
        box.surface = 1;   // tarmac
        box.lighting = 0xFF; // open ground: full day and night light for what stands on it
    } else {
        box = ColBox{-m.halfX, -m.halfY, 0.0f, m.halfX, m.halfY, m.height};
        box.surface = 0;
    }
    c.boxes = {box};
    if (groundFaces) {
        c.vertices = {-m.halfX, -m.halfY, 0.0f, m.halfX, -m.halfY, 0.0f, m.halfX, m.halfY, 0.0f, -m.halfX, m.halfY, 0.0f};
        c.faces = {{0, 2, 1, box.surface, box.lighting}, {0, 3, 2, box.surface, box.lighting}};
    }
    c.boxMin[0] = box.minX;
    c.boxMin[1] = box.minY;
    c.boxMin[2] = box.minZ;
    c.boxMax[0] = box.maxX;
    c.boxMax[1] = box.maxY;
    c.boxMax[2] = box.maxZ;
    for (int i = 0; i < 3; i++)
        c.centre[i] = (c.boxMin[i] + c.boxMax[i]) * 0.5f;
    const float dx = box.maxX - box.minX, dy = box.maxY - box.minY, dz = box.maxZ - box.minZ;
    c.radius = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
    return c;
}

// ---- textures --------------------------------------------------------------------------------------------------

TexDbImage ImageOf(const std::vector<uint8_t>& pixels, uint16_t size)
{
    TexDbImage image;
    image.code = 0x1401;
    image.width = size;
    image.height = size;
    image.mips = false;
    image.data = pixels;
    return image;
}

std::vector<uint8_t> Downsample(const std::vector<uint8_t>& pixels, uint32_t size, uint32_t to)
{
    std::vector<uint8_t> out(static_cast<size_t>(to) * to * 4);
    const uint32_t step = size / to;
    for (uint32_t y = 0; y < to; y++)
        for (uint32_t x = 0; x < to; x++)
            for (int ch = 0; ch < 4; ch++) {
                uint32_t sum = 0;
                for (uint32_t sy = 0; sy < step; sy++)
                    for (uint32_t sx = 0; sx < step; sx++)
                        sum += pixels[((y * step + sy) * size + x * step + sx) * 4 + ch];
                out[(y * to + x) * 4 + ch] = static_cast<uint8_t>(sum / (step * step));
            }
    return out;
}

// The image with every smaller level down to 1 x 1 appended, each a box filter of the full image.
TexDbImage MipChainOf(const std::vector<uint8_t>& pixels, uint16_t size)
{
    TexDbImage image = ImageOf(pixels, size);
    image.mips = true;
    for (uint32_t level = size / 2; level >= 1; level /= 2) {
        const std::vector<uint8_t> smaller = Downsample(pixels, size, level);
        image.data.insert(image.data.end(), smaller.begin(), smaller.end());
    }
    return image;
}

// The two Latin fonts: white 5 x 7 letters on a transparent 256 x 256 grid.
std::vector<uint8_t> SampleFontPixels()
{
    return LatinFontPixels(256, 256, true, [](int32_t) { return 0xFFFFFFFFu; });
}

// A 32 x 32 white arrow on transparent pixels pointing up, down, left or right (0 to 3).
std::vector<uint8_t> ArrowPixels(int direction)
{
    constexpr int kSize = 32;
    std::vector<uint8_t> pixels(kSize * kSize * 4, 0);
    for (int y = 0; y < kSize; y++)
        for (int x = 0; x < kSize; x++) {
            // In the arrow's own frame: a = along it (0 at the tail), b = across it.
            const int a = direction == 0 ? kSize - 1 - y : direction == 1 ? y : direction == 2 ? kSize - 1 - x : x;
            const int b = direction < 2 ? x : y;
            const int across = std::abs(b - kSize / 2);
            const bool head = a >= kSize / 2 && across < kSize - a;
            const bool shaft = a < kSize / 2 && across < 4;
            if (head || shaft)
                for (int ch = 0; ch < 4; ch++)
                    pixels[(y * kSize + x) * 4 + ch] = 255;
        }
    return pixels;
}

// The bare-fist weapon icon: a white clenched hand (four knuckles over a thumb) on a clear ground.
std::vector<uint8_t> FistPixels()
{
    constexpr int kSize = 32;
    std::vector<uint8_t> pixels(kSize * kSize * 4, 0);
    for (int y = 0; y < kSize; y++)
        for (int x = 0; x < kSize; x++) {
            const bool knuckles = y >= 6 && y < 16 && x >= 7 && x < 27 && (x - 7) % 5 != 4;
            const bool back = y >= 15 && y < 27 && x >= 9 && x < 25;
            const bool thumb = y >= 16 && y < 21 && x >= 4 && x < 14;
            if (knuckles || back || thumb)
                for (int ch = 0; ch < 4; ch++)
                    pixels[(y * kSize + x) * 4 + ch] = 255;
        }
    return pixels;
}

std::vector<uint8_t> WidgetIconPixels(const std::string& name);

// The ground shadows and light pools: a soft disc (a soft-edged square for the car's and the bike's shadows) whose
// alpha falls off to the edge; shadows and the "_dark" ones black, the light pools white, the blood dark red.
std::vector<uint8_t> ShadowTexturePixels(const std::string& name)
{
    constexpr int kSize = 32;
    const bool square = name.rfind("shad_car", 0) == 0 || name.rfind("shad_bike", 0) == 0;
    const bool light = name.rfind("headlight", 0) == 0 || name == "shad_exp";
    const bool blood = name == "bloodpool_64";
    const bool dark = name.size() > 5 && name.compare(name.size() - 5, 5, "_dark") == 0;
    std::vector<uint8_t> pixels(kSize * kSize * 4, 0);
    for (int y = 0; y < kSize; y++)
        for (int x = 0; x < kSize; x++) {
            const float dx = std::fabs(x + 0.5f - kSize / 2.0f) / (kSize / 2.0f);
            const float dy = std::fabs(y + 0.5f - kSize / 2.0f) / (kSize / 2.0f);
            const float d = square ? std::max(dx, dy) : std::hypot(dx, dy);
            const float edge = std::clamp((1.0f - d) / 0.25f, 0.0f, 1.0f);
            uint8_t* p = &pixels[(y * kSize + x) * 4];
            p[0] = light ? 255 : blood ? 110 : 0;
            p[1] = p[2] = light ? 255 : 0;
            p[3] = static_cast<uint8_t>(edge * (dark ? 255.0f : 220.0f));
        }
    return pixels;
}

// A 32 x 32 picture of white shapes edged in black on transparent pixels: `inside` answers, for a texel's centre,
// 2 where it is white, 1 where it is the black edge, 0 where it is clear.
template <class Inside>
std::vector<uint8_t> EdgedPixels(Inside inside)
{
    constexpr int kSize = 32;
    std::vector<uint8_t> pixels(kSize * kSize * 4, 0);
    for (int y = 0; y < kSize; y++)
        for (int x = 0; x < kSize; x++) {
            const int at = inside(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            if (at == 0)
                continue;
            uint8_t* p = &pixels[(y * kSize + x) * 4];
            p[0] = p[1] = p[2] = at == 2 ? 255 : 0;
            p[3] = 255;
        }
    return pixels;
}

// The rifle sight's quarter (drawn four times, mirrored, around the aim point at its lower right corner): a quarter
// of a white ring edged in black, clear inside, so that the whole sight is a ring around what is aimed at.
std::vector<uint8_t> RifleSightPixels()
{
    return EdgedPixels([](float x, float y) {
        const float d = std::hypot(32.0f - x, 32.0f - y);
        return d >= 18.0f && d < 27.0f ? 2 : d >= 16.0f && d < 29.0f ? 1 : 0;
    });
}

// The rocket sight's quarter, drawn outward of a gap around the aim point: a corner bracket at its outer corner.
std::vector<uint8_t> RocketSightPixels()
{
    return EdgedPixels([](float x, float y) {
        const bool arm = (x < 22.0f && y >= 2.0f && y < 7.0f) || (y < 22.0f && x >= 2.0f && x < 7.0f);
        const bool edge = (x < 24.0f && y < 9.0f) || (y < 24.0f && x < 9.0f);
        return arm && x >= 2.0f && y >= 2.0f ? 2 : edge ? 1 : 0;
    });
}

// The skip icon: two white triangles pointing right.
std::vector<uint8_t> SkipIconPixels()
{
    return EdgedPixels([](float x, float y) {
        const float across = std::fabs(y - 16.0f);
        const float a = x < 16.0f ? x - 2.0f : x - 16.0f;   // along each triangle from its base
        const bool white = a >= 0.0f && a < 12.0f && across < (12.0f - a) * 0.8f;
        const bool edge = a >= -2.0f && a < 14.0f && across < (14.0f - a) * 0.8f + 1.0f;
        return white ? 2 : edge ? 1 : 0;
    });
}

// The radar's player arrow (and the map page's): a slim white arrow edged in black in the middle of its picture,
// clear around it, so that a blip under the player shows on every side of it.
std::vector<uint8_t> RadarArrowPixels()
{
    return EdgedPixels([](float x, float y) {
        const float across = std::fabs(x - 16.0f);
        const bool head = y >= 11.0f && y < 17.0f && across < (y - 11.0f) * 0.65f + 0.5f;
        const bool shaft = y >= 17.0f && y < 21.0f && across < 1.5f;
        const bool edgeHead = y >= 10.0f && y < 18.0f && across < (y - 10.0f) * 0.65f + 1.5f;
        const bool edgeShaft = y >= 17.0f && y < 22.0f && across < 2.5f;
        return head || shaft ? 2 : edgeHead || edgeShaft ? 1 : 0;
    });
}

// The HUD's sprites: the fist; the rifle and rocket sights and the skip icon; the radar's rim, the upper left quarter
// of a ring around the lower right corner; the plane's ring; the target, a thin circle; the player's and the map's
// arrows; the north icon, an N on a dark disc; every other blip icon a disc of its own tint with a white rim.
std::vector<uint8_t> HudSpritePixels(const std::string& name)
{
    if (name == "fist")
        return FistPixels();
    if (name == "siteM16")
        return RifleSightPixels();
    if (name == "siterocket")
        return RocketSightPixels();
    if (name == "skipicon")
        return SkipIconPixels();
    if (name == "radar_centre" || name == "arrow")
        return RadarArrowPixels();
    if (name == "target256" || name == "radarRingPlane")
        return WidgetIconPixels("hud_ticks");
    constexpr int kSize = 32;
    std::vector<uint8_t> pixels(kSize * kSize * 4, 0);
    if (name == "radardisc") {
        for (int y = 0; y < kSize; y++)
            for (int x = 0; x < kSize; x++) {
                const float d = std::hypot(kSize - x - 0.5f, kSize - y - 0.5f);
                if (d >= kSize - 3.0f && d <= kSize)
                    for (int ch = 0; ch < 4; ch++)
                        pixels[(y * kSize + x) * 4 + ch] = 255;
            }
        return pixels;
    }
    if (name == "radar_north") {
        for (int y = 0; y < kSize; y++)
            for (int x = 0; x < kSize; x++) {
                const float d = std::hypot(x + 0.5f - kSize / 2.0f, y + 0.5f - kSize / 2.0f);
                if (d > kSize / 2.0f)
                    continue;
                const bool letter = y >= 8 && y < 24 && ((x >= 9 && x < 12) || (x >= 20 && x < 23) ||
                                                         (x >= 9 && x < 23 && std::abs((x - 9) - (y - 8) * 13 / 15) < 2));
                uint8_t* p = &pixels[(y * kSize + x) * 4];
                p[0] = p[1] = p[2] = letter ? 255 : 30;
                p[3] = 255;
            }
        return pixels;
    }
    return WidgetIconPixels(name);
}

// The touch widgets' pictures: a disc with a light rim, tinted by the name; the stick's nub is solid, the ticks
// ring is a thin circle.
std::vector<uint8_t> WidgetIconPixels(const std::string& name)
{
    constexpr int kSize = 32;
    uint32_t hash = 2166136261u;
    for (char c : name)
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    const uint8_t tint[3] = {static_cast<uint8_t>(96 + (hash & 127)), static_cast<uint8_t>(96 + ((hash >> 8) & 127)),
                             static_cast<uint8_t>(96 + ((hash >> 16) & 127))};
    std::vector<uint8_t> pixels(kSize * kSize * 4, 0);
    for (int y = 0; y < kSize; y++)
        for (int x = 0; x < kSize; x++) {
            const float dx = static_cast<float>(x) + 0.5f - kSize / 2.0f, dy = static_cast<float>(y) + 0.5f - kSize / 2.0f;
            const float d = std::sqrt(dx * dx + dy * dy) / (kSize / 2.0f);
            uint8_t* p = &pixels[(y * kSize + x) * 4];
            const bool rim = d > 0.85f && d <= 1.0f;
            const bool inside = d <= 0.85f;
            if (name == "hud_ticks" ? rim : (rim || inside)) {
                for (int ch = 0; ch < 3; ch++)
                    p[ch] = rim ? 255 : tint[ch];
                p[3] = rim || name == "hud_analognub" ? 255 : 160;
            }
        }
    return pixels;
}

// ---- tables ----------------------------------------------------------------------------------------------------

std::string TimeCycleText()
{
    std::vector<std::string> lines = {"// sample colour cycle: ambient, sky, sun, shadows, clip and fog, water, filters"};
    for (int row = 0; row < 23; row++) {
        lines.push_back("// weather " + std::to_string(row));
        for (int slot = 0; slot < 8; slot++) {
            // Night slots (0 and 7) are darker; the rest share a clear day.
            const bool night = slot == 0 || slot == 7;
            const int amb = night ? 30 : 90;
            std::string l = std::to_string(amb) + " " + std::to_string(amb) + " " + std::to_string(amb + 10) + " ";
            l += std::to_string(amb) + " " + std::to_string(amb) + " " + std::to_string(amb) + " 0 0 0 ";
            l += night ? "10 20 50 30 40 70 " : "60 110 190 150 190 230 ";
            l += "255 255 210 255 200 120 1.0 1.0 0.5 120 60 60 900 300 1.0 ";
            // The low cloud ring and the cloud layers: dim at night.
            l += night ? "50 50 60 40 40 50 " : "180 180 180 160 160 170 ";
            l += "90 120 140 200 0 0 0 0 0 0 0 0 100 0 0 0.5";
            lines.push_back(l);
        }
    }
    return TextLines(lines);
}

std::string ColourCycleText()
{
    // The colour matrix rows red, green and blue: 1.4925373 x 0.67 = 1 on the diagonal, so the frame keeps its colours.
    std::vector<std::string> lines;
    for (int i = 0; i < 23 * 8; i++)
        lines.push_back("1.4925373 0.0 0.0 0.0 0.0 1.4925373 0.0 0.0 0.0 0.0 1.4925373 0.0");
    return TextLines(lines);
}

std::string PopulationCycleText()
{
    std::vector<std::string> lines = {
        "// sample population: max peds, max cars, dealer, gang, police and other shares, then 18 group shares;",
        "// a few civilians and cars everywhere, every share in the first group"};
    for (int zone = 0; zone < 20; zone++)
        for (int day = 0; day < 2; day++) {
            lines.push_back("// zone " + std::to_string(zone) + " day " + std::to_string(day));
            for (int slot = 0; slot < 12; slot++)
                lines.push_back("8 4 0 0 0 100 100 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
        }
    return TextLines(lines);
}

// The model definitions of the people and the car.
std::string ActorDefinitionsText()
{
    std::vector<std::string> lines = {
        "# the people: id, model, dictionary, ped type, stats, animation group, car masks, animation file,",
        "# radio stations, voice type, first and last voice", "peds"};
    for (const SamplePed& p : SamplePeds()) {
        const bool player = p.id == 0;
        lines.push_back(std::to_string(p.id) + ", " + p.name + ", " + (player ? kSamplePlayerModel : "smp_peds") +
                        ", " + p.pedType + ", " + p.stats + ", " + p.animGroup + ", ffff, 0, null, 1, 2, " +
                        (player ? "PED_TYPE_PLAYER" : "PED_TYPE_GEN") + ", NO_VOICE, NO_VOICE");
    }
    lines.push_back("end");
    const SampleCar& car = SampleCarModel();
    lines.push_back("# the car: id, model, dictionary, type, handling, game name, animation file, class, frequency,");
    lines.push_back("# level, extra rules, wheel model, front and rear wheel scale, wheel upgrade class");
    lines.push_back("cars");
    lines.push_back(std::to_string(car.id) + ", " + car.name + ", " + car.name + ", car, " + car.handling + ", " +
                    car.gameName + ", null, normal, 10, 0, 0, -1, " + Fmt("%.2f, %.2f, -1", 2 * car.wheelRadius,
                                                                        2 * car.wheelRadius));
    lines.push_back("end");
    // The ten models the outfit builder loads the player's body parts into, one a model slot.
    lines.push_back("# the player's part models: id, name, dictionary");
    lines.push_back("hier");
    const char* slots[] = {"torso", "head", "hands", "legs", "feet", "necklace", "watch", "glasses", "hat", "extra1"};
    for (int32_t slot = 0; slot < 10; ++slot)
        lines.push_back(std::to_string(kSamplePlayerPartModel + slot) + ", outfit_" + slots[slot] + ", " +
                        kSamplePlayerModel);
    lines.push_back("end");
    return TextLines(lines);
}

std::string PedStatsText()
{
    return TextLines({"# name, flee distance, heading change rate, fear, temper, lawfulness, sexiness,",
                      "# attack strength, defend weakness, flags, shooting",
                      "PLAYER 20.0 15.0 50 50 50 50 1.0 1.0 0 0",
                      "STREET_MALE 15.0 12.0 40 30 70 40 1.0 1.0 0 2",
                      "STREET_FEMALE 15.0 12.0 60 20 80 50 0.8 1.2 0 2"});
}

// How the ped types feel about each other: the street peds respect one another, the police hate the criminals and
// the first two gangs are at war.
std::string SamplePedTypesText()
{
    return PedTypesText({
        {"PLAYER1", {}},
        {"CIVMALE", {{"Respect", {"CIVMALE", "CIVFEMALE"}}, {"Dislike", {"CRIMINAL", "GANG1", "GANG2"}}}},
        {"CIVFEMALE", {{"Respect", {"CIVMALE", "CIVFEMALE"}}, {"Dislike", {"CRIMINAL", "GANG1", "GANG2"}}}},
        {"COP", {{"Respect", {"COP"}}, {"Like", {"MEDIC", "FIREMAN"}}, {"Hate", {"CRIMINAL"}}}},
        {"GANG1", {{"Respect", {"GANG1"}}, {"Hate", {"GANG2"}}}},
        {"GANG2", {{"Respect", {"GANG2"}}, {"Hate", {"GANG1"}}}},
        {"CRIMINAL", {{"Dislike", {"COP"}}}},
    });
}

// The events that decision tables answer, in row order; row 0 stands for every event not listed.
const std::vector<std::pair<std::string, int32_t>>& SampleDecisionEvents()
{
    static const std::vector<std::pair<std::string, int32_t>> events = {
        {"EVENT_NONE", 0},           {"EVENT_PULLED_OUT", 7},      {"EVENT_HURT", 9},
        {"EVENT_DEAD_BODY", 11},     {"EVENT_VEHICLE_COMING", 12}, {"EVENT_SHOT_FIRED", 15},
        {"EVENT_GUN_AIMED_AT", 31},  {"EVENT_HATED_PED", 36},      {"EVENT_DISLIKED_PED", 37},
        {"EVENT_VEHICLE_HARMED", 41}, {"EVENT_SHOT_LINE", 49},     {"EVENT_NOISE", 62},
    };
    return events;
}

// The decision files: street peds flee from shots and hurt and step aside from cars, gangs and the police fight
// back, the group tables fight (1502) or flee (1505) together.
std::vector<std::pair<std::string, std::string>> SampleDecisionFiles()
{
    using R = DecisionResponse;
    const std::vector<DecisionLine> street = {
        {9, {R{911, 50, 80, 80, 60, 1, 1}, R{1700, 100, 100, 100, 100, 1, 1}}},
        {12, {R{412, 20, 20, 20, 20, 0, 1}}},
        {15, {R{909, 70, 70, 70, 70, 0, 1}, R{412, 30, 30, 30, 30, 0, 1}, R{726, 100, 100, 100, 100, 1, 0}}},
        {31, {R{413, 60, 60, 60, 60, 0, 1}, R{909, 40, 40, 40, 40, 0, 1}}},
        {49, {R{909, 100, 100, 100, 100, 0, 1}}},
    };
    const std::vector<DecisionLine> fighter = {
        {9, {R{1000, 0, 100, 100, 50, 1, 1}, R{1200, 100, 100, 100, 100, 1, 1}}},
        {15, {R{1000, 0, 60, 60, 0, 0, 1}, R{415, 40, 40, 40, 40, 0, 1}}},
        {31, {R{1000, 0, 100, 100, 0, 1, 1}}},
        {36, {R{1000, 0, 100, 100, 0, 1, 1}}},
    };
    const std::vector<DecisionLine> group = {
        {9, {R{1502, 0, 100, 100, 50, 1, 1}}},
        {15, {R{1505, 100, 100, 100, 100, 1, 1}}},
        {36, {R{1502, 0, 100, 100, 0, 1, 1}}},
    };
    // The player's table is read after "m_norm.ped" into the same scratch table: its rows are emptied explicitly.
    const std::vector<DecisionLine> playerOwn = {{9, {}}, {15, {}}, {31, {}}, {36, {}}};
    return {
        {"RANDOM.ped", DecisionFileText(street)},  {"m_norm.ped", DecisionFileText(fighter)},
        {"m_plyr.ped", DecisionFileText(playerOwn)},      {"RANDOM.grp", DecisionFileText(group)},
        {"MISSION.grp", DecisionFileText(group)},  {"GangMbr.ped", DecisionFileText(fighter)},
        {"Cop.ped", DecisionFileText(fighter)},    {"R_Norm.ped", DecisionFileText(street)},
        {"R_Tough.ped", DecisionFileText(fighter)}, {"R_Weak.ped", DecisionFileText(street)},
        {"Fireman.ped", DecisionFileText(street)}, {"m_empty.ped", DecisionFileText({})},
        {"Indoors.ped", DecisionFileText(street)}, {"RANDOM2.grp", DecisionFileText(group)},
        {"m_tough.ped", DecisionFileText(fighter)}, {"m_weak.ped", DecisionFileText(street)},
        {"m_steal.ped", DecisionFileText(street)},
    };
}

// Every population group line names all street peds; the first three lines are the first cycle group's three
// town variants.
std::string PedGroupsText()
{
    std::string names;
    for (const SamplePed& p : SamplePeds())
        if (p.id != 0)
            names += std::string(names.empty() ? "" : ", ") + p.name;
    return TextLines({names + " # cycle group 0", names, names});
}

std::string CarGroupsText()
{
    const std::string car = SampleCarModel().name;
    return TextLines({car + " # cycle group 0", car, car});
}

// The enter and exit animation record 0: groups A and B (file values, plus 88 in the game), the 18 step bits, the
// ramps of entering, rolling out, getting out, being jacked and falling out, the door-swing windows (start, end in
// seconds of the clip) of opening, closing from inside, getting out and closing from outside, and the options.
std::string CarAnimationLine()
{
    std::string line = "^ 0 0 0";
    for (int bit = 0; bit < 18; bit++)
        line += " 0";
    return line + " 0.5 0.5 0.5 0.5 0.5 0.2 0.6 0.2 0.6 0.05 0.35 0.2 0.6 0";
}

// One car line: the name and 35 values (mass, turn mass, drag, centre of mass, submerged percentage, traction,
// gearbox and engine, brakes, steering, suspension, seat offset, damage, price, flags, lights, animation group).
// Names of the map squares around the sample streets.
std::string SampleGridNamesText()
{
    return "# grid-square names: square and one-word name\n"
           "E5 Crossroads\n"
           "E6 Northside\n"
           "F5 Eastgate\n";
}

std::string HandlingText()
{
    return TextLines({"; sample handling", std::string(SampleCarModel().handling) +
                                               " 1400.0 3000.0 2.5 0.0 0.0 -0.15 75 0.75 0.85 0.5 5 160.0 18.0 10.0"
                                               " R P 8.0 0.5 0 35.0 1.2 0.12 0.0 0.28 -0.15 0.5 0.2 0.25 0.6 20000"
                                               " 0 0 1 1 0",
                      "; enter and exit animations: record 0 plays every step from the standard car group",
                      CarAnimationLine(), ";the end"});
}

std::string SampleStatRatesText()
{
    // Index, name, value: gains per interval, intervals in seconds, run lengths and death counts.
    static const std::pair<const char*, float> kRates[59] = {
        {"CYCLE_STAMINA", 2.0f},     {"MOVE_STAMINA", 2.0f},      {"FOOT_STAMINA", 1.0f},
        {"SPRINT_STAMINA", 2.0f},    {"DRIVING_GAIN", 5.0f},      {"FLYING_GAIN", 5.0f},
        {"CYCLING_GAIN", 5.0f},      {"BIKE_GAIN", 5.0f},         {"UNUSED_8", 0.0f},
        {"WORKOUT_MUSCLE", 2.0f},    {"SWIM_GAIN", 5.0f},         {"MAX_HEALTH_GAIN", 3.0f},
        {"PISTOL_SKILL", 5.0f},      {"SILENCED_SKILL", 5.0f},    {"DESERT_SKILL", 5.0f},
        {"SHOTGUN_SKILL", 5.0f},     {"SAWNOFF_SKILL", 5.0f},     {"COMBAT_SKILL", 5.0f},
        {"MICRO_SKILL", 5.0f},       {"SMG_SKILL", 5.0f},         {"ASSAULT_SKILL", 5.0f},
        {"RIFLE_SKILL", 5.0f},       {"SNIPER_SKILL", 5.0f},      {"FAT_BURNT", 10.0f},
        {"MUSCLE_LOST", 2.0f},       {"DEATH_HEALTH", 5.0f},      {"CYCLE_WORKOUT", 1.0f},
        {"CYCLE_WORKOUT_X", 2.0f},   {"MOVE_WORKOUT", 1.0f},      {"MOVE_WORKOUT_X", 2.0f},
        {"FOOT_WORKOUT", 0.5f},      {"SPRINT_WORKOUT", 1.0f},    {"UNUSED_32", 0.0f},
        {"CYCLE_STAMINA_S", 60.0f},  {"MOVE_STAMINA_S", 60.0f},   {"FOOT_STAMINA_S", 120.0f},
        {"SPRINT_STAMINA_S", 60.0f}, {"DRIVING_S", kSampleDrivingInterval}, {"FLYING_S", 30.0f},
        {"CYCLING_S", 30.0f},        {"BIKE_S", 30.0f},           {"UNUSED_41", 0.0f},
        {"WORKOUT_S", 10.0f},        {"UNUSED_43", 0.0f},         {"SWIM_S", 30.0f},
        {"MAX_HEALTH_S", 60.0f},     {"PISTOL_RUN", 20.0f},       {"SILENCED_RUN", 20.0f},
        {"DESERT_RUN", 20.0f},       {"SHOTGUN_RUN", 20.0f},      {"SAWNOFF_RUN", 20.0f},
        {"COMBAT_RUN", 20.0f},       {"MICRO_RUN", 20.0f},        {"SMG_RUN", 20.0f},
        {"ASSAULT_RUN", 20.0f},      {"RIFLE_RUN", 20.0f},        {"SNIPER_RUN", 20.0f},
        {"DEATHS_PER_CHANGE", 5.0f}, {"HEALTH_BACK", 25.0f},
    };
    std::vector<std::string> lines = {"# attribute rates: index, name, value", ""};
    for (int32_t i = 0; i < 59; ++i)
        lines.push_back(StatRateLine(i, kRates[i].first, kRates[i].second));
    return TextLines(lines);
}

std::string SampleStatMessagesText()
{
    return TextLines({"# threshold messages: stat id, name, direction, threshold, text key", "",
                      StatMessageLine(21, "FAT", "morethan", 500.0f, "STAT_FU"),
                      StatMessageLine(21, "FAT", "lessthan", 500.0f, "STAT_FD"),
                      StatMessageLine(23, "MUSCLE", "morethan", 500.0f, "STAT_MU"),
                      StatMessageLine(23, "MUSCLE", "lessthan", 500.0f, "STAT_MD"),
                      StatMessageLine(22, "STAMINA", "morethan", 800.0f, "STAT_SU"),
                      StatMessageLine(22, "STAMINA", "lessthan", 800.0f, "STAT_SD")});
}

std::string CarColoursText()
{
    const uint8_t* teal = kSampleMissionCarColour;
    return TextLines({"# the colour table: red, green, blue (the last is the mission car's alone)", "col", "0, 0, 0",
                      "245, 245, 245", "40, 70, 160", "170, 30, 30", "120, 120, 125", "230, 190, 40", "40, 110, 60",
                      std::to_string(teal[0]) + ", " + std::to_string(teal[1]) + ", " + std::to_string(teal[2]), "end",
                      "# each car's colour pairs", "car", std::string(SampleCarModel().name) + ", 2,1, 3,1, 5,0, 6,1",
                      "end"});
}

int Zero(int) { return 0; }

// The player's texture, each street ped's and the car's.
std::vector<uint8_t> ActorTexturePixels(const std::string& name, uint64_t seed)
{
    if (name == SampleCarModel().name)
        return SampleCarTexturePixels(kTextureSize, seed);
    for (const SamplePed& p : SamplePeds())
        if (name == (p.id == 0 ? std::string("smp_") + kSamplePlayerModel : std::string(p.name)))
            return SamplePedTexturePixels(p, kTextureSize, seed);
    return SampleTexturePixels(name, kTextureSize, kTextureSize, seed);
}

bool WritePngRgba(const std::string& path, uint32_t size, const std::vector<uint8_t>& pixels)
{
    return WritePng(path, size, size, PNG_COLOR_TYPE_RGBA, 8, pixels);
}

} // namespace

std::vector<std::string> SampleActorTextures()
{
    std::vector<std::string> names = {std::string("smp_") + kSamplePlayerModel};
    for (const SamplePed& p : SamplePeds())
        if (p.id != 0)
            names.push_back(p.name);
    names.push_back(SampleCarModel().name);
    return names;
}

KtfTexts SampleLanguageTexts()
{
    return {
        {kSampleTextKey, kSampleText},
        {"FEM_OK", u"OK"},
        {"DEAD", u"WASTED"},
        {"CKP_SAV", u"SAVED"},
        {"ITBEG", u"A NEW LIFE"},
        {"TOR_VEL", u"SAMPLE CITY"},
        {"THEMAP", u"SAMPLE CITY"},
        {SampleCarModel().gameName, u"RUNABOUT"},
        {"JCK_HLP", u"You pulled the driver out. Taking a car that is not yours draws the police's attention."},
        {"NOTEAT", u"You have not eaten for a long time. Eat something before you grow weak."},
        {"HLPMAPT", u"Steer with the buttons on the screen. The steering can be changed in the settings."},
        {"HLPMAPK", u"Steer with the keyboard. The keys can be changed in the settings."},
        {"HLPMAPH", u"Steer with the controller's stick. The steering can be changed in the settings."},
        {"HELP_44", u"Hold the brake to slow down; keep holding it to reverse."},
        {"HELP22", u"Leave the car with the same button that got you in."},
        // The menus.
        {"FEP_STG", u"Start game"},
        {"FEP_RES", u"Resume"},
        {"FEP_OPT", u"Settings"},
        {"FEH_STA", u"Stats"},
        {"FEH_BRI", u"Briefs"},
        {"FES_NGA", u"New game"},
        {"FET_LG", u"Load game"},
        {"FET_SG", u"Save game"},
        {"FES_DEL", u"Delete game"},
        {"FEC_RED", u"Controls"},
        {"FEH_LOA", u"Game"},
        {"FEO_DIS", u"Display"},
        {"FEO_AUD", u"Audio"},
        {"FEO_LAN", u"Language"},
        {"FEH_DIS", u"Display"},
        {"FEH_AUD", u"Audio"},
        {"FEH_LAN", u"Language"},
        {"FEDS_TB", u"Back"},
        {"FEH_SEL", u"Select"},
        {"FEM_YES", u"Yes"},
        {"FEM_NO", u"No"},
        {"MOB_ASV", u"Autosave"},
        {"FEM_SL1", u"Slot 1 - empty"},
        {"FEM_SL2", u"Slot 2 - empty"},
        {"FEM_SL3", u"Slot 3 - empty"},
        {"FEM_SL4", u"Slot 4 - empty"},
        {"FEM_SL5", u"Slot 5 - empty"},
        {"FEM_SL6", u"Slot 6 - empty"},
        {"FEM_SL9", u"empty"},
        {"FEM_NC", u"Cloud slot - not signed in"},
        {"FESZ_QL", u"Load this game? Progress since the last save will be lost."},
        {"FESZ_QO", u"Overwrite this saved game?"},
        {"FESZ_QD", u"Delete this saved game?"},
        {"FES_SSC", u"The game was saved."},
        {"FES_SVF", u"The game could not be saved."},
        {"FES_LCE", u"The saved game could not be loaded."},
        {"FEC_KEY", u"Keyboard controls"},
        {"FEC_ADJ", u"Arrange touch controls"},
        {"FEC_TOU", u"Touch steering"},
        {"FEC_STE", u"Steering"},
        {"MOB_ACC", u"Tilt steering"},
        {"FEC_ILU", u"Invert look"},
        {"MOB_JYX", u"Stick sensitivity across"},
        {"MOB_JYY", u"Stick sensitivity up and down"},
        {"MOB_MSX", u"Mouse sensitivity across"},
        {"MOB_MSY", u"Mouse sensitivity up and down"},
        {"MOB_BIK", u"Bike controls"},
        {"MOB_ANA", u"Analogue steering"},
        {"MOB_ATC", u"Camera follows"},
        {"MOB_RTD", u"Restore defaults"},
        {"FEM_OFF", u"Off"},
        {"FEM_ON", u"On"},
        {"FET_ALG", u"Analogue"},
        {"FET_DIG", u"Digital"},
        {"FET_FLI", u"Flick"},
        {"FEG_LIG", u"Light"},
        {"FEG_HEA", u"Heavy"},
        {"MOB_CLA", u"Classic"},
        {"MOB_ADA", u"Adaptive"},
        // The statistics page's categories.
        {"FES_PLA", u"Player"},
        {"FES_MON", u"Money"},
        {"FES_WEA", u"Weapons"},
        {"FES_CRI", u"Crimes"},
        {"FES_GAN", u"Gangs"},
        {"FES_ACH", u"Achievements"},
        {"FES_MIS", u"Missions"},
        {"FES_MSC", u"Miscellaneous"},
        // The end credits' opening lines.
        {"CRED000", u"SAMPLE CITY"},
        {"CRED001", u"Made by"},
        {"CRED002", u"The sample world's makers"},
        {"CRED003", u"Design"},
        {"CRED004", u"A made-up designer"},
        {"CRED005", u"Programming"},
        {"CRED006", u"A made-up programmer"},
        {"CRED007", u"Another made-up programmer"},
        {"CRED008", u"Art"},
        {"CRED009", u"A made-up artist"},
        // The keyboard controls page: actions, their explanations, the tabs and the key names.
        {"MOB_KMP", u"Forward"},
        {"MOB_X57", u"Walk or run forward."},
        {"MOB_KML", u"Left"},
        {"MOB_X55", u"Move to the left."},
        {"MOB_KMB", u"Back"},
        {"MOB_X58", u"Move backwards."},
        {"MOB_KMR", u"Right"},
        {"MOB_X56", u"Move to the right."},
        {"MOB_KAT", u"Attack"},
        {"MOB_X00", u"Fire the weapon in hand, or punch."},
        {"MOB_KEC", u"Enter or leave a vehicle"},
        {"MOB_X01", u"Get into the nearest vehicle."},
        {"MOB_KSP", u"Sprint"},
        {"MOB_X02", u"Run faster while the key is held."},
        {"MOB_KJU", u"Jump"},
        {"MOB_X03", u"Jump or climb."},
        {"MOB_KPW", u"Previous weapon"},
        {"MOB_X04", u"Take the previous weapon."},
        {"MOB_KNW", u"Next weapon"},
        {"MOB_X05", u"Take the next weapon."},
        {"MOB_KCR", u"Crouch"},
        {"MOB_X06", u"Crouch or stand up."},
        {"MOB_KCC", u"Camera closer"},
        {"MOB_X07", u"Bring the camera closer."},
        {"MOB_KCF", u"Camera farther"},
        {"MOB_X08", u"Move the camera farther away."},
        {"MOB_KST", u"Statistics"},
        {"MOB_X09", u"Show health, armour and money."},
        {"MOB_KLB", u"Look behind"},
        {"MOB_X10", u"Look behind you while held."},
        {"MOB_KTA", u"Target"},
        {"MOB_X11", u"Aim at the nearest target, or stop aiming."},
        {"MOB_KZI", u"Zoom in"},
        {"MOB_X12", u"Zoom in while aiming."},
        {"MOB_KZO", u"Zoom out"},
        {"MOB_X13", u"Zoom out while aiming."},
        {"MOB_KPH", u"Phone and actions"},
        {"MOB_X14", u"Answer the phone, buy, swap weapons or drop an item."},
        {"MOB_KMS", u"Start or cancel a mission"},
        {"MOB_X15", u"Start the mission at a marker, or cancel it."},
        {"MOB_KGR", u"Recruit"},
        {"MOB_X19", u"Recruit a gang member, or tell them to follow."},
        {"MOB_KGI", u"Dismiss"},
        {"MOB_X20", u"Dismiss gang members, or tell them to stay."},
        {"MOB_KAC", u"Accelerate"},
        {"MOB_X61", u"Drive forward."},
        {"MOB_KSL", u"Steer left"},
        {"MOB_X59", u"Turn to the left."},
        {"MOB_KBR", u"Brake and reverse"},
        {"MOB_X62", u"Brake; keep holding to reverse."},
        {"MOB_KSR", u"Steer right"},
        {"MOB_X60", u"Turn to the right."},
        {"MOB_X25", u"Get out of the vehicle."},
        {"MOB_X26", u"Bring the camera closer."},
        {"MOB_X27", u"Move the camera farther away."},
        {"MOB_KRP", u"Previous station"},
        {"MOB_X28", u"Tune the radio to the previous station."},
        {"MOB_KRN", u"Next station"},
        {"MOB_X29", u"Tune the radio to the next station."},
        {"MOB_X30", u"Show health, armour and money."},
        {"MOB_KHB", u"Handbrake"},
        {"MOB_X31", u"Lock the rear wheels."},
        {"MOB_KHN", u"Horn"},
        {"MOB_X32", u"Sound the horn or the siren."},
        {"MOB_KLL", u"Look left"},
        {"MOB_X33", u"Look to the left while held."},
        {"MOB_KLR", u"Look right"},
        {"MOB_X34", u"Look to the right while held."},
        {"MOB_KVB", u"Look behind"},
        {"MOB_X35", u"Look behind the vehicle while held."},
        {"MOB_KEQ", u"Hydraulics"},
        {"MOB_X36", u"Raise and lower the suspension."},
        {"MOB_KVM", u"Vehicle mission"},
        {"MOB_X37", u"Start or cancel the vehicle's own mission."},
        {"MOB_KFA", u"Ascend"},
        {"MOB_X38", u"Climb in an aircraft."},
        {"MOB_KFD", u"Descend"},
        {"MOB_X39", u"Sink in an aircraft."},
        {"MOB_KFP", u"Primary fire"},
        {"MOB_X40", u"Fire the aircraft's main weapon."},
        {"MOB_KFS", u"Secondary fire"},
        {"MOB_X41", u"Fire the aircraft's second weapon."},
        {"MOB_KNI", u"Nitro"},
        {"MOB_X44", u"Fire the nitro."},
        {"MOB_KLH", u"Lock hydraulics"},
        {"MOB_X45", u"Hold the suspension where it is."},
        {"MOB_KCU", u"Crane up"},
        {"MOB_X47", u"Raise the crane or the magnet."},
        {"MOB_KCD", u"Crane down"},
        {"MOB_X48", u"Lower the crane or the magnet."},
        {"MOB_KDC", u"Crane drop"},
        {"MOB_X49", u"Let go of the load."},
        {"MOB_KPL", u"Turn left"},
        {"MOB_X63", u"Turn an aircraft to the left."},
        {"MOB_KPR", u"Turn right"},
        {"MOB_X64", u"Turn an aircraft to the right."},
        {"MOB_KPU", u"Nose up"},
        {"MOB_X65", u"Pull an aircraft's nose up."},
        {"MOB_KPD", u"Nose down"},
        {"MOB_X66", u"Push an aircraft's nose down."},
        {"MOB_X98", u"Some keys are used by more than one action."},
        {"MOB_X99", u"!"},
        {"MOB_DLG", u"Press a key or a mouse button, or turn the wheel, for this action."},
        {"MOB_ESC", u"Esc cancels."},
        {"HUD_FOT", u"ON FOOT"},
        {"HUD_VEH", u"VEHICLE"},
        {"HUD_DEF", u"DEFAULTS"},
        {"KEY_ESC", u"Esc"},
        {"KEY_F1", u"F1"},
        {"KEY_F2", u"F2"},
        {"KEY_F3", u"F3"},
        {"KEY_F4", u"F4"},
        {"KEY_F5", u"F5"},
        {"KEY_F6", u"F6"},
        {"KEY_F7", u"F7"},
        {"KEY_F8", u"F8"},
        {"KEY_F9", u"F9"},
        {"KEY_F10", u"F10"},
        {"KEY_F11", u"F11"},
        {"KEY_F12", u"F12"},
        {"KEY_TLD", u"Tilde"},
        {"KEY_0", u"0"},
        {"KEY_1", u"1"},
        {"KEY_2", u"2"},
        {"KEY_3", u"3"},
        {"KEY_4", u"4"},
        {"KEY_5", u"5"},
        {"KEY_6", u"6"},
        {"KEY_7", u"7"},
        {"KEY_8", u"8"},
        {"KEY_9", u"9"},
        {"KEY_MNS", u"-"},
        {"KEY_EQS", u"="},
        {"KEY_BSP", u"Backspace"},
        {"KEY_TAB", u"Tab"},
        {"KEY_Q", u"Q"},
        {"KEY_W", u"W"},
        {"KEY_E", u"E"},
        {"KEY_R", u"R"},
        {"KEY_T", u"T"},
        {"KEY_Y", u"Y"},
        {"KEY_U", u"U"},
        {"KEY_I", u"I"},
        {"KEY_O", u"O"},
        {"KEY_P", u"P"},
        {"KEY_LBK", u"["},
        {"KEY_RBK", u"]"},
        {"KEY_BSH", u"\\"},
        {"KEY_CPL", u"Caps Lock"},
        {"KEY_A", u"A"},
        {"KEY_S", u"S"},
        {"KEY_D", u"D"},
        {"KEY_F", u"F"},
        {"KEY_G", u"G"},
        {"KEY_H", u"H"},
        {"KEY_J", u"J"},
        {"KEY_K", u"K"},
        {"KEY_L", u"L"},
        {"KEY_SEM", u";"},
        {"KEY_APO", u"'"},
        {"KEY_ETR", u"Enter"},
        {"KEY_LSH", u"Left Shift"},
        {"KEY_Z", u"Z"},
        {"KEY_X", u"X"},
        {"KEY_C", u"C"},
        {"KEY_V", u"V"},
        {"KEY_B", u"B"},
        {"KEY_N", u"N"},
        {"KEY_M", u"M"},
        {"KEY_CMA", u","},
        {"KEY_PER", u"."},
        {"KEY_FSL", u"/"},
        {"KEY_RSH", u"Right Shift"},
        {"KEY_LCT", u"Left Ctrl"},
        {"KEY_LAL", u"Left Alt"},
        {"KEY_SPC", u"Space"},
        {"KEY_RAL", u"Right Alt"},
        {"KEY_RCT", u"Right Ctrl"},
        {"KEY_PSC", u"Print Screen"},
        {"KEY_PAU", u"Pause"},
        {"KEY_INS", u"Insert"},
        {"KEY_DEL", u"Delete"},
        {"KEY_HOM", u"Home"},
        {"KEY_END", u"End"},
        {"KEY_PUP", u"Page Up"},
        {"KEY_PDN", u"Page Down"},
        {"KEY_ARU", u"Up"},
        {"KEY_ARD", u"Down"},
        {"KEY_ARL", u"Left"},
        {"KEY_ARR", u"Right"},
        {"KEY_DIV", u"Num /"},
        {"KEY_MUL", u"Num *"},
        {"KEY_MIN", u"Num -"},
        {"KEY_NM7", u"Num 7"},
        {"KEY_NM8", u"Num 8"},
        {"KEY_NM9", u"Num 9"},
        {"KEY_PLS", u"Num +"},
        {"KEY_NM4", u"Num 4"},
        {"KEY_NM5", u"Num 5"},
        {"KEY_NM6", u"Num 6"},
        {"KEY_NM1", u"Num 1"},
        {"KEY_NM2", u"Num 2"},
        {"KEY_NM3", u"Num 3"},
        {"KEY_NM0", u"Num 0"},
        {"KEY_NPR", u"Num ."},
        {"KEY_LMB", u"Left mouse"},
        {"KEY_RMB", u"Right mouse"},
        {"KEY_MMB", u"Middle mouse"},
        {"KEY_WFD", u"Wheel forward"},
        {"KEY_WBD", u"Wheel back"},
        {"KEY_UNK", u"None"},
        // The option pages.
        {"MOB_TRA", u"Traffic"},
        {"FEG_CLA", u"Normal"},
        {"MOB_TAR", u"Targeting"},
        {"MOB_LOCK", u"Lock on"},
        {"MOB_FREE", u"Free aim"},
        {"MOB_CAM", u"Camera height"},
        {"MOB_LOW", u"Low"},
        {"MOB_HIG", u"High"},
        {"MOB_SCI", u"Sign in"},
        {"MOB_SCO", u"Account"},
        {"FED_BRI", u"Brightness"},
        {"MOB_SUB", u"Subtitles"},
        {"FEA_SFX", u"Effects volume"},
        {"FEA_MUS", u"Music volume"},
        {"FEA_ART", u"Auto retune"},
        {"FEA_RSS", u"Radio station"},
        {"FEA_R0", u"Station 1"},
        {"FEA_R1", u"Station 2"},
        {"FEA_R2", u"Station 3"},
        {"FEA_R3", u"Station 4"},
        {"FEA_R4", u"Station 5"},
        {"FEA_R5", u"Station 6"},
        {"FEA_R6", u"Station 7"},
        {"FEA_R7", u"Station 8"},
        {"FEA_R8", u"Station 9"},
        {"FEA_R9", u"Station 10"},
        {"FEA_R10", u"Station 11"},
        {"FEA_MP3", u"My music"},
        {"FEA_NON", u"Radio off"},
        {"MOB_CSH", u"Tap a logo to choose its station."},
        {"FEL_ENG", u"English"},
        {"FEL_FRE", u"French"},
        {"FEL_ITA", u"Italian"},
        {"FEL_GER", u"German"},
        {"FEL_SPA", u"Spanish"},
        {"FEL_JPN", u"Japanese"},
        {"FEL_RUS", u"Russian"},
        // The sample mission: its title, its steps and its pass.
        {kSampleMissionTitle, u"THE SAMPLE JOB"},
        {kSampleMissionGoText, u"Go to the spot marked on the radar."},
        {kSampleMissionWeaponText, u"Pick up the weapon near the start."},
        {kSampleMissionCarText, u"Destroy the parked car."},
        {kSampleMissionPassedText, u"MISSION PASSED! $~1~"},
        {kSampleMissionFailedText, u"MISSION FAILED!"},
    };
}

std::vector<std::pair<std::string, std::string>> SampleShellTexts()
{
    return {
        {"LegalText1", "A sample world made for testing this game."},
        {"LegalText2", "Every model, picture and text in it is generated."},
        {"LegalText3", "Places and people in it are made up."},
        {"AccoundLinkingSucceededTitleKey", "Accounts linked"},
        {"AccoundLinkingSucceededDescriptionKey", "Your accounts are now linked."},
        {"AccoundLinkingFailedTitleKey", "Linking failed"},
        {"AccoundLinkingFailedDescriptionKey", "Your accounts could not be linked. Please try again later."},
        // Sign-in.
        {"SignInSubTitle1Key", "Sign in"},
        {"SignInSubTitle2Key", "New here?"},
        {"SignInDescriptionKey", "Sign in to keep your progress with your account."},
        {"SignInDescription2Key", "Or play offline and sign in later."},
        {"SignInEmailKey", "E-mail"},
        {"SignInPasswordKey", "Password"},
        {"SignInRememberDetailsKey", "Remember me"},
        {"SignInSignInButtonKey", "Sign in"},
        {"SignInSignOutButtonKey", "Sign up"},
        {"SignInOfflineButtonKey", "Play offline"},
        {"SignInForgotPasswordKey", "Forgot your password?"},
        {"SignInSettingsKey", "Settings"},
        {"SignInToUseApp", "Sign in to use this."},
        {"SignInFailed", "Sign-in failed"},
        {"EnterEmailKey", "Enter your e-mail"},
        {"EnterPasswordKey", "Enter your password"},
        {"NoEmailOrPasswordEnteredKey", "Please enter your e-mail and password."},
        {"NoEmailEnteredKey", "Please enter your e-mail."},
        {"NoPasswordEnteredKey", "Please enter your password."},
        {"AppOutOfDateKey", "Update needed"},
        {"AppOutOfDateDescriptionKey", "A newer version of the game is needed to sign in."},
        // Password recovery.
        {"ForgotPasswordKey", "Forgot your password"},
        {"SignInForgotPasswordDesKey", "Enter your e-mail and we will send you a link to reset your password."},
        {"ResetKey", "Reset"},
        {"PasswordRequestFailedKey", "Request failed"},
        {"PasswordRequestSentKey", "Request sent"},
        {"PasswordRequestSentDesKey", "Check your e-mail for the link to reset your password."},
        // Date of birth.
        {"DOBTitleKey", "Date of birth"},
        {"DOBSubTitleKey", "Enter your date of birth and country."},
        {"DOBCountriesKey", "Country"},
        {"DOBDayKey", "DD"},
        {"DOBMonthKey", "MM"},
        {"DOBYearKey", "YYYY"},
        {"DOBSubmitButtonKey", "Next"},
        {"FailedToGetCountriesTitle", "No country list"},
        {"FailedToGetCountriesDescription", "The list of countries could not be fetched."},
        // Creating an account.
        {"SignUpTitleKey", "Create an account"},
        {"SignUpSubTitleKey", "Choose your details."},
        {"SignUpNicknameKey", "Nickname"},
        {"SignUpEmailKey", "E-mail"},
        {"SignUpPasswordKey", "Password"},
        {"SignUpConfirmPasswordKey", "Confirm password"},
        {"SignSubmitKey", "Submit"},
        {"NewLetterDescriptionKey", "Send me news by e-mail."},
        {"EnterChoseNicknameKey", "Choose a nickname"},
        {"EnterChosenEmailKey", "Enter your e-mail"},
        {"EnterChosenPasswordKey", "Choose a password"},
        {"FieldsAreEmptyKey", "Please fill in every field."},
        {"CreatingAccountKey", "Creating account"},
        {"CreatingAccountPleaseWaitKey", "Please wait."},
        {"FailedCreatingAccountKey", "The account could not be created"},
        {"SignUpFailed", "Sign-up failed"},
        {"SignUpSuccessful", "Your account is ready."},
        // Policies.
        {"PoliciesTitleKey", "Our policies"},
        {"PoliciesSubTitleKey", "Please read and accept them to go on."},
        {"PoliciesPrivacyKey", "Privacy policy"},
        {"PoliciesTOSKey", "Terms of service"},
        {"PoliciesAgreeKey", "I agree"},
        {"PoliciesConfirmKey", "I have read the policies."},
        {"PrivacyTitleKey", "Privacy policy"},
        {"PrivacySubTitleKey", "How your data is used."},
        {"PrivacyCloseKey", "Close"},
        {"TOSTitleKey", "Terms of service"},
        {"TOSSubTitleKey", "The rules of the service."},
        {"TOSCloseKey", "Close"},
        {"EULASubTitleKey", "Licence agreement"},
        {"FailedToRetrieveLegalDocKey", "Document not available"},
        // Settings and linked accounts.
        {"OnSettingsKey", "ON"},
        {"OFFSettingsKey", "OFF"},
        {"XBOXSettingsKey", "Console account"},
        {"PSNSettingsKey", "Other console account"},
        {"PCSettingsKey", "Computer account"},
        {"PlatformSelectionKey", "Link an account"},
        {"PlatformSelectDescriptionKey", "Choose the account to link."},
        // Connection and errors.
        {"WIFIDown", "No connection. Please check your network and try again."},
        {"DCFromKinhallKey", "Signed out"},
        {"AccountInUseDescriptionKey", "Your account was signed in elsewhere."},
        {"PresenceFailure", "The connection to the service was lost."},
        {"ConnectionFailure", "Connection failed"},
        {"InvalidLoginDetails", "The e-mail or password is wrong."},
        {"FailedLegalDocs", "The documents could not be fetched."},
        {"AccountNicknameExists", "That nickname is taken."},
        {"AccountEmailExists", "That e-mail already has an account."},
        {"NoAccount", "There is no account with that e-mail."},
        {"IncorrectEmail", "That e-mail is not valid."},
        {"DateUnacceptable", "That date is not valid."},
        {"TooYoungForCountry", "You are too young to make an account in your country."},
        {"NickNameTooShort", "That nickname is too short."},
        {"PasswordIncorrectLength", "The password's length is not allowed."},
        {"NicknameProfanity", "That nickname is not allowed."},
        {"IncorrectPassword", "The password is wrong."},
        {"TooManyEmailsInPeriod", "Too many e-mails were sent. Please try later."},
        {"InvalidArgEmail", "That e-mail is not valid."},
        {"PlatInUse", "That account is already linked."},
        {"FailedProfaneWord", "That word is not allowed."},
        {"InvalidArgumentDOB", "That date of birth is not valid."},
        {"InvalidArgNickname", "That nickname is not valid."},
        {"FailedLinkAccountInfo", "The account details could not be fetched."},
        {"TooManyRequests", "Too many requests. Please try later."},
        {"InvalidArgPassword", "That password is not valid."},
        {"UnknownError", "Something went wrong. Please try again."},
        // The account service as the player meets it: the buttons of its boxes.
        {"AlertAcceptKey", "OK"},
        {"AlertCancelKey", "Cancel"},
    };
}

std::vector<std::string> SampleShadowTextures()
{
    return {"shad_car",     "shad_ped",      "shad_heli",      "shad_bike",      "shad_rcbaron",
            "shad_exp",     "headlight",     "headlight1",     "bloodpool_64",   "handman",
            "wincrack_32",  "lamp_shad_64",  "shad_car_dark",  "shad_ped_dark",  "shad_heli_dark",
            "shad_bike_dark", "shad_rcbaron_dark", "lamp_shad_64_dark"};
}

std::vector<std::string> SampleHudSprites()
{
    std::vector<std::string> names = {"fist", "siteM16", "siterocket", "radardisc", "radarRingPlane", "skipicon"};
    for (const char* icon : CRadarMap::iconNames)
        if (icon)
            names.push_back(icon);
    names.push_back("target256");
    return names;
}

std::vector<uint8_t> SampleHudSpritePixels(const std::string& name) { return HudSpritePixels(name); }

uint32_t SampleRadarTileSize(int32_t tile)
{
    // The ground spans -200..200 on both axes: the tiles of columns 5 and 6 and rows 5 and 6.
    const int32_t column = tile % 12, row = tile / 12;
    return column >= 5 && column <= 6 && row >= 5 && row <= 6 ? kSampleRadarTileSize : kSampleRadarSeaSize;
}

std::vector<uint8_t> SampleRadarTilePixels(int32_t tile, uint64_t seed)
{
    const uint32_t size = SampleRadarTileSize(tile);
    const int32_t column = tile % 12, row = tile / 12;
    const float ground = kSampleTileSize * kSampleTilesPerSide * 0.5f;
    const std::vector<SampleInstance> instances = SampleWorldInstances(seed);
    const std::vector<SampleModel>& models = SampleWorldModels();
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
    for (uint32_t py = 0; py < size; py++)
        for (uint32_t px = 0; px < size; px++) {
            // Rows run from the tile's north edge southwards.
            const float x = 500.0f * static_cast<float>(column) - 3000.0f + (static_cast<float>(px) + 0.5f) * 500.0f / static_cast<float>(size);
            const float y = 3000.0f - 500.0f * static_cast<float>(row) - (static_cast<float>(py) + 0.5f) * 500.0f / static_cast<float>(size);
            const uint8_t* colour = kSampleRadarSea;
            if (std::fabs(x) < ground && std::fabs(y) < ground) {
                colour = kSampleRadarGrass;
                for (const SampleStreetPiece& piece : SampleStreetPieces()) {
                    const float dx = std::fabs(x - piece.x), dy = std::fabs(y - piece.y);
                    if (dx > piece.model.halfX || dy > piece.model.halfY)
                        continue;
                    const float across = piece.junction ? std::min(dx, dy) : piece.alongX ? dy : dx;
                    colour = across <= kSampleRoadHalfWidth ? kSampleRadarRoad : kSampleRadarPavement;
                }
                for (const SampleInstance& in : instances) {
                    if (in.model == 0)
                        continue;
                    const SampleModel& m = models[static_cast<size_t>(in.model)];
                    const float h = in.headingDegrees * kPi / 180.0f;
                    const float dx = x - in.x, dy = y - in.y;
                    const float lx = dx * std::cos(h) + dy * std::sin(h), ly = -dx * std::sin(h) + dy * std::cos(h);
                    if (std::fabs(lx) <= m.halfX && std::fabs(ly) <= m.halfY)
                        colour = kSampleRadarBuilding;
                }
            }
            uint8_t* p = &pixels[(static_cast<size_t>(py) * size + px) * 4];
            p[0] = colour[0];
            p[1] = colour[1];
            p[2] = colour[2];
            p[3] = 255;
        }
    return pixels;
}

const std::vector<SampleModel>& SampleWorldModels()
{
    static const std::vector<SampleModel> models = {
        {4000, "smp_ground", kSampleTileSize * 0.5f, kSampleTileSize * 0.5f, 0.0f},
        {4001, "smp_tower_a", 10.0f, 8.0f, 36.0f},
        {4002, "smp_tower_b", 7.0f, 7.0f, 24.0f},
        {4003, "smp_tower_c", 12.0f, 9.0f, 18.0f},
        {4004, "smp_block", 4.0f, 7.0f, 30.0f},
    };
    return models;
}

std::string SampleTrackText()
{
    const float y = kSampleStreetY - kSampleTrackSide, h = kSampleTrackHalfLength;
    std::vector<TrackNodeLine> nodes = StraightTrackLoop(-h, y, h, y, 0.0f, 10.0f, 2.0f * kSampleTrackSide);
    nodes[nodes.size() / 4].station = 1;
    return TrackFile(nodes, false);
}

const std::vector<SampleStreetPiece>& SampleStreetPieces()
{
    // The streets run 4 m past their end nodes (east-west from x = -172 to 178, north-south from y = -165 to 160).
    constexpr float kWest = -176.0f, kEast = 182.0f, kSouth = -169.0f, kNorth = 164.0f;
    constexpr float p = kSamplePavementOuter, x = kSampleStreetX, y = kSampleStreetY;
    static const std::vector<SampleStreetPiece> pieces = {
        {{4010, "smp_street_w", (x - p - kWest) * 0.5f, p, 0.0f}, (kWest + x - p) * 0.5f, y, true, false},
        {{4011, "smp_street_e", (kEast - x - p) * 0.5f, p, 0.0f}, (x + p + kEast) * 0.5f, y, true, false},
        {{4012, "smp_street_s", p, (y - p - kSouth) * 0.5f, 0.0f}, x, (kSouth + y - p) * 0.5f, false, false},
        {{4013, "smp_street_n", p, (kNorth - y - p) * 0.5f, 0.0f}, x, (y + p + kNorth) * 0.5f, false, false},
        {{4014, "smp_junction", p, p, 0.0f}, x, y, true, true},
    };
    return pieces;
}

std::vector<SampleInstance> SampleWorldInstances(uint64_t seed)
{
    std::vector<SampleInstance> out;
    const float first = -kSampleTileSize * (kSampleTilesPerSide - 1) * 0.5f;
    for (int y = 0; y < kSampleTilesPerSide; y++)
        for (int x = 0; x < kSampleTilesPerSide; x++)
            out.push_back({0, first + x * kSampleTileSize, first + y * kSampleTileSize, 0.0f, 0.0f});
    // The first tower stands straight ahead of the start, looking north; the rest are scattered around it.
    SeededRng rng(seed);
    out.push_back({1, 0.0f, 0.0f, 0.0f, 0.0f});
    const float ring[][2] = {{-45, 30}, {50, 35}, {-60, -70}, {65, -60}, {5, 90}, {-95, -5}};
    for (int i = 0; i < 6; i++) {
        const int model = 1 + rng.Range(0, 2);
        const float jx = rng.Float(-6, 6), jy = rng.Float(-6, 6);
        out.push_back({model, ring[i][0] + jx, ring[i][1] + jy, 0.0f, static_cast<float>(rng.Range(0, 3) * 90)});
    }
    // Two blocks between the start and the first tower: one turned by a heading only, one leaning back.
    out.push_back({4, 0.0f, -35.0f, 0.0f, 30.0f});
    out.push_back({4, 15.0f, -28.0f, kTiltLift, 0.0f, 20.0f});
    return out;
}

void SampleInstanceQuaternion(const SampleInstance& in, float out[4])
{
    // The rotation is heading about z after tilt about x; a placement line carries its inverse.
    const float h = in.headingDegrees * kPi / 360.0f, t = in.tiltDegrees * kPi / 360.0f;
    const float hs = std::sin(h), hc = std::cos(h), ts = std::sin(t), tc = std::cos(t);
    // + 0.0f: no negative zeros in the text.
    out[0] = -(hc * ts) + 0.0f;
    out[1] = -(hs * ts) + 0.0f;
    out[2] = -(hs * tc) + 0.0f;
    out[3] = hc * tc;
}

std::vector<uint8_t> SampleTexturePixels(const std::string& name, uint32_t width, uint32_t height, uint64_t seed)
{
    uint64_t nameSeed = seed;
    for (char c : name)
        nameSeed = nameSeed * 131 + static_cast<uint8_t>(c);
    SeededRng rng(nameSeed);
    std::vector<uint8_t> p(static_cast<size_t>(width) * height * 4);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) {
            uint8_t* px = &p[(static_cast<size_t>(y) * width + x) * 4];
            const int noise = rng.Range(-14, 14);
            int r, g, b;
            if (name == "smp_grass") {
                r = 70; g = 130; b = 50;
            } else if (name == kSampleRoadTexture) {
                // Dark tarmac; a white dash down the middle for the first half of each repeat.
                const bool dash = x * 2 >= width - width / 16 && x * 2 < width + width / 16 && y < height / 2;
                r = g = b = dash ? 225 : 62;
            } else if (name == kSamplePavementTexture) {
                // Light slabs with darker joints.
                const bool joint = x % (width / 2) == 0 || y % (height / 2) == 0;
                r = g = b = joint ? 120 : 170;
            } else if (name == "smp_roof") {
                r = g = b = 95;
            } else {
                // Walls: a base colour with a grid of windows.
                int base[3] = {175, 160, 140};
                if (name == "smp_wall_b") { base[0] = 150; base[1] = 80; base[2] = 65; }
                if (name == "smp_wall_c") { base[0] = 200; base[1] = 200; base[2] = 190; }
                if (name == "smp_wall_d") { base[0] = 230; base[1] = 110; base[2] = 20; }
                const uint32_t cx = x % 16, cy = y % 16;
                const bool window = name != "smp_wall_d" && cx >= 4 && cx < 12 && cy >= 5 && cy < 12;
                r = window ? 50 : base[0];
                g = window ? 70 : base[1];
                b = window ? 95 : base[2];
            }
            px[0] = static_cast<uint8_t>(std::clamp(r + noise, 0, 255));
            px[1] = static_cast<uint8_t>(std::clamp(g + noise, 0, 255));
            px[2] = static_cast<uint8_t>(std::clamp(b + noise, 0, 255));
            px[3] = 255;
        }
    return p;
}

RoadNetworkWriter SampleWorldRoads()
{
    RoadNetworkWriter roads;
    constexpr float kStep = 25.0f;
    constexpr float kSide = kSampleFootpathSide;
    auto street = [&](bool eastWest, const std::vector<float>& along, const std::vector<int32_t>& shared) {
        std::vector<int32_t> nodes;
        for (size_t i = 0; i < along.size(); ++i) {
            int32_t n = shared[i];
            if (n < 0) {
                n = eastWest ? roads.AddCarNode(along[i], kSampleStreetY, 0.0f)
                             : roads.AddCarNode(kSampleStreetX, along[i], 0.0f);
                roads.Node(n).width = 48;
            }
            if (!nodes.empty())
                roads.Connect(nodes.back(), n, static_cast<uint8_t>(kStep), 0,
                              roads.AddNavLink(nodes.back(), n, 1, 1));
            nodes.push_back(n);
        }
        return nodes;
    };
    // Both streets stay on the ground tiles; they meet at the east-west street's node 8 and the north-south
    // street's node 9.
    std::vector<float> xs, ys;
    for (int32_t k = 0; k < 15; ++k)
        xs.push_back(kSampleStreetX + kStep * static_cast<float>(k - 8));
    for (int32_t k = 0; k < 14; ++k)
        ys.push_back(kSampleStreetY + kStep * static_cast<float>(k - 9));
    const std::vector<int32_t> eastWest = street(true, xs, std::vector<int32_t>(xs.size(), -1));
    std::vector<int32_t> shared(ys.size(), -1);
    shared[9] = eastWest[8];
    street(false, ys, shared);

    // The four corners of the junction's footpaths, joined by crossings over each street.
    const float cx[2] = {kSampleStreetX - kSide, kSampleStreetX + kSide};
    const float cy[2] = {kSampleStreetY - kSide, kSampleStreetY + kSide};
    int32_t corner[2][2];
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t j = 0; j < 2; ++j)
            corner[i][j] = roads.AddPedNode(cx[i], cy[j], 0.0f);
    for (int32_t j = 0; j < 2; ++j)
        roads.Connect(corner[0][j], corner[1][j], static_cast<uint8_t>(2 * kSide), kRoadLinkCrossing);
    for (int32_t i = 0; i < 2; ++i)
        roads.Connect(corner[i][0], corner[i][1], static_cast<uint8_t>(2 * kSide), kRoadLinkCrossing);
    // Each footpath runs from a corner out to the end of its street.
    auto path = [&](int32_t from, bool eastWest, float fixed, const std::vector<float>& along) {
        int32_t last = from;
        for (float a : along) {
            const float x = eastWest ? a : fixed, y = eastWest ? fixed : a;
            const int32_t n = roads.AddPedNode(x, y, 0.0f);
            const float px = roads.Node(last).x, py = roads.Node(last).y;
            const float cost = std::sqrt((x - px) * (x - px) + (y - py) * (y - py));
            roads.Connect(last, n, static_cast<uint8_t>(cost));
            last = n;
        }
    };
    std::vector<float> west, east, south, north;
    for (float x : xs)
        (x < kSampleStreetX ? west : east).push_back(x);
    for (float y : ys)
        (y < kSampleStreetY ? south : north).push_back(y);
    std::reverse(west.begin(), west.end());
    std::reverse(south.begin(), south.end());
    east.erase(east.begin());     // the junction itself
    north.erase(north.begin());
    for (int32_t j = 0; j < 2; ++j) {
        path(corner[0][j], true, cy[j], west);
        path(corner[1][j], true, cy[j], east);
    }
    for (int32_t i = 0; i < 2; ++i) {
        path(corner[i][0], false, cx[i], south);
        path(corner[i][1], false, cx[i], north);
    }
    return roads;
}

std::vector<std::string> SampleWidgetTextures()
{
    return {"hud_car", "punch", "accelerate", "brake", "handbrake", "hud_left", "hud_right", "horn",
            "hud_Cellphone", "Gift", "kiss", "shoot", "fadeinbox", "menu_up", "menu_down", "menu_back",
            "crane_release", "drop_item", "leftshoot", "cam-toggle", "hud_lockon", "hud_rockets", "hud_detonator",
            "hud_tank_left", "hud_tank_right", "hud_buy", "hud_swapgun", "hud_nitro", "hud_circle", "hud_crouch",
            "hud_dive", "crane_up", "crane_down", "hud_plus", "hud_minus", "hud_check", "hud_drop_jetpack",
            "StoreBuy", "DialogBox", "StopHand", "hud_magnet", "hud_stinger", "mission_start", "hud_x",
            "hud_parachute", "circle", "hud_analognub", "hud_ticks"};
}

std::vector<std::pair<std::string, std::string>> SampleEmptyTables()
{
    return {{"data/ShopUVs.dat", "; the sample's shop lists show no item icons\n"},
            {"data/melee.dat", "# the sample's fights have no combos\n"},
            {"data/furnitur.dat", "# the sample's interiors have no furniture\n"},
            {"data/procobj.dat", "# no objects grow on the sample's surfaces\n"}};
}

std::vector<std::string> SampleWorldFiles()
{
    std::vector<std::string> files = {"data/DEFAULT.DAT", "data/DEFAULT.IDE",  "data/VRX.DAT",
                                      "data/maps/SAMPLE.IDE", "data/maps/SAMPLE.IPL", "texdb/VRX3.IMG",
                                      "texdb/VRX_INT.IMG", "anim/ped.ifp",
                                      "data/TIMECYC.DAT", "data/colorcycle.dat", "data/POPCYCLE.DAT",
                                      "data/surface.dat", "data/surfinfo.dat", "data/surfaud.dat",
                                      kSampleScriptFile, kSampleStreamedArchiveFile, "data/PEDSTATS.DAT", "data/PEDGRP.DAT",
                                      "data/CARGRP.DAT", "data/HANDLING.CFG", "data/CARCOLS.DAT", "data/GRIDREF.DAT",
                                      "data/AR_STATS.DAT", "data/STATDISP.DAT",
                                      "texdb/PLAYER.IMG", "data/CLOTHES.DAT", "data/water.dat", "models/effects.fxp", "models/effectsPC.txd",
                                      "data/PED.DAT",
                                      "data/decision/PedEvent.txt", kSampleIconFile, "data/TouchDefaultTablet4x3.cfg",
                                      "data/TouchDefaultTabletWidescreen.cfg", "data/TouchDefaultPhone3x2.cfg",
                                      "data/TouchDefaultPhoneWidescreen.cfg", kSampleShellTable,
                                      std::string("en.lproj/") + kSampleShellTable,
                                      "data/shopping.dat", "models/txd/loadscs.txd"};
    for (const auto& [name, comment] : SampleEmptyTables())
        files.push_back(name);
    files.insert(files.begin() + 5, {"data/maps/STREETS.IDE", "data/maps/STREETS.IPL", "data/paths/tracks.dat"});
    for (const auto& [name, body] : SampleDecisionFiles())
        files.push_back("data/decision/allowed/" + name);
    for (const char* db : kDatabases) {
        const std::string base = std::string("texdb/") + db + "/" + db;
        files.push_back(base + ".txt");
        for (int format : kDbFormats) {
            const char* ext[] = {"unc", "dxt", "360", "ps3", "pvr", "etc"};
            files.push_back(base + "." + ext[format] + ".tmb");
            if (format != 0) {
                files.push_back(base + "." + ext[format] + ".dat");
                files.push_back(base + "." + ext[format] + ".toc");
            }
        }
    }
    for (const char* t : kTextures)
        files.push_back(std::string("texdb/vrx3/src/") + t + ".png");
    for (const std::string& t : SampleActorTextures())
        files.push_back("texdb/vrx3/src/" + t + ".png");
    for (const std::string& f : SampleAudioFiles())
        files.push_back(f);
    for (const std::string& f : SampleWeaponFiles())
        files.push_back(f);
    return files;
}

std::vector<uint8_t> SampleCarRecording()
{
    return CarRecordingFile(StraightCarDrive(kSampleRecordingFrames, 500, kSampleStreetX, kSampleRecordingStartY, 1.0f,
                                             kSampleRecordingSpeed));
}

std::vector<uint8_t> SampleStreamedScript()
{
    ScriptCode code;
    code.Label("idle").Wait(1000).Jump("idle");
    return code.RelocatableBytes();
}

namespace {

// The touch widget of the mini-games' dive button.
constexpr int32_t kDiveButtonWidget = 33;

// The sample mission: the title, then each step's brief and blip until the step is done, then the pass, all in the
// outermost call; the death-and-arrest watch returns from it at once when the player dies or is arrested, and the
// mission fails. Then the clean-up, passed or failed.
ScriptCode SampleMission(const SampleScript& script)
{
    ScriptCode m;
    const uint16_t ped = script.playerPedVar, blip = script.stepBlipVar;
    m.Op(273).Int(1);
    m.Call("body");
    m.If(0).Op(274).JumpIfFalse("cleanup");
    // Failed: the message, and the start marker's blip back for another try.
    m.Op(186).ShortText(kSampleMissionFailedText).Int(5000).Int(1);
    const float* marker = kSampleMissionMarker;
    m.Op(394).Float(marker[0]).Float(marker[1]).Float(kSampleGroundHeight).Global(script.startBlipVar);
    m.Label("cleanup");
    m.Op(356).Global(blip);
    m.Op(4).Global(script.onMissionVar).Int(0);
    m.Op(216);
    m.EndThread();

    m.Label("body");
    m.Op(186).ShortText(kSampleMissionTitle).Int(4000).Int(2);
    // Go to the point.
    const float* point = kSampleMissionPoint;
    m.Op(394).Float(point[0]).Float(point[1]).Float(-100.0f).Global(blip);
    m.Op(188).ShortText(kSampleMissionGoText).Int(10000).Int(1);
    m.Label("go").Wait(0).If(0).Op(236).Global(ped).Float(point[0]).Float(point[1]).Float(point[2]).Float(point[2]);
    m.Int(1).JumpIfFalse("go");
    m.Op(356).Global(blip);
    // Pick up the weapon: the blip on the pickup itself, so that a marker stands over it in the world (a point's blip
    // has none) where the player's body hides it on the ground; in the colour of the other steps' blips.
    m.Op(988).Global(script.pickupVar).Global(blip);
    m.Op(357).Global(blip).Int(8);
    m.Op(188).ShortText(kSampleMissionWeaponText).Int(10000).Int(1);
    m.Label("weapon").Wait(0).If(0).Op(1169).Global(ped).Int(kSamplePickupType).JumpIfFalse("weapon");
    m.Op(356).Global(blip);
    // Destroy the parked car.
    m.Op(390).Global(script.carVar).Global(blip);
    m.Op(188).ShortText(kSampleMissionCarText).Int(10000).Int(1);
    m.Label("car").Wait(0).If(0).Op(281).Global(script.carVar).JumpIfFalse("car");
    m.Op(356).Global(blip);
    // Passed: the message with the reward, the money, the tune, the statistics and the flags.
    m.Op(1003);
    m.Op(483).ShortText(kSampleMissionPassedText).Int(kSampleMissionReward).Int(5000).Int(1);
    m.Op(265).Int(0).Int(kSampleMissionReward);
    m.Op(916).Int(1);
    m.Op(792).ShortText(kSampleMissionTitle);
    m.Op(4).Global(script.passedVar).Int(1);
    m.Return();
    return m;
}

} // namespace

SampleScript SampleMainScript(bool testRectangle)
{
    ScriptFile file;
    file.globalBytes = 64;
    const uint32_t streamedSize = static_cast<uint32_t>(SampleStreamedScript().size());
    file.largestStreamedSize = streamedSize;
    file.streamed = {{kSampleStreamedScriptName, 0, streamedSize}};
    file.modelNames.push_back("");
    for (const SampleModel& m : SampleWorldModels())
        file.modelNames.push_back(m.name);
    SampleScript script;
    // The global variables follow segment 1's 8-byte header.
    script.playerVar = 8;
    script.frameVar = 12;
    script.onMissionVar = 24;
    script.passedVar = 28;
    script.playerPedVar = 32;
    script.startBlipVar = 36;
    script.stepBlipVar = 40;
    script.savePointVar = 44;
    script.pickupVar = 48;
    script.firePatchVar = 52;
    file.main.Op(384).Global(script.onMissionVar);
    file.main.Op(192).Int(kSampleScriptHours).Int(0);
    const float* hospital = kSampleHospital;
    file.main.Op(364).Float(hospital[0]).Float(hospital[1]).Float(hospital[2]).Float(hospital[3]).Int(0);
    file.main.Op(83).Int(0).Float(kSampleStart[0]).Float(kSampleStart[1]).Float(kSampleStart[2]);
    file.main.Global(script.playerVar);
    file.main.Op(501).Global(script.playerVar).Global(script.playerPedVar);
    file.main.Op(883);   // the camera behind the player
    // The car a few metres beside the player, its model loaded first.
    script.carVar = 16;
    const int32_t car = SampleCarModel().id;
    file.main.Op(583).Int(car).Op(907);
    file.main.Op(165).Int(car).Float(kSampleCarAt[0]).Float(kSampleCarAt[1]).Float(-100.0f).Global(script.carVar);
    // Painted in the colour no other car is given, so that the car the mission asks for is told from the others.
    file.main.Op(553).Global(script.carVar).Int(kSampleMissionCarColourIndex).Int(1);
    // The pistol's pickup, one that comes back after it is taken: made by the script, so that every new game has it,
    // the first and one started from inside a game alike.
    file.main.Op(531).Int(kSampleWeaponModelId).Int(2).Float(kSamplePickup[0]).Float(kSamplePickup[1])
        .Float(kSamplePickup[2]).Global(script.pickupVar);
    // A fire the script keeps, strength 1, that spreads to nothing, and the ring of its patch.
    script.fireVar = 20;
    file.main.Op(719).Float(kSampleFireAt[0]).Float(kSampleFireAt[1]).Float(kSampleFireAt[2]).Int(0).Int(1);
    file.main.Global(script.fireVar);
    for (int32_t k = 1; k < kSampleFirePatchCount; ++k) {
        const float a = static_cast<float>(k) * 2.0f * kPi / static_cast<float>(kSampleFirePatchCount - 1);
        file.main.Op(719).Float(kSampleFireAt[0] + kSampleFirePatchRadius * std::cos(a))
            .Float(kSampleFireAt[1] + kSampleFirePatchRadius * std::sin(a)).Float(kSampleFireAt[2]).Int(0).Int(1);
        file.main.Global(script.firePatchVar);
    }
    // The mission's start marker on the radar, at the ground's height: the ground below it is not looked up, as it is
    // not there yet on the script's first pass (the blip would stand 20 m up, shown as above the player).
    const float* marker = kSampleMissionMarker;
    file.main.Op(394).Float(marker[0]).Float(marker[1]).Float(kSampleGroundHeight).Global(script.startBlipVar);
    // The draw queues are emptied every frame, so the test's rectangle below is queued afresh each time.
    if (testRectangle)
        file.main.Op(1008).Int(1);
    file.main.Label("loop").Op(8).Global(script.frameVar).Int(1);
    if (testRectangle) {
        file.main.Op(910).Float(kSampleScriptRect[0]).Float(kSampleScriptRect[1]).Float(kSampleScriptRect[2])
            .Float(kSampleScriptRect[3]);
        for (uint8_t c : kSampleScriptRectColour)
            file.main.Int(c);
    }
    // No mini-game here has the dive button (touch widget 33). It answers to the attack binding, so while it exists
    // on foot every release of a keyboard's, mouse's or controller's fire button is a jump: it is taken away, on
    // every pass so that a loaded game loses it too.
    file.main.Op(2667).Int(kDiveButtonWidget);
    // The save point while no mission runs: stepping into it on foot opens the save page; he steps out before it
    // opens again.
    const float* save = kSampleSavePoint;
    file.main.If(0).Op(56).Global(script.onMissionVar).Int(0).JumpIfFalse("saved");
    file.main.If(0).Op(237).Global(script.playerPedVar).Float(save[0]).Float(save[1]).Float(save[2])
        .Float(save[2]).Int(1);
    file.main.JumpIfFalse("outside");
    file.main.If(0).Op(56).Global(script.savePointVar).Int(0).JumpIfFalse("saved");
    file.main.Op(4).Global(script.savePointVar).Int(1);
    // The save page, then, once the menu has closed, the screen faded in: a game loaded from this save carries on
    // here from a covered screen.
    file.main.Op(984);
    file.main.Label("saving").Wait(0);
    file.main.If(0).Op(985).JumpIfFalse("saving");
    file.main.Op(362).Int(kSampleSaveFadeMs).Int(1);
    file.main.Jump("saved");
    file.main.Label("outside").Op(4).Global(script.savePointVar).Int(0);
    file.main.Label("saved");
    // The start marker while the mission is neither running nor passed; standing in it on foot starts the mission.
    file.main.If(0).Op(56).Global(script.onMissionVar).Int(0).JumpIfFalse("idle");
    file.main.If(0).Op(56).Global(script.passedVar).Int(0).JumpIfFalse("idle");
    file.main.If(0).Op(237).Global(script.playerPedVar).Float(marker[0]).Float(marker[1]).Float(marker[2])
        .Float(marker[2]).Int(1);
    file.main.JumpIfFalse("idle");
    file.main.Op(356).Global(script.startBlipVar);
    file.main.Op(4).Global(script.onMissionVar).Int(1);
    file.main.Op(1047).Int(0);
    file.main.Label("idle").Wait(0).Jump("loop").Label("end");
    file.missions.push_back(SampleMission(script));
    ScriptFileLayout layout;
    script.bytes = WriteScriptFile(file, &layout);
    script.loopStart = layout.code + file.main.OffsetOf("loop");
    script.loopEnd = layout.code + file.main.OffsetOf("end");
    return script;
}

namespace {

std::vector<uint8_t> MenuArtPixels(const std::string& name);

// The streamed-script archive: the one script the main script's directory names.
bool WriteStreamedScripts(const std::string& dataFolder)
{
    ArchiveWriter archive;
    archive.Add(std::string(kSampleStreamedScriptName) + ".scm", SampleStreamedScript());
    const std::vector<uint8_t> img = archive.Build();
    return !WriteFile(Join(dataFolder, kSampleStreamedArchiveFile), img.data(), img.size()).empty();
}

// The street pieces' definitions and placements.
template <class WriteText> bool WriteStreets(WriteText& text)
{
    std::vector<std::string> ide = {"# street surfaces: id, name, texture dictionary, draw distance, flags", "objs"};
    std::vector<std::string> ipl = {"# street surfaces: id, name, area, position, rotation, lod", "inst"};
    for (const SampleStreetPiece& piece : SampleStreetPieces()) {
        const SampleModel& m = piece.model;
        ide.push_back(std::to_string(m.id) + ", " + m.name + ", " + kSampleTexDictionary + ", 299, 0");
        ipl.push_back(std::to_string(m.id) + ", " + m.name + ", 0, " + Fmt("%.3f, %.3f, 0.000, ", piece.x, piece.y) +
                      "0, 0, 0, 1, -1");
    }
    ide.push_back("end");
    ipl.push_back("end");
    return text("data/maps/STREETS.IDE", TextLines(ide)) && text("data/maps/STREETS.IPL", TextLines(ipl));
}

// The street pieces' models, then their collision boxes in one file.
void AddStreetsToArchive(ArchiveWriter& archive)
{
    std::vector<uint8_t> collision;
    for (const SampleStreetPiece& piece : SampleStreetPieces()) {
        archive.Add(std::string(piece.model.name) + ".dff", ModelStream(piece.model.name, StreetGeometry(piece)));
        const std::vector<uint8_t> chunk = WriteCollisionChunk(BoxCollision(piece.model, true), 2);
        collision.insert(collision.end(), chunk.begin(), chunk.end());
    }
    archive.Add("streets.col", collision);
}

bool WriteAll(const std::string& dataFolder, uint64_t seed, std::string* error)
{
    auto fail = [&](const std::string& what) {
        if (error)
            *error = what;
        return false;
    };
    auto text = [&](const std::string& rel, const std::string& body) {
        return !WriteFile(Join(dataFolder, rel), body.data(), body.size()).empty();
    };
    const std::vector<SampleModel>& models = SampleWorldModels();
    const std::vector<SampleInstance> instances = SampleWorldInstances(seed);

    // Level lists: the default list has no models of its own; the level names the archive, definitions and
    // placements.
    if (!text("data/DEFAULT.DAT", TextLines({"# default data of the sample world", "IDE DATA\\DEFAULT.IDE"})) ||
        !text("data/DEFAULT.IDE", TextLines({"# no shared objects", "objs", "end"}) + ActorDefinitionsText() +
                                           SampleWeaponDefinitionsText() + SampleMarkerDefinitionsText()) ||
        !text("data/VRX.DAT", TextLines({"# the sample world", std::string("IMG ") + kSampleArchive,
                                         std::string("IMG ") + kSampleStreamedArchive,
                                         "IDE DATA\\MAPS\\SAMPLE.IDE", "IDE DATA\\MAPS\\STREETS.IDE",
                                         "IPL DATA\\MAPS\\SAMPLE.IPL", "IPL DATA\\MAPS\\STREETS.IPL"})))
        return fail("level lists");

    std::vector<std::string> ide = {"# sample world models: id, name, texture dictionary, draw distance, flags", "objs"};
    for (const SampleModel& m : models)
        ide.push_back(std::to_string(m.id) + ", " + m.name + ", " + kSampleTexDictionary + ", 299, 0");
    ide.push_back("end");
    if (!text("data/maps/SAMPLE.IDE", TextLines(ide)))
        return fail("model definitions");

    std::vector<std::string> ipl = {"# sample world placements: id, name, area, position, rotation, lod", "inst"};
    for (const SampleInstance& in : instances) {
        const SampleModel& m = models[static_cast<size_t>(in.model)];
        float q[4];
        SampleInstanceQuaternion(in, q);
        ipl.push_back(std::to_string(m.id) + ", " + m.name + ", 0, " +
                      Fmt("%.3f, %.3f, %.3f, ", in.x, in.y, in.z) + Fmt("%.7f, %.7f, ", q[0], q[1]) +
                      Fmt("%.7f, %.7f, -1", q[2], q[3]));
    }
    ipl.push_back("end");
    // The car parked at the kerb of the north-south street: x, y, z, heading, model, colours (random), flags (made
    // whatever the odds), two chances, two timers.
    ipl.push_back("cars");
    ipl.push_back(Fmt("%.1f, %.1f, %.1f, %.4f, ", kSampleParkedCar[0], kSampleParkedCar[1], kSampleParkedCar[2],
                      kSampleParkedCar[3]) +
                  std::to_string(SampleCarModel().id) + ", -1, -1, 1, 0, 0, 0, 0");
    ipl.push_back("end");
    // The storage garage: eight coordinates, placement flags, type and name.
    ipl.push_back("grge");
    ipl.push_back(Fmt("%.1f %.1f %.1f %.1f ", kSampleGarage[0], kSampleGarage[1], kSampleGarage[2], kSampleGarage[3]) +
                  Fmt("%.1f %.1f %.1f %.1f ", kSampleGarage[4], kSampleGarage[5], kSampleGarage[6], kSampleGarage[7]) +
                  "0 " + std::to_string(kSampleGarageType) + " " + kSampleGarageName);
    ipl.push_back("end");
    // The entry-exit pair: position, rotation, width, depth, height, exit point and heading, area, flags (the door
    // outside links by name), name, extra colours, population kind and hours.
    ipl.push_back("enex");
    for (const float* m : {kSampleDoorInside, kSampleDoorOutside}) {
        const bool outside = m == kSampleDoorOutside;
        ipl.push_back(Fmt("%.1f, %.1f, %.1f, 0, 4, 2, 2, ", m[0], m[1], m[2]) +
                      Fmt("%.1f, %.1f, %.1f, 0, ", m[3], m[4], m[5]) +
                      std::to_string(outside ? 0 : kSampleInteriorArea) + (outside ? ", 4, \"" : ", 0, \"") +
                      kSampleInteriorName + "\", 0, 2, 0, 24");
    }
    ipl.push_back("end");
    // The sound zone of the start: a box around it and the camera behind it (id 8, the start zone's ambient track).
    ipl.push_back("auzo");
    ipl.push_back("SMPSTART, " + std::to_string(kSampleStartZoneId) + ", 1, " +
                  Fmt("%.1f, %.1f, %.1f, ", kSampleStart[0] - 100.0f, kSampleStart[1] - 100.0f, kSampleStart[2] - 50.0f) +
                  Fmt("%.1f, %.1f, %.1f", kSampleStart[0] + 100.0f, kSampleStart[1] + 100.0f, kSampleStart[2] + 150.0f));
    ipl.push_back("end");
    // The stunt jump: take-off box, landing box, camera position and reward.
    ipl.push_back("jump");
    std::string jump;
    for (float v : kSampleJump)
        jump += Fmt("%.1f ", v);
    ipl.push_back(jump + std::to_string(kSampleJumpReward));
    ipl.push_back("end");
    if (!text("data/maps/SAMPLE.IPL", TextLines(ipl)))
        return fail("placements");
    if (!WriteStreets(text))
        return fail("streets");
    if (!text("data/paths/tracks.dat", SampleTrackText()))
        return fail("tracks");

    // The archive: one model stream per model, the texture dictionary and the collision file.
    ArchiveWriter archive;
    for (size_t i = 0; i < models.size(); i++) {
        const SampleModel& m = models[i];
        GeometryRecord g = i == 0 ? GroundGeometry(m.halfX) : TowerGeometry(m, kWallTextures[i - 1]);
        if (i == 1) {
            // The first tower's lamp (geometry extension 0x253F2F8, the model effects).
            EffectChunkWriter lamp;
            lamp.Effect(kSampleLampAt[0], kSampleLampAt[1], kSampleLampAt[2], 0,
                        EffectChunkWriter::SteadyLight(kSampleLampColour[0], kSampleLampColour[1],
                                                       kSampleLampColour[2], 150.0f, 0.6f, 0x60,
                                                       kSampleCoronaTexture));
            const std::vector<uint8_t> entry = ExtensionEntry(kModelEffectsPluginId, lamp.Body());
            g.extension.insert(g.extension.end(), entry.begin(), entry.end());
        }
        archive.Add(std::string(m.name) + ".dff", ModelStream(m.name, g));
    }
    archive.Add(std::string(kSampleTexDictionary) + ".txd", EmptyTexDictionary());
    std::vector<uint8_t> collision;
    for (size_t i = 0; i < models.size(); i++) {
        const std::vector<uint8_t> chunk = WriteCollisionChunk(BoxCollision(models[i], i == 0, i == 0), 2);
        collision.insert(collision.end(), chunk.begin(), chunk.end());
    }
    archive.Add("sample.col", collision);
    SampleWorldRoads().AddToArchive(archive, true);
    // The people and the car: the street peds' models, the player's model (bound by name when the script makes
    // the player), the car (its collision inside its model), and their (empty) dictionaries; textures come from the database.
    for (const SamplePed& p : SamplePeds())
        if (p.id != 0)
            archive.Add(std::string(p.name) + ".dff", ClumpFile({SamplePedClump(p.name, p.name)}));
    archive.Add(std::string(kSamplePlayerModel) + ".dff",
                ClumpFile({SamplePedClump(kSamplePlayerModel, std::string("smp_") + kSamplePlayerModel)}));
    const SampleCar& car = SampleCarModel();
    archive.Add(std::string(car.name) + ".dff", ClumpFile({SampleCarClump(car.name)}));
    for (const std::string& dictionary : {std::string("smp_peds"), std::string(kSamplePlayerModel),
                                          std::string(car.name)})
        archive.Add(dictionary + ".txd", EmptyTexDictionary());
    AddStreetsToArchive(archive);
    AddSampleWeaponToArchive(archive);
    AddSampleMarkersToArchive(archive);
    archive.Add(kSampleRecordingName, SampleCarRecording());
    const std::vector<uint8_t> img = archive.Build();
    if (WriteFile(Join(dataFolder, "texdb/VRX3.IMG"), img.data(), img.size()).empty())
        return fail("archive");
    if (!WriteStreamedScripts(dataFolder))
        return fail("streamed scripts");
    // The loading screen's dictionary; its pictures come from the "menu" database.
    const std::vector<uint8_t> splashDictionary = EmptyTexDictionary();
    if (WriteFile(Join(dataFolder, "models/txd/loadscs.txd"), splashDictionary.data(), splashDictionary.size()).empty())
        return fail("loading screen dictionary");
    // Every start opens the interiors' archive too; nothing is in it yet.
    const std::vector<uint8_t> interiors = ArchiveWriter().Build();
    if (WriteFile(Join(dataFolder, "texdb/VRX_INT.IMG"), interiors.data(), interiors.size()).empty())
        return fail("interiors archive");
    // The player archive: the default body's five parts. No rules.
    const std::vector<uint8_t> playerArchive = PlayerArchive(SamplePlayerParts());
    if (WriteFile(Join(dataFolder, "texdb/PLAYER.IMG"), playerArchive.data(), playerArchive.size()).empty())
        return fail("player archive");
    if (!text("data/CLOTHES.DAT", "# the clothes rules of the sample world: none yet\n"))
        return fail("clothes rules");
    WaterFileWriter water;
    water.Line("* the pond of the sample world");
    water.Rectangle(kSampleWater[0], kSampleWater[1], kSampleWater[2], kSampleWater[3], kSampleWater[4]);
    if (!text("data/water.dat", water.Text()))
        return fail("water");
    // The effects and their dictionary (empty: the particle texture is in the world database).
    const std::vector<uint8_t> effectsDictionary = EmptyTexDictionary();
    if (!text("models/effects.fxp", SampleEffectsFile()) ||
        WriteFile(Join(dataFolder, "models/effectsPC.txd"), effectsDictionary.data(), effectsDictionary.size()).empty())
        return fail("effects");
    // The ped animation file.
    const std::vector<uint8_t> pedAnimations = SamplePedAnimationFile();
    if (WriteFile(Join(dataFolder, "anim/ped.ifp"), pedAnimations.data(), pedAnimations.size()).empty())
        return fail("ped animations");

    // Texture databases: the world's in "vrx3", the others the engine start loads are empty.
    for (const char* db : kDatabases) {
        TexDbWriter w(dataFolder, db);
        w.Line("cat=0 name=world");
        if (std::string(db) == "vrx3") {
            for (const char* t : kTextures) {
                const std::vector<uint8_t> full = SampleTexturePixels(t, kTextureSize, kTextureSize, seed);
                const std::vector<uint8_t> thumb = Downsample(full, kTextureSize, kThumbSize);
                // Mip levels: the far ground is sampled from the small levels.
                w.Texture(t, "cat=0 mipmode=1 width=64 height=64", ImageOf(thumb, kThumbSize),
                          MipChainOf(full, kTextureSize));
                if (!WritePngRgba(w.Folder() + "/src/" + t + ".png", kTextureSize, full))
                    return fail(std::string("texture source ") + t);
            }
            // The radar's map tiles.
            for (int32_t tile = 0; tile < 144; tile++) {
                char name[24];
                std::snprintf(name, sizeof name, "radar%02d", tile);
                const uint32_t size = SampleRadarTileSize(tile);
                const std::vector<uint8_t> pixels = SampleRadarTilePixels(tile, seed);
                const std::string size2 = std::to_string(size);
                if (size == kSampleRadarTileSize)
                    w.Texture(name, "cat=0 mipmode=1 width=" + size2 + " height=" + size2,
                              ImageOf(Downsample(pixels, size, kThumbSize), kThumbSize),
                              MipChainOf(pixels, static_cast<uint16_t>(size)));
                else
                    w.Texture(name, "cat=0 width=" + size2 + " height=" + size2,
                              ImageOf(pixels, static_cast<uint16_t>(size)), ImageOf(pixels, static_cast<uint16_t>(size)));
            }
            for (const std::string& t : SampleActorTextures()) {
                const std::vector<uint8_t> full = ActorTexturePixels(t, seed);
                const std::vector<uint8_t> thumb = Downsample(full, kTextureSize, kThumbSize);
                w.Texture(t, "cat=0 mipmode=1 width=64 height=64", ImageOf(thumb, kThumbSize),
                          MipChainOf(full, kTextureSize));
                if (!WritePngRgba(w.Folder() + "/src/" + t + ".png", kTextureSize, full))
                    return fail("texture source " + t);
            }
            for (const std::string& t : SampleWeaponTextures()) {
                const std::vector<uint8_t> full = SampleWeaponTexturePixels(t, kTextureSize);
                w.Texture(t, "cat=0 mipmode=1 width=64 height=64",
                          ImageOf(Downsample(full, kTextureSize, kThumbSize), kThumbSize), MipChainOf(full, kTextureSize));
                if (!WritePngRgba(w.Folder() + "/src/" + t + ".png", kTextureSize, full))
                    return fail("texture source " + t);
            }
        }
        if (std::string(db) == "player") {
            // The textures of the player's body parts: each his ped texture.
            const std::vector<uint8_t> full = SamplePedTexturePixels(SamplePlayerLook(), kTextureSize, seed);
            const std::vector<uint8_t> thumb = Downsample(full, kTextureSize, kThumbSize);
            for (const char* t : kSamplePlayerPartTextures)
                w.Texture(t, "cat=0 mipmode=1 width=64 height=64", ImageOf(thumb, kThumbSize),
                          MipChainOf(full, kTextureSize));
        }
        if (std::string(db) == "mobile") {
            // The touch widgets' pictures.
            for (const std::string& t : SampleWidgetTextures()) {
                const std::vector<uint8_t> icon = WidgetIconPixels(t);
                w.Texture(t, "cat=0 width=32 height=32", ImageOf(icon, 32), ImageOf(icon, 32));
            }
        }
        if (std::string(db) == "menu") {
            // The loading screen's splash pictures.
            const std::vector<uint8_t> splash = SampleSplashPixels();
            for (int32_t n = 1; n <= 6; n++)
                w.Texture("mobilesc" + std::to_string(n), "cat=0 width=32 height=32", ImageOf(splash, kSampleSplashSize),
                          ImageOf(splash, kSampleSplashSize));
            // The menu's backdrop, selector and slider pieces.
            for (const std::string& t : SampleMenuTextures()) {
                const std::vector<uint8_t> picture = MenuTexturePixels(t);
                w.Texture(t, "cat=0 alphamode=2 width=32 height=32", ImageOf(picture, 32), ImageOf(picture, 32));
            }
        }
        if (std::string(db) == "txd") {
            // The audio page's station logos.
            for (const char* tag : {"playback", "R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9", "R10",
                                    "TPLAYER"}) {
                const std::string name = std::string("radio_") + tag;
                const std::vector<uint8_t> logo = MenuArtPixels(name);
                w.Texture(name, "cat=0 width=32 height=32", ImageOf(logo, 32), ImageOf(logo, 32));
            }
            // The fonts and the button icons of the text renderer.
            const std::vector<uint8_t> font = SampleFontPixels();
            for (const char* name : {"font1", "font2"})
                w.Texture(name, "cat=0 width=256 height=256", ImageOf(font, 256), ImageOf(font, 256));
            const char* arrows[4] = {"up", "down", "left", "right"};
            for (int i = 0; i < 4; i++) {
                const std::vector<uint8_t> arrow = ArrowPixels(i);
                w.Texture(arrows[i], "cat=0 width=32 height=32", ImageOf(arrow, 32), ImageOf(arrow, 32));
            }
            const std::vector<uint8_t> particle = ParticlePixels();
            w.Texture(kSampleParticleTexture, "cat=0 alphamode=2 width=32 height=32", ImageOf(particle, 32),
                      ImageOf(particle, 32));
            // The HUD's icon of the bare fist, the radar's sprites and the blips' icons.
            for (const std::string& name : SampleHudSprites()) {
                const std::vector<uint8_t> sprite = HudSpritePixels(name);
                const uint16_t size = static_cast<uint16_t>(std::sqrt(static_cast<double>(sprite.size() / 4)));
                const std::string size2 = std::to_string(size);
                w.Texture(name, "cat=0 alphamode=2 width=" + size2 + " height=" + size2, ImageOf(sprite, size),
                          ImageOf(sprite, size));
            }
            // The glyph atlases of the number plates ("vehicle") and road signs ("particle"), with the plate
            // backgrounds.
            const struct {
                const char* name;
                int32_t glyphRows;
            } atlases[] = {{"platecharset", kPlateAtlasRows}, {"roadsignfont", kSignAtlasRows}};
            for (const auto& a : atlases) {
                const std::vector<uint8_t> glyphs = GlyphAtlasPixels(a.glyphRows);
                const auto height = static_cast<uint16_t>(a.glyphRows * 16);
                TexDbImage image = ImageOf(glyphs, 32);
                image.height = height;
                w.Texture(a.name, "cat=0 alphamode=2 width=32 height=" + std::to_string(height), image, image);
            }
            for (int32_t b = 0; b < 3; ++b) {
                std::vector<uint8_t> back(32 * 32 * 4, 255);
                for (size_t i = 0; i < back.size(); i += 4)
                    back[i + static_cast<size_t>(b)] = 160;   // a tint of its own
                w.Texture("plateback" + std::to_string(b + 1), "cat=0 width=32 height=32", ImageOf(back, 32),
                          ImageOf(back, 32));
            }
            // The ground shadows and light pools the shadow store reads from "particle".
            for (const std::string& name : SampleShadowTextures()) {
                const std::vector<uint8_t> shadow = ShadowTexturePixels(name);
                w.Texture(name, "cat=0 alphamode=2 width=32 height=32", ImageOf(shadow, 32), ImageOf(shadow, 32));
            }
            // The lamps' corona, a soft disc like the particles'.
            w.Texture(kSampleCoronaTexture, "cat=0 alphamode=2 width=32 height=32", ImageOf(particle, 32),
                      ImageOf(particle, 32));
            // The sky's clouds and moon and the corona slots' glows.
            AddSampleSkyTextures(w);
        }
        for (int format : kDbFormats)
            if (!w.Write(format))
                return fail(std::string("texture database ") + db);
    }

    // The default touch layouts, one per device class and screen shape.
    const std::string layout = TouchLayoutText(SampleTouchLayout());
    for (const char* name : {"TouchDefaultTablet4x3.cfg", "TouchDefaultTabletWidescreen.cfg",
                             "TouchDefaultPhone3x2.cfg", "TouchDefaultPhoneWidescreen.cfg"})
        if (!text(std::string("data/") + name, layout))
            return fail(std::string("touch layout ") + name);

    // The text of the one language: a few keys the game and the sample show.
    KtfFile language;
    language.main = SampleLanguageTexts();
    const std::vector<uint8_t> languageBytes = language.Bytes();
    if (WriteFile(Join(dataFolder, "TEXT/AMERICAN.KTF"), languageBytes.data(), languageBytes.size()).empty())
        return fail("text");

    // The shell's string table: in the bundle itself and in the English folder.
    std::string shellTable = "/* the texts of the application shell */\n";
    for (const auto& [key, value] : SampleShellTexts())
        shellTable += "\"" + key + "\" = \"" + value + "\";\n";
    if (!text(kSampleShellTable, shellTable) || !text(std::string("en.lproj/") + kSampleShellTable, shellTable))
        return fail("shell texts");

    // The widths of the two fonts.
    const std::vector<int32_t> widths = LatinFontWidths();
    if (!text("data/FONTS.DAT", FontsDatText({{0, widths, 14, 26}, {1, widths, 14, 26}})))
        return fail("font widths");

    // Cycles and surfaces.
    if (!text("data/TIMECYC.DAT", TimeCycleText()) || !text("data/colorcycle.dat", ColourCycleText()) ||
        !text("data/POPCYCLE.DAT", PopulationCycleText()))
        return fail("cycles");
    // The people's and the car's tables.
    if (!text("data/PEDSTATS.DAT", PedStatsText()) || !text("data/PEDGRP.DAT", PedGroupsText()) ||
        !text("data/CARGRP.DAT", CarGroupsText()) || !text("data/HANDLING.CFG", HandlingText()) ||
        !text("data/CARCOLS.DAT", CarColoursText()))
        return fail("people and car tables");
    if (!text("data/GRIDREF.DAT", SampleGridNamesText()))
        return fail("grid-square names");
    if (!text("data/AR_STATS.DAT", SampleStatRatesText()) || !text("data/STATDISP.DAT", SampleStatMessagesText()))
        return fail("statistics files");
    if (!text("data/PED.DAT", SamplePedTypesText()) ||
        !text("data/decision/PedEvent.txt", EventRowsText(SampleDecisionEvents())))
        return fail("ped types and decision events");
    for (const auto& [name, body] : SampleDecisionFiles())
        if (!text("data/decision/allowed/" + name, body))
            return fail("decision file " + name);
    std::string surfInfo = "# name group grip wet skid friction flags bullet\n";
    surfInfo += SurfInfoLine("DEFAULT", "HARD", "1.0", "0.0", "DEFAULT", "NONE", Zero, "NONE");
    surfInfo += SurfInfoLine("TARMAC", "ROAD", "1.0", "-0.1", "DEFAULT", "SPARKS", Zero, "DUST");
    if (!text("data/surface.dat", "; adhesion groups\nRUBBER 1.0\nHARD 0.9 0.9\nROAD 1.0 0.9 1.0\n"
                                  "LOOSE 0.8 0.7 0.8 0.7\nSAND 0.6 0.5 0.6 0.5 0.4\nWET 0.7 0.6 0.7 0.6 0.5 0.6\n") ||
        !text("data/surfinfo.dat", surfInfo) ||
        !text("data/surfaud.dat", "# audio\nDEFAULT 0 0 0 0 0 0 0 0 0\nTARMAC 0 0 0 0 0 0 0 0 0\n"))
        return fail("surface tables");
    // The shops.
    if (!text("data/shopping.dat", ShoppingText(SampleShopping())))
        return fail("shop data");
    // The tables the sample holds nothing of are there, empty: the game tells only tables that are missing.
    for (const auto& [name, comment] : SampleEmptyTables())
        if (!text(name, comment))
            return fail(name);

    if (!WriteSampleMainScript(dataFolder, false))
        return fail("main script");

    // The icon: an orange block on green ground under a dusk sky, inside a white frame.
    std::vector<uint8_t> icon(static_cast<size_t>(kSampleIconSize) * kSampleIconSize * 4);
    for (uint32_t y = 0; y < kSampleIconSize; y++)
        for (uint32_t x = 0; x < kSampleIconSize; x++) {
            uint8_t* p = &icon[(static_cast<size_t>(y) * kSampleIconSize + x) * 4];
            const bool frame = x < 6 || y < 6 || x >= kSampleIconSize - 6 || y >= kSampleIconSize - 6;
            const bool block = x >= 52 && x < 92 && y >= 30 && y < 104;
            const bool ground = y >= 104;
            const uint8_t rgb[3] = {static_cast<uint8_t>(frame ? 255 : block ? 236 : ground ? 62 : 40),
                                    static_cast<uint8_t>(frame ? 255 : block ? 112 : ground ? 140 : 60),
                                    static_cast<uint8_t>(frame ? 255 : block ? 32 : ground ? 56 : 120)};
            p[0] = rgb[0];
            p[1] = rgb[1];
            p[2] = rgb[2];
            p[3] = 255;
        }
    if (!WritePngRgba(Join(dataFolder, kSampleIconFile), kSampleIconSize, icon))
        return fail("icon");
    WriteSampleAudio(dataFolder, seed);
    if (!WriteSampleWeapon(dataFolder))
        return fail("weapon data");
    return true;
}

constexpr const char* kSampleMenuIcons[] = {"menu_mainplay",     "menu_mainresume",  "menu_mainsettings",
                                            "menu_mainstats",    "menu_mainbriefs",  "menu_maindelete",
                                            "menu_maincontrols", "menu_maindisplay", "menu_mainaudio",
                                            "menu_mainlanguage"};

// The start menu's artwork, its carousel icons and the character pictures.
std::vector<uint8_t> MenuArtPixels(const std::string& name)
{
    constexpr int kSize = 32;
    std::vector<uint8_t> pixels(kSize * kSize * 4, 0);
    uint8_t colour[3] = {255, 255, 255};
    bool framed = false, shaded = false;
    if (name.size() == 10 && name.rfind("menu_main", 0) == 0 && name[9] >= '1' && name[9] <= '4') {
        std::memcpy(colour, kSampleMenuArt[name[9] - '1'], 3);
        shaded = true;
    } else if (name.rfind("menu_char", 0) == 0) {
        const int n = name.back() - '0';
        colour[0] = static_cast<uint8_t>(60 + 25 * n);
        colour[1] = static_cast<uint8_t>(200 - 20 * n);
        colour[2] = 120;
        shaded = true;
    } else if (name == "menu_mainplay") {
        std::memcpy(colour, kSampleMenuPlayIcon, 3);
        framed = true;
    } else if (name != "menu_mainpresents") {
        // The other icons: a colour of their own from the name.
        uint32_t h = 2166136261u;
        for (char c : name)
            h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
        colour[0] = static_cast<uint8_t>(80 + h % 150);
        colour[1] = static_cast<uint8_t>(80 + (h >> 8) % 150);
        colour[2] = static_cast<uint8_t>(80 + (h >> 16) % 150);
        framed = true;
    }
    for (int y = 0; y < kSize; y++)
        for (int x = 0; x < kSize; x++) {
            uint8_t* p = &pixels[(y * kSize + x) * 4];
            const bool frame = framed && (x < 2 || y < 2 || x >= kSize - 2 || y >= kSize - 2);
            const float shade = shaded ? 1.0f - 0.4f * static_cast<float>(y) / kSize : 1.0f;
            for (int k = 0; k < 3; k++)
                p[k] = frame ? 255 : static_cast<uint8_t>(static_cast<float>(colour[k]) * shade);
            p[3] = 255;
        }
    return pixels;
}

} // namespace

std::vector<std::string> SampleMenuTextures()
{
    std::vector<std::string> names = {"menu_bgmap",   "menu_selector", "menu_sliderempty", "menu_sliderfull",
                                      "menu_slidernub", "menu_adjback", "menu_adjback2", "menu_mainpresents"};
    for (int n = 1; n <= 4; n++)
        names.push_back("menu_main" + std::to_string(n));
    for (const char* icon : kSampleMenuIcons)
        names.push_back(icon);
    for (int n = 0; n < 8; n++)
        names.push_back("menu_char" + std::to_string(n));
    return names;
}

std::vector<uint8_t> MenuTexturePixels(const std::string& name)
{
    constexpr int kSize = 32;
    if (name == "menu_selector")
        return ArrowPixels(3);
    if (name.rfind("menu_main", 0) == 0 || name.rfind("menu_char", 0) == 0)
        return MenuArtPixels(name);
    std::vector<uint8_t> pixels(kSize * kSize * 4, 0);
    for (int y = 0; y < kSize; y++)
        for (int x = 0; x < kSize; x++) {
            uint8_t* p = &pixels[(y * kSize + x) * 4];
            uint8_t grey = 255, alpha = 255;
            if (name == "menu_bgmap")
                grey = (x / 8 + y / 8) % 2 ? 180 : 90;   // a chequered map
            else if (name == "menu_sliderempty")
                grey = 60;
            else if (name == "menu_slidernub")
                alpha = (x - 16) * (x - 16) + (y - 16) * (y - 16) < 14 * 14 ? 255 : 0;
            else if (name == "menu_adjback2")
                grey = 40;
            else if (name == "menu_adjback")
                grey = 70;
            p[0] = p[1] = p[2] = grey;
            p[3] = alpha;
        }
    return pixels;
}

std::vector<uint8_t> SampleSplashPixels()
{
    std::vector<uint8_t> pixels(static_cast<size_t>(kSampleSplashSize) * kSampleSplashSize * 4);
    for (uint32_t y = 0; y < kSampleSplashSize; y++)
        for (uint32_t x = 0; x < kSampleSplashSize; x++) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * kSampleSplashSize + x) * 4];
            const uint8_t* band = kSampleSplashBands[y * 4 / kSampleSplashSize];
            p[0] = band[0];
            p[1] = band[1];
            p[2] = band[2];
            p[3] = 255;
        }
    return pixels;
}

bool WriteSampleMainScript(const std::string& dataFolder, bool testRectangle)
{
    const SampleScript script = SampleMainScript(testRectangle);
    return !WriteFile(Join(dataFolder, kSampleScriptFile), script.bytes.data(), script.bytes.size()).empty();
}

bool WriteSampleWorld(const std::string& dataFolder, uint64_t seed, std::string* error)
{
    // The file writers throw when a folder cannot be made.
    try {
        return WriteAll(dataFolder, seed, error);
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return false;
    }
}

} // namespace testkit
