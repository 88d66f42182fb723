/*
 * Keeps one shader program per key and gets the right one ready before a draw of the
 * fixed-function emulation. EmuSelectProgram settles the key, looks it up in the hash table,
 * creates the entry from generated sources if it is new, and calls UploadUniforms. That function
 * sends the full set after a change of program and otherwise leaves out the groups of values whose
 * change flags are clear, so g_lastEntry must name the program last selected by key. A program set
 * through EmuUseProgram bypasses the keys until null is set. EmuProgramCacheReset drops the table
 * and the selection.
 */
#include "Code/render/EmuPrograms.h"

#include <cstdio>
#include <cstring>

#include "Code/render/EmuDraw.h"
#include "Code/render/EmuProgramGen.h"
#include "Code/render/EmuState.h"
#include "Code/render/GameAlloc.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqCaps.h"
#include "Code/render/RqShader.h"
#include "OS/OsLog.h"

namespace {

// Chained hash table over the low byte of the key: 0x1234 and 0x5634 both land in bucket 0x34 and
// are told apart by the full key.
EmuProgramEntry* g_buckets[256];
EmuProgramEntry* g_lastEntry = nullptr;
uint8_t g_cacheReady = 0;
RqShader* g_currentProgram = nullptr;
EmuProgramEntry* g_customProgram = nullptr;

float g_palette[kEmuMaxBones * 12];
uint32_t g_boneCount = 0;
// Set by the first accepted palette and cleared only by a cache reset, so from then on each
// skinned draw sends the bones again, even with the same program.
uint8_t g_paletteSet = 0;

char* CopyText(const char* text)
{
    size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(GameMalloc(length));
    if (copy)
        std::memcpy(copy, text, length);
    return copy;
}

void InitCache()
{
    std::memset(g_buckets, 0, sizeof(g_buckets));
    g_lastEntry = nullptr;
    g_cacheReady = 1;
}

// The reference travels as its raw 32 bits, since the queue takes words: 1.0 is stored as
// 0x3F800000, not as the integer 1.
void AppendAlphaTest(uint32_t function, float reference)
{
    uint32_t words[2] = {function, 0};
    std::memcpy(&words[1], &reference, 4);
    RqAppendWords(rqSetAlphaTest, words, 2);
}

void AppendWord(uint32_t id, uint32_t word) { RqAppendWords(id, &word, 1); }

// A new entry for the key, at the head of its bucket; null when its sources cannot be made.
EmuProgramEntry* CreateEntry(uint32_t key)
{
    const EmuProgramSources* sources = GenerateProgramSources(key);
    if (!sources->ok) {
        OsLogFormat("Emu: sources for key 0x%x do not fit; nothing is drawn with it", key);
        return nullptr;
    }
    char* fragment = CopyText(sources->fragment);
    char* vertex = CopyText(sources->vertex);
    auto* entry = static_cast<EmuProgramEntry*>(GameMalloc(sizeof(EmuProgramEntry)));
    if (!fragment || !vertex || !entry) {
        GameFree(fragment);
        GameFree(vertex);
        GameFree(entry);
        return nullptr;
    }
    entry->shader = RqShaderCreate(fragment, vertex, key);
    entry->ready = 1;
    entry->key = key;
    EmuProgramEntry*& head = g_buckets[key & 0xFF];
    entry->next = head;
    head = entry;
    return entry;
}

void Set(RqShader* s, uint32_t slot, const float* values, int32_t n) { s->SetUniform(slot, values, n); }

// A program keeps its own uniform values, while a change flag is shared by all programs and
// cleared after one upload. A newly selected program may have missed changes, so switched
// overrides the flags.
void UploadUniforms(EmuProgramEntry* entry, bool switched)
{
    RqShader* s = entry->shader;
    const uint32_t k = entry->key;
    g_currentProgram = s;

    static const struct {
        uint32_t stack, slot;
    } kMatrices[3] = {{EMU_STACK_OBJECT, RQM_OBJ}, {EMU_STACK_VIEW, RQM_VIEW}, {EMU_STACK_PROJECTION, RQM_PROJ}};
    for (const auto& m : kMatrices) {
        EmuMatrixStack& stack = gEmu.stacks[m.stack];
        if (switched || stack.changed[stack.top]) {
            s->SetMatrix(m.slot, stack.entries[stack.top]);
            stack.changed[stack.top] = 0;
        }
    }
    if (k & EMU_TEXTURE_MATRIX) {
        const EmuMatrixStack& stack = gEmu.stacks[EMU_STACK_TEXTURE];
        s->SetMatrix(RQM_NORMAL, stack.entries[stack.top]);
    }
    if (k & (EMU_SPHERE_MAP | EMU_REFLECT_MAP)) {
        float c = gEmu.envMapCoefficient;
        // Without a base texture the map is mixed in at half strength: 0.6 becomes 0.3.
        if (!(k & EMU_TEXTURE))
            c *= 0.5f;
        Set(s, RQU_ENV_MAP_COEFFICIENT, &c, 1);
    }
    if (k & EMU_ALPHA_MODULATE)
        Set(s, RQU_ALPHA_MODULATE, &gEmu.alphaModulate, 1);
    if (k & EMU_DETAIL_TEXTURE)
        Set(s, RQU_DETAIL_TILING, &gEmu.detailTiling, 1);
    if ((k & EMU_FOG) && (switched || gEmu.fogChanged)) {
        const float distances[3] = {gEmu.fogStart, gEmu.fogEnd, gEmu.fogScale};
        Set(s, RQU_FOG_DISTANCES, distances, 3);
        Set(s, RQU_FOG_COLOR, gEmu.fogColour, 3);
        gEmu.fogChanged = 0;
    }
    if (k & EMU_WATER)
        Set(s, RQU_WATER_SPECS, gEmu.waterSpecs, 3);
    if (k & EMU_COLOUR_INTERP)
        Set(s, RQU_COLOR_INTERP, &gEmu.colourInterp, 1);
    const uint32_t cameraBits = EMU_SPHERE_MAP | EMU_SKIN3 | EMU_SKIN4 | EMU_CAMERA_NORMALS | EMU_FOG | EMU_WATER |
                                EMU_REFLECTION_PASS | EMU_REFLECT_MAP;
    if ((k & cameraBits) && (switched || gEmu.cameraChanged)) {
        Set(s, RQU_CAMERA_POSITION, gEmu.cameraPosition, 3);
        gEmu.cameraChanged = 0;
    }
    if ((k & (EMU_SKIN3 | EMU_SKIN4)) && (switched || g_paletteSet) && g_boneCount > 0)
        s->SetBones(3 * g_boneCount, g_palette);
    if (k & EMU_LIGHTING) {
        if (switched || gEmu.globalAmbientChanged) {
            Set(s, RQU_AMBIENT_LIGHT_COLOR, gEmu.globalAmbient, 3);
            gEmu.globalAmbientChanged = 0;
        }
        static const struct {
            uint32_t bit, colour, direction;
        } kDirLights[3] = {{EMU_DIR_LIGHT1, RQU_DIR_LIGHT_DIFFUSE_COLOR, RQU_DIR_LIGHT_DIRECTION},
                           {EMU_DIR_LIGHT2, RQU_DIR_LIGHT2_DIFFUSE_COLOR, RQU_DIR_LIGHT2_DIRECTION},
                           {EMU_DIR_LIGHT3, RQU_DIR_LIGHT3_DIFFUSE_COLOR, RQU_DIR_LIGHT3_DIRECTION}};
        for (uint32_t i = 0; i < 3; i++) {
            if (!(k & kDirLights[i].bit))
                continue;
            EmuLightRecord* l = gEmu.lightLists[EMU_LIGHT_DIRECTIONAL][i];
            if (l && (switched || l->changed)) {
                Set(s, kDirLights[i].colour, l->diffuse, 3);
                Set(s, kDirLights[i].direction, l->position, 3);
                if (i == 0) {
                    // The opposite direction at a fifth of the length: (0, 0, 1) gives (0, 0,
                    // -0.2), so a surface facing straight away from the light gets 0.2 of its
                    // colour.
                    const float back[3] = {l->position[0] * -0.2f, l->position[1] * -0.2f, l->position[2] * -0.2f};
                    Set(s, RQU_DIR_BACK_LIGHT_DIRECTION, back, 3);
                }
                l->changed = 0;
            } else if (!l && switched) {
                // Black adds nothing to the lighting, and sending it replaces what an earlier use
                // of this program left in these uniforms.
                const float black[3] = {0, 0, 0}, up[3] = {0, 0, 1};
                Set(s, kDirLights[i].colour, black, 3);
                Set(s, kDirLights[i].direction, up, 3);
                if (i == 0)
                    Set(s, RQU_DIR_BACK_LIGHT_DIRECTION, up, 3);
            }
        }
        if (switched || gEmu.materialChanged) {
            if (!(k & EMU_COLOUR_EMISSIVE))
                Set(s, RQU_MATERIAL_EMISSIVE, gEmu.materialEmission, 4);
            Set(s, RQU_MATERIAL_AMBIENT, gEmu.materialAmbient, 4);
            if (k & (EMU_DIR_LIGHT1 | EMU_DIR_LIGHT2 | EMU_DIR_LIGHT3))
                Set(s, RQU_MATERIAL_DIFFUSE, gEmu.materialDiffuse, 4);
            gEmu.materialChanged = 0;
        }
    }
    // Has to follow the lighting block: both write the ambient light and material ambient slots,
    // and the values sent last stay.
    if (switched && (k & EMU_CAMERA_NORMALS)) {
        Set(s, RQU_AMBIENT_LIGHT_COLOR, gEmu.cameraNormalsAmbient, 3);
        const float ambient[4] = {1, 1, 1, (k & EMU_ALPHA_MODULATE) ? gEmu.alphaModulate : 1.0f};
        Set(s, RQU_MATERIAL_AMBIENT, ambient, 4);
    }
    if (!switched && !gEmu.currentColourChanged)
        return;
    // With vertex colours on, the constant colour is not sent and its flag stays as it is, so a
    // pending change still reaches a later draw without them.
    if (!(gEmu.stateFlags & EMU_S_VERTEX_COLOURS)) {
        s->SetGlobalColour(gEmu.currentColour);
        gEmu.currentColourChanged = 0;
    }
}

bool Usable(const EmuProgramEntry* entry)
{
    return entry->shader->buildState.load(std::memory_order_acquire) != RQ_BUILD_FAILED;
}

} // namespace

