#pragma once
#include <cstdint>

class CCollisionShape;

// INTERIM: the model definition and its store (S20 builds the real ones); only what collision loading reads
class CModelDef {
public:
    enum : uint32_t {
        FLAG_OWNS_COLLISION = 0x80,
        FLAG_PROCEDURAL_SURFACE = 0x200,
        FLAG_COLLISION_IN_MODEL = 0x800,
    };
    uint32_t nameKey = 0;
    uint32_t flags = 0;
    uint8_t modelType = 1; // 1 atomic
    CCollisionShape* collision = nullptr;
    bool ownsCollision = false;

    CModelDef() = default;
    ~CModelDef();
    CModelDef(const CModelDef&) = delete;
    CModelDef& operator=(const CModelDef&) = delete;
    void SetCollision(CCollisionShape* shape, bool owning);
};

// INTERIM: the model definition store (S20 builds the real one)
class CModelDefStore {
public:
    enum { NUM_MODEL_IDS = 20000 };
    static CModelDef* Get(int32_t id);
    // Places a definition at an id (the store does not own it); null clears the id.
    static void Set(int32_t id, CModelDef* def);
};

// INTERIM: procedural surface marking of model definitions (S18 builds the real one); marks nothing
class CCollisionShape;
void MarkProceduralSurfaceModel(CModelDef* def);
