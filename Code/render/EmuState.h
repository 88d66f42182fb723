#pragma once
#include <cstdint>

class RqTexture;
struct SgMatrix;

// The program key: every set bit changes the generated program.
using EmuFlags = uint32_t;
enum : uint32_t {
    EMU_ALPHA_TEST = 0x00000001,
    EMU_LIGHTING = 0x00000002,
    EMU_ALPHA_MODULATE = 0x00000004,
    EMU_COLOUR_EMISSIVE = 0x00000008,
    EMU_VERTEX_COLOUR = 0x00000010,
    EMU_TEXTURE = 0x00000020,
    EMU_SPHERE_MAP = 0x00000040,
    EMU_SKIN3 = 0x00000080,
    EMU_SKIN4 = 0x00000100,
    EMU_CAMERA_NORMALS = 0x00000200,
    EMU_FOG = 0x00000400,
    EMU_TEXTURE_BIAS = 0x00000800,
    EMU_BACK_LIGHT = 0x00001000,
    EMU_DIR_LIGHT1 = 0x00002000,
    EMU_DIR_LIGHT2 = 0x00004000,
    EMU_DIR_LIGHT3 = 0x00008000,
    EMU_DETAIL_TEXTURE = 0x00010000,
    EMU_TEXCOORD_FIXED = 0x00020000,
    EMU_TEXCOORD_PROJECTIVE = 0x00040000,
    EMU_WATER = 0x00080000,
    EMU_COLOUR_INTERP = 0x00100000,
    EMU_NO_VERTEX_COLOUR = 0x00200000,
    EMU_NORMAL_UBYTE = 0x00400000,
    EMU_REFLECTION_PASS = 0x00800000,
    EMU_REFLECT_MAP = 0x01000000,
    EMU_TEXTURE_MATRIX = 0x02000000,
    EMU_BRIGHTEN = 0x04000000,
    EMU_KEY_BITS = 0x07FFFFFF,
};

// State that is not part of the key.
enum : uint32_t {
    EMU_S_VERTEX_COLOURS = 0x00800000,
    EMU_S_DEPTH_TEST = 0x01000000,
    EMU_S_BLEND = 0x04000000,
    EMU_S_COLOUR_MATERIAL = 0x08000000,
    EMU_S_LIGHTS_CHANGED = 0x10000000,
    EMU_S_IN_BATCH = 0x40000000,
};

// OpenGL ES 1.1 codes the emulation takes.
enum : uint32_t {
    EMU_GL_LIGHTING = 0x0B50,
    EMU_GL_LIGHT_MODEL_AMBIENT = 0x0B53,
    EMU_GL_COLOR_MATERIAL = 0x0B57,
    EMU_GL_DEPTH_TEST = 0x0B71,
    EMU_GL_NORMALIZE = 0x0BA1,
    EMU_GL_ALPHA_TEST = 0x0BC0,
    EMU_GL_BLEND = 0x0BE2,
    EMU_GL_TEXTURE_2D = 0x0DE1,
    EMU_GL_LIGHT0 = 0x4000,
    EMU_GL_AMBIENT = 0x1200,
    EMU_GL_DIFFUSE = 0x1201,
    EMU_GL_SPECULAR = 0x1202,
    EMU_GL_POSITION = 0x1203,
    EMU_GL_SPOT_DIRECTION = 0x1204,
    EMU_GL_SPOT_EXPONENT = 0x1205,
    EMU_GL_SPOT_CUTOFF = 0x1206,
    EMU_GL_CONSTANT_ATTENUATION = 0x1207,
    EMU_GL_LINEAR_ATTENUATION = 0x1208,
    EMU_GL_QUADRATIC_ATTENUATION = 0x1209,
    EMU_GL_BACK = 0x0405,
    EMU_GL_FRONT_AND_BACK = 0x0408,
    EMU_GL_EMISSION = 0x1600,
    EMU_GL_SHININESS = 0x1601,
    EMU_GL_AMBIENT_AND_DIFFUSE = 0x1602,
    EMU_GL_MODELVIEW = 0x1700,
    EMU_GL_PROJECTION = 0x1701,
    EMU_GL_TEXTURE = 0x1702,
    EMU_GL_VIEW = 0x1703,
    EMU_GL_MODELVIEW_MATRIX = 0x0BA6,
    EMU_GL_PROJECTION_MATRIX = 0x0BA7,
    EMU_GL_VIEW_MATRIX = 0x0BA8,
};

struct EmuLightRecord {
    uint8_t enabled;
    uint8_t changed;
    float ambient[4];
    float diffuse[4]; // stored x1.5
    float specular[4];
    float position[4]; // in eye space: multiplied by the object matrix when set
    float spotDirection[4];
    float spotExponent;
    float spotCutoff;
    float constantAttenuation;
    float linearAttenuation;
    float quadraticAttenuation;
};