RqShader* EmuCurrentProgram() { return g_currentProgram; }

EmuProgramEntry* EmuFindProgram(uint32_t key)
{
    if (!g_cacheReady)
        return nullptr;
    for (EmuProgramEntry* e = g_buckets[key & 0xFF]; e; e = e->next)
        if (e->key == key)
            return e;
    return nullptr;
}

// Returns false when nothing may be drawn: the sources did not fit, memory ran out, or the shader
// failed to build.
bool EmuSelectProgram(bool drawHasNormals)
{
    if (g_customProgram) {
        if (gRqCaps.hasQcomAlphaTest)
            AppendAlphaTest(0, 0.0f);
        return Usable(g_customProgram);
    }
    if (!g_cacheReady)
        InitCache();
    if ((gEmu.stateFlags & EMU_S_LIGHTS_CHANGED) || !drawHasNormals)
        EmuRebuildLightLists(drawHasNormals);
    uint32_t key = EmuFinaliseKey();
    if (gRqCaps.hasQcomAlphaTest) {
        if (key & EMU_ALPHA_TEST) {
            // This test sees the alpha after the shader's AlphaModulate, so the limit is scaled by
            // the same factor: 0.5 * 0.2 gives 0.1. Clearing the bit afterwards keeps the discard
            // out of the shader and lets draws with and without the test share a program.
            float r = (key & EMU_ALPHA_MODULATE) ? gEmu.alphaModulate : 1.0f;
            float t = (key & EMU_TEXTURE_BIAS) ? 0.8f : (key & EMU_CAMERA_NORMALS) ? 0.5f : 0.2f;
            AppendAlphaTest(4, r * t);
            key &= ~EMU_ALPHA_TEST;
        } else {
            AppendAlphaTest(0, 0.0f);
        }
    }
    if (g_lastEntry && g_lastEntry->key == key) {
        UploadUniforms(g_lastEntry, false);
        return Usable(g_lastEntry);
    }
    EmuProgramEntry* entry = EmuFindProgram(key);
    if (!entry) {
        entry = CreateEntry(key);
        if (!entry)
            return false;
    }
    g_lastEntry = entry;
    UploadUniforms(entry, true);
    return Usable(entry);
}

