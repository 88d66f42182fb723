/*
 * Builds shader programs for many feature keys on the render thread, and checks the generator's
 * text and the key-line parser as plain functions. Reachable folds arbitrary bits into a key the
 * emulation could make, a set drops the duplicates this yields, and BuildAll generates the
 * sources, queues the builds and waits before it reads their state. The text tests run without the
 * queue fixture and look for passages that depend on a key bit or a device input.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Code/frontend/FrontEndOptions.h"
#include "Code/Core/MobileSettings.h"
#include "Code/render/EmuDraw.h"
#include "Code/render/EmuProgramGen.h"
#include "Code/render/EmuPrograms.h"
#include "Code/render/EmuState.h"
#include "Code/render/GameAlloc.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqCaps.h"
#include "Code/render/RqShader.h"
#include "OS/OsGLContext.h"
#include "testkit/Rng.h"
#include "testkit/ShaderKeyListWriter.h"
#include "testkit/TempFolders.h"
#include "tests/Code/render/EmuGLFixture.h"

namespace {

using rendertest::EmuGLTest;
using rendertest::HeapCopy;

constexpr uint32_t kDetailEnv = EMU_TEXTURE | EMU_LIGHTING | EMU_VERTEX_COLOUR | EMU_DETAIL_TEXTURE | EMU_SPHERE_MAP;
constexpr uint32_t kWaterDetailEnv = kDetailEnv | EMU_WATER;

// Adds a batch build to the queue fixture. Keys whose sources could not be generated and keys
// whose program did not build end up in the same list, the former first.
class EmuCompileTest : public EmuGLTest {
protected:
    // Builds every key's program through the queue; answers the keys that did not build.
    std::vector<uint32_t> BuildAll(const std::set<uint32_t>& keys, const EmuGenInputs& inputs)
    {
        std::vector<RqShader*> shaders;
        std::vector<uint32_t> failed;
        // One source object serves all keys, so each text has to be copied out before the next key
        // is generated.
        EmuProgramSources* sources = new EmuProgramSources;
        for (uint32_t key : keys) {
            if (!EmuGenerateSources(key, inputs, sources)) {
                failed.push_back(key);
                continue;
            }
            // The fragment text goes first, the vertex text second. Both copies come from
            // GameMalloc and are handed over with the call; nothing here frees them.
            shaders.push_back(RqShaderCreate(HeapCopy(sources->fragment), HeapCopy(sources->vertex), key));
        }
        delete sources;
        // The builds run on the render thread, so buildState is final only after this wait.
        RenderQueue::Finish(q);
        for (RqShader* s : shaders) {
            if (s->buildState.load() != RQ_BUILD_OK)
                failed.push_back(s->key);
            // The key is read before this point because the shader must not be touched once it is
            // deleted.
            RqShaderDelete(s);
        }
        // Waits again so that whatever the deletes queued has run before the caller starts another
        // batch.
        RenderQueue::Finish(q);
        return failed;
    }

};

// A key as the emulation can produce it: the finalisation rules and the light-list rebuild applied to any bits.
uint32_t Reachable(uint32_t k)
{
    // Random words carry bits outside the key; they are dropped before the rules look at the rest.
    k &= EMU_KEY_BITS;
    // The two skinning bits exclude each other, and four weights win over three.
    if (k & EMU_SKIN4)
        k &= ~EMU_SKIN3;
    // Has to come before the light chain and the colour choice below: without lighting no
    // directional light survives to be expanded, and the emissive bit cannot win over vertex
    // colours.
    if (!(k & EMU_LIGHTING))
        k &= ~(EMU_DIR_LIGHT1 | EMU_DIR_LIGHT2 | EMU_DIR_LIGHT3 | EMU_COLOUR_EMISSIVE);
    // Directional lights fill up from the first. A key with only light 3 gains light 2 here and
    // light 1 in the next step, so the order of the two steps matters.
    if (k & EMU_DIR_LIGHT3)
        k |= EMU_DIR_LIGHT2;
    if (k & EMU_DIR_LIGHT2)
        k |= EMU_DIR_LIGHT1;
    // After the chain above, a missing light 1 means there is no directional light at all, so this
    // one test is enough.
    if (!(k & EMU_DIR_LIGHT1))
        k &= ~EMU_BACK_LIGHT;
    if ((k & EMU_CAMERA_NORMALS) && !(k & EMU_ALPHA_TEST))
        k &= ~EMU_CAMERA_NORMALS;
    // Bias, detail and fixed-point coordinates all modify a texture lookup and mean nothing
    // without the texture bit.
    if (!(k & EMU_TEXTURE))
        k &= ~(EMU_TEXTURE_BIAS | EMU_DETAIL_TEXTURE | EMU_TEXCOORD_FIXED);
    if (k & (EMU_SPHERE_MAP | EMU_REFLECT_MAP))
        k &= ~EMU_DETAIL_TEXTURE;
    // Exactly one of the two colour sources is left in each key: emissive if it survived the
    // lighting rule, otherwise vertex colours, even if the input had neither.
    if (k & EMU_COLOUR_EMISSIVE)
        k &= ~EMU_VERTEX_COLOUR;
    else
        k |= EMU_VERTEX_COLOUR;
    // Runs last and only removes bits, so none of the earlier rules can bring back a feature that
    // the reflection pass leaves out.
    if (k & EMU_REFLECTION_PASS)
        k &= ~(EMU_REFLECT_MAP | EMU_DETAIL_TEXTURE | EMU_BACK_LIGHT | EMU_TEXTURE_BIAS | EMU_CAMERA_NORMALS |
               EMU_SPHERE_MAP | EMU_ALPHA_MODULATE);
    return k;
}

TEST_F(EmuCompileTest, EveryReachableKeyCompilesAndLinks)
{
    // Single bits over three lighting bases, pairs of feature bits, random words and every bit at once, all as the
    // emulation can produce them; then the single bits again with the inputs of a low-end device.
    std::set<uint32_t> keys;
    // Unlit, one light, and three lights with emissive colour. The last base names only light 3;
    // Reachable adds lights 2 and 1.
    const uint32_t bases[3] = {0, EMU_LIGHTING | EMU_DIR_LIGHT1, EMU_LIGHTING | EMU_COLOUR_EMISSIVE | EMU_DIR_LIGHT3};
    // Many of these fold together: on the unlit base a lone back light bit is removed and leaves
    // just the vertex colour bit, the same key that bit gives by itself.
    for (uint32_t base : bases)
        for (uint32_t bit = 0; bit < 27; bit++)
            keys.insert(Reachable(base | (1u << bit)));
    const uint32_t features[] = {EMU_ALPHA_TEST,    EMU_ALPHA_MODULATE, EMU_TEXTURE,         EMU_SPHERE_MAP,
                                 EMU_SKIN3,         EMU_SKIN4,          EMU_CAMERA_NORMALS,  EMU_FOG,
                                 EMU_TEXTURE_BIAS,  EMU_BACK_LIGHT,     EMU_DETAIL_TEXTURE,  EMU_TEXCOORD_FIXED,
                                 EMU_TEXCOORD_PROJECTIVE, EMU_WATER,    EMU_COLOUR_INTERP,   EMU_REFLECTION_PASS,
                                 EMU_REFLECT_MAP,   EMU_TEXTURE_MATRIX, EMU_BRIGHTEN};
    // Lighting, a light and a texture are present so that features which depend on them are not
    // stripped from the pairs. The test a < b takes a pair once and skips a feature paired with
    // itself.
    const uint32_t pairBase = EMU_LIGHTING | EMU_DIR_LIGHT1 | EMU_TEXTURE;
    for (uint32_t a : features)
        for (uint32_t b : features)
            if (a < b)
                keys.insert(Reachable(pairBase | a | b));
    // The fixed seed gives the same 60 words on each run, so a failing key can be reproduced.
    testkit::SeededRng rng(1234);
    for (int i = 0; i < 60; i++)
        keys.insert(Reachable(rng.NextU32()));
    keys.insert(Reachable(EMU_KEY_BITS));
    // With the reflection pass bit set, Reachable strips the maps, back light and bias; this
    // second key keeps those that the other rules allow.
    keys.insert(Reachable(EMU_KEY_BITS & ~EMU_REFLECTION_PASS));
    // Keys a list file may hold though the emulation never makes them: detail with an environment map.
    keys.insert(kDetailEnv);
    keys.insert(kWaterDetailEnv);
    // The sphere map bit is set in the constant and the reflect map bit is not, so the two XORs
    // swap one environment map for the other.
    keys.insert(kWaterDetailEnv ^ EMU_SPHERE_MAP ^ EMU_REFLECT_MAP);
    EmuGenInputs inputs = EmuGenCurrentInputs();
    // Fixed at 3 so that the generated sources do not vary with the quality currently set.
    inputs.visualQuality = 3;
    std::vector<uint32_t> failed = BuildAll(keys, inputs);
    // The message is evaluated only when the check fails, so failed[0] is not read from an empty
    // list.
    EXPECT_TRUE(failed.empty()) << failed.size() << " of " << keys.size() << " failed, first 0x" << std::hex
                                << failed[0];

    std::set<uint32_t> lowEndKeys;
    for (uint32_t base : bases)
        for (uint32_t bit = 0; bit < 27; bit++)
            lowEndKeys.insert(Reachable(base | EMU_TEXTURE | (1u << bit)));
    // Compared with the device {0, 0, 0, 32, 3} used below, all three leading switches are on, the
    // bone count is 8 and the quality is 0.
    EmuGenInputs lowEnd = {1, 1, 1, 8, 0};
    failed = BuildAll(lowEndKeys, lowEnd);
    EXPECT_TRUE(failed.empty()) << failed.size() << " failed, first 0x" << std::hex << failed[0];
}

TEST(EmuProgramGen, SourcesFollowTheKeyAndTheDevice)
{
    EmuProgramSources* s = new EmuProgramSources;
    // The fourth number is the bone count: at three vec4 per bone, 32 gives the Bones[96] expected
    // below.
    EmuGenInputs device = {0, 0, 0, 32, 3};

    ASSERT_TRUE(EmuGenerateSources(0, device, s));
    // Key 0 is compared in full, which pins the order of the declarations and the constant colour
    // used when no colour source is set.
    EXPECT_STREQ(s->fragment, "precision mediump float;void main(){lowp vec4 fcolor;fcolor = vec4(0.0);"
                              "gl_FragColor = fcolor;}");
    EXPECT_STREQ(s->vertex, "#version 100\nprecision highp float;uniform mat4 ProjMatrix;uniform mat4 ViewMatrix;"
                            "uniform mat4 ObjMatrix;attribute vec3 Position;attribute vec3 Normal;"
                            "attribute vec4 GlobalColor;void main() {\tvec4 WorldPos = ObjMatrix * vec4(Position,1.0);"
                            "\tvec4 ViewPos = ViewMatrix * WorldPos;\tgl_Position = ProjMatrix * ViewPos;}");

    // A null string skips its check. neitherHas must be missing from both the fragment and the
    // vertex text.
    struct Case {
        uint32_t key;
        EmuGenInputs in;
        const char* fragmentHas;
        const char* vertexHas;
        const char* neitherHas;
    };
    // Several rows differ in one input to show what it controls. The second switch removes the
    // -0.5 lookup bias, and quality 2 instead of 3 drops the back light term. The alpha test
    // discards below 0.2 by itself, below 0.5 with camera normals and below 0.8 with texture bias.
    const Case cases[] = {
        {EMU_TEXTURE, device, "texture2D(Diffuse, Out_Tex0, -0.5);", "Out_Tex0 = TexCoord0;", nullptr},
        {EMU_TEXTURE, {0, 1, 0, 32, 3}, "lowp vec4 diffuseColor = texture2D(Diffuse, Out_Tex0);", nullptr, "-0.5"},
        {EMU_TEXTURE | EMU_TEXTURE_BIAS | EMU_ALPHA_TEST, device, "if (gl_FragColor.a < 0.8) { discard; }", nullptr,
         nullptr},
        {EMU_SKIN3 | EMU_VERTEX_COLOUR, device, nullptr, "uniform highp vec4 Bones[96];", "BlendIndexArray.w"},
        {EMU_SKIN4 | EMU_VERTEX_COLOUR, device, nullptr, "Bones[BlendIndexArray.w*3+2] * BoneWeight.w;", nullptr},
        {EMU_ALPHA_TEST | EMU_CAMERA_NORMALS | EMU_VERTEX_COLOUR, device,
         "/*ATBEGIN*/if (gl_FragColor.a < 0.5) { discard; }gl_FragColor.a = Out_Color.a;/*ATEND*/", nullptr, nullptr},
        {EMU_ALPHA_TEST | EMU_VERTEX_COLOUR, device, "if (gl_FragColor.a < 0.2) { discard; }", nullptr, nullptr},
        {EMU_FOG | EMU_VERTEX_COLOUR, {1, 0, 0, 32, 3}, "varying mediump float Out_FogAmt;uniform lowp vec3 FogColor;",
         "varying mediump float Out_FogAmt;uniform vec3 FogDistances;", "Out_FogAmt)"},
        {EMU_FOG | EMU_VERTEX_COLOUR, device, "mix(fcolor.xyz, FogColor, Out_FogAmt);",
         "Out_FogAmt = clamp((length(WorldPos.xyz - CameraPosition.xyz) - FogDistances.x) * FogDistances.z, 0.0, "
         "0.90);",
         nullptr},
        {EMU_LIGHTING | EMU_DIR_LIGHT1 | EMU_SPHERE_MAP | EMU_VERTEX_COLOUR, {0, 0, 1, 32, 3}, "fcolor.xyz += Out_Spec;",
         "pow(dot(reflVector, DirLightDirection), 9.0)", nullptr},
        {EMU_LIGHTING | EMU_DIR_LIGHT1 | EMU_REFLECT_MAP | EMU_VERTEX_COLOUR, device, "Out_Refl.z * 0.5 + 0.5",
         "pow(dot(reflVector, DirLightDirection), 10.0)", nullptr},
        {EMU_LIGHTING | EMU_DIR_LIGHT1 | EMU_SKIN3 | EMU_VERTEX_COLOUR, {0, 0, 1, 32, 3}, nullptr,
         "(max(dot(DirLightDirection, WorldNormal), 0.0) + max(dot(DirBackLightDirection, WorldNormal), 0.0))", nullptr},
        {EMU_LIGHTING | EMU_DIR_LIGHT1 | EMU_SKIN3 | EMU_VERTEX_COLOUR, {0, 0, 1, 32, 2}, nullptr,
         "pow(dot(reflVector, DirLightDirection), 5.0), 0.0) * 0.125;", "DirBackLightDirection"},
        {EMU_TEXTURE | EMU_TEXCOORD_FIXED | EMU_TEXTURE_MATRIX, device, nullptr,
         "Out_Tex0 = (NormalMatrix * vec3(TexCoord0 / 512.0, 1.0)).xy;", nullptr},
        {EMU_TEXTURE | EMU_TEXCOORD_PROJECTIVE, device, nullptr, "Out_Tex0 = TexCoord0.xy / TexCoord0.w;", nullptr},
        {EMU_LIGHTING | EMU_COLOUR_EMISSIVE | EMU_COLOUR_INTERP, device, nullptr,
         "Out_LightingColor = AmbientLightColor * MaterialAmbient.xyz + InterpColor.xyz;", nullptr},
        {EMU_BRIGHTEN | EMU_ALPHA_MODULATE | EMU_VERTEX_COLOUR, device,
         "fcolor.xyz += fcolor.xyz * 0.5;gl_FragColor = fcolor;gl_FragColor.a *= AlphaModulate;}", nullptr, nullptr},
        // Detail with an environment map, as a key list may hold it: the water's detail reads EnvMap as it is; the
        // plain detail needs the tiling only declared without an environment map, so its lookup is left out.
        {kWaterDetailEnv, device,
         "fcolor = diffuseColor;float waterDetail = texture2D(EnvMap, Out_WaterDetail, -1.0).x + "
         "texture2D(EnvMap, Out_WaterDetail2, -1.0).x;",
         nullptr, nullptr},
        {kDetailEnv, device, "fcolor = diffuseColor;fcolor *= Out_Color;", nullptr, "DetailTiling"},
    };
    for (const Case& c : cases) {
        // Stops the test on failure, because s could still hold the text of the previous case.
        ASSERT_TRUE(EmuGenerateSources(c.key, c.in, s)) << std::hex << c.key;
        if (c.fragmentHas) {
            EXPECT_NE(std::strstr(s->fragment, c.fragmentHas), nullptr) << std::hex << c.key << "\n" << s->fragment;
        }
        if (c.vertexHas) {
            EXPECT_NE(std::strstr(s->vertex, c.vertexHas), nullptr) << std::hex << c.key << "\n" << s->vertex;
        }
        if (c.neitherHas) {
            EXPECT_EQ(std::strstr(s->fragment, c.neitherHas), nullptr) << std::hex << c.key;
            EXPECT_EQ(std::strstr(s->vertex, c.neitherHas), nullptr) << std::hex << c.key;
        }
    }

    // The largest programs fit their buffers; nothing is cut off.
    const uint32_t largest[3] = {EMU_KEY_BITS, EMU_KEY_BITS & ~EMU_REFLECTION_PASS, 0xFFFFFFFFu};
    // The last key also sets bits outside EMU_KEY_BITS; the generator has to accept them and stay
    // within its buffers.
    for (uint32_t key : largest) {
        ASSERT_TRUE(EmuGenerateSources(key, {0, 0, 0, 128, 3}, s));
        // A length that also counted text which did not fit would be larger than what strlen
        // finds.
        EXPECT_EQ(std::strlen(s->fragment), s->fragmentLength);
        // Strictly less, so that the terminating zero has room as well.
        EXPECT_LT(s->vertexLength, kEmuSourceCapacity);
    }
    delete s;
}

TEST(EmuProgramGen, KeyLinesReadAsHexadecimal)
{
    // The 0x prefix is optional, leading blanks are skipped and reading stops at the first
    // character that is no hex digit, so "12 34" gives 0x12. A line without digits gives 0, which
    // cannot be told from a real key 0. A minus sign wraps in unsigned arithmetic, hence
    // 0xFFFFFFFF for "-1".
    const struct {
        const char* line;
        uint32_t key;
    } cases[] = {{"2a", 42},         {"0x2A", 42},    {"  2a\r", 42},   {"", 0},          {"zz", 0},
                 {"0x", 0},          {"4000021", 0x4000021}, {"ffffffff", 0xFFFFFFFF}, {"12 34", 0x12}, {"-1", 0xFFFFFFFF}};
    for (const auto& c : cases)
        EXPECT_EQ(EmuParseKeyLine(c.line), c.key) << '"' << c.line << '"';
}

} // namespace
