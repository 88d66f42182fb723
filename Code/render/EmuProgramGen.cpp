/*
 * Builds the GLSL ES 1.00 text of a fragment and a vertex shader from a 32-bit program key whose
 * bits switch features on. EmuGenerateSources runs Fragment and then Vertex over the same key and
 * device inputs, and both write through Text into fixed buffers that share one ok flag. The two
 * functions must declare a varying under the same conditions, since their texts end up in one
 * program. GenerateProgramSources does this with the inputs of the running device into one static
 * result. PrebuildListedPrograms reads keys from a text file and hands them to
 * EmuPrebuildPrograms.
 */
#include "Code/render/EmuProgramGen.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Code/Core/FileAccess.h"
#include "Code/Core/TrackedRef.h"
#include "Code/render/EmuPrograms.h"
#include "Code/render/EmuState.h"
#include "Code/render/GameAlloc.h"
#include "Code/render/RqCaps.h"
#include "Code/render/VisualQuality.h"

namespace {

// Appends statements to a fixed buffer; a statement that does not fit marks the text failed instead of cutting it.
struct Text {
    char* buffer;
    uint32_t* length;
    uint8_t* ok;

    void Add(const char* s)
    {
        size_t n = std::strlen(s);
        // The extra 1 keeps room for the terminating zero: with 8190 of 8192 characters written,
        // one more still fits and two do not. Once ok is 0 nothing more is added, not even a
        // shorter statement that would fit, so a text never has a hole in the middle.
        if (!*ok || *length + n + 1 > kEmuSourceCapacity) {
            *ok = 0;
            return;
        }
        std::memcpy(buffer + *length, s, n + 1);
        *length += static_cast<uint32_t>(n);
    }
    void Format(const char* format, ...)
    {
        char line[512];
        va_list args;
        va_start(args, format);
        int n = std::vsnprintf(line, sizeof(line), format, args);
        va_end(args);
        // vsnprintf returns the length the whole text needs, so 512 or more means the line was
        // cut; it is then dropped entirely.
        if (n < 0 || n >= static_cast<int>(sizeof(line))) {
            *ok = 0;
            return;
        }
        Add(line);
    }
};

struct Bits {
    uint32_t k;
    bool Has(uint32_t bit) const { return (k & bit) != 0; }
};

// Writes the pixel steps in order: base colour, environment map, highlight, fog, brightening,
// alpha test and last the alpha factor. Each works on the colour the step before left, so moving
// one changes the picture. The pieces carry no line breaks, because semicolons and braces are
// enough to separate them.
void Fragment(const Bits& b, const EmuGenInputs& in, Text& t)
{
    const bool texture = b.Has(EMU_TEXTURE);
    const bool env = b.Has(EMU_SPHERE_MAP | EMU_REFLECT_MAP);
    const bool skin = b.Has(EMU_SKIN3 | EMU_SKIN4);
    const bool litOrColoured = b.Has(EMU_LIGHTING | EMU_VERTEX_COLOUR);
    const bool specCapable = env || skin;
    // Directional lights only exist in lit programs.
    const bool dirLight1 = b.Has(EMU_LIGHTING) && b.Has(EMU_DIR_LIGHT1);
    const bool water = b.Has(EMU_WATER);
    const bool detail = b.Has(EMU_DETAIL_TEXTURE);

    t.Add("precision mediump float;");
    if (texture) {
        t.Add("uniform sampler2D Diffuse;");
        t.Add("varying mediump vec2 Out_Tex0;");
    }
    // The environment map and the detail texture share the sampler name EnvMap, and the else
    // branch keeps it from being declared twice. With both bits set only the environment map's
    // declarations are written.
    if (env) {
        t.Add("uniform sampler2D EnvMap;");
        t.Add("uniform lowp float EnvMapCoefficient;");
        t.Add(b.Has(EMU_SPHERE_MAP) ? "varying mediump vec2 Out_Tex1;" : "varying mediump vec3 Out_Refl;");
    } else if (detail) {
        t.Add("uniform sampler2D EnvMap;");
        t.Add("uniform float DetailTiling;");
    }
    if (b.Has(EMU_FOG)) {
        t.Add("varying mediump float Out_FogAmt;");
        t.Add("uniform lowp vec3 FogColor;");
    }
    if (litOrColoured)
        t.Add("varying lowp vec4 Out_Color;");
    if (dirLight1 && specCapable)
        t.Add("varying lowp vec3 Out_Spec;");
    if (b.Has(EMU_ALPHA_MODULATE))
        t.Add("uniform lowp float AlphaModulate;");
    if (water) {
        t.Add("varying mediump vec2 Out_WaterDetail;");
        t.Add("varying mediump vec2 Out_WaterDetail2;");
        t.Add("varying mediump float Out_WaterAlphaBlend;");
    }
    t.Add("void main()");
    t.Add("{");
    t.Add("lowp vec4 fcolor;");
    if (texture) {
        if (b.Has(EMU_TEXTURE_BIAS))
            t.Add("lowp vec4 diffuseColor = texture2D(Diffuse, Out_Tex0, -1.5);");
        else if (in.lowDetail)
            t.Add("lowp vec4 diffuseColor = texture2D(Diffuse, Out_Tex0);");
        else
            t.Add("lowp vec4 diffuseColor = texture2D(Diffuse, Out_Tex0, -0.5);");
        t.Add("fcolor = diffuseColor;");
        // The detail tiling is declared only without an environment map; its lookup is left out with one.
        if (litOrColoured && detail && water) {
            t.Add("float waterDetail = texture2D(EnvMap, Out_WaterDetail, -1.0).x + texture2D(EnvMap, "
                  "Out_WaterDetail2, -1.0).x;");
            t.Add("fcolor *= vec4(Out_Color.xyz * waterDetail * 1.1, Out_Color.w);");
            t.Add("fcolor.a += Out_WaterAlphaBlend;");
        } else if (litOrColoured && detail && !env) {
            // The factor 2.0 makes a mid-grey detail texel neutral: 0.5 * 2.0 is 1.0, darker
            // texels darken and brighter ones lighten.
            t.Add("fcolor *= vec4(Out_Color.xyz * texture2D(EnvMap, Out_Tex0.xy * DetailTiling, -0.5).xyz * 2.0, "
                  "Out_Color.w);");
        } else if (litOrColoured) {
            t.Add("fcolor *= Out_Color;");
            if (water)
                t.Add("fcolor.a += Out_WaterAlphaBlend;");
        } else if (water) {
            t.Add("fcolor.a += Out_WaterAlphaBlend;");
        }
    } else {
        t.Add(litOrColoured ? "fcolor = Out_Color;" : "fcolor = vec4(0.0);");
    }
    if (b.Has(EMU_SPHERE_MAP))
        t.Add("fcolor.xyz = mix(fcolor.xyz, texture2D(EnvMap, Out_Tex1).xyz, EnvMapCoefficient);");
    if (b.Has(EMU_REFLECT_MAP) && !b.Has(EMU_SPHERE_MAP)) {
        // Turns the reflected direction into a point in a disc, where z sets the radius, from 0 at
        // z = -1 to 1 at z = 1. The next statement moves the range -1..1 to 0..1, so directions
        // near z = -1 read close to the centre of the texture.
        t.Add("vec2 ReflPos = normalize(Out_Refl.xy) * (Out_Refl.z * 0.5 + 0.5);");
        t.Add("ReflPos = (ReflPos * vec2(0.5,0.5)) + vec2(0.5,0.5);");
        t.Add("lowp vec4 ReflTexture =  texture2D(EnvMap, ReflPos);");
        t.Add("fcolor.xyz = mix(fcolor.xyz,ReflTexture.xyz, EnvMapCoefficient);");
        t.Add("fcolor.w += ReflTexture.b * 0.125;");
    }
    if (specCapable && dirLight1 && !in.lowEndDevice)
        t.Add("fcolor.xyz += Out_Spec;");
    if (b.Has(EMU_FOG) && !in.lowEndDevice)
        t.Add("fcolor.xyz = mix(fcolor.xyz, FogColor, Out_FogAmt);");
    if (b.Has(EMU_BRIGHTEN))
        t.Add("fcolor.xyz += fcolor.xyz * 0.5;");
    t.Add("gl_FragColor = fcolor;");
    // The limits 0.8, 0.5 and 0.2 and the order in which they are chosen are repeated in
    // EmuSelectProgram, which clears EMU_ALPHA_TEST when hasQcomAlphaTest is set. Change both
    // places together.
    if (b.Has(EMU_ALPHA_TEST)) {
        t.Add("/*ATBEGIN*/");
        if (b.Has(EMU_TEXTURE_BIAS)) {
            t.Add("if (gl_FragColor.a < 0.8) { discard; }");
        } else if (b.Has(EMU_CAMERA_NORMALS)) {
            t.Add("if (gl_FragColor.a < 0.5) { discard; }");
            if (litOrColoured)
                t.Add("gl_FragColor.a = Out_Color.a;");
        } else {
            t.Add("if (gl_FragColor.a < 0.2) { discard; }");
        }
        t.Add("/*ATEND*/");
    }
    // Comes after the test, so the limits apply to the alpha before fading: with AlphaModulate at
    // 0.1, a pixel of alpha 0.3 passes the 0.2 limit and is written with 0.03.
    if (b.Has(EMU_ALPHA_MODULATE))
        t.Add("gl_FragColor.a *= AlphaModulate;");
    t.Add("}");
}

// Brings position and normal to world space first, because fog, reflection, lighting and water are
// all computed from WorldPos or WorldNormal.
void Vertex(const Bits& b, const EmuGenInputs& in, Text& t)
{
    const bool lighting = b.Has(EMU_LIGHTING);
    const bool texture = b.Has(EMU_TEXTURE);
    const bool env = b.Has(EMU_SPHERE_MAP | EMU_REFLECT_MAP);
    const bool sphere = b.Has(EMU_SPHERE_MAP);
    const bool skin = b.Has(EMU_SKIN3 | EMU_SKIN4);
    const bool litOrColoured = b.Has(EMU_LIGHTING | EMU_VERTEX_COLOUR);
    const bool specCapable = env || skin;
    const bool dirLight1 = lighting && b.Has(EMU_DIR_LIGHT1);
    const bool dirLight2 = lighting && b.Has(EMU_DIR_LIGHT2);
    const bool dirLight3 = lighting && b.Has(EMU_DIR_LIGHT3);
    const bool anyDirLight = dirLight1 || dirLight2 || dirLight3;
    const bool backLight = dirLight1 && (skin || b.Has(EMU_BACK_LIGHT)) && in.visualQuality == 3;
    // UploadUniforms tests the same bits before it sends the camera position, so a feature that
    // starts to use the camera must be added to both masks.
    const bool cameraNeeded = b.Has(EMU_SPHERE_MAP | EMU_SKIN3 | EMU_SKIN4 | EMU_CAMERA_NORMALS | EMU_FOG | EMU_WATER |
                                    EMU_REFLECTION_PASS | EMU_REFLECT_MAP);
    const char* specExponentEnv = in.noProprietaryCompression ? "9.0" : "10.0";
    const char* specExponentSkin = in.noProprietaryCompression ? "5.0" : "4.0";

    // A preprocessor directive ends at its line break, which is why this piece carries a newline,
    // and #version has to come before all other statements.
    t.Add("#version 100\n");
    t.Add("precision highp float;");
    t.Add("uniform mat4 ProjMatrix;");
    t.Add("uniform mat4 ViewMatrix;");
    t.Add("uniform mat4 ObjMatrix;");
    if (lighting) {
        t.Add("uniform lowp vec3 AmbientLightColor;");
        t.Add("uniform lowp vec4 MaterialEmissive;");
        t.Add("uniform lowp vec4 MaterialAmbient;");
        t.Add("uniform lowp vec4 MaterialDiffuse;");
        if (dirLight1) {
            t.Add("uniform lowp vec3 DirLightDiffuseColor;");
            t.Add("uniform vec3 DirLightDirection;");
            if (backLight)
                t.Add("uniform vec3 DirBackLightDirection;");
        }
        if (dirLight2) {
            t.Add("uniform lowp vec3 DirLight2DiffuseColor;");
            t.Add("uniform vec3 DirLight2Direction;");
        }
        if (dirLight3) {
            t.Add("uniform lowp vec3 DirLight3DiffuseColor;");
            t.Add("uniform vec3 DirLight3Direction;");
        }
    }
    t.Add("attribute vec3 Position;");
    t.Add("attribute vec3 Normal;");
    if (texture)
        t.Add(b.Has(EMU_TEXCOORD_PROJECTIVE) ? "attribute vec4 TexCoord0;" : "attribute vec2 TexCoord0;");
    t.Add("attribute vec4 GlobalColor;");
    if (skin) {
        t.Add("attribute vec4 BoneWeight;");
        t.Add("attribute vec4 BoneIndices;");
        // Each bone takes three vec4 rows, so 20 bones need 60 entries. A count of zero or less
        // becomes 1, since GLSL does not allow an array of size 0.
        t.Format("uniform highp vec4 Bones[%d];", 3 * (in.maxBones > 0 ? in.maxBones : 1));
    }
    if (texture)
        t.Add("varying mediump vec2 Out_Tex0;");
    // Despite its name this uniform holds the texture matrix: UploadUniforms fills it from the
    // texture stack, and it transforms the texture coordinate further down.
    if (b.Has(EMU_TEXTURE_MATRIX))
        t.Add("uniform mat3 NormalMatrix;");
    if (env) {
        t.Add(sphere ? "varying mediump vec2 Out_Tex1;" : "varying mediump vec3 Out_Refl;");
        t.Add("uniform lowp float EnvMapCoefficient;");
    }
    if (cameraNeeded)
        t.Add("uniform vec3 CameraPosition;");
    if (b.Has(EMU_FOG)) {
        t.Add("varying mediump float Out_FogAmt;");
        t.Add("uniform vec3 FogDistances;");
    }
    if (b.Has(EMU_WATER)) {
        t.Add("uniform vec3 WaterSpecs;");
        t.Add("varying mediump vec2 Out_WaterDetail;");
        t.Add("varying mediump vec2 Out_WaterDetail2;");
        t.Add("varying mediump float Out_WaterAlphaBlend;");
    }
    if (b.Has(EMU_COLOUR_INTERP)) {
        t.Add("attribute vec4 Color2;");
        t.Add("uniform lowp float ColorInterp;");
    }
    if (litOrColoured)
        t.Add("varying lowp vec4 Out_Color;");
    if (dirLight1 && specCapable)
        t.Add("varying lowp vec3 Out_Spec;");
    t.Add("void main() {");
    if (skin) {
        t.Add("\tivec4 BlendIndexArray = ivec4(BoneIndices);");
        t.Add("\tmat4 BoneToLocal;");
        // The columns of BoneToLocal hold the weighted rows of the bone matrices, which is why the
        // position stands on the left of the product below. A single bone with first row (1, 0, 0,
        // 5) and weight 1 gives x + 5. The constant last column keeps w at 1.
        t.Add("\tBoneToLocal[0] = Bones[BlendIndexArray.x*3] * BoneWeight.x;");
        t.Add("\tBoneToLocal[1] = Bones[BlendIndexArray.x*3+1] * BoneWeight.x;");
        t.Add("\tBoneToLocal[2] = Bones[BlendIndexArray.x*3+2] * BoneWeight.x;");
        t.Add("\tBoneToLocal[3] = vec4(0.0,0.0,0.0,1.0);");
        t.Add("\tBoneToLocal[0] += Bones[BlendIndexArray.y*3] * BoneWeight.y;");
        t.Add("\tBoneToLocal[1] += Bones[BlendIndexArray.y*3+1] * BoneWeight.y;");
        t.Add("\tBoneToLocal[2] += Bones[BlendIndexArray.y*3+2] * BoneWeight.y;");
        t.Add("\tBoneToLocal[0] += Bones[BlendIndexArray.z*3] * BoneWeight.z;");
        t.Add("\tBoneToLocal[1] += Bones[BlendIndexArray.z*3+1] * BoneWeight.z;");
        t.Add("\tBoneToLocal[2] += Bones[BlendIndexArray.z*3+2] * BoneWeight.z;");
        if (b.Has(EMU_SKIN4)) {
            t.Add("\tBoneToLocal[0] += Bones[BlendIndexArray.w*3] * BoneWeight.w;");
            t.Add("\tBoneToLocal[1] += Bones[BlendIndexArray.w*3+1] * BoneWeight.w;");
            t.Add("\tBoneToLocal[2] += Bones[BlendIndexArray.w*3+2] * BoneWeight.w;");
        }
        t.Add("\tvec4 WorldPos = ObjMatrix * (vec4(Position,1.0) * BoneToLocal);");
    } else {
        t.Add("\tvec4 WorldPos = ObjMatrix * vec4(Position,1.0);");
    }
    // Places the vertex in a disc around the camera without the view and projection matrices,
    // using the radius formula of the fragment shader's reflection lookup. Depth is the distance
    // times 0.002 with w = 1, so 250 units give 0.5 and points beyond 500 units are clipped.
    if (b.Has(EMU_REFLECTION_PASS)) {
        t.Add("    vec3 ReflVector = WorldPos.xyz - CameraPosition.xyz;");
        t.Add("\tvec3 ReflPos = normalize(ReflVector);");
        t.Add("    ReflPos.xy = normalize(ReflPos.xy) * (ReflPos.z * 0.5 + 0.5);");
        t.Add("\tgl_Position = vec4(ReflPos.xy, length(ReflVector) * 0.002, 1.0);");
    } else {
        t.Add("\tvec4 ViewPos = ViewMatrix * WorldPos;");
        t.Add("\tgl_Position = ProjMatrix * ViewPos;");
    }
    if (lighting) {
        // Replaces the mesh normal by the direction from the camera to the vertex in the xy plane.
        // The z of 0.0001 avoids normalising a zero vector when the vertex shares the camera's x
        // and y, and 0.85 leaves the normal shorter than 1.
        if (b.Has(EMU_ALPHA_TEST) && b.Has(EMU_CAMERA_NORMALS) && anyDirLight)
            t.Add("vec3 WorldNormal = normalize(vec3(WorldPos.xy - CameraPosition.xy, 0.0001)) * 0.85;");
        else if (!skin)
            t.Add("vec3 WorldNormal = (ObjMatrix * vec4(Normal,0.0)).xyz;");
        else // GLSL ES 1.00 builds no matrix from a matrix: the 3 x 3 parts are taken column by column.
            t.Add("vec3 WorldNormal = mat3(ObjMatrix[0].xyz, ObjMatrix[1].xyz, ObjMatrix[2].xyz) * (Normal * "
                  "mat3(BoneToLocal[0].xyz, BoneToLocal[1].xyz, BoneToLocal[2].xyz));");
    } else if (env) {
        // An unlit program has no normal to reflect about. A zero vector makes the formula below
        // return the view direction unchanged.
        t.Add("vec3 WorldNormal = vec3(0.0, 0.0, 0.0);");
    }
    // FogDistances holds start, end and scale. With a start of 100 and a scale of 0.01, a vertex
    // 150 units away gets 0.5. The upper limit of 0.90 leaves a tenth of the object's own colour
    // even far away.
    if (b.Has(EMU_FOG) && !in.lowEndDevice)
        t.Add("Out_FogAmt = clamp((length(WorldPos.xyz - CameraPosition.xyz) - FogDistances.x) * FogDistances.z, "
              "0.0, 0.90);");
    if (texture) {
        // The projective form is tested first because TexCoord0 is then a vec4 and must be reduced
        // to two components. The fixed form divides by 512, so a stored 256 becomes 0.5.
        const char* coordinate = b.Has(EMU_TEXCOORD_PROJECTIVE) ? "TexCoord0.xy / TexCoord0.w"
                                 : b.Has(EMU_TEXCOORD_FIXED)    ? "TexCoord0 / 512.0"
                                                                : "TexCoord0";
        if (b.Has(EMU_TEXTURE_MATRIX))
            t.Format("Out_Tex0 = (NormalMatrix * vec3(%s, 1.0)).xy;", coordinate);
        else
            t.Format("Out_Tex0 = %s;", coordinate);
    }
    if (env) {
        t.Add("vec3 reflVector = normalize(WorldPos.xyz - CameraPosition.xyz);");
        t.Add("reflVector = reflVector - 2.0 * dot(reflVector, WorldNormal) * WorldNormal;");
        t.Add(sphere ? "Out_Tex1 = vec2(length(reflVector.xy), (reflVector.z * 0.5) + 0.25);"
                     : "Out_Refl = reflVector;");
    }
    const char* colour = "GlobalColor";
    if (b.Has(EMU_COLOUR_INTERP)) {
        t.Add("lowp vec4 InterpColor = mix(GlobalColor, Color2, ColorInterp);");
        colour = "InterpColor";
    }
    if (lighting) {
        t.Add("vec3 Out_LightingColor;");
        // The vertex colour takes the place of MaterialEmissive for these keys, and UploadUniforms
        // does not send that uniform for them.
        if (b.Has(EMU_COLOUR_EMISSIVE)) {
            if (b.Has(EMU_CAMERA_NORMALS))
                t.Add("Out_LightingColor = AmbientLightColor * MaterialAmbient.xyz * 1.5;");
            else
                t.Format("Out_LightingColor = AmbientLightColor * MaterialAmbient.xyz + %s.xyz;", colour);
        } else {
            t.Add("Out_LightingColor = AmbientLightColor * MaterialAmbient.xyz + MaterialEmissive.xyz;");
        }
        if (dirLight1) {
            if (backLight)
                t.Add("Out_LightingColor += (max(dot(DirLightDirection, WorldNormal), 0.0) + "
                      "max(dot(DirBackLightDirection, WorldNormal), 0.0)) * DirLightDiffuseColor;");
            else
                t.Add("Out_LightingColor += max(dot(DirLightDirection, WorldNormal), 0.0) * DirLightDiffuseColor;");
        }
        if (dirLight2)
            t.Add("Out_LightingColor += max(dot(DirLight2Direction, WorldNormal), 0.0) * DirLight2DiffuseColor;");
        if (dirLight3)
            t.Add("Out_LightingColor += max(dot(DirLight3Direction, WorldNormal), 0.0) * DirLight3DiffuseColor;");
        if (b.Has(EMU_VERTEX_COLOUR))
            t.Format("Out_Color = vec4((Out_LightingColor.xyz + %s.xyz * 1.5) * MaterialDiffuse.xyz, "
                     "(MaterialAmbient.w) * %s.w);",
                     colour, colour);
        else
            t.Format("Out_Color = vec4(Out_LightingColor * MaterialDiffuse.xyz, MaterialAmbient.w * %s.w);", colour);
        t.Add("Out_Color = clamp(Out_Color, 0.0, 1.0);");
    } else if (b.Has(EMU_VERTEX_COLOUR)) {
        t.Format("Out_Color = %s;", colour);
    }
    // The environment block above has already declared reflVector, so only the skinned branch
    // declares its own; a second declaration in the same scope would not compile.
    if (dirLight1 && !in.lowEndDevice) {
        if (env) {
            t.Format("float specAmt = max(pow(dot(reflVector, DirLightDirection), %s), 0.0) * EnvMapCoefficient * "
                     "2.0;",
                     specExponentEnv);
            t.Add("Out_Spec = specAmt * DirLightDiffuseColor;");
        } else if (skin) {
            t.Add("vec3 reflVector = normalize(WorldPos.xyz - CameraPosition.xyz);");
            t.Add("reflVector = reflVector - 2.0 * dot(reflVector, WorldNormal) * WorldNormal;");
            t.Format("float specAmt = max(pow(dot(reflVector, DirLightDirection), %s), 0.0) * 0.125;",
                     specExponentSkin);
            t.Add("Out_Spec = specAmt * DirLightDiffuseColor;");
        }
    }
    if (b.Has(EMU_WATER)) {
        // Water coordinates follow the base texture's; an untextured water draw has none to follow.
        const char* base = texture ? "Out_Tex0" : "vec2(0.0)";
        // WaterSpecs.x shifts the two layers in different directions. WaterSpecs.y turns the xy
        // distance to the camera into extra alpha: 50 units at 0.01 add 0.5.
        t.Format("Out_WaterDetail = (%s * 4.0) + vec2(WaterSpecs.x * -0.3, WaterSpecs.x * 0.21);", base);
        t.Format("Out_WaterDetail2 = (%s * -8.0) + vec2(WaterSpecs.x * 0.12, WaterSpecs.x * -0.05);", base);
        t.Add("Out_WaterAlphaBlend = distance(WorldPos.xy, CameraPosition.xy) * WaterSpecs.y;");
    }
    t.Add("}");
}

EmuProgramSources g_sources;

} // namespace