// The entry stays outside the hash table, so its key of 0 cannot be confused with a generated
// program of key 0.
void EmuCreateFixedProgram(EmuProgramEntry* entry, const char* fragmentSource, const char* vertexSource)
{
    entry->key = 0;
    entry->next = nullptr;
    entry->ready = 1;
    entry->shader = RqShaderCreate(CopyText(fragmentSource), CopyText(vertexSource), 0xFFFFFFFFu);
}

EmuProgramEntry* EmuCreateProgram(const char* fragmentSource, const char* vertexSource)
{
    auto* entry = static_cast<EmuProgramEntry*>(GameMalloc(sizeof(EmuProgramEntry)));
    if (entry)
        EmuCreateFixedProgram(entry, fragmentSource, vertexSource);
    return entry;
}

void EmuUseProgram(EmuProgramEntry* entry)
{
    g_customProgram = entry;
    // Makes the next draw by key a full upload, even if it returns to the program used before.
    g_lastEntry = nullptr;
    if (entry)
        g_currentProgram = entry->shader;
}

bool EmuUsesCustomProgram() { return g_customProgram != nullptr; }

void EmuSetProgramUniform(EmuProgramEntry* entry, uint32_t slot, int32_t components, const float* values)
{
    if (entry && entry->shader)
        entry->shader->SetUniform(slot, values, components);
}