enum EmuLightKind : uint32_t { EMU_LIGHT_DIRECTIONAL = 0, EMU_LIGHT_POINT = 1, EMU_LIGHT_SPOT = 2 };

// Stacks by index; the matrix-mode codes 0x1700..0x1703 select them in this order.
enum EmuStack : uint32_t { EMU_STACK_OBJECT = 0, EMU_STACK_PROJECTION = 1, EMU_STACK_TEXTURE = 2, EMU_STACK_VIEW = 3 };
constexpr int32_t kEmuStackDepth = 8;

struct EmuMatrixStack {
    float entries[kEmuStackDepth][16]; // column order
    uint8_t changed[kEmuStackDepth];
    int32_t top;
};

// The whole fixed-function state, one record on the game thread.
struct EmuState {
    EmuFlags flags;
    uint32_t stateFlags;
    uint8_t blendShadow;

    EmuLightRecord lights[8];
    EmuLightRecord* lightLists[3][8]; // by kind; filled by the light-list rebuild

    float globalAmbient[4]; // stored x1.5
    uint8_t globalAmbientChanged;

    float materialAmbient[4];
    float materialDiffuse[4];
    float materialSpecular[4];
    float materialEmission[4];
    float materialShininess;
    uint8_t materialChanged;

    float currentColour[4];
    uint8_t currentColourChanged;

    EmuMatrixStack stacks[4];
    uint32_t currentStack;

    float fogStart, fogEnd, fogScale;
    float fogColour[3];
    uint8_t fogChanged;

    float cameraPosition[3];
    uint8_t cameraChanged;

    float alphaModulate;
    int32_t alphaModulateCount;

    float envMapCoefficient;
    float detailTiling;
    float colourInterp;
    float waterSpecs[3];
    // Written each frame by the scene lighting update; the ambient of camera-normal (foliage) draws.
    float cameraNormalsAmbient[3];
    // Pushes and pops refused at the ends of a stack (a caller's imbalance; reported once each).
    uint32_t stackOverflows;
    uint32_t stackUnderflows;
};

extern EmuState gEmu;

// Start-up: every word and record zero, then the defaults of lights, global ambient, material and matrix stacks.
void EmuStateInit();

void EmuEnable(uint32_t code);
void EmuDisable(uint32_t code);
int32_t EmuIsEnabled(uint32_t code);

void EmuLight(uint32_t light, uint32_t parameter, const float* values);
void EmuLightScalar(uint32_t light, uint32_t parameter, float value);
void EmuLightModelAmbient(uint32_t parameter, const float* rgba);
void EmuMaterial(uint32_t face, uint32_t parameter, const float* values);

void EmuMatrixMode(uint32_t mode);
void EmuPushMatrix();
void EmuPushLoadMatrix(const float* matrix);
void EmuPopMatrix();
void EmuLoadIdentity();
void EmuMultMatrix(const float* m);
void EmuTranslate(float x, float y, float z);
void EmuScale(double x, double y, double z);
void EmuScalef(float x, float y, float z);
void EmuFrustum(float l, float r, float b, float t, float n, float f);
void EmuOrtho(float l, float r, float b, float t, float n, float f);
void EmuGetMatrix(uint32_t code, float* out);

void EmuSetAlphaModulate(float value);
void EmuEndAlphaModulate();
void EmuSetColourInterp(int32_t on, float factor);
void EmuSetWater(int32_t on);
void EmuSetWaterSpecs(float x);
void EmuSetTextureMatrix(int32_t on, const SgMatrix* placement);
void EmuSetEnvMap(RqTexture* texture, uint32_t kind, float coefficient);
void EmuClearEnvMap();
void EmuSetDetailTexture(RqTexture* texture, uint32_t tiling);
void EmuSetReflectionPass(int32_t on);
void EmuSetCameraNormals(int32_t on);
void EmuSetTextureBias(int32_t on);
void EmuSetFog(int32_t on);
void EmuSetBrighten(int32_t on);
void EmuSetFogParams(float start, float end, float r, float g, float b);
void EmuSetCameraPosition(const float* xyz);

// Kind of a light from its record.
EmuLightKind EmuLightKindOf(const EmuLightRecord* light);
// Rebuilds the light lists and the directional-light bits (before a draw).
void EmuRebuildLightLists(bool drawHasNormals);
// The key a draw is built under, from the current words; may append rqEnableBlend (alpha modulation needs blending).
// The words themselves are left as they were.
EmuFlags EmuFinaliseKey();