EmuGenInputs EmuGenCurrentInputs()
{
    EmuGenInputs in;
    in.lowEndDevice = gRqCaps.lowEndDevice;
    in.lowDetail = gRqCaps.lowDetail;
    in.noProprietaryCompression = gRqCaps.noProprietaryCompression;
    in.maxBones = gRqCaps.maxBones;
    in.visualQuality = GetVisualQualityLevel();
    return in;
}

// Empties both texts first, so a failed run still leaves valid strings. If the fragment text does
// not fit, Vertex runs but adds nothing, because ok is already 0.
bool EmuGenerateSources(uint32_t key, const EmuGenInputs& inputs, EmuProgramSources* out)
{
    out->fragment[0] = out->vertex[0] = 0;
    out->fragmentLength = out->vertexLength = 0;
    out->ok = 1;
    Bits b{key};
    Text fragment{out->fragment, &out->fragmentLength, &out->ok};
    Fragment(b, inputs, fragment);
    Text vertex{out->vertex, &out->vertexLength, &out->ok};
    Vertex(b, inputs, vertex);
    return out->ok != 0;
}

// Returns the static result on failure too, so the caller has to look at ok before using the
// texts.
const EmuProgramSources* GenerateProgramSources(uint32_t key)
{
    EmuGenerateSources(key, EmuGenCurrentInputs(), &g_sources);
    return &g_sources;
}

