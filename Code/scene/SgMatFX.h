#pragma once
#include <cstdint>

#include "Code/scene/SgMatrix.h"

struct SgMaterial;
struct SgTexture;
struct SgFrame;

// Material effects: a material may carry an environment map, a bump map, both, a second texture blended in a second
// pass, or a texture-coordinate transform. The effect record lives in the material's extension data and travels in
// the material's extension chunk (plug-in 0x120).

constexpr uint32_t SG_PLUGIN_MATFX = 0x120;

enum SgMatFXEffectType : uint32_t {
    SG_MATFX_NONE = 0,
    SG_MATFX_BUMP_MAP = 1,
    SG_MATFX_ENV_MAP = 2,
    SG_MATFX_BUMP_ENV_MAP = 3,
    SG_MATFX_DUAL = 4,
    SG_MATFX_UV_TRANSFORM = 5,
};

// Slot types.
enum : uint32_t {
    SG_MATFX_SLOT_NONE = 0,
    SG_MATFX_SLOT_BUMP = 1,
    SG_MATFX_SLOT_ENV = 2,
    SG_MATFX_SLOT_DUAL = 4,
    SG_MATFX_SLOT_UV = 5,
};

struct SgMatFXBumpData {
    SgFrame* frame;               // never set; copied with the record
    SgTexture* bumpedTexture;
    SgTexture* bumpTexture;
    float factor;                 // held negated
};

struct SgMatFXEnvData {
    SgFrame* frame;               // set: the matrix is built from the current camera
    SgTexture* texture;
    float coefficient;
    int32_t frameBufferAlpha;
};

struct SgMatFXDualData {
    SgTexture* texture;
    int32_t srcBlend;
    int32_t dstBlend;
};

struct SgMatFXUVData {
    SgMatrix* baseTransform;      // not owned
    SgMatrix* dualTransform;      // not owned
};

struct SgMatFXSlot {
    union {
        SgMatFXBumpData bump;
        SgMatFXEnvData env;
        SgMatFXDualData dual;
        SgMatFXUVData uv;
    };
    uint32_t type;
};

struct SgMatFX {
    SgMatFXSlot slots[2];
    uint32_t effectType;
};

// Registers the engine module, the material extension and the atomic and world-sector effects flags with their
// stream callbacks; 1 on success.
int32_t SgMatFXPluginAttach();

// Creates the record when needed (null when that fails); type 0, or a change from another non-zero type, releases
// the current effects first.
SgMaterial* SgMatFXMaterialSetEffects(SgMaterial* material, uint32_t type);
uint32_t SgMatFXMaterialGetEffects(const SgMaterial* material);
// The material's effect record, or null.
const SgMatFX* SgMatFXMaterialGetData(const SgMaterial* material);

SgMaterial* SgMatFXMaterialSetEnvMapFrame(SgMaterial* material, SgFrame* frame);
SgMaterial* SgMatFXMaterialSetEnvMapCoefficient(SgMaterial* material, float coefficient);
SgMaterial* SgMatFXMaterialSetUVTransformMatrices(SgMaterial* material, SgMatrix* base, SgMatrix* dual);

struct SgAtomic;
struct SgWorldSector;
// Draw the object through the effects pipeline and mark it effects-enabled.
SgAtomic* SgMatFXAtomicEnableEffects(SgAtomic* atomic);
SgWorldSector* SgMatFXWorldSectorEnableEffects(SgWorldSector* sector);
// The atomic's effects-enabled flag.
int32_t SgMatFXAtomicQueryEffects(const SgAtomic* atomic);

struct GlInstanceHeader;
// The effects pipelines' render callback (the device instancing node's): draws each instanced mesh with its
// material's effect; meshes whose material alpha is 0 are skipped.
void SgMatFXRender(GlInstanceHeader* header, void* object, uint8_t type, uint32_t flags);
