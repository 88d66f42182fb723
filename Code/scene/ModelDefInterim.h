#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CCollisionShape;
struct SgObject;

struct SgAtomic;

// INTERIM: an attached effect record of a model: the offset, kind and numbered-point id, and the per-kind fields the
// entity's effect set-up reads.
struct CModelEffect {
    CVec3 offset;
    uint8_t kind;
    int32_t id;
    char name[24] = {};            // particle effect name; script brain name of a ped attractor
    uint8_t subKind = 0;           // ped attractor sub-kind (5 script brain)
    CVec3 points[4] = {};          // entry/exit marker: two; moving steps: four (model space)
    float angles[3] = {};          // entry/exit marker: two (degrees); road sign: x, y, z (degrees)
    uint32_t markerFlags = 0;      // entry/exit marker flags (bit 2: chosen per day)
    uint8_t hourFrom = 0;          // entry/exit marker hour window
    uint8_t hourTo = 24;
    uint8_t flagByte = 0;          // moving steps: direction
    SgAtomic* signAtomic = nullptr;  // road sign: the text atomic while the drawable lives
};

// INTERIM: the per-model definition, only the fields and operations the entity base, the world grid and collision
// loading call.
class CModelDef {
public:
    enum : uint16_t {
        FLAG_OWNS_COLLISION = 0x0080,     // frees its shape in ReleaseCollision
        FLAG_PROCEDURAL_SURFACE = 0x0200, // atomic kinds: a face has a plant or procedural-object surface
        FLAG_COLLISION_IN_MODEL = 0x0800, // clump kinds: the shape came with the model file
    };

    uint32_t nameKey = 0; // NameKeyUpperCase of the model name
    uint16_t flags = 0;
    uint8_t fadeAlpha = 0;
    uint16_t refCount = 0;
    uint8_t effectCount = 0;
    CCollisionShape* colShape = nullptr;
    int16_t objectDataIndex = -1;
    int32_t modelType = 1;
    CModelEffect* effects = nullptr;
    char displayNameKey[8] = {};   // vehicle models: the text key of the display name

    virtual ~CModelDef() = default;
    virtual int32_t GetModelType() const { return modelType; }
    virtual CModelDef* AsAtomic() { return modelType == 5 || modelType == 6 || modelType == 7 ? nullptr : this; }
    // Null: no scene objects are loaded yet.
    virtual SgObject* CreateInstance() { return nullptr; }
    // INTERIM: the definition's atomic (atomic models); none is loaded yet.
    virtual SgAtomic* GetAtomic() { return nullptr; }
    void AddRef() { ++refCount; }
    void RemoveRef() { --refCount; }
    CModelEffect* GetEffect(int32_t index) { return &effects[index]; }
    int32_t SpecialKind() const { return (flags >> 11) & 15; }
    // Stores the shape and sets or clears FLAG_OWNS_COLLISION; an earlier shape is never freed here.
    void SetCollision(CCollisionShape* shape, bool owned);
    // Destroys the shape when owned; the pointer becomes null either way.
    void ReleaseCollision();
};

// INTERIM: the ped model definition's bone spheres; the ped's ordinary collision shape stands in for them.
struct CPedModelDef {
    static CCollisionShape* UpdateBoneSpheres(CModelDef* def, SgObject*) { return def ? def->colShape : nullptr; }
};

// INTERIM: the 20000-entry model id table.
struct CModelDefStore {
    static constexpr int32_t kCount = 20000;
    inline static CModelDef* ms_models[kCount] = {};
    static CModelDef* Get(int32_t index) { return index >= 0 && index < kCount ? ms_models[index] : nullptr; }
    // INTERIM: release of the definitions' scene objects and of the shared textures; nothing is loaded yet.
    static void ReleaseAll() {}
    static void ReleaseShared() {}
    static void ReleaseTextures() {}
};

// INTERIM: procedural surface marking of model definitions (sets or clears FLAG_PROCEDURAL_SURFACE); marks nothing.
void MarkProceduralSurfaceModel(CModelDef* def);

// INTERIM: read by the atomic model's instance creation while a damaged drawable is made.
inline uint8_t damagedInstanceSwitch = 0;