// Skips leading blanks, takes an optional sign and 0x prefix, then reads digits up to the first
// other character. "0x1F" gives 31 and "-1" gives 0xFFFFFFFF; with more than eight digits only the
// low 32 bits remain.
uint32_t EmuParseKeyLine(const char* line)
{
    const char* p = line;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f')
        p++;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // The prefix is skipped only when a hexadecimal digit follows it; otherwise the 0 itself is
    // read as the number. strchr also finds the terminating zero of its string, hence the separate
    // test of p[2].
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::strchr("0123456789abcdefABCDEF", p[2]) && p[2])
        p += 2;
    uint32_t key = 0;
    for (;; p++) {
        uint32_t digit;
        if (*p >= '0' && *p <= '9')
            digit = static_cast<uint32_t>(*p - '0');
        else if (*p >= 'a' && *p <= 'f')
            digit = static_cast<uint32_t>(*p - 'a' + 10);
        else if (*p >= 'A' && *p <= 'F')
            digit = static_cast<uint32_t>(*p - 'A' + 10);
        else
            break;
        key = key * 16 + digit;
    }
    return negative ? 0u - key : key;
}

// A missing list is no error: EmuSelectProgram creates a program when a draw first needs it.
void PrebuildListedPrograms()
{
    const char* name = CTrackedRefStore::IsVisualQualitySet() ? "scache_small.txt" : "scache_small_low.txt";
    OsFile* file = CFileAccess::Open(name, "r");
    if (!file)
        return;
    uint32_t* keys = nullptr;
    uint32_t count = 0, capacity = 0;
    char line[256];
    while (CFileAccess::GetTextLine(file, line, sizeof(line))) {
        if (count == capacity) {
            // Adds a third plus 3, which also gets the array started from nothing: 0, 3, 7, 12. If
            // memory runs out, the keys read so far are still built.
            uint32_t grown = (4 * count) / 3 + 3;
            auto* bigger = static_cast<uint32_t*>(GameRealloc(keys, grown * sizeof(uint32_t)));
            if (!bigger)
                break;
            keys = bigger;
            capacity = grown;
        }
        // A blank line is stored as key 0, and repeated keys are stored too; EmuPrebuildPrograms
        // passes over a key it already has.
        keys[count++] = EmuParseKeyLine(line);
    }
    CFileAccess::Close(file);
    EmuPrebuildPrograms(keys, count);
    GameFree(keys);
}
