#pragma once
#include <cstdint>

#include "Code/scene/SgAnim.h"
#include "Code/scene/SgMemory.h"

// UV animation: two keyframe schemes of the animation toolkit, the "UVAnim" dictionary schema through which model
// files carry UV animations, and per-material data of up to eight playing interpolators that make two UV matrices.

struct SgMaterial;

constexpr uint32_t SG_PLUGIN_UVANIM = 0x135;
constexpr int32_t SG_UVANIM_LINEAR_TYPE = 0x1C0;   // 2 x 2 matrix and offset
constexpr int32_t SG_UVANIM_PARAM_TYPE = 0x1C1;    // angle, scales, skew and offset
constexpr uint32_t SG_CHUNK_UVANIM_DICT = 0x2B;
constexpr int32_t kSgUVAnimMaxSlots = 8;
constexpr int32_t kSgUVAnimNameSize = 32;
constexpr int32_t kSgUVAnimMaxNodes = 8;

struct SgUVAnimCustomData {
    char name[kSgUVAnimNameSize];
    int32_t nodeToUVChannel[kSgUVAnimMaxNodes];   // 0 first UV matrix, 1 second, other values none
    int32_t refCount;
};

struct SgUVAnimKeyFrame {
    SgUVAnimKeyFrame* prevFrame;
    float time;
    float uv[6];
};

struct SgUVAnimInterpFrame {
    SgUVAnimKeyFrame* keyFrame1;
    SgUVAnimKeyFrame* keyFrame2;
    float uv[6];
};

struct SgUVAnimMaterialData {
    SgMatrix* uv[2];
    SgAnimInterpolator* interp[kSgUVAnimMaxSlots];
};

// Dictionaries of named, reference-counted entries read from one chunk type.
struct SgDict;
struct SgDictSchema {
    const char* name;
    uint32_t dictChunkType;
    uint32_t entryChunkType;
    uint32_t compatibilityVersion;
    SgArray* dicts;   // SgDict pointers
    SgDict* current;
    void* (*addRef)(void* entry);
    void (*release)(void* entry);
    const char* (*getName)(void* entry);
    int32_t (*streamGetSize)(const void* entry);
    void* (*streamRead)(SgStream* stream);
    void* (*streamReadCompat)(SgStream* stream);   // older versions; null when the schema has none
    const void* (*streamWrite)(const void* entry, SgStream* stream);
};

struct SgDict {
    SgDictSchema* schema;
    SgArray* entries;   // entry pointers
};

int32_t SgUVAnimPluginAttach();
SgDictSchema* SgUVAnimGetDictSchema();

SgDict* SgDictCreate(SgDictSchema* schema);
int32_t SgDictDestroy(SgDict* dict);
SgDict* SgDictAddEntry(SgDict* dict, void* entry);
void* SgDictFindNamedEntry(SgDict* dict, const char* name);
SgDict* SgDictSchemaGetCurrentDict(SgDictSchema* schema);
void SgDictSchemaSetCurrentDict(SgDictSchema* schema, SgDict* dict);
// Reads a dictionary chunk's payload; null (with nothing left behind) when an entry is missing or unreadable.
SgDict* SgDictSchemaStreamReadDict(SgDictSchema* schema, SgStream* stream);

// Named UV animations.
SgAnimAnimation* SgUVAnimCreate(const char* name, int32_t typeId, int32_t numFrames, float duration);
inline SgUVAnimCustomData* SgUVAnimGetCustomData(SgAnimAnimation* anim)
{
    return static_cast<SgUVAnimCustomData*>(anim->customData);
}
SgAnimAnimation* SgUVAnimAddRef(SgAnimAnimation* anim);
// Destroys the animation when the last reference goes.
void SgUVAnimRelease(SgAnimAnimation* anim);

bool SgMaterialUVAnimExists(const SgMaterial* material);
SgUVAnimMaterialData* SgMaterialUVAnimGetData(SgMaterial* material);
// Plays `anim` in the slot (replacing what was there); false when the interpolator cannot be made.
bool SgMaterialUVAnimSetSlot(SgMaterial* material, int32_t slot, SgAnimAnimation* anim);
void SgMaterialUVAnimAddTime(SgMaterial* material, float seconds);
void SgMaterialUVAnimApplyUpdate(SgMaterial* material);
