#include "Code/scene/ModelDefInterim.h"

#include "Code/streaming/CollisionShape.h"

namespace {
CModelDef* g_modelDefs[CModelDefStore::NUM_MODEL_IDS];
}

// INTERIM: model definition collision ownership (S20 builds the real one)
CModelDef::~CModelDef()
{
    if (ownsCollision)
        delete collision;
}

void CModelDef::SetCollision(CCollisionShape* shape, bool owning)
{
    if (ownsCollision && collision != shape)
        delete collision;
    collision = shape;
    ownsCollision = owning;
}

CModelDef* CModelDefStore::Get(int32_t id)
{
    if (id < 0 || id >= NUM_MODEL_IDS)
        return nullptr;
    return g_modelDefs[id];
}

void CModelDefStore::Set(int32_t id, CModelDef* def)
{
    if (id >= 0 && id < NUM_MODEL_IDS)
        g_modelDefs[id] = def;
}

// INTERIM: procedural surface marking (S18 builds the real one)
void MarkProceduralSurfaceModel(CModelDef*)
{
}