void EmuSetBonePalette(const float* bones, uint32_t count)
{
    // An oversized palette is refused whole and the previous one stays in use. A bone is 12 floats
    // or 48 bytes, so two bones copy 96 bytes and later go out as six vec4 values.
    if (count > kEmuMaxBones) {
        OsLogFormat("Emu: bone palette of %u bones refused (at most %u)", count, kEmuMaxBones);
        return;
    }
    std::memcpy(g_palette, bones, static_cast<size_t>(count) * 48);
    g_boneCount = count;
    g_paletteSet = 1;
}

// Creates each key not yet in the table and draws with it in three blend states: off, then factors
// 4 and 5, then 1 and 1. blendOn tracks the switch last sent, so it is sent again only when it
// changes.
void EmuPrebuildPrograms(const uint32_t* keys, uint32_t count)
{
    if (!g_cacheReady)
        InitCache();
    const bool blendWasOn = gEmu.blendShadow != 0;
    bool blendOn = blendWasOn;
    for (uint32_t i = 0; i < count; i++) {
        if (EmuFindProgram(keys[i]))
            continue;
        EmuProgramEntry* entry = CreateEntry(keys[i]);
        if (!entry)
            continue;
        UploadUniforms(entry, true);
        for (int pass = 0; pass < 3; pass++) {
            if (pass == 0 && blendOn) {
                AppendWord(rqEnableBlend, 0);
                blendOn = false;
            } else if (pass == 1) {
                if (!blendOn) {
                    AppendWord(rqEnableBlend, 1);
                    blendOn = true;
                }
                const uint32_t factors[2] = {4, 5};
                RqAppendWords(rqBlendFunc, factors, 2);
            } else if (pass == 2) {
                const uint32_t factors[2] = {1, 1};
                RqAppendWords(rqBlendFunc, factors, 2);
            }
            // Two of the three corners coincide, so the triangle has no area and leaves the
            // picture as it is.
            EmuBegin(5);
            EmuVertex3(-1, 0, 0);
            EmuTexCoord2(0, 1);
            EmuVertex3(1, 0, 0);
            EmuTexCoord2(1, 1);
            EmuVertex3(-1, 0, 0);
            EmuTexCoord2(0, 0);
            EmuEndWithCurrentProgram();
        }
    }
    // The passes can leave the switch different from how it was on entry. It goes back here so
    // that the queue agrees with the blendShadow value written below.
    if (blendWasOn) {
        if (!blendOn)
            AppendWord(rqEnableBlend, 1);
        const uint32_t factors[2] = {4, 5};
        RqAppendWords(rqBlendFunc, factors, 2);
    } else if (blendOn) {
        AppendWord(rqEnableBlend, 0);
    }
    gEmu.blendShadow = blendWasOn ? 1 : 0;
}

// Shaders are deleted only while a render queue exists, but the entries are freed in either case.
// Clearing g_cacheReady makes the next selection by key or pre-build start with an empty table.
void EmuProgramCacheReset()
{
    if (g_cacheReady) {
        for (EmuProgramEntry*& head : g_buckets) {
            while (head) {
                EmuProgramEntry* next = head->next;
                if (gRenderQueue)
                    RqShaderDelete(head->shader);
                GameFree(head);
                head = next;
            }
        }
    }
    g_cacheReady = 0;
    g_lastEntry = nullptr;
    g_currentProgram = nullptr;
    g_customProgram = nullptr;
    g_boneCount = 0;
    g_paletteSet = 0;
}
